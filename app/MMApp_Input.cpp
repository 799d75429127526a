// CMMApp::ProcessInput: one frame of the player's input, from the action
// state of the bindings (g_InputConfig) and the fixed function keys.
#include "app/MMApp.h"

#include "world/GameWorldState.h"
#include "app/InputConfig.h"
#include "app/MMAppEvent.h"
#include "app/VideoStudio.h"
#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/Input.h"
#include "foundation/Settings.h"
#include "foundation/XString.h"
#include "hud/messages/Messager.h"
#include "ui/menu/HtmlControl.h"
#include "ui/menu/UIDialog.h"
#include "app/SavedGames.h"
#include "app/ScreenRequests.h"
#include "ui/UI.h"
#include "platform/Ini.h"
#include "platform/Window.h"
#include "script/game/TextDatabase.h"
#include "script/game/ScriptManager.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "units/MissileObject.h"
#include "world/Smoke.h"
#include "world/TypeManagers.h"
#include "society/MechGroup.h"
#include "world/Mech.h"
#include "world/Camera.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/Physics.h"
#include "location/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// DirectInput key codes of the fixed keys.
constexpr int kKeyEsc = 0x01;
constexpr int kKeyGrave = 0x29;
constexpr int kKeyBackslash = 0x2B;
constexpr int kKeyF1 = 0x3B;
constexpr int kKeyF2 = 0x3C;
constexpr int kKeyF3 = 0x3D;
constexpr int kKeyF5 = 0x3F;
constexpr int kKeyF6 = 0x40;
constexpr int kKeyF7 = 0x41;
constexpr int kKeyF8 = 0x42;
constexpr int kKeyF9 = 0x43;
constexpr int kKeyF10 = 0x44;
constexpr int kKeyF11 = 0x57;
constexpr int kKeyF12 = 0x58;
constexpr int kKeyPadMinus = 0x4A;
constexpr int kKeyPadPlus = 0x4E;
constexpr int kKeyPause = 0xC5;
constexpr int kKey1 = 0x02;
constexpr int kKey0 = 0x0B;

constexpr const char* kQuickSave = "quicksave.sav";
constexpr float kStasisTime = 10.0f;
constexpr float kStasisAfterTime = 3.0f;
constexpr float kDeathEnd = -30.0f;

bool Pressed(int code)
{
    return g_InputConfig.WasKeyPressed(std::uint16_t(code));
}
bool Held(int code)
{
    return g_InputConfig.IsKeyDown(std::uint16_t(code));
}

void Play2D(const char* name)
{
    if (g_pSoundManager) g_pSoundManager->Play2D(name, false);
}

CXAnsiString Text(const char* key)
{
    CXAnsiString text;
    if (!g_pTextDB || !g_pTextDB->GetText(STextKey(key), text)) text = key;
    return text;
}

// The number key pressed this frame (1-6), 0 for none.
int NumberKey()
{
    for (int n = 1; n <= 6; ++n)
        if (Pressed(kKey1 + n - 1)) return n;
    return 0;
}
} // namespace

// ---- sight steering -----------------------------------------------------------------

namespace
{
// The mean over [from, to] seconds of a value that falls by the factor base
// each second, as a share of its value at 0.
float MeanDecay(float base, float from, float to)
{
    const float k = std::log(base);
    if (to - from <= 1e-6f || k <= 0.0f) return std::pow(base, -from);
    return (std::pow(base, -from) - std::pow(base, -to)) / ((to - from) * k);
}
} // namespace

SSightStep SteerSight(float h, float v, const float* turnFrom, const float* turn, int steps,
                      float lookHorizontal, float lookVertical, bool autoRotate, float dt, float yawFloor,
                      float pitchFloor)
{
    constexpr float kSightBack = 4.0f, kSightDown = 120.0f;
    SSightStep s;
    steps = std::clamp(steps, 1, SSightStep::kMaxSteps);
    // The mouse moves the sight once, as the frame begins; the keys swing it
    // for each step of the frame in which they were held as they were (one
    // step: the frame's keys as they are at the read). The sight drifts
    // back all through the frame, so that each step steers with the
    // offset's mean over its time: a mouse move turns the glider as far
    // however long the frames are.
    v = std::clamp(v - lookVertical * 0.01f, -0.5f, 0.5f);
    float offsets[SSightStep::kMaxSteps];
    h -= lookHorizontal * 0.01f;
    for (int i = 0; i < steps; ++i)
    {
        offsets[i] = h;
        h = std::clamp(h - turn[i] * 0.5f, -0.5f, 0.5f) + turn[i] * 0.5f;
    }
    const bool drifts = std::fabs(h) < 0.2f || !autoRotate;
    const float hBase = drifts ? kSightBack : 1.0f;
    const float first = std::clamp(offsets[0] - turn[0] * 0.5f, -0.5f, 0.5f);
    for (int i = 0; i < steps; ++i)
    {
        const float from = (i == 0 ? 0.0f : std::clamp(turnFrom[i], 0.0f, 1.0f)) * dt;
        const float to = (i + 1 < steps ? std::clamp(turnFrom[i + 1], 0.0f, 1.0f) : 1.0f) * dt;
        // An offset that has drifted back so far that its turn would not
        // show steers no more: the turn ends at 0 instead of shrinking for
        // a minute, a new value in every frame, each of which marks the
        // glider changed and, in the network game, sends it to the host.
        float offset = offsets[i] * MeanDecay(hBase, from, to);
        if (std::fabs(2.0f * offset) < yawFloor) offset = 0.0f;
        const float mean = std::clamp(offset - turn[i] * 0.5f, -0.5f, 0.5f);
        // A sight to the left (h < 0: the side axis points to the glider's
        // right) turns the glider left: the yaw input is -2h.
        s.stepFrom[i] = i == 0 ? 0.0f : std::clamp(turnFrom[i], 0.0f, 1.0f);
        s.stepYaw[i] = -2.0f * mean;
    }
    s.steps = steps;
    s.yaw = s.stepYaw[steps - 1];
    s.forward = std::sqrt(first * first + 1.0f - v * v);
    float vMean = v * MeanDecay(kSightDown, 0.0f, dt);
    // Cut below the smallest shown pitch as the yaw is, for the same
    // reason: no update a frame for a turn nobody sees.
    if (std::fabs(5.0f * vMean) < pitchFloor) vMean = 0.0f;
    s.pitch = vMean == 0.0f
                  ? 0.0f
                  : -(std::fabs(vMean * 0.5f) <= 0.1f ? 5.0f * vMean : (vMean > 0.0f ? 1.0f : -1.0f));
    if (drifts) DampValue(&h, dt, kSightBack, 1e10f);
    DampValue(&v, dt, kSightDown, 1e10f);
    s.h = h;
    s.v = v;
    return s;
}

SSightStep SteerSight(float h, float v, float turn, float lookHorizontal, float lookVertical, bool autoRotate,
                      float dt, float yawFloor, float pitchFloor)
{
    const float from = 0.0f;
    return SteerSight(h, v, &from, &turn, 1, lookHorizontal, lookVertical, autoRotate, dt, yawFloor,
                      pitchFloor);
}

float TurnTime(float readSpan, float frameSpan, float dt, float unscaled)
{
    // The device's reads are stamped in whole milliseconds.
    constexpr float kTickGrain = 0.002f;
    if (!(readSpan > 0.0f)) return dt;
    const float scale = unscaled > 0.0f ? dt / unscaled : 1.0f;
    return std::min(readSpan, std::max(frameSpan, 0.0f) + kTickGrain) * scale;
}

float ApplyRunAndCruise(float thrust, bool run, bool alwaysRun, bool* cruise, bool fixCursor)
{
    if (!fixCursor)
    {
        if (thrust < 0.0f) *cruise = false;
        if (*cruise) thrust = 1.0f;
    }
    if (run != alwaysRun && thrust > 0.0f && thrust <= 1.0f) thrust *= 2.0f;
    return thrust;
}

float BrakeValue(bool brake, bool strongBrake)
{
    return !brake ? 0.0f : strongBrake ? 5.0f : 1.0f;
}

float ShieldGiveBack(float first, float second, float shield)
{
    return second != 0.0f ? 2.0f * (first / second) * shield : 0.0f;
}

float BombReadiness(const CGliderObject& glider)
{
    const CGun& bombs = glider.m_Guns[3];
    const SGunParameters* type = bombs.GetGunDesc();
    if (!bombs.m_bMounted || !type || bombs.m_fAmmo < 1.0f) return 0.0f;
    return bombs.m_fReload > 0.0f ? std::max(0.0f, 1.0f - bombs.m_fReload * type->m_fRateOfFire) : 1.0f;
}

// ---- the bomb marker and the last attacker -------------------------------------------

void CMMApp::ShowBombMarker(const CGliderObject* glider)
{
    // The frame's marker step draws the bomb's flight while this is set.
    m_bBombMarkerShown = glider != nullptr && m_pBombMarker != nullptr;
    if (m_pBombMarker && !m_bBombMarkerShown) m_pBombMarker->m_bShown = 0;
}

CMMObject* CMMApp::FindLastAttacker() const
{
    auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
    return sink ? sink->FindLastAttacker() : nullptr;
}

// ---- the cursor -----------------------------------------------------------------------

void CMMApp::SetGameCursor(bool shown)
{
    if (shown != (m_bCursorShown != 0))
    {
        m_bCursorShown = shown ? 1 : 0;
        // The system cursor only when the game uses it; the game's own
        // sprite is drawn by the frame while the cursor is shown.
        plat::ShowCursor(shown && g_Settings.UseSystemCursor);
    }
    if (!m_hWnd || shown != m_bPointerKept) return;
    // In flight the pointer stays inside the window, and is let out with
    // the cursor. Clipped only after a device reset and never freed, a
    // windowed game's pointer would, before any reset, run out of the
    // window while the mouse steers, and the next shot's click would land
    // on another window, which takes the focus and leaves the glider
    // unsteered; after a reset it could not leave the window at all, at
    // the pause or in a menu either, until the program ended.
    plat::Rect r;
    if (shown)
        plat::ClipCursor(nullptr);
    else if (plat::GetWindowRect(m_hWnd, &r))
        plat::ClipCursor(&r);
    m_bPointerKept = !shown;
}

// ---- the frame's input ------------------------------------------------------------------

void CMMApp::ResetPlayerInput(bool newGame)
{
    m_bDead = 0;
    m_fDeathTimer = 5.0f;
    m_nCommandMenu = -1;
    m_fSightH = m_fSightV = 0.0f;
    m_fStasisTimer = 0.0f;
    g_InputConfig.m_vMouseCarry = CVector{};
    if (auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent)) sink->ForgetLastAttacker();
    if (newGame) ClearPlayerToggles();
}

void CMMApp::ClearPlayerToggles()
{
    m_bAlwaysRun = false;
    m_bCruise = false;
    m_bNightLight = false;
    if (g_pPlayerGlider) g_pPlayerGlider->m_bHeadlight = 0;
}

// ---- what the player is told -------------------------------------------------------

void CMMApp::TellPlayer(const char* key)
{
    if (!key || !*key) return;
    m_Notices.emplace_back(key);
    ShowNotices();
}

void CMMApp::ShowNotices()
{
    if (m_Notices.empty()) return;
    if (!m_pDialog)
    {
        // In flight: the message panel, as the quick save's own line.
        if (!g_pMessager || !g_pPlayerGlider) return;
        for (const std::string& key : m_Notices)
            g_pMessager->AddMessage(Text(key.c_str()), 1, key.c_str());
        m_Notices.clear();
        return;
    }
    // A menu with consoles shows them in a box in the console in front.
    auto* dialog = dynamic_cast<CUIDialog*>(m_pDialog);
    IUI* screen = dialog ? dialog->m_pScreen : nullptr;
    auto* view = dynamic_cast<IVitalResultsView*>(screen);
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (!view || !results || screen->IsBusy()) return;
    const std::int32_t before = results->m_iResultCount;
    for (const std::string& key : m_Notices)
    {
        if (results->m_iResultCount < 0 || results->m_iResultCount >= SScriptResults::kMaxUsed) break;
        SScriptResult& result = results->m_Results[results->m_iResultCount++];
        std::memset(&result, 0, sizeof result);
        std::snprintf(result.text, sizeof result.text, "%s", key.c_str());
        result.type = 2; // vital: a text block shown in the box
    }
    if (view->ShowVitalResults())
        m_Notices.clear();
    else if (results->m_iResultCount >= before)
        results->m_iResultCount = before; // no console in front: they wait
}

void CMMApp::ProcessInput()
{
    XTRACE("CMMApp::ProcessInput");
    ShowNotices();
    CInputConfig& config = g_InputConfig;
    config.ProcessInput();
    ProcessCheatKeys();
    CGliderObject* glider = g_pPlayerGlider;
    // The keys' turn pieces are this frame's alone.
    if (glider) glider->ClearTurnPieces();
    if (glider) config.UpdateGunRecoil(&glider->m_Guns[0], &glider->m_Guns[1]);
    SActionState& a = config.m_Actions;
    // The first read after a menu holds the menu's motion.
    const bool menuMotion = m_bMenuMotion;
    m_bMenuMotion = false;
    if (menuMotion) a.LookHorizontal = a.LookVertical = 0.0f;
    if (g_VideoStudio.m_bReplayMode)
    {
        // In replay mode the number keys drive the recorder, not the devices.
        // Without keys of its own the recorder could not be started, stopped,
        // played, corrected, saved or rendered from the game at all (the
        // replay mode exists for these alone), and the digits are the keys
        // a replay has free. The devices do nothing here: each replayed
        // frame puts the glider back as recorded, so a booster, pusher or
        // stasis fired now would only jolt the picture for a frame and
        // spend energy the recording then gives back, and in a correction,
        // which writes the live glider over the recording, it would be
        // written into the take the player meant to keep.
        for (int digit = 0; digit <= 9; ++digit)
            if (Pressed(digit == 0 ? kKey0 : kKey1 + digit - 1)) g_VideoStudio.ProcessKey(digit);
        a.Booster = a.Invisibility = a.Shield = a.Stasis = a.Pusher = 0;
    }
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    const bool killed = mechanoid && mechanoid->IsKilled();
    const float dt = g_FrameTimer.GetFrameTime();

    // Menus and saves.
    if (Pressed(kKeyF10) || (Pressed(kKeyEsc) && !killed))
        if (RunPauseMenu()) return;
    if (Pressed(kKeyPause)) TogglePause();
    if (Pressed(kKeyF9) && g_MMEngine.m_bOutsideSave)
    {
        if (BeginSavedGame(kQuickSave))
        {
            m_nGameMode = kModeSavedGame;
            m_nQuit = 1;
            EndCycle(0);
        }
        else if (!g_pSavedGames && m_SavedGames.LastCheck().found)
        {
            // A quick save there is but that cannot be loaded (damaged);
            // none at all says nothing. Said, though the player input tells
            // nothing of a failed load: unsaid, the player goes on counting
            // on a quick save that is lost, and loses the play since it at
            // the next death.
            TellPlayer(kTextNotLoaded);
        }
        return;
    }

    auto* camera = dynamic_cast<CCamera*>(g_pCameraObject);
    // Camera and quick save, not while the glider is cloaked.
    if (glider && glider->m_bShown)
    {
        if (camera && Pressed(kKeyF2)) camera->SetFollowMode(glider);
        if (camera && Pressed(kKeyF3)) camera->SetOrbitMode(glider);
        if (camera && Pressed(kKeyF1)) camera->SetMode6(glider);
        if (Pressed(kKeyF5) && g_MMEngine.m_bOutsideSave)
        {
            MakeScreenShot();
            // The caption, and no extra name: the three the save takes.
            if (!SaveGame(kQuickSave, Text("OTH_QUICKSAVE").GetText(), ""))
                TellPlayer(kTextNotSaved);
            else if (g_pMessager)
                g_pMessager->AddMessage(Text("INT_GAME_SAVED"), 1, "INT_GAME_SAVED");
        }
        if (camera && m_bFreeCamera)
        {
            if (Pressed(kKeyF6)) camera->SetMode3(glider);
            if (Pressed(kKeyF7)) camera->SetMode4(glider);
            if (Pressed(kKeyF8)) camera->SetMode2();
        }
    }

    // Movement toggles.
    if (a.AlwaysRun) m_bAlwaysRun = !m_bAlwaysRun;
    if (a.Cruise) m_bCruise = !m_bCruise;
    a.Thrust = ApplyRunAndCruise(a.Thrust, a.Run != 0, m_bAlwaysRun, &m_bCruise, g_bFixCursor);

    // The controlled object.
    const bool cameraControlled = camera && (g_CameraMode == 2 || m_bDead);
    CDynamicObject* controlled = cameraControlled ? static_cast<CDynamicObject*>(camera) : glider;
    if (controlled)
    {
        if (cameraControlled)
        {
            camera->SetTraction(0.0f);
            if (Held(kKeyPadPlus)) camera->m_fMass *= 0.95f;
            if (Held(kKeyPadMinus)) camera->m_fMass *= 1.05f;
        }
        if (m_bPause && !cameraControlled)
        {
            // Paused: the cursor for the message panel, nothing flies.
            SetGameCursor(true);
            if (g_pMessager && g_pMessager->GetControl())
            {
                g_pMessager->GetControl()->ProcessMouse(m_CursorPos.x, m_CursorPos.y);
                g_pMessager->GetControl()->Run();
            }
            return;
        }
        SetGameCursor(false);
        if (cameraControlled)
        {
            a.Turn += a.LookHorizontal * 0.1f;
            a.Pitch += a.LookVertical * 0.1f;
            camera->m_Frame.RotateZ(a.Turn * 0.1f);
            camera->m_Frame.RotateX(a.Pitch * 0.1f);
        }
        else
        {
            // The drifting offset steers until its turn would no longer show
            // from one frame to the next, then stops. Steered on to its end
            // the glider would never rest after a mouse steer: it creeps on
            // round for over a minute, a new, smaller turn in every frame,
            // each marking it changed; in the network game it is then sent
            // to the host in every frame of that minute instead of once a
            // second, and the others see it still turning long after the
            // player let go of the mouse.
            const float response = glider->m_fSteeringResponse;
            const SSightStep s =
                SteerSight(m_fSightH, m_fSightV, a.TurnFrom, a.TurnStep, a.TurnSteps, a.LookHorizontal,
                           a.LookVertical, config.m_Options.MouseAutoRotate != 0, dt,
                           CPhysics::SmallestShownYaw(response), CPhysics::SmallestShownPitch(response));
            // Each step of the frame, the keys' state at the read the last,
            // turns for its share of the time the keys were read over, and
            // the physics takes it over the same share of the frame's time:
            // a tap turns for the time it was held, also while the frame
            // timer's mean still holds a stall.
            const float turnTime = TurnTime(a.ReadSpan, g_FrameTimer.GetFrameSpan(), dt, m_fTime);
            for (int i = 0; i < s.steps; ++i)
            {
                const float share = (i + 1 < s.steps ? s.stepFrom[i + 1] : 1.0f) - s.stepFrom[i];
                glider->AddTurnPiece(share * dt, share * turnTime, s.stepYaw[i], s.pitch);
            }
            glider->SetRotationX(s.yaw);
            glider->SetRotationY(s.pitch);
            glider->m_Frame.UpdateAxes();
            glider->m_vSight = glider->m_Frame.m_vSide * s.h + glider->m_Frame.m_vUp * s.v +
                               glider->m_Frame.m_vForward * s.forward;
            m_fSightH = s.h;
            m_fSightV = s.v;
        }
        // Thrust and strafe.
        if (!cameraControlled || g_CameraMode == 2)
        {
            controlled->SetTraction(a.Thrust);
            // The free camera's strafe is its sideways push.
            if (a.Strafe != 0.0f)
            {
                if (cameraControlled)
                    camera->SidePush(a.Strafe);
                else
                    glider->StrafeLeft(a.Strafe);
            }
        }
        // A lift on the push the physics adds each step, as long as it lasts.
        if (Pressed(kKeyBackslash)) controlled->m_vForce.z += 6.0f;
        // The brake value (the physics' grip), stronger with the brake
        // booster.
        if (mechanoid) controlled->m_fGrip = BrakeValue(a.Brake != 0, mechanoid->IsOn(EQP_BRAKE_BOOSTER));
    }

    // Death.
    if (killed)
    {
        // A destroyed mechanoid leaves stasis at once. Here, in the death
        // step: the death step ends the frame's input before the devices'
        // step, which would therefore never see a destroyed mechanoid, and a
        // kill in stasis (a script's or the cheat key's) kept the stasis on
        // through the whole death sequence, its flash over the camera's view.
        if (mechanoid->IsOn(EQP_STASIS_GENERATOR))
        {
            mechanoid->SetDeviceOn(EQP_STASIS_GENERATOR, false);
            m_fStasisTimer = 0.0f;
        }
        if (!m_bDead)
        {
            m_bDead = 1;
            glider->SetTraction(0.0f);
            glider->m_fStrafe = 0.0f;
            glider->m_vVelocity = glider->m_vVelocity * 0.1f;
            // The free camera: it goes to the last attacker, within 750
            // units of the wreck.
            if (camera) camera->SetMode2();
            glider->m_bActive = 0;
        }
        else if (CMMObject* attacker = FindLastAttacker())
        {
            // The camera watches the one who hit last.
            if (camera) camera->SetPosition(attacker->GetPosition() + CVector{0.0f, 0.0f, 4.0f});
        }
        else if (m_fDeathTimer > kDeathEnd)
            m_fDeathTimer = kDeathEnd; // no attacker to watch
        // From wherever it stands, the camera follows the pilot's capsule
        // (thrown when the glider blew up) with its eyes. Two steps meet here:
        // the input's death step only moves the camera over the attacker,
        // the wreck's hands the capsule to the camera to follow; both are
        // kept, the camera over the attacker and its eyes on the capsule
        // (so the mouse and the camera's thrust do not turn it meanwhile).
        if (camera && g_pPlayerCapsule && (g_CameraMode != 4 || camera->m_pModeTarget != g_pPlayerCapsule))
            camera->SetMode4(g_pPlayerCapsule);
        m_fDeathTimer -= dt;
        if (m_fDeathTimer <= kDeathEnd || Pressed(kKeyEsc))
        {
            g_ObjectList.PauseGame(true);
            g_Environment.Pause(true);
            StopWarningSounds(true);
            // The reset: the table stays and the loader runs on, so that the
            // next game's sounds load again on demand.
            if (g_pSoundManager) g_pSoundManager->DoneSources();
            if (g_pScriptManager) g_pScriptManager->RunEvent(m_szLocationName, "OnDie", nullptr);
            if (g_pInput) g_pInput->Update();
            if (mechanoid->IsKilled()) EndCycle(kExitDeath);
        }
        ShowBombMarker(nullptr);
        return;
    }

    // The command menu.
    if (Pressed(kKeyGrave))
    {
        m_nCommandMenu = m_nCommandMenu < 0 ? 0 : -1;
        return;
    }
    // A number key that opens no submenu and gives no order is the
    // frame's as ever: it drives what it is bound to below.
    if (m_nCommandMenu >= 0 && glider)
    {
        const int key = NumberKey();
        if (m_nCommandMenu == 0)
        {
            if (const int submenu = CommandMenuKey(0, key))
            {
                m_nCommandMenu = submenu;
                return;
            }
        }
        else if (key && RunCommandKey(key))
        {
            m_nCommandMenu = -1;
            return;
        }
    }
    if (!glider || !mechanoid) return;

    // The glider menu.
    const bool inStasis = mechanoid->IsOn(EQP_STASIS_GENERATOR);
    if (!inStasis)
    {
        bool endCycle = false;
        if (a.ShowHold)
            endCycle = RunGliderMenu(0);
        else if (a.ShowJournal)
            endCycle = RunGliderMenu(2);
        else if (a.ShowMap)
            endCycle = RunGliderMenu(1);
        // The cycle ends in this frame (a journey, the main menu): no weapon
        // fires and no device switches in a world the menu has left.
        if (endCycle) return;
    }

    // Ammunition.
    if (a.ChangeAmmo || (!menuMotion && g_pInput && g_pInput->GetMouseDelta().z != 0.0f))
    {
        glider->UpdateAmmo(false, true);
        glider->UpdateAmmo(true, true);
    }

    // Pusher and stasis.
    if (a.Pusher && mechanoid->IsFitted(EQP_PUSHER) && !mechanoid->IsOn(EQP_PUSHER))
    {
        mechanoid->SetDeviceOn(EQP_PUSHER, true);
        mechanoid->m_Devices[EQP_PUSHER].m_fTimer = 1.0f;
        float power = mechanoid->m_Engine.GetValue1() + mechanoid->m_Engine2.GetValue1();
        if (mechanoid->IsOn(EQP_ACCELERATOR)) power *= 1.25f;
        glider->m_vVelocity = glider->ForwardAxis() * (power * 0.004f);
        glider->SetTraction(4.0f);
        float use = 6.0f * (mechanoid->m_Engine.GetPower() + mechanoid->m_Engine2.GetPower());
        if (mechanoid->IsOn(EQP_ENERGY_RECYCLER)) use *= 0.8f;
        mechanoid->m_fEnergy -= use;
    }
    if (m_fStasisTimer > 0.0f) m_fStasisTimer -= dt;
    if (a.Stasis && m_nGameMode != kModeNetGame && mechanoid->IsFitted(EQP_STASIS_GENERATOR))
    {
        if (!inStasis)
        {
            mechanoid->SetDeviceOn(EQP_STASIS_GENERATOR, true);
            m_fStasisTimer = kStasisTime;
            Play2D("SND_C_STASIS_ON");
        }
        else if (m_fStasisTimer <= 0.0f)
        {
            mechanoid->SetDeviceOn(EQP_STASIS_GENERATOR, false);
            m_fStasisTimer = kStasisAfterTime;
            glider->m_bChanged = 1;
            glider->m_bShown = 1;
            Play2D("SND_C_STASIS_OFF");
        }
    }
    if (mechanoid->IsOn(EQP_STASIS_GENERATOR))
    {
        glider->SetTraction(0.0f);
        glider->m_fStrafe = 0.0f;
        glider->m_vVelocity = CVector{};
        glider->m_vSteps = CVector{};
        glider->m_vForce = CVector{};
        glider->m_bChanged = 0;
        // Nothing can be dropped while frozen: no bomb marker either.
        ShowBombMarker(nullptr);
        return;
    }

    // Gamma.
    int gamma = g_Settings.Gamma;
    if (Held(kKeyF11) && !Held(kKeyF12)) gamma = std::max(gamma - 1, -10);
    if (Held(kKeyF12)) gamma = std::min(gamma + 1, 10);
    if (gamma != g_Settings.Gamma) SetGamma(gamma);

    // The target.
    if (a.Select)
    {
        glider->m_pTarget = SelectTarget(*glider);
        Play2D(glider->m_pTarget ? "SND_C_LOCK" : "SND_C_LOCK_OFF");
    }
    if (a.NightLight)
    {
        glider->m_bHeadlight = glider->m_bHeadlight ? 0 : 1;
        // The next glider the player flies lights up as this one.
        m_bNightLight = glider->m_bHeadlight != 0;
    }

    // Jump: at once, or charged while held with the jump concentrator.
    if (!mechanoid->IsOn(EQP_JUMP_CONCENTRATOR))
    {
        if (a.JumpPressed) glider->Jump(1.0f, true);
    }
    else if (a.JumpState == 1)
        glider->ChargeJump(1.0f);
    else if (a.JumpState == 2)
        glider->Jump(1.0f, false);

    // Weapons: along the sight, or straight ahead with centre fire.
    const CVector sight = glider->m_vSight;
    if (config.m_Options.CenterFire) glider->m_vSight = glider->ForwardAxis();
    if (a.Fire) glider->Fire(0, 1.0f, 0.0f, CVector{});
    if (a.FireAlt) glider->Fire(1, 1.0f, 0.0f, CVector{});
    if (a.Rocket) glider->Fire(2, 1.0f, 0.0f, CVector{});
    if (a.BombState == 2) glider->Fire(3, 1.0f, 0.0f, CVector{});
    const bool bombReady = BombReadiness(*glider) >= 1.0f;
    ShowBombMarker(a.BombState == 1 && bombReady ? glider : nullptr);
    if (a.Mine && bombReady && glider->m_Guns[3].m_iMissile >= 0)
    {
        const SMissileParameters* m = g_MissileManager.Param(glider->m_Guns[3].m_iMissile);
        if (m && m->m_nKind == CMissileObject::KIND_MINE)
        {
            // A mine drops straight down.
            glider->m_vSight = CVector{0.0f, 0.0f, -10.0f};
            glider->Fire(3, 0.0f, 0.0f, CVector{});
        }
    }
    glider->m_vSight = sight;

    // No camouflage step: the mechanoid has no camouflage device and no
    // binding sets the action state's camouflage flag, so nothing is on for
    // it to switch off.
    // Shield, booster and invisibility switches.
    // The key switches the fitted shield itself (the disperse shield is a
    // device that stays on); a shield switched off neither charges nor
    // draws power, and its charge goes back into the energy.
    if (a.Shield && mechanoid->m_Shield.HasRecord())
    {
        CEquipment& shield = mechanoid->m_Shield;
        shield.m_bFlag = shield.m_bFlag ? 0 : 1;
        if (!shield.m_bFlag)
        {
            mechanoid->m_fEnergy +=
                ShieldGiveBack(shield.GetValue1(), shield.GetValue2(), mechanoid->GetShield(1));
            mechanoid->m_fShield = 0.0f;
        }
    }
    if (a.Booster && mechanoid->IsFitted(EQP_BOOSTER))
        mechanoid->SetDeviceOn(EQP_BOOSTER, !mechanoid->IsOn(EQP_BOOSTER));
    if (mechanoid->IsFitted(EQP_INVISIBILITY_SHIELD) &&
        (a.Invisibility || (mechanoid->IsOn(EQP_INVISIBILITY_SHIELD) && mechanoid->m_fEnergy < dt * 1000.0f)))
    {
        // Without the energy to keep it, a running invisibility goes off
        // (it is never switched on that way). The on flag alone: the
        // mechanoid's run sets the device's active flag from it, with the
        // glider's cloak, before anything reads it.
        mechanoid->SetDeviceOn(EQP_INVISIBILITY_SHIELD, !mechanoid->IsOn(EQP_INVISIBILITY_SHIELD));
        Play2D("SND_C_CAMOUFLAGE");
    }
}

void CMMApp::SetGamma(int gamma)
{
    g_Settings.Gamma = std::clamp(gamma, -10, 10);
    Graphic::BuildGammaRamp(graph.m_GammaRamp, g_Settings.Gamma);
    graph.ApplyGammaRamp();
    char text[32];
    std::snprintf(text, sizeof text, "%d", g_Settings.Gamma);
    const std::string path = GetEngineBaseDirectory() + "DATA\\CONFIG\\cfg.ini";
    plat::WritePrivateProfileString("CONFIG", "Gamma", text, path.c_str());
    if (g_pMessager)
    {
        char line[32];
        std::snprintf(line, sizeof line, "Gamma=%d", g_Settings.Gamma);
        g_pMessager->AddMessage(CXAnsiString(line), 1, nullptr);
    }
}

// One frame of a game: time, input, every subsystem's step, drawing, physics,
// network, sound, radar, clean-up, the situation and the presentation, in
// the fixed order the subsystems rely on.
#include "app/MMApp.h"
#include "app/AppClasses.h"
#include "app/VideoStudio.h"

#include "world/GameWorldState.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/Input.h"
#include "graphics/Mesh.h"
#include "graphics/ResourceEngine.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "script/MMScriptManager.h"
#include "script/game/ScriptManager.h"
#include "world/Trade.h"
#include "sound/SoundManager.h"
#include "ui/menu/UIDialog.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/LightWare.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace
{
// The radar opens the explored map this far round the player's glider.
constexpr float kRadarOpenWide = 1920.0f;
constexpr float kRadarOpenNarrow = 750.0f;
constexpr int kWideLocationCells = 512;
} // namespace

float CMMApp::TimeScale(bool effectOn, float level)
{
    if (effectOn) return level < kTimeEffectFull ? 3.0f : (10.1f - level) * 1.5f;
    if (level > 1.0f) return (level - 0.9f) * 1.5f;
    if (level > 0.0f) return 1.1f - level;
    return 1.0f;
}

float CMMApp::ViewAngleTarget(float v)
{
    if (v <= 2.0f) return v * v / 8.0f;
    if (v <= 4.0f) return 1.0f - (4.0f - v) * (4.0f - v) / 8.0f;
    return 1.0f;
}

float CMMApp::HorizontalViewAngle(float state, int cameraMode)
{
    if (cameraMode >= 2 && cameraMode <= 4) return 70.0f;
    return 70.0f + 30.0f * state;
}

void CMMApp::UpdateViewAngle(float dt)
{
    float v = 0.0f;
    if (const CGliderObject* glider = g_pPlayerGlider)
    {
        const CVector forward = glider->ForwardAxis();
        const CVector& u = glider->m_vVelocity;
        v = std::fabs(u.x * forward.x + u.y * forward.y + u.z * forward.z) * 0.02f;
    }
    const float t = ViewAngleTarget(v);
    const float x = m_fViewAngleState + t * dt;
    const float z = (1.0f + std::fabs(x) * 1e-10f) * 1.5f * (2.0f * x + 1.0f);
    float s = z > 0.0f ? x / std::pow(z, dt) : x;
    s = std::min(s, 1.1f);
    m_fViewAngleState = s;
    m_fViewAngle = HorizontalViewAngle(s, g_CameraMode);
    const int width = std::max(graph.m_nScreenWidth, 1);
    const int height = std::max(graph.m_nScreenHeight, 1);
    graph.SetProjection(CRenderer::kFarPlane, CRenderer::kNearPlane, m_fViewAngle,
                        m_fViewAngle * float(height) / float(width), true);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g_ViewCamera.m_mProjection.m[r][c] = graph.m_KeptProjection.m[r][c];
    g_ViewCamera.UpdateViewProjection();
}

void CMMApp::Render(bool firstFrame)
{
    XTRACE("CMMApp::Render");
    try
    {
        // The clock of this frame, updated before the player input reads
        // the devices (CInputConfig::ProcessInput), not at the frame's end:
        // the input weighs each key by the part of this frame's time it was
        // down, and a clock updated at the end hands it the frame before's
        // time instead. A 100-ms tap inside a frame stalled for 1.5 s then
        // turns the glider by 0.4 degrees instead of its 15.7, a key held
        // over a stall's read by two thirds of it (the tap test of the
        // player input, a stall in the tap's frame).
        const float unscaled = g_FrameTimer.Update();
        UpdateViewAngle(unscaled);
        m_fTime = unscaled;
        const float hourBefore = g_Environment.m_fTime;

        // The player's time effect is his stasis: while his glider stands
        // frozen the world speeds up to three times its pace, and after it
        // slows and comes back to its own (the stasis timer of the player
        // input is the effect's level). Once it runs at full pace the glider
        // is cloaked; the end of the stasis shows it again.
        CGliderObject* player = g_pPlayerGlider;
        const CMechanoid* mechanoid = player ? player->m_pMechanoid : nullptr;
        const bool stasis = mechanoid && mechanoid->IsOn(EQP_STASIS_GENERATOR);
        const float scale = TimeScale(stasis, mechanoid ? m_fStasisTimer : 0.0f);
        if (stasis && m_fStasisTimer < kTimeEffectFull) player->m_bShown = 0;
        const float dt = m_bPause ? 0.0f : unscaled * scale;
        g_FrameTimer.SetFrameTime(dt);

        ProcessInput();
        if (m_nQuit || g_MMEngine.m_bLeaveCycle) return;
        UpdateBombMarker();
        if (g_Location.m_nCellsX <= 0)
        {
            // No location entered: an engine frame with a cleared picture.
            // Nothing of the game comes here: a cycle starts only once its
            // location is entered (the game's preparation and the network
            // game go back to the main menu when the map cannot be). Only a
            // caller that runs frames with no map loaded reaches it.
            g_ResourceEngine.GlobalRun(dt);
            graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF182838u);
            g_ResourceEngine.NewFrame();
            graph.Present();
            if (firstFrame) g_FrameTimer.Reset();
            return;
        }

        g_LightWare.DisableLights();
        g_LightWare.ResetFrame();
        g_EffectRenderManager.ResetFrame();
        CMesh::ResetCurrent();

        g_ResourceEngine.GlobalRun(dt);
        g_MMEngine.m_LocMusic.Run(dt);
        g_Environment.Run(dt);
        if (g_pScriptManager) g_pScriptManager->Run(dt);
        // The mission's timer that is due runs its procedure.
        if (g_pMMScriptManager) g_pMMScriptManager->OnTimer();

        // Every tenth of a game hour the unused meshes go; every hour the
        // organisations' relations relax and the location's hourly mission
        // script ("EACHHOUR" of the script named after the map) runs.
        const float hourAfter = g_Environment.m_fTime;
        if (int(hourBefore * 10.0f) != int(hourAfter * 10.0f)) g_Location.ReleaseUnusedMeshes();
        if (int(hourBefore) != int(hourAfter))
        {
            if (g_pOrgManager) g_pOrgManager->RelaxRelations(1.0f);
            if (g_pMMScriptManager && g_pMMScriptManager->RunEachHour(m_szMapFile) && g_pAppEvent)
                g_pAppEvent->UpdateRuntimeScriptMessages(1);
        }

        // The world and its objects do not run under the pause, as the object
        // list's own frame order has it; the application's runs them with no
        // time, but a run starts again the loops that the pause released
        // (the engines cut out for a frame, then sounded under the pause).
        // The camera still runs: it is how the paused frame is seen. A frame
        // with no time whose objects were not paused runs them as any other.
        const bool paused = m_bPause && g_ObjectList.IsPaused();
        if (!firstFrame && !paused)
        {
            if (g_pWorld) g_pWorld->RunWorld(dt);
            g_ObjectList.Run();
        }
        else if (!firstFrame && g_pCameraObject)
            static_cast<CMMObject*>(g_pCameraObject)->Run();

        CRenderer* renderer = g_pRenderer;
        if (auto* camera = dynamic_cast<CCamera*>(g_pCameraObject)) camera->UpdateView();
        g_Location.PreRender();
        // With the pre-draw pass: the flight has no map view that draws in
        // the frame's place (the big map is a console's).
        g_ObjectList.CheckVisibility(true);
        if (g_pMessager) g_pMessager->Run();
        g_EffectRenderManager.RenderScanner();
        // While the recorder hides the interface, the cockpit (and with it
        // the message panel) stays off the picture.
        const bool interfaceShown = !g_VideoStudio.m_bInterfaceHidden;
        if (renderer)
        {
            FeedHud(dt);
            renderer->RenderHidingCockpit(!interfaceShown);
        }

        // Physics in slices of at most 0.2 s.
        g_ObjectList.StepPhysics(dt);

        RunNetFrame();
        // A paused frame's sound and radar run on the real frame time.
        if (m_bPause) g_FrameTimer.SetFrameTime(unscaled);

        if (g_pSoundManager)
        {
            if (g_pCameraObject)
            {
                const CObjectFrame& f = g_pCameraObject->m_Frame;
                const float position[3] = {f.m_vPosition.x, f.m_vPosition.y, f.m_vPosition.z};
                const float front[3] = {f.m_vForward.x, f.m_vForward.y, f.m_vForward.z};
                const float top[3] = {f.m_vUp.x, f.m_vUp.y, f.m_vUp.z};
                g_pSoundManager->SetListener(position, front, top);
            }
            g_pSoundManager->ApplySettings();
        }
        if (g_pRadar && g_pPlayerGlider)
            g_pRadar->OpenMap(g_pPlayerGlider->GetPosition(),
                              g_Location.m_nWidth > kWideLocationCells ? kRadarOpenWide : kRadarOpenNarrow, true);

        try
        {
            g_ObjectList.Pack(false);
            // The other players' objects that the network no longer reports go.
            if (m_nGameMode == kModeNetGame) g_ObjectList.CheckNetDead();
        }
        catch (const std::exception& e)
        {
            // Logged and not passed on, like the frame's own below: the
            // frame goes on to the situation and the picture.
            g_ErrorLog.LogError("PACK&CHECKS: %s", e.what());
        }

        AnalizeSituation();
        // The play recorder's step on the picture just drawn, and its
        // overlay in replay mode.
        g_VideoStudio.OnFrameDrawn();
        if (g_VideoStudio.m_bReplayMode) g_VideoStudio.DrawOverlay(renderer);
        g_ResourceEngine.NewFrame();
        // The game's cursor only while it is shown (pause, menus); hidden in flight.
        if (m_bCursorShown && interfaceShown) RenderCursor();
        graph.Present();
        // The time before the first frame does not count: the timer starts
        // again.
        if (firstFrame) g_FrameTimer.Reset();
        // A vital script result of this frame: its box, over the picture
        // just shown.
        if (!m_VitalBoxes.empty()) ShowVitalBoxes();
    }
    catch (const std::exception& e)
    {
        // Logged with its path, and the game goes on with the next frame:
        // passed on, one failing frame (a damaged script or resource) would
        // end the whole game and lose all the play since the last save.
        g_ErrorLog.LogError("CMMApp::Render: %s", e.what());
        g_ErrorLog.FlushTrace();
    }
}

bool CMMApp::QueueVitalBox(const char* key)
{
    SVitalBox box{std::string(key ? key : "", key ? strnlen(key, 32) : 0), {}};
    if (SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr)
    {
        const int count = std::clamp(results->m_iResultCount, 0, SScriptResults::kCapacity);
        box.batch.assign(results->m_Results, results->m_Results + count);
    }
    m_VitalBoxes.push_back(std::move(box));
    return true;
}

void CMMApp::ShowVitalBoxes()
{
    XTRACE("CMMApp::ShowVitalBoxes");
    // Taken first: a box's own script results may queue more for the next
    // frame.
    const std::vector<SVitalBox> boxes = std::move(m_VitalBoxes);
    m_VitalBoxes.clear();
    for (const SVitalBox& waiting : boxes)
    {
        // The batch pending again, as when it was raised: the box shows it
        // whole as it opens, and empties it. In flight nothing else is
        // pending here: every event's results were shown and cleared.
        SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
        if (results)
        {
            std::copy(waiting.batch.begin(), waiting.batch.end(), results->m_Results);
            results->m_iResultCount = std::int32_t(waiting.batch.size());
        }
        // The screen reads the key as a 32-character name. Not given with
        // the batch: the batch holds the key's own entry, and the box would
        // show its text twice.
        char key[33] = {};
        if (!results) std::memcpy(key, waiting.key.data(), std::min(waiting.key.size(), sizeof key - 1));
        // Over the game as it was, cockpit and all, neither dimmed nor
        // faded in: the box is part of the flight.
        CUIBoxDialog dialog;
        RunScreen(dialog, kBoxScreenId, key[0] ? key : nullptr, false);
    }
    g_FrameTimer.SkipElapsed();
}

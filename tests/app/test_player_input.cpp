// The player's input in the running sample application: keys rebound in
// cfg.ini [INPUT] fly the glider and the old keys no longer do; Left turns
// the heading left; a hit on the shield sounds its warning, the Shield key
// switches it off and on (the cockpit's picture with it); a selection
// locks a target that the player's group saves by name and finds again; a
// recorded stretch of flight replays to the same states and renders
// numbered pictures.
#include "app/InputConfig.h"
#include "app/MMAppEvent.h"
#include "app/MMApp_Music.h"
#include "app/SavedGames.h"
#include "app/VideoStudio.h"
#include "common/GameDriver.h"

#include "foundation/FrameTimer.h"
#include "foundation/InputDevice.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "graphics/GraphicTestDevice.h"
#include "hud/CockpitMath.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "location/ViewCamera.h"
#include "platform/File.h"
#include "platform/dinput/ScriptedInputSource.h"
#include "society/MechGroup.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/HitIndicators.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kW = 0x11;
constexpr int kI = 0x17;
constexpr int kJ = 0x24;
constexpr int kLeft = 0xCB;

using PlayerInput = apptest::CKeyFlightAppTest;

TEST_F(PlayerInput, KeysReboundInTheConfigurationFlyTheGlider)
{
    // The sample binds W and the Left arrow; the player moved forward to I
    // and left to J.
    std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\nFORWARD=W", "\nFORWARD=I"},
                                   {"\nLEFT=LEFT", "\nLEFT=J"}})
    {
        const std::size_t at = cfg.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        cfg.replace(at, from.size(), to);
    }
    Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "bindings test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr) << Tree().ErrorLog();
    // Turned away from the hall's door, which the start faces: the flight
    // stays in the open.
    Glider().m_Frame.RotateZ(3.14159265f);
    Glider().m_Frame.UpdateAxes();
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD], kI);
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_LEFT], kJ);
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FIRE3], 513);
    Fly(40);
    // W is no longer bound: the glider stays.
    CVector start = Glider().GetPosition();
    m_keys.m_held = kW;
    Fly(20);
    EXPECT_LT((Glider().GetPosition() - start).Length(), 10.0f);
    // I drives it forward.
    Glider().m_Frame.UpdateAxes();
    const CVector forward = Glider().ForwardAxis();
    start = Glider().GetPosition();
    m_keys.m_held = kI;
    Fly(40);
    EXPECT_GT(Dot(Glider().GetPosition() - start, forward), 50.0f);
    // J turns it left: its nose swings away from its side axis, which is
    // its right as the picture shows it.
    m_keys.m_held = -1;
    Fly(20);
    const auto& view = g_ViewCamera.m_mView.m;
    const CVector screenRight{view[0][0], view[1][0], view[2][0]};
    Glider().m_Frame.UpdateAxes();
    const CVector side = Glider().SideAxis();
    EXPECT_GT(Dot(side, screenRight), 0.5f);
    m_keys.m_held = kJ;
    Fly(10);
    m_keys.m_held = -1;
    Fly(5);
    Glider().m_Frame.UpdateAxes();
    EXPECT_LT(Dot(Glider().ForwardAxis(), side), -0.1f);
    // The old Left arrow does nothing now.
    const CVector still = Glider().ForwardAxis();
    m_keys.m_held = kLeft;
    Fly(10);
    Glider().m_Frame.UpdateAxes();
    EXPECT_GT(Dot(Glider().ForwardAxis(), still), 0.99f);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The saved games the quick keys reach.
class CQuickSaves : public ISavedGames
{
public:
    bool SaveGame(const char* file, const char* caption, const char* extra) override
    {
        m_calls.push_back(std::string("save ") + file + " " + caption + " [" + extra + "]");
        return true;
    }
    bool LoadGame(const char* file, bool headerOnly) override
    {
        m_calls.push_back(std::string("load ") + file + (headerOnly ? " header" : ""));
        return false; // a quick load that fails leaves the game as it was
    }
    std::vector<std::string> m_calls;
};

TEST_F(PlayerInput, FunctionKeysCommandMenuStasisGammaAndDeath)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "function keys test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    CQuickSaves saves;
    g_pSavedGames = &saves;
    Fly(2);
    const auto press = [&](int key, int frames = 1)
    {
        m_keys.m_pressed = key;
        Fly(frames);
    };
    // Quick save and load only with "OutsideSave"; the save takes the
    // caption and no extra name.
    g_MMEngine.m_bOutsideSave = 0;
    press(0x3F);
    press(0x43);
    EXPECT_TRUE(saves.m_calls.empty());
    g_MMEngine.m_bOutsideSave = 1;
    press(0x3F);
    press(0x43);
    // The quick load saves the game in play aside before it reads the
    // header (a save the preparation refuses gives it back).
    ASSERT_EQ(saves.m_calls.size(), 3u);
    EXPECT_EQ(saves.m_calls[0].rfind("save quicksave.sav ", 0), 0u) << saves.m_calls[0];
    EXPECT_EQ(saves.m_calls[0].substr(saves.m_calls[0].size() - 2), "[]");
    EXPECT_EQ(saves.m_calls[1], "save resume.sav.tmp  []");
    EXPECT_EQ(saves.m_calls[2], "load quicksave.sav header");
    EXPECT_FALSE(g_MMEngine.m_bLeaveCycle);
    g_pSavedGames = nullptr;

    // The free camera (F8) flies on the strafe keys too: A pushes it left.
    app.m_bFreeCamera = 1;
    press(0x42);
    auto* camera = dynamic_cast<CCamera*>(g_pCameraObject);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(g_CameraMode, 2);
    camera->m_Frame.UpdateAxes();
    const CVector side = camera->m_Frame.m_vSide, from = camera->GetPosition();
    m_keys.m_held = 0x1E;
    Fly(3);
    m_keys.m_held = -1;
    EXPECT_LT(Dot(camera->GetPosition() - from, side), -0.1f) << "the strafe key left the free camera where it was";
    press(0x3C);
    EXPECT_NE(g_CameraMode, 2);

    // The command menu: grave opens and closes it; 3 needs a target; 2 then
    // 1 calls for help, which needs a target too and then closes it.
    EXPECT_EQ(app.m_nCommandMenu, -1);
    press(0x29);
    EXPECT_EQ(app.m_nCommandMenu, 0);
    press(0x04);
    EXPECT_EQ(app.m_nCommandMenu, 0);
    press(0x03);
    EXPECT_EQ(app.m_nCommandMenu, 2);
    press(0x02);
    EXPECT_EQ(app.m_nCommandMenu, 2) << "no order without a target";
    Glider().m_pTarget = AnotherGlider();
    ASSERT_NE(Glider().m_pTarget, nullptr);
    press(0x02);
    EXPECT_EQ(app.m_nCommandMenu, -1);
    Glider().m_pTarget = nullptr;
    press(0x29);
    press(0x29);
    EXPECT_EQ(app.m_nCommandMenu, -1);

    // Gamma: F12 held brightens up to 10, written to cfg.ini.
    m_keys.m_held = 0x58;
    Fly(12);
    m_keys.m_held = -1;
    EXPECT_EQ(g_Settings.Gamma, 10);
    EXPECT_NE(Tree().ReadText("Data/CONFIG/cfg.ini").find("Gamma=10"), std::string::npos);
    m_keys.m_held = 0x57;
    Fly(3);
    m_keys.m_held = -1;
    EXPECT_EQ(g_Settings.Gamma, 7);

    // Backslash lifts the glider: 6 more on the push the physics adds to
    // each step, until stasis stops it.
    const float lift = Glider().m_vForce.z;
    press(0x2B);
    EXPECT_FLOAT_EQ(Glider().m_vForce.z, lift + 6.0f);

    // Stasis lasts at least 10 s: a press before that does nothing; while
    // it lasts the glider holds still, driven or not.
    CMechanoid& mechanoid = *Glider().m_pMechanoid;
    mechanoid.m_Devices[EQP_STASIS_GENERATOR].m_nIndex = 1;
    press(0x06);
    EXPECT_TRUE(mechanoid.IsOn(EQP_STASIS_GENERATOR));
    EXPECT_FLOAT_EQ(app.m_fStasisTimer, 10.0f);
    EXPECT_EQ(Glider().m_vForce.z, 0.0f) << "the lift outlasted the stasis";
    // Meanwhile the world's time slows at first, then runs three times
    // over, and from then on the glider is cloaked.
    const auto paceAt = [&](float timer)
    {
        app.m_fStasisTimer = timer;
        Fly(1);
        return g_FrameTimer.GetFrameTime() / kStep;
    };
    EXPECT_NEAR(paceAt(10.0f), 0.15f, 1e-3f);
    EXPECT_EQ(Glider().m_bShown, 1);
    EXPECT_NEAR(paceAt(7.5f), 3.0f, 1e-3f);
    EXPECT_EQ(Glider().m_bShown, 0);
    const CVector held = Glider().GetPosition();
    m_keys.m_held = kW;
    Fly(10);
    m_keys.m_held = -1;
    const CVector drift = Glider().GetPosition() - held;
    EXPECT_LT(std::hypot(drift.x, drift.y), 1.0f);
    press(0x06);
    EXPECT_TRUE(mechanoid.IsOn(EQP_STASIS_GENERATOR));
    app.m_fStasisTimer = 0.01f; // the ten seconds have passed
    press(0x06);
    EXPECT_FALSE(mechanoid.IsOn(EQP_STASIS_GENERATOR));
    // The cockpit tells of the stasis for the first two of the three
    // seconds after it.
    ASSERT_NE(g_pRenderer, nullptr);
    EXPECT_EQ(g_pRenderer->m_iWarning, CCockpitWarnings::CockpitIndex(7));
    // Shown again, the glider flies in a world that slows down and comes
    // back to its own pace over those three seconds.
    EXPECT_EQ(Glider().m_bShown, 1);
    EXPECT_NEAR(paceAt(3.0f), 3.15f, 1e-3f);
    EXPECT_NEAR(paceAt(0.9f), 0.2f, 1e-3f);
    EXPECT_NE(g_pRenderer->m_iWarning, CCockpitWarnings::CockpitIndex(7));
    EXPECT_NEAR(paceAt(0.0f), 1.0f, 1e-3f);

    // A hit that takes the shield out of its top quarter sounds the 75 %
    // warning at the frame's end; the shield lowered as far without a hit
    // sounds nothing.
    ASSERT_NE(g_pSoundManager, nullptr);
    const std::int32_t shieldWarning = g_pSoundManager->Lookup("SND_C_SHIELD_HIT_75");
    ASSERT_GE(shieldWarning, 0);
    const float fullShield = mechanoid.GetShield(2);
    ASSERT_GT(fullShield, 0.0f) << "the sample's glider carries no shield";
    std::fill(std::begin(g_PlayerHitIndicators), std::end(g_PlayerHitIndicators), 0.0f);
    mechanoid.m_fShield = fullShield * 0.8f;
    Fly(1);
    mechanoid.m_fShield = fullShield * 0.5f;
    Fly(1);
    EXPECT_FALSE(g_pSoundManager->IsPlaying(shieldWarning)) << "a drop without a hit";
    mechanoid.m_fShield = fullShield * 0.8f;
    Fly(1);
    // Past the shield's limit per hit: the whole amount may land on it.
    Glider().Damage(fullShield * 0.3f, Glider().GetPosition() + Glider().ForwardAxis() * 10.0f, 1, nullptr, -1, 666);
    ASSERT_LT(mechanoid.GetShield(0), 0.75f);
    Fly(1);
    EXPECT_TRUE(g_pSoundManager->IsPlaying(shieldWarning));
    mechanoid.m_fShield = fullShield;

    // The Shield key (4) switches the shield off: its value goes to 0 and
    // stays there, and the cockpit shows the sample sheet's grey
    // switched-off cell where the bar was; a second press switches it on
    // again and it charges.
    const auto shieldRow = [&]
    {
        std::uint32_t width = 0, height = 0;
        Fly(1);
        gfxtest::ReadBackBuffer(&width, &height);
        Fly(1);
        const auto pixels = gfxtest::ReadBackBuffer(&width, &height);
        return pixels[79 * std::size_t(width) + 100] & 0xFFFFFF;
    };
    EXPECT_EQ(shieldRow(), cockpit::kShieldColour & 0xFFFFFF) << "the full shield's bar";
    press(0x05);
    EXPECT_EQ(mechanoid.m_Shield.m_bFlag, 0);
    EXPECT_EQ(mechanoid.m_fShield, 0.0f);
    EXPECT_EQ(shieldRow(), 0x808890u) << "the switched-off cell";
    EXPECT_EQ(mechanoid.m_fShield, 0.0f) << "a shield switched off charged";
    press(0x05);
    EXPECT_EQ(mechanoid.m_Shield.m_bFlag, 1);
    Fly(2);
    EXPECT_GT(mechanoid.m_fShield, 0.0f);
    mechanoid.m_fShield = fullShield;

    // Death without an attacker: the game ends for the player on the
    // second frame. A death in stasis ends the stasis.
    press(0x06);
    ASSERT_TRUE(mechanoid.IsOn(EQP_STASIS_GENERATOR));
    mechanoid.m_GliderData.m_bDestroyed = 1;
    // The sample's placed groups keep their clan's reaction, and by now one
    // of its pilots may have shot at the glider from afar; with a last
    // attacker the camera watches him for the whole death timer instead.
    // A wreck takes no more hits, so forgetting him here holds.
    auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
    ASSERT_NE(sink, nullptr);
    sink->ForgetLastAttacker();
    Fly(1);
    EXPECT_EQ(app.m_bDead, 1);
    // The death's free camera stays within 750 units of the wreck.
    camera = dynamic_cast<CCamera*>(g_pCameraObject);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(g_CameraMode, 2);
    const CVector wreck = gametest::g_GameDriver.GetPlayerGlider()->GetPosition();
    camera->SetPosition(wreck + CVector{0.0f, 1000.0f, 0.0f});
    camera->Run();
    EXPECT_NEAR((camera->GetPosition() - wreck).Length(), 750.0f, 1.0f) << "the death's camera is not held";
    EXPECT_FALSE(mechanoid.IsOn(EQP_STASIS_GENERATOR));
    EXPECT_EQ(app.m_fStasisTimer, 0.0f);
    EXPECT_FALSE(g_MMEngine.m_bLeaveCycle);
    Fly(1);
    EXPECT_TRUE(g_MMEngine.m_bLeaveCycle);
    EXPECT_EQ(g_MMEngine.m_nExitReason, CMMApp::kExitDeath);
    g_MMEngine.m_bLeaveCycle = 0;
    mechanoid.m_GliderData.m_bDestroyed = 0;
    app.Done();
}

// A press drives every action bound to its key, each at its step of the
// frame: with the default table the grave accent switches cruise and opens
// or closes the command menu, CAPS LOCK switches always-run and fires the
// rockets while held; the sample's cfg.ini gives cruise and the rockets
// keys of their own (C, R), so there each key does one thing. While the
// command menu is open the number keys still drive their bindings' actions
// (whether a device switches is the menu's step; see the next test).
TEST_F(PlayerInput, APressDrivesTheActionsBoundToItsKey)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "keys with two jobs test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(2);
    std::uint16_t sample[CInputConfig::kKeyCount];
    std::copy(std::begin(g_InputConfig.m_Keys), std::end(g_InputConfig.m_Keys), sample);
    EXPECT_EQ(sample[CInputConfig::KEY_ROCKET], 0x13);
    EXPECT_EQ(sample[CInputConfig::KEY_CRUISE], 0x2E);
    std::uint16_t defaults[CInputConfig::kKeyCount];
    for (int slot = 0; slot < CInputConfig::kKeyCount; ++slot)
        defaults[slot] = CInputConfig::GetDefaultCode(slot);
    EXPECT_EQ(defaults[CInputConfig::KEY_ROCKET], 0x3A);
    EXPECT_EQ(defaults[CInputConfig::KEY_ALWAYSRUN], 0x3A);
    EXPECT_EQ(defaults[CInputConfig::KEY_CRUISE], 0x29);

    struct SRow
    {
        const char* name;
        const std::uint16_t* keys;
        int key;
        int menuBefore;
        int menuAfter;
        bool cruise, alwaysRun, rocket, booster, stasis;
    };
    const SRow rows[] = {
        {"defaults: grave in flight", defaults, 0x29, -1, 0, true, false, false, false, false},
        {"defaults: grave in the menu", defaults, 0x29, 0, -1, true, false, false, false, false},
        {"defaults: caps lock in flight", defaults, 0x3A, -1, -1, false, true, true, false, false},
        {"defaults: R unbound", defaults, 0x13, -1, -1, false, false, false, false, false},
        {"defaults: 1 in flight", defaults, 0x02, -1, -1, false, false, false, true, false},
        {"defaults: 1 in the menu", defaults, 0x02, 0, 0, false, false, false, true, false},
        {"defaults: 5 in flight", defaults, 0x06, -1, -1, false, false, false, false, true},
        {"defaults: 5 in the menu", defaults, 0x06, 0, 0, false, false, false, false, true},
        {"defaults: 3 in the menu without a target", defaults, 0x04, 0, 0, false, false, false, false, false},
        {"sample: grave in flight", sample, 0x29, -1, 0, false, false, false, false, false},
        {"sample: grave in the menu", sample, 0x29, 0, -1, false, false, false, false, false},
        {"sample: caps lock in flight", sample, 0x3A, -1, -1, false, true, false, false, false},
        {"sample: R in flight", sample, 0x13, -1, -1, false, false, true, false, false},
        {"sample: C in flight", sample, 0x2E, -1, -1, true, false, false, false, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::copy(row.keys, row.keys + CInputConfig::kKeyCount, g_InputConfig.m_Keys);
        app.m_nCommandMenu = row.menuBefore;
        app.m_bCruise = app.m_bAlwaysRun = false;
        m_keys.m_pressed = row.key;
        m_keys.m_held = row.key;
        Fly(1);
        m_keys.m_held = -1;
        const SActionState& a = g_InputConfig.m_Actions;
        EXPECT_EQ(app.m_nCommandMenu, row.menuAfter);
        EXPECT_EQ(app.m_bCruise, row.cruise);
        EXPECT_EQ(app.m_bAlwaysRun, row.alwaysRun);
        EXPECT_EQ(a.Rocket != 0, row.rocket);
        EXPECT_EQ(a.Booster != 0, row.booster);
        EXPECT_EQ(a.Stasis != 0, row.stasis);
        Fly(1);
    }
    app.m_bCruise = app.m_bAlwaysRun = false;
    std::copy(sample, sample + CInputConfig::kKeyCount, g_InputConfig.m_Keys);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A number key of the open command menu that opens a submenu or gives an
// order that is carried out ends the frame's input there: its device does
// not switch. One that does neither goes on to do its own job, as in
// flight (1 booster, 3 invisibility, 4 shield, 5 stasis).
TEST_F(PlayerInput, NumberKeysInTheOpenCommandMenu)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "command menu keys test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(2);
    CGliderObject* other = AnotherGlider();
    ASSERT_NE(other, nullptr) << "the sample location has no glider of the world";
    ASSERT_STRNE(other->m_pMech->m_szOrg, Glider().m_pMech->m_szOrg) << "the sample's gliders are of another clan";
    ASSERT_EQ(app.CountCommandedGroups(), 0);
    CMechanoid& mechanoid = *Glider().m_pMechanoid;
    const EDevice devices[] = {EQP_BOOSTER, EQP_INVISIBILITY_SHIELD, EQP_DISPERSE_SHIELD, EQP_STASIS_GENERATOR};
    constexpr int kNone = -1;
    constexpr int kShield = -2; // the fitted shield's switch (the disperse shield stays as it is)
    struct SRow
    {
        const char* what;
        int menu;
        bool target;
        int key;
        int menuAfter;
        int switched; // the device that switched, kNone for none
    };
    const SRow rows[] = {
        {"3 at the top without a target: invisibility", 0, false, 0x04, 0, EQP_INVISIBILITY_SHIELD},
        {"3 at the top with a target opens the word to its group", 0, true, 0x04, 3, kNone},
        {"1 at the top with no group under command: booster", 0, true, 0x02, 0, EQP_BOOSTER},
        {"2 at the top opens the requests", 0, false, 0x03, 2, kNone},
        {"4 at the top opens nothing: shield", 0, true, 0x05, 0, kShield},
        {"1 in the requests without a target: booster", 2, false, 0x02, 2, EQP_BOOSTER},
        {"1 in the requests with a target calls for help", 2, true, 0x02, -1, kNone},
        {"4 in the requests, no such order: shield", 2, true, 0x05, 2, kShield},
        {"5 to another clan's group, no such order: stasis", 3, true, 0x06, 3, EQP_STASIS_GENERATOR},
        {"3 to another clan's group provokes it", 3, true, 0x04, -1, kNone},
        {"1 in the orders to own groups, with a target", 1, true, 0x02, -1, kNone},
        {"1 in the orders to own groups, without a target: booster", 1, false, 0x02, 1, EQP_BOOSTER},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        for (EDevice d : devices)
        {
            mechanoid.m_Devices[d].m_nIndex = 1;
            mechanoid.m_Devices[d].m_bOn = 0;
        }
        mechanoid.m_Shield.m_bFlag = 1;
        app.m_fStasisTimer = 0.0f;
        Glider().m_pTarget = row.target ? other : nullptr;
        app.m_nCommandMenu = row.menu;
        m_keys.m_pressed = row.key;
        m_keys.m_held = row.key;
        Fly(1);
        m_keys.m_held = -1;
        EXPECT_EQ(app.m_nCommandMenu, row.menuAfter);
        for (EDevice d : devices)
            EXPECT_EQ(mechanoid.IsOn(d), int(d) == row.switched) << "device " << int(d);
        EXPECT_EQ(mechanoid.m_Shield.m_bFlag == 0, row.switched == kShield);
    }
    mechanoid.m_Shield.m_bFlag = 1;
    for (EDevice d : devices)
        mechanoid.m_Devices[d] = {};

    // The self-destruct order to another clan's glider: the player says it
    // (a line in the message panel), it is not obeyed, the menu stays.
    ASSERT_NE(g_pMessager, nullptr);
    Glider().m_pTarget = other;
    const int lines = g_pMessager->GetDocument()->GetBlockCount();
    EXPECT_FALSE(app.PlayerCommand(3, 5));
    EXPECT_EQ(g_pMessager->GetDocument()->GetBlockCount(), lines + 1) << "the order was not said";
    EXPECT_TRUE(other->m_bAlive);

    // Below level 5 the player commands one group at a time; a commanded
    // group wiped out (no members left, so no longer active) no longer
    // counts, and "1" to a glider of the player's clan takes its group again.
    {
        CPlayerMech* player = dynamic_cast<CPlayerMech*>(Glider().m_pMech);
        ASSERT_NE(player, nullptr);
        ASSERT_LT(player->m_nLevel, 5);
        CMechGroup2* escort = GetMechGroup(other->m_pMech);
        ASSERT_NE(escort, nullptr);
        char org[32];
        std::memcpy(org, other->m_pMech->m_szOrg, sizeof org);
        std::memcpy(other->m_pMech->m_szOrg, player->m_szOrg, sizeof org);
        escort->AssignToPlayer(true);
        EXPECT_EQ(app.CountCommandedGroups(), 1);
        EXPECT_EQ(app.CommandMenuKey(3, 1), 0) << "a second group at a low level";
        std::vector<CMech*> members;
        for (int i = 0; i < escort->GetMemberCount(); ++i)
            members.push_back(escort->GetMember(i));
        for (CMech* m : members)
            escort->RemoveMech(m);
        ASSERT_EQ(escort->m_bActive, 0);
        EXPECT_EQ(app.CountCommandedGroups(), 0);
        EXPECT_EQ(app.CommandMenuKey(3, 1), 31);
        for (CMech* m : members)
            escort->AddMech(m);
        escort->AssignToPlayer(false);
        std::memcpy(other->m_pMech->m_szOrg, org, sizeof org);
    }

    Glider().m_pTarget = nullptr;
    app.m_nCommandMenu = -1;
    Fly(1);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// Left held for one second of game time turns the glider as far at 8
// frames a second as at 60: the sight's full turn input of 1 turns at twice
// the steering response (the sample glider's 50 degrees a second, so 100
// degrees, less the first moments' run-up), and after the key is let go
// the turn runs on for about 8 degrees (the settle factor's run-out: a
// rate that falls from 2.84 times the response, at twice the response
// while it is above it), at both rates.
TEST_F(PlayerInput, LeftHeldOneSecondTurnsAsFarAtAnyFrameRate)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "turn rate test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    // A clock of 1200 ticks a second: 8 and 60 frames a second are whole
    // steps of it.
    std::int64_t now = 0;
    g_FrameTimer = CFrameTimer([&now] { return now; }, 1200);
    const auto heading = []
    {
        Glider().m_Frame.UpdateAxes();
        const CVector f = Glider().ForwardAxis();
        return std::atan2(f.x, f.y);
    };
    // The heading's change, summed frame by frame.
    float turned = 0.0f;
    const auto fly = [&](int fps, float seconds, int key)
    {
        const int frames = int(std::lround(seconds * float(fps)));
        for (int i = 0; i < frames; ++i)
        {
            now += 1200 / fps;
            m_keys.m_held = key;
            const float before = heading();
            ASSERT_TRUE(gametest::g_GameDriver.Frame(1.0f / float(fps), &m_keys));
            m_keys.Update();
            turned += std::remainder((heading() - before) * 180.0f / 3.14159265f, 360.0f);
        }
    };
    const float rate = Glider().m_fSteeringResponse * 180.0f / 3.14159265f;
    ASSERT_NEAR(rate, 50.0f, 0.5f);
    const float runOut = rate * (2.0f * std::log(2.837f) + 1.0f) / std::log(1e8f);
    std::vector<float> turns, runOuts;
    for (int fps : {8, 60})
    {
        SCOPED_TRACE(fps);
        // The timer's mean step settles at the rate, the glider at rest.
        fly(fps, 1.5f, -1);
        Glider().m_vVelocity = CVector{};
        turned = 0.0f;
        fly(fps, 1.0f, kLeft);
        turns.push_back(std::fabs(turned));
        turned = 0.0f;
        fly(fps, 0.5f, -1);
        runOuts.push_back(std::fabs(turned));
        EXPECT_NEAR(turns.back(), 2.0f * rate, 2.0f * rate * 0.03f);
        EXPECT_NEAR(runOuts.back(), runOut, 1.0f);
    }
    EXPECT_NEAR(turns[0], turns[1], 1.0f);
    EXPECT_NEAR(runOuts[0], runOuts[1], 0.5f);
    g_FrameTimer = m_savedTimer;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A tap of Left turns the glider as far at 5, 10, 15, 30, 60 and 144
// frames a second, for taps of 0.05, 0.1, 0.25 and 1 s that begin and end
// inside frames: the key's changes are timed at the device, and the turn is
// the key held at full input for its time, not a smaller input spread over
// the frame. Each angle is the turn with its run-out, the glider at rest.
TEST_F(PlayerInput, ATapTurnsAsFarAtAnyFrameRate)
{
    // The key held from down to up (seconds of the test's clock); each
    // read is the end of a frame of 1 / fps seconds.
    class CTap : public apptest::CHeldKeys
    {
    public:
        bool IsDown(int code) override { return code == kLeft && m_fDown <= m_fRead && m_fRead < m_fUp; }
        bool IsPressed(int code) override { return code == kLeft && In(m_fDown); }
        bool IsReleased(int code) override { return code == kLeft && In(m_fUp); }
        SButtonTimeline GetTimeline(int code) override
        {
            SButtonTimeline t;
            if (code != kLeft) return t;
            const float from = m_fRead - m_fFrame;
            t.wasDown = m_fDown <= from && from < m_fUp;
            if (In(m_fDown)) t.Add((m_fDown - from) / m_fFrame, true);
            if (In(m_fUp)) t.Add((m_fUp - from) / m_fFrame, false);
            return t;
        }
        bool In(float t) const { return m_fRead - m_fFrame < t && t <= m_fRead; }
        float m_fDown = 0.0f, m_fUp = 0.0f, m_fRead = 0.0f, m_fFrame = 0.0f;
    };
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "tap turn test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    // A clock of 7200 ticks a second: every frame rate of the table is a
    // whole number of its ticks.
    constexpr int kTicks = 7200;
    std::int64_t now = 0;
    g_FrameTimer = CFrameTimer([&now] { return now; }, kTicks);
    const auto heading = []
    {
        Glider().m_Frame.UpdateAxes();
        const CVector f = Glider().ForwardAxis();
        return std::atan2(f.x, f.y);
    };
    const int rates[] = {5, 10, 15, 30, 60, 144};
    const float taps[] = {0.05f, 0.1f, 0.25f, 1.0f};
    float turned[std::size(taps)][std::size(rates)] = {};
    for (std::size_t r = 0; r < std::size(rates); ++r)
    {
        const int fps = rates[r];
        CTap tap;
        tap.m_fFrame = 1.0f / float(fps);
        int frame = 0;
        const auto fly = [&](float seconds)
        {
            for (int n = int(std::lround(seconds * float(fps))); n > 0; --n)
            {
                now += kTicks / fps;
                tap.m_fRead = float(++frame) / float(fps);
                ASSERT_TRUE(gametest::g_GameDriver.Frame(tap.m_fFrame, &tap));
            }
        };
        // The frame timer's mean step settles at the rate.
        tap.m_fDown = tap.m_fUp = 1e6f;
        fly(float(CFrameTimer::kStamps + 1) / float(fps));
        for (std::size_t t = 0; t < std::size(taps); ++t)
        {
            SCOPED_TRACE(::testing::Message() << fps << " frames a second, a tap of " << taps[t] << " s");
            Glider().m_vVelocity = CVector{};
            const float before = heading();
            // Down a third of the way into a frame; the run-out is over
            // well within 0.6 s.
            tap.m_fDown = tap.m_fRead + tap.m_fFrame / 3.0f;
            tap.m_fUp = tap.m_fDown + taps[t];
            fly(taps[t] + 0.6f);
            turned[t][r] = std::fabs(std::remainder((heading() - before) * 180.0f / 3.14159265f, 360.0f));
        }
    }
    for (std::size_t t = 0; t < std::size(taps); ++t)
        for (std::size_t r = 0; r < std::size(rates); ++r)
            EXPECT_NEAR(turned[t][r], turned[t][4], turned[t][4] * 0.03f)
                << "a tap of " << taps[t] << " s at " << rates[r] << " frames a second; at 60: " << turned[t][4];
    // The README's figures: a twentieth, a tenth and a quarter of a second
    // turn the glider at rest about 9, 16 and 32 degrees.
    EXPECT_NEAR(turned[0][4], 9.0f, 1.0f);
    EXPECT_NEAR(turned[1][4], 15.7f, 0.5f);
    EXPECT_NEAR(turned[2][4], 32.0f, 1.5f);
    g_FrameTimer = m_savedTimer;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A tap of Left of a tenth of a second turns the glider as far when the
// game stalls around it (a quick save, an autosave, a location loaded: a
// frame of 1.5 s) or its frames slow down, as in steady frames: the turn is
// the key held for its time on the clock of the device's reads, not for
// that time's share of the frame timer's mean, which holds a stall for ten
// frames. One clock drives the frame timer and the application's own input
// device, whose keys are stamped on it.
TEST_F(PlayerInput, ATapTurnsForItsTimeAroundAStall)
{
    struct SRow
    {
        const char* name;
        std::vector<int> before; // ms, the frames after ten of 80 ms and before the tap's
        int frame;               // ms, the frame in which the key goes down
        int down;                // ms into that frame
        int after;               // ms, the frames after it
    };
    const std::vector<int> slower(CFrameTimer::kStamps + 1, 200);
    const SRow rows[] = {
        {"steady frames of 80 ms", {}, 80, 27, 80},
        {"steady frames of 200 ms", slower, 200, 67, 200},
        {"frames of 200 ms from two frames before the tap's", {200, 200}, 200, 67, 200},
        {"a stall in the tap's frame, the key held over its read", {}, 1500, 1460, 80},
        {"the whole tap inside a stalled frame", {}, 1500, 700, 80},
        {"a stall one frame before", {1500}, 80, 27, 80},
        {"a stall two frames before", {1500, 80}, 80, 27, 80},
        {"a stall three frames before", {1500, 80, 80}, 80, 27, 80},
        {"a stall four frames before", {1500, 80, 80, 80}, 80, 27, 80},
        {"a stall five frames before", {1500, 80, 80, 80, 80}, 80, 27, 80},
    };
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "tap after a stall test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    plat::ScriptedInputSource desk;
    CInput input;
    input.SetInputSource(&desk);
    input.SetClock([this] { return std::uint32_t(m_now); });
    SInputInit init{nullptr, nullptr, 0};
    ASSERT_TRUE(input.Init(&init));
    const auto heading = []
    {
        Glider().m_Frame.UpdateAxes();
        const CVector f = Glider().ForwardAxis();
        return std::atan2(f.x, f.y);
    };
    // The key's changes not yet on the desk: the time of each, down first.
    std::vector<std::pair<std::int64_t, bool>> changes;
    const auto frame = [&](int ms)
    {
        m_now += ms;
        while (!changes.empty() && changes.front().first <= m_now)
        {
            desk.Key(std::uint8_t(kLeft), changes.front().second, std::uint32_t(changes.front().first));
            changes.erase(changes.begin());
        }
        ASSERT_TRUE(gametest::g_GameDriver.Frame(float(ms) * 0.001f, &input));
    };
    float steady = 0.0f;
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The frame timer's mean settles at 80 ms, the glider at rest.
        for (int i = 0; i <= CFrameTimer::kStamps; ++i)
            frame(80);
        Glider().m_vVelocity = CVector{};
        const float before = heading();
        for (int ms : row.before)
            frame(ms);
        const std::int64_t down = m_now + row.down, up = down + 100;
        changes = {{down, true}, {up, false}};
        frame(row.frame);
        // The run-out is over well within 0.6 s.
        while (m_now < up + 600)
            frame(row.after);
        const float turned = std::fabs(std::remainder((heading() - before) * 180.0f / 3.14159265f, 360.0f));
        if (steady == 0.0f) steady = turned;
        EXPECT_NEAR(turned, steady, steady * 0.05f) << "steady frames: " << steady;
    }
    // The README's figure.
    EXPECT_NEAR(steady, 15.7f, 0.5f);
    // Left held over a load (three seconds that the frame timer skips, no
    // frame drawn) turns for the time the game counted: the load's seconds
    // turn no one.
    float held[2] = {};
    for (bool load : {false, true})
    {
        SCOPED_TRACE(load ? "held over a load" : "held");
        for (int i = 0; i <= CFrameTimer::kStamps; ++i)
            frame(80);
        Glider().m_vVelocity = CVector{};
        const float before = heading();
        changes = {{m_now + 27, true}};
        for (int i = 0; i < 4; ++i)
            frame(80);
        if (load)
        {
            m_now += 3000;
            g_FrameTimer.SkipElapsed();
        }
        for (int i = 0; i < 4; ++i)
            frame(80);
        changes = {{m_now + 27, false}};
        for (int i = 0; i < 8; ++i)
            frame(80);
        held[load] = std::fabs(std::remainder((heading() - before) * 180.0f / 3.14159265f, 360.0f));
    }
    EXPECT_NEAR(held[1], held[0], held[0] * 0.05f);
    input.Done();
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A key pressed and let go between two reads of the keys (a short press
// on a slow machine, or a quick one on any) acts once, at 5 and at 60
// frames a second, with the sample's keys: R fires one rocket, Left Ctrl
// the light gun, Space jumps, U switches the headlight, the grave accent
// opens the command menu and its 2 the requests, C cruise and Caps Lock
// always-run.
TEST_F(PlayerInput, AKeyPressedAndLetGoBetweenTwoReadsActsOnce)
{
    // The key went down and up since the last read: pressed and released,
    // up at the read.
    class CShortPress : public apptest::CHeldKeys
    {
    public:
        int Update() override
        {
            m_now = m_next;
            m_next = -1;
            return 0;
        }
        bool IsPressed(int code) override { return code == m_now; }
        bool IsReleased(int code) override { return code == m_now; }
        bool IsDown(int) override { return false; }
        int m_now = -1, m_next = -1;
    };
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "short press test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    constexpr int kTicks = 600;
    std::int64_t now = 0;
    g_FrameTimer = CFrameTimer([&now] { return now; }, kTicks);
    CShortPress keys;
    struct SCase
    {
        const char* name;
        int key;
        std::function<float()> state; // what the press changes by one
        int menu = -1;                 // the command menu's level before it
    };
    CGliderObject& glider = Glider();
    // Cruise last: it flies the glider on towards the hall.
    const SCase cases[] = {
        {"a rocket", 0x13, [&] { return -glider.m_Guns[2].m_fAmmo; }},
        {"the light gun", 0x1D, [&] { return glider.m_Guns[0].IsFiring() ? 1.0f : 0.0f; }},
        {"a jump", 0x39, [&] { return glider.m_fLastJump > 0.0f ? 1.0f : 0.0f; }},
        {"the headlight", 0x16, [&] { return float(glider.m_bHeadlight); }},
        {"always-run", 0x3A, [&] { return app.m_bAlwaysRun ? 1.0f : 0.0f; }},
        {"the command menu", 0x29, [&] { return app.m_nCommandMenu >= 0 ? 1.0f : 0.0f; }},
        {"the command menu's requests", 0x03, [&] { return app.m_nCommandMenu == 2 ? 1.0f : 0.0f; }, 0},
        {"cruise", 0x2E, [&] { return app.m_bCruise ? 1.0f : 0.0f; }},
    };
    for (int fps : {5, 60})
    {
        const auto fly = [&](float seconds)
        {
            for (int n = int(std::lround(seconds * float(fps))); n > 0; --n)
            {
                now += kTicks / fps;
                ASSERT_TRUE(gametest::g_GameDriver.Frame(1.0f / float(fps), &keys));
            }
        };
        // The frame timer's mean step at the rate, the guns reloaded and the
        // jump ready again, the glider still (the last rate's cruise off).
        app.m_bCruise = false;
        glider.m_vVelocity = CVector{};
        fly(2.0f);
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << fps << " frames a second");
            glider.m_fLastJump = -1e10f;
            app.m_bCruise = app.m_bAlwaysRun = false;
            glider.m_bHeadlight = 0;
            glider.m_vVelocity = CVector{};
            app.m_nCommandMenu = c.menu;
            const float before = c.state();
            keys.m_next = c.key;
            fly(1.0f / float(fps));
            EXPECT_FLOAT_EQ(c.state() - before, 1.0f) << "in the frame of the press";
            fly(0.5f);
            EXPECT_FLOAT_EQ(c.state() - before, c.key == 0x1D ? 0.0f : 1.0f) << "half a second later";
        }
        app.m_nCommandMenu = -1;
    }
    g_FrameTimer = m_savedTimer;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

TEST_F(PlayerInput, TheSelectedTargetIsSavedByNameAndFoundAgain)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "target test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(5);
    // A glider of the world as the player's selection.
    SPointerArray<CMMObject> gliders;
    g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
    CGliderObject* other = nullptr;
    for (int i = 0; i < gliders.count && !other; ++i)
    {
        auto* g = dynamic_cast<CGliderObject*>(gliders.items[i]);
        if (g && g != &Glider() && g->m_pMech) other = g;
    }
    ASSERT_NE(other, nullptr) << "the sample location has no glider of the world";
    ASSERT_NE(g_pPlayerGroup, nullptr);
    Glider().m_pTarget = other;
    CMemStream stream;
    g_pPlayerGroup->SaveToStream(stream);
    // Read back into a group that has lost the selection: the key names the
    // target's mech, and the group's run gives the glider its target again.
    Glider().m_pTarget = nullptr;
    stream.m_nPosition = 0;
    CPlayerMechGroup2 group;
    CopyName(group.m_szOrg, g_pPlayerGroup->m_szOrg);
    group.LoadFromStream(stream);
    EXPECT_STREQ(group.m_szTarget, other->m_pMech->m_szId);
    group.Run(0.0f);
    EXPECT_EQ(Glider().m_pTarget, other);
    EXPECT_FALSE(IsNameSet(group.m_szTarget));
    app.Done();
}

TEST_F(PlayerInput, ARecordedFlightReplaysToTheSameStatesAndRendersPictures)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "recorder test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(20);
    CVideoStudio studio;
    ASSERT_TRUE(studio.StartRecording());
    std::vector<CVector> path{Glider().GetPosition()};
    m_keys.m_held = kW;
    for (int i = 0; i < 12; ++i)
    {
        Fly(1);
        studio.RecordFrame(false);
        path.push_back(Glider().GetPosition());
    }
    ASSERT_EQ(studio.StopRecording(), 1);
    ASSERT_TRUE(studio.Save("flight.rec"));
    // The flight goes on elsewhere; the replay puts the glider back where
    // it was at each recorded frame.
    Fly(20);
    CVideoStudio replay;
    ASSERT_TRUE(replay.Load("flight.rec"));
    ASSERT_EQ(replay.m_nTotalFrames, 13);
    ASSERT_TRUE(replay.PlayBack());
    EXPECT_LT((Glider().GetPosition() - path[0]).Length(), 0.01f);
    for (std::size_t i = 1; i < path.size() && replay.m_nState == CVideoStudio::kPlaying; ++i)
    {
        replay.PlayMoment(false);
        EXPECT_LT((Glider().GetPosition() - path[i]).Length(), 0.01f) << "frame " << i;
    }
    EXPECT_EQ(replay.m_nState, CVideoStudio::kHeld);
    // Rendered: one picture per frame in the first free folder.
    ASSERT_TRUE(replay.RenderToFiles());
    int pictures = 0;
    while (replay.m_nState == CVideoStudio::kRendering && pictures < 20)
    {
        std::uint32_t width = 0, height = 0;
        ViewerFrame(width, height);
        replay.CaptureFrame();
        ++pictures;
        replay.PlayMoment(false);
    }
    // The last frame ends the replay as it is read: twelve pictures.
    EXPECT_EQ(pictures, 12);
    const std::filesystem::path folder = Tree().Path() / "Video" / "000001";
    EXPECT_TRUE(std::filesystem::exists(folder / "00000001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(folder / "00000012.bmp"));
    EXPECT_GT(std::filesystem::file_size(folder / "00000001.bmp"), 54u);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}
} // namespace

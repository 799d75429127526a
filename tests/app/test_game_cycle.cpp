// The game cycle's rules that need no location: the start point's choice,
// the location number of a map's name, the time scale of the player's time
// effect, the field of view by speed and camera mode, the physics slices,
// and the building menu's autosave by the pass that entered the building.
#include "app/MMApp.h"
#include "app/SavedGames.h"
#include "foundation/ClassFactory.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

TEST(StartPoint, TheNamedPointElseARandomOneOfTheRightTunnelKind)
{
    const std::vector<std::string> points = {"SAMPLE_HALL", "TUNNEL_EAST", "SAMPLE_DEPOT", "TUNNEL_WEST"};
    int next = 0;
    std::vector<int> draws;
    auto draw = [&] { return draws.empty() ? next++ : draws[std::size_t(next++) % draws.size()]; };
    struct SCase
    {
        const char* wanted;
        bool tunnel;
        std::vector<int> draws;
        int expected;
    } cases[] = {
        {"SAMPLE_DEPOT", false, {}, 2},    // the named one
        {"TUNNEL_WEST", true, {}, 3},      // a tunnel arrival at a named tunnel
        {"", false, {1, 1, 0}, 0},         // random: tunnels are skipped
        {"SAMPLE_HALL", true, {0, 2, 3}, 3}, // a tunnel arrival avoids the building
        {"NOWHERE", false, {3, 2}, 2},     // an unknown name: a random one
    };
    for (const SCase& c : cases)
    {
        next = 0;
        draws = c.draws;
        EXPECT_EQ(CMMApp::ChooseStartPoint(points, c.wanted, c.tunnel, draw), c.expected) << c.wanted;
    }
    // No point at all; and no point of the wanted kind: 100 picks, the last kept.
    EXPECT_EQ(CMMApp::ChooseStartPoint({}, "", false, draw), -1);
    int picks = 0;
    auto counted = [&] { return picks++ % 2; };
    EXPECT_EQ(CMMApp::ChooseStartPoint({"A", "B"}, "", true, counted), (CMMApp::kStartPointPicks) % 2);
    EXPECT_EQ(picks, CMMApp::kStartPointPicks + 1);
}

// A new glider faces the way the camera looks from behind it: the camera's
// orientation turned by pi about the vertical, a pitched start point's
// pitch kept (not mirrored), and with no start point (no turn) its forward
// stays up the vertical.
TEST(StartPoint, TheGliderIsTheCameraTurnedByPiAboutTheVertical)
{
    // Pitched 0.3 up, facing +y; the axes are the columns: side (1, 0, 0),
    // up (0, -sin, cos), forward (0, cos, sin).
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    CMatrix pitched(1.0f);
    pitched.m[1][1] = -s;
    pitched.m[2][1] = c;
    pitched.m[1][2] = c;
    pitched.m[2][2] = s;
    const CMatrix turned = CMMApp::TurnedAboutVertical(pitched);
    const float expected[3][3] = {{-1, 0, 0}, {0, s, -c}, {0, c, s}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(turned.m[r][k], expected[r][k], 1e-6f) << r << "," << k;
    const CMatrix none = CMMApp::TurnedAboutVertical(CMatrix(1.0f));
    EXPECT_EQ(none.m[2][2], 1.0f) << "forward stays (0, 0, 1)";
}

TEST(LocationNumber, TheLastTwoDigitsAfterAOneElseTheLastDigit)
{
    // The game's location number: "...20" is 0 (the second-to-last is not
    // '1', the last is 0); a name ending in a letter has none (-1; its
    // machines' names then come from any table). Saved games and location
    // states go by the name, never the number.
    const struct
    {
        const char* map;
        const char* name;
        std::int32_t number;
    } cases[] = {{"loc12.mmp", "loc12", 12}, {"loc2.mmp", "loc2", 2},    {"loc20.mmp", "loc20", 0},
                 {"loc10.mmp", "loc10", 10}, {"sample.loc", "sample", -1}, {"a.b.c.mmp", "a.b.c", -1},
                 {"loc19", "loc19", 19}, {"loc0.mmp", "loc0", 0}};
    for (const auto& c : cases)
    {
        char name[32] = {};
        std::int32_t number = 0;
        CMMEngine::GetLocationName(c.map, name, &number, true);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(number, c.number) << c.map;
    }
}

TEST(FrameRules, TimeScaleViewAngleAndPhysicsSlices)
{
    const struct
    {
        bool on;
        float level;
        float scale;
    } scales[] = {{true, 1.0f, 3.0f},   {true, 7.9f, 3.0f},   {true, 8.0f, 3.15f},  {true, 10.0f, 0.15f},
                  {false, 3.0f, 3.15f}, {false, 1.0f, 0.1f},  {false, 0.5f, 0.6f},  {false, 0.0f, 1.0f},
                  {false, -2.0f, 1.0f}};
    for (const auto& s : scales) EXPECT_NEAR(CMMApp::TimeScale(s.on, s.level), s.scale, 1e-5f) << s.on << s.level;

    EXPECT_FLOAT_EQ(CMMApp::ViewAngleTarget(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CMMApp::ViewAngleTarget(2.0f), 0.5f);
    EXPECT_FLOAT_EQ(CMMApp::ViewAngleTarget(3.0f), 0.875f);
    EXPECT_FLOAT_EQ(CMMApp::ViewAngleTarget(9.0f), 1.0f);
    for (int mode = 0; mode <= 6; ++mode)
    {
        const bool fixed = mode >= 2 && mode <= 4;
        EXPECT_FLOAT_EQ(CMMApp::HorizontalViewAngle(1.0f, mode), fixed ? 70.0f : 100.0f) << mode;
        EXPECT_FLOAT_EQ(CMMApp::HorizontalViewAngle(0.0f, mode), 70.0f) << mode;
    }

    // Physics: never a slice over 0.2 s; no slice in a paused frame.
    CObjectList list;
    EXPECT_EQ(list.StepPhysics(0.5f), 3);
    EXPECT_EQ(list.StepPhysics(0.2f), 1);
    EXPECT_EQ(list.StepPhysics(0.05f), 1);
    EXPECT_EQ(list.StepPhysics(0.0f), 0);
}

namespace
{
// The saved games the building menu asks for.
class CAutosaves : public ISavedGames
{
public:
    bool SaveGame(const char* file, const char*, const char*) override
    {
        m_Files.emplace_back(file);
        return true;
    }
    bool LoadGame(const char*, bool) override { return false; }
    std::vector<std::string> m_Files;
};
} // namespace

TEST(CycleExit, TheBuildingMenuSavesUnlessThePassRanNoFrameYet)
{
    // No screens registered: the menu chooses nothing. The registry lives
    // for the process, and an application started by an earlier test left
    // its screens in it (the building menu would then be built, without a
    // device).
    ResetClassRegistry();
    CAutosaves saves;
    g_pSavedGames = &saves;
    // kind: the cycle's first pass (1 new game, 2 saved game or journey) or
    // a later one (0); ranFrame: the pass ran a frame before the exit.
    const struct
    {
        int reason, kind;
        bool ranFrame, saved;
    } cases[] = {
        {CMMApp::kExitStartInBuilding, 1, false, false}, // a new game starting inside
        {CMMApp::kExitStartInBuilding, 2, false, false}, // a journey's arrival inside
        {CMMApp::kExitBuilding, 1, true, true},          // flown in during the first pass
        {CMMApp::kExitBuilding, 0, true, true},          // flown in later
    };
    for (const auto& c : cases)
    {
        CMMApp app;
        app.m_nGameMode = CMMApp::kModeNewGame;
        saves.m_Files.clear();
        g_MMEngine.m_bLeaveCycle = 1;
        g_MMEngine.m_nExitReason = c.reason;
        app.HandleCycleExit(c.kind, c.ranFrame);
        EXPECT_EQ(saves.m_Files, c.saved ? std::vector<std::string>{"autosave.sav"} : std::vector<std::string>{})
            << c.reason << " " << c.kind;
        EXPECT_EQ(g_MMEngine.m_bLeaveCycle, 0);
        EXPECT_EQ(app.m_nQuit, 0u);
    }
    g_pSavedGames = nullptr;
    g_MMEngine.m_nExitReason = 0;
}

// Groups on a small road net laid out here:
//
//                                           9 (2000,2300), no links
//          6 (800,800)                      7 (2000,2000), no links
//          |
//          5 (800,400)
//          |
//   0 ---- 1 ---- 2 ---- 3 ---- 4           (x 0..1600 by 400, y 0)
//                 |
//                 8 (800,-200), side net (type 1)
//
// Routes ping-pong, dead ends turn back, a fleeing group takes the branch
// away from its pursuer, the node steps of one frame are capped, a lost
// group re-routes from the nearest road.
#include "GroupTestFixture.h"

#include "AITestFixture.h"

#include "foundation/Random.h"
#include "platform/Time.h"
#include "units/GliderObject.h"

#include <cmath>

namespace
{

using grouptest::CGroupTest;

class GroupRoads : public CGroupTest
{
protected:
    void SetUp() override
    {
        CGroupTest::SetUp();
        Roads({{0, 0, {1}},
               {400, 0, {2}},
               {800, 0, {3, 5, 8}},
               {1200, 0, {4}},
               {1600, 0, {}},
               {800, 400, {6}},
               {800, 800, {}},
               {2000, 2000, {}},
               {800, -200, {}, "", 1},
               {2000, 2300, {}}});
    }
    // A group of the given kind far out of view (it stays assembled), its
    // point on node `at`.
    CGroupAI* Traveller(std::int32_t kind, std::int32_t at)
    {
        const CVector p = g_RoadManager.m_Nodes[size_t(at)].position;
        CMechGroup2* g = Group("TRAVEL", 2, p);
        m_pGroup = g;
        g->SetAI(kind);
        CGroupAI* ai = g->GetGroupAI();
        ai->m_nCurrentRoad = ai->m_nPreviousRoad = -1;
        ai->SetCurrentRoad(at);
        return ai;
    }
    // Runs the AI for `frames` frames of dt and returns the nodes it headed
    // for, one entry per change.
    std::vector<std::int32_t> Visit(CGroupAI* ai, int frames, float dt)
    {
        std::vector<std::int32_t> seen;
        for (int i = 0; i < frames; ++i)
        {
            ai->Run(dt);
            if (seen.empty() || seen.back() != ai->m_nCurrentRoad) seen.push_back(ai->m_nCurrentRoad);
        }
        return seen;
    }

    CMechGroup2* m_pGroup = nullptr;
};

TEST_F(GroupRoads, ACaravanPingPongsAlongItsRouteOnTheSegments)
{
    CGroupAI* ai = Traveller(0, 0);
    ai->m_Route = {0, 1, 2, 3, 4};
    ai->Move();
    const std::vector<std::int32_t> seen = Visit(ai, 800, 0.5f);
    const std::vector<std::int32_t> expected = {1, 2, 3, 4, 3, 2, 1, 0, 1, 2};
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::int32_t>(seen.begin(), seen.begin() + std::ptrdiff_t(expected.size())),
              expected);
    // The point stays on the segment between the two nodes.
    EXPECT_NEAR(m_pGroup->m_vCentre.y, 0.0f, 1e-3f);
    EXPECT_GE(m_pGroup->m_vCentre.x, 0.0f);
    EXPECT_LE(m_pGroup->m_vCentre.x, 1600.0f);
}

TEST_F(GroupRoads, APlainGroupRoutedToANodeWaitsThere)
{
    CGroupAI* ai = Traveller(3, 0);
    ai->Move(6);
    EXPECT_EQ(ai->m_Route, (std::vector<std::int32_t>{0, 1, 2, 5, 6}));
    EXPECT_EQ(ai->m_bStopAtEnd, 1);
    Visit(ai, 600, 0.5f);
    EXPECT_EQ(ai->m_nMode, CGroupAI::MODE_WAIT);
    EXPECT_EQ(ai->m_nCurrentRoad, 6);
    EXPECT_NEAR(m_pGroup->m_vCentre.y, 800.0f, 1.0f);
}

TEST_F(GroupRoads, WanderingChoicesAtDeadEndsLonelyNodesAndForks)
{
    struct SCase
    {
        const char* name;
        std::int32_t previous, current;
        CVector centre;
        CVector pursuer; // z < 0: none
        std::int32_t expected;
        std::uint32_t seed = 1; // of the runtime's rand()
    };
    const SCase cases[] = {
        {"dead end turns back", 5, 6, {800, 790, 0}, {0, 0, -1}, 5},
        {"a node without links: the nearest but node 0", 7, 7, {10, 10, 0}, {0, 0, -1}, 1},
        // A building's door node that no road leads to: a group that came
        // out there goes on to the nearest node, not to its own; that one
        // may have no links either (it goes on from there the same way).
        {"standing on a node without links: the nearest other node", 7, 7, {2000, 2000, 0}, {0, 0, -1}, 9},
        {"and from there", 7, 9, {2000, 2300, 0}, {0, 0, -1}, 7},
        {"a fork away from the pursuer", 1, 2, {800, 0, 0}, {800, -600, 0}, 5},
        {"the other way round", 1, 2, {800, 0, 0}, {800, 900, 0}, 8},
        // Links 3, 5 and 8 besides the way back: rand() mod 3 picks.
        {"a fork at random: rand() 41", 1, 2, {800, 0, 0}, {0, 0, -1}, 8, 1},
        {"a fork at random: rand() 45", 1, 2, {800, 0, 0}, {0, 0, -1}, 3, 2},
        {"a fork at random: rand() 58", 1, 2, {800, 0, 0}, {0, 0, -1}, 5, 6},
    };
    for (const SCase& c : cases)
    {
        CGroupAI* ai = Traveller(0, c.current);
        ai->m_nPreviousRoad = c.previous;
        m_pGroup->m_vCentre = c.centre;
        std::unique_ptr<aitest::SPilot> pursuer;
        if (c.pursuer.z >= 0.0f)
        {
            pursuer = std::make_unique<aitest::SPilot>("PURSUER", c.pursuer);
            ai->m_nMode = CGroupAI::MODE_RETREAT;
            ai->m_pTarget = &pursuer->mech;
        }
        plat::CrtSrand(c.seed);
        ai->GetNextRoadItem2();
        EXPECT_EQ(ai->m_nCurrentRoad, c.expected) << c.name;
        ai->m_pTarget = nullptr;
    }
    // People choose their next node by their own rule, and leave it so too.
    CGroupAI* people = Traveller(2, 7);
    m_pGroup->m_vCentre = CVector{2000, 2000, 0};
    people->GetNextRoadItem();
    EXPECT_EQ(people->m_nCurrentRoad, 9);
    // At the fork they keep to the main net (8 is a side node) and draw
    // from the runtime's rand() as well: the world's generator, which trade
    // and fights draw from, is not moved by a crowd's wandering.
    const struct
    {
        std::uint32_t seed;
        std::int32_t expected;
    } forks[] = {{1, 5}, {6, 3}}; // rand() 41 and 58, mod 2 over links 3 and 5
    for (const auto& f : forks)
    {
        CGroupAI* crowd = Traveller(2, 2);
        crowd->m_nPreviousRoad = 1;
        const std::uint32_t world = g_Random.GetState();
        plat::CrtSrand(f.seed);
        crowd->GetNextRoadItem();
        EXPECT_EQ(crowd->m_nCurrentRoad, f.expected) << "seed " << f.seed;
        EXPECT_EQ(g_Random.GetState(), world) << "seed " << f.seed;
    }
}

TEST_F(GroupRoads, OneLongFrameAdvancesAtMostSixNodes)
{
    std::vector<grouptest::SRoadNode> line;
    std::vector<std::int32_t> route;
    for (int i = 0; i < 10; ++i)
    {
        line.push_back({float(i) * 10.0f, 0.0f, {}});
        if (i) line.back().links = {i - 1};
        route.push_back(i);
    }
    Roads(line);
    CGroupAI* ai = Traveller(0, 0);
    ai->m_Route = route;
    ai->Move();
    m_pGroup->m_fSpeedFactor = 100.0f; // thousands of units in a frame
    const std::int32_t start = ai->m_nCurrentRoad;
    ai->ProcessMove(1.0f);
    EXPECT_EQ(ai->m_nCurrentRoad, start + 6) << "n = 5 at one second, n + 1 steps";
    EXPECT_FLOAT_EQ(m_pGroup->m_vCentre.x, float(start + 6) * 10.0f)
        << "the progress is cut at the segment's end";
}

TEST_F(GroupRoads, AFlyingPeopleGroupStepsOnceByItsOwnNearnessTest)
{
    // Nodes 100 apart: within the 120 of "near" but not the plain kind's 80.
    Roads({{0, 0, {1}}, {100, 0, {2}}, {200, 0, {3}}, {300, 0, {4}}, {400, 0, {}}});
    CGroupAI* ai = Traveller(2, 1);
    ai->m_nPreviousRoad = 0;
    ai->m_nMode = CGroupAI::MODE_MOVE;
    ai->m_vDestination = g_RoadManager.m_Nodes[1].position;
    m_pGroup->m_bAssembled = 0; // its members fly (none has a glider here)
    ai->ProcessMove(0.1f);
    // Near node 1: on to node 2, and, node 2 being near as well, node 3;
    // the plain kind's own step is not taken besides.
    EXPECT_EQ(ai->m_nCurrentRoad, 3);
}

TEST_F(GroupRoads, APlainGroupStepsOnWithin80OfItsNodeUnderThePlayersCommandToo)
{
    for (const std::uint8_t assigned : {0, 1})
    {
        CGroupAI* ai = Traveller(3, 1);
        ai->m_Route = {0, 1, 2, 3, 4};
        ai->m_bForward = 1;
        ai->m_nMode = CGroupAI::MODE_MOVE;
        ai->m_bAssigned = assigned;
        ai->m_vDestination = g_RoadManager.m_Nodes[1].position;
        m_pGroup->m_bAssembled = 0; // its members fly (none has a glider here)
        m_pGroup->m_vCentre = CVector{330.0f, 0.0f, 0.0f};
        ai->ProcessMove(0.1f);
        // On along the route (an escort's destination is the player's place,
        // not the node, and it may step on again at once).
        EXPECT_GE(ai->m_nCurrentRoad, 2) << int(assigned);
    }
}

// A flying escort of the player: any member more than sqrt(2700000) (about
// 1643) from the player's place ends the escort; a centre beyond
// sqrt(1800000) (about 1342) is told once as falling behind.
TEST_F(GroupRoads, AnEscortEndsWhenAnyMemberIsLeftBehind)
{
    struct SCase
    {
        const char* name;
        float first, second; // the members' distances
        const char* event;
    };
    const SCase cases[] = {
        {"both near", 100.0f, 300.0f, nullptr},
        {"the second left behind", 100.0f, 1700.0f, "OnEscortLeftBehind ESCORT_1"},
        {"both falling behind", 1400.0f, 1400.0f, "OnEscortFar ESCORT_0"},
    };
    for (const SCase& c : cases)
    {
        g_MechGroupList2.Clear();
        m_Events.m_Events.clear();
        CMechGroup2* g = Group("ESCORT", 2, CVector{});
        CGroupAI* ai = g->GetGroupAI();
        CGliderObject gliders[2];
        const float at[2] = {c.first, c.second};
        for (int i = 0; i < 2; ++i)
        {
            CMech* m = g->GetMember(i);
            gliders[i].m_pMech = m;
            gliders[i].m_pMechanoid = GetMechMechanoid(m);
            gliders[i].m_Frame.SetPosition(CVector{0.0f, at[i], 0.0f});
            m->m_pObject = &gliders[i];
        }
        g->m_bAssembled = 0;
        ai->m_bAssigned = 1;
        ai->m_nMode = CGroupAI::MODE_MOVE;
        ai->m_vDestination = CVector{0.0f, -1.0f, 0.0f};
        ai->ProcessMove(0.1f);
        const bool ends = c.event && std::string(c.event).find("LeftBehind") != std::string::npos;
        EXPECT_EQ(ai->m_bAssigned, ends ? 0 : 1) << c.name;
        EXPECT_EQ(m_Events.m_Events.size(), c.event ? 1u : 0u) << c.name;
        if (c.event)
        {
            EXPECT_EQ(m_Events.Count(c.event), 1) << c.name;
        }
        for (int i = 0; i < 2; ++i)
            g->GetMember(i)->m_pObject = nullptr;
    }
}

TEST_F(GroupRoads, ALostGroupLeavesTroubleAndReRoutesFromTheNearestRoad)
{
    // The plain kind: a disassembled caravan steps by its route only.
    CGroupAI* ai = Traveller(3, 0);
    ai->m_Route = {0, 1, 2, 3, 4};
    ai->Move();
    m_pGroup->m_bAssembled = 0; // its members fly (none has a glider here)
    ai->m_bInTrouble = 1;
    ai->m_TroubleRoute = {2, 8};
    // More than 1500 from node 1, its destination; node 4 is the nearest.
    m_pGroup->m_vCentre = CVector{1600.0f, 1000.0f, 0.0f};
    ai->ProcessMove(0.1f);
    EXPECT_EQ(ai->m_bInTrouble, 0);
    EXPECT_TRUE(ai->m_TroubleRoute.empty());
    EXPECT_EQ(ai->m_nCurrentRoad, 4);
    EXPECT_FLOAT_EQ(ai->m_vDestination.x, 1600.0f);
}

} // namespace

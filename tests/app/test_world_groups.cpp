// The sample location's groups in the game application: the world makes
// the road guard and the patrol from the location's descriptions; near the
// start they fly as gliders steered by their AIs and travel the sample
// roads, staying over the map, or go into a building on their way. Groups
// fight whom they meet: a new game's clans start at odds with one another,
// and the pair of the sample's clan attacks the lone player at the start on
// sight, or chases a merchant off the roads; the flight here is that of a
// world at peace.
#include "common/GameDriver.h"

#include "society/BasicAI.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/RoadManager.h"
#include "world/Trade.h"
#include "world/WorldTerrain.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

class WorldGroups : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    WorldGroups() { m_StartSize = apptest::kPlaySize; }
};

} // namespace

TEST_F(WorldGroups, TheDescribedGroupsFlyTheSampleRoads)
{
    CMechGroup2* guard = g_MechGroupList2.FindGroup("GUARD1");
    CMechGroup2* patrol = g_MechGroupList2.FindGroup("PATROL1");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(patrol, nullptr);
    // Every clan at peace with every other, the groups told at once (they
    // weighed their neighbours as the game started); a group already after
    // someone goes back to its road.
    ASSERT_NE(g_pOrgManager, nullptr);
    for (std::int32_t a = 0; a < g_pOrgManager->GetOrgCount(); ++a)
        for (std::int32_t b = 0; b < g_pOrgManager->GetOrgCount(); ++b)
            g_pOrgManager->SetRelation(a, b, 1.0f, true, true);
    for (CMechGroup2* g : {guard, patrol})
    {
        CGroupAI* ai = g->GetGroupAI();
        ASSERT_NE(ai, nullptr) << g->m_szName;
        for (int k = 0; k < g_MechGroupList2.GetCount(); ++k)
            if (CMechGroup2* other = g_MechGroupList2.GetGroup(k); other && other != g) ai->SetRelation(other, 1.0f, false);
        if (ai->m_nMode == CGroupAI::MODE_ATTACK) ai->Move();
    }
    std::set<std::int32_t> roads;
    for (int i = 0; i < 400; ++i) // 20 s
    {
        ASSERT_TRUE(Frame());
        roads.insert(patrol->GetGroupAI()->m_nCurrentRoad);
    }
    // Where the patrol stands when the test begins is the runtime
    // generator's: a patrol already at the hall's node goes into the hall
    // and stays there a while before it sets out again; it is given up to a
    // minute more to head for a second node.
    for (int i = 0; i < 1200 && roads.size() < 2; ++i)
    {
        ASSERT_TRUE(Frame());
        roads.insert(patrol->GetGroupAI()->m_nCurrentRoad);
    }
    for (const CMechGroup2* g : {guard, patrol})
    {
        EXPECT_EQ(g->m_bAssembled, 0) << g->m_szName << " is near the start";
        ASSERT_EQ(g->GetMemberCount(), 2) << g->m_szName;
        for (int i = 0; i < g->GetMemberCount(); ++i)
        {
            // A member that reached a building on its road has gone in.
            const CGliderObject* glider = GetMemberGlider(g->GetMember(i));
            if (!glider && g->GetMember(i)->m_bInBuilding) continue;
            ASSERT_NE(glider, nullptr) << g->m_szName << " " << i;
            EXPECT_NE(g->GetMemberAI(i), nullptr);
            // Over the road grid (1100..1700 east by 1100..1500 north on
            // the valley's sheet), give or take.
            const CVector p = glider->GetPosition(), low = SampleSpot(800.0f, 1800.0f),
                          high = SampleSpot(2000.0f, 800.0f);
            EXPECT_GT(p.x, low.x) << g->m_szName << " " << i;
            EXPECT_LT(p.x, high.x) << g->m_szName << " " << i;
            EXPECT_GT(p.y, low.y) << g->m_szName << " " << i;
            EXPECT_LT(p.y, high.y) << g->m_szName << " " << i;
        }
    }
    EXPECT_GE(roads.size(), 2u) << "the patrol heads for more than one node";
}

// Every road node of the location, the tunnel's and the garage's door
// nodes too, lies on the ground under it, as a glider that hovers there can
// reach it: a group takes a node as reached within 80 of it. The door
// nodes stood at a height of 30 under hills of 130 and more, and the
// gliders that came out of the tunnel and the garage hovered over them for
// good, pressed against the building.
TEST_F(WorldGroups, EveryRoadNodeLiesOnTheGround)
{
    ASSERT_NE(g_pWorldTerrain, nullptr);
    ASSERT_GE(g_RoadManager.GetNodeCount(), 14);
    for (std::int32_t i = 0; i < g_RoadManager.GetNodeCount(); ++i)
    {
        const CRoadManager::SNode* node = g_RoadManager.GetRoad(i);
        ASSERT_NE(node, nullptr);
        float ground = 0.0f;
        ASSERT_TRUE(g_pWorldTerrain->GetHeight(node->position, &ground)) << node->name;
        EXPECT_NEAR(node->position.z, ground, 30.0f) << node->name;
    }
}

// A pilot's launcher keeps its rockets when its glider leaves the world
// with the pilot alive: its group going out of sight, or the pilot going
// into a building. They go back to the stock, and the glider made when the
// group comes near again carries them.
TEST_F(WorldGroups, APilotsRocketsOutliveItsGliderLeavingTheWorld)
{
    const std::int32_t rocket = g_MissileManager.FindName("MIS_ROCKET");
    ASSERT_GE(rocket, 0);
    for (const bool building : {false, true})
    {
        CGliderObject* pilot = apptest::FlyingComputerPilot();
        ASSERT_NE(pilot, nullptr) << "no computer pilot flies";
        CMech* mech = pilot->m_pMech;
        CMechGroup2* group = GetMechGroup(mech);
        ASSERT_NE(group, nullptr);
        pilot->m_Guns[2].m_iMissile = rocket;
        pilot->m_Guns[2].m_fAmmo = 9.0f;
        const float carried = apptest::PilotMissiles(mech->m_szId, "MIS_ROCKET");

        if (building)
            group->MechEnterBuilding(mech, "B");
        else
            group->Assemble();
        EXPECT_EQ(GetMemberGlider(mech), nullptr);
        EXPECT_EQ(apptest::PilotMissiles(mech->m_szId, "MIS_ROCKET"), carried) << "into a building: " << building;

        // Out again, it flies with them in its launcher.
        mech->m_bInBuilding = 0;
        group->Disassemble(false);
        ASSERT_TRUE(Frame());
        const CGliderObject* again = GetMemberGlider(mech);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->m_Guns[2].m_iMissile, rocket);
        EXPECT_EQ(again->m_Guns[2].m_fAmmo, 9.0f) << "into a building: " << building;
    }
}

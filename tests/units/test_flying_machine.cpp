// Flying machines: road wandering and turn-back, the refused road index,
// one-hit death with the player's events, the money drop and the return to
// play once the camera has been far.
#include "CombatFixture.h"

#include "world/GameWorldState.h"
#include "foundation/Random.h"
#include "location/ViewCamera.h"
#include "units/FlyTehObject.h"
#include "units/KindManagers.h"
#include "units/Mechanoid.h"
#include "world/KindManagers.h"
#include "world/RoadManager.h"
#include "world/TheThing.h"

#include <gtest/gtest.h>

using unittest::CCombatTest;

namespace
{
// Counts the two events a machine raises; the fixture installs it as g_pAppEvent, so the tests see
// how many Damage calls reached the events.
class CMachineEvents : public IMMAppEvent
{
public:
    void OnDamageObject(float, int) override { ++m_nDamaged; }
    void OnDestroyMachine(CMMObject*) override { ++m_nDestroyed; }
    int m_nDamaged = 0;
    int m_nDestroyed = 0;
};

class FlyingMachine : public CCombatTest
{
protected:
    void SetUp() override
    {
        CCombatTest::SetUp();
        ASSERT_TRUE(g_FlyTehManager.Init("FlyTeh"));
        // The THINGS section and the money kind must be written before g_ResourceDB.Init reads
        // main.ini, and g_ThingManager.Init can only find "THINGS" after that.
        Write("main.ini", ReadText("main.ini") + "[THINGS]\nfilename=things.ini\n");
        Write("things.ini", "[TT_MONEY]\nTYPE=515\n");
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(g_ThingManager.Init("THINGS"));
        // Road nodes and the camera position are globals that other tests share; they are saved
        // here and put back in TearDown, so that a test's road or camera move does not leak.
        m_savedNodes = g_RoadManager.m_Nodes;
        m_savedCamera = g_ViewCamera.m_vPosition;
        // The camera starts over the road's first node, close to where the tests create machines
        // (x 500 to 1100), so a machine starts near the camera.
        g_ViewCamera.m_vPosition = CVector{500.0f, 500.0f, 100.0f};
        g_pAppEvent = &m_Events;
    }
    void TearDown() override
    {
        // Cleared first so that the global no longer points at m_Events once the fixture goes
        // away.
        g_pAppEvent = nullptr;
        g_RoadManager.m_Nodes = m_savedNodes;
        g_ViewCamera.m_vPosition = m_savedCamera;
        CCombatTest::TearDown();
    }
    // Nodes at the points, linked in a chain a - b - c ...
    static void Road(std::initializer_list<CVector> points)
    {
        g_RoadManager.m_Nodes.clear();
        for (const CVector& p : points)
        {
            CRoadManager::SNode n;
            n.position = p;
            g_RoadManager.m_Nodes.push_back(n);
        }
        // Links each node with its neighbour both ways; for three points node 1 gets links {0, 2}
        // and each end one link. Testing i + 1 < size keeps an empty road from underflowing.
        for (std::size_t i = 0; i + 1 < g_RoadManager.m_Nodes.size(); ++i)
        {
            auto& a = g_RoadManager.m_Nodes[i];
            auto& b = g_RoadManager.m_Nodes[i + 1];
            a.links[a.linkCount++] = std::int32_t(i + 1);
            b.links[b.linkCount++] = std::int32_t(i);
        }
    }
    // Creates an FTO_OBSERVER at the point with no rotation; the cast relies on the manager making
    // a CFlyTehObject for that kind.
    static CFlyTehObject* Machine(const CVector& at)
    {
        CMatrix m(1.0f);
        m.SetTranslation(at);
        return static_cast<CFlyTehObject*>(g_FlyTehManager.CreateObject("FTO_OBSERVER", &m, nullptr));
    }

    CMachineEvents m_Events;
    std::vector<CRoadManager::SNode> m_savedNodes;
    CVector m_savedCamera;
};

TEST_F(FlyingMachine, ADeadEndTurnsItBackAndAnUnknownKindIsLogged)
{
    Road({{500.0f, 500.0f, 0.0f}, {800.0f, 500.0f, 0.0f}, {1100.0f, 500.0f, 0.0f}});
    // Created at x 810, nearest to node 1 (x 800), so it starts on node 1 with no previous node.
    CFlyTehObject* m = Machine({810.0f, 500.0f, 20.0f});
    EXPECT_EQ(m->m_nRoadItem, 1);
    EXPECT_EQ(m->m_nPrevRoadItem, -1);
    // From the middle node either end; from an end only back. The choice
    // is the runtime's rand(), no roll of the world's sequence.
    const std::uint32_t sequence = g_Random.GetState();
    // With node 0 as the previous node, the test expects 2; from node 2 the only way is back to 1,
    // which makes 2 the previous node, so 0 comes next.
    m->m_nPrevRoadItem = 0;
    EXPECT_EQ(m->GetNextRoadItem(), 2);
    EXPECT_EQ(m->GetNextRoadItem(), 1) << "the end node's only link leads back";
    EXPECT_EQ(m->m_nPrevRoadItem, 2);
    EXPECT_EQ(m->GetNextRoadItem(), 0);
    EXPECT_EQ(g_Random.GetState(), sequence);

    // Within 50 of the goal (20 above the node) the next node is taken.
    m->m_nRoadItem = 1;
    m->m_nPrevRoadItem = 2;
    // The goal is 20 above node 1, so this position is within 50 of it; Run takes the next node,
    // and with previous 2 that is 0.
    m->SetPosition(CVector{800.0f, 500.0f, 20.0f});
    m->Run();
    EXPECT_EQ(m->m_nRoadItem, 0);

    CMatrix at(1.0f);
    // A stack object given a kind the manager does not know keeps no kind and writes the line the
    // test looks for in error.log.
    CFlyTehObject stray;
    stray.Init(at, "FTO_NOTHING");
    EXPECT_EQ(stray.m_pKind, nullptr);
    EXPECT_NE(ReadText("error.log").find("CFlyTehObject::Init FTO_NOTHING not found"), std::string::npos);
}

TEST_F(FlyingMachine, ABadRoadIndexIsReportedNotReadAndNoRoadRemovesTheMachine)
{
    Road({{500.0f, 500.0f, 0.0f}, {800.0f, 500.0f, 0.0f}});
    CFlyTehObject* m = Machine({500.0f, 500.0f, 300.0f});
    // Index 57 is beyond the two nodes: Run logs it, falls back to node 0 and leaves the machine
    // alive.
    m->m_nRoadItem = 57;
    m->Run();
    EXPECT_NE(ReadText("error.log").find("CFlyTehObject::Run RoadPoint is invalid"), std::string::npos);
    EXPECT_EQ(m->m_nRoadItem, 0);
    EXPECT_EQ(m->m_bAlive, 1);

    // With every node cleared, no index is valid, so the machine takes itself out of play.
    g_RoadManager.m_Nodes.clear();
    m->m_nRoadItem = 1;
    m->Run();
    EXPECT_EQ(m->m_bAlive, 0) << "no node left: the machine deletes itself";
}

TEST_F(FlyingMachine, OneHitDestroysItOnlyThePlayersHitRaisesEventsAndItReturnsAfterFar)
{
    Road({{500.0f, 500.0f, 0.0f}, {800.0f, 500.0f, 0.0f}});
    CFlyTehObject* m = Machine({600.0f, 500.0f, 20.0f});
    CGliderObject stranger;
    // The stranger glider has no mechanoid, so its hit destroys and hides the machine but raises
    // neither event.
    m->Damage(1.0f, CVector{}, 0, &stranger, -1, 666);
    EXPECT_EQ(m->m_bDestroyed, 1);
    EXPECT_EQ(m->m_bShown, 0);
    EXPECT_EQ(m_Events.m_nDestroyed, 0);
    m->Damage(1.0f, CVector{}, 0, &stranger, -1, 666);

    CFlyTehObject* second = Machine({700.0f, 500.0f, 20.0f});
    // A pilot with m_bPlayer set makes the glider the player's. Each machine takes two hits, yet
    // only one damage event and one destroy event arrive in all, so a hit on an already destroyed
    // machine raises nothing.
    CMechanoid pilot;
    pilot.m_bPlayer = 1;
    CGliderObject player;
    player.m_pMechanoid = &pilot;
    second->Damage(1.0f, CVector{}, 0, &player, -1, 3);
    second->Damage(1.0f, CVector{}, 0, &player, -1, 3);
    EXPECT_EQ(m_Events.m_nDamaged, 1);
    EXPECT_EQ(m_Events.m_nDestroyed, 1);
    player.m_pMechanoid = nullptr;

    // Destroyed, it follows the roads unseen while the camera is near.
    m->Run();
    EXPECT_EQ(m->m_bDestroyed, 1);
    EXPECT_EQ(m->m_bShown, 0);
    // 10 past the view range from the machine's x of 600: this Run clears m_bDestroyed. With the
    // camera near again, the next Run shows it with physics on.
    g_ViewCamera.m_vPosition = CVector{600.0f + GetViewRange() + 10.0f, 500.0f, 0.0f};
    m->Run();
    EXPECT_EQ(m->m_bDestroyed, 0);
    g_ViewCamera.m_vPosition = CVector{500.0f, 500.0f, 100.0f};
    m->Run();
    EXPECT_EQ(m->m_bShown, 1);
    EXPECT_EQ(m->m_bPhysics, 1);
}

TEST_F(FlyingMachine, AboutHalfOfTheDestroyedMachinesDropMoney)
{
    Road({{500.0f, 500.0f, 0.0f}, {800.0f, 500.0f, 0.0f}});
    constexpr int kMachines = 200;
    for (int i = 0; i < kMachines; ++i)
        Machine({500.0f + float(i), 500.0f, 20.0f})->Explosion();
    SPointerArray<CMMObject> things;
    g_ObjectList.GetObjectList(OBJ_THING, things);
    // With 200 machines the bounds are 70 and 130 things, loose enough for the random drop. Each
    // money thing holds one entry of kind 3 and amount 1, and comes with one splinter.
    EXPECT_GT(things.count, kMachines * 35 / 100);
    EXPECT_LT(things.count, kMachines * 65 / 100);
    ASSERT_GT(things.count, 0);
    auto* money = static_cast<CTheThing*>(things.items[0]);
    ASSERT_EQ(money->m_nContents, 1u);
    EXPECT_EQ(money->m_Contents[0].kind, 3u);
    EXPECT_EQ(money->m_Contents[0].amount, 1u);
    EXPECT_EQ(money->Hidden(), 1);
    EXPECT_EQ(Count(OBJ_SPLINTER), things.count);
}
} // namespace

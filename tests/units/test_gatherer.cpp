// Gatherers: the search (age, reservations, the 10 and 5 bounds, no shared
// container), the pick-up out of sight, the trip home, the turning while it
// circles, sinks and rises, the explosion (where it was shot down) and the
// return to play, the save record (v1 and v2 read, damaged records refused).
#include "CombatFixture.h"

#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "location/ViewCamera.h"
#include "units/GathererObject.h"
#include "units/KindManagers.h"
#include "world/KindManagers.h"
#include "world/Mech.h"
#include "world/Physics.h"
#include "world/TheThing.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using unittest::CCombatTest;

namespace
{
// The fixture appends Buildings and THINGS sections to main.ini (B_BASE with Cluster=1, B_SHOP
// without it, TT_MECHANOID) and an EXP_GLIDER_2 section, then starts the managers. It also
// installs m_World as g_pWorld, with eight mechs named MECH_0 to MECH_7.
class Gatherer : public CCombatTest
{
protected:
    void SetUp() override
    {
        CCombatTest::SetUp();
        // The sections are appended before g_ResourceDB.Init reads main.ini, and each manager is
        // started after it.
        Write("main.ini",
              ReadText("main.ini") + "[Buildings]\nfilename=buildings.ini\n[THINGS]\nfilename=things.ini\n");
        Write("buildings.ini", "[B_BASE]\nCluster=1\n[B_SHOP]\nTYPE=7\n");
        Write("things.ini", "[TT_MECHANOID]\nTYPE=257\n");
        Write("explo.ini", ReadText("explo.ini") + "[EXP_GLIDER_2]\n");
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(g_BuildingManager.Init("Buildings"));
        ASSERT_TRUE(g_ThingManager.Init("THINGS"));
        ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
        ASSERT_TRUE(g_GathererManager.Init(nullptr));
        m_savedCamera = g_ViewCamera.m_vPosition;
        g_ViewCamera.m_vPosition = CVector{1000.0f, 1000.0f, 500.0f};
        // g_pWorld points at the member; TearDown sets it back to null before m_World is
        // destroyed.
        g_pWorld = &m_World;
        // Only MECH_0 to MECH_7 exist in the world, so a container name such as NOBODY is not
        // found by FindMech.
        for (int i = 0; i < 8; ++i)
            m_World.AddMech(("MECH_" + std::to_string(i)).c_str());
    }
    void TearDown() override
    {
        g_pWorld = nullptr;
        g_ViewCamera.m_vPosition = m_savedCamera;
        CCombatTest::TearDown();
    }
    // A bare building object with radius 50, registered with the object list. The copies stop at
    // size minus one, so the last byte of each name is never written.
    static CMMObject* Building(const char* kind, const CVector& at, const char* id)
    {
        auto* b = new CMMObject;
        b->m_nType = OBJ_BUILDING;
        b->m_fRadius = 50.0f;
        std::strncpy(b->m_TypeRef, kind, sizeof b->m_TypeRef - 1);
        std::strncpy(b->m_szGameId, id, sizeof b->m_szGameId - 1);
        CMatrix m(1.0f);
        m.SetTranslation(at);
        b->SetMatrix(m);
        g_ObjectList.AddObject(b);
        return b;
    }
    // A container of mechanoids lying at the point, age seconds old.
    static CTheThing* Container(const CVector& at, float age, std::initializer_list<const char*> mechs,
                                const char* id)
    {
        CMatrix m(1.0f);
        m.SetTranslation(at);
        auto* t = static_cast<CTheThing*>(g_ThingManager.CreateObject("TT_MECHANOID", &m, id));
        t->m_fAge = age;
        t->m_bLying = 1;
        for (const char* mech : mechs)
            t->AddContent(2, mech, 1);
        return t;
    }
    // Creates a shop at 3000 and a base at 1000, then the game's gatherers; exactly one is
    // expected, the base's, since only B_BASE has Cluster set. Returns null when none exists, so
    // callers can ASSERT_NE.
    CGathererObject* Home()
    {
        Building("B_SHOP", {3000.0f, 3000.0f, 0.0f}, "SHOP");
        Building("B_BASE", {1000.0f, 1000.0f, 0.0f}, "BASE");
        CGathererManager::CreateForGame();
        SPointerArray<CMMObject> all;
        g_ObjectList.GetObjectList(OBJ_GATHERER, all);
        EXPECT_EQ(all.count, 1);
        return all.count ? static_cast<CGathererObject*>(all.items[0]) : nullptr;
    }

    CVector m_savedCamera;
    CWorld m_World;
};

TEST_F(Gatherer, OneGathererPerClusterBuildingCirclingAtHome)
{
    CGathererObject* g = Home();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->m_szGameId, "BASE");
    EXPECT_FLOAT_EQ(g->m_fCircleRadius, 100.0f);
    // The home point's x of 1100 is the base's 1000 plus the circle radius of 100.
    EXPECT_FLOAT_EQ(g->m_vHomePoint.x, 1100.0f);
    EXPECT_EQ(g->m_nState, 2);
    EXPECT_GE(g->m_fSearchTimer, 0.0f);
    EXPECT_LT(g->m_fSearchTimer, 30.0f);
}

TEST_F(Gatherer, YoungContainersAreSkippedAndAtMostTenAreReserved)
{
    CGathererObject* g = Home();
    // Age 179 is skipped while 200 is taken; the twelve old containers at x 1300 to 1410 are more
    // than the ten reservations allow.
    CTheThing* young = Container({1200.0f, 1000.0f, 0.0f}, 179.0f, {"MECH_0"}, "young");
    for (int i = 0; i < 12; ++i)
        Container({1300.0f + float(i) * 10.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_1"},
                  ("old" + std::to_string(i)).c_str());
    // A zero timer makes TargetSearch run now; afterwards the timer is back at 30.
    g->m_fSearchTimer = 0.0f;
    g->TargetSearch();
    EXPECT_EQ(g->m_Reserved.size(), std::size_t(CGathererObject::kMaxReserved));
    ASSERT_NE(g->m_pTarget, nullptr);
    EXPECT_NE(g->m_pTarget, young);
    // old0 at x 1300 is the nearest to the home point at x 1100.
    EXPECT_STREQ(g->m_pTarget->m_szGameId, "old0") << "the nearest";
    EXPECT_EQ(young->m_bReserved, 0);
    EXPECT_FLOAT_EQ(g->m_fSearchTimer, 30.0f);

    // A second gatherer skips what the first reserved.
    Building("B_BASE", {2000.0f, 1000.0f, 0.0f}, "BASE2");
    auto* other = new CGathererObject;
    other->Init(g_ObjectList.FindByGameId("BASE2", OBJ_BUILDING));
    g_ObjectList.AddObject(other);
    other->m_fSearchTimer = 0.0f;
    other->TargetSearch();
    ASSERT_NE(other->m_pTarget, nullptr);
    for (CTheThing* t : g->m_Reserved)
        EXPECT_NE(other->m_pTarget, t);
}

TEST_F(Gatherer, OutOfSightItPicksUpAtOnceCarriesAtMostFiveAndGoesHome)
{
    CGathererObject* g = Home();
    // Far beyond twice the view range: moved by placement alone.
    g_ViewCamera.m_vPosition = CVector{1000.0f + GetViewRange() * 2.0f, 1000.0f, 0.0f};
    // Seven names, the last of them not in the world. Five are taken (kMaxCarried), which leaves
    // MECH_5 and NOBODY, so the container stays alive with two entries.
    CTheThing* full =
        Container({1300.0f, 1000.0f, 0.0f}, 200.0f,
                  {"MECH_0", "MECH_1", "MECH_2", "MECH_3", "MECH_4", "MECH_5", "NOBODY"}, "full");
    Container({1400.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_6"}, "other");
    g->m_fSearchTimer = 0.0f;
    bool sank = false;
    // Bounded at 400 frames and stops at the first pick-up; state 5 (sinking) must never appear on
    // the way.
    for (int i = 0; i < 400 && g->m_nCarried == 0; ++i)
    {
        g->Run();
        sank = sank || g->m_nState == 5;
        Tick();
    }
    EXPECT_FALSE(sank) << "no sinking out of sight";
    EXPECT_EQ(g->m_nCarried, CGathererObject::kMaxCarried);
    EXPECT_TRUE(g->FindByName("MECH_4"));
    EXPECT_TRUE(g->m_Reserved.empty()) << "full: every reservation released";
    EXPECT_EQ(full->m_bAlive, 1) << "a mechanoid left in it";
    EXPECT_EQ(full->m_nContents, 2u);

    // The second loop runs until the load is handed over at home. Afterwards the gatherer is
    // circling (state 2) and MECH_2 is in BASE.
    for (int i = 0; i < 400 && g->m_nCarried != 0; ++i)
    {
        g->Run();
        Tick();
    }
    EXPECT_EQ(g->m_nCarried, 0);
    EXPECT_EQ(g->m_nState, 2);
    CMech* m = m_World.FindMech("MECH_2");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_bInBuilding, 1);
    EXPECT_STREQ(m->m_szBuilding, "BASE");
}

// Circling above its building it turns slowly about its vertical axis, one
// way; sinking onto a container faster the same way; rising again, the
// other way.
TEST_F(Gatherer, ItTurnsAsItCirclesSinksAndRises)
{
    CGathererObject* g = Home();
    ASSERT_NE(g, nullptr);
    CTheThing* container = Container({1300.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_0"}, "CONT");
    // The heading is the angle of the side axis projected onto the ground plane.
    const auto heading = [g] { return std::atan2(g->m_Frame.m_vSide.y, g->m_Frame.m_vSide.x); };
    // The heading turned over a quarter of a second in the state (sinking,
    // it turns about once a second).
    const auto turned = [&](int state, CTheThing* target, const CVector& movePoint)
    {
        g->m_nState = state;
        g->m_pTarget = target;
        g->m_vMovePoint = movePoint;
        g->m_fSinkTimer = 0.0f;
        // 30 is the value TargetSearch leaves in the timer, so no new search is started while the
        // state is measured.
        g->m_fSearchTimer = 30.0f;
        const auto frame = [g, this]
        {
            Tick();
            g->Run();
            // Each frame is a tick, a Run, and physics over 0.05 s, so the five measured frames
            // make the quarter second.
            g_pPhysics->PreMove(g, 0.05f);
            g_pPhysics->Move(g, 0.05f);
        };
        // Two frames to take up the state's rate from the last one's.
        frame();
        frame();
        g->m_Frame.UpdateAxes();
        const float before = heading();
        for (int i = 0; i < 5; ++i)
            frame();
        EXPECT_EQ(g->m_nState, state) << "the state changed under the test";
        g->m_Frame.UpdateAxes();
        // std::remainder wraps the difference into the range from minus pi to pi, so crossing the
        // angle's seam is not counted as a full turn.
        return std::remainder(heading() - before, 2.0f * 3.14159265f);
    };
    const CVector high = g->GetPosition() + CVector{0.0f, 0.0f, 300.0f};
    const float circling = turned(2, nullptr, CVector{});
    const float sinking = turned(5, container, CVector{1300.0f, 1000.0f, -1000.0f});
    const float rising = turned(6, nullptr, high);
    // Circling turns more than 0.1 rad; sinking turns the same way and over one and a half times
    // as far; rising turns the other way.
    EXPECT_GT(std::fabs(circling), 0.1f) << circling;
    EXPECT_GT(sinking * circling, 0.0f) << sinking << " " << circling;
    EXPECT_GT(std::fabs(sinking), std::fabs(circling) * 1.5f);
    EXPECT_LT(rising * circling, 0.0f) << rising << " " << circling;
}

TEST_F(Gatherer, ShotDownItDropsItsLoadAndReturnsOnlyAfterTheCameraWasFar)
{
    CGathererObject* g = Home();
    // Shot down away from home: the blast stays there.
    const CVector shotAt{1300.0f, 1050.0f, 120.0f};
    // The shot-down point is away from the home point at x 1100, so the test can tell the blast's
    // place from the gatherer's.
    g->SetPosition(shotAt);
    g->m_pCarried[0] = m_World.FindMech("MECH_0");
    g->m_pCarried[1] = m_World.FindMech("MECH_1");
    g->m_nCarried = 2;
    CGliderObject attacker;
    attacker.SetPosition(CVector{1000.0f, 1200.0f, 20.0f});
    // Damage adds up: 20000 alone leaves it whole, and the 40000 after it explodes it. The two
    // carried mechs are dropped as two things with two splinters, health is back at kHealth, and
    // the gatherer waits at home.
    g->Damage(20000.0f, CVector{}, 0, &attacker, -1, 666);
    EXPECT_EQ(g->m_bExploded, 0);
    g->Damage(40000.0f, CVector{}, 0, &attacker, -1, 666);
    EXPECT_EQ(g->m_bExploded, 1);
    EXPECT_EQ(g->m_nCarried, 0);
    EXPECT_FLOAT_EQ(g->m_fHealth, CGathererObject::kHealth);
    EXPECT_EQ(Count(OBJ_THING), 2);
    EXPECT_EQ(Count(OBJ_SPLINTER), 2);
    EXPECT_FLOAT_EQ(g->GetPosition().x, g->m_vHomePoint.x) << "the gatherer waits at home";
    SPointerArray<CMMObject> blasts;
    g_ObjectList.GetObjectList(OBJ_EXPLOSION, blasts);
    ASSERT_EQ(blasts.count, 1);
    // After one Run the blast is still within 0.01 of the point where the gatherer was hit.
    blasts.items[0]->Run();
    const CVector blast = blasts.items[0]->GetPosition();
    EXPECT_LT((blast - shotAt).Length(), 0.01f) << blast.x << " " << blast.y << " " << blast.z;

    g->Run();
    EXPECT_EQ(g->m_bExploded, 1);
    EXPECT_EQ(g->m_bShown, 0);
    // 10 past the view range from the home point's x of 1100: this Run clears m_bExploded, and
    // with the camera back the next Run shows the gatherer.
    g_ViewCamera.m_vPosition = CVector{1100.0f + GetViewRange() + 10.0f, 1000.0f, 0.0f};
    g->Run();
    EXPECT_EQ(g->m_bExploded, 0);
    g_ViewCamera.m_vPosition = CVector{1000.0f, 1000.0f, 500.0f};
    g->Run();
    EXPECT_EQ(g->m_bShown, 1);
}

// A cluster building without a game id gives its gatherer none: the saved
// game's record of it finds no gatherer when the location is entered again.
// It is read past with its line, and the records after it still come back.
TEST_F(Gatherer, ASavedGathererWithoutAGameIdIsReadPastAndTheRestLoads)
{
    // Clears every object and sets up a base with an empty game id and its gatherer. It is called
    // once before saving and once before loading, as when a location is entered again.
    const auto enter = []
    {
        g_ObjectList.Clear();
        Building("B_BASE", {1000.0f, 1000.0f, 0.0f}, "");
        CGathererManager::CreateForGame();
    };
    enter();
    SPointerArray<CMMObject> gatherers;
    g_ObjectList.GetObjectList(OBJ_GATHERER, gatherers);
    ASSERT_EQ(gatherers.count, 1);
    ASSERT_EQ(gatherers.items[0]->m_szGameId[0], '\0');
    Container({1300.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_7"}, "CONT_A");
    CMemStream saved;
    g_ObjectList.SaveGame(saved);
    // Capacity is cut to the bytes written, so the check below can tell that loading read the
    // whole save and nothing past it.
    saved.m_nCapacity = saved.m_nPosition;

    enter();
    saved.m_nPosition = 0;
    // Loading must not throw: the gatherer's record with an empty id is logged and skipped.
    ASSERT_NO_THROW(g_ObjectList.LoadGame(saved));
    EXPECT_EQ(saved.m_nPosition, saved.m_nCapacity) << "the sensors after the objects were not read";
    EXPECT_NE(g_ObjectList.FindByGameId("CONT_A", OBJ_THING), nullptr) << "the record after the gatherer's";
    gatherers.count = 0;
    g_ObjectList.GetObjectList(OBJ_GATHERER, gatherers);
    EXPECT_EQ(gatherers.count, 1) << "the location's own gatherer alone";
    EXPECT_NE(ReadText("error.log").find("CObjectList::LoadGame object type '26' game id '' error"),
              std::string::npos)
        << ReadText("error.log");
}

TEST_F(Gatherer, TheRecordRoundTripsVersionOneIsReadAndDamagedRecordsAreRefused)
{
    CGathererObject* g = Home();
    CTheThing* a = Container({1300.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_7"}, "CONT_A");
    Container({1400.0f, 1000.0f, 0.0f}, 200.0f, {"MECH_6"}, "CONT_B");
    g->m_fSearchTimer = 0.0f;
    g->TargetSearch();
    ASSERT_EQ(g->m_pTarget, a);
    g->m_pCarried[0] = m_World.FindMech("MECH_3");
    g->m_nCarried = 1;
    // Target a (the nearest), MECH_3 carried and health 1234 give the record values that differ
    // from a fresh gatherer's.
    g->m_fHealth = 1234.0f;
    CMemStream saved;
    g->SaveGame(saved);

    CGathererObject copy;
    saved.m_nPosition = 0;
    copy.LoadGame(saved);
    copy.LoadInit();
    EXPECT_FLOAT_EQ(copy.m_fHealth, 1234.0f);
    EXPECT_EQ(copy.m_pTarget, a);
    EXPECT_EQ(copy.m_Reserved.size(), 2u);
    EXPECT_TRUE(copy.FindByName("MECH_3"));

    // Version 1: no version word, 4 bytes for each container name.
    CMemStream v1;
    // After the object's base data: exploded (1 byte), health (4), six point floats (24), state
    // (4), two timers (8), a zero target name, a reserved count of 2 followed by two zero names, a
    // carried count of 1 and one 32-byte mech name.
    v1.Write(saved.m_pData, CMMObject::kSaveGameSize);
    const std::uint8_t exploded = 0;
    const float health = 777.0f;
    const float points[6] = {};
    const std::int32_t state = 2;
    const float timers[2] = {5.0f, 0.0f};
    const std::uint32_t zero = 0, two = 2, one = 1;
    v1.Write(&exploded, 1);
    v1.Write(&health, 4);
    v1.Write(points, 24);
    v1.Write(&state, 4);
    v1.Write(timers, 8);
    v1.Write(&zero, 4); // target
    v1.Write(&two, 4);
    v1.Write(&zero, 4);
    v1.Write(&zero, 4);
    v1.Write(&one, 4);
    char mech[32] = "MECH_5";
    v1.Write(mech, 32);
    CGathererObject old;
    v1.m_nPosition = 0;
    old.LoadGame(v1);
    old.LoadInit();
    EXPECT_FLOAT_EQ(old.m_fHealth, 777.0f);
    EXPECT_EQ(old.m_pTarget, nullptr);
    EXPECT_TRUE(old.FindByName("MECH_5"));

    // Damaged records: cut short, too many reserved, too many carried.
    struct SCase
    {
        const char* what;
        std::uint32_t cut;     // bytes kept (0: all)
        std::uint32_t patchAt; // offset of a count to replace (0: none)
        std::uint32_t patchValue;
        const char* reason;
    };
    const std::uint32_t base = CMMObject::kSaveGameSize;
    // Version 2 layout: base, version 4, exploded 1, health 4, points 24, state 4, timers 8,
    // target name 32, which puts the reserved count at base + 77. The carried count follows the
    // count and two 32-byte names, at base + 145.
    const std::uint32_t reservedAt = base + 4 + 1 + 4 + 24 + 4 + 8 + 32;
    const std::uint32_t carriedAt = reservedAt + 4 + 2 * 32;
    // base + 20 ends inside the points (base + 9 to base + 33); 11 is one over the reservation
    // bound and 6 one over the carried bound.
    const SCase cases[] = {
        {"cut in the points", base + 20, 0, 0, "bytes wanted"},
        {"eleven reserved", 0, reservedAt, 11, "reserved count"},
        {"six carried", 0, carriedAt, 6, "carried count"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMemStream bad;
        // A cut of 0 copies the whole record: saved.m_nPosition is where reading the copy stopped.
        bad.Write(saved.m_pData, c.cut ? c.cut : saved.m_nPosition);
        if (c.patchAt) std::memcpy(bad.m_pData + c.patchAt, &c.patchValue, 4);
        // Room for the counts the patched record claims.
        std::vector<char> pad(400, 0);
        if (c.patchAt) bad.Write(pad.data(), std::uint32_t(pad.size()));
        bad.m_nPosition = 0;
        CGathererObject reader;
        // 42 marks the reader's starting health; it must survive each refused record, so the
        // reader applies nothing before it fails.
        reader.m_fHealth = 42.0f;
        try
        {
            reader.LoadGame(bad);
            ADD_FAILURE() << "read";
        }
        catch (const CStreamError& e)
        {
            EXPECT_NE(std::string(e.what()).find("gatherer record"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FLOAT_EQ(reader.m_fHealth, 42.0f) << "nothing applied";
    }
}
} // namespace

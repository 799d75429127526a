// Pick-up things (collection, transfer, expiry, records) and the object
// list's saved state, over an INI-mode database with a stand-in pilot.
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "foundation/FrameTimer.h"
#include "foundation/MemStream.h"
#include "foundation/ResourceDB.h"
#include "foundation/StreamReader.h"
#include "platform/File.h"
#include "units/GliderObject.h"
#include "world/GameWorldState.h"
#include "world/KindManagers.h"
#include "world/ObjectList.h"
#include "world/StoneObject.h"
#include "world/TheThing.h"
#include "world/TypeManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

// A pilot whose hold fills after a given number of goods entries.
class CFakeCollector : public IThingCollector
{
public:
    // Accepts every object, so whether a thing is handed over depends only on the hold count and,
    // for goods, the room left.
    bool CanCollect(CMMObject*) override { return true; }
    // Counts goods entries, not amounts: with m_nRoom at 1, the first AddGoods call fills the hold
    // whatever its amount.
    bool IsHoldFull(CMMObject*) override { return m_nGoods >= m_nRoom; }
    // Logs the missile entry as "missile <type> x<amount>" and reports success without touching
    // m_nGoods, so missiles never fill the hold.
    bool AddMissiles(CMMObject*, std::int32_t type, std::uint32_t amount) override
    {
        m_Log.push_back("missile " + std::to_string(type) + " x" + std::to_string(amount));
        return true;
    }
    void AddGoods(CMMObject*, std::uint32_t kind, const char* name, std::uint32_t amount) override
    {
        // One entry per call, so a "TOV_ORE" entry of amount 3 adds 1 to m_nGoods.
        ++m_nGoods;
        // Gives lines such as "MONEY kind 3 x500", which the money checks compare whole.
        m_Log.push_back(std::string(name) + " kind " + std::to_string(kind) + " x" + std::to_string(amount));
    }
    void UpdateWeight(CMMObject*) override {}

    int m_nGoods = 0;
    // Large enough that no test fills the hold unless it lowers this.
    int m_nRoom = 100;
    // Every hand-over in call order; the tests read its size, its first entry or its last.
    std::vector<std::string> m_Log;
};

// Timer ticks per second: with kStep at 100, each Tick advances the clock by 0.1 s.
constexpr std::int64_t kFrequency = 1000;
constexpr std::int64_t kStep = 100; // 0.1 s frames

// Builds a small INI database in the log directory, drives the frame timer from m_now, and points
// the pickup code at m_Collector; TearDown undoes each of these.
class Things : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        testutil::CLogDirTest::SetUp();
        // The INI names below are relative, so the directory is switched to the log directory and
        // restored in TearDown.
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
        // The managers are initialised by section name (S, T, M); each section names the file that
        // lists that manager's types.
        Write("main.ini", "[S]\nfilename=s.ini\n[T]\nfilename=t.ini\n[M]\nfilename=m.ini\n");
        Write("s.ini", "[STONE_A]\n");
        // Each thing type gets a TYPE value; the kind checks below (mechmind, wreck, money) rely
        // on these values.
        Write("t.ini", "[CONT]\nTYPE=1\n[MONEY]\nTYPE=515\n[WRECK]\nTYPE=769\n[MIND]\nTYPE=257\n");
        Write("m.ini", "[MIS_ROCKET]\nDAMAGE=5\n");
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(g_StoneManager.Init("S"));
        ASSERT_TRUE(g_ThingManager.Init("T"));
        ASSERT_TRUE(g_MissileManager.Init("M"));
        m_savedTimer = g_FrameTimer;
        // The lambda reads m_now, so time moves only when a test calls Tick or changes m_now
        // itself.
        g_FrameTimer = CFrameTimer([this] { return m_now; }, kFrequency);
        // One more tick than the timer has stamps, so every stamp it keeps comes from a 0.1 s step
        // before any test runs.
        for (int i = 0; i < CFrameTimer::kStamps + 1; ++i)
            Tick();
        g_pThingCollector = &m_Collector;
        // The eye at the origin keeps things near the view; the expiry test moves it away.
        m_Scene.m_View.m_vEye = CVector{0.0f, 0.0f, 0.0f};
    }
    void TearDown() override
    {
        // The globals pointing at fixture members are cleared first, then the list is emptied
        // while the database is still initialised.
        g_pThingCollector = nullptr;
        g_pPlayerGlider = nullptr;
        g_ObjectList.Clear();
        g_FrameTimer = m_savedTimer;
        g_ResourceDB.Done();
        plat::SetCurrentDirectory(m_previous.c_str());
        testutil::CLogDirTest::TearDown();
    }
    void Write(const char* name, const std::string& text)
    {
        // Binary mode writes the "\n" line ends as they are.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    void Tick()
    {
        // The clock moves before Update, so the frame the timer measures is exactly kStep.
        m_now += kStep;
        g_FrameTimer.Update();
    }
    static CMatrix At(float x, float y, float z = 0.0f)
    {
        CMatrix m(1.0f);
        m.SetTranslation(CVector{x, y, z});
        return m;
    }
    // Every thing gets game id "T1", which the sensor in the save test names.
    CTheThing* Thing(const char* type, float x, float y, bool playerOnly = true)
    {
        const CMatrix m = At(x, y);
        auto* t = static_cast<CTheThing*>(g_ThingManager.CreateObject(type, &m, "T1"));
        t->m_bPlayerOnly = playerOnly;
        return t;
    }
    // Moves along x at the given speed and becomes the player glider, the object that collection
    // checks against.
    CGliderObject* Player(float x, float y, float speed)
    {
        auto* g = new CGliderObject;
        g->SetMatrix(At(x, y));
        g->m_vVelocity = CVector{speed, 0.0f, 0.0f};
        g_ObjectList.AddObject(g);
        g_pPlayerGlider = g;
        return g;
    }

    worldtest::CScene m_Scene;
    CFakeCollector m_Collector;
    std::int64_t m_now = 0;
    CFrameTimer m_savedTimer;
    std::string m_previous;
};

struct SCollectCase
{
    float speed;
    float distance;
    bool collected;
};
void PrintTo(const SCollectCase& c, std::ostream* os)
{
    *os << "speed " << c.speed << ", distance " << c.distance << (c.collected ? ", collected" : ", left");
}

class ThingCollection : public Things, public ::testing::WithParamInterface<SCollectCase>
{
};

} // namespace

TEST_P(ThingCollection, SpeedAndDistanceDecide)
{
    const SCollectCase& c = GetParam();
    // IsCollectedAt takes squared speed and squared distance; the table shows both matter: at 15.9
    // units speed 17.8 is collected and 17.9 is not, at speed 79 7.9 units is and 10 is not, and
    // speed 80 is refused even at 1 unit.
    EXPECT_EQ(CTheThing::IsCollectedAt(c.speed * c.speed, c.distance * c.distance), c.collected);
    CTheThing* thing = Thing("CONT", 0.0f, 0.0f);
    thing->AddContent(0, "TOV_ORE", 3);
    // The player sits c.distance along x from the thing at the origin.
    Player(c.distance, 0.0f, c.speed);
    thing->Run();
    // A collected thing stops lying, and its one goods entry reaches the collector as a single log
    // line.
    EXPECT_EQ(thing->m_bLying, c.collected ? 0 : 1);
    EXPECT_EQ(m_Collector.m_Log.size(), c.collected ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ThingCollection,
                         ::testing::Values(SCollectCase{79.0f, 10.0f, false},
                                           SCollectCase{17.0f, 10.0f, true}, SCollectCase{0.0f, 16.1f, false},
                                           SCollectCase{79.0f, 7.9f, true}, SCollectCase{80.0f, 1.0f, false},
                                           SCollectCase{17.8f, 15.9f, true},
                                           SCollectCase{17.9f, 15.9f, false}));

TEST_F(Things, AFullHoldStopsATransferPartWayButNotMoney)
{
    Player(0.0f, 0.0f, 0.0f);
    CTheThing* crate = Thing("CONT", 0.0f, 0.0f);
    crate->AddContent(0, "TOV_ORE", 3);
    crate->AddContent(0, "TOV_GEM", 1);
    // The ore entry fills the hold, so the gem must stay behind.
    m_Collector.m_nRoom = 1;
    crate->Run();
    EXPECT_EQ(crate->m_bLying, 1); // stays with what did not fit
    // Only the entry that did not fit is left, and the crate keeps lying.
    ASSERT_EQ(crate->m_nContents, 1u);
    EXPECT_STREQ(crate->m_Contents[0].name, "TOV_GEM");

    CTheThing* money = Thing("MONEY", 0.0f, 0.0f);
    // Money is handed over although the hold already reads full.
    money->AddContent(3, "MONEY", 500);
    money->Run();
    EXPECT_EQ(money->m_bLying, 0);
    EXPECT_EQ(m_Collector.m_Log.back(), "MONEY kind 3 x500");
}

TEST_F(Things, ThePickUpEventSeesWhatTheThingHeld)
{
    // The event builds the player's message from the thing's entries.
    struct SEvents : IMMAppEvent
    {
        // Reads the thing's entries when the event fires; the later emptiness checks show these
        // are still present then and cleared afterwards.
        void OnPickUp(CTheThing* thing) override
        {
            for (std::uint32_t i = 0; i < thing->m_nContents; ++i)
                seen.push_back(std::string(thing->m_Contents[i].name) + " x" +
                               std::to_string(thing->m_Contents[i].amount));
        }
        std::vector<std::string> seen;
    } events;
    g_pAppEvent = &events;
    Player(0.0f, 0.0f, 0.0f);
    CTheThing* money = Thing("MONEY", 0.0f, 0.0f);
    money->AddContent(3, "MONEY", 500);
    money->Run();
    CTheThing* crate = Thing("CONT", 0.0f, 0.0f);
    crate->AddContent(0, "TOV_ORE", 3);
    crate->AddContent(0, "TOV_GEM", 1);
    crate->Run();
    g_pAppEvent = nullptr;
    // Money first, then the crate's entries in the order they were added.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"MONEY x500", "TOV_ORE x3", "TOV_GEM x1"}));
    // Handed over, the things are empty as they rise.
    EXPECT_EQ(money->m_nContents, 0u);
    EXPECT_EQ(crate->m_nContents, 0u);
}

TEST_F(Things, MissilesGoToTheStockAndTheThingRisesThenGoes)
{
    Player(0.0f, 0.0f, 0.0f);
    CTheThing* crate = Thing("CONT", 0.0f, 0.0f);
    crate->AddContent(0, "MIS_ROCKET", 12);
    // Together with the rocket this fills all kMaxContents places.
    for (int i = 0; i < CTheThing::kMaxContents - 1; ++i)
        EXPECT_TRUE(crate->AddContent(0, "TOV_ORE", 1));
    EXPECT_FALSE(crate->AddContent(0, "TOV_ORE", 1)); // an eleventh is refused
    crate->Run();
    ASSERT_FALSE(m_Collector.m_Log.empty());
    // The missile entry goes to AddMissiles with type 0 and its amount, ahead of the goods.
    EXPECT_EQ(m_Collector.m_Log[0], "missile 0 x12");
    EXPECT_EQ(crate->m_nContents, 0u);
    const float z = crate->GetPosition().z;
    Tick();
    crate->Run();
    // One 0.1 s frame lifts the emptied crate 1 unit.
    EXPECT_NEAR(crate->GetPosition().z - z, 1.0f, 1e-4f); // 5 units in 0.5 s
    for (int i = 0; i < 5; ++i)
    {
        Tick();
        crate->Run();
    }
    // After six frames of rising the crate is gone.
    EXPECT_EQ(crate->m_bAlive, 0);
}

TEST_F(Things, FarThingsExpireButMechmindsAndPlayerThingsStay)
{
    // The eye 5000 units off puts every thing far from the view.
    m_Scene.m_View.m_vEye = CVector{5000.0f, 0.0f, 0.0f};
    CTheThing* crate = Thing("CONT", 0.0f, 0.0f, false);
    CTheThing* mechmind = Thing("MIND", 0.0f, 0.0f, false);
    CTheThing* mine = Thing("CONT", 0.0f, 0.0f, true);
    EXPECT_EQ(mechmind->m_nKind, CTheThing::kKindMechmind);
    for (CTheThing* t : {crate, mechmind, mine})
        t->m_fAge = 299.85f;
    for (CTheThing* t : {crate, mechmind, mine})
        t->Run();
    EXPECT_EQ(crate->m_bAlive, 1);
    for (CTheThing* t : {crate, mechmind, mine})
        t->Run();
    EXPECT_EQ(crate->m_bAlive, 0);
    EXPECT_EQ(mechmind->m_bAlive, 1);
    EXPECT_EQ(mine->m_bAlive, 1);
}

TEST_F(Things, WrecksPickOneOfFiveModels)
{
    bool seen[6] = {};
    // Steps of 97 across the range sample enough states for WreckNumber to hit each of 1 to 5.
    for (std::uint32_t state = 0; state < 233280; state += 97)
    {
        const std::uint32_t n = CTheThing::WreckNumber(state);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, 5u);
        seen[n] = true;
    }
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(seen[n]) << n;
    EXPECT_EQ(Thing("WRECK", 0.0f, 0.0f)->m_nKind, CTheThing::kKindWreck);
}

TEST_F(Things, NetworkDescriptorRoundTripAndAnOverlongCountIsRefused)
{
    CTheThing* a = Thing("MONEY", 10.0f, 20.0f);
    a->AddContent(3, "MONEY", 70);
    std::uint8_t buffer[1024] = {};
    int size = 0;
    // A 40-byte head, 8 more bytes, then one 40-byte entry; the count word sits at byte 44.
    a->WriteNetDescriptor(buffer, &size);
    EXPECT_EQ(size, 40 + 8 + 40);
    // Writing the descriptor clears the changed flag.
    EXPECT_EQ(a->m_bChanged, 0);
    CTheThing* b = Thing("CONT", 0.0f, 0.0f);
    int read = 0;
    // The kind comes from the descriptor, so a CONT thing reads back as money.
    b->ReadNetDescriptor(buffer, &read);
    EXPECT_EQ(read, size);
    EXPECT_EQ(b->m_nKind, CTheThing::kKindMoney);
    ASSERT_EQ(b->m_nContents, 1u);
    EXPECT_EQ(b->m_Contents[0].amount, 70u);

    const std::uint32_t eleven = 11;
    // Overwrites the entry count with 11, one past the limit.
    std::memcpy(buffer + 44, &eleven, 4);
    b->ReadNetDescriptor(buffer, &read);
    // The refused descriptor leaves the earlier entry in place and writes the error line to the
    // log.
    EXPECT_EQ(b->m_nContents, 1u);
    EXPECT_NE(ReadText("error.log").find("11 entries (at most 10)"), std::string::npos);
}

namespace
{
// A thing record after the base's 13 bytes, of the given version (2457: no
// version word).
void WriteThingRecord(CMemStream& s, std::uint32_t version, std::uint32_t count)
{
    // The shown byte and the position make the 13 bytes the reader expects first.
    const std::uint8_t shown = 1;
    const float position[3] = {30.0f, 40.0f, 5.0f};
    s.Write(&shown, 1);
    s.Write(position, 12);
    // Version 2457 is the one layout without a version word.
    if (version != 2457) s.Write(&version, 4);
    char type[32] = "CONT";
    s.Write(type, 32);
    const std::uint8_t playerOnly = 1;
    s.Write(&playerOnly, 1);
    s.Write(&count, 4);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SThingContent c{};
        // Entries are named TOV_0, TOV_1, ... with amounts 1, 2, ..., so entry 1 reads back with
        // amount 2.
        std::snprintf(c.name, sizeof c.name, "TOV_%u", i);
        c.amount = i + 1;
        s.Write(&c, sizeof c);
    }
    // The game id appears from 4096 and the age from 4097; older records leave the thing's own
    // values.
    if (version >= 4096)
    {
        char id[32] = "SAVED";
        s.Write(id, 32);
    }
    if (version >= 4097)
    {
        const float age = 12.5f;
        s.Write(&age, 4);
    }
}

struct SVersionCase
{
    std::uint32_t version;
    const char* gameId;
    float age;
    // What the thing held before reading (a thing found by its game id).
    const char* heldId = "";
    float heldAge = 0.0f;
};
void PrintTo(const SVersionCase& c, std::ostream* os)
{
    *os << "version " << c.version << ", game id \"" << c.gameId << "\", age " << c.age << ", held \""
        << c.heldId << "\", " << c.heldAge;
}

class ThingSaveVersions : public Things, public ::testing::WithParamInterface<SVersionCase>
{
};
} // namespace

TEST_P(ThingSaveVersions, EveryVersionIsRead)
{
    const SVersionCase& c = GetParam();
    CMemStream s;
    WriteThingRecord(s, c.version, 2);
    // Capping the stream at what was written makes any read past the record fail.
    s.m_nCapacity = s.m_nPosition;
    s.m_nPosition = 0;
    CTheThing thing;
    // Loads a game id and age first, so the table can show which fields an older record leaves
    // alone.
    std::strcpy(thing.m_szGameId, c.heldId);
    thing.m_fAge = c.heldAge;
    thing.LoadGame(s);
    // The whole record, whatever its version, is consumed.
    EXPECT_EQ(s.m_nPosition, s.m_nCapacity);
    EXPECT_STREQ(thing.m_TypeRef, "CONT");
    EXPECT_STREQ(thing.m_szGameId, c.gameId);
    EXPECT_FLOAT_EQ(thing.m_fAge, c.age);
    EXPECT_EQ(thing.m_bPlayerOnly, 1);
    ASSERT_EQ(thing.m_nContents, 2u);
    EXPECT_EQ(thing.m_Contents[1].amount, 2u);
    EXPECT_FLOAT_EQ(thing.GetPosition().y, 40.0f);
    EXPECT_EQ(thing.m_bShown, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ThingSaveVersions,
                         ::testing::Values(SVersionCase{2457, "", 0.0f}, SVersionCase{4096, "SAVED", 0.0f},
                                           SVersionCase{4097, "SAVED", 12.5f},
                                           // An older record keeps what it lacks.
                                           SVersionCase{2457, "HELD", 7.0f, "HELD", 7.0f},
                                           SVersionCase{4096, "SAVED", 7.0f, "HELD", 7.0f}));

TEST_F(Things, ABadSaveRecordIsAnErrorAndChangesNothing)
{
    for (std::uint32_t count : {11u, 2u})
    {
        CMemStream s;
        WriteThingRecord(s, 4097, count);
        // The second record is cut short inside its last entry.
        s.m_nCapacity = count == 2 ? 13 + 4 + 32 + 1 + 4 + 60 : s.m_nPosition;
        s.m_nPosition = 0;
        CTheThing thing;
        // A failed load must leave this entry as the only one.
        thing.AddContent(0, "KEPT", 1);
        try
        {
            thing.LoadGame(s);
            ADD_FAILURE() << "no error for count " << count;
        }
        catch (const CObjectStreamError& e)
        {
            EXPECT_NE(std::string(e.what()).find("thing save record at byte"), std::string::npos) << e.what();
        }
        EXPECT_EQ(thing.m_nContents, 1u);
        EXPECT_STREQ(thing.m_Contents[0].name, "KEPT");
    }
}

// --- the object list's saved state --------------------------------------------

TEST_F(Things, StonesAndThingsRoundTripWithTheirNumbers)
{
    const CMatrix m = At(100.0f, 200.0f, 3.0f);
    CMMObject* stone = g_StoneManager.CreateObject("STONE_A", &m, nullptr);
    // The marked stone is saved; the second stone stays unmarked, and only the stone and the thing
    // come back.
    stone->m_bSave = 1;
    CTheThing* thing = Thing("CONT", 50.0f, 60.0f);
    thing->AddContent(0, "TOV_ORE", 4);
    CMMObject* unsaved = g_StoneManager.CreateObject("STONE_A", &m, nullptr);
    (void)unsaved;
    const std::int32_t stoneNumber = stone->m_nObjectNumber;
    const std::int32_t thingNumber = thing->m_nObjectNumber;
    // A sensor for game id "T1", the thing's id, saved with the objects.
    g_ObjectList.AddSysObjectSensor("T1", "MECH_1", true); // at the thing

    CMemStream s;
    g_ObjectList.SaveGame(s);
    s.m_nCapacity = s.m_nPosition;
    g_ObjectList.Clear();
    // With the counter reset, the numbers checked below can only come from the save.
    g_ObjectList.m_nLastObjectNumber = 0;
    s.m_nPosition = 0;
    g_ObjectList.LoadGame(s);
    EXPECT_EQ(s.m_nPosition, s.m_nCapacity);

    ASSERT_EQ(g_ObjectList.m_Objects.GetCount(), 2);
    CMMObject* s2 = g_ObjectList.FindByNumberAndType(stoneNumber, OBJ_STONE);
    ASSERT_NE(s2, nullptr);
    EXPECT_FLOAT_EQ(s2->GetPosition().y, 200.0f);
    auto* t2 = static_cast<CTheThing*>(g_ObjectList.FindByNumberAndType(thingNumber, OBJ_THING));
    ASSERT_NE(t2, nullptr);
    EXPECT_STREQ(t2->m_szGameId, "T1");
    ASSERT_EQ(t2->m_nContents, 1u);
    EXPECT_EQ(t2->m_Contents[0].amount, 4u);
    ASSERT_EQ(g_ObjectList.m_nSensors, 1);
    EXPECT_STREQ(g_ObjectList.GetSensor(0)->mechId, "MECH_1");
    // A loaded sensor starts with no cached mech.
    EXPECT_EQ(g_ObjectList.GetSensor(0)->cachedMech, 0u);
    EXPECT_EQ(g_ObjectList.m_pSensorMechs[0], nullptr);
}

// The location puts its things in place each time it is entered; a save
// read over them, or over the world as it runs on after the save, leaves
// just the things the save had, each once: one picked up or shot before
// the save stays gone, an unnamed one is not doubled by its record, and
// one dropped after the save goes.
TEST_F(Things, ALoadLeavesTheThingsOfTheSaveEachOnce)
{
    const auto place = [](const char* id, float x, float y)
    {
        const CMatrix m = At(x, y);
        // Things are created with the given game id; an empty id leaves the thing unnamed.
        return static_cast<CTheThing*>(g_ThingManager.CreateObject("CONT", &m, id));
    };
    const auto enter = [&]
    {
        // Entering clears the list and lays out the location's three things afresh.
        g_ObjectList.Clear();
        place("CRATE", 5.0f, 5.0f);
        place("SHOT", 30.0f, 30.0f);
        place("", 20.0f, 20.0f);
    };
    // The things alive, as "id x y".
    const auto lying = []
    {
        std::vector<std::string> out;
        for (CMMObject* o : g_ObjectList.m_Objects)
            if (o->m_nType == OBJ_THING && o->m_bAlive)
                out.push_back(std::string(o->m_szGameId) + " " + std::to_string(int(o->GetPosition().x)) + " " +
                              std::to_string(int(o->GetPosition().y)));
        return out;
    };
    enter();
    // The crate is picked up (it ends by handing itself to DeleteObject),
    // the second thing is shot, the unnamed one pushed aside.
    g_ObjectList.DeleteObject(g_ObjectList.FindByGameId("CRATE", OBJ_THING));
    // One point of damage is enough to kill the shot thing.
    g_ObjectList.FindByGameId("SHOT", OBJ_THING)->Damage(1.0f, CVector{}, 0, nullptr, 0, 0);
    // Removes the dead things before the save.
    g_ObjectList.Pack(false);
    for (CMMObject* o : g_ObjectList.m_Objects)
        if (o->m_nType == OBJ_THING && o->m_bAlive) o->SetPosition(CVector{25.0f, 25.0f, 0.0f});
    const std::vector<std::string> saved = lying();
    // Only the unnamed thing, moved to 25 25, is in the save.
    ASSERT_EQ(saved, std::vector<std::string>{" 25 25"});
    CMemStream s;
    g_ObjectList.SaveGame(s);
    s.m_nCapacity = s.m_nPosition;

    const struct
    {
        const char* over;
        std::function<void()> start;
    } cases[] = {{"the location entered afresh", enter},
                 {"the world as it ran on", [&] { place("", 40.0f, 40.0f); }}};
    for (const auto& c : cases)
    {
        c.start();
        // The same saved bytes are read for each case.
        s.m_nPosition = 0;
        g_ObjectList.LoadGame(s);
        EXPECT_EQ(lying(), saved) << c.over;
        EXPECT_EQ(g_ObjectList.FindByGameId("CRATE", OBJ_THING), nullptr) << c.over;
        EXPECT_EQ(s.m_nPosition, s.m_nCapacity) << c.over;
    }
    // Neither load logs an error.
    EXPECT_EQ(ReadText("error.log"), "");
}

TEST_F(Things, NothingToSaveWritesACountOfZeroAndTheSensors)
{
    const CMatrix m = At(1.0f, 1.0f);
    // An unmarked stone is not saved.
    g_StoneManager.CreateObject("STONE_A", &m, nullptr);
    CMemStream s;
    g_ObjectList.SaveGame(s);
    // Nothing saved leaves two 32-bit words: the object count and the sensor count, both 0.
    ASSERT_EQ(s.m_nPosition, 8u);
    std::int32_t words[2];
    std::memcpy(words, s.m_pData, 8);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 0);
}

TEST_F(Things, AnUnknownRecordStopsTheObjectsAndNamesTheRecord)
{
    Thing("CONT", 5.0f, 5.0f);
    CMemStream s;
    g_ObjectList.SaveGame(s);
    // A second record of a type nothing can make, then a thing after it.
    std::int32_t count = 3;
    // Raises the object count so the reader expects records beyond those written.
    std::memcpy(s.m_pData, &count, 4);
    // Backs over the sensor count so the odd record follows the thing's record.
    s.m_nPosition -= 4; // before the sensor count
    char id[32] = "ODD";
    // Type 99 matches no manager, so the reader cannot make this record.
    const std::int32_t type = 99, number = 7;
    s.Write(id, 32);
    s.Write(&type, 4);
    s.Write(&number, 4);
    const std::int32_t sensors = 0;
    // Writes back the sensor count the odd record displaced.
    s.Write(&sensors, 4);
    s.m_nCapacity = s.m_nPosition;
    g_ObjectList.Clear();
    s.m_nPosition = 0;
    // The record's own line; the caller's refusing the record follows.
    std::string why;
    try
    {
        g_ObjectList.LoadGame(s);
    }
    catch (const CStreamError& e)
    {
        why = e.what();
    }
    EXPECT_EQ(why, "object 1 of 3 (type 99, game id \"ODD\") is of no type the game makes");
    // The thing read before the bad record stays in the list.
    EXPECT_EQ(g_ObjectList.m_Objects.GetCount(), 1);
    const std::string log = ReadText("error.log");
    EXPECT_NE(log.find("CObjectList::LoadGame object type '99' game id 'ODD' error\n"), std::string::npos) << log;
    // The log gets exactly the one line for the record.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(Things, ASavedPositionOutsideAnyWorldIsRefused)
{
    Thing("CONT", 5.0f, 5.0f)->m_bSave = 1;
    CMemStream s;
    g_ObjectList.SaveGame(s);
    s.m_nCapacity = s.m_nPosition;
    for (float bad : {4e27f, std::numeric_limits<float>::quiet_NaN()})
    {
        // Skips the object count, 40 bytes of record head and the shown byte, landing on x.
        std::memcpy(s.m_pData + 4 + 40 + 1, &bad, 4); // the first record's x
        g_ObjectList.Clear();
        s.m_nPosition = 0;
        try
        {
            g_ObjectList.LoadGame(s);
            ADD_FAILURE() << "a position of " << bad << " is read";
        }
        catch (const CStreamError& e)
        {
            EXPECT_NE(std::string(e.what()).find("lies outside any world"), std::string::npos) << e.what();
        }
        // A refused position leaves nothing in the list.
        EXPECT_EQ(g_ObjectList.m_Objects.GetCount(), 0);
    }
}

TEST_F(Things, StaleNetworkObjectsGoOnePerFrame)
{
    CMMObject* a = Thing("CONT", 0.0f, 0.0f);
    CMMObject* b = Thing("CONT", 10.0f, 0.0f);
    CMMObject* local = Thing("CONT", 20.0f, 0.0f);
    local->m_bLocal = 1;
    // The local object is added first, so the first stale one checked that can go is a.
    for (CMMObject* o : {local, a, b})
        g_ObjectList.AddNetObject(o);
    // A 3 s gap without updates makes every network object stale.
    m_now += 3 * kFrequency; // 3 s without updates
    Tick();
    g_ObjectList.CheckNetDead();
    // One check removes only a; b waits for the next.
    EXPECT_EQ(a->m_bAlive, 0);
    EXPECT_EQ(b->m_bAlive, 1);
    g_ObjectList.Pack(false);
    g_ObjectList.CheckNetDead();
    EXPECT_EQ(b->m_bAlive, 0);
    // The local object is never removed for staleness.
    EXPECT_EQ(local->m_bAlive, 1);
}

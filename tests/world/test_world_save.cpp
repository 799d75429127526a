// The world's saved-game records over an in-memory archive, and saved-game
// files written through a temporary file (with a writer that fails part way).
#include "WorldTestScene.h"
#include "common/LogDirTest.h"
#include "common/MemArchive.h"

#include "world/GameWorldState.h"
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "foundation/MemStream.h"
#include "platform/File.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/World.h"
#include "world/WorldSave.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testutil::CMemArchive;

// A mechanoid whose stream form is one word.
class CFakeMechanoid : public IWorldMechanoid
{
public:
    // Its stream form is the four bytes of m_nValue; every other method does nothing or returns 0.
    explicit CFakeMechanoid(std::uint32_t v = 0) : m_nValue(v) {}
    void Run(float) override {}
    float GetPrice(bool) override { return 0.0f; }
    void SaveToStream(CMemStream& s) override { s.Write(&m_nValue, 4); }
    void LoadFromStream(CMemStream& s) override
    {
        // A read of fewer than four bytes throws, so a record cut inside the value fails its load
        // instead of leaving a part-read word.
        if (s.Read(&m_nValue, 4) != 4) throw std::runtime_error("fake mechanoid cut short");
    }
    void SetPendingValues(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::uint32_t GetStreamValue() override { return 0; }
    std::uint32_t m_nValue;
};

// A disk file that refuses every byte past a limit (a full disk, a crash).
class CFailingFile : public StdFile
{
public:
    // Accepts m_nLeft bytes in total over all its writes, then fails.
    explicit CFailingFile(std::uint32_t limit) : m_nLeft(limit) {}
    std::uint32_t Write(const void* buffer, std::uint32_t size) override
    {
        // A write that does not fit still passes on the bytes that do, then reports 0; with a
        // limit of 7, a 4-byte write succeeds and a second one writes 3 bytes and fails, leaving a
        // cut file on disk.
        if (size > m_nLeft)
        {
            StdFile::Write(buffer, m_nLeft);
            m_nLeft = 0;
            return 0;
        }
        m_nLeft -= size;
        return StdFile::Write(buffer, size);
    }
    std::uint32_t m_nLeft;
};

class CFailingFileManager : public StdFileManager
{
public:
    explicit CFailingFileManager(std::uint32_t limit) : m_nLimit(limit) {}
    // Each created file gets its own budget of m_nLimit bytes; when Create fails the file object
    // is deleted and null is returned.
    IFileHandler* CreateFile(const char* path) override
    {
        auto* file = new CFailingFile(m_nLimit);
        if (!file->Create(path))
        {
            delete file;
            return nullptr;
        }
        return file;
    }
    std::uint32_t m_nLimit;
};

class WorldSave : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        testutil::CLogDirTest::SetUp();
        // The test's directory becomes current so relative names such as "game.sav" land in it;
        // TearDown puts the previous directory back.
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
        SetFileManager(new StdFileManager());
        // Mechanoids the world makes while loading are fakes whose stream form is one word.
        g_pfnCreateWorldMechanoid = [] { return static_cast<IWorldMechanoid*>(new CFakeMechanoid); };
        // The time of 777, the two mechs, the organisation count of 4 and byte 3 set to 9 are what
        // the loads below look for in the restored world.
        m_World.m_fTime = 777.0f;
        m_World.AddMech("M1");
        m_World.AddMech("M2");
        SOrgData org{};
        std::strcpy(org.name, "ORG_A");
        org.mechCount = 4;
        m_World.m_OrgData.push_back(org);
        AddBuilding("HALL");
        AddBuilding("GONE");
        g_GameState.bytes[3] = 9;
    }
    void TearDown() override
    {
        // Tests fill g_pPlayerConfigs with fakes; each is deleted and its slot nulled so the next
        // test starts with empty slots.
        for (IWorldMechanoid*& m : g_pPlayerConfigs)
        {
            delete m;
            m = nullptr;
        }
        g_pfnCreateWorldMechanoid = nullptr;
        g_GameState.Clear();
        SetFileManager(nullptr);
        plat::SetCurrentDirectory(m_previous.c_str());
        testutil::CLogDirTest::TearDown();
    }
    void AddBuilding(const char* name)
    {
        // Takes the next slot of the fixed table and bumps m_nBuildings; every record made here is
        // owned by ORG_A.
        SBuildingRecord& r = m_World.m_Buildings[m_World.m_nBuildings++];
        r = SBuildingRecord{};
        std::strcpy(r.name, name);
        std::strcpy(r.owner, "ORG_A");
    }
    // A building object of that game id in the location.
    static void PlaceBuilding(const char* name)
    {
        // A load keeps only building records whose object of that id is in the location, which is
        // why GONE is dropped below.
        auto* o = new CMMObject;
        o->m_nType = OBJ_BUILDING;
        std::strcpy(o->m_szGameId, name);
        g_ObjectList.AddObject(o);
    }

    worldtest::CScene m_Scene;
    CWorld m_World;
    std::string m_previous;
};

} // namespace

TEST_F(WorldSave, RecordsInTheirOrderAndTheConfigurationOnlyWhenComplete)
{
    CMemArchive a;
    ASSERT_TRUE(m_World.SaveGame(&a));
    // The records in the order SaveGame writes them when no configuration mechanoid is set.
    const std::vector<std::string> without = {"MECH",  "GROUPS",   "ORGDATA", "BUILDS",    "ORGS",
                                              "TRADE", "TRADEEQP", "OBJECTS", "MMS_STATE", "MMS_WORLD_DATA"};
    EXPECT_EQ(a.m_Order, without);
    // A 4-byte count followed by 68 bytes for each of the two buildings: 4 + 136 = 140.
    EXPECT_EQ(a.m_Records["BUILDS"].size(), 4u + 2 * 68u);
    EXPECT_EQ(a.m_Records["MMS_STATE"].size(), 32u);

    // All three configuration slots filled, so the configuration record is written.
    for (int i = 0; i < 3; ++i)
        g_pPlayerConfigs[i] = new CFakeMechanoid(std::uint32_t(10 + i));
    CMemArchive b;
    ASSERT_TRUE(m_World.SaveGame(&b));
    ASSERT_EQ(b.m_Order.size(), 11u);
    // It goes after MMS_STATE and before MMS_WORLD_DATA, index 9 of 11; its 12 bytes are the three
    // fakes' 4-byte words.
    EXPECT_EQ(b.m_Order[9], "MMS_C_CONFIG");
    EXPECT_EQ(b.m_Records["MMS_C_CONFIG"].size(), 12u);

    // Loading the save without the record keeps the current mechanoids.
    m_World.LoadGame(&a);
    // The fake in slot 2 was made with 10 + 2 = 12 and the load leaves it alone.
    EXPECT_EQ(static_cast<CFakeMechanoid*>(g_pPlayerConfigs[2])->m_nValue, 12u);
    static_cast<CFakeMechanoid*>(g_pPlayerConfigs[2])->m_nValue = 0;
    // Loading b reads the record and puts 12 back over the 0 just set.
    m_World.LoadGame(&b);
    EXPECT_EQ(static_cast<CFakeMechanoid*>(g_pPlayerConfigs[2])->m_nValue, 12u);

    // The world in play takes them with it when it ends: the save without
    // the record, loaded into the next world, has none of the game before.
    CWorld* const current = g_pWorld;
    // ended is made current before it is destroyed, so its destructor runs as the world in play;
    // the previous world is put back afterwards.
    auto ended = std::make_unique<CWorld>();
    g_pWorld = ended.get();
    ended.reset();
    g_pWorld = current;
    m_World.LoadGame(&a);
    for (IWorldMechanoid* m : g_pPlayerConfigs)
        EXPECT_EQ(m, nullptr);
}

TEST_F(WorldSave, ALoadRestoresTheWorldAndDropsBuildingsThatAreGone)
{
    PlaceBuilding("HALL");
    CMemArchive a;
    ASSERT_TRUE(m_World.SaveGame(&a));

    // other starts with its own organisation and a mech, STALE, which the load must replace.
    CWorld other;
    SOrgData org{};
    std::strcpy(org.name, "ORG_OTHER");
    other.m_OrgData.push_back(org);
    other.AddMech("STALE");
    // Cleared so that byte 3 can only read 9 if MMS_STATE was loaded.
    g_GameState.Clear();
    other.LoadGame(&a);
    EXPECT_FLOAT_EQ(other.m_fTime, 777.0f);
    ASSERT_EQ(other.m_Mechs.size(), 2u);
    EXPECT_STREQ(other.m_Mechs[1]->m_szId, "M2");
    EXPECT_STREQ(other.m_OrgData[0].name, "ORG_A");
    EXPECT_EQ(other.m_OrgData[0].mechCount, 4);
    // GONE has no object in the location, so only HALL survives of the two saved buildings.
    ASSERT_EQ(other.m_nBuildings, 1);
    EXPECT_STREQ(other.m_Buildings[0].name, "HALL");
    EXPECT_EQ(g_GameState.bytes[3], 9);
}

TEST_F(WorldSave, RecordsAreFoundByKeyInAnyOrderOfTheFile)
{
    PlaceBuilding("HALL");
    CMemArchive saved;
    ASSERT_TRUE(m_World.SaveGame(&saved));
    {
        // The archive lives only in this block, so it is gone before LoadWorldFile opens the same
        // file.
        FileArchive file;
        ASSERT_TRUE(file.Create("reversed.sav"));
        for (auto it = saved.m_Order.rbegin(); it != saved.m_Order.rend(); ++it)
        {
            CMemStream s;
            CGuidKey key;
            MakeGuidKey(&key, it->c_str());
            ASSERT_TRUE(saved.ReadRecord(key, s));
            // Setting the position to the capacity makes the data read from saved count as
            // written, so WriteRecord copies all of it.
            s.m_nPosition = s.m_nCapacity;
            ASSERT_TRUE(file.WriteRecord(key, s));
        }
    }
    CWorld other;
    SOrgData org{};
    other.m_OrgData.push_back(org);
    g_GameState.Clear();
    ASSERT_TRUE(LoadWorldFile(other, "reversed.sav"));
    EXPECT_FLOAT_EQ(other.m_fTime, 777.0f);
    ASSERT_EQ(other.m_Mechs.size(), 2u);
    EXPECT_STREQ(other.m_OrgData[0].name, "ORG_A");
    EXPECT_EQ(other.m_nBuildings, 1);
    EXPECT_EQ(g_GameState.bytes[3], 9);
    // An empty log shows no record was passed over or judged damaged despite the reversed order.
    EXPECT_EQ(ReadText("error.log"), "");
}

TEST_F(WorldSave, OnlyTheClockRecordChangesOnlyTheClock)
{
    CMemArchive a;
    // A record holding only the four bytes of a float.
    const float t = 5.5f;
    CMemStream s;
    s.Write(&t, 4);
    CGuidKey key;
    MakeGuidKey(&key, "MMS_WORLD_DATA");
    a.WriteRecord(key, s);
    m_World.LoadGame(&a);
    EXPECT_FLOAT_EQ(m_World.m_fTime, 5.5f);
    // Everything the record does not hold keeps its value from SetUp.
    EXPECT_EQ(m_World.m_Mechs.size(), 2u);
    EXPECT_EQ(m_World.m_nBuildings, 2);
    EXPECT_EQ(g_GameState.bytes[3], 9);
}

TEST_F(WorldSave, DamagedRecordsAreLoggedAndChangeNothing)
{
    PlaceBuilding("HALL");
    CMemArchive a;
    ASSERT_TRUE(m_World.SaveGame(&a));
    // MECH loses its last 3 bytes, BUILDS gets a count larger than the table, MMS_STATE is one
    // byte under its 32 and MMS_WORLD_DATA keeps 2 of its 4.
    a.m_Records["MECH"].resize(a.m_Records["MECH"].size() - 3);
    a.m_Records["BUILDS"][0] = 51; // more than the table holds
    a.m_Records["MMS_STATE"].resize(31);
    a.m_Records["MMS_WORLD_DATA"].resize(2);

    CWorld other;
    other.AddMech("KEPT");
    other.m_fTime = 1.0f;
    // Cleared so that byte 3 staying 0 shows the short MMS_STATE was not applied.
    g_GameState.Clear();
    other.LoadGame(&a);
    ASSERT_EQ(other.m_Mechs.size(), 1u);
    EXPECT_STREQ(other.m_Mechs[0]->m_szId, "KEPT");
    EXPECT_EQ(other.m_nBuildings, 0);
    EXPECT_EQ(g_GameState.bytes[3], 0);
    EXPECT_FLOAT_EQ(other.m_fTime, 1.0f);
    const std::string log = ReadText("error.log");
    for (const char* line :
         {"record 'MECH': mech record at byte", "record 'BUILDS': BUILDS at byte",
          "record 'MMS_STATE': MMS_STATE at byte", "record 'MMS_WORLD_DATA': MMS_WORLD_DATA"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // other has no organisation records, so the one in ORGDATA does not match and that is logged
    // as well.
    EXPECT_NE(
        log.find("CWorld::LoadGame LocData count does not the same: record 'ORGDATA' holds 1 organisation "
                 "records and the location has 0"),
        std::string::npos);
}

TEST_F(WorldSave, AFileRoundTripsAndAFailedSaveKeepsThePreviousOne)
{
    // The save goes through game.sav.tmp, which must be gone once it succeeds.
    ASSERT_TRUE(SaveWorldFile(m_World, "game.sav"));
    CWorld first;
    ASSERT_TRUE(LoadWorldFile(first, "game.sav"));
    EXPECT_FLOAT_EQ(first.m_fTime, 777.0f);
    EXPECT_FALSE(plat::FileExists("game.sav.tmp"));

    m_World.m_fTime = 888.0f;
    // Each limit cuts the write at a different point, from the first byte on; since even 500
    // fails, the file is longer than that. Every attempt must fail, remove its .tmp file and leave
    // the earlier save loading with time 777 and two mechs.
    for (std::uint32_t limit : {0u, 7u, 8u, 60u, 200u, 500u})
    {
        SetFileManager(new CFailingFileManager(limit));
        EXPECT_FALSE(SaveWorldFile(m_World, "game.sav")) << limit;
        SetFileManager(new StdFileManager());
        EXPECT_FALSE(plat::FileExists("game.sav.tmp")) << limit;
        CWorld loaded;
        ASSERT_TRUE(LoadWorldFile(loaded, "game.sav")) << limit;
        EXPECT_FLOAT_EQ(loaded.m_fTime, 777.0f) << limit;
        EXPECT_EQ(loaded.m_Mechs.size(), 2u) << limit;
    }
    EXPECT_NE(
        ReadText("error.log").find("Saved game 'game.sav' could not be written; the previous save is kept"),
        std::string::npos);
    // With the plain manager back, a save succeeds and replaces the file, now with time 888.
    ASSERT_TRUE(SaveWorldFile(m_World, "game.sav"));
    CWorld second;
    ASSERT_TRUE(LoadWorldFile(second, "game.sav"));
    EXPECT_FLOAT_EQ(second.m_fTime, 888.0f);
}

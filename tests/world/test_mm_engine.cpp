// The world engine: location names and numbers, the objects file with an
// unknown section and its blocks, the map name fall-backs, start-up.
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "world/GameWorldState.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Ini.h"
#include "world/Trade.h"
#include "units/KindManagers.h"
#include "world/KindManagers.h"
#include "world/LocObjectRecord.h"
#include "world/MMEngine.h"
#include "world/MechGroupList.h"
#include "world/ObjectManager.h"
#include "world/RoadManager.h"
#include "world/World.h"
#include "world/WorldTerrain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Collects every text the engine shows through its message-box hook; SetUp clears it, so each test
// sees only its own boxes.
std::vector<std::string> s_Boxes;
// Stands in for the engine's message box, so a test can count and compare the texts instead of
// showing them.
void RecordBox(const char* text)
{
    s_Boxes.push_back(text);
}

// Records each call the engine makes on the world location as a string, in order; tests check that
// the first is "clear" and that the last, "map <path>", names the map file the engine settled on.
class CRecordingLocation : public IWorldLocation
{
public:
    void ClearForNewLocation() override { m_Calls.push_back("clear"); }
    // Records only the product of the two counts.
    void SetCellCounts(int x, int y) override { m_Calls.push_back("cells " + std::to_string(x * y)); }
    void LoadMap(const char* path) override { m_Calls.push_back(std::string("map ") + path); }
    std::vector<std::string> m_Calls;
};

// Writes the four bytes of v as they lie in memory, the form of every count and length word in the
// files built here.
void Put32(CMemStream& s, std::uint32_t v)
{
    s.Write(&v, 4);
}

// Writes a fixed 32-byte name field: the name, zero-padded; snprintf cuts a longer name to 31
// characters and keeps the terminating zero.
void PutName(CMemStream& s, const char* name)
{
    char field[32] = {};
    std::snprintf(field, sizeof field, "%s", name);
    s.Write(field, 32);
}

// A trade whose table is one flag: a block that reads fills it (one whose
// first word is 0xFFFFFFFF is damaged), Clear empties it.
struct CFakeTrade : IMMTrade
{
    CGuidKey GetGUID() const override { return {}; }
    std::uint32_t GetSize() const override { return sizeof *this; }
    void SaveToStream(CMemStream&) override {}
    // Reads the first word from the start of the data, not at the stream's position, and only when
    // the block holds at least 4 bytes; a shorter or empty block counts as read and fills the
    // table.
    void LoadFromStream(CMemStream& s) override
    {
        std::uint32_t first = 0;
        if (s.m_nCapacity >= 4) std::memcpy(&first, s.m_pData, 4);
        // The throw lets a test see how the engine reports a damaged trade block: the log line
        // ends "the location has no trade" and the table stays empty.
        if (first == 0xFFFFFFFFu) throw CStreamError("TRADE: damaged");
        m_bFilled = true;
    }
    void ResetStocks() override {}
    // Tests check m_bFilled false after a location whose trade block is missing or damaged, so the
    // last location's table must be dropped.
    void Clear() override { m_bFilled = false; }
    void RunEachHour() override {}
    void SoldGoodToBuilding(const char*, const char*, std::int32_t) override {}
    void BuyGoodFromBuilding(const char*, const char*, std::int32_t) override {}
    float GetBuildingIncome(const char*) override { return 0.0f; }
    void SetGoodCount(const char*, const char*, std::int32_t) override {}
    void GetRandomGood(char*) override {}
    void GetGoodList(const char*, std::vector<STradeGood>&) override {}
    bool GetBuyPrice(const char*, const char*, float*, std::int32_t) override { return false; }
    bool GetSoldPrice(const char*, const char*, float*, std::int32_t) override { return false; }
    std::int32_t AddGood(const char*, const char*, std::int32_t, std::int32_t) override { return -1; }
    std::int32_t AddGoodCount(const char*, const char*, std::int32_t) override { return -1; }
    float GetProductionValue(const char*) override { return 0.0f; }
    bool IsTradeBuilding(const char*) override { return false; }
    SExBuildingTrade* FindBuilding(const char*) override { return nullptr; }
    SExBuildingTrade* AddBuilding(const char*) override { return nullptr; }
    std::int32_t GetBuildingType(const char*) override { return 0; }

    bool m_bFilled = false;
};

class MMEngine : public testutil::CLogDirTest
{
protected:
    // The engine's root is the test's log directory, and the location and message-box hooks are
    // set before any LoadWorld; Data/Locs is created so WriteFile can write there.
    void SetUp() override
    {
        CLogDirTest::SetUp();
        g_pWorldLocation = &m_Location;
        m_Engine.m_sRoot = m_dir.string() + "/";
        m_Engine.m_pfnMessageBox = &RecordBox;
        s_Boxes.clear();
        g_LightManager.Init(nullptr);
        std::filesystem::create_directories(m_dir / "Data" / "Locs");
    }
    void TearDown() override
    {
        // Done runs while the location hook still points at m_Location and before the log
        // directory is torn down.
        m_Engine.Done();
        g_pWorldLocation = nullptr;
        CLogDirTest::TearDown();
    }
    void WriteFile(const std::string& name, const CMemStream& s, std::uint32_t bytes)
    {
        std::ofstream out(m_dir / "Data" / "Locs" / name, std::ios::binary);
        // Only the first `bytes` bytes are written, so a test can write a cut file.
        out.write(reinterpret_cast<const char*>(s.m_pData), bytes);
    }
    // Three sections (lights, an unknown code, lights), with roads a fourth
    // (two linked nodes, GATE and PIER), and blocks 1 to 4.
    void ObjectsFile(CMemStream& s, bool roads = false)
    {
        // The section count word comes first; it is 4 only when a road section follows.
        Put32(s, roads ? 4 : 3);
        CMatrix m(1.0f);
        m.SetTranslation(CVector{10.0f, 20.0f, 30.0f});
        WriteObjectSection(s, OBJ_LIGHT, {MakeLocObjectRecord(m, "L", "lamp_a")});
        // Code 99 is a section the engine does not know; the test expects one log line for it and
        // lamp_b, after it, still read.
        WriteObjectSection(s, 99, {MakeLocObjectRecord(m, "X", "odd1"), MakeLocObjectRecord(m, "Y", "odd2")});
        WriteObjectSection(s, OBJ_LIGHT, {MakeLocObjectRecord(m, "L", "lamp_b")});
        if (roads)
            WriteRoadSection(s, {SRoadEntry{MakeLocObjectRecord(m, "R", "GATE:1"), 1, {2}},
                                 SRoadEntry{MakeLocObjectRecord(m, "R", "PIER"), 2, {}}});
        // Block 1: the group descriptions, framed by their length word.
        CMemStream groups;
        CMechGroupDesc group;
        std::strcpy(group.m_szName, "GRP");
        WriteMechGroupBlock(groups, {group}, false);
        Put32(s, groups.m_nPosition);
        s.Write(groups.m_pData, groups.m_nPosition);
        // Block 2, the trade, with length 0.
        Put32(s, 0);
        // Block 3, the music: day and night names, a fight count of 1 and its name, the words 0
        // and 1, then one 68-byte zone whose first byte, 7, is read back as the first zone's
        // sound[0].
        CMemStream music;
        PutName(music, "MUS_DAY");
        PutName(music, "MUS_NIGHT");
        Put32(music, 1);
        PutName(music, "MUS_FIGHT1");
        Put32(music, 0);
        Put32(music, 1);
        std::uint8_t zone[68] = {7};
        music.Write(zone, 68);
        Put32(s, music.m_nPosition);
        s.Write(music.m_pData, music.m_nPosition);
        // Block 4, the location data with one building; no block 5 follows, which makes the engine
        // show its old-map message.
        CMemStream world;
        SBuildingRecord building{};
        std::strcpy(building.name, "HALL");
        std::strcpy(building.owner, "ORG_A");
        CWorld::WriteLocationData(world, {}, {building});
        Put32(s, world.m_nPosition);
        s.Write(world.m_pData, world.m_nPosition);
    }

    worldtest::CScene m_Scene;
    CRecordingLocation m_Location;
    CMMEngine m_Engine;
};

} // namespace

// The name drops folders and the extension; the expected numbers, -1 where there is none, are the
// engine's as it stands, Town21 giving 1 and Zero0 giving -1 included.
TEST(MMEngineNames, LocationNumbersComeFromTheLastDigits)
{
    struct SCase
    {
        const char* file;
        const char* name;
        int number;
    };
    for (const SCase& c : {SCase{"Locs\\Town12.loc", "Town12", 12}, SCase{"Town3.loc", "Town3", 3},
                           SCase{"a\\b\\Town21.loc", "Town21", 1}, SCase{"Desert.loc", "Desert", -1},
                           SCase{"Base10.loc", "Base10", 10}, SCase{"Zero0.loc", "Zero0", -1},
                           SCase{"Town1a.loc", "Town1a", -1}})
    {
        char name[32];
        std::int32_t number = 0;
        CMMEngine::GetLocationName(c.file, name, &number);
        EXPECT_STREQ(name, c.name) << c.file;
        EXPECT_EQ(number, c.number) << c.file;
    }
}

TEST_F(MMEngine, AnUnknownSectionIsLoggedOnceAndEverythingAfterItIsRead)
{
    CMemStream file;
    ObjectsFile(file);
    WriteFile("Port12.loo", file, file.m_nPosition);
    // Only Port1.lop exists: the engine tries Port12.lop first and finds the map at its second
    // name.
    std::ofstream(m_dir / "Data" / "Locs" / "Port1.lop") << "map";

    m_Engine.LoadWorld("Port12.loc");

    ASSERT_NE(g_pWorld, nullptr);
    EXPECT_STREQ(g_pWorld->m_szLocationName, "Port12");
    EXPECT_EQ(g_pWorld->m_nLocationNumber, 12);
    EXPECT_NE(g_ObjectList.FindByGameId("LAMP_A", OBJ_LIGHT), nullptr);
    EXPECT_NE(g_ObjectList.FindByGameId("LAMP_B", OBJ_LIGHT), nullptr);
    EXPECT_EQ(g_ObjectList.m_bLoading, 0);
    const std::string log = ReadText("error.log");
    const std::string line = "CMMEngine::LoadObjects unknown data type\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // A second search, from just past the first hit, finds no other copy of the line.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);

    ASSERT_EQ(g_MechGroupList.GetCount(), 1);
    EXPECT_NE(g_MechGroupList.Find("GRP"), nullptr);
    EXPECT_STREQ(m_Engine.m_LocMusic.m_szMusic2, "MUS_NIGHT");
    EXPECT_STREQ(m_Engine.m_LocMusic.m_szFight[0], "MUS_FIGHT1");
    EXPECT_EQ(m_Engine.m_LocMusic.m_nZones, 1u);
    EXPECT_EQ(m_Engine.m_LocMusic.m_Zones[0].sound[0], 7);
    ASSERT_NE(g_pWorld->FindBuilding("HALL"), nullptr);
    EXPECT_STREQ(g_pWorld->FindBuilding("HALL")->owner, "ORG_A");

    // No equipment-trade block: the message alone, and the map is still
    // loaded, found at its second name.
    EXPECT_EQ(log.find("block 5"), std::string::npos) << log;
    ASSERT_EQ(s_Boxes.size(), 1u);
    // The expected text is kept in UTF-8 and converted to code page 1251 to match the bytes the
    // engine passes to its box.
    EXPECT_EQ(s_Boxes[0], plat::Utf8ToCp1251("Возможно вы работаете со старой версией карты, где нет "
                                             "'Торговли оружием'"));
    ASSERT_FALSE(m_Location.m_Calls.empty());
    EXPECT_EQ(m_Location.m_Calls.front(), "clear");
    const std::string& map = m_Location.m_Calls.back();
    EXPECT_EQ(map.substr(map.size() - 9), "Port1.lop");
}

// With an empty block 5 no box is shown; none of Town12.lop, Town1.lop and Town.lop exist, each
// name one character shorter, so the miss is logged and the last, Town.lop, is still handed to
// LoadMap.
TEST_F(MMEngine, AMissingMapIsTriedThreeTimesThenLogged)
{
    CMemStream file;
    ObjectsFile(file);
    Put32(file, 0); // an empty equipment-trade block
    WriteFile("Town12.loo", file, file.m_nPosition);
    m_Engine.LoadWorld("Town12.loc");
    EXPECT_TRUE(s_Boxes.empty());
    const std::string log = ReadText("error.log");
    EXPECT_NE(log.find("File not found"), std::string::npos);
    EXPECT_NE(log.find("Town.lop"), std::string::npos);
    EXPECT_EQ(m_Location.m_Calls.back().substr(m_Location.m_Calls.back().size() - 8), "Town.lop");
}

TEST_F(MMEngine, ABlockPastTheEndIsLoggedAndTheLocationStillLoads)
{
    CMemStream file;
    ObjectsFile(file);
    // Block 4 claims more than the file holds.
    // (its length word precedes 76 bytes: two counts and one building)
    file.m_pData[file.m_nPosition - 80] = 0xFF;
    WriteFile("Cut.loo", file, file.m_nPosition);
    m_Engine.LoadWorld("Cut.loc");
    EXPECT_NE(ReadText("error.log").find("block 4"), std::string::npos);
    // The one box is still the missing block 5's message.
    EXPECT_EQ(s_Boxes.size(), 1u);
    EXPECT_NE(g_ObjectList.FindByGameId("LAMP_B", OBJ_LIGHT), nullptr);
}

TEST_F(MMEngine, AMissingObjectsFileIsNotReportedAndTheMapIsStillLoaded)
{
    m_Engine.LoadWorld("Nowhere.loc");
    const std::string log = ReadText("error.log");
    EXPECT_EQ(log.find("Nowhere.loo"), std::string::npos) << log;
    EXPECT_EQ(g_ObjectList.m_Objects.GetCount(), 0);
    // No map under any of its three names either; the last one is loaded.
    EXPECT_NE(log.find("File not found"), std::string::npos);
    // Nowhere, Nowher, Nowhe: the third name is the one loaded.
    EXPECT_EQ(m_Location.m_Calls.back().substr(m_Location.m_Calls.back().size() - 9), "Nowhe.lop");
}

TEST_F(MMEngine, ALocationWithoutItsBlocksKeepsNothingOfTheLastOne)
{
    CMemStream full;
    ObjectsFile(full, true);
    WriteFile("Port12.loo", full, full.m_nPosition);
    CMemStream cut; // no section, and the file ends there
    Put32(cut, 0);
    WriteFile("Cut.loo", cut, cut.m_nPosition);
    CMemStream damaged; // empty group and music blocks, a damaged trade block
    Put32(damaged, 0);
    // No sections, a group block of length 0, a trade block of length 4 holding 0xFFFFFFFF, then
    // zero lengths for blocks 3, 4 and 5.
    for (std::uint32_t word : {0u, 4u, 0xFFFFFFFFu, 0u, 0u, 0u})
        Put32(damaged, word);
    WriteFile("Damaged.loo", damaged, damaged.m_nPosition);
    auto* trade = new CFakeTrade; // the engine's to delete
    g_pTrade = trade;

    for (const char* location : {"Cut.loc", "Damaged.loc"})
    {
        // Port12 is loaded first in each round, so both cut and damaged files follow a location
        // with every block filled.
        m_Engine.LoadWorld("Port12.loc");
        ASSERT_NE(g_MechGroupList.Find("GRP"), nullptr);
        ASSERT_TRUE(trade->m_bFilled);
        ASSERT_STREQ(m_Engine.m_LocMusic.m_szMusic2, "MUS_NIGHT");
        // The road record named "GATE:1" is found as GATE, at node 0.
        ASSERT_EQ(g_RoadManager.FindRoadNode("GATE"), 0);

        m_Engine.LoadWorld(location);
        // No road block: no roads, not the last location's on the radar
        // and in the name lookups.
        EXPECT_EQ(g_RoadManager.GetNodeCount(), 0) << location;
        EXPECT_EQ(g_RoadManager.FindRoadNode("GATE"), -1) << location;
        EXPECT_EQ(g_MechGroupList.GetCount(), 0) << location;
        EXPECT_FALSE(trade->m_bFilled) << location;
        EXPECT_STREQ(m_Engine.m_LocMusic.m_szMusic2, "") << location;
        EXPECT_EQ(m_Engine.m_LocMusic.m_nZones, 0u) << location;
    }
    const std::string log = ReadText("error.log");
    // Cut.loo ends right after its section count, at offset 4, where block 1 should start.
    EXPECT_NE(log.find("Cut.loo: block 1 at offset 4: missing"), std::string::npos) << log;
    EXPECT_NE(log.find("Damaged.loo: block 2 (the trade): TRADE: damaged; the location has no trade"),
              std::string::npos)
        << log;
}

TEST_F(MMEngine, StartUpReadsTheConfigurationAndCreatesTheTrade)
{
    std::filesystem::create_directories(m_dir / "DATA" / "CONFIG");
    const std::string cfg = (m_dir / "DATA" / "CONFIG" / "cfg.ini").string();
    plat::WritePrivateProfileString("MMCONFIG", "FIXCURSOR", "1", cfg.c_str());
    plat::WritePrivateProfileString("SND_ENG", "MAX_VOLUME", "80", cfg.c_str());
    plat::WritePrivateProfileString("SND_ENG", "MAX_SPEED", "250", cfg.c_str());

    std::uint32_t index = 0;
    // The factory registered under IGUID_IMMTrade is how MMInit comes to create a CFakeTrade as
    // g_pTrade.
    RegisterClassFactory(
        &index, []() -> IBaseInterface* { return new CFakeTrade; }, "IGUID_IMMTrade");

    RegisterUnitManagers();
    m_Engine.MMInit();
    EXPECT_EQ(g_nLoadingStage.load(), 11);
    EXPECT_TRUE(g_bFixCursor);
    // A MAX_VOLUME of 80 is read as the fraction 0.8; the minimum volume and the maximum frequency
    // are not in the file, so these are the engine's defaults.
    EXPECT_FLOAT_EQ(m_Engine.m_fMaxVolume, 0.8f);
    EXPECT_FLOAT_EQ(m_Engine.m_fMinVolume, 0.0f);
    EXPECT_FLOAT_EQ(m_Engine.m_fMaxSpeed, 250.0f);
    EXPECT_FLOAT_EQ(m_Engine.m_fMaxFreq, 40000.0f);
    EXPECT_EQ(g_ExploManager.m_Flags2[47], 1);
    EXPECT_NE(g_pTrade, nullptr);
    // Names no list knows keep the lists' not-found value.
    EXPECT_EQ(m_Engine.m_nResourceIds[23], -1);
    // The literal is split because a \x escape takes every hex digit after it, and the a of apsule
    // would join the escape.
    EXPECT_EQ(std::string(CMMEngine::GetManagerSection(23)), "\xd1"
                                                             "apsule");
    m_Engine.Done();
    // Done deletes the trade it created and clears the global pointer.
    EXPECT_EQ(g_pTrade, nullptr);
    // The cursor flag is global; it is reset so later tests start without it.
    g_bFixCursor = false;
}

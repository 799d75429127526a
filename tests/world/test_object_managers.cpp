// The object-kind managers over an INI-mode resource database and object
// blocks written by the test with the objects-file writers.
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "foundation/MemStream.h"
#include "foundation/PakFileSystem.h"
#include "foundation/ResourceDB.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "world/AnomalZoneObject.h"
#include "world/BoundObject.h"
#include "world/LightObject.h"
#include "world/LocObjectRecord.h"
#include "world/ObjectManager.h"
#include "world/SoundPointObject.h"
#include "world/StoneObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The section names and the expected property text are written here in UTF-8 and converted to code
// page 1251, the encoding in which the INI files and the managers' output are compared byte for
// byte.
std::string Cp(const char* utf8)
{
    return plat::Utf8ToCp1251(utf8);
}

// A second kind, as the scenery managers will be: its own section and code.
class CTestTree : public CMMObject
{
public:
    // Setting the type code is what lets the object list and the lookups by type, such as
    // FindByNumberAndType, treat this object as a tree.
    CTestTree() { m_nType = OBJ_TREE; }
};

class CTestTreeManager : public CMMObjectManager
{
public:
    CTestTreeManager() : CMMObjectManager(OBJ_TREE) {}
    // The game ID is copied only when one is given. Both copies are cut to 31 characters plus the
    // terminator. The object goes straight into the global object list, which is where the tests
    // look for it afterwards.
    CMMObject* CreateObject(const char* typeName, const CMatrix* placement, const char* gameId) override
    {
        auto* tree = new CTestTree;
        if (gameId) std::snprintf(tree->m_szGameId, 32, "%s", gameId);
        std::snprintf(tree->m_TypeRef, 32, "%s", typeName);
        tree->SetMatrix(*placement);
        g_ObjectList.AddObject(tree);
        return tree;
    }
};

// Builds an identity matrix moved to (x, y, 0). It is the placement used for every record and
// every created object below.
CMatrix At(float x, float y)
{
    CMatrix m(1.0f);
    m.SetTranslation(CVector{x, y, 0});
    return m;
}

class ObjectManagers : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        // The log directory doubles as the working directory. The relative file names in main.ini
        // resolve against it, so the change of directory must come before the database is
        // initialised.
        testutil::CLogDirTest::SetUp();
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
        Write("main.ini", "[" + Cp("Камни") + "]\nfilename=stones.ini\n[" + Cp("Деревья") +
                              "]\nfilename=trees.ini\n[" + Cp("Хелперы") + "]\nfilename=helpers.ini\n" +
                              "[Boundary]\nfilename=bounds.ini\n");
        // GONE is marked deleted, so only STONE_A and STONE_B become stone types. This is the
        // count of 2 checked in TypesAndTheirHeaders.
        Write("stones.ini", "[STONE_A]\nModel=MOD_NONE\nFly=1\n[STONE_B]\nNOMAPCOLOR=1\n[GONE]\nDeleted=1\n");
        Write("trees.ini", "[TREE_A]\nModel=MOD_TREE\n");
        Write("helpers.ini", "[SPAWN]\nTYPE=5\n");
        Write("bounds.ini", "[POST]\nModel=MOD_POST\n");
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        // Each manager is initialised with its own section name, and that section must match
        // main.ini byte for byte. For this reason the names go through the same cp1251 conversion
        // as the file contents.
        ASSERT_TRUE(g_StoneManager.Init(Cp("Камни").c_str()));
        ASSERT_TRUE(m_Trees.Init(Cp("Деревья").c_str()));
        ASSERT_TRUE(g_HelperManager.Init(Cp("Хелперы").c_str()));
        ASSERT_TRUE(g_BoundaryManager.Init("Boundary"));
        // This name is the prefix of the loaders' error messages, as in "test.loo: objects block
        // of type ...".
        CMMObjectManager::SetObjectsFileName("test.loo");
    }
    void TearDown() override
    {
        // The stream is closed before the directory is restored, so the block file is no longer
        // held open when the log directory is torn down.
        m_Stream.Close();
        // Clearing the name keeps later tests from logging under this one's objects file.
        CMMObjectManager::SetObjectsFileName(nullptr);
        g_ResourceDB.Done();
        plat::SetCurrentDirectory(m_previous.c_str());
        testutil::CLogDirTest::TearDown();
    }
    void Write(const char* name, const std::string& text)
    {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    // Writes the bytes after the section's type code and opens them.
    CPakStream& Open(const CMemStream& section)
    {
        // A loader is called after its section's type code has been read, so the first 4 bytes are
        // skipped. Only m_nPosition - 4 bytes are written. This is why lowering m_nPosition cuts a
        // block short.
        std::ofstream(m_dir / "block.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(section.m_pData) + 4,
                   std::streamsize(section.m_nPosition - 4));
        // Reopening into the same m_Stream replaces the previous stream. The caller's reference
        // stays valid until TearDown closes it.
        EXPECT_TRUE(GetPakFileSystem().OpenStream((m_dir / "block.bin").c_str(), m_Stream));
        return m_Stream;
    }
    std::vector<CMMObject*> Objects() const
    {
        std::vector<CMMObject*> out;
        for (CMMObject* o : g_ObjectList.m_Objects)
            out.push_back(o);
        return out;
    }

    worldtest::CScene m_Scene;
    CTestTreeManager m_Trees;
    CPakStream m_Stream;
    std::string m_previous;
};

} // namespace

TEST_F(ObjectManagers, TypesAndTheirHeaders)
{
    // Three sections are in stones.ini, but the one marked Deleted=1 is not counted.
    EXPECT_EQ(g_StoneManager.m_nTypeCount, 2);
    const auto* a = static_cast<const SStoneType*>(g_StoneManager.GetType(0));
    EXPECT_EQ(a->m_bFly, 1);
    EXPECT_EQ(a->m_bNoMapColor, 0);
    // STONE_A names MOD_NONE, but no model manager is set up to resolve it. So its id comes back
    // as -1, not 0.
    EXPECT_EQ(a->GetModelId(), -1); // no model manager knows it
    EXPECT_EQ(a->GetSoundIndex(), -1);
    // Index -1 gives a default type whose model id is 0. An index past the last type (2 here)
    // gives null.
    const auto* none = static_cast<const SStoneType*>(g_StoneManager.GetType(-1));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetModelId(), 0);
    EXPECT_EQ(g_StoneManager.GetType(2), nullptr);

    char text[128];
    // STONE_B has only NOMAPCOLOR=1, so flying reads 0 and "not changing colour" reads 1. Each
    // line ends with CR LF.
    g_StoneManager.GetPropertiesText(1, text, sizeof text);
    EXPECT_EQ(std::string(text), Cp("Летающий=0\r\nНеМеняетЦвет=1\r\n"));
    g_StoneManager.GetPropertiesText(-1, text, sizeof text);
    EXPECT_EQ(std::string(text), Cp("Летающий=0\r\nНеМеняетЦвет=0\r\n"));

    // Edited properties go back into the stone section's records.
    const std::string fly = Cp("Летающий=1"), color = Cp("НеМеняетЦвет=0"), other = "SIZE=3";
    const char* pairs[] = {fly.c_str(), color.c_str(), other.c_str(), "broken"};
    // Four pairs are given. Two use the keys shown in the properties text. "SIZE=3" has a key of
    // its own, and "broken" has no '='. Re-initialising reads the section back and shows the two
    // known keys were stored: fly becomes 1 and the colour flag becomes 0.
    g_StoneManager.SetProperties("STONE_B", pairs, 4);
    ASSERT_TRUE(g_StoneManager.Init(Cp("Камни").c_str()));
    const auto* b = static_cast<const SStoneType*>(g_StoneManager.GetType(1));
    EXPECT_EQ(b->m_bFly, 1);
    EXPECT_EQ(b->m_bNoMapColor, 0);
}

TEST_F(ObjectManagers, DefaultLoaderCreatesKnownTypesAndFallsBackToStones)
{
    CMemStream empty;
    // A section with no records is 12 bytes: the 4-byte type code and an 8-byte header. Open drops
    // the code, so reading stops at offset 8 with nothing made.
    WriteObjectSection(empty, OBJ_TREE, {});
    CPakStream& s0 = Open(empty);
    m_Trees.LoadObjectsFrom(s0);
    EXPECT_EQ(s0.Tell(), 8u);
    EXPECT_TRUE(Objects().empty());

    CMemStream section;
    // TREE_A is a tree type, so the tree manager makes it. STONE_B is not a tree, so it falls back
    // to the stone manager. NOSUCH is in no manager and is dropped, leaving two objects.
    WriteObjectSection(section, OBJ_TREE,
                       {MakeLocObjectRecord(At(10, 10), "TREE_A", "oak_\xc4\xf3\xe1"), // "Дуб" stays
                        MakeLocObjectRecord(At(20, 20), "STONE_B", "rock"),
                        MakeLocObjectRecord(At(30, 30), "NOSUCH", "lost")});
    m_Trees.LoadObjectsFrom(Open(section));
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->m_nType, OBJ_TREE);
    // The ASCII letters of the game ID are upper-cased, while the bytes above 0x7F are kept as
    // they were.
    EXPECT_STREQ(objects[0]->m_szGameId, "OAK_\xc4\xf3\xe1");
    EXPECT_EQ(objects[1]->m_nType, OBJ_STONE);
    EXPECT_STREQ(objects[1]->m_szGameId, "ROCK");
    EXPECT_STREQ(objects[1]->m_TypeRef, "STONE_B");
    EXPECT_EQ(objects[1]->GetPosition().x, 20.0f);
    // The fallback stone is registered under its upper-cased ID as a stone, not under the tree
    // kind of the section it came from.
    EXPECT_EQ(g_ObjectList.FindByGameId("ROCK", OBJ_STONE), objects[1]);
}

TEST_F(ObjectManagers, RecordsPlacedOutsideAnyWorldAreRefused)
{
    // Not a number, and a coordinate far past the grid: both would reach the
    // cell arithmetic; the record between them loads.
    SLocObjectRecord nan = MakeLocObjectRecord(At(1, 1), "STONE_A", "");
    nan.matrix[12] = std::nanf("");
    SLocObjectRecord far = MakeLocObjectRecord(At(3, 3), "STONE_A", "");
    far.matrix[13] = 4.0e27f;
    CMemStream section;
    // The bad records sit at indexes 0 and 2, which are the numbers the log names. Refusing record
    // 0 does not stop the loader from reading records 1 and 2.
    WriteObjectSection(section, OBJ_STONE, {nan, MakeLocObjectRecord(At(2, 2), "STONE_A", "GOOD"), far});
    g_StoneManager.LoadObjectsFrom(Open(section));
    m_Stream.Close();
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_STREQ(Objects()[0]->m_szGameId, "GOOD");
    const std::string log = ReadText("error.log");
    EXPECT_NE(log.find("record 0: placement out of range"), std::string::npos) << log;
    EXPECT_NE(log.find("record 2: placement out of range"), std::string::npos) << log;
}

TEST_F(ObjectManagers, DamagedBlocksAreLoggedAndTheCompleteRecordsLoaded)
{
    struct SCase
    {
        const char* what;
        std::int32_t count;  // written into the header
        std::uint32_t cut;   // bytes taken off the end
        std::size_t loaded;  // stones made
        const char* message; // expected in error.log ("" for none)
    } cases[] = {
        {"intact", 2, 0, 2, ""},
        {"header cut short", 2, 256 + 4, 0,
         "test.loo: objects block of type 3 at offset 0: header cut short"},
        {"count beyond the file", 1000000, 0, 2,
         "test.loo: objects block of type 3 at offset 0: 1000000 records of 128 bytes, 256 bytes left"},
        {"negative count", -5, 0, 0,
         "objects block of type 3 at offset 0: -5 records of 128 bytes, 256 bytes left"},
        {"last record cut in half", 2, 64, 1, "2 records of 128 bytes, 192 bytes left"},
    };
    for (const SCase& c : cases)
    {
        // Each case starts from an empty list, a fresh error trace and no log file. So an empty
        // log means the case logged nothing.
        g_ObjectList.Clear();
        g_ErrorLog.ResetTrace();
        std::filesystem::remove(m_dir / "error.log");
        CMemStream section;
        WriteObjectSection(
            section, OBJ_STONE,
            {MakeLocObjectRecord(At(1, 1), "STONE_A", ""), MakeLocObjectRecord(At(2, 2), "STONE_A", "")});
        // Offset 8 is past the 4-byte type code and the header's first field. It is the record
        // count that the loader checks against the bytes left.
        std::memcpy(section.m_pData + 8, &c.count, 4);
        section.m_nPosition -= c.cut;
        g_StoneManager.LoadObjectsFrom(Open(section));
        // What is left of a damaged block is not read as the next section.
        EXPECT_EQ(m_Stream.Tell(), m_Stream.GetLength()) << c.what;
        m_Stream.Close();
        EXPECT_EQ(Objects().size(), c.loaded) << c.what;
        const std::string log = ReadText("error.log");
        if (*c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
        else
            EXPECT_EQ(log, "") << c.what;
    }
}

TEST_F(ObjectManagers, HelpersBecomeSystemPoints)
{
    CMemStream section;
    WriteObjectSection(
        section, OBJ_HELPER,
        {MakeLocObjectRecord(At(5, 6), "SPAWN", "gate1"), MakeLocObjectRecord(At(0, 0), "STONE_A", "x")});
    g_HelperManager.LoadObjectsFrom(Open(section));
    EXPECT_TRUE(Objects().empty());
    // The 5 is SPAWN's TYPE=5 from helpers.ini. The system point is found by its upper-cased game
    // ID and that type.
    CSysObject* gate = g_ObjectList.FindSysObject("GATE1", 5);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_Frame.m_vPosition.y, 6.0f);
    EXPECT_EQ(g_ObjectList.m_SysObjects.GetCount(), 1);
}

TEST_F(ObjectManagers, BoundaryLinksResolveWithinTwoThousandUnits)
{
    // Each entry is a record, the post's own number and the numbers it links to. 99 matches no
    // post. NOPOST is no boundary type and is only logged.
    std::vector<SBoundaryEntry> posts = {
        {MakeLocObjectRecord(At(1000, 1000), "POST", "a"), 10, {11, 12, 99}},
        {MakeLocObjectRecord(At(2999.5f, 1000), "POST", "b"), 11, {10}},
        {MakeLocObjectRecord(At(1000, 3000.5f), "POST", "c"), 12, {10}},
        {MakeLocObjectRecord(At(0, 0), "NOPOST", "d"), 13, {}},
    };
    CMemStream section;
    WriteBoundarySection(section, posts);
    g_BoundaryManager.LoadObjectsFrom(Open(section));
    EXPECT_NE(ReadText("error.log").find("CBoundaryManager::LoadObjects ID='NOPOST' not found"),
              std::string::npos);
    auto* a = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(10, OBJ_BOUND));
    auto* b = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(11, OBJ_BOUND));
    auto* c = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(12, OBJ_BOUND));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->m_nLinks, 1);
    // a and b are 1999.5 units apart, inside the 2000 limit, so they link. a and c are 2000.5
    // units apart, so their mutual references are dropped.
    EXPECT_TRUE(a->IsLinked(b));
    EXPECT_FALSE(a->IsLinked(c));
    EXPECT_TRUE(b->IsLinked(a));
    EXPECT_EQ(c->m_nLinks, 0);
    EXPECT_EQ(a->m_nSegments, 1);
    // The one segment runs from a to b: 1999.5 units, of which half is 999.75.
    EXPECT_NEAR(a->m_fHalfLength, 999.75f, 1e-3f);
    // Reading the posts' own numbers raises the list's last object number to at least the highest
    // of them, 12. This keeps later numbering clear of them.
    EXPECT_GE(g_ObjectList.m_nLastObjectNumber, 12);

    // Deleting a post drops it from its neighbours.
    g_ObjectList.DeleteObject(b);
    // Packing after the delete is what removes b from a's links, taking a's only segment with it.
    g_ObjectList.Pack(true);
    EXPECT_EQ(a->m_nLinks, 0);
    EXPECT_EQ(a->m_nSegments, 0);
}

TEST_F(ObjectManagers, BoundaryEntriesWithTooManyLinksOrCutShort)
{
    // The link count written for this entry is 5: its own number and four links. Only three links
    // are kept, and the fourth is logged as surplus.
    std::vector<SBoundaryEntry> posts = {{MakeLocObjectRecord(At(0, 0), "POST", ""), 20, {21, 22, 23, 24}}};
    CMemStream section;
    WriteBoundarySection(section, posts);
    g_BoundaryManager.LoadObjectsFrom(Open(section));
    auto* post = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(20, OBJ_BOUND));
    ASSERT_NE(post, nullptr);
    EXPECT_NE(ReadText("error.log")
                  .find("test.loo: boundary block at offset 0, entry 0: more than three links; the surplus "
                        "is ignored"),
              std::string::npos);

    CMemStream cut;
    WriteBoundarySection(cut, {{MakeLocObjectRecord(At(0, 0), "POST", ""), 30, {31}}});
    // The count here is 2: own number 30 and link 31, 8 bytes in all. Cutting 6 bytes leaves part
    // of the first number, so no post numbered 30 is found.
    cut.m_nPosition -= 6; // the link numbers cut short
    g_BoundaryManager.LoadObjectsFrom(Open(cut));
    EXPECT_EQ(g_ObjectList.FindByNumberAndType(30, OBJ_BOUND), nullptr);
    EXPECT_NE(ReadText("error.log").find("entry 0: link count 2 past the end of the file"),
              std::string::npos);
}

// A damaged third entry of a boundary block: the two posts before it keep
// their link; a whole entry without its own number still stands and the
// block reads on; bytes that cannot be read past end the file instead of
// being taken for the sections that follow.
TEST_F(ObjectManagers, PostsBeforeADamagedBoundaryEntryKeepTheirLink)
{
    struct SCase
    {
        const char* name;
        // A link count includes the post's own number, so 0 means the entry has no number. A count
        // of -2 is not written; it selects the cut record instead.
        std::int32_t count; // the third entry's link count; -2: its record cut short
        bool readsOn;
        const char* logged;
    };
    const SCase cases[] = {
        {"no own number", 0, true, "entry 2: no object number; the post is not linked"},
        {"negative count", -1, false, "entry 2: link count -1 below 0"},
        {"record cut short", -2, false, "entry 2: record cut short"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_ObjectList.Clear();
        CMemStream block;
        const std::int32_t type = OBJ_BOUND;
        // The header's second field is the entry count of 4. The first field is 0, as in the
        // object blocks.
        const SLocObjectBlockHeader header{0, 4};
        block.Write(&type, 4);
        block.Write(&header, sizeof header);
        const auto entry = [&](float x, std::int32_t k, std::vector<std::int32_t> numbers)
        {
            const SLocObjectRecord r = MakeLocObjectRecord(At(x, 0), "POST", "");
            // In the cut case the third record is written with only 100 of its bytes. Nothing
            // follows it, so the fourth entry is never written.
            block.Write(&r, c.count == -2 && x == 200 ? 100 : sizeof r);
            if (c.count == -2 && x == 200) return;
            block.Write(&k, 4);
            for (std::int32_t n : numbers)
                block.Write(&n, 4);
        };
        // The first two posts are 100 units apart and list each other, so they link both ways with
        // one segment. Each case checks this whatever follows.
        entry(0, 2, {40, 41});
        entry(100, 2, {41, 40});
        entry(200, c.count, {});
        // The fourth post's only number is its own, 43. Finding it shows that the loader read on
        // past the third entry.
        if (c.count != -2) entry(300, 1, {43});
        CPakStream& stream = Open(block);
        g_BoundaryManager.LoadObjectsFrom(stream);

        auto* a = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(40, OBJ_BOUND));
        auto* b = static_cast<CBoundObject*>(g_ObjectList.FindByNumberAndType(41, OBJ_BOUND));
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->IsLinked(b) && b->IsLinked(a));
        EXPECT_EQ(a->m_nSegments, 1);
        EXPECT_NE(ReadText("error.log").find(c.logged), std::string::npos);
        EXPECT_EQ(g_ObjectList.FindByNumberAndType(43, OBJ_BOUND) != nullptr, c.readsOn);
        EXPECT_EQ(stream.Tell(), stream.GetLength());
        int posts = 0;
        for (CMMObject* o : Objects())
            posts += o->m_nType == OBJ_BOUND;
        // When loading reads on, the unnumbered third post still stands, giving 4 posts. When it
        // stops, only the first two are made.
        EXPECT_EQ(posts, c.readsOn ? 4 : 2);
    }
}

TEST_F(ObjectManagers, PostsLinkBothWaysAndUnlinkOnASecondLink)
{
    CBoundObject* posts[5];
    for (int i = 0; i < 5; ++i)
    {
        const CMatrix m = At(float(100 * i), 0);
        posts[i] = static_cast<CBoundObject*>(g_BoundaryManager.CreateObject("POST", &m, nullptr));
    }
    CBoundObject* a = posts[0];
    a->Link(posts[1], true);
    EXPECT_TRUE(a->IsLinked(posts[1]));
    EXPECT_TRUE(posts[1]->IsLinked(a));
    // Linking a post that is already linked undoes the link on both sides, rather than adding it
    // again.
    a->Link(posts[1], true);
    EXPECT_FALSE(a->IsLinked(posts[1]));
    EXPECT_FALSE(posts[1]->IsLinked(a));
    // After the toggle above, a has no links. Posts 1 to 3 fill its three places, and post 4 is
    // refused on both sides.
    for (int i = 1; i < 5; ++i)
        a->Link(posts[i], true);
    EXPECT_EQ(a->m_nLinks, 3); // the fourth did not fit
    EXPECT_FALSE(posts[4]->IsLinked(a));

    // A saved post restores its links through the object list.
    CMemStream s;
    a->SaveGame(s);
    a->m_nLinks = 0;
    s.m_nPosition = 0;
    // Loading reads the saved link numbers and looks the posts up again in the object list. For
    // this, the posts must still be in that list.
    a->LoadGame(s);
    EXPECT_EQ(a->m_nLinks, 3);
    EXPECT_TRUE(a->IsLinked(posts[3]));
    // A damaged count is refused.
    CMemStream bad;
    // Only the base object data is written, followed by a link count of 7, more than the three
    // places a post has. Loading must throw rather than overrun.
    a->CMMObject::SaveGame(bad);
    const std::uint32_t many = 7;
    bad.Write(&many, 4);
    bad.m_nPosition = 0;
    EXPECT_THROW(a->LoadGame(bad), CObjectStreamError);
}

TEST_F(ObjectManagers, LightsTakeEveryRecordAndAnomalZonesBecomeSystemPoints)
{
    ASSERT_TRUE(g_LightManager.Init(nullptr));
    // The light manager has a single type, so any index, here 7, returns the same type as index 0.
    EXPECT_EQ(g_LightManager.GetType(7), g_LightManager.GetType(0));
    EXPECT_STREQ(g_LightManager.GetName(0), Cp("Источник").c_str());
    EXPECT_STREQ(g_LightManager.GetLabel(), Cp("Источники света").c_str());
    // A record's name is the light's parameter block, zero bytes and all;
    // the manager's own type name gives the plain white light.
    CLightObject::SParams red;
    red.colour = 0x00FF0000u;
    red.range = 5.0f;
    red.attenuation = 2.0f;
    red.period = 4.0f;
    SLocObjectRecord block = MakeLocObjectRecord(At(5, 6), "", "red");
    // The parameter block is copied raw into the type name field, zero bytes included. So the
    // record's name is binary data, not text.
    std::memcpy(block.typeName, &red, sizeof red);
    SLocObjectRecord damaged = block;
    const float nan = std::nanf("");
    // A NaN in the block's second 4-byte field makes it damaged. The light then takes the
    // defaults, and the log names it by game ID.
    std::memcpy(damaged.typeName + 4, &nan, 4);
    std::memcpy(damaged.gameId, "BAD\0", 4);
    CMemStream lights;
    // The names ANYTHING and empty still make lights, so all five records are taken and kept in
    // load order.
    WriteObjectSection(lights, OBJ_LIGHT,
                       {MakeLocObjectRecord(At(1, 2), "ANYTHING", "lamp1"), MakeLocObjectRecord(At(3, 4), "", ""),
                        block, MakeLocObjectRecord(At(7, 8), Cp("Источник").c_str(), "plain"), damaged});
    g_LightManager.LoadObjectsFrom(Open(lights));
    SPointerArray<CMMObject> found;
    g_ObjectList.GetObjectList(OBJ_LIGHT, found);
    ASSERT_EQ(found.count, 5);
    EXPECT_STREQ(found.items[0]->m_szGameId, "LAMP1");
    struct SCase
    {
        float range, red, blue, attenuation1, period;
    };
    const SCase cases[] = {
        {10.0f, 1.0f, 0.0f, 0.02f, 4.0f},  // the block: range 5 raised to 10
        {100.0f, 1.0f, 1.0f, 0.03f, 0.0f}, // the type name: the defaults
        {100.0f, 1.0f, 1.0f, 0.03f, 0.0f}, // a damaged block: the defaults
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto* light = static_cast<CLightObject*>(found.items[2 + i]);
        EXPECT_FLOAT_EQ(light->m_Light.Range, cases[i].range);
        EXPECT_FLOAT_EQ(light->m_Light.Diffuse.r, cases[i].red);
        EXPECT_FLOAT_EQ(light->m_Light.Diffuse.b, cases[i].blue);
        // The ambient colour is 0.4 of the diffuse colour, so a red of 1 gives an ambient red of
        // 0.4.
        EXPECT_FLOAT_EQ(light->m_Light.Ambient.r, cases[i].red * 0.4f);
        EXPECT_FLOAT_EQ(light->m_Light.Attenuation1, cases[i].attenuation1);
        EXPECT_FLOAT_EQ(light->m_Params.period, cases[i].period);
        EXPECT_FLOAT_EQ(light->m_Light.Position.x, light->GetPosition().x);
        EXPECT_EQ(light->m_bPreDrawVisible, 1);
        EXPECT_EQ(light->m_bPreDrawInvisible, 1);
        EXPECT_FLOAT_EQ(light->m_fRadius, 10.0f);
    }
    EXPECT_NE(ReadText("error.log").find("light BAD has a damaged parameter block"), std::string::npos);

    Write("anomal.ini", "[VORTEX]\nModel=\n");
    Write("main.ini", "[Anomal]\nfilename=anomal.ini\n");
    // Restarting the database with the new main.ini makes the Anomal section the only one the zone
    // manager can read.
    g_ResourceDB.Done();
    ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
    ASSERT_TRUE(g_AnomalZoneManager.Init("Anomal"));
    CMemStream zones;
    WriteObjectSection(
        zones, OBJ_ANOMALZONE,
        {MakeLocObjectRecord(At(5, 5), "VORTEX", "hole"), MakeLocObjectRecord(At(6, 6), "NONE", "")});
    g_AnomalZoneManager.LoadObjectsFrom(Open(zones));
    EXPECT_EQ(g_ObjectList.m_SysObjects.GetCount(), 1);
    EXPECT_NE(g_ObjectList.FindSysObject("HOLE", 0), nullptr);
}

// A placement's scale is its first axis row's length: posts, anomaly zones
// and sound points stretched along their height keep the size they were
// placed with.
TEST_F(ObjectManagers, PlacedKindsTakeTheirScaleFromTheFirstAxisRow)
{
    CMatrix m = At(10, 10);
    m.m[0][0] = 2.0f;
    // The first axis row now has length 2, and the third is stretched by 5. Only the first row's
    // length of 2 should give the scale.
    m.m[2][2] = 5.0f;
    auto* post = static_cast<CBoundObject*>(g_BoundaryManager.CreateObject("POST", &m, nullptr));
    CAnomalZoneObject zone;
    zone.Init(&m, "NONE");
    CSoundPointObject point;
    point.Init(&m, "NONE");
    const struct
    {
        const char* kind;
        float radius, expected;
    } cases[] = {{"post", post->m_fRadius, 2.0f}, {"zone", zone.m_fRadius, 2.0f}, {"sound point", point.m_fRadius, 200.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.radius, c.expected) << c.kind;
}

TEST(BoundSegment, PushOffsetFromTheNearestPointOfTheWholeLink)
{
    CBoundSegment s;
    s.m_vStart = {0, 0, 0};
    s.m_vEnd = {10, 0, 0};
    s.m_vDir = {1, 0, 0};
    s.m_vNormal = {0, 1, 0};
    // m_vEnd lies at length 10 along the direction. The cases show the whole link spanning twice
    // that, to the linked post at x = 20.
    s.m_fLength = 10;
    const struct
    {
        CVector p, out;
    } cases[] = {
        {{5, 3, 7}, {0, 3, 0}},    // beside the middle: straight out
        {{-4, 3, 0}, {-4, 3, 0}},  // before the start
        {{13, -4, 2}, {0, -4, 0}}, // past the link's middle: the far half pushes too
        {{23, -4, 2}, {3, -4, 0}}, // past the linked post
        {{20, 0, 0}, {0, 0, 0}},   // on the linked post
    };
    for (const auto& c : cases)
    {
        CVector out;
        s.GetPushOffset(&out, c.p);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
        // Every offset is flat: z is always 0 whatever the point's height.
        EXPECT_EQ(out.z, 0.0f);
    }
}

TEST_F(ObjectManagers, AStoneReloadsItsTypeAndPosition)
{
    const CMatrix m = At(40, 50);
    auto* stone = static_cast<CStoneObject*>(g_StoneManager.CreateObject("STONE_B", &m, "S1"));
    stone->m_bShown = 0;
    CMemStream s;
    stone->SaveGame(s);
    // A saved stone is 13 bytes followed by 32 more, the size of the type reference buffer.
    EXPECT_EQ(s.m_nPosition, 13u + 32u);

    CStoneObject copy;
    s.m_nPosition = 0;
    copy.LoadGame(s);
    EXPECT_STREQ(copy.m_TypeRef, "STONE_B");
    // Loading resolves the saved type name back to the manager's type, STONE_B at index 1.
    EXPECT_EQ(copy.m_pType, g_StoneManager.GetType(1));
    EXPECT_EQ(copy.GetPosition().y, 50.0f);
    EXPECT_EQ(copy.m_bShown, 0);
    EXPECT_EQ(copy.m_Frame.m_Matrix.m[0][0], 1.0f); // identity at the loaded position

    // A capacity of 20 ends the stream inside the 32-byte type name, which starts after byte 13.
    // Loading must throw and leave the position untouched at 0.
    s.m_nCapacity = 20; // cut inside the type name
    s.m_nPosition = 0;
    CStoneObject cut;
    EXPECT_THROW(cut.LoadGame(s), CObjectStreamError);
    EXPECT_EQ(cut.GetPosition().y, 0.0f);
}

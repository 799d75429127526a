// The resource database in both modes and the resource-list base.
#include "foundation/DataBase.h"
#include "foundation/DefaultManager.h"
#include "foundation/ErrorLog.h"
#include "foundation/ResourceDB.h"
#include "platform/CodePage.h"
#include "platform/File.h"

#include "common/DataTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

std::string Cp1251(const char* utf8)
{
    return plat::Utf8ToCp1251(utf8);
}

// Runs in a fresh directory: both modes take paths relative to it.
class ResourceDb : public testutil::CDataTreeTest
{
protected:
    // WriteDataBase creates Data\DB.dat relative to the test directory, so Data must exist first;
    // AMissingDatabaseFailsInit depends on the directory being there while the file is not.
    void SetUp() override { fs::create_directories(m_dir / "Data"); }

    // "Текстуры": TEX_A (Deleted 0), TEX_B (Deleted 1), TEX_C (no Deleted);
    // "Звуки": SND_SHOT.
    void WriteDataBase()
    {
        DataBase db;
        // Pins the database's random function to a constant, so whatever it draws is the same on
        // every run.
        db.m_fnRandom = [] { return 1; };
        ASSERT_TRUE(db.OpenDatabase("Data\\DB.dat", true, false));
        ASSERT_TRUE(db.SelectTable(Cp1251("Текстуры").c_str()));
        struct SRecord
        {
            const char* name;
            // -1 leaves DELETED unset, so TEX_C tests how a record with no such field is treated.
            int deleted; // -1: no field
            const char* pos;
        };
        for (const SRecord& r :
             {SRecord{"TEX_A", 0, "1.5,2,-3"}, SRecord{"TEX_B", 1, "0,0,0"}, SRecord{"TEX_C", -1, "7"}})
        {
            ASSERT_TRUE(db.Append(r.name));
            // Only TEX_A and TEX_B get a DELETED field; TEX_B's value 1 is what DefaultManager
            // hides below.
            if (r.deleted >= 0) db.SetField("DELETED", r.deleted);
            db.SetField("Filename", (std::string(r.name) + ".tm").c_str());
            // TEX_C's "7" has a single component; GetVectorField later reads it as 7, 0.
            db.SetField("Pos", r.pos);
            // Hex text with no prefix; GetHexField reads it back as 0xFF8040.
            db.SetField("Colour", "ff8040");
            db.SetField("Radius", 0.5f);
            db.SetField("Title", L"Заголовок");
            // Each record is posted before the next Append starts another one.
            ASSERT_TRUE(db.Post());
        }
        ASSERT_TRUE(db.SelectTable(Cp1251("Звуки").c_str()));
        ASSERT_TRUE(db.Append("SND_SHOT"));
        db.SetField("VOLUME", 0.75f);
        ASSERT_TRUE(db.Post());
    }

    void WriteText(const char* name, const std::string& text)
    {
        // Binary mode keeps "\n" as written, so the INI text reaches the reader unchanged.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    std::string ErrorLog() const
    {
        // A missing error.log gives an empty string, since the failed stream yields no characters.
        std::ifstream in(m_dir / "error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const fs::path m_dir = Tree().Path();
};

TEST_F(ResourceDb, DefaultManagerListsTheRecordsNotDeletedInOrder)
{
    WriteDataBase();
    ASSERT_TRUE(g_ResourceDB.Init("Data\\DB.dat", ResourceDBManager::kModeDataBase));
    // In database mode the base directory is the working directory with a trailing backslash.
    EXPECT_EQ(g_ResourceDB.GetBaseDirectory(), plat::GetCurrentDirectory() + "\\");

    DefaultManager textures;
    ASSERT_TRUE(textures.Init(Cp1251("Текстуры").c_str()));
    // Three records were written, but TEX_B is dropped for DELETED 1, which leaves TEX_A and TEX_C
    // in append order.
    ASSERT_EQ(textures.GetCount(), 2);
    EXPECT_STREQ(textures.GetName(0), "TEX_A");
    EXPECT_STREQ(textures.GetName(1), "TEX_C"); // no "Deleted" field: listed
    EXPECT_EQ(textures.FindName("TEX_C"), 1);
    EXPECT_EQ(textures.FindName("TEX_B"), -1);
    // An index past the end gives nullptr rather than a name.
    EXPECT_EQ(textures.GetName(2), nullptr);
    // A saved name slot for "none" or a stale index.
    EXPECT_STREQ(textures.GetNameOrDefault(-1), "_DEFAULT_");
    // Out-of-range indexes on both sides give the same placeholder.
    EXPECT_STREQ(textures.GetNameOrDefault(2), "_DEFAULT_");
    EXPECT_STREQ(textures.GetNameOrDefault(1), "TEX_C");

    float pos[3];
    textures.GetVectorField(pos, 0, "Pos");
    EXPECT_EQ(pos[0], 1.5f);
    EXPECT_EQ(pos[1], 2.0f);
    EXPECT_EQ(pos[2], -3.0f);
    // The field name "pos" differs only in case from "Pos" and still matches.
    textures.GetVectorField(pos, 1, "pos");
    EXPECT_EQ(pos[0], 7.0f);
    EXPECT_EQ(pos[1], 0.0f);
    EXPECT_EQ(textures.GetHexField(1, "Colour"), 0xFF8040u);

    DefaultManager empty;
    // A table absent from the database still initialises, with zero names.
    ASSERT_TRUE(empty.Init("Nothing"));
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.FindName("TEX_A"), -1);
}

TEST_F(ResourceDb, DatabaseModeReadsFieldsWalksAndSearchesSections)
{
    WriteDataBase();
    ASSERT_TRUE(g_ResourceDB.Init("Data\\DB.dat", ResourceDBManager::kModeDataBase));
    ASSERT_TRUE(g_ResourceDB.SelectSection(Cp1251("Текстуры").c_str(), true));
    // Unlike DefaultManager, this count includes the deleted TEX_B.
    EXPECT_EQ(g_ResourceDB.GetRecordCount(), 3);
    std::string walked;
    // First and Next return nonzero while a current record exists; the walk follows append order.
    for (int more = g_ResourceDB.First(); more; more = g_ResourceDB.Next())
        walked += std::string(g_ResourceDB.GetCurrentRecordName()) + " ";
    EXPECT_EQ(walked, "TEX_A TEX_B TEX_C ");

    char text[8];
    // Record and field names match regardless of case here; the 8-byte buffer cuts "TEX_A.tm" to 7
    // characters plus the terminator.
    g_ResourceDB.GetStringField("tex_a", "FILENAME", text, sizeof(text));
    EXPECT_STREQ(text, "TEX_A.t"); // cut to the buffer
    // An unknown record yields "_DEFAULT_", cut to the same 7 characters.
    g_ResourceDB.GetStringField("TEX_X", "Filename", text, sizeof(text));
    EXPECT_STREQ(text, "_DEFAUL");
    EXPECT_FLOAT_EQ(g_ResourceDB.GetFloatField("TEX_C", "Radius", 9.0f), 0.5f);
    EXPECT_EQ(g_ResourceDB.GetIntegerField("TEX_C", "Missing", 9), 0); // the default is not used
    wchar_t wide[16];
    g_ResourceDB.GetWCharField("TEX_C", "Title", wide, 16);
    EXPECT_STREQ(wide, L"Заголовок");

    // First makes TEX_A current, and GetFloorList lists its fields in the order they were set:
    // DELETED, Filename, Pos, Colour, Radius, Title.
    g_ResourceDB.First();
    g_ResourceDB.GetFloorList();
    ASSERT_EQ(g_ResourceDB.m_FloorNames.GetCount(), 6u);
    EXPECT_STREQ(g_ResourceDB.m_FloorNames.Get(0), "DELETED");
    EXPECT_STREQ(g_ResourceDB.m_FloorNames.Get(4), "Radius");
    EXPECT_EQ(g_ResourceDB.m_FloorTypes[4], DataBase::kFloat);

    // All tables together: 3 texture records, deleted one included, plus 1 sound make 4.
    EXPECT_EQ(g_ResourceDB.CountAllRecords(), 4);
    EXPECT_EQ(std::string(g_ResourceDB.FindRecordSection("SND_SHOT")), Cp1251("Звуки"));
    EXPECT_EQ(g_ResourceDB.FindRecordSection("snd_shot"), nullptr); // exact names here

    // Editing through the manager.
    ASSERT_TRUE(g_ResourceDB.SelectSection(Cp1251("Звуки").c_str(), false));
    // A new record name gives a non-negative result, and its fields can be set before Post.
    EXPECT_GE(g_ResourceDB.EditRecord("SND_NEW"), 0);
    EXPECT_TRUE(g_ResourceDB.SetIntegerField("SND_NEW", "3DSOUND", 1));
    EXPECT_TRUE(g_ResourceDB.Post());
    // The lowercase "3dsound" reads back the field set as "3DSOUND".
    EXPECT_EQ(g_ResourceDB.GetIntegerField("SND_NEW", "3dsound", 0), 1);
}

TEST_F(ResourceDb, AMissingDatabaseFailsInit)
{
    EXPECT_FALSE(g_ResourceDB.Init("Data\\DB.dat", ResourceDBManager::kModeDataBase));
}

TEST_F(ResourceDb, IniModeListsRecordsAndTypesValues)
{
    // main.ini maps each section to its own file; snd.ini is never written, and long.ini is
    // written later in this test.
    WriteText("main.ini",
              "[Textures]\nfilename=tex.ini\n[Sounds]\nfilename=snd.ini\n[Long]\nfilename=long.ini\n");
    WriteText("tex.ini", "[TEX_A]\nFilename=a.tm\nScale=1.5\nShift=-3\nBig=1e5\nPos=1,2,3\n"
                         "[TEX_B]\nDeleted=1\n[TEX_C]\nDeleted=0\nFilename=c.tm\n");
    ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));

    DefaultManager textures;
    ASSERT_TRUE(textures.Init("Textures"));
    ASSERT_EQ(textures.GetCount(), 2);
    EXPECT_STREQ(textures.GetName(1), "TEX_C");
    float pos[3];
    textures.GetVectorField(pos, 0, "Pos");
    EXPECT_EQ(pos[2], 3.0f);

    ASSERT_TRUE(g_ResourceDB.SelectSection("Textures", true));
    // In INI mode the count is 2 for the three sections of tex.ini, not 3 as in database mode.
    EXPECT_EQ(g_ResourceDB.GetRecordCount(), 2);
    ASSERT_NE(g_ResourceDB.First(), 0);
    // Field types are inferred from TEX_A's text: 1.5 is a float, -3 an integer, while 1e5 and the
    // vector "1,2,3" stay strings.
    g_ResourceDB.GetFloorList();
    ASSERT_EQ(g_ResourceDB.m_FloorNames.GetCount(), 5u);
    const std::uint32_t expected[] = {DataBase::kString, DataBase::kFloat, DataBase::kInteger,
                                      DataBase::kString, DataBase::kString};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(g_ResourceDB.m_FloorTypes[i], expected[i]) << g_ResourceDB.m_FloorNames.Get(i);

    // Without a record name, the read uses the current record, which First set to TEX_A.
    EXPECT_FLOAT_EQ(g_ResourceDB.GetFloatField("Scale"), 1.5f);
    EXPECT_EQ(g_ResourceDB.GetIntegerField("Shift"), -3);
    EXPECT_EQ(g_ResourceDB.GetFloatField("TEX_A", "Missing", 2.0f), 0.0f);
    char text[5];
    // A missing string field gives "_DEFAULT_", cut to 4 characters by the 5-byte buffer.
    g_ResourceDB.GetStringField("TEX_A", "Missing", text, sizeof(text));
    EXPECT_STREQ(text, "_DEF");
    wchar_t wide[4] = L"xyz";
    // In INI mode a wide read empties the buffer and writes the unsupported-format message to
    // error.log.
    g_ResourceDB.GetWCharField("TEX_A", "Filename", wide, 4);
    EXPECT_STREQ(wide, L"");
    EXPECT_NE(ErrorLog().find(Cp1251("Не поддерживаемый формат строк")), std::string::npos);

    // The change is written back, so initialising again lists only TEX_A.
    EXPECT_TRUE(g_ResourceDB.SetIntegerField("TEX_C", "Deleted", 1));
    EXPECT_EQ(textures.Init("Textures"), true);
    EXPECT_EQ(textures.GetCount(), 1);
    // In INI mode there is no count of all records and no appending.
    EXPECT_EQ(g_ResourceDB.CountAllRecords(), 0);
    EXPECT_EQ(g_ResourceDB.AppendRecord("TEX_D"), -1);

    // A record is its whole INI section name, also past 31 characters.
    const std::string dropped = "TEX_A_NAME_OF_MORE_THAN_31_CHARACTERS",
                      kept = "TEX_ANOTHER_NAME_LONGER_THAN_31_CHARS";
    WriteText("long.ini", "[" + dropped + "]\nDeleted=1\n[" + kept + "]\nFilename=long.tm\n");
    DefaultManager longNames;
    ASSERT_TRUE(longNames.Init("Long"));
    ASSERT_EQ(longNames.GetCount(), 1);
    EXPECT_EQ(longNames.GetName(0), kept);
    // After longNames.Init, First lands on the kept record rather than the deleted one, so
    // Filename reads long.tm.
    ASSERT_NE(g_ResourceDB.First(), 0);
    char file[16];
    g_ResourceDB.GetStringField("Filename", file, sizeof(file));
    EXPECT_STREQ(file, "long.tm");
}

} // namespace

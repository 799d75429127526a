// The text database over a real database file: variants and their chance,
// the 32-character limit, the 50-entry cache, the fallbacks, the file named
// in cfg.ini.
#include "common/LogDirTest.h"
#include "common/Numbered.h"

#include "foundation/DataBase.h"
#include "foundation/Random.h"
#include "platform/Ini.h"
#include "script/game/TextDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace
{
// One row of the INFORMATION table as Write stores it; a nonzero deleted marks the row deleted,
// and the first test expects such a row to end the run of variants for its key.
struct SRecord
{
    std::string key, text, name;
    int deleted = 0;
};

// Each test gets its own log directory with the SCRIPT and DATA/CONFIG folders, so m_db resolves
// every relative file name there and writes its error.log there.
class TextDB : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        CLogDirTest::SetUp();
        std::filesystem::create_directories(m_dir / "SCRIPT");
        std::filesystem::create_directories(m_dir / "DATA" / "CONFIG");
        // The trailing backslash is needed because file names are joined by plain concatenation,
        // as in m_base + file, with backslash-separated relative paths.
        m_base = m_dir.string() + "\\";
        m_db.SetBaseDirectory(m_base.c_str());
        // A fixed generator state makes the variant draws repeat from run to run, so the counts
        // and sets the tests check do not vary.
        g_Random.SetState(12345);
    }
    // Writes the records into table INFORMATION of a database file under m_base; the default is
    // the file Open reads when cfg.ini names none. An ASSERT failing here only leaves this helper,
    // so callers carry on.
    void Write(const std::vector<SRecord>& records, const char* file = "SCRIPT\\Quest.dat")
    {
        DataBase db;
        ASSERT_TRUE(db.OpenDatabase((m_base + file).c_str(), true, false));
        ASSERT_TRUE(db.SelectTable("INFORMATION"));
        for (const SRecord& r : records)
            ASSERT_TRUE(db.Append(r.key.c_str()) && db.SetField("TEXT", r.text.c_str()) &&
                        db.SetField("NAME", r.name.c_str()) && db.SetField("DELETED", std::int32_t(r.deleted)) &&
                        db.Post());
        // The file is closed before m_db.Open so that everything posted is on disk when the text
        // database reads it.
        ASSERT_TRUE(db.CloseDatabase());
    }
    // Draws the key many times and keeps the distinct texts; with 300 draws each variant of equal
    // chance turns up. A failed lookup is reported, but its text still goes into the set.
    std::set<std::string> Texts(const char* key, int draws = 300)
    {
        std::set<std::string> seen;
        for (int i = 0; i < draws; ++i)
        {
            CXAnsiString text, name;
            EXPECT_TRUE(m_db.Lookup(key, text, name));
            seen.insert(text.GetText());
        }
        return seen;
    }

    std::string m_base;
    CTextDB m_db;
};

TEST_F(TextDB, VariantsAreEquallyLikelyAndStopAtADeletedOne)
{
    // HELLO has a base and two variants; BYE's variant 2 is deleted, so BYE.3 after it must never
    // be drawn.
    Write({{"HELLO", "h0", "n0"}, {"HELLO.1", "h1", "n1"}, {"HELLO.2", "h2", "n2"}, {"BYE", "b0", ""},
           {"BYE.1", "b1", ""}, {"BYE.2", "b2", "", 1}, {"BYE.3", "b3", ""}});
    ASSERT_TRUE(m_db.Open());
    std::map<std::string, int> counts;
    // 3000 draws over three equally likely variants give about 1000 each; the 150 allowed either
    // way is 15%.
    for (int i = 0; i < 3000; ++i)
    {
        CXAnsiString text, name;
        m_db.Lookup("HELLO", text, name);
        ++counts[text.GetText()];
    }
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [text, count] : counts)
        EXPECT_NEAR(count, 1000, 150) << text;
    // Variant 2 deleted: variant 3 is not reached either.
    EXPECT_EQ(Texts("BYE"), (std::set<std::string>{"b0", "b1"}));
}

TEST_F(TextDB, AThirtyCharacterKeyHasNoVariants)
{
    const std::string k29(29, 'K'), k30(30, 'L');
    // "K" times 29 plus ".1" is a 31-character key and is drawn as a variant; the 30-character key
    // has only its base record, whose text must always be returned.
    Write({{k29, "base29", ""}, {k29 + ".1", "var29", ""}, {k30, "base30", ""}});
    ASSERT_TRUE(m_db.Open());
    EXPECT_EQ(Texts(k29.c_str()), (std::set<std::string>{"base29", "var29"}));
    EXPECT_EQ(Texts(k30.c_str()), (std::set<std::string>{"base30"}));
}

TEST_F(TextDB, TheFiftyFirstKeyReplacesTheLeastRecentlyUsed)
{
    std::vector<SRecord> records;
    // Keys KEY0 to KEY50 are 51 in all, one more than the cache holds.
    for (int i = 0; i <= 50; ++i)
        records.push_back({testutil::Numbered("KEY", i), testutil::Numbered("t", i), ""});
    Write(records);
    ASSERT_TRUE(m_db.Open());
    CXAnsiString text, name;
    // Fills all 50 cache slots with KEY0 to KEY49, KEY0 being the oldest use.
    for (int i = 0; i < 50; ++i)
        m_db.Lookup(testutil::Numbered("KEY", i).c_str(), text, name);
    m_db.Lookup("KEY0", text, name); // KEY1 is now the least recently used
    // KEY50 is not cached, so it must take the slot of KEY1, the least recently used after KEY0
    // was touched again.
    m_db.Lookup("KEY50", text, name);
    std::set<std::string> cached;
    for (int i = 0; i < CTextDB::kCacheSize; ++i)
        cached.insert(m_db.GetCacheEntry(i).key);
    EXPECT_TRUE(cached.count("KEY0"));
    EXPECT_TRUE(cached.count("KEY50"));
    EXPECT_FALSE(cached.count("KEY1"));
    EXPECT_STREQ(text.GetText(), "t50");
}

TEST_F(TextDB, FallbacksOfTextNameAndMissingKeys)
{
    // Both records have an empty TEXT, so any text returned for them comes from the fallback.
    Write({{"INT_ONLYNAME", "", "Only a name"}, {"ORG_PLAYER", "", "Players"}});
    ASSERT_TRUE(m_db.Open());
    CXAnsiString text, name;
    // An empty TEXT falls back to the record's NAME.
    EXPECT_TRUE(m_db.GetText("INT_ONLYNAME", text));
    EXPECT_STREQ(text.GetText(), "Only a name");
    // A missing key gives false and leaves the key itself in place of the name.
    EXPECT_FALSE(m_db.GetName("NO_SUCH_KEY", name));
    EXPECT_STREQ(name.GetText(), "NO_SUCH_KEY");
    // For Lookup on a missing key the text takes the key and the name is left empty.
    EXPECT_FALSE(m_db.Lookup("NO_SUCH_KEY", text, name));
    EXPECT_STREQ(text.GetText(), "NO_SUCH_KEY");
    EXPECT_STREQ(name.GetText(), "");
    EXPECT_TRUE(m_db.HasKey("int_onlyname")); // the database ignores case
    // The player's clan name replaces the NAME of ORG_PLAYER, also once cached.
    std::string clan;
    // The source is called at each lookup, so later changes to clan are seen.
    m_db.SetClanNameSource([&clan] { return clan; });
    // An empty clan name keeps the NAME stored in the database.
    m_db.GetName("ORG_PLAYER", name);
    EXPECT_STREQ(name.GetText(), "Players");
    clan = "Steel Wolves";
    // This second lookup is served from the cache, yet it still takes the new clan name.
    m_db.GetName("ORG_PLAYER", name);
    EXPECT_STREQ(name.GetText(), "Steel Wolves");
}

// Damaged texts: one line at the open naming the file, how many and the
// first; each damaged text shows its key; the good ones still read.
TEST_F(TextDB, DamagedRecordsAreSaidOnceAndShowTheirKeys)
{
    const std::vector<SRecord> records = {
        {"MENU_NEW", "New game", ""}, {"MENU_LOAD", "Load game", ""}, {"MENU_QUIT", "Quit", ""}};
    const std::filesystem::path data = m_dir / "SCRIPT" / "Quest.dat";
    // Each case damages the written file in its own way and gives the log text expected after
    // Open.
    const struct
    {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* line; // empty: none of this reader's
    } cases[] = {
        {"RandomBytes",
         [](std::string& bytes)
         {
             // Every byte is overwritten, so none of the three records stays intact.
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = char(i * 151 + 7);
         },
         "Quest.dat\": 3 of its 3 texts are damaged (the first, \""},
        {"OneTextUnended", [](std::string& bytes) { bytes[bytes.find("Load game") + 9] = 'X'; },
         "Quest.dat\": 1 of its 3 texts are damaged (the first, \"MENU_LOAD\": a text does not end)"},
        // Records past a cut data file are the database's to say, at the
        // open; they are not said twice.
        {"CutShort", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh SCRIPT folder and an empty log for each case, so the line count below covers
        // this case alone.
        std::filesystem::remove_all(m_dir / "SCRIPT");
        std::filesystem::create_directories(m_dir / "SCRIPT");
        std::filesystem::remove(m_dir / "error.log");
        Write(records);
        std::string bytes = ReadText("SCRIPT/Quest.dat");
        c.damage(bytes);
        Tree().WriteText("SCRIPT/Quest.dat", bytes);
        ASSERT_TRUE(m_db.Open());
        const std::string log = ReadText("error.log");
        // A non-empty line means the text database must log exactly that one line at open.
        if (*c.line)
        {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        }
        else
            EXPECT_EQ(log.find("CTextDB"), std::string::npos) << log;
        CXAnsiString text;
        m_db.GetText("MENU_QUIT", text);
        // Only the case with one damaged text keeps MENU_QUIT readable; in the other cases the
        // lookup falls back to the key.
        EXPECT_STREQ(text.GetText(), std::string(c.name) == "OneTextUnended" ? "Quit" : "MENU_QUIT");
        // Closed so that the next case's Open reads the rewritten file.
        m_db.Close();
    }
}

TEST_F(TextDB, OpensTheFileNamedInTheConfigurationAndReportsAMissingOne)
{
    // No Quest.dat and no cfg.ini exist yet, so Open fails and logs the file it could not open.
    EXPECT_FALSE(m_db.Open());
    EXPECT_NE(ReadText("error.log").find("CTextDB::Open cannot open the text file"), std::string::npos);
    Write({{"INT_OTHER", "other file", ""}}, "SCRIPT\\Other.dat");
    // The PATH/TextFile entry of cfg.ini names a file relative to the base directory, and Open
    // then reads that file instead.
    ASSERT_TRUE(plat::WritePrivateProfileString("PATH", "TextFile", "SCRIPT\\Other.dat",
                                                (m_base + "DATA\\CONFIG\\cfg.ini").c_str()));
    ASSERT_TRUE(m_db.Open());
    CXAnsiString text;
    EXPECT_TRUE(m_db.GetText("INT_OTHER", text));
    EXPECT_STREQ(text.GetText(), "other file");
    // Two Open calls were made and only the successful one is counted.
    EXPECT_EQ(m_db.GetUseCounter(), 1u);
}

} // namespace

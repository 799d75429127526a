// The quest log: finds, parts, Contains, growth, Init, the QUESTLOG chunk
// and its damaged forms.
#include "ScriptTestUtil.h"
#include "common/LogDirTest.h"
#include "common/Numbered.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "script/game/QuestLog.h"

#include <gtest/gtest.h>

namespace
{
using namespace scripttest;

class QuestLog : public testutil::CLogDirTest
{
protected:
    // Why loading the bytes into the log was refused; "" when it loaded.
    static std::string Refusal(CQuestLog& log, const Bytes& bytes)
    {
        // Only CStreamError is caught; any other exception reaches the test as a failure.
        CMemStream in;
        Fill(in, bytes);
        try
        {
            log.LoadFromStream(in);
        }
        catch (const CStreamError& e)
        {
            return e.what();
        }
        return "";
    }

    CQuestLog m_log;
};

TEST_F(QuestLog, FindsTheLastQuestAndTheFirstEntry)
{
    // Two quests share the name Q1. FindQuest answers the later one, and SetQuestCompleted changes
    // only that one, which leaves the first open.
    m_log.AddQuest("Q1", "Q1_TITLE_A", 5, "");
    m_log.AddQuest("Q1", "Q1_TITLE_B", 7, "Q1");
    ASSERT_NE(m_log.FindQuest("Q1"), nullptr);
    EXPECT_STREQ(m_log.FindQuest("Q1")->titleKey, "Q1_TITLE_B");
    EXPECT_EQ(m_log.FindQuest("q1"), nullptr); // exact names
    m_log.SetQuestCompleted("Q1");
    EXPECT_TRUE(m_log.FindQuest("Q1")->IsCompleted());
    EXPECT_TRUE(m_log.GetQuests()[0].IsOpen());

    m_log.AddEntry("E");
    m_log.AddEntry("E");
    // SetEntryState changed the first E, while FindEntry below returns the second.
    m_log.SetEntryState("E", 3);
    EXPECT_EQ(m_log.Entries()[0].state, 3);
    EXPECT_EQ(m_log.Entries()[1].state, 0);
    EXPECT_EQ(m_log.FindEntry("E"), &m_log.Entries()[1]);
    // Names that are not in the log are ignored. The test only checks that these calls return.
    m_log.SetQuestFailed("NONE");
    m_log.SetEntryState("NONE", 1);
}

TEST_F(QuestLog, PartsAndContains)
{
    m_log.AddEntry("DIARY");
    // Init empties the log, so only the DIARY entry added after it exists.
    m_log.Init();
    m_log.AddEntry("DIARY");
    // updated is cleared by hand so that AddPart's change to it can be seen.
    const_cast<SQuestEntry&>(m_log.Entries()[0]).updated = 0;
    EXPECT_TRUE(m_log.AddPart("DIARY", "DIARY_1"));
    EXPECT_EQ(m_log.Entries()[0].updated, 1);
    // AddPart answers false when no entry has that name, yet it still stores the part, as GetParts
    // shows.
    EXPECT_FALSE(m_log.AddPart("Q2", "Q2_PART_1"));
    m_log.AddPart("Q2", "Q2_PART_2");
    std::vector<std::string> parts;
    m_log.GetParts("Q2", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"Q2_PART_1", "Q2_PART_2"}));
    m_log.AddQuest("Q2", "Q2_TITLE", 0, "");
    // Contains matches title keys, entry names and part keys, but not a quest's own name.
    EXPECT_TRUE(m_log.Contains("Q2_TITLE"));
    EXPECT_FALSE(m_log.Contains("Q2"));
    EXPECT_TRUE(m_log.Contains("DIARY"));
    EXPECT_TRUE(m_log.Contains("Q2_PART_2"));
    std::vector<SQuestEntry> entries;
    m_log.GetEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].name, "DIARY");
}

TEST_F(QuestLog, GrowsByItsStepsAndRoundTrips)
{
    // Odd-numbered quests get a timer, so both forms of the timer field are saved.
    for (int i = 0; i < 101; ++i)
        m_log.AddQuest(testutil::Numbered("Q", i).c_str(), "T", i, i % 2 ? "TIMER" : "");
    // Capacity grows in steps of 20: 101 quests need 120 slots, and 11 entries need 20.
    EXPECT_EQ(m_log.GetQuests().capacity, 120u);
    for (int i = 0; i < 11; ++i)
        m_log.AddEntry(testutil::Numbered("E", i).c_str());
    EXPECT_EQ(m_log.Entries().capacity, 20u);
    m_log.AddPart("E1", "P");
    m_log.SetQuestFailed("Q3");

    CMemStream stream;
    m_log.SaveToStream(stream);
    const Bytes saved = Written(stream);
    // The chunk is a 4-byte version, then a 4-byte count and fixed records for each of entries,
    // quests and parts: 11 entries of 36 bytes, 101 quests of 104 bytes and one part of 64 bytes.
    EXPECT_EQ(saved.size(), 4 + 4 + 11 * 36 + 4 + 101 * 104 + 4 + 64u);
    CQuestLog loaded;
    CMemStream in;
    Fill(in, saved);
    ASSERT_NO_THROW(loaded.LoadFromStream(in));
    CMemStream again;
    loaded.SaveToStream(again);
    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(Written(again), saved);
    EXPECT_TRUE(loaded.FindQuest("Q3")->IsFailed());
    EXPECT_EQ(loaded.FindQuest("Q100")->number, 100);

    // Zero quests loaded: capacity 0, the next quest grows it by 20.
    CQuestLog empty;
    empty.Init();
    CMemStream none;
    empty.SaveToStream(none);
    CMemStream noneIn;
    Fill(noneIn, Written(none));
    // Loading into the same object replaces its 101 quests with none.
    ASSERT_NO_THROW(loaded.LoadFromStream(noneIn));
    EXPECT_EQ(loaded.GetQuests().capacity, 0u);
    loaded.AddQuest("Q", "T", 0, "");
    EXPECT_EQ(loaded.GetQuests().capacity, 20u);
}

TEST_F(QuestLog, RefusesDamagedChunksAndKeepsItsState)
{
    m_log.AddQuest("KEEP", "T", 1, "");
    CMemStream stream;
    m_log.SaveToStream(stream);
    const Bytes good = Written(stream);
    Bytes tooMany = good;
    // Byte 8 is the quest count, after the version and the zero entry count. Nine quests of 104
    // bytes each need 936 bytes.
    tooMany[8] = 9; // quest count 9, one record there
    // Dropping the last byte leaves only 3 bytes of the final 4-byte part count.
    const Bytes cut(good.begin(), good.end() - 1);
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"count past the bytes", tooMany, "quest count 9 needs 936 bytes"},
        {"cut short", cut, "4 bytes wanted, 3 left"},
        {"empty", Bytes{}, "4 bytes wanted, 0 left"},
    };
    for (const auto& c : cases)
    {
        CQuestLog log;
        log.AddQuest("KEEP", "T", 1, "");
        const std::string why = Refusal(log, c.bytes);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        // After each refusal, the KEEP quest added before the load is still there.
        EXPECT_NE(log.FindQuest("KEEP"), nullptr) << c.what;
    }
}

// A chunk of another version is named once and read with this layout; cut
// short as well, it is refused after the line, and the log keeps what it
// had. The check of a saved game reads it the same without a line.
TEST_F(QuestLog, AnotherVersionIsNamedAndReadOn)
{
    m_log.AddEntry("DIARY");
    m_log.AddQuest("Q7", "Q7_TITLE", 7, "T7");
    m_log.AddPart("DIARY", "DIARY_1");
    CMemStream stream;
    m_log.SaveToStream(stream);
    Bytes other = Written(stream);
    // The low byte of the version is 1 in this layout's 257. Setting it to 2 gives 258.
    other[0] = 2; // version 258
    const Bytes cut(other.begin(), other.end() - 1);
    const char* const line = "CQuestLog::LoadFromStream version check fail";
    const struct
    {
        const char* what;
        Bytes bytes;
        bool read;
    } cases[] = {
        {"another version", other, true},
        {"another version, cut short", cut, false},
        {"this version", Written(stream), true},
    };
    for (const auto& c : cases)
    {
        // A line equal to the one before is not written again: each case
        // begins with its own.
        g_ErrorLog.LogError("case: %s", c.what);
        // Only what is logged after this point counts for the case.
        const std::size_t before = ReadText("error.log").size();
        CMemStream check;
        Fill(check, c.bytes);
        if (c.read)
            EXPECT_NO_THROW(CQuestLog::CheckStream(check)) << c.what;
        else
            EXPECT_THROW(CQuestLog::CheckStream(check), CStreamError) << c.what;
        // CheckStream logs nothing in any case, whether it accepts the bytes or throws.
        EXPECT_EQ(ReadText("error.log").size(), before) << c.what;

        CQuestLog log;
        log.AddQuest("KEEP", "T", 1, "");
        const std::string why = Refusal(log, c.bytes);
        EXPECT_EQ(why.empty(), c.read) << c.what;
        if (!c.read)
        {
            // The message gives both the shortfall and the chunk's version against this one.
            EXPECT_NE(why.find("part count 1 needs 64 bytes, 63 left (its version is 258, not 257)"),
                      std::string::npos)
                << why;
        }
        const bool named = ReadText("error.log").find(line, before) != std::string::npos;
        // The version line is written only for the chunk whose first byte was changed.
        EXPECT_EQ(named, c.bytes[0] != 1) << c.what;
        // A load that succeeds replaces the log's contents, so KEEP is gone. A refused load keeps
        // it.
        EXPECT_EQ(log.FindQuest("KEEP") != nullptr, !c.read) << c.what;
        if (!c.read) continue;
        const SQuestRecord* quest = log.FindQuest("Q7");
        ASSERT_NE(quest, nullptr) << c.what;
        EXPECT_STREQ(quest->titleKey, "Q7_TITLE");
        EXPECT_EQ(quest->number, 7);
        EXPECT_STREQ(quest->timer, "T7");
        std::vector<std::string> parts;
        log.GetParts("DIARY", parts);
        EXPECT_EQ(parts, std::vector<std::string>{"DIARY_1"}) << c.what;
        EXPECT_NE(log.FindEntry("DIARY"), nullptr) << c.what;
    }
}

} // namespace

// The mission script manager: the name hash, the script cache, events and
// tasks, timers and their _TIMEOUT procedures, the message cap, balance and
// rating, nested runs and the mission stream.
#include "MissionTestUtil.h"
#include "ScriptTestUtil.h"

#include "common/Numbered.h"
#include "foundation/MemStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace missiontest;
using namespace scripttest;

using Mission = CMissionTest;

TEST(MissionNameHash, WeighsEachCharacterByItsPosition)
{
    // Weights start at 10 for the first character: 'A' (65) times 10 plus 'B' (66) times 11 gives
    // 1376.
    EXPECT_EQ(MissionNameHash("AB"), 65 * 10 + 66 * 11);
    EXPECT_EQ(MissionNameHash(""), 0);
    // Characters count as signed, so the byte 0xC0 counts as -64 and gives -640.
    EXPECT_EQ(MissionNameHash("\xC0"), -64 * 10); // signed characters
}

TEST_F(Mission, TheSixteenthScriptReplacesTheLeastRecentlyUsed)
{
    // Each script gets a distinct numbered name and a GO procedure that sets an event of that
    // name.
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = testutil::Numbered("S", i);
        Script(name, "PROC GO\n_SETEVENT(" + name + ")\nEND\n");
    }
    for (int i = 0; i < 15; ++i)
    {
        // engineTime stamps each load, so S0 to S14 are stamped 0 to 14.
        m_world.engineTime = i;
        ASSERT_NE(m_manager.MMLoadScript(testutil::Numbered("S", i).c_str(), 2), nullptr);
    }
    m_world.engineTime = 20;
    // Reloading S0 restamps it at 20, leaving S1, stamped 1, the least recently used; the pointer
    // is kept to show S0 stays cached.
    CStringPool* s0 = m_manager.MMLoadScript("S0", 2); // S1 is now the oldest
    m_world.engineTime = 21;
    // Loading S15 must take S1's slot.
    ASSERT_NE(m_manager.MMLoadScript("S15", 2), nullptr);
    std::vector<std::string> cached;
    for (int i = 0; i < CMMScriptManager::kCacheSize; ++i)
        cached.emplace_back(m_manager.CacheEntry(i).name);
    EXPECT_EQ(std::count(cached.begin(), cached.end(), "S1"), 0);
    EXPECT_EQ(std::count(cached.begin(), cached.end(), "S15"), 1);
    // The same pointer shows S0 was served from the cache, not loaded again.
    EXPECT_EQ(m_manager.MMLoadScript("S0", 2), s0);
    // The kind is part of the name; unknown kinds and missing files give null.
    EXPECT_EQ(m_manager.MMLoadScript("S0", 1), nullptr);
    EXPECT_EQ(m_manager.MMLoadScript("S0", 4), nullptr);
    // A missing file makes MMRunScript fail.
    EXPECT_FALSE(m_manager.MMRunScript("MISSING", 2, "GO"));
}

TEST_F(Mission, CompletingAQuestStampsItsTaskAndStopsItsTimer)
{
    m_manager.AddQuest("Q1");
    // Adding a quest sets its ".GET" event.
    EXPECT_TRUE(m_manager.CheckVar("Q1.GET"));
    m_world.clock = 2.0f;
    m_manager.StartTimer("Q1", "2");
    // A timer set for 2 hours fires at the current day plus two hours in days plus a fixed extra;
    // the quest's task takes the same time.
    const float fire = 2.0f + 2 * CMMScriptManager::kTimerDaysPerHour + CMMScriptManager::kTimerExtraDays;
    ASSERT_EQ(m_manager.Timers().size(), 1u);
    EXPECT_FLOAT_EQ(m_manager.Timers()[0].fireDay, fire);
    EXPECT_FLOAT_EQ(m_manager.Tasks()[0].time, fire);
    m_world.clock = 2.01f;
    m_world.sounds.clear();
    // Completing the quest plays the done sound, removes its timer, leaves no next timer (-1) and
    // restamps the task with the current clock 2.01.
    m_manager.SetEvent("Q1.COMPLETE");
    EXPECT_EQ(m_world.sounds, (std::vector<std::string>{"SND_I_JOB_DONE"}));
    EXPECT_TRUE(m_manager.Timers().empty());
    EXPECT_EQ(m_manager.NextTimer(), -1);
    EXPECT_FLOAT_EQ(m_manager.Tasks()[0].time, 2.01f);
    // A second COMPLETE for the same quest plays no sound.
    m_manager.SetEvent("Q1.COMPLETE");
    EXPECT_EQ(m_world.sounds.size(), 1u);
    // A FAIL event plays the failed sound even for Q2, which was never added.
    m_manager.SetEvent("Q2.FAIL");
    EXPECT_EQ(m_world.sounds.back(), "SND_I_JOB_FAILED");
    // An event that holds both words is both: the task fails and is done.
    m_world.sounds.clear();
    m_manager.SetEvent("Q3.FAILED.COMPLETE");
    EXPECT_EQ(m_world.sounds, (std::vector<std::string>{"SND_I_JOB_FAILED", "SND_I_JOB_DONE"}));
    // RemoveEvent drops only the named event; the quest's COMPLETE event stays.
    m_manager.RemoveEvent("Q1.GET");
    EXPECT_FALSE(m_manager.HasEvent("Q1", ".GET"));
    EXPECT_TRUE(m_manager.HasEvent("Q1", ".COMPLETE"));
}

// The timeout is the procedure that started the timer, with "_TIMEOUT".
TEST_F(Mission, ATimerRunsItsTimeoutProcedureOnce)
{
    // START starts T1, and both START_TIMEOUT and T1_TIMEOUT exist, so which one sets its event
    // shows how the timeout is chosen.
    Script("TIMED", "PROC START\n_STARTTIMER(T1,1)\nEND\nPROC START_TIMEOUT\n_SETEVENT(T1.EXPIRED)\nEND\n"
                    "PROC T1_TIMEOUT\n_SETEVENT(T1.BYNAME)\nEND\n");
    ASSERT_TRUE(m_manager.MMRunScript("TIMED", 2, "START"));
    ASSERT_EQ(m_manager.NextTimer(), 0);
    // Asked for one hour, the timer runs 10.5 game minutes longer.
    m_world.clock = 1.0f + (60.0f + 10.0f) / 1440.0f;
    m_manager.OnTimer();
    EXPECT_FALSE(m_manager.CheckVar("T1.EXPIRED"));
    m_world.clock = 1.0f + (60.0f + 11.0f) / 1440.0f;
    m_manager.OnTimer();
    EXPECT_TRUE(m_manager.CheckVar("T1.EXPIRED"));
    EXPECT_FALSE(m_manager.CheckVar("T1.BYNAME"));
    EXPECT_EQ(m_world.timerRuns, 1);
    EXPECT_TRUE(m_manager.Timers().empty());
    // A timer that fired is removed, so another tick runs nothing.
    m_manager.OnTimer();
    EXPECT_EQ(m_world.timerRuns, 1);

    // A saved game keeps no procedure: the timer's own name stands in.
    ASSERT_TRUE(m_manager.MMRunScript("TIMED", 2, "START"));
    // The manager is saved and reloaded into itself, so the timer that fires next comes from the
    // stream.
    CMemStream stream, in;
    m_manager.SaveToStream(stream);
    Fill(in, Written(stream));
    ASSERT_TRUE(m_manager.LoadFromStream(in));
    m_world.clock += 1.0f;
    m_manager.OnTimer();
    EXPECT_TRUE(m_manager.CheckVar("T1.BYNAME"));

    // The timer is there while its timeout runs, and gone after; one the
    // timeout starts anew stays.
    Script("NT", "PROC GO\n_STARTTIMER(NT.NEXTTASK,1)\nEND\nPROC GO_TIMEOUT\nIF(_TASKEXIST())\n{\n_SETEVENT("
                 "NOTIMER)\n}\n_STARTTIMER(NT.AGAIN,1)\nEND\n");
    ASSERT_TRUE(m_manager.MMRunScript("NT", 2, "GO"));
    m_world.clock += 1.0f;
    m_manager.OnTimer();
    EXPECT_FALSE(m_manager.CheckVar("NOTIMER"));
    // After the timeout only the timer it started, NT.AGAIN, remains; NT.NEXTTASK is gone.
    ASSERT_EQ(m_manager.Timers().size(), 1u);
    EXPECT_STREQ(m_manager.Timers()[0].name, "NT.AGAIN");
}

TEST_F(Mission, AtMostThirtyMessagesAreQueuedAndANewRunEmptiesThem)
{
    std::string source = "PROC MANY\n";
    // 31 info messages, one past the cap, then a journal entry.
    for (int i = 0; i < 31; ++i)
        source += testutil::Numbered("_INFO(M", i) + ")\n";
    source += "_JOURNAL(J)\nEND\nPROC ONE\n_QUEST(Q)\nEND\n";
    Script("MSG", source);
    ASSERT_TRUE(m_manager.MMRunScript("MSG", 2, "MANY"));
    EXPECT_EQ(m_manager.MessageCount(), 30);
    // M0 to M29 are kept in order; M30 and the journal's message are dropped.
    EXPECT_STREQ(m_manager.Message(29).key, "M29");
    EXPECT_EQ(m_manager.Journal(), (std::vector<std::string>{"J"})); // the name is kept, the message dropped
    // Running ONE starts a new run, which empties the queue before Q is added.
    ASSERT_TRUE(m_manager.MMRunScript("MSG", 2, "ONE"));
    EXPECT_EQ(MessageKeys(), (std::vector<std::string>{"Q"}));
    EXPECT_EQ(m_manager.Message(0).type, SMissionMessage::kQuest);
}

TEST_F(Mission, BalanceAndRatingGoToTheirKinds)
{
    // Both tracked entries land in slot 2, the 100 as income and the -30 as an expense of 30;
    // kinds -1 and 3 leave the other slots at zero.
    m_manager.AddBalance(100.0f, 0);
    m_manager.AddBalance(-30.0f, 1);
    m_manager.AddBalance(-5.0f, -1);
    m_manager.AddBalance(7.0f, 3); // no income of kind 3
    m_manager.AddRating(4.0f, 2);
    m_manager.AddRating(-4.0f, 2);
    const SMissionState& state = m_manager.State();
    EXPECT_FLOAT_EQ(state.income[2], 100.0f);
    EXPECT_FLOAT_EQ(state.expense[2], 30.0f);
    EXPECT_FLOAT_EQ(state.income[0] + state.income[1] + state.expense[0] + state.expense[1] + state.expense[3], 0.0f);
    // After +4 and -4 for kind 2, rating[2] still reads 4.
    EXPECT_FLOAT_EQ(state.rating[2], 4.0f);
    // Money takes all four amounts: 100 - 30 - 5 + 7 = 72.
    EXPECT_FLOAT_EQ(m_world.money, 72.0f);
    // Six messages, one per balance and rating call, with the sign kept in the value (-30).
    ASSERT_EQ(m_manager.MessageCount(), 6);
    EXPECT_EQ(m_manager.Message(1).type, SMissionMessage::kBalance);
    EXPECT_EQ(m_manager.Message(1).value, -30);
    EXPECT_EQ(m_manager.Message(5).type, SMissionMessage::kRating);
}

TEST_F(Mission, ANestedRunLeavesTheOuterRunWhereItWas)
{
    // OUTER queues A, ejects, enters the special action through _PROCESS(1), queues B because the
    // action returns 1, starts timer AFTER and queues C.
    Script("OUTER", "PROC START\n_INFO(A)\n_EJECT()\nIF(_PROCESS(1))\n{\n_INFO(B)\n}\n_STARTTIMER(AFTER,1)\n_INFO(C)\nEND\n");
    Script("INNER", "PROC GO\n_INFO(I1)\nIF(X)\n{\n_INFO(NEVER)\n}\n_INFO(I2)\nEND\n", ".inf");
    for (int i = 0; i < 15; ++i)
        Script(testutil::Numbered("F", i), "PROC GO\nEND\n");
    // The action runs INNER as kind 3 and pushes fifteen other scripts through the cache while
    // OUTER is still running.
    m_world.specialAction = [this](int) {
        // The nested run, and fifteen other scripts through the cache: the
        // running outer script must stay.
        EXPECT_TRUE(m_manager.MMRunScript("INNER", 3, "GO"));
        for (int i = 0; i < 15; ++i)
            m_manager.MMLoadScript(testutil::Numbered("F", i).c_str(), 2);
        return 1;
    };
    ASSERT_TRUE(m_manager.MMRunScript("OUTER", 2, "START"));
    // INNER's messages land between A and B; NEVER is absent because its condition is not true.
    EXPECT_EQ(MessageKeys(), (std::vector<std::string>{"A", "I1", "I2", "B", "C"}));
    ASSERT_NE(m_manager.FindTimer("AFTER"), nullptr);
    // The timer started after the nested run belongs to OUTER with kind 2, so the nested run did
    // not leave its own script as the running one.
    EXPECT_STREQ(m_manager.FindTimer("AFTER")->script, "OUTER");
    EXPECT_EQ(m_manager.FindTimer("AFTER")->kind, 2);
    // Nesting back at zero and the eject flag still set show the outer run's state came through
    // the nested run.
    EXPECT_EQ(m_manager.Nesting(), 0);
    EXPECT_TRUE(m_manager.m_bEject);
}

TEST_F(Mission, RunsNestOnlySoDeep)
{
    Script("SELF", "PROC GO\n_PROCESS(1)\nEND\n");
    int depth = 0;
    // Each action runs SELF again, which calls the action again, so runs nest until the manager
    // refuses.
    m_world.specialAction = [&](int) {
        ++depth;
        return m_manager.MMRunScript("SELF", 2, "GO") ? 1 : 0;
    };
    // The outermost run still reports success.
    EXPECT_TRUE(m_manager.MMRunScript("SELF", 2, "GO"));
    // The action ran kMaxNesting times before the refusal, which the error log records with its
    // depth.
    EXPECT_EQ(depth, CMMScriptManager::kMaxNesting);
    EXPECT_NE(ReadText("error.log").find("runs nested 16 deep"), std::string::npos);
}

TEST_F(Mission, HourlyProceduresMessageEventsAndMissionNames)
{
    Script("CLOCK", "PROC EACHHOUR\n_INFO(TICK)\nEND\n", ".scr");
    // RunEachHour runs the named script's EACHHOUR procedure, which queues TICK.
    ASSERT_TRUE(m_manager.RunEachHour("clock.scr"));
    // Each queued message key gains ".READ" as an event, so TICK gives TICK.READ.
    m_manager.AddQueuedMessageEvents(".READ");
    EXPECT_TRUE(m_manager.CheckVar("TICK.READ"));
    m_manager.SetMissionName("Convoy");
    CXAnsiString text("%NAME: %RATINGNAME");
    m_manager.UpdateXStringWithNames(text);
    EXPECT_STREQ(text.GetText(), "Convoy: "); // no text database: no name
    // Reset restores the default mission name, clears all events and empties the cache.
    m_manager.Reset();
    EXPECT_EQ(m_manager.MissionName(), "Unnamed");
    EXPECT_EQ(m_manager.Events().GetCount(), 0u);
    EXPECT_EQ(m_manager.CacheEntry(0).lines, nullptr);
}

// The mission stream of each version the reader accepts, and damaged ones.
TEST_F(Mission, StreamRoundTripsAndRefusesDamage)
{
    m_manager.SetMissionName("Sample");
    m_manager.AddQuest("Q1");
    m_manager.StartTimer("Q1", "5");
    m_manager.AddJournalName("Q1_PART1");
    m_manager.AddBalance(10.0f, 0);
    m_manager.m_iDifficulty = 3;
    CMemStream stream;
    m_manager.SaveToStream(stream);
    const Bytes saved = Written(stream);

    CMMScriptManager loaded;
    CMemStream in;
    Fill(in, saved);
    ASSERT_TRUE(loaded.LoadFromStream(in));
    CMemStream again;
    loaded.SaveToStream(again);
    // Loaded and saved again, the bytes match the first save exactly.
    EXPECT_EQ(Written(again), saved);
    EXPECT_EQ(loaded.MissionName(), "Sample");
    EXPECT_TRUE(loaded.CheckVar("Q1.GET"));
    EXPECT_EQ(loaded.NextTimer(), 0);
    // Loading also sets the global difficulty.
    EXPECT_EQ(g_iDifficulty, 3);

    // Version 255 has no difficulty; the oldest form starts with the name length.
    Bytes v255(saved.begin(), saved.end() - 4);
    // The last four bytes hold the difficulty and the first four the version, written lowest byte
    // first; dropping the tail and writing 255, 0 makes a version 255 stream.
    v255[0] = 255;
    v255[1] = 0;
    Bytes oldest(saved.begin() + 4, saved.end() - 4);
    for (const Bytes& older : {v255, oldest})
    {
        CMMScriptManager m;
        CMemStream s;
        Fill(s, older);
        EXPECT_TRUE(m.LoadFromStream(s));
        // Streams without a difficulty load with difficulty 1.
        EXPECT_EQ(m.m_iDifficulty, 1);
        EXPECT_EQ(m.Timers().size(), 1u);
    }

    Bytes newer = saved;
    newer[0] = 3; // 259
    newer[1] = 1;
    Bytes longName = saved;
    // The name length is read lowest byte first from byte 4: "Sample" stores 6, 0, and a high byte
    // of 0xFF makes 0xFF06, that is 65286.
    longName[5] = 0xFF;
    Bytes cut(saved.begin(), saved.end() - 5);
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"unknown version", newer, "version 259, at most 258 known"},
        {"name past the end", longName, "mission name of 65286 bytes"},
        {"cut short", cut, "bytes wanted"},
    };
    for (const auto& c : cases)
    {
        CMemStream s;
        Fill(s, c.bytes);
        // Each refusal must leave the manager as it was, with the name still "Sample", and write
        // its reason to error.log.
        EXPECT_FALSE(m_manager.LoadFromStream(s)) << c.what;
        EXPECT_EQ(m_manager.MissionName(), "Sample") << c.what;
        EXPECT_NE(ReadText("error.log").find(c.reason), std::string::npos) << c.what;
    }
}

} // namespace

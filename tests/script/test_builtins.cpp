// The game scripts' built-in functions that need no world: results,
// variables, nested procedures, the quest log, the radar and the game flow
// through the call table, each called from a script.
#include "BuiltInTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using builtintest::g_seam;

// The fixture adds nothing. Call, Results, LastResult, Log, Logged, m_manager and m_quest all come
// from CBuiltInTest.
class BuiltIns : public builtintest::CBuiltInTest
{
};

TEST_F(BuiltIns, ResultsOfEachType)
{
    // Each case gives a built-in's number and arguments, then the result type, text and value it
    // should add. withScript says whether the result must carry the calling script's name.
    const struct
    {
        int number;
        std::vector<std::string> args;
        int type;
        const char* text;
        int value;
        bool withScript;
    } cases[] = {
        {1, {"CONSOLE"}, 3, "CONSOLE", 0, true},   {32, {"VITAL"}, 2, "VITAL", 0, true},
        {37, {"MESSAGE"}, 1, "MESSAGE", 0, true},  {38, {"PLAIN"}, 0, "PLAIN", 0, false},
        {18, {"GROUP_A"}, 5, "GROUP_A", 0, false}, {20, {}, 5, "ALL", 0, false},
        {19, {"SIX"}, 6, "SIX", 0, false},         {67, {"42"}, 10, "", 42, false},
    };
    for (const auto& c : cases)
    {
        // Results are reset and slot 0 is zeroed before every case, so fields left by the previous
        // case cannot make a check pass.
        m_manager->ResetResults();
        // The memset covers only sizeof one SScriptResult, so it clears the first slot alone.
        std::memset(m_manager->GetResults()->m_Results, 0, sizeof(SScriptResult));
        // Each case calls from its own script name ("results1", "results32", ...), so a matching
        // script field shows which call wrote it.
        const std::string script = "results" + std::to_string(c.number);
        Call(c.number, true, c.args, script.c_str());
        ASSERT_EQ(Results().m_iResultCount, 1) << c.number;
        const SScriptResult& r = Results().m_Results[0];
        EXPECT_EQ(r.type, c.type) << c.number;
        EXPECT_STREQ(r.text, c.text) << c.number;
        EXPECT_EQ(r.value, c.value) << c.number;
        EXPECT_STREQ(r.script, c.withScript ? script.c_str() : "") << c.number;
    }

    // A mech's speech: the text in the first 64 characters, the mech after.
    Call(84, true, {"MECH_7", std::string(80, 'w')});
    // The 80-character speech is cut to 63 characters so that its terminator fits within the first
    // 64 bytes. The mech's id then starts at byte 64.
    EXPECT_EQ(LastResult().type, 11);
    EXPECT_EQ(std::string(LastResult().text), std::string(63, 'w'));
    EXPECT_STREQ(LastResult().text + 64, "MECH_7");
    // Built-in 87 with no arguments adds no result and logs nothing.
    Call(87, true, {});
    EXPECT_EQ(Results().m_iResultCount, 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(BuiltIns, TheTwoHundredFiftySixthResultIsRefused)
{
    // 254 results added directly, plus the one from built-in 1, reach 255, the most the array
    // accepts.
    for (int i = 0; i < 254; ++i)
        ASSERT_TRUE(m_manager->AddResult(3, "filler", 0, false));
    Call(1, true, {"LAST"});
    EXPECT_EQ(Results().m_iResultCount, 255);
    EXPECT_STREQ(LastResult().text, "LAST");
    EXPECT_EQ(Log(), "");
    // The 256th attempt, through built-in 37, leaves both the count and the last text unchanged
    // and logs one line.
    Call(37, true, {"ONE_TOO_MANY"});
    EXPECT_EQ(Results().m_iResultCount, 255);
    EXPECT_STREQ(LastResult().text, "LAST");
    EXPECT_TRUE(Logged("Script: Text array override"));
}

TEST_F(BuiltIns, VariablesAreRemovedByZeroAndByTheEmptyText)
{
    // Built-in 4 sets an integer variable and, called for text, answers the empty string. Built-in
    // 5 reads the variable back.
    EXPECT_EQ(Call(4, true, {"COUNT", "5"}), "");
    EXPECT_EQ(Call(5, false, {"COUNT"}), "5");
    Call(4, true, {"COUNT", "-2"});
    EXPECT_EQ(Call(5, false, {"COUNT"}), "-2");
    // Setting COUNT a second time replaced its entry instead of adding another.
    ASSERT_EQ(m_manager->IntVars().size(), 1u);
    // Setting 0 removes the entry. A missing variable also reads as "0", so a script cannot tell a
    // removed variable from one holding zero.
    Call(4, true, {"COUNT", "0"});
    EXPECT_TRUE(m_manager->IntVars().empty());
    EXPECT_EQ(Call(5, false, {"COUNT"}), "0");
    // Setting 0 on a name never set creates nothing.
    Call(4, true, {"NEVER_SET", "0"});
    EXPECT_TRUE(m_manager->IntVars().empty());

    Call(26, true, {"WHO", "SAMPLE_HALL"});
    EXPECT_EQ(Call(27, true, {"WHO"}), "SAMPLE_HALL");
    // Built-ins 26 and 27 set and read a text variable. A 40-character value comes back cut to 31
    // characters.
    Call(26, true, {"WHO", std::string(40, 'n')});
    EXPECT_EQ(Call(27, true, {"WHO"}), std::string(31, 'n'));
    // The empty text removes the text variable, and reading it afterwards gives "".
    Call(26, true, {"WHO", ""});
    EXPECT_TRUE(m_manager->StrVars().empty());
    EXPECT_EQ(Call(27, true, {"WHO"}), "");
    EXPECT_EQ(Log(), "");
}

TEST_F(BuiltIns, ANestedProcedureHandsTheScriptNameBack)
{
    // inner.P sets timer T; outer.Run calls inner.P, then sets timer U.
    {
        // inner.bin holds procedure P(OBJECT), whose body is one call of built-in 16 with "T", "1"
        // and its own OBJECT.
        CCodeTreeBuilder b;
        SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, 1);
        SScriptSymbol* p = b.Proc("P", DT_INT);
        b.SetRoot(b.List({b.ProcDecl(
            p, {object}, b.List({b.Oper(16, DT_CHAR, {b.Str("T"), b.Str("1"), b.Ident(object)})}))}));
        // Compiled scripts go to Data\Bin under the fixture's folder as <name>.bin, where
        // RunScriptProc and built-in 25 find them by name.
        ASSERT_TRUE(WriteScriptFile((m_dir / "Data" / "Bin" / "inner.bin").string(), b.Bytes()));
    }
    CCodeTreeBuilder b;
    SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, 1);
    SScriptSymbol* run = b.Proc("Run", DT_INT);
    b.SetRoot(b.List({b.ProcDecl(run, {object},
                                 b.List({b.Oper(25, DT_CHAR, {b.Str("inner"), b.Str("P"), b.Str("HALL")}),
                                         b.Oper(16, DT_CHAR, {b.Str("U"), b.Str("2"), b.Str("GATE")})}))}));
    ASSERT_TRUE(WriteScriptFile((m_dir / "Data" / "Bin" / "outer.bin").string(), b.Bytes()));
    // outer.Run calls built-in 25 with script "inner", procedure "P" and object "HALL", then
    // built-in 16 with "U", "2" and "GATE".
    m_manager->RunScriptProc("outer", "Run", "X", false, nullptr);
    ASSERT_NE(m_manager->FindTimer("T"), nullptr);
    ASSERT_NE(m_manager->FindTimer("U"), nullptr);
    // Timer T was set while inner ran, so it carries "inner", and the object handed down by outer
    // reached inner's OBJECT.
    EXPECT_STREQ(m_manager->FindTimer("T")->script, "inner");
    EXPECT_STREQ(m_manager->FindTimer("T")->object, "HALL");
    // U was set after the nested call returned, so it carries "outer": the running script's name
    // was restored when inner finished.
    EXPECT_STREQ(m_manager->FindTimer("U")->script, "outer");
    EXPECT_STREQ(m_manager->GetScriptName(), "outer");
    // Built-in 33 with the timer's name and object removes timer U.
    Call(33, true, {"U", "GATE"});
    EXPECT_EQ(m_manager->FindTimer("U"), nullptr);
    EXPECT_EQ(Log(), "");

    // A procedure that calls itself this way ends ten calls deep, with one
    // line, and the caller's name comes back.
    {
        // loop.Again calls built-in 25 on itself with its own object, so it has no end of its own
        // and only the script stack stops it.
        CCodeTreeBuilder loop;
        SScriptSymbol* o = loop.Var("OBJECT", DT_CHAR, nullptr, 1);
        SScriptSymbol* again = loop.Proc("Again", DT_INT);
        loop.SetRoot(loop.List({loop.ProcDecl(
            again, {o}, loop.List({loop.Oper(25, DT_CHAR, {loop.Str("loop"), loop.Str("Again"), loop.Ident(o)})}))}));
        ASSERT_TRUE(WriteScriptFile((m_dir / "Data" / "Bin" / "loop.bin").string(), loop.Bytes()));
    }
    // The chain starts from a script named "caller", and that is the name expected once the stack
    // refuses the next call.
    Call(25, true, {"loop", "Again", "X"}, "caller");
    EXPECT_TRUE(Logged("SCRIPT: script stack full, procedure 'Again' of 'loop' not run"));
    EXPECT_STREQ(m_manager->GetScriptName(), "caller");
}

// A script running one of its own procedures (or itself) through the host
// goes on with its next statement afterwards, each way.
TEST_F(BuiltIns, AScriptCallingItselfThroughTheHostGoesOn)
{
    // Built-in 25 runs a named procedure of a script; built-in 3 is given only a script name. Both
    // rows call back into the script that is running.
    const struct
    {
        const char* name;
        int number;
    } rows[] = {{"procedure", 25}, {"script", 3}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The row name goes into the script and variable names, so the two rows share no file and
        // no variable.
        const std::string script = std::string("self_") + row.name;
        const std::string innerVar = "INNER_" + script, afterVar = "AFTER_" + script;
        CCodeTreeBuilder b;
        SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, 1);
        SScriptSymbol* run = b.Proc("Run", DT_INT);
        SScriptSymbol* inner = b.Proc("Inner", DT_INT);
        CTreeNode* call = row.number == 25
                              ? b.Oper(25, DT_CHAR, {b.Str(script.c_str()), b.Str("Inner"), b.Ident(object)})
                              : b.Oper(3, DT_CHAR, {b.Str(script.c_str())});
        // Inner sets INNER_<script> to 1. Run makes the self-call and then sets AFTER_<script> to
        // 1, so that variable exists only if Run went on after the call.
        b.SetRoot(b.List(
            {b.ProcDecl(inner, {object}, b.List({b.Oper(4, DT_CHAR, {b.Str(innerVar.c_str()), b.Str("1")})})),
             b.ProcDecl(run, {object},
                        b.List({call, b.Oper(4, DT_CHAR, {b.Str(afterVar.c_str()), b.Str("1")})}))}));
        ASSERT_TRUE(WriteScriptFile((m_dir / "Data" / "Bin" / (script + ".bin")).string(), b.Bytes()));
        m_manager->RunScriptProc(script.c_str(), "Run", "X", false, nullptr);
        // Only the built-in 25 row names Inner, so INNER is checked for that row alone.
        if (row.number == 25)
        {
            EXPECT_EQ(m_manager->GetVar(innerVar.c_str()), 1);
        }
        EXPECT_EQ(m_manager->GetVar(afterVar.c_str()), 1);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(BuiltIns, QuestLogThroughScripts)
{
    // Built-in 47 creates quest Q1 with title Q1_TITLE, number 3 and timer Q1_TIMER, as FindQuest
    // then shows.
    Call(47, true, {"Q1", "Q1_TITLE", "3", "Q1_TIMER"});
    ASSERT_NE(m_quest.FindQuest("Q1"), nullptr);
    EXPECT_EQ(m_quest.FindQuest("Q1")->number, 3);
    EXPECT_STREQ(m_quest.FindQuest("Q1")->timer, "Q1_TIMER");
    // These answers are read right after Q1 is created: 53 answers 1 for Q1, and 51, 52 and 46
    // answer 0 until the steps below.
    const struct
    {
        int number;
        const char* id;
        const char* answer;
    } before[] = {{53, "Q1", "1"}, {51, "Q1", "0"}, {52, "Q1", "0"}, {53, "Q2", "0"}, {46, "E1", "0"}};
    for (const auto& c : before)
        EXPECT_EQ(Call(c.number, false, {c.id}), c.answer) << c.number << " " << c.id;

    // Parts go under the journal entry of the same name.
    Call(2, true, {"Q1"});
    // After built-in 2 on Q1, built-in 46 answers 1 for it.
    EXPECT_EQ(Call(46, false, {"Q1"}), "1");
    Call(50, true, {"Q1", "Q1_PART1"});
    // Built-in 50 adds a part under Q1 and reports it as a result of type 4 carrying the part's
    // name.
    EXPECT_EQ(LastResult().type, 4);
    EXPECT_STREQ(LastResult().text, "Q1_PART1");
    // The count is kept so the next call can be shown to add no result for an entry that does not
    // exist.
    const int results = Results().m_iResultCount;
    Call(50, true, {"NO_SUCH_ENTRY", "PART"}); // no entry: no result
    EXPECT_EQ(Results().m_iResultCount, results);

    // Built-in 48 on Q1 turns 51's answer to 1; built-in 49 on Q2 turns 52's answer to 1.
    Call(48, true, {"Q1"});
    EXPECT_EQ(Call(51, false, {"Q1"}), "1");
    Call(47, true, {"Q2", "Q2_TITLE", "0", ""});
    Call(49, true, {"Q2"});
    EXPECT_EQ(Call(52, false, {"Q2"}), "1");

    Call(2, true, {"E1"});
    EXPECT_EQ(LastResult().type, 4);
    EXPECT_STREQ(LastResult().text, "E1");
    EXPECT_EQ(Call(46, false, {"E1"}), "1");
    // The states are set in this order on entry E1. "1" and "2" are stored as given, while "3",
    // the empty text and "12" all leave 0. The "2" after "" shows a later valid state is taken
    // again.
    const struct
    {
        const char* state;
        int expected;
    } states[] = {{"1", 1}, {"2", 2}, {"3", 0}, {"", 0}, {"2", 2}, {"12", 0}};
    for (const auto& s : states)
    {
        Call(83, true, {"E1", s.state});
        ASSERT_NE(m_quest.FindEntry("E1"), nullptr);
        EXPECT_EQ(m_quest.FindEntry("E1")->state, s.expected) << '"' << s.state << '"';
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(BuiltIns, RadarRatingAndGameFlowGoThroughTheCallTable)
{
    // A case gives the built-in's number and arguments, and the seam entries it must produce
    // joined by "; ". text defaults to true. answer is checked only when it is not null.
    const struct
    {
        int number;
        std::vector<std::string> args;
        const char* call;
        bool text = true;
        const char* answer = nullptr; // null: not looked at
    } cases[] = {
        {8, {"SAMPLE_HALL", "1"}, "clear target; mark SAMPLE_HALL 1"},
        {8, {"SAMPLE_HALL", "0"}, "clear target; mark SAMPLE_HALL 0"},
        {8, {"SAMPLE_HALL"}, "clear target; mark SAMPLE_HALL 0"},
        {8, {"", "1"}, "clear target"},
        {89, {"SAMPLE_HALL"}, "unmark SAMPLE_HALL"},
        {7, {"2", "5"}, "rating 0 5"},
        {7, {"3", "-4"}, "rating 2 -4"},
        {7, {"4", "1"}, "rating 1 1"},
        {66, {"NORTH", "GATE_1"}, "travel NORTH.mmp GATE_1"},
        {94, {}, "end 10"},
        {95, {"FINALE", "1"}, "video FINALE now"},
        {95, {"", "0"}, "video "},
        {85, {"NORTH", "0"}, "key NORTH one more"},
        {85, {"NORTH", "2"}, "key NORTH given"},
        {86, {"NORTH"}, "has key NORTH", false, "1"},
        {86, {"SOUTH"}, "has key SOUTH", false, "0"},
        {90, {"0"}, "level 2", false, "4"},
        {90, {"1"}, "level 1", false, "3"},
        {90, {"2"}, "level 0", false, "2"},
    };
    for (const auto& c : cases)
    {
        // The seam is emptied before each case, so only this call's entries are joined and
        // compared.
        g_seam.clear();
        const std::string answer = Call(c.number, c.text, c.args);
        std::string calls;
        // The first entry gets no separator; the ones after it get "; ".
        for (const std::string& call : g_seam)
            calls += (calls.empty() ? "" : "; ") + call;
        EXPECT_EQ(calls, c.call);
        if (c.answer)
        {
            EXPECT_EQ(answer, c.answer) << c.call;
        }
    }
    // A key given is reported to the player with its location and number.
    EXPECT_EQ(LastResult().type, 12);
    // The last result still comes from the row that gives key NORTH with count 2. The rows after
    // it are called for a number, and the test expects them to add no result.
    EXPECT_STREQ(LastResult().text, "NORTH");
    EXPECT_EQ(LastResult().value, 2);
    g_seam.clear();
    // Kind 3 answers "0" and reaches no seam entry.
    EXPECT_EQ(Call(90, false, {"3"}), "0"); // no such kind: nothing asked
    EXPECT_TRUE(g_seam.empty());
    EXPECT_EQ(Log(), "");

    // Without the folder that fills an entry: one line, nothing done.
    g_ScriptGameCalls = SScriptGameCalls{};
    // With the call table emptied, each built-in that needs an entry logs its "not available" line
    // and reaches no seam. Built-in 86 then answers "0".
    g_seam.clear();
    Call(8, true, {"SAMPLE_HALL", "1"});
    Call(94, true, {});
    EXPECT_TRUE(g_seam.empty());
    EXPECT_TRUE(Logged("SCRIPT: radar is not available"));
    EXPECT_TRUE(Logged("SCRIPT: game cycle is not available"));
    EXPECT_EQ(Call(86, false, {"NORTH"}), "0");
    EXPECT_TRUE(Logged("SCRIPT: location records is not available"));
}

TEST_F(BuiltIns, RandomNumbersAndNumbersWithoutABuiltIn)
{
    // Built-in 24 answers 0 for bounds 0 and 1. For 7, each of the 20 draws must lie in 0..6.
    EXPECT_EQ(Call(24, false, {"0"}), "0");
    EXPECT_EQ(Call(24, false, {"1"}), "0");
    for (int i = 0; i < 20; ++i)
    {
        const int n = std::stoi(Call(24, false, {"7"}));
        EXPECT_TRUE(n >= 0 && n < 7) << n;
    }
    // Numbers no built-in has answer nothing, silently.
    for (int number : {0, 35, 73, 75, 96, 104})
    {
        // A number no built-in has answers "" when called for text and "0" when called for a
        // number.
        EXPECT_EQ(Call(number, true, {"A"}), "") << number;
        EXPECT_EQ(Call(number, false, {"A"}), "0") << number;
    }
    EXPECT_EQ(Log(), "");
    // 41 names no mech to take a group back from.
    Call(41, true, {});
    // Built-in 41 called with no arguments has no mech to act on and logs that.
    EXPECT_TRUE(Logged("SCRIPT: built-in 41 names no mech"));
}

} // namespace

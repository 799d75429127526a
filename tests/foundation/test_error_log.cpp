/*
 * Tests the error logger through the global g_ErrorLog: error and debug lines, the exception trace
 * that XTRACE scopes build, repeat suppression, escaping of raw bytes, reserved room and extra
 * named files. The fixture points the logger at a fresh directory for each test. Lines reads a log
 * file back, and Message checks and strips the time prefix that error lines carry and that debug
 * lines and plain LogToFile lines lack. The trace is shared state. XTRACE adds its name when an
 * exception unwinds its scope and nothing on a normal exit, and FlushTrace writes the collected
 * path as one error line and resets it. Tests that move the current or log directory put it back
 * before they read files.
 */
#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"

#include "platform/File.h"
#include "platform/Time.h"

#include "common/LogDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{

// Points the global logger at a fresh directory for each test.
class ErrorLog : public testutil::CLogDirTest
{
protected:
    // Reads a file from the fixture's directory line by line, without line endings. A file that
    // does not exist gives an empty vector, which tests use to show that nothing was written.
    std::vector<std::string> Lines(const char* name) const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_dir / name);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The message of an error line, after its date prefix
    // "%2d-%2d-%4d %2d:%2d:%2d:%3d ": each 'd' field a number right-aligned
    // in its width, blanks only before its digits.
    static std::string Message(const std::string& line)
    {
        // Each 'd' is one digit-or-blank position and every other character must match exactly, so
        // the field widths are 2, 2, 4, 2, 2, 2 and 3.
        static const std::string shape = "dd-dd-dddd dd:dd:dd:ddd ";
        bool ok = line.size() >= shape.size();
        bool digits = false; // within a field, once its first digit came
        for (std::size_t i = 0; ok && i < shape.size(); ++i)
        {
            const char c = line[i];
            const bool digit = c >= '0' && c <= '9';
            if (shape[i] != 'd')
            {
                // A separator is accepted only after its field had at least one digit, so an
                // all-blank field before "-" fails.
                ok = c == shape[i] && digits;
                digits = false;
                continue;
            }
            // Within a field a blank is allowed only before the first digit: " 5" passes, but "5 "
            // fails because the flag is already set after the 5.
            ok = digit || (c == ' ' && !digits);
            digits = digits || digit;
        }
        // On a malformed prefix the test fails but the whole line is returned, so the comparison
        // that follows prints it unchanged.
        EXPECT_TRUE(ok) << line;
        return ok ? line.substr(shape.size()) : line;
    }

};

struct CInner
{
    static void Fail()
    {
        // Nothing enters the trace on entry; the name is appended as the exception leaves this
        // scope, so the inner name comes first in the path.
        XTRACE("CInner::Fail");
        throw std::runtime_error("boom");
    }
};

struct COuter
{
    static void Call()
    {
        XTRACE("COuter::Call");
        CInner::Fail();
    }
};

TEST_F(ErrorLog, NestedFailureWritesOneTracedLine)
{
    try
    {
        COuter::Call();
    }
    catch (...)
    {
        // FlushTrace writes the collected path as a single error line and resets the trace to its
        // start.
        g_ErrorLog.FlushTrace();
    }
    const auto lines = Lines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]), "EXCEPTION:->CInner::Fail->COuter::Call");

    char trace[64];
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "EXCEPTION:");
}

// An exception stopped before it passed a traced method still leaves its
// line: the trace's bare start.
TEST_F(ErrorLog, AnEmptyTraceWritesItsStart)
{
    // No traced scope was crossed, so the flush writes only the start "EXCEPTION:".
    g_ErrorLog.FlushTrace();
    const auto lines = Lines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]), "EXCEPTION:");
}

TEST(ErrorTime, NumbersAreRightAlignedInTheirWidths)
{
    // Each case pairs a time with the prefix it must produce. The third member of plat::SystemTime
    // does not appear in the prefix, and the fourth is its first field.
    const struct
    {
        plat::SystemTime time;
        const char* prefix;
    } cases[] = {
        {{2004, 3, 5, 5, 9, 7, 3, 45}, " 5- 3-2004  9: 7: 3: 45 "},
        {{2026, 12, 4, 10, 23, 59, 58, 999}, "10-12-2026 23:59:58:999 "},
    };
    // The fields are day-month-year, then hour, minute, second and milliseconds, each padded with
    // blanks to its width: 9 becomes " 9" and 45 becomes " 45".
    for (const auto& c : cases)
        EXPECT_EQ(FormatErrorTime(c.time), c.prefix);
}

// Paths as the engine joined them: the message text is written unchanged.
TEST_F(ErrorLog, JoinedPathsAreWrittenAsGiven)
{
    // Backslashes in the arguments stay single in the message; only EscapeForLog doubles them.
    g_ErrorLog.LogError("file '%s' and %s, \"%s\", %s", "/home/x/game\\Data\\a.tm", "Data\\b.tm",
                        "/home/x/game\\DATA\\CONFIG\\cfg.ini", "/key\\x01\\x02");
    const auto lines = Lines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]),
              "file '/home/x/game\\Data\\a.tm' and Data\\b.tm, \"/home/x/game\\DATA\\CONFIG\\cfg.ini\", "
              "/key\\x01\\x02");
}

// A name taken from a damaged database row and printed as it is: its raw
// control bytes come out escaped in both logs, the path as given, the
// code page's letters and signs (dash, guillemets, numero)
// and the named file's own lines untouched.
TEST_F(ErrorLog, RawBytesOfAMessageAreEscaped)
{
    const char* damaged = "/home/x/game\\Data\\Models\\\x01\x98\x9A\xFF\x07ion.mdl";
    g_ErrorLog.LogError("Model %s I = '%s' not found", damaged, "MOD_\xD1\x1B");
    g_ErrorLog.LogDebug("\xCC\xEE\xE4\xE5\xEB\xE8 \xAB%s\xBB \x97 \xB9", "\x7F");
    const auto errors = Lines("error.log");
    ASSERT_EQ(errors.size(), 1u);
    // Control bytes become four-character \xNN escapes and 0x98 is escaped too, while 0x9A, 0xFF
    // and 0xD1 pass through unchanged.
    EXPECT_EQ(
        Message(errors[0]),
        "Model /home/x/game\\Data\\Models\\\\x01\\x98\x9A\xFF\\x07ion.mdl I = 'MOD_\xD1\\x1B' not found");
    const auto debug = Lines("debug.log");
    ASSERT_EQ(debug.size(), 1u);
    // The debug line has no time prefix. Only the argument's 0x7F is escaped, and the high bytes
    // of the format string itself are kept.
    EXPECT_EQ(debug[0], "\xCC\xEE\xE4\xE5\xEB\xE8 \xAB\\x7F\xBB \x97 \xB9");

    const std::string old = plat::GetCurrentDirectory();
    // LogToFile resolves the bare name against the current directory, so the test moves there and
    // moves back before reading.
    ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
    g_ErrorLog.LogToFile(false, "names.log", "%s", "\xAB\x01\xBB");
    plat::SetCurrentDirectory(old.c_str());
    const auto own = Lines("names.log");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0], "\xAB\x01\xBB");
}

TEST(EscapeForLog, FileBytesAreShownEscaped)
{
    EXPECT_EQ(EscapeForLog("Key=Value 1"), "Key=Value 1");
    // The explicit length keeps the embedded NUL. NUL, newline and the other control bytes become
    // \xNN, a backslash is doubled and a quote gets a backslash in front.
    EXPECT_EQ(EscapeForLog(std::string_view("a\0\x01\n\x98\x7F\\\"", 8)),
              "a\\x00\\x01\\x0A\\x98\\x7F\\\\\\\"");
    // The code page's letters are text: "Ёжик" in 1251.
    EXPECT_EQ(EscapeForLog("\xA8\xE6\xE8\xEA"), "\xA8\xE6\xE8\xEA");
    // The second argument caps the shown length: three characters are kept and "..." marks the
    // cut.
    EXPECT_EQ(EscapeForLog("abcdef", 3), "abc...");
}

TEST_F(ErrorLog, ScopeLeftNormallyAddsNothing)
{
    {
        XTRACE("CQuiet::Run");
    }
    char trace[64];
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "EXCEPTION:");
}

TEST_F(ErrorLog, RepeatsAreSuppressedUntilSomethingElseIsWritten)
{
    g_ErrorLog.LogError("same %d", 1);
    // The formatted text equals the line just written, so this call is dropped.
    g_ErrorLog.LogError("same %d", 1);
    g_ErrorLog.LogError("other");
    // This differs from "other", the last line written, so it is written even though it equals an
    // earlier line.
    g_ErrorLog.LogError("same 1");
    // A written debug line also clears the memory of the last error, so the next "same 1" is
    // written again.
    g_ErrorLog.LogDebug("between");
    g_ErrorLog.LogError("same 1");
    // "%%" formats to a single percent sign, which shows that output and comparison both use the
    // formatted text.
    g_ErrorLog.LogError("100%% sure");

    std::vector<std::string> messages;
    for (const auto& line : Lines("error.log"))
        messages.push_back(Message(line));
    EXPECT_EQ(messages, (std::vector<std::string>{"same 1", "other", "same 1", "same 1", "100% sure"}));
    EXPECT_EQ(Lines("debug.log"), std::vector<std::string>{"between"});
}

TEST_F(ErrorLog, DebugEqualToRememberedErrorIsNotWrittenButClearsIt)
{
    g_ErrorLog.LogError("text");
    // This equals the remembered error, so it is dropped, but it clears the memory; the second
    // identical debug line is then written.
    g_ErrorLog.LogDebug("text");
    g_ErrorLog.LogDebug("text");
    g_ErrorLog.LogError("text");
    EXPECT_EQ(Lines("debug.log"), std::vector<std::string>{"text"});
    // The last error is written as well, which makes two error lines.
    EXPECT_EQ(Lines("error.log").size(), 2u);
}

// A tool's logger: no directory, no files; the lines still reach the
// debugger output, each once.
TEST_F(ErrorLog, WithoutDirectoryNoFileIsWritten)
{
    g_ErrorLog.SetDirectory(nullptr);
    // gtest's capture helpers collect what the logger sends to standard error while no directory
    // is set.
    testing::internal::CaptureStderr();
    g_ErrorLog.LogError("the pack is not used");
    g_ErrorLog.LogError("the pack is not used");
    g_ErrorLog.LogDebug("mounted");
    const std::string output = testing::internal::GetCapturedStderr();
    // The directory is restored before any expectation, so a failed check does not leave later
    // tests without log files.
    g_ErrorLog.SetDirectory(m_dir.c_str());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "error.log"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "debug.log"));
    EXPECT_EQ(output, "the pack is not used\nmounted\n");
}

// Before something that may fill the disk (a save), the log takes the room
// of a line: the file's size stays, its blocks are there, and the line
// written later reads as any other.
TEST_F(ErrorLog, KeepRoomTakesALinesRoomAndWritesNothing)
{
    g_ErrorLog.KeepRoom();
    const std::filesystem::path log = m_dir / "error.log";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    struct stat st{};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // st_blocks counts 512-byte units. Zero means this file system reserved nothing, so the test
    // cannot judge and skips.
    if (st.st_blocks == 0) GTEST_SKIP() << "the file system here cannot reserve room";
    EXPECT_GE(std::uint64_t(st.st_blocks) * 512u, CErrorLog::kMessageSize);
    g_ErrorLog.LogError("the save could not be written");
    const std::vector<std::string> lines = Lines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Message(lines[0]), "the save could not be written");

    // Without log files there is nothing to keep room in.
    std::filesystem::remove(log);
    g_ErrorLog.SetDirectory(nullptr);
    // With no directory set, KeepRoom must create no file; this is checked after the directory is
    // back.
    g_ErrorLog.KeepRoom();
    g_ErrorLog.SetDirectory(m_dir.c_str());
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(ErrorLog, LogToFileWritesNamedFileInCurrentDirectory)
{
    const std::string old = plat::GetCurrentDirectory();
    ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
    // With false the line is written plain, with no time prefix and no repeat suppression, so both
    // identical lines appear.
    g_ErrorLog.LogToFile(false, "trade.log", "sold %s", "goods");
    g_ErrorLog.LogToFile(false, "trade.log", "sold %s", "goods");
    // With true the line gets the error time prefix, which Message checks.
    g_ErrorLog.LogToFile(true, "trade.log", "bad");
    plat::SetCurrentDirectory(old.c_str());
    const auto lines = Lines("trade.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "sold goods");
    EXPECT_EQ(lines[1], "sold goods");
    EXPECT_EQ(Message(lines[2]), "bad");
}

TEST_F(ErrorLog, OverflowingTraceRestartsAsEllipsis)
{
    // Each append adds "->" plus 1000 characters, 1002 in all.
    const std::string name(1000, 'n');
    for (int i = 0; i < 4; ++i)
        g_ErrorLog.AppendTrace(name.c_str());
    char trace[CErrorLog::kTraceSize];
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    // The 10 characters of "EXCEPTION:" plus four entries of 1002 make 4018, which still fit.
    EXPECT_EQ(std::string(trace).size(), 10u + 4 * 1002u);
    // A fifth entry would make 5020 characters and does not fit. The trace restarts as "..."
    // followed by an empty entry, giving "...->".
    g_ErrorLog.AppendTrace(name.c_str());
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "...->");
    g_ErrorLog.AppendTrace("N");
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "...->->N");
    // Dropping the last entry removes only "->N" and leaves the restarted start.
    g_ErrorLog.DropLastTraceEntry();
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "...->");
}

TEST_F(ErrorLog, ThreadsWritingTogetherLoseNoLine)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                g_ErrorLog.LogDebug("thread %d line %d", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Lines("debug.log").size(), 200u);
}

TEST_F(ErrorLog, HandledFailureLogsItsPathAndLeavesTheTraceAsItWas)
{
    // This entry is added before the boundary, and the boundary must keep it.
    g_ErrorLog.AppendTrace("Outer");
    const auto load = [] {
        XTRACE("CLoader::Load");
        XTRACE("CReader::Block");
        throw std::runtime_error("block 3 cut short");
    };
    {
        // Entries added while the exception unwinds inside the boundary are reported by Handled
        // and are gone once its scope closes, which leaves "EXCEPTION:->Outer".
        CTraceBoundary boundary;
        try
        {
            load();
        }
        catch (const std::exception& e)
        {
            // Handled writes one error line with the given name, the reason, and the path gathered
            // inside the boundary, innermost first.
            boundary.Handled("Data\\Models\\box.mdl", e.what());
        }
    }
    char trace[CErrorLog::kTraceSize];
    g_ErrorLog.GetTrace(trace, sizeof(trace));
    EXPECT_STREQ(trace, "EXCEPTION:->Outer");
    const auto lines = Lines("error.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Data\\Models\\box.mdl: block 3 cut short (path: CReader::Block->CLoader::Load)"),
              std::string::npos)
        << lines[0];
}

} // namespace

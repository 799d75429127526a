/*
 * Checks the platform time layer: pinnable calendar and tick sources that go back to the system
 * clocks when reset with null, a seeded per-thread rand sequence, and conversions from Unix time
 * to file time and on to calendar fields, DOS date and time, and local time. It also checks the
 * performance counter and the time string. Tests that pin a source or change TZ restore it before
 * they end, because the sources and the environment outlive a single test.
 */
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

using namespace plat;

namespace
{

// Checked against UnixTimeToFileTime(0, 0) below. Divided by kSecond it is 11644473600 seconds, so
// -11644473601 falls one second before file time zero.
constexpr FileTime kUnixEpoch = 116444736000000000ull;
// One second in file-time units: 500 in UnixTimeToFileTime's second argument adds 5, so each unit
// is 100 of that argument.
constexpr FileTime kSecond = 10'000'000;

// The seed's clock: pinned by a test, the system's again without a source.
TEST(PlatformTime, TheCalendarClockCanBePinned)
{
    SetTimeSource([]() -> std::int64_t { return 42; });
    EXPECT_EQ(Time(), 42);
    // Null restores the system clock; the 2-second tolerance covers a second boundary crossed
    // between the two reads.
    SetTimeSource(nullptr);
    EXPECT_NEAR(double(Time()), double(std::time(nullptr)), 2.0);
}

TEST(PlatformTime, CrtRandMatchesTheMicrosoftRuntime)
{
    // Seed 1 must yield exactly these five values in order; any other generator or state update
    // fails the first check.
    CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(CrtRand(), value);

    // Same seed, same sequence; values stay within 0..32767.
    CrtSrand(12345);
    int first[100];
    for (int& v : first)
    {
        v = CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
    }
    CrtSrand(12345);
    for (int v : first)
        EXPECT_EQ(CrtRand(), v);

    // Each thread has its own state, starting from seed 1.
    int other = -1;
    // The new thread never seeds, yet its first value equals seed 1's first value (41), so the
    // 12345 seed above is not shared across threads.
    std::thread([&other] { other = CrtRand(); }).join();
    EXPECT_EQ(other, 41);
}

TEST(PlatformTime, FileTimeConversions)
{
    EXPECT_EQ(UnixTimeToFileTime(0, 0), kUnixEpoch);
    EXPECT_EQ(UnixTimeToFileTime(1, 500), kUnixEpoch + kSecond + 5);
    // One second before file time zero clamps to 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(UnixTimeToFileTime(-11644473601, 0), 0u); // before 1601

    struct SCase
    {
        FileTime time;
        SystemTime expected;
    };
    // The third field is the day of the week counted from Sunday as 0, so the Monday gives 1 and
    // the Thursday gives 4.
    const SCase cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                                                // a Monday
        {kUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},                                       // a Thursday
        {UnixTimeToFileTime(951868798, 123'000'000), {2000, 2, 2, 29, 23, 59, 58, 123}}, // leap day
        {127027503590000000ull, {2003, 7, 2, 15, 13, 45, 59, 0}},
    };
    for (const SCase& c : cases)
    {
        SystemTime st;
        ASSERT_TRUE(FileTimeToSystemTime(c.time, &st));
        EXPECT_EQ(st.year, c.expected.year);
        EXPECT_EQ(st.month, c.expected.month);
        EXPECT_EQ(st.dayOfWeek, c.expected.dayOfWeek);
        EXPECT_EQ(st.day, c.expected.day);
        EXPECT_EQ(st.hour, c.expected.hour);
        EXPECT_EQ(st.minute, c.expected.minute);
        EXPECT_EQ(st.second, c.expected.second);
        EXPECT_EQ(st.milliseconds, c.expected.milliseconds);
    }
    SystemTime st;
    // A value with the top bit set is refused instead of being converted.
    EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ull, &st));
}

TEST(PlatformTime, DosDateTime)
{
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    // 2003-07-15 13:45:59: seconds are halved (59 -> 29).
    ASSERT_TRUE(FileTimeToDosDateTime(127027503590000000ull, &date, &time));
    // The date packs years since 1980 from bit 9, the month from bit 5 and the day in the low
    // bits, so 2003 gives 23.
    EXPECT_EQ(date, (23 << 9) | (7 << 5) | 15);
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 29);
    // The last representable moment, and the years outside 1980..2107.
    ASSERT_TRUE(FileTimeToDosDateTime(UnixTimeToFileTime(4354819198, 0), &date, &time));
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
    EXPECT_FALSE(FileTimeToDosDateTime(UnixTimeToFileTime(4354819200, 0), &date, &time));
    // One second before 1980-01-01 fails, and the next second is accepted as year 0, month 1, day
    // 1.
    EXPECT_FALSE(FileTimeToDosDateTime(UnixTimeToFileTime(315532799, 0), &date, &time));
    EXPECT_TRUE(FileTimeToDosDateTime(UnixTimeToFileTime(315532800, 0), &date, &time));
    EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1);
}

TEST(PlatformTime, LocalFileTimeUsesTheZoneOffset)
{
    const char* saved = std::getenv("TZ");
    const std::string savedValue = saved ? saved : "";
    setenv("TZ", "XYZ-3", 1); // three hours east of UTC, no daylight saving
    // tzset makes the C library reread TZ; without it the conversion could keep the previous
    // zone's offset.
    tzset();
    FileTime local = 0;
    EXPECT_TRUE(FileTimeToLocalFileTime(kUnixEpoch, &local));
    EXPECT_EQ(local, kUnixEpoch + 3 * 3600 * kSecond);
    // Restore or remove TZ, so later tests see the zone the run started with.
    if (saved)
        setenv("TZ", savedValue.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(PlatformTime, ClocksAndStrTime)
{
    std::int64_t frequency = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency, 0);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);

    char buffer[16];
    // Filling with 'x' means a length of 8 is only found if StrTime writes its own terminator.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(StrTime(buffer), buffer);
    ASSERT_EQ(std::strlen(buffer), 8u);
    EXPECT_EQ(buffer[2], ':');
    EXPECT_EQ(buffer[5], ':');
    SystemTime now;
    GetLocalTime(&now);
    EXPECT_GE(now.year, 2020);
    EXPECT_LE(now.hour, 23);
    EXPECT_LE(now.milliseconds, 999);
}

// A set tick source is GetTickCount on every thread, wrap included; null
// puts the moving clock back.
TEST(PlatformTime, TickCountFromASetSourceThenTheClockAgain)
{
    // Static so the captureless lambda can read it, and atomic because the spawned thread reads it
    // too. It starts 16 below the 32-bit wrap.
    static std::atomic<std::uint32_t> ticks{0xFFFFFFF0u};
    SetTickSource([] { return ticks.load(); });
    const std::uint32_t first = GetTickCount();
    // After the sleep the main thread and another thread still read the pinned value, so the set
    // source is not a moving clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::uint32_t other = 0;
    std::thread([&] { other = GetTickCount(); }).join();
    ticks = 40;
    const std::uint32_t moved = GetTickCount();
    SetTickSource(nullptr);
    EXPECT_EQ(first, 0xFFFFFFF0u);
    EXPECT_EQ(other, 0xFFFFFFF0u) << "another thread read another clock";
    // Unsigned subtraction across the wrap: 40 minus 0xFFFFFFF0 is 16 + 40 = 56 modulo 2^32.
    EXPECT_EQ(moved - first, 56u);
    const std::uint32_t a = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Once the source is null, a 20 ms sleep must advance the ticks by at least 20, which shows
    // the real millisecond clock is back.
    EXPECT_GE(GetTickCount() - a, 20u) << "the clock did not come back";
}

} // namespace

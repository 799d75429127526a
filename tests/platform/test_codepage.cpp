/*
 * Checks the code-page layer: conversions between Windows-1251 bytes, wide strings and UTF-8; the
 * Windows-style length and failure rules of MultiByteToWideChar and WideCharToMultiByte for
 * several single-byte pages and UTF-8; UTF-8 decoding of malformed input; and 1251 case mapping
 * and case-insensitive comparison. Most tests check results against literal tables. One test
 * checks them against the C library's Unicode case tables through the C.UTF-8 locale. The tests
 * share no state, so they can run in any order.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <string>

using namespace plat;

namespace
{

TEST(PlatformCodePage, Cp1251RoundTripsEveryByte)
{
    // Byte 0 is left out. Bytes 1 to 255 each go through all four conversions and, apart from
    // 0x98, must come back as the same single byte.
    for (int b = 1; b < 256; ++b)
    {
        const std::string byte(1, static_cast<char>(b));
        const std::wstring wide = Cp1251ToWide(byte);
        // ASSERT rather than EXPECT, because wide[0] is read below and a result of any other
        // length would index out of range.
        ASSERT_EQ(wide.size(), 1u);
        const std::string utf8 = Cp1251ToUtf8(byte);
        if (b == 0x98)
        {
            // The one byte without a character: replacement character, back as '?'.
            EXPECT_EQ(wide[0], L'\xFFFD');
            // These are the three UTF-8 bytes of U+FFFD.
            EXPECT_EQ(utf8, "\xEF\xBF\xBD");
            EXPECT_EQ(WideToCp1251(wide), "?");
            EXPECT_EQ(Utf8ToCp1251(utf8), "?");
            continue;
        }
        EXPECT_EQ(WideToCp1251(wide), byte) << "byte " << b;
        EXPECT_EQ(Utf8ToCp1251(utf8), byte) << "byte " << b;
        std::string exact;
        // The strict variant succeeds for every mapped byte and writes exactly that byte to its
        // output.
        EXPECT_TRUE(TryUtf8ToCp1251(utf8, exact));
        EXPECT_EQ(exact, byte);
    }
}

TEST(PlatformCodePage, KnownCharacters)
{
    struct SCase
    {
        unsigned char byte;
        wchar_t wide;
    };
    // Each entry pairs a byte with the unit it must decode to. The entries cover ASCII, both ends
    // of the 0xC0–0xFF letter block, and scattered bytes from the upper half below it.
    const SCase cases[] = {
        {0x41, L'A'},   {0xC0, 0x0410}, {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F},
        {0xA8, 0x0401}, {0xB8, 0x0451}, {0x80, 0x0402}, {0x88, 0x20AC}, {0xB9, 0x2116},
        {0xA0, 0x00A0}, {0xBD, 0x0405}, {0x96, 0x2013},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Cp1251ToWide(std::string(1, static_cast<char>(c.byte)))[0], c.wide) << int(c.byte);
    // Characters the code page lacks become '?'.
    EXPECT_EQ(WideToCp1251(L"a\u00E9\u4E2Dz"), "a??z");
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    // This is a sentinel. Both failing calls below, one for an unmappable character and one for
    // invalid UTF-8, must leave the output untouched.
    std::string out = "unchanged";
    EXPECT_FALSE(TryUtf8ToCp1251("caf\xC3\xA9", out)); // é is not in 1251
    EXPECT_FALSE(TryUtf8ToCp1251("\xFF", out));        // not UTF-8
    EXPECT_EQ(out, "unchanged");
}

TEST(PlatformCodePage, WindowsLengthConventions)
{
    // The buffers are zeroed so that positions the calls do not write still hold defined values.
    wchar_t wide[16] = {};
    char narrow[16] = {};
    // -1 counts the terminator; a null or empty destination asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, "\xC0\xC1", -1, nullptr, 0), 3);
    // A non-null buffer of size 0 is still treated as a size query, not as a failure.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, "\xC0\xC1", -1, wide, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, "\xC0\xC1", -1, wide, 16), 3);
    EXPECT_EQ(wide[0], 0x0410);
    EXPECT_EQ(wide[1], 0x0411);
    EXPECT_EQ(wide[2], 0);
    // An explicit length has no terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_1251, "abc", 2, wide, 16), 2);
    // Failures give 0 and write nothing.
    wide[0] = L'x';
    // With the terminator, "abc" needs 4 units but only 3 fit. The call gives 0 instead of
    // truncating, so wide[0] keeps its 'x'.
    EXPECT_EQ(MultiByteToWideChar(CP_1251, "abc", -1, wide, 3), 0);
    EXPECT_EQ(wide[0], L'x');
    // An input length of zero counts as a failure.
    EXPECT_EQ(MultiByteToWideChar(CP_1251, "abc", 0, wide, 16), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_1251, nullptr, -1, wide, 16), 0);
    EXPECT_EQ(MultiByteToWideChar(932, "abc", -1, wide, 16), 0); // multi-byte Japanese: not known

    const wchar_t text[] = {0x042F, 0x20AC, 0};
    // Two characters plus the terminator give 3 bytes in 1251.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, text, -1, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_1251, text, -1, narrow, 16), 3);
    EXPECT_STREQ(narrow, "\xDF\x88");
    // U+042F takes 2 UTF-8 bytes, U+20AC takes 3 and the terminator takes 1, which gives 6.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, text, -1, nullptr, 0), 6);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, text, -1, narrow, 16), 6);
    EXPECT_STREQ(narrow, "\xD0\xAF\xE2\x82\xAC");
    // Five bytes is one short of the 6 needed, so the call fails outright.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, text, -1, narrow, 5), 0);
    EXPECT_EQ(WideCharToMultiByte(932, text, -1, narrow, 16), 0);

    // The other single-byte pages, both ways: DOS Russian, Windows Central
    // European, KOI8-R.
    struct SPage
    {
        std::uint32_t codePage;
        const char* bytes;
        // Exactly three units with no terminator, to match the explicit length 3 used in the loop.
        wchar_t units[3];
    } pages[] = {{866, "\x80\xA0\xE0", {0x0410, 0x0430, 0x0440}},
                 {1250, "\x8A\xB9\xE8", {0x0160, 0x0105, 0x010D}},
                 {20866, "\xE1\xC1\xD2", {0x0410, 0x0430, 0x0440}}};
    for (const SPage& page : pages)
    {
        SCOPED_TRACE(page.codePage);
        // With an explicit length of 3, no terminator is written or counted, so the result is
        // exactly 3.
        ASSERT_EQ(MultiByteToWideChar(page.codePage, page.bytes, 3, wide, 16), 3);
        EXPECT_EQ(std::wstring(wide, 3), std::wstring(page.units, 3));
        ASSERT_EQ(WideCharToMultiByte(page.codePage, page.units, 3, narrow, 16), 3);
        EXPECT_EQ(std::string(narrow, 3), page.bytes);
    }

    // Code page 1252 has its own upper half.
    EXPECT_EQ(MultiByteToWideChar(CP_1252, "\x80\xE9\x81", 3, wide, 16), 3);
    EXPECT_EQ(wide[0], 0x20AC);
    EXPECT_EQ(wide[1], 0x00E9);
    // 0x81 has no character in 1252 here and becomes U+FFFD, as 0x98 does in 1251.
    EXPECT_EQ(wide[2], 0xFFFD);
    const wchar_t latin[] = {0x00E9, 0x0410, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_1252, latin, -1, narrow, 16), 3);
    // U+0410 has no 1252 byte and becomes '?'. The count of 3 is 'é', '?' and the terminator.
    EXPECT_STREQ(narrow, "\xE9?");
}

TEST(PlatformCodePage, Utf8DecodingOfBadAndWideInput)
{
    struct SCase
    {
        const char* utf8;
        std::u16string units;
    };
    // The second field lists the UTF-16 units expected. The truncated E2 82 gives a single
    // replacement, while the overlong and out-of-range sequences give one replacement per byte.
    const SCase cases[] = {
        {"\xC3\x28", u"\uFFFD("},                          // bad continuation
        {"\xE2\x82", u"\uFFFD"},                           // cut short: one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},             // beyond the BMP: a surrogate pair
        {"a\xD0\x96z", u"a\u0416z"},
    };
    for (const SCase& c : cases)
    {
        wchar_t wide[16] = {};
        // strlen leaves out the terminator, so n counts only the decoded units.
        const int n = MultiByteToWideChar(CP_UTF8, c.utf8, static_cast<int>(std::strlen(c.utf8)), wide, 16);
        ASSERT_EQ(n, static_cast<int>(c.units.size())) << c.utf8;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(static_cast<char16_t>(wide[i]), c.units[i]) << c.utf8 << " unit " << i;
    }
    // A surrogate pair goes back to one four-byte sequence; a lone surrogate
    // cannot and is replaced.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0xD800, L'x'};
    char out[16] = {};
    // The pair gives 4 bytes, the lone 0xD800 gives 3 replacement bytes and 'x' gives 1, for 8 in
    // all. No terminator is added because the length is explicit.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, pair, 4, out, 16), 8);
    EXPECT_EQ(std::string(out, 8), "\xF0\x9F\x98\x80\xEF\xBF\xBDx");
}

TEST(PlatformCodePage, CaseMappingPairs)
{
    struct SCase
    {
        unsigned char upper;
        unsigned char lower;
    };
    // Each pair is checked in both directions. Outside ASCII and the 0xC0/0xE0 block, the upper
    // half pairs irregularly, for example 0x81↔0x83 and 0xA3↔0xBC.
    const SCase pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8}, {0x80, 0x90},
        {0x81, 0x83}, {0x8A, 0x9A}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
        {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    };
    for (const SCase& c : pairs)
    {
        EXPECT_EQ(static_cast<unsigned char>(CharUpper1251(static_cast<char>(c.lower))), c.upper)
            << int(c.lower);
        EXPECT_EQ(static_cast<unsigned char>(CharLower1251(static_cast<char>(c.upper))), c.lower)
            << int(c.upper);
    }
    // Not letters with a pair in the code page: unchanged.
    for (int same : {0x31, 0x5F, 0xB5, 0xB9, 0x98, 0xA0})
    {
        EXPECT_EQ(static_cast<unsigned char>(CharUpper1251(static_cast<char>(same))), same);
        EXPECT_EQ(static_cast<unsigned char>(CharLower1251(static_cast<char>(same))), same);
    }
    char text[] = "\xB8\xeb\xea\xe0 Ab";
    // CharUpper changes the text in place. CharLower then works on the upper-cased text and brings
    // 'A' back as 'a'.
    EXPECT_STREQ(CharUpper(text), "\xA8\xCB\xCA\xC0 AB");
    EXPECT_STREQ(CharLower(text), "\xB8\xeb\xea\xe0 ab");
    char part[] = "abcd";
    // Only the first 2 bytes are mapped; the rest stay as they are.
    CharUpperBuff(part, 2);
    EXPECT_STREQ(part, "ABcd");
}

TEST(PlatformCodePage, CaseMappingAgreesWithUnicode)
{
    // Every byte against the C library's Unicode case tables: a byte changes
    // exactly when its character's other case also exists in 1251.
    std::locale utf8;
    // Constructing a locale from an unknown name throws std::runtime_error, so a system without
    // C.UTF-8 skips this test instead of failing it.
    try
    {
        utf8 = std::locale("C.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "no C.UTF-8 locale";
    }
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(utf8);
    for (int b = 0; b < 256; ++b)
    {
        const char c = static_cast<char>(b);
        const wchar_t w = Cp1251ToWide(std::string(1, c))[0];
        // A "?" result means the other case has no 1251 byte, and the expectation then falls back
        // to the unchanged byte. For the byte '?' itself, both readings agree.
        const std::string upper = WideToCp1251(std::wstring(1, ctype.toupper(w)));
        const std::string lower = WideToCp1251(std::wstring(1, ctype.tolower(w)));
        EXPECT_EQ(CharUpper1251(c), upper == "?" ? c : upper[0]) << "byte " << b;
        EXPECT_EQ(CharLower1251(c), lower == "?" ? c : lower[0]) << "byte " << b;
    }
}

TEST(PlatformCodePage, CompareNoCase)
{
    EXPECT_EQ(CompareNoCase1251("\xA8\xEB\xEA\xE0", "\xB8\xCB\xCA\xC0"), 0); // Ёлка / ёЛКА
    EXPECT_EQ(CompareNoCase1251("Data\\DB.dat", "DATA\\db.DAT"), 0);
    EXPECT_LT(CompareNoCase1251("abc", "ABD"), 0);
    EXPECT_GT(CompareNoCase1251("abcd", "ABC"), 0);
    // 'z' is 0x7A, which is below 0xE0 when both are read unsigned. A signed comparison would
    // order them the other way.
    EXPECT_LT(CompareNoCase1251("z", "\xE0"), 0); // bytes compare unsigned
    // The third argument limits the comparison to the first n bytes, so 'x' and 'y' are compared
    // only when n is 4.
    EXPECT_EQ(CompareNoCase1251("ABCx", "abcy", 3), 0);
    EXPECT_NE(CompareNoCase1251("ABCx", "abcy", 4), 0);
}

} // namespace

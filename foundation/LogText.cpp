#include "foundation/LogText.h"

#include "platform/Time.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The code page's own letters (1251: the Cyrillic alphabet and Yo) are
// text, not damage: a Russian name is shown as it is.
// The code page's letters and signs: every byte from 0x80 but 0x98, which
// it leaves unused.
bool IsLetter1251(unsigned char c)
{
    return c >= 0x80 && c != 0x98;
}
} // namespace

std::string EscapeForLog(std::string_view bytes, std::size_t limit)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    const std::size_t n = std::min(bytes.size(), limit);
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"')
        {
            shown += '\\';
            shown += char(c);
        }
        else if ((c >= 0x20 && c < 0x7F) || IsLetter1251(c))
            shown += char(c);
        else
        {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    if (bytes.size() > limit) shown += "...";
    return shown;
}

std::string EscapeRawBytes(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char byte : text)
    {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || IsLetter1251(c))
        {
            shown += byte;
            continue;
        }
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 15];
    }
    return shown;
}

std::string FormatErrorTime(const plat::SystemTime& time)
{
    char text[48];
    std::snprintf(text, sizeof text, "%2d-%2d-%4d %2d:%2d:%2d:%3d ", time.day, time.month, time.year, time.hour,
                  time.minute, time.second, time.milliseconds);
    return text;
}

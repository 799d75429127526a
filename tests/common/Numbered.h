// A name with a number, for the many tests that make a row of names.
#pragma once

#include <string>
#include <string_view>

namespace testutil
{
// Numbered("G", 3) is "G3". Built by appending: GCC 12 takes
// "G" + std::to_string(3) (a literal before a temporary, which operator+
// inserts at the temporary's front) for a copy of overlapping ranges and
// warns (-Wrestrict) where it inlines the insert.
inline std::string Numbered(std::string_view prefix, long long n)
{
    std::string text(prefix);
    text += std::to_string(n);
    return text;
}
} // namespace testutil

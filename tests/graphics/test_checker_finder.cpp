// The checker finder the picture tests look for the box's look with: the
// box's checker at its own cell size, smaller or larger, over a noisy
// ground, is found; soft and regular pictures that are no checker (a puff,
// stripes, a grid of dots, a gradient, a checker of two nearly equal
// colours, one of only two by two cells) are not.
#include "graphics/CheckerFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr int kSize = 128;
constexpr std::uint32_t kWarm = 0xFFE0A040u, kDark = 0xFF804020u;

using Paint = std::function<std::uint32_t(int x, int y)>;

std::vector<std::uint32_t> Picture(const Paint& paint)
{
    std::vector<std::uint32_t> px(std::size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            px[std::size_t(y) * kSize + x] = paint(x, y);
    return px;
}

// A grey ground with a little noise, and a checker of cells `cell` wide
// over the square from (left, top) of `cells` cells a side.
Paint Checker(int cell, int cells, int left, int top, std::uint32_t a, std::uint32_t b)
{
    return [=](int x, int y)
    {
        const std::uint32_t grain = std::uint32_t((x * 7919 + y * 104729) % 9);
        if (x < left || y < top || x >= left + cell * cells || y >= top + cell * cells)
            return 0xFF606060u + grain * 0x010101u;
        return (((x - left) / cell + (y - top) / cell) % 2 ? b : a) + grain * 0x010101u;
    };
}

} // namespace

TEST(CheckerFinder, FindsTheBoxsCheckerAtAnySizeAndNothingElse)
{
    struct SCase
    {
        const char* what;
        Paint paint;
        int cell; // 0: none to be found
    };
    const SCase cases[] = {
        {"the box's cells as drawn", Checker(8, 6, 20, 30, kWarm, kDark), 8},
        {"smaller", Checker(5, 8, 3, 3, kWarm, kDark), 5},
        {"larger", Checker(24, 4, 10, 10, kWarm, kDark), 24},
        {"grey cells", Checker(8, 5, 40, 40, 0xFFB0B0B0u, 0xFF707070u), 8},
        {"three by three cells", Checker(10, 3, 50, 60, kWarm, kDark), 10},
        {"two by two cells", Checker(10, 2, 50, 60, kWarm, kDark), 0},
        {"two nearly equal colours", Checker(8, 6, 20, 30, 0xFF808080u, 0xFF8A8A8Au), 0},
        {"a soft puff",
         [](int x, int y)
         {
             const double r = std::hypot(x - 64.0, y - 64.0) / 64.0;
             const auto a = std::uint32_t(std::max(0.0, 1.0 - r) * 200.0);
             return 0xFF000000u | a << 16 | a << 8 | a;
         },
         0},
        {"stripes", [](int x, int) { return (x / 8) % 2 ? kWarm : kDark; }, 0},
        {"a grid of dots",
         [](int x, int y) { return std::hypot(x % 16 - 7.5, y % 16 - 7.5) < 5.0 ? 0xFFC0C0C0u : 0xFF303030u; }, 0},
        {"a gradient", [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 2) << 8 | std::uint32_t(y); }, 0},
    };
    for (const SCase& c : cases)
    {
        const auto found = gfxtest::FindChecker(Picture(c.paint), kSize, kSize);
        if (c.cell == 0)
            EXPECT_FALSE(found.has_value()) << c.what << ": found cells of " << found->cell << " at " << found->x
                                            << ", " << found->y;
        else
        {
            ASSERT_TRUE(found.has_value()) << c.what;
            EXPECT_EQ(found->cell, c.cell) << c.what;
        }
    }
}

// Finds a checker pattern in a picture: two colours alternating in square
// cells, both along the rows and down the columns, over at least three by
// three cells. It is the look of a texture or model left at the sample's
// box (whose picture is a checker of 8-texel cells), at whatever size the
// frame shows it; cells from 4 to 32 pixels are looked for, lying square
// to the picture's axes (a face seen at an angle or turned in the view
// leaves fewer places that pass, not none, while a large part of it shows).
//
// A place passes when, with A its colour and B the colour one cell to the
// right, the nine cells of the three by three block read A B A / B A B /
// A B A (each within a small tolerance) and A and B differ clearly. A
// checker passes at every place of its first cells whose samples stay
// inside their cells (places are tried every pixel for cells under 8
// pixels, every second pixel for larger ones); the pattern counts as found
// when enough places pass.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace gfxtest
{

struct SCheckerPlace
{
    int x, y, cell; // the place's top left pixel and the cell size
    int places;     // how many pixels' places passed at that cell size
};

namespace checker_detail
{
inline int Difference(std::uint32_t a, std::uint32_t b)
{
    return std::abs(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF)) + std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF)) +
           std::abs(int(a & 0xFF) - int(b & 0xFF));
}
} // namespace checker_detail

// The cell size at which the most places pass, at least `enough` (a
// checker also passes at some places one cell size finds inside another's
// cells, fewer), with the first of them; none when no size has that many.
// Pixels are ARGB, row by row; alpha is not read.
inline std::optional<SCheckerPlace> FindChecker(const std::vector<std::uint32_t>& pixels, int width, int height,
                                                int enough = 32)
{
    using checker_detail::Difference;
    constexpr int kApart = 60, kAlike = 24;
    std::optional<SCheckerPlace> best;
    for (int cell = 4; cell <= 32; ++cell)
    {
        std::optional<SCheckerPlace> found;
        int places = 0;
        const int step = cell < 8 ? 1 : 2;
        for (int y = 0; y + 2 * cell < height; y += step)
            for (int x = 0; x + 2 * cell < width; x += step)
            {
                auto at = [&](int i, int j) { return pixels[std::size_t(y + j * cell) * width + (x + i * cell)]; };
                const std::uint32_t a = at(0, 0), b = at(1, 0);
                if (Difference(a, b) < kApart) continue;
                bool checker = true;
                for (int j = 0; j < 3 && checker; ++j)
                    for (int i = 0; i < 3 && checker; ++i)
                        checker = Difference(at(i, j), (i + j) % 2 ? b : a) <= kAlike;
                if (!checker) continue;
                if (!found) found = SCheckerPlace{x, y, cell, 0};
                ++places;
            }
        // Counted as if every pixel had been tried.
        places *= step * step;
        if (found && places >= enough && (!best || places > best->places))
        {
            best = found;
            best->places = places;
        }
    }
    return best;
}

} // namespace gfxtest

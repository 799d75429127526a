// The cockpit's sample textures: the 1024 x 1024 sheet "TEX_INT_UI1" with a
// plain drawing in every cell the panels use (dark translucent frames with
// light borders, a white bar cell, bracket corners for the reticle and the
// markers, icons), the radar's arrow "TEX_INT_STRELKA", its animated point
// "TEX_INT_RADAR_POINT" (4 x 4 frames), the big map's background
// "TEX_INT_MINIMAP_BACK", the weapon and device icons "TEX_INT_WEAPON_ICONS",
// the anomaly overlay "TEX_INT_ANOMALY" and the menus' dimming noise
// "TEX_INT_NOISE"; each with its row in the texture table.
#include "tools/mksample/SampleCockpit.h"

#include "foundation/DataBase.h"
#include "foundation/Random.h"
#include "graphics/ImageFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleMenus.h"
#include "tools/mksample/SampleWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kFrameFill = 0xA0102838u;
constexpr std::uint32_t kFrameEdge = 0xFFA0D0E8u;
constexpr std::uint32_t kMarkFrame = 0xFFFFD040u;
constexpr std::uint32_t kLetterShadow = 0xC0000000u;

class CSheet
{
public:
    CSheet(int width, int height)
        : m_nWidth(width), m_nHeight(height), m_Pixels(std::size_t(width * height), 0)
    {
    }

    void Fill(int x, int y, int w, int h, std::uint32_t colour)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (i >= 0 && j >= 0 && i < m_nWidth && j < m_nHeight)
                    m_Pixels[std::size_t(j * m_nWidth + i)] = colour;
    }
    // A translucent panel with a one-pixel border; the hole (relative to the
    // panel, may be empty) stays transparent.
    void Frame(int x, int y, int w, int h, int hx = 0, int hy = 0, int hw = 0, int hh = 0)
    {
        Fill(x, y, w, h, kFrameFill);
        Fill(x, y, w, 1, kFrameEdge);
        Fill(x, y + h - 1, w, 1, kFrameEdge);
        Fill(x, y, 1, h, kFrameEdge);
        Fill(x + w - 1, y, 1, h, kFrameEdge);
        if (hw > 0) Fill(x + hx, y + hy, hw, hh, 0);
    }
    // The top-left bracket of a square: two bars of thickness t.
    void Corner(int x, int y, int size, int t, std::uint32_t colour)
    {
        Fill(x, y, size, t, colour);
        Fill(x, y, t, size, colour);
    }
    // A pixel letter whose top left is (x, y), one row a string ('X' lit),
    // with a dark shadow one texel right and down, so that it reads over
    // the light and the dark of the map alike.
    void Letter(int x, int y, std::initializer_list<const char*> rows, std::uint32_t colour)
    {
        int j = 0;
        for (const char* row : rows)
        {
            for (int i = 0; row[i]; ++i)
                if (row[i] == 'X')
                {
                    if (At(x + i + 1, y + j + 1) == 0) Fill(x + i + 1, y + j + 1, 1, 1, kLetterShadow);
                    Fill(x + i, y + j, 1, 1, colour);
                }
            ++j;
        }
    }
    std::uint32_t At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight ? m_Pixels[std::size_t(y * m_nWidth + x)] : 0;
    }

    int m_nWidth, m_nHeight;
    std::vector<std::uint32_t> m_Pixels;
};

// The war-power gauge's scale on the target panel whose cell starts at
// (x0, y0): the column its segments light (11 texels wide from column 199,
// the first segment each way from row 134 down or row 132 up, 15 rows a
// segment) as a dark groove with a faint tint of each segment's colour in
// its place, a white mark across it where the two sides are even and a
// tick at each step, so that one lit segment reads as a step on a scale:
// the player weaker upwards (yellow, orange, red), stronger downwards
// (green, cyan, blue).
void TargetGaugeScale(CSheet& s, int x0, int y0)
{
    constexpr int kLeft = 199, kWidth = 11, kEven = 133, kStep = 15;
    s.Fill(x0 + kLeft - 2, y0 + kEven - 3 * kStep - 1, kWidth + 4, 6 * kStep + 3, 0xFF587080u);
    s.Fill(x0 + kLeft - 1, y0 + kEven - 3 * kStep, kWidth + 2, 6 * kStep + 1, 0xE0081018u);
    static const std::uint32_t kWeaker[3] = {0x40FFFF00u, 0x40FF9900u, 0x40F00101u};
    static const std::uint32_t kStronger[3] = {0x4099FF00u, 0x4000FFCCu, 0x400099FFu};
    for (int k = 0; k < 3; ++k)
    {
        s.Fill(x0 + kLeft, y0 + kEven - 14 - kStep * k, kWidth, 14, kWeaker[k]);
        s.Fill(x0 + kLeft, y0 + kEven + 1 + kStep * k, kWidth, 14, kStronger[k]);
        if (k > 0)
            for (const int row : {kEven - kStep * k, kEven + kStep * k})
                s.Fill(x0 + kLeft - 5, y0 + row, 3, 1, 0xFFA0B0C0u);
    }
    s.Fill(x0 + kLeft - 5, y0 + kEven, kWidth + 10, 1, 0xFFFFFFFFu);
}
} // namespace

std::vector<std::uint32_t> CockpitPieces()
{
    CSheet s(1024, 1024);
    s.Frame(0, 103, 190, 136); // hull, shield and energy bars
    for (int y : {30, 72, 114})
        s.Fill(17, 103 + y - 1, 172, 17, 0x80000000u);
    s.Frame(1, 812, 194, 198, 9, 17, 169, 169); // minimap frame round the map
    s.Fill(0, 1010, 240, 14, 0xFFFFFFFFu);      // the bar cell
    s.Fill(495, 1013, 137, 10, 0xFF808890u);    // shield switched off
    s.Frame(34, 0, 238, 103, 10, 29, 225, 64);  // speed, clock and scanner
    s.Frame(264, 158, 227, 194);                // target panel
    TargetGaugeScale(s, 264, 158);
    s.Frame(70, 239, 93, 62);                   // gun slot
    s.Frame(0, 239, 70, 45);                    // equipment slot
    s.Frame(3, 285, 63, 20);                    // target distance plate
    s.Frame(772, 434, 87, 89);                  // damaged part
    s.Fill(196, 983, 64, 39, 0xFFFFFFFFu);      // equipment highlight
    // Sight, its ring and the reticle and marker corners.
    s.Fill(72 + 15, 324 + 4, 3, 25, 0xFFFFFFFFu);
    s.Fill(72 + 4, 324 + 15, 25, 3, 0xFFFFFFFFu);
    // The marker corner's last row (357) is the main menu panel's backdrop:
    // the corner stops one row short of it.
    s.Fill(106, 323, 35, 2, 0xFFFFFFFFu);
    s.Fill(106, 323, 2, 34, 0xFFFFFFFFu);
    s.Corner(106 + 33, 323, 2, 34, 0xFFFFFFFFu);
    for (int i = 0; i < 3; ++i)
        s.Corner(191, 249 - 73 * i, 30, 3, i == 0 ? 0xFFB0D0E0u : (i == 1 ? 0xFFFFD040u : 0xFF40FF80u));
    for (int j = 0; j < 3; ++j)
        s.Corner(273, 38 * j, 20, 3, j == 0 ? 0xFFB0D0E0u : 0xFFFFFFFFu);
    s.Corner(310, 0, 8, 2, 0xFFFFFFFFu);
    for (int j = 0; j < 4; ++j)
        s.Frame(236 + 33 * j, 816, 32, 32, 8, 8, 16, 16); // warning icons
    // The gauge segments (11 x 14 from column 179, rows 300 to 343):
    // above the menu panel's backdrop and its items, which start at row
    // 357, so that no menu picture shows a piece of them.
    for (int k = 0; k < 3; ++k)
        s.Fill(179, 300 + 15 * k, 11, 14, 0xFFFFFFFFu);
    // The big map's building mark: the frame's top-left corner (27 x 27,
    // mirrored into the other three), the strips that fill a long frame's
    // edges (column 29, row 29) and the pulsing pointer over the building
    // (16 x 16 at (0, 36), pointing down at it).
    s.Corner(0, 0, 27, 3, kMarkFrame);
    s.Fill(29, 0, 1, 3, kMarkFrame);
    s.Fill(0, 29, 3, 1, kMarkFrame);
    for (int y = 0; y < 12; ++y)
        s.Fill(2 + y / 2, 38 + y, 12 - y, 1, kMarkFrame);
    // The radar's compass letters, each filling its cell with its shadow
    // and clear round it: north in red, as the map's compass needle, the
    // others white. The radar turns their places with the glider, never
    // the letters, so they stay upright.
    s.Letter(11, 77, {"X....X", "XX...X", "X.X..X", "X..X.X", "X...XX", "X....X", "X....X"}, 0xFFFF6048u);
    s.Letter(21, 77,
             {"X.........X", "X.........X", ".X...X...X.", ".X..X.X..X.", "..X.X.X.X..", "..XX...XX..",
              "...X...X..."},
             0xFFFFFFFFu);
    s.Letter(11, 86, {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}, 0xFFFFFFFFu);
    s.Letter(22, 86, {".XXXX.", "X....X", "X.....", ".XX...", "...XX.", ".....X", "X....X", ".XXXX."}, 0xFFFFFFFFu);
    return s.m_Pixels;
}

namespace
{
std::vector<std::uint32_t> CockpitSheet()
{
    // The in-game menus' and the widgets' cells share the sheet.
    std::vector<std::uint32_t> pixels = CockpitPieces();
    DrawMenuSheetUI1(pixels);
    PaintWidgetPieces(pixels);
    return pixels;
}

// A dart pointing up, narrow at its tip and notched at its tail: drawn 16
// pixels wide on the big map and the radar, a triangle as wide as it was
// tall read as pointing any of three ways.
std::vector<std::uint32_t> Arrow()
{
    CSheet s(16, 16);
    for (int y = 1; y < 15; ++y)
    {
        const int half = std::max(y * 6 / 14, 1);
        s.Fill(8 - half, y, 2 * half, 1, 0xFFFFFFFFu);
        if (y >= 12) s.Fill(8 - (y - 11), y, 2 * (y - 11), 1, 0u);
    }
    return s.m_Pixels;
}

std::vector<std::uint32_t> RadarPoint()
{
    CSheet s(128, 128);
    for (int f = 0; f < 16; ++f)
    {
        const int x0 = (f % 4) * 32, y0 = (f / 4) * 32;
        const float r = 4.0f + float(f % 8) * 1.5f;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
                if (std::fabs(d - r) < 1.2f || d < 2.5f) s.Fill(x0 + x, y0 + y, 1, 1, 0xFFFFE040u);
            }
    }
    return s.m_Pixels;
}

// The weapon and device icons: 64 x 32 cells, icon n at ((n / 16) x 64,
// (n % 16) x 32), each a pictogram of what it stands for on clear ground,
// light with a dark outline so that it reads over any panel: the guns by
// their barrels and what they fire, the launchers by their rockets and
// mines, the devices by their shape; the jump indicator an arrow over a
// spring. Cells no row names show a plain chip.
namespace icons
{
// Signed distances in cell pixels (negative inside).
float Box(float x, float y, float cx, float cy, float hw, float hh)
{
    const float dx = std::fabs(x - cx) - hw, dy = std::fabs(y - cy) - hh;
    return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f);
}
float Disc(float x, float y, float cx, float cy, float r)
{
    return std::hypot(x - cx, y - cy) - r;
}
float Ring(float x, float y, float cx, float cy, float r, float w)
{
    return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
}
float Segment(float x, float y, float x0, float y0, float x1, float y1, float r)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - x0 - t * dx, y - y0 - t * dy) - r;
}
// A triangle given counter-clockwise or clockwise.
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    const float e[3][4] = {{ax, ay, bx, by}, {bx, by, cx, cy}, {cx, cy, ax, ay}};
    const float turn = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0.0f ? 1.0f : -1.0f;
    float inside = -1e9f, edge = 1e9f;
    for (const auto& k : e)
    {
        const float ex = k[2] - k[0], ey = k[3] - k[1], len = std::hypot(ex, ey);
        inside = std::max(inside, turn * ((x - k[0]) * ey - (y - k[1]) * ex) / len);
        edge = std::min(edge, Segment(x, y, k[0], k[1], k[2], k[3], 0.0f));
    }
    return inside > 0.0f ? edge : -edge;
}

struct SLayer
{
    std::function<float(float, float)> shape;
    std::uint32_t colour;
};

// Paints the layers into the cell at (x0, y0), each with a dark outline
// under it and its edge smoothed over a pixel.
void Paint(std::vector<std::uint32_t>& px, int width, int x0, int y0, const std::vector<SLayer>& layers)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
            auto over = [&](std::uint32_t c, float cover)
            {
                if (cover <= 0.0f) return;
                const float k = cover * float(c >> 24) / 255.0f;
                r = r * (1.0f - k) + float(c >> 16 & 0xFF) * k;
                g = g * (1.0f - k) + float(c >> 8 & 0xFF) * k;
                b = b * (1.0f - k) + float(c & 0xFF) * k;
                a = a + (1.0f - a) * k;
            };
            for (const SLayer& l : layers)
            {
                const float d = l.shape(fx, fy);
                over(0xD0081018u, std::clamp(2.0f - d, 0.0f, 1.0f));
                over(l.colour, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
            if (a <= 0.0f) continue;
            const auto c = [&](float v) { return std::uint32_t(std::clamp(v / a, 0.0f, 255.0f)); };
            px[std::size_t((y0 + y) * width + x0 + x)] =
                std::uint32_t(a * 255.0f + 0.5f) << 24 | c(r) << 16 | c(g) << 8 | c(b);
        }
}

constexpr std::uint32_t kMetal = 0xFFC8D0D8u, kDark = 0xFF7A8690u;

std::vector<SLayer> Icon(int n)
{
    switch (n)
    {
    case 1: // laser: a long thin barrel and its red beam
        return {{[](float x, float y) { return Box(x, y, 14, 18, 9, 5); }, kMetal},
                {[](float x, float y) { return Segment(x, y, 22, 17, 40, 17, 1.5f); }, kDark},
                {[](float x, float y) { return Segment(x, y, 43, 17, 60, 17, 1.2f); }, 0xFFFF3830u},
                {[](float x, float y) { return Disc(x, y, 42, 17, 3.0f); }, 0xFFFFA090u}};
    case 2: // blaster: a thick short barrel in two coils and a green bolt
        return {{[](float x, float y) { return Box(x, y, 13, 18, 8, 6); }, kMetal},
                {[](float x, float y) { return Box(x, y, 27, 18, 7, 3); }, kDark},
                {[](float x, float y) { return Box(x, y, 24, 18, 1.5f, 6); }, 0xFF60E070u},
                {[](float x, float y) { return Box(x, y, 30, 18, 1.5f, 6); }, 0xFF60E070u},
                {[](float x, float y) { return Segment(x, y, 42, 18, 56, 18, 4.0f); }, 0xFF80FF90u}};
    case 3: // rocket launcher: a rocket with its fins and its flame
        return {{[](float x, float y) { return Triangle(x, y, 4, 16, 12, 11, 12, 21); }, 0xFFFFA030u},
                {[](float x, float y) { return Box(x, y, 28, 16, 14, 4); }, kMetal},
                {[](float x, float y) { return Triangle(x, y, 42, 12, 56, 16, 42, 20); }, 0xFFE04030u},
                {[](float x, float y) { return Triangle(x, y, 14, 6, 22, 12, 14, 12); }, kDark},
                {[](float x, float y) { return Triangle(x, y, 14, 26, 22, 20, 14, 20); }, kDark}};
    case 4: // mine layer: a flat mine with studs
        return {{[](float x, float y) { return Box(x, y, 32, 19, 16, 5); }, kDark},
                {[](float x, float y) { return Box(x, y, 32, 13, 9, 3); }, kMetal},
                {[](float x, float y) { return Disc(x, y, 32, 9, 2.5f); }, 0xFFFF4030u}};
    case 5: // plasma: a ball in a ring
        return {{[](float x, float y) { return Ring(x, y, 32, 16, 11, 1.2f); }, 0xFF80A0FFu},
                {[](float x, float y) { return Disc(x, y, 32, 16, 7); }, 0xFFB0C8FFu}};
    case 6: // bomb: a round bomb with a tail
        return {{[](float x, float y) { return Triangle(x, y, 14, 10, 22, 16, 14, 22); }, kDark},
                {[](float x, float y) { return Disc(x, y, 32, 16, 10); }, kMetal},
                {[](float x, float y) { return Segment(x, y, 36, 10, 40, 7, 1.2f); }, 0xFFFFA030u}};
    case 7: // fan: three shots spreading
        return {{[](float x, float y) { return Box(x, y, 12, 16, 7, 5); }, kMetal},
                {[](float x, float y) { return Segment(x, y, 22, 16, 56, 16, 1.5f); }, 0xFF80A0FFu},
                {[](float x, float y) { return Segment(x, y, 22, 14, 54, 5, 1.5f); }, 0xFF80A0FFu},
                {[](float x, float y) { return Segment(x, y, 22, 18, 54, 27, 1.5f); }, 0xFF80A0FFu}};
    case 8: // booster: chevrons forward
        return {{[](float x, float y) { return std::min(Segment(x, y, 18, 6, 30, 16, 2.5f), Segment(x, y, 30, 16, 18, 26, 2.5f)); },
                 0xFFFFD040u},
                {[](float x, float y) { return std::min(Segment(x, y, 32, 6, 44, 16, 2.5f), Segment(x, y, 44, 16, 32, 26, 2.5f)); },
                 0xFFFF8030u}};
    case 9: // accumulator: a battery
        return {{[](float x, float y) { return Box(x, y, 30, 16, 14, 8); }, kMetal},
                {[](float x, float y) { return Box(x, y, 46, 16, 2, 4); }, kDark},
                {[](float x, float y) { return Box(x, y, 24, 16, 5, 5); }, 0xFF60E070u}};
    case 10: // reactor: a core in two orbits
        return {{[](float x, float y) { return Ring(x, y, 32, 16, 12, 1.0f); }, 0xFFFFB040u},
                {[](float x, float y) { return Ring(x, y, 32, 16, 7, 1.0f); }, 0xFFFFD080u},
                {[](float x, float y) { return Disc(x, y, 32, 16, 3.5f); }, 0xFFFFFFFFu}};
    case 11: // engine: a nozzle and its flame
        return {{[](float x, float y) { return Triangle(x, y, 22, 16, 36, 7, 36, 25); }, kMetal},
                {[](float x, float y) { return Box(x, y, 16, 16, 6, 8); }, kDark},
                {[](float x, float y) { return Triangle(x, y, 37, 11, 54, 16, 37, 21); }, 0xFFFF8030u}};
    case 12: // shield: a shield's outline
        return {{[](float x, float y) {
                     return std::min(Box(x, y, 32, 11, 10, 6), Triangle(x, y, 22, 16, 42, 16, 32, 29));
                 },
                 0xFF50C8FFu},
                {[](float x, float y) { return Box(x, y, 32, 13, 2, 7); }, 0xFFE0F4FFu}};
    case 13: // armour: stacked plates
        return {{[](float x, float y) { return Box(x, y, 30, 10, 14, 3); }, kMetal},
                {[](float x, float y) { return Box(x, y, 33, 17, 14, 3); }, kDark},
                {[](float x, float y) { return Box(x, y, 30, 24, 14, 3); }, kMetal}};
    case 14: // jump: an arrow up over a spring
        return {{[](float x, float y) { return Triangle(x, y, 24, 12, 32, 3, 40, 12); }, 0xFF60E0FFu},
                {[](float x, float y) { return Box(x, y, 32, 15, 3, 4); }, 0xFF60E0FFu},
                {[](float x, float y) {
                     float d = 1e9f;
                     for (int k = 0; k < 3; ++k)
                         d = std::min(d, Segment(x, y, 24, 22 + 2.5f * float(k), 40, 23.25f + 2.5f * float(k), 0.9f));
                     return d;
                 },
                 kMetal}};
    case 15: // cannon: a heavy barrel with a muzzle brake and a shell before it
        return {{[](float x, float y) { return Box(x, y, 14, 17, 8, 7); }, 0xFF8A9448u},
                {[](float x, float y) { return Box(x, y, 30, 17, 9, 3.5f); }, kMetal},
                {[](float x, float y) { return Box(x, y, 40, 17, 2, 5.5f); }, kDark},
                {[](float x, float y) { return Box(x, y, 52, 17, 4, 2.5f); }, 0xFFE0C050u},
                {[](float x, float y) { return Triangle(x, y, 56, 14.5f, 61, 17, 56, 19.5f); }, 0xFFE0C050u}};
    case 16: // glider: a delta wing about its hull
        return {{[](float x, float y) { return Triangle(x, y, 18, 27, 32, 4, 46, 27); }, 0xFFB8C4D0u},
                {[](float x, float y) { return Box(x, y, 32, 17, 3, 11); }, 0xFFE05040u}};
    default: // a plain chip
        return {{[](float x, float y) { return Box(x, y, 32, 16, 10, 8); }, kDark},
                {[](float x, float y) { return Box(x, y, 32, 16, 5, 4); }, kMetal}};
    }
}
} // namespace icons

std::vector<std::uint32_t> WeaponIcons()
{
    std::vector<std::uint32_t> px(std::size_t(256) * 512, 0);
    for (int n = 0; n < 64; ++n)
        icons::Paint(px, 256, (n / 16) * 64, (n % 16) * 32, icons::Icon(n));
    return px;
}

// The anomaly overlay: four pieces of a ring round the screen's centre,
// drawn from two cells of the picture (the pieces above and left of the
// centre are the cells mirrored). The cell (319, 367), 193 x 66, lies below
// the centre with its top row towards it; the cell (448, 174), 66 x 193
// (its last two columns past the picture's edge), right of it with its
// first column towards it. Each holds an arc bowed away from the centre: a
// hot yellow core in segments, an orange glow round it fading out, and a
// faint shimmer on the side of the centre; the rest of the picture is
// clear, so that the scene shows between the strokes.
std::vector<std::uint32_t> AnomalyRing()
{
    CSheet s(512, 512);
    // along: 0 .. length across the arc; depth: 0 at the edge towards the
    // centre; put: the texel of (along, depth).
    const auto arc = [&](int length, int depthSize, const auto& put)
    {
        const float half = float(length - 1) * 0.5f;
        for (int a = 0; a < length; ++a)
        {
            const float u = (float(a) - half) / half;
            // The ring's bow: the ends lie nearer the centre than the middle.
            const float line = 40.0f - 24.0f * u * u;
            // Segments of 18 texels with soft 4-texel gaps, brighter in the middle.
            const float phase = std::fmod(float(a) + 3.0f, 18.0f);
            const float segment = std::clamp(std::min(phase, 14.0f - phase) * 0.5f, 0.0f, 1.0f);
            const float ends = std::clamp((1.0f - std::fabs(u)) * 6.0f, 0.0f, 1.0f);
            for (int d = 0; d < depthSize; ++d)
            {
                const float off = float(d) - line;
                const float core = std::max(0.0f, 1.0f - std::fabs(off) / 2.5f) * segment;
                const float glow = std::exp(-off * off / 60.0f) * 0.55f;
                const float shimmer =
                    off < 0.0f ? std::exp(off / 14.0f) * 0.18f * (0.6f + 0.4f * std::sin(float(a) * 0.7f))
                               : 0.0f;
                const float alpha = std::clamp((core + glow + shimmer) * ends, 0.0f, 1.0f);
                if (alpha < 0.02f) continue;
                // Orange at the glow's rim, yellow to white in the core.
                const float heat = std::clamp(core + glow * 0.6f, 0.0f, 1.0f);
                const auto r = std::uint32_t(255.0f);
                const auto g = std::uint32_t(120.0f + 125.0f * heat);
                const auto b = std::uint32_t(30.0f + 170.0f * core);
                put(a, d, std::uint32_t(alpha * 255.0f + 0.5f) << 24 | r << 16 | g << 8 | b);
            }
        }
    };
    arc(193, 66, [&](int a, int d, std::uint32_t c) { s.Fill(319 + a, 367 + d, 1, 1, c); });
    arc(193, 64, [&](int a, int d, std::uint32_t c) { s.Fill(448 + d, 174 + a, 1, 1, c); });
    return s.m_Pixels;
}

std::vector<std::uint32_t> MapBack()
{
    CSheet s(64, 64);
    s.Fill(0, 0, 64, 64, 0xFF182028u);
    for (int i = 0; i < 64; i += 8)
        s.Fill(i, 0, 1, 64, 0xFF283848u);
    return s.m_Pixels;
}

// The noise the menus lay over the dimmed scene, a pixel to a texel, shifted
// by half the picture four times a second so that the scene seems to
// flicker: greys from a quarter to full, every texel drawn on its own and
// opaque; the darkest speckles still let the scene show through.
std::vector<std::uint32_t> MenuNoise()
{
    CRandom random(20261210u);
    std::vector<std::uint32_t> px(std::size_t(128) * 128);
    for (std::uint32_t& p : px)
    {
        const std::uint32_t g = 0x40u + std::uint32_t(random.RandomInt(0xC0));
        p = 0xFF000000u | g << 16 | g << 8 | g;
    }
    return px;
}

struct STexture
{
    const char* name;
    const char* file;
    std::vector<std::uint32_t> (*picture)();
    std::uint32_t width, height;
};
// A texture's id is its row's place in the table: the noise's row follows
// the widgets' and the menus' rows, so the rows after kCockpitRows are added
// later, by WriteSampleMenuNoise.
const STexture kTextures[] = {
    {"TEX_INT_UI1", "Data\\Textures\\int_ui1.tm", CockpitSheet, 1024, 1024},
    {"TEX_INT_STRELKA", "Data\\Textures\\int_strelka.tm", Arrow, 16, 16},
    {"TEX_INT_RADAR_POINT", "Data\\Textures\\int_radar_point.tm", RadarPoint, 128, 128},
    {"TEX_INT_MINIMAP_BACK", "Data\\Textures\\int_minimap_back.tm", MapBack, 64, 64},
    {"TEX_INT_WEAPON_ICONS", "Data\\Textures\\int_weapon_icons.tm", WeaponIcons, 256, 512},
    {"TEX_INT_ANOMALY", "Data\\Textures\\int_anomaly.tm", AnomalyRing, 512, 512},
    {"TEX_INT_NOISE", "Data\\Textures\\int_noise.tm", MenuNoise, 128, 128},
};
constexpr std::size_t kCockpitRows = 6;

bool WriteTextures(const std::string& root, std::span<const STexture> textures)
{
    for (const STexture& t : textures)
    {
        const std::string path = root + "\\" + t.file;
        if (!WriteImageFile(path.c_str(), MakeImageLevels(t.picture(), t.width, t.height), false,
                            kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    DataBase db;
    // The database wants a whole path.
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    const std::string dbPath = base + "\\Data\\DB.dat";
    if (!db.OpenDatabase(dbPath.c_str(), false, false)) return false;
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const STexture& t : textures)
        ok = ok && db.Append(t.name) && db.SetField("Filename", t.file) &&
             db.SetField("Type", std::int32_t(0)) && db.SetField("Color", std::int32_t(0)) &&
             db.SetField("LOD", std::int32_t(0)) && db.SetField("TEXTURETYPE", std::int32_t(2)) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the texture rows from %s on to %s\n", textures.front().name,
                     dbPath.c_str());
        return false;
    }
    return true;
}
} // namespace

bool WriteSampleCockpit(const std::string& root)
{
    return WriteTextures(root, std::span(kTextures).first(kCockpitRows));
}

bool WriteSampleMenuNoise(const std::string& root)
{
    return WriteTextures(root, std::span(kTextures).subspan(kCockpitRows));
}

void PaintSlotPicture(std::vector<std::uint32_t>& sheet, int x0, int y0, int icon)
{
    constexpr int kWidth = 1024, kCellW = 72, kCellH = 74;
    if (sheet.size() != std::size_t(kWidth) * kWidth) return;
    auto put = [&](int x, int y, std::uint32_t c) { sheet[std::size_t(y) * kWidth + std::size_t(x)] = c; };
    // A faint ground, a thin frame and the place's icon, dimmed: a place
    // with nothing fitted.
    for (int y = y0; y < y0 + kCellH; ++y)
        for (int x = x0; x < x0 + kCellW; ++x)
        {
            const bool edge = x == x0 || y == y0 || x == x0 + kCellW - 1 || y == y0 + kCellH - 1;
            put(x, y, edge ? 0x906890B0u : 0x30182838u);
        }
    std::vector<std::uint32_t> cell(64 * 32, 0);
    icons::Paint(cell, 64, 0, 0, icons::Icon(icon));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::uint32_t c = cell[std::size_t(y) * 64 + std::size_t(x)];
            const std::uint32_t a = (c >> 24) * 3 / 5;
            if (a > 0x30) put(x0 + 4 + x, y0 + 21 + y, a << 24 | (c & 0xFFFFFFu));
        }
}

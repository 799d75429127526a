#include "tools/mksample/SampleMenus.h"
#include "tools/mksample/SampleMainMenu.h"
#include "tools/mksample/SampleDialogPictures.h"

#include "tools/mksample/SampleGarage.h"

#include "foundation/DataBase.h"
#include "graphics/ImageFile.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleWidgets.h"
#include "ui/Control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int kSheet = 1024;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kFrameFill = 0x26FFFFFFu;
constexpr std::uint32_t kEdge = 0xFFACF0F4u;

class CCanvas
{
public:
    CCanvas(std::vector<std::uint32_t>& pixels, int width, int height)
        : m_Pixels(pixels), m_nWidth(width), m_nHeight(height)
    {
    }

    void Set(int x, int y, std::uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight)
            m_Pixels[std::size_t(y * m_nWidth + x)] = colour;
    }
    void Fill(int x, int y, int w, int h, std::uint32_t colour)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Set(i, j, colour);
    }
    void Frame(int x, int y, int w, int h, std::uint32_t fill, std::uint32_t edge)
    {
        Fill(x, y, w, h, fill);
        Fill(x, y, w, 1, edge);
        Fill(x, y + h - 1, w, 1, edge);
        Fill(x, y, 1, h, edge);
        Fill(x + w - 1, y, 1, h, edge);
    }
    // A corner of size s with a chamfer of c: edges (white unless given)
    // along the top and the left, the translucent frame colour inside,
    // clear outside the cut.
    void Corner(int x, int y, int s, int c, std::uint32_t edgeColour = kWhite)
    {
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i)
            {
                if (i + j < c) continue;
                const bool edge = j == 0 || i == 0 || i + j == c;
                Set(x + i, y + j, edge ? edgeColour : kFrameFill);
            }
    }
    // A triangle pointing up (dir 0), down (1), left (2) or right (3),
    // centred in the box.
    void Arrow(int x, int y, int w, int h, int dir, std::uint32_t colour)
    {
        const int size = std::min(w, h) / 2;
        const int cx = x + w / 2, cy = y + h / 2;
        for (int k = 0; k < size; ++k)
        {
            const int half = k / 2 + 1;
            switch (dir)
            {
            case 0:
                Fill(cx - half, cy - size / 2 + k, 2 * half, 1, colour);
                break;
            case 1:
                Fill(cx - half, cy + size / 2 - k, 2 * half, 1, colour);
                break;
            case 2:
                Fill(cx - size / 2 + k, cy - half, 1, 2 * half, colour);
                break;
            default:
                Fill(cx + size / 2 - k, cy - half, 1, 2 * half, colour);
                break;
            }
        }
    }
    void Cross(int x, int y, int w, int h, std::uint32_t colour)
    {
        const int size = std::min(w, h) / 2;
        const int cx = x + w / 2 - size / 2, cy = y + h / 2 - size / 2;
        for (int k = 0; k < size; ++k)
        {
            Fill(cx + k, cy + k, 2, 1, colour);
            Fill(cx + size - 1 - k, cy + k, 2, 1, colour);
        }
    }
    void Check(int x, int y, int w, int h, std::uint32_t colour)
    {
        const int size = std::min(w, h) / 2;
        const int cx = x + w / 2 - size / 2, cy = y + h / 2;
        for (int k = 0; k < size / 3; ++k)
            Fill(cx + k, cy + k - size / 3, 2, 2, colour);
        for (int k = 0; k < size - size / 3; ++k)
            Fill(cx + size / 3 + k, cy - k, 2, 2, colour);
    }
    void Plus(int x, int y, int w, int h, std::uint32_t colour, bool vertical)
    {
        const int size = std::min(w, h) / 2;
        Fill(x + w / 2 - size / 2, y + h / 2 - 1, size, 2, colour);
        if (vertical) Fill(x + w / 2 - 1, y + h / 2 - size / 2, 2, size, colour);
    }
    void Disc(int cx, int cy, int r, std::uint32_t colour)
    {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) Set(cx + i, cy + j, colour);
    }
    // A straight stroke of square pen `t` pixels from (x0, y0) to (x1, y1).
    void Line(int x0, int y0, int x1, int y1, int t, std::uint32_t colour)
    {
        const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int k = 0; k <= n; ++k)
        {
            const int x = n ? x0 + (x1 - x0) * k / n : x0, y = n ? y0 + (y1 - y0) * k / n : y0;
            Fill(x - t / 2, y - t / 2, t, t, colour);
        }
    }

private:
    std::vector<std::uint32_t>& m_Pixels;
    int m_nWidth, m_nHeight;
};

enum EGlyph
{
    kNoGlyph,
    kUp,
    kDown,
    kLeft,
    kRight,
    kCheckGlyph,
    kCrossGlyph,
    kPlusGlyph,
    kMinusGlyph,
    kDot
};

EGlyph GlyphOf(int picture)
{
    switch (picture)
    {
    case 20:
    case 22:
    case 31:
    case 35:
        return kUp;
    case 21:
    case 23:
    case 32:
    case 36:
        return kDown;
    case 26:
    case 28:
    case 33:
    case 39:
        return kLeft;
    case 27:
    case 29:
    case 34:
    case 40:
        return kRight;
    case 45:
    case 94:
        return kCheckGlyph;
    case 46:
        return kCrossGlyph;
    case 37:
    case 53:
        return kPlusGlyph;
    case 38:
    case 54:
        return kMinusGlyph;
    case 24:
    case 25:
    case 30:
        return kDot;
    default:
        return kNoGlyph;
    }
}

// The pictograms of the buttons that show what they stand for rather than
// an arrow or a sign: the garage's filters by the kind of goods, the
// trade's and the glider console's tabs, the cluster's actions, the
// journal's pages and the garage's action and configuration buttons; drawn
// in the ink on the cell's fill `bg`, in a square of side s about the
// cell's middle. False for a picture without one.
bool Pictogram(CCanvas& c, int picture, int x, int y, int w, int h, std::uint32_t ink, std::uint32_t bg)
{
    const int s = std::max(std::min(w, h) - 8, 7), cx = x + w / 2, cy = y + h / 2;
    const int l = cx - s / 2, t = cy - s / 2, r = l + s - 1, b = t + s - 1;
    auto glider = [&](int gx)
    {
        // Seen from above: the hull, and swept wings and tail fins.
        c.Fill(gx - 1, t, 3, s, ink);
        c.Line(gx, t + s / 4, gx - s / 2, b - s / 4, 2, ink);
        c.Line(gx, t + s / 4, gx + s / 2, b - s / 4, 2, ink);
        c.Line(gx, b - s / 6, gx - s / 4, b, 2, ink);
        c.Line(gx, b - s / 6, gx + s / 4, b, 2, ink);
    };
    auto rocket = [&](int rl, int rr)
    {
        c.Fill(rl + 2, cy - 1, rr - rl - 5, 4, ink);
        c.Line(rr - 3, cy - 1, rr, cy + 1, 1, ink);
        c.Line(rr - 3, cy + 2, rr, cy + 1, 1, ink);
        c.Line(rl, cy - 3, rl + 3, cy, 2, ink);
        c.Line(rl, cy + 4, rl + 3, cy + 1, 2, ink);
    };
    auto house = [&](int hl, int hr)
    {
        const int mid = (hl + hr) / 2;
        c.Line(hl, cy, mid, t, 1, ink);
        c.Line(mid, t, hr, cy, 1, ink);
        c.Fill(hl + 1, cy, hr - hl - 1, b - cy + 1, ink);
        c.Fill(mid - 1, b - 3, 3, 4, bg);
    };
    auto crate = [&](int kl, int kr)
    {
        c.Frame(kl, t + 1, kr - kl + 1, s - 1, bg, ink);
        c.Line(kl, t + 1, kr, b, 1, ink);
        c.Line(kl, b, kr, t + 1, 1, ink);
    };
    auto blocks = [&](int bl)
    {
        const int k = std::max(s / 3, 3);
        c.Fill(bl, b - k + 1, k, k, ink);
        c.Fill(bl + k + 1, t, k, k, ink);
        c.Fill(bl + 2 * k + 2, b - k + 1, k, k, ink);
    };
    auto arrow = [&](int from, int to)
    {
        const int dir = to > from ? 1 : -1;
        c.Line(from, cy, to, cy, 2, ink);
        c.Line(to, cy, to - 3 * dir, cy - 3, 2, ink);
        c.Line(to, cy, to - 3 * dir, cy + 3, 2, ink);
    };
    switch (picture)
    {
    case 40: // configuration: the glider
    case 70: // gliders
        glider(cx);
        return true;
    case 71: // weapons: a gun
        c.Fill(l, cy - 2, s, 3, ink);
        c.Fill(l, cy - 3, s / 3, 6, ink);
        c.Fill(l + 1, cy + 2, 3, s / 3, ink);
        return true;
    case 55: // ammunition
    case 72: // ammunition
    case 89: // rockets
        rocket(l, r);
        return true;
    case 73: // equipment: a gear
        c.Disc(cx, cy, s / 2, ink);
        for (int k = 0; k < 8; ++k)
        {
            const double a = k * 3.14159265 / 4.0;
            c.Fill(cx + int(std::lround(std::cos(a) * (s / 2 + 1))) - 1,
                   cy + int(std::lround(std::sin(a) * (s / 2 + 1))) - 1, 3, 3, ink);
        }
        c.Disc(cx, cy, s / 5, bg);
        return true;
    case 84: // shields and armour
        c.Fill(l + 1, t, s - 2, s / 2, ink);
        for (int k = 0; k < s / 2 + 1; ++k)
            c.Fill(l + 1 + k, t + s / 2 + k, s - 2 - 2 * k, 1, ink);
        return true;
    case 85: // reactors: a core in its orbit
        c.Disc(cx, cy, s / 2, ink);
        c.Disc(cx, cy, s / 2 - 2, bg);
        c.Disc(cx, cy, std::max(s / 6, 1), ink);
        return true;
    case 86: // engines: the body, its nozzle widening back, the flame
        c.Fill(l, cy - s / 4, s / 3, s / 2, ink);
        for (int k = 0; k < s / 3; ++k)
            c.Fill(l + s / 3 + k, cy - s / 6 - k / 2, 1, s / 3 + k, ink);
        for (const int dy : {-2, 0, 2})
            c.Line(l + 2 * s / 3 + 2, cy + dy, r, cy + dy * 2, 1, ink);
        return true;
    case 87: // devices
    case 95: // modification
        c.Frame(l + 2, t + 2, s - 4, s - 4, ink, ink);
        for (int k = l + 3; k < r - 2; k += 3)
        {
            c.Fill(k, t, 1, 2, ink);
            c.Fill(k, b - 1, 1, 2, ink);
        }
        c.Fill(cx - 1, cy - 1, 3, 3, bg);
        return true;
    case 88: // mines: a flat mine and its fuse
        c.Fill(l, cy, s, s / 3, ink);
        c.Fill(cx - s / 4, cy - s / 4, s / 2, s / 4, ink);
        c.Fill(cx - 1, t + 1, 3, 2, ink);
        return true;
    case 90: // bombs
        c.Disc(cx + 2, cy, s / 2 - 1, ink);
        c.Line(l, cy - 3, cx - s / 3, cy, 2, ink);
        c.Line(l, cy + 3, cx - s / 3, cy, 2, ink);
        return true;
    case 74: // the building sells: goods come out of it
        house(x + w / 2 - 16, x + w / 2 - 6);
        arrow(x + w / 2 - 2, x + w / 2 + 14);
        return true;
    case 75: // the building buys: goods go into it
        house(x + w / 2 - 16, x + w / 2 - 6);
        arrow(x + w / 2 + 14, x + w / 2 - 2);
        return true;
    case 82: // the cargo's goods
        crate(cx - s / 2, cx + s / 2);
        return true;
    case 83: // the carried mechanoids: a mechmind's head
        c.Frame(l + 2, t + 1, s - 4, s - 3, ink, ink);
        c.Fill(l + 4, cy - 2, 3, 3, bg);
        c.Fill(r - 6, cy - 2, 3, 3, bg);
        c.Fill(cx, t - 2, 1, 3, ink);
        return true;
    case 63: // into the cluster
        arrow(cx - s - 6, cx - 4);
        blocks(cx);
        return true;
    case 64: // out of the cluster
        blocks(cx - s - 4);
        arrow(cx + 2, cx + s + 6);
        return true;
    case 65: // buy out: a coin
        c.Disc(cx, cy, s / 2, ink);
        c.Disc(cx, cy, s / 2 - 2, bg);
        c.Fill(cx - 1, cy - s / 4, 3, s / 2 + 1, ink);
        return true;
    case 66: // into the building
        arrow(cx - s - 6, cx - 4);
        house(cx, cx + s);
        return true;
    case 67: // into the cargo
        arrow(cx - s - 6, cx - 4);
        crate(cx, cx + s);
        return true;
    case 56: // repair: a spanner
        c.Line(l + 2, b - 2, r - 3, t + 3, 3, ink);
        c.Disc(r - 3, t + 3, 3, ink);
        c.Fill(r - 3, t, 2, 4, bg);
        return true;
    case 77: // the journal's quests: an exclamation mark
        c.Fill(cx - 1, t, 3, s - 4, ink);
        c.Fill(cx - 1, b - 1, 3, 2, ink);
        return true;
    case 80: // statistics: bars
        for (int k = 0; k < 4; ++k)
        {
            const int height = s * (k + 2) / 6;
            c.Fill(l + k * (s / 4) + 1, b - height + 1, s / 4 - 1, height, ink);
        }
        return true;
    case 81: // the journal: a page of lines
        for (int k = 0; k < 4; ++k)
            c.Fill(l + 1, t + 1 + k * (s / 4), k == 3 ? s / 2 : s - 2, 2, ink);
        return true;
    default:
        return false;
    }
}

// One state cell of a menu button: 0 normal, 1 hovered, 2 selected or
// ticked, 3 disabled.
void ButtonCell(CCanvas& c, int picture, int x, int y, int w, int h, int state, EGlyph glyph)
{
    static const std::uint32_t kFill[4] = {0xE02E5A7Bu, 0xF04A86B0u, 0xFFD0A040u, 0xC0505860u};
    static const std::uint32_t kEdges[4] = {kEdge, kWhite, kWhite, 0xFF808890u};
    const std::uint32_t ink = state == 3 ? 0xFFA0A8B0u : kWhite;
    c.Frame(x, y, w, h, kFill[state], kEdges[state]);
    if (Pictogram(c, picture, x, y, w, h, ink, kFill[state])) return;
    switch (glyph)
    {
    case kUp:
        c.Arrow(x, y, w, h, 0, ink);
        break;
    case kDown:
        c.Arrow(x, y, w, h, 1, ink);
        break;
    case kLeft:
        c.Arrow(x, y, w, h, 2, ink);
        break;
    case kRight:
        c.Arrow(x, y, w, h, 3, ink);
        break;
    case kCheckGlyph:
        c.Check(x, y, w, h, ink);
        break;
    case kCrossGlyph:
        c.Cross(x, y, w, h, ink);
        break;
    case kPlusGlyph:
        c.Plus(x, y, w, h, ink, true);
        break;
    case kMinusGlyph:
        c.Plus(x, y, w, h, ink, false);
        break;
    case kDot:
        c.Disc(x + w / 2, y + h / 2, std::min(w, h) / 4, ink);
        break;
    case kNoGlyph:
        c.Fill(x + 4, y + h / 2, std::max(w - 8, 1), 1, ink);
        break;
    }
}

// A thumb's cell, as long as the longest thumb and cut at the thumb's
// length: a frame open at the far end, with ribs across it every 4 pixels.
void ThumbCell(CCanvas& c, int x, int y, int w, int h)
{
    const bool vertical = h > w;
    c.Fill(x, y, w, h, 0xE04A86B0u);
    c.Fill(x, y, vertical ? w : 1, vertical ? 1 : h, kWhite);
    c.Fill(x, y, vertical ? 1 : w, vertical ? h : 1, kWhite);
    if (vertical)
        c.Fill(x + w - 1, y, 1, h, kWhite);
    else
        c.Fill(x, y + h - 1, w, 1, kWhite);
    for (int k = 4; k < (vertical ? h : w); k += 4)
        c.Fill(vertical ? x + 4 : x + k, vertical ? y + k : y + 4, vertical ? w - 8 : 1, vertical ? 1 : h - 8,
               0xFFC8E4F0u);
}

// The tab icons: a symbol per picture (1 quest ... 13 glider), a row per
// state.
void TabIcon(CCanvas& c, int picture, int row)
{
    const int x = CMenuButton::kTabColumn * (picture - 1), y = row;
    const int w = CMenuButton::kTabIconWidth, h = CMenuButton::kTabIconHeight;
    const bool selected = row == CMenuButton::kTabRowSelected, hovered = row == CMenuButton::kTabRowHovered;
    const bool disabled = row == CMenuButton::kTabRowDisabled;
    const std::uint32_t ink =
        disabled ? 0x80A0A8B0u : (selected ? 0xFFFFE080u : (hovered ? kWhite : 0xFFC8DCE8u));
    if (!selected)
        c.Frame(x + 3, y + 3, w - 6, h - 6, hovered ? 0x403070A0u : 0x20204060u, ink & 0x80FFFFFFu);
    const int cx = x + w / 2, cy = y + h / 2;
    switch (picture)
    {
    case 1: // quest: an exclamation mark
        c.Fill(cx - 2, cy - 14, 5, 19, ink);
        c.Fill(cx - 2, cy + 9, 5, 5, ink);
        break;
    case 2:
    case 12: // trade: two arrows
        c.Arrow(cx - 18, cy - 14, 18, 28, 0, ink);
        c.Arrow(cx, cy - 14, 18, 28, 1, ink);
        if (picture == 12) c.Fill(cx - 16, cy + 12, 32, 2, ink);
        break;
    case 3: // map: a grid
        for (int k = 0; k < 4; ++k)
        {
            c.Fill(cx - 15 + 10 * k, cy - 15, 1, 31, ink);
            c.Fill(cx - 15, cy - 15 + 10 * k, 31, 1, ink);
        }
        break;
    case 4: // garage: a spanner
        c.Fill(cx - 2, cy - 6, 4, 22, ink);
        c.Fill(cx - 10, cy - 14, 20, 6, ink);
        break;
    case 5: // journal: lines of a page
        for (int k = 0; k < 5; ++k)
            c.Fill(cx - 14, cy - 14 + 7 * k, k == 4 ? 18 : 28, 2, ink);
        break;
    case 6: // cluster: three blocks
        c.Fill(cx - 16, cy, 9, 9, ink);
        c.Fill(cx - 4, cy - 12, 9, 9, ink);
        c.Fill(cx + 8, cy, 9, 9, ink);
        break;
    case 7: // clan: a flag
        c.Fill(cx - 12, cy - 16, 2, 32, ink);
        c.Fill(cx - 10, cy - 16, 22, 12, ink);
        break;
    case 8: // information: an i
        c.Disc(cx, cy - 12, 3, ink);
        c.Fill(cx - 2, cy - 5, 5, 19, ink);
        break;
    case 9:
    case 10: // exit: an arrow out of a door
        c.Frame(cx - 16, cy - 16, 16, 32, 0, ink);
        c.Arrow(cx - 4, cy - 10, 22, 20, 3, ink);
        if (picture == 10) c.Cross(cx + 6, cy + 6, 12, 12, ink);
        break;
    case 11: // tunnel: a ring
        c.Disc(cx, cy, 15, ink);
        c.Disc(cx, cy, 10, 0);
        break;
    case 13: // glider: a wedge
        c.Arrow(cx - 20, cy - 20, 40, 40, 0, ink);
        break;
    default:
        break;
    }
}

// A ticket in a 21 x 21 cell: a golden stub with a notch in either end,
// two lines of print and the tear-off line before its end.
void Ticket(CCanvas& c, int x, int y)
{
    constexpr std::uint32_t kPaper = 0xFFF0C040u, kInk = 0xFF8A5A10u;
    c.Frame(x + 1, y + 5, 19, 11, kPaper, kInk);
    for (const int side : {x + 1, x + 19})
    {
        c.Fill(side, y + 9, 1, 3, 0);
        c.Fill(side == x + 1 ? side + 1 : side - 1, y + 9, 1, 3, kInk);
    }
    c.Fill(x + 4, y + 8, 8, 1, kInk);
    c.Fill(x + 4, y + 12, 5, 1, kInk);
    for (int j = y + 6; j < y + 15; j += 2)
        c.Set(x + 14, j, kInk);
    c.Disc(x + 17, y + 10, 1, 0xFFC04020u);
}

// A season ticket: two blue cards, one behind the other, the front one
// with the sign of "always" on it.
void SeasonTicket(CCanvas& c, int x, int y)
{
    c.Frame(x + 4, y + 3, 16, 11, 0xFF1E4E8Au, 0xFF9CC8FFu);
    c.Frame(x + 1, y + 7, 16, 11, 0xFF3C7CD0u, 0xFFD0E8FFu);
    for (const int cx : {x + 6, x + 11})
        for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i)
            {
                const int d = i * i + j * j;
                if (d >= 3 && d <= 5) c.Set(cx + i, y + 12 + j, kWhite);
            }
}

// The markup's icons, at the places its drawing takes them from.
void MarkupIcons(CCanvas& c)
{
    c.Disc(216 + 6, 62 + 6, 4, 0xFFFFD040u);      // POINT
    c.Arrow(344, 5, 15, 15, 1, 0xFF40E070u);      // BUY
    c.Arrow(344, 23, 15, 15, 0, 0xFFE04040u);     // SOLD
    c.Frame(531, 0, 14, 14, 0x80000000u, kWhite); // PLUS
    c.Plus(531, 0, 14, 14, kWhite, true);
    c.Frame(531, 45, 14, 14, 0x80000000u, kWhite); // MINUS
    c.Plus(531, 45, 14, 14, kWhite, false);
    c.Fill(275 + 8, 54 + 3, 5, 11, 0xFFFFD040u); // QUEST
    c.Fill(275 + 8, 54 + 16, 5, 3, 0xFFFFD040u);
    c.Fill(484 + 8, 320 + 3, 5, 11, 0xFF40D0FFu); // QUEST2
    c.Fill(484 + 8, 320 + 16, 5, 3, 0xFF40D0FFu);
    c.Check(295, 54, 20, 21, 0xFF40E070u); // OK
    c.Disc(315 + 10, 54 + 10, 8, kWhite);  // TIMER
    c.Disc(315 + 10, 54 + 10, 6, 0xFF303840u);
    c.Fill(315 + 10, 54 + 5, 1, 6, kWhite);
    c.Cross(335, 54, 21, 21, 0xFFE04040u); // CANCEL
    // BLANK (363, 25) stays clear: the desk puts it before a line that has
    // no picture, to keep the line in step with those that have one.
    Ticket(c, 363, 47);
    SeasonTicket(c, 363, 3);
}

// The map and information consoles' decorations lie under their right-hand
// windows and show in the strips round them: a row of small studs down the
// strip left of the windows and the one right of them, along the strip
// below them and, on the desk, the gap between its two windows. Under the
// windows they are clear (what shows through there is the windows' text).
// The map's spares the corner the cluster's decoration reaches into, the
// desk's the tabs' corner piece inside it.
void ConsoleDecorations(CCanvas& c)
{
    constexpr std::uint32_t kStud = 0x80ACF0F4u;
    const auto studs = [&](int x0, int y0, int x1, int y1, bool down)
    {
        for (int t = down ? y0 : x0; t + 2 <= (down ? y1 : x1); t += 24)
            c.Fill(down ? x0 : t, down ? t : y0, 2, 2, kStud);
    };
    // The map's: 259 x 320, windows from 12 to 248 across, down to 297.
    const int mx = menus::kMapDecorationX, my = menus::kMapDecorationY;
    studs(mx + 5, my + 12, mx + 5, my + 290, true);
    studs(mx + 253, my + 72, mx + 253, my + 290, true);
    studs(mx + 24, my + 305, mx + 236, my + 305, false);
    // The desk's: 259 x 343, the menu down to 100, the list from 114 to 320.
    const int ix = menus::kInfoDecorationX, iy = menus::kInfoDecorationY;
    studs(ix + 5, iy + 12, ix + 5, iy + 314, true);
    studs(ix + 253, iy + 12, ix + 253, iy + 314, true);
    studs(ix + 24, iy + 106, ix + 236, iy + 106, false);
    studs(ix + 24, iy + 328, ix + 236, iy + 328, false);
}

// A decoration's picture painted through its pieces: texel(x, y) of the
// picture (0 clear) goes to the sheet where the piece holding it lies. The
// pictures below are painted only where their pieces are.
template <class F> void PaintDecoration(CCanvas& c, const menus::SDecoration& d, F texel)
{
    for (int i = 0; i < d.count; ++i)
    {
        const menus::SDecorationPiece& p = d.pieces[i];
        for (int y = p.y; y < p.y + p.h; ++y)
            for (int x = p.x; x < p.x + p.w; ++x)
                if (const std::uint32_t colour = texel(x, y)) c.Set(p.sx + x - p.x, p.sy + y - p.y, colour);
    }
}

// The decorations that lie in a console's bands (the garage's over its
// slot bars, the clan's over its sliders) are studs as the map's and the
// desk's: down the strip at the right and along the foot, with a brighter
// one where the two meet; between them they are clear, over the console's
// own controls. The price plate under the garage's price line and the
// trade's unit price: an end cap at either end and an underline, clear
// where the text stands. The trade's strips beside its description window:
// a thin rail with studs on it and a bar across each end.
void PanelDecorations(CCanvas& c)
{
    constexpr std::uint32_t kStud = 0x80ACF0F4u, kCornerStud = 0xC0ACF0F4u, kRail = 0x40ACF0F4u;
    const auto bandStuds = [](int right, int foot)
    {
        return [=](int x, int y) -> std::uint32_t
        {
            const bool atRight = x >= right && x < right + 2, atFoot = y >= foot && y < foot + 2;
            if (atRight && atFoot) return kCornerStud;
            if (atRight && y >= 12 && y < foot - 6 && (y - 12) % 24 < 2) return kStud;
            if (atFoot && x >= 12 && x < right - 6 && (x - 12) % 24 < 2) return kStud;
            return 0;
        };
    };
    PaintDecoration(c, menus::kGarageDecoration, bandStuds(225, 316));
    PaintDecoration(c, menus::kClanDecoration, bandStuds(255, 171));
    PaintDecoration(c, menus::kPriceDecoration,
                    [](int x, int y) -> std::uint32_t
                    {
                        if ((x < 2 || x >= 229) && y >= 4) return kCornerStud;
                        if (y == 16 && x >= 2 && x < 229) return kStud;
                        return 0;
                    });
    PaintDecoration(c, menus::kTradeSideDecoration,
                    [](int x, int y) -> std::uint32_t
                    {
                        if ((y < 2 || y >= 94) && x >= 2 && x < 10) return kCornerStud;
                        if (x >= 5 && x < 7 && y % 16 == 8) return kStud;
                        if (x == 5) return kRail;
                        return 0;
                    });
}

// The whole sheet: the menus' pieces, the menu buttons' pictures and the
// widgets' pieces.
std::vector<std::uint32_t> SheetUII()
{
    std::vector<std::uint32_t> pixels(std::size_t(kSheet) * kSheet, 0);
    DrawMenuPiecesUII(pixels);
    DrawMenuButtonPictures(pixels, false);
    PaintWidgetSheetPieces(pixels);
    PaintGarageSlotPictures(pixels);
    return pixels;
}

// The glow's 16 animation cells (4 x 4 of 64 x 64): a light band along
// the middle row, its strength pulsing from cell to cell.
std::vector<std::uint32_t> Glow()
{
    constexpr int kSize = 256, kCell = 64;
    std::vector<std::uint32_t> pixels(std::size_t(kSize) * kSize, 0);
    for (int cell = 0; cell < 16; ++cell)
    {
        const double pulse = 0.65 + 0.35 * std::sin(double(cell) * 3.14159265 / 8.0);
        const int x0 = (cell % 4) * kCell, y0 = (cell / 4) * kCell;
        for (int j = 0; j < kCell; ++j)
        {
            const double d = std::fabs(double(j) - 31.5) / 32.0;
            const auto a = std::uint32_t(255.0 * pulse * (1.0 - d) * (1.0 - d));
            for (int i = 0; i < kCell; ++i)
                pixels[std::size_t((y0 + j) * kSize + x0 + i)] = a << 24 | 0x80C0FFu;
        }
    }
    return pixels;
}

std::string Cp(const char* utf8)
{
    return plat::Utf8ToCp1251(utf8);
}

std::string DatabasePath(const std::string& root, const char* file)
{
    // The database wants a whole path.
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + file;
}
} // namespace

void DrawMenuButtonPictures(std::vector<std::uint32_t>& pixels, bool ui1)
{
    CCanvas c(pixels, kSheet, kSheet);
    int count = 0;
    const SMenuPicture* pictures = GetMenuPictures(&count);
    for (int i = 0; i < count; ++i)
    {
        const SMenuPicture& p = pictures[i];
        if (p.ui1 != ui1) continue;
        const bool thumb = p.picture == 24 || p.picture == 25;
        for (int state = 0; state < 4; ++state)
            if (p.x[state] < 0)
                continue;
            else if (thumb)
                ThumbCell(c, p.x[state], p.y, p.width, p.height);
            else
                ButtonCell(c, p.picture, p.x[state], p.y, p.width, p.height, state, GlyphOf(p.picture));
    }
}

void DrawMenuPiecesUII(std::vector<std::uint32_t>& pixels)
{
    CCanvas c(pixels, kSheet, kSheet);
    c.Corner(CMenuButton::kTabCornerX, 0, CMenuButton::kTabCorner, 6);
    // The tooltips' frame: a top-left corner with a rim in the boxes' light
    // blue, fading inwards, and the column and row beyond it that the edges
    // stretch.
    {
        constexpr int rim = CControl::kToolTipRim;
        for (int j = 0; j <= rim; ++j)
            for (int i = 0; i <= rim; ++i)
                if (const int depth = std::min(i, j); depth < rim)
                    c.Set(CControl::kToolTipFrameU + i, CControl::kToolTipFrameV + j,
                          (kEdge & 0xFFFFFFu) | std::uint32_t(0xFF - depth * 0x60) << 24);
    }
    MarkupIcons(c);
    // The cluster console's decoration behind its stations: a faint grid
    // and nothing more. The stations stand where the console puts them,
    // 234 pixels across from 39 pixels left of this 197-pixel picture: a
    // rim would frame a panel the stations overhang and touch, and nodes
    // drawn in it would stand as stations of their own beside the real
    // ones. Its last rows would lie in the map console's decoration (which
    // begins at row 461): the picture ends above it, its lower rows clear.
    {
        const int x0 = menus::kClusterDecorationX, y0 = menus::kClusterDecorationY, w = 197;
        const int h = menus::kMapDecorationY - y0;
        c.Fill(x0, y0, w, h, 0x30203C50u);
        for (int x = x0 + 8; x < x0 + w; x += 16)
            c.Fill(x, y0, 1, h, 0x2080C0E0u);
        for (int y = y0 + 8; y < y0 + h; y += 16)
            c.Fill(x0, y, w, 1, 0x2080C0E0u);
    }
    ConsoleDecorations(c);
    PanelDecorations(c);
    for (int picture = 1; picture <= CMenuButton::kTabPictures; ++picture)
        for (int row : {CMenuButton::kTabRowSelected, CMenuButton::kTabRowHovered,
                        CMenuButton::kTabRowEnabled, CMenuButton::kTabRowDisabled})
            TabIcon(c, picture, row);
}

void DrawConsoleDecorations(std::vector<std::uint32_t>& pixels)
{
    CCanvas c(pixels, kSheet, kSheet);
    ConsoleDecorations(c);
    PanelDecorations(c);
}

void DrawMenuPiecesUI1(std::vector<std::uint32_t>& pixels)
{
    CCanvas c(pixels, kSheet, kSheet);
    c.Corner(648, 0, 22, 6); // the console frame's corner
    // The panel's, the markup windows' and the scroll bars' small corner.
    c.Corner(692, 0, 7, 3);
    // The cargo bar: green to yellow.
    for (int i = 0; i < 52; ++i)
        c.Fill(912 + i, 0, 1, 45, 0xFF000000u | std::uint32_t(40 + i * 4) << 16 | 0xC000u | 0x30u);
    // The panel: money at the left, the cargo bar's well in the middle.
    c.Frame(0, 757, 346, 54, 0xC0102838u, kEdge);
    c.Disc(40, 757 + 27, 12, 0xFFE0C040u);
    c.Disc(40, 757 + 27, 8, 0xFFB08020u);
    c.Frame(166, 757 + 2, 56, 50, 0xFF081018u, kEdge);
    // The cargo crate before the bar's well: the weight figure is drawn
    // after the well (from 52 right of the middle).
    c.Frame(134, 757 + 10, 24, 34, 0x40FFFFFFu, kWhite);
    // The script-results box's scroll bar corner, in the box's light blue.
    c.Corner(347, 796, 7, 3, kEdge);
    // The save/load panel's frame: a bracket for its corners, and for its
    // edges a white line with a faint one inside it.
    using menus::kPanelCorner, menus::kPanelCornerX, menus::kPanelCornerY, menus::kPanelEdge;
    c.Fill(kPanelCornerX, kPanelCornerY, kPanelCorner, 2, kWhite);
    c.Fill(kPanelCornerX, kPanelCornerY, 2, kPanelCorner, kWhite);
    c.Fill(kPanelCornerX + 3, kPanelCornerY + 3, 2, 2, kEdge);
    c.Fill(menus::kPanelTopEdgeX, menus::kPanelTopEdgeY, kPanelEdge, 1, kWhite);
    c.Fill(menus::kPanelTopEdgeX, menus::kPanelTopEdgeY + 2, kPanelEdge, 1, 0x60FFFFFFu);
    c.Fill(menus::kPanelLeftEdgeX, menus::kPanelLeftEdgeY, 1, kPanelEdge, kWhite);
    c.Fill(menus::kPanelLeftEdgeX + 2, menus::kPanelLeftEdgeY, 1, kPanelEdge, 0x60FFFFFFu);
}

void DrawMenuSheetUI1(std::vector<std::uint32_t>& pixels)
{
    DrawMenuPiecesUI1(pixels);
    DrawDialogPictures(pixels);
    DrawMenuButtonPictures(pixels, true);
    DrawMainMenuPieces(pixels);
}

std::vector<SSampleMenuText> SampleMenuTexts()
{
    std::vector<SSampleMenuText> t = {
        {"HALL_WELCOME", Cp("Торговый зал"),
         Cp("Добро пожаловать в зал, %NAME!<br><icon:POINT><a href=INT_HALL_SERVICES>Услуги "
            "зала</a><br>"
            "<icon:POINT><a href=close>Свернуть</a>")},
        {"INT_HALL_SERVICES", Cp("Услуги"),
         Cp("Здесь торгуют, чинят планеры и принимают заказы.<br><a href=clear>Очистить экран</a>")},
        {"INT_JOURNAL_UPDATED", "", Cp("<color=yellow>Журнал обновлён.<color>")},
        {"INT_PLAYER_GOT_OBJECT", "", Cp("Получено: %OBJECTNAME.")},
        {"INT_PLAYER_GOT_OBJECT_MULTY", "", Cp("Получено: %OBJECTNAME, %OBJECTCOUNT шт.")},
        {"INT_PLAYER_GAVE_OBJECT", "", Cp("Отдано: %OBJECTNAME.")},
        {"INT_PLAYER_GAVE_OBJECT_MULTY", "", Cp("Отдано: %OBJECTNAME, %OBJECTCOUNT шт.")},
        {"INT_PLAYER_ADD_BALANCE", "", Cp("На ваш счёт поступило<color=green>%COUNT<color>")},
        {"INT_KEY_ADD", "", Cp("Получен ключ: %s.")},
        {"INT_KEY_ADD_MULTY", "", Cp("Получены ключи: %s.")},
        {"INT_MENU_TEXT_01", Cp("Ваше имя"), Cp("Как вас зовут, пилот?")},
    };
    // The organisation page, the mechanoid card and the conviction.
    const char* const pages[][2] = {
        {"02", "Состояние: "},
        {"03", "разгромлен"},
        {"04", "воюет"},
        {"05", "восстанавливается"},
        {"06", "вне локации"},
        {"07", "спокойно"},
        {"08", "До конца войны: %d ч.<br>"},
        {"09", "Лидер: "},
        {"10", "Заместитель: "},
        {"11", "Зданий: %d<br>"},
        {"12", "Девиз: "},
        {"13", "Сила: %.0f<br>"},
        {"14", "Лучший союзник: "},
        {"15", "Главный враг: "},
        {"16", "Зданий во владении: %d<br>"},
        {"17", "Экономика: %.1f из 10<br>"},
        {"18", "Казна пуста"},
        {"19", "Казна полна"},
        {"20", "Торговля слабая"},
        {"21", "Торговля сильная"},
        {"22", "Доля торговли: %.0f%%"},
        {"23", "Экономика"},
        {"24", "Отношения"},
        {"25", "В пути: %d, дома: %d, в строю: %d"},
        {"26", "Планеры (%d)"},
        {"27", "Активных: %d, погибших: %d<br>"},
        {"28", "Бездельничают: %d, дома: %d, в охране: %d, строят: %d, держат: %d<br>"},
        {"29", "Всего: %d"},
        // The desk's offer of a clan's page, which shows the clan's
        // mechanoids on the big map.
        {"30", "Разведка"},
        {"31", "<icon:POINT><a href=ShowClan(%s)>Показать бойцов клана на карте</a> за 2000"},
        {"32", "Механоид: "},
        {"33", "Клан: "},
        {"34", "Уровень: %d<br>"},
        {"35", "нет в мире"},
        {"36", "погиб"},
        {"37", "ждёт в здании"},
        {"38", "в группе"},
        {"39", "свободен"},
        {"40", "на задании"},
        {"41", "в кластере"},
        {"42", "Состояние: "},
        {"43", " (%d)"},
        {"44", "<br>Цена вербовки: %d"},
        {"45", "Механоид %s теперь в вашем клане."},
    };
    for (const auto& page : pages)
    {
        // Two of them title their block or box.
        const std::string number = page[0];
        const std::string name = number == "27" ? Cp("Механоиды") : (number == "45" ? Cp("Вербовка") : "");
        t.push_back({"INT_MENU_TEXT_" + number, name, Cp(page[1])});
    }
    for (SSampleMenuText& garage : SampleGarageTexts())
        t.push_back(std::move(garage));
    return t;
}

bool WriteSampleMenus(const std::string& root)
{
    struct STexture
    {
        const char* name;
        const char* file;
        std::vector<std::uint32_t> (*picture)();
        std::uint32_t size;
    };
    const STexture textures[] = {
        {"TEX_INT_UII", "Data\\Textures\\int_uii.tm", SheetUII, 1024},
        {"TEX_INT_EFECTOR_SIDED_GLOW", "Data\\Textures\\int_glow.tm", Glow, 256},
    };
    for (const STexture& t : textures)
    {
        const std::string path = root + "\\" + t.file;
        if (!WriteImageFile(path.c_str(), MakeImageLevels(t.picture(), t.size, t.size), false,
                            kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    DataBase db;
    const std::string dbPath = DatabasePath(root, "Data\\DB.dat");
    if (!db.OpenDatabase(dbPath.c_str(), false, false)) return false;
    bool ok = db.SelectTable(Cp("Текстуры").c_str());
    for (const STexture& t : textures)
        ok = ok && db.Append(t.name) && db.SetField("Filename", t.file) &&
             db.SetField("Type", std::int32_t(0)) && db.SetField("Color", std::int32_t(0)) &&
             db.SetField("LOD", std::int32_t(0)) && db.SetField("TEXTURETYPE", std::int32_t(2)) && db.Post();
    // The menus' sounds, from the sample's clicks.
    ok = ok && db.SelectTable(Cp("Звуки").c_str());
    const char* const sounds[][2] = {{"SND_I_OK", "Data\\Sounds\\click0.wav"},
                                     {"SND_I_FOLDER", "Data\\Sounds\\click2.wav"}};
    for (const auto& s : sounds)
        ok = ok && db.Append(s[0]) && db.SetField("NAME", s[0]) && db.SetField("CATEGORY", "menus") &&
             db.SetField("VOLUME", 0.8f) && db.SetField("FILENAME", s[1]) &&
             db.SetField("3DSOUND", std::int32_t(0)) && db.SetField("MINDIST", 1.0f) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the menus' textures and sounds to %s\n", dbPath.c_str());
        return false;
    }

    DataBase texts;
    const std::string textPath = DatabasePath(root, "SCRIPT\\Quest.dat");
    if (!texts.OpenDatabase(textPath.c_str(), false, false) || !texts.SelectTable("INFORMATION"))
        return false;
    for (const SSampleMenuText& t : SampleMenuTexts())
        ok = ok && texts.Append(t.key.c_str()) && texts.SetField("TEXT", t.text.c_str()) &&
             texts.SetField("NAME", t.name.c_str()) && texts.SetField("DELETED", std::int32_t(0)) &&
             texts.Post();
    if (!texts.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the menus' texts to %s\n", textPath.c_str());
        return false;
    }
    return true;
}

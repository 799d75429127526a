// Each picture is cut from the sheet at a fixed place and at its button's
// size (one texel a pixel), so each cell here is exactly its button's size:
// - 3952 Load, 3953 Save, 3954 Delete (162 x 25): normal at column 376 and
//   hovered at 539 in the rows 821, 795 and 847; disabled at 376 and
//   pressed at 539 in the rows 899, 873 and 925;
// - 61443 Defaults (129 x 25) at column 492, 3967 Cancel and 3966 Apply
//   (95 x 25) at 621 and 717: pressed in row 252, normal 304, hovered 330;
// - the tabs (22 high), normal in row 617 and selected in row 642: graphics
//   3961 (77 wide) at 362, sound 3968 (62) at 440, controls 3962 (74) at
//   503, keys 3963 (84) at 578, game 3969 (63) at 663;
// - the check box (18 x 20 drawn, the box 14 x 14 inside), ticked from row
//   195 and empty from row 213 of column 963;
// - the slider thumb (15 x 15) at (254, 850);
// - the drop button (21 x 21) at (195, 941), hovered at (217, 941).
#include "tools/mksample/SampleDialogPictures.h"

#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleMainMenu.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int kSheet = 1024;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
// The least room between a tab's caption and either side of the tab.
constexpr int kTabMargin = 4;

void Fill(std::vector<std::uint32_t>& px, int x, int y, int w, int h, std::uint32_t colour)
{
    FillSheetRect(px, x, y, w, h, colour);
}

void Frame(std::vector<std::uint32_t>& px, int x, int y, int w, int h, std::uint32_t fill, std::uint32_t edge)
{
    Fill(px, x, y, w, h, fill);
    Fill(px, x, y, w, 1, edge);
    Fill(px, x, y + h - 1, w, 1, edge);
    Fill(px, x, y, 1, h, edge);
    Fill(px, x + w - 1, y, 1, h, edge);
}

enum EState
{
    kNormal,
    kHovered,
    kPressed,
    kDisabled
};

struct SLook
{
    std::uint32_t fill, edge, ink;
};

constexpr SLook kLooks[4] = {
    {0xFF194B7Fu, 0xFF5094C6u, 0xFFE0F0FFu}, // normal
    {0xFF2A6A9Au, kWhite, kWhite},           // hovered
    {0xFF5094C6u, kWhite, 0xFFFFF0A0u},      // pressed
    {0xFF1A2A38u, 0xFF40607Au, 0xFF8098A8u}, // disabled
};

// A button: a framed bar with a lighter top line and its caption centred
// (one pixel lower while pressed).
void Button(std::vector<std::uint32_t>& px, const CLettering& font, int x, int y, int w, int h, EState state,
            const char* caption)
{
    const SLook& look = kLooks[state];
    Frame(px, x, y, w, h, look.fill, look.edge);
    if (state != kPressed) Fill(px, x + 1, y + 1, w - 2, 1, 0x60FFFFFFu & (look.edge | 0xFF000000u));
    const int down = state == kPressed ? 1 : 0;
    font.PaintCentred(px, kSheet, x, y + down, w, h, caption, look.ink, 0xFF000000u);
}

// A tab: open at the bottom, bright when selected.
void Tab(std::vector<std::uint32_t>& px, const CLettering& font, int x, int y, int w, bool selected,
         const char* caption)
{
    constexpr int h = 22;
    const std::uint32_t fill = selected ? 0xFF2F6E9Eu : 0xFF123550u;
    const std::uint32_t edge = selected ? kWhite : 0xFF5094C6u;
    Fill(px, x, y, w, h, fill);
    Fill(px, x + 2, y, w - 4, 1, edge);
    Fill(px, x + 1, y + 1, 1, 1, edge);
    Fill(px, x + w - 2, y + 1, 1, 1, edge);
    Fill(px, x, y + 2, 1, h - 2, edge);
    Fill(px, x + w - 1, y + 2, 1, h - 2, edge);
    Fill(px, x, y, 1, 2, 0);
    Fill(px, x + w - 1, y, 1, 2, 0);
    if (!selected) Fill(px, x, y + h - 1, w, 1, edge);
    font.PaintCentred(px, kSheet, x, y + 1, w, h, caption, selected ? 0xFFFFF0A0u : 0xFFC8DCE8u, 0xFF000000u);
}

void CheckBox(std::vector<std::uint32_t>& px, int x, int y, bool ticked)
{
    // The cell is 18 wide and drawn 20 high from its row: the box sits in
    // the middle, rows 3 to 16.
    Frame(px, x + 2, y + 3, 14, 14, 0xFF0A1A28u, kWhite);
    if (!ticked) return;
    // A tick: a short stroke down to the right, a long one up to the right.
    for (int i = 0; i < 4; ++i)
        Fill(px, x + 5 + i, y + 9 + i, 2, 2, 0xFFFFF0A0u);
    for (int i = 0; i < 6; ++i)
        Fill(px, x + 8 + i, y + 12 - i - (i > 2 ? i - 2 : 0) / 2, 2, 2, 0xFFFFF0A0u);
}

void Thumb(std::vector<std::uint32_t>& px, int x, int y)
{
    // A diamond, white rimmed.
    for (int j = 0; j < 15; ++j)
    {
        const int half = j <= 7 ? j : 14 - j;
        Fill(px, x + 7 - half, y + j, 2 * half + 1, 1, kWhite);
        if (half > 1) Fill(px, x + 8 - half, y + j, 2 * half - 1, 1, 0xFF5094C6u);
    }
}

void DropButton(std::vector<std::uint32_t>& px, int x, int y, bool hovered)
{
    Frame(px, x, y, 21, 21, hovered ? 0xFF2A6A9Au : 0xFF194B7Fu, hovered ? kWhite : 0xFF5094C6u);
    // An arrow pointing down.
    for (int k = 0; k < 5; ++k)
        Fill(px, x + 6 + k, y + 8 + k, 9 - 2 * k, 1, kWhite);
}
} // namespace

void DrawDialogPictures(std::vector<std::uint32_t>& ui1)
{
    const CLettering font(9, true);
    // The save/load screen's and the mods dialog's buttons.
    struct SBig
    {
        int top, lowerTop; // enabled rows, disabled and pressed rows
        const char* caption;
    };
    for (const SBig& b : {SBig{821, 899, "Загрузить"}, SBig{795, 873, "Сохранить"}, SBig{847, 925, "Удалить"}})
    {
        Button(ui1, font, 376, b.top, 162, 25, kNormal, b.caption);
        Button(ui1, font, 539, b.top, 162, 25, kHovered, b.caption);
        Button(ui1, font, 376, b.lowerTop, 162, 25, kDisabled, b.caption);
        Button(ui1, font, 539, b.lowerTop, 162, 25, kPressed, b.caption);
    }
    // The options dialog's buttons.
    struct SSmall
    {
        int left, width;
        const char* caption;
    };
    for (const SSmall& b : {SSmall{492, 129, "По умолчанию"}, SSmall{621, 95, "Отмена"}, SSmall{717, 95, "Принять"}})
    {
        Button(ui1, font, b.left, 252, b.width, 25, kPressed, b.caption);
        Button(ui1, font, b.left, 304, b.width, 25, kNormal, b.caption);
        Button(ui1, font, b.left, 330, b.width, 25, kHovered, b.caption);
    }
    // The options dialog's page tabs, their captions all in one size, the
    // largest in which each keeps 4 pixels clear of its tab's sides
    // ("Управление" touched them in the buttons' size).
    const SSmall tabs[] = {SSmall{362, 77, "Графика"}, SSmall{440, 62, "Звук"}, SSmall{503, 74, "Управление"},
                           SSmall{578, 84, "Клавиши"}, SSmall{663, 63, "Игра"}};
    int points = 9;
    for (; points > 6; --points)
    {
        const CLettering trial(points, true);
        if (std::all_of(std::begin(tabs), std::end(tabs),
                        [&](const SSmall& t) { return trial.Width(t.caption) <= t.width - 2 * kTabMargin; }))
            break;
    }
    const CLettering tabFont(points, true);
    for (const SSmall& t : tabs)
    {
        Tab(ui1, tabFont, t.left, 617, t.width, false, t.caption);
        Tab(ui1, tabFont, t.left, 642, t.width, true, t.caption);
    }
    Fill(ui1, 963, 195, 18, 38, 0);
    CheckBox(ui1, 963, 195, true);
    CheckBox(ui1, 963, 213, false);
    Fill(ui1, 254, 850, 15, 15, 0);
    Thumb(ui1, 254, 850);
    DropButton(ui1, 195, 941, false);
    DropButton(ui1, 217, 941, true);
}

// The sample's two interface sheets are painted by several writers (the
// cockpit, the menus, the menu buttons' picture table, the widgets): no
// writer paints over a piece of another, so every control cuts the picture
// it was drawn for.
#include "common/SampleTree.h"
#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "tools/mksample/SampleCockpit.h"
#include "tools/mksample/SampleFxAssets.h"
#include "tools/mksample/SampleGarage.h"
#include "tools/mksample/SampleMainMenu.h"
#include "tools/mksample/SampleMenus.h"
#include "tools/mksample/SampleWidgets.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int kSheet = 1024;

struct SWriter
{
    std::string name;
    std::vector<std::uint32_t> pixels;
};

SWriter Paint(const char* name, const std::function<void(std::vector<std::uint32_t>&)>& paint)
{
    SWriter w{name, std::vector<std::uint32_t>(std::size_t(kSheet) * kSheet, 0)};
    paint(w.pixels);
    return w;
}

// Every pair of writers of a sheet: no texel painted by both.
void ExpectApart(const std::vector<SWriter>& writers)
{
    for (std::size_t a = 0; a < writers.size(); ++a)
        for (std::size_t b = a + 1; b < writers.size(); ++b)
        {
            int shared = 0, first = -1;
            for (std::size_t i = 0; i < writers[a].pixels.size(); ++i)
                if (writers[a].pixels[i] != 0 && writers[b].pixels[i] != 0)
                {
                    if (first < 0) first = int(i);
                    ++shared;
                }
            EXPECT_EQ(shared, 0) << writers[a].name << " and " << writers[b].name
                                 << " share texels, the first at (" << first % kSheet << ", "
                                 << first / kSheet << ")";
        }
}

TEST(SampleSheets, NoWriterPaintsOverAnothersPieces)
{
    ExpectApart({
        Paint("the cockpit", [](std::vector<std::uint32_t>& p) { p = CockpitPieces(); }),
        Paint("the menus", DrawMenuPiecesUI1),
        Paint("the menu buttons", [](std::vector<std::uint32_t>& p) { DrawMenuButtonPictures(p, true); }),
        Paint("the widgets", PaintWidgetPieces),
        Paint("the main menu", DrawMainMenuPieces),
    });
    ExpectApart({
        Paint("the menus", DrawMenuPiecesUII),
        Paint("the menu buttons", [](std::vector<std::uint32_t>& p) { DrawMenuButtonPictures(p, false); }),
        Paint("the widgets", PaintWidgetSheetPieces),
    });
}

// The consoles draw pieces of the "TEX_INT_UII" sheet as their
// decorations (the map's under its right-hand windows, and those of the
// decoration table: the desk's, which the quest console shares, the price
// plate, the garage's, the clan's, the trade's strips): another writer's
// piece in one would stand in the console as a stray box (the cluster's
// grid reached into the map's), and a decoration drawn from an empty piece
// is no decoration. The desk's picture leaves out the tabs' corner inside it.
TEST(SampleSheets, EveryConsoleDecorationHoldsItsOwnPictureAndNothingElse)
{
    std::vector<std::uint32_t> sheet(std::size_t(kSheet) * kSheet, 0);
    DrawMenuPiecesUII(sheet);
    DrawMenuButtonPictures(sheet, false);
    PaintWidgetSheetPieces(sheet);
    PaintGarageSlotPictures(sheet);
    std::vector<std::uint32_t> own(std::size_t(kSheet) * kSheet, 0);
    DrawConsoleDecorations(own);
    struct SRegion
    {
        std::string console;
        int x, y, w, h;
    };
    std::vector<SRegion> regions = {{"the map", menus::kMapDecorationX, menus::kMapDecorationY, 259, 320}};
    for (int d = 0; d < menus::kDecorationCount; ++d)
        for (int i = 0; i < menus::kDecorations[d]->count; ++i)
        {
            const menus::SDecorationPiece& p = menus::kDecorations[d]->pieces[i];
            regions.push_back({std::string("the ") + menus::kDecorations[d]->name + "'s piece " + std::to_string(i),
                               p.sx, p.sy, p.w, p.h});
        }
    for (const SRegion& r : regions)
    {
        int mine = 0, foreign = 0, first = -1;
        for (int y = r.y; y < r.y + r.h && y < kSheet; ++y)
            for (int x = r.x; x < r.x + r.w && x < kSheet; ++x)
            {
                const std::size_t at = std::size_t(y) * kSheet + std::size_t(x);
                if (sheet[at] == 0) continue;
                if (own[at] != 0 && sheet[at] == own[at])
                    ++mine;
                else if (foreign++ == 0)
                    first = int(at);
            }
        EXPECT_EQ(foreign, 0) << r.console << ": another piece in it, the first texel at (" << first % kSheet
                              << ", " << first / kSheet << ")";
        EXPECT_GT(mine, 0) << r.console << " is empty";
    }
}

// The save/load panel's frame pieces are painted on "TEX_INT_UI1".
TEST(SampleSheets, ThePanelFramesPiecesArePainted)
{
    std::vector<std::uint32_t> sheet(std::size_t(kSheet) * kSheet, 0);
    DrawMenuPiecesUI1(sheet);
    const auto painted = [&](int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += sheet[std::size_t(j) * kSheet + std::size_t(i)] != 0;
        return n;
    };
    EXPECT_GT(painted(menus::kPanelCornerX, menus::kPanelCornerY, menus::kPanelCorner, menus::kPanelCorner), 0);
    EXPECT_EQ(painted(menus::kPanelTopEdgeX, menus::kPanelTopEdgeY, menus::kPanelEdge, 1), menus::kPanelEdge)
        << "the top edge's line runs its whole length";
    EXPECT_EQ(painted(menus::kPanelLeftEdgeX, menus::kPanelLeftEdgeY, 1, menus::kPanelEdge), menus::kPanelEdge)
        << "the left edge's line runs its whole length";
}

// The radar's compass: each of its four cells of "TEX_INT_UI1" (north,
// west, east, south, at the sizes the radar cuts them) holds a letter, lit
// texels with clear ones round the strokes, different from the other three,
// and the texels round the cell are clear on the whole sheet, so that the
// radar's quad shows the letter alone. They were four white blocks.
TEST(SampleSheets, TheCompassCellsHoldLettersOnClearGround)
{
    std::vector<std::uint32_t> sheet = CockpitPieces();
    DrawMenuPiecesUI1(sheet);
    DrawMenuButtonPictures(sheet, true);
    PaintWidgetPieces(sheet);
    DrawMainMenuPieces(sheet);
    struct SCell
    {
        const char* label;
        int x, y, w, h;
    };
    const SCell cells[] = {{"north", 11, 77, 7, 8}, {"west", 21, 77, 12, 8}, {"east", 11, 86, 6, 8},
                           {"south", 22, 86, 7, 9}};
    const auto at = [&](int x, int y) { return sheet[std::size_t(y) * kSheet + std::size_t(x)]; };
    std::vector<std::vector<std::uint32_t>> letters;
    for (const SCell& c : cells)
    {
        SCOPED_TRACE(c.label);
        int lit = 0, clear = 0, aroundLit = 0;
        std::vector<std::uint32_t> letter;
        for (int y = c.y - 1; y <= c.y + c.h; ++y)
            for (int x = c.x - 1; x <= c.x + c.w; ++x)
            {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const std::uint32_t alpha = at(x, y) >> 24;
                if (!inside)
                    aroundLit += alpha != 0;
                else
                {
                    letter.push_back(at(x, y));
                    lit += alpha == 0xFF;
                    clear += alpha == 0;
                }
            }
        EXPECT_GE(lit, c.h) << "a letter has a stroke at least as long as the cell is high";
        EXPECT_GE(clear, c.w * c.h / 4) << "a letter leaves clear ground between its strokes";
        EXPECT_EQ(aroundLit, 0) << "the texels round the cell are clear";
        letters.push_back(letter);
    }
    for (std::size_t a = 0; a < letters.size(); ++a)
        for (std::size_t b = a + 1; b < letters.size(); ++b)
            EXPECT_NE(letters[a], letters[b]) << cells[a].label << " and " << cells[b].label << " read alike";
}

// The death view multiplies the picture, per texel of "TEX_INT_INTERLACE",
// by alpha x its tint + (1 - alpha) x the texel's colour (the tint's red and
// green are 0xC0 of 0xFF). The sample's black rows of alpha 0 and a quarter
// left a wreck at noon an eighth as bright: the picture keeps most of its
// light, and its lines are faint, a row a little darker than the next.
TEST(SampleSheets, TheDeathViewsScanLinesLeaveThePictureBright)
{
    const std::vector<std::uint32_t> lines = InterlacePicture();
    ASSERT_EQ(lines.size(), std::size_t(kInterlaceSize) * kInterlaceSize);
    constexpr float kTint = float(0xC0) / 255.0f;
    float sum = 0.0f, darkest = 1.0f, brightest = 0.0f;
    for (int y = 0; y < kInterlaceSize; ++y)
    {
        float row = 0.0f;
        for (int x = 0; x < kInterlaceSize; ++x)
        {
            const std::uint32_t t = lines[std::size_t(y * kInterlaceSize + x)];
            const float alpha = float(t >> 24) / 255.0f, red = float(t >> 16 & 0xFF) / 255.0f;
            row += alpha * kTint + (1.0f - alpha) * red;
        }
        row /= float(kInterlaceSize);
        sum += row;
        darkest = std::min(darkest, row);
        brightest = std::max(brightest, row);
    }
    EXPECT_GE(sum / float(kInterlaceSize), 0.6f) << "the mean light the picture keeps";
    EXPECT_GE(darkest, 0.5f) << "the darkest line";
    EXPECT_GE(brightest - darkest, 0.05f) << "lines to be seen";
}

// The pilot's capsule a wreck throws out is a thing of the mechmind kind,
// which shows its mech's mechmind model ("MOD_TOV_MECHMIND" and the numbered
// levels that copy it) rather than its kind's: both name the capsule's
// model, whose file is in the tree. The kind named none, and the mechmind
// was a modifier's chip a few units long, too small for the view of the
// wreck to show.
TEST(SampleSheets, ThePilotsCapsuleHasAModelOfItsOwn)
{
    const std::filesystem::path tree = testutil::SampleTreeCache();
    ASSERT_FALSE(tree.empty());
    DataBase db;
    ASSERT_TRUE(db.OpenDatabase((tree / "Data" / "DB.dat").string().c_str(), false, false));
    char model[DataBase::kMaxValue + 1] = {};
    ASSERT_TRUE(db.SelectTable("THINGS") && db.Get("TT_MECHANOID"));
    db.GetStringField("Model", model, sizeof model);
    EXPECT_STREQ(model, "MOD_PILOT_CAPSULE");
    ASSERT_TRUE(db.SelectTable(plat::Utf8ToCp1251("Модели").c_str()));
    const auto file = [&](const char* name)
    {
        char path[DataBase::kMaxValue + 1] = {};
        if (db.Get(name)) db.GetStringField("Filename", path, sizeof path);
        std::string found = path;
        std::replace(found.begin(), found.end(), '\\', '/');
        return found;
    };
    const std::string capsule = file("MOD_PILOT_CAPSULE");
    ASSERT_FALSE(capsule.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(tree / capsule)) << capsule;
    for (const char* mechmind : {"MOD_TOV_MECHMIND", "MOD_TOV_MECHMIND_1", "MOD_TOV_MECHMIND_10"})
        EXPECT_EQ(file(mechmind), capsule) << mechmind;
    db.CloseDatabase();
}
} // namespace

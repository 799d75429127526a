// The menus' picture button, the rectangle mirrors and the money and cargo
// panel, drawn into a recorder: which sheet cell each state takes, where a
// tab's icon goes, the mirrored corners (inside their area), the money and
// the cargo bar.
#include "MenuTestKit.h"

#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/PlayerInfoPanel.h"
#include "units/Mechanoid.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using menutest::CMenuTest;
using menutest::SSprite;

namespace
{
class MenuButton : public CMenuTest
{
protected:
    // The screen gets the recorder, input and clock before any button points at it.
    void SetUp() override
    {
        CMenuTest::SetUp();
        m_Screen.Init(&m_Graphic, &m_Input);
        m_Screen.SetClock(&m_Clock);
    }
    // Creates m_Button again as a push button with an empty caption and id 61450 at r, points it
    // at the screen and sets its picture. Each call returns the same member.
    CMenuButton& Button(int picture, plat::Rect r = {100, 100, 170, 156})
    {
        m_Button.Create(r.left, r.top, r.right, r.bottom, "", CButton::kPush, 61450);
        m_Button.m_pScreen = &m_Screen;
        m_Button.m_nPicture = picture;
        return m_Button;
    }

    IUI m_Screen;
    CMenuButton m_Button;
};

TEST(MirrorRect, KeepsTheRectangleInsideItsAreaOnBothAxes)
{
    const plat::Rect area{100, 50, 300, 250};
    struct SCase
    {
        plat::Rect in, x, y;
    };
    const SCase cases[] = {
        // The top-left corner turns into the top-right (reversed: drawn
        // mirrored) and the bottom-left.
        {{100, 50, 122, 72}, {300, 50, 278, 72}, {100, 250, 122, 228}},
        {{150, 60, 160, 70}, {250, 60, 240, 70}, {150, 240, 160, 230}},
        // A rectangle spanning the area maps onto itself, reversed.
        {{100, 50, 300, 250}, {300, 50, 100, 250}, {100, 250, 300, 50}},
    };
    for (const SCase& c : cases)
    {
        // Each edge maps to the area's far side. For {100, 50, 122, 72} in {100, 50, 300, 250}: x
        // gives 400 - 100 = 300 and 400 - 122 = 278, so {300, 50, 278, 72}; y gives 300 - 50 = 250
        // and 300 - 72 = 228. Left past right, or top past bottom, marks the reversed result.
        const plat::Rect x = MirrorRectX(c.in, area), y = MirrorRectY(c.in, area);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // min and max are used because a mirrored rectangle has its edges reversed.
        for (const plat::Rect& r : {x, y})
        {
            EXPECT_GE(std::min(r.left, r.right), area.left);
            EXPECT_LE(std::max(r.left, r.right), area.right);
            EXPECT_GE(std::min(r.top, r.bottom), area.top);
            EXPECT_LE(std::max(r.top, r.bottom), area.bottom);
        }
        // Twice is the rectangle itself.
        EXPECT_EQ(MirrorRectX(x, area), c.in);
        EXPECT_EQ(MirrorRectY(y, area), c.in);
    }
}

TEST_F(MenuButton, AMirroredRectangleDrawsItsSpriteReversed)
{
    CGuidKey sheet = menus::TextureKey("TEX_INT_UI1");
    // The screen rectangle fixes a 22 x 22 source starting at (648, 0).
    menus::DrawSprite(&m_Graphic, sheet, {10, 20, 32, 42}, 648, 0);
    menus::DrawSprite(&m_Graphic, sheet, MirrorRectX({10, 20, 32, 42}, {10, 20, 110, 120}), 648, 0);
    menus::DrawSprite(&m_Graphic, sheet, MirrorRectY({10, 20, 32, 42}, {10, 20, 110, 120}), 648, 0);
    ASSERT_EQ(m_Graphic.m_Sprites.size(), 3u);
    const SSprite& plain = m_Graphic.m_Sprites[0];
    EXPECT_EQ(plain.screen, (plat::Rect{10, 20, 32, 42}));
    EXPECT_EQ(plain.source, (std::array{648, 0, 670, 22}));
    const SSprite& right = m_Graphic.m_Sprites[1];
    // The mirrored rectangle {110, 20, 88, 42} is drawn at the ordered {88, 20, 110, 42}, with the
    // source's left and right swapped.
    EXPECT_EQ(right.screen, (plat::Rect{88, 20, 110, 42}));
    EXPECT_EQ(right.source, (std::array{670, 0, 648, 22}));
    const SSprite& below = m_Graphic.m_Sprites[2];
    EXPECT_EQ(below.screen, (plat::Rect{10, 98, 32, 120}));
    // Mirrored on y, the rectangle lands at {10, 98, 32, 120} with the source's top and bottom
    // swapped.
    EXPECT_EQ(below.source, (std::array{648, 22, 670, 0}));
}

TEST_F(MenuButton, ASecondUserIdDoesNotReplaceTheFirst)
{
    CMenuButton& b = Button(45);
    CGuidKey first = menus::TextureKey("TEX_INT_UII"), second = menus::TextureKey("TEX_INT_UI1");
    // Different ids so the test can tell which key was kept.
    first.id = 7;
    second.id = 8;
    b.SetUID(first);
    b.SetUID(second);
    // The second SetUID is ignored; the first key stays.
    EXPECT_EQ(b.GetUID().id, 7);
    EXPECT_STREQ(b.GetUID().name, "TEX_INT_UII");
}

TEST_F(MenuButton, ATabDrawsItsIconByStateInItsOwnBoxOrACentredOne)
{
    struct SCase
    {
        bool selected, hovered, enabled;
        int row;
    };
    // The icon's row by state: selected 849 (even while hovered), hovered 908, normal 790,
    // disabled 967, each 59 apart. The column for picture 5 is 71 * 4 = 284.
    const SCase cases[] = {{true, true, true, 849},
                           {false, true, true, 908},
                           {false, false, true, 790},
                           {false, false, false, 967}};
    for (const SCase& c : cases)
    {
        CMenuButton& b = Button(5);
        b.m_bSelected = c.selected;
        b.m_bHovered = c.hovered;
        b.m_bEnabled = c.enabled;
        m_Graphic.Clear();
        b.Render();
        const std::vector<SSprite> sprites = m_Graphic.From("TEX_INT_UII");
        ASSERT_FALSE(sprites.empty());
        // The icon is the last UII sprite drawn. A selected tab draws two frame sprites before it.
        const SSprite& icon = sprites.back();
        EXPECT_EQ(icon.source[0], 71 * 4);
        EXPECT_EQ(icon.source[1], c.row);
        EXPECT_EQ(icon.screen, (plat::Rect{100, 100, 170, 156}));
        // A selected tab's frame: its corner and the corner mirrored.
        EXPECT_EQ(sprites.size(), c.selected ? 3u : 1u);
        // Rendering gives the button the UII sheet's key.
        EXPECT_STREQ(b.GetUID().name, "TEX_INT_UII");
    }
    // A wider button centres a 70 x 56 icon.
    CMenuButton& wide = Button(1, {100, 100, 200, 170});
    // A 100 x 70 button centres the 70 x 56 icon: left 100 + 30 / 2 = 115, top 100 + 14 / 2 = 107.
    EXPECT_EQ(wide.TabIconRect(), (plat::Rect{115, 107, 185, 163}));
    m_Graphic.Clear();
    wide.Render();
    EXPECT_EQ(m_Graphic.From("TEX_INT_UII").back().screen, (plat::Rect{115, 107, 185, 163}));
}

TEST_F(MenuButton, EachPictureRuleChoosesItsStateCell)
{
    // Picture 70 (a garage group filter, on UI1): selected, else hovered,
    // else normal.
    CMenuButton& filter = Button(70, {0, 0, 46, 25});
    int x = 0, y = 0;
    // One table entry per picture: the sheet flag, the rule, up to four x cells and one shared y.
    const SMenuPicture* p70 = FindMenuPicture(70);
    ASSERT_NE(p70, nullptr);
    EXPECT_TRUE(p70->ui1);
    EXPECT_EQ(p70->rule, EPictureRule::kSelectHover);
    ASSERT_TRUE(filter.ChooseCell(*p70, &x, &y));
    EXPECT_EQ(x, p70->x[0]);
    EXPECT_EQ(y, p70->y);
    filter.m_bHovered = 1;
    filter.ChooseCell(*p70, &x, &y);
    EXPECT_EQ(x, p70->x[1]);
    filter.m_bSelected = 1;
    // Selected wins over hovered.
    filter.ChooseCell(*p70, &x, &y);
    EXPECT_EQ(x, p70->x[2]);

    // Picture 45 (the boxes' OK): ticked and enabled, else hovered (a
    // disabled button under the mouse too), else enabled, else disabled.
    const SMenuPicture* ok = FindMenuPicture(45);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->rule, EPictureRule::kTickHover);
    struct SCase
    {
        int checked, hovered, enabled, cell;
    };
    // Ticked, hovered and enabled gives cell 2; hovered gives 1, disabled or not; enabled alone
    // gives 0; otherwise 3, even when ticked.
    for (const SCase& c :
         {SCase{1, 1, 1, 2}, SCase{0, 1, 1, 1}, SCase{0, 0, 1, 0}, SCase{0, 0, 0, 3}, SCase{1, 1, 0, 1}, SCase{1, 0, 0, 3}})
    {
        CMenuButton& b = Button(45);
        b.m_bChecked = c.checked;
        b.m_bHovered = c.hovered;
        b.m_bEnabled = c.enabled;
        ASSERT_TRUE(b.ChooseCell(*ok, &x, &y));
        EXPECT_EQ(x, ok->x[c.cell]) << c.checked << c.hovered << c.enabled;
    }
    // 22 and 23 know hovered and normal only.
    const SMenuPicture* p22 = FindMenuPicture(22);
    ASSERT_NE(p22, nullptr);
    CMenuButton& stepper = Button(22);
    stepper.m_bSelected = 1;
    // Selected is not one of 22's states, so the normal cell is chosen.
    stepper.ChooseCell(*p22, &x, &y);
    EXPECT_EQ(x, p22->x[0]);

    // Numbers outside the sets draw no sprite.
    for (int picture : {0, 14, 19, 41, 47, 68, 96})
    {
        CMenuButton& b = Button(picture);
        m_Graphic.Clear();
        b.Render();
        EXPECT_TRUE(m_Graphic.m_Sprites.empty()) << picture;
    }
    // Every picture of the table has its cell on its sheet, and no two
    // pictures share a cell.
    int count = 0;
    // The table and its entry count.
    const SMenuPicture* all = GetMenuPictures(&count);
    for (int i = 0; i < count; ++i)
        for (int s = 0; s < 4; ++s)
        {
            // A negative x means the picture has no cell for that state.
            if (all[i].x[s] < 0) continue;
            // Each cell must lie inside a 1024 x 1024 sheet.
            EXPECT_LE(all[i].x[s] + all[i].width, 1024) << all[i].picture;
            EXPECT_LE(all[i].y + all[i].height, 1024) << all[i].picture;
            // Cells are compared only across different pictures on the same sheet. The j > i loop
            // never compares a picture's own states with each other.
            for (int j = i + 1; j < count; ++j)
                for (int t = 0; t < 4; ++t)
                    if (all[j].x[t] >= 0 && all[j].ui1 == all[i].ui1)
                    {
                        const bool apart = all[j].x[t] >= all[i].x[s] + all[i].width ||
                                           all[i].x[s] >= all[j].x[t] + all[j].width ||
                                           all[j].y >= all[i].y + all[i].height ||
                                           all[i].y >= all[j].y + all[j].height;
                        EXPECT_TRUE(apart) << all[i].picture << " and " << all[j].picture;
                    }
        }
}

TEST_F(MenuButton, AButtonReadsOnlyItsStateCell)
{
    // The cell cut at the button's size when the button is no larger;
    // stretched over a larger button, never reaching into the next cell.
    const SMenuPicture* ok = FindMenuPicture(45);
    const SMenuPicture* thumb = FindMenuPicture(24);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(thumb, nullptr);
    struct SCase
    {
        const SMenuPicture* picture;
        plat::Rect button;
        int sourceWidth, sourceHeight;
    };
    // OK's cell is 36 x 25. At 96 x 63 the same 36 x 25 source is stretched. Picture 24 at 17 x 40
    // reads 17 x 40.
    for (const SCase& c : {SCase{ok, {0, 0, 36, 25}, 36, 25}, SCase{ok, {0, 0, 96, 63}, 36, 25},
                           SCase{thumb, {0, 0, 17, 40}, 17, 40}})
    {
        CMenuButton& b = Button(c.picture->picture, c.button);
        m_Graphic.Clear();
        b.Render();
        // The sheet is chosen by the entry's ui1 flag.
        const std::vector<SSprite> sprites = m_Graphic.From(c.picture->ui1 ? "TEX_INT_UI1" : "TEX_INT_UII");
        ASSERT_EQ(sprites.size(), 1u) << c.picture->picture;
        EXPECT_EQ(sprites[0].screen, c.button);
        const std::array<int, 4> source{c.picture->x[0], c.picture->y, c.picture->x[0] + c.sourceWidth,
                                        c.picture->y + c.sourceHeight};
        EXPECT_EQ(sprites[0].source, source)
            << c.picture->picture << " in " << c.button.right << " x " << c.button.bottom;
    }
}

// The panel over a mechanoid of the test's own.
class CTestPanel : public CPlayerInfoPanel
{
public:
    // Returns whatever mechanoid the test stored; null until one is set.
    CMechanoid* GetMechanoid() override { return m_pMechanoid; }
    CMechanoid* m_pMechanoid = nullptr;
};

TEST(PlayerInfoPanel, TheCargoBarIsAtMost52PixelsWide)
{
    struct SCase
    {
        float weight, maximum;
        bool glider;
        int width;
    };
    // Full or over the maximum gives 52, and half gives 26 (50 / 100 * 52). 1% gives 0. No glider,
    // NaN, a negative weight and 0 of 0 give 0. A weight over a zero maximum gives 52.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const SCase& c :
         {SCase{100.0f, 100.0f, true, 52}, SCase{150.0f, 100.0f, true, 52}, SCase{50.0f, 100.0f, true, 26},
          SCase{1.0f, 100.0f, true, 0}, SCase{50.0f, 100.0f, false, 0}, SCase{10.0f, 0.0f, true, 52}, SCase{0.0f, 0.0f, true, 0},
          SCase{nan, 100.0f, true, 0}, SCase{-5.0f, 100.0f, true, 0}})
        EXPECT_EQ(CPlayerInfoPanel::CargoBarWidth(c.weight, c.maximum, c.glider), c.width)
            << c.weight << " of " << c.maximum;
}

TEST_F(MenuButton, ThePanelShowsTheMoneyTruncatedAndNoCargoWithoutAGlider)
{
    CMechanoid mechanoid;
    // 1234.9 is shown as 1234, truncated, drawn twice.
    mechanoid.m_Garbage.m_fMoney = 1234.9f;
    CTestPanel panel;
    panel.Init(100, 600, 446, 654, &m_Screen);
    panel.m_pMechanoid = &mechanoid;
    panel.SetUID(menus::TextureKey("TEX_INT_UI1"));
    // m_bEnabled is 0, so the panel takes no input.
    EXPECT_EQ(panel.m_bEnabled, 0) << "the panel takes no input";
    // Toggle returns the new state; true is expanded.
    EXPECT_TRUE(panel.Toggle());
    panel.Render();
    EXPECT_EQ(m_Graphic.Texts(), (std::vector<std::string>{"1234", "1234"}));
    // The background, and no bar.
    ASSERT_EQ(m_Graphic.m_Sprites.size(), 1u);
    // Only the background sprite is drawn, read from row kBackgroundY, and no cargo bar.
    EXPECT_EQ(m_Graphic.m_Sprites[0].source[1], CPlayerInfoPanel::kBackgroundY);

    // Collapsed: four corners and no text.
    EXPECT_FALSE(panel.Toggle());
    m_Graphic.Clear();
    panel.Render();
    EXPECT_TRUE(m_Graphic.Texts().empty());
    EXPECT_EQ(m_Graphic.m_Sprites.size(), 4u);
    for (const SSprite& corner : m_Graphic.m_Sprites)
    {
        EXPECT_GE(corner.screen.left, 100);
        EXPECT_LE(corner.screen.right, 446);
        EXPECT_GE(corner.screen.top, 600);
        EXPECT_LE(corner.screen.bottom, 654);
    }
}
} // namespace

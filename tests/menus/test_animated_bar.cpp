// The item tile: its fill gauge, a model flag without a model, the model's
// growth while dragged, its sheet, its first angle, and a drop over
// overlapping targets.

#include "WidgetTestKit.h"

#include "foundation/Random.h"
#include "menus/AnimatedBar.h"
#include "platform/Time.h"
#include "ui/markup/CommandArgument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A tile at 10,10 to 74,74 on the main window; every kDropped command's argument is kept, in
// order, as the control that a drop reached.
class ItemTile : public widgettest::CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        m_Tile.Create(10, 10, 74, 74, &m_Screen);
        m_pMain->AddControl(&m_Tile);
        m_Screen.m_OnCommand = [this](int code, int)
        {
            if (code == CAnimatedBar::kDropped) m_Drops.push_back(CommandArgument());
        };
    }
    // The tile leaves the main window before the base fixture's teardown runs.
    void TearDown() override
    {
        m_pMain->RemoveControl(&m_Tile);
        CWidgetTest::TearDown();
    }

    CAnimatedBar m_Tile;
    std::vector<CControl*> m_Drops;
};

TEST_F(ItemTile, AQuarterFillIsASixteenPixelGaugeUnderTheGround)
{
    // 64 × 0.25 is 16 rows; 64 × 0.5/64 is half a row, which still gives 1.
    EXPECT_EQ(CAnimatedBar::GaugeHeight(64, 0.25f), 16);
    EXPECT_EQ(CAnimatedBar::GaugeHeight(64, 0.5f / 64.0f), 1) << "half a pixel rounds up";
    m_Tile.SetModel("MOD_TOV_ORE");
    m_Tile.m_bHasModel = 1;
    m_Tile.m_fFill = 0.25f;
    m_Tile.Render();
    const auto gauge = m_Sprites.From("TEX_INT_UI1");
    ASSERT_EQ(gauge.size(), 1u);
    // The gauge fills the tile's bottom 16 rows, from 74 − 16 = 58 down to 74, and reads 64 by 16
    // texels of the 1024 by 1024 sheet.
    EXPECT_EQ(gauge[0].screen, (plat::Rect{10, 58, 74, 74}));
    EXPECT_EQ(gauge[0].source, (std::array{371, 48, 435, 64}));
    EXPECT_EQ(gauge[0].size, (std::array{1024, 1024}));
    const auto ground = m_Sprites.From("TEX_INT_UII");
    ASSERT_EQ(ground.size(), 1u);
    // The ground covers the 48 rows above the gauge, from 10 to 58, with a 64 by 48 piece of its
    // sheet.
    EXPECT_EQ(ground[0].screen, (plat::Rect{10, 10, 74, 58}));
    EXPECT_EQ(ground[0].source, (std::array{72, 0, 136, 48}));
    // A tile that takes drops lies on the other ground.
    m_Sprites.Clear();
    // With no fill there is no gauge, and the ground spans the whole 64 rows.
    m_Tile.m_bState2 = 1;
    m_Tile.m_fFill = 0.0f;
    m_Tile.Render();
    EXPECT_EQ(m_Sprites.From("TEX_INT_UII")[0].source, (std::array{144, 0, 208, 64}));
}

TEST_F(ItemTile, AModelFlagWithoutAModelDrawsNothingThenTheIcon)
{
    m_Tile.m_bHasModel = 1;
    m_Tile.m_nIconX = 500;
    m_Tile.m_nIconY = 600;
    m_Tile.m_bSelected = 1;
    m_Tile.Render();
    // The first pass finds no model, clears the flag and draws nothing; only the next pass draws
    // the icon.
    EXPECT_EQ(m_Tile.m_bHasModel, 0);
    EXPECT_TRUE(m_Sprites.m_Sprites.empty());
    m_Tile.Render();
    ASSERT_FALSE(m_Sprites.m_Sprites.empty());
    // The icon is a 64 by 64 piece taken from its corner at 500,600.
    EXPECT_EQ(m_Sprites.m_Sprites[0].source, (std::array{500, 600, 564, 664}));
    EXPECT_EQ(m_Sprites.From("TEX_INT_UII").size(), 5u) << "the icon and the selection corners";
    // Disabled: the empty slot.
    m_Sprites.Clear();
    m_Tile.m_bEnabled = 0;
    m_Tile.Render();
    // A 51 by 51 piece, drawn 10 right and 11 down from the tile's corner.
    EXPECT_EQ(m_Sprites.m_Sprites[0].source, (std::array{292, 3, 343, 54}));
    EXPECT_EQ(m_Sprites.m_Sprites[0].screen, (plat::Rect{20, 21, 71, 72}));
}

TEST_F(ItemTile, TheUserIdAlwaysNamesTheWidgetSheet)
{
    CGuidKey other;
    MakeGuidKey(&other, "TEX_INT_UI1");
    m_Tile.SetUID(other);
    // The id set is ignored: the tile keeps the widget sheet's name, unresolved.
    EXPECT_STREQ(m_Tile.GetUID().name, "TEX_INT_UII");
    EXPECT_EQ(m_Tile.GetUID().id, CGuidKey::kUnresolved);
}

TEST_F(ItemTile, ANewTileTurnsFromTheRuntimesDrawAndLeavesTheWorldsGeneratorAlone)
{
    // A console builds its tiles at every building entry: the game's own
    // sequence, which the world draws from, must not move with them.
    const std::uint32_t kept = g_Random.GetState();
    g_Random.SetState(1234);
    // Reseeding with 7 makes the tile's construction see the same first draw, so its angle is that
    // draw, 0 to 359.
    plat::CrtSrand(7);
    const int draw = plat::CrtRand() % 360;
    plat::CrtSrand(7);
    CAnimatedBar tile;
    EXPECT_EQ(tile.m_fAngle, float(draw));
    EXPECT_EQ(g_Random.GetState(), 1234u);
    g_Random.SetState(kept);
}

TEST_F(ItemTile, TheModelGrowsOutWhileDraggedAndComesBack)
{
    m_Tile.m_bDragging = 1;
    for (int i = 0; i < 40; ++i)
        m_Tile.Animate(0.1f);
    // Forty tenths of a second bring the inset to -30 while dragged and back to 4 after.
    EXPECT_NEAR(m_Tile.m_fInset, -30.0f, 0.1f);
    m_Tile.m_bDragging = 0;
    for (int i = 0; i < 40; ++i)
        m_Tile.Animate(0.1f);
    EXPECT_NEAR(m_Tile.m_fInset, 4.0f, 0.1f);
    // The turn never stops quite: its rate stays above 0.
    m_Tile.m_fSpinRate = 0.3f;
    for (int i = 0; i < 40; ++i)
        m_Tile.Animate(0.1f);
    // The rate falls to a floor of 0.0001 and stays there.
    EXPECT_FLOAT_EQ(m_Tile.m_fSpinRate, 0.0001f);
}

TEST_F(ItemTile, ADropOverTwoOverlappingTargetsReachesBoth)
{
    CControl under, over;
    under.SetRectXY(200, 200, 300, 300);
    over.SetRectXY(250, 250, 350, 350);
    under.m_bState1 = over.m_bState1 = 1;
    m_pMain->AddControl(&under);
    m_pMain->AddControl(&over);
    m_Tile.m_bDraggable = 1;
    for (int i = 0; i < 4; ++i)
        Frame(30, 30);
    // Press on the tile, then move 5 pixels so the drag begins.
    Frame(30, 30, [&] { m_Input.Press(uicode::kLeftButton); });
    Frame(35, 35);
    ASSERT_EQ(m_Tile.m_bDragging, 1);
    // 270,270 lies inside both targets (200..300 and 250..350); each gets a drop, in the order
    // they were added, and the tile returns to its place.
    Frame(270, 270);
    Release(270, 270);
    ASSERT_EQ(m_Drops.size(), 2u);
    EXPECT_EQ(m_Drops[0], &under);
    EXPECT_EQ(m_Drops[1], &over);
    EXPECT_EQ(m_Tile.m_Rect.left, 10);
    m_pMain->RemoveControl(&under);
    m_pMain->RemoveControl(&over);
}

} // namespace

// The glider menu in the game application over the sample tree, drawn
// through the real Direct3D 8 layer with the sample's sheets: the glider
// console's cluster at the bottom right (previous page, configuration,
// next page) shows three pictures, each one state cell of its picture
// framed at its own button's edges, not a strip of cells or a corner of
// one. The frame is written as "glider_console_cluster.png". The critical
// damage alarm looping before the menu is heard again after it while the
// armour stays low. And the menu, closing after a change of the screen's
// size, leaves the flight the whole screen.
#include "common/GameDriver.h"

#include "app/DisplayReset.h"
#include "consoles/GCGarage.h"
#include "foundation/Graphic.h"
#include "hud/Renderer.h"
#include "location/Environment.h"
#include "menus/UIMenu.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

class SampleGliderMenu : public apptest::CSteppedAppTest
{
};

// The sample's cell frame colour of a button at rest.
constexpr std::uint32_t kCellEdge = 0xACF0F4u;

bool IsCellEdge(std::uint32_t pixel)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int(pixel >> shift & 0xFF) - int(kCellEdge >> shift & 0xFF)) > 12) return false;
    return true;
}

TEST_F(SampleGliderMenu, TheGliderConsolesClusterShowsOnePictureAButton)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "glider menu test"));
    apptest::CMenuInput menus(app, [this] { Tick(); });
    menus.Install();
    g_Environment.SetEnvironment(0, true);

    // A tenth of the armour left: the critical alarm loops in flight.
    CMechanoid& mechanoid = *gametest::g_GameDriver.GetPlayerGlider()->m_pMechanoid;
    mechanoid.m_fArmor = 0.1f * mechanoid.GetArmor(2);
    ASSERT_NE(g_pSoundManager, nullptr);
    const std::int32_t alarm = g_pSoundManager->Lookup("SND_C_DAMAGE_CRITICAL_L");
    ASSERT_GE(alarm, 0);
    const auto flightFrame = [this]
    {
        Tick();
        return gametest::g_GameDriver.Frame(kStep, nullptr);
    };
    ASSERT_TRUE(flightFrame());
    ASSERT_TRUE(g_pSoundManager->IsPlaying(alarm)) << "no alarm with the armour low";

    std::vector<int> edges;
    std::vector<int> expected;
    menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CUIMenu*>(&screen);
        ASSERT_NE(menu, nullptr);
        auto* console = dynamic_cast<CGCGarage*>(menu->GetConsole(CUIMenu::kTabGlider));
        ASSERT_NE(console, nullptr);
        ASSERT_EQ(menu->GetCurrent(), console);
        if (pass == 4)
        {
            std::uint32_t w = 0, h = 0;
            const std::vector<std::uint32_t> pixels =
                apptest::DrawScreen(screen, "glider_console_cluster.png", &w, &h);
            // Along a row through the three buttons, the columns of the
            // cells' frames.
            const plat::Rect prev = console->m_pPrevButton->m_Rect, next = console->m_pNextButton->m_Rect;
            const plat::Rect config = console->m_pConfigButton->m_Rect;
            const int y = (prev.top + prev.bottom) / 2;
            ASSERT_TRUE(y > config.top && y < config.bottom && y < int(h));
            for (int x = prev.left - 4; x < next.right + 4 && x < int(w); ++x)
                if (IsCellEdge(pixels[std::size_t(y) * w + std::size_t(x)])) edges.push_back(x);
            for (const plat::Rect& r : {prev, config, next})
                expected.insert(expected.end(), {r.left, r.right - 1});
        }
        if (pass > 4) menus.ClickExitTab(screen, pass, 5);
    };
    ASSERT_FALSE(app.RunGliderMenu(0));
    ASSERT_FALSE(expected.empty()) << "the glider menu was not drawn";
    EXPECT_EQ(edges, expected) << "the cluster does not show three framed pictures, one a button";
    ASSERT_TRUE(flightFrame());
    EXPECT_TRUE(g_pSoundManager->IsPlaying(alarm)) << "the alarm is silent after the menu, the armour still low";
}

TEST_F(SampleGliderMenu, ClosingAfterASizeChangeLeavesTheWholeScreenToTheFlight)
{
    SetScreenSize(800, 600);
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "glider menu size test"));
    apptest::CMenuInput menus(app, [this] { Tick(); });
    menus.Install();
    // The passes count on across the menus: each run clicks its exit tab
    // from its own first pass.
    int run = 0, seen = -1, first = 0;
    menus.m_Script = [&](IUI& screen, int pass)
    {
        if (seen != run) seen = run, first = pass;
        menus.ClickExitTab(screen, pass - first, 2);
    };
    struct SSize
    {
        int width, height;
    } const sizes[] = {{1024, 768}, {800, 600}};
    for (const SSize& size : sizes)
    {
        SCOPED_TRACE(size.width);
        std::string why;
        ASSERT_TRUE(ResetDisplaySize(size.width, size.height, &why)) << why;
        ++run;
        ASSERT_FALSE(app.RunGliderMenu(0));
        plat::d3d::SViewport viewport{};
        ASSERT_TRUE(plat::Succeeded(graph.m_lpDevice->GetViewport(&viewport)));
        EXPECT_EQ(viewport.X, 0u);
        EXPECT_EQ(viewport.Y, 0u);
        EXPECT_EQ(viewport.Width, std::uint32_t(size.width));
        EXPECT_EQ(viewport.Height, std::uint32_t(size.height));
    }
}

} // namespace

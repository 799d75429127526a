// The hall's menu on the player's smallest screen, 800 x 600, in the
// application over the sample tree, drawn through the real Direct3D 8 layer
// offscreen ("hall_800x600_trade.png", "hall_800x600_garage.png",
// "hall_800x600_cluster.png"): in the trade, garage and cluster tabs the
// money and cargo panel is in view with the mouse far from it, and nothing
// lies over it: a change of the player's money changes the picture inside
// the panel. The cluster console's picture behind its stations, drawn from
// the console's foot up, stays inside the console's frame: above the frame
// the cluster tab's screen is the trade tab's. The menu stands in the
// building's own room ("hall_800x600_room.png", drawn before the screen
// fades in): no pixel of it changes when the location's scene is taken
// away.
#include "location/Location.h"
#include "menus/PlayerInfoPanel.h"
#include "menus/UIMenu.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

class HallSmallScreen : public apptest::CRunningAppTest
{
protected:
    HallSmallScreen() { m_StartSize = plat::Point{800, 600}; }

    // Pixels of the panel that change with the player's money (the
    // consoles' models turn from one picture to the next); the picture is
    // written as name.
    // The picture as first drawn, before the money changed, is kept in
    // *picture when given.
    static int MoneyPixels(IUI& screen, const char* name, std::vector<std::uint32_t>* picture = nullptr)
    {
        auto* menu = dynamic_cast<CUIMenu*>(&screen);
        if (!menu) return -1;
        const plat::Rect panel = menu->GetPanel()->m_Rect;
        float& money = gametest::g_GameDriver.GetPlayerGlider()->m_pMechanoid->m_Garbage.m_fMoney;
        const float had = money;
        std::uint32_t w = 0, h = 0;
        const std::vector<std::uint32_t> before = apptest::DrawScreen(screen, name, &w, &h);
        if (picture) *picture = before;
        money = had + 88888.0f;
        const std::vector<std::uint32_t> after =
            apptest::DrawScreen(screen, "hall_800x600_richer.png", &w, &h);
        money = had;
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(h, 600u);
        int changed = 0;
        for (int y = std::max(panel.top, 0); y < std::min(panel.bottom, int(h)); ++y)
            for (int x = std::max(panel.left, 0); x < std::min(panel.right, int(w)); ++x)
            {
                const std::size_t at = std::size_t(y) * w + std::size_t(x);
                changed += ((before[at] ^ after[at]) & 0xFFFFFF) != 0;
            }
        return changed;
    }

    // The running menu's background and screen drawn twice in one pass
    // (its clock stands), with the location loaded and with none (the menu
    // host then draws no scene); the first picture is written as name.
    // The pixels that differ: those the location's scene makes.
    int ScenePixels(const char* name)
    {
        auto* dialog = dynamic_cast<CUIDialog*>(m_App.m_pDialog);
        if (!dialog) return -1;
        std::uint32_t w = 0, h = 0;
        const auto draw = [&]
        {
            graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF000000u);
            graph.m_lpDevice->BeginScene();
            dialog->RenderBackGround();
            graph.m_lpDevice->EndScene();
            return gfxtest::ReadBackBuffer(&w, &h);
        };
        const std::vector<std::uint32_t> shown = draw();
        gfxtest::WritePng((gfxtest::PictureDirectory() / name).c_str(), shown, w, h);
        const int cells = g_Location.m_nCellsX;
        g_Location.m_nCellsX = 0;
        const std::vector<std::uint32_t> bare = draw();
        g_Location.m_nCellsX = cells;
        int changed = 0;
        for (std::size_t i = 0; i < shown.size() && i < bare.size(); ++i)
            changed += ((shown[i] ^ bare[i]) & 0xFFFFFF) != 0;
        return changed;
    }
};

TEST_F(HallSmallScreen, TheMoneyShowsAndTheClusterKeepsToItsFrame)
{
    int trade = -1, garage = -1, cluster = -1, scene = -1;
    std::vector<std::uint32_t> tradePicture, clusterPicture;
    plat::Rect frame{};
    IntoTheBuilding("SAMPLE_HALL",
                    [&](IUI& screen, int pass)
                    {
                        auto* menu = dynamic_cast<CUIMenu*>(&screen);
                        ASSERT_NE(menu, nullptr);
                        ASSERT_NE(menu->GetTab(CUIMenu::kTabGarage), nullptr) << "the hall has no garage";
                        ASSERT_NE(menu->GetTab(CUIMenu::kTabCluster), nullptr) << "the hall has no cluster";
                        if (pass < 4) m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabTrade)->m_Rect, pass, 0);
                        if (pass >= 6 && pass < 10)
                            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabGarage)->m_Rect, pass, 6);
                        if (pass >= 12 && pass < 16)
                            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabCluster)->m_Rect, pass, 12);
                        // The mouse over the console's middle, far from the panel.
                        if (pass == 4 || pass == 10 || pass == 16) m_Menus.m_Cursor = plat::Point{400, 250};
                        // Before the screen has faded in (its consoles turn
                        // their models from one drawing to the next), the
                        // room alone.
                        if (pass == 3) scene = ScenePixels("hall_800x600_room.png");
                        if (pass == 5)
                        {
                            ASSERT_EQ(menu->GetCurrent(), menu->GetConsole(CUIMenu::kTabTrade));
                            trade = MoneyPixels(screen, "hall_800x600_trade.png", &tradePicture);
                        }
                        if (pass == 11)
                        {
                            ASSERT_EQ(menu->GetCurrent(), menu->GetConsole(CUIMenu::kTabGarage));
                            garage = MoneyPixels(screen, "hall_800x600_garage.png");
                        }
                        if (pass == 17)
                        {
                            ASSERT_EQ(menu->GetCurrent(), menu->GetConsole(CUIMenu::kTabCluster));
                            frame = menu->GetCurrent()->m_Rect;
                            cluster = MoneyPixels(screen, "hall_800x600_cluster.png", &clusterPicture);
                        }
                        m_Menus.ClickExitTab(screen, pass, 18);
                    });
    EXPECT_EQ(scene, 0) << "the location's scene shows behind the hall's consoles";
    // The new figure has other digits: tens of pixels of them.
    EXPECT_GT(trade, 20) << "the money does not show in the trade tab";
    EXPECT_GT(garage, 20) << "the money does not show in the garage tab";
    EXPECT_GT(cluster, 20) << "the money does not show in the cluster tab";

    // Above the console's frame, over the columns of the cluster's picture
    // (its right 198), the two tabs draw the same: the tab row and the
    // host's ground. The host's glowing edge (24 pixels in from the
    // screen's top and right) changes from frame to frame and is left out.
    ASSERT_EQ(tradePicture.size(), std::size_t(800 * 600));
    ASSERT_EQ(clusterPicture.size(), tradePicture.size());
    ASSERT_GT(frame.top, 24);
    int above = 0;
    for (int y = 24; y < frame.top; ++y)
        for (int x = frame.right - 198; x < std::min(frame.right, 800 - 24); ++x)
        {
            const std::size_t at = std::size_t(y) * 800 + std::size_t(x);
            above += ((tradePicture[at] ^ clusterPicture[at]) & 0xFFFFFF) != 0;
        }
    EXPECT_EQ(above, 0) << "the cluster console draws above its frame (top " << frame.top << ")";
}

} // namespace

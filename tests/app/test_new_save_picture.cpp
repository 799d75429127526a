// The picture the pause menu's Save shows for the new save (the one the
// save will hold), in the application over the sample tree through the real
// Direct3D 8 layer offscreen: after F5, a turn away and F9, with the menu
// opened before the loaded game's first frame is shown, it is the loaded
// scene, not the picture shown before it (the waiting screen, or the scene
// before the quick load).
#include "consoles/SaveLoadGC.h"
#include "menus/MainUI.h"
#include "units/GliderObject.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

class NewSavePicture : public apptest::CRunningAppTest
{
protected:
    // The mean difference of the colour channels between a 128 x 128
    // thumbnail and the frame of the screen's size, point by point.
    static double Distance(const std::vector<std::uint32_t>& thumb, const std::vector<std::uint32_t>& frame)
    {
        const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
        double sum = 0.0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
            {
                const std::uint32_t a = thumb[std::size_t(y) * 128 + std::size_t(x)];
                const std::uint32_t b = frame[std::size_t(y * h / 128) * std::size_t(w) + std::size_t(x * w / 128)];
                for (int shift : {0, 8, 16})
                    sum += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
            }
        return sum / (128.0 * 128.0 * 3.0);
    }
};

TEST_F(NewSavePicture, OpenedBeforeTheLoadedGamesFirstFrameItIsTheLoadedScene)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    PressInOneInputStep(kKeyF5);
    ASSERT_EQ(Tree().ErrorLog(), "");
    // Turned about: another scene is shown when F9 loads the game again.
    glider->m_Frame.SetForward(CVector{0.0f, 0.0f, 0.0f} - glider->ForwardAxis());
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Frame());
    ASSERT_TRUE(QuickLoad());
    // Escape pressed while the game loaded: the pause menu opens before the
    // loaded game's first frame is shown.
    const std::vector<std::uint32_t> shownBefore = gfxtest::ReadFrontBuffer();
    std::vector<std::uint32_t> offered;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CMainUI*>(&screen);
        ASSERT_NE(menu, nullptr) << "the running screen is not the pause menu";
        if (pass == 1) menu->OnCommand(CMainUI::kSave, 0);
        if (pass == 3)
        {
            auto* panel = dynamic_cast<CSaveLoadGC*>(menu->GetSaveLoad());
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->GetRow(0) && panel->GetRow(0)->m_bNewSave);
            offered = panel->m_ThumbnailPixels;
        }
        if (pass == 4) menu->OnCommand(CMainUI::kContinue, 0);
    };
    EXPECT_FALSE(m_App.RunPauseMenu());
    m_Menus.m_Script = nullptr;
    // The loaded game's first frame shows the scene the save would hold.
    ASSERT_TRUE(Frame());
    const std::vector<std::uint32_t> scene = gfxtest::ReadFrontBuffer();
    ASSERT_EQ(offered.size(), 128u * 128u);
    const double toScene = Distance(offered, scene), toBefore = Distance(offered, shownBefore);
    EXPECT_LT(toScene, toBefore / 2) << "the new save's picture is " << toScene << " from the loaded scene and "
                                     << toBefore << " from the picture shown before it";
}

} // namespace

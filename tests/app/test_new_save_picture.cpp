// The picture the pause menu's Save shows for the new save (the one the
// save will hold), in the application over the sample tree through the real
// Direct3D 8 layer offscreen: after F5, a turn away and F9, with the menu
// opened before the loaded game's first frame is shown, it is the loaded
// scene, not the picture shown before it (the waiting screen, or the scene
// before the quick load). The quick save's picture is the scene as drawn,
// whatever gamma the screen shows it through and whatever size the window
// has been given since the game began.
#include "consoles/SaveLoadGC.h"
#include "foundation/Graphic.h"
#include "menus/MainUI.h"
#include "platform/Window.h"
#include "units/GliderObject.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
    // The application's thumbnail, as the save takes it.
    std::vector<std::uint32_t> Thumbnail() const
    {
        std::vector<std::uint32_t> out(128u * 128u);
        plat::d3d::SLockedRect locked{};
        EXPECT_EQ(m_App.m_pThumbnail->LockRect(&locked, nullptr, plat::d3d::D3DLOCK_READONLY),
                  plat::d3d::D3D_OK);
        for (int y = 0; y < 128; ++y)
            std::memcpy(&out[std::size_t(y) * 128],
                        static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch,
                        128 * 4);
        m_App.m_pThumbnail->UnlockRect();
        return out;
    }
    // The mean difference of the colour channels between two thumbnails.
    static double Between(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift : {0, 8, 16})
                sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
        return sum / (double(a.size()) * 3.0);
    }
};

TEST_F(NewSavePicture, TheQuickSavesPictureIsTheSceneWhateverTheGammaAndTheWindowsSize)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    PressInOneInputStep(kKeyF5);
    const std::vector<std::uint32_t> plain = Thumbnail();
    // F12 held: the screen shows the picture brighter.
    Graphic::BuildGammaRamp(graph.m_GammaRamp, 10);
    graph.ApplyGammaRamp();
    ASSERT_TRUE(Frame());
    PressInOneInputStep(kKeyF5);
    const std::vector<std::uint32_t> bright = Thumbnail();
    // The window made larger: the screen shows the back buffer stretched.
    plat::Rect window{};
    ASSERT_TRUE(plat::GetClientRect(m_App.m_hWnd, &window));
    ASSERT_TRUE(plat::SetWindowPos(m_App.m_hWnd, 0, 0, window.right + 160, window.bottom + 120));
    ASSERT_TRUE(Frame());
    PressInOneInputStep(kKeyF5);
    const std::vector<std::uint32_t> larger = Thumbnail();
    Graphic::BuildGammaRamp(graph.m_GammaRamp, 0);
    graph.ApplyGammaRamp();
    plat::SetWindowPos(m_App.m_hWnd, 0, 0, window.right, window.bottom);
    EXPECT_EQ(Tree().ErrorLog(), "");
    EXPECT_LT(Between(plain, bright), 6.0) << "the brighter screen's gamma went into the save's picture";
    EXPECT_LT(Between(plain, larger), 6.0) << "the larger window's save kept another picture";
}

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

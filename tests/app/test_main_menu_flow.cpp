// The application starts at the main menu and is driven through it with
// scripted input: New game starts a game, the pause menu holds the game's
// clock while it is open and its Main menu item (after its question) leaves
// the game for the main menu, and its Exit item (after its question) ends
// the program.
#include "SampleAppTest.h"

#include "graphics/GraphicInterface.h"
#include "graphics/PngWriter.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/NewGameGC.h"
#include "menus/DialogButton.h"
#include "menus/OptionControls.h"
#include "menus/OptionDialog.h"
#include "world/MMEngine.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{
class MainMenuFlow : public apptest::CSteppedAppTest
{
protected:
    // The item clicked from the second pass on; once a question is shown,
    // Enter answers it with OK.
    void ChooseItem(int command)
    {
        // No menu runs now: the next one starts counting its passes afresh.
        m_Menus.Update();
        m_Menus.m_Script = [this, command](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CMainUI*>(&screen);
            ASSERT_NE(menu, nullptr) << "the running screen is not the main or pause menu";
            if (menu->m_pPopup)
            {
                if (pass % 2 == 0) m_Menus.Press(uicode::kKeyEnter);
                return;
            }
            m_Menus.ClickAt(menu->FindItem(command)->m_Rect, pass, 2);
        };
    }

    // The menu drawn through the real layer (over the game's frame for the
    // pause menu), read back and written to png.
    std::vector<std::uint32_t> Draw(CMainUI& menu, const char* png, int openCommand = 0,
                                    const std::function<void(CMainUI&)>& prepare = {})
    {
        IGraphicInterface* g = m_App.GetGraphic();
        menu.Init(g, g_pInput);
        if (openCommand) menu.OnCommand(openCommand, 0);
        if (prepare) prepare(menu);
        // The first frame asks for the sheets; the second draws them.
        for (int frame = 0; frame < 2; ++frame)
        {
            graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF000000u);
            // A paused frame of the game (it draws its own scene).
            if (menu.IsPause()) gametest::g_GameDriver.Frame(0.0f, nullptr);
            graph.m_lpDevice->BeginScene();
            menu.Render();
            graph.m_lpDevice->EndScene();
            g_pTextureManager->WaitLoad();
        }
        std::uint32_t w = 0, h = 0;
        std::vector<std::uint32_t> pixels = gfxtest::ReadBackBuffer(&w, &h);
        EXPECT_EQ(w, 1024u);
        EXPECT_EQ(h, 768u);
        gfxtest::WritePng((gfxtest::PictureDirectory() / png).c_str(), pixels, w, h);
        return pixels;
    }
    static std::uint32_t Pixel(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels[std::size_t(y) * 1024 + std::size_t(x)] & 0xFFFFFF;
    }
    // The light (lettering, white or pale yellow) pixels of a rectangle, row
    // by row: what a caption looks like.
    static std::vector<bool> Lettering(const std::vector<std::uint32_t>& pixels, const plat::Rect& r)
    {
        std::vector<bool> light;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
            {
                const std::uint32_t p = Pixel(pixels, x, y);
                light.push_back((p >> 16 & 0xFF) > 0xA0 && (p >> 8 & 0xFF) > 0xA0);
            }
        return light;
    }
    static int Count(const std::vector<bool>& light)
    {
        return int(std::count(light.begin(), light.end(), true));
    }
    // An item in its normal look: the sample's dark blue bar.
    static void ExpectNormalItem(const std::vector<std::uint32_t>& pixels, const plat::Rect& r)
    {
        const std::uint32_t p = Pixel(pixels, r.left + 100, r.top + 6);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 0x17, 6);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 0x3C, 6);
        EXPECT_NEAR(int(p & 0xFF), 0x5C, 6);
    }

    apptest::CSampleApp m_App;
    apptest::CMenuInput m_Menus{m_App, [this] { Tick(); }};
};

TEST_F(MainMenuFlow, NewGamePauseMenuMainMenuAndQuit)
{
    g_Random.SetState(kStartState);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "main menu flow"))
        << Tree().ErrorLog();
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeMainMenu);
    m_Menus.Install();

    ChooseItem(CMainUI::kNewGame);
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultNewGame);
    ASSERT_EQ(m_App.m_nGameMode, CMMApp::kModeNewGame);
    ASSERT_TRUE(m_App.PrepareGame());
    gametest::g_GameDriver.Attach(&m_App);
    EXPECT_TRUE(gametest::g_GameDriver.IsEntered());

    // The two menus through the real layer: the items' pictures, the
    // new-game panel's white frame line (right of the video), the game drawn behind the pause
    // menu.
    {
        CMainUI main;
        const std::vector<std::uint32_t> pixels = Draw(main, "main_menu.png");
        ExpectNormalItem(pixels, main.FindItem(CMainUI::kLoad)->m_Rect);
        // The menu video fills the whole dialog area, the new-game panel's
        // white frame line included.
        const plat::Rect area = main.GetDialogArea();
        EXPECT_NE(Pixel(pixels, area.right - 5, area.top + 200), 0xFFFFFFu);
        // Each item carries its own caption: letters on the bar (right of
        // its white mark), no two alike.
        std::set<std::vector<bool>> captions;
        for (int command : {CMainUI::kNewGame, CMainUI::kLoad, CMainUI::kMods, CMainUI::kSettings,
                            CMainUI::kAuthors, CMainUI::kExit})
        {
            const plat::Rect r = main.FindItem(command)->m_Rect;
            const std::vector<bool> caption = Lettering(pixels, {r.left + 18, r.top + 3, r.right - 3, r.bottom - 3});
            EXPECT_GT(Count(caption), 60) << "item " << command << " shows no caption";
            captions.insert(caption);
        }
        EXPECT_EQ(captions.size(), 6u);
        // The panel's backdrop beside the items is clean: nothing light in
        // the strip left of them.
        const plat::Rect first = main.FindItem(CMainUI::kNewGame)->m_Rect;
        EXPECT_EQ(Count(Lettering(pixels, {first.left - 3, first.top, first.left, first.top + 6 * 47})), 0);

        // The options dialog: its page tabs, its three buttons and a check
        // box drawn from the sheet, each button and tab with its caption.
        CMainUI withOptions;
        const std::vector<std::uint32_t> options = Draw(withOptions, "options_dialog.png", CMainUI::kSettings);
        const COptionDialog* dialog = withOptions.GetOptions();
        ASSERT_NE(dialog, nullptr);
        std::set<std::vector<bool>> labels;
        for (int page = 0; page < options::kPageCount; ++page)
        {
            const plat::Rect r = dialog->GetTab(page)->m_Rect;
            const std::vector<bool> label = Lettering(options, {r.left + 2, r.top + 3, r.right - 2, r.bottom - 2});
            EXPECT_GT(Count(label), 15) << "tab " << page << " shows no caption";
            labels.insert(label);
        }
        for (int command : {COptionDialog::kDefaults, COptionDialog::kApply, COptionDialog::kCancel})
        {
            const plat::Rect r = dialog->GetButton(command)->m_Rect;
            const std::vector<bool> label = Lettering(options, {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
            EXPECT_GT(Count(label), 15) << "button " << command << " shows no caption";
            labels.insert(label);
        }
        EXPECT_EQ(labels.size(), std::size_t(options::kPageCount) + 3);
        // The check box: a white frame round a dark box.
        const plat::Rect box = dialog->m_pReflection->m_Rect;
        EXPECT_EQ(Pixel(options, box.left + 2, box.top + 10), 0xFFFFFFu);
        EXPECT_LT(Pixel(options, box.left + 4, box.top + 5) >> 16 & 0xFF, 0x40u);
        // Each tab's caption keeps clear of the tab's sides.
        for (int page = 0; page < options::kPageCount; ++page)
        {
            const plat::Rect r = dialog->GetTab(page)->m_Rect;
            EXPECT_EQ(Count(Lettering(options, {r.left + 1, r.top + 3, r.left + 4, r.bottom - 2})), 0)
                << "tab " << page << "'s caption touches its left side";
            EXPECT_EQ(Count(Lettering(options, {r.right - 4, r.top + 3, r.right - 1, r.bottom - 2})), 0)
                << "tab " << page << "'s caption touches its right side";
        }

        // The game page with the difficulty's list open over the
        // auto-rotate box: the list is a dark sheet (the box's white frame
        // does not show through it as white) and its items are light on it.
        CMainUI withList;
        const std::vector<std::uint32_t> list =
            Draw(withList, "options_open_list.png", CMainUI::kSettings,
                 [](CMainUI& menu)
                 {
                     menu.GetOptions()->OnCommand(COptionDialog::kTabGame, 0);
                     menu.GetOptions()->m_pDifficulty->Open();
                 });
        {
            const COptionDialog* d = withList.GetOptions();
            ASSERT_NE(d, nullptr);
            const plat::Rect under = d->m_pAutoRotate->m_Rect;
            const plat::Rect open = d->m_pDifficulty->m_ListRect;
            ASSERT_LT(under.top, open.bottom) << "the list no longer covers the box";
            EXPECT_NE(Pixel(list, under.left + 2, under.top + 10), 0xFFFFFFu) << "the box shows through the list";
            // Its ground: dark, the dialog's grid lines only faint through it.
            const std::uint32_t ground = Pixel(list, open.right - 8, open.bottom - 3);
            for (int shift : {0, 8, 16})
                EXPECT_LT(ground >> shift & 0xFF, 0x40u) << "the list's ground is not dark: " << std::hex << ground;
            EXPECT_GT(Count(Lettering(list, {open.left + 1, open.top, open.right - 1, open.bottom - 1})), 100)
                << "the list's items are not light on it";
        }

        CEscUI pause;
        const std::vector<std::uint32_t> over = Draw(pause, "pause_menu.png");
        ExpectNormalItem(over, pause.FindItem(CMainUI::kContinue)->m_Rect);
        // Every item's caption in one size (its capital's top, centred in
        // the bar, in the same row) and nothing light in its first columns,
        // left of its mark.
        std::set<int> tops;
        for (int command : {CMainUI::kContinue, CMainUI::kLoad, CMainUI::kSave, CMainUI::kSettings,
                            CMainUI::kMainMenu, CMainUI::kExit})
        {
            const plat::Rect r = pause.FindItem(command)->m_Rect;
            EXPECT_EQ(Count(Lettering(over, {r.left, r.top, r.left + 6, r.bottom})), 0)
                << "item " << command << " has a stray mark left of its own";
            int top = r.top;
            while (top < r.bottom && Count(Lettering(over, {r.left + 18, top, r.right - 3, top + 1})) == 0)
                ++top;
            tops.insert(top - r.top);
        }
        EXPECT_LE(*tops.rbegin() - *tops.begin(), 1) << "the captions are not in one size";
        int lit = 0;
        for (int x = 800; x < 1000; x += 10)
            lit += Pixel(over, x, 400) != 0;
        EXPECT_GT(lit, 15) << "the game is not drawn behind the pause menu";
    }

    // Escape or F10 in play opens the pause menu. The game is paused
    // behind it: twenty seconds of its frames leave the clock, the moon
    // and the weather where they stood.
    const float hour = g_Environment.m_fTime, days = g_Environment.m_fDays, moon = g_Environment.m_fMoonTime;
    const double opened = g_FrameTimer.GetElapsed();
    double closed = opened;
    constexpr int kIdlePasses = 50;
    m_fStep = 0.5f;
    m_Menus.Update();
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CMainUI*>(&screen);
        ASSERT_NE(menu, nullptr);
        if (menu->m_pPopup)
        {
            if (pass % 2 == 0) m_Menus.Press(uicode::kKeyEnter);
            return;
        }
        // The frames at the usual step again before the click, so that the
        // menu's closing fade takes passes enough to show its result.
        if (pass == kIdlePasses)
        {
            closed = g_FrameTimer.GetElapsed();
            m_fStep = kStep;
        }
        m_Menus.ClickAt(menu->FindItem(CMainUI::kMainMenu)->m_Rect, pass, kIdlePasses + CFrameTimer::kStamps + 1);
    };
    EXPECT_TRUE(m_App.RunPauseMenu());
    EXPECT_GE(closed - opened, 20.0);
    EXPECT_EQ(g_Environment.m_fTime, hour);
    EXPECT_EQ(g_Environment.m_fDays, days);
    EXPECT_EQ(g_Environment.m_fMoonTime, moon);
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultMainMenu);
    EXPECT_EQ(g_MMEngine.m_nExitReason, CMMApp::kExitMainMenu);
    m_App.HandleCycleExit(0, true);
    m_App.CloseGame();
    m_App.m_nQuit = 0;
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeMainMenu);

    ChooseItem(CMainUI::kExit);
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultQuit);
    EXPECT_EQ(m_App.m_nQuit, 1u);
    EXPECT_EQ(m_Menus.m_nMenus, 3);

    m_Menus.Remove();
    m_App.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}
} // namespace

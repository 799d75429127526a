// The hall's menu when the player changes the screen's size inside it, in
// the application over the sample tree with the input injected: F10, the
// pause screen's settings, a new resolution applied, back with Continue,
// from 800 x 600 to 1024 x 768 and back again. After each change the
// menu stands where an entry at the new size puts it (host, tabs, the
// consoles, the money panel, the exit tab) and fills it: the trade console
// in front has each of its controls where a trade console made at that
// size has it, its texts inside their windows, and at 1024 x 768 the host's ground covers the screen's
// lower right, where the room showed through ("hall_resized_1024x768.png").
// The trade tab stays in front with its selection, and nothing of the
// entry runs again: the money the first visit's quest gives comes once.
#include "menus/GMenu.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/OptionControls.h"
#include "menus/OptionDialog.h"
#include "menus/OptionSettings.h"
#include "menus/PlayerInfoPanel.h"
#include "menus/UIMenu.h"
#include "menus/ControlList.h"
#include "consoles/GCTrade.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The program's target, offering the two sizes whatever the offscreen
// driver reports.
class CHallSizes : public options::CGameOptionsTarget
{
public:
    std::vector<SMode> GetDisplayModes() override { return {{800, 600, 22}, {1024, 768, 22}}; }
};

std::string RectText(const plat::Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// The rectangles of a group's children, in their order.
std::vector<std::string> ChildRects(const CGroupControl& group)
{
    std::vector<std::string> rects;
    for (const CGroupControl::SNode* node = group.m_pFirst; node; node = node->next)
        rects.push_back(RectText(node->control->m_Rect));
    return rects;
}

// Texts of the markup windows under control that begin left of their
// document (their text laid out where the window stood before).
int TextsLeftOfTheirWindow(const CControl& control)
{
    int n = 0;
    if (const auto* window = dynamic_cast<const CHTMLWnd*>(&control))
        if (const CHTMLObject* document = window->GetDocument())
            for (int i = 0; i < std::min(document->m_iStrNum, CHTMLObject::kMaxElements); ++i)
            {
                const SHTMLElement& e = document->m_Elements[std::size_t(i)];
                n += e.Visible && !e.Text.empty() && e.Left < document->m_Rect[0];
            }
    if (const auto* group = dynamic_cast<const CGroupControl*>(&control))
        for (const CGroupControl::SNode* node = group->m_pFirst; node; node = node->next)
            n += TextsLeftOfTheirWindow(*node->control);
    return n;
}

class HallSizeChange : public apptest::CRunningAppTest
{
protected:
    static constexpr int kKeyF10 = 0x44;

    HallSizeChange() { m_StartSize = plat::Point{800, 600}; }
    void SetUp() override
    {
        options::SetOptionsTarget(&m_Sizes);
        CRunningAppTest::SetUp();
    }
    void TearDown() override
    {
        CRunningAppTest::TearDown();
        options::SetOptionsTarget(nullptr);
    }

    // The menu checked against an entry at w x h (main rectangle as the
    // host's layout gives it for that size).
    static void CheckLaidOut(CUIMenu& menu, int w, int h)
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const plat::Rect main = w > 800 ? plat::Rect{170, 30, 970, 660} : plat::Rect{0, 0, 800, 600};
        const bool inside = w <= 800;
        ASSERT_NE(menu.m_pMainGroup, nullptr);
        EXPECT_EQ(RectText(menu.m_pMainGroup->m_Rect), RectText(main));
        EXPECT_EQ(RectText(menu.m_SavedRect), RectText(main));
        const plat::Rect exit = menu.GetTab(CUIMenu::kTabExit)->m_Rect;
        EXPECT_EQ(RectText(exit), RectText({main.right - 92, main.top + 12, main.right - 22, main.top + 68}));
        const plat::Rect quest = menu.GetTab(CUIMenu::kTabQuest)->m_Rect;
        EXPECT_EQ(RectText(quest), RectText({main.left + 10, main.top + 12, main.left + 80, main.top + 68}));
        plat::Rect console{main.left + 10, main.top + 80, main.right - 8, main.bottom - 7};
        plat::Rect panel{main.left + 227, main.bottom + 28, main.left + 573, main.bottom + 82};
        if (inside)
        {
            panel = plat::Rect{main.left + 227, console.bottom - 54, main.left + 573, console.bottom};
            console.bottom = panel.top - 8;
        }
        EXPECT_EQ(RectText(menu.GetPanel()->m_Rect), RectText(panel));
        EXPECT_LE(panel.bottom, h) << "the money panel is off the screen";
        for (int tab = 0; tab < CUIMenu::kConsoleCount; ++tab)
        {
            if (CGMenu* c = menu.GetConsole(CUIMenu::ETab(tab)))
            {
                EXPECT_EQ(RectText(c->m_Rect), RectText(console)) << "console of tab " << tab;
            }
        }

        // The trade console in front, against one made at this size.
        CGMenu* trade = menu.GetConsole(CUIMenu::kTabTrade);
        ASSERT_NE(trade, nullptr);
        CGuidKey key;
        MakeGuidKey(&key, "IGUID_CGCTrade");
        std::unique_ptr<CGMenu> fresh(CreateClassInstanceAs<CGMenu>(ResolveClassIndex(key)));
        ASSERT_NE(fresh, nullptr);
        fresh->Init(plat::Rect{console.left - main.left, console.top - main.top, console.right - main.left,
                               console.bottom - main.top},
                    &menu);
        fresh->Move(main.left, main.top);
        EXPECT_EQ(ChildRects(*trade), ChildRects(*fresh));
        EXPECT_EQ(TextsLeftOfTheirWindow(*trade), 0) << "the goods' texts stayed where their windows stood";
    }

    CHallSizes m_Sizes;
};

TEST_F(HallSizeChange, TheMenuFollowsTheNewSizeBothWaysAndKeepsItsState)
{
    struct SRound
    {
        int w, h, mode;
    };
    const SRound rounds[] = {{1024, 768, 1}, {800, 600, 0}};
    int round = 0, step = 0, from = 0, laidOut = 0;
    float money = 0.0f;
    int selected = -2, roomPixels = -1;
    auto next = [&](int pass)
    {
        ++step;
        from = pass + 1;
    };
    IntoTheBuilding(
        "SAMPLE_HALL",
        [&](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CUIMenu*>(&screen);
            auto* pause = dynamic_cast<CMainUI*>(&screen);
            const int at = pass - from;
            if (pause && pause->m_pPopup)
            {
                ADD_FAILURE() << "the pause screen shows a message: the size was not taken";
                if (at % 2 == 0) m_Menus.Press(uicode::kKeyEnter);
                return;
            }
            switch (step)
            {
            case 0: // the trade tab in front, its goods shown
                ASSERT_NE(menu, nullptr);
                m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabTrade)->m_Rect, at, 0);
                if (at == 5)
                {
                    ASSERT_EQ(menu->GetCurrent(), menu->GetConsole(CUIMenu::kTabTrade));
                    auto* trade = dynamic_cast<CGCTrade*>(menu->GetCurrent());
                    ASSERT_NE(trade, nullptr);
                    trade->GetBuildingList()->SelectIndex(1);
                    selected = trade->GetBuildingList()->GetSelectedIndex();
                    money = gametest::g_GameDriver.GetPlayerGlider()->m_pMechanoid->m_Garbage.m_fMoney;
                    next(pass);
                }
                break;
            case 1: // F10
                if (at == 0) m_Menus.Press(kKeyF10);
                if (at == 1) m_Menus.Release(kKeyF10);
                if (pause) next(pass);
                ASSERT_LT(at, 10) << "F10 opened no pause screen";
                break;
            case 2: // settings
                ASSERT_NE(pause, nullptr);
                m_Menus.ClickAt(pause->FindItem(CMainUI::kSettings)->m_Rect, at, 0);
                if (at >= 3 && pause->GetOptions()) next(pass);
                ASSERT_LT(at, 10) << "the settings did not open";
                break;
            case 3: // the other size, applied
                ASSERT_NE(pause, nullptr);
                ASSERT_NE(pause->GetOptions(), nullptr);
                if (at == 0) pause->GetOptions()->m_pResolution->SetSelection(rounds[round].mode);
                m_Menus.ClickAt(pause->GetOptions()->GetButton(COptionDialog::kApply)->m_Rect, at, 1);
                if (at == 3) next(pass);
                break;
            case 4: // continue
                if (menu)
                {
                    next(pass);
                    break;
                }
                ASSERT_NE(pause, nullptr);
                EXPECT_EQ(graph.m_nScreenWidth, rounds[round].w);
                if (at >= 1) m_Menus.ClickAt(pause->FindItem(CMainUI::kContinue)->m_Rect, at, 1);
                ASSERT_LT(at, 12) << "Continue did not close the pause screen";
                break;
            case 5: // the menu at the new size, at once
            {
                ASSERT_NE(menu, nullptr);
                CheckLaidOut(*menu, rounds[round].w, rounds[round].h);
                ++laidOut;
                EXPECT_EQ(menu->GetCurrent(), menu->GetConsole(CUIMenu::kTabTrade));
                auto* trade = dynamic_cast<CGCTrade*>(menu->GetCurrent());
                ASSERT_NE(trade, nullptr);
                EXPECT_EQ(trade->GetBuildingList()->GetSelectedIndex(), selected);
                EXPECT_EQ(gametest::g_GameDriver.GetPlayerGlider()->m_pMechanoid->m_Garbage.m_fMoney, money)
                    << "the entry's quest paid again";
                if (rounds[round].w == 1024)
                {
                    // The host's ground over the lower right of the screen,
                    // inside the main rectangle below the consoles' foot.
                    std::uint32_t w = 0, h = 0;
                    const std::vector<std::uint32_t> pixels =
                        apptest::DrawScreen(screen, "hall_resized_1024x768.png", &w, &h);
                    ASSERT_EQ(w, 1024u);
                    ASSERT_EQ(h, 768u);
                    roomPixels = 0;
                    for (int y = 620; y < 650; ++y)
                        for (int x = 820; x < 950; ++x)
                            roomPixels += (pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF) == 0;
                }
                if (++round < 2)
                {
                    step = 1;
                    from = pass + 1;
                }
                else
                {
                    next(pass);
                }
                break;
            }
            default:
                ASSERT_NE(menu, nullptr);
                m_Menus.ClickExitTab(screen, at, 0);
                break;
            }
        });
    EXPECT_EQ(laidOut, 2) << "the size was not changed both ways";
    EXPECT_EQ(roomPixels, 0) << "the screen's lower right is not the menu's at 1024 x 768";
    EXPECT_EQ(graph.m_nScreenWidth, 800);
}

} // namespace

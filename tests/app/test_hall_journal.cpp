// The journal as the player of the sample finds it, in the application over
// the sample tree: the player fires the light gun and a rocket in flight,
// then flies into the hall, whose script gives its quest. The hall's
// journal tab and the glider menu's journal (the journal key's page) open
// on the journal, which lists the hall's quest by its name and shows its
// texts; the quests page names it too; the statistics count the rocket
// under a label that says so, and the gun's beams under no count of fired
// weapons.
#include "common/GameDriver.h"

#include "app/InputConfig.h"
#include "consoles/GCLog.h"
#include "menus/MenuButton.h"
#include "menus/UIMenu.h"
#include "platform/CodePage.h"
#include "script/game/QuestLog.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"
#include "menus/MenuTestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

class HallJournal : public apptest::CRunningAppTest
{
protected:
    // The links of a window: target and the words shown.
    static std::vector<std::pair<std::string, std::string>> Links(CHTMLWnd& window)
    {
        std::vector<std::pair<std::string, std::string>> out;
        const CHTMLObject* document = window.GetDocument();
        for (int b = 0; document && b < document->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = document->GetBlocks()[b];
            for (int i = block.first; i <= block.last; ++i)
            {
                const SHTMLElement& e = document->m_Elements[std::size_t(i)];
                if (e.Type != SHTMLElement::kLink) continue;
                if (out.empty() || out.back().first != e.Kind)
                    out.emplace_back(e.Kind, e.Text);
                else
                    out.back().second += e.Text;
            }
        }
        return out;
    }
    static bool HasBlock(CHTMLWnd& window, const char* id)
    {
        return window.GetDocument() && window.GetDocument()->FindBlock(id) >= 0;
    }
    // The journal page lists the hall's quest by its name and shows it.
    static void ExpectTheHallsQuest(CGCLog& log, const char* where)
    {
        SCOPED_TRACE(where);
        EXPECT_EQ(log.m_nPage, 2) << "not opened on the journal";
        const auto links = Links(*log.m_pList);
        ASSERT_EQ(links.size(), 1u) << "the journal lists nothing";
        EXPECT_EQ(links[0].first, "QUESTQ_SAMPLE_HALL");
        EXPECT_EQ(links[0].second, plat::Utf8ToCp1251("Руда для зала"));
        EXPECT_TRUE(HasBlock(*log.m_pDetail, "Q_SAMPLE_HALL_TITLE")) << "the quest is not shown";
        EXPECT_TRUE(HasBlock(*log.m_pDetail, "Q_SAMPLE_HALL")) << "its journal record is not shown";
        // The quest's name heads its journal record; the description above
        // it has a heading of its own (the name stood there twice).
        const std::string detail = menutest::WindowText(*log.m_pDetail);
        const std::string name = plat::Utf8ToCp1251("РУДА ДЛЯ ЗАЛА");
        const std::size_t first = detail.find(name);
        EXPECT_NE(first, std::string::npos) << detail;
        if (first != std::string::npos)
        {
            EXPECT_EQ(detail.find(name, first + 1), std::string::npos) << "the quest's name twice: " << detail;
        }
    }
    static CGCLog* Journal(IUI& screen)
    {
        auto* menu = dynamic_cast<CUIMenu*>(&screen);
        return menu ? dynamic_cast<CGCLog*>(menu->GetConsole(CUIMenu::kTabLog)) : nullptr;
    }

    apptest::CHeldKeys m_Keys;
};

TEST_F(HallJournal, TheJournalOpensOnTheHallsQuestAndTheStatisticsNameTheRocket)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    // The light gun for a while, then one rocket (the middle mouse button:
    // the rockets' first key, Caps Lock, switches always-run first).
    m_Keys.m_held = g_InputConfig.m_Keys[CInputConfig::KEY_FIRE];
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame(&m_Keys));
    const float rockets = glider->m_Guns[2].m_fAmmo;
    m_Keys.m_held = g_InputConfig.m_Keys[CInputConfig::KEY_ROCKET2];
    for (int i = 0; i < 3 && glider->m_Guns[2].m_fAmmo == rockets; ++i)
        ASSERT_TRUE(Frame(&m_Keys));
    m_Keys.m_held = -1;
    ASSERT_EQ(glider->m_Guns[2].m_fAmmo, rockets - 1.0f) << "no rocket left the launcher";
    ASSERT_TRUE(Frame(&m_Keys));

    // Into the hall: its quest console runs the hall's script; the player
    // opens the journal tab, then its statistics, and leaves.
    auto* hall = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
    ASSERT_NE(hall, nullptr);
    apptest::PutAtTheDoor(*glider, *hall);
    std::vector<std::string> fight;
    bool journal = false;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CUIMenu*>(&screen);
        CGCLog* log = Journal(screen);
        ASSERT_TRUE(menu && log);
        // Four passes a click (over it, down, up, one more), then a look.
        if (pass < 4)
            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabLog)->m_Rect, pass, 0);
        else if (pass == 4)
        {
            ASSERT_EQ(menu->GetCurrent(), log) << "the journal tab did not open the journal";
            ExpectTheHallsQuest(*log, "the hall's journal tab");
            journal = true;
        }
        else if (pass < 9)
            m_Menus.ClickAt(log->m_pTabs[0]->m_Rect, pass, 5);
        else if (pass == 9)
        {
            // The quests page names the quest too.
            EXPECT_EQ(log->m_nPage, 1);
            const auto links = Links(*log->m_pList);
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0].first, "QUESTQ_SAMPLE_HALL");
            EXPECT_EQ(links[0].second, plat::Utf8ToCp1251("Руда для зала"));
        }
        else if (pass < 14)
            m_Menus.ClickAt(log->m_pTabs[2]->m_Rect, pass, 10);
        else if (pass == 14)
        {
            EXPECT_EQ(log->m_nPage, 3);
            fight = log->StatLines("FightStat");
        }
        else
            m_Menus.ClickExitTab(screen, pass, 15);
    };
    for (int i = 0; i < 5 && m_Menus.m_nMenus == 0; ++i)
        Frame();
    ASSERT_EQ(m_Menus.m_nMenus, 1) << "the hall's menu did not open";
    EXPECT_TRUE(journal);

    // The counts of fired weapons: the rocket under the rockets' label; the
    // gun's beams are counted by none of them.
    const std::string rocketsLabel = plat::Utf8ToCp1251("Выпущено ракет");
    int counted = 0;
    for (const std::string& line : fight)
        if (line.find(rocketsLabel) != std::string::npos)
        {
            ++counted;
            EXPECT_NE(line.find(">    1<"), std::string::npos) << "not the one rocket: " << line;
        }
    EXPECT_EQ(counted, 1) << "no line counts the rockets";
    for (const std::string& line : fight)
        EXPECT_EQ(line.find(plat::Utf8ToCp1251("Выстрелов")), std::string::npos) << "a count of shots: " << line;

    // The journal key in flight: the glider menu's journal page.
    journal = false;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        CGCLog* log = Journal(screen);
        ASSERT_NE(log, nullptr);
        if (pass == 1)
        {
            ExpectTheHallsQuest(*log, "the journal key");
            journal = true;
        }
        if (pass > 1) m_Menus.ClickExitTab(screen, pass, 2);
    };
    ASSERT_FALSE(m_App.RunGliderMenu(2));
    EXPECT_TRUE(journal);
}

} // namespace

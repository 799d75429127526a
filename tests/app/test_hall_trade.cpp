// Trading in the sample hall, in the application over the sample tree: the
// player flies in, the building menu opens on the quest console (the hall's
// script greets and offers its quest there, under the name the journal
// gives it), the trade tab is clicked, food is bought with the player's
// money and sold back; money, cargo and the hall's stock move together and
// the deals reach the game data.
#include "app/GameData.h"
#include "consoles/GCLog.h"
#include "consoles/GCQuest.h"
#include "consoles/GCTrade.h"
#include "menus/ControlList.h"
#include "menus/CountSelector.h"
#include "menus/MenuButton.h"
#include "menus/UIMenu.h"
#include "society/MMTrade.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "world/MMEngine.h"
#include "platform/CodePage.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

class HallTrade : public apptest::CRunningAppTest
{
protected:
    void SetUp() override
    {
        CRunningAppTest::SetUp();
        m_pGlider = gametest::g_GameDriver.GetPlayerGlider();
        m_pHall = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
        ASSERT_TRUE(m_pGlider && m_pGlider->m_pMechanoid && m_pHall);
    }
    std::int32_t Food(const CMechanoid& m) const
    {
        std::int32_t n = 0;
        for (const SItemRec& e : m.m_Garbage.m_Items)
            if (std::string(e.m_szName) == "TOV_FOOD") n += e.m_nCount;
        return n;
    }

    CGliderObject* m_pGlider = nullptr;
    CBuildingObject* m_pHall = nullptr;
};

TEST_F(HallTrade, BuyingFoodAndSellingItBackMovesMoneyCargoAndStock)
{
    CMechanoid& player = *m_pGlider->m_pMechanoid;
    SExBuildingTrade* trade = g_pTrade ? g_pTrade->FindBuilding("SAMPLE_HALL") : nullptr;
    ASSERT_NE(trade, nullptr);
    STradeGood* food = trade->FindGood("TOV_FOOD");
    ASSERT_NE(food, nullptr);
    food->m_fStock = 30.0f * food->m_fUnitMass;
    const float bought = g_GameData.m_Counters.goodsBought;

    struct
    {
        float money;
        std::int32_t cargo, stock;
    } start{}, afterBuy{}, afterSale{};
    bool offered = false;
    std::string offerName;
    CGCTrade* console = nullptr;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* host = dynamic_cast<CUIMenu*>(&screen);
        ASSERT_NE(host, nullptr);
        if (pass == 0)
        {
            auto* quest = dynamic_cast<CGCQuest*>(host->GetCurrent());
            ASSERT_NE(quest, nullptr);
            const CHTMLObject* list = quest->GetQuestList()->GetDocument();
            const int block = list ? list->FindBlock("Q_SAMPLE_HALL_OFFER") : -1;
            offered = block >= 0;
            if (offered)
            {
                const SHTMLBlock& b = list->GetBlocks()[block];
                for (int i = b.first; i <= b.last; ++i)
                    if (list->m_Elements[std::size_t(i)].Type == SHTMLElement::kLink)
                        offerName += list->m_Elements[std::size_t(i)].Text;
            }
            start = {player.m_Garbage.m_fMoney, Food(player), trade->FindGood("TOV_FOOD")->Units()};
        }
        m_Menus.ClickAt(host->GetTab(CUIMenu::kTabTrade)->m_Rect, pass, 0);
        if (pass == 3)
        {
            console = dynamic_cast<CGCTrade*>(host->GetCurrent());
            ASSERT_NE(console, nullptr);
            ASSERT_TRUE(console->IsBuyOpen());
        }
        if (pass >= 3 && pass <= 5) m_Menus.ClickAt(console->GetBuyButton()->m_Rect, pass, 3);
        if (pass == 6)
        {
            afterBuy = {player.m_Garbage.m_fMoney, Food(player), trade->FindGood("TOV_FOOD")->Units()};
            // The player picks the food in the hold (the grid's own click).
            console->GetBuildingList()->SelectIndex(-1);
            console->GetCargoList()->SelectByName("TOV_FOOD", true, 0);
            console->ShowGood(console->GetGood());
            ASSERT_TRUE(console->IsSellOpen());
        }
        if (pass >= 6 && pass <= 8) m_Menus.ClickAt(console->GetSellButton()->m_Rect, pass, 6);
        if (pass == 9)
            afterSale = {player.m_Garbage.m_fMoney, Food(player), trade->FindGood("TOV_FOOD")->Units()};
        m_Menus.ClickExitTab(screen, pass, 9);
    };
    // Into the hall: the cycle's exit opens its menu.
    apptest::PutAtTheDoor(*m_pGlider, *m_pHall);
    ASSERT_TRUE(Frame());
    m_Menus.m_Script = nullptr;
    ASSERT_EQ(m_Menus.m_nResult, CUIMenu::kResultLeave);

    EXPECT_TRUE(offered) << "the hall's script offers its quest on the quest console";
    // Under the name the journal gives the quest (it read "Заказ зала" here
    // and "Руда для зала" there).
    EXPECT_EQ(offerName, plat::Utf8ToCp1251("Руда для зала"));
    // The script's welcome money came before the deals.
    ASSERT_GT(afterBuy.cargo, start.cargo);
    const std::int32_t units = afterBuy.cargo - start.cargo;
    EXPECT_LT(afterBuy.money, start.money);
    EXPECT_EQ(afterBuy.stock, start.stock - units);
    EXPECT_EQ(afterSale.cargo, start.cargo);
    EXPECT_EQ(afterSale.stock, start.stock);
    EXPECT_GT(afterSale.money, afterBuy.money);
    EXPECT_LT(afterSale.money, start.money) << "the hall buys back below its price";
    EXPECT_FLOAT_EQ(g_GameData.m_Counters.goodsBought - bought, start.money - afterBuy.money);
}

// The journal's statistics tell the two sales apart as the player does:
// food bought in the hall and sold back counts as goods sold ("Продано
// товаров"), ore the player picked up and sold as trophies ("Продано
// трофеев"). The sample's two labels stood the other way round, and sold
// food showed as trophies with no goods sold at all.
TEST_F(HallTrade, TheStatisticsCountResoldGoodsAsGoodsAndPickedUpOnesAsTrophies)
{
    CMechanoid& player = *m_pGlider->m_pMechanoid;
    // Ore picked up from a container: in the hold, bought by nobody.
    SGoodsItem ore;
    std::snprintf(ore.m_szName, sizeof ore.m_szName, "%s", "TOV_ORE");
    ore.m_nCount = 20;
    player.m_Garbage.AddGoods(ore, ITEM_GOODS, false);

    std::vector<std::string> trade;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* host = dynamic_cast<CUIMenu*>(&screen);
        ASSERT_NE(host, nullptr);
        if (pass == 0)
        {
            host->ShowMenu(host->GetConsole(CUIMenu::kTabTrade));
            auto* t = dynamic_cast<CGCTrade*>(host->GetCurrent());
            ASSERT_NE(t, nullptr);
            t->GetCargoList()->SelectIndex(-1);
            t->GetBuildingList()->SelectByName("TOV_FOOD", true, 0);
            ASSERT_NE(t->GetGood(), nullptr);
            t->ShowGood(t->GetGood());
            t->GetBuyCount()->SetValue(10);
            t->Buy();
            for (const char* good : {"TOV_FOOD", "TOV_ORE"})
            {
                t->GetBuildingList()->SelectIndex(-1);
                t->GetCargoList()->SelectByName(good, true, 0);
                ASSERT_NE(t->GetGood(), nullptr) << good;
                t->ShowGood(t->GetGood());
                t->Sold();
            }
            host->ShowMenu(host->GetConsole(CUIMenu::kTabLog));
            auto* log = dynamic_cast<CGCLog*>(host->GetCurrent());
            ASSERT_NE(log, nullptr);
            trade = log->StatLines("TradeStat");
        }
        m_Menus.ClickExitTab(screen, pass, 1);
    };
    apptest::PutAtTheDoor(*m_pGlider, *m_pHall);
    ASSERT_TRUE(Frame());
    m_Menus.m_Script = nullptr;
    ASSERT_EQ(m_Menus.m_nResult, CUIMenu::kResultLeave);

    const float food = g_GameData.m_Counters.goodsSoldSecond, trophies = g_GameData.m_Counters.goodsSold;
    ASSERT_GT(food, 0.0f) << "the food bought was not sold";
    ASSERT_GT(trophies, 0.0f) << "the ore was not sold";
    // The line that carries a label: its figure.
    const auto figure = [&](const char* label)
    {
        const std::string words = plat::Utf8ToCp1251(label);
        for (const std::string& line : trade)
            if (line.find(words) != std::string::npos)
            {
                const std::size_t at = line.find("<halign=right>");
                return at == std::string::npos
                           ? -1
                           : std::atoi(line.c_str() + line.find_first_of("0123456789", at));
            }
        return -1;
    };
    EXPECT_EQ(figure("Продано товаров"), int(food));
    EXPECT_EQ(figure("Продано трофеев"), int(trophies));
}

} // namespace

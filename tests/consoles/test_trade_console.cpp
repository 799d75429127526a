// The trade console on the shared fixture: the counts it offers (money,
// room, stock, the cap of 999), prices with and without the rating, which
// goods it lists and how, the colours of the building's goods, and the
// deals: money, cargo and stock move together, the deal log and the
// sink's reports say what moved.
#include "common/ConsoleFixture.h"

#include "consoles/GCTrade.h"
#include "menus/ControlList.h"
#include "menus/CountSelector.h"
#include "menus/MenuButton.h"
#include "ui/markup/CommandArgument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

class TradeConsole : public consoletest::CConsoleTest
{
protected:
    // Opens the host on the trade tab.
    CGCTrade& Open()
    {
        OpenHost();
        ShowTab(CUIMenu::kTabTrade);
        CGCTrade* trade = Console<CGCTrade>(CUIMenu::kTabTrade);
        EXPECT_NE(trade, nullptr);
        return *trade;
    }
    float BuyPrice(const char* good, int count, int level)
    {
        float p = 0.0f;
        m_pHallTrade->GetBuyPrice(good, count, &p, level);
        return p;
    }
    float SoldPrice(const char* good, int count, int level)
    {
        float p = 0.0f;
        m_pHallTrade->GetSoldPrice(good, count, &p, level);
        return p;
    }
    // The item of a good in a grid, or null.
    static CControlListItem* Item(CControlList* list, const char* good)
    {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (std::string(list->GetItem(i)->m_ClassID.name) == good) return list->GetItem(i);
        return nullptr;
    }
    static std::string LogText(const CGCTrade& t) { return menutest::WindowText(*t.GetDealLog()); }
    // Selects a cargo item (as a click there does).
    static void SelectCargo(CGCTrade& t, const char* good)
    {
        t.GetBuildingList()->SelectIndex(-1);
        t.GetCargoList()->SelectByName(good, true, 0);
        t.ShowGood(t.GetGood());
    }
};

TEST_F(TradeConsole, TheOfferedCountIsTheLargestTheMoneyRoomStockAndCapAllow)
{
    AddGood("TOV_FOOD", 50, 0.0f, 20.0f);
    const int level = PlayerRatingLevel();
    // Money for exactly three units (in whole coins, as a deal moves it),
    // though stock and room allow 50.
    m_Mechanoid.m_Garbage.m_fMoney = std::round(BuyPrice("TOV_FOOD", 3, level));
    ASSERT_LT(m_Mechanoid.m_Garbage.m_fMoney, std::round(BuyPrice("TOV_FOOD", 4, level)));
    CGCTrade& t = Open();
    EXPECT_EQ(t.GetBuyCount()->GetValue(), 3);
    EXPECT_TRUE(t.IsBuyOpen());
    EXPECT_FALSE(t.IsSellOpen());
}

TEST_F(TradeConsole, NoOfferAboveNineHundredNinetyNine)
{
    AddGood("TOV_FOOD", 5000, 0.0f, 1.0f);
    SetGlider("GL_HEAVY"); // 1200 units of room
    m_Mechanoid.m_Garbage.m_fMoney = 1.0e9f;
    CGCTrade& t = Open();
    EXPECT_EQ(t.GetBuyCount()->GetValue(), CGCTrade::kMaxCount);
}

TEST_F(TradeConsole, TheUnitPriceLeavesTheRatingOutAndTheTotalTakesItIn)
{
    g_GameData.SetRatingLevel(1, 6);
    const int level = PlayerRatingLevel();
    ASSERT_GT(level, 1);
    AddGood("TOV_FOOD", 50, 0.0f, 20.0f);
    CGCTrade& t = Open();
    const int count = t.GetBuyCount()->GetValue();
    EXPECT_FLOAT_EQ(t.GetUnitPrice(), BuyPrice("TOV_FOOD", 1, 0));
    EXPECT_FLOAT_EQ(t.GetBuyTotal(), std::round(BuyPrice("TOV_FOOD", count, level)));
    EXPECT_LT(t.GetBuyTotal(), float(count) * t.GetUnitPrice());
}

TEST_F(TradeConsole, WhatIsListedAndUnderWhichFilter)
{
    AddGood("TOV_FOOD", 10, 15.0f, 20.0f); // sold and bought: once, kind 1
    AddGood("TOV_ORE", 10, 8.0f, 0.0f);    // bought only: kind 2
    AddGood("TOV_GEMS", 10, 0.0f, 0.0f);   // neither: not listed
    AddCargo("TOV_ORE", 4, 0, 6.0f);
    AddCargo("TOV_GEMS", 1, 0, 0.0f); // a single unit, nothing apart, no price
    CGCTrade& t = Open();
    CControlList* building = t.GetBuildingList();
    ASSERT_NE(Item(building, "TOV_FOOD"), nullptr);
    EXPECT_EQ(Item(building, "TOV_FOOD")->m_dwCategory, CGCTrade::kSold);
    ASSERT_NE(Item(building, "TOV_ORE"), nullptr);
    EXPECT_EQ(Item(building, "TOV_ORE")->m_dwCategory, CGCTrade::kBought);
    EXPECT_EQ(Item(building, "TOV_GEMS"), nullptr);
    EXPECT_EQ(building->GetItemCount(), 2);
    EXPECT_EQ(building->GetFilter(), CGCTrade::kSold);

    CControlList* cargo = t.GetCargoList();
    ASSERT_NE(Item(cargo, "TOV_ORE"), nullptr);
    EXPECT_EQ(Item(cargo, "TOV_ORE")->m_nCount, 4);
    EXPECT_EQ(Item(cargo, "TOV_GEMS"), nullptr);
}

TEST_F(TradeConsole, ABuildingThatSellsNothingOpensOnItsPurchases)
{
    AddGood("TOV_ORE", 10, 8.0f, 0.0f);
    CGCTrade& t = Open();
    EXPECT_EQ(t.GetBuildingList()->GetFilter(), CGCTrade::kBought);
}

TEST_F(TradeConsole, BuyingClosesWhenThePlayerCannotPayHasNoRoomOrTheStockIsOut)
{
    struct SCase
    {
        const char* name;
        float money;
        std::int32_t stock;
        std::int32_t cargo; // units of ore (2 each) already in the hold
        bool open;
    };
    const SCase cases[] = {
        {"can buy", 1000.0f, 20, 0, true},
        {"no money", 0.0f, 20, 0, false},
        {"no room", 1000.0f, 20, 200, false},
        {"out of stock", 1000.0f, 0, 0, false},
    };
    for (const SCase& c : cases)
    {
        m_pHallTrade->m_Goods.clear();
        m_Mechanoid.m_Garbage.m_Items.clear();
        AddGood("TOV_FOOD", c.stock, 0.0f, 20.0f);
        if (c.cargo) AddCargo("TOV_ORE", c.cargo);
        m_Mechanoid.m_Garbage.m_fMoney = c.money;
        CGCTrade& t = Open();
        EXPECT_EQ(t.IsBuyOpen(), c.open) << c.name;
        if (!c.open)
        {
            EXPECT_EQ(t.GetBuyCount()->GetValue(), 1) << c.name;
        }
    }
}

TEST_F(TradeConsole, ABuyMovesMoneyCargoAndStockAndIsLoggedAndReported)
{
    Text("INT_TRADE_TEXT_11", "%d units for %d");
    Text("INT_TRADE_TEXT_12", "Bought");
    AddGood("TOV_FOOD", 50, 0.0f, 20.0f);
    CGCTrade& t = Open();
    const int level = PlayerRatingLevel();
    t.GetBuyCount()->SetValue(4);
    const float price = std::round(BuyPrice("TOV_FOOD", 4, level)); // whole coins
    m_pHost->OnCommand(CGCTrade::kBuyCommand, 0);

    EXPECT_FLOAT_EQ(Money(), kMoney - price);
    EXPECT_EQ(Cargo("TOV_FOOD"), 4);
    EXPECT_EQ(HallGood("TOV_FOOD")->Units(), 46);
    ASSERT_EQ(m_Events.m_Bought.size(), 1u);
    EXPECT_EQ(m_Events.m_Bought[0].count, 4);
    EXPECT_FLOAT_EQ(m_Events.m_Bought[0].unitPrice, price / 4.0f);
    EXPECT_EQ(m_Events.Played("SND_I_MONEY"), 1);
    const std::string expected = "4 units for " + std::to_string(std::lround(price));
    EXPECT_NE(LogText(t).find(expected), std::string::npos) << LogText(t);
    // The new cargo is listed, without being selected.
    ASSERT_NE(Item(t.GetCargoList(), "TOV_FOOD"), nullptr);
    EXPECT_EQ(t.GetCargoList()->GetSelected(), nullptr);
}

// A good bought for the first time is listed at the end of a long hold's
// list, which stays where the player had it.
TEST_F(TradeConsole, AFirstPurchaseLeavesTheCargoListWhereItWas)
{
    for (int i = 0; i < 40; ++i)
        AddCargo(("TOV_X" + std::to_string(10 + i)).c_str(), 1);
    AddGood("TOV_FOOD", 50, 0.0f, 20.0f);
    CGCTrade& t = Open();
    CControlList* cargo = t.GetCargoList();
    ASSERT_GT(cargo->GetItemCount(), cargo->m_nVisibleCount);
    ASSERT_EQ(cargo->m_nFirstVisible, 0);
    t.GetBuildingList()->SelectByName("TOV_FOOD", true, 0);
    t.ShowGood(t.GetGood());
    m_pHost->OnCommand(CGCTrade::kBuyCommand, 0);
    ASSERT_GT(Cargo("TOV_FOOD"), 0);
    ASSERT_NE(Item(cargo, "TOV_FOOD"), nullptr);
    EXPECT_EQ(cargo->m_nFirstVisible, 0);
    EXPECT_EQ(cargo->GetSelected(), nullptr);
}

// The count the player typed stays through the click on the buy button:
// the console's own filtering as it opened re-shows nothing then.
TEST_F(TradeConsole, TheTypedCountIsTheOneBought)
{
    AddGood("TOV_FOOD", 50, 0.0f, 20.0f);
    CGCTrade& t = Open();
    t.GetBuyCount()->SetValue(4);
    const plat::Rect& buy = t.GetBuyButton()->m_Rect;
    m_Input.m_Cursor = plat::Point{(buy.left + buy.right) / 2, (buy.top + buy.bottom) / 2};
    m_Input.Press(uicode::kLeftButton);
    t.ProcessMessages();
    EXPECT_EQ(t.GetBuyCount()->GetValue(), 4);
}

TEST_F(TradeConsole, ACountAboveTheStockIsChargedForTheUnitsDelivered)
{
    AddGood("TOV_FOOD", 3, 0.0f, 20.0f);
    CGCTrade& t = Open();
    CCountField* field = t.GetBuyCount()->m_pField;
    field->m_nMaximum = 10;
    field->SetValue(10, false);
    const float price = std::round(BuyPrice("TOV_FOOD", 3, PlayerRatingLevel()));
    t.Buy();
    EXPECT_EQ(Cargo("TOV_FOOD"), 3);
    EXPECT_FLOAT_EQ(Money(), kMoney - price);
    ASSERT_EQ(m_Events.m_Bought.size(), 1u);
    EXPECT_EQ(m_Events.m_Bought[0].count, 3);
}

TEST_F(TradeConsole, ASaleReportsTheUnitsCountedApartWithTheSecondFlag)
{
    AddGood("TOV_FOOD", 10, 15.0f, 20.0f);
    AddCargo("TOV_FOOD", 5, 2, 12.0f);
    CGCTrade& t = Open();
    SelectCargo(t, "TOV_FOOD");
    EXPECT_TRUE(t.IsSellOpen());
    EXPECT_FALSE(t.IsBuyOpen());
    EXPECT_EQ(t.GetSellCount()->GetValue(), 5);
    const float unit = t.GetGood()->m_fBuyPrice;
    const float total = std::round(SoldPrice("TOV_FOOD", 5, PlayerRatingLevel()));
    m_pHost->OnCommand(CGCTrade::kSellCommand, 0);

    ASSERT_EQ(m_Events.m_Sold.size(), 2u);
    EXPECT_EQ(m_Events.m_Sold[0].count, 3);
    EXPECT_FALSE(m_Events.m_Sold[0].secondKind);
    EXPECT_EQ(m_Events.m_Sold[1].count, 2);
    EXPECT_TRUE(m_Events.m_Sold[1].secondKind);
    EXPECT_FLOAT_EQ(m_Events.m_Sold[0].unitPrice, unit);
    EXPECT_FLOAT_EQ(Money(), kMoney + total);
    EXPECT_EQ(Cargo("TOV_FOOD"), 0);
    EXPECT_EQ(HallGood("TOV_FOOD")->Units(), 15);
    EXPECT_EQ(Item(t.GetCargoList(), "TOV_FOOD"), nullptr);
}

TEST_F(TradeConsole, SellingAGoodTheBuildingDidNotListAddsItAsItsOwn)
{
    AddGood("TOV_FOOD", 10, 0.0f, 20.0f);
    AddCargo("TOV_GEMS", 4, 0, 50.0f);
    CGCTrade& t = Open();
    SelectCargo(t, "TOV_GEMS");
    t.GetSellCount()->SetValue(4);
    // Dropping a cargo item on the building's grid sells it.
    {
        CCommandArgument target(t.GetBuildingList());
        t.OnCommand(CControlListItem::kDropped, 0);
    }
    EXPECT_EQ(Cargo("TOV_GEMS"), 0);
    ASSERT_NE(HallGood("TOV_GEMS"), nullptr);
    EXPECT_EQ(HallGood("TOV_GEMS")->Units(), 4);
    CControlListItem* item = Item(t.GetBuildingList(), "TOV_GEMS");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_dwCategory, CGCTrade::kSold);
    EXPECT_TRUE(item->m_bSelected) << "the cargo grid has nothing left to select";
}

TEST_F(TradeConsole, ItemColoursFollowStockAndPriceRatio)
{
    struct SCase
    {
        std::uint32_t kind;
        bool inStock;
        float ratio;
        std::uint32_t colour;
    };
    const std::uint32_t G = CGCTrade::kGreen, Y = CGCTrade::kYellow, R = CGCTrade::kRed;
    const SCase cases[] = {
        {1, false, 1.0f, R}, {2, false, 1.0f, G}, // out of stock
        {2, true, 1.5f, G},  {2, true, 1.4f, Y},  {2, true, 0.71f, Y}, {2, true, 0.7f, R},
        {1, true, 1.5f, R},  {1, true, 1.4f, Y},  {1, true, 0.71f, Y}, {1, true, 0.7f, G},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(CGCTrade::ItemColour(cases[i].kind, cases[i].inStock, cases[i].ratio), cases[i].colour) << i;
}

TEST_F(TradeConsole, BuildingItemsShowStockAndPricesInTheirTooltips)
{
    Text("INT_TRADE_TEXT_06", "Base ");
    AddGood("TOV_FOOD", 7, 0.0f, 20.0f);
    STradeGood& ore = AddGood("TOV_ORE", 0, 8.0f, 0.0f);
    ore.m_fStock = 1.0f; // below one unit's mass of 2
    CGCTrade& t = Open();
    CControlListItem* food = Item(t.GetBuildingList(), "TOV_FOOD");
    CControlListItem* oreItem = Item(t.GetBuildingList(), "TOV_ORE");
    ASSERT_NE(food, nullptr);
    ASSERT_NE(oreItem, nullptr);
    EXPECT_EQ(food->m_nCount, 7);
    EXPECT_STREQ(food->m_ToolTip[1].GetText(), "Base 20.0");
    EXPECT_EQ(oreItem->m_nCount, 0);
    EXPECT_EQ(oreItem->m_dwColour, CGCTrade::kGreen) << "bought and out of stock";
}

// A sale's unit price reads as whole money, as every money figure: at the
// new game's rating level 1 the hall pays a quarter of the table's 20 for
// food it does not buy, and 1 % on top, 5.05 a unit, which the hold's
// tooltip and the line above the picture show as 5 (they showed "5.05").
// Ten units fetch 50.5, paid as the whole money the total beside the sell
// button shows.
TEST_F(TradeConsole, TheSaleUnitPriceReadsAsWholeMoney)
{
    Text("INT_TRADE_TEXT_01", "each");
    Text("INT_TRADE_TEXT_04", "Sells for: ");
    ASSERT_EQ(PlayerRatingLevel(), 1);
    AddGood("TOV_ORE", 10, 8.0f, 0.0f);
    AddCargo("TOV_FOOD", 10, 0, 40.0f);
    CGCTrade& t = Open();
    SelectCargo(t, "TOV_FOOD");
    const CControlListItem* item = Item(t.GetCargoList(), "TOV_FOOD");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->m_ToolTip[2].GetText(), "Sells for: 5");

    m_Graphic.Clear();
    t.Render();
    const std::vector<std::string> texts = m_Graphic.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "    5 each"), texts.end()) << "the unit price above the picture";

    t.GetSellCount()->SetValue(10);
    EXPECT_EQ(t.GetSellTotal(), std::round(10.0f * 5.05f));
    t.Sold();
    EXPECT_EQ(Money() - kMoney, std::round(10.0f * 5.05f));
}

// The money a deal moves is the figure shown beside its button before the
// deal and written in its log line after it, to the coin: a sale of 130
// food at 10.1 showed 1313 in both and paid 1312.99, a money figure that
// then read 1312 more. The hall buys food at 10 and sells it at 12.34 (a
// unit fetches 10.1 and more at the rating's 1 %, costs 12.2 and more).
TEST_F(TradeConsole, TheMoneyADealMovesIsTheTotalItShowed)
{
    Text("INT_TRADE_TEXT_11", "%d units for %d");
    SetGlider("GL_HEAVY"); // room for 999 units of food
    AddGood("TOV_FOOD", 5000, 10.0f, 12.34f);
    CGCTrade& t = Open();
    for (const bool sale : {false, true})
        for (const int count : {1, 10, 130, 999})
        {
            SCOPED_TRACE(std::string(sale ? "selling " : "buying ") + std::to_string(count));
            m_pHallTrade->m_Goods.clear();
            m_Mechanoid.m_Garbage.m_Items.clear();
            m_Mechanoid.m_Garbage.m_fMoney = 100000.0f;
            AddGood("TOV_FOOD", 5000, 10.0f, 12.34f);
            if (sale) AddCargo("TOV_FOOD", count, count, 12.0f);
            t.OnActivated();
            if (sale) SelectCargo(t, "TOV_FOOD");
            (sale ? t.GetSellCount() : t.GetBuyCount())->SetValue(count);
            ASSERT_EQ((sale ? t.GetSellCount() : t.GetBuyCount())->GetValue(), count);
            m_Graphic.Clear();
            t.Render();
            const std::vector<std::string> drawn = m_Graphic.Texts();
            const float before = Money();
            m_pHost->OnCommand(sale ? CGCTrade::kSellCommand : CGCTrade::kBuyCommand, 0);
            const float moved = sale ? Money() - before : before - Money();
            ASSERT_GT(moved, 0.0f);
            EXPECT_EQ(moved, std::round(moved)) << "a part of a coin moved";
            char figure[32];
            std::snprintf(figure, sizeof figure, "%5.0f", double(moved));
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), figure), drawn.end())
                << "the total shown is not the " << figure << " moved";
            const std::string line =
                std::to_string(count) + " units for " + std::to_string(std::lround(moved));
            EXPECT_NE(LogText(t).find(line), std::string::npos) << LogText(t);
        }
}

// The goods frame is ruled into squares a ninth of its height: seams one
// pixel wide, no square filled (a checkerboard of filled squares stood
// behind the good).
TEST_F(TradeConsole, TheGoodsFrameIsRuledNotChequered)
{
    AddGood("TOV_FOOD", 10, 0.0f, 20.0f);
    CGCTrade& t = Open();
    m_Graphic.Clear();
    t.Render();
    const plat::Rect f = t.GoodsFrame();
    int seams = 0;
    for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
    {
        const plat::Rect& r = op.rect;
        const bool inside = r.left >= f.left && r.right <= f.right && r.top >= f.top && r.bottom <= f.bottom;
        if (op.kind != uitest::SDrawOp::kFill || !inside) continue;
        EXPECT_TRUE(r.right - r.left == 1 || r.bottom - r.top == 1)
            << "a filled square (" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
        ++seams;
    }
    EXPECT_GE(seams, 8 + 2) << "the frame's seams";
}

TEST_F(TradeConsole, DealTextsFillTheirNumbersAsValuesNeverAsFormats)
{
    Text("INT_TRADE_TEXT_11", "%s %s %n %d");
    AddGood("TOV_FOOD", 5, 0.0f, 20.0f);
    CGCTrade& t = Open();
    t.GetBuyCount()->SetValue(2);
    t.Buy();
    EXPECT_EQ(Cargo("TOV_FOOD"), 2);
    EXPECT_NE(LogText(t).find("2 "), std::string::npos) << LogText(t);
}

} // namespace

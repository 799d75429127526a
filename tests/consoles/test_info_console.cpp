// The information console in the hall's building menu: link tokens, the
// tickets and subscriptions bought for exactly the money there is, names
// cut to 31 characters, the mechanoid search and its card's states, the
// map entry, an organisation's page offering the clan's page, and
// purchases that never take money the player has not got.
#include "common/ConsoleFixture.h"
#include "common/NullOrganization.h"

#include "consoles/GCInfo.h"
#include "hud/radar/Radar.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/QueryMessageBox.h"
#include "society/MechGroup.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"

#include <map>
#include <string>
#include <vector>

namespace
{

using consoletest::CConsoleTest;

class InfoConsole : public CConsoleTest
{
protected:
    void SetUp() override
    {
        CConsoleTest::SetUp();
        std::snprintf(m_World.m_szLocationName, sizeof m_World.m_szLocationName, "%s", "north");
    }
    CGCInfo& Open()
    {
        OpenHost();
        CGCInfo* info = Console<CGCInfo>(CUIMenu::kTabInfo);
        EXPECT_NE(info, nullptr);
        ShowTab(CUIMenu::kTabInfo);
        return *info;
    }
    void SetMoney(float money) { m_Mechanoid.m_Garbage.m_fMoney = money; }
    static std::string AllText(CHTMLWnd& window)
    {
        std::string out;
        const CHTMLObject* document = window.GetDocument();
        for (int b = 0; b < document->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = document->GetBlocks()[b];
            for (int i = block.first; i <= block.last; ++i)
            {
                const SHTMLElement& e = document->m_Elements[std::size_t(i)];
                if (e.Type == SHTMLElement::kText) out += e.Text + " ";
                if (e.Type == SHTMLElement::kLink) out += "[" + e.Kind + "]";
            }
        }
        return out;
    }
    static bool HasBlock(CHTMLWnd& window, const char* id)
    {
        const CHTMLObject* document = window.GetDocument();
        for (int b = 0; b < document->GetBlockCount(); ++b)
            if (std::string(document->GetBlocks()[b].id) == id) return true;
        return false;
    }
};

TEST_F(InfoConsole, TokensRunInOrderAndDescriptionEndsTheLink)
{
    CGCInfo& info = Open();
    EXPECT_EQ(m_ConsoleScripts.Count("OnEnterNet"), 1);
    m_ConsoleScripts.m_OnEvent = [this](const consoletest::CConsoleScripts::SEvent& e)
    {
        if (e.event == "OnInformation") m_ConsoleScripts.Add(3, "TOPIC_HALL");
    };
    info.ProcessLink("description,info");
    EXPECT_EQ(m_ConsoleScripts.Count("OnInformation"), 1);
    EXPECT_NE(AllText(*info.m_pList).find("[TOPIC_HALL]"), std::string::npos) << AllText(*info.m_pList);

    info.m_pPage->AddEntry("old page", "", "old", 0, nullptr, false, false);
    info.ProcessLink("clear,tickets");
    EXPECT_FALSE(HasBlock(*info.m_pPage, "old"));
    EXPECT_TRUE(HasBlock(*info.m_pPage, "INT_NET_KEYS"));
    EXPECT_EQ(m_ConsoleScripts.Count("OnTickets"), 2);

    // The object before the link's first '#' holds for its later tokens.
    m_ConsoleScripts.m_Calls.clear();
    info.ProcessLink("sample_desk#Pay(1),Thanks");
    ASSERT_EQ(m_ConsoleScripts.m_Calls.size(), 2u);
    for (const auto& call : m_ConsoleScripts.m_Calls)
        EXPECT_EQ(call.script, "sample_desk") << call.procedure;
}

// The offered and the held tickets of locations without a name text are
// links the player can click: their text is the location's key.
TEST_F(InfoConsole, ALocationWithoutANameIsListedByItsKey)
{
    Text("south", "A plain");
    Text("east", "A hill");
    CGCInfo& info = Open();
    g_GameData.GetLocInfo("east").tickets = 1;
    m_ConsoleScripts.m_OnEvent = [this](const consoletest::CConsoleScripts::SEvent& e)
    {
        if (e.event == "OnTickets") m_ConsoleScripts.Add(3, "south");
    };
    info.ProcessLink("tickets");
    std::map<std::string, std::string> shown;
    const CHTMLObject* list = info.m_pList->GetDocument();
    for (int i = 0; i < list->m_iStrNum; ++i)
        if (list->m_Elements[std::size_t(i)].Type == SHTMLElement::kLink)
            shown[list->m_Elements[std::size_t(i)].Kind] = list->m_Elements[std::size_t(i)].Text;
    EXPECT_EQ(shown["ticket(south)"], "south");
    EXPECT_EQ(shown["loc(east)"], "east [1]");
}

TEST_F(InfoConsole, ExactMoneyBuysATicketAndASubscriptionHidesTheOffers)
{
    CGCInfo& info = Open();
    SetMoney(3000.0f);
    info.ProcessLink("ticket(south)");
    EXPECT_EQ(info.m_sPendingLocation, "south");
    EXPECT_NE(AllText(*info.m_pPage).find("[buy]"), std::string::npos);
    info.ProcessLink("buy");
    EXPECT_FLOAT_EQ(Money(), 0.0f);
    EXPECT_EQ(g_GameData.GetLocInfo("south").tickets, 1u);
    EXPECT_EQ(m_Events.Played("SND_I_MONEY"), 1);

    // Not enough: refused, nothing changes.
    info.ProcessLink("buy");
    EXPECT_EQ(m_Events.Played("SND_I_NO"), 1);
    EXPECT_EQ(g_GameData.GetLocInfo("south").tickets, 1u);
    EXPECT_FLOAT_EQ(Money(), 0.0f);

    SetMoney(100000.0f);
    info.ProcessLink("megabuy");
    EXPECT_FLOAT_EQ(Money(), 0.0f);
    EXPECT_EQ(g_GameData.GetLocInfo("south").subscription, 1);
    EXPECT_EQ(AllText(*info.m_pPage).find("[megabuy]"), std::string::npos);
    // Own tickets: the subscription's icon and no count; the current
    // location is never listed.
    g_GameData.GetLocInfo("north").tickets = 2;
    info.ProcessLink("tickets");
    const std::string own = AllText(*info.m_pList);
    EXPECT_NE(own.find("[loc(south)]"), std::string::npos) << own;
    EXPECT_EQ(own.find("[2]"), std::string::npos);
    EXPECT_EQ(own.find("loc(north)"), std::string::npos);
}

// Both offers of a location are links whatever the money. One the money
// does not pay for, clicked on the page, is refused with the "no" sound and
// takes nothing; the page still offers both.
TEST_F(InfoConsole, AnOfferTheMoneyDoesNotPayForKeepsItsLinkAndAnswersNo)
{
    Text("INT_INFO_TEXT_21", "Ticket: %d</a>");
    Text("INT_INFO_TEXT_22", "Subscription: %d</a>");
    CGCInfo& info = Open();
    // The page's link with these words, or null.
    const auto link = [&](const std::string& words) -> const SHTMLElement*
    {
        const CHTMLObject* document = info.m_pPage->GetDocument();
        for (int i = 0; i < document->m_iStrNum; ++i)
        {
            const SHTMLElement& e = document->m_Elements[std::size_t(i)];
            if (e.Text == words && e.Type == SHTMLElement::kLink) return &e;
        }
        return nullptr;
    };
    for (float money : {100000.0f, 99999.0f, 2999.0f})
    {
        SCOPED_TRACE(money);
        SetMoney(money);
        info.ProcessLink("ticket(south)");
        const SHTMLElement* ticket = link("Ticket: 3000");
        const SHTMLElement* subscription = link("Subscription: 100000");
        ASSERT_NE(ticket, nullptr);
        ASSERT_NE(subscription, nullptr);
        EXPECT_EQ(ticket->Kind, "buy");
        EXPECT_EQ(subscription->Kind, "megabuy");
    }

    SetMoney(5000.0f);
    m_pHost->Render(); // lays the page out
    const SHTMLElement* subscription = link("Subscription: 100000");
    ASSERT_NE(subscription, nullptr);
    ASSERT_TRUE(subscription->Visible);
    m_Events.Clear();
    Click(*m_pHost, (subscription->Left + subscription->Right) / 2, (subscription->Top + subscription->Bottom) / 2);
    EXPECT_EQ(m_Events.Played("SND_I_NO"), 1);
    EXPECT_EQ(m_Events.Played("SND_I_MONEY"), 0);
    EXPECT_FLOAT_EQ(Money(), 5000.0f);
    EXPECT_EQ(g_GameData.GetLocInfo("south").subscription, 0);
    ASSERT_NE(link("Subscription: 100000"), nullptr);
    EXPECT_EQ(link("Subscription: 100000")->Kind, "megabuy");
    EXPECT_NE(link("Ticket: 3000"), nullptr);
}

TEST_F(InfoConsole, LocationNamesAreCutTo31Characters)
{
    CGCInfo& info = Open();
    const std::string longName(40, 'x');
    info.ProcessLink("ticket(" + longName + ")");
    EXPECT_EQ(info.m_sPendingLocation, std::string(31, 'x'));
}

TEST_F(InfoConsole, TheMechanoidCardFollowsTheRecordsState)
{
    CGCInfo& info = Open();
    struct SCase
    {
        const char* name;
        std::function<void(CMech&)> set;
        const char* state;
    };
    Text("INT_INFO_TEXT_08", "back in %d days");
    CMechGroup2 inside, outside;
    inside.m_bInBuilding = 1;
    const SCase cases[] = {
        {"dead in a building", [](CMech& m) { m.m_bDead = 1, m.m_bInBuilding = 1, m.m_fComebackTimer = 3.7f; },
         "back in 3 days"},
        {"dead", [](CMech& m) { m.m_bDead = 1; }, "INT_INFO_TEXT_09"},
        {"on a task", [](CMech& m) { m.m_bAssigned = 1; }, "INT_INFO_TEXT_10"},
        // The group's own place counts, not the member's flag.
        {"group in a building", [&](CMech& m) { m.m_pGroup = &inside; }, "INT_INFO_TEXT_11"},
        {"group outside", [&](CMech& m) { m.m_pGroup = &outside, m.m_bInBuilding = 1; }, "INT_INFO_TEXT_12"},
        {"nothing else", [](CMech&) {}, "ORG_WOLVES"},
        {"in a cluster", [](CMech& m) { m.m_bDead = 1, m.m_bInCluster = 1; }, "INT_INFO_TEXT_13"},
    };
    int n = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string id = "MECH_" + std::to_string(n++);
        CMech* mech = AddMech(id.c_str(), "ORG_WOLVES");
        ASSERT_NE(mech, nullptr);
        std::snprintf(mech->m_szName, sizeof mech->m_szName, "%s", ("REX" + id).c_str());
        mech->m_nLevel = 2;
        mech->m_fLevel = 2.0f;
        c.set(*mech);
        info.ShowMechInfo(mech->m_szName);
        const std::string page = AllText(*info.m_pPage);
        EXPECT_NE(page.find(std::string("INT_INFO_TEXT_14") + c.state), std::string::npos) << page;
        if (!mech->m_bInCluster)
        {
            // The buy-out price is the whole one a player pays in flight,
            // not the consoles' tenth.
            const float price = mech->GetConvictPrice(0, true);
            ASSERT_GT(price, mech->GetConvictPrice(2, true));
            EXPECT_NE(page.find("INT_INFO_TEXT_15 " + std::to_string(int(price)) + " "), std::string::npos) << page;
        }
        // The card's block carries no data: a page block is text only.
        EXPECT_EQ(info.m_pPage->GetDocument()->GetBlockData("mech"), 0u);
        mech->m_pGroup = nullptr;
    }

    // A name typed longer than a mechanoid's is sought by its first 31
    // characters and shown whole in the heading.
    const std::string typed = "NOBODY_" + std::string(40, 'Z');
    info.m_sEnteredName = typed;
    info.ShowMechInfo(typed.substr(0, 31).c_str());
    const SHTMLBlock& heading = info.m_pPage->GetDocument()->GetBlocks()[0];
    std::string headingText;
    for (int i = heading.first; i <= heading.last; ++i)
        headingText += info.m_pPage->GetDocument()->m_Elements[std::size_t(i)].Text;
    EXPECT_NE(headingText.find(typed), std::string::npos) << headingText;
    info.m_sEnteredName.clear();

    // "PLAYER" and unknown names are not found.
    info.ShowMechInfo("PLAYER");
    EXPECT_NE(AllText(*info.m_pPage).find("INT_INFO_TEXT_18"), std::string::npos);
    EXPECT_FALSE(HasBlock(*info.m_pPage, "mech"));
}

TEST_F(InfoConsole, PurchasesNeverTakeMoneyThePlayerHasNot)
{
    CGCInfo& info = Open();
    SetMoney(1999.0f);
    info.ProcessLink("ShowClan(ORG_WOLVES)");
    EXPECT_FLOAT_EQ(Money(), 1999.0f);
    EXPECT_EQ(m_Events.Played("SND_I_NO"), 1);

    CMech* mech = AddMech("MECH_B", "ORG_WOLVES");
    std::snprintf(mech->m_szName, sizeof mech->m_szName, "BOLT");
    mech->m_nLevel = 1;
    info.ShowMechInfo("BOLT");
    EXPECT_TRUE(HasBlock(*info.m_pPage, "peleng"));
    SetMoney(10.0f);
    info.ProcessLink("setpeleng");
    EXPECT_FLOAT_EQ(Money(), 10.0f);

    // A confirmed map purchase without the money takes nothing.
    info.ShowMapDialog();
    ASSERT_TRUE(info.m_pDialog);
    info.m_pDialog->SetResult(1);
    info.OnCommand(CGMenu::kPopupAnswered, 1);
    EXPECT_FLOAT_EQ(Money(), 10.0f);
}

// A clan with members in the field, which the desk can show on the map.
class CFieldedClan : public testutil::CNullOrganization
{
public:
    using CNullOrganization::CNullOrganization;
    void GetCounters(std::int32_t out[8]) override
    {
        CNullOrganization::GetCounters(out);
        out[0] = 6; // members
        out[1] = 5; // active
    }
};

// An organisation's page on the desk offers the clan's page to a player
// who can pay for it; its link buys it: the clan's members go on the map,
// and the page no longer offers what the player has.
TEST_F(InfoConsole, AnOrganisationsPageOffersTheClansPage)
{
    CRadar radar;
    CRadar* savedRadar = g_pRadar;
    g_pRadar = &radar;
    m_World.m_Organizations.push_back(std::make_unique<CFieldedClan>("ORG_WOLVES"));
    Text("INT_MENU_TEXT_30", "Scouting");
    Text("INT_MENU_TEXT_31", "<a href=ShowClan(%s)>Show the clan</a>");
    SetMoney(5000.0f);
    CGCInfo& info = Open();
    info.ProcessLink("ORG_WOLVES");
    EXPECT_NE(AllText(*info.m_pPage).find("[ShowClan(ORG_WOLVES)]"), std::string::npos) << AllText(*info.m_pPage);

    info.m_pPage->m_sNotifyTarget = "ShowClan(ORG_WOLVES)";
    info.OnCommand(CHTMLWnd::kNotifyLink, 0);
    EXPECT_FLOAT_EQ(Money(), 3000.0f);
    EXPECT_TRUE(radar.m_ShownClans.Contains("ORG_WOLVES"));
    EXPECT_TRUE(HasBlock(*info.m_pPage, "clan"));
    EXPECT_EQ(AllText(*info.m_pPage).find("ShowClan"), std::string::npos);
    m_World.m_Organizations.clear();
    g_pRadar = savedRadar;
}

TEST_F(InfoConsole, TheMapEntryNeedsARecordAndTheMoney)
{
    CGCInfo& info = Open();
    EXPECT_EQ(AllText(*info.m_pMenu).find("INT_INFO_LISTITEM_05"), std::string::npos);
    g_GameData.GetLocInfo("north");
    SetMoney(50000.0f);
    info.BuildMenu();
    EXPECT_NE(AllText(*info.m_pMenu).find("[map]"), std::string::npos);
    SetMoney(49999.0f);
    info.BuildMenu();
    EXPECT_EQ(AllText(*info.m_pMenu).find("[map]"), std::string::npos);
    EXPECT_NE(AllText(*info.m_pMenu).find("INT_INFO_LISTITEM_05"), std::string::npos);
}

// The desk's picture under its right-hand windows is cut from the sheet
// round the tabs' corner piece, which lies inside it: every texel of the
// picture but the corner's is drawn, once, each where the picture puts it
// (drawn whole, the corner stood in the menu window as a small grey box).
TEST_F(InfoConsole, ThePictureUnderTheWindowsLeavesTheTabsCornerOut)
{
    CGCInfo& info = Open();
    m_Graphic.Clear();
    info.Render();
    const plat::Rect to{info.m_Rect.right - 260, info.m_Rect.bottom - 349, info.m_Rect.right - 1,
                        info.m_Rect.bottom - 6};
    const int sx = menus::kInfoDecorationX, sy = menus::kInfoDecorationY;
    std::vector<int> drawn(std::size_t((to.right - to.left) * (to.bottom - to.top)), 0);
    for (const menutest::SSprite& s : m_Graphic.From(menus::kUII))
    {
        const plat::Rect& r = s.screen;
        if (r.left < to.left || r.right > to.right || r.top < to.top || r.bottom > to.bottom) continue;
        // Each piece's texels sit where the picture puts them.
        EXPECT_EQ(s.source[0] - sx, r.left - to.left);
        EXPECT_EQ(s.source[1] - sy, r.top - to.top);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ++drawn[std::size_t((y - to.top) * (to.right - to.left) + (x - to.left))];
    }
    int corner = 0, missing = 0, twice = 0;
    for (int y = 0; y < to.bottom - to.top; ++y)
        for (int x = 0; x < to.right - to.left; ++x)
        {
            const int n = drawn[std::size_t(y * (to.right - to.left) + x)];
            const int tx = sx + x, ty = sy + y;
            const bool inCorner = tx >= CMenuButton::kTabCornerX &&
                                  tx < CMenuButton::kTabCornerX + CMenuButton::kTabCorner && ty < CMenuButton::kTabCorner;
            corner += inCorner && n > 0;
            missing += !inCorner && n == 0;
            twice += n > 1;
        }
    EXPECT_EQ(corner, 0) << "the tabs' corner drawn in the picture";
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
}

} // namespace

// The menu's links show in their own colour tags ("description" green,
// the others the plain text's colour), not in the document's link colour.
TEST_F(InfoConsole, TheMenusLinksKeepTheirOwnColours)
{
    CGCInfo& info = Open();
    const CHTMLObject* document = info.m_pMenu->GetDocument();
    std::map<std::string, std::uint32_t> colours;
    for (int i = 0; i < document->m_iStrNum; ++i)
    {
        const SHTMLElement& e = document->m_Elements[std::size_t(i)];
        if (e.Type == SHTMLElement::kLink) colours[e.Kind] = e.Color;
    }
    ASSERT_EQ(colours.count("description"), 1u);
    EXPECT_EQ(colours["description"] & 0xFFFFFFu, document->m_NamedColours[CHTMLObject::kGreen]);
    for (const char* plain : {"info", "find", "tickets"})
        EXPECT_EQ(colours[plain], document->m_NormalColor) << plain;
}

/*
 * Runs the information desk console. Init lays out three HTML windows (page, menu, list), and link
 * clicks arrive through OnCommand. TakeLinkText pulls the target from whichever window holds it,
 * and ProcessLink splits it at commas and sends each token to a page builder, a purchase, a
 * dialog, or the base's RunLink. Every purchase goes through Pay, which checks and deducts the
 * player's money. Script events run on the building, and their type-3 results are read as keys,
 * then wiped with EmptyResults. m_sFoundMech links the search to SetBearing, m_sPendingLocation
 * links the ticket page to BuyTickets, and m_bFindMode tells OnDialogAnswer which dialog m_pDialog
 * is.
 */
#include "consoles/GCInfo.h"

#include "app/GameData.h"
#include "consoles/ConsoleServices.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "hud/radar/Radar.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/QueryMessageBox.h"
#include "menus/TextFormat.h"
#include "menus/UIMenu.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "society/MechGroup.h"
#include "ui/UI.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

using plat::Rect;
using menus::DisplayName;
using menus::NameOf;
using menus::LabelOf;

namespace
{
constexpr std::uint32_t kBar = 0x26FFFFFF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kTabColour = 0xFFD46BFF;

bool Same(const std::string& a, const char* b)
{
    // Case-insensitive, so "Clear" and "CLEAR" both match.
    return strcasecmp(a.c_str(), b) == 0;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix never matches, because compare then sees the whole shorter
    // string.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// What the console base takes for a script call among a link's words: not
// one of its own words nor a text key (those keep the link's object).
bool IsScriptCall(const std::string& word)
{
    for (const char* own : {"clear", "delete", "close", "restart"})
        if (Same(word, own)) return false;
    // A word of 30 characters or fewer that is a text key is not a call; any longer word counts as
    // one.
    return !(word.size() <= 30 && menus::HasTextKey(word.c_str()));
}

std::string Cut(const std::string& s, std::size_t n)
{
    return s.size() > n ? s.substr(0, n) : s;
}

std::string Text(int n)
{
    char key[32];
    // For example, n = 8 gives the key "INT_INFO_TEXT_08".
    std::snprintf(key, sizeof key, "INT_INFO_TEXT_%02d", n);
    return LabelOf(key);
}

std::string Name32(const char* field)
{
    // Reads at most 32 bytes, so a full field without a terminator still converts.
    return std::string(field, strnlen(field, 32));
}

// The type-3 results of the last script run, their keys in order.
std::vector<std::string> NamedResults()
{
    std::vector<std::string> keys;
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (!results) return keys;
    // The count is clamped to 0..capacity, so a bad count never reads past the results array.
    const int n = std::clamp(results->m_iResultCount, 0, SScriptResults::kCapacity);
    for (int i = 0; i < n; ++i)
        if (results->m_Results[i].type == 3)
            keys.emplace_back(results->m_Results[i].text, strnlen(results->m_Results[i].text, sizeof results->m_Results[i].text));
    return keys;
}

void EmptyResults()
{
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (!results) return;
    // Zeroes every slot and the count, so the next read starts from nothing.
    std::memset(results->m_Results, 0, sizeof results->m_Results);
    results->m_iResultCount = 0;
}
} // namespace

CGCInfo::CGCInfo()
{
    m_ClassID = MakeClassKey("CGCInfo", -1);
}

CGCInfo::~CGCInfo()
{
    // If the screen's popup is this console's dialog, it is cleared before the dialog is
    // destroyed, so the screen holds no pointer to freed memory.
    if (m_pDialog && m_pScreen && m_pScreen->m_pPopup == m_pDialog.get()) m_pScreen->SetPopup(nullptr);
    m_pDialog.reset();
    // The windows leave the group before the owning members destroy them.
    for (CHTMLScrollWnd* window : {m_pPage.get(), m_pMenu.get(), m_pList.get()})
        if (window) RemoveControl(window);
    // m_pHTML aliases the page window, so it is nulled along with it.
    m_pHTML = nullptr;
}

CGuidKey CGCInfo::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CGCInfo");
}

const char* CGCInfo::CurrentLocation() const
{
    // Returns an empty name when there is no world, so lookups simply find nothing.
    return g_pWorld ? g_pWorld->m_szLocationName : "";
}

void CGCInfo::Init(const Rect& rect, IUI* screen)
{
    XTRACE("CGCInfo::Init");
    CGMenu::Init(rect, screen);
    m_ClassID = MakeClassKey("CGCInfo", -1);
    // For example, with W = 800 and H = 600, the page is {12,29,540,571}, the menu is
    // {552,29,788,351} and the list is {552,365,788,571}.
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    const Rect page{12, 29, W - 260, H - 29};
    const Rect menu{page.right + 12, page.top, W - 12, H - 249};
    const Rect list{menu.left, menu.bottom + 14, menu.right, page.bottom};
    const auto make = [&](const Rect& r)
    {
        auto window = std::make_unique<CHTMLScrollWnd>();
        window->Init(r.left, r.top, r.right, r.bottom, screen);
        window->SetTextDB(g_pTextDB);
        window->HTMLClear();
        // The group gets a raw pointer; the returned unique_ptr stays the owner.
        AddControl(window.get());
        return window;
    };
    m_pPage = make(page);
    m_pMenu = make(menu);
    m_pList = make(list);
    // The menu's and the lists' links show in their own colour tags (the
    // description entry green, the map out of reach red), the one under the
    // mouse drawn bold rather than recoloured.
    for (CHTMLScrollWnd* window : {m_pMenu.get(), m_pList.get()})
        if (CHTMLObject* document = window->GetDocument()) document->m_bUseLinkColors = 0;
    // The page builders write through m_pHTML, which is the page window.
    m_pHTML = m_pPage.get();
    m_sCaption = LabelOf("INT_INFO_CAPTION_01").c_str();
    m_sFoundMech.clear();
    // Both prices are reset to the class constants on every Init.
    m_nTicketPrice = kTicketPrice;
    m_nSubscriptionPrice = kSubscriptionPrice;
    Hide();
}

void CGCInfo::Add(CHTMLScrollWnd* window, const std::string& text, const std::string& heading, const char* blockId)
{
    // A null window is ignored.
    if (window)
        window->AddEntry(text.c_str(), heading.c_str(), blockId, CHTMLWnd::kNoUserValue, nullptr, true, true);
}

float CGCInfo::Money() const
{
    const CMechanoid* player = PlayerMechanoid();
    // Reports 0 with no player, which keeps priced offers hidden or greyed out.
    return player ? player->m_Garbage.m_fMoney : 0.0f;
}

bool CGCInfo::Pay(float price)
{
    CMechanoid* player = PlayerMechanoid();
    // Fails without a player or with too little money. Exactly enough money pays: money 100
    // against price 100 leaves 0.
    if (!player || player->m_Garbage.m_fMoney < price)
    {
        ConsoleEvents().Play2D("SND_I_NO");
        return false;
    }
    player->m_Garbage.m_fMoney -= price;
    ConsoleEvents().Play2D("SND_I_MONEY");
    return true;
}

// ---- activation and the menu -------------------------------------------------------

void CGCInfo::OnFirstActivation()
{
    XTRACE("CGCInfo::OnFirstActivation");
    if (g_pScriptManager)
    {
        // The script text current after OnEnterNet is kept in m_szScriptText.
        g_pScriptManager->RunEvent(m_szBuilding, "OnEnterNet", nullptr);
        std::snprintf(m_szScriptText, sizeof m_szScriptText, "%s", g_pScriptManager->GetCurrentScript());
    }
    // The entry results are shown before the menu is built.
    ViewScriptResult();
    BuildMenu();
}

void CGCInfo::OnActivated()
{
    XTRACE("CGCInfo::OnActivated");
    CGMenu::OnActivated();
    // Rebuilt on every activation, so the map entry reflects current money and purchases.
    BuildMenu();
}

void CGCInfo::BuildMenu()
{
    XTRACE("CGCInfo::BuildMenu");
    if (!m_pMenu) return;
    // Indexes 1..5 line up with the key numbers.
    std::string item[6];
    for (int i = 1; i <= 5; ++i)
    {
        char key[32];
        std::snprintf(key, sizeof key, "INT_INFO_LISTITEM_%02d", i);
        item[i] = LabelOf(key);
    }
    m_pMenu->HTMLClear();
    Add(m_pMenu.get(), "<icon:BLANK><color=green><a href=description>" + item[1] + "</a><color><p>");
    Add(m_pMenu.get(), "<icon:BLANK><a href=info>" + item[2] + "</a><p>");
    Add(m_pMenu.get(), "<icon:QUEST><a href=find>" + item[3] + "</a><p>");
    Add(m_pMenu.get(), "<icon:TICKET><a href=tickets>" + item[4] + "</a><p>");
    const SLocInfo* info = g_GameData.FindLocInfo(CurrentLocation());
    // The map entry appears only for a known location whose map is unbought; when money is below
    // kMapPrice it is shown as plain red text with no link.
    if (info && !info->mapBought)
    {
        if (Money() < kMapPrice)
            Add(m_pMenu.get(), "<icon:BLANK><color=red>" + item[5] + "<color><p>");
        else
            Add(m_pMenu.get(), "<icon:BLANK><a href=map>" + item[5] + "</a><p>");
    }
}

// ---- pages --------------------------------------------------------------------------

void CGCInfo::ShowDescription()
{
    XTRACE("CGCInfo::ShowDescription");
    // The type-3 results of OnInformation become the list's links, and are then wiped so later
    // readers do not see them.
    if (g_pScriptManager) g_pScriptManager->RunEvent(m_szBuilding, "OnInformation", nullptr);
    if (m_pList) m_pList->HTMLClear();
    for (const std::string& key : NamedResults())
        Add(m_pList.get(), "<icon:POINT><a href=" + key + ">" + NameOf(key.c_str()) + "</a><br>");
    EmptyResults();
}

void CGCInfo::ShowOrganisationList()
{
    if (m_pList) m_pList->HTMLClear();
    if (!g_pWorld) return;
    for (const auto& organisation : g_pWorld->m_Organizations)
    {
        // Mech info is refreshed before the count is read. Organisations with 0 mechanoids are
        // skipped, but one without data is still listed.
        organisation->UpdateMechInfo();
        const SOrgData* data = organisation->GetData();
        if (data && data->mechCount == 0) continue;
        const std::string id = organisation->GetName();
        // The block id is the organisation's name.
        Add(m_pList.get(), "<icon:POINT><a href=" + id + ">" + NameOf(id.c_str()) + "</a><br>", "", id.c_str());
    }
    // The first organisation's page is opened even if it was skipped above.
    if (!g_pWorld->m_Organizations.empty()) ProcessLink(g_pWorld->m_Organizations.front()->GetName());
}

std::string CGCInfo::FindOrganisation(const std::string& token) const
{
    if (!g_pWorld) return {};
    for (const auto& organisation : g_pWorld->m_Organizations)
        if (Same(token, organisation->GetName())) return organisation->GetName();
    return {};
}

void CGCInfo::ShowOrganisationPage(const std::string& organisation)
{
    if (!m_pHTML) return;
    m_pHTML->HTMLClear();
    m_pHTML->AddTextBlock(organisation.c_str(), nullptr, true);
    // The page as the desk shows it: with the offer of the clan's page (its
    // "ShowClan" link) to a player who may buy it.
    ShowOrgInfo(organisation.c_str(), false);
}

void CGCInfo::ShowClanPage(const std::string& token)
{
    // "ShowClan(" name ")": from the tenth character to the last ')'.
    const std::size_t close = token.rfind(')');
    // For example, "ShowClan(ORG_X)" has size 15 and its last ')' at 14, so the name is
    // token.substr(9,5), which is "ORG_X".
    if (token.size() <= 9 || close == std::string::npos || close < 9) return;
    const std::string name = Cut(token.substr(9, close - 9), kNameLength);
    // Payment is taken only after the name checks; a failed payment leaves the page unchanged.
    if (name.empty() || !Pay(kClanPagePrice)) return;
    // AddUnique keeps a clan that was bought twice from showing twice.
    if (g_pRadar) g_pRadar->m_ShownClans.AddUnique(name.c_str());
    if (!m_pHTML) return;
    m_pHTML->HTMLClear();
    m_pHTML->AddTextBlock(name.c_str(), nullptr, true);
    ShowOrgInfo(name.c_str(), false);
}

void CGCInfo::ShowMechInfo(const char* typed)
{
    XTRACE("CGCInfo::ShowMechInfo");
    const std::string name = typed ? typed : "";
    CMech* mech = nullptr;
    // The word "PLAYER" is never searched for.
    if (name != "PLAYER" && g_pWorld) mech = g_pWorld->FindMechByName(name.c_str());
    // Mechanoids of ORG_RECONERS are reported as not found unless m_bFindReconers is set.
    if (mech && !m_bFindReconers && Name32(mech->m_szOrg) == "ORG_RECONERS") mech = nullptr;
    // The headings say what the player typed, whole; the search itself
    // takes the first 31 characters, a mechanoid's name being no longer.
    const std::string typedName = Cut(m_sEnteredName, kNameLength) == name ? m_sEnteredName : name;
    if (m_pPage) m_pPage->HTMLClear();
    // A found mechanoid with level 0 counts as not found.
    if (mech && mech->m_nLevel != 0)
    {
        const std::string org = Name32(mech->m_szOrg);
        std::string state;
        // Checked in order: dead in a building (with its comeback time), dead, unassigned with no
        // object, in a group, and otherwise its organisation. Being in a cluster overrides all of
        // these.
        if (mech->m_bDead && mech->m_bInBuilding)
            state = FormatGameText(Text(8).c_str(), {int(std::trunc(mech->m_fComebackTimer))});
        else if (mech->m_bDead)
            state = Text(9);
        else if (!mech->m_pObject && mech->m_bAssigned)
            state = Text(10);
        else if (const CMechGroup2* group = GetMechGroup(mech))
            state = group->m_bInBuilding ? Text(11) : Text(12);
        else
            state = NameOf(org.c_str());
        if (mech->m_bInCluster) state = Text(13);
        std::string body = Text(6) + Name32(mech->m_szName) + "<br>" + Text(7) + NameOf(org.c_str()) + "<br>" +
                           Text(14) + state;
        const CMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
        // The buy-out price is shown only for a mechanoid outside the player's organisation and
        // not in a cluster.
        if ((!player || org != Name32(player->m_szOrg)) && !mech->m_bInCluster)
            body += "<br>" + Text(15) + "<color=green>" +
                    std::to_string(int(std::trunc(mech->GetConvictPrice(0, true)))) + "<color>";
        Add(m_pPage.get(), body, "<icon:MINUS>" + Text(6) + typedName + Text(16), "mech");
        // The bearing offer appears only while the mechanoid is unmarked and the player can pay
        // for it.
        const bool marked = g_pRadar && g_pRadar->IsMarked(mech->m_szId);
        if (!marked && Money() >= kBearingPrice)
        {
            CXAnsiString text, heading;
            if (g_pTextDB) g_pTextDB->Lookup(STextKey("INT_INFO_TEXT_24"), text, heading);
            Add(m_pPage.get(), FormatGameText(text.GetText(), {kBearingPrice}), heading.GetText(), "peleng");
        }
        // The mechanoid's own name is kept for SetBearing.
        m_sFoundMech = Name32(mech->m_szName);
    }
    else
    {
        Add(m_pPage.get(), "<icon:POINT><color=red>" + Text(18) + "<color>",
            "<icon:MINUS>" + Text(6) + typedName + Text(17));
    }
}

void CGCInfo::SetBearing()
{
    // Needs an earlier successful search and a world.
    if (m_sFoundMech.empty() || !g_pWorld) return;
    CMech* mech = g_pWorld->FindMechByName(m_sFoundMech.c_str());
    if (!mech || !Pay(kBearingPrice)) return;
    // By its id, as the radar finds mechanoids and the map lists its marks:
    // a display name other than the id would mark nothing.
    if (g_pRadar) g_pRadar->MarkObject(mech->m_szId, true);
    // The offer block goes once the bearing is bought.
    if (m_pHTML) m_pHTML->DeleteBlock("peleng");
}

void CGCInfo::ShowTickets()
{
    XTRACE("CGCInfo::ShowTickets");
    if (m_pPage) m_pPage->HTMLClear();
    if (m_pList) m_pList->HTMLClear();
    // The home block's id is the key the text came under, not "home": a
    // text block takes its key as its id, and no link names "home".
    if (m_pHTML) m_pHTML->AddTextBlock("INT_NET_KEYS", nullptr, true);
    if (g_pScriptManager)
    {
        // OnTickets runs twice with the results wiped in between, so only the second run's keys
        // are read.
        g_pScriptManager->RunEvent(m_szBuilding, "OnTickets", nullptr);
        EmptyResults();
        g_pScriptManager->RunEvent(m_szBuilding, "OnTickets", nullptr);
    }
    // A location without a name text shows its key (an empty link could
    // not be clicked).
    std::string offers;
    for (const std::string& key : NamedResults())
    {
        const std::string location = Cut(key, kNameLength);
        const SLocInfo* info = g_GameData.FindLocInfo(location.c_str());
        // A location already under subscription is not offered again.
        if (info && info->subscription) continue;
        const std::uint32_t tickets = info ? info->tickets : 0;
        offers += std::string(tickets > 0 ? "<icon:TICKET>" : "<icon:BLANK>") + "<a href=ticket(" + location + ")>" +
                  DisplayName(location.c_str()) + "</a><br>";
    }
    std::string own;
    const std::string here = CurrentLocation();
    // Lists every location the player holds keys for, except the current one.
    for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
    {
        const SLocInfo& info = g_GameData.m_LocInfo.data[i];
        const std::string location = Name32(info.location);
        if (!(info.subscription || info.tickets) || location == here) continue;
        own += info.subscription ? "<icon:SUBSCR>" : (info.tickets ? "<icon:TICKET>" : "<icon:BLANK>");
        own += "<a href=loc(" + location + ")>" + DisplayName(location.c_str());
        // The ticket count is shown only without a subscription, for example " [3]".
        if (info.tickets && !info.subscription) own += " [" + std::to_string(info.tickets) + "]";
        own += "</a><br>";
    }
    if (!own.empty())
    {
        Add(m_pList.get(), own, "<icon:MINUS>" + Text(19), "ownkeys");
        if (!offers.empty()) m_pList->CollapseBlock("ownkeys", false);
    }
    if (!offers.empty())
    {
        Add(m_pList.get(), offers, "<icon:MINUS>" + Text(20), "forbuy");
        m_pList->CollapseBlock("forbuy", false);
    }
    // Results are wiped so the next reader starts empty.
    EmptyResults();
    if (m_pHTML) m_pHTML->GoToBlock("INT_NET_KEYS");
}

void CGCInfo::ShowLocationTickets(const char* nameText, bool offer)
{
    XTRACE("CGCInfo::ShowLocationTickets");
    const std::string name = Cut(nameText ? nameText : "", kNameLength);
    const SLocInfo* info = g_GameData.FindLocInfo(name.c_str());
    // held is 0 for an unknown location, -1 for a subscription, and the ticket count otherwise.
    const int held = !info ? 0 : (info->subscription ? -1 : int(info->tickets));
    if (!m_pHTML) return;
    m_pHTML->HTMLClear();
    m_pHTML->AddTextBlock(name.c_str(), nullptr, true);
    std::string text;
    if (held > 0) text = FormatGameText(LabelOf("INT_YOUHAVE_KEYS").c_str(), {held});
    if (held == -1) text = LabelOf("INT_YOUHAVE_MULTIKEYS");
    // Offers appear only without a subscription. m_sPendingLocation is set only here, so a
    // purchase always follows an offer.
    if (held >= 0 && offer)
    {
        // Both offers are links whatever the money: one the player cannot
        // pay for answers the click with the "no" sound (BuyTickets).
        const auto line = [&](const char* icon, const char* link, int key, int price)
        {
            return std::string("<br>") + icon + "<a href=" + link + ">" +
                   FormatGameText(Text(key).c_str(), {price}) + "<br>";
        };
        text += line("<icon:TICKET>", "buy", 21, m_nTicketPrice);
        text += line("<icon:SUBSCR>", "megabuy", 22, m_nSubscriptionPrice);
        m_sPendingLocation = name;
    }
    // m_pHTML is the page window set in Init, which is why the cast holds.
    if (!text.empty()) Add(static_cast<CHTMLScrollWnd*>(m_pHTML), text, "<icon:MINUS>" + Text(23));
}

void CGCInfo::BuyTickets(bool subscription)
{
    XTRACE("CGCInfo::BuyTickets");
    // "buy" and "megabuy" are offered only with a pending location; a
    // record under an empty name would take the money for nowhere.
    if (m_sPendingLocation.empty()) return;
    const int price = subscription ? m_nSubscriptionPrice : m_nTicketPrice;
    bool bought = false;
    if (Pay(float(price)))
    {
        // GetLocInfo returns the location's record, which the purchase then updates.
        SLocInfo& info = g_GameData.GetLocInfo(m_sPendingLocation.c_str());
        if (subscription)
        {
            info.subscription = 1;
            if (m_pHTML) m_pHTML->HTMLClear();
        }
        else
            ++info.tickets;
        bought = true;
    }
    // Copied before the pages are rebuilt, because the location page is reopened from this copy.
    const std::string pending = m_sPendingLocation;
    ShowTickets();
    // After a subscription the location page is not reopened. After a ticket purchase or a failed
    // payment it shows again with the current count.
    if (!(bought && subscription)) ShowLocationTickets(pending.c_str(), true);
}

// ---- dialogs ------------------------------------------------------------------------

void CGCInfo::ShowMapDialog()
{
    XTRACE("CGCInfo::ShowMapDialog");
    if (!m_pScreen) return;
    // Any previous dialog is destroyed before the new one is made.
    m_pDialog.reset();
    m_pDialog = std::make_unique<CQueryMessageBox>();
    m_pDialog->Init(Rect{0, 0, 350, 150}, m_pScreen,
                    CQueryMessageBox::kFlagOK | CQueryMessageBox::kFlagCancel | CQueryMessageBox::kFlagCentreMain);
    m_pDialog->AddLine(Text(2).c_str());
    m_pDialog->AddLine(FormatGameText(Text(1).c_str(), {kMapPrice}).c_str());
    m_pDialog->SetCaption(Text(3).c_str());
    AddControl(m_pDialog.get());
    MakePopup(m_pDialog.get());
    // Tells OnDialogAnswer that this is the map purchase dialog.
    m_bFindMode = 0;
}

void CGCInfo::ShowFindDialog()
{
    XTRACE("CGCInfo::ShowFindDialog");
    if (!m_pScreen) return;
    m_pDialog.reset();
    m_pDialog = std::make_unique<CQueryMessageBox>();
    m_pDialog->Init(Rect{0, 0, 350, 150}, m_pScreen,
                    CQueryMessageBox::kFlagOK | CQueryMessageBox::kFlagCancel | CQueryMessageBox::kFlagInput |
                        CQueryMessageBox::kFlagCentreMain);
    m_pDialog->AddLine(Text(4).c_str());
    m_pDialog->SetCaption(Text(5).c_str());
    AddControl(m_pDialog.get());
    MakePopup(m_pDialog.get());
    m_bFindMode = 1;
}

void CGCInfo::OnDialogAnswer(int answer)
{
    // Only this console's own dialog: an OK from the base's name box (also
    // 4151) would otherwise search for the player's new name or pay 50000.
    if (!m_pDialog || answer != 1 || m_pDialog->GetResult() != 1) return;
    if (m_bFindMode)
    {
        CXAnsiString typed(m_pDialog->GetInputText().c_str());
        // Uppercased, with the whole text kept for the headings; the search and m_sFoundMech take
        // the first kNameLength characters.
        typed.MakeUpper();
        m_sEnteredName = typed.GetText();
        const std::string name = Cut(m_sEnteredName, kNameLength);
        m_sFoundMech = name;
        ShowMechInfo(name.c_str());
    }
    else if (Pay(kMapPrice))
    {
        // With a radar, the buildings are revealed on it; otherwise the location's record is
        // marked as bought. The menu is then rebuilt so the map entry goes.
        if (g_pRadar)
            g_pRadar->RevealBuildings();
        else
            g_GameData.GetLocInfo(CurrentLocation()).mapBought = 1;
        BuildMenu();
    }
}

// ---- commands -----------------------------------------------------------------------

std::string CGCInfo::TakeLinkText()
{
    // Read in the order menu, list, page. The first non-empty target is taken and cleared, so one
    // click is processed once.
    for (CHTMLScrollWnd* window : {m_pMenu.get(), m_pList.get(), m_pPage.get()})
        if (window && !window->m_sNotifyTarget.empty())
        {
            std::string link = window->m_sNotifyTarget;
            window->m_sNotifyTarget.clear();
            return link;
        }
    return {};
}

void CGCInfo::OnCommand(int code, int param)
{
    XTRACE("CGCInfo::OnCommand");
    if (code == CHTMLWnd::kNotifyLink)
    {
        ProcessLink(TakeLinkText());
        return;
    }
    // The answer is handled before the base sees the command.
    if (code == kPopupAnswered) OnDialogAnswer(param);
    CGMenu::OnCommand(code, param);
    // Once removed, a dialog that has a result and is no longer the screen's popup is detached and
    // destroyed.
    if (code == kPopupRemoved && m_pDialog && m_pDialog->GetResult() != 0 &&
        (!m_pScreen || m_pScreen->m_pPopup != m_pDialog.get()))
    {
        if (m_pDialog->m_pParent) m_pDialog->m_pParent->RemoveControl(m_pDialog.get());
        m_pDialog.reset();
    }
}

void CGCInfo::ProcessLink(const std::string& link)
{
    XTRACE("CGCInfo::ProcessLink");
    // The object a link names before its first '#' holds for its tokens,
    // and one that a later script call names holds for the tokens after it,
    // as the base reads a whole link.
    const std::size_t hash = link.find('#');
    // With no '#', the object starts empty.
    std::string object = hash == std::string::npos ? std::string() : link.substr(0, hash);
    std::size_t start = 0;
    // The start position moves past the end after the last token, which ends the loop. For
    // example, "clear,info" gives "clear" then "info", and an empty link gives one empty token,
    // which is skipped.
    while (start <= link.size())
    {
        const std::size_t comma = link.find(',', start);
        const std::string token =
            Cut(link.substr(start, comma == std::string::npos ? std::string::npos : comma - start), kTokenLength);
        start = comma == std::string::npos ? link.size() + 1 : comma + 1;
        if (token.empty()) continue;
        bool handled = true;
        // The console's own words match case-insensitively; "setpeleng", "buy", "megabuy" and
        // "description" must match exactly.
        if (Same(token, "clear"))
        {
            if (m_pHTML) m_pHTML->HTMLClear();
        }
        else if (Same(token, "delete"))
        {
            if (m_pHTML) m_pHTML->DeleteBlock(std::string(m_pHTML->GetCurrentBlockID()).c_str());
        }
        else if (Same(token, "close"))
        {
            if (m_pHTML) m_pHTML->CollapseBlock(std::string(m_pHTML->GetCurrentBlockID()).c_str(), true);
        }
        else if (Same(token, "restart"))
            OnFirstActivation();
        else if (token == "setpeleng")
            SetBearing();
        else if (token == "buy")
            BuyTickets(false);
        else if (token == "megabuy")
            BuyTickets(true);
        else if (token == "description")
        {
            ShowDescription();
            // "description" ends processing, so any tokens after it are ignored.
            return;
        }
        else
            handled = false;

        // Drops the prefix and the last character, so "ticket(LOC_A)" gives "LOC_A".
        const auto nameIn = [&](std::size_t prefix)
        {
            const std::string rest = token.substr(prefix);
            return rest.empty() ? std::string() : rest.substr(0, rest.size() - 1);
        };
        if (StartsWith(token, "ticket("))
        {
            ShowLocationTickets(nameIn(7).c_str(), true);
            handled = true;
        }
        else if (StartsWith(token, "loc("))
        {
            ShowLocationTickets(nameIn(4).c_str(), false);
            handled = true;
        }

        // This second chain runs for every token, so even a token handled above is still checked
        // against organisation names, and a match ends processing.
        if (Same(token, "tickets"))
            ShowTickets();
        else if (StartsWith(token, "ShowClan"))
            ShowClanPage(token);
        else if (Same(token, "info"))
            ShowOrganisationList();
        else if (Same(token, "find"))
            ShowFindDialog();
        else if (Same(token, "map"))
            ShowMapDialog();
        else if (const std::string organisation = FindOrganisation(token); !organisation.empty())
        {
            ShowOrganisationPage(organisation);
            return;
        }
        else if (!handled)
        {
            // Only a token not handled here goes to the base, once: the whole
            // link passed on again would run "clear" after the page it made.
            // A later token takes the link's object along.
            const std::size_t own = token.find('#');
            // A token without its own '#' takes the link's current object, as "object#token".
            RunLink((object.empty() || own != std::string::npos ? token : object + "#" + token).c_str());
            // A script call with its own object makes that object hold for the tokens after it.
            if (own != std::string::npos && IsScriptCall(token.substr(own + 1))) object = token.substr(0, own);
        }
    }
}

// ---- drawing ------------------------------------------------------------------------

void CGCInfo::Render()
{
    XTRACE("CGCInfo::Render");
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    // Draws only when visible with all three windows present; the base Render runs either way.
    if (m_bVisible && g && m_pPage && m_pMenu && m_pList)
    {
        const Rect& p = m_pPage->m_Rect;
        const Rect& m = m_pMenu->m_Rect;
        const Rect& l = m_pList->m_Rect;
        const int W = Width();
        // The bars fill the gaps between and around the three windows.
        menus::FillRect(g, Rect{p.right, p.top, m.left, p.bottom}, kBar);
        menus::FillRect(g, Rect{m.left, m.bottom, m.right, l.top}, kBar);
        menus::FillRect(g, Rect{p.left, m_Rect.top + 12, p.left + W - 24, p.top}, kBar);
        menus::FillRect(g, Rect{p.left, p.bottom, p.left + W - 24, m_Rect.bottom - 12}, kBar);
        g->SelectFont(1);
        const char* caption = m_sCaption.GetText();
        // The caption is centred over the menu column, the building name over the page, and the
        // player name at the bottom of the console.
        g->RenderText(caption, (m.left + m.right - g->TextWidth(caption)) / 2, m_Rect.top + 5, kWhite);
        const std::string building = NameOf(m_szBuilding);
        g->RenderText(building.c_str(), (p.left + p.right - g->TextWidth(building.c_str())) / 2, m_Rect.top + 5,
                      kWhite);
        const char* player = g_GameData.m_PlayerName.GetText();
        g->RenderText(player, (m_Rect.left + m_Rect.right - g->TextWidth(player)) / 2,
                      m_Rect.bottom - g->GetTextHeight(), kWhite);
        g->SelectFont(0);
        menus::DrawDecoration(g, menus::kDeskDecoration, m_Rect.right - 260, m_Rect.bottom - 349);
        // The active tab is underlined only when the screen is a CUIMenu with an info tab.
        if (auto* host = dynamic_cast<CUIMenu*>(m_pScreen))
            if (CMenuButton* tab = host->GetTab(CUIMenu::kTabInfo))
                menus::FillRect(g, Rect{tab->m_Rect.left + 1, m_Rect.top - 3, tab->m_Rect.right - 1, m_Rect.top + 1},
                                kTabColour);
        // A strip of the tab colour runs along the console's bottom edge.
        menus::FillRect(g, Rect{m_Rect.left + 24, m_Rect.bottom - 5, m_Rect.right - 24, m_Rect.bottom - 2},
                        kTabColour);
    }
    CGMenu::Render();
}

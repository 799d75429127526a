/*
 * The quest console of a building: three HTML scroll windows made in Init, a page on the left, a
 * quest list top right and a status window below it. OnActivated compares the building's current
 * owner with the one last seen; on a change it clears the page and m_bActivated before the base
 * activation. OnFirstActivation runs each carried mechanoid's commit event and the building's
 * OnEnterBuild, and ViewScriptResult turns the script manager's results into quest links or
 * removed blocks. UpdateStatus rebuilds the status lines, OnCommand routes link clicks, and Render
 * draws the frames and the titles.
 */
#include "consoles/GCQuest.h"

#include "app/GameData.h"
#include "consoles/ConsoleServices.h"
#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "graphics/GraphicInterface.h"
#include "menus/LinkText.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/TextFormat.h"
#include "menus/UIMenu.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "society/MMTrade.h"
#include "ui/UI.h"
#include "ui/markup/HTMLWnd.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace menus;

namespace
{
// Both the block name of the status window's repair line and the link word that OnCommand matches
// to open the garage.
constexpr char kRepairBlock[] = "repair";

// Reads a fixed-size char field as text that stops at the first zero or at size bytes, whichever
// comes first, so a field filled to its end without a terminator is never read past.
std::string FixedText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}
} // namespace

CGCQuest::CGCQuest()
{
    m_ClassID = MakeClassKey("CGCQuest", -1);
    // The first four bytes are set to 0xFF, marking the last owner as unset; OnActivated treats an
    // invalid last owner the same as a changed one, so the first visit always resets the page.
    std::memset(m_szLastOwner, 0xFF, 4);
}

CGCQuest::~CGCQuest()
{
    // The three windows leave the control list before their unique_ptrs free them. m_pHTML only
    // aliases the page, so it is cleared and not deleted.
    for (CControl* c : std::initializer_list<CControl*>{m_pPage.get(), m_pQuestList.get(), m_pStatus.get()})
        RemoveControl(c);
    m_pHTML = nullptr;
}

CGuidKey CGCQuest::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CGCQuest");
}

void CGCQuest::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("CGCQuest::Init");
    CGMenu::Init(rect, screen);
    m_ClassID = MakeClassKey("CGCQuest", -1);
    std::memset(m_szBuilding, 0, sizeof m_szBuilding);
    // Example with W = 800, H = 600: page {12,29,540,571}, quests {552,29,788,351}, status
    // {552,365,788,571}. The page leaves a 260 px column on the right, and the status window keeps
    // a 14 px gap below the quest list.
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    const plat::Rect page{12, 29, W - 260, H - 29};
    const plat::Rect quests{page.right + 12, page.top, W - 12, H - 249};
    const plat::Rect status{quests.left, quests.bottom + 14, quests.right, page.bottom};
    auto make = [&](const plat::Rect& r)
    {
        auto window = std::make_unique<CHTMLScrollWnd>();
        window->Init(r.left, r.top, r.right, r.bottom, screen);
        window->SetTextDB(g_pTextDB);
        AddControl(window.get());
        window->HTMLClear();
        return window;
    };
    m_pPage = make(page);
    m_pQuestList = make(quests);
    m_pStatus = make(status);
    // m_pHTML points at the page window without owning it.
    m_pHTML = m_pPage.get();
    m_sCaption = LabelOf("INT_QUEST_CAPTION_01");
    std::memset(m_szLastOwner, 0xFF, 4);
    m_fHeads = 0.0f;
    Hide();
}

// Returns false unless the screen is a CUIMenu that has a console for that tab. After that, the
// tab's button must be visible, and must also be enabled when enabled is asked.
bool CGCQuest::HostTabShown(int tab, bool enabled) const
{
    const auto* host = dynamic_cast<const CUIMenu*>(m_pScreen);
    if (!host || !host->GetConsole(CUIMenu::ETab(tab))) return false;
    const CMenuButton* button = host->GetTab(CUIMenu::ETab(tab));
    return button && button->m_bVisible && (!enabled || button->m_bEnabled);
}

void CGCQuest::OnActivated()
{
    XTRACE("CGCQuest::OnActivated");
    // The reset needs a building name, a world and a record found for that name; otherwise only
    // the base activation and the status rebuild run.
    if (HasBuilding() && g_pWorld)
        if (const SBuildingRecord* record = g_pWorld->FindBuilding(m_szBuilding))
            if (!SameName(record->owner, m_szLastOwner) || IsInvalidName(m_szLastOwner))
            {
                // A new visit's page, or the building changed hands since
                // it was built: the entry events run again.
                m_bActivated = 0;
                if (m_pPage) m_pPage->HTMLClear();
                std::memcpy(m_szLastOwner, record->owner, sizeof m_szLastOwner);
            }
    CGMenu::OnActivated();
    UpdateStatus();
}

void CGCQuest::OnFirstActivation()
{
    XTRACE("CGCQuest::OnFirstActivation");
    if (m_pStatus) m_pStatus->HTMLClear();
    const std::string building = FixedText(m_szBuilding, sizeof m_szBuilding);
    // Only ITEM_MECHANOID entries whose id resolves in the world get OnPlayerMechCommit. The event
    // runs on the world mech's own id, with the building name as its argument.
    CMechanoid* mech = PlayerMechanoid();
    if (mech && g_pWorld && g_pScriptManager)
    {
        // Copied first: a script may change the hold.
        const std::vector<SItemRec> hold = mech->m_Garbage.m_Items;
        for (const SItemRec& e : hold)
        {
            if (e.m_nKind != ITEM_MECHANOID) continue;
            const std::string id = FixedText(e.m_szName, sizeof e.m_szName);
            if (const CMech* carried = g_pWorld->FindMech(id.c_str()))
                g_pScriptManager->RunEvent(FixedText(carried->m_szId, sizeof carried->m_szId).c_str(),
                                           "OnPlayerMechCommit", building.c_str());
        }
    }
    UpdateStatus();
    // m_szScriptText stays empty without a script manager. With one, it takes the current script's
    // name after OnEnterBuild, and snprintf cuts it to the buffer.
    m_szScriptText[0] = 0;
    if (g_pScriptManager)
    {
        g_pScriptManager->RunEvent(building.c_str(), "OnEnterBuild", nullptr);
        std::snprintf(m_szScriptText, sizeof m_szScriptText, "%s", g_pScriptManager->GetCurrentScript());
    }
    ViewScriptResult();
    mech = PlayerMechanoid();
    // Zero without a player mechanoid. UpdateStatus adds the heads line only when this is above
    // zero.
    m_fHeads = mech ? mech->CheckHeads(building.c_str(), false) : 0.0f;
}

void CGCQuest::ViewScriptResult()
{
    XTRACE("CGCQuest::ViewScriptResult");
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (results && m_pQuestList)
    {
        // The count is clamped to [0, kCapacity], so a negative or oversized count never indexes
        // past m_Results.
        const int count = std::clamp(results->m_iResultCount, 0, SScriptResults::kCapacity);
        for (int i = 0; i < count; ++i)
        {
            const SScriptResult& r = results->m_Results[i];
            const std::string key = STextKey(FixedText(r.text, sizeof r.text).c_str()).name;
            // Type 1 adds a quest link whose target is "<script>#OnQuest(<key>)"; for script S1
            // and key Q7 the target is "S1#OnQuest(Q7)". For type 0, "ALL_GENERATED" clears the
            // whole list and any other key deletes that block. Other types are ignored.
            if (r.type == 1)
            {
                const std::string target = FixedText(r.script, sizeof r.script) + "#OnQuest(" + key + ")";
                m_pQuestList->AddTextLink("<icon:QUEST>", key.c_str(), target.c_str());
            }
            else if (r.type == 0)
            {
                if (key == "ALL_GENERATED")
                    m_pQuestList->HTMLClear();
                else
                    m_pQuestList->DeleteBlock(key.c_str());
            }
        }
    }
    CGMenu::ViewScriptResult();
}

std::string CGCQuest::TradeLevelLine(float level, const std::string& label, const std::string& exhausted)
{
    // The level is a fraction of full. At or below 0.01 the exhausted text shows in red with no
    // percent. Above that the bands are ≤0.15 red, ≤0.5 yellow, <0.8 white and green otherwise, so
    // 0.42 prints as yellow "label 42%".
    if (level <= 0.01f) return "<icon:POINT><color=red>" + exhausted + "<color><br>";
    const char* colour = level <= 0.15f ? "red" : (level <= 0.5f ? "yellow" : (level < 0.8f ? "white" : "green"));
    char percent[32];
    std::snprintf(percent, sizeof percent, "%3.0f", double(level) * 100.0);
    return std::string("<icon:POINT><color=") + colour + "> " + label + percent + "%<color><br>";
}

void CGCQuest::UpdateStatus()
{
    XTRACE("CGCQuest::UpdateStatus");
    if (!m_pStatus) return;
    m_pStatus->HTMLClear();
    auto add = [&](const std::string& line, const char* block)
    {
        m_pStatus->AddEntry(line.c_str(), "", block, CHTMLWnd::kNoUserValue, nullptr, true, true);
    };
    // The repair line appears only when the garage tab is shown and enabled. A damaged mechanoid
    // gets a link in the repair block; an undamaged one gets a green line.
    if (HostTabShown(CUIMenu::kTabGarage, true))
    {
        const CMechanoid* mech = PlayerMechanoid();
        if (mech && mech->IsDamaged())
            add("<icon:POINT><a href=repair>" +
                    LabelOf(mech->IsBadlyDamaged() ? "INT_QUEST_CAPTION_02" : "INT_QUEST_CAPTION_03") + ".</a><p>",
                kRepairBlock);
        else
            add("<icon:POINT><color=green>" + LabelOf("INT_QUEST_CAPTION_04") + ".<color>", nullptr);
    }
    const std::string building = FixedText(m_szBuilding, sizeof m_szBuilding);
    bool found = false;
    // Without a building the type is 0 and found stays false, which leaves label and exhausted
    // empty.
    const std::int32_t type = HasBuilding() ? BuildingType(building.c_str(), &found) : 0;
    std::string label, exhausted;
    if (found)
    {
        const char* keys[2] = {"INT_QUEST_CAPTION_06", "INT_QUEST_CAPTION_05"};
        // Types 12 and 15 use their own key pair in place of the default 06/05 pair.
        if (type == 12)
            keys[0] = "INT_QUEST_CAPTION_09", keys[1] = "INT_QUEST_CAPTION_10";
        else if (type == 15)
            keys[0] = "INT_QUEST_CAPTION_11", keys[1] = "INT_QUEST_CAPTION_12";
        label = LabelOf(keys[0]);
        exhausted = LabelOf(keys[1]);
    }
    // The income is divided by 10000 to get the level: an income of 4200 gives 0.42, a yellow 42%.
    // If the trade tab is hidden or disabled, or the type is 5, caption 07 shows instead.
    if (HostTabShown(CUIMenu::kTabTrade, true) && type != 5)
    {
        const float income = g_pTrade ? g_pTrade->GetBuildingIncome(building.c_str()) : 0.0f;
        add(TradeLevelLine(income / 10000.0f, label, exhausted), nullptr);
    }
    else
        add(LabelOf("INT_QUEST_CAPTION_07"), nullptr);
    if (m_fHeads > 0.0f)
    {
        const std::string pattern = "<icon:POINT><color=green>" + LabelOf("INT_QUEST_CAPTION_08") + "<color><br>";
        add(FormatGameText(pattern.c_str(), {m_fHeads}), nullptr);
    }
}

void CGCQuest::OnCommand(int code, int param)
{
    XTRACE("CGCQuest::OnCommand");
    // Only link notifications are handled here; every other code goes to the base menu.
    if (code != CHTMLWnd::kNotifyLink)
    {
        CGMenu::OnCommand(code, param);
        return;
    }
    // The window whose link was chosen holds its target.
    std::string target;
    // Every window's pending target is cleared. When more than one has a target, the last in page,
    // quests, status order wins.
    for (CHTMLScrollWnd* window : {m_pPage.get(), m_pQuestList.get(), m_pStatus.get()})
        if (window && !window->m_sNotifyTarget.empty())
        {
            target = window->m_sNotifyTarget;
            window->m_sNotifyTarget.clear();
        }
    for (const std::string& token : SplitLinkText(target))
    {
        // A token longer than kMaxToken is logged and skipped, but the whole target still reaches
        // RunLink.
        if (token.size() > kMaxToken)
        {
            g_ErrorLog.LogError("CGCQuest: a link token of %zu characters (at most %zu) is not read", token.size(),
                                kMaxToken);
            continue;
        }
        // Only the repair word acts here. It removes the repair line and opens the garage console
        // when the tab is visible, whether or not it is enabled.
        if (!SameWord(token, kRepairBlock)) continue;
        if (m_pStatus) m_pStatus->DeleteBlock(kRepairBlock);
        auto* host = dynamic_cast<CUIMenu*>(m_pScreen);
        if (host && HostTabShown(CUIMenu::kTabGarage, false)) host->ShowMenu(host->GetConsole(CUIMenu::kTabGarage));
    }
    RunLink(target.c_str());
}

void CGCQuest::Render()
{
    XTRACE("CGCQuest::Render");
    if (!m_bVisible) return;
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    const plat::Rect& r = m_Rect;
    // The desk's picture: the quest list and the status stand where the
    // desk's menu and list do.
    menus::DrawDecoration(g, menus::kDeskDecoration, r.right - 260, r.bottom - 349);
    // Draws a bar under the quest tab's button, one pixel in from each side, from 3 px above the
    // console's top to 1 px below it.
    if (const auto* host = dynamic_cast<const CUIMenu*>(m_pScreen))
        if (const CMenuButton* tab = host->GetTab(CUIMenu::kTabQuest))
            FillRect(g, {tab->m_Rect.left + 1, r.top - 3, tab->m_Rect.right - 1, r.top + 1}, kBarColour);
    FillRect(g, {r.left + 24, r.bottom - 5, r.right - 24, r.bottom - 2}, kBarColour);
    CGMenu::Render();
    // The frame fills need all three windows' rectangles.
    if (!m_pPage || !m_pQuestList || !m_pStatus) return;
    const plat::Rect& page = m_pPage->m_Rect;
    const plat::Rect& quests = m_pQuestList->m_Rect;
    // Fills, in order, the gap between the page and the right column, the band above the page, the
    // band below it and the gap between the quest list and the status window.
    FillRect(g, {page.right, page.top, quests.left, page.bottom}, kFrameFill);
    FillRect(g, {r.left + 12, r.top + 12, r.right - 12, page.top}, kFrameFill);
    FillRect(g, {r.left + 12, page.bottom, r.right - 12, r.bottom - 12}, kFrameFill);
    FillRect(g, {quests.left, quests.bottom, quests.right, m_pStatus->m_Rect.top}, kFrameFill);
    if (!g) return;
    g->SelectFont(1);
    auto centred = [&](const std::string& text, int left, int right, int y)
    { g->RenderText(text.c_str(), (left + right - g->TextWidth(text.c_str())) / 2, y, 0xFFFFFFFF); };
    // No building, no name to look up.
    if (HasBuilding())
        centred(DisplayName(FixedText(m_szBuilding, sizeof m_szBuilding).c_str()), page.left, page.right, r.top + 5);
    centred(m_sCaption, quests.left, quests.right, r.top + 9);
    const char* player = g_GameData.m_PlayerName.GetText();
    centred(player, r.left, r.right, r.bottom - g->GetTextHeight());
    g->SelectFont(0);
}

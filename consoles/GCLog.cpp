/*
 * Runs the quest log console: a detail window on the left and a link list on the right, with three
 * tabs above the list choosing between active quests, the journal of quest entries and the
 * player's statistics. Init builds the windows, the tabs and the statistic groups; SetPage marks
 * the chosen tab and refreshes, and RefreshHTML fills the list for the current page and opens its
 * first item in the detail window. A clicked link arrives through OnCommand, which takes the
 * pending link text once and hands it to ProcessingLink. ProcessingLink splits the link on commas
 * and sends each command to a block edit, a statistic group, a quest, a text key or a script
 * procedure. Render draws the frame bars, the titles and the gap under the selected tab.
 */
#include "consoles/GCLog.h"

#include "consoles/ConsoleServices.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "location/Environment.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/TextFormat.h"
#include "menus/UIMenu.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "ui/UI.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

using plat::Rect;

namespace
{
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBar = 0x26FFFFFF;
constexpr std::uint32_t kGold = 0xFFD09E41;
constexpr const char* kGreen = "<color:green>";
constexpr const char* kIndent = "        ";
// Picture and tooltip key of tab i, in the order the tabs stand from left to right.
constexpr int kTabIcons[3] = {77, 81, 80};
constexpr const char* kTabTips[3] = {"INT_LOG_TOOLTIP_01", "INT_LOG_TOOLTIP_02", "INT_LOG_TOOLTIP_03"};
// Titles of the seven statistic groups, paired in Init with kGroupIds in the same order; a group's
// id is also its link target and its detail block id.
constexpr const char* kGroupTitles[7] = {"INT_LOG_TOOLTIP_04", "INT_LOG_TOOLTIP_05", "INT_LOG_TOOLTIP_06",
                                         "INT_LOG_TOOLTIP_07", "INT_LOG_TOOLTIP_08", "INT_LOG_TOOLTIP_09",
                                         "INT_LOG_TOOLTIP_10"};
constexpr std::size_t kNameLength = 31;
constexpr std::size_t kMaxTextKey = 30; // as the console base reads a link's text key

// Label of the statistics text key with a two-digit number: 5 gives the key INT_LOG_TEXT_05.
std::string T(int n)
{
    char key[32];
    std::snprintf(key, sizeof key, "INT_LOG_TEXT_%02d", n);
    return menus::LabelOf(key);
}

// Clamps to plus or minus 2e9 so the int cast cannot overflow, then truncates toward zero; NaN and
// infinities give 0. For example -3.9 gives -3 and 5e12 gives 2000000000.
int Whole(float x)
{
    return std::isfinite(x) ? int(std::trunc(std::clamp(x, -2.0e9f, 2.0e9f))) : 0;
}

// Adds one half and then truncates, so for non-negative values 2.5 gives 3 and 2.4 gives 2.
int Nearest(float x)
{
    return Whole(x + 0.5f);
}

// Formats one statistics row: the label on the left and the figure, five wide and right-aligned,
// in green. "A+" appends tail after the figure, "B" puts the colour tag before the alignment tag,
// and any other format string, such as "P", is laid out like "B" with a percent sign after the
// figure. snprintf cuts the row to 511 characters.
std::string Line(const char* format, const char* prefix, const std::string& label, int value,
                 const std::string& tail = "")
{
    char text[512];
    if (std::strcmp(format, "A") == 0)
        std::snprintf(text, sizeof text, "%s%s<halign=right>%s%5d<color></halign>", prefix, label.c_str(), kGreen,
                      value);
    else if (std::strcmp(format, "A+") == 0)
        std::snprintf(text, sizeof text, "%s%s<halign=right>%s%5d<color></halign>%s", prefix, label.c_str(), kGreen,
                      value, tail.c_str());
    else if (std::strcmp(format, "B") == 0)
        std::snprintf(text, sizeof text, "%s%s%s<halign=right>%5d<color></halign>", prefix, label.c_str(), kGreen,
                      value);
    else
        std::snprintf(text, sizeof text, "%s%s%s<halign=right>%5d%%<color></halign>", prefix, label.c_str(), kGreen,
                      value);
    return text;
}

// The threshold of the next rating level (the table's last for the top).
float Threshold(float level)
{
    // A level of 3.7 truncates to index 3; a negative level reads entry 0 and a level past the
    // table reads the last entry, so the lookup stays inside kRatingThresholds.
    const int index = std::clamp(Whole(level), 0, CGameData::kRatingLevels - 1);
    return CGameData::kRatingThresholds[index];
}

// Reads a fixed 32-character name field, which may fill all 32 characters with no terminator.
std::string Name32(const char* field)
{
    return std::string(field, strnlen(field, 32));
}

// Compares without regard to case, so "Delete" and "DELETE" both match "delete".
bool SameWord(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}
} // namespace

CGCLog::CGCLog()
{
    m_ClassID = MakeClassKey("CGCLog", -1);
}

CGCLog::~CGCLog()
{
    // Each control is removed from the base's control list before its unique_ptr frees it at the
    // end of destruction.
    for (auto& tab : m_pTabs)
        if (tab) RemoveControl(tab.get());
    if (m_pDetail) RemoveControl(m_pDetail.get());
    if (m_pList) RemoveControl(m_pList.get());
    // m_pHTML points at the detail window, which its unique_ptr frees after this body.
    m_pHTML = nullptr;
}

CGuidKey CGCLog::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CGCLog");
}

const char* CGCLog::LocationName() const
{
    // Gives an empty name when there is no world, so the statistics lookups still get a valid
    // string.
    return g_pWorld ? g_pWorld->m_szLocationName : "";
}

void CGCLog::Init(const Rect& rect, IUI* screen)
{
    XTRACE("CGCLog::Init");
    CGMenu::Init(rect, screen);
    m_ClassID = MakeClassKey("CGCLog", -1);
    // The building name starts empty; OnFirstActivation passes it to the OnEnterLog event, and
    // Render shows its display name as the title.
    std::memset(m_szBuilding, 0, sizeof m_szBuilding);
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;

    m_pDetail = std::make_unique<CHTMLScrollWnd>();
    // The detail window fills the left part from y 29 down to 29 above the bottom and ends 260
    // pixels from the right edge; the list takes the rest of the width after a 7-pixel gap, less a
    // 12-pixel margin.
    m_pDetail->Init(12, 29, W - 260, H - 29, screen);
    m_pList = std::make_unique<CHTMLScrollWnd>();
    m_pList->Init(W - 260 + 7, 29, W - 12, H - 29, screen);
    m_pDetail->SetTextDB(g_pTextDB);
    m_pList->SetTextDB(g_pTextDB);
    m_pDetail->HTMLClear();
    m_pList->HTMLClear();
    // The base's HTML pointer targets the detail window, where quests and statistics appear.
    m_pHTML = m_pDetail.get();

    // The tabs in a row above the list window, centred on it.
    const int listLeft = W - 260 + 7, listWidth = W - 12 - listLeft;
    // Three 39-pixel tabs, 41 pixels apart, are centred on the list window. With W 800 the list
    // starts at 547 and is 241 wide, so the tabs start at 606, 647 and 688 and stand from y 4 to
    // 29.
    const int first = listLeft + (listWidth - 123) / 2;
    for (int i = 0; i < 3; ++i)
    {
        auto tab = std::make_unique<CMenuButton>();
        const int left = first + 41 * i;
        // Tab i sends the command kStatisticsTab - 2 + i, which OnCommand turns into a page
        // number.
        tab->Create(left, 29 - 25, left + 39, 29, "", CButton::kPush, kStatisticsTab - 2 + i);
        tab->SetClickSound(-1);
        tab->m_nPicture = kTabIcons[i];
        tab->SetToolTip(menus::LabelOf(kTabTips[i]).c_str());
        m_pTabs[i] = std::move(tab);
    }
    m_sGliderTitle = menus::LabelOf("INT_LOG_TOOLTIP_11").c_str();
    for (auto& tab : m_pTabs)
        AddControl(tab.get());
    AddControl(m_pDetail.get());
    AddControl(m_pList.get());
    Hide();

    m_StatGroups = CStringPairArray(5, 1);
    for (int i = 0; i < 7; ++i)
        m_StatGroups.Add(kGroupIds[i], menus::LabelOf(kGroupTitles[i]).c_str());
    g_GameData.GetStatistics(LocationName(), m_Stats, true);
    // While m_bGliderMenu is zero, Render titles the console with the building's name rather than
    // the glider title.
    m_bGliderMenu = 0;
}

// ---- pages --------------------------------------------------------------------------

void CGCLog::SetPage(int page)
{
    // The tab highlight is set before the early return, so a repeated call still leaves only the
    // chosen tab selected; a page outside 1 to 3 selects no tab.
    for (int i = 0; i < 3; ++i)
        if (m_pTabs[i]) m_pTabs[i]->m_bSelected = i == page - 1;
    const int previous = m_nPage;
    m_nPage = page;
    // Nothing is rebuilt when the page is unchanged.
    if (page == previous) return;
    // A previous page of -1 means no page was shown yet, so the first page change plays no sound.
    if (previous != -1) ConsoleEvents().Play2D("SND_I_FOLDER");
    Refresh();
}

void CGCLog::OnFirstActivation()
{
    XTRACE("CGCLog::OnFirstActivation");
    if (g_pScriptManager)
    {
        // The building's OnEnterLog event runs first. The name of the script the manager then
        // reports is kept in m_szScriptText, where ProcessingLink looks for a context for
        // procedure calls.
        g_pScriptManager->RunEvent(m_szBuilding, "OnEnterLog", nullptr);
        std::snprintf(m_szScriptText, sizeof m_szScriptText, "%s", g_pScriptManager->GetCurrentScript());
    }
    ViewScriptResult();
    SetPage(2);
}

void CGCLog::OnActivated()
{
    XTRACE("CGCLog::OnActivated()");
    CGMenu::OnActivated();
    // Statistics are read again before the page is drawn. RefreshHTML then rebuilds the lists,
    // even when SetPage found the page unchanged and did nothing.
    g_GameData.GetStatistics(LocationName(), m_Stats, false);
    SetPage(2);
    RefreshHTML();
}

void CGCLog::RefreshHTML()
{
    XTRACE("CGCLog::RefreshHTML");
    if (!m_pList || !m_pDetail) return;
    m_pList->HTMLClear();
    m_pDetail->HTMLClear();
    IQuestLog* log = g_pQuestLog;
    // Quests page: each quest that is neither failed nor completed gets a link QUEST plus its id,
    // with a timer icon when it has a timer name. The first one listed opens in the detail window.
    if (m_nPage == 1 && log)
    {
        std::string first;
        const SGrowArray<SQuestRecord>& quests = log->GetQuests();
        for (std::uint32_t i = 0; i < quests.count; ++i)
        {
            const SQuestRecord& quest = quests.data[i];
            if (quest.failed || quest.completed) continue;
            const std::string id = Name32(quest.id);
            const std::string icon = quest.timer[0] ? "<icon:TIMER>" : "<icon:QUEST>";
            const std::string line =
                icon + "<a href=QUEST" + id + ">" + menus::NameOf(id.c_str()) + "</a><p>";
            m_pList->AddEntry(line.c_str(), "", nullptr, 0, nullptr, true, true);
            if (first.empty()) first = id;
        }
        if (!first.empty()) ShowQuest(first.c_str());
    }
    else if (m_nPage == 2 && log)
    {
        std::vector<SQuestEntry> entries;
        log->GetEntries(entries);
        // Link colours are turned off so that each line keeps its own colour.
        if (CHTMLObject* document = m_pList->GetDocument()) document->m_bUseLinkColors = 0;
        struct SPass
        {
            bool fresh;
            int kind;
            const char* colour;
        };
        // Four passes over the entries, each from last to first: fresh entries (updated non-zero)
        // in yellow, then entries of state 1 in blue, state 0 in white and state 2 in green. A
        // fresh entry is never listed in the state passes, so each listed entry appears once; a
        // non-fresh entry with any other state is never listed.
        constexpr SPass kPasses[] = {{true, -1, "yellow"}, {false, 1, "blue"}, {false, 0, "white"}, {false, 2, "green"}};
        std::string first;
        for (const SPass& pass : kPasses)
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            {
                const bool fresh = it->updated != 0;
                if (fresh != pass.fresh || (!pass.fresh && it->state != pass.kind)) continue;
                const std::string name = Name32(it->name);
                const std::string line = std::string("<icon:POINT><color=") + pass.colour + "><a href=QUEST" + name +
                                         ">" + menus::NameOf(name.c_str()) + "</a><color><p>";
                m_pList->AddEntry(line.c_str(), "", nullptr, 0, nullptr, true, true);
                if (first.empty()) first = name;
            }
        // The first entry listed opens in the detail window; ShowQuest clears its updated flag, so
        // it loses its yellow on the next refresh.
        if (!first.empty()) ShowQuest(first.c_str());
        m_pList->ScrollToTop();
    }
    else if (m_nPage == 3)
    {
        // Statistics page: the group links go into the list, and the AllStat link puts every
        // group's table into the detail window.
        FillStat();
        ClickLink("AllStat");
    }
}

// Converts the span between two day counts into hours and minutes, each truncated toward zero. A
// span of 0.25 days gives 6 h 0 min; an end that passed 1.5 hours ago gives -1 h and -30 min.
void CGCLog::TimeLeft(float endDay, float nowDay, int* hours, int* minutes)
{
    const double left = (double(endDay) - double(nowDay)) * 24.0;
    const int h = int(std::trunc(left));
    *hours = h;
    *minutes = int(std::trunc((left - h) * 60.0));
}

void CGCLog::ShowQuest(const char* questName)
{
    XTRACE("CGCLog::ShowQuest");
    if (!m_pDetail) return;
    m_pDetail->HTMLClear();
    IQuestLog* log = g_pQuestLog;
    if (!log) return;
    char name[32] = {};
    // The name is cut to 31 characters and stays zero-terminated in the 32-byte buffer, because
    // the log is searched with a C string.
    std::memcpy(name, questName, strnlen(questName, kNameLength));
    SQuestRecord* quest = log->FindQuest(name);
    // Shows the quest's title block, then its journal entry, then each part the log lists for the
    // name; a name that matches neither a quest nor an entry still shows any parts.
    if (quest) m_pDetail->AddTextBlock(Name32(quest->titleKey).c_str(), nullptr, true);
    if (SQuestEntry* entry = log->FindEntry(name))
    {
        m_pDetail->AddTextBlock(Name32(entry->name).c_str(), nullptr, true);
        // Clearing updated takes the entry out of the yellow fresh pass of the journal page.
        entry->updated = 0;
    }
    std::vector<std::string> parts;
    log->GetParts(name, parts);
    for (const std::string& key : parts)
        m_pDetail->AddTextBlock(key.c_str(), nullptr, true);
    if (quest)
    {
        if (quest->failed) m_pDetail->AddTextBlock("INT_QUEST_FAIL", nullptr, true);
        if (quest->completed) m_pDetail->AddTextBlock("INT_QUEST_COMPLETE", nullptr, true);
        const std::string timerName = Name32(quest->timer);
        if (!timerName.empty())
        {
            const SScriptTimer* timer = nullptr;
            // When a timer lookup is injected it replaces the script manager's; with neither, no
            // time line is shown.
            if (m_FindTimer)
                timer = m_FindTimer(timerName.c_str());
            else if (auto* manager = dynamic_cast<CScriptManager*>(g_pScriptManager))
                timer = manager->FindTimer(timerName.c_str());
            if (timer)
            {
                int hours = 0, minutes = 0;
                // When a game clock is injected it replaces the environment's day count.
                TimeLeft(timer->fireDay, m_GameClock ? m_GameClock() : g_Environment.m_fDays, &hours, &minutes);
                // The hours and minutes fill INT_TIMELEFT through FormatGameText rather than
                // through a printf format.
                const std::string line = FormatGameText(menus::LabelOf("INT_TIMELEFT").c_str(), {hours, minutes});
                m_pDetail->AddEntry(line.c_str(), "", nullptr, 0, nullptr, true, true);
            }
        }
    }
    m_pDetail->ScrollToTop();
}

// ---- statistics ---------------------------------------------------------------------

void CGCLog::FillStat()
{
    XTRACE("CGCLog::FillStat");
    for (int i = 0; i < m_StatGroups.GetCount(); ++i)
        AddStatGroup(m_StatGroups.GetAt(i));
}

void CGCLog::AddStatGroup(const SStringPair* group)
{
    XTRACE("CGCLog::AddStatGroup");
    if (!group || !m_pList) return;
    const std::string line = std::string("<icon:POINT><a href=") + group->first.GetText() + ">" +
                             group->second.GetText() + "</a><p>";
    // The group's id serves as both the link target and the entry's block id, the same id that
    // ClickLink gives the group's detail block.
    m_pList->AddEntry(line.c_str(), "", group->first.GetText(), 0, nullptr, true, true);
}

const SStringPair* CGCLog::FindGroup(const std::string& id) const
{
    for (int i = 0; i < m_StatGroups.GetCount(); ++i)
        if (id == m_StatGroups.GetAt(i)->first.GetText()) return m_StatGroups.GetAt(i);
    return nullptr;
}

std::vector<std::string> CGCLog::StatLines(const std::string& id) const
{
    // Builds the rows for one group id; an id with no branch here gives no rows, and ClickLink
    // then adds no block.
    const SGameStatistics& s = m_Stats;
    std::vector<std::string> lines;
    if (id == "GlidersStat")
    {
        // Kills are summed over all organisations; the tail text follows the total only when it is
        // non-zero, and then one indented row follows per organisation.
        int total = 0;
        if (s.kills)
            for (std::uint32_t i = 0; i < s.kills->count; ++i)
                total += s.kills->data[i].kills;
        lines.push_back(Line("A+", "", T(3), total, total != 0 ? T(4) : ""));
        if (s.kills)
            for (std::uint32_t i = 0; i < s.kills->count; ++i)
                lines.push_back(Line("A", kIndent, menus::NameOf(Name32(s.kills->data[i].organisation).c_str()),
                                     s.kills->data[i].kills));
        lines.push_back(Line("A", "", T(2), int(s.convicted)));
        lines.push_back(Line("A", "", T(1), int(s.mechDeaths)));
    }
    else if (id == "FightStat")
    {
        for (int i = 0; i < 5; ++i)
            lines.push_back(Line("P", "", T(8 + i), Whole(s.weaponRatios[i] * 100.0f)));
        for (int i = 0; i < 3; ++i)
            lines.push_back(Line("B", "", T(5 + i), int(s.weaponsFired[i])));
    }
    else if (id == "TradeStat")
    {
        // The record keeps the configuration's price fifth; it is shown last.
        constexpr int kOrder[7] = {0, 1, 2, 3, 5, 6, 4};
        for (int i = 0; i < 7; ++i)
            lines.push_back(Line("B", "", T(13 + i), Whole(s.money[kOrder[i]])));
    }
    else if (id == "QuestStat")
    {
        lines.push_back(Line("B", "", T(20), int(s.questsActive)));
        lines.push_back(Line("B", "", T(21), int(s.questsCompleted)));
        lines.push_back(Line("B", "", T(22), int(s.questsFailed)));
    }
    else if (id == "RatingStat")
    {
        // ratings holds one pair per kind, with points at 2k and spent at 2k+1. The rows show
        // kinds 0, 2 and 1 in that order; kind 1 has no spent row.
        const auto points = [&](int kind) { return s.ratings[kind * 2]; };
        const auto spent = [&](int kind) { return s.ratings[kind * 2 + 1]; };
        const float level0 = g_GameData.GetRatingLevel(0);
        lines.push_back(Line("A", "", T(23), Whole(level0)));
        lines.push_back(Line("A", kIndent, T(24), Nearest(points(0))));
        lines.push_back(Line("A", kIndent, T(25), Nearest(spent(0))));
        // Points still needed equal the threshold of the current level minus (points minus spent).
        // At level 3.7, threshold index 3 is used; with a threshold of 150, 120 points and 20
        // spent, the row shows 50.
        lines.push_back(Line("A", kIndent, T(26), Nearest(Threshold(level0) - (points(0) - spent(0)))));
        const float level2 = g_GameData.GetRatingLevel(2);
        lines.push_back(Line("B", "", T(27), Whole(level2)));
        lines.push_back(Line("B", kIndent, T(24), Nearest(points(2))));
        lines.push_back(Line("B", kIndent, T(25), Nearest(spent(2))));
        lines.push_back(Line("B", kIndent, T(26), Nearest(Threshold(level2) - (points(2) - spent(2)))));
        const float level1 = g_GameData.GetRatingLevel(1);
        lines.push_back(Line("B", "", T(28), Whole(level1)));
        lines.push_back(Line("B", kIndent, T(24), Nearest(points(1))));
        lines.push_back(Line("B", kIndent, T(26), Nearest(Threshold(level1) - (points(1) - spent(1)))));
    }
    else if (id == "ClanStat")
    {
        lines.push_back(Line("P", "", T(30), Whole(s.playerShare * 100.0f)));
        lines.push_back(Line("B", "", T(31), s.buildingsCaptured));
        lines.push_back(Line("B", "", T(32), s.buildingsLost));
        lines.push_back(Line("B", "", T(34), int(s.members)));
        lines.push_back(Line("B", "", T(35), int(s.capturedLocations)));
    }
    return lines;
}

bool CGCLog::ClickLink(const CXAnsiString& idText)
{
    XTRACE("CGCLog::ClickLink");
    const std::string id = idText.GetText();
    bool added = false;
    // AllStat expands to every other group in list order and returns true if any of them added a
    // block; skipping its own id keeps it from calling itself.
    if (id == "AllStat")
    {
        for (int i = 0; i < m_StatGroups.GetCount(); ++i)
        {
            const std::string other = m_StatGroups.GetAt(i)->first.GetText();
            if (other != "AllStat") added = ClickLink(other.c_str()) || added;
        }
    }
    else if (const SStringPair* group = FindGroup(id); group && id != "AllStat")
    {
        const std::vector<std::string> lines = StatLines(id);
        if (!lines.empty() && m_pDetail)
        {
            // Each line ends its row with its right-aligned figure; a "<br>"
            // after it would leave an empty row under every line.
            std::string text;
            for (const std::string& line : lines)
                text += line;
            const std::string title = std::string("<icon:MINUS>") + group->second.GetText();
            // The block takes the group id as its id and the group's title behind a minus icon as
            // its heading.
            m_pDetail->AddEntry(text.c_str(), title.c_str(), id.c_str(), 0, nullptr, false, true);
            added = true;
        }
    }
    // Scrolls to the top even when nothing was added.
    if (m_pDetail) m_pDetail->ScrollToTop();
    return added;
}

// ---- commands -----------------------------------------------------------------------

std::string CGCLog::TakeLinkText()
{
    // The list's pending link is taken before the detail window's. The one taken is cleared so it
    // cannot run again; with no pending link the result is an empty string.
    for (CHTMLScrollWnd* window : {m_pList.get(), m_pDetail.get()})
        if (window && !window->m_sNotifyTarget.empty())
        {
            std::string link = window->m_sNotifyTarget;
            window->m_sNotifyTarget.clear();
            return link;
        }
    return {};
}

void CGCLog::OnCommand(int code, int param)
{
    XTRACE("CGCLog::OnCommand");
    switch (code)
    {
    case kQuestsTab:
    case kJournalTab:
    case kStatisticsTab:
        // The three tab commands map to pages by their distance from kQuestsTab, and the base
        // still receives the command afterwards.
        SetPage(code - kQuestsTab + 1);
        break;
    case CHTMLWnd::kNotifyLink:
        // The link runs here, once; the base would run it a second time.
        ProcessingLink(TakeLinkText().c_str());
        return;
    default:
        break;
    }
    CGMenu::OnCommand(code, param);
}

void CGCLog::ProcessingLink(const char* link)
{
    XTRACE("CGCLog::ProcessingLink");
    if (!link || !m_pDetail) return;
    const std::string whole = link;
    // The object a link names before its first '#' holds for its script
    // calls, and one a later call names holds for that call and those
    // after it, as the base reads a link.
    std::string object = whole.substr(0, std::min(whole.find('#'), whole.size()));
    // A link without '#' has no object. For "NPC#Talk(Hi),Bye" the object starts as "NPC"; when it
    // is empty, the kept script name or the current script object supplies the context instead.
    if (object.size() == whole.size()) object.clear();
    std::size_t start = 0;
    // The loop runs while start is at most the length, so a link that ends in a comma still yields
    // a last, empty command; once no comma is left, start is set past the end. For "a,b", "a" runs
    // and start moves to 2, then "b" runs and start becomes 4, which ends the loop.
    while (start <= whole.size())
    {
        const std::size_t comma = whole.find(',', start);
        const std::string command = whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? whole.size() + 1 : comma + 1;
        // An empty command (a stray comma, "QUESTQ1,") is passed over: run,
        // it would first clear the detail window, taking away the quest the
        // link had just shown, and then call a procedure without a name.
        if (command.empty()) continue;
        if (SameWord(command, "delete"))
        {
            // delete and close act on the detail window's current block, and unlike the other
            // commands they do not clear the window first.
            m_pDetail->DeleteBlock(std::string(m_pDetail->GetCurrentBlockID()).c_str());
            continue;
        }
        if (SameWord(command, "close"))
        {
            m_pDetail->CollapseBlock(std::string(m_pDetail->GetCurrentBlockID()).c_str(), true);
            continue;
        }
        // Every other command begins with an empty detail window; "clear" stops there.
        m_pDetail->HTMLClear();
        if (SameWord(command, "clear")) continue;
        if (SameWord(command, "restart"))
        {
            // restart runs the entry event again and reopens the journal page.
            OnFirstActivation();
            continue;
        }
        // A group id whose block was added ends the command; a group with no rows falls through to
        // the checks below.
        if (FindGroup(command) && ClickLink(command.c_str())) continue;
        if (command.compare(0, 5, "QUEST") == 0)
        {
            // QUEST followed by up to 31 characters of name opens that quest.
            ShowQuest(command.substr(5, kNameLength).c_str());
            continue;
        }
        // What the base's link handling does with the rest, which does not
        // run again after this (a script call would run twice): a text key
        // opens its entry, a call may name its own object before '#', and
        // "GetName" opens the name box after its call.
        const std::size_t hash = command.find('#');
        const std::string word = hash == std::string::npos ? command : command.substr(hash + 1);
        // A word of at most 30 characters that is a text key shows its entry; when the command has
        // a '#', the object before it is given to the block.
        if (word.size() <= kMaxTextKey && menus::HasTextKey(word.c_str()))
        {
            m_pDetail->AddTextBlock(word.c_str(), hash == std::string::npos ? nullptr : command.substr(0, hash).c_str(),
                                    true);
            continue;
        }
        const std::size_t open = word.find('(');
        const std::string procedure = word.substr(0, open);
        std::string argument;
        if (open != std::string::npos && word.size() > open + 1)
            argument = word.substr(open + 1, word.size() - open - 2);
        // An object named in this command replaces the link's object for this command and every
        // later one.
        if (hash != std::string::npos) object = command.substr(0, hash);
        // The context falls back from the object to the script name kept at first activation, and
        // then to the base's current script object.
        const std::string context = !object.empty()   ? object
                                    : m_szScriptText[0] ? std::string(m_szScriptText)
                                                        : CurrentScriptObject();
        RunScript(context, procedure, argument);
        if (procedure == "GetName") OpenNameBox(false);
    }
}

// ---- drawing ------------------------------------------------------------------------

void CGCLog::Render()
{
    XTRACE("CGCLog::Render");
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!m_bVisible || !g || !m_pDetail || !m_pList)
    {
        CGMenu::Render();
        return;
    }
    const Rect& d = m_pDetail->m_Rect;
    const Rect& l = m_pList->m_Rect;
    int x = 0;
    // x is the left edge of the selected tab, or 0 when the page is not 1 to 3.
    if (m_nPage >= 1 && m_nPage <= 3) x = m_pTabs[m_nPage - 1]->m_Rect.left;
    // The white line along the list's top stops at the selected tab and resumes past its right
    // edge, so that tab looks open onto the list.
    menus::FillRect(g, Rect{l.left + 7, l.top, x + 1, l.top + 1}, kWhite);
    menus::FillRect(g, Rect{x + 38, l.top, l.right - 8, l.top + 1}, kWhite);
    // Bars fill the gap between the two windows, the strip above the windows on both sides of the
    // selected tab, and the strip below the windows.
    menus::FillRect(g, Rect{d.right, d.top, l.left, d.bottom}, kBar);
    menus::FillRect(g, Rect{d.left, m_Rect.top + 12, x + 1, d.top}, kBar);
    menus::FillRect(g, Rect{x + 38, m_Rect.top + 12, m_Rect.right - 12, d.top}, kBar);
    menus::FillRect(g, Rect{d.left, d.bottom, m_Rect.right - 12, m_Rect.bottom - 12}, kBar);
    // The base draws the child controls over these bars; the texts and gold marks come afterwards
    // so they stay on top.
    CGMenu::Render();

    g->SelectFont(1);
    const std::string title = m_bGliderMenu ? std::string(m_sGliderTitle.GetText()) : menus::NameOf(m_szBuilding);
    // The title is centred across the detail window's width, measured from the console's left
    // edge.
    g->RenderText(title.c_str(), m_Rect.left + (d.right - d.left - g->TextWidth(title.c_str())) / 2, m_Rect.top + 5,
                  kWhite);
    const char* player = g_GameData.m_PlayerName.GetText();
    g->RenderText(player, (m_Rect.left + m_Rect.right) / 2 - g->TextWidth(player) / 2,
                  m_Rect.bottom - g->GetTextHeight(), kWhite);
    g->SelectFont(0);
    // A gold mark goes above the host's log tab, but only when the host is a CUIMenu that has that
    // tab.
    if (auto* host = dynamic_cast<CUIMenu*>(m_pScreen))
        if (CMenuButton* tab = host->GetTab(CUIMenu::kTabLog))
            menus::FillRect(g, Rect{tab->m_Rect.left + 1, m_Rect.top - 3, tab->m_Rect.right - 1, m_Rect.top + 1}, kGold);
    menus::FillRect(g, Rect{m_Rect.left + 24, m_Rect.bottom - 5, m_Rect.right - 24, m_Rect.bottom - 2}, kGold);
}

// The console base's information texts: the organisation page, the
// mechanoid card and the conviction of a mechanoid.
#include "menus/GMenu.h"

#include "app/GameData.h"
#include "app/MMAppEvent.h"
#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "hud/radar/Radar.h"
#include "menus/MenuTexts.h"
#include "menus/QueryMessageBox.h"
#include "menus/SimpleMessageBox.h"
#include "menus/TextFormat.h"
#include "script/game/ScriptManager.h"
#include "society/MechGroup.h"
#include "ui/UI.h"
#include "ui/markup/HTMLWnd.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace menus;

namespace
{
// "INT_MENU_TEXT_nn".
std::string T(int n)
{
    // The number is padded to two digits, so T(2) looks up "INT_MENU_TEXT_02". The 32-byte buffer
    // holds the 14-character prefix plus any int's digits.
    char key[32];
    std::snprintf(key, sizeof key, "INT_MENU_TEXT_%02d", n);
    return TextOf(key);
}

std::string Field(const char* text, std::size_t size)
{
    // Reads a fixed-size character field up to its first NUL, or up to its full size when it has
    // none, so a field filled to its end is still read within bounds.
    return std::string(text, strnlen(text, size));
}

std::string Or(const std::string& text, const char* fallback)
{
    // Used for the " - " placeholder shown where a field is empty.
    return text.empty() ? std::string(fallback) : text;
}

std::string PlayerOrganisation()
{
    // This is empty without a world or a player mech, and ConvictMech then compares a mechanoid's
    // organisation against the empty string.
    const CMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
    return player ? Field(player->m_szOrg, sizeof player->m_szOrg) : std::string();
}

CMechanoid* PlayerMechanoid()
{
    return g_pPlayerGlider ? g_pPlayerGlider->m_pMechanoid : nullptr;
}

int Trunc(double value)
{
    // NaN and infinities give 0. Other values are clamped to ±2e9, inside int's range, before the
    // conversion truncates toward zero: 3e9 gives 2000000000 and -7.9 gives -7.
    if (!std::isfinite(value)) return 0;
    return int(std::clamp(value, -2.0e9, 2.0e9));
}
} // namespace

const char* CGMenu::RelationColour(float relation)
{
    // The order of the tests matters: -0.6 meets the -0.5 test first and is red, -0.4 is yellow,
    // and -0.3 itself, 0 and everything between them are white.
    if (relation > 0.0f) return "green";
    if (relation < -0.5f) return "red";
    if (relation < -0.3f) return "yellow";
    return "white";
}

void CGMenu::ShowOrgInfo(const char* organisation, bool flag)
{
    XTRACE("CGMenu::ShowOrgInfo");
    // With no markup window, world or name, the window's current page is left as it is.
    if (!m_pHTML || !g_pWorld || !organisation) return;
    SOrgStatistics s;
    // An organisation the world does not know has no statistics: its page
    // would show the last one's figures (every caller passes a known one).
    if (!g_pWorld->GetOrgStatistics(organisation, &s)) return;
    m_OrgStats = s;
    const std::string org = organisation;
    const std::int32_t members = s.counters[0];
    const std::int32_t active = s.counters[1], killed = s.counters[2];
    // c[0] to c[4] are counters 3 to 7.
    const std::int32_t* c = s.counters + 3; // C1 .. C5
    const std::int32_t buildings = s.buildings;
    const bool away = s.standing[0] != 0, fallen = s.standing[1] != 0;
    const float timer = s.value;

    m_pHTML->HTMLClear();
    std::string page = T(2) + "<color=green>";
    // The status line is chosen in priority order: a fallen organisation first, then the timer's
    // sign, then away, and T(7) only when none of these holds.
    if (fallen)
        page += T(3);
    else if (timer > 0.0f)
        page += T(4);
    else if (timer < 0.0f)
        page += T(5);
    else if (away)
        page += T(6);
    else
        page += T(7);
    page += "<color><br>";
    // The timer is shown in whole units of 120, rounded down, plus one: a timer of 300 gives 2.5,
    // which truncates to 2 and shows as 3; a timer of 1 shows 1.
    if (timer > 0.0f) page += FormatGameText(T(8).c_str(), {1 + Trunc(timer / 120.0f)});
    std::string leader = Field(s.leader, sizeof s.leader);
    // A leader recorded as "PLAYER" is shown under the player's own name.
    if (leader == "PLAYER") leader = g_GameData.m_PlayerName.GetText();
    page += T(9) + "<color=green>" + Or(leader, " - ") + "<color><br>";
    page += T(10) + "<color=green>" + Or(Field(s.unused, sizeof s.unused), " - ") + "<color><br>";
    page += FormatGameText(T(11).c_str(), {buildings});
    const std::string key = Field(s.name, sizeof s.name);
    page += T(12) + "<color=green>" + (key.empty() ? std::string(" - ") : DisplayName(key.c_str())) +
            "<color><br>";
    page += FormatGameText(T(13).c_str(), {s.power});

    std::string relations;
    const SOrgStatistics::SRelation* best = nullptr;
    const SOrgStatistics::SRelation* worst = nullptr;
    // Each relation adds a line showing its value times ten to two decimals, e.g. 0.734 as "7.34"
    // in green. The best relation must be strictly above 0.5 and the worst strictly below -0.5; on
    // a tie the earlier one is kept because the comparisons are strict.
    for (const SOrgStatistics::SRelation& r : s.relations)
    {
        const std::string name = DisplayName(Field(r.name, sizeof r.name).c_str());
        char value[96];
        std::snprintf(value, sizeof value, ": <color=%s>%3.2f<color><br>", RelationColour(r.relation),
                      double(r.relation) * 10.0);
        relations += "<icon:POINT>" + name + value;
        if (r.relation > 0.5f && (!best || r.relation > best->relation)) best = &r;
        if (r.relation < -0.5f && (!worst || r.relation < worst->relation)) worst = &r;
    }
    if (best)
        page += T(14) + "<color=green>" + DisplayName(Field(best->name, sizeof best->name).c_str()) +
                "<color><br>";
    if (worst)
        page += T(15) + "<color=red>" + DisplayName(Field(worst->name, sizeof worst->name).c_str()) +
                "<color><br>";
    const std::string heading = "<icon:MINUS>" + DisplayName(organisation);
    m_pHTML->AddEntry(page.c_str(), heading.c_str(), "clan", CHTMLWnd::kNoUserValue, nullptr, true, false);

    // A fallen organisation and ORG_FREE get no economy block.
    if (!fallen && org != "ORG_FREE")
    {
        // With the rating clamped to 0..10, a value below 1 makes both lines red, 1 up to 3 makes
        // the first line green and the second red, and 3 or more makes both green.
        const float v = std::clamp(s.rating, 0.0f, 10.0f);
        std::string economy = FormatGameText(T(16).c_str(), {buildings});
        economy += FormatGameText(T(17).c_str(), {v});
        economy += (v < 1.0f ? "<color=red>" + T(18) : "<color=green>" + T(19)) + "<color><br>";
        economy += (v < 3.0f ? "<color=red>" + T(20) : "<color=green>" + T(21)) + "<color><br>";
        economy += "<br>";
        float share = 0.0f;
        // The share is the trade value as a percentage of buildings × 10000, clamped to 0..100:
        // 15000 with 3 buildings gives 50. With no buildings the share stays 0 and no division
        // takes place.
        if (buildings != 0)
            share = std::clamp(s.tradeValue / (float(buildings) * 10000.0f) * 100.0f, 0.0f, 100.0f);
        economy += FormatGameText(T(22).c_str(), {share});
        m_pHTML->AddEntry(economy.c_str(), ("<icon:MINUS>" + T(23)).c_str(), "econom", CHTMLWnd::kNoUserValue,
                          nullptr, true, false);
        m_pHTML->CollapseBlock("econom", true);
    }
    m_pHTML->AddEntry(relations.c_str(), ("<icon:MINUS>" + T(24)).c_str(), "relation", CHTMLWnd::kNoUserValue,
                      nullptr, true, false);
    m_pHTML->CollapseBlock("relation", true);

    const std::int32_t* g = s.groupStates;
    // The three group states are given to the text in the order 1, 2, 0, and the heading shows
    // their sum.
    m_pHTML->AddEntry(FormatGameText(T(25).c_str(), {g[1], g[2], g[0]}).c_str(),
                      FormatGameText(T(26).c_str(), {g[0] + g[1] + g[2]}).c_str(), "gliders",
                      CHTMLWnd::kNoUserValue, nullptr, true, false);
    m_pHTML->CollapseBlock("gliders", true);

    std::string mechanoids = FormatGameText(T(27).c_str(), {active, killed});
    // These counts appear only when the organisation is not away; a negative fifth counter is
    // shown as 0.
    if (!away) mechanoids += FormatGameText(T(28).c_str(), {c[2], c[1], c[0], c[3], std::max(c[4], 0)});
    mechanoids += "<br>";
    mechanoids += FormatGameText(T(29).c_str(), {members});
    // Its heading is the name of the entry that opens it.
    m_pHTML->AddEntry(mechanoids.c_str(), ("<icon:MINUS>" + NameOf("INT_MENU_TEXT_27")).c_str(), "mechanoids",
                      CHTMLWnd::kNoUserValue, nullptr, true, false);
    m_pHTML->CollapseBlock("mechanoids", true);

    const CMechanoid* mechanoid = PlayerMechanoid();
    const float money = mechanoid ? mechanoid->m_Garbage.m_fMoney : 0.0f;
    const bool known = g_pRadar && g_pRadar->m_ShownClans.Contains(organisation);
    // The offer entry (T(30)/T(31)) has no block name and appears only when flag is false, 1 to 24
    // mechanoids are active, the player has more than 2000 money, the radar does not already show
    // this clan, and the organisation is not ORG_PLAYER. With no player mechanoid the money counts
    // as 0, and with no radar the clan counts as not shown.
    if (!flag && active >= 1 && active <= 24 && money > 2000.0f && !known && org != "ORG_PLAYER")
        m_pHTML->AddEntry(FormatGameText(T(31).c_str(), {org}).c_str(), ("<icon:MINUS>" + T(30)).c_str(),
                          nullptr, CHTMLWnd::kNoUserValue, nullptr, true, false);
    m_pHTML->ScrollToTop();
}

std::string CGMenu::GetMechInfo(const char* mechName)
{
    XTRACE("CGMenu::GetMechInfo");
    // A null name or no world gives the empty card without any lookup.
    CMech* mech = g_pWorld && mechName ? g_pWorld->FindMech(mechName) : nullptr;
    if (!mech) return std::string();
    const std::string org = Field(mech->m_szOrg, sizeof mech->m_szOrg);
    std::string text = T(32) + Field(mech->m_szName, sizeof mech->m_szName) + "<br>" + T(33) +
                       DisplayName(org.c_str()) + "<br>" + FormatGameText(T(34).c_str(), {mech->m_nLevel});
    std::string status;
    double number = 0.0;
    // The status is chosen in this order: level 0, then dead (using the comeback timer), then in a
    // group (using the group's building timer), then assigned or not (using the organisation
    // timer). Being in a cluster overrides all of these and drops the number.
    if (mech->m_nLevel == 0)
        status = T(35);
    else if (mech->m_bDead)
    {
        status = mech->m_bInBuilding ? T(37) : T(36);
        number = mech->m_fComebackTimer;
    }
    else if (mech->m_pGroup)
    {
        // In a group: how long the group still stays in its building.
        status = T(38);
        number = static_cast<const CMechGroup2*>(mech->m_pGroup)->m_fBuildingTimer;
    }
    else
    {
        status = mech->m_bAssigned ? T(40) : T(39);
        number = mech->m_fOrgTimer;
    }
    if (mech->m_bInCluster)
    {
        status = T(41);
        number = 0.0;
    }
    text += T(42) + status;
    // The number line appears only when the truncated value is non-zero, so a timer of 0.7 shows
    // none.
    if (Trunc(number) != 0) text += FormatGameText(T(43).c_str(), {Trunc(number)});
    // The price line uses the same GetConvictPrice(2, true) that ConvictMech charges, and is shown
    // only for a mechanoid outside the player's organisation that is not in a cluster.
    if (org != PlayerOrganisation() && !mech->m_bInCluster)
        text += FormatGameText(T(44).c_str(), {Trunc(mech->GetConvictPrice(2, true))});
    return text;
}

void CGMenu::ShowResultBox()
{
    if (!m_pScreen) return;
    // A box whose result is still 0 is kept and shows the pending results again instead of being
    // replaced.
    if (m_pResultBox && m_pResultBox->GetResult() == 0)
    {
        m_pResultBox->CViewScriptResults();
        return;
    }
    m_pResultBox = std::make_unique<CSimpleMessageBox>(false);
    m_pResultBox->Init(plat::Rect{m_Rect.left + 100, m_Rect.top + 50, m_Rect.right - 100, m_Rect.bottom - 50},
                       m_pScreen);
    MakePopup(m_pResultBox.get());
}

void CGMenu::ConvictMech(const char* mechName)
{
    XTRACE("CGMenu::ConvictMech");
    CMech* mech = g_pWorld && mechName ? g_pWorld->FindMech(mechName) : nullptr;
    if (!mech) return;
    // A mechanoid of the player's own organisation is not convicted, but the pending script
    // results are still cleared at the end.
    const std::string note = TextOf("INT_MENU_TEXT_45"), caption = NameOf("INT_MENU_TEXT_45");
    const std::string playerOrg = PlayerOrganisation();
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (Field(mech->m_szOrg, sizeof mech->m_szOrg) != playerOrg)
    {
        // The amount charged below is the price as it stood before the attempt.
        const float price = mech->GetConvictPrice(2, true);
        {
            // The sink's messages stay off for the conviction's run, and
            // come back on however it ends.
            CMMAppEvent::CQuietMessages quiet(dynamic_cast<CMMAppEvent*>(g_pAppEvent));
            g_pWorld->OnTryConvict(mech->m_szId, playerOrg.c_str());
        }
        // The attempt's scripts may have changed the console under the
        // control the player clicked: the screen draws it on top no more.
        if (m_pScreen) m_pScreen->m_pHovered = nullptr;
        const int count = results ? results->m_iResultCount : 0;
        // Results are shown unless there are none or the only one is of type 4. Only when nothing
        // is shown, including when there are results but no screen, does a mechanoid that now
        // belongs to the player's organisation cost the price and bring up the note.
        const bool onlyJournal = count == 1 && results->m_Results[0].type == 4;
        if (count > 0 && !onlyJournal && m_pScreen)
            ShowResultBox();
        else if (Field(mech->m_szOrg, sizeof mech->m_szOrg) == playerOrg)
        {
            if (CMechanoid* player = PlayerMechanoid()) player->m_Garbage.m_fMoney -= price;
            if (m_pScreen)
            {
                m_pNoteBox.reset();
                m_pNoteBox = std::make_unique<CQueryMessageBox>();
                // The box is 350 by 150 pixels at the origin; kFlagCentreMain places it.
                m_pNoteBox->Init(plat::Rect{0, 0, 350, 150}, m_pScreen,
                                 CQueryMessageBox::kFlagOK | CQueryMessageBox::kFlagCentreMain);
                m_pNoteBox->SetCaption(caption.c_str());
                // The note is the text of key 45, filled with the mechanoid's name; its caption is
                // that key's name.
                m_pNoteBox->AddLine(
                    FormatGameText(note.c_str(), {Field(mech->m_szName, sizeof mech->m_szName)}).c_str());
                AddControl(m_pNoteBox.get());
                MakePopup(m_pNoteBox.get());
            }
        }
    }
    if (results)
    {
        // Whenever a result set exists, it is zeroed and its count reset on every path, so the
        // manager holds no results after this call.
        std::memset(results->m_Results, 0, sizeof results->m_Results);
        results->m_iResultCount = 0;
    }
}

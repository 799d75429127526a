/*
 * Runs the clan console. Init lays out an info page, a strength chart, an emblem picker with
 * previous and next buttons, and two attitude sliders, and the console takes ownership of each of
 * them. SetBuilding rebuilds the player organisation's page and collects up to kMaxChart
 * organisations with their summed power, which Render draws as bars. OnActivated runs SetBuilding
 * again, asks for the clan name when flagged or empty, and picks the emblem that matches the
 * organisation's record. Emblem steps skip models that other organisations use and reach the game
 * data through ApplyEmblem. Slider positions go into the ORG_PLAYER definition only in
 * ProcessMessages, after OnMouseLClick.
 */
#include "consoles/GCClan.h"

#include "app/GameData.h"
#include "consoles/ConsoleServices.h"
#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Name32.h"
#include "graphics/GraphicInterface.h"
#include "graphics/ModelManager.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/PlayerInfoPanel.h"
#include "menus/QueryMessageBox.h"
#include "menus/UIRenderObject.h"
#include "script/game/TextDatabase.h"
#include "society/OrgManager.h"
#include "ui/UI.h"
#include "ui/markup/HTMLWnd.h"
#include "ui/markup/ScrollControl.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace menus;

namespace
{
// Packs an opaque ARGB colour, with alpha FF in the top byte followed by red, green and blue. For
// example, Rgb(42, 71, 103) is 0xFF2A4767.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
constexpr std::uint32_t kLineColour = 0xFFCB3164;

// The name of the model an organisation's emblem record shows, "" without
// a record, "_DEFAULT_" for a model the manager does not know.
std::string EmblemModelName(const char* organisation)
{
    IOrgManager* orgs = g_pOrgManager;
    const std::int32_t index = orgs ? orgs->FindByName(organisation) : -1;
    const SOrgRecord* record = index >= 0 ? orgs->GetRecord(index) : nullptr;
    // The empty name matches no kEmblems model. An organisation without a record therefore holds
    // no emblem in IsEmblemTaken and selects none in OnActivated.
    if (!record) return {};
    const std::int32_t model = record->IconModelIndex();
    const char* name = g_pModelManager && model >= 0 ? g_pModelManager->GetName(model) : nullptr;
    return name ? name : DefaultManager::kDefaultName;
}
} // namespace

// The index order here is the order StepEmblem walks. Each entry pairs the model ApplyEmblem looks
// up with the colour it stores as the clan colour. No two model names are equal, so a model name
// matches at most one index.
const CGCClan::SEmblem CGCClan::kEmblems[kEmblemCount] = {
    {"MOD_ICO_01_USER", Rgb(42, 71, 103)},   {"MOD_ICO_02_USER", Rgb(121, 33, 37)},
    {"MOD_ICO_05_USER", Rgb(22, 169, 79)},   {"MOD_ICO_07_USER", Rgb(80, 143, 255)},
    {"MOD_ICO_10_USER", Rgb(177, 0, 180)},   {"MOD_ICO_12_USER", Rgb(255, 210, 50)},
    {"MOD_ICO_15_USER", Rgb(175, 143, 81)},  {"MOD_ICO_16_USER", Rgb(109, 49, 201)},
    {"MOD_ICO_19_USER", Rgb(203, 11, 78)},   {"MOD_ICO_20_USER", Rgb(162, 196, 78)},
    {"MOD_ICO_23_USER", Rgb(255, 126, 244)}, {"MOD_ICO_25", Rgb(82, 206, 140)},
    {"MOD_ICO_26", Rgb(0, 253, 255)},        {"MOD_ICO_28_USER", Rgb(212, 27, 14)},
    {"MOD_ICO_29_USER", Rgb(0, 109, 0)},     {"MOD_ICO_31_USER", Rgb(13, 70, 217)},
};

CGCClan::CGCClan()
{
    // The key is set here and again in Init after the base Init.
    m_ClassID = MakeClassKey("CGCClan", -1);
}

CGCClan::~CGCClan()
{
    // Each owned control is detached from the group before the destructor ends. After that,
    // m_Owned's unique_ptrs delete the controls, so the group holds no pointer to a freed one.
    for (const std::unique_ptr<CControl>& c : m_Owned)
        RemoveControl(c.get());
    // m_pHTML aliases m_pInfo, which m_Owned deletes.
    m_pHTML = nullptr;
}

CGuidKey CGCClan::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CGCClan");
}

plat::Rect CGCClan::GetChartRect() const
{
    // The rect is empty until Init creates the chart panel.
    return m_pChartPanel ? m_pChartPanel->m_Rect : plat::Rect{};
}

std::string CGCClan::PlayerOrg()
{
    const CMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
    // The result is empty without a world or a player mech, and every caller treats an empty
    // result as no organisation.
    return player ? FieldText(player->m_szOrg) : std::string();
}

SOrgData* CGCClan::PlayerDefinition()
{
    if (!g_pWorld) return nullptr;
    // The first definition named ORG_PLAYER wins. The pointer leads into the world's own list, so
    // ApplySliders writes through it.
    for (SOrgData& d : g_pWorld->m_OrgData)
        if (SameName(d.name, "ORG_PLAYER")) return &d;
    return nullptr;
}

int CGCClan::SliderPosition(float attitude)
{
    // Attitude 1.0 maps to 0 and 0.0 maps to 100. For example, 0.25 gives lround(75.0) = 75. An
    // attitude above 1.0 gives a negative position.
    return int(std::lround((1.0f - attitude) * 100.0f));
}

float CGCClan::SliderAttitude(int position)
{
    // This is the inverse of SliderPosition. For example, 75 gives 1 - 0.75 = 0.25, and 100 gives
    // 0.0.
    return 1.0f - float(position) * 0.01f;
}

int CGCClan::ChartPercent(float strength, float total)
{
    // The negated test also returns 0 for a negative or NaN total. For example, strength 3 of a
    // total of 8 gives lround(37.5) = 38.
    if (!(total > 0.0f)) return 0;
    return int(std::lround(strength / total * 100.0f));
}

int CGCClan::StepEmblem(int current, int direction, const std::function<bool(int)>& taken)
{
    int e = current;
    // At most one round: an emblem that every other organisation uses
    // leaves the choice where it is.
    for (int step = 1; step < kEmblemCount; ++step)
    {
        // Stepping back adds kEmblemCount - 1 instead of subtracting 1, so the modulo never sees a
        // negative. Going back from 0 gives 15, and going forward from 15 gives 0. Only the 15
        // other emblems are tried, never current itself.
        e = (e + (direction < 0 ? kEmblemCount - 1 : 1)) % kEmblemCount;
        // A null callback takes the first neighbour.
        if (!taken || !taken(e)) return e;
    }
    return current;
}

bool CGCClan::IsEmblemTaken(int index) const
{
    // An index out of range counts as free.
    if (!g_pWorld || index < 0 || index >= kEmblemCount) return false;
    for (const auto& org : g_pWorld->m_Organizations)
    {
        if (!org) continue;
        const SOrgData* data = org->GetData();
        // Organisations marked outOfLocation are skipped, the same rule SetBuilding uses to keep
        // them off the chart.
        if (data && data->outOfLocation) continue;
        if (EmblemModelName(org->GetName()) == kEmblems[index].model) return true;
    }
    return false;
}

void CGCClan::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("CGCClan::Init");
    CGMenu::Init(rect, screen);
    // No screen scale is stored: the console base has no scale fields to
    // hold it, and nothing would read them.
    m_ClassID = MakeClassKey("CGCClan", -1);
    // The layout is relative to the console's own size. The info page fills the left and leaves a
    // column 260 wide on the right for the chart, emblem and sliders.
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    const plat::Rect info{12, 29, W - 260, H - 29};
    // The emblem's panel, 153 below the chart's foot, ends clear of the
    // first slider: a console too low for both (the host's at 800 x 600,
    // which keeps the money panel below it: the emblem stood over the
    // slider and its labels) has a lower chart.
    const int sliderTop = info.bottom - 101;
    // Normally the chart's height is the right column's width minus 66, which is 194. For a
    // console 600 tall, info.bottom is 571 and sliderTop is 470. The cap is then 470 - 157 = 313,
    // so the first term, 223, wins.
    const int chartBottom = std::min(info.top + (W - info.right) - 66, sliderTop - 36 - 117 - 4);
    const plat::Rect chart{info.right + 12, info.top, W - 12, chartBottom};
    // The arrow buttons are 16 wide and 91 tall and start 36 below the chart. The emblem panel
    // spans the space between them and starts 12 higher than they do.
    const plat::Rect prev{chart.left + 24, chart.bottom + 36, chart.left + 40, chart.bottom + 127};
    const plat::Rect next{W - 64, prev.top, W - 48, prev.bottom};
    const plat::Rect emblem{prev.right + 2, prev.top - 12, next.left - 2, prev.top - 12 + 117};

    m_pInfo = new CHTMLScrollWnd();
    m_pInfo->Init(info.left, info.top, info.right, info.bottom, screen);
    m_pInfo->SetTextDB(g_pTextDB);
    m_pChartPanel = new CPlayerInfoPanel();
    m_pChartPanel->Init(chart.left, chart.top, chart.right, chart.bottom, screen);
    m_pEmblemPanel = new CPlayerInfoPanel();
    m_pEmblemPanel->Init(emblem.left, emblem.top, emblem.right, emblem.bottom, screen);
    // Each button has an empty caption and shows picture 26 or 27. Its command returns through
    // OnCommand.
    auto button = [&](const plat::Rect& r, int command, int picture)
    {
        auto* b = new CMenuButton();
        b->Create(r.left, r.top, r.right, r.bottom, "", CButton::kPush, command);
        b->m_pScreen = screen;
        b->m_nPicture = picture;
        return b;
    };
    m_pPrev = button(prev, kPrevEmblem, 26);
    m_pNext = button(next, kNextEmblem, 27);
    m_pSlider1 = new CScrollControlEx();
    // Both sliders share the chart's column and are 48 tall. Slider 1 spans from info.bottom - 101
    // to info.bottom - 53, and slider 2 ends on the info page's foot.
    m_pSlider1->InitSlider(chart.left + 7, sliderTop, chart.right - 3, info.bottom - 53, screen);
    m_pSlider2 = new CScrollControlEx();
    m_pSlider2->InitSlider(chart.left + 7, info.bottom - 48, chart.right - 3, info.bottom, screen);
    m_pSlider1->SetLabels(LabelOf("INT_CLAN_CAPTION1").c_str(), LabelOf("INT_CLAN_CAPTION2").c_str());
    m_pSlider2->SetLabels(LabelOf("INT_CLAN_CAPTION3").c_str(), LabelOf("INT_CLAN_CAPTION4").c_str());
    // A maximum of 100 matches the 0..100 scale of SliderPosition and SliderAttitude.
    m_pSlider1->SetMax(100);
    m_pSlider2->SetMax(100);
    // Without an ORG_PLAYER definition the sliders keep their initial position.
    if (const SOrgData* d = PlayerDefinition())
    {
        m_pSlider1->SetPos(SliderPosition(d->values[0]));
        m_pSlider2->SetPos(SliderPosition(d->values[1]));
    }
    m_pInfo->HTMLClear();
    // m_Owned takes each control before the group gets its raw pointer. The destructor walks this
    // list to detach each control.
    for (CControl* c : std::initializer_list<CControl*>{m_pInfo, m_pChartPanel, m_pPrev, m_pNext, m_pSlider1,
                                                        m_pSlider2, m_pEmblemPanel})
    {
        m_Owned.emplace_back(c);
        AddControl(c);
    }
    CGuidKey texture;
    MakeGuidKey(&texture, "TEX_INT_UI1");
    // The console and every owned control share one texture key.
    SetUID(texture);
    for (const std::unique_ptr<CControl>& c : m_Owned)
        c->SetUID(texture);
    m_sChartCaption = LabelOf("INT_CLAN_CAPTION5");
    // The alias is cleared in the destructor, before m_Owned frees the window.
    m_pHTML = m_pInfo;
    Hide();
}

void CGCClan::SetBuilding(const char* name)
{
    XTRACE("CGCClan::SetBuilding");
    CGMenu::SetBuilding(name);
    if (m_pInfo) m_pInfo->HTMLClear();
    // The page shows the player's organisation, whichever building is set.
    const std::string org = PlayerOrg();
    if (!org.empty()) ShowOrgInfo(org.c_str(), true);
    // The chart is rebuilt from scratch on each call: the total, the count and the names are reset
    // before the scan.
    m_fTotal = 0.0f;
    m_nChart = 0;
    for (std::string& n : m_ChartNames)
        n.clear();
    if (!g_pWorld) return;
    for (const auto& o : g_pWorld->m_Organizations)
    {
        // At most kMaxChart organisations are charted, in world order, and later ones are left
        // out.
        if (m_nChart == kMaxChart) break;
        const SOrgData* data = o ? o->GetData() : nullptr;
        if (!o || (data && data->outOfLocation)) continue;
        SOrgStatistics s;
        // An organisation whose statistics fail is left off the chart and out of the total. The
        // total therefore sums only the power of charted organisations.
        if (!g_pWorld->GetOrgStatistics(o->GetName(), &s)) continue;
        m_fTotal += s.power;
        // Names are stored instead of pointers, so Render looks each one up again and skips any
        // that has gone.
        m_ChartNames[m_nChart++] = o->GetName();
    }
}

void CGCClan::OnActivated()
{
    XTRACE("CGCClan::OnActivated");
    CGMenu::OnActivated();
    // Running SetBuilding again takes the chart's total at activation, the moment DrawBar's
    // comment refers to.
    if (HasBuilding()) SetBuilding(FieldText(m_szBuilding).c_str());
    // The name box opens when the cluster console set the flag or when the clan still has no name.
    if (m_bAskName || g_GameData.m_ClanName.IsEmpty()) SetClanName();
    const std::string org = PlayerOrg();
    if (org.empty() || !g_pWorld || !g_pWorld->FindOrganization(org.c_str())) return;
    const std::string model = EmblemModelName(org.c_str());
    // The model names are distinct, so at most one index matches. When none matches, m_iEmblem
    // keeps its previous value.
    for (int i = 0; i < kEmblemCount; ++i)
        if (model == kEmblems[i].model) m_iEmblem = i;
}

void CGCClan::SetClanName()
{
    XTRACE("CGCClan::SetClanName");
    // The flag is cleared first, so a later activation asks again only if the name is still empty.
    m_bAskName = 0;
    OpenNameBox(true);
    // OpenNameBox can leave no box, and then nothing more is set up.
    if (!m_pClanNameBox) return;
    m_pClanNameBox->SetCaption(NameOf("INT_CLAN_MESSAGE1").c_str());
    m_pClanNameBox->ResetLines();
    m_pClanNameBox->AddLine(LabelOf("INT_CLAN_MESSAGE1").c_str());
}

void CGCClan::ApplyEmblem()
{
    XTRACE("CGCClan::ApplyEmblem");
    // This wraps an index set through SetEmblem: below 0 becomes 15, and 16 or more becomes 0.
    if (m_iEmblem < 0) m_iEmblem = kEmblemCount - 1;
    if (m_iEmblem >= kEmblemCount) m_iEmblem = 0;
    // The emblem is the player's organisation's: without one in the world
    // nothing takes it, the game data's clan look neither.
    const std::string org = PlayerOrg();
    if (org.empty() || !g_pWorld || !g_pWorld->FindOrganization(org.c_str())) return;
    const SEmblem& e = kEmblems[m_iEmblem];
    // The icon is -1 without a model manager. The colour is the emblem's table colour and does not
    // depend on the model lookup.
    g_GameData.m_nClanIcon = g_pModelManager ? g_pModelManager->FindName(e.model) : -1;
    g_GameData.m_nClanColour = e.colour;
    // The organisation's record takes it from there.
    g_GameData.ApplyClanLook();
}

void CGCClan::ApplySliders()
{
    SOrgData* d = PlayerDefinition();
    CScrollControlEx* sliders[2] = {m_pSlider1, m_pSlider2};
    for (int i = 0; i < 2; ++i)
    {
        if (!sliders[i]) continue;
        // A position past the maximum is moved back onto the slider before conversion, so no
        // attitude below 0.0 is written.
        if (sliders[i]->GetPos() > sliders[i]->GetMax()) sliders[i]->SetPos(sliders[i]->GetMax());
        // Slider i writes values[i]. Without a definition, clamping still happens and nothing else
        // changes.
        if (d) d->values[i] = SliderAttitude(sliders[i]->GetPos());
    }
}

void CGCClan::ProcessMessages()
{
    CGroupControl::ProcessMessages();
    // The sliders are written back only here, once per event, and not while they are being moved.
    if (Released(0x101))
    {
        OnMouseLClick();
        ApplySliders();
    }
}

void CGCClan::OnCommand(int code, int param)
{
    XTRACE("CGCClan::OnCommand");
    if (code == kPrevEmblem || code == kNextEmblem)
    {
        // The callback marks as taken any emblem that an organisation in the location uses, the
        // player's own included.
        const int next =
            StepEmblem(m_iEmblem, code == kPrevEmblem ? -1 : 1, [this](int e) { return IsEmblemTaken(e); });
        // When every other emblem is taken, next equals m_iEmblem and nothing is applied.
        if (next != m_iEmblem)
        {
            m_iEmblem = next;
            ApplyEmblem();
        }
    }
    // The name is captured before the base handles the command, so a name confirmed in the popup
    // shows up as a difference.
    const std::string before = g_GameData.m_ClanName.GetText();
    CGMenu::OnCommand(code, param);
    // The page was built before the name box opened: a name confirmed
    // heads it at once, not only after another tab and back.
    if (code == kPopupAnswered && HasBuilding() && before != g_GameData.m_ClanName.GetText())
        SetBuilding(FieldText(m_szBuilding).c_str());
}

void CGCClan::DrawBar(int x, int baseY, int percent, std::uint32_t colour)
{
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!m_pChartPanel) return;
    // h is the column's room, from the base up to 32 below the chart's top. Each segment takes 3
    // pixels, 2 drawn and 1 left as a gap. For example, h = 150 gives 50 segments, and 40 % fills
    // 150 * 40 / 300 = 20 of them.
    const int h = baseY - m_pChartPanel->m_Rect.top - 32;
    const int segments = h / 3;
    const int filled = h * percent / 300;
    // The total was taken on activation: an organisation grown since
    // stands above 100 %, its column (and the label on it) above the
    // others' tops; only the label's number stops at 100.
    for (int k = 0; k < std::max(segments, filled); ++k)
    {
        // Segment k sits 3(k + 1) above the base. Unfilled segments get a translucent dark fill.
        const int top = baseY - 3 * (k + 1);
        FillRect(g, {x, top, x + 20, top + 2}, k < filled ? colour : 0x60000000u);
    }
    if (!g) return;
    char label[16];
    std::snprintf(label, sizeof label, "%d%%", std::min(percent, 100));
    const int left = x + (20 - g->TextWidth(label)) / 2;
    // The label sits just above the filled top. It is drawn black one pixel down and right first,
    // then white over it as a shadow.
    const int top = baseY - 3 * filled - g->GetTextHeight() + 2;
    g->RenderText(label, left + 1, top + 1, 0xFF000000);
    g->RenderText(label, left, top, 0xFFFFFFFF);
}

void CGCClan::Render()
{
    XTRACE("CGCClan::Render");
    // Nothing is drawn until Init has created all three panels.
    if (!m_bVisible || !m_pInfo || !m_pChartPanel || !m_pEmblemPanel) return;
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    const plat::Rect& r = m_Rect;
    const plat::Rect& info = m_pInfo->m_Rect;
    const plat::Rect& chart = m_pChartPanel->m_Rect;
    // The translucent bars first, the decoration over them unveiled, then
    // the lines.
    FillRect(g, {r.left + 12, r.top + 12, r.right - 12, info.top}, kFrameFill);
    FillRect(g, {info.right, info.top, chart.left, info.bottom}, kFrameFill);
    FillRect(g, {r.left + 12, info.bottom, r.right - 12, r.bottom - 12}, kFrameFill);
    // The decoration is anchored 262 left of the right edge and 182 up from the bottom.
    menus::DrawDecoration(g, menus::kClanDecoration, r.right - 262, r.bottom - 182, menus::kSpriteTechnique);
    FillRect(g, {chart.left, chart.bottom, chart.right, chart.bottom + 2}, kLineColour);
    FillRect(g,
             {chart.left, m_pEmblemPanel->m_Rect.bottom + 2, chart.right, m_pEmblemPanel->m_Rect.bottom + 4},
             kLineColour);
    if (g)
    {
        g->SelectFont(1);
        // The helper centres a string between left and right in white, using the currently
        // selected font.
        auto centred = [&](const std::string& s, int left, int right, int y)
        { g->RenderText(s.c_str(), (left + right - g->TextWidth(s.c_str())) / 2, y, 0xFFFFFFFF); };
        if (HasBuilding())
            centred(DisplayName(FieldText(m_szBuilding).c_str()), info.left, info.right, r.top + 5);
        // The player's name on the bottom line, clear of the building's, as
        // the cluster's: a second row in this font runs into the first.
        centred(g_GameData.m_PlayerName.GetText(), info.left, info.right, r.bottom - g->GetTextHeight());
        centred(m_sChartCaption, chart.left, chart.right, r.top + 5);
        g->SelectFont(0);
    }
    if (m_nChart > 0 && g_pWorld)
    {
        const int width = chart.right - chart.left;
        // Columns are 20 wide and sit inside 12-pixel margins, and the spare width is split into
        // m_nChart + 1 gaps. For example, 236 wide with 4 columns gives (236 - 80 - 24) / 5 = 26,
        // and with 10 columns gives 12 / 11 = 1.
        const int gap = (width - 20 * m_nChart - 24) / (m_nChart + 1);
        const int baseY = chart.bottom - 36;
        // This dotted base line uses one pixel in every two.
        for (int x = chart.left + 12; x < chart.right - 12; x += 2)
            FillRect(g, {x, baseY, x + 1, baseY + 1}, 0xFFFFFFFF);
        const plat::Point mouse = CursorPos();
        for (int i = 0; i < m_nChart; ++i)
        {
            const char* name = m_ChartNames[i].c_str();
            SOrgStatistics s;
            // An organisation gone since SetBuilding is skipped but keeps its slot i, so the
            // columns after it do not shift.
            if (!g_pWorld->FindOrganization(name) || !g_pWorld->GetOrgStatistics(name, &s)) continue;
            const int x = chart.left + 12 + (i + 1) * gap + 20 * i;
            const std::int32_t index = g_pOrgManager ? g_pOrgManager->FindByName(name) : -1;
            const SOrgRecord* record = index >= 0 ? g_pOrgManager->GetRecord(index) : nullptr;
            // The record's colour gets full alpha. Without a record the column is white.
            DrawBar(x, baseY, ChartPercent(s.power, m_fTotal),
                    record ? (0xFF000000u | record->m_nColour) : 0xFFFFFFFFu);
            // An organisation without an icon (-1) shows none, not the
            // missing-model box.
            if (record && record->IconModelIndex() >= 0)
                UIRenderObject(SUIModelName::FromIndex(record->IconModelIndex()), 0.0f,
                               {x - 5, baseY, x + 25, baseY + 30}, true);
            // The hit box covers the icon below the base and the column up to 22 below the chart's
            // top.
            if (mouse.x >= x - 5 && mouse.x < x + 25 && mouse.y >= chart.top + 22 && mouse.y < baseY + 30)
            {
                m_pChartPanel->SetToolTip(DisplayName(name).c_str());
                m_pChartPanel->m_bHasToolTip = 1;
            }
        }
        // chart height - 68 equals DrawBar's h, so this fainter line marks where a 55 % column
        // ends.
        const int y = chart.bottom - 36 - (chart.bottom - chart.top - 68) * 55 / 100;
        for (int x = chart.left + 12; x < chart.right - 12; x += 2)
            FillRect(g, {x, y, x + 1, y + 1}, 0xC0FFFFFF);
    }
    // The emblem model is drawn after the controls, so it lies over its panel.
    CGMenu::Render();
    const plat::Rect& e = m_pEmblemPanel->m_Rect;
    // The model is a square whose side is the panel's height minus 10 (117 - 10 = 107), centred
    // across the panel.
    const int side = (e.bottom - e.top) - 10;
    const int left = (e.left + e.right - side) / 2;
    // The clamp only guards the draw and leaves m_iEmblem unchanged. The angle grows by 2 per unit
    // of elapsed time.
    UIRenderObject(SUIModelName(kEmblems[std::clamp(m_iEmblem, 0, kEmblemCount - 1)].model),
                   float(2.0 * g_FrameTimer.GetElapsed()), {left, e.top + 5, left + side, e.top + 5 + side},
                   true);
}

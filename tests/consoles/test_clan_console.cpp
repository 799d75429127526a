// The clan console: stepping through the emblems (wrapping round, skipping
// those other organisations use, staying put when every other one is
// taken), the attitude sliders (100 gives 0.0, 0 gives 1.0, written into
// the clan's definition, nothing without one), the strength chart's shares
// (a total of 0 gives 0 %, a share grown past 100 % rising above the
// column), the clan name asked for while it is empty, the emblem kept when
// the clan's record names no known model and applied only to a clan there
// is.
#include "common/ConsoleFixture.h"
#include "common/NullOrganization.h"

#include "consoles/GCClan.h"
#include "menus/QueryMessageBox.h"
#include "society/OrgManager.h"
#include "ui/markup/ScrollControl.h"
#include "world/MMEngine.h"
#include "ui/UICodes.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{

using consoletest::CConsoleTest;

TEST(ClanEmblems, StepWrapsAndSkipsTakenEmblems)
{
    struct
    {
        int from, direction;
        std::set<int> taken;
        int expected;
    } const cases[] = {
        {0, -1, {}, 15},
        {15, 1, {}, 0},
        {3, 1, {4, 5}, 6},
        {2, -1, {1, 0, 15}, 14},
        {14, 1, {15, 0}, 1},
        // Every other emblem taken: the choice stays.
        {7, 1, {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}, 7},
        {7, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGCClan::StepEmblem(c.from, c.direction, [&](int e) { return c.taken.count(e) != 0; }),
                  c.expected)
            << "from " << c.from << " by " << c.direction;
}

TEST(ClanChart, SharesOfTheTotalStrength)
{
    EXPECT_EQ(CGCClan::ChartPercent(5.0f, 0.0f), 0);
    EXPECT_EQ(CGCClan::ChartPercent(0.0f, 0.0f), 0);
    EXPECT_EQ(CGCClan::ChartPercent(7.0f, 7.0f), 100);
    EXPECT_EQ(CGCClan::ChartPercent(1.0f, 8.0f), 13) << "12.5 rounds away from zero";
}

class CRecordOrgs : public IOrgManager
{
public:
    CGuidKey GetGUID() const override { return CGuidKey(); }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    void SaveToStream(CMemStream&) override {}
    void LoadFromStream(CMemStream&) override {}
    COrganization* CreateOrganization(const char*) override { return nullptr; }
    void InitRelations() override {}
    float GetRelation(std::int32_t, std::int32_t, bool) override { return 0.0f; }
    void ChangePolitic(std::int32_t, std::int32_t, float, bool) override {}
    void RelaxRelations(float) override {}
    void SetRelation(std::int32_t, std::int32_t, float, bool, bool) override {}
    float GetOrgFactor(std::int32_t) override { return 0.5f; }
    bool LoadTable(const char*) override { return true; }
    std::int32_t FindByName(const char* name) override
    {
        return std::strcmp(name, "ORG_PLAYER") == 0 ? 0 : -1;
    }
    std::int32_t GetOrgCount() override { return 1; }
    const SOrgRecord* GetRecord(std::int32_t index) override { return index == 0 ? &m_Player : nullptr; }
    void SetClanLook(std::int32_t index, std::uint32_t colour, std::int32_t iconModel) override
    {
        if (index != 0) return;
        m_Player.m_nColour = colour;
        std::memcpy(m_Player.m_szIconModel, &iconModel, 4);
    }
    SOrgRecord m_Player;
};

// The fixture's texts, with "ORG_PLAYER" named by the clan's name once it
// has one (as the game's text database names it).
class CClanTexts : public consoletest::CKeyTextDB
{
public:
    bool Lookup(STextKey key, CXAnsiString& text, CXAnsiString& name) override
    {
        CKeyTextDB::Lookup(key, text, name);
        if (std::strcmp(key.name, "ORG_PLAYER") == 0 && !g_GameData.m_ClanName.IsEmpty())
            name = g_GameData.m_ClanName;
        return true;
    }
};

class ClanConsole : public CConsoleTest
{
protected:
    void SetUp() override
    {
        CConsoleTest::SetUp();
        m_savedOrgs = g_pOrgManager;
        g_pOrgManager = &m_Orgs;
        std::memset(m_Orgs.m_Player.m_szIconModel, 0xFF, 4);
        SetOwner("ORG_PLAYER");
    }
    void TearDown() override
    {
        g_pOrgManager = m_savedOrgs;
        CConsoleTest::TearDown();
    }
    CGCClan& Open()
    {
        OpenHost();
        CGCClan* clan = Console<CGCClan>(CUIMenu::kTabClan);
        EXPECT_NE(clan, nullptr);
        return *clan;
    }
    SOrgData& PlayerDefinition(float first, float second)
    {
        SOrgData d{};
        std::strcpy(d.name, "ORG_PLAYER");
        d.values[0] = first;
        d.values[1] = second;
        m_World.m_OrgData.push_back(d);
        return m_World.m_OrgData.back();
    }

    CRecordOrgs m_Orgs;
    IOrgManager* m_savedOrgs = nullptr;
    CClanTexts m_ClanTexts;
};

TEST_F(ClanConsole, SlidersMapToTheClansAttitudes)
{
    SOrgData& d = PlayerDefinition(0.25f, 1.0f);
    CGCClan& clan = Open();
    EXPECT_EQ(clan.GetSlider(0)->GetPos(), 75);
    EXPECT_EQ(clan.GetSlider(1)->GetPos(), 0);
    clan.GetSlider(0)->SetPos(100);
    clan.GetSlider(1)->SetPos(0);
    clan.ApplySliders();
    EXPECT_FLOAT_EQ(d.values[0], 0.0f);
    EXPECT_FLOAT_EQ(d.values[1], 1.0f);
    // Without the clan's definition the sliders move nothing.
    m_World.m_OrgData.clear();
    clan.GetSlider(0)->SetPos(40);
    clan.ApplySliders();
}

TEST_F(ClanConsole, AsksForTheNameAndKeepsTheEmblemOfAnUnknownModel)
{
    m_World.m_Organizations.push_back(std::make_unique<testutil::CNullOrganization>("ORG_PLAYER"));
    CGCClan& clan = Open();
    clan.SetEmblem(5);
    ShowTab(CUIMenu::kTabClan);
    EXPECT_EQ(clan.GetEmblem(), 5) << "a record of model -1 names no emblem of the table";
    ASSERT_NE(clan.m_pClanNameBox, nullptr) << "a clan without a name is asked for one";
    EXPECT_EQ(clan.GetChartCount(), 1);
    EXPECT_EQ(clan.GetChartName(0), "ORG_PLAYER");

    g_GameData.m_ClanName = "Named";
    clan.m_pClanNameBox.reset();
    clan.OnActivated();
    EXPECT_EQ(clan.m_pClanNameBox, nullptr);
    clan.m_bAskName = 1;
    clan.OnActivated();
    EXPECT_NE(clan.m_pClanNameBox, nullptr);
}

// The clan's page is headed by the clan's name (the text database names
// "ORG_PLAYER" by it once it is set) as soon as the name box is confirmed.
TEST_F(ClanConsole, AConfirmedNameHeadsTheClansPageAtOnce)
{
    g_pTextDB = &m_ClanTexts;
    m_World.m_Organizations.push_back(std::make_unique<testutil::CNullOrganization>("ORG_PLAYER"));
    CGCClan& clan = Open();
    ShowTab(CUIMenu::kTabClan);
    ASSERT_NE(clan.m_pClanNameBox, nullptr);
    ASSERT_NE(clan.m_pHTML, nullptr);
    // The page's heading is the name in capitals.
    EXPECT_EQ(menutest::WindowText(*clan.m_pHTML).find("WOLVES"), std::string::npos);
    Frame(*m_pHost, 0, 0,
          [&]
          {
              for (char c : std::string("Wolves"))
                  m_Input.Type(c);
          });
    Key(*m_pHost, uicode::kKeyEnter);
    Frame(*m_pHost);
    EXPECT_STREQ(g_GameData.m_ClanName.GetText(), "Wolves");
    EXPECT_NE(menutest::WindowText(*clan.m_pHTML).find("WOLVES"), std::string::npos)
        << menutest::WindowText(*clan.m_pHTML);
}

// Without the player's organisation in the world the choice steps round
// but nothing takes the emblem, the game data neither; once the clan is
// there, the game data and its record take the emblem stepped to.
TEST_F(ClanConsole, StepsWithoutAClanRecordOrDefinitionAndAppliesOnlyToTheClan)
{
    constexpr std::uint32_t kHouse = 0xFF2A4767u;
    g_GameData.m_nClanColour = kHouse;
    m_Orgs.m_Player.m_nColour = kHouse;
    CGCClan& clan = Open();
    clan.SetEmblem(15);
    clan.OnCommand(CGCClan::kNextEmblem, 0);
    EXPECT_EQ(clan.GetEmblem(), 0);
    EXPECT_EQ(g_GameData.m_nClanColour, kHouse);
    clan.OnCommand(CGCClan::kPrevEmblem, 0);
    EXPECT_EQ(clan.GetEmblem(), 15);
    EXPECT_EQ(g_GameData.m_nClanColour, kHouse);
    EXPECT_EQ(m_Orgs.m_Player.m_nColour, kHouse);

    m_World.m_Organizations.push_back(std::make_unique<testutil::CNullOrganization>("ORG_PLAYER"));
    clan.OnCommand(CGCClan::kNextEmblem, 0);
    EXPECT_EQ(clan.GetEmblem(), 0);
    EXPECT_EQ(g_GameData.m_nClanColour, CGCClan::kEmblems[0].colour);
    EXPECT_EQ(m_Orgs.m_Player.m_nColour, CGCClan::kEmblems[0].colour);
}

// A column is filled from the base line by its share, the rest of its
// height dark. The total is taken on activation, so an organisation grown
// since stands above 100 %: its column rises above the others' tops, the
// label on it still reading 100 %.
TEST_F(ClanConsole, AColumnRisesWithItsSharePastAHundred)
{
    CGCClan& clan = Open();
    const plat::Rect chart = clan.GetChartRect();
    const int baseY = chart.bottom - 36;
    const int segments = (baseY - chart.top - 32) / 3;
    ASSERT_GT(segments, 10);
    constexpr std::uint32_t kColour = 0xFF10A020u, kDark = 0x60000000u;
    const struct
    {
        int percent;
        const char* label;
    } cases[] = {{0, "0%"}, {50, "50%"}, {100, "100%"}, {130, "100%"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.percent);
        m_Graphic.m_Ops.clear();
        clan.DrawBar(100, baseY, c.percent, kColour);
        int coloured = 0, dark = 0, top = baseY;
        const uitest::SDrawOp* label = nullptr;
        for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
        {
            if (op.kind == uitest::SDrawOp::kFill && op.colour == kColour)
            {
                ++coloured;
                top = std::min(top, op.rect.top);
            }
            dark += op.kind == uitest::SDrawOp::kFill && op.colour == kDark;
            if (op.kind == uitest::SDrawOp::kText && op.colour == 0xFFFFFFFFu) label = &op;
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, c.label);
        // The label stands on the column's filled top.
        EXPECT_EQ(label->rect.bottom - 2, top);
        if (c.percent == 0) { EXPECT_EQ(dark, segments); }
        if (c.percent == 50) { EXPECT_NEAR(coloured, segments / 2, 1); }
        if (c.percent >= 50) { EXPECT_EQ(coloured + dark, std::max(coloured, segments)); }
        if (c.percent == 100) { EXPECT_EQ(coloured, segments); }
        if (c.percent > 100)
        {
            EXPECT_GT(coloured, segments);
            EXPECT_LT(top, baseY - 3 * segments) << "the column stops at the others' height";
        }
    }
}

} // namespace

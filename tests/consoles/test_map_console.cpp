// The map console in the hall's building menu: its list sections from the
// radar's mark lists, the links (a right click marks and turns the link's
// block green, on "PLAYER" it only centres), where FindMech finds a
// mechanoid (and the typed codes that ask it), owners named except
// "ORG_FREE", and the grid that a zero scale would never end.
#include "common/ConsoleFixture.h"
#include "common/NullOrganization.h"

#include "app/MMApp.h"
#include "consoles/GCMap.h"
#include "hud/radar/Radar.h"
#include "menus/BigMapView.h"
#include "society/MechGroup.h"
#include "society/WorldMechanoid.h"
#include "ui/UICodes.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "world/GameWorldState.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using consoletest::CConsoleTest;

// A bare world object for the tests. It gives a game id, a type number and a position with an
// identity orientation, which is enough for the map and FindMech to place buildings, lying
// mechanoids and a glider.
class CPlacedObject : public CMMObject
{
public:
    // The id goes through snprintf into the fixed buffer, so an id longer than the buffer is cut
    // off rather than overrun. The identity matrix is set before the frame position, and a test
    // that turns the object sets its matrix and position again in that same order.
    CPlacedObject(const char* id, int type, CVector p)
    {
        m_nType = type;
        std::snprintf(m_szGameId, sizeof m_szGameId, "%s", id);
        SetMatrix(CMatrix(1.0f));
        m_Frame.SetPosition(p);
    }
};

// Each map test gets its own empty radar in place of the global one. TearDown also empties the
// global object list and the world's organisations, which the tests fill.
class MapConsole : public CConsoleTest
{
protected:
    void SetUp() override
    {
        CConsoleTest::SetUp();
        // The global radar pointer is kept so that TearDown can put it back; until then every mark
        // a test adds goes to m_Radar.
        m_savedRadar = g_pRadar;
        g_pRadar = &m_Radar;
    }
    void TearDown() override
    {
        // AddObject puts objects into the global list, so it is cleared here or they would still
        // be on the map in the next test.
        g_ObjectList.Clear();
        g_pRadar = m_savedRadar;
        m_World.m_Organizations.clear();
        CConsoleTest::TearDown();
    }
    // The console is fetched for the map tab and then the tab is shown, so later calls act on the
    // shown map page.
    CGCMap& Open()
    {
        OpenHost();
        CGCMap* map = Console<CGCMap>(CUIMenu::kTabMap);
        EXPECT_NE(map, nullptr);
        ShowTab(CUIMenu::kTabMap);
        return *map;
    }
    void AddObject(const char* id, int type, CVector p) { g_ObjectList.AddObject(new CPlacedObject(id, type, p)); }
    // Each block's elements from first to last, inclusive, are scanned for links. A target that
    // repeats in adjacent elements is listed once, so a link split over several elements counts
    // once, while the same target later in the list is listed again.
    static std::vector<std::string> Links(CHTMLWnd& window)
    {
        std::vector<std::string> out;
        const CHTMLObject* document = window.GetDocument();
        for (int b = 0; b < document->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = document->GetBlocks()[b];
            for (int i = block.first; i <= block.last; ++i)
            {
                const SHTMLElement& e = document->m_Elements[std::size_t(i)];
                if (e.Type == SHTMLElement::kLink && (out.empty() || out.back() != e.Kind)) out.push_back(e.Kind);
            }
        }
        return out;
    }
    // Unlike a type filter, this joins the text of every element, links included, with a space
    // after each, so both a mark's name and its owner can be searched for.
    static std::string AllText(CHTMLWnd& window)
    {
        std::string out;
        const CHTMLObject* document = window.GetDocument();
        for (int b = 0; b < document->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = document->GetBlocks()[b];
            for (int i = block.first; i <= block.last; ++i)
                out += document->m_Elements[std::size_t(i)].Text + " ";
        }
        return out;
    }

    // A new radar with empty mark lists for each test, so only what a test adds shows in the list.
    CRadar m_Radar;
    CRadar* m_savedRadar = nullptr;
};

TEST_F(MapConsole, AnEmptyRadarListsThePointerAndThePlayer)
{
    CGCMap& map = Open();
    EXPECT_EQ(Links(*map.m_pList), (std::vector<std::string>{"POINTER", "PLAYER"}));
    EXPECT_EQ(AllText(*map.m_pList).find("INT_MAP_CAPTION3"), std::string::npos);
    // The marks show in the text's colour, not the document's link colour.
    const CHTMLObject* document = map.m_pList->GetDocument();
    // Only the first m_iStrNum elements are checked, and every link among them must use the
    // document's normal colour.
    for (int i = 0; i < document->m_iStrNum; ++i)
        if (document->m_Elements[std::size_t(i)].Type == SHTMLElement::kLink)
        {
            EXPECT_EQ(document->m_Elements[std::size_t(i)].Color, document->m_NormalColor);
        }

    // "POINTER" without a target does nothing.
    map.m_vCentred = CVector{-1.0f, -1.0f, -1.0f};
    // The centre was set to (-1, -1, -1) just before, so an x still at -1 proves that no centring
    // took place.
    map.ClickLink("POINTER", false);
    EXPECT_FLOAT_EQ(map.m_vCentred.x, -1.0f);
}

TEST_F(MapConsole, ARightClickOnThePlayerOnlyCentres)
{
    CGCMap& map = Open();
    // The player's glider stands at (300, 400), so a right click on "PLAYER" centres the map
    // there, starts it gliding and leaves the radar unmarked.
    m_Glider.m_Frame.SetPosition(CVector{300.0f, 400.0f, 10.0f});
    map.m_pList->m_sNotifyTarget = "PLAYER";
    // The right-click command reads its target from m_sNotifyTarget, so that must be set first.
    map.OnCommand(CHTMLWnd::kNotifyRightLink, 0);
    EXPECT_FLOAT_EQ(map.m_vCentred.x, 300.0f);
    EXPECT_FLOAT_EQ(map.m_vCentred.y, 400.0f);
    EXPECT_FALSE(m_Radar.IsMarked("PLAYER"));
    EXPECT_TRUE(map.m_pMap->m_bGliding);
}

// A right click on a mark marks it on the radar, centres the map on it and
// turns the block that holds it green.
TEST_F(MapConsole, ARightClickOnAMarkTurnsItsBlockGreen)
{
    // A building of type 11 at (100, 200), marked on the radar so that the list gets a link for
    // it.
    AddObject(kHall, 11, CVector{100.0f, 200.0f, 0.0f});
    m_Radar.m_BuildingMarks.AddUnique(kHall);
    CGCMap& map = Open();
    // Only a render gives the elements their edges and Visible flag, which the click below needs.
    m_pHost->Render(); // lays the list out
    const CHTMLObject* document = map.m_pList->GetDocument();
    const SHTMLElement* hall = nullptr;
    // If several elements link to the hall, the last one found is kept.
    for (int i = 0; i < document->m_iStrNum; ++i)
        if (document->m_Elements[std::size_t(i)].Type == SHTMLElement::kLink &&
            document->m_Elements[std::size_t(i)].Kind == kHall)
            hall = &document->m_Elements[std::size_t(i)];
    ASSERT_NE(hall, nullptr);
    ASSERT_TRUE(hall->Visible);
    // The mouse is put on the middle of the hall link while the right button is pressed in that
    // frame, so the click goes through the host's real input path.
    Frame(*m_pHost, (hall->Left + hall->Right) / 2, (hall->Top + hall->Bottom) / 2,
          [&] { m_Input.Press(uicode::kRightButton); });
    EXPECT_TRUE(m_Radar.m_bTargetSet);
    EXPECT_FLOAT_EQ(map.m_vCentred.x, 100.0f);
    EXPECT_EQ(hall->Color, CGCMap::kMarkedColour);
}

// The owner is named in brackets after a building, but not when the owner is "ORG_FREE".
TEST_F(MapConsole, BuildingsNameTheirOwnerExceptTheFreeOrganisation)
{
    m_World.m_Organizations.push_back(std::make_unique<testutil::CNullOrganization>("ORG_FREE"));
    m_World.m_Organizations.push_back(std::make_unique<testutil::CNullOrganization>("ORG_MERCHANTS"));
    AddObject(kHall, 11, CVector{100.0f, 100.0f, 0.0f});
    m_Radar.m_BuildingMarks.AddUnique(kHall);
    CGCMap& map = Open();
    EXPECT_NE(AllText(*map.m_pList).find("(ORG_MERCHANTS)"), std::string::npos) << AllText(*map.m_pList);
    // The console keeps one entry per marked building that it found.
    ASSERT_EQ(map.m_BuildingMarks.size(), 1u);

    // After the owner changes, OnActivated builds the list again, so the check sees the new owner
    // rather than the text from the first opening.
    SetOwner("ORG_FREE");
    map.OnActivated();
    EXPECT_EQ(AllText(*map.m_pList).find("(ORG_FREE)"), std::string::npos) << AllText(*map.m_pList);
    EXPECT_NE(AllText(*map.m_pList).find(kHall), std::string::npos);
}

TEST_F(MapConsole, FindMechResolvesWhereAMechanoidIs)
{
    AddObject(kHall, 11, CVector{100.0f, 200.0f, 0.0f});
    AddObject("MECH_LYING", 21, CVector{5.0f, 6.0f, 0.0f});
    CGCMap& map = Open();

    // A mechanoid in a building is placed at that building, so x is 100. MECH_LOST names a
    // building that is not in the object list, so it is not found.
    CMech* inside = AddMech("MECH_INSIDE", "ORG_WOLVES");
    inside->m_bInBuilding = 1;
    std::snprintf(inside->m_szBuilding, sizeof inside->m_szBuilding, "%s", kHall);
    CMech* lost = AddMech("MECH_LOST", "ORG_WOLVES");
    lost->m_bInBuilding = 1;
    std::snprintf(lost->m_szBuilding, sizeof lost->m_szBuilding, "NOWHERE");
    // An assembled group puts its members at its centre, x 40. MECH_CARRIED is found there too, as
    // a mechmind of kind 2 in a member's hold.
    CMechGroup2 group;
    group.m_vCentre = CVector{40.0f, 50.0f, 0.0f};
    group.m_bAssembled = 1;
    CMech* grouped = AddMech("MECH_GROUPED", "ORG_WOLVES");
    grouped->m_pGroup = &group;
    AddMech("MECH_LYING", "ORG_WOLVES");
    // A carrier in the group holds MECH_CARRIED as a mechmind.
    CWorldMechanoid carrierMechanoid;
    SItemRec mind;
    mind.m_nKind = 2;
    std::snprintf(mind.m_szName, sizeof mind.m_szName, "MECH_CARRIED");
    mind.m_nCount = 1;
    carrierMechanoid.m_Mechanoid.m_Garbage.m_Items.push_back(mind);
    grouped->m_pMechanoid = &carrierMechanoid;
    AddMech("MECH_CARRIED", "ORG_WOLVES");
    // A group spread over the location: a member is where its glider is,
    // heading along the glider's forward axis (here turned to +x); one
    // without a glider is nowhere to be shown.
    CMechGroup2 spread;
    spread.m_vCentre = CVector{900.0f, 900.0f, 0.0f};
    spread.m_bAssembled = 0;
    CPlacedObject glider("GLIDER_SPREAD", 3, CVector{0.0f, 0.0f, 0.0f});
    // This turn about the vertical axis swaps x and z. The table expects MECH_SPREAD to head along
    // +x, with z near zero.
    CMatrix turned(1.0f);
    turned.m[0][0] = turned.m[2][2] = 0.0f;
    turned.m[0][2] = 1.0f;
    turned.m[2][0] = -1.0f;
    glider.SetMatrix(turned);
    glider.m_Frame.SetPosition(CVector{70.0f, 80.0f, 0.0f});
    CMech* member = AddMech("MECH_SPREAD", "ORG_WOLVES");
    member->m_pGroup = &spread;
    member->m_pObject = &glider;
    // A member of a spread group that has no glider is not found.
    AddMech("MECH_SPREAD_GONE", "ORG_WOLVES")->m_pGroup = &spread;

    struct SCase
    {
        const char* id;
        bool found;
        int kind;
        float x;
        float headingX; // checked where the mechanoid's own heading shows
    };
    // NaN marks cases whose heading is not checked; isnan skips them below.
    const float any = NAN;
    const SCase cases[] = {
        {"MECH_INSIDE", true, CGCMap::kInBuilding, 100.0f, any},
        {"MECH_LOST", false, -1, 0.0f, any},
        {"MECH_GROUPED", true, CGCMap::kInGroup, 40.0f, any},
        {"MECH_SPREAD", true, CGCMap::kInGroup, 70.0f, 1.0f},
        {"MECH_SPREAD_GONE", false, -1, 0.0f, any},
        {"MECH_LYING", true, CGCMap::kLying, 5.0f, any},
        {"MECH_CARRIED", true, CGCMap::kCarried, 40.0f, any},
        {"NOBODY", false, -1, 0.0f, any},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The values start at -7, so any field FindMech fails to write shows up as a mismatch.
        CVector position{-7.0f, -7.0f, -7.0f}, direction{-7.0f, -7.0f, -7.0f};
        int kind = -1;
        EXPECT_EQ(map.FindMech(c.id, &position, &direction, &kind), c.found);
        // Nothing more is checked for a mechanoid that is not found.
        if (!c.found) continue;
        EXPECT_EQ(kind, c.kind);
        EXPECT_FLOAT_EQ(position.x, c.x);
        if (!std::isnan(c.headingX))
        {
            EXPECT_FLOAT_EQ(direction.x, c.headingX);
            EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
        }
    }

    // The typed codes of the application ask the same: one fills the
    // player's hold with a mechmind of each marked mechanoid the map finds
    // nowhere; the one that convicts every clan's mechanoid to the player
    // spares the special ones (generation 5 and 6) and then shows what the
    // scripts said.
    for (const char* id : {"MECH_LOST", "NOBODY", "MECH_GROUPED", "MECH_LYING", "MECH_CARRIED"})
        m_Radar.m_MechMarks.AddUnique(id);
    // Generation 5 is one of the special generations that the convicting code spares.
    AddMech("MECH_SPECIAL", "ORG_WOLVES")->m_nGeneration = 5;
    // Records the object of each "OnTryConvict" event and each colour passed to
    // UpdateRuntimeScriptMessages, so the test can see what the typed codes did without running
    // scripts.
    class CTries : public IMMAppEvent
    {
    public:
        void OnScriptEvent(const char* object, const char* event, const char[32]) override
        {
            if (std::strcmp(event, "OnTryConvict") == 0) m_Tried.push_back(object);
        }
        void UpdateRuntimeScriptMessages(int colour) override { m_Shown.push_back(colour); }
        std::vector<std::string> m_Tried;
        std::vector<int> m_Shown;
    } tries;
    // The global event sink is swapped for the recorder and put back after the two codes run.
    IMMAppEvent* const events = g_pAppEvent;
    g_pAppEvent = &tries;
    // The player's mechanoid is on the glider only while the codes run, since they act on the
    // player.
    m_Glider.m_pMech = &m_Player;
    CMMApp app;
    app.OnTypedCode(6);
    app.OnTypedCode(5);
    m_Glider.m_pMech = nullptr;
    g_pAppEvent = events;
    const CGarbage& hold = m_Mechanoid.m_Garbage;
    // Only the marked ids that FindMech cannot place, MECH_LOST and NOBODY, get a mechmind of kind
    // 2, count 1, in the player's hold.
    EXPECT_TRUE(hold.HasGoods("MECH_LOST", 2, 1));
    EXPECT_TRUE(hold.HasGoods("NOBODY", 2, 1));
    for (const char* found : {"MECH_GROUPED", "MECH_LYING", "MECH_CARRIED"})
        EXPECT_FALSE(hold.HasGoods(found, 2, 1)) << found;
    EXPECT_NE(std::find(tries.m_Tried.begin(), tries.m_Tried.end(), "MECH_GROUPED"), tries.m_Tried.end());
    EXPECT_EQ(std::find(tries.m_Tried.begin(), tries.m_Tried.end(), "MECH_SPECIAL"), tries.m_Tried.end());
    // Exactly one message refresh happens, with colour 1.
    EXPECT_EQ(tries.m_Shown, std::vector<int>{1});
    // The group, the carrier and the glider are locals that die with this test, while the
    // mechanoids stay in the world, so the pointers to them are cleared first.
    for (CMech* m : {grouped, member, m_World.FindMech("MECH_SPREAD_GONE")})
        m->m_pGroup = nullptr;
    member->m_pObject = nullptr;
    grouped->m_pMechanoid = nullptr;
}

// With scale 1 the first vertical line is 64 pixels right of the map's left edge (12 + 64 = 76),
// lines follow every 64 pixels, and all stay left of the right edge. A scale of zero, a negative
// one or one near zero (1e-9) gives no lines in either direction.
TEST_F(MapConsole, TheGridNeedsAUsableScale)
{
    const plat::Rect map{12, 29, 500, 400};
    std::vector<int> xs, ys;
    CGCMap::GridLines(map, 0.0f, 0.0f, 1.0f, &xs, &ys);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs.front(), 12 + 64);
    EXPECT_EQ(xs[1] - xs[0], 64);
    EXPECT_LT(xs.back(), map.right);
    for (float scale : {0.0f, -1.0f, 1e-9f})
    {
        CGCMap::GridLines(map, 0.0f, 0.0f, scale, &xs, &ys);
        EXPECT_TRUE(xs.empty() && ys.empty()) << scale;
    }
}

} // namespace

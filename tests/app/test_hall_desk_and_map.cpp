// The hall's information desk and map console in the application over the
// sample tree, drawn through the real Direct3D 8 layer with the sample's
// sheets ("hall_info_desk.png", "hall_map_console.png"): under the last
// line of the desk's menu and of the map's list of marks the windows stay
// plain (a piece of the tabs' corner stood in the desk's menu, a piece of
// the cluster's grid in the map's list). The desk's "О здании" lists the
// hall's topics, and a topic opens its text on the desk's page. A new
// game's map names the hall and the tunnel.
#include "app/GameData.h"
#include "consoles/GCInfo.h"
#include "consoles/GCMap.h"
#include "menus/BigMapView.h"
#include "menus/MenuButton.h"
#include "menus/QueryMessageBox.h"
#include "menus/UIMenu.h"
#include "platform/CodePage.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/ObjectList.h"
#include "hud/radar/Radar.h"
#include "hud/radar/RadarDrawing.h"
#include "graphics/Font.h"
#include "graphics/ResourceEngine.h"
#include "script/game/TextDatabase.h"
#include "location/Location.h"
#include "tools/mksample/SampleLocation.h"
#include "world/World.h"

#include "SampleAppTest.h"
#include "menus/MenuTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

class HallDeskAndMap : public apptest::CRunningAppTest
{
protected:
    // Flies the glider up to the hall's door: the next frame opens its menu,
    // where script plays.
    void IntoTheHall(apptest::CMenuInput::Script script)
    {
        CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
        ASSERT_NE(glider, nullptr);
        auto* hall = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
        ASSERT_NE(hall, nullptr);
        apptest::PutAtTheDoor(*glider, *hall);
        m_Menus.m_Script = std::move(script);
        ASSERT_TRUE(Frame());
        m_Menus.m_Script = nullptr;
        EXPECT_EQ(m_Menus.m_nResult, CUIMenu::kResultLeave);
    }
    // The glider's menu opened on its map, drawn once into png (next to the
    // test program) and left by the exit tab: the screen's pixels, and the
    // map picture's top-left corner on the screen.
    struct SMapPicture
    {
        std::vector<std::uint32_t> px;
        std::uint32_t w = 0, h = 0;
        plat::Point origin{};
    };
    SMapPicture DrawTheMap(const std::string& png)
    {
        SMapPicture picture;
        m_Menus.m_Script = [&](IUI& screen, int pass)
        {
            auto* map = dynamic_cast<CGCMap*>(dynamic_cast<CUIMenu&>(screen).GetCurrent());
            ASSERT_NE(map, nullptr);
            if (pass == 1)
            {
                picture.px = apptest::DrawScreen(screen, png.c_str(), &picture.w, &picture.h);
                picture.origin = plat::Point{map->m_pMap->m_Rect.left + 2, map->m_pMap->m_Rect.top + 2};
            }
            if (pass >= 2) m_Menus.ClickExitTab(screen, pass, 2);
        };
        EXPECT_FALSE(m_App.RunGliderMenu(1));
        m_Menus.m_Script = nullptr;
        return picture;
    }
    // The part of a window below its last line, down to the bottom of the
    // console's picture under it (or the window's own), without the scroll
    // bar: pixels there that are not the window's plain ground (the most
    // common colour) by more than a shade.
    static int StrayPixels(const std::vector<std::uint32_t>& px, std::uint32_t w, std::uint32_t h,
                           CHTMLScrollWnd& window, int pictureTop, plat::Rect* checked)
    {
        const plat::Rect& r = window.m_Rect;
        const int top = std::max(pictureTop, window.GetDocument()->GetContentBottom() + 4);
        *checked = plat::Rect{r.left + 4, top, r.right - 20, std::min(r.bottom - 4, pictureTop + 80)};
        std::map<std::uint32_t, int> counts;
        for (int y = checked->top; y < checked->bottom && y < int(h); ++y)
            for (int x = checked->left; x < checked->right && x < int(w); ++x)
                ++counts[px[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF];
        std::uint32_t ground = 0;
        int most = 0;
        for (const auto& [colour, n] : counts)
            if (n > most) ground = colour, most = n;
        int stray = 0;
        for (const auto& [colour, n] : counts)
            for (int shift : {16, 8, 0})
                if (std::abs(int(colour >> shift & 0xFF) - int(ground >> shift & 0xFF)) > 6)
                {
                    stray += n;
                    break;
                }
        return stray;
    }
    // A click on the first link of the window whose target is target.
    static std::optional<plat::Rect> LinkRect(CHTMLWnd& window, const std::string& target)
    {
        const CHTMLObject* document = window.GetDocument();
        for (int i = 0; document && i < document->m_iStrNum; ++i)
        {
            const SHTMLElement& e = document->m_Elements[std::size_t(i)];
            if (e.Type == SHTMLElement::kLink && e.Visible && e.Kind == target)
                return plat::Rect{e.Left, e.Top, e.Right, e.Bottom};
        }
        return std::nullopt;
    }
};

TEST_F(HallDeskAndMap, UnderTheDesksMenuAndTheMapsMarksTheWindowsStayPlain)
{
    // The map is the player's already: the desk's menu ends with its
    // tickets line, above the picture the desk draws under it.
    g_GameData.GetLocInfo(g_pWorld->m_szLocationName).mapBought = 1;
    int desk = -1, map = -1;
    plat::Rect deskArea{}, mapArea{};
    IntoTheHall(
        [&](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CUIMenu*>(&screen);
            ASSERT_NE(menu, nullptr);
            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabInfo)->m_Rect, pass, 0);
            if (pass == 4)
            {
                auto* info = dynamic_cast<CGCInfo*>(menu->GetCurrent());
                ASSERT_NE(info, nullptr) << "the desk's tab did not open the desk";
                std::uint32_t w = 0, h = 0;
                const auto px = apptest::DrawScreen(screen, "hall_info_desk.png", &w, &h);
                desk = StrayPixels(px, w, h, *info->m_pMenu, info->m_Rect.bottom - 349, &deskArea);
            }
            if (pass >= 5) m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabMap)->m_Rect, pass, 5);
            if (pass == 9)
            {
                auto* console = dynamic_cast<CGCMap*>(menu->GetCurrent());
                ASSERT_NE(console, nullptr) << "the map's tab did not open the map";
                std::uint32_t w = 0, h = 0;
                const auto px = apptest::DrawScreen(screen, "hall_map_console.png", &w, &h);
                map = StrayPixels(px, w, h, *console->m_pList, console->m_Rect.bottom - 326, &mapArea);
            }
            m_Menus.ClickExitTab(screen, pass, 10);
        });
    ASSERT_GT(deskArea.bottom, deskArea.top + 20) << "the desk's menu left no room to look at";
    ASSERT_GT(mapArea.bottom, mapArea.top + 20) << "the map's list left no room to look at";
    EXPECT_EQ(desk, 0) << "a stray piece in the desk's menu";
    EXPECT_EQ(map, 0) << "a stray piece in the map's list of marks";
}

TEST_F(HallDeskAndMap, AboutTheBuildingListsTheHallsTopicsAndATopicOpensItsText)
{
    std::string topics, page;
    IntoTheHall(
        [&](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CUIMenu*>(&screen);
            ASSERT_NE(menu, nullptr);
            auto* info = dynamic_cast<CGCInfo*>(menu->GetConsole(CUIMenu::kTabInfo));
            ASSERT_NE(info, nullptr);
            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabInfo)->m_Rect, pass, 0);
            if (pass >= 4 && pass <= 6)
            {
                const auto about = LinkRect(*info->m_pMenu, "description");
                ASSERT_TRUE(about) << "the desk's menu has no \"description\" link";
                m_Menus.ClickAt(*about, pass, 4);
            }
            if (pass == 8) topics = menutest::WindowText(*info->m_pList);
            if (pass >= 8 && pass <= 10)
            {
                const auto topic = LinkRect(*info->m_pList, "INFO_HALL_ORDERS");
                ASSERT_TRUE(topic) << "the hall's orders are not among the topics: " << topics;
                m_Menus.ClickAt(*topic, pass, 8);
            }
            if (pass == 12) page = menutest::WindowText(*info->m_pPage);
            m_Menus.ClickExitTab(screen, pass, 13);
        });
    EXPECT_NE(topics.find(plat::Utf8ToCp1251("История зала")), std::string::npos) << topics;
    EXPECT_NE(topics.find(plat::Utf8ToCp1251("Заказы зала")), std::string::npos) << topics;
    EXPECT_NE(page.find(plat::Utf8ToCp1251("руду")), std::string::npos) << page;
}

// A new player's map names the hall and the tunnel before either has been
// visited: the sample's location marks both as it is entered, the tunnel
// last (the radar's target, the way out of the valley). The map lists what
// the radar marks and what the player has visited (the tunnel alone was
// listed, as the game starts at its mouth).
TEST_F(HallDeskAndMap, ANewGamesMapNamesTheHallAndTheTunnel)
{
    ASSERT_NE(g_pRadar, nullptr);
    std::vector<std::string> marks;
    for (int i = 0; i < g_pRadar->m_BuildingMarks.GetCount(); ++i)
        marks.emplace_back(g_pRadar->m_BuildingMarks[i], strnlen(g_pRadar->m_BuildingMarks[i], 32));
    EXPECT_NE(std::find(marks.begin(), marks.end(), "SAMPLE_HALL"), marks.end());
    EXPECT_NE(std::find(marks.begin(), marks.end(), "TUNNEL_EAST"), marks.end());
    auto* tunnel = g_ObjectList.FindByGameId("TUNNEL_EAST", OBJ_BUILDING);
    ASSERT_NE(tunnel, nullptr);
    ASSERT_TRUE(g_pRadar->m_bTargetSet);
    EXPECT_FLOAT_EQ(g_pRadar->m_vTarget.x, tunnel->GetPosition().x) << "the target is the tunnel";

    std::string listed;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CUIMenu*>(&screen);
        ASSERT_NE(menu, nullptr);
        auto* map = dynamic_cast<CGCMap*>(menu->GetCurrent());
        ASSERT_NE(map, nullptr) << "the map key's menu opened elsewhere";
        if (pass == 1) listed = menutest::WindowText(*map->m_pList);
        if (pass >= 2) m_Menus.ClickExitTab(screen, pass, 2);
    };
    ASSERT_FALSE(m_App.RunGliderMenu(1));
    m_Menus.m_Script = nullptr;
    EXPECT_NE(listed.find(plat::Utf8ToCp1251("Торговый зал")), std::string::npos) << listed;
    EXPECT_NE(listed.find(plat::Utf8ToCp1251("Восточный тоннель")), std::string::npos) << listed;
}

// On the map each marked building stands in its frame, the four corners
// round it, with its name in the frame's lower half, 20 pixels left of the
// frame's middle ("map_marks.png" next to the test program). The sample's
// sheet had nothing where the corners are cut from, and a piece of the
// cockpit's speed panel where the pointer was: the names stood 35 pixels
// under a dark square, away from any mark.
TEST_F(HallDeskAndMap, EachBuildingOnTheMapStandsInItsFrameWithItsName)
{
    const auto [px, w, h, origin] = DrawTheMap("map_marks.png");
    ASSERT_EQ(px.size(), std::size_t(w) * h);
    auto at = [&](int x, int y) { return px[std::size_t(y) * w + std::size_t(x)]; };
    auto amber = [](std::uint32_t c)
    { return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) < 120; };
    auto white = [](std::uint32_t c)
    { return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 220 && (c & 0xFF) > 220; };
    for (const char* id : {"SAMPLE_HALL", "TUNNEL_EAST"})
    {
        const CMMObject* building = g_ObjectList.FindByGameId(id, OBJ_BUILDING);
        ASSERT_NE(building, nullptr) << id;
        float sx = 0.0f, sy = 0.0f;
        g_pRadar->BigMapPixel(building->GetPosition(), &sx, &sy);
        const int cx = origin.x + int(sx), cy = origin.y + int(sy);
        const int s = std::max(30, int(building->m_fRadius * 0.1f * g_pRadar->m_fZoom + 0.5f)) & ~1;
        ASSERT_TRUE(cx - s > 0 && cy - s > 0 && cx + s < int(w) && cy + s < int(h)) << id;
        // Each corner: frame pixels within its 4 x 4 pixels.
        for (const auto& [ix, iy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{-1, 1}, std::pair{1, 1}})
        {
            int frame = 0;
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 4; ++dx)
                    frame += amber(at(cx + ix * (s - 1 - dx), cy + iy * (s - 1 - dy))) ? 1 : 0;
            EXPECT_GT(frame, 4) << id << ": no frame at the corner " << ix << ", " << iy;
        }
        // The name: white letters in the frame's lower half, about the
        // column 20 pixels left of the middle.
        int letters = 0;
        for (int y = cy; y < cy + s; ++y)
            for (int x = cx - 26; x < cx - 14; ++x)
                letters += white(at(x, y)) ? 1 : 0;
        EXPECT_GT(letters, 3) << id << ": no name in its frame";
    }
}

// The sample's marks stand apart on the map at its default zoom: the hall
// and the tunnel, which a new game marks, and the hall and the depot, which
// the desk's map shows. Each name, drawn in the small font as the map draws
// it (its white copy a pixel up and left of its shadow), and each frame
// stay a space's width clear of every other mark's name and frame. The
// hall and the depot stood 600 units apart: their names ran together as
// "Торговый залСклад", and the tunnel's lay over the depot's frame.
TEST_F(HallDeskAndMap, TheSamplesMarksStandApartAtTheDefaultZoom)
{
    ASSERT_NE(g_pRadar, nullptr);
    ASSERT_NE(g_pFontSmall, nullptr);
    ASSERT_NE(g_pTextDB, nullptr);
    const float zoom = g_pRadar->m_fZoom;
    EXPECT_FLOAT_EQ(zoom, 1.0f) << "a new game's map is not at its default zoom";
    const int gap = std::max(2, g_pFontSmall->TextWidth(" "));
    struct SMark
    {
        std::string id, name;
        radar::SBuildingMark mark;
    };
    std::vector<SMark> marks;
    for (const char* id : {"SAMPLE_HALL", "SAMPLE_DEPOT", "TUNNEL_EAST"})
    {
        const CMMObject* building = g_ObjectList.FindByGameId(id, OBJ_BUILDING);
        ASSERT_NE(building, nullptr) << id;
        CXAnsiString text;
        g_pTextDB->GetName(STextKey(id), text);
        ASSERT_NE(text.GetData(), nullptr) << id;
        const std::string name = text.GetData();
        // The map's pixels: zoom pixels a grid step of 10 units.
        const CVector at = building->GetPosition();
        const int s = std::max(30, int(building->m_fRadius * 0.1f * zoom + 0.5f)) & ~1;
        radar::SBuildingMark mark =
            radar::BuildingMark(int(at.x * 0.1f * zoom), int(at.y * 0.1f * zoom), s, 0,
                                g_pFontSmall->TextWidth(name.c_str()), g_pFontSmall->GetHeight(1.0f));
        // The white copy a pixel up and left of the black one.
        mark.name.left -= 1;
        mark.name.top -= 1;
        marks.push_back({id, name, mark});
    }
    const auto meet = [gap](const plat::Rect& a, const plat::Rect& b)
    {
        return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap &&
               b.top < a.bottom + gap;
    };
    for (const SMark& a : marks)
        for (const SMark& b : marks)
        {
            if (&a == &b) continue;
            const plat::Rect& n = a.mark.name;
            const plat::Rect& f = b.mark.frame;
            EXPECT_FALSE(meet(a.mark.frame, f)) << a.id << "'s frame meets " << b.id << "'s";
            EXPECT_FALSE(meet(n, f)) << a.id << "'s name (" << n.left << ", " << n.top << ", " << n.right << ", "
                                     << n.bottom << ") meets " << b.id << "'s frame (" << f.left << ", " << f.top
                                     << ", " << f.right << ", " << f.bottom << ")";
            if (&a < &b)
            {
                EXPECT_FALSE(meet(n, b.mark.name))
                    << a.id << "'s name (" << n.left << ".." << n.right << ") meets " << b.id << "'s ("
                    << b.mark.name.left << ".." << b.mark.name.right << ")";
            }
        }
}

// The player's arrow on the map points where the glider faces, for each of
// four headings: the farthest of its white pixels from their middle is its
// tip ("map_arrow_<n>.png" next to the test program).
TEST_F(HallDeskAndMap, ThePlayersArrowPointsWhereTheGliderFaces)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    // Open ground south-west of the start, away from the map's names.
    const CVector spot = SampleSpot(700.0f, 950.0f, 0.0f);
    const struct
    {
        const char* name;
        CVector forward; // on the map: x east, y south
    } headings[] = {{"north", {0.0f, -1.0f, 0.0f}},
                    {"east", {1.0f, 0.0f, 0.0f}},
                    {"south", {0.0f, 1.0f, 0.0f}},
                    {"west", {-1.0f, 0.0f, 0.0f}}};
    for (const auto& heading : headings)
    {
        SCOPED_TRACE(heading.name);
        glider->SetPosition(CVector{spot.x, spot.y, g_Location.GetHeight(spot) + 8.0f});
        glider->m_vVelocity = CVector{};
        glider->m_Frame.SetForward(heading.forward);
        const auto [px, w, h, origin] = DrawTheMap("map_arrow_" + std::string(heading.name) + ".png");
        // A frame of flight between the menus, as a player has.
        ASSERT_TRUE(Frame());
        ASSERT_EQ(px.size(), std::size_t(w) * h);
        float sx = 0.0f, sy = 0.0f;
        g_pRadar->BigMapPixel(glider->GetPosition(), &sx, &sy);
        const int cx = origin.x + int(sx), cy = origin.y + int(sy);
        ASSERT_TRUE(cx > 12 && cy > 12 && cx + 12 < int(w) && cy + 12 < int(h));
        auto white = [&](int x, int y)
        {
            const std::uint32_t c = px[std::size_t(y) * w + std::size_t(x)];
            return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
        };
        float mx = 0.0f, my = 0.0f;
        int n = 0;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                if (white(x, y)) mx += float(x), my += float(y), ++n;
        ASSERT_GT(n, 20) << "no arrow at the glider's place";
        mx /= float(n), my /= float(n);
        float far = 0.0f, tx = 0.0f, ty = 0.0f;
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x)
                if (const float d = std::hypot(float(x) - mx, float(y) - my); white(x, y) && d > far)
                    far = d, tx = float(x) - mx, ty = float(y) - my;
        // Within 30 degrees of the heading.
        EXPECT_GT((tx * heading.forward.x + ty * heading.forward.y) / far, 0.86f)
            << "the tip " << tx << ", " << ty << " from the arrow's middle";
    }
}

// The desk's map entry reads what the map costs. A new player (10000 on
// the account) finds it in red and not a link, so it names its price: the
// reason the purchase is refused (it read "Купить карту локации", and its
// click did nothing). With the money it is a link; the dialog asks the
// same price, and OK takes it and reveals the map, the entry gone.
TEST_F(HallDeskAndMap, TheMapEntryNamesThePriceItIsRefusedForAndTakes)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_TRUE(glider && glider->m_pMechanoid);
    float& money = glider->m_pMechanoid->m_Garbage.m_fMoney;
    const std::string price = std::to_string(CGCInfo::kMapPrice);
    const std::string entry = plat::Utf8ToCp1251("Купить карту: ") + price;
    std::string refused, offered, asked;
    bool linkWhenPoor = true, linkWhenRich = false;
    float before = 0.0f, after = 0.0f;
    IntoTheHall(
        [&](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CUIMenu*>(&screen);
            ASSERT_NE(menu, nullptr);
            auto* info = dynamic_cast<CGCInfo*>(menu->GetConsole(CUIMenu::kTabInfo));
            ASSERT_NE(info, nullptr);
            m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabInfo)->m_Rect, pass, 0);
            if (pass == 4)
            {
                refused = menutest::WindowText(*info->m_pMenu);
                linkWhenPoor = LinkRect(*info->m_pMenu, "map").has_value();
                money = float(CGCInfo::kMapPrice) + 5000.0f;
            }
            // The desk builds its menu again as its tab is chosen again.
            if (pass >= 5 && pass <= 8) m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabMap)->m_Rect, pass, 5);
            if (pass >= 9 && pass <= 12) m_Menus.ClickAt(menu->GetTab(CUIMenu::kTabInfo)->m_Rect, pass, 9);
            if (pass == 13)
            {
                offered = menutest::WindowText(*info->m_pMenu);
                linkWhenRich = LinkRect(*info->m_pMenu, "map").has_value();
                before = money;
            }
            if (pass >= 13 && pass <= 16 && linkWhenRich)
                m_Menus.ClickAt(*LinkRect(*info->m_pMenu, "map"), pass, 13);
            if (pass == 17 && info->m_pDialog)
                for (int i = 0; i < info->m_pDialog->m_nLines; ++i)
                    asked += info->m_pDialog->m_Lines[i] + "\n";
            if (pass >= 17 && pass <= 20 && info->m_pDialog && info->m_pDialog->m_pOK)
                m_Menus.ClickAt(info->m_pDialog->m_pOK->m_Rect, pass, 17);
            if (pass == 23)
            {
                after = money;
                offered += " | " + menutest::WindowText(*info->m_pMenu);
            }
            m_Menus.ClickExitTab(screen, pass, 24);
        });
    EXPECT_NE(refused.find(entry), std::string::npos) << refused;
    EXPECT_FALSE(linkWhenPoor) << "the map offered to a player who cannot pay";
    ASSERT_TRUE(linkWhenRich) << offered;
    EXPECT_NE(offered.find(entry), std::string::npos) << offered;
    EXPECT_NE(asked.find(price), std::string::npos) << "the dialog asks another price: " << asked;
    EXPECT_FLOAT_EQ(before - after, float(CGCInfo::kMapPrice));
    EXPECT_EQ(g_GameData.GetLocInfo(g_pWorld->m_szLocationName).mapBought, 1);
    EXPECT_EQ(offered.rfind(entry), offered.find(entry)) << "the entry stays after the purchase: " << offered;
}

} // namespace

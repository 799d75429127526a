// Flights a new player makes, played on the real application through the
// platform's input seam (fixed seed and frame time): out of the hall by its
// exit tab with the mouse moved in its menu, and by Escape, the glider
// comes out level, the sight centred; the heavy gun's keys without a heavy
// gun say nothing; a game loaded in the hall, flown east into the location's
// border zone, blows the glider up and returns to the main menu, and the
// new game started there begins in the open at the start point, not in the
// hall the loaded game was in. Without start points the glider starts
// inside the map, clear of its border zone.
#include "PlayedGame.h"
#include "common/MissingAssets.h"

#include "app/MMAppEvent.h"
#include "consoles/SaveLoadGC.h"
#include "hud/messages/Messager.h"
#include "location/Location.h"
#include "menus/DialogButton.h"
#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/UIMenu.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/SysObject.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace played_flight
{
using apptest::App;
using apptest::g_Desk;

constexpr std::uint8_t kEscapeKey = 0x01, kForwardKey = 0x11, kRightShiftKey = 0x36;
// The sample's start point of a new game (named after the hall).
constexpr CVector kStartPoint = kSampleStartSpot;

class PlayedFlight : public apptest::CPlayedAppTest
{
protected:
    static bool InFlight() { return !App().m_pDialog && g_pPlayerGlider; }
    static int Count(int type)
    {
        SPointerArray<CMMObject> list;
        g_ObjectList.GetObjectList(type, list);
        return list.count;
    }
    // Where the message panel writes its next line: it moves with every
    // line posted.
    static int MessageWritePlace()
    {
        return g_pMessager ? g_pMessager->m_Ring.m_nWrite : 0;
    }
    // Into the hall, as its door lets the glider in (the played session
    // flies through it): over once its menu runs. An entry that the game
    // cycle's start forgot (asked for while the game was still prepared)
    // is asked for again.
    static std::function<bool(int)> IntoTheHall()
    {
        return [asked = false](int) mutable
        {
            if (ScreenAs<CUIMenu>()) return true;
            if (asked && !g_MMEngine.m_bLeaveCycle && g_MMEngine.m_nExitReason != CMMApp::kExitBuilding) asked = false;
            if (!asked && InFlight() && !g_MMEngine.m_bLeaveCycle)
            {
                g_pAppEvent->OnEnterBuilding("SAMPLE_HALL");
                asked = true;
            }
            return false;
        };
    }
    // Out of the building's menu, the mouse moved about in it first, by the
    // exit tab or by Escape; over once the glider flies.
    static std::function<bool(int)> OutOfTheMenu(bool byEscape)
    {
        return [byEscape](int pass)
        {
            auto* menu = ScreenAs<CUIMenu>();
            if (!menu) return InFlight();
            if (pass < 10)
                g_Desk.MouseMove(7, 40);
            else if (byEscape)
                Press(kEscapeKey, (pass - 10) % 4);
            else
                Click(menu->GetTab(CUIMenu::kTabExit)->m_Rect, (pass - 10) % 4);
            return false;
        };
    }
    // Ten frames of flight after a building: the glider level, the sight
    // straight ahead.
    static bool LevelAfterTheBuilding(int pass)
    {
        CGliderObject* glider = g_pPlayerGlider;
        if (!InFlight()) return false;
        glider->m_Frame.UpdateAxes();
        EXPECT_LT(std::fabs(glider->ForwardAxis().z), 0.3f) << "frame " << pass << ": the glider does not face ahead";
        EXPECT_EQ(App().m_fSightH, 0.0f) << "frame " << pass;
        EXPECT_EQ(App().m_fSightV, 0.0f) << "frame " << pass << ": the menu's mouse motion steers";
        return pass >= 10;
    }
};

TEST_F(PlayedFlight, OutOfTheHallLevelNoHeavyGunSilentAndAfterADeathAtTheEdgeANewGameInTheOpen)
{
    testutil::ForgetMissingAssets();
    bool exploded = false;
    int explosions = 0;
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"into the hall", 200, IntoTheHall()},
        {"out by the exit tab, the mouse moved in the menu", 40, OutOfTheMenu(false)},
        {"level after the exit tab", 12, LevelAfterTheBuilding},
        {"the heavy gun's keys without a heavy gun", 8,
         [lines = 0](int pass) mutable
         {
             EXPECT_FALSE(g_pPlayerGlider->m_Guns[1].m_bMounted) << "the sample's start glider has a heavy gun now";
             if (pass == 0) lines = MessageWritePlace();
             if (pass < 2) Press(kRightShiftKey, pass);
             if (pass == 3 || pass == 4) g_Desk.MouseButton(1, pass == 3);
             if (pass < 6) return false;
             EXPECT_EQ(MessageWritePlace(), lines) << "the keys of a gun not fitted say nothing";
             return true;
         }},
        {"into the hall again", 40, IntoTheHall()},
        {"out by Escape, the mouse moved in the menu", 40, OutOfTheMenu(true)},
        {"level after Escape", 12, LevelAfterTheBuilding},
        {"open the pause menu", 10, OpenPauseMenu},
        {"to the main menu", 40, MenuItem(true, CMainUI::kMainMenu)},
        {"load the hall's save from the main menu", 40,
         MenuItem(false, CMainUI::kLoad,
                  [](CSaveLoadGC& panel, int pass)
                  {
                      if (pass < 4)
                          Click(panel.GetRow(0)->m_Rect, pass);
                      else
                          Click(panel.m_pLoad->m_Rect, pass - 4);
                  })},
        {"the loaded game runs in the hall's menu", 200, [](int) { return ScreenAs<CUIMenu>() != nullptr; }},
        {"out of the loaded game's hall", 40, OutOfTheMenu(false)},
        // On the tunnel's row, 80 units before the map's east border
        // zone (48 squares deep), heading east at full thrust.
        {"east into the border zone: the glider blows up, the main menu", 200,
         [&](int pass)
         {
             if (auto* menu = ScreenAs<CMainUI>(); menu && !menu->IsPause())
             {
                 g_Desk.Key(kForwardKey, false);
                 EXPECT_TRUE(exploded) << "the glider went without its explosion";
                 return true;
             }
             CGliderObject* glider = g_pPlayerGlider;
             if (!InFlight()) return false;
             if (pass == 0)
             {
                 CObjectFrame frame;
                 CVector at{float(kSampleMapQuads - 48) * 10.0f - 80.0f, kSampleTunnelSpot.y, 0.0f};
                 at.z = g_Location.GetHeight(at) + 5.0f;
                 frame.SetPosition(at);
                 frame.SetForward(CVector{1.0f, 0.0f, 0.0f});
                 // Moved by SetPosition: the glider leaves its cell's list
                 // for the new one, as a flight would take it.
                 glider->m_Frame.SetMatrix(frame.m_Matrix, false);
                 glider->SetPosition(at);
                 explosions = Count(OBJ_EXPLOSION);
                 g_Desk.Key(kForwardKey, true);
             }
             exploded = exploded || (glider->m_bDestroyed && Count(OBJ_EXPLOSION) > explosions);
             return false;
         }},
        {"new game from the main menu after the death", 60, MenuItem(false, CMainUI::kNewGame)},
        // Three seconds of play (the game's preparation reads the input
        // too): no building's menu comes up.
        {"the new game starts in the open, at the start point", 200,
         [flown = 0](int) mutable
         {
             EXPECT_EQ(ScreenAs<CUIMenu>(), nullptr) << "the new game started in a building";
             if (!InFlight()) return false;
             const CVector at = g_pPlayerGlider->GetPosition();
             if (flown == 0)
             {
                 EXPECT_LT(std::hypot(at.x - kStartPoint.x, at.y - kStartPoint.y), 30.0f);
             }
             EXPECT_EQ(App().m_nGameMode, CMMApp::kModeNewGame);
             return ++flown > 60;
         }},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_flight_failed.png");
    std::string commandLine;
    g_Random.SetState(kStartState);
    EXPECT_EQ(RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "played flight"), 0);
    EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the last step";
    EXPECT_EQ(Tree().ErrorLog(), "");
    // The sample has no death music yet; nothing else may be missing.
    std::vector<std::string> missing = testutil::UnexpectedMissingAssets();
    std::erase_if(missing, [](const std::string& miss) { return miss.rfind("music MUS_DIED_", 0) == 0; });
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// A location without start points: the glider starts over the location,
// clear of its border zone (a start there would end the game at once).
using StartWithoutStartPoints = apptest::CRunningAppTest;

TEST_F(StartWithoutStartPoints, TheGliderStartsInsideTheMapClearOfItsBorder)
{
    std::vector<CSysObject*> points;
    for (CSysObject* p : g_ObjectList.m_SysObjects)
        if (p->m_nKind == 9) points.push_back(p);
    ASSERT_FALSE(points.empty()) << "the sample has start points";
    for (CSysObject* p : points)
        p->m_nKind = 0;
    CGliderObject& glider = *g_pPlayerGlider;
    const CMatrix before = glider.m_Frame.m_Matrix;
    m_App.InitGliderOnStartPos(false, false);
    for (CSysObject* p : points)
        p->m_nKind = 9;
    // The glider of the running game moves there as an object moves (out
    // of its old cell of the location, into the new one).
    const CVector at = glider.GetPosition();
    const CMatrix placed = glider.m_Frame.m_Matrix;
    glider.m_Frame.SetMatrix(before, true);
    glider.SetPosition(at);
    glider.m_Frame.SetMatrix(placed, true);
    const float width = float(g_Location.m_nWidth - 1) * 10.0f, height = float(g_Location.m_nHeight - 1) * 10.0f;
    EXPECT_GT(std::min(at.x, at.y), 100.0f);
    EXPECT_LT(at.x, width - 100.0f);
    EXPECT_LT(at.y, height - 100.0f);
    const float armour = glider.m_pMechanoid->GetArmor(1), shield = glider.m_pMechanoid->GetShield(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(glider.m_pMechanoid->GetArmor(1), armour);
    EXPECT_EQ(glider.m_pMechanoid->GetShield(1), shield);
}

} // namespace played_flight

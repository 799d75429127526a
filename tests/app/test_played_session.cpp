// A played session: the real application, started as the program starts it
// (RunApplication) over the sample tree, is played only through the
// platform's input seam, as a player plays it: keys and mouse events in the
// player's order, one read of the application's input at a time, on a fixed
// seed and a fixed frame time. The player starts a new game from the main
// menu, flies to the hall's door (it slides open as the glider waits before
// it) and in through it; in the hall's menu buys food on the trade console,
// fits a laser in place of the blaster on the garage console, takes the
// hall's quest on the quest console and buys a ticket to the north at the
// information desk, each by clicks on the controls and links where the
// consoles show them; leaves by the exit tab, saves from the pause menu,
// quits to the main menu, loads the save (the loaded game is the saved
// one, record for record), flies to the tunnel building and in through its
// door, travels to the north (the journey ends in the north's tunnel
// building, which gives the ticket home) and home again, leaves the tunnel
// building and quits
// from the pause menu: the program ends with code 0 and nothing in
// error.log. Every step is checked by what it did to the game (money,
// cargo, the gun, the quest log, the tickets, the location).
//
// A step that fails says which it was and writes the screen it left as a
// PNG next to the test program (the path is in the failure).
//
// It is played on the player's smallest screen (800 x 600) and at the
// sample's own size (1024 x 768), headless, and at the sample's size on a
// real X11 display when one is present (DISPLAY set), where the window
// manager (or its absence) has its say.
//
// It is the longest test of the application (about a minute and a half
// under the sanitizers, on the player's smallest screen): most of it is the
// flights, a frame of the whole game each (about 900 frames, half of them
// the flight from the hall to the tunnel), and the four location loads (the
// new game, the load and the two journeys).
#include "PlayedGame.h"
#include "common/MissingAssets.h"

#include "app/GameData.h"
#include "app/GameStateDump.h"
#include "app/SavedGames.h"
#include "consoles/GCClan.h"
#include "consoles/GCGarage.h"
#include "consoles/GCInfo.h"
#include "consoles/GCQuest.h"
#include "consoles/GCTrade.h"
#include "consoles/GCTunnel.h"
#include "consoles/SaveLoadGC.h"
#include "foundation/ClassFactory.h"
#include "foundation/InputDevice.h"
#include "graphics/PngWriter.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "location/Environment.h"
#include "menus/DialogButton.h"
#include "menus/MainMenuButton.h"
#include "menus/ControlList.h"
#include "menus/QueryMessageBox.h"
#include "menus/CountSelector.h"
#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/UIMenu.h"
#include "platform/Window.h"
#include "platform/dinput/ScriptedInputSource.h"
#include "script/MMScriptManager.h"
#include "script/game/TextDatabase.h"
#include "script/game/QuestLog.h"
#include "society/MechGroup.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "foundation/MemStream.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/Camera.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Where the glider waits for a building's door to open: this far before
// the middle of the entry zone (the door slides open for a glider that
// comes within ten units of it, and is five units further on).
constexpr float kDoorWait = 30.0f;
constexpr std::uint8_t kEscape = 0x01, kEnter = 0x1C, kForward = 0x11, kBrake = 0x2D, kLeft = 0xCB, kRight = 0xCD,
                       kHome = 0xC7, kNought = 0x0B;

using apptest::App;
using apptest::g_Desk;
using apptest::SStep;

// Every machine's record by its id but the player's, whose glider is made
// only after the load.
std::map<std::string, std::vector<std::uint8_t>> MachineRecords()
{
    std::map<std::string, std::vector<std::uint8_t>> records;
    for (CMech* mech : g_pWorld->m_Mechs)
    {
        if (mech == g_pWorld->GetPlayerMech()) continue;
        CMemStream stream;
        stream.Allocate(4096);
        mech->SaveToStream(stream);
        records[mech->m_szId].assign(stream.m_pData, stream.m_pData + stream.m_nPosition);
    }
    return records;
}

// The saves the menus ask for are the application's own; the game as it
// was saved and as the load put it in place are kept for the comparison.
class CWatchedSaves : public ISavedGames
{
public:
    bool SaveGame(const char* file, const char* caption, const char* extra) override
    {
        g_pSavedGames = nullptr;
        const bool saved = App().SaveGame(file, caption, extra);
        if (saved)
        {
            m_SavedFile = file;
            if (g_pPlayerGlider) m_SavedAt = g_pPlayerGlider->GetPosition();
            m_Saved = DumpGameState();
            m_SavedMachines = MachineRecords();
        }
        g_pSavedGames = this;
        return saved;
    }
    bool LoadGame(const char* file, bool headerOnly) override
    {
        g_pSavedGames = nullptr;
        const bool loaded = App().LoadGame(file, headerOnly);
        if (loaded && !headerOnly)
        {
            m_Loaded = DumpGameState();
            m_LoadedMachines = MachineRecords();
        }
        g_pSavedGames = this;
        return loaded;
    }
    std::vector<std::string> m_Saved, m_Loaded;
    std::string m_SavedFile;
    CVector m_SavedAt;
    std::map<std::string, std::vector<std::uint8_t>> m_SavedMachines, m_LoadedMachines;
};

// The screens the session is played on: the player's smallest and the
// sample's own size on the headless display, and the sample's own size on a
// real X11 display where one is present.
struct SPlayedScreen
{
    const char* name;
    int width, height;
    bool x11;
};
const SPlayedScreen kPlayedScreens[] = {
    {"Smallest", 800, 600, false},
    {"SampleSize", 1024, 768, false},
    {"SampleSizeOnX11", 1024, 768, true},
};

class PlayedSession : public apptest::CPlayedAppTest, public ::testing::WithParamInterface<SPlayedScreen>
{
protected:
    void SetUp() override
    {
        const SPlayedScreen& screen = GetParam();
        const char* display = std::getenv("DISPLAY");
        const bool x11 = screen.x11 && display && *display;
        if (x11)
        {
            const char* driver = std::getenv("SDL_VIDEODRIVER");
            m_savedDriver = driver ? std::optional<std::string>(driver) : std::nullopt;
            m_bDriverSet = true;
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        apptest::CPlayedAppTest::SetUp();
        if (screen.x11 && !x11) GTEST_SKIP() << "no X11 display (DISPLAY is not set)";
        if (m_bSampleSettings)
            ASSERT_NE(Tree().ReadText("Data/CONFIG/cfg.ini").find("OutsideSave=1"), std::string::npos)
                << "the sample does not allow saving in flight";
        else
            AllowSavingOutside();
        testutil::ForgetMissingAssets();
        // The sample's cfg.ini says 1024 x 768; the menus lay themselves
        // out for whichever size the game runs at.
        std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
        for (const char* setting : {"ScreenWidth=1024", "ScreenHeight=768"})
        {
            const std::size_t at = cfg.find(setting);
            ASSERT_NE(at, std::string::npos) << setting;
            const bool width = setting[6] == 'W';
            cfg.replace(at, std::strlen(setting),
                        std::string(width ? "ScreenWidth=" : "ScreenHeight=") +
                            std::to_string(width ? screen.width : screen.height));
        }
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
    }
    void TearDown() override
    {
        g_pSavedGames = nullptr;
        apptest::CPlayedAppTest::TearDown();
        if (m_bDriverSet)
        {
            if (m_savedDriver)
                setenv("SDL_VIDEODRIVER", m_savedDriver->c_str(), 1);
            else
                unsetenv("SDL_VIDEODRIVER");
        }
    }
    std::optional<std::string> m_savedDriver;
    bool m_bDriverSet = false;
    // The sample's own settings as they are (saving in flight included).
    bool m_bSampleSettings = false;

    // Starts the program on the steps given to Play: it ends with code 0
    // after the last step, nothing in error.log and nothing missing.
    void RunTheSession()
    {
        std::string commandLine;
        g_Random.SetState(kStartState);
        const int code = RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "played session");
        EXPECT_EQ(code, 0);
        // The last step ends the program: no read of the input comes after it.
        EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the session's last step";
        EXPECT_EQ(Tree().ErrorLog(), "");
        EXPECT_EQ(testutil::UnexpectedMissingAssets(), std::vector<std::string>{}) << "asked for and not in the sample";
    }

    // ---- what the player sees ----
    static bool InFlight() { return !App().m_pDialog && gametest::g_GameDriver.GetPlayerGlider(); }
    static CGliderObject* Glider() { return g_pPlayerGlider; }
    // ---- what the player does ----
    // The keys of a flight towards the point: a turn key while the point
    // is off the nose, forward held while it is nearly ahead (thrust, when
    // false, leaves the glider to coast); true once the glider is within
    // reach of it.
    bool FlyTowards(const CVector& to, float reach, bool thrust = true)
    {
        CGliderObject* glider = Glider();
        if (!glider) return false;
        const CVector at = glider->GetPosition();
        const CVector nose = glider->ForwardAxis();
        const float dx = to.x - at.x, dy = to.y - at.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        m_fOff = std::atan2(nose.x * dy - nose.y * dx, nose.x * dx + nose.y * dy);
        const bool far = distance > reach;
        // On the map (x east, y south), the Left key turns the nose
        // anticlockwise.
        // A held key turns at twice the steering response and the turn
        // runs on after it is let go, so that no whole frame of a key turns
        // less than about 20 degrees: a small turn is a tap, held for the
        // share of a frame that turns the glider that far (below a third
        // of a frame, the turn is in proportion to the share), the next
        // one once the last has run out. A large turn holds the key and
        // lets it go early by what the dying rate still turns.
        const float response = glider->m_fSteeringResponse, rate = std::fabs(glider->m_vSteps.x);
        const float speed = glider->m_vVelocity.Length();
        const float factor = speed >= 50.0f ? 150.0f / (speed + 100.0f) : 1.0f;
        const float k = std::log(1e8f), settledGain = 2.837f;
        const float wholeFrame = settledGain * response * kStep * factor;
        const float off = std::fabs(m_fOff);
        const std::uint8_t key = m_fOff > 0.0f ? kRight : kLeft;
        if (far && off < 0.5f)
        {
            Hold(kRight, false);
            Hold(kLeft, false);
            if (off > 0.04f && rate < 0.05f * response && m_uRead != m_uLastRead)
            {
                const float share = std::min(off / wholeFrame, 0.33f);
                const auto held =
                    std::max<std::uint32_t>(1, std::uint32_t(std::lround(share * float(m_uRead - m_uLastRead))));
                g_Desk.Key(key, true, m_uRead - held);
                g_Desk.Key(key, false, m_uRead);
            }
        }
        else
        {
            const float coast =
                (rate > response ? 2.0f * response * std::log(rate / response) / k + response / k : rate / k) * factor;
            Hold(kRight, far && m_fOff > coast);
            Hold(kLeft, far && m_fOff < -coast);
        }
        Hold(kForward, far && thrust && std::fabs(m_fOff) < 0.6f);
        return !far;
    }
    void Hold(std::uint8_t key, bool down)
    {
        if (m_Held[key] == down) return;
        m_Held[key] = down;
        g_Desk.Key(key, down);
    }
    void LetGo() override
    {
        for (int key = 0; key < 256; ++key)
            Hold(std::uint8_t(key), false);
    }
    // To a building's door: round the building first when the glider is
    // beside or behind it, then to a point before the door, the glider
    // braked and turned to face the door, then at a walk up to the door,
    // where it waits; over once the door stands open.
    std::function<bool(int)> ToTheDoor(const char* id)
    {
        return [this, id, phase = 0](int) mutable
        {
            // Come in at once (the door open already, the glider too fast
            // to stop before it): the next step finds the menu there.
            if (ScreenAs<CUIMenu>())
            {
                LetGo();
                return true;
            }
            auto* building = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(id, OBJ_BUILDING));
            if (!building || !Glider() || Screen()) return false;
            // The middle of the doorway's entry zone.
            const CVector door = building->GetEntrancePoint(0);
            const CVector before = gametest::FromTheDoor(*building, door, 70.0f);
            const CVector at = Glider()->GetPosition();
            const gametest::SDoorPlace place = gametest::AtTheDoor(*building, door, at);
            const float speed = Glider()->m_vVelocity.Length();
            if (phase == 0)
            {
                // Beside or behind the building: out to the side of it first.
                const CVector side =
                    gametest::FromTheDoor(*building, door, 70.0f, place.across < 0.0f ? -100.0f : 100.0f);
                if (place.out > 30.0f || std::fabs(place.across) > 100.0f || FlyTowards(side, 20.0f))
                    phase = 1;
            }
            if (phase == 1)
            {
                // Slower as the point comes near, braked from a fast
                // approach: a glider that comes at it faster than its turn
                // can follow circles round it.
                const float left = std::hypot(before.x - at.x, before.y - at.y);
                Hold(kBrake, left < 60.0f && speed > 12.0f);
                if (FlyTowards(before, 6.0f, left > 60.0f || speed < 8.0f)) phase = 2;
            }
            // On the door's line: a point on it a little ahead.
            const CVector ahead = gametest::FromTheDoor(*building, door, place.out - 25.0f);
            if (phase == 2)
            {
                FlyTowards(ahead, 0.0f, false);
                Hold(kBrake, true);
                if (speed < 3.0f && std::fabs(m_fOff) < 0.04f)
                {
                    Hold(kBrake, false);
                    phase = 3;
                }
            }
            // Forward only while slow, slower at the end; braked at the door.
            const float toDoor = place.out - kDoorWait;
            if (phase == 3) FlyTowards(ahead, 0.0f, speed < (toDoor > 15.0f ? 16.0f : 5.0f) && toDoor > 0.0f);
            if (phase == 3 && toDoor <= 0.0f)
            {
                LetGo();
                Hold(kBrake, true);
                if (building->m_nDoorState == CBuildingObject::kOpen && speed < 1.0f)
                {
                    LetGo();
                    return true;
                }
            }
            return false;
        };
    }
    // From before the open door at a walk through the doorway, kept on the
    // door's line, until the building's menu runs.
    std::function<bool(int)> InThroughTheDoor(const char* id)
    {
        return [this, id](int)
        {
            if (ScreenAs<CUIMenu>())
            {
                LetGo();
                return true;
            }
            auto* building = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(id, OBJ_BUILDING));
            if (!building || !Glider() || Screen()) return false;
            const CVector door = building->GetEntrancePoint(0);
            const CVector at = Glider()->GetPosition();
            Hold(kBrake, false);
            const float out = gametest::AtTheDoor(*building, door, at).out;
            FlyTowards(gametest::FromTheDoor(*building, door, out - 25.0f), 0.0f,
                       Glider()->m_vVelocity.Length() < 8.0f);
            return false;
        };
    }

    // ---- the building's menu, as the player sees it ----
    // A place to click on the screen, null while the screen does not show
    // it, or a key to press instead; what names it in a failure.
    struct STarget
    {
        const char* what;
        std::function<std::optional<plat::Rect>(CUIMenu&)> where;
        std::uint8_t key = 0;
    };
    static STarget Key(const char* what, std::uint8_t key) { return {what, {}, key}; }
    static STarget Tab(CUIMenu::ETab tab)
    {
        return {"a tab", [tab](CUIMenu& menu) -> std::optional<plat::Rect>
                {
                    CMenuButton* button = menu.GetTab(tab);
                    if (!button || !button->m_bVisible) return std::nullopt;
                    return button->m_Rect;
                }};
    }
    template <typename Console> static Console* ConsoleOf(CUIMenu& menu, CUIMenu::ETab tab)
    {
        return dynamic_cast<Console*>(menu.GetConsole(tab));
    }
    // A click on the first link holding part in one of the information
    // desk's windows (window: the desk's member that holds it).
    static auto InfoLink(auto window, std::string part)
    {
        return [window, part](CUIMenu& menu)
        {
            auto* info = ConsoleOf<CGCInfo>(menu, CUIMenu::kTabInfo);
            return LinkIn(info ? (info->*window).get() : nullptr, part);
        };
    }
    // The first link shown in the window whose target holds part.
    static std::optional<plat::Rect> LinkIn(const CHTMLWnd* window, const std::string& part)
    {
        const CHTMLObject* document = window ? window->GetDocument() : nullptr;
        if (!document) return std::nullopt;
        for (int i = 0; i < document->m_iStrNum; ++i)
        {
            const SHTMLElement& e = document->m_Elements[std::size_t(i)];
            if (e.Visible && e.Type == SHTMLElement::kLink && e.Right > e.Left &&
                e.Kind.find(part) != std::string::npos && e.Top >= document->m_Rect[1] &&
                e.Bottom <= document->m_Rect[3])
                return plat::Rect{e.Left, e.Top, e.Right, e.Bottom};
        }
        return std::nullopt;
    }
    // Clicks in the building's menu, one every four passes, each where the
    // screen shows its target at that pass; then done, until it says the
    // step is over.
    std::function<bool(int)> InTheMenu(std::vector<STarget> clicks, std::function<bool(CUIMenu&)> done)
    {
        return [clicks = std::move(clicks), done = std::move(done), at = std::optional<plat::Rect>()](int pass) mutable
        {
            auto* menu = ScreenAs<CUIMenu>();
            if (!menu)
            {
                ADD_FAILURE() << "the building's menu is not on the screen";
                return false;
            }
            const std::size_t click = std::size_t(pass / 4);
            if (click >= clicks.size()) return done(*menu);
            if (clicks[click].key)
            {
                Press(clicks[click].key, pass % 4);
                return false;
            }
            if (pass % 4 == 0) at = clicks[click].where(*menu);
            if (!at)
            {
                ADD_FAILURE() << "click " << click + 1 << ": " << clicks[click].what << " is not on the screen";
                return false;
            }
            Click(*at, pass % 4);
            return false;
        };
    }
    static CMechanoid& Player() { return *Glider()->m_pMechanoid; }
    static float Money() { return Player().m_Garbage.m_fMoney; }
    static std::int32_t Cargo(const char* goods)
    {
        std::int32_t n = 0;
        for (const SItemRec& e : Player().m_Garbage.m_Items)
            if (std::strcmp(e.m_szName, goods) == 0) n += e.m_nCount;
        return n;
    }
    static std::uint32_t Tickets(const char* location)
    {
        const SLocInfo* info = g_GameData.FindLocInfo(location);
        return info ? info->tickets : 0;
    }
    static std::string Location() { return g_pWorld ? g_pWorld->m_szLocationName : ""; }
    // The missiles the player has: the stock and what the guns hold (a
    // building's menu moves the guns' into the stock while it runs).
    static std::uint32_t Missiles()
    {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < Player().m_nMissileCount; ++i)
            n += Player().m_Missiles[i].m_nCount;
        for (int mount : {2, 3})
            n += std::uint32_t(Glider()->m_Guns[mount].m_fAmmo);
        return n;
    }
    static std::string Gun(int mount)
    {
        const CGliderObject* glider = Glider();
        if (!glider || !glider->m_Guns[mount].m_bMounted) return "";
        const char* name = g_GunManager.GetName(glider->m_Guns[mount].m_Key.Index());
        return name ? name : "";
    }
    // In the tunnel building from, through its tunnel console to the
    // location: its line in the list, then the journey's link; over once
    // the journey has come out there, in the menu of the tunnel building
    // arrival (a journey ends in the destination's tunnel building).
    std::function<bool(int)> Journey(const char* from, const char* to, const char* arrival)
    {
        return [from, to, arrival,
                send = InTheMenu({Tab(CUIMenu::kTabTunnel),
                                  {"the destination's line",
                                   [to](CUIMenu& menu)
                                   {
                                       std::string link = "Loc";
                                       for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
                                           if (std::strcmp(g_GameData.m_LocInfo.data[i].location, to) == 0)
                                               link += std::to_string(i);
                                       auto* tunnel = ConsoleOf<CGCTunnel>(menu, CUIMenu::kTabTunnel);
                                       return LinkIn(tunnel ? tunnel->GetList() : nullptr, link);
                                   }},
                                  {"the journey's link",
                                   [](CUIMenu& menu)
                                   {
                                       auto* tunnel = ConsoleOf<CGCTunnel>(menu, CUIMenu::kTabTunnel);
                                       return LinkIn(tunnel ? tunnel->GetText() : nullptr, "sendto");
                                   }}},
                                 [](CUIMenu&) { return false; }),
                left = false](int pass) mutable
        {
            auto* menu = ScreenAs<CUIMenu>();
            if (menu && !left && std::strcmp(menu->GetBuildingName(), from) == 0)
            {
                send(pass);
                return false;
            }
            left = true;
            return menu && std::strcmp(menu->GetBuildingName(), arrival) == 0 && Location() == to;
        };
    }
    // Out of the building's menu by its exit tab: over once the glider flies.
    std::function<bool(int)> OutByTheExitTab()
    {
        return [leave = InTheMenu({Tab(CUIMenu::kTabExit)}, [](CUIMenu&) { return false; })](int pass) mutable
        {
            if (ScreenAs<CUIMenu>()) return leave(pass);
            return InFlight();
        };
    }
    bool m_Held[256] = {};
    float m_fOff = 0.0f;
    CWatchedSaves m_Saves;
};

// The dump's lines of the world's own records but the machines' (world
// true), or the lines outside the world's records.
std::vector<std::string> WorldPart(std::vector<std::string> dump, bool world)
{
    std::erase_if(dump,
                  [world](const std::string& line)
                  {
                      if (line.rfind("world MECH", 0) == 0) return true;
                      return (line.rfind("world ", 0) == 0) != world;
                  });
    return dump;
}

// The dump's lines that start with prefix (or, keep false, the others).
std::vector<std::string> Lines(std::vector<std::string> dump, const char* prefix, bool keep = true)
{
    std::erase_if(dump, [&](const std::string& line) { return (line.rfind(prefix, 0) == 0) != keep; });
    return dump;
}

TEST_P(PlayedSession, IntoTheHallTradeRefitQuestTicketsASaveALoadTheTunnelAndBack)
{
    g_pSavedGames = &m_Saves;
    // What the hall's consoles were before each deal.
    float money = 0.0f;
    std::uint32_t missiles = 0;
    std::int32_t food = 0;

    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"fly to the hall's door", 400, ToTheDoor("SAMPLE_HALL")},
        {"into the hall through its door", 200, InThroughTheDoor("SAMPLE_HALL")},
        {"buy food on the trade console", 30,
         InTheMenu({{"the trade tab",
                     [&](CUIMenu& menu)
                     {
                         money = Money();
                         food = Cargo("TOV_FOOD");
                         return Tab(CUIMenu::kTabTrade).where(menu);
                     }},
                    // Ten of them: the count field's least, then a nought.
                    Key("Home on the count", kHome),
                    Key("0 on the count", kNought),
                    {"the buy button",
                     [](CUIMenu& menu) -> std::optional<plat::Rect>
                     {
                         auto* trade = ConsoleOf<CGCTrade>(menu, CUIMenu::kTabTrade);
                         if (!trade || !trade->IsBuyOpen()) return std::nullopt;
                         return trade->GetBuyButton()->m_Rect;
                     }}},
                   [&](CUIMenu&)
                   {
                       EXPECT_EQ(Cargo("TOV_FOOD"), food + 10) << "not the ten units of food in the hold";
                       EXPECT_LT(Money(), money) << "the food was not paid for";
                       return true;
                   })},
        {"fit a laser in place of the blaster on the garage console", 40,
         InTheMenu({{"the garage tab",
                     [&](CUIMenu& menu)
                     {
                         money = Money();
                         EXPECT_EQ(Gun(0), "GUN_BLASTER");
                         return Tab(CUIMenu::kTabGarage).where(menu);
                     }},
                    {"the weapons filter",
                     [](CUIMenu& menu) -> std::optional<plat::Rect>
                     {
                         auto* garage = ConsoleOf<CGCGarage>(menu, CUIMenu::kTabGarage);
                         if (!garage) return std::nullopt;
                         return garage->m_apFilters[2]->m_Rect;
                     }},
                    {"the laser in the stock",
                     [](CUIMenu& menu) -> std::optional<plat::Rect>
                     {
                         auto* garage = ConsoleOf<CGCGarage>(menu, CUIMenu::kTabGarage);
                         CControlList* list = garage ? garage->m_pGoodsList : nullptr;
                         for (int i = 0; list && i < list->GetItemCount(); ++i)
                             if (list->GetItem(i)->m_bVisible &&
                                 std::strcmp(list->GetItem(i)->m_szName, "GUN_LASER") == 0)
                                 return list->GetItem(i)->m_Rect;
                         return std::nullopt;
                     }},
                    {"the garage's buy button",
                     [](CUIMenu& menu) -> std::optional<plat::Rect>
                     {
                         auto* garage = ConsoleOf<CGCGarage>(menu, CUIMenu::kTabGarage);
                         if (!garage || !garage->m_pBuyButton->m_bEnabled) return std::nullopt;
                         return garage->m_pBuyButton->m_Rect;
                     }}},
                   [&](CUIMenu&)
                   {
                       EXPECT_EQ(Gun(0), "GUN_LASER");
                       EXPECT_LT(Money(), money) << "the laser was not paid for";
                       return true;
                   })},
        {"take the hall's quest on the quest console", 30,
         InTheMenu({Tab(CUIMenu::kTabQuest),
                    {"the quest's offer",
                     [](CUIMenu& menu)
                     {
                         auto* quest = ConsoleOf<CGCQuest>(menu, CUIMenu::kTabQuest);
                         return LinkIn(quest ? quest->GetQuestList() : nullptr, "OnQuest(Q_SAMPLE_HALL_OFFER)");
                     }}},
                   [](CUIMenu& menu)
                   {
                       auto* quest = ConsoleOf<CGCQuest>(menu, CUIMenu::kTabQuest);
                       const CHTMLObject* page = quest && quest->GetPage() ? quest->GetPage()->GetDocument() : nullptr;
                       EXPECT_TRUE(page && page->FindBlock("Q_SAMPLE_HALL_BRIEF") >= 0) << "no briefing";
                       const SQuestRecord* taken = g_pQuestLog ? g_pQuestLog->FindQuest("Q_SAMPLE_HALL") : nullptr;
                       EXPECT_TRUE(taken && taken->IsOpen()) << "the quest is not in the quest log";
                       return true;
                   })},
        {"buy a ticket to the north at the information desk", 40,
         InTheMenu({{"the information tab",
                     [&](CUIMenu& menu)
                     {
                         money = Money();
                         return Tab(CUIMenu::kTabInfo).where(menu);
                     }},
                    {"the tickets' item", InfoLink(&CGCInfo::m_pMenu, "tickets")},
                    {"the north's offer", InfoLink(&CGCInfo::m_pList, "ticket(north)")},
                    {"buy a ticket", InfoLink(&CGCInfo::m_pPage, "buy")}},
                   [&](CUIMenu&)
                   {
                       EXPECT_EQ(Tickets("north"), 1u);
                       EXPECT_NEAR(Money(), money - float(CGCInfo::kTicketPrice), 1.0f);
                       // The player's tickets list it.
                       EXPECT_TRUE(InfoLink(&CGCInfo::m_pList, "loc(north)")(*ScreenAs<CUIMenu>()).has_value());
                       return true;
                   })},
        {"out of the hall by the exit tab", 20, OutByTheExitTab()},
        {"open the pause menu", 10, OpenPauseMenu},
        {"save from the pause menu", 40,
         MenuItem(true, CMainUI::kSave, [&](CSaveLoadGC& panel, int pass) { Click(panel.m_pSave->m_Rect, pass); })},
        {"the save is written", 5,
         [&](int)
         {
             if (!InFlight()) return false;
             EXPECT_FALSE(m_Saves.m_Saved.empty()) << "nothing was saved: " << Tree().ErrorLog();
             return true;
         }},
        {"open the pause menu again", 10, OpenPauseMenu},
        {"quit to the main menu", 40, MenuItem(true, CMainUI::kMainMenu)},
        {"load from the main menu", 40,
         MenuItem(false, CMainUI::kLoad,
                  [&](CSaveLoadGC& panel, int pass)
                  {
                      // The session's save by its row, not by the first
                      // row: the list orders saves by their time in steps of
                      // four seconds, and the hall's autosave, made within
                      // the same step on a quick machine, lists above it.
                      const CSaveRow* row = nullptr;
                      for (int i = 0; i < panel.GetRowCount() && !row; ++i)
                          if (panel.GetRow(i)->m_sFile == m_Saves.m_SavedFile) row = panel.GetRow(i);
                      EXPECT_NE(row, nullptr) << "no row lists " << m_Saves.m_SavedFile;
                      if (!row) return;
                      if (pass < 4)
                          Click(row->m_Rect, pass);
                      else
                          Click(panel.m_pLoad->m_Rect, pass - 4);
                  })},
        {"the loaded game is the saved one", 200,
         [&](int)
         {
             if (!InFlight()) return false;
             EXPECT_EQ(App().m_nGameMode, CMMApp::kModeSavedGame);
             // Loaded in the application that saved it, over the game
             // played before, the save comes back whole: the world's
             // records as the load put them in place (by the first frame
             // the caching pass of the game's start has run the world for
             // eight frame times), every machine as saved (none gone into
             // a building by a loaded group's first move), and the rest as
             // the player finds it.
             EXPECT_EQ(FirstDifference(WorldPart(m_Saves.m_Saved, true), WorldPart(m_Saves.m_Loaded, true)), "");
             for (const auto& [id, record] : m_Saves.m_SavedMachines)
                 EXPECT_EQ(m_Saves.m_LoadedMachines[id], record) << "machine " << id;
             EXPECT_EQ(m_Saves.m_LoadedMachines.size(), m_Saves.m_SavedMachines.size());
             // The environment as the load put it in place: the sun's glare
             // follows the camera's view, which the load sets anew behind
             // the glider.
             EXPECT_EQ(FirstDifference(Lines(m_Saves.m_Saved, "ENV"), Lines(m_Saves.m_Loaded, "ENV")), "");
             EXPECT_EQ(FirstDifference(Lines(WorldPart(m_Saves.m_Saved, false), "ENV", false),
                                       Lines(WorldPart(DumpGameState(), false), "ENV", false)),
                       "");
             EXPECT_LT((Glider()->GetPosition() - m_Saves.m_SavedAt).Length(), 1.0f) << "not back where it was saved";
             // What the hall's consoles did came back with it.
             EXPECT_EQ(Gun(0), "GUN_LASER");
             EXPECT_GT(Cargo("TOV_FOOD"), 0);
             EXPECT_EQ(Tickets("north"), 1u);
             // The application's own saved games from here on: the
             // journeys store the location and carry the player's
             // mechanoid through them.
             g_pSavedGames = nullptr;
             money = Money();
             missiles = Missiles();
             return true;
         }},
        {"fly to the tunnel's door", 900, ToTheDoor("TUNNEL_EAST")},
        {"into the tunnel building through its door", 200, InThroughTheDoor("TUNNEL_EAST")},
        {"through the tunnel to the north", 200, Journey("TUNNEL_EAST", "north", "TUNNEL_NORTH")},
        {"in the north with the laser, the food and the money", 1,
         [&](int)
         {
             EXPECT_EQ(Gun(0), "GUN_LASER");
             EXPECT_EQ(Cargo("TOV_FOOD"), 10);
             EXPECT_NEAR(Money(), money, 5.0f);
             EXPECT_EQ(Tickets("north"), 0u) << "the journey took the ticket";
             EXPECT_EQ(Tickets("sample"), 1u) << "the north's tunnel gives the ticket home";
             EXPECT_EQ(Missiles(), missiles) << "the journey changed the missiles (and the hold's weight)";
             EXPECT_EQ(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING), nullptr);
             return true;
         }},
        {"through the tunnel home", 200, Journey("TUNNEL_NORTH", "sample", "TUNNEL_EAST")},
        {"home with the laser, the food and the money, the tickets used", 1,
         [&](int)
         {
             EXPECT_EQ(Gun(0), "GUN_LASER");
             EXPECT_EQ(Cargo("TOV_FOOD"), 10);
             EXPECT_NEAR(Money(), money, 5.0f);
             EXPECT_EQ(Tickets("sample"), 0u);
             EXPECT_EQ(Missiles(), missiles) << "the journeys changed the missiles (and the hold's weight)";
             EXPECT_NE(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING), nullptr);
             return true;
         }},
        {"out of the tunnel building by the exit tab", 20, OutByTheExitTab()},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_session_failed.png");
    RunTheSession();
}

// A new game's way to the clan console: at the first game hour the
// hourly script arms the depot's yard; the player flies into the yard,
// where the merchants give the depot to the player's clan, then to the
// depot's door, in through it and opens the clan console, leaves and quits.
// Disabled: the depot becomes the clan's, but its door never opens before
// the waiting glider (the step "fly to the depot's door" runs out), so the
// clan console is not reached by playing yet.
TEST_P(PlayedSession, TheDepotGivenAtTheFirstHourOpensTheClanConsole)
{
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        // The hour's script arms the depot's yard on the first game hour;
        // the session does not wait the game's minutes for it: the clock
        // is moved to just before the hour, which turns within a frame.
        {"the first game hour turns", 10,
         [&, hour = -1](int) mutable
         {
             if (!InFlight()) return false;
             if (hour < 0)
             {
                 hour = int(g_Environment.m_fTime);
                 const float wait = float(hour + 1) - g_Environment.m_fTime - 0.0005f;
                 g_Environment.m_fTime += wait;
                 g_Environment.m_fDays += wait / 24.0f;
                 return false;
             }
             if (int(g_Environment.m_fTime) == hour) return false;
             bool yard = false;
             for (int i = 0; i < g_ObjectList.m_nSensors; ++i)
                 yard = yard || std::strcmp(g_ObjectList.GetSensor(i)->target, "DEPOT_YARD") == 0;
             EXPECT_TRUE(yard) << "no sensor waits in the depot's yard at " << g_Environment.m_fTime
                               << " (the second mission "
                               << (g_pMMScriptManager && g_pMMScriptManager->CheckVar("M2.GET") ? "began before"
                                                                                               : "has not begun")
                               << ")";
             return true;
         }},
        // The yard's sensor is round the depot: flying to its door the
        // player reaches the yard, and the merchants give the depot to the
        // player's clan.
        {"into the depot's yard, where the depot becomes the player's clan's", 900,
         [&](int)
         {
             auto* building = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_DEPOT", OBJ_BUILDING));
             if (!building || !Glider()) return false;
             const CVector door = building->GetEntrancePoint(0);
             FlyTowards(gametest::FromTheDoor(*building, door, 60.0f), 20.0f);
             const SBuildingRecord* depot = g_pWorld ? g_pWorld->FindBuilding("SAMPLE_DEPOT") : nullptr;
             if (!depot || std::strcmp(depot->owner, CGameData::kPlayerOrg) != 0) return false;
             LetGo();
             return true;
         }},
        {"fly to the depot's door", 900, ToTheDoor("SAMPLE_DEPOT")},
        {"into the depot through its door", 200, InThroughTheDoor("SAMPLE_DEPOT")},
        {"the clan console in the depot's menu", 12,
         InTheMenu({Tab(CUIMenu::kTabClan)},
                   [](CUIMenu& menu)
                   {
                       EXPECT_NE(ConsoleOf<CGCClan>(menu, CUIMenu::kTabClan), nullptr);
                       EXPECT_EQ(menu.GetConsole(CUIMenu::kTabClan), menu.GetCurrent()) << "not in front";
                       return true;
                   })},
        // A clan without a name asks for one; the scripted desk types no
        // letters, so the box is put off with its cancel button.
        {"the clan's name put off", 40,
         [&](int pass)
         {
             auto* menu = ScreenAs<CUIMenu>();
             auto* clan = menu ? ConsoleOf<CGCClan>(*menu, CUIMenu::kTabClan) : nullptr;
             if (!clan) return false;
             CQueryMessageBox* box = clan->m_pClanNameBox.get();
             if (!box || menu->m_pPopup != static_cast<CGroupControl*>(box)) return true;
             if (box->m_pCancel) Click(box->m_pCancel->m_Rect, pass % 4);
             return false;
         }},
        {"out of the depot by the exit tab", 20, OutByTheExitTab()},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_depot_failed.png");
    RunTheSession();
}


// The tour: what a player meets beyond the session's route, played through
// the same seam at the sample's own size with the sample's own settings
// (saving in flight among them). At the start point the player opens the
// command menu with the grave accent and the requests (2), where the call
// for help (1) says nothing without a target; turns to the nearest glider
// of the sample's clan and picks it with Tab, and 1 calls for help (the
// line is said in the message panel, the menu closes); looks through the
// cockpit (F1), from behind (F2) and from the orbit (F3), firing the light
// gun and a rocket in each; flies into the hall and clicks every tab of its
// menu, then into the garage and every tab of its menu; outside the garage
// saves from the pause menu by mouse, flies on and loads that save from the
// pause menu by mouse (the glider is back where it was saved); flies south
// to the map's edge (carried over the hills most of the way), whose border
// destroys the glider; the game ends in the
// main menu, where a new game starts at the start point again; quits. The
// program ends with code 0, nothing in error.log and nothing missing.
//
// Some 900 frames, most of them the flights (to the hall, round the
// garage and in at its door, and the last 300 units to the map's edge's
// burn), and four location loads (two new games, the load, the
// program's start): under the sanitizers 228 s on a machine running three
// times more work than it has cores.
class PlayedTour : public PlayedSession
{
protected:
    static constexpr std::uint8_t kGrave = 0x29, kOne = 0x02, kTwo = 0x03, kThree = 0x04, kFour = 0x05,
                                  kFive = 0x06, kSix = 0x07, kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kLeftCtrl = 0x1D,
                                  kRocket = 0x13, kRun = 0x2A, kTab = 0x0F;

    PlayedTour() { m_bSampleSettings = true; }

    // The nearest glider of the world's machines (one of the sample clan's
    // guards or its patrol), null when none is alive.
    static CGliderObject* NearestGlider()
    {
        SPointerArray<CMMObject> gliders;
        g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
        CGliderObject* nearest = nullptr;
        float best = 0.0f;
        for (int i = 0; i < gliders.count; ++i)
        {
            auto* g = dynamic_cast<CGliderObject*>(gliders.items[i]);
            if (!g || g == Glider() || !g->m_pMech || !g->m_bActive) continue;
            const float d = (g->GetPosition() - Glider()->GetPosition()).Length();
            if (!nearest || d < best) nearest = g, best = d;
        }
        return nearest;
    }
    // The nose turned towards the nearest glider, then Tab while it is
    // nearly ahead: over once the glider has a target.
    std::function<bool(int)> TargetAGlider()
    {
        return [this, pressed = -1](int pass) mutable
        {
            if (!InFlight()) return false;
            if (Glider()->m_pTarget && pressed < 0)
            {
                LetGo();
                return true;
            }
            CGliderObject* nearest = NearestGlider();
            if (!nearest) return false;
            FlyTowards(nearest->GetPosition(), 0.0f, false);
            if (pressed >= 0)
            {
                if (pass == pressed + 1) g_Desk.Key(kTab, false);
                if (pass > pressed + 1) pressed = -1;
            }
            else if (std::fabs(m_fOff) < 0.2f)
            {
                g_Desk.Key(kTab, true);
                pressed = pass;
            }
            return false;
        };
    }
    // How many lines of the message panel hold the text of the player's
    // order (menu * 10 + command).
    static int OrderSaid(int order)
    {
        char key[16];
        std::snprintf(key, sizeof key, "MSG_PLAYER_%d", order);
        CXAnsiString line;
        EXPECT_TRUE(g_pTextDB && g_pTextDB->GetText(STextKey(key), line)) << key;
        const std::vector<std::string> lines = PanelLines();
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l)
                                 { return !line.IsEmpty() && l.find(line.GetText()) != std::string::npos; }));
    }
    // A key of the command menu: the items the cockpit lights at the level
    // it is pressed at are those of lit (none checked when empty); two reads
    // on, the menu stands at level, and an order, when given, was said.
    static std::function<bool(int)> CommandKey(std::uint8_t key, std::vector<bool> lit, int level, int order = 0)
    {
        return [key, lit = std::move(lit), level, order, from = -1, said = 0](int pass) mutable
        {
            if (from < 0)
            {
                if (!InFlight()) return false;
                from = pass;
                if (order) said = OrderSaid(order);
                for (std::size_t i = 0; i < lit.size(); ++i)
                    EXPECT_EQ(g_pRenderer->m_bCommandLit[i], lit[i])
                        << "item " << i + 1 << " of level " << g_pRenderer->m_nCommandLevel;
            }
            const int at = pass - from;
            if (at < 2)
            {
                Press(key, at);
                return false;
            }
            if (at < 3) return false;
            EXPECT_EQ(App().m_nCommandMenu, level) << "the menu's level after the key";
            if (order)
            {
                EXPECT_EQ(OrderSaid(order), said + 1) << "the order was not said";
            }
            return true;
        };
    }

    // The key pressed in flight, then, two reads on, what it did checked.
    static std::function<bool(int)> KeyInFlight(std::uint8_t key, std::function<void()> check)
    {
        return [key, check = std::move(check), from = -1](int pass) mutable
        {
            if (from < 0)
            {
                if (!InFlight()) return false;
                from = pass;
            }
            const int at = pass - from;
            if (at < 2)
            {
                Press(key, at);
                return false;
            }
            if (at < 3) return false;
            check();
            return true;
        };
    }
    // The view's key, then the light gun held for eight frames (a shot
    // leaves: the time since the gun's last shot starts again), then a
    // rocket (one fewer in the hold and the launcher).
    std::function<bool(int)> ViewAndFire(std::uint8_t key, int mode)
    {
        return [this, key, mode, shots = 0, since = 0.0f, rockets = 0u](int pass) mutable
        {
            if (!InFlight()) return false;
            const CGun& gun = Glider()->m_Guns[0];
            if (pass < 2)
            {
                Press(key, pass);
                return false;
            }
            if (pass == 2)
            {
                EXPECT_EQ(g_CameraMode, mode) << "the view's key did not set its camera mode";
                since = gun.m_fSinceShot;
                Hold(kLeftCtrl, true);
                return false;
            }
            if (pass < 11)
            {
                if (gun.m_fSinceShot < since) ++shots;
                since = gun.m_fSinceShot;
                return false;
            }
            if (pass == 11)
            {
                Hold(kLeftCtrl, false);
                EXPECT_GT(shots, 0) << "the light gun did not fire";
                rockets = Missiles();
                Hold(kRocket, true);
                return false;
            }
            if (pass == 12)
            {
                Hold(kRocket, false);
                return false;
            }
            if (pass < 15) return false;
            EXPECT_EQ(Missiles() + 1, rockets) << "not one rocket fired";
            EXPECT_EQ(g_CameraMode, mode) << "the firing changed the view";
            return true;
        };
    }
    // Every tab the building's menu shows but the exit, clicked one after
    // the other: each brings its console to the front. The tabs clicked go
    // into seen.
    static std::function<bool(int)> EveryTab(std::vector<int>* seen)
    {
        return [seen, tab = 0, from = 0](int pass) mutable
        {
            auto* menu = ScreenAs<CUIMenu>();
            if (!menu)
            {
                ADD_FAILURE() << "the building's menu is not on the screen";
                return false;
            }
            auto shown = [menu](int t)
            {
                const CMenuButton* button = menu->GetTab(CUIMenu::ETab(t));
                return button && button->m_bVisible;
            };
            const int at = pass - from;
            if (at == 0)
            {
                while (tab < CUIMenu::kTabExit && !shown(tab)) ++tab;
                if (tab == CUIMenu::kTabExit) return true;
            }
            if (at < 4)
            {
                Click(menu->GetTab(CUIMenu::ETab(tab))->m_Rect, at);
                return false;
            }
            const CGMenu* console = menu->GetConsole(CUIMenu::ETab(tab));
            EXPECT_NE(console, nullptr) << "tab " << tab << " has no console";
            EXPECT_EQ(menu->GetCurrent(), console) << "tab " << tab << " did not bring its console to the front";
            EXPECT_TRUE(console && console->m_bVisible) << "tab " << tab << "'s console is not shown";
            EXPECT_EQ(menu->m_pPopup, nullptr) << "tab " << tab << " left a question open";
            seen->push_back(tab);
            ++tab;
            from = pass + 1;
            return false;
        };
    }
    // The message panel's lines, each its elements' texts run together.
    static std::vector<std::string> PanelLines()
    {
        std::vector<std::string> lines;
        CHTMLObjectView* doc = g_pMessager ? g_pMessager->GetDocument() : nullptr;
        for (int i = 0; doc && i < doc->GetBlockCount(); ++i)
        {
            const SHTMLBlock& block = doc->GetBlocks()[i];
            std::string line;
            for (int e = block.first; e <= block.last; ++e)
                line += doc->m_Elements[std::size_t(e)].Text;
            lines.push_back(line);
        }
        return lines;
    }
    // The saved games in the tree's SAVES folder.
    std::vector<std::string> SaveFiles()
    {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Tree().Path() / "SAVES", error))
            if (entry.path().extension() == ".sav") files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_P(PlayedTour, CommandMenuViewsAndFireEveryTabASaveAndLoadByMouseADeathAndANewGame)
{
    CVector start, savedAt;
    std::vector<std::string> savesBefore;
    std::string saved;
    std::vector<int> hallTabs, garageTabs;
    auto atTheStart = [&](bool first)
    {
        return [&, first](int)
        {
            if (!InFlight()) return false;
            EXPECT_FALSE(Player().IsKilled());
            if (first)
                start = Glider()->GetPosition();
            else
                EXPECT_LT(std::hypot(Glider()->GetPosition().x - start.x, Glider()->GetPosition().y - start.y), 2.0f)
                    << "the new game did not start at the start point";
            return true;
        };
    };
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"in flight at the start point", 100, atTheStart(true)},
        {"the grave accent opens the command menu", 10, CommandKey(kGrave, {}, 0)},
        {"2: the requests to the neighbours", 10, CommandKey(kTwo, {false, true, false}, 2)},
        {"1 without a target: nothing is said, the menu stays", 10,
         [step = CommandKey(kOne, {false, false, false}, 2), said = -1](int pass) mutable
         {
             if (said < 0) said = OrderSaid(21);
             const bool over = step(pass);
             if (over)
             {
                 EXPECT_EQ(OrderSaid(21), said);
             }
             return over;
         }},
        {"a glider of the sample's clan targeted (Tab)", 300, TargetAGlider()},
        {"1 with a target: the call for help is said", 10, CommandKey(kOne, {true, true, true}, -1, 21)},
        {"the cockpit view (F1), firing", 20, ViewAndFire(kF1, 6)},
        {"the follow view (F2), firing", 20, ViewAndFire(kF2, 0)},
        {"the orbit view (F3), firing", 20, ViewAndFire(kF3, 1)},
        {"fly to the hall's door", 400, ToTheDoor("SAMPLE_HALL")},
        {"into the hall through its door", 200, InThroughTheDoor("SAMPLE_HALL")},
        {"every tab of the hall's menu", 80, EveryTab(&hallTabs)},
        {"out of the hall by the exit tab", 20, OutByTheExitTab()},
        // The garage lies south of the hall: round its west side first,
        // to come at its door from the south.
        {"fly round the garage's west side", 300,
         [&](int)
         {
             auto* garage = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_GARAGE", OBJ_BUILDING));
             if (!garage || !Glider()) return false;
             const CVector door = garage->GetEntrancePoint(0);
             return FlyTowards(gametest::FromTheDoor(*garage, door, 70.0f) + CVector{-150.0f, 0.0f, 0.0f},
                               30.0f);
         }},
        {"fly to the garage's door", 600, ToTheDoor("SAMPLE_GARAGE")},
        {"into the garage through its door", 200, InThroughTheDoor("SAMPLE_GARAGE")},
        {"every tab of the garage's menu", 80, EveryTab(&garageTabs)},
        {"out of the garage by the exit tab", 20, OutByTheExitTab()},
        {"open the pause menu", 10,
         [&](int pass)
         {
             if (pass == 0) savesBefore = SaveFiles();
             return OpenPauseMenu(pass);
         }},
        {"save from the pause menu by mouse", 40,
         MenuItem(true, CMainUI::kSave, [&](CSaveLoadGC& panel, int pass) { Click(panel.m_pSave->m_Rect, pass); })},
        {"the save is written", 5,
         [&](int)
         {
             if (!InFlight()) return false;
             savedAt = Glider()->GetPosition();
             const std::vector<std::string> now = SaveFiles();
             for (const std::string& file : now)
                 if (std::find(savesBefore.begin(), savesBefore.end(), file) == savesBefore.end()) saved = file;
             EXPECT_EQ(now.size(), savesBefore.size() + 1) << "not one new save: " << Tree().ErrorLog();
             return true;
         }},
        {"fly on, away from the save", 60,
         [&](int pass)
         {
             // Out along the way the garage's door faces, away from it.
             auto* garage = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_GARAGE", OBJ_BUILDING));
             if (!garage) return false;
             FlyTowards(gametest::FromTheDoor(*garage, garage->GetEntrancePoint(0), 1000.0f), 0.0f);
             if (pass < 59) return false;
             LetGo();
             EXPECT_GT((Glider()->GetPosition() - savedAt).Length(), 30.0f);
             return true;
         }},
        {"open the pause menu again", 10, OpenPauseMenu},
        {"load the save from the pause menu by mouse", 60,
         MenuItem(true, CMainUI::kLoad,
                  [&](CSaveLoadGC& panel, int pass)
                  {
                      int row = -1;
                      for (int i = 0; i < panel.GetRowCount() && row < 0; ++i)
                          if (std::filesystem::path(panel.GetRow(i)->m_sFile).filename().string() == saved) row = i;
                      if (row < 0)
                      {
                          ADD_FAILURE() << "the load list does not offer the save " << saved;
                          return;
                      }
                      if (pass < 4)
                          Click(panel.GetRow(row)->m_Rect, pass);
                      else
                          Click(panel.m_pLoad->m_Rect, pass - 4);
                  })},
        {"back where it was saved", 300,
         [&](int)
         {
             if (!InFlight()) return false;
             EXPECT_EQ(App().m_nGameMode, CMMApp::kModeSavedGame);
             EXPECT_LT((Glider()->GetPosition() - savedAt).Length(), 3.0f) << "not back where it was saved";
             return true;
         }},
        // The edge lies some 10,000 units south of the settlement, the best
        // part of a minute at full speed: the glider is carried over the
        // hills to 300 units short of the edge's burn first.
        {"fly south to the map's edge, whose border destroys the glider", 900,
         [&, carried = false](int) mutable
         {
             if (!Glider()) return false;
             if (Player().IsKilled())
             {
                 LetGo();
                 return true;
             }
             const float edge = float(g_Location.m_nHeight - 1) * 10.0f;
             if (!carried)
             {
                 CVector at = Glider()->GetPosition();
                 at.y = edge - 480.0f - 300.0f;
                 at.z = g_Location.GetHeight(at) + 15.0f;
                 Glider()->SetPosition(at);
                 carried = true;
             }
             FlyTowards(CVector{Glider()->GetPosition().x, edge + 100.0f, 0.0f}, 0.0f);
             Hold(kRun, true);
             return false;
         }},
        {"the game ends in the main menu", 400,
         [](int)
         {
             auto* menu = ScreenAs<CMainUI>();
             return menu && !menu->IsPause();
         }},
        {"a new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"at the start point again", 100, atTheStart(false)},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_tour_failed.png");
    RunTheSession();
    // The consoles the README promises in each.
    auto has = [](const std::vector<int>& tabs, CUIMenu::ETab tab)
    { return std::find(tabs.begin(), tabs.end(), int(tab)) != tabs.end(); };
    for (CUIMenu::ETab tab : {CUIMenu::kTabQuest, CUIMenu::kTabTrade, CUIMenu::kTabMap, CUIMenu::kTabLog,
                              CUIMenu::kTabGarage, CUIMenu::kTabInfo})
        EXPECT_TRUE(has(hallTabs, tab)) << "the hall's menu has no tab " << tab;
    EXPECT_TRUE(has(garageTabs, CUIMenu::kTabGarage)) << "the garage's menu has no garage tab";
}

// Every new game starts alike: at the start point, at rest, facing the
// hall's door, whether it is the program's first, the one after a death,
// the one after the pause menu's way to the main menu or the one after a
// load (F5, F9). Before each way out the player flies a turn with the
// throttle open, as a player does; the death is the map's edge's (a
// wreck with no one to blame) at its far corner, come while the keys are
// held, and a guard's shot, whose wreck the death's view watches while the
// mouse moves until Escape; in the main menu after each death the keys are
// let go and the mouse roams before New game. Each start is read half a
// second after the game is in flight with no key held (what the menu, a
// held key or a turn left behind has acted by then): its place, its
// heading and its speed. Not later: the sample's guards set off from their
// road corner over the start in the first two seconds, and the one that
// rams the glider at rest depends on the game's random draws, not on the
// way the game was started.
TEST_P(PlayedTour, EveryNewGameStartsAtTheStartPointAtRestFacingTheHallsDoor)
{
    struct SStart
    {
        const char* after;
        CVector at, nose;
        float speed = 0.0f, across = 0.0f; // across: the speed over the ground
        float offTheDoor = 0.0f; // radians between the nose and the way to the hall's door
    };
    std::vector<SStart> starts;
    // In flight, then 10 reads (0.5 s) with nothing held: the start as it
    // stands.
    auto readTheStart = [&](const char* after)
    {
        return [&, after, from = -1](int pass) mutable
        {
            if (!InFlight()) return false;
            if (from < 0) from = pass;
            if (pass - from < 10) return false;
            Glider()->m_Frame.UpdateAxes();
            auto* hall =
                dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
            EXPECT_NE(hall, nullptr);
            if (!hall) return true;
            const CVector at = Glider()->GetPosition(), nose = Glider()->ForwardAxis();
            const CVector way = hall->GetEntrancePoint(0) - at;
            const float off = std::atan2(nose.x * way.y - nose.y * way.x, nose.x * way.x + nose.y * way.y);
            const CVector v = Glider()->m_vVelocity;
            starts.push_back(SStart{after, at, nose, v.Length(), std::hypot(v.x, v.y), off});
            return true;
        };
    };
    // A turn with the throttle open: W and Left held for 30 reads, kept
    // held when hold is true.
    auto flyATurn = [this](bool hold)
    {
        return [this, hold](int pass)
        {
            Hold(kForward, true);
            Hold(kLeft, true);
            if (pass < 30) return false;
            if (!hold) LetGo();
            return true;
        };
    };
    // After a death, in the main menu: every key let go, then the mouse
    // moved by (dx, dy) for 30 reads.
    auto backInTheMainMenu = [this](int dx, int dy)
    {
        return [this, dx, dy, from = -1](int pass) mutable
        {
            auto* menu = ScreenAs<CMainUI>();
            if (!menu || menu->IsPause()) return false;
            LetGo();
            if (from < 0) from = pass;
            g_Desk.MouseMove(dx, dy);
            return pass - from >= 30;
        };
    };
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the first start", 200, readTheStart("the program's start")},
        {"a turn, W and Left held", 40, flyATurn(true)},
        {"at the map's far corner the edge's burn wrecks the glider, the keys held", 200,
         [placed = false](int) mutable
         {
             if (!InFlight()) return false;
             if (Player().IsKilled()) return true;
             if (!placed)
             {
                 // In the burn, where the location's last square meets its
                 // edge, far from the start.
                 const CVector corner{float(g_Location.m_nWidth - 1) * 10.0f - 10.0f,
                                      float(g_Location.m_nHeight - 1) * 10.0f - 10.0f, 0.0f};
                 Glider()->SetPosition(CVector{corner.x, corner.y, g_Location.GetHeight(corner) + 15.0f});
                 placed = true;
             }
             return false;
         }},
        {"the game ends in the main menu, where the keys are let go", 400, backInTheMainMenu(25, 6)},
        {"a new game after the death", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the start after the death", 200, readTheStart("a death")},
        {"a turn before a guard's shot", 40, flyATurn(true)},
        {"a guard's shot wrecks the glider, the keys held", 10,
         [](int)
         {
             if (!InFlight()) return false;
             SPointerArray<CMMObject> gliders;
             g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
             CMMObject* guard = nullptr;
             for (int i = 0; i < gliders.count && !guard; ++i)
                 if (gliders.items[i] != Glider()) guard = gliders.items[i];
             EXPECT_NE(guard, nullptr);
             Glider()->Damage(1e9f, Glider()->GetPosition(), 1, guard, -1, 666);
             return true;
         }},
        {"the death's view follows the guard, the mouse moved, until Escape", 100,
         [](int pass)
         {
             g_Desk.MouseMove(7, -3);
             if (pass < 40) return false;
             return Press(kEscape, pass - 40);
         }},
        {"the game ends in the main menu again, where the keys are let go", 400,
         backInTheMainMenu(-20, 9)},
        {"a new game after the guard's shot", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the start after the guard's shot", 200, readTheStart("a guard's shot")},
        {"a turn before the pause menu", 40, flyATurn(false)},
        {"the pause menu", 10, OpenPauseMenu},
        {"its main menu", 40, MenuItem(true, CMainUI::kMainMenu)},
        {"a new game from there", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the start after the pause menu", 200, readTheStart("the pause menu")},
        {"a turn before the save", 40, flyATurn(false)},
        {"F5 saves", 4, [](int pass) { return Press(0x3F, pass); }},
        {"a turn before the load", 40, flyATurn(false)},
        {"F9 loads", 4, [](int pass) { return Press(0x43, pass); }},
        {"in flight in the loaded game", 300,
         [](int)
         {
             return InFlight() && App().m_nGameMode == CMMApp::kModeSavedGame;
         }},
        {"the pause menu of the loaded game", 10, OpenPauseMenu},
        {"its main menu again", 40, MenuItem(true, CMainUI::kMainMenu)},
        {"a new game after the load", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the start after the load", 200, readTheStart("a load")},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_starts_failed.png");
    RunTheSession();
    ASSERT_EQ(starts.size(), 5u);
    const SStart& first = starts.front();
    for (const SStart& s : starts)
    {
        SCOPED_TRACE(std::string("the start after ") + s.after);
        EXPECT_LT((s.at - first.at).Length(), 0.5f) << "out of place";
        const float turned = std::atan2(s.nose.x * first.nose.y - s.nose.y * first.nose.x,
                                        s.nose.x * first.nose.x + s.nose.y * first.nose.y);
        EXPECT_LT(std::fabs(turned) * 57.29578f, 0.5f) << "turned by " << turned * 57.29578f << " degrees";
        // It settles from its start height: the same fall each time, and
        // nothing across the ground.
        EXPECT_NEAR(s.speed, first.speed, 0.05f) << "not at rest as the first";
        EXPECT_LT(s.across, 0.1f) << "not at rest";
        EXPECT_LT(std::fabs(s.offTheDoor) * 57.29578f, 2.0f)
            << "the hall's door " << s.offTheDoor * 57.29578f << " degrees off the nose";
    }
}

// A new game at five frames a second, as on a slow machine, left alone for
// half a minute: the glider waits where it started, at rest and facing the
// hall's door, and no glider of the world comes near enough to touch it. In front of the
// hall's door, where the start lay before, the gliders leaving the hall,
// the guards about their corner and the clans' fights crossed the start,
// and one knocked a new glider at rest away within the half minute. Then
// W alone, held, flies it in through the hall's door.
TEST_P(PlayedTour, ANewGameAtFiveFramesASecondWaitsHalfAMinuteUntouchedThenWAloneFliesIn)
{
    m_fStep = 0.2f;
    CVector first;
    float nearest = 1e9f;
    std::string nearestName;
    float offTheDoor = 0.0f, moved = 0.0f, across = 0.0f;
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"half a minute at the start with nothing held", 200,
         [&, from = -1](int pass) mutable
         {
             if (!InFlight()) return false;
             if (from < 0)
             {
                 from = pass;
                 first = Glider()->GetPosition();
             }
             if (CGliderObject* other = NearestGlider())
             {
                 // The gap between the two hulls' spheres.
                 const float d = (other->GetPosition() - Glider()->GetPosition()).Length() - other->m_fRadius -
                                 Glider()->m_fRadius;
                 if (d < nearest) nearest = d, nearestName = other->m_pMech->m_szId;
             }
             if (pass - from < 150) return false;
             Glider()->m_Frame.UpdateAxes();
             auto* hall = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
             EXPECT_NE(hall, nullptr);
             if (!hall) return true;
             const CVector at = Glider()->GetPosition();
             const CVector nose = Glider()->ForwardAxis();
             const CVector way = hall->GetEntrancePoint(0) - at;
             offTheDoor = std::atan2(nose.x * way.y - nose.y * way.x, nose.x * way.x + nose.y * way.y);
             moved = std::hypot(at.x - first.x, at.y - first.y);
             across = std::hypot(Glider()->m_vVelocity.x, Glider()->m_vVelocity.y);
             return true;
         }},
        {"W alone held, in through the hall's door", 60,
         [this](int)
         {
             if (ScreenAs<CUIMenu>())
             {
                 LetGo();
                 return true;
             }
             Hold(kForward, true);
             return false;
         }},
        {"out by the exit tab", 60, OutByTheExitTab()},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "played_slow_start_failed.png");
    RunTheSession();
    // Passing traffic may come by at some tens of units (how near depends on
    // where the world's pilots are when the game starts); none comes within
    // ten of touching.
    EXPECT_GT(nearest, 10.0f) << nearestName << " came near";
    EXPECT_LT(moved, 0.5f) << "moved over the ground";
    EXPECT_LT(across, 0.1f) << "not at rest";
    EXPECT_LT(std::fabs(offTheDoor) * 57.29578f, 2.0f) << "the hall's door " << offTheDoor * 57.29578f
                                                        << " degrees off the nose";
}

// The command menu played: a glider of the sample's clan targeted with Tab,
// every item the cockpit lights acts when its number key is pressed (opens
// its submenu, or has the order said and closes the menu), and a grey one
// does nothing. The sample's player has too little money for a buy-out and
// its scripts convict nobody: the test gives the money and moves the
// target's group into the player's clan, as a conviction would, to reach
// the orders that need them.
TEST_P(PlayedTour, EveryLitItemOfTheCommandMenuActs)
{
    float price = 0.0f, money = 0.0f;
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"in flight", 100, [](int) { return InFlight(); }},
        {"a glider of the sample's clan targeted (Tab)", 300, TargetAGlider()},
        {"` opens the menu", 10, CommandKey(kGrave, {}, 0)},
        {"1 is grey with no group under command", 10, CommandKey(kOne, {false, true, true}, 0)},
        {"2 opens the requests", 10, CommandKey(kTwo, {false, true, true}, 2)},
        {"1: help", 10, CommandKey(kOne, {true, true, true}, -1, 21)},
        {"` again", 10, CommandKey(kGrave, {}, 0)},
        {"2 again", 10, CommandKey(kTwo, {}, 2)},
        {"2: attack my target", 10, CommandKey(kTwo, {true, true, true}, -1, 22)},
        {"` once more", 10, CommandKey(kGrave, {}, 0)},
        {"2 once more", 10, CommandKey(kTwo, {}, 2)},
        {"3: keep off", 10, CommandKey(kThree, {true, true, true}, -1, 23)},
        {"` for the target's group", 10, CommandKey(kGrave, {}, 0)},
        {"3 opens the word to the target's group", 10, CommandKey(kThree, {false, true, true}, 3)},
        {"1 is grey: the target is of another clan", 10, CommandKey(kOne, {false, false, true, true, false}, 3)},
        {"2 is grey: the buy-out costs more than the player has", 10,
         CommandKey(kTwo, {false, false, true, true, false}, 3)},
        {"3: provoke", 10, CommandKey(kThree, {false, false, true, true, false}, -1, 33)},
        {"` 3 again", 10, CommandKey(kGrave, {}, 0)},
        {"3 again", 10, CommandKey(kThree, {}, 3)},
        {"4: drive off", 10, CommandKey(kFour, {false, false, true, true, false}, -1, 34)},
        {"the player earns the buy-out's price", 1,
         [&](int)
         {
             auto* target = dynamic_cast<CGliderObject*>(Glider()->m_pTarget);
             EXPECT_TRUE(target && target->m_pMech) << "the target is gone";
             if (!target || !target->m_pMech) return true;
             price = target->m_pMech->GetConvictPrice(0, true);
             EXPECT_GT(price, Money()) << "the sample's player could afford the buy-out already";
             Player().m_Garbage.m_fMoney = price + 1000.0f;
             money = Money();
             return true;
         }},
        {"` for the buy-out", 10, CommandKey(kGrave, {}, 0)},
        {"3 for the buy-out", 10, CommandKey(kThree, {}, 3)},
        {"2: the buy-out", 10,
         [&, step = CommandKey(kTwo, {false, true, true, true, false}, -1, 32)](int pass) mutable
         {
             if (!step(pass)) return false;
             EXPECT_NEAR(Money(), money - price, 0.5f) << "the buy-out's price was not paid";
             return true;
         }},
        {"the target's group joins the player's clan", 1,
         [](int)
         {
             // What the sample's scripts would do on the buy-out's
             // conviction (the world's AssignMechToOrg).
             auto* target = dynamic_cast<CGliderObject*>(Glider()->m_pTarget);
             CMechGroup2* group = target ? GetMechGroup(target->m_pMech) : nullptr;
             EXPECT_NE(group, nullptr) << "the target has no group";
             for (int i = 0; group && i < group->GetMemberCount(); ++i)
                 std::memcpy(group->GetMember(i)->m_szOrg, Glider()->m_pMech->m_szOrg, sizeof group->m_szOrg);
             if (group)
             {
                 std::memcpy(group->m_szOrg, Glider()->m_pMech->m_szOrg, sizeof group->m_szOrg);
                 group->m_pOrg = g_pWorld->FindOrganization(group->m_szOrg);
             }
             return true;
         }},
        {"` for the own clan's group", 10, CommandKey(kGrave, {}, 0)},
        {"3 for the own clan's group", 10, CommandKey(kThree, {}, 3)},
        {"1: take it under command", 10, CommandKey(kOne, {true, false, false, false, true}, -1, 31)},
        {"the groups' run marks the command", 20,
         [](int) { return InFlight() && g_pPlayerGroup && g_pPlayerGroup->m_bCommanded; }},
        {"` with a group under command", 10, CommandKey(kGrave, {}, 0)},
        {"1 opens the orders to own groups", 10, CommandKey(kOne, {true, true, true}, 1)},
        {"1: follow me", 10, CommandKey(kOne, {true, true, true, true, true, true}, -1, 11)},
        {"` 1 for 2", 10, CommandKey(kGrave, {}, 0)},
        {"1 for 2", 10, CommandKey(kOne, {}, 1)},
        {"2: attack", 10, CommandKey(kTwo, {true, true, true, true, true, true}, -1, 12)},
        {"` 1 for 3", 10, CommandKey(kGrave, {}, 0)},
        {"1 for 3", 10, CommandKey(kOne, {}, 1)},
        {"3: stop following", 10, CommandKey(kThree, {true, true, true, true, true, true}, -1, 13)},
        {"` 1 for 4", 10, CommandKey(kGrave, {}, 0)},
        {"1 for 4", 10, CommandKey(kOne, {}, 1)},
        {"4: hold fire", 10, CommandKey(kFour, {true, true, true, true, true, true}, -1, 14)},
        {"` 1 for 5", 10, CommandKey(kGrave, {}, 0)},
        {"1 for 5", 10, CommandKey(kOne, {}, 1)},
        {"5: fire at will", 10, CommandKey(kFive, {true, true, true, true, true, true}, -1, 15)},
        {"` 1 for 6", 10, CommandKey(kGrave, {}, 0)},
        {"1 for 6", 10, CommandKey(kOne, {}, 1)},
        {"6: leave me", 10, CommandKey(kSix, {true, true, true, true, true, true}, -1, 16)},
        {"` 3 for 5", 10, CommandKey(kGrave, {}, 0)},
        {"3 for 5", 10, CommandKey(kThree, {}, 3)},
        // "Leave me" freed the group: the player may take one under command
        // again.
        {"5: the target's self-destruction", 10, CommandKey(kFive, {true, false, false, false, true}, -1, 35)},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "command_menu_failed.png");
    RunTheSession();
}

} // namespace

namespace
{

INSTANTIATE_TEST_SUITE_P(OnEachScreen, PlayedSession, ::testing::ValuesIn(kPlayedScreens),
                         [](const ::testing::TestParamInfo<SPlayedScreen>& info) { return info.param.name; });
// The tour at the sample's own size, headless.
INSTANTIATE_TEST_SUITE_P(AtTheSampleSize, PlayedTour, ::testing::Values(kPlayedScreens[1]),
                         [](const ::testing::TestParamInfo<SPlayedScreen>& info) { return info.param.name; });

// Two starts of the application in one process, as the played session makes
// them: a game that the first start left (its window closed in play) is not
// taken for the second start's location, whose frames before a game are
// the empty engine frames.
using ApplicationRestart = apptest::CSteppedAppTest;

TEST_F(ApplicationRestart, TheSecondStartFindsNoLocationOfTheFirst)
{
    {
        apptest::CSampleApp first;
        ASSERT_TRUE(StartGame(first, "first start"));
        Tick();
        ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, nullptr));
        first.Done();
    }
    apptest::CSampleApp second;
    std::string commandLine;
    ASSERT_TRUE(second.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "second start"))
        << Tree().ErrorLog();
    gametest::g_GameDriver.Attach(&second);
    EXPECT_FALSE(gametest::g_GameDriver.IsEntered());
    Tick();
    second.Render(true);
    const std::vector<std::uint32_t> pixels = gfxtest::ReadFrontBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[pixels.size() / 2] & 0xFFFFFFu, 0x182838u) << "not the empty frame of no location";
    second.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

} // namespace

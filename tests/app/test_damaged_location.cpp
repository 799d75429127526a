// A location whose files are damaged, entered as the player enters it: a new
// game from the main menu, and a journey through the sample's tunnel to the
// second location. Each file of a location (its map, objects file and radar
// map) cut in half and cut after its header. A map that cannot be entered
// ends the new game in the main menu and the journey back in the location
// it left (its state and the player's mechanoid as they were, arrived at in
// its tunnel); the others are entered with what they still hold. Nothing
// crashes, the error log names the damaged file, and the game that follows
// plays its frames until the player leaves for the main menu.
#include "app/GameData.h"
#include "consoles/GCTunnel.h"
#include "location/Location.h"
#include "menus/UIMenu.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

// The menus as the test scripts them; in flight, the game ends after a few
// frames as the pause menu's "main menu" ends it, noting where the player
// flew and with how much money.
class CFlyThenLeave : public apptest::CMenuInput
{
public:
    static constexpr int kFrames = 3;

    CFlyThenLeave(const CMMApp& app, std::function<void()> clock)
        : CMenuInput(app, std::move(clock)), m_rApp(app)
    {
    }
    int Update() override
    {
        const int result = CMenuInput::Update();
        const bool flying = !m_rApp.m_pDialog && g_pPlayerGlider && g_pWorld && g_Location.m_nCellsX > 0;
        if (flying && !g_MMEngine.m_bLeaveCycle && ++m_nFrames == kFrames)
        {
            m_sFlownIn = g_pWorld->m_szLocationName;
            if (const CMechanoid* m = g_pPlayerGlider->m_pMechanoid) m_fMoney = m->m_Garbage.m_fMoney;
            g_MMEngine.m_bLeaveCycle = 1;
            g_MMEngine.m_nExitReason = CMMApp::kExitMainMenu;
        }
        return result;
    }
    void Reset()
    {
        m_nFrames = 0;
        m_sFlownIn.clear();
        m_fMoney = -1.0f;
        m_nMenus = 0;
    }

    int m_nFrames = 0;
    std::string m_sFlownIn;
    float m_fMoney = -1.0f;

private:
    const CMMApp& m_rApp;
};

enum class ECut
{
    kHalf,       // the second half gone
    kAfterHeader // the header alone
};

enum class ERoad
{
    kNewGame, // the main menu's new game: the sample location
    kJourney  // through the sample's tunnel to "north"
};

struct SDamagedFile
{
    const char* file;
    ECut cut;
    ERoad road;
    // Where the player flies afterwards ("" none: the main menu at once).
    const char* flownIn;
    // The application's line when the map cannot be entered.
    const char* line;
};

// The map's header is 304 bytes, the objects file's section count 4, the
// radar map's header 16.
std::size_t HeaderBytes(const std::string& file)
{
    const char last = file.back();
    return last == 'p' ? 304 : last == 'o' ? 4 : 16;
}

class DamagedLocation : public apptest::CSteppedAppTest
{
protected:
    static constexpr float kMoney = 12345.0f;

    // The application started, its input the test's.
    ::testing::AssertionResult Start()
    {
        g_Random.SetState(kStartState);
        std::string commandLine;
        if (!m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "damaged location"))
            return ::testing::AssertionFailure() << "start-up failed: " << Tree().ErrorLog();
        // A cut objects file has no equipment-trade block: the old-map
        // message is counted instead of shown in a box nobody closes.
        g_MMEngine.m_pfnMessageBox = [](const char*) { ++s_nBoxes; };
        m_Input.Install();
        return ::testing::AssertionSuccess();
    }
    void TearDown() override
    {
        m_Input.Remove();
        m_App.Done();
        apptest::CSteppedAppTest::TearDown();
    }

    // Into the sample's tunnel building; on its console the second location
    // and the journey's link: the application leaves the location for the
    // journey, as the cycle does after the menu.
    ::testing::AssertionResult LeaveThroughTheTunnel()
    {
        auto* tunnel = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("TUNNEL_EAST", OBJ_BUILDING));
        CGliderObject* glider = g_pPlayerGlider;
        if (!tunnel || !glider || !glider->m_pMechanoid || !g_pBuildingHost)
            return ::testing::AssertionFailure() << "no tunnel building or no glider";
        glider->m_pMechanoid->m_Garbage.m_fMoney = kMoney;
        g_GameData.GetLocInfo("north").tickets = 1;
        int index = -1;
        for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
            if (std::strcmp(g_GameData.m_LocInfo.data[i].location, "north") == 0) index = int(i);
        m_Input.m_Script = [index](IUI& screen, int pass)
        {
            auto* host = dynamic_cast<CTunnelUI*>(&screen);
            auto* console = host ? dynamic_cast<CGCTunnel*>(host->GetConsole(CUIMenu::kTabTunnel)) : nullptr;
            if (!console || pass != 1) return;
            console->GetList()->m_sNotifyTarget = "Loc" + std::to_string(index);
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
            console->GetText()->m_sNotifyTarget = "sendto";
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
        };
        g_pBuildingHost->OnEnterBuilding(*tunnel, *glider);
        for (int exits = 0; exits < 2 && g_MMEngine.m_bLeaveCycle; ++exits)
            m_App.HandleCycleExit(1, false);
        if (m_App.m_nGameMode != CMMApp::kModeTunnelJourney)
            return ::testing::AssertionFailure() << "no journey: mode " << m_App.m_nGameMode;
        // The rest of the cycle's pass, as Main does after it.
        m_App.CloseGame();
        m_App.m_nQuit = 0;
        return ::testing::AssertionSuccess();
    }

    apptest::CSampleApp m_App;
    CFlyThenLeave m_Input{m_App, [this] { Tick(); }};
    static inline int s_nBoxes = 0;
};

TEST_F(DamagedLocation, EndsInTheMainMenuOrWhereThePlayerWasAndNamesTheFile)
{
    const SDamagedFile cases[] = {
        {"Data/Locs/sample.lop", ECut::kHalf, ERoad::kNewGame, "",
         "the map sample.loc cannot be entered; back to the main menu"},
        {"Data/Locs/sample.lop", ECut::kAfterHeader, ERoad::kNewGame, "",
         "the map sample.loc cannot be entered; back to the main menu"},
        {"Data/Locs/sample.loo", ECut::kHalf, ERoad::kNewGame, "sample", nullptr},
        {"Data/Locs/sample.loo", ECut::kAfterHeader, ERoad::kNewGame, "sample", nullptr},
        {"Data/Locs/sample.lom", ECut::kHalf, ERoad::kNewGame, "sample", nullptr},
        {"Data/Locs/sample.lom", ECut::kAfterHeader, ERoad::kNewGame, "sample", nullptr},
        {"Data/Locs/north.mmp", ECut::kHalf, ERoad::kJourney, "sample",
         "the map north.mmp cannot be entered; back to sample.loc"},
        {"Data/Locs/north.mmp", ECut::kAfterHeader, ERoad::kJourney, "sample",
         "the map north.mmp cannot be entered; back to sample.loc"},
        {"Data/Locs/north.mmo", ECut::kHalf, ERoad::kJourney, "north", nullptr},
        {"Data/Locs/north.mmo", ECut::kAfterHeader, ERoad::kJourney, "north", nullptr},
        {"Data/Locs/north.mmm", ECut::kHalf, ERoad::kJourney, "north", nullptr},
        {"Data/Locs/north.mmm", ECut::kAfterHeader, ERoad::kJourney, "north", nullptr},
    };
    ASSERT_TRUE(Start());
    std::map<std::string, std::string> whole;
    for (const SDamagedFile& c : cases)
        whole.emplace(c.file, Tree().ReadText(c.file));

    for (const SDamagedFile& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + (c.cut == ECut::kHalf ? " cut in half" : " cut after its header") +
                     (c.road == ERoad::kNewGame ? ", new game" : ", journey"));
        for (const auto& [file, bytes] : whole)
            Tree().WriteText(file, bytes);
        const std::string& bytes = whole[c.file];
        Tree().WriteText(c.file,
                         bytes.substr(0, c.cut == ECut::kHalf ? bytes.size() / 2 : HeaderBytes(c.file)));
        std::filesystem::remove(Tree() / "error.log");
        s_nBoxes = 0;
        m_Input.Reset();
        m_Input.m_Script = nullptr;

        m_App.m_nGameMode = CMMApp::kModeNewGame;
        if (c.road == ERoad::kJourney)
        {
            ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
            ASSERT_TRUE(LeaveThroughTheTunnel());
        }
        // Arrived in a tunnel building, the player leaves it by its exit.
        m_Input.m_Script = [this](IUI& screen, int pass) { m_Input.ClickExitTab(screen, pass); };
        m_Input.m_nMenus = 0;
        m_App.Main();

        EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeMainMenu);
        EXPECT_EQ(m_App.m_nQuit, 0u);
        EXPECT_EQ(m_Input.m_sFlownIn, c.flownIn);
        if (c.road == ERoad::kJourney)
        {
            EXPECT_EQ(m_Input.m_fMoney, kMoney) << "the player's mechanoid was not kept";
            // Back where the journey began: in the tunnel building it left.
            if (std::string(c.flownIn) == "sample")
            {
                EXPECT_EQ(m_Input.m_nMenus, 1);
            }
        }
        // The game is closed: no location and no glider are left.
        EXPECT_EQ(g_Location.m_nCellsX, 0);
        EXPECT_EQ(g_pPlayerGlider, nullptr);
        const std::string log = Tree().ErrorLog();
        const std::string base = std::filesystem::path(c.file).filename().string();
        EXPECT_NE(log.find(base), std::string::npos) << "no line names " << base << ":\n" << log;
        // The objects file cut short lacks the equipment trade: the player
        // is told it may be a map of an older version.
        EXPECT_EQ(s_nBoxes, base.back() == 'o' ? 1 : 0);
        if (c.line)
        {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
    }
}

// A saved game whose map cannot be entered any more: loaded in play (the
// quick load's road, the game in play saved aside), the game in play comes
// back; chosen in the main menu, the player is back there.
TEST_F(DamagedLocation, ALoadThatNeedsTheMapEndsWithTheGameInPlayOrInTheMainMenu)
{
    ASSERT_TRUE(Start());
    m_App.m_nGameMode = CMMApp::kModeNewGame;
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    ASSERT_TRUE(m_App.SaveGame("a.sav", "A", "")) << Tree().ErrorLog();
    // The game in play goes on in the second location.
    ASSERT_TRUE(LeaveThroughTheTunnel());
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    ASSERT_STREQ(g_pWorld->m_szLocationName, "north");
    const std::string map = Tree().ReadText("Data/Locs/sample.lop");
    Tree().WriteText("Data/Locs/sample.lop", map.substr(0, map.size() / 2));
    std::filesystem::remove(Tree() / "error.log");

    ASSERT_TRUE(m_App.BeginSavedGame("a.sav")) << Tree().ErrorLog();
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    m_App.CloseGame();
    m_App.m_nQuit = 0;
    m_Input.Reset();
    m_App.Main();
    EXPECT_EQ(m_Input.m_sFlownIn, "north");
    EXPECT_EQ(m_Input.m_fMoney, kMoney);
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeMainMenu);
    std::string log = Tree().ErrorLog();
    EXPECT_NE(log.find("sample.lop"), std::string::npos) << log;
    EXPECT_NE(log.find("the map sample.loc cannot be entered; the game in play comes back"),
              std::string::npos)
        << log;

    // The main menu's Load: the header read, then the game's preparation.
    std::filesystem::remove(Tree() / "error.log");
    m_Input.Reset();
    ASSERT_TRUE(m_App.LoadGame("a.sav", true)) << Tree().ErrorLog();
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    m_App.Main();
    EXPECT_EQ(m_Input.m_sFlownIn, "");
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeMainMenu);
    EXPECT_EQ(g_Location.m_nCellsX, 0);
    log = Tree().ErrorLog();
    EXPECT_NE(log.find("sample.lop"), std::string::npos) << log;
    EXPECT_NE(log.find("the map sample.loc cannot be entered; back to the main menu"), std::string::npos)
        << log;
}

} // namespace

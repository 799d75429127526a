// A TERM (the desktop closing the window) ends the game in every state it
// can be in, as it does in flight: the main menu and its quit question, the
// options dialog, the network dialog and its wait for a host that never
// accepts the connection, the loading of a game, the pause menu, a script's
// message box in flight and one in a building's console, the autosave of a
// building's entry, each step of the building menu's opening after it (the
// screen's making, the loading picture, the waits for the models and the
// textures, its first frame), the end texts a script shows, and the pause
// menu's save panel with a caption typed after minutes of play. The
// program's run loop returns (RunApplication then ends with code 0) within
// a second of the game's clock, no game cycle begins after it, no frame is
// shown after it (a menu's opening waits for nothing more and runs no
// frame), and error.log
// stays empty. A state that ignored the TERM would run on until the test's
// own bound stops it.
#include "app/MMAppEvent.h"
#include "app/MenuHost.h"
#include "consoles/SaveLoadGC.h"
#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/NetDialog.h"
#include "menus/OptionDialog.h"
#include "menus/SimpleMessageBox.h"
#include "menus/UIMenu.h"
#include "script/game/ScriptManager.h"
#include "tools/nethost/NetTestHost.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace
{
constexpr int kEscape = 1;

// The menus' host, which raises the TERM (m_Term) once armed at one step of
// a menu's opening: the screen made (the lights go off just before), the
// loading picture shown while it caches (the opening is made to take long:
// the clock the host reads moves a second a look), the wait for the models,
// the one for the textures, its first frame shown.
class CStepHost : public CMenuHost
{
public:
    enum EStep
    {
        kMaking,
        kLoadingPicture,
        kModels,
        kTextures,
        kFirstFrame,
    };
    void SwitchOffLights() override
    {
        At(kMaking);
        CMenuHost::SwitchOffLights();
    }
    float GetElapsedTime() override
    {
        if (m_bArmed && m_Step == kLoadingPicture) m_fSlow += 1.0f;
        return CMenuHost::GetElapsedTime() + m_fSlow;
    }
    void DrawWaitScreen(int step, const char* caption, bool flag) override
    {
        At(kLoadingPicture);
        CMenuHost::DrawWaitScreen(step, caption, flag);
    }
    void WaitForModels() override
    {
        At(kModels);
        CMenuHost::WaitForModels();
    }
    void WaitForTextures() override
    {
        At(kTextures);
        CMenuHost::WaitForTextures();
    }
    void PresentFrame() override
    {
        CMenuHost::PresentFrame();
        At(kFirstFrame);
        if (m_OnPresent) m_OnPresent();
    }

    EStep m_Step = kMaking;
    bool m_bArmed = false;
    std::function<void()> m_Term;
    // After every frame shown (a row's own hook).
    std::function<void()> m_OnPresent;

private:
    void At(EStep step)
    {
        if (!m_bArmed || step != m_Step) return;
        m_bArmed = false;
        m_Term();
    }
    float m_fSlow = 0.0f;
};

// The application with a hook at the loading of a game's map, the count of
// game cycles begun, the menus' host and the clock's step a frame (a row
// that needs longer sets it).
class CTermApp : public apptest::CSampleApp
{
public:
    void InitMap(const char* mapFile, bool newGame) override
    {
        CSampleApp::InitMap(mapFile, newGame);
        if (m_OnLoaded) m_OnLoaded();
    }
    void CycleGame(int kind) override
    {
        ++m_nCycles;
        CSampleApp::CycleGame(kind);
    }
    std::function<void()> m_OnLoaded;
    int m_nCycles = 0;
    // The host a row's network dialog finds.
    CNetTestHost m_Host;
    CStepHost m_Steps;
    float* m_pStep = nullptr;
};

// The menus' input (CMenuInput), which also hands each frame read outside a
// menu (in flight, the end texts) to a hook with its number, and counts
// every read, in a menu or not, after the TERM. The clock moves on in
// either. A state never reached, or one that ignores the TERM, stops the
// test at kMaxFrames reads with a failure.
class CTermInput : public apptest::CMenuInput
{
public:
    static constexpr int kMaxFrames = 1500;
    CTermInput(const CMMApp& app, std::function<void()> clock)
        : CMenuInput(app, clock), m_Game(app), m_Tick(std::move(clock))
    {
    }
    int Update() override
    {
        CMenuInput::Update();
        if (m_bTermed) ++m_nAfter;
        if (++m_nFrames == kMaxFrames)
        {
            ADD_FAILURE() << "still running after " << kMaxFrames << " frames";
            std::raise(SIGTERM);
        }
        if (m_Game.m_pDialog) return 0;
        m_Tick();
        if (m_Flight) m_Flight(m_nIdle++);
        return 0;
    }
    // The TERM, once; the frames shown so far noted.
    void Term()
    {
        if (m_bTermed) return;
        m_bTermed = true;
        m_nShownAtTerm = graph.m_nFrameCount;
        std::raise(SIGTERM);
    }

    std::function<void(int frame)> m_Flight;
    bool m_bTermed = false;
    int m_nAfter = 0;
    int m_nCyclesAtTerm = -1;
    std::uint32_t m_nShownAtTerm = 0;

private:
    const CMMApp& m_Game;
    std::function<void()> m_Tick;
    int m_nFrames = 0;
    int m_nIdle = 0;
};

// A vital script result (the sample's autosave caption), shown as the game
// shows them: in flight its own box, in a building's menu a box in the
// console in front.
void PostVitalResult()
{
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    ASSERT_NE(results, nullptr);
    SScriptResult& vital = results->m_Results[results->m_iResultCount++];
    vital = SScriptResult{};
    vital.type = 2;
    std::snprintf(vital.text, sizeof vital.text, "%s", "OTH_AUTOSAVE");
    auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
    ASSERT_NE(sink, nullptr);
    sink->UpdateRuntimeScriptMessages(1);
}

// The main menu's New game, clicked from its second pass on.
bool StartNewGame(CTermInput& input, IUI& screen, int pass)
{
    auto* menu = dynamic_cast<CMainUI*>(&screen);
    if (!menu || menu->IsPause()) return false;
    input.ClickAt(menu->FindItem(CMainUI::kNewGame)->m_Rect, pass, 2);
    return true;
}

struct SState
{
    const char* name;
    // Sets the input's script and hooks before the run loop starts.
    void (*prepare)(CTermApp& app, CTermInput& input);
};

class TermInEveryState : public apptest::CSteppedAppTest, public ::testing::WithParamInterface<SState>
{
protected:
    CTermApp m_App;
    CTermInput m_Input{m_App, [this] { Tick(); }};
};

TEST_P(TermInEveryState, EndsTheGameAtOnce)
{
    g_Random.SetState(kStartState);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "term test"))
        << Tree().ErrorLog();
    m_Input.Install();
    // The application's host, with the steps of an opening to TERM at.
    CStepHost& host = m_App.m_Steps;
    host.m_pApp = &m_App;
    g_pMenuHost = &host;
    g_pDialogHost = &host;
    host.m_Term = [this]
    {
        if (!m_Input.m_bTermed) m_Input.m_nCyclesAtTerm = m_App.m_nCycles;
        m_Input.Term();
    };
    m_App.m_pStep = &m_fStep;
    GetParam().prepare(m_App, m_Input);
    m_App.Run();
    const std::uint32_t shown = graph.m_nFrameCount;
    m_Input.Remove();
    g_pMenuHost = &g_MenuHost;
    g_pDialogHost = &g_MenuHost;
    EXPECT_TRUE(m_Input.m_bTermed) << "the state was not reached";
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeQuit);
    // A second of the clock, a step a frame or a pass.
    EXPECT_LE(m_Input.m_nAfter, int(1.0f / kStep)) << "frames after the TERM";
    EXPECT_EQ(m_App.m_nCycles, m_Input.m_nCyclesAtTerm) << "a game cycle began after the TERM";
    EXPECT_EQ(shown, m_Input.m_nShownAtTerm) << "frames shown after the TERM";
    m_App.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// Each row's TERM also notes the cycles begun so far.
#define TERM_NOW(app, input)                                                                                       \
    do                                                                                                             \
    {                                                                                                              \
        if (!(input).m_bTermed) (input).m_nCyclesAtTerm = (app).m_nCycles;                                        \
        (input).Term();                                                                                            \
    } while (0)

// The player's glider enters the hall, and the TERM comes at one step of
// its menu's opening, after the entry's autosave: the program ends there,
// and the menu waits for nothing more and shows no frame.
template <CStepHost::EStep kStep> void TermInTheOpening(CTermApp& app, CTermInput& input)
{
    input.m_Script = [&input](IUI& screen, int pass) { StartNewGame(input, screen, pass); };
    input.m_Flight = [](int frame)
    {
        auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
        ASSERT_NE(sink, nullptr);
        if (frame == 0) sink->OnEnterBuilding("SAMPLE_HALL");
    };
    app.m_Steps.m_Step = kStep;
    app.m_SavedGames.m_OnRecordWritten = [&app](const char* record)
    {
        if (std::strcmp(record, "HEADER") == 0) app.m_Steps.m_bArmed = true;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, TermInEveryState,
    ::testing::Values(
        SState{"MainMenu",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI&, int pass)
                   {
                       if (pass == 2) TERM_NOW(app, input);
                   };
               }},
        SState{"QuitQuestion",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       auto* menu = dynamic_cast<CMainUI*>(&screen);
                       if (pass == 2) input.Press(kEscape);
                       if (pass == 3) input.Release(kEscape);
                       if (menu && menu->GetQuestion() && pass >= 5) TERM_NOW(app, input);
                   };
               }},
        SState{"OptionsDialog",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       auto* menu = dynamic_cast<CMainUI*>(&screen);
                       if (!menu) return;
                       if (menu->GetOptions() && menu->GetOptions()->m_bVisible)
                           TERM_NOW(app, input);
                       else
                           input.ClickAt(menu->FindItem(CMainUI::kSettings)->m_Rect, pass, 2);
                   };
               }},
        SState{"NetworkDialog",
               [](CTermApp& app, CTermInput& input)
               {
                   app.m_bNetDialog = 1;
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       if (dynamic_cast<CNetUI*>(&screen) && pass == 3) TERM_NOW(app, input);
                   };
               }},
        // The dialog finds the host, which then goes away: the games list's
        // connect waits 5 s for an accept that never comes, and the TERM
        // comes in that wait.
        SState{"NetworkDialogConnectWait",
               [](CTermApp& app, CTermInput& input)
               {
                   app.m_bNetDialog = 1;
                   input.m_Script = [&app, &input, listed = -1](IUI& screen, int pass) mutable
                   {
                       auto* net = dynamic_cast<CNetUI*>(&screen);
                       if (!net) return;
                       CNetDialog& dialog = *net->GetDialog();
                       if (pass == 1)
                       {
                           ASSERT_TRUE(app.m_Host.Start(CNetTestHost::SOptions{}));
                           dialog.SetSearchAddress("127.0.0.1", app.m_Host.GetPort());
                       }
                       // "Отмена" (a host on the default port may have been
                       // found), then "Поиск сервера" for this one alone.
                       if (pass < 5)
                       {
                           input.ClickAt(dialog.GetButton(CNetDialog::kCancelButton)->m_Rect, pass, 2);
                           return;
                       }
                       if (listed < 0 && (pass < 9 || dialog.GetMode() != CNetDialog::kModeServers))
                       {
                           input.ClickAt(dialog.GetButton(CNetDialog::kFindServerButton)->m_Rect, pass, 5);
                           return;
                       }
                       if (listed < 0) listed = pass;
                       const int at = pass - listed;
                       // The host's row chosen, then "Список игр".
                       if (const CListRowButton* row = dialog.GetRow(0)) input.ClickAt(row->m_Rect, at, 0);
                       // The dialog is drawn while it waits: the TERM comes
                       // with the first frame of the wait.
                       if (at == 3)
                       {
                           app.m_Host.Stop();
                           app.m_Steps.m_OnPresent = [&app, &input, &dialog]
                           {
                               if (!input.m_bTermed && dialog.IsWaiting()) TERM_NOW(app, input);
                           };
                       }
                       input.ClickAt(dialog.GetButton(CNetDialog::kActionButton)->m_Rect, at, 3);
                       if (at == 10 && !input.m_bTermed)
                       {
                           ADD_FAILURE() << "the dialog was not drawn while the games list's connect waited";
                           TERM_NOW(app, input);
                       }
                   };
               }},
        SState{"LoadingAGame",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass) { StartNewGame(input, screen, pass); };
                   app.m_OnLoaded = [&] { TERM_NOW(app, input); };
               }},
        SState{"PauseMenu",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       if (!StartNewGame(input, screen, pass) && pass == 3) TERM_NOW(app, input);
                   };
                   // The first frame in flight reads Escape.
                   input.m_Flight = [&](int frame)
                   {
                       if (frame == 0) input.Press(kEscape);
                   };
               }},
        SState{"MessageBoxInFlight",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       if (!StartNewGame(input, screen, pass) && dynamic_cast<CBoxUI*>(&screen) && pass == 3)
                           TERM_NOW(app, input);
                   };
                   input.m_Flight = [](int frame)
                   {
                       if (frame == 0) PostVitalResult();
                   };
               }},
        SState{"MessageBoxInABuilding",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       if (StartNewGame(input, screen, pass)) return;
                       auto* building = dynamic_cast<CUIMenu*>(&screen);
                       if (!building) return;
                       if (pass == 4) PostVitalResult();
                       if (pass > 4 && building->m_pPopup) TERM_NOW(app, input);
                   };
                   // The game starts in the sample's hall: its menu first.
                   app.m_OnLoaded = [&app] { std::snprintf(app.m_szStartBuilding, 32, "%s", "SAMPLE_HALL"); };
               }},
        // The player's glider enters the hall, and the TERM comes while the
        // entry's autosave is written: the game ends once the save is
        // whole, and the hall's menu never runs a frame.
        SState{"AutosaveOnEnteringABuilding",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass)
                   {
                       if (StartNewGame(input, screen, pass)) return;
                       if (dynamic_cast<CUIMenu*>(&screen) && input.m_bTermed)
                           ADD_FAILURE() << "the building's menu ran a frame after the TERM";
                   };
                   input.m_Flight = [](int frame)
                   {
                       auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
                       ASSERT_NE(sink, nullptr);
                       if (frame == 0) sink->OnEnterBuilding("SAMPLE_HALL");
                   };
                   app.m_SavedGames.m_OnRecordWritten = [&app, &input](const char* record)
                   {
                       if (std::strcmp(record, "HEADER") == 0) TERM_NOW(app, input);
                   };
               }},
        SState{"OpeningTheMenu", &TermInTheOpening<CStepHost::kMaking>},
        SState{"TheMenusLoadingPicture", &TermInTheOpening<CStepHost::kLoadingPicture>},
        SState{"TheMenuWaitingForItsModels", &TermInTheOpening<CStepHost::kModels>},
        SState{"TheMenuWaitingForItsTextures", &TermInTheOpening<CStepHost::kTextures>},
        SState{"TheMenuJustShown", &TermInTheOpening<CStepHost::kFirstFrame>},
        // Three minutes of the game's clock (a second a frame) turning on
        // the spot, then the pause menu's save panel, a caption typed on its
        // new row, and the TERM.
        SState{"SavePanelAfterMinutesOfPlay",
               [](CTermApp& app, CTermInput& input)
               {
                   constexpr int kLeft = 0xCB;
                   constexpr int kMinutes = 3;
                   *app.m_pStep = 1.0f;
                   input.m_Flight = [&input](int frame)
                   {
                       if (frame == 0) input.Press(kLeft);
                       if (frame == kMinutes * 60)
                       {
                           input.Release(kLeft);
                           input.Press(kEscape);
                       }
                   };
                   input.m_Script = [&app, &input, panelPass = -1](IUI& screen, int pass) mutable
                   {
                       if (StartNewGame(input, screen, pass)) return;
                       auto* menu = dynamic_cast<CMainUI*>(&screen);
                       if (!menu) return;
                       auto* panel = dynamic_cast<CSaveLoadGC*>(menu->GetSaveLoad());
                       if (!panel || !panel->m_bVisible)
                       {
                           input.ClickAt(menu->FindItem(CMainUI::kSave)->m_Rect, pass, 2);
                           return;
                       }
                       if (panelPass < 0) panelPass = pass;
                       CSaveRow* row = panel->GetRow(0);
                       ASSERT_NE(row, nullptr);
                       const int at = pass - panelPass;
                       input.ClickAt(row->m_Rect, at, 1);
                       if (at == 5) input.Type('m');
                       if (at == 6) input.Type('y');
                       if (at > 6 && row->IsEdited()) TERM_NOW(app, input);
                       if (at == 20 && !input.m_bTermed)
                           ADD_FAILURE() << "no caption was typed: " << row->Label();
                   };
               }},
        SState{"EndTexts",
               [](CTermApp& app, CTermInput& input)
               {
                   input.m_Script = [&](IUI& screen, int pass) { StartNewGame(input, screen, pass); };
                   // A script ends the game with its texts (the cycle's
                   // exit); the TERM comes while they show.
                   input.m_Flight = [&](int frame)
                   {
                       if (frame == 0)
                       {
                           g_MMEngine.m_bLeaveCycle = 1;
                           g_MMEngine.m_nExitReason = CMMApp::kExitEndText1;
                       }
                       if (frame == 2) TERM_NOW(app, input);
                   };
               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

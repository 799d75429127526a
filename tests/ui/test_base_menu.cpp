// The menu base's modal loop over a recording host: one pass, restart, the
// leave-cycle flag, the closing dim-out, failures, tooltips, the modal
// element and the tooltip box's placement.

#include "UITestKit.h"

#include "foundation/Application.h"
#include "ui/menu/BaseMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A menu host that writes the calls marking the loop's steps into m_Calls as short names: pause or
// resume, stop or purge, present, wait, scene or scene+, cursor on or off. Every other call does
// nothing, so a test can compare the log with the exact order it expects.
class CRecordingHost : public IMenuHost
{
public:
    void PauseGame(bool pause) override { Log(pause ? "pause" : "resume"); }
    void StopSounds(bool purge) override { Log(purge ? "purge" : "stop"); }
    bool IsDeviceLost() override { return false; }
    void BeginMenuFrame() override {}
    void EndMenuFrame() override {}
    void DrawCursor() override {}
    void PresentFrame() override { Log("present"); }
    void DrawWaitScreen(int, const char*, bool) override { Log("wait"); }
    void WaitForModels() override {}
    void WaitForTextures() override {}
    // The frame time handed to the menu; the dim-out test sets it to 0.025 to control the size of
    // each closing step.
    float GetFrameTime() override { return m_fFrameTime; }
    float GetElapsedTime() override { return 0.0f; }
    void ResetFrameTimer() override {}
    void SwitchOffLights() override {}
    // The leave-cycle flag is raised by CTestMenu at pass m_nLeaveAt and lowered only through
    // ClearLeaveCycle.
    bool IsLeaveCycle() override { return m_bLeave; }
    void ClearLeaveCycle() override { m_bLeave = false; }
    void PumpInput() override {}
    void FrameUpkeep(float, float) override {}
    void RenderScene(bool overlay) override { Log(overlay ? "scene+" : "scene"); }
    void ShowCursor(bool show) override { Log(show ? "cursor on" : "cursor off"); }

    void Log(const std::string& s) { m_Calls.push_back(s); }
    std::vector<std::string> m_Calls;
    float m_fFrameTime = 0.05f;
    bool m_bLeave = false;
};

// Logs its loop steps; ends after `passes` input passes (0: never).
class CTestMenu : public CBaseMenu
{
public:
    explicit CTestMenu(CRecordingHost& host) : m_Host(host) {}
    // Each override calls the base first and logs afterwards, so the log shows the base step and
    // then the menu's own step.
    void Render() override
    {
        CBaseMenu::Render();
        m_Host.Log("render");
        if (m_bOverlay) RenderMap(true);
    }
    void ProcessMessages() override
    {
        CBaseMenu::ProcessMessages();
        m_Host.Log("messages");
        // The pass count goes up only here. Every check below compares the new count, so passes
        // are numbered from 1 and a setting of 0 never matches.
        if (++m_nPasses == m_nEndAfter) m_bDone = 1;
        if (m_nPasses == m_nThrowAt) throw std::runtime_error("broken pass");
        // A restart sets both flags: done ends this run of the loop, and restart makes DoModal
        // rebuild the menu. The restart test shows this as a second init and a second music0.
        if (m_nPasses == m_nRestartAt) m_bRestart = 1, m_bDone = 1;
        if (m_nPasses == m_nLeaveAt) m_Host.m_bLeave = true;
        // The tests expect DoModal to return this count: 1 after one pass, and 4 when the leave
        // flag comes at pass 4.
        m_nResult = m_nPasses;
    }
    void RunControl() override
    {
        CBaseMenu::RunControl();
        m_Host.Log("run");
    }
    void ProcessMusic(int stage) override { m_Host.Log("music" + std::to_string(stage)); }
    void OnInit() override { m_Host.Log("init"); }

    CRecordingHost& m_Host;
    int m_nPasses = 0;
    int m_nEndAfter = 0;
    int m_nThrowAt = 0;
    int m_nRestartAt = 0;
    int m_nLeaveAt = 0;
    bool m_bOverlay = false;
};

// A menu control that counts its Run and OnMouseOver calls, to show which elements the menu
// drives.
class CCountingControl : public CMenuControl
{
public:
    using CMenuControl::CMenuControl;
    void Run() override { ++m_nRuns; }
    void OnMouseOver() override { ++m_nOver; }
    int m_nRuns = 0;
    int m_nOver = 0;
};

class BaseMenu : public ::testing::Test
{
protected:
    // The menu reaches its host through the global g_pMenuHost. It is set before each test and
    // cleared afterwards so that no later test sees a destroyed host.
    void SetUp() override { g_pMenuHost = &m_Host; }
    void TearDown() override { g_pMenuHost = nullptr; }
    int Count(const std::string& call) const { return int(std::count(m_Host.m_Calls.begin(), m_Host.m_Calls.end(), call)); }
    CRecordingHost m_Host;
};

TEST_F(BaseMenu, OnePassWhenNotModal)
{
    CTestMenu menu(m_Host);
    // With the second argument false, DoModal makes one pass and returns. The expected log fixes
    // the whole order: the world paused, three renders before the one present, the pass, run,
    // music stage 0, and then the undoing.
    EXPECT_EQ(menu.DoModal(nullptr, false, false), 1);
    const std::vector<std::string> expected = {"pause", "stop", "cursor on", "init", "render", "render",
                                               "render", "present", "messages", "run", "music0",
                                               "cursor off", "resume"};
    EXPECT_EQ(m_Host.m_Calls, expected);
}

TEST_F(BaseMenu, DoneInTheFirstPassStillRunsAndStartsTheMusic)
{
    CTestMenu menu(m_Host);
    menu.m_nEndAfter = 1;
    // A true third argument turns the sound stop into a purge, as the purge count shows.
    EXPECT_EQ(menu.DoModal(nullptr, true, true), 1);
    EXPECT_EQ(Count("messages"), 1);
    EXPECT_EQ(Count("run"), 1);
    EXPECT_EQ(Count("music0"), 1);
    EXPECT_EQ(Count("purge"), 1);
}

TEST_F(BaseMenu, RestartRebuildsAndTheLeaveCycleFlagEnds)
{
    CTestMenu menu(m_Host);
    menu.AddControl(new CCountingControl(0, 0, 10, 10));
    // Pass 2 restarts, which runs init again, removes the element and starts the music again. Pass
    // 4 raises the leave flag, which ends the loop. The count is not reset by the restart, so
    // DoModal returns 4.
    menu.m_nRestartAt = 2;
    menu.m_nLeaveAt = 4;
    EXPECT_EQ(menu.DoModal(nullptr, true, false), 4);
    EXPECT_EQ(Count("init"), 2);
    EXPECT_TRUE(menu.m_Controls.empty()) << "the restart removed the elements";
    EXPECT_EQ(Count("music0"), 2);
    EXPECT_EQ(m_Host.m_Calls.back(), "resume");
}

TEST_F(BaseMenu, TheClosingPassBrightensTheSceneInAnEighthOfASecond)
{
    CTestMenu menu(m_Host);
    menu.m_bOverlay = true;
    menu.m_nEndAfter = 20; // a second: fully dimmed
    m_Host.m_fFrameTime = 0.025f;
    menu.DoModal(nullptr, true, false);
    EXPECT_EQ(menu.m_fDimLevel, 0.0f);
    // After the last presented frame, 1 / (8 x 0.025) = 5 more frames (a
    // sixth for the rounding of the float steps).
    int closing = 0;
    // The loop walks back from the end of the log to the last run. The scene+ entries it passes
    // are the closing frames drawn after the loop. Each frame lowers the dim level by 8 x 0.025 =
    // 0.2, so going from 1 to 0 takes 5 frames.
    for (auto it = m_Host.m_Calls.rbegin(); it != m_Host.m_Calls.rend() && *it != "run"; ++it)
        closing += *it == "scene+";
    EXPECT_GE(closing, 5);
    EXPECT_LE(closing, 6);

    // A second menu with its own host and no overlay. g_pMenuHost is pointed at that host, and
    // TearDown clears it later.
    CRecordingHost other;
    g_pMenuHost = &other;
    CTestMenu plain(other);
    plain.m_nEndAfter = 3;
    plain.DoModal(nullptr, true, false);
    EXPECT_EQ(plain.m_fDimLevel, 0.0f) << "without the overlay nothing dims";
}

TEST_F(BaseMenu, AFailureInsideResumesTheWorldAndTheCursor)
{
    CTestMenu menu(m_Host);
    menu.m_nThrowAt = 2;
    // The pass throws at pass 2. The log must still end with cursor off and then resume, so
    // DoModal undoes the cursor and the pause while the exception passes through it.
    EXPECT_THROW(menu.DoModal(nullptr, true, false), std::runtime_error);
    ASSERT_GE(m_Host.m_Calls.size(), 2u);
    EXPECT_EQ(m_Host.m_Calls[m_Host.m_Calls.size() - 2], "cursor off");
    EXPECT_EQ(m_Host.m_Calls.back(), "resume");
}

TEST_F(BaseMenu, TheApplicationsCursorIsShownOnlyByAMenuThatFoundItHidden)
{
    // Over the flight a menu shows the cursor and hides it at its end; over
    // the game's pause (the cursor shown already) it leaves it shown, or the
    // paused game would go on without one.
    struct CProbe : CTestMenu
    {
        using CTestMenu::CTestMenu;
        // The probe records the application's cursor flag while the menu runs. It is expected to
        // be 1 in both cases.
        void OnInit() override { m_nShownInside = g_pApplication->m_bCursorShown; }
        int m_nShownInside = -1;
    };
    struct
    {
        std::uint8_t shownBefore;
        std::vector<std::string> cursorCalls;
    } cases[] = {{0, {"cursor on", "cursor off"}}, {1, {}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.shownBefore));
        CApplication app;
        g_pApplication = &app;
        app.m_bCursorShown = c.shownBefore;
        m_Host.m_Calls.clear();
        CProbe menu(m_Host);
        menu.m_nEndAfter = 1;
        menu.DoModal(nullptr, true, false);
        EXPECT_EQ(menu.m_nShownInside, 1);
        EXPECT_EQ(app.m_bCursorShown, c.shownBefore);
        std::vector<std::string> cursorCalls;
        for (const std::string& call : m_Host.m_Calls)
            if (call.rfind("cursor", 0) == 0) cursorCalls.push_back(call);
        EXPECT_EQ(cursorCalls, c.cursorCalls);
        // The menu's frame time is the application's too.
        EXPECT_EQ(app.m_fTime, m_Host.m_fFrameTime);
    }
    EXPECT_EQ(g_pApplication, nullptr);
}

TEST_F(BaseMenu, TooltipsAfterHalfASecondAndTheModalElementAlone)
{
    // This part drives CBaseMenu directly, without DoModal: the input, the frame time and the
    // mouse are set by hand, and then the passes are called.
    uitest::CFakeInput input;
    CBaseMenu menu;
    menu.m_pInput = &input;
    auto* a = new CCountingControl(0, 0, 100, 100);
    auto* b = new CCountingControl(200, 0, 300, 100);
    a->m_ToolTip = "A";
    menu.AddControl(a);
    menu.AddControl(b);
    menu.m_fFrameTime = 0.2f;
    menu.m_Mouse = plat::Point{50, 50};
    // At 0.2 s a pass, hovering reaches 0.2 and then 0.4 s, which is below half a second. The
    // third pass reaches 0.6 s, and the tooltip appears.
    for (int frame = 1; frame <= 3; ++frame)
    {
        menu.ProcessMessages();
        EXPECT_EQ(menu.m_pToolTip, frame == 3 ? a : nullptr) << "frame " << frame;
    }
    // Leaving resets the time.
    menu.m_Mouse = plat::Point{150, 50};
    menu.ProcessMessages();
    EXPECT_EQ(a->m_fHoverTime, 0.0f);
    menu.m_Mouse = plat::Point{50, 50};
    for (int frame = 0; frame < 3; ++frame) menu.ProcessMessages();
    EXPECT_EQ(menu.m_pToolTip, a);
    menu.RemoveControl(a, true);
    EXPECT_EQ(menu.m_pToolTip, nullptr) << "removing the tooltip element clears it";

    // b alone while modal, even with another visible element.
    auto* c = new CCountingControl(0, 0, 300, 100);
    menu.AddControl(c);
    menu.m_pModal = b;
    menu.m_Mouse = plat::Point{250, 50};
    menu.ProcessMessages();
    menu.RunControl();
    EXPECT_EQ(b->m_nOver, 1);
    EXPECT_EQ(b->m_nRuns, 1);
    EXPECT_EQ(c->m_nOver, 0);
    EXPECT_EQ(c->m_nRuns, 0);
}

TEST(ToolTipBox, PlacedByTheMouseAndKeptOnTheScreen)
{
    struct SCase
    {
        int x, y;
        plat::Point want;
    };
    // A 40 x 20 box on a 640-pixel screen.
    const SCase cases[] = {
        {300, 200, {296, 184}}, // 4 left of the mouse, bottom 4 below it
        {630, 200, {598, 184}}, // the frame (2 pixels) ends at the right edge
        {300, 5, {296, 2}},     // the frame starts at the top edge
    };
    for (const SCase& c : cases)
    {
        // Arguments are mouse x, mouse y, box width, box height and screen width. (300, 200) gives
        // x 300 - 4 and y 200 + 4 - 20 = 184. At x 630 the box is pulled back so that 598 + 40 + 2
        // = 640. At y 5, 5 + 4 - 20 is negative, so the box is clamped to 2.
        const plat::Point at = ToolTipBoxOrigin(c.x, c.y, 40, 20, 640);
        EXPECT_EQ(at.x, c.want.x) << c.x << "," << c.y;
        EXPECT_EQ(at.y, c.want.y) << c.x << "," << c.y;
    }
}
} // namespace

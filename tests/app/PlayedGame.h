// The real application played as a player plays it: started as the program
// starts it (RunApplication), its input device reads the test's desk (keys
// and mouse at the platform seam), and before each read (a frame of the
// game, a pass of a menu) the player acts: one step of a list at a time, on
// a fixed frame time. The played session and the played network game use it.
#pragma once

#include "SampleAppTest.h"

#include "consoles/SaveLoadGC.h"
#include "foundation/ClassFactory.h"
#include "foundation/InputDevice.h"
#include "graphics/PngWriter.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/dinput/ScriptedInputSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace apptest
{

inline constexpr std::uint8_t kPlayedEscape = 0x01, kPlayedEnter = 0x1C;

// The desktop's side of the seam: the test's keyboard and mouse, and the one
// who acts on them before each read of the application's input.
inline plat::ScriptedInputSource g_Desk;
inline std::function<void()> g_Player;
// The clock of the desk's key stamps and of the device's reads, when a test
// stamps its keys on a clock of its own (null: the tick count).
inline std::function<std::uint32_t()> g_DeskClock;

// The desk's clock: GetTickCount's, while a played test runs (the stamps of
// the desk's keys and the input's reads of them), moved on with the frame
// time, so that the share of a read for which a key was held is the same
// at any load of the machine.
inline std::atomic<std::uint32_t> g_DeskTicks{0};
inline std::uint32_t DeskTicks()
{
    return g_DeskTicks.load(std::memory_order_relaxed);
}

// The application's own input device over the test's desk.
class CPlayedInput : public CInput
{
public:
    CPlayedInput()
    {
        SetInputSource(&g_Desk);
        SetClock([] { return g_DeskClock ? g_DeskClock() : plat::GetTickCount(); });
    }
    int Update() override
    {
        if (g_Player) g_Player();
        return CInput::Update();
    }
};

inline IBaseInterface* CreatePlayedInput()
{
    return new CPlayedInput;
}

// The program's classes, its input device the played one.
inline void RegisterPlayedClasses()
{
    RegisterGameClasses();
    RegisterClassFactory(&g_iIInput, &CreatePlayedInput, "IGUID_IInput");
}

inline CMMApp& App()
{
    return *dynamic_cast<CMMApp*>(g_pApplication);
}

// A step: what the player does at pass n of the step (its first read is
// 0); true once the step is over.
struct SStep
{
    const char* name;
    int maxPasses;
    std::function<bool(int)> act;
};

class CPlayedAppTest : public CSteppedAppTest
{
protected:
    void SetUp() override
    {
        CSteppedAppTest::SetUp();
        g_DeskTicks = std::uint32_t(m_now);
        plat::SetTickSource(&DeskTicks);
    }
    void TearDown() override
    {
        g_Player = nullptr;
        g_DeskClock = nullptr;
        g_Desk.Attach(nullptr);
        plat::SetTickSource(nullptr);
        CSteppedAppTest::TearDown();
    }

    // ---- what the player sees ----
    static IUI* Screen()
    {
        auto* dialog = dynamic_cast<CUIDialog*>(App().m_pDialog);
        return dialog ? dialog->m_pScreen : nullptr;
    }
    template <typename T> static T* ScreenAs() { return dynamic_cast<T*>(Screen()); }

    // ---- what the player does ----
    // A click: the pointer onto the point, the left button down the pass
    // after and up the pass after that; true once it is up.
    static bool ClickAt(plat::Point p, int pass)
    {
        if (pass == 0) plat::SetCursorPos(p.x, p.y);
        if (pass == 1) g_Desk.MouseButton(0, true);
        if (pass == 2) g_Desk.MouseButton(0, false);
        return pass >= 3;
    }
    static bool Click(const plat::Rect& r, int pass)
    {
        return ClickAt(plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, pass);
    }
    static bool Press(std::uint8_t key, int pass)
    {
        if (pass == 0) g_Desk.Key(key, true);
        if (pass == 1) g_Desk.Key(key, false);
        return pass >= 1;
    }
    // The item of the main menu (pause false) or the pause menu, a
    // question it asks answered with Enter; panel, when given, goes on once
    // the item's panel is open. Over once that menu has gone.
    static std::function<bool(int)> MenuItem(bool pause, int command,
                                             std::function<void(CSaveLoadGC&, int)> panel = {})
    {
        return [pause, command, panel, clicked = -1, from = -1](int pass) mutable
        {
            auto* menu = ScreenAs<CMainUI>();
            if (!menu || menu->IsPause() != pause) return clicked >= 0;
            if (menu->m_pPopup)
            {
                Press(kPlayedEnter, pass % 2);
                return false;
            }
            auto* open = dynamic_cast<CSaveLoadGC*>(menu->GetSaveLoad());
            if (open && open->m_bVisible && panel)
            {
                if (from < 0) from = pass;
                panel(*open, pass - from);
                return false;
            }
            if (clicked < 0) clicked = pass;
            Click(menu->FindItem(command)->m_Rect, pass - clicked);
            return false;
        };
    }
    // Escape in flight: over once the pause menu runs.
    static bool OpenPauseMenu(int pass)
    {
        Press(kPlayedEscape, pass % 4);
        auto* menu = ScreenAs<CMainUI>();
        return menu && menu->IsPause();
    }
    // Every key the player holds let go.
    virtual void LetGo() {}

    // The steps, one at a time; a step that fails (an assertion in it, or
    // more passes than it may take) ends the program as a window close
    // does, after the screen was written out as picture (a PNG next to the
    // test program).
    void Play(std::vector<SStep> steps, std::string picture)
    {
        m_Steps = std::move(steps);
        m_sPicture = std::move(picture);
        g_Player = [this]
        {
            Tick();
            g_DeskTicks = std::uint32_t(m_now);
            m_uLastRead = m_uRead;
            m_uRead = plat::GetTickCount();
            // A step that ends hands the same read to the next one.
            while (m_nStep < m_Steps.size())
            {
                const SStep& step = m_Steps[m_nStep];
                bool over = false;
                {
                    SCOPED_TRACE(std::string("step \"") + step.name + "\"");
                    over = step.act(m_nPass);
                }
                const bool failed = ::testing::Test::HasFailure();
                if (failed || (!over && m_nPass >= step.maxPasses)) return Abandon(step, failed);
                if (!over)
                {
                    ++m_nPass;
                    return;
                }
                ++m_nStep;
                m_nPass = 0;
            }
        };
    }
    void Abandon(const SStep& step, bool failed)
    {
        const std::filesystem::path png = gfxtest::PictureDirectory() / m_sPicture;
        // Where nothing is drawn there is no screen to keep.
        const std::vector<std::uint32_t> pixels =
            gfxtest::DrawingSkipped() ? std::vector<std::uint32_t>{} : gfxtest::ReadFrontBuffer();
        if (!pixels.empty())
            gfxtest::WritePng(png.c_str(), pixels, std::uint32_t(graph.m_nScreenWidth),
                              std::uint32_t(graph.m_nScreenHeight));
        ADD_FAILURE() << "the play stopped at step \"" << step.name << "\" (pass " << m_nPass
                      << (failed ? ", an expectation failed" : ", the step did not end") << "); the screen: "
                      << png.string();
        m_nStep = m_Steps.size();
        g_Player = nullptr;
        LetGo();
        if (auto* dialog = dynamic_cast<CUIDialog*>(App().m_pDialog))
        {
            dialog->m_nResult = -1;
            dialog->m_bDone = 1;
        }
        App().OnQuitMessage();
    }

    std::vector<SStep> m_Steps;
    std::size_t m_nStep = 0;
    int m_nPass = 0;
    std::string m_sPicture;
    // The desk's clock (the input's key times) at this read and the one
    // before: a key pressed and let go between them is held for a share
    // of the frame.
    std::uint32_t m_uRead = 0, m_uLastRead = 0;
};

} // namespace apptest

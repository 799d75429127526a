// Mouse motion made while a menu is open, in the running sample application
// with its own input device over a scripted desk: the player moves the
// pointer about the pause menu and clicks Continue, moving on down as the
// button comes up; the flight after it starts from no motion, the glider's
// sight and nose where they were.
#include "foundation/ClassFactory.h"
#include "foundation/InputDevice.h"
#include "menus/MainUI.h"
#include "menus/MainMenuButton.h"
#include "platform/Window.h"
#include "platform/dinput/ScriptedInputSource.h"
#include "units/GliderObject.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

plat::ScriptedInputSource g_MenuDesk;
std::function<void()> g_BeforeRead;
std::function<void()> g_AfterRead;

// The application's own input device over the test's desk; the test acts
// before each of its reads, and after it (what the window's queue brings
// between two reads: a menu's pass ends with the window's messages).
class CDeskInput : public CInput
{
public:
    CDeskInput() { SetInputSource(&g_MenuDesk); }
    int Update() override
    {
        if (g_BeforeRead) g_BeforeRead();
        const int result = CInput::Update();
        if (g_AfterRead) g_AfterRead();
        return result;
    }
};

IBaseInterface* CreateDeskInput()
{
    return new CDeskInput;
}

void RegisterDeskClasses()
{
    RegisterGameClasses();
    RegisterClassFactory(&g_iIInput, &CreateDeskInput, "IGUID_IInput");
}

class CDeskApp : public CMMApp
{
public:
    CDeskApp() : CMMApp(&RegisterDeskClasses) {}
};

class MenuMouse : public apptest::CSteppedAppTest
{
protected:
    void TearDown() override
    {
        g_BeforeRead = nullptr;
        g_AfterRead = nullptr;
        g_MenuDesk.Attach(nullptr);
        apptest::CSteppedAppTest::TearDown();
    }
};

TEST_F(MenuMouse, MotionMadeInThePauseMenuDoesNotSteerTheFlightAfterIt)
{
    CDeskApp app;
    ASSERT_TRUE(StartGame(app, "menu mouse test"));
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    const auto fly = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Tick();
            ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, nullptr));
        }
    };
    fly(40);
    glider->m_Frame.UpdateAxes();
    const float nose = glider->ForwardAxis().z;

    // Down and right across the menu for a while, then Continue.
    int pass = 0;
    int clicked = -1;
    g_BeforeRead = [&]
    {
        auto* dialog = dynamic_cast<CUIDialog*>(app.m_pDialog);
        auto* menu = dialog ? dynamic_cast<CMainUI*>(dialog->m_pScreen) : nullptr;
        if (!menu) return;
        Tick();
        ++pass;
        if (pass < 30)
        {
            g_MenuDesk.MouseMove(25, 40);
            return;
        }
        if (clicked < 0)
        {
            const plat::Rect r = menu->FindItem(CMainUI::kContinue)->m_Rect;
            plat::SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            clicked = pass;
        }
        if (pass == clicked + 1) g_MenuDesk.MouseButton(0, true);
        // The button comes up, and the pointer moves on down the screen
        // after each read of the menu from then on, its last one too.
        if (pass == clicked + 2)
        {
            g_MenuDesk.MouseButton(0, false);
            g_AfterRead = [] { g_MenuDesk.MouseMove(10, 120); };
        }
        if (pass > clicked + 100)
        {
            ADD_FAILURE() << "the pause menu did not close";
            dialog->m_bDone = 1;
        }
    };
    EXPECT_FALSE(app.RunPauseMenu());
    g_BeforeRead = nullptr;
    g_AfterRead = nullptr;
    EXPECT_GT(pass, 30);

    fly(3);
    EXPECT_NEAR(app.m_fSightV, 0.0f, 0.01f) << "the menu's motion reached the sight";
    EXPECT_NEAR(app.m_fSightH, 0.0f, 0.01f);
    glider->m_Frame.UpdateAxes();
    EXPECT_NEAR(glider->ForwardAxis().z, nose, 0.05f) << "the nose moved with the menu's motion";
    // The same motion in flight does steer.
    g_BeforeRead = [] { g_MenuDesk.MouseMove(25, 40); };
    fly(1);
    g_BeforeRead = nullptr;
    EXPECT_GT(std::fabs(app.m_fSightV), 0.01f) << "the desk's motion does not reach the flight";
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

} // namespace

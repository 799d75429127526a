// Windows: classes, creation and destruction, state and geometry, the
// default window procedure, and desktop events turned into messages.
#include "platform/Window.h"
#include "platform/detail/WindowInternal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace plat;

// One record for each message RecordingProc saw, in arrival order; only the message and wParam are
// kept.
struct SSeen
{
    std::uint32_t message;
    WParam wParam;
};

// Global because window procedures are plain functions; SetUp clears it for each test.
std::vector<SSeen> g_seen;

LResult RecordingProc(Window* hwnd, std::uint32_t message, WParam wParam, LParam lParam)
{
    g_seen.push_back({message, wParam});
    // Exit code 7 is checked as the WM_QUIT wParam in CloseDestroysAndQuits.
    if (message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LResult RefusingProc(Window* hwnd, std::uint32_t message, WParam wParam, LParam lParam)
{
    // Returning -1 from WM_CREATE makes CreateWindow fail and return null, as the Refusing class
    // check expects.
    return message == WM_CREATE ? -1 : DefWindowProc(hwnd, message, wParam, lParam);
}

// Linear search for any occurrence, regardless of order or count.
bool Seen(std::uint32_t message)
{
    for (const SSeen& s : g_seen)
        if (s.message == message) return true;
    return false;
}

// SDL's numbers, which the test hooks take.
constexpr int kScanA = 4;
constexpr int kScanReturn = 40;
constexpr int kScanF4 = 61;
constexpr int kScanF10 = 67;
constexpr int kScanPrintScreen = 70;
constexpr int kScanKpEnter = 88;
constexpr int kScanKp7 = 95;
constexpr int kScanRCtrl = 228;
constexpr int kScanUnknown = 0;
// Modifier bits as the injection hook takes them; combinations are ORed together, as in the
// Ctrl+Alt row.
constexpr std::uint16_t kModLAlt = 0x0100;
constexpr std::uint16_t kModLCtrl = 0x0040;
constexpr std::uint16_t kModNum = 0x1000;

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Windows are findable by class through files in the runtime
        // directory; keep this run's files to itself.
        m_dir = std::filesystem::temp_directory_path() /
                ("tarvox-window-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir);
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        g_seen.clear();
        // The thread's queue outlives a test: a quit left by an earlier one goes.
        Drain(nullptr, 0, 0);
        // Every test can rely on "TestWindow" with RecordingProc; names compare without case, so
        // registering any spelling of it again fails.
        ASSERT_TRUE(
            RegisterClass(WindowClass{CS_HREDRAW | CS_VREDRAW, RecordingProc, "TestWindow", nullptr}));
    }

    void TearDown() override
    {
        // ShutdownWindows also clears a pending quit request and puts back the default TERM
        // action, as the TERM test checks, so neither leaks into the next test.
        ShutdownWindows();
        std::filesystem::remove_all(m_dir);
    }

    // CW_USEDEFAULT for all four geometry values gives a 1024 by 768 client area, as
    // StyleAndGeometry checks.
    static Window* Create(std::uint32_t style = WS_OVERLAPPED)
    {
        // The title is code page 1251, as every engine text.
        return CreateWindow("TestWindow", "\xCE\xEA\xED\xEE", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT);
    }

    // Takes and dispatches the waiting messages in the range.
    static std::vector<Msg> Drain(Window* hwnd, std::uint32_t filterMin, std::uint32_t filterMax)
    {
        std::vector<Msg> taken;
        Msg msg;
        // Dispatching each message runs the window procedure, which fills g_seen. The loop ends
        // only when nothing in the range is left, so messages posted during dispatch, such as the
        // quit from WM_DESTROY, are taken too. A range of 0 to 0 takes every message.
        while (PeekMessage(&msg, hwnd, filterMin, filterMax, PM_REMOVE))
        {
            taken.push_back(msg);
            DispatchMessage(&msg);
        }
        return taken;
    }

    std::filesystem::path m_dir;
};

TEST_F(WindowTest, ClassesAreCheckedAndNamedWithoutCase)
{
    // Class names compare without case, so this clashes with "TestWindow" from SetUp.
    EXPECT_FALSE(RegisterClass(WindowClass{0, RecordingProc, "TESTWINDOW", nullptr}));
    EXPECT_FALSE(RegisterClass(WindowClass{0, nullptr, "NoProc", nullptr}));
    // A 64-character name is longer than a class name may be.
    EXPECT_FALSE(RegisterClass(WindowClass{0, RecordingProc, std::string(64, 'x').c_str(), nullptr}));
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 10, 10), nullptr);

    ASSERT_TRUE(RegisterClass(WindowClass{0, RefusingProc, "Refusing", nullptr}));
    EXPECT_EQ(CreateWindow("Refusing", "", 0, 0, 0, 10, 10), nullptr);

    Window* hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    // Unregistering is refused while a window of the class exists, and allowed once that window is
    // destroyed.
    EXPECT_FALSE(UnregisterClass("testwindow")); // a window of it lives
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClass("testwindow"));
}

TEST_F(WindowTest, CloseDestroysAndQuits)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_MAXIMIZE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().message, WM_CREATE);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(FindWindow("TESTWINDOW"), hwnd);
    // The first window created becomes the main window; destroying it clears the main window
    // again.
    EXPECT_EQ(detail::GetMainWindow(), hwnd);

    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));
    // The quit posted by WM_DESTROY reaches even a pump filtered to the
    // window, so the engine's main loop sees it.
    const std::vector<Msg> taken = Drain(hwnd, WM_CLOSE, WM_CLOSE);
    // Two messages: the WM_CLOSE itself, and the WM_QUIT posted while it was dispatched, even
    // though the filter admits only WM_CLOSE.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].message, WM_QUIT);
    EXPECT_EQ(taken[1].wParam, 7u);
    EXPECT_TRUE(Seen(WM_CLOSE));
    EXPECT_TRUE(Seen(WM_DESTROY));
    EXPECT_FALSE(IsWindow(hwnd));
    // Posting to a destroyed window fails, and FindWindow no longer returns it.
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(FindWindow("TestWindow"), nullptr);
    EXPECT_EQ(detail::GetMainWindow(), nullptr);
    // A device may still be bound to the destroyed window's surface.
    EXPECT_NE(detail::GetSdlWindow(hwnd), nullptr);
}

TEST_F(WindowTest, ShowCommandsSetTheState)
{
    struct SRow
    {
        std::uint32_t style;
        std::vector<int> commands;
        bool visible;
        bool iconic;
        bool maximized;
    };
    const SRow rows[] = {
        {WS_OVERLAPPED, {SW_SHOWNORMAL}, true, false, false},
        // The show command of the process's start keeps a window made maximised.
        {WS_OVERLAPPED | WS_MAXIMIZE, {SW_SHOWNORMAL}, true, false, true},
        {WS_OVERLAPPED | WS_MAXIMIZE, {SW_SHOWNORMAL, SW_RESTORE}, true, false, false},
        // Restoring a minimised window gives back its maximised state.
        {WS_OVERLAPPED, {SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_RESTORE}, true, false, true},
        {WS_OVERLAPPED, {SW_SHOW, SW_MINIMIZE}, true, true, false},
        {WS_OVERLAPPED | WS_VISIBLE, {SW_HIDE}, false, false, false},
    };
    // Each row starts from a fresh window, so state left by earlier commands cannot carry over.
    for (const SRow& row : rows)
    {
        Window* hwnd = Create(row.style);
        ASSERT_NE(hwnd, nullptr);
        for (int command : row.commands)
            ShowWindow(hwnd, command);
        // Visible and maximised are read from the style bits, and minimised from IsIconic.
        const std::uint32_t style = GetWindowStyle(hwnd);
        SCOPED_TRACE(testing::Message()
                     << "style " << std::hex << row.style << " commands " << row.commands.size());
        EXPECT_EQ((style & WS_VISIBLE) != 0, row.visible);
        EXPECT_EQ(IsIconic(hwnd), row.iconic);
        EXPECT_EQ((style & WS_MAXIMIZE) != 0, row.maximized);
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTest, StyleAndGeometry)
{
    Window* hwnd = Create();
    ASSERT_NE(hwnd, nullptr);
    Rect rect;
    ASSERT_TRUE(GetClientRect(hwnd, &rect));
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(rect.bottom, 768);
    // Overlapped windows get a caption; the engine removes it for a borderless one.
    EXPECT_EQ(GetWindowStyle(hwnd) & WS_CAPTION, WS_CAPTION);
    // ShowWindow returns whether the window was visible before the call, so the second call
    // returns true.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW)); // it was hidden
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));

    // Replacing the style with WS_POPUP drops the caption bits the overlapped style had.
    ASSERT_TRUE(SetWindowStyle(hwnd, WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(GetWindowStyle(hwnd) & (WS_POPUP | WS_CAPTION | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(SetWindowPos(hwnd, 10, 20, 800, 600));
    ASSERT_TRUE(GetClientRect(hwnd, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    Point pt{5, 6};
    // With the popup style the client origin is the window position, so (5, 6) plus (10, 20) gives
    // (15, 26), and ScreenToClient undoes it.
    ASSERT_TRUE(ClientToScreen(hwnd, &pt));
    EXPECT_EQ(pt.x, 15);
    EXPECT_EQ(pt.y, 26);
    ASSERT_TRUE(ScreenToClient(hwnd, &pt));
    EXPECT_EQ(pt.x, 5);
    EXPECT_EQ(pt.y, 6);

    ASSERT_TRUE(SetCursorPos(110, 120));
    ASSERT_TRUE(GetCursorPos(&pt));
    EXPECT_EQ(pt.x, 110);
    EXPECT_EQ(pt.y, 120);

    const Rect desktop = GetDesktopRect();
    EXPECT_GT(desktop.right, 0);
    EXPECT_GT(desktop.bottom, 0);
    // A null window fails instead of filling the rect.
    EXPECT_FALSE(GetClientRect(nullptr, &rect));
}

TEST_F(WindowTest, KeysBecomeKeyMessages)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    struct SRow
    {
        int scancode;
        bool down;
        bool repeat;
        std::uint16_t mod;
        std::uint32_t message; // 0: no message
        WParam vk;
        std::uint32_t lParam;
    };
    // In lParam the low word is a repeat count of 1. Compared with the first row, a repeat adds
    // 0x40000000, key up adds 0xC0000000 and Alt adds 0x20000000, while keypad Enter, right Ctrl
    // and Print Screen carry 0x01000000.
    const SRow rows[] = {
        {kScanA, true, false, 0, WM_KEYDOWN, 'A', 0x001E0001},
        {kScanA, true, true, 0, WM_KEYDOWN, 'A', 0x401E0001},
        {kScanA, false, false, 0, WM_KEYUP, 'A', 0xC01E0001},
        {kScanA, true, false, kModLAlt, WM_SYSKEYDOWN, 'A', 0x201E0001},
        // Ctrl+Alt is AltGr on many layouts: an ordinary key.
        {kScanA, true, false, kModLAlt | kModLCtrl, WM_KEYDOWN, 'A', 0x001E0001},
        {kScanF10, true, false, 0, WM_SYSKEYDOWN, VK_F1 + 9, 0x00440001},
        {kScanKpEnter, true, false, 0, WM_KEYDOWN, VK_RETURN, 0x011C0001},
        {kScanRCtrl, true, false, 0, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {kScanPrintScreen, false, false, 0, WM_KEYUP, VK_SNAPSHOT, 0xC1370001},
        {kScanKp7, true, false, kModNum, WM_KEYDOWN, VK_NUMPAD0 + 7, 0x00470001},
        {kScanKp7, true, false, 0, WM_KEYDOWN, VK_HOME, 0x00470001},
        {kScanUnknown, true, false, 0, 0, 0, 0},
    };
    // Clears whatever window creation queued, so each Drain below sees only the messages of the
    // injected key.
    Drain(nullptr, 0, 0);
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "scancode " << row.scancode << " mod " << row.mod);
        ASSERT_TRUE(detail::InjectKeyEvent(row.scancode, row.down, row.repeat, row.mod));
        // Any key that produces more than one message in this range fails the size check below.
        const std::vector<Msg> taken = Drain(hwnd, WM_KEYDOWN, WM_SYSKEYUP);
        // An unknown scancode must post nothing at all.
        if (row.message == 0)
        {
            EXPECT_TRUE(taken.empty());
            continue;
        }
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, row.message);
        EXPECT_EQ(taken[0].wParam, row.vk);
        EXPECT_EQ(static_cast<std::uint32_t>(taken[0].lParam), row.lParam);
    }
}

TEST_F(WindowTest, AltF4ClosesThroughTheSystemCommand)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(detail::InjectKeyEvent(kScanF4, true, false, kModLAlt));
    // Dispatching the WM_SYSKEYDOWN through DefWindowProc produces WM_SYSCOMMAND, which closes and
    // destroys the window; RecordingProc records each step.
    Drain(hwnd, 0, 0);
    EXPECT_TRUE(Seen(WM_SYSKEYDOWN));
    EXPECT_TRUE(Seen(WM_SYSCOMMAND));
    EXPECT_TRUE(Seen(WM_DESTROY));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, TextArrivesInCodePage1251)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // "a", Cyrillic Zhe, the euro sign, an emoji (not in 1251), "?".
    ASSERT_TRUE(detail::InjectTextEvent("a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80?"));
    const std::vector<Msg> taken = Drain(hwnd, WM_CHAR, WM_CHAR);
    std::vector<WParam> chars;
    for (const Msg& m : taken)
        chars.push_back(m.wParam);
    // Five characters give four messages: the emoji, which has no 1251 byte, is dropped instead of
    // being replaced.
    EXPECT_EQ(chars, (std::vector<WParam>{'a', 0xC6, 0x88, '?'}));
}

TEST_F(WindowTest, WheelGivesDeltaPerNotch)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(detail::InjectMouseWheel(1));
    ASSERT_TRUE(detail::InjectMouseWheel(-2));
    const std::vector<Msg> taken = Drain(hwnd, WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(taken.size(), 2u);
    // The delta sits in the high word of wParam, 120 per notch. The int16 cast keeps the sign, so
    // -2 notches reads -240.
    EXPECT_EQ(static_cast<std::int16_t>(taken[0].wParam >> 16), 120);
    EXPECT_EQ(static_cast<std::int16_t>(taken[1].wParam >> 16), -240);
}

TEST_F(WindowTest, InterruptSignalClosesTheMainWindow)
{
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    // The handler posts WM_CLOSE to the main window, and the pump then dispatches it into
    // WM_DESTROY.
    std::raise(SIGINT);
    const std::vector<Msg> taken = Drain(hwnd, WM_CLOSE, WM_CLOSE);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken[0].message, WM_CLOSE);
    EXPECT_TRUE(Seen(WM_DESTROY));
}

// The program's entry catches TERM before it makes any window (which can
// take seconds): a TERM then is a quit request that the first window gets
// as its close, and once the windows are shut down the default comes back.
TEST_F(WindowTest, ATermCaughtBeforeAnyWindowClosesTheFirstOne)
{
    CatchQuitSignals();
    std::raise(SIGTERM);
    // With no window yet, the request is only recorded; the window created next receives it as its
    // close.
    EXPECT_TRUE(IsQuitRequested());
    Window* hwnd = Create(WS_OVERLAPPED | WS_VISIBLE);
    ASSERT_NE(hwnd, nullptr);
    int closes = 0;
    for (const Msg& msg : Drain(hwnd, WM_CLOSE, WM_CLOSE))
        closes += msg.message == WM_CLOSE;
    // Counting the closes confirms the pending request is delivered once, not on every later pump.
    EXPECT_EQ(closes, 1) << "the request reaches the window once";
    EXPECT_TRUE(Seen(WM_DESTROY));
    ShutdownWindows();
    // ShutdownWindows clears the request and puts back the default TERM action, which sigaction
    // reports below.
    EXPECT_FALSE(IsQuitRequested());
    struct sigaction now
    {
    };
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(WindowTest, HeadlessMessageBoxAndCursorCounter)
{
    ASSERT_NE(Create(), nullptr);
    // On a real display the box would wait for a click.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Boxes are shown only under the offscreen driver, where they return OK or Yes without waiting
    // for a click.
    if (driver && std::string(driver) == "offscreen")
    {
        EXPECT_EQ(
            MessageBox(nullptr, "Graphic initialization fail.", "Initialization error", MB_OK | MB_ICONERROR),
            static_cast<int>(IDOK));
        EXPECT_EQ(MessageBox(nullptr, "Quit?", "Question", MB_YESNO), IDYES);
    }

    // ShowCursor returns the counter after the change, so showing raises it by exactly one.
    const int hidden = ShowCursor(false);
    EXPECT_EQ(ShowCursor(true), hidden + 1);

    const int switches = GetKeyboardLayoutSwitchCount();
    ActivateNextKeyboardLayout();
    // Each call to ActivateNextKeyboardLayout adds one to the switch count.
    EXPECT_EQ(GetKeyboardLayoutSwitchCount(), switches + 1);
}

} // namespace

// A played network game: the real application, started as the program
// starts it (RunApplication) with "-netdialog 1" over the sample tree, is
// played only through the platform's input seam against the test host
// running as a program of its own (tools/nethost, on 127.0.0.1, answering a
// creation with a 0x2008 only). In the network dialog, shown over the main
// menu's backdrop with no location loaded, the player searches for the host
// ("Поиск сервера"), lists its games ("Список игр") and creates one
// ("Новая игра", "Создать"); the game starts without waiting for an answer
// and the host hears the glider fly under the id it gave; the pause menu
// tells the host (0x2003); the host leaves, and the message panel says "Нет
// связи с сервером"; the pause menu's main-menu item and the main menu's
// exit end the program with code 0 and one error-log line, the lost
// session's.
//
// The host listens on a free port of this machine, which the tree's [NET]
// Host names before the game starts: every search, the dialog's first
// included, asks that host alone, never the machine's game port 2609, where
// another host may answer (one that did met the test's first click with
// another screen).
#include "PlayedGame.h"

#include "foundation/ClassFactory.h"
#include "foundation/InputDevice.h"
#include "hud/messages/Messager.h"
#include "location/Location.h"
#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/NetDialog.h"
#include "net/NetClient.h"
#include "platform/dinput/ScriptedInputSource.h"
#include "script/game/TextDatabase.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

constexpr std::uint8_t kForward = 0x11;

using apptest::App;
using apptest::g_Desk;
using apptest::SStep;

// tools/nethost as a process: its port, and the lines it prints, read on a
// thread of their own.
class CHostProcess
{
public:
    bool Start(const std::vector<std::string>& args)
    {
        int out[2];
        if (::pipe(out) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv{const_cast<char*>(TVX_NETHOST)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, TVX_NETHOST, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0)
        {
            ::close(out[0]);
            m_pid = -1;
            return false;
        }
        m_reader = std::thread([this, fd = out[0]] { Read(fd); });
        return true;
    }
    // SIGTERM: the host ends its players' sessions and exits; its code.
    int Stop()
    {
        if (m_pid <= 0) return m_code;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_reader.joinable()) m_reader.join();
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_code;
    }
    ~CHostProcess() { Stop(); }

    // The port from "listening on port N" (0 until it came; waits at most 30 s).
    std::uint32_t WaitForPort()
    {
        for (int i = 0; i < 3000; ++i)
        {
            for (const std::string& line : Lines())
                if (line.rfind("listening on port ", 0) == 0) return std::uint32_t(std::stoul(line.substr(18)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    bool Printed(const std::string& part)
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void Read(int fd)
    {
        std::string pending;
        char buffer[512];
        for (;;)
        {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, std::size_t(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_lines.push_back(pending.substr(0, end));
            }
        }
        ::close(fd);
    }

    pid_t m_pid = -1;
    int m_code = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class PlayedNetGame : public apptest::CPlayedAppTest
{
protected:
    void SetUp() override
    {
        apptest::CPlayedAppTest::SetUp();
        std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
        // The player's smallest screen; the search's host is the test's own
        // (SearchOnlyTheHost).
        for (const char* setting : {"ScreenWidth=1024", "ScreenHeight=768"})
        {
            const std::size_t at = cfg.find(setting);
            ASSERT_NE(at, std::string::npos) << setting;
            cfg.replace(at, std::strlen(setting), setting[6] == 'W' ? "ScreenWidth=800" : "ScreenHeight=600");
        }
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
    }
    // [NET] Host: the test host's address and port.
    void SearchOnlyTheHost(std::uint32_t port)
    {
        std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
        const std::size_t host = cfg.find("Host=\r\n");
        ASSERT_NE(host, std::string::npos);
        cfg.replace(host, 5, "Host=127.0.0.1:" + std::to_string(port));
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
    }
    void TearDown() override
    {
        m_Host.Stop();
        apptest::CPlayedAppTest::TearDown();
    }
    void LetGo() override { g_Desk.Key(kForward, false); }

    static CNetDialog* Dialog()
    {
        auto* net = dynamic_cast<CNetUI*>(Screen());
        return net ? net->GetDialog() : nullptr;
    }
    static bool InFlight() { return !App().m_pDialog && gametest::g_GameDriver.GetPlayerGlider(); }

    // Clicks in the network dialog, one every four passes, each where the
    // dialog shows its target then; over once done says so.
    using Target = std::function<CButton*(CNetDialog&)>;
    static Target Button(CNetDialog::EButton which)
    {
        return [which](CNetDialog& d) -> CButton* { return d.GetButton(which); };
    }
    static Target Row(int index)
    {
        return [index](CNetDialog& d) -> CButton* { return d.GetRow(index); };
    }
    static std::function<bool(int)> InTheDialog(std::vector<Target> clicks, std::function<bool(CNetDialog&)> done)
    {
        return [clicks = std::move(clicks), done = std::move(done)](int pass)
        {
            CNetDialog* dialog = Dialog();
            if (!dialog)
            {
                ADD_FAILURE() << "the network dialog is not on the screen";
                return false;
            }
            const std::size_t click = std::size_t(pass / 4);
            if (click >= clicks.size()) return done(*dialog);
            // The click's last pass: the dialog has taken it and may show
            // other buttons now.
            if (pass % 4 == 3) return false;
            CButton* button = clicks[click](*dialog);
            if (!button || !button->m_bVisible)
            {
                ADD_FAILURE() << "click " << click + 1 << " is not on the dialog";
                return false;
            }
            Click(button->m_Rect, pass % 4);
            return false;
        };
    }
    static int NetFailMessages()
    {
        if (!g_pMessager) return 0;
        const CMessageRing& ring = g_pMessager->m_Ring;
        int n = 0;
        for (int i = ring.m_nRead; i != ring.m_nWrite; i = (i + 1) % ring.m_nCapacity)
            if (std::strcmp(ring.m_Records[std::size_t(i)].id, "INT_NET_FAIL") == 0) ++n;
        return n;
    }

    CHostProcess m_Host;
};

TEST_F(PlayedNetGame, SearchListCreateFlyPauseLoseTheHostAndLeave)
{
    ASSERT_TRUE(m_Host.Start({"--port", "0", "--bind", "127.0.0.1", "--create-answer", "selected"}));
    const std::uint32_t port = m_Host.WaitForPort();
    ASSERT_NE(port, 0u) << "the host did not start";
    SearchOnlyTheHost(port);

    Play({
        {"the dialog shows over the menu's backdrop", 5,
         [&](int)
         {
             CNetDialog* dialog = Dialog();
             if (!dialog) return false;
             auto* host = dynamic_cast<CUIDialog*>(App().m_pDialog);
             EXPECT_EQ(host->m_bWorldBehind, 0) << "no location lies behind the dialog";
             EXPECT_LE(g_Location.m_nCellsX, 0) << "no location is loaded";
             // The first search, as the dialog opened, found the test's host.
             EXPECT_EQ(dialog->GetRowCount(), 1);
             EXPECT_STREQ(dialog->GetRow(0) ? dialog->GetRow(0)->GetTitle().GetText() : "",
                          "Tarvox test host");
             return true;
         }},
        {"search for the host", 40,
         InTheDialog({Button(CNetDialog::kCancelButton), Button(CNetDialog::kFindServerButton)},
                     [](CNetDialog& d)
                     {
                         EXPECT_EQ(d.GetMode(), CNetDialog::kModeServers);
                         EXPECT_EQ(d.GetRowCount(), 1);
                         EXPECT_STREQ(d.GetRow(0)->GetTitle().GetText(), "Tarvox test host");
                         return true;
                     })},
        {"list its games", 40,
         InTheDialog({Row(0), Button(CNetDialog::kActionButton)},
                     [](CNetDialog& d)
                     {
                         EXPECT_EQ(d.GetMode(), CNetDialog::kModeGames);
                         EXPECT_STREQ(d.GetRow(0)->GetTitle().GetText(), "NewGame");
                         EXPECT_STREQ(d.GetRow(0)->GetSubtitle().GetText(), "net_test.mmp");
                         return true;
                     })},
        {"create a game", 40,
         [create = InTheDialog({Button(CNetDialog::kCancelButton), Button(CNetDialog::kNewGameButton),
                                Button(CNetDialog::kActionButton)},
                               [](CNetDialog&) { return false; })](int pass) mutable
         {
             if (InFlight()) return true;
             return Dialog() ? create(pass) : false;
         }},
        {"fly: the host hears the glider under the id it gave", 300,
         [&](int pass)
         {
             if (pass == 0) g_Desk.Key(kForward, true);
             return m_Host.Printed("object updates (ids 1001)");
         }},
        {"the pause menu tells the host", 60,
         [&](int pass)
         {
             if (!ScreenAs<CMainUI>())
             {
                 g_Desk.Key(kForward, false);
                 OpenPauseMenu(pass);
             }
             return m_Host.Printed("message 0x2003");
         }},
        {"back to the game", 40, MenuItem(true, CMainUI::kContinue)},
        {"the host leaves", 200,
         [&](int pass)
         {
             if (pass == 0)
             {
                 EXPECT_EQ(m_Host.Stop(), 0);
             }
             return !g_pNetClient->IsConnected();
         }},
        {"the message panel says there is no connection", 400,
         [](int)
         {
             if (NetFailMessages() == 0) return false;
             CXAnsiString text;
             EXPECT_TRUE(g_pTextDB && g_pTextDB->GetText(STextKey("INT_NET_FAIL"), text));
             // "Нет связи с сервером" in code page 1251.
             EXPECT_STREQ(text.GetText(),
                          "\xcd\xe5\xf2 \xf1\xe2\xff\xe7\xe8 \xf1 \xf1\xe5\xf0\xe2\xe5\xf0\xee\xec");
             return true;
         }},
        {"open the pause menu", 10, [](int pass) { return OpenPauseMenu(pass); }},
        {"to the main menu", 40, MenuItem(true, CMainUI::kMainMenu)},
        {"exit from the main menu", 40, MenuItem(false, CMainUI::kExit)},
    }, "played_net_game_failed.png");

    std::string commandLine = "-netdialog 1";
    g_Random.SetState(kStartState);
    const int code = RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "played network game");
    EXPECT_EQ(code, 0);
    // The last step ends the program: no read of the input comes after it.
    EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the game's last step";

    // The host heard the opening, the games list request, the creation, the
    // player's state and the pause, each whole (nothing it could not read).
    for (const char* heard : {"message 0x1004", "message 0x2006", "message 0x2004", "message 0x2003"})
        EXPECT_TRUE(m_Host.Printed(heard)) << heard;
    EXPECT_FALSE(m_Host.Printed("none of the game's"));
    const std::string log = Tree().ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("the host closed the connection; the session has ended"), std::string::npos) << log;
}

} // namespace

// The program's entry: the single-instance test, then the application with
// every library's classes.

#include "app/MMApp.h"
#include "game/GameClasses.h"
#include "platform/CodePage.h"
#include "platform/Time.h"
#include "platform/Window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The options the application reads from its command line, "-name value"
// each (CMMApp::ParseCommandLine, which takes up to three).
const char* const kOptions[] = {"g", "m", "freecamera", "netdialog", "replay"};

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: tarvox2 [-g SCRIPT] [-m MOD] [-freecamera 1] [-netdialog 1] [-replay FILE]\n"
                 "  -g SCRIPT       start a new game at once with the given game script\n"
                 "  -m MOD          start a new game at once in the mod of that name\n"
                 "  -freecamera 1   the camera keys move a free camera\n"
                 "  -netdialog 1    open the network-game dialog before the main menu\n"
                 "  -replay FILE    start a new game that replays the play recording FILE\n"
                 "  --help          print this and end\n"
                 "Run it in the data tree's folder (mksample DIR writes a sample one).\n");
}

// The lines that name what of the command line the application will not
// read: names it does not know, and a last name without its value. The
// game starts all the same (a stray option must not keep it from starting);
// these only tell the player why an option did nothing.
void WarnOfIgnoredArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; i += 2)
    {
        const char* arg = argv[i];
        bool known = false;
        if (arg[0] == '-')
            for (const char* option : kOptions)
                known = known || plat::CompareNoCase1251(arg + 1, option) == 0;
        if (!known)
            std::fprintf(stderr, "tarvox2: unknown option \"%s\" ignored\n", arg);
        else if (i + 1 >= argc)
            std::fprintf(stderr, "tarvox2: option \"%s\" without a value ignored\n", arg);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // A TERM from here on is answered at start-up's next step, with code 0
    // and the end's line, even before the window exists.
    plat::CatchQuitSignals();
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            PrintUsage(stdout);
            return 0;
        }
    }
    WarnOfIgnoredArguments(argc, argv);

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }

    plat::ShowCursor(false);
    if (plat::Window* running = plat::FindWindow(CApplication::kWindowClassName))
    {
        if (plat::IsIconic(running)) plat::ShowWindow(running, plat::SW_RESTORE);
        plat::SetForegroundWindow(running);
        std::fprintf(stderr, "%s is already running: its window was brought to the front; this one ends.\n",
                     kGameTitle);
        return 1;
    }

    plat::CrtSrand(static_cast<std::uint32_t>(plat::Time()));
    // A run that started ends the process itself, without the teardown.
    const int exitCode =
        RunApplication(&RegisterGameClasses, commandLine.data(), kGameTitle, EAppEnd::kWithProcess);
    plat::ShutdownWindows();
    return exitCode;
}

// Fuzz target of the quick load, the way F9 reads a save: any bytes as
// "SAVES\quicksave.sav" of the sample game in flight, loaded through
// CMMApp::BeginSavedGame (the game in play saved aside, the header read)
// and the game preparation of a saved game (CloseGame, PrepareGame). A save
// whose header is refused leaves the game in play untouched; a save refused
// later gives the game in play back (the one dump, DumpGameState, as it
// was); a save that loads has its player in flight. Slow (a preparation of
// the sample location per input) but the road is the player's own. Built
// with TVX_FUZZ_WRITE_SEEDS this file is instead the seed writer:
// fuzz_quickload_seeds DIR writes the quick save of the sample game, plus
// damaged variants of it.
#include "app/GameStateDump.h"
#include "app/MMApp.h"
#include "foundation/ErrorLog.h"
#include "foundation/Random.h"
#include "game/GameClasses.h"
#include "platform/Window.h"
#include "tools/mksample/SampleTree.h"
#include "units/GliderObject.h"
#include "world/GameWorldState.h"
#include "world/MMEngine.h"
#include "tests/fuzz/FuzzCommon.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class CFuzzApp : public CMMApp
{
public:
    CFuzzApp() : CMMApp(&RegisterGameClasses) {}
};

// The sample tree in the working directory (video off), the application
// started and its first game prepared as a new game does.
CFuzzApp* StartSampleGame(const char* name)
{
    if (!fuzz::SetUp(name) || !WriteSampleTree(fuzz::Directory().string())) return nullptr;
    plat::SetCurrentDirectory(fuzz::Directory().c_str());
    const std::string cfgPath = "Data/CONFIG/cfg.ini";
    std::string cfg;
    {
        std::ifstream in(cfgPath, std::ios::binary);
        cfg.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (const std::size_t video = cfg.find("Video=1"); video != std::string::npos) cfg[video + 6] = '0';
    std::ofstream(cfgPath, std::ios::binary) << cfg;
    g_Random.SetState(4321);
    auto* app = new CFuzzApp;
    std::string commandLine;
    if (!app->Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, name)) return nullptr;
    app->m_nGameMode = CMMApp::kModeNewGame;
    if (!app->PrepareGame() || !g_pPlayerGlider) return nullptr;
    return app;
}

#ifndef TVX_FUZZ_WRITE_SEEDS
std::string ErrorLogText()
{
    std::ifstream in(fuzz::Directory() / "error.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the main loop does after F9: the game closed, the saved game
// prepared, the cycle's flags cleared for the next one.
bool QuickLoad(CMMApp& app, const char* file)
{
    if (!app.BeginSavedGame(file)) return false;
    app.m_nGameMode = CMMApp::kModeSavedGame;
    app.CloseGame();
    const bool prepared = app.PrepareGame();
    g_MMEngine.m_bLeaveCycle = 0;
    g_MMEngine.m_nExitReason = 0;
    return prepared;
}
#endif
} // namespace

#ifndef TVX_FUZZ_WRITE_SEEDS

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzApp* app = []
    {
        CFuzzApp* started = StartSampleGame("quickload");
        if (!started) std::abort();
        // The application ends as the game's does, its device's resources
        // freed, before the process does.
        static CFuzzApp* ending = started;
        std::atexit(
            []
            {
                ending->CloseGame();
                ending->Done();
                delete ending;
            });
        // The game every input starts from, kept to come back to.
        if (!started->SaveGame("start.sav", "Start", "")) std::abort();
        return started;
    }();
    if (!fuzz::WriteFile("SAVES/quicksave.sav", data, size)) return 0;
    const std::vector<std::string> before = DumpGameState();
    std::filesystem::remove(fuzz::Directory() / "error.log");
    if (!app->BeginSavedGame("quicksave.sav"))
    {
        // The header was refused: F9 leaves the game in flight as it is.
        if (DumpGameState() != before) std::abort();
        return 0;
    }
    app->m_nGameMode = CMMApp::kModeSavedGame;
    app->CloseGame();
    if (!app->PrepareGame() || !g_pPlayerGlider) std::abort();
    g_MMEngine.m_bLeaveCycle = 0;
    g_MMEngine.m_nExitReason = 0;
    if (ErrorLogText().find("the save is refused") != std::string::npos)
    {
        // Refused whole: the game in play came back as it was.
        if (DumpGameState() != before) std::abort();
        if (std::filesystem::exists(fuzz::Directory() / "SAVES" / CMMApp::kResumeSave)) std::abort();
        return 0;
    }
    // Loaded: back to the start for the next input.
    if (!QuickLoad(*app, "start.sav") || !g_pPlayerGlider) std::abort();
    return 0;
}

#else

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_quickload_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    CFuzzApp* app = StartSampleGame("quickload_seeds");
    if (!app || !app->SaveGame("quicksave.sav", "Quick", "")) return 1;
    fuzz::WriteSeeds(dir, "quickload", fuzz::TakeFile(fuzz::Directory() / "SAVES/quicksave.sav"));
    app->CloseGame();
    app->Done();
    return 0;
}

#endif

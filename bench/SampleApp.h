// The game application started on a fresh sample tree in a temporary
// folder, a new game prepared on the sample location: the fixture of
// the benchmarks that draw game frames. The folder is removed by
// ExitRemovingSampleApp (the application and the world go with the
// process).
#pragma once

#include "BenchCommon.h"

#include "app/MMApp.h"
#include "tests/common/GameDriver.h"
#include "graphics/ModelManager.h"
#include "graphics/TextureManager.h"
#include "hud/Renderer.h"
#include "location/Environment.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "tools/mksample/SampleLocation.h"
#include "tools/mksample/SampleTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

namespace benchapp
{

inline std::filesystem::path& SampleDir()
{
    static std::filesystem::path dir;
    return dir;
}

struct SSampleApp
{
    CMMApp app;
    bool ok = false;

    SSampleApp()
    {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("tvx_bench_app_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        SampleDir() = dir;
        plat::SetCurrentDirectory(dir.c_str());
        if (!WriteSampleTree(dir.string())) return;
        // No intro video.
        const fs::path cfgPath = dir / "Data" / "CONFIG" / "cfg.ini";
        std::ifstream in(cfgPath, std::ios::binary);
        std::string cfg((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const std::size_t video = cfg.find("Video=1");
        if (video != std::string::npos) cfg[video + 6] = '0';
        // The view's radius from TARVOX_VISIBLE_RADIUS (the sample's 256
        // otherwise): the terrain's pools are sized by it when the location
        // is entered.
        const std::size_t radius = cfg.find("VisibleRadius=");
        if (const char* wanted = std::getenv("TARVOX_VISIBLE_RADIUS"); wanted && radius != std::string::npos)
        {
            const std::size_t end = cfg.find_first_of("\r\n", radius);
            cfg.replace(radius, end == std::string::npos ? std::string::npos : end - radius,
                        "VisibleRadius=" + std::to_string(std::atoi(wanted)));
        }
        std::ofstream(cfgPath, std::ios::binary) << cfg;
        std::string commandLine;
        if (!app.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "bench")) return;
        // The game's first steps: the location entered, the caching pass.
        app.m_nGameMode = CMMApp::kModeNewGame;
        gametest::g_GameDriver.Attach(&app);
        if (!app.PrepareGame() || !g_pRenderer) return;
        g_pRenderer->PreLoad();
        g_Environment.SetEnvironment(0, true);
        for (int i = 0; i < 60; ++i)
            gametest::g_GameDriver.Frame(0.05f, nullptr);
        ok = gametest::g_GameDriver.IsEntered() && g_pRenderer;
    }
};

inline SSampleApp& SampleApp()
{
    static SSampleApp fixture;
    return fixture;
}

// The places the frame benchmarks look from: the game's own view at the
// start (the camera where the new game put it), the valley's middle, the
// hills west of it at a jump's height looking across them, and far out
// near the map's western edge looking over it at the far hills. Points on
// the valley's sheet (SampleSpot), heights over the ground, headings from
// the sheet's north towards its east.
struct SPlace
{
    const char* name;
    float east, north, above, heading, pitch;
};
inline constexpr SPlace kPlaces[] = {
    {"start", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"valley", 1280.0f, 1280.0f, 20.0f, 0.8f, -0.1f},
    {"hills", -1500.0f, 1280.0f, 150.0f, -1.5708f, -0.05f},
    {"far", -8000.0f, 1280.0f, 50.0f, -1.5708f, -0.05f},
};

// Puts the free camera at the place and runs paused frames until what
// comes into view has loaded. False when the game cannot run a frame.
inline bool GoTo(int place)
{
    gametest::CGameDriver& driver = gametest::g_GameDriver;
    static bool taken = false;
    static CVector startAt;
    static float startHeading = 0.0f, startPitch = 0.0f;
    if (!taken)
    {
        // The free camera starts where the game's stands, looking its way.
        driver.SetFreeCamera(true);
        startAt = driver.m_vPosition;
        startHeading = driver.m_fHeading;
        startPitch = driver.m_fPitch;
        taken = true;
    }
    const SPlace& p = kPlaces[place];
    if (place == 0)
    {
        driver.m_vPosition = startAt;
        driver.m_fHeading = startHeading;
        driver.m_fPitch = startPitch;
    }
    else
    {
        CVector at = SampleSpot(p.east, p.north);
        at.z = g_Location.GetHeight(at) + p.above;
        driver.m_vPosition = at;
        driver.m_fHeading = SampleHeading(p.heading);
        driver.m_fPitch = p.pitch;
    }
    for (int i = 0; i < 12; ++i)
    {
        if (!driver.Frame(0.0f, nullptr)) return false;
        if (g_pModelManager) g_pModelManager->WaitLoad();
        if (g_pTextureManager) g_pTextureManager->WaitLoad();
    }
    return true;
}

// Ends the process without tearing the application and the world down,
// with exit code 1 when a case failed.
// quick_exit flushes no stream: what the library printed without flushing
// (its list of benchmarks, for one) is flushed first, or a pipe gets none.
[[noreturn]] inline void ExitRemovingSampleApp()
{
    std::error_code ignored;
    if (!SampleDir().empty()) std::filesystem::remove_all(SampleDir(), ignored);
    std::cout.flush();
    std::fflush(nullptr);
    std::quick_exit(benchcommon::Failed() ? 1 : 0);
}

} // namespace benchapp

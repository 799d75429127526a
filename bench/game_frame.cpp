// One whole game frame of the sample location per pass, as the game cycle
// runs it (CMMApp::Render): the world, the groups' AI, the scripts, the
// terrain, water and objects, the HUD, the physics and the presentation, on
// an offscreen device. The application is started and a new game prepared
// on a fresh sample tree; the frame time is the frame timer's. Set
// LP_NUM_THREADS=0 so that llvmpipe draws on the main thread.
//
// GameFrameShadows: what the gliders' shadows cost in the game's own frames,
// frames taken in pairs, shadows on and then off (CEnvironment::
// m_bShadowsOff), with llvmpipe's rasteriser threads (LP_NUM_THREADS unset):
// the main thread waits for them where a shadow pass makes it. Only the
// pairs whose frame with shadows rendered new pictures are counted
// (picture_frames is their share of all pairs): in the others the shadows
// are patches laid from kept pictures, and they cost no wait. on_ms and
// off_ms are those pairs' mean frames, added_ms their difference (pictures,
// patches and the one wait in such a frame for the rasteriser) and ratio
// on / off.
#include "tests/common/GameDriver.h"

#include "SampleApp.h"

#include "location/EffectRenderManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace
{

void GameFrame(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        state.SkipWithError("the sample location could not be entered");
        return;
    }
    CMMApp& app = benchapp::SampleApp().app;
    for (auto _ : state) app.Render(false);
}
BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void GameFrameShadows(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        state.SkipWithError("the sample location could not be entered");
        return;
    }
    CMMApp& app = benchapp::SampleApp().app;
    const CShadowPass& shadows = g_EffectRenderManager.Shadows();
    const bool was = g_Environment.m_bShadowsOff;
    double on = 0.0, off = 0.0;
    long pairs = 0, counted = 0;
    auto frame = [&app](bool shadowsOn)
    {
        g_Environment.m_bShadowsOff = !shadowsOn;
        const auto t0 = std::chrono::steady_clock::now();
        app.Render(false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state)
    {
        const std::uint64_t pictures = shadows.GetPictures();
        const double t = frame(true);
        const bool drew = shadows.GetPictures() != pictures;
        const double u = frame(false);
        ++pairs;
        if (!drew) continue;
        on += t;
        off += u;
        ++counted;
    }
    g_Environment.m_bShadowsOff = was;
    const double k = 1e3 / double(std::max(counted, 1L));
    state.counters["picture_frames"] = double(counted) / double(std::max(pairs, 1L));
    state.counters["on_ms"] = on * k;
    state.counters["off_ms"] = off * k;
    state.counters["added_ms"] = (on - off) * k;
    state.counters["ratio"] = off > 0.0 ? on / off : 0.0;
}
BENCHMARK(GameFrameShadows)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchapp::ExitRemovingSampleApp();
}

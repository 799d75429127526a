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
// on / off; ratio_all is on / off over every pair (the shadows' whole cost).
// A repetition in which no frame drew a picture reports ratio_all alone.
//
// GameFrameGamma: the brightness setting's cost, frames in pairs with the
// identity gamma ramp and with the ramp of brightness 5 (the game's own
// formula), by the process's CPU time (llvmpipe's threads included; load
// from other processes falls on both alike). Goal: ratio (ramp / identity)
// <= 1.1.
#include "tests/common/GameDriver.h"

#include "SampleApp.h"

#include "foundation/Graphic.h"
#include "location/EffectRenderManager.h"

#include "BenchCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace
{

void GameFrame(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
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
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    CMMApp& app = benchapp::SampleApp().app;
    const CShadowPass& shadows = g_EffectRenderManager.Shadows();
    const bool was = g_Environment.m_bShadowsOff;
    double on = 0.0, off = 0.0, onAll = 0.0, offAll = 0.0;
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
        onAll += t;
        offAll += u;
        if (!drew) continue;
        on += t;
        off += u;
        ++counted;
    }
    g_Environment.m_bShadowsOff = was;
    state.counters["picture_frames"] = double(counted) / double(std::max(pairs, 1L));
    state.counters["ratio_all"] = offAll > 0.0 ? onAll / offAll : 0.0;
    if (counted == 0) return;
    const double k = 1e3 / double(counted);
    state.counters["on_ms"] = on * k;
    state.counters["off_ms"] = off * k;
    state.counters["added_ms"] = (on - off) * k;
    state.counters["ratio"] = off > 0.0 ? on / off : 0.0;
}
BENCHMARK(GameFrameShadows)->Unit(benchmark::kMillisecond)->MinTime(5.0);

using benchcommon::ProcessCpuSeconds;

void GameFrameGamma(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    CMMApp& app = benchapp::SampleApp().app;
    plat::d3d::Device* device = graph.m_lpDevice;
    SGammaRamp identity{}, bright{};
    Graphic::BuildGammaRamp(identity, 0);
    Graphic::BuildGammaRamp(bright, 5);
    SGammaRamp was{};
    device->GetGammaRamp(&was);
    double identityCpu = 0.0, brightCpu = 0.0;
    auto frame = [&](const SGammaRamp& ramp, double* cpu)
    {
        device->SetGammaRamp(0, &ramp);
        const double t0 = ProcessCpuSeconds();
        app.Render(false);
        *cpu += ProcessCpuSeconds() - t0;
    };
    for (auto _ : state)
    {
        frame(identity, &identityCpu);
        frame(bright, &brightCpu);
    }
    device->SetGammaRamp(0, &was);
    const double n = double(state.iterations());
    state.counters["identity_cpu_ms"] = identityCpu / n * 1e3;
    state.counters["ramp_cpu_ms"] = brightCpu / n * 1e3;
    const double ratio = identityCpu > 0.0 ? brightCpu / identityCpu : 0.0;
    state.counters["ratio"] = ratio;
    state.counters["goal_met"] = ratio <= 1.1 ? 1 : 0;
}
BENCHMARK(GameFrameGamma)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchapp::ExitRemovingSampleApp();
}

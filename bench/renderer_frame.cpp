// One game frame of the sample location through CRenderer::Render on an
// offscreen device, the application started and its game prepared on a
// fresh sample tree, against the terrain-only frame. Each benchmark's
// argument is the place looked from (SampleApp.h's kPlaces: the start, the
// valley's middle, the hills, far out); TARVOX_VISIBLE_RADIUS sets the
// view's radius (the sample's 256 otherwise). The split runs each of
// Render's passes alone in Render's order (the clear and the ground's
// marking before the sky, the environment, what flies over the horizon,
// terrain, objects, detail objects, water, effects, weather, the HUD: the
// cockpit as the game draws it), each followed by a present so that the
// rasterizer's work lands with its pass. A present of an empty scene is
// timed on its own ("present_ms") and taken off each pass, so that the
// passes add up to the frame less its one present ("passes_ms" beside
// "frame_ms"). "sky_whole_ms" is the clear and the sky drawn whole, as
// without the marking (not a pass of the frame). Times are the process's
// CPU; set LP_NUM_THREADS=0 so that llvmpipe draws on the main thread.
//
// The headline time of WholeFrame is the whole frame (Render and its
// present) alone; the passes are counters. Each frame starts as the game's
// does, with the effect queue and the frame's lights emptied (without that
// the queue grows by every frame's effects up to its cap). No goal: figures
// to compare between commits and to find the dear passes.
//
// MaskedAgainstWhole: the game's frame, the frame with the sky drawn whole
// and the frame with every visible cell marked, one of each per iteration;
// cpu_ratio is the game's over the whole sky's.
//
// Overdraw: after the timed frames, one frame's passes are drawn again
// untimed, each between the device's fragment counts (an occlusion query):
// "<pass>_px" is the fragments the pass wrote per screen pixel and
// "frame_px" the whole frame's (Render alone, without the split).
//
// The objects are the sample location's after a new game's generation.
#include "app/MMApp.h"
#include "tests/common/GameDriver.h"
#include "foundation/Graphic.h"
#include "graphics/Mesh.h"
#include "hud/Renderer.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/EffectRenderManager.h"
#include "world/Camera.h"
#include "platform/File.h"
#include "platform/Window.h"
#include "tools/mksample/SampleTree.h"

#include "SampleApp.h"
#include "world/LightWare.h"
#include "world/ObjectList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

// What the game's frame does before it draws.
void StartFrame()
{
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    g_EffectRenderManager.ResetFrame();
    CMesh::ResetCurrent();
}

// The process's CPU seconds of a pass drawn and presented alone.
double Seconds(const std::function<void()>& pass)
{
    const double t0 = benchcommon::ProcessCpuSeconds();
    plat::d3d::Device* d = graph.m_lpDevice;
    d->BeginScene();
    pass();
    d->EndScene();
    CMesh::ResetCurrent();
    graph.Present();
    return benchcommon::ProcessCpuSeconds() - t0;
}

// The cockpit is the HUD, drawn when the camera follows the glider; the
// frame is looked at from the place of the benchmark's argument.
bool Prepare(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return false;
    }
    if (!benchapp::GoTo(int(state.range(0))))
    {
        benchcommon::Fail(state, "no frame at the place");
        return false;
    }
    g_bDrawCockpit = true;
    g_CameraMode = 0;
    if (!CRenderer::IsCockpitShown(g_bDrawCockpit, g_pRenderer->m_pPlayerMech, g_CameraMode))
    {
        benchcommon::Fail(state, "the cockpit is not shown");
        return false;
    }
    state.SetLabel(benchapp::kPlaces[state.range(0)].name);
    return true;
}

// The passes of the split, in Render's order; the marking's result is the
// environment's.
bool g_bMasked = false;
const std::function<void()> kPasses[] = {
    [] {
        g_Environment.ClearScreen();
        g_bMasked = g_Location.MarkGround();
    },
    [] {
        if (g_bMasked) CLocation::MaskGround(true);
        g_Environment.RenderEnv();
        if (g_bMasked) CLocation::MaskGround(false);
    },
    [] {
        g_ObjectList.RenderFly();
        g_Environment.RenderHorizonLimit();
    },
    [] { g_Location.CycleRender(); },
    [] { g_ObjectList.Render(false); },
    [] { g_Location.RenderDetailObjects(); },
    [] { g_Location.CycleRenderWater(); },
    [] { g_EffectRenderManager.RenderEffects(); },
    [] { g_Environment.RenderFX(false); },
    [] {
        g_Environment.SetFog(false, 1.0f, 0.0f);
        CMesh::ResetCurrent();
        g_pRenderer->DrawKokpit();
    },
};
const char* const kPassNames[] = {"mark", "environment", "fly", "terrain", "objects",
                                  "details", "water", "effects", "weather", "hud"};

void WholeFrame(benchmark::State& state)
{
    if (!Prepare(state)) return;
    constexpr std::size_t kCount = std::size(kPasses);
    double present = 0, whole = 0, skyWhole = 0, passes[kCount] = {};
    long n = 0;
    for (auto _ : state)
    {
        StartFrame();
        const double c0 = benchcommon::ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        g_pRenderer->Render();
        graph.Present();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        whole += benchcommon::ProcessCpuSeconds() - c0;
        // The split's passes make one frame: the objects pass queues the
        // effects the effects pass draws.
        StartFrame();
        present += Seconds([] {});
        for (std::size_t i = 0; i < kCount; ++i)
            passes[i] += Seconds(kPasses[i]);
        // The sky drawn whole, as without the marking (not a pass of the
        // frame).
        skyWhole += Seconds([] {
            g_Environment.ClearScreen();
            g_Environment.RenderEnv();
        });
        ++n;
    }
    const double k = 1e3 / double(std::max(n, 1L));
    const double p = present * k;
    // Fragments per screen pixel, per pass and for the frame.
    plat::d3d::Device* d = graph.m_lpDevice;
    const double pixels = double(graph.m_nScreenWidth) * double(graph.m_nScreenHeight);
    auto counted = [&](const std::string& name, const std::function<void()>& pass)
    {
        d->BeginFragmentCount();
        Seconds(pass);
        state.counters[name] = double(d->EndFragmentCount()) / pixels;
    };
    StartFrame();
    counted("frame_px", [] { g_pRenderer->Render(); });
    StartFrame();
    for (std::size_t i = 0; i < kCount; ++i)
        counted(std::string(kPassNames[i]) + "_px", kPasses[i]);
    double sum = 0;
    for (std::size_t i = 0; i < kCount; ++i)
    {
        state.counters[std::string(kPassNames[i]) + "_ms"] = passes[i] * k - p;
        sum += passes[i] * k - p;
    }
    state.counters["sky_whole_ms"] = skyWhole * k - p;
    state.counters["frame_ms"] = whole * k;
    state.counters["present_ms"] = p;
    state.counters["passes_ms"] = sum + p;
}

// The frame in the ways its sky can be drawn, one frame of each per
// iteration: the game's (the sky left undrawn under the ground of the cells
// round the eye), the sky drawn whole (no marking), and every visible cell
// marked. Process CPU and wall time per frame, and the wall time up to
// EndScene ("render") apart from the present's (where the rasteriser's work
// lands unless something flushed it inside the frame). cpu_ratio is the
// game's frame over the whole sky's, all_cells_ratio the every-cell
// marking's over the whole sky's.
void MaskedAgainstWhole(benchmark::State& state)
{
    if (!Prepare(state)) return;
    struct SWay
    {
        const char* name;
        bool mask;
        float ring;
    };
    const float ring = g_Location.m_fMarkedRing;
    const SWay ways[] = {{"masked", true, ring}, {"whole", false, ring}, {"all_cells", true, 1e9f}};
    constexpr std::size_t kWays = std::size(ways);
    const bool was = g_Location.m_bGroundMask;
    double cpu[kWays] = {}, wall[kWays] = {}, render[kWays] = {};
    long n = 0;
    for (auto _ : state)
    {
        for (std::size_t w = 0; w < kWays; ++w)
        {
            g_Location.m_bGroundMask = ways[w].mask;
            g_Location.m_fMarkedRing = ways[w].ring;
            StartFrame();
            const double c0 = benchcommon::ProcessCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            g_pRenderer->Render();
            const auto t1 = std::chrono::steady_clock::now();
            graph.Present();
            const auto t2 = std::chrono::steady_clock::now();
            cpu[w] += benchcommon::ProcessCpuSeconds() - c0;
            wall[w] += std::chrono::duration<double>(t2 - t0).count();
            render[w] += std::chrono::duration<double>(t1 - t0).count();
        }
        ++n;
    }
    g_Location.m_bGroundMask = was;
    g_Location.m_fMarkedRing = ring;
    const double k = 1e3 / double(std::max(n, 1L));
    for (std::size_t w = 0; w < kWays; ++w)
    {
        const std::string name = ways[w].name;
        state.counters[name + "_cpu_ms"] = cpu[w] * k;
        state.counters[name + "_ms"] = wall[w] * k;
        state.counters[name + "_render_ms"] = render[w] * k;
    }
    state.counters["cpu_ratio"] = cpu[1] > 0.0 ? cpu[0] / cpu[1] : 0.0;
    state.counters["all_cells_ratio"] = cpu[1] > 0.0 ? cpu[2] / cpu[1] : 0.0;
}

void TerrainOnlyFrame(benchmark::State& state)
{
    if (!Prepare(state)) return;
    for (auto _ : state)
        Seconds([] {
            graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF000000);
            g_Location.CycleRender();
        });
}
} // namespace

BENCHMARK(WholeFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(MaskedAgainstWhole)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(TerrainOnlyFrame)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchapp::ExitRemovingSampleApp();
}

// The gliders' shadows in a game frame of the sample location: 0, 20 and 80
// gliders of the sample's first type hovering a few units over the ground
// in front of the camera, each frame drawn with the shadows on and then
// with them off (CEnvironment::m_bShadowsOff), side by side in one run.
// Counters: the frame with and without shadows (ms) and their ratio; the
// goal is a ratio of at most 1.15 at 80 gliders. The second argument 1 turns
// every glider a little about the vertical before each frame, as gliders in
// flight turn: the pass keeps the pictures and the patches read them turned.
// The argument 2 pitches them a little instead, so that no picture can be
// kept from the frame before: what drawing every picture in every frame
// costs (the goal is set on turning). pictures_per_frame counts the
// pictures rendered; slowest_ms is the slowest frame with shadows (where
// the pictures kept at rest all drew again in one frame, it stood out).
// cpu_ratio is the same ratio of the process's CPU time (all threads, the
// rasteriser's included): steadier than the wall times on a loaded machine.
//
// A frame is what the game does for it: the effect queue and the lights
// reset, the visibility pass, CRenderer::Render and Present. Run it with
// llvmpipe's rasteriser threads (LP_NUM_THREADS unset): the cost measured
// is that of a main thread that waits for them.
#include "SampleApp.h"

#include "foundation/Graphic.h"
#include "graphics/Mesh.h"
#include "location/EffectRenderManager.h"
#include "location/Location.h"
#include "graphics/ModelManager.h"
#include "graphics/TextureManager.h"
#include "location/ViewCamera.h"
#include "units/GliderObject.h"
#include "world/TypeManagers.h"
#include "world/LightWare.h"
#include "world/ObjectList.h"
#include "tools/mksample/SampleLocation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{

// The free camera over the sample's middle, looking north and down; the
// gliders in rows across its view, 6 units over the ground.
std::vector<CGliderObject*> PlaceGliders(int count)
{
    static std::vector<CGliderObject*> placed;
    for (CGliderObject* g : placed)
        g_ObjectList.DeleteObject(g);
    g_ObjectList.Pack(false);
    placed.clear();
    const CVector eye = SampleSpot(700.0f, 1900.0f);
    gametest::g_GameDriver.SetFreeCamera(true);
    gametest::g_GameDriver.m_fHeading = SampleHeading(0.0f);
    gametest::g_GameDriver.m_fPitch = -0.45f;
    gametest::g_GameDriver.m_vPosition = CVector{eye.x, eye.y, g_Location.GetHeight(eye) + 30.0f};
    for (int i = 0; i < count; ++i)
    {
        const int row = i / 10, column = i % 10;
        CVector at = eye + SampleOffset(-54.0f + 12.0f * float(column) + 4.0f * float(row & 1),
                                        40.0f + 12.0f * float(row));
        at.z = g_Location.GetHeight(at) + 6.0f;
        CMatrix m(1.0f);
        m.SetTranslation(at);
        auto* glider = new CGliderObject;
        STypeKey key;
        key.SetIndex(0);
        glider->Init(m, key);
        // No mechanoid: the type's record directly (its model).
        glider->m_pType = g_GliderManager.GetGlider(0);
        // Still: the frames compare drawing, not flight.
        glider->m_bPhysics = 0;
        // Level, nose north: the placement's identity frame has the nose
        // (its third axis) pointing up, a glider standing on its tail, whose
        // hull and shadow are a fraction of a flying one's; the gliders that
        // turn are level too, so the two cases draw the same hulls.
        glider->m_Frame.SetForward(SampleOffset(0.0f, 1.0f));
        g_ObjectList.AddObject(glider);
        placed.push_back(glider);
    }
    // World frames place the camera and let the gliders settle in.
    for (int i = 0; i < 10; ++i)
    {
        gametest::g_GameDriver.Frame(0.0f, nullptr);
        // The gliders' models and textures load in the background.
        if (g_pModelManager) g_pModelManager->WaitLoad();
        if (g_pTextureManager) g_pTextureManager->WaitLoad();
    }
    return placed;
}

using benchcommon::ProcessCpuSeconds;

double Frame(bool shadows, double* cpu)
{
    g_Environment.m_bShadowsOff = !shadows;
    const double c0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    g_EffectRenderManager.ResetFrame();
    g_ObjectList.CheckVisibility(true);
    g_pRenderer->Render();
    CMesh::ResetCurrent();
    graph.Present();
    *cpu += ProcessCpuSeconds() - c0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Shadows(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    const int count = int(state.range(0));
    const int motion = int(state.range(1)); // 0 at rest, 1 turning, 2 pitching
    const std::vector<CGliderObject*> gliders = PlaceGliders(count);
    const bool was = g_Environment.m_bShadowsOff;
    double on = 0.0, off = 0.0, onCpu = 0.0, offCpu = 0.0, slowest = 0.0;
    long n = 0;
    const std::uint64_t pictures = g_EffectRenderManager.Shadows().GetPictures();
    for (auto _ : state)
    {
        const float a = 0.01f * float(n % 50);
        if (motion != 0)
            for (CGliderObject* g : gliders)
                g->m_Frame.SetForward(motion == 1 ? CVector{std::sin(a), std::cos(a), 0.0f}
                                                  : CVector{0.0f, std::cos(a), std::sin(a)});
        const double t = Frame(true, &onCpu);
        on += t;
        slowest = std::max(slowest, t);
        off += Frame(false, &offCpu);
        ++n;
    }
    g_Environment.m_bShadowsOff = was;
    const double k = 1e3 / double(std::max(n, 1L));
    state.counters["shadows_ms"] = on * k;
    state.counters["no_shadows_ms"] = off * k;
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["ratio"] = off > 0.0 ? on / off : 0.0;
    state.counters["cpu_ratio"] = offCpu > 0.0 ? onCpu / offCpu : 0.0;
    state.counters["pictures_per_frame"] =
        double(g_EffectRenderManager.Shadows().GetPictures() - pictures) / double(std::max(n, 1L));
}

// The sample location's frame with 20 gliders at rest, shadows on, as the
// game draws it: the frame to compare between commits (side by side, both
// builds in one run). frame_cpu_ms is the process's CPU per frame (the
// rasteriser's threads included), frame_ms the wall time. After the timed
// frames one frame is drawn again pass by pass, each between the device's
// fragment counts: "<pass>_px" is the fragments it wrote per screen pixel
// (mark: the clear and the ground's marks in the stencil, depth and stencil
// only; sky: sky, horizon and what flies over it where the ground leaves
// them seen, the horizon limit; ground: the terrain;
// objects; the rest: details, water, effects, weather), "frame_px" the
// whole frame's.
void SampleFrame(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    PlaceGliders(int(state.range(0)));
    double wall = 0.0, cpu = 0.0;
    long n = 0;
    for (auto _ : state)
    {
        wall += Frame(true, &cpu);
        ++n;
    }
    const double k = 1e3 / double(std::max(n, 1L));
    state.counters["frame_ms"] = wall * k;
    state.counters["frame_cpu_ms"] = cpu * k;
    plat::d3d::Device* d = graph.m_lpDevice;
    const double pixels = double(graph.m_nScreenWidth) * double(graph.m_nScreenHeight);
    auto counted = [&](const char* name, void (*pass)())
    {
        d->BeginFragmentCount();
        pass();
        state.counters[name] = double(d->EndFragmentCount()) / pixels;
    };
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    g_EffectRenderManager.ResetFrame();
    g_ObjectList.CheckVisibility(true);
    d->BeginScene();
    counted("frame_px", [] { g_pRenderer->Render(); });
    d->EndScene();
    CMesh::ResetCurrent();
    graph.Present();
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    g_EffectRenderManager.ResetFrame();
    d->BeginScene();
    // As the frame draws it: the ground marked, the sky masked under it.
    static bool masked;
    counted("mark_px", [] {
        g_Environment.ClearScreen();
        masked = g_Location.MarkGround();
    });
    counted("sky_px", [] {
        if (masked) CLocation::MaskGround(true);
        g_Environment.RenderEnv();
        if (masked) CLocation::MaskGround(false);
        g_ObjectList.RenderFly();
        g_Environment.RenderHorizonLimit();
    });
    counted("ground_px", [] { g_Location.CycleRender(); });
    counted("objects_px", [] { g_ObjectList.Render(false); });
    counted("rest_px", [] {
        g_Location.RenderDetailObjects();
        g_Location.CycleRenderWater();
        g_EffectRenderManager.RenderEffects();
        g_Environment.RenderFX(false);
    });
    d->EndScene();
    CMesh::ResetCurrent();
    graph.Present();
}

// The same frame with the sky left undrawn under the ground
// (CLocation::m_bGroundMask, the game's way) and drawn whole, alternating
// frame by frame: "masked_cpu_ms", "whole_cpu_ms" and their ratio.
void SampleFrameMask(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    PlaceGliders(int(state.range(0)));
    double cpu[2] = {};
    long n = 0;
    for (auto _ : state)
    {
        for (int masked = 0; masked < 2; ++masked)
        {
            g_Location.m_bGroundMask = masked != 0;
            Frame(true, &cpu[masked]);
        }
        ++n;
    }
    g_Location.m_bGroundMask = true;
    const double k = 1e3 / double(std::max(n, 1L));
    state.counters["masked_cpu_ms"] = cpu[1] * k;
    state.counters["whole_cpu_ms"] = cpu[0] * k;
    state.counters["cpu_ratio"] = cpu[0] > 0.0 ? cpu[1] / cpu[0] : 0.0;
}

} // namespace

BENCHMARK(SampleFrameMask)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(SampleFrame)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Shadows)->ArgsProduct({{0, 20, 80}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchapp::ExitRemovingSampleApp();
}

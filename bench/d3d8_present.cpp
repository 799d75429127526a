// The cost of presenting a 1024 x 768 windowed device, side by side in one
// run, each iteration one frame of each kind that ends when the GPU has
// finished it, timed by the process's CPU time (the software rasteriser
// shades on threads of its own; CPU time falls on both sides alike under
// load from other processes) and by wall clock:
// - BM_Present: the layer's Clear and Present (identity gamma ramp) against
//   clear + blit + swap issued straight to OpenGL in a context of its own on
//   the same window. Goal: rate_ratio (raw / layer) >= 0.8.
// - BM_PresentThroughRamp: the layer's frame (a clear, 400 textured quads
//   and Present) with a ramp other than the identity (a brightness setting)
//   against the same frame with the identity ramp: cost_ratio (ramp /
//   identity) is what the ramp adds to the copy to the window, on a frame
//   far cheaper than the game's (the goal, ramp / identity <= 1.1, is
//   checked on the game's own frame by bench_game_frame's GameFrameGamma).
// - BM_FrameMultisampled: the same frame of 400 quads on a back buffer
//   without multisampling and on one of 4 samples (the "Antializing"
//   setting), the device reset between the two outside the timing; the
//   counters are each kind's cost per frame and cost_ratio (4 samples /
//   none), what the samples and their resolve at Present add.
#include "platform/d3d8/D3D8.h"
#include "platform/Window.h"
#include "platform/d3d8/gl/RawGlReference.h"

#include "BenchCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

using namespace plat::d3d;

namespace
{

constexpr int kWidth = 1024, kHeight = 768;

// The window-sized back buffer the benchmarks present.
SPresentParameters WindowParams(std::uint32_t multiSample)
{
    SPresentParameters p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.MultiSampleType = multiSample;
    return p;
}

struct SFixture
{
    plat::Window* window = nullptr;
    Direct3D* d3d = nullptr;
    Device* dev = nullptr;

    SFixture()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::RegisterClass(plat::WindowClass{0, plat::DefWindowProc, "PresentBench", nullptr}))
            std::abort();
        window =
            plat::CreateWindow("PresentBench", "", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, kWidth, kHeight);
        plat::Rect client{};
        if (!window || !plat::GetClientRect(window, &client) || client.right - client.left != kWidth ||
            client.bottom - client.top != kHeight)
            std::abort();
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        SPresentParameters p = WindowParams(D3DMULTISAMPLE_NONE);
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev) !=
            D3D_OK)
            std::abort();
    }
    ~SFixture()
    {
        dev->Release();
        d3d->Release();
        plat::DestroyWindow(window);
    }
};

SFixture& Fixture()
{
    static SFixture f;
    return f;
}

using benchcommon::ProcessCpuSeconds;

double WallSeconds()
{
    return benchcommon::Seconds(CLOCK_MONOTONIC);
}

// CPU and wall time of one call.
template <class F> void Time(F&& frame, double* cpu, double* wall)
{
    const double c = ProcessCpuSeconds(), w = WallSeconds();
    frame();
    *cpu += ProcessCpuSeconds() - c;
    *wall += WallSeconds() - w;
}

void LayerFrame(SFixture& f)
{
    f.dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF182838, 1.0f, 0);
    f.dev->Present(nullptr, nullptr, nullptr, nullptr);
    f.dev->WaitIdle();
}

void BM_Present(benchmark::State& state)
{
    SFixture& f = Fixture();
    static CRawGlPresentReference raw(kWidth, kHeight);
    double layerCpu = 0, layerWall = 0, rawCpu = 0, rawWall = 0;
    for (auto _ : state)
    {
        Time([&] { LayerFrame(f); }, &layerCpu, &layerWall);
        raw.Begin();
        Time(
            [&]
            {
                raw.Frame(0xFF182838);
                raw.Finish();
            },
            &rawCpu, &rawWall);
        raw.End();
    }
    const double n = double(state.iterations());
    state.counters["layer_ms"] = layerWall / n * 1e3;
    state.counters["raw_ms"] = rawWall / n * 1e3;
    state.counters["layer_cpu_ms"] = layerCpu / n * 1e3;
    state.counters["raw_cpu_ms"] = rawCpu / n * 1e3;
    const double ratio = layerCpu > 0 ? rawCpu / layerCpu : 0;
    state.counters["rate_ratio"] = ratio;
    state.counters["goal_met"] = ratio >= 0.8 ? 1 : 0;
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A frame with something in it: 400 quads of a 64 x 64 texture over the
// screen, each a draw.
struct SQuads
{
    VertexBuffer* vb = nullptr;
    Texture* tex = nullptr;
    explicit SQuads(Device* dev)
    {
        struct SVertex
        {
            float x, y, z, rhw, u, v;
        };
        std::vector<SVertex> v;
        for (int q = 0; q < 400; ++q)
        {
            const float x = float(q % 20) * 51.2f, y = float(q / 20) * 38.4f;
            for (int c : {0, 1, 2, 2, 1, 3})
                v.push_back({x + (c & 1 ? 51.2f : 0.0f), y + (c & 2 ? 38.4f : 0.0f), 0.5f, 1.0f,
                             c & 1 ? 1.0f : 0.0f, c & 2 ? 1.0f : 0.0f});
        }
        dev->CreateVertexBuffer(std::uint32_t(v.size() * sizeof(SVertex)), D3DUSAGE_WRITEONLY,
                                D3DFVF_XYZRHW | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb);
        std::uint8_t* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, v.data(), v.size() * sizeof(SVertex));
        vb->Unlock();
        dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
        SLockedRect lr{};
        tex->LockRect(0, &lr, nullptr, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const std::uint32_t texel = 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 |
                                            std::uint32_t((x ^ y) * 4 & 255);
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &texel, 4);
            }
        tex->UnlockRect(0);
    }
    ~SQuads()
    {
        vb->Release();
        tex->Release();
    }
    void Frame(Device* dev)
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF182838, 1.0f, 0);
        dev->SetRenderState(D3DRS_ZENABLE, 0);
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetTexture(0, tex);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
        dev->SetStreamSource(0, vb, 24);
        for (int q = 0; q < 400; ++q)
            dev->DrawPrimitive(D3DPT_TRIANGLELIST, std::uint32_t(q * 6), 2);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        dev->WaitIdle();
    }
};

void BM_PresentThroughRamp(benchmark::State& state)
{
    SFixture& f = Fixture();
    static SQuads quads(f.dev);
    SGammaRamp ramp{}, identity{};
    for (int i = 0; i < 256; ++i)
    {
        identity.red[i] = identity.green[i] = identity.blue[i] = std::uint16_t(i * 257);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = std::uint16_t(std::min(65535, i * 300));
    }
    double identityCpu = 0, identityWall = 0, rampCpu = 0, rampWall = 0;
    for (auto _ : state)
    {
        f.dev->SetGammaRamp(0, &identity);
        Time([&] { quads.Frame(f.dev); }, &identityCpu, &identityWall);
        f.dev->SetGammaRamp(0, &ramp);
        Time([&] { quads.Frame(f.dev); }, &rampCpu, &rampWall);
    }
    f.dev->SetGammaRamp(0, &identity);
    f.dev->SetStreamSource(0, nullptr, 0);
    f.dev->SetTexture(0, nullptr);
    const double n = double(state.iterations());
    state.counters["identity_ms"] = identityWall / n * 1e3;
    state.counters["ramp_ms"] = rampWall / n * 1e3;
    state.counters["identity_cpu_ms"] = identityCpu / n * 1e3;
    state.counters["ramp_cpu_ms"] = rampCpu / n * 1e3;
    const double ratio = identityCpu > 0 ? rampCpu / identityCpu : 0;
    state.counters["cost_ratio"] = ratio;
}
BENCHMARK(BM_PresentThroughRamp)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ResetTo(SFixture& f, std::uint32_t multiSample)
{
    SPresentParameters p = WindowParams(multiSample);
    if (f.dev->Reset(&p) != D3D_OK) std::abort();
}

void BM_FrameMultisampled(benchmark::State& state)
{
    SFixture& f = Fixture();
    static SQuads quads(f.dev);
    constexpr int kFrames = 4; // frames of each kind per iteration, between resets
    double noneCpu = 0, noneWall = 0, samplesCpu = 0, samplesWall = 0;
    for (auto _ : state)
    {
        ResetTo(f, D3DMULTISAMPLE_NONE);
        quads.Frame(f.dev); // the first frame after a reset makes the storage
        for (int i = 0; i < kFrames; ++i)
            Time([&] { quads.Frame(f.dev); }, &noneCpu, &noneWall);
        ResetTo(f, 4);
        quads.Frame(f.dev);
        for (int i = 0; i < kFrames; ++i)
            Time([&] { quads.Frame(f.dev); }, &samplesCpu, &samplesWall);
    }
    ResetTo(f, D3DMULTISAMPLE_NONE);
    f.dev->SetStreamSource(0, nullptr, 0);
    f.dev->SetTexture(0, nullptr);
    const double n = double(state.iterations()) * kFrames;
    state.counters["none_ms"] = noneWall / n * 1e3;
    state.counters["samples4_ms"] = samplesWall / n * 1e3;
    state.counters["none_cpu_ms"] = noneCpu / n * 1e3;
    state.counters["samples4_cpu_ms"] = samplesCpu / n * 1e3;
    state.counters["cost_ratio"] = noneCpu > 0 ? samplesCpu / noneCpu : 0;
}
BENCHMARK(BM_FrameMultisampled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

// What the sample's location costs: on disk, to write, and in flight.
//
// SampleTreeWritten: the whole sample tree written by mksample's writers into
// a fresh folder, as `./run.sh` and every test program's first process
// write it; one write per repetition (the first in the process builds the
// location's map, which the writers then share). Counters: the tree's bytes
// (tree_mb), the location maps' ("*.lop", "*.mmp": the sample's, its copies
// for the journey back and the network game, and the north's), the radar
// maps' ("*.lom", "*.mmm"), the objects files' ("*.loo", "*.mmo"), and the
// write's seconds (write_s).
//
// FlightOverTheLocation: one game frame (the application's own, 20 frames a
// second) per iteration, the start glider flown from the start point at
// full speed (W with run held) straight to the west; some 500 units before
// the fence round the location's land it is put back at the start, so that
// the flight goes on over land it streams in. Counters: the frame in ms (the
// benchmark's time), the process's resident memory before the flight
// (rss_start_mb: the game started, the location entered) and after it
// (rss_mb), its peak during the flight (peak_mb), and the ground flown
// (flown_km). It runs first: the tree's writing leaves a peak of its own.
#include "tests/common/GameDriver.h"
#include "tests/common/NullInput.h"

#include "SampleApp.h"

#include "location/Location.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/ObjectList.h"
#include "world/SysObject.h"
#include "tools/mksample/SampleLocation.h"

#include "BenchCommon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 when absent.
double StatusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}

void SampleTreeWritten(benchmark::State& state)
{
    double mb[4] = {}, seconds = 0.0, total = 0.0;
    for (auto _ : state)
    {
        const fs::path dir =
            fs::temp_directory_path() / ("tvx_bench_sample_" + std::to_string(std::random_device{}()));
        const auto start = std::chrono::steady_clock::now();
        const bool written = WriteSampleTree(dir.string());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!written)
        {
            benchcommon::Fail(state, "the sample tree could not be written");
            return;
        }
        state.PauseTiming();
        total = 0.0;
        std::fill(std::begin(mb), std::end(mb), 0.0);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        {
            if (!e.is_regular_file()) continue;
            const double size = double(e.file_size()) / (1024.0 * 1024.0);
            total += size;
            const std::string ext = e.path().extension().string();
            if (ext == ".lop" || ext == ".mmp") mb[0] += size;
            if (ext == ".lom" || ext == ".mmm") mb[1] += size;
            if (ext == ".loo" || ext == ".mmo") mb[2] += size;
        }
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        state.ResumeTiming();
    }
    state.counters["tree_mb"] = total;
    state.counters["maps_mb"] = mb[0];
    state.counters["radar_mb"] = mb[1];
    state.counters["objects_mb"] = mb[2];
    state.counters["write_s"] = seconds / double(state.iterations());
}

// W and run held, nothing else.
class CFullSpeed : public testutil::CNullInput
{
public:
    bool IsDown(int code) override { return code == 0x11 || code == 0x2A; }
};

// The start glider at the start point, at rest, its nose to the west.
void PutAtTheStart(CGliderObject& glider)
{
    CVector at = glider.GetPosition();
    if (const CSysObject* start = g_ObjectList.FindSysObject("SAMPLE_HALL", 9))
        at = CVector{start->m_Frame.m_Matrix.m[3][0], start->m_Frame.m_Matrix.m[3][1], 0.0f};
    glider.m_Frame.SetForward(CVector{-1.0f, 0.0f, 0.0f});
    glider.SetPosition(CVector{at.x, at.y, g_Location.GetHeight(at) + 10.0f});
    glider.m_vVelocity = CVector{};
}

void FlightOverTheLocation(benchmark::State& state)
{
    if (!benchapp::SampleApp().ok)
    {
        benchcommon::Fail(state, "the sample location could not be entered");
        return;
    }
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    if (!glider)
    {
        benchcommon::Fail(state, "no player glider");
        return;
    }
    CFullSpeed keys;
    PutAtTheStart(*glider);
    // The peak counted from here: what the tree's writing and the start-up
    // reached stays out of it.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusMb("VmRSS");
    double flown = 0.0;
    CVector last = glider->GetPosition();
    for (auto _ : state)
    {
        gametest::g_GameDriver.Frame(0.05f, &keys);
        const CVector at = glider->GetPosition();
        flown += std::hypot(at.x - last.x, at.y - last.y);
        last = at;
        // Short of the fence round the land, which would hold the glider.
        if (InsideSampleRing(at) < 500.0f || glider->m_pMechanoid->IsKilled())
        {
            state.PauseTiming();
            glider->m_pMechanoid->RepairAll();
            PutAtTheStart(*glider);
            last = glider->GetPosition();
            state.ResumeTiming();
        }
    }
    state.counters["rss_start_mb"] = before;
    state.counters["rss_mb"] = StatusMb("VmRSS");
    state.counters["peak_mb"] = StatusMb("VmHWM");
    state.counters["flown_km"] = flown / 1000.0;
}
// The flight first: the tree's writing leaves its peak in the process.
BENCHMARK(FlightOverTheLocation)->Unit(benchmark::kMillisecond)->Iterations(1200);
BENCHMARK(SampleTreeWritten)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    const int result = benchcommon::RunAll(argc, argv);
    (void)result;
    benchapp::ExitRemovingSampleApp();
}

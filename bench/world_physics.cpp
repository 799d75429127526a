// The physics sub-step over the sample location's terrain: pre-move,
// collisions and move for 100, 1,000 and 5,000 hovering, moving objects,
// with the location's cells (640 units) as the broad phase.
//
// items_per_second is objects per second per sub-step (the time per object
// per sub-step is its inverse).
//
// Every count is timed over the same 200 sub-steps (10 s of game time) after
// the same 50 of settling: nothing holds the objects back horizontally, so
// over the thousands of steps a free-running loop takes for 100 objects
// they spread out and leave the map, where the ground is a cheap flat
// plane and nobody collides; the time per object then fell by two thirds
// and the counts were no longer compared at the same density. Use
// --benchmark_repetitions for steadier figures.
//
// SameDensity: the sample terrain tiled over the whole 64 x 64-cell grid
// and the objects spread over a square that grows with their count (about
// 35 objects per cell): the time per object should grow at most 1.5 times
// from 100 to 10,000. The work per object is not quite the same at every
// count: 100 objects cover a square under two cells wide, and the many near
// its edges find fewer objects around them; per object and sub-step the
// collision pass there looks at about half the entries and tests about
// 60 % of the partners it does from 1,000 objects on (measured: 14 against
// 27 entries, 0.29 against 0.47 partners), so part of the growth from 100
// is more collision work, not slower memory. The gliders report their
// contacts (0.09 reports per sub-step at 100, 6.5 at 10,000); a report
// that may change objects makes the pass check each cell copy it asks for
// afterwards against the copy's objects, a few cache lines each from all
// over the heap, which grew with the count (under 0.1 objects read again
// per mover at 100, 1.2 at 1,000, 5.2 at 10,000) while every report did
// so. A glider's report changes nothing the copies hold unless the contact
// hurts (a relative speed over 90), and only after those does the pass
// check its copies again. The ground queries' copies of the cells
// (CGroundRayCells) hold across passes while their lists and the objects'
// collision flags do not change: made again in every pass they read every
// object of the cells, scattered over the heap, twice a sub-step; held,
// they read under 0.2 objects per mover and sub-step (the cells that
// objects entered or left) at every count.
// Counted with callgrind over the steps alone (deterministic, unlike the
// times on a shared machine), the work per object and sub-step hardly grows
// from 100 to 10,000 objects: 6,170 to 6,420 instructions, of them 670 to
// 910 the broad phase's search of the cell copies. The growth in time is
// memory: with a 1 MB last cache level modelled (prefetch hints ignored),
// the reads that miss it go from 0.2 to 41 per object and sub-step (the
// collision pass's movers and partners 11, the ground queries 5, the cell
// copies' objects 4.5, their entries 3.7, the rest in the pre-move and
// move passes), and the first level's misses from 38 to 69.
// Those modelled misses are not where the time grows. Timed pass by pass
// (a clock around each pass, in runs where 100 was fast), the time per
// object and sub-step from 100 to 10,000 objects went from 153 to 187 ns
// in the pre-move pass, 118 to 342 in the collision pass and 216 to 260
// in the move pass: three quarters of the growth is the collision pass,
// which reads the cells' objects and the movers' partners all over the
// heap. The pre-move and move passes' modelled misses (about 14 of the
// 41) are mostly hidden by their cache hints, which the model ignores;
// asking for the objects 6 or 8 instead of 3 ahead gained nothing. What
// the model does not see at all is the address translation: a glider
// takes 4,592 bytes, and 10,000 of them lay on some 11,000 small pages,
// far more than the processor keeps translations for, so an object
// visited out of the list's order cost a walk of the page tables. Made
// on large pages (world/ObjectHeap.h), the 10,000 objects took 13 to 18 %
// less time per sub-step (means of 5 repetitions, three sets of 4 or 5
// interleaved runs), 100 the same; per pass 179, 331 and 251 ns against
// 150, 115 and 210 at 100, a ratio of 1.3 to 1.75 in the runs where 100
// was fast (1.75 to 2.3 before, in the same runs). The modelled misses
// went from 41.5 to 39.4 (objects now start on a cache line).
// The 100 case is bimodal between runs on a shared machine: about 50 or
// 70-80 us per sub-step, every repetition of a run alike, on either core,
// with the address space laid out at random or always the same (setarch
// -R). Which it is follows the time, not the program: 23 of 24 runs in a
// row were slow, 5 of 16 at another time. Its data fits the first two cache
// levels, so what it most likely loses is the core's own speed, shared with
// other work (a virtual core on a busy physical one), and the ratio to
// 10,000 swings with it. Compare several runs, interleaved, not one.
// The square's edges are walls, applied between the timed steps: an object
// that has left the square moving outward has that component of its
// velocity reversed. Without them the objects spread as they fly (nothing
// slows them): measured by the spread of their positions from the settled
// start to the end of the 200 steps, the square of 100 objects grew to 1.7
// times its area, that of 1,000 by 6.5 %, that of 10,000 by 0.6 %, so the
// small counts were timed at a falling density, with ever fewer neighbours
// per mover, and not at the density they claim. Reversing a velocity
// changes no cell, list or copy; a few objects a step cross an edge. The
// case fails (exit code 1) when the area the objects cover (area_growth,
// from the spread of their positions) changes by 10 % or more over the
// timed steps.
// SampleMapOnly: all of them on the 4 x 4 cells of the
// sample map itself, where the objects per cell grow with the count and so
// does the time per object (every mover looks at four cells' objects).
#include "BenchCommon.h"
#include "foundation/Random.h"
#include "foundation/Settings.h"
#include "location/Location.h"
#include "location/MapWriter.h"
#include "location/WorldAdapter.h"
#include "tools/mksample/SampleLocation.h"
#include "units/GliderObject.h"
#include "world/DynamicObject.h"
#include "world/ObjectList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct SFixture
{
    fs::path dir;
    std::string sampleMap, largeMap;
    CLocationWorldAdapter adapter;

    SFixture()
    {
        dir = fs::temp_directory_path() / ("tvx_bench_physics_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        sampleMap = (dir / "sample.map").string();
        WriteMapFile(sampleMap.c_str(), MakeSampleValley());
        const SMapSource large = MakeTiledSampleLocation();
        largeMap = (dir / "large.map").string();
        WriteMapFile(largeMap.c_str(), large);
        g_Settings.VisibleRadius = 256;
        g_Location.Init(0, 0);
        adapter.Install();
    }
    void Open(const std::string& map)
    {
        g_ObjectList.Clear();
        g_Location.m_CellStream.Close();
        g_Location.ClearCache();
        g_Location.InitCells();
        g_Location.OpenMap(map.c_str());
    }
    ~SFixture()
    {
        g_ObjectList.Clear();
        adapter.Uninstall();
        g_Location.m_CellStream.Close();
        fs::remove_all(dir);
    }
};

// The square the objects were put on (SameDensity keeps them in it).
constexpr float kSquareStart = 20.0f;
float g_fSquareEnd = 0.0f;

// count objects over a square of the given side from the map's corner.
void Populate(int count, float extent)
{
    g_fSquareEnd = kSquareStart + extent;
    g_ObjectList.Clear();
    CRandom random(777);
    for (int i = 0; i < count; ++i)
    {
        auto* g = new CGliderObject;
        g->m_fRadius = 4.0f;
        g->m_bGravity = g->m_bGroundFollowing = 1;
        g->m_fHoverHeight = 1.0f + random.Random(1.0f);
        g->m_fRisingFriction = 2.0f;
        g->m_fProbe1 = g->m_fProbe2 = 4.0f;
        const float x = kSquareStart + random.Random(extent), y = kSquareStart + random.Random(extent);
        g->m_Frame.SetPosition(CVector{x, y, 300.0f});
        g->m_vVelocity = CVector{random.Random(80.0f) - 40.0f, random.Random(80.0f) - 40.0f, 0.0f};
        g_ObjectList.AddObject(g);
    }
}

SFixture& Fixture()
{
    static SFixture fixture;
    return fixture;
}

constexpr int kSettleSteps = 50;
constexpr int kTimedSteps = 200;

// The walls: a velocity component that leads further out of the square is
// reversed.
void KeepInSquare()
{
    for (CMMObject* o : g_ObjectList.m_MovingObjects)
    {
        auto* d = static_cast<CDynamicObject*>(o);
        const CVector& p = d->GetPosition();
        CVector& v = d->m_vVelocity;
        if ((p.x < kSquareStart && v.x < 0.0f) || (p.x > g_fSquareEnd && v.x > 0.0f)) v.x = -v.x;
        if ((p.y < kSquareStart && v.y < 0.0f) || (p.y > g_fSquareEnd && v.y > 0.0f)) v.y = -v.y;
    }
}

// The area the objects cover: the product of the spreads (standard
// deviations) of their positions along x and along y.
double SpreadArea()
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
    int n = 0;
    for (CMMObject* o : g_ObjectList.m_MovingObjects)
    {
        const CVector& p = o->GetPosition();
        sx += p.x;
        sy += p.y;
        sxx += double(p.x) * p.x;
        syy += double(p.y) * p.y;
        ++n;
    }
    if (n == 0) return 0.0;
    return std::sqrt(std::max(0.0, sxx / n - sx * sx / n / n)) * std::sqrt(std::max(0.0, syy / n - sy * sy / n / n));
}

void Run(benchmark::State& state, int count, bool walls)
{
    // Settle first: the steps measured are those of objects on the ground.
    for (int i = 0; i < kSettleSteps; ++i)
    {
        g_ObjectList.StepPhysics(0.05f);
        if (walls) KeepInSquare();
    }
    const double settled = SpreadArea();
    for (auto _ : state)
    {
        g_ObjectList.StepPhysics(0.05f);
        if (!walls) continue;
        state.PauseTiming();
        KeepInSquare();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The density the case claims held: the area covered at the end against
    // that at the start of the timed steps.
    const double growth = settled > 0.0 ? SpreadArea() / settled : 0.0;
    state.counters["area_growth"] = growth;
    if (walls && !(growth > 0.9 && growth < 1.1))
        benchcommon::Fail(state, "the objects' area changed " + std::to_string(growth) + " times: not the same density");
    if (std::getenv("TVX_CHECKSUM"))
    {
        std::uint64_t h = 1469598103934665603ull;
        for (CMMObject* o : g_ObjectList.m_MovingObjects)
        {
            const auto* d = static_cast<CDynamicObject*>(o);
            const float v[6] = {d->GetPosition().x, d->GetPosition().y, d->GetPosition().z,
                                d->m_vVelocity.x, d->m_vVelocity.y, d->m_vVelocity.z};
            for (float f : v)
            {
                std::uint32_t u;
                std::memcpy(&u, &f, 4);
                h = (h ^ u) * 1099511628211ull;
            }
        }
        std::fprintf(stderr, "checksum %d %016llx\n", count, (unsigned long long)h);
    }
    g_ObjectList.Clear();
}

void SameDensity(benchmark::State& state)
{
    const int count = int(state.range(0));
    Fixture().Open(Fixture().largeMap);
    // 5,000 objects fill 12 x 12 cells, 10,000 about 17 x 17 (the ground
    // cache holds 1,024 cells); fewer fill a square of the same density.
    Populate(count, 12.0f * kCellSize * std::sqrt(float(count) / 5000.0f));
    Run(state, count, true);
}

void SampleMapOnly(benchmark::State& state)
{
    const int count = int(state.range(0));
    Fixture().Open(Fixture().sampleMap);
    Populate(count, float(g_Location.m_nWidth - 1) * kQuadSize - 40.0f);
    Run(state, count, false);
}

} // namespace

BENCHMARK(SameDensity)->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(SampleMapOnly)->Arg(100)->Arg(1000)->Arg(5000)->Iterations(kTimedSteps)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return benchcommon::RunAll(argc, argv);
}

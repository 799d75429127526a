// What the benchmark programs share: CPU clocks, a case's failure and the
// program's end, whose exit code says whether every case could run and
// passed its own checks (1 when one failed), so that bench/run.sh and any
// caller see a failure that the library only prints.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace benchcommon
{

inline double Seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
// The calling thread's CPU time.
inline double ThreadCpuSeconds()
{
    return Seconds(CLOCK_THREAD_CPUTIME_ID);
}
// The process's CPU time, every thread's (the software rasteriser's too).
inline double ProcessCpuSeconds()
{
    return Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline bool& Failed()
{
    static bool failed = false;
    return failed;
}

// Ends the case with the reason, and the program with exit code 1.
inline void Fail(benchmark::State& state, const std::string& why)
{
    Failed() = true;
    state.SkipWithError(why.c_str());
}

// The body of a benchmark program's main.
inline int RunAll(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Failed() ? 1 : 0;
}

} // namespace benchcommon

// CServiceTable: the application's services in start-up order, one row each
// (name, init, done, invalidate, reset).
//
// Start runs the inits forwards; Stop runs the dones backwards; a device
// loss runs the invalidates backwards before the reset and the resets
// forwards after it. A service added later therefore starts after, and stops
// and loses its device objects before, everything it stands on. Rows marked
// `loader` run their init on the start-up loader thread (the runner given
// to Start), together with the loader rows next to them, while the main
// thread redraws the loading screen. Start asks its stop check (on the
// calling thread) before each row and each run of loader rows: a closed
// window or a TERM during start-up ends it there, without a failure.
//
// Every step runs under the call-path trace with the service's name. A done
// runs for each service whose init was entered, including one that failed
// or threw, so a half-made service is cleaned up; every done must therefore
// be safe on a service that is absent. Stop may run twice.
//
// End runs in place of Stop when the process ends right after (the
// program's own end): only the rows' end steps, last first, which do what
// an ending process would otherwise leave undone (a session left, a file
// closed whole). Memory, threads and the device go with the process, so
// nothing is freed; a Stop may still follow (a test's process).
//
// Ownership: the table owns its rows, not the services. Threads: main
// thread only, but for the loader rows' inits.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct SService
{
    const char* name = "";
    // False ends start-up (the init says why); may throw.
    std::function<bool()> init = {};
    std::function<void()> done = {};
    // What must still happen when the process ends right after, without
    // the done; most rows have nothing.
    std::function<void()> end = {};
    // Device loss: give up device objects before the reset, make them again after.
    std::function<void()> invalidate = {};
    std::function<void()> reset = {};
    // The init runs on the start-up loader thread and must not touch the
    // device's state (see LoaderThread.h).
    bool loader = false;
};

class CServiceTable
{
public:
    // Runs work (the inits of adjacent loader rows) on a loader thread;
    // false when work threw or returned false.
    using LoaderRunner = std::function<bool(const std::function<bool()>& work)>;
    // True when start-up is to end before the next row.
    using StopCheck = std::function<bool()>;

    void Add(SService service);
    // Inits forwards from the first not yet entered; false at the first
    // failure (GetFailed names it) or when stop says so (GetStopped).
    // Loader rows run through runner, or on the calling thread without one.
    bool Start(const LoaderRunner& runner = {}, const StopCheck& stop = {});
    // The dones of every entered service, last first; the table keeps its rows.
    void Stop();
    // The end steps of every entered service, last first; the services
    // stay entered.
    void End();
    void Invalidate();
    void Reset();

    std::size_t GetCount() const { return m_Services.size(); }
    // How many services have had their init entered.
    std::size_t GetEntered() const { return m_nEntered; }
    // The name of the service whose init failed, or null.
    const char* GetFailed() const { return m_pFailed; }
    // Whether the last Start ended at its stop check.
    bool GetStopped() const { return m_bStopped; }
    const SService& GetService(std::size_t index) const { return m_Services[index]; }

private:
    bool RunInit(std::size_t index);

    std::vector<SService> m_Services;
    std::size_t m_nEntered = 0;
    const char* m_pFailed = nullptr;
    bool m_bStopped = false;
};

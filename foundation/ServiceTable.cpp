/*
 * Runs the services' steps in table order, tracking m_nEntered, the number of rows whose init has
 * been entered. Start advances m_nEntered before running an init, so Stop, End and Invalidate also
 * cover a row that failed. Those three walk backwards from m_nEntered, while Reset walks forwards
 * over the same rows.
 */
#include "foundation/ServiceTable.h"

#include "foundation/ErrorLog.h"

#include <utility>

void CServiceTable::Add(SService service)
{
    m_Services.push_back(std::move(service));
}

bool CServiceTable::RunInit(std::size_t index)
{
    const SService& service = m_Services[index];
    XTRACE(service.name);
    // A row without an init counts as started; a failing one records its name for GetFailed.
    if (!service.init || service.init()) return true;
    m_pFailed = service.name;
    return false;
}

bool CServiceTable::Start(const LoaderRunner& runner, const StopCheck& stop)
{
    XTRACE("CServiceTable::Start");
    m_pFailed = nullptr;
    m_bStopped = false;
    // Resumes from m_nEntered, so a Start after a stop goes on from the next unentered row.
    while (m_nEntered < m_Services.size())
    {
        if (stop && stop())
        {
            m_bStopped = true;
            return false;
        }
        const std::size_t first = m_nEntered;
        if (!m_Services[first].loader)
        {
            m_nEntered = first + 1;
            if (!RunInit(first)) return false;
            continue;
        }
        // Gathers the run of adjacent loader rows [first, end); every row in it counts as entered
        // before the run starts.
        std::size_t end = first;
        while (end < m_Services.size() && m_Services[end].loader)
            ++end;
        m_nEntered = end;
        auto work = [this, first, end]
        {
            for (std::size_t i = first; i < end; ++i)
                if (!RunInit(i)) return false;
            return true;
        };
        if (!(runner ? runner(work) : work()))
        {
            // When the runner fails without RunInit naming a row (the work threw), the run's first
            // row is named.
            if (!m_pFailed) m_pFailed = m_Services[first].name;
            return false;
        }
    }
    return true;
}

void CServiceTable::Stop()
{
    // The pre-decrement stops at zero, which is why a second Stop does nothing.
    while (m_nEntered > 0)
    {
        const SService& service = m_Services[--m_nEntered];
        XTRACE(service.name);
        if (service.done) service.done();
    }
}

void CServiceTable::End()
{
    for (std::size_t i = m_nEntered; i-- > 0;)
    {
        const SService& service = m_Services[i];
        XTRACE(service.name);
        if (service.end) service.end();
    }
}

void CServiceTable::Invalidate()
{
    for (std::size_t i = m_nEntered; i-- > 0;)
    {
        const SService& service = m_Services[i];
        XTRACE(service.name);
        if (service.invalidate) service.invalidate();
    }
}

void CServiceTable::Reset()
{
    for (std::size_t i = 0; i < m_nEntered; ++i)
    {
        const SService& service = m_Services[i];
        XTRACE(service.name);
        if (service.reset) service.reset();
    }
}

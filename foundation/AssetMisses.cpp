/*
 * Keeps a list of asset misses behind one mutex, each kind-and-name entry once: NoteMissingAsset
 * adds and logs new entries, GetMissingAssets returns a copy, and ClearMissingAssets empties it,
 * so earlier misses are logged again.
 */
#include "foundation/AssetMisses.h"

#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"

#include <algorithm>
#include <mutex>

namespace
{
std::mutex g_missLock;
std::vector<std::string> g_misses;
} // namespace

void NoteMissingAsset(const char* kind, const char* name)
{
    // No name asks for nothing.
    if (!name || !*name) return;
    const std::string entry = std::string(kind) + " " + EscapeForLog(name);
    {
        std::lock_guard<std::mutex> guard(g_missLock);
        // A linear search keeps the first-noted order; the log line follows outside the lock.
        if (std::find(g_misses.begin(), g_misses.end(), entry) != g_misses.end()) return;
        g_misses.push_back(entry);
    }
    g_ErrorLog.LogDebug("Missing asset: %s", entry.c_str());
}

std::vector<std::string> GetMissingAssets()
{
    std::lock_guard<std::mutex> guard(g_missLock);
    return g_misses;
}

void ClearMissingAssets()
{
    std::lock_guard<std::mutex> guard(g_missLock);
    g_misses.clear();
}

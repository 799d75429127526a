/*
 * Finds routes over the road graph of a CRoadManager, whose nodes carry a type, a position and
 * link indexes. FindPathByIndex relaxes distances in waves: each pass expands every node whose
 * distance improved in the previous pass, using two member queues, until no node improves. A type
 * mask of bits 0..2 admits nodes by type, so every node on a route, start and end included, must
 * be admitted. Exact searches are remembered in a small recency-ordered cache; inexact ones
 * randomise each link's weight to vary the route. FindPath resolves node names first, and GetZone
 * collects nearby type-0 nodes with the same queues.
 */
#include "world/PathFinder.h"

#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "foundation/Random.h"
#include "world/RoadManager.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

CPathFinder::CPathFinder(CRoadManager* graph)
{
    Init(graph);
}

void CPathFinder::Init(CRoadManager* graph)
{
    XTRACE("CPathFinder::Init");
    m_pGraph = graph;
    // A null graph leaves no node states; every search then fails on the null graph, except start
    // == end.
    m_Nodes.assign(graph ? std::size_t(graph->GetNodeCount()) : 0, SNodeState{});
    m_nStamp = 0;
    for (SCacheEntry& e : m_Cache)
        e = SCacheEntry{};
    m_nMostRecent = -1;
    m_nCacheCount = 0;
    m_nCacheHits = 0;
}

// Callers pass an index within the graph. For example, a type-2 node is admitted by mask 5 (bit 4
// set) but not by mask 3; types outside 0..2 are never admitted.
bool CPathFinder::Admitted(std::int32_t node, std::uint8_t mask) const
{
    const std::int32_t type = m_pGraph->m_Nodes[std::size_t(node)].type;
    return type >= 0 && type <= 2 && (mask & (1u << type)) != 0;
}

// Walks the recency chain from the front to find the entry's predecessor, splices the entry out,
// then links it in at the front; callers pass only entries already on the chain.
void CPathFinder::MakeMostRecent(std::int32_t entry)
{
    if (m_nMostRecent == entry) return;
    // Unlink, then put in front.
    for (std::int32_t i = m_nMostRecent; i >= 0; i = m_Cache[i].next)
        if (m_Cache[i].next == entry)
        {
            m_Cache[i].next = m_Cache[entry].next;
            break;
        }
    m_Cache[entry].next = m_nMostRecent;
    m_nMostRecent = entry;
}

bool CPathFinder::FindInCache(std::int32_t start, std::int32_t end, std::uint8_t mask, SPathRoute* route,
                              float* length)
{
    XTRACE("Find cache values");
    // Matches on start, end and mask together. A hit copies out whichever of route and length is
    // non-null, moves the entry to the front and counts the hit.
    for (std::int32_t i = m_nMostRecent; i >= 0; i = m_Cache[i].next)
    {
        const SCacheEntry& e = m_Cache[i];
        if (e.start != start || e.end != end || e.mask != mask) continue;
        if (length) *length = e.length;
        if (route) route->Assign(e.route);
        MakeMostRecent(i);
        ++m_nCacheHits;
        return true;
    }
    return false;
}

void CPathFinder::StoreInCache(std::int32_t start, std::int32_t end, std::uint8_t mask,
                               const SPathRoute& route, float length)
{
    XTRACE("Save values in to cache");
    std::int32_t entry;
    // Free slots are handed out in order and pushed on the front; once all kCacheSize slots are
    // used, the chain's tail is reused.
    if (m_nCacheCount < kCacheSize)
    {
        entry = m_nCacheCount++;
        m_Cache[entry].next = m_nMostRecent;
        m_nMostRecent = entry;
    }
    else
    {
        // The least recently used is the last of the recency chain.
        entry = m_nMostRecent;
        while (m_Cache[entry].next >= 0)
            entry = m_Cache[entry].next;
        MakeMostRecent(entry);
    }
    SCacheEntry& e = m_Cache[entry];
    e.start = start;
    e.end = end;
    e.mask = mask;
    e.length = length;
    e.route.Assign(route);
}

bool CPathFinder::FindPathByIndex(std::int32_t start, std::int32_t end, SPathRoute* route, float* length,
                                  std::uint8_t typeMask, bool exact)
{
    // Checked before the graph and the mask, so an equal pair succeeds with an empty route even
    // without a graph.
    if (start == end)
    {
        if (route) route->nodes.clear();
        if (length) *length = 0.0f;
        return true;
    }
    // The mask must name at least one of the types 0..2 and nothing else.
    if (!m_pGraph || typeMask == 0 || typeMask > 7) return false;
    const std::int32_t count = m_pGraph->GetNodeCount();
    if (start < 0 || end < 0 || start >= count || end >= count) return false;
    // The graph may have been reloaded since Init.
    if (m_Nodes.size() != std::size_t(count)) m_Nodes.assign(std::size_t(count), SNodeState{});
    const std::vector<CRoadManager::SNode>& graph = m_pGraph->m_Nodes;
    if (!Admitted(start, typeMask) || !Admitted(end, typeMask)) return false;
    // Only exact searches read the cache, since randomised results differ from call to call.
    if (exact && FindInCache(start, end, typeMask, route, length)) return true;

    std::vector<std::int32_t>& first = m_Queue[0];
    std::vector<std::int32_t>& second = m_Queue[1];
    {
        XTRACE("Begin initialization");
        for (SNodeState& s : m_Nodes)
        {
            s.distance = FLT_MAX;
            s.previous = -1;
        }
        first.clear();
        second.clear();
        const CRoadManager::SNode& s = graph[std::size_t(start)];
        // The first wave is the start's admitted neighbours at their straight-line distances.
        for (std::int32_t l = 0; l < s.linkCount; ++l)
        {
            const std::int32_t v = s.links[l];
            if (!Admitted(v, typeMask)) continue;
            m_Nodes[std::size_t(v)].distance = (graph[std::size_t(v)].position - s.position).Length();
            m_Nodes[std::size_t(v)].previous = start;
            first.push_back(v);
        }
        // Set after the seeding so that a link from the start to itself cannot leave the start
        // with a non-zero distance.
        m_Nodes[std::size_t(start)].distance = 0.0f;
        m_Nodes[std::size_t(start)].previous = -1;
    }
    {
        XTRACE("Processing all node");
        while (!first.empty())
        {
            // A new stamp per pass: "already in the second queue" in O(1).
            if (++m_nStamp == 0)
            {
                for (SNodeState& s : m_Nodes)
                    s.queued = 0;
                m_nStamp = 1;
            }
            for (const std::int32_t u : first)
            {
                const CRoadManager::SNode& nu = graph[std::size_t(u)];
                // A copy taken before the links are relaxed, so improvements made to u during this
                // loop do not change the values used for its links.
                const SNodeState su = m_Nodes[std::size_t(u)];
                for (std::int32_t l = 0; l < nu.linkCount; ++l)
                {
                    // Next() % 10000 is 0..9999, which gives a factor from 0.5 to 1.4999; for
                    // example, 2500 gives 0.75. A new factor is drawn for each link.
                    const float factor = exact ? 1.0f : float(g_Random.Next() % 10000) * 0.0001f + 0.5f;
                    const std::int32_t v = nu.links[l];
                    // Stepping straight back to the node u was reached from is skipped.
                    if (v == su.previous || !Admitted(v, typeMask)) continue;
                    SNodeState& sv = m_Nodes[std::size_t(v)];
                    const float d =
                        (graph[std::size_t(v)].position - nu.position).Length() * factor + su.distance;
                    // Ties do not replace the earlier predecessor.
                    if (!(d < sv.distance)) continue;
                    sv.distance = d;
                    sv.previous = u;
                    // A node is not queued when it is no closer than the end's current best, when
                    // it is the end itself, or when it is already queued in this pass.
                    if (!(sv.distance < m_Nodes[std::size_t(end)].distance) || v == end ||
                        sv.queued == m_nStamp)
                        continue;
                    sv.queued = m_nStamp;
                    second.push_back(v);
                }
            }
            first.swap(second);
            second.clear();
        }
    }
    // The end was never reached through admitted nodes.
    if (m_Nodes[std::size_t(end)].distance == FLT_MAX) return false;

    SPathRoute found;
    // Follows predecessors back from the end; the start's predecessor is -1, which ends the walk
    // if the break is missed.
    for (std::int32_t n = end; n >= 0; n = m_Nodes[std::size_t(n)].previous)
    {
        found.nodes.push_back(n);
        if (n == start) break;
        if (found.Count() > count) return false; // a broken chain, never a loop
    }
    if (found.nodes.back() != start) return false;
    std::reverse(found.nodes.begin(), found.nodes.end());
    float total = m_Nodes[std::size_t(end)].distance;
    // The relaxed distance holds the random weights, so the reported length is recomputed from the
    // real positions. For example, two links of 100 weighted 0.6 and 1.2 relax to 180 but report
    // 200.
    if (!exact)
    {
        total = 0.0f;
        for (std::size_t i = 1; i < found.nodes.size(); ++i)
            total += (graph[std::size_t(found.nodes[i])].position -
                      graph[std::size_t(found.nodes[i - 1])].position)
                         .Length();
    }
    if (exact) StoreInCache(start, end, typeMask, found, total);
    if (length) *length = total;
    if (route) route->Assign(found);
    return true;
}

bool CPathFinder::FindPath(const char* startName, const char* endName, SPathRoute* route, float* length,
                           std::uint8_t typeMask)
{
    XTRACE("CPathFinder::FindPath");
    if (!m_pGraph || !startName || !endName) return false;
    std::int32_t start = -1, end = -1;
    // A full linear scan; when names repeat, the last matching node wins.
    for (std::int32_t i = 0; i < m_pGraph->GetNodeCount(); ++i)
    {
        const char* name = m_pGraph->m_Nodes[std::size_t(i)].name;
        if (SameName(name, startName)) start = i;
        if (SameName(name, endName)) end = i;
    }
    if (start < 0 || end < 0) return false;
    // Only one of the two mismatches is logged, and only for a valid mask and distinct nodes. The
    // search still runs and then fails on the same type check.
    if (!Admitted(start, typeMask) && typeMask && typeMask <= 7 && start != end)
        g_ErrorLog.LogError("CPathFinder::FindPath Start road node is other type, node ID: [%s]", startName);
    else if (!Admitted(end, typeMask) && typeMask && typeMask <= 7 && start != end)
        g_ErrorLog.LogError("CPathFinder::FindPath End road node is other type, node ID: [%s]", endName);
    // Name look-ups are always exact, so they use and fill the cache.
    return FindPathByIndex(start, end, route, length, typeMask, true);
}

bool CPathFinder::GetZone(const char* name, float radius, std::vector<std::int32_t>& out)
{
    XTRACE("CPathFinder::GetZone");
    // A failed look-up leaves the list as it was; a zone replaces what it
    // held (old entries zeroed in place would read as node 0, and keep node
    // 0 out of the zone).
    if (!m_pGraph) return false;
    const std::int32_t home = m_pGraph->FindRoadNode(name);
    if (home < 0) return false;
    const std::vector<CRoadManager::SNode>& graph = m_pGraph->m_Nodes;
    const std::int32_t type = graph[std::size_t(home)].type;
    if (type < 0 || type > 2) return false;
    // Cleared only after the home node has been found and has a usable type.
    out.clear();
    std::vector<std::int32_t>& first = m_Queue[0];
    std::vector<std::int32_t>& second = m_Queue[1];
    first.assign(1, home);
    second.clear();
    out.push_back(home);
    const CVector centre = graph[std::size_t(home)].position;
    while (!first.empty())
    {
        for (const std::int32_t u : first)
            for (std::int32_t l = 0; l < graph[std::size_t(u)].linkCount; ++l)
            {
                const std::int32_t v = graph[std::size_t(u)].links[l];
                // Beyond the home node, which may be of any type 0..2, only type-0 nodes join the
                // zone, and only those strictly within radius of home's position. The linear
                // membership check makes the walk quadratic in the zone's size.
                if (graph[std::size_t(v)].type != 0) continue;
                if (std::find(out.begin(), out.end(), v) != out.end()) continue;
                if (!((graph[std::size_t(v)].position - centre).Length() < radius)) continue;
                out.push_back(v);
                second.push_back(v);
            }
        first.swap(second);
        second.clear();
    }
    // The home node is always in the list, so every look-up that gets this far returns true.
    return !out.empty();
}

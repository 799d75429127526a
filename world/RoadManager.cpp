/*
 * Loads the road network from a pak stream into a node array and answers name, id, radius and path
 * queries on it. WriteRoadSection writes the same entry layout back. Loading runs three passes
 * that must stay in this order: read each entry's record, id and link ids; turn the link ids into
 * array indexes; then add every missing link back, so links run both ways. Every later query
 * indexes m_Nodes with those link indexes. Among the queries, only GetNearestPath changes the
 * nodes, leaving its search distances in each node's pathDistance.
 */
#include "world/RoadManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/PakFileSystem.h"
#include "world/ObjectFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

bool HasLink(const CRoadManager::SNode& n, std::int32_t target)
{
    // Searches only the used slots; slots past linkCount are ignored.
    return std::find(n.links, n.links + n.linkCount, target) != n.links + n.linkCount;
}

} // namespace

bool CRoadManager::Init(const char* section)
{
    const bool ok = DefaultManager::Init(section);
    // The type table is sized and its headers are read even when the base Init fails; the base
    // result is returned only afterwards.
    m_Types.assign(std::size_t(m_nCount), SStoneType{});
    m_nTypeCount = m_nCount;
    ReadTypeHeaders();
    return ok;
}

void CRoadManager::LoadObjects()
{
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
    CreateRoadObjects();
}

void CRoadManager::LoadObjectsFrom(CPakStream& stream)
{
    XTRACE("CRoadManager::LoadObjects");
    m_Nodes.clear();
    const std::uint32_t start = stream.Tell();
    auto fail = [&](const char* reason, std::int32_t entry)
    {
        g_ErrorLog.LogError("%s: road block at offset %u, entry %d: %s", GetFileName(stream), start, entry,
                            reason);
    };
    SLocObjectBlockHeader header{};
    if (stream.ReadBytes(&header, sizeof header) != sizeof header) return fail("header cut short", -1);
    // Each entry takes at least a record, its count and its own id.
    const std::uint32_t length = stream.GetLength();
    const std::uint32_t left = length > stream.Tell() ? length - stream.Tell() : 0;
    // A count too large for the bytes left only logs: the loop still reads and stops at the first
    // entry that is cut short. A negative count logs and loads nothing.
    if (header.count < 0 || std::uint64_t(header.count) * (sizeof(SLocObjectRecord) + 8) > left)
        fail(("node count " + std::to_string(header.count) + " does not fit the file").c_str(), -1);
    if (header.count < 0) return;

    for (std::int32_t e = 0; e < header.count; ++e)
    {
        SLocObjectRecord r{};
        std::int32_t k = 0;
        // Any read or count error ends the load with the nodes read so far, since the start of the
        // next entry is then unknown.
        if (stream.ReadBytes(&r, sizeof r) != sizeof r || stream.ReadBytes(&k, 4) != 4)
        {
            fail("record cut short", e);
            break;
        }
        const std::uint32_t rest = length > stream.Tell() ? length - stream.Tell() : 0;
        // k counts the id as well, so k = 3 means an id and two links; a k below 1 would leave no
        // id.
        if (k < 1 || std::uint64_t(k) * 4 > rest)
        {
            fail(("link count " + std::to_string(k) + (k < 1 ? " below 1" : " past the end of the file"))
                     .c_str(),
                 e);
            break;
        }
        std::vector<std::int32_t> values(std::size_t(k), 0);
        if (stream.ReadBytes(values.data(), std::uint32_t(k) * 4) != std::uint32_t(k) * 4)
        {
            fail("link ids cut short", e);
            break;
        }
        // The placement is checked only after the whole entry, link ids included, has been read,
        // so skipping it with continue leaves the stream at the next entry.
        if (!IsRecordPlacementUsable(r))
        {
            fail("placement out of range", e);
            continue;
        }
        SNode node;
        node.id = values[0];
        node.type = FindName(std::string(r.typeName, strnlen(r.typeName, 32)).c_str());
        for (std::int32_t i = 1; i < k; ++i)
        {
            // -1 marks an empty slot; it is skipped and does not count toward the ten-link limit.
            if (values[std::size_t(i)] == -1)
            {
                g_ErrorLog.LogError("Found unlinked road link");
                continue;
            }
            if (node.linkCount == kMaxLinks)
            {
                fail("more than ten links; the surplus is dropped", e);
                break;
            }
            node.links[node.linkCount++] = values[std::size_t(i)];
        }
        // The node's id as the file spells it, not upper-cased as other
        // records' ids are: the group descriptions and scripts name road
        // nodes as the map spells them, and the look-up is exact, so an
        // upper-cased node would be lost to every name written otherwise.
        CopyName(node.name, r.gameId);
        const CMatrix m = GetRecordMatrix(r);
        node.position = CVector{m.m[3][0], m.m[3][1], m.m[3][2]};
        m_Nodes.push_back(node);
    }

    // Ids to indexes. An id that names no node is dropped, not kept as -1:
    // every later walk indexes the node array with the links.
    for (SNode& n : m_Nodes)
    {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < n.linkCount; ++i)
        {
            // FindRoadNodeById returns the first node with an id, so every link to a duplicated id
            // goes to the earliest node that has it.
            const std::int32_t index = FindRoadNodeById(n.links[i]);
            if (index < 0)
            {
                g_ErrorLog.LogError("Error while converting road links");
                continue;
            }
            n.links[kept++] = index;
        }
        n.linkCount = kept;
        // From here on, names keep only what comes before their first colon, and look-ups by name
        // match against that part.
        if (char* colon = std::strchr(n.name, ':')) *colon = 0;
    }

    // Makes every link two-way: for a link i -> t, i is added to t unless t already links back or
    // is full. GetNearestPath walks back from the target along each node's own links, so it
    // depends on these return links.
    for (std::int32_t i = 0; i < GetNodeCount(); ++i)
        for (std::int32_t l = 0; l < m_Nodes[std::size_t(i)].linkCount; ++l)
        {
            SNode& t = m_Nodes[std::size_t(m_Nodes[std::size_t(i)].links[l])];
            if (HasLink(t, i)) continue;
            if (t.linkCount == kMaxLinks)
            {
                g_ErrorLog.LogError("%s: road node '%s' has ten links; the link back to '%s' is dropped",
                                    GetFileName(stream), t.name, m_Nodes[std::size_t(i)].name);
                continue;
            }
            t.links[t.linkCount++] = i;
        }
}

std::int32_t CRoadManager::FindRoadNode(const char* name) const
{
    if (!name) return -1;
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].name[0] && SameName(m_Nodes[i].name, name)) return std::int32_t(i);
    return -1;
}

std::int32_t CRoadManager::FindRoadNodeById(std::int32_t id) const
{
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].id == id) return std::int32_t(i);
    return -1;
}

void CRoadManager::FindRoadsByMask(char* mask, std::vector<std::int32_t>& out) const
{
    out.clear();
    if (!mask) return;
    // Writes into the caller's string, cutting it at the first '*'. The mask becomes a prefix, and
    // anything after the star is ignored: "bridge*x" matches every name that starts with "bridge",
    // and "*" matches every named node.
    if (char* star = std::strchr(mask, '*')) *star = 0;
    const std::size_t n = std::strlen(mask);
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].name[0] && std::strncmp(m_Nodes[i].name, mask, n) == 0) out.push_back(std::int32_t(i));
}

void CRoadManager::GetNodesInRadius(const CVector& p, float r, SRadiusNodes& out) const
{
    constexpr int kScratch = 52;
    float keys[2 * kScratch] = {};
    int found = 0;
    // Only the first 52 nodes inside the radius, taken in array order, are gathered; once 52 are
    // found, a nearer node later in the array is not seen. Each pair of keys holds a squared
    // distance and the node index stored as a float.
    for (std::size_t i = 0; i < m_Nodes.size() && found < kScratch; ++i)
    {
        const float d = (m_Nodes[i].position - p).LengthSq();
        if (d >= r * r) continue;
        keys[2 * found] = d;
        keys[2 * found + 1] = float(i);
        ++found;
    }
    int order[kScratch];
    SortByKey(keys, found, order);
    // The result keeps the first kMaxRadiusNodes in the order SortByKey returns, reading each
    // index back from the pair that order names.
    out.count = std::min(found, int(kMaxRadiusNodes));
    for (int j = 0; j < out.count; ++j)
        out.index[j] = std::int32_t(keys[2 * order[j] + 1]);
}

void CRoadManager::GetRoadNodesInRadius(const CVector& p, float r, std::vector<std::int32_t>& out) const
{
    out.clear();
    // Keeps only nodes of type 0 or 1 strictly inside r, in array order, with no cap and no
    // sorting.
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if ((m_Nodes[i].type == 0 || m_Nodes[i].type == 1) && (m_Nodes[i].position - p).LengthSq() < r * r)
            out.push_back(std::int32_t(i));
}

bool CRoadManager::GetNearestPath(std::int32_t from, std::int32_t to, std::vector<std::int32_t>& out)
{
    const std::int32_t count = GetNodeCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
    {
        g_ErrorLog.LogError("CRoadManager::GetNearestPath dead end of the road");
        return false;
    }
    for (SNode& n : m_Nodes)
        n.pathDistance = 0.0f;
    // A pathDistance of 0 means unreached. The start gets a tiny positive value so it counts as
    // reached and can never be improved on; as a result, asking for from == to ends as a dead end.
    m_Nodes[std::size_t(from)].pathDistance = 0.00001f;
    std::vector<std::int32_t> frontier{from}, next;
    float best = 1e11f;
    int bestStep = 0;
    int step = 0;
    bool overflow = false;
    // Each wave relaxes the links of every node improved in the wave before. A node can come back
    // in a later wave when a longer chain of links gives it a shorter distance, and next can hold
    // the same node more than once.
    for (;;)
    {
        ++step;
        float minimum = 1e10f;
        next.clear();
        for (std::int32_t i : frontier)
        {
            const SNode& ni = m_Nodes[std::size_t(i)];
            minimum = std::min(minimum, ni.pathDistance);
            for (std::int32_t l = 0; l < ni.linkCount; ++l)
            {
                const std::int32_t j = ni.links[l];
                SNode& nj = m_Nodes[std::size_t(j)];
                const float d = ni.pathDistance + (ni.position - nj.position).Length();
                if (nj.pathDistance != 0.0f && !(d < nj.pathDistance)) continue;
                nj.pathDistance = d;
                // bestStep is the wave in which the best distance to the target was last set; it
                // later sizes the path buffer.
                if (j == to && d < best)
                {
                    best = d;
                    bestStep = step;
                }
                if (int(next.size()) == kMaxFrontier)
                {
                    // The wave is not kept whole: the search ends after it
                    // with what it has reached.
                    if (!overflow)
                        g_ErrorLog.LogError("CRoadManager::GetNearestPath more than %d nodes in one wave",
                                            kMaxFrontier);
                    overflow = true;
                    continue;
                }
                next.push_back(j);
            }
        }
        if (next.empty() || overflow) break;
        frontier.swap(next);
        // Stops once the nearest node of the wave just expanded is at 1.5 times the best distance
        // or more: with best 100, the search goes on while that minimum is below 150. Until the
        // target is reached, best is 1e11, so this test does not stop the search.
        if (!(minimum < 1.5f * best)) break;
    }
    if (bestStep == 0)
    {
        g_ErrorLog.LogError("CRoadManager::GetNearestPath dead end of the road");
        return false;
    }
    // The path is filled backwards from the buffer's end. The ten spare slots cover a walk back
    // with more hops than waves; a longer walk fails with fail2.
    std::vector<std::int32_t> buffer(std::size_t(bestStep + 11));
    std::size_t slot = buffer.size() - 1;
    buffer[slot] = to;
    std::int32_t current = to;
    while (current != from)
    {
        const SNode& n = m_Nodes[std::size_t(current)];
        std::int32_t choice = -1;
        // Steps to the linked node with the smallest positive distance below the current one's.
        // Because distances strictly decrease, the walk cannot loop, and it fails when no
        // neighbour is closer.
        for (std::int32_t l = 0; l < n.linkCount; ++l)
        {
            const float d = m_Nodes[std::size_t(n.links[l])].pathDistance;
            if (d > 0.0f && d < n.pathDistance &&
                (choice < 0 || d < m_Nodes[std::size_t(choice)].pathDistance))
                choice = n.links[l];
        }
        if (choice < 0)
        {
            g_ErrorLog.LogError("CRoadManager::GetNearestPath second path fail");
            return false;
        }
        if (slot == 0)
        {
            g_ErrorLog.LogError("CRoadManager::GetNearestPath second path fail2");
            return false;
        }
        buffer[--slot] = choice;
        current = choice;
    }
    // The path runs from from to to, both included.
    out.assign(buffer.begin() + std::ptrdiff_t(slot), buffer.end());
    return true;
}

bool CRoadManager::FindNode(const char* name, CVector* position) const
{
    const std::int32_t i = FindRoadNode(name);
    if (i < 0) return false;
    *position = m_Nodes[std::size_t(i)].position;
    return true;
}

void WriteRoadSection(CMemStream& out, const std::vector<SRoadEntry>& entries)
{
    // The type code is written ahead of the block header, which is where LoadObjectsFrom starts
    // reading. k is the link count plus one, because the id counts as the first value. The reader
    // resolves link values as node ids and treats -1 as an empty slot.
    const std::int32_t typeCode = OBJ_ROAD;
    const SLocObjectBlockHeader header{0, std::int32_t(entries.size())};
    out.Write(&typeCode, 4);
    out.Write(&header, sizeof header);
    for (const SRoadEntry& e : entries)
    {
        out.Write(&e.record, sizeof e.record);
        const std::int32_t k = std::int32_t(e.links.size()) + 1;
        out.Write(&k, 4);
        out.Write(&e.id, 4);
        for (std::int32_t link : e.links)
            out.Write(&link, 4);
    }
}

// The road graph read from road blocks written with the objects-file
// writer, its lookups and shortest path, and the path finder over it.
#include "common/LogDirTest.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/PakFileSystem.h"
#include "foundation/Random.h"
#include "foundation/ResourceDB.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "world/PathFinder.h"
#include "world/RoadManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Ids = std::vector<std::int32_t>;

// Identity matrix moved to (x, y, 0), the placement of a road entry on the ground plane.
CMatrix At(float x, float y)
{
    CMatrix m(1.0f);
    m.SetTranslation(CVector{x, y, 0});
    return m;
}

// Builds one road entry whose record carries the placement, the type name matched against the
// roads.ini sections and the node name; its links are ids of other entries, not indices.
SRoadEntry Entry(const char* type, const char* name, std::int32_t id, float x, float y, Ids links)
{
    return SRoadEntry{MakeLocObjectRecord(At(x, y), type, name), id, std::move(links)};
}

// Nodes placed straight into the manager: (name, type, x, y, links).
struct SNodeSpec
{
    const char* name;
    std::int32_t type;
    float x, y;
    // Indices into the node vector, copied as they stand; Build makes no link symmetric.
    Ids links;
};

// Replaces the manager's nodes with the specs in order, bypassing the loader, so a spec's place in
// the vector is its node index.
void Build(CRoadManager& roads, const std::vector<SNodeSpec>& specs)
{
    roads.m_Nodes.clear();
    for (const SNodeSpec& s : specs)
    {
        CRoadManager::SNode n;
        std::strncpy(n.name, s.name, 31);
        n.type = s.type;
        n.position = CVector{s.x, s.y, 0};
        for (std::int32_t l : s.links)
            n.links[n.linkCount++] = l;
        roads.m_Nodes.push_back(n);
    }
}

class RoadGraph : public testutil::CLogDirTest
{
protected:
    // Each test runs inside its log directory: main.ini names the roads section, converted to code
    // page 1251, and points it at roads.ini, whose sections MAIN, SIDE and BASE give the node
    // types; the tests check MAIN as 0 and BASE as 2.
    void SetUp() override
    {
        testutil::CLogDirTest::SetUp();
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
        const std::string section = plat::Utf8ToCp1251("Дороги");
        std::ofstream(m_dir / "main.ini", std::ios::binary) << "[" << section << "]\nfilename=roads.ini\n";
        std::ofstream(m_dir / "roads.ini", std::ios::binary) << "[MAIN]\n[SIDE]\n[BASE]\n";
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(m_Roads.Init(section.c_str()));
        // The objects file name is the one the loader puts in its messages, as in the "test.loo:
        // road block" checks.
        CMMObjectManager::SetObjectsFileName("test.loo");
        // Clearing the trace and error.log here means the log checks see only what the test itself
        // writes.
        g_ErrorLog.ResetTrace();
        std::filesystem::remove(m_dir / "error.log");
    }
    void TearDown() override
    {
        m_Stream.Close();
        CMMObjectManager::SetObjectsFileName(nullptr);
        g_ResourceDB.Done();
        plat::SetCurrentDirectory(m_previous.c_str());
        testutil::CLogDirTest::TearDown();
    }
    // Writes the entries as a road section into memory and saves it to block.bin without its first
    // four bytes and without the last cut bytes, so a cut above zero gives a truncated block; it
    // then loads that file through the pak file system.
    void Load(const std::vector<SRoadEntry>& entries, std::uint32_t cut = 0)
    {
        CMemStream section;
        WriteRoadSection(section, entries);
        std::ofstream(m_dir / "block.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(section.m_pData) + 4,
                   std::streamsize(section.m_nPosition - 4 - cut));
        ASSERT_TRUE(GetPakFileSystem().OpenStream((m_dir / "block.bin").c_str(), m_Stream));
        // The loaded nodes replace any earlier ones: after a fourteen-node load, each later
        // two-entry load leaves one node or none.
        m_Roads.LoadObjectsFrom(m_Stream);
        m_Stream.Close();
    }
    Ids Links(std::int32_t i) const
    {
        const CRoadManager::SNode& n = m_Roads.m_Nodes[std::size_t(i)];
        return Ids(n.links, n.links + n.linkCount);
    }
    // Reads error.log from the log directory, which SetUp made the working directory.
    std::string Log() const { return ReadText("error.log"); }

    CRoadManager m_Roads;
    CPakStream m_Stream;
    std::string m_previous;
};

TEST_F(RoadGraph, LoadingNamesTypesAndSymmetricLinks)
{
    // 7 links 8 only on its own side; 9 names an id nobody has and a -1.
    Load({Entry("MAIN", "GATE:2", 7, 0, 0, {8}), Entry("SIDE", "ROAD1", 8, 100, 0, {}),
          Entry("BASE", "ROADSIDE", 9, 100, 100, {8, 55, -1}), Entry("NONE", "RO", 10, 0, 100, {})});
    // Ids 7, 8, 9 and 10 become indices 0 to 3 in file order.
    ASSERT_EQ(m_Roads.GetNodeCount(), 4);
    // The name is kept up to its colon: "GATE:2" is found as GATE and not under its full name.
    EXPECT_EQ(m_Roads.FindRoadNode("GATE"), 0);
    EXPECT_EQ(m_Roads.FindRoadNode("GATE:2"), -1);
    EXPECT_EQ(m_Roads.FindRoadNodeById(9), 2);
    EXPECT_EQ(m_Roads.FindRoadNodeById(55), -1);
    EXPECT_EQ(m_Roads.m_Nodes[0].type, 0);
    EXPECT_EQ(m_Roads.m_Nodes[2].type, 2);
    // NONE has no section in roads.ini and so gets type -1.
    EXPECT_EQ(m_Roads.m_Nodes[3].type, -1);
    EXPECT_FLOAT_EQ(m_Roads.m_Nodes[2].position.y, 100.0f);
    EXPECT_EQ(Links(0), Ids({1}));
    // Links are made symmetric: 7 names 8 and 9 names 8, so node 1 links back to 0 and 2 though
    // its own entry lists none.
    EXPECT_EQ(Links(1), Ids({0, 2}));
    // The unknown id is dropped, not left as -1 for later walks to index.
    EXPECT_EQ(Links(2), Ids({1}));
    const std::string log = Log();
    EXPECT_NE(log.find("Found unlinked road link"), std::string::npos) << log;
    EXPECT_NE(log.find("Error while converting road links"), std::string::npos) << log;

    Ids found;
    // A trailing star is cut off in place and the rest matched as a prefix: ROAD1 and ROADSIDE
    // match, RO does not, and without the star the result is the same.
    char star[] = "ROAD*";
    m_Roads.FindRoadsByMask(star, found);
    EXPECT_EQ(found, Ids({1, 2}));
    EXPECT_STREQ(star, "ROAD");
    char plain[] = "ROAD";
    m_Roads.FindRoadsByMask(plain, found);
    EXPECT_EQ(found, Ids({1, 2}));
    m_Roads.GetRoadNodesInRadius(CVector{0, 0, 0}, 150.0f, found);
    EXPECT_EQ(found, Ids({0, 1})); // node 2 is of type 2, node 3 of none
    CVector p;
    // FindNode looks a node up by its full name and writes its position.
    EXPECT_TRUE(m_Roads.FindNode("ROADSIDE", &p));
    EXPECT_FLOAT_EQ(p.x, 100.0f);
}

TEST_F(RoadGraph, TooManyLinksAndDamagedBlocksAreLoggedNotOverflowed)
{
    // A hub listed by twelve spokes: the symmetric pass stops at ten.
    std::vector<SRoadEntry> entries{Entry("MAIN", "HUB", 0, 0, 0, {})};
    // Twelve spokes each name the hub, so the symmetric pass would give it twelve back links; it
    // keeps ten and logs "has ten links".
    for (int i = 1; i <= 12; ++i)
        entries.push_back(Entry("MAIN", "SPOKE", i, float(i), 0, {0}));
    // A node asking for eleven links in the file keeps ten.
    entries.push_back(Entry("MAIN", "GREEDY", 13, 0, 50, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    Load(entries);
    ASSERT_EQ(m_Roads.GetNodeCount(), 14);
    EXPECT_EQ(m_Roads.m_Nodes[0].linkCount, 10);
    EXPECT_EQ(m_Roads.m_Nodes[13].linkCount, 10);
    EXPECT_NE(Log().find("has ten links"), std::string::npos);
    EXPECT_NE(Log().find("more than ten links"), std::string::npos);

    // Each case loads the graph A-B with cut bytes taken off the end; the message names the file,
    // the block offset and the entry, -1 standing for the header.
    struct SCase
    {
        const char* what;
        std::uint32_t cut;
        std::int32_t nodes;
        const char* message;
    } cases[] = {
        {"last entry cut", 4, 1, "test.loo: road block at offset 0, entry 1: link count 2 past the end"},
        {"header cut", 8 + 2 * (128 + 12), 0, "test.loo: road block at offset 0, entry -1: header cut short"},
    };
    for (const SCase& c : cases)
    {
        // error.log is removed per case so each find sees only that load's messages.
        std::filesystem::remove(m_dir / "error.log");
        Load({Entry("MAIN", "A", 1, 0, 0, {2}), Entry("MAIN", "B", 2, 10, 0, {1})}, c.cut);
        EXPECT_EQ(m_Roads.GetNodeCount(), c.nodes) << c.what;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.what << ": " << Log();
    }
}

TEST_F(RoadGraph, NodesInRadiusAreTheNearestTwentyOfTheFirstFiftyTwo)
{
    // Node i lies at x = 60 - i, so later indices are nearer the origin.
    std::vector<SNodeSpec> specs;
    // 60 nodes inside the radius, farthest first; only the first 52 count.
    for (int i = 0; i < 60; ++i)
        specs.push_back({"N", 0, float(60 - i), 0, {}});
    Build(m_Roads, specs);
    CRoadManager::SRadiusNodes out;
    // At radius 100 all sixty lie inside, but only the first 52, indices 0 to 51, are ranked; the
    // twenty nearest of them are 51 down to 32, nearest first.
    m_Roads.GetNodesInRadius(CVector{0, 0, 0}, 100.0f, out);
    ASSERT_EQ(out.count, 20);
    for (int j = 0; j < 20; ++j)
        EXPECT_EQ(out.index[j], 51 - j);
    // At radius 60 node 0, exactly on the circle, is left out, so the 52 counted are nodes 1 to 52
    // and the twentieth nearest is 33.
    m_Roads.GetNodesInRadius(CVector{0, 0, 0}, 60.0f, out); // strictly below
    EXPECT_EQ(out.count, 20);
    EXPECT_EQ(out.index[19], 33); // node 0 lies on the radius
}

// A square with a diagonal shortcut through a node of type 1:
//   0 (0,0) - 1 (100,0) - 2 (100,100)
//   0 - 3 (0,100) - 2;  0 - 4 (50,50, type 1) - 2
std::vector<SNodeSpec> Square()
{
    // Sides are 100 long and each half of the diagonal 70.71, so A to C is 141.42 through X and
    // 200 round the square.
    return {{"A", 0, 0, 0, {1, 3, 4}}, {"B", 0, 100, 0, {0, 2}}, {"C", 0, 100, 100, {1, 3, 4}},
            {"D", 0, 0, 100, {0, 2}},  {"X", 1, 50, 50, {0, 2}}, {"LONE", 0, 500, 500, {}}};
}

TEST_F(RoadGraph, NearestPathAndItsDeadEnds)
{
    Build(m_Roads, Square());
    Ids path{99};
    // Of the two-hop routes from A to C the one through X, the shortest in length, is returned;
    // GetNearestPath does not turn X away for its type.
    ASSERT_TRUE(m_Roads.GetNearestPath(0, 2, path));
    EXPECT_EQ(path, Ids({0, 4, 2}));
    // B to D has two equally long routes, through A or through C, so only the ends and the count
    // are checked.
    ASSERT_TRUE(m_Roads.GetNearestPath(1, 3, path));
    EXPECT_EQ(path.size(), 3u);
    EXPECT_EQ(path.front(), 1);
    EXPECT_EQ(path.back(), 3);

    // Seeding path with 99 shows a failed search leaves it untouched: 0 to 0 is refused, and LONE
    // has no links, so nothing reaches it.
    path = {99};
    EXPECT_FALSE(m_Roads.GetNearestPath(0, 0, path));
    EXPECT_FALSE(m_Roads.GetNearestPath(0, 5, path));
    EXPECT_EQ(path, Ids({99}));
    EXPECT_NE(Log().find("CRoadManager::GetNearestPath dead end of the road"), std::string::npos);
}

TEST_F(RoadGraph, AWaveWiderThanTheFrontierIsRefusedNotOverflowed)
{
    // A tree of branching nine below a root of ten: the third wave holds 810.
    std::vector<SNodeSpec> tree{{"ROOT", 0, 0, 0, {}}};
    std::vector<std::int32_t> level{0};
    // Indices follow creation order: root 0, its children 1 to 10, node 1's children 11 to 19; the
    // waves hold 10, 90 and 810 nodes, and level ends as the third wave.
    for (int depth = 0; depth < 3; ++depth)
    {
        std::vector<std::int32_t> next;
        for (std::int32_t parent : level)
            for (int c = 0; c < (depth == 0 ? 10 : 9); ++c)
            {
                const std::int32_t child = std::int32_t(tree.size());
                tree.push_back({"LEAF", 0, float(child), float(depth + 1), {parent}});
                tree[std::size_t(parent)].links.push_back(child);
                next.push_back(child);
            }
        level.swap(next);
    }
    Build(m_Roads, tree);
    Ids path{99};
    EXPECT_TRUE(m_Roads.GetNearestPath(0, 11, path)); // a child of the first child: wave 2
    EXPECT_EQ(path, Ids({0, 1, 11}));
    // The third wave is cut at 256 nodes: logged, the search ends there.
    EXPECT_TRUE(m_Roads.GetNearestPath(0, level.back(), path));
    EXPECT_EQ(path.size(), 4u);
    EXPECT_NE(Log().find("more than 256 nodes in one wave"), std::string::npos) << Log();
    // The path finder's queues grow instead.
    CPathFinder finder(&m_Roads);
    SPathRoute route;
    float length = 0.0f;
    EXPECT_TRUE(finder.FindPathByIndex(0, level.back(), &route, &length, 1, true));
    EXPECT_EQ(route.Count(), 4);
}

TEST_F(RoadGraph, PathFinderExactRoutesAndMasks)
{
    Build(m_Roads, Square());
    CPathFinder finder(&m_Roads);
    SPathRoute route;
    float length = -1.0f;
    // The mask bits admit node types: bit 0 type 0, bit 1 type 1, as the cases show; masks 0 and 8
    // admit neither, so A has no route under them.
    struct SCase
    {
        std::int32_t from, to;
        std::uint8_t mask;
        bool found;
        Ids nodes;
        float length;
    } cases[] = {
        {2, 2, 0, true, {}, 0.0f},              // self route, whatever the mask
        {0, 2, 3, true, {0, 4, 2}, 141.42136f}, // through the type-1 shortcut
        {0, 2, 1, true, {0, 1, 2}, 200.0f},     // type 0 only: round the square
        {4, 2, 1, false, {}, 0.0f},             // start of type 1 under mask 1
        {0, 2, 0, false, {}, 0.0f},
        {0, 2, 8, false, {}, 0.0f},
        {0, 5, 7, false, {}, 0.0f}, // unreachable
    };
    for (const SCase& c : cases)
    {
        // Seeded with 99 so a found route is seen to replace the nodes; the route checks are
        // skipped whenever either side failed, the check on found having reported any mismatch.
        route.nodes = {99};
        const bool found = finder.FindPathByIndex(c.from, c.to, &route, &length, c.mask, true);
        EXPECT_EQ(found, c.found) << c.from << "->" << c.to << " mask " << int(c.mask);
        if (!found || !c.found) continue;
        EXPECT_EQ(route.nodes, c.nodes) << c.from << "->" << c.to;
        EXPECT_NEAR(length, c.length, 0.01f);
    }
    // The mask is part of the cache key: mask 3 found the shortcut first,
    // mask 1 must still go round.
    Build(m_Roads, Square());
    finder.Init(&m_Roads);
    ASSERT_TRUE(finder.FindPathByIndex(0, 2, &route, &length, 3, true));
    ASSERT_TRUE(finder.FindPathByIndex(0, 2, &route, &length, 1, true));
    EXPECT_EQ(route.nodes, Ids({0, 1, 2}));
    EXPECT_EQ(finder.GetCacheHits(), 0);

    // FindPath looks the ends up by name: A to C under mask 7 takes the shortcut, an unknown name
    // fails, and X as end under mask 1 is refused with the logged message.
    EXPECT_TRUE(finder.FindPath("A", "C", &route, &length, 7));
    EXPECT_EQ(route.nodes, Ids({0, 4, 2}));
    EXPECT_FALSE(finder.FindPath("A", "NOWHERE", &route, &length, 7));
    EXPECT_FALSE(finder.FindPath("A", "X", &route, &length, 1));
    EXPECT_NE(Log().find("CPathFinder::FindPath End road node is other type, node ID: [X]"),
              std::string::npos);
}

TEST_F(RoadGraph, PathCacheEvictsTheLeastRecentlyUsed)
{
    // A chain of eight nodes: pairs (0, k) are distinct searches.
    std::vector<SNodeSpec> chain;
    // Node i sits at x = 10 i and links to its neighbours, so (0, k) runs through k + 1 nodes over
    // 10 k units.
    for (int i = 0; i < 8; ++i)
    {
        Ids links;
        if (i > 0) links.push_back(i - 1);
        if (i < 7) links.push_back(i + 1);
        chain.push_back({"N", 0, float(i * 10), 0, links});
    }
    Build(m_Roads, chain);
    CPathFinder finder(&m_Roads);
    SPathRoute route;
    float length = 0.0f;
    for (int k = 1; k <= 5; ++k)
        ASSERT_TRUE(finder.FindPathByIndex(0, k, &route, &length, 1, true));
    EXPECT_EQ(finder.GetCacheCount(), 5);
    ASSERT_TRUE(finder.FindPathByIndex(0, 1, &route, &length, 1, true)); // (0,1) is now the newest
    EXPECT_EQ(finder.GetCacheHits(), 1);
    // The cache is full at five; (0,1) was just used, so this miss drops the oldest, (0,2).
    ASSERT_TRUE(finder.FindPathByIndex(0, 6, &route, &length, 1, true)); // evicts (0,2)
    EXPECT_EQ(finder.GetCacheHits(), 1);
    ASSERT_TRUE(finder.FindPathByIndex(0, 1, &route, &length, 1, true));
    ASSERT_TRUE(finder.FindPathByIndex(0, 6, &route, &length, 1, true));
    // Both (0,1) and (0,6) come from the cache, taking the hits from 1 to 3; the route 0 to 6
    // spans six links of 10.
    EXPECT_EQ(finder.GetCacheHits(), 3);
    EXPECT_EQ(route.nodes, Ids({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(length, 60.0f);
    ASSERT_TRUE(finder.FindPathByIndex(0, 2, &route, &length, 1, true));
    EXPECT_EQ(finder.GetCacheHits(), 3); // (0,2) was evicted
    // (0,2) missed and was cached again, evicting the next oldest, so the count stays at five.
    EXPECT_EQ(finder.GetCacheCount(), 5);
}

TEST_F(RoadGraph, VariedRoutesAreNeverShorterThanExactOnes)
{
    // A 6 x 6 grid of type-0 nodes.
    std::vector<SNodeSpec> grid;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            Ids links;
            if (x > 0) links.push_back(y * 6 + x - 1);
            if (x < 5) links.push_back(y * 6 + x + 1);
            if (y > 0) links.push_back((y - 1) * 6 + x);
            if (y < 5) links.push_back((y + 1) * 6 + x);
            // Odd columns sit 10 units higher, so not every link is 100 long.
            grid.push_back({"G", 0, float(x * 100), float(y * 100 + (x % 2) * 10), links});
        }
    Build(m_Roads, grid);
    CPathFinder finder(&m_Roads);
    // A fixed seed for the global generator makes the varied routes the same on every run.
    g_Random.SetState(12345);
    SPathRoute route;
    float exact = 0.0f, varied = 0.0f;
    ASSERT_TRUE(finder.FindPathByIndex(0, 35, &route, &exact, 1, true));
    for (int i = 0; i < 20; ++i)
    {
        // With false as the last argument the route is varied: its length never falls under the
        // exact one and must equal the sum of its links.
        ASSERT_TRUE(finder.FindPathByIndex(0, 35, &route, &varied, 1, false));
        EXPECT_GE(varied, exact - 0.01f);
        ASSERT_GE(route.Count(), 2);
        EXPECT_EQ(route.nodes.front(), 0);
        EXPECT_EQ(route.nodes.back(), 35);
        float sum = 0.0f;
        for (std::size_t n = 1; n < route.nodes.size(); ++n)
            sum += (m_Roads.m_Nodes[std::size_t(route.nodes[n])].position -
                    m_Roads.m_Nodes[std::size_t(route.nodes[n - 1])].position)
                       .Length();
        EXPECT_NEAR(varied, sum, 0.01f);
    }
    // Only the exact route went into the cache; the twenty varied queries added nothing.
    EXPECT_EQ(finder.GetCacheCount(), 1); // varied routes are not cached
}

TEST_F(RoadGraph, ZonesGrowOverTypeZeroNodesWithinTheRadius)
{
    Build(m_Roads, Square());
    CPathFinder finder(&m_Roads);
    Ids zone{42, 43};
    // A successful call replaces the list: {42, 43} gives way to A alone at radius 0.
    EXPECT_TRUE(finder.GetZone("A", 0.0f, zone));
    EXPECT_EQ(zone, Ids({0}));
    // Radius 120 from A reaches B and D at 100; C at 141.42 lies beyond, and X at 70.71 is of type
    // 1.
    EXPECT_TRUE(finder.GetZone("A", 120.0f, zone));
    EXPECT_EQ(zone, Ids({0, 1, 3})); // X is of type 1, C beyond the radius
    // At 200 C joins, reached through B or D, and is appended after them.
    EXPECT_TRUE(finder.GetZone("A", 200.0f, zone));
    EXPECT_EQ(zone, Ids({0, 1, 3, 2}));
    EXPECT_FALSE(finder.GetZone("NOWHERE", 200.0f, zone));
    EXPECT_EQ(zone, Ids({0, 1, 3, 2})); // a failed look-up leaves the list
}

} // namespace

TEST_F(RoadGraph, GetRoadRefusesEveryIndexOutsideTheNodes)
{
    Build(m_Roads, {{"A", 0, 0, 0, {1}}, {"B", 0, 100, 0, {0}}, {"C", 1, 200, 0, {}}});
    const struct
    {
        std::int32_t index;
        const char* name; // null: refused
    } cases[] = {{-1, nullptr}, {-2, nullptr}, {INT32_MIN, nullptr}, {0, "A"}, {2, "C"}, {3, nullptr}};
    for (const auto& c : cases)
    {
        // Three nodes make 0 to 2 valid; GetRoad gives null for any negative index, INT32_MIN
        // included, and for 3, and a null node is compared as a null name.
        const CRoadManager::SNode* node = m_Roads.GetRoad(c.index);
        EXPECT_STREQ(node ? node->name : nullptr, c.name) << c.index;
    }
}

// The sample's second location and the way there and back.
//
//   Data\Locs\north.mmp  the map of the location "north": the sample map
//                        mirrored east to west (the lake lies on the other
//                        side), as large as the sample's, its valley in the
//                        middle, written with the engine's map writer;
//   Data\Locs\north.mmo  its objects: the ring of boundary posts round its
//                        land, a start point at the tunnel's mouth, the
//                        first mission's base point, the tunnel building
//                        "TUNNEL_NORTH" with a short road out of it, two
//                        stones and a pine; its five blocks (no
//                        groups, no trade, the theme as music, no
//                        organisations or buildings of its own, no
//                        equipment stock);
//   Data\Locs\north.mmm  its radar map, drawn as the first location's;
//   Data\Locs\sample.mm? the first location under the map name a journey
//                        back to it asks for ("sample.mmp": a tunnel leads
//                        to the location's name followed by ".mmp").
//
// The first location's tunnel building "TUNNEL_EAST" stands in its own
// objects file (SampleWorld.cpp). A journey needs a ticket or a
// subscription for the destination (the information desk sells both).
#include "hud/radar/RadarMapFile.h"
#include "tools/mksample/SampleLocation.h"

#include "foundation/MemStream.h"
#include "platform/File.h"
#include "society/EqpTrade.h"
#include "society/MMTrade.h"
#include "world/LocMusic.h"
#include "world/LocObjectRecord.h"
#include "world/MechGroupList.h"
#include "world/ObjectFrame.h"
#include "world/ObjectTypes.h"
#include "world/RoadManager.h"
#include "world/World.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A helper's placement given on the north's sheet (x east, y north;
// NorthSpot), `above` over the ground there, turned as an object frame
// turns: a start point is read so (a model takes Standing).
CMatrix At(const SMapSource& map, float x, float y, float above, float heading, float scale)
{
    const CVector at = NorthSpot(x, y);
    CObjectFrame frame;
    frame.RotateZ(SampleHeading(heading));
    frame.m_Matrix.ScaleRotation(scale);
    frame.SetPosition(CVector{at.x, at.y, SampleGround(map, at.x, at.y) + above});
    return frame.m_Matrix;
}
// A model given on the north's sheet, `above` over the ground there,
// upright and turned about the world's up axis.
CMatrix Standing(const SMapSource& map, float x, float y, float heading, float scale, float above = 0.0f)
{
    const CVector at = NorthSpot(x, y);
    return StandingPlacement(at.x, at.y, SampleGround(map, at.x, at.y) + above, SampleHeading(heading), scale);
}

// The sample map turned east to west.
SMapSource MakeNorthLocation()
{
    const std::shared_ptr<const SMapSource> held = SampleLocationMap();
    const SMapSource& sample = *held;
    SMapSource north = sample;
    north.name = u"north";
    const int w = sample.width, h = sample.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const std::size_t to = std::size_t(y * w + x), from = std::size_t(y * w + (w - 1 - x));
            north.heights[to] = sample.heights[from];
            if (!north.landTypes.empty()) north.landTypes[to] = sample.landTypes[from];
            if (!north.wetVertices.empty()) north.wetVertices[to] = sample.wetVertices[from];
        }
    const int cells = ((w - 2) >> 6) + 1;
    for (int y = 0; y < cells && !north.cellWater.empty(); ++y)
        for (int x = 0; x < cells; ++x)
            north.cellWater[std::size_t(y * cells + x)] =
                sample.cellWater[std::size_t(y * cells + (cells - 1 - x))];
    return north;
}

void Block(CMemStream& out, const CMemStream& block)
{
    out.Write(&block.m_nPosition, 4);
    if (block.m_nPosition) out.Write(block.m_pData, block.m_nPosition);
}

bool WriteNorthObjects(const std::string& path, const SMapSource& map)
{
    CMemStream out;
    const std::uint32_t sections = 6;
    out.Write(&sections, 4);
    // The ring of posts round the land, as round the first location's.
    WriteBoundarySection(out, SampleBoundaryRing(map, 1));
    // A short road out of the tunnel: its first node bears the tunnel's id,
    // where a group that leaves the building comes out.
    // Its nodes lie under the ground as the first location's do, the band
    // between them under the mirrored road it follows.
    auto node = [&](float x, float y, const char* name, std::int32_t id, std::vector<std::int32_t> links)
    {
        return SRoadEntry{MakeLocObjectRecord(Standing(map, x, y, 0, 1, -kSampleRoadDepth), "MAIN", name), id,
                          std::move(links)};
    };
    WriteRoadSection(out, {node(kNorthTunnelX - 60.0f, kNorthTunnelY, "TUNNEL_NORTH", 101, {102}),
                           node(kNorthTunnelX - 260.0f, kNorthTunnelY, "ROAD2", 102, {})});
    WriteObjectSection(
        out, OBJ_HELPER,
        {MakeLocObjectRecord(At(map, kNorthTunnelX - 40.0f, kNorthTunnelY, 10.0f, 3.1f, 1.0f), "START",
                             "TUNNEL_NORTH"),
         // The first mission's north base (SAMPLE_Q1.qst).
         MakeLocObjectRecord(At(map, 1300, 1300, 10.0f, 0.0f, 1.0f), "SPAWN", "SAMPLE_BASE_NORTH")});
    WriteObjectSection(out, OBJ_BUILDING,
                       {MakeLocObjectRecord(Standing(map, kNorthTunnelX, kNorthTunnelY, 0.0f, 1.0f),
                                            "TUNNEL_SAMPLE", "TUNNEL_NORTH")});
    WriteObjectSection(
        out, OBJ_STONE,
        {MakeLocObjectRecord(Standing(map, 1200, 1250, 0.4f, 1.5f), "STONE_BIG", "north_stone"),
         MakeLocObjectRecord(Standing(map, 1240, 1380, 1.2f, 1.0f), "STONE_BOX", "")});
    WriteObjectSection(
        out, OBJ_TREE,
        {MakeLocObjectRecord(Standing(map, 1350, 1220, 0.0f, 14.0f), "TREE_PINE", "north_pine")});
    CMemStream groups;
    WriteMechGroupBlock(groups, {}, true);
    Block(out, groups);
    CMemStream trade;
    CMMTrade().SaveToStream(trade);
    Block(out, trade);
    CMemStream music;
    SLocMusic theme;
    std::snprintf(theme.m_szMusic, sizeof theme.m_szMusic, "MUS_THEME");
    theme.Save(music);
    Block(out, music);
    CMemStream world;
    CWorld::WriteLocationData(world, {}, {});
    Block(out, world);
    CMemStream stock;
    CEqpTrade().SaveToStream(stock);
    Block(out, stock);

    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(out.m_pData, out.m_nPosition, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}
} // namespace

// Called after the sample location's files are written.
bool WriteSampleTravel(const std::string& root)
{
    const std::string locs = root + "\\Data\\Locs\\";
    const SMapSource north = MakeNorthLocation();
    const std::vector<std::uint32_t> radar = SampleRadarPicture(north);
    const bool ok = CopySampleLocationAs(root, "sample") &&
                    WriteMapFile((locs + "north.mmp").c_str(), north) &&
                    WriteNorthObjects(locs + "north.mmo", north) &&
                    WriteRadarMapFile(RadarMapPathOf(locs + "north.mmp").c_str(), north.width - 1,
                                      north.height - 1, radar);
    if (!ok)
        std::fprintf(stderr, "mksample: cannot write the second location below %s\\Data\\Locs\n",
                     root.c_str());
    return ok;
}

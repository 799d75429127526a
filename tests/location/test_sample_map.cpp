// The sample location that mksample writes loads and streams.
#include "LocationFixture.h"

#include "location/Environment.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <set>

using testutil::Bytes;
using testutil::CLocationTest;

TEST_F(CLocationTest, SampleLocationLoadsWithItsLakeAndEnvironment)
{
    std::filesystem::create_directories(m_dir / "Data" / "Locs");
    ASSERT_TRUE(WriteSampleLocation(m_dir.string()));
    m_location->Init(0, 0);
    m_location->ClearCache();
    ASSERT_TRUE(m_location->OpenMap((m_dir.string() + "\\" + kSampleLocationMap).c_str()));
    EXPECT_EQ(m_location->m_nCellsX, kSampleMapQuads / 64);
    EXPECT_EQ(m_location->m_nCellsY, kSampleMapQuads / 64);
    ASSERT_EQ(m_location->m_Water.size(), 1u);
    ASSERT_EQ(g_Environment.m_Records.size(), 3u);
    EXPECT_EQ(g_Environment.m_Records[1].bytes[CEnvironment::kNightFlagOffset], 1);

    // The valley's cells, where the lake lies.
    int waterCells = 0, waterVertices = 0;
    for (int y = kSampleValleyCell; y < kSampleValleyCell + kSampleValleyCells; ++y)
    {
        for (int x = kSampleValleyCell; x < kSampleValleyCell + kSampleValleyCells; ++x)
        {
            Load(x, y, (x + y) % 2 ? kLevelFar : kLevelNear);
            const MapCell& cell = m_location->GetCell(x, y);
            waterCells += cell.m_pWater != nullptr;
            if (cell.m_pNear)
                for (const SNearVertex& v : cell.m_pNear->m_Vertices)
                    waterVertices += v.water != 0;
            if (cell.m_pFar)
                for (const SFarVertex& v : cell.m_pFar->m_Vertices)
                    waterVertices += v.water != 0;
        }
    }
    EXPECT_GE(waterCells, 1);
    EXPECT_LE(waterCells, 4);
    EXPECT_GT(waterVertices, 0);
    g_Environment.Clear();
}

// The hills round the valley are one cell of land in a few shapes: the file
// keeps a block for each of the valley's 16 cells, each shape and the sides
// and corners of the map's outer ring, not one for each of its 1,089 cells;
// and every cell, wherever it lies, reads back its own heights.
TEST_F(CLocationTest, SampleMapKeepsABlockPerShapeAndEveryCellReadsItsHeights)
{
    const SMapSource source = MakeSampleLocation();
    SMapLayout layout;
    const Bytes bytes = BuildMap(source, &layout);
    const std::set<std::uint32_t> blocks(layout.blockOffsets.begin(), layout.blockOffsets.end());
    EXPECT_LE(blocks.size(), std::size_t(kSampleValleyCells * kSampleValleyCells + 4 + 8));
    m_location->Init(0, 0);
    m_location->ClearCache();
    ASSERT_TRUE(m_location->OpenMap(WriteBytes("sample.map", bytes).c_str()));
    const int last = kSampleMapQuads / 64 - 1, valley = kSampleValleyCell;
    const int cells[][2] = {
        {0, 0},        {1, 1}, {last, last}, {valley - 1, valley}, {valley, valley}, {valley + 2, valley + 3},
        {last, valley}};
    for (const auto& cell : cells)
    {
        SCOPED_TRACE(testing::Message() << "cell " << cell[0] << ", " << cell[1]);
        Load(cell[0], cell[1], kLevelNear);
        const SNearSlot* near = m_location->GetCell(cell[0], cell[1]).m_pNear;
        ASSERT_NE(near, nullptr);
        for (int r : {0, 1, 31, 63, 64})
            for (int c : {0, 2, 40, 64})
                EXPECT_FLOAT_EQ(near->At(r, c).height,
                                source.heights[std::size_t(cell[1] * 64 + r) * std::size_t(source.width) +
                                               std::size_t(cell[0] * 64 + c)]);
    }
}

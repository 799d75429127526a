// The radar map reader over files the test writes with the radar map
// writer (and damaged copies of them), and the geometry buffer's append.

#include "common/DataTree.h"

#include "foundation/GeometryBuffer.h"
#include "hud/radar/RadarMapFile.h"

#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kPositionOnly = 0x002; // 12-byte vertices

// Writes every byte of the vector in binary mode, replacing any file at the path; the stream is a
// temporary, so it is closed at the end of the statement and the file is complete before the test
// opens it.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 65 x 10 pixels: the first column of pixels red, the 65th (alone in the
// second tile) opaque green.
Bytes TwoTileMap()
{
    // Every pixel starts red; a width of 65 is one more than a 64-pixel tile, so the map spans two
    // tile columns and one tile row.
    std::vector<std::uint32_t> picture(65 * 10, 0xFFFF0000u);
    // Index y * 65 + 64 is the last pixel of row y, so only the second tile's first pixel column
    // turns green.
    for (int y = 0; y < 10; ++y) picture[std::size_t(y) * 65 + 64] = 0xFF00FF00u;
    return BuildRadarMapFile(65, 10, picture);
}

class RadarMapFile : public testutil::CDataTreeTest
{
protected:
    Bytes Tile(int column, int row, int* result = nullptr)
    {
        // Filling with 0xCD lets a test see whether ReadTile wrote every byte, since an untouched
        // zero-filled buffer would pass a zeros check.
        Bytes tile(kRadarTileBytes, 0xCD);
        const int read = m_Map.ReadTile(tile.data(), column, row);
        if (result) *result = read;
        return tile;
    }
    CRadarMapFile m_Map;
};

TEST_F(RadarMapFile, ReadsTilesRowByRowFromTheDataOffset)
{
    Bytes file = TwoTileMap();
    // Move the tiles 16 bytes on: the reader must follow the header's offset.
    file[0] = 32;
    // The 16 filler bytes go right after the header, so with the offset at 32 a reader that
    // ignored the offset would read filler instead of the first tile.
    file.insert(file.begin() + kRadarHeaderBytes, 16, 0xEE);
    WriteBytes(Tree() / "map.lom", file);

    ASSERT_TRUE(m_Map.Open("map.lom"));
    EXPECT_EQ(m_Map.m_nWidth, 65);
    EXPECT_EQ(m_Map.m_nColumns, 2);
    EXPECT_EQ(m_Map.m_nRows, 1);
    int result = 0;
    const Bytes second = Tile(1, 0, &result);
    EXPECT_EQ(result, 1);
    // Tiles are stored one after another from the data offset, so tile (1, 0) begins at 32 + 4096.
    EXPECT_EQ(0, std::memcmp(second.data(), file.data() + 32 + 4096, kRadarTileBytes));
    // The second tile's first block: a quarter of its pixels opaque green.
    EXPECT_EQ(second[0], 0x33);
    // Bytes 8 and 9 are read as a little-endian 16-bit value and must equal (63 >> 2) << 5, that
    // is 15 << 5 = 480.
    EXPECT_EQ(second[8] | second[9] << 8, (63 >> 2) << 5);
    EXPECT_EQ(0, std::memcmp(Tile(0, 0).data(), file.data() + 32, kRadarTileBytes));
}

TEST_F(RadarMapFile, TilesOutsideTheMapOrWithoutAFileAreZero)
{
    const Bytes zeros(kRadarTileBytes, 0);
    // Starting at 1 proves that ReadTile itself returns 0 with no file open.
    int result = 1;
    EXPECT_EQ(Tile(0, 0, &result), zeros) << "no file open";
    EXPECT_EQ(result, 0);
    // A failed Open leaves the reader closed, so tiles still read as zeros.
    EXPECT_FALSE(m_Map.Open("missing.lom"));
    EXPECT_EQ(Tile(0, 0), zeros);

    WriteBytes(Tree() / "map.lom", TwoTileMap());
    ASSERT_TRUE(m_Map.Open("map.lom"));
    // Each pair lies just past one edge of the 2 x 1 tile grid: left, right, above and below.
    for (const auto& [column, row] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 1}})
    {
        EXPECT_EQ(Tile(column, row, &result), zeros) << column << "," << row;
        EXPECT_EQ(result, 0);
    }
    // Out-of-range and unopened reads return zeros without writing to the error log, unlike the
    // damaged files below.
    EXPECT_EQ(Tree().ErrorLog(), "");
}

TEST_F(RadarMapFile, OpeningASecondFileGivesUpTheFirst)
{
    WriteBytes(Tree() / "a.lom", TwoTileMap());
    WriteBytes(Tree() / "b.lom", BuildRadarMapFile(200, 130, std::vector<std::uint32_t>(200 * 130, 0xFFFFFFFFu)));
    ASSERT_TRUE(m_Map.Open("a.lom"));
    ASSERT_TRUE(m_Map.Open("b.lom"));
    // 200 x 130 pixels need ceil(200 / 64) = 4 columns and ceil(130 / 64) = 3 rows.
    EXPECT_EQ(m_Map.m_nColumns, 4);
    EXPECT_EQ(m_Map.m_nRows, 3);
    EXPECT_EQ(Tile(3, 0)[0], 0xFF) << "white, opaque";
    // An over-long path is cut to its field, and the reader stays closed.
    const std::string longPath(400, 'x');
    EXPECT_FALSE(m_Map.Open(longPath.c_str()));
    EXPECT_FALSE(m_Map.IsOpen());
    // The stored path fills m_szPath, leaving room only for the terminator.
    EXPECT_EQ(std::strlen(m_Map.m_szPath), sizeof(m_Map.m_szPath) - 1);
}

TEST_F(RadarMapFile, DamagedFilesGiveOneErrorLineAndZeros)
{
    const Bytes good = TwoTileMap();
    struct SCase
    {
        const char* name;
        Bytes bytes;
        bool opens;
        const char* error;
    };
    Bytes zeroWidth = good;
    // Bytes 8 to 11 hold the width, as the expected message "size 0 x 10" shows.
    std::memset(zeroWidth.data() + 8, 0, 4);
    Bytes hugeOffset = good;
    // Setting all four data-offset bytes to 0xFF puts the tiles far past the end of the file.
    std::memset(hugeOffset.data(), 0xFF, 4);
    // Keeping only 2000 bytes leaves no whole tile, yet the expected message names tile (1, 0)
    // because that is the first tile each case reads.
    const SCase cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 10), false, "the header is cut short"},
        {"zero width", zeroWidth, false, "size 0 x 10 is out of range"},
        {"offset beyond reach", hugeOffset, false, "outside the file's reach"},
        {"second tile cut", Bytes(good.begin(), good.end() - 100), true, "tile (1, 0) is cut short"},
        {"both tiles cut", Bytes(good.begin(), good.begin() + 2000), true, "tile (1, 0) is cut short"},
    };
    const Bytes zeros(kRadarTileBytes, 0);
    for (const SCase& c : cases)
    {
        // Each case writes into its own tree, so its error log holds only that case's lines.
        testutil::CDataTree tree(c.name);
        WriteBytes(tree / "map.lom", c.bytes);
        CRadarMapFile map;
        EXPECT_EQ(map.Open("map.lom"), c.opens) << c.name;
        Bytes tile(kRadarTileBytes, 0xCD);
        // Whether Open succeeded or not, the first read of tile (1, 0) returns 0 and zero-fills
        // the whole buffer.
        EXPECT_EQ(map.ReadTile(tile.data(), 1, 0), 0) << c.name;
        EXPECT_EQ(tile, zeros) << c.name;
        // The radar reads its tiles again and again: the file is named once.
        map.ReadTile(tile.data(), 0, 0);
        map.ReadTile(tile.data(), 1, 0);
        map.Close();
        const std::string log = tree.ErrorLog();
        EXPECT_NE(log.find(c.error), std::string::npos) << c.name << ": " << log;
        EXPECT_NE(log.find("map.lom"), std::string::npos) << c.name;
        // Counting newlines checks that three reads and a Close together produced a single log
        // line.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
    }
}

TEST(GeometryBuffer, AppendMovesIndicesAndChecksCapacity)
{
    CGeometryBuffer target;
    // Room for 12 vertices and 18 indices; setting the counts to 4 and 6 leaves exactly enough
    // space for the 8 vertices and 12 indices of quads.
    target.Allocate(kPositionOnly, 12, 18);
    target.m_nVertexCount = 4;
    target.m_nIndexCount = 6;
    CGeometryBuffer quads;
    std::uint16_t* indices = quads.Allocate(kPositionOnly, 8, 12);
    // Indices run 0 to 7 and then 0 to 3, each below the 8 allocated vertices.
    for (std::uint16_t i = 0; i < 12; ++i) indices[i] = std::uint16_t(i % 8);
    // Each vertex byte gets its own position value, so the memcmp below catches a copy to the
    // wrong offset.
    for (std::uint32_t i = 0; i < 8 * quads.m_nStride; ++i) quads.m_pVertices[i] = std::uint8_t(i);

    ASSERT_TRUE(target.Append(quads));
    EXPECT_EQ(target.m_nVertexCount, 12u);
    EXPECT_EQ(target.m_nIndexCount, 18u);
    // Appended indices are shifted by the target's earlier vertex count and stored after its six
    // indices: source index 7 becomes 11.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(target.m_pIndices[6 + i], i % 8 + 4);
    EXPECT_EQ(0, std::memcmp(target.m_pVertices + 4 * target.m_nStride, quads.m_pVertices, 8 * quads.m_nStride));

    // Full: nothing more is copied.
    EXPECT_FALSE(target.Append(quads));
    // A second append would need 20 vertices against a capacity of 12, so it fails and leaves both
    // counts untouched.
    EXPECT_EQ(target.m_nVertexCount, 12u);
    EXPECT_EQ(target.m_nIndexCount, 18u);
}
} // namespace

// The sample tree's writer (tools/mksample/SampleRadar.cpp).
bool WriteSampleRadar(const std::string& root);

namespace
{
// A tile of 64 squares for every cell of the map, the last one drawn too.
TEST_F(RadarMapFile, TheSampleLocationHasATileForEveryCell)
{
    // WriteSampleRadar is given the root "."; the Data/Locs directories it writes into are created
    // beforehand under the tree.
    std::filesystem::create_directories(Tree().Path() / "Data" / "Locs");
    ASSERT_TRUE(WriteSampleRadar("."));
    ASSERT_TRUE(m_Map.Open(RadarMapPathOf(kSampleLocationMap).c_str()));
    EXPECT_EQ(m_Map.m_nWidth, kSampleMapQuads);
    EXPECT_EQ(m_Map.m_nColumns, kSampleMapQuads / 64);
    EXPECT_EQ(m_Map.m_nRows, kSampleMapQuads / 64);
    int result = 0;
    // One less than the tile count in each direction, so this reads the tile in the final column
    // and row.
    const int last = kSampleMapQuads / 64 - 1;
    EXPECT_EQ(Tile(last, last, &result)[0], 0xFF) << "opaque";
    EXPECT_EQ(result, 1);
}
} // namespace

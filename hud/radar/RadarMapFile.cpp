/*
 * Reads the radar map file tile by tile, and builds one from an ARGB image. Open checks the header
 * (data offset at byte 0, width at byte 8, height at byte 12) and keeps the stream open. ReadTile
 * then seeks to each 64 x 64-pixel tile, stored row by row after that offset, and reads a fixed
 * block of bytes. Tiles outside the map, or past the file's end, come back blank.
 * BuildRadarMapFile writes the same layout, with each 4 x 4 pixel block reduced to its mean
 * colour, and WriteRadarMapFile puts those bytes on disk.
 */
#include "hud/radar/RadarMapFile.h"

#include "foundation/ErrorLog.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <limits>

CRadarMapFile* g_pRadarMapFile = nullptr;

namespace
{
// Widest map a location can have: 1024 cells of 64 grid steps.
constexpr std::int32_t kMaxRadarPixels = 65536;

// Little-endian: bytes 01 02 00 00 give 513.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
} // namespace

CRadarMapFile::~CRadarMapFile()
{
    Close();
}

bool CRadarMapFile::Open(const char* path)
{
    XTRACE("CRadarMapFile::Open");
    // One map at a time: entering a location gives up the last one's file.
    Close();
    // The cut-short message is said once per opened map, so each new map may report its own.
    m_bCutShortSaid = false;
    // The path is kept for messages; an over-long one is cut to the field.
    const char* source = path ? path : "";
    std::strncpy(m_szPath, source, sizeof(m_szPath) - 1);
    m_szPath[sizeof(m_szPath) - 1] = '\0';
    // A path that does not open returns false with no message here; m_szPath already holds the new
    // path.
    if (!GetPakFileSystem().OpenStream(source, m_Stream)) return false;

    std::uint8_t header[kRadarHeaderBytes];
    if (!m_Stream.Read(header, sizeof(header)))
    {
        g_ErrorLog.LogError("Radar map %s: the header is cut short", m_szPath);
        Close();
        return false;
    }
    const std::uint32_t offset = ReadU32(header);
    const std::uint32_t width = ReadU32(header + 8);
    const std::uint32_t height = ReadU32(header + 12);
    if (width == 0 || height == 0 || width > std::uint32_t(kMaxRadarPixels) ||
        height > std::uint32_t(kMaxRadarPixels))
    {
        g_ErrorLog.LogError("Radar map %s: size %u x %u is out of range", m_szPath, width, height);
        Close();
        return false;
    }
    // Rounds up: a width of 130 gives 3 columns, the last one reaching past the image.
    const std::int32_t columns = std::int32_t((width + 63) / 64);
    const std::int32_t rows = std::int32_t((height + 63) / 64);
    // Every tile must be reachable by a 32-bit seek from the start.
    const std::uint64_t end = std::uint64_t(offset) + std::uint64_t(columns) * std::uint64_t(rows) * kRadarTileBytes;
    // An offset inside the header would read header bytes as tiles. Seeks take an int32, so a map
    // within kMaxRadarPixels can still be refused when its tiles together pass that range.
    if (offset < kRadarHeaderBytes || end > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
    {
        g_ErrorLog.LogError("Radar map %s: data offset %u with %d x %d tiles lies outside the file's reach",
                            m_szPath, offset, columns, rows);
        Close();
        return false;
    }
    // The fields are set only after every check has passed.
    m_nDataOffset = offset;
    m_nWidth = std::int32_t(width);
    m_nHeight = std::int32_t(height);
    m_nColumns = columns;
    m_nRows = rows;
    return true;
}

int CRadarMapFile::ReadTile(std::uint8_t* buffer, int column, int row)
{
    // An out-of-range tile reads as zeros and returns 0, as a short read does, so callers treat
    // both alike.
    if (!IsOpen() || column < 0 || row < 0 || column >= m_nColumns || row >= m_nRows)
    {
        std::memset(buffer, 0, kRadarTileBytes);
        return 0;
    }
    // Computed in 64 bits so that the row times the columns times the tile size cannot wrap;
    // Open's end check keeps the result within the int32 the seek takes.
    const std::int64_t position = std::int64_t(m_nDataOffset) +
                                  (std::int64_t(m_nColumns) * row + column) * std::int64_t(kRadarTileBytes);
    m_Stream.Seek(std::int32_t(position), SEEK_SET);
    if (!m_Stream.Read(buffer, kRadarTileBytes))
    {
        if (!m_bCutShortSaid)
            g_ErrorLog.LogError(
                "Radar map %s: tile (%d, %d) is cut short; the tiles past the file's end are blank", m_szPath,
                column, row);
        m_bCutShortSaid = true;
        std::memset(buffer, 0, kRadarTileBytes);
        return 0;
    }
    // 1 for a whole tile from a pack entry as from a disk file (the pack's
    // read counts bytes): one meaning for either source, and no caller uses
    // more than whether the tile came.
    return 1;
}

void CRadarMapFile::Close()
{
    m_Stream.Close();
}

std::string RadarMapPathOf(const std::string& mapPath)
{
    std::string path = mapPath;
    // Swaps the last character for 'm': "level.ab" becomes "level.am"; an empty path stays empty.
    if (!path.empty()) path.back() = 'm';
    return path;
}

std::vector<std::uint8_t> BuildRadarMapFile(int width, int height, const std::vector<std::uint32_t>& argb)
{
    // Negative sizes become 0, which gives a header-only file with no tiles.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int columns = (width + 63) / 64;
    const int rows = (height + 63) / 64;
    std::vector<std::uint8_t> file(kRadarHeaderBytes + std::size_t(columns) * rows * kRadarTileBytes, 0);
    PutU32(file.data(), kRadarHeaderBytes);
    PutU32(file.data() + 8, std::uint32_t(width));
    PutU32(file.data() + 12, std::uint32_t(height));
    // Pixels past the image, or past the end of argb, read as 0, so a short argb pads with
    // transparent black.
    const auto pixel = [&](int x, int y) -> std::uint32_t
    {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        return x < width && y < height && i < argb.size() ? argb[i] : 0u;
    };
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            std::uint8_t* tile =
                file.data() + kRadarHeaderBytes + (std::size_t(columns) * row + column) * kRadarTileBytes;
            for (int by = 0; by < 16; ++by)
            {
                for (int bx = 0; bx < 16; ++bx)
                {
                    std::uint32_t sum[4] = {};
                    for (int y = 0; y < 4; ++y)
                        for (int x = 0; x < 4; ++x)
                        {
                            const std::uint32_t c = pixel(column * 64 + bx * 4 + x, row * 64 + by * 4 + y);
                            // Byte k of an ARGB value: 0 is blue, 1 green, 2 red, 3 alpha.
                            for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                        }
                    // Each channel is the mean of the 16 pixels, truncated.
                    const std::uint32_t b = sum[0] / 16, g = sum[1] / 16, r = sum[2] / 16, a = sum[3] / 16;
                    std::uint8_t* block = tile + (by * 16 + bx) * 16;
                    // Explicit alpha: 4 bits for each of the 16 pixels.
                    std::memset(block, int((a >> 4) * 0x11), 8);
                    // For example, r = 255, g = 128, b = 0 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
                    const std::uint16_t c565 = std::uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                    // Both end colours the mean, every index 0.
                    block[8] = block[10] = std::uint8_t(c565);
                    // Low byte first; the last four index bytes stay 0 from the zeroed file.
                    block[9] = block[11] = std::uint8_t(c565 >> 8);
                }
            }
        }
    }
    return file;
}

bool WriteRadarMapFile(const char* path, int width, int height, const std::vector<std::uint32_t>& argb)
{
    const std::vector<std::uint8_t> bytes = BuildRadarMapFile(width, height, argb);
    std::FILE* file = plat::FOpen(path, "wb");
    if (!file) return false;
    // True only when the whole buffer is written and the close succeeds; a partly written file is
    // left in place.
    const bool ok = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

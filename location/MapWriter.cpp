/*
 * Builds a map file image in memory from a height grid, and can write that image to disk. BuildMap
 * writes, in order, the header, then the water, extra and environment sections (each behind its
 * own section header), then a cell table, then one data block per cell. FillBlock fills each
 * block, reading heights, shadows and derived normals through SGrid. Each table entry gets its
 * block's offset and bounding box. CBlockIndex lets cells whose blocks are byte-equal share one
 * offset, and an optional SMapLayout records where the sections, the table and the blocks landed.
 */
#include "location/MapWriter.h"

#include "platform/File.h"
#include "world/ObjectScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace
{
// Grows out by size and copies the bytes onto its end; the size check keeps a zero-length body,
// possibly with a null pointer, away from memcpy.
void AppendBytes(std::vector<std::uint8_t>& out, const void* bytes, std::size_t size)
{
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size) std::memcpy(out.data() + at, bytes, size);
}

// Appends the raw object bytes of value, so T has to be trivially copyable; any padding bytes go
// into the file as they are.
template <typename T> void Append(std::vector<std::uint8_t>& out, const T& value)
{
    AppendBytes(out, &value, sizeof(T));
}

// The section header's offset is recorded before it is written; its last field holds the body size
// and its middle field is always 0.
void AppendSection(std::vector<std::uint8_t>& out, std::uint32_t type, const void* body, std::size_t size,
                   SMapLayout* layout)
{
    if (layout) layout->sectionOffsets.push_back(std::uint32_t(out.size()));
    Append(out, SMapSectionHeader{type, 0, std::uint32_t(size)});
    AppendBytes(out, body, size);
}

struct SGrid
{
    const SMapSource& source;

    // Out-of-range indices repeat the edge vertex, e.g. Clamp(-1, 65) is 0 and Clamp(65, 65) is
    // 64, so every neighbour lookup stays inside the grid.
    int Clamp(int v, int n) const { return std::clamp(v, 0, n - 1); }
    std::size_t Index(int gx, int gy) const
    {
        return std::size_t(Clamp(gy, source.height)) * std::size_t(source.width) +
               std::size_t(Clamp(gx, source.width));
    }
    float Height(int gx, int gy) const
    {
        return source.heights.empty() ? 0.0f : source.heights[Index(gx, gy)];
    }
    // Central differences give the slope per unit along x and y, and the normal is (-dx, -dy, 1)
    // scaled to unit length. At a border the clamped neighbour is the vertex itself, so the
    // difference spans one quad but is still divided by two.
    void Normal(int gx, int gy, float& nx, float& ny, float& nz) const
    {
        const float dx = (Height(gx + 1, gy) - Height(gx - 1, gy)) / (2.0f * kQuadSize);
        const float dy = (Height(gx, gy + 1) - Height(gx, gy - 1)) / (2.0f * kQuadSize);
        const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
        nx = -dx / length;
        ny = -dy / length;
        nz = 1.0f / length;
    }
    std::uint32_t Shadow(int gx, int gy) const { return source.shadows.empty() ? 0 : source.shadows[Index(gx, gy)]; }
    // Flat ground (nz 1) gives 255 and a vertical face (nz 0) gives 96; the same byte fills the
    // three low channels, e.g. 0xFFFFFF for flat ground.
    std::uint32_t Light(float nz) const
    {
        const std::uint32_t v = std::uint32_t(std::lround(96.0f + 159.0f * std::clamp(nz, 0.0f, 1.0f)));
        return v << 16 | v << 8 | v;
    }
};

bool MayBeWet(const SMapSource& source, std::size_t at)
{
    // With no wet mask every vertex may be wet; otherwise only vertices whose mask entry is
    // nonzero may be.
    return source.wetVertices.empty() || source.wetVertices[at] != 0;
}

// The data block of cell (x, y), written at out (CellBlockSize bytes).
void FillBlock(std::uint8_t* out, const SMapSource& source, int x, int y, int cellsX)
{
    const SGrid grid{source};
    const int cw = CellVertexCount(source.width, x), ch = CellVertexCount(source.height, y);
    const int hw = FarVertexCount(cw), hh = FarVertexCount(ch);
    // The raw index is written into the block as it stands, but an index past the water records
    // counts as no water for the vertex flags.
    const std::uint32_t waterIndex =
        source.cellWater.empty() ? kNoWater
                                 : source.cellWater[std::size_t(y) * std::size_t(cellsX) + std::size_t(x)];
    const bool hasWater = waterIndex != kNoWater && waterIndex < source.water.size();
    const float level = hasWater ? source.water[waterIndex].level : 0.0f;
    std::memcpy(out, &waterIndex, 4);
    out += 4;

    // Each layer holds one word of every vertex, row by row.
    const std::size_t farCount = std::size_t(hw * hh);
    for (int r = 0; r < hh; ++r)
    {
        for (int c = 0; c < hw; ++c)
        {
            // The far layer samples every second grid vertex of the cell.
            const int gx = x * kCellQuads + 2 * c, gy = y * kCellQuads + 2 * r;
            const float h = grid.Height(gx, gy);
            float nx, ny, nz;
            grid.Normal(gx, gy, nx, ny, nz);
            SFarVertex v{};
            // Rounded and clamped to the int16 range, e.g. 40000.7 becomes 32767 and -3.4 becomes
            // -3.
            v.height = std::int16_t(std::clamp(std::lround(h), -32768L, 32767L));
            v.flags = 0;
            // Only a vertex strictly below the level is wet; a height equal to the level stays
            // dry.
            v.water = hasWater && h < level && MayBeWet(source, grid.Index(gx, gy)) ? 1 : 0;
            v.light = grid.Light(nz);
            v.normal = PackNormal(nx, ny);
            v.shadow = grid.Shadow(gx, gy);
            const std::size_t at = std::size_t(r * hw + c);
            // Word k of each vertex goes into layer k, which starts at k * farCount * 4 bytes;
            // e.g. with 9 far vertices, word 2 of vertex 4 lands at (2 * 9 + 4) * 4 = 88.
            for (int k = 0; k < 4; ++k)
                std::memcpy(out + (std::size_t(k) * farCount + at) * 4,
                            reinterpret_cast<const std::uint8_t*>(&v) + 4 * k, 4);
        }
    }
    // Skips the four layers, which together take farCount * sizeof(SFarVertex) bytes.
    out += farCount * sizeof(SFarVertex);

    const std::size_t nearCount = std::size_t(cw * ch);
    for (int r = 0; r < ch; ++r)
    {
        for (int c = 0; c < cw; ++c)
        {
            const int gx = x * kCellQuads + c, gy = y * kCellQuads + r;
            const float h = grid.Height(gx, gy);
            float nx, ny, nz;
            grid.Normal(gx, gy, nx, ny, nz);
            const std::size_t index = grid.Index(gx, gy);
            SNearVertex v{};
            v.height = h;
            v.dropMask = source.dropMasks.empty() ? 0 : source.dropMasks[index];
            v.water = hasWater && h < level && MayBeWet(source, index) ? 1 : 0;
            v.landType = source.landTypes.empty() ? 0 : source.landTypes[index];
            v.light = grid.Light(nz);
            v.shadow = grid.Shadow(gx, gy);
            v.normal = PackNormal(nx, ny);
            const std::size_t at = std::size_t(r * cw + c);
            // Near vertices are split the same way, into five word layers of nearCount words each.
            for (int k = 0; k < 5; ++k)
                std::memcpy(out + (std::size_t(k) * nearCount + at) * 4,
                            reinterpret_cast<const std::uint8_t*>(&v) + 4 * k, 4);
        }
    }
}

// The blocks written so far, by a hash of their bytes, for a map that
// shares equal blocks.
class CBlockIndex
{
public:
    // The offset of an earlier block equal to the one at `at` in out, or
    // `at` itself, remembered, when there is none.
    std::uint32_t Place(const std::vector<std::uint8_t>& out, std::size_t at, std::size_t size)
    {
        const std::string_view bytes(reinterpret_cast<const char*>(out.data() + at), size);
        // Equal hashes may still hold different bytes, so every candidate with the same hash is
        // compared in full before its offset is reused.
        const std::size_t hash = std::hash<std::string_view>{}(bytes);
        const auto [first, last] = m_Blocks.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (it->second.second == size &&
                std::memcmp(out.data() + it->second.first, bytes.data(), size) == 0)
                return it->second.first;
        // Only the first block with given bytes is remembered; later equal blocks all return its
        // offset.
        m_Blocks.emplace(hash, std::make_pair(std::uint32_t(at), size));
        return std::uint32_t(at);
    }

private:
    std::unordered_multimap<std::size_t, std::pair<std::uint32_t, std::size_t>> m_Blocks;
};
} // namespace

std::uint32_t PackNormal(float x, float y)
{
    // Clamped to [-1, 1], scaled and rounded, e.g. 1 gives 32766, and -0.5 gives -16383, stored as
    // 0xC001.
    const auto pack = [](float v)
    { return std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32766.0f))); };
    return std::uint32_t(pack(x)) | std::uint32_t(pack(y)) << 16;
}

std::vector<std::uint8_t> BuildEnvironmentSection(const SEnvSectionHeader& header,
                                                  const std::vector<SEnvRecord>& records)
{
    std::vector<std::uint8_t> out;
    SEnvSectionHeader h = header;
    // The count always comes from records, whatever the given header held.
    h.count = std::int32_t(records.size());
    Append(out, h);
    for (const SEnvRecord& record : records)
        Append(out, record);
    return out;
}

SWaterRecord MakeWaterRecord(std::uint32_t color, float level, const char* texture, const char* texture2)
{
    SWaterRecord record{};
    record.color = color;
    // The wave, fade, frame and material values are fixed; only the colour, level and texture
    // names come from the caller.
    record.waveLength = 8.0f;
    record.waveFrequency = 1.5f;
    record.waveAmplitude = 0.5f;
    record.fadeFactor = 0.05f;
    record.level = level;
    // snprintf truncates a name that is too long and always terminates it; a null name becomes
    // empty.
    std::snprintf(record.texture, sizeof(record.texture), "%s", texture ? texture : "");
    record.framePeriod = 1.0f;
    record.materialPower = 20.0f;
    std::snprintf(record.texture2, sizeof(record.texture2), "%s", texture2 ? texture2 : "");
    return record;
}

std::vector<std::uint8_t> BuildMap(const SMapSource& source, SMapLayout* layout)
{
    // Neighbouring cells share their edge vertices, e.g. a width of 65 gives 1 cell, 66 gives 2
    // and 130 gives 3.
    const int cellsX = ((source.width - 2) >> 6) + 1;
    const int cellsY = ((source.height - 2) >> 6) + 1;
    std::vector<std::uint8_t> out;

    SMapHeader header{};
    // At most 63 UTF-16 units are copied; the rest of the name stays zero from the
    // value-initialised header.
    for (std::size_t i = 0; i < source.name.size() && i < 63; ++i)
        header.name[i] = source.name[i];
    header.width = source.width;
    header.height = source.height;
    // Counts exactly the sections that the three branches below append.
    header.sectionCount = std::int32_t(source.extraSections.size()) + (source.water.empty() ? 0 : 1) +
                          (source.environment.empty() ? 0 : 1);
    std::snprintf(header.horizonModel, sizeof(header.horizonModel), "%s", source.horizonModel.c_str());
    Append(out, header);

    if (!source.water.empty())
        AppendSection(out, kMapSectionWater, source.water.data(), source.water.size() * sizeof(SWaterRecord),
                      layout);
    for (const auto& [type, body] : source.extraSections)
        AppendSection(out, type, body.data(), body.size(), layout);
    if (!source.environment.empty())
        AppendSection(out, kMapSectionEnvironment, source.environment.data(), source.environment.size(),
                      layout);

    // The table is written with placeholder offsets, filled in once the
    // blocks are placed after it.
    const std::size_t tableOffset = out.size();
    if (layout) layout->tableOffset = std::uint32_t(tableOffset);
    // The table is reserved zero-filled, and each slot is overwritten once its cell is placed.
    out.resize(out.size() + std::size_t(cellsX * cellsY) * sizeof(SCellTableEntry));
    const SGrid grid{source};
    CBlockIndex written;
    for (int y = 0; y < cellsY; ++y)
    {
        for (int x = 0; x < cellsX; ++x)
        {
            const int cw = CellVertexCount(source.width, x), ch = CellVertexCount(source.height, y);
            SCellTableEntry entry{};
            // Only cell (0, 0) writes a block; since the loop visits it first, its table slot
            // already holds the offset every later cell copies.
            const bool shared = source.shareOneBlock && (x || y);
            if (shared)
                entry.offset = reinterpret_cast<const SCellTableEntry*>(out.data() + tableOffset)->offset;
            else
            {
                // The block is appended and filled in place. If an earlier equal block is found,
                // the vector shrinks back to at, so the next block starts where this copy began.
                const std::size_t at = out.size(), size = std::size_t(CellBlockSize(cw, ch));
                out.resize(at + size);
                FillBlock(out.data() + at, source, x, y, cellsX);
                entry.offset = source.shareEqualBlocks ? written.Place(out, at, size) : std::uint32_t(at);
                if (entry.offset != at) out.resize(at);
            }
            // The height range covers every vertex of the cell, including the edge shared with the
            // next cell.
            float low = 1e30f, high = -1e30f;
            for (int r = 0; r < ch; ++r)
            {
                for (int c = 0; c < cw; ++c)
                {
                    const float h = grid.Height(x * kCellQuads + c, y * kCellQuads + r);
                    low = std::min(low, h);
                    high = std::max(high, h);
                }
            }
            // Cells start 640 units apart on x and y, and each one reaches kQuadSize times its
            // quad count.
            entry.min[0] = 640.0f * float(x);
            entry.min[1] = 640.0f * float(y);
            entry.min[2] = low;
            entry.max[0] = 640.0f * float(x) + kQuadSize * float(cw - 1);
            entry.max[1] = 640.0f * float(y) + kQuadSize * float(ch - 1);
            entry.max[2] = high;
            // Written into the cell's slot in row order; offsets index out, so after the earlier
            // resizes only the offset is used, never a pointer into the vector.
            std::memcpy(out.data() + tableOffset + std::size_t(y * cellsX + x) * sizeof(SCellTableEntry),
                        &entry, sizeof(entry));
            // Shared cells are recorded too, with the offset they point to.
            if (layout) layout->blockOffsets.push_back(entry.offset);
        }
    }
    return out;
}

bool WriteMapFile(const char* path, const SMapSource& source)
{
    // The whole image is built first and then written with one fwrite. The file is always closed,
    // and the call fails if either the write or the close fails.
    const std::vector<std::uint8_t> bytes = BuildMap(source);
    std::FILE* file = plat::FOpen(path, "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

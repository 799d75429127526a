/*
 * Reads and writes an image file made of a fixed header followed by every mip level in turn,
 * largest first, and fills locked texture levels from it. Compressed levels keep one byte per
 * pixel of DXT5 blocks; uncompressed levels split each pixel into a 16-bit first plane followed by
 * a second plane holding the remaining bits, so a 16-bit texture can be filled from the first
 * plane alone. ReadHeader must run before ReadData: it checks the header against the stream
 * length, picks how many leading levels to skip and the output format, and records them in the
 * reader. MakeMipLevel builds each further level from the one above it, both when loading and in
 * MakeImageLevels, whose result BuildImageFile writes in the same layout.
 */
#include "graphics/ImageFile.h"

#include "foundation/PakFileSystem.h"
#include "graphics/DXTImage.h"
#include "platform/File.h"
#include "platform/d3d8/D3D8Types.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

// Counts the levels of a full chain down to 1 x 1 by halving the larger side: for 256 x 64 the
// sides run 256, 128, 64, 32, 16, 8, 4, 2, 1, so there are 9 levels.
int MaxLevels(std::uint32_t width, std::uint32_t height)
{
    int levels = 1;
    for (std::uint32_t side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

// Stored bytes per pixel of one level: compressed levels keep one byte each, A8R8G8B8 keeps two
// 16-bit planes (4 bytes), and the other accepted uncompressed format keeps a 16-bit plane and an
// 8-bit plane (3 bytes).
std::uint32_t BytesPerStoredPixel(bool compressed, std::uint32_t format)
{
    if (compressed) return 1;
    return format == kImageFormatA8R8G8B8 ? 4 : 3;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// One channel layout of the levels MakeMipLevel fills.
struct SChannels
{
    int count;
    int bytes; // per pixel
    // Bit position and width mask of each channel inside a pixel; only the first count entries are
    // used, so the zero fourth entry of kRgb565 is never read.
    int shift[4];
    std::uint32_t mask[4];
};

const SChannels kArgb32 = {4, 4, {0, 8, 16, 24}, {255, 255, 255, 255}};
const SChannels kArgb4444 = {4, 2, {0, 4, 8, 12}, {15, 15, 15, 15}};
const SChannels kRgb565 = {3, 2, {0, 5, 11, 0}, {31, 63, 31, 0}};

// 4-byte pixels are copied in host byte order and 2-byte pixels are read little-endian; StorePixel
// mirrors both, so a pixel that is loaded and stored again is unchanged.
std::uint32_t LoadPixel(const std::uint8_t* row, std::uint32_t x, int bytes)
{
    if (bytes == 4)
    {
        std::uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v;
    }
    return Le16(row + x * 2);
}

void StorePixel(std::uint8_t* row, std::uint32_t x, int bytes, std::uint32_t v)
{
    if (bytes == 4)
        std::memcpy(row + x * 4, &v, 4);
    else
    {
        row[x * 2] = std::uint8_t(v);
        row[x * 2 + 1] = std::uint8_t(v >> 8);
    }
}

// Appends v as four little-endian bytes.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

// Each side is halved once per level but never drops below 1: level 5 of a 100 x 30 uncompressed
// A8R8G8B8 image is 3 x 1 pixels, 12 bytes.
std::uint32_t CImageFileReader::StoredLevelSize(std::uint32_t width, std::uint32_t height, int level) const
{
    const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    if (IsCompressed()) return StoredCompressedSize(w, h);
    return w * h * BytesPerStoredPixel(false, m_nFileFormat);
}

// Formats the detail printf-style, prefixes the path and offset, and throws CImageFileError, so it
// never returns and a failed check needs no code after it. Text longer than the buffers is cut off
// by vsnprintf and snprintf.
void CImageFileReader::Fail(std::uint32_t offset, const char* format, ...) const
{
    char what[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    char message[512];
    std::snprintf(message, sizeof(message), "'%s' at offset %u: %s", m_Path.c_str(), offset, what);
    throw CImageFileError(message);
}

// One byte per pixel, with each side at least 1; for sides divisible by 4 this equals the DXT5
// size of 16 bytes per 4 x 4 block, so such levels are stored whole.
std::uint32_t StoredCompressedSize(std::uint32_t width, std::uint32_t height)
{
    return std::max(width, 1u) * std::max(height, 1u);
}

void ReadCompressedBlocks(CImageFileReader& reader, CPakStream& stream, std::uint32_t width, std::uint32_t height,
                          std::vector<std::uint8_t>& blocks)
{
    // The buffer gets the full block size but only the stored bytes are read into it; the rest
    // stays zero, so a level smaller than one block is decoded from its stored start followed by
    // zeros.
    blocks.assign(CDXTImage::CompressedSize(width, height), 0);
    const std::uint32_t stored = StoredCompressedSize(width, height);
    // The position is taken before the read so that the error names where the level began.
    const std::uint32_t at = stream.Tell();
    if (stream.ReadBytes(blocks.data(), stored) != stored)
        reader.Fail(at, "%ux%u compressed level could not be read (%u bytes)", width, height, stored);
}

// Closes only an open stream, so it can be called after an open that failed.
void CloseResFile(CPakStream& stream)
{
    if (stream.IsOpen()) stream.Close();
}

bool CDXTImage::ReadHeader(CImageFileReader& reader, CPakStream& stream, const char* path, int bits,
                           int levelsToDrop)
{
    // The path is recorded first so that every failure message below can name it; a null path or
    // one the pack file system cannot open returns false, while a damaged file throws.
    reader.m_Path = path ? path : "";
    if (!path || !GetPakFileSystem().OpenStream(path, stream)) return false;

    SImageFileHeader& h = reader.m_Header;
    const std::uint32_t got = stream.ReadBytes(&h, sizeof(h));
    if (got != sizeof(h))
        reader.Fail(got, "header cut short (%u of %u bytes)", got, std::uint32_t(sizeof(h)));
    if (h.width == 0 || h.height == 0 || h.width > kMaxImageSide || h.height > kMaxImageSide)
        reader.Fail(0, "size %ux%u out of range", h.width, h.height);
    // Any other uncompressed format (24 and 25 among them) has no planes we
    // know how to read: the file fails here with its line, and the texture
    // falls back, rather than being made of whatever memory it was given.
    if (!reader.IsCompressed() && h.format != kImageFormatA8R8G8B8 && h.format != kImageFormatX8R8G8B8)
        reader.Fail(8, "uncompressed format %u is neither 21 nor 22", h.format);
    // A count of 0 reads as 1: level 0 always follows the header, and the
    // texture's further levels are then made from it.
    if (h.mipLevels == 0) h.mipLevels = 1;
    // A count beyond the chain down to 1 x 1 is refused here, before it is used to sum the sizes
    // of the levels.
    if (h.mipLevels > std::uint32_t(MaxLevels(h.width, h.height)))
        reader.Fail(20, "%u mip levels for a %ux%u image", h.mipLevels, h.width, h.height);
    reader.m_nFileWidth = h.width;
    reader.m_nFileHeight = h.height;
    reader.m_nFileFormat = h.format;

    // Every level the header announces must be in the file before any of
    // them is allocated for.
    std::uint64_t needed = sizeof(h);
    // The sum is kept in 64 bits, so a large announced size cannot wrap round to a small total
    // that passes the length check.
    for (int level = 0; level < int(h.mipLevels); ++level)
        needed += reader.StoredLevelSize(h.width, h.height, level);
    const std::uint32_t length = stream.GetLength();
    if (length < needed)
        reader.Fail(length, "data cut short: %u levels need %llu bytes, the file has %u", h.mipLevels,
                    static_cast<unsigned long long>(needed), length);

    // Whether the quality's drop and depth apply is judged on the drop asked
    // for: small images keep their detail and their colour depth, however
    // many levels the file stores.
    int drop = std::clamp(levelsToDrop, 0, 31);
    // For example, a 64 x 64 image asked to drop 2 levels would keep a 16 x 16 level, which is not
    // above 16, so it drops none and is read at 32 bits; a 256 x 256 image dropping 2 keeps a 64 x
    // 64 level.
    if (!((h.width >> drop) > 16 && (h.height >> drop) > 16))
    {
        drop = 0;
        bits = 32;
    }
    // Levels can only be dropped while one stays to be read.
    drop = std::min(drop, int(h.mipLevels) - 1);
    reader.m_nLevelsToDrop = drop;
    // The dropped levels' sizes as the writer stored them, each level's own
    // max(1, w >> i) x max(1, h >> i): the sum of N / 4^i falls short of
    // them for sides not divisible by 2^i, and the first kept level would
    // be read from inside the last dropped one.
    std::uint32_t offset = sizeof(h);
    for (int level = 0; level < drop; ++level)
        offset += reader.StoredLevelSize(h.width, h.height, level);
    reader.m_nFileOffset = offset;

    // From here on the header describes the first kept level rather than the file; ReadData and
    // MakeMipLevel size their loops from these halved sides.
    h.width = std::max(1u, h.width >> drop);
    h.height = std::max(1u, h.height >> drop);
    reader.m_nPixelCount = std::int32_t(h.width * h.height);
    // At 16 bits only the first plane is read, so A8R8G8B8 becomes A4R4G4B4 and X8R8G8B8 becomes
    // R5G6B5.
    if (bits == 16 && !reader.IsCompressed())
        h.format = h.format == kImageFormatA8R8G8B8 ? kImageFormatA4R4G4B4 : kImageFormatR5G6B5;
    stream.Seek(std::int32_t(offset), SEEK_SET);
    return true;
}

bool CDXTImage::ReadData(CImageFileReader& reader, CPakStream& stream, const plat::d3d::SLockedRect& locked)
{
    const SImageFileHeader& h = reader.m_Header;
    const std::uint32_t n = std::uint32_t(reader.m_nPixelCount);
    // The plane sizes follow the header's possibly reduced format: the first plane always has 2
    // bytes per pixel, and the second has 2 for A8R8G8B8, 1 for X8R8G8B8, and none for the 16-bit
    // formats, whose texels are the first plane as stored.
    std::uint32_t plane1Size = 2 * n, plane2Size = 0;
    switch (h.format)
    {
    case kImageFormatA8R8G8B8:
        plane2Size = 2 * n;
        break;
    case kImageFormatX8R8G8B8:
        plane2Size = n;
        break;
    case kImageFormatA4R4G4B4:
    case kImageFormatR5G6B5:
        break;
    default:
        // Reading nothing and answering true would leave the level as the
        // lock gave it, garbage shown as a texture that loaded.
        reader.Fail(reader.m_nFileOffset, "format %u cannot be read", h.format);
    }
    // The header check has made sure the file holds these bytes; a short
    // read now means the stream itself failed (a damaged pack block).
    std::vector<std::uint8_t> plane1(plane1Size), plane2(plane2Size);
    // Seeks to the first kept level itself, so the result does not depend on where the stream was
    // left.
    stream.Seek(std::int32_t(reader.m_nFileOffset), SEEK_SET);
    if (stream.ReadBytes(plane1.data(), plane1Size) != plane1Size ||
        (plane2Size && stream.ReadBytes(plane2.data(), plane2Size) != plane2Size))
        reader.Fail(reader.m_nFileOffset, "level data could not be read (%u bytes)", plane1Size + plane2Size);

    // Destination rows advance by the lock's pitch, which can exceed the row's width in bytes,
    // while the planes in the file are packed without padding.
    for (std::uint32_t y = 0; y < h.height; ++y)
    {
        auto* row = static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * std::size_t(locked.Pitch);
        for (std::uint32_t x = 0; x < h.width; ++x)
        {
            const std::uint32_t i = y * h.width + x;
            const std::uint32_t top = Le16(&plane1[2 * i]);
            switch (h.format)
            {
            case kImageFormatA8R8G8B8:
            {
                const std::uint32_t low = Le16(&plane2[2 * i]);
                std::uint32_t pixel = 0;
                // Field c of each plane holds one nibble of byte c: a first-plane nibble A and a
                // second-plane nibble 5 give the byte 0xA5.
                for (int c = 0; c < 4; ++c)
                    pixel |= (((top >> (4 * c)) & 15) * 16 + ((low >> (4 * c)) & 15)) << (8 * c);
                StorePixel(row, x, 4, pixel);
                break;
            }
            case kImageFormatX8R8G8B8:
            {
                const std::uint32_t low = plane2[i];
                // The first plane is R5G6B5 and the second byte holds the bits it lost, 3 of red,
                // 2 of green and 3 of blue: red 0xAD is stored as 21 and 5 and rebuilt as 21 * 8 +
                // 5. The alpha byte stays 0.
                const std::uint32_t r = ((top >> 11) & 31) * 8 + ((low >> 5) & 7);
                const std::uint32_t g = ((top >> 5) & 63) * 4 + ((low >> 3) & 3);
                const std::uint32_t b = (top & 31) * 8 + (low & 7);
                StorePixel(row, x, 4, r << 16 | g << 8 | b);
                break;
            }
            default:
                // The 16-bit formats copy the first plane's value unchanged.
                StorePixel(row, x, 2, top);
                break;
            }
        }
    }
    return true;
}

void CDXTImage::MakeMipLevel(const CImageFileReader& reader, const plat::d3d::SLockedRect& source,
                             const plat::d3d::SLockedRect& destination, int level)
{
    const SImageFileHeader& h = reader.m_Header;
    const SChannels* ch = &kArgb32;
    // The two 16-bit formats use their own fields; every other case, compressed included, is
    // averaged as four 8-bit channels in 4-byte pixels.
    if (!reader.IsCompressed() && h.format == kImageFormatA4R4G4B4)
        ch = &kArgb4444;
    else if (!reader.IsCompressed() && h.format == kImageFormatR5G6B5)
        ch = &kRgb565;
    // The source is level level - 1, and outW and outH are its sides halved but at least 1, so an
    // odd side such as 5 gives 2 and its last column is not used.
    const std::uint32_t w = std::max(1u, h.width >> (level - 1)), hgt = std::max(1u, h.height >> (level - 1));
    const std::uint32_t outW = std::max(1u, w / 2), outH = std::max(1u, hgt / 2);
    const auto* in = static_cast<const std::uint8_t*>(source.pBits);
    auto* out = static_cast<std::uint8_t*>(destination.pBits);
    for (std::uint32_t y = 0; y < outH; ++y)
    {
        // A previous level one pixel high or wide is averaged with itself
        // along that side.
        const std::uint8_t* row0 = in + std::size_t(std::min(2 * y, hgt - 1)) * std::size_t(source.Pitch);
        const std::uint8_t* row1 = in + std::size_t(std::min(2 * y + 1, hgt - 1)) * std::size_t(source.Pitch);
        std::uint8_t* dst = out + std::size_t(y) * std::size_t(destination.Pitch);
        for (std::uint32_t x = 0; x < outW; ++x)
        {
            const std::uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const std::uint32_t p[4] = {LoadPixel(row0, x0, ch->bytes), LoadPixel(row0, x1, ch->bytes),
                                        LoadPixel(row1, x0, ch->bytes), LoadPixel(row1, x1, ch->bytes)};
            std::uint32_t pixel = 0;
            for (int c = 0; c < ch->count; ++c)
            {
                // Starting the sum at 2 rounds the quarter to the nearest value: green values 10,
                // 11, 11 and 12 sum with it to 48, giving 12, while 10, 10, 10 and 11 give 43 and
                // 10. Each channel stays within its mask, so it cannot spill into its neighbour.
                std::uint32_t sum = 2;
                for (std::uint32_t v : p)
                    sum += (v >> ch->shift[c]) & ch->mask[c];
                pixel |= (sum / 4) << ch->shift[c];
            }
            StorePixel(dst, x, ch->bytes, pixel);
        }
    }
}

// ---- writing ----------------------------------------------------------------

SImageFileLevels MakeImageLevels(const std::vector<std::uint32_t>& level0, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t count)
{
    SImageFileLevels image;
    image.width = width;
    image.height = height;
    image.levels.push_back(level0);
    // A count of 0 asks for the whole chain down to 1 x 1; level0 must hold width x height pixels,
    // because the first pass reads that many.
    const std::uint32_t limit = count ? count : std::uint32_t(MaxLevels(width, height));
    // A reader with only its header set gives MakeMipLevel the sides and the four 8-bit channel
    // layout that A8R8G8B8 selects.
    CImageFileReader shape;
    shape.m_Header.width = width;
    shape.m_Header.height = height;
    shape.m_Header.format = kImageFormatA8R8G8B8;
    for (std::uint32_t level = 1; level < limit; ++level)
    {
        const std::uint32_t w = std::max(1u, width >> (level - 1)), h = std::max(1u, height >> (level - 1));
        std::vector<std::uint32_t> next(std::size_t(std::max(1u, w / 2)) * std::max(1u, h / 2));
        // Each pass halves the level pushed last, with pitches of 4 bytes per pixel that match the
        // packed vectors.
        plat::d3d::SLockedRect src{std::int32_t(w * 4), image.levels.back().data()};
        plat::d3d::SLockedRect dst{std::int32_t(std::max(1u, w / 2) * 4), next.data()};
        CDXTImage::MakeMipLevel(shape, src, dst, int(level));
        image.levels.push_back(std::move(next));
    }
    return image;
}

std::vector<std::uint8_t> BuildImageFile(const SImageFileLevels& image, bool compressed, std::uint32_t format)
{
    std::vector<std::uint8_t> out;
    // The header words follow the order ReadHeader checks: width, height, format at offset 8, a
    // zero word, the compressed flag, and the level count at offset 20; the rest of the header is
    // padded with zeros.
    Put32(out, image.width);
    Put32(out, image.height);
    Put32(out, compressed ? plat::d3d::D3DFMT_DXT5 : format);
    Put32(out, 0);
    Put32(out, compressed ? 1 : 0);
    Put32(out, std::uint32_t(image.levels.size()));
    out.resize(sizeof(SImageFileHeader), 0);
    for (std::size_t level = 0; level < image.levels.size(); ++level)
    {
        const std::uint32_t w = std::max(1u, image.width >> level), h = std::max(1u, image.height >> level);
        const std::vector<std::uint32_t>& px = image.levels[level];
        if (compressed)
        {
            // One byte per pixel: a level below 4 x 4 keeps the start of its block.
            const std::vector<std::uint8_t> blocks = EncodeDXT5(px.data(), w, h);
            out.insert(out.end(), blocks.begin(), blocks.begin() + StoredCompressedSize(w, h));
            continue;
        }
        // Plane 1 for every pixel, then plane 2.
        for (std::uint32_t p : px)
        {
            std::uint16_t top;
            // Any format other than A8R8G8B8 is written as the 5-6-5 first plane and the 3-2-3
            // second byte that ReadData reads back for X8R8G8B8, and its alpha byte is dropped.
            if (format == kImageFormatA8R8G8B8)
                top = std::uint16_t((p >> 28 & 15) << 12 | (p >> 20 & 15) << 8 | (p >> 12 & 15) << 4 |
                                    (p >> 4 & 15));
            else
                top = std::uint16_t((p >> 19 & 31) << 11 | (p >> 10 & 63) << 5 | (p >> 3 & 31));
            out.push_back(std::uint8_t(top));
            out.push_back(std::uint8_t(top >> 8));
        }
        // The second plane starts only after the whole first plane, so a 16-bit reader can stop at
        // the end of the first.
        for (std::uint32_t p : px)
        {
            if (format == kImageFormatA8R8G8B8)
            {
                const std::uint16_t low =
                    std::uint16_t((p >> 24 & 15) << 12 | (p >> 16 & 15) << 8 | (p >> 8 & 15) << 4 | (p & 15));
                out.push_back(std::uint8_t(low));
                out.push_back(std::uint8_t(low >> 8));
            }
            else
                out.push_back(std::uint8_t((p >> 16 & 7) << 5 | (p >> 8 & 3) << 3 | (p & 7)));
        }
    }
    return out;
}

// Succeeds only if every byte was written and the close reported no error; a failed open returns
// false and writes nothing.
bool WriteImageFile(const char* path, const SImageFileLevels& image, bool compressed, std::uint32_t format)
{
    const std::vector<std::uint8_t> bytes = BuildImageFile(image, compressed, format);
    std::FILE* f = plat::FOpen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

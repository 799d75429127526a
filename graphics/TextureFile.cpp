/*
 * Loads an image file into a Direct3D texture for a CTexture. ReadTextureImageFile reads the
 * header through CDXTImage::ReadHeader, picks a format and a level count, and creates a managed or
 * system-memory texture. FillTexture then fills it. For an unmanaged load, the result is copied
 * into a default-pool texture with UpdateTexture. When the file is compressed and graph.m_bDXT5 is
 * set, the stored DXT5 levels are copied as they are. Otherwise level 0 is either decoded to
 * A8R8G8B8 or read directly, and each further level is made from the one above it.
 * RegisterTextureFileReader installs the reader through SetImageFileReader.
 */
#include "graphics/TextureFile.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/PakFileSystem.h"
#include "foundation/Texture.h"
#include "graphics/DXTImage.h"
#include "graphics/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace plat::d3d;

namespace
{

// Locks one level for the lifetime of the object.
class CLevelLock
{
public:
    CLevelLock(Texture* texture, std::uint32_t level, std::uint32_t flags)
        : m_pTexture(texture), m_nLevel(level)
    {
        // A null rectangle locks the whole level. Success is remembered so the destructor unlocks
        // only what was actually locked.
        m_bLocked = plat::Succeeded(texture->LockRect(level, &m_Rect, nullptr, flags));
    }
    ~CLevelLock()
    {
        if (m_bLocked) m_pTexture->UnlockRect(m_nLevel);
    }
    // Copying is deleted so a level is unlocked exactly once, even when a caller returns early.
    CLevelLock(const CLevelLock&) = delete;
    CLevelLock& operator=(const CLevelLock&) = delete;

    bool IsLocked() const { return m_bLocked; }
    const SLockedRect& Rect() const { return m_Rect; }

private:
    Texture* m_pTexture;
    std::uint32_t m_nLevel;
    SLockedRect m_Rect{};
    bool m_bLocked = false;
};

// Takes the pointer by reference and nulls it, so calling it again on the same variable, or on one
// that was never set, releases nothing.
void ReleaseTexture(Texture*& texture)
{
    if (texture) texture->Release();
    texture = nullptr;
}

// Levels of a texture made from one read level: the requested count, or
// with 0 the smaller of the two halvings, at least 1; never more than the
// chain down to 1 x 1 holds.
std::uint32_t BuiltLevelCount(int levels, std::uint32_t width, std::uint32_t height)
{
    // The clamp bounds the count both ways. For example, a request of 20 levels on a chain of 9
    // becomes 9, and a computed count of 0 becomes 1.
    const int chain = 1 + IntLog2(int(std::max(width, height)));
    int count = levels > 0 ? levels : std::min(IntLog2(int(width)), IntLog2(int(height)));
    return std::uint32_t(std::clamp(count, 1, chain));
}

// Fills levels 1.. of a texture from level 0.
bool BuildMipLevels(Texture* texture, const CImageFileReader& reader, std::uint32_t count)
{
    // Each level is made from the one just above it, so levels must be built in increasing order:
    // level n reads level n - 1, which the previous pass filled.
    for (std::uint32_t level = 1; level < count; ++level)
    {
        CLevelLock source(texture, level - 1, D3DLOCK_READONLY);
        CLevelLock destination(texture, level, 0);
        // If either lock fails, the function returns false, and the destructors unlock whichever
        // level was locked.
        if (!source.IsLocked() || !destination.IsLocked()) return false;
        CDXTImage::MakeMipLevel(reader, source.Rect(), destination.Rect(), int(level));
    }
    return true;
}

// Reads the DXT5 levels the file stores from the current position on.
bool ReadCompressedLevels(Texture* texture, CImageFileReader& reader, CPakStream& stream, std::uint32_t count)
{
    const SImageFileHeader& h = reader.m_Header;
    // Reading starts at the reader's file offset, which holds the first level kept after any
    // dropped top levels. Each ReadCompressedBlocks call then continues from where the last one
    // stopped.
    stream.Seek(std::int32_t(reader.m_nFileOffset), SEEK_SET);
    std::vector<std::uint8_t> data;
    for (std::uint32_t level = 0; level < count; ++level)
    {
        // Each level halves both sides but never goes below 1. For example, at level 7 a 256 x 64
        // image is 2 x 1.
        const std::uint32_t w = std::max(1u, h.width >> level), hgt = std::max(1u, h.height >> level);
        ReadCompressedBlocks(reader, stream, w, hgt, data);
        CLevelLock lock(texture, level, 0);
        if (!lock.IsLocked()) return false;
        // DXT5 stores 16 bytes per 4 x 4 block, so a 6 x 6 level has 2 blocks per row (32 bytes)
        // and 2 rows of blocks. Rows are copied one at a time because the locked pitch may be
        // wider than rowBytes.
        const std::uint32_t rowBytes = ((w + 3) / 4) * 16, rows = (hgt + 3) / 4;
        for (std::uint32_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<std::uint8_t*>(lock.Rect().pBits) + std::size_t(row) * lock.Rect().Pitch,
                        data.data() + std::size_t(row) * rowBytes, rowBytes);
    }
    return true;
}

// Fills level 0 (and the levels made from it) of a texture.
bool FillTexture(Texture* texture, CImageFileReader& reader, CPakStream& stream, std::uint32_t count,
                 bool dxt5)
{
    const SImageFileHeader& h = reader.m_Header;
    // The DXT5 path returns straight away: every level comes from the file, so BuildMipLevels is
    // not run.
    if (dxt5) return ReadCompressedLevels(texture, reader, stream, count);
    // This branch handles compressed data on a device without DXT5 support. It decodes to 4-byte
    // pixels and fills level 0 of the A8R8G8B8 texture chosen for this case.
    if (reader.IsCompressed())
    {
        CDXTImage image;
        image.m_nWidth = h.width;
        image.m_nHeight = h.height;
        stream.Seek(std::int32_t(reader.m_nFileOffset), SEEK_SET);
        ReadCompressedBlocks(reader, stream, h.width, h.height, image.m_Compressed);
        if (!image.Decode()) reader.Fail(reader.m_nFileOffset, "compressed level could not be decoded");
        CLevelLock lock(texture, 0, 0);
        if (!lock.IsLocked()) return false;
        // The source row advances h.width elements of m_Decoded, and each copy takes h.width * 4
        // bytes. The destination advances by the locked pitch.
        for (std::uint32_t y = 0; y < h.height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(lock.Rect().pBits) + std::size_t(y) * lock.Rect().Pitch,
                        image.m_Decoded.data() + std::size_t(y) * h.width, std::size_t(h.width) * 4);
    }
    else
    {
        CLevelLock lock(texture, 0, 0);
        if (!lock.IsLocked()) return false;
        // Uncompressed data is read by CDXTImage::ReadData directly into the locked level 0.
        CDXTImage::ReadData(reader, stream, lock.Rect());
    }
    return BuildMipLevels(texture, reader, count);
}

} // namespace

bool ReadTextureImageFile(CTexture& texture, const char* fileName, int bits, int levelsToDrop, int levels,
                          int managed)
{
    XTRACE("CTexture::ReadImageFile");
    // The old texture is freed before anything else, so a failed load leaves the CTexture empty
    // rather than holding its previous image.
    texture.Free();
    if (!graph.m_lpDevice)
    {
        g_ErrorLog.LogError("CTexture::ReadImageFile file '%s': no device", fileName);
        return false;
    }
    CImageFileReader reader;
    CPakStream stream;
    Texture* built = nullptr;
    try
    {
        if (!CDXTImage::ReadHeader(reader, stream, fileName, bits, levelsToDrop))
        {
            g_ErrorLog.LogError("CTexture::ReadImageFile file '%s' not found", fileName);
            return false;
        }
        const SImageFileHeader& h = reader.m_Header;
        texture.m_nWidth = std::int32_t(h.width);
        texture.m_nHeight = std::int32_t(h.height);

        const bool dxt5 = reader.IsCompressed() && graph.m_bDXT5;
        Format format;
        std::uint32_t count;
        if (dxt5)
        {
            // The file's own levels from the one read on, as many as asked.
            const int stored = int(h.mipLevels) - reader.m_nLevelsToDrop;
            // For example, a file with 9 levels, one of them dropped: with levels 0 both asked and
            // stored are 8, giving 8 levels; with levels 4, asked is 3, giving 3 levels.
            const int asked = (levels > 0 ? levels : int(h.mipLevels)) - reader.m_nLevelsToDrop;
            count = std::uint32_t(std::clamp(asked, 1, stored));
            format = D3DFMT_DXT5;
        }
        else
        {
            // Without DXT5, only one level is read, and the remaining levels are built, so the
            // count comes from the image size rather than the file.
            count = BuiltLevelCount(levels, h.width, h.height);
            // The reader's formats are the Direct3D codes of the same name.
            format = reader.IsCompressed() ? D3DFMT_A8R8G8B8 : Format(h.format);
        }

        // Only the managed pool keeps the texture as created. The system-memory texture is just
        // the source for the default-pool copy below.
        const std::uint32_t pool = managed ? D3DPOOL_MANAGED : D3DPOOL_SYSTEMMEM;
        if (plat::Failed(graph.m_lpDevice->CreateTexture(h.width, h.height, count, 0, format, pool, &built)))
        {
            g_ErrorLog.LogError(dxt5 ? "CTexture::ReadImageFile can`t create DXT5 source texture"
                                     : "CTexture::ReadImageFile can`t create source texture");
            CloseResFile(stream);
            return false;
        }
        // A false result is passed to reader.Fail with the file offset, the same route decode
        // failures take.
        if (!FillTexture(built, reader, stream, count, dxt5))
            reader.Fail(reader.m_nFileOffset, "texture levels could not be locked");
        // The stream is closed before the device copy, since the file is no longer read.
        CloseResFile(stream);

        if (!managed)
        {
            // The default pool cannot be written by the CPU: the image goes
            // there through a system-memory copy.
            Texture* target = nullptr;
            if (plat::Failed(graph.m_lpDevice->CreateTexture(h.width, h.height, count, 0, format,
                                                             D3DPOOL_DEFAULT, &target)) ||
                plat::Failed(graph.m_lpDevice->UpdateTexture(built, target)))
            {
                // Both textures are released on either failure. ReleaseTexture ignores the null
                // target when CreateTexture itself failed.
                ReleaseTexture(target);
                ReleaseTexture(built);
                g_ErrorLog.LogError("CTexture::ReadImageFile can`t create source texture");
                return false;
            }
            // Once UpdateTexture has copied the levels, the system-memory texture is released and
            // the default-pool one is kept.
            ReleaseTexture(built);
            built = target;
        }
        // The CTexture takes over the reference held in built.
        texture.m_lpTexture = built;
        texture.m_bDynamic = 0;
        // CTexture::LoadFromFile counts it in the texture budget.
        return true;
    }
    catch (const CImageFileError& e)
    {
        // Releases whatever texture was created before the CImageFileError was thrown, closes the
        // stream, and logs the error text.
        ReleaseTexture(built);
        CloseResFile(stream);
        g_ErrorLog.LogError("CTexture::ReadImageFile %s", e.what());
        return false;
    }
}

void RegisterTextureFileReader()
{
    SetImageFileReader(&ReadTextureImageFile);
}

/*
 * Captures the device's back buffer and saves it as a JPEG or BMP screenshot under SCREENS, using
 * the first free numbered name. CaptureBackBuffer copies the back buffer into an image surface of
 * the same format, locks it and widens each pixel to X8R8G8B8. The JPEG path then repacks those
 * pixels as R,G,B bytes, and the BMP path reverses the row order. SaveSurfaceBitmap writes a
 * caller's 32-bit surface directly, without capturing.
 */
#include "foundation/Screenshot.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/ImageWriters.h"
#include "platform/File.h"
#include "platform/d3d8/D3D8.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace plat::d3d;

namespace
{

// The search for a free name stops here rather than probing for ever: a
// folder that answers every name as taken (a broken mount, say) would hang
// the game in a key press. A million shots are far beyond any folder.
constexpr int kMaxScreenshotNumber = 1000000;

// One pixel of a locked surface as X8R8G8B8.
std::uint32_t ToXrgb(Format format, const std::uint8_t* p)
{
    // Sixteen-bit pixels are read little-endian from two bytes. Each channel is widened by
    // repeating its top bits in the low bits, so 5-bit 31 becomes 248|7 = 255 and 0 stays 0. Any
    // other format is read as four bytes unchanged.
    switch (format)
    {
    case D3DFMT_R5G6B5:
    {
        const std::uint32_t v = std::uint32_t(p[0] | p[1] << 8);
        const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Green has six bits, so it is shifted by 2 and 4: 63 becomes 252|3 = 255.
        return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    {
        const std::uint32_t v = std::uint32_t(p[0] | p[1] << 8);
        const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
    }
    default:
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Only the two 32-bit formats step 4 bytes per pixel; every other format is stepped at 2, to match
// the 16-bit cases of ToXrgb.
std::uint32_t PixelBytes(Format format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 ? 4 : 2;
}

// The back buffer as X8R8G8B8 pixels, top row first.
bool CaptureBackBuffer(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height)
{
    if (!graph.m_lpDevice)
    {
        g_ErrorLog.LogError("Screenshot: no graphics device");
        return false;
    }
    Surface* back = nullptr;
    if (plat::Failed(graph.m_lpDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)))
    {
        g_ErrorLog.LogError("Screenshot: no back buffer");
        return false;
    }
    SSurfaceDesc desc{};
    back->GetDesc(&desc);
    width = desc.Width;
    height = desc.Height;
    // The copy keeps the back buffer's own format (CopyRects does not
    // convert); a 16-bit screen is widened to 32 bits when read.
    const Format format = desc.Format;
    Surface* image = nullptr;
    if (plat::Failed(graph.m_lpDevice->CreateImageSurface(width, height, format, &image)))
    {
        back->Release();
        g_ErrorLog.LogError("Screenshot: can`t create a %ux%u image surface", width, height);
        return false;
    }
    if (plat::Failed(graph.m_lpDevice->CopyRects(back, nullptr, 0, image, nullptr)))
        g_ErrorLog.LogError("Can`t copy rects from back buffer");
    // Each failure return above releases what it had obtained; the back buffer is released here
    // because only the image is read from now on.
    back->Release();

    // Pre-zeroed, so if the lock fails the caller still gets width*height black pixels and a true
    // result.
    pixels.assign(std::size_t(width) * height, 0);
    SLockedRect locked{};
    if (plat::Succeeded(image->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
    {
        const std::uint32_t bytes = PixelBytes(format);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // Rows are stepped by the lock's Pitch rather than width*bytes, because a locked row
            // may be padded.
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch;
            for (std::uint32_t x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = ToXrgb(format, row + x * bytes);
        }
        image->UnlockRect();
    }
    image->Release();
    return true;
}

} // namespace

// Probes SCREENS\<prefix>_1, _2, ... by opening each for reading and returns the first that will
// not open. If shots 1 and 3 exist, the next is 2. Returns an empty string when every number below
// the limit answers as taken.
std::string NextScreenshotPath(const char* extension)
{
    char path[64];
    for (int n = 1; n < kMaxScreenshotNumber; ++n)
    {
        std::snprintf(path, sizeof(path), "SCREENS\\tarvox2_%d.%s", n, extension);
        std::FILE* existing = plat::FOpen(path, "rb");
        if (!existing) return path;
        std::fclose(existing);
    }
    return {};
}

bool SaveJpegScreenshot(std::int32_t quality)
{
    XTRACE("SaveJpegScreenshot");
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0, height = 0;
    if (!CaptureBackBuffer(pixels, width, height)) return false;
    // Three bytes per pixel in R,G,B order; a 640x480 shot makes 921,600 bytes.
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        rgb[3 * i] = std::uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = std::uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = std::uint8_t(pixels[i]);
    }
    // The folder is made before the name search, which probes files inside it.
    plat::CreateDirectory("SCREENS");
    const std::string path = NextScreenshotPath("jpg");
    // An empty path means no free name was found, and the writer is not called.
    return !path.empty() && WriteJpegFile(path.c_str(), rgb.data(), width, height, quality);
}

bool CopyBackBuffer(std::vector<std::uint32_t>& pixels, std::uint32_t& width, std::uint32_t& height)
{
    return CaptureBackBuffer(pixels, width, height);
}

bool SaveBitmapScreenshot()
{
    XTRACE("SaveBitmapScreenshot");
    std::vector<std::uint32_t> pixels;
    std::uint32_t width = 0, height = 0;
    if (!CaptureBackBuffer(pixels, width, height)) return false;
    // BMP rows go bottom-up.
    std::vector<std::uint32_t> flipped(pixels.size());
    // Row y goes to height-1-y, so with height 480 the top row lands at index 479.
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(&flipped[std::size_t(height - 1 - y) * width], &pixels[std::size_t(y) * width],
                    std::size_t(width) * 4);
    plat::CreateDirectory("SCREENS");
    const std::string path = NextScreenshotPath("bmp");
    return !path.empty() && SaveBitmapFile(path.c_str(), width, height, flipped.data(), 4);
}

bool SaveSurfaceBitmap(const char* path, Surface* surface)
{
    if (!surface) return false;
    SSurfaceDesc desc{};
    surface->GetDesc(&desc);
    // Only 32-bit surfaces are written; any other format returns false without locking.
    if (PixelBytes(desc.Format) != 4) return false;
    SLockedRect locked{};
    if (plat::Failed(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
    std::vector<std::uint8_t> pixels(std::size_t(desc.Width) * desc.Height * 4);
    for (std::uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[std::size_t(desc.Height - 1 - y) * desc.Width * 4],
                    static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch,
                    std::size_t(desc.Width) * 4);
    surface->UnlockRect();
    return SaveBitmapFile(path, desc.Width, desc.Height, pixels.data(), 4);
}

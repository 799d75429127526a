// A decoded picture converted for the player writes only inside the buffer
// the video library sizes for it, and its colours come only from the
// picture. The scaler is not instrumented, so the sanitizers cannot see
// where it writes or reads: guard bytes after the buffer are checked
// instead, and the source's bytes outside its picture (row padding, the
// buffer's end) hold junk of unequal colour channels, which a pixel read
// from there brings into the picture, whatever the allocator left. Widths
// that are not a multiple of the scaler's vector length, in the pixel
// formats decoders give.
#include "platform/video/VideoPicture.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace plat::video::detail;

constexpr std::uint8_t kGuard = 0xCD;
constexpr std::size_t kGuardBytes = 256;

// A uniform grey picture of the given format and size, as a decoder hands it
// out, with junk around it. Grey junk would hide a read: a grey pixel added
// to a grey picture's colour changes nothing.
AVFrame* UniformFrame(AVPixelFormat format, int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    int rowBytes[4] = {};
    if (av_frame_get_buffer(frame, 0) < 0 || av_image_fill_linesizes(rowBytes, format, width) < 0)
    {
        av_frame_free(&frame);
        return nullptr;
    }
    for (AVBufferRef* buf : frame->buf)
        if (buf)
            for (std::size_t i = 0; i < buf->size; ++i)
                buf->data[i] = std::uint8_t(0x11 + i * 77);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane)
    {
        const bool chroma = plane == 1 || plane == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        for (int y = 0; y < rows; ++y)
            std::memset(frame->data[plane] + std::size_t(y) * frame->linesize[plane], 0x80, rowBytes[plane]);
    }
    return frame;
}

TEST(VideoPicture, ConversionStaysInsideItsBuffer)
{
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                     AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12,     AV_PIX_FMT_GRAY8,
                                     AV_PIX_FMT_RGB24,   AV_PIX_FMT_BGRA,     AV_PIX_FMT_0RGB32};
    // In rows packed tight the scaler's 16-pixel blocks ran past the last
    // row of YUV pictures 1, 2, 3 and 57 pixels wide (by 60, 56, 52 and 28
    // bytes) and left the right edge of 17, 33 and 50 unconverted; rows of
    // 2 pixels it wrote 4 pixels long in nearly every format. Taking an RGB
    // picture's colour from pairs of pixels, it read the pixel after rows 9
    // wide scaled to 2 (in bgr0 from a copy of its own, so the colour of the
    // right edge differed between the sanitizers' allocators).
    const std::uint32_t widths[] = {1, 2, 3, 17, 33, 50, 57};
    const std::uint32_t heights[] = {1, 2, 3, 8};
    SwsContext* sws = nullptr;
    for (AVPixelFormat format : formats)
        for (std::uint32_t width : widths)
            for (std::uint32_t height : heights)
                for (bool scaled : {false, true})
                {
                    // Scaled: a larger decoded picture than the video's size.
                    const int srcWidth = int(width) + (scaled ? 7 : 0);
                    const int srcHeight = int(height) * (scaled ? 2 : 1);
                    const std::string name = std::string(av_get_pix_fmt_name(format)) + " " +
                                             std::to_string(srcWidth) + "x" + std::to_string(srcHeight) +
                                             " to " + std::to_string(width) + "x" + std::to_string(height);
                    AVFrame* frame = UniformFrame(format, srcWidth, srcHeight);
                    ASSERT_NE(frame, nullptr) << name;
                    const SPictureLayout layout = PictureLayout(width, height);
                    ASSERT_GE(layout.pitch, width) << name;
                    std::vector<std::uint8_t> storage(kPictureAlign + layout.bytes + kGuardBytes, kGuard);
                    std::uint8_t* dest =
                        storage.data() +
                        (kPictureAlign - reinterpret_cast<std::uintptr_t>(storage.data()) % kPictureAlign);
                    ASSERT_TRUE(ConvertPicture(&sws, frame, width, height, dest)) << name;
                    av_frame_free(&frame);

                    std::size_t changed = 0;
                    for (std::size_t i = 0; i < kGuardBytes; ++i)
                        changed += dest[layout.bytes + i] != kGuard;
                    EXPECT_EQ(changed, 0u) << name << ": guard bytes after the picture written";
                    // Every pixel converted, out to the right edge: each row of
                    // a uniform picture is uniform (the scaler's rounding may
                    // differ from row to row).
                    const std::uint8_t unwritten[4] = {kGuard, kGuard, kGuard, kGuard};
                    // Without alpha in the source the fourth byte is opaque,
                    // not whatever the scaler found.
                    const bool alpha = av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_ALPHA;
                    std::uint32_t differing = 0;
                    for (std::uint32_t y = 0; y < height; ++y)
                    {
                        const std::uint8_t* row = dest + std::size_t(y) * layout.pitch * 4;
                        EXPECT_NE(std::memcmp(row, unwritten, 4), 0)
                            << name << ": row " << y << " not written";
                        EXPECT_TRUE(alpha || row[3] == 0xFF)
                            << name << ": row " << y << " fourth byte " << int(row[3]);
                        for (std::uint32_t x = 1; x < width; ++x)
                            differing += std::memcmp(row + x * 4, row, 4) != 0;
                    }
                    EXPECT_EQ(differing, 0u) << name << ": pixels unlike their row's first";
                }
    sws_freeContext(sws);
}

} // namespace

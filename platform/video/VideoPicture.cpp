#include "platform/video/VideoPicture.h"

extern "C"
{
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace plat::video::detail
{

namespace
{
constexpr std::uint32_t kBytesPerPixel = 4;
constexpr std::uint32_t kPixelsPerBlock = kPictureAlign / kBytesPerPixel;
} // namespace

SPictureLayout PictureLayout(std::uint32_t width, std::uint32_t height)
{
    SPictureLayout layout;
    // Each row ends on a whole block, so the block the scaler writes past a
    // row's last pixel stays in that row; after the last row as much again,
    // as FFmpeg's own frames carry.
    layout.pitch = (width + kPixelsPerBlock - 1) / kPixelsPerBlock * kPixelsPerBlock;
    layout.bytes = std::size_t(layout.pitch) * kBytesPerPixel * height + kPictureAlign;
    return layout;
}

bool ConvertPicture(SwsContext** sws, const AVFrame* frame, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* dest)
{
    // Each pixel's own colour: from pairs of pixels the scaler read one past
    // an odd-width RGB row (VideoPicture.h).
    *sws = sws_getCachedContext(*sws, frame->width, frame->height, AVPixelFormat(frame->format), int(width),
                                int(height), AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_FULL_CHR_H_INP, nullptr,
                                nullptr, nullptr);
    if (!*sws) return false;
    std::uint8_t* dst[4] = {dest, nullptr, nullptr, nullptr};
    const int dstPitch[4] = {int(PictureLayout(width, height).pitch * kBytesPerPixel), 0, 0, 0};
    return sws_scale(*sws, frame->data, frame->linesize, 0, frame->height, dst, dstPitch) > 0;
}

} // namespace plat::video::detail

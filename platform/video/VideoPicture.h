// The decoded picture of a video as the player copies it: B, G, R, A bytes
// converted by libswscale, in rows padded for the scaler.
//
// The scaler's vector code works in blocks of 16 pixels: converting a YUV
// picture to the same size it writes the last block of a row whole, up to
// 15 pixels (60 bytes) past a row whose width is not a multiple of 16, so
// past the end of a buffer of rows packed tight, or, where it sees the row
// too short for the block, leaves the row's last pixels unconverted.
// FFmpeg asks for destinations whose rows are multiples of the CPU's
// alignment (up to 64 bytes) and which carry padding after the last row, as
// its own frames do; PictureLayout gives that size, and ConvertPicture
// writes nowhere else.
//
// It reads nothing outside the source picture either. By default the scaler
// takes the colour of a packed RGB source (rgb24, bgra, bgr0 and the like)
// from pairs of pixels, and when it scales such a picture across, the pair
// of an odd-width row's last pixel is the byte after the row: a decoder's
// row padding, or, for a bgr0 source, the padding of the scaler's own copy
// with the X bytes set, which nobody wrote. The right edge's colour then
// hung on what the allocator had left there. ConvertPicture asks for the
// colour of every pixel instead (SWS_FULL_CHR_H_INP); YUV sources, the
// game's videos among them, are converted as before.
//
// The fourth byte: the source's alpha where it has one, 255 where it has
// none. The game shows no alpha of a video: the copy to a surface writes
// 255 there (CopyToBuffer), and DecodedRow's pixels are X8R8G8B8.
//
// Threads: none shared; a scaler context belongs to its caller.
#pragma once

#include <cstddef>
#include <cstdint>

struct AVFrame;
struct SwsContext;

namespace plat::video::detail
{

// Row starts and the buffer are aligned to this many bytes: a 512-bit
// register, the widest store of the scaler (16 pixels).
constexpr std::size_t kPictureAlign = 64;

struct SPictureLayout
{
    std::uint32_t pitch = 0; // pixels from one row's start to the next
    std::size_t bytes = 0;   // the buffer, padding included
};

// The buffer a width x height picture is converted into.
SPictureLayout PictureLayout(std::uint32_t width, std::uint32_t height);

// Converts a decoded frame (any size and pixel format the scaler reads) to
// width x height B, G, R, A pixels (A as above) into dest, which is
// kPictureAlign-aligned and PictureLayout(width, height).bytes long. *sws is
// the caller's cached scaler context. False when the scaler cannot take the
// frame's format.
bool ConvertPicture(SwsContext** sws, const AVFrame* frame, std::uint32_t width, std::uint32_t height,
                    std::uint8_t* dest);

} // namespace plat::video::detail

// Whole-file decoding of a short Ogg Vorbis sound into 16-bit PCM, every
// chained logical stream one after the other (the sound containers' Ogg
// path).
//
// The file is read through the pack-aware file reader, so sounds may come
// from pack files. The first stream fixes the format; a chained stream with
// another channel count or rate ends the sound, which keeps the streams
// before it (its samples would be read in the wrong format). At most maxBytes of samples are kept; a longer sound is
// cut there with one log line. Every failure writes one error-log line with
// the path and returns false (see SoundContainer.h for why none is silent).
#pragma once

#include "platform/dsound/DSound.h"

#include <cstddef>
#include <cstdint>
#include <vector>

bool DecodeOggSound(const char* path, std::uint32_t maxBytes, plat::ds::WaveFormat* format,
                    std::vector<std::uint8_t>* pcm);

// The largest Ogg page: a header of 27 bytes, 255 segment sizes and 255
// segments of 255 bytes.
constexpr std::size_t kMaxOggPage = 27 + 255 + 255 * 255;
// Whether bytes, the last (up to kMaxOggPage) bytes of an Ogg file, end with
// a whole page that closes its stream (the end-of-stream flag). A file cut
// short ends inside a page, or on a page before its stream's last.
bool OggTailEndsStream(const std::uint8_t* tail, std::size_t size);
// The same for a file on disk; false when it cannot be read.
bool OggFileEndsStream(const char* path);

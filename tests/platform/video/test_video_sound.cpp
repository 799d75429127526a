// A video's sound written ahead of the cursors of a streaming buffer on a
// loopback device: what is heard is the fed sound in order and then silence,
// never an older lap of the ring; sound whose form changes between frames
// plays on in the new form.
#include "platform/dsound/DSound.h"
#include "platform/video/Video.h"
#include "platform/video/VideoSound.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace plat::ds;
using plat::video::detail::CVideoSound;

TEST(VideoSound, EndsInSilenceNotInOldSound)
{
    constexpr std::uint32_t kRate = 44100;
    Device* device = nullptr;
    ASSERT_EQ(CreateLoopbackDevice(kRate, 2, &device), DS_OK);
    plat::video::UseDirectSound(device);
    std::unique_ptr<CVideoSound> sound = CVideoSound::Create();
    ASSERT_NE(sound, nullptr);

    // One whole lap of the one-second ring at a positive level, then half a
    // lap at a negative one: after the end, the ring still holds the first.
    const std::vector<std::int16_t> first(std::size_t(kRate) * 2, 8000);
    const std::vector<std::int16_t> second(std::size_t(kRate) / 2 * 2, -8000);
    sound->FeedPcm(first.data(), first.size());
    sound->FeedPcm(second.data(), second.size());
    sound->Start();

    // 2.5 seconds in 10 ms steps, the video serviced after each, as its
    // thread does once a frame.
    std::string heard; // one letter per 10 ms: + - or 0
    std::vector<float> slice(441 * 2);
    for (int step = 0; step < 250; ++step)
    {
        ASSERT_EQ(device->RenderLoopback(slice.data(), 441), DS_OK);
        int plus = 0, minus = 0;
        for (std::size_t i = 0; i < slice.size(); i += 2)
        {
            plus += slice[i] > 0.1f;
            minus += slice[i] < -0.1f;
        }
        heard += plus > 400 ? '+' : minus > 400 ? '-' : (plus == 0 && minus == 0) ? '0' : '?';
        sound->Service();
    }
    // Slices that straddle a change may be mixed ('?').
    const std::size_t firstEnd = heard.find_first_not_of('+');
    ASSERT_NE(firstEnd, std::string::npos) << heard;
    EXPECT_GE(firstEnd, 99u) << heard;
    const std::size_t secondBegin = heard.find('-');
    ASSERT_NE(secondBegin, std::string::npos) << heard;
    EXPECT_LE(secondBegin, 101u) << heard;
    const std::size_t silence = heard.find('0', secondBegin);
    ASSERT_NE(silence, std::string::npos) << heard;
    EXPECT_GE(silence, 149u) << heard;
    EXPECT_LE(silence, 151u) << heard;
    EXPECT_EQ(heard.find_first_not_of('0', silence), std::string::npos) << "old sound replayed: " << heard;
    EXPECT_EQ(heard.find('+', secondBegin), std::string::npos) << heard;

    sound.reset();
    plat::video::StopDirectSound();
    device->Release();
}

// A damaged file may turn its stereo sound mono midway: the resampler set up
// for the first frames would read a second plane the new frames lack.
TEST(VideoSound, SoundThatChangesItsChannelsPlaysOn)
{
    constexpr std::uint32_t kRate = 44100;
    Device* device = nullptr;
    ASSERT_EQ(CreateLoopbackDevice(kRate, 2, &device), DS_OK);
    plat::video::UseDirectSound(device);
    std::unique_ptr<CVideoSound> sound = CVideoSound::Create();
    ASSERT_NE(sound, nullptr);

    // 0.3 s of planar float stereo at +0.25, then 0.3 s of planar float
    // mono at -0.25, in frames of 1470 samples (a frame at 30 a second).
    auto feed = [&](const AVChannelLayout& layout, float level)
    {
        for (int i = 0; i < 9; ++i)
        {
            AVFrame* frame = av_frame_alloc();
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = int(kRate);
            frame->nb_samples = 1470;
            av_channel_layout_copy(&frame->ch_layout, &layout);
            ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
            for (int c = 0; c < layout.nb_channels; ++c)
            {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                std::fill(plane, plane + frame->nb_samples, level);
            }
            sound->Feed(frame);
            av_frame_free(&frame);
        }
    };
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO, mono = AV_CHANNEL_LAYOUT_MONO;
    feed(stereo, 0.25f);
    feed(mono, -0.25f);
    sound->Start();

    std::string heard; // one letter per 10 ms, both channels: + - or 0
    std::vector<float> slice(441 * 2);
    for (int step = 0; step < 70; ++step)
    {
        ASSERT_EQ(device->RenderLoopback(slice.data(), 441), DS_OK);
        int plus = 0, minus = 0;
        for (float v : slice)
        {
            plus += v > 0.1f;
            minus += v < -0.1f;
        }
        heard += plus > 800 ? '+' : minus > 800 ? '-' : (plus == 0 && minus == 0) ? '0' : '?';
        sound->Service();
    }
    // Slices that straddle a change may be mixed ('?').
    EXPECT_EQ(heard.substr(0, 29), std::string(29, '+')) << heard;
    EXPECT_EQ(heard.substr(31, 29), std::string(29, '-')) << heard;

    sound.reset();
    plat::video::StopDirectSound();
    device->Release();
}

} // namespace

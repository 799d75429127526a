/*
 * Encodes a synthetic or caller-painted video into a Matroska file through libavformat and
 * libavcodec. WriteTestVideo resolves the path and hands it to a one-shot CWriter. Write sets up
 * the muxer, an FFV1 video stream and an optional PCM stereo stream, then writes the header. For
 * each frame it paints an RGB32 picture, optionally converts it to YUV 4:2:0, encodes it, then
 * encodes that frame's slice of a sine tone. Encode is the shared send/receive loop, and a final
 * null frame drains each encoder before the trailer; all libav objects are CWriter members freed
 * by its destructor.
 */
#include "platform/video/VideoWriter.h"

#include "platform/File.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <vector>

namespace plat::video
{

// Each channel is masked to 8 bits, so the pattern wraps. For example, frame 7 at x 10, y 3 gives
// r = (40 + 112) & 0xFF = 152, g = 12 and b = 280 & 0xFF = 24, which is 0xFF980C18. The top byte
// is always 0xFF.
std::uint32_t TestVideoPixel(std::uint32_t frame, std::uint32_t x, std::uint32_t y)
{
    // A moving gradient with a frame-numbered blue channel, so both the
    // position and the frame show in one pixel.
    const std::uint32_t r = (x * 4 + frame * 16) & 0xFF;
    const std::uint32_t g = (y * 4) & 0xFF;
    const std::uint32_t b = (frame * 40) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace
{

// Write allocates its members without freeing earlier ones, so each object serves one Write. The
// destructor releases whatever was created, at whatever step Write stopped.
class CWriter
{
public:
    // Each free function here accepts a null member, so objects never allocated after an early
    // failure are skipped. The IO context is closed separately because avformat_free_context does
    // not close pb.
    ~CWriter()
    {
        av_frame_free(&m_frame);
        av_frame_free(&m_yuv);
        sws_freeContext(m_sws);
        av_packet_free(&m_pkt);
        avcodec_free_context(&m_video);
        avcodec_free_context(&m_audio);
        if (m_fmt)
        {
            if (m_fmt->pb) avio_closep(&m_fmt->pb);
            avformat_free_context(m_fmt);
        }
    }

    bool Write(const std::string& path, const SVideoWriteParams& p, std::string* error)
    {
        // A zero frame rate would also divide 22050 further down, and a zero size cannot be given
        // a frame buffer.
        if (p.width == 0 || p.height == 0 || p.frames == 0 || p.framesPerSecond == 0)
            return Fail(error, "empty video");
        // The muxer is chosen by name rather than by the path's extension.
        if (avformat_alloc_output_context2(&m_fmt, nullptr, "matroska", path.c_str()) < 0)
            return Fail(error, "no Matroska muxer");
        const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
        if (!vcodec) return Fail(error, "no FFV1 encoder");
        m_video = avcodec_alloc_context3(vcodec);
        m_video->width = int(p.width);
        m_video->height = int(p.height);
        // With yuv420 the encoder takes the 4:2:0 frames that VideoFrame converts with libswscale;
        // otherwise it takes the RGB32 frames unchanged.
        m_video->pix_fmt = p.yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB32;
        // One tick per frame, and frame f gets pts f - 1. At 15 fps, frame 16 therefore starts at
        // one second.
        m_video->time_base = AVRational{1, int(p.framesPerSecond)};
        m_video->framerate = AVRational{int(p.framesPerSecond), 1};
        // The flag must be set before avcodec_open2 so the encoder puts its global header into
        // extradata for the container.
        if (m_fmt->oformat->flags & AVFMT_GLOBALHEADER) m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Version 3 with a checksum on every slice: a damaged picture is
        // found when it is read, not shown as it came.
        m_video->level = 3;
        // The option goes on priv_data before avcodec_open2, when the encoder reads it.
        av_opt_set_int(m_video->priv_data, "slicecrc", 1, 0);
        if (avcodec_open2(m_video, vcodec, nullptr) < 0) return Fail(error, "cannot open the FFV1 encoder");
        m_vs = avformat_new_stream(m_fmt, nullptr);
        // The parameters are copied after opening, so the stream gets the extradata the opened
        // encoder produced.
        avcodec_parameters_from_context(m_vs->codecpar, m_video);
        m_vs->time_base = m_video->time_base;
        m_vs->avg_frame_rate = m_video->framerate;

        if (p.withSound)
        {
            const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
            if (!acodec) return Fail(error, "no PCM encoder");
            m_audio = avcodec_alloc_context3(acodec);
            m_audio->sample_fmt = AV_SAMPLE_FMT_S16;
            // 22050 Hz is repeated in AudioFrame and in samplesPerFrame, and all of these values
            // have to agree.
            m_audio->sample_rate = 22050;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&m_audio->ch_layout, &stereo);
            m_audio->time_base = AVRational{1, 22050};
            if (avcodec_open2(m_audio, acodec, nullptr) < 0)
                return Fail(error, "cannot open the PCM encoder");
            m_as = avformat_new_stream(m_fmt, nullptr);
            avcodec_parameters_from_context(m_as->codecpar, m_audio);
            m_as->time_base = m_audio->time_base;
        }
        // The file is opened only after every stream exists, because avformat_write_header needs
        // all of them declared.
        if (avio_open(&m_fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return Fail(error, "cannot create the file");
        if (avformat_write_header(m_fmt, nullptr) < 0) return Fail(error, "cannot write the header");

        m_frame = av_frame_alloc();
        m_pkt = av_packet_alloc();
        // Integer division drops the remainder. At 15 fps each frame carries exactly 1470 samples,
        // but at 16 fps it carries 1378 (22050 / 16 = 1378.125), so the sound ends slightly before
        // the pictures.
        const std::uint32_t samplesPerFrame = 22050 / p.framesPerSecond;
        // Frames count from 1 to match the 1-based frame number that the picture callback and
        // TestVideoPixel receive. Each picture is encoded before its sound, so both streams reach
        // the interleaver in step.
        for (std::uint32_t f = 1; f <= p.frames; ++f)
        {
            if (!VideoFrame(p, f)) return Fail(error, "cannot encode a picture");
            if (m_audio && !AudioFrame(f, samplesPerFrame)) return Fail(error, "cannot encode sound");
        }
        // Sending a null frame puts each encoder into draining mode. Encode then writes the
        // buffered packets until AVERROR_EOF.
        if (!Encode(m_video, m_vs, nullptr) || (m_audio && !Encode(m_audio, m_as, nullptr)))
            return Fail(error, "cannot finish encoding");
        if (av_write_trailer(m_fmt) < 0) return Fail(error, "cannot finish the file");
        return true;
    }

private:
    // Always returns false, so callers can return Fail(...) directly. Each caller returns at once,
    // so *error holds the first failure.
    static bool Fail(std::string* error, const char* what)
    {
        if (error) *error = what;
        return false;
    }

    // Sends one frame, or null to flush, then drains every packet the encoder has ready. EAGAIN
    // (more input wanted) and EOF (flush done) both count as success. Timestamps are rescaled from
    // the codec's time base to the stream's, which the muxer may change in avformat_write_header.
    bool Encode(AVCodecContext* ctx, AVStream* stream, AVFrame* frame)
    {
        if (avcodec_send_frame(ctx, frame) < 0) return false;
        for (;;)
        {
            const int r = avcodec_receive_packet(ctx, m_pkt);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            av_packet_rescale_ts(m_pkt, ctx->time_base, stream->time_base);
            m_pkt->stream_index = stream->index;
            if (av_interleaved_write_frame(m_fmt, m_pkt) < 0) return false;
        }
    }

    // m_frame serves both pictures and sound, so it is unreferenced and given a fresh buffer of
    // the right format on every call.
    bool VideoFrame(const SVideoWriteParams& p, std::uint32_t f)
    {
        av_frame_unref(m_frame);
        m_frame->format = AV_PIX_FMT_RGB32;
        m_frame->width = int(p.width);
        m_frame->height = int(p.height);
        if (av_frame_get_buffer(m_frame, 0) < 0) return false;
        // The callback paints into a zeroed buffer of exactly width * height pixels, so any pixel
        // it leaves unpainted comes out black. The alpha byte is forced to 0xFF when the pixels
        // are copied.
        if (p.picture)
        {
            m_picture.assign(std::size_t(p.width) * p.height, 0);
            p.picture(f, m_picture.data());
        }
        // Rows are addressed through linesize because av_frame_get_buffer may pad each row beyond
        // width * 4 bytes.
        for (std::uint32_t y = 0; y < p.height; ++y)
        {
            auto* row =
                reinterpret_cast<std::uint32_t*>(m_frame->data[0] + std::size_t(y) * m_frame->linesize[0]);
            for (std::uint32_t x = 0; x < p.width; ++x)
                row[x] = p.picture ? 0xFF000000u | m_picture[std::size_t(y) * p.width + x]
                                   : TestVideoPixel(f, x, y);
        }
        m_frame->pts = f - 1;
        if (!p.yuv420) return Encode(m_video, m_vs, m_frame);
        av_frame_free(&m_yuv);
        m_yuv = av_frame_alloc();
        if (!m_yuv) return false;
        m_yuv->format = AV_PIX_FMT_YUV420P;
        m_yuv->width = int(p.width);
        m_yuv->height = int(p.height);
        if (av_frame_get_buffer(m_yuv, 0) < 0) return false;
        // sws_getCachedContext returns the existing context while sizes and formats stay the same,
        // so the conversion setup is built only once.
        m_sws =
            sws_getCachedContext(m_sws, int(p.width), int(p.height), AV_PIX_FMT_RGB32, int(p.width),
                                 int(p.height), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_sws || sws_scale_frame(m_sws, m_yuv, m_frame) < 0) return false;
        // The converted frame takes the pts of the RGB picture it came from.
        m_yuv->pts = m_frame->pts;
        return Encode(m_video, m_vs, m_yuv);
    }

    // The sine's phase continues across frames because the sample index is counted from the start
    // of the video. Frame 3 at 1470 samples per frame starts at sample 2940, time 2940 / 22050 ≈
    // 0.133 s. Packed S16 stereo interleaves the channels, so sample i fills out[2i] and out[2i +
    // 1] with the same value; amplitude 8000 is well inside the int16 range.
    bool AudioFrame(std::uint32_t f, std::uint32_t samples)
    {
        av_frame_unref(m_frame);
        m_frame->format = AV_SAMPLE_FMT_S16;
        m_frame->sample_rate = 22050;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_frame->ch_layout, &stereo);
        m_frame->nb_samples = int(samples);
        if (av_frame_get_buffer(m_frame, 0) < 0) return false;
        auto* out = reinterpret_cast<std::int16_t*>(m_frame->data[0]);
        const std::int64_t first = std::int64_t(f - 1) * samples;
        for (std::uint32_t i = 0; i < samples; ++i)
        {
            const double t = double(first + i) / 22050.0;
            const auto v = std::int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * t));
            out[2 * i] = v;
            out[2 * i + 1] = v;
        }
        // Audio pts counts samples, matching the stream's 1/22050 time base.
        m_frame->pts = first;
        return Encode(m_audio, m_as, m_frame);
    }

    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_vs = nullptr;
    AVStream* m_as = nullptr;
    AVFrame* m_frame = nullptr;
    AVFrame* m_yuv = nullptr; // the picture in YUV 4:2:0, when asked for
    SwsContext* m_sws = nullptr;
    AVPacket* m_pkt = nullptr;
    // assign both resizes and zeroes this buffer before each callback.
    std::vector<std::uint32_t> m_picture;
};

} // namespace

// A null name returns false without setting *error.
bool WriteTestVideo(const char* fileName, const SVideoWriteParams& params, std::string* error)
{
    if (!fileName) return false;
    CWriter writer;
    return writer.Write(ResolvePath(fileName), params, error);
}

} // namespace plat::video

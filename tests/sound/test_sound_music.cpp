// Streamed music: what the loopback device plays is compared with the
// decoded file, block boundary by block boundary.

#include "SoundTestUtil.h"

#include "platform/Thread.h"
#include "sound/OggSound.h"
#include "sound/SoundBase.h"
#include "sound/SoundMusic.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace soundtest;
using namespace plat::ds;

namespace
{

// 2,048 stereo frames a block: a short piece crosses many boundaries.
constexpr std::uint32_t kBlock = 8192;
// A stereo 16-bit frame takes 4 bytes, so an 8192-byte block holds 2048 frames.
constexpr std::uint32_t kBlockFrames = kBlock / 4;

// Decodes a whole file to interleaved floats for comparison. ov_read is asked for little-endian
// signed 16-bit words, and each is divided by 32768 into [-1, 1). The vector stays empty if the
// file will not open.
std::vector<float> DecodeAsFloat(const std::string& path)
{
    std::vector<float> out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    char buffer[4096];
    int link = 0;
    long n = 0;
    // n counts bytes, so there are n / 2 samples. The loop ends at the stream's end (0) or on an
    // error (negative).
    while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &link)) > 0)
    {
        const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
        for (long i = 0; i < n / 2; ++i)
            out.push_back(s[i] / 32768.0f);
    }
    ov_clear(&vf);
    return out;
}

class SoundMusicTest : public ::testing::Test
{
protected:
    // Writes a 300 Hz stereo tone of the given length as Ogg Vorbis in the test directory and
    // returns its path. EXPECT lets the test go on, so a failed write shows up in the checks that
    // follow.
    std::string Piece(const char* name, std::uint32_t frames)
    {
        const std::vector<std::int16_t> s = Tone(frames, 2, 300.0);
        const std::string path = m_dir.Path(name);
        EXPECT_TRUE(WriteOggVorbisFile(path.c_str(), 2, kRate, s.data(), frames, 0.5f, 11));
        return path;
    }

    // Device and block size are set before the file name. A failing SetFileName ends only this
    // helper, so the caller's next steps still run.
    void Prepare(CSoundMusicOGG& music, const std::string& path)
    {
        music.SetDevice(m_loop.Device());
        music.SetBlockSize(kBlock);
        ASSERT_EQ(music.SetFileName(path.c_str()), plat::S_OK);
    }

    // Renders in quarter blocks; after each boundary the play cursor has
    // passed, waits until the notification thread has written the next
    // block, as it would have long done on a real device.
    std::vector<float> Play(CSoundMusicOGG& music, std::uint32_t frames)
    {
        std::vector<float> out;
        std::uint32_t rendered = 0;
        while (rendered < frames)
        {
            // 512 frames at a time, four renders to a block; the last render is shorter when
            // frames is not a multiple of 512.
            const std::uint32_t n = std::min(kBlockFrames / 4, frames - rendered);
            const std::vector<float> part = m_loop.Render(n);
            out.insert(out.end(), part.begin(), part.end());
            rendered += n;
            // The writer must stay two blocks ahead of the cursor: after 512 frames 2 blocks must
            // be written, after 2048 frames 3, after 4096 frames 4.
            const std::uint32_t wanted = 2 + rendered / kBlockFrames;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // A stopped piece writes no more, so the wait ends. Otherwise the test fails after 10
            // s instead of hanging.
            while (music.GetState() != CSoundMusic::kStopped && music.GetBlocksWritten() < wanted)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    ADD_FAILURE() << "no refill after " << rendered << " frames";
                    return out;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        return out;
    }

    // out (interleaved stereo) equals expected from its start, within the
    // conversion's rounding.
    static void ExpectSame(const std::vector<float>& out, const std::vector<float>& expected,
                           std::size_t count, const char* what)
    {
        ASSERT_GE(out.size(), count) << what;
        ASSERT_GE(expected.size(), count) << what;
        // Stops at the first sample off by more than 1e-4 and reports where it is: sample 4100 is
        // frame 2050, in block 1.
        for (std::size_t i = 0; i < count; ++i)
        {
            if (std::abs(out[i] - expected[i]) > 1e-4f)
            {
                ADD_FAILURE() << what << ": sample " << i << " (frame " << i / 2 << ", block "
                              << i / 2 / kBlockFrames << ") is " << out[i] << ", expected " << expected[i];
                return;
            }
        }
    }

    CTempDir m_dir;
    CLoopback m_loop;
};

TEST_F(SoundMusicTest, LoopingPieceRunsOnFromItsStartWithoutGapOrRepeat)
{
    // 5120 + 123 = 5243 frames, ending 123 frames into the third block; decoded holds twice as
    // many samples.
    const std::string path = Piece("loop.ogg", kBlockFrames * 5 / 2 + 123);
    const std::vector<float> decoded = DecodeAsFloat(path);
    ASSERT_EQ(decoded.size(), (kBlockFrames * 5 / 2 + 123) * 2);
    CSoundMusicOGG music;
    Prepare(music, path);
    ASSERT_EQ(music.Play(true, 0), DS_OK);
    EXPECT_EQ(music.GetState(), CSoundMusic::kPlaying);
    // 16384 frames, eight blocks: about 3.1 passes through the piece.
    const std::vector<float> out = Play(music, kBlockFrames * 8);
    std::vector<float> expected;
    // The piece repeated end to start, as looping must play it, until it is as long as what was
    // heard.
    while (expected.size() < out.size())
        expected.insert(expected.end(), decoded.begin(), decoded.end());
    ExpectSame(out, expected, out.size(), "looping");
    EXPECT_TRUE(music.IsMusicPlayed());
    music.Stop();
    EXPECT_FALSE(music.IsMusicPlayed());
    EXPECT_EQ(music.GetState(), CSoundMusic::kStopped);
}

TEST_F(SoundMusicTest, NonLoopingPiecePlaysItsTailAndEnds)
{
    struct Case
    {
        const char* name;
        std::uint32_t frames;
    };
    // Rendered for (frames / 2048 + 3) blocks: 5197 frames give 5 blocks and 682 give 3. That
    // leaves at least two blocks of silence after each end.
    const Case cases[] = {
        {"tail.ogg", kBlockFrames * 5 / 2 + 77}, // ends inside its third block
        {"short.ogg", kBlockFrames / 3},         // shorter than one block
    };
    for (const Case& c : cases)
    {
        const std::string path = Piece(c.name, c.frames);
        const std::vector<float> decoded = DecodeAsFloat(path);
        CSoundMusicOGG music;
        Prepare(music, path);
        ASSERT_EQ(music.Play(false, 0), DS_OK) << c.name;
        const std::vector<float> out = Play(music, (c.frames / kBlockFrames + 3) * kBlockFrames);
        std::vector<float> expected = decoded;
        expected.resize(out.size(), 0.0f); // then silence
        ExpectSame(out, expected, out.size(), c.name);
        // The end may lag the last block, so the test waits up to 10 s for IsMusicPlayed to turn
        // false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (music.IsMusicPlayed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(music.IsMusicPlayed()) << c.name;
        EXPECT_EQ(music.GetState(), CSoundMusic::kStopped) << c.name;
        // Ended by itself, it has let its buffer go: nothing of it is left
        // to pause, as the music manager asks before a dialog.
        EXPECT_EQ(music.GetPlayDuration(), 0.0f) << c.name;
    }
}

// Music cut short plays what it holds, then ends, and says that it was cut:
// a file that ends inside a page, and one that ends on a page before its
// stream's last. A whole file says nothing.
TEST_F(SoundMusicTest, CutShortPiecePlaysWhatItHoldsAndSaysSo)
{
    const std::string whole = Piece("whole.ogg", kRate * 2);
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Offset of the last page's capture pattern. A file cut there lacks only the stream's final
    // page.
    const std::size_t lastPage = bytes.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    const struct
    {
        const char* name;
        std::size_t size;
        bool cut;
    } cases[] = {
        {"whole.ogg", bytes.size(), false},
        {"half.ogg", bytes.size() / 2, true},
        {"pages.ogg", lastPage, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.Path(c.name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(c.size));
        // The end check reads at most the last kMaxOggPage bytes of the file as written. It must
        // report that the stream ends only for the whole file.
        EXPECT_EQ(OggTailEndsStream(reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                        (c.size > kMaxOggPage ? c.size - kMaxOggPage : 0),
                                    std::min(c.size, kMaxOggPage)),
                  !c.cut);
        // The log is removed, so the check below sees only this case's lines.
        std::filesystem::remove(m_dir.Path("error.log"));
        CSoundMusicOGG music;
        Prepare(music, path);
        ASSERT_EQ(music.Play(false, 0), DS_OK);
        const std::vector<float> decoded = DecodeAsFloat(path);
        // Frames to render: the decoded length rounded down to whole blocks, plus three blocks for
        // the tail and the silence after it.
        const auto frames = std::uint32_t(decoded.size() / 2 / kBlockFrames + 3) * kBlockFrames;
        const std::vector<float> out = Play(music, frames);
        std::vector<float> expected = decoded;
        expected.resize(out.size(), 0.0f);
        ExpectSame(out, expected, out.size(), c.name);
        const std::string log = m_dir.ErrorLog();
        EXPECT_EQ(log.find("Music " + path +
                           " ends in the middle of its stream, as a file cut short does; it plays up to where "
                           "it ends") != std::string::npos,
                  c.cut)
            << log;
        music.Stop();
    }
}

TEST_F(SoundMusicTest, StartsAtThePageThatHoldsTheGivenSample)
{
    const std::string path = Piece("seek.ogg", kRate * 2);
    const std::vector<float> decoded = DecodeAsFloat(path);
    CSoundMusicOGG music;
    Prepare(music, path);
    const std::uint32_t position = kRate; // one second in
    ASSERT_EQ(music.Play(false, position), DS_OK);
    // The position is reported before any render and already lies within half a second below the
    // sample asked for.
    EXPECT_GT(music.GetCurrentPos(), position - kRate / 2);
    const std::vector<float> out = Play(music, kBlockFrames * 3);
    // Where in the piece it starts: at or before the sample asked for.
    std::size_t start = decoded.size();
    for (std::size_t f = 0; f <= position; ++f)
    {
        bool same = true;
        for (std::size_t i = 0; i < 64 && same; ++i)
            same = std::abs(out[i] - decoded[2 * f + i]) <= 1e-4f;
        if (same)
        {
            start = f;
            break;
        }
    }
    ASSERT_LE(start, position);
    EXPECT_GT(start, position - kRate / 2);
    // From that frame on, what was heard must match the decoded piece.
    const std::vector<float> rest(decoded.begin() + static_cast<std::ptrdiff_t>(2 * start), decoded.end());
    ExpectSame(out, rest, out.size(), "from the page");
    music.Stop();
}

TEST_F(SoundMusicTest, MissingFileAndNullNameFail)
{
    CSoundMusicOGG music;
    // A null name is refused outright. A missing file is accepted by SetFileName in Prepare and
    // fails only at Play.
    EXPECT_EQ(music.SetFileName(nullptr), plat::E_FAIL);
    Prepare(music, m_dir.Path("nothing.ogg"));
    EXPECT_EQ(music.Play(true, 0), plat::E_FAIL);
    EXPECT_EQ(music.GetState(), CSoundMusic::kStopped);
    EXPECT_FALSE(music.IsMusicPlayed());
    // The line says why: here the file is missing; below it is no Ogg.
    EXPECT_NE(m_dir.ErrorLog().find("nothing.ogg: No such file or directory"), std::string::npos)
        << m_dir.ErrorLog();
    const std::string text = m_dir.Path("text.ogg");
    // A file that exists but holds no Ogg pages.
    std::ofstream(text) << "no Ogg pages in here";
    CSoundMusicOGG other;
    Prepare(other, text);
    EXPECT_EQ(other.Play(true, 0), plat::E_FAIL);
    EXPECT_NE(m_dir.ErrorLog().find("Error open sound file - " + text + ": not an Ogg Vorbis file"),
              std::string::npos)
        << m_dir.ErrorLog();
}

TEST_F(SoundMusicTest, VolumeSetBeforePlayIsApplied)
{
    const std::string path = Piece("volume.ogg", kRate);
    CSoundMusicOGG music;
    Prepare(music, path);
    // Returns E_FAIL while there is no buffer, yet the value is kept and applied when Play creates
    // one.
    EXPECT_EQ(music.SetVolume(0.5f), plat::E_FAIL); // no buffer yet: stored
    ASSERT_EQ(music.Play(true, 0), DS_OK);
    const std::vector<float> half = Play(music, kBlockFrames * 2);
    // Set back to full before the stop, so the second play runs at 1.0.
    music.SetVolume(1.0f);
    music.Stop();
    ASSERT_EQ(music.Play(true, 0), DS_OK);
    const std::vector<float> full = Play(music, kBlockFrames * 2);
    music.Stop();
    // The heard ratio must be 10^(-512/2000), about 0.555, within 0.01.
    EXPECT_NEAR(CLoopback::Rms(half).left / CLoopback::Rms(full).left, std::pow(10.0, -512 / 2000.0), 0.01);
}

// Stop while the notification thread may be writing, many times over: the
// thread is always ended before the buffer goes.
TEST_F(SoundMusicTest, StopAndPlayAgainWhileTheThreadWorks)
{
    const std::string path = Piece("again.ogg", kBlockFrames * 6);
    CSoundMusicOGG music;
    Prepare(music, path);
    for (int i = 0; i < 20; ++i)
    {
        // Alternates looping and not, and starts i × 100 samples in. The queries below run while
        // the thread may be writing, and every third round sleeps 1 ms to vary the timing.
        ASSERT_EQ(music.Play(i % 2 == 0, static_cast<std::uint32_t>(i * 100)), DS_OK);
        // One block and ten frames, so the cursor has just crossed the first boundary when Stop
        // comes.
        m_loop.Render(kBlockFrames + 10);
        music.GetCurrentPos();
        music.GetPlayDuration();
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        music.Stop();
        EXPECT_FALSE(music.IsMusicPlayed());
    }
}

} // namespace

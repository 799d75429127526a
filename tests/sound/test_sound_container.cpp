// Sound containers and sound objects: WAV and Ogg loading, duplicates,
// parameters, and what is heard.

#include "SoundTestUtil.h"

#include "sound/OggSound.h"
#include "sound/SoundBase.h"
#include "sound/SoundContainer.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

using namespace soundtest;
using namespace plat::ds;

namespace
{

void PutU32(std::string& s, std::uint32_t v)
{
    // Little-endian, lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Chunk(const char* id, const std::string& body)
{
    // A RIFF chunk is a four-byte id, the body size as a 32-bit little-endian number, then the
    // body. No pad byte is added, and every body in these tests has an even size.
    std::string s(id, 4);
    PutU32(s, static_cast<std::uint32_t>(body.size()));
    return s + body;
}

std::string FmtBody(const WaveFormat& f)
{
    // The first 16 bytes of the WaveFormat as they lie in memory become the fmt chunk body.
    return std::string(reinterpret_cast<const char*>(&f), 16);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anyone reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// What vorbisfile makes of the file, for comparison.
std::vector<std::int16_t> DecodeWithVorbisfile(const std::string& path)
{
    std::vector<std::int16_t> out;
    OggVorbis_File vf;
    // A file vorbisfile cannot open gives an empty result.
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    char buffer[4096];
    int link = 0;
    long n = 0;
    // Asks for little-endian, 2-byte, signed samples. n is a byte count, so n / 2 samples are
    // added. The loop ends at 0 (end of file) or a negative error, and ov_read goes on through
    // chained streams.
    while ((n = ov_read(&vf, buffer, sizeof(buffer), 0, 2, 1, &link)) > 0)
    {
        const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
        out.insert(out.end(), s, s + n / 2);
    }
    ov_clear(&vf);
    return out;
}

class SoundContainerTest : public ::testing::Test
{
protected:
    // Every container in these tests plays through the loopback device, so what is heard can be
    // measured.
    void SetUp() override { ASSERT_TRUE(m_base.InitFromDevice(m_loop.Device(), m_loop.Primary())); }

    std::string Wave(const char* name, std::uint16_t channels, std::uint32_t frames, std::uint16_t bits = 16)
    {
        const WaveFormat f = Pcm(channels, bits);
        std::vector<std::int16_t> samples = Tone(frames, channels);
        std::vector<std::uint8_t> bytes(frames * f.blockAlign);
        if (bits == 16)
            std::memcpy(bytes.data(), samples.data(), bytes.size());
        else
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>((samples[i] >> 8) + 128);
        const std::string path = m_dir.Path(name);
        EXPECT_TRUE(WriteWaveFile(path.c_str(), f, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return path;
    }

    std::vector<std::uint8_t> Ogg(std::uint32_t channels, std::uint32_t frames, int serial, double hz = 440.0,
                                  std::uint32_t rate = kRate)
    {
        std::vector<std::int16_t> samples = Tone(frames, channels, hz);
        std::vector<std::uint8_t> bytes;
        // The serial number keeps streams apart when two encodings are joined into one chained
        // file.
        EXPECT_TRUE(EncodeOggVorbis(channels, rate, samples.data(), frames, 0.4f, serial, &bytes));
        return bytes;
    }

    CTempDir m_dir;
    CLoopback m_loop;
    CSoundBase m_base;
};

TEST_F(SoundContainerTest, WaveFilesLoadAndStereoLosesThreeD)
{
    struct Case
    {
        const char* name;
        std::uint16_t channels;
        std::uint16_t bits;
        bool askedFor3D;
        bool is3D;
    };
    const Case cases[] = {
        {"mono16.wav", 1, 16, true, true},
        {"stereo16.wav", 2, 16, true, false},
        {"mono8.wav", 1, 8, false, false},
    };
    for (const Case& c : cases)
    {
        const std::string path = Wave(c.name, c.channels, 1001, c.bits);
        CSoundContainer2 container;
        container.Init(&m_base, c.askedFor3D);
        ASSERT_TRUE(container.LoadFromFile(path.c_str())) << c.name;
        // The size is frames × channels × bytes per sample: 1001 × 2 × 2 = 4004 for stereo16, and
        // 1001 for mono8.
        EXPECT_EQ(container.GetDataSize(), 1001u * c.channels * c.bits / 8) << c.name;
        EXPECT_EQ(container.IsMono(), c.channels == 1) << c.name;
        EXPECT_EQ(container.Is3D(), c.is3D) << c.name;
        auto* object = static_cast<CSoundObject2*>(container.GetSoundObject());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetBuffer3D() != nullptr, c.is3D) << c.name;
        EXPECT_STREQ(container.GetFileName(), path.c_str());
    }
}

TEST_F(SoundContainerTest, DamagedSoundFilesFailWithAReason)
{
    const WaveFormat pcm = Pcm(1);
    WaveFormat adpcm = pcm;
    // A format tag other than PCM's, so only the tag makes this case fail.
    adpcm.formatTag = 2;
    const std::string data(200, '\x10');
    const std::vector<std::uint8_t> ogg = Ogg(1, 4000, 1);
    const std::string oggBytes(ogg.begin(), ogg.end());
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"compressed", Chunk("RIFF", "WAVE" + Chunk("fmt ", FmtBody(adpcm)) + Chunk("data", data)),
         "is not PCM"},
        {"not WAVE", Chunk("RIFF", "AVI " + Chunk("fmt ", FmtBody(pcm))), "not WAVE"},
        {"no fmt", Chunk("RIFF", "WAVE" + Chunk("data", data)), "no \"fmt \" chunk"},
        {"short fmt", Chunk("RIFF", "WAVE" + Chunk("fmt ", FmtBody(pcm).substr(0, 12)) + Chunk("data", data)),
         "shorter than 16"},
        {"no data", Chunk("RIFF", "WAVE" + Chunk("fmt ", FmtBody(pcm))), "no \"data\" chunk"},
        {"data past end",
         (Chunk("RIFF", "WAVE" + Chunk("fmt ", FmtBody(pcm)) + Chunk("data", data))).substr(0, 150),
         "past the end"},
        {"empty data", Chunk("RIFF", "WAVE" + Chunk("fmt ", FmtBody(pcm)) + Chunk("data", "")),
         "no sound buffer"},
        {"other kind", "ID3 and some mp3 bytes here", "neither RIFF WAVE nor Ogg"},
        {"too short", "RI", "too short"},
        {"Ogg cut in its headers", "", "ends inside its headers"},
        // A read of 4096 bytes without a page is no Ogg.
        {"stray bytes before a chained stream", oggBytes + std::string(20000, 'x') + oggBytes,
         "no Ogg page found"},
    };
    for (const Case& c : cases)
    {
        std::string bytes = c.bytes;
        // The case with no bytes gets the first 100 bytes of a real Ogg file, which end inside its
        // headers.
        if (bytes.empty()) bytes.assign(reinterpret_cast<const char*>(ogg.data()), 100);
        // Every case rewrites the same path before a fresh container loads it.
        const std::string path = m_dir.Path("bad.snd");
        WriteFile(path, bytes);
        CSoundContainer2 container;
        container.Init(&m_base, true);
        EXPECT_FALSE(container.LoadFromFile(path.c_str())) << c.what;
        // A failed load must leave no data and hand out no sound object.
        EXPECT_EQ(container.GetDataSize(), 0u) << c.what;
        EXPECT_EQ(container.GetSoundObject(), nullptr) << c.what;
        EXPECT_NE(m_dir.ErrorLog().find(c.logged), std::string::npos) << c.what << "\n" << m_dir.ErrorLog();
    }
    CSoundContainer2 container;
    container.Init(&m_base, false);
    EXPECT_FALSE(container.LoadFromFile(m_dir.Path("missing.wav").c_str()));
    EXPECT_NE(m_dir.ErrorLog().find("missing.wav cannot be opened"), std::string::npos);
    plat::ds::WaveFormat format;
    std::vector<std::uint8_t> samples;
    // DecodeOggSound on its own also logs the system's error text for a file that cannot be
    // opened.
    EXPECT_FALSE(DecodeOggSound(m_dir.Path("missing.ogg").c_str(), 1024, &format, &samples));
    EXPECT_NE(m_dir.ErrorLog().find("missing.ogg cannot be opened: No such file or directory"), std::string::npos)
        << m_dir.ErrorLog();
}

TEST_F(SoundContainerTest, OggIsDecodedWholeAcrossChainedStreams)
{
    const std::vector<std::uint8_t> first = Ogg(2, 30000, 1, 440.0);
    const std::vector<std::uint8_t> second = Ogg(2, 12345, 2, 660.0);
    ASSERT_TRUE(WriteBytes(m_dir.Path("one.ogg").c_str(), first));
    std::vector<std::uint8_t> chained = first;
    chained.insert(chained.end(), second.begin(), second.end());
    ASSERT_TRUE(WriteBytes(m_dir.Path("two.ogg").c_str(), chained));

    for (const char* name : {"one.ogg", "two.ogg"})
    {
        const std::string path = m_dir.Path(name);
        WaveFormat format;
        std::vector<std::uint8_t> pcm;
        // The second file is the first with a second stream, of another length and pitch,
        // appended, so a decode that stopped at the first stream would fail the size check.
        ASSERT_TRUE(DecodeOggSound(path.c_str(), CSoundContainer2::kDecodeBufferSize, &format, &pcm)) << name;
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.samplesPerSec, kRate);
        EXPECT_EQ(format.blockAlign, 4);
        // Every stream, one after the other, as vorbisfile reads them (ours
        // scales by 32767 and truncates, vorbisfile by 32768 and rounds).
        const std::vector<std::int16_t> reference = DecodeWithVorbisfile(path);
        // pcm holds bytes and the reference holds 16-bit samples, hence the factor 2.
        ASSERT_EQ(pcm.size(), reference.size() * 2) << name;
        const auto* s = reinterpret_cast<const std::int16_t*>(pcm.data());
        int worst = 0;
        for (std::size_t i = 0; i < reference.size(); ++i)
            worst = std::max(worst, std::abs(int(s[i]) - int(reference[i])));
        EXPECT_LE(worst, 2) << name;

        CSoundContainer2 container;
        container.Init(&m_base, true);
        ASSERT_TRUE(container.LoadFromFile(path.c_str())) << name;
        EXPECT_EQ(container.GetDataSize(), pcm.size());
        // A stereo Ogg is never 3D, even when 3D was asked for.
        EXPECT_FALSE(container.Is3D());
    }
}

TEST_F(SoundContainerTest, OggFormatChangesAndOverlongSoundsAreHandled)
{
    // A chained stream in another format ends the sound: the first plays,
    // also when the later one is in a format no stream could be played in.
    WaveFormat format;
    std::vector<std::uint8_t> mono, pcm;
    ASSERT_TRUE(WriteBytes(m_dir.Path("mono.ogg").c_str(), Ogg(1, 5000, 1)));
    ASSERT_TRUE(DecodeOggSound(m_dir.Path("mono.ogg").c_str(), 1 << 23, &format, &mono));
    for (const std::uint32_t channels : {2u, 3u})
    {
        std::vector<std::uint8_t> mixed = Ogg(1, 5000, 1);
        std::vector<std::uint8_t> other = Ogg(2, 5000, 2);
        // Three channels (no writer here makes them): the identification
        // header, alone on the stream's first page, says so, and the page's
        // checksum is made again.
        ogg_page page{};
        page.header = other.data();
        // An Ogg page header is 27 fixed bytes plus one segment-table byte per segment, and byte
        // 26 holds the segment count; the body is as long as the segment-table entries add up to.
        page.header_len = 27 + other[26];
        page.body = other.data() + page.header_len;
        for (int i = 0; i < other[26]; ++i)
            page.body_len += other[std::size_t(27 + i)];
        // The Vorbis identification packet starts with the type byte and "vorbis", then a 4-byte
        // version, so byte 11 is its channel count.
        ASSERT_EQ(std::memcmp(page.body, "\x01vorbis", 7), 0);
        page.body[11] = std::uint8_t(channels);
        // Changing a byte breaks the page's CRC, so it is set again; without this the page would
        // be rejected as corrupt instead of being read as three channels.
        ogg_page_checksum_set(&page);
        mixed.insert(mixed.end(), other.begin(), other.end());
        ASSERT_TRUE(WriteBytes(m_dir.Path("mixed.ogg").c_str(), mixed));
        ASSERT_TRUE(DecodeOggSound(m_dir.Path("mixed.ogg").c_str(), 1 << 23, &format, &pcm)) << channels;
        EXPECT_EQ(format.channels, 1);
        // Only the first, mono stream is decoded, exactly as when it stands alone.
        EXPECT_EQ(pcm, mono) << channels;
        EXPECT_NE(m_dir.ErrorLog().find("a chained stream has " + std::to_string(channels) + " channels"),
                  std::string::npos);
    }

    // A sound longer than the decode buffer is cut at the buffer's end.
    ASSERT_TRUE(WriteBytes(m_dir.Path("long.ogg").c_str(), Ogg(1, 20000, 3)));
    // 10001 bytes is cut down to whole 2-byte mono frames: 10000 bytes, that is 5000 frames.
    ASSERT_TRUE(DecodeOggSound(m_dir.Path("long.ogg").c_str(), 10001, &format, &pcm));
    EXPECT_EQ(pcm.size(), 10000u);
    EXPECT_NE(m_dir.ErrorLog().find("is longer than 10001 bytes"), std::string::npos);
}

TEST_F(SoundContainerTest, ThirtyObjectsAtMostAndFreedOnesComeBack)
{
    const std::string path = Wave("mono.wav", 1, 2000);
    CSoundContainer2 container;
    container.Init(&m_base, true);
    ASSERT_TRUE(container.LoadFromFile(path.c_str()));
    std::vector<ISoundObject*> objects;
    for (int i = 0; i < CSoundContainer2::kMaxObjects; ++i)
    {
        objects.push_back(container.GetSoundObject());
        ASSERT_NE(objects.back(), nullptr) << i;
    }
    // CSoundContainer2::kMaxObjects objects were handed out, and the next request gets none.
    EXPECT_EQ(container.GetSoundObject(), nullptr); // the 31st
    EXPECT_EQ(container.GetObjectCount(), 30);
    container.FreeSoundObject(objects[7]);
    // A freed object is handed out again as the same pointer.
    EXPECT_EQ(container.GetSoundObject(), objects[7]);
}

TEST_F(SoundContainerTest, ObjectParametersFollowTheirRules)
{
    const std::string path = Wave("mono.wav", 1, 2000);
    CSoundContainer2 container;
    container.Init(&m_base, true);
    ASSERT_TRUE(container.LoadFromFile(path.c_str()));
    // Setting distances on the container does not count as setting them on an object, as the
    // GetDistance check below shows.
    ASSERT_TRUE(container.SetDistance(10.0f, 100.0f));
    auto* object = static_cast<CSoundObject2*>(container.GetSoundObject());
    ASSERT_NE(object, nullptr);

    object->SetVolume(0.5f);
    // A volume above 1 is ignored and the previous 0.5 stays.
    object->SetVolume(1.5f); // ignored
    EXPECT_FLOAT_EQ(object->GetVolume(), 0.5f);

    float minDistance = -7.0f;
    float maxDistance = -8.0f;
    object->GetDistance(&minDistance, &maxDistance); // never set: untouched
    EXPECT_EQ(minDistance, -7.0f);
    EXPECT_EQ(maxDistance, -8.0f);

    // minDistance 10: moves shorter than sqrt(0.1) = 0.316 are not sent.
    const float start[3] = {5.0f, 0.0f, 0.0f};
    ASSERT_TRUE(object->SetPosition(start));
    const float small[3] = {5.3f, 0.0f, 0.0f};
    ASSERT_TRUE(object->SetPosition(small));
    Vector3 sent;
    ASSERT_EQ(object->GetBuffer3D()->GetPosition(&sent), DS_OK);
    EXPECT_EQ(sent.x, 5.0f);
    const float enough[3] = {5.33f, 0.0f, 0.0f};
    // The comparison is against the last position sent, still 5.0: 5.3 was 0.3 away and held back,
    // while 5.33 is 0.33 away and is sent.
    ASSERT_TRUE(object->SetPosition(enough));
    ASSERT_EQ(object->GetBuffer3D()->GetPosition(&sent), DS_OK);
    EXPECT_EQ(sent.x, 5.33f);
}

TEST_F(SoundContainerTest, HalfVolumeSoundsAtTheVolumeLawsLevel)
{
    const std::string path = Wave("stereo.wav", 2, 44100);
    CSoundContainer2 container;
    container.Init(&m_base, false);
    ASSERT_TRUE(container.LoadFromFile(path.c_str()));
    ISoundObject* object = container.GetSoundObject();
    ASSERT_TRUE(object->Play(true));
    // The first 1024 frames after each change are discarded, so the level is measured only after
    // the change has taken effect.
    m_loop.Render(1024);
    const double full = CLoopback::Rms(m_loop.Render(8192)).left;
    ASSERT_GT(full, 0.1);
    object->SetVolume(0.5f);
    m_loop.Render(1024);
    const double half = CLoopback::Rms(m_loop.Render(8192)).left;
    EXPECT_NEAR(half / full, VolumeToGain(VolumeToDecibels(0.5f)), 0.02);
    // The same expected ratio as a plain number, about 0.555.
    EXPECT_NEAR(half / full, std::pow(10.0, -512 / 2000.0), 0.02);
}

TEST_F(SoundContainerTest, ALostBufferIsGivenUpAfterBoundedRetries)
{
    const std::string path = Wave("mono.wav", 1, 2000);
    CSoundContainer2 container;
    container.Init(&m_base, false);
    ASSERT_TRUE(container.LoadFromFile(path.c_str()));
    ISoundObject* object = container.GetSoundObject();
    m_loop.Device()->SimulateBufferLoss(true);
    // With the buffer kept lost, Play gives up after its retries, keeps DSERR_BUFFERLOST as its
    // last result and logs the failure.
    EXPECT_FALSE(object->Play(false));
    EXPECT_EQ(object->GetLastResult(), DSERR_BUFFERLOST);
    EXPECT_NE(m_dir.ErrorLog().find("cannot be restored"), std::string::npos);
    m_loop.Device()->SimulateBufferLoss(false);
    // Once the loss is lifted, the same object plays again.
    EXPECT_TRUE(object->Play(false));
}

} // namespace

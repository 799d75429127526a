// The music manager with fake pieces and a manual clock; one run with the
// real fade thread and streamed pieces.

#include "SoundTestUtil.h"

#include "foundation/ClassFactory.h"
#include "sound/MusicManager.h"
#include "sound/SoundModule.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace soundtest;

namespace
{

// A piece that does what it is told and remembers it.
class CFakeMusic : public IMusic
{
public:
    // s_Lock is taken by the fake's own methods and by Piece(), so the manager's threads and the
    // test thread do not race on s_Made or on a fake's play state and volume.
    static std::mutex s_Lock;
    // s_Made finds the live fake for a file name: SetFileName adds the entry and the destructor
    // erases it, so Piece() gives nullptr for a piece the manager has not created or has already
    // destroyed; a second fake with the same name replaces the first entry.
    static std::map<std::string, CFakeMusic*> s_Made; // by file name
    // GetLength reports this value for every fake, so one assignment sets the length of all pieces
    // that a test creates afterwards; SetUp puts it back to 100 so a test that changes it does not
    // carry over.
    static float s_fLength;

    // Erasing under the lock keeps Piece() from ever handing out a fake that has been deleted.
    ~CFakeMusic() override
    {
        std::lock_guard lock(s_Lock);
        s_Made.erase(m_name);
    }
    CGuidKey GetGUID() const override
    {
        // The key is built from the same two parts as the name the class factory is given in
        // SetUp.
        CGuidKey key;
        MakeGuidKeyConcat(&key, "IGUID_", "IMusic");
        return key;
    }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    plat::HResult SetFileName(const char* name) override
    {
        // A null name fails before anything is recorded, so such a fake never appears in s_Made.
        if (!name) return plat::E_FAIL;
        m_name = name;
        std::lock_guard lock(s_Lock);
        s_Made[m_name] = this;
        return plat::S_OK;
    }
    void SetDevice(plat::ds::Device*) override {}
    plat::HResult Play(bool loop, std::uint32_t position) override
    {
        std::lock_guard lock(s_Lock);
        // A fake set to fail returns before touching its state, so a failed start changes neither
        // m_nPlays nor m_bPlaying.
        if (m_bFailPlay) return plat::E_FAIL;
        m_bPlaying = true;
        m_nState = 1;
        m_bLoop = loop;
        m_nStartedAt = position;
        // m_nPlays counts real starts, which lets tests tell a restart from a request the manager
        // turned down.
        ++m_nPlays;
        return plat::S_OK;
    }
    void Stop() override
    {
        std::lock_guard lock(s_Lock);
        // State 2 is the value a fresh fake and End also use, and 1 is the value Play sets, so
        // GetState gives 1 only while playing.
        m_bPlaying = false;
        m_nState = 2;
        // m_nStops counts only stops made by the manager.
        ++m_nStops;
    }
    // The position is whatever the test planted in m_nPosition; the pause tests read it back from
    // the manager's pause records.
    std::uint32_t GetCurrentPos() override { return m_nPosition; }
    bool IsMusicPlayed() override
    {
        std::lock_guard lock(s_Lock);
        return m_bPlaying;
    }
    int GetState() override
    {
        std::lock_guard lock(s_Lock);
        return m_nState;
    }
    plat::HResult SetVolume(float volume) override
    {
        std::lock_guard lock(s_Lock);
        m_fVolume = volume;
        return plat::S_OK;
    }
    float GetVolume() override
    {
        std::lock_guard lock(s_Lock);
        return m_fVolume;
    }
    float GetLength() override { return s_fLength; }
    float GetPlayDuration() override { return 0.0f; }
    plat::HResult PreLoad(std::uint32_t) override { return plat::S_OK; }
    void Unload(bool) override {}
    void LoadBlock() override {}

    // The piece has run out by itself.
    void End()
    {
        std::lock_guard lock(s_Lock);
        m_bPlaying = false;
        // Unlike Stop, m_nStops is left alone, so a piece that ended by itself can be told apart
        // from one that was stopped.
        m_nState = 2;
    }

    std::string m_name;
    bool m_bPlaying = false;
    // Starts as stopped, the same state Stop and End leave behind.
    int m_nState = 2;
    bool m_bLoop = false;
    bool m_bFailPlay = false;
    std::uint32_t m_nStartedAt = 0;
    std::uint32_t m_nPosition = 0;
    int m_nPlays = 0;
    int m_nStops = 0;
    // Full volume until the manager sets it; the fade tests watch this value change step by step.
    float m_fVolume = 1.0f;
};

std::mutex CFakeMusic::s_Lock;
std::map<std::string, CFakeMusic*> CFakeMusic::s_Made;
float CFakeMusic::s_fLength = 100.0f;

// Registered in SetUp as the factory for g_IMusicClass, so every piece a MusicManagerTest manager
// creates is a CFakeMusic.
IBaseInterface* CreateFake()
{
    return new CFakeMusic;
}

// Manual clock in milliseconds, read by the manager through ManualTick once SetTickFunction is
// called; time moves only when Step adds to it.
std::uint32_t g_uNow = 1000;
std::uint32_t ManualTick()
{
    return g_uNow;
}

class MusicManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassFactory(&g_IMusicClass, &CreateFake, "IGUID_IMusic");
        CFakeMusic::s_fLength = 100.0f;
        WriteIniDatabase(kMusicSection, {{"MUS_A", {{"Filename", "a.ogg"}, {"TYPE", "1"}}},
                                         {"MUS_B", {{"Filename", "b.ogg"}, {"TYPE", "2"}}},
                                         {"MUS_C", {{"Filename", "c.ogg"}}},
                                         {"MUS_D", {{"Filename", "d.ogg"}}},
                                         {"MUS_E", {{"Filename", "e.ogg"}}},
                                         {"MUS_F", {{"Filename", "f.ogg"}}}});
        ASSERT_TRUE(OpenIniDatabase());
        m_music = std::make_unique<CMusicMng>(false);
        ASSERT_TRUE(m_music->Init(kMusicSection));
        // g_uNow is global, so each test starts the clock again at 1000 instead of where the last
        // test left it.
        g_uNow = 1000;
        m_music->SetTickFunction(&ManualTick);
        m_music->Run(); // the first step counts no time
    }

    void TearDown() override
    {
        // Order: the manager first, then the database it was initialised from, and then the sound
        // classes registered again for tests that use them, such as the thread test.
        m_music.reset();
        g_ResourceDB.Done();
        RegisterSoundClasses();
    }

    void Step(float seconds)
    {
        // Seconds are rounded to whole milliseconds: 0.5 becomes 500 and 4.9 becomes 4900. One Run
        // then sees the whole interval as a single step.
        g_uNow += static_cast<std::uint32_t>(seconds * 1000.0f + 0.5f);
        m_music->Run();
    }

    CFakeMusic* Piece(const char* file)
    {
        // The lock is needed because the manager may create or destroy fakes on another thread.
        std::lock_guard lock(CFakeMusic::s_Lock);
        auto it = CFakeMusic::s_Made.find(file);
        return it == CFakeMusic::s_Made.end() ? nullptr : it->second;
    }

    // Ids come from the manager's FindName; tests also pass raw values such as 99 and -1 that no
    // entry has.
    int Id(const char* name) { return m_music->FindName(name); }

    CTempDir m_dir;
    std::unique_ptr<CMusicMng> m_music;
};

TEST_F(MusicManagerTest, PlaysOncePerRequestAndRestartsAnEndedPiece)
{
    EXPECT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, true, 0.0f));
    CFakeMusic* a = Piece("a.ogg");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(m_music->PlayMusic(Id("MUS_A"), 0.0f, true, 0.0f)); // already playing
    EXPECT_EQ(a->m_nPlays, 1);
    // End marks the piece as finished without the manager stopping it, so the next request for the
    // same id is a second real start.
    a->End();
    EXPECT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, true, 0.0f));
    EXPECT_EQ(a->m_nPlays, 2);
    // With six entries, 99 is out of range and -1 is refused as well.
    EXPECT_FALSE(m_music->PlayMusic(99, 0.0f, true, 0.0f));
    EXPECT_FALSE(m_music->PlayMusic(-1, 0.0f, true, 0.0f));

    // Off, or at volume 0: nothing starts, nothing stops.
    m_music->EnableMusic(false);
    EXPECT_FALSE(m_music->PlayMusic(Id("MUS_B"), 0.0f, true, 0.0f));
    m_music->EnableMusic(true);
    // At volume 0 the playing piece is set silent but keeps playing, and the stop and pause
    // requests that follow do nothing, as the next three checks show.
    m_music->SetVolume(0.0f);
    EXPECT_EQ(a->m_fVolume, 0.0f); // silent, still playing
    m_music->StopMusic(0.0f);
    m_music->Pause(true, 0.0f);
    EXPECT_TRUE(a->m_bPlaying);
    EXPECT_EQ(m_music->GetPauseCount(), 0);
    // Raising the volume again reaches the piece that is still playing.
    m_music->SetVolume(0.8f);
    EXPECT_FLOAT_EQ(a->m_fVolume, 0.8f);
}

TEST_F(MusicManagerTest, FadesAreLinearInTime)
{
    // A 4 s fade-in from 0: the volume rises by 0.25 for each simulated second.
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 4.0f, true, 0.0f));
    CFakeMusic* a = Piece("a.ogg");
    EXPECT_EQ(a->m_fVolume, 0.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(a->m_fVolume, 0.25f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(a->m_fVolume, 0.5f);

    // Halfway through the fade-in: the fade-out starts at half volume.
    m_music->StopMusic(2.0f);
    // As soon as a fade-out begins, the manager reports no current music (-1).
    EXPECT_TRUE(m_music->IsStopping());
    EXPECT_EQ(m_music->GetCurrentMusic(), -1);
    // The fade-out falls at the full 2 s rate, so from 0.5 it needs 1 s: 0.25 after 0.5 s and
    // silent after 1 s, when the piece is stopped.
    Step(0.5f);
    EXPECT_FLOAT_EQ(a->m_fVolume, 0.25f); // 0.5 s left of 2 s
    Step(0.5f);
    EXPECT_FALSE(a->m_bPlaying);
    EXPECT_FALSE(m_music->IsStopping());

    // A second stop during a fade-out stops the first piece at once.
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_B"), 0.0f, true, 0.0f));
    CFakeMusic* b = Piece("b.ogg");
    // B starts at full volume, so after 1 s of a 2 s fade it is at 0.5; starting C and stopping it
    // while B is still fading then cuts B off.
    m_music->StopMusic(2.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(b->m_fVolume, 0.5f);
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_C"), 0.0f, true, 0.0f));
    m_music->StopMusic(2.0f);
    EXPECT_FALSE(b->m_bPlaying);
}

TEST_F(MusicManagerTest, APieceTakenBackFromItsFadeOutFadesInFromThere)
{
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, true, 0.0f));
    CFakeMusic* a = Piece("a.ogg");
    m_music->StopMusic(4.0f);
    // A's 4 s fade-out loses 0.25 per second.
    Step(1.0f); // 3 of 4 s left: volume 0.75
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_B"), 0.0f, true, 0.0f));
    CFakeMusic* b = Piece("b.ogg");
    // Taking A back keeps its volume of 0.75 and fades in the remaining 0.25 at the 2 s full-range
    // rate, which takes 0.5 s, as the last step checks. A is still restarted from position 0, and
    // B is stopped.
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 2.0f, true, 0.0f));
    EXPECT_FLOAT_EQ(a->m_fVolume, 0.75f); // fadeInTime = 2 x 3 / 4
    EXPECT_EQ(a->m_nPlays, 2);            // from its beginning again
    EXPECT_EQ(a->m_nStartedAt, 0u);
    EXPECT_FALSE(b->m_bPlaying); // what played is not left playing
    Step(0.5f);
    EXPECT_FLOAT_EQ(a->m_fVolume, 1.0f);
}

TEST_F(MusicManagerTest, SilencesCountDown)
{
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, true, 0.0f));
    // A silence stops the current piece, and the manager reports -2 while it lasts.
    m_music->SetSilence(5.0f);
    EXPECT_FALSE(Piece("a.ogg")->m_bPlaying);
    EXPECT_TRUE(m_music->IsSilence());
    EXPECT_EQ(m_music->GetCurrentMusic(), -2);
    Step(4.9f);
    EXPECT_EQ(m_music->GetCurrentMusic(), -2);
    // After 5.1 s in total, the 5 s silence is over and the manager reports -1 again.
    Step(0.2f);
    EXPECT_EQ(m_music->GetCurrentMusic(), -1);
    EXPECT_FALSE(m_music->IsSilence());

    // A silence paused and resumed keeps the seconds it had left.
    m_music->SetSilence(3.0f);
    Step(1.0f);
    m_music->Pause(true, 0.0f);
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_B"), 0.0f, true, 0.0f));
    m_music->Pause(false, 0.0f);
    EXPECT_EQ(m_music->GetCurrentMusic(), -2);
    EXPECT_FLOAT_EQ(m_music->GetSilence(), 2.0f);
    EXPECT_FALSE(Piece("b.ogg")->m_bPlaying);
}

TEST_F(MusicManagerTest, PauseStackKeepsFiveAndResumesWherePiecesStopped)
{
    const char* names[] = {"MUS_A", "MUS_B", "MUS_C", "MUS_D", "MUS_E", "MUS_F"};
    const char* files[] = {"a.ogg", "b.ogg", "c.ogg", "d.ogg", "e.ogg", "f.ogg"};
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(m_music->PlayMusic(Id(names[i]), 0.0f, false, 0.0f));
        // Each piece gets a known position, 1000 for A up to 6000 for F, so the pause records show
        // which piece each one belongs to.
        Piece(files[i])->m_nPosition = 1000u * (i + 1);
        m_music->Pause(true, 0.0f); // immediate: the position is kept too
    }
    EXPECT_EQ(m_music->GetPauseCount(), 5); // the sixth is lost
    // Record 4 is the fifth kept piece, E, at 5000, so F is the one that was not kept.
    EXPECT_EQ(m_music->GetPauseRecord(4).id, Id("MUS_E"));
    EXPECT_EQ(m_music->GetPauseRecord(4).position, 5000u);

    // Resuming takes the latest record: E restarts at its kept 5000 and fades in from volume 0
    // over 1 s.
    m_music->Pause(false, 1.0f);
    CFakeMusic* e = Piece("e.ogg");
    EXPECT_TRUE(e->m_bPlaying);
    EXPECT_EQ(e->m_nStartedAt, 5000u);
    EXPECT_EQ(e->m_fVolume, 0.0f); // fading in
    EXPECT_EQ(m_music->GetCurrentMusic(), Id("MUS_E"));

    // With a fade the position is taken when the fade-out ends.
    e->m_nPosition = 7777;
    // The record exists at once but its position stays 0 until the 1 s fade-out ends; the 1.5 s
    // step covers the fade, and the record then holds 7777.
    m_music->Pause(true, 1.0f);
    EXPECT_EQ(m_music->GetPauseRecord(4).position, 0u);
    Step(1.5f);
    EXPECT_EQ(m_music->GetPauseRecord(4).position, 7777u);

    // Five immediate resumes empty the stack, and the last one restarts A at its kept 1000.
    for (int i = 0; i < 5; ++i)
        m_music->Pause(false, 0.0f);
    EXPECT_EQ(m_music->GetPauseCount(), 0);
    EXPECT_EQ(Piece("a.ogg")->m_nStartedAt, 1000u);
    m_music->Pause(false, 0.0f); // empty: nothing
    EXPECT_EQ(m_music->GetCurrentMusic(), Id("MUS_A"));
}

// A screen pauses the world's piece with a fade and plays its own; a second
// pause comes before the first fade is over (the pause menu opened at
// once): the world's piece stops there and keeps its place, and after both
// resumes it goes on from it.
TEST_F(MusicManagerTest, APiecePausedAgainInsideItsFadeOutResumesWhereItStopped)
{
    // The world piece is at 4321 when its 2 s fade-out starts; the screen piece fades in over 2 s
    // at the same time.
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, false, 0.0f));
    CFakeMusic* world = Piece("a.ogg");
    world->m_nPosition = 4321;
    m_music->Pause(true, 2.0f);
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_B"), 2.0f, true, 0.0f));
    CFakeMusic* screen = Piece("b.ogg");
    Step(1.0f);
    ASSERT_TRUE(world->m_bPlaying) << "the first fade is still going";
    screen->m_nPosition = 55;
    // This second pause comes 1 s into the world piece's fade, which cuts the world piece off at
    // once; its record keeps 4321 and the screen piece gets record 1.
    m_music->Pause(true, 0.5f);
    EXPECT_FALSE(world->m_bPlaying);
    ASSERT_EQ(m_music->GetPauseCount(), 2);
    EXPECT_EQ(m_music->GetPauseRecord(0).position, 4321u);
    // The screen piece's 0.5 s fade-out ends within this step, so only now does its record take
    // position 55.
    Step(1.0f);
    EXPECT_EQ(m_music->GetPauseRecord(1).position, 55u);

    // Resumes are taken latest first: first the screen piece from 55, then, after it is stopped,
    // the world piece from 4321.
    m_music->Pause(false, 0.5f);
    EXPECT_EQ(screen->m_nStartedAt, 55u);
    m_music->StopMusic(0.5f);
    m_music->Pause(false, 2.0f);
    EXPECT_EQ(m_music->GetCurrentMusic(), Id("MUS_A"));
    EXPECT_EQ(world->m_nStartedAt, 4321u);
}

TEST_F(MusicManagerTest, NonLoopingPieceFadesOutItsEndMargin)
{
    // With a margin of 10 on a 10.2 s piece, the end fade is due about 0.2 s after the start. The
    // loop waits in real time for the manager's own thread to begin it, up to 10 s.
    CFakeMusic::s_fLength = 10.2f;
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_A"), 0.0f, false, 10.0f));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_music->IsStopping() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(m_music->IsStopping());
    EXPECT_EQ(m_music->GetCurrentMusic(), -1);
    // The manual clock then drives the 10 s fade: 5 s in, the volume is 0.5.
    Step(5.0f);
    EXPECT_FLOAT_EQ(Piece("a.ogg")->m_fVolume, 0.5f);

    // A piece stopped before its margin releases its waiting thread, and a
    // waiting thread still running when the manager goes is waited for.
    CFakeMusic::s_fLength = 1000.0f;
    // Margins of 5 s on 1000 s pieces are far away, so the reset must end their waits early, in
    // well under the 5 s the check allows.
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_B"), 0.0f, false, 5.0f));
    m_music->StopMusic(0.0f);
    ASSERT_TRUE(m_music->PlayMusic(Id("MUS_C"), 0.0f, false, 5.0f));
    const auto started = std::chrono::steady_clock::now();
    m_music.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// The real thing: the fade thread, waiting threads and streamed pieces on a
// loopback device, driven from this thread at the same time.
TEST(MusicManagerThreads, FadeThreadAndCallersShareTheManager)
{
    CTempDir dir;
    CLoopback loop;
    // Half a second of stereo tone, written to two Ogg files that the real manager streams.
    const std::vector<std::int16_t> s = Tone(kRate / 2, 2);
    for (const char* name : {"a.ogg", "b.ogg"})
        ASSERT_TRUE(WriteOggVorbisFile(dir.Path(name).c_str(), 2, kRate, s.data(), kRate / 2, 0.3f, 5));
    WriteIniDatabase(kMusicSection, {{"MUS_A", {{"Filename", "a.ogg"}}}, {"MUS_B", {{"Filename", "b.ogg"}}}});
    ASSERT_TRUE(OpenIniDatabase());
    // The real sound classes replace any fake, so the manager here plays actual streamed pieces.
    RegisterSoundClasses();
    {
        CMusicMng music;
        ASSERT_TRUE(music.Init(kMusicSection));
        music.SetSoundDevice(loop.Device());
        for (int i = 0; i < 40; ++i)
        {
            // Ids 0 and 1 alternate, every third request loops, and pauses, resumes and stops are
            // mixed in. The 3 ms sleeps give the fade thread time to run alongside these calls.
            music.PlayMusic(i % 2, 0.05f, i % 3 == 0, 0.2f);
            loop.Render(2000);
            music.SetVolume(0.5f + 0.01f * i);
            if (i % 4 == 0) music.Pause(true, 0.02f);
            if (i % 4 == 2) music.Pause(false, 0.02f);
            if (i % 5 == 0) music.StopMusic(0.03f);
            music.GetMusicTime();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        music.PlayMusic(0, 0.0f, true, 0.0f);
        // The first 4000 frames are rendered and discarded; the next 4000 must carry audible sound
        // from piece 0.
        loop.Render(4000);
        EXPECT_GT(CLoopback::Rms(loop.Render(4000)).left, 0.01);
        EXPECT_TRUE(music.IsPlayed(0));
    }
    // The database is closed only after the block has destroyed the manager.
    g_ResourceDB.Done();
}

} // namespace

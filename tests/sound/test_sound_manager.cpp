// The sound manager: the sound table, playing by entry, the sound sources
// and their per-frame update, rendered through a loopback device.

#include "SoundTestUtil.h"
#include "foundation/AssetMisses.h"

#include "platform/Time.h"
#include "sound/SoundContainer.h"
#include "sound/SoundManager.h"

#include <cfloat>
#include <cstring>
#include <set>

using namespace soundtest;

namespace
{

// Clock the manager reads through ManualTick. Only Frame moves it, so fades and removals advance
// by exact steps. SetUp puts it back to 1000 because it is a namespace global that outlives each
// test.
std::uint32_t g_uNow = 1000;
// Given to SetTickFunction in SetUp. It returns g_uNow unchanged, so every read within one update
// sees the same time.
std::uint32_t ManualTick()
{
    return g_uNow;
}

// Listener pose used in SetUp: at the origin, looking along +z with +y up. kFront is the point one
// unit straight ahead.
const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kFront[3] = {0.0f, 0.0f, 1.0f};
const float kTop[3] = {0.0f, 1.0f, 0.0f};

class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mono tones (3-D) of one second, a short one-shot, a stereo one.
        WriteTone("tone.wav", 1, 44100);
        // 2205 frames at 44100 a second make 50 ms. That is why three 40 ms frames after the first
        // are enough for the one-shot test to see this sound end.
        WriteTone("short.wav", 1, 2205);
        WriteTone("stereo.wav", 2, 44100);
        // The key has 29 characters, so its ".01" synonym has 32. The table test expects no
        // synonym counted for this key, although that record is listed.
        const std::string longKey(29, 'L');
        // Twelve records, the count GetTableSize reports. Each gives file, 3DSOUND and MINDIST,
        // and SND_LOUD8 alone sets VOLUME. SND_K.04 follows a gap after .02, SND_ZERO has MINDIST
        // 0, and SND_MISSING names a file that is never written.
        WriteIniDatabase(kSoundSection, {
                                            Entry("SND_K", "tone.wav", "1", "2"),
                                            Entry("SND_K.01", "tone.wav", "1", "2"),
                                            Entry("SND_K.02", "tone.wav", "1", "2"),
                                            Entry("SND_K.04", "tone.wav", "1", "2"),
                                            Entry(longKey, "tone.wav", "1", "2"),
                                            Entry(longKey + ".01", "tone.wav", "1", "2"),
                                            Entry("SND_NEAR", "tone.wav", "1", "1"),
                                            Entry("SND_ZERO", "tone.wav", "1", "0"),
                                            Entry("SND_SHORT", "short.wav", "0", "1"),
                                            Entry("SND_LOUD8", "tone.wav", "1", "1", "0.8"),
                                            Entry("SND_MISSING", "missing.wav", "1", "1"),
                                            Entry("SND_STEREO", "stereo.wav", "0", "1"),
                                        });
        // Opened before InitMngr, which is given the section name the records were written under.
        ASSERT_TRUE(OpenIniDatabase());
        g_uNow = 1000;
        m_manager.SetTickFunction(&ManualTick);
        // Binds the manager to the loopback's device and primary buffer, so every Render below
        // mixes what the manager plays.
        ASSERT_TRUE(m_manager.InitSnd(m_loop.Device(), m_loop.Primary()));
        m_manager.InitMngr(kSoundSection);
        m_manager.SetListener(kOrigin, kFront, kTop);
    }

    // Closes the global resource database opened in SetUp, so each test opens it anew.
    void TearDown() override { g_ResourceDB.Done(); }

    void WriteTone(const char* name, std::uint16_t channels, std::uint32_t frames)
    {
        // The length passed is in bytes, two per int16 sample: a one-second mono tone of 44100
        // frames gives 88200.
        const std::vector<std::int16_t> s = Tone(frames, channels);
        ASSERT_TRUE(WriteWaveFile(m_dir.Path(name).c_str(), Pcm(channels), s.data(),
                                  static_cast<std::uint32_t>(s.size() * 2)));
    }

    // Builds one table record keyed by its NAME. The numbers stay text as in the file, and VOLUME
    // defaults to "1.0".
    static SRecord Entry(const std::string& name, const char* file, const char* is3D, const char* minDist,
                         const char* volume = "1.0")
    {
        return {name,
                {{"NAME", name},
                 {"FILENAME", file},
                 {"3DSOUND", is3D},
                 {"MINDIST", minDist},
                 {"VOLUME", volume}}};
    }

    // Table index of a key, passed wherever the manager takes an entry number.
    std::int32_t Index(const std::string& name) { return m_manager.Lookup(name.c_str()); }

    // Loads an entry's container now, as the loader would.
    CSoundContainer2* Load(const std::string& name)
    {
        // Returns null when the entry cannot be loaded, as SND_MISSING shows. Tests assert
        // non-null first, so the container is ready when a source is bound.
        return static_cast<CSoundContainer2*>(m_manager.GetResourceForce(Index(name)));
    }

    // One frame: the clock moves on, the update runs, and some sound is mixed.
    std::vector<float> Frame(std::uint32_t ms = 40)
    {
        // The clock moves before ApplySettings, so each update sees exactly ms elapsed. The mix
        // then covers the same span: kRate * ms / 1000 frames, multiplied before dividing so no
        // frames are lost to integer rounding.
        g_uNow += ms;
        m_manager.ApplySettings();
        return m_loop.Render(kRate * ms / 1000);
    }

    // Members are destroyed in reverse order: the manager first, then the loopback whose device it
    // was given, then the directory holding the sound files.
    CTempDir m_dir;
    CLoopback m_loop;
    CSoundManager2 m_manager;
};

TEST_F(SoundManagerTest, TableReadsEntriesAndCountsSynonyms)
{
    // One entry per record written in SetUp, including the one whose file is missing.
    ASSERT_EQ(m_manager.GetTableSize(), 12);
    SSoundInfo info;
    ASSERT_TRUE(m_manager.GetEntry(Index("SND_K"), &info));
    EXPECT_EQ(info.synonymCount, 2); // .01 and .02; .04 is not reached
    EXPECT_STREQ(info.key, "SND_K");
    EXPECT_STREQ(info.fileName, "tone.wav");
    EXPECT_TRUE(info.is3D);
    EXPECT_EQ(info.minDistance, 2.0f);
    EXPECT_EQ(info.maxDistance, 20.0f);
    ASSERT_TRUE(m_manager.GetEntry(Index(std::string(29, 'L')), &info));
    EXPECT_EQ(info.synonymCount, 0);
    ASSERT_TRUE(m_manager.GetEntry(Index("SND_STEREO"), &info));
    EXPECT_FALSE(info.is3D);

    // 2000 seeded draws reach the entry and exactly its two counted synonyms. .04 never comes up,
    // because counting stopped at the absent .03.
    std::set<std::int32_t> picked;
    plat::CrtSrand(1);
    for (int i = 0; i < 2000; ++i)
    {
        std::int32_t out = -5;
        m_manager.RandomSynonym(Index("SND_K"), &out);
        picked.insert(out);
    }
    EXPECT_EQ(picked, (std::set<std::int32_t>{Index("SND_K"), Index("SND_K.01"), Index("SND_K.02")}));
    // The generator's largest value (the first draw after seed 30091) asks
    // for the synonym past the last one counted: the entry itself, and no
    // missing sound noted for it.
    m_manager.SetAssetKind("sound"); // as the game's start-up does
    // Emptied before the draw, so the check below sees only what this one call notes.
    ClearMissingAssets();
    plat::CrtSrand(30091);
    std::int32_t past = -5;
    m_manager.RandomSynonym(Index("SND_K"), &past);
    EXPECT_EQ(past, Index("SND_K"));
    EXPECT_EQ(GetMissingAssets(), std::vector<std::string>{});
    std::int32_t out = 0;
    // An index of -1 gives -1 back rather than a synonym.
    m_manager.RandomSynonym(-1, &out);
    EXPECT_EQ(out, -1);
}

TEST_F(SoundManagerTest, ThreeDOneShotsPlayOnlyWithinTheirDistance)
{
    // The listener is at x = 1, so atEdge is 20 away: exactly the largest distance for MINDIST 2.
    // The comparison is inclusive, and 0.001 further is refused.
    const float listener[3] = {1.0f, 0.0f, 0.0f};
    const float atEdge[3] = {21.0f, 0.0f, 0.0f}; // 10 x MINDIST 2
    const float beyond[3] = {21.001f, 0.0f, 0.0f};
    // A play that is accepted returns an id of 1 or more; a refused one returns -1.
    EXPECT_GE(m_manager.Play3DMotionless("SND_K", atEdge, listener, true), 1);
    EXPECT_EQ(m_manager.Play3DMotionless("SND_K", beyond, listener, true), -1);
    // MINDIST 0 makes the largest distance 0, so the sound plays only from the listener's own
    // position.
    EXPECT_EQ(m_manager.Play3DMotionless("SND_ZERO", atEdge, listener, true), -1);
    EXPECT_GE(m_manager.Play3DMotionless("SND_ZERO", listener, listener, true), 1);
    EXPECT_EQ(m_manager.Play3DMotionless("SND_NONE", listener, listener, true), -1);
    // -1 is no entry, and its largest distance is reported as unbounded.
    EXPECT_EQ(m_manager.GetMaxDistance(-1), FLT_MAX);
    m_manager.Stop(static_cast<const char*>(nullptr)); // stops nothing
    // The one-shot started at atEdge still counts as playing for its entry until StopAll.
    EXPECT_TRUE(m_manager.IsPlaying(Index("SND_K")));
    m_manager.StopAll();
    EXPECT_FALSE(m_manager.IsPlaying(Index("SND_K")));
}

TEST_F(SoundManagerTest, MasterVolumeLimitAndVolumeZero)
{
    // The container's volume is the master volume times the entry's VOLUME: 0.5 × 0.8 = 0.4.
    m_manager.SetVolumeMng(0.5f);
    CSoundContainer2* container = Load("SND_LOUD8");
    ASSERT_NE(container, nullptr);
    EXPECT_FLOAT_EQ(container->GetVolume(), 0.4f);

    // A limit of 0 is raised to 1.
    m_manager.SetLimitSoundSource(0);
    EXPECT_EQ(m_manager.GetSourceLimit(), 1);
    // At master volume 0 the limit stays where it was, new sources are refused and the update
    // reports false.
    m_manager.SetVolumeMng(0.0f);
    m_manager.SetLimitSoundSource(5); // ignored at volume 0
    EXPECT_EQ(m_manager.GetSourceLimit(), 1);
    EXPECT_EQ(m_manager.AddSndSrc("SND_K", kOrigin), -1);
    EXPECT_FALSE(m_manager.ApplySettings());

    // A load refused at volume 0 is tried again once the volume is back.
    const std::int32_t near = Index("SND_NEAR");
    // A load requested at volume 0 ends kFailed. Once the volume is raised, GetResourceForce loads
    // the same entry although its state had been kFailed.
    m_manager.Request(near, 1);
    m_manager.WaitLoad();
    EXPECT_EQ(m_manager.GetState(near), CMTResourceManager::kFailed);
    m_manager.SetVolumeMng(1.0f);
    EXPECT_NE(m_manager.GetResourceForce(near), nullptr);

    // A missing file: the entry is refused from then on.
    EXPECT_EQ(m_manager.GetResourceForce(Index("SND_MISSING")), nullptr);
    // After its file could not be opened, adding a source for the entry fails too, and the log
    // names the file.
    EXPECT_EQ(m_manager.AddSndSrc("SND_MISSING", kOrigin), -1);
    EXPECT_NE(m_dir.ErrorLog().find("missing.wav cannot be opened"), std::string::npos);
}

TEST(SoundManagerNotReady, EveryOperationFailsQuietly)
{
    // Never given a device through InitSnd. Each query returns a neutral answer instead: -1,
    // FLT_MAX, true for Is3DSound, false otherwise.
    CSoundManager2 manager;
    const float p[3] = {};
    EXPECT_EQ(manager.Play3DMotionlessById(0, p, p, true), -1);
    EXPECT_EQ(manager.GetMaxDistance(0), FLT_MAX);
    EXPECT_TRUE(manager.Is3DSound(0));
    EXPECT_FALSE(manager.IsPlaying(0));
    EXPECT_FALSE(manager.ApplySettings());
    EXPECT_EQ(manager.AddSndSrc(0, p), -1);
    // Even with no device, DeleteSndSrc sets the caller's id to -1.
    std::int32_t id = 3;
    manager.DeleteSndSrc(&id, false);
    EXPECT_EQ(id, -1);
}

TEST_F(SoundManagerTest, OneShotReleasesItselfAndPlayTwiceIsListedOnce)
{
    // Loaded beforehand, so the first Frame can bind it.
    ASSERT_NE(Load("SND_SHORT"), nullptr);
    m_manager.Play2D("SND_SHORT", false);
    // Play2D lists the source at once; binding waits for the next update.
    EXPECT_EQ(m_manager.GetActiveCount(), 1);
    Frame(); // binds and plays
    // Rendered outside Frame, so the clock does not move while the one-shot is measured.
    EXPECT_GT(CLoopback::Rms(m_loop.Render(1000)).left, 0.01);
    // Three more 40 ms frames bring the time to 160 ms after the start, well past the 50 ms tone.
    // The finished one-shot then leaves the active list by itself.
    for (int i = 0; i < 3; ++i)
        Frame(); // 50 ms of sound have ended
    EXPECT_EQ(m_manager.GetActiveCount(), 0);

    const std::int32_t id = m_manager.AddSndSrc("SND_NEAR", kFront);
    // Playing a source that is already listed does not add it a second time.
    m_manager.PlaySndSrc(id, true, false, false);
    m_manager.PlaySndSrc(id, true, false, false);
    EXPECT_EQ(m_manager.GetActiveCount(), 1);
}

TEST_F(SoundManagerTest, FadeInTakesThirteenFramesOfFortyMilliseconds)
{
    ASSERT_NE(Load("SND_NEAR"), nullptr);
    const float ahead[3] = {0.0f, 0.0f, 2.0f};
    const std::int32_t id = m_manager.AddSndSrc("SND_NEAR", ahead);
    m_manager.PlaySndSrc(id, true, false, true);
    m_manager.ApplySettings(); // the first update: no time has passed
    EXPECT_EQ(m_manager.GetSource(id).state, kSourceFadingIn);
    EXPECT_EQ(m_manager.GetSource(id).level, 0u);
    std::vector<std::uint32_t> levels;
    // The level grows by the elapsed milliseconds, 40 a frame, and stops at 500: 13 × 40 = 520 is
    // clamped. From then on the source is in kSourcePlaying.
    for (int i = 0; i < 13; ++i)
    {
        Frame(40);
        levels.push_back(m_manager.GetSource(id).level);
    }
    EXPECT_EQ(levels,
              (std::vector<std::uint32_t>{40, 80, 120, 160, 200, 240, 280, 320, 360, 400, 440, 480, 500}));
    EXPECT_EQ(m_manager.GetSource(id).state, kSourcePlaying);

    // Faded out over 500 ms, the level heard falling all the way.
    m_manager.StopSndSrc(id, true);
    // Five 100 ms frames span the 500 ms fade, and each measured RMS must fall below the one
    // before.
    double previous = CLoopback::Rms(Frame(100)).left;
    for (int i = 0; i < 4; ++i)
    {
        const double now = CLoopback::Rms(Frame(100)).left;
        EXPECT_LT(now, previous) << i;
        previous = now;
    }
    // The sixth frame, 600 ms after the stop, finds the source stopped, and a further render is
    // silent.
    Frame(100);
    EXPECT_EQ(m_manager.GetSource(id).state, kSourceStopped);
    EXPECT_LT(CLoopback::Rms(m_loop.Render(2000)).left, 1e-4);
}

TEST_F(SoundManagerTest, OnlyTheLoudestSourcesWithinTheLimitSound)
{
    ASSERT_NE(Load("SND_NEAR"), nullptr);
    // Only three of the five may sound at once.
    m_manager.SetLimitSoundSource(3);
    // MINDIST 1, so audibility = volume / distance.
    const float volumes[5] = {0.5f, 0.9f, 0.5f, 0.2f, 0.7f};
    std::int32_t ids[5];
    for (int i = 0; i < 5; ++i)
    {
        // All five are at distance 1, so each audibility equals its volume: ranked 0.9, 0.7, 0.5,
        // 0.5, 0.2.
        const float at[3] = {0.0f, 0.0f, 1.0f};
        ids[i] = m_manager.AddSndSrc("SND_NEAR", at);
        m_manager.SetVolumeSndSrc(ids[i], volumes[i]);
        // First argument false: one-shots, which the manager drops when the limit keeps them from
        // starting.
        m_manager.PlaySndSrc(ids[i], false, true, false);
    }
    Frame();
    // Sources 1 and 4 take the top places. Of the two at 0.5, source 0, added first, wins the tie;
    // source 2 loses along with source 3.
    const bool expected[5] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_manager.IsPlayingSndSrc(ids[i]), expected[i]) << i;
    // The two not started one-shots were dropped and their ids freed.
    EXPECT_EQ(m_manager.GetActiveCount(), 3);
    EXPECT_FALSE(m_manager.IsActiveSndSrc(ids[2]));
}

TEST_F(SoundManagerTest, WhatIsHeardFollowsTheRanking)
{
    ASSERT_NE(Load("SND_NEAR"), nullptr);
    // A limit of 1 first, so only the louder of the two sources may sound.
    m_manager.SetLimitSoundSource(1);
    const float left[3] = {-2.0f, 0.0f, 0.0f}; // audibility 0.5
    const float right[3] = {4.0f, 0.0f, 0.0f}; // audibility 0.25
    const std::int32_t a = m_manager.AddSndSrc("SND_NEAR", left);
    const std::int32_t b = m_manager.AddSndSrc("SND_NEAR", right);
    m_manager.PlaySndSrc(a, true, false, false);
    m_manager.PlaySndSrc(b, true, false, false);
    // Twenty 40 ms frames before listening; the render after them measures the settled mix.
    for (int i = 0; i < 20; ++i)
        Frame();
    CLoopback::SLevel one = CLoopback::Rms(m_loop.Render(4410));
    EXPECT_GT(one.left, 0.02);
    EXPECT_LT(one.right, one.left * 0.5); // only the left source

    // With room for both, the right source joins and the right channel's level more than doubles.
    m_manager.SetLimitSoundSource(2);
    for (int i = 0; i < 20; ++i)
        Frame();
    CLoopback::SLevel two = CLoopback::Rms(m_loop.Render(4410));
    EXPECT_GT(two.right, one.right * 2.0);
}

TEST_F(SoundManagerTest, SourcesOutOfRangeAndAtTheBoundaryAreSilent)
{
    ASSERT_NE(Load("SND_NEAR"), nullptr);
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    const std::int32_t id = m_manager.AddSndSrc("SND_NEAR", ahead);
    m_manager.PlaySndSrc(id, true, false, false);
    Frame();
    ASSERT_TRUE(m_manager.IsPlayingSndSrc(id));

    // Left behind: stopped at once, unbound, no longer requested.
    const float far[3] = {0.0f, 0.0f, 100.0f};
    // 100 units is beyond 10 × MINDIST 1. The next update stops the source, unbinds it and takes
    // it off the active list, although it was looping.
    m_manager.SetPosSndSrc(id, far);
    Frame();
    EXPECT_FALSE(m_manager.IsPlayingSndSrc(id));
    EXPECT_FALSE(m_manager.IsActiveSndSrc(id));
    EXPECT_EQ(m_manager.GetSource(id).object, nullptr);
    Frame();
    // One more frame and the active count is zero.
    EXPECT_EQ(m_manager.GetActiveCount(), 0);

    // Exactly 0.01 counts as inaudible; a requested source waits for range.
    m_manager.SetMaxDistSndSrc(id, 1.0f, 1000.0f);
    m_manager.PlaySndSrc(id, true, false, false);
    Frame();
    EXPECT_FALSE(m_manager.IsPlayingSndSrc(id));
    EXPECT_TRUE(m_manager.IsActiveSndSrc(id));
    m_manager.SetPosSndSrc(id, ahead);
    Frame();
    EXPECT_TRUE(m_manager.IsPlayingSndSrc(id));
}

TEST_F(SoundManagerTest, DeleteWaitsForTheFadeAndRebindGetsEveryParameterAgain)
{
    ASSERT_NE(Load("SND_NEAR"), nullptr);
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    std::int32_t id = m_manager.AddSndSrc("SND_NEAR", ahead);
    const std::int32_t kept = id;
    const float velocity[3] = {1.0f, 0.0f, 0.0f};
    // Velocity and volume are set before binding, so they are among the values that must be sent
    // again.
    m_manager.SetSpeedSndSrc(id, velocity);
    m_manager.SetVolumeSndSrc(id, 0.5f);
    m_manager.PlaySndSrc(id, true, false, false);
    Frame();
    // Unbinding without a fade marks position, velocity and volume dirty, so the next bind sends
    // all three again.
    m_manager.FreeSndSrc(id, false);
    EXPECT_EQ(m_manager.GetSource(id).dirty, kDirtyPosition | kDirtyVelocity | kDirtyVolume);

    m_manager.PlaySndSrc(id, true, false, false);
    Frame();
    ASSERT_TRUE(m_manager.IsPlayingSndSrc(id));
    // A fading delete sets the caller's id to -1 at once, but keeps the source under its old
    // number until the fade ends.
    m_manager.DeleteSndSrc(&id, true);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(m_manager.IsPlayingSndSrc(kept)); // freed once it has stopped
    // 14 frames of 40 ms, 560 ms in all, outlast the 500 ms fade.
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_FALSE(m_manager.IsPlayingSndSrc(kept));
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
}

TEST_F(SoundManagerTest, IdsKeptAcrossTheResetAreDead)
{
    const std::int32_t id = m_manager.AddSndSrc("SND_NEAR", kFront);
    m_manager.PlaySndSrc(id, true, false, false);
    ASSERT_TRUE(m_manager.IsActiveSndSrc(id));
    // DoneSources drops every source. An id kept from before refers to nothing: playing it adds
    // nothing and leaves its entry at -1.
    m_manager.DoneSources();
    EXPECT_FALSE(m_manager.IsActiveSndSrc(id));
    m_manager.PlaySndSrc(id, true, false, false);
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
    EXPECT_EQ(m_manager.GetSource(id).entry, -1);
}

// The reset of a death, a menu or a video keeps the table: a sound asked
// for by name afterwards loads again and is heard.
TEST_F(SoundManagerTest, AfterTheResetASoundByNameLoadsAndPlaysAgain)
{
    ASSERT_NE(Load("SND_SHORT"), nullptr);
    m_manager.Play2D("SND_SHORT", false);
    Frame();
    m_manager.DoneSources();
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
    // Loaded again after the reset, just as before the first play.
    ASSERT_NE(Load("SND_SHORT"), nullptr);
    m_manager.Play2D("SND_SHORT", false);
    EXPECT_EQ(m_manager.GetActiveCount(), 1);
    Frame();
    EXPECT_GT(CLoopback::Rms(m_loop.Render(1000)).left, 0.01);
}

// The loader releases containers (a budget far too small) while the main
// thread binds, plays and frees sources of the same entries.
TEST_F(SoundManagerTest, LoaderReleasesContainersWhileSourcesComeAndGo)
{
    // A budget of 1000, far below one tone, so the loader keeps releasing containers.
    m_manager.SetMemoryLimit(1000);
    m_manager.SetLimitSoundSource(4);
    const char* names[] = {"SND_K", "SND_NEAR", "SND_SHORT", "SND_LOUD8", "SND_STEREO"};
    std::vector<std::int32_t> ids;
    for (int round = 0; round < 60; ++round)
    {
        // x runs from -2 to 2 with the round, spreading sources left and right of a point one unit
        // ahead.
        const float at[3] = {float(round % 5) - 2.0f, 0.0f, 1.0f};
        const std::int32_t id = m_manager.AddSndSrc(names[round % 5], at);
        // A refused add returns -1 and is skipped.
        if (id > 0)
        {
            // Even rounds loop, and every third round fades in.
            m_manager.PlaySndSrc(id, round % 2 == 0, false, round % 3 == 0);
            ids.push_back(id);
        }
        // At most six sources are kept: the oldest is deleted, with a fade on even rounds.
        if (ids.size() > 6)
        {
            m_manager.DeleteSndSrc(&ids.front(), round % 2 == 0);
            ids.erase(ids.begin());
        }
        Frame(20);
    }
    // The remaining sources are deleted without a fade.
    for (std::int32_t& id : ids)
        m_manager.DeleteSndSrc(&id, false);
    // 30 frames of 40 ms, 1.2 s in all, leave time for the fades begun above to finish.
    for (int i = 0; i < 30; ++i)
        Frame(40);
    // Waits for the loader before counting, so no load is still in flight when the fixture ends.
    m_manager.WaitLoad();
    EXPECT_EQ(m_manager.GetActiveCount(), 0);
}

} // namespace

// The end text's clock: skip slots, the minimum and the end times, the
// picture's and the strips' alphas, the titles; the end videos with "Video"
// off, and in the running sample application, where they drop the game's
// sounds and play on the set-up the window's mode asks for; a script's
// video asked for at once plays in flight, and the game goes on at its pace.

#include "app/EndTextTimeline.h"
#include "app/MMApp.h"
#include "foundation/ClassFactory.h"
#include "foundation/FrameTimer.h"
#include "foundation/Settings.h"
#include "graphics/VideoPlayer.h"
#include "script/game/ScriptManager.h"
#include "sound/SoundManager.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Frames of dt until the timeline ends or maxTime passes.
void RunUntil(CEndTextTimeline& t, float until, float dt = 0.1f)
{
    while (t.Time() < until && !t.IsDone())
        t.Advance(dt);
}

TEST(EndText, EscapeWalksFromSlotToSlotAndEndsAfter65Seconds)
{
    CEndTextTimeline t(2000, 768);
    t.Skip();
    EXPECT_FLOAT_EQ(t.Time(), 2.0f);
    t.Skip(); // between 2 and 3 nothing happens, so a held key does not race
    EXPECT_FLOAT_EQ(t.Time(), 2.0f);
    RunUntil(t, 3.5f);
    t.Skip();
    EXPECT_FLOAT_EQ(t.Time(), 20.0f);
    RunUntil(t, 23.5f);
    t.Skip();
    EXPECT_FLOAT_EQ(t.Time(), 40.0f);
    RunUntil(t, 43.5f);
    t.Skip();
    EXPECT_FLOAT_EQ(t.Time(), 60.0f);
    t.Skip();
    EXPECT_FALSE(t.IsDone());
    RunUntil(t, 65.5f);
    t.Skip();
    EXPECT_TRUE(t.IsDone());
}

TEST(EndText, NeverEndsBefore5SecondsAndEndsAlone)
{
    CEndTextTimeline t(100, 768);
    RunUntil(t, 1000.0f, 1.0f);
    EXPECT_TRUE(t.IsDone());
    EXPECT_GT(t.Time(), CEndTextTimeline::kEnd);
    EXPECT_LE(t.Time(), CEndTextTimeline::kEnd + 1.0f);
}

TEST(EndText, PictureStripsAndTitlesFollowTheClock)
{
    CEndTextTimeline t(1000, 768);
    EXPECT_FLOAT_EQ(t.PictureAlpha(), 1.0f);
    EXPECT_EQ(t.Strip(), -1);
    RunUntil(t, 2.5f, 0.5f);
    EXPECT_EQ(t.Strip(), 0);
    EXPECT_NEAR(t.StripAlpha(), 0.5f, 1e-4f);
    EXPECT_NEAR(t.PictureAlpha(), 0.75f, 1e-4f);
    RunUntil(t, 30.0f, 0.5f);
    EXPECT_EQ(t.Strip(), 1);
    EXPECT_FLOAT_EQ(t.PictureAlpha(), 0.5f);
    EXPECT_FALSE(t.TitlesShown());
    RunUntil(t, 60.5f, 0.5f);
    EXPECT_TRUE(t.TitlesShown());
    EXPECT_NEAR(t.TitlesAlpha(), 0.5f, 1e-4f);
    RunUntil(t, 71.0f, 0.5f);
    EXPECT_NEAR(t.TitlesScroll(), 500.0f, 1e-3f);
    // (t - 65) x 50 + 768 - 256 passes 1000 after t = 74.76.
    RunUntil(t, 74.5f, 0.5f);
    EXPECT_FALSE(t.TitlesDone());
    RunUntil(t, 75.0f, 0.5f);
    EXPECT_TRUE(t.TitlesDone());
    EXPECT_FALSE(t.TitlesShown());
    RunUntil(t, 152.0f, 0.5f);
    EXPECT_NEAR(t.PictureAlpha(), 1.0f, 1e-4f);
}

TEST(EndText, VideoOffEmptiesTheQueue)
{
    CMMApp app;
    const std::uint8_t video = g_Settings.Video;
    g_Settings.Video = 0;
    app.QueueEndVideo("Data\\Video\\end1.bik");
    app.PlayEndGameVideo();
    EXPECT_TRUE(app.m_EndVideos.empty());
    g_Settings.Video = video;
}
} // namespace

namespace
{
// A video player that notes how it was set up, what it played and what
// still sounded while it played.
class CNotingPlayer : public IBinkPlayer
{
public:
    CGuidKey GetGUID() const override { return CGuidKey(); }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    plat::HResult Init(plat::Window*) override { return Note("window"); }
    plat::HResult InitWindow(plat::Window*) override { return Note("window"); }
    plat::HResult InitFullscreen(plat::Window*, int, int, int) override { return Note("full screen"); }
    plat::HResult InitOnScreen(plat::Window*, const plat::Rect& r) override
    {
        s_Rect[0] = r.left, s_Rect[1] = r.top, s_Rect[2] = r.right, s_Rect[3] = r.bottom;
        return Note("client area");
    }
    void PlayBink(const char* file, bool) override
    {
        s_Played.emplace_back(file);
        s_nSounding = g_pSoundManager ? g_pSoundManager->GetActiveCount() : -1;
        if (s_During) s_During();
    }
    void Open(const char*) override {}
    void ShowFrame(bool, bool) override {}
    plat::HResult Done() override { return 0; }

    static plat::HResult Note(const char* setUp)
    {
        s_SetUp.emplace_back(setUp);
        return 0;
    }
    static inline std::vector<std::string> s_SetUp, s_Played;
    static inline int s_Rect[4] = {};
    static inline int s_nSounding = -1;
    // What passes while a video plays (the clock running on).
    static inline std::function<void()> s_During;
};

class EndVideos : public apptest::CRunningAppTest
{
};

TEST_F(EndVideos, TheyDropEverySoundAndPlayOnTheWindowInFullScreenAndOnTheClientAreaInAWindow)
{
    ASSERT_NE(g_pSoundManager, nullptr);
    const std::uint8_t video = g_Settings.Video, windowed = g_Settings.Windowed;
    g_Settings.Video = 1;
    RegisterClassFactory(
        &g_iIBinkPlayer, []() -> IBaseInterface* { return new CNotingPlayer(); }, "IGUID_IBinkPlayer");
    apptest::CHeldKeys keys;
    keys.m_held = 0x1D; // left Ctrl: the guns sound
    const struct
    {
        std::uint8_t windowed;
        const char* setUp;
    } cases[] = {{0, "window"}, {1, "client area"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setUp);
        g_Settings.Windowed = c.windowed;
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(Frame(&keys));
        ASSERT_GT(g_pSoundManager->GetActiveCount(), 0) << "nothing sounds before the video";
        CNotingPlayer::s_SetUp.clear();
        CNotingPlayer::s_Played.clear();
        m_App.QueueEndVideo("Data\\Video\\end1.bik");
        m_App.QueueEndVideo("Data\\Video\\end2.bik");
        m_App.PlayEndGameVideo();
        EXPECT_EQ(CNotingPlayer::s_SetUp, std::vector<std::string>{c.setUp});
        if (c.windowed)
        {
            const int client[4] = {0, 0, graph.m_nScreenWidth, graph.m_nScreenHeight};
            EXPECT_TRUE(std::equal(client, client + 4, CNotingPlayer::s_Rect));
        }
        EXPECT_EQ(CNotingPlayer::s_Played,
                  (std::vector<std::string>{"Data\\Video\\end1.bik", "Data\\Video\\end2.bik"}));
        // Dropped, not stopped: no source is left while the videos play.
        EXPECT_EQ(CNotingPlayer::s_nSounding, 0);
        EXPECT_TRUE(m_App.m_EndVideos.empty());
        // The game's sounds come back by name afterwards.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(Frame(&keys));
        EXPECT_GT(g_pSoundManager->GetActiveCount(), 0) << "nothing sounds after the video";
    }
    g_Settings.Video = video;
    g_Settings.Windowed = windowed;
}

// A script's built-in 95 queues a video; with "1" the queue plays at once,
// in flight, and the game goes on.
TEST_F(EndVideos, AScriptsVideoWithFlagOnePlaysTheQueueAtOnce)
{
    ASSERT_NE(g_pScriptManager, nullptr);
    const std::uint8_t video = g_Settings.Video;
    g_Settings.Video = 1;
    RegisterClassFactory(
        &g_iIBinkPlayer, []() -> IBaseInterface* { return new CNotingPlayer(); }, "IGUID_IBinkPlayer");
    CNotingPlayer::s_Played.clear();
    // Each video runs a minute, which is no frame of the game.
    CNotingPlayer::s_During = [this] { m_now += 60000; };
    g_pScriptManager->UserFunc(95, "Data\\Video\\ship.bik", "0", nullptr, nullptr, nullptr, 2);
    EXPECT_TRUE(CNotingPlayer::s_Played.empty());
    EXPECT_EQ(m_App.m_EndVideos, std::vector<std::string>{"Data\\Video\\ship.bik"});
    g_pScriptManager->UserFunc(95, "Data\\Video\\gate.bik", "1", nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(CNotingPlayer::s_Played,
              (std::vector<std::string>{"Data\\Video\\ship.bik", "Data\\Video\\gate.bik"}));
    EXPECT_TRUE(m_App.m_EndVideos.empty());
    EXPECT_EQ(g_MMEngine.m_bLeaveCycle, 0) << "the cycle goes on";
    CNotingPlayer::s_During = nullptr;
    // The game goes on at its own pace, not at the longest step the minutes
    // of video would make of the next frames.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Frame());
        EXPECT_LE(g_FrameTimer.GetFrameTime(), 2.0f * kStep) << "frame " << i;
    }
    g_Settings.Video = video;
}
} // namespace

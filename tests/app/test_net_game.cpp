// The network test game (mode 3) of the running application against the
// test host on 127.0.0.1: the player's glider comes out of its start
// building as a network object and flies again after a death, the host
// hears the player's state, the glider's updates and the end of the game; a host that goes away shows the
// failure in the message panel; without a client connected to a server the
// mode goes back to the main menu. Frames have a fixed time (the clock
// moves as the input device updates, once a frame) and the game ends by the
// window's close, posted after the last frame.
#include "world/GameWorldState.h"
#include "app/GameData.h"
#include "app/MMApp.h"
#include "common/GameDriver.h"
#include "foundation/FrameTimer.h"
#include "foundation/Input.h"
#include "foundation/InputDevice.h"
#include "menus/MainUI.h"
#include "platform/dinput/ScriptedInputSource.h"
#include "ui/menu/UIDialog.h"
#include "foundation/Random.h"
#include "hud/messages/Messager.h"
#include "net/NetClient.h"
#include "net/NetTimer.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "tools/mksample/SampleLocation.h"
#include "tools/nethost/NetTestHost.h"
#include "units/GliderObject.h"
#include "world/Camera.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"
#include "common/DataTree.h"
#include "common/NullInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dp = plat::dp;

namespace
{

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Added to the update stamps for each frame: far more than the seconds the
// test runs.
constexpr float kFrameStamp = 100000.0f;

double F64(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    double v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
}

float F32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The game's input: nothing pressed; each update is one frame, which moves
// the test's clock by the frame's time and, after the last frame, posts the
// window's close. What the test wants done at a frame runs then.
class CFrameInput : public testutil::CNullInput
{
public:
    int Update() override
    {
        ++m_nFrames;
        m_now += m_nStepMs;
        if (g_pPlayerGlider && !g_pPlayerGlider->m_bAlive) ++m_nDeadFrames;
        if (g_pPlayerGlider && m_nFrames > m_nKillAt && g_pPlayerGlider->m_bDestroyed) ++m_nWreckFrames;
        if (m_nFrames == m_nKillAt && g_pPlayerGlider)
        {
            // The player is killed: the glider is a wreck and the cycle ends
            // with the death, as the player's input does.
            g_pPlayerGlider->m_bDestroyed = 1;
            g_pPlayerGlider->m_bActive = 0;
            g_MMEngine.m_bLeaveCycle = 1;
            g_MMEngine.m_nExitReason = CMMApp::kExitDeath;
        }
        if (m_nFrames == m_nStopHostAt && m_pHost) m_pHost->Stop();
        // The player's rockets, as R fires them.
        for (int from : m_FireFrom)
            if (m_nFrames >= from && m_nFrames < from + 3 && g_pPlayerGlider)
                g_pPlayerGlider->Fire(2, 1.0f, 0.0f, CVector{});
        // A player id from the host in flight, in the client's hands before
        // the frame reads what arrived.
        if (m_nFrames == m_nRenumberAt && m_pHost && m_pHost->SendToClients(CNetTestHost::SelectedReply(5000)))
            for (int i = 0; i < 5000 && plat::Failed(g_pNetClient->HasData()); ++i)
                plat::Sleep(1);
        // The updates' stamps tell the frame that sent them.
        if (g_pNetClient) g_pNetClient->m_fClockOffset = float(m_nFrames) * kFrameStamp;
        if (m_nFrames == m_nFrameCount) plat::PostMessage(m_hWnd, plat::WM_CLOSE, 0, 0);
        return 0;
    }

    std::int64_t m_now = 0;
    std::int64_t m_nStepMs = 100;
    int m_nFrames = 0;
    int m_nFrameCount = 30;
    int m_nDeadFrames = 0;
    int m_nKillAt = -1;
    int m_nWreckFrames = 0;
    int m_nStopHostAt = -1;
    std::vector<int> m_FireFrom;
    int m_nRenumberAt = -1;
    CNetTestHost* m_pHost = nullptr;
    plat::Window* m_hWnd = nullptr;
};

class NetGame : public apptest::CSampleAppTest
{
protected:
    void SetUp() override
    {
        CSampleAppTest::SetUp();
        m_savedTimer = g_FrameTimer;
        g_FrameTimer = CFrameTimer([this] { return m_Input.m_now; }, 1000);
    }
    void TearDown() override
    {
        if (m_pSavedInput) g_pInput = m_pSavedInput;
        m_App.Done();
        m_Host.Stop();
        g_FrameTimer = m_savedTimer;
        CSampleAppTest::TearDown();
    }

    // The application started, its client connected to the host and given
    // its player id by creating a game, as the network dialog does.
    void StartConnected()
    {
        ASSERT_TRUE(m_Host.Start(CNetTestHost::SOptions{}));
        g_Random.SetState(kStartState);
        std::string commandLine;
        ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "network game test"))
            << Tree().ErrorLog();
        CMMNetClient* client = g_pNetClient;
        ASSERT_NE(client, nullptr);
        // The connection's clock on the test's: the frame timer's time, plus
        // m_nNetClockAheadMs.
        client->m_Timer = CNetTimer(
            [this] { return std::llround(g_FrameTimer.GetElapsed() * 1000.0) + m_nNetClockAheadMs; }, 1000);
        ASSERT_EQ(client->Init(), plat::S_OK);
        dp::SPCaps caps;
        caps.defaultEnumRetryInterval = 10;
        caps.defaultEnumTimeout = 500;
        ASSERT_EQ(client->GetClient()->SetSPCaps(&dp::CLSID_DP8SP_TCPIP, &caps, 0), dp::DPN_OK);
        ASSERT_EQ(client->SetHost("127.0.0.1", m_Host.GetPort()), plat::S_OK);
        client->m_iSelected = 0;
        ASSERT_TRUE(client->GetGamesList());
        netmsg::SGameRecord record{};
        std::strcpy(record.text1, "NewGame");
        std::strcpy(record.text2, "net_test.mmp");
        record.tail = 0xFFFFFFFFu;
        ASSERT_TRUE(client->CreateGame(record));
        ASSERT_TRUE(client->WaitForReply(netmsg::kGameDetails, 2000));
        ASSERT_EQ(client->m_iSelected, 1000);
    }

    // Mode 3 on the network map for the input's frames.
    void PlayNetGame()
    {
        m_Input.m_hWnd = m_App.m_hWnd;
        m_pSavedInput = g_pInput;
        g_pInput = &m_Input;
        m_App.m_nGameMode = CMMApp::kModeNetGame;
        std::snprintf(m_App.m_szNetMapName, sizeof m_App.m_szNetMapName, "net_test.mmp");
        m_App.Main();
        g_pInput = m_pSavedInput;
        m_pSavedInput = nullptr;
    }

    CNetTestHost m_Host;
    apptest::CSampleApp m_App;
    CFrameInput m_Input;
    std::int64_t m_nNetClockAheadMs = 0;
    IInput* m_pSavedInput = nullptr;
    CFrameTimer m_savedTimer;
};

} // namespace

TEST_F(NetGame, ThePlayerFliesAgainstTheHostWhichHearsTheGameAndItsEnd)
{
    StartConnected();
    // 6 s of game: past the network's 2-s check of objects not heard from
    // and past the 5-s mark.
    m_Input.m_nStepMs = 500;
    m_Input.m_nFrameCount = 12;
    m_Input.m_nKillAt = 5;
    PlayNetGame();

    // Killed early, the player flew on in the same game, repaired.
    EXPECT_EQ(m_Input.m_nFrames, 12);
    EXPECT_EQ(m_Input.m_nWreckFrames, 0);
    EXPECT_EQ(m_Input.m_nDeadFrames, 0) << "the own glider is not a foreign object gone quiet";
    // The window's close ends the program, not the game alone.
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeQuit);
    EXPECT_EQ(m_App.m_nQuit, 0u);
    EXPECT_FALSE(g_pNetClient->m_bInNetGame);
    EXPECT_FALSE(gametest::g_GameDriver.IsEntered());
    EXPECT_EQ(g_pPlayerGlider, nullptr);
    EXPECT_TRUE(g_ObjectList.m_NetObjects.IsEmpty());
    EXPECT_STREQ(m_App.m_szLocationName, "net_test");

    ASSERT_TRUE(m_Host.WaitForMessages(netmsg::kExitGame, 1, 2000));
    // The start building sent the player's state, once.
    EXPECT_EQ(m_Host.GetReceived(netmsg::kPlayerState).size(), 1u);
    // The glider, id 1001 after the player's 1000, sent as it came out and
    // at least at each whole second (it marks itself changed as it moves),
    // never twice in one frame, the 5-s mark's included. Its full state
    // goes as it starts and as it flies again after the death, the short
    // update otherwise; each message with its trailing 0.
    const auto updates = m_Host.GetReceived(CNetTestHost::kObjectUpdates);
    std::vector<long> frames;
    int full = 0;
    for (const auto& update : updates)
    {
        ASSERT_EQ(update.objects, 1u);
        ASSERT_EQ(U32(update.bytes, 0), 1001u);
        frames.push_back(std::lround(F64(update.bytes, 16) / kFrameStamp));
        const std::uint32_t size = U32(update.bytes, 24);
        EXPECT_EQ(update.bytes.size(), size + 1);
        if (size != 157u) ++full;
    }
    EXPECT_GE(frames.size(), 6u);
    EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end()) << "two updates in one frame";
    EXPECT_EQ(full, 2);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(U32(updates[0].bytes, 24), 2233u);
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The player's missiles are the player's network objects too: each is
// numbered on from the glider (never its id, nor another missile's), and
// sent as it is fired: 142 bytes of type 16 naming the glider as its owner.
// A player id that comes in flight numbers the glider again in the next
// frame, with its whole state, and the missiles after it.
TEST_F(NetGame, ThePlayersMissilesAreNumberedOnFromItsGlider)
{
    StartConnected();
    m_Input.m_nStepMs = 100;
    m_Input.m_nFrameCount = 16;
    m_Input.m_FireFrom = {4, 12};
    m_Input.m_nRenumberAt = 9;
    m_Input.m_pHost = &m_Host;
    PlayNetGame();

    std::vector<std::uint32_t> gliders, missiles;
    std::uint32_t firstAs5001 = 0;
    for (const auto& update : m_Host.GetReceived(CNetTestHost::kObjectUpdates))
    {
        for (std::size_t at = 0; at + 1 < update.bytes.size(); at += U32(update.bytes, at + 24))
        {
            const std::uint32_t id = U32(update.bytes, at);
            if (U32(update.bytes, at + 12) != 16u)
            {
                if (gliders.empty() || gliders.back() != id) gliders.push_back(id);
                if (id == 5001u && firstAs5001 == 0) firstAs5001 = U32(update.bytes, at + 24);
                continue;
            }
            EXPECT_EQ(U32(update.bytes, at + 24), 142u);
            EXPECT_EQ(U32(update.bytes, at + 8), 0x3001u);
            EXPECT_EQ(U32(update.bytes, at + 137), gliders.empty() ? 0u : gliders.back()) << "its glider owns it";
            if (std::find(missiles.begin(), missiles.end(), id) == missiles.end()) missiles.push_back(id);
        }
    }
    EXPECT_EQ(gliders, (std::vector<std::uint32_t>{1001u, 5001u}));
    EXPECT_GT(firstAs5001, 157u) << "the glider's whole state goes under its new id";
    // Rockets before the new id from 1002 on, after it from 5002 on, each
    // once, in the order fired.
    const auto after = std::find_if(missiles.begin(), missiles.end(), [](std::uint32_t id) { return id > 5000u; });
    ASSERT_NE(after, missiles.begin()) << "no rocket before the new id";
    ASSERT_NE(after, missiles.end()) << "no rocket after it";
    for (auto it = missiles.begin(); it != missiles.end(); ++it)
        EXPECT_EQ(*it, (it < after ? 1002u + std::uint32_t(it - missiles.begin())
                                   : 5002u + std::uint32_t(it - after)));
    EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
}

TEST_F(NetGame, AHostThatGoesAwayShowsTheFailureEveryFiveSeconds)
{
    StartConnected();
    // Frames of half a second: the host goes after one second, the game
    // runs on past five (the frame the window's close comes in ends before
    // its drawing and its exchange: the twelfth).
    m_Input.m_nStepMs = 500;
    m_Input.m_nFrameCount = 12;
    m_Input.m_nStopHostAt = 2;
    m_Input.m_pHost = &m_Host;
    PlayNetGame();

    ASSERT_NE(g_pMessager, nullptr);
    const CMessageRing& ring = g_pMessager->m_Ring;
    int failures = 0;
    for (int i = ring.m_nRead; i != ring.m_nWrite; i = (i + 1) % ring.m_nCapacity)
        if (std::strcmp(ring.m_Records[std::size_t(i)].id, "INT_NET_FAIL") == 0) ++failures;
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(g_pNetClient->m_bInNetGame);
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeQuit);
}

// ---- the glider's updates as the player steers it -----------------------------

// The keys and the mouse of the steering tests, at the platform seam.
plat::ScriptedInputSource g_NetDesk;

// The application's own input device over the desk, on the test's clock:
// each read (a frame in flight, a pass of a menu) moves the clock by the
// step; what the test does at read n (from 1) runs before it, the updates
// sent after it are stamped with n, and the window's close is posted after
// the last.
class CDeskFrameInput : public CInput
{
public:
    CDeskFrameInput(std::int64_t* now, const std::int64_t* stepMs) : m_pNow(now), m_pStepMs(stepMs)
    {
        SetInputSource(&g_NetDesk);
        SetClock([now] { return std::uint32_t(*now); });
    }
    ~CDeskFrameInput() override { g_NetDesk.Attach(nullptr); }
    int Update() override
    {
        ++m_nReads;
        *m_pNow += *m_pStepMs;
        if (m_Act) m_Act(m_nReads);
        if (g_pNetClient) g_pNetClient->m_fClockOffset = float(m_nReads) * kFrameStamp;
        if (m_nReads == m_nReadCount) plat::PostMessage(m_hWnd, plat::WM_CLOSE, 0, 0);
        return CInput::Update();
    }

    std::function<void(int)> m_Act;
    int m_nReads = 0;
    int m_nReadCount = 0;
    plat::Window* m_hWnd = nullptr;

private:
    std::int64_t* m_pNow;
    const std::int64_t* m_pStepMs;
};

// A glider's update as the host heard it: the read that sent it, its yaw
// input and its heading (of its forward axis, radians).
struct SGliderUpdate
{
    int read;
    float yaw;
    float heading;
};

class NetGameSteered : public NetGame
{
protected:
    // Frames of 100 ms (unless a test changes m_nStepMs): a whole second
    // every 10 reads. The glider is at rest from its second second on.
    static constexpr int kReadsASecond = 10, kAtRest = 20;

    // The smallest window and view range the settings take: the wire is
    // the same, and a frame costs a third of one at the sample's 1024 x 768
    // and 256.
    void SetUp() override
    {
        NetGame::SetUp();
        SetConfig({{"ScreenWidth=", "640"}, {"ScreenHeight=", "480"}, {"VisibleRadius=", "64"}});
    }

    // reads: the reads after which the window is closed; a game that ends
    // before (ends early) takes fewer.
    std::vector<SGliderUpdate> Play(int reads, std::function<void(int)> act, bool endsEarly = false)
    {
        CDeskFrameInput desk(&m_Input.m_now, &m_nStepMs);
        SInputInit init{m_App.m_hWnd, nullptr, 1};
        EXPECT_TRUE(desk.Init(&init));
        desk.m_hWnd = m_App.m_hWnd;
        desk.m_nReadCount = reads;
        desk.m_Act = std::move(act);
        m_pSavedInput = g_pInput;
        g_pInput = &desk;
        m_App.m_nGameMode = CMMApp::kModeNetGame;
        std::snprintf(m_App.m_szNetMapName, sizeof m_App.m_szNetMapName, "net_test.mmp");
        m_App.Main();
        g_pInput = m_pSavedInput;
        m_pSavedInput = nullptr;
        if (endsEarly)
            EXPECT_LT(desk.m_nReads, reads) << "the game went on to the window's close";
        else
            EXPECT_EQ(desk.m_nReads, reads);
        desk.Done();

        EXPECT_TRUE(m_Host.WaitForMessages(netmsg::kExitGame, 1, 2000));
        EXPECT_TRUE(m_Host.GetReceived(CNetTestHost::kBad).empty());
        std::vector<SGliderUpdate> updates;
        for (const auto& update : m_Host.GetReceived(CNetTestHost::kObjectUpdates))
        {
            EXPECT_EQ(update.objects, 1u);
            const auto& b = update.bytes;
            updates.push_back({int(std::lround(F64(b, 16) / kFrameStamp)), F32(b, 112),
                               std::atan2(F32(b, 44), F32(b, 40))});
        }
        return updates;
    }
    // The reads in [from, to) that sent an update.
    static std::vector<int> Reads(const std::vector<SGliderUpdate>& updates, int from, int to)
    {
        std::vector<int> reads;
        for (const SGliderUpdate& u : updates)
            if (u.read >= from && u.read < to) reads.push_back(u.read);
        return reads;
    }
    // Reads a second apart in [from, to) from the first that sent an
    // update, as a glider at rest sends them.
    static std::vector<int> EachSecond(const std::vector<SGliderUpdate>& updates, int from, int to)
    {
        const std::vector<int> sent = Reads(updates, from, to);
        std::vector<int> reads;
        for (int read = sent.empty() ? to : sent.front(); read < to; read += kReadsASecond)
            reads.push_back(read);
        return reads;
    }

    std::int64_t m_nStepMs = 100;
};

// A mouse move turns the glider at rest, and the turn goes on the wire in
// every frame while it shows; then the sight drifts back, and once its turn
// is too slow to show it ends at 0: the glider goes back to one update a
// second within two seconds of the mouse's last move, and the host's last
// word of the turn is 0. (The drifting turn sent a new, smaller value in
// every frame for over a minute.) The move: 10 steps of 8 pixels, 0.1 s
// apart.
TEST_F(NetGameSteered, AfterAMouseTurnTheGliderAtRestSendsOneUpdateASecond)
{
    StartConnected();
    constexpr int kMoveFrom = 30, kMoveTo = 40, kQuiet = kMoveTo + 2 * kReadsASecond, kEnd = 100;
    const auto updates = Play(kEnd,
                              [](int read)
                              {
                                  if (read >= kMoveFrom && read < kMoveTo) g_NetDesk.MouseMove(8, 0);
                              });

    EXPECT_EQ(Reads(updates, kAtRest, kMoveFrom), EachSecond(updates, kAtRest, kMoveFrom))
        << "before the move";
    EXPECT_EQ(Reads(updates, kMoveFrom, kMoveTo).size(), std::size_t(kMoveTo - kMoveFrom))
        << "while it moves";
    EXPECT_EQ(Reads(updates, kQuiet, kEnd), EachSecond(updates, kQuiet, kEnd)) << "after it";
    std::vector<SGliderUpdate> before, after;
    for (const SGliderUpdate& u : updates)
    {
        if (u.read < kMoveFrom) before.push_back(u);
        if (u.read >= kQuiet) after.push_back(u);
    }
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    float yaw = 0.0f;
    for (const SGliderUpdate& u : after)
        yaw = std::max(yaw, std::fabs(u.yaw));
    EXPECT_EQ(yaw, 0.0f);
    // Some 45 degrees; and no further once the turn ended (within a
    // pixel's angle).
    EXPECT_GT(std::fabs(after.back().heading - before.back().heading), 0.5f);
    EXPECT_NEAR(after.front().heading, after.back().heading, 0.0015f) << "it turned on after its turn ended";
}

// A turn key held for three seconds at rest: one update as it goes down
// (yaw 1), one a second while it is held (the yaw stays 1: nothing
// changes), one as it comes up (yaw 0), and one a second after.
TEST_F(NetGameSteered, ATurnKeyHeldSendsAtItsPressItsReleaseAndOnceASecond)
{
    StartConnected();
    constexpr std::uint8_t kLeft = 0xCB;
    constexpr int kDown = 35, kUp = 65, kEnd = 90;
    std::int64_t* now = &m_Input.m_now;
    const auto updates = Play(kEnd,
                              [now](int read)
                              {
                                  if (read == kDown || read == kUp)
                                      g_NetDesk.Key(kLeft, read == kDown, std::uint32_t(*now - 20));
                              });

    std::vector<int> expected = EachSecond(updates, kAtRest, kEnd);
    for (int read : {kDown, kUp})
        if (!std::binary_search(expected.begin(), expected.end(), read))
            expected.insert(std::upper_bound(expected.begin(), expected.end(), read), read);
    EXPECT_EQ(Reads(updates, kAtRest, kEnd), expected);
    for (const SGliderUpdate& u : updates)
    {
        if (u.read < kAtRest) continue;
        EXPECT_EQ(u.yaw, u.read >= kDown && u.read < kUp ? 1.0f : 0.0f) << "read " << u.read;
    }
}

// The glider's seconds are the frame timer's, wherever the seconds of its
// updates' stamps (the connection's clock) fall: here half a second later.
// A turn key let go in the frame that passes a stamp's whole second sends
// its update there, and the glider still sends once a second in the frames
// that pass the timer's.
TEST_F(NetGameSteered, TheOnceASecondUpdateFollowsTheFrameTimerNotTheStamps)
{
    m_nNetClockAheadMs = 550;
    StartConnected();
    constexpr std::uint8_t kLeft = 0xCB;
    constexpr int kDown = 35, kEnd = 90;
    std::int64_t* now = &m_Input.m_now;
    int up = -1;
    std::vector<double> stampClock(kEnd + 1, 0.0), frameClock(kEnd + 1, 0.0);
    const auto updates = Play(kEnd,
                              [&](int read)
                              {
                                  // The frame's clocks, as its network step will read them.
                                  frameClock[std::size_t(read)] = g_FrameTimer.GetElapsed();
                                  stampClock[std::size_t(read)] = frameClock[std::size_t(read)] + 0.55;
                                  const auto second = [&](int r) { return std::floor(stampClock[std::size_t(r)]); };
                                  if (read == kDown) g_NetDesk.Key(kLeft, true, std::uint32_t(*now - 20));
                                  if (up < 0 && read > kDown + 15 && second(read) != second(read - 1))
                                  {
                                      up = read;
                                      g_NetDesk.Key(kLeft, false, std::uint32_t(*now - 20));
                                  }
                              });
    ASSERT_GT(up, 0);
    std::vector<int> expected, stampSeconds;
    for (int read = kAtRest; read < kEnd; ++read)
    {
        const auto passes = [&](const std::vector<double>& clock)
        { return std::floor(clock[std::size_t(read)]) != std::floor(clock[std::size_t(read - 1)]); };
        if (passes(frameClock) || read == kDown || read == up) expected.push_back(read);
        if (passes(stampClock)) stampSeconds.push_back(read);
    }
    ASSERT_FALSE(stampSeconds.empty());
    for (int read : stampSeconds)
        ASSERT_FALSE(read != up && std::binary_search(expected.begin(), expected.end(), read))
            << "the two clocks' seconds fall in one frame at read " << read;
    EXPECT_EQ(Reads(updates, kAtRest, kEnd), expected);
    for (const SGliderUpdate& u : updates)
    {
        if (u.read < kAtRest) continue;
        EXPECT_EQ(u.yaw, u.read >= kDown && u.read < up ? 1.0f : 0.0f) << "read " << u.read;
    }
}

// Killed in flight, the player watches the wreck, then flies again on the
// location's start point with the camera following the glider: the turn
// key turns the glider (its turn goes on the wire), not a free camera.
TEST_F(NetGameSteered, AfterADeathThePlayerSteersTheGliderAgainFromTheStartPoint)
{
    StartConnected();
    constexpr std::uint8_t kLeft = 0xCB;
    constexpr int kKill = 25, kDown = 50, kUp = 60, kEnd = 75;
    std::int64_t* now = &m_Input.m_now;
    bool died = false;
    bool deadBeforeTheTurn = true;
    int cameraMode = -1;
    bool cameraOnGlider = false;
    CVector placed{}, started{};
    const auto updates = Play(kEnd,
                              [&](int read)
                              {
                                  CGliderObject* glider = g_pPlayerGlider;
                                  if (!glider) return;
                                  if (read == 2) started = glider->GetPosition();
                                  if (read == kKill)
                                      glider->Damage(1.0e7f, glider->GetPosition(), 1, nullptr, 0, 0);
                                  died = died || m_App.m_bDead;
                                  if (read == kDown)
                                  {
                                      deadBeforeTheTurn = m_App.m_bDead || glider->m_pMechanoid->IsKilled();
                                      placed = glider->GetPosition();
                                      auto* camera = dynamic_cast<CCamera*>(g_pCameraObject);
                                      cameraMode = g_CameraMode;
                                      cameraOnGlider = camera && camera->m_pFollowTarget == glider;
                                  }
                                  if (read == kDown || read == kUp)
                                      g_NetDesk.Key(kLeft, read == kDown, std::uint32_t(*now - 20));
                              });

    EXPECT_TRUE(died) << "the damage did not kill the player";
    // The game began on the start point too: the start building drawn for
    // it (which has no menu here) does not let the glider out of its door.
    EXPECT_LT(std::hypot(started.x - kSampleStartSpot.x, started.y - kSampleStartSpot.y), 50.0f)
        << "the game did not begin on the start point: " << started.x << ", " << started.y;
    EXPECT_FALSE(deadBeforeTheTurn);
    EXPECT_EQ(cameraMode, 0);
    EXPECT_TRUE(cameraOnGlider) << "the camera does not follow the glider";
    EXPECT_LT(std::hypot(placed.x - kSampleStartSpot.x, placed.y - kSampleStartSpot.y), 50.0f)
        << "not on the start point: " << placed.x << ", " << placed.y;
    std::vector<SGliderUpdate> before, turning, after;
    for (const SGliderUpdate& u : updates)
    {
        if (u.read > kKill + 5 && u.read < kDown) before.push_back(u);
        if (u.read >= kDown && u.read < kUp) turning.push_back(u);
        if (u.read > kUp + 5) after.push_back(u);
    }
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(turning.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(turning.front().yaw, 1.0f) << "the turn key did not turn the glider";
    EXPECT_GT(std::fabs(after.back().heading - before.back().heading), 0.2f);
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The first frame after the pause menu sends the glider, although no
// whole second has passed since its last update: none went while the menu
// was open. Escape just after a second's update opens the menu, and again
// at once closes it; the menu's passes are 50 ms apart. The pause menu's
// Quit, opened again a little later, ends the network game and the
// program: the host hears the end first. The player's clan took the new
// game's look.
TEST_F(NetGameSteered, TheFirstFrameAfterThePauseMenuSendsTheGliderAndItsQuitEndsTheProgram)
{
    StartConnected();
    g_GameData.m_nClanColour = 0;
    constexpr std::uint8_t kEscape = 0x01, kEnter = 0x1C;
    int escape = -1, menuFrom = -1, menuTo = -1, quitFrom = -1;
    const auto updates = Play(
        80,
        [&](int read)
        {
            auto* dialog = dynamic_cast<CUIDialog*>(m_App.m_pDialog);
            auto* menu = dialog ? dynamic_cast<CMainUI*>(dialog->m_pScreen) : nullptr;
            if (menu && menuFrom < 0) menuFrom = read;
            if (!menu && menuFrom >= 0 && menuTo < 0) menuTo = read;
            m_nStepMs = menu ? 50 : 100;
            const auto press = [&](std::uint8_t key)
            {
                g_NetDesk.Key(key, true, std::uint32_t(m_Input.m_now - 20));
                g_NetDesk.Key(key, false, std::uint32_t(m_Input.m_now - 10));
            };
            if (escape < 0 && read >= kAtRest)
            {
                const auto sent = m_Host.GetReceived(CNetTestHost::kObjectUpdates);
                if (!sent.empty() && std::lround(F64(sent.back().bytes, 16) / kFrameStamp) == read - 1)
                {
                    escape = read;
                    press(kEscape);
                }
            }
            if (menu && menuTo < 0 && read == menuFrom + 2) press(kEscape);
            // Quit: the menu again, its item clicked, its question
            // answered with Enter.
            if (menuTo >= 0 && read == menuTo + 5) press(kEscape);
            if (!menu || menuTo < 0) return;
            if (quitFrom < 0) quitFrom = read;
            const int at = read - quitFrom;
            if (menu->m_pPopup)
            {
                if (at % 2 == 0) press(kEnter);
                return;
            }
            const plat::Rect& item = menu->FindItem(CMainUI::kExit)->m_Rect;
            if (at == 1) plat::SetCursorPos((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            if (at == 2) g_NetDesk.MouseButton(0, true);
            if (at == 3) g_NetDesk.MouseButton(0, false);
        },
        true);

    ASSERT_GT(escape, 0);
    ASSERT_GT(menuTo, menuFrom) << "the pause menu did not open and close";
    EXPECT_LT((menuTo - menuFrom) * 50, 900) << "a whole second passed in the menu";
    // The update before the menu, then one as the frame that opened it goes
    // on (stamped with the menu's last read) or in the next frame, not a
    // second after the last.
    const std::vector<int> sent = Reads(updates, escape - 1, menuTo + 1);
    ASSERT_EQ(sent.size(), 2u) << "the first frame after the menu sent nothing";
    EXPECT_EQ(sent[0], escape - 1);
    EXPECT_GE(sent[1], menuTo - 1);

    EXPECT_GT(quitFrom, menuTo) << "the pause menu did not open again";
    EXPECT_EQ(m_App.m_nGameMode, CMMApp::kModeQuit);
    EXPECT_TRUE(m_Host.WaitForMessages(netmsg::kExitGame, 1, 2000));
    EXPECT_FALSE(g_pNetClient->m_bInNetGame);
    EXPECT_FALSE(gametest::g_GameDriver.IsEntered());
    EXPECT_EQ(g_GameData.m_nClanColour, 0xFF2A4767u);
}

class NetGameRefused : public testutil::CDataTreeTest
{
};

// Without a client, or with one that is not connected, mode 3 goes back to
// the main menu with one line and nothing entered.
TEST_F(NetGameRefused, WithoutAConnectedClientTheModeGoesBackToTheMainMenu)
{
    for (const bool withClient : {false, true})
    {
        SCOPED_TRACE(withClient);
        std::filesystem::remove(Tree().Path() / "error.log");
        ASSERT_EQ(g_pNetClient, nullptr);
        if (withClient) CreateNetClient();
        CMMApp app;
        app.m_nGameMode = CMMApp::kModeNetGame;
        app.Main();
        EXPECT_EQ(app.m_nGameMode, CMMApp::kModeMainMenu);
        EXPECT_EQ(app.m_nQuit, 0u);
        EXPECT_FALSE(gametest::g_GameDriver.IsEntered());
        const std::string log = Tree().ErrorLog();
        EXPECT_NE(log.find(withClient ? "not connected to a server; back to the main menu"
                                      : "no network client; back to the main menu"),
                  std::string::npos)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        DestroyNetClient();
    }
}

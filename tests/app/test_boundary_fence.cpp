// The ring of boundary posts round the sample location's land, met as a
// player meets it, on the real application through the platform's input
// seam at fixed frame times (5 and 60 frames a second): a glider flown from
// the start's side at the fence (north, east, south, west, into a corner,
// grazing it) with W and run held or W alone, in cruise or at a jump's
// height, is turned back and never ends a frame beyond the fence, and loses
// neither shield nor armour; one stopped against the fence is pushed back
// inside. The fence's band is in view of a glider that comes at it, several
// seconds before it is met (written as "boundary_fence.png").
#include "PlayedGame.h"
#include "common/MissingAssets.h"

#include "common/GameDriver.h"
#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/BoundObject.h"
#include "world/ObjectList.h"
#include "world/SysObject.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace boundary_fence
{
using apptest::App;
using apptest::g_Desk;

constexpr std::uint8_t kForwardKey = 0x11, kRunKey = 0x2A, kJumpKey = 0x39;
constexpr float kDegree = 0.0174532925f;
// The two frame rates, and how long a flight holds its keys against the
// fence once it is met.
constexpr float kSteps[] = {0.2f, 1.0f / 60.0f};
constexpr float kAtTheFenceSeconds = 5.0f;

// A flight: which way from the start, how the glider is turned off that
// way, what the player holds and how high the glider meets the fence.
struct SFlight
{
    const char* name;
    float bearing; // degrees east of north; negative: into the ring's north-east corner
    float aslant;  // degrees the heading turns from the way, towards the fence's right
    bool run;      // Left Shift held with W
    bool jump;     // a jump just before the fence
    bool still;    // put at rest against the fence, no key held
};
constexpr SFlight kFlights[] = {
    {"north, full speed", 0.0f, 0.0f, true, false, false},
    {"east, full speed, a jump before the fence", 90.0f, 0.0f, true, true, false},
    {"south, W alone", 180.0f, 0.0f, false, false, false},
    {"west, full speed, a jump before the fence", 270.0f, 0.0f, true, true, false},
    {"into the north-east corner, full speed", -1.0f, 0.0f, true, false, false},
    {"east, grazing the fence at 10 degrees, full speed", 90.0f, 80.0f, true, false, false},
    {"south, at rest against the fence", 180.0f, 0.0f, false, false, true},
};

class BoundaryFence : public apptest::CPlayedAppTest
{
protected:
    // The flights are judged by the game's state: the smallest window and
    // view range the settings take.
    void SetUp() override
    {
        CPlayedAppTest::SetUp();
        SetConfig({{"ScreenWidth=", "640"}, {"ScreenHeight=", "480"}, {"VisibleRadius=", "64"}});
    }
    static bool InFlight() { return !App().m_pDialog && g_pPlayerGlider; }
    static CMechanoid& Pilot() { return *g_pPlayerGlider->m_pMechanoid; }
    static void Hold(bool forward, bool run)
    {
        g_Desk.Key(kForwardKey, forward);
        g_Desk.Key(kRunKey, run);
    }
    void LetGo() override
    {
        Hold(false, false);
        g_Desk.Key(kJumpKey, false);
    }
    static CVector StartSpot()
    {
        const CSysObject* start = g_ObjectList.FindSysObject("SAMPLE_HALL", 9);
        EXPECT_NE(start, nullptr) << "the start point";
        if (!start) return kSampleStartSpot;
        const CMatrix& m = start->m_Frame.m_Matrix;
        return CVector{m.m[3][0], m.m[3][1], 0.0f};
    }
    // The glider over the ground at p, facing along d, at speed v, mended.
    static void PutAt(const CVector& p, const CVector& d, float v)
    {
        CGliderObject& glider = *g_pPlayerGlider;
        glider.m_Frame.SetForward(d);
        glider.SetPosition(CVector{p.x, p.y, g_Location.GetHeight(p) + 10.0f});
        glider.m_vVelocity = d * v;
        Pilot().RepairAll();
    }

    // How far from p along the unit way the ring's fence stands.
    static float ToTheRing(const CVector& p, const CVector& way)
    {
        float t = 1e9f;
        if (way.x > 1e-4f) t = std::min(t, (kSampleRingFar - p.x) / way.x);
        if (way.x < -1e-4f) t = std::min(t, (kSampleRingNear - p.x) / way.x);
        if (way.y > 1e-4f) t = std::min(t, (kSampleRingFar - p.y) / way.y);
        if (way.y < -1e-4f) t = std::min(t, (kSampleRingNear - p.y) / way.y);
        return t;
    }

    // What a flight showed: how near the fence's line the glider came (its
    // centre; negative beyond it), its height over the ground and its speed
    // where it met the fence's reach, where it ended and what it lost.
    struct SResult
    {
        std::string name;
        float nearest = 1e9f, heightThere = 0.0f, speedThere = 0.0f, endedInside = 0.0f;
        float shieldLost = 0.0f, armourLost = 0.0f;
        bool wrecked = false;
    };

    // One flight at frame time `step`: the frame timer settles on the step
    // first, at the start; then the glider is put on the way from the start,
    // a second and a half's flight before the fence at its first speed, and
    // flown on.
    std::function<bool(int)> Fly(const SFlight& flight, float step)
    {
        return [this, &flight, step, settled = -1, start = 0, jumped = false, shield = 0.0f,
                armour = 0.0f](int pass) mutable
        {
            if (!InFlight()) return false;
            CGliderObject& glider = *g_pPlayerGlider;
            if (settled < 0)
            {
                m_fStep = step;
                settled = pass + CFrameTimer::kStamps + 2;
            }
            const CVector from = StartSpot();
            const CVector corner{kSampleRingFar, kSampleRingNear, 0.0f};
            const float bearing = flight.bearing < 0.0f ? std::atan2(corner.x - from.x, from.y - corner.y)
                                                        : flight.bearing * kDegree;
            // North is -y on the map.
            const CVector way{std::sin(bearing), -std::cos(bearing), 0.0f};
            const float turn = bearing + flight.aslant * kDegree;
            const CVector heading{std::sin(turn), -std::cos(turn), 0.0f};
            if (pass < settled)
            {
                LetGo();
                PutAt(from, way, 0.0f);
                return false;
            }
            const CVector fence = from + way * ToTheRing(from, way);
            if (pass == settled)
            {
                m_Results.push_back({std::string(flight.name) + ", " +
                                     std::to_string(int(std::lround(1.0f / step))) + " frames a second"});
                const float speed = flight.run ? 180.0f : 100.0f;
                if (flight.still)
                    PutAt(fence - way * 5.0f, heading, 0.0f);
                else
                    PutAt(fence - way * (1.5f * speed * Dot(way, heading)), heading, speed);
                Hold(!flight.still, flight.run);
                shield = Pilot().GetShield(1);
                armour = Pilot().GetArmor(1);
                start = pass;
                return false;
            }
            SResult& now = m_Results.back();
            const float t = float(pass - start) * step;
            const CVector at = glider.GetPosition();
            const float inside = InsideSampleRing(at);
            // The jump key tapped 0.6 s before the glider comes within the
            // fence's reach.
            if (flight.jump && !jumped && inside < 0.6f * glider.m_vVelocity.Length() + 60.0f)
            {
                g_Desk.Key(kJumpKey, true);
                jumped = true;
            }
            else if (jumped)
            {
                g_Desk.Key(kJumpKey, false);
            }
            // Met: first within the fence's reach at 5 frames a second.
            if (now.speedThere == 0.0f && inside < 60.0f)
            {
                now.heightThere = at.z - g_Location.GetHeight(at);
                now.speedThere = std::hypot(glider.m_vVelocity.x, glider.m_vVelocity.y);
            }
            now.nearest = std::min(now.nearest, inside);
            now.shieldLost = std::max(now.shieldLost, shield - Pilot().GetShield(1));
            now.armourLost = std::max(now.armourLost, armour - Pilot().GetArmor(1));
            now.wrecked = now.wrecked || Pilot().IsKilled() || glider.m_bDestroyed;
            EXPECT_GT(inside, 0.0f) << "beyond the fence " << t << " s out";
            if (now.wrecked) return true;
            if (t < (flight.still ? 3.0f : 1.5f + kAtTheFenceSeconds)) return false;
            LetGo();
            now.endedInside = inside;
            return true;
        };
    }

    std::vector<SResult> m_Results;
};

TEST_F(BoundaryFence, FlownAtFromTheStartAtFiveAndSixtyFramesASecondItTurnsTheGliderBack)
{
    testutil::ForgetMissingAssets();
    std::vector<apptest::SStep> steps = {
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the new game in flight", 100, [](int) { return InFlight(); }}};
    for (const float step : kSteps)
        for (const SFlight& flight : kFlights)
            steps.push_back(
                {flight.name, int((2.0f + 1.5f + kAtTheFenceSeconds) / step) + 40, Fly(flight, step)});
    steps.push_back({"open the pause menu to quit", 10, OpenPauseMenu});
    steps.push_back({"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)});
    Play(std::move(steps), "boundary_fence_failed.png");
    std::string commandLine;
    g_Random.SetState(kStartState);
    EXPECT_EQ(RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "boundary fence"), 0);
    EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the last step";
    ASSERT_EQ(m_Results.size(), std::size(kSteps) * std::size(kFlights));
    for (std::size_t i = 0; i < m_Results.size(); ++i)
    {
        const SResult& r = m_Results[i];
        const SFlight& flight = kFlights[i % std::size(kFlights)];
        SCOPED_TRACE(r.name);
        std::printf("%s: met the fence %.0f over the ground at %.0f units a second, came within %.1f of it, "
                    "ended %.0f inside\n",
                    r.name.c_str(), r.heightThere, r.speedThere, r.nearest, r.endedInside);
        EXPECT_FALSE(r.wrecked);
        EXPECT_EQ(r.shieldLost, 0.0f);
        EXPECT_EQ(r.armourLost, 0.0f);
        EXPECT_GT(r.endedInside, 0.0f);
        // The jump met the fence in the air; the still glider was pushed
        // off the fence, past half its reach.
        if (flight.jump)
        {
            EXPECT_GT(r.heightThere, 30.0f);
        }
        if (flight.still)
        {
            EXPECT_GT(r.endedInside, 12.5f);
        }
    }
    EXPECT_EQ(Tree().ErrorLog(), "");
    EXPECT_EQ(testutil::UnexpectedMissingAssets(), std::vector<std::string>{});
}

} // namespace boundary_fence

namespace boundary_fence
{

// Where a world point lands in a width x height frame of the current view.
CVector OnScreen(const CVector& p, std::uint32_t width, std::uint32_t height)
{
    const CMatrix& m = g_ViewCamera.m_mViewProjection;
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {(out[0] / out[3] * 0.5f + 0.5f) * float(width), (0.5f - out[1] / out[3] * 0.5f) * float(height),
            out[3]};
}

using FenceBand = apptest::CSteppedAppTest;

// The glider at rest 700 units inside the west fence, four seconds of full
// speed before it, facing it, seen from behind by the game's own camera:
// the fence's band spans the view ahead, across the ground where the fence
// stands, a shimmer of pale cyan over the hills and the sky (the pixels
// that change when the fences are taken out of the picture, the posts left
// standing).
TEST_F(FenceBand, AGliderComingAtTheFenceSeesItsBand)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "fence band test"));
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr) << Tree().ErrorLog();
    g_Environment.SetEnvironment(0, true);
    const CVector at{kSampleRingNear + 700.0f, kSampleStartSpot.y, 0.0f};
    glider->m_Frame.SetForward(CVector{-1.0f, 0.0f, 0.0f});
    glider->SetPosition(CVector{at.x, at.y, g_Location.GetHeight(at) + 10.0f});
    glider->m_vVelocity = CVector{};
    for (int i = 0; i < 40; ++i)
    {
        Tick();
        ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, nullptr));
    }
    HoldStill();
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> seen = ViewerFrame(width, height);
    ASSERT_EQ(seen.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "boundary_fence.png";
    gfxtest::WritePng(picture.c_str(), seen, width, height);
    std::printf("boundary fence: %s\n", picture.c_str());

    // The fences out, the posts standing. Each is a small fence, which
    // pushes a glider and does not burn it.
    SPointerArray<CMMObject> posts;
    g_ObjectList.GetObjectList(OBJ_BOUND, posts);
    ASSERT_GE(posts.count, 4 * kSampleRingSpans);
    float largest = 0.0f, tallest = 0.0f;
    for (int i = 0; i < posts.count; ++i)
    {
        auto* post = static_cast<CBoundObject*>(posts.items[i]);
        EXPECT_EQ(post->m_bLargeFence, 0);
        if (post->m_nObjectNumber < kSampleRingFirstPost) continue;
        largest = std::max(largest, post->m_fRadius);
        tallest = std::max(tallest, post->m_fBaseRadius);
    }
    // Its model and half its link together, as the post's radius, under a
    // large fence's too.
    EXPECT_LE(largest, 200.0f);
    std::printf("the ring's posts: %.1f tall, %.1f their largest radius\n", tallest, largest);
    std::vector<std::uint32_t> indices;
    for (int i = 0; i < posts.count; ++i)
    {
        auto* post = static_cast<CBoundObject*>(posts.items[i]);
        indices.push_back(post->m_Fence.m_nIndexCount);
        post->m_Fence.m_nIndexCount = 0;
    }
    const std::vector<std::uint32_t> bare = ViewerFrame(width, height);
    for (int i = 0; i < posts.count; ++i)
        static_cast<CBoundObject*>(posts.items[i])->m_Fence.m_nIndexCount = indices[std::size_t(i)];

    // The fence straight ahead, half way up its band, on the screen.
    const CVector ahead{kSampleRingNear, at.y, 0.0f};
    const CVector mid =
        OnScreen(ahead + CVector{0.0f, 0.0f, g_Location.GetHeight(ahead) + 30.0f}, width, height);
    ASSERT_GT(mid.z, 0.0f) << "the fence is behind the camera";
    int changed = 0, cyan = 0, left = int(width), right = 0, nearRow = 0;
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        const std::uint32_t a = seen[i] & 0xFFFFFF, b = bare[i] & 0xFFFFFF;
        if (a == b) continue;
        ++changed;
        const int x = int(i % width), y = int(i / width);
        left = std::min(left, x);
        right = std::max(right, x);
        nearRow += std::abs(float(y) - mid.y) < float(height) / 8.0f;
        // Pale cyan over the land and over the sky: greener, and no less
        // blue.
        const int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF), db = int(a & 0xFF) - int(b & 0xFF);
        cyan += dg > 0 && db >= 0;
    }
    std::printf(
        "the band: %d pixels, %d paler cyan, columns %d-%d of %u, the fence ahead at row %.0f of %u\n",
        changed, cyan, left, right, width, mid.y, height);
    EXPECT_GT(changed, int(width) * 4);
    EXPECT_GT(cyan, changed * 8 / 10);
    EXPECT_LT(left, int(width) / 10);
    EXPECT_GT(right, int(width) * 9 / 10);
    EXPECT_GT(nearRow, changed * 8 / 10) << "the band is not where the fence stands";
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

} // namespace boundary_fence

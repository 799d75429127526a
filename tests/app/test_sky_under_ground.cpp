// The sky left undrawn where the ground covers it, through the real
// Direct3D 8 layer: from each of a few views over the sample location (the
// benchmarks' frame looking down on the land, a jump's height looking
// across the hills to the horizon, low over the ground looking level into
// the sun's side) the frame with the sky masked out under the ground
// (CLocation::m_bGroundMask, the game's way) and the frame with the sky
// drawn whole and the ground over it give the same pixels. The clock
// stands still and every load asked for has arrived before a frame is
// read: what runs on the real frame time (the ground's detail models, the
// particles) or comes in from the loader thread moved on between the two
// frames now and then on a busy machine, and they differed by a level or
// two. Even a still clock does not stop a thing lying on the ground: its
// light pulses with its age, which grows every frame by a random jitter
// besides the frame's time, so both passes start from the same ages and
// the same random state and run the same frames. The masked frames are
// written as "sky_under_ground_<view>.png" next to the test program.
#include "common/GameDriver.h"

#include "foundation/Random.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/Location.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using SkyUnderGround = apptest::CSteppedAppTest;

// A view given on the valley's sheet (x east, y north; SampleSpot), its
// heading from the sheet's north towards its east.
struct SView
{
    const char* name;
    float x, y, height, heading, pitch, hour;
};

int Channel(std::uint32_t c, int shift)
{
    return int(c >> shift & 0xFF);
}
} // namespace

TEST_F(SkyUnderGround, TheSameFrameAsTheSkyDrawnWholeUnderTheGround)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "sky under ground"));
    HoldStill();
    // Without a stencil nothing is masked and the comparison says nothing.
    ASSERT_TRUE(graph.m_bStencil);
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    const SView views[] = {
        {"down", 700.0f, 1900.0f, 30.0f, 0.0f, -0.45f, 12.0f},
        {"across", 2500.0f, 2500.0f, 150.0f, -2.64f, -0.05f, 11.0f},
        {"level", 1200.0f, 1300.0f, 8.0f, 1.3f, 0.02f, 18.5f},
    };
    for (const SView& v : views)
    {
        SCOPED_TRACE(v.name);
        g_Environment.m_fTime = v.hour;
        CVector eye = SampleSpot(v.x, v.y);
        eye.z = g_Location.GetHeight(eye) + v.height;
        gametest::g_GameDriver.m_fHeading = SampleHeading(v.heading);
        gametest::g_GameDriver.m_fPitch = v.pitch;
        gametest::g_GameDriver.m_vPosition = eye;
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint32_t> frames[2];
        // A first pass, unread, lets the view's world settle: on the first
        // frames at a new place the things coming into view drew from the
        // random source a different number of times than on the same frames
        // run again, and a thing's light pulsed a level apart.
        for (int pass = 0; pass < 3; ++pass)
        {
            const int masked = pass == 0 ? 0 : pass - 1;
            g_Location.m_bGroundMask = masked != 0;
            g_Random.SetState(4711);
            SetThingsAge(0.3f);
            // The cells and the objects settle in; the last frame is read.
            for (int i = 0; i < 6; ++i)
            {
                ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
                g_pTextureManager->WaitLoad();
                g_pModelManager->WaitLoad();
            }
            frames[masked] = ViewerFrame(width, height);
            ASSERT_EQ(frames[masked].size(), std::size_t(width) * height);
        }
        const auto path = gfxtest::PictureDirectory() / ("sky_under_ground_" + std::string(v.name) + ".png");
        gfxtest::WritePng(path.c_str(), frames[1], width, height);
        std::printf("sky under ground: %s\n", path.c_str());
        int differ = 0, worst = 0;
        for (std::size_t i = 0; i < frames[0].size(); ++i)
        {
            int d = 0;
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(Channel(frames[0][i], shift) - Channel(frames[1][i], shift)));
            if (d > 0) ++differ;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(differ, 0) << "pixels differing; the worst by " << worst;
    }
    g_Location.m_bGroundMask = true;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

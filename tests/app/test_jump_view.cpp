// The sample location seen from a jump's height, through the real Direct3D 8
// layer: from over the hills north of the valley, 150 units above the
// ground, looking south-south-west across the land to the garage (a
// building seen from far, which the frame draws before the ground when it
// stands past three quarters of the view's range). The land must reach
// out to the horizon's limit: no grey of the far hills where the ground
// lies, and no copy of the garage standing on them. The frame is written
// as "jump_view.png" next to the test program.
#include "common/GameDriver.h"

#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using JumpView = apptest::CSampleAppTest;

struct SScreenPoint
{
    int x, y;
};

// p through the view camera's view-projection, in pixels of a w x h frame.
SScreenPoint Project(const CVector& p, int w, int h)
{
    const auto& m = g_ViewCamera.m_mViewProjection.m;
    const float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    const float wc = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    return {int((x / wc * 0.5f + 0.5f) * float(w)), int((0.5f - y / wc * 0.5f) * float(h))};
}

int Spread(std::uint32_t c)
{
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b});
}
int Brightest(std::uint32_t c)
{
    return std::max({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
}
} // namespace

TEST_F(JumpView, TheLandReachesTheFarHillsUnderTheFarGarage)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "jump view"));
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 11.0f;
    // The garage stands some 1980 units away: past three quarters of the
    // view's range (1920), so it is drawn before the ground. The eye looks
    // past the depot's east side, so that the depot stands left of the
    // counted pixels (seen from the north-east, 800 units east of the
    // hall, it stood in front of them, its window band's rim as grey as
    // the hills).
    const CVector garage = kSampleGarageSpot;
    CVector eye = SampleSpot(1920.0f, 2770.0f);
    eye.z = g_Location.GetHeight(eye) + 150.0f;
    gametest::g_GameDriver.m_fHeading = std::atan2(garage.x - eye.x, garage.y - eye.y);
    gametest::g_GameDriver.m_fPitch = -0.05f;
    gametest::g_GameDriver.m_vPosition = eye;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));

    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    const auto path = gfxtest::PictureDirectory() / "jump_view.png";
    gfxtest::WritePng(path.c_str(), pixels, width, height);
    std::printf("jump view: %s\n", path.c_str());

    const int w = int(width), h = int(height);
    CVector base = garage;
    base.z = g_Location.GetHeight(base) + 13.0f;
    const SScreenPoint at = Project(base, w, h);
    ASSERT_GT(at.x, 160);
    ASSERT_LT(at.x, w - 40);
    ASSERT_LT(at.y, h - 100);
    // Below the garage's foot (the ground from it to the eye) and to its
    // left (the depot, whose window band's rim is as grey as the hills,
    // ends some 160 pixels left of the garage's middle; the field's
    // north-east post stands 15 to its right), the far hills' dark grey
    // must not show: that is where the land lies. (The garage's wall
    // facing the eye has a window band whose dark rim is as grey as the
    // hills: the count starts under the wall.)
    CVector foot = garage;
    foot.z = g_Location.GetHeight(foot);
    const SScreenPoint under = Project(foot, w, h);
    int grey = 0, seen = 0;
    for (int y = under.y + 2; y < h - 10; ++y)
        for (int x = at.x - 150; x <= at.x + 10; ++x)
        {
            const std::uint32_t c = pixels[std::size_t(y * w + x)];
            ++seen;
            if (Spread(c) < 30 && Brightest(c) < 110) ++grey;
        }
    EXPECT_EQ(grey, 0) << "of " << seen << " pixels under and beside the garage at " << at.x << "," << under.y;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The sample's horizon (the far land round the eye) stands for the land
// past the view's end, its silhouette meeting the sky at the eye's level,
// through the real Direct3D 8 layer: from places in the valley and in the
// hills round it, at a glider's hover and at a jump's height, looking level
// every way at noon and towards the setting sun at 20:30, at the sample's
// view range (256) and at 512,
// - every pixel the horizon draws (the frame with it in its own colours
//   against the frame with it black) looks at land that lies further on
//   along the same line of sight, on the map, or no higher over the eye's
//   level than the far hills' tops (a third of a degree): the hills that
//   rose 520 over the eye stood as a pale band over the ground's end, 2,240
//   units out at 256;
// - no pixel under the eye's level shows the sky (the pixels that change
//   with the colour the frame is cleared to): where the far hills' tops
//   stood 90 to 135 units under the eye, a flat strip of the clear colour
//   lay between the sky's haze band, which begins at the eye's level, and
//   the hills, and the sun set behind it.
// The clock stands still and every load asked for has arrived before a
// frame is read; the things' lights start each frame from the same ages and
// random state. The frames are written as "far_hills_<range>_<view>.png"
// next to the test program.
#include "common/GameDriver.h"

#include "foundation/Random.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
class FarHills : public apptest::CSteppedAppTest
{
protected:
    void SetRange(int range)
    {
        std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
        const std::size_t at = cfg.find("VisibleRadius=");
        ASSERT_NE(at, std::string::npos);
        cfg.replace(at, cfg.find_first_of("\r\n", at) - at, "VisibleRadius=" + std::to_string(range));
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
        // A smaller frame draws the same horizon (the shape of the view is
        // the sample's 4:3) in a third of the time.
        SetScreenSize(640, 480);
    }
    void Look(int range);

    // One frame read back, the world as it was for every other frame read,
    // the horizon drawn in its own colours or black (its material's colours
    // taken out): drawn both ways, it leaves the device's states the same
    // for all that follows (without it the flying objects took the clouds'
    // fog), and only the pixels it draws differ. A clear colour given
    // replaces the sky's for the frame (the environment's sky blending
    // stands still while the test reads).
    std::vector<std::uint32_t> Read(bool black, std::uint32_t& width, std::uint32_t& height,
                                    std::uint32_t clear = 0)
    {
        auto* horizon =
            dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(g_Environment.m_iHorizonModel));
        EXPECT_NE(horizon, nullptr);
        if (!horizon) return {};
        plat::d3d::SMaterial& material = horizon->GetPart(0).m_pModel->m_Material;
        const plat::d3d::SMaterial own = material;
        if (black) material = plat::d3d::SMaterial{};
        const std::uint32_t sky = g_Environment.m_uSkyColor;
        if (clear) g_Environment.m_uSkyColor = clear;
        g_Random.SetState(4711);
        SetThingsAge(0.3f);
        std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
        material = own;
        g_Environment.m_uSkyColor = sky;
        return pixels;
    }
};

// A place given on the valley's sheet (x east, y north; SampleSpot), the
// eye's height over the ground there.
struct SPlace
{
    const char* name;
    float x, y, height;
};
constexpr SPlace kPlaces[] = {
    {"start", kSampleStartX, kSampleStartY, 10.0f},
    {"jump", 1280.0f, 1280.0f, 150.0f},
    {"north_hills", 1280.0f, 4500.0f, 20.0f},
    {"east_hills", 5000.0f, 1280.0f, 20.0f},
};
// The sheet's headings, and last the way to the sun at 20:30 (it stands on
// the eye's level then, west-north-west).
constexpr float kHeadings[] = {0.0f, 1.5707963f, 3.1415927f, -1.5707963f, 0.0f};
constexpr const char* kHeadingNames[] = {"n", "e", "s", "w", "sunset"};
constexpr std::size_t kSunset = 4;
// How far over the eye's level the far hills' highest tops stand (48 units,
// 8,000 out), with a pixel's slack.
constexpr float kHillTops = 48.0f / 8000.0f + 0.002f;

// The first ground met along the line of sight from the eye in direction
// d, on the map: false when the line leaves the map or the view's far end
// without meeting any.
bool MeetsGround(const CVector& eye, const CVector& d)
{
    const float side = float(g_Location.m_nWidth - 1) * 10.0f;
    for (float t = 5.0f; t < 14000.0f; t += 20.0f)
    {
        const CVector p = eye + d * t;
        if (p.x < 0.0f || p.y < 0.0f || p.x > side || p.y > side) return false;
        if (p.z <= g_Location.GetHeight(p)) return true;
    }
    return false;
}

// The line of sight through pixel (x, y) of a width x height frame.
CVector SightThrough(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    const auto& v = g_ViewCamera.m_mView.m;
    const auto& p = g_ViewCamera.m_mProjection.m;
    const float across = ((float(x) + 0.5f) / float(width) * 2.0f - 1.0f) / p[0][0];
    const float up = (1.0f - (float(y) + 0.5f) / float(height) * 2.0f) / p[1][1];
    const CVector right{v[0][0], v[1][0], v[2][0]}, top{v[0][1], v[1][1], v[2][1]},
        ahead{v[0][2], v[1][2], v[2][2]};
    return Normalize(right * across + top * up + ahead);
}
} // namespace

void FarHills::Look(int range)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "far hills"));
    HoldStill();
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    for (const SPlace& place : kPlaces)
        for (std::size_t h = 0; h < std::size(kHeadings); ++h)
        {
            const std::string view = std::string(place.name) + "_" + kHeadingNames[h];
            SCOPED_TRACE(view);
            // The hour's sky is blended in the first frame; then it stands.
            g_Environment.m_bFrozen = false;
            g_Environment.m_fTime = h == kSunset ? 20.5f : 12.0f;
            CVector eye = SampleSpot(place.x, place.y);
            eye.z = g_Location.GetHeight(eye) + place.height;
            const CVector& sun = g_Environment.m_vSunDir;
            gametest::g_GameDriver.m_fHeading =
                SampleHeading(h == kSunset ? std::atan2(sun.x, -sun.y) : kHeadings[h]);
            gametest::g_GameDriver.m_fPitch = 0.0f;
            gametest::g_GameDriver.m_vPosition = eye;
            // The cells and the objects settle in.
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
                g_pTextureManager->WaitLoad();
                g_pModelManager->WaitLoad();
                g_Environment.m_bFrozen = true;
                if (h == kSunset) gametest::g_GameDriver.m_fHeading = SampleHeading(std::atan2(sun.x, -sun.y));
            }
            std::uint32_t width = 0, height = 0;
            const std::vector<std::uint32_t> own = Read(false, width, height);
            const std::vector<std::uint32_t> black = Read(true, width, height);
            const std::vector<std::uint32_t> blackOnMagenta = Read(true, width, height, 0xFFFF00FFu);
            ASSERT_EQ(own.size(), std::size_t(width) * height);
            ASSERT_EQ(black.size(), own.size());
            ASSERT_EQ(blackOnMagenta.size(), own.size());
            const auto path = gfxtest::PictureDirectory() /
                              ("far_hills_" + std::to_string(range) + "_" + view + ".png");
            gfxtest::WritePng(path.c_str(), own, width, height);
            int drawn = 0, overTheHills = 0, highest = int(height), skyUnder = 0, lowestSky = -1;
            for (std::uint32_t y = 0; y < height; y += 2)
                for (std::uint32_t x = 0; x < width; x += 2)
                {
                    const std::size_t i = std::size_t(y) * width + x;
                    const CVector sight = SightThrough(x, y, width, height);
                    // The lake mirrors the sky: a sight that meets the map
                    // looks at the land or the water, not past the hills.
                    if ((black[i] & 0xFFFFFF) != (blackOnMagenta[i] & 0xFFFFFF) && sight.z < -0.002f &&
                        !MeetsGround(eye, sight))
                    {
                        ++skyUnder;
                        lowestSky = std::max(lowestSky, int(y));
                    }
                    if ((own[i] & 0xFFFFFF) == (black[i] & 0xFFFFFF)) continue;
                    ++drawn;
                    if (sight.z <= kHillTops || MeetsGround(eye, sight)) continue;
                    ++overTheHills;
                    highest = std::min(highest, int(y));
                }
            std::printf("%s: the horizon in %d pixels, %d of them higher than its hills over no land (highest "
                        "row %d); %d pixels of sky under the eye's level (lowest row %d)\n",
                        path.c_str(), drawn, overTheHills, highest, skyUnder, lowestSky);
            EXPECT_EQ(overTheHills, 0) << "the far land stands over the nearer hills up to row " << highest;
            EXPECT_EQ(skyUnder, 0) << "the sky shows under the eye's level down to row " << lowestSky;
        }
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

TEST_F(FarHills, NoBandOverTheNearerHillsAtTheSamplesRange)
{
    SetRange(256);
    Look(256);
}

TEST_F(FarHills, NoBandOverTheNearerHillsAt512)
{
    SetRange(512);
    Look(512);
}

// The sample location's road bands: the engine draws the road graph as it
// is, a plain band from node to node, and the sample keeps every band under
// the road's own surface along its whole length (the sandy road shows, no
// grey slab over it), so that taking the bands away changes nothing in a
// frame looking down on the road grid ("sample_roads.png"). By the hall in
// the rain a band raised into view is drawn without a texture, so it shows
// the plain lit material, never the picture the object drawn before it
// left bound (a building's sheet of swatches, stretched along the road,
// lay there as a black slab with coloured stripes): "sample_hall_roads.png".
#include "common/GameDriver.h"
#include "foundation/Random.h"

#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "world/ObjectList.h"
#include "world/SceneryObjects.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using RoadBands = apptest::CSteppedAppTest;
// Drawn twice, a moment looks the same: the effects draw these numbers.
constexpr std::uint32_t kRandomState = 4711;
} // namespace

TEST_F(RoadBands, TheBandsLieUnderTheRoadsSurface)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "road test"));
    // The free camera, placed below; the player's glider waits.
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 12.0f;
    SPointerArray<CMMObject> roads;
    g_ObjectList.GetObjectList(OBJ_ROAD, roads);
    ASSERT_GT(roads.count, 0);
    // Along each band, at its middle and both edges, the ground above it.
    int bands = 0, showing = 0;
    float worst = -1e9f;
    for (int i = 0; i < roads.count; ++i)
    {
        auto* node = static_cast<CRoadObject*>(roads.items[i]);
        for (CRoadObject* link : node->m_Links)
        {
            ++bands;
            const CVector p = node->GetPosition(), q = link->GetPosition();
            const CVector across = Normalize(CVector{p.y - q.y, q.x - p.x, 0.0f}) * 5.0f;
            bool shows = false;
            for (int s = 0; s <= 40; ++s)
                for (const float side : {-1.0f, 0.0f, 1.0f})
                {
                    const CVector at = p + (q - p) * (float(s) / 40.0f) + across * side;
                    const float above = at.z + node->m_fRadius - g_Location.GetHeight(at);
                    worst = std::max(worst, above);
                    shows = shows || above > -0.5f;
                }
            showing += shows;
        }
    }
    EXPECT_EQ(bands, 18);
    EXPECT_EQ(showing, 0) << "the highest band point " << worst << " from the ground";

    // Looking down on the crossing of the side road (the sixth node) and
    // the bands that leave it.
    const CVector crossing = roads.items[5]->GetPosition();
    gametest::g_GameDriver.SetFreeCamera(true);
    gametest::g_GameDriver.m_fHeading = SampleHeading(0.5f);
    gametest::g_GameDriver.m_fPitch = -0.6f;
    gametest::g_GameDriver.m_vPosition = crossing + SampleOffset(-40.0f, -60.0f, 50.0f);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
    HoldStill();
    g_Random.SetState(kRandomState);
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "sample_roads.png";
    gfxtest::WritePng(picture.c_str(), pixels, width, height);
    std::printf("sample roads: %s\n", picture.c_str());
    for (int i = 0; i < roads.count; ++i)
        static_cast<CRoadObject*>(roads.items[i])->m_Links.clear();
    // The same moment drawn again: the clock stands still and the effects
    // (the other gliders' flames, dust) draw the same random numbers.
    g_Random.SetState(kRandomState);
    const std::vector<std::uint32_t> bare = ViewerFrame(width, height);
    // More than a level: a blended thing far up the road comes out a level
    // apart on a few pixels when the frame draws without the bands.
    int differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        int most = 0;
        for (int c = 0; c < 24; c += 8)
            most = std::max(most, std::abs(int(pixels[i] >> c & 0xFF) - int(bare[i] >> c & 0xFF)));
        differ += most > 1;
    }
    EXPECT_EQ(differ, 0);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

TEST_F(RoadBands, ABandByTheHallIsPlainNotAStripedSlab)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "road band test"));
    gametest::g_GameDriver.SetFreeCamera(true);
    // The rain, late in the morning; south of the hall, looking at its door
    // over the road's corner beside it.
    g_Environment.SetEnvironment(2, true);
    g_Environment.m_fTime = 11.0f;
    constexpr CVector kSouthOfTheHall = SampleSpot(1130.0f, 1250.0f);
    gametest::g_GameDriver.m_fHeading =
        std::atan2(kSampleHallSpot.x - kSouthOfTheHall.x, kSampleHallSpot.y - kSouthOfTheHall.y);
    gametest::g_GameDriver.m_fPitch = -0.05f;
    gametest::g_GameDriver.m_vPosition =
        kSouthOfTheHall + CVector{0.0f, 0.0f, g_Location.GetHeight(kSouthOfTheHall) + 5.0f};
    // The road nodes raised out of the ground, so that the bands show.
    SPointerArray<CMMObject> roads;
    g_ObjectList.GetObjectList(OBJ_ROAD, roads);
    ASSERT_GT(roads.count, 0);
    for (int i = 0; i < roads.count; ++i)
        roads.items[i]->SetPosition(roads.items[i]->GetPosition() + CVector{0.0f, 0.0f, 8.0f});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
    HoldStill();
    g_Random.SetState(kRandomState);
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "sample_hall_roads.png";
    gfxtest::WritePng(picture.c_str(), pixels, width, height);
    std::printf("sample hall roads: %s\n", picture.c_str());

    // The bands' pixels: those that change when the bands go.
    for (int i = 0; i < roads.count; ++i)
        static_cast<CRoadObject*>(roads.items[i])->m_Links.clear();
    // The same moment drawn again: the clock stands still and the effects
    // (the other gliders' flames, dust) draw the same random numbers.
    g_Random.SetState(kRandomState);
    const std::vector<std::uint32_t> bare = ViewerFrame(width, height);
    ASSERT_EQ(bare.size(), pixels.size());
    int band = 0, dark = 0, coloured = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        if (pixels[i] == bare[i]) continue;
        ++band;
        const int r = int(pixels[i] >> 16 & 0xFF), g = int(pixels[i] >> 8 & 0xFF), b = int(pixels[i] & 0xFF);
        const int most = std::max({r, g, b}), least = std::min({r, g, b});
        if (most < 48) ++dark;
        if (most - least > 64) ++coloured;
    }
    EXPECT_GT(band, int(width * height / 100));
    EXPECT_EQ(dark, 0) << "of " << band << " band pixels";
    EXPECT_EQ(coloured, 0) << "of " << band << " band pixels";
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

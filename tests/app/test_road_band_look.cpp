// The road bands by the sample hall in the rain: a band is drawn without a
// texture, so it shows the plain lit material, never the picture the object
// drawn before it left bound (a building's sheet of swatches, stretched
// along the road, lay there as a black slab with coloured stripes). The
// frame is written as "sample_hall_roads.png".
#include "common/GameDriver.h"

#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "world/ObjectList.h"
#include "world/SceneryObjects.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using RoadBandLook = apptest::CSampleAppTest;
} // namespace

TEST_F(RoadBandLook, ABandByTheHallIsPlainNotAStripedSlab)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "road band test"));
    gametest::g_GameDriver.SetFreeCamera(true);
    // The rain, late in the morning; south of the hall, looking at its door
    // over the road's corner beside it.
    g_Environment.SetEnvironment(2, true);
    g_Environment.m_fTime = 11.0f;
    gametest::g_GameDriver.m_fHeading = 0.0f;
    gametest::g_GameDriver.m_fPitch = -0.05f;
    gametest::g_GameDriver.m_vPosition =
        CVector{1130.0f, 1250.0f, g_Location.GetHeight(CVector{1130.0f, 1250.0f, 0.0f}) + 5.0f};
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "sample_hall_roads.png";
    gfxtest::WritePng(picture.c_str(), pixels, width, height);
    std::printf("sample hall roads: %s\n", picture.c_str());

    // The bands' pixels: those that change when the bands go.
    SPointerArray<CMMObject> roads;
    g_ObjectList.GetObjectList(OBJ_ROAD, roads);
    ASSERT_GT(roads.count, 0);
    for (int i = 0; i < roads.count; ++i)
        static_cast<CRoadObject*>(roads.items[i])->m_Links.clear();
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

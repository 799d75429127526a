// The sample location's edge through the real Direct3D 8 layer: the map's
// ground ends there, and past it the horizon's far land runs on into the
// far hills, hazed by height, so that looking out over the edge and down
// from above it no sky shows under the hills and the land beyond is no flat
// wall of one colour; the horizon's first part, drawn with the hazing
// technique, is then left to the model's own drawing as a marker. The frame
// is written as "map_edge.png".
#include "common/GameDriver.h"

#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

namespace
{
using MapEdge = apptest::CSampleAppTest;
} // namespace

TEST_F(MapEdge, TheFarLandRunsOnPastTheMapsEdge)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "map edge test"));
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 12.0f;
    // 80 units in from the west edge, 60 over the ground, looking west and
    // a little down: the lower half of the view lies past the edge.
    const CVector at{80.0f, 1280.0f, 0.0f};
    gametest::g_GameDriver.m_fHeading = -1.5707963f;
    gametest::g_GameDriver.m_fPitch = -0.2f;
    gametest::g_GameDriver.m_vPosition = at + CVector{0.0f, 0.0f, g_Location.GetHeight(at) + 60.0f};
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = ViewerFrame(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "map_edge.png";
    gfxtest::WritePng(picture.c_str(), pixels, width, height);
    std::printf("map edge: %s\n", picture.c_str());

    // The lower half: land everywhere, in many shades.
    const std::uint32_t sky = g_Environment.m_uSkyColor & 0xFFFFFF;
    int skyPixels = 0;
    std::set<std::uint32_t> shades;
    for (std::uint32_t y = height / 2; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t p = pixels[std::size_t(y) * width + x] & 0xFFFFFF;
            skyPixels += p == sky;
            shades.insert(p);
        }
    EXPECT_EQ(skyPixels, 0);
    EXPECT_GT(shades.size(), 200u);

    auto* horizon = dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(g_pModelManager->FindName("MOD_HORIZON")));
    ASSERT_NE(horizon, nullptr);
    ASSERT_GT(horizon->GetPartCount(), 0);
    EXPECT_EQ(horizon->GetPart(0).Type(), 1);
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

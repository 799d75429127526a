// Objects fade into the haze as the ground does, through the real Direct3D 8
// layer: the hall, the garage and the depot seen from 1,200 south of the
// hall at noon, drawn once as the game draws them and once with the object
// passes' fog switch doing nothing (as the view's
// empty default did: the terrain's pass ends with the fog off, and the
// buildings, trees and gliders stood sharp against the hazy land). The
// ground is the same in both frames; the object pixels differ, and in the
// game's frame they lie nearer the fog's colour. The frame is written as
// "object_fog.png" next to the test program.
#include "common/GameDriver.h"

#include "foundation/Random.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "world/ObjectList.h"
#include "world/ObjectScene.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The game's view with the object passes' fog switch left out.
class CFoglessView : public IObjectView
{
public:
    explicit CFoglessView(IObjectView* view) : m_pView(view) {}
    CVector GetViewPosition() const override { return m_pView->GetViewPosition(); }
    CVector GetViewDirection() const override { return m_pView->GetViewDirection(); }
    CVector GetViewUp() const override { return m_pView->GetViewUp(); }
    bool IsSphereVisible(const CVector* centre, float radius) const override
    {
        return m_pView->IsSphereVisible(centre, radius);
    }
    void SetFog(bool) override {}

private:
    IObjectView* m_pView;
};

int Distance(std::uint32_t a, std::uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

class ObjectFog : public apptest::CSteppedAppTest
{
protected:
    std::vector<std::uint32_t> Read(std::uint32_t& width, std::uint32_t& height)
    {
        g_Random.SetState(4711);
        SetThingsAge(0.3f);
        return ViewerFrame(width, height);
    }
};
} // namespace

TEST_F(ObjectFog, TheHallFadesIntoTheHazeAsTheGroundAroundItDoes)
{
    // A smaller frame shows the same in a third of the time.
    SetScreenSize(640, 480);
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "object fog"));
    HoldStill();
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_bFrozen = false;
    g_Environment.m_fTime = 12.0f;
    // From 1,200 south of the hall's door, looking north at it.
    CVector eye = SampleSpot(kSampleHallDoorX, kSampleHallDoorY - 1200.0f);
    eye.z = g_Location.GetHeight(eye) + 150.0f;
    gametest::g_GameDriver.m_vPosition = eye;
    gametest::g_GameDriver.m_fHeading = SampleHeading(0.0f);
    gametest::g_GameDriver.m_fPitch = -0.1f;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
        g_pTextureManager->WaitLoad();
        g_pModelManager->WaitLoad();
        g_Environment.m_bFrozen = true;
    }
    std::uint32_t width = 0, height = 0;
    const std::vector<std::uint32_t> fogged = Read(width, height);
    IObjectView* const view = g_pObjectView;
    CFoglessView fogless(view);
    g_pObjectView = &fogless;
    const std::vector<std::uint32_t> sharp = Read(width, height);
    g_pObjectView = view;
    ASSERT_EQ(fogged.size(), std::size_t(width) * height);
    ASSERT_EQ(sharp.size(), fogged.size());
    gfxtest::WritePng((gfxtest::PictureDirectory() / "object_fog.png").c_str(), fogged, width, height);

    const std::uint32_t fog = g_Environment.m_uFogColor & 0xFFFFFF;
    int objects = 0, nearer = 0;
    for (std::size_t i = 0; i < fogged.size(); ++i)
    {
        const std::uint32_t a = fogged[i] & 0xFFFFFF, b = sharp[i] & 0xFFFFFF;
        if (Distance(a, b) < 6) continue;
        ++objects;
        if (Distance(a, fog) < Distance(b, fog)) ++nearer;
    }
    std::printf("object fog: %d object pixels differ, %d of them nearer the fog colour %06X in the game's frame\n",
                objects, nearer, fog);
    EXPECT_GT(objects, 100) << "the objects' fog changed nothing";
    EXPECT_GT(nearer, objects * 9 / 10) << "the objects did not fade towards the fog";

    // At night the buildings are darkened as the land around them is: from
    // the same place at half past ten, the pixels the buildings cover are
    // not much brighter than the land behind them, drawn with the buildings
    // hidden. At full ambient the white walls shone out of the dark hills.
    g_Environment.SetEnvironment(1, true);
    g_Environment.m_bFrozen = false;
    g_Environment.m_fTime = 22.5f;
    ASSERT_TRUE(gametest::g_GameDriver.Frame(0.0f, nullptr));
    g_Environment.m_bFrozen = true;
    const std::vector<std::uint32_t> night = Read(width, height);
    SPointerArray<CMMObject> buildings;
    g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
    for (int i = 0; i < buildings.count; ++i)
        buildings.items[i]->m_bShown = 0;
    const std::vector<std::uint32_t> land = Read(width, height);
    for (int i = 0; i < buildings.count; ++i)
        buildings.items[i]->m_bShown = 1;
    ASSERT_EQ(land.size(), night.size());
    gfxtest::WritePng((gfxtest::PictureDirectory() / "object_night.png").c_str(), night, width, height);
    const auto brightness = [](std::uint32_t c)
    { return double((c >> 16) & 0xFF) + double((c >> 8) & 0xFF) + double(c & 0xFF); };
    double built = 0.0, behind = 0.0;
    int covered = 0;
    for (std::size_t i = 0; i < night.size(); ++i)
        if ((night[i] & 0xFFFFFF) != (land[i] & 0xFFFFFF))
            built += brightness(night[i]), behind += brightness(land[i]), ++covered;
    std::printf("object night: %d building pixels, mean brightness %.1f, the land behind them %.1f\n", covered,
                covered ? built / (3.0 * covered) : 0.0, covered ? behind / (3.0 * covered) : 0.0);
    ASSERT_GT(covered, 100) << "no building in the night frame";
    EXPECT_LT(built, behind * 1.15) << "the buildings shine out of the night";
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The player's light gun in the cockpit view (camera mode 6) through the
// real Direct3D 8 layer: the gun model adds no pixel to the view, and a shot
// is a ribbon from low on the right that ends at the sight. Then the muzzle
// light: seen from outside, a fresh shot lights the hull in the weapon's
// colour for the flash's half second, and the light is put out after the
// hull. The cockpit frame with the shot is written as "cockpit_shot.png".
#include "common/GameDriver.h"

#include "foundation/Graphic.h"
#include "graphics/PngWriter.h"
#include "units/GliderObject.h"
#include "world/Camera.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

class CockpitGun : public apptest::CRunningAppTest
{
protected:
    std::vector<std::uint32_t> Picture() { return ViewerFrame(m_width, m_height); }

    std::uint32_t m_width = 0, m_height = 0;
};

} // namespace

TEST_F(CockpitGun, NoGunInViewAndTheShotEndsAtTheSight)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_TRUE(glider && camera);
    CGun& gun = glider->m_Guns[0];
    ASSERT_TRUE(gun.m_bMounted);
    camera->SetMode6(glider);
    // Sight straight ahead: the view's centre.
    m_App.m_fSightH = m_App.m_fSightV = 0.0f;
    glider->m_vVelocity = CVector{};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Frame());
    HoldStill();
    ASSERT_EQ(g_CameraMode, 6);

    const std::vector<std::uint32_t> armed = Picture();
    gun.m_bMounted = 0;
    const std::vector<std::uint32_t> bare = Picture();
    gun.m_bMounted = 1;
    ASSERT_EQ(armed.size(), std::size_t(m_width) * m_height);
    int gunPixels = 0;
    for (std::size_t i = 0; i < armed.size(); ++i)
        gunPixels += (armed[i] & 0xFFFFFF) != (bare[i] & 0xFFFFFF);
    EXPECT_EQ(gunPixels, 0) << "the gun model is drawn in the cockpit view";

    glider->Fire(0, 1.0f, 0.0f, CVector{});
    ASSERT_GT(gun.m_fShotFlash, 0.0f) << "the gun fired";
    const std::vector<std::uint32_t> shot = Picture();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "cockpit_shot.png";
    gfxtest::WritePng(picture.c_str(), shot, m_width, m_height);
    std::printf("cockpit shot: %s\n", picture.c_str());
    // The ribbon: the pixels the shot changed. Its far end is at the sight
    // (the centre), and it comes from below, not from the top of the view.
    const int cx = int(m_width) / 2, cy = int(m_height) / 2;
    int ribbon = 0, nearSight = 0, high = 0, lowRight = 0;
    for (std::uint32_t y = 0; y < m_height; ++y)
        for (std::uint32_t x = 0; x < m_width; ++x)
        {
            const std::size_t i = std::size_t(y) * m_width + x;
            if ((shot[i] & 0xFFFFFF) == (armed[i] & 0xFFFFFF)) continue;
            ++ribbon;
            if (std::abs(int(x) - cx) <= 12 && std::abs(int(y) - cy) <= 12) ++nearSight;
            if (int(y) < cy - 16) ++high;
            if (int(x) > cx && int(y) > cy + int(m_height) / 4) ++lowRight;
        }
    EXPECT_GT(ribbon, 100) << "the shot shows";
    EXPECT_GT(nearSight, 0) << "the ribbon ends at the sight";
    EXPECT_EQ(high, 0) << "the ribbon rises above the sight";
    EXPECT_GT(lowRight, 0) << "the ribbon starts low on the right";
    camera->SetFollowMode(glider);
}

TEST_F(CockpitGun, AFreshShotLightsTheHullGreen)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_TRUE(glider && camera && graph.m_lpDevice);
    // Seen from outside, where the hull is drawn.
    camera->SetOrbitMode(glider);
    glider->m_vVelocity = CVector{};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Frame());
    HoldStill();
    CGun& gun = glider->m_Guns[0];
    ASSERT_TRUE(gun.m_bMounted);
    // The same frame with the last shot a fifth of a second ago (the
    // flash's time) and a second ago (no shot of its own is drawn).
    auto after = [&](float seconds)
    {
        gun.m_fSinceShot = seconds;
        return Picture();
    };
    const std::vector<std::uint32_t> flash = after(0.2f);
    const std::vector<std::uint32_t> dark = after(1.0f);
    const std::vector<std::uint32_t> late = after(CGun::kFireLightTime + 0.01f);
    int greener = 0, other = 0, lateChanged = 0;
    for (std::size_t i = 0; i < flash.size() && i < dark.size(); ++i)
    {
        const int dg = int((flash[i] >> 8) & 0xFF) - int((dark[i] >> 8) & 0xFF);
        const int dr = int((flash[i] >> 16) & 0xFF) - int((dark[i] >> 16) & 0xFF);
        if (dg > 8 && dg > dr) ++greener;
        else if ((flash[i] & 0xFFFFFF) != (dark[i] & 0xFFFFFF)) ++other;
        lateChanged += (late[i] & 0xFFFFFF) != (dark[i] & 0xFFFFFF);
    }
    EXPECT_GT(greener, 50) << "the blaster's green flash lights the hull";
    EXPECT_EQ(lateChanged, 0) << "the light outlives the flash";
    // Put out after the hull: the lights of the frame's end are off.
    bool on = true;
    graph.m_lpDevice->GetLightEnable(10, &on);
    EXPECT_FALSE(on);
    std::printf("flash: %d pixels greener, %d otherwise changed\n", greener, other);
    camera->SetFollowMode(glider);
}

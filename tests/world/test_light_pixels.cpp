// The frame's dynamic lights through the Direct3D 8 layer offscreen: nine
// device lights on at once (sun, moon, a glow light and six of the light
// ware's) all reach the picture, and a lamp's light falls off on the ground
// around it at night, as does a placed light, pulsing with its period.
#include "LitGround.h"
#include "WorldTestScene.h"
#include "graphics/GraphicTestDevice.h"

#include "foundation/GameTime.h"
#include "world/KindManagers.h"
#include "world/LampObject.h"
#include "world/LightObject.h"
#include "world/LightWare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace plat::d3d;

class LightPixels : public gfxtest::CGraphicDeviceTest
{
protected:
    // Top-down orthographic view of the square -200..200 (64 pixels wide).
    static void SetUpView() { worldtest::LookDownOn(CVector{}, 200.0f); }
    // A flat ground grid of 5-unit quads facing up.
    static void DrawGround() { worldtest::DrawLitGround(CVector{}, 200.0f); }
    static std::uint32_t Red(std::uint32_t c) { return (c >> 16) & 0xFF; }
};

struct CNight : IEnvironmentLights
{
    std::uint32_t GetLightColor(int) const override { return 0; }
};

} // namespace

TEST_F(LightPixels, NineLightsOnAtOnceAllReachTheGround)
{
    ASSERT_TRUE(OpenDevice());
    SetUpView();
    Device* d = graph.m_lpDevice;
    // Each light adds 0.1 red to the middle of the ground.
    SLight down{};
    down.Type = D3DLIGHT_DIRECTIONAL;
    down.Diffuse = {0.1f, 0, 0, 1};
    down.Direction = {0, 0, -1};
    for (std::uint32_t i : {0u, 1u, 2u})
    {
        d->SetLight(i, &down);
        d->LightEnable(i, true);
    }
    std::vector<SLight> points(6);
    CLightWare ware;
    for (SLight& p : points)
    {
        p.Type = D3DLIGHT_POINT;
        p.Diffuse = {0.1f, 0, 0, 1};
        p.Position = {0, 0, 400};
        p.Range = 1000.0f;
        p.Attenuation0 = 1.0f;
        ware.AddLight(&p, 1.0f);
    }
    ware.SetLights(0, 0, 0, 10.0f);
    ASSERT_EQ(ware.m_nEnabled, 6);
    graph.Clear(D3DCLEAR_TARGET, 0);
    DrawGround();
    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    ASSERT_FALSE(pixels.empty());
    EXPECT_NEAR(double(Red(pixels[(h / 2) * w + w / 2])), 0.9 * 255.0, 8.0);
    ware.DisableLights();
    for (std::uint32_t i : {0u, 1u, 2u})
        d->LightEnable(i, false);
}

TEST_F(LightPixels, LampLightFallsOffOnTheGroundAtNight)
{
    ASSERT_TRUE(OpenDevice());
    worldtest::CScene scene;
    SetUpView();
    CNight night;
    g_pEnvironmentLights = &night;
    g_GameTime = 0.0;
    g_LightWare.ResetFrame();
    // A type of the members' defaults: mid grey, range 125.
    SLampType type;
    CLampObject lamp;
    CMatrix at(30.0f);
    at.SetTranslation(CVector{0, 0, 0});
    lamp.Init(at, "NO_SUCH_LAMP");
    lamp.m_pLampType = &type;
    lamp.m_pType = &type;
    lamp.m_Light.Range = type.m_fRadius;
    lamp.m_nObjectNumber = 0;
    lamp.PreDraw();
    ASSERT_EQ(g_LightWare.m_nCount, 1);
    g_LightWare.SetLights(0, 0, 0, 200.0f);
    graph.Clear(D3DCLEAR_TARGET, 0);
    DrawGround();
    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    ASSERT_FALSE(pixels.empty());
    // 400 units over 64 pixels: 6.25 units a pixel.
    auto redAt = [&](float x) { return Red(pixels[(h / 2) * w + std::uint32_t(float(w) / 2 + x / 6.25f)]); };
    const std::uint32_t under = redAt(0), near = redAt(50), beyond = redAt(170);
    EXPECT_GT(under, 100u);
    EXPECT_GT(under, near + 20);
    EXPECT_GT(near, beyond);
    EXPECT_EQ(beyond, 0u);
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    g_pEnvironmentLights = nullptr;
}

TEST_F(LightPixels, APlacedLightBrightensTheGroundAndPulses)
{
    ASSERT_TRUE(OpenDevice());
    worldtest::CScene scene;
    SetUpView();
    // Half red, range 300, a pulse of 4 s, 100 above the middle.
    CLightObject::SParams params;
    params.colour = 0x800000u;
    params.range = 300.0f;
    params.attenuation = 1.0f;
    params.period = 4.0f;
    char block[32];
    std::memcpy(block, &params, sizeof block);
    CLightObject light;
    CMatrix at(1.0f);
    at.SetTranslation(CVector{0, 0, 100});
    light.Init(at, block);
    const auto redUnder = [&](double clock)
    {
        g_GameTime = clock;
        g_LightWare.ResetFrame();
        light.PreDraw();
        EXPECT_EQ(g_LightWare.m_nCount, 1);
        g_LightWare.SetLights(0, 0, 0, 200.0f);
        graph.Clear(D3DCLEAR_TARGET, 0);
        DrawGround();
        std::uint32_t w = 0, h = 0;
        const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
        g_LightWare.DisableLights();
        return pixels.empty() ? 0u : Red(pixels[(h / 2) * w + w / 2]);
    };
    // The pulse runs from half to one and a half of the colour.
    const std::uint32_t mid = redUnder(0.0), high = redUnder(1.0), low = redUnder(3.0);
    EXPECT_GT(low, 20u);
    EXPECT_GT(mid, low + 15);
    EXPECT_GT(high, mid + 15);
    g_LightWare.ResetFrame();
    g_GameTime = 0.0;
}

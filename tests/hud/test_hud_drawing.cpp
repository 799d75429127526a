// The HUD's drawing operations through the real Direct3D 8 layer offscreen
// (read-back pixels), the sprite arithmetic, the colour blends and the view
// camera's visibility tests.

#include "foundation/Color.h"
#include "foundation/ResourceDB.h"
#include "foundation/Settings.h"
#include "foundation/Texture.h"
#include "graphics/ImageFile.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "graphics/TextureFile.h"
#include "hud/Renderer.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"

#include "graphics/GraphicTestDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace plat::d3d;

TEST(HudSprite, ScalesAndMirrorsWithIntegers)
{
    struct SCase
    {
        plat::Rect screen;
        plat::Point origin;
        int scaleX, scaleY;
        plat::Rect wantScreen, wantTexture;
    };
    const plat::Rect cell{100, 200, 100 + 1024, 200 + 1024};
    const SCase cases[] = {
        {{10, 20, 26, 28}, {0, 0}, 1, 1, {10, 20, 26, 28}, {100, 200, 1124, 1224}},
        // Mirrored across: the cell lies to the left of the point.
        {{10, 20, 26, 28}, {0, 0}, -1, 1, {10, 20, -6, 28}, {-100, 200, -1124, 1224}},
        // A mirrored frame corner placed by its corner offset.
        {{50, 50, 58, 58}, {4, 3}, -1, -1, {54, 53, 46, 45}, {-100, -200, -1124, -1224}},
        {{0, 0, 5, 5}, {1, 2}, 2, 2, {-2, -4, 8, 6}, {200, 400, 2248, 2448}},
    };
    for (const SCase& c : cases)
    {
        plat::Rect screen, texture;
        ScaleSprite(c.screen, &c.origin, cell, c.scaleX, c.scaleY, &screen, &texture);
        EXPECT_EQ((std::array{screen.left, screen.top, screen.right, screen.bottom}),
                  (std::array{c.wantScreen.left, c.wantScreen.top, c.wantScreen.right, c.wantScreen.bottom}));
        EXPECT_EQ((std::array{texture.left, texture.top, texture.right, texture.bottom}),
                  (std::array{c.wantTexture.left, c.wantTexture.top, c.wantTexture.right, c.wantTexture.bottom}));
    }
}

TEST(HudColours, BlendTable)
{
    EXPECT_EQ(BlendColorRGB(0xFFFF0000u, 0xFFFFFFFFu, 0.5f), 0xFFFF8080u);
    EXPECT_EQ(BlendColorRGB(0x00123456u, 0x00654321u, 1.0f), 0xFF123456u) << "opaque, t = 1 gives a";
    EXPECT_EQ(BlendColorRGB(0x00123456u, 0x00654321u, 0.0f), 0xFF654321u);
    // No 0.5: 127.5 is cut to 127.
    EXPECT_EQ(BlendColorARGB(0xFFFF0000u, 0xFFFFFFFFu, 0.5f, 1.0f), 0xFFFF7F7Fu);
    EXPECT_EQ(BlendColorARGB(0xFFFF0000u, 0xFFFFFFFFu, 0.5f, 0.0f) >> 24, 0u);
    EXPECT_EQ(BlendColorARGB(0x80000000u, 0x40000000u, 0.25f, 1.0f) >> 24, 0x50u);
}

class ViewTests : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = g_ViewCamera; }
    void TearDown() override { g_ViewCamera = m_saved; }
    CViewCamera m_saved;
};

TEST_F(ViewTests, PointsInsideTheMarginAreVisible)
{
    CViewCamera& camera = g_ViewCamera;
    // Clip x = p.x, y = p.y, w = p.z.
    camera.m_mViewProjection = CMatrix(1.0f);
    camera.m_mViewProjection.m[2][3] = 1.0f;
    camera.m_mViewProjection.m[3][3] = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        CVector p;
        bool visible;
    };
    const SCase cases[] = {
        {{1.01f, 0, 1}, true},  {{-1.01f, 0, 1}, true}, {{0, 1.01f, 1}, true},
        {{1.03f, 0, 1}, false}, {{0, -1.03f, 1}, false}, {{0, 0, 0}, true},
        {{0.001f, 0, 0}, false}, {{0, 0, -1}, false},   {{nan, 0, 1}, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(camera.IsPointVisible(c.p), c.visible) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST_F(ViewTests, SpheresBehindTheViewer)
{
    CViewCamera& camera = g_ViewCamera;
    // Looking down +z from the origin, 90 degrees across, near plane 1.
    camera.m_mView = CMatrix(1.0f);
    camera.m_mProjection = CMatrix(1.0f);
    camera.m_mProjection.m[2][2] = 1.0f;
    camera.m_mProjection.m[2][3] = 1.0f;
    camera.m_mProjection.m[3][2] = -1.0f;
    camera.m_mProjection.m[3][3] = 0.0f;
    camera.UpdateViewProjection();
    EXPECT_TRUE(camera.IsSphereVisible({0, 0, 10}, 1.0f));
    EXPECT_TRUE(camera.IsSphereVisible({0, 0, -0.5f}, 2.0f)) << "behind by less than the radius";
    EXPECT_FALSE(camera.IsSphereVisible({0, 0, -5.0f}, 2.0f)) << "behind by more than the radius";
    EXPECT_FALSE(camera.IsSphereVisible({50, 0, 10}, 1.0f)) << "far to the side";
    EXPECT_TRUE(camera.IsSphereVisible({0, 11, 10}, 3.0f)) << "centre above the picture, its lower part in it";
}

class HudDrawing : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDevice(96, 48));
        RegisterTextureFileReader();
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
    }
    void TearDown() override
    {
        m_texture.Free();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }

    CModelManager m_models;
    TexShaderManager m_shaders;
    CTexture m_texture;
};

TEST_F(HudDrawing, QuadsAndSpritesShowTheirTexels)
{
    // 32 x 32: the left half white, the right half blue.
    std::vector<std::uint32_t> texels(32 * 32);
    for (int i = 0; i < 32 * 32; ++i) texels[std::size_t(i)] = i % 32 < 16 ? 0xFFFFFFFFu : 0xFF0000FFu;
    const std::string path = Tree() / "sheet.tm";
    ASSERT_TRUE(WriteImageFile(path.c_str(), MakeImageLevels(texels, 32, 32, 1), false, 21));
    ASSERT_TRUE(m_texture.LoadFromFile(path.c_str(), 32, 0, 1, 1)) << Tree().ErrorLog();

    Device* d = graph.m_lpDevice;
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
    d->BeginScene();
    CRenderer renderer;
    const plat::Rect whole{0, 0, 32, 32};
    const plat::Rect rightHalf{16, 0, 16 + 32, 32};
    renderer.DrawQuad(plat::Rect{0, 0, 16, 16}, &whole, &m_texture, 0);
    renderer.DrawQuad(plat::Rect{16, 0, 32, 16}, &rightHalf, &m_texture, 0);
    renderer.DrawQuad(plat::Rect{0, 16, 16, 32}, &whole, &m_texture, 0xFFFF0000u);
    // Mirrored: x 56 down to 40, the white half.
    plat::Rect screen, texture;
    ScaleSprite(plat::Rect{56, 0, 72, 16}, nullptr, whole, -1, 1, &screen, &texture);
    renderer.DrawQuad(screen, &texture, &m_texture, 0);
    renderer.FillQuad(plat::Rect{40, 24, 56, 40}, 0xFF00FF00u);
    renderer.DrawQuad(plat::Rect{64, 24, 80, 40}, &whole, -1, 0); // no texture: nothing
    // The scanner strip's technique shows the texture as it is.
    renderer.DrawQuadWith(kTechniqueScreenAlphaTested, plat::Rect{80, 0, 96, 16}, &whole, &m_texture);
    d->EndScene();
    CMesh::ResetCurrent();

    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    ASSERT_EQ(w, 96u);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(8, 8), 0xFFFFFFu);
    EXPECT_EQ(at(24, 8), 0x0000FFu);
    EXPECT_EQ(at(8, 24), 0xFF0000u) << "white modulated by red";
    EXPECT_EQ(at(48, 8), 0xFFFFFFu);
    EXPECT_EQ(at(60, 8), 0u);
    EXPECT_EQ(at(48, 32), 0x00FF00u);
    EXPECT_EQ(at(72, 32), 0u);
    EXPECT_EQ(at(88, 8), 0xFFFFFFu);
}

// The whole cockpit over a white sheet: only the panels that need no player
// draw (frames, warning icons), each where the screen's size puts it.
class CockpitPicture : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDevice(640, 480));
        RegisterTextureFileReader();
        g_Settings.TextureQuality = 0; // the data tree restores it
        const std::vector<std::uint32_t> white(16 * 16, 0xFFFFFFFFu);
        ASSERT_TRUE(WriteImageFile((Tree() / "white.tm").c_str(), MakeImageLevels(white, 16, 16), false,
                                   kImageFormatA8R8G8B8));
        // A sheet whose bottom row (the bars' cell at texel row 1010 of
        // 1024) is half grey.
        std::vector<std::uint32_t> shaded = white;
        for (int x = 0; x < 16; ++x)
            shaded[std::size_t(15 * 16 + x)] = 0xFF808080u;
        ASSERT_TRUE(WriteImageFile((Tree() / "shaded.tm").c_str(), MakeImageLevels(shaded, 16, 16), false,
                                   kImageFormatA8R8G8B8));
        // "Текстуры"
        Tree().WriteText("db.ini", "[\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB]\nfilename=tex.ini\n");
        Tree().WriteText(
            "tex.ini", "[TEX_INT_UI1]\nFilename=white.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
                       "[TEX_KT_TARGET_CORNER]\nFilename=white.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
                       "[TEX_SHADED]\nFilename=shaded.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n");
        ASSERT_TRUE(g_ResourceDB.Init("db.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
        m_textures = std::make_unique<TextureManager>();
        m_textures->Init("\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB");
        g_pTextureManager = m_textures.get();
        m_renderer.m_iTexUI1 = m_textures->FindName("TEX_INT_UI1");
        ASSERT_NE(m_textures->GetTextureForce(m_renderer.m_iTexUI1), nullptr);
        m_clock = g_ResourceEngine.GetEngineTime();
        m_camera = g_ViewCamera;
    }
    void TearDown() override
    {
        g_ResourceEngine.SetEngineTime(m_clock);
        g_ViewCamera = m_camera;
        g_pTextureManager = nullptr;
        m_textures.reset();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }
    // The cockpit, or the given drawing, over a black screen; the pixels.
    template <class F> std::vector<std::uint32_t> Draw(std::uint32_t* width, F&& draw)
    {
        Device* d = graph.m_lpDevice;
        d->SetRenderState(D3DRS_ZENABLE, 0);
        graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
        d->BeginScene();
        draw();
        d->EndScene();
        CMesh::ResetCurrent();
        std::uint32_t h = 0;
        return gfxtest::ReadBackBuffer(width, &h);
    }
    std::vector<std::uint32_t> Draw(std::uint32_t* width)
    {
        return Draw(width, [this] { m_renderer.DrawKokpit(); });
    }
    // A view along +z from the origin: clip x = p.x, y = p.y, w = p.z.
    // TearDown puts the camera back.
    void LookAlongZ()
    {
        g_ViewCamera.m_mView = CMatrix(1.0f);
        g_ViewCamera.m_mProjection = CMatrix(1.0f);
        g_ViewCamera.m_mProjection.m[2][3] = 1.0f;
        g_ViewCamera.m_mProjection.m[3][2] = -1.0f;
        g_ViewCamera.m_mProjection.m[3][3] = 0.0f;
        g_ViewCamera.UpdateViewProjection();
    }

    CModelManager m_models;
    TexShaderManager m_shaders;
    std::unique_ptr<TextureManager> m_textures;
    CRenderer m_renderer;
    double m_clock = 0.0;
    CViewCamera m_camera;
};

TEST_F(CockpitPicture, WarningIconsSitInARowFadingFromRedToWhite)
{
    // Two of the four zone warnings: a row of two 32-pixel icons centred at
    // y 0.168 x 480 = 80. At this instant the pulse is 0.4992, so green and
    // blue are 255 x 0.5008 = 127.7, rounded to 128.
    m_renderer.m_bWarningFlags[0] = true;
    m_renderer.m_bWarningFlags[2] = true;
    g_ResourceEngine.SetEngineTime(0.44514);
    std::uint32_t w = 0;
    const auto pixels = Draw(&w);
    ASSERT_EQ(w, 640u);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(290, 82), 0xFF8080u) << std::hex << at(290, 82);
    EXPECT_EQ(at(350, 110), 0xFF8080u) << std::hex << at(350, 110);
    EXPECT_EQ(at(285, 96), 0u) << "left of the row";
    EXPECT_EQ(at(354, 96), 0u) << "right of the row";
    EXPECT_EQ(at(320, 77), 0u) << "above the row";
}
TEST_F(CockpitPicture, OnlyATargetInAGroupGetsItsArrow)
{
    // The view looks along +z: a target 100 units behind the viewer is off
    // the screen, and behind it its horizontal position comes out negative,
    // so the arrow stands at the left edge. A glider in no group gets no
    // marker and no arrow.
    LookAlongZ();
    CMech mech;
    CGliderObject target;
    target.m_pMech = &mech;
    target.m_fRadius = 5.0f;
    target.m_Frame.SetPosition(CVector{50.0f, 0.0f, -100.0f});
    m_renderer.m_pTargetGlider = &target;
    auto* group = new CMechGroup2;
    g_MechGroupList2.AddGroup(nullptr); // the player's place
    g_MechGroupList2.AddGroup(group);
    const struct
    {
        bool inGroup;
        bool arrow;
    } rows[] = {{true, true}, {false, false}};
    for (const auto& row : rows)
    {
        if (row.inGroup)
            group->AddMech(&mech);
        else
            group->RemoveMech(&mech);
        std::uint32_t w = 0;
        const auto pixels = Draw(&w);
        ASSERT_EQ(w, 640u);
        EXPECT_EQ(pixels[240 * std::size_t(w) + 92] & 0xFFFFFF, row.arrow ? 0xFFFFFFu : 0u) << row.inGroup;
        EXPECT_EQ(pixels[240 * std::size_t(w) + 548] & 0xFFFFFF, 0u) << "the other edge";
    }
    m_renderer.m_pTargetGlider = nullptr;
    g_MechGroupList2.Clear();
}
// The shield and armour bars over a target's marker are the sheet's bar
// cell tinted, as every cockpit bar: over a sheet whose cell is half grey
// the backdrop shows darker than its colour (the cell's grey, filtered with
// the rows about it), not flat.
TEST_F(CockpitPicture, TheTargetMarkersBarsAreTheSheetsBarCellTinted)
{
    // Clip x = p.x, y = p.y, w = p.z: a glider at (0, 0, 100) with radius 5
    // stands at (320, 240) with s = 32, its shield row from y 196 to 201.
    LookAlongZ();
    m_renderer.m_iTexUI1 = m_textures->FindName("TEX_SHADED");
    ASSERT_NE(m_textures->GetTextureForce(m_renderer.m_iTexUI1), nullptr);
    CMech mech;
    CMechanoid mechanoid;
    CGliderObject target;
    target.m_pMech = &mech;
    target.m_pMechanoid = &mechanoid;
    target.m_bShown = 1;
    target.m_fRadius = 5.0f;
    target.m_Frame.SetPosition(CVector{0.0f, 0.0f, 100.0f});
    mech.m_pObject = &target;
    m_renderer.m_pTargetGlider = &target;
    auto* group = new CMechGroup2;
    g_MechGroupList2.AddGroup(nullptr); // the player's place
    g_MechGroupList2.AddGroup(group);
    group->AddMech(&mech);
    std::uint32_t w = 0;
    const auto pixels = Draw(&w);
    ASSERT_EQ(w, 640u);
    const std::uint32_t backdrop = pixels[198 * std::size_t(w) + 350] & 0xFFFFFF;
    for (int shift : {0, 8, 16})
    {
        const std::uint32_t flat = (0x394854u >> shift) & 0xFF, got = (backdrop >> shift) & 0xFF;
        EXPECT_LT(got, flat - 8) << std::hex << backdrop << " against the flat 394854";
        EXPECT_GT(got, flat / 3) << std::hex << backdrop;
    }
    m_renderer.m_pTargetGlider = nullptr;
    target.m_pMechanoid = nullptr;
    g_MechGroupList2.Clear();
}

// The target markers stand on every member of the target's group that is
// in play: the target in the group's colour (grey: no relation to the
// player's group), a mate dimmed by the alpha's top bit, a killed member
// not at all.
TEST_F(CockpitPicture, TargetMarkersStandOnTheWholeGroup)
{
    // Clip x = p.x, y = p.y, w = p.z: a glider at (x, 0, 100) with radius 5
    // has its brackets 8 pixels off its point, the top-left one spanning
    // 32 pixels to the left and down from (sx - 8, 201).
    LookAlongZ();
    m_renderer.m_iTexTargetCorner = m_textures->FindName("TEX_KT_TARGET_CORNER");
    ASSERT_NE(m_textures->GetTextureForce(m_renderer.m_iTexTargetCorner), nullptr);
    CMech mate, target, killed;
    CGliderObject mateGlider, targetGlider, killedGlider;
    CMechGroup2 group;
    const struct
    {
        CMech* mech;
        CGliderObject* glider;
        float x;
    } members[] = {
        {&mate, &mateGlider, -50.0f}, {&target, &targetGlider, 0.0f}, {&killed, &killedGlider, 50.0f}};
    for (const auto& m : members)
    {
        m.mech->m_pObject = m.glider;
        m.glider->m_pMech = m.mech;
        m.glider->m_bShown = 1;
        m.glider->m_fRadius = 5.0f;
        m.glider->m_Frame.SetPosition(CVector{m.x, 0.0f, 100.0f});
        group.AddMech(m.mech);
    }
    killed.m_bDead = 1;
    m_renderer.m_pTargetGlider = &targetGlider;

    std::uint32_t w = 0;
    const auto pixels = Draw(&w, [this] { m_renderer.DrawTarget(); });
    ASSERT_EQ(w, 640u);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(296, 225), 0x808080u) << std::hex << at(296, 225);
    const std::uint32_t dimmed = at(136, 225);
    EXPECT_GT(dimmed & 0xFF, 0x30u) << std::hex << dimmed;
    EXPECT_LT(dimmed & 0xFF, 0x50u) << std::hex << dimmed;
    EXPECT_EQ(at(456, 225), 0u) << "the killed member";

    m_renderer.m_pTargetGlider = nullptr;
    for (const auto& m : members)
        group.RemoveMech(m.mech);
}
} // namespace

// Units drawn through the real Direct3D 8 layer offscreen: a glider's
// painted areas in its clan's colour (and nothing at all of one whose
// hull's model is missing), a plain double gun's bracket near by,
// the engine's flame and a building's smoke facing the camera, a building in
// the shade, a rocket's body and a blast's sprite on their first frame, a
// triggered mine's red glow, a distant plasma clot with its trace, and a tower's searchlight and a
// gatherer's light on the ground at night.
// Each picture is a 64 x 48 frame seen straight on (identity view, the
// projection scaling x and y by 0.2, or as the test sets it), read back
// pixel by pixel.
#include "CombatFixture.h"
#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"
#include "world/LitGround.h"
#include "world/QuadModelFile.h"
#include "world/StraightOnPicture.h"

#include "foundation/Settings.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "graphics/ImageFile.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureFile.h"
#include "graphics/TextureManager.h"
#include "common/NullOrganization.h"
#include "units/BuildingObject.h"
#include "units/GathererObject.h"
#include "units/Gun.h"
#include "units/TowerObject.h"
#include "world/LightWare.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/TheThing.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace unittest;
using namespace plat::d3d;

namespace
{
class CClan : public testutil::CNullOrganization
{
public:
    CClan(const char* name, std::uint32_t colour) : CNullOrganization(name), m_uColour(colour) {}
    std::uint32_t GetColour() override { return m_uColour; }
    std::uint32_t m_uColour;
};

// The groups a mech record may point to, each of one clan.
std::vector<std::pair<const void*, IWorldOrganization*>> s_Groups;
IWorldOrganization* ClanOf(const void* group)
{
    for (auto& [g, org] : s_Groups)
        if (g == group) return org;
    return nullptr;
}

struct SRgb
{
    int r, g, b;
};
SRgb Rgb(std::uint32_t c)
{
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
}

class UnitPictures : public CCombatTest
{
protected:
    void SetUp() override
    {
        CCombatTest::SetUp();
        m_pWindow = gfxtest::HiddenWindow(64, 48);
        ASSERT_TRUE(m_pWindow && graph.CreateDirect3D() && graph.CreateDevice(gfxtest::WindowedParameters(), m_pWindow));
        // A 16 x 16 paint texture, mid grey: its left half unpainted (alpha
        // 0), its right half the colour mask's paint (alpha 255); a plain
        // red one for the gun's bracket.
        std::vector<std::uint32_t> paint(16 * 16), red(16 * 16, 0xFFFF0000u), green(16 * 16, 0xFF00FF00u),
            blue(16 * 16, 0xFF0000FFu), white(16 * 16, 0xFFFFFFFFu);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                paint[std::size_t(y * 16 + x)] = x < 8 ? 0x00808080u : 0xFF808080u;
        RegisterTextureFileReader();
        m_nQuality = g_Settings.TextureQuality;
        g_Settings.TextureQuality = 0;
        ASSERT_TRUE(WriteImageFile("paint.tm", MakeImageLevels(paint, 16, 16), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("red.tm", MakeImageLevels(red, 16, 16), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("green.tm", MakeImageLevels(green, 16, 16), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("blue.tm", MakeImageLevels(blue, 16, 16), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("white.tm", MakeImageLevels(white, 16, 16), false, kImageFormatA8R8G8B8));
        worldtest::SQuadLook painted;
        painted.technique = SHADER_SPECMAP_MASK;
        painted.textures[0] = painted.textures[1] = "TEX_PAINT";
        painted.groups = 0xF;
        worldtest::SQuadLook bracket;
        bracket.technique = SHADER_NORMAL;
        bracket.textures[0] = "TEX_RED";
        // The hull's quad with the engine's flame point "FIRE" behind it.
        std::ofstream("painted.mdl", std::ios::binary)
            << worldtest::PartsModelFile({{"FIRE", {0.0f, 0.0f, -0.5f}, {0.1f, 0.1f, -0.4f}}}, 0, false, painted);
        // The flame: a quad (seen edge-on below) and a particle system of
        // small red quads.
        worldtest::SQuadLook flame;
        flame.particleTexture = "TEX_RED";
        flame.particleSize = 0.05f;
        worldtest::SQuadLook smoke = flame;
        smoke.particleSize = 0.5f;
        std::ofstream("flame.mdl", std::ios::binary) << worldtest::PartsModelFile({}, 1, false, flame);
        // A smoking building: a quad of the ground's colour and red puffs.
        std::ofstream("smoking.mdl", std::ios::binary) << worldtest::PartsModelFile({}, 1, false, smoke);
        std::ofstream("bracket.mdl", std::ios::binary) << worldtest::QuadModelFile(false, bracket);
        std::ofstream("quad.mdl", std::ios::binary) << worldtest::QuadModelFile();
        // A body reaching 2 ahead of its place (the standing quad: its z
        // from 0 to 2, its x from -1 to 1).
        std::ofstream("ahead.mdl", std::ios::binary) << worldtest::QuadModelFile(true);
        // "Модели", "Текстуры" beside the unit tables; the glider and two
        // twin guns (a plain one, TYPE 0, and another kind) get models.
        Write("main.ini", ReadText("main.ini") + "[\xCC\xEE\xE4\xE5\xEB\xE8]\nfilename=models.ini\n"
                                                 "[\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB]\nfilename=tex.ini\n"
                                                 "[Buildings]\nfilename=buildings.ini\n"
                                                 "[Tower]\nfilename=tower.ini\n");
        Write("models.ini", "[MOD_PAINTED]\nFilename=painted.mdl\nRadius=1.5\n"
                            "[MOD_GUN]\nFilename=quad.mdl\nRadius=1.5\n"
                            "[MOD_BRACKET]\nFilename=bracket.mdl\nRadius=1.5\n"
                            "[MOD_GL_FIRE]\nFilename=flame.mdl\nRadius=1\n"
                            "[MOD_FX_ENGINE_FIRE]\nFilename=flame.mdl\nRadius=1\n"
                            "[MOD_SMOKING]\nFilename=smoking.mdl\nRadius=1\n"
                            // Left to load when first drawn.
                            "[MOD_ROCKET]\nFilename=ahead.mdl\nRadius=1\n");
        Write("buildings.ini", "[SMOKING]\nModel=MOD_SMOKING\nTYPE=0\n");
        Write("tex.ini",
              "[TEX_PAINT]\nFilename=paint.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
              "[TEX_RED]\nFilename=red.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
              "[TEX_GREEN]\nFilename=green.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
              // Left to load when first asked for.
              "[TEX_BLUE]\nFilename=blue.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n"
              // The missiles' glow, white.
              "[TEX_FX_THING_GLOW_MECH]\nFilename=white.tm\nType=0\nColor=0\nLOD=0\nTEXTURETYPE=2\n");
        // A blast that is one blue sprite 4 across for a second.
        Write("explo.ini", ReadText("explo.ini") + "[EXP_SPRITE]\nTYPE0=1\nDURATION0=1\nSCALE0=4\nSCALE2_0=4\n"
                                                   "TEXTURE0=TEX_BLUE\n");
        // A small plasma clot (radius 2) with a red trace, a rocket whose
        // body is the quad, a mine without a body; a tower whose gun looks
        // down steeply.
        Write("missiles.ini", ReadText("missiles.ini") +
                                  "[MIS_CLOT]\nTYPE=1\nSPEED=300\nSCALE=4\nLIFE_TIME=5\n"
                                  "Texture=TEX_GREEN\nTexture2=TEX_RED\n"
                                  "[MIS_BODY]\nTYPE=2\nModel=MOD_ROCKET\nSPEED=100\nLIFE_TIME=5\n"
                                  "[MIS_BARE_MINE]\nTYPE=9\nLIFE_TIME=5\n");
        Write("tower.ini", "[TW_LIGHT]\nANGLE_UP=1.0471976\nANGLE_DOWN=-1.3962634\n");
        // The second hull's model is missing from the model list.
        Write("gliders.ini", "[GL_LIGHT]\nModel=MOD_PAINTED\nWEIGHT=100\nMAXWEIGHT=400\nDAMAGE=200\n"
                             "[GL_MISSING]\nModel=MOD_MISSING\nWEIGHT=100\nMAXWEIGHT=400\nDAMAGE=200\n");
        Write("weapons.ini", "[GUN_TWIN]\nModel=MOD_GUN\nTYPE=0\nShootType=1\n"
                             "[GUN_TWIN_PLASMA]\nModel=MOD_GUN\nTYPE=2\nShootType=4\nDoubleGun=1\n");
        g_ResourceDB.Done();
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(m_Shaders.Init(false));
        g_pTexShaderManager = &m_Shaders;
        m_pTextures = std::make_unique<TextureManager>();
        m_pTextures->Init("\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB");
        g_pTextureManager = m_pTextures.get();
        g_pModelManager = &m_Models;
        ASSERT_TRUE(m_Models.Init());
        m_Models.Init("\xCC\xEE\xE4\xE5\xEB\xE8");
        for (int i = 0; i < 6; ++i)
            ASSERT_NE(m_Models.GetModelForce(i), nullptr) << i;
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(m_pTextures->GetTextureForce(i), nullptr) << i;
        ASSERT_TRUE(g_GliderManager.Init(unit_sections::kGliders));
        ASSERT_TRUE(g_GunManager.Init(unit_sections::kWeapons));
        ASSERT_TRUE(g_BuildingManager.Init("Buildings"));
        ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
        ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
        ASSERT_TRUE(g_TowerManager.Init("Tower"));
        m_nSavedCorbel = g_MMEngine.m_nResourceIds[CMMEngine::kGunCorbel];
        g_MMEngine.m_nResourceIds[CMMEngine::kGunCorbel] = m_Models.FindName("MOD_BRACKET");
        g_pfnGroupOrganization = ClanOf;
    }
    void TearDown() override
    {
        g_pfnGroupOrganization = nullptr;
        s_Groups.clear();
        g_ObjectList.Clear();
        g_MMEngine.m_nResourceIds[CMMEngine::kGunCorbel] = m_nSavedCorbel;
        g_pTextureManager = nullptr;
        g_Settings.TextureQuality = m_nQuality;
        m_Models.Done();
        m_Models.Purge();
        m_Models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        m_Shaders.Purge();
        g_pTexShaderManager = nullptr;
        CMesh::ResetCurrent();
        m_pTextures.reset();
        graph.Release();
        if (m_pWindow) plat::DestroyWindow(m_pWindow);
        CCombatTest::TearDown();
    }
    // A glider of the unit tables' kind (the painted hull) at the picture's
    // middle, its axes the frame's (side, up, forward).
    void Place(CGliderObject& glider, CMechanoid& mechanoid, const CMatrix& frame = CMatrix(1.0f))
    {
        mechanoid.m_gEqp.m_Config[CFG_GLIDER].m_Key = STypeKey(0);
        CMatrix placement = frame;
        placement.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
        glider.Init(placement, STypeKey(0));
        glider.AssignMechanoid(&m_Mech, &mechanoid, false);
        glider.m_nDetailLevel = 3; // the farthest level: no dust
    }
    // One frame of what draw() draws, seen straight on (x and y times 0.2,
    // depth z from -50 to 50), both sides lit by a white ambient light.
    template <class Draw> std::vector<std::uint32_t> Picture(Draw draw)
    {
        std::uint32_t w = 0;
        std::vector<std::uint32_t> pixels = worldtest::StraightOnPicture(
            {.scale = 0.2f, .depth = 0.01f, .depthOffset = 0.5f, .lit = true, .bothSides = true}, draw, &w);
        EXPECT_EQ(w, 64u);
        return pixels;
    }
    static SRgb At(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels.size() == 64u * 48u ? Rgb(pixels[std::size_t(y * 64 + x)]) : SRgb{-1, -1, -1};
    }
    // The flat ground round foot seen from 200 above it, 400 units across,
    // under the lights the frame's visibility pass placed at that hour.
    std::vector<std::uint32_t> GroundAtHour(const CVector& foot, float hour)
    {
        const CViewCamera savedCamera = g_ViewCamera;
        const float savedHour = g_Environment.m_fTime;
        g_ViewCamera.SetPosition(foot + CVector{0.0f, 0.0f, 200.0f});
        m_Scene.m_View.m_vEye = g_ViewCamera.m_vPosition;
        m_Scene.m_Cells.ShowAllCells();
        g_Environment.m_fTime = hour;
        g_LightWare.ResetFrame();
        g_ObjectList.CheckVisibility(true);
        worldtest::LookDownOn(foot, 200.0f);
        g_LightWare.SetLights(foot, 200.0f);
        graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
        worldtest::DrawLitGround(foot, 200.0f);
        g_LightWare.DisableLights();
        g_LightWare.ResetFrame();
        g_Environment.m_fTime = savedHour;
        g_ViewCamera = savedCamera;
        return gfxtest::ReadBackBuffer();
    }

    CMech m_Mech;
    plat::Window* m_pWindow = nullptr;
    TexShaderManager m_Shaders;
    std::unique_ptr<TextureManager> m_pTextures;
    CModelManager m_Models;
    int m_nQuality = 0;
    std::int32_t m_nSavedCorbel = -1;
};
} // namespace

// A glider's hull wears its group's clan colour where its texture is
// painted (the colour mask's alpha) and its own colour elsewhere; a glider
// without a group shows its paint uncoloured.
TEST_F(UnitPictures, AGliderOfAClanShowsItsColourOnItsPaint)
{
    CClan red("ORG_RED", 0xD02818), blue("ORG_BLUE", 0x2040E0);
    int groups[2] = {};
    s_Groups = {{&groups[0], &red}, {&groups[1], &blue}};
    auto mechanoid = Fitted();
    CGliderObject glider;
    Place(glider, *mechanoid);
    // The hull's quad spans the picture's middle: 8 x 8 units, 0.2 of it.
    const auto draw = [&] { glider.Draw(); };
    struct SCase
    {
        const void* group;
        SRgb colour; // the paint's, or none
    } const cases[] = {
        {&groups[0], {0xD0, 0x28, 0x18}},
        {&groups[1], {0x20, 0x40, 0xE0}},
        {nullptr, {-1, -1, -1}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "group " << (c.group == &groups[0] ? "red" : c.group ? "blue" : "none"));
        m_Mech.m_pGroup = const_cast<void*>(c.group);
        const std::vector<std::uint32_t> pixels = Picture(draw);
        if (c.group == &groups[0]) gfxtest::WritePng((gfxtest::PictureDirectory() / "clan_glider.png").c_str(), pixels, 64, 48);
        // The unpainted half: the texture's own grey.
        const SRgb base = At(pixels, 22, 24);
        EXPECT_NEAR(base.r, 0x80, 12);
        EXPECT_NEAR(base.g, 0x80, 12);
        EXPECT_NEAR(base.b, 0x80, 12);
        const SRgb paint = At(pixels, 42, 24);
        if (c.colour.r < 0)
        {
            // No clan: white paint over the grey, no tint.
            EXPECT_NEAR(paint.r, paint.g, 8);
            EXPECT_NEAR(paint.g, paint.b, 8);
            continue;
        }
        // The clan colour, at full strength (a pixel program's overlay on
        // mid grey) or halved (the fixed stages' product with the grey):
        // its channels in the colour's proportions.
        const int strongest = std::max({c.colour.r, c.colour.g, c.colour.b});
        const int seen = std::max({paint.r, paint.g, paint.b});
        ASSERT_GT(seen, strongest / 3);
        EXPECT_NEAR(paint.r * strongest, c.colour.r * seen, 24 * strongest);
        EXPECT_NEAR(paint.g * strongest, c.colour.g * seen, 24 * strongest);
        EXPECT_NEAR(paint.b * strongest, c.colour.b * seen, 24 * strongest);
    }
    mechanoid->m_lpObject = nullptr;
}

// The hull shows the parts of the level of detail its distance gives (the
// model's render group): a quad made for the nearest level alone is drawn
// there and not from the second level on.
TEST_F(UnitPictures, AGlidersHullShowsThePartsOfItsLevelOfDetail)
{
    auto mechanoid = Fitted();
    CGliderObject glider;
    Place(glider, *mechanoid);
    auto* hull = dynamic_cast<CComplexObject*>(m_Models.GetModelForce(m_Models.FindName("MOD_PAINTED")));
    ASSERT_NE(hull, nullptr);
    ASSERT_FALSE(hull->m_Parts.empty());
    std::uint32_t& groups = hull->m_Parts[0].m_Record.groupMask;
    const std::uint32_t saved = groups;
    groups = 1;
    for (const auto& [level, drawn] : {std::pair{0, true}, std::pair{1, false}, std::pair{3, false}})
    {
        glider.m_nDetailLevel = level;
        const std::vector<std::uint32_t> pixels = Picture([&] { glider.Draw(); });
        int hullPixels = 0;
        for (std::uint32_t p : pixels)
            hullPixels += (p & 0xFFFFFF) != (pixels.front() & 0xFFFFFF);
        EXPECT_EQ(hullPixels > 0, drawn) << "level " << level;
    }
    groups = saved;
    mechanoid->m_lpObject = nullptr;
}

// A plain double gun (TYPE 0) near by hangs both barrels on the shared
// bracket model (drawn over each barrel); farther off (detail 2), and for a
// double gun of another kind, only the barrels are drawn.
TEST_F(UnitPictures, APlainDoubleGunNearByDrawsItsBracketAtBothBarrels)
{
    CMatrix owner(1.0f);
    owner.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
    CMatrix mount(1.0f);
    mount.SetTranslation(CVector{2.5f, 0.0f, 0.0f}); // the barrels at x = 2.5 and -2.5
    struct SCase
    {
        const char* weapon;
        int detail;
        bool bracket;
    } const cases[] = {{"GUN_TWIN", 0, true}, {"GUN_TWIN", 1, true}, {"GUN_TWIN", 2, false},
                       {"GUN_TWIN_PLASMA", 0, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weapon << " at detail " << c.detail);
        CGun gun;
        gun.Assign(STypeKey(Gun(c.weapon)), 0);
        const std::vector<std::uint32_t> pixels = Picture([&] { gun.Draw(owner, mount, c.detail, nullptr); });
        // Each barrel's quad: x 1.5 to 3.5, 0.2 of it on the picture.
        for (const int x : {16, 48})
        {
            const SRgb seen = At(pixels, x, 24);
            SCOPED_TRACE(testing::Message() << "x " << x);
            if (c.bracket)
            {
                EXPECT_GT(seen.r, 0xC0);
                EXPECT_LT(seen.g, 0x40);
            }
            else
            {
                EXPECT_GT(seen.g, 0xC0) << "the barrel's white";
            }
        }
    }
}

// A stunned glider whose hull is drawn queues its shots, dust and flames
// for the effect pass, not the stun sphere; where its hull is not drawn
// (the renderer's unseen pass) the sphere is queued too. The painted hull
// has no light gun's mount: its first gun is not drawn, and the unseen pass
// takes it off.
TEST_F(UnitPictures, AStunnedGlidersSphereIsQueuedOnlyWhereItsHullIsNotDrawn)
{
    auto mechanoid = Fitted();
    CGliderObject glider;
    Place(glider, *mechanoid);
    glider.m_Guns[0].Assign(STypeKey(Gun("GUN_TWIN")), 0);
    ASSERT_TRUE(glider.m_Guns[0].m_bMounted);
    glider.m_fStunTime = 1.0f;
    const auto queued = [&glider]
    {
        std::vector<std::uint32_t> passes;
        for (int i = 0; i < g_EffectRenderManager.m_nCount; ++i)
            if (g_EffectRenderManager.m_Queue[i].object == &glider)
                passes.push_back(g_EffectRenderManager.m_Queue[i].pass);
        g_EffectRenderManager.ResetFrame();
        return passes;
    };
    g_EffectRenderManager.ResetFrame();
    (void)Picture([&] { glider.Draw(); });
    EXPECT_EQ(queued(), std::vector<std::uint32_t>{1u});
    EXPECT_TRUE(glider.m_Guns[0].m_bMounted);
    glider.DrawNVisible();
    EXPECT_EQ(queued(), (std::vector<std::uint32_t>{1u, 1000u}));
    EXPECT_FALSE(glider.m_Guns[0].m_bMounted) << "a hull without a light gun's mount keeps a first gun";
    mechanoid->m_lpObject = nullptr;
}

// A glider whose hull has no model (missing from the data) cannot prepare
// its mounts and draws nothing: no heavy gun hanging at its centre, nothing
// queued for the effect pass.
TEST_F(UnitPictures, AGliderWithoutItsHullsModelDrawsNothing)
{
    auto mechanoid = Fitted();
    mechanoid->m_GliderData.Assign(STypeKey(1), 0);
    CGliderObject glider;
    CMatrix placement(1.0f);
    placement.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
    mechanoid->m_gEqp.m_Config[CFG_GLIDER].m_Key = STypeKey(1);
    glider.Init(placement, STypeKey(1));
    glider.AssignMechanoid(&m_Mech, mechanoid.get(), false);
    glider.m_nDetailLevel = 5;
    glider.m_Guns[1].Assign(STypeKey(Gun("GUN_TWIN_PLASMA")), 0);
    ASSERT_TRUE(glider.m_Guns[1].m_bMounted);
    g_EffectRenderManager.ResetFrame();
    const std::vector<std::uint32_t> pixels = Picture([&] { glider.Draw(); });
    int drawn = 0;
    for (std::uint32_t p : pixels)
        drawn += (p & 0xFFFFFF) != (pixels.front() & 0xFFFFFF);
    EXPECT_EQ(drawn, 0);
    int queued = 0;
    for (int i = 0; i < g_EffectRenderManager.m_nCount; ++i)
        queued += g_EffectRenderManager.m_Queue[i].object == &glider;
    EXPECT_EQ(queued, 0);
    g_EffectRenderManager.ResetFrame();
    mechanoid->m_lpObject = nullptr;
}

// A plain gun's (TYPE 0) muzzle lights: light 10 at its fire point under
// the mount, light 11 at the mirrored barrel, the mount's x mirrored across
// the owner; a gun whose model is still loading has no fire point yet and
// lights nothing.
TEST_F(UnitPictures, AGunsMuzzleLightsStandAtBothBarrels)
{
    // The owner turned a quarter about z (x goes to y) and moved.
    CMatrix owner(1.0f);
    owner.m[0][0] = 0.0f, owner.m[0][1] = 1.0f;
    owner.m[1][0] = -1.0f, owner.m[1][1] = 0.0f;
    owner.SetTranslation(CVector{10.0f, 20.0f, 30.0f});
    CMatrix mount(1.0f);
    mount.SetTranslation(CVector{2.5f, 0.5f, 1.0f});
    struct SCase
    {
        const char* what;
        bool loading;
        CVector first, second; // the lights' positions; unset while loading
    } const cases[] = {
        {"loaded", false, {9.5f, 22.5f, 31.0f}, {9.5f, 17.5f, 31.0f}},
        {"its model still loading", true, {}, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGun gun;
        gun.Assign(STypeKey(Gun("GUN_TWIN")), 0);
        if (c.loading)
        {
            auto& record = const_cast<SGunParameters&>(*g_GunManager.GetGun(Gun("GUN_TWIN")));
            record.m_bInitialized = 0;
            SetFieldId(record.m_Model, 999); // no model the manager holds
        }
        gun.m_fIntensity = 1.0f;
        SLight unset{};
        unset.Type = D3DLIGHT_POINT;
        unset.Range = 1.0f;
        for (std::uint32_t i : {10u, 11u})
            graph.m_lpDevice->SetLight(i, &unset);
        gun.SetFireLight(owner, mount);
        for (std::uint32_t i : {10u, 11u})
        {
            SLight l{};
            graph.m_lpDevice->GetLight(i, &l);
            if (c.loading)
            {
                EXPECT_FLOAT_EQ(l.Range, 1.0f) << "light " << i << " set";
                continue;
            }
            const CVector& want = i == 10 ? c.first : c.second;
            EXPECT_NEAR(l.Position.x, want.x, 1e-4f) << "light " << i;
            EXPECT_NEAR(l.Position.y, want.y, 1e-4f) << "light " << i;
            EXPECT_NEAR(l.Position.z, want.z, 1e-4f) << "light " << i;
        }
    }
}

// The engine's flame seen from the glider's side: its particles, kept in
// the flame's own space and drawn at the flame point, face the camera (red
// quads round the point, squeezed as the flame is scaled); the flame's own
// quad, lying along the glider, is edge-on.
TEST_F(UnitPictures, TheEngineFlamesParticlesFaceTheCameraAtTheFlamePoint)
{
    auto mechanoid = Fitted();
    CGliderObject glider;
    // Flying along +x, its side -z: the camera (looking along +z, right +x,
    // up +y) sees it from its left.
    CMatrix frame(1.0f);
    frame.m[0][0] = 0.0f, frame.m[0][2] = 1.0f;  // x: forward
    frame.m[2][0] = -1.0f, frame.m[2][2] = 0.0f; // z: -side
    Place(glider, *mechanoid, frame);
    ASSERT_TRUE(glider.m_EngineFire.HasParticles());
    CParticleViewer& particles = *glider.m_EngineFire.GetParticles(0);
    particles.m_Params.speed = particles.m_Params.speedBase = 0.0f;
    const CMatrix savedCamera = CComplexObject::s_CameraMatrix;
    CComplexObject::s_CameraMatrix = CMatrix(1.0f);
    // The hull first, as the renderer's passes go (its quad, across the
    // glider, is edge-on too), then the effect pass of the flames.
    const auto picture = [&]
    {
        return Picture(
            [&]
            {
                glider.Draw();
                glider.DrawEffect(1);
            });
    };
    // A frame drawn, then the particles' step (still particles, two a
    // second for a second, at the emitter), then the frame judged.
    picture();
    glider.m_EngineFire.UpdateParticles(1.0f);
    ASSERT_GT(particles.m_Pool.GetCount(), 0);
    const std::vector<std::uint32_t> pixels = picture();
    CComplexObject::s_CameraMatrix = savedCamera;
    gfxtest::WritePng((gfxtest::PictureDirectory() / "engine_flame.png").c_str(), pixels, 64, 48);
    // The flame point: 0.5 behind the hull's middle, 4 times over, at x -2
    // (-0.4 on the picture: column 19).
    int red = 0, white = 0, nearPoint = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const SRgb c = At(pixels, x, y);
            if (c.r > 0xC0 && c.g < 0x40)
            {
                ++red;
                nearPoint += std::abs(x - 19) <= 10 && std::abs(y - 24) <= 6;
            }
            white += c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0;
        }
    EXPECT_GT(red, 4);
    EXPECT_EQ(nearPoint, red);
    EXPECT_LT(white, 8) << "the flame's quad lies along the glider";
    mechanoid->m_lpObject = nullptr;
}

// A building's smoke seen from the front of a building placed as a
// location places it (its model's y up): the puffs face the camera, not
// the building's own front.
TEST_F(UnitPictures, ABuildingsParticlesFaceTheCamera)
{
    CObjectFrame frame;
    frame.SetPosition(CVector{0.0f, 0.0f, 0.5f});
    auto* building =
        static_cast<CBuildingObject*>(g_BuildingManager.CreateObject("SMOKING", &frame.m_Matrix, "SMOKE_HOUSE"));
    ASSERT_NE(building, nullptr);
    const CMatrix savedCamera = CComplexObject::s_CameraMatrix;
    CComplexObject::s_CameraMatrix = CMatrix(1.0f);
    const auto picture = [&]
    {
        return Picture(
            [&]
            {
                building->Draw();
                building->DrawEffect(0);
            });
    };
    // A second of smoke, each step after a frame that drew it.
    for (int i = 0; i < 20; ++i)
    {
        picture();
        Tick();
        building->Run();
    }
    const std::vector<std::uint32_t> pixels = picture();
    CComplexObject::s_CameraMatrix = savedCamera;
    int red = 0;
    for (std::uint32_t c : pixels)
        red += Rgb(c).r > 0xC0 && Rgb(c).g < 0x40;
    EXPECT_GT(red, 20);
    // The smoke's sphere keeps the building in the frame's drawing while
    // its own sphere is out of view.
    const CVector at = building->GetPosition();
    const float radius = building->m_fRadius;
    m_Scene.m_Cells.ShowAllCells();
    m_Scene.m_View.m_Hidden = [&](const CVector& c, float r) { return r == radius && (c - at).LengthSq() < 1e-6f; };
    g_ObjectList.CheckVisibility(false);
    EXPECT_TRUE(std::find(g_ObjectList.m_Visible, g_ObjectList.m_Visible + g_ObjectList.m_nVisible, building) !=
                g_ObjectList.m_Visible + g_ObjectList.m_nVisible);
    m_Scene.m_View.m_Hidden = nullptr;
}

// A building takes the ground's light and colour over half its material's
// own: on mid-grey ground in full light its face is as bright as it gets,
// and in the deepest shade it keeps about three quarters of that.
TEST_F(UnitPictures, ABuildingInTheShadeIsDimmedNotDark)
{
    CObjectFrame frame;
    frame.m_Matrix = CMatrix(1.0f);
    frame.SetPosition(CVector{0.0f, 0.0f, 0.5f});
    auto* building =
        static_cast<CBuildingObject*>(g_BuildingManager.CreateObject("SMOKING", &frame.m_Matrix, "SHADED_HOUSE"));
    ASSERT_NE(building, nullptr);
    building->GetEntrancePoint(0); // the model's parts, at once
    m_Scene.m_Cells.m_uColour = 0x808080;
    const auto face = [&](float light)
    {
        m_Scene.m_Cells.m_fBrightness = light;
        const SRgb c = At(Picture([&] { building->Draw(); }), 32, 24);
        return c.r + c.g + c.b;
    };
    const int lit = face(1.0f);
    const int shaded = face(63.0f / 255.0f);
    EXPECT_GT(lit, 3 * 0x60);
    EXPECT_GT(shaded, lit * 6 / 10);
    EXPECT_LT(shaded, lit * 9 / 10);
}

// A rocket's body is drawn from the first frame it flies, its front along
// its flight: its model, not yet loaded, is loaded then and there (a rocket
// is seen for moments only). Flying east (+x), seen from above: its body
// lies east of its place, level.
TEST_F(UnitPictures, ARocketShowsItsBodyAlongItsFlightOnItsFirstFrame)
{
    const std::int32_t body = m_Models.FindName("MOD_ROCKET");
    ASSERT_EQ(m_Models.GetState(body), CMTResourceManager::kNotLoaded);
    CObjectFrame east;
    east.SetForward(CVector{1.0f, 0.0f, 0.0f});
    CMatrix frame = east.m_Matrix;
    frame.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
    auto* rocket = static_cast<CMissileObject*>(g_MissileManager.CreateMissile(Missile("MIS_BODY"), frame, nullptr, 0));
    ASSERT_NE(rocket, nullptr);
    const std::vector<std::uint32_t> pixels = Picture([&] { rocket->DrawEffect(0); });
    gfxtest::WritePng((gfxtest::PictureDirectory() / "rocket_body.png").c_str(), pixels, 64, 48);
    // The body from x 0 to 2 and y -1 to 1: 0.2 of it on the picture.
    const SRgb ahead = At(pixels, 38, 24);
    EXPECT_GT(ahead.r, 0xC0);
    EXPECT_GT(ahead.g, 0xC0);
    EXPECT_GT(ahead.b, 0xC0);
    EXPECT_EQ(At(pixels, 26, 24).g, 0) << "behind its place";
    EXPECT_EQ(At(pixels, 32, 12).g, 0) << "beside its place";
}

// A blast shows from its first frame: its texture, not yet loaded, is
// loaded as the blast is made (a layer may last a tenth of a second).
TEST_F(UnitPictures, ABlastShowsItsSpriteOnItsFirstFrame)
{
    const std::int32_t blue = m_pTextures->FindName("TEX_BLUE");
    ASSERT_EQ(m_pTextures->GetState(blue), CMTResourceManager::kNotLoaded);
    CMatrix at(1.0f);
    at.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
    auto* blast = static_cast<CExploObject*>(g_ExploManager.CreateObject(g_ExploManager.FindName("EXP_SPRITE"), at));
    ASSERT_NE(blast, nullptr);
    // The eye straight in front: the sprite faces the picture.
    const CViewCamera savedCamera = g_ViewCamera;
    g_ViewCamera.m_Matrix = CMatrix(1.0f);
    g_ViewCamera.SetPosition(CVector{0.0f, 0.0f, -100.0f});
    const std::vector<std::uint32_t> pixels = Picture([&] { blast->DrawEffect(0); });
    g_ViewCamera = savedCamera;
    const SRgb middle = At(pixels, 32, 24);
    EXPECT_GT(middle.b, 0xC0);
    EXPECT_LT(middle.r, 0x40);
}

// A triggered mine blinks red: its glow (white here) takes the red of its
// light. At its brightest blink, seen straight on; the glow is 3 x its
// radius of 2 across.
TEST_F(UnitPictures, ATriggeredMinesGlowIsRed)
{
    ASSERT_NE(m_pTextures->GetTextureForce(m_pTextures->FindName("TEX_FX_THING_GLOW_MECH")), nullptr);
    CMatrix at(1.0f);
    at.SetTranslation(CVector{0.0f, 0.0f, 0.5f});
    auto* mine = static_cast<CMissileObject*>(
        g_MissileManager.CreateMissile(Missile("MIS_BARE_MINE"), at, nullptr, 0));
    ASSERT_NE(mine, nullptr);
    mine->m_bDetonating = 1;
    mine->m_fLifeTime = 3.14159265f / 40.0f; // sin(20 x lifetime) = 1
    const CViewCamera savedCamera = g_ViewCamera;
    g_ViewCamera.m_Matrix = CMatrix(1.0f);
    g_ViewCamera.SetPosition(CVector{0.0f, 0.0f, -100.0f});
    const std::vector<std::uint32_t> pixels = Picture([&] { mine->DrawEffect(0); });
    g_ViewCamera = savedCamera;
    gfxtest::WritePng((gfxtest::PictureDirectory() / "mine_glow.png").c_str(), pixels, 64, 48);
    const SRgb middle = At(pixels, 32, 24);
    EXPECT_GT(middle.r, 0x90);
    EXPECT_LT(middle.g, 0x40);
    EXPECT_LT(middle.b, 0x40);
}

// A small plasma clot (radius 2) 300 units from the eye, 300 units down
// its way: the frame's visibility pass keeps it (its extent is the way it
// flew), and the effect pass draws its green body and its red trace back
// to the launch point. Seen from the side, the picture 64 units across
// centred on the clot.
TEST_F(UnitPictures, APlasmaClotAndItsTraceAreDrawnThreeHundredUnitsAway)
{
    const CVector launch{1000.0f, 1000.0f, 100.0f}, at{1300.0f, 1000.0f, 100.0f};
    CMatrix frame(1.0f);
    frame.m[0][0] = 0.0f, frame.m[0][2] = 1.0f; // its direction axis along +x
    frame.m[2][0] = 1.0f, frame.m[2][2] = 0.0f;
    frame.SetTranslation(launch);
    auto* clot = static_cast<CMissileObject*>(g_MissileManager.CreateMissile(Missile("MIS_CLOT"), frame, nullptr, 0));
    ASSERT_NE(clot, nullptr);
    clot->SetPosition(at);
    clot->Run();
    ASSERT_TRUE(clot->m_bActive);
    // The eye 300 units south of the clot, looking north (+y), up +z.
    const CViewCamera savedCamera = g_ViewCamera;
    CMatrix view(1.0f);
    view.m[0][0] = -1.0f;
    view.m[1][1] = 0.0f, view.m[1][2] = 1.0f;
    view.m[2][1] = 1.0f, view.m[2][2] = 0.0f;
    g_ViewCamera.m_Matrix = view;
    g_ViewCamera.SetPosition(at - CVector{0.0f, 300.0f, 0.0f});
    m_Scene.m_View.m_vEye = g_ViewCamera.m_vPosition;
    m_Scene.m_Cells.ShowAllCells();
    const std::vector<std::uint32_t> pixels = worldtest::StraightOnPicture(
        {.scale = 1.0f / 32.0f, .depth = 0.001f},
        [&]
        {
            graph.m_lpDevice->SetTransform(D3DTS_VIEW, reinterpret_cast<const SMatrix*>(&g_ViewCamera.m_Matrix));
            g_EffectRenderManager.ResetFrame();
            g_ObjectList.CheckVisibility(false);
            g_ObjectList.Render(false);
            g_EffectRenderManager.RenderEffects();
            g_EffectRenderManager.ResetFrame();
        });
    g_ViewCamera = savedCamera;
    gfxtest::WritePng((gfxtest::PictureDirectory() / "plasma_clot.png").c_str(), pixels, 64, 48);
    // The clot in the middle; the launch point lies to the right (the
    // picture's x is -x of the world).
    const SRgb body = At(pixels, 32, 24);
    EXPECT_GT(body.g, 0xC0);
    for (const int x : {50, 58})
    {
        SCOPED_TRACE(testing::Message() << "trace at column " << x);
        const SRgb trace = std::max(At(pixels, x, 23), At(pixels, x, 24), [](SRgb a, SRgb b) { return a.r < b.r; });
        EXPECT_GT(trace.r, 0xC0);
        EXPECT_LT(trace.g, 0x40);
        EXPECT_EQ(At(pixels, x, 10).r, 0) << "the trace is a thin line";
    }
}

// At night a tower with a target lights the ground before it along its
// gun, laid on the target; by day it does not. The light is placed in the
// frame's visibility pass. The tower stands 150 above flat ground; its
// target lies on the ground 70 north-east of its foot; seen from above,
// 400 units across.
TEST_F(UnitPictures, ATowerLightsTheGroundTowardItsTargetAtNight)
{
    const CVector foot{1000.0f, 1000.0f, 0.0f};
    CMatrix placement(1.0f);
    placement.SetTranslation(foot + CVector{0.0f, 0.0f, 150.0f});
    auto* tower = static_cast<CTowerObject*>(g_TowerManager.CreateObject("TW_LIGHT", &placement, nullptr));
    ASSERT_NE(tower, nullptr);
    auto* target = new CGliderObject;
    target->SetPosition(foot + CVector{70.0f, 70.0f, 0.0f});
    g_ObjectList.AddObject(target);
    tower->m_pTarget = target;
    for (int i = 0; i < 100; ++i)
    {
        tower->RotateToTarget();
        Tick();
    }
    const std::vector<std::uint32_t> night = GroundAtHour(foot, 22.0f), day = GroundAtHour(foot, 12.0f);
    gfxtest::WritePng((gfxtest::PictureDirectory() / "tower_searchlight.png").c_str(), night, 64, 48);
    // 6.25 units a pixel, north up: the light falls about 60 north-east of
    // the foot (column 41, row 14), not south-east where the target is not.
    const int lit = At(night, 41, 14).r, mirrored = At(night, 41, 33).r;
    EXPECT_GT(lit, 0x80);
    EXPECT_LT(mirrored, lit / 4);
    EXPECT_LT(At(night, 10, 40).r, 0x10);
    EXPECT_LT(At(day, 41, 14).r, 0x10);
}

// At night a gatherer sinking onto a container lights it from above, blue,
// in a narrow cone; by day it does not, and a gatherer circling at home
// (no container) lights nothing. The gatherer hovers 100 above the foot,
// the container lies 72 to the north-west of it; seen from above as the
// tower's light is.
TEST_F(UnitPictures, AGathererSinkingOntoAContainerLightsItAtNight)
{
    const CVector foot{1000.0f, 1000.0f, 0.0f};
    auto* container = new CTheThing;
    container->SetPosition(foot + CVector{-60.0f, 40.0f, 0.0f});
    g_ObjectList.AddObject(container);
    auto* gatherer = new CGathererObject;
    gatherer->SetPosition(foot + CVector{0.0f, 0.0f, 100.0f});
    gatherer->m_nState = 5;
    gatherer->m_pTarget = container;
    g_ObjectList.AddObject(gatherer);
    const std::vector<std::uint32_t> night = GroundAtHour(foot, 22.0f), day = GroundAtHour(foot, 12.0f);
    gatherer->m_nState = 2;
    gatherer->m_pTarget = nullptr;
    const std::vector<std::uint32_t> circling = GroundAtHour(foot, 22.0f);
    gfxtest::WritePng((gfxtest::PictureDirectory() / "gatherer_light.png").c_str(), night, 64, 48);
    // 6.25 units a pixel, north up: the container at column 22, row 18.
    const SRgb lit = At(night, 22, 18);
    EXPECT_GT(lit.b, 0x80);
    EXPECT_GT(lit.b, lit.r) << "cornflower blue";
    EXPECT_LT(At(night, 22, 30).b, 0x10) << "south of it";
    EXPECT_LT(At(night, 32, 24).b, 0x10) << "under the gatherer";
    EXPECT_LT(At(day, 22, 18).b, 0x10);
    EXPECT_LT(At(circling, 22, 18).b, 0x10);
}

// Transformed geometry: lighting (the engine's specular self-test and the
// material sources), fog, vertex blending, point sprites, texture
// transforms and clip planes.
#include "D3D8Fixture.h"

#include <cmath>

namespace d3dtest
{

namespace
{

// Vertex laid out in kLitFvf order: position, normal, colour 1, colour 2, one 2-D texture
// coordinate. The fields must stay in this order because draws pass sizeof(SLitVertex) as the
// stride and the device reads each field at its FVF offset.
struct SLitVertex
{
    float x, y, z, nx, ny, nz;
    std::uint32_t diffuse, specular;
    float u, v;
};
// The flags must name exactly the fields of SLitVertex, in the same order, or positions, colours
// and coordinates are read from the wrong bytes.
constexpr std::uint32_t kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Left-handed perspective matrix for row vectors. View-space z from nearZ to farZ becomes depth 0
// to 1 after the divide by w, and m[2][3] copies the view z into w.
SMatrix Projection(float fovDeg, float nearZ, float farZ)
{
    SMatrix m{};
    // Cotangent of half the field of view: fovDeg * pi / 360 is half the angle in radians. At 90
    // degrees tan(45°) = 1, so x and y pass unscaled, and a quad spanning ±z at depth z fills the
    // screen.
    m.m[0][0] = m.m[1][1] = 1.0f / std::tan(fovDeg * 3.14159265f / 360.0f);
    // Worked with near 0.1 and far 1000: z = 10 gives (10·1000 − 100) / 999.9 ≈ 9.90, and divided
    // by w = 10 that is a depth of about 0.99. z = 0.1 gives exactly 0.
    m.m[2][2] = farZ / (farZ - nearZ);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearZ * farZ / (farZ - nearZ);
    return m;
}

class CVertexPipeline : public CDeviceTest
{
protected:
    // A quad facing the camera at depth z, filling the 90-degree view.
    void DrawFacingQuad(float z, std::uint32_t diffuse, std::uint32_t specular = 0)
    {
        // Vertex i takes column i % 2 and row i / 2, so the strip runs top-left, top-right,
        // bottom-left, bottom-right. x and y reach ±z, the edge of the 90-degree view at that
        // depth. The normal (0, 0, -1) faces the camera, and u, v run from 0 to 1 across the quad.
        std::vector<SLitVertex> v;
        for (int i = 0; i < 4; ++i)
            v.push_back({(float(i % 2) - 0.5f) * 2 * z, (0.5f - float(i / 2)) * 2 * z, z, 0, 0, -1, diffuse,
                         specular, float(i % 2), float(i / 2)});
        DrawVertices(kLitFvf, sizeof(SLitVertex), v.data(), 4, D3DPT_TRIANGLESTRIP, 2);
    }
    // Common start for the tests. World and view are identity, so model space is camera space, and
    // the 90-degree projection is set. Culling is off so the strip's winding never hides it, and
    // the target is cleared to opaque black with depth 1.
    void Camera()
    {
        const SMatrix id = IdentityMatrix(), proj = Projection(90, 0.1f, 1000);
        m_dev->SetTransform(D3DTS_WORLD, &id);
        m_dev->SetTransform(D3DTS_VIEW, &id);
        m_dev->SetTransform(D3DTS_PROJECTION, &proj);
        m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
    // Stage 0 outputs only the chosen argument, so a read-back pixel shows that one colour
    // (diffuse, specular or texture) unmodulated.
    void ShowStage0(std::uint32_t arg)
    {
        m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, arg);
    }
};

} // namespace

// The engine's test of the device: a lit quad into a 32x32 lockable target
// must show blue between 0x40 and 0x60 at its centre, or the best specular
// techniques are dropped.
TEST_F(CVertexPipeline, SpecularSelfTestPasses)
{
    // The fifth argument asks for a lockable target, which is needed because the blue byte is read
    // straight from its memory below.
    Surface* rt = nullptr;
    ASSERT_EQ(m_dev->CreateRenderTarget(32, 32, D3DFMT_X8R8G8B8, 0, true, &rt), D3D_OK);
    // The current target and depth surface are saved so the fixture's own can be put back at the
    // end. They are released only after that restore.
    Surface *oldRt = nullptr, *oldDepth = nullptr;
    m_dev->GetRenderTarget(&oldRt);
    m_dev->GetDepthStencilSurface(&oldDepth);
    // No depth surface is bound with the small target, so depth testing is switched off next.
    ASSERT_EQ(m_dev->SetRenderTarget(rt, nullptr), D3D_OK);
    m_dev->SetRenderState(D3DRS_ZENABLE, 0);
    const SViewport vp{0, 0, 32, 32, 0, 1};
    m_dev->SetViewport(&vp);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    struct V
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    V v[4];
    // A 10x10 quad at depth 10 spans half the view, so the centre pixel (16, 16) lies inside it.
    // Its rows run in the opposite vertical order to DrawFacingQuad, which does not matter with
    // culling off.
    for (int i = 0; i < 4; ++i)
        v[i] = {
            (float(i % 2) - 0.5f) * 10, (float(i / 2) - 0.5f) * 10, 10, 0, 0, -1, float(i % 2), float(i / 2)};
    // Two triangles sharing the edge between vertices 1 and 2 together cover the quad.
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    ASSERT_EQ(m_dev->CreateVertexBuffer(sizeof(v), 0, fvf, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    ASSERT_EQ(m_dev->CreateIndexBuffer(sizeof(idx), 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib), D3D_OK);
    std::uint8_t* p;
    // Each comma expression locks the whole buffer (size 0), copies the data in and unlocks it.
    vb->Lock(0, 0, &p, 0), std::memcpy(p, v, sizeof(v)), vb->Unlock();
    ib->Lock(0, 0, &p, 0), std::memcpy(p, idx, sizeof(idx)), ib->Unlock();
    // Ambient is 0 and the material's only non-zero colour is specular, so the whole result comes
    // from the specular term of light 0.
    m_dev->SetRenderState(D3DRS_AMBIENT, 0);
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_dev->SetRenderState(D3DRS_LIGHTING, 1);
    SMaterial mat{};
    mat.Specular = {1, 1, 1, 1};
    mat.Power = 10;
    m_dev->SetMaterial(&mat);
    SLight light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0.5f, 0.5f, 1.0f};
    light.Specular = light.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
    m_dev->SetLight(0, &light);
    m_dev->LightEnable(0, true);
    const SMatrix id = IdentityMatrix(), proj = Projection(90, 0.1f, 1000);
    m_dev->SetTransform(D3DTS_VIEW, &id);
    m_dev->SetTransform(D3DTS_WORLD, &id);
    m_dev->SetTransform(D3DTS_PROJECTION, &proj);
    m_dev->SetTexture(0, nullptr);
    // Specular is off for the final blend, yet stage 0 reads D3DTA_SPECULAR: the test requires the
    // lit specular colour to reach the stage regardless.
    m_dev->SetRenderState(D3DRS_SPECULARENABLE, 0);
    ShowStage0(D3DTA_SPECULAR);
    m_dev->BeginScene();
    m_dev->SetVertexShader(fvf);
    m_dev->SetStreamSource(0, vb, sizeof(V));
    m_dev->SetIndices(ib, 0);
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    m_dev->EndScene();
    SLockedRect lr;
    ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Byte 0 of an X8R8G8B8 pixel in memory is blue. The offset picks row 16 through the lock's
    // pitch and column 16 at 4 bytes per pixel.
    const std::uint8_t blue = static_cast<const std::uint8_t*>(lr.pBits)[16 * lr.Pitch + 16 * 4];
    rt->UnlockRect();
    EXPECT_GT(blue, 0x40);
    EXPECT_LT(blue, 0x60);
    // The old target is restored first. The stream and index bindings are then cleared before the
    // buffers they name are released.
    m_dev->SetRenderTarget(oldRt, oldDepth);
    m_dev->SetStreamSource(0, nullptr, 0);
    m_dev->SetIndices(nullptr, 0);
    oldRt->Release();
    oldDepth->Release();
    vb->Release();
    ib->Release();
    rt->Release();
}

// One material-source combination. Each Src field is a D3DMCS value (0 material, 1 colour 1, 2
// colour 2), and expected is the centre pixel that combination must give.
struct SMaterialCase
{
    const char* name;
    std::uint32_t diffuseSrc, ambientSrc, emissiveSrc;
    std::uint32_t expected;
};

class CMaterialSource : public CVertexPipeline, public ::testing::WithParamInterface<SMaterialCase>
{
};

TEST_P(CMaterialSource, LightsWithTheChosenColours)
{
    // The light points along the quad's inward normal, so N·L = 1 and diffuse adds its full
    // source, while the ambient state 0x40 scales the ambient source by 0.25. Worked for
    // "material": red 0.5 gives 0x80, green 0.5 × 0.25 gives 0x20 and emissive blue 0.25 gives
    // 0x40, so 0xFF802040.
    const SMaterialCase& c = GetParam();
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 1);
    m_dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    m_dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSrc);
    m_dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSrc);
    m_dev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissiveSrc);
    m_dev->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    SMaterial mat{};
    mat.Diffuse = {0.5f, 0, 0, 1};
    mat.Ambient = {0, 0.5f, 0, 1};
    mat.Emissive = {0, 0, 0.25f, 1};
    m_dev->SetMaterial(&mat);
    SLight light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, 0, 1}; // straight at the quad
    light.Diffuse = {1, 1, 1, 1};
    // Slot 3 is used with slots 0 to 2 never set, so only enabled slots may contribute.
    m_dev->SetLight(3, &light);
    m_dev->LightEnable(3, true);
    ShowStage0(D3DTA_DIFFUSE);
    // The vertex colours differ from every material colour, so each expected pixel shows which
    // source was read. For "diffuse_color1", blue 1 from colour 1 plus emissive 0.25 clamps at
    // 0xFF.
    DrawFacingQuad(10, 0xFF0000FF, 0xFFFF0000); // colour 1 blue, colour 2 red
    EXPECT_TRUE(Near(Pixel(16, 16), c.expected, 3)) << c.name;
}

// Diffuse 1.0 x source + ambient 0.25 x source + emissive.
INSTANTIATE_TEST_SUITE_P(Sources, CMaterialSource,
                         ::testing::Values(SMaterialCase{"material", 0, 0, 0, 0xFF802040},
                                           SMaterialCase{"diffuse_color1", 1, 0, 0, 0xFF0020FF},
                                           SMaterialCase{"ambient_color2", 0, 2, 0, 0xFFC00040},
                                           SMaterialCase{"emissive_color1", 0, 0, 1, 0xFF8020FF}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CVertexPipeline, PointLightFallsOffWithRangeAndAttenuation)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 1);
    SMaterial mat{};
    mat.Diffuse = {1, 1, 1, 1};
    m_dev->SetMaterial(&mat);
    SLight l{};
    l.Type = D3DLIGHT_POINT;
    l.Position = {0, 0, 5};
    l.Diffuse = {1, 1, 1, 1};
    l.Range = 100;
    // Attenuation is 1 / (a0 + a1·d + a2·d²). With only a0 = 2 set, it is 0.5 at any distance.
    l.Attenuation0 = 2; // half strength
    m_dev->SetLight(0, &l);
    m_dev->LightEnable(0, true);
    ShowStage0(D3DTA_DIFFUSE);
    DrawFacingQuad(10, 0xFFFFFFFF);
    // Lit per vertex, as Direct3D does: the corners are 15 away at a
    // cosine of 1/3, so 0.5 / 3 everywhere.
    EXPECT_TRUE(Near(Pixel(16, 16), 0xFF2A2A2A, 3));
    // Lighting is per vertex, so the corners count. They are 15 from the light, all beyond a range
    // of 4, so the whole quad gets no light.
    l.Range = 4; // the quad is 5 away: out of range
    m_dev->SetLight(0, &l);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawFacingQuad(10, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(16, 16), 0xFF000000, 2));
}

TEST_F(CVertexPipeline, MoreThanEightLightsAddUp)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 1);
    SMaterial mat{};
    mat.Diffuse = {1, 1, 1, 1};
    m_dev->SetMaterial(&mat);
    // Ten directional lights at 0.05 each fill slots 32 to 41, more than eight at once and far
    // past slot 7. Their sum of 0.5 gives 0x80. Any one light dropped moves a channel by about 13,
    // well past the tolerance of 3.
    for (std::uint32_t i = 0; i < 10; ++i)
    {
        SLight l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Direction = {0, 0, 1};
        l.Diffuse = {0.05f, 0.05f, 0.05f, 1};
        m_dev->SetLight(32 + i, &l);
        m_dev->LightEnable(32 + i, true);
    }
    ShowStage0(D3DTA_DIFFUSE);
    DrawFacingQuad(10, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(16, 16), 0xFF808080, 3));
}

TEST_F(CVertexPipeline, LinearFogInVertexAndTableModes)
{
    // Runs once with per-vertex fog and once with table (per-pixel) fog, each on a freshly cleared
    // frame.
    for (std::uint32_t mode : {D3DRS_FOGVERTEXMODE, D3DRS_FOGTABLEMODE})
    {
        Camera();
        m_dev->SetRenderState(D3DRS_LIGHTING, 0);
        m_dev->SetRenderState(D3DRS_FOGENABLE, 1);
        m_dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
        // Both modes are reset each pass so only the one under test is on. Otherwise the second
        // pass would still have vertex fog active as well.
        m_dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        m_dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        m_dev->SetRenderState(mode, D3DFOG_LINEAR);
        m_dev->SetRenderState(D3DRS_FOGSTART, U(0.0f));
        m_dev->SetRenderState(D3DRS_FOGEND, U(20.0f));
        ShowStage0(D3DTA_DIFFUSE);
        // Linear fog is (end − d) / (end − start) = (20 − 10) / 20 = 0.5 at every point of the
        // flat quad at depth 10. Red and the blue fog colour therefore mix half and half into
        // 0xFF800080.
        DrawFacingQuad(10, 0xFFFF0000); // halfway: half red, half fog blue
        EXPECT_TRUE(Near(Pixel(16, 16), 0xFF800080, 4)) << mode;
    }
}

TEST_F(CVertexPipeline, VertexBlendMixesWorldMatrices)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 0);
    ShowStage0(D3DTA_DIFFUSE);
    // World 0 leaves the quad, world 1 moves it far off to the right; a
    // weight of 1 on world 0 keeps it, 0 moves it away.
    SMatrix shift = IdentityMatrix();
    // With row-vector matrices row 3 holds the translation, so this moves x by 1000, far outside
    // the view.
    shift.m[3][0] = 1000;
    m_dev->SetTransform(D3DTS_WORLD1, &shift);
    // One weight per vertex: the position becomes weight × world 0 + (1 − weight) × world 1.
    m_dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    struct V
    {
        float x, y, z, w;
        std::uint32_t c;
    };
    for (float weight : {1.0f, 0.0f})
    {
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        V v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {(float(i % 2) - 0.5f) * 20, (0.5f - float(i / 2)) * 20, 10, weight, 0xFF00FF00};
        DrawVertices(D3DFVF_XYZB1 | D3DFVF_DIFFUSE, sizeof(V), v, 4, D3DPT_TRIANGLESTRIP, 2);
        // Weight 1 keeps the green quad over the centre, and weight 0 leaves the cleared black.
        EXPECT_TRUE(Near(Pixel(16, 16), weight > 0 ? 0xFF00FF00 : 0xFF000000, 1)) << weight;
    }
}

TEST_F(CVertexPipeline, PointSpriteSizeAndTexture)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 0);
    m_dev->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    m_dev->SetRenderState(D3DRS_POINTSIZE, U(8.0f));
    // The 2x2 texels run row by row: red and green on top, blue and white below.
    std::vector<std::uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    m_dev->SetTexture(0, TextureFrom(texels, 2, 2));
    m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    struct V
    {
        float x, y, z;
        std::uint32_t c;
        float u, v;
    };
    // The vertex's own u, v are (0, 0). The sprite must still show different texels at its
    // corners, so its coordinates have to span the texture on their own.
    const V v = {0, 0, 10, 0xFFFFFFFF, 0, 0};
    DrawVertices(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, sizeof(V), &v, 1, D3DPT_POINTLIST, 1);
    // An 8-pixel sprite around the centre: top-left texel red, bottom-right white.
    EXPECT_TRUE(Near(Pixel(13, 13), 0xFFFF0000, 2));
    EXPECT_TRUE(Near(Pixel(18, 18), 0xFFFFFFFF, 2));
    EXPECT_TRUE(Near(Pixel(18, 13), 0xFF00FF00, 2));
    // (8, 8) lies outside the sprite and must keep the clear colour exactly.
    EXPECT_TRUE(Near(Pixel(8, 8), 0xFF000000, 0));
}

TEST_F(CVertexPipeline, TextureTransformTranslatesInThirdRow)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 0);
    std::vector<std::uint32_t> texels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    m_dev->SetTexture(0, TextureFrom(texels, 2, 2));
    ShowStage0(D3DTA_TEXTURE);
    SMatrix m = IdentityMatrix();
    // With two coordinates the vector multiplied is (u, v, 1, 0), so the third row adds a
    // constant, here 0.5 to u.
    m.m[2][0] = 0.5f; // u + 0.5
    m_dev->SetTransform(D3DTS_TEXTURE0, &m);
    m_dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    DrawFacingQuad(10, 0xFFFFFFFF);
    // Left half shows the right column of the texture now.
    EXPECT_TRUE(Near(Pixel(4, 4), 0xFF00FF00, 2));
    // (4, 28) is in the lower half, so it shows the lower right texel, white.
    EXPECT_TRUE(Near(Pixel(4, 28), 0xFFFFFFFF, 2));
}

TEST_F(CVertexPipeline, ClipPlaneCutsInWorldSpace)
{
    Camera();
    m_dev->SetRenderState(D3DRS_LIGHTING, 0);
    ShowStage0(D3DTA_DIFFUSE);
    const float plane[4] = {1, 0, 0, 0}; // keep x >= 0
    // Points where a·x + b·y + c·z + d ≥ 0 are kept. World and view are identity here, so world
    // space and view space coincide.
    m_dev->SetClipPlane(0, plane);
    m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    DrawFacingQuad(10, 0xFFFFFFFF);
    // The left half (x < 0) is cut away to black, and the right half is drawn white.
    EXPECT_TRUE(Near(Pixel(8, 16), 0xFF000000, 0));
    EXPECT_TRUE(Near(Pixel(24, 16), 0xFFFFFFFF, 0));
    // Switched off, the plane it still holds cuts nothing, with or without
    // lighting (the same program draws all of these).
    m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    // The emissive white makes the quad visible in the lit pass even though no light is enabled.
    SMaterial glow{};
    glow.Emissive = {1, 1, 1, 1};
    m_dev->SetMaterial(&glow);
    for (std::uint32_t lighting : {0u, 1u})
    {
        m_dev->SetRenderState(D3DRS_LIGHTING, lighting);
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        DrawFacingQuad(10, 0xFFFFFFFF);
        // Any non-black pixel on the left half shows that the stored plane no longer clips.
        EXPECT_NE(Pixel(8, 16), 0xFF000000u) << "lighting " << lighting;
    }
}

// The programs drawn with read the state's switches (fog, lighting, clip
// plane, texture transform, alpha test, specular) as constants; a state
// first met after loading draws through the one program of its key that
// reads them as uniforms. Both must give the same pixels.
TEST_F(CVertexPipeline, StandInProgramsDrawAsTheBakedOnes)
{
    using SSetUp = void (*)(Device*);
    // Each case switches on one group of states on top of the common setup. The lambdas capture
    // nothing, so they convert to the plain function pointer SSetUp.
    static const std::pair<const char*, SSetUp> kCases[] = {
        {"plain", [](Device*) {}},
        {"vertex fog",
         [](Device* d)
         {
             d->SetRenderState(D3DRS_FOGENABLE, 1);
             d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
         }},
        {"table fog",
         [](Device* d)
         {
             d->SetRenderState(D3DRS_FOGENABLE, 1);
             d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
             d->SetRenderState(D3DRS_FOGDENSITY, U(0.07f));
         }},
        {"lighting",
         [](Device* d)
         {
             d->SetRenderState(D3DRS_LIGHTING, 1);
             d->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
             d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
             SLight light{};
             light.Type = D3DLIGHT_POINT;
             light.Position = {3, 2, 4};
             light.Diffuse = {1, 0.8f, 0.6f, 1};
             light.Range = 100;
             light.Attenuation0 = 1;
             d->SetLight(0, &light);
             d->LightEnable(0, true);
         }},
        {"clip plane",
         [](Device* d)
         {
             const float plane[4] = {1, 0.5f, 0, 1};
             d->SetClipPlane(0, plane);
             d->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
         }},
        {"texture transform",
         [](Device* d)
         {
             SMatrix m = IdentityMatrix();
             m.m[2][0] = 0.25f;
             d->SetTransform(D3DTS_TEXTURE0, &m);
             d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         }},
        {"alpha test and specular",
         [](Device* d)
         {
             d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
             d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
             d->SetRenderState(D3DRS_ALPHAREF, 0x60);
             d->SetRenderState(D3DRS_SPECULARENABLE, 1);
         }},
    };
    // Texel 1 has alpha 0x40, below the reference 0x60, so the alpha-test case discards that
    // quarter of the quad. The other texels are opaque.
    std::vector<std::uint32_t> texels = {0xFFFF0000, 0x40FFFFFF, 0xFF0000FF, 0xFF00FF00};
    // Draws one frame and returns its pixels. All state is set the same way before each case, so
    // only setUp differs between the two devices.
    auto draw = [&](const SSetUp& setUp)
    {
        Camera();
        m_dev->SetRenderState(D3DRS_LIGHTING, 0);
        m_dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF2040C0);
        m_dev->SetRenderState(D3DRS_FOGSTART, U(2.0f));
        m_dev->SetRenderState(D3DRS_FOGEND, U(30.0f));
        m_dev->SetTexture(0, TextureFrom(texels, 2, 2));
        m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        m_dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        setUp(m_dev);
        // Slanted, so that fog and light vary over the picture.
        std::vector<SLitVertex> v;
        for (int i = 0; i < 4; ++i)
        {
            // x runs from −0.5 to 0.5 and depth z = 6 + 8x from 2 to 10, so the quad leans away to
            // the right. Scaling x and y by 2z keeps it filling the view at each depth. The tilted
            // normal makes lighting vary across the quad as well.
            const float x = float(i % 2) - 0.5f, y = 0.5f - float(i / 2), z = 6.0f + x * 8.0f;
            v.push_back({x * 2 * z, y * 2 * z, z, 0.3f, 0.2f, -1, 0xFFC0E080, 0xFF402010, float(i % 2),
                         float(i / 2)});
        }
        DrawVertices(kLitFvf, sizeof(SLitVertex), v.data(), 4, D3DPT_TRIANGLESTRIP, 2);
        return Frame();
    };
    // baked[c] holds the frame of kCases[c] drawn before loading is marked finished.
    std::vector<std::vector<std::uint32_t>> baked;
    for (const auto& [name, setUp] : kCases)
        baked.push_back(draw(setUp));
    // A fresh device whose loading is over.
    TearDown();
    m_keep.clear();
    m_dev = nullptr;
    m_d3d = nullptr;
    SetUp();
    m_dev->MarkLoadingFinished();
    for (std::size_t c = 0; c < std::size(kCases); ++c)
    {
        const std::vector<std::uint32_t> standIn = draw(kCases[c].second);
        ASSERT_EQ(standIn.size(), baked[c].size());
        // Every pixel must be within 1 per channel of the baked frame, so the count must stay 0.
        int differing = 0;
        for (std::size_t i = 0; i < standIn.size(); ++i)
            differing += Near(standIn[i], baked[c][i], 1) ? 0 : 1;
        EXPECT_EQ(differing, 0) << kCases[c].first;
        EXPECT_NE(standIn, std::vector<std::uint32_t>(standIn.size(), 0xFF000000u)) << kCases[c].first;
    }
    EXPECT_GT(m_dev->GetStatistics().programsAfterLoading, 0u);
}

} // namespace d3dtest

// The menu base's drawing through the real Direct3D 8 layer offscreen
// (read-back pixels): the tooltip box framed from the icon sheet, a
// control's tooltip framed from the interface sheet and the framed markup
// control's corners and edges (both mirrored outwards, written as PNGs),
// the darkening of the scene behind a menu with and without its noise
// layer, and the building menu's lights as the device holds them.

#include "UITestKit.h"

#include "foundation/ClassFactory.h"
#include "foundation/GuidKey.h"
#include "foundation/ResourceDB.h"
#include "foundation/Settings.h"
#include "graphics/Font.h"
#include "graphics/ImageFile.h"
#include "graphics/Mesh.h"
#include "graphics/ResourceEngine.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureFile.h"
#include "graphics/TextureManager.h"
#include "graphics/GraphicInterface.h"
#include "ui/Control.h"
#include "ui/GroupControl.h"
#include "ui/UI.h"
#include "ui/menu/BaseMenu.h"
#include "ui/menu/HtmlControl.h"
#include "ui/menu/UIDialog.h"

#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace plat::d3d;

// "Текстуры" in code page 1251.
constexpr const char* kTextureSection = "\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB";
constexpr std::uint32_t kFrame = 0xFFFF0000u;
constexpr std::uint32_t kInside = 0xFF0000FFu;
// The corner pieces of the interface sheets, each a top-left corner whose
// outer line is red, the rest of its rim yellow and its inside blue; the
// edges stretch its last column and row, so they are red outside and
// yellow inside.
constexpr std::uint32_t kOuter = 0xFFFF0000u, kRim = 0xFFFFFF00u, kHollow = 0xFF0000FFu;

// Paints a corner of size n with a rim of depth d at (x, y) of a sheet.
void PaintCorner(std::vector<std::uint32_t>& sheet, int sheetSize, int x, int y, int n, int d)
{
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            sheet[std::size_t((y + j) * sheetSize + x + i)] =
                i == 0 || j == 0 ? kOuter : (i < d || j < d ? kRim : kHollow);
}

struct SThumbLook
{
    int u, v;
    std::uint32_t colour;
};
constexpr SThumbLook kThumbLooks[] = {
    {121, 153, 0xFFFF0000u}, {121, 167, 0xFF00FF00u}, {143, 153, 0xFF0000FFu}, {143, 167, 0xFFFFFFFFu}};

class MenuDrawing : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDevice(320, 240));
        RegisterTextureFileReader();
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
        m_font.Init("DejaVu Sans", 10, 0, 0, 1, 1.0f, 0);
        g_pFontSmall = &m_font;
        m_quality = g_Settings.TextureQuality;
        m_compression = g_Settings.TextureCompression;
        g_Settings.TextureQuality = 0;
        g_Settings.TextureCompression = 0;

        // The icon sheet: the tooltip frame's texels (a ring two wide round
        // columns 1-13, rows 73-85) in red, the 9 x 9 patch inside in blue.
        std::vector<std::uint32_t> icons(256 * 256, 0xFF000000u);
        for (int y = 73; y < 86; ++y)
            for (int x = 1; x < 14; ++x)
                icons[std::size_t(y * 256 + x)] = x >= 3 && x < 12 && y >= 75 && y < 84 ? kInside : kFrame;
        ASSERT_TRUE(WriteImageFile("icons.tm", MakeImageLevels(icons, 256, 256), false, kImageFormatA8R8G8B8));
        std::vector<std::uint32_t> white(32 * 32, 0xFFFFFFFFu);
        ASSERT_TRUE(WriteImageFile("noise.tm", MakeImageLevels(white, 32, 32), false, kImageFormatA8R8G8B8));
        // The interface sheet with the tooltips' corner, and the renderer's
        // sheet with the markup frame's.
        std::vector<std::uint32_t> uii(1024 * 1024, 0);
        PaintCorner(uii, 1024, CControl::kToolTipFrameU, CControl::kToolTipFrameV, CControl::kToolTipRim + 1,
                    CControl::kToolTipRim);
        ASSERT_TRUE(WriteImageFile("uii.tm", MakeImageLevels(uii, 1024, 1024), false, kImageFormatA8R8G8B8));
        std::vector<std::uint32_t> all(512 * 512, 0);
        PaintCorner(all, 512, CHtmlControl::kCornerU, CHtmlControl::kCornerV, CHtmlControl::kCorner,
                    CHtmlControl::kEdge);
        // The markup control's thumb, 7 x 14 in four looks: the framed
        // style's column and the other style's 22 texels right, each lit
        // (upper row) and unlit (lower row).
        for (const auto& [u, v, colour] : kThumbLooks)
            for (int y = v; y < v + 14; ++y)
                for (int x = u; x < u + 7; ++x)
                    all[std::size_t(y * 512 + x)] = colour;
        ASSERT_TRUE(WriteImageFile("all.tm", MakeImageLevels(all, 512, 512), false, kImageFormatA8R8G8B8));
        std::ofstream("db.ini") << "[" << kTextureSection << "]\nfilename=tex.ini\n";
        std::ofstream("tex.ini") << "[TEX_INT_ICONS]\nFilename=icons.tm\nTEXTURETYPE=2\n"
                                    "[TEX_INT_NOISE]\nFilename=noise.tm\nTEXTURETYPE=2\n"
                                    "[TEX_INT_UII]\nFilename=uii.tm\nTEXTURETYPE=2\n"
                                    "[TEX_KT_ALL]\nFilename=all.tm\nTEXTURETYPE=2\n";
        ASSERT_TRUE(g_ResourceDB.Init("db.ini", ResourceDBManager::kModeIni));
        m_textures = std::make_unique<TextureManager>();
        m_textures->Init(kTextureSection);
        g_pTextureManager = m_textures.get();
        for (const char* name : {"TEX_INT_ICONS", "TEX_INT_NOISE", "TEX_INT_UII", "TEX_KT_ALL"})
            ASSERT_NE(m_textures->GetTextureForce(m_textures->FindName(name)), nullptr) << name;
        Device* d = graph.m_lpDevice;
        d->SetRenderState(D3DRS_ZENABLE, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetRenderState(D3DRS_FOGENABLE, 0);
        m_graphic.Init(nullptr);
        m_graphic.SelectFont(0);
    }
    void TearDown() override
    {
        m_graphic.Done();
        g_pTextureManager = nullptr;
        m_textures.reset();
        g_ResourceDB.Done();
        g_Settings.TextureQuality = m_quality;
        g_Settings.TextureCompression = m_compression;
        g_pFontSmall = nullptr;
        m_font.Done();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }
    std::uint32_t At(int x, int y)
    {
        if (m_pixels.empty()) m_pixels = gfxtest::ReadBackBuffer(&m_width);
        return m_pixels[std::size_t(y) * m_width + std::size_t(x)] & 0xFFFFFFu;
    }
    // The pixels at the points, each against its colour: the stretched
    // edges take a little of the texels beside theirs, 16 levels at most.
    void ExpectColours(const std::vector<std::tuple<int, int, std::uint32_t>>& points)
    {
        for (const auto& [x, y, colour] : points)
        {
            const std::uint32_t got = At(x, y);
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(int(got >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 16;
            EXPECT_TRUE(near) << "at " << x << "," << y << std::hex << ": " << got << " for "
                              << (colour & 0xFFFFFF);
        }
    }
    void WritePicture(const char* name)
    {
        if (m_pixels.empty()) m_pixels = gfxtest::ReadBackBuffer(&m_width);
        const std::filesystem::path picture = gfxtest::PictureDirectory() / name;
        gfxtest::WritePng(picture.c_str(), m_pixels, m_width, std::uint32_t(m_pixels.size() / m_width));
        std::printf("%s\n", picture.c_str());
    }

    CModelManager m_models;
    TexShaderManager m_shaders;
    CGraphicInterface m_graphic;
    CFont m_font;
    std::unique_ptr<TextureManager> m_textures;
    int m_quality = 0;
    std::uint8_t m_compression = 0;
    std::vector<std::uint32_t> m_pixels;
    std::uint32_t m_width = 0;
};

TEST_F(MenuDrawing, TheTooltipBoxIsFramedTwoPixelsRound)
{
    CBaseMenu menu;
    auto* element = new CMenuControl(0, 0, 10, 10);
    element->m_ToolTip = "   ";
    menu.AddControl(element);
    menu.m_pToolTip = element;
    menu.m_Mouse = plat::Point{100, 120};
    const int width = m_font.TextWidth("   ") + 4, height = m_font.GetHeight(1.0f) + 4;
    const plat::Point at = ToolTipBoxOrigin(100, 120, width, height, 320);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000u);
    graph.m_lpDevice->BeginScene();
    menu.RenderToolTips();
    graph.m_lpDevice->EndScene();

    const int x0 = at.x, y0 = at.y, x1 = at.x + width, y1 = at.y + height;
    EXPECT_EQ(At(x0 + width / 2, y0 + height / 2), kInside & 0xFFFFFF);
    for (const auto& [x, y] : {std::pair{x0 - 2, y0 - 2}, {x0 - 1, y0 + height / 2}, {x1 + 1, y1 + 1},
                              {x0 + width / 2, y0 - 1}, {x0 + width / 2, y1 + 1}, {x1, y0 + 1}})
        EXPECT_EQ(At(x, y), kFrame & 0xFFFFFF) << x << "," << y;
    for (const auto& [x, y] : {std::pair{x0 - 3, y0}, {x1 + 2, y0}, {x0, y0 - 3}, {x0, y1 + 2}})
        EXPECT_EQ(At(x, y), 0u) << "outside the frame " << x << "," << y;
}

// The tooltip's text in a rim of three pixels: the corners and edges from
// the interface sheet, each pointing outwards; the bottom rim is the dark
// strip and the white line over the text's width, which leave only the
// bottom corners' outer row to show.
TEST_F(MenuDrawing, AControlsTooltipIsFramedFromTheInterfaceSheet)
{
    IUI screen;
    screen.Init(&m_graphic, nullptr);
    auto* main = new CGroupControl();
    main->Init(plat::Rect{0, 0, 320, 240}, &screen);
    screen.SetMainGroup(main);
    CControl control;
    control.m_pScreen = &screen;
    control.SetToolTip("Ammunition");
    control.m_bHovered = 1;
    control.m_fHoverTime = 1.0f;
    control.m_nToolTipX = 100;
    control.m_nToolTipY = 90;
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000u);
    graph.m_lpDevice->BeginScene();
    control.RenderToolTip();
    graph.m_lpDevice->EndScene();
    CMesh::ResetCurrent();
    ASSERT_EQ(control.m_bToolTipShown, 1);
    WritePicture("tooltip_frame.png");

    const int l = 100, t = 90;
    const int r = l + m_font.TextWidth("Ammunition") + 6, b = t + m_graphic.GetTextHeight() + 6;
    const int mx = (l + r) / 2, my = (t + b) / 2;
    ExpectColours({
        // The top corners, the bottom corners' outer row.
        {l, t, kOuter},
        {l + 2, t + 2, kRim},
        {r - 1, t + 2, kOuter},
        {r - 3, t + 2, kRim},
        {l + 2, b - 1, kOuter},
        {r - 3, b - 1, kOuter},
        // The top edge and the sides.
        {mx, t, kOuter},
        {mx, t + 2, kRim},
        {l, my, kOuter},
        {l + 2, my, kRim},
        {r - 1, my, kOuter},
        {r - 3, my, kRim},
        // The white line; nothing outside.
        {mx, b - 1, 0xFFFFFFFFu},
        {mx, b + 1, 0},
        {r, my, 0},
    });
}

// The framed markup control's frame lies round its rectangle: one corner
// mirrored so that each points outwards (the right-hand ones centred on the
// right edge), the edges stretching the corner's last column and row.
TEST_F(MenuDrawing, TheFramedMarkupControlsCornersPointOutwards)
{
    CBaseMenu menu;
    menu.m_pGraphic = &m_graphic;
    const int l = 60, t = 50, r = 260, b = 190;
    auto* html = new CHtmlControl(l, t, r, b, nullptr);
    html->m_bFramed = 1;
    html->m_bScrollBar = 0;
    menu.AddControl(html);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000u);
    graph.m_lpDevice->BeginScene();
    html->Render();
    graph.m_lpDevice->EndScene();
    CMesh::ResetCurrent();
    WritePicture("markup_frame.png");

    const int mx = (l + r) / 2, my = (t + b) / 2;
    ExpectColours({
        {l - 6, t - 4, kOuter}, {l - 4, t - 2, kRim}, {l + 1, t + 3, kHollow}, // top left
        {r + 3, t - 4, kOuter}, {r + 1, t - 2, kRim}, {r - 4, t + 3, kHollow}, // top right
        {l - 6, b + 3, kOuter}, {l - 4, b + 1, kRim}, {l + 1, b - 4, kHollow}, // bottom left
        {r + 3, b + 3, kOuter}, {r + 1, b + 1, kRim}, {r - 4, b - 4, kHollow}, // bottom right
        {mx, t - 4, kOuter},    {mx, t - 2, kRim},    {mx, b + 3, kOuter},     {mx, b + 1, kRim},
        {l - 6, my, kOuter},    {l - 4, my, kRim},    {r + 3, my, kOuter},     {r + 1, my, kRim},
        {mx, t - 5, 0},         {l - 7, my, 0},       {r + 4, my, 0},          {mx, b + 4, 0},
    });
}

// The thumb takes its style's look (the framed one's column, or 22 texels
// right of it) and is lit while the mouse is over it.
TEST_F(MenuDrawing, TheMarkupControlsThumbShowsItsStyleAndLightsUnderTheMouse)
{
    struct SCase
    {
        bool framed, over;
        int look; // index into kThumbLooks
    };
    const SCase cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 3}, {false, true, 2}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.framed ? "framed" : "plain") + (c.over ? ", under the mouse" : ""));
        CBaseMenu menu;
        menu.m_pGraphic = &m_graphic;
        const int l = 60, t = 40, r = 260, b = 200;
        auto* html = new CHtmlControl(l, t, r, b, nullptr);
        html->m_bFramed = c.framed ? 1 : 0;
        menu.AddControl(html);
        std::string lines;
        for (int i = 0; i < 40; ++i)
            lines += "line<br>";
        html->GetDocument()->AddText(lines.c_str(), "TEXT", nullptr, true);
        int total = 0, page = 0, position = 0, top = 0, height = 0;
        html->ReadScrollFigures(&total, &page, &position);
        html->ThumbPlace(total, page, position, &top, &height);
        ASSERT_GT(height, 4);
        const int x = r - 5, y = top + height / 2;
        menu.m_Mouse = c.over ? plat::Point{x, y} : plat::Point{l + 5, b - 5};
        graph.Clear(D3DCLEAR_TARGET, 0xFF000000u);
        graph.m_lpDevice->BeginScene();
        html->Render();
        graph.m_lpDevice->EndScene();
        CMesh::ResetCurrent();
        m_pixels.clear();
        // Drawn at three quarters of the document's fade over black.
        const std::uint32_t want = kThumbLooks[c.look].colour;
        const std::uint32_t got = At(x, y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF) * 3 / 4, 8)
                << std::hex << got << " for " << (want & 0xFFFFFF);
    }
}

// An icon name outside the icon table keeps its place and shows nothing:
// not the sheet's top-left corner, where the tooltips' corner piece lies.
TEST_F(MenuDrawing, AnUnknownIconShowsNoCornerOfTheSheet)
{
    CBaseMenu menu;
    menu.m_pGraphic = &m_graphic;
    const int l = 60, t = 40, r = 260, b = 200;
    auto* html = new CHtmlControl(l, t, r, b, nullptr);
    html->m_bFramed = 0;
    html->m_bScrollBar = 0;
    menu.AddControl(html);
    html->GetDocument()->AddText("<icon:NO_SUCH_ICON>", "TEXT", nullptr, true);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000u);
    graph.m_lpDevice->BeginScene();
    html->Render();
    graph.m_lpDevice->EndScene();
    CMesh::ResetCurrent();
    int lit = 0;
    for (int y = t; y < t + 30; ++y)
        for (int x = l; x < l + 30; ++x)
            lit += At(x, y) != 0 ? 1 : 0;
    EXPECT_EQ(lit, 0);
}

TEST_F(MenuDrawing, TheSceneIsDarkenedByTheNoiseAndTheGrey)
{
    struct SCase
    {
        float strength;
        bool noise;
        int red, blue; // expected of a white frame
    };
    // With the (white) noise at strength s: the frame x mix(colour, white,
    // a = trunc(255 s) / 255), then x trunc(0xB0 (1 - s)) / 255.
    const SCase cases[] = {
        {0.5f, true, 66, 74},
        {0.0f, true, 88, 121},
        {0.5f, false, 88, 88},
        {1.0f, true, 0, 0},
    };
    for (const SCase& c : cases)
    {
        if (!c.noise) g_pTextureManager = nullptr;
        CBaseMenu menu;
        graph.Clear(D3DCLEAR_TARGET, 0xFFFFFFFFu);
        graph.m_lpDevice->BeginScene();
        menu.RenderNoise(0x8080B0u, c.strength);
        graph.m_lpDevice->EndScene();
        m_pixels.clear();
        const std::uint32_t p = At(160, 120);
        EXPECT_NEAR(int(p >> 16), c.red, 3) << c.strength << (c.noise ? " noise" : "");
        EXPECT_NEAR(int(p & 0xFF), c.blue, 3) << c.strength << (c.noise ? " noise" : "");
        EXPECT_EQ(p, At(7, 233)) << "the whole screen alike";
        g_pTextureManager = m_textures.get();
    }
}

TEST_F(MenuDrawing, TheBuildingMenuLightsItsRoomAndPutsTheProjectionBack)
{
    graph.SetProjection(1000.0f, 2.0f, 60.0f, 45.0f, true);
    CUIBaseDialog dialog;
    graph.m_lpDevice->BeginScene();
    dialog.RenderBackGround();
    graph.m_lpDevice->EndScene();
    Device* d = graph.m_lpDevice;
    SLight expected[7];
    MakeBaseLights(g_fEngineTime, expected);
    for (std::uint32_t i = 0; i < 7; ++i)
    {
        SLight light{};
        ASSERT_EQ(d->GetLight(i, &light), D3D_OK) << i;
        EXPECT_EQ(light.Type, expected[i].Type) << i;
        EXPECT_FLOAT_EQ(light.Range, expected[i].Range) << i;
        bool on = true;
        d->GetLightEnable(i, &on);
        EXPECT_FALSE(on) << "light " << i << " off after the room";
    }
    SMatrix projection{};
    d->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_FLOAT_EQ(projection.m[1][1], graph.m_KeptProjection.m[1][1]);
    EXPECT_NEAR(projection.m[1][1], 1.0f / std::tan(22.5f * 3.14159265f / 180.0f), 1e-5f);
}

class CMainScreen : public IUI
{
public:
    CGuidKey GetGUID() const override
    {
        CGuidKey key;
        MakeGuidKey(&key, "IGUID_CMainUI");
        return key;
    }
};

TEST_F(MenuDrawing, TheMainScreensEffectorsAreLitByAFlickeringLight)
{
    static std::uint32_t index;
    RegisterClassFactory(&index, [] { return static_cast<IBaseInterface*>(new CMainScreen); }, "IGUID_CMainUI");
    graph.SetProjection(1000.0f, 2.0f, 60.0f, 45.0f, true);
    CUIDialog dialog;
    dialog.SetScreen(new CMainScreen, false);
    dialog.ResetTimer();
    graph.m_lpDevice->BeginScene();
    dialog.RenderBackGround();
    graph.m_lpDevice->EndScene();
    Device* d = graph.m_lpDevice;
    SLight light{};
    ASSERT_EQ(d->GetLight(1, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_NEAR(light.Direction.x, 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(light.Direction.y, -2.0f / std::sqrt(5.0f), 1e-6f);
    // 0xFF6060FF at half to full strength.
    EXPECT_GE(light.Diffuse.b, 0.5f);
    EXPECT_LE(light.Diffuse.b, 1.0f);
    EXPECT_NEAR(light.Diffuse.r / light.Diffuse.b, float(0x60) / 255.0f, 1e-5f);
    EXPECT_EQ(light.Diffuse.a, 1.0f);
    bool on = true;
    d->GetLightEnable(1, &on);
    EXPECT_FALSE(on);
    SMatrix projection{};
    d->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_FLOAT_EQ(projection.m[0][0], graph.m_KeptProjection.m[0][0]) << "the kept projection is back";
}
} // namespace

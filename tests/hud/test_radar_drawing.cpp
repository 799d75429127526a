// The radar's drawing: the tile windows' slots and loads, the cockpit
// radar's reach, the big map's arithmetic, and the minimap drawn through
// the real Direct3D 8 layer offscreen from a radar map file the test writes.

#include "graphics/GraphicTestDevice.h"

#include "foundation/Texture.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "hud/Renderer.h"
#include "hud/radar/Radar.h"
#include "hud/radar/RadarDrawing.h"

#include "units/GliderObject.h"
#include "world/ObjectList.h"
#include "world/WorldTestScene.h"
#include "world/GameWorldState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
// The radar of a location of 4 x 4 cells without a map file.
class RadarWindows : public ::testing::Test
{
protected:
    RadarWindows() { m_Radar.InitLocationMap("none.lom", 4, 4); }
    CRadar m_Radar;
};

TEST(RadarArithmetic, SlotsWrapForNegativeTilesToo)
{
    EXPECT_EQ(radar::Slot(0, 8), 0);
    EXPECT_EQ(radar::Slot(9, 8), 1);
    EXPECT_EQ(radar::Slot(-3, 8), 5);
    EXPECT_EQ(radar::Slot(-19, 8), 5);
    EXPECT_EQ(radar::Slot(-1, 23), 22);
    EXPECT_EQ(radar::CanvasSize(1024), 1520);
    EXPECT_EQ(radar::CanvasSize(768), 1264);
}

TEST(RadarArithmetic, TargetOnTheSquaresEdgeGetsTheArrow)
{
    EXPECT_TRUE(radar::InRadarSquare(84.9f, -84.9f));
    EXPECT_FALSE(radar::InRadarSquare(85.0f, 0.0f)); // exactly 85 steps: the edge arrow
    float ex, ey;
    radar::EdgePoint(170.0f, -85.0f, &ex, &ey);
    EXPECT_FLOAT_EQ(ex, 85.0f);
    EXPECT_FLOAT_EQ(ey, -42.5f);
}

TEST(RadarArithmetic, BigMapMarksWithinTwelvePixelsAreClipped)
{
    EXPECT_FALSE(radar::BigMapPointShown(-12.0f, 50.0f, 200, 100));
    EXPECT_TRUE(radar::BigMapPointShown(-11.0f, 50.0f, 200, 100));
    EXPECT_FALSE(radar::BigMapPointShown(50.0f, 112.0f, 200, 100));
    // A 32 x 32 point centred 11 pixels left of the view: 5 columns stay,
    // and the texture moves right by the 27 cut off.
    plat::Rect rect{-11 - 16, 10, -11 + 16, 42};
    plat::Rect source{32, 0, 64, 32};
    ASSERT_TRUE(radar::ClipRect(plat::Rect{0, 0, 200, 100}, &rect, &source));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 5);
    EXPECT_EQ(source.left, 59);
    EXPECT_EQ(source.right, 91);
    plat::Rect gone{-40, 0, -8, 32}, unused{};
    EXPECT_FALSE(radar::ClipRect(plat::Rect{0, 0, 200, 100}, &gone, &unused));
}

// A building's name on the big map reads as its mark's: the name's row
// lies within the mark's frame and the pointer bobs over the centre, for a
// small and a large building at either end of the pulse; neither comes
// within the player's arrow round the centre (the player in the hall stood
// under its name and its pointer).
TEST(RadarArithmetic, ABuildingsNameAndPointerLeaveTheCentreToThePlayersArrow)
{
    struct SCase
    {
        int half, pulse, width, height;
    };
    for (const SCase& c : {SCase{30, -10, 119, 13}, SCase{30, 10, 119, 13}, SCase{64, 0, 84, 13},
                           SCase{64, 10, 40, 16}})
    {
        const radar::SBuildingMark mark = radar::BuildingMark(300, 200, c.half, c.pulse, c.width, c.height);
        EXPECT_GE(mark.name.top, mark.frame.top) << c.half << ' ' << c.pulse;
        EXPECT_LE(mark.name.bottom, mark.frame.bottom) << c.half << ' ' << c.pulse;
        EXPECT_EQ((mark.name.left + mark.name.right) / 2, 300 - 20) << c.width;
        EXPECT_EQ(mark.name.bottom - mark.name.top, c.height);
        EXPECT_GE(mark.name.top, 200 + radar::kArrowReach) << "the name over the player's arrow";
        EXPECT_LE(mark.pointer.bottom, 200 - radar::kArrowReach) << "the pointer over the player's arrow";
        EXPECT_EQ(mark.pointer.left + mark.pointer.right, 2 * 300);
    }
}

// The texels a building's mark puts on the screen: each sprite painted one
// texel per pixel as the screen quad does, mirrored ones from their far side.
class CMarkTexels : public IBigMapMarkPainter
{
public:
    void Sprite(const plat::Rect& screen, const plat::Point* origin, const plat::Rect& texels, int, int scaleX,
                int scaleY) override
    {
        plat::Rect at, cell;
        ScaleSprite(screen, origin, texels, scaleX, scaleY, &at, &cell);
        const int w = std::abs(at.right - at.left), h = std::abs(at.bottom - at.top);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const int x = scaleX > 0 ? at.left + i : at.left - 1 - i;
                const int y = scaleY > 0 ? at.top + j : at.top - 1 - j;
                m_Painted[{x, y}] = {std::abs(cell.left) + i, std::abs(cell.top) + j};
            }
    }
    int TextWidth(const char*) override { return 0; }
    int TextHeight() override { return 0; }
    void Text(int, int, const char*, std::uint32_t) override {}

    std::map<std::pair<int, int>, std::pair<int, int>> m_Painted; // screen pixel -> texel
};

// A large building's frame has its edges filled with the sheet's strip
// cells, a pixel at a time; no pixel of the mark shows the sheet's cells
// beside them (the cockpit panels' lie from column 34, the menus' below).
TEST_F(RadarWindows, ABuildingsFrameShowsOnlyItsOwnCells)
{
    struct SCase
    {
        float radius, zoom;
        int half;
    };
    for (const SCase& c : {SCase{200.0f, 1.0f, 30}, SCase{340.0f, 1.0f, 34}, SCase{250.0f, 2.0f, 50}})
    {
        CMarkTexels marks;
        m_Radar.m_pMarkPainter = &marks;
        m_Radar.m_nViewWidth = m_Radar.m_nViewHeight = 400;
        m_Radar.m_fZoom = c.zoom;
        CMMObject building;
        building.m_fRadius = c.radius;
        building.m_Frame.SetPosition(CVector{1000.0f, 1000.0f, 0.0f});
        m_Radar.DrawBigMapBuilding(0, 0, &building, 1, 7);
        const int cx = int(100.0f * c.zoom), cy = cx, s = c.half;
        for (const auto& [pixel, texel] : marks.m_Painted)
        {
            const auto [u, v] = texel;
            const bool frame = u < 30 && v < 30, pointer = u < 16 && v >= 36 && v < 52;
            EXPECT_TRUE(frame || pointer) << "half " << s << ": pixel (" << pixel.first << ", " << pixel.second
                                          << ") shows texel (" << u << ", " << v << ")";
        }
        // Each edge, from 5 pixels past a corner's cell to the middle (the
        // top's middle lies under the pointer: the bottom stands for it).
        const auto at = [&](int x, int y) { return marks.m_Painted[std::make_pair(x, y)]; };
        const std::pair<int, int> strip{29, 0}, row{0, 29};
        for (int k = 27 + 5; k < s; ++k)
        {
            EXPECT_EQ(at(cx - s + k, cy + s - 1), strip) << "bottom left, half " << s << ", " << k;
            EXPECT_EQ(at(cx + s - 1 - k, cy + s - 1), strip) << "bottom right, half " << s << ", " << k;
            EXPECT_EQ(at(cx - s, cy - s + k), row) << "left, half " << s << ", " << k;
            EXPECT_EQ(at(cx + s - 1, cy + s - 1 - k), row) << "right, half " << s << ", " << k;
        }
        EXPECT_EQ(marks.m_Painted.count(std::make_pair(cx - s + 29, cy + s - 1)), 0u) << "past the corner's cell";
    }
    m_Radar.m_pMarkPainter = nullptr;
}

TEST_F(RadarWindows, LayerReadsOnlyTheTilesThatEnterTheWindow)
{
    m_Radar.m_vPlayer = CVector{2000.0f, 2000.0f, 0.0f}; // grid (200, 200)
    m_Radar.CreateLayer0();
    EXPECT_EQ(m_Radar.m_nTileReads, 64u);
    EXPECT_EQ(m_Radar.m_nLayerColumn, 0);
    EXPECT_FLOAT_EQ(m_Radar.m_fPlayerOffsetX, 8.0f);
    // Within the tile: nothing; across one border: one column of 8; across
    // both: a row and a column (15).
    m_Radar.m_vPlayer = CVector{2500.0f, 2300.0f, 0.0f};
    m_Radar.CreateLayer0();
    EXPECT_EQ(m_Radar.m_nTileReads, 64u);
    m_Radar.m_vPlayer = CVector{2600.0f, 2300.0f, 0.0f};
    m_Radar.CreateLayer0();
    EXPECT_EQ(m_Radar.m_nTileReads, 72u);
    m_Radar.m_vPlayer = CVector{3300.0f, 2600.0f, 0.0f};
    m_Radar.CreateLayer0();
    EXPECT_EQ(m_Radar.m_nTileReads, 87u);
    // Back where it started: the window's slots hold the old tiles no more.
    m_Radar.m_vPlayer = CVector{-100.0f, -100.0f, 0.0f};
    m_Radar.CreateLayer0();
    EXPECT_EQ(m_Radar.m_nLayerColumn, -4);
}

TEST_F(RadarWindows, BigMapTilesScaleWithTheZoom)
{
    m_Radar.m_nViewWidth = 400;
    m_Radar.m_nViewHeight = 300;
    m_Radar.m_nCanvasColumns = 23;
    m_Radar.m_nCanvasRows = 19;
    for (float zoom : {0.5f, 1.0f, 2.0f})
    {
        m_Radar.m_fZoom = zoom;
        m_Radar.SetBMVector(CVector{1280.0f, 1280.0f, 0.0f});
        const plat::Rect tile = m_Radar.BigMapTileRect(m_Radar.m_nFirstColumn + 1, m_Radar.m_nFirstRow);
        EXPECT_EQ(tile.right - tile.left, int(64 * zoom)) << zoom;
        // The centre point is at the view's centre.
        float sx, sy;
        m_Radar.BigMapPixel(CVector{1280.0f, 1280.0f, 0.0f}, &sx, &sy);
        EXPECT_NEAR(sx, 200.0f, 0.01f) << zoom;
        EXPECT_NEAR(sy, 150.0f, 0.01f) << zoom;
    }
    // A small scroll loads nothing new; a tile's width loads one column.
    m_Radar.m_fZoom = 1.0f;
    m_Radar.SetBMVector(CVector{1280.0f, 1280.0f, 0.0f});
    const std::uint32_t reads = m_Radar.m_nTileReads;
    m_Radar.SetBMVector(CVector{1290.0f, 1280.0f, 0.0f});
    EXPECT_EQ(m_Radar.m_nTileReads, reads);
    m_Radar.SetBMVector(CVector{1280.0f + 640.0f, 1280.0f, 0.0f});
    EXPECT_EQ(m_Radar.m_nTileReads, reads + 19);

    // A new location empties every canvas slot, the 23rd column's too.
    m_Radar.InitLocationMap("other.lom", 4, 4);
    const std::uint32_t before = m_Radar.m_nTileReads;
    m_Radar.SetBMVector(CVector{1280.0f + 640.0f, 1280.0f, 0.0f});
    EXPECT_EQ(m_Radar.m_nTileReads, before + 23u * 19u);
}

class RadarPicture : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        SDisplayParameters params = gfxtest::WindowedParameters();
        params.width = 256;
        params.height = 200;
        ASSERT_TRUE(OpenDevice(256, 200, params));
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
        g_pRadarMapFile = &m_MapFile;
    }
    void TearDown() override
    {
        m_Radar.Done();
        m_Radar.DoneBigMap();
        g_pRadarMapFile = nullptr;
        m_MapFile.Close();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }

    CModelManager m_models;
    TexShaderManager m_shaders;
    CRadarMapFile m_MapFile;
    CRadar m_Radar;
};

TEST_F(RadarPicture, MinimapShowsTheMapAroundThePlayer)
{
    // 4 x 4 cells: the western half red, the eastern half blue.
    std::vector<std::uint32_t> picture(256 * 256);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = i % 256 < 128 ? 0xFFFF0000u : 0xFF0000FFu;
    const std::string path = Tree() / "map.lom";
    ASSERT_TRUE(WriteRadarMapFile(path.c_str(), 256, 256, picture));
    m_Radar.Init();
    ASSERT_NE(m_Radar.m_pLayerTexture, nullptr);
    m_Radar.InitLocationMap(path.c_str(), 4, 4);
    ASSERT_TRUE(m_MapFile.IsOpen());
    // The player 28 grid steps west of the colour border.
    m_Radar.m_vPlayer = CVector{1000.0f, 1280.0f, 0.0f};

    using namespace plat::d3d;
    Device* d = graph.m_lpDevice;
    d->SetRenderState(D3DRS_ZENABLE, 0);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
    d->BeginScene();
    m_Radar.DrawMinimap();
    d->EndScene();
    CMesh::ResetCurrent();

    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    ASSERT_EQ(w, 256u);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF; };
    const int cx = 256 - 98, cy = 102;
    const auto isRed = [](std::uint32_t c) { return (c >> 16 & 0xFF) > 0xE0 && (c & 0xFF) < 0x20; };
    const auto isBlue = [](std::uint32_t c) { return (c & 0xFF) > 0xE0 && (c >> 16 & 0xFF) < 0x20; };
    EXPECT_TRUE(isRed(at(cx, cy))) << std::hex << at(cx, cy);
    // 60 pixels to either side along the border's normal: red on one side,
    // blue on the other, however the map is turned.
    const std::uint32_t left = at(cx - 60, cy), right = at(cx + 60, cy);
    EXPECT_TRUE((isRed(left) && isBlue(right)) || (isBlue(left) && isRed(right)))
        << std::hex << left << " " << right;
    // Outside the minimap's square nothing is drawn.
    EXPECT_EQ(at(cx, 195), 0u);
    EXPECT_EQ(at(256 - 190, cy), 0u);
}

TEST_F(RadarPicture, BigMapFadesInTheExploredPart)
{
    // 4 x 4 cells of red land.
    std::vector<std::uint32_t> picture(256 * 256, 0xFFFF0000u);
    const std::string path = Tree() / "map.lom";
    ASSERT_TRUE(WriteRadarMapFile(path.c_str(), 256, 256, picture));
    m_Radar.Init();
    m_Radar.InitLocationMap(path.c_str(), 4, 4);
    // Explored: the western half of the first tile row only.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            m_Radar.m_Explored[std::size_t(row * 32 + column)] = 255;
    m_Radar.InitBigMap(200, 150);
    ASSERT_NE(m_Radar.m_pCanvasSurface, nullptr);
    // The view's top-left corner on the map's corner.
    m_Radar.SetBMVector(CVector{1000.0f, 750.0f, 0.0f});
    EXPECT_EQ(m_Radar.m_nFirstColumn, 0);
    EXPECT_EQ(m_Radar.m_nFirstRow, 0);

    using namespace plat::d3d;
    Device* d = graph.m_lpDevice;
    d->SetRenderState(D3DRS_ZENABLE, 0);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
    d->BeginScene();
    m_Radar.RenderBigMap(20, 10, 1.0f);
    d->EndScene();
    CMesh::ResetCurrent();

    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * w + std::size_t(x)] & 0xFFFFFF; };
    // Explored (view x < 128, y < 64): the map's red; beyond: nothing.
    EXPECT_GT(at(20 + 30, 10 + 30) >> 16 & 0xFF, 0xE0u) << std::hex << at(50, 40);
    EXPECT_EQ(at(20 + 160, 10 + 30), 0u);
    EXPECT_EQ(at(20 + 30, 10 + 100), 0u);
    // Left of the view nothing is drawn.
    EXPECT_EQ(at(10, 40), 0u);
}

// The big map puts the player where the glider is when it is drawn, not
// where the cockpit last saw it: a game loaded into a building's menu draws
// no cockpit first, and the arrow stood at the map's corner.
TEST_F(RadarPicture, TheBigMapTakesThePlayerWhereTheGliderIs)
{
    std::vector<std::uint32_t> picture(256 * 256, 0xFFFF0000u);
    const std::string path = Tree() / "map.lom";
    ASSERT_TRUE(WriteRadarMapFile(path.c_str(), 256, 256, picture));
    m_Radar.Init();
    m_Radar.InitLocationMap(path.c_str(), 4, 4);
    m_Radar.InitBigMap(200, 150);
    m_Radar.SetBMVector(CVector{1000.0f, 750.0f, 0.0f});
    CGliderObject glider;
    glider.SetPosition(CVector{1130.0f, 1450.0f, 20.0f});
    glider.m_Frame.SetForward(CVector{0.0f, 1.0f, 0.0f});
    auto saved = g_pPlayerGlider;
    g_pPlayerGlider = &glider;
    m_Radar.m_vPlayer = CVector{};
    using namespace plat::d3d;
    graph.m_lpDevice->BeginScene();
    m_Radar.RenderBigMap(20, 10, 1.0f);
    graph.m_lpDevice->EndScene();
    CMesh::ResetCurrent();
    g_pPlayerGlider = saved;
    EXPECT_FLOAT_EQ(m_Radar.m_vPlayer.x, 1130.0f);
    EXPECT_FLOAT_EQ(m_Radar.m_vPlayer.y, 1450.0f);
    EXPECT_FLOAT_EQ(m_Radar.m_fPlayerHeading, RadarHeadingOf(CVector{0.0f, 1.0f, 0.0f}));
}

// The cockpit radar's blips: each glider in the colour its group gives it
// (the radar's colour hook), a missile flying as a point as a single pixel
// and any other missile as 2 x 2: none for the shots this client fired in
// a network game (the others see them), but alone the player's own rockets
// show. A glider out of sight (cloaked) still shows its arrow.
TEST_F(RadarPicture, BlipsTakeTheirGroupsColoursAndSmallShotsOnePixel)
{
    worldtest::CScene scene;
    m_Radar.InitLocationMap("none.lom", 4, 4);
    m_Radar.m_vPlayer = CVector{1000.0f, 1280.0f, 0.0f};
    m_Radar.m_fPlayerHeading = 0.0f;
    const auto add = [](int type, CVector p, bool point)
    {
        auto* object = type == OBJ_GLIDER ? static_cast<CMMObject*>(new CGliderObject) : new CMMObject;
        object->m_nType = type;
        object->m_bShown = 1;
        object->m_bPointCollider = point ? 1 : 0;
        object->SetMatrix(CMatrix(1.0f));
        object->m_Frame.SetPosition(p);
        g_ObjectList.AddObject(object);
        return object;
    };
    // Turned by heading 0, an object dx east lies dx / 10 pixels left of
    // the radar's centre, dy north as many pixels up.
    add(OBJ_GLIDER, CVector{1300.0f, 1280.0f, 0.0f}, false);
    add(OBJ_GLIDER, CVector{700.0f, 1280.0f, 0.0f}, false);
    add(OBJ_MISSILE, CVector{1000.0f, 1580.0f, 0.0f}, true);
    add(OBJ_MISSILE, CVector{1000.0f, 980.0f, 0.0f}, false);
    // The network game's shots: one this client fired (the player's own
    // fan of shots) shows nothing, another player's shows.
    CMMObject* own = add(OBJ_MISSILE, CVector{1200.0f, 1480.0f, 0.0f}, false);
    own->m_bNetwork = own->m_bLocal = 1;
    add(OBJ_MISSILE, CVector{800.0f, 1080.0f, 0.0f}, false)->m_bNetwork = 1;
    // Alone, the player's own rocket carries no network flag: it shows.
    CMMObject player;
    m_Radar.m_pPlayerObject = &player;
    add(OBJ_MISSILE, CVector{1200.0f, 1080.0f, 0.0f}, false)->m_pOwner = &player;
    add(OBJ_GLIDER, CVector{1000.0f, 780.0f, 0.0f}, false)->m_bShown = 0;
    m_Radar.m_pfnGliderColour = [](const CMMObject* glider)
    { return glider->GetPosition().x > 1000.0f ? 0xFFFF0000u : 0xFF0000FFu; };

    using namespace plat::d3d;
    Device* d = graph.m_lpDevice;
    d->SetRenderState(D3DRS_ZENABLE, 0);
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
    d->BeginScene();
    m_Radar.RenderObjects();
    d->EndScene();
    CMesh::ResetCurrent();

    std::uint32_t w = 0, h = 0;
    const auto pixels = gfxtest::ReadBackBuffer(&w, &h);
    const int cx = int(w) - 98, cy = 102;
    // The pixels of a colour (red or blue, by its strong channel) in the
    // 12 x 12 square round (x, y).
    const auto count = [&](int x, int y, bool red)
    {
        int n = 0;
        for (int v = y - 6; v < y + 6; ++v)
            for (int u = x - 6; u < x + 6; ++u)
            {
                const std::uint32_t c = pixels[std::size_t(v) * w + std::size_t(u)];
                const std::uint32_t strong = red ? c >> 16 & 0xFF : c & 0xFF;
                const std::uint32_t weak = red ? c & 0xFF : c >> 16 & 0xFF;
                n += strong > 0xC0 && weak < 0x40;
            }
        return n;
    };
    EXPECT_GT(count(cx - 30, cy, true), 0) << "the first group's glider in red";
    EXPECT_EQ(count(cx - 30, cy, false), 0);
    EXPECT_GT(count(cx + 30, cy, false), 0) << "the second group's glider in blue";
    EXPECT_EQ(count(cx + 30, cy, true), 0);
    EXPECT_EQ(count(cx, cy - 30, true), 1) << "a point-like shot";
    EXPECT_EQ(count(cx, cy + 30, true), 4) << "a rocket";
    EXPECT_EQ(count(cx - 20, cy - 20, true), 0) << "the player's own shot";
    EXPECT_EQ(count(cx + 20, cy + 20, true), 4) << "another player's shot";
    EXPECT_EQ(count(cx - 20, cy + 20, true), 4) << "the player's own rocket, alone";
    EXPECT_GT(count(cx, cy + 50, false), 0) << "a glider out of sight";
    m_Radar.m_pPlayerObject = nullptr;
}
} // namespace

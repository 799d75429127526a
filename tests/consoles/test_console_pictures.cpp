// The trade console in the hall's menu and the save/load panel beside the
// main menu, drawn at 1024 x 768 through the real Direct3D 8 layer
// offscreen (no sheet textures: the pictures cut from them are left out):
// the trade console's goods frame, price and weight inside the console
// wherever the menu centres it (the weight clear of the plate's end cap),
// the panel in the dialog area beside the menu's frame, its rows and texts
// inside it, and the garage's repair notice over its price panel while
// the mouse rests on the repair button.
// The frames are written as "trade_console.png", "save_load_panel.png",
// "garage_repair_notice.png" and "garage_price_line.png".
//
// Then over sheets made here, each decoration of the interface sheet in a
// colour of its own and a box for the mechminds' model: the quest, trade,
// garage and clan consoles show their decorations where they belong and
// nowhere else ("<console>_decorations.png"), the garage its modified
// item's stars over the picture box and its picker's caption
// ("garage_stars.png"), the cluster its mechanoids' models, in its picture
// in its organisation's colour, in its stations untinted ("cluster_model.png"),
// the save/load panel
// its parts framed with the corner and edge pieces ("save_load_frame.png").
#include "common/GarageFixture.h"

#include "app/SaveGameFile.h"
#include "consoles/GCClan.h"
#include "consoles/GCCluster.h"
#include "consoles/GCGlider.h"
#include "consoles/GCQuest.h"
#include "consoles/GCTrade.h"
#include "consoles/SaveLoadGC.h"
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "foundation/MemStream.h"
#include "graphics/Font.h"
#include "foundation/Settings.h"
#include "graphics/GraphicInterface.h"
#include "graphics/ImageFile.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureFile.h"
#include "graphics/TextureManager.h"
#include "location/EffectRenderManager.h"
#include "menus/AnimatedBar.h"
#include "menus/CountSelector.h"
#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenusModule.h"
#include "menus/WidgetPictures.h"
#include "tools/mksample/SampleMeshKit.h"
#include "ui/UI.h"
#include "common/NullOrganization.h"
#include "world/WorldSeams.h"

#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <vector>

namespace
{
using namespace plat::d3d;

constexpr int kWidth = 1024, kHeight = 768;
constexpr std::uint32_t kClear = 0xFF000000u;

// Every library's classes, as the game registers them.
void RegisterAll()
{
    ResetClassRegistry();
    RegisterUIClasses();
    RegisterMenusClasses();
    RegisterConsolesClasses();
}

// The building menu over the fixture's hall.
class CPictureHost : public CBuildingUI
{
public:
    SBuildingFacts ReadBuilding(const char*) override { return SBuildingFacts{true, 1, 1}; }
};

// The real layer over a consoles' fixture.
template <class Base> class CPictureTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_pWindow = gfxtest::HiddenWindow(kWidth, kHeight);
        ASSERT_NE(m_pWindow, nullptr);
        ASSERT_TRUE(graph.CreateDirect3D());
        ASSERT_TRUE(graph.CreateDevice(gfxtest::WindowedParameters(), m_pWindow));
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
        m_small.Init("DejaVu Sans", 10, 0, 0, 1, 1.0f, 0);
        m_big.Init("DejaVu Sans", 14, 0, 0, 1, 1.0f, 0);
        g_pFontSmall = &m_small;
        g_pFontBig = &m_big;
        m_Real.Init(nullptr);
        InstallMenuPicturePainter();
        m_savedFiles = g_pFileManager;
        g_pFileManager = &m_Files;
    }
    void TearDown() override
    {
        m_pHost.reset();
        m_pMenu.reset();
        g_pFileManager = m_savedFiles;
        SetPicturePainter(nullptr);
        m_Real.Done();
        g_pFontSmall = g_pFontBig = nullptr;
        m_small.Done();
        m_big.Done();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        graph.Release();
        if (m_pWindow) plat::DestroyWindow(m_pWindow);
        Base::TearDown();
    }
    std::vector<std::uint32_t> Draw(IUI& screen, const char* name)
    {
        graph.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear);
        graph.m_lpDevice->BeginScene();
        screen.Render();
        graph.m_lpDevice->EndScene();
        std::vector<std::uint32_t> px = gfxtest::ReadBackBuffer();
        const std::filesystem::path picture = gfxtest::PictureDirectory() / name;
        gfxtest::WritePng(picture.c_str(), px, kWidth, kHeight);
        std::printf("%s: %s\n", name, picture.c_str());
        return px;
    }
    // The hall's menu on the real layer (made at the first call) with that
    // tab's console in front.
    CGMenu& OpenHall(CUIMenu::ETab tab)
    {
        if (!m_pHost)
        {
            RegisterAll();
            m_pHost = std::make_unique<CPictureHost>();
            m_pHost->Init(&m_Real, &this->m_Input);
            m_pHost->SetClock(&this->m_Clock);
            char building[32] = {};
            std::snprintf(building, sizeof building, "%s", Base::kHall);
            m_pHost->SetParam(building);
        }
        m_pHost->ShowMenu(m_pHost->GetConsole(tab));
        CGMenu* console = m_pHost->GetCurrent();
        EXPECT_EQ(console, m_pHost->GetConsole(tab));
        return *console;
    }
    // The main menu on the real layer with its save/load panel open (the
    // command kLoad or kSave) over the fixture's saves.
    CGroupControl* OpenSaveLoad(int command)
    {
        consoletest::WriteSaveHeaders(this->m_dir / "SAVES", Base::kHall);
        RegisterAll();
        m_pMenu = std::make_unique<CMainUI>();
        m_pMenu->Init(&m_Real, &this->m_Input);
        m_pMenu->SetClock(&this->m_Clock);
        m_pMenu->OnCommand(command, 0);
        return m_pMenu->GetSaveLoad();
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y)
    {
        return px[std::size_t(y) * kWidth + std::size_t(x)] & 0xFFFFFF;
    }
    static int Brightness(std::uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }
    // Pixels of rect brighter than dark by a text's margin.
    static int Lit(const std::vector<std::uint32_t>& px, const plat::Rect& r, int dark = 0)
    {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(kHeight, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(kWidth, r.right); ++x)
                n += Brightness(At(px, x, y)) > dark + 200;
        return n;
    }
    // Pixels of rect other than the cleared screen.
    static int Drawn(const std::vector<std::uint32_t>& px, const plat::Rect& r)
    {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(kHeight, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(kWidth, r.right); ++x)
                n += At(px, x, y) != 0;
        return n;
    }

    plat::Window* m_pWindow = nullptr;
    CModelManager m_models;
    TexShaderManager m_shaders;
    CFont m_small;
    CFont m_big;
    CGraphicInterface m_Real;
    StdFileManager m_Files;
    IFileManager* m_savedFiles = nullptr;
    std::unique_ptr<CPictureHost> m_pHost;
    std::unique_ptr<CMainUI> m_pMenu;
};

class ConsolePicture : public CPictureTest<consoletest::CConsoleTest>
{
};

class GaragePicture : public CPictureTest<consoletest::CGarageTest>
{
protected:
    // The hall's menu on the real layer with the garage in front.
    CGCGarage& Garage() { return dynamic_cast<CGCGarage&>(OpenHall(CUIMenu::kTabGarage)); }
    // Pixels of rect in a plain red (the repair notice's colour).
    static int Red(const std::vector<std::uint32_t>& px, const plat::Rect& r)
    {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(kHeight, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(kWidth, r.right); ++x)
            {
                const std::uint32_t c = At(px, x, y);
                n += (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 60 && (c & 0xFF) < 60;
            }
        return n;
    }
};

TEST_F(ConsolePicture, TheTradeConsolesFramePriceAndWeightLieInsideTheConsole)
{
    AddGood("TOV_FOOD", 50, 10.0f, 40.0f);
    g_GameData.m_PlayerName = "Ilsa";
    Text("INT_TRADE_TEXT_01", "\xe7\xe0 \xf8\xf2\xf3\xea\xf3"); // за штуку
    Text("INT_TRADE_TEXT_02", "\xe2\xe5\xf1");                     // вес
    auto* trade = dynamic_cast<CGCTrade*>(&OpenHall(CUIMenu::kTabTrade));
    ASSERT_NE(trade, nullptr);
    ASSERT_TRUE(trade->IsBuyOpen()) << "no good offered";
    const plat::Rect console = trade->m_Rect;
    ASSERT_GT(console.left, 100) << "the menu is centred at 1024 x 768";

    const std::vector<std::uint32_t> px = Draw(*m_pHost, "trade_console.png");
    // Left of the menu the screen stays cleared: nothing of the console
    // was left behind at the screen's left.
    EXPECT_EQ(Drawn(px, plat::Rect{0, 0, m_pHost->m_pMainGroup->m_Rect.left - 20, kHeight}), 0);
    // The goods frame's tiles: a ninth of its height, inside the console
    // below the goods list, their seams lighter than the tiles, and one
    // tile as the next (no checkerboard). Read along the frame's top row,
    // above the good's picture.
    const plat::Rect frame = trade->GoodsFrame();
    EXPECT_GE(frame.left, console.left);
    EXPECT_LE(frame.right, console.right);
    const int side = (frame.bottom - frame.top) / 9;
    const int y = frame.top + 5;
    EXPECT_NE(At(px, frame.left + side, y), At(px, frame.left + side / 2, y)) << "no seams in the goods frame";
    EXPECT_EQ(At(px, frame.left + side / 2, y), At(px, frame.left + side + side / 2, y))
        << "the goods frame is chequered";
    // The frame's own panel rules its four sides in white.
    const int middleX = (frame.left + frame.right) / 2, middleY = (frame.top + frame.bottom) / 2;
    for (const auto& [x, yy, side] : {std::tuple{frame.left, middleY, "left"},
                                      std::tuple{frame.right - 1, middleY, "right"},
                                      std::tuple{middleX, frame.top, "top"},
                                      std::tuple{middleX, frame.bottom - 1, "bottom"}})
        EXPECT_GT(Brightness(At(px, x, yy)), 700) << "no " << side << " side to the goods frame";
    // The price and the weight above the frame, in white.
    const int h = m_Real.GetTextHeight();
    EXPECT_GT(Lit(px, plat::Rect{frame.left, frame.top - h - 4, (frame.left + frame.right) / 2, frame.top}), 10)
        << "no price above the frame";
    EXPECT_GT(Lit(px, plat::Rect{(frame.left + frame.right) / 2, frame.top - h - 4, frame.right, frame.top}), 10)
        << "no weight above the frame";
    // The weight ends inside the plate drawn over the frame's top, clear of
    // its end cap (the frame's right edge): as the garage's, 10 pixels in.
    const int inset = menus::kPricePlateInset;
    EXPECT_EQ(Lit(px, plat::Rect{frame.right - inset + 2, frame.top - h - 4, frame.right, frame.top - 1}), 0)
        << "the weight runs under the plate's end cap";
    EXPECT_GT(Lit(px, plat::Rect{frame.right - inset - 12, frame.top - h - 4, frame.right - inset + 2,
                                 frame.top - 1}),
              3)
        << "the weight does not end at the plate's inset";
    // Each deal's total stands on its count area's plate, right of the
    // deal button, none of it across the plate's edges.
    for (const auto& [count, button] : {std::pair{trade->GetBuyCount(), trade->GetBuyButton()},
                                        std::pair{trade->GetSellCount(), trade->GetSellButton()}})
    {
        const plat::Rect plate{count->m_Rect.left, count->m_Rect.top, trade->GetDealLog()->m_Rect.right,
                               count->m_Rect.bottom};
        EXPECT_GT(Lit(px, plat::Rect{button->m_Rect.right, plate.top + 1, plate.right, plate.bottom - 1}, 400), 3)
            << "no total on the plate at y " << plate.top;
        for (const plat::Rect edge : {plat::Rect{plate.left, plate.bottom - 2, plate.right, plate.bottom + 2},
                                      plat::Rect{plate.left, plate.top - 2, plate.right, plate.top + 2}})
            EXPECT_EQ(Lit(px, edge, 400), 0) << "a total across the plate's edge at y " << edge.top;
    }
}

TEST_F(ConsolePicture, TheSaveLoadPanelSitsInTheDialogAreaBesideTheMenu)
{
    CGroupControl* panel = OpenSaveLoad(CMainUI::kLoad);
    ASSERT_NE(panel, nullptr);
    const plat::Rect area = m_pMenu->GetDialogArea();
    const plat::Rect menu = m_pMenu->GetPanelRect();
    EXPECT_EQ(panel->m_Rect, area);

    const std::vector<std::uint32_t> px = Draw(*m_pMenu, "save_load_panel.png");
    // The menu's frame keeps its own fill; the panel's ground starts in the
    // dialog area, 4 pixels right of the frame.
    const std::uint32_t ground = At(px, area.left + 3, area.bottom - 3);
    EXPECT_NE(ground, 0u) << "no panel in the dialog area";
    EXPECT_EQ(At(px, menu.right + 2, (menu.top + menu.bottom) / 2), 0u) << "the gap beside the menu is drawn over";
    // Every control of the panel lies in the dialog area, and the rows
    // show their texts there.
    for (const CGroupControl::SNode* n = panel->m_pFirst; n; n = n->next)
        if (n->control->m_bVisible)
        {
            const plat::Rect& r = n->control->m_Rect;
            EXPECT_TRUE(r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom)
                << n->control->m_ClassID.name << " at (" << r.left << ", " << r.top << ")";
        }
    EXPECT_GT(Lit(px, plat::Rect{area.left + 190, area.top + 20, area.right - 20, area.top + 120}), 20)
        << "no rows' texts";
}

// The new save's row has no title: its label stands at the row's top, and
// the caret after it stands at the foot of the label's line, not a line
// below it at the row's foot ("save_row_caret.png").
TEST_F(ConsolePicture, TheNewSavesCaretStandsOnItsLabelsLine)
{
    auto* panel = dynamic_cast<CSaveLoadGC*>(OpenSaveLoad(CMainUI::kSave));
    ASSERT_NE(panel, nullptr);
    CSaveRow* row = panel->GetRow(0);
    ASSERT_TRUE(row && row->m_bNewSave && row->m_bRowFocused);
    ASSERT_TRUE(row->GetTitle().IsEmpty());
    row->m_bCaretOn = 1;
    row->m_fCaretTime = 0.0f;
    const std::vector<std::uint32_t> px = Draw(*m_pMenu, "save_row_caret.png");
    CFont& font = row->m_iSubtitleFont ? m_big : m_small;
    const int textLeft = row->m_Rect.left + 3;
    const int textRight = textLeft + font.TextWidth(row->Label().c_str());
    // The rows of near-white pixels in a column range, down to a line below
    // the row.
    const auto whiteRows = [&](int left, int right)
    {
        std::vector<int> rows;
        for (int y = row->m_Rect.top; y < row->m_Rect.bottom + 4; ++y)
            for (int x = left; x < right; ++x)
                if (Brightness(At(px, x, y)) > 660)
                {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    const std::vector<int> label = whiteRows(textLeft, textRight - 1);
    const std::vector<int> caret = whiteRows(textRight + 1, textRight + 9);
    ASSERT_FALSE(label.empty()) << "no label";
    ASSERT_FALSE(caret.empty()) << "no caret";
    EXPECT_LT(label.back() - label.front(), 20) << "the label is one line";
    EXPECT_GE(caret.front(), label.front() + (label.back() - label.front()) / 2) << "the caret stands above the foot";
    EXPECT_LE(caret.back(), label.back() + 3) << "the caret stands below the label's line";
}

// The repair notice is a line drawn over the price panel: red, centred
// above it, while the mouse rests on the repair button of a damaged glider;
// with the mouse away the line is the glider's price in white.
TEST_F(GaragePicture, TheRepairNoticeShowsInRedAboveThePricePanel)
{
    Text("INT_GARAGE_TOOLTIP31", "\xd0\xe5\xec\xee\xed\xf2:"); // Ремонт:
    Text("INT_GARAGE_TOOLTIP29", "\xd6\xe5\xed\xe0:");           // Цена:
    m_Mechanoid.m_GliderData.m_fDamage = 201.5f;
    m_Mechanoid.m_GliderData.m_bDamaged = 1;
    CGCGarage& g = Garage();
    PickSlot(g, CGCGarage::kSlotGlider);
    const plat::Rect button = g.m_pRepairButton->m_Rect;
    const plat::Rect panel = g.m_pPricePanel->m_Rect;
    const int h = m_Real.GetTextHeight();
    const plat::Rect line{panel.left, panel.top - 24, panel.right, panel.top - 21 + h + 2};

    Frame(*m_pHost, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    ASSERT_EQ(g.m_iNotice, 2);
    std::vector<std::uint32_t> px = Draw(*m_pHost, "garage_repair_notice.png");
    const int red = Red(px, line);
    EXPECT_GT(red, 20) << "no red notice above the price panel";
    // Centred: as much of it left of the panel's middle as right of it.
    const int middle = (panel.left + panel.right) / 2;
    const int left = Red(px, plat::Rect{line.left, line.top, middle, line.bottom});
    EXPECT_GT(left, red / 4);
    EXPECT_LT(left, red * 3 / 4);

    Frame(*m_pHost, (panel.left + panel.right) / 2, panel.bottom + 40);
    ASSERT_EQ(g.m_iNotice, 0);
    px = Draw(*m_pHost, "garage_price_line.png");
    EXPECT_EQ(Red(px, line), 0) << "the notice stays after the mouse left";
    EXPECT_GT(Lit(px, plat::Rect{line.left, line.top, middle, line.bottom}), 10) << "no price in white";
}


// ---- over sheets made here ----------------------------------------------------------

// "Текстуры" and "Модели", the sections of the texture and model lists.
constexpr const char* kTextureSection = "\xD2\xE5\xEA\xF1\xF2\xF3\xF0\xFB";
constexpr const char* kModelSection = "\xCC\xEE\xE4\xE5\xEB\xE8";

// Each decoration's colour, and the other pieces' (none of them a colour
// the consoles draw themselves).
struct SPaint
{
    const menus::SDecoration* decoration;
    std::uint32_t colour;
};
const SPaint kDecorationPaint[] = {
    {&menus::kDeskDecoration, 0xFFFF00FFu},  {&menus::kPriceDecoration, 0xFFFF8000u},
    {&menus::kGarageDecoration, 0xFF00FFFFu}, {&menus::kClanDecoration, 0xFFFF0080u},
    {&menus::kTradeSideDecoration, 0xFF8000FFu},
};
constexpr std::uint32_t kCornerPaint = 0xFF0080FFu, kTopEdgePaint = 0xFFFF8000u, kLeftEdgePaint = 0xFF80FF00u;
constexpr std::uint32_t kStarPaint = 0xFF00FF80u;

// A piece of a sheet, wholly one colour.
void Fill(std::vector<std::uint32_t>& sheet, int size, int x, int y, int w, int h, std::uint32_t colour)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            sheet[std::size_t(j) * std::size_t(size) + std::size_t(i)] = colour;
}

// An organisation in a colour of its own.
class CColouredOrg : public testutil::CNullOrganization
{
public:
    CColouredOrg(const char* name, std::uint32_t colour) : CNullOrganization(name), m_Colour(colour) {}
    std::uint32_t GetColour() override { return m_Colour; }
    std::uint32_t m_Colour;
};

class DecorationPicture : public CPictureTest<consoletest::CGarageTest>
{
protected:
    void SetUp() override
    {
        CPictureTest::SetUp();
        m_quality = g_Settings.TextureQuality;
        m_compression = g_Settings.TextureCompression;
        g_Settings.TextureQuality = 0;
        g_Settings.TextureCompression = 0;
        RegisterTextureFileReader();
        std::vector<std::uint32_t> uii(std::size_t(menus::kSheetSize) * menus::kSheetSize, 0);
        for (const SPaint& p : kDecorationPaint)
            for (int i = 0; i < p.decoration->count; ++i)
            {
                const menus::SDecorationPiece& piece = p.decoration->pieces[i];
                Fill(uii, menus::kSheetSize, piece.sx, piece.sy, piece.w, piece.h, p.colour);
            }
        std::vector<std::uint32_t> ui1(std::size_t(menus::kSheetSize) * menus::kSheetSize, 0);
        Fill(ui1, menus::kSheetSize, menus::kPanelCornerX, menus::kPanelCornerY, menus::kPanelCorner,
             menus::kPanelCorner, kCornerPaint);
        Fill(ui1, menus::kSheetSize, menus::kPanelTopEdgeX, menus::kPanelTopEdgeY, menus::kPanelEdge,
             menus::kPanelEdgeWidth, kTopEdgePaint);
        Fill(ui1, menus::kSheetSize, menus::kPanelLeftEdgeX, menus::kPanelLeftEdgeY, menus::kPanelEdgeWidth,
             menus::kPanelEdge, kLeftEdgePaint);
        // Every star cell: levels 1 to 3 of the three properties.
        std::vector<std::uint32_t> stars(std::size_t(widgets::kStarsSheetSize) * widgets::kStarsSheetSize, 0);
        for (int row : widgets::kStarRows)
            Fill(stars, widgets::kStarsSheetSize, widgets::kStarWidth - 11, row, 3 * widgets::kStarWidth,
                 widgets::kStarHeight, kStarPaint);
        const std::vector<std::uint32_t> white(32 * 32, 0xFFFFFFFFu);
        ASSERT_TRUE(WriteImageFile("uii.tm", MakeImageLevels(uii, 1024, 1024), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("ui1.tm", MakeImageLevels(ui1, 1024, 1024), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("stars.tm", MakeImageLevels(stars, 256, 256), false, kImageFormatA8R8G8B8));
        ASSERT_TRUE(WriteImageFile("white.tm", MakeImageLevels(white, 32, 32), false, kImageFormatA8R8G8B8));
        // The mechminds' model: a white box.
        CMeshKit box;
        box.Box({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, SSwatch{0.0f, 0.0f, 1.0f, 1.0f});
        std::vector<SKitPart> parts;
        parts.push_back(MakeDrawnPart("BOX", "TEX_WHITE", box));
        ASSERT_TRUE(WriteKitModel("mechmind.mdl", parts));
        std::ofstream("main.ini", std::ios::app) << "[" << kTextureSection << "]\nfilename=textures.ini\n["
                                                 << kModelSection << "]\nfilename=models.ini\n";
        std::ofstream("textures.ini") << "[TEX_INT_UII]\nFilename=uii.tm\nTEXTURETYPE=2\n"
                                         "[TEX_INT_UI1]\nFilename=ui1.tm\nTEXTURETYPE=2\n"
                                         "[TEX_INT_UI_STARS]\nFilename=stars.tm\nTEXTURETYPE=2\n"
                                         "[TEX_WHITE]\nFilename=white.tm\nTEXTURETYPE=2\n";
        std::ofstream("models.ini") << "[MOD_TOV_MECHMIND_3]\nFilename=mechmind.mdl\nRadius=0\n";
        g_ResourceDB.Done();
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        m_pTextures = std::make_unique<TextureManager>();
        m_pTextures->Init(kTextureSection);
        m_savedTextures = g_pTextureManager;
        g_pTextureManager = m_pTextures.get();
        for (const char* name : {"TEX_INT_UII", "TEX_INT_UI1", "TEX_INT_UI_STARS", "TEX_WHITE"})
            ASSERT_NE(m_pTextures->GetTextureForce(m_pTextures->FindName(name)), nullptr) << name;
        m_models.Init(kModelSection);
        ASSERT_NE(m_models.GetModelForce(m_models.FindName("MOD_TOV_MECHMIND_3")), nullptr);
        g_EffectRenderManager.Init(1);
        g_GameData.m_PlayerName = "Ilsa";
        g_GameData.m_ClanName = "Wolves";
    }
    void TearDown() override
    {
        m_pHost.reset();
        m_pMenu.reset();
        g_pfnBuildingCluster = nullptr;
        g_EffectRenderManager.Done();
        g_pTextureManager = m_savedTextures;
        m_pTextures.reset();
        g_Settings.TextureQuality = m_quality;
        g_Settings.TextureCompression = m_compression;
        CPictureTest::TearDown();
    }
    // A pixel shows a colour of the sheets (a translucent band over it or
    // not; never white text, the frame's blue or a gold line).
    static bool Shows(std::uint32_t pixel, std::uint32_t colour)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 40) return false;
        return true;
    }
    // Pixels of that colour inside any of the rectangles where it belongs,
    // and outside all of those where the screen may show it (a decoration's
    // colour mixes with what is drawn over it: only its own pictures and
    // those the test leaves aside are no place for it).
    static std::pair<int, int> Count(const std::vector<std::uint32_t>& px, std::uint32_t colour,
                                     const std::vector<plat::Rect>& where, const std::vector<plat::Rect>& aside)
    {
        const auto in = [](const std::vector<plat::Rect>& rects, int x, int y)
        {
            return std::any_of(rects.begin(), rects.end(), [&](const plat::Rect& r)
                               { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
        };
        int inside = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                if (!Shows(At(px, x, y), colour)) continue;
                if (in(where, x, y))
                    ++inside;
                else if (!in(aside, x, y))
                    ++outside;
            }
        return {inside, outside};
    }

    std::unique_ptr<TextureManager> m_pTextures;
    TextureManager* m_savedTextures = nullptr;
    int m_quality = 0;
    std::uint8_t m_compression = 0;
};

// Each console's decorations where its drawing puts them: the desk's
// picture under the quest console's right-hand windows, the plate over the
// trade's goods frame and the garage's price panel, the trade's strips
// beside its description window, the garage's picture to its right and
// foot, the clan's over its sliders; none of them anywhere else.
TEST_F(DecorationPicture, EachConsolesDecorationsLieWhereItsDrawingPutsThem)
{
    SetOwner("ORG_PLAYER"); // the clan's own building offers the clan console
    AddGood("TOV_FOOD", 50, 10.0f, 40.0f);
    using D = const menus::SDecoration*;
    struct SWhere
    {
        D decoration;
        plat::Rect at;
    };
    struct SCase
    {
        const char* name;
        CUIMenu::ETab tab;
        std::function<std::vector<SWhere>(CGMenu&)> where;
    };
    const auto at = [](const menus::SDecoration& d, int left, int top)
    { return SWhere{&d, plat::Rect{left, top, left + d.w, top + d.h}}; };
    const SCase cases[] = {
        {"quest", CUIMenu::kTabQuest,
         [&](CGMenu& c) { return std::vector<SWhere>{at(menus::kDeskDecoration, c.m_Rect.right - 260,
                                                         c.m_Rect.bottom - 349)}; }},
        {"trade", CUIMenu::kTabTrade,
         [&](CGMenu& c)
         {
             auto& trade = dynamic_cast<CGCTrade&>(c);
             const plat::Rect f = trade.GoodsFrame(), d = trade.GetDescription()->m_Rect;
             const int top = (d.top + d.bottom - menus::kTradeSideDecoration.h) / 2;
             return std::vector<SWhere>{at(menus::kPriceDecoration, f.left, f.top - 22),
                                        at(menus::kTradeSideDecoration, f.right, top),
                                        at(menus::kTradeSideDecoration, d.right, top)};
         }},
        {"garage", CUIMenu::kTabGarage,
         [&](CGMenu& c)
         {
             const plat::Rect p = dynamic_cast<CGCGarage&>(c).m_pPricePanel->m_Rect;
             return std::vector<SWhere>{at(menus::kPriceDecoration, p.left, p.top - 22),
                                        at(menus::kGarageDecoration, c.m_Rect.right - 233, c.m_Rect.bottom - 327)};
         }},
        {"clan", CUIMenu::kTabClan,
         [&](CGMenu& c) { return std::vector<SWhere>{at(menus::kClanDecoration, c.m_Rect.right - 262,
                                                         c.m_Rect.bottom - 182)}; }},
    };
    for (const SCase& c : cases)
    {
        CGMenu& console = OpenHall(c.tab);
        const std::vector<SWhere> where = c.where(console);
        const std::vector<std::uint32_t> px = Draw(*m_pHost, (std::string(c.name) + "_decorations.png").c_str());
        std::vector<plat::Rect> all;
        for (const SWhere& w : where)
            all.push_back(w.at);
        for (const SPaint& paint : kDecorationPaint)
        {
            std::vector<plat::Rect> rects;
            for (const SWhere& w : where)
                if (w.decoration == paint.decoration) rects.push_back(w.at);
            const auto [inside, outside] = Count(px, paint.colour, rects, all);
            EXPECT_EQ(outside, 0) << c.name << ": the " << paint.decoration->name << " decoration out of place";
            if (!rects.empty())
            {
                EXPECT_GT(inside, 50) << c.name << ": no " << paint.decoration->name << " decoration";
            }
        }
    }
}

// A modified item shows its grades as stars over the picture box, 25
// pixels apart and centred on it; the picker's caption stands over its box.
TEST_F(DecorationPicture, TheGaragesModifiedItemShowsItsStarsOverThePicture)
{
    Stock("GUN_LASER", 1, 0x2111); // three properties of grade 1
    auto& g = dynamic_cast<CGCGarage&>(OpenHall(CUIMenu::kTabGarage));
    PickGoods(g, "GUN_LASER", 0x2111);
    ASSERT_EQ(g.m_dwModif, 0x2111u);
    const std::vector<std::uint32_t> px = Draw(*m_pHost, "garage_stars.png");
    const plat::Rect pic = g.m_pPicture->m_Rect;
    const plat::Rect band{pic.left, pic.top, pic.right, pic.top + widgets::kStarHeight};
    // (The goods list's cell of the item shows its own.)
    const auto [inside, outside] = Count(px, kStarPaint, {band}, {g.m_pGoodsList->m_Rect});
    EXPECT_EQ(outside, 0) << "stars away from the picture's top";
    // The stars' left edges along their middle row.
    std::vector<int> lefts;
    const int y = pic.top + widgets::kStarHeight / 2;
    for (int x = pic.left; x < pic.right; ++x)
        if (Shows(At(px, x, y), kStarPaint) && !Shows(At(px, x - 1, y), kStarPaint)) lefts.push_back(x);
    ASSERT_EQ(lefts.size(), 3u) << inside << " star pixels";
    EXPECT_EQ(lefts[1] - lefts[0], 25);
    EXPECT_EQ(lefts[2] - lefts[1], 25);
    EXPECT_NEAR((lefts[0] + lefts[2] + widgets::kStarWidth) / 2, (pic.left + pic.right) / 2, 2);

    const plat::Rect box = g.m_pConfigButton->m_Rect;
    const int h = m_Real.GetTextHeight();
    EXPECT_GT(Lit(px, plat::Rect{box.left - 20, box.top - h - 4, box.right + 20, box.top}), 10)
        << "no caption over the configuration box";
}

// The cluster's current mechanoid turns in its organisation's colour in its
// picture (a red organisation's white model shows red); the player's own
// in its station is drawn untinted.
TEST_F(DecorationPicture, TheClustersMechanoidsTakeTheirOrganisationsColours)
{
    g_pfnBuildingCluster = [](const char*) { return 1; }; // one station, the middle one
    m_World.m_Organizations.push_back(std::make_unique<CColouredOrg>(kHallOwner, 0xE02020u));
    m_World.m_Organizations.push_back(std::make_unique<CColouredOrg>("ORG_PLAYER", 0x2020E0u));
    for (const auto& [id, org] : {std::pair{"MECH_RED", kHallOwner}, {"MECH_BLUE", "ORG_PLAYER"}})
    {
        CMech* mech = AddMech(id, org);
        ASSERT_NE(mech, nullptr);
        mech->m_nLevel = 3;
    }
    // The hall is the player's (its stations are live), the red one a
    // mechmind taken into the hold.
    SetOwner("ORG_PLAYER");
    m_World.SetMechInCluster("MECH_BLUE", kHall);
    auto& cluster = dynamic_cast<CGCCluster&>(OpenHall(CUIMenu::kTabCluster));
    AddCargo("MECH_RED", 1, 0, 10.0f, ITEM_MECHANOID);
    cluster.RecalcMech();
    cluster.SelectMechByName("MECH_RED");
    ASSERT_STREQ(cluster.GetModel(), "MOD_TOV_MECHMIND_3");
    const CAnimatedBar* station = cluster.GetCell(6);
    ASSERT_TRUE(station && station->m_bHasModel) << "the player's mechanoid has no station";
    const std::vector<std::uint32_t> px = Draw(*m_pHost, "cluster_model.png");
    // Of the model's pixels (those other than the ground at the corner),
    // how many are mostly of that channel, and how many grey.
    const auto tones = [&](const plat::Rect& at, int shift)
    {
        int drawn = 0, tinted = 0, grey = 0;
        const std::uint32_t ground = At(px, at.left + 1, at.top + 1);
        for (int y = at.top; y < at.bottom; ++y)
            for (int x = at.left; x < at.right; ++x)
            {
                const std::uint32_t c = At(px, x, y);
                if (c == ground) continue;
                ++drawn;
                const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
                const int own = int(c >> shift & 0xFF), others = r + g + b - own;
                tinted += own > 60 && 2 * own > 3 * others;
                grey += r > 60 && std::abs(r - g) < 20 && std::abs(r - b) < 20;
            }
        return std::tuple{drawn, tinted, grey};
    };
    const auto [drawn, red, grey] = tones(cluster.GetPicture()->m_Rect, 16);
    ASSERT_GT(drawn, 200) << "no model in the picture";
    EXPECT_GT(red, drawn / 2) << "the model is not in its organisation's red";
    EXPECT_LT(grey, drawn / 20);
    const plat::Rect cell = station->m_Rect;
    const auto [inCell, blue, greyInCell] = tones({cell.left + 8, cell.top + 8, cell.right - 8, cell.bottom - 8}, 0);
    ASSERT_GT(inCell, 100) << "no model in the station";
    // A station draws its model untinted: the organisation's colour is
    // only kept with it.
    EXPECT_LT(blue, inCell / 20) << "the station's model is tinted";
    EXPECT_GT(greyInCell, inCell / 2) << "the station's model is not its own grey";

    // The glider menu's hold: the carried red mechmind, chosen on the
    // mechanoids' tab (the hold has no goods), turns in its picture in red.
    m_pHost.reset();
    RegisterAll();
    CGliderUI glider;
    glider.Init(&m_Real, &m_Input);
    glider.SetClock(&m_Clock);
    const std::int32_t page = 0;
    glider.ShowPage(&page);
    auto* hold = dynamic_cast<CGCGlider*>(glider.GetCurrent());
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(hold->m_pGoodsList->GetFilter(), CGCGlider::kMechTab);
    ASSERT_STREQ(hold->m_szGood, "MECH_RED");
    const std::vector<std::uint32_t> held = Draw(glider, "glider_mechmind.png");
    int inPicture = 0, redInPicture = 0;
    const plat::Rect pic = hold->m_pPicture->m_Rect;
    const std::uint32_t ground = At(held, pic.left + 1, pic.top + 1);
    for (int y = pic.top; y < pic.bottom; ++y)
        for (int x = pic.left; x < pic.right; ++x)
        {
            const std::uint32_t c = At(held, x, y);
            if (c == ground) continue;
            ++inPicture;
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
            redInPicture += r > 60 && 2 * r > 3 * (g + b);
        }
    ASSERT_GT(inPicture, 200) << "no mechmind in the glider menu's picture";
    EXPECT_GT(redInPicture, inPicture / 2) << "the carried mechmind is not in its organisation's red";
}

// The save/load panel's two parts are framed with the corner piece at
// each corner and the edge pieces along each side.
TEST_F(DecorationPicture, TheSaveLoadPanelsPartsAreFramedWithCornerAndEdgePieces)
{
    CGroupControl* panel = OpenSaveLoad(CMainUI::kLoad);
    ASSERT_NE(panel, nullptr);
    const std::vector<std::uint32_t> px = Draw(*m_pMenu, "save_load_frame.png");
    const plat::Rect p = panel->m_Rect;
    const plat::Rect rows = CSaveLoadGC::RowFrame(p);
    const plat::Rect column{p.left + CSaveLoadGC::kInset, p.top + CSaveLoadGC::kInset,
                            p.left + CSaveLoadGC::kColumnRight, p.bottom - CSaveLoadGC::kInset};
    constexpr int k = menus::kPanelCorner;
    for (const plat::Rect& part : {column, rows})
    {
        // A corner's texels sit in each corner; the edges between them.
        // (The outermost row and column of each side: the rows' scroll bar
        // stands over the top edge near the right one.)
        for (const auto& [x, y] : {std::pair{part.left, part.top}, {part.right - 1, part.top},
                                   {part.left, part.bottom - 1}, {part.right - 1, part.bottom - 1}})
            EXPECT_TRUE(Shows(At(px, x, y), kCornerPaint)) << "no corner at " << x << ", " << y;
        const int mx = (part.left + part.right) / 2, my = (part.top + part.bottom) / 2;
        EXPECT_TRUE(Shows(At(px, mx, part.top), kTopEdgePaint)) << "no top edge";
        EXPECT_TRUE(Shows(At(px, mx, part.bottom - 1), kTopEdgePaint)) << "no bottom edge";
        EXPECT_TRUE(Shows(At(px, part.left, my), kLeftEdgePaint)) << "no left edge";
        EXPECT_TRUE(Shows(At(px, part.right - 1, my), kLeftEdgePaint)) << "no right edge";
        EXPECT_FALSE(Shows(At(px, part.left + k + 1, part.top + k + 1), kCornerPaint)) << "the corner overruns";
    }
}

} // namespace

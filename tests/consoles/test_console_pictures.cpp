// The trade console in the hall's menu and the save/load panel beside the
// main menu, drawn at 1024 x 768 through the real Direct3D 8 layer
// offscreen (no sheet textures: the pictures cut from them are left out):
// the trade console's goods frame, price and weight inside the console
// wherever the menu centres it, the panel in the dialog area beside the
// menu's frame, its rows and texts inside it, and the garage's repair
// notice over its price panel while the mouse rests on the repair button.
// The frames are written as "trade_console.png", "save_load_panel.png",
// "garage_repair_notice.png" and "garage_price_line.png".
#include "common/GarageFixture.h"

#include "app/SaveGameFile.h"
#include "consoles/GCTrade.h"
#include "consoles/SaveLoadGC.h"
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "foundation/MemStream.h"
#include "graphics/Font.h"
#include "graphics/GraphicInterface.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TexShaderManager.h"
#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/MenusModule.h"
#include "ui/UI.h"

#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
protected:
    // The main menu on the real layer with its save/load panel open (the
    // command kLoad or kSave) over the fixture's saves.
    CGroupControl* OpenSaveLoad(int command)
    {
        consoletest::WriteSaveHeaders(m_dir / "SAVES", kHall);
        RegisterAll();
        m_pMenu = std::make_unique<CMainUI>();
        m_pMenu->Init(&m_Real, &m_Input);
        m_pMenu->SetClock(&m_Clock);
        m_pMenu->OnCommand(command, 0);
        return m_pMenu->GetSaveLoad();
    }
};

class GaragePicture : public CPictureTest<consoletest::CGarageTest>
{
protected:
    // The hall's menu on the real layer with the garage in front.
    CGCGarage& Garage()
    {
        RegisterAll();
        m_pHost = std::make_unique<CPictureHost>();
        m_pHost->Init(&m_Real, &m_Input);
        m_pHost->SetClock(&m_Clock);
        char building[32] = {};
        std::snprintf(building, sizeof building, "%s", kHall);
        m_pHost->SetParam(building);
        m_pHost->ShowMenu(m_pHost->GetConsole(CUIMenu::kTabGarage));
        auto* g = dynamic_cast<CGCGarage*>(m_pHost->GetCurrent());
        EXPECT_NE(g, nullptr);
        return *g;
    }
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
    RegisterAll();
    m_pHost = std::make_unique<CPictureHost>();
    m_pHost->Init(&m_Real, &m_Input);
    m_pHost->SetClock(&m_Clock);
    char building[32] = {};
    std::snprintf(building, sizeof building, "%s", kHall);
    m_pHost->SetParam(building);
    m_pHost->ShowMenu(m_pHost->GetConsole(CUIMenu::kTabTrade));
    auto* trade = dynamic_cast<CGCTrade*>(m_pHost->GetCurrent());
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
    // The price and the weight above the frame, in white.
    const int h = m_Real.GetTextHeight();
    EXPECT_GT(Lit(px, plat::Rect{frame.left, frame.top - h - 4, (frame.left + frame.right) / 2, frame.top}), 10)
        << "no price above the frame";
    EXPECT_GT(Lit(px, plat::Rect{(frame.left + frame.right) / 2, frame.top - h - 4, frame.right, frame.top}), 10)
        << "no weight above the frame";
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

} // namespace

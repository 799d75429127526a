// The network-game dialog drawn through the real Direct3D 8 layer
// offscreen (no sheet textures: the pictures cut from them are left out), showing the network settings: the
// dialog's ground over the cleared screen, its white frame lines, the shaded column at the chosen row, the
// texts of the title, the rows and the buttons. The frame is written as "net_dialog.png". With the sample's
// fonts, every row's texts lie whole inside the row that clips them, clear of the frame's side piece: the
// message rows and the new-game settings, at the screen sizes the game offers.
#include "ui/UITestKit.h"

#include "graphics/Font.h"
#include "graphics/GraphicInterface.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TexShaderManager.h"
#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "menus/NetDialog.h"
#include "menus/MenuButton.h"
#include "menus/WidgetPictures.h"
#include "ui/markup/PictureButton.h"
#include "ui/markup/ScrollControl.h"
#include "ui/UI.h"

#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace plat::d3d;

constexpr int kWidth = 640, kHeight = 480;
constexpr std::uint32_t kClear = 0xFF000000u;
constexpr plat::Rect kFrame{60, 20, 580, 460};

// The drawing interface, also keeping every text's line box with the
// viewport that clipped it (none: the whole screen).
class CTextBoxGraphic : public CGraphicInterface
{
public:
    struct SText
    {
        std::string text;
        plat::Rect box;
        std::optional<plat::Rect> clip;
    };
    void RenderText(const char* text, int x, int y, std::uint32_t colour) override
    {
        CGraphicInterface::RenderText(text, x, y, colour);
        if (text && *text)
            m_Texts.push_back(SText{text, {x, y, x + TextWidth(text), y + GetTextHeight()}, m_Clip});
    }
    void SetViewport(const int r[4]) override
    {
        CGraphicInterface::SetViewport(r);
        m_Clip = plat::Rect{r[0], r[1], r[2], r[3]};
    }
    void SetFullViewport() override
    {
        CGraphicInterface::SetFullViewport();
        m_Clip.reset();
    }

    std::vector<SText> m_Texts;
    std::optional<plat::Rect> m_Clip;
};

class NetDialogPicture : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenDevice(kWidth, kHeight));
        ASSERT_TRUE(m_models.Init());
        ASSERT_TRUE(m_shaders.Init(false));
        g_pModelManager = &m_models;
        g_pTexShaderManager = &m_shaders;
        m_small.Init("DejaVu Sans", 10, 0, 0, 1, 1.0f, 0);
        m_big.Init("DejaVu Sans", 14, 0, 0, 1, 1.0f, 0);
        g_pFontSmall = &m_small;
        g_pFontBig = &m_big;
        m_Graphic.Init(nullptr);
        InstallMenuPicturePainter();
        m_Screen.Init(&m_Graphic, &m_Input);
        m_Screen.SetClock(&m_Clock);
    }
    void TearDown() override
    {
        SetPicturePainter(nullptr);
        delete m_Screen.m_pMainGroup;
        m_Screen.m_pMainGroup = nullptr;
        m_Graphic.Done();
        g_pFontSmall = g_pFontBig = nullptr;
        m_small.Done();
        m_big.Done();
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_models.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }
    std::vector<std::uint32_t> Draw()
    {
        graph.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear);
        graph.m_lpDevice->BeginScene();
        m_Screen.Render();
        graph.m_lpDevice->EndScene();
        return gfxtest::ReadBackBuffer();
    }
    static std::uint32_t At(const std::vector<std::uint32_t>& px, int x, int y)
    {
        return px[std::size_t(y) * kWidth + std::size_t(x)] & 0xFFFFFF;
    }
    static int Brightness(std::uint32_t c)
    {
        return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
    }
    // Pixels of rect brighter than the ground by a text's margin.
    static int Lit(const std::vector<std::uint32_t>& px, const plat::Rect& r, std::uint32_t ground)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Brightness(At(px, x, y)) > Brightness(ground) + 90;
        return n;
    }

    CModelManager m_models;
    TexShaderManager m_shaders;
    CFont m_small;
    CFont m_big;
    CTextBoxGraphic m_Graphic;
    uitest::CFakeInput m_Input;
    uitest::CFakeClock m_Clock;
    IUI m_Screen;
};

TEST_F(NetDialogPicture, TheNetworkSettingsShowInTheFramedDialog)
{
    auto* dialog = new CNetDialog(nullptr);
    m_Screen.SetMainGroup(dialog);
    dialog->Init(kFrame, &m_Screen);
    dialog->OnCommand(CNetDialog::kCmdAction, 0);
    ASSERT_EQ(dialog->GetMode(), CNetDialog::kModeNetOptions);

    const std::vector<std::uint32_t> px = Draw();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "net_dialog.png";
    gfxtest::WritePng(picture.c_str(), px, kWidth, kHeight);
    std::printf("network dialog: %s\n", picture.c_str());

    // Outside the dialog the screen stays cleared; inside lies its ground.
    const int l = kFrame.left, t = kFrame.top, b = kFrame.bottom;
    EXPECT_EQ(At(px, 20, 240), 0u);
    const std::uint32_t ground = At(px, l + 300, b - 40);
    EXPECT_NE(ground, 0u);
    EXPECT_GT(ground & 0xFF, ground >> 16 & 0xFF) << "blue over red";
    // The frame's white left line below the side piece.
    EXPECT_EQ(At(px, l + 4, t + 200), 0xFFFFFFu);
    // The shaded column at the chosen first row is lighter than the row
    // beyond it.
    const CListRowButton* row = dialog->GetRow(0);
    ASSERT_NE(row, nullptr);
    const int y = row->m_Rect.bottom - 3;
    EXPECT_GT(Brightness(At(px, l + 190, y)), Brightness(At(px, l + 250, y)) + 30);
    // Texts: the title, the rows' names and values, the action button "Ok".
    EXPECT_GT(Lit(px, plat::Rect{l + 12, t + 12, l + 300, t + 44}, ground), 20) << "title";
    EXPECT_GT(Lit(px, row->m_Rect, ground), 20) << "first row";
    EXPECT_GT(Lit(px, dialog->GetRow(1)->m_Rect, ground), 20) << "second row";
    EXPECT_GT(Lit(px, dialog->GetButton(CNetDialog::kActionButton)->m_Rect, ground), 20) << "action button";
    // The scroll bar stands beside the list: nothing to scroll, no thumb.
    const plat::Rect& bar = dialog->GetScroll()->m_Rect;
    EXPECT_GE(bar.left, dialog->GetListRect().right);
    EXPECT_GE(bar.top, dialog->GetListRect().top);
    EXPECT_LE(bar.bottom, dialog->GetListRect().bottom);
    EXPECT_FALSE(dialog->GetScroll()->m_pThumb->m_bVisible);
}

TEST_F(NetDialogPicture, EveryRowsTextLiesWholeInsideItsRow)
{
    // The sample's fonts (mksample rasterises them so).
    m_small.Init("DejaVu Sans", 10, 0, 0, 1, 1.0f, 0);
    m_big.Init("DejaVu Sans", 16, 1, 0, 1, 1.0f, 0);
    struct SSize
    {
        int width, height;
    };
    for (const SSize size : {SSize{800, 600}, SSize{1024, 768}, SSize{1280, 1024}})
    {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        // Framed as the network screen frames it on that screen.
        const int w = std::max(CNetDialog::kMinWidth, size.width / 2);
        const int h = std::max(CNetDialog::kMinHeight, size.height * 3 / 5);
        const plat::Rect frame{(size.width - w) / 2, (size.height - h) / 2, (size.width + w) / 2,
                               (size.height + h) / 2};
        auto* dialog = new CNetDialog(nullptr);
        delete m_Screen.m_pMainGroup;
        m_Screen.SetMainGroup(dialog);
        dialog->Init(frame, &m_Screen);
        // The start without a network leaves its message rows ("Инициализация"
        // and its error); a server without a games list adds one more of
        // that kind, one that cannot be connected to another, as the games
        // list writes them; then the new game's settings ("net_test.mmp").
        dialog->AddItem("", nettext::kNoGames);
        dialog->AddItem(nettext::kCannotConnect, "");
        ASSERT_EQ(dialog->GetRowCount(), 4);
        // A creation that failed says so under the title.
        dialog->SetStatus(nettext::kCannotConnect);
        for (bool settings : {false, true})
        {
            if (settings) dialog->OnCommand(CNetDialog::kCmdNewGame, 0);
            m_Graphic.m_Texts.clear();
            Draw();
            int inRows = 0;
            for (int i = 0; i < dialog->GetRowCount(); ++i)
            {
                const plat::Rect& row = dialog->GetRow(i)->m_Rect;
                for (const CTextBoxGraphic::SText& t : m_Graphic.m_Texts)
                {
                    if (!t.clip || t.clip->left != row.left || t.clip->top != row.top) continue;
                    ++inRows;
                    // A message row holds its line; a settings row's second
                    // line may reach into the gap below it, but its cut
                    // leaves the line whole. The shadow, a pixel to the
                    // right, may touch the right edge.
                    const plat::Rect& cut = settings ? *t.clip : row;
                    EXPECT_TRUE(t.clip->right == row.right && t.box.left >= cut.left &&
                                t.box.top >= cut.top && t.box.right <= cut.right + 1 &&
                                t.box.bottom <= cut.bottom)
                        << "\"" << t.text << "\" (" << t.box.left << ", " << t.box.top << ")-(" << t.box.right
                        << ", " << t.box.bottom << ") is cut by (" << cut.left << ", " << cut.top << ")-("
                        << cut.right << ", " << cut.bottom << ") of its row (" << row.left << ", " << row.top
                        << ")-(" << row.right << ", " << row.bottom << ")";
                    // Clear of the frame's side piece (and of its left line
                    // below it), which would lie over the first letter.
                    EXPECT_GE(t.box.left, frame.left + CNetDialog::kSidePieceRight)
                        << "\"" << t.text << "\" starts at " << t.box.left
                        << ", under the frame's side piece (" << frame.left + CNetDialog::kSidePieceLeft
                        << " to " << frame.left + CNetDialog::kSidePieceRight << ")";
                }
            }
            EXPECT_EQ(inRows, settings ? 2 * 6 : 2 * 4) << "each text with its shadow";
            // The header's title and the failure said under it lie whole in
            // the header, above the first row.
            const plat::Rect& header = dialog->GetHeader()->m_Rect;
            int inHeader = 0;
            for (const CTextBoxGraphic::SText& t : m_Graphic.m_Texts)
            {
                if (!t.clip || t.clip->left != header.left || t.clip->top != header.top) continue;
                ++inHeader;
                EXPECT_TRUE(t.box.left >= header.left && t.box.top >= header.top &&
                            t.box.right <= header.right + 1 && t.box.bottom <= header.bottom)
                    << "\"" << t.text << "\" (" << t.box.left << ", " << t.box.top << ")-(" << t.box.right
                    << ", " << t.box.bottom << ") in the header (" << header.left << ", " << header.top << ")-("
                    << header.right << ", " << header.bottom << ")";
            }
            EXPECT_EQ(inHeader, settings ? 2 : 2 * 2) << "the title, and the failure under it, with their shadows";
            // The buttons' captions fit their buttons.
            for (int b = 0; b < CNetDialog::kButtonCount; ++b)
            {
                const CDialogButton* button = dialog->GetButton(CNetDialog::EButton(b));
                if (!button->IsShown()) continue;
                const std::string caption = button->GetText().GetText();
                for (const CTextBoxGraphic::SText& t : m_Graphic.m_Texts)
                {
                    if (t.text != caption) continue;
                    EXPECT_TRUE(t.box.left >= button->m_Rect.left && t.box.right <= button->m_Rect.right)
                        << "\"" << caption << "\" is " << t.box.right - t.box.left << " wide in a button of "
                        << button->m_Rect.right - button->m_Rect.left;
                }
            }
        }
    }
}

} // namespace

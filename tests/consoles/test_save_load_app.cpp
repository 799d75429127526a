// The save/load panel in the running sample application: made through the
// class factory as the main and pause screens make it, it saves the game
// into a new numbered file with the frozen scene as its picture, then
// lists that save in load mode, draws its thumbnail (the saved scene)
// through the real Direct3D layer and hands it to the application's load.
// The screen here stands in for the main and pause screens: it keeps the
// panel's choice and answers the application's question for it.
#include "app/MenuHost.h"
#include "app/SampleAppTest.h"
#include "app/ScreenRequests.h"
#include "consoles/SaveLoadGC.h"
#include "consoles/SaveRecords.h"
#include "foundation/ClassFactory.h"
#include "foundation/FileArchive.h"
#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"
#include "menus/QueryMessageBox.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/d3d8/D3D8.h"
#include "ui/markup/ScrollControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <string>

namespace
{

class CSaveScreen : public IUI, public ISaveChoiceTaker, public ISavedGameChooser
{
public:
    void SetSaveInfo(const SSaveChoice& choice) override { m_Choice = choice; }
    bool GetChosenSave(std::string& caption, std::string& file) override
    {
        caption = m_Choice.label;
        file = m_Choice.file;
        return !file.empty();
    }
    SSaveChoice m_Choice;
};

int Channel(std::uint32_t pixel, int shift)
{
    return int(pixel >> shift & 0xFF);
}

// The colours differ by at most tolerance in each channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    return true;
}

class SaveLoadInTheApp : public apptest::CRunningAppTest
{
protected:
    // The panel over a fresh screen of the application's drawing and input.
    // main: the screen's main group (the main and pause menus' is their
    // item group, away from the screen's corner).
    std::unique_ptr<CSaveLoadGC> OpenPanel(CSaveScreen& screen, bool saveMode,
                                           const plat::Rect& main = plat::Rect{0, 0, 800, 600})
    {
        screen.Init(m_App.GetGraphic(), &m_Keys);
        screen.SetMainGroup(&m_Main);
        m_Main.Init(main, &screen);
        CGuidKey key;
        MakeGuidKey(&key, "IGUID_CSaveLoadGC");
        std::unique_ptr<CSaveLoadGC> panel(CreateClassInstanceAs<CSaveLoadGC>(ResolveClassIndex(key)));
        if (!panel) return nullptr;
        ISaveLoadPanel* hosted = panel.get();
        hosted->Init(plat::Rect{0, 0, 421, 440}, saveMode, &screen);
        hosted->SetPanelRect(plat::Rect{200, 40, 621, 480});
        m_Main.AddControlAt(panel.get());
        panel->Show();
        return panel;
    }
    void Close(CSaveScreen& screen, std::unique_ptr<CSaveLoadGC>& panel)
    {
        m_Main.RemoveControl(panel.get());
        panel.reset();
        screen.SetMainGroup(nullptr);
    }
    void PressEnter(CSaveScreen& screen)
    {
        m_Keys.Press(uicode::kKeyEnter);
        screen.ProcessMessages();
        m_Keys.EndFrame();
    }

    uitest::CFakeInput m_Keys;
    CGroupControl m_Main;
};

TEST_F(SaveLoadInTheApp, SavesThroughTheSaveScreenAndLoadsThroughTheLoadScreen)
{
    // The scene behind the pause screen becomes its background picture.
    std::uint32_t width = 0, height = 0;
    ViewerFrame(width, height);
    g_MenuHost.FreezeBackground();
    const std::string saves = m_App.m_SavedGames.SavePath("");
    ASSERT_FALSE(plat::FileExists((saves + "1.sav").c_str()));

    CSaveScreen saveScreen;
    std::unique_ptr<CSaveLoadGC> panel = OpenPanel(saveScreen, true);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->GetRow(0) && panel->GetRow(0)->m_bNewSave);
    // Without a save the panel's first frame selects the new-save row.
    saveScreen.ProcessMessages();
    EXPECT_EQ(panel->m_nSelection, 0);
    EXPECT_EQ(panel->m_nThumbnail, CSaveLoadGC::kThumbFallback);
    const std::uint32_t scene = panel->m_ThumbnailPixels[64 * 128 + 64];
    PressEnter(saveScreen);
    ASSERT_EQ(saveScreen.GetResult(), 1007);
    std::string caption, file;
    ASSERT_TRUE(g_MenuHost.GetChosenSave(&saveScreen, &caption, &file));
    EXPECT_EQ(file, "1.sav");
    EXPECT_EQ(caption, panel->GetRow(0)->Label());
    g_MenuHost.SaveGame(file.c_str(), caption.c_str(), false, "");
    Close(saveScreen, panel);
    ASSERT_TRUE(plat::FileExists((saves + "1.sav").c_str())) << Tree().ErrorLog();

    // The load screen lists it with the saved scene as its thumbnail.
    CSaveScreen loadScreen;
    panel = OpenPanel(loadScreen, false);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->GetRowCount(), 1);
    EXPECT_EQ(panel->GetRow(0)->m_sFile, "1.sav");
    // Its caption is the time the row offered, the row's title as any
    // caption.
    EXPECT_TRUE(IsSaveLabel(caption)) << caption;
    EXPECT_EQ(std::string(panel->GetRow(0)->GetTitle().GetText()), caption);
    // The location's display name from the sample's texts.
    EXPECT_EQ(panel->GetRow(0)->m_sInfo[0], plat::Utf8ToCp1251("Пустошь"));
    EXPECT_EQ(panel->m_nThumbnail, CSaveLoadGC::kThumbScreen);
    EXPECT_EQ(panel->m_ThumbnailPixels[64 * 128 + 64], scene);
    ASSERT_TRUE(panel->m_pThumbnail);

    // Drawn: the thumbnail's middle shows the scene's middle (DXT3 keeps
    // colours within a few steps).
    g_MenuHost.BeginMenuFrame();
    loadScreen.Render();
    g_MenuHost.EndMenuFrame();
    const std::vector<std::uint32_t> frame = gfxtest::ReadBackBuffer(&width, &height);
    ASSERT_GE(width, 621u);
    if (const char* png = std::getenv("TARVOX_SAVE_PANEL_PNG")) gfxtest::WritePng(png, frame, width, height);
    const int cx = 200 + (14 + 182) / 2, cy = 40 + (26 + 152) / 2;
    EXPECT_TRUE(Near(frame[std::size_t(cy) * width + cx], scene, 24))
        << std::hex << frame[std::size_t(cy) * width + cx] << " vs " << scene;
    EXPECT_EQ(frame[std::size_t(40 + 25) * width + 200 + 100] & 0xFFFFFF, 0xFFFFFFu); // the white frame
    // The chosen row stands out from the rows' ground below it: bluer,
    // right of its text.
    const plat::Rect row = panel->GetRow(0)->m_Rect;
    const std::uint32_t chosen = frame[std::size_t(row.top + 30) * width + std::size_t(row.right - 12)];
    const std::uint32_t ground = frame[std::size_t(row.bottom + 20) * width + std::size_t(row.right - 12)];
    EXPECT_GT(Channel(chosen, 0), Channel(ground, 0) + 30) << std::hex << chosen << " vs " << ground;

    PressEnter(loadScreen);
    ASSERT_EQ(loadScreen.GetResult(), 1003);
    ASSERT_TRUE(g_MenuHost.GetChosenSave(&loadScreen, &caption, &file));
    EXPECT_EQ(file, "1.sav");
    Close(loadScreen, panel);
    EXPECT_TRUE(m_App.LoadGame(file.c_str(), true));
    EXPECT_EQ(m_App.m_sLoadFile, "1.sav");

    // Cleaned up: the save goes, through the panel's own delete.
    CSaveScreen deleteScreen;
    panel = OpenPanel(deleteScreen, false);
    panel->OnCommand(CSaveLoadGC::kDeleteCommand, 0);
    ASSERT_TRUE(panel->m_pDeleteBox);
    panel->m_pDeleteBox->SetResult(1);
    deleteScreen.ProcessMessages();
    deleteScreen.ProcessMessages();
    EXPECT_FALSE(plat::FileExists((saves + "1.sav").c_str()));
    Close(deleteScreen, panel);
}

// The list against its frame, with the game's own fonts: each row stands
// inside the rows' frame and left of the scroll bar, its label ("HH:MM |
// DD.MM.YYYY") whole inside it, and the bar with its arrows and thumb
// stands inside the panel.
TEST_F(SaveLoadInTheApp, TheRowsStandInsideTheirFrameBesideTheBarAndShowWholeLabels)
{
    ASSERT_TRUE(m_App.SaveGame("1.sav", "First", "")) << Tree().ErrorLog();
    const std::filesystem::path saves = Tree().Path() / "SAVES";
    for (int n = 2; n <= 9; ++n)
        std::filesystem::copy_file(saves / "1.sav", saves / (std::to_string(n) + ".sav"));
    CSaveScreen screen;
    std::unique_ptr<CSaveLoadGC> panel = OpenPanel(screen, false);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->GetRowCount(), 9);

    const plat::Rect frame = CSaveLoadGC::RowFrame(panel->m_Rect);
    // Inside the frame's white lines.
    const auto inside = [&](const plat::Rect& r)
    {
        return r.left > frame.left && r.top > frame.top && r.right < frame.right && r.bottom < frame.bottom;
    };
    const plat::Rect& p = panel->m_Rect;
    const auto inPanel = [&](const plat::Rect& r)
    { return r.left >= p.left && r.top >= p.top && r.right <= p.right && r.bottom <= p.bottom; };
    const CScrollControl& bar = *panel->m_pScroll;
    EXPECT_TRUE(inPanel(bar.m_Rect)) << bar.m_Rect.top << " " << bar.m_Rect.bottom;
    for (int i = 0; i < bar.GetChildCount(); ++i)
    {
        const CControl* part = bar.GetChild(i);
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(inPanel(part->m_Rect))
            << "part " << i << " at " << part->m_Rect.left << "," << part->m_Rect.top << " - "
            << part->m_Rect.right << "," << part->m_Rect.bottom;
    }

    IGraphicInterface* graphic = m_App.GetGraphic();
    ASSERT_NE(graphic, nullptr);
    for (int i = 0; i < panel->GetRowCount(); ++i)
    {
        CSaveRow& row = *panel->GetRow(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(inside(row.m_Rect));
        EXPECT_LE(row.m_Rect.right, bar.m_Rect.left);
        // The row draws its texts 3 pixels in, cut at its right edge: the
        // label in the font it is drawn in, and the widest a date can give.
        graphic->SelectFont(row.m_iSubtitleFont);
        EXPECT_LE(3 + graphic->TextWidth(row.Label().c_str()), row.Width()) << row.Label();
        row.SetSubtitle(FormatSaveLabel(20, 58, 28, 12, 2026).c_str());
        graphic->SelectFont(row.m_iSubtitleFont);
        EXPECT_LE(3 + graphic->TextWidth(row.Label().c_str()), row.Width()) << row.Label();
    }
    Close(screen, panel);
}

// Every save whose header reads is listed, one the game cannot load too;
// choosing it is refused: one line, a box that says so, the screen still
// running and the row still there (to be deleted). A file that is no saved
// game at all is left out with one line.
TEST_F(SaveLoadInTheApp, ASaveThatCannotBeLoadedIsListedAndRefusedWithABox)
{
    ASSERT_TRUE(m_App.SaveGame("1.sav", "Whole", "")) << Tree().ErrorLog();
    ASSERT_TRUE(m_App.SaveGame("2.sav", "Later", "")) << Tree().ErrorLog();
    const std::filesystem::path saves = Tree().Path() / "SAVES";
    // Cut off inside the last record a load reads (the glider's own record
    // after it the load does not read).
    std::string cutRecord;
    {
        FileArchive archive;
        ASSERT_TRUE(archive.Open((saves / "1.sav").c_str()));
        const std::uint32_t count = archive.GetRecordCount();
        ASSERT_GE(count, 2u);
        ASSERT_STREQ(archive.GetEntry(count - 1).key.name, "MAINMECH");
        const SArchiveEntry& last = archive.GetEntry(count - 2);
        ASSERT_GT(last.size, 4u);
        cutRecord = last.key.name;
        archive.Close();
        std::filesystem::resize_file(saves / "1.sav", last.offset + 4 + (last.size - 4) / 2);
    }
    Tree().WriteText("SAVES/junk.sav", "no saved game at all");
    CSaveScreen screen;
    std::unique_ptr<CSaveLoadGC> panel = OpenPanel(screen, false, plat::Rect{170, 130, 353, 529});
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->GetRowCount(), 2);
    std::string log = Tree().ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("junk.sav' is not an archive"), std::string::npos) << log;
    EXPECT_NE(log.find("it is not listed"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");

    // The damaged one chosen.
    int damaged = -1;
    for (int i = 0; i < panel->GetRowCount(); ++i)
        if (panel->GetRow(i)->m_sFile == "1.sav") damaged = i;
    ASSERT_GE(damaged, 0);
    panel->OnCommand(CSaveLoadGC::kRowCommand + damaged, 0);
    PressEnter(screen);
    EXPECT_EQ(screen.GetResult(), 0) << "the screen ended for a save that cannot be loaded";
    EXPECT_EQ(screen.m_Choice.file[0], '\0');
    ASSERT_TRUE(panel->m_pNoticeBox);
    EXPECT_EQ(screen.m_pPopup, panel->m_pNoticeBox.get());
    EXPECT_EQ(panel->GetRowCount(), 2);
    // In the middle of the screen, not moved by where the menu stands.
    const plat::Rect box = panel->m_pNoticeBox->m_Rect;
    const plat::Point screenSize = m_App.GetGraphic()->GetScreenSize();
    EXPECT_NEAR((box.left + box.right) / 2, screenSize.x / 2, 1) << box.left;
    EXPECT_NEAR((box.top + box.bottom) / 2, screenSize.y / 2, 1) << box.top;
    log = Tree().ErrorLog();
    EXPECT_NE(log.find("1.sav': record '" + cutRecord + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("it is not loaded"), std::string::npos) << log;
    // OK closes the box.
    panel->m_pNoticeBox->SetResult(1);
    screen.ProcessMessages();
    screen.ProcessMessages();
    EXPECT_FALSE(panel->m_pNoticeBox);
    Close(screen, panel);
    std::filesystem::remove(Tree() / "error.log");
}

} // namespace

// A save that fails (the disk full: a file manager whose new files take
// only so many bytes, put in at the file seam) keeps the previous save,
// leaves no half-written file, writes its line in error.log and tells the
// player on the screen where the save was asked: F5 and the pause menu's
// Save in flight on the message panel; a building's autosave and a save
// from the pause screen over a building in a box in the building's console.
#include "SampleAppTest.h"

#include "consoles/SaveLoadGC.h"
#include "foundation/FileManager.h"
#include "hud/messages/Messager.h"
#include "menus/DialogButton.h"
#include "menus/GMenu.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/SimpleMessageBox.h"
#include "menus/UIMenu.h"
#include "ui/markup/HTMLObject.h"
#include "ui/UICodes.h"
#include "ui/markup/HTMLWnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// A disk file that takes no byte past a limit.
class CFullDiskFile : public StdFile
{
public:
    explicit CFullDiskFile(std::uint32_t room) : m_nRoom(room) {}
    std::uint32_t Write(const void* buffer, std::uint32_t size) override
    {
        if (size > m_nRoom)
        {
            m_nRoom = 0;
            return 0;
        }
        m_nRoom -= size;
        return StdFile::Write(buffer, size);
    }
    std::uint32_t m_nRoom;
};

// The game's own file manager for reading; new files are full-disk ones.
class CFullDisk : public IFileManager
{
public:
    explicit CFullDisk(IFileManager* real) : m_pReal(real) {}
    std::uint32_t GetSize() const override { return sizeof(*this); }
    bool SetDirectory(const char* path, std::uint32_t second) override { return m_pReal->SetDirectory(path, second); }
    IFileHandler* OpenFile(const char* path, bool readOnly) override { return m_pReal->OpenFile(path, readOnly); }
    void CloseFile(IFileHandler*& handle) override { m_pReal->CloseFile(handle); }
    bool FileExists(const char* path) override { return m_pReal->FileExists(path); }
    IFileHandler* CreateFile(const char* path) override
    {
        auto* file = new CFullDiskFile(4000);
        if (!file->Create(path))
        {
            delete file;
            return nullptr;
        }
        return file;
    }

private:
    IFileManager* m_pReal;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FailedSaves : public apptest::CRunningAppTest
{
protected:
    static constexpr int kKeyF5 = 0x3F;
    static constexpr int kKeyF10 = 0x44;

    void SetUp() override
    {
        CRunningAppTest::SetUp();
        g_MMEngine.m_bOutsideSave = 1;
    }
    void TearDown() override
    {
        FreeDisk();
        CRunningAppTest::TearDown();
    }
    void FillDisk()
    {
        m_pReal = g_pFileManager;
        m_FullDisk = std::make_unique<CFullDisk>(m_pReal);
        g_pFileManager = m_FullDisk.get();
    }
    void FreeDisk()
    {
        if (m_pReal) g_pFileManager = m_pReal;
        m_pReal = nullptr;
    }
    std::filesystem::path Saves() { return Tree().Path() / "SAVES"; }
    // The saves' folder holds no half-written file.
    void ExpectNoLeftover()
    {
        for (const auto& entry : std::filesystem::directory_iterator(Saves()))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    // The lines of the message panel with the text key.
    static int Told(const char* key)
    {
        int n = 0;
        const CMessageRing& ring = g_pMessager->m_Ring;
        for (int i = ring.m_nRead; i != ring.m_nWrite; i = (i + 1) % ring.m_nCapacity)
            if (std::strcmp(ring.m_Records[std::size_t(i)].id, key) == 0) ++n;
        return n;
    }
    // The building console's box, when it shows the text key.
    static bool BoxSays(IUI& screen, const char* key)
    {
        auto* box = dynamic_cast<CSimpleMessageBox*>(screen.m_pPopup);
        const CHTMLObject* page = box && box->m_pText ? box->m_pText->GetDocument() : nullptr;
        return page && page->FindBlock(key) >= 0;
    }
    // The pause menu's script: the item from the second pass on, then the
    // panel's Save button.
    void SaveThroughThePauseMenu(IUI& screen, int pass)
    {
        auto* menu = dynamic_cast<CMainUI*>(&screen);
        ASSERT_NE(menu, nullptr) << "the running screen is not the pause menu";
        if (m_nMenuPass < 0) m_nMenuPass = pass;
        auto* panel = dynamic_cast<CSaveLoadGC*>(menu->GetSaveLoad());
        if (!panel)
        {
            m_nPanelPass = -1;
            m_Menus.ClickAt(menu->FindItem(CMainUI::kSave)->m_Rect, pass - m_nMenuPass, 2);
            return;
        }
        if (m_nPanelPass < 0) m_nPanelPass = pass;
        m_Menus.ClickAt(panel->m_pSave->m_Rect, pass - m_nPanelPass, 1);
    }

    apptest::CHeldKeys m_Keys;
    std::unique_ptr<CFullDisk> m_FullDisk;
    IFileManager* m_pReal = nullptr;
    int m_nPanelPass = -1;
    // The pass the pause menu was first seen at.
    int m_nMenuPass = -1;
};

TEST_F(FailedSaves, InFlightTheMessagePanelSaysItAndThePreviousSaveStays)
{
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    const std::string previous = ReadFile(Saves() / "quicksave.sav");
    FillDisk();

    // F5.
    m_Keys.m_pressed = kKeyF5;
    Frame(&m_Keys);
    m_Keys.Update();
    EXPECT_EQ(Told(CMMApp::kTextNotSaved), 1);
    EXPECT_EQ(Told("INT_GAME_SAVED"), 0);
    EXPECT_EQ(ReadFile(Saves() / "quicksave.sav"), previous);
    ExpectNoLeftover();
    std::string log = Tree().ErrorLog();
    EXPECT_NE(log.find("quicksave.sav' could not be written; the previous file is kept"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");

    // The pause menu's Save, into a new numbered save.
    m_Menus.m_Script = [&](IUI& screen, int pass) { SaveThroughThePauseMenu(screen, pass); };
    EXPECT_FALSE(m_App.RunPauseMenu());
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultSave);
    EXPECT_EQ(Told(CMMApp::kTextNotSaved), 2);
    EXPECT_FALSE(std::filesystem::exists(Saves() / "2.sav"));
    ExpectNoLeftover();
    log = Tree().ErrorLog();
    EXPECT_NE(log.find(".sav' could not be written; the previous file is kept"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");

    // With room again, F5 saves and says so.
    FreeDisk();
    m_Keys.m_pressed = kKeyF5;
    Frame(&m_Keys);
    m_Keys.Update();
    EXPECT_EQ(Told("INT_GAME_SAVED"), 1);
    EXPECT_NE(ReadFile(Saves() / "quicksave.sav"), previous);
}

TEST_F(FailedSaves, InABuildingItsConsoleSaysItInABox)
{
    FillDisk();
    // Entering the building autosaves: the menu shows the failure as it
    // opens. Then the pause screen over the menu saves, and the menu shows
    // that failure too; then the player leaves.
    int boxes = 0;
    bool paused = false;
    const CGroupControl* counted = nullptr;
    int keyPass = -1, leaveFrom = -1;
    // A key down at keyPass and up at the pass after.
    const auto tap = [&](int key, int pass)
    {
        if (keyPass < 0) keyPass = pass + 1;
        if (pass == keyPass) m_Menus.Press(key);
        if (pass == keyPass + 1)
        {
            m_Menus.Release(key);
            keyPass = -1;
        }
    };
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        if (dynamic_cast<CMainUI*>(&screen))
        {
            // F10 opened it at once: the key goes up here.
            if (!paused) m_Menus.Release(kKeyF10);
            keyPass = -1;
            paused = true;
            SaveThroughThePauseMenu(screen, pass);
            return;
        }
        ASSERT_NE(dynamic_cast<CUIMenu*>(&screen), nullptr) << "the running screen is not the building menu";
        if (screen.m_pPopup)
        {
            if (screen.m_pPopup != counted)
            {
                counted = screen.m_pPopup;
                boxes += BoxSays(screen, CMMApp::kTextNotSaved) ? 1 : 0;
            }
            tap(uicode::kKeyEnter, pass);
            return;
        }
        counted = nullptr;
        if (!paused)
        {
            tap(kKeyF10, pass);
            return;
        }
        if (leaveFrom < 0) leaveFrom = pass;
        m_Menus.ClickExitTab(screen, pass, leaveFrom);
    };
    m_App.RunBuildingMenu("SAMPLE_HALL", "HALL_SAMPLE", true);
    EXPECT_EQ(boxes, 2) << Tree().ErrorLog();
    EXPECT_TRUE(paused);
    EXPECT_FALSE(std::filesystem::exists(Saves() / "autosave.sav"));
    ExpectNoLeftover();
    EXPECT_TRUE(m_App.m_Notices.empty());
    const std::string log = Tree().ErrorLog();
    EXPECT_NE(log.find("autosave.sav' could not be written; the previous file is kept"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");
}

} // namespace

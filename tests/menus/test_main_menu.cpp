// The main and pause menus: the layout for a screen size, the questions
// (Escape in the main menu only, OK ending with 1001 or 1006), one dialog
// at a time in the dialog area, Save enabled by "OutsideSave", the items'
// pictures by look and their sounds; the new-game panel's video player and
// the credits' scrolling by the tick count.
#include "MenuTestKit.h"
#include "OptionsTestKit.h"

#include "common/DataTree.h"
#include "foundation/ClassFactory.h"
#include "foundation/ResourceDB.h"
#include "graphics/VideoPlayer.h"
#include "menus/AuthorsDialog.h"
#include "menus/DialogButton.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/MenuDrawing.h"
#include "menus/NewGameGC.h"
#include "menus/OptionDialog.h"
#include "menus/QueryMessageBox.h"
#include "app/ScreenRequests.h"
#include "sound/SoundManager.h"
#include "ui/UICodes.h"
#include "ui/markup/HTMLObject.h"
#include "world/MMEngine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using menutest::CMenuTest;

// The key code these tests send for Escape; the menu tests compare pending questions and popups
// against what this key opens.
constexpr int kEscape = 1;

// The save/load screen as the menus see it: the rectangle, mode and frame
// they gave it.
class CFakeSaveLoad : public CGroupControl, public ISaveLoadPanel
{
public:
    using CGroupControl::Init;
    // Runs the group's own Init first so the panel is a working control, then records the
    // rectangle and save/load mode the menu passed; m_Given stays apart from the frame set later
    // through SetPanelRect.
    void Init(const plat::Rect& rect, bool saveMode, IUI* screen) override
    {
        Init(rect, screen);
        m_Given = rect;
        m_bSave = saveMode;
    }
    // The menu places the panel with this call; the tests expect the resulting m_Frame to equal
    // the menu's dialog area.
    void SetPanelRect(const plat::Rect& rect) override { m_Frame = rect; }
    plat::Rect GetPanelRect() const override { return m_Frame; }
    // Keeps the colour the menu applies when it renders, so a test can compare it with
    // CMainUI::kBackground.
    void SetBackground(std::uint32_t argb) override { m_uBackground = argb; }
    // Counts each popup result that reaches the panel, then hands the command on to the group so
    // its normal handling still runs.
    void OnCommand(int code, int param) override
    {
        if (code == uicode::kPopupResult) ++m_nAnswers;
        CGroupControl::OnCommand(code, param);
    }

    // m_Given is the rectangle Init received; m_Frame is the one SetPanelRect last set. The two
    // can differ.
    plat::Rect m_Given{}, m_Frame{};
    std::uint32_t m_uBackground = 0;
    bool m_bSave = false;
    // Incremented only for uicode::kPopupResult commands routed to this panel.
    int m_nAnswers = 0;
};

// A video player that records what the panel asks of it.
class CFakePlayer : public IBinkPlayer
{
public:
    // s_nLive rises in the constructor and falls in the destructor, so a test can see that a
    // replaced player was deleted.
    CFakePlayer() { ++s_nLive; }
    ~CFakePlayer() override { --s_nLive; }
    CGuidKey GetGUID() const override { return CGuidKey(); }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    plat::HResult Init(plat::Window*) override { return 0; }
    plat::HResult InitWindow(plat::Window*) override { return 0; }
    plat::HResult InitFullscreen(plat::Window*, int, int, int) override { return 0; }
    // Keeps the rectangle the new-game panel gives the player so it can be compared with the
    // dialog area.
    plat::HResult InitOnScreen(plat::Window*, const plat::Rect& r) override
    {
        m_Rect = r;
        return 0;
    }
    void PlayBink(const char*, bool) override {}
    // Keeps the name of the file the panel opens.
    void Open(const char* file) override { m_sFile = file; }
    // Each shown frame adds one, so a single Render should leave exactly 1.
    void ShowFrame(bool, bool) override { ++m_nFrames; }
    // Counted in a static so the count survives the player's deletion; the video test expects one
    // Done per player it ends.
    plat::HResult Done() override
    {
        ++s_nDone;
        return 0;
    }

    plat::Rect m_Rect{};
    std::string m_sFile;
    int m_nFrames = 0;
    // Inline statics shared by every fake player. The video test resets s_nDone but not s_nLive,
    // so it relies on each earlier player having been destroyed.
    static inline int s_nLive = 0;
    static inline int s_nDone = 0;
};

class MainMenu : public CMenuTest
{
protected:
    // Clears the class registry so a factory registered by one test (save/load screen, video
    // player) does not carry over into the next. Saves the engine's OutsideSave flag because the
    // Save test changes that global. The four strings are the quit and main-menu questions; the
    // third argument is the box caption that the Escape test reads.
    void SetUp() override
    {
        CMenuTest::SetUp();
        ResetClassRegistry();
        m_savedOutsideSave = g_MMEngine.m_bOutsideSave;
        Text("INT_QUIT_CONFIRM1", "Leave the game?", "Exit");
        Text("INT_QUIT_CONFIRM2", "Progress since the last save is lost.");
        Text("INT_QUIT_CONFIRM3", "Back to the main menu?", "Main menu");
        Text("INT_QUIT_CONFIRM4", "The game ends.");
    }
    // Restores the global flag and clears the registry before the base fixture tears down.
    void TearDown() override
    {
        g_MMEngine.m_bOutsideSave = m_savedOutsideSave;
        ResetClassRegistry();
        CMenuTest::TearDown();
    }
    // The graphic's size is set before Init because the layout test expects the rectangles to
    // follow it. The clock is attached after Init.
    void Start(CMainUI& menu, plat::Point size = {1024, 768})
    {
        m_Graphic.m_Size = size;
        menu.Init(&m_Graphic, &m_Input);
        menu.SetClock(&m_Clock);
    }
    // Clicks the centre of the item for command. FindItem must find an item for it. Example at
    // 1024 x 768: item 0 is {173, 249, 350, 281}, so the click lands at (261, 265).
    void ClickItem(CMainUI& menu, int command)
    {
        const plat::Rect& r = menu.FindItem(command)->m_Rect;
        Click(menu, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Enter answers the open question with OK; the screen reads it a frame
    // later.
    void AnswerOK(CMainUI& menu)
    {
        // Enter stands for OK in the open question box.
        Key(menu, uicode::kKeyEnter);
        Frame(menu);
    }

    std::uint8_t m_savedOutsideSave = 0;
};

// Each size is checked in its own fresh menu; SCOPED_TRACE labels a failure with the screen width.
TEST_F(MainMenu, TheLayoutFollowsTheScreenSize)
{
    struct SCase
    {
        plat::Point size;
        plat::Rect group, panel, area;
    };
    // In both sizes the group is 183 x 399. The panel is the group grown by 4 on every side. The
    // dialog area starts 4 right of the panel, shares its top and bottom and is 421 wide (782 -
    // 361 = 421). At 800 x 600 everything moves 38 left and 73 up.
    const SCase cases[] = {
        {{1024, 768}, {170, 130, 353, 529}, {166, 126, 357, 533}, {361, 126, 782, 533}},
        {{800, 600}, {132, 57, 315, 456}, {128, 53, 319, 460}, {323, 53, 744, 460}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.size.x);
        CMainUI menu;
        Start(menu, c.size);
        EXPECT_EQ(menu.m_pMainGroup->m_Rect, c.group);
        EXPECT_EQ(menu.GetPanelRect(), c.panel);
        EXPECT_EQ(menu.GetDialogArea(), c.area);
        // The items: 177 x 32, 15 apart, from 119 down in the group.
        for (int i = 0; i < CMainUI::kItems; ++i)
            EXPECT_EQ(menu.GetItem(i)->m_Rect, (plat::Rect{c.group.left + 3, c.group.top + 119 + 47 * i,
                                                           c.group.left + 180, c.group.top + 151 + 47 * i}));
        // The new-game panel covers the dialog area.
        ASSERT_NE(menu.GetNewGame(), nullptr);
        // The new-game panel and its video both take the whole dialog area.
        EXPECT_EQ(menu.GetNewGame()->m_Rect, c.area);
        EXPECT_EQ(menu.GetNewGame()->GetVideoRect(), c.area);
    }
    // Command ids in item order. The pause menu differs from the main menu at positions 0, 2 and
    // 4, and its picture ids equal its command ids.
    const int mainItems[] = {3941, 3942, 3944, 3943, 3945, 3946};
    const int pauseItems[] = {3950, 3942, 3947, 3943, 3948, 3946};
    CMainUI main;
    CEscUI pause;
    Start(main);
    Start(pause);
    for (int i = 0; i < CMainUI::kItems; ++i)
    {
        EXPECT_EQ(main.GetItem(i)->m_iCommand, mainItems[i]);
        EXPECT_EQ(pause.GetItem(i)->m_iCommand, pauseItems[i]);
        EXPECT_EQ(pause.GetItem(i)->m_iPicture, pauseItems[i]);
    }
    // The pause menu builds no new-game panel and reports its own GUID name.
    EXPECT_EQ(pause.GetNewGame(), nullptr);
    EXPECT_EQ(std::string(pause.GetGUID().name), "IGUID_CEscUI");
}

TEST_F(MainMenu, EscapeAsksToQuitInTheMainMenuOnly)
{
    CMainUI main;
    Start(main);
    // The first Escape in the main menu opens the quit question, which becomes the active popup.
    Key(main, kEscape);
    ASSERT_NE(main.GetQuestion(), nullptr);
    EXPECT_EQ(main.m_pPopup, main.GetQuestion());
    EXPECT_EQ(main.GetPending(), CMainUI::kQuitQuestion);
    EXPECT_EQ(main.GetQuestion()->m_sBoxCaption, "Exit");
    EXPECT_EQ(main.GetQuestion()->m_Lines[0], "Leave the game?");
    // A second Escape goes to the box: Cancel.
    Key(main, kEscape);
    // The Cancel is read a frame later; only after this frame are the popup and the pending
    // question cleared.
    Frame(main);
    EXPECT_EQ(main.m_pPopup, nullptr);
    EXPECT_EQ(main.GetPending(), CMainUI::kNoQuestion);
    // Cancelling does not end the menu.
    EXPECT_FALSE(main.IsDone());
    // And the next one asks again.
    Key(main, kEscape);
    EXPECT_EQ(main.GetPending(), CMainUI::kQuitQuestion);
    EXPECT_NE(main.m_pPopup, nullptr);

    CEscUI pause;
    Start(pause);
    Key(pause, kEscape);
    // In the pause menu Escape opens no question at all.
    EXPECT_EQ(pause.m_pPopup, nullptr);
    EXPECT_EQ(pause.GetPending(), CMainUI::kNoQuestion);
}

TEST_F(MainMenu, OKEndsWithQuitOrMainMenuAndItemsEndWithTheirResults)
{
    struct SCase
    {
        bool pause;
        int command;
        bool asks;
        int result;
    };
    // Exit asks in both menus and OK ends it with 1001. The pause menu's main-menu item asks and
    // ends with 1006. New Game (main) and Continue (pause) end at once with 1005 and 1000.
    const SCase cases[] = {
        {false, CMainUI::kExit, true, 1001},   {true, CMainUI::kExit, true, 1001},
        {true, CMainUI::kMainMenu, true, 1006}, {false, CMainUI::kNewGame, false, 1005},
        {true, CMainUI::kContinue, false, 1000},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.command);
        CMainUI main;
        CEscUI pause;
        // Both menus are built on each pass; only the chosen one is started and clicked.
        CMainUI& menu = c.pause ? pause : main;
        Start(menu);
        ClickItem(menu, c.command);
        if (c.asks)
        {
            ASSERT_NE(menu.m_pPopup, nullptr);
            // While the question is open the menu is not yet done.
            EXPECT_FALSE(menu.IsDone());
            AnswerOK(menu);
        }
        EXPECT_TRUE(menu.IsDone());
        EXPECT_EQ(menu.GetResult(), c.result);
    }
}

TEST_F(MainMenu, OneDialogAtATimeInTheDialogArea)
{
    CMainUI menu;
    Start(menu);
    // Right after Start the new-game panel is the only dialog.
    EXPECT_EQ(menu.CountDialogs(), 1);
    ASSERT_NE(menu.GetNewGame(), nullptr);

    // Opening the credits removes the new-game panel, keeps the count at one, frames the credits
    // in the dialog area and selects and lights their item.
    ClickItem(menu, CMainUI::kAuthors);
    EXPECT_EQ(menu.GetNewGame(), nullptr);
    ASSERT_NE(menu.GetAuthors(), nullptr);
    EXPECT_EQ(menu.CountDialogs(), 1);
    EXPECT_EQ(menu.GetAuthors()->m_Frame, menu.GetDialogArea());
    EXPECT_EQ(menu.GetSelected(), menu.FindItem(CMainUI::kAuthors));
    EXPECT_TRUE(menu.FindItem(CMainUI::kAuthors)->IsOn());

    // Without a save/load screen the item opens nothing and says so.
    ClickItem(menu, CMainUI::kLoad);
    // The failed open leaves the credits in place and selected. The log names the missing class's
    // GUID string.
    EXPECT_NE(menu.GetAuthors(), nullptr);
    EXPECT_EQ(menu.GetSelected(), menu.FindItem(CMainUI::kAuthors));
    EXPECT_NE(ReadText("debug.log").find("IGUID_CSaveLoadGC"), std::string::npos);

    std::uint32_t index = 0;
    // With a factory registered under that name, the next Load click creates a CFakeSaveLoad.
    RegisterClassFactory(&index, [] () -> IBaseInterface* { return new CFakeSaveLoad(); }, "IGUID_CSaveLoadGC");
    ClickItem(menu, CMainUI::kLoad);
    EXPECT_EQ(menu.GetAuthors(), nullptr);
    auto* panel = dynamic_cast<CFakeSaveLoad*>(menu.GetSaveLoad());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(menu.CountDialogs(), 1);
    // The Load item opens the screen in load mode and replaces the credits.
    EXPECT_FALSE(panel->m_bSave);
    // 191 and 612 are the dialog area's 361 and 782 moved left by 170, the group's left edge at
    // 1024 x 768. Top and bottom are unchanged.
    EXPECT_EQ(panel->m_Given, (plat::Rect{191, 126, 612, 533}));
    EXPECT_EQ(panel->m_Frame, menu.GetDialogArea());
    // The lit item moves from the credits to Load.
    EXPECT_FALSE(menu.FindItem(CMainUI::kAuthors)->IsOn());
    EXPECT_TRUE(menu.FindItem(CMainUI::kLoad)->IsOn());

    // An answer to the panel's own question (no menu question open) is the
    // panel's.
    menu.OnCommand(uicode::kPopupResult, 1);
    EXPECT_EQ(panel->m_nAnswers, 1);
    EXPECT_FALSE(menu.IsDone());

    // The result parameters the panel hands over before it ends the menu.
    SMenuParameters chosen{};
    // strcpy into the struct's fixed arrays, so both strings must fit them.
    std::strcpy(chosen.caption, "Before the storm");
    std::strcpy(chosen.file, "3.sav");
    menu.SetParameters(chosen);
    std::string caption, file;
    // Returns true and copies back the caption and file the panel handed over.
    ASSERT_TRUE(menu.GetChosenSave(caption, file));
    EXPECT_EQ(caption, "Before the storm");
    EXPECT_EQ(file, "3.sav");
}

// The save/load factory is registered before the menu exists, and the options target and config
// file are set up before Settings opens.
TEST_F(MainMenu, EveryDialogDrawsOnTheMenusColour)
{
    std::uint32_t index = 0;
    RegisterClassFactory(&index, [] () -> IBaseInterface* { return new CFakeSaveLoad(); }, "IGUID_CSaveLoadGC");
    optiontest::CFakeTarget target;
    options::SetOptionsTarget(&target);
    Tree().WriteText("Data/CONFIG/cfg.ini", optiontest::kConfig);
    CMainUI menu;
    Start(menu);
    ClickItem(menu, CMainUI::kSettings);
    ASSERT_NE(menu.GetOptions(), nullptr);
    // The colour is checked after Render.
    menu.Render();
    EXPECT_EQ(menu.GetOptions()->m_uBackground, CMainUI::kBackground);
    ClickItem(menu, CMainUI::kLoad);
    auto* panel = dynamic_cast<CFakeSaveLoad*>(menu.GetSaveLoad());
    ASSERT_NE(panel, nullptr);
    menu.Render();
    EXPECT_EQ(panel->m_uBackground, CMainUI::kBackground);
    // Cleared so no later test reaches this function's local target.
    options::SetOptionsTarget(nullptr);
}

TEST_F(MainMenu, SaveIsEnabledByOutsideSave)
{
    std::uint32_t index = 0;
    RegisterClassFactory(&index, [] () -> IBaseInterface* { return new CFakeSaveLoad(); }, "IGUID_CSaveLoadGC");
    // Both values of the engine's flag, each in a fresh pause menu.
    for (const std::uint8_t outside : {0, 1})
    {
        SCOPED_TRACE(int(outside));
        g_MMEngine.m_bOutsideSave = outside;
        CEscUI pause;
        Start(pause);
        // The Save item's enabled state equals the flag, both after Start and after a Rebuild.
        EXPECT_EQ(pause.FindItem(CMainUI::kSave)->m_bEnabled, outside);
        pause.Rebuild();
        EXPECT_EQ(pause.FindItem(CMainUI::kSave)->m_bEnabled, outside);
        // A disabled Save opens nothing. An enabled one opens the screen in save mode.
        ClickItem(pause, CMainUI::kSave);
        auto* panel = dynamic_cast<CFakeSaveLoad*>(pause.GetSaveLoad());
        EXPECT_EQ(panel != nullptr, outside == 1);
        if (panel)
        {
            EXPECT_TRUE(panel->m_bSave);
        }
    }
}

TEST_F(MainMenu, ARebuildMakesANewGroupAndKeepsTheOpenDialog)
{
    CMainUI menu;
    Start(menu);
    ClickItem(menu, CMainUI::kAuthors);
    // Kept only to compare pointers after the rebuild.
    const CGroupControl* before = menu.m_pMainGroup;
    m_Graphic.m_Size = {800, 600};
    // The rebuild for 800 x 600 makes a new group at the 800 x 600 rectangle from the layout test.
    // The open credits move under the new group, their item stays lit, and the new-game panel does
    // not return.
    menu.Rebuild();
    EXPECT_NE(menu.m_pMainGroup, before);
    EXPECT_EQ(menu.m_pMainGroup->m_Rect, (plat::Rect{132, 57, 315, 456}));
    ASSERT_NE(menu.GetAuthors(), nullptr);
    EXPECT_EQ(menu.GetAuthors()->m_pParent, menu.m_pMainGroup);
    EXPECT_TRUE(menu.FindItem(CMainUI::kAuthors)->IsOn());
    EXPECT_EQ(menu.GetNewGame(), nullptr);

    // The options dialog was laid out for the old size: it closes, its item
    // is no longer lit and the new-game screen fills the dialog area again.
    optiontest::CFakeTarget target;
    options::SetOptionsTarget(&target);
    Tree().WriteText("Data/CONFIG/cfg.ini", optiontest::kConfig);
    ClickItem(menu, CMainUI::kSettings);
    ASSERT_NE(menu.GetOptions(), nullptr);
    // Changing size again with the options dialog open.
    m_Graphic.m_Size = {1024, 768};
    menu.Rebuild();
    EXPECT_EQ(menu.GetOptions(), nullptr);
    EXPECT_FALSE(menu.FindItem(CMainUI::kSettings)->IsOn());
    EXPECT_NE(menu.GetNewGame(), nullptr);
    options::SetOptionsTarget(nullptr);
}

TEST_F(MainMenu, AnItemsLookPicksItsPicture)
{
    struct SCase
    {
        int id;
        bool on, hovered;
        int left, top;
    };
    // Source corners on the sheet. For 3941 the column is 184 normal, 540 hovered and 362 on, and
    // on wins over hovered. 3947 keeps x at 671 and changes rows instead: 152 normal, 185 on, 218
    // hovered.
    const SCase cases[] = {
        {3941, false, false, 184, 357}, {3941, false, true, 540, 357}, {3941, true, true, 362, 357},
        {3943, false, false, 184, 456}, {3944, true, false, 362, 423}, {3946, false, true, 540, 522},
        {3947, false, false, 671, 152}, {3947, false, true, 671, 218}, {3947, true, false, 671, 185},
        {3948, false, true, 184, 646},  {3950, true, false, 492, 186}, {3950, false, false, 492, 153},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.id << " on " << c.on << " hovered " << c.hovered);
        CMainMenuButton item;
        item.SetPicture(c.id);
        item.SetOn(c.on);
        // Hover is set directly on the field; on goes through SetOn.
        item.m_bHovered = c.hovered;
        int left = -1, top = -1;
        // True when the id has a picture; left and top receive the cell's corner.
        ASSERT_TRUE(item.PictureSource(&left, &top));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
    // Held down counts as on; an id without a picture has none.
    CMainMenuButton held;
    held.SetPicture(3942);
    // m_bChecked (held down) picks the on column, 362.
    held.m_bChecked = 1;
    int left = 0, top = 0;
    ASSERT_TRUE(held.PictureSource(&left, &top));
    EXPECT_EQ(left, 362);
    held.SetPicture(3949);
    // For 3949 the call returns false; left and top are not checked afterwards.
    EXPECT_FALSE(held.PictureSource(&left, &top));

    // Drawn from the sheet over the item's rectangle.
    CMainUI menu;
    Start(menu);
    // The recorder is cleared so only this Render's sprites are searched.
    m_Graphic.Clear();
    menu.Render();
    const plat::Rect& r = menu.FindItem(CMainUI::kLoad)->m_Rect;
    bool drawn = false;
    for (const menutest::SSprite& s : m_Graphic.From("TEX_INT_UI1"))
        if (s.screen == r)
        {
            drawn = true;
            // The Load item's cell is 177 x 32 at (184, 390), drawn over the item's exact screen
            // rectangle.
            EXPECT_EQ(s.source, (std::array<int, 4>{184, 390, 184 + 177, 390 + 32}));
        }
    EXPECT_TRUE(drawn);
}

// The sounds the menus play, by table index.
std::vector<std::int32_t> g_Heard;
// Sound listener: appends each id played, in order.
void Hear(std::int32_t id)
{
    g_Heard.push_back(id);
}

TEST_F(MainMenu, TheToggleSoundPlaysOncePerArrival)
{
    // Section name, used in both db.ini and InitMngr; the two must match byte for byte.
    const char* const section = "\xC7\xE2\xF3\xEA\xE8";
    // Writes a resource index in the working directory that points at snd.ini, which lists three
    // sounds.
    std::ofstream("db.ini") << "[" << section << "]\nfilename=snd.ini\n";
    std::ofstream("snd.ini") << "[SND_I_OK]\nNAME=SND_I_OK\n[SND_I_MENU_TOGGLE]\nNAME=SND_I_MENU_TOGGLE\n"
                                "[SND_I_MENU_CLICK]\nNAME=SND_I_MENU_CLICK\n";
    ASSERT_TRUE(g_ResourceDB.Init("db.ini", ResourceDBManager::kModeIni));
    CSoundManager2 sounds;
    sounds.InitMngr(section);
    // The menus look sounds up through this global; it is reset at the end of the test.
    g_pSoundManager = &sounds;
    // Ids from the manager's table, compared with what the listener hears.
    const std::int32_t toggle = sounds.Lookup("SND_I_MENU_TOGGLE"), click = sounds.Lookup("SND_I_MENU_CLICK");
    const std::int32_t ok = sounds.Lookup("SND_I_OK");
    menus::SetSoundListener(Hear);
    g_Heard.clear();

    CMainUI menu;
    Start(menu);
    const plat::Rect a = menu.GetItem(0)->m_Rect, b = menu.GetItem(1)->m_Rect;
    // Five frames over item 0 give one toggle: the sound plays on arrival, not on every frame.
    for (int i = 0; i < 5; ++i)
        Frame(menu, a.left + 5, a.top + 5);
    EXPECT_EQ(g_Heard, (std::vector<std::int32_t>{toggle}));
    for (int i = 0; i < 3; ++i)
        Frame(menu, b.left + 5, b.top + 5);
    Frame(menu, a.left + 5, a.top + 5);
    // Moving to item 1 and back to item 0 adds two more, one per arrival.
    EXPECT_EQ(g_Heard, (std::vector<std::int32_t>{toggle, toggle, toggle}));
    g_Heard.clear();
    ClickItem(menu, CMainUI::kAuthors);
    // ClickItem moves the mouse onto the credits item, which plays the toggle, and then the click
    // plays.
    EXPECT_EQ(g_Heard, (std::vector<std::int32_t>{toggle, click}));

    // A dialog button clicks with "SND_I_OK" until told otherwise, hidden or not.
    CDialogButton button;
    // A new dialog button starts with the SND_I_OK id.
    EXPECT_EQ(button.m_iSound, ok);
    button.Hide();
    g_Heard.clear();
    button.OnMouseLClick();
    // SetSound returns the id it sets.
    EXPECT_EQ(button.SetSound(click), click);
    button.OnMouseLClick();
    // The hidden button played its sound on both clicks.
    EXPECT_EQ(g_Heard, (std::vector<std::int32_t>{ok, click}));

    menus::SetSoundListener(nullptr);
    g_pSoundManager = nullptr;
}

// ---- the new-game panel and the credits

TEST_F(MainMenu, TheNewGamePanelPlaysTheMenuVideoAndASecondInitReplacesThePlayer)
{
    // The factory is registered under the player's interface index, so the panel built in Start
    // creates a CFakePlayer.
    RegisterClassFactory(&g_iIBinkPlayer, [] () -> IBaseInterface* { return new CFakePlayer(); },
                         "IGUID_IBinkPlayer");
    CFakePlayer::s_nDone = 0;
    {
        CMainUI menu;
        Start(menu);
        CNewGameGC& panel = *menu.GetNewGame();
        auto* player = dynamic_cast<CFakePlayer*>(panel.GetPlayer());
        ASSERT_NE(player, nullptr);
        // The menu video path with backslash separators.
        EXPECT_EQ(player->m_sFile, "Data\\Video\\menu.bik");
        // The player sits on the dialog area for 1024 x 768.
        EXPECT_EQ(player->m_Rect, (plat::Rect{361, 126, 782, 533}));
        menu.Render();
        EXPECT_EQ(player->m_nFrames, 1);
        // Render showed one video frame and filled the menu's background colour.
        EXPECT_TRUE(m_Graphic.Filled(CMainUI::kBackground));

        // A second Init ends the old player (one Done) and deletes it before making a new one, so
        // exactly one player is alive.
        panel.Init(plat::Rect{191, -4, 612, 403}, &menu);
        EXPECT_EQ(CFakePlayer::s_nDone, 1);
        EXPECT_EQ(CFakePlayer::s_nLive, 1);
        EXPECT_NE(panel.GetPlayer(), nullptr);
    }
    // Destroying the menu ends and deletes the second player: Done twice, none alive.
    EXPECT_EQ(CFakePlayer::s_nLive, 0);
    EXPECT_EQ(CFakePlayer::s_nDone, 2);
}

// Fake millisecond clock; Ticks hands its value to the credits through SetTicks.
std::uint32_t g_Ticks = 0;
std::uint32_t Ticks()
{
    return g_Ticks;
}

class Credits : public CMenuTest
{
protected:
    // Initialises the screen, then sets the tick source before Init. The wait test sets g_Ticks
    // before Open and counts its five seconds from there.
    void Open(CAuthorsDialog& dialog)
    {
        m_Screen.Init(&m_Graphic, &m_Input);
        dialog.SetTicks(Ticks);
        dialog.Init(plat::Rect{361, 126, 782, 533}, &m_Screen);
    }
    // The first element's Top is where the document is scrolled to.
    static int Top(const CAuthorsDialog& dialog) { return dialog.GetDocument()->m_Elements[0].Top; }
    // One frame at the given time: set the clock, then process once.
    void At(CAuthorsDialog& dialog, std::uint32_t ticks)
    {
        g_Ticks = ticks;
        dialog.ProcessMessages();
    }

    IUI m_Screen;
};

// The document's words, in order.
std::string Words(const CAuthorsDialog& dialog)
{
    std::string out;
    const CHTMLObject* doc = dialog.GetDocument();
    for (int i = 0; i < doc->m_iStrNum; ++i)
    {
        const SHTMLElement& e = doc->m_Elements[std::size_t(i)];
        // Skips non-text elements and empty or single-space text, so the blanks between entries do
        // not show up as words.
        if (e.Type != SHTMLElement::kText || e.Text.empty() || e.Text == " ") continue;
        if (!out.empty()) out += ' ';
        out += e.Text;
    }
    return out;
}

TEST_F(Credits, MissingKeysAreSkippedAndTheBlanksFollow)
{
    Text("INT_AUTORS", "Sample team");
    Text("INT_AUTORS2", "Sample music");
    // INT_AUTORS3 and 4 are absent here, and the words show that key 5's text is not included
    // either.
    Text("INT_AUTORS5", "never");
    CAuthorsDialog dialog;
    Open(dialog);
    EXPECT_EQ(Words(dialog), "Sample team Sample music");
    // With none of the keys: the blanks alone, and it still cycles.
    m_Texts.m_Entries.clear();
    g_Ticks = 100;
    dialog.Init(plat::Rect{361, 126, 782, 533}, &m_Screen);
    EXPECT_EQ(Words(dialog), "");
    EXPECT_GT(dialog.GetDocument()->m_iStrNum, 0);
    At(dialog, 5100);
    EXPECT_TRUE(dialog.IsScrolling());
}

TEST_F(Credits, WaitsFiveSecondsThenStepsEveryThirtyMillisecondsAcrossTheTickWrap)
{
    // i % 9 repeats the keys INT_AUTORS0 to 8 with the same text. The length comes from those keys
    // plus INT_AUTORS, enough that scrolling needs many steps.
    for (int i = 0; i < 40; ++i)
        Text(i == 0 ? "INT_AUTORS" : ("INT_AUTORS" + std::to_string(i % 9)).c_str(),
             "A long line of sample credits that the panel scrolls");
    CAuthorsDialog dialog;
    // All times below are computed in unsigned arithmetic, so start + 5000 wraps to 904.
    const std::uint32_t start = 0xFFFFF000u; // wraps 4096 ms later
    g_Ticks = start;
    Open(dialog);
    const int top = Top(dialog);
    // At 4999 ms the panel is still waiting.
    At(dialog, start + 4999);
    EXPECT_FALSE(dialog.IsScrolling());
    At(dialog, start + 5000);
    EXPECT_TRUE(dialog.IsScrolling());
    // Scrolling starts at 5000 ms without moving. The first step comes at 5030, none at 5029.
    EXPECT_EQ(Top(dialog), top);
    At(dialog, start + 5029);
    EXPECT_EQ(Top(dialog), top);
    At(dialog, start + 5030);
    const int once = Top(dialog);
    EXPECT_LT(once, top);
    // A long frame is still one step.
    At(dialog, start + 9000);
    // A 3970 ms gap moves one step only, so the total is exactly two steps.
    EXPECT_EQ(top - Top(dialog), 2 * (top - once));
    // To the end, back to the top, and waiting again.
    std::uint32_t now = start + 9000;
    // Steps every 30 ms until scrolling stops; the 100000 bound ends the loop if it never does.
    for (int i = 0; i < 100000 && dialog.IsScrolling(); ++i)
        At(dialog, now += 30);
    EXPECT_FALSE(dialog.IsScrolling());
    // At the end the document is back at its first top and waits another five seconds before
    // scrolling again.
    EXPECT_EQ(Top(dialog), top);
    At(dialog, now + 4999);
    EXPECT_FALSE(dialog.IsScrolling());
}
} // namespace

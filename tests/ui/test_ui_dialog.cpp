// The screen dialog over fake screens known by their classes and a
// recording music manager: F10 and Escape, the pause screen's results, the
// fade, the music paused or stopped, the building menu's music choice by
// its owner (and its 90 s silences), the main menu's music, and the
// building menu's seven lights.

#include "UITestKit.h"

#include "foundation/ClassFactory.h"
#include "foundation/GuidKey.h"
#include "foundation/Settings.h"
#include "world/Trade.h"
#include "sound/MusicManager.h"
#include "sound/SoundMusic.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/World.h"
#include "ui/GroupControl.h"
#include "ui/UI.h"
#include "ui/menu/BaseMenu.h"
#include "ui/menu/UIDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Shared, ordered record of every call the fakes below receive. Each test clears it and then
// compares it with the exact sequence it expects, so an extra or reordered call fails the
// comparison.
std::vector<std::string>& Log()
{
    // Built on the first call and kept for the whole run. UIDialog::SetUp clears it, so entries
    // carry over only within one test body.
    static std::vector<std::string> log;
    return log;
}

class CFakeScreen : public IUI
{
public:
    // Only the pointer is kept, so the text must outlive the screen. The constexpr arrays and
    // literals passed here do.
    explicit CFakeScreen(const char* id) : m_Id(id) {}
    CGuidKey GetGUID() const override
    {
        CGuidKey key;
        // The key is made anew from m_Id on each call, so two screens with the same id give equal
        // keys.
        MakeGuidKey(&key, m_Id);
        return key;
    }
    void Init(IGraphicInterface*, IInput*) override {}
    void ProcessMessages() override {}
    // The "render" and "intro" entries let the fade tests tell, from each entry's first five
    // letters, which of the two the dialog drew on a frame.
    void Render() override { Log().push_back(std::string("render ") + m_Id); }
    void RenderIntro() override { Log().push_back(std::string("intro ") + m_Id); }
    // The entry appears the moment the dialog frees a screen, e.g. "deleted IGUID_CEscUI" when the
    // pause screen closes.
    ~CFakeScreen() override { Log().push_back(std::string("deleted ") + m_Id); }
    const char* m_Id;
};

// One factory per id. The template argument is a pointer to a char array with linkage, so each
// constexpr array below gets its own instantiation to hand to RegisterClassFactory.
template <const char* Id> IBaseInterface* MakeScreen()
{
    return new CFakeScreen(Id);
}

// These are arrays, not literals, because a template argument must name an object with linkage.
// Each text is both the registered class name and the GUID source.
constexpr char kEsc[] = "IGUID_CEscUI";
constexpr char kMain[] = "IGUID_CMainUI";
constexpr char kBuilding[] = "IGUID_CBuildingUI";
constexpr char kBox[] = "IGUID_CBoxUI";

// Music manager that logs play, stop, pause and resume with their fade times. It registers eight
// names so tests can look ids up by name instead of assuming indices.
class CRecordingMusic : public IMusicManager
{
public:
    void SetSoundDevice(plat::ds::Device*) override {}
    CRecordingMusic()
    {
        for (const char* name : {"MUS_INT_BASE_NEUTRAL", "MUS_FX_INT_BASE_NEUTRAL", "MUS_INT_BASE_OUR",
                                 "MUS_FX_INT_BASE_OUR", "MUS_INT_BASE_ENEMY", "MUS_FX_INT_BASE_ENEMY",
                                 "MUS_INT_MENU", "MUS_INT_HOLD"})
            m_Names.Add(name);
        // Set by hand to match the eight names added above.
        m_nCount = 8;
    }
    bool PlayMusic(int id, float fade, bool loop, float) override
    {
        // std::to_string prints six decimals and the text is cut to four characters, so a 10 s
        // fade logs "10.0" and a 3 s fade logs "3.00"; a looping play adds " loop".
        Log().push_back("play " + std::to_string(id) + " " + std::to_string(fade).substr(0, 4) + (loop ? " loop" : ""));
        return true;
    }
    // Cut to three characters, so 0.5 logs "0.5" and 2.0 logs "2.0".
    void StopMusic(float fade) override { Log().push_back("stop " + std::to_string(fade).substr(0, 3)); }
    void Pause(bool pause, float fade) override
    {
        Log().push_back(std::string(pause ? "pause " : "resume ") + std::to_string(fade).substr(0, 3));
    }
    // Always reports nothing playing. The tests steer whether music is busy through the host's
    // m_bBusy instead.
    bool IsPlayed(int) override { return false; }
    int GetCurrentMusic() override { return -1; }
    void Run() override {}
    void SetVolume(float) override {}
    float GetVolume() override { return 1.0f; }
};

// Dialog host whose answers come from public fields the tests set, and whose side effects all go
// to the log.
class CFakeHost : public IDialogHost
{
public:
    void FreezeBackground() override { Log().push_back("freeze"); }
    void LoadGame(const char* file) override { Log().push_back(std::string("load ") + file); }
    void SaveGame(const char* file, const char*, bool inBuilding, const char* building) override
    {
        Log().push_back(std::string("save ") + file + (inBuilding ? " in " : " out ") + building);
    }
    // Always offers the same save, so load and save results log "load slot1.sav" or "save
    // slot1.sav …".
    bool GetChosenSave(IUI*, std::string* caption, std::string* file) override
    {
        *caption = "Caption";
        *file = "slot1.sav";
        return true;
    }
    void SetOpenedFromBuilding(IUI*) override { Log().push_back("from building"); }
    bool IsScreenBusy(IUI*) override { return m_bScreenBusy; }
    int GetMusicSituation() override { return m_nSituation; }
    float GetMusicTimeLeft() override { return m_fLeft; }
    IMusicManager* GetMusicManager() override { return &m_Music; }
    void SetMusicSituation(int situation) override { Log().push_back("situation " + std::to_string(situation)); }
    // Ids outside 0..7 give null. Otherwise the effect object is stamped with its id so its log
    // lines name it.
    IMusic* GetMusicObject(int id) override
    {
        if (id < 0 || id >= 8) return nullptr;
        m_Effects[id].m_nId = id;
        return &m_Effects[id];
    }
    // Logs whole seconds and treats any nonzero duration as silence starting: 90 logs "silence 90"
    // and sets the flag, 0 logs "silence 0" and clears it.
    void SetSilence(float seconds) override
    {
        Log().push_back("silence " + std::to_string(int(seconds)));
        m_bSilence = seconds != 0.0f;
    }
    bool IsSilence() override { return m_bSilence; }
    // m_bBusy starts true, so music counts as busy until a test clears it to mark the piece as
    // ended.
    bool IsMusicBusy() override { return m_bBusy; }

    // The effect music: records what is asked of it.
    class CEffect : public IMusic
    {
    public:
        CGuidKey GetGUID() const override { return CGuidKey(); }
        std::uint32_t GetSize() const override { return sizeof(*this); }
        plat::HResult SetFileName(const char*) override { return 0; }
        void SetDevice(plat::ds::Device*) override {}
        plat::HResult Play(bool loop, std::uint32_t) override
        {
            // The loop flag is logged, and m_bPlaying is set so a later Stop can be told apart
            // from a stop of something never started.
            Log().push_back("effect " + std::to_string(m_nId) + (loop ? " loop" : ""));
            m_bPlaying = true;
            return 0;
        }
        void Stop() override
        {
            Log().push_back("effect stop " + std::to_string(m_nId));
            m_bPlaying = false;
        }
        std::uint32_t GetCurrentPos() override { return 0; }
        bool IsMusicPlayed() override { return m_bPlaying; }
        int GetState() override { return 0; }
        plat::HResult SetVolume(float volume) override
        {
            // Cut to three characters, so the 0.7 sound volume the building tests set logs "effect
            // volume 0.7".
            Log().push_back("effect volume " + std::to_string(volume).substr(0, 3));
            return 0;
        }
        float GetVolume() override { return 1.0f; }
        float GetLength() override { return 0.0f; }
        float GetPlayDuration() override { return 0.0f; }
        plat::HResult PreLoad(std::uint32_t) override { return 0; }
        void Unload(bool) override {}
        void LoadBlock() override {}
        int m_nId = -1;
        bool m_bPlaying = false;
    };

    CRecordingMusic m_Music;
    // One object per registered music name, matching the 0..7 range GetMusicObject accepts.
    CEffect m_Effects[8];
    bool m_bSilence = false;
    bool m_bBusy = true;
    bool m_bScreenBusy = false;
    int m_nSituation = 1;
    // Sixty seconds is above the 7 s line the music test draws between pausing and stopping.
    float m_fLeft = 60.0f;
};

class UIDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Static so the index slots handed to RegisterClassFactory stay valid after SetUp returns.
        // Every test reuses the same four slots.
        static std::uint32_t indices[4];
        RegisterClassFactory(&indices[0], MakeScreen<kEsc>, kEsc);
        RegisterClassFactory(&indices[1], MakeScreen<kMain>, kMain);
        RegisterClassFactory(&indices[2], MakeScreen<kBuilding>, kBuilding);
        RegisterClassFactory(&indices[3], MakeScreen<kBox>, kBox);
        // The dialog reaches the fake host through this global; TearDown nulls it again.
        g_pDialogHost = &m_Host;
        m_Dialog.m_pInput = &m_Input;
        // A 0.1 s step per frame, the unit the fade tests count passes in.
        m_Dialog.m_fFrameTime = 0.1f;
        // Earlier tests may have left entries behind; clearing here starts each test with an empty
        // log.
        Log().clear();
    }
    void TearDown() override { g_pDialogHost = nullptr; }

    // One input pass with key pressed this frame (0: none).
    void Pass(int key = 0)
    {
        // A fresh fake input on each pass, so a key pressed on the last pass does not still read
        // as pressed.
        m_Input = uitest::CFakeInput();
        if (key) m_Input.Press(key);
        m_Dialog.ProcessMessages();
    }

    CFakeHost m_Host;
    uitest::CFakeInput m_Input;
    CUIDialog m_Dialog;
};

TEST_F(UIDialog, F10OpensThePauseScreenOverABuildingAndItsEndReturns)
{
    m_Dialog.SetScreen(new CFakeScreen(kBuilding), false);
    // Kept so the test can check that closing the pause screen brings back this very object, not a
    // new building screen.
    IUI* building = m_Dialog.m_pScreen;
    Pass(CUIDialog::kKeyF10);
    EXPECT_EQ(ScreenKindOf(m_Dialog.m_pScreen), EScreenKind::kEsc);
    EXPECT_EQ(m_Dialog.m_nStack, 1);
    EXPECT_EQ(m_Dialog.m_bMainOrPause, 1);
    // Expected order: background frozen, music paused with a 0.5 s fade, then the host told the
    // pause screen was opened from a building.
    EXPECT_EQ(Log(), (std::vector<std::string>{"freeze", "pause 0.5", "from building"}));

    // Escape while the pause screen's key list waits for a key cancels the
    // capture: the pause screen stays.
    m_Host.m_bScreenBusy = true;
    Pass(CUIDialog::kKeyEscape);
    m_Host.m_bScreenBusy = false;
    EXPECT_EQ(ScreenKindOf(m_Dialog.m_pScreen), EScreenKind::kEsc);
    EXPECT_FALSE(m_Dialog.m_pScreen->IsDone());

    // Escape (or F10) on the pause screen ends it with 1000, a box open on
    // it or not: back to the building.
    for (const bool box : {false, true})
        for (const int key : {CUIDialog::kKeyEscape, CUIDialog::kKeyF10})
        {
            SCOPED_TRACE(box ? "box open" : "no box");
            // Once a round has returned to the building, F10 reopens the pause screen, so all four
            // rounds start on it.
            if (m_Dialog.m_pScreen == building) Pass(CUIDialog::kKeyF10);
            ASSERT_EQ(ScreenKindOf(m_Dialog.m_pScreen), EScreenKind::kEsc);
            CGroupControl question;
            // Stands in for an open message box. It lives only for this round, and by the round's
            // end the pause screen that points to it has already been deleted.
            if (box) m_Dialog.m_pScreen->m_pPopup = &question;
            Log().clear();
            Pass(key);
            EXPECT_EQ(m_Dialog.m_pScreen, building);
            EXPECT_EQ(m_Dialog.m_nStack, 0);
            EXPECT_FALSE(m_Dialog.m_bClosing);
            // Closing logs freeze, then the pause screen's deletion, then music resumed with the
            // same 0.5 s fade it was paused with.
            EXPECT_EQ(Log(), (std::vector<std::string>{"freeze", "deleted IGUID_CEscUI", "resume 0.5"}));
        }
}

TEST_F(UIDialog, PauseResultsEndBothScreensOrSave)
{
    struct SCase
    {
        int result;
        bool ends;
        const char* logged;
    };
    // 1001, 1006 and 1003 end the dialog, and 1003 also loads the chosen save. 1007 saves with an
    // empty building name and stays. 1002 simply returns to the building.
    const SCase cases[] = {
        {1001, true, nullptr}, {1006, true, nullptr}, {1003, true, "load slot1.sav"},
        {1007, false, "save slot1.sav in "}, {1002, false, nullptr},
    };
    for (const SCase& c : cases)
    {
        // A fresh dialog per case, so one case's done flag or stack depth cannot leak into the
        // next.
        CUIDialog dialog;
        dialog.m_pInput = &m_Input;
        dialog.m_fFrameTime = 0.1f;
        dialog.SetScreen(new CFakeScreen(kBuilding), false);
        m_Input = uitest::CFakeInput();
        m_Input.Press(CUIDialog::kKeyF10);
        dialog.ProcessMessages();
        Log().clear();
        // Ends the pause screen directly with the case's result, as if its button had been
        // pressed; the following pass acts on it.
        dialog.m_pScreen->EndModal(c.result);
        m_Input = uitest::CFakeInput();
        dialog.ProcessMessages();
        EXPECT_EQ(dialog.m_nStack, 0) << c.result;
        EXPECT_EQ(ScreenKindOf(dialog.m_pScreen), EScreenKind::kBuilding) << c.result;
        EXPECT_EQ(dialog.m_bDone != 0, c.ends) << c.result << ": no fade-out";
        if (c.ends)
        {
            EXPECT_EQ(dialog.m_nResult, c.result);
        }
        if (c.logged)
        {
            // Searched anywhere in the log, because other entries such as resume or deletion come
            // around it.
            EXPECT_NE(std::find(Log().begin(), Log().end(), c.logged), Log().end()) << c.result;
        }
    }
}

TEST_F(UIDialog, KeysOnTheMainMenuAndOnMessageBoxes)
{
    m_Dialog.SetScreen(new CFakeScreen(kMain), false);
    Pass(CUIDialog::kKeyEscape);
    // Escape on the main menu only freezes the background, as the log check below shows.
    EXPECT_FALSE(m_Dialog.m_pScreen->IsDone()) << "the main menu acts on its keys itself";
    EXPECT_EQ(Log(), (std::vector<std::string>{"freeze"}));

    CUIDialog box;
    box.m_pInput = &m_Input;
    // Here SetScreen gets true, and F10 ends the screen at once with 1000 and starts it closing.
    box.SetScreen(new CFakeScreen(kBox), true);
    m_Input = uitest::CFakeInput();
    m_Input.Press(CUIDialog::kKeyF10);
    box.ProcessMessages();
    EXPECT_EQ(box.m_nResult, 1000);
    EXPECT_TRUE(box.m_bClosing);
}

TEST_F(UIDialog, FadesInAndOut)
{
    m_Dialog.SetScreen(new CFakeScreen(kBox), false);
    m_Dialog.ResetTimer();
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 6; ++frame)
    {
        Log().clear();
        m_Dialog.RenderBackGround();
        // Five letters tell "rende" from "intro"; "-" marks a frame on which nothing was drawn.
        drawn.push_back(Log().empty() ? "-" : Log().front().substr(0, 5));
        Pass();
    }
    // At 0.1 s a frame, three frames show nothing, the intro is drawn for two, and then the full
    // render follows.
    EXPECT_EQ(drawn, (std::vector<std::string>{"-", "-", "-", "intro", "intro", "rende"}));
    m_Dialog.m_pScreen->EndModal(7);
    int frames = 0;
    while (!m_Dialog.m_bDone && frames < 100)
    {
        Pass();
        ++frames;
    }
    EXPECT_EQ(m_Dialog.m_nResult, 7);
    // The loop counts passes until m_bDone is set; the cap of 100 keeps a fade that never ends
    // from hanging the test.
    EXPECT_EQ(frames, 5) << "0.4 s of fade-out at 0.1 s a frame";
}

// The fade runs on the host's clock, not on the frame time: a menu opens
// with the frame timer reset to 1/40 s a frame, and at two frames a second
// the mean of ten frames tells far less than the time that passed (the
// screen, hidden for its first 0.25 s, stayed dark for seconds).
class CClockHost : public IMenuHost
{
public:
    void PauseGame(bool) override {}
    void StopSounds(bool) override {}
    bool IsDeviceLost() override { return false; }
    void BeginMenuFrame() override {}
    void EndMenuFrame() override {}
    void DrawCursor() override {}
    void PresentFrame() override {}
    void DrawWaitScreen(int, const char*, bool) override {}
    void WaitForModels() override {}
    void WaitForTextures() override {}
    // Always 1/40 s, the figure a reset frame timer gives, so only the elapsed clock can show how
    // much time really passed.
    float GetFrameTime() override { return 0.025f; }
    float GetElapsedTime() override { return m_fNow; }
    void ResetFrameTimer() override {}
    void SwitchOffLights() override {}
    bool IsLeaveCycle() override { return false; }
    void ClearLeaveCycle() override {}
    void PumpInput() override {}
    void FrameUpkeep(float, float) override {}
    void RenderScene(bool) override {}
    void ShowCursor(bool) override {}
    float m_fNow = 100.0f;
};

TEST_F(UIDialog, TheFadeKeepsTimeAtASlowFrameRate)
{
    CClockHost clock;
    // Saved and restored at the end, so later tests see the global menu host as it was.
    IMenuHost* saved = g_pMenuHost;
    g_pMenuHost = &clock;
    m_Dialog.m_fFrameTime = 0.025f; // what a reset frame timer tells
    m_Dialog.SetScreen(new CFakeScreen(kBox), false);
    m_Dialog.ResetTimer();
    std::vector<std::string> drawn;
    for (int frame = 0; frame < 3; ++frame)
    {
        Log().clear();
        m_Dialog.RenderBackGround();
        drawn.push_back(Log().empty() ? "-" : Log().front().substr(0, 5));
        // Half a second per pass. The first pass alone already exceeds the 0.25 s hidden start, so
        // the second frame renders fully.
        clock.m_fNow += 0.5f; // two frames a second
        Pass();
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"-", "rende", "rende"}));
    g_pMenuHost = saved;
}

TEST_F(UIDialog, MusicPausedWithTimeLeftElseStopped)
{
    // One value above and one below the 7 s line checked below.
    for (float left : {60.0f, 6.9f})
    {
        m_Host.m_fLeft = left;
        CUIDialog dialog;
        dialog.SetScreen(new CFakeScreen(kBox), true);
        Log().clear();
        // Phase 0 on opening and 2 on leaving, as the building and main-menu tests use them.
        dialog.ProcessMusic(0);
        dialog.ProcessMusic(2);
        // With more than 7 s left, the music is paused and later resumed with 2 s fades; with
        // less, it is stopped once instead.
        if (left > 7.0f)
            EXPECT_EQ(Log(), (std::vector<std::string>{"pause 2.0", "resume 2.0"}));
        else
            EXPECT_EQ(Log(), (std::vector<std::string>{"stop 2.0"}));
    }
}

TEST_F(UIDialog, AFullScreenStackKeepsTheScreen)
{
    m_Dialog.SetScreen(new CFakeScreen(kBuilding), false);
    IUI* building = m_Dialog.m_pScreen;
    // Fills every one of the kStackDepth slots; each push must succeed.
    for (int i = 0; i < CUIDialog::kStackDepth; ++i) EXPECT_TRUE(m_Dialog.PushScreen(new CFakeScreen(kBox)));
    auto* extra = new CFakeScreen(kBox);
    // The push past the depth fails, and the caller still owns the screen, hence the delete.
    EXPECT_FALSE(m_Dialog.PushScreen(extra));
    delete extra;
    Pass(CUIDialog::kKeyF10);
    // With no free slot, F10 opens nothing and the stack keeps its depth.
    EXPECT_EQ(m_Dialog.m_pScreen, building) << "no pause screen without room under it";
    EXPECT_EQ(m_Dialog.m_nStack, CUIDialog::kStackDepth);
}

// Organisations by name with one relation between any two.
class CFakeOrgs : public IOrgManager
{
public:
    CGuidKey GetGUID() const override { return CGuidKey(); }
    std::uint32_t GetSize() const override { return sizeof(*this); }
    void SaveToStream(CMemStream&) override {}
    void LoadFromStream(CMemStream&) override {}
    COrganization* CreateOrganization(const char*) override { return nullptr; }
    void InitRelations() override {}
    void ChangePolitic(std::int32_t, std::int32_t, float, bool) override {}
    void RelaxRelations(float) override {}
    void SetRelation(std::int32_t, std::int32_t, float, bool, bool) override {}
    float GetOrgFactor(std::int32_t) override { return 0.5f; }
    bool LoadTable(const char*) override { return true; }
    std::int32_t GetOrgCount() override { return 2; }
    const SOrgRecord* GetRecord(std::int32_t) override { return nullptr; }
    std::int32_t FindByName(const char* name) override
    {
        const std::string n = name;
        // Only these two names resolve, to 0 and 1. Any other name, such as ORG_NOBODY, gives -1,
        // the unknown-organisation case.
        return n == "ORG_PLAYER" ? 0 : n == "ORG_OTHER" ? 1 : -1;
    }
    // One relation for every pair and direction, set by each test.
    float GetRelation(std::int32_t, std::int32_t, bool) override { return m_fRelation; }
    float m_fRelation = 0.0f;
};

constexpr char kTunnel[] = "IGUID_CTunnelUI";

class BaseDialog : public UIDialog
{
protected:
    void SetUp() override
    {
        UIDialog::SetUp();
        // Static for the same reason as the slots in UIDialog::SetUp.
        static std::uint32_t tunnel;
        RegisterClassFactory(&tunnel, MakeScreen<kTunnel>, kTunnel);
        g_pWorld = &m_World;
        // The player's organisation, which makes BASE_2 the player's own building.
        std::strcpy(m_Player.m_szOrg, "ORG_PLAYER");
        m_World.SetPlayerMech(&m_Player);
        // BASE_1 belongs to the other organisation, BASE_2 to the player, and BASE_3 to a name the
        // fake table does not know.
        m_World.CaptureBuilding("ORG_OTHER", "BASE_1");
        m_World.CaptureBuilding("ORG_PLAYER", "BASE_2");
        m_World.CaptureBuilding("ORG_NOBODY", "BASE_3");
        g_MMEngine.m_pOrgManager = &m_Orgs;
        // g_Settings is global, so the volume is saved here and put back in TearDown. The 0.7
        // shows up in the effect-volume log line.
        m_fVolume = g_Settings.SoundVolume;
        g_Settings.SoundVolume = 0.7f;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        g_Settings.SoundVolume = m_fVolume;
        g_MMEngine.m_pOrgManager = nullptr;
        m_World.SetPlayerMech(nullptr);
        g_pWorld = nullptr;
        UIDialog::TearDown();
    }
    // The base music chosen for the building.
    std::string Music(const char* building)
    {
        CUIBaseDialog dialog;
        // A writable 32-byte copy for SetParam, zero-filled so the copied name stays terminated.
        char name[32] = {};
        std::strcpy(name, building);
        dialog.SetParam(name);
        dialog.ChoiceMusic();
        // "-" when no base music was chosen, i.e. the index is negative.
        return dialog.m_nBaseMusic >= 0 ? m_Host.m_Music.GetName(dialog.m_nBaseMusic) : "-";
    }

    CWorld m_World;
    CPlayerMech m_Player;
    CFakeOrgs m_Orgs;
    float m_fVolume = 0.0f;
};

TEST_F(BaseDialog, TheOwnerChoosesTheMusic)
{
    EXPECT_EQ(Music("BASE_2"), "MUS_INT_BASE_OUR") << "the player's own";
    EXPECT_EQ(Music("BASE_3"), "MUS_INT_BASE_NEUTRAL") << "an organisation nobody knows";
    EXPECT_EQ(Music("BASE_9"), "MUS_INT_BASE_NEUTRAL") << "no such building";
    m_Orgs.m_fRelation = -0.34f;
    // Just below -1/3 gives enemy; exactly 1/3 stays neutral; 0.5 counts as friendly and picks the
    // player's own music.
    EXPECT_EQ(Music("BASE_1"), "MUS_INT_BASE_ENEMY");
    m_Orgs.m_fRelation = 1.0f / 3.0f;
    EXPECT_EQ(Music("BASE_1"), "MUS_INT_BASE_NEUTRAL");
    m_Orgs.m_fRelation = 0.5f;
    EXPECT_EQ(Music("BASE_1"), "MUS_INT_BASE_OUR");
}

TEST_F(BaseDialog, AfterEachPieceNinetySecondsOfSilenceThenANewChoice)
{
    CUIBaseDialog dialog;
    dialog.SetScreen(new CFakeScreen(kBuilding), false);
    char name[32] = "BASE_1";
    dialog.SetParam(name);
    // Ids are looked up by name, so the expected lines do not depend on the order the names were
    // registered.
    const std::string neutral = std::to_string(m_Host.m_Music.FindName("MUS_INT_BASE_NEUTRAL"));
    const std::string neutralFx = std::to_string(m_Host.m_Music.FindName("MUS_FX_INT_BASE_NEUTRAL"));
    const std::string enemy = std::to_string(m_Host.m_Music.FindName("MUS_INT_BASE_ENEMY"));
    dialog.ProcessMusic(0);
    // Relation 0 is neutral. Opening stops any old music with a 0.5 s fade, plays the neutral
    // piece with a 10 s fade, sets situation 3, then starts the effect at the 0.7 volume, looping.
    EXPECT_EQ(Log(), (std::vector<std::string>{"stop 0.5", "play " + neutral + " 10.0", "situation 3",
                                               "effect volume 0.7", "effect " + neutralFx + " loop"}));
    // While the piece plays nothing happens; when it has ended, silence.
    Log().clear();
    dialog.ProcessMusic(1);
    EXPECT_TRUE(Log().empty());
    m_Host.m_bBusy = false;
    dialog.ProcessMusic(1);
    dialog.ProcessMusic(1);
    // Two passes after the piece ends still give a single "silence 90".
    EXPECT_EQ(Log(), (std::vector<std::string>{"silence 90"}));
    // The relation changed during the silence: the new choice fades in.
    Log().clear();
    m_Orgs.m_fRelation = -0.5f;
    // Clearing the flag plays the part of the 90 s running out, while busy music is restored for
    // the next piece.
    m_Host.m_bSilence = false;
    m_Host.m_bBusy = true;
    dialog.ProcessMusic(1);
    // The new choice follows the changed relation and fades in over 3 s, without looping.
    EXPECT_EQ(Log(), (std::vector<std::string>{"play " + enemy + " 3.00"}));
    // Leaving stops the effect music that plays, and the music.
    Log().clear();
    dialog.ProcessMusic(2);
    // The neutral effect started on opening is still marked playing, so leaving stops it before
    // stopping the music.
    EXPECT_EQ(Log(), (std::vector<std::string>{"effect stop " + std::to_string(m_Host.m_Music.FindName(
                                                                  "MUS_FX_INT_BASE_NEUTRAL")),
                                               "stop 0.5"}));
}

TEST_F(BaseDialog, LeavingDuringTheSilenceEndsItAndNoSoundVolumeNoEffectMusic)
{
    g_Settings.SoundVolume = 0.0f;
    CUIBaseDialog dialog;
    dialog.SetScreen(new CFakeScreen(kTunnel), false);
    dialog.ProcessMusic(0);
    // With the volume at zero, no log line starting with "effect" appears, i.e. no effect music is
    // set up.
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(), [](const std::string& l) { return l.rfind("effect", 0) == 0; }), 0);
    m_Host.m_bBusy = false;
    dialog.ProcessMusic(1);
    Log().clear();
    dialog.ProcessMusic(2);
    // Leaving during the silence only ends it with "silence 0".
    EXPECT_EQ(Log(), (std::vector<std::string>{"silence 0"}));

    // A building dialog over another screen chooses no music.
    CUIBaseDialog other;
    other.SetScreen(new CFakeScreen(kBox), false);
    Log().clear();
    other.ProcessMusic(0);
    // Over a box screen, phase 0 logs nothing at all.
    EXPECT_TRUE(Log().empty());
}

TEST_F(UIDialog, TheMainMenuPlaysItsMusic)
{
    CUIMainDialog dialog;
    dialog.SetScreen(new CFakeScreen(kMain), false);
    const std::string menu = std::to_string(m_Host.m_Music.FindName("MUS_INT_MENU"));
    dialog.ProcessMusic(0);
    dialog.ProcessMusic(1);
    dialog.ProcessMusic(2);
    // The middle pass logs nothing: the menu piece loops with a 10 s fade, and leaving stops it
    // with a 0.5 s fade.
    EXPECT_EQ(Log(), (std::vector<std::string>{"stop 0.5", "play " + menu + " 10.0 loop", "stop 0.5"}));
}

TEST(BaseLights, SixPointLightsAndATurningSpot)
{
    plat::d3d::SLight lights[7];
    MakeBaseLights(0.0f, lights);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lights[i].Type, plat::d3d::D3DLIGHT_POINT) << i;
    EXPECT_FLOAT_EQ(lights[0].Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(lights[0].Specular.g, 1.25f);
    EXPECT_FLOAT_EQ(lights[0].Ambient.b, 0.2f);
    // Range 300 gives 8 / 90000, about 8.9e-5.
    EXPECT_FLOAT_EQ(lights[0].Attenuation2, 8.0f / (300.0f * 300.0f));
    // Light 2 pulses: sin(2) + 1 at clock 0, red stays strongest.
    const float pulse = std::sin(2.0f) + 1.0f;
    EXPECT_FLOAT_EQ(lights[2].Diffuse.r, pulse);
    EXPECT_FLOAT_EQ(lights[2].Diffuse.g, float(0x3D) / 255.0f * pulse);
    EXPECT_FLOAT_EQ(lights[2].Diffuse.a, 1.0f) << "alpha from the colour";
    // Light 4 varies by only 5%: at clock 0 its factor is 0.05·sin(1) + 1, about 1.042.
    EXPECT_FLOAT_EQ(lights[4].Diffuse.b, float(0xEA) / 255.0f * (0.05f * std::sin(1.0f) + 1.0f));
    EXPECT_FLOAT_EQ(lights[5].Range, 350.0f);
    // Range 350 gives 8 / 122500, about 6.5e-5.
    EXPECT_FLOAT_EQ(lights[5].Attenuation2, 8.0f / (350.0f * 350.0f));
    const plat::d3d::SLight& spot = lights[6];
    EXPECT_EQ(spot.Type, plat::d3d::D3DLIGHT_SPOT);
    EXPECT_FLOAT_EQ(spot.Position.y, 50.0f);
    EXPECT_FLOAT_EQ(spot.Falloff, 4.0f);
    EXPECT_FLOAT_EQ(spot.Phi, 2.98451f);
    EXPECT_NEAR(spot.Theta, 3.14159265f / 2.0f, 1e-6f);
    // sqrt(3)·0.004², about 2.77e-5.
    EXPECT_FLOAT_EQ(spot.Attenuation2, std::sqrt(3.0f) * 0.004f * 0.004f);
    EXPECT_FLOAT_EQ(spot.Ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(spot.Diffuse.g, float(0xA1) / 255.0f * 1.25f);
    EXPECT_NEAR(spot.Direction.y, 1.0f, 1e-6f);
    // A quarter turn later (clock pi / 4) it points along x.
    MakeBaseLights(3.14159265f / 4.0f, lights);
    // Between clock 0 and pi/4 the spot's direction turns from the y axis to the x axis.
    EXPECT_NEAR(lights[6].Direction.x, 1.0f, 1e-6f);
    EXPECT_NEAR(lights[6].Direction.y, 0.0f, 1e-6f);
}

TEST(BaseMusic, RelationThresholds)
{
    struct SCase
    {
        bool own, known;
        float relation;
        const char* music;
    };
    // Owning the building wins even at relation -1, and an unknown owner stays neutral even at +1.
    // Exactly ±1/3 stays neutral, while ±0.34 crosses into friendly or enemy.
    const SCase cases[] = {
        {true, true, -1.0f, "MUS_INT_BASE_OUR"},      {false, false, 1.0f, "MUS_INT_BASE_NEUTRAL"},
        {false, true, 1.0f / 3.0f, "MUS_INT_BASE_NEUTRAL"}, {false, true, -0.34f, "MUS_INT_BASE_ENEMY"},
        {false, true, 0.34f, "MUS_INT_BASE_OUR"},     {false, true, -1.0f / 3.0f, "MUS_INT_BASE_NEUTRAL"},
    };
    for (const SCase& c : cases)
    {
        const SBaseMusic m = ChooseBaseMusic(c.own, c.known, c.relation);
        EXPECT_STREQ(m.music, c.music) << c.relation;
        // Skipping the four letters "MUS_" pairs each piece with its effect, e.g.
        // "MUS_INT_BASE_OUR" with "MUS_FX_INT_BASE_OUR".
        EXPECT_EQ(std::string(m.effect), "MUS_FX_" + std::string(c.music + 4)) << c.relation;
    }
}
} // namespace

// CMenuHost: the application's side of the modal menus (g_pMenuHost and
// g_pDialogHost while the application runs).
//
// While a menu runs, the game's own frame loop is suspended: the host
// pauses the object list and the environment's sounds, stops or purges the
// sounds, draws the game scene behind the menu through the renderer
// (g_pRenderer, when a location is entered), keeps the frame clock, reads
// the input and pumps the window messages, and presents. The waiting
// screen, the dialog's background picture (the thumbnail) and the saved
// games are the application's (m_pApp; without one they do nothing).
//
// Once the program is to end (a TERM, the window's close: the application's
// LoadingClosed, asked without waiting for the pump of a frame), a menu's
// opening waits for no model or texture, shows no waiting screen and keeps
// the cycle's exit, its cycle runs no frame, and no scene is drawn behind
// it: the process ends with the menu.
//
// The looping cockpit warnings stop as a menu opens, and the menus set the
// music's menu states (CMMApp_Music::SetMenuState). In the network game the
// application's exchange runs once a second of the menu
// (CMMApp::RunNetMenuUpkeep).
//
// Threads: main thread.
#pragma once

#include "ui/UI.h"
#include "ui/menu/BaseMenu.h"
#include "ui/menu/UIDialog.h"

class CMMApp;

class CMenuHost : public IMenuHost, public IDialogHost
{
public:
    static constexpr int kWaitSteps = 10;

    // IMenuHost
    void PauseGame(bool pause) override;
    void StopSounds(bool purge) override;
    bool IsDeviceLost() override;
    void BeginMenuFrame() override;
    void EndMenuFrame() override;
    void DrawCursor() override;
    void PresentFrame() override;
    void DrawWaitScreen(int step, const char* caption, bool flag) override;
    void WaitForModels() override;
    void WaitForTextures() override;
    float GetFrameTime() override;
    float GetElapsedTime() override;
    void ResetFrameTimer() override;
    void SwitchOffLights() override;
    bool IsLeaveCycle() override;
    void ClearLeaveCycle() override;
    void PumpInput() override;
    void FrameUpkeep(float t, float frameTime) override;
    void RenderScene(bool overlay) override;
    // The scene as RenderScene draws it, with the world's clock and weather
    // left where they stand: a save's picture is taken of the moment saved.
    void DrawScene(bool overlay);
    void ShowCursor(bool show) override;
    // The console line's commands on the entered location (nothing without
    // one): GO puts the player's glider 20 above the live glider of the
    // world's mech of that id or name; JUMP TO makes the building of that
    // game id the world engine's current building and puts the player in
    // it, so that the building host lets the glider out at its exit on the
    // next frame (there is no building menu to leave yet).
    void GoToMechanoid(const char* name) override;
    void JumpToBuilding(const char* gameId) override;

    // IDialogHost
    // The thumbnail from the back buffer.
    void FreezeBackground() override;
    // The game in play saved aside, the saved game checked and its header
    // read (the game preparation reads the rest); a refused one is told to
    // the player.
    void LoadGame(const char* file) override;
    // A save that failed is told to the player.
    void SaveGame(const char* file, const char* caption, bool inBuilding, const char* building) override;
    // The screen's answer when it chooses saved games (ScreenRequests.h).
    bool GetChosenSave(IUI* screen, std::string* caption, std::string* file) override;
    // The pause menu keeps no note of where it was opened: it differs from
    // the main menu by its pause flag alone, and nothing would read one.
    void SetOpenedFromBuilding(IUI*) override {}
    // A screen with a popup open keeps Escape and F10 to itself.
    bool IsScreenBusy(IUI* screen) override { return screen && screen->IsBusy(); }
    // The application's music by situation (the menu states 3 and 4); the
    // host's own value without an application.
    int GetMusicSituation() override;
    void SetMusicSituation(int situation) override;
    float GetMusicTimeLeft() override;
    IMusicManager* GetMusicManager() override;
    IMusic* GetMusicObject(int id) override;
    void SetSilence(float seconds) override;
    bool IsSilence() override;
    bool IsMusicBusy() override;

    CMMApp* m_pApp = nullptr;
    int m_nMusicSituation = 0;

private:
    // The program is to end (see above); false without an application.
    bool ProgramEnds();
};

extern CMenuHost g_MenuHost;

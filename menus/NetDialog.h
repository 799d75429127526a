// CNetDialog: the network-game dialog. It sets the network client up on a
// worker thread, lists the servers that answered the search, fetches and
// lists the games of the chosen server, creates a game, and shows the
// network settings and the new-game settings as tables (shown, not read
// back). No menu opens it; the application hosts it in a CUIDialog through
// the screen CNetUI below.
//
// Modes: 0 start (the servers listed or none found), 2 server list shown,
// 3 game list shown, 4 network settings shown, 5 new-game settings shown.
// The action button walks them: 0 -> 4 -> 0, 2 -> 3 (the chosen server's
// games); in mode 5 it creates the game "NewGame" on "net_test.mmp" and,
// once the creation is sent, ends the screen with 1004 (the menu result
// "network game"): nothing waits for an answer. A creation that cannot be
// sent (no host found, one that refuses the connection, or one that went
// away) shows the server list again, which with no host is the row
// "Серверы не найдены..." at the start (mode 0), with the line
// "Не возможно соединится с сервером" under the title; error.log says why.
// In mode 3 (join) it does nothing. Its first frame writes one debug line.
//
// The list holds at most 30 rows, eight of them shown at a time under the
// scroll bar; a longer list of servers or games shows its first 30 and
// says so in one error-log line. A message row ("Инициализация",
// "Серверы не найдены...", "На сервере нет игр" when the server sent no
// list or an abort, "Не возможно соединится с сервером" when it could not
// be connected to) locks the list: it cannot be chosen; it is 20 pixels
// high, or as high as its text's line needs. The title names the list the
// rows stand in: a games list's message row stands under "Список игр"
// while the action ("Список игр") asks the server again. A games list of
// no games is an empty list. A row chosen in an unlocked list becomes the client's
// selected index (the server for the next games list); the settings
// tables are shown, not read back.
//
// What the application calls (the client is g_pNetClient, made at start-up
// by CreateNetClient, net/NetClient.h):
//   CUIDialog dialog;                         // or CUIMainDialog
//   dialog.SetUI(int(g_iCNetUI), false);      // the screen builds the dialog
//   const int result = RunDialog(&dialog, nullptr, 1, 1);
//   // 1004: a game was created: mode 3 with the network map "net_test.mmp"
//   // (g_pNetClient->m_iSelected: the chosen server's row until the server
//   // gives the player an id). 1000: left with Escape.
// Building the screen runs the network start before the dialog's first
// frame: the client's Init and the server search (about 1.3 s with the
// layer's default search), on a worker thread while the caller waits.
// The search again, the games list (its connect waits up to 5 s for a host
// that never accepts, then up to about a second for the list) and the
// creation run the same way. A request to end the program (TERM, the
// desktop's logout) that comes during such a wait gives it up at once
// (CNetConnection::GiveUp): the dialog leaves its list as it is and
// writes no line, and its screen ends at its next pass.
//
// Threads: the dialog lives on the main thread. Only the set-up thread
// procedures run on a worker thread, and only while the main thread waits
// for them in RunSetUpThread; they touch the client alone.
// Ownership: the dialog owns its buttons, scroll bar and rows; the client is
// borrowed (it may be null: the network start then fails).
#pragma once

#include "ui/GroupControl.h"
#include "ui/UI.h"

#include <cstdint>
#include <string>
#include <vector>

class CDialogButton;
class CListRowButton;

// The dialog's texts (code page 1251).
namespace nettext
{
inline constexpr const char* kNewGame = "\xcd\xee\xe2\xe0\xff \xe8\xe3\xf0\xe0"; // Новая игра
inline constexpr const char* kFindServer =
    "\xcf\xee\xe8\xf1\xea \xf1\xe5\xf0\xe2\xe5\xf0\xe0";           // Поиск сервера
inline constexpr const char* kCancel = "\xce\xf2\xec\xe5\xed\xe0"; // Отмена
inline constexpr const char* kNetworkGame = "\xd1\xe5\xf2\xe5\xe2\xe0\xff \xe8\xe3\xf0\xe0"; // Сетевая игра
inline constexpr const char* kNetSettings =
    "\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8 \xf1\xe5\xf2\xe8"; // Настройки сети
inline constexpr const char* kServerList =
    "\xd1\xef\xe8\xf1\xee\xea \xf1\xe5\xf0\xe2\xe5\xf0\xee\xe2"; // Список серверов
inline constexpr const char* kGameList = "\xd1\xef\xe8\xf1\xee\xea \xe8\xe3\xf0"; // Список игр
inline constexpr const char* kJoin = "\xc2 \xe8\xe3\xf0\xf3";                     // В игру
inline constexpr const char* kNetParameters =
    "\xcf\xe0\xf0\xe0\xec\xe5\xf2\xf0\xfb \xf1\xe5\xf2\xe8:"; // Параметры сети:
inline constexpr const char* kNewGameParameters =
    "\xcf\xe0\xf0\xe0\xec\xe5\xf2\xf0\xfb \xed\xee\xe2\xee\xe9 \xe8\xe3\xf0\xfb:"; // Параметры новой игры:
inline constexpr const char* kCreate = "\xd1\xee\xe7\xe4\xe0\xf2\xfc"; // Создать
inline constexpr const char* kOk = "Ok";
inline constexpr const char* kInitialising =
    "\xc8\xed\xe8\xf6\xe8\xe0\xeb\xe8\xe7\xe0\xf6\xe8\xff"; // Инициализация
inline constexpr const char* kInitError =
    "\xc8\xed\xe8\xf6\xe8\xe0\xeb\xe8\xe7\xe0\xf6\xe8\xff.Error"; // Инициализация.Error
inline constexpr const char* kNoServers =
    "\xd1\xe5\xf0\xe2\xe5\xf0\xfb \xed\xe5 \xed\xe0\xe9\xe4\xe5\xed\xfb..."; // Серверы не найдены...
inline constexpr const char* kNoGames =
    "\xcd\xe0 \xf1\xe5\xf0\xe2\xe5\xf0\xe5 \xed\xe5\xf2 \xe8\xe3\xf0"; // На сервере нет игр
// The client's own words when it cannot connect: Не возможно соединится с сервером.
inline constexpr const char* kCannotConnect =
    "\xcd\xe5 \xe2\xee\xe7\xec\xee\xe6\xed\xee \xf1\xee\xe5\xe4\xe8\xed\xe8\xf2\xf1\xff \xf1 "
    "\xf1\xe5\xf0\xe2\xe5\xf0\xee\xec";
inline constexpr const char* kIpAddress = "IP \xe0\xe4\xf0\xe5\xf1";   // IP адрес
inline constexpr const char* kPort = "\xcf\xee\xf0\xf2";               // Порт
inline constexpr const char* kGameName = "\xcd\xe0\xe7\xe2\xe0\xed\xe8\xe5 \xe8\xe3\xf0\xfb"; // Название игры
inline constexpr const char* kMap = "\xca\xe0\xf0\xf2\xe0";                                   // Карта
inline constexpr const char* kPlayers =
    "\xca\xee\xeb\xe8\xf7\xe5\xf1\xf2\xe2\xee \xe8\xe3\xf0\xee\xea\xee\xe2"; // Количество игроков
inline constexpr const char* kDefaultGame = "NewGame";
inline constexpr const char* kNetMap = "net_test.mmp";
inline constexpr const char* kDefaultPort = "2609";
inline constexpr const char* kDefaultPlayers = "16";
} // namespace nettext
class CMMNetClient;
class CScrollControl;

class CNetDialog : public CGroupControl
{
public:
    enum EMode
    {
        kModeStart = 0,
        kModeServers = 2,
        kModeGames = 3,
        kModeNetOptions = 4,
        kModeNewGame = 5,
    };
    enum EButton
    {
        kNewGameButton,
        kFindServerButton,
        kActionButton,
        kCancelButton,
        kButtonCount
    };

    static constexpr int kCmdCancel = 3955;
    static constexpr int kCmdOptions = 3956;
    static constexpr int kCmdFindServer = 3957;
    static constexpr int kCmdNewGame = 3958;
    static constexpr int kCmdAction = 3964;
    static constexpr int kCmdHeader = 61440;
    static constexpr int kCmdFirstRow = 61952;
    static constexpr int kMaxRows = 30;
    static constexpr int kVisibleRows = 8;
    static constexpr int kRowHeight = 38;
    static constexpr int kMessageRowHeight = 20;
    static constexpr int kRowPitch = 45;
    static constexpr int kListTop = 50;
    // The frame's side piece on its left edge (from the frame's left and
    // top), and the rows' left edge clear of it: in line with the header's.
    static constexpr int kSidePieceLeft = 3;
    static constexpr int kSidePieceRight = 8;
    static constexpr int kSidePieceTop = 27;
    static constexpr int kSidePieceBottom = 154;
    static constexpr int kListLeft = 12;
    static constexpr std::uint32_t kFailure = 0x80004005u;
    // RunSetUpThread's result when the program's end gave the wait up.
    static constexpr std::uint32_t kGivenUp = 0x80004004u;
    static constexpr std::uint32_t kBackground = 0x7F194B7F;
    static constexpr std::uint32_t kColumnShade = 0x33CCCCCC;
    static constexpr std::uint32_t kGridColour = 0x26FFFFFF;
    // The smallest frame that holds the eight rows and the buttons.
    static constexpr int kMinWidth = 480;
    // The table's header row's height without a status line.
    static constexpr int kHeaderHeight = 32;
    static constexpr int kMinHeight = 440;
    // The menu result of a created game.
    static constexpr int kResultNetworkGame = 1004;

    explicit CNetDialog(CMMNetClient* client);
    ~CNetDialog() override;

    // Builds the controls over rect and runs the network start.
    void Init(const plat::Rect& rect, IUI* screen) override;
    void OnCommand(int code, int param) override;
    void Render() override;

    void Options();
    void OptionsNewGame();
    void GameList();
    void ServerList();
    // Nothing once the list holds 30 rows.
    void AddItem(const char* left, const char* right);
    // Removes and deletes every row.
    void RefreshList();
    // The set-up thread procedures (param: the dialog): 0, or kFailure.
    static std::uint32_t LoadingThreadNetInit(void* dialog);
    static std::uint32_t LoadingThreadFindServer(void* dialog);

    // The address the server search asks: none and 0 (the default) search
    // the [NET] host, else the local network, on port 2609. The nethost
    // tool's users and the tests give the host's address.
    void SetSearchAddress(const char* host, std::uint32_t port);
    // A set-up thread runs: the network's start, a search, a games list or
    // a game's creation.
    bool IsWaiting() const { return m_bWaiting; }

    int GetMode() const { return m_iMode; }
    int GetRowCount() const { return m_nRows; }
    CListRowButton* GetRow(int index) const;
    int GetSelectedRow() const { return m_iSelectedRow; }
    int GetFirstVisibleRow() const { return m_iFirstVisible; }
    bool IsListLocked() const { return m_bListLocked; }
    std::string GetTitle() const;
    // The line under the title that says why the last step failed (empty
    // while nothing failed); it goes when the list changes.
    std::string GetStatus() const;
    void SetStatus(const char* text);
    // The table's header row: the title and the status line under it.
    const CListRowButton* GetHeader() const { return m_pTable; }
    CDialogButton* GetButton(EButton which) const { return m_pButtons[which]; }
    CScrollControl* GetScroll() const { return m_pScroll; }
    const plat::Rect& GetListRect() const { return m_ListRect; }
    // The title and the action button's caption of a mode.
    static const char* ModeTitle(int mode);
    static const char* ModeActionCaption(int mode);

private:
    // Runs proc on a worker thread (one step above normal priority) and
    // waits for it, the dialog drawn between the polls; its exit code, or
    // kGivenUp when a request to end the program gave the wait up.
    std::uint32_t RunSetUpThread(std::uint32_t (*proc)(void*));
    // One frame of the menu that runs the dialog's screen, presented; none
    // once the program is to end, or before that menu runs (the network's
    // start comes with the screen's making: the last frame shown stays).
    void DrawWaitFrame();
    static std::uint32_t LoadingThreadGamesList(void* dialog);
    static std::uint32_t LoadingThreadCreateGame(void* dialog);
    // The client gave a wait up: its failure is no failure to report.
    bool GivenUp() const;
    std::uint32_t SearchServers();
    void UpdateCaptions();
    void UpdateScroll();
    void CreateGame();
    void SetTitle(const char* text);
    void DrawFrame();
    void DrawGrid();

    CMMNetClient* m_pClient = nullptr;
    int m_iMode = kModeStart;
    CDialogButton* m_pButtons[kButtonCount] = {};
    CListRowButton* m_pTable = nullptr;
    CScrollControl* m_pScroll = nullptr;
    std::uint32_t m_dwBackground = kBackground;
    plat::Rect m_FrameRect{};
    plat::Rect m_ListRect{};
    int m_iSelectedRow = -1;
    int m_iFirstVisible = 0;
    bool m_bListLocked = false;
    CListRowButton* m_Rows[kMaxRows] = {};
    int m_nRows = 0;
    std::string m_sSearchHost;
    std::uint32_t m_nSearchPort = 0;
    bool m_bShown = false;
    bool m_bWaiting = false;
};

// The screen that hosts the network-game dialog over the whole screen's
// middle, on g_pNetClient. Class id "IGUID_CNetUI" (registered by
// RegisterMenusClasses).
class CNetUI : public IUI
{
public:
    CGuidKey GetGUID() const override;
    std::uint32_t GetSize() const override { return sizeof(*this); }
    // Builds the dialog (which runs the network start) as the main group.
    void Init(IGraphicInterface* graphic, IInput* input) override;

    CNetDialog* GetDialog() const { return m_pDialog; }

private:
    CNetDialog* m_pDialog = nullptr;
};

extern std::uint32_t g_iCNetUI;
void RegisterNetUIClass();

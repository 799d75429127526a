#include "menus/NetDialog.h"

#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "net/NetClient.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "ui/markup/PictureButton.h"
#include "ui/markup/ScrollControl.h"
#include "ui/menu/UIDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using plat::Rect;

namespace
{
constexpr int kSheetSpan = 1024;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 26;
constexpr int kScrollWidth = 17;
// The shaded column of the list, from the frame's left edge.
constexpr int kColumnLeft = 3;
constexpr int kColumnRight = 196;
constexpr int kGridPitch = 30;
constexpr int kGridMark = 4;
// The wait after the games list arrived, for the server's follow-up
// messages to come in before the list is shown.
constexpr std::uint32_t kGameListSettle = 100;

struct SButtonSpec
{
    const char* caption;
    int command;
    int picture;
};
// The action button's caption follows the mode (UpdateCaptions).
const SButtonSpec kButtons[CNetDialog::kButtonCount] = {
    {nettext::kNewGame, CNetDialog::kCmdNewGame, 3958},
    {nettext::kFindServer, CNetDialog::kCmdFindServer, 3957},
    {"", CNetDialog::kCmdAction, 3955},
    {nettext::kCancel, CNetDialog::kCmdCancel, 3964},
};
} // namespace

std::uint32_t g_iCNetUI = 0;

CNetDialog::CNetDialog(CMMNetClient* client) : m_pClient(client) {}

CNetDialog::~CNetDialog()
{
    RefreshList();
    for (CDialogButton*& button : m_pButtons)
    {
        RemoveControl(button);
        delete button;
        button = nullptr;
    }
    RemoveControl(m_pTable);
    delete m_pTable;
    RemoveControl(m_pScroll);
    delete m_pScroll;
}

const char* CNetDialog::ModeTitle(int mode)
{
    switch (mode)
    {
    case kModeStart:
        return nettext::kNetworkGame;
    case kModeServers:
        return nettext::kServerList;
    case kModeGames:
        return nettext::kGameList;
    case kModeNetOptions:
        return nettext::kNetParameters;
    case kModeNewGame:
        return nettext::kNewGameParameters;
    default:
        return "";
    }
}

const char* CNetDialog::ModeActionCaption(int mode)
{
    switch (mode)
    {
    case kModeStart:
        return nettext::kNetSettings;
    case kModeServers:
        return nettext::kGameList;
    case kModeGames:
        return nettext::kJoin;
    case kModeNetOptions:
        return nettext::kOk;
    case kModeNewGame:
        return nettext::kCreate;
    default:
        return "";
    }
}

void CNetDialog::SetSearchAddress(const char* host, std::uint32_t port)
{
    m_sSearchHost = host ? host : "";
    m_nSearchPort = port;
}

CListRowButton* CNetDialog::GetRow(int index) const
{
    return index >= 0 && index < m_nRows ? m_Rows[index] : nullptr;
}

std::string CNetDialog::GetTitle() const
{
    return m_pTable ? std::string(m_pTable->GetTitle().GetText()) : std::string();
}

void CNetDialog::SetTitle(const char* text)
{
    if (m_pTable) m_pTable->SetTitle(text);
}

std::string CNetDialog::GetStatus() const
{
    return m_pTable ? std::string(m_pTable->GetSubtitle().GetText()) : std::string();
}

void CNetDialog::SetStatus(const char* text)
{
    if (!m_pTable) return;
    m_pTable->SetSubtitle(text);
    // The header grows to hold the status line under the title, as a
    // message row grows to hold its line.
    Rect& header = m_pTable->m_Rect;
    header.bottom = header.top + kHeaderHeight;
    if (text && *text && m_pScreen && m_pScreen->m_pGraphic)
        header.bottom = std::max(header.bottom, header.top + m_pTable->TextsHeight(m_pScreen->m_pGraphic));
}

void CNetDialog::Init(const Rect& rect, IUI* screen)
{
    CGroupControl::Init(rect, screen);
    m_ClassID = MakeClassKey("CNetDialog", -1);
    m_FrameRect = rect;
    const int right = rect.right - 10;
    // The rows start clear of the frame's side piece, whose picture would
    // lie over their texts' first letters.
    m_ListRect = Rect{rect.left + kListLeft, rect.top + kListTop, right - kButtonWidth - 20 - kScrollWidth,
                      rect.bottom - 24};

    // The buttons in a column at the right; cancel at the bottom.
    for (int i = 0; i < kButtonCount; ++i)
    {
        auto* button = new CDialogButton();
        const int top = i == kCancelButton ? rect.bottom - 14 - kButtonHeight
                                           : rect.top + kListTop + i * (kButtonHeight + 8);
        button->Create(right - kButtonWidth, top, right, top + kButtonHeight, kButtons[i].caption,
                       CButton::kPush, kButtons[i].command);
        button->m_iTextAlign = 2;
        // The normal font: "Поиск сервера" and "Настройки сети" in the
        // second one ran past their buttons.
        button->SetFont(0);
        button->SetPicture(kButtons[i].picture);
        button->m_pScreen = screen;
        AddControlAt(button);
        m_pButtons[i] = button;
    }

    // The bar takes the right edge of an area given from the dialog's
    // corner, and moves with it to the list's top.
    m_pScroll = new CScrollControl();
    m_pScroll->Init(0, 0, m_ListRect.right + 3 + kScrollWidth - rect.left, m_ListRect.bottom - m_ListRect.top,
                    CScrollControl::kVertical, screen);
    AddControl(m_pScroll);
    m_pScroll->Move(0, m_ListRect.top - rect.top);

    // The table's header row: its title is the dialog's.
    m_pTable = new CListRowButton();
    m_pTable->CreateRow(rect.left + kListLeft, rect.top + 12, right - kButtonWidth - 10,
                        rect.top + 12 + kHeaderHeight, kCmdHeader);
    m_pTable->m_pScreen = screen;
    // The status line under the title in the title's small font: in the
    // second font the failure line ran past the header's edge and over
    // the first server's row.
    m_pTable->m_iSubtitleFont = 0;
    AddControlAt(m_pTable);
    SetTitle(nettext::kServerList);

    CGuidKey texture;
    MakeGuidKey(&texture, "TEX_INT_UI1");
    SetUID(texture);

    RefreshList();
    // A message row until the network start has run.
    m_bListLocked = true;
    AddItem("", nettext::kInitialising);

    // Given up, the program ends: the row stays as it is.
    const std::uint32_t started = RunSetUpThread(&CNetDialog::LoadingThreadNetInit);
    if (started == kFailure)
        AddItem(nettext::kInitError, "");
    else if (started != kGivenUp)
        ServerList();
    UpdateCaptions();
}

std::uint32_t CNetDialog::RunSetUpThread(std::uint32_t (*proc)(void*))
{
    plat::Handle thread = plat::CreateThread(proc, this, nullptr);
    if (!thread)
    {
        g_ErrorLog.LogError("CNetDialog: the set-up thread cannot be started");
        return kFailure;
    }
    plat::SetThreadPriority(thread, plat::THREAD_PRIORITY_ABOVE_NORMAL);
    // Polled 1 ms apart, so that the caller may draw in between, and so
    // that a request to end the program (TERM, the desktop's logout) is
    // not kept waiting for a search or a host that never accepts: the
    // client gives the wait up, and the thread ends at once.
    bool givenUp = false;
    m_bWaiting = true;
    while (plat::WaitForSingleObject(thread, 1) == plat::WAIT_TIMEOUT)
    {
        if (!givenUp && m_pClient && plat::IsQuitRequested())
        {
            m_pClient->GiveUp();
            givenUp = true;
        }
        DrawWaitFrame();
    }
    m_bWaiting = false;
    std::uint32_t code = kFailure;
    plat::GetExitCodeThread(thread, &code);
    plat::CloseHandle(thread);
    if (!givenUp) return code;
    m_pClient->Resume();
    return kGivenUp;
}

std::uint32_t CNetDialog::SearchServers()
{
    const char* host = m_sSearchHost.empty() ? nullptr : m_sSearchHost.c_str();
    return plat::Failed(m_pClient->SetHost(host, m_nSearchPort)) ? kFailure : 0u;
}

std::uint32_t CNetDialog::LoadingThreadNetInit(void* param)
{
    auto* self = static_cast<CNetDialog*>(param);
    if (!self->m_pClient || plat::Failed(self->m_pClient->Init()))
    {
        if (!self->GivenUp()) g_ErrorLog.LogError("CNetDialog::LoadingThreadNetInit - Error Net Init");
        return kFailure;
    }
    // The start ends with the search's result: a search that no host
    // answered shows the start's error row too, and "Поиск сервера", shown
    // with it, asks again (where nobody answering reads "Серверы не
    // найдены...").
    return self->SearchServers();
}

std::uint32_t CNetDialog::LoadingThreadFindServer(void* param)
{
    auto* self = static_cast<CNetDialog*>(param);
    if (!self->m_pClient || self->SearchServers() == kFailure)
    {
        if (!self->GivenUp()) g_ErrorLog.LogError("CNetDialog::LoadingThreadFindServer - Error Find Server");
        return kFailure;
    }
    return 0;
}

std::uint32_t CNetDialog::LoadingThreadGamesList(void* param)
{
    return static_cast<CNetDialog*>(param)->m_pClient->GetGamesList() ? 0 : kFailure;
}

std::uint32_t CNetDialog::LoadingThreadCreateGame(void* param)
{
    netmsg::SGameRecord record{};
    std::snprintf(record.text1, sizeof record.text1, "%s", nettext::kDefaultGame);
    std::snprintf(record.text2, sizeof record.text2, "%s", nettext::kNetMap);
    record.tail = 0xFFFFFFFFu;
    return static_cast<CNetDialog*>(param)->m_pClient->CreateGame(record) ? 0 : kFailure;
}

void CNetDialog::DrawWaitFrame()
{
    if (plat::IsQuitRequested() || !g_pMenuHost) return;
    auto* menu = dynamic_cast<CUIDialog*>(CBaseMenu::GetRunning());
    if (menu && menu->m_pScreen == m_pScreen)
    {
        menu->Render();
    }
    else
    {
        // The first network start runs while the screen is being built,
        // before its menu runs: the dialog alone, so that its
        // "initialising" row is seen through the search instead of a
        // frozen picture.
        g_pMenuHost->BeginMenuFrame();
        Render();
        g_pMenuHost->EndMenuFrame();
    }
    g_pMenuHost->PresentFrame();
}

bool CNetDialog::GivenUp() const
{
    return m_pClient && m_pClient->HasGivenUp();
}

void CNetDialog::ServerList()
{
    SetTitle(nettext::kServerList);
    RefreshList();
    const int count = m_pClient ? m_pClient->GetServerCount() : 0;
    if (count == 0)
    {
        m_bListLocked = true;
        AddItem(nettext::kNoServers, "");
        m_iMode = kModeStart;
        return;
    }
    m_iMode = kModeServers;
    m_bListLocked = false;
    for (int i = 0; i < count; ++i)
    {
        const CMMNetClient::SServerEntry& server = m_pClient->GetServer(i);
        AddItem(server.sessionName, server.hostName);
    }
    if (count > kMaxRows)
        g_ErrorLog.LogError("CNetDialog: %d servers answered; the list shows the first %d", count, kMaxRows);
}

void CNetDialog::GameList()
{
    if (!m_pClient || m_pClient->m_iSelected < 0 || m_pClient->m_iSelected >= m_pClient->GetServerCount())
        return;
    SetTitle(nettext::kGameList);
    RefreshList();
    m_bListLocked = false;
    const std::uint32_t listed = RunSetUpThread(&CNetDialog::LoadingThreadGamesList);
    if (listed == kGivenUp) return;
    if (listed != 0)
    {
        // A message row: nothing to choose. A server that could not be
        // reached is not one without games: "На сервере нет игр" there
        // would tell the player something false about a server never
        // asked. The longer line goes in the row's smaller first text,
        // which holds it.
        m_bListLocked = true;
        if (m_pClient->IsConnected())
            AddItem("", nettext::kNoGames);
        else
            AddItem(nettext::kCannotConnect, "");
        // The mode stays the server list's, whose action asks again, and
        // so does its title.
        return;
    }
    plat::Sleep(kGameListSettle);
    m_iMode = kModeGames;
    const int count = m_pClient->GetGameCount();
    for (int i = 0; i < count; ++i)
    {
        const netmsg::SGameRecord& game = m_pClient->GetGame(i);
        AddItem(CMMNetClient::GameText(game, 1).c_str(), CMMNetClient::GameText(game, 2).c_str());
    }
    if (count > kMaxRows)
        g_ErrorLog.LogError("CNetDialog: the server lists %d games; the list shows the first %d", count, kMaxRows);
}

void CNetDialog::Options()
{
    SetTitle(nettext::kNetParameters);
    RefreshList();
    m_bListLocked = false;
    AddItem(nettext::kIpAddress, "");
    AddItem(nettext::kPort, nettext::kDefaultPort);
    m_iMode = kModeNetOptions;
}

void CNetDialog::OptionsNewGame()
{
    SetTitle(nettext::kNewGameParameters);
    RefreshList();
    m_bListLocked = false;
    AddItem(nettext::kGameName, nettext::kDefaultGame);
    AddItem(nettext::kMap, nettext::kNetMap);
    AddItem(nettext::kPlayers, nettext::kDefaultPlayers);
    m_iMode = kModeNewGame;
}

void CNetDialog::CreateGame()
{
    if (!m_pClient)
    {
        // No network: its error row again, at the start.
        RefreshList();
        m_bListLocked = true;
        AddItem(nettext::kInitError, "");
        m_iMode = kModeStart;
        return;
    }
    // The game goes on once the creation is sent: a server need not answer
    // it. One that gives the player an id (0x2007 or 0x2008) is heard as
    // the network game starts, or later in it.
    const std::uint32_t created = RunSetUpThread(&CNetDialog::LoadingThreadCreateGame);
    if (created == kGivenUp) return;
    if (created != 0)
    {
        // No host to create it on (none found, or it went away): the list
        // of hosts again, which says so when there is none, and the
        // dialog back at its start.
        g_ErrorLog.LogError("CNetDialog: the game \"%s\" could not be created", nettext::kDefaultGame);
        ServerList();
        SetStatus(nettext::kCannotConnect);
        return;
    }
    if (m_pScreen) m_pScreen->EndModal(kResultNetworkGame);
}

void CNetDialog::OnCommand(int code, int param)
{
    switch (code)
    {
    case kCmdCancel:
        m_iMode = kModeStart;
        break;
    case kCmdOptions:
        Options();
        break;
    case kCmdFindServer:
        if (RunSetUpThread(&CNetDialog::LoadingThreadFindServer) != kGivenUp) ServerList();
        break;
    case kCmdNewGame:
        OptionsNewGame();
        break;
    case kCmdAction:
        switch (m_iMode)
        {
        case kModeStart:
            Options();
            break;
        case kModeServers:
            GameList();
            break;
        case kModeNetOptions:
            m_iMode = kModeStart;
            break;
        case kModeNewGame:
            CreateGame();
            break;
        default:
            break; // joining is not offered
        }
        break;
    default:
        CGroupControl::OnCommand(code, param);
        break;
    }

    const int row = code - kCmdFirstRow;
    if (!m_bListLocked && row >= 0 && row < m_nRows)
    {
        for (int i = 0; i < m_nRows; ++i)
            m_Rows[i]->SetCheck(i == row);
        m_iSelectedRow = row;
        if (m_pClient) m_pClient->m_iSelected = row;
    }
    UpdateScroll();
    // The buttons follow the mode at once: the screen is not drawn while it
    // fades in, and a click then must meet what the new mode offers.
    UpdateCaptions();
}

void CNetDialog::UpdateScroll()
{
    if (!m_pScroll) return;
    // The bar reports a drag (4149) once, until its owner takes the report:
    // never taken, the first drag scrolled the rows by its first step and no
    // later move of the thumb scrolled them at all.
    m_pScroll->TakePosChanged();
    const int first = std::clamp(m_pScroll->GetPos(), 0, std::max(m_pScroll->GetMax(), 0));
    if (first == m_iFirstVisible) return;
    m_iFirstVisible = first;
    if (m_nRows < kVisibleRows) return;
    for (int i = 0; i < m_nRows; ++i)
    {
        CListRowButton* row = m_Rows[i];
        if (i < first || i >= first + kVisibleRows)
        {
            row->Hide();
            continue;
        }
        const int top = m_ListRect.top + (i - first) * kRowPitch;
        row->Move(0, top - row->m_Rect.top);
        row->m_Rect.bottom = row->m_Rect.top + kRowHeight;
        row->Show();
    }
}

void CNetDialog::AddItem(const char* left, const char* right)
{
    if (m_nRows >= kMaxRows) return;
    const int n = m_nRows;
    const int height = m_bListLocked ? kMessageRowHeight : kRowHeight;
    const int top =
        n == 0 ? m_FrameRect.top + kListTop : m_Rows[n - 1]->m_Rect.bottom + (kRowPitch - kRowHeight);
    auto* row = new CListRowButton();
    row->CreateRow(m_ListRect.left, top, m_ListRect.right, top + height, kCmdFirstRow + n);
    row->m_pScreen = m_pScreen;
    row->SetTitle(left);
    row->SetSubtitle(right);
    row->m_bMessageRow = m_bListLocked;
    // A message row is as tall as its text's line needs: the second font's
    // line is taller than 20 pixels.
    if (m_bListLocked && m_pScreen)
        row->m_Rect.bottom = std::max(row->m_Rect.bottom, top + row->TextsHeight(m_pScreen->m_pGraphic));
    // A message row cannot be chosen.
    row->Enable(!m_bListLocked);
    row->SetUID(GetUID());
    AddControlAt(row);
    m_Rows[m_nRows++] = row;
    if (!m_bListLocked && n == 0)
    {
        m_iSelectedRow = 0;
        row->SetCheck(1);
    }
    if (m_nRows > kVisibleRows && m_pScroll)
    {
        row->Hide();
        m_pScroll->Enable(1);
        m_pScroll->SetMax(m_nRows - kVisibleRows);
        m_pScroll->SetThumbSize((m_FrameRect.bottom - m_FrameRect.top - 74) * kVisibleRows / m_nRows);
    }
}

void CNetDialog::RefreshList()
{
    for (int i = 0; i < m_nRows; ++i)
    {
        RemoveControl(m_Rows[i]);
        delete m_Rows[i];
        m_Rows[i] = nullptr;
    }
    m_nRows = 0;
    // More than the rows go: the chosen row, the scrolled place, the
    // borrowed title and the status line all belonged to the rows removed
    // (a chosen row kept would shade a row that is gone, a scroll kept
    // would hide the new first rows).
    m_iSelectedRow = -1;
    m_iFirstVisible = 0;
    SetStatus("");
    if (m_pScroll)
    {
        m_pScroll->SetMax(0);
        m_pScroll->SetPos(0);
        // Nothing to scroll until a ninth row comes.
        m_pScroll->Enable(0);
    }
}

void CNetDialog::UpdateCaptions()
{
    SetTitle(ModeTitle(m_iMode));
    if (m_pButtons[kActionButton]) m_pButtons[kActionButton]->SetText(ModeActionCaption(m_iMode));
    for (EButton which : {kNewGameButton, kFindServerButton})
    {
        CDialogButton* button = m_pButtons[which];
        if (!button) continue;
        if (m_iMode == kModeStart && !button->IsShown())
            button->Show();
        else if (m_iMode != kModeStart && button->IsShown())
            button->Hide();
    }
}

void CNetDialog::Render()
{
    if (!m_bVisible) return;
    if (!m_bShown)
    {
        m_bShown = true;
        g_ErrorLog.LogDebug("CNetDialog: shown in mode %d with %d rows", m_iMode, m_nRows);
    }
    UpdateCaptions();
    Fill(m_FrameRect, m_dwBackground);
    // The shaded column marks the chosen row.
    if (!m_bListLocked)
    {
        const CListRowButton* row = GetRow(m_iSelectedRow);
        if (row && row->m_bVisible)
            Fill(Rect{m_FrameRect.left + kColumnLeft, row->m_Rect.top, m_FrameRect.left + kColumnRight,
                      row->m_Rect.bottom},
                 kColumnShade);
    }
    DrawFrame();
    DrawGrid();
    CGroupControl::Render();
}

void CNetDialog::DrawFrame()
{
    const int l = m_FrameRect.left, t = m_FrameRect.top, r = m_FrameRect.right, b = m_FrameRect.bottom;
    for (const Rect& line : {Rect{l + 4, t + 13, l + 5, t + 27}, Rect{l + 4, t + 154, l + 5, b - 13},
                             Rect{r - 5, t + 13, r - 4, b - 13}, Rect{l + 13, t + 4, l + 408, t + 5},
                             Rect{l + 13, b - 5, l + 408, b - 4}})
        Fill(line, kWhite);
    IGraphicInterface* graphic = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!graphic) return;
    const CGuidKey uid = GetUID();
    const char* texture = uid.name;
    graphic->SetFade(1.0f);
    // One corner piece, mirrored into the other three corners.
    for (const Rect& corner : {Rect{l + 4, t + 4, l + 13, t + 13}, Rect{l + 4, b - 4, l + 13, b - 13},
                               Rect{r - 4, b - 4, r - 13, b - 13}, Rect{r - 4, t + 4, r - 13, t + 13}})
        DrawSheetPiece(graphic, texture, corner, 831, 753, 831 + kSheetSpan, 753 + kSheetSpan, 0x13);
    DrawSheetPiece(graphic, texture,
                   Rect{l + kSidePieceLeft, t + kSidePieceTop, l + kSidePieceRight, t + kSidePieceBottom},
                   1018, 743, 1018 + kSheetSpan, 743 + kSheetSpan, 11);
}

void CNetDialog::DrawGrid()
{
    const int l = m_FrameRect.left, t = m_FrameRect.top, r = m_FrameRect.right, b = m_FrameRect.bottom;
    const Rect& list = m_ListRect;
    // Over the list a line is only a short mark at each frame edge.
    for (int x = l + 19; x < r - 23; x += kGridPitch)
    {
        if (x >= list.left && x < list.right)
        {
            Fill(Rect{x, t + 4, x + 1, t + 4 + kGridMark}, kGridColour);
            Fill(Rect{x, b - 4 - kGridMark, x + 1, b - 4}, kGridColour);
        }
        else
        {
            Fill(Rect{x, t + 4, x + 1, b - 4}, kGridColour);
        }
    }
    for (int y = t + 19; y < b - 23; y += kGridPitch)
    {
        if (y >= list.top && y < list.bottom)
        {
            Fill(Rect{l + 4, y, l + 4 + kGridMark, y + 1}, kGridColour);
            Fill(Rect{r - 4 - kGridMark, y, r - 4, y + 1}, kGridColour);
        }
        else
        {
            Fill(Rect{l + 4, y, r - 4, y + 1}, kGridColour);
        }
    }
}

// ---- CNetUI

CGuidKey CNetUI::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CNetUI");
}

void CNetUI::Init(IGraphicInterface* graphic, IInput* input)
{
    delete m_pMainGroup;
    IUI::Init(graphic, input);
    const plat::Point size = graphic ? graphic->GetScreenSize() : plat::Point{1024, 768};
    const int width = std::max(CNetDialog::kMinWidth, size.x / 2);
    const int height = std::max(CNetDialog::kMinHeight, size.y * 3 / 5);
    const int left = (size.x - width) / 2, top = (size.y - height) / 2;
    m_pDialog = new CNetDialog(g_pNetClient);
    SetMainGroup(m_pDialog);
    m_pDialog->Init(Rect{left, top, left + width, top + height}, this);
}

namespace
{
IBaseInterface* CreateNetUI()
{
    return new CNetUI();
}
} // namespace

void RegisterNetUIClass()
{
    RegisterClassFactory(&g_iCNetUI, &CreateNetUI, "IGUID_CNetUI");
}

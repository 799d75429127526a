/*
 * Builds and runs the menu screen as the main menu or, with m_bPause set, the pause menu, and
 * registers both with the class factory. Layout makes a new item group from the screen size and
 * fills it with six buttons from one table; a rebuild moves the surviving dialogs over before
 * deleting the old group. OnCommand turns item commands into a modal result, a dialog right of the
 * panel (Select, CloseDialogs, then the new one) or a question from Ask, whose answer comes back
 * as kPopupResult. ProcessMessages runs a pending rebuild before input; Render draws the glow and
 * panel under the group.
 */
#include "menus/MainUI.h"

#include "app/AppClasses.h"
#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "menus/AuthorsDialog.h"
#include "menus/MainMenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/ModsDialog.h"
#include "menus/NewGameGC.h"
#include "menus/OptionControlList.h"
#include "menus/OptionDialog.h"
#include "menus/QueryMessageBox.h"
#include "app/ScreenRequests.h"
#include "ui/GroupControl.h"
#include "ui/UICodes.h"
#include "ui/markup/PictureButton.h"
#include "world/MMEngine.h"

#include <cstdio>
#include <new>

using namespace menus;

std::uint32_t g_iCMainUI = 0;
std::uint32_t g_iCEscUI = 0;

namespace
{
struct SItem
{
    int command;
    const char* caption; // code page 1251
};

// Rows run top to bottom: row i becomes the button whose top is kItemTop + kItemPitch * i, and
// Layout picks this table or kPauseItems by m_bPause.
constexpr SItem kMainItems[CMainUI::kItems] = {
    {CMainUI::kNewGame, "\xcd\xee\xe2\xe0\xff \xe8\xe3\xf0\xe0"},   // Новая игра
    {CMainUI::kLoad, "\xc7\xe0\xe3\xf0\xf3\xe7\xea\xe0"},             // Загрузка
    {CMainUI::kMods, "\xcc\xee\xe4\xfb"},                             // Моды
    {CMainUI::kSettings, "\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8"},     // Настройки
    {CMainUI::kAuthors, "\xc0\xe2\xf2\xee\xf0\xfb"},                  // Авторы
    {CMainUI::kExit, "\xc2\xfb\xf5\xee\xe4"},                         // Выход
};
constexpr SItem kPauseItems[CMainUI::kItems] = {
    {CMainUI::kContinue, "\xcf\xf0\xee\xe4\xee\xeb\xe6\xe8\xf2\xfc"},  // Продолжить
    {CMainUI::kLoad, "\xc7\xe0\xe3\xf0\xf3\xe7\xea\xe0"},              // Загрузка
    {CMainUI::kSave, "\xd1\xee\xf5\xf0\xe0\xed\xe5\xed\xe8\xe5"},      // Сохранение
    {CMainUI::kSettings, "\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8"},      // Настройки
    {CMainUI::kMainMenu, "\xc3\xeb\xe0\xe2\xed\xee\xe5 \xec\xe5\xed\xfe"}, // Главное меню
    {CMainUI::kExit, "\xc2\xfb\xf5\xee\xe4"},                          // Выход
};

// Item rectangles are in the group's coordinates; row 2, for example, spans y 213 to 245, leaving
// 15 pixels between buttons.
constexpr int kItemLeft = 3, kItemRight = 180, kItemTop = 119, kItemHeight = 32, kItemPitch = 47;
// m_Panel is the group grown by this on each side, and the dialog area starts this far past the
// panel's right edge.
constexpr int kPanelMargin = 4;
constexpr int kGlowHalf = 16;
// The panel's picture on the interface sheet.
constexpr int kPanelPictureTop = 357;
constexpr int kPanelTechnique = 0x13;
constexpr std::uint32_t kGroupColours[4] = {0xFF35699E, 0xFF194B7F, 0xFF5094C6, 0xFFFFFFFF};
constexpr plat::Rect kQuestionRect{0, 0, 350, 150};

template <class T> IBaseInterface* CreateObject()
{
    return new (std::nothrow) T();
}

// Unlinks the dialog from the group before destroying it, so the group keeps no pointer to a freed
// control. An empty pointer does nothing, and a null group only destroys.
template <class T> void Drop(CGroupControl* group, std::unique_ptr<T>& dialog)
{
    if (!dialog) return;
    if (group) group->RemoveControl(dialog.get());
    dialog.reset();
}
} // namespace

void RegisterMainMenuClasses()
{
    RegisterClassFactory(&g_iCEscUI, CreateObject<CEscUI>, "IGUID_CEscUI");
    RegisterClassFactory(&g_iCMainUI, CreateObject<CMainUI>, "IGUID_CMainUI");
}

CMainUI::CMainUI(bool pause) : m_bPause(pause) {}

// Dialogs and the question are unlinked while the group still exists, and m_pPopup is cleared
// because the box it could point at is gone.
CMainUI::~CMainUI()
{
    CloseDialogs();
    Drop(m_pMainGroup, m_pQuestion);
    // The group unlinks the items before they go.
    delete m_pMainGroup;
    m_pMainGroup = nullptr;
    m_pPopup = nullptr;
}

CGuidKey CMainUI::GetGUID() const
{
    CGuidKey key;
    // The key follows the pause flag, so CEscUI reports the pause GUID even though it shares this
    // class.
    return *MakeGuidKey(&key, m_bPause ? "IGUID_CEscUI" : "IGUID_CMainUI");
}

void CMainUI::Init(IGraphicInterface* graphic, IInput* input)
{
    XTRACE("CMainUI::Init");
    // The base Init comes first because Layout reads m_pGraphic for the screen size, and uses 1024
    // by 768 when there is none.
    IUI::Init(graphic, input);
    m_iPending = kNoQuestion;
    Layout(false);
}

void CMainUI::Rebuild()
{
    XTRACE("CMainUI::Rebuild");
    Layout(true);
}

void CMainUI::Layout(bool rebuild)
{
    const plat::Point size = m_pGraphic ? m_pGraphic->GetScreenSize() : plat::Point{1024, 768};
    const plat::Point origin = MainMenuOrigin(size.x, size.y);
    const int x = origin.x, y = origin.y;

    auto* group = CreateClassInstanceAs<CGroupControl>(int(g_iIGroupControl));
    if (!group) group = new CGroupControl();
    group->Init(plat::Rect{x, y, x + kGroupWidth, y + kGroupHeight}, this);

    // A rebuild leaves the old group and items behind; an open dialog moves
    // to the new group where it is.
    CGroupControl* old = rebuild ? m_pMainGroup : nullptr;
    // The old items are swapped into this local array so they stay alive until Layout returns,
    // after the old group that links them has been deleted.
    std::array<std::unique_ptr<CMainMenuButton>, kItems> oldItems;
    if (rebuild) oldItems.swap(m_Items);
    // The options dialog was laid out for the old size: it closes below, and
    // its item is not lit on the new group.
    int selectedCommand = m_pSelected ? m_pSelected->m_iCommand : 0;
    if (rebuild && m_pOptions && selectedCommand == kSettings) selectedCommand = 0;
    m_pSelected = nullptr;

    const SItem* items = m_bPause ? kPauseItems : kMainItems;
    for (int i = 0; i < kItems; ++i)
    {
        auto item = std::make_unique<CMainMenuButton>();
        const int top = kItemTop + kItemPitch * i;
        item->Create(kItemLeft, top, kItemRight, top + kItemHeight, items[i].caption, CButton::kPush,
                     items[i].command);
        item->SetPicture(items[i].command);
        // Mods is always enabled. Save is enabled only when the engine's m_bOutsideSave is exactly
        // 1; any other value leaves it disabled.
        if (items[i].command == kMods) item->Enable(1);
        if (items[i].command == kSave) item->Enable(g_MMEngine.m_bOutsideSave == 1 ? 1 : 0);
        if (items[i].command == selectedCommand)
        {
            item->SetOn(true);
            m_pSelected = item.get();
        }
        group->AddControl(item.get());
        m_Items[std::size_t(i)] = std::move(item);
    }
    CGuidKey sheet = TextureKey(kUI1);
    group->SetUID(sheet);
    group->SetStyle(0, 0, kGroupColours[0], kGroupColours[1], kGroupColours[2], kGroupColours[3]);
    // Example: a group origin of (170, 130) gives a panel from (166, 126) to (357, 533), so
    // GetDialogArea starts at x 361.
    m_Panel = plat::Rect{x - kPanelMargin, y - kPanelMargin, x + kGroupWidth + kPanelMargin,
                         y + kGroupHeight + kPanelMargin};

    // Only on a rebuild: the new-game panel and options dialog are destroyed. The save/load
    // screen, credits, mods and question box move with AddControlAt, keeping their rectangles as
    // they are.
    if (old)
    {
        // Cleared because the old items it could point at are destroyed when Layout returns.
        m_pHovered = nullptr;
        Drop(old, m_pNewGame);
        Drop(old, m_pOptions);
        for (CGroupControl* dialog : {m_pSaveLoad.get(), static_cast<CGroupControl*>(m_pAuthors.get()),
                                      static_cast<CGroupControl*>(m_pMods.get())})
            if (dialog)
            {
                old->RemoveControl(dialog);
                group->AddControlAt(dialog);
            }
        if (m_pQuestion)
        {
            old->RemoveControl(m_pQuestion.get());
            group->AddControlAt(m_pQuestion.get());
        }
        delete old;
        m_pMainGroup = nullptr;
    }
    SetMainGroup(group);

    // The new-game panel is made only in the main menu, either on the first layout or when no
    // dialog survived the rebuild. New-game and options were dropped above, so CountDialogs counts
    // only the moved dialogs.
    if (!m_bPause && (!rebuild || CountDialogs() == 0))
    {
        const int w = m_Panel.right - m_Panel.left, h = m_Panel.bottom - m_Panel.top;
        m_pNewGame = std::make_unique<CNewGameGC>();
        // These group coordinates match the dialog area. With the panel 191 by 407, the rectangle
        // runs from (191, -4) to (612, 403); on screen it starts 4 pixels right of the panel and
        // spans its full height.
        m_pNewGame->Init(plat::Rect{w, -kPanelMargin, w + kDialogWidth, h - kPanelMargin}, this);
        group->AddControl(m_pNewGame.get());
    }
    group->Show();
}

bool CMainUI::IsBusy()
{
    return m_pOptions && m_pOptions->m_pKeyList && m_pOptions->m_pKeyList->IsCapturing();
}

// Subtracts the group's top-left from the screen-space dialog area; with no group the origin is
// zero and the area comes back unchanged.
plat::Rect CMainUI::DialogAreaInGroup() const
{
    const plat::Rect area = GetDialogArea();
    const plat::Rect& origin = m_pMainGroup ? m_pMainGroup->m_Rect : plat::Rect{};
    return plat::Rect{area.left - origin.left, area.top - origin.top, area.right - origin.left,
                      area.bottom - origin.top};
}

plat::Rect CMainUI::GetDialogArea() const
{
    const int left = m_Panel.right + kPanelMargin;
    return plat::Rect{left, m_Panel.top, left + kDialogWidth, m_Panel.bottom};
}

int CMainUI::CountDialogs() const
{
    return (m_pSaveLoad ? 1 : 0) + (m_pAuthors ? 1 : 0) + (m_pNewGame ? 1 : 0) + (m_pOptions ? 1 : 0) +
           (m_pMods ? 1 : 0);
}

void CMainUI::SetParameters(const SMenuParameters& parameters)
{
    // Limiting %.*s to the source array's size stops reading at the array's end even without a
    // terminator. snprintf then cuts the text to fit and terminates it, so a 64-character caption
    // keeps its first 63.
    std::snprintf(m_szCaption, sizeof m_szCaption, "%.*s", int(sizeof parameters.caption), parameters.caption);
    std::snprintf(m_szFile, sizeof m_szFile, "%.*s", int(sizeof parameters.file), parameters.file);
}

void CMainUI::SetSaveInfo(const SSaveChoice& choice)
{
    SMenuParameters parameters{};
    std::snprintf(parameters.caption, sizeof parameters.caption, "%.*s", int(sizeof choice.label), choice.label);
    std::snprintf(parameters.file, sizeof parameters.file, "%.*s", int(sizeof choice.file), choice.file);
    SetParameters(parameters);
}

void CMainUI::GetParameters(SMenuParameters& parameters) const
{
    std::snprintf(parameters.caption, sizeof parameters.caption, "%s", m_szCaption);
    std::snprintf(parameters.file, sizeof parameters.file, "%s", m_szFile);
}

bool CMainUI::GetChosenSave(std::string& caption, std::string& file)
{
    if (!m_szFile[0]) return false;
    caption = m_szCaption;
    file = m_szFile;
    return true;
}

// ---- drawing

void CMainUI::DrawGlowFrame()
{
    if (!m_pGraphic) return;
    // The frame's right edge follows the dialog shown. Later checks override earlier ones, so when
    // several are visible the mods dialog wins over options, then credits, save/load and new-game.
    // The credits test m_bShown rather than m_bVisible.
    int right = m_Panel.right;
    if (m_pNewGame && m_pNewGame->m_bVisible) right = m_pNewGame->m_Rect.right;
    if (m_pSaveLoad && m_pSaveLoad->m_bVisible)
        right = m_pSaveLoadPanel ? m_pSaveLoadPanel->GetPanelRect().right : m_pSaveLoad->m_Rect.right;
    if (m_pAuthors && m_pAuthors->m_bShown) right = m_pAuthors->m_Frame.right;
    if (m_pOptions && m_pOptions->m_bVisible) right = m_pOptions->m_Frame.right;
    if (m_pMods && m_pMods->m_bVisible) right = m_pMods->m_Frame.right;
    CGuidKey glow = TextureKey("TEX_INT_EFECTOR_SIDED_GLOW");
    const int cell = GlowCell();
    const int b = kGlowHalf;
    const plat::Rect& p = m_Panel;
    m_pGraphic->SetFade(1.0f);
    // The top and bottom strips run horizontally past both corners, and the two vertical strips
    // (last argument true) overlap them there. Each strip is 32 pixels thick, centred on its edge.
    DrawGlowCell(m_pGraphic, glow, cell, {p.left - b, p.top - b, right + b, p.top + b}, false);
    DrawGlowCell(m_pGraphic, glow, cell, {p.left - b, p.bottom - b, right + b, p.bottom + b}, false);
    DrawGlowCell(m_pGraphic, glow, cell, {p.left - b, p.top - b, p.left + b, p.bottom + b}, true);
    DrawGlowCell(m_pGraphic, glow, cell, {right - b, p.top - b, right + b, p.bottom + b}, true);
}

void CMainUI::Render()
{
    // Drawn first so the panel and controls lie over it. Backgrounds are reset every frame, so a
    // dialog made since the last frame picks them up.
    DrawGlowFrame();
    if (m_pNewGame) m_pNewGame->m_uBackground = kBackground;
    if (m_pAuthors) m_pAuthors->m_uBackground = kBackground;
    if (m_pMods) m_pMods->m_uBackground = kBackground;
    if (m_pOptions) m_pOptions->m_uBackground = kBackground;
    if (m_pSaveLoadPanel) m_pSaveLoadPanel->SetBackground(kBackground);
    if (m_pGraphic)
    {
        FillRect(m_pGraphic, m_Panel, kBackground);
        m_pGraphic->SetFade(1.0f);
        const plat::Rect inner{m_Panel.left + kPanelMargin, m_Panel.top + kPanelMargin,
                               m_Panel.right - kPanelMargin, m_Panel.bottom - kPanelMargin};
        DrawSheetPiece(m_pGraphic, kUI1, inner, 0, kPanelPictureTop, kSheetSize, kPanelPictureTop + kSheetSize,
                       kPanelTechnique);
    }
    IUI::Render();
}

// ---- input and commands

void CMainUI::ProcessMessages()
{
    // Layout destroys the options dialog, so the rebuild runs here, before any control handles
    // input this pass.
    if (m_bRebuildPending)
    {
        m_bRebuildPending = false;
        Rebuild();
    }
    // Escape asks only in the main menu, only while no key is being captured and only when the
    // quit question is not already pending. Returning skips the base input pass for this frame.
    if (!m_bPause && !IsBusy() && m_iPending != kQuitQuestion && m_pInput && m_pInput->IsPressed(kKeyEscape))
    {
        Ask(kQuitQuestion);
        return;
    }
    IUI::ProcessMessages();
}

void CMainUI::OnCommand(int code, int param)
{
    // What the question box passes up while it is being answered is its own.
    if (IsForwardingToPopup()) return;
    IUI::OnCommand(code, param);
    switch (code)
    {
    case uicode::kPopupResult:
        // A param of 1 is OK and ends the screen for the quit or main-menu question. An OK with
        // neither pending goes once to the save/load screen; m_bForwarding makes a kPopupResult
        // that the screen sends back up during that call fall through. Any other param clears the
        // pending question.
        if (param != 1)
            m_iPending = kNoQuestion;
        else if (m_iPending == kQuitQuestion)
            EndModal(kResultQuit);
        else if (m_iPending == kMainMenuQuestion)
            EndModal(kResultMainMenu);
        else if (m_pSaveLoad && !m_bForwarding)
        {
            // Once: what the panel passes up again is not sent back to it.
            m_bForwarding = true;
            m_pSaveLoad->OnCommand(uicode::kPopupResult, 1);
            m_bForwarding = false;
        }
        return;
    // The box is dropped only once it has been answered and is no longer the screen's popup; a box
    // still shown stays linked.
    case uicode::kPopupRemoved:
        // The box the screen has just taken off, once answered.
        if (m_pQuestion && m_pQuestion->GetResult() != 0 && m_pPopup != m_pQuestion.get())
            Drop(m_pMainGroup, m_pQuestion);
        return;
    case kNewGame:
        if (!m_bPause) EndModal(kResultNewGame);
        return;
    case kContinue:
        if (m_bPause) EndModal(kResultContinue);
        return;
    case kLoad:
        OpenSaveLoad(false, FindItem(code));
        return;
    case kSave:
        OpenSaveLoad(true, FindItem(code));
        return;
    case kAuthors:
        OpenAuthors(FindItem(code));
        return;
    case kSettings:
        OpenOptions(FindItem(code));
        return;
    case kMods:
        if (!m_bPause) OpenMods(FindItem(code));
        return;
    case kMainMenu:
        Ask(kMainMenuQuestion);
        return;
    case kExit:
        Ask(kQuitQuestion);
        return;
    default:
        return;
    }
}

CMainMenuButton* CMainUI::FindItem(int command) const
{
    for (const auto& item : m_Items)
        if (item && item->m_iCommand == command) return item.get();
    return nullptr;
}

int CMainUI::GetHoveredItem() const
{
    for (int i = 0; i < kItems; ++i)
        if (m_Items[std::size_t(i)] && m_Items[std::size_t(i)]->m_bHovered) return i;
    return -1;
}

void CMainUI::HighlightItem(int n, bool on)
{
    // Out-of-range or empty rows are ignored; kMouseOver goes to the button after its hover flag
    // is set.
    if (n < 0 || n >= kItems || !m_Items[std::size_t(n)]) return;
    CMainMenuButton& item = *m_Items[std::size_t(n)];
    item.m_bHovered = on ? 1 : 0;
    item.OnCommand(uicode::kMouseOver, 0);
}

void CMainUI::Ask(int pending)
{
    XTRACE("CMainUI::Ask");
    if (!m_pMainGroup) return;
    // A box still shown (the other question) goes first.
    if (m_pQuestion)
    {
        if (m_pPopup == m_pQuestion.get()) SetPopup(nullptr);
        Drop(m_pMainGroup, m_pQuestion);
    }
    m_iPending = pending;
    const bool quit = pending == kQuitQuestion;
    // The two lines come from text keys picked by the question, and the caption is the first key's
    // name.
    const char* first = quit ? "INT_QUIT_CONFIRM1" : "INT_QUIT_CONFIRM3";
    const char* second = quit ? "INT_QUIT_CONFIRM2" : "INT_QUIT_CONFIRM4";
    m_pQuestion = std::make_unique<CQueryMessageBox>();
    m_pQuestion->Init(kQuestionRect, this,
                      CQueryMessageBox::kFlagOK | CQueryMessageBox::kFlagCancel | CQueryMessageBox::kFlagCentreScreen);
    m_pQuestion->AddLine(TextOf(first).c_str());
    m_pQuestion->AddLine(TextOf(second).c_str());
    m_pQuestion->SetCaption(NameOf(first).c_str());
    m_pMainGroup->AddControl(m_pQuestion.get());
    SetPopup(m_pQuestion.get());
}

void CMainUI::Select(CMainMenuButton* item)
{
    if (m_pSelected) m_pSelected->SetOn(false);
    m_pSelected = item;
    if (item) item->SetOn(true);
}

void CMainUI::CloseDialogs()
{
    // The save/load screen is removed by hand rather than with Drop, because m_pSaveLoadPanel
    // views the same object and must be cleared with it.
    if (m_pSaveLoad)
    {
        if (m_pMainGroup) m_pMainGroup->RemoveControl(m_pSaveLoad.get());
        m_pSaveLoadPanel = nullptr;
        m_pSaveLoad.reset();
    }
    Drop(m_pMainGroup, m_pAuthors);
    Drop(m_pMainGroup, m_pNewGame);
    Drop(m_pMainGroup, m_pOptions);
    Drop(m_pMainGroup, m_pMods);
}

void CMainUI::ShowDialog(CGroupControl* dialog)
{
    m_pMainGroup->AddControl(dialog);
    m_pMainGroup->Show();
}

void CMainUI::OpenSaveLoad(bool save, CMainMenuButton* item)
{
    XTRACE("CMainUI::OpenSaveLoad");
    // A disabled item opens nothing, for example Save while m_bOutsideSave is not 1.
    if (!m_pMainGroup || (item && !item->m_bEnabled)) return;
    const int index = FindClassIndex(ISaveLoadPanel::kClassId);
    IBaseInterface* object = index >= 0 ? CreateClassInstance(index) : nullptr;
    auto* group = dynamic_cast<CGroupControl*>(object);
    auto* panel = dynamic_cast<ISaveLoadPanel*>(object);
    // The class must be both a group and a save/load panel. Otherwise the object is deleted and
    // logged, and the selection and open dialog stay as they were, because Select and CloseDialogs
    // come after this check.
    if (!group || !panel)
    {
        delete object;
        g_ErrorLog.LogDebug("CMainUI: the save/load screen (%s) is not available; nothing opens",
                            ISaveLoadPanel::kClassId);
        return;
    }
    Select(item);
    CloseDialogs();
    m_pSaveLoad.reset(group);
    m_pSaveLoadPanel = panel;
    const int width = m_Panel.right - m_Panel.left;
    panel->Init(plat::Rect{width, m_Panel.top, width + kDialogWidth, m_Panel.bottom}, save, this);
    // Its frame is the dialog area in screen coordinates: the group takes
    // it where it is, without moving it by the group's origin.
    panel->SetPanelRect(GetDialogArea());
    m_pMainGroup->AddControlAt(group);
    m_pMainGroup->Show();
}

void CMainUI::OpenAuthors(CMainMenuButton* item)
{
    XTRACE("CMainUI::OpenAuthors");
    if (!m_pMainGroup) return;
    // Each open lights its item, closes whatever dialog is open, then creates and shows the new
    // one, so at most one dialog exists.
    Select(item);
    CloseDialogs();
    m_pAuthors = std::make_unique<CAuthorsDialog>();
    m_pAuthors->Init(GetDialogArea(), this);
    ShowDialog(m_pAuthors.get());
}

void CMainUI::OpenOptions(CMainMenuButton* item)
{
    XTRACE("CMainUI::OpenOptions");
    if (!m_pMainGroup) return;
    Select(item);
    CloseDialogs();
    m_pOptions = std::make_unique<COptionDialog>();
    m_pOptions->Init(DialogAreaInGroup(), this);
    ShowDialog(m_pOptions.get());
}

void CMainUI::OpenMods(CMainMenuButton* item)
{
    XTRACE("CMainUI::OpenMods");
    if (!m_pMainGroup) return;
    Select(item);
    CloseDialogs();
    m_pMods = std::make_unique<CModsDialog>();
    m_pMods->Init(DialogAreaInGroup(), this);
    ShowDialog(m_pMods.get());
}

/*
 * Builds the options dialog and moves settings between its controls, the block m_Settings, the
 * config files and the options target. Init creates five page tabs, three buttons and every page's
 * controls, hides them and loads "cfg.ini", whose values SetParams pushes into the controls. A tab
 * command shows only that page's controls. Apply reads the controls back with GetParams, saves,
 * hands graphics changes and game settings to the target and saves again. Cancel reloads the file
 * and hides the dialog, and Defaults reads "default.ini" for the page on show. m_Settings is the
 * shared state: GetParams runs before each write or apply, and SetParams after each read.
 */
#include "menus/OptionDialog.h"

#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "foundation/ModelQuality.h"
#include "foundation/Graphic.h"
#include "foundation/Settings.h"
#include "graphics/GraphicInterface.h"
#include "menus/DialogButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "menus/OptionControlList.h"
#include "menus/OptionControls.h"
#include "menus/QueryMessageBox.h"
#include "ui/UI.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace menus;
using namespace options;

namespace
{
// The file loaded at Init and on Cancel and written on Apply; the defaults file is only read, by
// the Defaults button.
constexpr const char* kConfigFile = "cfg.ini";
constexpr const char* kDefaultsFile = "default.ini";
// Spacing in pixels of the background grid lines that Render draws.
constexpr int kGrid = 30;
// The frame's corner and the left edge's side piece on the sheet.
constexpr int kCornerX = 831, kCornerY = 753;
constexpr int kSideX = 1018, kSideY = 743;

// A tab's command id, which is also its picture id (Init passes it to SetPicture), and its width
// in pixels.
struct STab
{
    int command;
    int width;
};
// In screen order; the page index is the position here.
constexpr STab kTabs[kPageCount] = {
    {COptionDialog::kTabGraphics, 77}, {COptionDialog::kTabSound, 62}, {COptionDialog::kTabControls, 74},
    {COptionDialog::kTabKeys, 84},     {COptionDialog::kTabGame, 63},
};
// The tabs span y 20 to 42 and run right from x 210, each kTabGap past the last: the second starts
// at 210 + 77 + kTabGap.
constexpr int kTabTop = 20, kTabBottom = 42, kFirstTabLeft = 210;

// A caption: the entry's name, or its text when it has none.
std::string Caption(const char* suffix)
{
    // For example, "TEXT_RESOLUTION" looks up "INT_OPTIONS_TEXT_RESOLUTION".
    return NameOrText((std::string("INT_OPTIONS_") + suffix).c_str());
}

// The index in kTabs is the page number; -1 for a command that is no tab, which OnCommand uses to
// tell tabs from buttons.
int PageOfTab(int command)
{
    for (int i = 0; i < kPageCount; ++i)
        if (kTabs[i].command == command) return i;
    return -1;
}
} // namespace

COptionDialog::COptionDialog()
{
    m_ClassID = MakeClassKey("COptionDialog", -1);
}

COptionDialog::~COptionDialog()
{
    // The box is taken off the screen's popup slot and its parent before its unique_ptr frees it,
    // so neither keeps a pointer to the freed box.
    if (m_pMessage)
    {
        if (m_pScreen && m_pScreen->m_pPopup == m_pMessage.get()) m_pScreen->SetPopup(nullptr);
        if (m_pMessage->m_pParent) m_pMessage->m_pParent->RemoveControl(m_pMessage.get());
    }
    // The group unlinks its children; they go with their owners below.
    while (m_pFirst)
        RemoveControl(m_pFirst->control);
}

// The group links the control as a child while m_Controls owns it, so it lives as long as the
// dialog; the raw pointer fills the member fields.
template <class T> T* COptionDialog::Own(std::unique_ptr<T> control)
{
    T* raw = control.get();
    AddControl(raw);
    m_Controls.push_back(std::move(control));
    return raw;
}

void COptionDialog::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("COptionDialog::Init");
    // The group gets an empty rectangle; the dialog's own frame lives in m_Frame and m_Inner. A
    // rect of 0,0,600,400 gives an inner rect of 19,46,585,350.
    CGroupControl::Init(plat::Rect{}, screen);
    m_ClassID = MakeClassKey("COptionDialog", -1);
    m_Frame = rect;
    m_Inner = plat::Rect{rect.left + 19, rect.top + 46, rect.right - 15, rect.bottom - 50};
    IOptionsTarget* target = GetOptionsTarget();

    // The tabs, in screen order; added graphics, sound, game, controls, keys.
    int left = kFirstTabLeft;
    for (int i = 0; i < kPageCount; ++i)
    {
        auto tab = std::make_unique<COptionTabButton>();
        tab->Create(left, kTabTop, left + kTabs[i].width, kTabBottom, "", CButton::kPush, kTabs[i].command);
        tab->SetPicture(kTabs[i].command);
        tab->SetFont(0);
        // Only the graphics tab starts lit, matching m_iPage below.
        tab->m_bSelected = i == kPageGraphics;
        left += kTabs[i].width + kTabGap;
        m_Tabs[std::size_t(i)] = std::move(tab);
    }
    for (int page : {kPageGraphics, kPageSound, kPageGame, kPageControls, kPageKeys})
        AddControl(m_Tabs[std::size_t(page)].get());
    m_iPage = kPageGraphics;

    // Defaults, Apply and Cancel; each command id doubles as the button's picture id, and
    // m_Buttons owns them.
    const struct
    {
        int command;
        plat::Rect rect;
    } buttons[3] = {{kDefaults, {210, 360, 339, 385}}, {kApply, {370, 360, 465, 385}}, {kCancel, {495, 360, 590, 385}}};
    for (int i = 0; i < 3; ++i)
    {
        auto button = std::make_unique<CDialogButton>();
        const plat::Rect& r = buttons[i].rect;
        button->Create(r.left, r.top, r.right, r.bottom, "", CButton::kPush, buttons[i].command);
        button->SetPicture(buttons[i].command);
        button->Enable(1);
        AddControl(button.get());
        m_Buttons[std::size_t(i)] = std::move(button);
    }

    // Each helper creates a control, gives it its caption and hands it to Own.
    auto combo = [this](plat::Rect r, const char* caption)
    {
        auto c = std::make_unique<COptionComboBox>();
        c->Create(r.left, r.top, r.right, r.bottom, Caption(caption).c_str());
        return Own(std::move(c));
    };
    auto slider = [this](plat::Rect r, const char* caption, int minimum, int maximum)
    {
        auto s = std::make_unique<COptionTrackBar>();
        s->Create(r.left, r.top, r.right, r.bottom, minimum, maximum);
        s->m_sCaption = Caption(caption).c_str();
        return Own(std::move(s));
    };
    auto check = [this](plat::Rect r, const char* caption)
    {
        auto c = std::make_unique<COptionCheckBox>();
        c->Create(r.left, r.top, r.right, r.bottom, Caption(caption).c_str());
        return Own(std::move(c));
    };
    // Three entries, so a quality box's selection runs 0 to 2.
    auto qualities = [](COptionComboBox* box)
    {
        for (const char* item : {"TEXT_LOW", "TEXT_MEDIUM", "TEXT_HIGHT"})
            box->AddString(Caption(item).c_str());
    };

    // Graphics.
    m_pResolution = combo({425, 80, 575, 101}, "TEXT_RESOLUTION");
    // Only the modes FilterModes keeps are offered.
    m_Modes = FilterModes(target->GetDisplayModes());
    {
        // The size the game runs at is always offered, in its place by size:
        // a window need not have a size the display lists, and without it
        // the list would show another mode, which apply would then switch to
        // although the player chose nothing.
        const IOptionsTarget::SGraphics now = target->GetGraphics();
        const SMode running{now.width, now.height};
        const auto same = [&](const SMode& m)
        { return m.width == running.width && m.height == running.height; };
        // The running size is added when it is a real size, or when nothing else is listed. Placed
        // before the first larger mode: with 800x600 and 1024x768 listed, a window of 1000x700
        // goes between them.
        if ((running.width > 0 && running.height > 0) || m_Modes.empty())
            if (std::none_of(m_Modes.begin(), m_Modes.end(), same))
            {
                const auto larger = [&](const SMode& m) {
                    return m.width > running.width || (m.width == running.width && m.height > running.height);
                };
                m_Modes.insert(std::find_if(m_Modes.begin(), m_Modes.end(), larger), running);
            }
    }
    for (const SMode& mode : m_Modes)
    {
        char text[32];
        // For example "1024x768". The list's index equals the index in m_Modes, which SetParams
        // and GetParams rely on.
        std::snprintf(text, sizeof text, "%dx%d", mode.width, mode.height);
        m_pResolution->AddString(text);
    }
    m_pVisibility = slider({425, 120, 570, 138}, "TEXT_VISIBILITY", 0, 4);
    m_pTextureQuality = combo({425, 160, 575, 181}, "TEXT_QUALITY_TEX");
    qualities(m_pTextureQuality);
    m_pModelQuality = combo({425, 200, 575, 221}, "TEXT_QUALITY_MOD");
    qualities(m_pModelQuality);
    m_pFilterType = combo({425, 240, 575, 261}, "TEXT_FILTERTYPE");
    for (const char* item : {"TEXT_BILINEAR", "TEXT_TRILINEAR", "TEXT_ANISOTROP"})
        m_pFilterType->AddString(Caption(item).c_str());
    // At least 1, so the slider has a range even when the target reports no anisotropy.
    m_pFilterValue = slider({425, 280, 570, 298}, "TEXT_FILTERVALUE", 0, std::max(1, target->GetMaxAnisotropy()));
    m_pReflection = check({425, 310, 555, 330}, "TEXT_REFLECTION");
    // Sound.
    m_pMusicVolume = slider({445, 90, 575, 108}, "TEXT_VOL_MUSIC", 0, 100);
    m_pSoundVolume = slider({445, 130, 575, 148}, "TEXT_VOL_SOUND", 0, 100);
    m_pPlayerFade = slider({445, 170, 575, 188}, "TEXT_PLAYER_FADE", 0, 100);
    // SetValue clamps, so a stored count below 8 shows as 8.
    m_pSoundSources = slider({445, 240, 575, 258}, "TEXT_MAX_SND_SRC", 8, 100);
    m_pHardwareSound = check({445, 270, 575, 290}, "TEXT_HARDWARESND");
    // Controls.
    m_pInvertMouse = check({450, 120, 580, 140}, "TEXT_INV_MOUSE");
    // The sensitivities show 0 to 9 and are stored as 1 to 10: SetParams subtracts one and
    // GetParams adds it back.
    m_pMouseSensitivity = slider({450, 170, 580, 188}, "TEXT_SENSITIVITY", 0, 9);
    m_pJoystick = check({450, 200, 580, 220}, "TEXT_JOYSTICK");
    m_pJoystickSensitivity = slider({450, 250, 580, 268}, "TEXT_SENSJOY", 0, 9);
    m_pForceFeedback = check({450, 280, 580, 300}, "TEXT_FEEDBACK");
    // Keys.
    {
        auto list = std::make_unique<COptionControlList>();
        list->Create(plat::Rect{211, 48, 581, 346}, screen);
        list->FillCaptions();
        m_pKeyList = Own(std::move(list));
    }
    // Game.
    m_pDifficulty = combo({430, 140, 560, 161}, "TEXT_GAMEDIFFIC");
    for (const char* item : {"TEXT_EASY", "TEXT_NORMAL", "TEXT_HARD"})
        m_pDifficulty->AddString(Caption(item).c_str());
    m_pAutoRotate = check({470, 180, 600, 200}, "TEXT_AUTOROTATE");
    m_pAutoFire = check({470, 260, 600, 280}, "TEXT_AUTOPRICEL");
    m_pCenterFire = check({470, 220, 600, 240}, "TEXT_CENTERFIRE");

    // The controls stay hidden until Show, which shows only the current page; LoadParams then
    // fills them from the config file.
    SetUID(TextureKey(kUI1));
    HideControls();
    LoadParams(kConfigFile);
}

// Keeps X8R8G8B8 modes at least kMinModeHeight tall. A size equal to the last kept mode's is
// dropped, so runs of one size collapse to one entry, while equal sizes that are not adjacent
// stay.
std::vector<COptionDialog::SMode> COptionDialog::FilterModes(const std::vector<IOptionsTarget::SMode>& modes)
{
    std::vector<SMode> out;
    const IOptionsTarget::SMode* previous = nullptr;
    for (const IOptionsTarget::SMode& m : modes)
    {
        if (m.format != kFormatX8R8G8B8 || m.height < kMinModeHeight) continue;
        if (!previous || previous->width != m.width || previous->height != m.height)
            out.push_back(SMode{m.width, m.height});
        previous = &m;
    }
    return out;
}

// Every page's controls, for HideControls; it skips null entries.
std::vector<CControl*> COptionDialog::PageControls() const
{
    return {m_pResolution,   m_pVisibility,    m_pTextureQuality, m_pModelQuality,        m_pFilterType,
            m_pFilterValue,  m_pReflection,    m_pMusicVolume,    m_pSoundVolume,         m_pPlayerFade,
            m_pSoundSources, m_pHardwareSound, m_pInvertMouse,    m_pMouseSensitivity,    m_pJoystick,
            m_pJoystickSensitivity, m_pForceFeedback, m_pKeyList, m_pDifficulty, m_pAutoRotate,
            m_pAutoFire,     m_pCenterFire};
}

// The button with that command, or null if there is none.
CDialogButton* COptionDialog::GetButton(int command) const
{
    for (const auto& button : m_Buttons)
        if (button && button->m_iCommand == command) return button.get();
    return nullptr;
}

// ---- pages

void COptionDialog::HideControls()
{
    for (CControl* control : PageControls())
        if (control) control->Hide();
}

void COptionDialog::GraphOptions()
{
    // Each page method hides every page control, then shows its own.
    HideControls();
    for (CControl* c : std::initializer_list<CControl*>{m_pResolution, m_pVisibility, m_pTextureQuality,
                                                        m_pModelQuality, m_pFilterType, m_pFilterValue,
                                                        m_pReflection})
        c->Show();
}

void COptionDialog::SoundOptions()
{
    HideControls();
    for (CControl* c : std::initializer_list<CControl*>{m_pMusicVolume, m_pSoundVolume, m_pPlayerFade,
                                                        m_pSoundSources, m_pHardwareSound})
        c->Show();
}

void COptionDialog::Options()
{
    HideControls();
    for (CControl* c : std::initializer_list<CControl*>{m_pMouseSensitivity, m_pInvertMouse, m_pJoystick,
                                                        m_pJoystickSensitivity})
        c->Show();
    // The force-feedback box shows only when the target reports a device.
    if (GetOptionsTarget()->HasForceFeedback()) m_pForceFeedback->Show();
}

void COptionDialog::KeyOptions()
{
    HideControls();
    m_pKeyList->Show();
}

void COptionDialog::GameOptions()
{
    HideControls();
    for (CControl* c : std::initializer_list<CControl*>{m_pDifficulty, m_pAutoRotate, m_pCenterFire})
        c->Show();
}

void COptionDialog::ShowPage(int page)
{
    // An unknown page leaves the controls as they are.
    switch (page)
    {
    case kPageGraphics: GraphOptions(); break;
    case kPageSound: SoundOptions(); break;
    case kPageControls: Options(); break;
    case kPageKeys: KeyOptions(); break;
    case kPageGame: GameOptions(); break;
    default: break;
    }
}

void COptionDialog::SelectTab(int page)
{
    // ShowPage does not set m_iPage, so both calls are needed for the dialog to remember the page
    // and light its tab.
    m_iPage = page;
    for (int i = 0; i < kPageCount; ++i)
        m_Tabs[std::size_t(i)]->m_bSelected = i == page;
}

void COptionDialog::Show()
{
    // ShowPage then leaves only the current page's controls visible.
    CGroupControl::Show();
    ShowPage(m_iPage);
}

void COptionDialog::Move(int dx, int dy)
{
    // The frame rectangles are no child controls, so they are moved by hand along with the group's
    // move.
    CGroupControl::Move(dx, dy);
    for (plat::Rect* r : {&m_Frame, &m_Inner})
    {
        r->left += dx;
        r->right += dx;
        r->top += dy;
        r->bottom += dy;
    }
}

// ---- commands

void COptionDialog::OnCommand(int code, int)
{
    const int page = PageOfTab(code);
    if (page >= 0)
    {
        // A click on the page already shown does nothing and plays no sound.
        if (page == m_iPage) return;
        PlaySound("SND_I_FOLDER_MIN");
        ShowPage(page);
        SelectTab(page);
        return;
    }
    switch (code)
    {
    case kApply:
        // Saved first, and again at the apply's end (after the input device
        // took the new joystick flag): an apply stopped in the display's
        // reset keeps the chosen settings in the file all the same.
        SaveParams(kConfigFile);
        ApplyParams();
        return;
    case kCancel:
        // Reloading the file drops every unsaved edit before the dialog hides.
        CancelChanges();
        return;
    case kDefaults:
        LoadDefaults(kDefaultsFile);
        return;
    default:
        // Nothing goes on to the menu.
        return;
    }
}

// ---- the settings block and the controls

void COptionDialog::SetParams()
{
    SOptionSettings& s = m_Settings;
    // The size is chosen from the file's size, then the running size, then the first listed mode.
    // With a file of 0 x 0 and 1280x720 running at index 2, selection 2 is shown and the settings
    // take 1280 x 720. With nothing listed, selection stays 0 and the settings keep their size.
    m_pResolution->SetSelection(0);
    auto select = [&](int width, int height)
    {
        for (std::size_t i = 0; i < m_Modes.size(); ++i)
            if (m_Modes[i].width == width && m_Modes[i].height == height)
            {
                m_pResolution->SetSelection(int(i));
                s.ScreenWidth = width;
                s.ScreenHeight = height;
                return true;
            }
        return false;
    };
    bool found = select(s.ScreenWidth, s.ScreenHeight);
    // A file without a listed size (the default 0 x 0) shows the size the
    // game runs at, not whichever mode the display lists first.
    if (!found)
    {
        const IOptionsTarget::SGraphics now = GetOptionsTarget()->GetGraphics();
        found = select(now.width, now.height);
    }
    if (!found && !m_Modes.empty())
    {
        s.ScreenWidth = m_Modes[0].width;
        s.ScreenHeight = m_Modes[0].height;
    }
    m_pVisibility->SetValue(s.VisibleRadiusIndex);
    m_pTextureQuality->SetSelection(s.TextureQualityIndex);
    m_pModelQuality->SetSelection(s.ModelQualityIndex);
    m_pFilterType->SetSelection(s.FilteringIndex);
    m_pFilterValue->SetValue(s.Anisotropy);
    m_pReflection->m_bTicked = s.FullReflection;
    // Volumes are stored as fractions (GetParams multiplies by 0.01); WholePercent turns them back
    // into slider values.
    m_pMusicVolume->SetValue(WholePercent(s.MusicVolume));
    m_pSoundVolume->SetValue(WholePercent(s.SoundVolume));
    m_pPlayerFade->SetValue(WholePercent(s.PlayerFade));
    m_pSoundSources->SetValue(s.MaxSoundSources);
    m_pHardwareSound->m_bTicked = s.HardwareSounds;
    if (GetOptionsTarget()->HasForceFeedback()) m_pForceFeedback->m_bTicked = s.ForceFeedback;
    m_pJoystick->m_bTicked = s.JoystickEnabled;
    m_pJoystickSensitivity->SetValue(s.JoystickSensitivity - 1);
    m_pAutoRotate->m_bTicked = s.Input.MouseAutoRotate;
    m_pInvertMouse->m_bTicked = s.Input.InverseMouse;
    // int() truncates: a sensitivity of 3.7 shows as 2 and is saved back as 3.0.
    m_pMouseSensitivity->SetValue(int(s.Input.MouseSensitivity - 1.0f));
    m_pDifficulty->SetSelection(s.Difficulty);
    m_pAutoFire->m_bTicked = s.AutoFire;
    m_pCenterFire->m_bTicked = s.CenterFire;
    // The key list edits its own copy until GetParams copies it back.
    m_pKeyList->m_Keys = s.Keys;
}

void COptionDialog::GetParams()
{
    SOptionSettings& s = m_Settings;
    const int mode = m_pResolution->GetSelection();
    // With no valid selection (for example -1), the stored size stays as it was.
    if (mode >= 0 && mode < int(m_Modes.size()))
    {
        s.ScreenWidth = m_Modes[std::size_t(mode)].width;
        s.ScreenHeight = m_Modes[std::size_t(mode)].height;
    }
    // A list without a selection (a hand-edited "Filtering" that the list
    // lacks selects nothing) gives its first entry: -1 is no filter, and
    // applied it would hand the device filter mode -1 and write
    // "Filtering=-1", which the next start reads as its default filter,
    // not the one the box showed.
    s.TextureQualityIndex = std::max(0, m_pTextureQuality->GetSelection());
    s.ModelQualityIndex = std::max(0, m_pModelQuality->GetSelection());
    s.FilteringIndex = std::max(0, m_pFilterType->GetSelection());
    s.VisibleRadiusIndex = m_pVisibility->GetValue();
    s.Anisotropy = m_pFilterValue->GetValue();
    s.FullReflection = m_pReflection->m_bTicked != 0;
    s.MusicVolume = float(m_pMusicVolume->GetValue()) * 0.01f;
    s.SoundVolume = float(m_pSoundVolume->GetValue()) * 0.01f;
    s.PlayerFade = float(m_pPlayerFade->GetValue()) * 0.01f;
    s.MaxSoundSources = m_pSoundSources->GetValue();
    s.HardwareSounds = m_pHardwareSound->m_bTicked != 0;
    // Without a force-feedback device the box is neither shown nor loaded
    // (SetParams): the value read from the file goes back as it was.
    if (GetOptionsTarget()->HasForceFeedback()) s.ForceFeedback = m_pForceFeedback->m_bTicked != 0;
    s.JoystickEnabled = m_pJoystick->m_bTicked != 0;
    // A slider at 4 stores sensitivity 5.
    s.JoystickSensitivity = m_pJoystickSensitivity->GetValue() + 1;
    s.Input.MouseAutoRotate = m_pAutoRotate->m_bTicked;
    s.Input.InverseMouse = m_pInvertMouse->m_bTicked;
    s.Input.MouseSensitivity = float(m_pMouseSensitivity->GetValue() + 1);
    const int difficulty = m_pDifficulty->GetSelection();
    // Any selection outside 0 to 2 stores 0.
    s.Difficulty = difficulty >= 0 && difficulty <= 2 ? difficulty : 0;
    s.AutoFire = m_pAutoFire->m_bTicked != 0;
    s.CenterFire = m_pCenterFire->m_bTicked != 0;
    s.Keys = m_pKeyList->m_Keys;
}

void COptionDialog::LoadParams(const char* fileName)
{
    // Config values, then the key bindings and input options under the same file name, then the
    // controls from all of them.
    ReadConfigKeys(ConfigPath(fileName).c_str(), m_Settings);
    COptionControlList::LoadOptionKeys(fileName, m_Settings.Keys, m_Settings.Input);
    SetParams();
}

void COptionDialog::LoadDefaults(const char* fileName)
{
    // The other pages keep what their controls show.
    GetParams();
    if (m_iPage == kPageKeys)
    {
        // The bindings with the mouse options the controls page shows; the
        // game page's options stay, and so does the device's joystick
        // switch until apply.
        IInput* device = g_InputConfig.GetInput();
        const bool joystick = device && device->IsJoystickEnabled();
        // The bindings are read into a copy of the input options, so only the two fields below are
        // taken from it.
        SInputOptions read = m_Settings.Input;
        COptionControlList::LoadOptionKeys(fileName, m_Settings.Keys, read);
        m_Settings.Input.MouseSensitivity = read.MouseSensitivity;
        m_Settings.Input.InverseMouse = read.InverseMouse;
        if (device) device->SetJoystickEnabled(joystick);
    }
    else
    {
        // The page number is passed with the read, so only the page on show is reloaded.
        ReadConfigKeys(ConfigPath(fileName).c_str(), m_Settings, m_iPage);
    }
    SetParams();
}

void COptionDialog::SaveParams(const char* fileName)
{
    // Controls to settings first, then both files written under the same name.
    GetParams();
    WriteConfigKeys(ConfigPath(fileName).c_str(), m_Settings);
    COptionControlList::SaveOptionKeys(fileName, m_Settings.Keys, m_Settings.Input);
}

void COptionDialog::ApplyParams()
{
    XTRACE("COptionDialog::ApplyParams");
    GetParams();
    IOptionsTarget* target = GetOptionsTarget();
    SOptionSettings& s = m_Settings;
    const IOptionsTarget::SGraphics now = target->GetGraphics();
    // Qualities go through the file's scale and the model's through its detail factor, so both
    // compare with the target's values in the same units.
    const int texture = QualityToFile(s.TextureQualityIndex);
    // The engine keeps the model quality as its level-of-detail factor.
    const int model = ModelQualityFactor(QualityToFile(s.ModelQualityIndex));
    const bool sizeChanged = s.ScreenWidth != now.width || s.ScreenHeight != now.height;
    // Any graphics difference, the size included, starts the display work; game settings are
    // applied either way.
    const bool changed = texture != now.textureQuality || model != now.modelQuality ||
                         s.FilteringIndex != now.filtering || s.Anisotropy != now.anisotropy || sizeChanged ||
                         s.FullReflection != now.fullReflection;
    if (changed)
    {
        // Only the kind whose quality changed is purged, before the new qualities are stored.
        if (model != now.modelQuality) target->PurgeModels();
        if (texture != now.textureQuality) target->PurgeTextures();
        target->StoreQualities(texture, model);
        if (sizeChanged)
        {
            std::string why;
            // On failure the running size goes back into the settings and the resolution list, and
            // the reason is shown in a message box.
            if (!target->ResetDisplay(s.ScreenWidth, s.ScreenHeight, &why))
            {
                // The size that still runs is the one the list and the file
                // say from now on.
                s.ScreenWidth = now.width;
                s.ScreenHeight = now.height;
                SetParams();
                ShowMessage(why.c_str());
            }
            // The screen is laid out for the new size; the size that still
            // runs keeps its layout, and the message stays on it.
            else if (m_pScreen)
            {
                m_pScreen->Hook2();
            }
        }
        // Filters are set for any graphics change, even when only the size changed.
        target->SetFilters(s.FilteringIndex, s.Anisotropy, s.FullReflection);
    }
    // Game settings are applied on every Apply, then saved again.
    target->ApplyGame(s);
    SaveParams(kConfigFile);
}

void COptionDialog::CancelChanges()
{
    LoadParams(kConfigFile);
    Hide();
}

void COptionDialog::ShowMessage(const char* text)
{
    // Without a screen or a main group no box is shown.
    if (!m_pScreen || !m_pScreen->m_pMainGroup) return;
    // Any earlier box is detached before the new one replaces it in m_pMessage, which frees it.
    if (m_pMessage)
    {
        if (m_pScreen->m_pPopup == m_pMessage.get()) m_pScreen->SetPopup(nullptr);
        if (m_pMessage->m_pParent) m_pMessage->m_pParent->RemoveControl(m_pMessage.get());
    }
    m_pMessage = std::make_unique<CQueryMessageBox>();
    m_pMessage->Init(plat::Rect{0, 0, 350, 150}, m_pScreen,
                     CQueryMessageBox::kFlagOK | CQueryMessageBox::kFlagCentreScreen);
    // The first line is the resolution caption, the second the reason given.
    m_pMessage->AddLine(Caption("TEXT_RESOLUTION").c_str());
    m_pMessage->AddLine(text);
    m_pScreen->m_pMainGroup->AddControl(m_pMessage.get());
    m_pScreen->SetPopup(m_pMessage.get());
}

// ---- drawing

void COptionDialog::Render()
{
    IGraphicInterface* graphic = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!m_bVisible || !graphic) return;
    // The frame is drawn by hand: fill, white edge lines, four mirrored corners.
    const int L = m_Frame.left, T = m_Frame.top, R = m_Frame.right, B = m_Frame.bottom;
    FillRect(graphic, m_Frame, m_uBackground);
    // The left edge's lines stop at T + 27 and resume at T + 154, where the side piece drawn below
    // stands.
    for (const plat::Rect& line : {plat::Rect{L + 4, T + 13, L + 5, T + 27}, plat::Rect{L + 4, T + 154, L + 5, B - 13},
                                   plat::Rect{R - 5, T + 13, R - 4, B - 13}, plat::Rect{L + 13, T + 4, L + 408, T + 5},
                                   plat::Rect{L + 13, B - 5, L + 408, B - 4}})
        FillRect(graphic, line, kWhite);
    CGuidKey sheet = TextureKey(kUI1);
    // A rectangle with left > right (or top > bottom) draws mirrored.
    DrawSprite(graphic, sheet, {L + 4, T + 4, L + 13, T + 13}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {L + 4, B - 4, L + 13, B - 13}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {R - 4, B - 4, R - 13, B - 13}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {R - 4, T + 4, R - 13, T + 13}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {L + 3, T + 27, L + 9, T + 154}, kSideX, kSideY, kBlendTechnique);

    // The inner frame has three corner pieces; at the top-left its top and left lines run right
    // into the corner instead.
    const int l = m_Inner.left, t = m_Inner.top, r = m_Inner.right, b = m_Inner.bottom;
    DrawSprite(graphic, sheet, {l, b, l + 9, b - 9}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {r, b, r - 9, b - 9}, kCornerX, kCornerY);
    DrawSprite(graphic, sheet, {r, t, r - 9, t + 9}, kCornerX, kCornerY);
    for (const plat::Rect& line : {plat::Rect{l, t, r - 7, t + 1}, plat::Rect{l + 7, b - 1, r - 7, b},
                                   plat::Rect{l, t, l + 1, b - 7}, plat::Rect{r - 1, t + 7, r, b - 7}})
        FillRect(graphic, line, kWhite);

    // Grid lines every 30 pixels from 19 inside the frame, stopping 23 short of the right and
    // bottom edges; drawn before the children, so the controls lie on top.
    for (int x = L + 19; x < R - 23; x += kGrid)
        FillRect(graphic, {x, T + 4, x + 1, B - 4}, kGridColour);
    for (int y = T + 19; y < B - 23; y += kGrid)
        FillRect(graphic, {L + 4, y, R - 4, y + 1}, kGridColour);
    CGroupControl::Render();
}

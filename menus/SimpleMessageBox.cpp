/*
 * Shows script results in a scrolling markup window with an OK button, and hosts that box as a
 * screen of its own. Init makes the button and the window once and appends any pending results at
 * once. A link clicked in the window reaches OnCommand, which hands it to RunLink; each script run
 * there is followed by CViewScriptResults, which appends every result and then empties the shared
 * table. ProcessMessages lets Enter, Escape or the button close the box only while m_bClosable is
 * set, which type 10 results switch. CBoxUI sizes and centres one box as its main group and shows
 * a text key given to it.
 */
#include "menus/SimpleMessageBox.h"

#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "menus/LinkText.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MenuTexts.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "ui/UICodes.h"
#include "ui/markup/HTMLWnd.h"
#include "ui/markup/ScrollControl.h"
#include "world/Mech.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace menus;

namespace
{
constexpr int kKeyEscape = 1;
constexpr int kPictureOK = 94;
// The text window's arrows; the forward one's picture also gives its bar
// the box's light-blue lines and frame.
constexpr int kPictureScrollBack = 31;
constexpr int kPictureScrollForward = 32;
// Longer words are never looked up as text keys; they go to the script manager.
constexpr std::size_t kMaxKey = 31;

// The two 64-character halves of a speech record's text: the text key,
// then the speaking mechanoid.
std::string Half(const char* field, std::size_t offset)
{
    // strnlen stops at 64, so a half with no terminator is still read within its own field.
    return std::string(field + offset, strnlen(field + offset, 64));
}
} // namespace

CSimpleMessageBox::CSimpleMessageBox(bool ownScreen) : m_bOwnScreen(ownScreen ? 1 : 0)
{
    m_ClassID = MakeClassKey("CSimpleMessageBox", -1);
}

CSimpleMessageBox::~CSimpleMessageBox()
{
    if (m_pScreen && m_pScreen->m_pPopup == this) m_pScreen->SetPopup(nullptr);
    if (m_pParent) m_pParent->RemoveControl(this);
    // The children are removed before the unique_ptr members destroy them after this body.
    if (m_pOK) RemoveControl(m_pOK.get());
    if (m_pText) RemoveControl(m_pText.get());
}

void CSimpleMessageBox::Init(const plat::Rect& rect, IUI* screen)
{
    XTRACE("CSimpleMessageBox::Init");
    CGroupControl::Init(rect, screen);
    m_ClassID = MakeClassKey("CSimpleMessageBox", -1);
    m_bClosable = 1;
    const int w = Width(), h = Height();
    // The button and the window are made only when missing, so a repeated Init keeps the existing
    // ones at their first places.
    if (!m_pOK)
    {
        m_pOK = std::make_unique<CMenuButton>();
        // A 105 x 25 button, centred and 7 pixels above the bottom; the window leaves 37 pixels at
        // the bottom for it.
        m_pOK->Create((w - 105) / 2, h - 32, (w - 105) / 2 + 105, h - 7, "", CButton::kPush, uicode::kOK);
        m_pOK->m_nPicture = kPictureOK;
        m_pOK->SetUID(TextureKey(kUI1));
        AddControl(m_pOK.get());
    }
    if (!m_pText)
    {
        m_pText = std::make_unique<CHTMLScrollWnd>();
        m_pText->Init(7, 7, w - 7, h - 37, screen);
        m_pText->SetTextDB(g_pTextDB);
        if (CScrollControl* bar = m_pText->m_pScroll)
        {
            if (bar->m_pBack) bar->m_pBack->m_nPicture = kPictureScrollBack;
            if (bar->m_pForward) bar->m_pForward->m_nPicture = kPictureScrollForward;
        }
        AddControl(m_pText.get());
    }
    // Whatever the mouse was over behind the box is not drawn over it.
    if (screen) screen->m_pHovered = nullptr;
    // Results already pending when the box opens appear at once.
    CViewScriptResults();
}

void CSimpleMessageBox::ProcessMessages()
{
    XTRACE("CSimpleMessageBox::ProcessMessages");
    if (m_pOK) m_pOK->Enable(m_bClosable);
    // While closing is off, OK is disabled and hidden and only the window takes input, so links
    // and scrolling still work but the button and the keys do nothing.
    if (!m_bClosable)
    {
        if (m_pOK) m_pOK->Hide();
        if (m_pText) m_pText->ProcessMessages();
        return;
    }
    // The button stays hidden until it is shown here, once closing is allowed again.
    if (m_pOK && !m_pOK->m_bVisible) m_pOK->Show();
    CGroupControl::ProcessMessages();
    IInput* input = m_pScreen ? m_pScreen->m_pInput : nullptr;
    // Enter and Escape both mean OK here; the box has no cancel.
    if (input && (input->IsPressed(uicode::kKeyEnter) || input->IsPressed(kKeyEscape)))
        Notify(uicode::kOK, 0);
}

void CSimpleMessageBox::OnCommand(int code, int)
{
    if (code == uicode::kOK)
    {
        // With its own screen, OK ends the modal run with 1; as a popup, it leaves the result 1
        // for the hosting screen to poll.
        if (m_bOwnScreen)
        {
            if (m_pScreen) m_pScreen->EndModal(1);
        }
        else
            SetResult(1);
    }
    else if (code == CHTMLWnd::kNotifyLink && m_pText)
    {
        const std::string link = m_pText->m_sNotifyTarget;
        RunLink(link.c_str());
    }
}

void CSimpleMessageBox::RunLink(const char* link)
{
    XTRACE("CSimpleMessageBox::RunLink");
    if (!link || !m_pText) return;
    // Parts run in order; a part that fails to parse is logged and skipped, and the rest still
    // run.
    for (const std::string& text : SplitLinkText(link))
    {
        SLinkPart part;
        std::string error;
        if (!ParseLinkPart(text, &part, &error))
        {
            g_ErrorLog.LogError("CSimpleMessageBox: %s, link part skipped", error.c_str());
            continue;
        }
        const std::string& word = part.word;
        // The fixed words are tried before text keys, so a text entry named like one of them is
        // never shown from a link.
        if (SameWord(word, "exit"))
        {
            if (m_pScreen) m_pScreen->EndModal(0);
        }
        else if (SameWord(word, "clear"))
            m_pText->HTMLClear();
        else if (SameWord(word, "delete"))
            m_pText->DeleteBlock(std::string(m_pText->GetCurrentBlockID()).c_str());
        else if (SameWord(word, "close"))
            m_pText->CollapseBlock(std::string(m_pText->GetCurrentBlockID()).c_str(), true);
        else if (word.size() <= kMaxKey && HasTextKey(word.c_str()))
            m_pText->AddTextBlock(word.c_str(), nullptr, true);
        else if (g_pScriptManager)
        {
            // An empty object is the one the script manager ran last.
            const std::string object =
                part.object.empty() ? g_pScriptManager->GetCurrentScript() : part.object;
            g_pScriptManager->RunScriptProc(object.c_str(), part.procedure.c_str(), part.argument.c_str(),
                                            true, nullptr);
            // The procedure's results are appended right after it runs, before the next part.
            CViewScriptResults();
        }
    }
}

void CSimpleMessageBox::CViewScriptResults()
{
    XTRACE("CSimpleMessageBox::CViewScriptResults");
    SScriptResults* results = g_pScriptManager ? g_pScriptManager->GetResults() : nullptr;
    if (!results) return;
    // The count is clamped, so a negative or oversized count reads nothing outside the table.
    const int count = std::clamp(results->m_iResultCount, 0, SScriptResults::kCapacity);
    for (int i = 0; i < count; ++i)
    {
        const SScriptResult& r = results->m_Results[i];
        // Result types that ShowCommonResult handles stop there; only the others reach the switch.
        if (ShowCommonResult(m_pText.get(), r)) continue;
        switch (r.type)
        {
        case 2:
        case 3:
        {
            // The script that said it prefixes the entry's links, so that a
            // link runs that script's procedure, not the last one run.
            const std::string script(r.script, strnlen(r.script, sizeof r.script));
            if (m_pText)
                m_pText->AddTextBlock(std::string(r.text, strnlen(r.text, sizeof r.text)).c_str(),
                                      script.empty() ? nullptr : script.c_str(), false);
            break;
        }
        case 10:
            // A value of 1 stops the box closing; any other value allows it again.
            if (r.value == 1)
                DisableClose();
            else
                EnableClose();
            break;
        case 11:
        {
            // The text key is in bytes 0..63 and the speaker's name in 64..127. A speaker not
            // found in the world drops the entry.
            const std::string textKey = Half(r.text, 0), speaker = Half(r.text, 64);
            const CMech* mech = g_pWorld ? g_pWorld->FindMech(speaker.c_str()) : nullptr;
            if (!mech) break;
            CXAnsiString said(TextOf(textKey.c_str()).c_str());
            // Names in the text are filled in first; the line reads the speaker's name, a colon,
            // then the text in white.
            g_pScriptManager->UpdateStringWithNames(said);
            AddNotice(m_pText.get(),
                      std::string(mech->m_szName, strnlen(mech->m_szName, sizeof mech->m_szName)) +
                          ": <color=white>" + said.GetText() + "<color>");
            break;
        }
        default:
            break;
        }
    }
    // The table is emptied after the loop, so a later call never appends the same results again.
    std::memset(results->m_Results, 0, sizeof results->m_Results);
    results->m_iResultCount = 0;
}

void CSimpleMessageBox::Render()
{
    XTRACE("CSimpleMessageBox::Render");
    if (!m_bVisible || !m_pScreen || !m_pScreen->m_pGraphic) return;
    IGraphicInterface* g = m_pScreen->m_pGraphic;
    const int l = m_Rect.left, t = m_Rect.top, r = m_Rect.right, b = m_Rect.bottom;
    menus::FillRect(g, m_Rect, kBackground);
    if (m_pText)
    {
        const plat::Rect& w = m_pText->m_Rect;
        // A dark panel with 7 x 7 notches at its corners.
        menus::FillRect(g, {w.left + 7, w.top + 7, w.right - 7, w.bottom - 7}, kPanel);
        menus::FillRect(g, {w.left, w.top + 7, w.left + 7, w.bottom - 7}, kPanel);
        menus::FillRect(g, {w.right - 7, w.top + 7, w.right, w.bottom - 7}, kPanel);
        menus::FillRect(g, {w.left + 7, w.top, w.right - 7, w.top + 7}, kPanel);
        menus::FillRect(g, {w.left + 7, w.bottom - 7, w.right - 7, w.bottom}, kPanel);
    }
    menus::FillRect(g, {l, t, l + 1, b}, kBorder);
    menus::FillRect(g, {r - 1, t, r, b}, kBorder);
    menus::FillRect(g, {l, t, r, t + 1}, kBorder);
    menus::FillRect(g, {l, b - 1, r, b}, kBorder);
    g->SetFade(1.0f);
    CGroupControl::Render();
}

// ---- CBoxUI

CGuidKey CBoxUI::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_CBoxUI");
}

void CBoxUI::Init(IGraphicInterface* graphic, IInput* input)
{
    XTRACE("CBoxUI::Init");
    IUI::Init(graphic, input);
    const plat::Point size = graphic ? graphic->GetScreenSize() : plat::Point{};
    // At 1024 x 768, w = int(674 * 0.9) = 606 and h = int(518 * 0.9) = 466, giving left 209 and
    // top 151. At 1920 x 1080 both reach the 800 x 600 cap.
    const int w = std::min(int((size.x - 350) * 0.9), 800);
    const int h = std::min(int((size.y - 250) * 0.9), 600);
    const int left = (size.x - w) >> 1, top = (size.y - h) >> 1;
    // With true, OK ends this screen's modal run instead of setting a group result.
    m_pBox = new CSimpleMessageBox(true);
    // The screen owns its main group from here on.
    SetMainGroup(m_pBox);
    m_pBox->Init(plat::Rect{left, top, left + w, top + h}, this);
}

void CBoxUI::ShowTextKey(const char* key)
{
    if (!key || !m_pBox || !m_pBox->m_pText) return;
    // At most 32 characters are read, so an unterminated key stays bounded; an empty key adds
    // nothing.
    const std::string name(key, strnlen(key, 32));
    if (!name.empty()) m_pBox->m_pText->AddTextBlock(name.c_str(), nullptr, false);
}

void CBoxUI::OnCommand(int code, int param)
{
    // OK that reaches the screen itself ends the run with 1, and the
    // standard handling then ends it again with OK's own code.
    if (code == uicode::kOK) EndModal(1);
    IUI::OnCommand(code, param);
}

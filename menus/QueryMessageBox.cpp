/*
 * Builds and draws the query box. Init makes the OK, Cancel and input controls that its flags ask
 * for, places them inside the box and adds them as children. ProcessMessages turns Enter and
 * Escape into the OK and Cancel commands, and keeps OK disabled while the input is empty.
 * OnCommand turns those commands into the group result 1 or 2. Render fills the box, draws the
 * children and then the caption and lines, and each frame it moves the input field under the last
 * line, so the field's place follows AddLine and ResetLines.
 */
#include "menus/QueryMessageBox.h"

#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "menus/MenuButton.h"
#include "menus/MenuDrawing.h"
#include "ui/UI.h"
#include "ui/UICodes.h"

#include <cmath>

using namespace menus;

namespace
{
constexpr int kKeyEscape = 1;
constexpr int kPictureOK = 45;
constexpr int kPictureCancel = 46;
constexpr int kFieldHalfWidth = 90;
constexpr int kFieldHeight = 20;

// The fade's alpha masking a colour: its RGB stays, its alpha becomes the
// AND of both alphas.
std::uint32_t Faded(std::uint32_t colour, float fade)
{
    // With no fade the colour is returned as it is. For fade 0.5, lround(127.5) is 128 and the
    // mask is 0x80FFFFFF, so kBackground 0xA12E5A7B becomes 0x802E5A7B.
    if (fade == 0.0f) return colour;
    long alpha = std::lround(double(fade) * 255.0);
    alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    return ((std::uint32_t(alpha) << 24) + 0xFFFFFFu) & colour;
}
} // namespace

// ---- CQueryEditField

void CQueryEditField::Create(int left, int top, int right, int bottom)
{
    // With no caption and no command, a click on the field sends the box nothing.
    CButton::Create(left, top, right, bottom, "", kPush, uicode::kNoCommand);
    m_ClassID = MakeClassKey("CQueryEditField", -1);
    SetSubtitle("");
    m_bEditable = 1;
    m_bRowFocused = 1;
    // Measured in the small font the box leaves selected, in which the
    // field's text is drawn.
    m_iSubtitleFont = 0;
    m_fCaretTimer = 0.0f;
    m_bCaretShown = 0;
}

void CQueryEditField::Render()
{
    if (!m_bVisible || !m_pScreen || !m_pScreen->m_pGraphic) return;
    IGraphicInterface* g = m_pScreen->m_pGraphic;
    // Frame times add up; past one second the caret flips and the count restarts, so it is shown
    // for a second and hidden for a second.
    m_fCaretTimer += m_pScreen->GetClock()->GetFrameTime();
    if (m_fCaretTimer > 1.0f)
    {
        m_bCaretShown = !m_bCaretShown;
        m_fCaretTimer = 0.0f;
    }
    const char* text = GetSubtitle().GetText();
    const int w = g->TextWidth(text);
    // Text wider than the field less its 12 pixels of margin widens the field about its centre.
    // The rectangle keeps that width, so it never shrinks back. For width 180 and text 190, left
    // moves by (180-190-12)/2 = -11 and the width becomes 202.
    if (w > Width() - 12)
    {
        m_Rect.left += (Width() - w - 12) / 2;
        m_Rect.right = m_Rect.left + w + 12;
    }
    const plat::Rect& r = m_Rect;
    menus::FillRect(g, r, kWhite);
    menus::FillRect(g, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 0xCC000000);
    g->RenderText(text, r.left + 5, r.top + 3, kBlack);
    g->RenderText(text, r.left + 4, r.top + 2, kWhite);
    // The caret stands 2 pixels after the end of the text, which starts at left + 4, and spans the
    // field's height less 3 pixels at each end.
    if (m_bCaretShown) menus::FillRect(g, {r.left + w + 6, r.top + 3, r.left + w + 7, r.bottom - 3}, kWhite);
}

// ---- CQueryMessageBox

CQueryMessageBox::CQueryMessageBox()
{
    m_ClassID = MakeClassKey("CQueryMessageBox", -1);
}

CQueryMessageBox::~CQueryMessageBox()
{
    // The box unlinks itself first, so neither the screen nor the parent keeps a pointer to it
    // once it is destroyed.
    if (m_pScreen && m_pScreen->m_pPopup == this) m_pScreen->SetPopup(nullptr);
    if (m_pParent) m_pParent->RemoveControl(this);
    // The children are removed before the unique_ptr members destroy them after this body.
    Clear();
}

int CQueryMessageBox::Clear()
{
    // The controls are only taken out of the group; the members still own them. Null members are
    // skipped, so this can run before Init has made anything.
    for (CControl* control : {static_cast<CControl*>(m_pOK.get()), static_cast<CControl*>(m_pCancel.get()),
                              static_cast<CControl*>(m_pInput.get())})
        if (control) RemoveControl(control);
    return 0;
}

void CQueryMessageBox::Init(const plat::Rect& rect, IUI* screen, std::uint32_t flags)
{
    XTRACE("CQueryMessageBox::Init");
    Create(screen);
    m_ClassID = MakeClassKey("CQueryMessageBox", -1);
    m_Rect = rect;
    m_uFlags = flags;
    m_fFade = 0.0f;
    SetResult(0);
    // Removal comes before the resets, so a second Init never leaves the group pointing at
    // destroyed controls.
    Clear();
    m_pOK.reset();
    m_pCancel.reset();
    m_pInput.reset();
    if (flags & kFlagOK) m_pOK = std::make_unique<CMenuButton>();
    if (flags & kFlagCancel) m_pCancel = std::make_unique<CMenuButton>();
    if (flags & kFlagInput) m_pInput = std::make_unique<CQueryEditField>();

    // Without a screen or a graphic the size is 0 x 0; without a main group the main area is the
    // whole screen.
    const plat::Point size =
        screen && screen->m_pGraphic ? screen->m_pGraphic->GetScreenSize() : plat::Point{};
    const plat::Rect main =
        screen && screen->m_pMainGroup ? screen->m_pMainGroup->m_Rect : plat::Rect{0, 0, size.x, size.y};
    const int w = Width(), h = Height();
    if (flags & kFlagCentreMain)
    {
        m_Rect.left += (main.right - main.left - w) / 2;
        m_Rect.top += (main.bottom - main.top - h) / 2 - main.top;
        m_Rect.right = m_Rect.left + w;
        m_Rect.bottom = m_Rect.top + h;
    }
    if (flags & kFlagCentreScreen)
    {
        m_Rect.left += (size.x - w) / 2 - main.left;
        m_Rect.top += (size.y - h) / 2 - main.top;
        m_Rect.right = m_Rect.left + w;
        m_Rect.bottom = m_Rect.top + h;
    }

    // One row of 36 x 25 buttons, centred; the halving is signed, so that a
    // box narrower than its buttons keeps them beside it, not far away.
    const int x0 = ((m_pOK && m_pCancel) ? w - 3 * kButtonWidth : w - kButtonWidth) / 2;
    const CGuidKey sheet = TextureKey(kUI1);
    if (m_pOK)
    {
        m_pOK->Create(x0, h - 43, x0 + kButtonWidth, h - 18, "", CButton::kPush, uicode::kOK);
        m_pOK->SetUID(sheet);
        m_pOK->m_nPicture = kPictureOK;
        AddControl(m_pOK.get());
        // With an input the field starts empty, so OK starts disabled; ProcessMessages enables it
        // once text appears.
        if (m_pInput) m_pOK->Enable(0);
    }
    if (m_pCancel)
    {
        m_pCancel->Create(x0 + 2 * kButtonWidth, h - 43, x0 + 3 * kButtonWidth, h - 18, "", CButton::kPush,
                          uicode::kCancel);
        m_pCancel->SetUID(sheet);
        m_pCancel->m_nPicture = kPictureCancel;
        AddControl(m_pCancel.get());
    }
    if (m_pInput)
    {
        // A top of 0 holds only until the first Render moves the field under the lines.
        m_pInput->Create(w / 2 - kFieldHalfWidth, 0, w / 2 + kFieldHalfWidth, kFieldHeight);
        m_pInput->SetUID(sheet);
        AddControl(m_pInput.get());
    }
}

void CQueryMessageBox::SetCaption(const char* caption)
{
    m_sBoxCaption = caption ? caption : "";
}

bool CQueryMessageBox::AddLine(const char* line)
{
    // A sixth line is dropped rather than wrapped: AddLine returns false and the box keeps five.
    if (m_nLines >= kMaxLines) return false;
    m_Lines[m_nLines++] = line ? line : "";
    return true;
}

void CQueryMessageBox::ResetLines()
{
    for (std::string& line : m_Lines)
        line.clear();
    m_nLines = 0;
}

std::string CQueryMessageBox::GetInputText() const
{
    return m_pInput ? std::string(m_pInput->GetSubtitle().GetText()) : std::string();
}

std::uint32_t CQueryMessageBox::BackgroundColour() const
{
    return Faded(kBackground, m_fFade);
}

std::uint32_t CQueryMessageBox::CaptionBandColour() const
{
    return Faded(kCaptionBand, m_fFade);
}

void CQueryMessageBox::ProcessMessages()
{
    XTRACE("CQueryMessageBox::ProcessMessages");
    CGroupControl::ProcessMessages();
    IInput* input = m_pScreen ? m_pScreen->m_pInput : nullptr;
    if (input && input->IsPressed(uicode::kKeyEnter)) Notify(uicode::kOK, 0);
    if (input && input->IsPressed(kKeyEscape)) Notify(uicode::kCancel, 0);
    // This is checked every frame, so emptying the field disables OK again.
    if (m_pOK && m_pInput) m_pOK->Enable(GetInputText().empty() ? 0 : 1);
}

void CQueryMessageBox::OnCommand(int code, int)
{
    if (code == uicode::kOK)
    {
        // This also guards Enter, which does not go through the disabled button. With an empty
        // input, OK leaves the result at 0.
        if (m_pInput && GetInputText().empty()) return;
        SetResult(1);
    }
    else if (code == uicode::kCancel)
        SetResult(2);
}

void CQueryMessageBox::Render()
{
    XTRACE("CQueryMessageBox::Render");
    if (!m_bVisible || !m_pScreen || !m_pScreen->m_pGraphic) return;
    IGraphicInterface* g = m_pScreen->m_pGraphic;
    const int l = m_Rect.left, t = m_Rect.top, r = m_Rect.right, b = m_Rect.bottom;
    const int w = Width();
    const int h = g->GetTextHeight();
    const std::uint32_t back = BackgroundColour();
    menus::FillRect(g, {l, t, r, t + 9}, back);
    menus::FillRect(g, {l, t + 9, r, t + 9 + h}, CaptionBandColour());
    menus::FillRect(g, {l, t + 9 + h, r, b}, back);
    menus::FillRect(g, m_Rect, kFrameFill);
    menus::FillRect(g, {l + 2, t + 2, r - 2, t + 3}, kWhite);
    menus::FillRect(g, {l + 2, b - 2, r - 2, b - 1}, kWhite);
    menus::FillRect(g, {l + 2, t + 2, l + 3, b - 2}, kWhite);
    menus::FillRect(g, {r - 2, t + 2, r - 1, b - 1}, kWhite);
    CGroupControl::Render();

    // The text height is measured in font 0, the lines' font, before font 1 is selected for the
    // caption. For b = 400, height 12 and three lines, y = 400-85-18 = 297, so the block is
    // centred 85 pixels above the bottom.
    g->SelectFont(0);
    int y = b - 85 - g->GetTextHeight() * m_nLines / 2;
    g->SelectFont(1);
    const int captionX = l + (w - g->TextWidth(m_sBoxCaption.c_str())) / 2;
    g->RenderText(m_sBoxCaption.c_str(), captionX + 1, t + 10, kBlack);
    g->RenderText(m_sBoxCaption.c_str(), captionX, t + 9, kWhite);
    g->SelectFont(0);
    for (int i = 0; i < m_nLines && i < kMaxLines; ++i)
    {
        const char* line = m_Lines[i].c_str();
        const int x = l + (w - g->TextWidth(line)) / 2;
        g->RenderText(line, x + 1, y + 1, 0xA0000000);
        g->RenderText(line, x, y, kWhite);
        y += g->GetTextHeight();
    }
    if (m_pInput)
    {
        const int height = m_pInput->Height();
        // The field keeps its height and its top follows the last line. The children were already
        // drawn, so the new place shows from the next frame.
        m_pInput->m_Rect.top = y;
        m_pInput->m_Rect.bottom = y + height;
    }
    // The screen's control under the mouse stays above the box: the group
    // walk left it out (one of the box's buttons), or it belongs to the
    // screen behind (an opened list). Never the box or a group holding it,
    // which would draw the box again from inside itself.
    CControl* hovered = m_pScreen->m_pHovered;
    // The walk goes from the box up through its parents; if the hovered control is any of them, it
    // is dropped.
    for (const CControl* c = this; c && hovered; c = c->m_pParent)
        if (c == hovered) hovered = nullptr;
    if (hovered) hovered->Render();
}

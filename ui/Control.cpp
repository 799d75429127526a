#include "ui/Control.h"

#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "ui/GroupControl.h"
#include "ui/UI.h"
#include "ui/UICodes.h"

#include <algorithm>
#include <cstring>

bool PointInRect(const plat::Rect& rect, int x, int y)
{
    return x >= std::min(rect.left, rect.right + 1) && x <= std::max(rect.left, rect.right - 1) &&
           y >= std::min(rect.top, rect.bottom + 1) && y <= std::max(rect.top, rect.bottom - 1);
}

CGuidKey MakeClassKey(const char* name, int id)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    key.id = id;
    return key;
}

void DrawStretchedPiece(IGraphicInterface* graphic, CGuidKey& texture, int size, const plat::Rect& dest,
                        int u, int v, int w, int h, bool flipX, bool flipY, int technique)
{
    if (!graphic) return;
    const int screen[4] = {dest.left, dest.top, dest.right, dest.bottom};
    const int sheet[2] = {size, size};
    // The texture's corners follow the screen's: swapped texel bounds read
    // the piece the other way round.
    const int source[4] = {flipX ? u + w : u, flipY ? v + h : v, flipX ? u : u + w, flipY ? v : v + h};
    graphic->DrawTextureUV(texture, screen, sheet, source, technique);
}

CControl::CControl()
{
    InitBase();
}

CGuidKey CControl::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_IControl");
}

void CControl::InitBase()
{
    m_bVisible = 1;
    m_bHovered = 0;
    m_bFocused = 0;
    m_bHasToolTip = 0;
    m_sSpare = "";
    for (CXAnsiString& line : m_ToolTip)
        line = "";
    m_nToolTipLines = 0;
    m_bEnabled = 1;
    m_bCaptured = 0;
    m_bDraggable = 0;
    m_bDragging = 0;
    m_bState1 = m_bState2 = 0;
    m_bLastLineOnly = 0;
    m_bToolTipShown = 0;
    m_fHoverTime = 0.0f;
    m_UID = CGuidKey();
    m_bVerticalBar = 1;
    m_bHorizontalBar = 0;
    m_iFlag = 0;
    m_iValue = 0;
    m_iStyleValue = 0;
    m_iTextAlign = 0;
    m_iBackgroundStyle = 0;
    m_sCaption = "";
    m_dLastClickTime = -1.0;
    m_dClickTime = -1.0;
    m_LastToolTipColour = 0xFFFFFFFF;
    m_fRestTime = 0.0f;
    m_nToolTipX = m_nToolTipY = 0;
}

int CControl::Clear()
{
    m_bVisible = 0;
    m_bEnabled = 0;
    m_sCaption = "";
    m_Rect = plat::Rect{};
    return 0;
}

void CControl::SetStyle(int verticalBar, int styleValue, std::uint32_t colour1, std::uint32_t colour2,
                        std::uint32_t colour3, std::uint32_t colour4)
{
    m_bVerticalBar = verticalBar;
    m_iStyleValue = styleValue;
    m_Colours[0] = colour1;
    m_Colours[1] = colour2;
    m_Colours[2] = colour3;
    m_Colours[3] = colour4;
}

void CControl::Show()
{
    m_bVisible = 1;
    // Showing a control must never count as a mouse movement.
    const plat::Point cursor = CursorPos();
    m_nLastCursorX = cursor.x;
    m_nLastCursorY = cursor.y;
}

void CControl::Hide()
{
    m_bToolTipShown = 0;
    m_bDragging = 0;
    m_bState1 = m_bState2 = 0;
    m_bHovered = 0;
    m_bVisible = 0;
}

void CControl::SetToolTip(const char* text)
{
    m_bHasToolTip = text && *text;
    for (CXAnsiString& line : m_ToolTip)
        line = "";
    m_ToolTip[0] = text ? text : "";
    m_nToolTipLines = 1;
    m_fHoverTime = 0.0f;
    m_nToolTipX = m_nToolTipY = 0;
}

// ---- input

plat::Point CControl::CursorPos() const
{
    return m_pScreen ? plat::Point{m_pScreen->m_nCursorX, m_pScreen->m_nCursorY} : plat::Point{};
}

bool CControl::IsInside() const
{
    const plat::Point c = CursorPos();
    return PointInRect(m_Rect, c.x, c.y);
}

bool CControl::Pressed(int code) const
{
    return m_pScreen && m_pScreen->m_pInput && m_pScreen->m_pInput->IsPressed(code);
}

bool CControl::Released(int code) const
{
    return m_pScreen && m_pScreen->m_pInput && m_pScreen->m_pInput->IsReleased(code);
}

bool CControl::Held(int code) const
{
    return m_pScreen && m_pScreen->m_pInput && m_pScreen->m_pInput->IsDown(code);
}

int CControl::LeftButtonChanges(SButtonChange* out) const
{
    IInput* input = m_pScreen ? m_pScreen->m_pInput : nullptr;
    if (!input) return 0;
    SButtonEvent events[kMaxButtonChanges];
    const int timed = input->GetChanges(uicode::kLeftButton, events, kMaxButtonChanges);
    if (timed > 0)
    {
        // Each change came its age before the read, which is taken as now:
        // the times between changes are exact, and their distance from now
        // is off by the same little for every one of a frame.
        const double now = m_pScreen->GetClock()->GetElapsedTicks();
        for (int i = 0; i < timed; ++i)
            out[i] = SButtonChange{events[i].down, now - double(events[i].age)};
        return timed;
    }
    // A device that does not time its buttons: a press, a release, or both,
    // the press first unless the button is down again at the read.
    const bool pressed = input->IsPressed(uicode::kLeftButton);
    const bool released = input->IsReleased(uicode::kLeftButton);
    if (!pressed && !released) return 0;
    const double now = m_pScreen->GetClock()->GetElapsedTicks();
    const bool downAgain = pressed && released && input->IsDown(uicode::kLeftButton);
    int count = 0;
    if (pressed && !downAgain) out[count++] = SButtonChange{true, now};
    if (released) out[count++] = SButtonChange{false, now};
    if (downAgain) out[count++] = SButtonChange{true, now};
    return count;
}

void CControl::ProcessMessages()
{
    if (!m_pScreen) return;
    const bool hadPopup = m_pScreen->m_pPopup != nullptr;
    const plat::Point cursor = CursorPos();
    const bool inside = PointInRect(m_Rect, cursor.x, cursor.y);
    const bool leftHeld = Held(uicode::kLeftButton);
    const bool rightHeld = Held(uicode::kRightButton);
    const bool leftPressed = Pressed(uicode::kLeftButton);
    const bool rightPressed = Pressed(uicode::kRightButton);

    if (!inside && (m_bHovered || leftPressed)) OnMouseOut();
    // A click whose press and release both fall within this frame, with the
    // pointer arrived at the control only now: the control is hovered
    // first, as it would have been had the pointer rested there a frame.
    if (inside && !m_bHovered && leftPressed && Released(uicode::kLeftButton) && !leftHeld && !rightHeld &&
        m_bVisible && m_bEnabled)
        OnMouseOver();
    const bool hovered = m_bHovered != 0;
    if (hovered && rightPressed) OnMouseRClick();
    // A click is reported on the release of the button, followed in the
    // same pass by the release itself: one for each time the button went
    // up since the last pass, however many the frame held, each at the
    // time of its own release.
    SButtonChange changes[kMaxButtonChanges];
    const int count = LeftButtonChanges(changes);
    int releases = 0;
    for (int i = 0; i < count; ++i)
        releases += changes[i].down ? 0 : 1;
    const bool released = releases > 0;
    for (int i = 0; i < count; ++i)
    {
        if (changes[i].down) continue;
        const bool last = --releases == 0;
        m_dClickTime = changes[i].at;
        if (hovered && m_bHovered) OnMouseLClick();
        m_dClickTime = -1.0;
        if (last && hovered && m_bHovered && leftHeld) OnMouseLHeld();
        if (hovered && m_bHovered) OnMouseLUp();
    }
    if (!released && hovered && m_bHovered && leftHeld) OnMouseLHeld();
    const bool popupChanged = (m_pScreen->m_pPopup != nullptr) != hadPopup;

    if (leftPressed)
    {
        if (PointInRect(m_SubRects[0], cursor.x, cursor.y)) OnSubRect1();
        if (PointInRect(m_SubRects[1], cursor.x, cursor.y)) OnSubRect2();
        if (PointInRect(m_SubRects[3], cursor.x, cursor.y)) OnSubRect3();
        if (PointInRect(m_SubRects[4], cursor.x, cursor.y)) OnSubRect4();
    }
    if (inside && m_fRestTime > kDragRest && m_bDraggable && leftHeld &&
        (cursor.x != m_nLastCursorX || cursor.y != m_nLastCursorY))
        OnBeginDrag();
    if (m_bDraggable && m_bDragging && Released(uicode::kLeftButton)) OnDrop();
    if (m_bDragging)
    {
        const int w = Width(), h = Height();
        m_Rect.left = cursor.x - m_nGrabX;
        m_Rect.top = cursor.y - m_nGrabY;
        m_Rect.right = m_Rect.left + w;
        m_Rect.bottom = m_Rect.top + h;
    }
    m_nLastCursorX = cursor.x;
    m_nLastCursorY = cursor.y;
    if (inside && !leftHeld && !rightHeld && !popupChanged && m_bVisible && m_bEnabled) OnMouseOver();
}

void CControl::OnMouseOver()
{
    const float frame = m_pScreen ? m_pScreen->GetClock()->GetFrameTime() : 0.0f;
    m_fHoverTime = m_bHovered ? m_fHoverTime + frame : 0.0f;
    m_fRestTime += frame;
    m_bHovered = 1;
    Notify(uicode::kMouseOver, 0);
    if (m_pScreen) m_pScreen->m_pHovered = this;
}

void CControl::OnMouseOut()
{
    if (!m_bHovered)
    {
        // A left press outside a control that was not hovered.
        Notify(uicode::kClick, 0);
        m_fRestTime = 0.0f;
        return;
    }
    // Only when it is this one: the mouse may already be over another
    // control, made the screen's hovered one this pass (an open list, a
    // capture), and it would lose its place on top and its capture.
    if (m_pScreen && m_pScreen->m_pHovered == this) m_pScreen->m_pHovered = nullptr;
    m_bFocused = 0;
    m_bHovered = 0;
    Notify(uicode::kMouseLeave, 0);
    m_fHoverTime = 0.0f;
    m_fRestTime = 0.0f;
    m_nToolTipX = m_nToolTipY = 0;
}

void CControl::OnMouseRClick()
{
    Notify(uicode::kClick, uicode::kRightButton);
}

void CControl::OnMouseLClick()
{
    if (m_pScreen) m_pScreen->SetCapture(this);
    m_bCaptured = 1;
    // Two clicks are a double click by the time between them, each taken
    // when its button came up (the click is the release): the player's,
    // whatever the frames in between.
    double at = m_dClickTime;
    if (at < 0.0) at = m_pScreen ? m_pScreen->GetClock()->GetElapsedTicks() : 0.0;
    if (at - m_dLastClickTime < kDoubleClickTime) OnMouseLDblClick();
    m_dLastClickTime = at;
    Notify(uicode::kClick, uicode::kLeftButton);
}

void CControl::OnMouseLDblClick()
{
    Notify(uicode::kDoubleClick, 0);
}

void CControl::OnMouseLHeld()
{
    if (m_bCaptured) Notify(uicode::kHeld, 0);
}

void CControl::OnMouseLUp()
{
    if (!m_bCaptured) return;
    if (m_pScreen) m_pScreen->ReleaseCapture(this);
    m_bCaptured = 0;
    Notify(uicode::kReleased, 0);
}

void CControl::OnActivated()
{
    Notify(uicode::kActivated, 0);
}

void CControl::OnDeactivated()
{
    Notify(uicode::kDeactivated, 0);
}

void CControl::Notify(int code, int param)
{
    OnCommand(code, param);
    if (code == uicode::kMouseLeave)
    {
        m_bHovered = 0;
        m_bFocused = 0;
        // A leave told late (a hidden or disabled control) must not take
        // the place of the control the mouse is over now.
        if (m_pScreen && m_pScreen->m_pHovered == this) m_pScreen->m_pHovered = nullptr;
    }
}

void CControl::OnCommand(int code, int param)
{
    if (m_pParent) m_pParent->OnCommand(code, param);
}

void CControl::Move(int dx, int dy)
{
    m_Rect.left += dx;
    m_Rect.right += dx;
    m_Rect.top += dy;
    m_Rect.bottom += dy;
    m_SavedRect = m_Rect;
}

void CControl::OnBeginDrag()
{
    if (!m_bDraggable || m_bDragging || !m_pScreen || !m_pScreen->m_pHovered) return;
    const plat::Point cursor = CursorPos();
    m_nGrabX = cursor.x - m_Rect.left;
    m_nGrabY = cursor.y - m_Rect.top;
    m_SavedRect = m_Rect;
    m_bDragging = 1;
    m_pScreen->m_pDragged = m_pScreen->m_pHovered;
    Notify(uicode::kBeginDrag, 0);
}

void CControl::OnDrop()
{
    // The control returns to where the drag began; what a drop means is the
    // screen's business (it has seen kBeginDrag).
    m_Rect = m_SavedRect;
    m_bDragging = 0;
    m_fHoverTime = 0.0f;
    if (m_pScreen) m_pScreen->m_pDragged = nullptr;
}

void CControl::OnSubRect1()
{
    Notify(uicode::kSubRect1, 0);
}

void CControl::OnSubRect2()
{
    Notify(uicode::kSubRect2, 0);
}

void CControl::OnSubRect4()
{
    Notify(uicode::kSubRect4, 0);
}

void CControl::OnSubRect3()
{
    Notify(uicode::kSubRect3, 0);
}

int CControl::HitTest()
{
    if (IsInside()) return 1;
    return Released(uicode::kLeftButton) ? 0 : 1;
}

// ---- drawing

int CControl::MeasureText(const char* text) const
{
    return m_pScreen && m_pScreen->m_pGraphic ? m_pScreen->m_pGraphic->TextWidth(text) : 0;
}

int CControl::LineHeight() const
{
    return m_pScreen && m_pScreen->m_pGraphic ? m_pScreen->m_pGraphic->GetTextHeight() : 0;
}

void CControl::Fill(const plat::Rect& rect, std::uint32_t colour) const
{
    if (!m_pScreen || !m_pScreen->m_pGraphic) return;
    const int r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    m_pScreen->m_pGraphic->FillRect(r, colour);
}

void CControl::DrawText(const char* text, int x, int y, std::uint32_t colour) const
{
    if (m_pScreen && m_pScreen->m_pGraphic) m_pScreen->m_pGraphic->RenderText(text, x, y, colour);
}

void CControl::RenderBackground()
{
    const plat::Rect& r = m_Rect;
    const plat::Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    switch (m_iBackgroundStyle)
    {
    case 0:
        Fill(plat::Rect{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, m_Colours[2]);
        Fill(r, m_Colours[2]);
        break;
    case 1:
        Fill(r, m_Colours[2]);
        break;
    case 2:
        Fill(r, m_Colours[1]);
        break;
    default:
        return;
    }
    Fill(inner, kLightGrey);
}

void CControl::LayoutCaption()
{
    m_nCaptionWidth = MeasureText(m_sCaption.GetText());
    m_nCaptionHeight = LineHeight();
    switch (m_iTextAlign)
    {
    case 1:
        m_nCaptionX = m_Rect.right + 5;
        m_nCaptionY = m_Rect.top + Height() / 2 - m_nCaptionHeight / 2;
        break;
    case 2:
        m_nCaptionX = m_Rect.left + (Width() - m_nCaptionWidth) / 2;
        m_nCaptionY = m_Rect.top + (m_Rect.bottom - m_nCaptionHeight - m_Rect.top) / 2;
        break;
    default:
        m_nCaptionX = m_Rect.left + 5;
        m_nCaptionY = m_Rect.top + Height() / 2 - m_nCaptionHeight / 2;
        break;
    }
}

void CControl::RenderText()
{
    LayoutCaption();
    if (!m_sCaption.IsEmpty()) DrawText(m_sCaption.GetText(), m_nCaptionX, m_nCaptionY, m_Colours[3]);
}

void CControl::RenderScrollBars()
{
    // The font's line height, not the caption height measured last: an edit
    // field or a list never lays out a caption, and half of its 0 would
    // leave the lists' arrows no pixel to press.
    const int height = LineHeight();
    const int s = height / 2;
    const plat::Rect& r = m_Rect;
    if (m_bVerticalBar)
    {
        const int h = m_bHorizontalBar ? height : 0;
        m_SubRects[0] = plat::Rect{r.right - s, r.top, r.right, r.top + s};
        m_SubRects[1] = plat::Rect{r.right - s, r.bottom - h - s, r.right, r.bottom - h};
        m_SubRects[2] = plat::Rect{r.right - s, r.top + s, r.right, r.bottom - h - s};
        Fill(plat::Rect{r.right - s, r.top, r.right, r.bottom - h}, kLightGrey);
        Fill(m_SubRects[0], kGrey);
        Fill(m_SubRects[1], kGrey);
    }
    if (m_bHorizontalBar)
    {
        const int v = m_bVerticalBar ? height : 0;
        m_SubRects[3] = plat::Rect{r.left, r.bottom - s, r.left + s, r.bottom};
        m_SubRects[4] = plat::Rect{r.right - s - v, r.bottom - s, r.right - v, r.bottom};
        Fill(plat::Rect{r.left, r.bottom - s, r.right - v, r.bottom}, kLightGrey);
        Fill(m_SubRects[3], kGrey);
        Fill(m_SubRects[4], kGrey);
    }
}

void CControl::RenderToolTipFrame(const plat::Rect& box) const
{
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    if (!g) return;
    static CGuidKey sheet = []
    {
        CGuidKey key;
        return *MakeGuidKey(&key, "TEX_INT_UII");
    }();
    constexpr int kSheet = 1024, kBlended = 11;
    constexpr int u = kToolTipFrameU, v = kToolTipFrameV, r = kToolTipRim;
    const int l = box.left, t = box.top, rt = box.right, b = box.bottom;
    struct SPiece
    {
        plat::Rect screen;
        int u, v, w, h;
        bool flipX, flipY;
    };
    const SPiece pieces[] = {
        // The corners.
        {{l, t, l + r, t + r}, u, v, r, r, false, false},
        {{rt - r, t, rt, t + r}, u, v, r, r, true, false},
        {{l, b - r, l + r, b}, u, v, r, r, false, true},
        {{rt - r, b - r, rt, b}, u, v, r, r, true, true},
        // The top and bottom edges, then the sides.
        {{l + r, t, rt - r, t + r}, u + r, v, 1, r, false, false},
        {{l + r, b - r, rt - r, b}, u + r, v, 1, r, false, true},
        {{l, t + r, l + r, b - r}, u, v + r, r, 1, false, false},
        {{rt - r, t + r, rt, b - r}, u, v + r, r, 1, true, false},
    };
    // The fill left its colour as the drawing factor.
    g->SetFade(1.0f);
    for (const SPiece& p : pieces)
        DrawStretchedPiece(g, sheet, kSheet, p.screen, p.u, p.v, p.w, p.h, p.flipX, p.flipY, kBlended);
}

void CControl::RenderToolTip()
{
    if (m_bHovered && (!m_bEnabled || !m_bVisible)) m_bHovered = 0;
    m_bToolTipShown = 0;
    if (!m_bHasToolTip || m_fHoverTime < kToolTipFrom || m_fHoverTime > kToolTipUntil || m_bDragging ||
        !m_bHovered || !m_pScreen)
        return;
    m_bToolTipShown = 1;
    if (m_nToolTipX == 0 && m_nToolTipY == 0)
    {
        const plat::Point cursor = CursorPos();
        m_nToolTipX = cursor.x;
        m_nToolTipY = cursor.y + 25;
    }
    const int lines = std::clamp(m_nToolTipLines, 0, kToolTipLines);
    const int first = m_bLastLineOnly && lines > 0 ? lines - 1 : 0;
    const int lineHeight = LineHeight();
    // The widest of all the lines, shown or not.
    int width = 0;
    for (int i = 0; i < lines; ++i)
        width = std::max(width, MeasureText(m_ToolTip[i].GetText()));
    const int height = lineHeight * (lines - first);

    // Kept on the screen, moving half of the overshoot per frame.
    if (m_pScreen->m_pMainGroup)
    {
        const plat::Rect& area = m_pScreen->m_pMainGroup->m_Rect;
        if (m_nToolTipX + width > area.right - 10) m_nToolTipX -= (m_nToolTipX + width + 10 - area.right) / 2;
        if (m_nToolTipY + height > area.bottom - 10)
            m_nToolTipY -= (m_nToolTipY + height + 10 - area.bottom) / 2;
        // Towards the inside at the left and top as well: half of the
        // shortfall to left + 10 (the shortfall taken the other way round
        // would push it out until it hung 10 pixels past the edge).
        if (m_nToolTipX < area.left + 10) m_nToolTipX += (area.left + 10 - m_nToolTipX) / 2;
        if (m_nToolTipY < area.top + 10) m_nToolTipY += (area.top + 10 - m_nToolTipY) / 2;
    }
    const int x = m_nToolTipX, y = m_nToolTipY;
    Fill(plat::Rect{x, y + 3, x + width + 6, y + height + 3}, 0xCC000000);
    RenderToolTipFrame(plat::Rect{x, y, x + width + 6, y + height + 6});
    Fill(plat::Rect{x, y + height + 3, x + width + 6, y + height + 5}, 0xCC000000);
    Fill(plat::Rect{x + 3, y + height + 5, x + 3 + width, y + height + 6}, 0xFFFFFFFF);
    if (m_UID.id == CGuidKey::kNone) return;
    int lineY = y + 3;
    for (int i = first; i < lines; ++i)
    {
        const char* text = m_ToolTip[i].GetText();
        DrawText(text, x + 4, lineY + 1, 0xFF000000);
        DrawText(text, x + 3, lineY, i == lines - 1 ? m_LastToolTipColour : 0xFFFFFFFF);
        lineY += lineHeight;
    }
}

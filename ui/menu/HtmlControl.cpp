/*
 * Shows a markup document in a menu element, with a scroll bar, an optional framed border and an
 * optional one-line console or input line. Each pass, ProcessKeys handles Enter, typed characters,
 * the scroll arrows and the thumb drag, and Run passes the mouse, text drags and the wheel to the
 * document and advances it by the frame time. Render draws the bar and frame pieces from the
 * "TEX_KT_ALL" sheet and then the document. OnMouseDown starts a drag whose start point (m_nDragX,
 * m_nDragY) Run and ProcessKeys both read. BeginInput opens a line, and ExecuteCommand or
 * CancelInput closes it and tells the menu through OnNotify.
 */
#include "ui/menu/HtmlControl.h"

#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "ui/Control.h"
#include "ui/markup/HTMLObject.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// The cursor blinks at half the frame rate, shared by every console line.
int g_nBlinkCounter = 0;

// Each texture name passes through here once, into the function-level static keys below.
CGuidKey KeyOf(const char* name)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}

// A null text gives an empty string; spaces, tabs, CR and LF are stripped from both ends, so "  go
// rex\n" becomes "go rex".
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i]))
        ++i;
    return s.substr(i);
}
} // namespace

CHtmlControl::CHtmlControl(int left, int top, int right, int bottom, CHTMLObject* document)
    : CMenuControl(left, top, right, bottom)
{
    // A document passed in is borrowed and never deleted; one made here is narrowed by
    // kScrollBarWidth so its text stays clear of the bar.
    if (document)
        m_pDocument = document;
    else
    {
        m_pDocument = new CHTMLObject(left, top, right - kScrollBarWidth, bottom, nullptr);
        m_bOwnsDocument = 1;
    }
    // The input line writes to the console block until BeginInput names another.
    std::strcpy(m_szLineBlock, kConsoleBlock);
}

CHtmlControl::~CHtmlControl()
{
    if (m_bOwnsDocument) delete m_pDocument;
}

// Called first by Run, ProcessKeys, BeginInput and Render, because m_pMenu is only set once the
// menu adds the control; a graphic the document already has is kept.
void CHtmlControl::AdoptGraphic()
{
    // A document the control made draws with its menu's interface.
    if (m_pMenu && !m_pDocument->GetGraphic()) m_pDocument->SetGraphic(m_pMenu->m_pGraphic);
}

plat::Point CHtmlControl::Mouse() const
{
    return m_pMenu ? m_pMenu->m_Mouse : plat::Point{};
}

void CHtmlControl::OnMouseDown()
{
    // The press point begins a drag that lasts until OnMouseUp; Run and ProcessKeys use it to
    // scroll.
    m_bDragging = 1;
    const plat::Point m = Mouse();
    m_nDragX = m.x;
    m_nDragY = m.y;
}

void CHtmlControl::OnMouseUp()
{
    XTRACE("CHtmlControl::OnMouseUp");
    m_bDragging = 0;
    // While the console line takes input a click follows no link, though the drag still ends.
    if (m_bConsoleEnabled && m_bInputActive) return;
    const plat::Point m = Mouse();
    std::string target;
    int element = -1;
    const bool hit = m_pDocument->GetRef(m.x, m.y, target, &element);
    m_bLinkClicked = hit && !target.empty();
    // Zeroing first keeps the copied link terminated, at most sizeof m_szLink - 1 characters; a
    // hit with an empty target counts as no link.
    std::memset(m_szLink, 0, sizeof m_szLink);
    if (m_bLinkClicked) std::strncpy(m_szLink, target.c_str(), sizeof m_szLink - 1);
    if (m_bLinkClicked && m_pMenu) m_pMenu->OnNotify(kNotifyLink);
}

void CHtmlControl::Run()
{
    AdoptGraphic();
    const plat::Point m = Mouse();
    m_pDocument->MouseMove(m.x, m.y);
    // A drag is text scrolling only when both the press and the current point are left of the bar,
    // e.g. press at y 200, now y 180 gives Scroll(20); the start then moves so the next frame
    // counts only new motion.
    const int strip = m_Rect.right - kScrollBarWidth;
    if (m_bDragging && m.x <= strip && m_nDragX <= strip)
    {
        m_pDocument->Scroll(m_nDragY - m.y);
        m_nDragX = m.x;
        m_nDragY = m.y;
    }
    if (m_pMenu && PointInRect(m.x, m.y, m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.bottom))
    {
        const float w = m_pMenu->WheelDelta();
        // A wheel delta of 120 scrolls by -12, truncated toward zero.
        if (w != 0.0f) m_pDocument->Scroll(int(w * -0.1f));
    }
    m_pDocument->OnFrame(m_pMenu ? m_pMenu->m_fFrameTime : 0.0f);
}

void CHtmlControl::ShowLine(bool cursor)
{
    // The input text, plus an underscore as cursor, replaces the line block's content.
    std::string line = m_sInput.GetText();
    if (cursor) line += "_";
    m_pDocument->ReplaceTextInBlock(m_szLineBlock, line.c_str());
}

void CHtmlControl::ProcessKeys()
{
    AdoptGraphic();
    if (!m_pMenu) return;
    const bool enter = m_pMenu->m_pInput && m_pMenu->m_pInput->IsPressed(kKeyEnter);
    // Enter opens the console line when it is enabled and idle, or submits an open line; the
    // submitted text leaves out the prefix.
    if (enter && (m_bConsoleEnabled || m_bInputActive))
    {
        if (!m_bInputActive)
            BeginInput(nullptr, "\\\\", "");
        else
        {
            ShowLine(false);
            const std::string typed = std::string(m_sInput.GetText()).substr(std::size_t(m_nPrefixLength));
            ExecuteCommand(typed.c_str());
        }
    }
    else if (m_bInputActive)
    {
        const std::uint8_t c = m_pMenu->m_cTypedChar;
        // Only characters after the prefix count against m_nMaxInput.
        const int typed = m_sInput.GetLength() - m_nPrefixLength;
        if (c == ':' || c == '=' || c == '<' || c == '>')
        {
            // Markup characters would change the line's own layout.
        }
        else if (c == 8)
        {
            // Backspace (8) never deletes into the prefix.
            if (m_sInput.GetLength() > m_nPrefixLength)
            {
                std::string s = m_sInput.GetText();
                s.pop_back();
                m_sInput = s.c_str();
            }
            ShowLine(true);
        }
        else if (c >= 32 && typed < m_nMaxInput)
        {
            std::string s = m_sInput.GetText();
            s += char(c);
            m_sInput = s.c_str();
            ShowLine(true);
        }
        else
        {
            // No key (0), other control characters and characters past the limit land here, so the
            // cursor shows on every second such pass.
            ++g_nBlinkCounter;
            ShowLine(g_nBlinkCounter % 2 == 0);
        }
    }
    // The character is taken every pass, also from the application object, so no later reader sees
    // it again.
    m_pMenu->TakeTypedChar();

    // Scroll-bar arrows: hovering scrolls a pixel a frame, holding the
    // button pressed inside the arrow ten.
    const plat::Point m = Mouse();
    const plat::Rect& r = m_Rect;
    // The up arrow is the 11 x 14 box atop the bar; hovering scrolls -1, and -10 if the drag began
    // inside the arrow.
    if (PointInRect(m.x, m.y, r.right - 10, r.top, r.right + 1, r.top + 14))
    {
        const bool held =
            m_bDragging && PointInRect(m_nDragX, m_nDragY, r.right - 10, r.top, r.right + 1, r.top + 14);
        m_pDocument->Scroll(held ? -10 : -1);
    }
    // The corners are given bottom-first here, which PointInRect accepts in either order.
    if (PointInRect(m.x, m.y, r.right - 10, r.bottom, r.right + 1, r.bottom - 14))
    {
        const bool held = m_bDragging &&
                          PointInRect(m_nDragX, m_nDragY, r.right - 10, r.bottom, r.right + 1, r.bottom - 14);
        m_pDocument->Scroll(held ? 10 : 1);
    }

    // The thumb follows the mouse while it is dragged.
    int total = 0, page = 0, position = 0;
    ReadScrollFigures(&total, &page, &position);
    int thumbTop = 0, thumbHeight = 0;
    ThumbPlace(total, page, position, &thumbTop, &thumbHeight);
    const int trackTop = r.top + 13;
    const int track = r.bottom - r.top - 26;
    // Only a drag that began on the thumb, with the mouse inside the track, moves it; track pixels
    // become content units, e.g. total 1000, page 500, track 200, thumb 100: 10 pixels scroll 10 x
    // 500 / 100 = 50.
    if (m_bDragging &&
        PointInRect(m_nDragX, m_nDragY, r.right - 8, thumbTop, r.right - 1, thumbTop + thumbHeight) &&
        m.y >= trackTop && m.y <= trackTop + track)
    {
        // With the whole text in view the thumb fills the track and there
        // is nothing to scroll (and nothing to divide by).
        if (track - thumbHeight > 0 && total > page)
            m_pDocument->Scroll(int((long long)(m.y - m_nDragY) * (total - page) / (track - thumbHeight)));
        m_nDragY = m.y;
    }
}

// The figures read 1000, 500, 300 if GetScrollRange leaves them unchanged, then total is raised to
// at least page and position held in 0..total - page; total 400 with page 500 gives total 500,
// position 0.
void CHtmlControl::ReadScrollFigures(int* total, int* page, int* position) const
{
    *total = 1000;
    *page = 500;
    *position = 300;
    m_pDocument->GetScrollRange(total, page, position, false);
    *total = std::max(*total, *page);
    *position = std::max(*position, 0);
    if (*position + *page > *total) *position = *total - *page;
}

void CHtmlControl::ThumbPlace(int total, int page, int position, int* top, int* height) const
{
    // The track is the height less 13 pixels for each arrow: top 0, bottom 226 gives 200; total
    // 1000, page 500, position 300 put the thumb at 73, 100 high.
    const int track = m_Rect.bottom - m_Rect.top - 26;
    if (total <= 0)
    {
        *top = m_Rect.top + 13;
        *height = track;
        return;
    }
    *top = int((long long)position * track / total + m_Rect.top + 13);
    *height = int((long long)page * track / total);
}

void CHtmlControl::BeginInput(const char* blockId, const char* prefix, const char* suffix)
{
    AdoptGraphic();
    // A null block id means the console block; the id is cut to fit the zeroed buffer.
    std::memset(m_szLineBlock, 0, sizeof m_szLineBlock);
    std::strncpy(m_szLineBlock, blockId ? blockId : kConsoleBlock, sizeof m_szLineBlock - 1);
    // A console line becomes the menu's modal element, so only it gets the mouse and keys until
    // the line closes.
    if (m_bConsoleEnabled && m_pMenu) m_pMenu->m_pModal = this;
    if (m_pMenu) m_pMenu->SetTextInput(true);
    m_bInputActive = 1;
    const std::string p = prefix ? prefix : "";
    m_nPrefixLength = int(p.size());
    // Pending makes each opened line end in at most one notification: submitted or cancelled.
    m_bPending = 1;
    m_sInput = (p + (suffix ? suffix : "")).c_str();
    // A named block has its text replaced; the console block is deleted and added again with the
    // new line.
    if (blockId)
        m_pDocument->ReplaceTextInBlock(m_szLineBlock, m_sInput.GetText());
    else
    {
        m_pDocument->DelBlock(kConsoleBlock, false);
        m_pDocument->AddText(m_sInput.GetText(), kConsoleBlock, nullptr, true);
    }
}

void CHtmlControl::CancelInput()
{
    if (m_pMenu)
    {
        m_pMenu->SetTextInput(false);
        if (m_bConsoleEnabled) m_pMenu->m_pModal = nullptr;
    }
    m_bInputActive = 0;
    if (m_bPending)
    {
        m_bPending = 0;
        if (m_pMenu) m_pMenu->OnNotify(kNotifyCancelled);
    }
}

void CHtmlControl::ExecuteCommand(const char* text)
{
    if (m_pMenu)
    {
        m_pMenu->SetTextInput(false);
        if (m_bConsoleEnabled) m_pMenu->m_pModal = nullptr;
    }
    m_bInputActive = 0;
    // The command is trimmed and upper-cased, while the submitted text stays as typed.
    CXAnsiString command(Trimmed(text).c_str());
    command.MakeUpper();
    if (m_bPending)
    {
        m_sSubmitted = text ? text : "";
        m_bPending = 0;
        if (m_pMenu) m_pMenu->OnNotify(kNotifySubmitted);
    }
    // A framed control only reports the line; otherwise "go rex" becomes "GO REX" and calls
    // GoToMechanoid("REX"), and names over 31 characters are ignored.
    if (m_bFramed) return;
    const std::string c = command.GetText();
    if (c.rfind("GO ", 0) == 0)
    {
        const std::string name = c.substr(3);
        if (name.size() <= 31) GoToMechanoid(name.c_str());
    }
    else if (c.rfind("JUMP TO ", 0) == 0)
    {
        const std::string name = c.substr(8);
        if (name.size() <= 31) JumpToBuilding(name.c_str());
    }
}

void CHtmlControl::GoToMechanoid(const char* name)
{
    if (g_pMenuHost) g_pMenuHost->GoToMechanoid(name);
}

void CHtmlControl::JumpToBuilding(const char* gameId)
{
    if (g_pMenuHost) g_pMenuHost->JumpToBuilding(gameId);
}

void CHtmlControl::DrawPiece(const int screen[4], int u, int v, int w, int h, bool flipX, bool flipY)
{
    IGraphicInterface* g = m_pMenu ? m_pMenu->m_pGraphic : nullptr;
    // Without a graphic interface nothing is drawn; the piece (u, v, w, h) of the sheet is
    // stretched into the screen rectangle, mirrored by the flags.
    if (!g) return;
    static CGuidKey all = KeyOf("TEX_KT_ALL");
    DrawStretchedPiece(g, all, 512, plat::Rect{screen[0], screen[1], screen[2], screen[3]}, u, v, w, h, flipX,
                       flipY, 19);
}

void CHtmlControl::Render()
{
    XTRACE("CHtmlControl::Render");
    AdoptGraphic();
    IGraphicInterface* g = m_pMenu ? m_pMenu->m_pGraphic : nullptr;
    static CGuidKey all = KeyOf("TEX_KT_ALL");
    // With no graphic or an unresolved sheet, only the document is drawn.
    if (g && CGraphicInterface::ResolveTexture(all))
    {
        const plat::Rect& r = m_Rect;
        const plat::Point m = Mouse();
        if (m_bScrollBar)
        {
            int total = 0, page = 0, position = 0;
            ReadScrollFigures(&total, &page, &position);
            g->SetFade(m_pDocument->m_fFade * 0.75f);
            // The framed style's pieces, or the second look 22 texels right.
            const int look = m_bFramed ? 0 : 22;
            const int column = 108 + look;
            const int track[4] = {r.right - 10, r.top + 12, r.right + 1, r.bottom - 12};
            // The track is one texel row stretched from top + 12 to bottom - 12.
            DrawPiece(track, column, 182, 11, 1, false, false);
            const int up[4] = {r.right - 10, r.top, r.right + 1, r.top + 14};
            const bool overUp = PointInRect(m.x, m.y, up[0], up[1], up[2], up[3]);
            // Hovering picks the piece at row 153 instead of 167.
            DrawPiece(up, column, overUp ? 153 : 167, 11, 14, false, false);
            const int down[4] = {r.right - 10, r.bottom - 14, r.right + 1, r.bottom};
            const bool overDown = PointInRect(m.x, m.y, r.right - 10, r.bottom, r.right + 1, r.bottom - 14);
            // The down arrow is the up arrow's piece mirrored vertically.
            DrawPiece(down, column, overDown ? 153 : 167, 11, 14, false, true);
            // With a total of zero no thumb is drawn.
            if (total != 0)
            {
                int top = 0, height = 0;
                ThumbPlace(total, page, position, &top, &height);
                const int thumb[4] = {r.right - 8, top, r.right - 1, top + height};
                const bool over = PointInRect(m.x, m.y, thumb[0], thumb[1], thumb[2], thumb[3]);
                DrawPiece(thumb, 121 + look, over ? 153 : 167, 7, 14, false, false);
            }
        }
        if (m_bFramed)
        {
            // One top-left corner, mirrored so that all four point
            // outwards (the right-hand ones about their own middle).
            const int corners[4][4] = {{r.left - 6, r.top - 4, r.left + 2, r.top + 4},
                                       {r.right - 4, r.top - 4, r.right + 4, r.top + 4},
                                       {r.left - 6, r.bottom - 4, r.left + 2, r.bottom + 4},
                                       {r.right - 4, r.bottom - 4, r.right + 4, r.bottom + 4}};
            // Odd indices mirror horizontally for the right-hand corners, the last two vertically
            // for the bottom ones.
            for (int i = 0; i < 4; ++i)
                DrawPiece(corners[i], kCornerU, kCornerV, kCorner, kCorner, i % 2 == 1, i >= 2);
            // The edges carry the corner's rim on: its last column stretched
            // along the top and the bottom, its last row down the sides,
            // mirrored as the corners are.
            const int top[4] = {r.left + 2, r.top - 4, r.right - 4, r.top - 1};
            const int bottom[4] = {r.left + 2, r.bottom + 1, r.right - 4, r.bottom + 4};
            const int left[4] = {r.left - 6, r.top + 4, r.left - 3, r.bottom - 4};
            const int right[4] = {r.right + 1, r.top + 4, r.right + 4, r.bottom - 4};
            const int column = kCornerU + kCorner - 1, row = kCornerV + kCorner - 1;
            DrawPiece(top, column, kCornerV, 1, kEdge, false, false);
            DrawPiece(bottom, column, kCornerV, 1, kEdge, false, true);
            DrawPiece(left, kCornerU, row, kEdge, 1, false, false);
            DrawPiece(right, kCornerU, row, kEdge, 1, true, false);
            static CGuidKey grid = KeyOf("TEX_KT_SETKA");
            const int area[4] = {r.left - 2, r.top, r.right - 10, r.bottom};
            const int size[2] = {16, 16};
            const int rect[4] = {0, 0, area[2] - area[0], area[3] - area[1]};
            // The grid is tiled in 16 x 16 steps over the text area left of the bar.
            g->DrawTextureUV(grid, area, size, rect, 19);
        }
    }
    // The document goes last, over the bar and frame, whether or not they were drawn.
    m_pDocument->Render();
}

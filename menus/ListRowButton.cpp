#include "menus/ListRowButton.h"

#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "ui/ClipRect.h"
#include "ui/UI.h"
#include "ui/UICodes.h"
#include "menus/MenuDrawing.h"
#include "ui/markup/PictureButton.h"

#include <algorithm>
#include <optional>
#include <string>

namespace
{
constexpr int kSheetSpan = 1024;
constexpr int kTechnique = 19;
constexpr int kCaretWidth = 10;
// When Backspace went down (seconds of the screen's clock); below 0 while
// it is up. One value for every row, as there is one key.
double g_dBackspaceDown = -1.0;
} // namespace

CListRowButton::CListRowButton()
{
    m_ClassID = MakeClassKey("CListRowButton", -1);
    // A row stays marked once chosen: the push kind would drop the mark
    // when the button is let go.
    m_iKind = kRadio;
}

void CListRowButton::CreateRow(int left, int top, int right, int bottom, int command)
{
    Create(left, top, right, bottom, "", kPush, command);
    m_iKind = kRadio;
}

void CListRowButton::Render()
{
    if (!m_bVisible || !m_pScreen || !m_pScreen->m_pGraphic) return;
    IGraphicInterface* graphic = m_pScreen->m_pGraphic;
    if (m_bRowFocused)
    {
        m_fCaretTime += m_pScreen->GetClock()->GetFrameTime();
        if (m_fCaretTime > kCaretBlink)
        {
            m_bCaretOn = !m_bCaretOn;
            m_fCaretTime = 0.0f;
        }
    }
    else
    {
        m_bCaretOn = 0;
    }

    const int x = m_Rect.left + 3;
    const CXAnsiString& title = m_sText[kTitle];
    const CXAnsiString& subtitle = m_sText[kSubtitle];
    // However long the texts are, they are cut at the row's sides: a
    // server's or a mod's name, or a save's caption, longer than its row
    // ran over the scroll bar and the buttons beside the list. Below, the
    // cut leaves their lines whole (the second font's line is taller than
    // what a 38-pixel row has left under the title).
    plat::Rect area = m_Rect;
    area.bottom = std::max(area.bottom, m_Rect.top + TextsHeight(graphic));
    std::optional<CClipRect> clip;
    clip.emplace(graphic, area);
    if (!title.IsEmpty())
    {
        graphic->SelectFont(0);
        const int y = m_Rect.top + kTitleOffset;
        graphic->RenderText(title.GetText(), x + 1, y + 1, m_dwShadowColour);
        graphic->RenderText(title.GetText(), x, y, (m_dwTextColour & 0x00FFFFFF) | 0x90000000);
    }
    // The second font unless the list chose the first: the network
    // dialog's header and a save list whose dates the second font would
    // cut (their lines say why).
    graphic->SelectFont(m_iSubtitleFont);
    const int subtitleWidth = graphic->TextWidth(subtitle.GetText());
    // Typed or not, the text starts at the row's left: typing stops at the
    // row's width, so only the caret after a text near it can reach past
    // the row's right edge, and the cut below takes that part of the
    // caret. (Moved left to keep the caret whole, the text lost its first
    // letter under the row's left edge.)
    if (!subtitle.IsEmpty())
    {
        const int y = m_Rect.top + SubtitleOffset(graphic);
        graphic->RenderText(subtitle.GetText(), x + 1, y + 1, m_dwShadowColour);
        graphic->RenderText(subtitle.GetText(), x, y, m_dwTextColour);
    }
    if (m_bCaretOn && m_bEditable)
    {
        const int left = x + subtitleWidth - 1;
        // The bar stands at the foot of the subtitle's line: 4 to 2 pixels
        // above the row's bottom under a title, and as much higher as the
        // subtitle rises without one (at the row's foot it stood a line
        // below the typed text).
        const int foot = m_Rect.bottom - (kSubtitleOffset - SubtitleOffset(graphic));
        Fill(plat::Rect{left + 1, foot - 3, left + kCaretWidth + 1, foot - 1}, m_dwShadowColour);
        Fill(plat::Rect{left, foot - 4, left + kCaretWidth, foot - 2}, m_dwTextColour);
    }
    clip.reset();
    if (m_bEditable && !m_bNoOverlay)
    {
        graphic->SetFade(1.0f);
        DrawSheetPiece(graphic, GetUID().name, m_Rect, 821, 764, 821 + kSheetSpan, 764 + kSheetSpan,
                       kTechnique);
    }
}

int CListRowButton::SubtitleOffset(IGraphicInterface* graphic) const
{
    // The second line, with or without a title, in a list's row (38 pixels
    // high), where the line overhangs the row as under a title. A message
    // row holds one line (20 pixels high, or grown to its line): 16 pixels
    // down its line would fall below it, over the next message's line, so
    // there a lone subtitle takes the title's place.
    if (!m_sText[kTitle].IsEmpty() || !graphic) return kSubtitleOffset;
    return m_bMessageRow ? kTitleOffset : kSubtitleOffset;
}

int CListRowButton::TextsHeight(IGraphicInterface* graphic) const
{
    if (!graphic) return 0;
    int height = 0;
    if (!m_sText[kTitle].IsEmpty())
    {
        graphic->SelectFont(0);
        // With the shadow, one pixel lower.
        height = kTitleOffset + graphic->GetTextHeight() + 1;
    }
    if (!m_sText[kSubtitle].IsEmpty())
    {
        graphic->SelectFont(m_iSubtitleFont);
        const int offset = SubtitleOffset(graphic);
        graphic->SelectFont(m_iSubtitleFont);
        height = std::max(height, offset + graphic->GetTextHeight() + 1);
    }
    return height;
}

void CListRowButton::OnMouseLDblClick()
{
    CButton::OnMouseLDblClick();
    m_bDoubleClicked = 1;
    if (m_bRowFocused) m_sText[kSubtitle] = "";
}

void CListRowButton::TakeKeys()
{
    if (m_pScreen && m_pScreen->m_pInput && !m_pScreen->m_pInput->IsDown(kBackspace)) g_dBackspaceDown = -1.0;
    if (!m_bRowFocused || !m_bEditable || !m_pScreen || !m_pScreen->m_pInput || !m_pScreen->m_pGraphic)
        return;
    const InputQueue& events = m_pScreen->m_pInput->GetEvents();
    std::string text = m_sText[kSubtitle].GetText();
    const std::string before = text;
    if (text.size() < m_nFullAt) m_nFullAt = 0;
    // Measured as it is drawn.
    m_pScreen->m_pGraphic->SelectFont(m_iSubtitleFont);
    for (int i = 0; i < events.count && i < InputQueue::kCapacity; ++i)
    {
        const InputEvent& e = events.entries[i];
        if (!e.isDown) continue;
        if (e.kind == 0)
        {
            const auto ch = static_cast<unsigned char>(e.code & 0xFF);
            // Not a space, nor a control character: Enter, Tab and Escape
            // arrive as characters too (as Backspace does), and a name must
            // not keep the Enter that confirmed it.
            if (ch > ' ' && ch != 0x7F)
            {
                const std::string longer = text + char(ch);
                // Narrower than the row, and within the record the text
                // is kept in (the save's caption holds 63 characters: a
                // row of narrow letters would otherwise pass it and lose
                // its end).
                const bool full = m_nFullAt != 0 && text.size() >= m_nFullAt;
                const bool fits = !full && m_pScreen->m_pGraphic->TextWidth(longer.c_str()) < Width() - 6 &&
                                  (!m_nMaxLength || longer.size() <= m_nMaxLength);
                if (fits)
                    text = longer;
                else if (!full)
                    m_nFullAt = std::max<std::size_t>(text.size(), 1);
            }
        }
        else if (e.code == kBackspace)
        {
            const double now = m_pScreen->GetClock()->GetElapsedTicks();
            if (g_dBackspaceDown < 0.0) g_dBackspaceDown = now;
            if (!text.empty()) text.pop_back();
            if (now - g_dBackspaceDown >= kBackspaceRepeat && !text.empty()) text.pop_back();
            m_nFullAt = 0;
        }
    }
    m_sText[kSubtitle] = text.c_str();
    m_bTextChanged = text != before;
}

void CListRowButton::ProcessMessages()
{
    TakeKeys();
    CButton::ProcessMessages();
}

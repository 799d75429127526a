// CListRowButton: a row of the dialogs' lists (the save/load list, the mods
// list, the network-game dialog's server and game lists): a push button
// that shows a title in the normal font and a subtitle below it in the
// second font, each with a black shadow one pixel right and down (in a
// message row a subtitle without a title takes the title's place). The texts start at the row's left and are cut at
// the row's sides, never inside their lines: the second font's line may
// reach below a 38-pixel row, into the gap before the next. An
// editable row takes typed characters (printable ones but space) into its
// subtitle while it has the focus (a blinking caret after the text, an
// overlay picture from "TEX_INT_UI1" unless no-overlay is set); a double
// click on a focused row empties its subtitle. A Backspace press removes
// one character; once Backspace has been held for 0.3 s, each of its
// repeated presses removes two (the time it went down is one value for
// all rows); the query box's input line is such a row too. A row
// takes each character with which its text stays narrower than the row
// less 6 pixels (and, with a maximum length, within that many characters):
// a wide letter that does not fit adds nothing, a narrower one after it
// may. The caret after a text near the row's width is cut at its edge.
//
// Ownership: the creating dialog. Threads: main thread only.
#pragma once

#include "ui/Controls.h"

#include <cstddef>
#include <cstdint>

class IGraphicInterface;

class CListRowButton : public CButton
{
public:
    static constexpr int kTitle = 1;
    static constexpr int kSubtitle = 2;
    static constexpr float kCaretBlink = 0.5f;
    static constexpr std::uint16_t kBackspace = 14;
    static constexpr double kBackspaceRepeat = 0.3;
    static constexpr int kTitleOffset = 2;
    static constexpr int kSubtitleOffset = 16;

    CListRowButton();
    ~CListRowButton() override = default;

    // The row over its whole rectangle, with no caption, sending command
    // when clicked: made as a push button, as a radio button's rectangle
    // would shrink to its mark's box, and then kept marked once chosen as a
    // radio button is.
    void CreateRow(int left, int top, int right, int bottom, int command);

    void Render() override;
    void OnMouseLDblClick() override;
    // Where the subtitle's line starts below the row's top: 16, or the
    // title's 2 when there is no title in a message row.
    int SubtitleOffset(IGraphicInterface* graphic) const;
    // How far below the row's top its texts' lines (with their shadows)
    // reach in graphic's fonts; 0 without texts.
    int TextsHeight(IGraphicInterface* graphic) const;
    void ProcessMessages() override;

    void SetTitle(const char* text) { m_sText[kTitle] = text ? text : ""; }
    void SetSubtitle(const char* text)
    {
        m_sText[kSubtitle] = text ? text : "";
        m_nFullAt = 0;
    }
    const CXAnsiString& GetTitle() const { return m_sText[kTitle]; }
    const CXAnsiString& GetSubtitle() const { return m_sText[kSubtitle]; }
    // This frame's typed characters and Backspace presses (focused and
    // editable rows only).
    void TakeKeys();

    std::uint8_t m_bEditable = 0;
    std::uint8_t m_bRowFocused = 0;
    std::uint8_t m_bDoubleClicked = 0;
    std::uint8_t m_bNoOverlay = 0;
    // A one-line message row (the network dialog's "no servers" and error
    // rows): a subtitle without a title stands on the title's line.
    std::uint8_t m_bMessageRow = 0;
    std::uint8_t m_bCaretOn = 0;
    float m_fCaretTime = 0.0f;
    int m_nNumber = 10;
    CXAnsiString m_sText[6];
    std::uint32_t m_dwTextColour = 0xFFFFFFFF;
    std::uint32_t m_dwSecondColour = 0x80FFFFFF;
    std::uint32_t m_dwShadowColour = 0xFF000000;
    int m_nNumber2 = 2;
    std::uint8_t m_bTextChanged = 0;
    // The subtitle's font, whatever it holds (a row's font does not change
    // as it is typed into or emptied): the second, the first for a status
    // line under a title (the network table's header).
    std::uint8_t m_iSubtitleFont = 1;
    // The most characters typing may give the subtitle; 0: as many as the
    // row's width shows.
    std::size_t m_nMaxLength = 0;
    // The subtitle's length when a typed letter no longer fitted: until it
    // is shorter again the row takes no letter, so that a narrower letter
    // typed after the refused one does not close up over the gap ("...fgi"
    // for "...fghi").
    std::size_t m_nFullAt = 0;
};

// A list row's text entry over time: the caret's blink while focused and
// a held Backspace that, after 0.3 s, takes two characters per repeat.
#include "menus/ListRowButton.h"
#include "ui/UITestKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RowEntry : public uitest::CUITest
{
protected:
    void SetUp() override
    {
        CUITest::SetUp();
        m_Row.Create(0, 0, 200, 38, "", CButton::kPush, 61952);
        m_pMain->AddControl(&m_Row);
        m_Row.m_bEditable = 1;
        m_Row.m_bRowFocused = 1;
        m_Row.SetSubtitle("abcdefgh");
        // The time Backspace went down is one for every row, as there is
        // one key: a frame with it up forgets an earlier test's press.
        Frame(300, 300);
    }
    void TearDown() override
    {
        m_pMain->RemoveControl(&m_Row);
        CUITest::TearDown();
    }
    std::string Text() const { return m_Row.GetSubtitle().GetText(); }

    CListRowButton m_Row;
};

TEST_F(RowEntry, AHeldBackspaceRepeatsTwiceAsFastAfterAThirdOfASecond)
{
    // Down at 0 s, the system's repeats 0.2 s apart, then let go and
    // pressed again.
    struct SStep
    {
        bool press, release;
        const char* text;
    };
    const SStep steps[] = {
        {true, false, "abcdefg"}, {true, false, "abcdef"}, {true, false, "abcd"},
        {true, false, "ab"},      {false, true, "ab"},     {true, false, "a"},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.text);
        Frame(300, 300,
              [&]
              {
                  if (s.press) m_Input.Press(CListRowButton::kBackspace);
                  if (s.release) m_Input.Release(CListRowButton::kBackspace);
              },
              0.2);
        EXPECT_EQ(Text(), s.text);
    }
}

TEST_F(RowEntry, TheCaretBlinksEveryHalfSecondOnlyWhileFocused)
{
    std::vector<int> caret;
    for (int frame = 0; frame < 8; ++frame)
    {
        m_Clock.Advance(0.2);
        m_Row.Render();
        caret.push_back(m_Row.m_bCaretOn);
    }
    // 0.2, 0.4, 0.6 (over 0.5: on, 0), 0.2, 0.4, 0.6 (off), ...
    EXPECT_EQ(caret, (std::vector<int>{0, 0, 1, 1, 1, 0, 0, 0}));
    m_Row.m_bRowFocused = 0;
    m_Clock.Advance(0.6);
    m_Row.Render();
    EXPECT_EQ(m_Row.m_bCaretOn, 0);
}
} // namespace

// A row with a record's bound (the save's 63-character caption) still stops
// where the text would pass the row's width less 6 pixels: 24 characters of
// 8 pixels in a row of 200.
TEST_F(RowEntry, TypingStopsAtTheRowsWidthAndAtTheRecordsBound)
{
    for (const unsigned bound : {63u, 26u, 0u})
    {
        SCOPED_TRACE(bound);
        m_Row.m_nMaxLength = bound;
        m_Row.SetSubtitle("");
        Frame(300, 300,
              [&]
              {
                  for (int i = 0; i < 30; ++i) m_Input.Type('x');
              });
        EXPECT_EQ(Text(), std::string(24, 'x'));
    }
    m_Row.m_nMaxLength = 10;
    m_Row.SetSubtitle("");
    Frame(300, 300, [&] { for (int i = 0; i < 30; ++i) m_Input.Type('x'); });
    EXPECT_EQ(Text(), std::string(10, 'x'));

    // A letter that no longer fits ends the typing: one that would fit
    // after it (here the row is made two letters wider, as a narrower
    // letter would fit) is refused as well, in the same frame or a later
    // one, so that the caption keeps no gap where the refused one was. A
    // Backspace makes room again.
    m_Row.m_nMaxLength = 0;
    m_Row.SetSubtitle("");
    Frame(300, 300, [&] { for (int i = 0; i < 25; ++i) m_Input.Type('x'); });
    EXPECT_EQ(Text(), std::string(24, 'x'));
    m_Row.m_Rect.right += 2 * uitest::CDrawRecorder::kCharWidth;
    Frame(300, 300, [&] { m_Input.Type('i'); });
    EXPECT_EQ(Text(), std::string(24, 'x'));
    Frame(300, 300, [&] { m_Input.Press(CListRowButton::kBackspace); });
    Frame(300, 300, [&] { m_Input.Release(CListRowButton::kBackspace); m_Input.Type('i'); m_Input.Type('j'); });
    EXPECT_EQ(Text(), std::string(23, 'x') + "ij");
    m_Row.m_Rect.right -= 2 * uitest::CDrawRecorder::kCharWidth;
}

// A subtitle without a title stands on the second line, 16 pixels down, in
// a list's row, however tall its font (a network game without a name showed
// its map on the upper line); a message row takes it on the title's place.
TEST_F(RowEntry, ASubtitleAloneStandsOnTheSecondLineOutsideMessageRows)
{
    struct SCase
    {
        int height, lineHeight;
        bool message;
        int offset;
    };
    m_Row.m_bEditable = 0;
    for (const SCase c : {SCase{38, 16, false, 16}, SCase{38, 24, false, 16}, SCase{20, 16, true, 2},
                          SCase{36, 33, true, 2}})
    {
        SCOPED_TRACE(testing::Message() << c.height << " high, lines of " << c.lineHeight
                                        << (c.message ? ", a message row" : ""));
        m_Row.m_Rect.bottom = m_Row.m_Rect.top + c.height;
        m_Row.m_bMessageRow = c.message;
        m_Graphic.m_nLineHeight = c.lineHeight;
        m_Graphic.m_Ops.clear();
        m_Row.Render();
        int top = -1;
        for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
            if (op.kind == uitest::SDrawOp::kText && op.text == "abcdefgh" && op.colour == m_Row.m_dwTextColour)
                top = op.rect.top;
        EXPECT_EQ(top, m_Row.m_Rect.top + c.offset);
    }
}

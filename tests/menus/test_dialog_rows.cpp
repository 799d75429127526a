// The dialogs' push button and list row: the picture of each state, the
// hidden button, and typing into a row.
#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "menus/MenuDrawing.h"
#include "ui/UITestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

class DialogRows : public uitest::CUITest
{
};

} // namespace

TEST_F(DialogRows, APictureButtonTakesItsLookFromItsIdAndState)
{
    CDialogButton button;
    button.Create(10, 10, 110, 36, "", CButton::kPush, 3952);
    struct SCase
    {
        int picture;
        bool enabled, pressed, hovered;
        int left, top; // -1: drawn plain
    };
    const SCase cases[] = {
        {3952, true, false, false, 376, 821},  {3952, true, false, true, 539, 821},
        {3952, true, true, false, 539, 899},   {3952, false, true, false, 376, 899},
        {3953, false, false, false, 376, 873}, {3954, true, false, true, 539, 847},
        {3966, true, true, false, 717, 252},   {3967, true, false, true, 621, 330},
        {61443, true, false, false, 492, 304}, {3955, true, false, false, -1, -1},
        {0, true, false, false, -1, -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.picture);
        button.SetPicture(c.picture);
        button.Enable(c.enabled);
        button.SetCheck(c.pressed);
        button.m_bHovered = c.hovered;
        int left = -1, top = -1;
        EXPECT_EQ(button.PictureSource(&left, &top), c.left >= 0);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
    }
}

// A plain dialog button (the network dialog's) keeps its white caption
// readable in every state, the mouse over it included: the caption's
// brightness stands well apart from the fills under it.
TEST_F(DialogRows, APlainButtonsCaptionStandsOutInEveryState)
{
    CDialogButton button;
    button.Create(10, 10, 140, 36, "Ok", CButton::kPush, 3964);
    button.SetPicture(3955);
    m_pMain->AddControl(&button);
    const auto brightness = [](std::uint32_t c)
    { return 0.299 * double(c >> 16 & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c & 0xFF); };
    struct SState
    {
        const char* name;
        bool hovered, pressed;
    };
    for (const SState& state :
         {SState{"normal", false, false}, SState{"hovered", true, false}, SState{"pressed", false, true}})
    {
        SCOPED_TRACE(state.name);
        button.m_bHovered = state.hovered;
        button.SetCheck(state.pressed);
        m_Graphic.m_Ops.clear();
        button.Render();
        // The fills under the caption's middle, laid one over the other.
        const uitest::SDrawOp* caption = nullptr;
        std::uint32_t under = 0xFF000000;
        for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
        {
            if (op.kind == uitest::SDrawOp::kText && op.text == "Ok")
            {
                caption = &op;
                break;
            }
            const plat::Point middle{button.m_Rect.left + button.Width() / 2,
                                     button.m_Rect.top + button.Height() / 2};
            if (op.kind != uitest::SDrawOp::kFill || middle.x < op.rect.left || middle.x >= op.rect.right ||
                middle.y < op.rect.top || middle.y >= op.rect.bottom)
                continue;
            const double a = double(op.colour >> 24) / 255.0;
            std::uint32_t mixed = 0xFF000000;
            for (int shift : {0, 8, 16})
                mixed |= std::uint32_t(a * double(op.colour >> shift & 0xFF) +
                                       (1.0 - a) * double(under >> shift & 0xFF))
                         << shift;
            under = mixed;
        }
        ASSERT_NE(caption, nullptr) << "no caption drawn";
        EXPECT_GT(std::abs(brightness(caption->colour) - brightness(under)), 80.0)
            << std::hex << "caption 0x" << caption->colour << " over 0x" << under;
    }
    m_pMain->RemoveControl(&button);
}

namespace
{
// The menus' sounds, as PlaySound is given them.
std::vector<std::int32_t> g_DialogRowSounds;
void HearDialogRow(std::int32_t id)
{
    g_DialogRowSounds.push_back(id);
}
} // namespace

// Hidden under the pointer (a dialog hides the button just clicked), the
// button stays a control the next click reaches: it sounds, as a shown one
// does, and sends nothing.
TEST_F(DialogRows, AHiddenDialogButtonIsNotDrawnAndSendsNothing)
{
    CDialogButton button;
    button.Create(10, 10, 110, 36, "Go", CButton::kPush, 3964);
    m_pMain->AddControl(&button);
    Frame(50, 20);
    button.Hide();
    EXPECT_FALSE(button.IsShown());
    button.Render();
    EXPECT_TRUE(m_Graphic.m_Ops.empty());
    g_DialogRowSounds.clear();
    menus::SetSoundListener(&HearDialogRow);
    Click(50, 20);
    menus::SetSoundListener(nullptr);
    EXPECT_EQ(g_DialogRowSounds, std::vector<std::int32_t>{menus::SoundId("SND_I_OK")});
    for (int code : m_Screen.Codes())
        EXPECT_NE(code, 3964);

    button.Show();
    Click(50, 20);
    const std::vector<int> codes = m_Screen.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 3964), codes.end());
    button.Render();
    const std::vector<std::string> texts = m_Graphic.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Go"), texts.end()) << "shown again, it draws";
    m_pMain->RemoveControl(&button);
}

TEST_F(DialogRows, AnEditableRowTakesTypedCharactersWhileTheyFit)
{
    CListRowButton row;
    row.Create(0, 0, 60, 38, "", CButton::kPush, 61952);
    m_pMain->AddControl(&row);
    row.m_bEditable = 1;
    row.m_bRowFocused = 1;
    // 8 pixels a character, the row 60 wide: six characters fit (48 < 54).
    Frame(300, 300,
          [&]
          {
              for (char ch : std::string("abc def"))
                  m_Input.Type(ch);
          });
    EXPECT_EQ(std::string(row.GetSubtitle().GetText()), "abcdef") << "a space is not taken";
    EXPECT_TRUE(row.m_bTextChanged);
    // A text near the row's width still starts 3 pixels in, its first
    // letter whole, the caret after it (it was moved left to keep the
    // caret inside the row, and its first letter went under the edge).
    row.m_bNoOverlay = 1;
    row.m_bCaretOn = 1;
    m_Graphic.m_Ops.clear();
    row.Render();
    int textLeft = -100, caretLeft = -100;
    for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
    {
        if (op.kind == uitest::SDrawOp::kText && op.text == "abcdef" && op.colour == row.m_dwTextColour)
            textLeft = op.rect.left;
        if (op.kind == uitest::SDrawOp::kFill && op.colour == row.m_dwTextColour) caretLeft = op.rect.left;
    }
    EXPECT_EQ(textLeft, row.m_Rect.left + 3);
    EXPECT_EQ(caretLeft, row.m_Rect.left + 3 + 48 - 1);
    row.m_bCaretOn = 0;
    g_DialogRowSounds.clear();
    menus::SetSoundListener(&HearDialogRow);
    Frame(300, 300, [&] { m_Input.Type('g'); });
    menus::SetSoundListener(nullptr);
    EXPECT_EQ(std::string(row.GetSubtitle().GetText()), "abcdef") << "full";
    EXPECT_FALSE(row.m_bTextChanged);
    EXPECT_EQ(g_DialogRowSounds, std::vector<std::int32_t>{}) << "a letter that does not fit is not refused aloud";
    Frame(300, 300,
          [&]
          {
              for (int i = 0; i < 8; ++i)
                  m_Input.Press(CListRowButton::kBackspace);
          });
    EXPECT_EQ(std::string(row.GetSubtitle().GetText()), "") << "backspace stops at empty";

    // A row without the focus or not editable takes nothing.
    row.m_bRowFocused = 0;
    Frame(300, 300, [&] { m_Input.Type('x'); });
    EXPECT_EQ(std::string(row.GetSubtitle().GetText()), "");
    m_pMain->RemoveControl(&row);
}

// The caret stands at the foot of the typed text's line in every kind of
// row: under a title, where the subtitle starts 16 pixels down, it lies 4
// to 2 pixels above the row's bottom; a row without a title draws its
// subtitle at the top, and the caret goes up with it (it stayed at the
// row's foot, a line below the text).
TEST_F(DialogRows, TheCaretStandsOnItsTextsLineInEveryKindOfRow)
{
    struct SCase
    {
        const char* what;
        const char* title;
        std::uint8_t font;
    };
    const SCase cases[] = {
        {"a title, the second font", "Caption", 1},
        {"no title, the second font", "", 1},
        {"a title, the first font", "Caption", 0},
        {"no title, the first font", "", 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CListRowButton row;
        row.CreateRow(20, 40, 300, 78, 61952);
        m_pMain->AddControl(&row);
        row.m_bEditable = 1;
        row.m_bNoOverlay = 1;
        row.m_bRowFocused = 1;
        row.m_iSubtitleFont = c.font;
        row.SetTitle(c.title);
        row.SetSubtitle("Label");
        row.m_bCaretOn = 1;
        m_Graphic.m_Ops.clear();
        row.Render();
        const uitest::SDrawOp* text = nullptr;
        const uitest::SDrawOp* caret = nullptr;
        for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
        {
            if (op.kind == uitest::SDrawOp::kText && op.text == "Label" && op.colour == row.m_dwTextColour)
                text = &op;
            if (op.kind == uitest::SDrawOp::kFill && op.colour == row.m_dwTextColour &&
                op.rect.right - op.rect.left == 10)
                caret = &op;
        }
        ASSERT_NE(text, nullptr) << "the label is not drawn";
        ASSERT_NE(caret, nullptr) << "no caret";
        EXPECT_EQ(caret->rect.left, text->rect.right - 1) << "after the text";
        EXPECT_EQ(caret->rect.top, text->rect.top + 18);
        EXPECT_EQ(caret->rect.bottom, text->rect.top + 20);
        if (*c.title)
        {
            EXPECT_EQ(caret->rect.bottom, row.m_Rect.bottom - 2) << "under a title, at the row's foot";
        }
        m_pMain->RemoveControl(&row);
    }
}

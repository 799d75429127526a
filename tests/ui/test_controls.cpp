// The standard controls: buttons, the edit field, the slider, the combo
// box and the lists; the class registration; the small shared operations.

#include "UITestKit.h"

#include "foundation/ClassFactory.h"
#include "ui/Controls.h"
#include "ui/ListControls.h"
#include "ui/SmallOps.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace uitest;
using uicode::kLeftButton;

using Controls = CUITest;

// Counts every recorded command with the code. Unlike Codes(), it also counts hover reports and
// clicks with parameter 0.
int CountCode(const CRecordingScreen& screen, int code)
{
    int n = 0;
    for (const auto& c : screen.m_Commands)
        n += c.code == code;
    return n;
}

TEST_F(Controls, OkButtonEndsTheScreenAndNoCommandSendsNothing)
{
    CButton ok, none;
    ok.Create(10, 10, 90, 30, "OK", CButton::kPush, uicode::kOK);
    none.Create(100, 10, 180, 30, "None", CButton::kPush, uicode::kNoCommand);
    m_pMain->AddControl(&ok);
    m_pMain->AddControl(&none);
    // The click at 110 lands on none. kClick is recorded twice: once as the report of a press
    // outside ok, and once as the click itself. kNoCommand never reaches the screen.
    Click(110, 20);
    EXPECT_EQ(CountCode(m_Screen, uicode::kClick), 2); // a press outside ok, then the click
    EXPECT_EQ(CountCode(m_Screen, uicode::kNoCommand), 0);
    EXPECT_FALSE(m_Screen.IsDone());
    Click(20, 20);
    EXPECT_TRUE(m_Screen.IsDone());
    EXPECT_EQ(m_Screen.GetResult(), uicode::kOK);

    // A disabled button does not click.
    CButton off;
    off.Create(200, 10, 280, 30, "Off", CButton::kPush, uicode::kCancel);
    m_pMain->AddControl(&off);
    // Enable(0) disables the button. m_bDone is cleared by hand because the screen is still done
    // from the earlier click on ok.
    off.Enable(0);
    m_Screen.m_bDone = 0;
    Click(210, 20);
    EXPECT_FALSE(m_Screen.IsDone());
}

TEST_F(Controls, APressAndReleaseWithinOneFrameClicks)
{
    // A push button, a check button; the pointer resting on it, or arriving
    // with the click.
    for (int kind : {CButton::kPush, CButton::kCheck})
        for (bool rested : {true, false})
        {
            // Each button kind is tested with the pointer either resting on it a frame earlier or
            // arriving together with the press and the release.
            SCOPED_TRACE(testing::Message() << "kind " << kind << (rested ? ", rested" : ", arrived"));
            CButton button;
            button.Create(10, 10, 90, 30, "Go", kind, 4242);
            m_pMain->AddControl(&button);
            // Moving the pointer away first makes sure the arriving case starts with nothing
            // hovered. Clearing the commands makes CountCode see only the tap.
            Frame(300, 300);
            m_Screen.m_Commands.clear();
            // A check button's rectangle is its mark's box.
            const plat::Rect& r = button.m_Rect;
            Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2, rested);
            EXPECT_EQ(CountCode(m_Screen, 4242), 1);
            if (kind == CButton::kCheck)
            {
                EXPECT_EQ(button.m_bChecked, 1);
            }
            // Tapped outside: nothing.
            Tap(200, 200, rested);
            EXPECT_EQ(CountCode(m_Screen, 4242), 1);
            // The button is removed before this local object is destroyed at the end of the
            // iteration, so the main group does not keep its address.
            m_pMain->RemoveControl(&button);
        }
}

TEST_F(Controls, CheckButtonFlipsOncePerClickPushButtonLooksPressedOnlyWhileHeld)
{
    CButton check, push;
    // A height of 20 gives a box of 10: it starts at 10 + (20 - 10) / 2 = 15, and its right edge
    // is 10 + 10 = 20. Text align 1 puts the caption to the right of the box.
    check.Create(10, 10, 30, 30, "Check", CButton::kCheck, 1234);
    push.Create(100, 10, 180, 30, "Push", CButton::kPush, uicode::kNoCommand);
    // A check box is a box of half the height with the caption to its right.
    EXPECT_EQ(check.m_Rect.top, 15);
    EXPECT_EQ(check.m_Rect.right, 20);
    EXPECT_EQ(check.m_iTextAlign, 1);
    m_pMain->AddControl(&check);
    m_pMain->AddControl(&push);

    Click(12, 17);
    EXPECT_TRUE(check.IsChecked());
    EXPECT_EQ(CountCode(m_Screen, 1234), 1);
    // Five idle frames over the box must not flip it again: one flip per click.
    for (int i = 0; i < 5; ++i)
        Frame(12, 17);
    EXPECT_TRUE(check.IsChecked());
    Click(12, 17, 1.0);
    EXPECT_FALSE(check.IsChecked());

    Frame(120, 20);
    Press(120, 20);
    // While the button is held over it, the push button reads as checked. When the mouse leaves,
    // it no longer does. A later full click leaves it unchecked and releases the capture.
    Frame(120, 20); // held
    EXPECT_EQ(push.m_bChecked, 1);
    Frame(300, 300); // still held, but the mouse left it
    EXPECT_EQ(push.m_bChecked, 0);
    Release(300, 300);
    Click(120, 20);
    EXPECT_EQ(push.m_bChecked, 0);
    EXPECT_EQ(m_Screen.m_bCapturing, 0);
}

TEST_F(Controls, ButtonDrawsHoverFillAndCentredCaption)
{
    CButton push;
    push.Create(10, 10, 90, 30, "OK", CButton::kPush, uicode::kOK);
    m_pMain->AddControl(&push);
    // Render is called directly, so the last recorded operation is the caption and the one before
    // it is the fill.
    push.Render();
    ASSERT_FALSE(m_Graphic.m_Ops.empty());
    const SDrawOp& caption = m_Graphic.m_Ops.back();
    EXPECT_EQ(caption.text, "OK");
    // "OK" is 2 x 8 = 16 pixels wide and one 16-pixel line high. In the 80 x 20 button it starts
    // at 10 + 32 = 42 and 10 + 2 = 12.
    EXPECT_EQ(caption.rect.left, 10 + (80 - 16) / 2);
    EXPECT_EQ(caption.rect.top, 10 + (20 - 16) / 2);
    // The fill covers the whole rect, the background's frame included.
    const SDrawOp& fill = m_Graphic.m_Ops[m_Graphic.m_Ops.size() - 2];
    EXPECT_EQ(fill.kind, SDrawOp::kFill);
    EXPECT_EQ(std::tie(fill.rect.left, fill.rect.top, fill.rect.right, fill.rect.bottom),
              std::tie(push.m_Rect.left, push.m_Rect.top, push.m_Rect.right, push.m_Rect.bottom));
}

TEST_F(Controls, EditFieldKeys)
{
    struct SKey
    {
        bool character;
        int code;
    };
    struct
    {
        const char* start;
        std::vector<SKey> keys;
        const char* text;
        int cursor;
        bool focused;
    } cases[] = {
        {"ab", {{true, 'c'}}, "abc", 3, true},
        {"ab", {{false, uicode::kKeyBackspace}, {true, 8}}, "a", 1, true}, // Backspace's character is no text
        {"", {{false, uicode::kKeyBackspace}}, "", 0, true},
        {"abc", {{false, uicode::kKeyLeft}, {false, uicode::kKeyLeft}}, "abc", 1, true},
        {"a", {{false, uicode::kKeyLeft}, {false, uicode::kKeyLeft}}, "a", 0, true},
        {"abc", {{false, uicode::kKeyRight}}, "abc", 3, true},
        {"abc", {{false, uicode::kKeyLeft}, {true, 'd'}}, "abcd", 4, true}, // appended at the end
        {"\xCF\xF0\xE8", {{true, '\xE2'}}, "\xCF\xF0\xE8\xE2", 4, true},    // code page 1251 bytes
        {"ab", {{false, uicode::kKeyEnter}, {true, 'x'}}, "ab", 2, false},
    };
    // Each case clicks the field to focus it, then sends all its keys in one frame: characters
    // through Type, and keys as a press and a release. Typed characters go to the end whatever the
    // cursor, and Enter drops the focus before the x that follows is handled.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CEdit edit;
        edit.Create(10, 10, 200, 30, c.start);
        m_pMain->AddControl(&edit);
        Click(20, 20);
        ASSERT_EQ(edit.m_bFocused, 1);
        Frame(20, 20,
              [&]
              {
                  for (const SKey& k : c.keys)
                      if (k.character)
                          m_Input.Type(char(k.code));
                      else
                      {
                          m_Input.Press(k.code);
                          m_Input.Release(k.code);
                      }
              });
        EXPECT_EQ(std::string(edit.GetText().GetText()), c.text);
        EXPECT_EQ(edit.GetCursor(), c.cursor);
        EXPECT_EQ(edit.m_bFocused != 0, c.focused);
        // The edit is removed before this local object is destroyed, so the group never holds a
        // stale pointer.
        m_pMain->RemoveControl(&edit);
    }
}

TEST_F(Controls, EditFieldIgnoresKeysWithoutFocusAndDrawsItsCursorOnlyWithText)
{
    CEdit edit;
    edit.Create(10, 10, 200, 30, "");
    m_pMain->AddControl(&edit);
    // A character typed before the field has focus is ignored.
    Frame(20, 20, [&] { m_Input.Type('q'); });
    EXPECT_TRUE(edit.GetText().IsEmpty());
    Click(20, 20);
    edit.Render();
    EXPECT_FALSE(m_Graphic.Filled(0xFF000000)); // empty and focused: no cursor line
    Frame(20, 20, [&] { m_Input.Type('q'); });
    m_Graphic.m_Ops.clear();
    edit.Render();
    bool cursorLine = false;
    for (const SDrawOp& op : m_Graphic.m_Ops)
        cursorLine |= op.kind == SDrawOp::kFill && op.colour == 0xFF000000 &&
                      op.rect.right - op.rect.left == 1 && op.rect.left == 12 + 8;
    EXPECT_TRUE(cursorLine);
    // When the pointer leaves the field, the focus goes too.
    Frame(300, 300); // the mouse leaves: the focus goes
    EXPECT_EQ(edit.m_bFocused, 0);
}

TEST_F(Controls, SliderPositions)
{
    struct
    {
        int minimum, maximum, step;
        int count;
        int set;
        int pos;
        int value;
    } cases[] = {
        {0, 100, 10, 11, 5, 5, 50}, {0, 100, 10, 11, 11, 10, 100}, // clamps to the last position
        {0, 100, 10, 11, -3, 0, 0}, {0, 100, 0, 101, 7, 7, 7},     // step 0 counts as 1
        {5, 5, 1, 1, 3, 0, 5},      {10, 0, 5, 1, 2, 0, 10},       // no range: one position
        {-50, 50, 25, 5, 4, 4, 50},
    };
    // The count is (maximum - minimum) / step + 1, for example 100 / 10 + 1 = 11, with step 0
    // taken as 1. The value is minimum + position x step, and positions are clamped. An empty or
    // reversed range leaves one position, whose value is the minimum.
    for (const auto& c : cases)
    {
        CTrackBar slider;
        slider.Create(0, 0, 217, 20, c.minimum, c.maximum, c.step);
        EXPECT_EQ(slider.GetCount(), c.count) << c.minimum << ".." << c.maximum << " step " << c.step;
        slider.SetPos(c.set);
        EXPECT_EQ(slider.GetPos(), c.pos);
        EXPECT_EQ(slider.GetValue(), c.value);
        // This also holds for the one-position cases, where the track has no steps to divide
        // among.
        EXPECT_TRUE(std::isfinite(slider.m_dPixelsPerStep));
    }
}

TEST_F(Controls, SliderThumbFollowsTheCursorWhileHeldEvenOutside)
{
    CTrackBar slider;
    // The track runs from 28 to 228: 200 pixels over 10 steps gives 20 pixels a step.
    slider.Create(20, 100, 237, 120, 0, 100, 10); // track 28..228: 20 pixels per step
    m_pMain->AddControl(&slider);
    EXPECT_EQ(slider.m_Track.left, 28);
    EXPECT_DOUBLE_EQ(slider.m_dPixelsPerStep, 20.0);
    Frame(30, 110);
    Press(30, 110);
    Frame(30, 110); // held on it: the thumb drag begins, with the capture
    EXPECT_EQ(slider.m_bThumbDrag, 1);
    EXPECT_EQ(m_Screen.m_bCapturing, 1);
    // The position is rounded: 3.45 becomes 3, and 3.55 at x 99 becomes 4 even though y is far
    // outside. x 500 clamps to 10.
    Frame(97, 110); // (97 - 28) / 20 = 3.45
    EXPECT_EQ(slider.GetPos(), 3);
    Frame(99, 300); // 3.55, far below the slider
    EXPECT_EQ(slider.GetPos(), 4);
    Frame(500, 300);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.Render();
    EXPECT_EQ(std::string(slider.m_ToolTip[0].GetText()), "100");
    Release(500, 300);
    EXPECT_EQ(slider.m_bThumbDrag, 0);
    EXPECT_EQ(m_Screen.m_bCapturing, 0);
    EXPECT_EQ(slider.m_Colours[3], CControl::kGrey); // it was told the mouse left
    // The thumb is half a line wide, centred on the position.
    EXPECT_EQ(slider.m_Thumb.left, 228 - 4);
    EXPECT_EQ(slider.m_Thumb.right, 228 + 4);
    slider.Move(0, 10);
    EXPECT_EQ(slider.m_Thumb.top, 110);
}

TEST_F(Controls, ComboBoxOpensGrowsAndSelects)
{
    CComboBox combo;
    combo.Create(10, 10, 210, 26, "pick");
    for (const char* item : {"a", "b", "c", "d", "e"})
        combo.AddString(item);
    m_pMain->AddControl(&combo);
    Click(20, 15);
    ASSERT_TRUE(combo.IsOpen());
    // When open, the combo grows by 5 rows x 16 pixels below its 16-pixel field, and the list
    // starts at 26.
    EXPECT_EQ(combo.m_Rect.bottom, 26 + 5 * 16);
    EXPECT_EQ(combo.m_ListRect.top, 26);

    // The current item follows the row under the cursor; the keys move it
    // and stop at the last.
    Frame(20, 26 + 2 * 16 + 3);
    EXPECT_EQ(combo.GetSelection(), 2);
    for (int i = 0; i < 4; ++i)
        Frame(20, 26 + 2 * 16 + 3, [&] { m_Input.Press(uicode::kKeyDown); });
    EXPECT_EQ(combo.GetSelection(), 4);
    EXPECT_EQ(std::string(combo.GetText().GetText()), "pick"); // only a click takes it

    // The open list is the hovered control, drawn over its neighbours.
    EXPECT_EQ(m_Screen.m_pHovered, &combo);
    // A press and release on row 1 (26 + 16 + 3) takes the item, closes the list and shrinks the
    // control back to 26.
    Press(20, 26 + 16 + 3);
    Release(20, 26 + 16 + 3);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.GetSelection(), 1);
    EXPECT_EQ(std::string(combo.GetText().GetText()), "b");
    EXPECT_EQ(combo.m_Rect.bottom, 26);

    // A release outside closes the list without a click and keeps the selection.
    Click(20, 15, 1.0);
    ASSERT_TRUE(combo.IsOpen());
    m_Screen.m_Commands.clear();
    // A release outside closes the list without a click, keeps the selection and ends the capture.
    Frame(400, 300);
    Press(400, 300);
    Release(400, 300);
    EXPECT_FALSE(combo.IsOpen());
    EXPECT_EQ(combo.GetSelection(), 1);
    EXPECT_EQ(CountCode(m_Screen, uicode::kClick), 0);
    EXPECT_EQ(m_Screen.m_bCapturing, 0);

    // An index past the five items is ignored. A valid index also sets the caption.
    combo.SetSelection(9); // ignored
    EXPECT_EQ(combo.GetSelection(), 1);
    combo.SetSelection(3);
    EXPECT_EQ(std::string(combo.GetText().GetText()), "d");
}

TEST_F(Controls, GridListAddItemOutOfRangeAndClickBeforeSelection)
{
    CListCtrl grid;
    grid.Create(10, 10, 210, 110, 3, 2);
    EXPECT_TRUE(grid.AddItem(2, 1, "last"));
    // Rows and columns equal to the count, or negative, are refused and logged to error.log, which
    // ReadText reads.
    EXPECT_FALSE(grid.AddItem(3, 0, "row = count"));
    EXPECT_FALSE(grid.AddItem(0, 2, "column = count"));
    EXPECT_FALSE(grid.AddItem(-1, 0, "negative"));
    EXPECT_STREQ(grid.GetItem(2, 1), "last");
    EXPECT_EQ(grid.GetItem(3, 0), nullptr);
    EXPECT_NE(ReadText("error.log").find("CListCtrl::AddItem() Out of Range"), std::string::npos);

    m_pMain->AddControl(&grid);
    int selectedAtClick = -2;
    // The hook records the selected row at the moment the left-button click reaches the screen. It
    // reads -1 on the first click and the previous row on the second, so the command is sent
    // before the selection moves.
    m_Screen.m_OnCommand = [&](int code, int param)
    {
        if (code == uicode::kClick && param == kLeftButton) selectedAtClick = grid.m_iSelRow;
    };
    // With two columns over 200 pixels, x 150 falls in column 1. Rows are 16 pixels high from y
    // 10, so y 29 falls in row 1.
    Click(150, 10 + 16 + 3); // row 1, column 1
    EXPECT_EQ(selectedAtClick, -1);
    EXPECT_EQ(grid.m_iSelRow, 1);
    EXPECT_EQ(grid.m_iSelColumn, 1);
    Click(20, 10 + 2 * 16 + 3, 1.0);
    EXPECT_EQ(selectedAtClick, 1);
    EXPECT_EQ(grid.m_iSelRow, 2);
    EXPECT_EQ(grid.m_iSelColumn, 0);

    // A quarter of the 200-pixel width puts column 1 at 50. Clear empties the texts but leaves the
    // grid visible.
    grid.SetColumnWidth(0, 0.25f);
    EXPECT_EQ(grid.m_Cells[1].x, 50);
    grid.Clear();
    EXPECT_STREQ(grid.GetItem(2, 1), "");
    EXPECT_EQ(grid.m_bVisible, 1);
}

TEST_F(Controls, ListsSurviveAFontWithoutHeight)
{
    // A line height of 0 from the font. The test passes if creating, clicking and drawing the
    // three lists all run to the end.
    m_Graphic.m_nLineHeight = 0;
    CListCtrl grid;
    grid.Create(10, 10, 210, 110, 3, 2);
    CListBox list;
    list.Create(10, 120, 210, 220, 4, 16);
    list.AddString("x");
    CComboBox combo;
    combo.Create(300, 10, 400, 26, "c");
    combo.AddString("y");
    for (CControl* c :
         {static_cast<CControl*>(&grid), static_cast<CControl*>(&list), static_cast<CControl*>(&combo)})
        m_pMain->AddControl(c);
    Click(20, 20);
    Click(20, 130);
    Click(310, 15);
    Frame(310, 40);
    m_Screen.Render();
    SUCCEED();
}

TEST_F(Controls, ListBoxSelectsTheRowUnderTheCursorAndScrolls)
{
    CListBox list;
    // 58 - 10 = 48 pixels, which is three 16-pixel rows. The click at y 28 selects row 1 and sets
    // the caption.
    list.Create(10, 10, 210, 58, 10, 16); // three rows fit
    for (const char* item : {"zero", "one", "two", "three"})
        list.AddString(item);
    m_pMain->AddControl(&list);
    Click(20, 10 + 16 + 2);
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_STREQ(list.GetText().GetText(), "one");
    m_Graphic.m_Ops.clear();
    list.Render();
    EXPECT_EQ(m_Graphic.Texts(), (std::vector<std::string>{"zero", "one", "two"}));

    // One Down moves both the selection and the first shown row on by one. Up moves both back,
    // even with the mouse away from the list.
    Frame(20, 20, [&] { m_Input.Press(uicode::kKeyDown); });
    EXPECT_EQ(list.m_iFirst, 1);
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_STREQ(list.GetText().GetText(), "one") << "only a click sets the caption";
    m_Graphic.m_Ops.clear();
    list.Render();
    EXPECT_EQ(m_Graphic.Texts(), (std::vector<std::string>{"one", "two", "three"}));
    // The keys move it with the mouse elsewhere too.
    Frame(400, 300, [&] { m_Input.Press(uicode::kKeyUp); });
    EXPECT_EQ(list.m_iFirst, 0);
    EXPECT_EQ(list.GetSelection(), 1);

    // With row 3 first, y 44 is the third shown row, index 5, which lies past the four items. The
    // selection becomes -1 and the caption is emptied.
    list.m_iFirst = 3;
    Click(20, 10 + 2 * 16 + 2, 1.0); // below the last item
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_TRUE(list.GetText().IsEmpty());
}

TEST(UIRegistration, FactoryCreatesEveryUIClass)
{
    RegisterUIClasses();
    struct
    {
        const char* id;
        const char* guid;
    } cases[] = {
        {"IGUID_IUI", "IGUID_IUI"},
        {"IGUID_IControl", "IGUID_IControl"},
        {"IGUID_IGroupControl", "IGUID_IGroupControl"},
        {"IGUID_IWindow", "IGUID_IWindow"},
        {"IGUID_ITabPage", "IGUID_ITabPage"},
        {"IGUID_IEdit", "IGUID_IControl"}, // a plain control
    };
    for (const auto& c : cases)
    {
        CGuidKey key;
        MakeGuidKey(&key, c.id);
        // Each key is resolved and created through the factory. The IGUID_IEdit key yields an
        // object whose GUID name is IGUID_IControl.
        IBaseInterface* object = CreateClassInstance(ResolveClassIndex(key));
        ASSERT_NE(object, nullptr) << c.id;
        EXPECT_STREQ(object->GetGUID().name, c.guid);
        EXPECT_GT(object->GetSize(), 0u);
        delete object;
    }
}

TEST(SmallOps, MakeGuidKeyKeepsAtMost31Characters)
{
    const std::string name31(31, 'n'), name32(32, 'm'), name40(40, 'k');
    struct
    {
        const std::string* name;
        std::size_t kept;
    } cases[] = {{&name31, 31}, {&name32, 31}, {&name40, 31}};
    for (const auto& c : cases)
    {
        CGuidKey key;
        // The non-zero filler would show any missing terminator. Names of 32 or more characters
        // keep 31, with name[31] set to 0, and the id returns to kUnresolved.
        std::memset(key.name, 0x55, sizeof key.name);
        key.id = 7;
        MakeGuidKey(&key, c.name->c_str());
        EXPECT_EQ(std::strlen(key.name), c.kept);
        EXPECT_EQ(key.name[31], 0);
        EXPECT_EQ(key.id, CGuidKey::kUnresolved);
    }
}

TEST_F(Controls, ThingContentsRefuseAnEleventhEntry)
{
    CThingContents contents;
    char name[32] = "MIS_ROCKET";
    for (std::uint32_t i = 0; i < 10; ++i)
    {
        // Index 10 follows the 10-letter prefix, so the names run MIS_ROCKET0 to MIS_ROCKET9, with
        // counts i + 2.
        name[10] = char('0' + i);
        EXPECT_TRUE(contents.AddContent(1, name, i + 2));
        EXPECT_EQ(contents.count, i + 1);
    }
    EXPECT_EQ(contents.entries[0].count, 2u);
    EXPECT_STREQ(contents.entries[9].name, "MIS_ROCKET9");
    const CThingContents before = contents;
    EXPECT_FALSE(contents.AddContent(2, name, 99));
    EXPECT_EQ(contents.count, 10u);
    // The refused eleventh entry leaves the whole object unchanged byte for byte and is logged
    // under CTheThing::AddContent.
    EXPECT_EQ(std::memcmp(&before, &contents, sizeof contents), 0);
    EXPECT_NE(ReadText("error.log").find("CTheThing::AddContent"), std::string::npos);
}

TEST(SmallOps, Vector3NotEqualAndSetColorValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        CVector a, b;
        int expected;
    } cases[] = {
        {{0, 0, 0}, {-0.0f, 0, 0}, 0}, {{1, 2, 3}, {1, 2, 3}, 0}, {{1, 2, 3}, {1, 2, 4}, 1},
        {{1, nan, 3}, {1, nan, 3}, 1}, {{9, 2, 3}, {1, 2, 3}, 1},
    };
    // Components are compared with float ==, so 0 and -0 are equal, while NaN never equals itself
    // and identical NaN vectors report 1. SetColorValue keeps values outside 0..1 as given.
    for (const auto& c : cases)
        EXPECT_EQ(Vector3NotEqual(c.a, c.b), c.expected);
    const plat::d3d::SColorValue v = SetColorValue(2.0f, -1.0f, 0.5f, 1.0f);
    EXPECT_EQ(v.r, 2.0f);
    EXPECT_EQ(v.g, -1.0f);
    EXPECT_EQ(v.b, 0.5f);
    EXPECT_EQ(v.a, 1.0f);
}
} // namespace

// The options' key-binding page: capturing a key (duplicates cleared, the
// row's own keys swapped or kept, Escape putting the row back, the console
// key waiting, mouse and joystick buttons), Delete's order, the selection
// and the rows in view, the bindings through "cfg.ini", and the sample's
// bindings.
#include "OptionsTestKit.h"

#include "common/SampleTree.h"
#include "menus/OptionControlList.h"
#include "menus/OptionControls.h"
#include "menus/OptionKeyRows.h"
#include "script/game/TextDatabase.h"
#include "ui/FakeTextDB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace
{
using options::SKeyPair;

class OptionKeys : public optiontest::COptionsTest
{
protected:
    void SetUp() override
    {
        COptionsTest::SetUp();
        m_List.Create(plat::Rect{211, 48, 581, 346}, &m_Screen);
        m_List.FillCaptions();
        m_pMain->AddControl(&m_List);
    }
    void TearDown() override
    {
        m_pMain->RemoveControl(&m_List);
        COptionsTest::TearDown();
    }

    COptionControlList m_List;
};

TEST_F(OptionKeys, ACaptureTakesTheFirstCodePressedAndClearsItElsewhere)
{
    constexpr std::uint16_t W = 0x11, S = 0x1F, Q = 0x10, E = 0x12, Escape = 1, Mouse1 = 257, Joy1 = 513;
    struct SCase
    {
        const char* what;
        SKeyPair row0, row6;
        std::uint16_t pressed;
        SKeyPair expect0, expect6;
    };
    const SCase cases[] = {
        {"another row's secondary", {W, S}, {Q, E}, E, {E, W}, {Q, 0}},
        {"the row's own secondary swaps the two", {W, S}, {Q, E}, S, {S, W}, {Q, E}},
        {"the row's own primary stays, the secondary goes", {W, S}, {Q, E}, W, {W, 0}, {Q, E}},
        {"Escape puts both back", {W, S}, {Q, E}, Escape, {W, S}, {Q, E}},
        {"a mouse button", {W, S}, {Mouse1, 0}, Mouse1, {Mouse1, W}, {0, 0}},
        {"a joystick button", {W, 0}, {Q, Joy1}, Joy1, {Joy1, W}, {Q, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_List.m_Keys.fill(SKeyPair{});
        m_List.m_Keys[0] = c.row0;
        m_List.m_Keys[6] = c.row6;
        m_List.SetSelected(0);
        Key(COptionControlList::kKeyEnter);
        ASSERT_TRUE(m_List.IsCapturing());
        EXPECT_TRUE(m_Screen.m_bCapturing) << "the list holds the screen's capture";
        EXPECT_EQ(m_List.m_Keys[0].secondary, c.row0.primary) << "the primary shows in the second column";
        Key(c.pressed);
        EXPECT_FALSE(m_List.IsCapturing());
        EXPECT_FALSE(m_Screen.m_bCapturing);
        EXPECT_EQ(m_List.m_Keys[0], c.expect0);
        EXPECT_EQ(m_List.m_Keys[6], c.expect6);
    }
}

TEST_F(OptionKeys, TheConsoleKeyHeldOrNothingPressedKeepsTheCaptureWaiting)
{
    m_List.m_Keys[3] = SKeyPair{0x1E, 0};
    m_List.SetSelected(3);
    m_List.StartCapture();
    Frame(0, 0);
    EXPECT_TRUE(m_List.IsCapturing());
    Frame(0, 0,
          [&]
          {
              m_Input.Press(COptionControlList::kKeyConsole);
              m_Input.Press(0x10);
          });
    EXPECT_TRUE(m_List.IsCapturing()) << "the console key is held";
    Frame(0, 0,
          [&]
          {
              m_Input.Release(COptionControlList::kKeyConsole);
              m_Input.Press(0x30);
              m_Input.Press(0x10);
          });
    EXPECT_FALSE(m_List.IsCapturing());
    EXPECT_EQ(m_List.m_Keys[3], (SKeyPair{0x10, 0x1E})) << "the lowest code pressed";
}

TEST_F(OptionKeys, DeleteClearsThePrimaryFirstThenTheSecondary)
{
    m_List.m_Keys[2] = SKeyPair{0x11, 0x1F};
    m_List.SetSelected(2);
    Key(COptionControlList::kKeyDelete);
    EXPECT_EQ(m_List.m_Keys[2], (SKeyPair{0, 0x1F}));
    Key(COptionControlList::kKeyDelete);
    EXPECT_EQ(m_List.m_Keys[2], (SKeyPair{0, 0}));
}

TEST_F(OptionKeys, UpAndDownStayInTheListAndTheRowsInViewFollow)
{
    m_List.SetSelected(0);
    Key(COptionControlList::kKeyUp);
    EXPECT_EQ(m_List.GetSelected(), 0);
    EXPECT_EQ(m_List.GetFirstVisible(), 0);
    for (int i = 0; i < 10; ++i)
        Key(COptionControlList::kKeyDown);
    EXPECT_EQ(m_List.GetSelected(), 10);
    EXPECT_EQ(m_List.GetFirstVisible(), 0) << "rows 0-10 in view";
    Key(COptionControlList::kKeyDown);
    EXPECT_EQ(m_List.GetSelected(), 11);
    EXPECT_EQ(m_List.GetFirstVisible(), 1) << "rows 1-11 in view";
    for (int i = 0; i < 20; ++i)
        Key(COptionControlList::kKeyDown);
    EXPECT_EQ(m_List.GetSelected(), 26);
    EXPECT_EQ(m_List.GetFirstVisible(), 16);
    EXPECT_EQ(m_List.GetScroll()->GetPos(), 16) << "the scroll bar follows";

    // The scroll bar's arrow moves the rows, a click picks the row under it.
    m_List.GetScroll()->SetPos(3);
    Frame(0, 0);
    EXPECT_EQ(m_List.GetFirstVisible(), 3);
    Click(300, 48 + 2 * COptionControlList::kRowHeight + 5);
    EXPECT_EQ(m_List.GetSelected(), 5);
    // Well apart from that click, two more make a double click.
    for (int i = 0; i < 4; ++i)
        Frame(300, 48 + 5);
    Frame(300, 48 + 5, [&] { m_Input.Press(uicode::kLeftButton); });
    Frame(300, 48 + 5, [&] { m_Input.Release(uicode::kLeftButton); });
    Frame(300, 48 + 5, [&] { m_Input.Press(uicode::kLeftButton); });
    Frame(300, 48 + 5, [&] { m_Input.Release(uicode::kLeftButton); });
    EXPECT_EQ(m_List.GetSelected(), 3);
    EXPECT_TRUE(m_List.IsCapturing()) << "a double click starts a capture";
}

// Up or Down while the scroll bar's thumb is held: the rows go to the
// selection (the bar, told the new first row, kept it from them until the
// drag ended), the thumb stays under the mouse.
TEST_F(OptionKeys, AKeyMovesTheRowsWhileTheThumbIsHeld)
{
    m_List.SetSelected(10);
    Frame(0, 0);
    ASSERT_EQ(m_List.GetFirstVisible(), 0);
    CScrollControl* bar = m_List.GetScroll();
    ASSERT_NE(bar->m_pThumb, nullptr);
    const plat::Rect thumb = bar->m_pThumb->m_Rect;
    const int x = (thumb.left + thumb.right) / 2, y = (thumb.top + thumb.bottom) / 2;
    Frame(x, y);
    Press(x, y);
    ASSERT_TRUE(bar->m_bDragging);
    Frame(x, y, [&] { m_Input.Press(COptionControlList::kKeyDown); });
    EXPECT_EQ(m_List.GetSelected(), 11);
    EXPECT_EQ(m_List.GetFirstVisible(), 1) << "rows 1-11 in view";
    EXPECT_EQ(bar->m_pThumb->m_Rect.top, thumb.top) << "the thumb stays under the mouse";
    Release(x, y);
}

// The mouse on the rows: a double click captures for the row under the
// cursor, also when its first click fell on another row; one on the
// scroll bar's edge is the bar's; the wheel scrolls nothing.
TEST_F(OptionKeys, MouseEditsOfTheRows)
{
    constexpr std::uint16_t W = 0x11, S = 0x1F, Q = 0x10, E = 0x12;
    constexpr int kRow = COptionControlList::kRowHeight;
    // The middle of visible row i, at x.
    const auto at = [](int i, int x = 300) { return plat::Point{x, 48 + i * kRow + kRow / 2}; };
    struct SCase
    {
        const char* what;
        plat::Point first, second; // the two clicks, 0.1 s apart
        int capturing;             // the row that captures, -1 none
    };
    // The bar overlaps the list's right edge.
    const int barX = m_List.GetScroll()->m_Rect.left;
    ASSERT_LT(barX, m_List.m_Rect.right);
    const SCase cases[] = {
        {"a double click on a row", at(2), at(2), 2},
        {"a double click on the second column", at(2, 520), at(2, 520), 2},
        {"the second click on another row", at(2), at(4), 4},
        {"on the scroll bar's edge", at(3, barX), at(3, barX), -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_List.m_Keys.fill(SKeyPair{});
        m_List.m_Keys[2] = SKeyPair{W, S};
        m_List.m_Keys[3] = SKeyPair{Q, 0};
        m_List.m_Keys[4] = SKeyPair{E, 0};
        const auto keys = m_List.m_Keys;
        m_List.SetSelected(0);
        for (int i = 0; i < 4; ++i)
            Frame(c.first.x, c.first.y);
        Frame(c.first.x, c.first.y, [&] { m_Input.Press(uicode::kLeftButton); });
        Frame(c.first.x, c.first.y, [&] { m_Input.Release(uicode::kLeftButton); });
        Frame(c.second.x, c.second.y);
        Frame(c.second.x, c.second.y, [&] { m_Input.Press(uicode::kLeftButton); });
        Frame(c.second.x, c.second.y, [&] { m_Input.Release(uicode::kLeftButton); }, 1.0);
        EXPECT_EQ(m_List.IsCapturing(), c.capturing >= 0);
        if (c.capturing < 0) continue;
        EXPECT_EQ(m_List.GetSelected(), c.capturing);
        // The key lands on the capturing row, the new primary before the old
        // one; every other row is as it was.
        Key(0x30);
        EXPECT_FALSE(m_List.IsCapturing());
        for (int row = 0; row < COptionControlList::kRows; ++row)
            if (row == c.capturing)
                EXPECT_EQ(m_List.m_Keys[std::size_t(row)], (SKeyPair{0x30, keys[std::size_t(row)].primary}));
            else
                EXPECT_EQ(m_List.m_Keys[std::size_t(row)], keys[std::size_t(row)]) << "row " << row;
    }

    // The wheel scrolls nothing: the keys and the bar do.
    m_List.SetSelected(0);
    Frame(at(5).x, at(5).y, [&] { m_Input.m_fWheel = -240.0f; });
    Frame(at(5).x, at(5).y);
    EXPECT_EQ(m_List.GetFirstVisible(), 0);
}

TEST_F(OptionKeys, TheRowsDrawTheirKeyNamesAndTheCaptureBlinks)
{
    m_List.m_Keys[0] = SKeyPair{0x11, 0};
    m_List.m_Keys[1] = SKeyPair{0x7F, 0x1F}; // 0x7F has no name
    m_List.Render();
    std::vector<std::string> texts = m_Graphic.Texts();
    auto count = [&](const char* text) { return std::count(texts.begin(), texts.end(), std::string(text)); };
    EXPECT_EQ(count("W"), 2) << "with its shadow";
    EXPECT_EQ(count("S"), 2);
    EXPECT_EQ(count("INT_OPTIONS_KEY_01"), 2);
    EXPECT_EQ(count("INT_OPTIONS_KEY_12"), 0) << "row 11 is out of view";

    m_List.SetSelected(0);
    m_List.StartCapture();
    std::vector<int> shown;
    for (int frame = 0; frame < 6; ++frame)
    {
        m_Graphic.m_Ops.clear();
        m_List.Render();
        texts = m_Graphic.Texts();
        shown.push_back(int(count("???") > 0));
        m_Clock.Advance(0.15);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 1, 0, 0, 1, 1})) << "a switch once 0.2 s have passed";
}

TEST_F(OptionKeys, ARowsCaptionIsItsEntrysNameOrItsTextWithoutOne)
{
    uitest::CFakeTextDB texts;
    texts.m_Entries["INT_OPTIONS_KEY_01"] = {"Fly forward at the set speed", "Forward"};
    texts.m_Entries["INT_OPTIONS_KEY_02"] = {"Backward", ""};
    ITextDB* saved = g_pTextDB;
    g_pTextDB = &texts;
    m_List.FillCaptions();
    g_pTextDB = saved;
    EXPECT_STREQ(m_List.m_Captions[0].GetText(), "Forward");
    EXPECT_STREQ(m_List.m_Captions[1].GetText(), "Backward");
}

TEST_F(OptionKeys, TheBindingsGoThroughTheFileAndTheRowlessKeysKeepTheirValues)
{
    std::array<SKeyPair, options::kKeyRows> keys{};
    SInputOptions input;
    COptionControlList::LoadOptionKeys("cfg.ini", keys, input);
    EXPECT_EQ(keys[0], (SKeyPair{0x11, 0xC8}));
    EXPECT_EQ(keys[6], (SKeyPair{257, 0x1D}));
    EXPECT_EQ(keys[25], (SKeyPair{0x2E, 0x13})) << "the cruise row";
    EXPECT_FLOAT_EQ(input.MouseSensitivity, 6.0f);

    // The live table's FIRE3 is what stays in the file; CRUISE2 holds the
    // cruise row's secondary.
    g_InputConfig.m_Keys[CInputConfig::KEY_FIRE3] = 258;
    keys[25].secondary = 0x10;
    COptionControlList::SaveOptionKeys("cfg.ini", keys, input);
    EXPECT_TRUE(Has(Cfg(), "FIRE3=MOUSE2"));
    EXPECT_TRUE(Has(Cfg(), "CRUISE2=Q"));
    EXPECT_TRUE(Has(Cfg(), "FORWARD=W"));

    // The rows and the slots agree both ways.
    std::uint16_t slots[CInputConfig::kKeyCount] = {};
    options::RowsToSlots(keys, slots);
    std::array<SKeyPair, options::kKeyRows> back{};
    options::SlotsToRows(slots, back);
    EXPECT_EQ(back, keys);
    for (int row = 0; row < options::kKeyRows; ++row)
    {
        EXPECT_GE(options::KeySlot(row, false), 0) << row;
        EXPECT_GE(options::KeySlot(row, true), 0) << row;
    }
}
} // namespace

// The sample's bindings as the key page shows them, from its cfg.ini and
// from the factory values its defaults button reads: each key stands in
// one place only. The default table gives most actions their first key
// again as the second, which the page showed as "D | D", "B | B", "H | H".
TEST_F(OptionKeys, TheSamplesBindingsGiveEachKeyOnePlace)
{
    namespace fs = std::filesystem;
    const fs::path sample = testutil::SampleTreeCache();
    ASSERT_FALSE(sample.empty()) << "the sample tree was not written";
    for (const char* file : {"cfg.ini", "default.ini", "DICode.ini"})
    {
        const fs::path from = sample / "Data" / "CONFIG" / file;
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, Tree().Path() / "Data" / "CONFIG" / file, fs::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(LoadDICodeTable());
    for (const char* file : {"cfg.ini", "default.ini"})
    {
        SCOPED_TRACE(file);
        std::array<SKeyPair, options::kKeyRows> rows{};
        SInputOptions input;
        COptionControlList::LoadOptionKeys(file, rows, input);
        std::map<std::uint16_t, std::string> seen;
        for (int row = 0; row < options::kKeyRows; ++row)
        {
            const options::SKeyRow& names = options::kKeyRowTable[row];
            EXPECT_NE(rows[std::size_t(row)].primary, 0) << names.primary << " has no key";
            for (const bool second : {false, true})
            {
                const std::uint16_t code = second ? rows[std::size_t(row)].secondary : rows[std::size_t(row)].primary;
                if (!code) continue;
                const std::string where = second ? names.secondary : names.primary;
                const auto [first, added] = seen.emplace(code, where);
                const char* key = CInputConfig::GetKeyNameByCode(code);
                EXPECT_TRUE(added) << (key ? key : "?") << " in " << first->second << " and " << where;
            }
        }
    }
}

/*
 * These tests drive a CInput from a scripted source: each test queues key, mouse, joystick, focus
 * or character events, then calls Update and checks what that frame reports. The frame reports
 * include press, release and down edges, the event and character queues, mouse deltas, stamped
 * button timelines and their down shares, and force-feedback effects loaded from files.
 * KeyDownShare is also checked on its own, from a table of stamps. The DICode table loader gets
 * parameterised file texts, message checks and a write-then-read round trip. Every fixture derives
 * from CLogDirTest, so written files and the debug and error logs land under m_dir, where Log
 * reads them back.
 */
#include "foundation/DICodeTable.h"
#include "foundation/ErrorLog.h"
#include "foundation/InputDevice.h"
#include "platform/File.h"
#include "platform/dinput/EffectFile.h"
#include "platform/dinput/ScriptedInputSource.h"

#include "common/LogDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Keyboard codes as the code table names them: the same 0x1E is DIK_A in the table cases below.
constexpr std::uint8_t kDikA = 0x1E;
constexpr std::uint8_t kDikSpace = 0x39;

class TempDirTest : public testutil::CLogDirTest
{
protected:
    // Returns the whole text of a log in the test directory, so checks can search it with find.
    std::string Log(const char* name) const { return ReadText(name); }
};

// A CInput over a scripted source; the test scripts events between frames.
class Input : public TempDirTest
{
protected:
    // Tests that add a joystick or inject a clock must do so before calling this, because Init
    // opens the devices through the source (the debug log records each one).
    void Open()
    {
        m_Input.SetInputSource(&m_Source);
        SInputInit init{nullptr, nullptr, 0};
        ASSERT_TRUE(m_Input.Init(&init));
    }

    // Declared before m_Input, so it is destroyed after it: the input holds a pointer to this
    // source until its own destructor runs.
    plat::ScriptedInputSource m_Source;
    CInput m_Input;
};

// A press and a release queued before one Update both count as edges, but the final state is up,
// so IsDown is false. The two queued events keep their order, and kind 1 marks a key.
TEST_F(Input, PressAndReleaseInOneFrame)
{
    Open();
    m_Source.Key(kDikA, true);
    m_Source.Key(kDikA, false);
    m_Input.Update();
    EXPECT_TRUE(m_Input.IsPressed(kDikA));
    EXPECT_TRUE(m_Input.IsReleased(kDikA));
    EXPECT_FALSE(m_Input.IsDown(kDikA));
    const InputQueue& events = m_Input.GetEvents();
    ASSERT_EQ(events.count, 2);
    EXPECT_EQ(events.entries[0].kind, 1);
    EXPECT_EQ(events.entries[0].isDown, 1);
    EXPECT_EQ(events.entries[0].code, kDikA);
    EXPECT_EQ(events.entries[1].isDown, 0);

    // Held over the next frame: down without a new press.
    m_Source.Key(kDikSpace, true);
    // The first Update takes the press edge. The second sees Space still down with nothing new, so
    // there is no edge and the queue is empty, and A's edges from before are gone.
    m_Input.Update();
    m_Input.Update();
    EXPECT_TRUE(m_Input.IsDown(kDikSpace));
    EXPECT_FALSE(m_Input.IsPressed(kDikSpace));
    EXPECT_FALSE(m_Input.IsPressed(kDikA));
    EXPECT_EQ(m_Input.GetEvents().count, 0);
}

// The share of a span a key was held, from the stamps of its changes: a tap
// between two reads counts for its length, a press in the read's own
// millisecond (or the one before) not yet, a release there fully; stamps
// outside the span count at its ends; the tick count may wrap.
TEST(KeyDownShare, TheHeldPartOfTheSpanFromTheStampsOfTheChanges)
{
    constexpr std::uint32_t kWrap = 0xFFFFFF9Cu; // 100 ms before the tick count wraps
    struct SCase
    {
        const char* name;
        bool wasDown;
        std::vector<SKeyChange> changes;
        std::uint32_t from, to;
        float share;
    };
    // Each share is the held time divided by the span. For example, a tap from 1100 to 1150 in
    // 1000..1200 gives 50/200 = 0.25, and two 50 ms taps give 0.5. A press stamped 990 is moved to
    // 1000 and so counts the whole span. In the wrap case, kWrap+100 overflows to 0 in 32 bits,
    // yet 50 of 200 ms still gives 0.25.
    const SCase cases[] = {
        {"held throughout", true, {}, 1000, 1200, 1.0f},
        {"up throughout", false, {}, 1000, 1200, 0.0f},
        {"tapped between the reads", false, {{1100, true}, {1150, false}}, 1000, 1200, 0.25f},
        {"pressed in the span", false, {{1150, true}}, 1000, 1200, 0.25f},
        {"released in the span", true, {{1050, false}}, 1000, 1200, 0.25f},
        {"tapped twice", false, {{1000, true}, {1050, false}, {1100, true}, {1150, false}}, 1000, 1200, 0.5f},
        {"pressed as the frame reads", false, {{1199, true}}, 1000, 1200, 0.0f},
        {"released as the frame reads", true, {{1199, false}}, 1000, 1200, 1.0f},
        {"stamped before the span", false, {{990, true}}, 1000, 1200, 1.0f},
        {"stamped after the span", true, {{1300, false}}, 1000, 1200, 1.0f},
        {"an empty span: the last state", false, {{1000, true}}, 1000, 1000, 1.0f},
        {"across the tick count's wrap", false, {{kWrap + 100, true}, {kWrap + 150, false}}, kWrap, kWrap + 200,
         0.25f},
    };
    // The case name is streamed so that a failure says which row broke.
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(KeyDownShare(c.wasDown, c.changes.data(), int(c.changes.size()), c.from, c.to), c.share)
            << c.name;
}

// The device's shares: a key or mouse button held over a read counts
// whole, one up nothing.
TEST_F(Input, HeldKeysAndButtonsCountWhole)
{
    // The second Update reads a span with no changes, so the shares come from the held state alone
    // and are exactly 1 or 0. kMouseButtonBase is mouse button 0's code in the same code space as
    // keys.
    Open();
    m_Source.Key(kDikA, true);
    m_Source.MouseButton(0, true);
    m_Input.Update();
    m_Input.Update();
    EXPECT_EQ(m_Input.GetDownShare(kDikA), 1.0f);
    EXPECT_EQ(m_Input.GetDownShare(kDikSpace), 0.0f);
    EXPECT_EQ(m_Input.GetDownShare(kMouseButtonBase), 1.0f);
    m_Source.Key(kDikA, false);
    m_Source.MouseButton(0, false);
    m_Input.Update();
    m_Input.Update();
    EXPECT_EQ(m_Input.GetDownShare(kDikA), 0.0f);
    EXPECT_EQ(m_Input.GetDownShare(kMouseButtonBase), 0.0f);
}

// Mouse buttons are timed as keys are, by the stamps of their events: two
// clicks between two reads keep their order and distance.
TEST_F(Input, MouseButtonsAreTimedByTheirStamps)
{
    std::uint32_t ticks = 5000;
    // The lambda captures ticks by reference, so each later assignment moves the clock that Update
    // reads.
    m_Input.SetClock([&] { return ticks; });
    Open();
    // This first read at 5000 starts the span. The read at 5200 then covers 200 ms, reported as
    // 0.2 seconds.
    m_Input.Update();
    m_Source.MouseButton(0, true, 5050);
    m_Source.MouseButton(0, false, 5100);
    m_Source.MouseButton(0, true, 5150);
    m_Source.MouseButton(0, false, 5175);
    m_Source.MouseButton(1, true, 5100);
    ticks = 5200;
    m_Input.Update();
    EXPECT_FLOAT_EQ(m_Input.GetReadSpan(), 0.2f);
    const SButtonTimeline left = m_Input.GetTimeline(kMouseButtonBase);
    ASSERT_EQ(left.count, 4);
    // Positions are (stamp - 5000) / 200: 5050 gives 0.25, 5100 gives 0.5, 5150 gives 0.75 and
    // 5175 gives 0.875. The down flags alternate, starting with the press.
    const float at[] = {0.25f, 0.5f, 0.75f, 0.875f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(left.at[i], at[i]) << i;
        EXPECT_EQ(left.down[i], i % 2 == 0) << i;
    }
    // Left button held 5050..5100 and 5150..5175, 75 of 200 ms, so 0.375. The right button was
    // pressed at 5100 and is still down at 5200: 100/200 = 0.5.
    EXPECT_FLOAT_EQ(m_Input.GetDownShare(kMouseButtonBase), 0.375f);
    EXPECT_FLOAT_EQ(m_Input.GetDownShare(kMouseButtonBase + 1), 0.5f);
    SButtonEvent events[8];
    ASSERT_EQ(m_Input.GetChanges(kMouseButtonBase, events, 8), 4);
    EXPECT_TRUE(events[0].down);
    // Age is the read time minus the stamp: 5200 - 5050 = 150 ms, and 5200 - 5175 = 25 ms.
    EXPECT_FLOAT_EQ(events[0].age, 0.15f);
    EXPECT_FALSE(events[3].down);
    EXPECT_FLOAT_EQ(events[3].age, 0.025f);
    // With room for only two entries, the count returned is capped at 2.
    EXPECT_EQ(m_Input.GetChanges(kMouseButtonBase, events, 2), 2);

    // The next read: the right button held throughout, the left pressed
    // and let go once, a click the window's queue handed over late: its
    // shares stop at the span's start, its ages keep its own time.
    m_Source.MouseButton(0, true, 5180);
    m_Source.MouseButton(0, false, 5190);
    ticks = 5400;
    m_Input.Update();
    // Both stamps fall before this span's start at 5200, so the first timeline position is clamped
    // to 0.
    EXPECT_EQ(m_Input.GetTimeline(kMouseButtonBase).at[0], 0.0f);
    ASSERT_EQ(m_Input.GetChanges(kMouseButtonBase, events, 8), 2);
    // Ages still use the event's own stamp: 5400 - 5180 = 220 ms and 5400 - 5190 = 210 ms.
    EXPECT_FLOAT_EQ(events[0].age, 0.22f);
    EXPECT_FLOAT_EQ(events[1].age, 0.21f);
    // A read with no new changes empties the timeline. The left button ended up, so its share is
    // 0, while the right button, held since 5100, counts whole.
    m_Input.Update();
    EXPECT_EQ(m_Input.GetChanges(kMouseButtonBase, events, 8), 0);
    EXPECT_EQ(m_Input.GetTimeline(kMouseButtonBase).count, 0);
    EXPECT_FLOAT_EQ(m_Input.GetDownShare(kMouseButtonBase), 0.0f);
    EXPECT_FLOAT_EQ(m_Input.GetDownShare(kMouseButtonBase + 1), 1.0f);
}

// Presses of 150 distinct codes: the queue keeps only the earliest (entry 99 holds code 100), yet
// every code still shows its press edge, so edges do not depend on room in the queue.
TEST_F(Input, QueueKeepsTheFirstHundredButEveryEventMarksItsKey)
{
    Open();
    for (int code = 1; code <= 150; ++code)
        m_Source.Key(static_cast<std::uint8_t>(code), true);
    m_Input.Update();
    const InputQueue& events = m_Input.GetEvents();
    ASSERT_EQ(events.count, InputQueue::kCapacity);
    EXPECT_EQ(events.entries[99].code, 100);
    for (int code = 1; code <= 150; ++code)
        EXPECT_TRUE(m_Input.IsPressed(code)) << code;
}

// Characters wait in the pending queue until Update moves them into the event queue after the key
// event. Here Update returns 2, matching the two characters, not the three events.
TEST_F(Input, CharactersFollowTheKeysAndAreCapped)
{
    Open();
    m_Source.Key(kDikA, true);
    m_Input.OnChar('a', 0);
    m_Input.OnChar(static_cast<char>(0xE0), 0); // code page 1251 'а'
    EXPECT_EQ(m_Input.GetPendingChars().count, 2);
    EXPECT_EQ(m_Input.Update(), 2);
    const InputQueue& events = m_Input.GetEvents();
    ASSERT_EQ(events.count, 3);
    EXPECT_EQ(events.entries[1].kind, 0);
    EXPECT_EQ(events.entries[1].isDown, 1);
    EXPECT_EQ(events.entries[1].code, 'a');
    // The code compares equal to 0xE0, so the char byte is not stored sign-extended.
    EXPECT_EQ(events.entries[2].code, 0xE0);
    EXPECT_EQ(m_Input.GetPendingChars().count, 0);

    // Further characters beyond capacity are dropped, and the pending count stays at kCapacity.
    for (int i = 0; i < 120; ++i)
        m_Input.OnChar('x', 0);
    EXPECT_EQ(m_Input.GetPendingChars().count, InputQueue::kCapacity);
}

// Motion sums over the frame: 3 + 2 = 5 and 4 - 1 = 3. One wheel step of -1 comes out as -120 in
// z.
TEST_F(Input, MouseMotionWheelAndButtons)
{
    Open();
    m_Source.MouseMove(3, 4);
    m_Source.MouseMove(2, -1);
    m_Source.MouseWheel(-1);
    m_Source.MouseButton(1, true);
    m_Input.Update();
    const InputVector delta = m_Input.GetMouseDelta();
    EXPECT_FLOAT_EQ(delta.x, 5.0f);
    EXPECT_FLOAT_EQ(delta.y, 3.0f);
    EXPECT_FLOAT_EQ(delta.z, -120.0f);
    EXPECT_TRUE(m_Input.IsPressed(kMouseButtonBase + 1));
    EXPECT_TRUE(m_Input.IsDown(kMouseButtonBase + 1));

    // Deltas cover one frame only, so an Update with no motion reads zero, while the held button
    // keeps its down state without a new press.
    m_Input.Update();
    EXPECT_FLOAT_EQ(m_Input.GetMouseDelta().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Input.GetMouseDelta().z, 0.0f);
    EXPECT_TRUE(m_Input.IsDown(kMouseButtonBase + 1));
    EXPECT_FALSE(m_Input.IsPressed(kMouseButtonBase + 1));
    m_Source.MouseButton(1, false);
    m_Input.Update();
    EXPECT_TRUE(m_Input.IsReleased(kMouseButtonBase + 1));
    EXPECT_FALSE(m_Input.IsDown(kMouseButtonBase + 1));
}

// With no joystick, the POV reads -1, the axes and sliders read 0, and no code from
// kJoystickButtonBase up to kInputButtonCount has a state. Loading an effect returns no holder at
// all, unlike the damaged-file case below.
TEST_F(Input, WithoutJoystickTheJoystickReadsNothing)
{
    Open();
    m_Input.Update();
    EXPECT_FALSE(m_Input.HasForceFeedback());
    EXPECT_EQ(m_Input.GetJoystickPov(), -1);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickAxes().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickSliders().y, 0.0f);
    for (int code = kJoystickButtonBase; code < kInputButtonCount; ++code)
        EXPECT_FALSE(m_Input.IsDown(code) || m_Input.IsPressed(code) || m_Input.IsReleased(code));
    EXPECT_EQ(m_Input.LoadForceFeedbackEffect("Data\\FFE\\coll.ffe"), nullptr);
    // Codes outside the table are simply not down.
    EXPECT_FALSE(m_Input.IsDown(-1));
    EXPECT_FALSE(m_Input.IsPressed(kInputButtonCount));

    const std::string debug = Log("debug.log");
    EXPECT_NE(debug.find("Input: keyboard opened"), std::string::npos) << debug;
    EXPECT_NE(debug.find("Input: mouse opened"), std::string::npos);
    EXPECT_NE(debug.find("Input: no joystick"), std::string::npos);
}

// Axis scaling: 32767 gives 1, -32768 gives -1, and 16384 gives about 0.5, hence EXPECT_NEAR. Axes
// left at 0 read 0. The POV angle is passed through unchanged, while POV_CENTERED becomes -1.
TEST_F(Input, JoystickAxesHatAndButtonEdges)
{
    m_Source.AddJoystick("Pad", false);
    Open();
    EXPECT_FALSE(m_Input.HasForceFeedback());
    plat::JoystickReading& pad = m_Source.Joystick();
    pad.axes[0] = 32767;  // X full right
    pad.axes[1] = -32768; // Y full up
    pad.axes[3] = 16384;  // Rx
    pad.axes[6] = 32767;  // slider 0
    pad.pov[0] = 9000;
    pad.buttons[0] = 1;
    m_Input.Update();
    EXPECT_FLOAT_EQ(m_Input.GetJoystickAxes().x, 1.0f);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickAxes().y, -1.0f);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickAxes().z, 0.0f);
    EXPECT_NEAR(m_Input.GetJoystickRotation().x, 0.5f, 0.001f);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickSliders().x, 1.0f);
    EXPECT_FLOAT_EQ(m_Input.GetJoystickSliders().z, 0.0f);
    EXPECT_EQ(m_Input.GetJoystickPov(), 9000);
    EXPECT_TRUE(m_Input.IsPressed(kJoystickButtonBase));
    EXPECT_TRUE(m_Input.IsDown(kJoystickButtonBase));

    m_Input.Update();
    EXPECT_TRUE(m_Input.IsDown(kJoystickButtonBase));
    EXPECT_FALSE(m_Input.IsPressed(kJoystickButtonBase));

    pad.buttons[0] = 0;
    pad.pov[0] = plat::POV_CENTERED;
    m_Input.Update();
    EXPECT_TRUE(m_Input.IsReleased(kJoystickButtonBase));
    EXPECT_EQ(m_Input.GetJoystickPov(), -1);

    // Switched off in the options: not read.
    m_Input.SetJoystickEnabled(false);
    pad.buttons[5] = 1;
    m_Input.Update();
    EXPECT_FALSE(m_Input.IsDown(kJoystickButtonBase + 5));
    EXPECT_NE(Log("debug.log").find("Input: joystick \"Pad\" opened"), std::string::npos);
}

// A key typed while focus is away is not seen. After focus returns, one Update takes the keyboard
// back, and only the next sees new presses. A stays up because its press was never read.
TEST_F(Input, FocusLossDropsInputUntilTheDeviceIsTakenBack)
{
    Open();
    m_Source.Focus(false);
    m_Source.Key(kDikA, true); // typed into another window
    m_Input.Update();
    EXPECT_FALSE(m_Input.IsPressed(kDikA));
    m_Source.Focus(true);
    m_Input.Update(); // finds the keyboard lost and takes it back
    m_Source.Key(kDikSpace, true);
    m_Input.Update();
    EXPECT_TRUE(m_Input.IsPressed(kDikSpace));
    EXPECT_FALSE(m_Input.IsDown(kDikA));
}

TEST_F(Input, ForceFeedbackEffectsFromFiles)
{
    // The second argument gives the scripted joystick force feedback, and Open turns its
    // auto-centre on.
    m_Source.AddJoystick("Wheel", true);
    Open();
    EXPECT_TRUE(m_Input.HasForceFeedback());
    EXPECT_TRUE(m_Source.AutoCenter());

    // The scripted joystick cannot play a spring: the next effect is taken.
    plat::FileEffect spring;
    spring.params.kind = plat::EEffectKind::Spring;
    plat::FileEffect bump;
    bump.name = "bump";
    bump.params.kind = plat::EEffectKind::Constant;
    bump.params.durationUs = 250000;
    bump.params.magnitude = 6000;
    // A two-effect file is written to m_dir. Because the source cannot create the spring, the
    // loader goes on to the constant effect and creates exactly one, with the file's duration and
    // magnitude.
    const std::vector<std::uint8_t> bytes = plat::WriteEffectFile({spring, bump});
    const std::string good = (m_dir / "coll.ffe").string();
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::unique_ptr<CInputEffect> effect(m_Input.LoadForceFeedbackEffect(good.c_str()));
    ASSERT_TRUE(effect);
    ASSERT_TRUE(effect->m_pEffect);
    ASSERT_EQ(m_Source.Effects().size(), 1u);
    EXPECT_EQ(m_Source.Effects()[0].params.durationUs, 250000u);
    EXPECT_EQ(m_Source.Effects()[0].params.magnitude, 6000);
    // Start and Stop reach the source's effect, and destroying the holder destroys that effect.
    effect->m_pEffect->Start(1, 0);
    effect->m_pEffect->Stop();
    EXPECT_EQ(m_Source.Effects()[0].starts, 1);
    EXPECT_EQ(m_Source.Effects()[0].stops, 1);
    effect.reset();
    EXPECT_TRUE(m_Source.Effects()[0].destroyed);

    // A damaged file: a holder without an effect, and one line saying why.
    const std::string bad = (m_dir / "heavy.ffe").string();
    // Only the first 20 bytes are written. The load still returns a holder, but one with no
    // effect, and the error log names this file and not the good one.
    std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 20);
    std::unique_ptr<CInputEffect> none(m_Input.LoadForceFeedbackEffect(bad.c_str()));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->m_pEffect);
    const std::string errors = Log("error.log");
    EXPECT_NE(errors.find("heavy.ffe"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("coll.ffe"), std::string::npos);

    // An effect kept past Done does nothing, safely.
    std::unique_ptr<CInputEffect> late(m_Input.LoadForceFeedbackEffect(good.c_str()));
    ASSERT_TRUE(late && late->m_pEffect);
    // After Done, a Start on an effect loaded earlier reports failure instead of reaching the
    // device.
    m_Input.Done();
    EXPECT_TRUE(plat::Failed(late->m_pEffect->Start(1, 0)));
}

TEST_F(Input, CreatedThroughTheFactory)
{
    // Registration must come first so that the factory can build the object from g_iIInput.
    RegisterInputClasses();
    std::unique_ptr<IBaseInterface> object(CreateClassInstance(static_cast<int>(g_iIInput)));
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->GetGUID().name, "IGUID_IInput");
    EXPECT_NE(dynamic_cast<CInput*>(object.get()), nullptr);
}

// DICode.ini: each case is a file and the table it must leave.
struct SCodeTableCase
{
    const char* name;
    const char* text;
    // The loader must return true exactly when count is above 0.
    int count; // entries expected; 0: empty table
    bool logsError;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const SCodeTableCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodeTable : public TempDirTest, public ::testing::WithParamInterface<SCodeTableCase>
{
};

TEST_P(CodeTable, Loads)
{
    const SCodeTableCase& c = GetParam();
    const std::string path = (m_dir / "DICode.ini").string();
    std::ofstream(path) << c.text;
    // A table from before must not survive a failed load.
    const SDICodeLine old[] = {{"DIK_X", 0x2D, "X"}};
    ASSERT_TRUE(WriteDICodeTable((m_dir / "old.ini").c_str(), old, 1));
    ASSERT_TRUE(LoadDICodeTableFrom((m_dir / "old.ini").c_str()));

    EXPECT_EQ(LoadDICodeTableFrom(path.c_str()), c.count > 0);
    EXPECT_EQ(g_DICodeTable.count, c.count);
    EXPECT_EQ(g_DICodeTable.entries.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(!Log("error.log").empty(), c.logsError) << Log("error.log");
    FreeDICodeTable();
}

// Each text is a count line followed by one "label hex-code name" line per entry. A whole-file
// problem (a count that disagrees with the lines, a short entry, no or unreadable count) fails the
// load. A bad code drops only its own entry: "1E," and "21G" are read by their leading digits,
// while "zz" and 10000 (over 16 bits) are skipped, leaving 2. A count tail or an overlong name is
// logged but still loads.
const SCodeTableCase kCodeTableCases[] = {
    {"Complete", "3\nDIK_ESCAPE 01 ESC\nDIK_A 1E A\nMOUSE 0x101 MOUSE1\n", 3, false},
    {"AnnouncesMoreThanItHolds", "5\na 1 ONE\nb 2 TWO\nc 3 THREE\nd 4 FOUR\n", 0, true},
    {"EntryCutShort", "2\na 1 ONE\nb 2\n", 0, true},
    {"NoEntries", "0\n", 0, true},
    {"CountNotANumber", "many\na 1 ONE\n", 0, true},
    {"HugeCount", "99999999\na 1 ONE\n", 0, true},
    {"CodeNotHex", "1\na zz ONE\n", 0, true},
    {"CodeTooLarge", "1\na 10000 ONE\n", 0, true},
    // A mistyped code costs its own entry at most: the rest of the table
    // (and every binding that names it) stays.
    {"MistypedCodesKeepTheOthers", "4\na 1E, A\nb 21G B\nc zz C\nd 10000 D\n", 2, true},
    {"CountWithATail", "2;\na 1 ONE\nb 2 TWO\n", 2, true},
    {"Empty", "", 0, true},
    {"LongNameIsCut", "1\nlabel 1E AVERYLONGKEYNAMEINDEED\n", 1, true},
};

// Names each instantiated test after its case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(DICode, CodeTable, ::testing::ValuesIn(kCodeTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempDirTest, CodeTableMessagesNameTheFileAndEscapeItsBytes)
{
    const std::string path = (m_dir / "DICode.ini").string();
    // The message must quote the file path and show the entry's raw bytes as \x escapes.
    std::ofstream(path) << "1\nlabel \x01\x98 ONE\n";
    EXPECT_FALSE(LoadDICodeTableFrom(path.c_str()));
    EXPECT_NE(
        Log("error.log")
            .find(
                "LoadDICodeTable: \"" + path +
                "\" entry 1 (\"\\x01\\x98\"): no hexadecimal key code of 16 bits; skipped, the others kept"),
        std::string::npos)
        << Log("error.log");

    // Codes read by their digits keep their keys.
    std::ofstream(path) << "3\na 1E, A\nb 21G B\nc 1F S\n";
    // "1E," gives 0x1E and "21G" gives 0x21, and both entries are reported together in one
    // message. The following entry still loads normally.
    ASSERT_TRUE(LoadDICodeTableFrom(path.c_str()));
    ASSERT_EQ(g_DICodeTable.count, 3);
    EXPECT_EQ(g_DICodeTable.entries[0].code, 0x1E);
    EXPECT_EQ(g_DICodeTable.entries[1].code, 0x21);
    EXPECT_STREQ(g_DICodeTable.entries[2].name, "S");
    EXPECT_NE(
        Log("error.log").find("entries 1 (\"1E,\"), 2 (\"21G\"): read by the leading hexadecimal digits"),
        std::string::npos)
        << Log("error.log");
    FreeDICodeTable();
}

TEST_F(TempDirTest, CodeTableRoundTripAndNames)
{
    const SDICodeLine lines[] = {{"DIK_LCONTROL", 0x1D, "LCTRL"},
                                 {"MOUSE_0", 0x101, "MOUSE1"},
                                 {"JOY_31", 0x220, "JOY32"},
                                 {"LONG", 0x02, "ABCDEFGHIJKLMNOPQRS"}};
    const std::string path = (m_dir / "DICode.ini").string();
    // Codes up to 0x220 survive the round trip. The 19-letter name comes back cut to its first 15
    // characters.
    ASSERT_TRUE(WriteDICodeTable(path.c_str(), lines, 4));
    ASSERT_TRUE(LoadDICodeTableFrom(path.c_str()));
    ASSERT_EQ(g_DICodeTable.count, 4);
    EXPECT_EQ(g_DICodeTable.entries[0].code, 0x1D);
    EXPECT_STREQ(g_DICodeTable.entries[0].name, "LCTRL");
    EXPECT_EQ(g_DICodeTable.entries[1].code, 0x101);
    EXPECT_EQ(g_DICodeTable.entries[2].code, 0x220);
    EXPECT_STREQ(g_DICodeTable.entries[3].name, "ABCDEFGHIJKLMNO");
    FreeDICodeTable();
    // A missing file fails the load, and the error log names it.
    EXPECT_FALSE(LoadDICodeTableFrom((m_dir / "missing.ini").c_str()));
    EXPECT_NE(Log("error.log").find("missing.ini"), std::string::npos);
}

} // namespace

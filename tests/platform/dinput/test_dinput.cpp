/*
 * Tests a DirectInput-style input layer and its force-feedback effect files. The Devices fixture
 * builds an input system over one ScriptedInputSource. Each test pushes key, mouse, joystick and
 * focus events into that source, then reads them back through devices. A device sees only events
 * that arrive after it is acquired. The EventClock tests check how desktop event stamps map onto
 * the tick count. The effect-file tests write effects to bytes, damage those bytes at tags found
 * by search, and check that parsing fails with a reason and an offset.
 */
#include "platform/dinput/DInput.h"
#include "platform/dinput/EffectFile.h"
#include "platform/dinput/ScriptedInputSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using namespace plat;

class Devices : public ::testing::Test
{
protected:
    // SetUp runs before each test, so every test gets a fresh system wired to its own source.
    void SetUp() override { m_pSystem = CreateInputSystem(&m_Source); }

    // Foreground cooperation means losing focus cuts this keyboard off, which
    // FocusLossLosesForegroundDevices relies on. The buffer size caps how many events are held
    // between reads.
    std::unique_ptr<InputDevice> Keyboard(std::uint32_t buffer)
    {
        auto keyboard = m_pSystem->CreateKeyboard();
        EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(keyboard->SetBufferSize(buffer), DI_OK);
        return keyboard;
    }

    ScriptedInputSource m_Source;
    // Declared after m_Source, so it is destroyed first and never outlives the source it reads
    // from.
    std::unique_ptr<InputSystem> m_pSystem;
};

TEST_F(Devices, NothingIsDeliveredBeforeAcquire)
{
    auto keyboard = Keyboard(8);
    // The press happens while the keyboard is unacquired, so it is neither buffered nor reported
    // once the keyboard is acquired.
    m_Source.Key(0x1E, true);
    InputDeviceData data[8];
    std::uint32_t count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(data, &count), DIERR_NOTACQUIRED);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Acquiring an already acquired device is not an error; it reports that nothing changed.
    EXPECT_EQ(keyboard->Acquire(), DI_NOEFFECT);
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(data, &count), DI_OK);
    EXPECT_EQ(count, 0u); // the press came before
}

TEST_F(Devices, FullBufferKeepsTheOldestAndReportsTheLoss)
{
    auto keyboard = Keyboard(4);
    keyboard->Acquire();
    // Six presses into a buffer of four: codes 1 to 4 are kept, and 5 and 6 are dropped.
    for (std::uint8_t code = 1; code <= 6; ++code)
        m_Source.Key(code, true);
    InputDeviceData data[8];
    std::uint32_t count = 3;
    // The loss is reported on the read even though only 3 of the 4 held events are taken. Buffered
    // key data uses the scan code as offset and 0x80 for a press.
    EXPECT_EQ(keyboard->GetDeviceData(data, &count), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(data[0].offset, 1u);
    EXPECT_EQ(data[0].data, 0x80u);
    EXPECT_LT(data[0].sequence, data[1].sequence);
    count = 8;
    // The fourth held event is still there, and the overflow does not repeat on this read.
    EXPECT_EQ(keyboard->GetDeviceData(data, &count), DI_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(data[0].offset, 4u);

    std::uint8_t state[256];
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    EXPECT_EQ(state[6], 0x80); // the state saw every key, the buffer did not
    // The keyboard state must be read into exactly 256 bytes; any other size is rejected.
    EXPECT_EQ(keyboard->GetDeviceState(100, state), DIERR_INVALIDPARAM);
}

// A key's or mouse button's data carries the tick at which the source says
// it changed, not the tick at which the device learnt of it.
TEST_F(Devices, KeyAndButtonDataCarryTheTickOfTheChange)
{
    auto keyboard = Keyboard(8);
    keyboard->Acquire();
    auto mouse = m_pSystem->CreateMouse();
    ASSERT_EQ(mouse->SetBufferSize(8), DI_OK);
    mouse->Acquire();
    // The last argument is the source's tick for the change.
    m_Source.Key(0x1E, true, 1000);
    m_Source.Key(0x1E, false, 1050);
    m_Source.MouseButton(0, true, 1010);
    m_Source.MouseButton(0, false, 1060);
    for (InputDevice* device : {keyboard.get(), mouse.get()})
    {
        InputDeviceData data[8];
        std::uint32_t count = 8;
        ASSERT_EQ(device->GetDeviceData(data, &count), DI_OK);
        ASSERT_EQ(count, 2u);
        // Mouse presses were scripted at 1010 and 1060 and keyboard presses at 1000 and 1050, so
        // each device's pair is 50 apart.
        const std::uint32_t first = device == mouse.get() ? 1010u : 1000u;
        EXPECT_EQ(data[0].timeStamp, first);
        EXPECT_EQ(data[1].timeStamp, first + 50u);
    }
}

// The desktop's stamps on the tick count's clock: the offset is the
// smallest lag seen (an event that arrived late does not move it, a prompt
// one does), across either clock's wrap.
TEST(EventClock, StampsMapByTheSmallestLagSeen)
{
    struct SCase
    {
        const char* name;
        std::uint32_t stamp, now, tick;
    };
    // Traced: 105000-5000 gives a lag of 100000. The next lag, 100200, is larger, so 5200 maps to
    // 105200. Then 99980 is smaller and becomes the lag, so 5600 maps to 105580. In the wrap case
    // the unsigned lag is 100012, which is larger, so the stamp plus 99980 wraps to 0xFFFFFFF0.
    const SCase cases[] = {
        {"the first event: its own lag", 5000, 105000, 105000},
        {"a later event seen late", 5200, 105400, 105200},
        {"a key tapped between two reads, both seen at the second", 5300, 105400, 105300},
        {"an event seen sooner: the lag shrinks", 5500, 105480, 105480},
        {"earlier stamps follow the new lag", 5600, 105700, 105580},
        {"the tick count wraps", 0xFFFFFFF0u - 99980u, 0x00000010u, 0x00000010u - 32u},
    };
    EventClock clock;
    for (const SCase& c : cases)
        EXPECT_EQ(clock.ToTick(c.stamp, c.now), c.tick) << c.name;
}

// Stamps on this machine's own clock, a little before the tick count, stay
// as they are: a tap of 120 ms seen at one read of a slow frame, after a
// first press seen 284 ms late, keeps its 120 ms (learnt from the lags,
// both ends went to the read's tick).
TEST(EventClock, StampsOnTheSameClockStayAsTheyAre)
{
    EventClock clock;
    // The lag is 284 here, yet the stamp maps to itself rather than to the read's tick.
    EXPECT_EQ(clock.ToTick(5956945u, 5957229u), 5956945u);
    // This release, 120 later and seen at the same read, also keeps its own stamp, so the gap
    // stays 120.
    EXPECT_EQ(clock.ToTick(5957065u, 5957229u), 5957065u);
    EXPECT_EQ(clock.ToTick(0xFFFFFFF0u, 0x00000010u), 0xFFFFFFF0u); // across the wrap
}

TEST_F(Devices, FocusLossLosesForegroundDevices)
{
    auto keyboard = Keyboard(8);
    auto mouse = m_pSystem->CreateMouse();
    // Background cooperation keeps the mouse reading after the focus goes.
    mouse->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    mouse->SetBufferSize(8);
    keyboard->Acquire();
    mouse->Acquire();
    m_Source.Key(0x1E, true);
    m_Source.Focus(false);
    InputDeviceData data[8];
    std::uint32_t count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(data, &count), DIERR_INPUTLOST);
    // While unfocused, a foreground device cannot be reacquired.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    m_Source.MouseMove(1, 0); // a background device keeps reading
    count = 8;
    EXPECT_EQ(mouse->GetDeviceData(data, &count), DI_OK);
    EXPECT_EQ(count, 1u);
    m_Source.Focus(true);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    std::uint8_t state[256];
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(state), state), DI_OK);
    EXPECT_EQ(state[0x1E], 0); // what was held when the focus went is up
}

TEST_F(Devices, MouseReportsMotionPerAxisAndWheelInNotches)
{
    auto mouse = m_pSystem->CreateMouse();
    mouse->SetBufferSize(16);
    mouse->Acquire();
    // One move yields two buffered entries, X and Y, which share a sequence number. Two wheel
    // notches report as 240.
    m_Source.MouseMove(5, -2);
    m_Source.MouseWheel(2);
    m_Source.MouseButton(7, true);
    // Buttons are indexed 0 to 7; button 8 is dropped, so four entries result.
    m_Source.MouseButton(8, true); // no such button
    InputDeviceData data[16];
    std::uint32_t count = 16;
    ASSERT_EQ(mouse->GetDeviceData(data, &count), DI_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(data[0].offset, MOUSE_OFS_X);
    // Buffered data is unsigned, so negative motion is read back through a signed cast.
    EXPECT_EQ(static_cast<std::int32_t>(data[1].data), -2);
    EXPECT_EQ(data[0].sequence, data[1].sequence); // one move, two axes
    EXPECT_EQ(data[2].offset, MOUSE_OFS_Z);
    EXPECT_EQ(data[2].data, 240u);
    EXPECT_EQ(data[3].offset, MOUSE_OFS_BUTTON0 + 7);

    MouseState state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.x, 5);
    EXPECT_EQ(state.z, 240);
    EXPECT_EQ(state.buttons[7], 0x80);
    // Mouse axes in the state are relative: a second read without new motion gives 0.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.x, 0); // motion since the last read
}

TEST_F(Devices, JoystickScalesAxesToTheRangeSet)
{
    EXPECT_TRUE(m_pSystem->EnumJoysticks(false).empty());
    m_Source.AddJoystick("Stick", false);
    m_Source.AddJoystick("Wheel", true);
    // Passing true lists only joysticks with force feedback.
    ASSERT_EQ(m_pSystem->EnumJoysticks(true).size(), 1u);
    EXPECT_EQ(m_pSystem->EnumJoysticks(true)[0].name, "Wheel");
    // Index 0 is "Stick", the one without force feedback. A second joystick cannot be created
    // while this one exists.
    auto stick = m_pSystem->CreateJoystick(0);
    ASSERT_TRUE(stick);
    EXPECT_FALSE(m_pSystem->CreateJoystick(1)); // one at a time
    EXPECT_FALSE(stick->HasForceFeedback());
    std::unique_ptr<InputEffect> effect;
    EXPECT_EQ(stick->CreateEffect(EffectParams(), &effect), DIERR_UNSUPPORTED);
    // Joysticks offer state reads only; buffering is unsupported.
    EXPECT_EQ(stick->SetBufferSize(16), DIERR_UNSUPPORTED);
    stick->Acquire();

    // Source values run -32768 to 32767 and are scaled linearly into the range set. With
    // -1000..1000, a source value of 0 lands on 0.
    m_Source.Joystick().axes[0] = -32768;
    m_Source.Joystick().axes[1] = 32767;
    m_Source.Joystick().axes[2] = 0;
    m_Source.Joystick().buttons[31] = 1;
    JoyState state;
    ASSERT_EQ(stick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.x, 0); // default range 0..65535
    EXPECT_EQ(state.y, 65535);
    EXPECT_EQ(state.pov[0], POV_CENTERED);
    EXPECT_EQ(state.buttons[31], 0x80);
    // An empty range, where the minimum equals the maximum, is rejected.
    EXPECT_EQ(stick->SetAxisRange(5, 5), DIERR_INVALIDPARAM);
    ASSERT_EQ(stick->SetAxisRange(-1000, 1000), DI_OK);
    ASSERT_EQ(stick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.x, -1000);
    EXPECT_EQ(state.y, 1000);
    EXPECT_EQ(state.z, 0);

    m_Source.RemoveJoysticks(); // unplugged
    EXPECT_EQ(stick->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
}

// Effect files: every kind survives a write and a read.
TEST(EffectFile, RoundTripOfEveryKind)
{
    std::vector<FileEffect> written;
    // Every kind from 0 through Custom is written once. Kind 0 gets an infinite duration, kind 1 a
    // nonzero ramp end, and kinds 2 to 6 a period, so each field is checked with a value that is
    // not zero.
    for (int kind = 0; kind <= static_cast<int>(EEffectKind::Custom); ++kind)
    {
        FileEffect effect;
        effect.name = "effect" + std::to_string(kind); // odd and even lengths: padding
        effect.params.kind = static_cast<EEffectKind>(kind);
        effect.params.durationUs = kind == 0 ? EFFECT_INFINITE : 1000u * static_cast<std::uint32_t>(kind);
        effect.params.gain = 5000;
        effect.params.magnitude = 100 * kind;
        effect.params.rampEnd = kind == 1 ? -3000 : 0;
        effect.params.periodUs = (kind >= 2 && kind <= 6) ? 20000 : 0;
        effect.params.startDelayUs = 7;
        written.push_back(effect);
    }
    const std::vector<std::uint8_t> bytes = WriteEffectFile(written);
    std::vector<FileEffect> read;
    std::string error;
    // On failure, the parser's error text is printed.
    ASSERT_TRUE(ParseEffectFile(bytes.data(), bytes.size(), &read, &error)) << error;
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        const EffectParams& a = written[i].params;
        const EffectParams& b = read[i].params;
        EXPECT_EQ(read[i].name, written[i].name);
        EXPECT_EQ(b.kind, a.kind) << i;
        EXPECT_EQ(b.durationUs, a.durationUs) << i;
        EXPECT_EQ(b.gain, a.gain) << i;
        EXPECT_EQ(b.startDelayUs, a.startDelayUs) << i;
        // Magnitude is not compared for Custom effects.
        if (a.kind != EEffectKind::Custom)
        {
            EXPECT_EQ(b.magnitude, a.magnitude) << i;
        }
        EXPECT_EQ(b.rampEnd, a.rampEnd) << i;
        EXPECT_EQ(b.periodUs, a.periodUs) << i;
    }
}

// One constant force, as bytes the cases below damage.
std::vector<std::uint8_t> OneEffect()
{
    FileEffect effect;
    effect.name = "hit";
    effect.params.durationUs = 100000;
    return WriteEffectFile({effect});
}

// Writes little-endian at a given position; for example, 0x10000 becomes the bytes 00 00 01 00.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Returns the first four-byte match. On a miss it records a failure and returns 0, so the damage
// lands on the RIFF header instead.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const char* tag)
{
    for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, tag, 4) == 0) return i;
    ADD_FAILURE() << "no " << tag;
    return 0;
}

struct SCorruptCase
{
    const char* name;
    void (*damage)(std::vector<std::uint8_t>&);
    const char* message;
};

// gtest prints the parameter by this name rather than as raw bytes.
void PrintTo(const SCorruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class EffectFileCorrupt : public ::testing::TestWithParam<SCorruptCase>
{
};

TEST_P(EffectFileCorrupt, ReportsReason)
{
    std::vector<std::uint8_t> bytes = OneEffect();
    GetParam().damage(bytes);
    // The output starts with one element, to show that a failed parse leaves it empty.
    std::vector<FileEffect> effects(1);
    std::string error;
    EXPECT_FALSE(ParseEffectFile(bytes.data(), bytes.size(), &effects, &error));
    EXPECT_TRUE(effects.empty());
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Every failure message must also carry the byte position where parsing stopped.
    EXPECT_NE(error.find("at offset"), std::string::npos) << error;
}

// A tag's position plus 4 is that chunk's size field. RiffSizePastEnd sets the RIFF size to the
// whole length, which is 8 more than the bytes that follow the header. TrailingHalfChunk appends a
// bare four-byte tag and widens the RIFF size to cover it, so the parser reaches a chunk header
// with no size.
const SCorruptCase kCorruptCases[] = {
    {"Truncated", [](auto& b) { b.resize(10); }, "too short"},
    {"NotRiff", [](auto& b) { b[0] = 'X'; }, "no RIFF header"},
    {"OtherForm", [](auto& b) { std::memcpy(b.data() + 8, "WAVE", 4); }, "not a force-feedback form"},
    {"RiffSizePastEnd", [](auto& b) { PutU32(b, 4, static_cast<std::uint32_t>(b.size())); }, "RIFF size"},
    {"ListPastEnd", [](auto& b) { PutU32(b, Find(b, "LIST") + 4, 0x7FFFFFFF); }, "past the end"},
    {"ChunkInsideListPastEnd", [](auto& b) { PutU32(b, Find(b, "data") + 4, 0x10000); }, "past the end"},
    {"ShortEffectBlock", [](auto& b) { PutU32(b, Find(b, "data") + 4, 8); }, "effect block of 8 bytes"},
    {"NoTypeId", [](auto& b) { std::memcpy(b.data() + Find(b, "id  "), "zzzz", 4); }, "without a type id"},
    // A ramp's parameters are two numbers; the constant force's one is left.
    {"ShortParameters", [](auto& b) { b[Find(b, "id  ") + 8] = 0x21; }, "parameters of 4 bytes, 8 needed"},
    {"TrailingHalfChunk",
     [](auto& b)
     {
         b.insert(b.end(), {'j', 'u', 'n', 'k'});
         PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
     },
     "chunk header past the end"},
};

// Each instance is named after its case, for example
// Cases/EffectFileCorrupt.ReportsReason/Truncated.
INSTANTIATE_TEST_SUITE_P(Cases, EffectFileCorrupt, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EffectFile, UnknownKindsAreSkipped)
{
    std::vector<std::uint8_t> bytes = OneEffect();
    // Offset 8 past the "id  " tag skips the tag and its size, landing on the first byte of the id
    // itself.
    bytes[Find(bytes, "id  ") + 8] ^= 0xFF; // a GUID of some other effect type
    std::vector<FileEffect> effects;
    std::string error;
    EXPECT_TRUE(ParseEffectFile(bytes.data(), bytes.size(), &effects, &error)) << error;
    // The unrecognised effect is skipped rather than failing the parse.
    EXPECT_TRUE(effects.empty());

    // A path that does not exist fails, with a non-empty reason.
    EXPECT_FALSE(ReadEffectFile("no\\such\\file.ffe", &effects, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace

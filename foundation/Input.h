// The input device interface: keyboard, mouse and one joystick, read once
// per frame into flat button tables.
//
// Button codes share one space: 0-255 keyboard (DirectInput key codes),
// 257 + b mouse button b (0-7), 513 + i joystick button i (0-31).
// The game keeps its device in g_pInput (null until it is created).
// Main thread only.
#pragma once

#include "foundation/ClassFactory.h"
#include "platform/Types.h"

#include <cstdint>

struct InputEvent
{
    std::uint8_t kind;    // 1 key event, 0 character
    std::uint8_t isDown;  // key: 1 press, 0 release; character: 1
    std::uint16_t code;   // key: DirectInput code; character: the character in the low byte
};
static_assert(sizeof(InputEvent) == 4);

struct InputQueue
{
    static constexpr int kCapacity = 100;
    InputEvent entries[kCapacity];
    int count = 0;
};

struct InputVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SInputInit
{
    void* window;    // the main window (plat::Window*)
    void* instance;
    std::uint8_t windowed;
};

// How a button went between the last two reads of the device: down or up
// at the read before (wasDown) and its changes since, in order, each at its
// share (0..1) of the time between the two reads. A key pressed and let go
// between two reads shows as two changes; held throughout, as none.
struct SButtonTimeline
{
    static constexpr int kMaxChanges = 16;
    bool wasDown = false;
    int count = 0;
    float at[kMaxChanges] = {};
    bool down[kMaxChanges] = {};

    // Down at the share s (a change at s has happened).
    bool DownAt(float s) const
    {
        bool state = wasDown;
        for (int i = 0; i < count && at[i] <= s; ++i)
            state = down[i];
        return state;
    }
    // Down at the later read.
    bool DownAtEnd() const { return count > 0 ? down[count - 1] : wasDown; }
    // The share of the time between the reads in which it was down.
    float HeldShare() const
    {
        float held = 0.0f, from = 0.0f;
        bool state = wasDown;
        for (int i = 0; i < count; ++i)
        {
            if (state) held += at[i] - from;
            from = at[i];
            state = down[i];
        }
        if (state) held += 1.0f - from;
        return held;
    }
    // Appends a change (at a share not before the last one); one that
    // leaves the state as it is adds nothing. With every slot taken, it
    // and the last change cancel: the state at the read stays right.
    void Add(float share, bool isDown)
    {
        if (isDown == DownAtEnd()) return;
        if (count == kMaxChanges)
        {
            --count;
            return;
        }
        at[count] = share;
        down[count] = isDown;
        ++count;
    }
    // Down while either is down.
    static SButtonTimeline Either(const SButtonTimeline& a, const SButtonTimeline& b)
    {
        SButtonTimeline u;
        u.wasDown = a.wasDown || b.wasDown;
        int i = 0, j = 0;
        while (i < a.count || j < b.count)
        {
            const float s = j >= b.count || (i < a.count && a.at[i] <= b.at[j]) ? a.at[i++] : b.at[j++];
            u.Add(s, a.DownAt(s) || b.DownAt(s));
        }
        return u;
    }
};

// One change of a button read by the device's last Update: whether it went
// down, and how long before that read it happened (seconds).
struct SButtonEvent
{
    bool down = false;
    float age = 0.0f;
};

constexpr int kInputButtonCount = 768;
constexpr int kMouseButtonBase = 257;
constexpr int kJoystickButtonBase = 513;

class IInput : public IBaseInterface
{
public:
    virtual bool Init(SInputInit* init) = 0;
    virtual void Unacquire() = 0;
    virtual void Acquire() = 0;
    virtual void Done() = 0;
    virtual int Update() = 0;
    virtual void OnChar(char ch, std::uint32_t lParam) = 0;
    // A slot of two arguments that does nothing, in every device.
    virtual void Reserved(int, int) {}
    virtual plat::Point GetCursorPos() = 0;
    virtual bool IsPressed(int code) = 0;
    virtual bool IsReleased(int code) = 0;
    virtual bool IsDown(int code) = 0;
    virtual void SetJoystickEnabled(bool enabled) = 0;
    virtual bool IsJoystickEnabled() = 0;
    virtual bool HasForceFeedback() = 0;
    virtual InputVector GetMouseDelta() = 0;
    virtual InputVector GetJoystickAxes() = 0;
    virtual int GetJoystickPov() = 0;
    virtual InputVector GetJoystickSliders() = 0;
    virtual InputVector GetJoystickRotation() = 0;
    virtual const InputQueue& GetEvents() = 0;
    virtual const InputQueue& GetPendingChars() = 0;
    // How the button went between the last two reads (Update): a key tapped
    // between two reads shows when it went down and when up. A device that
    // does not time its buttons answers the button's state at the read,
    // held throughout or up throughout.
    virtual SButtonTimeline GetTimeline(int code)
    {
        SButtonTimeline t;
        t.wasDown = IsDown(code);
        return t;
    }
    // The share (0..1) of the time between the last two reads in which the
    // button was down.
    float GetDownShare(int code) { return GetTimeline(code).HeldShare(); }
    // The time between the last two reads, seconds, on the clock that timed
    // the buttons' changes: what the shares of GetTimeline are shares of.
    // 0 from a device that does not time its reads.
    virtual float GetReadSpan() { return 0.0f; }
    // The button's changes read by the last Update, in order: at most max
    // of them into out; returns how many. The ages keep each change's own
    // time even when the window's queue handed it over a read late, where
    // the timeline's shares stop at the span's start: two clicks keep
    // their distance. 0 from a device that does not time its buttons.
    virtual int GetChanges(int /*code*/, SButtonEvent* /*out*/, int /*max*/) { return 0; }
};

extern IInput* g_pInput;

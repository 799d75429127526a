// CInput: the input device of the game (IInput) over the platform's
// DirectInput-shaped layer: the keyboard, the mouse and at most one joystick,
// read once per frame into flat button tables, plus the character queue fed
// by the window's WM_CHAR and force-feedback effects from effect files.
//
// Ownership: CInput owns its devices and their system; Done (or the
// destructor) releases them. A CInputEffect owns its effect and may outlive
// the joystick: its effect then does nothing.
// Threads: main thread only.
#pragma once

#include "foundation/Input.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat
{
class IInputSource;
class InputSystem;
class InputDevice;
class InputEffect;
} // namespace plat

// A force-feedback effect loaded from a file. The game starts it with
// m_pEffect->Start(1, 0) and stops it with m_pEffect->Stop(); m_pEffect is
// null when the file held no effect the joystick accepts.
class CInputEffect
{
public:
    CInputEffect();
    virtual ~CInputEffect();
    CInputEffect(const CInputEffect&) = delete;
    CInputEffect& operator=(const CInputEffect&) = delete;

    std::unique_ptr<plat::InputEffect> m_pEffect;
};

// One change of a key's state between two reads: when it came (the
// platform's tick count, milliseconds) and whether the key went down.
struct SKeyChange
{
    std::uint32_t time;
    bool down;
};

// The timeline over the span from..to (tick counts) of a key that was down
// at from (wasDown) and changed as given, in order: each change at its
// share of the span. A change in the millisecond before to counts as at to
// (the tick count's grain: a key pressed as the frame reads it has not yet
// been held); a change outside the span counts at its nearer end. An empty
// span keeps only the last state.
SButtonTimeline KeyTimeline(bool wasDown, const SKeyChange* changes, int count, std::uint32_t from,
                            std::uint32_t to);
// The share (0..1) of the span in which that key was down.
inline float KeyDownShare(bool wasDown, const SKeyChange* changes, int count, std::uint32_t from,
                          std::uint32_t to)
{
    return KeyTimeline(wasDown, changes, count, from, to).HeldShare();
}

class CInput : public IInput
{
public:
    static constexpr int kDeviceBufferSize = 256;

    CInput();
    ~CInput() override;
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    CGuidKey GetGUID() const override;
    std::uint32_t GetSize() const override { return sizeof(*this); }

    // Opens the devices; logs and returns false when the keyboard or the
    // mouse cannot be set up. A missing joystick is no failure.
    bool Init(SInputInit* init) override;
    void Unacquire() override;
    void Acquire() override;
    void Done() override;
    // Reads all devices; returns the number of pending characters handled.
    int Update() override;
    void OnChar(char ch, std::uint32_t lParam) override;
    plat::Point GetCursorPos() override;
    bool IsPressed(int code) override;
    bool IsReleased(int code) override;
    bool IsDown(int code) override;
    void SetJoystickEnabled(bool enabled) override { m_bJoystickEnabled = enabled ? 1 : 0; }
    bool IsJoystickEnabled() override { return m_bJoystickEnabled != 0; }
    bool HasForceFeedback() override { return m_bHasForceFeedback != 0; }
    InputVector GetMouseDelta() override { return m_MouseDelta; }
    InputVector GetJoystickAxes() override { return m_JoyAxes; }
    int GetJoystickPov() override { return m_nJoyPov; }
    InputVector GetJoystickSliders() override { return m_JoySliders; }
    InputVector GetJoystickRotation() override { return m_JoyRotation; }
    const InputQueue& GetEvents() override { return m_Events; }
    const InputQueue& GetPendingChars() override { return m_PendingChars; }
    // Keyboard keys and mouse buttons from the stamps of their events;
    // joystick buttons as they are at the read.
    SButtonTimeline GetTimeline(int code) override;
    // The span of the timelines: from the read before to the last.
    float GetReadSpan() override { return m_fReadSpan; }
    // Keyboard keys and mouse buttons, by the stamps of their events.
    int GetChanges(int code, SButtonEvent* out, int max) override;

    // Null without a force-feedback joystick; otherwise a holder with the
    // first effect of the file (a data-tree path) that the joystick accepts,
    // or with none (logged) when the file cannot be read or nothing fits.
    CInputEffect* LoadForceFeedbackEffect(const char* fileName);

    // The event source the next Init reads instead of the desktop (tests);
    // the caller keeps it alive until Done.
    void SetInputSource(plat::IInputSource* source) { m_pSource = source; }
    // The clock that dates the reads (the tick count's, milliseconds), for a
    // test whose keys are stamped on a clock of its own; null for the tick
    // count.
    void SetClock(std::function<std::uint32_t()> clock) { m_Clock = std::move(clock); }

    // Read by the game from its options; the joystick is read only while set.
    std::uint8_t m_bJoystickEnabled = 1;
    void* m_hWnd = nullptr;

private:
    // The codes timed from their events' stamps: the keys and the mouse
    // buttons.
    static constexpr int kTimedButtons = kMouseButtonBase + 8;

    // Each appends its buttons' changes to m_Changes.
    void ReadKeyboard();
    void ReadMouse();
    // The timed buttons' timelines over from..the last read.
    void TimeButtons(std::uint32_t from);
    void ReadJoystick();
    void SetButton(std::uint8_t* table, int code);

    plat::IInputSource* m_pSource = nullptr;
    std::unique_ptr<plat::InputSystem> m_pSystem;
    std::unique_ptr<plat::InputDevice> m_pKeyboard;
    std::unique_ptr<plat::InputDevice> m_pMouse;
    std::unique_ptr<plat::InputDevice> m_pJoystick;

    InputQueue m_Events;
    InputQueue m_PendingChars;
    std::uint8_t m_Pressed[kInputButtonCount] = {};
    std::uint8_t m_Down[kInputButtonCount] = {};
    std::uint8_t m_Released[kInputButtonCount] = {};
    std::uint32_t Now() const;

    std::function<std::uint32_t()> m_Clock;
    // The keys and mouse buttons: how each went over the last span, the
    // state at the last read and that read's tick count.
    SButtonTimeline m_Timeline[kTimedButtons];
    // Their changes read by the last Update, by code, in order.
    std::vector<SKeyChange> m_Changes[kTimedButtons];
    std::uint8_t m_WasDown[kTimedButtons] = {};
    std::uint32_t m_uLastRead = 0;
    float m_fReadSpan = 0.0f;
    InputVector m_MouseDelta;
    InputVector m_JoyAxes;
    InputVector m_JoySliders;
    InputVector m_JoyRotation;
    int m_nJoyPov = -1;
    std::uint8_t m_JoyPrevButtons[32] = {};
    std::uint8_t m_bHasForceFeedback = 0;
};

// Class index of "IGUID_IInput".
extern std::uint32_t g_iIInput;
// Registers "IGUID_IInput" with CInput's create function.
void RegisterInputClasses();

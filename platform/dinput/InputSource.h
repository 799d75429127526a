// Where the input devices get their events from: the seam between the
// DirectInput-shaped devices (DInput.h) and the desktop (SDL) or a test
// script.
//
// A source reports keyboard, mouse and focus events to the sink attached to
// it, in the order they happened, with keys already as DIK codes and mouse
// buttons in DirectInput's numbering (0 left, 1 right, 2 middle, 3-7 the
// others); it answers joystick state and force-feedback calls for the one
// joystick it has open. Threads: events are delivered on the thread that
// pumps the source (the window thread for SDL); everything else is called on
// the device owner's thread.
#pragma once

#include "platform/dinput/DInput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat
{

class IInputSink
{
public:
    virtual ~IInputSink() = default;
    // tick: when the key changed, on GetTickCount's clock (a source that
    // cannot tell gives the time it learnt of the change).
    virtual void OnKey(std::uint8_t dik, bool down, std::uint32_t tick) = 0;
    virtual void OnMouseMotion(std::int32_t dx, std::int32_t dy) = 0;
    // DirectInput units: 120 per notch, positive away from the user.
    virtual void OnMouseWheel(std::int32_t delta) = 0;
    // tick: when the button changed, as for a key.
    virtual void OnMouseButton(int button, bool down, std::uint32_t tick) = 0;
    virtual void OnFocus(bool focused) = 0;
};

// Maps the stamps a desktop puts on its events (milliseconds on a clock of
// its own) to GetTickCount's clock. A stamp up to kSameClockLag before the
// tick count is on the same clock (the X server of this machine stamps on
// the monotonic clock) and stays as it is. Otherwise, an event is never
// seen before it happened, so the smallest lag seen between a stamp and the
// tick count at which its event arrived is taken as the offset of the two
// clocks; a stamp never maps past the tick count at which it is seen. Both
// clocks may wrap.
class EventClock
{
public:
    static constexpr std::uint32_t kSameClockLag = 10000;
    std::uint32_t ToTick(std::uint32_t stamp, std::uint32_t now);

private:
    bool m_bKnown = false;
    std::uint32_t m_uOffset = 0;
};

// One reading of the open joystick.
struct JoystickReading
{
    std::int16_t axes[8] = {}; // X, Y, Z, Rx, Ry, Rz, slider 0, slider 1; raw -32768..32767
    std::uint32_t pov[4] = {POV_CENTERED, POV_CENTERED, POV_CENTERED, POV_CENTERED};
    std::uint8_t buttons[32] = {}; // 1 when down
};

class IInputSource
{
public:
    virtual ~IInputSource() = default;

    // sink null detaches.
    virtual void Attach(IInputSink* sink) = 0;

    virtual std::vector<JoystickInfo> ListJoysticks() = 0;
    // At most one joystick is open at a time.
    virtual bool OpenJoystick(int index) = 0;
    virtual void CloseJoystick() = 0;
    // False when no joystick is open or it has gone.
    virtual bool ReadJoystick(JoystickReading* out) = 0;

    // Force feedback of the open joystick. An effect id is -1 when the
    // effect cannot be made.
    virtual int CreateHapticEffect(const EffectParams& params) = 0;
    virtual bool RunHapticEffect(int id, std::uint32_t iterations) = 0;
    virtual bool StopHapticEffect(int id) = 0;
    virtual void DestroyHapticEffect(int id) = 0;
    virtual bool SetHapticAutoCenter(bool on) = 0;
};

// The desktop's keyboard, mouse and joysticks through SDL. Keyboard and
// mouse events are taken from the window's SDL event pump; joysticks and
// force feedback need SDL's joystick and haptic subsystems, and without
// them the source simply lists no joystick.
std::unique_ptr<IInputSource> CreateSdlInputSource();

} // namespace plat

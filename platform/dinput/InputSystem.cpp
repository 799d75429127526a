// The DirectInput-shaped devices over an event source.
#include "platform/dinput/DInput.h"
#include "platform/dinput/InputSource.h"

#include "platform/Time.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace plat
{
namespace
{

// The largest buffer SetBufferSize accepts; a bigger request fails with DIERR_INVALIDPARAM and is
// not clamped.
constexpr std::uint32_t kMaxBufferSize = 1024;
// Stored for a key or button that is down, both in the state arrays and as the data of buffered
// key and button events; up is 0.
constexpr std::uint8_t kDown = 0x80;

class CInputSystem;

// An effect may be released after its joystick: the joystick clears the
// link when it closes, and the effect then does nothing.
struct SHapticLink
{
    // Null when the joystick has no force feedback or after its device is destroyed; CreateEffect
    // and every CEffect check it before each call.
    IInputSource* source = nullptr;
};

// One effect id of the source, sharing its device's link: Start and Stop answer DIERR_INPUTLOST
// once the link is cleared, and E_FAIL when the source refuses.
class CEffect final : public InputEffect
{
public:
    CEffect(std::shared_ptr<SHapticLink> link, int id) : m_pLink(std::move(link)), m_nId(id) {}
    ~CEffect() override
    {
        // After the joystick has closed the id belongs to nothing, so nothing is called.
        if (m_pLink->source) m_pLink->source->DestroyHapticEffect(m_nId);
    }
    HResult Start(std::uint32_t iterations, std::uint32_t /*flags*/) override
    {
        if (!m_pLink->source) return DIERR_INPUTLOST;
        return m_pLink->source->RunHapticEffect(m_nId, iterations) ? DI_OK : E_FAIL;
    }
    HResult Stop() override
    {
        if (!m_pLink->source) return DIERR_INPUTLOST;
        return m_pLink->source->StopHapticEffect(m_nId) ? DI_OK : E_FAIL;
    }

private:
    std::shared_ptr<SHapticLink> m_pLink;
    int m_nId;
};

// A keyboard, mouse or joystick that adds itself to the system's device list when built and leaves
// it when destroyed. While acquired, keyboard and mouse devices receive pushed events into a
// bounded buffer, and mouse motion into running sums; a joystick is read from the source on each
// state request.
class CDevice final : public InputDevice
{
public:
    CDevice(CInputSystem* system, EInputDeviceKind kind, const JoystickInfo* joystick);
    ~CDevice() override;

    EInputDeviceKind Kind() const override { return m_eKind; }
    HResult SetCooperativeLevel(Window* window, std::uint32_t flags) override;
    HResult SetBufferSize(std::uint32_t events) override;
    HResult SetAxisRange(std::int32_t min, std::int32_t max) override;
    HResult SetAutoCenter(bool on) override;
    HResult Acquire() override;
    HResult Unacquire() override;
    HResult Poll() override;
    HResult GetDeviceData(InputDeviceData* out, std::uint32_t* count) override;
    HResult GetDeviceState(std::uint32_t size, void* out) override;
    bool HasForceFeedback() const override { return m_bForceFeedback; }
    HResult CreateEffect(const EffectParams& params, std::unique_ptr<InputEffect>* out) override;

    // Called by the system with its lock held.
    // tick: when it happened (GetTickCount's clock).
    void Push(std::uint32_t offset, std::uint32_t data, std::uint32_t sequence, std::uint32_t tick = GetTickCount());
    // Sums since the last GetDeviceState or Acquire, whether or not the device buffers.
    void AddMotion(std::int32_t dx, std::int32_t dy, std::int32_t dz);
    // Drops the acquisition of a foreground device when the focus goes; the caller holds the lock.
    void Lose();
    bool Delivering() const { return m_bAcquired; }

private:
    HResult ReadableLocked() const;
    std::int32_t ScaleAxis(std::int16_t raw) const;

    CInputSystem* m_pSystem;
    const EInputDeviceKind m_eKind;
    // A device that never sets its level acquires without the focus and is not lost when the focus
    // goes.
    std::uint32_t m_uCoopFlags = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_bAcquired = false;
    // Set by Lose and cleared by Acquire, so reads answer DIERR_INPUTLOST rather than
    // DIERR_NOTACQUIRED until the device is acquired again.
    bool m_bLost = false;
    // 0 means unbuffered: Push keeps nothing and GetDeviceData fails with DIERR_NOTBUFFERED.
    std::uint32_t m_uBufferSize = 0;
    std::deque<InputDeviceData> m_Buffer;
    // Set when Push drops an event; reported and cleared by the next GetDeviceData.
    bool m_bOverflow = false;
    // x, y and wheel.
    std::int32_t m_Motion[3] = {};
    // Joystick.
    bool m_bForceFeedback = false;
    std::int32_t m_nRangeMin = 0;
    std::int32_t m_nRangeMax = 65535;
    // Only joysticks have one; the effects they create share it.
    std::shared_ptr<SHapticLink> m_pLink;
};

// The sink of one source, fanning each event out to the registered devices under m_Mutex. Key and
// mouse-button state is kept here, shared by every keyboard and mouse, and one sequence counter
// numbers all events. Devices keep a raw pointer to it and use its lock in their destructors, so
// they must be destroyed before it.
class CInputSystem final : public InputSystem, public IInputSink
{
public:
    // owned is null when the caller keeps the source. Attaching here and detaching in the
    // destructor bounds the time during which events can arrive.
    CInputSystem(std::unique_ptr<IInputSource> owned, IInputSource* source)
        : m_pOwned(std::move(owned)), m_pSource(source)
    {
        m_pSource->Attach(this);
    }
    ~CInputSystem() override { m_pSource->Attach(nullptr); }

    std::unique_ptr<InputDevice> CreateKeyboard() override
    {
        return std::make_unique<CDevice>(this, EInputDeviceKind::Keyboard, nullptr);
    }
    std::unique_ptr<InputDevice> CreateMouse() override
    {
        return std::make_unique<CDevice>(this, EInputDeviceKind::Mouse, nullptr);
    }
    std::vector<JoystickInfo> EnumJoysticks(bool forceFeedbackOnly) override
    {
        std::vector<JoystickInfo> list = m_pSource->ListJoysticks();
        if (forceFeedbackOnly)
            std::erase_if(list, [](const JoystickInfo& info) { return !info.forceFeedback; });
        return list;
    }
    // index is the source's own index, not a position in the list; null when it is not listed or
    // the source will not open it, for instance while another joystick is open.
    std::unique_ptr<InputDevice> CreateJoystick(int index) override
    {
        std::vector<JoystickInfo> list = m_pSource->ListJoysticks();
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const JoystickInfo& info) { return info.index == index; });
        if (it == list.end() || !m_pSource->OpenJoystick(index)) return nullptr;
        return std::make_unique<CDevice>(this, EInputDeviceKind::Joystick, &*it);
    }

    // IInputSink: events reach every device that is acquired.
    void OnKey(std::uint8_t dik, bool down, std::uint32_t tick) override
    {
        std::lock_guard lock(m_Mutex);
        // A key that goes down while another window has the focus belongs
        // to that window; its release is taken whenever it comes.
        if (m_bFocus || !down) m_KeyState[dik] = down ? kDown : 0;
        // Counted even when no device takes the event, so numbers shared by keyboards and mice
        // give the order of all events.
        const std::uint32_t sequence = ++m_uSequence;
        for (CDevice* device : m_Devices)
            if (device->Kind() == EInputDeviceKind::Keyboard && device->Delivering())
                device->Push(dik, down ? kDown : 0, sequence, tick);
    }
    void OnMouseMotion(std::int32_t dx, std::int32_t dy) override
    {
        std::lock_guard lock(m_Mutex);
        const std::uint32_t sequence = ++m_uSequence;
        for (CDevice* device : m_Devices)
        {
            if (device->Kind() != EInputDeviceKind::Mouse || !device->Delivering()) continue;
            // The sums grow even for an unbuffered mouse, so state reads still see the motion.
            device->AddMotion(dx, dy, 0);
            // One event per axis that moved, with the same sequence number:
            // DirectInput reports a diagonal move as two simultaneous events.
            if (dx) device->Push(MOUSE_OFS_X, static_cast<std::uint32_t>(dx), sequence);
            if (dy) device->Push(MOUSE_OFS_Y, static_cast<std::uint32_t>(dy), sequence);
        }
    }
    void OnMouseWheel(std::int32_t delta) override
    {
        // A zero delta is dropped before it takes a sequence number.
        if (!delta) return;
        std::lock_guard lock(m_Mutex);
        const std::uint32_t sequence = ++m_uSequence;
        for (CDevice* device : m_Devices)
        {
            if (device->Kind() != EInputDeviceKind::Mouse || !device->Delivering()) continue;
            device->AddMotion(0, 0, delta);
            device->Push(MOUSE_OFS_Z, static_cast<std::uint32_t>(delta), sequence);
        }
    }
    void OnMouseButton(int button, bool down, std::uint32_t tick) override
    {
        // Only 8 buttons are tracked; any other number is dropped.
        if (button < 0 || button >= 8) return;
        std::lock_guard lock(m_Mutex);
        // The same rule as for keys: a press elsewhere is ignored, a release always counts.
        if (m_bFocus || !down) m_MouseButtons[button] = down ? kDown : 0;
        const std::uint32_t sequence = ++m_uSequence;
        for (CDevice* device : m_Devices)
            if (device->Kind() == EInputDeviceKind::Mouse && device->Delivering())
                device->Push(MOUSE_OFS_BUTTON0 + static_cast<std::uint32_t>(button), down ? kDown : 0,
                             sequence, tick);
    }
    void OnFocus(bool focused) override
    {
        std::lock_guard lock(m_Mutex);
        m_bFocus = focused;
        // Regaining the focus restores nothing: lost devices stay lost until acquired again.
        if (focused) return;
        // The desktop keeps the keys that go down elsewhere; what was held
        // here is up as far as this window can tell.
        std::memset(m_KeyState, 0, sizeof(m_KeyState));
        std::memset(m_MouseButtons, 0, sizeof(m_MouseButtons));
        // Lose leaves background devices acquired.
        for (CDevice* device : m_Devices)
            device->Lose();
    }

    // Guards the device list, the shared states, the sequence counter and every device's fields;
    // CDevice methods take it.
    std::mutex m_Mutex;
    // Raw pointers; each device adds and removes itself.
    std::vector<CDevice*> m_Devices;
    std::unique_ptr<IInputSource> m_pOwned;
    IInputSource* m_pSource;
    bool m_bFocus = true;
    // The first event gets 1; the counter wraps at 2^32.
    std::uint32_t m_uSequence = 0;
    // Indexed by DIK code.
    std::uint8_t m_KeyState[256] = {};
    std::uint8_t m_MouseButtons[8] = {};
};

// For a joystick without force feedback the link exists with a null source, so CreateEffect
// refuses.
CDevice::CDevice(CInputSystem* system, EInputDeviceKind kind, const JoystickInfo* joystick)
    : m_pSystem(system), m_eKind(kind)
{
    if (joystick)
    {
        m_bForceFeedback = joystick->forceFeedback;
        m_pLink = std::make_shared<SHapticLink>();
        if (m_bForceFeedback) m_pLink->source = system->m_pSource;
    }
    // Registered under the lock, since events may arrive on another thread; from here on the
    // system may call Push while the device is acquired.
    std::lock_guard lock(m_pSystem->m_Mutex);
    m_pSystem->m_Devices.push_back(this);
}

CDevice::~CDevice()
{
    {
        std::lock_guard lock(m_pSystem->m_Mutex);
        // Removed first, under the lock, so no event can reach a device being destroyed.
        std::erase(m_pSystem->m_Devices, this);
    }
    if (m_eKind == EInputDeviceKind::Joystick)
    {
        // Cleared before closing, so effects that outlive the device do nothing rather than touch
        // a closed joystick.
        m_pLink->source = nullptr;
        m_pSystem->m_pSource->CloseJoystick();
    }
}

HResult CDevice::SetCooperativeLevel(Window* /*window*/, std::uint32_t flags)
{
    // Exactly one of each pair, as DirectInput demands.
    const bool exclusive = flags & DISCL_EXCLUSIVE;
    const bool nonExclusive = flags & DISCL_NONEXCLUSIVE;
    const bool foreground = flags & DISCL_FOREGROUND;
    const bool background = flags & DISCL_BACKGROUND;
    if (exclusive == nonExclusive || foreground == background) return DIERR_INVALIDPARAM;
    std::lock_guard lock(m_pSystem->m_Mutex);
    // Stored as given, other bits included; an acquired device is not affected until the focus
    // next changes or it is acquired again.
    m_uCoopFlags = flags;
    return DI_OK;
}

HResult CDevice::SetBufferSize(std::uint32_t events)
{
    // Joysticks fail with DIERR_UNSUPPORTED whatever the size.
    if (events > kMaxBufferSize || m_eKind == EInputDeviceKind::Joystick)
        return m_eKind == EInputDeviceKind::Joystick ? DIERR_UNSUPPORTED : DIERR_INVALIDPARAM;
    std::lock_guard lock(m_pSystem->m_Mutex);
    m_uBufferSize = events;
    // Shrinking keeps the newest events and does not set the overflow flag.
    while (m_Buffer.size() > m_uBufferSize)
        m_Buffer.pop_front();
    return DI_OK;
}

HResult CDevice::SetAxisRange(std::int32_t min, std::int32_t max)
{
    if (m_eKind != EInputDeviceKind::Joystick) return DIERR_UNSUPPORTED;
    if (min >= max) return DIERR_INVALIDPARAM;
    std::lock_guard lock(m_pSystem->m_Mutex);
    m_nRangeMin = min;
    // Only stored; ScaleAxis uses it at the next GetDeviceState.
    m_nRangeMax = max;
    return DI_OK;
}

HResult CDevice::SetAutoCenter(bool on)
{
    if (!m_bForceFeedback) return DIERR_UNSUPPORTED;
    // Goes to the source without the lock.
    return m_pSystem->m_pSource->SetHapticAutoCenter(on) ? DI_OK : DIERR_UNSUPPORTED;
}

HResult CDevice::Acquire()
{
    std::lock_guard lock(m_pSystem->m_Mutex);
    // A second Acquire returns at once, keeping the buffer and sums.
    if (m_bAcquired) return DI_NOEFFECT;
    if ((m_uCoopFlags & DISCL_FOREGROUND) && !m_pSystem->m_bFocus) return DIERR_OTHERAPPHASPRIO;
    m_bAcquired = true;
    m_bLost = false;
    // A fresh acquisition starts empty, so nothing from before it is reported.
    m_Buffer.clear();
    m_bOverflow = false;
    std::memset(m_Motion, 0, sizeof(m_Motion));
    return DI_OK;
}

HResult CDevice::Unacquire()
{
    std::lock_guard lock(m_pSystem->m_Mutex);
    if (!m_bAcquired) return DI_NOEFFECT;
    m_bAcquired = false;
    // Overflow and motion sums stay until the next Acquire clears them.
    m_Buffer.clear();
    return DI_OK;
}

void CDevice::Lose()
{
    if (!m_bAcquired || !(m_uCoopFlags & DISCL_FOREGROUND)) return;
    m_bAcquired = false;
    m_bLost = true;
    m_Buffer.clear();
    m_bOverflow = false;
}

HResult CDevice::ReadableLocked() const
{
    // Checked first, since a lost device is also unacquired.
    if (m_bLost) return DIERR_INPUTLOST;
    if (!m_bAcquired) return DIERR_NOTACQUIRED;
    return DI_OK;
}

HResult CDevice::Poll()
{
    std::lock_guard lock(m_pSystem->m_Mutex);
    const HResult hr = ReadableLocked();
    if (Failed(hr)) return hr;
    // Keyboard and mouse are interrupt-driven: nothing to poll.
    return m_eKind == EInputDeviceKind::Joystick ? DI_OK : DI_NOEFFECT;
}

void CDevice::Push(std::uint32_t offset, std::uint32_t data, std::uint32_t sequence, std::uint32_t tick)
{
    // With a size of 0 every event is dropped without setting overflow, since the device is
    // unbuffered.
    if (m_Buffer.size() >= m_uBufferSize)
    {
        // Full: the newest data is dropped, and the next read says so.
        if (m_uBufferSize) m_bOverflow = true;
        return;
    }
    InputDeviceData item;
    item.offset = offset;
    item.data = data;
    item.timeStamp = tick;
    item.sequence = sequence;
    m_Buffer.push_back(item);
}

void CDevice::AddMotion(std::int32_t dx, std::int32_t dy, std::int32_t dz)
{
    m_Motion[0] += dx;
    m_Motion[1] += dy;
    m_Motion[2] += dz;
}

// *count is the room in out on entry and the number taken on return; it is 0 on any failure. For
// example, 5 buffered events and *count 3 copy and remove the oldest 3 and leave 2.
HResult CDevice::GetDeviceData(InputDeviceData* out, std::uint32_t* count)
{
    if (!count) return DIERR_INVALIDPARAM;
    std::lock_guard lock(m_pSystem->m_Mutex);
    const std::uint32_t wanted = *count;
    *count = 0;
    const HResult hr = ReadableLocked();
    if (Failed(hr)) return hr;
    // Readability is checked before buffering, so an unacquired joystick reports
    // DIERR_NOTACQUIRED.
    if (m_eKind == EInputDeviceKind::Joystick || m_uBufferSize == 0) return DIERR_NOTBUFFERED;
    const std::uint32_t taken = std::min<std::uint32_t>(wanted, static_cast<std::uint32_t>(m_Buffer.size()));
    // A null buffer flushes, as in DirectInput.
    if (out) std::copy_n(m_Buffer.begin(), taken, out);
    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + taken);
    *count = taken;
    // Overflow is reported once, even on a read that takes nothing.
    const bool overflow = m_bOverflow;
    m_bOverflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

// For 0..65535, raw -32768 gives 0 and raw 32767 gives 65535. For -1000..1000, raw 0 gives t =
// 32768/65535, about 0.500008, a value near 0.015, rounded to 0.
std::int32_t CDevice::ScaleAxis(std::int16_t raw) const
{
    // -32768..32767 onto min..max, rounded to nearest, so that the centre
    // of a symmetric range reads 0.
    const double t = (static_cast<double>(raw) + 32768.0) / 65535.0;
    const double value = m_nRangeMin + t * (static_cast<double>(m_nRangeMax) - m_nRangeMin);
    // Halves round away from zero.
    return static_cast<std::int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

HResult CDevice::GetDeviceState(std::uint32_t size, void* out)
{
    if (!out) return DIERR_INVALIDPARAM;
    if (m_eKind == EInputDeviceKind::Joystick)
    {
        if (size != sizeof(JoyState)) return DIERR_INVALIDPARAM;
        {
            std::lock_guard lock(m_pSystem->m_Mutex);
            const HResult hr = ReadableLocked();
            if (Failed(hr)) return hr;
        }
        JoystickReading reading;
        // The source is read after the lock is released; a failed read does not set m_bLost, so
        // the next call tries again.
        if (!m_pSystem->m_pSource->ReadJoystick(&reading)) return DIERR_INPUTLOST;
        JoyState state;
        std::int32_t* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                                 &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
        for (int i = 0; i < 8; ++i)
            *axes[i] = ScaleAxis(reading.axes[i]);
        std::copy_n(reading.pov, 4, state.pov);
        for (int i = 0; i < 32; ++i)
            state.buttons[i] = reading.buttons[i] ? kDown : 0;
        std::memcpy(out, &state, sizeof(state));
        return DI_OK;
    }

    std::lock_guard lock(m_pSystem->m_Mutex);
    const HResult hr = ReadableLocked();
    if (Failed(hr)) return hr;
    if (m_eKind == EInputDeviceKind::Keyboard)
    {
        // The whole 256-entry array, and nothing else, is accepted.
        if (size != sizeof(m_pSystem->m_KeyState)) return DIERR_INVALIDPARAM;
        std::memcpy(out, m_pSystem->m_KeyState, sizeof(m_pSystem->m_KeyState));
        return DI_OK;
    }
    if (size != sizeof(MouseState)) return DIERR_INVALIDPARAM;
    MouseState state;
    state.x = m_Motion[0];
    state.y = m_Motion[1];
    state.z = m_Motion[2];
    std::memcpy(state.buttons, m_pSystem->m_MouseButtons, sizeof(state.buttons));
    // x, y and z are motion since the previous read; the buttons are the current state.
    std::memset(m_Motion, 0, sizeof(m_Motion));
    std::memcpy(out, &state, sizeof(state));
    return DI_OK;
}

HResult CDevice::CreateEffect(const EffectParams& params, std::unique_ptr<InputEffect>* out)
{
    if (!out) return DIERR_INVALIDPARAM;
    // Emptied first, so any failure leaves *out null.
    out->reset();
    if (!m_bForceFeedback || !m_pLink->source) return DIERR_UNSUPPORTED;
    const int id = m_pLink->source->CreateHapticEffect(params);
    // A negative id is how the source says it cannot make the effect.
    if (id < 0) return DIERR_UNSUPPORTED;
    *out = std::make_unique<CEffect>(m_pLink, id);
    return DI_OK;
}

} // namespace

// The caller keeps the source, which must outlive the system.
std::unique_ptr<InputSystem> CreateInputSystem(IInputSource* source)
{
    if (!source) return nullptr;
    return std::make_unique<CInputSystem>(nullptr, source);
}

std::unique_ptr<InputSystem> CreateDesktopInputSystem()
{
    std::unique_ptr<IInputSource> source = CreateSdlInputSource();
    if (!source) return nullptr;
    IInputSource* raw = source.get();
    // The system owns the source; raw is taken before the move.
    return std::make_unique<CInputSystem>(std::move(source), raw);
}

// For a stamp of 1000 seen at 1500, the lag of 500 keeps it at 1000. On another clock, stamp 50000
// seen at 200000000 sets the offset 199950000 and maps to 200000000; stamp 50100 seen at 200000150
// has a lag 50 larger, keeps the offset and maps to 200000100.
std::uint32_t EventClock::ToTick(std::uint32_t stamp, std::uint32_t now)
{
    const std::uint32_t lag = now - stamp;
    // A desktop on this machine stamps on the same monotonic clock: a stamp
    // a little before now is taken as it is. Learning the offset instead
    // took the first events' lags for it, which on a slow frame are a frame
    // long and shrink event by event, so that a key's press and release,
    // both seen at one read, mapped to that read's tick: a held time of 0.
    if (lag <= kSameClockLag) return stamp;
    // The signed difference copes with wrapping: a smaller lag becomes the new offset.
    if (!m_bKnown || static_cast<std::int32_t>(lag - m_uOffset) < 0) m_uOffset = lag;
    m_bKnown = true;
    return stamp + m_uOffset;
}

} // namespace plat

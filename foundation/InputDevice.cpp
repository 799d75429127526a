/*
 * CInput reads the keyboard, the mouse and at most one joystick through the plat input layer into
 * flat per-frame button tables. Init opens the devices and Done releases them; Init calls Done
 * first, so it can be run again. Each Update clears the tables and dates the read. It reads the
 * keyboard and then the mouse, which collect timed changes per code. TimeButtons turns those
 * changes into timelines, and then the joystick is polled. Characters from OnChar wait in
 * m_PendingChars until the next Update copies them into m_Events.
 */
#include "foundation/InputDevice.h"

#include "foundation/ErrorLog.h"
#include "platform/File.h"
#include "platform/Ini.h"
#include "platform/Window.h"
#include "platform/dinput/DInput.h"
#include "platform/dinput/EffectFile.h"
#include "platform/dinput/InputSource.h"
#include "platform/Time.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Filled in by RegisterClassFactory, which receives its address from RegisterInputClasses.
std::uint32_t g_iIInput = 0;

namespace
{

// The state byte that marks a key or button as down. Keyboard and joystick states compare for
// equality with it, while mouse button events test only this bit.
constexpr std::uint32_t kDown = 0x80;
// Matches the 32 entries of m_JoyPrevButtons.
constexpr int kJoystickButtons = 32;

IBaseInterface* CreateInput()
{
    return new CInput;
}

// A full queue drops the event and returns false; every caller here ignores the result.
bool Append(InputQueue& queue, std::uint8_t kind, std::uint8_t isDown, std::uint16_t code)
{
    if (queue.count >= InputQueue::kCapacity) return false;
    queue.entries[queue.count++] = InputEvent{kind, isDown, code};
    return true;
}

} // namespace

// Example with from=1000 and to=1100, so the span is 100: a change at 1050 lands at 0.5, and a
// change at 990 clamps to 0.
SButtonTimeline KeyTimeline(bool wasDown, const SKeyChange* changes, int count, std::uint32_t from,
                            std::uint32_t to)
{
    SButtonTimeline timeline;
    timeline.wasDown = wasDown;
    // The signed difference survives the tick count wrapping: from=0xFFFFFFF0 and to=0x10 give a
    // span of 32.
    const std::int64_t span = std::int32_t(to - from);
    // A zero or negative span, such as a clock set back, adds no changes and keeps only the final
    // state.
    if (span <= 0)
    {
        bool down = wasDown;
        for (int i = 0; i < count; ++i)
            down = changes[i].down;
        timeline.wasDown = down;
        return timeline;
    }
    // Times as milliseconds into the span (the tick count wraps); a change
    // stamped before an earlier one counts with it.
    std::int64_t last = 0;
    for (int i = 0; i < count; ++i)
    {
        std::int64_t t = std::clamp<std::int64_t>(std::int32_t(changes[i].time - from), 0, span);
        // With a span of 100, a change at 1099 gives t=99, which moves to 100 and so to the share
        // 1.0.
        if (span - t <= 1) t = span;
        last = std::max(last, t);
        timeline.Add(float(double(last) / double(span)), changes[i].down);
    }
    return timeline;
}

CInputEffect::CInputEffect() = default;
CInputEffect::~CInputEffect() = default;

CInput::CInput() = default;

CInput::~CInput()
{
    Done();
}

CGuidKey CInput::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKey(&key, "IGUID_IInput");
}

bool CInput::Init(SInputInit* init)
{
    XTRACE("CInput::Init");
    if (!init) return false;
    Done();

    // The keyboard locks the Windows key only in full screen; this reads the
    // mode before the engine settings exist.
    const std::string cfg = plat::GetCurrentDirectory() + "\\DATA\\CONFIG\\CFG.INI";
    // A missing key or file reads as 0, which means full screen.
    init->windowed = plat::GetPrivateProfileInt("CONFIG", "Windowed", 0, cfg.c_str()) != 0 ? 1 : 0;

    // A source set by SetInputSource replaces the desktop devices for this Init.
    m_pSystem = m_pSource ? plat::CreateInputSystem(m_pSource) : plat::CreateDesktopInputSystem();
    if (!m_pSystem)
    {
        g_ErrorLog.LogError("DirectInput8Create fails");
        return false;
    }
    m_hWnd = init->window;
    auto* window = static_cast<plat::Window*>(init->window);

    m_pKeyboard = m_pSystem->CreateKeyboard();
    if (!m_pKeyboard)
    {
        g_ErrorLog.LogError("CInput::Init error while create keyboard device");
        return false;
    }
    std::uint32_t level = plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND;
    if (!init->windowed) level |= plat::DISCL_NOWINKEY;
    if (plat::Failed(m_pKeyboard->SetCooperativeLevel(window, level)))
    {
        g_ErrorLog.LogError("CInputDX8::Init Can`t set keyboard cooperative level");
        return false;
    }
    // The buffer size equals the local arrays in ReadKeyboard and ReadMouse, so GetDeviceData
    // never returns more entries than they hold.
    if (plat::Failed(m_pKeyboard->SetBufferSize(kDeviceBufferSize))) return false;
    m_uLastRead = Now();
    g_ErrorLog.LogDebug("Input: keyboard opened (%s)", init->windowed ? "windowed" : "full screen");

    m_pMouse = m_pSystem->CreateMouse();
    if (!m_pMouse)
    {
        g_ErrorLog.LogError("CInput::Init error while create mouse device");
        return false;
    }
    if (plat::Failed(
            m_pMouse->SetCooperativeLevel(window, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND)) ||
        plat::Failed(m_pMouse->SetBufferSize(kDeviceBufferSize)))
        return false;
    g_ErrorLog.LogDebug("Input: mouse opened");

    // A joystick that can push back is preferred; failures here only leave
    // the game without one.
    std::string joystickName;
    // The first pass asks for force-feedback joysticks only; m_bHasForceFeedback is set from this
    // pass alone.
    for (const plat::JoystickInfo& info : m_pSystem->EnumJoysticks(true))
    {
        if ((m_pJoystick = m_pSystem->CreateJoystick(info.index)))
        {
            joystickName = info.name;
            break;
        }
    }
    m_bHasForceFeedback = m_pJoystick ? 1 : 0;
    if (!m_pJoystick)
    {
        for (const plat::JoystickInfo& info : m_pSystem->EnumJoysticks(false))
        {
            if ((m_pJoystick = m_pSystem->CreateJoystick(info.index)))
            {
                joystickName = info.name;
                break;
            }
        }
    }
    if (m_pJoystick)
    {
        // Results are ignored here. The axis range of -1000..1000 becomes -1..1 through the 0.001
        // scale in ReadJoystick.
        m_pJoystick->SetCooperativeLevel(window, plat::DISCL_EXCLUSIVE | plat::DISCL_FOREGROUND);
        m_pJoystick->SetAxisRange(-1000, 1000);
        if (m_bHasForceFeedback) m_pJoystick->SetAutoCenter(true);
        g_ErrorLog.LogDebug("Input: joystick \"%s\" opened%s", joystickName.c_str(),
                            m_bHasForceFeedback ? " with force feedback" : "");
    }
    else
    {
        g_ErrorLog.LogDebug("Input: no joystick");
    }

    std::memset(m_Pressed, 0, sizeof(m_Pressed));
    std::memset(m_Down, 0, sizeof(m_Down));
    std::memset(m_Released, 0, sizeof(m_Released));
    // Devices are acquired only once all of them exist and the tables are cleared.
    Acquire();
    return true;
}

void CInput::Unacquire()
{
    if (m_pJoystick) m_pJoystick->Unacquire();
    if (m_pMouse) m_pMouse->Unacquire();
    if (m_pKeyboard) m_pKeyboard->Unacquire();
}

void CInput::Acquire()
{
    if (m_pKeyboard) m_pKeyboard->Acquire();
    if (m_pMouse) m_pMouse->Acquire();
    if (m_pJoystick) m_pJoystick->Acquire();
}

// Devices are unacquired before release, and released before the system that created them.
void CInput::Done()
{
    Unacquire();
    m_pKeyboard.reset();
    m_pMouse.reset();
    m_pJoystick.reset();
    m_pSystem.reset();
    m_bHasForceFeedback = 0;
}

// Codes outside the table are dropped without notice.
void CInput::SetButton(std::uint8_t* table, int code)
{
    if (code >= 0 && code < kInputButtonCount) table[code] = 1;
}

void CInput::ReadKeyboard()
{
    if (!m_pKeyboard) return;
    plat::InputDeviceData data[kDeviceBufferSize];
    std::uint32_t count = kDeviceBufferSize;
    const plat::HResult hr = m_pKeyboard->GetDeviceData(data, &count);
    if (hr == plat::DIERR_INPUTLOST || hr == plat::DIERR_NOTACQUIRED)
    {
        // Back from another window: take the keyboard again; this frame's
        // presses went elsewhere.
        m_pKeyboard->Acquire();
        count = 0;
    }
    else if (plat::Failed(hr))
    {
        count = 0;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The low byte of the offset is the key's scan code, 0..255.
        const int code = static_cast<int>(data[i].offset & 0xFF);
        const bool down = data[i].data == kDown;
        // The queue keeps the first 100; every event still marks its key.
        Append(m_Events, 1, down ? 1 : 0, static_cast<std::uint16_t>(code));
        // A key pressed and released within one frame sets both m_Pressed and m_Released.
        SetButton(down ? m_Pressed : m_Released, code);
        m_Changes[code].push_back(SKeyChange{data[i].timeStamp, down});
    }

    // m_Down comes from this snapshot, not from the buffered events, so it matches the key state
    // at the time of the read.
    std::uint8_t state[256];
    if (plat::Succeeded(m_pKeyboard->GetDeviceState(sizeof(state), state)))
    {
        for (int k = 0; k < 256; ++k)
            m_Down[k] = state[k] == kDown ? 1 : 0;
    }
}

// Needs m_Changes filled by this Update's reads and m_uLastRead already set to the new read time.
void CInput::TimeButtons(std::uint32_t from)
{
    for (int code = 0; code < kTimedButtons; ++code)
    {
        const std::vector<SKeyChange>& changes = m_Changes[code];
        if (changes.empty())
        {
            // A button with no changes gets an empty timeline holding its current state.
            m_Timeline[code] = SButtonTimeline();
            m_Timeline[code].wasDown = m_Down[code] != 0;
        }
        else
            m_Timeline[code] =
                KeyTimeline(m_WasDown[code] != 0, changes.data(), int(changes.size()), from, m_uLastRead);
        // Carries the state into the next span as its starting state.
        m_WasDown[code] = m_Down[code];
    }
}

std::uint32_t CInput::Now() const
{
    return m_Clock ? m_Clock() : plat::GetTickCount();
}

SButtonTimeline CInput::GetTimeline(int code)
{
    // Any other code, including joystick buttons, goes to the IInput base.
    if (code >= 0 && code < kTimedButtons) return m_Timeline[code];
    return IInput::GetTimeline(code);
}

int CInput::GetChanges(int code, SButtonEvent* out, int max)
{
    if (code < 0 || code >= kTimedButtons || !out) return 0;
    const std::vector<SKeyChange>& changes = m_Changes[code];
    // Returns at most max changes, in read order.
    const int count = std::min(max, int(changes.size()));
    for (int i = 0; i < count; ++i)
    {
        const SKeyChange& change = changes[std::size_t(i)];
        // The tick count wraps; a stamp after the read counts as at it.
        const std::int32_t ms = std::max<std::int32_t>(std::int32_t(m_uLastRead - change.time), 0);
        // The output is seconds before the read: a read at 5000 and a change at 4750 give 0.25.
        out[i] = SButtonEvent{change.down, float(ms) * 0.001f};
    }
    return count;
}

void CInput::ReadMouse()
{
    // Cleared before the device check, so an absent mouse reports no motion.
    m_MouseDelta = InputVector();
    if (!m_pMouse) return;
    plat::InputDeviceData data[kDeviceBufferSize];
    std::uint32_t count = kDeviceBufferSize;
    plat::HResult hr = m_pMouse->GetDeviceData(data, &count);
    if (hr == plat::DIERR_INPUTLOST || hr == plat::DIERR_NOTACQUIRED)
    {
        m_pMouse->Acquire();
        // Unlike the keyboard, the mouse reads again once it has been acquired.
        count = kDeviceBufferSize;
        hr = m_pMouse->GetDeviceData(data, &count);
    }
    // An overflowed buffer has lost motion: better no movement this frame
    // than a wrong one.
    if (hr != plat::DI_OK) count = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t offset = data[i].offset;
        // Axis data is a signed relative movement, so the raw bits are taken as int32.
        const auto value = static_cast<float>(static_cast<std::int32_t>(data[i].data));
        if (offset == plat::MOUSE_OFS_X)
            m_MouseDelta.x += value;
        else if (offset == plat::MOUSE_OFS_Y)
            m_MouseDelta.y += value;
        else if (offset == plat::MOUSE_OFS_Z)
            m_MouseDelta.z += value;
        else if (offset >= plat::MOUSE_OFS_BUTTON0 && offset < plat::MOUSE_OFS_BUTTON0 + 8)
        {
            // Button offsets 0..7 map to kMouseButtonBase+0..7, the last codes timed by
            // TimeButtons.
            const int code = kMouseButtonBase + static_cast<int>(offset - plat::MOUSE_OFS_BUTTON0);
            const bool down = (data[i].data & kDown) != 0;
            SetButton(down ? m_Pressed : m_Released, code);
            m_Changes[code].push_back(SKeyChange{data[i].timeStamp, down});
        }
    }

    plat::MouseState state;
    if (plat::Succeeded(m_pMouse->GetDeviceState(sizeof(state), &state)))
    {
        for (int b = 0; b < 8; ++b)
            m_Down[kMouseButtonBase + b] = state.buttons[b] == kDown ? 1 : 0;
    }
}

void CInput::ReadJoystick()
{
    // While the joystick is disabled or a read fails, axes, sliders and POV keep their last
    // values. Its buttons read as up because Update has cleared the tables.
    if (!m_pJoystick || !m_bJoystickEnabled) return;
    m_pJoystick->Poll();
    plat::JoyState state;
    const plat::HResult hr = m_pJoystick->GetDeviceState(sizeof(state), &state);
    if (plat::Failed(hr))
    {
        // Acquired again here, not only on activation and after a reset: a
        // joystick lost while the window keeps the focus (pulled out and
        // plugged in again, taken by another program) would otherwise stay
        // dead, its axes and buttons still, until the player leaves the
        // window and comes back.
        if (hr == plat::DIERR_INPUTLOST || hr == plat::DIERR_NOTACQUIRED) m_pJoystick->Acquire();
        return;
    }
    m_JoyAxes = InputVector{state.x * 0.001f, state.y * 0.001f, state.z * 0.001f};
    m_JoyRotation = InputVector{state.rx * 0.001f, state.ry * 0.001f, state.rz * 0.001f};
    m_JoySliders = InputVector{state.sliders[0] * 0.001f, state.sliders[1] * 0.001f, 0.0f};
    m_nJoyPov = static_cast<int>(state.pov[0]); // centred (0xFFFFFFFF) reads -1
    // The joystick reports no events, so presses and releases come from comparing each button with
    // its state at the previous successful read.
    for (int i = 0; i < kJoystickButtons; ++i)
    {
        const bool down = state.buttons[i] == kDown;
        const bool wasDown = m_JoyPrevButtons[i] == kDown;
        m_Down[kJoystickButtonBase + i] = down ? 1 : 0;
        if (down && !wasDown)
            m_Pressed[kJoystickButtonBase + i] = 1;
        else if (!down && wasDown)
            m_Released[kJoystickButtonBase + i] = 1;
        m_JoyPrevButtons[i] = state.buttons[i];
    }
}

int CInput::Update()
{
    // Every table starts empty each frame; each read below only sets entries.
    m_Events.count = 0;
    std::memset(m_Pressed, 0, sizeof(m_Pressed));
    std::memset(m_Down, 0, sizeof(m_Down));
    std::memset(m_Released, 0, sizeof(m_Released));

    // The keys' and mouse buttons' changes of this span, by code, for when
    // each went down and up.
    const std::uint32_t from = m_uLastRead;
    // Set before the reads, so TimeButtons measures up to this moment.
    m_uLastRead = Now();
    // The tick count wraps; a clock set back gives no span.
    m_fReadSpan = float(std::max<std::int32_t>(std::int32_t(m_uLastRead - from), 0)) * 0.001f;
    for (std::vector<SKeyChange>& changes : m_Changes)
        changes.clear();
    ReadKeyboard();
    ReadMouse();
    // Runs after both keyboard and mouse because it consumes their m_Changes.
    TimeButtons(from);
    ReadJoystick();

    const int pending = m_PendingChars.count;
    // Characters follow this frame's key events. Once the queue holds kCapacity entries, the rest
    // are dropped.
    for (int i = 0; i < pending; ++i)
        Append(m_Events, m_PendingChars.entries[i].kind, m_PendingChars.entries[i].isDown,
               m_PendingChars.entries[i].code);
    m_PendingChars.count = 0;
    // Counts every pending character, including any that the full queue dropped.
    return pending;
}

void CInput::OnChar(char ch, std::uint32_t /*lParam*/)
{
    // Kind 0 marks a character. The cast through uint8_t keeps bytes from 0x80 upward positive.
    Append(m_PendingChars, 0, 1, static_cast<std::uint8_t>(ch));
}

plat::Point CInput::GetCursorPos()
{
    plat::Point pt;
    plat::GetCursorPos(&pt);
    return pt;
}

bool CInput::IsPressed(int code)
{
    // Codes outside the table read as false, as do IsReleased and IsDown.
    return code >= 0 && code < kInputButtonCount && m_Pressed[code];
}

bool CInput::IsReleased(int code)
{
    return code >= 0 && code < kInputButtonCount && m_Released[code];
}

bool CInput::IsDown(int code)
{
    return code >= 0 && code < kInputButtonCount && m_Down[code];
}

CInputEffect* CInput::LoadForceFeedbackEffect(const char* fileName)
{
    XTRACE("CInput::LoadForceFeedbackEffect");
    // Without a force-feedback joystick there is no holder at all.
    if (!m_pJoystick || !m_bHasForceFeedback || !fileName) return nullptr;
    // Ownership of the holder passes to the caller on every path from here on.
    auto* holder = new CInputEffect;
    std::vector<plat::FileEffect> effects;
    std::string error;
    if (!plat::ReadEffectFile(fileName, &effects, &error))
    {
        g_ErrorLog.LogError("CInput::LoadForceFeedbackEffect: \"%s\": %s", fileName, error.c_str());
        return holder;
    }
    for (const plat::FileEffect& effect : effects)
    {
        // The first effect the joystick creates wins; later effects in the file are not tried.
        if (plat::Succeeded(m_pJoystick->CreateEffect(effect.params, &holder->m_pEffect)) &&
            holder->m_pEffect)
            return holder;
    }
    g_ErrorLog.LogError("CInput::LoadForceFeedbackEffect: \"%s\": no effect the joystick can play", fileName);
    return holder;
}

void RegisterInputClasses()
{
    // Makes CreateInput the factory for "IGUID_IInput" and stores its class index in g_iIInput.
    RegisterClassFactory(&g_iIInput, CreateInput, "IGUID_IInput");
}

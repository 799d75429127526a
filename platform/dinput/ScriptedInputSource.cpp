/*
 * Passes each scripted event straight to the attached sink, dropping it when none is attached, and
 * stands in a joystick list and one shared reading for hardware. Joystick indices are positions in
 * the list, at most one is open, and RemoveJoysticks closes it. Haptic effects are records in a
 * vector with the position as id; destroyed records remain, so ids are never reused, and Find
 * turns down a destroyed or unknown id.
 */
#include "platform/dinput/ScriptedInputSource.h"

#include "platform/Time.h"

namespace plat
{

void ScriptedInputSource::Key(std::uint8_t dik, bool down)
{
    // The tick is the time of the call.
    Key(dik, down, GetTickCount());
}

void ScriptedInputSource::Key(std::uint8_t dik, bool down, std::uint32_t tick)
{
    if (m_pSink) m_pSink->OnKey(dik, down, tick);
}

void ScriptedInputSource::MouseMove(std::int32_t dx, std::int32_t dy)
{
    if (m_pSink) m_pSink->OnMouseMotion(dx, dy);
}

void ScriptedInputSource::MouseWheel(int notches)
{
    // 120 units a notch; 0 notches still reaches the sink, which drops it.
    if (m_pSink) m_pSink->OnMouseWheel(notches * 120);
}

void ScriptedInputSource::MouseButton(int button, bool down)
{
    MouseButton(button, down, GetTickCount());
}

void ScriptedInputSource::MouseButton(int button, bool down, std::uint32_t tick)
{
    if (m_pSink) m_pSink->OnMouseButton(button, down, tick);
}

void ScriptedInputSource::Focus(bool focused)
{
    if (m_pSink) m_pSink->OnFocus(focused);
}

void ScriptedInputSource::AddJoystick(const char* name, bool forceFeedback)
{
    JoystickInfo info;
    // The count before adding, so indices run 0, 1, 2 until RemoveJoysticks starts them again at
    // 0.
    info.index = static_cast<int>(m_Joysticks.size());
    info.name = name;
    info.forceFeedback = forceFeedback;
    m_Joysticks.push_back(info);
}

void ScriptedInputSource::RemoveJoysticks()
{
    m_Joysticks.clear();
    m_nOpen = -1;
}

std::vector<JoystickInfo> ScriptedInputSource::ListJoysticks()
{
    return m_Joysticks;
}

bool ScriptedInputSource::OpenJoystick(int index)
{
    // Fails while any joystick is open, even for the same index.
    if (m_nOpen >= 0 || index < 0 || index >= static_cast<int>(m_Joysticks.size())) return false;
    m_nOpen = index;
    return true;
}

bool ScriptedInputSource::ReadJoystick(JoystickReading* out)
{
    if (m_nOpen < 0 || m_nOpen >= static_cast<int>(m_Joysticks.size())) return false;
    *out = m_Reading;
    return true;
}

bool ScriptedInputSource::HapticOpen() const
{
    return m_nOpen >= 0 && m_nOpen < static_cast<int>(m_Joysticks.size()) &&
           m_Joysticks[static_cast<std::size_t>(m_nOpen)].forceFeedback;
}

ScriptedInputSource::HapticRecord* ScriptedInputSource::Find(int id)
{
    if (id < 0 || id >= static_cast<int>(m_Effects.size()) ||
        m_Effects[static_cast<std::size_t>(id)].destroyed)
        return nullptr;
    return &m_Effects[static_cast<std::size_t>(id)];
}

int ScriptedInputSource::CreateHapticEffect(const EffectParams& params)
{
    // A scripted joystick plays what a simple rumble pad plays: no
    // condition effects (springs, dampers) and no custom forces.
    if (!HapticOpen() || params.kind >= EEffectKind::Spring) return -1;
    HapticRecord record;
    record.params = params;
    m_Effects.push_back(record);
    return static_cast<int>(m_Effects.size()) - 1;
}

bool ScriptedInputSource::RunHapticEffect(int id, std::uint32_t iterations)
{
    HapticRecord* record = Find(id);
    if (!record) return false;
    ++record->starts;
    record->lastIterations = iterations;
    return true;
}

bool ScriptedInputSource::StopHapticEffect(int id)
{
    HapticRecord* record = Find(id);
    if (!record) return false;
    ++record->stops;
    return true;
}

void ScriptedInputSource::DestroyHapticEffect(int id)
{
    // Destroying twice, or an unknown id, does nothing.
    if (HapticRecord* record = Find(id)) record->destroyed = true;
}

bool ScriptedInputSource::SetHapticAutoCenter(bool on)
{
    if (!HapticOpen()) return false;
    m_bAutoCenter = on;
    return true;
}

} // namespace plat

/*
 * Loads and saves the player's key bindings and mouse and joystick options as an INI section under
 * DATA\CONFIG. Key names are turned into DirectInput codes and back through g_DICodeTable. Each
 * frame ProcessInput polls the IInput and rebuilds m_Actions from the bound slots: movement as
 * held shares and timed turn steps, joystick input added on top, one-shot presses, and releases
 * for the menu keys. The same pass feeds key-down events to CheckTypedCode, which matches what was
 * typed before Enter and reports it through m_pfnTypedCode. GetInput falls back to g_pInput when
 * no device of its own is set.
 */
#include "app/InputConfig.h"

#include "foundation/DICodeTable.h"
#include "foundation/ErrorLog.h"
#include "foundation/Input.h"
#include "foundation/LogText.h"
#include "foundation/Settings.h"
#include "platform/CodePage.h"
#include "platform/Ini.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

CInputConfig g_InputConfig;

namespace
{
constexpr const char* kSection = "INPUT";
// The DirectInput code of Left Alt, read straight from the device, not through any binding.
constexpr int kKeyLeftAlt = 0x38;
// The DirectInput code of Enter, which ends a typed code.
constexpr int kKeyEnter = 28;

// A null name marks a slot that has no configuration key. Loading skips that slot, and kSaveOrder
// leaves it out.
struct SBinding
{
    const char* name;
    std::uint16_t code;
};

// By slot: the configuration key and the default code.
constexpr SBinding kBindings[CInputConfig::kKeyCount] = {
    {"FORWARD", 0x11},           {"FORWARD2", 0xC8},       {"BACKWARD", 0x1F},
    {"BACKWARD2", 0xD0},         {"LEFT", 0xCB},           {"LEFT2", 0},
    {"RIGHT", 0xCD},             {"RIGHT2", 0},            {"STRAFELEFT", 0x1E},
    {"STRAFERIGHT", 0x20},       {"STRAFELEFT2", 0x1E},    {"STRAFERIGHT2", 0x20},
    {"FIRE", 0x1D},              {"FIRE2", 257},           {"FIRE3", 513},
    {"FIREALT", 0x36},           {"FIREALT2", 258},        {"FIREALT3", 514},
    {"ROCKET", 0x3A},            {"ROCKET2", 259},         {"ROCKET3", 515},
    {"BOMB", 0x30},              {"BOMB2", 0x30},          {"MINE", 0x2F},
    {"MINE2", 0x2F},             {"JUMP", 0x39},           {"JUMP2", 516},
    {nullptr, 0},                {"BRAKE", 0x2D},          {"BRAKE2", 517},
    {"NIGHTLIGHTTOGGLE", 0x16},  {"NIGHTLIGHTTOGGLE2", 0x16}, {"SHOWHOLD", 0x23},
    {"SHOWHOLD2", 0x23},         {"SHOWMAP", 0x32},        {"SHOWMAP2", 0x32},
    {"SHOWJOURNAL", 0x24},       {"SHOWJOURNAL2", 0x24},   {"BOOSTER", 0x02},
    {"BOOSTER2", 0x02},          {"INVISIVILITY", 0x04},   {"INVISIVILITY2", 0x04},
    {"SHIELD", 0x05},            {"SHIELD2", 0x05},        {"STASIS", 0x06},
    {"STASIS2", 0x06},           {"PUSHER", 0x0B},         {"PUSHER2", 0x0B},
    {"ALWAYSRUN", 0x3A},         {"ALWAYSRUN2", 0x3A},     {"RUN", 0x2A},
    {"RUN2", 0x2A},              {"SELECT", 0x0F},         {"SELECT2", 0x0F},
    {"CHANGEAMMO", 0x10},        {"CHANGEAMMO2", 0x10},    {"CRUISE", 0x29},
    {"CRUISE2", 0x29},
};

// The order the options page writes the bindings in.
using K = CInputConfig;
// Lists every named slot once and leaves out only the unnamed slot (27), which the static_assert
// below checks by count.
constexpr int kSaveOrder[] = {
    K::KEY_FORWARD,     K::KEY_FORWARD2,     K::KEY_BACKWARD,     K::KEY_BACKWARD2,   K::KEY_RIGHT,
    K::KEY_RIGHT2,      K::KEY_LEFT,         K::KEY_LEFT2,        K::KEY_STRAFERIGHT, K::KEY_STRAFELEFT,
    K::KEY_STRAFERIGHT2, K::KEY_STRAFELEFT2, K::KEY_FIRE,         K::KEY_FIRE2,       K::KEY_FIRE3,
    K::KEY_FIREALT,     K::KEY_FIREALT2,     K::KEY_FIREALT3,     K::KEY_ROCKET,      K::KEY_ROCKET2,
    K::KEY_ROCKET3,     K::KEY_BOMB,         K::KEY_BOMB2,        K::KEY_MINE,        K::KEY_MINE2,
    K::KEY_JUMP,        K::KEY_JUMP2,        K::KEY_BRAKE,        K::KEY_BRAKE2,      K::KEY_NIGHTLIGHT,
    K::KEY_NIGHTLIGHT2, K::KEY_SHOWHOLD,     K::KEY_SHOWHOLD2,    K::KEY_SHOWMAP,     K::KEY_SHOWMAP2,
    K::KEY_SHOWJOURNAL, K::KEY_SHOWJOURNAL2, K::KEY_BOOSTER,      K::KEY_BOOSTER2,    K::KEY_SHIELD,
    K::KEY_SHIELD2,     K::KEY_STASIS,       K::KEY_STASIS2,      K::KEY_PUSHER,      K::KEY_PUSHER2,
    K::KEY_INVISIBILITY, K::KEY_INVISIBILITY2, K::KEY_RUN,        K::KEY_RUN2,        K::KEY_ALWAYSRUN,
    K::KEY_ALWAYSRUN2,  K::KEY_SELECT,       K::KEY_SELECT2,      K::KEY_CHANGEAMMO,  K::KEY_CHANGEAMMO2,
    K::KEY_CRUISE,      K::KEY_CRUISE2,
};
static_assert(std::size(kSaveOrder) == CInputConfig::kKeyCount - 1);

// The typed codes, spelled in DirectInput key codes.
constexpr std::uint16_t kMoney[] = {0x22, 0x17, 0x32, 0x32, 0x12, 0x14, 0x23,
                                    0x12, 0x32, 0x18, 0x31, 0x12, 0x15}; // GIMMETHEMONEY
constexpr std::uint16_t kIronHull[] = {0x17, 0x13, 0x18, 0x31, 0x23, 0x16, 0x26, 0x26}; // IRONHULL
constexpr std::uint16_t kSeeItAll[] = {0x1F, 0x12, 0x12, 0x17, 0x14, 0x1E, 0x26, 0x26}; // SEEITALL
constexpr std::uint16_t kWorkshop[] = {0x11, 0x18, 0x13, 0x25, 0x1F, 0x23,
                                       0x18, 0x19, 0x18, 0x19, 0x12, 0x31}; // WORKSHOPOPEN
constexpr std::uint16_t kEveryone[] = {0x12, 0x2F, 0x12, 0x13, 0x15, 0x18,
                                       0x31, 0x12, 0x32, 0x17, 0x31, 0x12}; // EVERYONEMINE
constexpr std::uint16_t kGiveLoot[] = {0x22, 0x17, 0x2F, 0x12, 0x26, 0x18, 0x18, 0x14}; // GIVELOOT

struct STypedCode
{
    const std::uint16_t* keys;
    int length;
};
// Entry c is typed code number c + 1, the number GetTypedCode takes and m_pfnTypedCode receives.
constexpr STypedCode kTypedCodes[CInputConfig::kTypedCodeCount] = {
    {kMoney, 13}, {kIronHull, 8}, {kSeeItAll, 8}, {kWorkshop, 12}, {kEveryone, 12}, {kGiveLoot, 8},
};
// Ties each length in kTypedCodes to the size of its array, so a length cannot drift from its
// keys.
static_assert(std::size(kMoney) == 13 && std::size(kIronHull) == 8 && std::size(kSeeItAll) == 8 &&
              std::size(kWorkshop) == 12 && std::size(kEveryone) == 12 && std::size(kGiveLoot) == 8);

// A null file name gives the configuration directory itself.
std::string ConfigPath(const char* fileName)
{
    return GetEngineBaseDirectory() + "DATA\\CONFIG\\" + (fileName ? fileName : "");
}

// snprintf cuts a longer path to 259 characters and always ends it with a terminator.
void StorePath(char (&out)[260], const std::string& path)
{
    std::snprintf(out, sizeof out, "%s", path.c_str());
}
} // namespace

CInputConfig::CInputConfig() = default;

CInputConfig::~CInputConfig()
{
    Done();
}

// A device set on this object takes precedence over the global one. Without either, every key
// query answers false and ProcessInput leaves all actions zero.
IInput* CInputConfig::GetInput() const
{
    return m_pInput ? m_pInput : g_pInput;
}

const char* CInputConfig::GetBindingName(int slot)
{
    // An out-of-range slot and the unnamed slot 27 both give null.
    return slot >= 0 && slot < kKeyCount ? kBindings[slot].name : nullptr;
}

std::uint16_t CInputConfig::GetDefaultCode(int slot)
{
    return slot >= 0 && slot < kKeyCount ? kBindings[slot].code : 0;
}

// Numbers are 1-based. The length output is optional and is left untouched when the number is out
// of range.
const std::uint16_t* CInputConfig::GetTypedCode(int code, int* length)
{
    if (code < 1 || code > kTypedCodeCount) return nullptr;
    if (length) *length = kTypedCodes[code - 1].length;
    return kTypedCodes[code - 1].keys;
}

const char* CInputConfig::GetKeyNameByCode(std::uint16_t code)
{
    // A linear scan that returns the first entry with this code; null when the table has none.
    for (const SDICode& e : g_DICodeTable.entries)
        if (e.code == code) return e.name;
    return nullptr;
}

std::uint16_t CInputConfig::GetKeyCodeByName(const char* name)
{
    if (!name) return 0;
    // The match ignores case under code page 1251. A result of 0 means unknown and is the same
    // value as unbound.
    for (const SDICode& e : g_DICodeTable.entries)
        if (plat::CompareNoCase1251(e.name, name) == 0) return e.code;
    return 0;
}

void CInputConfig::LoadKeyConfig(const char* fileName, std::uint16_t* keys, SInputOptions* options)
{
    XTRACE("CInputConfig::LoadKeyConfig");
    const std::string path = ConfigPath(fileName);
    // Keeps the resolved path in m_szPath for later use.
    StorePath(m_szPath, path);
    // A key absent from the section is told from an empty one by a default
    // no key name can be.
    constexpr const char* kAbsent = "\x01";
    std::string unknown; // the bindings that name no key, for one line
    for (int slot = 0; slot < kKeyCount; ++slot)
    {
        const char* name = kBindings[slot].name;
        if (!name) continue;
        char value[1024] = {};
        plat::GetPrivateProfileString(kSection, name, kAbsent, value, sizeof value, path.c_str());
        // Three cases: a key missing from the file gets the slot's default code, an empty value
        // leaves the slot unbound (0), and a name the table does not know also gives 0 and is
        // collected for the log line.
        if (std::strcmp(value, kAbsent) == 0)
            keys[slot] = kBindings[slot].code;
        else
        {
            keys[slot] = value[0] ? GetKeyCodeByName(value) : 0;
            if (value[0] && !keys[slot])
                unknown +=
                    (unknown.empty() ? "" : ", ") + std::string(name) + "=\"" + EscapeForLog(value) + "\"";
        }
    }
    if (!unknown.empty())
        g_ErrorLog.LogError("CInputConfig::LoadKeyConfig: \"%s\" [INPUT] names keys that \"DICode.ini\" does "
                            "not know: %s; those actions are left unbound",
                            path.c_str(), unknown.c_str());
    // Only an exact 1 counts as on; any other value, including 2, reads as off.
    auto flag = [&](const char* key)
    {
        return std::uint8_t(std::int32_t(plat::GetPrivateProfileInt(kSection, key, 0, path.c_str())) == 1);
    };
    // Read signed: a negative entry is the least sensitivity, not a huge one.
    const std::int32_t sensitivity =
        std::int32_t(plat::GetPrivateProfileInt(kSection, "MouseSensitivity", 5, path.c_str()));
    // The file value is clamped to 0..kMaxMouseSensitivity and stored one higher. For example, 5
    // becomes 6.0 and -3 becomes 1.0; SaveKeyConfig subtracts the 1 again when writing.
    options->MouseSensitivity = float(std::clamp(sensitivity, 0, kMaxMouseSensitivity)) + 1.0f;
    options->InverseMouse = flag("InverseMouse");
    options->MouseAutoRotate = flag("MouseAutoRotate");
    options->AutoFire = flag("AutoFire");
    options->CenterFire = flag("CenterFire");
    options->Joystick = flag("Joystick");
    // Not clamped. ProcessInput scales it by 0.1 per unit for the joystick axes and the hat.
    options->SensitivityJoystick =
        std::int32_t(plat::GetPrivateProfileInt(kSection, "SensitivityJoystick", 0, path.c_str()));
    // The device's joystick switch follows the value just read.
    if (IInput* input = GetInput()) input->SetJoystickEnabled(options->Joystick != 0);
}

void CInputConfig::SaveKeyConfig(const char* fileName, const std::uint16_t* keys, const SInputOptions* options)
{
    XTRACE("CInputConfig::SaveKeyConfig");
    const std::string path = ConfigPath(fileName);
    StorePath(m_szPath, path);
    std::string unnamed; // the codes the table cannot name, for one line
    // Writes in the options page's order. Only the bindings, MouseSensitivity, InverseMouse,
    // MouseAutoRotate and Joystick are written; AutoFire, CenterFire and SensitivityJoystick stay
    // as the file holds them.
    for (int slot : kSaveOrder)
    {
        const char* key = kBindings[slot].name;
        if (keys[slot])
        {
            // A code the table cannot name is not written: the file keeps
            // the binding it had.
            if (const char* name = GetKeyNameByCode(keys[slot]))
                plat::WritePrivateProfileString(kSection, key, name, path.c_str());
            else
                unnamed += (unnamed.empty() ? "" : ", ") + std::string(key) + "=" + std::to_string(keys[slot]);
            continue;
        }
        // An unbound key is written empty, unless the file names a key the
        // table does not know: that loaded unbound, and stays so, but the
        // player's binding comes back once the table knows it again. With
        // a table that failed to load every binding of the file is such a
        // one, and an empty value written over each would leave the player
        // without controls for good.
        char value[1024] = {};
        plat::GetPrivateProfileString(kSection, key, "", value, sizeof value, path.c_str());
        // Example: the file holds a key name the table lacks, and the slot loaded as 0. That entry
        // is skipped rather than cleared.
        if (value[0] && !GetKeyCodeByName(value)) continue;
        plat::WritePrivateProfileString(kSection, key, "", path.c_str());
    }
    if (!unnamed.empty())
        g_ErrorLog.LogError("CInputConfig::SaveKeyConfig: \"%s\" [INPUT]: \"DICode.ini\" names no key for %s; "
                            "those bindings keep what the file held",
                            path.c_str(), unnamed.c_str());
    char text[32];
    // The cast truncates toward zero, so a stored 6.0 is written as "5".
    std::snprintf(text, sizeof text, "%d", int(options->MouseSensitivity - 1.0f));
    plat::WritePrivateProfileString(kSection, "MouseSensitivity", text, path.c_str());
    plat::WritePrivateProfileString(kSection, "InverseMouse", options->InverseMouse ? "1" : "0", path.c_str());
    plat::WritePrivateProfileString(kSection, "MouseAutoRotate", options->MouseAutoRotate ? "1" : "0",
                                    path.c_str());
    IInput* input = GetInput();
    // The live device state wins over the options copy, so a joystick switched on the device since
    // loading is saved as it stands.
    const bool joystick = input ? input->IsJoystickEnabled() : options->Joystick != 0;
    plat::WritePrivateProfileString(kSection, "Joystick", joystick ? "1" : "0", path.c_str());
}

bool CInputConfig::IsKeyDown(std::uint16_t code) const
{
    IInput* input = GetInput();
    // Code 0 is an unbound slot: it answers false without asking the device.
    return input && code && input->IsDown(code);
}

bool CInputConfig::WasKeyPressed(std::uint16_t code) const
{
    IInput* input = GetInput();
    return input && code && input->IsPressed(code);
}

bool CInputConfig::WasKeyReleased(std::uint16_t code) const
{
    IInput* input = GetInput();
    return input && code && input->IsReleased(code);
}

// Records the menu key codes that are down at the moment of the call and clears the rest. Each
// later ProcessInput discards menu releases from a recorded key, then forgets the code once that
// key is up.
void CInputConfig::SwallowHeldMenuKeys()
{
    const int slots[6] = {KEY_SHOWHOLD, KEY_SHOWHOLD2, KEY_SHOWMAP, KEY_SHOWMAP2, KEY_SHOWJOURNAL, KEY_SHOWJOURNAL2};
    for (int i = 0; i < 6; ++i)
        m_SwallowedRelease[i] = IsKeyDown(m_Keys[slots[i]]) ? m_Keys[slots[i]] : 0;
}

bool CInputConfig::IsBindingLive(int slot) const
{
    // Only a range check; the unnamed slot still passes, and its code 0 then reads as never
    // pressed.
    return slot >= 0 && slot < kKeyCount;
}

bool CInputConfig::Down(int a, int b) const
{
    return (IsBindingLive(a) && IsKeyDown(m_Keys[a])) || (IsBindingLive(b) && IsKeyDown(m_Keys[b]));
}

bool CInputConfig::HeldOrTapped(int a, int b) const
{
    // Pressed catches a key that went down and up between two reads, when Down already reports it
    // up.
    return Down(a, b) || Pressed(a, b);
}

// Merges the timelines of both bound keys, so the action counts as down whenever either key is
// down. Without a device the timeline is left at its default.
SButtonTimeline CInputConfig::Timeline(int a, int b) const
{
    IInput* input = GetInput();
    SButtonTimeline either;
    if (!input) return either;
    for (int slot : {a, b})
        if (IsBindingLive(slot) && m_Keys[slot])
            either = SButtonTimeline::Either(either, input->GetTimeline(m_Keys[slot]));
    return either;
}

// Builds the turn as a step function over the frame. TurnFrom[i] is the share of the frame where
// step i starts, and TurnStep[i] is its value: left is +1, right is -1, both held is 0. Example:
// if left is held throughout and right counts as down from 0.4, the steps are +1 from 0 and 0 from
// 0.4, and Turn ends at 0.
void CInputConfig::BuildTurnSteps()
{
    SActionState& s = m_Actions;
    const SButtonTimeline left = Timeline(KEY_LEFT, KEY_LEFT2);
    const SButtonTimeline right = Timeline(KEY_RIGHT, KEY_RIGHT2);
    const auto turnAt = [&](float share)
    { return (left.DownAt(share) ? 1.0f : 0.0f) - (right.DownAt(share) ? 1.0f : 0.0f); };
    s.TurnSteps = 1;
    s.TurnFrom[0] = 0.0f;
    s.TurnStep[0] = (left.wasDown ? 1.0f : 0.0f) - (right.wasDown ? 1.0f : 0.0f);
    int i = 0, j = 0;
    while (i < left.count || j < right.count)
    {
        // Merges the two change lists in time order, taking left's entry on a tie. Both lists are
        // read as ascending.
        const float at = j >= right.count || (i < left.count && left.at[i] <= right.at[j]) ? left.at[i++]
                                                                                          : right.at[j++];
        const float turn = turnAt(at);
        // A change that leaves the net turn the same adds no step, for example both keys changing
        // together.
        if (turn == s.TurnStep[s.TurnSteps - 1]) continue;
        if (at <= 0.0f)
            s.TurnStep[s.TurnSteps - 1] = turn; // changed as the span began
        else if (s.TurnSteps < SActionState::kMaxTurnSteps)
        {
            s.TurnFrom[s.TurnSteps] = at;
            s.TurnStep[s.TurnSteps++] = turn;
        }
        else
            s.TurnStep[s.TurnSteps - 1] = turn;
    }
    s.Turn = s.TurnStep[s.TurnSteps - 1];
}

bool CInputConfig::Pressed(int a, int b) const
{
    return (IsBindingLive(a) && WasKeyPressed(m_Keys[a])) || (IsBindingLive(b) && WasKeyPressed(m_Keys[b]));
}

bool CInputConfig::Released(int a, int b) const
{
    return (IsBindingLive(a) && WasKeyReleased(m_Keys[a])) || (IsBindingLive(b) && WasKeyReleased(m_Keys[b]));
}

std::int32_t CInputConfig::HeldState(int a, int b) const
{
    // A release this frame wins over down; for example, a key released and pressed again within
    // one frame gives 2.
    if (Released(a, b)) return 2;
    return Down(a, b) ? 1 : 0;
}

void CInputConfig::ApplyHat(int pov)
{
    // A centred hat reports a value above 36000 (or -1).
    if (pov < 0 || pov > 36000) return;
    SActionState& s = m_Actions;
    // The hat reports hundredths of a degree; this factor is about pi/18000 and turns them into
    // radians.
    const double a = pov * 0.000174533;
    // Straight left or right (9000, 27000) adds no thrust, and straight ahead or back (0, 18000)
    // adds no turn. Example: at 4500 the thrust gains +1 and the turn gains -k, which is -0.5 when
    // SensitivityJoystick is 5.
    if (pov != 9000 && pov != 27000) s.Thrust += std::cos(a) > 0.0 ? 1.0f : -1.0f;
    if (pov != 0 && pov != 18000)
    {
        const float k = float(m_Options.SensitivityJoystick) * 0.1f;
        s.Turn += std::sin(a) > 0.0 ? -k : k;
    }
}

void CInputConfig::ProcessInput()
{
    SActionState& s = m_Actions;
    // Every field starts from zero each frame, so nothing carries over except this object's own
    // members.
    s = SActionState();
    IInput* input = GetInput();
    if (!input) return;
    // The device is refreshed before any key query, so every query this frame reads the same
    // snapshot.
    input->Update();
    InputVector mouse = input->GetMouseDelta();
    if (m_Options.InverseMouse) mouse.y = -mouse.y;

    // The keys that push the glider count for the share of the frame they
    // were held (held throughout, 1.0; a tap between two reads for its
    // length): the push is the same, however the frames fall. The turn
    // keys' changes inside the frame are kept with their times: a turn is
    // not in proportion to its input, so that a tap must turn at full
    // input for its time (BuildTurnSteps).
    s.Thrust = HeldShare(KEY_FORWARD, KEY_FORWARD2) - 0.5f * HeldShare(KEY_BACKWARD, KEY_BACKWARD2);
    // Example: forward held the whole frame (1.0) and backward held half of it (0.5) give a thrust
    // of 1 - 0.25 = 0.75.
    BuildTurnSteps();
    s.ReadSpan = input->GetReadSpan();

    if (input->IsJoystickEnabled())
    {
        ApplyHat(input->GetJoystickPov());
        const float k = float(m_Options.SensitivityJoystick) * 0.1f;
        const InputVector axes = input->GetJoystickAxes();
        const InputVector rotation = input->GetJoystickRotation();
        const InputVector sliders = input->GetJoystickSliders();
        s.LookVertical -= axes.y * k;
        s.Thrust -= axes.z + rotation.z + sliders.x;
        // Only the top of the thrust is capped; the joystick can push it below -1.
        s.Thrust = std::min(s.Thrust, 1.0f);
        // The stick and the hat turn alike all through the frame.
        const float stick = s.Turn - s.TurnStep[s.TurnSteps - 1] - axes.x * k;
        for (int i = 0; i < s.TurnSteps; ++i)
            s.TurnStep[i] = std::clamp(s.TurnStep[i] + stick, -1.0f, 1.0f);
        s.Turn = s.TurnStep[s.TurnSteps - 1];
    }

    s.Strafe = HeldShare(KEY_STRAFELEFT, KEY_STRAFELEFT2) - HeldShare(KEY_STRAFERIGHT, KEY_STRAFERIGHT2);
    s.StrafeLeftState = HeldState(KEY_STRAFELEFT, KEY_STRAFELEFT2);
    s.StrafeRightState = HeldState(KEY_STRAFERIGHT, KEY_STRAFERIGHT2);
    s.JumpState = HeldState(KEY_JUMP, KEY_JUMP2);
    s.BombState = HeldState(KEY_BOMB, KEY_BOMB2);

    // The third fire bindings are kept for the options page; the frame
    // consults the first two.
    // What acts while held acts once for a key pressed and let go between
    // two reads (a short press on a slow machine).
    s.Fire = HeldOrTapped(KEY_FIRE, KEY_FIRE2);
    s.FireAlt = HeldOrTapped(KEY_FIREALT, KEY_FIREALT2);
    s.Rocket = HeldOrTapped(KEY_ROCKET, KEY_ROCKET2);
    s.Mine = Pressed(KEY_MINE, KEY_MINE2);
    s.JumpPressed = Pressed(KEY_JUMP, KEY_JUMP2);
    s.Brake = HeldOrTapped(KEY_BRAKE, KEY_BRAKE2);
    s.NightLight = Pressed(KEY_NIGHTLIGHT, KEY_NIGHTLIGHT2);
    s.ShowHold = Released(KEY_SHOWHOLD, KEY_SHOWHOLD2);
    s.ShowMap = Released(KEY_SHOWMAP, KEY_SHOWMAP2);
    s.ShowJournal = Released(KEY_SHOWJOURNAL, KEY_SHOWJOURNAL2);
    for (std::uint16_t& code : m_SwallowedRelease)
    {
        if (!code || IsKeyDown(code)) continue;
        // One release from a recorded key clears all three menu actions, including one triggered
        // by a different key.
        if (WasKeyReleased(code)) s.ShowHold = s.ShowMap = s.ShowJournal = 0;
        code = 0;
    }
    s.Booster = Pressed(KEY_BOOSTER, KEY_BOOSTER2);
    s.Invisibility = Pressed(KEY_INVISIBILITY, KEY_INVISIBILITY2);
    s.Shield = Pressed(KEY_SHIELD, KEY_SHIELD2);
    s.Stasis = Pressed(KEY_STASIS, KEY_STASIS2);
    s.Pusher = Pressed(KEY_PUSHER, KEY_PUSHER2);
    s.Run = HeldOrTapped(KEY_RUN, KEY_RUN2);
    s.AlwaysRun = Pressed(KEY_ALWAYSRUN, KEY_ALWAYSRUN2);
    s.Select = Pressed(KEY_SELECT, KEY_SELECT2);
    s.ChangeAmmo = Pressed(KEY_CHANGEAMMO, KEY_CHANGEAMMO2);
    s.Cruise = Pressed(KEY_CRUISE, KEY_CRUISE2);

    // Left Alt with fire: no shot, one target selection per fire press.
    if (!s.Fire)
        m_bAltSelectArmed = true;
    else if (input->IsDown(kKeyLeftAlt))
    {
        s.Fire = 0;
        if (m_bAltSelectArmed)
        {
            s.Select = 1;
            m_bAltSelectArmed = false;
        }
    }

    // Only the horizontal look takes m_vMouseCarry. Example: with sensitivity 6.0, a mouse x of 10
    // lowers LookHorizontal by 3.0.
    const float x = mouse.x + m_vMouseCarry.x;
    if (x != 0.0f) s.LookHorizontal -= x * m_Options.MouseSensitivity * 0.05f;
    if (mouse.y != 0.0f) s.LookVertical += mouse.y * m_Options.MouseSensitivity * 0.05f;

    // Its return value is dropped here; a match reaches the game through m_pfnTypedCode.
    CheckTypedCode();
}

int CInputConfig::CheckTypedCode()
{
    IInput* input = GetInput();
    if (!input) return 0;
    const InputQueue& events = input->GetEvents();
    // The clamp keeps a bad count from reading past the queue.
    const int count = std::clamp(events.count, 0, InputQueue::kCapacity);
    for (int i = 0; i < count; ++i)
    {
        const InputEvent& e = events.entries[i];
        if (e.kind != 1 || !e.isDown) continue;
        if (e.code == kKeyEnter)
        {
            // m_nTypedCount is one more than the number of keys held, and 0 means discarding until
            // Enter. Enter always starts a fresh sequence, so two Enters in a row test nothing.
            const int n = m_nTypedCount - 1;
            m_nTypedCount = 1;
            if (n < 1) continue;
            for (int c = 0; c < kTypedCodeCount; ++c)
            {
                const STypedCode& code = kTypedCodes[c];
                // A code matches only with its exact length and keys in order.
                if (code.length != n || !std::equal(m_Typed, m_Typed + n, code.keys)) continue;
                // The keys of this frame are spent on the code.
                input->Update();
                if (m_pfnTypedCode) m_pfnTypedCode(c + 1);
                // Returning here leaves the rest of this queue unscanned.
                return c + 1;
            }
            continue;
        }
        if (m_nTypedCount == 0) continue;
        // At most kTypedSlots - 1 keys are kept; one more clears the sequence.
        if (m_nTypedCount < kTypedSlots)
        {
            m_Typed[m_nTypedCount - 1] = e.code;
            ++m_nTypedCount;
        }
        else
            m_nTypedCount = 0; // too long: nothing until the next Enter
    }
    return 0;
}

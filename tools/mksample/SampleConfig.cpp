// The sample's settings, key names and force-feedback effects, written with
// the same writers the engine's readers are tested against.
#include "tools/mksample/SampleConfig.h"

#include "foundation/DICodeTable.h"
#include "platform/File.h"
#include "platform/Ini.h"
#include "platform/dinput/EffectFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The keyboard keys by DirectInput code: label, code, the name bindings use.
const SDICodeLine kKeys[] = {
    {"DIK_ESCAPE", 0x01, "ESCAPE"},
    {"DIK_1", 0x02, "1"},
    {"DIK_2", 0x03, "2"},
    {"DIK_3", 0x04, "3"},
    {"DIK_4", 0x05, "4"},
    {"DIK_5", 0x06, "5"},
    {"DIK_6", 0x07, "6"},
    {"DIK_7", 0x08, "7"},
    {"DIK_8", 0x09, "8"},
    {"DIK_9", 0x0A, "9"},
    {"DIK_0", 0x0B, "0"},
    {"DIK_MINUS", 0x0C, "MINUS"},
    {"DIK_EQUALS", 0x0D, "EQUALS"},
    {"DIK_BACK", 0x0E, "BACKSPACE"},
    {"DIK_TAB", 0x0F, "TAB"},
    {"DIK_Q", 0x10, "Q"},
    {"DIK_W", 0x11, "W"},
    {"DIK_E", 0x12, "E"},
    {"DIK_R", 0x13, "R"},
    {"DIK_T", 0x14, "T"},
    {"DIK_Y", 0x15, "Y"},
    {"DIK_U", 0x16, "U"},
    {"DIK_I", 0x17, "I"},
    {"DIK_O", 0x18, "O"},
    {"DIK_P", 0x19, "P"},
    {"DIK_LBRACKET", 0x1A, "LBRACKET"},
    {"DIK_RBRACKET", 0x1B, "RBRACKET"},
    {"DIK_RETURN", 0x1C, "ENTER"},
    {"DIK_LCONTROL", 0x1D, "LCTRL"},
    {"DIK_A", 0x1E, "A"},
    {"DIK_S", 0x1F, "S"},
    {"DIK_D", 0x20, "D"},
    {"DIK_F", 0x21, "F"},
    {"DIK_G", 0x22, "G"},
    {"DIK_H", 0x23, "H"},
    {"DIK_J", 0x24, "J"},
    {"DIK_K", 0x25, "K"},
    {"DIK_L", 0x26, "L"},
    {"DIK_SEMICOLON", 0x27, "SEMICOLON"},
    {"DIK_APOSTROPHE", 0x28, "APOSTROPHE"},
    {"DIK_GRAVE", 0x29, "GRAVE"},
    {"DIK_LSHIFT", 0x2A, "LSHIFT"},
    {"DIK_BACKSLASH", 0x2B, "BACKSLASH"},
    {"DIK_Z", 0x2C, "Z"},
    {"DIK_X", 0x2D, "X"},
    {"DIK_C", 0x2E, "C"},
    {"DIK_V", 0x2F, "V"},
    {"DIK_B", 0x30, "B"},
    {"DIK_N", 0x31, "N"},
    {"DIK_M", 0x32, "M"},
    {"DIK_COMMA", 0x33, "COMMA"},
    {"DIK_PERIOD", 0x34, "PERIOD"},
    {"DIK_SLASH", 0x35, "SLASH"},
    {"DIK_RSHIFT", 0x36, "RSHIFT"},
    {"DIK_MULTIPLY", 0x37, "NUMMULTIPLY"},
    {"DIK_LMENU", 0x38, "LALT"},
    {"DIK_SPACE", 0x39, "SPACE"},
    {"DIK_CAPITAL", 0x3A, "CAPSLOCK"},
    {"DIK_F1", 0x3B, "F1"},
    {"DIK_F2", 0x3C, "F2"},
    {"DIK_F3", 0x3D, "F3"},
    {"DIK_F4", 0x3E, "F4"},
    {"DIK_F5", 0x3F, "F5"},
    {"DIK_F6", 0x40, "F6"},
    {"DIK_F7", 0x41, "F7"},
    {"DIK_F8", 0x42, "F8"},
    {"DIK_F9", 0x43, "F9"},
    {"DIK_F10", 0x44, "F10"},
    {"DIK_NUMLOCK", 0x45, "NUMLOCK"},
    {"DIK_SCROLL", 0x46, "SCROLLLOCK"},
    {"DIK_NUMPAD7", 0x47, "NUM7"},
    {"DIK_NUMPAD8", 0x48, "NUM8"},
    {"DIK_NUMPAD9", 0x49, "NUM9"},
    {"DIK_SUBTRACT", 0x4A, "NUMMINUS"},
    {"DIK_NUMPAD4", 0x4B, "NUM4"},
    {"DIK_NUMPAD5", 0x4C, "NUM5"},
    {"DIK_NUMPAD6", 0x4D, "NUM6"},
    {"DIK_ADD", 0x4E, "NUMPLUS"},
    {"DIK_NUMPAD1", 0x4F, "NUM1"},
    {"DIK_NUMPAD2", 0x50, "NUM2"},
    {"DIK_NUMPAD3", 0x51, "NUM3"},
    {"DIK_NUMPAD0", 0x52, "NUM0"},
    {"DIK_DECIMAL", 0x53, "NUMPERIOD"},
    {"DIK_F11", 0x57, "F11"},
    {"DIK_F12", 0x58, "F12"},
    {"DIK_NUMPADENTER", 0x9C, "NUMENTER"},
    {"DIK_RCONTROL", 0x9D, "RCTRL"},
    {"DIK_DIVIDE", 0xB5, "NUMDIVIDE"},
    {"DIK_SYSRQ", 0xB7, "PRINTSCREEN"},
    {"DIK_RMENU", 0xB8, "RALT"},
    {"DIK_PAUSE", 0xC5, "PAUSE"},
    {"DIK_HOME", 0xC7, "HOME"},
    {"DIK_UP", 0xC8, "UP"},
    {"DIK_PRIOR", 0xC9, "PAGEUP"},
    {"DIK_LEFT", 0xCB, "LEFT"},
    {"DIK_RIGHT", 0xCD, "RIGHT"},
    {"DIK_END", 0xCF, "END"},
    {"DIK_DOWN", 0xD0, "DOWN"},
    {"DIK_NEXT", 0xD1, "PAGEDOWN"},
    {"DIK_INSERT", 0xD2, "INSERT"},
    {"DIK_DELETE", 0xD3, "DELETE"},
    {"DIK_LWIN", 0xDB, "LWIN"},
    {"DIK_RWIN", 0xDC, "RWIN"},
    {"DIK_APPS", 0xDD, "APPS"},
};

// Writes the whole byte vector as the file's content, replacing any file there; an empty vector
// leaves an empty file. Returns true only if every byte went out and the close succeeded.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is evaluated before written is tested, so the file is closed even after a short
    // write.
    return std::fclose(file) == 0 && written;
}

// The live settings file, which WriteSampleConfig rewrites from scratch.
std::string CfgPath(const std::string& root)
{
    return root + "\\DATA\\CONFIG\\cfg.ini";
}
// The copy KeepPlayerSettings takes of cfg.ini; ReadPlayerSettings measures the player's changes
// against it.
std::string SampleCopyPath(const std::string& root)
{
    return root + "\\DATA\\CONFIG\\cfg.sample.ini";
}

// Every key of an INI file in file order, by section; an entry without
// "=" is no key.
std::vector<SPlayerSettings::SEntry> ReadIniEntries(const std::string& path)
{
    // Empty when the file is missing, which ReadPlayerSettings takes as "nothing to keep".
    std::vector<SPlayerSettings::SEntry> out;
    if (!plat::FileExists(path.c_str())) return out;
    // Both buffers start zeroed, so a failed call leaves an empty list and the loops below end at
    // once.
    std::vector<char> names(1 << 16), section(1 << 16);
    plat::GetPrivateProfileSectionNames(names.data(), std::uint32_t(names.size()), path.c_str());
    // The names arrive as null-terminated strings one after another, ended by an empty one; the
    // pointer steps past each string and its terminator.
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1)
    {
        plat::GetPrivateProfileSection(name, section.data(), std::uint32_t(section.size()), path.c_str());
        for (const char* line = section.data(); *line; line += std::strlen(line) + 1)
        {
            const char* eq = std::strchr(line, '=');
            if (!eq) continue;
            // The key is the text before the first '=' and the value everything after it,
            // untrimmed: "MAX_FREQ=40000" gives key "MAX_FREQ" and value "40000".
            out.push_back(SPlayerSettings::SEntry{name, std::string(line, eq), eq + 1});
        }
    }
    return out;
}

// Sections and keys compare without regard to case, as the game reads them.
std::string Folded(const std::string& section, const std::string& key)
{
    // The newline keeps pairs apart that would otherwise join to the same text, such as ("AB",
    // "C") and ("A", "BC"). Only ASCII capitals are lowered: ("CONFIG", "Windowed") becomes
    // "config\nwindowed".
    std::string out = section + "\n" + key;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace

// Returns the entries of cfg.ini that are missing from the copy or differ from it there, in
// cfg.ini's order. If cfg.ini is missing or empty, the result is empty.
SPlayerSettings ReadPlayerSettings(const std::string& root)
{
    SPlayerSettings player;
    const std::vector<SPlayerSettings::SEntry> now = ReadIniEntries(CfgPath(root));
    if (now.empty()) return player;
    // emplace keeps the first value when a key appears twice in the copy.
    std::map<std::string, std::string> written;
    for (const SPlayerSettings::SEntry& e : ReadIniEntries(SampleCopyPath(root)))
        written.emplace(Folded(e.section, e.key), e.value);
    // With no copy at all, nothing can be told apart from the sample's values, so every current
    // entry counts as the player's.
    const bool copyKept = !written.empty();
    for (const SPlayerSettings::SEntry& e : now)
    {
        const auto sample = written.find(Folded(e.section, e.key));
        // Values compare exactly, case included: Windowed=0 in cfg.ini against Windowed=1 in the
        // copy is kept, while Windowed=1 in both is dropped.
        if (!copyKept || sample == written.end() || sample->second != e.value) player.entries.push_back(e);
    }
    return player;
}

// Copies cfg.ini byte for byte into the copy first, then writes each entry back into cfg.ini.
bool KeepPlayerSettings(const std::string& root, const SPlayerSettings& player)
{
    const std::string cfg = CfgPath(root), copy = SampleCopyPath(root);
    std::vector<std::uint8_t> bytes;
    // If cfg.ini cannot be opened, bytes stays empty and the copy is written empty. A read error
    // ends the loop just as the end of the file does.
    if (std::FILE* in = plat::FOpen(cfg.c_str(), "rb"))
    {
        std::uint8_t buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(in);
    }
    // The copy is taken before the player's values go in. A later ReadPlayerSettings therefore
    // finds those values differing from the copy and returns them again.
    bool ok = WriteBytes(copy, bytes);
    // The && stops all further writes after the first failure.
    for (const SPlayerSettings::SEntry& e : player.entries)
        ok = ok &&
             plat::WritePrivateProfileString(e.section.c_str(), e.key.c_str(), e.value.c_str(), cfg.c_str());
    if (!ok) std::fprintf(stderr, "mksample: cannot keep the player's settings in %s\n", cfg.c_str());
    return ok;
}

// Deleting first means that keys from an earlier run do not survive into the new file. The copy
// cfg.sample.ini is left untouched.
bool WriteSampleConfig(const std::string& root)
{
    const std::string cfg = root + "\\DATA\\CONFIG\\cfg.ini";
    // The result is ignored: a file that is not there yet is the normal case.
    plat::DeleteFile(cfg.c_str());
    struct SEntry
    {
        const char* key;
        const char* value;
    };
    // A window rather than the full screen, so the sample runs beside other
    // windows; the rest are the start values, so that the file shows every
    // key the engine reads. The texture quality is one the options dialog
    // writes (0 high, 2 medium, 4 low): the engine's start value 1 showed
    // there as medium, and any Apply rewrote it as 2 and reloaded every
    // texture. High keeps every texture at its full size, as 1 did.
    const SEntry entries[] = {
        {"TextureBPS", "32"},
        {"TextureQuality", "0"},
        {"ModelQuality", "0"},
        {"VisibleRadius", "256"},
        {"ScreenWidth", "1024"},
        {"ScreenHeight", "768"},
        {"ScreenBPS", "32"},
        {"ScreenRefresh", "0"},
        {"Windowed", "1"},
        {"MapShadows", "1"},
        {"ShowFPS", "0"},
        {"MusicEnable", "1"},
        {"MusicVolume", "70"},
        {"SoundVolume", "80"},
        {"MaxSoundSources", "8"},
        {"MaxSoundSources2", "12"},
        {"HardwareSounds", "0"},
        {"PlayerFade", "100"},
        {"Interval", "0"},
        {"FullReflection", "0"},
        {"TextureCompression", "1"},
        {"FixFPS", "0"},
        {"UseSystemCursor", "0"},
        {"ForceScreenShots", "0"},
        {"GliderAnimation", "1"},
        {"Filtering", "1"},
        // The spelling the options dialog writes and the engine reads first.
        {"Anisotropy", "1"},
        {"Antializing", "0"},
        {"Video", "1"},
        {"ForceLinearFog", "0"},
        {"Codepage", "0"},
        {"Gamma", "0"},
        {"MTGamma", "1"},
        {"JPGQuality", "85"},
        {"UseStaticMapBuffer", "1"},
        {"SelectTargetTime", "1500"},
        // The game's difficulty (0 easy .. 2 hard) and saves outside
        // buildings (only 1 allows them: the pause menu's Save, F5 and F9 in
        // flight), read by the application. The sample's player may save
        // anywhere.
        {"Difficulty", "0"},
        {"OutsideSave", "1"},
    };
    // The first key that fails ends the function and leaves a partly written file behind.
    for (const SEntry& e : entries)
    {
        if (!plat::WritePrivateProfileString("CONFIG", e.key, e.value, cfg.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", cfg.c_str());
            return false;
        }
    }
    // The world engine's keys: the cursor and the glider's engine sound.
    const SEntry world[] = {{"MMCONFIG", "FIXCURSOR=0"},   {"SND_ENG", "MIN_VOLUME=0"},
                            {"SND_ENG", "MAX_VOLUME=100"}, {"SND_ENG", "MAX_SPEED=300"},
                            {"SND_ENG", "MIN_FREQ=20000"}, {"SND_ENG", "MAX_FREQ=40000"}};
    // The later sections chain through ok, so the first failure skips every write after it.
    bool ok = plat::WritePrivateProfileString("INPUT", "ForceFeedback", "1", cfg.c_str());
    // The network client's: the player's name, no host (search the local
    // network), no server of our own.
    ok = ok && plat::WritePrivateProfileString("NET", "Player", "Pilot", cfg.c_str()) &&
         plat::WritePrivateProfileString("NET", "Host", "", cfg.c_str()) &&
         plat::WritePrivateProfileString("NET", "RunServer", "0", cfg.c_str());
    // Each world value packs "key=value", and every one of them holds an '='. It is split at that
    // '=': {"SND_ENG", "MIN_FREQ=20000"} writes MIN_FREQ=20000 into section SND_ENG.
    for (const SEntry& e : world)
    {
        const std::string pair = e.value;
        const std::size_t eq = pair.find('=');
        ok = ok && plat::WritePrivateProfileString(e.key, pair.substr(0, eq).c_str(),
                                                   pair.substr(eq + 1).c_str(), cfg.c_str());
    }
    if (!ok)
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", cfg.c_str());
        return false;
    }
    return true;
}

bool WriteSampleKeyCodes(const std::string& root)
{
    // The keyboard rows come first, in table order; the mouse and joystick rows are appended after
    // them.
    std::vector<SDICodeLine> lines(std::begin(kKeys), std::end(kKeys));
    // Mouse buttons and joystick buttons share the code space of the keys.
    std::vector<std::string> names;
    // 8 mouse buttons and 32 joystick buttons, each needing two names.
    names.reserve(8 * 2 + 32 * 2);
    for (int b = 0; b < 8; ++b)
    {
        names.push_back("MOUSE_" + std::to_string(b));
        names.push_back("MOUSE" + std::to_string(b + 1));
    }
    for (int i = 0; i < 32; ++i)
    {
        names.push_back("JOY_" + std::to_string(i));
        names.push_back("JOY" + std::to_string(i + 1));
    }
    // The loop reads the names in pairs: a label, then its binding name. Every name is pushed
    // before any c_str() is taken, and names must outlive lines until WriteDICodeTable has run.
    for (std::size_t i = 0; i < names.size(); i += 2)
    {
        // The first 16 names are the mouse buttons. i = 0 gives 0x101 for MOUSE_0 and MOUSE1, and
        // i = 14 gives 0x108. From i = 16 come the joysticks: 0x201 for JOY_0, up to 0x220 at i =
        // 78. All of these codes lie above the keyboard's highest, 0xDD.
        const std::uint16_t code = i < 16 ? static_cast<std::uint16_t>(0x101 + i / 2)
                                          : static_cast<std::uint16_t>(0x201 + (i - 16) / 2);
        lines.push_back(SDICodeLine{names[i].c_str(), code, names[i + 1].c_str()});
    }
    const std::string path = root + "\\Data\\CONFIG\\DICode.ini";
    if (!WriteDICodeTable(path.c_str(), lines.data(), static_cast<int>(lines.size())))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Writes one effect file per sample, each holding a single effect named after its file. It stops
// at the first file that fails.
bool WriteSampleEffects(const std::string& root)
{
    struct SSample
    {
        const char* file;
        plat::EEffectKind kind;
        std::uint32_t durationUs;
        std::int32_t magnitude;
        std::uint32_t periodUs;
    };
    // idle is only loaded and stopped by the game; collision and the guns
    // are short shakes of different strength.
    const SSample samples[] = {
        {"idle.ffe", plat::EEffectKind::Constant, 100000, 1000, 0},
        {"coll.ffe", plat::EEffectKind::Constant, 300000, 8000, 0},
        {"light.ffe", plat::EEffectKind::Sine, 120000, 3000, 40000},
        {"heavy.ffe", plat::EEffectKind::Constant, 400000, 10000, 0},
    };
    for (const SSample& sample : samples)
    {
        // Durations and periods are in microseconds. light.ffe runs for 120000 µs with a period of
        // 40000 µs, which is three cycles of a 25 Hz shake.
        plat::FileEffect effect;
        effect.name = sample.file;
        effect.params.kind = sample.kind;
        effect.params.durationUs = sample.durationUs;
        effect.params.magnitude = sample.magnitude;
        effect.params.periodUs = sample.periodUs;
        const std::string path = root + "\\Data\\FFE\\" + sample.file;
        // WriteEffectFile takes a list of effects; here it is a list of one.
        if (!WriteBytes(path, plat::WriteEffectFile({effect})))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

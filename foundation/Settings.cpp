#include "foundation/Settings.h"

#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"
#include "foundation/ModelQuality.h"
#include "foundation/ResourceDB.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Ini.h"
#include "platform/SmallFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

SEngineSettings g_Settings;

namespace
{
// Display sizes the device set-up can be asked for.
constexpr std::int32_t kMinScreenWidth = 640;
constexpr std::int32_t kMinScreenHeight = 480;
constexpr std::int32_t kMaxScreenSize = 16384;

// The [CONFIG] keys that other readers of the file own: the application's
// difficulty and outside-save switch, the options dialog's anisotropy and
// the mods dialog's choice. They are not settings of this record, but
// neither are they strangers in the file.
constexpr const char* kOtherConfigKeys[] = {"Difficulty", "OutsideSave", "Anisotropy", "GameMod"};

bool SameName(const std::string& a, const char* b)
{
    return plat::CompareNoCase1251(a.c_str(), b) == 0;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file as the settings reader sees it: where each key of [CONFIG] and
// [INPUT] stands (line numbers for the messages), and why the file is not a
// settings file at all when it is not one (every line must be blank, a
// comment, a [section] or key=value). It is read within the profile
// functions' limit, so a huge or endless file costs nothing.
class CConfigFile
{
public:
    struct SKey
    {
        std::string section; // "CONFIG" or "INPUT", as the file spells it
        std::string name;
        int line = 0;
        // In a second section of the same name, which the profile
        // functions do not read.
        bool repeated = false;
    };

    explicit CConfigFile(const char* path)
    {
        std::string text, why;
        const plat::SmallFile read = plat::ReadSmallFile(path, plat::kMaxIniFileBytes, &text, &why);
        m_bMissing = read == plat::SmallFile::kMissing;
        if (read == plat::SmallFile::kRefused)
        {
            m_sRefused = why;
            return;
        }
        if (m_bMissing) return;
        if (text.empty()) m_sDamage = "the file is empty";
        // Cut short: the last line has no end (every writer of the file ends
        // its lines).
        m_bCutShort = !text.empty() && text.back() != '\n';
        Scan(text);
    }

    bool Missing() const { return m_bMissing; }
    // Why the file was not read at all ("" when it was).
    const std::string& Refused() const { return m_sRefused; }
    const std::string& Damage() const { return m_sDamage; }
    bool CutShort() const { return m_bCutShort; }
    const std::vector<SKey>& Keys() const { return m_Keys; }

    // Whether the file has a section of that name.
    bool Holds(const char* section) const { return m_Sections.count(Lowered(section)) != 0; }
    // Whether the file was cut short inside that section.
    bool CutIn(const char* section) const { return m_bCutShort && SameName(m_sCutSection, section); }

    // The line of the key the profile functions read; 0 when none.
    int LineOf(const char* section, const char* key) const
    {
        const auto it = m_First.find(Lowered(section) + '\n' + Lowered(key));
        return it == m_First.end() ? 0 : it->second;
    }

private:
    static std::string Lowered(std::string_view text)
    {
        std::string out(text);
        plat::CharLowerBuff(out.data(), out.size());
        return out;
    }

    void Scan(const std::string& text)
    {
        std::unordered_set<std::string>& seenSections = m_Sections;
        std::string section;
        bool inSection = false, repeated = false;
        int lineNo = 0;
        for (std::size_t begin = 0; begin < text.size();)
        {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            ++lineNo;
            const std::string_view raw(text.data() + begin, end - begin);
            // The last line of a file cut short ends where the cut fell,
            // perhaps in the middle of a key or a section's name: that is
            // the cut, said as such, not a damaged line.
            const bool cut = end == text.size() && m_bCutShort;
            if (cut) m_sCutSection = section;
            begin = end + 1;
            const std::string_view line = Trimmed(raw);
            // Damaged, but read on as the profile functions read it: a value
            // ends at its NUL, a name or section holding one is no other's.
            if (raw.find('\0') != std::string_view::npos) SetDamage(lineNo, "holds a NUL byte");
            // A CR inside a line: the file ends its lines with CR alone (an
            // old Mac's form), which the profile functions read as one line.
            // It is read on as the profile functions read it: one line.
            if (line.find('\r') != std::string_view::npos)
                SetDamage(lineNo, "ends its lines with CR alone, so that the whole file reads as one line");
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[')
            {
                // Without its ']' the rest of the line is the section's name,
                // as the profile functions read it; the file is damaged all
                // the same.
                const std::size_t close = line.find(']');
                if (close == std::string_view::npos && !cut) SetDamage(lineNo, "opens a section without ']'");
                section = std::string(Trimmed(
                    line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
                inSection = true;
                repeated = !seenSections.insert(Lowered(section)).second;
                continue;
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string_view::npos || equals == 0)
            {
                if (!cut) SetDamage(lineNo, "is not a [section] or key=value line");
                continue;
            }
            if (!inSection)
            {
                SetDamage(lineNo, "stands before any [section]");
                continue;
            }
            if (SameName(section, "CONFIG") || SameName(section, "INPUT"))
            {
                SKey key{section, std::string(Trimmed(line.substr(0, equals))), lineNo, repeated};
                if (!repeated) m_First.try_emplace(Lowered(key.section) + '\n' + Lowered(key.name), lineNo);
                m_Keys.push_back(std::move(key));
            }
        }
    }

    // The first fault is the one reported, with the number of others.
    void SetDamage(int line, const char* what)
    {
        if (m_sDamage.empty())
            m_sDamage = "line " + std::to_string(line) + " " + what;
        else
            ++m_nMoreDamage;
        if (m_nMoreDamage)
            m_sDamage = m_sDamage.substr(0, m_sDamage.find(" (and ")) + " (and " +
                        std::to_string(m_nMoreDamage) + " more damaged line" +
                        (m_nMoreDamage == 1 ? ")" : "s)");
    }

    bool m_bMissing = false;
    bool m_bCutShort = false;
    std::string m_sRefused;
    std::string m_sDamage;
    int m_nMoreDamage = 0;
    std::vector<SKey> m_Keys;
    std::unordered_set<std::string> m_Sections;   // lowered
    std::string m_sCutSection;                    // the section the cut fell in
    std::unordered_map<std::string, int> m_First; // lowered "section\nkey" -> line
};

// The faults of one file, each written once with the number of its
// repeats: a file of a thousand repeated lines gets a few lines in the
// error log, not a thousand.
class CFaultTally
{
public:
    // kind: the fault without its line (the message's key); text: the
    // message of its first occurrence.
    void Add(std::string kind, std::string text)
    {
        auto [it, added] = m_Index.try_emplace(std::move(kind), m_Faults.size());
        if (added)
            m_Faults.push_back({std::move(text), 0});
        else
            ++m_Faults[it->second].repeats;
    }

    void Write() const
    {
        for (const SFault& f : m_Faults)
        {
            if (f.repeats)
                g_ErrorLog.LogError("%s (and %d more like it)", f.text.c_str(), f.repeats);
            else
                g_ErrorLog.LogError("%s", f.text.c_str());
        }
    }

private:
    struct SFault
    {
        std::string text;
        int repeats = 0;
    };
    std::vector<SFault> m_Faults;
    std::unordered_map<std::string, std::size_t> m_Index;
};

// The settings' [CONFIG] keys, in reading order.
constexpr const char* kKeys[] = {"TextureBPS",
                                 "TextureQuality",
                                 "ModelQuality",
                                 "VisibleRadius",
                                 "ScreenWidth",
                                 "ScreenHeight",
                                 "ScreenBPS",
                                 "ScreenRefresh",
                                 "Windowed",
                                 "MapShadows",
                                 "ShowFPS",
                                 "MusicEnable",
                                 "MusicVolume",
                                 "SoundVolume",
                                 "MaxSoundSources",
                                 "MaxSoundSources2",
                                 "HardwareSounds",
                                 "PlayerFade",
                                 "Interval",
                                 "FullReflection",
                                 "TextureCompression",
                                 "FixFPS",
                                 "UseSystemCursor",
                                 "ForceScreenShots",
                                 "GliderAnimation",
                                 "Filtering",
                                 "Anosotropy",
                                 "Antializing",
                                 "Video",
                                 "ForceLinearFog",
                                 "Codepage",
                                 "Gamma",
                                 "MTGamma",
                                 "JPGQuality",
                                 "UseStaticMapBuffer",
                                 "SelectTargetTime"};

// The keys whose missing value is a fixed number, not their start value.
struct SFixedFallback
{
    const char* key;
    const char* text;
};
constexpr SFixedFallback kFixedFallbacks[] = {{"MusicEnable", "0, no music"},
                                              {"MaxSoundSources", "0, one source"},
                                              {"MaxSoundSources2", "0"},
                                              {"Interval", "4"}};

// Reads the settings' keys through the profile functions, each against its
// range: a value that is not a whole number, or lies outside the range, gets
// one line naming the file, the line and the key, and the key takes its
// start value, as a missing one does.
class CConfigReader
{
public:
    CConfigReader(const char* path, const CConfigFile& file) : m_szPath(path), m_File(file) {}

    // The key's value within low..high; nothing when the file lacks the key
    // or its value is no number or lies outside (reported, with start as
    // the value used).
    std::optional<std::int32_t> Value(const char* key, std::int32_t start, std::int32_t low,
                                      std::int32_t high) const
    {
        std::int32_t value = 0;
        if (!Read("CONFIG", key, &value)) return std::nullopt;
        if (value >= low && value <= high) return value;
        ReportOutside("CONFIG", key, value, low, high, start);
        return std::nullopt;
    }
    // A key the file lacks takes its fallback: the start value, or for the
    // keys read with a fixed one (MusicEnable, the sound sources, Interval)
    // that number.
    std::int32_t Int(const char* key, std::int32_t start, std::int32_t low, std::int32_t high,
                     std::optional<std::int32_t> missing = std::nullopt) const
    {
        if (missing && !m_File.LineOf("CONFIG", key)) return *missing;
        return Value(key, start, low, high).value_or(start);
    }

    // 1 exactly when the file says 1; a number but 0 or 1 is reported.
    std::uint8_t Flag(const char* key, std::uint8_t start, const char* section = "CONFIG",
                      std::optional<std::uint8_t> missing = std::nullopt) const
    {
        std::int32_t value = 0;
        if (!Read(section, key, &value)) return missing.value_or(start);
        if (value != 0 && value != 1) ReportOutside(section, key, value, 0, 1, 0);
        return value == 1 ? 1 : 0;
    }

    // A percentage as a factor 0..1: below 0 is silence, above 100 full.
    float Percent(const char* key) const
    {
        std::int32_t percent = 0;
        if (!Read("CONFIG", key, &percent)) return 0.0f;
        if (percent < 0 || percent > 100)
        {
            const std::int32_t used = percent < 0 ? 0 : 100;
            ReportOutside("CONFIG", key, percent, 0, 100, used);
            percent = used;
        }
        return static_cast<float>(percent) * 0.01f;
    }

    // The [CONFIG] keys that no reader of the file knows, and those that
    // stand where the profile functions do not look: each fault once, with
    // the number of its repeats.
    void ReportStrangers(const char* const* known, std::size_t count) const
    {
        CFaultTally tally;
        char text[512];
        for (const CConfigFile::SKey& k : m_File.Keys())
        {
            if (k.repeated)
            {
                std::snprintf(text, sizeof text,
                              "LoadConfig: \"%s\" line %d: \"%s\" stands in a second [%s] section, which "
                              "is not read",
                              m_szPath, k.line, EscapeForLog(k.name).c_str(),
                              EscapeForLog(k.section).c_str());
                tally.Add("repeated", text);
                continue;
            }
            if (!SameName(k.section, "CONFIG")) continue;
            bool found = false;
            for (std::size_t i = 0; i < count && !found; ++i)
                found = SameName(k.name, known[i]);
            for (const char* other : kOtherConfigKeys)
                found = found || SameName(k.name, other);
            if (found) continue;
            const std::string name = EscapeForLog(k.name);
            std::snprintf(text, sizeof text,
                          "LoadConfig: \"%s\" line %d: [CONFIG] \"%s\" is no setting; the line is skipped",
                          m_szPath, k.line, name.c_str());
            std::string kind = "stranger " + k.name;
            plat::CharLowerBuff(kind.data(), kind.size());
            tally.Add(kind, text);
        }
        tally.Write();
    }

    // The settings the file does not hold, by section and name, each with
    // the value it takes where that is no start value of this record ("" when
    // the file holds all). Every reader of the file at start-up is named, the
    // application's and the network client's as well: a file cut short loses
    // their keys alike, and OutsideSave's default greys the pause menu's Save.
    std::string Missing() const
    {
        struct SWanted
        {
            const char* section;
            const char* key;
            const char* takes; // what a missing key gives, when said
        };
        static const SWanted kLater[] = {
            {"CONFIG", "Difficulty", "0, easy"},
            {"CONFIG", "OutsideSave", "0: no saving outside buildings, the pause menu's Save greyed"},
            {"INPUT", "ForceFeedback", nullptr},
            {"NET", "Player", nullptr},
            {"NET", "Host", nullptr},
            {"NET", "RunServer", nullptr},
        };
        std::string list, section;
        const auto add = [&](const char* sec, const std::string& what)
        {
            if (section != sec)
            {
                list += (list.empty() ? "[" : "; [") + std::string(sec) + "] ";
                section = sec;
            }
            else
                list += ", ";
            list += what;
        };
        for (const char* key : kKeys)
        {
            // Either spelling of the anisotropy holds it (see LoadConfigFrom).
            const bool anisotropy = std::strcmp(key, "Anosotropy") == 0;
            if (m_File.LineOf("CONFIG", key) || (anisotropy && m_File.LineOf("CONFIG", "Anisotropy")))
                continue;
            const char* takes = nullptr;
            for (const SFixedFallback& f : kFixedFallbacks)
                if (std::strcmp(f.key, key) == 0) takes = f.text;
            add("CONFIG", std::string(anisotropy ? "Anisotropy" : key) +
                              (takes ? " (" + std::string(takes) + ")" : ""));
        }
        // The key bindings and input options are the input configuration's;
        // their names are its own, but a cut in [INPUT] or before it loses
        // those past the cut. They are named after ForceFeedback.
        bool bindings = !m_File.Holds("INPUT") || m_File.CutIn("INPUT");
        for (const SWanted& w : kLater)
        {
            if (bindings && std::strcmp(w.section, "NET") == 0)
            {
                add("INPUT", "the key bindings and input options past the cut");
                bindings = false;
            }
            if (!m_File.LineOf(w.section, w.key))
                add(w.section, std::string(w.key) + (w.takes ? " (" + std::string(w.takes) + ")" : ""));
        }
        return list;
    }

private:
    void ReportOutside(const char* section, const char* key, std::int32_t value, std::int32_t low,
                       std::int32_t high, std::int32_t used) const
    {
        g_ErrorLog.LogError("LoadConfig: \"%s\" line %d: [%s] %s=%d is outside %d..%d; %d used", m_szPath,
                            m_File.LineOf(section, key), section, key, value, low, high, used);
    }

    // The key's value: false when it is missing. A value that is not a
    // whole number ("1280x") is read as the profile functions read it, by
    // its leading digits, and reported.
    bool Read(const char* section, const char* key, std::int32_t* value) const
    {
        const int line = m_File.LineOf(section, key);
        if (!line) return false;
        char text[256] = {};
        plat::GetPrivateProfileString(section, key, "", text, sizeof text, m_szPath);
        // A value that fills the buffer may go on past it.
        if (std::strlen(text) < sizeof text - 1 && ParseWhole(text, value)) return true;
        *value = static_cast<std::int32_t>(plat::GetPrivateProfileInt(section, key, 0, m_szPath));
        g_ErrorLog.LogError("LoadConfig: \"%s\" line %d: [%s] %s=\"%s\" is not a whole number; %d used",
                            m_szPath, line, section, key, EscapeForLog(text).c_str(), *value);
        return true;
    }

    // Decimal with an optional sign, or hexadecimal after "0x", and nothing
    // else; within 32 bits.
    static bool ParseWhole(const char* text, std::int32_t* value)
    {
        const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char* digits = hex ? text + 2 : text;
        if (!std::isdigit(static_cast<unsigned char>(digits[0])) &&
            (hex || (digits[0] != '-' && digits[0] != '+') ||
             !std::isdigit(static_cast<unsigned char>(digits[1]))))
            return false;
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(digits, &end, hex ? 16 : 10);
        if (errno || *end) return false;
        if (hex ? v > 0xFFFFFFFFLL
                : v < std::numeric_limits<std::int32_t>::min() ||
                      v > std::numeric_limits<std::int32_t>::max())
            return false;
        *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }

    const char* m_szPath;
    const CConfigFile& m_File;
};

} // namespace

std::int32_t ModelQualityFactor(std::int32_t q)
{
    if (q > 0)
    {
        const double ratio = 100.0 / (static_cast<double>(q) + 100.0);
        return static_cast<std::int32_t>(ratio * ratio);
    }
    // Below about -2,317,000 the factor no longer fits its 32 bits: the
    // coarsest models there, as at the largest factor that fits.
    const double scaled = std::fabs(static_cast<double>(q)) * 0.02;
    return static_cast<std::int32_t>(
        std::min(scaled * scaled + 1.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::string GetEngineBaseDirectory()
{
    // Before the database is opened (tools, tests) the working directory
    // stands in for the one it will record.
    const std::string& base = g_ResourceDB.GetBaseDirectory();
    return base.empty() ? plat::GetCurrentDirectory() + "\\" : base;
}

int SetDefaultConfig()
{
    XTRACE("SetDefaultConfig");
    g_Settings = SEngineSettings();
    return LoadConfig();
}

int LoadConfig()
{
    const std::string path = GetEngineBaseDirectory() + "DATA\\CONFIG\\cfg.ini";
    return LoadConfigFrom(path.c_str());
}

int LoadConfigFrom(const char* path)
{
    XTRACE("LoadConfig");
    const CConfigFile file(path);
    const CConfigReader cfg(path, file);
    SEngineSettings& s = g_Settings;

    // The lines below are more than the profile functions' silence: a
    // damaged or hand-edited cfg.ini whose values are quietly replaced would
    // leave the player no way to learn which of his lines the game did not
    // take, where every damaged input of the game is said in error.log.
    if (file.Missing())
        g_ErrorLog.LogError("LoadConfig: \"%s\" does not exist; every setting takes its default", path);
    else if (!file.Refused().empty())
        g_ErrorLog.LogError("LoadConfig: \"%s\" is not read: it %s; every setting takes its default", path,
                            file.Refused().c_str());
    else if (!file.Damage().empty())
        g_ErrorLog.LogError("LoadConfig: \"%s\" is damaged (%s); the keys found are read, the others take "
                            "their defaults",
                            path, file.Damage().c_str());
    else
    {
        // A damaged file is reported once, above, not line by line.
        cfg.ReportStrangers(kKeys, std::size(kKeys));
        if (file.CutShort())
        {
            const std::string missing = cfg.Missing();
            g_ErrorLog.LogError(
                "LoadConfig: \"%s\" ends in the middle of a line, as a file cut short does; %s", path,
                missing.empty() ? "it holds every setting"
                                : ("the settings it lacks take their defaults: " + missing).c_str());
        }
    }

    // Stored as read: anything but 32 asks for 16-bit textures.
    s.TextureBPS = cfg.Int("TextureBPS", s.TextureBPS, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    // Stored as read: a quality the texture table has no column for loads
    // every texture at 32 bits with nothing dropped.
    s.TextureQuality = cfg.Int("TextureQuality", s.TextureQuality, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
    // The file holds the quality, the setting its factor; past 100 the
    // factor is 0, the finest models. Without the key the current factor
    // is taken as the quality (the start value 0 gives 1).
    s.ModelQuality = ModelQualityFactor(
        cfg.Value("ModelQuality", s.ModelQuality, std::numeric_limits<std::int32_t>::min(),
                  std::numeric_limits<std::int32_t>::max())
            .value_or(s.ModelQuality));
    // The options offer 128..512; the location's pools grow with it.
    s.VisibleRadius = cfg.Int("VisibleRadius", s.VisibleRadius, 64, 1024);
    s.ScreenWidth = cfg.Int("ScreenWidth", s.ScreenWidth, kMinScreenWidth, kMaxScreenSize);
    s.ScreenHeight = cfg.Int("ScreenHeight", s.ScreenHeight, kMinScreenHeight, kMaxScreenSize);
    // Stored as read: anything but 32 asks for a 16-bit display.
    s.ScreenBPS = cfg.Int("ScreenBPS", s.ScreenBPS, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
    s.ScreenRefresh = cfg.Int("ScreenRefresh", s.ScreenRefresh, 0, 1000);
    s.Windowed = cfg.Flag("Windowed", s.Windowed);
    s.MapShadows = cfg.Flag("MapShadows", s.MapShadows);
    s.ShowFPS = cfg.Flag("ShowFPS", s.ShowFPS);
    // Without these keys: no music, one sound source (the sound manager
    // makes 0 one), and the presentation interval four.
    s.MusicEnable = cfg.Flag("MusicEnable", s.MusicEnable, "CONFIG", 0);
    s.MusicVolume = cfg.Percent("MusicVolume");
    s.SoundVolume = cfg.Percent("SoundVolume");
    s.MaxSoundSources = cfg.Int("MaxSoundSources", s.MaxSoundSources, 0, 256, 0);
    s.MaxSoundSources2 = cfg.Int("MaxSoundSources2", s.MaxSoundSources2, 0, 256, 0);
    s.HardwareSounds = cfg.Flag("HardwareSounds", s.HardwareSounds);
    s.PlayerFade = cfg.Percent("PlayerFade");
    // 1..4: the presentation interval 1 << (Interval - 1); 0 leaves it.
    s.Interval = cfg.Int("Interval", s.Interval, 0, 4, 4);
    s.FullReflection = cfg.Flag("FullReflection", s.FullReflection);
    s.TextureCompression = cfg.Flag("TextureCompression", s.TextureCompression);
    const std::int32_t fps = cfg.Int("FixFPS", 0, 0, std::numeric_limits<std::int32_t>::max());
    s.FixFPS = fps ? 1.0f / static_cast<float>(fps) : 0.0f;
    s.UseSystemCursor = cfg.Flag("UseSystemCursor", s.UseSystemCursor);
    s.ForceScreenShots = cfg.Flag("ForceScreenShots", s.ForceScreenShots);
    s.GliderAnimation = cfg.Flag("GliderAnimation", s.GliderAnimation);
    // The device's texture filter (1 trilinear, 2 anisotropic, any other
    // bilinear with a point mip filter), stored as read; then its
    // anisotropy and multisample type.
    s.Filtering = cfg.Int("Filtering", s.Filtering, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
    // The file spells this key "Anisotropy", as the options dialog and its
    // default.ini do; a file from before holds "Anosotropy", read when the
    // other is absent. One spelling in the file: with both, the one a hand
    // edit or a reader picks may be the one not read, and its value lost.
    s.Anosotropy =
        cfg.Int(file.LineOf("CONFIG", "Anisotropy") ? "Anisotropy" : "Anosotropy", s.Anosotropy, 0, 16);
    s.Antializing = cfg.Int("Antializing", s.Antializing, 0, 16);
    s.Video = cfg.Flag("Video", s.Video);
    s.ForceLinearFog = cfg.Flag("ForceLinearFog", s.ForceLinearFog);
    s.ForceFeedback = cfg.Flag("ForceFeedback", s.ForceFeedback, "INPUT");
    // 0, or a Windows code page number.
    s.Codepage = cfg.Int("Codepage", s.Codepage, 0, 65535);
    s.Gamma = cfg.Int("Gamma", s.Gamma, -100, 100);
    s.MTGamma = cfg.Int("MTGamma", s.MTGamma, 0, 1);
    // Stored as read: the JPEG writer holds the quality to 1..100 itself.
    s.JPGQuality = cfg.Int("JPGQuality", s.JPGQuality, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
    s.UseStaticMapBuffer = cfg.Flag("UseStaticMapBuffer", s.UseStaticMapBuffer);
    // Milliseconds in the file, seconds stored; the raw value is returned.
    const std::int32_t current = static_cast<std::int32_t>(s.SelectTargetTime * 1000.0f);
    const std::int32_t selectTargetTime =
        static_cast<std::int32_t>(plat::GetPrivateProfileInt("CONFIG", "SelectTargetTime", current, path));
    s.SelectTargetTime = static_cast<float>(cfg.Int("SelectTargetTime", current, 0, 60000)) * 0.001f;

    s.loaded = 1;
    return selectTargetTime;
}

#include "foundation/Settings.h"

#include "foundation/ErrorLog.h"
#include "platform/File.h"
#include "platform/Ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <functional>
#include <ostream>
#include <string>

namespace
{

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which would make a directory
        // below one that TearDown leaves behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = std::filesystem::temp_directory_path() /
                ("tvx_settings_" + std::to_string(std::random_device{}()) + "_" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        g_ErrorLog.SetDirectory(m_dir.c_str());
        m_cfg = (m_dir / "cfg.ini").string();
    }
    void TearDown() override
    {
        g_ErrorLog.SetDirectory(plat::GetCurrentDirectory().c_str());
        std::filesystem::remove_all(m_dir);
        g_Settings = SEngineSettings();
    }

    // Start values, then the file.
    int Load(const std::string& text)
    {
        std::ofstream(m_cfg) << text;
        g_Settings = SEngineSettings();
        return LoadConfigFrom(m_cfg.c_str());
    }

    std::string ErrorLog() const
    {
        std::ifstream in(m_dir / "error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
    std::string m_cfg;
};

TEST_F(Settings, MissingFileGivesDefaults)
{
    g_Settings = SEngineSettings();
    g_Settings.loaded = 0;
    EXPECT_EQ(LoadConfigFrom((m_dir / "absent.ini").c_str()), 1500);
    const SEngineSettings start;
    const SEngineSettings& s = g_Settings;
    EXPECT_EQ(s.loaded, 1);
    // The keys read with a fixed fallback: no music, no sound source (the
    // sound manager makes it one), the presentation interval four.
    EXPECT_EQ(s.MusicEnable, 0);
    EXPECT_EQ(s.MaxSoundSources, 0);
    EXPECT_EQ(s.MaxSoundSources2, 0);
    EXPECT_EQ(s.Interval, 4);
    // The start value 0 taken as the quality: factor 1.
    EXPECT_EQ(s.ModelQuality, 1);
    EXPECT_EQ(s.TextureBPS, start.TextureBPS);
    EXPECT_EQ(s.ScreenWidth, 1024);
    EXPECT_EQ(s.ScreenHeight, 768);
    EXPECT_EQ(s.Windowed, 0);
    EXPECT_EQ(s.TextureCompression, 1);
    EXPECT_EQ(s.Video, 1);
    EXPECT_EQ(s.ForceFeedback, 1);
    EXPECT_EQ(s.JPGQuality, 70);
    EXPECT_EQ(s.UseStaticMapBuffer, 1);
    EXPECT_FLOAT_EQ(s.SelectTargetTime, 1.5f);
    EXPECT_FLOAT_EQ(s.MusicVolume, 0.0f);
    EXPECT_FLOAT_EQ(s.FixFPS, 0.0f);
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("absent.ini\" does not exist; every setting takes its default"), std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// A file that is no settings file to read (a folder, an endless device, a
// file past the limit) is not read at all: one line that says why, and the
// start values, full screen among them.
TEST_F(Settings, RefusesWhatIsNoFileOrTooLarge)
{
    const std::string huge = [&]
    {
        std::string block = "[CONFIG]\nScreenWidth=800\nShadows=1\n";
        std::string text;
        while (text.size() <= plat::kMaxIniFileBytes)
            text += block;
        return text;
    }();
    const struct
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    } cases[] = {
        {"Folder", [](const auto& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        {"EndlessDevice", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "it is not a regular file"},
        {"PastTheLimit", [&](const auto& p) { std::ofstream(p) << huge; }, "more than the 4194304"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_cfg);
        std::filesystem::remove(m_dir / "error.log");
        g_ErrorLog.SetDirectory(m_dir.c_str());
        c.make(m_cfg);
        g_Settings = SEngineSettings();
        LoadConfigFrom(m_cfg.c_str());
        EXPECT_EQ(g_Settings.ScreenWidth, 1024);
        EXPECT_EQ(g_Settings.Windowed, 0);
        const std::string log = ErrorLog();
        EXPECT_NE(log.find("cfg.ini\" is not read: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// A file of the same lines over and over, just within the limit: each
// fault once, with the number of its repeats.
TEST_F(Settings, RepeatedFaultsGetOneLineEach)
{
    std::string text;
    const std::string block = "[CONFIG]\nScreenWidth=800\nShadows=1\nShadows=2\n";
    while (text.size() + block.size() <= plat::kMaxIniFileBytes)
        text += block;
    const std::size_t blocks = text.size() / block.size();
    Load(text);
    EXPECT_EQ(g_Settings.ScreenWidth, 800);
    const std::string log = ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log.substr(0, 2000);
    EXPECT_NE(
        log.find("line 3: [CONFIG] \"Shadows\" is no setting; the line is skipped (and 1 more like it)"),
        std::string::npos)
        << log;
    EXPECT_NE(
        log.find("line 6: \"ScreenWidth\" stands in a second [CONFIG] section, which is not read (and " +
                 std::to_string(3 * (blocks - 1) - 1) + " more like it)"),
        std::string::npos)
        << log;
}

TEST_F(Settings, SetDefaultConfigResetsWhatTheFileDoesNotHold)
{
    if (plat::FileExists((GetEngineBaseDirectory() + "DATA\\CONFIG\\cfg.ini").c_str()))
        GTEST_SKIP() << "the working directory holds a cfg.ini";
    g_Settings.JPGQuality = 5;
    g_Settings.Windowed = 1;
    g_Settings.SelectTargetTime = 9.0f;
    SetDefaultConfig();
    EXPECT_EQ(g_Settings.JPGQuality, 70);
    EXPECT_EQ(g_Settings.Windowed, 0);
    EXPECT_FLOAT_EQ(g_Settings.SelectTargetTime, 1.5f);
}

struct SConfigCase
{
    const char* name;
    std::string file;
    std::function<void(const SEngineSettings&)> check;
    bool logsError;
};

void PrintTo(const SConfigCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsCases : public Settings, public ::testing::WithParamInterface<SConfigCase>
{
};

TEST_P(SettingsCases, ReadsTheKey)
{
    const SConfigCase& c = GetParam();
    Load(c.file);
    c.check(g_Settings);
    EXPECT_EQ(!ErrorLog().empty(), c.logsError) << ErrorLog();
}

const SConfigCase kConfigCases[] = {
    {"ModelQuality0", "[CONFIG]\nModelQuality=0\n", [](auto& s) { EXPECT_EQ(s.ModelQuality, 1); }, false},
    {"ModelQualityMinus50", "[CONFIG]\nModelQuality=-50\n", [](auto& s) { EXPECT_EQ(s.ModelQuality, 2); },
     false},
    {"ModelQuality100", "[CONFIG]\nModelQuality=100\n", [](auto& s) { EXPECT_EQ(s.ModelQuality, 0); }, false},
    {"ModelQualityMinus200IsCoarse", "[CONFIG]\nModelQuality=-200\n",
     [](auto& s) { EXPECT_EQ(s.ModelQuality, 17); }, false},
    {"ModelQualityFarBelowFitsItsFactor", "[CONFIG]\nModelQuality=-2147483648\n",
     [](auto& s) { EXPECT_EQ(s.ModelQuality, 2147483647); }, false},
    {"ModelQualityMissingIsOne", "[CONFIG]\nWindowed=0\n", [](auto& s) { EXPECT_EQ(s.ModelQuality, 1); },
     false},
    // Any value but 32 asks for 16-bit textures, and is kept as read.
    {"TextureBPSAsRead", "[CONFIG]\nTextureBPS=64\n", [](auto& s) { EXPECT_EQ(s.TextureBPS, 64); }, false},
    // A value with a tail reads by its leading digits, as the profile
    // functions read it, and is reported.
    {"IntegerWithATail", "[CONFIG]\nScreenWidth=1280x\nGamma=12abc\n",
     [](auto& s)
     {
         EXPECT_EQ(s.ScreenWidth, 1280);
         EXPECT_EQ(s.Gamma, 12);
     },
     true},
    {"FixFPS25", "[CONFIG]\nFixFPS=25\n", [](auto& s) { EXPECT_FLOAT_EQ(s.FixFPS, 0.04f); }, false},
    {"FixFPS0", "[CONFIG]\nFixFPS=0\n", [](auto& s) { EXPECT_FLOAT_EQ(s.FixFPS, 0.0f); }, false},
    {"FixFPSNegative", "[CONFIG]\nFixFPS=-30\n", [](auto& s) { EXPECT_FLOAT_EQ(s.FixFPS, 0.0f); }, true},
    {"SelectTargetTime", "[CONFIG]\nSelectTargetTime=2500\n",
     [](auto& s) { EXPECT_FLOAT_EQ(s.SelectTargetTime, 2.5f); }, false},
    {"SelectTargetTimeNegative", "[CONFIG]\nSelectTargetTime=-1\n",
     [](auto& s) { EXPECT_FLOAT_EQ(s.SelectTargetTime, 1.5f); }, true},
    {"Windowed2", "[CONFIG]\nWindowed=2\n", [](auto& s) { EXPECT_EQ(s.Windowed, 0); }, true},
    {"Windowed1", "[CONFIG]\nwindowed=1\n", [](auto& s) { EXPECT_EQ(s.Windowed, 1); }, false},
    {"Volumes", "[CONFIG]\nMusicVolume=70\nSoundVolume=100\nPlayerFade=50\n",
     [](auto& s)
     {
         EXPECT_FLOAT_EQ(s.MusicVolume, 0.7f);
         EXPECT_FLOAT_EQ(s.SoundVolume, 1.0f);
         EXPECT_FLOAT_EQ(s.PlayerFade, 0.5f);
     },
     false},
    {"NegativeVolumeIsSilence", "[CONFIG]\nMusicVolume=-20\nSoundVolume=-1\n",
     [](auto& s)
     {
         EXPECT_FLOAT_EQ(s.MusicVolume, 0.0f);
         EXPECT_FLOAT_EQ(s.SoundVolume, 0.0f);
     },
     true},
    {"VolumeAbove100IsFull", "[CONFIG]\nMusicVolume=250\n",
     [](auto& s) { EXPECT_FLOAT_EQ(s.MusicVolume, 1.0f); }, true},
    {"NegativePlayerFade", "[CONFIG]\nPlayerFade=-5\n", [](auto& s) { EXPECT_FLOAT_EQ(s.PlayerFade, 0.0f); },
     true},
    {"ForceFeedbackFromInput", "[CONFIG]\nWindowed=1\n[INPUT]\nForceFeedback=0\n",
     [](auto& s) { EXPECT_EQ(s.ForceFeedback, 0); }, false},
    {"ForceFeedbackNotFromConfig", "[CONFIG]\nForceFeedback=0\n",
     [](auto& s) { EXPECT_EQ(s.ForceFeedback, 1); }, true},
    {"SoundKeysAsTheFileSaysThem", "[CONFIG]\nMusicEnable=1\nInterval=0\nMaxSoundSources=16\n",
     [](auto& s)
     {
         EXPECT_EQ(s.MusicEnable, 1);
         EXPECT_EQ(s.Interval, 0);
         EXPECT_EQ(s.MaxSoundSources, 16);
     },
     false},
    // Out of range: the start value, as for a missing key (a sound-source
    // limit of 0 would silence the game).
    {"OutOfRangeTakesTheStartValue", "[CONFIG]\nMaxSoundSources=100000\nMaxSoundSources2=-1\nInterval=9\n",
     [](auto& s)
     {
         EXPECT_EQ(s.MaxSoundSources, 8);
         EXPECT_EQ(s.MaxSoundSources2, 12);
         EXPECT_EQ(s.Interval, 0);
     },
     true},
    // CR alone as line end: one line to the profile functions, so damaged.
    {"CrOnlyLineEnds", "[CONFIG]\rWindowed=1\rScreenWidth=800\r",
     [](auto& s)
     {
         EXPECT_EQ(s.Windowed, 0);
         EXPECT_EQ(s.ScreenWidth, 1024);
     },
     true},
    // Cut short: what it holds is read, and the cut is reported.
    {"CutShort", "[CONFIG]\nScreenWidth=800\nScreenHeight=600",
     [](auto& s)
     {
         EXPECT_EQ(s.ScreenWidth, 800);
         EXPECT_EQ(s.ScreenHeight, 600);
     },
     true},
    // What a file cut short lacks takes its default: the start value, or
    // the fixed fallback of music, sound sources and interval.
    {"CutShortLacksTheRest", "[CONFIG]\nScreenWidth=800\nScreenHeight=600\nTextureBPS=16\nVisib",
     [](auto& s)
     {
         const SEngineSettings start;
         const struct
         {
             const char* key;
             std::int32_t got, expected;
         } keys[] = {{"MusicEnable", s.MusicEnable, 0},
                     {"MaxSoundSources", s.MaxSoundSources, 0},
                     {"MaxSoundSources2", s.MaxSoundSources2, 0},
                     {"HardwareSounds", s.HardwareSounds, start.HardwareSounds},
                     {"Interval", s.Interval, 4},
                     {"ModelQuality", s.ModelQuality, 1},
                     {"Windowed", s.Windowed, start.Windowed},
                     {"Video", s.Video, start.Video},
                     {"Filtering", s.Filtering, start.Filtering},
                     {"TextureBPS", s.TextureBPS, 16}};
         for (const auto& k : keys)
             EXPECT_EQ(k.got, k.expected) << k.key;
     },
     true},
    // Values the readers use as they are, however unusual.
    {"UnusualButUsable",
     "[CONFIG]\nTextureBPS=8\nModelQuality=300\nFixFPS=2000\nTextureQuality=5\nScreenBPS=15\nFiltering=5\n"
     "JPGQuality=150\n",
     [](auto& s)
     {
         EXPECT_EQ(s.TextureBPS, 8);
         EXPECT_EQ(s.ModelQuality, 0);
         EXPECT_FLOAT_EQ(s.FixFPS, 0.0005f);
         // Their readers take any value: 32-bit textures, a 16-bit
         // display, bilinear filtering, the JPEG writer's own limit.
         EXPECT_EQ(s.TextureQuality, 5);
         EXPECT_EQ(s.ScreenBPS, 15);
         EXPECT_EQ(s.Filtering, 5);
         EXPECT_EQ(s.JPGQuality, 150);
     },
     false},
    {"UnusualButUsableBelow", "[CONFIG]\nTextureQuality=-1\nScreenBPS=64\nFiltering=-1\nJPGQuality=0\n",
     [](auto& s)
     {
         EXPECT_EQ(s.TextureQuality, -1);
         EXPECT_EQ(s.ScreenBPS, 64);
         EXPECT_EQ(s.Filtering, -1);
         EXPECT_EQ(s.JPGQuality, 0);
     },
     false},
    // A flag that is no number reads by its leading digits, and is reported.
    {"FlagNotANumber", "[CONFIG]\nWindowed=1st\nMusicEnable=yes\n",
     [](auto& s)
     {
         EXPECT_EQ(s.Windowed, 1);
         EXPECT_EQ(s.MusicEnable, 0);
     },
     true},
    {"Screen", "[CONFIG]\nScreenWidth=800\nScreenHeight=600\nJPGQuality=85\nUseSystemCursor=1\n",
     [](auto& s)
     {
         EXPECT_EQ(s.ScreenWidth, 800);
         EXPECT_EQ(s.ScreenHeight, 600);
         EXPECT_EQ(s.JPGQuality, 85);
         EXPECT_EQ(s.UseSystemCursor, 1);
     },
     false},
    {"OtherSectionIgnored", "[MMCONFIG]\nScreenWidth=640\n", [](auto& s) { EXPECT_EQ(s.ScreenWidth, 1024); },
     false},
    {"ScreenOutOfRange", "[CONFIG]\nScreenWidth=99999999\nScreenHeight=-5\n",
     [](auto& s)
     {
         EXPECT_EQ(s.ScreenWidth, 1024);
         EXPECT_EQ(s.ScreenHeight, 768);
     },
     true},
    {"CommentsAndBlankLinesAreNoDamage", "; written by the options\n\n[CONFIG]\r\n  Windowed = 0\r\n",
     [](auto& s) { EXPECT_EQ(s.Windowed, 0); }, false},
    // A damaged file lacking Windowed starts full screen, as a missing one.
    {"DamagedWithoutWindowedIsFullScreen", "[CONFIG]\nScreenWidth=800\n\x89PNG\x1a garbage\n",
     [](auto& s)
     {
         EXPECT_EQ(s.Windowed, 0);
         EXPECT_EQ(s.ScreenWidth, 800);
     },
     true},
    {"DamagedKeepsAWindowedKeyFound", "[CONFIG\nWindowed=1\n", [](auto& s) { EXPECT_EQ(s.Windowed, 1); },
     true},
    // A NUL ends a value, as the profile functions read it; the line is
    // reported as damaged.
    {"NulEndsTheValue", std::string("[CONFIG]\nTextureBPS=16\0x\n", 25),
     [](auto& s) { EXPECT_EQ(s.TextureBPS, 16); }, true},
    // A CR inside a line: damaged, the value read as the profile functions
    // read it, by its leading digits.
    {"CrInsideAValue", "[CONFIG]\r\nTextureBPS=3\r2\n", [](auto& s) { EXPECT_EQ(s.TextureBPS, 3); }, true},
    {"RandomBytes", std::string("\x13\xf7\x00\x42=\x01", 6), [](auto& s) { EXPECT_EQ(s.Windowed, 0); }, true},
};

INSTANTIATE_TEST_SUITE_P(Config, SettingsCases, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each bad line of a file gets exactly one error line, naming the file, the
// line and the key; a good line none.
TEST_F(Settings, EachBadLineGetsOneMessage)
{
    struct SCase
    {
        std::string file;
        const char* message; // empty: none
    };
    const SCase cases[] = {
        {"[CONFIG]\nVisibleRadius=-5\n", "line 2: [CONFIG] VisibleRadius=-5 is outside 64..1024; 256 used"},
        {"[CONFIG]\nScreenHeight=-5\n", "line 2: [CONFIG] ScreenHeight=-5 is outside 480..16384; 768 used"},
        {"[CONFIG]\nTextureBPS=abc\n", "line 2: [CONFIG] TextureBPS=\"abc\" is not a whole number; 0 used"},
        {"[CONFIG]\nWindowed=1st\n", "line 2: [CONFIG] Windowed=\"1st\" is not a whole number; 1 used"},
        {"[CONFIG]\nGamma=12abc\n", "[CONFIG] Gamma=\"12abc\" is not a whole number; 12 used"},
        {"[CONFIG]\nWindowed=1\nInterval=\x01\x98\n",
         "line 3: [CONFIG] Interval=\"\\x01\\x98\" is not a whole number; 0 used"},
        {"[CONFIG]\nMaxSoundSources=100000\n",
         "line 2: [CONFIG] MaxSoundSources=100000 is outside 0..256; 8 used"},
        {"[CONFIG]\nWindowed=2\n", "[CONFIG] Windowed=2 is outside 0..1; 0 used"},
        {"[CONFIG]\nMusicVolume=250\n", "[CONFIG] MusicVolume=250 is outside 0..100; 100 used"},
        {"[CONFIG]\nSelectTargetTime=99999\n", "SelectTargetTime=99999 is outside 0..60000; 1500 used"},
        {"[CONFIG]\nShadows=1\n", "line 2: [CONFIG] \"Shadows\" is no setting; the line is skipped"},
        {"[CONFIG]\nScr\x01"
         "en=1\n",
         "[CONFIG] \"Scr\\x01en\" is no setting"},
        {"[CONFIG]\nWindowed=1\n[config]\nShowFPS=1\n",
         "line 4: \"ShowFPS\" stands in a second [config] section, which is not read"},
        {"[CONFIG]\nShadows=1\nshadows=2\n",
         "line 2: [CONFIG] \"Shadows\" is no setting; the line is skipped (and 1 more like it)"},
        {"", "is damaged (the file is empty)"},
        {"[CONFIG]\rWindowed=0\r",
         "is damaged (line 1 ends its lines with CR alone, so that the whole file reads as "
         "one line)"},
        {"[CONFIG]\nfoo\nbar\n",
         "is damaged (line 2 is not a [section] or key=value line (and 1 more damaged line))"},
        {"[CONFIG]\nScreenWidth=800\nScreenHeight=600\nTextureBPS=16\nTextureQuality=1\nModelQuality=0\n"
         "VisibleRadius=256\nScreenBPS=32",
         "ends in the middle of a line, as a file cut short does; the settings it lacks take their defaults: "
         "[CONFIG] ScreenRefresh, Windowed, MapShadows, ShowFPS, MusicEnable (0, no music)"},
        // Cut in the middle of a key or a section's name: the cut, not damage.
        {"[CONFIG]\nScreenWidth=800\nM",
         "ends in the middle of a line, as a file cut short does; the settings it lacks take their defaults: "
         "[CONFIG] TextureBPS, TextureQuality"},
        // The application's keys, [INPUT] and [NET] are named too: a cut in
        // [CONFIG] loses them alike.
        {"[CONFIG]\nScreenWidth=800\nScreenHeight=600\nTextureBPS=16\nTextureQuality=1\nModelQuality=0\n"
         "VisibleRadius=256\nScreenBPS=32\nScreenRef",
         "Interval (4), FullReflection, TextureCompression, FixFPS, UseSystemCursor, ForceScreenShots, "
         "GliderAnimation, Filtering, Anisotropy, Antializing, Video, ForceLinearFog, Codepage, Gamma, "
         "MTGamma, "
         "JPGQuality, UseStaticMapBuffer, SelectTargetTime, Difficulty (0, easy), OutsideSave (0: no saving "
         "outside buildings, the pause menu's Save greyed); [INPUT] ForceFeedback, the key bindings and "
         "input "
         "options past the cut; [NET] Player, Host, RunServer"},
        // Cut in [INPUT]: what [CONFIG] and [INPUT] before the cut hold is no loss.
        {"[CONFIG]\nScreenWidth=800\n[INPUT]\nForceFeedback=1\nAutoF",
         "; [INPUT] the key bindings and input options past the cut; [NET] Player, Host, RunServer"},
        {"[CONFIG]\nScreenWidth=800\n[INP", "ends in the middle of a line, as a file cut short does"},
        {"Windowed=1\n[CONFIG]\n", "is damaged (line 1 stands before any [section])"},
        {"[CONFIG]\nWindowed=1\nthis is no setting\n",
         "is damaged (line 3 is not a [section] or key=value line)"},
        // Good lines: hexadecimal, the keys other readers own, case.
        {"[config]\nscreenwidth=0x400\nDifficulty=2\nOutsideSave=1\n[NET]\nName=x\n", ""},
    };
    for (const SCase& c : cases)
    {
        std::filesystem::remove(m_dir / "error.log");
        g_ErrorLog.SetDirectory(m_dir.c_str()); // the same line again is written again
        Load(c.file);
        const std::string log = ErrorLog();
        if (!*c.message)
        {
            EXPECT_TRUE(log.empty()) << c.file << ": " << log;
            continue;
        }
        EXPECT_NE(log.find("cfg.ini\" "), std::string::npos) << c.file << ": " << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.file << ": " << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.file << ": " << log;
    }
}

TEST_F(Settings, ReturnsTheRawSelectTargetTime)
{
    EXPECT_EQ(Load("[CONFIG]\nSelectTargetTime=2500\n"), 2500);
    EXPECT_EQ(Load("[CONFIG]\nSelectTargetTime=-7\n"), -7);
}

} // namespace

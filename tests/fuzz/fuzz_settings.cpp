// Fuzz target of the readers of "cfg.ini": any bytes as the file, read by
// the engine settings, the key bindings, the network client's [NET] and the
// options dialog (the whole file, and each page's group as its defaults
// button reads "default.ini"). Whatever the file holds, every setting ends
// within its range (TextureBPS has none: it is kept as the profile functions
// read it, and 32 picks 32-bit textures, anything else 16-bit), and every
// index the options dialog takes from it points into its list.
// Built with TVX_FUZZ_WRITE_SEEDS this file is instead the seed writer:
// fuzz_settings_seeds DIR writes settings files (every key, as mksample
// writes them, through the profile writer), plus damaged variants of each.
#include "foundation/Settings.h"
#include "platform/Ini.h"
#ifndef TVX_FUZZ_WRITE_SEEDS
#include "app/InputConfig.h"
#include "graphics/TextureManager.h"
#include "menus/OptionSettings.h"
#include "net/NetClient.h"
#endif
#include "tests/fuzz/FuzzCommon.h"

#include <cstdlib>
#include <limits>
#include <tuple>

#ifndef TVX_FUZZ_WRITE_SEEDS

namespace
{
void Within(std::int32_t value, std::int32_t low, std::int32_t high)
{
    if (value < low || value > high) std::abort();
}
void Within(float value, float low, float high)
{
    if (!(value >= low && value <= high)) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready =
        fuzz::SetUp("settings") && plat::CreateDirectory("DATA") && plat::CreateDirectory("DATA/CONFIG");
    (void)ready;
    if (!fuzz::WriteFile("DATA/CONFIG/cfg.ini", data, size)) return 0;
    g_Settings = SEngineSettings();
    LoadConfigFrom("DATA\\CONFIG\\cfg.ini");
    static CInputConfig input;
    input.LoadKeyConfig("cfg.ini", input.m_Keys, &input.m_Options);
    static CMMNetClient client;
    client.LoadSettings("cfg.ini");
    const SEngineSettings& s = g_Settings;
    if (s.TextureBPS != static_cast<std::int32_t>(plat::GetPrivateProfileInt(
                           "CONFIG", "TextureBPS", SEngineSettings().TextureBPS, "DATA/CONFIG/cfg.ini")))
        std::abort();
    const STextureFormats formats =
        TextureManager::ChooseFormats(s.TextureBPS, false, [](plat::d3d::Format) { return true; });
    if ((formats.rgb == plat::d3d::D3DFMT_R5G6B5) != (s.TextureBPS != 32)) std::abort();
    // Stored as read, as the profile functions read them: their readers take
    // any value.
    for (const auto& [value, key, start] :
         {std::tuple{s.TextureQuality, "TextureQuality", SEngineSettings().TextureQuality},
          std::tuple{s.ScreenBPS, "ScreenBPS", SEngineSettings().ScreenBPS},
          std::tuple{s.Filtering, "Filtering", SEngineSettings().Filtering},
          std::tuple{s.JPGQuality, "JPGQuality", SEngineSettings().JPGQuality}})
        if (value != static_cast<std::int32_t>(
                         plat::GetPrivateProfileInt("CONFIG", key, start, "DATA/CONFIG/cfg.ini")))
            std::abort();
    Within(s.ModelQuality, 0, std::numeric_limits<std::int32_t>::max());
    Within(s.VisibleRadius, 64, 1024);
    Within(s.ScreenWidth, 640, 16384);
    Within(s.ScreenHeight, 480, 16384);
    Within(s.ScreenRefresh, 0, 1000);
    Within(s.MaxSoundSources, 0, 256);
    Within(s.MaxSoundSources2, 0, 256);
    Within(s.Interval, 0, 4);
    Within(s.Anosotropy, 0, 16);
    Within(s.Antializing, 0, 16);
    Within(s.Codepage, 0, 65535);
    Within(s.Gamma, -100, 100);
    Within(s.MTGamma, 0, 1);
    Within(s.MusicVolume, 0.0f, 1.0f);
    Within(s.SoundVolume, 0.0f, 1.0f);
    Within(s.PlayerFade, 0.0f, 1.0f);
    Within(s.FixFPS, 0.0f, 1.0f);
    Within(s.SelectTargetTime, 0.0f, 60.0f);
    for (std::uint8_t flag :
         {s.Windowed, s.MapShadows, s.ShowFPS, s.MusicEnable, s.HardwareSounds, s.FullReflection,
          s.TextureCompression, s.UseSystemCursor, s.ForceScreenShots, s.GliderAnimation, s.Video,
          s.ForceLinearFog, s.ForceFeedback, s.UseStaticMapBuffer})
        if (flag > 1) std::abort();

    for (int page = -1; page < options::kPageCount; ++page)
    {
        options::SOptionSettings o;
        options::ReadConfigKeys("DATA\\CONFIG\\cfg.ini", o, page);
        Within(o.TextureQualityIndex, 0, 2);
        Within(o.ModelQualityIndex, 0, 2);
        Within(o.VisibleRadiusIndex, 0, 4);
        Within(o.Difficulty, 0, 2);
        Within(o.MusicVolume, 0.0f, 1.0f);
        Within(o.SoundVolume, 0.0f, 1.0f);
        Within(o.PlayerFade, 0.0f, 1.0f);
    }
    return 0;
}

#else

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_settings_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "cfg.tmp";
    const char* const entries[][3] = {
        {"CONFIG", "TextureBPS", "32"},
        {"CONFIG", "VisibleRadius", "256"},
        {"CONFIG", "ScreenWidth", "1024"},
        {"CONFIG", "Windowed", "1"},
        {"CONFIG", "MusicVolume", "70"},
        {"CONFIG", "TextureQuality", "3"},
        {"CONFIG", "Anisotropy", "4"},
        {"CONFIG", "FixFPS", "25"},
        {"CONFIG", "ModelQuality", "-50"},
        {"CONFIG", "Interval", "0x2"},
        {"CONFIG", "SelectTargetTime", "1500"},
        {"CONFIG", "Difficulty", "1"},
        {"INPUT", "ForceFeedback", "0"},
        {"MMCONFIG", "FIXCURSOR", "0"},
        {"INPUT", "FORWARD", "W"},
        {"INPUT", "FIRE", "MOUSE1"},
        {"INPUT", "MouseSensitivity", "5"},
        {"NET", "Player", "Pilot"},
    };
    for (const auto& e : entries)
        if (!plat::WritePrivateProfileString(e[0], e[1], e[2], file.c_str())) return 1;
    const std::vector<std::uint8_t> bytes = fuzz::TakeFile(file);
    fuzz::WriteSeeds(dir, "cfg", bytes);
    return 0;
}

#endif

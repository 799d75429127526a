// The sample's sky: the textures the environment records of the sample map
// name (SampleLocation.cpp) and their rows in "Текстуры":
// - "TEX_SKY_CLOUDS" (256 x 256, alpha): soft white clouds over a clear
//   ground, repeating without a seam, drawn on the two cloud layers;
// - "TEX_SKY_RAIN_CLOUDS": the same clouds grey and closer together;
// - "TEX_SKY_SUN" and "TEX_SKY_MOON" (64 x 64, alpha): the discs;
// - "TEX_SKY_HILLS" (64 x 64): the far hills of the horizon ring and the
//   far land before them (SampleProps.cpp), with "TEX_SKY_HILLS_GRAIN", a
//   fine grain over them, and "TEX_SKY_HAZE", their haze by height;
// - "TEX_SKY_GLOW_DAWN" (128 x 64, alpha): the orange haze over the horizon
//   at dawn and dusk, brightest towards the sun (u 0.5 faces it; v runs from
//   the top of the band to the horizon); "TEX_SKY_GLOW_DAY",
//   "TEX_SKY_GLOW_RAIN" and "TEX_SKY_GLOW_NIGHT", the faint haze low over
//   the horizon in the main hours of each record.
#include "foundation/DataBase.h"
#include "graphics/ImageFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleMeshKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

bool WriteSampleSky(const std::string& root);

namespace
{
constexpr float kPi = 3.14159265f;

float Smooth(float a, float b, float x)
{
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint32_t WithAlpha(std::uint32_t rgb, float alpha)
{
    return std::uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f) << 24 | (rgb & 0xFFFFFFu);
}

std::vector<std::uint32_t> Clouds(int size, std::uint32_t seed, float cover, std::uint32_t light, std::uint32_t dark)
{
    const CTileNoise noise(8, seed);
    std::vector<std::uint32_t> px(std::size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float n = noise.Fractal(float(x) / float(size) * 8.0f, float(y) / float(size) * 8.0f, 5);
            const float alpha = Smooth(1.0f - cover, 1.0f - cover + 0.3f, n);
            px[std::size_t(y * size + x)] = WithAlpha(MixColour(light, dark, Smooth(0.6f, 1.0f, n)), alpha * 0.9f);
        }
    return px;
}

// A disc of the given radius (a fraction of the half-size) in its core
// colour, its rim smoothed over a texel and a half, in a halo fading out to
// the square's edge: the sun's bright, the moon's (with craters) faint, so
// that the two stand about as large in the sky.
std::vector<std::uint32_t> Disc(int size, std::uint32_t core, std::uint32_t halo, float radius, bool craters)
{
    const CTileNoise noise(4, 77);
    const float texel = 2.0f / float(size);
    const float haloStrength = craters ? 0.35f : 0.5f;
    std::vector<std::uint32_t> px(std::size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float r = std::hypot(float(x) + 0.5f - float(size) / 2.0f, float(y) + 0.5f - float(size) / 2.0f) /
                            (float(size) / 2.0f);
            const float inside = std::clamp((radius - r) / (1.5f * texel) + 0.5f, 0.0f, 1.0f);
            std::uint32_t c = craters ? ScaleColour(core, 0.8f + 0.2f * noise.Fractal(float(x) / 8.0f, float(y) / 8.0f, 2))
                                      : core;
            const float fade = std::max(0.0f, 1.0f - (r - radius) / (1.0f - radius)) * haloStrength;
            c = MixColour(halo, c, inside);
            const float alpha = inside + (1.0f - inside) * fade * fade;
            px[std::size_t(y * size + x)] = WithAlpha(c, alpha);
        }
    return px;
}

// The band's haze: `away` of alpha at the horizon on the side away from the
// sun, `sunward` more towards it, fading upwards.
std::vector<std::uint32_t> Glow(std::uint32_t sunward, std::uint32_t elsewhere, float away, float towardsSun)
{
    constexpr int kW = 128, kH = 64;
    std::vector<std::uint32_t> px(std::size_t(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            const float towards = 0.5f + 0.5f * std::cos((float(x) + 0.5f) / float(kW) * 2.0f * kPi - kPi);
            const float low = float(y) / float(kH - 1); // 1 at the horizon
            const float alpha = low * low * low * low * (away + towardsSun * towards * towards);
            px[std::size_t(y * kW + x)] = WithAlpha(MixColour(elsewhere, sunward, towards), alpha);
        }
    return px;
}

// The far hills of the horizon ring: hazy blue-green at their tops (the
// top rows), darker below, a little mottled; repeats across.
std::vector<std::uint32_t> Hills()
{
    constexpr int kSize = 64;
    const CTileNoise noise(8, 5103);
    std::vector<std::uint32_t> px(std::size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float down = std::min(1.0f, float(y) / 8.0f);
            const float n = noise.Fractal(float(x) / float(kSize) * 8.0f, float(y) / float(kSize) * 8.0f, 3);
            px[std::size_t(y * kSize + x)] =
                ScaleColour(MixColour(0xFF8AA89Cu, 0xFF5C7E4Cu, down), 0.8f + 0.4f * n) | 0xFF000000u;
        }
    return px;
}

// A fine light grain laid over the far land (the horizon's second texture,
// repeated over the first): its alpha is how much of it shows.
std::vector<std::uint32_t> Grain()
{
    constexpr int kSize = 64;
    const CTileNoise noise(16, 5104);
    std::vector<std::uint32_t> px(std::size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float n = noise.Fractal(float(x) / float(kSize) * 16.0f, float(y) / float(kSize) * 16.0f, 3);
            px[std::size_t(y * kSize + x)] = WithAlpha(ScaleColour(0xFFFFFFFFu, 0.8f + 0.2f * n), 0.6f);
        }
    return px;
}

// The haze over the far land (the horizon's third texture, read by height
// from v 1 at the eye's level and below up to about 0.58 at the hills'
// highest tops): its alpha is how far the land fades into the fog's
// colour, a little at the feet of the hills, more up their slopes.
std::vector<std::uint32_t> Haze()
{
    constexpr int kSize = 64;
    std::vector<std::uint32_t> px(std::size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const float v = (float(y) + 0.5f) / float(kSize);
            px[std::size_t(y * kSize + x)] = WithAlpha(0xFFFFFFFFu, 0.25f + 0.7f * (1.0f - v));
        }
    return px;
}

struct STexture
{
    const char* key;
    const char* file;
    std::vector<std::uint32_t> pixels;
    std::uint32_t width, height;
};
} // namespace

// Called after the database and the textures folder exist.
bool WriteSampleSky(const std::string& root)
{
    const STexture textures[] = {
        {"TEX_SKY_CLOUDS", "sky_clouds.tm", Clouds(256, 5101, 0.45f, 0xFFFFFFFFu, 0xFFC8D0DCu), 256, 256},
        {"TEX_SKY_RAIN_CLOUDS", "sky_rain_clouds.tm", Clouds(256, 5102, 0.75f, 0xFFB0B4BCu, 0xFF60646Cu), 256, 256},
        {"TEX_SKY_SUN", "sky_sun.tm", Disc(64, 0xFFFFFCE8u, 0xFFFFE8A0u, 0.3f, false), 64, 64},
        {"TEX_SKY_MOON", "sky_moon.tm", Disc(64, 0xFFE8ECF4u, 0xFFB8C8E8u, 0.3f, true), 64, 64},
        {"TEX_SKY_GLOW_DAWN", "sky_glow_dawn.tm", Glow(0xFFFFA040u, 0xFFFFD0B0u, 0.25f, 0.35f), 128, 64},
        {"TEX_SKY_GLOW_DAY", "sky_glow_day.tm", Glow(0xFFFFF4E0u, 0xFFE8F0FAu, 0.12f, 0.08f), 128, 64},
        {"TEX_SKY_GLOW_RAIN", "sky_glow_rain.tm", Glow(0xFFC8CCD0u, 0xFFB8BCC4u, 0.12f, 0.04f), 128, 64},
        {"TEX_SKY_GLOW_NIGHT", "sky_glow_night.tm", Glow(0xFF303850u, 0xFF202840u, 0.1f, 0.05f), 128, 64},
        {"TEX_SKY_HILLS", "sky_hills.tm", Hills(), 64, 64},
        {"TEX_SKY_HILLS_GRAIN", "sky_hills_grain.tm", Grain(), 64, 64},
        {"TEX_SKY_HAZE", "sky_haze.tm", Haze(), 64, 64},
    };
    const std::string dir = root + "\\Data\\Textures\\";
    for (const STexture& t : textures)
    {
        const std::string path = dir + t.file;
        if (!WriteImageFile(path.c_str(), MakeImageLevels(t.pixels, t.width, t.height), false,
                            kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    DataBase db;
    bool ok = db.OpenDatabase((base + "\\Data\\DB.dat").c_str(), false, false) &&
              db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const STexture& t : textures)
        ok = ok && db.Append(t.key) && db.SetField("Filename", (std::string("Data\\Textures\\") + t.file).c_str()) &&
             db.SetField("Type", std::int32_t(0)) && db.SetField("Color", std::int32_t(0)) &&
             db.SetField("LOD", std::int32_t(0)) && db.SetField("TEXTURETYPE", std::int32_t(2)) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the sky textures to Data\\DB.dat\n");
        return false;
    }
    return true;
}

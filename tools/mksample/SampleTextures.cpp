#include "tools/mksample/SampleTextures.h"

#include "graphics/ImageFile.h"
#include "platform/File.h"
#include "tools/mksample/SampleMeshKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr std::uint32_t kSize = 64;

// A picture that shows its orientation and its alpha: a colour gradient,
// a light cross through the middle and alpha falling off towards the edge.
std::vector<std::uint32_t> SamplePicture()
{
    std::vector<std::uint32_t> px(kSize * kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            std::uint32_t r = x * 255 / (kSize - 1), g = y * 255 / (kSize - 1), b = 160;
            if (x == kSize / 2 || y == kSize / 2) r = g = b = 240;
            const double dx = double(x) - kSize / 2.0, dy = double(y) - kSize / 2.0;
            const double edge = std::sqrt(dx * dx + dy * dy) / (kSize / 2.0);
            const std::uint32_t a = edge >= 1.0 ? 0 : std::uint32_t(255 * (1.0 - edge * edge));
            px[y * kSize + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// A lamp's light: warm white, opaque in the middle, clear at the rim.
std::vector<std::uint32_t> LampSpot()
{
    std::vector<std::uint32_t> px(kSize * kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const double dx = (double(x) + 0.5) / (kSize / 2.0) - 1.0, dy = (double(y) + 0.5) / (kSize / 2.0) - 1.0;
            const double edge = std::sqrt(dx * dx + dy * dy);
            const std::uint32_t a = edge >= 1.0 ? 0 : std::uint32_t(255 * (1.0 - edge) * (1.0 - edge));
            px[y * kSize + x] = a << 24 | 0xFFE0B0u;
        }
    return px;
}

// A hot glow (the glider's engine and its flare seen from afar): white in
// the middle, orange, clear at the rim.
std::vector<std::uint32_t> Glow()
{
    std::vector<std::uint32_t> px(kSize * kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const double dx = (double(x) + 0.5) / (kSize / 2.0) - 1.0, dy = (double(y) + 0.5) / (kSize / 2.0) - 1.0;
            const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy));
            const std::uint32_t g = std::uint32_t(255 * (1.0 - 0.6 * r)), b = std::uint32_t(220 * (1.0 - r) * (1.0 - r));
            const std::uint32_t a = std::uint32_t(255 * (1.0 - r) * (1.0 - r));
            px[y * kSize + x] = a << 24 | 0xFFu << 16 | g << 8 | b;
        }
    return px;
}

// The boundary's force field: 4 x 4 frames of a pale cyan band whose
// bright streaks move up a little from frame to frame. Paler and greener
// than the sky's blue, and never quite clear, so that the band shows
// against the sky as against the hills (a blue of the sky's own hue, and
// nearly clear between its streaks, was hard to make out over the horizon).
std::vector<std::uint32_t> Border()
{
    std::vector<std::uint32_t> px(kSize * kSize);
    const std::uint32_t frame = kSize / 4;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const std::uint32_t f = (y / frame) * 4 + x / frame, fy = y % frame, fx = x % frame;
            const double streak = std::sin((double(fy) + double(f) * 0.25 + double(fx) * 0.3) * 1.2);
            const std::uint32_t a = std::uint32_t(90 + 150 * std::max(0.0, streak));
            px[y * kSize + x] = a << 24 | 0xA8F0FFu;
        }
    return px;
}

// Ripples on water, blue-green, repeating across the tile.
std::vector<std::uint32_t> Ripples(double turn)
{
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<std::uint32_t> px(kSize * kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x)
        {
            const double u = double(x) / kSize, v = double(y) / kSize;
            const double w = 0.5 + 0.25 * std::sin(kTwoPi * (3 * u + 2 * v) + turn) +
                             0.25 * std::sin(kTwoPi * (-2 * u + 5 * v) + 2 * turn);
            const std::uint32_t r = std::uint32_t(30 + 40 * w), g = std::uint32_t(80 + 60 * w),
                                b = std::uint32_t(120 + 70 * w);
            px[y * kSize + x] = 0xC0u << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// The effects' pictures, 128 x 128, drawn by a function of the frame's
// cell, the point's place in the cell (-1..1 each way) and its distance r
// from the cell's middle: ARGB.
template <class F> std::vector<std::uint32_t> Atlas(int cells, F pixel)
{
    constexpr std::uint32_t kAtlas = 128;
    std::vector<std::uint32_t> px(kAtlas * kAtlas);
    const std::uint32_t cell = kAtlas / std::uint32_t(cells);
    for (std::uint32_t y = 0; y < kAtlas; ++y)
        for (std::uint32_t x = 0; x < kAtlas; ++x)
        {
            const int frame = int(y / cell) * cells + int(x / cell);
            const double u = (double(x % cell) + 0.5) / (cell / 2.0) - 1.0;
            const double v = (double(y % cell) + 0.5) / (cell / 2.0) - 1.0;
            px[y * kAtlas + x] = pixel(frame, u, v, std::sqrt(u * u + v * v));
        }
    return px;
}

std::uint32_t Argb(double a, double r, double g, double b)
{
    auto c = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A fireball swelling over 16 frames (4 x 4), white-hot inside, orange to
// dark red outside, its rim ragged.
std::uint32_t Fireball(int frame, double u, double v, double r)
{
    const double size = 0.35 + 0.6 * frame / 15.0;
    const double ragged = size * (1.0 + 0.12 * std::sin(7.0 * std::atan2(v, u) + frame));
    if (r >= ragged) return 0;
    const double k = r / ragged, cool = frame / 15.0;
    return Argb((1.0 - k * k) * (1.0 - 0.6 * cool), 1.0, 0.85 - 0.5 * k - 0.3 * cool, 0.5 - 0.5 * k - 0.4 * cool);
}

// A spark: a white point with a yellow glow.
std::uint32_t Spark(int, double, double, double r)
{
    return r >= 1.0 ? 0 : Argb((1.0 - r) * (1.0 - r), 1.0, 0.9, 0.4 + 0.6 * (1.0 - r));
}

// Smoke puffs, 16 variants (4 x 4): soft grey blots.
std::uint32_t Puff(int frame, double u, double v, double r)
{
    const double rim = 0.8 + 0.15 * std::sin(5.0 * std::atan2(v, u) + frame * 1.7);
    if (r >= rim) return 0;
    const double k = r / rim;
    return Argb(0.7 * (1.0 - k * k), 0.55, 0.55, 0.55);
}

// A scorch mark on the ground: black in the middle, brown to clear.
std::uint32_t Scorch(int, double, double, double r)
{
    return r >= 1.0 ? 0 : Argb(0.9 * (1.0 - r * r), 0.1 * r, 0.07 * r, 0.03);
}

// A muzzle flash, four variants (2 x 2): a yellow star.
std::uint32_t Flash(int frame, double u, double v, double r)
{
    const double arms = std::pow(std::fabs(std::cos(2.0 * std::atan2(v, u) + frame * 0.4)), 8.0);
    const double a = std::max(1.0 - r * 1.6, arms * (1.0 - r));
    return r >= 1.0 ? 0 : Argb(a, 1.0, 0.9, 0.5);
}

// A gun's shot, laid along a ribbon: across it (v) a white core in a soft
// halo, clear at both edges; along it (u) four frames of a faint ripple
// that joins up from frame to frame and across the picture's edge, since the
// ribbon repeats the picture many times over its length and its frame
// changes sixteen times a second. The weapon's colour tints it.
std::vector<std::uint32_t> Shot()
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr std::uint32_t kShot = 128;
    std::vector<std::uint32_t> px(kShot * kShot);
    for (std::uint32_t y = 0; y < kShot; ++y)
        for (std::uint32_t x = 0; x < kShot; ++x)
        {
            const double v = (double(y) + 0.5) / (kShot / 2.0) - 1.0, u = double(x) / kShot;
            const double core = std::exp(-(v * v) / 0.04), halo = 0.45 * (1.0 - std::fabs(v)) * (1.0 - std::fabs(v));
            const double ripple = 0.85 + 0.15 * std::sin(kTwoPi * 8.0 * u);
            const double a = std::max(core, halo) * ripple, white = 0.75 + 0.25 * core;
            px[y * kShot + x] = Argb(a, white, white, white);
        }
    return px;
}

// A shock shell: a thin pale ring.
std::uint32_t Shock(int, double, double, double r)
{
    const double d = std::fabs(r - 0.75) / 0.25;
    return d >= 1.0 ? 0 : Argb(1.0 - d, 0.8, 0.9, 1.0);
}

// The soft pictures the particle trails and the explosions' loose sprites
// draw whole (one picture to a quad, never a sheet of frames): each fades
// to clear long before its square's edge, its rim ragged by a noise of its
// own so that the quads, turned at random, never show a square.
double Ragged(const CTileNoise& noise, double u, double v, double r, double depth)
{
    const double a = std::atan2(v, u) / 6.283185307179586 + 0.5;
    return r * (1.0 + depth * (noise.Fractal(float(a * 8.0), float(r * 2.0), 3) - 0.5));
}

double Soft(double r, double power)
{
    return r >= 1.0 ? 0.0 : std::pow(1.0 - r, power);
}

// Trail smoke: a light grey puff, darker underneath.
std::uint32_t TrailSmoke(int, double u, double v, double r)
{
    static const CTileNoise noise(8, 5101);
    const double k = Ragged(noise, u, v, r, 0.5) * 1.1;
    const double shade = 0.78 - 0.12 * v;
    return Argb(0.75 * Soft(k, 1.6), shade, shade, shade * 1.02);
}

// Trail fire, drawn added: a white-hot heart, yellow, orange, red to clear.
std::uint32_t TrailFire(int, double u, double v, double r)
{
    static const CTileNoise noise(8, 5102);
    const double k = Ragged(noise, u, v, r, 0.6) * 1.05;
    const double a = Soft(k, 1.4);
    return Argb(a, 1.0, 0.45 + 0.55 * Soft(k, 1.0), 0.15 + 0.85 * Soft(k, 3.0));
}

// Dust thrown up from the ground: a pale sandy puff (the explosions tint it
// with the ground's colour).
std::uint32_t Dust(int, double u, double v, double r)
{
    static const CTileNoise noise(8, 5103);
    const double k = Ragged(noise, u, v, r, 0.7) * 1.1;
    return Argb(0.6 * Soft(k, 1.3), 0.86, 0.8, 0.7);
}

// Spray over water: a white haze with brighter drops in it.
std::uint32_t Spray(int, double u, double v, double r)
{
    static const CTileNoise noise(16, 5104);
    const double k = Ragged(noise, u, v, r, 0.4) * 1.1;
    const double drops = std::max(0.0, noise.At(float((u + 1.0) * 8.0), float((v + 1.0) * 8.0)) - 0.55) * 2.2;
    return Argb(Soft(k, 1.5) * (0.35 + drops), 0.86, 0.93, 1.0);
}

// A plasma clot, drawn added: a white core in a blue-violet glow.
std::uint32_t Plasma(int, double, double, double r)
{
    const double core = std::exp(-r * r * 30.0), glow = Soft(r, 2.2);
    return Argb(std::max(core, glow), 0.55 + 0.45 * core, 0.6 + 0.4 * core, 1.0);
}

// The clot's trace from the launch point (u 0) to the clot (u 1), across
// it v: bright towards the clot, soft across, clear at the launch end.
std::uint32_t PlasmaTrace(int, double u, double v, double)
{
    const double along = (u + 1.0) * 0.5, across = std::exp(-v * v * 6.0);
    return Argb(std::pow(along, 1.5) * across, 0.6, 0.7, 1.0);
}

// An energy sphere seen from outside, drawn added in three growing copies:
// a faint blue, brighter at its rim, with drifting streaks.
std::uint32_t EnergySphere(int, double u, double v, double r)
{
    static const CTileNoise noise(8, 5105);
    if (r >= 1.0) return 0;
    const double streak = noise.Fractal(float((u + 1.0) * 4.0), float((v + 1.0) * 4.0), 3);
    return Argb(0.06 + 0.3 * r * r * r + 0.12 * streak, 0.25 + 0.3 * streak, 0.5 + 0.2 * streak, 1.0);
}

// An engine's flame along the picture, base (v -1) to tip (v 1): wide and
// white-hot at the nozzle, narrowing through yellow and orange to clear.
std::uint32_t EngineFlame(int, double u, double v, double)
{
    static const CTileNoise noise(8, 5106);
    const double t = (v + 1.0) * 0.5; // 0 at the nozzle, 1 at the tip
    const double width = 0.85 * (1.0 - t) + 0.05;
    const double x = std::fabs(u) / width * (1.0 + 0.3 * (noise.Fractal(float(t * 6.0), 0.5f, 2) - 0.5));
    if (x >= 1.0) return 0;
    const double heat = (1.0 - t) * (1.0 - x * x);
    return Argb((1.0 - x * x) * (1.0 - t * t), 1.0, 0.35 + 0.65 * heat, 0.1 + 0.9 * heat * heat);
}

} // namespace

bool WriteTga(const std::string& path, const std::vector<std::uint32_t>& px, std::uint32_t width,
              std::uint32_t height)
{
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = std::uint8_t(width);
    bytes[13] = std::uint8_t(width >> 8);
    bytes[14] = std::uint8_t(height);
    bytes[15] = std::uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 8; // 8 alpha bits
    bytes.reserve(bytes.size() + px.size() * 4);
    for (std::uint32_t y = height; y-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint32_t p = px[std::size_t(y) * width + x];
            bytes.insert(bytes.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16),
                                       std::uint8_t(p >> 24)});
        }
    std::FILE* f = plat::FOpen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteSampleTextures(const std::string& root)
{
    const std::string dir = root + "\\Data\\Textures";
    if (!plat::CreateDirectory(dir.c_str()))
    {
        std::fprintf(stderr, "mksample: cannot create %s\n", dir.c_str());
        return false;
    }
    const std::vector<std::uint32_t> picture = SamplePicture();
    const SImageFileLevels levels = MakeImageLevels(picture, kSize, kSize);
    struct SFile
    {
        std::string path;
        bool ok;
    };
    const SFile files[] = {
        {dir + "\\sample_dxt5.tm", WriteImageFile((dir + "\\sample_dxt5.tm").c_str(), levels, true, 0)},
        {dir + "\\sample_argb.tm",
         WriteImageFile((dir + "\\sample_argb.tm").c_str(), levels, false, kImageFormatA8R8G8B8)},
        {dir + "\\sample.tga", WriteTga(dir + "\\sample.tga", picture, kSize, kSize)},
        {dir + "\\glow.tm", WriteImageFile((dir + "\\glow.tm").c_str(), MakeImageLevels(Glow(), kSize, kSize), false,
                                            kImageFormatA8R8G8B8)},
        {dir + "\\border.tm", WriteImageFile((dir + "\\border.tm").c_str(), MakeImageLevels(Border(), kSize, kSize),
                                              false, kImageFormatA8R8G8B8)},
        {dir + "\\water.tm", WriteImageFile((dir + "\\water.tm").c_str(), MakeImageLevels(Ripples(0.0), kSize, kSize),
                                             false, kImageFormatA8R8G8B8)},
        {dir + "\\water2.tm", WriteImageFile((dir + "\\water2.tm").c_str(),
                                              MakeImageLevels(Ripples(1.7), kSize, kSize), false, kImageFormatA8R8G8B8)},
        {dir + "\\lamp_spot.tm", WriteImageFile((dir + "\\lamp_spot.tm").c_str(), MakeImageLevels(LampSpot(), kSize, kSize),
                                                 false, kImageFormatA8R8G8B8)},
    };
    // The pictures of fights: explosions, sparks, smoke, scorch marks,
    // muzzle flashes, shock shells, and the soft pictures of trails, dust,
    // spray, plasma clots, energy spheres and engine flames.
    struct SEffect
    {
        const char* file;
        std::vector<std::uint32_t> pixels;
    };
    const SEffect effects[] = {
        {"fireball.tm", Atlas(4, Fireball)}, {"spark.tm", Atlas(1, Spark)},   {"smoke.tm", Atlas(4, Puff)},
        {"scorch.tm", Atlas(1, Scorch)},     {"flash.tm", Atlas(2, Flash)}, {"shock.tm", Atlas(1, Shock)},
        {"shot.tm", Shot()},
        {"trail_smoke.tm", Atlas(1, TrailSmoke)},  {"trail_fire.tm", Atlas(1, TrailFire)},
        {"dust.tm", Atlas(1, Dust)},               {"spray.tm", Atlas(1, Spray)},
        {"plasma.tm", Atlas(1, Plasma)},           {"plasma_trace.tm", Atlas(1, PlasmaTrace)},
        {"energy_sphere.tm", Atlas(1, EnergySphere)}, {"engine_flame.tm", Atlas(1, EngineFlame)},
    };
    for (const SEffect& e : effects)
    {
        const std::string path = dir + "\\" + e.file;
        if (!WriteImageFile(path.c_str(), MakeImageLevels(e.pixels, 128, 128), false, kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    for (const SFile& f : files)
        if (!f.ok)
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", f.path.c_str());
            return false;
        }
    return true;
}

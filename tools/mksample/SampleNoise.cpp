/*
 * Builds a noise that tiles every period cells. The constructor fills a period-by-period lattice
 * with seeded random values. At finds the lattice cell around a point and blends its four corner
 * values by smoothed fractions. Fractal adds octaves of At into one value.
 */
#include "tools/mksample/SampleNoise.h"

#include "foundation/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

// The period is clamped to at least 1, so the modulo in At never divides by zero.
CTileNoise::CTileNoise(int period, std::uint32_t seed) : m_nPeriod(std::max(period, 1))
{
    CRandom random(seed);
    m_Lattice.resize(std::size_t(m_nPeriod) * std::size_t(m_nPeriod));
    for (float& v : m_Lattice)
        v = random.Random(1.0f);
}

float CTileNoise::At(float x, float y) const
{
    const float fx = std::floor(x), fy = std::floor(y);
    // Integer % keeps the sign of the left operand, so the period is added and the modulo taken
    // again: with period 4, -1 becomes (-1 % 4 + 4) % 4 = 3.
    const auto wrap = [this](float v) { return int(((long long)(v) % m_nPeriod + m_nPeriod) % m_nPeriod); };
    const int x0 = wrap(fx), y0 = wrap(fy), x1 = (x0 + 1) % m_nPeriod, y1 = (y0 + 1) % m_nPeriod;
    // Smoothstep gives 0 at 0 and 1 at 1 with zero slope at both ends, so cell borders show no
    // creases; t = 0.25 gives 0.15625.
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const auto at = [this](int i, int j) { return m_Lattice[std::size_t(j * m_nPeriod + i)]; };
    const float top = Mix(at(x0, y0), at(x1, y0), tx), bottom = Mix(at(x0, y1), at(x1, y1), tx);
    return Mix(top, bottom, ty);
}

float CTileNoise::Fractal(float x, float y, int octaves) const
{
    float sum = 0.0f, weight = 1.0f, total = 0.0f, scale = 1.0f;
    for (int o = 0; o < octaves; ++o)
    {
        sum += At(x * scale, y * scale) * weight;
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    // Dividing by total, 1.75 for three octaves, keeps the sum a weighted mean of At; the cap
    // keeps it below 1.
    return std::min(sum / total, 0.9999f);
}

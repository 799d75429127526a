// A repeatable value noise: textures made from it tile without seams, and
// land made from it meets itself cell by cell (the sample location's
// hills). Pure; any thread.
#pragma once

#include <cstdint>
#include <vector>

// A value noise in [0, 1) over a square of `period` cells.
class CTileNoise
{
public:
    CTileNoise(int period, std::uint32_t seed);
    // At (x, y) in cells (any real values; the pattern repeats every period).
    float At(float x, float y) const;
    // Octaves of At, each twice as fine and half as strong, scaled to [0, 1).
    float Fractal(float x, float y, int octaves) const;

private:
    int m_nPeriod;
    std::vector<float> m_Lattice;
};

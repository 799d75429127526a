// The sample location's radar map: its top-down picture, one pixel per
// grid step (2112 x 2112 for 33 x 33 cells), beside the map file with the last
// character 'm' ("Data\Locs\sample.lom"). Each land type has its colour,
// lighter with height, so that the hills, the roads and the squares show;
// the lake's wet ground is the water's blue.
#include "hud/radar/RadarMapFile.h"
#include "tools/mksample/SampleLocation.h"

#include <algorithm>
#include <cstdio>

std::vector<std::uint32_t> SampleRadarPicture(const SMapSource& map)
{
    const int width = map.width - 1;
    const int height = map.height - 1;
    const float level = map.water.empty() ? -1e9f : map.water[0].level;
    const auto [low, high] = std::minmax_element(map.heights.begin(), map.heights.end());
    const float span = std::max(*high - *low, 1.0f);
    std::vector<std::uint32_t> picture(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::size_t at = std::size_t(y) * std::size_t(map.width) + std::size_t(x);
            const float h = map.heights[at];
            const bool wet = h < level && (map.wetVertices.empty() || map.wetVertices[at] != 0);
            const std::uint16_t land = map.landTypes.empty() ? kSampleLandGrass : map.landTypes[at];
            // The land's colour at the lowest ground, brightened up to a
            // half again towards the highest.
            std::uint32_t r = 40, g = 120, b = 30;
            if (land == kSampleLandRock) r = 105, g = 100, b = 92;
            if (land == kSampleLandSand) r = 176, g = 150, b = 100;
            if (land == kSampleLandShore) r = 150, g = 140, b = 110;
            const float light = 0.75f + 0.6f * (h - *low) / span;
            auto lit = [light](std::uint32_t c) { return std::min<std::uint32_t>(255u, std::uint32_t(float(c) * light)); };
            picture[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                wet ? 0xFF3060A0u : 0xFF000000u | lit(r) << 16 | lit(g) << 8 | lit(b);
        }
    return picture;
}

bool WriteSampleRadar(const std::string& root)
{
    const std::shared_ptr<const SMapSource> held = SampleLocationMap();
    const SMapSource& source = *held;
    const std::string path = RadarMapPathOf(root + "\\" + kSampleLocationMap);
    if (!WriteRadarMapFile(path.c_str(), source.width - 1, source.height - 1, SampleRadarPicture(source)))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// SampleVideo.cpp: the sample tree's videos, written with FFmpeg's encoders
// (FFV1 in Matroska under the game's ".bik" names; the player finds the
// container by content), each at the size of the frame it fills:
// - the four logo videos (800 x 600, the windowed player's picture): the
//   title card "Тарвокс II" rising out of the dusk over the sample valley
//   (the first, with sound), then three short cards over the valley;
// - the main menu's video "menu.bik" (421 x 407, the menu's dialog area,
//   where the new-game screen plays it): a short flight over the sample
//   location, low over the roads towards the lake, with the title.
// The valley is drawn here from the sample location's own map (its heights,
// land types and lake), column by column as a height field seen from the
// glider's height.
#include "platform/video/VideoWriter.h"
#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleLocation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float kGrid = 10.0f; // world units between the map's heights

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto channel = [&](int shift)
    {
        const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
        return std::uint32_t(x + (y - x) * t + 0.5f);
    };
    return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

class CValleyView
{
public:
    CValleyView() : m_pMap(SampleLocationMap()), m_Map(*m_pMap)
    {
        m_fLevel = m_Map.water.empty() ? -1e9f : m_Map.water[0].level;
    }

    // The picture from a camera at (x, y, z), looking along yaw (radians,
    // 0 = +x), the horizon at `horizon` of the height.
    void Render(std::uint32_t* pixels, int width, int height, float x, float y, float z, float yaw,
                float horizon) const
    {
        const int horizonRow = int(float(height) * horizon);
        for (int row = 0; row < height; ++row)
        {
            const float t = float(row) / float(std::max(1, horizonRow));
            const std::uint32_t sky = Mix(0xFF1A2A58u, 0xFFE8A070u, t * t);
            std::fill(pixels + std::size_t(row) * width, pixels + std::size_t(row + 1) * width, sky);
        }
        const float scale = float(width) * 0.9f;
        constexpr float kFar = 1800.0f;
        for (int column = 0; column < width; ++column)
        {
            const float a = yaw + (float(column) / float(width) - 0.5f) * 1.2f;
            const float dx = std::cos(a), dy = std::sin(a);
            int lowest = height; // the highest row drawn so far in this column
            for (float d = 4.0f; d < kFar && lowest > 0; d += 1.0f + d * 0.012f)
            {
                const float wx = x + dx * d, wy = y + dy * d;
                float ground = HeightAt(wx, wy);
                std::uint32_t colour = 0;
                if (ground < m_fLevel)
                {
                    ground = m_fLevel;
                    colour = 0xFF3060A0u;
                }
                else
                    colour = GroundColour(wx, wy);
                const int top = horizonRow + int((z - ground) / d * scale);
                if (top >= lowest) continue;
                const std::uint32_t fogged = Mix(colour, 0xFFB0A0A8u, d / kFar);
                for (int row = std::max(0, top); row < lowest; ++row)
                    pixels[std::size_t(row) * width + column] = fogged;
                lowest = std::max(0, top);
            }
        }
    }

    float HeightAt(float wx, float wy) const
    {
        const float gx = std::clamp(wx / kGrid, 0.0f, float(m_Map.width - 2));
        const float gy = std::clamp(wy / kGrid, 0.0f, float(m_Map.height - 2));
        const int ix = int(gx), iy = int(gy);
        const float fx = gx - float(ix), fy = gy - float(iy);
        auto h = [&](int i, int j) { return m_Map.heights[std::size_t(j * m_Map.width + i)]; };
        return (h(ix, iy) * (1 - fx) + h(ix + 1, iy) * fx) * (1 - fy) +
               (h(ix, iy + 1) * (1 - fx) + h(ix + 1, iy + 1) * fx) * fy;
    }

private:
    std::uint32_t GroundColour(float wx, float wy) const
    {
        const int ix = std::clamp(int(wx / kGrid + 0.5f), 0, m_Map.width - 1);
        const int iy = std::clamp(int(wy / kGrid + 0.5f), 0, m_Map.height - 1);
        const std::uint16_t land = m_Map.landTypes.empty() ? kSampleLandGrass
                                                            : m_Map.landTypes[std::size_t(iy * m_Map.width + ix)];
        std::uint32_t base = 0xFF4E8A3Au;
        if (land == kSampleLandShore) base = 0xFFB8A878u;
        if (land == kSampleLandRock) base = 0xFF8A8580u;
        if (land == kSampleLandSand) base = 0xFFC8B080u;
        // Lit from the west: slopes facing it are brighter.
        const float slope = (HeightAt(wx - kGrid, wy) - HeightAt(wx + kGrid, wy)) / (2.0f * kGrid);
        return slope > 0.0f ? Mix(base, 0xFFFFFFFFu, slope * 0.5f) : Mix(base, 0xFF000000u, -slope * 0.6f);
    }

    std::shared_ptr<const SMapSource> m_pMap;
    const SMapSource& m_Map;
    float m_fLevel;
};

// The camera of frame f of a flight: along the roads' middle row towards
// the lake in the south-east, a glider's height over the ground (the path
// given on the valley's sheet, x east and y north, its yaw from east
// towards north; the map's y runs south).
void FlightCamera(const CValleyView& valley, float f, float* x, float* y, float* z, float* yaw)
{
    const CVector at = SampleSpot(1000.0f + 9.0f * f, 1400.0f - 5.0f * f);
    *x = at.x;
    *y = at.y;
    *yaw = 0.55f - 0.004f * f;
    *z = std::max(valley.HeightAt(*x, *y), valley.HeightAt(*x + 40.0f, *y + 20.0f)) + 45.0f;
}

// Darkens the picture towards black by `fade` (0 keeps it).
void Fade(std::uint32_t* pixels, std::size_t count, float fade)
{
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = Mix(pixels[i], 0xFF000000u, fade);
}

void PaintTitle(std::vector<std::uint32_t>& picture, int width, int height, const CLettering& big,
                const CLettering& small, const char* title, const char* subtitle, std::uint32_t ink)
{
    const int top = height / 2 - big.Height();
    big.PaintCentred(picture, width, 0, top, width, big.Height(), title, ink, 0xC0000000u);
    if (subtitle)
        small.PaintCentred(picture, width, 0, top + big.Height() + 4, width, small.Height(), subtitle,
                           0xFFF0F0F0u, 0xC0000000u);
}
} // namespace

bool WriteSampleVideos(const std::string& root)
{
    const CValleyView valley;
    const CLettering title(22, true, 2), subtitle(18, true), menuTitle(12, true, 2);
    struct SVideoFile
    {
        const char* name;
        std::uint32_t width, height, frames;
        bool sound;
        const char* title;
        const char* subtitle;
        float flight; // the flight's first frame
    };
    const SVideoFile files[] = {
        {"Data\\Video\\logo0.bik", 800, 600, 30, true, "ТАРВОКС ІІ", "Пример мира", 0.0f},
        {"Data\\Video\\logo1.bik", 800, 600, 8, false, "Долина у озера", "Торговый зал, гараж, склад, тоннель", 20.0f},
        {"Data\\Video\\logo2.bik", 800, 600, 8, false, "Пилоты и кланы", "Торгуйте, сражайтесь, стройте", 40.0f},
        {"Data\\Video\\logo3.bik", 800, 600, 8, false, "ТАРВОКС ІІ", nullptr, 60.0f},
        {"Data\\Video\\menu.bik", 421, 407, 30, false, "ТАРВОКС ІІ", nullptr, 0.0f},
    };
    for (const SVideoFile& v : files)
    {
        const bool menu = v.width < 800;
        plat::video::SVideoWriteParams params;
        params.width = v.width;
        params.height = v.height;
        params.frames = v.frames;
        params.framesPerSecond = 15;
        params.withSound = v.sound;
        params.picture = [&](std::uint32_t frame, std::uint32_t* pixels)
        {
            const float f = v.flight + float(frame - 1) * (menu ? 1.0f : 0.5f);
            float x = 0, y = 0, z = 0, yaw = 0;
            FlightCamera(valley, f, &x, &y, &z, &yaw);
            valley.Render(pixels, int(v.width), int(v.height), x, y, z, yaw, 0.45f);
            std::vector<std::uint32_t> picture(pixels, pixels + std::size_t(v.width) * v.height);
            if (menu)
                menuTitle.Paint(picture, int(v.width), 12, 10, v.title, 0xFFFFE8A0u, 0xC0000000u);
            else
            {
                // The first logo comes out of the dark.
                if (v.sound) Fade(picture.data(), picture.size(), 1.0f - float(frame) / 12.0f);
                PaintTitle(picture, int(v.width), int(v.height), title, subtitle, v.title, v.subtitle,
                           0xFFFFE8A0u);
            }
            std::copy(picture.begin(), picture.end(), pixels);
        };
        std::string error;
        const std::string path = root + "\\" + v.name;
        if (!plat::video::WriteTestVideo(path.c_str(), params, &error))
        {
            std::fprintf(stderr, "mksample: %s: %s\n", path.c_str(), error.c_str());
            return false;
        }
    }
    return true;
}

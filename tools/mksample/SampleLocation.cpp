#include "tools/mksample/SampleLocation.h"

#include "foundation/Random.h"
#include "location/Environment.h"
#include "tools/mksample/SampleNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// The valley's sheet, its heights a side (4 cells), and where it lies on
// the map: its south-west corner's vertex column and, turned over, the
// row of its north edge.
constexpr int kSize = kSampleValleyCells * 64 + 1;
constexpr int kSide = kSampleMapQuads + 1;
constexpr int kCells = kSampleMapQuads / 64;
constexpr int kCorner = kSampleValleyCell * 64;
constexpr std::uint32_t kSeed = 20261;

// Smooth value noise: lattice values every `spacing` vertices, drawn in row
// order from one seeded generator, blended with a smoothstep.
void AddNoise(std::vector<float>& heights, int spacing, float amplitude, std::uint32_t seed)
{
    const int n = kSize / spacing + 2;
    CRandom random(seed);
    std::vector<float> lattice(std::size_t(n * n));
    for (float& v : lattice)
        v = random.Random(1.0f);
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const int lx = x / spacing, ly = y / spacing;
            const float fx = smooth(float(x % spacing) / float(spacing));
            const float fy = smooth(float(y % spacing) / float(spacing));
            const auto at = [&](int i, int j) { return lattice[std::size_t(j * n + i)]; };
            const float top = at(lx, ly) + (at(lx + 1, ly) - at(lx, ly)) * fx;
            const float bottom = at(lx, ly + 1) + (at(lx + 1, ly + 1) - at(lx, ly + 1)) * fx;
            heights[std::size_t(y * kSize + x)] += amplitude * (top + (bottom - top) * fy);
        }
    }
}

// One look of the sample sky: its colours, two drifting cloud layers
// (grey and dense in the rain), the sun's or the moon's disc and the orange
// haze over the horizon at dawn and dusk (SampleSky.cpp has the textures).
SEnvRecord MakeRecord(const char* name, bool night, std::uint32_t sky, std::uint32_t fog, std::uint32_t sun,
                      std::uint32_t ambient, std::uint32_t weather)
{
    SEnvRecord record{};
    std::snprintf(record.text, sizeof(record.text), "%s", name);
    record.night = night ? 1 : 0;
    record.skyColor = sky;
    record.skyColorDawn = 0xFFD08050;
    record.fogToSun = fog;
    record.fogFromSun = BlendColorRGB(fog, 0xFF000000, 0.7f);
    // At dawn and dusk the haze takes the low sun's colours, amber towards
    // it and dusky away from it: the day's pale blue haze turned the far
    // hills into a flat pale band under the orange sky.
    record.fogToSunDawn = weather ? 0xFFA89890 : 0xFFE0A070;
    record.fogFromSunDawn = BlendColorRGB(record.fogToSunDawn, 0xFF403050, 0.5f);
    record.fogMode = 2;
    record.fogDensity = weather ? 0.0012f : 0.0006f;
    const char* clouds = weather ? "TEX_SKY_RAIN_CLOUDS" : "TEX_SKY_CLOUDS";
    std::snprintf(record.cloud1, sizeof record.cloud1, "%s", clouds);
    std::snprintf(record.cloud2, sizeof record.cloud2, "%s", clouds);
    record.cloudScale1 = 0.35f;
    record.cloudScale2 = 0.6f;
    record.cloudScroll1[0] = 0.004f;
    record.cloudScroll1[1] = 0.002f;
    record.cloudScroll2[0] = 0.007f;
    record.cloudScroll2[1] = -0.001f;
    std::snprintf(record.sun, sizeof record.sun, "%s", night || weather ? "" : "TEX_SKY_SUN");
    std::snprintf(record.moon, sizeof record.moon, "%s", night ? "TEX_SKY_MOON" : "");
    // The band over the horizon carries a faint haze of the record's own
    // over the main hours (a strong one would pale the whole sky) and the
    // orange haze at dawn and dusk. Every record has both: without a main
    // one the band is not drawn from 18:00 to 20:00 and appears whole at
    // 20:00, where the blend from the main haze to the dusk one begins.
    std::snprintf(record.sky, sizeof record.sky, "%s",
                  night ? "TEX_SKY_GLOW_NIGHT" : (weather ? "TEX_SKY_GLOW_RAIN" : "TEX_SKY_GLOW_DAY"));
    std::snprintf(record.skyDawn, sizeof record.skyDawn, "%s", "TEX_SKY_GLOW_DAWN");
    record.ambient = ambient;
    record.sunColor = sun;
    record.moonColor = night ? 0xFF404860 : 0;
    record.weight = 1.0f;
    record.wind[0] = weather ? 20.0f : 5.0f;
    record.weather = weather;
    record.weatherIntensity = weather ? 0.1f : 0.0f;
    return record;
}

// Lays every road link on a straight ramp half a unit under the line
// between the two nodes' ground heights: the hills it crosses are cut down
// to it and the hollows filled up to it, for 15 units either side of the
// link (wider than the 10-unit band the engine draws along a link, which
// the road's nodes keep under this surface, SampleWorld.cpp); beyond, the
// cut's sides rise and the fill's banks fall at a bank slope into the
// land.
void CutRoads(std::vector<float>& heights)
{
    const std::vector<SSampleRoadNode> nodes = SampleRoadGrid();
    const std::vector<float> uncut = heights;
    const auto uncutGround = [&uncut](float x, float y)
    { return uncut[std::size_t(int(y * 0.1f + 0.5f) * kSize + int(x * 0.1f + 0.5f))]; };
    constexpr float kFlat = 15.0f, kBank = 0.6f, kReach = 60.0f, kBelow = 0.5f;
    for (const SSampleRoadNode& a : nodes)
    {
        for (const std::int32_t id : a.links)
        {
            const SSampleRoadNode& b = nodes[std::size_t(id - nodes.front().id)];
            const float za = uncutGround(a.x, a.y), zb = uncutGround(b.x, b.y);
            const float dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            const int x0 = int((std::min(a.x, b.x) - kReach) * 0.1f),
                      x1 = int((std::max(a.x, b.x) + kReach) * 0.1f) + 1;
            const int y0 = int((std::min(a.y, b.y) - kReach) * 0.1f),
                      y1 = int((std::max(a.y, b.y) + kReach) * 0.1f) + 1;
            for (int j = std::max(0, y0); j <= std::min(kSize - 1, y1); ++j)
            {
                for (int i = std::max(0, x0); i <= std::min(kSize - 1, x1); ++i)
                {
                    const float px = float(i) * 10.0f, py = float(j) * 10.0f;
                    const float t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0f, 1.0f);
                    const float ex = a.x + dx * t - px, ey = a.y + dy * t - py;
                    const float e = std::sqrt(ex * ex + ey * ey);
                    if (e > kReach) continue;
                    float& h = heights[std::size_t(j * kSize + i)];
                    const float road = za + (zb - za) * t - kBelow, bank = std::max(0.0f, e - kFlat) * kBank;
                    h = std::clamp(h, road - bank, road + bank);
                }
            }
        }
    }
}
// The lake's middle and radius on the sheet, in vertices.
constexpr float kLakeX = 170.0f, kLakeY = 90.0f, kLakeRadius = 28.0f;

// The sheet's height nearest a sheet point (10 units a vertex).
float SheetHeightAt(const std::vector<float>& heights, float x, float y)
{
    return heights[std::size_t(int(y * 0.1f + 0.5f) * kSize + int(x * 0.1f + 0.5f))];
}

// Levels the ground under a building and its square to the height at its
// centre, where the building stands, easing back into the hills beyond: on
// a slope the ground before the door rose above the doorway, and a glider
// hovering there flew over the door's zone, so the door never opened.
void FlattenPad(std::vector<float>& heights, float cx, float cy, float ease = 40.0f)
{
    const float pad = SheetHeightAt(heights, cx, cy);
    constexpr float kHalfWidth = 60.0f, kBack = 40.0f, kFront = 110.0f;
    for (int j = 0; j < kSize; ++j)
    {
        for (int i = 0; i < kSize; ++i)
        {
            const float px = float(i) * 10.0f, py = float(j) * 10.0f;
            const float ox = std::max(0.0f, std::fabs(px - cx) - kHalfWidth);
            const float oy = std::max({0.0f, py - (cy + kBack), (cy - kFront) - py});
            const float out = std::hypot(ox, oy);
            if (out >= ease) continue;
            float& h = heights[std::size_t(j * kSize + i)];
            h = pad + (h - pad) * (out / ease);
        }
    }
}

// Levels the ground across the way from the new game's start to the hall's
// door, easing back into the land beyond, so that a glider flown there with
// W alone holds its line: the start lies on the valley's western slope, and
// across a slope a glider slides down it and its grip turns it downhill.
// Along the way the ground keeps the start's height for a glider's rest and
// falls smoothly to the door's: a way cut level at the door's height left a
// wall of 27 units behind the start, off which a glider flown away from the
// hall was thrown into the air.
void FlattenLane(std::vector<float>& heights, float ax, float ay, float bx, float by)
{
    const float from = SheetHeightAt(heights, ax, ay), to = SheetHeightAt(heights, bx, by);
    constexpr float kHalfWidth = 40.0f, kEase = 60.0f, kRest = 50.0f;
    const float dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy, length = std::sqrt(length2);
    for (int j = 0; j < kSize; ++j)
    {
        for (int i = 0; i < kSize; ++i)
        {
            const float px = float(i) * 10.0f, py = float(j) * 10.0f;
            const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f);
            const float out = std::hypot(ax + dx * t - px, ay + dy * t - py) - kHalfWidth;
            if (out >= kEase) continue;
            const float u = std::clamp((t * length - kRest) / (length - kRest), 0.0f, 1.0f);
            const float level = from + (to - from) * u * u * (3.0f - 2.0f * u);
            float& h = heights[std::size_t(j * kSize + i)];
            h = level + (h - level) * std::max(0.0f, out / kEase);
        }
    }
}

// The hills round the valley: one cell of land (65 x 65 heights) whose
// opposite edges are equal, from noises that repeat over the cell, in
// kShapes shapes that differ only inside it (from 4 vertices in from each
// edge), so that any two meet without a seam and even the normals along
// their edges agree: the writer keeps one block of each shape.
constexpr int kShapes = 4;
std::vector<std::vector<float>> HillShapes()
{
    const CTileNoise broad(2, kSeed + 3), mid(4, kSeed + 4);
    const auto smooth = [](float t)
    {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    const auto inside = [&](int v) { return smooth(float(v - 3) / 12.0f) * smooth(float(61 - v) / 12.0f); };
    std::vector<std::vector<float>> shapes(kShapes,
                                           std::vector<float>(std::size_t(kCellVertices * kCellVertices)));
    for (int s = 0; s < kShapes; ++s)
    {
        const CTileNoise own(4, kSeed + 10 + std::uint32_t(s));
        for (int r = 0; r < kCellVertices; ++r)
            for (int c = 0; c < kCellVertices; ++c)
            {
                const float x = float(c) / 64.0f, y = float(r) / 64.0f;
                float h = 40.0f + 110.0f * broad.At(x * 2.0f, y * 2.0f) + 30.0f * mid.At(x * 4.0f, y * 4.0f);
                if (s > 0) h += 70.0f * (own.At(x * 4.0f, y * 4.0f) - 0.5f) * inside(c) * inside(r);
                shapes[std::size_t(s)][std::size_t(r * kCellVertices + c)] = h;
            }
    }
    return shapes;
}

// The shape of each cell of the map, row by row: a seeded draw, the first
// shape on the map's outer ring (where the edge's normals differ from the
// inner cells' anyway, one more block for each side).
std::vector<int> CellShapes()
{
    CRandom random(kSeed + 5);
    std::vector<int> shapes(std::size_t(kCells * kCells));
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
        {
            const int drawn = random.RandomInt(kShapes);
            const bool ring = x == 0 || y == 0 || x == kCells - 1 || y == kCells - 1;
            shapes[std::size_t(y * kCells + x)] = ring ? 0 : drawn;
        }
    return shapes;
}

// The map vertex of sheet vertex (i, j): the sheet's rows run north.
std::size_t MapIndex(int i, int j)
{
    return std::size_t(kCorner + kSize - 1 - j) * kSide + std::size_t(kCorner + i);
}

// The valley's sheet, x east and y north in vertices: the seeded hills
// (easing within 28 vertices of its edges into the hills of the map round
// it, which they meet exactly on their outer 4 rows), the lake's bowl, the
// buildings' pads and the roads. `around` holds the map's hills; the lake's
// level comes back in *level.
std::vector<float> ValleySheet(const std::vector<float>& around, float* level)
{
    std::vector<float> heights(std::size_t(kSize * kSize), 40.0f);
    AddNoise(heights, 64, 120.0f, kSeed);
    AddNoise(heights, 16, 25.0f, kSeed + 1);
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i)
        {
            const int edge = std::min({i, j, kSize - 1 - i, kSize - 1 - j});
            const float t = std::clamp(float(edge - 3) / 25.0f, 0.0f, 1.0f), w = t * t * (3.0f - 2.0f * t);
            const float hill = around[MapIndex(i, j)];
            float& h = heights[std::size_t(j * kSize + i)];
            h = hill + (h - hill) * w;
        }

    // A bowl carved into the hills, filled up to two units under its rim.
    float rim = 1e30f;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const float d = std::hypot(float(x) - kLakeX, float(y) - kLakeY) / kLakeRadius;
            float& h = heights[std::size_t(y * kSize + x)];
            if (d < 1.0f) h -= 60.0f * (1.0f - d * d);
            if (d >= 1.0f && d < 1.05f) rim = std::min(rim, h);
        }
    }
    *level = rim - 2.0f;
    FlattenPad(heights, kSampleDepotX, kSampleDepotY);
    FlattenPad(heights, kSampleTunnelX, kSampleTunnelY);
    // The garage stands at the foot of a hill that rose 28 over its floor
    // 60 before the door: a glider hovering up the slope came to the
    // door above the doorway. The hill eases down over 120 units, so that
    // the cut into it is no pit (seen from afar, the far hills showed
    // through a steep one).
    FlattenPad(heights, kSampleGarageX, kSampleGarageY, 120.0f);
    FlattenLane(heights, kSampleStartX, kSampleStartY, kSampleHallDoorX, kSampleHallDoorY);
    CutRoads(heights);
    return heights;
}

bool NearRoad(const std::vector<SSampleRoadNode>& roads, float px, float py)
{
    for (const SSampleRoadNode& a : roads)
        for (const std::int32_t id : a.links)
        {
            const SSampleRoadNode& b = roads[std::size_t(id - roads.front().id)];
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float t = std::clamp(((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            if (std::hypot(a.x + dx * t - px, a.y + dy * t - py) < 12.0f) return true;
        }
    return false;
}

// The land types: shore round the lake, sand along the roads and on the
// squares before the hall and the depot, rock where the ground is steep
// (a little noise in the limit, so that the edge is not a contour line;
// the noise repeats cell by cell as the hills do), grass on the rest.
std::vector<std::uint16_t> LandTypes(const std::vector<float>& heights)
{
    const std::vector<SSampleRoadNode> roads = SampleRoadGrid();
    const float squares[2][2] = {{1130.0f, 1390.0f}, {kSampleDepotX, kSampleDepotY - 60.0f}};
    const CTileNoise roughness(4, kSeed + 2);
    std::vector<float> rough(64 * 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            rough[std::size_t(r * 64 + c)] = 0.3f * roughness.At(float(c) / 16.0f, float(r) / 16.0f);
    std::vector<std::uint16_t> lands(heights.size());
    const auto h = [&](int i, int j)
    {
        return heights[std::size_t(std::clamp(j, 0, kSide - 1)) * kSide +
                       std::size_t(std::clamp(i, 0, kSide - 1))];
    };
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const float slope = std::hypot(h(x + 1, y) - h(x - 1, y), h(x, y + 1) - h(x, y - 1)) / 20.0f;
            std::uint16_t land = slope > 0.45f + rough[std::size_t((y % 64) * 64 + x % 64)]
                                     ? kSampleLandRock
                                     : kSampleLandGrass;
            // On the valley's sheet, away from its edge (where its land
            // meets the hills' cell for cell).
            const int i = x - kCorner, j = kCorner + kSize - 1 - y;
            if (i > 4 && j > 4 && i < kSize - 5 && j < kSize - 5)
            {
                const float px = float(i) * 10.0f, py = float(j) * 10.0f;
                bool square = false;
                for (const auto& s : squares)
                    square = square || (std::fabs(px - s[0]) < 45.0f && std::fabs(py - s[1]) < 40.0f);
                if (square || NearRoad(roads, px, py)) land = kSampleLandSand;
                if (std::hypot(float(i) - kLakeX, float(j) - kLakeY) / kLakeRadius < 1.1f)
                    land = kSampleLandShore;
            }
            lands[std::size_t(y) * kSide + std::size_t(x)] = land;
        }
    }
    return lands;
}

// The shade of the valley for the sun at each hour of the environment's
// shadow table: a vertex from which the way towards the sun meets the ground
// is in shade (15), else lit (0), four bits an hour, the first hour lowest.
// The hills round the valley cast theirs into it; the valley's rim and the
// map beyond stay lit, so that the hills' cells keep sharing their blocks.
std::vector<std::uint32_t> ValleyShadows(const std::vector<float>& heights)
{
    std::vector<std::uint32_t> shadows(heights.size(), 0);
    const float top = *std::max_element(heights.begin(), heights.end());
    for (int k = 0; k < 8; ++k)
    {
        const CVector sun = CEnvironment::SunDirection(CEnvironment::kShadowHours[k]);
        for (int y = kCorner + 1; y < kCorner + kSize - 1; ++y)
        {
            for (int x = kCorner + 1; x < kCorner + kSize - 1; ++x)
            {
                const std::size_t at = std::size_t(y) * kSide + std::size_t(x);
                const CVector from{float(x) * 10.0f, float(y) * 10.0f, heights[at] + 1.0f};
                // Quad by quad at first, then in steps 10 % longer each.
                float t = 0.0f, step = 10.0f;
                for (;;)
                {
                    t += step;
                    step *= 1.1f;
                    const CVector p = from + sun * t;
                    const int i = int(p.x * 0.1f + 0.5f), j = int(p.y * 0.1f + 0.5f);
                    if (p.z > top || i < 0 || j < 0 || i >= kSide || j >= kSide) break;
                    if (heights[std::size_t(j) * kSide + std::size_t(i)] > p.z)
                    {
                        shadows[at] |= 0xFu << (4 * k);
                        break;
                    }
                }
            }
        }
    }
    return shadows;
}

SMapSource BuildSampleLocation()
{
    SMapSource source;
    source.width = source.height = kSide;
    source.name = u"sample";
    source.horizonModel = "MOD_HORIZON";
    source.shareEqualBlocks = true;

    const std::vector<std::vector<float>> shapes = HillShapes();
    const std::vector<int> cellShapes = CellShapes();
    source.heights.resize(std::size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const int cx = std::min(x / 64, kCells - 1), cy = std::min(y / 64, kCells - 1);
            const std::vector<float>& shape = shapes[std::size_t(cellShapes[std::size_t(cy * kCells + cx)])];
            source.heights[std::size_t(y) * kSide + std::size_t(x)] =
                shape[std::size_t((y - cy * 64) * kCellVertices + (x - cx * 64))];
        }
    float level = 0.0f;
    const std::vector<float> sheet = ValleySheet(source.heights, &level);
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i)
            source.heights[MapIndex(i, j)] = sheet[std::size_t(j * kSize + i)];
    source.water.push_back(MakeWaterRecord(0x3060A0, level, "TEX_WATER_WAVES", "TEX_WATER_WAVES2"));
    source.landTypes = LandTypes(source.heights);
    source.shadows = ValleyShadows(source.heights);

    // Cells with a vertex under the water level carry the water record;
    // only the lake's vertices are wet (a hollow of the hills that lies in
    // a lake's cell stays dry).
    source.cellWater.assign(std::size_t(kCells * kCells), kNoWater);
    source.wetVertices.assign(source.heights.size(), 0);
    for (int j = 0; j < kSize; ++j)
    {
        for (int i = 0; i < kSize; ++i)
        {
            if (sheet[std::size_t(j * kSize + i)] >= level) continue;
            if (std::hypot(float(i) - kLakeX, float(j) - kLakeY) > kLakeRadius) continue;
            const std::size_t at = MapIndex(i, j);
            source.wetVertices[at] = 1;
            const int x = int(at % kSide), y = int(at / kSide);
            for (int cy = std::max(0, (y - 1) / 64); cy <= std::min(kCells - 1, y / 64); ++cy)
                for (int cx = std::max(0, (x - 1) / 64); cx <= std::min(kCells - 1, x / 64); ++cx)
                    source.cellWater[std::size_t(cy * kCells + cx)] = 0;
        }
    }

    SEnvSectionHeader header{};
    std::snprintf(header.horizonModel, sizeof(header.horizonModel), "MOD_HORIZON");
    header.upperLimit = 900.0f;
    header.deathHeight = -200.0f;
    source.environment = BuildEnvironmentSection(
        header, {
                    MakeRecord("day", false, 0xFF80B0E0, 0xFFB0C8E0, 0xFFFFF0D0, 0xFF505860, 0),
                    MakeRecord("night", true, 0xFF101830, 0xFF202838, 0xFF000000, 0xFF181C28, 0),
                    MakeRecord("rain", false, 0xFF707880, 0xFF808890, 0xFF909090, 0xFF505050, 1),
                });
    return source;
}
} // namespace

std::vector<SSampleRoadNode> SampleRoadGrid()
{
    std::vector<SSampleRoadNode> nodes;
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            SSampleRoadNode node{
                1100.0f + 200.0f * float(x), 1100.0f + 200.0f * float(y), 101 + y * 4 + x, {}};
            if (x < 3) node.links.push_back(node.id + 1);
            if (y < 2) node.links.push_back(node.id + 4);
            if (x == 1 && y == 1) node.links.push_back(node.id + 5);
            nodes.push_back(node);
        }
    }
    return nodes;
}

namespace
{
std::shared_ptr<const SMapSource>& HeldMap()
{
    static std::shared_ptr<const SMapSource> held;
    return held;
}
} // namespace

CSampleLocationHold::CSampleLocationHold() : m_bHolds(!HeldMap())
{
    if (m_bHolds) HeldMap() = std::make_shared<const SMapSource>(BuildSampleLocation());
}

CSampleLocationHold::~CSampleLocationHold()
{
    if (m_bHolds) HeldMap().reset();
}

std::shared_ptr<const SMapSource> SampleLocationMap()
{
    if (HeldMap()) return HeldMap();
    return std::make_shared<const SMapSource>(BuildSampleLocation());
}

SMapSource MakeSampleLocation()
{
    return HeldMap() ? *HeldMap() : BuildSampleLocation();
}

SMapSource MakeSampleValley()
{
    const std::shared_ptr<const SMapSource> held = SampleLocationMap();
    const SMapSource& map = *held;
    SMapSource valley;
    valley.width = valley.height = kSize;
    valley.name = map.name;
    valley.horizonModel = map.horizonModel;
    valley.water = map.water;
    valley.environment = map.environment;
    const std::size_t n = std::size_t(kSize) * kSize;
    valley.heights.resize(n);
    valley.landTypes.resize(n);
    valley.wetVertices.resize(n);
    valley.shadows.resize(n);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const std::size_t from = std::size_t(kCorner + y) * kSide + std::size_t(kCorner + x),
                              to = std::size_t(y * kSize + x);
            valley.heights[to] = map.heights[from];
            valley.landTypes[to] = map.landTypes[from];
            valley.wetVertices[to] = map.wetVertices[from];
            valley.shadows[to] = map.shadows[from];
        }
    for (int y = 0; y < kSampleValleyCells; ++y)
        for (int x = 0; x < kSampleValleyCells; ++x)
            valley.cellWater.push_back(
                map.cellWater[std::size_t((kSampleValleyCell + y) * kCells + kSampleValleyCell + x)]);
    return valley;
}

float SampleGround(const SMapSource& map, float x, float y)
{
    const int i = int(x * 0.1f + 0.5f), j = int(y * 0.1f + 0.5f);
    if (i < 0 || j < 0 || i >= map.width || j >= map.height || map.heights.empty()) return 0.0f;
    return map.heights[std::size_t(j) * std::size_t(map.width) + std::size_t(i)];
}

bool WriteSampleLocation(const std::string& root)
{
    const std::string path = root + "\\" + kSampleLocationMap;
    if (!WriteMapFile(path.c_str(), *SampleLocationMap()))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

SMapSource MakeTiledSampleLocation()
{
    const std::shared_ptr<const SMapSource> held = SampleLocationMap();
    const SMapSource& map = *held;
    SMapSource large;
    large.name = map.name;
    large.horizonModel = map.horizonModel;
    large.environment = map.environment;
    constexpr int side = 4097;
    large.heights.resize(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            large.heights[std::size_t(y) * side + x] = map.heights[std::size_t(y % 64) * kSide + x % 64];
    large.width = large.height = side;
    large.cellWater.assign(64 * 64, kNoWater);
    large.shareOneBlock = true;
    return large;
}

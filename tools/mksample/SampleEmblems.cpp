// The clans' emblems: the sixteen models the clan console offers
// ("MOD_ICO_01_USER" ... "MOD_ICO_31_USER"), each a badge of its own shape
// (a shield, a star, a ring, a diamond, a cross, a sun, a crescent,
// chevrons, a crown, crossed blades, a gear, a tower, a lightning bolt,
// wings, a pine, a trefoil), and their texture "TEX_EMBLEM", with their rows
// in "Текстуры" and "Модели".
//
// The interface draws an emblem as a picture tinted with its clan's colour
// (the target panel, the clan console, the map), so the badges are white
// with raised details in a light grey: the colour shows whole on the face
// and a shade darker on the details. They stand as the interface looks at
// its models: upright along z, their face towards +y, the camera a little
// above it, turning about z.
#include "tools/mksample/SampleEmblems.h"

#include "foundation/DataBase.h"
#include "graphics/ImageFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleMeshKit.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using P = SKitPoint;
constexpr float kPi = 3.14159265f;
constexpr const char* kTexture = "TEX_EMBLEM";
constexpr const char* kTextureFile = "Data\\Textures\\emblem.tm";
// The texture's left half is the face's white, its right half the details'
// grey.
constexpr SSwatch kFace{0.05f, 0.05f, 0.45f, 0.95f};
constexpr SSwatch kDetail{0.55f, 0.05f, 0.95f, 0.95f};
// The badge's back and face, and the face of a raised detail.
constexpr float kBack = -0.12f, kFront = 0.12f, kRaised = 0.22f;

// A point of the badge's face: x across, z up.
struct SFlat
{
    float x, z;
};

SFlat Polar(SFlat centre, float radius, float angle)
{
    return {centre.x + radius * std::cos(angle), centre.z + radius * std::sin(angle)};
}

class CBadge
{
public:
    // A convex quad given round its outline, from the back to the face (a
    // detail stands out of the face).
    void Quad(SFlat a, SFlat b, SFlat c, SFlat d, bool detail = false)
    {
        const float front = detail ? kRaised : kFront;
        const P corners[8] = {{a.x, kBack, a.z},  {b.x, kBack, b.z},  {c.x, kBack, c.z},  {d.x, kBack, d.z},
                              {a.x, front, a.z}, {b.x, front, b.z}, {c.x, front, c.z}, {d.x, front, d.z}};
        m_Kit.Block(corners, detail ? kDetail : kFace);
    }
    void Triangle(SFlat a, SFlat b, SFlat c, bool detail = false) { Quad(a, b, c, c, detail); }
    // A rectangle of the given width along the line from a to b.
    void Bar(SFlat a, SFlat b, float width, bool detail = false)
    {
        const float dx = b.x - a.x, dz = b.z - a.z, length = std::hypot(dx, dz);
        const float nx = -dz / length * width * 0.5f, nz = dx / length * width * 0.5f;
        Quad({a.x + nx, a.z + nz}, {a.x - nx, a.z - nz}, {b.x - nx, b.z - nz}, {b.x + nx, b.z + nz}, detail);
    }
    void Disc(SFlat centre, float radius, int sides, bool detail = false)
    {
        for (int i = 0; i < sides; ++i)
            Triangle(centre, Polar(centre, radius, 2.0f * kPi * float(i) / float(sides)),
                     Polar(centre, radius, 2.0f * kPi * float(i + 1) / float(sides)), detail);
    }
    // The band between two radii from angle `from` to `to`, its inner
    // radius given along the way (a ring, a crescent).
    void Band(SFlat centre, float outer, const std::function<float(float)>& inner, float from, float to, int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            const float a0 = from + (to - from) * float(i) / float(steps);
            const float a1 = from + (to - from) * float(i + 1) / float(steps);
            Quad(Polar(centre, outer, a0), Polar(centre, outer, a1), Polar(centre, inner(a1), a1),
                 Polar(centre, inner(a0), a0));
        }
    }
    // A star of `points` points, the first straight up.
    void Star(SFlat centre, float inner, float outer, int points, bool detail = false)
    {
        const float step = 2.0f * kPi / float(points);
        for (int i = 0; i < points; ++i)
        {
            const float a = kPi / 2.0f + step * float(i);
            Quad(centre, Polar(centre, inner, a - step / 2.0f), Polar(centre, outer, a),
                 Polar(centre, inner, a + step / 2.0f), detail);
        }
    }
    std::vector<SKitPart> Parts() const
    {
        std::vector<SKitPart> parts;
        parts.push_back(MakeDrawnPart("EMBLEM", kTexture, m_Kit));
        return parts;
    }

private:
    CMeshKit m_Kit;
};

// The mirror of a flat point across the vertical axis.
SFlat Mirror(SFlat p)
{
    return {-p.x, p.z};
}

void Shield(CBadge& b)
{
    b.Quad({-0.75f, 0.9f}, {0.75f, 0.9f}, {0.75f, -0.1f}, {-0.75f, -0.1f});
    b.Quad({-0.75f, -0.1f}, {0.75f, -0.1f}, {0.35f, -0.65f}, {-0.35f, -0.65f});
    b.Triangle({-0.35f, -0.65f}, {0.35f, -0.65f}, {0.0f, -1.0f});
    b.Bar({0.0f, 0.78f}, {0.0f, -0.75f}, 0.24f, true);
    b.Bar({-0.62f, 0.4f}, {0.62f, 0.4f}, 0.24f, true);
}

void FivePointStar(CBadge& b)
{
    b.Star({0.0f, -0.05f}, 0.42f, 1.0f, 5);
    b.Disc({0.0f, -0.05f}, 0.2f, 10, true);
}

void RingAndDot(CBadge& b)
{
    b.Band({0.0f, 0.0f}, 0.95f, [](float) { return 0.64f; }, 0.0f, 2.0f * kPi, 28);
    b.Disc({0.0f, 0.0f}, 0.3f, 14, true);
}

void Diamond(CBadge& b)
{
    b.Quad({0.0f, 1.0f}, {0.72f, 0.0f}, {0.0f, -1.0f}, {-0.72f, 0.0f});
    b.Quad({0.0f, 0.45f}, {0.32f, 0.0f}, {0.0f, -0.45f}, {-0.32f, 0.0f}, true);
}

// A cross whose arms widen to their ends.
void Cross(CBadge& b)
{
    for (int k = 0; k < 4; ++k)
    {
        const float a = kPi / 2.0f * float(k);
        const auto turn = [&](float x, float z) {
            return SFlat{x * std::cos(a) - z * std::sin(a), x * std::sin(a) + z * std::cos(a)};
        };
        b.Quad(turn(-0.2f, 0.2f), turn(0.2f, 0.2f), turn(0.42f, 1.0f), turn(-0.42f, 1.0f));
    }
    b.Quad({-0.2f, -0.2f}, {0.2f, -0.2f}, {0.2f, 0.2f}, {-0.2f, 0.2f});
    b.Disc({0.0f, 0.0f}, 0.16f, 10, true);
}

void Sun(CBadge& b)
{
    b.Disc({0.0f, 0.0f}, 0.52f, 18);
    for (int i = 0; i < 12; ++i)
    {
        const float a = 2.0f * kPi * float(i) / 12.0f;
        b.Triangle(Polar({0, 0}, 0.58f, a - 0.12f), Polar({0, 0}, 0.58f, a + 0.12f), Polar({0, 0}, 1.0f, a));
    }
    b.Disc({0.0f, 0.0f}, 0.3f, 14, true);
}

// A crescent open to the right, a small star in its arms.
void Crescent(CBadge& b)
{
    constexpr float kFrom = 0.3f * kPi, kTo = 1.7f * kPi;
    b.Band({0.0f, 0.0f}, 0.95f,
           [](float a) { return 0.95f - 0.5f * std::sin((a - kFrom) / (kTo - kFrom) * kPi) - 0.02f; }, kFrom, kTo,
           24);
    b.Star({0.3f, 0.0f}, 0.1f, 0.3f, 4, true);
}

void Chevrons(CBadge& b)
{
    for (const float z : {0.55f, -0.15f})
    {
        b.Bar({-0.9f, z - 0.75f}, {0.0f, z + 0.1f}, 0.32f);
        b.Bar({0.0f, z + 0.1f}, {0.9f, z - 0.75f}, 0.32f);
        b.Disc({0.0f, z}, 0.16f, 8);
    }
}

void Crown(CBadge& b)
{
    b.Quad({-0.8f, -0.75f}, {0.8f, -0.75f}, {0.8f, -0.35f}, {-0.8f, -0.35f});
    b.Triangle({-0.8f, -0.35f}, {-0.32f, -0.35f}, {-0.72f, 0.6f});
    b.Triangle({-0.3f, -0.35f}, {0.3f, -0.35f}, {0.0f, 0.85f});
    b.Triangle({0.32f, -0.35f}, {0.8f, -0.35f}, {0.72f, 0.6f});
    for (const SFlat tip : {SFlat{-0.72f, 0.62f}, SFlat{0.0f, 0.87f}, SFlat{0.72f, 0.62f}})
        b.Disc(tip, 0.13f, 10, true);
    b.Bar({-0.7f, -0.55f}, {0.7f, -0.55f}, 0.14f, true);
}

void CrossedBlades(CBadge& b)
{
    for (const float side : {1.0f, -1.0f})
    {
        const SFlat hilt{-0.78f * side, -0.85f}, tip{0.72f * side, 0.9f};
        b.Bar(hilt, tip, 0.18f);
        b.Triangle({0.64f * side, 0.78f}, {0.82f * side, 0.84f}, {0.86f * side, 1.02f});
        // The guard across the blade, near the hilt.
        const SFlat guard{-0.5f * side, -0.52f};
        b.Bar({guard.x - 0.2f, guard.z + 0.2f * side}, {guard.x + 0.2f, guard.z - 0.2f * side}, 0.12f, true);
    }
}

void Gear(CBadge& b)
{
    b.Disc({0.0f, 0.0f}, 0.66f, 16);
    for (int i = 0; i < 8; ++i)
    {
        const float a = 2.0f * kPi * float(i) / 8.0f;
        b.Bar(Polar({0, 0}, 0.55f, a), Polar({0, 0}, 0.98f, a), 0.3f);
    }
    b.Disc({0.0f, 0.0f}, 0.26f, 12, true);
}

void Tower(CBadge& b)
{
    b.Quad({-0.45f, -0.95f}, {0.45f, -0.95f}, {0.38f, 0.45f}, {-0.38f, 0.45f});
    b.Quad({-0.6f, 0.45f}, {0.6f, 0.45f}, {0.6f, 0.65f}, {-0.6f, 0.65f});
    for (const float x : {-0.45f, 0.0f, 0.45f})
        b.Quad({x - 0.15f, 0.65f}, {x + 0.15f, 0.65f}, {x + 0.15f, 0.95f}, {x - 0.15f, 0.95f});
    b.Quad({-0.16f, -0.95f}, {0.16f, -0.95f}, {0.16f, -0.5f}, {-0.16f, -0.5f}, true);
    b.Quad({-0.1f, 0.0f}, {0.1f, 0.0f}, {0.1f, 0.25f}, {-0.1f, 0.25f}, true);
}

void Lightning(CBadge& b)
{
    b.Quad({0.05f, 1.0f}, {0.6f, 1.0f}, {0.12f, 0.08f}, {-0.42f, 0.08f});
    b.Triangle({-0.02f, 0.18f}, {0.55f, 0.18f}, {-0.45f, -1.0f});
    b.Bar({-0.3f, 0.13f}, {0.3f, 0.13f}, 0.1f, true);
}

void Wings(CBadge& b)
{
    for (const bool left : {true, false})
    {
        const auto side = [&](SFlat p) { return left ? p : Mirror(p); };
        b.Quad(side({-0.15f, 0.3f}), side({-0.15f, -0.1f}), side({-0.72f, 0.0f}), side({-1.0f, 0.62f}));
        b.Quad(side({-0.15f, 0.0f}), side({-0.15f, -0.32f}), side({-0.55f, -0.38f}), side({-0.82f, 0.02f}));
        b.Quad(side({-0.15f, -0.22f}), side({-0.15f, -0.5f}), side({-0.38f, -0.66f}), side({-0.6f, -0.36f}));
    }
    b.Disc({0.0f, 0.0f}, 0.24f, 12, true);
}

void Pine(CBadge& b)
{
    b.Triangle({-0.8f, -0.45f}, {0.8f, -0.45f}, {0.0f, 0.2f});
    b.Triangle({-0.65f, -0.05f}, {0.65f, -0.05f}, {0.0f, 0.6f});
    b.Triangle({-0.45f, 0.35f}, {0.45f, 0.35f}, {0.0f, 1.0f});
    b.Quad({-0.15f, -1.0f}, {0.15f, -1.0f}, {0.15f, -0.45f}, {-0.15f, -0.45f}, true);
}

void Trefoil(CBadge& b)
{
    SFlat lobes[3];
    for (int i = 0; i < 3; ++i)
    {
        lobes[i] = Polar({0.0f, -0.05f}, 0.5f, kPi / 2.0f + 2.0f * kPi * float(i) / 3.0f);
        b.Disc(lobes[i], 0.4f, 16);
    }
    b.Triangle(lobes[0], lobes[1], lobes[2]);
    b.Disc({0.0f, -0.05f}, 0.17f, 10, true);
}

struct SEmblem
{
    const char* model;
    const char* file;
    void (*shape)(CBadge&);
};
// In the clan console's order.
const SEmblem kEmblems[] = {
    {"MOD_ICO_01_USER", "emblem_shield.mdl", Shield},    {"MOD_ICO_02_USER", "emblem_star.mdl", FivePointStar},
    {"MOD_ICO_05_USER", "emblem_ring.mdl", RingAndDot},  {"MOD_ICO_07_USER", "emblem_diamond.mdl", Diamond},
    {"MOD_ICO_10_USER", "emblem_cross.mdl", Cross},      {"MOD_ICO_12_USER", "emblem_sun.mdl", Sun},
    {"MOD_ICO_15_USER", "emblem_crescent.mdl", Crescent}, {"MOD_ICO_16_USER", "emblem_chevrons.mdl", Chevrons},
    {"MOD_ICO_19_USER", "emblem_crown.mdl", Crown},      {"MOD_ICO_20_USER", "emblem_blades.mdl", CrossedBlades},
    {"MOD_ICO_23_USER", "emblem_gear.mdl", Gear},        {"MOD_ICO_25", "emblem_tower.mdl", Tower},
    {"MOD_ICO_26", "emblem_lightning.mdl", Lightning},   {"MOD_ICO_28_USER", "emblem_wings.mdl", Wings},
    {"MOD_ICO_29_USER", "emblem_pine.mdl", Pine},        {"MOD_ICO_31_USER", "emblem_trefoil.mdl", Trefoil},
};

// 16 x 16: the face's white on the left, the details' light grey on the
// right, both plain (a grain stretched over a small detail's face read as
// hatching).
std::vector<std::uint32_t> EmblemTexture()
{
    std::vector<std::uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px[std::size_t(y * 16 + x)] = x < 8 ? 0xFFF4F4F4u : 0xFFB4B8BCu;
    return px;
}
} // namespace

bool WriteSampleEmblems(const std::string& root)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    const std::string texture = base + "\\" + kTextureFile;
    if (!WriteImageFile(texture.c_str(), MakeImageLevels(EmblemTexture(), 16, 16), false, kImageFormatX8R8G8B8))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", texture.c_str());
        return false;
    }
    for (const SEmblem& e : kEmblems)
    {
        CBadge badge;
        e.shape(badge);
        std::vector<SKitPart> parts = badge.Parts();
        const std::string path = base + "\\Data\\Models\\" + e.file;
        if (!WriteKitModel(path, parts))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    DataBase db;
    const std::string dbPath = base + "\\Data\\DB.dat";
    bool ok = db.OpenDatabase(dbPath.c_str(), false, false) &&
              db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str()) && db.Append(kTexture) &&
              db.SetField("Filename", kTextureFile) && db.SetField("Type", std::int32_t(0)) &&
              db.SetField("Color", std::int32_t(0)) && db.SetField("LOD", std::int32_t(0)) &&
              db.SetField("TEXTURETYPE", std::int32_t(0)) && db.Post();
    // Radius 0: the model manager measures each model at start.
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Модели").c_str());
    for (const SEmblem& e : kEmblems)
        ok = ok && db.Append(e.model) && db.SetField("Filename", (std::string("Data\\Models\\") + e.file).c_str()) &&
             db.SetField("Radius", 0.0f) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the emblems' texture and models to %s\n", dbPath.c_str());
        return false;
    }
    return true;
}

// mksample's models and their texture list: a textured box whose top lifts
// with a one-key animation and that carries an "FX" marker, written with the
// engine's own model writer (CModel::Save) and image writer (the box is the
// tests' plain model; nothing in the sample world draws it); the fights'
// models: the guns with their fire points, the muzzle flash, the engine's
// flame, the mine and the particle trails of rockets, splinters and the
// hover dust; and the records of "Текстуры" and "Модели" that point at them
// and at the sample's procedural models (the glider, the hall, the station
// and the machines, written by SampleProps.cpp).

#include "foundation/DataBase.h"
#include "graphics/ComplexObject.h"
#include "graphics/ImageFile.h"
#include "graphics/Mesh.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/ParticleSystem.h"
#include "graphics/TexShaderManager.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleMeshKit.h"
#include "tools/mksample/SamplePropSheet.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct SBoxVertex
{
    float p[3];
    float n[3];
    float uv[2];
};
static_assert(sizeof(SBoxVertex) == 32); // FVF 0x112

constexpr std::uint32_t kBoxFvf = 0x112;
constexpr std::uint32_t kTextureSize = 32;

// The two triangles of quad q, whose four vertices from 4 x q on run
// across its first row, then its second.
// The quad's corners 0-3 go (-, -), (+, -), (-, +), (+, +) along its two
// axes; `turned` winds its triangles the other way round.
void AddQuadIndices(CMesh& mesh, int q, bool turned = false)
{
    const std::uint16_t base = std::uint16_t(q * 4);
    const std::uint16_t first = std::uint16_t(base + (turned ? 2 : 1)), second = std::uint16_t(base + (turned ? 1 : 2));
    const std::uint16_t tri[6] = {base, first, second, second, first, std::uint16_t(base + 3)};
    std::memcpy(mesh.m_pIndices + q * 6, tri, sizeof tri);
}

// Quads given each by its middle, its two half axes and its normal, the
// whole picture on each: the crossed sheets of the flash and the flame.
void FillQuads(CMesh& mesh, const float (*quads)[4][3], int count)
{
    auto* v = reinterpret_cast<SBoxVertex*>(mesh.m_pVertices);
    for (int q = 0; q < count; ++q)
    {
        const auto& s = quads[q];
        for (int k = 0; k < 4; ++k)
        {
            const float a = (k % 2) ? 1.0f : -1.0f, b = (k / 2) ? 1.0f : -1.0f;
            SBoxVertex& out = v[q * 4 + k];
            for (int c = 0; c < 3; ++c)
            {
                out.p[c] = s[0][c] + a * s[1][c] + b * s[2][c];
                out.n[c] = s[3][c];
            }
            out.uv[0] = float(k % 2);
            out.uv[1] = float(k / 2);
        }
        AddQuadIndices(mesh, q);
    }
}

// A unit box around the origin, four vertices per face so that every face
// has its own normal and the whole texture; `lift` raises the top face.
std::unique_ptr<CMesh> MakeBox(float lift)
{
    auto mesh = std::make_unique<CMesh>(MESH_MEMORY_HEAP, kBoxFvf, 24, 1, 36);
    auto* v = reinterpret_cast<SBoxVertex*>(mesh->m_pVertices);
    static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        const float* n = kNormals[f];
        // Two axes across the face: the ones the normal does not point along.
        const int a = n[0] != 0 ? 1 : 0, b = n[2] != 0 ? 1 : 2;
        for (int k = 0; k < 4; ++k)
        {
            SBoxVertex& out = v[f * 4 + k];
            for (int c = 0; c < 3; ++c)
                out.p[c] = n[c] * 0.5f;
            out.p[a] = (k % 2) ? 0.5f : -0.5f;
            out.p[b] = (k / 2) ? 0.5f : -0.5f;
            if (out.p[2] > 0.0f) out.p[2] += lift;
            std::memcpy(out.n, n, sizeof out.n);
            out.uv[0] = float(k % 2);
            out.uv[1] = float(k / 2);
        }
        // Every face wound the same way seen from outside: the corners
        // run from axis a to axis b, which turns about the normal only
        // where a x b points along it (+x, -y, +z); the other three faces
        // were drawn from inside, so a box seen from one side showed the
        // far faces' insides (a gun on a glider seen from behind was a
        // thin green sliver).
        const int c = 3 - a - b;
        const float turn = ((b - a + 3) % 3 == 1 ? 1.0f : -1.0f) * n[c];
        AddQuadIndices(*mesh, f, turn < 0.0f);
    }
    return mesh;
}

// The marker: nine vertices on four points above the box: the origin holds
// three, forward (farthest), right and top two each.
std::unique_ptr<CMesh> MakeMarker()
{
    auto mesh = std::make_unique<CMesh>(MESH_MEMORY_HEAP, kBoxFvf, 9, 1, 9);
    auto* v = reinterpret_cast<SBoxVertex*>(mesh->m_pVertices);
    static const float kPoints[9][3] = {{0, 0, 0.5f},    {0, 0, 0.5f}, {0, 0, 0.5f},
                                        {0, 1, 0.5f},    {0, 1, 0.5f}, {0.5f, 0, 0.5f},
                                        {0.5f, 0, 0.5f}, {0, 0, 0.8f}, {0, 0, 0.8f}};
    for (int i = 0; i < 9; ++i)
    {
        v[i] = SBoxVertex{{kPoints[i][0], kPoints[i][1], kPoints[i][2]}, {0, 0, 1}, {0, 0}};
        mesh->m_pIndices[i] = std::uint16_t(i);
    }
    return mesh;
}

void SetWhiteMaterial(CModel& model, std::int32_t technique)
{
    float* m = reinterpret_cast<float*>(&model.m_Material);
    for (int c = 0; c < 16; ++c)
        m[c] = (c < 8) ? 1.0f : 0.0f; // diffuse and ambient white
    m[16] = 8.0f;
    model.m_iMaterial = 0;
    model.m_iTechnique = technique;
}

SModelFilePart Part(std::int32_t type, const char* name, const char* texture)
{
    SModelFilePart part{};
    part.type = type;
    std::snprintf(part.name, sizeof part.name, "%s", name);
    for (auto& slot : part.textures)
        std::snprintf(slot, sizeof slot, "%s", "_DEFAULT_");
    if (texture) std::snprintf(part.textures[0], sizeof part.textures[0], "%s", texture);
    // One shape for every distance: the part belongs to all four levels of
    // detail (the render groups 0 to 3).
    part.groupMask = 0xF;
    return part;
}

bool WriteBoxModel(const std::string& path)
{
    CModel box;
    box.m_bShared = false; // heap meshes only: no device here
    box.SetMesh(MakeBox(0.0f).release());
    SetWhiteMaterial(box, SHADER_NORMAL);
    std::unique_ptr<CMesh> lifted = MakeBox(0.5f);
    CMesh* keys[] = {lifted.get()};
    box.AddAnimation(3, "LIFT", keys);

    CModel marker;
    marker.m_bShared = false;
    marker.SetMesh(MakeMarker().release());
    SetWhiteMaterial(marker, SHADER_NORMAL);

    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    std::uint8_t header[kModelFileHeaderSize] = {};
    const std::int32_t parts = 2;
    std::memcpy(header, &parts, sizeof parts);
    const SModelFilePart boxPart = Part(0, "BOX", "TEX_BOX");
    const SModelFilePart markerPart = Part(1, "FX", nullptr);
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1 &&
              std::fwrite(&boxPart, sizeof boxPart, 1, file) == 1 && box.Save(file) &&
              std::fwrite(&markerPart, sizeof markerPart, 1, file) == 1 && marker.Save(file);
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// A checkerboard in two warm colours, so that the faces show their texture.
bool WriteBoxTexture(const std::string& path)
{
    std::vector<std::uint32_t> px(kTextureSize * kTextureSize);
    for (std::uint32_t y = 0; y < kTextureSize; ++y)
        for (std::uint32_t x = 0; x < kTextureSize; ++x)
            px[y * kTextureSize + x] = ((x / 8 + y / 8) % 2) ? 0xFFE0A040u : 0xFF804020u;
    return WriteImageFile(path.c_str(), MakeImageLevels(px, kTextureSize, kTextureSize), false,
                          kImageFormatX8R8G8B8);
}

std::string InRoot(const std::string& root, const char* path)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + path;
}

// A point marker part of a model file: its name and its point.
struct SPointMarker
{
    const char* name;
    SKitPoint at;
};

// A model file of one drawn part (its mesh, texture and technique) and its
// point markers.
bool WriteMarkedModel(const std::string& path, const char* partName, std::unique_ptr<CMesh> mesh,
                      const char* texture, std::int32_t technique, const std::vector<SPointMarker>& markers,
                      bool glows = false, std::int32_t frameGrid = 0)
{
    CModel body;
    body.m_bShared = false;
    body.SetMesh(mesh.release());
    SetWhiteMaterial(body, technique);
    if (glows)
    {
        float* m = reinterpret_cast<float*>(&body.m_Material);
        for (int c = 12; c < 16; ++c)
            m[c] = 1.0f; // emissive: the same in any light
    }
    body.m_iFrameGrid = frameGrid;
    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    std::uint8_t header[kModelFileHeaderSize] = {};
    const std::int32_t parts = 1 + std::int32_t(markers.size());
    std::memcpy(header, &parts, sizeof parts);
    // Of every level of detail (a glider's stun sphere, drawn at the
    // glider's level, shows at any distance).
    const SModelFilePart bodyPart = Part(0, partName, texture);
    bool ok = std::fwrite(header, sizeof header, 1, file) == 1 &&
              std::fwrite(&bodyPart, sizeof bodyPart, 1, file) == 1 && body.Save(file);
    for (const SPointMarker& m : markers)
    {
        CModel marker;
        marker.m_bShared = false;
        marker.SetMesh(MakePointMarker(m.at).release());
        SetWhiteMaterial(marker, SHADER_NORMAL);
        const SModelFilePart part = Part(1, m.name, nullptr);
        ok = ok && std::fwrite(&part, sizeof part, 1, file) == 1 && marker.Save(file);
    }
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// A box of the given size about the point c.
std::unique_ptr<CMesh> MakeBlock(const float size[3], const float c[3])
{
    std::unique_ptr<CMesh> box = MakeBox(0.0f);
    auto* v = reinterpret_cast<SBoxVertex*>(box->m_pVertices);
    for (std::int32_t i = 0; i < box->m_nVertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            v[i].p[k] = v[i].p[k] * size[k] + c[k];
    return box;
}

// The guns as the gliders carry them, hung from a pylon under a wing (the
// mount is the pylon's top, the model's origin; the hull is drawn four
// times its model's size, and so is the gun): a body, a barrel along z, its
// fire points "FX" and "FX1" at the muzzle and the "FIRE" part the firing
// moves. The kinds differ at a glance: the laser a long thin red barrel
// with a lens ring, the blaster a short thick barrel in two green coils,
// the rocket launcher a grey pod of four tubes, the cannon a long heavy
// barrel with a muzzle brake on an olive breech; the sample's own gun is the
// laser's shape in bare metal. The body wears the gun's own colour (its
// item texture), the metal parts the sample's model sheet.
struct SGunLook
{
    enum EShape
    {
        Laser,
        Blaster,
        Launcher,
        Cannon
    } shape;
    const char* texture; // the body's colour; null: bare metal
};

bool WriteGunModel(const std::string& path, const SGunLook& look)
{
    const SSwatch metal = PropSwatch(EProp::GunMetal), dark = PropSwatch(EProp::HullDark);
    const SSwatch whole{0.0f, 0.0f, 1.0f, 1.0f};
    const SSwatch paint = look.texture ? whole : metal;
    CMeshKit body, iron;
    // The pylon from the mount down to the body.
    iron.Box(SKitPoint{-0.02f, -0.05f, -0.06f}, SKitPoint{0.02f, 0.0f, 0.06f}, metal);
    SKitPoint fx{0.0f, -0.09f, 0.0f}, fx1 = fx;
    switch (look.shape)
    {
    case SGunLook::Laser:
        body.ColumnZ(SKitPoint{0.0f, -0.09f, -0.14f}, 0.045f, 0.045f, 0.26f, 8, paint, paint);
        iron.ColumnZ(SKitPoint{0.0f, -0.09f, 0.12f}, 0.02f, 0.016f, 0.3f, 6, metal, dark);
        body.ColumnZ(SKitPoint{0.0f, -0.09f, 0.38f}, 0.03f, 0.03f, 0.04f, 8, paint, dark);
        fx.z = fx1.z = 0.44f;
        break;
    case SGunLook::Blaster:
        body.Box(SKitPoint{-0.065f, -0.15f, -0.12f}, SKitPoint{0.065f, -0.04f, 0.1f}, paint);
        iron.ColumnZ(SKitPoint{0.0f, -0.095f, 0.1f}, 0.04f, 0.036f, 0.18f, 8, metal, dark);
        for (const float z : {0.13f, 0.19f})
            body.ColumnZ(SKitPoint{0.0f, -0.095f, z}, 0.055f, 0.055f, 0.025f, 8, paint, paint);
        fx = fx1 = SKitPoint{0.0f, -0.095f, 0.3f};
        break;
    case SGunLook::Launcher:
        body.Box(SKitPoint{-0.085f, -0.2f, -0.15f}, SKitPoint{0.085f, -0.04f, 0.18f}, paint);
        for (const float x : {0.04f, -0.04f})
            for (const float y : {-0.08f, -0.16f})
                iron.ColumnZ(SKitPoint{x, y, 0.18f}, 0.028f, 0.028f, 0.025f, 6, metal, dark);
        fx = SKitPoint{0.04f, -0.08f, 0.21f};
        fx1 = SKitPoint{-0.04f, -0.16f, 0.21f};
        break;
    case SGunLook::Cannon:
        body.Box(SKitPoint{-0.11f, -0.22f, -0.18f}, SKitPoint{0.11f, -0.02f, 0.08f}, paint);
        iron.ColumnZ(SKitPoint{0.0f, -0.12f, 0.08f}, 0.045f, 0.04f, 0.34f, 8, metal, dark);
        body.ColumnZ(SKitPoint{0.0f, -0.12f, 0.42f}, 0.075f, 0.075f, 0.07f, 8, paint, dark);
        fx = fx1 = SKitPoint{0.0f, -0.12f, 0.5f};
        break;
    }
    std::vector<SKitPart> parts;
    parts.push_back(look.texture ? MakeDrawnPart("BODY", look.texture, body) : PropPart("BODY", body));
    parts.push_back(PropPart("BARREL", iron));
    parts.push_back(MakeMarkerPart("FX", MakePointMarker(fx)));
    parts.push_back(MakeMarkerPart("FX1", MakePointMarker(fx1)));
    parts.push_back(MakeMarkerPart("FIRE", MakePointMarker(SKitPoint{0.0f, -0.09f, 0.0f})));
    return WriteKitModel(path, parts);
}

bool WriteGunModels(const std::string& dir)
{
    return WriteGunModel(dir + "\\gun.mdl", {SGunLook::Laser, nullptr}) &&
           WriteGunModel(dir + "\\gun_laser.mdl", {SGunLook::Laser, "TEX_ITEM_LASER"}) &&
           WriteGunModel(dir + "\\gun_blaster.mdl", {SGunLook::Blaster, "TEX_ITEM_BLASTER"}) &&
           WriteGunModel(dir + "\\gun_launcher.mdl", {SGunLook::Launcher, "TEX_ITEM_LAUNCHER"}) &&
           WriteGunModel(dir + "\\gun_cannon.mdl", {SGunLook::Cannon, "TEX_ITEM_CANNON"});
}

// The muzzle flash: three crossed squares, one across the muzzle and two
// along the shot, glowing with the flash's 2 x 2 frames.
std::unique_ptr<CMesh> MakeFlash()
{
    auto mesh = std::make_unique<CMesh>(MESH_MEMORY_HEAP, kBoxFvf, 12, 1, 18);
    // Each square: its middle, its two half axes, its normal.
    static const float kSquares[3][4][3] = {
        {{0, 0, 0}, {0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 1}},
        {{0, 0, 0.4f}, {0.15f, 0, 0}, {0, 0, 0.4f}, {0, 1, 0}},
        {{0, 0, 0.4f}, {0, 0.15f, 0}, {0, 0, 0.4f}, {1, 0, 0}},
    };
    FillQuads(*mesh, kSquares, 3);
    return mesh;
}

// One emitter of a trail: its picture and technique (24 alpha blended, 45
// added), how many particles a second it lays, how long they live, how fast
// and how widely they leave, their size at birth and at death, and whether
// they rise (a negative gravity: smoke drifts up as it spreads).
struct STrailEmitter
{
    const char* texture;
    std::int32_t technique;
    float rate, lifetime, speed, spread, sizeBirth, sizeDeath, rise;
    // Seconds before the first particle: a trail that starts at once lays
    // its first particles where it was launched.
    float delay = 0.0f;
};

// One emitter of a trail as a particle part named TRAIL<n>: quads of one
// soft picture, turned at random, that grow or shrink as they age and fade
// out.
SObjectPart TrailPart(const STrailEmitter& e, int n)
{
    SObjectPart trail;
    char name[16];
    std::snprintf(name, sizeof name, "TRAIL%d", n);
    trail.m_Record = Part(4, name, nullptr);
    auto particles = std::make_unique<CParticleViewer>();
    SParticleRender& r = particles->m_Render;
    r.kind = 1;
    std::snprintf(r.texture, sizeof r.texture, "%s", e.texture);
    r.technique = e.technique;
    r.sizeBirth = e.sizeBirth;
    r.sizeDeath = e.sizeDeath;
    r.randomAngle = 1;
    r.spin = 0.3f;
    SEmitterParams p = SEmitterParams::Defaults();
    p.maxParticles = 240;
    p.lifetime = e.lifetime;
    p.rate = e.rate;
    p.speed = e.speed;
    p.speedBase = 0.5f;
    p.spread = e.spread;
    p.startDelay = e.delay;
    if (e.rise != 0.0f)
    {
        p.gravity = -e.rise;
        p.gravityOn = 1;
    }
    particles->Init(p);
    trail.m_pParticles = std::move(particles);
    return trail;
}

bool SaveObject(const std::string& path, CComplexObject& object)
{
    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = object.Save(file);
    return std::fclose(file) == 0 && ok;
}

// A trail of particles (a complex object of one emitter a part) as missiles,
// splinters and the ground's dust carry them.
bool WriteTrailModel(const std::string& path, std::initializer_list<STrailEmitter> emitters)
{
    CComplexObject object;
    int n = 0;
    for (const STrailEmitter& e : emitters)
        object.m_Parts.push_back(TrailPart(e, n++));
    return SaveObject(path, object);
}

// The engine's flame: two crossed quads along y from the nozzle (y 0) to
// the tip, the flame's picture on both, base to tip.
std::unique_ptr<CMesh> MakeFlame()
{
    auto mesh = std::make_unique<CMesh>(MESH_MEMORY_HEAP, kBoxFvf, 8, 1, 12);
    // The glider draws it stretched: x six times, y six times back along
    // its hull, z one and a half times up; so it reaches about a quarter of
    // the hull's length behind the nozzle and is as wide as the nozzle.
    constexpr float kLength = 0.07f;
    // Each quad: its middle, its half axes across and along, its normal.
    static const float kQuads[2][4][3] = {
        {{0, kLength * 0.5f, 0}, {0.04f, 0, 0}, {0, kLength * 0.5f, 0}, {0, 0, 1}},
        {{0, kLength * 0.5f, 0}, {0, 0, 0.16f}, {0, kLength * 0.5f, 0}, {1, 0, 0}},
    };
    FillQuads(*mesh, kQuads, 2);
    return mesh;
}

// The engines' fire ("MOD_FX_ENGINE_FIRE"): the flame's crossed quads and
// sparks from the nozzle that rise and die within a third of a second. The
// glider draws the sparks in the flame's own space at each flame point,
// facing the camera.
bool WriteEngineFireModel(const std::string& path)
{
    CComplexObject object;
    SObjectPart flame;
    flame.m_Record = Part(0, "FLAME", "TEX_FX_ENGINE_FLAME");
    auto body = std::make_unique<CModel>();
    body->m_bShared = false;
    body->SetMesh(MakeFlame().release());
    SetWhiteMaterial(*body, SHADER_FIRE_ADD);
    float* m = reinterpret_cast<float*>(&body->m_Material);
    for (int c = 12; c < 16; ++c)
        m[c] = 1.0f; // emissive: the same in any light
    flame.m_pModel = std::move(body);
    object.m_Parts.push_back(std::move(flame));
    object.m_Parts.push_back(TrailPart({"TEX_FX_SPARK", 45, 30.0f, 0.3f, 0.4f, 1.2f, 0.03f, 0.01f, 0.0f}, 0));
    return SaveObject(path, object);
}

struct STextureRow
{
    const char* name;
    const char* file;
    std::int32_t type, textureType;
};

struct SModelRow
{
    const char* name;
    const char* file;
    float radius;
};

bool AddRecords(const std::string& root)
{
    const std::string path = InRoot(root, "Data\\DB.dat");
    DataBase db;
    if (!db.OpenDatabase(path.c_str(), false, false)) return false;
    // Paths relative to the game's directory, where the resource database
    // puts its data directory.
    static const STextureRow kTextures[] = {
        {"TEX_SAMPLECOLOR", "Data\\Textures\\sample_argb.tm", 0, 2},
        {"TEX_BOX", "Data\\Textures\\box.tm", 0, 0},
        {"TEX_SAMPLE_DXT5", "Data\\Textures\\sample_dxt5.tm", 0, 1},
        {"TEX_LAMP_SPOT", "Data\\Textures\\lamp_spot.tm", 0, 2},
        // The boundary fence's 4 x 4 animation frames.
        {"TEX_FX_BORDER", "Data\\Textures\\border.tm", 0, 2},
        // The glider's engine glow and its flare seen from afar.
        {"TEX_GL_FIRE_GLOW", "Data\\Textures\\glow.tm", 0, 2},
        {"TEX_FIRE_GLOW2", "Data\\Textures\\glow.tm", 0, 2},
        // The lake's two ripple layers.
        {"TEX_WATER_WAVES", "Data\\Textures\\water.tm", 0, 2},
        {"TEX_WATER_WAVES2", "Data\\Textures\\water2.tm", 0, 2},
        // Fights: explosions (a 4 x 4 fireball), sparks, smoke (4 x 4
        // puffs, also the hover dust), scorch marks, muzzle flashes (2 x 2),
        // shock shells, and the red glow of a triggered mine.
        {"TEX_FX_FIREBALL", "Data\\Textures\\fireball.tm", 0, 2},
        {"TEX_FX_SPARK", "Data\\Textures\\spark.tm", 0, 2},
        {"TEX_FX_ROCKET_SMOKE", "Data\\Textures\\smoke.tm", 0, 2},
        {"TEX_FX_WATER_DUST", "Data\\Textures\\smoke.tm", 0, 2},
        {"TEX_FX_SCORCH", "Data\\Textures\\scorch.tm", 0, 2},
        {"TEX_FX_FLASH", "Data\\Textures\\flash.tm", 0, 2},
        // The light guns' shot ribbon (4 frames along it).
        {"TEX_FX_SHOT", "Data\\Textures\\shot.tm", 0, 2},
        {"TEX_FX_SHOCK", "Data\\Textures\\shock.tm", 0, 2},
        {"TEX_FX_THING_GLOW_MECH", "Data\\Textures\\spark.tm", 0, 2},
        // The soft pictures drawn whole: the trails' smoke and fire, dust
        // and spray thrown up by explosions, the plasma clot and its trace,
        // the energy sphere and the engine's flame.
        {"TEX_FX_TRAIL_SMOKE", "Data\\Textures\\trail_smoke.tm", 0, 2},
        {"TEX_FX_TRAIL_FIRE", "Data\\Textures\\trail_fire.tm", 0, 2},
        {"TEX_FX_DUST", "Data\\Textures\\dust.tm", 0, 2},
        {"TEX_FX_SPRAY", "Data\\Textures\\spray.tm", 0, 2},
        {"TEX_FX_PLASMA", "Data\\Textures\\plasma.tm", 0, 2},
        {"TEX_FX_PLASMA_TRACE", "Data\\Textures\\plasma_trace.tm", 0, 2},
        {"TEX_FX_SPHERE", "Data\\Textures\\energy_sphere.tm", 0, 2},
        {"TEX_FX_ENGINE_FLAME", "Data\\Textures\\engine_flame.tm", 0, 2},
    };
    // MOD_BOX has radius 0: the model manager measures it at start.
    static const SModelRow kModels[] = {
        {"MOD_BOX", "Data\\Models\\box.mdl", 0.0f},
        {"MOD_HALL", "Data\\Models\\hall.mdl", 0.0f},
        {"MOD_STATION", "Data\\Models\\station.mdl", 0.0f},
        // The self-acting machines' built-in kinds.
        {"MOD_TEH_OBSERVER", "Data\\Models\\drone.mdl", 0.0f},
        {"MOD_TEH_TRANSPORT", "Data\\Models\\capsule.mdl", 0.0f},
        {"MOD_RESCUER", "Data\\Models\\rescuer.mdl", 0.0f},
        // The glider's size is its collision box's: a glider is four times
        // its model's size across.
        {"MOD_GL_SAMPLE", "Data\\Models\\glider.mdl", 1.0f},
        {"MOD_GL_FIRE", "Data\\Models\\flame.mdl", 0.0f},
        {"MOD_FX_ENGINE_FIRE", "Data\\Models\\engine_fire.mdl", 0.0f},
        // Fights: the guns' model and muzzle flash, the mine, and the trails
        // of rockets, splinters and dropped things.
        {"MOD_GUN_SAMPLE", "Data\\Models\\gun.mdl", 0.0f},
        {"MOD_GUN_LASER", "Data\\Models\\gun_laser.mdl", 0.0f},
        {"MOD_GUN_BLASTER", "Data\\Models\\gun_blaster.mdl", 0.0f},
        {"MOD_GUN_LAUNCHER", "Data\\Models\\gun_launcher.mdl", 0.0f},
        {"MOD_GUN_CANNON", "Data\\Models\\gun_cannon.mdl", 0.0f},
        // The bracket a gun sits on, and the effects the engine names: the
        // rocket's flame, the pick-up's and the force field's flash.
        {"MOD_GUN_CORBEL", "Data\\Models\\gun_corbel.mdl", 0.0f},
        {"MOD_FX_ROCKET_FIRE", "Data\\Models\\flame.mdl", 0.0f},
        {"MOD_FX_PODBOR", "Data\\Models\\flash.mdl", 0.0f},
        {"MOD_FX_FORCE_3", "Data\\Models\\flash.mdl", 0.0f},
        {"MOD_FX_FLASH", "Data\\Models\\flash.mdl", 0.0f},
        {"MOD_MINE", "Data\\Models\\mine.mdl", 0.0f},
        {"MOD_FX_ROCKET_SMOKE", "Data\\Models\\rocket_trail.mdl", 0.0f},
        {"MOD_FX_SMALL_TAIL", "Data\\Models\\smoke_trail.mdl", 0.0f},
        {"MOD_FX_OBJECT_TAIL", "Data\\Models\\smoke_trail.mdl", 0.0f},
        {"MOD_FX_BIG_FIRE_TAIL", "Data\\Models\\fire_trail.mdl", 0.0f},
        {"MOD_FX_HIT_GROUND", "Data\\Models\\dust.mdl", 0.0f},
    };
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const STextureRow& t : kTextures)
        ok = ok && db.Append(t.name) && db.SetField("Filename", t.file) && db.SetField("Type", t.type) &&
             db.SetField("Color", std::int32_t(0)) && db.SetField("LOD", std::int32_t(0)) &&
             db.SetField("TEXTURETYPE", t.textureType) && db.Post();
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Модели").c_str());
    for (const SModelRow& m : kModels)
        ok = ok && db.Append(m.name) && db.SetField("Filename", m.file) && db.SetField("Radius", m.radius) &&
             db.Post();
    return db.CloseDatabase() && ok;
}
} // namespace

// Called after the database and the sample textures are written.
bool WriteSampleModels(const std::string& root)
{
    const std::string dir = root + "\\Data\\Models";
    const std::string model = dir + "\\box.mdl";
    const std::string texture = root + "\\Data\\Textures\\box.tm";
    if (!plat::CreateDirectory(dir.c_str()))
    {
        std::fprintf(stderr, "mksample: cannot create %s\n", dir.c_str());
        return false;
    }
    if (!WriteBoxTexture(texture))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", texture.c_str());
        return false;
    }
    if (!WriteBoxModel(model))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", model.c_str());
        return false;
    }
    static const float kMineSize[3] = {1.2f, 0.4f, 1.2f}, kMineCentre[3] = {0.0f, 0.2f, 0.0f};
    // The bracket a plain double gun's barrels hang on, drawn in each
    // barrel's place: a plate under the mount (the pylon's top, at the
    // wing's underside), above the barrel's body and within the wing's
    // chord. Across the mount it stood half inside the wing and out ahead
    // of it, so that a gun seen from behind showed a plate over the wing
    // apart from the barrel under it.
    static const float kCorbelSize[3] = {0.22f, 0.05f, 0.2f}, kCorbelCentre[3] = {0.0f, -0.025f, -0.05f};
    if (!WriteGunModels(dir) ||
        !WriteMarkedModel(dir + "\\flash.mdl", "FLASH", MakeFlash(), "TEX_FX_FLASH", SHADER_FIRE_ADD, {}, true,
                          2) ||
        !WriteMarkedModel(dir + "\\flame.mdl", "FLAME", MakeFlame(), "TEX_FX_ENGINE_FLAME", SHADER_FIRE_ADD, {},
                          true) ||
        !WriteEngineFireModel(dir + "\\engine_fire.mdl") ||
        !WriteMarkedModel(dir + "\\gun_corbel.mdl", "CORBEL", MakeBlock(kCorbelSize, kCorbelCentre),
                          "TEX_ITEM_LAUNCHER", SHADER_NORMAL, {}) ||
        !WriteMarkedModel(dir + "\\mine.mdl", "MINE", MakeBlock(kMineSize, kMineCentre), "TEX_ITEM_MINE",
                          SHADER_NORMAL, {}) ||
        // A rocket: a short flame at its tail, then smoke that spreads and
        // rises, both from 0.06 s out (9 units at the rocket's speed) and
        // thin enough to be looked along (50 and 45 a second): laid from
        // the launch on, and twice as thick, they stood at the launcher,
        // and a pilot looking from the cockpit saw the view blanked by a
        // white ball and then a grey one at every launch. A splinter's or
        // a dropped thing's thin smoke; a burning splinter's fire and its
        // smoke; the dust where a thing lands.
        !WriteTrailModel(dir + "\\rocket_trail.mdl",
                         {{"TEX_FX_TRAIL_FIRE", 45, 50.0f, 0.15f, 3.0f, 0.6f, 1.0f, 0.5f, 0.0f, 0.06f},
                          {"TEX_FX_TRAIL_SMOKE", 24, 45.0f, 1.6f, 2.0f, 1.2f, 1.6f, 5.0f, 2.0f, 0.06f}}) ||
        !WriteTrailModel(dir + "\\smoke_trail.mdl",
                         {{"TEX_FX_TRAIL_SMOKE", 24, 40.0f, 1.5f, 2.0f, 1.5f, 0.8f, 3.0f, 1.5f}}) ||
        !WriteTrailModel(dir + "\\fire_trail.mdl",
                         {{"TEX_FX_TRAIL_FIRE", 45, 50.0f, 0.5f, 3.0f, 1.0f, 1.2f, 0.3f, 0.0f},
                          {"TEX_FX_TRAIL_SMOKE", 24, 25.0f, 1.4f, 2.0f, 1.2f, 0.8f, 3.0f, 2.0f}}) ||
        !WriteTrailModel(dir + "\\dust.mdl", {{"TEX_FX_DUST", 24, 30.0f, 1.0f, 4.0f, 3.0f, 1.0f, 4.0f, 0.0f}}))
    {
        std::fprintf(stderr, "mksample: cannot write the fights' models in %s\n", dir.c_str());
        return false;
    }
    if (!AddRecords(root))
    {
        std::fprintf(stderr, "mksample: cannot add the texture and model records to Data\\DB.dat\n");
        return false;
    }
    return true;
}

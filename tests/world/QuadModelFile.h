// Model files for drawing tests. QuadModelFile: one 2 x 2 quad in the z = 0
// plane, lit by its material's ambient colour only (textured with the
// technique a look gives), the smallest model a drawing test can load. PartsModelFile: that quad followed by auxiliary
// parts (markers), each a mesh of one triangle spanning the box it is given,
// and particle parts "SMOKE" of the emitter's default parameters. A
// standing quad stands in the x-z plane, facing -y, on z = 0.
// WriteQuadModel: a quad of the test's own corners, written with the
// engine's complex-object writer, with what the plain file above lacks (its
// textures, the scale value of its material, an animation key).
#pragma once

#include "graphics/ComplexObject.h"
#include "graphics/Mesh.h"
#include "graphics/Model.h"
#include "graphics/ParticleSystem.h"
#include "foundation/MemStream.h"
#include "graphics/TexShaderManager.h"

#include "platform/File.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace worldtest
{
struct SMarkerPart
{
    const char* name;
    CVector lo, hi;
};

// The quad's look: its technique and up to two texture names (none: the
// material's white); the particle parts' quads of that texture and size
// (none: the emitter's default points without a texture).
struct SQuadLook
{
    std::int32_t technique = SHADER_ONLYMATERIAL;
    const char* textures[2] = {nullptr, nullptr};
    const char* particleTexture = nullptr;
    float particleSize = 0.0f;
    // The render groups (levels of detail) the quad belongs to; none: it is
    // drawn only where every group is asked for.
    std::uint32_t groups = 0;
};

inline std::string PartsModelFile(const std::vector<SMarkerPart>& markers, int particleParts = 0,
                                  bool standing = false, const SQuadLook& look = {})
{
    std::string file(kModelFileHeaderSize, '\0');
    const std::int32_t parts = 1 + std::int32_t(markers.size()) + particleParts;
    std::memcpy(file.data(), &parts, sizeof parts);
    auto put = [&](const void* p, std::size_t n) { file.append(static_cast<const char*>(p), n); };
    auto block = [&](const float(*vertices)[8], std::uint32_t count, const std::uint16_t* indices,
                     std::uint32_t indexCount, std::int32_t technique = SHADER_ONLYMATERIAL)
    {
        SModelBlockHeader h{};
        for (int c = 4; c < 8; ++c)
            h.material[c] = 1.0f; // ambient
        h.material[3] = 1.0f;
        h.techniqueId = technique;
        h.rotationSpeed = h.pingPongPeriod = 1.0f;
        put(&h, sizeof h);
        const SMeshFileHeader mh{0x112, count, indexCount};
        put(&mh, sizeof mh);
        put(vertices, sizeof(float[8]) * count);
        put(indices, 2 * indexCount);
    };
    SModelFilePart record{};
    std::snprintf(record.name, sizeof record.name, "QUAD");
    record.groupMask = look.groups;
    for (int t = 0; t < 2; ++t)
        if (look.textures[t]) std::snprintf(record.textures[t], sizeof record.textures[t], "%s", look.textures[t]);
    put(&record, sizeof record);
    float quad[4][8] = {{-1, 1, 0, 0, 0, -1, 0, 0},
                        {1, 1, 0, 0, 0, -1, 1, 0},
                        {-1, -1, 0, 0, 0, -1, 0, 1},
                        {1, -1, 0, 0, 0, -1, 1, 1}};
    if (standing)
        for (auto& v : quad)
        {
            v[2] = v[1] + 1.0f; // height
            v[1] = 0.0f;
            v[4] = -1.0f; // normal -y
            v[5] = 0.0f;
        }
    const std::uint16_t quadIndices[6] = {0, 1, 2, 2, 1, 3};
    block(quad, 4, quadIndices, 6, look.technique);
    for (const SMarkerPart& m : markers)
    {
        SModelFilePart marker{};
        marker.type = 1;
        std::snprintf(marker.name, sizeof marker.name, "%s", m.name);
        put(&marker, sizeof marker);
        const float triangle[3][8] = {{m.lo.x, m.lo.y, m.lo.z, 0, 0, 1, 0, 0},
                                      {m.hi.x, m.hi.y, m.hi.z, 0, 0, 1, 1, 0},
                                      {m.lo.x, m.hi.y, m.lo.z, 0, 0, 1, 0, 1}};
        const std::uint16_t indices[3] = {0, 1, 2};
        block(triangle, 3, indices, 3);
    }
    for (int i = 0; i < particleParts; ++i)
    {
        SModelFilePart smoke{};
        smoke.type = 4;
        std::snprintf(smoke.name, sizeof smoke.name, "SMOKE");
        put(&smoke, sizeof smoke);
        CParticleViewer viewer;
        if (look.particleTexture)
        {
            viewer.m_Render.kind = 1;
            std::snprintf(viewer.m_Render.texture, sizeof viewer.m_Render.texture, "%s", look.particleTexture);
            viewer.m_Render.sizeBirth = viewer.m_Render.sizeDeath = look.particleSize;
        }
        viewer.Init(SEmitterParams::Defaults());
        // The file form: a u32 size, then the stream form.
        CMemStream stream;
        viewer.SaveToStream(stream);
        const std::uint32_t size = stream.m_nPosition;
        put(&size, sizeof size);
        put(stream.m_pData, size);
    }
    return file;
}

inline std::string QuadModelFile(bool standing = false, const SQuadLook& look = {})
{
    return PartsModelFile({}, 0, standing, look);
}

struct SQuadModel
{
    // Position, normal and texture pair of each corner; the triangles are
    // 0-1-2 and 2-1-3.
    float vertices[4][8];
    const char* textures[3] = {nullptr, nullptr, nullptr};
    // The scale value stored with the material.
    float scale = 1.0f;
    // Lit by its own light, else by the ambient light only.
    bool emissive = false;
    // An animation key that moves the quad this far along x (0: none).
    float keyShift = 0.0f;
};

inline bool WriteQuadModel(const char* path, const SQuadModel& q)
{
    const auto mesh = [&](float shift)
    {
        auto m = std::make_unique<CMesh>(MESH_MEMORY_HEAP, 0x112u, 4, 1u, 6);
        float v[4][8];
        std::memcpy(v, q.vertices, sizeof v);
        for (auto& corner : v)
            corner[0] += shift;
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(m->m_pVertices, v, sizeof v);
        std::memcpy(m->m_pIndices, indices, sizeof indices);
        return m;
    };
    CComplexObject object;
    SObjectPart part;
    std::snprintf(part.m_Record.name, sizeof part.m_Record.name, "QUAD");
    for (int t = 0; t < 3; ++t)
        std::snprintf(part.m_Record.textures[t], sizeof part.m_Record.textures[t], "%s",
                      q.textures[t] ? q.textures[t] : "_DEFAULT_");
    part.m_Record.groupMask = 1;
    auto model = std::make_unique<CModel>();
    model->m_bShared = false;
    model->SetMesh(mesh(0.0f).release());
    (q.emissive ? model->m_Material.Emissive : model->m_Material.Ambient) = {1.0f, 1.0f, 1.0f, 1.0f};
    model->m_Material.Diffuse.a = 1.0f;
    model->m_iMaterial = 0;
    model->m_iTechnique = SHADER_ONLYMATERIAL;
    model->m_fExtraValue = q.scale;
    const std::unique_ptr<CMesh> key = mesh(q.keyShift);
    if (q.keyShift != 0.0f)
    {
        CMesh* keys[] = {key.get()};
        model->AddAnimation(3, "KEY", keys);
    }
    part.m_pModel = std::move(model);
    object.m_Parts.push_back(std::move(part));
    std::FILE* file = plat::FOpen(path, "wb");
    if (!file) return false;
    const bool ok = object.Save(file);
    return std::fclose(file) == 0 && ok;
}

} // namespace worldtest

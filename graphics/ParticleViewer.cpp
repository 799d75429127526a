// The viewer: render record, file forms, cloning and drawing.
#include "graphics/ParticleSystem.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/MemStream.h"
#include "foundation/PakFileSystem.h"
#include "foundation/Random.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "platform/d3d8/D3D8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{
// Vertex format flags handed to the quad store's Allocate; the point and quad vertex structs below
// must match them, 16 and 32 bytes a vertex.
constexpr std::uint32_t kFvfPoints = 0x42; // XYZ | DIFFUSE
constexpr std::uint32_t kFvfQuads = 0x242; // XYZ | DIFFUSE | TEX2
// Used when a record leaves technique at 0 (Init) and for every old-format record
// (LoadFromStream).
constexpr std::int32_t kDefaultTechnique = 24;
constexpr float kPi = 3.14159265358979f;

// One point-sprite vertex per particle, position and packed ARGB colour, written straight into the
// quad store's vertex memory by BuildPoints.
struct SPointVertex
{
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(SPointVertex) == 16);

// One quad corner; u and v pick the frame from the texture grid, and BuildQuads writes the second
// pair as zero.
struct SQuadVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v, u2, v2;
};
static_assert(sizeof(SQuadVertex) == 32);

// Render states take a DWORD, so a float size passes as its raw bit pattern, copied with memcpy
// rather than converted by a cast.
std::uint32_t FloatBits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Clamps alpha to 0..1 and puts it in the top byte over opaque white; e.g. 0.5 gives 127.5,
// truncated to 0x7F, so 0x7FFFFFFF.
std::uint32_t White(float alpha01)
{
    if (alpha01 < 0.0f) alpha01 = 0.0f;
    if (alpha01 > 1.0f) alpha01 = 1.0f;
    return (static_cast<std::uint32_t>(alpha01 * 255.0f) << 24) | 0x00FFFFFF;
}
} // namespace

CParticleViewer::CParticleViewer()
{
    // The render pointer starts at the viewer's own record; m_pOldRender stays null until an old
    // record loads.
    m_pRender = &m_Render;
}

CParticleViewer::~CParticleViewer() = default;

void CParticleViewer::Init(SEmitterParams params)
{
    XTRACE("CParticleViewer::Init");
    if (m_Render.technique == 0) m_Render.technique = kDefaultTechnique;
    // The store below is sized from m_Params as it stands after the base Init.
    CParticleEmitter::Init(params);
    const std::uint32_t max = m_Params.maxParticles;
    if (m_Render.kind == 0)
    {
        // Point sprites need one vertex per particle and no index list.
        m_Quads.Allocate(kFvfPoints, max, 0);
    }
    else
    {
        // Quads take four vertices and six indices (two triangles) per particle; the indices are
        // filled once here, so BuildQuads writes only vertices. Quad 1 gets 4,5,6,6,7,5.
        std::uint16_t* idx = m_Quads.Allocate(kFvfQuads, 4 * max, 6 * max);
        for (std::uint32_t q = 0; q < max; ++q)
        {
            const auto b = static_cast<std::uint16_t>(4 * q);
            std::uint16_t* i = idx + 6 * q;
            i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b + 2, i[4] = b + 3, i[5] = b + 1;
        }
    }
    // Allocate sets the capacities; the counts start at zero so nothing draws until a Build call
    // sets them.
    m_Quads.m_nVertexCount = m_Quads.m_nIndexCount = 0;
    // A texture name filling all 32 bytes has no terminator (a damaged
    // record): the name lookup would read on past the record.
    m_Render.texture[sizeof(m_Render.texture) - 1] = 0;
    // Without a texture manager the index stays -1 and Render draws nothing.
    m_iTexture = g_pTextureManager ? g_pTextureManager->FindName(m_Render.texture) : -1;
    // A grid of 0 frames across becomes 4, and an unset height copies the width, so a square grid
    // needs only framesAcross.
    if (m_Render.framesAcross == 0) m_Render.framesAcross = 4;
    if (m_Render.framesDown == 0) m_Render.framesDown = m_Render.framesAcross;
    // The model instance replaces these axes each frame through SetCameraVectors.
    SetCameraVectors(CVector{0.0f, 0.0f, 1.0f}, CVector{1.0f, 0.0f, 0.0f});
}

void CParticleViewer::Done()
{
    XTRACE("CParticleViewer::Done");
    // The base clears the simulation first; then the store is freed and both render records are
    // zeroed.
    CParticleEmitter::Done();
    m_Quads.Free();
    m_Render = SParticleRender();
    std::memset(m_OldRender, 0, sizeof(m_OldRender));
}

void CParticleViewer::SaveToStream(CMemStream& stream)
{
    XTRACE("CParticleViewer::SaveToStream");
    // The render record follows the emitter's part, the order LoadFromStream reads back.
    CParticleEmitter::SaveToStream(stream);
    stream.Write(&m_Render, sizeof(m_Render));
}

void CParticleViewer::LoadFromStream(CMemStream& stream, bool old)
{
    XTRACE("CParticleViewer::LoadFromStream");
    // Leaves the stream at the render record, whichever format the block had.
    ReadParams(stream, old);
    // Old records carry a 128-byte render part, new ones 132; the capacity check comes before
    // Read, so a short stream throws with the position reached.
    const std::uint32_t size = old ? kOldRenderSize : sizeof(SParticleRender);
    std::uint8_t record[sizeof(SParticleRender)] = {};
    if (stream.m_nCapacity - stream.m_nPosition < size || stream.Read(record, size) != size)
        throw std::runtime_error("particle system: render record cut short at byte " +
                                 std::to_string(stream.m_nPosition));
    SParticleRender r;
    if (old)
    {
        // The raw old record is kept for Clone; fields past the first 48 bytes keep
        // SParticleRender defaults, so framesDown is 0 and Init later copies framesAcross into it.
        std::memcpy(m_OldRender, record, kOldRenderSize);
        m_pOldRender = m_OldRender;
        std::memcpy(static_cast<void*>(&r), record, 48); // kind, texture, sizes, frames across
        r.technique = kDefaultTechnique;
    }
    else
    {
        std::memcpy(static_cast<void*>(&r), record, sizeof(r));
    }
    r.texture[sizeof(r.texture) - 1] = 0; // as in Init: no lookup past the record
    // Init is not called here; Load calls it after this returns.
    m_Render = r;
}

void CParticleViewer::Load(CPakStream& file)
{
    XTRACE("CParticleViewer::Load()");
    std::uint32_t size = 0;
    // The prefix counts the stream bytes that follow it.
    if (file.ReadBytes(&size, 4) != 4) throw std::runtime_error("particle system: size cut short");
    // The largest stream form has three effects; anything beyond is damage.
    constexpr std::uint32_t kLargest = sizeof(SEmitterParams) + 4 + 3 * 32 + sizeof(SParticleRender);
    // The largest new form is 488 + 4 + 96 + 132 = 720 bytes; a larger size other than exactly
    // 1012 is refused before any memory is allocated for it.
    if (size > kLargest && size != kOldRecordSize)
        throw std::runtime_error("particle system: record size " + std::to_string(size) + " out of range");
    CMemStream stream;
    stream.Allocate(size);
    if (file.ReadBytes(stream.m_pData, size) != size)
        throw std::runtime_error("particle system: record cut short");
    // Only a size of exactly 1012 is read as the old format; Init then sets up the pool and store
    // from the loaded block.
    LoadFromStream(stream, size == kOldRecordSize);
    Init(m_Params);
}

bool CParticleViewer::Save(std::FILE* file)
{
    XTRACE("CParticleViewer::Save()");
    CMemStream stream;
    SaveToStream(stream);
    // After SaveToStream the write position is the byte count, which becomes the prefix Load
    // reads.
    const std::uint32_t size = stream.m_nPosition;
    return std::fwrite(&size, 4, 1, file) == 1 && std::fwrite(stream.m_pData, 1, size, file) == size;
}

CParticleViewer* CParticleViewer::Clone() const
{
    // The copy gets parameters and render records but no particles, and its quad store stays
    // unallocated until Init; the caller owns the returned object.
    auto copy = std::make_unique<CParticleViewer>();
    copy->m_Params = m_Params;
    std::memcpy(copy->m_OldParams, m_OldParams, sizeof(m_OldParams));
    copy->m_Render = m_Render;
    std::memcpy(copy->m_OldRender, m_OldRender, sizeof(m_OldRender));
    return copy.release();
}

void CParticleViewer::GetBoundingSphere(CVector* centre, float* radius) const
{
    // E.g. bounds (0,0,0) to (2,2,2) give centre (1,1,1) and radius about 1.73 plus the larger of
    // the birth and death sizes.
    const CVector c = (m_vBoundsMin + m_vBoundsMax) * 0.5f;
    *centre = c;
    *radius = (c - m_vBoundsMin).Length() + std::fmax(m_Render.sizeBirth, m_Render.sizeDeath);
}

std::uint32_t CParticleViewer::BuildPoints()
{
    auto* v = reinterpret_cast<SPointVertex*>(m_Quads.m_pVertices);
    std::uint32_t n = 0;
    // An id of 0 or below ends the pool's list, and the store's capacity caps the count.
    for (std::int32_t i = m_Pool.First(); i > 0 && n < m_Quads.m_nVertexCapacity; i = m_Pool.Next(i))
    {
        const SParticle& p = m_Pool[i];
        // A lifetime of 0 (a damaged block) would divide by zero: such a
        // particle is drawn clear.
        const float fade = p.lifetime != 0.0f ? p.life / p.lifetime : 0.0f;
        v[n++] = SPointVertex{p.position.x, p.position.y, p.position.z, White(fade)};
    }
    // Points draw without indices, so the index count is zero.
    m_Quads.m_nVertexCount = n;
    m_Quads.m_nIndexCount = 0;
    return n;
}

std::uint32_t CParticleViewer::BuildQuads()
{
    auto* v = reinterpret_cast<SQuadVertex*>(m_Quads.m_pVertices);
    // The grid comes from the file: more than 1024 frames a side is no
    // picture anyone drew, and the frame count must stay an int.
    constexpr std::int32_t kMaxFrameSide = 1024;
    // Clamping to at least 1 keeps the divisions and modulo below away from zero.
    const std::int32_t across = std::clamp(m_Render.framesAcross, 1, kMaxFrameSide);
    const std::int32_t down = std::clamp(m_Render.framesDown, 1, kMaxFrameSide);
    const std::int32_t frames = across * down;
    // Each particle takes four vertices of the store.
    const std::uint32_t capacity = m_Quads.m_nVertexCapacity / 4;
    std::uint32_t n = 0;
    for (std::int32_t i = m_Pool.First(); i > 0 && n < capacity; i = m_Pool.Next(i))
    {
        SParticle& p = m_Pool[i];
        // The drawn angle is stored in the particle, so later frames reuse it while it is
        // non-zero.
        if (m_Render.randomAngle && p.angle == 0.0f) p.angle = g_Random.Random(1.0f);
        float a = p.angle;
        // Spin is in half-turns per second, so times pi gives radians, driven by remaining life;
        // spin 1 and life 2 add 2pi.
        if (m_Render.spin != 0.0f) a += p.life * m_Render.spin * kPi;
        CVector r = m_vCameraRight, u = m_vCameraUp;
        // Turns both camera axes by a within the view plane; at 0 they are used as they are.
        if (a != 0.0f)
        {
            const float c = std::cos(a), s = std::sin(a);
            r = m_vCameraRight * c + m_vCameraUp * s;
            u = m_vCameraUp * c - m_vCameraRight * s;
        }
        // A lifetime of 0 (a damaged block) divides by 1, not by zero.
        const float L = p.lifetime != 0.0f ? p.lifetime : 1.0f;
        // Size blends from sizeBirth at full life to sizeDeath at life 0; L 10, life 4, birth 1,
        // death 3 give (6*3 + 4*1)/10 = 2.2.
        const float size = ((L - p.life) * m_Render.sizeDeath + p.life * m_Render.sizeBirth) / L;
        float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
        if (m_Render.kind == 2 || m_Render.kind == 3)
        {
            // In float until it is known to fit: times and lives from the
            // file may put it anywhere (or make it NaN, which shows frame 0).
            const float at = m_Render.kind == 2
                                 ? std::fmod(g_fEngineTime * 16.0f + p.animOffset * 16.0f, float(frames))
                                 : float(frames) * (L - p.life) / L;
            // Kind 2 steps 16 frames per second of engine time, shifted by animOffset, and wraps;
            // kind 3 runs once over the life. With a 4x4 grid, L 10 and life 5, kind 3 gives at 8,
            // frame 8, column 0, row 2.
            const std::int32_t frame = !(at >= 1.0f)            ? 0
                                       : at >= float(frames - 1) ? frames - 1
                                                                 : static_cast<std::int32_t>(at);
            // Row 2 of 4 spans v 0.5 to 0.75.
            const std::int32_t col = frame % across, row = frame / across;
            u0 = float(col) / float(across), u1 = float(col + 1) / float(across);
            v0 = float(row) / float(down), v1 = float(row + 1) / float(down);
        }
        // Kind 3 squares the fade, so half the life left gives alpha 0.25 instead of 0.5.
        float fade = p.life / L;
        if (m_Render.kind == 3) fade *= fade;
        const std::uint32_t colour = m_Render.noFade ? 0xFFFFFFFFu : White(fade);
        const CVector& P = p.position;
        // Corners lie at P plus or minus the turned axes times size, so size is a half-width;
        // Init's index order 0,1,2 and 2,3,1 joins them into two triangles.
        const CVector c0 = P + (r - u) * size, c1 = P + (r + u) * size;
        const CVector c2 = P - (r + u) * size, c3 = P + (u - r) * size;
        SQuadVertex* q = v + 4 * n;
        q[0] = SQuadVertex{c0.x, c0.y, c0.z, colour, u0, v0, 0.0f, 0.0f};
        q[1] = SQuadVertex{c1.x, c1.y, c1.z, colour, u1, v0, 0.0f, 0.0f};
        q[2] = SQuadVertex{c2.x, c2.y, c2.z, colour, u0, v1, 0.0f, 0.0f};
        q[3] = SQuadVertex{c3.x, c3.y, c3.z, colour, u1, v1, 0.0f, 0.0f};
        ++n;
    }
    // The counts tell the mesh how much of the store to draw this frame.
    m_Quads.m_nVertexCount = 4 * n;
    m_Quads.m_nIndexCount = 6 * n;
    return n;
}

void CParticleViewer::Render()
{
    XTRACE("CParticleViewer::Render");
    // Drawing needs the found texture, all three managers, a kind of 0 to 3, live particles and an
    // allocated store.
    if (m_iTexture < 0 || !g_pTextureManager || !g_pModelManager || !g_pTexShaderManager) return;
    CTexture* texture = g_pTextureManager->GetTexture(m_iTexture);
    if (!texture || m_Render.kind < 0 || m_Render.kind > 3) return;
    if (m_Pool.GetCount() == 0 || !m_Quads.m_pVertices) return;

    // Point size comes from sizeBirth alone, scaled by the device and held between 1 and 64;
    // sprite mode is switched off after the draw so later meshes are not drawn as points.
    if (m_Render.kind == 0)
    {
        plat::d3d::Device* device = graph.m_lpDevice;
        if (!device || BuildPoints() == 0) return;
        device->SetRenderState(plat::d3d::D3DRS_POINTSPRITEENABLE, 1);
        device->SetRenderState(plat::d3d::D3DRS_POINTSCALEENABLE, 1);
        device->SetRenderState(plat::d3d::D3DRS_POINTSIZE, FloatBits(m_Render.sizeBirth));
        device->SetRenderState(plat::d3d::D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
        device->SetRenderState(plat::d3d::D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
        device->SetRenderState(plat::d3d::D3DRS_POINTSCALE_A, FloatBits(0.1f));
        device->SetRenderState(plat::d3d::D3DRS_POINTSCALE_B, FloatBits(0.0f));
        device->SetRenderState(plat::d3d::D3DRS_POINTSCALE_C, FloatBits(1.0f));
        CMesh* mesh =
            g_pModelManager->GetRenderSingleBufMeshPoints(g_pModelManager->m_iEffectPointSlot, &m_Quads);
        if (mesh) g_pTexShaderManager->ApplyStateBlock(m_Render.technique, mesh, texture);
        device->SetRenderState(plat::d3d::D3DRS_POINTSPRITEENABLE, 0);
        return;
    }
    // A frame with no particles written skips the draw; the mesh uses the index list built in
    // Init.
    if (BuildQuads() == 0) return;
    CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Quads);
    if (mesh) g_pTexShaderManager->ApplyStateBlock(m_Render.technique, mesh, texture);
}

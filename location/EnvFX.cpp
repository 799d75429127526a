/*
 * Each frame Run advances the fade, moves the particle records in the shared byte array by the
 * wind and wraps them back into the box through Check; Render then draws them. Snow and storm put
 * their visible active particles into a point buffer drawn as scaled point sprites. Rain builds
 * one camera-facing triangle per drop, whose tail follows the drop's motion relative to the
 * camera. Storm fills its buffer in Run and snow in Render. Buffers are sized in Init, and the
 * per-frame builders stop at their capacity.
 */
#include "location/EnvFX.h"

#include "foundation/ErrorLog.h"
#include "foundation/GameTime.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using namespace plat::d3d;

constexpr std::uint32_t kPointFvf = 66;   // position, colour
constexpr std::uint32_t kStreakFvf = 578; // position, colour, two texture pairs

struct SPointVertex
{
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(SPointVertex) == 16);

struct SStreakVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v, u2, v2;
};
static_assert(sizeof(SStreakVertex) == 32);

std::int32_t FindTexture(const char* key)
{
    return g_pTextureManager ? g_pTextureManager->FindName(key) : -1;
}

// SetRenderState takes a DWORD, so the float point-size states are passed as the float's bit
// pattern.
std::uint32_t FloatBits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Particle positions are already world coordinates, so they are drawn with an identity world
// matrix; without a device nothing is set.
void SetIdentityWorld()
{
    if (!graph.m_lpDevice) return;
    const SMatrix identity = IdentityMatrix();
    graph.m_lpDevice->SetTransform(D3DTS_WORLD, &identity);
}
} // namespace

bool IsPointVisible(const CVector& p)
{
    return g_ViewCamera.IsPointVisible(p);
}

CEnvFX::CEnvFX() = default;
CEnvFX::~CEnvFX() = default;

int CEnvFX::Rand()
{
    return plat::CrtRand();
}

float CEnvFX::RandomFloat(float k)
{
    // rand() % 10000 gives 0..9999, so the result lies in [0, 0.9999 k].
    return float(Rand() % 10000) * k * 0.0001f;
}

void CEnvFX::Run(float frameTime)
{
    // A fade from 0 to 1 takes 20 units of frame time at 0.05 per unit.
    const float step = frameTime * 0.05f;
    if (m_nFade == 1)
    {
        m_fIntensity += step;
        if (m_fIntensity >= 1.0f) m_fIntensity = 1.0f, m_nFade = 0;
    }
    else if (m_nFade == 2)
    {
        m_fIntensity -= step;
        if (m_fIntensity <= 0.0f) m_fIntensity = 0.0f, m_nFade = 0;
    }
    // Truncated: 8000 particles at intensity 0.5 give 4000, and only the first m_nActive records
    // are drawn.
    m_nActive = int(float(m_nCount) * m_fIntensity);
}

void CEnvFX::SetFull()
{
    m_nActive = m_nCount;
    m_fIntensity = 1.0f;
    m_nFade = 0;
}

void CEnvFX::SetCenter(float x, float y, float z)
{
    if (x == m_vCenter.x && y == m_vCenter.y && z == m_vCenter.z) return;
    const CVector to{x, y, z};
    // A jump (the camera put somewhere else) leaves the box behind: scatter
    // the particles again. The squared move is held against 1.5 R itself,
    // 37.5 for snow: any move of more than about 6 units in one frame.
    const bool jumped = (to - m_vCenter).LengthSq() > 1.5f * m_fRadius;
    m_vCenter = to;
    if (jumped) Generate();
    OnCenterChanged();
}

void CEnvFX::Check()
{
    XTRACE("CEnvFX::Check");
    const float r = m_fRadius;
    for (int i = 0; i < m_nCount; ++i)
    {
        CVector& p = Position(i);
        // Byte 12 follows the 12-byte position in both record kinds; it is 1 only in the frame the
        // particle wrapped.
        std::uint8_t& wrapped = Particle(i)[12];
        CVector d = p - m_vCenter;
        if (std::fabs(d.x) <= r && std::fabs(d.y) <= r && std::fabs(d.z) <= r * 0.5f)
        {
            wrapped = 0;
            continue;
        }
        const auto sign = [](float v) { return v > 0.0f ? 1.0f : -1.0f; };
        // Each axis wraps by the box's full width: with R 25, d.x 26 becomes -24 and d.z 13
        // (beyond 12.5) becomes -12. A particle more than one width out still lies outside and
        // wraps again next frame.
        if (std::fabs(d.x) > r) d.x -= 2.0f * r * sign(d.x);
        if (std::fabs(d.y) > r) d.y -= 2.0f * r * sign(d.y);
        if (std::fabs(d.z) > r * 0.5f) d.z -= r * sign(d.z);
        p = m_vCenter + d;
        wrapped = 1;
    }
}

// Density 0.5 gives 4000 particles, 3 gives 24000 capped to 16000; zero, negative or NaN density
// gives 0, and the 1e6 clamp keeps the product within int range.
int CEnvFX::ParticleCount(float density)
{
    // The render slots hold 16000 points or 16000 streaks (48000 vertices):
    // a denser record draws as many as fit.
    return density > 0.0f ? std::min(int(std::min(density, 1e6f) * 8000.0f), kMaxParticles) : 0;
}

void CEnvFX::AllocateParticles(float density, float radius)
{
    m_fDensity = density;
    m_nCount = ParticleCount(density);
    m_fRadius = radius;
    // The array is value-initialized, so every record starts zeroed; m_nActive keeps the current
    // intensity.
    m_pParticles = std::make_unique<std::uint8_t[]>(std::size_t(m_nCount) * GetParticleSize());
    m_nActive = int(float(m_nCount) * m_fIntensity);
}

CVector CEnvFX::ScatterPoint() const
{
    const float r = m_fRadius;
    // RandomFloat(1000) - 500 spans [-500, 499.9]; times 0.002 that is [-1, 1) of the half-extent,
    // R across and R/2 vertically.
    const float z = (RandomFloat(1000.0f) - 500.0f) * 0.002f * r * 0.5f;
    const float y = (RandomFloat(1000.0f) - 500.0f) * 0.002f * r;
    const float x = (RandomFloat(1000.0f) - 500.0f) * 0.002f * r;
    return m_vCenter + CVector{x, y, z};
}

void CEnvFX::CollectPoints(CGeometryBuffer& points) const
{
    std::uint32_t n = 0;
    auto* out = reinterpret_cast<SPointVertex*>(points.m_pVertices);
    // Index count 0 makes the buffer a point list.
    for (int i = 0; i < m_nActive && n < points.m_nVertexCapacity; ++i)
    {
        const CVector& p = Position(i);
        if (!IsPointVisible(p)) continue;
        out[n++] = SPointVertex{p.x, p.y, p.z, 0xFFFFFFFFu};
    }
    points.m_nVertexCount = n;
    points.m_nIndexCount = 0;
}

void CEnvFX::RenderPoints(CGeometryBuffer& points, std::int32_t texture)
{
    Device* device = graph.m_lpDevice;
    if (!device || !g_pModelManager || !g_pTexShaderManager || points.m_nVertexCount == 0) return;
    CMesh* mesh = g_pModelManager->GetRenderSingleBufMeshPoints(g_pModelManager->m_iEffectPointSlot, &points);
    if (!mesh) return;
    SetIdentityWorld();
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    device->SetRenderState(D3DRS_POINTSCALEENABLE, 1);
    // Direct3D scales the size by the viewport height and sqrt(1 / (A + B d + C d^2)) for distance
    // d, then clamps it to [0.25, 16].
    device->SetRenderState(D3DRS_POINTSIZE, FloatBits(0.05f));
    device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.25f));
    device->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(16.0f));
    device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.3f));
    device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(0.7f));
    CTexture* t = g_pTextureManager && texture != -1 ? g_pTextureManager->GetTexture(texture) : nullptr;
    g_pTexShaderManager->ApplyStateBlock(SHADER_ALPHA_VCOLOR_NOLIGHT, mesh, t);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
}

// ---- snow and storm

void CEnvFXFlakes::InitFlakes(float density, const char* texture, float radius)
{
    m_fDensity = density;
    const int count = ParticleCount(density);
    m_Points.Allocate(kPointFvf, std::uint32_t(count), 0);
    m_iTexture = FindTexture(texture);
    AllocateParticles(density, radius);
    Generate();
}

void CEnvFXSnow::Generate()
{
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXFlake*>(Particle(i));
        // Sizes run from 0.025 to 0.07 in steps of 0.005; Run replaces this velocity.
        p->size = float(Rand() % 10 + 5) * 0.1f * 0.05f;
        p->position = ScatterPoint();
        p->velocity = CVector{-2.0f * p->size, 4.0f * p->size, -12.0f * p->size};
    }
}

void CEnvFXSnow::Run(float t)
{
    XTRACE("CEnvFXSnow::Run");
    CEnvFX::Run(t);
    const CVector& w = g_Environment.m_vWind;
    const float time = float(g_GameTime);
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXFlake*>(Particle(i));
        // Fall speed is proportional to size: without wind a flake of size 0.05 falls 2 units per
        // unit of time.
        p->velocity = CVector{2.0f * w.x, 2.0f * w.y, 2.0f * w.z - 40.0f} * p->size;
    }
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXFlake*>(Particle(i));
        const float k = 0.2f / p->size;
        // The sway is added each frame as it stands; its amplitude is drawn anew each frame
        // (0.0775 to 0.217 times the size) and its phase follows game time at rate 0.2 / size, so
        // small flakes sway faster.
        const float a = float(Rand() % 10 + 5) * p->size * 0.0155f;
        p->position.x += t * p->velocity.x + a * std::sin(time * k);
        p->position.y += t * p->velocity.y + a * std::cos(time * k);
        p->position.z += t * p->velocity.z;
    }
    Check();
}

void CEnvFXSnow::Render()
{
    CollectPoints(m_Points);
    RenderPoints(m_Points, m_iTexture);
}

void CEnvFXStorm::Generate()
{
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXFlake*>(Particle(i));
        // Sizes run from 0.05 to 0.14; Run sets the velocity.
        p->size = float(Rand() % 10 + 5) * 0.1f * 0.1f;
        p->position = ScatterPoint();
    }
}

void CEnvFXStorm::Run(float t)
{
    XTRACE("CEnvFXStorm::Run");
    CEnvFX::Run(t);
    const CVector W = g_Environment.m_vWind * 4.0f;
    const float length = W.Length();
    // Without wind there is no direction to spread around: the particles
    // rest (the spread axes would divide by zero).
    CVector a, b;
    if (length > 0.0f)
    {
        // The helper axis is x when W has almost no x part, z otherwise; a is h less W times their
        // dot product, normalised, and b is W x a divided by |W|.
        const CVector h = std::fabs(W.x) < 1e-5f ? CVector{1.0f, 0.0f, 0.0f} : CVector{0.0f, 0.0f, 1.0f};
        const float hw = h.x * W.x + h.y * W.y + h.z * W.z;
        a = Normalize(h - W * hw);
        VectorCross(&b, &W, &a);
        b *= 1.0f / length;
    }
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXFlake*>(Particle(i));
        // r1 and r2 lie in [-0.125, 0.125), so the spread along a and b is at most an eighth of
        // |W| each, all scaled by the size.
        const float r1 = RandomFloat(0.25f) - 0.125f;
        const float r2 = RandomFloat(0.25f) - 0.125f;
        p->velocity = (W + (a * r1 + b * r2) * length) * p->size;
        p->position += p->velocity * t;
    }
    Check();
    CollectPoints(m_Points);
}

void CEnvFXStorm::Render()
{
    RenderPoints(m_Points, m_iTexture);
}

// ---- rain

void CEnvFXRain::Init(float density)
{
    m_fDensity = density;
    const int count = ParticleCount(density);
    // Three vertices and three indices per drop: 16000 drops need 48000, which fits 16-bit
    // indices.
    m_Triangles.Allocate(kStreakFvf, std::uint32_t(3 * count), std::uint32_t(3 * count));
    m_Triangles.m_nVertexCount = m_Triangles.m_nIndexCount = 0;
    m_iTexture = FindTexture("TEX_FX_ENV_RAIN");
    AllocateParticles(density, 50.0f);
    // The tails are measured from the previous centre: start it here.
    m_vPrevCenter = m_vCenter;
    Generate();
}

void CEnvFXRain::Generate()
{
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXDrop*>(Particle(i));
        p->position = ScatterPoint();
    }
}

void CEnvFXRain::Run(float t)
{
    XTRACE("CEnvFXRain::Run");
    CEnvFX::Run(t);
    const CVector& w = g_Environment.m_vWind;
    const CVector fall{2.0f * w.x, 2.0f * w.y, 2.0f * w.z - 100.0f};
    for (int i = 0; i < m_nCount; ++i)
    {
        auto* p = reinterpret_cast<SEnvFXDrop*>(Particle(i));
        // The tail becomes the drop's offset from last frame's centre, where it sat relative to
        // the camera before this move.
        p->tail = p->position - m_vPrevCenter;
        p->position += fall * t;
        // d is the drop's motion relative to the camera; the streak's length comes out as (1 +
        // c)|d| for f below 5 and 25/(f + 20)|d| from 5 on, both |d| at f 5. f 1 gives 1.3|d|, f
        // 3.5 gives 1.15|d|, f 30 gives 0.5|d|.
        const CVector d = p->position - p->tail - m_vCenter;
        const float f = d.LengthSq();
        if (f < 2.0f)
            p->tail += d * -0.3f;
        else if (f < 5.0f)
            p->tail += d * -(0.3f - (f - 2.0f) * 0.1f);
        else
            p->tail += d * (1.0f - 25.0f / (f + 20.0f));
    }
    // Stored after the loop and before Check so the next tails measure from this centre; Check
    // does not move tails, so wrapped drops are skipped below.
    m_vPrevCenter = m_vCenter;
    Check();

    const CMatrix& frame = g_ViewCamera.m_Matrix;
    // The first column of the camera matrix times 0.025 makes each streak's head 0.05 wide.
    const CVector side = CVector{frame.m[0][0], frame.m[1][0], frame.m[2][0]} * 0.025f;
    auto* v = reinterpret_cast<SStreakVertex*>(m_Triangles.m_pVertices);
    std::uint32_t n = 0;
    // Stops before a triangle would overrun the buffer. A drop is drawn when either end is
    // visible: the tail vertex at texture (0.5, 0), the head pair at (1, 1) and (0, 1), white at
    // half alpha.
    for (int i = 0; i < m_nActive && 3 * (n + 1) <= m_Triangles.m_nVertexCapacity; ++i)
    {
        const auto* p = reinterpret_cast<const SEnvFXDrop*>(Particle(i));
        if (p->wrapped) continue;
        const CVector tail = p->tail + m_vCenter;
        if (!IsPointVisible(p->position) && !IsPointVisible(tail)) continue;
        const CVector h0 = p->position + side, h1 = p->position - side;
        v[3 * n + 0] = SStreakVertex{tail.x, tail.y, tail.z, 0x80FFFFFFu, 0.5f, 0.0f, 0.5f, 0.0f};
        v[3 * n + 1] = SStreakVertex{h0.x, h0.y, h0.z, 0x80FFFFFFu, 1.0f, 1.0f, 1.0f, 1.0f};
        v[3 * n + 2] = SStreakVertex{h1.x, h1.y, h1.z, 0x80FFFFFFu, 0.0f, 1.0f, 0.0f, 1.0f};
        for (std::uint32_t k = 0; k < 3; ++k)
            m_Triangles.m_pIndices[3 * n + k] = std::uint16_t(3 * n + k);
        ++n;
    }
    m_Triangles.m_nVertexCount = m_Triangles.m_nIndexCount = 3 * n;
}

void CEnvFXRain::Render()
{
    XTRACE("CEnvFXRain::Render");
    if (!graph.m_lpDevice || !g_pModelManager || !g_pTexShaderManager || m_Triangles.m_nVertexCount == 0)
        return;
    // The triangles come from the last Run; nothing is drawn when it built none.
    CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Triangles);
    if (!mesh) return;
    SetIdentityWorld();
    CTexture* t = g_pTextureManager && m_iTexture != -1 ? g_pTextureManager->GetTexture(m_iTexture) : nullptr;
    g_pTexShaderManager->ApplyStateBlock(SHADER_ALPHA_VCOLOR_NOLIGHT, mesh, t);
}

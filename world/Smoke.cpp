/*
 * Keeps smoke puffs in a fixed ring (m_nHead to m_nTail) and turns them into a vertex buffer each
 * frame. Emit lays puffs at even spacing along the emitter's path, Run ages them, drops expired
 * ones from the head and fits a bounding sphere, and MakeMesh builds either textured billboard
 * quads or point sprites that Render draws. Init must come before Emit, Run or Render, and Render
 * rebuilds the mesh itself. CExploParticles pushes its puffs out from a centre and keeps them on
 * the ground. CSmokeObject traces a projectile arc with a point-sprite trail and marks where it
 * meets the ground with a translucent sphere.
 */
#include "world/Smoke.h"

#include "foundation/Color.h"
#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Random.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "platform/Time.h"
#include "world/EffectQueue.h"
#include "world/MMEngine.h"
#include "world/ObjectFrame.h"
#include "world/ObjectScene.h"
#include "world/WorldTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace plat::d3d;

// Builds the impact sphere's geometry; while it is null, DrawEffect's second pass draws nothing.
SphereBuilder g_pBuildEffectSphere = nullptr;

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kQuadFvf = 578;
constexpr std::uint32_t kPointFvf = 0x42;

// The layout the billboard builder writes through, one per quad corner; the second texture pair is
// always written as 0.
struct SQuadVertex
{
    CVector p;
    std::uint32_t color;
    float u, v, u2, v2;
};
static_assert(sizeof(SQuadVertex) == 32);

struct SPointVertex
{
    CVector p;
    std::uint32_t color;
};
static_assert(sizeof(SPointVertex) == 16);

// The frame's shared sort scratch: (key, index) pairs and the order.
std::vector<float> s_Keys;
std::vector<int> s_Order;

float DistanceSq(const CVector& a, const CVector& b)
{
    return (a - b).LengthSq();
}

} // namespace

// --- the ring ----------------------------------------------------------------

void CSmoke::InitRing(int capacity)
{
    // A ring of one place is empty for good (head = tail), one of none takes
    // no puff at all (PushPuff): either draws nothing.
    m_nCapacity = capacity > 0 ? capacity : 0;
    // Every slot starts as a default puff; which slots count is decided by head and tail alone.
    m_Ring.assign(std::size_t(m_nCapacity), SPuff{});
    m_nHead = m_nTail = 0;
}

void CSmoke::PushPuff(const SPuff& puff)
{
    if (m_nCapacity <= 0) return;
    // When the tail catches the head, the head moves on and the oldest puff is overwritten, so a
    // ring of capacity 4 holds at most 3 puffs.
    m_Ring[std::size_t(m_nTail)] = puff;
    m_nTail = (m_nTail + 1) % m_nCapacity;
    if (m_nTail == m_nHead) m_nHead = (m_nHead + 1) % m_nCapacity;
}

void CSmoke::Init(int kind, std::uint32_t capacity, const CVector* start, float density, float lifetime, float size,
                  float growth)
{
    m_nKind = kind;
    InitRing(int(capacity));
    m_fSize = size;
    m_fDensity = density;
    m_fCarry = 0.0f;
    m_vLast = start ? *start : CVector{};
    // A lifetime of 0 or less leaves no puff alive: nothing is drawn, and
    // nothing divides by it (only live puffs are aged and drawn).
    m_fLifetime = lifetime;
    m_fGrowth = growth;
    // Kind 2 draws with the faded technique and every other kind with the plain quad one.
    m_nTechnique = kind == 2 ? kTechniqueFaded : kTechniqueQuads;
    // Kind 5 builds one point per puff with no indices, capped at m_nPointLimit; the other kinds
    // take 4 vertices and 6 indices per puff.
    if (kind == 5)
    {
        m_Buffer.Allocate(kPointFvf, capacity, 0);
        m_nPointLimit = capacity;
    }
    else
        m_Buffer.Allocate(kQuadFvf, 4 * capacity, 6 * capacity);
    // The buffer stays empty until MakeMesh fills it.
    m_Buffer.m_nVertexCount = m_Buffer.m_nIndexCount = 0;
    m_bWobble = 0;
    m_vDirection = CVector{};
}

void CSmoke::Restart(const CVector& p)
{
    // Old puffs are left in the ring but are no longer between head and tail. With the carry at 0,
    // the next Emit lays its first puff one full spacing past p.
    m_nHead = m_nTail = 0;
    m_vLast = p;
    m_fCarry = 0.0f;
}

void CSmoke::AddPuff(float x, float y, float z, float opacity, std::uint32_t color, const CVector* velocity)
{
    SPuff p;
    const float r = float(plat::CrtRand() % 1000);
    // r is 0..999, so the rate runs from 0.5625 up to about 1.56. The builders age the puff's fade
    // by age x rate, and CExploParticles uses it as the outward speed.
    p.rate = (r * 0.0005f + 0.75f) * (r * 0.0005f + 0.75f);
    // Picks one cell of the 4 x 4 texture grid that MakeBillboards reads; kind 2 puffs start at 0
    // because Run steps them through the frames by age.
    p.frame = velocity ? 0 : g_Random.RandomInt(16);
    p.position = CVector{x, y, z};
    p.opacity = opacity;
    // The top byte is cleared because the mesh builders add the alpha there.
    p.color = color & 0xFFFFFFu;
    if (velocity && m_nKind == 2) p.velocity = *velocity;
    PushPuff(p);
}

void CSmoke::Emit(float x, float y, float z, float opacity, std::uint32_t color, const CVector& reference)
{
    const CVector to{x, y, z};
    const CVector d = to - m_vLast;
    const float length = d.Length();
    // This rejects a tiny step and a NaN length alike, leaving m_vLast unchanged.
    if (!(length >= 1e-6f)) return;
    const CVector dir = d * (1.0f / length);
    // The direction is kept for kind 2's end-on fading in MakeMesh.
    m_vDirection = dir;
    CVector side, third;
    // Kind 2 builds two axes across the path, from the reference vector, for its random drift.
    // Kind 1 takes the horizontal perpendicular, and other kinds leave side unused.
    if (m_nKind == 2)
    {
        VectorCross(&side, &reference, &dir);
        VectorCross(&third, &dir, &side);
    }
    else if (m_nKind == 1)
        side = CVector{dir.y, -dir.x, 0.0f};

    if (!(m_fDensity > 0.0f))
    {
        // No puffs per unit of path lays none: the spacing would be endless
        // or, below 0, shrink the walk below so that it never ends.
        m_fCarry += length;
        m_vLast = to;
        return;
    }
    const float spacing = 1.0f / m_fDensity;
    const float carry0 = m_fCarry;
    // This is how far the path has run since the last puff. Example: density 0.5 (spacing 2),
    // carry 5 and a step of 4 give covered 1, remaining 5 and walk -1. The loop then lays puffs 1
    // and 3 units along the step, at path lengths 6 and 8.
    const float covered = m_fCarry - std::floor(m_fCarry * m_fDensity) * spacing;
    float remaining = covered + length;
    float walk = -covered;
    if (remaining > 1000.0f * spacing)
    {
        // Moved too far in one step: start over at the new point.
        Restart(to);
        return;
    }
    // Remaining must be strictly greater than spacing, so a puff that would fall exactly at the
    // new point is not laid in this call.
    while (remaining > spacing)
    {
        walk += spacing;
        m_fCarry += spacing;
        remaining -= spacing;
        CVector point = m_vLast + dir * walk;
        // The wobble circles the point in the plane of m_vWobbleA and m_vWobbleB, with one turn
        // per m_fWobblePeriod of path.
        if (m_bWobble && m_fWobblePeriod != 0.0f)
        {
            const float phase = m_fCarry / m_fWobblePeriod * 2.0f * kPi;
            point = point + (m_vWobbleB * std::cos(phase) + m_vWobbleA * std::sin(phase)) * m_fWobbleAmplitude;
        }
        // With zero opacity the walk still advances, so spacing and wobble phase carry on, but no
        // puff is laid.
        if (opacity <= 0.0f) continue;
        if (m_nKind == 1)
        {
            // The angle lies within about -pi/2..pi/2, so the puff lands 2 x size from the point,
            // ahead of it and to either side.
            const float a = float(plat::CrtRand() % 100 - 50) * 0.02f * kPi * 0.5f;
            point = point + (dir * std::cos(a) + side * std::sin(a)) * (2.0f * m_fSize);
            AddPuff(point.x, point.y, point.z, opacity, color, nullptr);
        }
        else if (m_nKind == 2)
        {
            const float amp = m_fWobbleAmplitude;
            // Each drift component is centred on zero by taking amp off a draw over twice amp.
            const CVector v = side * (g_Random.Random(2.0f * amp) - amp) + third * (g_Random.Random(2.0f * amp) - amp);
            AddPuff(point.x, point.y, point.z, opacity, color, &v);
        }
        else
            AddPuff(point.x, point.y, point.z, opacity, color, nullptr);
    }
    // The carry's loop increments only fed the wobble phase; it now becomes exactly the path
    // length so far.
    m_fCarry = carry0 + length;
    m_vLast = to;
}

void CSmoke::Run(float dt)
{
    CVector lo{1e10f, 1e10f, 1e10f}, hi{-1e10f, -1e10f, -1e10f};
    bool atHead = true;
    for (int i = m_nHead; i != m_nTail; i = (i + 1) % m_nCapacity)
    {
        SPuff& p = m_Ring[std::size_t(i)];
        p.age += dt;
        // Expired puffs at the front advance the head. Once a live puff has been seen, later
        // expired ones stay in the ring and are only skipped.
        if (!IsLive(p))
        {
            if (atHead) m_nHead = (i + 1) % m_nCapacity;
            continue;
        }
        atHead = false;
        // Scale grows linearly from 1 toward 1 + growth: with growth 0.1 at half the lifetime, it
        // is 1.05.
        p.scale = p.age / m_fLifetime * m_fGrowth + 1.0f;
        if (m_nKind == 2)
        {
            // The frame goes from 0 at birth toward 15 at the end of the lifetime.
            p.frame = int(p.age / m_fLifetime * 15.0f);
            // Over a whole lifetime the puff drifts back by its full velocity.
            if (p.age < m_fLifetime) p.position = p.position - p.velocity * (dt / m_fLifetime);
        }
        else if (m_nKind == 4)
        {
            // The colour holds ramp 0 until t0, blends to ramp 1 by t1, holds until t2, blends to
            // ramp 2 by t3, and then holds ramp 2.
            const float* t = m_RampTimes;
            // From c0 to c1 by f is c1 x f + c0 x (1 - f). A puff's colour
            // keeps its top byte clear: the mesh builders add the alpha there.
            if (p.age < t[0])
                p.color = m_Ramp[0];
            else if (p.age < t[1])
                p.color = BlendColorRGB(m_Ramp[1], m_Ramp[0], (p.age - t[0]) / (t[1] - t[0]));
            else if (p.age < t[2])
                p.color = m_Ramp[1];
            else if (p.age < t[3])
                p.color = BlendColorRGB(m_Ramp[2], m_Ramp[1], (p.age - t[2]) / (t[3] - t[2]));
            else
                p.color = m_Ramp[2];
            p.color &= 0xFFFFFFu;
        }
        ExpandBounds(p.position, lo, hi);
    }
    if (lo.x > hi.x)
    {
        // No live puff: an empty sphere. The untouched box (min +1e10, max
        // -1e10) would give a sphere about the origin of radius 1.7e10, an
        // emitter with nothing in it reaching over the whole world for
        // whatever tests its bounds.
        m_vCentre = CVector{};
        m_fRadius = 0.0f;
        return;
    }
    // The sphere encloses the box: its centre is the middle and its radius is half the diagonal.
    m_vCentre = (lo + hi) * 0.5f;
    m_fRadius = (hi - m_vCentre).Length();
}

void CExploParticles::Run(float dt, const CVector* centre)
{
    if (m_nCapacity == 0 || !centre) return;
    for (int i = m_nHead; i != m_nTail; i = (i + 1) % m_nCapacity)
    {
        SPuff& p = m_Ring[std::size_t(i)];
        if (!IsLive(p)) continue;
        const CVector away = p.position - *centre;
        const float l = away.Length();
        // The puff moves dt x rate units straight away from the centre; a puff exactly at the
        // centre stays put.
        if (l > 0.0f) p.position = p.position + away * (dt * p.rate / l);
        float ground = 0.0f;
        if (g_pWorldTerrain) g_pWorldTerrain->GetHeight(p.position, &ground);
        // The puff sits half its scale above the ground, or above height 0 when there is no
        // terrain.
        p.position.z = ground + p.scale * 0.5f;
    }
}

// --- meshes ------------------------------------------------------------------

void CSmoke::MakeMesh()
{
    const CVector eye = GetViewerPosition();
    // Without a view, +Y is taken as forward.
    const CVector forward = g_pObjectView ? g_pObjectView->GetViewDirection() : CVector{0, 1, 0};
    MakeMesh(eye, forward);
}

void CSmoke::MakeMesh(const CVector& listener, const CVector& viewForward)
{
    XTRACE("CSmoke::MakeMesh");
    m_Buffer.m_nVertexCount = m_Buffer.m_nIndexCount = 0;
    if (m_nHead == m_nTail || !m_Buffer.m_pVertices) return;
    switch (m_nKind)
    {
    case 0:
    case 1:
    case 3:
    case 4: MakeBillboards(listener, false, 127.0f); break;
    // A side-on view gives the full 127; looking straight along m_vDirection brings it down to
    // 12.7.
    case 2: MakeBillboards(listener, true, (1.0f - 0.9f * std::fabs(Dot(viewForward, m_vDirection))) * 127.0f); break;
    case 5: MakePoints(listener); break;
    default: break;
    }
}

void CSmoke::MakeBillboards(const CVector& listener, bool faded, float edge)
{
    const int n = Count();
    // The scratch has at least one entry so that data() points at storage even for an empty ring.
    s_Keys.resize(std::size_t(2 * std::max(n, 1)));
    s_Order.resize(std::size_t(std::max(n, 1)));
    int kept = 0;
    for (int i = m_nHead; i != m_nTail; i = (i + 1) % m_nCapacity)
    {
        const SPuff& p = m_Ring[std::size_t(i)];
        if (!IsLive(p)) continue;
        const float d = DistanceSq(p.position, listener);
        // Puffs within the near limit of the viewer are left out.
        if (!(d > kNearestSq)) continue;
        s_Keys[std::size_t(2 * kept)] = d;
        // The ring index goes in as a float, which is exact for any index below 2^24.
        s_Keys[std::size_t(2 * kept + 1)] = float(i);
        ++kept;
    }
    SortByKey(s_Keys.data(), kept, s_Order.data());

    auto* v = reinterpret_cast<SQuadVertex*>(m_Buffer.m_pVertices);
    std::uint16_t* idx = m_Buffer.m_pIndices;
    std::uint32_t quads = 0;
    float sum = 0.0f;
    // Quads are emitted in the reverse of SortByKey's order; each s_Order entry picks a pair whose
    // second float is the ring slot.
    for (int k = kept - 1; k >= 0; --k)
    {
        const SPuff& p = m_Ring[std::size_t(s_Keys[std::size_t(2 * s_Order[std::size_t(k)] + 1)])];
        // alpha = f^2 x opacity x edge. At half the lifetime, with rate 1, opacity 1 and edge 127,
        // f = 0.5 and alpha = 31.
        const float f = (m_fLifetime - p.age * p.rate) / m_fLifetime;
        int alpha = int(f * f * p.opacity * edge);
        // Near end-on, faint puffs pool their alpha and are drawn at 20 each time the pool passes
        // 20. Example: alphas 8, 8, 8 skip the first two, and the third draws at 20, leaving 4 in
        // the pool.
        if (faded && alpha < 20 && edge < 80.0f)
        {
            sum += float(alpha);
            if (sum <= 20.0f) continue;
            alpha = 20;
            sum -= 20.0f;
        }
        CMatrix m;
        BuildBillboardMatrix(p.position, listener, m);
        const CVector sideAxis{m.m[0][0], m.m[0][1], m.m[0][2]}, upAxis{m.m[1][0], m.m[1][1], m.m[1][2]};
        const float size = p.scale * m_fSize;
        float ca = 1.0f, sa = 0.0f;
        if (faded)
        {
            // The fraction of velocity.x turns the quad in its plane: vx 2.25 gives -0.25 pi.
            const float turn = (std::trunc(p.velocity.x) - p.velocity.x) * kPi;
            ca = std::cos(turn);
            sa = std::sin(turn);
        }
        const std::uint32_t color = (p.color & 0xFFFFFFu) + (std::uint32_t(std::clamp(alpha, 0, 255)) << 24);
        SQuadVertex* q = v + 4 * quads;
        for (int c = 0; c < 4; ++c)
        {
            // Corners 0..3 sit at (-1/2,-1/2), (1/2,-1/2), (-1/2,1/2) and (1/2,1/2) times the
            // size, with u and v stepping by a quarter into the frame's cell.
            const float ox = (float(c % 2) - 0.5f) * size, oy = (float(c / 2) - 0.5f) * size;
            const float rx = ox * ca - oy * sa, ry = ox * sa + oy * ca;
            q[c].p = p.position + sideAxis * rx + upAxis * ry;
            q[c].color = color;
            q[c].u = float(p.frame % 4 + c % 2) * 0.25f;
            q[c].v = float(p.frame / 4 + c / 2) * 0.25f;
            q[c].u2 = q[c].v2 = 0.0f;
        }
        const std::uint16_t b = std::uint16_t(4 * quads);
        // These are two triangles, (0,1,2) and (2,1,3). The 16-bit indices hold vertex numbers
        // only while 4 x quads stays below 65536.
        const std::uint16_t list[6] = {b, std::uint16_t(b + 1), std::uint16_t(b + 2), std::uint16_t(b + 2),
                                       std::uint16_t(b + 1), std::uint16_t(b + 3)};
        std::copy(list, list + 6, idx + 6 * quads);
        ++quads;
    }
    m_Buffer.m_nVertexCount = 4 * quads;
    m_Buffer.m_nIndexCount = 6 * quads;
}

void CSmoke::MakePoints(const CVector& listener)
{
    auto* v = reinterpret_cast<SPointVertex*>(m_Buffer.m_pVertices);
    std::uint32_t count = 0;
    for (int i = m_nHead; i != m_nTail && count < m_nPointLimit; i = (i + 1) % m_nCapacity)
    {
        const SPuff& p = m_Ring[std::size_t(i)];
        if (!IsLive(p) || !(DistanceSq(p.position, listener) > kNearestSq)) continue;
        const float f = (m_fLifetime - p.age * p.rate) / m_fLifetime;
        v[count].p = p.position;
        // The alpha is computed as for billboards at edge 127 and is added, not masked, since the
        // puff colours are kept with a clear top byte.
        v[count].color = p.color + (std::uint32_t(std::clamp(int(f * f * p.opacity * 127.0f), 0, 255)) << 24);
        ++count;
    }
    m_Buffer.m_nVertexCount = count;
}

void CSmoke::Render(std::int32_t texture, bool setTransform)
{
    if (texture < 0 || !g_pTextureManager || !g_pModelManager || !g_pTexShaderManager || !graph.m_lpDevice) return;
    CTexture* tex = g_pTextureManager->GetTexture(texture);
    if (!tex) return;
    MakeMesh();
    // An empty mesh skips the draw, so no device state is changed.
    if (m_Buffer.m_nVertexCount == 0) return;
    Device* d = graph.m_lpDevice;
    if (setTransform)
    {
        const CMatrix identity(1.0f);
        d->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&identity));
    }
    if (m_nKind != 5)
    {
        CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Buffer);
        if (mesh) g_pTexShaderManager->ApplyStateBlock(m_nTechnique, mesh, tex);
        return;
    }
    // These render states take floats as their raw bit pattern.
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    d->SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
    d->SetRenderState(D3DRS_POINTSCALEENABLE, 1);
    // Sprite size starts at m_fSize, is kept within 1..64 and is scaled with distance by the A, B,
    // C coefficients below.
    d->SetRenderState(D3DRS_POINTSIZE, bits(m_fSize));
    d->SetRenderState(D3DRS_POINTSIZE_MIN, bits(1.0f));
    d->SetRenderState(D3DRS_POINTSIZE_MAX, bits(64.0f));
    d->SetRenderState(D3DRS_POINTSCALE_A, bits(0.1f));
    d->SetRenderState(D3DRS_POINTSCALE_B, bits(0.0f));
    d->SetRenderState(D3DRS_POINTSCALE_C, bits(1.0f));
    CMesh* mesh = g_pModelManager->GetRenderSingleBufMeshPoints(g_pModelManager->m_iEffectPointSlot, &m_Buffer);
    if (mesh) g_pTexShaderManager->ApplyStateBlock(kTechniqueQuads, mesh, tex);
    // Sprite states are switched off again so that later draws see plain points.
    d->SetRenderState(D3DRS_POINTSPRITEENABLE, 0);
    d->SetRenderState(D3DRS_POINTSCALEENABLE, 0);
}

// --- the trajectory marker ---------------------------------------------------

CSmokeObject::CSmokeObject()
{
    m_nType = OBJ_SMOKE;
    m_bMoving = 1;
    m_bSphereCollider = 1;
    m_bPointCollider = 1;
    // The object stays hidden until ShowTrajectory. The trail is kind 5: up to 4000 points, one
    // per 2 units of path, each with a 0.5 lifetime.
    m_bShown = 0;
    m_bCollidable = 0;
    m_bPhysics = 0;
    m_fRadius = 1.0f;
    m_fScale = 100.0f;
    const CVector origin{};
    m_Smoke.Init(5, 4000, &origin, 0.5f, 0.5f, 1.0f, 0.1f);
}

void CSmokeObject::ShowTrajectory(float x, float y, float z, float vx, float vy, float vz, float drag,
                                  float impactRadius)
{
    m_fRadius = impactRadius;
    const CVector start{x, y, z};
    SetPosition(start);
    m_Smoke.Restart(start);
    m_bImpactShown = 0;
    CVector pos = start, v{vx, vy, vz};
    const CVector up{0, 0, 1};
    for (float t = 0.0f; t < kFlightSeconds; t += kStep)
    {
        // A fixed 0.3675 comes off v.z each step.
        v.z -= 147.0f * 0.0025f;
        // Drag divides the speed by (1 + 0.001|v|)^(drag/100): at speed 1000 with drag 100, each
        // step halves it.
        const float f = std::pow(1.0f + 0.001f * v.Length(), drag * 0.01f);
        v = v * (1.0f / f);
        const CVector previous = pos;
        pos = pos + v * kStep;
        m_Smoke.Emit(pos.x, pos.y, pos.z, 1.0f, 0xFFFFFF, up);
        // Off the map the ground lies at 0: an arc that leaves the map
        // still comes down somewhere.
        const auto groundAt = [](const CVector& p)
        {
            float h = 0.0f;
            return g_pWorldTerrain->GetHeight(p, &h) ? h : 0.0f;
        };
        // Without terrain the arc runs its full flight and no impact is shown.
        if (!g_pWorldTerrain) continue;
        if (const float ground = groundAt(pos); ground > pos.z)
        {
            // Where the last step met the ground: its two ends weighed by
            // the height of the one above and the depth of the one below.
            const float before = groundAt(previous);
            // The impact is found by linear interpolation. With previous 2 above the ground and
            // pos 6 below it, the impact lies a quarter of the way from previous to pos.
            const float height = previous.z - before, depth = ground - pos.z;
            if (height <= 0.0f)
                m_vImpact = previous; // it started under the ground
            else
                m_vImpact = (previous * depth + pos * height) * (1.0f / (height + depth));
            m_bImpactShown = 1;
            break;
        }
    }
    // The trail is shown whether or not an impact was found.
    m_bShown = 1;
}

void CSmokeObject::Draw()
{
    if (g_pEffectQueue)
        g_pEffectQueue->AddObject(0.0f, this, 0);
    else
        DrawEffect(0);
    if (!m_bImpactShown) return;
    // The sphere's queue key is the squared distance to the impact minus the radius, floored at 0.
    // The pass number tells DrawEffect which part to draw.
    const float key = std::max(0.0f, DistanceSq(GetViewerPosition(), m_vImpact) - m_fRadius);
    if (g_pEffectQueue)
        g_pEffectQueue->AddObject(key, this, 1);
    else
        DrawEffect(1);
}

void CSmokeObject::DrawEffect(int pass)
{
    Device* d = graph.m_lpDevice;
    if (!d || !g_pTexShaderManager) return;
    // RestoreState here and InvalidateState at the end bracket the device states this pass sets.
    g_pTexShaderManager->RestoreState();
    if (pass == 0)
    {
        const CMatrix identity(1.0f);
        d->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&identity));
        // The trail's points are sprites of the rockets' smoke picture.
        m_Smoke.Render(g_MMEngine.m_nResourceIds[CMMEngine::kSmokeTexture], false);
    }
    else if (pass == 1 && m_bImpactShown && g_pBuildEffectSphere && g_pModelManager)
    {
        const CVector eye = GetViewerPosition();
        // The sphere is rebuilt on every draw, given relative to the eye but drawn at the impact
        // point by the transform below.
        g_pBuildEffectSphere(&m_Sphere, m_fRadius, 16, 0x20FF4000u, m_vImpact - eye, false);
        CMatrix at(1.0f);
        at.SetTranslation(m_vImpact);
        d->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&at));
        // Depth writes are turned off so the translucent sphere hides nothing behind it.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        const bool inside = DistanceSq(eye, m_vImpact) < m_fRadius * m_fRadius;
        // From inside the sphere the winding is flipped so that its inner faces draw.
        if (inside) d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Sphere);
        if (mesh) g_pTexShaderManager->ApplyStateBlock(14, mesh);
        // Depth writes and counter-clockwise culling are restored after the sphere.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    g_pTexShaderManager->InvalidateState();
}

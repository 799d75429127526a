/*
 * Plays one described blast. Init finds the description for its type and sets up each layer,
 * widening the radius and lifetime to the largest layer. Layers may preload textures, pick random
 * frames and phases, draw particles from one shared point pool, or hold a shock shell mesh, a
 * smoke ring or a model. Run plays the sound and applies area damage once. It then advances every
 * layer with the frame time and ages the blast at a random speed factor until its lifetime runs
 * out and it deletes itself. PreDraw feeds a point light that flashes and fades; AttachTo and
 * ProcessDelete keep the blast following a living owner.
 */
#include "units/ExploObject.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Random.h"
#include "graphics/TextureManager.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "platform/Time.h"
#include "units/Gun.h"
#include "units/KindManagers.h"
#include "units/SplinterObject.h"
#include "location/EffectRenderManager.h"
#include "world/LightWare.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>

namespace
{

// Layer kinds as stored in an explosion layer's description; kind 0 is an empty layer that only
// preloads its texture.
enum ELayerKind
{
    LAYER_SPRITE = 1,
    LAYER_FRAME = 2,
    LAYER_BURST = 5,
    LAYER_RING = 6,
    LAYER_SPRAY = 7,
    LAYER_SHOCK = 8,
    LAYER_SMOKE = 9,
    LAYER_CHILDREN = 10,
    LAYER_SPLINTERS = 11,
    LAYER_MODEL = 12,
};

constexpr float kPi = 3.14159265f;

// Downward acceleration in world units per second squared; bursts fall at three times this.
constexpr float kGravity = 147.0f;

// rand() % n of the runtime's generator (0 for a count of 0: nothing to
// choose from).
int Rand(int n)
{
    const int r = plat::CrtRand();
    return n > 0 ? r % n : 0;
}

// A random outward direction, mostly upward for the larger z term.
CVector ThrowDirection(float zBase, float zStep)
{
    // x and y fall between 2.0 and -1.6 in steps of 0.4, and z between zBase and zBase - 9 *
    // zStep. For (4, 0.4), z lies in 4.0..0.4; for (1.5, 0.05), in 1.5..1.05. So z is always
    // positive before normalising.
    const float r1 = float(Rand(10)), r2 = float(Rand(10)), r3 = float(Rand(10));
    return Normalize(CVector{2.0f - 0.4f * r3, 2.0f - 0.4f * r2, zBase - zStep * r1});
}

} // namespace

CExploObject::CExploObject()
{
    m_nType = OBJ_EXPLOSION;
    m_bMoving = 1;
    m_bAlive = 1;
    m_bShown = 1;
    m_bDeleteNotify = 1;
}

CExploObject::~CExploObject()
{
    // Every slot is released, including those of layers that never initialised a model.
    for (CModelInstance& m : m_Models)
        m.Done();
}

void CExploObject::Init(const CMatrix& placement, std::int32_t type)
{
    XTRACE("CExploObject::Init");
    m_bSoundPlayed = 0;
    m_Frame.SetMatrix(placement, true);
    m_Frame.UpdateAxes();
    m_iType = type;
    m_pDesc = g_ExploManager.Param(type);
    m_fAge = 0.0f;
    // The minimum life; each layer can only lengthen it to its delay plus duration.
    m_fLifeTime = 0.5f;
    // Without a description no layer is set up, and Run skips the layers.
    if (!m_pDesc) return;
    m_fRadius = m_pDesc->m_fRadius;
    for (int n = 0; n < kLayers; ++n)
        InitLayer(n);
    // A factor from 100/150 to 199/150, about 0.67 to 1.33, that scales the blast's ageing and so
    // its whole timing.
    m_fSpeedFactor = float(Rand(100) + 100) * 0.006666667f;
    m_fHeight = m_Frame.m_vPosition.z - g_Location.GetHeight(m_Frame.m_vPosition, false);
    // With a light, the frame's drawing calls PreDraw (seen or not) for
    // its flash.
    m_bLightOn = m_pDesc->m_bLight;
    m_bPreDrawVisible = m_bPreDrawInvisible = m_bLightOn;
}

void CExploObject::PreDraw()
{
    if (!m_pDesc || !m_pDesc->m_bLight) return;
    // After the first second of age the light is switched off and both pre-draw flags are cleared.
    if (m_fAge > 1.0f)
    {
        m_bLightOn = m_bPreDrawVisible = m_bPreDrawInvisible = 0;
        return;
    }
    // Swells as t^2 over the first tenth of a second, then dies as 1 / t^4.
    const float t = m_fAge * 10.0f;
    // At age 0.05, t is 0.5 and k is 0.25; at age 0.2, t is 2 and k is 1/16. Both branches give 1
    // at t = 1.
    const float k = t < 1.0f ? t * t : 1.0f / (t * t * t * t);
    // The colour is kept with red and blue swapped: red is the low byte.
    const std::uint32_t c = m_pDesc->m_dwLightColor;
    const float f = 20.0f * k;
    const plat::d3d::SColorValue colour{float(c & 0xFF) / 255.0f * f, float((c >> 8) & 0xFF) / 255.0f * f,
                                        float((c >> 16) & 0xFF) / 255.0f * f, 1.0f};
    m_Light.Type = plat::d3d::D3DLIGHT_POINT;
    m_Light.Diffuse = m_Light.Specular = m_Light.Ambient = colour;
    const CVector& p = m_Frame.m_vPosition;
    m_Light.Position = {p.x, p.y, p.z};
    m_Light.Range = m_pDesc->m_fLightRadius;
    const float reach = 20.0f / m_Light.Range;
    m_Light.Attenuation0 = 1.0f;
    m_Light.Attenuation1 = 0.0f;
    // With the quadratic term equal to reach squared, light at the range's edge is 1/401 of its
    // centre. For a range of 40 that term is 0.25 after the peak, and 0.125 at t = 0.5 while
    // rising.
    m_Light.Attenuation2 = (t <= 1.0f ? std::sqrt(k) : 1.0f) * reach * reach;
    m_bLightOn = 1;
    g_LightWare.AddLight(&m_Light, 1.0f);
}

void CExploObject::InitLayer(int n)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    // A count of 0 chooses variant 0.
    m_Texture[n] = Rand(l.m_nTextures);
    m_ModelVariant[n] = Rand(l.m_nModels);
    // Loaded now: a layer of a tenth of a second would be over before a
    // texture asked for at its first draw arrived.
    const std::int32_t texture = l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)];
    if (texture != -1 && g_pTextureManager) g_pTextureManager->GetTextureForce(texture);
    // Only nonempty layers widen the radius and lifetime and take pool space.
    if (l.m_nKind == 0) return;
    m_fRadius = std::max({m_fRadius, l.m_fScale, l.m_fScale2});
    m_fLifeTime = std::max(m_fLifeTime, l.m_fDelay + l.m_fDuration);
    const CVector& pos = m_Frame.m_vPosition;
    // The layer's slice of the shared point and item pools starts here; RunLayer indexes its
    // points from m_FirstPoint.
    m_FirstPoint[n] = m_nPoints;
    m_FirstItem[n] = m_nItems;
    // Bursts, rings and sprays take two points per particle: the velocity, then the position.
    const int freePairs = (kMaxPoints - m_nPoints) / 2;
    switch (l.m_nKind)
    {
    case LAYER_FRAME:
        // A frame layer starts on a random frame among its x by y states, then also takes the
        // sprite's random phase.
        m_LayerFrame[n] = Rand(l.m_nXState * l.m_nYState);
        [[fallthrough]];
    case LAYER_SPRITE:
        if (l.m_bRandomPhase) m_Phase[n] = int((g_Random.Next() >> 8) % 100);
        break;
    case LAYER_BURST:
    {
        // Without NUM there are one to three particles. Far from the camera the count thins: NUM
        // 16 gives 8 at 150 units, 16 / 2 / 4 = 2 at 250 units, and none beyond 300.
        int count = l.m_nNum != 0 ? l.m_nNum : Rand(3) + 1;
        const float camera = (g_ViewCamera.m_vPosition - pos).Length();
        if (camera > 100.0f) count /= 2;
        if (camera > 200.0f) count /= 4;
        if (camera > 300.0f) count = 0;
        // Never more than the pools have room for.
        count = std::min({count, freePairs, kMaxItems - m_nItems});
        for (int i = 0; i < count; ++i)
        {
            const CVector dir = ThrowDirection(4.0f, 0.4f);
            // Each particle moves at 0.5 to 1.4 times the layer's speed and starts at the blast.
            m_Points[m_nPoints++] = dir * (l.m_fSpeed * (0.5f + 0.1f * float(Rand(10))));
            m_Points[m_nPoints++] = pos;
            m_ItemFrame[m_nItems++] = Rand(l.m_nXState * l.m_nYState);
        }
        m_Count[n] = count;
        break;
    }
    case LAYER_RING:
    {
        const int count = std::min(l.m_nNum, freePairs);
        // A random start angle from 0 to 99 hundredths of a turn.
        const float phase = float(Rand(100)) * 0.06283186f;
        for (int i = 0; i < count; ++i)
        {
            // The particles are evenly spaced: four of them leave at 90-degree steps from the
            // phase. The small z term tilts them upward, and the direction is turned into the
            // blast's frame so the ring lies in its plane.
            const float a = 2.0f * float(i) * 3.14159265f / float(count) + phase;
            CVector dir{std::cos(a), std::sin(a), 0.1f};
            VectorTransformNormal(&dir, &m_Frame.m_Matrix, &dir);
            m_Points[m_nPoints++] = dir * l.m_fSpeed;
            m_Points[m_nPoints++] = pos + dir * 0.1f;
        }
        m_Count[n] = count;
        break;
    }
    case LAYER_SPRAY:
    {
        const int count = std::min(l.m_nNum, freePairs);
        const float dt = g_FrameTimer.GetFrameTime();
        for (int i = 0; i < count; ++i)
        {
            CVector v;
            // Each component ranges from the speed down to -0.98 times it; the vector is then
            // scaled by 0.5 to 1.4.
            v.x = l.m_fSpeed * (1.0f - 0.02f * float(Rand(100)));
            v.y = l.m_fSpeed * (1.0f - 0.02f * float(Rand(100)));
            v.z = l.m_fSpeed * (1.0f - 0.02f * float(Rand(100)));
            v = v * (0.5f + 0.1f * float(Rand(10)));
            m_Points[m_nPoints++] = v;
            // The start is set back along the velocity by half to nine tenths of a frame's time.
            m_Points[m_nPoints++] = pos - v * (float(Rand(5) + 5) * dt * 0.1f);
        }
        m_Count[n] = count;
        break;
    }
    case LAYER_SHOCK:
    {
        // Each shell takes one point rather than a pair; RunLayer rewrites each shell's point
        // every tick.
        const int count = std::min(l.m_nNum, kMaxPoints - m_nPoints);
        for (int i = 0; i < count; ++i)
        {
            const float r = float(i + 1) * 0.1f;
            m_Points[m_nPoints++] = CVector{l.m_fScale * r, 1.0f - r * r, 0.0f};
        }
        m_Count[n] = count;
        // The shell: a unit sphere turned to the camera, scaled per point.
        CEffectRenderManager::CreateSphereEx(&m_Meshes[n], 1.0f, 6, 0xFFFFFFFFu, g_ViewCamera.m_vForward,
                                             true);
        break;
    }
    case LAYER_SMOKE:
    {
        // One slot of the point pool is taken, if any is free.
        if (m_nPoints < kMaxPoints) ++m_nPoints;
        // A ring of smoke laid round the explosion on the ground, growing
        // from the start to the end scale over the layer: NUM places (a
        // ring of none takes no puff; a negative NUM counts as none).
        const std::uint32_t count = std::uint32_t(std::max(l.m_nNum, 0));
        // SCALE and DURATION 0 divide below: the emitter's spacing and
        // growth would be infinite or NaN, and so every puff's size.
        const float scale = std::max(l.m_fScale, 0.001f);
        const float duration = std::max(l.m_fDuration, 0.001f);
        CExploParticles& smoke = m_Smoke[n];
        smoke.Init(3, count, &pos, float(count) / (scale * 2.0f * kPi), duration * 0.66f, l.m_fScale,
                   l.m_fScale2 / scale / duration);
        // A nonzero ADD selects the faded technique.
        if (l.m_nAdd) smoke.m_nTechnique = CSmoke::kTechniqueFaded;
        const CMatrix& m = m_Frame.m_Matrix;
        const CVector lift = CVector{m.m[0][2], m.m[1][2], m.m[2][2]} * 0.1f;
        // 21 puffs spaced a tenth of a half turn apart, so the first and last fall at the same
        // place. The lift moves each along the frame's tilted z axis before the ground height
        // replaces z.
        for (int k = 0; k <= 20; ++k)
        {
            const float a = float(k) * kPi / 10.0f;
            CVector d{std::cos(a) * l.m_fScale, std::sin(a) * l.m_fScale, 0.0f};
            VectorTransformNormal(&d, &m, &d);
            CVector at = pos + d + lift;
            at.z = g_Location.GetHeight(at, true) + l.m_fScale * 0.5f;
            smoke.AddPuff(at.x, at.y, at.z, 1.0f, 0xFFFFFFu, nullptr);
        }
        break;
    }
    case LAYER_MODEL:
    {
        // Clamped into the model table; an id of -1 leaves the slot without a model.
        const std::int32_t model = l.m_nModel[std::clamp(m_ModelVariant[n], 0, SExploLayer::kMaxModels - 1)];
        if (model != -1) m_Models[n].Init(model, nullptr);
        break;
    }
    default:
        break;
    }
}

void CExploObject::AttachTo(CMMObject* object)
{
    m_pOwner = object;
    m_bAttached = 1;
    // Run keeps this offset from the owner; with no owner the offset is the position itself and
    // nothing follows.
    m_vOffset = m_Frame.m_vPosition - (object ? object->GetPosition() : CVector{});
}

void CExploObject::ApplyVolumeDamage()
{
    // A blast with neither damage nor impulse touches nothing.
    if (!m_pDesc || (m_pDesc->m_fDamage == 0.0f && m_pDesc->m_fImpulse == 0.0f)) return;
    // The stored damage type is passed one lower.
    g_ObjectList.SetVolumeDamage(&m_Frame.m_vPosition, m_pDesc->m_fRadius, m_pDesc->m_fDamage,
                                 m_pDesc->m_fImpulse, m_pOwner, m_pDesc->m_bPlane != 0, m_nWeaponKind,
                                 m_pDesc->m_nDamageType - 1);
}

void CExploObject::ProcessDelete(CMMObject* deleted)
{
    // Cleared so that Run stops following a deleted object, and later children and splinters get
    // no owner.
    if (deleted == m_pOwner) m_pOwner = nullptr;
}

void CExploObject::Run()
{
    XTRACE("CExploObject::Run");
    if (!m_bAlive) return;
    const float dt = g_FrameTimer.GetFrameTime();
    if (m_bAttached && m_pOwner) SetPosition(m_pOwner->GetPosition() + m_vOffset);
    // Sound and volume damage happen once, on the first Run; a network copy only plays the sound.
    if (!m_bSoundPlayed)
    {
        m_bSoundPlayed = 1;
        if (m_pDesc) PlayMotionless(m_pDesc->m_iSound, m_Frame.m_vPosition);
        if (!IsNetworkCopy(this)) ApplyVolumeDamage();
    }
    if (m_pDesc)
        for (int n = 0; n < kLayers; ++n)
            RunLayer(n, dt);
    // Both clocks run at the speed factor: a lifetime of 1.5 at factor 1.2 ends after 1.25
    // seconds.
    m_fAge += dt * m_fSpeedFactor;
    m_fLifeTime -= dt * m_fSpeedFactor;
    // Deletion comes after this tick's layers have run.
    if (m_fLifeTime <= 0.0f) g_ObjectList.DeleteObject(this);
}

void CExploObject::RunLayer(int n, float dt)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    // Negative before the layer's delay.
    const float t = m_fAge - l.m_fDelay;
    // A layer of DURATION 0 is over as it starts: divided by 0 its progress
    // would be infinite or NaN (0 / 0 at its first moment), and so its
    // children's count and its points' places.
    const float u = l.m_fDuration > 0.0f ? t / l.m_fDuration * m_fSpeedFactor : (t >= 0.0f ? 1.0f : 0.0f);
    CVector* points = m_Points + m_FirstPoint[n];
    switch (l.m_nKind)
    {
    case LAYER_CHILDREN:
    case LAYER_SPLINTERS:
    {
        if (u >= 1.0f || t < 0.0f) break;
        // How many should exist by now, rounded toward zero after taking half off: NUM 10 at u of
        // 0.3 gives 2. The loop catches up on all that are due in one tick.
        const int due = int(u * float(l.m_nNum) - 0.5f);
        for (; m_Made[n] < due; ++m_Made[n])
        {
            const CVector& pos = m_Frame.m_vPosition;
            if (l.m_nKind == LAYER_CHILDREN)
            {
                CVector d{float(Rand(100) - 50) * 0.02f, float(Rand(100) - 50) * 0.02f,
                          float(Rand(100) - 50) * 0.02f};
                // Components from -1 to 0.98, pulled inside the unit sphere.
                if (d.LengthSq() > 1.0f) d = Normalize(d);
                const float k = std::clamp(t / std::max(l.m_fDuration, 1e-6f), 0.0f, 1.0f);
                // The throw radius grows from the start scale to the end scale over the layer.
                d = d * (l.m_fScale + (l.m_fScale2 - l.m_fScale) * k);
                CMatrix m(1.0f);
                m.SetTranslation(pos + d);
                CExploObject* child = static_cast<CExploObject*>(g_ExploManager.CreateObject(l.m_iChild, m));
                // A child that could not be made is still counted and is not retried.
                if (!child) continue;
                // A blast of its own: only the network flags carry over (a
                // copy's children stay copies).
                child->m_bNetwork = m_bNetwork;
                child->m_bLocal = m_bLocal;
                if (m_bAttached) child->AttachTo(m_pOwner);
            }
            else
            {
                // A size between the two scales.
                const float s = g_Random.Random(l.m_fScale2 - l.m_fScale) + l.m_fScale;
                CMatrix m(s);
                m.SetTranslation(pos + CVector{0.0f, 0.0f, l.m_fShift});
                auto* splinter = new CSplinterObject;
                const int variant = std::clamp(Rand(l.m_nModels), 0, SExploLayer::kMaxModels - 1);
                splinter->Init(m, STypeKey(l.m_nModel[variant]), l.m_nTrail, nullptr);
                g_ObjectList.AddObject(splinter);
                splinter->m_pOwner = m_pOwner;
                // Thrown mostly upward at 0.25 to 1.15 times the layer's speed, plus m_vInherited.
                splinter->m_vVelocity =
                    ThrowDirection(1.5f, 0.05f) * (l.m_fSpeed * (0.25f + 0.1f * float(Rand(10)))) +
                    m_vInherited;
            }
        }
        break;
    }
    case LAYER_BURST:
        for (int i = 0; i < m_Count[n]; ++i)
        {
            // Gravity goes into the velocity before the position moves with it.
            points[2 * i].z -= 3.0f * kGravity * dt;
            points[2 * i + 1] += points[2 * i] * dt;
        }
        break;
    case LAYER_RING:
        for (int i = 0; i < m_Count[n]; ++i)
            points[2 * i + 1] += points[2 * i] * dt;
        break;
    case LAYER_SPRAY:
        for (int i = 0; i < m_Count[n]; ++i)
        {
            points[2 * i + 1] += points[2 * i] * dt;
            // Drag leaves two thirds of the velocity after one second; gravity is added after the
            // drag.
            points[2 * i] *= 1.0f / std::pow(1.5f, dt);
            points[2 * i].z -= kGravity * dt;
        }
        break;
    case LAYER_SHOCK:
        if (t < 0.0f) break;
        for (int i = 0; i < m_Count[n]; ++i)
        {
            // This progress ignores the speed factor. The first shell starts at 0.3 of the scale
            // and later ones start nearer 0. Each grows to the full scale as the square root of
            // progress, while the second coordinate falls from 1 to 0.
            const float v = std::min(l.m_fDuration > 0.0f ? t / l.m_fDuration : 1.0f, 1.0f);
            const float a = 0.3f - 0.3f * float(i) / float(std::max(l.m_nNum, 1));
            points[i] = CVector{l.m_fScale * (a + (1.0f - a) * std::sqrt(v)), 1.0f - v, 0.0f};
        }
        break;
    case LAYER_SMOKE:
    {
        if (t < 0.0f) break;
        m_Smoke[n].Run(dt);
        // The centre is raised by half the grown scale.
        const CVector centre = m_Frame.m_vPosition + CVector{0.0f, 0.0f, GrowingScale(l, t) * 0.5f};
        // Not held at 0: a blast with a speed factor above 1 passes u = 1
        // before its end, and its ring then draws back in rather than
        // freezing in place.
        m_Smoke[n].Run(l.m_fSpeed * (1.0f - u) * dt, &centre);
        break;
    }
    case LAYER_MODEL:
        // The model appears only after the layer's delay, scaled by its growth and raised by
        // m_fShift.
        if (t > 0.0f)
        {
            CMatrix m = m_Frame.m_Matrix;
            m.ScaleRotation(GrowingScale(l, t));
            m.SetTranslation(m_Frame.m_vPosition + CVector{0.0f, 0.0f, l.m_fShift});
            m_Models[n].SetParticlesMotion(m, dt);
            m_Models[n].UpdateParticles(dt);
        }
        break;
    default:
        break;
    }
}

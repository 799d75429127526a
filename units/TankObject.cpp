/*
 * Loads the ground-turret kinds from their resource records and builds turret objects that aim at
 * gliders and shoot at them. Init reads each record's model, gun and sound names into ids, reads
 * the angle limits, then finds the muzzle part and the pivot. CreateObject places each turret into
 * the object list. Each frame Run plays an idle sound on a random timer and drops a target that
 * has left range or been destroyed. An unlocked turret then searches again, and the turret lays
 * the gun and fires once aim errors are small. Damage locks a turret onto the glider that shot it,
 * and ProcessDelete clears the target and lock when that object is deleted.
 */
#include "units/TankObject.h"
#include "world/ModelDraw.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/Random.h"
#include "foundation/ResourceDB.h"
#include "platform/Time.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "location/EffectRenderManager.h"
#include "location/ViewCamera.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "world/LightWare.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace plat::d3d;

// The one manager whose kinds every CTankObject looks up by type name in Init.
CTankManager g_TankManager;

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;

// 0 to 60 s from the runtime library's rand(): the turrets' idle sounds
// leave the world's own sequence (money drops, the AI's rolls) alone.
float IdleSoundDelay()
{
    return float(plat::CrtRand()) * 60.0f / 32767.0f;
}

// Gives -1 when no model manager exists or the name is empty or unknown; with a manager present,
// an empty name is also logged, as an empty model name.
std::int32_t ModelId(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    if (!g_pModelManager) return -1; // no model list to look in (tools, tests)
    const std::int32_t id = name[0] ? g_pModelManager->FindName(name) : -1;
    if (id < 0) g_ErrorLog.LogError("CTankManager::Init Model not found: %s", name);
    return id;
}

// Unlike ModelId, a missing or unknown sound gives -1 without a log entry.
std::int32_t SoundId(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    return g_pSoundManager && name[0] ? g_pSoundManager->FindName(name) : -1;
}
} // namespace

// --- CTankManager ------------------------------------------------------------

bool CTankManager::Init(const char* section)
{
    XTRACE("CTankManager::Init");
    // The result of reading the records is returned, but the loop below fills every counted kind
    // whether or not it succeeded.
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        STankType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        t.m_nGunModel = ModelId(name, "GUN_MODEL");
        t.m_nHullModel = ModelId(name, "HULL_MODEL");
        // The hull model doubles as the kind's header model id.
        SObjectTypeHeader::SetId(t.Model, t.m_nHullModel);
        char gun[32] = {};
        g_ResourceDB.GetStringField(name, "FIGHTING_GUN", gun, sizeof gun);
        t.m_nFightingGun = gun[0] ? g_GunManager.FindName(gun) : -1;
        t.m_nEffectSound = SoundId(name, "EFFECT_SOUND");
        t.m_nIdleSound = SoundId(name, "IDLE_SOUND");
        // Every kind turns at the same fixed rate; no resource key sets it.
        t.m_fTurnRate = kPi / 4.0f;
        // A kind with no ROTATE_ANGLE reads 0, so the yaw clamp in RotateBarrel holds its gun on
        // the base direction: limit 0 gives yaw = base.
        t.m_fRotateAngle = g_ResourceDB.GetFloatField(name, "ROTATE_ANGLE", 0.0f);
        t.m_fAngleUp = g_ResourceDB.GetFloatField(name, "ANGLE_UP", 0.0f);
        t.m_fAngleDown = g_ResourceDB.GetFloatField(name, "ANGLE_DOWN", 0.0f);
        // Needs the gun and hull ids set above, since the parts are looked up in those models.
        InitTank(i);
    }
    return ok;
}

void CTankManager::InitTank(std::int32_t index)
{
    XTRACE("CTankManager::InitTank");
    STankType* t = GetKindForEdit(index);
    if (!t) return;
    // The muzzle transform and geometry flag filled here decide, in Fire and Draw, whether the
    // "FX" part is used or -1 is passed.
    t->m_nMuzzlePart = FindModelPart(t->m_nGunModel, "FX", &t->m_MuzzleTrans, &t->m_bMuzzleGeometry);
    // The pivot is the gun's turning point in PivotMatrix and the height added to the aim offset
    // in RotateBarrel.
    t->m_vPivot = PartMinCorner(t->m_nHullModel, "PIVOT");
}

CMMObject* CTankManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    XTRACE("CTankManager::CreateObject");
    auto* tank = new CTankObject;
    // placement is dereferenced without a check, so callers must pass one.
    tank->Init(*placement, typeName, gameId);
    g_ObjectList.AddObject(tank);
    return tank;
}

// --- CTankObject -------------------------------------------------------------

CTankObject::CTankObject()
{
    m_nType = OBJ_TANK;
    m_bMoving = 1;
    m_bCollidable = 1;
    m_bShown = 1;
    m_bDeleteNotify = 1;
    // Shots, missiles and blasts call Damage only on damageable objects:
    // without the flag a turret never locked onto whoever shot at it. It
    // takes no harm.
    m_bDamageable = 1;
    // Each turret starts its own random countdown to the first idle sound.
    m_fIdleTimer = IdleSoundDelay();
}

CTankObject::~CTankObject() = default;

void CTankObject::Init(const CMatrix& placement, const char* typeName, const char* gameId)
{
    XTRACE("CTankObject::Init");
    // Scale is stripped before the frame is set, so BaseYaw and the inverse below see a pure
    // rotation.
    const CMatrix m = RemoveScale(placement);
    SetMatrix(m);
    CMatrix::InvertRotation(m, m_Frame2.m_Matrix);
    std::snprintf(m_szTypeName, sizeof m_szTypeName, "%s", typeName ? typeName : "");
    // Copies the first sizeof m_TypeRef bytes of the zero-filled, zero-terminated name.
    std::memcpy(m_TypeRef, m_szTypeName, sizeof m_TypeRef);
    if (gameId) std::snprintf(m_szGameId, sizeof m_szGameId, "%s", gameId);
    const std::int32_t index = g_TankManager.FindName(m_szTypeName);
    m_pKind = index >= 0 ? g_TankManager.GetKind(index) : nullptr;
    m_pType = m_pKind;
    // Set before the kind check, so even a turret of unknown kind starts facing its base
    // direction.
    m_Laying.m_fYaw = BaseYaw();
    // An unknown kind leaves the turret without a gun or radius; Run, RotateBarrel, Fire and Draw
    // all test m_pKind.
    if (!m_pKind) return;
    m_fRadius = std::max(ModelRadius(m_pKind->m_nHullModel), ModelRadius(m_pKind->m_nGunModel));
    // Without a fighting gun m_Gun stays unmounted, and Fire, Draw and DrawEffect skip it.
    if (m_pKind->m_nFightingGun >= 0)
    {
        m_Gun.Assign(STypeKey(m_pKind->m_nFightingGun), 0);
        m_Gun.m_bMounted = 1;
        m_Gun.m_pOwner = this;
    }
}

float CTankObject::BaseYaw() const
{
    const CMatrix& m = m_Frame.m_Matrix;
    // Example: a placement whose m00 = 1 and m10 = 0 gives pi/2 - atan2(1, 0) = 0; m00 = 0 and m10
    // = 1 gives pi/2.
    return kPi / 2.0f - std::atan2(m.m[0][0], m.m[1][0]);
}

bool CTankObject::InRange(const CMMObject* object) const
{
    // Compares squared lengths, so a target exactly 1000 units away is out of range; null is never
    // in range.
    return object && (object->GetPosition() - GetPosition()).LengthSq() < kRange * kRange;
}

void CTankObject::Run()
{
    XTRACE("CTankObject::Run");
    const float dt = g_FrameTimer.GetFrameTime();
    m_fIdleTimer -= dt;
    if (m_fIdleTimer <= 0.0f)
    {
        m_fIdleTimer = IdleSoundDelay();
        // The timer restarts even for an unknown kind, which just plays nothing.
        if (m_pKind) PlayMotionless(m_pKind->m_nIdleSound, GetPosition());
    }
    if (m_pTarget)
    {
        const auto* glider = dynamic_cast<const CGliderObject*>(m_pTarget);
        // Clearing the lock too lets the search below run in this same frame.
        if (!InRange(m_pTarget) || (glider && glider->m_bDestroyed))
        {
            m_pTarget = nullptr;
            m_bLocked = 0;
        }
    }
    // An unlocked turret searches every frame, and SearchTarget first clears m_pTarget, so it can
    // switch to a faster glider at any frame.
    if (!m_bLocked) SearchTarget();
    // RotateBarrel, and with it the hull animation and firing, runs only while there is a target.
    if (m_pTarget) RotateBarrel();
    if (m_Gun.m_bMounted) m_Gun.Run();
}

void CTankObject::SearchTarget()
{
    XTRACE("CTankObject::SearchTarget");
    m_pTarget = nullptr;
    SRadiusResult found;
    const CVector at = GetPosition();
    CObjectList::GetObjectsInRadius(&at, kRange, OBJ_GLIDER, &found);
    // Starts at 144 squared, so slower gliders are never picked. Example: speeds 100, 150, 200
    // give 10000 < 20736 (skipped), then 22500 and 40000, each taken in turn; an equal speed also
    // replaces the one picked before.
    float best = kMinSpeed * kMinSpeed;
    for (int i = 0; i < found.count; ++i)
    {
        // A wreck still flying fast is picked too: the run drops it again
        // each frame before the search.
        auto* glider = dynamic_cast<CGliderObject*>(found.objects[i]);
        if (!glider) continue;
        const float speedSq = glider->m_vVelocity.LengthSq();
        if (speedSq < best) continue;
        best = speedSq;
        m_pTarget = glider;
    }
}

void CTankObject::Damage(float, CVector, int, CMMObject* attacker, int, int)
{
    // Only the first glider attacker in range is taken; while locked, further hits are ignored,
    // and the amount never matters.
    if (m_bLocked || !attacker || attacker->m_nType != OBJ_GLIDER || !InRange(attacker)) return;
    m_bLocked = 1;
    m_pTarget = attacker;
}

void CTankObject::ProcessDelete(CMMObject* deleted)
{
    // The constructor's delete-notify flag makes the list call this, so m_pTarget is never kept
    // after its object is deleted.
    if (deleted != m_pTarget) return;
    m_pTarget = nullptr;
    m_bLocked = 0;
}

float CTankObject::PitchFraction() const
{
    if (!m_pKind) return 0.0f;
    // A kind with equal pitch limits (both keys missing) has no span to
    // measure the pitch in: divided by 0 the fraction would be NaN, and with
    // it the gun's animation and the muzzle's place, so its shots would
    // leave from nowhere.
    const float span = m_pKind->m_fAngleUp - m_pKind->m_fAngleDown;
    // Example: down -0.2, up 0.6, pitch 0.2 gives 0.4 / 0.8 = 0.5. The result is not clamped here;
    // Draw clamps it, Fire does not.
    return span != 0.0f ? (m_Laying.m_fPitch - m_pKind->m_fAngleDown) / span : 0.0f;
}

void CTankObject::RotateBarrel()
{
    XTRACE("CTankObject::RotateBarrel");
    if (!m_pKind) return;
    const float dt = g_FrameTimer.GetFrameTime();
    if (m_fPause == 0.0f)
    {
        // The hull phase sweeps between 0 and 1 at 0.5 per second. At each end it is clamped,
        // reversed, and a random pause from g_Random (bound 5) starts. Example: phase 0.98, dt 0.1
        // gives 1.03, so the phase becomes 1 and the direction -1.
        m_fHullPhase += dt * m_fHullDirection * 0.5f;
        if (m_fHullPhase >= 1.0f || m_fHullPhase <= 0.0f)
        {
            m_fHullPhase = m_fHullPhase >= 1.0f ? 1.0f : 0.0f;
            m_fHullDirection = m_fHullPhase >= 1.0f ? -1.0f : 1.0f;
            m_fPause = g_Random.Random(5.0f);
        }
    }
    else
    {
        m_fPause = std::max(0.0f, m_fPause - dt);
        // The effect sound plays in the frame the pause runs out; a pause drawn as 0 skips it.
        if (m_fPause == 0.0f) PlayMotionless(m_pKind->m_nEffectSound, GetPosition());
    }
    DampLaying(m_Laying, dt);
    if (!m_pTarget) return;
    // The offset points from the target to the turret, raised by the pivot's height, as StepYaw
    // and StepPitch take it.
    CVector d = GetPosition() - m_pTarget->GetPosition();
    d.z += m_pKind->m_vPivot.z;
    const float r = m_pKind->m_fTurnRate;
    const float yawError = StepYaw(m_Laying, d, r, dt, kTankGains);
    const float base = BaseYaw();
    const float limit = std::fabs(m_pKind->m_fRotateAngle);
    // Keeps the yaw within the limit either side of the base. Example: base 0.5, limit 0.8, yaw
    // 2.0 gives WrapPi(1.5) = 1.5, clamped to 0.8, so the yaw becomes 1.3.
    m_Laying.m_fYaw = base + std::clamp(WrapPi(m_Laying.m_fYaw - base), -limit, limit);
    const float pitchError =
        StepPitch(m_Laying, d, r, dt, m_pKind->m_fAngleDown, m_pKind->m_fAngleUp, kTankGains);
    // Fire is tried in every frame both errors stay under the threshold.
    if (std::fabs(yawError) < kFireError && std::fabs(pitchError) < kFireError) Fire();
}

CMatrix CTankObject::PivotMatrix() const
{
    CVector pivot;
    const CVector local = m_pKind ? m_pKind->m_vPivot : CVector{};
    // The pivot is moved from hull space into the world, so the gun turns about that point.
    VectorTransformCoord(&pivot, &m_Frame.m_Matrix, &local);
    return YawMatrix(m_Laying.m_fYaw, pivot);
}

void CTankObject::Fire()
{
    XTRACE("CTankObject::Fire");
    if (!m_pTarget || !m_pKind || !m_Gun.m_bMounted) return;
    const CMatrix yaw = PivotMatrix();
    // The "FX" part is used only when it has geometry; otherwise -1 is passed to MuzzleMount.
    const std::int32_t part = m_pKind->m_bMuzzleGeometry ? m_pKind->m_nMuzzlePart : -1;
    const CMatrix mount =
        MuzzleMount(m_pKind->m_nGunModel, part, m_pKind->m_MuzzleTrans, PitchFraction(), CVector{});
    // The mount's translation row is the muzzle in gun space; the yaw matrix carries it into the
    // world.
    const CVector local{mount.m[3][0], mount.m[3][1], mount.m[3][2]};
    CVector muzzle;
    VectorTransformCoord(&muzzle, &yaw, &local);
    CVector direction = m_pTarget->GetPosition() - muzzle;
    const float distance = direction.Length();
    // At zero distance the direction stays the zero vector.
    if (distance > 0.0f) direction = direction * (1.0f / distance);
    {
        XTRACE("CTankObject::Fire - bFlag1");
        // A blocked line of fire cancels the shot for this frame.
        if (!IsShotClear(muzzle, direction, distance, this, m_pTarget)) return;
    }
    XTRACE("CTankObject::Fire - bFlag2");
    m_Gun.Fire(&yaw, mount, direction, 0, 1.0f);
}

void CTankObject::Draw()
{
    XTRACE("CTankObject::Draw");
    if (!m_pKind) return;
    g_LightWare.SetLights(GetPosition(), m_fRadius);
    if (CComplexObject* hull = GetComplexModel(m_pKind->m_nHullModel))
    {
        SetWorldTransform(m_Frame.m_Matrix);
        // The hull is drawn at the sweep phase that RotateBarrel advances.
        float state[4] = {m_fHullPhase, 0.0f, 0.0f, 0.0f};
        hull->Render(state, 0, -1);
    }
    const CMatrix yaw = PivotMatrix();
    if (CComplexObject* gunModel = GetComplexModel(m_pKind->m_nGunModel))
    {
        SetWorldTransform(yaw);
        float state[4] = {std::clamp(PitchFraction(), 0.0f, 1.0f), 0.0f, 0.0f, 0.0f};
        gunModel->Render(state, 0, -1);
    }
    if (m_Gun.m_bMounted)
    {
        const std::int32_t part = m_pKind->m_bMuzzleGeometry ? m_pKind->m_nMuzzlePart : -1;
        const CMatrix mount =
            MuzzleMount(m_pKind->m_nGunModel, part, m_pKind->m_MuzzleTrans, PitchFraction(), CVector{});
        DrawLaidGun(m_Gun, yaw, mount, m_nDetailLevel);
    }
    // Keyed by the squared camera distance; this entry is how DrawEffect comes to draw the gun's
    // effect.
    g_EffectRenderManager.AddObject((GetPosition() - g_ViewCamera.m_vPosition).LengthSq(), this, 1);
}

void CTankObject::DrawEffect(int)
{
    if (m_Gun.m_bMounted) m_Gun.DrawEffect(false, m_nDetailLevel);
}

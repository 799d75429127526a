/*
 * Loads the tower-cannon kinds and runs towers that guard a nearby building, warn or shoot
 * gliders, and alarm one another. A tower's first Run collects the towers around it and its
 * guarded building. Then, while awake and active, each Run checks its target and searches for a
 * new one. A flying tower orbits its building; every tower lays its gun and fires when aligned and
 * alert, and passes a high alert on to its neighbours. The target, m_fAlertLevel, m_bWarning and
 * m_fCalmDown are shared by FindTarget, SetTarget, Damage, RotateToTarget and Fire: the warning
 * picks the harmless gun and the level gates firing. SaveGame and LoadGame keep the active flag,
 * PreDraw sets a night searchlight, and IsWatchedByTower tells whether any active tower spies a
 * point.
 */
#include "units/TowerObject.h"
#include "world/ModelDraw.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/MemStream.h"
#include "foundation/Graphic.h"
#include "foundation/ResourceDB.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "units/BuildingLinks.h"
#include "units/GliderObject.h"
#include "world/LightWare.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

using namespace plat::d3d;

// The one manager whose kinds each CTowerObject looks up by type name.
CTowerManager g_TowerManager;

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Limits how far a guarded building may be, how near the camera must be for the searchlight, and
// the least neighbour reach.
constexpr float kGuardRadius = 1500.0f;
// The arc length of each patrol goal; the angle step is 100 / radius, e.g. 0.25 radians on an
// orbit of radius 400.
constexpr float kOrbitStep = 100.0f;

// Unlike the tank version, an unknown model is not logged.
std::int32_t ModelId(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    return g_pModelManager && name[0] ? g_pModelManager->FindName(name) : -1;
}

std::int32_t GunIndex(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    return name[0] ? g_GunManager.FindName(name) : -1;
}

float HorizontalSq(const CVector& a, const CVector& b)
{
    const float x = a.x - b.x, y = a.y - b.y;
    return x * x + y * y;
}

// fmod keeps the sign, so negatives are shifted up: -0.5 becomes about 5.78.
float Wrap2Pi(float a)
{
    a = std::fmod(a, 2.0f * kPi);
    return a < 0.0f ? a + 2.0f * kPi : a;
}

// Night is any hour strictly between 20 and 24 or between 0 and 5.
bool IsNight()
{
    const float hour = g_Environment.m_fTime;
    return (hour > 20.0f && hour < 24.0f) || (hour > 0.0f && hour < 5.0f);
}

void MountGun(CGun& gun, std::int32_t index, CMMObject* owner)
{
    // A kind without this gun leaves it unmounted, and every later use tests m_bMounted.
    if (index < 0) return;
    gun.Assign(STypeKey(index), 0);
    gun.m_bMounted = 1;
    gun.m_pOwner = owner;
}
} // namespace

// --- CTowerManager -----------------------------------------------------------

bool CTowerManager::Init(const char* section)
{
    XTRACE("CTowerManager::Init");
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        STowerType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        t.m_nHullModel = ModelId(name, "HULL_MODEL");
        t.m_nGunModel = ModelId(name, "GUN_MODEL");
        t.m_nHarmlessGun = GunIndex(name, "HARMLESS_GUN");
        t.m_nFightingGun = GunIndex(name, "FIGHTING_GUN");
        t.m_nPunitiveGun = GunIndex(name, "PUNITIVE_GUN");
        t.m_bFlight = g_ResourceDB.GetIntegerField(name, "FLIGHT", 0) != 0;
        t.m_fAngleUp = g_ResourceDB.GetFloatField(name, "ANGLE_UP", 0.0f);
        t.m_fAngleDown = g_ResourceDB.GetFloatField(name, "ANGLE_DOWN", 0.0f);
        t.m_fRadius = std::max(ModelRadius(t.m_nGunModel), ModelRadius(t.m_nHullModel));
        // The header's model is the hull for a flying kind and the gun for a stationary one.
        SObjectTypeHeader::SetId(t.Model, t.m_bFlight ? t.m_nHullModel : t.m_nGunModel);
    }
    // These maxima set the neighbour reach and the search radius of IsWatchedByTower.
    m_fMaxViewDistance = std::max(kStationaryView, kFlyingView);
    m_fMaxSpyDistance = std::max(kStationarySpy, kFlyingSpy);
    // The distances are fixed; the messages stay for a table that would
    // ever set one to nothing.
    if (kStationaryView == 0.0f) g_ErrorLog.LogError("Max View Distance of stationary tower cannon is NULL");
    if (kFlyingView == 0.0f) g_ErrorLog.LogError("Max View Distance of flighting tower cannon is NULL");
    if (kStationarySpy == 0.0f) g_ErrorLog.LogError("Max Spy Distance of stationary tower cannon is NULL");
    if (kFlyingSpy == 0.0f) g_ErrorLog.LogError("Max Spy Distance of flighting tower cannon is NULL");
    if (m_fMaxViewDistance == 0.0f) g_ErrorLog.LogError("Max View Distance of tower cannon is NULL");
    if (m_fMaxSpyDistance == 0.0f) g_ErrorLog.LogError("Max Spy Distance of tower cannon is NULL");
    return ok;
}

CMMObject* CTowerManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    XTRACE("CTowerManager::CreateObject");
    auto* tower = new CTowerObject;
    tower->Init(*placement, typeName, gameId);
    g_ObjectList.AddObject(tower);
    return tower;
}

void CTowerManager::InitTower(std::int32_t index)
{
    XTRACE("CTowerManager::InitTower");
    STowerType* t = GetKindForEdit(index);
    if (!t || t->m_bMuzzleLooked) return;
    t->m_nMuzzlePart = FindModelPart(t->m_nGunModel, "FX", &t->m_MuzzleTrans, nullptr);
    t->m_bMuzzleLooked = 1;
}

// --- CTowerObject ------------------------------------------------------------

CTowerObject::CTowerObject()
{
    m_nType = OBJ_TOWER;
    // Run every frame wherever the camera is: the tower tests its own
    // awake range, which reaches beyond the object list's run range.
    m_bMoving = 1;
    m_bAlwaysRun = 1;
    m_bCollidable = 1;
    // Collides and is hit by rays with its hull's triangles, not as the
    // base's bounding sphere: the sphere round a tall, thin tower stops a
    // glider or a shot far from its walls.
    m_bSphereCollider = 0;
    m_bShown = 1;
    m_bDeleteNotify = 1;
    m_bSave = 1;
    // Shots, missiles and blasts call Damage only on damageable objects, and
    // Damage is how a tower under fire turns on its shooter and calls its
    // neighbours: without the flag no shot at a tower ever alarmed it. The
    // tower itself takes no harm.
    m_bDamageable = 1;
    // The searchlight is placed in PreDraw, which the frame's drawing calls
    // only for objects that ask for it; the light falls on the ground round
    // the target also while the tower itself is out of view.
    m_bPreDrawVisible = 1;
    m_bPreDrawInvisible = 1;
}

CTowerObject::~CTowerObject() = default;

void CTowerObject::Init(const CMatrix& placement, const char* typeName, const char* gameId)
{
    XTRACE("CTowerObject::Init");
    const CMatrix m = RemoveScale(placement);
    SetMatrix(m);
    // The inverse placement as a building keeps it: the 3x3 block inverted,
    // the position in its translation row.
    CMatrix::InvertRotation(m, m_Frame2.m_Matrix);
    m_Frame2.SetPosition(m_Frame.m_vPosition);
    std::snprintf(m_szTypeName, sizeof m_szTypeName, "%s", typeName ? typeName : "");
    std::memcpy(m_TypeRef, m_szTypeName, sizeof m_TypeRef);
    if (gameId) std::snprintf(m_szGameId, sizeof m_szGameId, "%s", gameId);
    const std::int32_t index = g_TowerManager.FindName(m_szTypeName);
    m_pKind = index >= 0 ? g_TowerManager.GetKind(index) : nullptr;
    m_pType = m_pKind;
    // Home starts at the tower's own place; FindGuardedBuilding moves it to the building.
    m_vHome = GetPosition();
    // An unknown kind gets no guns, no radius and no flight.
    if (!m_pKind) return;
    m_fRadius = m_pKind->m_fRadius;
    MountGun(m_HarmlessGun, m_pKind->m_nHarmlessGun, this);
    MountGun(m_FightingGun, m_pKind->m_nFightingGun, this);
    MountGun(m_PunitiveGun, m_pKind->m_nPunitiveGun, this);
    m_bFlying = m_pKind->m_bFlight;
    if (!m_bFlying) return;
    // A flying tower moves: the triangle test takes the other object as
    // standing still, and whether a pair meets as spheres or as triangles
    // would depend on which of the two the object list tests first.
    m_bSphereCollider = 1;
    // Only flying towers set their distances here; stationary ones keep the members' own initial
    // values.
    m_fSpyDistance = CTowerManager::kFlyingSpy;
    m_fViewDistance = CTowerManager::kFlyingView;
    // Flight settings for the physics step; Run turns physics off again while the tower sleeps.
    m_bPhysics = 1;
    m_fMass = 1000.0f;
    m_fForwardFriction = 1.4f;
    m_fForwardFrictionScale = 5.0f;
    m_fRisingFriction = m_fFallingFriction = m_fSideFriction = 2.0f;
    m_bGravity = m_bGroundFollowing = m_bSteering = 1;
    m_bLevelling = m_bGrip = 0;
    m_fProbe1 = m_fProbe2 = m_fProbe3 = 1.0f;
    m_fPitchStiffness = m_fRollStiffness = 1.0f / 3.0f;
    m_fSteeringResponse = kPi;
    m_fKindFloats[0] = m_fKindFloats[1] = 1.0f;
    m_fHoverHeight = 1.0f;
}

void CTowerObject::SetActive(bool active)
{
    m_bActive = active;
    // Clearing the target stops an inactive tower from aiming on at it; Run, SetTarget and Damage
    // do nothing while inactive.
    if (!active) m_pTarget = nullptr;
}

bool CTowerObject::IsAwake() const
{
    const float r = GetViewRange();
    // Awake within sqrt(2) times the view range: for a range of 1000, up to about 1414 units from
    // the camera.
    return (GetPosition() - g_ViewCamera.m_vPosition).LengthSq() <= 2.0f * r * r;
}

void CTowerObject::CollectNeighbours()
{
    // Set first so the scan runs once; towers added later are not picked up, and ProcessDelete
    // only removes entries.
    m_bNeighboursCollected = 1;
    SPointerArray<CMMObject> towers;
    g_ObjectList.GetObjectList(OBJ_TOWER, towers);
    const float reach = 2.0f * std::max(kGuardRadius, g_TowerManager.GetMaxViewDistance());
    for (int i = 0; i < towers.count; ++i)
    {
        auto* other = dynamic_cast<CTowerObject*>(towers.items[i]);
        if (!other || other == this || !other->m_bAlive) continue;
        const float d2 = (other->GetPosition() - GetPosition()).LengthSq();
        // A pair is kept only within both limits: twice the larger guard or view reach, and twice
        // the larger view distance of the two towers.
        const float own = 2.0f * std::max(m_fViewDistance, other->m_fViewDistance);
        if (d2 > reach * reach || d2 > own * own) continue;
        // At most kMaxNeighbours are held; the rest are dropped after one log entry.
        if (m_nNeighbours == kMaxNeighbours)
        {
            g_ErrorLog.LogError("Neighbouring array for Tower object is overflow");
            break;
        }
        m_pNeighbours[m_nNeighbours++] = other;
    }
}

void CTowerObject::FindGuardedBuilding()
{
    // Runs once until ProcessDelete clears the flag on the building's deletion.
    m_bBuildingFound = 1;
    m_pBuilding = nullptr;
    SPointerArray<CMMObject> buildings;
    g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
    float best = kGuardRadius * kGuardRadius;
    for (int i = 0; i < buildings.count; ++i)
    {
        CMMObject* b = buildings.items[i];
        const SBuildingType* kind = GetBuildingKind(b);
        if (!kind || !b->m_bAlive) continue;
        // Only buildings of a cluster or of the listed types are guarded.
        if (!(kind->m_nCluster != 0 || kind->m_nType == 3 || kind->m_nType == 5 || kind->m_nType == 11))
            continue;
        // The limit is a 3D distance, but the choice below is by horizontal distance, nearest
        // last-equal winning.
        if ((b->GetPosition() - GetPosition()).LengthSq() > kGuardRadius * kGuardRadius) continue;
        const float h = HorizontalSq(b->GetPosition(), GetPosition());
        if (h > best && m_pBuilding) continue;
        best = h;
        m_pBuilding = b;
    }
    if (!m_pBuilding)
    {
        m_vHome = GetPosition();
        return;
    }
    // The orbit radius is the horizontal distance to the building. Example: 300 east and 400 north
    // gives 500.
    m_fOrbitRadius = std::sqrt(best);
    m_vHome = m_pBuilding->GetPosition();
    // A flying tower's home sits at flight height over the ground below the building.
    if (m_bFlying) m_vHome.z = g_Location.GetRoughHeight(m_vHome) + CTowerManager::kFlightHeight;
    m_fOrbitAngle = std::atan2(GetPosition().y - m_vHome.y, GetPosition().x - m_vHome.x);
}

bool CTowerObject::GliderIsFire(const CGliderObject* glider)
{
    if (!glider) return false;
    for (const CGun& gun : glider->m_Guns)
        if (gun.IsFiring()) return true;
    return false;
}

void CTowerObject::Run()
{
    XTRACE("CTowerObject::Run");
    // Deferred to Run, so the scans see the objects listed at that frame.
    if (!m_bNeighboursCollected) CollectNeighbours();
    if (!m_bBuildingFound) FindGuardedBuilding();
    const bool awake = IsAwake();
    // A sleeping flying tower stops moving as well as aiming.
    m_bPhysics = awake && m_bFlying;
    // Returning here also skips the clearing of m_bAlarmed below.
    if (!awake) return;
    if (m_bActive)
    {
        {
            XTRACE("Invalid target object");
            // A target that is not a glider passes this check unchanged.
            if (auto* glider = dynamic_cast<CGliderObject*>(m_pTarget))
            {
                if (glider->m_bDestroyed)
                    m_pTarget = nullptr;
                else if (!glider->m_bMoving)
                    m_bWarning = 0;
            }
        }
        XTRACE("Process Target");
        if (m_pTarget)
        {
            const float d2 = (m_pTarget->GetPosition() - GetPosition()).LengthSq();
            // The target is kept out to the view distance only while alert is above 0; otherwise
            // the spy distance applies.
            if (d2 > m_fViewDistance * m_fViewDistance ||
                (d2 > m_fSpyDistance * m_fSpyDistance && m_fAlertLevel <= 0.0f))
                m_pTarget = nullptr;
        }
        const float r = GetViewRange();
        // A new search runs with no target, or with alert exactly 0, and only with the camera
        // inside the plain view range.
        if ((!m_pTarget || m_fAlertLevel == 0.0f) &&
            (GetPosition() - g_ViewCamera.m_vPosition).LengthSq() <= r * r)
            FindTarget();
        if (m_bFlying) Patrol();
        RotateToTarget();
        // A level of 2 or more is passed on every frame; neighbours take it without accumulating.
        if (m_fAlertLevel >= 2.0f) NeighbouringTowersNotify(m_pTarget, m_fAlertLevel, m_bWarning != 0);
        if (m_FightingGun.m_bMounted) m_FightingGun.Run();
        if (m_HarmlessGun.m_bMounted) m_HarmlessGun.Run();
        if (m_PunitiveGun.m_bMounted) m_PunitiveGun.Run();
    }
    // m_bAlarmed marks SetTarget calls within one awake frame.
    m_bAlarmed = 0;
}

void CTowerObject::FindTarget()
{
    XTRACE("CTowerObject::FindTarget");
    SRadiusResult found;
    {
        XTRACE("Set parameters");
        const CVector at = GetPosition();
        CObjectList::GetObjectsInRadius(&at, m_fSpyDistance, OBJ_GLIDER, &found);
    }
    XTRACE("Find and analyse");
    const float spySq = m_fSpyDistance * m_fSpyDistance;
    CGliderObject* best = nullptr;
    float bestKey = 0.0f;
    bool bestFiring = false;
    for (int i = 0; i < found.count; ++i)
    {
        auto* glider = dynamic_cast<CGliderObject*>(found.objects[i]);
        if (!glider || glider->m_bDestroyed) continue;
        const float d2 = (glider->GetPosition() - GetPosition()).LengthSq();
        if (d2 >= spySq) continue;
        const bool firing = GliderIsFire(glider);
        // A firing glider is preferred to any nearer quiet one.
        const float key = firing ? d2 * 1e-5f : d2;
        if (best && key >= bestKey) continue;
        best = glider;
        bestKey = key;
        bestFiring = firing;
    }
    // With no glider found, the current target and alert stay as they were.
    if (!best) return;
    m_pTarget = best;
    // Every found target starts with a warning, so the first shots come from the harmless gun; a
    // firing glider starts at alert 2, enough to fire.
    m_bWarning = 1;
    m_fCalmDown = 1.0f;
    m_fAlertLevel = bestFiring ? 2.0f : 0.0f;
}

void CTowerObject::RotateToTarget()
{
    if (!m_pTarget || !m_pKind) return;
    const float dt = g_FrameTimer.GetFrameTime();
    // After a warning ends, alert is held at 1.9 until the calm-down has run a second of frame
    // time. That is just below the 2 that firing and notifying need.
    if (!m_bWarning && m_fCalmDown != 0.0f)
    {
        m_fCalmDown = std::max(0.0f, m_fCalmDown - dt);
        m_fAlertLevel = 1.9f;
    }
    DampLaying(m_Laying, dt);
    CVector d = GetPosition() - m_pTarget->GetPosition();
    // The aim is raised by the gun height; unlike the tank, the yaw is wrapped but not limited.
    d.z += m_pKind->m_fGunHeight;
    const float r = m_pKind->m_fTurnRate;
    const float yawError = StepYaw(m_Laying, d, r, dt, kTowerGains);
    m_Laying.m_fYaw = WrapPi(m_Laying.m_fYaw);
    const float pitchError =
        StepPitch(m_Laying, d, r, dt, m_pKind->m_fAngleDown, m_pKind->m_fAngleUp, kTowerGains);
    if (std::fabs(yawError) < kFireError && std::fabs(pitchError) < kFireError && m_fAlertLevel >= 2.0f)
        Fire();
}

float CTowerObject::PitchFraction() const
{
    if (!m_pKind) return 0.0f;
    // A kind with equal pitch limits (both keys missing) has no span to
    // measure the pitch in: divided by 0 the fraction would be NaN, and with
    // it the gun's animation and the muzzle's place, so its shots would
    // leave from nowhere.
    const float span = m_pKind->m_fAngleUp - m_pKind->m_fAngleDown;
    return span != 0.0f ? (m_Laying.m_fPitch - m_pKind->m_fAngleDown) / span : 0.0f;
}

CGun* CTowerObject::GunToFire()
{
    // A warning always picks the harmless gun, even when unmounted; Fire then draws no shot from
    // it.
    if (m_bWarning) return &m_HarmlessGun;
    // The punitive gun needs alert 100, which repeated hits reach through the accumulating
    // SetTarget.
    if (m_fAlertLevel >= 100.0f && m_PunitiveGun.m_bMounted) return &m_PunitiveGun;
    return &m_FightingGun;
}

void CTowerObject::Fire()
{
    XTRACE("CTowerObject::Fire");
    if (!m_pTarget || !m_pKind) return;
    // The muzzle part is looked up on the first Fire or Draw of a kind.
    if (!m_pKind->m_bMuzzleLooked) g_TowerManager.InitTower(g_TowerManager.FindName(m_szTypeName));
    CGun* gun = GunToFire();
    const CMatrix yaw = YawMatrix(m_Laying.m_fYaw, GetPosition());
    // Without an "FX" part the shot leaves at the gun's height, where the gun
    // is laid from (the aim adds it to the target's offset): from the foot
    // of the tower the beam would start 30 units below the gun drawn firing
    // it, and fly off the line the gun was laid on.
    const CMatrix mount =
        MuzzleMount(gun->m_bMounted ? m_pKind->m_nGunModel : -1, m_pKind->m_nMuzzlePart,
                    m_pKind->m_MuzzleTrans, PitchFraction(), CVector{0.0f, 0.0f, m_pKind->m_fGunHeight});
    const CVector local{mount.m[3][0], mount.m[3][1], mount.m[3][2]};
    CVector muzzle;
    VectorTransformCoord(&muzzle, &yaw, &local);
    CVector direction = m_pTarget->GetPosition() - muzzle;
    const float distance = direction.Length();
    if (distance > 0.0f) direction = direction * (1.0f / distance);
    if (!IsShotClear(muzzle, direction, distance, this, m_pTarget)) return;
    // Done before the mounted test, so a warning also holds the alert at 1.9 when the harmless gun
    // is missing.
    if (m_bWarning)
    {
        m_fCalmDown = 1.0f;
        m_fAlertLevel = 1.9f;
    }
    if (gun->m_bMounted) gun->Fire(&yaw, mount, direction, 0, 1.0f);
}

void CTowerObject::SetTarget(CMMObject* glider, float level, bool warning, bool accumulate)
{
    // Only gliders within this tower's view distance and the camera's view range are taken.
    if (!glider || glider->m_nType != OBJ_GLIDER || !m_bActive) return;
    if ((glider->GetPosition() - GetPosition()).LengthSq() > m_fViewDistance * m_fViewDistance) return;
    const float r = GetViewRange();
    if ((glider->GetPosition() - g_ViewCamera.m_vPosition).LengthSq() > r * r) return;
    if (glider == m_pTarget && accumulate)
        level = (g_FrameTimer.GetFrameTime() + 1.0f) * m_fAlertLevel + level;
    // A level no higher than the current one is ignored, unless the tower is warning this same
    // glider and the call is not a warning.
    if (m_pTarget && level <= m_fAlertLevel && (!m_bWarning || warning || glider != m_pTarget)) return;
    m_fAlertLevel = level;
    if (glider != m_pTarget)
    {
        m_fCalmDown = 1.0f;
        m_pTarget = glider;
        m_bWarning = warning;
    }
    else if (!m_bWarning)
        warning = false;
    else if (!warning)
        m_fAlertLevel = 1.9f;
    // The warning can only be turned off here; for a new target it is the caller's flag.
    m_bWarning = m_bWarning && warning;
    m_bAlarmed = 1;
}

void CTowerObject::NeighbouringTowersNotify(CMMObject* glider, float level, bool warning)
{
    // Only levels of 2 or more spread, and neighbours do not spread them further.
    if (!glider || level < 2.0f) return;
    for (int i = 0; i < m_nNeighbours; ++i)
        m_pNeighbours[i]->SetTarget(glider, level, warning, false);
}

void CTowerObject::Damage(float, CVector, int, CMMObject* attacker, int, int)
{
    if (!m_bActive || !attacker) return;
    // Every hit counts as a warning of level 5 that accumulates; the damage amount is never used.
    SetTarget(attacker, 5.0f, true, true);
    NeighbouringTowersNotify(attacker, 5.0f, true);
}

void CTowerObject::Patrol()
{
    // An orbit of radius 0 (the tower right over its building's middle) has
    // no arc to fly: 100 / radius would divide by zero and make the goal NaN.
    if (!m_pBuilding || !(m_fOrbitRadius > 0.0f)) return;
    const CVector p = GetPosition();
    // The angle is taken from where the tower actually is, so the goal always lies one step along
    // from its current place.
    m_fOrbitAngle = Wrap2Pi(std::atan2(p.y - m_vHome.y, p.x - m_vHome.x));
    const float next = Wrap2Pi(m_fOrbitAngle + float(m_nOrbitDirection) * kOrbitStep / m_fOrbitRadius);
    CVector goal{m_vHome.x + m_fOrbitRadius * std::cos(next), m_vHome.y + m_fOrbitRadius * std::sin(next),
                 0.0f};
    goal.z = CalculateHeight(goal);
    FlyTo(goal);
}

CVector CTowerObject::GetNearOrbitPoint(const CVector& p) const
{
    // The nearest orbit point lies along the ray from home; a point at home itself gets angle
    // atan2(0, 0) = 0.
    const float a = std::atan2(p.y - m_vHome.y, p.x - m_vHome.x);
    CVector out{m_vHome.x + m_fOrbitRadius * std::cos(a), m_vHome.y + m_fOrbitRadius * std::sin(a), 0.0f};
    out.z = CalculateHeight(out);
    return out;
}

void CTowerObject::FlyTo(const CVector& goal)
{
    constexpr float h = CTowerManager::kFlightHeight;
    CVector p = GetPosition();
    // The heights are compared exactly, so the tower's height is reset only when one side equals
    // kFlightHeight precisely.
    if (p.z == h && goal.z != h)
    {
        p.z = goal.z;
        SetPosition(p);
    }
    else if (p.z != h && goal.z == h)
    {
        p.z = 0.0f;
        SetPosition(p);
    }
    m_vForce = goal - GetPosition();
    // The force is the full offset to the goal, and 147 more upward unless it points down by more
    // than 0.05.
    if (m_vForce.z >= -0.05f) m_vForce.z += 147.0f;
}

float CTowerObject::CalculateHeight(const CVector& p) const
{
    // A hidden tower (a script's) flies at no height.
    if (!m_bShown) return 0.0f;
    return g_Location.GetRoughHeight(p) + CTowerManager::kFlightHeight;
}

void CTowerObject::ProcessDelete(CMMObject* deleted)
{
    if (deleted == m_pTarget) m_pTarget = nullptr;
    if (deleted == m_pBuilding)
    {
        // With no building the patrol stops and the force is zeroed; the cleared flag makes the
        // next Run search for a building again.
        m_vForce = CVector{};
        m_pBuilding = nullptr;
        m_bBuildingFound = 0;
    }
    // A deleted neighbour must not be alarmed later.
    for (int i = 0; i < m_nNeighbours; ++i)
        if (m_pNeighbours[i] == deleted)
        {
            // The last entry fills the hole, so the order of neighbours is not kept.
            m_pNeighbours[i] = m_pNeighbours[--m_nNeighbours];
            m_pNeighbours[m_nNeighbours] = nullptr;
            break;
        }
}

void CTowerObject::SaveGame(CMemStream& stream)
{
    CMMObject::SaveGame(stream);
    // LoadGame must read back exactly this one byte after the base record.
    stream.Write(&m_bActive, 1);
}

void CTowerObject::LoadGame(CMemStream& stream)
{
    CMMObject::LoadGame(stream);
    // Defaults to active if the byte is not read.
    std::uint8_t active = 1;
    ReadStreamBytes(stream, &active, 1, "tower record");
    // Loading an inactive tower also drops its target.
    SetActive(active != 0);
}

void CTowerObject::PreDraw()
{
    if (!m_pTarget || !IsNight()) return;
    // The light is set only while the camera is within 1500 units.
    if ((GetPosition() - g_ViewCamera.m_vPosition).LengthSq() > kGuardRadius * kGuardRadius) return;
    SLight& l = m_Searchlight;
    // Cleared first so no field from an earlier frame's light remains.
    l = SLight{};
    l.Type = D3DLIGHT_SPOT;
    const float r = 224.0f / 255.0f, g = 224.0f / 255.0f, b = 1.0f;
    l.Diffuse = {r * 2.0f, g * 2.0f, b * 2.0f, 2.0f};
    l.Specular = {r, g, b, 1.0f};
    l.Ambient = {r * 0.5f, g * 0.5f, b * 0.5f, 0.5f};
    const CVector p = GetPosition();
    l.Position = {p.x, p.y, p.z};
    // Along the gun: the yaw turns the gun model's +y clockwise seen from
    // above (the x axis turned by yaw - pi/2), a positive pitch raises it.
    const float yaw = m_Laying.m_fYaw - kPi / 2.0f, pitch = m_Laying.m_fPitch;
    l.Direction = {std::cos(pitch) * std::cos(yaw), -std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    l.Range = 500.0f;
    l.Falloff = 1.0f;
    l.Attenuation0 = 1.0f;
    l.Attenuation1 = 0.0f;
    // With Direct3D's 1 / (a0 + a1 d + a2 d^2), the light is halved at 250 units: 1 + 1.6e-5 *
    // 62500 = 2.
    l.Attenuation2 = 1.6e-5f;
    // Theta and Phi are the inner and outer cone angles in radians.
    l.Theta = 0.31415927f;
    l.Phi = 0.448799f;
    g_LightWare.AddLight(&l, 1.0f);
}

void CTowerObject::Draw()
{
    XTRACE("CTowerObject::Draw");
    if (!m_pKind) return;
    if (!m_pKind->m_bMuzzleLooked) g_TowerManager.InitTower(g_TowerManager.FindName(m_szTypeName));
    g_LightWare.SetLights(GetPosition(), m_fRadius);
    {
        XTRACE("DrawHull");
        if (CComplexObject* hull = GetComplexModel(m_pKind->m_nHullModel))
        {
            SetWorldTransform(m_Frame.m_Matrix);
            hull->Render(nullptr, 0, -1);
        }
    }
    XTRACE("DrawGun");
    // The gun turns about the tower's own position, not a pivot part.
    const CMatrix yaw = YawMatrix(m_Laying.m_fYaw, GetPosition());
    if (CComplexObject* gunModel = GetComplexModel(m_pKind->m_nGunModel))
    {
        SetWorldTransform(yaw);
        float state[4] = {std::clamp(PitchFraction(), 0.0f, 1.0f), 0.0f, 0.0f, 0.0f};
        gunModel->Render(state, 0, -1);
    }
    // Only the harmless or the fighting gun is drawn, never the punitive one.
    CGun& gun = m_bWarning ? m_HarmlessGun : m_FightingGun;
    if (gun.m_bMounted)
    {
        const CMatrix mount =
            MuzzleMount(m_pKind->m_nGunModel, m_pKind->m_nMuzzlePart, m_pKind->m_MuzzleTrans, PitchFraction(),
                        CVector{0.0f, 0.0f, m_pKind->m_fGunHeight});
        DrawLaidGun(gun, yaw, mount, m_nDetailLevel);
    }
    // Keyed by the squared camera distance; this entry is how DrawEffect comes to draw the guns'
    // effects.
    g_EffectRenderManager.AddObject((GetPosition() - g_ViewCamera.m_vPosition).LengthSq(), this, 1);
}

void CTowerObject::DrawEffect(int)
{
    if (m_FightingGun.m_bMounted) m_FightingGun.DrawEffect(false, m_nDetailLevel);
    if (m_HarmlessGun.m_bMounted) m_HarmlessGun.DrawEffect(false, m_nDetailLevel);
}

const void* CTowerObject::GetShapeData()
{
    if (!m_pKind) return nullptr;
    CComplexObject* model =
        GetComplexModel(m_pKind->m_nHullModel >= 0 ? m_pKind->m_nHullModel : m_pKind->m_nGunModel);
    if (!model) return nullptr;
    // The shape is built once, on the first request.
    if (model->m_Shape.empty()) model->CreateShape(true);
    return &model->m_Shape;
}

bool IsWatchedByTower(const CVector& point)
{
    SRadiusResult near;
    // Searches the largest spy distance, then tests each alive, active tower against its own
    // distance.
    CObjectList::GetObjectsInRadius(&point, g_TowerManager.GetMaxSpyDistance(), OBJ_TOWER, &near);
    for (int i = 0; i < near.count; ++i)
    {
        auto* tower = dynamic_cast<CTowerObject*>(near.objects[i]);
        if (!tower || !tower->m_bAlive || !tower->IsActive()) continue;
        const float spy = tower->GetSpyDistance();
        if ((tower->GetPosition() - point).LengthSq() < spy * spy) return true;
    }
    return false;
}

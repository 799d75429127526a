/*
 * Drives one mech's glider for a single AI. Run is the per-frame entry: it stops when the glider
 * or mechanoid is gone or killed, raises view and talk events for the player, drops a target that
 * can no longer be fought, advances the clock and dispatches on m_nMode to a Process handler. The
 * order methods (Wait, Inspect, FaceTarget, MoveTo) only set the mode and the state those handlers
 * read. The AI shares trouble, off-route and talk flags and road points with its group's CGroupAI:
 * OnTrouble marks both sides and FixTrouble escalates recovery steps until the group's FixTrouble
 * can be called. Every control reaches the glider through the small Control and SetBrake wrappers.
 */
#include "society/BasicAI.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/MemStream.h"
#include "foundation/Random.h"
#include "foundation/StreamReader.h"
#include "platform/Time.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/MechRegistry.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectFrame.h"
#include "world/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Zero counts as negative, so SignOf(0) is -1; TurnTo uses it to saturate a rotation at full
// value.
float SignOf(float v)
{
    return v <= 0.0f ? -1.0f : 1.0f;
}

// Drops the height, so FixTrouble measures progress on the horizontal plane only.
CVector Flat(const CVector& v)
{
    return CVector{v.x, v.y, 0.0f};
}
} // namespace

// Null for a null mech, and also when its object is not a glider, because the dynamic_cast fails.
CGliderObject* GetMechGlider(const CMech* mech)
{
    return mech ? dynamic_cast<CGliderObject*>(mech->m_pObject) : nullptr;
}

// The clock starts at a random value rather than zero, so AIs made in the same frame get different
// tick counts from the first frame on.
CBasicAI::CBasicAI() : m_fClock(g_Random.Random(100.0f)) {}

CGliderObject* CBasicAI::GetGlider() const
{
    XTRACE("CBasicAI::GetGlider");
    return GetMechGlider(m_lpMech);
}

CMechanoid* CBasicAI::GetMechanoid() const
{
    const CGliderObject* g = GetGlider();
    return g ? g->m_pMechanoid : nullptr;
}

CMechGroup2* CBasicAI::GetGroup() const
{
    return GetMechGroup(m_lpMech);
}

CGroupAI* CBasicAI::GetGroupAI() const
{
    const CMechGroup2* group = GetGroup();
    return group ? group->GetGroupAI() : nullptr;
}

int CBasicAI::GetDifficulty() const
{
    return g_pMechRegistry ? g_pMechRegistry->GetDifficulty() : 0;
}

float CBasicAI::GetFrameTime() const
{
    return g_FrameTimer.GetFrameTime();
}

CGliderObject* CBasicAI::GetPlayerGlider() const
{
    return g_pAIEvents ? g_pAIEvents->GetPlayerGlider() : nullptr;
}

bool CBasicAI::IsPlayerMech(const CMech* mech) const
{
    const CGliderObject* player = GetPlayerGlider();
    // Matches either link: the player's glider points at this mech, or this mech's object is the
    // player's glider.
    return mech && player && (player->m_pMech == mech || mech->m_pObject == player);
}

void CBasicAI::Raise(EAIEvent event)
{
    // The game's scripts may change anything.
    const CMechGroupList2::CWarPowerChange change;
    if (g_pAIEvents) g_pAIEvents->OnAIEvent(event, GetGlider());
}

bool CBasicAI::InRetreat() const
{
    const CGroupAI* ai = GetGroupAI();
    // Either this AI's own retreat order or its group's retreat puts it in retreat.
    return m_nMode == MODE_RETREAT || (ai && ai->m_nMode == CGroupAI::MODE_RETREAT);
}

// --- controls ---------------------------------------------------------------

void CBasicAI::ControlTraction(CGliderObject& g, float t)
{
    g.SetTraction(t);
}

void CBasicAI::ControlStrafe(CGliderObject& g, float s)
{
    g.StrafeLeft(s);
}

void CBasicAI::ControlJump(CGliderObject& g, float power)
{
    g.Jump(power, true);
}

void CBasicAI::ControlRotation(CGliderObject& g, int axis, float value)
{
    // Axis 0 is yaw and any other value is pitch; TurnTo passes 0 and 1.
    if (axis == 0)
        g.SetRotationX(value);
    else
        g.SetRotationY(value);
}

void CBasicAI::ControlFire(CGliderObject& g, int gun, float dispersion, const CVector& target)
{
    g.Fire(gun, 1.0f, dispersion, target);
}

void CBasicAI::SetBrake(CGliderObject& g, float brake)
{
    // The brake is written straight into the grip; callers pass values from 0 up to 100 (the door
    // stop).
    g.m_fGrip = brake;
}

// --- orders -----------------------------------------------------------------

void CBasicAI::SetMech(CMech* mech)
{
    XTRACE("CBasicAI::SetMech");
    m_lpMech = mech;
    // A new mech must not inherit a pick-up approach from the last one.
    m_bPickUp = 0;
}

void CBasicAI::Inspect()
{
    XTRACE("CBasicAI::Inspect");
    m_nMode = MODE_INSPECT;
}

void CBasicAI::Wait()
{
    XTRACE("CBasicAI::Wait");
    m_nMode = MODE_WAIT;
    if (CGliderObject* g = GetGlider())
    {
        SetBrake(*g, 1.0f);
        ControlTraction(*g, 0.0f);
    }
}

void CBasicAI::FaceTarget(CMech* target)
{
    XTRACE("CBasicAI::FaceTarget");
    m_nMode = MODE_FACE;
    m_pTarget = target;
}

void CBasicAI::MoveTo(float x, float y, float z)
{
    XTRACE("CBasicAI::MoveTo");
    const CVector p{x, y, z};
    // An all-zero point counts as no destination, as an all-zero home does in Run.
    if (x == 0.0f && y == 0.0f && z == 0.0f) return;
    // Repeating the current move order keeps the running trouble timer and best distance.
    if (m_nMode == MODE_MOVE && p.x == m_vDestination.x && p.y == m_vDestination.y && p.z == m_vDestination.z)
        return;
    CGroupAI* ai = GetGroupAI();
    CGliderObject* g = GetGlider();
    const CMechanoid* m = GetMechanoid();
    if (!m_lpMech || !ai || m_lpMech->m_bDead || !g || !m || m->IsKilled()) return;

    // The best squared distance restarts high so the first ProcessMove frame always counts as
    // progress.
    m_fBestSq = 1e8f;
    // Twice the time the way takes at the present speed. A glider at rest
    // gets a threshold of days: its lack of progress along the road tells
    // of it being stuck instead (ProcessMove). The trouble timer runs on
    // over the orders; the group's FixTrouble clears it.
    const float length = g->m_vVelocity.Length();
    const float speed = length == 0.0f ? 0.001f : length;
    // Example: 300 units away at speed 20 gives 2*300/20 = 30 s; a pack group doubles it to 60 s.
    m_fTroubleThreshold = std::fabs(2.0f * (p - g->GetPosition()).Length() / speed);
    if (ai->m_nMode == CGroupAI::MODE_PACK) m_fTroubleThreshold *= 2.0f;
    m_vDestination = p;
    m_fTroubleStartSq = 0.0f;
    // Squared radius: 2500 is 50 units; plain-kind groups get 3750, about 61 units.
    m_fArrivalSq = ai->m_nKind == CGroupAI::kPlainKind ? 2500.0f * 1.5f : 2500.0f;
    // During a group retreat the destination and thresholds are updated but the mode and target
    // stay.
    if (ai->m_nMode != CGroupAI::MODE_RETREAT)
    {
        m_pTarget = nullptr;
        m_nMode = MODE_MOVE;
        SetBrake(*g, 1.0f);
    }
}

// --- steering ---------------------------------------------------------------

float CBasicAI::GetTurnFactor(int difficulty)
{
    // Difficulty 0 gives 0.8, 1 gives 0.7, any other value 0.6; a smaller factor makes turns
    // saturate sooner.
    return difficulty == 0 ? 0.8f : difficulty == 1 ? 0.7f : 0.6f;
}

void CBasicAI::TurnTo(float x, float y, float z)
{
    XTRACE("CBasicAI::TurnTo");
    CGliderObject* g = GetGlider();
    if (!g) return;
    const CVector d = CVector{x, y, z} - g->GetPosition();
    const float l = d.Length();
    // A point under 0.1 units away gives no direction and is not steered to.
    if (l < 0.1f) return;
    const CVector u = d * (1.0f / l);
    const CVector a = g->ForwardAxis();
    const float f = GetTurnFactor(GetDifficulty());
    bool boosted = false;
    // The booster counts only when fitted, switched on and the frame has time; it shrinks the turn
    // factors.
    if (const CMechanoid* m = GetMechanoid(); m && m->IsFitted(EQP_CONTROL_BUSTER))
        boosted = m->IsOn(EQP_CONTROL_BUSTER) && GetFrameTime() != 0.0f;

    // Sine of the signed horizontal angle between the nose and the point. Within ±k the rotation
    // is yaw/(2k), up to 0.5; beyond it jumps to ±1. Example: k 0.8, yaw 0.4 gives 0.25; yaw 1.0
    // gives 1.
    const float yaw = std::asin(a.y * u.x - a.x * u.y);
    const float k = (boosted ? 0.6f : 1.0f) * f;
    if (std::isnan(yaw) || std::isnan(k)) return;
    ControlRotation(*g, 0, std::fabs(yaw) <= k ? yaw / (2.0f * k) : SignOf(yaw));

    // The pitch is scaled by the point's own distance from the world's
    // origin: full for every point of the land but those within some 90
    // units of the origin.
    const float h1 = std::sqrt(u.x * u.x + u.y * u.y);
    const float h2 = std::sqrt(a.x * a.x + a.y * a.y);
    const float s = std::clamp((x * x + y * y + z * z) * (1.0f / 5625.0f) - 0.5f, 0.0f, 1.0f);
    // Positive when the nose is above the direction to the point. Scale example: a point 70 units
    // from the origin gives s = 4900/5625 - 0.5, about 0.37; within about 53 units s is 0.
    const float p = std::asin(a.z * h1 - u.z * h2) * s;
    const float k2 = (boosted ? 0.5f : 0.8f) * f;
    if (std::isnan(p) || std::isnan(k2)) return;
    ControlRotation(*g, 1, std::fabs(p) <= k2 ? p / (2.0f * k2) : SignOf(p));
}

float CBasicAI::GetSideCorrection(const CVector& p, const CVector& q) const
{
    XTRACE("CBasicAI::GetSideCorrection");
    const CGliderObject* g = GetGlider();
    if (!g) return 0.0f;
    // c is the glider's offset from the line through p and q at right angles to it; the cross
    // product's sign chooses the side.
    const CVector a = p - g->GetPosition();
    const CVector e = Normalize(p - q);
    const CVector c = a - e * Dot(a, e);
    const float side = a.y * e.x - a.x * e.y > 0.0f ? 1.0f : -1.0f;
    // One hundredth per unit off the line, clamped to ±2: 50 units off gives 0.5. A NaN result
    // gives 0.
    const float r = std::clamp(-side * c.Length() * 0.01f, -2.0f, 2.0f);
    return std::isnan(r) ? 0.0f : r;
}

bool CBasicAI::CheckPath() const
{
    XTRACE("CBasicAI::CheckPath");
    CGliderObject* g = GetGlider();
    // Without a glider or physics the way counts as clear.
    if (!g || !g_pPhysics) return true;
    const CVector here = g->GetPosition();
    const CVector ahead = here + g->ForwardAxis() * 25.0f;
    // Fails only when the ground 25 units ahead is more than 7 higher; a drop of any depth passes.
    return g_pPhysics->GetGroundHeight(&ahead, g) - g_pPhysics->GetGroundHeight(&here, g) <= 7.0f;
}

// --- the frame ----------------------------------------------------------------

void CBasicAI::Run()
{
    XTRACE("CBasicAI::Run");
    CGliderObject* g = GetGlider();
    const CMechanoid* m = GetMechanoid();
    // The glider is asked for here, first: the later step's line
    // "Mechanoid hasn't glider" can never be reached, and is not written.
    if (!g || !m || m->IsKilled()) return;
    GenerateEvents();
    // The target goes when it can no longer be fought or faced; also when
    // its glider was taken out of the world this frame (the record still
    // points at it until the object list is packed and frees it).
    if (m_pTarget)
    {
        const CGliderObject* tg = GetMechGlider(m_pTarget);
        const CMechanoid* tm = tg ? tg->m_pMechanoid : nullptr;
        if (!tg || !tm || tm->m_bOutOfAction || tm->m_bHalted || m_pTarget->m_bInBuilding ||
            !m_pTarget->m_bAlive || !tg->m_bAlive)
            m_pTarget = nullptr;
    }
    // m_nTicks counts tenths of a second; the stuck count resets whenever ticks/1000 changes,
    // every 100 s of clock. Example: clock 99.95 to 100.02 takes ticks 999 to 1000, so 0 becomes
    // 1.
    const int before = m_nTicks / 1000;
    m_fClock += GetFrameTime();
    m_nTicks = int(m_fClock * 10.0f);
    if (m_nTicks / 1000 != before) m_nStuckCount = 0;
    // The home is the position on the first frame, kept while it is all zero.
    if (m_vHome.x == 0.0f && m_vHome.y == 0.0f && m_vHome.z == 0.0f) m_vHome = g->GetPosition();

    switch (m_nMode)
    {
    case MODE_WAIT:
        ProcessWait();
        break;
    case MODE_ATTACK:
        ProcessAttack();
        break;
    case MODE_RETREAT:
        ProcessRetreat();
        break;
    case MODE_MOVE:
        // The trouble timer only grows in move mode; FixTrouble resets it.
        m_fTroubleTimer += GetFrameTime();
        ProcessMove();
        break;
    case MODE_FACE:
        ProcessFaceTarget();
        break;
    case MODE_INSPECT:
        ProcessInspect();
        break;
    case MODE_BUILDING:
        ProcessMove();
        break;
    default:
        break;
    }
    if (m_fTroubleTimer > m_fTroubleThreshold)
    {
        // The distance at the start of trouble is taken once, so FixTrouble can measure how far
        // the glider got since.
        if (m_fTroubleStartSq == 0.0f) m_fTroubleStartSq = (m_vDestination - g->GetPosition()).LengthSq();
        OnTrouble();
    }
}

void CBasicAI::GenerateEvents()
{
    XTRACE("CBasicAI::GenerateEvents");
    const CGliderObject* player = GetPlayerGlider();
    const CGliderObject* g = GetGlider();
    const CMechanoid* m = GetMechanoid();
    if (!player || !g || !m || m->IsKilled()) return;
    const float dd = (player->GetPosition() - g->GetPosition()).LengthSq();
    constexpr float v2 = kViewDistance * kViewDistance, t2 = kTalkDistance * kTalkDistance;
    // Flags clear only past twice the squared distance (about 1.41 times the distance), so each
    // approach raises an event once.
    if (m_bTalk && dd > 2.0f * t2) m_bTalk = 0;
    if (m_bView && dd > 2.0f * v2) m_bView = 0;
    if (!m_bView && dd < v2)
    {
        Raise(AIEV_VIEW);
        m_bView = 1;
    }
    if (!m_bTalk && dd < t2)
    {
        Raise(AIEV_TALK);
        m_bTalk = 1;
    }
    // The group's talk flag is overwritten by each member that runs.
    if (CGroupAI* ai = GetGroupAI()) ai->m_bTalk = m_bTalk;
}

void CBasicAI::ProcessMove()
{
    XTRACE("CBasicAI::ProcessMove");
    CGliderObject* g = GetGlider();
    const CMechanoid* mech = GetMechanoid();
    CGroupAI* ai = GetGroupAI();
    if (!g || !mech || mech->IsKilled() || !ai) return;
    const bool trouble = ai->m_bInTrouble != 0;
    const float dt = GetFrameTime();
    const CVector pos = g->GetPosition();
    // The point is taken at the glider's own height, so dd is a horizontal distance.
    CVector P{m_vDestination.x, m_vDestination.y, pos.z};

    // m scales speed, T is traction and S strafe; the steps below adjust them and only the final
    // clamped values reach the glider.
    float m = 1.0f, T = 1.5f, S = 0.0f;
    SetBrake(*g, 0.0f);
    if (ai->m_nKind == CGroupAI::kPlainKind && !ai->m_bAssigned) m = T = 1.05f;

    if (trouble && !m_bPickUp)
    {
        // In trouble the aim rises 15 units and traction grows to 2.55 (1.5*1.7).
        P.z += 15.0f;
        T *= 1.7f;
        if (Every(50)) ControlJump(*g, T);
        if (GetMechanoid()->GetEnergy(0) < 0.2f)
        {
            // On low energy the AI gives up on this trouble: the group's FixTrouble runs, then
            // trouble is raised again.
            ai->FixTrouble();
            OnTrouble();
            return;
        }
    }
    else if (!m_bPickUp && Every(50) && !CheckPath())
    {
        // A steep rise ahead counts as trouble before any steering this frame.
        OnTrouble();
        return;
    }

    float dd = (P - pos).LengthSq();
    if (InRetreat()) T = 2.0f;

    if (m_bPickUp)
    {
        // A pick-up aims 10.5 below the glider's height. It ends within 30 units; the brake bands
        // are 40, 70, 120 and 150 units.
        P.z -= 10.5f;
        if (dd < 900.0f)
        {
            SetBrake(*g, 0.7f);
            m_bPickUp = 0;
            return;
        }
        if (dd < 1600.0f)
            SetBrake(*g, 0.5f);
        else if (dd < 4900.0f)
            SetBrake(*g, 0.9f);
        else if (dd < 14400.0f)
            SetBrake(*g, 0.5f);
        else if (dd < 22500.0f)
            SetBrake(*g, 0.8f);
    }

    // The glider radius is preferred; the object radius stands in when it is not positive.
    const float radius = g->m_fGliderRadius > 0.0f ? g->m_fGliderRadius : g->m_fRadius;
    // Within about 1.41 radii of the door.
    const bool atDoor = (m_vDestination - pos).LengthSq() < 2.0f * radius * radius;
    if (m_nMode == MODE_BUILDING)
    {
        SetBrake(*g, 0.2f);
        T = 0.5f;
        // At the door the AI's part ends (idle), but this frame's steering
        // still runs: past the approach the brake below eases to 0.9 and the
        // traction at the end drives the glider on through the door, which
        // takes it in.
        if (atDoor)
        {
            ControlTraction(*g, 0.0f);
            SetBrake(*g, 100.0f);
            m_nMode = MODE_IDLE;
        }
        if (!m_bArrived)
        {
            const bool sameStart = m_vSegmentStart.x == m_vDestination.x &&
                                   m_vSegmentStart.y == m_vDestination.y &&
                                   m_vSegmentStart.z == m_vDestination.z;
            // Within 100 units of a door reached straight from its own start point.
            if (dd < 10000.0f && sameStart)
            {
                SetBrake(*g, 0.9f);
                m_bArrived = 1;
            }
            else if (dd < 22500.0f)
                SetBrake(*g, 0.0f);
        }
        else
        {
            TurnTo(P.x, P.y, P.z);
            // The side correction starts once the glider is within about 95% of the segment's
            // length from the point (0.9 squared).
            if (dd < 0.9f * (P - m_vSegmentStart).LengthSq()) S = GetSideCorrection(P, m_vSegmentStart);
            SetBrake(*g, atDoor ? 0.9f : 0.0f);
        }
    }
    else if (dd < m_fArrivalSq)
    {
        // Arrived: full brake. The traction worked out below still follows;
        // against the brake it keeps the glider crawling about the point
        // until its group gives the next one.
        SetBrake(*g, 1.0f);
        ControlTraction(*g, 0.0f);
    }
    else if (dd < 2.0f * m_fArrivalSq && !m_bPickUp)
        SetBrake(*g, 0.2f);

    const CVector n = Normalize(P - pos);
    const CVector v = g->m_vVelocity;
    // w is the squared horizontal speed; along is the speed toward the point; facing is the cosine
    // between nose and point.
    const float w = v.x * v.x + v.y * v.y;
    const float along = Dot(n, v);
    const float facing = Dot(n, g->ForwardAxis());

    // Creeping toward the point: push harder, hop now and then.
    if (along > 0.75f && w < 625.0f)
    {
        m_fSlow += dt;
        m = 2.0f;
        if (m_fSlow > 2.0f)
        {
            // First hop after 2 s creeping, then one each further second, as only 1 s is taken
            // off.
            m_fSlow -= 1.0f;
            if (m_nMode != MODE_BUILDING && !m_bArrived) ControlJump(*g, 1.5f);
        }
    }
    else
        m_fSlow = 0.0f;

    // Facing the point but not moving: step sideways, changing side every
    // half second.
    if (facing > 0.75f && w < 225.0f && m_fSideStep < 7.5f)
    {
        m_fSideStep += dt;
        if (m_fSideStep > 3.0f)
        {
            // Alternates every half second by the fraction of the timer; past 7.5 s the else
            // branch resets the timer and the cycle restarts.
            const float frac = m_fSideStep - std::floor(m_fSideStep);
            S += frac <= 0.5f ? 2.0f * T : -2.0f * T;
        }
    }
    else if (m_fSideStep < 3.0f || m_fSideStep > 7.5f)
        m_fSideStep = 0.0f;

    CVector road, previous;
    // No road steering during a pick-up.
    const bool roads = !m_bPickUp && ai->GetRoadPoints(&road, &previous);
    if (roads)
    {
        if (ai->m_nKind == CGroupAI::kPlainKind)
        {
            if (Every(40)) S -= GetSideCorrection(previous, road);
        }
        else if (along < 0.9f && (Every(40) || m_nMode == MODE_RETREAT))
        {
            S += GetSideCorrection(previous, road);
            if (!trouble && m_nMode != MODE_RETREAT && S != 0.0f) S += g_Random.Random(0.2f) - 0.1f;
        }
    }

    m_fSpeedMul = m;
    // m 1 gives K 8000 (about 89 units); m 2 gives 11000.
    const float K = m * 3000.0f + 5000.0f;
    // Moving away faster than 10 inside K, and not side-stepping: full brake, no traction.
    if (along < 0.0f && w > 100.0f && dd < K && m_fSideStep < 3.0f)
    {
        SetBrake(*g, 1.0f);
        T = 0.0f;
    }
    else if (dd >= K)
        T = facing <= 0.7f ? 0.1f : T * m;
    else if (facing <= 0.95f)
        T = 0.1f;
    else
        T = w <= (100.0f * m) * (100.0f * m) ? T * m : T * 0.5f * m;

    // Aims ahead of the point by twice this frame's travel, against drift.
    const CVector aim = P - v * (2.0f * dt);
    TurnTo(aim.x, aim.y, aim.z);

    if (roads)
    {
        const float speed = v.Length();
        // The velocity's direction against the unnormalized road segment, so q also grows with the
        // segment's length.
        const float q = speed > 0.0f ? Dot(v * (1.0f / speed), road - previous) : 0.0f;
        if (dd < m_fBestSq)
        {
            m_fBestSq = dd;
            m_fNoProgress = 0.0f;
        }
        else
            m_fNoProgress += dt;
        // More than four stuck counts send the group off its route to the next road item.
        if (m_nStuckCount > 4 && !ai->m_bOffRoute)
        {
            m_nStuckCount = 0;
            m_fNoProgress = 0.0f;
            ai->m_bOffRoute = 1;
            ai->GetNextRoadItem();
            ai->Move();
        }
        if (!ai->m_bAssigned)
        {
            if (q < 0.8f)
            {
                if (dd < 2500.0f)
                {
                    // Pointed away from the road close to the point: full brake and strong
                    // traction.
                    T = 2.5f;
                    SetBrake(*g, 1.0f);
                }
                else if (dd < 22500.0f)
                {
                    SetBrake(*g, 0.6f);
                    T *= 0.8f;
                }
                else if (dd < 62500.0f)
                {
                    SetBrake(*g, 0.3f);
                    T *= 0.5f;
                }
            }
            if (q < 0.5f) SetBrake(*g, 0.0f);
            if (ai->m_nKind == CGroupAI::kPlainKind && q < 0.7f) T = 0.0f;
        }
    }
    // Only road steering updates the progress timer; over a second without getting closer raises
    // trouble.
    if (m_fNoProgress > 1.0f)
    {
        m_fNoProgress = 0.0f;
        OnTrouble();
        ++m_nStuckCount;
    }

    // Within 50 units there is no strafing.
    if (dd < 2500.0f) S = 0.0f;
    S = std::clamp(S, -1.5f, 1.5f);
    T = std::clamp(T, -2.0f, 2.0f);
    ControlStrafe(*g, S);
    ControlTraction(*g, T);
    // In trouble the brake is released last, overriding every brake set above.
    if (trouble) SetBrake(*g, 0.0f);
}

void CBasicAI::OnTrouble()
{
    XTRACE("CBasicAI::OnTrouble");
    CGroupAI* ai = GetGroupAI();
    // Ignored in building mode and while the group is off route.
    if (m_nMode == MODE_BUILDING || !GetGlider() || !ai || ai->m_bOffRoute) return;
    m_bInTrouble = 1;
    ai->m_bInTrouble = 1;
    ai->OnTrouble(m_lpMech);
}

void CBasicAI::FixTrouble()
{
    XTRACE("CBasicAI::FixTrouble");
    m_bInTrouble = 0;
    CGroupAI* ai = GetGroupAI();
    CGliderObject* g = GetGlider();
    // Plain-kind groups only clear this AI's flag.
    if (!ai || !g || ai->m_nKind == CGroupAI::kPlainKind) return;
    if (m_bReseed)
    {
        g_Random.Next();
        m_bReverse = m_bReseed = 0;
    }
    const float dd = Flat(m_vDestination - g->GetPosition()).LengthSq();
    // Progress resets the timer: squared distance down by over 90000 since trouble began (160000
    // to 40000 counts), or within 100 units.
    if (m_fTroubleStartSq - dd > 90000.0f || dd < 10000.0f) m_fTroubleTimer = 0.0f;

    switch (m_nMode)
    {
    case MODE_RETREAT:
    case MODE_MOVE:
    {
        if (m_fTroubleTimer == 0.0f)
        {
            MoveTo(m_vDestination.x, m_vDestination.y, m_vDestination.z);
            m_fTroubleStartSq = 0.0f;
            break;
        }
        // Escalates by time past the threshold: push and hop, then reverse, push at 4, reverse
        // slowly, then push with jumps. Example t 30: at 33 s traction is -1.2.
        const float t = m_fTroubleThreshold, tau = m_fTroubleTimer;
        if (!ai->m_bInTrouble && tau > t + 6.0f) OnTrouble();
        float r = m_bReverse ? -1.0f : 1.0f;
        if (tau > t + 15.0f)
        {
            OnTrouble();
            r *= 0.1f;
            ControlTraction(*g, 4.0f);
            if (Every(40)) ControlJump(*g, 4.0f);
        }
        else if (tau > t + 8.0f)
        {
            ControlTraction(*g, -0.2f);
            r = 0.0f;
        }
        else if (tau > t + 5.0f)
        {
            r *= 0.1f;
            ControlTraction(*g, 4.0f);
            if (Every(30)) ControlJump(*g, 0.3f);
        }
        else if (tau > t + 2.0f)
        {
            r = 0.0f;
            ControlTraction(*g, -1.2f);
        }
        else if (tau > t)
        {
            ControlTraction(*g, 2.0f);
            r *= 0.1f;
            if (Every(20)) ControlJump(*g, 1.7f);
            if (!CheckPath()) ai->OnTrouble(m_lpMech);
        }
        // Strafing only applies on a current road whose type is not 3.
        if (ai->m_nCurrentRoad >= 0 && ai->GetRoadType() != 3) ControlStrafe(*g, r);
        ProcessMove();
        break;
    }
    case MODE_FACE:
        ProcessFaceTarget();
        break;
    case MODE_BUILDING:
        ai->OnTrouble(m_lpMech);
        ProcessAttack();
        break;
    case MODE_ATTACK:
        ProcessAttack();
        break;
    default:
        break;
    }

    const CMechGroup2* group = GetGroup();
    bool any = false;
    for (int i = 0; group && i < group->GetMemberCount(); ++i)
        if (const CBasicAI* member = group->GetMemberAI(i); member && member->m_bInTrouble) any = true;
    // The group's trouble ends only when no member is flagged and the group's own flag is clear.
    if (!any && !ai->m_bInTrouble) ai->FixTrouble();
}

void CBasicAI::ProcessWait()
{
    XTRACE("CBasicAI::ProcessWait");
    CGliderObject* g = GetGlider();
    if (!g) return;
    SetBrake(*g, 1.0f);
    ControlTraction(*g, 0.0f);
    const CGroupAI* ai = GetGroupAI();
    // Plain-kind groups only brake while waiting.
    if (ai && ai->m_nKind == CGroupAI::kPlainKind) return;
    if (m_fWaitTimer > 0.0f)
    {
        static constexpr float kTurns[6] = {0.2f, -0.2f, 0.4f, -0.4f, 0.5f, -0.5f};
        // Patterns 0 and 1 strafe, 2 to 7 pick a turn from the table; it runs for 0.5 s once
        // chosen.
        if (m_nWaitPattern == 0)
            ControlStrafe(*g, 0.5f);
        else if (m_nWaitPattern == 1)
            ControlStrafe(*g, -0.5f);
        else if (m_nWaitPattern >= 2 && m_nWaitPattern <= 7)
            ControlRotation(*g, 0, kTurns[m_nWaitPattern - 2]);
        m_fWaitTimer -= GetFrameTime();
    }
    if (Every(20))
    {
        m_nWaitPattern = plat::CrtRand() % 8;
        m_fWaitTimer = 0.5f;
    }
}

void CBasicAI::ProcessInspect()
{
    XTRACE("CBasicAI::ProcessInspect");
    CGliderObject* g = GetGlider();
    if (!g) return;
    static constexpr float kTurns[8] = {0.05f, -0.05f, 0.1f, -0.1f, 0.5f, -0.5f, 3.0f, -3.0f};
    ControlTraction(*g, 0.0f);
    // Only the ±3 turns (patterns 6 and 7) brake.
    SetBrake(*g, m_nInspectPattern >= 6 ? 0.9f : 0.0f);
    const float value = kTurns[std::clamp(m_nInspectPattern, 0, 7)];
    ControlRotation(*g, 0, 2.0f * value);
    // Example: value 3 gives 0.15, capped to 0.1; negative values pass, -3 gives -0.15.
    const float y = std::min(0.05f * value, 0.1f);
    // Written only on change, so m_bChanged is set only then.
    if (g->m_vR.y != y)
    {
        g->m_vR.y = y;
        g->m_bChanged = 1;
    }
    if (Every(30)) m_nInspectPattern = plat::CrtRand() % 8;
}

// --- stream -------------------------------------------------------------------

void CBasicAI::SaveToStream(CMemStream& stream) const
{
    XTRACE("CBasicAI::SaveToStream");
    SRecord r{};
    r.view = m_bView;
    r.talk = m_bTalk;
    r.reference[0] = m_vReference.x;
    r.reference[1] = m_vReference.y;
    r.reference[2] = m_vReference.z;
    r.mode = m_nMode;
    r.style = m_nAttackStyle;
    r.attackDistance = m_fAttackDistance;
    r.clockSeconds = m_fClock;
    r.clockTenths = m_nTicks;
    r.destination[0] = m_vDestination.x;
    r.destination[1] = m_vDestination.y;
    r.destination[2] = m_vDestination.z;
    // Without a mech the id stays zeroed from r{}.
    if (m_lpMech) std::memcpy(r.mechId, m_lpMech->m_szId, sizeof r.mechId);
    if (m_pTarget)
        std::memcpy(r.targetId, m_pTarget->m_szId, sizeof r.targetId);
    else
    {
        const std::int32_t none = -1;
        // Without a target the id starts with the 32-bit -1.
        std::memcpy(r.targetId, &none, 4);
    }
    stream.Write(&r, sizeof r);
}

void CBasicAI::LoadFromStream(CMemStream& stream)
{
    XTRACE("CBasicAI::LoadFromStream");
    CStreamReader in(stream, "AI record");
    SRecord r;
    in.Bytes(&r, sizeof r);
    // Only the mode and clock are checked; the other fields are taken as read.
    if (r.mode < 0 || r.mode > MODE_IDLE) in.Fail("mode %d", r.mode);
    if (!std::isfinite(r.clockSeconds) || r.clockSeconds < 0.0f || r.clockSeconds > 1e9f)
        in.Fail("clock %g", double(r.clockSeconds));
    m_bView = r.view != 0;
    m_bTalk = r.talk != 0;
    m_vReference = CVector{r.reference[0], r.reference[1], r.reference[2]};
    m_nMode = r.mode;
    m_nAttackStyle = r.style;
    m_fAttackDistance = r.attackDistance;
    m_fClock = r.clockSeconds;
    m_nTicks = r.clockTenths;
    m_vDestination = CVector{r.destination[0], r.destination[1], r.destination[2]};
    // The two ids are stepped over: the group's AI gives its members their
    // target again (the group keeps its own target's id, RestoreTarget, and
    // re-issues a drifted order, Command).
}

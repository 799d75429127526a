#include "world/Physics.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "world/DynamicObject.h"
#include "world/ObjectList.h"
#include "world/WorldTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
CPhysics s_Physics;

constexpr float kTwoPi = 6.28318530718f;
// How fast the turn rates follow their inputs: the part left after a
// second.
constexpr float kYawSettle = 1e8f;
constexpr float kPitchSettle = 1e10f;

// The steering was tuned at 60 frames a second, with a per-frame turn step
// that grows by input x response x frame time x 0.75 and loses the settle
// factor per second. Held, such a step settles at the rate
// input x response x 0.75 x d / (d - 1), d the settle factor's 60th root:
// about 2.84 x input x response for the yaw, 2.35 x for the pitch.
float SettledGain(float settle)
{
    const double d = std::pow(double(settle), 1.0 / 60.0);
    return float(0.75 * d / (d - 1.0));
}
const float kYawGain = SettledGain(kYawSettle);
const float kPitchGain = SettledGain(kPitchSettle);

float SmallestShown(float response, float gain)
{
    if (!(response > 0.0f)) return std::numeric_limits<float>::infinity();
    return CPhysics::kSlowestShownTurn / (response * gain);
}

// The rate follows its target, rate(t) = target + (rate - target) e^(-kt)
// with k = ln(settle); a rate beyond the limit turns at the saturated rate
// of its sign. Returns the angle turned in dt, the integral of the used
// rate (the rate is monotonic over the step, so it meets each of +-limit at
// most once), and leaves the rate at its value at the step's end.
float FollowAndTurn(float& rate, float target, float settle, float limit, float saturated, float dt)
{
    const double k = std::log(double(settle));
    const double r0 = rate, t = target, l = limit, s = saturated, h = dt;
    const auto at = [&](double time) { return t + (r0 - t) * std::exp(-k * time); };
    // Where the rate meets c inside the step, if it does.
    const auto meets = [&](double c, double& time)
    {
        if (r0 == t) return false;
        const double q = (c - t) / (r0 - t);
        if (q <= 0.0 || q >= 1.0) return false;
        time = -std::log(q) / k;
        return time > 0.0 && time < h;
    };
    double cuts[4] = {0.0, h, h, h};
    int n = 1;
    for (double c : {l, -l})
        if (double time; meets(c, time)) cuts[n++] = time;
    if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[n++] = h;
    double angle = 0.0;
    for (int i = 0; i + 1 < n; ++i)
    {
        const double a = cuts[i], b = cuts[i + 1];
        if (b <= a) continue;
        const double mid = at(0.5 * (a + b));
        if (std::fabs(mid) > l)
            angle += std::copysign(s, mid) * (b - a);
        else
            angle += t * (b - a) + (r0 - t) * (std::exp(-k * a) - std::exp(-k * b)) / k;
    }
    rate = float(at(h));
    return float(angle);
}

// Infinities count as invalid too, not only NaN: an overflow to an infinite
// velocity would pass the check that ends its step, and Move would put the
// object at an infinite position. The repair sets the speeds back, never the
// position, so the object (the player's glider too) would stay out of the
// world for good, where now the velocity is cleared before it moves.
bool IsNumber(float v)
{
    return !std::isnan(v) && !std::isinf(v);
}

bool IsNumber(const CVector& v)
{
    return IsNumber(v.x) && IsNumber(v.y) && IsNumber(v.z);
}
} // namespace

CPhysics* g_pPhysics = &s_Physics;
IWorldTerrain* g_pWorldTerrain = nullptr;
IWorldLocation* g_pWorldLocation = nullptr;

bool CPhysics::IsStateValid(CDynamicObject* o, const char* label)
{
    // Every component is checked, not only x: a NaN in y or z spreads into
    // x through the next rotation and is then found one step too late.
    if (IsNumber(o->m_vVelocity) && IsNumber(o->m_Frame.m_vPosition) && IsNumber(o->m_vSteps.x) &&
        IsNumber(o->m_vSteps.y) && IsNumber(o->m_vLevelling.x) && IsNumber(o->m_vLevelling.y) &&
        IsNumber(o->m_fStrafe) && IsNumber(o->m_vR.x) && IsNumber(o->m_vR.y) && IsNumber(o->m_fDrive))
        return true;
    g_ErrorLog.LogError("CPhysics::IsStateValid %s: invalid state of an object of type %d", label,
                        o->m_nType);
    if (o->m_nType != OBJ_GLIDER) g_ObjectList.DeleteObject(o);
    o->m_vVelocity = CVector{};
    o->m_fStrafe = 0.0f;
    o->m_fDrive = 0.0f;
    // The rates and steps are cleared too, or the next step fails again.
    o->m_vSteps = CVector{};
    o->m_vLevelling = CVector{};
    if (!IsNumber(o->m_vR)) o->m_vR = CVector{};
    return false;
}

float CPhysics::SmallestShownYaw(float response)
{
    return SmallestShown(response, kYawGain);
}

float CPhysics::SmallestShownPitch(float response)
{
    return SmallestShown(response, kPitchGain);
}

void CPhysics::RollBy(CObjectFrame& frame, float angle)
{
    // Mixes the side and up columns: a turn about the forward column with
    // the heading turn's matrix, applied to the block as the pitch turn is.
    // A positive angle lowers the side axis, as a positive pitch lowers the
    // nose: the roll rate, which grows while the side axis points up, then
    // levels the object.
    CMatrix r(1.0f);
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    frame.m_Matrix.MultiplyRotation(r);
}

float CPhysics::TerrainHeight(const CVector& point)
{
    if (!g_pWorldTerrain) return 0.0f;
    float h = 0.0f;
    if (g_pWorldTerrain->GetHeight(point, &h)) return h;
    return g_pWorldTerrain->GetRoughHeight(point, true);
}

float CPhysics::GetGroundHeight(const CVector* point, CMMObject* self)
{
    const float h = TerrainHeight(*point);
    const CVector origin{point->x, point->y, point->z + 5.0f};
    const CVector down{0.0f, 0.0f, -1.0f};
    CVector hitPoint;
    CMMObject* hit = nullptr;
    const float length = point->z - h + 10.0f;
    if (length > 0.0f && g_ObjectList.GetRayIntersection2(&origin, &down, length, &hitPoint, self, &hit))
    {
        m_bOnObject = 1;
        m_fObjectGround = hitPoint.z;
        m_vGroundNormal = CVector{0.0f, 0.0f, 1.0f};
        return std::max(h, hitPoint.z);
    }
    m_bOnObject = 0;
    return h;
}

CVector* CPhysics::GetMapLNormal(CVector* out, const CVector* point, bool limitSlope)
{
    XTRACE("CPhysics::GetMapLNormal");
    *out = CVector{0.0f, 0.0f, 1.0f};
    if (m_bOnObject) return out;
    CVector n;
    if (!g_pWorldTerrain || !g_pWorldTerrain->GetTriangleNormal(*point, &n)) return out;
    *out = n;
    if (limitSlope && n.z > 0.5f) *out = CVector{0.0f, 0.0f, n.z};
    return out;
}

CVector* CPhysics::GetHoverForce(CVector* out, const CVector* point, CDynamicObject*, float k, float ground)
{
    const float d = std::max(point->z - ground, 1.0f);
    CVector n;
    GetMapLNormal(&n, point, true);
    const float w = k / std::max(d, 6.0f * k);
    *out = n * (kHoverConstant * w * w);
    return out;
}

CVector* CPhysics::GetHoverForceAt(CVector* out, const CVector* point, CDynamicObject*, float k)
{
    const float g = TerrainHeight(*point);
    const float d = std::max(point->z - g, 3.5f * k);
    CVector n;
    GetMapLNormal(&n, point, false);
    // d is 0 only for a hover height of 0 at or under the ground (or a
    // negative one exactly on it): k / d would be NaN or infinite, and the
    // levelling rates made from it would fail the state check each step, a
    // stone or tank deleted, a glider's turn wiped. No force there instead.
    const float w = d != 0.0f ? k / d : 0.0f;
    *out = n * (kHoverConstant * w * w);
    return out;
}

void CPhysics::PreMove(CDynamicObject* o, float dt)
{
    XTRACE("CPhysics::PreMove");
    if (!IsStateValid(o, "PreMove1")) return;
    // The object list has added a remote object's lag to dt already.
    if (dt <= kMinStep) return;
    CObjectFrame& f = o->m_Frame;
    f.UpdateAxes();
    const float speed = o->m_vVelocity.Length();

    // Steering. The steps are turn rates (radians per second) that follow
    // the turn inputs times the steering response and the settled gain,
    // with the time constant of the settle factors. At 60 frames a second a
    // held input turns as the tuned per-frame step does; the angle of a
    // sub-step is the used rate summed over the sub-step, so that a turn
    // takes as long at any frame rate. A yaw rate beyond the response turns
    // at twice the response (a full input's turn); a pitch rate is held to
    // the response.
    // Inputs that changed inside the frame come first, each for its time:
    // the turn is not in proportion to its input, so that a key held for
    // part of a frame turns as a full input for that part, not as a smaller
    // one over the whole frame. A piece turns for the time its input was
    // held, spread over the step's time it takes.
    float yawAngle = 0.0f;
    if (o->m_bSteering)
    {
        const float response = o->m_fSteeringResponse;
        float yaw = 0.0f, pitch = 0.0f, left = dt;
        const auto turn = [&](float rx, float ry, float seconds)
        {
            yaw += FollowAndTurn(o->m_vSteps.x, rx * response * kYawGain, kYawSettle, response, 2.0f * response,
                                 seconds);
            pitch += FollowAndTurn(o->m_vSteps.y, ry * response * kPitchGain, kPitchSettle, response, response,
                                   seconds);
        };
        int used = 0;
        for (; used < o->m_nTurnPieces && left > 0.0f; ++used)
        {
            CDynamicObject::STurnPiece& piece = o->m_TurnPieces[used];
            const float seconds = std::min(piece.seconds, left);
            const float turnSeconds =
                seconds < piece.seconds ? piece.turnSeconds * (seconds / piece.seconds) : piece.turnSeconds;
            turn(piece.yaw, piece.pitch, turnSeconds);
            left -= seconds;
            piece.seconds -= seconds;
            piece.turnSeconds -= turnSeconds;
            if (piece.seconds > 0.0f) break;
        }
        // What the step did not reach waits for the next one.
        std::copy(o->m_TurnPieces + used, o->m_TurnPieces + o->m_nTurnPieces, o->m_TurnPieces);
        o->m_nTurnPieces -= used;
        if (left > 0.0f) turn(o->m_vR.x, o->m_vR.y, left);
        yawAngle = yaw * (speed >= 50.0f ? 150.0f / (speed + 100.0f) : 1.0f);
        f.RotateZ(yawAngle);
        f.RotateX(pitch);
        f.UpdateAxes();
    }

    // Levelling: pitch and roll follow the hover forces at the probes. An
    // object without probe distances is not levelled: both rates divide by
    // them, and one zero turned its frame into NaN, which the state check
    // then answered by stopping a glider dead or deleting anything else.
    if (o->m_bLevelling && o->m_fProbe1 != 0.0f && o->m_fProbe2 != 0.0f)
    {
        const CVector p = f.m_vPosition;
        const float p1 = o->m_fProbe1, p2 = o->m_fProbe2;
        CVector a, b;
        const CVector back = p - f.m_vForward * p1, front = p + f.m_vForward * p1;
        GetHoverForceAt(&a, &back, o, o->m_fHoverHeight);
        GetHoverForceAt(&b, &front, o, o->m_fHoverHeight);
        const CVector d = b - a;
        o->m_vLevelling.x +=
            (o->m_fPitchStiffness / p1) * (f.m_vForward.z * p1 * 16.0f + Dot(f.m_vUp, -d) * 0.5f) * 0.1f * dt;
        f.RotateX(o->m_vLevelling.x * dt);
        f.UpdateAxes();
        const float s = f.m_vUp.z > 0.0f ? 1.0f : -1.0f;
        const CVector right = p + f.m_vSide * (s * p2), left = p - f.m_vSide * (s * p2);
        GetHoverForceAt(&a, &right, o, o->m_fHoverHeight);
        GetHoverForceAt(&b, &left, o, o->m_fHoverHeight);
        o->m_vLevelling.y +=
            (Dot(b - a, f.m_vUp) / p2 * 0.1f - (yawAngle / (dt * kTwoPi) - f.m_vSide.z) * 10.0f) *
            o->m_fRollStiffness * dt;
        RollBy(f, o->m_vLevelling.y * dt);
        f.UpdateAxes();
    }

    // Decay of the levelling rates.
    if (o->m_bLevelling)
    {
        DampValue(&o->m_vLevelling.x, dt, 3.0f, 1e10f);
        DampValue(&o->m_vLevelling.y, dt, 3.0f, 1e10f);
    }

    // Forces.
    CVector acc = o->m_vForce;
    const bool massive = o->m_fMass > 0.0f;
    float af =
        massive ? o->m_fDrive / o->m_fMass * (speed >= 100.0f ? 1.0f : 150.0f / (speed + 50.0f)) : 0.0f;
    float as = massive ? o->m_fStrafe / o->m_fMass : 0.0f;
    if (as != 0.0f)
    {
        const float vs = Dot(o->m_vVelocity, f.m_vSide);
        const float u = std::max(as > 0.0f ? -vs : vs, 0.0f);
        af *= 1.0f - 0.75f * std::fabs(f.m_vSide.z);
        as = 40.0f * as / (2.0f * u + 10.0f);
    }
    o->m_fStrafe = 0.0f;
    acc += f.m_vForward * af - f.m_vSide * as;
    if (o->m_nType == OBJ_GLIDER && acc.z > 0.0f) acc.z *= 0.25f;

    const CVector p = f.m_vPosition;
    float h = 15.0f;
    float ground = 0.0f;
    if (o->m_bGroundFollowing)
    {
        ground = GetGroundHeight(&p, o);
        h = p.z - ground;
    }
    if (o->m_bGravity) acc.z -= kGravity * o->m_fGravityFactor * (o->m_bGroundFollowing ? 1.0f : 0.25f);
    if (o->m_bGroundFollowing)
    {
        const CVector ahead = p + o->m_vVelocity * dt;
        CVector hover;
        GetHoverForce(&hover, &ahead, o, o->m_fHoverHeight, ground);
        acc += hover;
        if (h < 45.0f && o->m_vVelocity.z < 0.0f)
            DampValue(&o->m_vVelocity.z, dt, (4.0f - h / 15.0f) * 10.0f, 1e10f);
    }
    o->m_vVelocity += acc * dt;

    // The location's ceiling turns a climbing glider back.
    const float limit = g_pWorldTerrain ? g_pWorldTerrain->GetUpperLimit() : 0.0f;
    if (limit != 0.0f && o->m_nType == OBJ_GLIDER && p.z + o->m_vVelocity.z * dt > limit &&
        o->m_vVelocity.z > 0.0f)
        o->m_vVelocity.z = -o->m_vVelocity.z;

    // Friction along the frame's axes.
    float vf = Dot(o->m_vVelocity, f.m_vForward);
    float vu = Dot(o->m_vVelocity, f.m_vUp);
    float vs = Dot(o->m_vVelocity, f.m_vSide);
    if (vu <= 0.0f && o->m_fFallingFriction != 0.0f) DampValue(&vu, dt, o->m_fFallingFriction, 1e10f);
    if (vu > 0.0f && o->m_fRisingFriction != 0.0f) DampValue(&vu, dt, o->m_fRisingFriction, 1e10f);
    if (o->m_fSideFriction != 0.0f) DampValue(&vs, dt, o->m_fSideFriction, 1e10f);
    if (o->m_fForwardFriction != 0.0f) DampValue(&vf, dt, o->m_fForwardFriction, o->m_fForwardFrictionScale);

    // Grip: the motion turns the object towards its path. A positive
    // heading turn swings the nose away from the side axis and a positive
    // pitch lowers it, so speed along the side (or up) axis turns the other
    // way: the nose follows the motion instead of running from it.
    if (o->m_bGrip && o->m_fGrip != 0.0f)
    {
        if (o->m_bSteering && massive)
        {
            const float k = o->m_fSteeringResponse / o->m_fMass;
            const bool player = g_pPlayerGlider.Sight() && o == g_pPlayerGlider.Object();
            // The player's sight keeps its place in the turned frame.
            CVector sight;
            if (player)
            {
                const CVector& w = *g_pPlayerGlider.Sight();
                sight = CVector{Dot(w, f.m_vSide), Dot(w, f.m_vUp), Dot(w, f.m_vForward)};
            }
            f.RotateZ(-k * vf * vs * dt * (player ? 0.25f : 0.125f));
            f.RotateX(-k * vf * vu * dt * (player ? 0.125f : 0.075f));
            if (player) TransformNormal(g_pPlayerGlider.Sight(), f.m_Matrix, sight);
        }
        const float g = o->m_fGrip * 8.0f;
        DampValue(&vf, dt, g, 1e10f);
        DampValue(&vs, dt, g, 1e10f);
    }
    o->m_vVelocity = f.m_vSide * vs + f.m_vForward * vf + f.m_vUp * vu;
    f.UpdateAxes();
    IsStateValid(o, "PreMove2");
}

bool CPhysics::Move(CDynamicObject* o, float dt)
{
    XTRACE("CPhysics::Move");
    if (!IsStateValid(o, "Move1")) return false;
    CObjectFrame& f = o->m_Frame;
    CVector p = o->GetPosition() + o->m_vVelocity * dt;
    if (o->m_bGroundFollowing)
    {
        f.UpdateAxes();
        const CVector offsets[5] = {CVector{}, f.m_vSide * o->m_fProbe1, -(f.m_vSide * o->m_fProbe1),
                                    f.m_vForward * o->m_fProbe2, -(f.m_vForward * o->m_fProbe2)};
        for (const CVector& offset : offsets)
        {
            const CVector q = p + offset;
            const float g = GetGroundHeight(&q, o);
            if (q.z - g >= 0.0f) continue;
            CVector n;
            GetMapLNormal(&n, &q, false);
            if (n.z >= 0.1f) p += n * (-(q.z - g) / n.z);
            const float vn = Dot(o->m_vVelocity, n);
            if (vn < 0.0f) o->m_vVelocity += n * (-vn * 1.5f);
        }
    }
    o->SetPosition(p);
    return IsStateValid(o, "Move2");
}

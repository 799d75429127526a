// The fighting side of the per-mechanoid AI: attack, retreat, facing a
// mech, hits and collisions.
#include "society/BasicAI.h"

#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "platform/Time.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// A mech record without a rank of its own is of rank 4 (its generation).
int RankOf(const CMech* mech)
{
    return mech ? mech->m_nGeneration : 4;
}
} // namespace

// Copies the difficulty's row, then adjusts it for rank and level. Example: difficulty 1, rank 5,
// level 10 gives jumps 10 and 10, bomb period 100/2/4+1 = 13, rocket period 40/2/4+1 = 6, fire
// range squared 370000, and gain 1.5 x 1.2 x 1.1 x 1.1 = 2.178.
CBasicAI::SCombatValues CBasicAI::GetCombatValues(int difficulty, int rank, int level)
{
    // The fire ranges are squared: 400, 600 and 800.
    static constexpr SCombatValues kTable[3] = {
        {30, 35, 1.0f, 120, 50, 160000.0f},
        {20, 21, 1.5f, 100, 40, 360000.0f},
        {10, 11, 2.0f, 80, 30, 640000.0f},
    };
    // A difficulty outside 0..2 reads the easiest row, so the table is never indexed out of range.
    if (difficulty < 0 || difficulty > 2) difficulty = 0;
    SCombatValues v = kTable[difficulty];
    if (rank > 4)
    {
        // The halved jump periods keep floors of 5 and 8.
        v.jumpA = std::max(v.jumpA / 2, 5);
        v.jumpB = std::max(v.jumpB / 2, 8);
        v.gain *= 1.2f;
    }
    if (level > 7)
    {
        v.bombPeriod /= 2;
        v.gain *= 1.1f;
    }
    if (level > 8)
    {
        v.rocketPeriod /= 2;
        v.gain *= 1.1f;
    }
    if (level > 9)
    {
        v.fireRangeSq += 10000.0f;
        // Above level 9 the periods already halved at levels 8 and 9 are quartered again. The +1
        // keeps them at least 1, since Every(0) is never true.
        v.bombPeriod = v.bombPeriod / 4 + 1;
        v.rocketPeriod = v.rocketPeriod / 4 + 1;
    }
    // The largest uncapped gain is 2.0 x 1.2 x 1.1 x 1.1 = 2.904, so the cap matters only on the
    // hardest difficulties.
    v.gain = std::min(v.gain, 2.3f);
    return v;
}

float CBasicAI::GetFireFacing(int difficulty)
{
    // Any value other than 0 or 1 gets 0.8. ProcessAttack clamps the difficulty before calling
    // this.
    return difficulty == 0 ? 0.9f : difficulty == 1 ? 0.85f : 0.8f;
}

float CBasicAI::GetDispersion(int difficulty, int rank, int level, bool invisibleTarget)
{
    // A mech of level 0 (a record not yet levelled) would divide by zero.
    float d = float(4 - difficulty) / float(std::max(level, 1)) * 0.4f;
    // Example: difficulty 2, level 5, rank 4 gives 2/5 x 0.4 = 0.16, halved to 0.08, and 2.4
    // against an invisibility shield.
    if (rank == 4) d *= 0.5f;
    if (rank > 4) d *= 0.1f;
    if (invisibleTarget) d *= 30.0f;
    return d;
}

void CBasicAI::Attack(CMech* target)
{
    XTRACE("CBasicAI::Attack");
    CGliderObject* g = GetGlider();
    // Re-ordering the current target does nothing, so its style and distance are not rolled again.
    if (!target || target == m_pTarget || !g) return;
    if (IsPlayerMech(target) && g->m_pMech) Raise(AIEV_PLAYER_ATTACK_SAY);
    m_pTarget = target;
    m_nMode = MODE_ATTACK;
    const int r = plat::CrtRand() % 4;
    // One roll sets both values: r of 0..3 gives style r and distance 50, 60, 70 or 80.
    m_fAttackDistance = float((r + 1) * 10 + 40);
    m_nAttackStyle = r;
    const CMechGroup2* group = GetGroup();
    // Style 2 needs at least two members in the group; otherwise style 3 is used.
    if (m_nAttackStyle == 2 && (!group || group->GetMemberCount() < 2)) m_nAttackStyle = 3;
}

void CBasicAI::SetAttackStyle(int style)
{
    XTRACE("CBasicAI::SetAttackStyle");
    const CMechGroup2* group = GetGroup();
    if (m_nAttackStyle == 2 && (!group || group->GetMemberCount() < 2))
        m_nAttackStyle = 3;
    else
        m_nAttackStyle = style;
}

void CBasicAI::Retreat(CMech* from, const CVector& point)
{
    XTRACE("CBasicAI::Retreat");
    if (IsPlayerMech(from)) Raise(AIEV_RETREAT);
    m_pTarget = from;
    m_nMode = MODE_RETREAT;
    MoveTo(point.x, point.y, point.z);
    // The destination is written after MoveTo, so it ends as the given point.
    m_vDestination = point;
}

void CBasicAI::OnHit(CMech* attacker, float damage)
{
    XTRACE("CBasicAI::OnHit");
    CGliderObject* g = GetGlider();
    if (!attacker || !g) return;
    // The sum is capped before the new damage is added, so it cannot grow without bound over a
    // long fight.
    m_fDamageSum = std::min(m_fDamageSum, 1e6f);
    const CMechanoid* m = GetMechanoid();
    // Hits count only while retreating with goods heavier than 1.
    if (!InRetreat() || !m || m->GetGoodsWeight() <= 1.0f) return;
    m_fDamageSum += damage;
    // Every 700 of damage taken while fleeing with cargo from the player
    // costs the goods once.
    while (m_fDamageSum > 700.0f)
    {
        // Damage from others than the player is used up too, without a drop. Example: 650 + 800 =
        // 1450 runs two passes, leaves 50 and drops goods twice if the attacker is the player.
        m_fDamageSum -= 700.0f;
        if (IsPlayerMech(attacker) && !GetMechanoid()->IsKilled())
        {
            g->ThrowOutGoods(false);
            Raise(AIEV_DROP);
        }
    }
}

bool CBasicAI::OnGroupHit(CMech* attacker, float damage)
{
    XTRACE("CBasicAI::OnGroupHit");
    CGroupAI* ai = GetGroupAI();
    if (!ai) return false;
    ai->OnMemberHit(attacker, damage);
    // Without a group AI the hit is not passed on and false is returned.
    return ai->m_bAssigned != 0;
}

void CBasicAI::OnCollision(CMech* other)
{
    XTRACE("CBasicAI::OnCollision");
    CGroupAI* ai = GetGroupAI();
    const CMechGroup2* own = GetGroup();
    const CMechGroup2* theirs = GetMechGroup(other);
    if (!ai || !own || !theirs) return;
    const int i = ai->FindRelation(theirs);
    // Groups of the same organisation, or with no relation entry, are left as they are.
    if (i < 0 || SameName(theirs->m_szOrg, own->m_szOrg)) return;
    SGroupRelation& r = ai->m_Relations[i];
    // Down to -1; one a robbery or a request to keep off took lower stays
    // there (a knock never makes the group think better of the other).
    if (r.m_bFromOrg) r.m_fRelation = std::min(r.m_fRelation, std::max(r.m_fRelation - 0.02f, -1.0f));
}

// Measures the gap to the target and picks traction, strafe and jump from distance bands around
// the attack distance and from the style. It leads a target that turned away and fires when the
// nose points at the aim. Beyond 1500 units the group AI takes over instead of setting controls.
void CBasicAI::ProcessAttack()
{
    XTRACE("CBasicAI::ProcessAttack");
    CGliderObject* g = GetGlider();
    const CMechanoid* own = GetMechanoid();
    CGliderObject* tg = GetMechGlider(m_pTarget);
    const CMechanoid* tm = tg ? tg->m_pMechanoid : nullptr;
    if (!g || !own || own->IsKilled() || !GetGroup() || !tg || !tm || tm->IsKilled()) return;
    const float dt = GetFrameTime();
    CVector d = tg->GetPosition() - g->GetPosition();
    const float dd = d.LengthSq();
    // A zero gap would divide by zero when the direction is normalised below.
    if (dd == 0.0f) return;
    const CVector heading = g->ForwardAxis();
    const float facing = Dot(heading, d * (1.0f / std::sqrt(dd)));

    int difficulty = GetDifficulty();
    if (difficulty < 0 || difficulty > 2) difficulty = 0;
    const SCombatValues v = GetCombatValues(difficulty, RankOf(m_lpMech), m_lpMech->m_nLevel);
    const float G = v.gain;

    // Ticks are tenths, so every 10 s the distance shrinks by a tenth: 70 becomes 63.
    if (Every(100)) m_fAttackDistance *= 0.9f;
    // With both shield and armour below half, the distance is set to 350 to keep well off.
    if (own->GetShield(0) < 0.5f && own->GetArmor(0) < 0.5f) m_fAttackDistance = 350.0f;
    const float D = m_fAttackDistance;

    auto targetFacing = [&]
    {
        return dd >= 100.0f
                   ? Dot(tg->ForwardAxis(), (g->GetPosition() - tg->GetPosition()) * (1.0f / std::sqrt(dd)))
                   : 1.0f;
    };
    float tf = targetFacing();
    float T = 0.0f, S = 0.0f, J = 0.0f;
    // Example: D = 50 gives a near band below 40 units squared (1600) and a holding band below 60
    // units squared (3600).
    const float near2 = (0.8f * D) * (0.8f * D), far2 = (1.2f * D) * (1.2f * D);

    if (dd < 25.0f)
    {
        switch (m_nAttackStyle)
        {
        case 0:
            ControlStrafe(*g, std::min(1.1f * G, 1.0f));
            break;
        case 1:
            ControlStrafe(*g, std::max(-1.1f * G, -1.0f));
            break;
        case 2:
        {
            const float h = Dot(heading, tg->ForwardAxis());
            // When the two headings almost match (cosine at least 0.9), it backs off at half gain.
            T = h >= 0.9f ? -0.5f * G : h * G;
            S = G;
            break;
        }
        case 3:
            T = G;
            break;
        // A style outside 0..3, such as one read from a stream, only jumps.
        default:
            if (Every(v.jumpB)) J = G;
            break;
        }
    }
    else if (dd < near2)
    {
        S = 0.0f;
        T = -G;
    }
    else if (dd > near2 && dd < far2)
    {
        T = 0.0f;
        if (m_nAttackStyle == 2) SetBrake(*g, 0.5f);
    }
    else if ((dd >= far2 || dd == near2) && dd > D * D)
    {
        // Far out, it drives toward the target when facing it and reverses when not.
        T = facing >= 0.5f ? G : -G;
        SetBrake(*g, 0.0f);
    }
    if (dd >= near2)
    {
        // A target not looking at us, or the easiest difficulty, lets styles 0 and 1 circle.
        // Otherwise they stop strafing and jump.
        if (tf < 0.9f || difficulty == 0)
        {
            if (m_nAttackStyle == 0) S = G;
            if (m_nAttackStyle == 1) S = -G;
        }
        else
        {
            if (m_nAttackStyle == 0 || m_nAttackStyle == 1) S = 0.0f;
            if (Every(v.jumpB))
                J = G;
            else if (Every(v.jumpA))
                J = G / 2.0f;
        }
        tf = targetFacing();
        if (m_nAttackStyle == 2) S = G;
    }

    // Chasing a target that turned away: lead it.
    if (tf >= 0.0f)
        SetBrake(*g, 0.0f);
    else
    {
        SetBrake(*g, 0.5f);
        T = 1.0f;
        // The aim leads by 5 frames of the target's velocity, and by 15 in total when its back is
        // shown.
        d = d + tg->m_vVelocity * (5.0f * dt);
        if (tf < -0.5f)
        {
            // A target showing its back is chased at full drive: reversing
            // here flew the attacker away from a target standing still
            // until it was out of the attack's reach.
            J = 2.0f * G;
            T = 2.0f * G;
            S *= 0.5f;
            d = d + tg->m_vVelocity * (10.0f * dt);
        }
    }
    const CVector aim = g->GetPosition() + d;
    TurnTo(aim.x, aim.y, aim.z);

    // Outside D - 10, every jumpA + 10 ticks adds a random sidestep and a jump.
    if (dd > (D - 10.0f) * (D - 10.0f) && Every(v.jumpA + 10))
    {
        S += plat::CrtRand() % 2 == 0 ? -G : G;
        J = G;
    }

    // Firing: the nose must point along the aim, the lead on a target that
    // turned away included.
    const float aimLength = d.Length();
    // The aim used here includes the lead; within 10 units the nose counts as on target.
    const float ownFacing = dd >= 100.0f && aimLength > 0.0f ? Dot(heading, d * (1.0f / aimLength)) : 1.0f;
    if (ownFacing >= GetFireFacing(difficulty))
    {
        // Beyond fire range only gun 3 fires, every bombPeriod ticks, with no aim point.
        if (dd >= v.fireRangeSq)
        {
            if (Every(v.bombPeriod)) ControlFire(*g, 3, 0.0f, CVector{});
        }
        else
        {
            const float dispersion = GetDispersion(difficulty, RankOf(m_lpMech), m_lpMech->m_nLevel,
                                                   tm->IsOn(EQP_INVISIBILITY_SHIELD));
            CVector at = tg->GetPosition();
            // The guns' lead grows with difficulty: none, 5 frames, then 15 frames.
            if (difficulty > 0) at = at + tg->m_vVelocity * (5.0f * dt);
            if (difficulty > 1) at = at + tg->m_vVelocity * (10.0f * dt);
            ControlFire(*g, 0, dispersion, at);
            ControlFire(*g, 1, dispersion, at);
        }
        // Gun 2 fires only beyond 15 units, after 0 to 2 random UpdateAmmo calls.
        if (dd > 225.0f && Every(v.rocketPeriod))
        {
            for (int i = plat::CrtRand() % 3; i > 0; --i)
                g->UpdateAmmo(true, true);
            ControlFire(*g, 2, 0.0f, CVector{});
        }
    }

    // 2250000 is 1500 squared.
    if (CGroupAI* ai = GetGroupAI(); ai && dd > 2250000.0f)
    {
        ai->Move();
        return;
    }
    // Strafe is scaled by 1.33, 1.67 or 2.0 for difficulties 0, 1 and 2.
    S *= float(difficulty + 1) / 3.0f + 1.0f;
    if (Every(50))
    {
        // A poor heading every 5 s brakes harder, and below 0.3 the drive drops to 0.1.
        if (facing < 0.5f) SetBrake(*g, 0.6f);
        if (facing < 0.3f)
        {
            SetBrake(*g, 0.8f);
            T = 0.1f;
        }
    }
    ControlTraction(*g, std::clamp(T, -2.0f, 2.0f));
    ControlStrafe(*g, std::clamp(S, -2.0f, 2.0f));
    // The jump is asked for every frame, J of 0 too: the glider's jump takes
    // no strength from it and goes whenever it is ready again, so attackers
    // keep hopping about their target.
    ControlJump(*g, std::clamp(J, -2.0f, 2.0f));
}

// Steers with ProcessMove and then releases its brake. The target falls back to the group AI's.
// Without any target, the group AI's Move takes over.
void CBasicAI::ProcessRetreat()
{
    XTRACE("CBasicAI::ProcessRetreat");
    CGliderObject* g = GetGlider();
    const CMechanoid* own = GetMechanoid();
    if (!g || !own || own->IsKilled()) return;
    ProcessMove();
    SetBrake(*g, 0.0f);
    CGroupAI* ai = GetGroupAI();
    if (!m_pTarget && ai) m_pTarget = ai->m_pTarget;
    if (!m_pTarget)
    {
        if (ai) ai->Move();
        return;
    }
    const CGliderObject* tg = GetMechGlider(m_pTarget);
    if (!tg || !tg->m_bAlive) return;
    const CVector d = g->GetPosition() - tg->GetPosition();
    const float dd = d.LengthSq();
    // This measures how squarely the pursuer looks at us. At 0.7 or more it sidesteps randomly
    // every 20 ticks; at 0.9 or more it also jumps every 30 ticks.
    const float tf = dd > 0.0f ? Dot(tg->ForwardAxis(), d * (1.0f / std::sqrt(dd))) : 1.0f;
    if (tf >= 0.7f) ControlStrafe(*g, Every(20) ? (plat::CrtRand() % 2 == 0 ? -1.1f : 1.1f) : 0.0f);
    if (tf >= 0.9f && Every(30)) ControlJump(*g, 1.1f);
    // d points from the target to us, so it is negated to measure our own nose toward the pursuer.
    // Gun 1 fires within 500 units, gun 0 only within 200.
    const float facing = dd < 5.0f ? 1.0f : Dot(g->ForwardAxis(), d * (-1.0f / std::sqrt(dd)));
    if (facing >= 0.9f && dd < 250000.0f)
    {
        ControlFire(*g, 1, 0.0f, CVector{});
        if (dd < 40000.0f) ControlFire(*g, 0, 0.0f, CVector{});
    }
}

// Turns toward the target and stops within 80 units of the player. It heads back to the group's
// centre once that centre is more than 250 units from the player.
void CBasicAI::ProcessFaceTarget()
{
    XTRACE("CBasicAI::ProcessFaceTarget");
    CGroupAI* ai = GetGroupAI();
    const CGliderObject* tg = GetMechGlider(m_pTarget);
    CGliderObject* g = GetGlider();
    if (!m_pTarget || !tg)
    {
        if (ai) ai->Move();
        return;
    }
    if (!g) return;
    TurnTo(tg->GetPosition().x, tg->GetPosition().y, tg->GetPosition().z);
    const CGliderObject* player = GetPlayerGlider();
    if (!player) return;
    if ((player->GetPosition() - g->GetPosition()).LengthSq() <= 6400.0f)
    {
        SetBrake(*g, 1.0f);
        ControlTraction(*g, 0.0f);
    }
    if (const CMechGroup2* group = GetGroup();
        group && (group->m_vCentre - player->GetPosition()).LengthSq() > 62500.0f)
        MoveTo(group->m_vCentre.x, group->m_vCentre.y, group->m_vCentre.z);
}

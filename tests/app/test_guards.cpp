// The sample's road guards in the running application, as a player meets
// them: a rocket that hits one of them makes the pair fly at the player and
// fire at it; and a pair whose gliders were made anew in the middle of an attack
// (they came near the viewer again), with the player now far above them,
// flies on instead of hovering where it stands, waiting for an order that
// never comes. A pilot who leaves them alone is left alone. And a guard
// flown into the player's glider at rest knocks it aside instead of flying
// through it.
#include "common/GameDriver.h"

#include "location/Location.h"

#include "society/BasicAI.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{

class Guards : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    Guards() { m_StartSize = apptest::kPlaySize; }
    void SetUp() override
    {
        CRunningAppTest::SetUp();
        m_pGuard = g_MechGroupList2.FindGroup("GUARD1");
        ASSERT_NE(m_pGuard, nullptr);
        m_pPlayer = gametest::g_GameDriver.GetPlayerGlider();
        ASSERT_NE(m_pPlayer, nullptr);
        // Out among the roads before the player comes near.
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(Frame());
        ASSERT_EQ(m_pGuard->m_bAssembled, 0);
        ASSERT_EQ(m_pGuard->GetMemberCount(), 2);
    }
    // The player's glider held still at a point for a number of frames.
    void HoldPlayer(const CVector& at, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_pPlayer->SetPosition(at);
            m_pPlayer->m_vVelocity = CVector{};
            ASSERT_TRUE(Frame());
        }
    }
    // The player held as above until each member has fired its light gun
    // at the player's glider (a shot of the last two frames toward it, its
    // AI after the player: a guard fighting one of the world's gliders that
    // passes beyond the player fires the same way), or for the frames
    // given: which members fired.
    std::array<bool, 2> FireAtThePlayer(const CVector& at, int frames)
    {
        std::array<bool, 2> fired{};
        for (int i = 0; i < frames && !(fired[0] && fired[1]); ++i)
        {
            HoldPlayer(at, 1);
            for (int m = 0; m < 2; ++m)
            {
                const CGliderObject* g = GetMemberGlider(m_pGuard->GetMember(m));
                if (!g) continue;
                const CBasicAI* ai = m_pGuard->GetMemberAI(m);
                if (!ai || ai->m_pTarget != m_pPlayer->m_pMech) continue;
                const CGun& gun = g->m_Guns[0];
                const CVector to = Normalize(m_pPlayer->GetPosition() - g->GetPosition());
                fired[m] = fired[m] || (gun.m_fSinceShot < 0.1f && Dot(gun.m_vDirection, to) > 0.9f);
            }
        }
        return fired;
    }
    bool BothFireAtThePlayer(const CVector& at, int frames)
    {
        const std::array<bool, 2> fired = FireAtThePlayer(at, frames);
        return fired[0] && fired[1];
    }
    // Members whose AI is after the player.
    int MembersAtThePlayer() const
    {
        int n = 0;
        for (int i = 0; i < m_pGuard->GetMemberCount(); ++i)
            if (const CBasicAI* ai = m_pGuard->GetMemberAI(i))
                n += ai->m_nMode == CBasicAI::MODE_ATTACK && ai->m_pTarget == m_pPlayer->m_pMech;
        return n;
    }

    CMechGroup2* m_pGuard = nullptr;
    CGliderObject* m_pPlayer = nullptr;
};

} // namespace

TEST_F(Guards, ARocketHitMakesThePairFlyAtThePlayerAndFire)
{
    // The pair at peace with the world's other groups, as a script may set
    // it, and on its road: a pair already fighting another clan's glider
    // (which group the world's first minutes bring near it is the draws')
    // keeps to that fight when the rockets come, taking up a new one only
    // when it is judged a little worse than the old.
    CGroupAI* ai = m_pGuard->GetGroupAI();
    ASSERT_NE(ai, nullptr);
    for (int i = 1; i < g_MechGroupList2.GetCount(); ++i)
        if (CMechGroup2* g = g_MechGroupList2.GetGroup(i); g && g != m_pGuard) ai->SetRelation(g, 1.0f, true);
    ai->m_nMode = CGroupAI::MODE_MOVE;
    ai->Move();
    CGliderObject* struck = GetMemberGlider(m_pGuard->GetMember(0));
    ASSERT_NE(struck, nullptr);
    // The player 80 units from the guard, hovering over the ground there
    // as the pair hovers over its own (held at the pair's height, it stood
    // inside the hill where the ground rises, and high over it where it
    // falls away, out of the pair's reach). Until the pair turns on it the
    // player comes beside the struck guard again before each rocket: the
    // pair flies on along its road in between, and an attack on a player
    // more than 25 above or below it is not taken up.
    auto beside = [&]
    {
        const CVector at = struck->GetPosition() + CVector{80.0f, 0.0f, 0.0f};
        return CVector{at.x, at.y, g_Location.GetHeight(at) + 8.0f};
    };
    CVector player = beside();
    HoldPlayer(player, 2);
    // The player's rockets, one a second as a player fires them, until the
    // pair turns on the player: how many it takes is the group's feeling
    // for the player, which the world's first minutes move (a glider that
    // knocked the player, a deal), so the hits go on for ten seconds at most.
    // Then both members are after the player, and both fire at it. Whether
    // a shot lands is left to chance and not judged: the AI's scatter puts a
    // gun's aim some units below and beside its target, past a glider this
    // small, and a rocket flies along the nose; only now and then does one
    // of those land within the fight's first seconds.
    int after = 0;
    for (int s = 0; s < 10 && after < 2; ++s)
    {
        if (MembersAtThePlayer() == 0)
        {
            player = beside();
            HoldPlayer(player, 1);
            struck->Damage(40.0f, struck->GetPosition(), 1, m_pPlayer, -1, 1);
        }
        HoldPlayer(player, 20);
        after = MembersAtThePlayer();
    }
    EXPECT_EQ(after, 2);
    ASSERT_NE(m_pGuard->GetGroupAI(), nullptr);
    EXPECT_EQ(m_pGuard->GetGroupAI()->m_pTarget, m_pPlayer->m_pMech);
    EXPECT_TRUE(BothFireAtThePlayer(player, 300));
}

TEST_F(Guards, AnAttackTheNewGlidersCannotCarryOutEndsInsteadOfHovering)
{
    CGroupAI* ai = m_pGuard->GetGroupAI();
    ASSERT_NE(ai, nullptr);
    // The pair attacks the player level with it. The player stands south of
    // the pair, away from the sample's two towers, which stand north of it: the
    // pair paces along its road, and where it stood when the test began the
    // point 60 units east of it lay within a tower's watch, under which no
    // attack is taken up.
    const CVector aside{0.0f, -60.0f, 0.0f};
    HoldPlayer(m_pGuard->m_vCentre + aside, 1);
    ai->Attack1(m_pPlayer->m_pMech, true);
    ASSERT_EQ(ai->m_nMode, CGroupAI::MODE_ATTACK);
    // Its gliders go and come again (as when it leaves the view and comes
    // back), and the player is now 60 units above the pair.
    m_pGuard->Assemble();
    m_pGuard->Disassemble(false);
    // Held there as the pair moves: a blast of the world's fights once threw
    // a member 140 units up before the group's next look at its orders (one
    // in ten seconds), the pair's middle rose within the reach of an attack,
    // and the attack went on as it should.
    for (int i = 0; i < 300; ++i)
        HoldPlayer(m_pGuard->m_vCentre + aside + CVector{0.0f, 0.0f, 60.0f}, 1);
    // The attack on the player ends; the pair may meet another glider of
    // the world on its way and take that on instead.
    EXPECT_FALSE(ai->m_nMode == CGroupAI::MODE_ATTACK && ai->m_pTarget == m_pPlayer->m_pMech)
        << "still attacking the player";
    for (int i = 0; i < m_pGuard->GetMemberCount(); ++i)
    {
        const CBasicAI* member = m_pGuard->GetMemberAI(i);
        ASSERT_NE(member, nullptr);
        EXPECT_NE(member->m_nMode, CBasicAI::MODE_IDLE) << "member " << i << " waits for an order";
    }
}

TEST_F(Guards, AGuardFlownIntoThePlayerAtRestPushesItAwayInsteadOfFlyingThroughIt)
{
    CGliderObject* guard = GetMemberGlider(m_pGuard->GetMember(0));
    ASSERT_NE(guard, nullptr);
    // The player at rest level with the guard 10 units ahead on the guard's
    // course, and the guard sent at it 20 units a second faster. The guard
    // flies on under its own AI, which steered it off any other line within
    // a frame: sent sideways at a player beside it, it flew away and never
    // touched it.
    guard->m_Frame.UpdateAxes();
    CVector course{guard->m_vVelocity.x, guard->m_vVelocity.y, 0.0f};
    if (course.LengthSq() < 1.0f) course = CVector{guard->ForwardAxis().x, guard->ForwardAxis().y, 0.0f};
    course = Normalize(course);
    HoldPlayer(guard->GetPosition() + course * 10.0f, 1);
    guard->m_vVelocity = guard->m_vVelocity + course * 20.0f;
    float nearest = 10.0f;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(Frame());
        nearest = std::min(nearest, (guard->GetPosition() - m_pPlayer->GetPosition()).Length());
    }
    // They meet as two spheres of their radius and the player is knocked
    // aside (before, the guard took a tenth of its speed off and flew on
    // through the player's hull).
    EXPECT_GT(nearest, guard->m_fRadius + m_pPlayer->m_fRadius - 0.5f);
    EXPECT_GT(Dot(m_pPlayer->m_vVelocity, course), 3.0f);
}

TEST_F(Guards, APilotWhoLeavesThemAloneIsLeftAlone)
{
    // A new player waits 80 units from the pair and 40 above it, out of
    // the way of the world's gliders flying the roads, for half a minute.
    CGliderObject* guard = GetMemberGlider(m_pGuard->GetMember(0));
    ASSERT_NE(guard, nullptr);
    const CVector at = guard->GetPosition() + CVector{80.0f, 0.0f, 0.0f};
    const CVector player{at.x, at.y, m_pGuard->m_vCentre.z + 40.0f};
    // Neither guard fires at it. (Its armour and shield are no measure of
    // that: the rest of the world, a glider brushing past or a stray shot of
    // another fight, may touch it in half a minute.)
    HoldPlayer(player, 2);
    const std::array<bool, 2> fired = FireAtThePlayer(player, 600);
    EXPECT_FALSE(fired[0] || fired[1]);
    EXPECT_EQ(MembersAtThePlayer(), 0);
    ASSERT_NE(m_pGuard->GetGroupAI(), nullptr);
    EXPECT_NE(m_pGuard->GetGroupAI()->m_pTarget, m_pPlayer->m_pMech);
}

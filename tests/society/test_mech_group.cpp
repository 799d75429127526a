// Mechanoid groups: the assembling band, the five member slots, kill
// notices, the stay in a building, the group and list streams and their
// damaged forms.
#include "GroupTestFixture.h"

#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "world/ObjectList.h"

#include <cmath>
#include <cstring>

namespace
{

using grouptest::CGroupTest;

// Adds nothing to the shared group fixture. The tests below draw their groups, mechs,
// organisations, event log and world from it.
class MechGroup : public CGroupTest
{
};

// Each case puts a one-member group at a multiple of the view range along x and runs one frame. An
// assembled group stays assembled down to 0.96 and breaks up at 0.90. A dispersed group stays
// dispersed up to 1.05 and assembles at 1.15. The two edges therefore lie apart, and a group
// moving between them keeps its current form.
TEST_F(MechGroup, TheViewBandKeepsTheFormBetweenNinetyFiveAndOneHundredTenPercent)
{
    const float R = GetViewRange();
    struct SCase
    {
        std::uint8_t assembled;
        float distance; // in view ranges
        std::uint8_t expected;
    };
    const SCase cases[] = {
        {1, 1.20f, 1}, {1, 1.05f, 1}, {1, 0.96f, 1}, {1, 0.90f, 0},
        {0, 0.50f, 0}, {0, 0.96f, 0}, {0, 1.05f, 0}, {0, 1.15f, 1},
    };
    for (const SCase& c : cases)
    {
        CMechGroup2* g = Group("BAND", 1, CVector{c.distance * R, 0.0f, 0.0f});
        g->m_bAssembled = c.assembled;
        g->Run(0.1f);
        EXPECT_EQ(g->m_bAssembled, c.expected) << "from " << int(c.assembled) << " at " << c.distance;
    }
}

// A is filled to five, so the sixth AddMech must fail, leave the mech without a group and log its
// id. Adding A's member 1 to B shows that AddMech also takes the mech out of its old group. A's
// remaining members close up in order, so A_2 moves to index 1.
TEST_F(MechGroup, FiveSlotsAndMovingAMemberBetweenGroups)
{
    CMechGroup2* a = Group("A", 5, CVector{100.0f, 0.0f, 0.0f});
    CMechGroup2* b = Group("B", 1, CVector{200.0f, 0.0f, 0.0f});
    CMech* extra = Mech("EXTRA");
    EXPECT_FALSE(a->AddMech(extra));
    EXPECT_EQ(a->GetMemberCount(), 5);
    EXPECT_EQ(extra->m_pGroup, nullptr);
    EXPECT_TRUE(Logged("EXTRA"));

    CMech* moved = a->GetMember(1);
    EXPECT_TRUE(b->AddMech(moved));
    EXPECT_EQ(a->GetMemberCount(), 4);
    EXPECT_EQ(a->GetMember(1)->m_szId, std::string("A_2")); // order kept
    EXPECT_EQ(GetMechGroup(moved), b);
    EXPECT_EQ(b->GetMemberCount(), 2);
}

// OnKillMech on the list handles each death. The first death clears B's target, which pointed at
// the victim, and removes the victim from A, but raises no OnKillGroup. Only the death of A's last
// member raises it, and that also makes A inactive, so the repeated call leaves the count at one.
TEST_F(MechGroup, TheLastDeathRaisesOnKillGroupOnceAndOtherKillsOnlyClearTargets)
{
    CMechGroup2* a = Group("A", 2, CVector{100.0f, 0.0f, 0.0f});
    CMechGroup2* b = Group("B", 1, CVector{200.0f, 0.0f, 0.0f});
    CMech* victim = a->GetMember(0);
    b->GetGroupAI()->m_pTarget = victim;
    victim->m_bDead = 1;
    g_MechGroupList2.OnKillMech(victim);
    EXPECT_EQ(b->GetGroupAI()->m_pTarget, nullptr);
    EXPECT_EQ(b->GetMemberCount(), 1);
    EXPECT_EQ(a->GetMemberCount(), 1);
    EXPECT_EQ(m_Events.Count("A OnKillGroup"), 0);

    CMech* last = a->GetMember(0);
    last->m_bDead = 1;
    g_MechGroupList2.OnKillMech(last);
    EXPECT_EQ(a->GetMemberCount(), 0);
    EXPECT_EQ(a->m_bActive, 0);
    g_MechGroupList2.OnKillMech(last); // an inactive group hears no more
    EXPECT_EQ(m_Events.Count("A OnKillGroup"), 1);
    a->m_bActive = 1;
    // A is made active again by hand only so that Run reaches the empty group.
    a->Run(0.1f); // an empty group loses its AI
    EXPECT_EQ(a->GetGroupAI(), nullptr);
}

// OnBuilding sets a stay of 33 seconds. After 320 frames of 0.1 s, about 1 s is left and the group
// is still inside. The next 20 frames pass the end. The group then comes out assembled, because it
// is two view ranges away, and keeps its old centre.
TEST_F(MechGroup, ABuildingWithoutItsObjectStillKeepsTheGroupThirtyThreeSeconds)
{
    const float far = GetViewRange() * 2.0f;
    CMechGroup2* g = Group("STAY", 2, CVector{far, 0.0f, 0.0f});
    g->OnBuilding();
    EXPECT_EQ(g->m_bInBuilding, 1);
    EXPECT_FLOAT_EQ(g->m_fBuildingTimer, 33.0f);
    for (int i = 0; i < 320; ++i)
        g->Run(0.1f);
    EXPECT_EQ(g->m_bInBuilding, 1);
    for (int i = 0; i < 20; ++i)
        g->Run(0.1f);
    EXPECT_EQ(g->m_bInBuilding, 0);
    EXPECT_EQ(g->m_bAssembled, 1);
    EXPECT_FLOAT_EQ(g->m_vCentre.x, far);
}

// A member that stays as its organisation's garrison (in the building's
// cluster) is out of play: it wakes no group and stays behind when its group
// leaves the building.
TEST_F(MechGroup, AGarrisonMemberNeitherWakesItsGroupNorLeavesTheBuildingWithIt)
{
    // active is the m_bActive expected right after AddMech. staysInside is the member's
    // m_bInBuilding once the group's stay has run out.
    struct SCase
    {
        const char* name;
        std::uint8_t garrison;
        std::uint8_t active;
        std::uint8_t staysInside;
    };
    const SCase cases[] = {
        {"free member", 0, 1, 0},
        {"garrison member", 1, 0, 1},
    };
    // The groups here are built by hand so that the member's building and cluster flags are
    // already set when AddMech sees it. The player's group is added first only when the list is
    // empty.
    if (g_MechGroupList2.GetCount() == 0) AddPlayerGroup();
    for (const SCase& c : cases)
    {
        auto* g = new CMechGroup2;
        g_MechGroupList2.AddGroup(g);
        std::snprintf(g->m_szName, sizeof g->m_szName, "%s", c.name);
        g->m_vCentre = CVector{GetViewRange() * 2.0f, 0.0f, 0.0f};
        CMech* m = Mech(c.name);
        m->m_bInBuilding = 1;
        m->m_bInCluster = c.garrison;
        g->AddMech(m);
        EXPECT_EQ(g->m_bActive, c.active) << c.name;
        g->OnBuilding();
        // 340 frames of 0.1 s run past the 33-second stay that OnBuilding sets.
        for (int i = 0; i < 340; ++i)
            g->Run(0.1f);
        EXPECT_EQ(g->m_bInBuilding, 0) << c.name;
        EXPECT_EQ(m->m_bInBuilding, c.staysInside) << c.name;
    }
}

// --- streams ------------------------------------------------------------------

void WriteI32(CMemStream& s, std::int32_t v)
{
    // Writes v as four raw bytes in host byte order.
    s.Write(&v, 4);
}

// A group stream of the old form (no name) with the member count and ids
// given, organisation org and no AI.
void OldGroupStream(CMemStream& s, const char* org, std::int32_t count, const std::vector<std::string>& ids)
{
    // Fields in stream order: the centre as three floats, the organisation name in 32 bytes, an
    // empty building name in 32, six flag bytes, two floats, a zero int, the member count, 32
    // bytes per id, and a final -1 for no AI.
    const float centre[3] = {10.0f, 20.0f, 0.0f};
    s.Write(centre, 12);
    char name[32] = {};
    std::snprintf(name, 32, "%s", org);
    s.Write(name, 32);
    char building[32] = {};
    s.Write(building, 32);
    const std::uint8_t flags[6] = {0, 1, 0, 0, 0, 1};
    s.Write(flags, 6);
    const float values[2] = {0.0f, 0.5f};
    s.Write(values, 8);
    WriteI32(s, 0);
    WriteI32(s, count);
    // The number of ids written need not match count, so the refusal cases can give a count with
    // no ids behind it.
    for (const std::string& id : ids)
    {
        char buf[32] = {};
        std::snprintf(buf, 32, "%s", id.c_str());
        s.Write(buf, 32);
    }
    WriteI32(s, -1);
    // Rewinds so the load starts reading at byte 0.
    s.m_nPosition = 0;
}

// The first n bytes of a stream as a stream of exactly that size.
void Cut(CMemStream& out, const CMemStream& in, std::uint32_t n)
{
    // Copies the first n bytes of in, which must hold at least n. With n of 0 nothing is
    // allocated, so the result is an empty stream.
    if (n) std::memcpy(out.Allocate(n), in.m_pData, n);
}

TEST_F(MechGroup, TheGroupStreamRoundTripsWithItsNameMembersAndRoute)
{
    grouptest::SRoadNode line[] = {{0, 0, {1}}, {500, 0, {2}}, {1000, 0, {}}};
    Roads({line[0], line[1], line[2]});
    // Three view ranges away, so the group stays assembled. Its road state and building fields are
    // set next so the round trip covers them.
    CMechGroup2* g = Group("CARAVAN_1", 3, CVector{3.0f * GetViewRange(), 0.0f, 0.0f});
    g->SetAI(0);
    g->GetGroupAI()->m_Route = {0, 1, 2};
    g->GetGroupAI()->SetCurrentRoad(1);
    std::snprintf(g->m_szBuilding, 32, "SAMPLE_HALL");
    g->m_fBuildingTimer = 12.5f;
    CMemStream written;
    g->SaveToStream(written);
    CMemStream s;
    // Cut copies exactly the bytes written. Position equal to the written length after the load
    // shows the load reads every byte and no more.
    Cut(s, written, written.m_nPosition);

    CMechGroup2 copy;
    copy.LoadFromStream(s);
    EXPECT_EQ(s.m_nPosition, written.m_nPosition);
    EXPECT_STREQ(copy.m_szName, "CARAVAN_1");
    // ORG_A is the organisation Group gives when none is passed. The load turns the stored name
    // back into the world's organisation object.
    EXPECT_STREQ(copy.m_szOrg, "ORG_A");
    EXPECT_EQ(copy.m_pOrg, m_World.FindOrganization("ORG_A"));
    EXPECT_STREQ(copy.m_szBuilding, "SAMPLE_HALL");
    EXPECT_FLOAT_EQ(copy.m_fBuildingTimer, 12.5f);
    EXPECT_FLOAT_EQ(copy.m_fSpeedFactor, g->m_fSpeedFactor);
    ASSERT_EQ(copy.GetMemberCount(), 3);
    EXPECT_STREQ(copy.GetMember(2)->m_szId, "CARAVAN_1_2");
    ASSERT_NE(copy.GetGroupAI(), nullptr);
    EXPECT_EQ(copy.GetGroupAI()->m_nKind, 0);
    EXPECT_EQ(copy.GetGroupAI()->m_Route, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(copy.GetGroupAI()->m_nCurrentRoad, 1);
}

// Each case writes an old-form stream and loads it into a fresh group. Unknown ids are skipped,
// and an unknown organisation resolves to ORG_FREE. Of the seven ids, only the two existing mechs
// join, and X6 appears in the log. A count of 21 or -1 throws a CStreamError that names the count,
// and the group stays empty.
TEST_F(MechGroup, OlderStreamsAndDamagedCountsAndUnknownOrganisations)
{
    Mech("M1");
    Mech("M2");
    struct SCase
    {
        const char* name;
        const char* org;
        std::int32_t count;
        std::vector<std::string> ids;
        int members;
        const char* resolvedOrg; // null: none
        const char* logged;      // null: nothing logged
        const char* refusal = nullptr; // the group is refused with this reason
    };
    const std::vector<std::string> seven = {"M1", "M2", "X3", "X4", "X5", "X6", "X7"};
    const SCase cases[] = {
        {"old form", "ORG_A", 2, {"M1", "M2"}, 2, "ORG_A", nullptr},
        {"unknown id skipped", "ORG_A", 2, {"M1", "NOBODY"}, 1, "ORG_A", nullptr},
        {"unknown organisation", "ORG_GONE", 1, {"M1"}, 1, "ORG_FREE", nullptr},
        {"seven members", "ORG_A", 7, seven, 2, "ORG_A", "X6"},
        // The stream is out of step after such a count: the reader throws
        // and its caller writes the one line.
        {"count 21", "ORG_A", 21, {}, 0, nullptr, nullptr, "has 21 members, at most 20"},
        {"count -1", "ORG_A", -1, {}, 0, nullptr, nullptr, "has -1 members, at most 20"},
    };
    for (const SCase& c : cases)
    {
        CMemStream s;
        OldGroupStream(s, c.org, c.count, c.ids);
        CMechGroup2 g;
        if (c.refusal)
        {
            try
            {
                g.LoadFromStream(s);
                ADD_FAILURE() << c.name << " was not refused";
            }
            catch (const CStreamError& e)
            {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            EXPECT_EQ(g.GetMemberCount(), 0) << c.name;
            continue;
        }
        g.LoadFromStream(s);
        EXPECT_EQ(g.GetMemberCount(), c.members) << c.name;
        EXPECT_EQ(g.m_pOrg, c.resolvedOrg ? m_World.FindOrganization(c.resolvedOrg) : nullptr) << c.name;
        if (c.logged)
        {
            EXPECT_TRUE(Logged(c.logged)) << c.name;
        }
        EXPECT_EQ(g.GetGroupAI(), nullptr) << c.name;
        // The members are the world's mechs. Unlinking them keeps their group pointer from naming
        // this stack group once it goes out of scope.
        for (int i = 0; i < g.GetMemberCount(); ++i)
            g.GetMember(i)->m_pGroup = nullptr;
    }
    // Cut anywhere, a group stream throws one error naming where.
    CMechGroup2* full = Group("FULL", 2, CVector{3.0f * GetViewRange(), 0.0f, 0.0f});
    CMemStream whole;
    full->SaveToStream(whole);
    // Cuts at the start, inside the fields and one byte before the end. Each of them must throw,
    // so even the last byte is required.
    for (std::uint32_t cut : {0u, 20u, 100u, whole.m_nPosition - 1})
    {
        CMemStream s;
        Cut(s, whole, cut);
        CMechGroup2 g;
        EXPECT_THROW(g.LoadFromStream(s), CStreamError) << cut;
        // A partial load may already have added members, so they are unlinked as well.
        for (int i = 0; i < g.GetMemberCount(); ++i)
            g.GetMember(i)->m_pGroup = nullptr;
    }
}

// The list stream is saved with the player's group and three others. ORPHAN's organisation is then
// removed from the world, so on load its name finds nothing.
TEST_F(MechGroup, TheListKeepsGroupsWithoutOrganisationAndRefusesBadCounts)
{
    Group("KEEP", 1, CVector{3.0f * GetViewRange(), 0.0f, 0.0f});
    Group("ORPHAN", 1, CVector{3.0f * GetViewRange(), 0.0f, 0.0f}, "ORG_NONE");
    Group("AFTER", 1, CVector{3.0f * GetViewRange(), 0.0f, 0.0f});
    CMemStream written;
    g_MechGroupList2.SaveToStream(written);
    CMemStream s;
    Cut(s, written, written.m_nPosition);
    // Nothing to fall back on: the orphan is kept without an organisation,
    // as the world made it, and said once.
    m_World.m_Organizations.pop_back();
    g_MechGroupList2.LoadFromStream(s);
    // LoadFromStream creates a new player's group. Owning it here frees it when the test ends.
    std::unique_ptr<CPlayerMechGroup2> player(g_pPlayerGroup);
    ASSERT_EQ(g_MechGroupList2.GetCount(), 4);
    EXPECT_EQ(g_MechGroupList2.GetGroup(0), player.get());
    EXPECT_NE(g_MechGroupList2.FindGroup("KEEP"), nullptr);
    EXPECT_NE(g_MechGroupList2.FindGroup("AFTER"), nullptr);
    CMechGroup2* orphan = g_MechGroupList2.FindGroup("ORPHAN");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->m_pOrg, nullptr);
    EXPECT_EQ(m_World.FindMech("ORPHAN_0")->m_pGroup, orphan);
    EXPECT_TRUE(Logged("1 groups (the first \"ORPHAN\") are kept without an organisation"));

    // The first int of the list stream is its group count. A count of 0, a negative count or a
    // huge count is refused before anything changes, so the list keeps its four groups.
    for (std::int32_t bad : {0, -5, 100000})
    {
        CMemStream b;
        std::memcpy(b.Allocate(4), &bad, 4);
        EXPECT_THROW(g_MechGroupList2.LoadFromStream(b), CStreamError) << bad;
        EXPECT_EQ(g_MechGroupList2.GetCount(), 4) << "a refused count changes nothing";
    }
    // A count the bytes left cannot hold is refused before anything changes.
    CMemStream cut;
    // The 4 + 50 bytes keep the count of the saved list but far too few bytes for its groups.
    Cut(cut, written, 4 + 50);
    EXPECT_THROW(g_MechGroupList2.LoadFromStream(cut), CStreamError);
    EXPECT_EQ(g_MechGroupList2.GetCount(), 4);
    // A damaged player's group (its centre no number): one error, an empty
    // list, nothing leaked.
    CMemStream damaged;
    Cut(damaged, written, written.m_nPosition);
    // Overwrites the four bytes after the count, the start of the player's group, with all ones.
    // Read as a float, this is a NaN. Unlike the refused counts, this failure comes after the list
    // was emptied, so the count drops to 0.
    std::memset(damaged.m_pData + 4, 0xFF, 4);
    EXPECT_THROW(g_MechGroupList2.LoadFromStream(damaged), CStreamError);
    EXPECT_EQ(g_MechGroupList2.GetCount(), 0);
    // Clears the list and the global pointer, so nothing later reaches the player's group that the
    // unique_ptr frees.
    g_MechGroupList2.Clear();
    g_pPlayerGroup = nullptr;
}

} // namespace

namespace
{

// The enemy stands 300 further along x than the asking group, and each helper stands at distance
// apart from it along y. SpyGroups makes the helper know both groups, and its relation to the
// enemy is then set to 0. If that relation turns negative after C_Help, the helper took up the
// call. Only the dispersed helper within 800 does.
TEST_F(MechGroup, HelpReachesOnlyFlyingGroupsWithinEightHundred)
{
    AddOrg("ORG_B");
    const float x = 3.0f * GetViewRange();
    CMechGroup2* asking = Group("ASKING", 1, CVector{x, 0.0f, 0.0f});
    CMechGroup2* enemy = Group("ENEMY", 1, CVector{x + 300.0f, 0.0f, 0.0f}, "ORG_B");
    asking->GetGroupAI()->m_pTarget = enemy->GetMember(0);
    struct SCase
    {
        const char* name;
        float apart;
        std::uint8_t assembled;
        bool helps;
    };
    const SCase cases[] = {
        {"near and flying", 500.0f, 0, true},
        {"beyond 800", 900.0f, 0, false},
        {"near but assembled", 500.0f, 1, false},
    };
    for (const SCase& c : cases)
    {
        CMechGroup2* helper = Group("HELPER", 1, CVector{x, c.apart, 0.0f});
        helper->m_bAssembled = c.assembled;
        CGroupAI* ai = helper->GetGroupAI();
        ai->m_fReaction = 1.0f;
        ai->SpyGroups(asking);
        ai->SpyGroups(enemy);
        const int i = ai->FindRelation(enemy);
        ASSERT_GE(i, 0) << c.name;
        ai->m_Relations[i].m_fRelation = 0.0f;
        asking->C_Help();
        EXPECT_EQ(ai->m_Relations[i].m_fRelation < 0.0f, c.helps) << c.name;
        helper->m_bDisbanded = 1; // out of the next cases
    }
}

} // namespace

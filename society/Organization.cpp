/*
 * Tracks one organisation by scanning the world's mech list for records carrying its name.
 * UpdateMechInfo rebuilds all counters and the build and keep targets from that scan, and nearly
 * every event handler calls it so later decisions use fresh numbers. Run uses the targets to pick
 * or give up buildings, drives the death timer toward ClanDeath, and earns money from owned
 * buildings. Group construction picks a kind from the clan's shares and draws configurations for
 * the planned members. LoadFromStream parses into locals and assigns the members only after the
 * whole record has been read, so a thrown error leaves the organisation as it was.
 */
#include "society/Organization.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/Random.h"
#include "foundation/LogText.h"
#include "foundation/StreamReader.h"
#include "society/GroupAI.h"
#include "society/MMTrade.h"
#include "society/MechGroup.h"
#include "society/OrgManager.h"
#include "units/MechConfigManager.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/MechGroupList.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Least significant byte first, so the stream is little-endian whatever the host's byte order.
void Put32(CMemStream& s, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    s.Write(b, 4);
}

// The float's bits are copied unchanged, so NaN and infinities are written as they are.
void PutF(CMemStream& s, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(s, v);
}

float ReadF(CStreamReader& in)
{
    return in.F32("value");
}

// Without a world every building counts as having zero places.
std::int32_t PlaceCount(const char* building)
{
    return g_pWorld ? g_pWorld->GetBuildingCluster(building) : 0;
}
} // namespace

COrganization::COrganization(const char* name, const SOrgRecord* record, COrgManager* manager)
    : m_pRecord(record), m_pManager(manager)
{
    CopyName(m_szName, name);
}

std::int32_t COrganization::GetIndex() const
{
    // The index is looked up by name on each call rather than kept; -1 without a manager.
    return m_pManager ? m_pManager->FindName(m_szName) : -1;
}

void COrganization::UpdateMechInfo()
{
    XTRACE("COrganization::UpdateMechInfo");
    // A full recount each call. The cluster test comes first, so a dead member kept in a building
    // counts as garrison, not killed.
    m_nMembers = m_nActive = m_nKilled = m_nGarrison = m_nIdle = m_nAtHome = 0;
    if (g_pWorld)
        for (CMech* m : g_pWorld->m_Mechs)
        {
            if (!m || !SameName(m->m_szOrg, m_szName)) continue;
            ++m_nMembers;
            if (m->m_bInCluster)
            {
                ++m_nGarrison;
                const SBuildingRecord* b = g_pWorld->FindBuilding(m->m_szBuilding);
                if (b && SameName(b->owner, m_szName)) ++m_nAtHome;
            }
            else if (m->m_bDead)
                ++m_nKilled;
            else if (m->m_pMechanoid)
                ++m_nActive;
            else
                ++m_nIdle;
        }
    // The cast truncates toward zero. Active 7 and garrison 3 give int(4.0) - 3 = 1 to build and
    // int(3.5) - 3 = 0 to keep. Active 2 and garrison 3 give int(2.0) - 3 = -1, which makes Run
    // and OnKillMech give buildings up.
    m_nBuildTarget = std::int32_t(0.4f * float(m_nActive + m_nGarrison)) - m_nGarrison;
    m_nKeepTarget = std::int32_t(0.35f * float(m_nActive + m_nGarrison)) - m_nGarrison;
}

std::int32_t COrganization::GetPower()
{
    // Only present members in a building or with a mechanoid count; a leader is worth twenty times
    // its level.
    std::int32_t power = 0;
    if (g_pWorld)
        for (const CMech* m : g_pWorld->m_Mechs)
            if (m && SameName(m->m_szOrg, m_szName) && m->m_bAlive && (m->m_bInCluster || m->m_pMechanoid))
                power += m->m_nGeneration == kLeaderRank ? m->m_nLevel * 20 : m->m_nLevel;
    return power;
}

bool COrganization::IsRich()
{
    // The 0.01 added to the member count keeps the divisor above zero with no members. Money 10000
    // and 10 members give 100 / 10.01, about 9.99, so the clan is rich. The test is strictly above
    // 9, while CanConvict accepts exactly 9.
    return m_fMoney * 0.01f / (float(m_nMembers) + 0.01f) > 9.0f;
}

bool COrganization::CanRecruit()
{
    // Fixed-base and immortal clans recruit whatever their funds; the others need more than 1 of
    // scaled funds per member.
    return m_Clan.m_bFixedBase || m_Clan.m_bImmortal || m_fMoney * 0.01f / (float(m_nMembers) + 0.01f) > 1.0f;
}

void COrganization::PayConvict(CMech* member)
{
    // The price of buying the member out, as a conviction pays it.
    if (member) m_fMoney -= member->GetConvictPrice(3, true);
}

void COrganization::PayMechanoid(CMech* member)
{
    if (member && member->m_pMechanoid) m_fMoney -= member->m_pMechanoid->GetPrice(true);
}

void COrganization::OnMechBuilding(CMech* member, const char* building)
{
    XTRACE("COrganization::OnMechBuilding");
    if (!member || !building) return;
    // The building name goes into a local 32-byte buffer before the script event, and that buffer
    // is what the member and the later lookup use.
    char argument[32] = {};
    CopyName(argument, building);
    const CMechGroupList2::CWarPowerChange change; // the game's scripts may change anything
    CWorld::RaiseScriptEvent(member->m_szId, "OnMechCommit", argument);
    member->m_bInBuilding = 1;
    CopyName(member->m_szBuilding, argument);
    // The timer is set only while it is still zero, so another commit does not restart a running
    // comeback. A clan without a fixed base entering a building owned by another clan that has no
    // fixed base gets 600; every other case, an unowned or unknown building included, gets 30.
    if (member->m_bDead && member->m_fComebackTimer == 0.0f)
    {
        // Slow in another clan's building, unless either clan keeps a fixed
        // base.
        const SBuildingRecord* b = g_pWorld ? g_pWorld->FindBuilding(argument) : nullptr;
        const bool foreign = b && b->owner[0] && !SameName(b->owner, m_szName);
        // An owner that is not a COrganization counts as having no fixed base.
        const auto* owner = foreign ? dynamic_cast<COrganization*>(g_pWorld->FindOrganization(b->owner)) : nullptr;
        const bool ownerFixed = owner && owner->m_Clan.m_bFixedBase;
        member->m_fComebackTimer = !m_Clan.m_bFixedBase && foreign && !ownerFixed ? 600.0f : 30.0f;
    }
    UpdateMechInfo();
}

void COrganization::OnMechStay(CMech* member)
{
    if (!member || !g_pWorld) return;
    // Counts this organisation's members kept in the same building. When that count equals the
    // building's places (for example the third member in a 3-place building), the building is
    // captured; otherwise a clan without a fixed base takes the building as its base.
    std::int32_t there = 0;
    for (const CMech* m : g_pWorld->m_Mechs)
        if (m && SameName(m->m_szOrg, m_szName) && m->m_bInCluster && SameName(m->m_szBuilding, member->m_szBuilding))
            ++there;
    if (PlaceCount(member->m_szBuilding) == there)
        g_pWorld->CaptureBuilding(m_szName, member->m_szBuilding);
    else if (!m_Clan.m_bFixedBase)
        CopyName(m_szBase, member->m_szBuilding);
}

std::uint32_t COrganization::ChooseGroupKind() const
{
    // With 5 active members and a share of 0.5, 2.5 rounds to 3, so a transport group comes while
    // there are fewer than 3. Otherwise the remaining 2 times the hunter share, truncated, is
    // compared with the hunter groups.
    const float h = std::round(float(m_nActive) * m_Clan.m_fTransportShare); // halves away from zero
    if (h > float(m_nGroupCounts[0])) return 0;
    const float t = float(m_nActive) - h;
    return std::int32_t(t * m_Clan.m_fHunterShare) > m_nGroupCounts[1] ? 1 : 2;
}

void COrganization::StartGroupConstruct(std::uint32_t kind)
{
    XTRACE("CreateGroupContruct");
    // A kind above 2 becomes people. A largest size of 0 is treated as 1, and a largest size of 1
    // always plans a single member.
    kind = std::min<std::uint32_t>(kind, 2);
    const std::uint32_t m = std::max<std::uint32_t>(m_Clan.m_nMaxSize[kind], 1);
    std::uint32_t planned = m <= 1 ? 1 : 1 + std::uint32_t(g_Random.RandomInt(std::int32_t(m - 1)));
    planned = std::min(planned, SGroupConstruct::kMaxMembers);
    SGroupConstruct g;
    g.m_nKind = kind;
    g.m_nPlanned = planned;
    if (!SameName(m_szName, kPlayer))
    {
        // Capped at 3, the number of names each kind can hold. With no names, an empty name is
        // looked up, an error is logged and configuration 0 is used.
        const std::uint32_t count = std::min<std::uint32_t>(m_Clan.m_nConfigs[kind], 3);
        for (std::uint32_t i = 0; i < planned; ++i)
        {
            char name[33] = {};
            if (count) CopyName(name, m_Clan.m_Configs[kind][g_Random.RandomInt(std::int32_t(count))]);
            const std::int32_t index = g_MechConfigManager.FindName(name);
            if (index < 0)
                g_ErrorLog.LogError(
                    "COrganization::CreateGroupContruct configuration '%s' not found. Replaced to Default.", name);
            g.m_nConfigs[i] = std::uint32_t(std::max(index, 0));
        }
    }
    // The player's clan draws none (its recruits are copies of the player's
    // default mechanoid), but its count is the planned size all the same.
    g.m_nConfigCount = planned;
    // The construct is replaced whole, so members gathered for an earlier group are dropped.
    g.m_bIdle = 0;
    m_Construct = g;
}

void COrganization::OnBuildingGone(const char* building)
{
    // Only the loss of the base matters here; any other building just leads to a recount.
    if (building && m_szBase[0] && SameName(building, m_szBase)) RechooseBase();
    UpdateMechInfo();
}

void COrganization::OnGainBuilding(const char* building)
{
    const CMechGroupList2::CWarPowerChange change;
    if (g_pAppEvent && building) g_pAppEvent->CaptureBuilding(m_szName, building);
    RechooseBase();
    // Also clears the -1 left by a clan death.
    m_fDeathTimer = 0.0f;
}

void COrganization::Bind(SOrgData* data)
{
    m_pData = data;
    if (!data) return;
    // The configuration is built in a local and assigned once. Each kind's size is at least 1, and
    // each list count is clamped to 0 .. 3, so a negative count copies no names and no more than
    // three names are read.
    SClanConfig c;
    c.m_bFixedBase = data->rest[0] ? 1 : 0;
    c.m_bImmortal = data->rest[1] ? 1 : 0;
    c.m_fTransportShare = data->values[0];
    c.m_fHunterShare = data->values[1];
    const char(*lists[3])[32] = {data->trade, data->attack, data->defaults};
    const std::int32_t counts[3] = {data->tradeCount, data->attackCount, data->defaultCount};
    for (int k = 0; k < 3; ++k)
    {
        c.m_nMaxSize[k] = std::max<std::uint32_t>(data->more[k], 1);
        c.m_nConfigs[k] = std::uint32_t(std::clamp(counts[k], 0, 3));
        for (std::uint32_t i = 0; i < c.m_nConfigs[k]; ++i)
            CopyName(c.m_Configs[k][i], lists[k][i]);
    }
    m_Clan = c;
}

void COrganization::RemoveMech(CMech*)
{
    UpdateMechInfo();
}

void COrganization::ReassignMech(CMech* member)
{
    XTRACE("COrganization::ReassignMech");
    if (!member) return;
    member->m_bAssigned = 0;
    member->m_bInBuilding = 1;
    // The counts are refreshed before AssignMech, so its decision sees the current numbers.
    UpdateMechInfo();
    AssignMech(member);
}

void COrganization::OnMechChanged(CMech*)
{
    UpdateMechInfo();
}

void COrganization::AddMech(CMech* member)
{
    UpdateMechInfo();
    AssignMech(member);
}

bool COrganization::CanConvict()
{
    return m_fMoney * 0.01f / (float(m_nMembers) + 0.01f) >= 9.0f;
}

void COrganization::OnConvicted(CMech* member)
{
    if (member) m_fMoney -= member->GetConvictPrice(3, true);
}

bool COrganization::WantsMech(CMech* member)
{
    // A described member is taken back into its own group whatever the
    // funds; any other free member only when the clan can recruit.
    if (!member || member->m_bInCluster) return false;
    return g_MechGroupList.Find(member->m_szId) || CanRecruit();
}


std::uint32_t COrganization::GetColour()
{
    // The top byte is masked off, leaving 24 bits of colour.
    return m_pRecord ? m_pRecord->m_nColour & 0xFFFFFFu : 0xFFFFFFu;
}

void COrganization::GetCounters(std::int32_t out[8])
{
    // Same order as the counters in the saved stream.
    const std::int32_t counters[8] = {m_nMembers, m_nActive, m_nKilled, m_nGarrison,
                                      m_nIdle,    m_nAtHome, m_nBuildTarget, m_nKeepTarget};
    std::memcpy(out, counters, sizeof counters);
}

void COrganization::ClanDeath()
{
    if (g_pWorld)
    {
        // Each conviction runs script events, and a script may make or
        // delete mechs, which moves the world's list: the members are named
        // first and found again one by one.
        std::vector<std::string> members;
        // Leaders are not convicted. Ids are read with strnlen bounded by the field, so an id
        // filling the whole field still has a known length.
        for (const CMech* m : g_pWorld->m_Mechs)
            if (m && SameName(m->m_szOrg, m_szName) && m->m_nGeneration < kLeaderRank)
                members.emplace_back(m->m_szId, strnlen(m->m_szId, sizeof m->m_szId));
        for (const std::string& id : members)
            g_pWorld->OnTryConvict(id.c_str(), kFree);
    }
    {
        // Scoped so this object ends right after the script event, before the base is dropped.
        const CMechGroupList2::CWarPowerChange change;
        CWorld::RaiseScriptEvent(m_szName, "OnClanDeath", "");
    }
    char base[32];
    // A copy, because RechooseBase can rewrite m_szBase while OnBuildingGone is still comparing
    // against its argument.
    CopyName(base, m_szBase);
    OnBuildingGone(base);
    UpdateMechInfo();
    // Set after the recount. Run starts the timer only from 0 and counts down only above 0, so a
    // dead clan does not die again.
    m_fDeathTimer = -1.0f;
}

void COrganization::ReleaseWeakest()
{
    if (!g_pWorld) return;
    // The weakest building the organisation holds without a leader in it.
    const char* weakest = nullptr;
    // Only buildings with fewer than 100 places qualify, and on a tie the first one found is kept.
    std::int32_t fewest = 100;
    for (std::int32_t i = 0; i < g_pWorld->m_nBuildings; ++i)
    {
        const SBuildingRecord& b = g_pWorld->m_Buildings[i];
        if (!SameName(b.owner, m_szName)) continue;
        bool leader = false;
        for (const CMech* m : g_pWorld->m_Mechs)
            leader = leader || (m && m->m_bInCluster && SameName(m->m_szBuilding, b.name) &&
                                m->m_nGeneration == kLeaderRank);
        const std::int32_t places = PlaceCount(b.name);
        if (!leader && places < fewest)
        {
            fewest = places;
            weakest = b.name;
        }
    }
    if (weakest)
    {
        char name[32];
        // The name is copied so that a stable value is used while the building is released and
        // reported.
        CopyName(name, weakest);
        for (CMech* m : g_pWorld->m_Mechs)
            if (m && SameName(m->m_szOrg, m_szName) && m->m_bInCluster && SameName(m->m_szBuilding, name))
            {
                m->m_bInCluster = 0;
                m->m_bAssigned = 0;
                m->m_bInBuilding = 1;
            }
        g_pWorld->ReleaseBuilding(name);
        OnLoseBuilding(name);
        // The base is cleared even when the released building was not the base.
        CopyName(m_szBase, "");
    }
}

void COrganization::OnKillMech(CMech*)
{
    XTRACE("COrganization::OnKillMech");
    UpdateMechInfo();
    // A negative build target means more members are kept in buildings than 40% of active plus
    // garrison.
    if (m_nBuildTarget < 0 && g_pWorld)
    {
        // Too many kept in buildings for the members left outside: one
        // (not a leader) comes out of the base, else the weakest building
        // is given up.
        CMech* out = nullptr;
        if (m_szBase[0])
            for (CMech* m : g_pWorld->m_Mechs)
                if (m && SameName(m->m_szOrg, m_szName) && m->m_bInCluster && SameName(m->m_szBuilding, m_szBase) &&
                    m->m_nGeneration < kLeaderRank)
                {
                    out = m;
                    break;
                }
        if (out)
        {
            out->m_bInCluster = 0;
            out->m_bInBuilding = 1;
            out->m_bAssigned = 0;
        }
        else
            ReleaseWeakest();
        UpdateMechInfo();
    }
    if (g_pWorld && g_pWorld->GetOrgShare(kPlayer) > 0.55f) g_pWorld->AlertOrganizations(kPlayer);
}

void COrganization::Run(float dt)
{
    UpdateMechInfo();
    // A base is looked for only by a clan without a fixed base, with no base yet and room to
    // build.
    if (!m_Clan.m_bFixedBase && !m_szBase[0] && m_nBuildTarget > 0) ChooseBase();

    if (!SameName(m_szName, kFree) && m_nBuildTarget < 0) ReleaseWeakest();

    if (!m_Clan.m_bImmortal && !SameName(m_szName, kFree) && !SameName(m_szName, kPlayer))
    {
        // Example: 4 active, none at home, timer 0 gives 300. Runs of dt 120 then leave 180, 60
        // and -60, and the clan dies on the third run, or at once if active drops to 0. Six or
        // more active members reset the timer, a -1 included.
        if (m_nAtHome == 0 && m_fDeathTimer == 0.0f && m_nActive < 6) m_fDeathTimer = kDeathDelay;
        if (m_nActive > 5) m_fDeathTimer = 0.0f;
        if (m_fDeathTimer > 0.0f)
        {
            m_fDeathTimer -= dt;
            if (m_fDeathTimer <= 0.0f || m_nActive == 0) ClanDeath();
        }
    }

    if (g_pWorld && g_pTrade)
        for (std::int32_t i = 0; i < g_pWorld->m_nBuildings; ++i)
        {
            const SBuildingRecord& b = g_pWorld->m_Buildings[i];
            if (!SameName(b.owner, m_szName)) continue;
            // For each owned building the funds are divided by a little over 1.05 and that
            // building's income is added. Money 1000 with income 50 becomes about 952.38 + 50 =
            // 1002.38. The fabs term only grows the divisor for very large balances.
            m_fMoney = m_fMoney / ((1.0f + std::fabs(m_fMoney) * 0.0000000001f) * 1.05f);
            m_fMoney += g_pTrade->GetBuildingIncome(b.name);
        }
}

void COrganization::SaveToStream(CMemStream& s)
{
    XTRACE("COrganization::SaveToStream");
    Put32(s, kStreamVersion);
    // Negative targets keep their two's-complement bits and come back through I32.
    for (std::int32_t v : {m_nMembers, m_nActive, m_nKilled, m_nGarrison, m_nIdle, m_nAtHome, m_nBuildTarget,
                           m_nKeepTarget})
        Put32(s, std::uint32_t(v));
    // Only the name goes out, as a load gives it back: bytes after its
    // terminator would make two saves of one state differ.
    char base[32];
    CopyName(base, m_szBase);
    s.Write(base, 32);
    PutF(s, m_fFactor);
    {
        XTRACE("SGroupConstruct::SaveToStream");
        const SGroupConstruct& g = m_Construct;
        s.Write(&g.m_bIdle, 1);
        Put32(s, g.m_nKind);
        Put32(s, g.m_nPlanned);
        // Counts are capped at 5 so the saved record always passes the load's limits.
        const std::uint32_t n = std::min(g.m_nMembers, SGroupConstruct::kMaxMembers);
        Put32(s, n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            char id[32] = {};
            // An empty slot is saved as an empty id.
            if (g.m_pMembers[i]) CopyName(id, g.m_pMembers[i]->m_szId);
            s.Write(id, 32);
        }
        const std::uint32_t c = std::min(g.m_nConfigCount, SGroupConstruct::kMaxMembers);
        Put32(s, c);
        for (std::uint32_t i = 0; i < c; ++i)
            Put32(s, g.m_nConfigs[i]);
    }
    char second[32];
    CopyName(second, m_szSecondName);
    s.Write(second, 32);
    PutF(s, m_fDeathTimer);
    PutF(s, m_fMoney);
}

void COrganization::LoadFromStream(CMemStream& stream)
{
    XTRACE("COrganization::LoadFromStream");
    CStreamReader in(stream, "organisation");
    std::int32_t counters[8] = {};
    char base[32], second[32];
    // The timer and money start at their current values, so a stream too old to carry them leaves
    // them unchanged.
    float factor = 0.0f, timer = m_fDeathTimer, money = m_fMoney;
    SGroupConstruct g;
    char ids[SGroupConstruct::kMaxMembers][32] = {};
    try
    {
        std::uint32_t version = in.U32();
        std::int32_t first = 0;
        // A first word below 4096 belongs to a stream without a version. For example, a leading 12
        // becomes 12 members and seven more counters follow. Version 0 then skips the timer and
        // money. Words from 4096 to 4098 are read normally; anything above fails.
        if (version < 4096)
        {
            first = 1;
            counters[0] = std::int32_t(version);
            version = 0;
        }
        else if (version > kStreamVersion)
            in.Fail("version %u, at most %u", version, kStreamVersion);
        for (std::int32_t i = first; i < 8; ++i)
            counters[i] = in.I32();
        in.Name(base, 32, "base");
        factor = ReadF(in);
        g.m_bIdle = in.U8() ? 1 : 0;
        g.m_nKind = in.U32();
        g.m_nPlanned = in.U32();
        // Checked before any loop, so the member id and configuration arrays are never overrun.
        if (g.m_nKind > 2) in.Fail("group kind %u", g.m_nKind);
        if (g.m_nPlanned > SGroupConstruct::kMaxMembers)
            in.Fail("planned size %u, at most %u", g.m_nPlanned, SGroupConstruct::kMaxMembers);
        g.m_nMembers = in.U32();
        if (g.m_nMembers > SGroupConstruct::kMaxMembers)
            in.Fail("member count %u, at most %u", g.m_nMembers, SGroupConstruct::kMaxMembers);
        for (std::uint32_t i = 0; i < g.m_nMembers; ++i)
        {
            in.Bytes(ids[i], 32);
            // Forces termination of an id that fills all 32 bytes.
            ids[i][31] = 0;
        }
        g.m_nConfigCount = in.U32();
        if (g.m_nConfigCount > SGroupConstruct::kMaxMembers)
            in.Fail("configuration count %u, at most %u", g.m_nConfigCount, SGroupConstruct::kMaxMembers);
        for (std::uint32_t i = 0; i < g.m_nConfigCount; ++i)
            g.m_nConfigs[i] = in.U32();
        in.Name(second, 32, "second name");
        if (version >= 4097) timer = ReadF(in);
        if (version >= 4098) money = ReadF(in);
    }
    catch (const CStreamError& e)
    {
        // The caller's line names the file and the record; this names the
        // organisation.
        throw CStreamError("organisation \"" + EscapeForLog(m_szName) + "\": " + e.what());
    }
    std::int32_t* fields[8] = {&m_nMembers,  &m_nActive, &m_nKilled,      &m_nGarrison,
                               &m_nIdle,     &m_nAtHome, &m_nBuildTarget, &m_nKeepTarget};
    for (int i = 0; i < 8; ++i)
        *fields[i] = counters[i];
    CopyName(m_szBase, base);
    m_fFactor = factor;
    // Members are found again by id in the current world, and the missing ones are dropped with
    // the list compacted. Ids A, B, C with B gone give A, C and a count of 2.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < g.m_nMembers; ++i)
    {
        CMech* m = g_pWorld ? g_pWorld->FindMech(ids[i]) : nullptr;
        if (m) g.m_pMembers[kept++] = m;
    }
    g.m_nMembers = kept;
    m_Construct = g;
    CopyName(m_szSecondName, second);
    m_fDeathTimer = timer;
    m_fMoney = money;
}

/*
 * Keeps each mechanoid's world record and advances it. Run grows a free mech's level, counts a
 * dead one in a building back to life or loses it, and lets its organisation assign it or release
 * it to ORG_FREE. Kill and KillOffline lower the level, worsen organisation relations and pass
 * spoils to the killing group, while GetConvictPrice prices a mech by its level against the
 * player's. ReadBase and WriteBase handle the shared stream fields in one fixed order. The
 * player's record adds glider values, a mechanoid value and a backup mechanoid, which is copied
 * through the mechanoid's own stream form.
 */
#include "world/Mech.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/StreamReader.h"
#include "graphics/ModelManager.h"
#include "world/Trade.h"
#include "world/MMEngine.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Derives the integer level from the float one by truncating toward zero and keeping it at 0 or
// above: -0.6 and -1.5 both give 0, and 3.9 gives 3.
void SetLevelFromFloat(CMech& m)
{
    m.m_nLevel = std::max(0, std::int32_t(m.m_fLevel));
}

} // namespace

CMech::CMech() = default;

CMech::~CMech()
{
    XTRACE("CMech::~CMech");
    // Frees the owned mechanoid; CPlayerMech's destructor frees its backup before this runs.
    DeleteMechanoid();
}

void CMech::CreateMechanoid()
{
    // Without a registered maker the pointer is left as it was, which is why ReadBase checks it
    // for null afterwards.
    if (g_pfnCreateWorldMechanoid) m_pMechanoid = g_pfnCreateWorldMechanoid();
}

void CMech::DeleteMechanoid()
{
    delete m_pMechanoid;
    m_pMechanoid = nullptr;
}

void CMech::Run(float dt)
{
    XTRACE("CMech::Run");
    if (!m_bDead && !m_bInBuilding && !m_bInCluster)
    {
        // Growth slows steeply above the base level and speeds up below it, but at most twofold.
        // At the base level f is 1, so 43200 seconds give one level. One level above, f is e^2,
        // about 7.4. Two below, e^-1 (0.37) is raised to 0.5.
        const float d = float(m_nLevel - m_nBaseLevel);
        const float f = std::max(0.5f, d > 0.0f ? std::exp(2.0f * d) : std::exp(d / 2.0f));
        m_fLevel += dt / (f * kSecondsPerLevel);
        // As after a kill: a float level still below -1 (a record killed more
        // than once and let out again) must not give a negative level, which
        // the record's reader refuses in a save.
        SetLevelFromFloat(*this);
    }
    // Looked up by name on every call; the result may be null, and every use checks it.
    IWorldOrganization* org = g_pWorld ? g_pWorld->FindOrganization(m_szOrg) : nullptr;
    if (m_bDead && m_bInBuilding && m_bAlive)
    {
        // While the mech waits dead in a building, the organisation timer is held full, so after
        // coming back it gets a whole kOrgTimer before any release to ORG_FREE.
        m_fOrgTimer = kOrgTimer;
        // Inside a cluster the countdown stops at 0.1, so the mech cannot come back there.
        if (m_bInCluster)
            m_fComebackTimer = std::max(0.1f, m_fComebackTimer - dt);
        else if (m_fLevel < 1.0f)
        {
            // Below float level 1 a dead mech is lost for good: it leaves its organisation, its
            // organisation name is emptied and it stops being alive.
            XTRACE("Lost");
            if (org) org->RemoveMech(this);
            m_szOrg[0] = 0;
            m_bAlive = 0;
        }
        else
        {
            XTRACE("Reanimate");
            // before is kept so a conviction attempt runs once each time the timer crosses a whole
            // second (3.2 to 2.9 does, 2.9 to 2.4 does not), and on every call with dt 0.
            const float before = m_fComebackTimer;
            m_fComebackTimer -= dt;
            if (m_fComebackTimer <= 0.0f)
            {
                m_fOrgTimer = kOrgTimer;
                m_bDead = 0;
                m_bAssigned = 0;
                // Revived with the dead and assigned flags cleared; with a comeback count under 2
                // it rejoins its organisation, otherwise it stops being alive.
                if (m_nComebackCount < 2)
                {
                    if (org) org->AddMech(this);
                }
                else
                    m_bAlive = 0;
            }
            else if ((dt == 0.0f || std::floor(before) != std::floor(m_fComebackTimer)) && g_pWorld)
                g_pWorld->TryConvictInBuilding(this);
        }
    }
    // A living, unassigned mech in a building is offered to its organisation on each call. The
    // lookup is repeated because the branch above may have emptied the name.
    if (m_bAlive && m_bInBuilding && !m_bDead && !m_bAssigned && !m_bInCluster)
    {
        org = g_pWorld ? g_pWorld->FindOrganization(m_szOrg) : nullptr;
        if (org && org->WantsMech(this))
            org->AssignMech(this);
        else
        {
            // When no organisation takes it, a mech below generation 5 is released to ORG_FREE
            // after kOrgTimer (1800) seconds and the timer restarts; generation 5 and above keep
            // their organisation.
            m_fOrgTimer -= dt;
            if (m_fOrgTimer <= 0.0f && m_nGeneration < 5)
            {
                std::strcpy(m_szOrg, "ORG_FREE");
                m_fOrgTimer = kOrgTimer;
            }
        }
    }
    if (m_pMechanoid) m_pMechanoid->Run(dt);
}

void CMech::Kill(CMech* killer)
{
    XTRACE("CMech::Kill");
    // Resets the flags Run reads and starts the comeback timer from zero.
    m_bDead = 1;
    m_bAssigned = 0;
    m_bInBuilding = 0;
    m_fComebackTimer = 0.0f;
    const bool byPlayer = killer && g_pWorld && killer == g_pWorld->GetPlayerMech();
    // The float level drops 1.1 for a kill by the player and 0.1 otherwise, and generation 5 never
    // goes below 2.0. Example: 1.5 killed by the player gives 0.4, integer level 0.
    m_fLevel -= byPlayer ? 1.1f : 0.1f;
    if (m_nGeneration == 5) m_fLevel = std::max(m_fLevel, 2.0f);
    SetLevelFromFloat(*this);
    if (!killer) return;
    // OnMechDie fires only when the player's kill brings the integer level to 0.
    if (m_nLevel == 0 && byPlayer && g_pAppEvent) g_pAppEvent->OnMechDie();
    // The victim's organisation thinks worse of the killer's (and, spread,
    // its friends and enemies follow).
    if (!g_pOrgManager) return;
    // A negative index means the name is unknown; it is logged, and relations stay as they were.
    const std::int32_t victim = g_pOrgManager->FindByName(m_szOrg);
    const std::int32_t by = g_pOrgManager->FindByName(killer->m_szOrg);
    if (victim < 0)
        g_ErrorLog.LogError("CMech::Kill self org=%s is invalid", m_szOrg);
    else if (by < 0)
        g_ErrorLog.LogError("CMech::Kill killer org=%s is invalid", killer->m_szOrg);
    else
        g_pOrgManager->ChangePolitic(victim, by, byPlayer ? -0.1f : -0.01f, true);
}

void CMech::KillOffline(CMech* chosen, CMech* first)
{
    XTRACE("CMech::KillOffline");
    if (!first) return;
    // The hold goes to chosen with false, or to first with true when none was chosen; nothing is
    // copied if either side has no mechanoid. The goods named by the victim's id then go to first
    // whenever first has a mechanoid.
    if (m_pMechanoid)
    {
        if (chosen && chosen->m_pMechanoid)
            m_pMechanoid->CopyHoldTo(*chosen->m_pMechanoid, false);
        else if (!chosen && first->m_pMechanoid)
            m_pMechanoid->CopyHoldTo(*first->m_pMechanoid, true);
    }
    if (first->m_pMechanoid) first->m_pMechanoid->AddGoods(m_szId, 1, 2);
}

void CMech::KillOffline(CMechGroup2* killerGroup)
{
    CMech* chosen = nullptr;
    CMech* first = nullptr;
    // g_pfnGroupSpoils fills chosen and first. A false return, no group or no hook leaves the
    // spoils unshared.
    if (killerGroup && g_pfnGroupSpoils && g_pfnGroupSpoils(killerGroup, &chosen, &first))
        KillOffline(chosen, first);
}

void CMech::OnKill()
{
    XTRACE("CMech::OnKill");
    if (g_pfnMechKilled) g_pfnMechKilled(this);
    // The player's record keeps its mechanoid; without a world there is no player to compare
    // against, so the mechanoid is deleted.
    if (!g_pWorld || this != g_pWorld->GetPlayerMech()) DeleteMechanoid();
}

void CMech::GetMechmindModelName(char out[32]) const
{
    if (m_nGeneration == 6)
        std::snprintf(out, 32, "MOD_EQP_ORGANIC_HACK");
    else if (m_nGeneration == 5)
        std::snprintf(out, 32, "MOD_TOV_MECHMIND_L5");
    else
        std::snprintf(out, 32, "MOD_TOV_MECHMIND_%d", std::clamp(m_nLevel, 1, 10));
}

void CMech::GetMechmindModel(std::int32_t* model, std::uint32_t* colour) const
{
    char name[32];
    GetMechmindModelName(name);
    *model = g_pModelManager ? g_pModelManager->FindName(name) : -1;
    IWorldOrganization* org = g_pWorld ? g_pWorld->FindOrganization(m_szOrg) : nullptr;
    *colour = org ? org->GetColour() : 0xFFFFFFu;
}

float CMech::GetConvictPrice(std::int32_t mode, bool withGroup)
{
    // Free for generation 5, for a float level under 1, or for the player's own organisation.
    if (m_nGeneration == 5 || m_fLevel < 1.0f) return 0.0f;
    const CMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
    if (player && SameName(m_szOrg, player->m_szOrg)) return 0.0f;
    // The price is relative to the player's level: level 4 against player level 2 gives 10000 ×
    // 1.5^2 = 22500. Without a player, the mech's own level is the exponent.
    double p = 10000.0 * std::pow(1.5, double(m_nLevel - (player ? player->m_nLevel : 0)));
    // Mode 0 adds 1% of the mechanoid's price; mode 1 takes a quarter, and any other mode a tenth.
    if (mode == 0)
    {
        if (m_pMechanoid) p += 0.01 * m_pMechanoid->GetPrice(true);
    }
    else if (mode == 1)
        p *= 0.25;
    else
        p *= 0.1;
    CMech* members[5] = {};
    // Each group member adds its own price, computed with withGroup false, so the sum goes only
    // one level deep. The mech itself and members without a mechanoid are skipped.
    const int n = withGroup && m_pGroup && g_pfnGroupMembers ? g_pfnGroupMembers(m_pGroup, members) : 0;
    for (int i = 0; i < n; ++i)
        if (members[i] && members[i] != this && members[i]->m_pMechanoid)
            p += members[i]->GetConvictPrice(mode, false);
    // Rounds 1.1 × p down to a multiple of 10: 22500 gives int(2475) × 10 = 24750.
    return float(std::int32_t(p * 0.11) * 10);
}

void CMech::ReadBase(CMemStream& stream)
{
    // Fields are read in exactly WriteBase's order; Fail stops the load with its message.
    CStreamReader in(stream, "mech record");
    const std::uint8_t version = in.U8();
    // A later version's fields are unknown here: read on, they would be taken
    // for the ones this version has.
    if (version > kStreamVersion) in.Fail("version %u, at most %u", version, kStreamVersion);
    // The version is kept so that CPlayerMech::LoadFromStream knows which trailing fields follow.
    m_nVersion = version;
    in.Name(m_szId, 32, "id");
    in.Name(m_szName, 32, "name");
    in.Name(m_szOrg, 32, "organisation");
    in.Name(m_szBuilding, 32, "building");
    m_bAlive = in.U8();
    m_bAssigned = in.U8();
    m_bDead = in.U8();
    m_bInBuilding = in.U8();
    m_bInCluster = in.U8();
    m_fComebackTimer = in.F32("comeback timer");
    m_fOrgTimer = in.F32("organisation timer");
    m_fLevel = in.F32("level");
    m_nGeneration = in.I32();
    m_nLevel = in.I32();
    // The levels are checked after these reads; the float test is negated so that a NaN level also
    // fails.
    m_nBaseLevel = in.I32();
    // The float level goes below 0 in play (a kill takes 1.1 off it, and a
    // generated member's second draw may be under the description's level
    // less 2); the integer levels never do.
    if (!(m_fLevel >= -float(kMaxLevel) && m_fLevel <= float(kMaxLevel)) || m_nLevel < 0 || m_nLevel > kMaxLevel ||
        m_nBaseLevel < 0 || m_nBaseLevel > kMaxLevel)
        in.Fail("mech '%s': levels %g, %d and %d, not 0 to %d", EscapeForLog(m_szId).c_str(), double(m_fLevel),
                m_nLevel, m_nBaseLevel, kMaxLevel);
    const bool hasMechanoid = in.U8() != 0;
    m_nComebackCount = in.I32();
    if (hasMechanoid)
    {
        // An existing mechanoid is reused and loaded over; one is made only when it is missing.
        if (!m_pMechanoid) CreateMechanoid();
        if (!m_pMechanoid) in.Fail("mech '%s': a mechanoid is stored but none can be made", m_szId);
        m_pMechanoid->LoadFromStream(stream);
    }
}

void CMech::WriteBase(CMemStream& stream)
{
    // Always writes the current version and updates m_nVersion to match. Values are copied
    // straight from memory in the order ReadBase reads them.
    m_nVersion = kStreamVersion;
    stream.Write(&m_nVersion, 1);
    stream.Write(m_szId, 32);
    stream.Write(m_szName, 32);
    stream.Write(m_szOrg, 32);
    stream.Write(m_szBuilding, 32);
    // The five flags go out as one five-byte block, read back by five U8 reads.
    const std::uint8_t flags[5] = {m_bAlive, m_bAssigned, m_bDead, m_bInBuilding, m_bInCluster};
    stream.Write(flags, 5);
    stream.Write(&m_fComebackTimer, 4);
    stream.Write(&m_fOrgTimer, 4);
    stream.Write(&m_fLevel, 4);
    stream.Write(&m_nGeneration, 4);
    stream.Write(&m_nLevel, 4);
    stream.Write(&m_nBaseLevel, 4);
    // The has-mechanoid byte comes before the comeback count, and the mechanoid's own stream comes
    // last, as ReadBase expects.
    const std::uint8_t has = m_pMechanoid ? 1 : 0;
    stream.Write(&has, 1);
    stream.Write(&m_nComebackCount, 4);
    if (m_pMechanoid) m_pMechanoid->SaveToStream(stream);
}

void CMech::LoadFromStream(CMemStream& stream)
{
    XTRACE("CMech::LoadFromStream");
    ReadBase(stream);
}

void CMech::SaveToStream(CMemStream& stream)
{
    XTRACE("CMech::SaveToStream");
    WriteBase(stream);
}

CPlayerMech::~CPlayerMech()
{
    delete m_pBackup;
    m_pBackup = nullptr;
}

void CPlayerMech::LoadFromStream(CMemStream& stream)
{
    XTRACE("CPlayerMech::LoadFromStream");
    ReadBase(stream);
    CStreamReader in(stream, "player mech record");
    std::uint32_t values[3] = {};
    // A version 0 record ends after the base fields. From version 1, the glider values are stored
    // both in the record and for the mechanoid.
    if (m_nVersion >= 1)
    {
        values[0] = in.U32();
        values[1] = in.U32();
        m_GliderValues[0] = values[0];
        m_GliderValues[1] = values[1];
    }
    // A version 1 record has no third value: the mechanoid's stays as it was.
    if (m_nVersion >= 2)
        values[2] = in.U32();
    else if (m_pMechanoid)
        values[2] = m_pMechanoid->GetStreamValue();
    // Pending values go to the mechanoid only from version 1 on, and only when one was loaded or
    // already existed.
    if (m_nVersion >= 1 && m_pMechanoid) m_pMechanoid->SetPendingValues(values[0], values[1], values[2]);
    if (m_nVersion >= 3 && in.U8())
    {
        // A stored backup replaces any current one; without a maker the load fails.
        delete m_pBackup;
        m_pBackup = g_pfnCreateWorldMechanoid ? g_pfnCreateWorldMechanoid() : nullptr;
        if (!m_pBackup) in.Fail("player mech: a backup is stored but no mechanoid can be made");
        m_pBackup->LoadFromStream(stream);
    }
}

void CPlayerMech::SaveToStream(CMemStream& stream)
{
    XTRACE("CPlayerMech::SaveToStream");
    WriteBase(stream);
    // Without a glider the guns' ammunition waits in the mechanoid (or,
    // without a mechanoid, in the values last read) for the next glider:
    // written as 0, a record written then would throw it away when read
    // back.
    if (m_pMechanoid) m_pMechanoid->GetGliderValues(m_GliderValues);
    stream.Write(m_GliderValues, 8);
    // Zero when there is no mechanoid.
    const std::uint32_t value = m_pMechanoid ? m_pMechanoid->GetStreamValue() : 0;
    stream.Write(&value, 4);
    // The backup flag and the backup's stream close the record, matching what version 3 reads.
    const std::uint8_t has = m_pBackup ? 1 : 0;
    stream.Write(&has, 1);
    if (m_pBackup) m_pBackup->SaveToStream(stream);
}

namespace
{

// A copy of a mechanoid through its stream form (the saved form is the one
// complete description of its state).
void CopyMechanoidInto(IWorldMechanoid& from, IWorldMechanoid& to)
{
    CMemStream out;
    from.SaveToStream(out);
    CMemStream in;
    // Only the bytes written so far (m_nPosition) go into a fresh stream, so the target reads from
    // the start; an empty save copies nothing.
    if (out.m_nPosition) std::memcpy(in.Allocate(out.m_nPosition), out.m_pData, out.m_nPosition);
    to.LoadFromStream(in);
}

IWorldMechanoid* CopyMechanoid(IWorldMechanoid* from)
{
    // Null without a source or a maker, and null too if the maker returns none.
    if (!from || !g_pfnCreateWorldMechanoid) return nullptr;
    IWorldMechanoid* copy = g_pfnCreateWorldMechanoid();
    if (copy) CopyMechanoidInto(*from, *copy);
    return copy;
}

} // namespace

void CPlayerMech::StoreBackup()
{
    XTRACE("CPlayerMech::StoreBackup");
    if (!m_pMechanoid) return;
    // The old backup is freed first; if no copy can be made, the backup ends up null.
    delete m_pBackup;
    m_pBackup = CopyMechanoid(m_pMechanoid);
}

void CPlayerMech::RestoreBackup()
{
    XTRACE("CPlayerMech::RestoreBackup");
    // The backup itself is kept, so it can be restored again later.
    if (!m_pBackup) return;
    // Into the mechanoid in place: its glider and the game hold it.
    if (m_pMechanoid)
        CopyMechanoidInto(*m_pBackup, *m_pMechanoid);
    else
        m_pMechanoid = CopyMechanoid(m_pBackup);
}

bool CPlayerMech::CanAssign(int groupsUnderCommand) const
{
    // Levels 0-4 allow one group, 5-7 two, and 8 and up three. At level 6 with one group under
    // command, 1 < 2 gives true.
    const int limit = m_nLevel < 5 ? 1 : (m_nLevel <= 7 ? 2 : 3);
    return groupsUnderCommand < limit;
}

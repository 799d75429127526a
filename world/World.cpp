/*
 * Keeps the current location's world: the organisation records and building table read from and
 * written to the location data stream, every mech record with the player's at entry 0, and the
 * building and cluster flags on each mech. Buildings, organisations and mechs are found by name
 * comparison through linear scans. Capturing, entering, leaving and conviction update the records,
 * then tell the organisations and the game-event sink. Group creation, reanimation and the
 * player's group go through the group seams when they are set. A program-wide pending list carries
 * excluded special mechs from one world to the next, so ExcludeMechanoids must run before the old
 * world ends and IncludeMechanoids must run in the new one.
 */
#include "world/World.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/Random.h"
#include "foundation/StreamReader.h"
#include "platform/Time.h"
#include "world/Trade.h"
#include "world/Mech.h"
#include "world/MechGroupList.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Set to the world in play; the destructor compares against it to decide whether the groups and
// the player's configurations go with this world.
CWorld* g_pWorld = nullptr;

namespace
{

// The player's organisation name, which building and conviction rules treat apart from the others.
constexpr char kPlayerOrg[] = "ORG_PLAYER";

} // namespace

// Every world starts the runtime library's generator (rand()) again from
// the clock, as the program's start does: a location's draws from it follow
// from the moment it was entered.
CWorld::CWorld()
{
    plat::CrtSrand(static_cast<std::uint32_t>(plat::Time()));
}

CWorld::~CWorld()
{
    // The groups point at the current world's records and organisations: a
    // location loaded over this one must not find them left behind.
    if (g_pWorld == this && g_pfnClearGroups) g_pfnClearGroups();
    // The records and (m_Organizations owning them) the organisations go
    // here too, not only by DoneWorld: a world that ends without it (the
    // network game's, and the one in play at the program's end) would leave
    // every one of them allocated and unreachable.
    for (CMech* m : m_Mechs)
        if (m != m_pPlayerMech) delete m;
    // The mech records other than the player's are freed first, then the trade object that
    // CreateEqpTrade made; the player's record is left to its owner.
    delete m_pEqpTrade;
    // The player's three configurations go with the world in play: the
    // next location's world makes them again (a first visit's new game) or
    // reads them with its state or save; one without them does not take
    // over those of the game before (the garage makes the defaults).
    if (g_pWorld == this)
        for (IWorldMechanoid*& config : g_pPlayerConfigs)
        {
            delete config;
            config = nullptr;
        }
}

void CWorld::CreateEqpTrade()
{
    CGuidKey key;
    MakeGuidKey(&key, "IGUID_IEqpTrade");
    // Any object made under that key that is not an IEqpTrade is deleted at once, so m_pEqpTrade
    // stays null rather than pointing at a foreign type.
    IBaseInterface* object = CreateClassInstance(ResolveClassIndex(key));
    m_pEqpTrade = dynamic_cast<IEqpTrade*>(object);
    if (!m_pEqpTrade) delete object;
}

void CWorld::LoadLocationData(CMemStream& stream)
{
    XTRACE("CWorld::LoadLocationData");
    CStreamReader in(stream, "location data");
    // Both tables are emptied before reading, so an empty stream gives a location with no
    // organisation records and no buildings.
    m_OrgData.clear();
    m_nBuildings = 0;
    if (in.Left() == 0) return;
    try
    {
        // Counts are not trusted ahead: reading stops at the first record
        // cut short, keeping the whole ones before it.
        const std::uint32_t orgs = in.U32();
        for (std::uint32_t o = 0; o < orgs; ++o)
        {
            SOrgData d{};
            ReadOrgData(in, d);
            m_OrgData.push_back(d);
        }
        const std::uint32_t buildings = in.U32();
        // Excess records are logged once here, and the loop below still reads them so that the
        // stream ends where its writer left it.
        if (buildings > std::uint32_t(kMaxBuildings))
            g_ErrorLog.LogError("location data: %u buildings, only the first %d are kept", buildings,
                                kMaxBuildings);
        for (std::uint32_t b = 0; b < buildings; ++b)
        {
            SBuildingRecord r{};
            in.Bytes(&r, sizeof r);
            // For example, with 60 records, entries 50 to 59 are read and then dropped.
            if (b >= std::uint32_t(kMaxBuildings)) continue;
            // Forces both names to end within their 32 bytes, whatever the file held.
            r.name[31] = r.owner[31] = 0;
            // The stored 32-bit value cannot be used as an object here, so it is reset to zero.
            r.object = 0;
            m_Buildings[m_nBuildings++] = r;
        }
    }
    catch (const CStreamError& e)
    {
        g_ErrorLog.LogError("%s; %zu organisations and %d buildings kept", e.what(), m_OrgData.size(),
                            m_nBuildings);
    }
}

void CWorld::ReadOrgData(CStreamReader& in, SOrgData& d)
{
    in.U32(); // the version is not checked
    in.Bytes(&d, 256);
    // Only the first 64 bytes are taken from the stream, matching what WriteOrgData fills: the
    // name, counts, shares, sizes, base level and the two flag bytes at offsets 60 and 61; the
    // rest becomes zero.
    std::memset(reinterpret_cast<std::uint8_t*>(&d) + 64, 0, 192);
    d.name[31] = 0;
    // The numbers the organisation and a new game work with: the two
    // shares are fractions of its groups, the rest counts and a level.
    const std::string name = EscapeForLog(d.name);
    // The negated range tests also reject NaN, which fails every comparison.
    for (const float share : d.values)
        if (!(share >= 0.0f && share <= 1.0f))
            in.Fail("organisation '%s': a group share is %g, not a fraction", name.c_str(), double(share));
    if (!(d.baseLevel >= 0.0f && d.baseLevel <= kMaxBaseLevel))
        in.Fail("organisation '%s': base level %g, not 0 to %g", name.c_str(), double(d.baseLevel),
                double(kMaxBaseLevel));
    if (d.mechCount < 0 || d.mechCount > kMaxOrgMechs)
        in.Fail("organisation '%s': %d mechs, at most %d", name.c_str(), d.mechCount, kMaxOrgMechs);
    for (const std::uint32_t size : d.more)
        if (size > std::uint32_t(kMaxOrgMechs))
            in.Fail("organisation '%s': a largest group of %u, at most %d", name.c_str(), size, kMaxOrgMechs);
    // A stored name with one trailing space is cut at index 12, so that later name comparisons
    // against the name without the space can match.
    if (std::strcmp(d.name, "ORG_FIREHALF ") == 0) d.name[12] = 0;
    // The three name lists and their counts are paired by index, so one loop reads trade, default
    // and attack in stream order.
    char(*lists[3])[32] = {d.trade, d.defaults, d.attack};
    std::int32_t* counts[3] = {&d.tradeCount, &d.defaultCount, &d.attackCount};
    for (int l = 0; l < 3; ++l)
    {
        const std::uint32_t n = in.Count(32, "configuration name count");
        // More than 3 would overflow the fixed 3 x 32 arrays, so the record is failed instead.
        if (n > 3) in.Fail("organisation '%s': %u configuration names, at most 3", d.name, n);
        for (std::uint32_t i = 0; i < n; ++i)
        {
            in.Bytes(lists[l][i], 32);
            lists[l][i][31] = 0;
        }
        *counts[l] = std::int32_t(n);
    }
}

void CWorld::WriteOrgData(CMemStream& out, const SOrgData& data)
{
    const std::uint32_t version = kOrgDataVersion;
    out.Write(&version, 4);
    std::uint8_t head[256] = {};
    // Only the first 64 bytes are real data; the rest of the 256-byte head is written as zeros,
    // and ReadOrgData zeroes the same range again on reading.
    std::memcpy(head, &data, 64);
    out.Write(head, 256);
    const char(*lists[3])[32] = {data.trade, data.defaults, data.attack};
    const std::int32_t counts[3] = {data.tradeCount, data.defaultCount, data.attackCount};
    for (int l = 0; l < 3; ++l)
    {
        // Counts are clamped to 0 to 3, so a record whose counts are out of range still writes a
        // form that ReadOrgData accepts.
        const std::uint32_t n = std::uint32_t(std::clamp(counts[l], 0, 3));
        out.Write(&n, 4);
        for (std::uint32_t i = 0; i < n; ++i)
            out.Write(lists[l][i], 32);
    }
}

void CWorld::WriteLocationData(CMemStream& out, const std::vector<SOrgData>& orgs,
                               const std::vector<SBuildingRecord>& buildings)
{
    // The sizes are written as given; nothing here caps the building count at kMaxBuildings, and
    // LoadLocationData drops the excess on reading.
    const std::uint32_t n = std::uint32_t(orgs.size());
    out.Write(&n, 4);
    for (const SOrgData& d : orgs)
        WriteOrgData(out, d);
    const std::uint32_t b = std::uint32_t(buildings.size());
    out.Write(&b, 4);
    for (const SBuildingRecord& r : buildings)
        out.Write(&r, sizeof r);
}

IWorldOrganization* CWorld::FindOrganization(const char* name) const
{
    // The first organisation whose name matches wins; when there is none, the result is null.
    for (const auto& o : m_Organizations)
        if (SameName(o->GetName(), name)) return o.get();
    return nullptr;
}

SBuildingRecord* CWorld::FindBuilding(const char* name)
{
    for (std::int32_t i = 0; i < m_nBuildings; ++i)
        if (SameName(m_Buildings[i].name, name)) return &m_Buildings[i];
    return nullptr;
}

CMech* CWorld::FindMech(const char* s) const
{
    // Id and display name are both tried on each record in table order, so a name equal to another
    // mech's id can return that other mech.
    for (CMech* m : m_Mechs)
        if (SameName(m->m_szId, s) || SameName(m->m_szName, s)) return m;
    return nullptr;
}

CMech* CWorld::FindMechByName(const char* name) const
{
    for (CMech* m : m_Mechs)
        if (SameName(m->m_szName, name)) return m;
    return nullptr;
}

CMech* CWorld::AddMech(const char* id)
{
    // The world owns the new record, and the destructor frees it. Its display name starts out
    // equal to the id.
    auto* m = new CMech;
    CopyName(m->m_szId, id);
    CopyName(m->m_szName, id);
    m_Mechs.push_back(m);
    return m;
}

void CWorld::SetPlayerMech(CPlayerMech* player)
{
    // The old player is taken out only when it sits at entry 0, which keeps every other record
    // where it is.
    if (m_pPlayerMech && !m_Mechs.empty() && m_Mechs[0] == m_pPlayerMech) m_Mechs.erase(m_Mechs.begin());
    m_pPlayerMech = player;
    // A null player leaves the table with no player entry.
    if (player) m_Mechs.insert(m_Mechs.begin(), player);
}

bool CWorld::HasGroupDesc(const char* name) const
{
    return g_MechGroupList.Find(name) != nullptr;
}

void CWorld::GenerateName(char* out)
{
    // Names depend on the location number, which is -1 until it is set.
    m_NameGenerator.Generate(out, m_nLocationNumber);
}

bool CWorld::CaptureBuilding(const char* org, const char* building)
{
    XTRACE("CWorld::CaptureBuilding");
    SBuildingRecord* r = FindBuilding(building);
    if (!r)
    {
        // When the table is full and the building is new, the capture is refused before any mech
        // or organisation is touched.
        if (m_nBuildings == kMaxBuildings)
        {
            g_ErrorLog.LogError("CWorld::CaptureBuilding: no room for building '%s' (%d records)",
                                building ? building : "", kMaxBuildings);
            return false;
        }
        r = &m_Buildings[m_nBuildings++];
        *r = SBuildingRecord{};
    }
    // An existing record only has its owner replaced, so the building keeps its place in the
    // table.
    CopyName(r->name, building);
    CopyName(r->owner, org);
    // The building object is not looked up for the record: its 32-bit field
    // cannot hold a pointer here, and every reader finds the building by name.
    for (CMech* m : m_Mechs)
        if (m->m_bInCluster && SameName(m->m_szBuilding, building) && !SameName(m->m_szOrg, org))
            m->m_bInCluster = 0;
    // Every organisation hears about the capture, the capturer through OnCapture and every other
    // one through OnOtherCapture.
    for (const auto& o : m_Organizations)
        if (SameName(o->GetName(), org))
            o->OnCapture(building);
        else
            o->OnOtherCapture(building);
    return true;
}

void CWorld::RemoveBuildingRecord(std::int32_t index)
{
    // Later records shift down one place each, so table order is kept; the index must be below
    // m_nBuildings.
    for (std::int32_t i = index; i + 1 < m_nBuildings; ++i)
        m_Buildings[i] = m_Buildings[i + 1];
    --m_nBuildings;
}

void CWorld::ReleaseBuilding(const char* building)
{
    // Only the first record with that name is removed.
    for (std::int32_t i = 0; i < m_nBuildings; ++i)
        if (SameName(m_Buildings[i].name, building)) return RemoveBuildingRecord(i);
}

void CWorld::SetMechInBuilding(const char* mechId, const char* building)
{
    CMech* m = FindMech(mechId);
    if (!m) return;
    // Entering a building clears the cluster flag. The organisation refreshes its mech info before
    // it is told where the mech is.
    m->m_bInCluster = 0;
    m->m_bInBuilding = 1;
    CopyName(m->m_szBuilding, building);
    if (IWorldOrganization* o = FindOrganization(m->m_szOrg))
    {
        o->UpdateMechInfo();
        o->OnMechBuilding(m, building);
    }
}

void CWorld::SetMechInCluster(const char* mechId, const char* building)
{
    CMech* m = FindMech(mechId);
    if (!m) return;
    CopyName(m->m_szBuilding, building);
    m->m_bInBuilding = 1;
    m->m_bInCluster = 1;
    if (IWorldOrganization* o = FindOrganization(m->m_szOrg)) o->OnMechCluster(m);
    // Copying into 32 bytes caps the event argument at 31 characters.
    char argument[32];
    CopyName(argument, building);
    if (g_pAppEvent) g_pAppEvent->OnScriptEvent(mechId, "OnClusterMech", argument);
}

void CWorld::MechLeaveCluster(const char* mechId)
{
    CMech* m = FindMech(mechId);
    // A mech outside a cluster leaves the building table untouched.
    if (!m || !m->m_bInCluster) return;
    for (std::int32_t i = 0; i < m_nBuildings; ++i)
        if (SameName(m_Buildings[i].name, m->m_szBuilding))
        {
            // The owning organisation is told while the record still exists. The building's record
            // is then dropped, so after the move the building has no owner.
            if (IWorldOrganization* o = FindOrganization(m->m_szOrg)) o->OnClusterLeft(m->m_szBuilding);
            RemoveBuildingRecord(i);
            break;
        }
    m->m_bInCluster = 0;
}

void CWorld::MechLeaveBuilding(const char* mechId)
{
    CMech* m = FindMech(mechId);
    if (!m) return;
    // The building flag is cleared first, and then any cluster is left with its record removed.
    m->m_bInBuilding = 0;
    MechLeaveCluster(mechId);
}

void CWorld::GetMechInBuilding(const char* building, const char* org, std::vector<std::string>& out) const
{
    out.clear();
    for (const CMech* m : m_Mechs)
    {
        // A record counts only when it is alive, inside this building and in no group.
        if (!m->m_bAlive || !m->m_bInBuilding || m->m_pGroup || !SameName(m->m_szBuilding, building))
            continue;
        // Cluster mechs of the player's organisation or of org are left out here; GetMechInCluster
        // lists those.
        if (m->m_bInCluster &&
            (SameName(m->m_szOrg, kPlayerOrg) || SameName(m->m_szOrg, org)))
            continue;
        out.emplace_back(m->m_szId);
    }
}

void CWorld::GetMechInCluster(const char* building, const char* org, std::vector<std::string>& out) const
{
    out.clear();
    // When the building has no record, org stands in as owner, so both tests below compare against
    // the same name.
    const char* owner = org;
    for (std::int32_t i = 0; i < m_nBuildings; ++i)
        if (SameName(m_Buildings[i].name, building))
        {
            owner = m_Buildings[i].owner;
            break;
        }
    for (const CMech* m : m_Mechs)
        if (m->m_bAlive && m->m_bInBuilding && m->m_bInCluster &&
            (SameName(m->m_szOrg, owner) || SameName(m->m_szOrg, org)) && SameName(m->m_szBuilding, building))
            out.emplace_back(m->m_szId);
}

float CWorld::GetOrgShare(const char* org) const
{
    // With no organisations the result is 0 rather than a division.
    if (m_Organizations.empty()) return 0.0f;
    float p = 0.0f, s = 0.0f;
    for (const auto& o : m_Organizations)
    {
        const SOrgData* d = o->GetData();
        if (d && d->outOfLocation) continue;
        const float power = float(o->GetPower());
        s += power;
        if (SameName(o->GetName(), org)) p += power;
    }
    // The 0.001 keeps the division defined when every power is zero. For example, powers 30 and 70
    // with org holding 30 give 30 / 100.001, about 0.3.
    return p / (0.001f + s);
}

void CWorld::AlertOrganizations(const char* org)
{
    XTRACE("CWorld::AlertOrganizations");
    bool changed = false;
    for (const auto& o : m_Organizations)
    {
        const char* name = o->GetName();
        // The player's organisation and org are never marked.
        if (SameName(name, kPlayerOrg) || SameName(name, org)) continue;
        SOrgData* d = o->GetData();
        if (!d) continue;
        // The event is raised only when at least one organisation was still in the location.
        if (!d->outOfLocation) changed = true;
        d->outOfLocation = 1;
    }
    if (changed && g_pAppEvent) g_pAppEvent->OnCaptureLocation(org, m_szLocationName);
}

void CWorld::OnTryConvict(const char* mechId, const char* org)
{
    XTRACE("CWorld::OnTryConvict");
    CMech* m = FindMech(mechId);
    // Level-0 mechs below generation 4 are never tried.
    if (!m || (m->m_nLevel == 0 && m->m_nGeneration < 4)) return;
    char argument[32];
    CopyName(argument, org);
    if (g_pAppEvent) g_pAppEvent->OnScriptEvent(mechId, "OnTryConvict", argument);
    // OnConviction and ConvictMech follow only when the mech's organisation equals org after the
    // OnTryConvict event.
    if (!SameName(m->m_szOrg, org)) return;
    if (g_pAppEvent)
    {
        g_pAppEvent->OnScriptEvent(mechId, "OnConviction", argument);
        g_pAppEvent->ConvictMech(mechId, org);
    }
    // Beyond kFallShare, for example a share of 0.6, every other organisation is marked out of the
    // location.
    if (GetOrgShare(org) > kFallShare) AlertOrganizations(org);
}

void CWorld::TryConvictInBuilding(CMech* m)
{
    const SBuildingRecord* b = FindBuilding(m->m_szBuilding);
    // Mechs of generation 5 or more, and mechs in a building of their own organisation, are never
    // tried.
    if (!b || m->m_nGeneration >= 5 || SameName(b->owner, m->m_szOrg)) return;
    const bool playerOwns = SameName(b->owner, kPlayerOrg);
    // Buildings the player does not own convict only when g_iDifficulty is above 1.
    if (!playerOwns && g_iDifficulty <= 1) return;
    IWorldOrganization* owner = FindOrganization(b->owner);
    if (!owner) return;
    const SOrgData* d = owner->GetData();
    // An owner that is out of the location, has a nonzero standing or refuses conviction stops the
    // attempt.
    if ((d && (d->outOfLocation || d->standing)) || !owner->CanConvict()) return;
    char ownerName[32];
    // b points into m_Buildings, whose entries shift when a record is removed; the copy keeps the
    // owner's name fixed through the calls that follow.
    CopyName(ownerName, b->owner);
    OnTryConvict(m->m_szId, ownerName);
    if (SameName(m->m_szOrg, ownerName))
    {
        owner->OnConvicted(m);
        // A converted mech waits at most 30 seconds for its comeback; a shorter timer is kept.
        m->m_fComebackTimer = std::min(m->m_fComebackTimer, 30.0f);
    }
}

bool CWorld::CreateM1Group(const char* name, bool mechsOnly)
{
    XTRACE("CWorld::CreateM1Group");
    CMechGroupDesc* desc = g_MechGroupList.Find(name);
    if (!desc) return false;
    if (!mechsOnly)
    {
        if (!g_pfnCreateGroup)
        {
            // Function-local static, so the missing-seam line is logged once per program run, not
            // once per world.
            static bool s_bSaid = false;
            if (!s_bSaid)
                g_ErrorLog.LogError("CWorld::CreateM1Group: no groups here; only the mech records are made");
            s_bSaid = true;
        }
        // These checks only log; the records and the group are still made.
        if (desc->m_nType == 0 && desc->m_nGuardNode == -1)
            g_ErrorLog.LogError("CWorld::CreateM1Group road guard for group %s is empty", desc->m_szName);
        else if (desc->m_nType == 2 && desc->m_RoadSet.empty())
            g_ErrorLog.LogError("CWorld::CreateM1Group road set for group %s is empty", desc->m_szName);
        else if (desc->m_nType != 0 && desc->m_nType != 2 && desc->m_nType != 3)
            g_ErrorLog.LogError("CWorld::CreateM1Group group type %d not supported", desc->m_nType);
    }
    // The members are made once their group is (its own draws come before
    // theirs), or alone without one.
    const auto makeMembers = [this, desc]
    {
        std::vector<CMech*> made;
        for (std::int32_t i = 0; i < desc->m_nMemberCount; ++i)
        {
            auto* m = new CMech;
            if (i == 0)
            {
                // Converts the description's label to upper case in place, so the description
                // itself is changed for later uses.
                for (char* c = desc->m_szLabel; *c; ++c)
                    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
                CopyName(m->m_szId, desc->m_szName);
                CopyName(m->m_szName, desc->m_szLabel);
                m->m_fLevel = float(desc->m_nLevel);
            }
            else
            {
                GenerateName(m->m_szId);
                CopyName(m->m_szName, m->m_szId);
                const float b = float(desc->m_nLevel - 2);
                // x lies from b - 1 to b + 0.9998. With level 3, b is 1 and x stays below 2, so
                // every member gets level 2; with level 5, x is at least 2, so a second draw sets
                // the level.
                const float x = float(g_Random.Next() % 10000) * 0.0002f - 1.0f + b;
                m->m_fLevel = x < 2.0f ? 2.0f : g_Random.Random(2.0f) - 1.0f + b;
            }
            // The whole-number level drops the fraction, so 3.7 becomes 3.
            m->m_nLevel = std::int32_t(m->m_fLevel);
            CopyName(m->m_szOrg, desc->m_szOrgName);
            m_Mechs.push_back(m);
            made.push_back(m);
        }
        return made;
    };
    // The group seam runs makeMembers itself; without it, or with mechsOnly, only the records are
    // made.
    if (!mechsOnly && g_pfnCreateGroup)
        g_pfnCreateGroup(*desc, makeMembers);
    else
        makeMembers();
    return true;
}

CMechGroup2* CWorld::ReanimateM1Mech(CMech* mech)
{
    XTRACE("CWorld::ReanimateM1Mech");
    // Descriptions are looked up by the mech's id, and a null mech is logged with an empty id.
    const CMechGroupDesc* desc = mech ? g_MechGroupList.Find(mech->m_szId) : nullptr;
    if (!desc)
    {
        g_ErrorLog.LogError("CWorld::ReanimateM1Mech M1 Mech '%s' not found", mech ? mech->m_szId : "");
        return nullptr;
    }
    return g_pfnReanimateGroup ? g_pfnReanimateGroup(*desc, mech) : nullptr;
}

void CWorld::CreatePlayerGroup()
{
    XTRACE("CWorld::CreatePlayerGroup");
    if (g_pfnCreatePlayerGroup) g_pfnCreatePlayerGroup(m_pPlayerMech);
}

std::vector<CMech*>& CWorld::GetPendingMechs()
{
    // Function-local static, so the list outlives every CWorld and carries records across a
    // location change.
    static std::vector<CMech*> s_Pending;
    return s_Pending;
}

void CWorld::ExcludeMechanoids()
{
    XTRACE("CWorld::ExcludeMechanoids");
    std::vector<CMech*>& pending = GetPendingMechs();
    // Records still pending from an earlier exclusion were never included:
    // they are the pending list's to free.
    for (CMech* m : pending)
        delete m;
    // Freed pointers are dropped, so no later pass deletes them again.
    pending.clear();
    std::vector<std::string> ids;
    if (g_pfnPlayerMechminds) g_pfnPlayerMechminds(ids);
    for (const std::string& id : ids)
    {
        CMech* m = FindMech(id.c_str());
        // Never the player's own record, whatever its generation: the world
        // and the game keep pointers to it, which would dangle.
        if (!m || m->m_nGeneration < 5 || m == m_pPlayerMech)
        {
            g_ErrorLog.LogError("CWorld::ExcludeMechanoids Mech '%s' not found or low generation",
                                id.c_str());
            continue;
        }
        // The building and dead flags are reset, so the mech re-enters the next world outside any
        // building and not dead.
        m->m_bInBuilding = 0;
        m->m_bDead = 0;
        pending.push_back(m);
        // Once erased here, the record is owned by the pending list alone, so the world's
        // destructor does not free it.
        m_Mechs.erase(std::find(m_Mechs.begin(), m_Mechs.end(), m));
    }
}

void CWorld::IncludeMechanoids()
{
    XTRACE("CWorld::IncludeMechanoids");
    std::vector<CMech*>& pending = GetPendingMechs();
    for (CMech* m : pending)
    {
        // Each record is appended after the new world's own records and logged as it goes.
        g_ErrorLog.LogError("Include mech '%s' in World", m->m_szId);
        m_Mechs.push_back(m);
    }
    // Clearing hands ownership back to the world, so the next ExcludeMechanoids does not delete
    // these records.
    pending.clear();
}

// The world's records of a saved game (CWorld::SaveGame and LoadGame) and
// the saved-game files they go into.
#include "world/World.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileArchive.h"
#include "foundation/FileReplace.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "platform/File.h"
#include "world/Trade.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/WorldSave.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

namespace
{
constexpr std::uint32_t kStreamStart = 50000;

CGuidKey Key(const char* name)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}

// Writes one record from the stream's bytes; false when the archive failed.
bool Store(IArchive* archive, const char* name, const CMemStream& stream)
{
    if (archive->WriteRecord(Key(name), stream)) return true;
    g_ErrorLog.LogError("CWorld::SaveGame: record '%s' could not be written", name);
    return false;
}

void Put32(CMemStream& s, std::uint32_t v)
{
    s.Write(&v, 4);
}

// The guns of a mechanoid's glider unloaded into its stock for the
// object's life, loaded again at its end whatever happens between.
class CGunsUnloaded
{
public:
    explicit CGunsUnloaded(IWorldMechanoid* mechanoid)
        : m_pMechanoid(mechanoid && mechanoid->UpdateGliderAmmo(false) ? mechanoid : nullptr)
    {
    }
    ~CGunsUnloaded()
    {
        if (m_pMechanoid) m_pMechanoid->UpdateGliderAmmo(true);
    }
    CGunsUnloaded(const CGunsUnloaded&) = delete;
    CGunsUnloaded& operator=(const CGunsUnloaded&) = delete;

private:
    IWorldMechanoid* m_pMechanoid;
};

// The record's stream, or false when the archive does not hold it.
bool Fetch(IArchive* archive, const char* name, CMemStream& stream)
{
    if (!archive->HasRecord(Key(name))) return false;
    if (archive->ReadRecord(Key(name), stream)) return true;
    g_ErrorLog.LogError("CWorld::LoadGame: record '%s' could not be read from the archive", name);
    return false;
}

// Runs read over the record and checks that it ended where its writer did.
// A damaged record's name and reason go into refused (the first one's
// only) or, without it, into a line; the load goes on with the next record
// either way. False when the record was damaged.
template <class F> bool ReadRecord(IArchive* archive, std::string* refused, const char* name, F&& read)
{
    CMemStream stream;
    if (!Fetch(archive, name, stream)) return true;
    try
    {
        read(stream);
        CStreamReader(stream, name).End();
        return true;
    }
    catch (const std::runtime_error& e)
    {
        if (!refused)
            g_ErrorLog.LogError("CWorld::LoadGame: record '%s': %s; the rest of it is not read", name,
                                e.what());
        else if (refused->empty())
            *refused = std::string("record '") + name + "': " + e.what();
        return false;
    }
}

} // namespace

bool CWorld::SaveGame(IArchive* archive)
{
    XTRACE("CWorld::SaveGame");
    CMemStream s;
    s.Allocate(kStreamStart);
    bool ok = true;

    // Every pilot's launchers hand their rockets and bombs to the stock
    // while the record is written, and take them back afterwards: the
    // record keeps the stock, not the guns, and a pilot loaded again (a
    // saved game, a location come back to) would have lost them.
    Put32(s, std::uint32_t(m_Mechs.size()));
    for (CMech* m : m_Mechs)
    {
        CGunsUnloaded unloaded(m->m_pMechanoid);
        m->SaveToStream(s);
    }
    ok = Store(archive, "MECH", s) && ok;

    // Without the groups' maker the world has no groups: the record is empty.
    s.m_nPosition = 0;
    if (g_pfnSaveGroups) g_pfnSaveGroups(s);
    ok = Store(archive, "GROUPS", s) && ok;

    s.m_nPosition = 0;
    Put32(s, std::uint32_t(m_OrgData.size()));
    for (const SOrgData& d : m_OrgData)
        WriteOrgData(s, d);
    ok = Store(archive, "ORGDATA", s) && ok;

    s.m_nPosition = 0;
    Put32(s, std::uint32_t(m_nBuildings));
    for (std::int32_t i = 0; i < m_nBuildings; ++i)
    {
        SBuildingRecord r = m_Buildings[i];
        r.object = 0;
        s.Write(&r, sizeof r);
    }
    ok = Store(archive, "BUILDS", s) && ok;

    s.m_nPosition = 0;
    Put32(s, std::uint32_t(m_Organizations.size()));
    for (const auto& org : m_Organizations)
        org->SaveToStream(s);
    ok = Store(archive, "ORGS", s) && ok;

    s.m_nPosition = 0;
    if (g_pTrade) g_pTrade->SaveToStream(s);
    ok = Store(archive, "TRADE", s) && ok;

    s.m_nPosition = 0;
    if (m_pEqpTrade)
    {
        XTRACE("TradeEqp");
        m_pEqpTrade->SaveToStream(s);
    }
    ok = Store(archive, "TRADEEQP", s) && ok;

    s.m_nPosition = 0;
    g_ObjectList.SaveGame(s);
    ok = Store(archive, "OBJECTS", s) && ok;

    s.m_nPosition = 0;
    s.Write(g_GameState.bytes, sizeof g_GameState.bytes);
    ok = Store(archive, "MMS_STATE", s) && ok;

    if (g_pPlayerConfigs[0] && g_pPlayerConfigs[1] && g_pPlayerConfigs[2])
    {
        s.m_nPosition = 0;
        for (IWorldMechanoid* m : g_pPlayerConfigs)
            m->SaveToStream(s);
        ok = Store(archive, "MMS_C_CONFIG", s) && ok;
    }

    s.m_nPosition = 0;
    s.Write(&m_fTime, 4);
    ok = Store(archive, "MMS_WORLD_DATA", s) && ok;
    return ok;
}

bool CWorld::LoadGame(IArchive* archive, std::string* refused)
{
    XTRACE("CWorld::LoadGame");
    bool ok = true;
    ok &= ReadRecord(archive, refused, "MECH", [&](CMemStream& s) { LoadMechs(s); });

    ok &= ReadRecord(archive, refused, "ORGDATA",
                     [&](CMemStream& s)
                     {
                         CStreamReader in(s, "ORGDATA");
                         const std::uint32_t n = in.U32();
                         // Records the world has no place for are read past; a
                         // damaged record keeps the ones before it.
                         for (std::uint32_t i = 0; i < n; ++i)
                         {
                             SOrgData d{};
                             ReadOrgData(in, d);
                             if (i < m_OrgData.size()) m_OrgData[i] = d;
                         }
                         // Said once the record has read whole: a damaged one
                         // gets the refusal's line alone.
                         in.End();
                         if (n != m_OrgData.size())
                             g_ErrorLog.LogError(
                                 "CWorld::LoadGame LocData count does not the same: record 'ORGDATA' holds %u "
                                 "organisation records and the location has %zu; the first %zu are read",
                                 n, m_OrgData.size(), std::min<std::size_t>(n, m_OrgData.size()));
                     });

    ok &= ReadRecord(archive, refused, "BUILDS",
                     [&](CMemStream& s)
                     {
                         CStreamReader in(s, "BUILDS");
                         const std::uint32_t n = in.Count(sizeof(SBuildingRecord), "building count");
                         if (n > std::uint32_t(kMaxBuildings))
                             in.Fail("%u buildings, at most %d", n, kMaxBuildings);
                         SBuildingRecord records[kMaxBuildings] = {};
                         in.Bytes(records, n * sizeof(SBuildingRecord));
                         m_nBuildings = 0;
                         for (std::uint32_t i = 0; i < n; ++i)
                         {
                             SBuildingRecord r = records[i];
                             r.name[31] = r.owner[31] = 0;
                             // A building the location no longer has is dropped.
                             if (!r.name[0] || !g_ObjectList.FindByGameId(r.name, OBJ_BUILDING)) continue;
                             r.object = 0;
                             m_Buildings[m_nBuildings++] = r;
                         }
                     });

    ok &= ReadRecord(archive, refused, "ORGS",
                     [&](CMemStream& s)
                     {
                         CStreamReader in(s, "ORGS");
                         const std::uint32_t n = in.U32();
                         // A save with fewer organisations leaves the rest as they are.
                         for (std::size_t i = 0; i < m_Organizations.size() && i < n; ++i)
                             m_Organizations[i]->LoadFromStream(s);
                         // Those the world lacks (their line below) stay unread.
                         if (n > m_Organizations.size()) s.m_nPosition = s.m_nCapacity;
                         in.End();
                         if (n != m_Organizations.size())
                             g_ErrorLog.LogError(
                                 "CWorld::LoadGame org count does not the same: record 'ORGS' holds %u "
                                 "organisations and the world has %zu; the first %zu are read",
                                 n, m_Organizations.size(), std::min<std::size_t>(n, m_Organizations.size()));
                     });

    // After the mech records and the organisations the groups name. An
    // empty record (a world saved without groups) leaves the groups as
    // they are.
    ok &= ReadRecord(archive, refused, "GROUPS",
                     [&](CMemStream& s)
                     {
                         if (g_pfnLoadGroups && s.m_nCapacity > 0) g_pfnLoadGroups(s);
                     });
    ok &= ReadRecord(archive, refused, "TRADE",
                     [&](CMemStream& s)
                     {
                         if (g_pTrade) g_pTrade->LoadFromStream(s);
                     });
    ok &= ReadRecord(archive, refused, "TRADEEQP",
                     [&](CMemStream& s)
                     {
                         XTRACE("TradeEqp");
                         if (m_pEqpTrade) m_pEqpTrade->LoadFromStream(s);
                     });
    // The building records are bound to the location's objects above; the
    // saved objects come only now.
    ok &= ReadRecord(archive, refused, "OBJECTS", [&](CMemStream& s) { g_ObjectList.LoadGame(s); });

    ok &= ReadRecord(archive, refused, "MMS_STATE",
                     [&](CMemStream& s)
                     {
                         CStreamReader in(s, "MMS_STATE");
                         std::uint8_t state[sizeof g_GameState.bytes];
                         in.Bytes(state, sizeof state);
                         std::memcpy(g_GameState.bytes, state, sizeof state);
                     });

    ok &= ReadRecord(archive, refused, "MMS_C_CONFIG",
                     [&](CMemStream& s)
                     {
                         if (!g_pfnCreateWorldMechanoid) throw CStreamError("no mechanoid can be made");
                         std::unique_ptr<IWorldMechanoid> made[3];
                         for (auto& m : made)
                         {
                             m.reset(g_pfnCreateWorldMechanoid());
                             if (!m) throw CStreamError("no mechanoid can be made");
                             m->LoadFromStream(s);
                         }
                         for (int i = 0; i < 3; ++i)
                         {
                             delete g_pPlayerConfigs[i];
                             g_pPlayerConfigs[i] = made[i].release();
                         }
                     });

    ok &= ReadRecord(archive, refused, "MMS_WORLD_DATA",
                     [&](CMemStream& s)
                     {
                         CStreamReader in(s, "MMS_WORLD_DATA");
                         m_fTime = in.F32("world clock");
                     });
    return ok;
}

void CWorld::ReadScratchMechs(CMemStream& s, bool playerFirst)
{
    CStreamReader in(s, "MECH");
    const std::uint32_t n = in.Count(1, "mech count");
    std::vector<std::unique_ptr<CMech>> scratch;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        if (i == 0 && playerFirst)
            scratch.emplace_back(new CPlayerMech);
        else
            scratch.emplace_back(new CMech);
        scratch.back()->LoadFromStream(s);
    }
}

std::string CWorld::CheckGame(IArchive* archive)
{
    XTRACE("CWorld::CheckGame");
    std::string refused;
    ReadRecord(archive, &refused, "MECH",
               [](CMemStream& s)
               {
                   // The world the save is read into decides the form of
                   // entry 0: either form that reads the record whole will do.
                   try
                   {
                       ReadScratchMechs(s, true);
                       CStreamReader(s, "MECH").End();
                   }
                   catch (const std::runtime_error&)
                   {
                       s.m_nPosition = 0;
                       try
                       {
                           ReadScratchMechs(s, false);
                           CStreamReader(s, "MECH").End();
                       }
                       catch (const std::runtime_error&)
                       {
                           // The player's form says why.
                           s.m_nPosition = 0;
                           ReadScratchMechs(s, true);
                       }
                   }
               });
    ReadRecord(archive, &refused, "ORGDATA",
               [](CMemStream& s)
               {
                   CStreamReader in(s, "ORGDATA");
                   const std::uint32_t n = in.U32();
                   for (std::uint32_t i = 0; i < n; ++i)
                   {
                       SOrgData d{};
                       ReadOrgData(in, d);
                   }
               });
    ReadRecord(archive, &refused, "BUILDS",
               [](CMemStream& s)
               {
                   CStreamReader in(s, "BUILDS");
                   const std::uint32_t n = in.Count(sizeof(SBuildingRecord), "building count");
                   if (n > std::uint32_t(kMaxBuildings)) in.Fail("%u buildings, at most %d", n, kMaxBuildings);
                   SBuildingRecord records[kMaxBuildings] = {};
                   in.Bytes(records, n * sizeof(SBuildingRecord));
               });
    ReadRecord(archive, &refused, "MMS_STATE",
               [](CMemStream& s)
               {
                   CStreamReader in(s, "MMS_STATE");
                   std::uint8_t state[sizeof g_GameState.bytes];
                   in.Bytes(state, sizeof state);
               });
    ReadRecord(archive, &refused, "MMS_C_CONFIG",
               [](CMemStream& s)
               {
                   if (!g_pfnCreateWorldMechanoid) throw CStreamError("no mechanoid can be made");
                   for (int i = 0; i < 3; ++i)
                   {
                       std::unique_ptr<IWorldMechanoid> made(g_pfnCreateWorldMechanoid());
                       if (!made) throw CStreamError("no mechanoid can be made");
                       made->LoadFromStream(s);
                   }
               });
    ReadRecord(archive, &refused, "MMS_WORLD_DATA",
               [](CMemStream& s)
               {
                   CStreamReader in(s, "MMS_WORLD_DATA");
                   in.F32("world clock");
               });
    return refused;
}

void CWorld::LoadMechs(CMemStream& s)
{
    // A first pass into scratch records: a damaged record changes nothing.
    ReadScratchMechs(s, m_pPlayerMech != nullptr);
    s.m_nPosition = 0;
    CStreamReader in(s, "MECH");
    const std::uint32_t n = in.U32();
    DropMechRecords();
    for (std::uint32_t i = 0; i < n; ++i)
    {
        CMech* m = i == 0 && m_pPlayerMech ? m_pPlayerMech : new CMech;
        m_Mechs.push_back(m);
        m->LoadFromStream(s);
    }
    // The player's record stays entry 0 even after an empty table.
    if (m_pPlayerMech && m_Mechs.empty()) m_Mechs.push_back(m_pPlayerMech);
    // The player's group stays at the head of the list until the saved
    // groups (when the save has them) replace it.
    if (g_pfnCreatePlayerGroup) g_pfnCreatePlayerGroup(m_pPlayerMech);
}

void CWorld::DropMechRecords()
{
    // The old records go (the player's stays: it is not the world's), and
    // nothing may keep pointing at them: the groups go first.
    if (g_pfnClearGroups) g_pfnClearGroups();
    for (CMech* m : m_Mechs)
    {
        if (m == m_pPlayerMech) continue;
        // A machine flown by an old record (one the location made before a
        // saved game is read over it) leaves with its record: a live one
        // would run on a deleted mechanoid.
        if (m->m_pObject) g_ObjectList.DeleteObject(m->m_pObject);
        delete m;
    }
    m_Mechs.clear();
    for (int i = 0; i < g_ObjectList.m_nSensors; ++i)
        g_ObjectList.m_pSensorMechs[i] = nullptr;
}

// --- saved-game files --------------------------------------------------------

bool SaveWorldFile(CWorld& world, const char* path)
{
    XTRACE("SaveWorldFile");
    const std::string temp = TempFileFor(path);
    FileArchive archive;
    bool ok = archive.Create(temp.c_str());
    ok = ok && world.SaveGame(&archive);
    // The close flushes the file: a full disk may only show here.
    if (archive.m_pFile) ok = archive.m_pFile->Close() && ok;
    archive.Close();
    if (!ok)
    {
        g_ErrorLog.LogError("Saved game '%s' could not be written; the previous save is kept", path);
        plat::DeleteFile(temp.c_str());
        return false;
    }
    if (!CommitTempFile(temp, path))
    {
        g_ErrorLog.LogError("Saved game '%s' could not replace the previous save", path);
        return false;
    }
    return true;
}

bool LoadWorldFile(CWorld& world, const char* path)
{
    XTRACE("LoadWorldFile");
    FileArchive archive;
    if (!archive.Open(path))
    {
        g_ErrorLog.LogError("Saved game '%s' could not be opened", path);
        return false;
    }
    const bool read = world.LoadGame(&archive);
    archive.Close();
    return read;
}

// The object list's saved state (the OBJECTS record of a saved game) and
// the network time-out.
#include "world/ObjectList.h"

#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"
#include "foundation/FrameTimer.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/StreamReader.h"
#include "world/ObjectScene.h"
#include "world/StoneObject.h"
#include "world/TheThing.h"
#include "world/TypeManagers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr std::uint32_t kHeaderSize = 40;
constexpr double kNetTimeOut = 2.0;

// A new object of a kind a saved game may hold that the location does not
// make again, or null.
CMMObject* MakeSaved(std::int32_t type)
{
    switch (type)
    {
    case OBJ_STONE:
        return new CStoneObject;
    case OBJ_THING:
        return new CTheThing;
    default:
        return g_UnitKinds.makeSaved ? g_UnitKinds.makeSaved(type) : nullptr;
    }
}
} // namespace

void CObjectList::SaveGame(CMemStream& stream)
{
    XTRACE("CObjectList::SaveGame");
    const std::uint32_t countAt = stream.m_nPosition;
    std::int32_t count = 0;
    stream.Write(&count, 4);
    for (CMMObject* o : m_Objects)
    {
        if (!o->m_bSave || !o->m_bAlive) continue;
        char id[32] = {};
        CopyName(id, o->m_szGameId);
        stream.Write(id, sizeof id);
        stream.Write(&o->m_nType, 4);
        stream.Write(&o->m_nObjectNumber, 4);
        o->SaveGame(stream);
        ++count;
    }
    std::memcpy(stream.m_pData + countAt, &count, 4);
    for (int i = 0; i < m_nSensors; ++i)
    {
        GetSensor(i)->cachedMech = 0;
        m_pSensorMechs[i] = nullptr;
    }
    stream.Write(&m_nSensors, 4);
    stream.Write(m_pSensors, std::uint32_t(m_nSensors) * kSensorRecordSize);
}

void CObjectList::LoadGame(CMemStream& stream)
{
    XTRACE("CObjectList::LoadGame");
    CStreamReader r(stream, "OBJECTS");
    const std::uint32_t n = r.U32();
    // Every record has at least its header.
    if (std::uint64_t(n) * kHeaderSize > r.Left())
        r.Fail("object count %u needs more bytes than the %u left", n, r.Left());
    // The objects read before a damaged record are made whole all the same
    // (the caller refuses the record and puts the world back as it was).
    std::string damage;
    // The objects the records were read into.
    std::unordered_set<const CMMObject*> read;
    for (std::uint32_t i = 0; i < n && damage.empty(); ++i)
    {
        char id[33] = {};
        std::int32_t type = 0, number = 0;
        CMMObject* made = nullptr;
        const auto which = [&]
        {
            return "object " + std::to_string(i) + " of " + std::to_string(n) + " (type " + std::to_string(type) +
                   ", game id \"" + EscapeForLog(id) + "\")";
        };
        try
        {
            r.Bytes(id, 32);
            type = r.I32();
            number = r.I32();
            CMMObject* found = id[0] ? FindByGameId(id, type) : nullptr;
            if (found)
            {
                // The object stands in the cells where the location put
                // it; the stored state may have it elsewhere.
                const CVector before = found->GetPosition();
                found->LoadGame(stream);
                read.insert(found);
                const CVector after = found->GetPosition();
                if (g_pObjectCells && (before.x != after.x || before.y != after.y || before.z != after.z))
                    g_pObjectCells->MoveCellObject(before, after, found);
                continue;
            }
            made = MakeSaved(type);
            if (!made)
            {
                // Records carry no length: nothing after this one can be
                // found (read on, its body would be taken for the next
                // records), so the objects stop here, and the caller's line
                // refusing the record follows this one.
                g_ErrorLog.LogError("CObjectList::LoadGame object type '%d' game id '%s' error", type, id);
                damage = which() + " is of no type the game makes";
                break;
            }
            made->LoadGame(stream);
            if (type == OBJ_GATHERER)
            {
                // A gatherer without a game id (its home has none) is made
                // again by its building when the location is entered: its
                // record is read past, and the rest of the save still reads.
                delete made;
                made = nullptr;
                g_ErrorLog.LogError("CObjectList::LoadGame object type '%d' game id '%s' error", type,
                                    EscapeForLog(id).c_str());
                continue;
            }
            if (type == OBJ_STONE && !made->m_pType)
            {
                // A stone whose type the location no longer has.
                delete made;
                continue;
            }
            CopyName(made->m_szGameId, id);
            made->m_nObjectNumber = number;
            AddObject(made);
            read.insert(made);
        }
        catch (const std::runtime_error& e)
        {
            delete made;
            damage = which() + ": " + e.what();
        }
    }
    // Every thing that lay in the world when the game was saved has its
    // record, and the records make again what the location does not. A
    // living thing the save would have written but no record was read
    // into (one the location puts in place each time it is entered, or
    // one dropped after the save) had been picked up, had expired or been
    // shot before the save, or would lie in the world twice (an unnamed
    // one comes back from its record as a new object): it goes now, before
    // anything finds it. After a damaged record nothing tells what the
    // rest of the save held, and the caller refuses the load anyway.
    if (damage.empty())
    {
        std::vector<CMMObject*> gone;
        for (CMMObject* o : m_Objects)
            if (o->m_nType == OBJ_THING && o->m_bSave && o->m_bAlive && !read.count(o)) gone.push_back(o);
        for (CMMObject* o : gone)
            Destroy(o);
    }
    for (CMMObject* o : m_Objects)
        o->LoadInit();
    if (!damage.empty()) throw CStreamError(damage);

    const std::uint32_t m = r.Count(kSensorRecordSize, "sensor count");
    // Capacity and count both m (the next sensor grows an empty array).
    const std::int32_t capacity = std::int32_t(m);
    auto records = std::make_unique<std::uint8_t[]>(std::size_t(capacity) * kSensorRecordSize);
    r.Bytes(records.get(), m * kSensorRecordSize);
    delete[] m_pSensors;
    delete[] m_pSensorMechs;
    m_pSensors = records.release();
    m_pSensorMechs = new CMech*[std::size_t(capacity)]();
    m_nSensorCapacity = capacity;
    m_nSensors = std::int32_t(m);
    // Resolved again on the next sensor check.
    for (std::uint32_t i = 0; i < m; ++i)
        GetSensor(int(i))->cachedMech = 0;
}

void CObjectList::CheckNetDead()
{
    try
    {
        const double now = g_FrameTimer.GetElapsed();
        for (CMMObject* o : m_NetObjects)
        {
            if (o->m_bLocal) continue;
            if (o->m_bAlive && o->m_dLastNetUpdate >= now - kNetTimeOut) continue;
            // A dead one was queued when it died (or is no queued kind):
            // queued again it would be announced twice.
            if (o->m_bQueueOnDelete && o->m_bAlive) DeleteObject(o);
            o->m_bAlive = 0;
            return;
        }
    }
    catch (...)
    {
        g_ErrorLog.AppendTrace("CObjectList::CheckNetDead");
        throw;
    }
}

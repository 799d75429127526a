/*
 * Builds the global managers for stones, helpers, boundary posts, lights and anomaly zones, and
 * creates their objects from a location file. Each manager's Init first runs DefaultManager::Init,
 * then sizes its per-type table, and then resolves each type's model and sound names through
 * ReadTypeHeaders. Loading must come after Init, because FindName and GetType depend on those
 * tables. LoadObjectsFrom reads a block of fixed-size placement records from the current pak
 * stream, mostly through ReadBlock, which checks the count and the placements. It then hands each
 * record to CreateObject, which adds the object to g_ObjectList, or to AddSysObject. Boundary
 * posts use their own variable-length entries and are linked by object number only after the whole
 * block is read.
 */
#include "world/ObjectManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/PakFileSystem.h"
#include "foundation/ResourceDB.h"
#include "graphics/ModelManager.h"
#include "sound/SoundManager.h"
#include "world/AnomalZoneObject.h"
#include "world/BoundObject.h"
#include "world/LightObject.h"
#include "world/ObjectList.h"
#include "world/StoneObject.h"
#include "world/SysObject.h"
#include "world/TypeManagers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Besides stones, this manager also takes records that another kind's block holds but only the
// stone section names (see LoadObjectsFrom).
CMMObjectManager g_StoneManager;
CHelperManager g_HelperManager;
CBoundaryManager g_BoundaryManager;
LightManager g_LightManager;
CAnomalZoneManager g_AnomalZoneManager;

namespace
{

// When empty, error messages name the stream's own entry instead.
std::string s_ObjectsFileName;

// The all-zero record GetType(-1) gives every kind.
const SHelperType s_DefaultType{};

// The record names are 32-character fields, not always terminated.
std::string Name32(const char* name)
{
    // strnlen stops at 32 bytes, so an unterminated field never reads past its end.
    return std::string(name, strnlen(name, 32));
}

// Holds a method name for the error trace; Rethrow must only be called inside a catch handler,
// because a bare throw with no active exception calls std::terminate.
class CLoadTrace
{
public:
    explicit CLoadTrace(const char* name) : m_name(name) {}
    [[noreturn]] void Rethrow() const
    {
        g_ErrorLog.AppendTrace(m_name);
        throw;
    }

private:
    const char* m_name;
};

} // namespace

// Only ASCII a to z are changed; bytes above 127 are left as they are. It stops at the first zero
// or after 32 bytes, so the field need not be terminated.
void UpperCaseAscii(char name[32])
{
    for (int i = 0; i < 32 && name[i]; ++i)
        if (name[i] >= 'a' && name[i] <= 'z') name[i] = char(name[i] - 'a' + 'A');
}

void CMMObjectManager::SetObjectsFileName(const char* name)
{
    // A null name is taken as empty, which brings back the stream-name fallback.
    s_ObjectsFileName = name ? name : "";
}

const char* CMMObjectManager::GetFileName(const CPakStream& stream)
{
    // The pointer stays valid only until the next SetObjectsFileName call.
    return s_ObjectsFileName.empty() ? stream.GetEntryName() : s_ObjectsFileName.c_str();
}

// --- CBaseObjectManager ------------------------------------------------------

bool CBaseObjectManager::Init(const char* section)
{
    // The headers are read even when the base Init reports failure; its result is simply passed
    // on.
    const bool ok = DefaultManager::Init(section);
    ReadTypeHeaders();
    return ok;
}

// The base kind makes no objects; the kinds below override this.
CMMObject* CBaseObjectManager::CreateObject(const char*, const CMatrix*, const char*)
{
    return nullptr;
}

void CBaseObjectManager::ReadTypeHeaders()
{
    // An index for which GetTypeHeader gives null has no header storage and is skipped.
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SObjectTypeHeader* h = GetTypeHeader(i);
        if (!h) continue;
        const char* name = GetName(i);
        g_ResourceDB.GetStringField(name, "Model", h->Model, sizeof h->Model);
        g_ResourceDB.GetStringField(name, "ModelAlpha", h->ModelAlpha, sizeof h->ModelAlpha);
        g_ResourceDB.GetStringField(name, "SOUND", h->SOUND, sizeof h->SOUND);
        // Every name is looked up before SetId is called on its field; -1 stands in when the model
        // or sound manager does not exist.
        const std::int32_t model = g_pModelManager ? g_pModelManager->FindName(h->Model) : -1;
        const std::int32_t alpha = g_pModelManager ? g_pModelManager->FindName(h->ModelAlpha) : -1;
        const std::int32_t sound = g_pSoundManager ? g_pSoundManager->FindName(h->SOUND) : -1;
        SObjectTypeHeader::SetId(h->Model, model);
        SObjectTypeHeader::SetId(h->ModelAlpha, alpha);
        SObjectTypeHeader::SetId(h->SOUND, sound);
    }
}

// --- CMMObjectManager (stones) -----------------------------------------------

bool CMMObjectManager::Init(const char* section)
{
    const bool ok = DefaultManager::Init(section);
    // The table must be sized before ReadTypeHeaders, because GetTypeHeader indexes into it and
    // gives null for a missing slot.
    m_Types.assign(std::size_t(m_nCount), SStoneType{});
    m_nTypeCount = m_nCount;
    ReadTypeHeaders();
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        // Only the value 1 counts as set; 2 or -1 read as false.
        m_Types[std::size_t(i)].m_bFly = g_ResourceDB.GetIntegerField(name, "Fly", 0) == 1;
        m_Types[std::size_t(i)].m_bNoMapColor = g_ResourceDB.GetIntegerField(name, "NOMAPCOLOR", 0) == 1;
    }
    return ok;
}

SObjectTypeHeader* CMMObjectManager::GetTypeHeader(std::int32_t index)
{
    return index >= 0 && index < std::int32_t(m_Types.size()) ? &m_Types[std::size_t(index)] : nullptr;
}

const void* CMMObjectManager::GetType(std::int32_t index) const
{
    // -1 gives the shared all-zero record; any other index outside the table gives null.
    if (index == -1) return &s_DefaultType;
    return index >= 0 && index < std::int32_t(m_Types.size()) ? &m_Types[std::size_t(index)] : nullptr;
}

CMMObject* CMMObjectManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    // snprintf cuts the id to the field and terminates it; with a null id the field is left as the
    // constructor made it.
    auto* stone = new CStoneObject;
    if (gameId) std::snprintf(stone->m_szGameId, sizeof stone->m_szGameId, "%s", gameId);
    // The placement is dereferenced, so callers must pass a non-null matrix.
    stone->Init(*placement, typeName);
    g_ObjectList.AddObject(stone);
    return stone;
}

std::vector<SLocObjectRecord> CMMObjectManager::ReadBlock(CPakStream& stream)
{
    // The block's start offset is kept only so that every message can name it.
    const std::uint32_t start = stream.Tell();
    SLocObjectBlockHeader header{};
    if (stream.ReadBytes(&header, sizeof header) != sizeof header)
    {
        g_ErrorLog.LogError("%s: objects block of type %d at offset %u: header cut short",
                            GetFileName(stream), m_nObjectType, start);
        return {};
    }
    const std::uint32_t length = stream.GetLength();
    const std::uint32_t left = length > stream.Tell() ? length - stream.Tell() : 0;
    // Widened to 64 bits so that a negative count and the product with the record size compare
    // without wrapping.
    std::int64_t n = header.count;
    // A count the file cannot hold would have the loader allocate and read
    // past the end; the complete records that are there are still loaded.
    if (n < 0 || std::uint64_t(n) * kRecordSize > left)
    {
        g_ErrorLog.LogError(
            "%s: objects block of type %d at offset %u: %d records of 128 bytes, %u bytes left",
            GetFileName(stream), m_nObjectType, start, header.count, left);
        // For example, a header that claims 10 records with 300 bytes left needs 1280 bytes, so n
        // becomes 300/128 = 2 and those two records are loaded.
        n = n < 0 ? 0 : left / kRecordSize;
    }
    std::vector<SLocObjectRecord> records(static_cast<std::size_t>(n));
    // The n > 0 guard keeps ReadBytes from being called with an empty vector's data.
    if (n > 0) stream.ReadBytes(records.data(), std::uint32_t(n) * kRecordSize);
    // The bytes of a record cut short cannot be told from the sections and
    // blocks that should follow: nothing is read after them.
    if (n != header.count) stream.Seek(0, SEEK_END);
    // The loop walks backwards, so an erase never shifts records not yet checked, and the logged
    // index is still the record's place in the block.
    for (std::size_t i = records.size(); i-- > 0;)
    {
        if (IsRecordPlacementUsable(records[i])) continue;
        g_ErrorLog.LogError("%s: objects block of type %d at offset %u, record %d: placement out of range",
                            GetFileName(stream), m_nObjectType, start, int(i));
        records.erase(records.begin() + std::ptrdiff_t(i));
    }
    return records;
}

void CMMObjectManager::LoadObjects()
{
    // Reads from wherever the current pak stream stands.
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
}

void CMMObjectManager::LoadObjectsFrom(CPakStream& stream)
{
    // The trace is made outside the try so that the handler can use it.
    CLoadTrace trace("CMMObjectManager::LoadObjects");
    try
    {
        for (SLocObjectRecord& r : ReadBlock(stream))
        {
            const CMatrix m = GetRecordMatrix(r);
            const std::string type = Name32(r.typeName);
            // A record whose type neither this manager nor the stone manager knows is dropped
            // without a message.
            if (FindName(type.c_str()) >= 0)
            {
                UpperCaseAscii(r.gameId);
                // The temporary string lives until the end of the full expression, so its c_str
                // stays valid for the whole CreateObject call.
                CreateObject(type.c_str(), &m, Name32(r.gameId).c_str());
            }
            else if (this != &g_StoneManager && g_StoneManager.FindName(type.c_str()) >= 0)
            {
                // A record that only the stone section knows is still a stone.
                UpperCaseAscii(r.gameId);
                // The this != &g_StoneManager test keeps the stone manager from retrying a name it
                // has just failed to find.
                g_StoneManager.CreateObject(type.c_str(), &m, Name32(r.gameId).c_str());
            }
        }
    }
    catch (...)
    {
        trace.Rethrow();
    }
}

void CMMObjectManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    const auto* t = static_cast<const SStoneType*>(GetType(index));
    // The t check covers indices that give null; index >= 0 also makes the -1 default record read
    // as unset.
    const bool fly = t && index >= 0 && t->m_bFly;
    const bool noColor = t && index >= 0 && t->m_bNoMapColor;
    // "Летающий=" and "НеМеняетЦвет=" in code page 1251.
    std::snprintf(
        out, size,
        "\xcb\xe5\xf2\xe0\xfe\xf9\xe8\xe9=%c\r\n\xcd\xe5\xcc\xe5\xed\xff\xe5\xf2\xd6\xe2\xe5\xf2=%c\r\n",
        fly ? '1' : '0', noColor ? '1' : '0');
}

void CMMObjectManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    // The uppercase pass below changes only ASCII letters, so these keys still compare byte for
    // byte with what the caller sent.
    static const char kFly[] = "\xcb\xe5\xf2\xe0\xfe\xf9\xe8\xe9";
    static const char kNoColor[] = "\xcd\xe5\xcc\xe5\xed\xff\xe5\xf2\xd6\xe2\xe5\xf2";
    // The record is this kind's: its section is selected and, in the table
    // database, the record opened for editing and posted afterwards.
    g_ResourceDB.SelectSection(GetSection(), false);
    // In table mode, a record that cannot be opened for editing gets none of its fields written;
    // in the other mode the fields are set directly.
    const bool table = g_ResourceDB.GetMode() == ResourceDBManager::kModeDataBase;
    if (table && g_ResourceDB.EditRecord(record) < 0) return;
    for (int i = 0; i < count; ++i)
    {
        // A pair without '=' is skipped; the key is the text before the first '=', and the value
        // is everything after it.
        const char* eq = std::strchr(pairs[i], '=');
        if (!eq) continue;
        std::string key(pairs[i], eq);
        std::string value(eq + 1);
        for (std::string* s : {&key, &value})
            for (char& c : *s)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        // atoi turns a non-numeric value into 0; keys other than the two are ignored.
        const std::int32_t v = std::atoi(value.c_str());
        if (key == kFly)
            g_ResourceDB.SetIntegerField(record, "FLY", v);
        else if (key == kNoColor)
            g_ResourceDB.SetIntegerField(record, "NOMAPCOLOR", v);
    }
    // Post is called only in table mode, matching the EditRecord above.
    if (table) g_ResourceDB.Post();
}

// --- CHelperManager ----------------------------------------------------------

bool CHelperManager::Init(const char* section)
{
    const bool ok = DefaultManager::Init(section);
    // Sized before ReadTypeHeaders for the same reason as the stone table.
    m_HelperTypes.assign(std::size_t(m_nCount), SHelperType{});
    m_nTypeCount = m_nCount;
    ReadTypeHeaders();
    for (std::int32_t i = 0; i < m_nCount; ++i)
        m_HelperTypes[std::size_t(i)].m_nKind = g_ResourceDB.GetIntegerField(GetName(i), "TYPE", 0);
    return ok;
}

SObjectTypeHeader* CHelperManager::GetTypeHeader(std::int32_t index)
{
    return index >= 0 && index < std::int32_t(m_HelperTypes.size()) ? &m_HelperTypes[std::size_t(index)]
                                                                    : nullptr;
}

const void* CHelperManager::GetType(std::int32_t index) const
{
    if (index == -1) return &s_DefaultType;
    return index >= 0 && index < std::int32_t(m_HelperTypes.size()) ? &m_HelperTypes[std::size_t(index)]
                                                                    : nullptr;
}

void CHelperManager::LoadObjects()
{
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
}

void CHelperManager::LoadObjectsFrom(CPakStream& stream)
{
    CLoadTrace trace("CHelperManager::LoadObjects");
    try
    {
        for (SLocObjectRecord& r : ReadBlock(stream))
        {
            // A helper of an unknown type is skipped without a log line.
            const std::int32_t index = FindName(Name32(r.typeName).c_str());
            if (index < 0) continue;
            UpperCaseAscii(r.gameId);
            // The index comes from FindName and is not negative here, so this reads from the table
            // that Init sized to m_nCount.
            const auto* type = static_cast<const SHelperType*>(GetType(index));
            // Helpers go to the system-object list, carrying the kind read from the TYPE field.
            g_ObjectList.AddSysObject(
                new CSysObject(GetRecordMatrix(r), Name32(r.gameId).c_str(), type->m_nKind));
        }
    }
    catch (...)
    {
        trace.Rethrow();
    }
}

// --- CBoundaryManager --------------------------------------------------------

bool CBoundaryManager::Init(const char* section)
{
    const bool ok = DefaultManager::Init(section);
    m_Types.assign(std::size_t(m_nCount), SStoneType{});
    m_nTypeCount = m_nCount;
    // The boundary types reuse the stone record and read no extra fields.
    ReadTypeHeaders();
    // "PostModel" (a texture) is not read: nothing would draw with it. The
    // fence takes the engine's border texture, the post its type's model.
    return ok;
}

// CBoundObject::Init takes the placement pointer itself.
CMMObject* CBoundaryManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    auto* post = new CBoundObject;
    post->Init(placement, typeName, gameId);
    g_ObjectList.AddObject(post);
    return post;
}

void CBoundaryManager::LoadObjects()
{
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
}

void CBoundaryManager::LoadObjectsFrom(CPakStream& stream)
{
    CLoadTrace trace("CBoundaryManager::LoadObjects");
    try
    {
        // Each entry is one placement record, then an int32 count k, then k int32 numbers: the
        // post's own number first, then its links.
        const std::uint32_t start = stream.Tell();
        SLocObjectBlockHeader header{};
        // fail only logs the problem, while stop also moves the stream to its end so that nothing
        // after this block is read.
        auto fail = [&](const char* reason, std::int32_t entry)
        {
            g_ErrorLog.LogError("%s: boundary block at offset %u, entry %d: %s", GetFileName(stream), start,
                                entry, reason);
        };
        // An entry cut short or with a negative link count leaves bytes that
        // cannot be told from the sections that should follow: nothing more
        // of the file is read, and the posts read so far are still linked.
        auto stop = [&](const char* reason, std::int32_t entry)
        {
            fail(reason, entry);
            stream.Seek(0, SEEK_END);
        };
        // With no header, the method returns before ResolveLinks; no post was read, so there is
        // nothing to link.
        if (stream.ReadBytes(&header, sizeof header) != sizeof header) return fail("header cut short", -1);
        for (std::int32_t e = 0; e < header.count; ++e)
        {
            SLocObjectRecord r{};
            std::int32_t k = 0;
            if (stream.ReadBytes(&r, sizeof r) != sizeof r || stream.ReadBytes(&k, 4) != 4)
            {
                stop("record cut short", e);
                break;
            }
            // The own number plus at most three links; more is outside the
            // format: the surplus numbers are read past and not linked.
            const std::uint32_t length = stream.GetLength();
            const std::uint32_t left = length > stream.Tell() ? length - stream.Tell() : 0;
            // 64-bit arithmetic keeps a huge k, such as 2^30, from wrapping when multiplied by 4.
            if (k < 0 || std::uint64_t(k) * 4 > left)
            {
                const std::string reason =
                    "link count " + std::to_string(k) + (k < 0 ? " below 0" : " past the end of the file");
                stop(reason.c_str(), e);
                break;
            }
            std::int32_t numbers[1 + kMaxBoundaryLinks] = {};
            // With three links allowed and k = 6, kept = 4: the own number and three links are
            // stored, and the other two numbers are read and dropped.
            const std::int32_t kept = std::min(k, 1 + kMaxBoundaryLinks);
            if (stream.ReadBytes(numbers, std::uint32_t(kept) * 4) != std::uint32_t(kept) * 4)
            {
                stop("link numbers cut short", e);
                break;
            }
            bool cut = false;
            // The surplus numbers are read one at a time, and a short read ends the loop.
            for (std::int32_t extra = kept; extra < k && !cut; ++extra)
            {
                std::int32_t skipped;
                cut = stream.ReadBytes(&skipped, 4) != 4;
            }
            if (cut)
            {
                stop("link numbers cut short", e);
                break;
            }
            if (k > kept) fail("more than three links; the surplus is ignored", e);
            // A whole entry without its own number: the post stands, unlinked,
            // under the number the object list gives it.
            if (k == 0) fail("no object number; the post is not linked", e);
            // An entry with a bad placement is consumed whole but makes no post, so links that
            // name its number resolve to nothing.
            if (!IsRecordPlacementUsable(r))
            {
                fail("placement out of range", e);
                continue;
            }
            const std::string type = Name32(r.typeName);
            if (FindName(type.c_str()) < 0)
            {
                g_ErrorLog.LogError("CBoundaryManager::LoadObjects ID='%s' not found", type.c_str());
                continue;
            }
            UpperCaseAscii(r.gameId);
            const CMatrix m = GetRecordMatrix(r);
            auto* post = static_cast<CBoundObject*>(CreateObject(type.c_str(), &m, Name32(r.gameId).c_str()));
            // With k == 0, the post keeps the number that AddObject gave it.
            if (k == 0) continue;
            // The file's number replaces the one AddObject assigned, so that links written in the
            // file can find this post.
            post->m_nObjectNumber = numbers[0];
            // k == 1 gives a post with its own number and no links.
            post->m_nLinkNumbers = kept - 1;
            for (std::int32_t i = 1; i < kept; ++i)
                post->m_LinkNumbers[i - 1] = numbers[i];
            // Keeps m_nLastObjectNumber at least as high as any number read from the file.
            if (g_ObjectList.m_nLastObjectNumber < numbers[0]) g_ObjectList.m_nLastObjectNumber = numbers[0];
        }
        // Links are resolved only after every entry is read, because a post may name one that
        // comes later; the break paths reach this line as well.
        ResolveLinks();
    }
    catch (...)
    {
        trace.Rethrow();
    }
}

void CBoundaryManager::ResolveLinks()
{
    // Every bound object in the list is visited, but a post already resolved has m_nLinkNumbers
    // set to 0 and is skipped.
    for (CMMObject* o : g_ObjectList.m_Objects)
    {
        if (o->m_nType != OBJ_BOUND) continue;
        auto* post = static_cast<CBoundObject*>(o);
        if (post->m_nLinkNumbers == 0) continue;
        post->m_nLinks = 0;
        for (std::int32_t i = 0; i < post->m_nLinkNumbers; ++i)
        {
            CMMObject* other = g_ObjectList.FindByNumberAndType(post->m_LinkNumbers[i], 0);
            // A number that finds no object, or finds an object that is not a post, is skipped.
            if (!other || other->m_nType != OBJ_BOUND) continue;
            // A link longer than kMaxLinkDistance is dropped.
            if ((other->GetPosition() - post->GetPosition()).Length() > kMaxLinkDistance) continue;
            post->m_Links[post->m_nLinks++] = static_cast<CBoundObject*>(other);
        }
        // Zeroing the count marks the post as resolved, so a later load does not link it twice;
        // the fence is then rebuilt from the new links.
        post->m_nLinkNumbers = 0;
        post->RebuildFence();
    }
}

// --- LightManager ------------------------------------------------------------

bool LightManager::Init(const char*)
{
    // "Источник" and "Источники света" in code page 1251.
    m_Names.Free();
    // The list holds a single name, so the kind has exactly one type, at index 0.
    m_Names.Init(1, 32);
    m_Names.Add("\xc8\xf1\xf2\xee\xf7\xed\xe8\xea");
    m_nCount = 1;
    m_nTypeCount = 1;
    // -1 ids mean the shared type has no model and no sound.
    m_Type = SObjectTypeHeader{};
    SObjectTypeHeader::SetId(m_Type.Model, -1);
    SObjectTypeHeader::SetId(m_Type.ModelAlpha, -1);
    SObjectTypeHeader::SetId(m_Type.SOUND, -1);
    return true;
}

const char* LightManager::GetLabel() const
{
    return "\xc8\xf1\xf2\xee\xf7\xed\xe8\xea\xe8 \xf1\xe2\xe5\xf2\xe0";
}

const void* LightManager::GetType(std::int32_t) const
{
    // Every index, including -1 and any out-of-range value, gives the one shared type.
    return &m_Type;
}

CMMObject* LightManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    // A name shorter than the block: the rest of the block is zeros.
    char block[32] = {};
    // At most 32 bytes are copied; a shorter name leaves the zeros after it, and a longer one is
    // cut at 32 bytes.
    if (typeName) std::memcpy(block, typeName, std::min<std::size_t>(std::strlen(typeName), sizeof block));
    return CreateLight(block, placement, gameId);
}

CMMObject* LightManager::CreateLight(const char (&block)[32], const CMatrix* placement, const char* gameId)
{
    auto* light = new CLightObject;
    if (gameId) std::snprintf(light->m_szGameId, sizeof light->m_szGameId, "%s", gameId);
    // The name shown for the light is the block's text up to its first zero.
    std::memcpy(light->m_TypeRef, block, sizeof light->m_TypeRef);
    light->m_TypeRef[sizeof light->m_TypeRef - 1] = 0;
    light->m_pType = &m_Type;
    // Init gets the whole block, with any bytes that follow its first zero.
    light->Init(*placement, block);
    g_ObjectList.AddObject(light);
    return light;
}

void LightManager::LoadObjects()
{
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
}

void LightManager::LoadObjectsFrom(CPakStream& stream)
{
    CLoadTrace trace("LightManager::LoadObjects");
    try
    {
        // Every record is a light: the kind has its one shared type.
        for (SLocObjectRecord& r : ReadBlock(stream))
        {
            UpperCaseAscii(r.gameId);
            const CMatrix m = GetRecordMatrix(r);
            // The name is the light's parameter block: all its 32 bytes.
            CreateLight(r.typeName, &m, Name32(r.gameId).c_str());
        }
    }
    catch (...)
    {
        trace.Rethrow();
    }
}

// --- CAnomalZoneManager ------------------------------------------------------

bool CAnomalZoneManager::Init(const char* section)
{
    const bool ok = DefaultManager::Init(section);
    m_AnomalTypes.assign(std::size_t(m_nCount), SAnomalType{});
    m_nTypeCount = m_nCount;
    ReadTypeHeaders();
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SAnomalType& t = m_AnomalTypes[std::size_t(i)];
        // Both fields default to 0 when the record lacks them.
        t.m_nKind = g_ResourceDB.GetIntegerField(GetName(i), "TYPE", 0);
        t.m_fForce = g_ResourceDB.GetFloatField(GetName(i), "FORCE", 0.0f);
    }
    return ok;
}

SObjectTypeHeader* CAnomalZoneManager::GetTypeHeader(std::int32_t index)
{
    return index >= 0 && index < std::int32_t(m_AnomalTypes.size()) ? &m_AnomalTypes[std::size_t(index)]
                                                                    : nullptr;
}

const void* CAnomalZoneManager::GetType(std::int32_t index) const
{
    // Zone types have their own zero default rather than the shared helper record.
    static const SAnomalType s_default{};
    if (index == -1) return &s_default;
    return index >= 0 && index < std::int32_t(m_AnomalTypes.size()) ? &m_AnomalTypes[std::size_t(index)]
                                                                    : nullptr;
}

CMMObject* CAnomalZoneManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    auto* zone = new CAnomalZoneObject;
    if (gameId) std::snprintf(zone->m_szGameId, sizeof zone->m_szGameId, "%s", gameId);
    zone->Init(placement, typeName);
    g_ObjectList.AddObject(zone);
    return zone;
}

void CAnomalZoneManager::LoadObjects()
{
    LoadObjectsFrom(GetPakFileSystem().GetCurrent());
}

void CAnomalZoneManager::LoadObjectsFrom(CPakStream& stream)
{
    CLoadTrace trace("CAnomalZoneManager::LoadObjects");
    try
    {
        for (SLocObjectRecord& r : ReadBlock(stream))
        {
            const std::string type = Name32(r.typeName);
            if (FindName(type.c_str()) < 0) continue;
            UpperCaseAscii(r.gameId);
            const CMatrix m = GetRecordMatrix(r);
            const std::string name = Name32(r.gameId);
            // The unit-kind hook makes the zone when it is set; without it, a plain system object
            // of kind OBJ_ANOMALZONE stands in its place.
            g_ObjectList.AddSysObject(g_UnitKinds.makeAnomalZone
                                          ? g_UnitKinds.makeAnomalZone(type.c_str(), m, name.c_str())
                                          : new CSysObject(m, name.c_str(), OBJ_ANOMALZONE));
        }
    }
    catch (...)
    {
        trace.Rethrow();
    }
}

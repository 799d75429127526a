/*
 * Defines the global kind managers and their per-kind loading: each Init calls InitRecords (or
 * DefaultManager::Init for goods) to size the type records, then reads each type's own fields from
 * the resource database by the type's name. The editor's property text goes out through
 * GetPropertiesText and comes back as "key=value" pairs through SetProperties, which
 * ApplyProperties matches against a per-kind key table and writes into the database record.
 * CreateObject builds an object of the kind and adds it to g_ObjectList. InitBuilding and InitLamp
 * read part geometry from a type's loaded model, so they can only do their work once the model
 * manager holds that model.
 */
#include "world/KindManagers.h"
#include "world/SoundPointObject.h"

#include "foundation/ErrorLog.h"
#include "foundation/ResourceDB.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "graphics/TextureManager.h"
#include "sound/SoundManager.h"
#include "world/LampObject.h"
#include "world/ObjectList.h"
#include "world/RoadManager.h"
#include "world/TheThing.h"
#include "world/TreeObject.h"
#include "world/TypeManagers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Defined apart from the world engine (MMEngine.cpp): the object list's
// passes use some of them, and a program that links the object list but not
// the engine then needs neither the engine nor the units' managers it
// initialises.
CTreeManager g_TreeManager;
CGoodsManager g_GoodsManager;
CBuildingManager g_BuildingManager;
CMapCoverManager g_MapCoverManager;
CLampManager g_LampManager;
CSoundZoneManager g_SoundZoneManager;
CThingManager g_ThingManager;
CRoadManager g_RoadManager;

namespace
{

// Keys of the property texts in code page 1251.
const char kFlexibility[] = "\xc3\xe8\xe1\xea\xee\xf1\xf2\xfc";                           // Гибкость
const char kNoSolid[] = "\xc1\xe5\xe7\xcf\xe5\xf0\xe5\xf1\xe5\xf7\xe5\xed\xe8\xe9";       // БезПересечений
const char kGlowing[] = "\xd1\xe2\xe5\xf2\xff\xf9\xe8\xe9\xf1\xff";                       // Светящийся
const char kPeriod[] = "\xcf\xe5\xf0\xe8\xee\xe4";                                        // Период
const char kLooped[] = "\xc7\xe0\xf6\xe8\xea\xeb\xe5\xed\xed\xfb\xe9";                    // Зацикленный
const char kRandom[] = "\xd1\xeb\xf3\xf7\xe0\xe9\xed\xfb\xe9";                            // Случайный
const char kLength[] = "\xcf\xf0\xee\xe4\xee\xeb\xe6\xe8\xf2\xe5\xeb\xfc\xed\xee\xf1\xf2\xfc"; // Продолжительность

// One entry of a kind's key table: a key of the property text and the database field it is written
// to.
struct SPropertyKey
{
    const char* key;   // as written in the text, compared after ASCII upper-casing
    const char* field; // the database field written
    // True writes the value parsed with atof through SetFloatField; false writes the value parsed
    // with atoi through SetIntegerField.
    bool isFloat;
};

// Only 'a' to 'z' change, so bytes above 127, such as the code page 1251 letters of the keys, pass
// through untouched and compare exactly as written.
void UpperAscii(std::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

// Writes each "key=value" whose key is in the table into the record.
void ApplyProperties(const char* section, const char* record, const char* const* pairs, int count,
                     const SPropertyKey* keys, int keyCount)
{
    // The section is selected first so that the field writes below land in the kind's own section.
    g_ResourceDB.SelectSection(section, false);
    // In database mode the record has to be opened for editing and committed with Post; if
    // EditRecord fails, nothing at all is written. In other modes fields are set directly and Post
    // is not called.
    const bool table = g_ResourceDB.GetMode() == ResourceDBManager::kModeDataBase;
    if (table && g_ResourceDB.EditRecord(record) < 0) return;
    for (int i = 0; i < count; ++i)
    {
        // Null entries and entries without '=' are skipped.
        const char* eq = pairs[i] ? std::strchr(pairs[i], '=') : nullptr;
        if (!eq) continue;
        // The key is the text before the first '='; everything after it is the value. For example,
        // "nosolid=1" gives key "NOSOLID" and writes integer 1. Because atoi and atof stop at the
        // first character they cannot parse, "NOSOLID=1x" also writes 1.
        std::string key(pairs[i], eq);
        UpperAscii(key);
        // The loop does not stop at a match, so every key entry equal to the text's key is
        // written. If a later pair repeats a key, it overwrites the value written by the earlier
        // one.
        for (int k = 0; k < keyCount; ++k)
        {
            std::string want(keys[k].key);
            UpperAscii(want);
            if (key != want) continue;
            if (keys[k].isFloat)
                g_ResourceDB.SetFloatField(record, keys[k].field, float(std::atof(eq + 1)));
            else
                g_ResourceDB.SetIntegerField(record, keys[k].field, std::atoi(eq + 1));
        }
    }
    // One Post commits all pairs together, and only in database mode.
    if (table) g_ResourceDB.Post();
}

// Reads up to 31 characters of a texture name field and resolves it to a texture id. An empty name
// gives -1.
std::int32_t TextureField(const char* record, const char* field)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, field, name, sizeof name);
    return FindTextureId(name);
}

} // namespace

std::int32_t FindTextureId(const char* name)
{
    // Gives -1 without a texture manager or for a null or empty name; otherwise it gives whatever
    // FindName returns.
    return g_pTextureManager && name && *name ? g_pTextureManager->FindName(name) : -1;
}

// --- trees -------------------------------------------------------------------

bool CTreeManager::Init(const char* section)
{
    // InitRecords has already filled the names and default records (with their headers). The loop
    // below adds the tree fields, and its result does not change the returned value.
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        STreeType& t = m_Kinds[std::size_t(i)];
        t.m_fFlexibility = g_ResourceDB.GetFloatField(GetName(i), "Flexibility", 0.0f);
        // Only exactly 1 sets the flag; any other value, such as 2, leaves it false.
        t.m_bNoSolid = g_ResourceDB.GetIntegerField(GetName(i), "NOSOLID", 0) == 1;
    }
    return ok;
}

CMMObject* CTreeManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    // placement is dereferenced in Init, so callers must pass a non-null matrix.
    auto* tree = new CTreeObject;
    // The game id is copied truncated to the buffer; a null id leaves the object's own initial
    // value.
    if (gameId) std::snprintf(tree->m_szGameId, sizeof tree->m_szGameId, "%s", gameId);
    tree->Init(*placement, typeName);
    g_ObjectList.AddObject(tree);
    return tree;
}

void CTreeManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    // Every negative index, -1 included, skips the shared default record and prints 1.0 and 0. An
    // index past the types gets null from GetKind and prints the same.
    const STreeType* t = index >= 0 ? GetKind(index) : nullptr;
    std::snprintf(out, size, "%s=%f\r\n%s=%d", kFlexibility, t ? double(t->m_fFlexibility) : 1.0, kNoSolid,
                  t ? int(t->m_bNoSolid) : 0);
}

void CTreeManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    // The text keys map to the field names "FLEXIBILITY" (float) and "NOSOLID" (integer).
    static const SPropertyKey keys[] = {{kFlexibility, "FLEXIBILITY", true}, {kNoSolid, "NOSOLID", false}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 2);
}

// --- buildings ---------------------------------------------------------------

bool CBuildingManager::Init(const char* section)
{
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SBuildingType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        t.m_nCluster = g_ResourceDB.GetIntegerField(name, "Cluster", 0);
        t.m_bReverseOpen = g_ResourceDB.GetIntegerField(name, "ReverseOpen", 0) == 1;
        t.m_nType = g_ResourceDB.GetIntegerField(name, "TYPE", 0);
        t.m_nSubType = g_ResourceDB.GetIntegerField(name, "SUBTYPE", 0);
        // The flag is stored inverted: NORADIATE 0 gives m_bRadiate true, and any nonzero value,
        // not only 1, turns it off.
        t.m_bRadiate = g_ResourceDB.GetIntegerField(name, "NORADIATE", 0) == 0;
        char sound[32] = {};
        g_ResourceDB.GetStringField(name, "SOUND_MILIEU", sound, sizeof sound);
        // The milieu sound is -1 without a sound manager or when the field is empty.
        t.m_nMilieuSound = g_pSoundManager && *sound ? g_pSoundManager->FindName(sound) : -1;
    }
    return ok;
}

void CBuildingManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    const SBuildingType* t = index >= 0 ? GetKind(index) : nullptr;
    // Prints 1 only for an existing type whose m_bRadiate is false. Negative or out-of-range
    // indexes print 0.
    std::snprintf(out, size, "NORADIATE=%d", t && !t->m_bRadiate ? 1 : 0);
}

void CBuildingManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    static const SPropertyKey keys[] = {{"NORADIATE", "NORADIATE", false}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 1);
}

bool PartCorners(CComplexObject& model, const char* name, CVector& lo, CVector& hi)
{
    // The corners are zeroed first, so both a missing part (false) and a part without a mesh
    // (true) leave zero vectors.
    lo = hi = CVector{0.0f, 0.0f, 0.0f};
    const std::int32_t index = model.FindObject(name);
    if (index < 0) return false;
    SObjectPart& part = model.GetPart(index);
    // A part whose model or mesh is absent still counts as found.
    if (part.m_pModel && part.m_pModel->m_pMesh)
    {
        float a[3], b[3];
        part.m_pModel->m_pMesh->GetMinPoint(a);
        part.m_pModel->m_pMesh->GetMaxPoint(b);
        lo = CVector{a[0], a[1], a[2]};
        hi = CVector{b[0], b[1], b[2]};
    }
    return true;
}

CMMObject* CBuildingManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    // Buildings are made by the units' factory hook. The result is null when the hook is unset or
    // there is no placement, and a null object from the factory is not added to the list.
    if (!g_UnitKinds.makeBuilding || !placement) return nullptr;
    CMMObject* building = g_UnitKinds.makeBuilding(*placement, typeName, gameId);
    if (building) g_ObjectList.AddObject(building);
    return building;
}

void CBuildingManager::InitBuilding(std::int32_t type, bool force)
{
    XTRACE("CBuildingManager::InitBuilding");
    // GetKindForEdit is used, not GetKind, because the record is written below; it gives null
    // outside the types, so -1 never reaches the shared default.
    SBuildingType* t = GetKindForEdit(type);
    if (!t || !g_pModelManager) return;
    const std::int32_t id = t->GetModelId();
    // With force the model is loaded at once through GetModelForce; otherwise only a model the
    // manager already has is used.
    IModelObject* loaded = force ? g_pModelManager->GetModelForce(id) : g_pModelManager->GetModel(id);
    auto* model = dynamic_cast<CComplexObject*>(loaded);
    if (!model) return; // not loaded yet: a later call prepares the type
    CVector lo, hi;
    const char* exits[3] = {"EXIT_01", "EXIT_02", "EXIT_03"};
    // Each exit point takes only the part's lowest corner, and the found flag is ignored, so a
    // missing exit becomes the zero vector.
    for (int k = 0; k < 3; ++k)
    {
        PartCorners(*model, exits[k], lo, hi);
        t->m_vExit[k] = lo;
    }
    // A box reads the part's highest corner as a size laid about its lowest
    // corner, not as the part's own box.
    const std::pair<const char*, SBox*> boxes[5] = {{"INTO", &t->m_Into},
                                                    {"INTO1", &t->m_Into1},
                                                    {"OUT", &t->m_Out},
                                                    {"OPEN", &t->m_Open},
                                                    {"OPEN1", &t->m_Open1}};
    for (const auto& [name, box] : boxes)
    {
        if (!PartCorners(*model, name, lo, hi))
        {
            *box = SBox{};
            continue;
        }
        // For example, lo (10,0,2) and hi (4,6,2) give a box from (8,-3,1) to (12,3,3).
        box->m_vMin = lo - hi * 0.5f;
        box->m_vMax = lo + hi * 0.5f;
    }
    // Without a "SIGN" part, the sign stands straight up at the height of the model's scale: (0,
    // 0, scale).
    if (PartCorners(*model, "SIGN", lo, hi))
        t->m_vSign = lo;
    else
        t->m_vSign = CVector{0.0f, 0.0f, g_pModelManager->GetModelScale(id)};
    // These two lines run only when the model was found, so m_bInitialised is set only after all
    // the geometry above has been filled in.
    t->m_uCleared = 0;
    t->m_bInitialised = 1;
}

// --- map covers --------------------------------------------------------------

bool CMapCoverManager::Init(const char* section)
{
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SMapCoverType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        char texture[32] = {};
        g_ResourceDB.GetStringField(name, "Model", texture, sizeof texture);
        // The "Model" field of a map cover names a texture, not a model.
        t.m_nTexture = FindTextureId(texture);
        // Without a texture manager no name can be resolved: only a name the
        // manager does not know is logged.
        if (t.m_nTexture < 0 && g_pTextureManager)
            // "CMapCoverManager::Init Текстура не найдена: %s"
            g_ErrorLog.LogError("CMapCoverManager::Init \xd2\xe5\xea\xf1\xf2\xf3\xf0\xe0 \xed\xe5 "
                                "\xed\xe0\xe9\xe4\xe5\xed\xe0: %s",
                                texture);
        // The database field "TYPE" fills m_nGlowing, and SetProperties writes it back under the
        // same field.
        t.m_nGlowing = g_ResourceDB.GetIntegerField(name, "TYPE", 0);
        t.m_fPeriod = g_ResourceDB.GetFloatField(name, "PERIOD", 0.0f);
    }
    return ok;
}

void CMapCoverManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    // Unlike trees, index -1 here reaches GetKind and prints the shared default record's values (0
    // and 0).
    const SMapCoverType* t = GetKind(index);
    std::snprintf(out, size, "%s=%d\r\n%s=%f", kGlowing, t ? t->m_nGlowing : 0, kPeriod,
                  t ? double(t->m_fPeriod) : 0.0);
}

void CMapCoverManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    static const SPropertyKey keys[] = {{kGlowing, "TYPE", false}, {kPeriod, "PERIOD", true}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 2);
}

// --- lamps -------------------------------------------------------------------

bool CLampManager::Init(const char* section)
{
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SLampType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        // The prepared flag is reset on each Init, so DrawEffect calls InitLamp again for every
        // type after a reload.
        t.m_bPrepared = 0;
        t.m_nFlare = TextureField(name, "FLARE");
        t.m_nGlow = TextureField(name, "GLOW");
        t.m_nShadow = TextureField(name, "SHADOW");
        t.m_fLimit = g_ResourceDB.GetFloatField(name, "LIMIT", 0.0f);
        t.m_fRadius = g_ResourceDB.GetFloatField(name, "RADIUS", 0.0f);
        // A radius of 0 becomes 125 and a scale of 0 becomes 1, so the database cannot set either
        // to zero.
        if (t.m_fRadius == 0.0f) t.m_fRadius = 125.0f;
        t.m_fScale = g_ResourceDB.GetFloatField(name, "SCALE", 0.0f);
        if (t.m_fScale == 0.0f) t.m_fScale = 1.0f;
        // COLOR is a packed 0xRRGGBB word. Channel c is taken from bits 16 - 8c, so 0xFF8000 gives
        // 1.0, 128/255 ≈ 0.502 and 0. A colour of 0 gives grey 0.5 in each channel.
        const std::uint32_t color = std::uint32_t(g_ResourceDB.GetIntegerField(name, "COLOR", 0));
        for (int c = 0; c < 3; ++c)
            t.m_fColor[c] = color ? float((color >> (16 - 8 * c)) & 0xFF) / 255.0f : 0.5f;
    }
    return ok;
}

CMMObject* CLampManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    auto* lamp = new CLampObject;
    if (gameId) std::snprintf(lamp->m_szGameId, sizeof lamp->m_szGameId, "%s", gameId);
    lamp->Init(*placement, typeName);
    g_ObjectList.AddObject(lamp);
    return lamp;
}

void CLampManager::InitLamp(std::int32_t type)
{
    XTRACE("CLampManager::InitLamp");
    // The range check keeps -1 and other outside indexes from touching the records.
    if (type < 0 || type >= std::int32_t(m_Kinds.size())) return;
    SLampType& t = m_Kinds[std::size_t(type)];
    // The type is marked prepared before the model is looked at. A type whose model is not loaded,
    // or lacks the part, stays prepared with FX part -1, and DrawEffect does not call InitLamp for
    // it again.
    t.m_bPrepared = 1;
    t.m_nFxPart = -1;
    const std::int32_t id = t.GetModelId();
    if (id < 0 || !g_pModelManager) return;
    auto* model = dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(id));
    if (!model) return;
    // Only the first part named exactly "FX" that has a model is used. If its transform data
    // cannot be made, the search ends with -1 instead of trying later parts.
    for (std::int32_t i = 0; i < model->GetPartCount(); ++i)
    {
        SObjectPart& part = model->GetPart(i);
        if (std::strcmp(part.Name(), "FX") != 0 || !part.m_pModel) continue;
        STransData trans;
        if (!CreateTransData(part.m_pModel.get(), &trans)) return;
        t.m_nFxPart = i;
        t.m_FxTrans = trans;
        return;
    }
}

// --- sound zones -------------------------------------------------------------

bool CSoundZoneManager::Init(const char* section)
{
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SSoundZoneType& t = m_Kinds[std::size_t(i)];
        const char* name = GetName(i);
        t.m_bRandom = g_ResourceDB.GetIntegerField(name, "RANDOM", 0) == 1;
        t.m_bLoop = g_ResourceDB.GetIntegerField(name, "LOOP", 0) == 1;
        t.m_fPeriod = g_ResourceDB.GetFloatField(name, "PERIOD", 0.0f);
        // A period of 0 becomes 10 and a length of 0 becomes 5, matching the defaults the property
        // text prints for a missing type.
        if (t.m_fPeriod == 0.0f) t.m_fPeriod = 10.0f;
        t.m_fLength = g_ResourceDB.GetFloatField(name, "LENGTH", 0.0f);
        if (t.m_fLength == 0.0f) t.m_fLength = 5.0f;
    }
    return ok;
}

CMMObject* CSoundZoneManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    auto* point = new CSoundPointObject;
    if (gameId) std::snprintf(point->m_szGameId, sizeof point->m_szGameId, "%s", gameId);
    // Sound points take the placement pointer as given, so it is not dereferenced here.
    point->Init(placement, typeName);
    g_ObjectList.AddObject(point);
    return point;
}

void CSoundZoneManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    // Index -1 gives the shared default record, whose period and length are 0, so it prints 0 for
    // both. An index past the types gives null and prints 10 and 5.
    const SSoundZoneType* t = GetKind(index);
    // Every line of this text, the last one included, ends in "\r\n".
    std::snprintf(out, size, "%s=%d\r\n%s=%d\r\n%s=%f\r\n%s=%f\r\n", kLooped, t ? int(t->m_bLoop) : 0, kRandom,
                  t ? int(t->m_bRandom) : 0, kPeriod, t ? double(t->m_fPeriod) : 10.0, kLength,
                  t ? double(t->m_fLength) : 5.0);
}

void CSoundZoneManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    static const SPropertyKey keys[] = {
        {kLooped, "LOOP", false}, {kRandom, "RANDOM", false}, {kPeriod, "PERIOD", true}, {kLength, "LENGTH", true}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 4);
}

// --- helpers and anomaly zones (ObjectManager.h) ------------------------------

void CHelperManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    // Helper and anomaly records come from the base manager's GetType; a null result prints 0
    // values, with "\n" line ends.
    const auto* t = static_cast<const SHelperType*>(GetType(index));
    std::snprintf(out, size, "TYPE=%d\n", t ? t->m_nKind : 0);
}

void CHelperManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    static const SPropertyKey keys[] = {{"TYPE", "TYPE", false}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 1);
}

void CAnomalZoneManager::GetPropertiesText(std::int32_t index, char* out, std::size_t size)
{
    const auto* t = static_cast<const SAnomalType*>(GetType(index));
    std::snprintf(out, size, "TYPE=%d\nFORCE=%f\n", t ? t->m_nKind : 0, t ? double(t->m_fForce) : 0.0);
}

void CAnomalZoneManager::SetProperties(const char* record, const char* const* pairs, int count)
{
    // "TYPE" is written as an integer and "FORCE" as a float, under the same names as their text
    // keys.
    static const SPropertyKey keys[] = {{"TYPE", "TYPE", false}, {"FORCE", "FORCE", true}};
    ApplyProperties(GetSection(), record, pairs, count, keys, 2);
}

// --- pick-up things ----------------------------------------------------------

bool CThingManager::Init(const char* section)
{
    const bool ok = InitRecords(section);
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        SThingType& t = m_Kinds[std::size_t(i)];
        t.m_nFlare = TextureField(GetName(i), "FLARE");
        // The database "TYPE" becomes the thing's m_nKind.
        t.m_nKind = g_ResourceDB.GetIntegerField(GetName(i), "TYPE", 0);
    }
    return ok;
}

CMMObject* CThingManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    XTRACE("CThingManager::CreateObject");
    auto* thing = new CTheThing;
    // Unlike the other kinds, the thing's Init takes the game id and the placement pointer itself.
    thing->Init(placement, typeName, gameId);
    g_ObjectList.AddObject(thing);
    return thing;
}

// --- goods -------------------------------------------------------------------

bool CGoodsManager::Init(const char* section)
{
    XTRACE("CGoodsManager::Init");
    // Goods have no type header and no m_Kinds: DefaultManager::Init reads only the names, and
    // m_Goods is sized to their count with default parameters.
    const bool ok = DefaultManager::Init(section);
    m_Goods.assign(std::size_t(m_nCount), SGoodsParameters{});
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        SGoodsParameters& g = m_Goods[std::size_t(i)];
        char model[32] = {};
        g_ResourceDB.GetStringField(name, "Model", model, sizeof model);
        const DefaultManager* models = g_pModelManager;
        // The model id is -1 without a model manager or when the name is empty.
        g.m_nModel = models && model[0] ? models->FindName(model) : -1;
        // MASSA is read as an integer and stored as a float; 0 becomes 1.0.
        g.m_fMass = float(g_ResourceDB.GetIntegerField(name, "MASSA", 0));
        if (g.m_fMass == 0.0f) g.m_fMass = 1.0f;
        g.m_bNoTrade = g_ResourceDB.GetIntegerField(name, "NOTRADE", 0) == 1;
        g.m_fPrice = g_ResourceDB.GetFloatField(name, "PRICE", 0.0f);
        // A zero price becomes 100 only for traded goods. For example, NOTRADE=1 with PRICE 0
        // keeps price 0.
        if (g.m_fPrice == 0.0f && !g.m_bNoTrade) g.m_fPrice = 100.0f;
        g.m_nType = g_ResourceDB.GetIntegerField(name, "TYPE", 0);
    }
    return ok;
}

const SGoodsParameters* CGoodsManager::GetGoods(std::int32_t index) const
{
    // Negative indexes, -1 included, and indexes past the table give null.
    if (index < 0 || index >= std::int32_t(m_Goods.size())) return nullptr;
    return &m_Goods[std::size_t(index)];
}

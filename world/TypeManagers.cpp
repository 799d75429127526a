/*
 * Reads the glider, missile and explosion type tables from the resource database and creates
 * objects of those types. Each manager's Init runs DefaultManager::Init, sizes m_Types to
 * m_nCount, reads every row's fields, and resolves rows that name rows of the same table in a
 * second pass once all names are known. Missiles read the explosion table, both for EXPLO and for
 * their damage totals, so g_ExploManager must be initialised before g_MissileManager. Objects come
 * from the factory hooks in g_UnitKinds and go into g_ObjectList, and modifier words are worked
 * out through g_UnitKinds.modifiers.
 */
#include "world/TypeManagers.h"

#include "foundation/ErrorLog.h"
#include "foundation/ResourceDB.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "world/KindManagers.h"
#include "world/NetDescriptor.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Factory hooks, modifier table and equipment-class hook; any of them may be null, and the code
// that uses each then returns null, false or the unmodified value.
SUnitKinds g_UnitKinds;
CGliderManager g_GliderManager;
CMissileManager g_MissileManager;
CExploManager g_ExploManager;

namespace
{
// A missing field reads as 0, which several readers below replace with their own default.
float Float(const char* record, const char* key)
{
    return g_ResourceDB.GetFloatField(record, key, 0.0f);
}

std::int32_t Int(const char* record, const char* key)
{
    return g_ResourceDB.GetIntegerField(record, key, 0);
}

// -1 for an empty name or when no model manager exists; otherwise whatever FindName answers.
std::int32_t ModelId(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    const DefaultManager* models = g_pModelManager;
    return models && name[0] ? models->FindName(name) : -1;
}

std::int32_t TextureId(const char* record, const char* key)
{
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    return FindTextureId(name);
}

// The name of a row of this or another table, as its index (-1 when empty
// or unknown).
std::int32_t RowId(const DefaultManager& table, const char* record, const char* key)
{
    // Names are read into 32 bytes, the fixed name size.
    char name[32] = {};
    g_ResourceDB.GetStringField(record, key, name, sizeof name);
    return name[0] ? table.FindName(name) : -1;
}

// The body's five animations: ROTATE, the later of ACCEL and FORWARD, JUMP,
// STRAFE, AMBIENT.
void FindAnimations(const CModel& model, std::int32_t out[5])
{
    out[0] = model.FindAnimation("ROTATE");
    // std::max keeps the higher of the two animation indices.
    out[1] = std::max(model.FindAnimation("ACCEL"), model.FindAnimation("FORWARD"));
    out[2] = model.FindAnimation("JUMP");
    out[3] = model.FindAnimation("STRAFE");
    out[4] = model.FindAnimation("AMBIENT");
}

std::int32_t FindPart(CComplexObject& object, const char* name)
{
    // The first part whose name matches exactly; -1 when none does.
    for (std::int32_t i = 0; i < object.GetPartCount(); ++i)
        if (std::strcmp(object.GetPart(i).Name(), name) == 0) return i;
    return -1;
}
} // namespace

// --- gliders -----------------------------------------------------------------

bool CGliderManager::Init(const char* section)
{
    XTRACE("CGliderManager::Init");
    // The rows are read even when the base Init fails; its result is what Init returns.
    const bool ok = DefaultManager::Init(section);
    // assign resets every entry, so a second Init drops earlier values and preparation.
    m_Types.assign(std::size_t(m_nCount), SGliderParameters{});
    m_nTypeCount = m_nCount;
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        SGliderParameters& t = m_Types[std::size_t(i)];
        t.m_fWeight = Float(name, "WEIGHT");
        // Capacity gets a quarter more than the table says: MAXWEIGHT 400 gives 500.
        t.m_fMaxWeight = Float(name, "MAXWEIGHT") * 1.25f;
        t.m_nStandard = Int(name, "STANDARD");
        t.m_fDamage = Float(name, "DAMAGE");
        t.m_fResFront = Float(name, "RESFRONT");
        t.m_fResSide = Float(name, "RESSIDE");
        t.m_fResTop = Float(name, "RESTOP");
        // Larger TURBULENCE gives a smaller value: 0 gives 1000, 9 gives 100.
        t.m_fTurbulence = 1000.0f / (Float(name, "TURBULENCE") + 1.0f);
        t.m_fStabFront = Float(name, "STABFRONT");
        t.m_fStabSide = Float(name, "STABSIDE");
        t.m_fRotateSpeed = Float(name, "ROTATESPEED");
        t.m_fCareen = Float(name, "CAREEN") * 0.075f;
        t.m_fDeltaT = Float(name, "DELTAT") * 0.1f;
        t.m_fPrice = Float(name, "PRICE");
        t.m_fRestore = Float(name, "RESTORE");
        const std::int32_t special = Int(name, "SPECIAL");
        // Both flags are set when their bit is clear: SPECIAL 0 with STANDARD 3 sets both, SPECIAL
        // 3 sets neither, and STANDARD 2 or less never sets the second.
        t.m_bSpecial1 = (special & 2) == 0;
        t.m_bSpecial2 = (special & 1) == 0 && t.m_nStandard > 2;
        t.m_nGunMask = Int(name, "GUNMASK");
        // A missing or zero GUNMASK takes a default chosen by the standard class.
        if (t.m_nGunMask == 0) t.m_nGunMask = t.m_nStandard > 2 ? 513 : 1;
    }
    ReadTypeHeaders();
    return ok;
}

const SGliderParameters* CGliderManager::GetGlider(std::int32_t index) const
{
    // Bounds follow m_Types, which Init keeps equal to m_nCount.
    if (index < 0 || index >= std::int32_t(m_Types.size())) return nullptr;
    return &m_Types[std::size_t(index)];
}

CMMObject* CGliderManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    XTRACE("CGliderManager::CreateObject");
    const std::int32_t type = FindName(typeName);
    // An unknown name, a null placement or no factory gives null, and nothing is added to the
    // list.
    if (type < 0 || !placement || !g_UnitKinds.makeGlider) return nullptr;
    CMMObject* glider = g_UnitKinds.makeGlider(*placement, type, gameId);
    if (glider) g_ObjectList.AddObject(glider);
    return glider;
}

// Returns 0 for an unknown glider (sParam untouched), 1 for the base with no modifier or for an
// applied glider modifier, -1 when the word yields no rule ids (always so without a rules table),
// and otherwise the word's modifier type with sParam left at the base values.
int CGliderManager::GetParam(SGliderParameters& sParam, int iID, std::uint32_t dwModifier) const
{
    XTRACE("GetParam( SGliderParameters &sParam, int iID, DWORD dwModifier )");
    const SGliderParameters* base = GetGlider(iID);
    if (!base) return 0;
    sParam = *base;
    if (dwModifier == 0) return 1;
    const IModifierTable* rules = g_UnitKinds.modifiers;
    std::int32_t a = -1, b = -1, c = -1;
    if (rules) rules->GetModifID(dwModifier, &a, &b, &c);
    if (a == -1 && b == -1 && c == -1) return -1;
    const std::uint32_t type = IModifierTable::GetModifType(dwModifier);
    if (type != 1) return int(type);
    // Reached only after the rules table supplied at least one id, so ModifGlider can dereference
    // it.
    return ModifGlider(sParam, *base, a, b, c);
}

int CGliderManager::ModifGlider(SGliderParameters& p, const SGliderParameters& base, std::int32_t a,
                                std::int32_t b, std::int32_t c) const
{
    XTRACE("CGliderManager::ModifGlider");
    const IModifierTable& rules = *g_UnitKinds.modifiers;
    // Sink for the price outputs of the second and third rules, so only the first rule changes the
    // price.
    float noPrice = 0.0f;
    // A heavier hull: WEIGHT is raised as a decrease of minus its base.
    if (a != -1)
        rules.ApplyModif(a, base.m_fDamage, &p.m_fDamage, -base.m_fWeight, &p.m_fWeight, base.m_fPrice,
                         &p.m_fPrice);
    // Each rule is fed the base values, not those an earlier rule wrote into p.
    if (b != -1)
        rules.ApplyModif(b, base.m_fMaxWeight, &p.m_fMaxWeight, base.m_fRotateSpeed, &p.m_fRotateSpeed, 0.0f,
                         &noPrice);
    if (c != -1)
        rules.ApplyModif(c, base.m_fRotateSpeed, &p.m_fRotateSpeed, base.m_fDamage, &p.m_fDamage, 0.0f,
                         &noPrice);
    return 1;
}

// A tenth of the price GetParam leaves: a glider of price 5000 gives 500, and an unknown glider
// gives 0.
float CGliderManager::GetTenthPrice(int id, std::uint32_t modifier) const
{
    SGliderParameters p;
    if (GetParam(p, id, modifier) == 0) return 0.0f;
    return p.m_fPrice * 0.1f;
}

void CGliderManager::InitGlider(int type)
{
    XTRACE("CGliderManager::InitGlider");
    // Invalid type, no model, a model that is no complex object or has no parts: nothing is
    // prepared and m_bPrepared keeps its value.
    if (type < 0 || type >= std::int32_t(m_Types.size())) return;
    SGliderParameters& t = m_Types[std::size_t(type)];
    const std::int32_t id = t.GetModelId();
    if (id < 0 || !g_pModelManager) return;
    auto* object = dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(id));
    if (!object || object->GetPartCount() == 0) return;
    // The body is part 0's model, or part 1's when part 0 has none.
    CModel* body = object->GetPart(0).m_pModel.get();
    if (!body && object->GetPartCount() > 1) body = object->GetPart(1).m_pModel.get();
    if (body) FindAnimations(*body, t.m_nAnims);
    const char* name = GetName(type);
    for (int i = 0; i < SGliderParameters::kFirePoints; ++i)
    {
        // Names FIRE, FIRE1, FIRE2 and so on; the terminator after the digit is already zero from
        // the initialiser.
        char part[8] = "FIRE";
        if (i > 0) part[4] = char('0' + i);
        SGliderMount& m = t.m_FirePoints[i];
        m.m_nPart = FindPart(*object, part);
        if (m.m_nPart < 0) continue;
        CModel* model = object->GetPart(m.m_nPart).m_pModel.get();
        if (!model) continue;
        FindAnimations(*model, m.m_nAnims);
        // A failed transform is only logged; the mount keeps its part and animations.
        if (!CreateTransData(model, &t.m_FireTrans[i])) g_ErrorLog.LogError("TransData error in %s", name);
    }
    static const char* const kMounts[SGliderParameters::kMounts] = {"LIGHTGUN", "LIGHTGUN1", "HEAVYGUN",
                                                                    "HEAVYGUN1", "ROCKET"};
    for (int i = 0; i < SGliderParameters::kMounts; ++i)
    {
        SGliderMount& m = t.m_Mounts[i];
        m.m_nPart = FindPart(*object, kMounts[i]);
        if (m.m_nPart < 0) continue;
        CModel* model = object->GetPart(m.m_nPart).m_pModel.get();
        if (!model) continue;
        FindAnimations(*model, m.m_nAnims);
        // Only the first mount, LIGHTGUN, gets a transform.
        if (i == 0 && !CreateTransData(model, &t.m_LightGunTrans))
            g_ErrorLog.LogError("TransData error in %s", name);
    }
    // Set even when no body or mount was found.
    t.m_bPrepared = 1;
    // The hull's breakable pieces, as directions in the glider's frame
    // (model space mirrors x).
    t.m_nPoints = body ? std::min(body->GetPointCount(), std::int32_t(SGliderParameters::kMaxPoints)) : 0;
    // Point i gets the bit 1u << i, so distinct bits need kMaxPoints of at most 32.
    for (std::int32_t i = 0; i < t.m_nPoints; ++i)
    {
        // A record without a point keeps its bit with no direction, which
        // no hit faces.
        const float* p = body->GetPoint(i);
        // Only x changes sign: a model point (2, 1, 3) becomes (-2, 1, 3).
        t.m_Points[i] = p ? SGliderPoint{{-p[0], p[1], p[2]}, 1u << i} : SGliderPoint{{}, 1u << i};
    }
}

int CGliderManager::CheckKind(int type, int kind) const
{
    // Only kind 1 is restricted: it needs a known glider of standard above 2.
    if (kind != 1) return 1;
    const SGliderParameters* t = GetGlider(type);
    return t && t->m_nStandard > 2 ? 1 : 0;
}

bool CGliderManager::CheckEquipmentClass(int type, int equipment) const
{
    const SGliderParameters* t = GetGlider(type);
    if (!t || !g_UnitKinds.equipmentClass) return false;
    const std::int32_t cls = g_UnitKinds.equipmentClass(equipment);
    if (cls < 0) return false;
    // The glider's own class or one below: standard 4 accepts classes 4 and 3. Any negative class
    // or a missing hook refuses.
    return cls == t->m_nStandard || cls == t->m_nStandard - 1;
}

// --- missiles ----------------------------------------------------------------

bool CMissileManager::Init(const char* section)
{
    XTRACE("CMissileManager::Init");
    const bool ok = DefaultManager::Init(section);
    m_Types.assign(std::size_t(m_nCount), SMissileParameters{});
    m_nTypeCount = m_nCount;
    // Headers are read before the parameters here, unlike gliders.
    ReadTypeHeaders();
    // One glow texture, looked up once, shared by every missile type.
    const std::int32_t glow = FindTextureId("TEX_FX_THING_GLOW_MECH");
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        SMissileParameters& t = m_Types[std::size_t(i)];
        t.m_nTexture = TextureId(name, "Texture");
        t.m_nTexture2 = TextureId(name, "Texture2");
        t.m_nKind = Int(name, "TYPE");
        t.m_fSpeed = Float(name, "SPEED");
        t.m_fDamage = Float(name, "DAMAGE");
        t.m_nDamageType = Int(name, "DAMAGETYPE");
        t.m_nSubCount = Int(name, "NUMSTATE");
        // A zero NUMSTATE or SCALE becomes 1.
        if (t.m_nSubCount == 0) t.m_nSubCount = 1;
        t.m_fScale = Float(name, "SCALE");
        if (t.m_fScale == 0.0f) t.m_fScale = 1.0f;
        // Resolved against the explosion table, which must already hold its rows.
        t.m_iExplo = RowId(g_ExploManager, name, "EXPLO");
        t.m_fRotate = Float(name, "ROTATE");
        t.m_fWeight = Float(name, "WEIGHT");
        // Only exactly 1 bars trading.
        t.m_bNoTrade = Int(name, "NOTRADE") == 1;
        t.m_fPrice = Float(name, "PRICE");
        t.m_nIcon = Int(name, "ICON");
        t.m_nStandard = Int(name, "STANDARD");
        t.m_nSubKind = Int(name, "SUBTYPE");
        t.m_fLifeTime = Float(name, "LIFE_TIME");
        t.m_fDetonationDistance = Float(name, "DISTANCE_DETONATION");
        t.m_fDetonationDelay = Float(name, "DETONATION_DELAY");
        t.m_fStrength = Float(name, "STRENGTH");
        t.m_fResistance = Float(name, "RESISTANCE");
        t.m_iTailModel = ModelId(name, "TAIL_MODEL");
        t.m_nGlowTexture = glow;
        t.m_fWobble = Float(name, "T");
    }
    // Sub-missiles name rows of this same table: resolved once all are known.
    for (std::int32_t i = 0; i < m_nCount; ++i)
        m_Types[std::size_t(i)].m_iSubMissile = RowId(*this, GetName(i), "SUBMISSILE");
    // Needs the sub-missile indices resolved just above.
    ComputeDamages();
    return ok;
}

// Every type is visited, so each is computed once with its whole chain.
void CMissileManager::ComputeDamages()
{
    // 0 not yet visited, 1 on the chain being followed, 2 done.
    std::vector<std::uint8_t> state(m_Types.size(), 0);
    for (std::size_t i = 0; i < m_Types.size(); ++i)
        SubDamage(std::int32_t(i), state);
}

// A type's total is direct DAMAGE plus its explosion's damage plus NUMSTATE times the
// sub-missile's total. For example, 10 direct, 30 explosion and 4 sub-missiles of total 5 give 10
// + 30 + 20 = 60; a finished type returns its stored sum.
float CMissileManager::SubDamage(std::int32_t type, std::vector<std::uint8_t>& state)
{
    SMissileParameters& t = m_Types[std::size_t(type)];
    if (state[std::size_t(type)] == 2) return t.m_fMaxDamage[0] + t.m_fMaxDamage[1] + t.m_fMaxDamage[2];
    state[std::size_t(type)] = 1;
    t.m_fMaxDamage[0] = t.m_fDamage;
    t.m_fMaxDamage[1] = g_ExploManager.GetDamage(t.m_iExplo);
    t.m_fMaxDamage[2] = 0.0f;
    const std::int32_t sub = t.m_iSubMissile;
    // State 1 means the sub-missile is on the chain being followed, a type naming itself included;
    // its link is cut and its share stays 0.
    if (sub >= 0 && state[std::size_t(sub)] == 1)
    {
        // A chain that comes back to a type on it would split for ever.
        g_ErrorLog.LogError("CMissileManager::Init: missile type '%s': SUBMISSILE '%s' leads back to it; "
                            "the sub-missile is dropped",
                            GetName(type), GetName(sub));
        t.m_iSubMissile = -1;
    }
    else if (sub >= 0)
    {
        t.m_fMaxDamage[2] = float(t.m_nSubCount) * SubDamage(sub, state);
    }
    // Marked done only after its sub-chain, so later visits take the stored sum.
    state[std::size_t(type)] = 2;
    return t.m_fMaxDamage[0] + t.m_fMaxDamage[1] + t.m_fMaxDamage[2];
}

// -1 yields a shared default whose model, alpha model and sound are -1; any other index outside
// the table yields null.
const SMissileParameters* CMissileManager::Param(std::int32_t index) const
{
    XTRACE("CMissileManager::Param");
    // No model, alpha model or sound.
    static const SMissileParameters s_default = []
    {
        SMissileParameters p;
        for (char* field : {p.Model, p.ModelAlpha, p.SOUND})
            SObjectTypeHeader::SetId(field, -1);
        return p;
    }();
    if (index == -1) return &s_default;
    if (index < 0 || index >= std::int32_t(m_Types.size())) return nullptr;
    return &m_Types[std::size_t(index)];
}

CMMObject* CMissileManager::CreateMissile(std::int32_t type, const CMatrix& placement, const char* gameId,
                                          std::uint32_t word)
{
    XTRACE("CMissileManager::CreateMissile");
    // The type is not checked here; the factory receives it as given.
    if (!g_UnitKinds.makeMissile) return nullptr;
    CMMObject* missile = g_UnitKinds.makeMissile(placement, type, word, gameId);
    if (missile) g_ObjectList.AddObject(missile);
    return missile;
}

CMMObject* CMissileManager::CreateNetObject(const SNetDescriptor* descriptor)
{
    XTRACE("CMissileManager::CreateNetObject");
    SDynamicNetDescriptor d;
    // sizeof d bytes are copied, so the descriptor must hold at least a whole dynamic descriptor.
    std::memcpy(&d, descriptor, sizeof d);
    const auto index = std::int32_t(d.base.typeRef);
    // Type -1 is refused silently; a wrong object type or an index outside the table is logged.
    if (index == -1) return nullptr;
    if (d.base.type != OBJ_MISSILE || index < 0 || index >= std::int32_t(m_Types.size()))
    {
        g_ErrorLog.LogError("CMissileManager::CreateNetObject: net object %u is no missile (object type %d, "
                            "missile type %d)",
                            d.base.netId, d.base.type, index);
        return nullptr;
    }
    if (!g_UnitKinds.makeMissile) return nullptr;
    CMatrix frame(1.0f);
    // Only the position is taken here; the rest of the state comes from ReadNetDescriptor.
    frame.SetTranslation(CVector{d.base.position[0], d.base.position[1], d.base.position[2]});
    CMMObject* missile = g_UnitKinds.makeMissile(frame, index, 0, nullptr);
    if (!missile) return nullptr;
    // The size the reader reports is not used.
    int size = 0;
    missile->ReadNetDescriptor(descriptor, &size);
    // Set after the read, so these values win over anything the descriptor reader wrote.
    missile->m_nNetId = d.base.netId;
    missile->m_bNetwork = 1;
    missile->m_bLocal = 0;
    g_ObjectList.AddObject(missile);
    g_ObjectList.AddNetObject(missile);
    return missile;
}

// Extra direct damage beyond DAMAGE: with base 20 and a rule raising it to 26, the answer is 6.
// The second rule works on the first value slot, the third on the second.
float CMissileManager::GetAddDirectHit(std::int32_t type, std::uint32_t modifier) const
{
    XTRACE("CMissileManager::GetAddDirectHit");
    if (type < 0 || type >= std::int32_t(m_Types.size())) return 0.0f;
    const IModifierTable* rules = g_UnitKinds.modifiers;
    // Only a weapon word adds anything: without a modifier a hit deals
    // DAMAGE once (the word 0 must not add DAMAGE a second time).
    if (!rules || IModifierTable::GetModifType(modifier) != 2) return 0.0f;
    std::int32_t a = -1, b = -1, c = -1;
    rules->GetModifID(modifier, &a, &b, &c);
    if (b == -1 && c == -1) return 0.0f;
    const float base = m_Types[std::size_t(type)].m_fDamage;
    float damage = base, unused = 0.0f, noPrice = 0.0f;
    if (b != -1) rules->ApplyModif(b, base, &damage, 0.0f, &unused, 0.0f, &noPrice);
    if (c != -1) rules->ApplyModif(c, 0.0f, &unused, base, &damage, 0.0f, &noPrice);
    return damage - base;
}

float CMissileManager::GetMaxDamage(float out[3], std::int32_t type, std::uint32_t modifier) const
{
    XTRACE("CMissileManager::GetMaxDamage");
    // An index outside the table leaves out untouched and returns 0.
    if (type < 0 || type >= std::int32_t(m_Types.size())) return 0.0f;
    const SMissileParameters& t = m_Types[std::size_t(type)];
    std::copy(t.m_fMaxDamage, t.m_fMaxDamage + 3, out);
    // With a modifier only the direct part is recomputed; the explosion and sub-missile parts stay
    // as stored.
    if (modifier) out[0] = t.m_fDamage + GetAddDirectHit(type, modifier);
    return out[0] + out[1] + out[2];
}

// --- explosions --------------------------------------------------------------

bool CExploManager::Init(const char* section)
{
    XTRACE("CExploManager::Init");
    // Headers are read before the layer fields, so the sound index below is available.
    const bool ok = DefaultManager::Init(section);
    m_Types.assign(std::size_t(m_nCount), SExploParameters{});
    m_nTypeCount = m_nCount;
    ReadTypeHeaders();
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        SExploParameters& t = m_Types[std::size_t(i)];
        t.m_fDamage = Float(name, "DAMAGE");
        t.m_nDamageType = Int(name, "DAMAGETYPE");
        t.m_fRadius = Float(name, "RADIUS");
        // A missing RADIUS means 10.
        if (t.m_fRadius == 0.0f) t.m_fRadius = 10.0f;
        t.m_fImpulse = Float(name, "IMPULSE");
        t.m_fLightRadius = Float(name, "LIGHTRADIUS");
        // The light is on exactly when LIGHTRADIUS is non-zero.
        t.m_bLight = t.m_fLightRadius != 0.0f;
        const auto rgb = std::uint32_t(Int(name, "LIGHTCOLOR"));
        // Swaps the lowest and third bytes and keeps the other two: 0x00112233 becomes 0x00332211.
        t.m_dwLightColor = (rgb & 0xFF00FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
        t.m_bPlane = Int(name, "ISPLANE") == 1;
        t.m_iSound = t.GetSoundIndex();
        for (int n = 0; n < SExploParameters::kLayers; ++n)
        {
            SExploLayer& l = t.m_Layers[n];
            char key[32];
            // K writes into the shared key buffer, so each returned name holds only until the next
            // K or snprintf.
            auto K = [&](const char* format)
            {
                std::snprintf(key, sizeof key, format, n);
                return key;
            };
            auto I = [&](const char* format) { return Int(name, K(format)); };
            auto F = [&](const char* format) { return Float(name, K(format)); };
            auto OneIfZero = [](float v) { return v == 0.0f ? 1.0f : v; };
            l.m_nKind = I("TYPE%d");
            // NTEX is clamped into 1..kMaxTextures. A raw NTEX of 1 or less reads TEXTURE<n>, and
            // a larger one reads TEXTURE<n>_0 upward: NTEX 3 reads TEXTURE<n>_0 to TEXTURE<n>_2.
            l.m_nTextures = std::clamp(I("NTEX%d"), 1, SExploLayer::kMaxTextures);
            if (l.m_nTextures == 1 && I("NTEX%d") <= 1)
                l.m_nTexture[0] = TextureId(name, K("TEXTURE%d"));
            else
                for (int k = 0; k < l.m_nTextures; ++k)
                {
                    std::snprintf(key, sizeof key, "TEXTURE%d_%d", n, k);
                    l.m_nTexture[k] = TextureId(name, key);
                }
            l.m_fDelay = F("DELAY%d");
            // Zero DURATION or SCALE means 1, and XSTATE and YSTATE are at least 1.
            l.m_fDuration = OneIfZero(F("DURATION%d"));
            l.m_fScale = OneIfZero(F("SCALE%d"));
            l.m_fScale2 = F("SCALE2_%d");
            l.m_nXState = std::max(1, I("XSTATE%d"));
            l.m_nYState = std::max(1, I("YSTATE%d"));
            l.m_nMapColor = I("MAPCOLOR%d");
            l.m_nAdd = I("ADD%d");
            l.m_bRandomPhase = I("RANDOMPHASE%d") != 0;
            l.m_fSpeed = F("SPEED%d");
            l.m_nNum = I("NUM%d");
            l.m_fShift = F("SHIFT%d");
            l.m_fOpacity = F("OPACITY%d");
            l.m_fHideTime = F("HIDETIME%d");
            // Models follow the same rule as textures: MODEL<n> for a raw NMODEL of 1 or less,
            // MODEL<n>_k otherwise.
            l.m_nModels = std::clamp(I("NMODEL%d"), 1, SExploLayer::kMaxModels);
            if (l.m_nModels == 1 && I("NMODEL%d") <= 1)
                l.m_nModel[0] = ModelId(name, K("MODEL%d"));
            else
                for (int k = 0; k < l.m_nModels; ++k)
                {
                    std::snprintf(key, sizeof key, "MODEL%d_%d", n, k);
                    l.m_nModel[k] = ModelId(name, key);
                }
            l.m_nTrail = I("XTYPE%d");
        }
    }
    // Child explosions name rows of this same table: resolved once all are known.
    for (std::int32_t i = 0; i < m_nCount; ++i)
        for (int n = 0; n < SExploParameters::kLayers; ++n)
        {
            // Child names are looked up only after every row is known, so a child may name any
            // row, later ones included.
            char key[32];
            std::snprintf(key, sizeof key, "ID1_%d", n);
            m_Types[std::size_t(i)].m_Layers[n].m_iChild = RowId(*this, GetName(i), key);
        }
    return ok;
}

const void* CExploManager::GetType(std::int32_t index) const
{
    // The -1 default has radius 0, not the 10 a parsed row defaults to, and no model or sound.
    static const SExploParameters s_default = []
    {
        SExploParameters p;
        p.m_fRadius = 0.0f;
        for (char* field : {p.Model, p.ModelAlpha, p.SOUND})
            SObjectTypeHeader::SetId(field, -1);
        return p;
    }();
    return index == -1 ? &s_default : Param(index);
}

const SExploParameters* CExploManager::Param(std::int32_t index) const
{
    XTRACE("CExploManager::Param");
    if (index < 0 || index >= std::int32_t(m_Types.size())) return nullptr;
    return &m_Types[std::size_t(index)];
}

float CExploManager::GetDamage(std::int32_t index) const
{
    const SExploParameters* t = Param(index);
    // 0 for -1 or an unknown index, so a missile without EXPLO adds no explosion damage.
    return t ? t->m_fDamage : 0.0f;
}

CMMObject* CExploManager::CreateObject(std::int32_t index, const CMatrix& placement)
{
    XTRACE("CExploManager::CreateObject");
    // An unknown index or no factory gives null, and nothing is added to the list.
    if (!Param(index) || !g_UnitKinds.makeExplo) return nullptr;
    CMMObject* explo = g_UnitKinds.makeExplo(placement, index);
    if (explo) g_ObjectList.AddObject(explo);
    return explo;
}

/*
 * Turns each weapon record of the resource table into an SGunParameters entry and hands out copies
 * changed by a modifier word. Init reads every record by name, then overwrites each name field
 * with the id it resolves to, which the Get...Id accessors read back. GetGun gives the plain
 * record; GetParam gives a copy with modifiers applied through ModifGun. Two things are filled
 * lazily into the shared records: GetMaxDamage caches the unmodified damage, and InitGun finds the
 * fire points once the weapon's model has loaded.
 */
#include "units/GunManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/ResourceDB.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "graphics/TextureManager.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/ModifManager.h"
#include "units/KindManagers.h"
#include "units/UnitTypes.h"

#include <cstdio>
#include <cstring>

CGunManager g_GunManager;

// Each accessor reads back the id Init stored in the name field, -1 when the name did not resolve.
std::int32_t SGunParameters::GetModelId() const
{
    return FieldId(m_Model);
}
std::int32_t SGunParameters::GetMissileId() const
{
    return FieldId(m_Missile);
}
std::int32_t SGunParameters::GetExploId() const
{
    return FieldId(m_Explo);
}
std::int32_t SGunParameters::GetSoundId() const
{
    return FieldId(m_Sound);
}
std::int32_t SGunParameters::GetSoundEndId() const
{
    return FieldId(m_SoundEnd);
}

namespace
{

// A float field; a value read as exactly 0 takes the default.
float FloatOr(const char* record, const char* field, float defaultValue)
{
    const float v = g_ResourceDB.GetFloatField(record, field, 0.0f);
    return v == 0.0f ? defaultValue : v;
}

// Only an exact 1 counts, so a stored 2 reads as false.
bool Flag(const char* record, const char* field)
{
    return g_ResourceDB.GetIntegerField(record, field, 0) == 1;
}

void Name(const char* record, const char* field, char out[32])
{
    g_ResourceDB.GetStringField(record, field, out, 32);
}

// -1 for an empty name or a missing manager, so a weapon with no sound or no missile keeps id -1.
std::int32_t Resolve(const DefaultManager* pool, const char* name)
{
    return pool && name[0] ? pool->FindName(name) : -1;
}

void ReadGun(const char* r, SGunParameters& g)
{
    Name(r, "Model", g.m_Model);
    Name(r, "FXMODEL", g.m_FxModel);
    Name(r, "FXMODEL2", g.m_FxModel2);
    g.m_bDoubleGun = Flag(r, "DoubleGun");
    g.m_nStandard = g_ResourceDB.GetIntegerField(r, "Standard", 0);
    g.m_nType = g_ResourceDB.GetIntegerField(r, "TYPE", 0);
    // A type 0 weapon is always double, whatever DoubleGun says.
    if (g.m_nType == 0) g.m_bDoubleGun = 1;
    g.m_Color[0] = g_ResourceDB.GetFloatField(r, "RColor", 0.0f);
    g.m_Color[1] = g_ResourceDB.GetFloatField(r, "GColor", 0.0f);
    g.m_Color[2] = g_ResourceDB.GetFloatField(r, "BColor", 0.0f);
    g.m_Color[3] = 1.0f;
    g.m_nShootType = g_ResourceDB.GetIntegerField(r, "ShootType", 0);
    Name(r, "ShootTex", g.m_ShootTex[0]);
    Name(r, "ShootTex1", g.m_ShootTex[1]);
    Name(r, "ShootTex2", g.m_ShootTex[2]);
    Name(r, "ShootTex3", g.m_ShootTex[3]);
    g.m_nXState = g_ResourceDB.GetIntegerField(r, "XSTATE", 0);
    g.m_fShootScale = FloatOr(r, "ShootScale", 1.0f);
    // The table gives shots per minute.
    const float rate = g_ResourceDB.GetFloatField(r, "RATEOFFIRE", 0.0f);
    // 600 per minute gives 10 shots a second; a missing or 0 entry gives 1.
    g.m_fRateOfFire = rate == 0.0f ? 1.0f : rate * 0.016666668f;
    Name(r, "MISSILE", g.m_Missile);
    Name(r, "EXPLO", g.m_Explo);
    Name(r, "IDSOUND", g.m_Sound);
    Name(r, "IDSOUNDEND", g.m_SoundEnd);
    g.m_fDamage = g_ResourceDB.GetFloatField(r, "DAMAGE", 0.0f);
    g.m_nDamageType = g_ResourceDB.GetIntegerField(r, "DAMAGETYPE", 0);
    g.m_fPower = g_ResourceDB.GetFloatField(r, "POWER", 0.0f);
    g.m_fSpare = g_ResourceDB.GetFloatField(r, "SPARE", 0.0f);
    g.m_fReconstruction = g_ResourceDB.GetFloatField(r, "RECONSTRUCTION", 0.0f);
    g.m_fFireTime = FloatOr(r, "TFIRE", 10.0f);
    // Read after TFIRE because its default is half the fire time: with neither entry, 10 and 5.
    g.m_fCoolTime = FloatOr(r, "TCOOL", g.m_fFireTime * 0.5f);
    g.m_bTypeArms = Flag(r, "TYPEARMS");
    g.m_bVType = Flag(r, "VTYPE");
    g.m_fPrice = g_ResourceDB.GetFloatField(r, "PRICE", 0.0f);
    g.m_fMaxDistance = g_ResourceDB.GetFloatField(r, "MAXDISTANCE", 0.0f);
    g.m_bNoTrade = Flag(r, "NOTRADE");
    g.m_fWeight = FloatOr(r, "WEIGHT", 20.0f);
    g.m_fFxTime = FloatOr(r, "FXTIME", 0.25f);
    g.m_fFxModelTime = FloatOr(r, "FXMODELTIME", 0.5f);
    g.m_nIcon = g_ResourceDB.GetIntegerField(r, "ICON", 0);
    g.m_fAngle = FloatOr(r, "ANGLE", 30.0f);
    g.m_fInsideMul = FloatOr(r, "INSIDE_MUL", 1.0f);
    g.m_vInside[0] = g_ResourceDB.GetFloatField(r, "INSIDE_X", 0.0f);
    g.m_vInside[1] = g_ResourceDB.GetFloatField(r, "INSIDE_Y", 0.0f);
    g.m_vInside[2] = g_ResourceDB.GetFloatField(r, "INSIDE_Z", 0.0f);
}

// Shoot types whose damage GetMaxDamage takes from the record itself (DAMAGE and the EXPLO
// explosion); every other type takes it from its missile.
bool IsInstantHit(std::int32_t shootType)
{
    switch (shootType)
    {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

} // namespace

// The base Init supplies the names and m_nCount that size the records; its result is returned as
// is after reading.
bool CGunManager::Init(const char* section)
{
    XTRACE("CGunManager::Init");
    const bool ok = DefaultManager::Init(section);
    m_Records.assign(std::size_t(m_nCount), SGunParameters{});
    for (std::int32_t i = 0; i < m_nCount; ++i)
        ReadGun(GetName(i), m_Records[std::size_t(i)]);
    const DefaultManager* models = g_pModelManager;
    const DefaultManager* textures = g_pTextureManager;
    const DefaultManager* sounds = g_pSoundManager;
    for (SGunParameters& g : m_Records)
    {
        // Fire points are found later by InitGun, once the model has loaded.
        g.m_bInitialized = 0;
        // From here each name field holds the resolved id instead of the name.
        SetFieldId(g.m_Model, Resolve(models, g.m_Model));
        SetFieldId(g.m_FxModel, Resolve(models, g.m_FxModel));
        SetFieldId(g.m_FxModel2, Resolve(models, g.m_FxModel2));
        for (char* tex : g.m_ShootTex)
            SetFieldId(tex, Resolve(textures, tex));
        SetFieldId(g.m_Explo, Resolve(&g_ExploManager, g.m_Explo));
        SetFieldId(g.m_Missile, Resolve(&g_MissileManager, g.m_Missile));
        SetFieldId(g.m_Sound, Resolve(sounds, g.m_Sound));
        SetFieldId(g.m_SoundEnd, Resolve(sounds, g.m_SoundEnd));
        // Marks the damage cache empty for GetMaxDamage.
        for (float& v : g.m_MaxDamage)
            v = SGunParameters::kNotComputed;
    }
    return ok;
}

const SGunParameters* CGunManager::GetGun(std::int32_t index) const
{
    XTRACE("CGunManager::GetGun");
    // An all-zero record for any out-of-range index, so callers never get null; it has no fire
    // points set up.
    static const SGunParameters kNone = []
    {
        SGunParameters g;
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        return g;
    }();
    if (index < 0 || index >= std::int32_t(m_Records.size())) return &kNone;
    return &m_Records[std::size_t(index)];
}

void CGunManager::GetParam(SGunParameters* out, std::int32_t index, std::uint32_t word, bool computeDamage)
{
    XTRACE("CGunManager::GetParam");
    // An out-of-range index leaves *out untouched.
    if (index < 0 || index >= std::int32_t(m_Records.size())) return;
    *out = m_Records[std::size_t(index)];
    if (word == 0) return;
    std::int32_t a = -1, b = -1, c = -1;
    g_ModifManager.GetModifID(word, &a, &b, &c);
    // Modifiers apply only when the word names at least one and is of weapon kind; otherwise the
    // copy stays the plain record.
    if ((a != -1 || b != -1 || c != -1) && CModifManager::GetModifType(word) == MODIF_WEAPON)
        ModifGun(index, out, a, b, c, computeDamage);
}

void CGunManager::ModifGun(std::int32_t index, SGunParameters* p, std::int32_t a, std::int32_t b,
                           std::int32_t c, bool computeDamage)
{
    XTRACE("CGunManager::ModifGun");
    if (index < 0 || index >= std::int32_t(m_Records.size())) return;
    const SGunParameters& base = m_Records[std::size_t(index)];
    std::uint32_t word = 0;
    // Rebuilds a word from the modifier records actually found, so ids without a record add
    // nothing.
    auto collect = [&](std::int32_t record)
    {
        if (const SModifParameters* m = g_ModifManager.GetModif(record))
            CModifManager::UpgradeModif(&word, m->m_dwUnicumId);
    };
    // Negated bases turn the direction of a factor: property 0 raises the
    // rate of fire and the energy drawn, property 2 lowers the energy drawn.
    if (a != -1)
    {
        // The bases passed are always the plain record's values, not what an earlier modifier
        // wrote into p.
        g_ModifManager.ApplyModif(a, base.m_fRateOfFire, &p->m_fRateOfFire, -base.m_fPower, &p->m_fPower,
                                  base.m_fPrice, &p->m_fPrice);
        collect(a);
    }
    if (b != -1)
    {
        g_ModifManager.ApplyModif(b, base.m_fDamage, &p->m_fDamage, base.m_fFireTime, &p->m_fFireTime,
                                  base.m_fPrice, &p->m_fPrice);
        collect(b);
    }
    if (c != -1)
    {
        g_ModifManager.ApplyModif(c, -base.m_fPower, &p->m_fPower, base.m_fDamage, &p->m_fDamage,
                                  base.m_fPrice, &p->m_fPrice);
        collect(c);
    }
    // The modified maximum damage is computed only on request and when some modifier record was
    // found.
    if (computeDamage && word != 0) GetMaxDamage(p->m_MaxDamage, index, word, true);
}

float CGunManager::GetMaxDamage(float out[3], std::int32_t index, std::uint32_t word, bool includeExplosion)
{
    XTRACE("CMissileManager::GetMaxDamage");
    // An out-of-range index returns 0 and leaves out unwritten.
    if (index < 0 || index >= std::int32_t(m_Records.size())) return 0.0f;
    SGunParameters& g = m_Records[std::size_t(index)];
    // The shared record's m_MaxDamage caches the three unmodified maxima; kNotComputed marks it
    // empty.
    const bool notComputed = g.m_MaxDamage[0] == SGunParameters::kNotComputed;
    const bool instant = IsInstantHit(g.m_nShootType);
    float A[3] = {}, B[3] = {};
    if (instant)
    {
        if (notComputed)
        {
            g.m_MaxDamage[0] = g.m_fDamage;
            g.m_MaxDamage[1] = g.GetExploId() != -1 ? g_ExploManager.GetDamage(g.GetExploId()) : 0.0f;
            g.m_MaxDamage[2] = 0.0f;
        }
    }
    else if (notComputed || word != 0)
    {
        // A and B are the missile's maxima without and with the word; only A is cached, and once
        // cached a missile gun with word 0 skips both calls, leaving A and B zero.
        g_MissileManager.GetMaxDamage(A, g.GetMissileId(), 0);
        g_MissileManager.GetMaxDamage(B, g.GetMissileId(), word);
        if (notComputed)
            for (int i = 0; i < 3; ++i)
                g.m_MaxDamage[i] = A[i];
    }
    float first = g.m_MaxDamage[0];
    if (instant && word != 0)
    {
        SGunParameters modified;
        // computeDamage false keeps ModifGun from calling back into GetMaxDamage.
        GetParam(&modified, index, word, false);
        first = modified.m_fDamage;
    }
    // The cache plus the word's difference: cached {30, 20, 0}, A {30, 20, 0} and B {36, 20, 0}
    // give {36, 20, 0}, returning 36, or 56 with the explosion.
    out[0] = first + B[0] - A[0];
    out[1] = g.m_MaxDamage[1] + B[1] - A[1];
    out[2] = g.m_MaxDamage[2] + B[2] - A[2];
    return out[0] + out[2] + (includeExplosion ? out[1] : 0.0f);
}

void CGunManager::InitGun(std::int32_t index)
{
    XTRACE("CGunManager::InitGun");
    if (index < 0 || index >= std::int32_t(m_Records.size())) return;
    SGunParameters& g = m_Records[std::size_t(index)];
    // Cleared first, so a model without an FX marker leaves the point at the model's origin.
    for (float& v : g.m_vFirePoint)
        v = 0.0f;
    // The model may still be loading: then the gun asks again next time.
    IModelObject* model = g_pModelManager ? g_pModelManager->GetModel(g.GetModelId()) : nullptr;
    auto* complex = dynamic_cast<CComplexObject*>(model);
    // With no complex model the markers read as missing and m_bInitialized stays 0.
    if (!complex)
    {
        g.m_FirePoints[0] = g.m_FirePoints[1] = g.m_FirePoints[2] = -1;
        g.m_iFireObject = -1;
        return;
    }
    g.m_bInitialized = 1;
    // The model file keeps its fire points as marker parts: a marker's
    // lowest corner is its point.
    g.m_FirePoints[0] = complex->FindObject("FX");
    g.m_FirePoints[1] = complex->FindObject("FX1");
    g.m_FirePoints[2] = complex->FindObject("FX2");
    // The FIRE part's index is the state slot Draw drives with the firing intensity.
    g.m_iFireObject = complex->FindObject("FIRE");
    if (g.m_FirePoints[0] >= 0)
    {
        // Only FX gives the record's point; FX1 and FX2 keep just their part indices.
        const CMatrix point = GetMountMatrix(g.GetModelId(), g.m_FirePoints[0]);
        g.m_vFirePoint[0] = point.m[3][0];
        g.m_vFirePoint[1] = point.m[3][1];
        g.m_vFirePoint[2] = point.m[3][2];
    }
}

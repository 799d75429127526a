/*
 * Reads the modifier records of a resource section and works on the packed modifier words that
 * items carry. A word keeps a 4-bit level for each of properties 0..2 in bits 0-11 and the item
 * type in bits 12-15. CreateModif writes those nibbles, and GetProperties and GetModifLevel read
 * them back. GetModifID rebuilds single-property words and finds the records whose UNICUM_ID
 * matches them, and ApplyModif then uses those records' factors. Init must run first, because the
 * records are empty until then.
 */
#include "units/ModifManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/ResourceDB.h"
#include "graphics/ModelManager.h"
#include "units/UnitTypes.h"

CModifManager g_ModifManager;

bool CModifManager::Init(const char* section)
{
    XTRACE("CModifManager::Init");
    // The records are sized from the base's count and filled whatever the base init returns; its
    // result is only passed on.
    const bool ok = DefaultManager::Init(section);
    m_Records.assign(std::size_t(m_nCount), SModifParameters{});
    for (std::int32_t i = 0; i < m_nCount; ++i)
    {
        const char* name = GetName(i);
        SModifParameters& r = m_Records[std::size_t(i)];
        // A missing field reads as 0. CreateModif never returns 0 for a level of 1..15, so a
        // record without UNICUM_ID is never found through GetModifID.
        r.m_dwUnicumId = std::uint32_t(g_ResourceDB.GetIntegerField(name, "UNICUM_ID", 0));
        g_ResourceDB.GetStringField(name, "Model", r.m_Model, sizeof r.m_Model);
        r.m_nMask = g_ResourceDB.GetIntegerField(name, "MASK", 0);
        r.m_fPrice = g_ResourceDB.GetFloatField(name, "PRICE", 0.0f);
        r.m_fProbability = g_ResourceDB.GetFloatField(name, "PROBABILITY", 0.0f);
        r.m_fKChangePrice = g_ResourceDB.GetFloatField(name, "K_CHANGE_PRICE", 0.0f);
        r.m_fKIncrease1 = g_ResourceDB.GetFloatField(name, "K_INCREASE_1_PAR", 0.0f);
        r.m_fKDecrease2 = g_ResourceDB.GetFloatField(name, "K_DECREASE_2_PAR", 0.0f);
    }
    for (SModifParameters& r : m_Records)
        SetFieldId(r.m_Model, g_pModelManager && r.m_Model[0] ? g_pModelManager->FindName(r.m_Model) : -1);
    return ok;
}

std::uint32_t CModifManager::CreateModif(std::uint32_t word, std::uint32_t type, std::uint32_t property,
                                         std::uint32_t level)
{
    XTRACE("CModifManager::CreateModif");
    if (level == 0)
    {
        g_ErrorLog.LogDebug("CModifManager::CreateModif - dwLevel=NULL");
        return 0;
    }
    // Example: word 0, type 2, property 1, level 3 gives shift 4, nibble 0x30 and type 0x2000, so
    // the result is 0x2030. The levels of the word's other properties are kept.
    const std::uint32_t shift = 4 * (property & 3);
    word = (word & ~(0xfu << shift)) | ((level & 0xf) << shift);
    return (word & ~0xf000u) | ((type & 0xf) << 12);
}

void CModifManager::GetModifLevel(std::uint32_t word, std::uint32_t* l0, std::uint32_t* l1, std::uint32_t* l2)
{
    XTRACE("CModifManager::GetModifLevel");
    *l0 = GetModifNibble(word, 0);
    *l1 = GetModifNibble(word, 1);
    *l2 = GetModifNibble(word, 2);
}

void CModifManager::GetProperties(std::uint32_t word, std::uint32_t* type, std::uint32_t* property,
                                  std::uint32_t* level)
{
    XTRACE("CModifManager::GetProperties");
    *type = GetModifType(word);
    int set = 0;
    std::uint32_t found = 0, foundLevel = 0;
    // Example: in 0x2030 only nibble 1 is set, giving type 2, property 1, level 3. In 0x2031 two
    // nibbles are set, giving type 0 and level 0.
    for (std::uint32_t p = 0; p < 3; ++p)
    {
        const std::uint32_t l = GetModifNibble(word, p);
        if (l == 0) continue;
        ++set;
        found = p;
        foundLevel = l;
    }
    if (set == 1)
    {
        *property = found;
        *level = foundLevel;
    }
    else if (set == 0)
    {
        *level = 0;
    }
    else
    {
        *type = 0;
        *level = 0;
    }
}

std::int32_t CModifManager::FindModif(std::uint32_t identifier) const
{
    XTRACE("CModifManager::FindModif");
    // A linear search, so a duplicated identifier resolves to its lowest index.
    for (std::size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].m_dwUnicumId == identifier) return std::int32_t(i);
    return -1;
}

void CModifManager::GetModifID(std::uint32_t word, std::int32_t* a, std::int32_t* b, std::int32_t* c) const
{
    XTRACE("CModifManager::GetModifID");
    std::int32_t* out[3] = {a, b, c};
    const std::uint32_t type = GetModifType(word);
    for (std::uint32_t p = 0; p < 3; ++p)
    {
        const std::uint32_t level = GetModifNibble(word, p);
        *out[p] = level ? FindModif(CreateModif(0, type, p, level)) : -1;
    }
}

bool CModifManager::UpgradeModif(std::uint32_t* itemWord, std::uint32_t identifier)
{
    XTRACE("CModifManager::UpgradeModif");
    std::uint32_t type = 0, property = 0, level = 0;
    GetProperties(identifier, &type, &property, &level);
    const std::uint32_t itemType = GetModifType(*itemWord);
    // An item of type 0 takes a modifier of any type and gets that type from it.
    if (itemType != 0 && itemType != type) return false;
    if (GetModifNibble(*itemWord, property) != 0) return false;
    // An identifier of no single property cannot be added (its level is 0).
    if (level == 0) return false;
    *itemWord = CreateModif(*itemWord, type, property, level);
    return true;
}

void CModifManager::ApplyModif(std::int32_t index, float base1, float* p1, float base2, float* p2,
                               float basePrice, float* price) const
{
    XTRACE("CModifManager::ApplyModif");
    const SModifParameters* r = GetModif(index);
    if (!r) return;
    *p1 += (r->m_fKIncrease1 - 1.0f) * base1;
    *p2 -= (1.0f - r->m_fKDecrease2) * base2;
    *price += (r->m_fKChangePrice - 1.0f) * basePrice;
    if (*p1 < 0.0f) *p1 = 0.0f;
    if (*p2 < 0.0f) *p2 = 0.0f;
    if (*price < 0.0f) *price = 0.0f;
}

const SModifParameters* CModifManager::GetModif(std::int32_t index) const
{
    XTRACE("CModifManager::GetModif");
    if (index < 0 || index >= std::int32_t(m_Records.size())) return nullptr;
    return &m_Records[std::size_t(index)];
}

/*
 * Equipment items keep a type key, a modification word and accumulated damage. Assign resolves the
 * item's parameters and copies the values the item exposes, and a new type always starts
 * undamaged. For word 0 the parameters are the manager's shared record; otherwise they are a
 * privately owned copy with the modifications applied. Saving writes a 32-byte type name, the
 * damage and the word. Loading reads the whole record into an SEqpImage before Restore reassigns
 * the type and replays the damage through Damage. Glider data follows the same path against the
 * glider manager and also writes its parameter pointer through a mirror.
 */
#include "units/Equipment.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/StreamReader.h"

#include <cstring>

// Takes as much of *amount as the item can still absorb and hands the rest back. With durability
// 100 and damage 80, a hit of 15 leaves damage 95 and *amount 0. A hit of 30 leaves damage 100,
// *amount 10 and the item destroyed. A hit exactly equal to the room left also destroys it.
void CMMEqp::Damage(float* amount)
{
    m_bDamaged = 1;
    const float room = GetDurability() - m_fDamage;
    if (room > *amount)
    {
        m_fDamage += *amount;
        *amount = 0.0f;
        return;
    }
    *amount -= room;
    m_fDamage = GetDurability();
    m_bDestroyed = 1;
}

void CMMEqp::ClearDamage()
{
    m_fDamage = 0.0f;
    m_bDestroyed = 0;
    m_bDamaged = 0;
}

void CMMEqp::SaveToStream(CMemStream& stream) const
{
    char name[32] = {};
    // A key with no name in the table is saved under kDefaultTypeName, so the record keeps its
    // fixed size.
    const char* typeName = GetTable().GetName(m_Key.Index());
    CopyName(name, typeName ? typeName : kDefaultTypeName);
    stream.Write(name, sizeof name);
    // Damage and word take four bytes each after the 32-byte name; CEquipment writes its flag byte
    // before all of them.
    stream.Write(&m_fDamage, 4);
    stream.Write(&m_dwModif, 4);
}

SEqpImage CMMEqp::ReadImage(CStreamReader& in, std::uint32_t version, bool withFlag)
{
    // Every item record is read here (the mechanoid reads its whole record
    // before it changes): a damaged one is named as the item's load.
    XTRACE("CMMEqp::LoadFromStream");
    // Records before version 256 lack the four-byte word, and the flag adds one byte. The size is
    // checked before any byte is read.
    const std::uint32_t size = (version >= 256 ? kRecordSize : kRecordSize - 4) + (withFlag ? 1 : 0);
    if (in.Left() < size)
        in.Fail("%s record: %u bytes wanted, %u left", withFlag ? "equipment item" : "item", size, in.Left());
    SEqpImage image;
    if (withFlag) image.m_bFlag = in.U8();
    in.Bytes(image.m_szName, 32);
    // The damage goes into the item's wear and every sum made with it.
    image.m_fDamage = in.F32("item damage");
    // Older records load with word 0, so they use the shared parameters.
    image.m_dwModif = version >= 256 ? in.U32() : 0;
    return image;
}

void CMMEqp::Restore(const SEqpImage& image, std::uint32_t version)
{
    STypeKey key;
    std::memcpy(key.m_Bytes, image.m_szName, 32);
    // Newer records name the type; older ones hold its index in place.
    if (version > 256) key.SetIndex(FindTypeName(image.m_szName));
    Assign(key, image.m_dwModif);
    float damage = image.m_fDamage;
    // Assign has just cleared the damage; replaying it through Damage clamps it to durability and
    // sets the destroyed flag. Zero is skipped so the item is not marked damaged.
    if (damage != 0.0f) Damage(&damage);
}

void CMMEqp::LoadFromStream(CStreamReader& in, std::uint32_t version)
{
    XTRACE("CMMEqp::LoadFromStream");
    Restore(ReadImage(in, version, false), version);
}

CEquipment::CEquipment(const STypeKey& key)
{
    // The item starts empty, so a key of -1 leaves it with no type; such a key is only logged.
    m_Key.SetIndex(-1);
    if (key.Index() != -1)
        Assign(key, 0);
    else
        g_ErrorLog.LogDebug("CEquipment::CEquipment Equipment '%d' does not exists.", key.Index());
}

void CEquipment::Assign(const STypeKey& key, std::uint32_t word)
{
    STypeKey k = key;
    // An index out of range is logged and turned into -1. An index of -1 passes silently,
    // GetEquipment returns null for it, and every value below then becomes 0.
    if (k.Index() < -1 || k.Index() >= g_EquipmentManager.GetCount())
    {
        g_ErrorLog.LogDebug("CEquipment::Assign Invalid ID = '%d' ", k.Index());
        k.SetIndex(-1);
    }
    // The previous owned copy is released and the pointer cleared first, so m_pParams never points
    // at a freed copy.
    m_pOwn.reset();
    m_pParams = nullptr;
    if (const SEquipmentParameters* table = g_EquipmentManager.GetEquipment(k.Index()))
    {
        // A nonzero word gets an owned copy with its modifications applied; word 0 points straight
        // into the manager's table, which the item does not own.
        if (word != 0)
        {
            m_pOwn = std::make_unique<SEquipmentParameters>();
            g_EquipmentManager.GetParam(m_pOwn.get(), k.Index(), word);
            m_pParams = m_pOwn.get();
        }
        else
        {
            m_pParams = table;
        }
    }
    m_Key = k;
    m_dwModif = word;
    ClearDamage();
    const SEquipmentParameters* p = m_pParams;
    m_fWeight = p ? p->m_fWeight : 0.0f;
    m_fPower = p ? p->m_fPower : 0.0f;
    m_fValue1 = p ? p->m_fValue1 : 0.0f;
    // Durability comes from the record's damage field.
    m_fDurability = p ? p->m_fDamage : 0.0f;
    m_fPrice = p ? p->m_fPrice : 0.0f;
    m_fValue3 = p ? p->m_fValue3 : 0.0f;
    m_fValue2 = p ? p->m_fValue2 : 0.0f;
    Publish();
}

const DefaultManager& CEquipment::GetTable() const
{
    return g_EquipmentManager;
}

void CEquipment::SaveToStream(CMemStream& stream) const
{
    // The flag byte goes first, where ReadImage reads it when called with withFlag.
    stream.Write(&m_bFlag, 1);
    CMMEqp::SaveToStream(stream);
}

void CEquipment::LoadFromStream(CStreamReader& in, std::uint32_t version)
{
    XTRACE("CEquipment::LoadFromStream");
    // The whole record must be there before anything changes.
    const SEqpImage image = ReadImage(in, version, true);
    Restore(image, version);
    m_bFlag = image.m_bFlag;
}

void CGliderData::Assign(const STypeKey& key, std::uint32_t word)
{
    // Unlike CEquipment::Assign there is no range check here: an index the glider manager has no
    // record for leaves the parameters null and the weight 0.
    m_pOwn.reset();
    m_pParams = nullptr;
    if (const SGliderParameters* table = g_GliderManager.GetGlider(key.Index()))
    {
        if (word != 0)
        {
            m_pOwn = std::make_unique<SGliderParameters>();
            g_GliderManager.GetParam(*m_pOwn, key.Index(), word);
            m_pParams = m_pOwn.get();
        }
        else
        {
            m_pParams = table;
        }
    }
    m_Key = key;
    m_dwModif = word;
    ClearDamage();
    m_fWeight = m_pParams ? m_pParams->m_fWeight : 0.0f;
    // Whoever holds the mirror sees the new parameters, or null.
    if (m_ppMirror) *m_ppMirror = m_pParams;
}

const DefaultManager& CGliderData::GetTable() const
{
    return g_GliderManager;
}

// A glider name is looked up first. Failing that, the index of the same name in the equipment
// table is used, but only if the glider manager also has a type at that index; otherwise the
// result is -1.
std::int32_t CGliderData::FindTypeName(const char* name) const
{
    const std::int32_t index = g_GliderManager.FindName(name);
    if (index != -1) return index;
    const std::int32_t old = g_EquipmentManager.FindName(name);
    return g_GliderManager.GetType(old) ? old : -1;
}

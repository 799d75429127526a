// The mechanoid record of every version, the configuration record, the
// conversion of table references between indices and names, and the
// network record.
#include "units/Mechanoid.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/KindManagers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Each device state takes 12 bytes: a 4-byte index, a 1-byte on flag, three zero bytes and a
// 4-byte timer (4 + 1 + 3 + 4). ReadRecord checks this many bytes are left before it reads each
// state.
constexpr std::uint32_t kDeviceStateSize = 12;
constexpr std::uint32_t kMissileEntrySize = 36;

// No value of the record is a NaN or an infinity: one would reach the
// glider's armour, energy or money and every sum made with it.
float F32(CStreamReader& in)
{
    // Every float of the mechanoid and network records is read through here, all under the one
    // field label "value".
    return in.F32("value");
}

// Writes the bytes exactly as given, with no length before them, so the reader must know the size
// itself; keys always go out as 32 raw bytes.
void Put(CMemStream& s, const void* data, std::uint32_t size)
{
    s.Write(data, size);
}
template <typename T> void Put(CMemStream& s, T value)
{
    // Only 1- and 4-byte scalars are accepted. This keeps every field the width that the reader's
    // U8, U32, I32 or F32 call expects, and a 2- or 8-byte member fails to compile rather than
    // shifting every later field.
    static_assert(sizeof(T) == 1 || sizeof(T) == 4);
    s.Write(&value, sizeof value);
}

// A key between its table's row index and the row's name.
void ConvertKey(STypeKey& key, const DefaultManager& table, bool toNames)
{
    // Toward names, the index is replaced by the row's name, or by kDefaultTypeName when the row
    // has none. The key is zeroed first and at most sizeof m_Bytes - 1 bytes are copied, so the
    // stored name always ends in a zero byte.
    if (toNames)
    {
        const char* name = table.GetName(key.Index());
        if (!name) name = kDefaultTypeName;
        std::memset(key.m_Bytes, 0, sizeof key.m_Bytes);
        std::memcpy(key.m_Bytes, name, strnlen(name, sizeof key.m_Bytes - 1));
        return;
    }
    // Toward indices, the 32 key bytes go into a 33-byte buffer whose last byte stays zero, so
    // even a name filling all 32 bytes ends. The index FindName returns for it becomes the key.
    char name[33] = {};
    std::memcpy(name, key.m_Bytes, 32);
    key.SetIndex(table.FindName(name));
}

// A count that must not pass its limit.
std::uint32_t Limited(CStreamReader& in, std::uint32_t limit, const char* field)
{
    const std::uint32_t count = in.U32();
    // A count equal to the limit is accepted: exactly kMaxEquipment fills every equipment slot.
    if (count > limit) in.Fail("%s %u is above %u", field, count, limit);
    return count;
}

} // namespace

// --- configuration record -------------------------------------------------------

void SMechanoidEquipment::SaveToStream(CMemStream& stream) const
{
    XTRACE("SMechanoidEquipment::SaveToStream");
    // The layout is the rating as 4 bytes, the no-trading byte, each configuration entry as a
    // 32-byte key plus its modifier, then three counted lists. The keys are written as they stand,
    // so the caller decides whether they hold indices or names.
    Put(stream, std::uint32_t(m_nRating));
    Put(stream, m_bNoTrading);
    for (const SMechConfig& c : m_Config)
    {
        Put(stream, c.m_Key.m_Bytes, 32);
        Put(stream, c.m_dwModif);
    }
    auto list = [&stream](const STypeKey* keys, std::int32_t count, int limit)
    {
        // The count is clamped into 0..limit so that the count written always matches the keys
        // that follow. For example, -3 writes 0 keys, and limit + 5 writes limit keys.
        const auto n = std::uint32_t(count < 0 ? 0 : (count > limit ? limit : count));
        Put(stream, n);
        for (std::uint32_t i = 0; i < n; ++i)
            Put(stream, keys[i].m_Bytes, 32);
    };
    list(m_Equipment, m_nEquipmentCount, kMaxEquipment);
    list(m_MissileTypes, m_nMissileTypeCount, kMaxMissiles);
    // The per-missile counts get the same clamp.
    const auto c = std::uint32_t(m_nMissileCountCount < 0 ? 0 : std::min(m_nMissileCountCount, kMaxMissiles));
    Put(stream, c);
    for (std::uint32_t i = 0; i < c; ++i)
        Put(stream, std::uint32_t(m_MissileCounts[i]));
}

void SMechanoidEquipment::LoadFromStream(CStreamReader& in)
{
    XTRACE("SMechanoidEquipment::LoadFromStream");
    // Everything is read into a fresh copy and assigned only at the end, so the object does not
    // change until the whole read has returned. The name is not in this layout, so the current one
    // is carried over.
    SMechanoidEquipment r;
    std::memcpy(r.m_szName, m_szName, sizeof m_szName);
    r.m_nRating = in.I32();
    r.m_bNoTrading = in.U8();
    for (SMechConfig& c : r.m_Config)
    {
        in.Bytes(c.m_Key.m_Bytes, 32);
        c.m_dwModif = in.U32();
    }
    // Each count is checked by Limited before its loop indexes the fixed arrays with it.
    r.m_nEquipmentCount = std::int32_t(Limited(in, kMaxEquipment, "configuration equipment count"));
    for (std::int32_t i = 0; i < r.m_nEquipmentCount; ++i)
        in.Bytes(r.m_Equipment[i].m_Bytes, 32);
    r.m_nMissileTypeCount = std::int32_t(Limited(in, kMaxMissiles, "configuration missile count"));
    for (std::int32_t i = 0; i < r.m_nMissileTypeCount; ++i)
        in.Bytes(r.m_MissileTypes[i].m_Bytes, 32);
    r.m_nMissileCountCount = std::int32_t(Limited(in, kMaxMissiles, "configuration missile count count"));
    for (std::int32_t i = 0; i < r.m_nMissileCountCount; ++i)
        r.m_MissileCounts[i] = in.I32();
    *this = r;
}

void SMechanoidEquipment::WriteImage(CMemStream& stream) const
{
    // Fills a fixed kImageSize buffer, placing each field at its offset inside the struct. Padding
    // between fields stays zero instead of whatever the object held. No count goes before the
    // image, so ReadImage reads exactly kImageSize bytes.
    std::uint8_t image[kImageSize] = {};
    auto at = [&image](std::size_t offset, const void* data, std::size_t size)
    { std::memcpy(image + offset, data, size); };
    at(offsetof(SMechanoidEquipment, m_szName), m_szName, sizeof m_szName);
    at(offsetof(SMechanoidEquipment, m_nRating), &m_nRating, 4);
    at(offsetof(SMechanoidEquipment, m_bNoTrading), &m_bNoTrading, 1);
    at(offsetof(SMechanoidEquipment, m_Config), m_Config, sizeof m_Config);
    at(offsetof(SMechanoidEquipment, m_Equipment), m_Equipment, sizeof m_Equipment);
    at(offsetof(SMechanoidEquipment, m_nEquipmentCount), &m_nEquipmentCount, 4);
    at(offsetof(SMechanoidEquipment, m_MissileTypes), m_MissileTypes, sizeof m_MissileTypes);
    at(offsetof(SMechanoidEquipment, m_nMissileTypeCount), &m_nMissileTypeCount, 4);
    at(offsetof(SMechanoidEquipment, m_MissileCounts), m_MissileCounts, sizeof m_MissileCounts);
    at(offsetof(SMechanoidEquipment, m_nMissileCountCount), &m_nMissileCountCount, 4);
    stream.Write(image, kImageSize);
}

void SMechanoidEquipment::ReadImage(CStreamReader& in)
{
    std::uint8_t image[kImageSize];
    in.Bytes(image, kImageSize);
    SMechanoidEquipment r;
    auto from = [&image](std::size_t offset, void* data, std::size_t size)
    { std::memcpy(data, image + offset, size); };
    from(offsetof(SMechanoidEquipment, m_szName), r.m_szName, sizeof r.m_szName);
    // The name comes straight from the bytes, so its last byte is forced to zero.
    r.m_szName[sizeof r.m_szName - 1] = 0;
    from(offsetof(SMechanoidEquipment, m_nRating), &r.m_nRating, 4);
    from(offsetof(SMechanoidEquipment, m_bNoTrading), &r.m_bNoTrading, 1);
    from(offsetof(SMechanoidEquipment, m_Config), r.m_Config, sizeof r.m_Config);
    from(offsetof(SMechanoidEquipment, m_Equipment), r.m_Equipment, sizeof r.m_Equipment);
    from(offsetof(SMechanoidEquipment, m_nEquipmentCount), &r.m_nEquipmentCount, 4);
    from(offsetof(SMechanoidEquipment, m_MissileTypes), r.m_MissileTypes, sizeof r.m_MissileTypes);
    from(offsetof(SMechanoidEquipment, m_nMissileTypeCount), &r.m_nMissileTypeCount, 4);
    from(offsetof(SMechanoidEquipment, m_MissileCounts), r.m_MissileCounts, sizeof r.m_MissileCounts);
    from(offsetof(SMechanoidEquipment, m_nMissileCountCount), &r.m_nMissileCountCount, 4);
    // The counts here are raw bytes with no Limited read behind them, so each is range-checked
    // before r is copied into this object. For example, an equipment count of -1 or of
    // kMaxEquipment + 1 is reported.
    auto check = [&in](std::int32_t count, int limit, const char* field)
    {
        if (count < 0 || count > limit)
            in.Fail("configuration image: %s %d is not in 0..%d", field, count, limit);
    };
    check(r.m_nEquipmentCount, kMaxEquipment, "equipment count");
    check(r.m_nMissileTypeCount, kMaxMissiles, "missile count");
    check(r.m_nMissileCountCount, kMaxMissiles, "missile count count");
    *this = r;
}

// --- table references -------------------------------------------------------------

void CMechanoid::ConvertIds(bool toNames)
{
    // Each configuration entry is converted against its own table. The missile stock follows
    // m_dwVersion, so a caller that wants it converted must set the version first.
    for (int k = 0; k < CFG_COUNT; ++k)
        ConvertKey(m_gEqp.m_Config[k].m_Key, GetMechConfigTable(k), toNames);
    // Older records hold the missile stock's indices as they are.
    if (m_dwVersion >= 259)
        for (std::uint32_t i = 0; i < m_nMissileCount; ++i)
            ConvertKey(m_Missiles[i].m_Type, g_MissileManager, toNames);
}

namespace
{
// Keys named for the length of a scope, back to indices however it ends.
class CNamedIds
{
public:
    explicit CNamedIds(CMechanoid& m) : m_m(m) { m_m.ConvertIds(true); }
    ~CNamedIds() { m_m.ConvertIds(false); }
    // A copy would run the back-conversion a second time, on keys that already hold indices.
    CNamedIds(const CNamedIds&) = delete;
    CNamedIds& operator=(const CNamedIds&) = delete;

private:
    CMechanoid& m_m;
};
} // namespace

// --- the record ---------------------------------------------------------------------

struct CMechanoid::SRecord
{
    // Staging area for the saved record. ReadRecord fills it, and ApplyRecord copies it into the
    // mechanoid, so no member changes until the whole read has returned.
    std::uint32_t version = 0;
    std::vector<SEqpImage> add;
    float rating = 0.0f;
    std::uint32_t saved = 0;
    std::uint8_t outOfAction = 0, halted = 0, player = 0;
    float shield = 0.0f, armor = 0.0f, energy = 0.0f;
    // -1 stays only if a record is staged but never read.
    std::int32_t configIndex = -1;
    SMechanoidEquipment config;
    // The slot order is reactor, second reactor, engine, second engine, shield, armour, the same
    // in SaveToStream, ReadRecord and ApplyRecord.
    SEqpImage slots[6];
    SEqpImage glider;
    std::vector<SMissileStock> missiles;
    float money = 0.0f;
    CItemRecArray cargo;
    SDeviceState devices[EQP_COUNT];
};

void CMechanoid::SaveToStream(CMemStream& stream)
{
    XTRACE("CMechanoid::SaveToStream");
    // The record is always written in the current version. m_dwVersion is set before CNamedIds, so
    // ConvertIds names the missile stock by this version's rule.
    m_dwVersion = kStreamVersion;
    Put(stream, m_dwVersion);
    // A reader tells the layouts apart by the first word. A value below 256 is an add count from
    // an older record; otherwise it is the version and the add count follows.
    Put(stream, std::uint32_t(m_nAddCount));
    for (int i = 0; i < m_nAddCount; ++i)
        m_AddEqp[i]->SaveToStream(stream);
    Put(stream, m_fRating);
    Put(stream, m_dwSavedWord);
    Put(stream, m_bOutOfAction);
    Put(stream, m_bHalted);
    Put(stream, m_fShield);
    Put(stream, m_fArmor);
    Put(stream, m_fEnergy);
    Put(stream, m_bPlayer);
    // From here to the end, the order must match ReadRecord field for field.
    Put(stream, m_nConfigIndex);
    {
        // Keys hold names only for the configuration, the slots, the glider and the missile stock.
        // The destructor restores indices before the cargo is written.
        CNamedIds named(*this);
        {
            XTRACE("m_gEqp");
            m_gEqp.SaveToStream(stream);
        }
        for (const CEquipment* item : {&m_Reactor, &m_Reactor2, &m_Engine, &m_Engine2, &m_Shield, &m_Armor})
            item->SaveToStream(stream);
        // The qualified call runs the CMMEqp version, skipping any override in the glider data's
        // own type; ReadRecord reads it back with the false flag.
        m_GliderData.CMMEqp::SaveToStream(stream);
        Put(stream, m_nMissileCount);
        for (std::uint32_t i = 0; i < m_nMissileCount; ++i)
        {
            Put(stream, m_Missiles[i].m_Type.m_Bytes, 32);
            Put(stream, m_Missiles[i].m_nCount);
        }
    }
    {
        XTRACE("m_Garbage");
        Put(stream, m_Garbage.m_fMoney);
        Put(stream, std::uint32_t(m_Garbage.m_Items.size()));
        for (const SItemRec& e : m_Garbage.m_Items)
            Put(stream, &e, sizeof e);
    }
    for (const SDeviceState& d : m_Devices)
    {
        const std::uint8_t unused[3] = {};
        Put(stream, d.m_nIndex);
        Put(stream, d.m_bOn);
        // The three zero bytes keep each state at kDeviceStateSize bytes.
        Put(stream, unused, 3);
        Put(stream, d.m_fTimer);
    }
}

void CMechanoid::ReadRecord(CStreamReader& in, SRecord& r)
{
    const std::uint32_t first = in.U32();
    r.version = first;
    // For example, a first word of 3 means a version-3 record with three add items. A first word
    // of 260 means version 260, with the add count in the next word.
    std::uint32_t count = first;
    if (first >= 256)
    {
        // A newer writer's record may lay its items out otherwise: read as
        // this one's it would fill the mechanoid with wrong values unheard.
        if (first > kStreamVersion) in.Fail("version %u is newer than %u", first, kStreamVersion);
        count = in.U32();
    }
    // At most kMaxAddEquipment images are staged, so ApplyRecord's m_AddEqp indices stay inside
    // the array.
    if (count > std::uint32_t(kMaxAddEquipment))
        in.Fail("additional count %u is above %d", count, kMaxAddEquipment);
    for (std::uint32_t i = 0; i < count; ++i)
        r.add.push_back(CMMEqp::ReadImage(in, r.version, true));
    r.rating = F32(in);
    r.saved = in.U32();
    r.outOfAction = in.U8();
    r.halted = in.U8();
    r.shield = F32(in);
    r.armor = F32(in);
    r.energy = F32(in);
    r.player = in.U8();
    r.configIndex = in.I32();
    // Records before version 256 hold an extra word here; it is read and dropped.
    if (r.version < 256) in.U32();
    r.config.LoadFromStream(in);
    // Older records hold no slot or glider images; ApplyRecord rebuilds those from the
    // configuration keys.
    if (r.version >= 256)
    {
        for (SEqpImage& slot : r.slots)
            slot = CMMEqp::ReadImage(in, r.version, true);
        r.glider = CMMEqp::ReadImage(in, r.version, false);
    }
    const std::uint32_t missiles = Limited(in, kMaxMissiles, "missile stock count");
    for (std::uint32_t i = 0; i < missiles; ++i)
    {
        SMissileStock entry;
        in.Bytes(entry.m_Type.m_Bytes, 32);
        entry.m_nCount = in.U32();
        r.missiles.push_back(entry);
    }
    r.money = F32(in);
    const std::uint32_t items = in.Count(sizeof(SItemRec), "cargo entry count");
    r.cargo.resize(items);
    for (SItemRec& e : r.cargo)
    {
        e.m_nKind = in.I32();
        in.Name(e.m_szName, 32, "cargo item");
        e.m_nCount = in.I32();
        e.m_nCount2 = in.I32();
        e.m_fPrice = F32(in);
    }
    // Device states exist only from version 258; ApplyRecord resets them for older records.
    if (r.version >= 258)
        for (SDeviceState& d : r.devices)
        {
            if (in.Left() < kDeviceStateSize) in.Fail("device states cut short");
            d.m_nIndex = in.U32();
            d.m_bOn = in.U8();
            std::uint8_t unused[3];
            in.Bytes(unused, 3);
            d.m_fTimer = F32(in);
        }
}

void CMechanoid::ApplyRecord(SRecord& r)
{
    const std::uint32_t version = r.version;
    m_dwVersion = version;
    // Every additional item is released before the new ones are built, and the count restarts from
    // 0.
    for (auto& item : m_AddEqp)
        item.reset();
    m_nAddCount = 0;
    for (const SEqpImage& image : r.add)
    {
        auto item = std::make_unique<CEquipment>();
        item->Restore(image, version);
        // The flag is taken from the image after Restore has run.
        item->m_bFlag = image.m_bFlag;
        m_AddEqp[m_nAddCount++] = std::move(item);
    }
    m_fRating = r.rating;
    m_dwSavedWord = r.saved;
    m_bOutOfAction = r.outOfAction;
    m_bHalted = r.halted;
    m_fShield = r.shield;
    m_fArmor = r.armor;
    m_fEnergy = r.energy;
    m_bPlayer = r.player;
    m_nConfigIndex = r.configIndex;
    // The name is not in the record, so the current one is copied into the staged configuration
    // before it replaces m_gEqp.
    std::memcpy(r.config.m_szName, m_gEqp.m_szName, sizeof m_gEqp.m_szName);
    m_gEqp = r.config;
    CEquipment* slots[6] = {&m_Reactor, &m_Reactor2, &m_Engine, &m_Engine2, &m_Shield, &m_Armor};
    if (version >= 256)
    {
        for (int i = 0; i < 6; ++i)
        {
            slots[i]->Restore(r.slots[i], version);
            slots[i]->m_bFlag = r.slots[i].m_bFlag;
        }
        m_GliderData.Restore(r.glider, version);
    }
    m_nMissileCount = 0;
    for (const SMissileStock& entry : r.missiles)
    {
        bool known = false;
        // Older records may repeat a name: the first entry stays.
        if (version < 260)
            for (std::uint32_t i = 0; i < m_nMissileCount && !known; ++i)
                known = std::memcmp(m_Missiles[i].m_Type.m_Bytes, entry.m_Type.m_Bytes, 32) == 0;
        // For example, names A, B, A in a version-259 record keep A and B. From version 260 all
        // three entries are kept.
        if (!known) m_Missiles[m_nMissileCount++] = entry;
    }
    // This runs after m_dwVersion, m_gEqp and the missile stock are set, so the names turn back
    // into indices by the record's own version rule. Older stocks are left as the indices they
    // already hold.
    ConvertIds(false);
    m_Garbage.m_fMoney = r.money;
    m_Garbage.m_Items = std::move(r.cargo);
    m_Garbage.m_Items.shrink_to_fit();
    if (version < 256)
    {
        const int keys[6] = {CFG_REACTOR, CFG_REACTOR2, CFG_ENGINE, CFG_ENGINE2, CFG_SHIELD, CFG_ARMOR};
        for (int i = 0; i < 6; ++i)
            slots[i]->Assign(STypeKey(m_gEqp.m_Config[keys[i]].m_Key.Index()), 0);
        m_GliderData.Assign(STypeKey(m_gEqp.m_Config[CFG_GLIDER].m_Key.Index()), 0);
    }
    for (int d = 0; d < EQP_COUNT; ++d)
        m_Devices[d] = version >= 258 ? r.devices[d] : SDeviceState{};
}

void CMechanoid::LoadFromStream(CStreamReader& in)
{
    XTRACE("CMechanoid::LoadFromStream");
    SRecord r;
    ReadRecord(in, r);
    ApplyRecord(r);
}

void CMechanoid::LoadFromStream(CMemStream& stream)
{
    // The reader's label, "mechanoid record", names this record in its failures.
    CStreamReader in(stream, "mechanoid record");
    LoadFromStream(in);
}

// --- the player's glider values ------------------------------------------------

namespace
{
std::uint32_t Bits(float v)
{
    // The float's bits are copied through memcpy, so 1.0f becomes 0x3F800000.
    std::uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    return u;
}

// A stored amount taken as read goes into a gun as the smaller of its spare
// and the amount: a negative one leaves a gun that must refill past a debt
// before its first shot, a NaN or an infinity fills the gun whole from
// nothing. Such a record is damaged and refused.
float Amount(std::uint32_t u, const char* what)
{
    float v = 0.0f;
    std::memcpy(&v, &u, 4);
    // Zero and negative zero both pass this check.
    if (!std::isfinite(v) || v < 0.0f)
        throw CStreamError(std::string("the player's ") + what + " is no amount");
    return v;
}
} // namespace

void CMechanoid::GetGliderValues(std::uint32_t out[2]) const
{
    for (int i = 0; i < 2; ++i)
    {
        // Without a glider object, the pending amount is reported. With one, a gun that can hold
        // ammunition reports at least the smallest positive normal float, even when empty, while
        // any other gun reports exactly 0.
        float ammo = m_fWaitingAmmo[i];
        if (const CGliderObject* glider = m_lpObject)
        {
            const SGunParameters* gun = glider->m_Guns[i].GetGunDesc();
            const bool holds = gun && gun->m_bTypeArms && gun->m_fSpare > 0.0f;
            ammo = holds ? std::max(glider->m_Guns[i].m_fAmmo, std::numeric_limits<float>::min()) : 0.0f;
        }
        out[i] = Bits(ammo);
    }
}

void CMechanoid::SetPendingValues(std::uint32_t light, std::uint32_t heavy, std::uint32_t spare)
{
    // All three values are converted before any member is assigned, so if one is refused none of
    // the members changes.
    const float values[3] = {Amount(light, "light gun's ammunition"), Amount(heavy, "heavy gun's ammunition"),
                             Amount(spare, "spare glider value")};
    m_fWaitingAmmo[0] = values[0];
    m_fWaitingAmmo[1] = values[1];
    m_fSpare = values[2];
}

std::uint32_t CMechanoid::GetStreamValue() const
{
    // Returns the bits of m_fSpare, which SetPendingValues accepts back as its spare value.
    return Bits(m_fSpare);
}

// --- network record ---------------------------------------------------------------

void CMechanoid::PutNetBuffer(std::uint8_t* buffer, std::uint32_t size, std::uint32_t* position)
{
    XTRACE("CMechanoid::PutNetBuffer");
    // The record is built in a local stream and copied into the caller's buffer only once it is
    // known to fit.
    CMemStream out;
    Put(out, m_szName, sizeof m_szName);
    // UpdateEquipment runs before anything after the name is written.
    UpdateEquipment();
    // The record goes out in this version's form: ConvertIds names the
    // missile stock only from version 259, and a mechanoid loaded from an
    // older record would send raw indices that the receiver reads as names.
    m_dwVersion = kStreamVersion;
    {
        CNamedIds named(*this);
        // The configuration goes out as the fixed-size image here, not the counted layout
        // SaveToStream uses.
        m_gEqp.WriteImage(out);
        Put(out, m_nMissileCount);
        for (std::uint32_t i = 0; i < m_nMissileCount; ++i)
        {
            Put(out, m_Missiles[i].m_Type.m_Bytes, 32);
            Put(out, m_Missiles[i].m_nCount);
        }
        // Named as in the saved record, and read back as named.
        for (const CEquipment* item : {&m_Reactor, &m_Reactor2, &m_Engine, &m_Engine2, &m_Shield, &m_Armor})
            item->SaveToStream(out);
        m_GliderData.CMMEqp::SaveToStream(out);
    }
    // The order from the name to here must match GetNetBuffer's reads.
    Put(out, m_fRating);
    Put(out, m_bOutOfAction);
    Put(out, m_bHalted);
    Put(out, m_fShield);
    Put(out, m_fArmor);
    Put(out, m_fEnergy);
    // Position is compared first, so size - *position cannot wrap. For example, size 100, position
    // 90 and a 20-byte record fail because 20 > 10.
    if (*position > size || out.m_nPosition > size - *position)
        throw CStreamError("mechanoid network record: " + std::to_string(out.m_nPosition) +
                           " bytes do not fit");
    std::memcpy(buffer + *position, out.m_pData, out.m_nPosition);
    *position += out.m_nPosition;
}

void CMechanoid::GetNetBuffer(const std::uint8_t* buffer, std::uint32_t size, std::uint32_t* position)
{
    XTRACE("CMechanoid::GetNetBuffer");
    // Checked before size - *position is taken, so the capacity cannot wrap below zero.
    if (*position > size)
    {
        g_ErrorLog.LogError("CMechanoid::GetNetBuffer: position %u past the %u-byte buffer", *position, size);
        throw CStreamError("mechanoid network record: position past the buffer");
    }
    CMemStream stream;
    stream.m_bAttached = 1;
    // The reader works directly on the caller's bytes from *position on.
    stream.m_pData = const_cast<std::uint8_t*>(buffer + *position);
    stream.m_nCapacity = size - *position;
    CStreamReader in(stream, "mechanoid network record");
    // Every field is read into locals first, so the mechanoid changes only after the whole record
    // has been read. A stream error is logged and rethrown.
    char name[32];
    SMechanoidEquipment config;
    std::vector<SMissileStock> missiles;
    SEqpImage slots[6], glider;
    float rating, shield, armor, energy;
    std::uint8_t outOfAction, halted;
    try
    {
        in.Bytes(name, 32);
        name[31] = 0;
        config.ReadImage(in);
        const std::uint32_t m = Limited(in, kMaxMissiles, "missile stock count");
        for (std::uint32_t i = 0; i < m; ++i)
        {
            SMissileStock entry;
            in.Bytes(entry.m_Type.m_Bytes, 32);
            entry.m_nCount = in.U32();
            missiles.push_back(entry);
        }
        for (SEqpImage& slot : slots)
            slot = CMMEqp::ReadImage(in, kStreamVersion, true);
        glider = CMMEqp::ReadImage(in, kStreamVersion, false);
        rating = F32(in);
        outOfAction = in.U8();
        halted = in.U8();
        shield = F32(in);
        armor = F32(in);
        energy = F32(in);
    }
    catch (const CStreamError& e)
    {
        g_ErrorLog.LogError("CMechanoid::GetNetBuffer: %s", e.what());
        throw;
    }
    *position += in.Offset();

    std::memcpy(m_szName, name, sizeof m_szName);
    m_gEqp = config;
    m_dwVersion = kStreamVersion; // the record came in this version's form (PutNetBuffer)
    m_nMissileCount = 0;
    for (const SMissileStock& entry : missiles)
        m_Missiles[m_nMissileCount++] = entry;
    // m_dwVersion is set just above, so the missile names are converted back too.
    ConvertIds(false);
    // Fitting from the configuration rebuilds the stock from it; the stock
    // that was sent is the one the mechanoid carries.
    SMissileStock stock[kMaxMissiles];
    // The count came through Limited against kMaxMissiles, so the kMaxMissiles-entry array holds
    // the whole stock.
    const std::uint32_t stockCount = m_nMissileCount;
    std::copy(m_Missiles, m_Missiles + stockCount, stock);
    InitConfig(-1, false);
    std::copy(stock, stock + stockCount, m_Missiles);
    m_nMissileCount = stockCount;
    CEquipment* items[6] = {&m_Reactor, &m_Reactor2, &m_Engine, &m_Engine2, &m_Shield, &m_Armor};
    for (int i = 0; i < 6; ++i)
    {
        // The slots are restored after InitConfig, so the images that were sent are what the slots
        // end with.
        items[i]->Restore(slots[i], kStreamVersion);
        items[i]->m_bFlag = slots[i].m_bFlag;
    }
    m_GliderData.Restore(glider, kStreamVersion);
    m_fRating = rating;
    m_bOutOfAction = outOfAction;
    m_bHalted = halted;
    m_fShield = shield;
    m_fArmor = armor;
    m_fEnergy = energy;
}

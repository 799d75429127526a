/*
 * Keeps the player's career record in the single g_GameData: money and rating counters,
 * per-location statistics, kills by organisation, captured locations, weapon statistics and
 * per-location keys. Event methods called during play add to these records. Every rating change
 * ends in UpdatePlayerClass, which turns the three ratings into levels and writes them into the
 * player's mech. SaveToStream writes a versioned chunk; ReadChunk reads any version up to kVersion
 * into SLoadedGameData, and LoadFromStream assigns members only after the whole chunk has been
 * read. InstallGameDataCalls points the scripts' hooks and name sources at g_GameData, and
 * RemoveGameDataCalls unhooks them.
 */
#include "app/GameData.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "graphics/ModelManager.h"
#include "hud/radar/Radar.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptBuiltIns.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "world/Trade.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/MMObject.h"
#include "world/ObjectTypes.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Counters and records are written and read as raw bytes through Write and memcpy, so the chunk
// takes the machine's byte order; the assert keeps that little-endian.
static_assert(std::endian::native == std::endian::little,
              "the chunk stores its records as they lie in memory");

CGameData g_GameData;

namespace
{
// The first version of each part of the chunk.
constexpr std::uint32_t kFirstWithCounters = 6;
// Versions are compared with >=, so a chunk of version v has every part whose first version is at
// most v. For example, version 7 has counters, arrays and names but no clan look.
constexpr std::uint32_t kFirstWithNames = 7;
constexpr std::uint32_t kFirstWithClanLook = 8;
constexpr std::uint32_t kFirstWithFullCounters = 9;
// Up to this version a deduction could be stored as a negative spent value.
constexpr std::uint32_t kLastWithNegativeSpent = 9;
// Up to version 8 the counter block lacks counters 6 and 7: 20 bytes of
// counters 1-5, then counters 8-22.
constexpr std::uint32_t kOldCounterHead = 20;
// 80 bytes: the 20-byte head plus 60 bytes that ReadCounters places at the ratings offset.
constexpr std::uint32_t kOldCounterSize = 80;

// Rating 1 rises by a thousandth of the value of a purchase or an ordinary sale, so 3 goods at 500
// add 1.5. A sale of the second kind adds half that.
constexpr float kBuyFactor = 0.001f;
constexpr float kSellSecondFactor = 0.0005f;

CPlayerMech* PlayerRecord()
{
    return g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
}

const char* GunName(std::int32_t gunType)
{
    static const char* const kNames[4] = {"Light Gun", "Heavy Gun", "Rocket Gun", "Bomb Gun"};
    // Only types 0 to 3 index the table; any other type, negative ones included, gives "Unknown
    // Gun" in the log line.
    return gunType >= 0 && gunType < 4 ? kNames[gunType] : "Unknown Gun";
}

void WriteU32(CMemStream& stream, std::uint32_t value)
{
    stream.Write(&value, 4);
}

void WriteString(CMemStream& stream, const CXAnsiString& text)
{
    // A string is stored as a 4-byte length followed by its bytes, with no terminator; an empty
    // string is the length 0 alone.
    const std::uint32_t length = static_cast<std::uint32_t>(text.GetLength());
    WriteU32(stream, length);
    if (length) stream.Write(text.GetData(), length);
}

CXAnsiString ReadString(CStreamReader& in, const char* what)
{
    const std::uint32_t length = in.Count(1, what);
    std::string text(length, '\0');
    if (length) in.Bytes(text.data(), length);
    CXAnsiString result;
    result.SetData(static_cast<int>(length), text.data());
    return result;
}

void Terminate(char* field, std::size_t size)
{
    // Forces the last byte to 0, so a name that fills its whole field still ends inside it; a
    // shorter name keeps its own terminator.
    field[size - 1] = 0;
}

// Everything the chunk can change, read whole before any of it is kept.
struct SLoadedGameData
{
    SGameCounters counters;
    bool hasArrays = false;
    std::vector<SLocStatistics> locStatistics;
    std::vector<SOrgKills> kills;
    std::vector<CName32> captured;
    std::vector<SWeaponStatistics> weapons;
    bool hasNames = false;
    CName32 building;
    CXAnsiString clanName;
    CXAnsiString playerName;
    std::vector<SLocInfo> locInfo;
    bool hasClanLook = false;
    std::int32_t clanIcon = -1;
    std::uint32_t clanColour = 0;
};

void ReadCounters(CStreamReader& in, std::uint32_t version, SGameCounters& counters)
{
    // Zero-filled, so counters that an older layout lacks read as 0.
    std::uint8_t block[sizeof(SGameCounters)] = {};
    if (version >= kFirstWithFullCounters)
    {
        in.Bytes(block, sizeof block);
    }
    else
    {
        std::uint8_t old[kOldCounterSize];
        in.Bytes(old, sizeof old);
        // The old head (counters 1-5) goes to the start and the rest goes straight to the ratings
        // offset, which leaves counters 6 and 7 at zero.
        std::memcpy(block, old, kOldCounterHead);
        std::memcpy(block + offsetof(SGameCounters, ratings), old + kOldCounterHead,
                    kOldCounterSize - kOldCounterHead);
    }
    std::memcpy(&counters, block, sizeof counters);
    // fabs turns a stored -12 into 12, so points minus spent then counts it as a deduction.
    if (version <= kLastWithNegativeSpent)
        for (SRatingPair& rating : counters.ratings)
            rating.spent = std::fabs(rating.spent);
}

// lookUpIcon: the clan icon's model is looked up by its name (a read
// that keeps nothing need not: a missing model would be noted for nothing).
SLoadedGameData ReadChunk(CStreamReader& in, bool lookUpIcon = true)
{
    SLoadedGameData loaded;
    const std::uint32_t version = in.U32();
    // A later version's layout is unknown here: read as this one, its new
    // fields would be read as the counters and names after them, and the
    // player's ratings, statistics and captured locations would be garbage.
    if (version > CGameData::kVersion) in.Fail("version %u is newer than %u", version, CGameData::kVersion);
    // Before version 6 nothing follows the version. The result keeps zero counters and hasArrays
    // false, which LoadFromStream takes as "clear the arrays".
    if (version < kFirstWithCounters) return loaded;

    ReadCounters(in, version, loaded.counters);
    // Money and ratings are numbers: a NaN would stay in every sum after.
    {
        float values[sizeof(SGameCounters) / 4];
        std::memcpy(values, &loaded.counters, sizeof values);
        // Checks, as floats, every 4-byte value before the ratings and the six values of the three
        // rating pairs (points and spent). i + 1 numbers the failing counter from 1.
        for (std::size_t i = 0; i < offsetof(SGameCounters, ratings) / 4 + 6; ++i)
            if (!std::isfinite(values[i])) in.Fail("counter %zu is not a number", i + 1);
    }
    loaded.hasArrays = true;
    // Each array comes back as a vector; its strings are terminated and its floats checked before
    // anything is kept.
    loaded.locStatistics = SGrowArray<SLocStatistics>::Read(in, "location statistics");
    for (SLocStatistics& record : loaded.locStatistics)
    {
        Terminate(record.location, sizeof record.location);
        if (!std::isfinite(record.playerShare))
            in.Fail("the player's share of location \"%s\" is not a number",
                    EscapeForLog(record.location).c_str());
    }
    loaded.kills = SGrowArray<SOrgKills>::Read(in, "kills by organisation");
    for (SOrgKills& record : loaded.kills)
        Terminate(record.organisation, sizeof record.organisation);
    loaded.captured = SGrowArray<CName32>::Read(in, "captured locations");
    for (CName32& name : loaded.captured)
        Terminate(name.name, sizeof name.name);
    loaded.weapons = SGrowArray<SWeaponStatistics>::Read(in, "weapon statistics");
    // Any gun type reads back: a gun of a type the weapon table adds gets
    // a record of its own at its first shot (OnShoot), and the type is
    // only compared, or bounded before it picks a ratio.
    for (const SWeaponStatistics& record : loaded.weapons)
        if (!std::isfinite(record.shots) || !std::isfinite(record.damage))
            in.Fail("a weapon's shots or damage is not a number");
    // A version-6 chunk stops after the arrays, so the names, the location info and the clan look
    // keep their flags false.
    if (version < kFirstWithNames) return loaded;

    loaded.hasNames = true;
    in.Bytes(loaded.building.name, sizeof loaded.building.name);
    Terminate(loaded.building.name, sizeof loaded.building.name);
    loaded.clanName = ReadString(in, "clan name");
    loaded.playerName = ReadString(in, "player name");
    loaded.locInfo = SGrowArray<SLocInfo>::Read(in, "location info");
    for (SLocInfo& record : loaded.locInfo)
    {
        Terminate(record.stateFile, sizeof record.stateFile);
        Terminate(record.location, sizeof record.location);
    }
    if (version < kFirstWithClanLook) return loaded;

    loaded.hasClanLook = true;
    CName32 icon;
    in.Bytes(icon.name, sizeof icon.name);
    Terminate(icon.name, sizeof icon.name);
    // The icon is stored by model name and turned back into an index here. It stays -1 when there
    // is no model manager or when lookUpIcon is false.
    loaded.clanIcon = lookUpIcon && g_pModelManager ? g_pModelManager->FindName(icon.name) : -1;
    loaded.clanColour = in.U32();
    return loaded;
}
} // namespace

CGameData::CGameData()
{
    m_LocStatistics.Init(16, 8);
    m_Kills.Init(16, 8);
    m_CapturedLocations.Init(16, 8);
    m_Weapons.Init(16, 8);
    m_LocInfo.Init(16, 8);
}

// ---- events ----

void CGameData::OnMechDie()
{
    XTRACE("CGameData::OnMechDie");
    ++m_Counters.mechDeaths;
}

void CGameData::OnDestroyMachine(const CMMObject* object)
{
    XTRACE("CGameData::OnDestroyMachine");
    if (!object) return;
    // Only flyers and gatherers count. Destroying one deducts 10 or 100 from rating 2, and other
    // object types change nothing.
    if (object->m_nType == OBJ_FLYTEH)
    {
        ++m_Counters.flyersDestroyed;
        ChangeRating2(-10.0f);
    }
    else if (object->m_nType == OBJ_GATHERER)
    {
        ++m_Counters.gatherersDestroyed;
        ChangeRating2(-100.0f);
    }
}

void CGameData::OnPlayerKill(const CMech* victim)
{
    XTRACE("CGameData::OnPlayerKill");
    if (!victim) return;
    bool counted = false;
    // The first record whose organisation matches gets the kill; an organisation seen for the
    // first time gets a new record holding 1.
    for (SOrgKills& record : m_Kills)
        if (SameName(record.organisation, victim->m_szOrg))
        {
            ++record.kills;
            counted = true;
            break;
        }
    if (!counted)
    {
        SOrgKills record;
        CopyName(record.organisation, victim->m_szOrg);
        record.kills = 1;
        m_Kills.Append(record);
    }
    const float level = static_cast<float>(victim->m_nLevel);
    const float price = victim->m_pMechanoid ? victim->m_pMechanoid->GetPrice(true) : 0.0f;
    // Rating 2 gains price / (level × 1000 + 5000) plus level × (level + 1) / 2. A level-2 victim
    // priced 10000 gives 10000 / 7000 + 3 ≈ 4.43. A level-0 victim without a mechanoid gives 0,
    // which ChangeRating treats as a zero deduction.
    ChangeRating2(price / (level * 1000.0f + 5000.0f) + (level + 1.0f) * level * 0.5f);
}

void CGameData::CaptureBuilding(const char* organisation, const char* /*building*/)
{
    XTRACE("CGameData::CaptureBuilding");
    if (!SameName(organisation, kPlayerOrg) || !g_pWorld) return;
    // Only the current location's existing statistics record counts, and no such record exists
    // until GetStatistics has been asked for that location.
    if (SLocStatistics* record = FindLocStatistics(g_pWorld->m_szLocationName)) ++record->captured;
}

void CGameData::LeaveBuilding(const char* organisation, const char* /*building*/)
{
    XTRACE("CGameData::LeaveBuilding");
    if (!SameName(organisation, kPlayerOrg) || !g_pWorld) return;
    if (SLocStatistics* record = FindLocStatistics(g_pWorld->m_szLocationName)) ++record->lost;
}

void CGameData::OnCaptureLocation(const char* location)
{
    XTRACE("CGameData::OnCaptureLocation");
    // AddUnique means capturing a location that is already captured adds nothing.
    m_CapturedLocations.AddUnique(location);
}

void CGameData::OnLeaveLocation(const char* location)
{
    XTRACE("CGameData::OnLeaveLocation");
    // Leaving a location that is not in the captured list is logged and changes nothing.
    if (!m_CapturedLocations.Contains(location))
    {
        g_ErrorLog.LogError("Location %s is not capture", location ? location : "");
        return;
    }
    m_CapturedLocations.Remove(location);
}

void CGameData::ConvictMech(const char* /*mechId*/, const char* /*organisation*/)
{
    XTRACE("CGameData::ConvictMech");
    // members is also overwritten by GetStatistics with the player organisation's own count.
    ++m_Counters.members;
    ++m_Counters.convicted;
}

void CGameData::OnBuyGood(float price, std::int32_t count)
{
    XTRACE("CGameData::OnBuyGood");
    // A negative count taken as unsigned would be a purchase of billions.
    if (count <= 0) return;
    const float value = static_cast<float>(count) * price;
    m_Counters.goodsBought += value;
    AddRating(m_Counters.ratings[1], value * kBuyFactor);
}

void CGameData::OnSoldGood(float price, std::int32_t count, bool secondKind)
{
    XTRACE("CGameData::OnSoldGood");
    // A negative count would make a negative value: the sold counters would
    // fall and the rating's increase be refused with a line in error.log.
    if (count <= 0) return;
    const float value = static_cast<float>(count) * price;
    if (secondKind)
    {
        m_Counters.goodsSoldSecond += value;
        AddRating(m_Counters.ratings[1], value * kSellSecondFactor);
    }
    else
    {
        m_Counters.goodsSold += value;
        AddRating(m_Counters.ratings[1], value * kBuyFactor);
    }
}

void CGameData::OnFireWeapon(std::int32_t weaponKind)
{
    XTRACE("CGameData::OnFireWeapon");
    switch (weaponKind)
    {
    // Only weapon kinds 2, 4 and 9 are counted, in slots 0, 1 and 2; any other kind is ignored.
    case 2:
        ++m_Counters.weaponsFired[0];
        break;
    case 4:
        ++m_Counters.weaponsFired[1];
        break;
    case 9:
        ++m_Counters.weaponsFired[2];
        break;
    default:
        break;
    }
}

void CGameData::OnSpendMoney(float amount, std::int32_t kind)
{
    XTRACE("CGameData::OnSpendMoney");
    switch (kind)
    {
    // Kinds 1-3 each add to their own spent counter, with the amount added as given, negative
    // included; other kinds are ignored.
    case 1:
        m_Counters.spent1 += amount;
        break;
    case 2:
        m_Counters.spent2 += amount;
        break;
    case 3:
        m_Counters.spent3 += amount;
        break;
    default:
        break;
    }
}

void CGameData::OnShoot(float amount, std::int32_t gunType)
{
    XTRACE("CGameData::OnShoot");
    // A gun type without a record gets one at its first shot, with damage 0, so later damage for
    // that type finds the record.
    if (SWeaponStatistics* record = FindWeapon(gunType))
    {
        record->shots += amount;
        return;
    }
    SWeaponStatistics record;
    record.shots = amount;
    record.gunType = gunType;
    m_Weapons.Append(record);
}

void CGameData::OnDamageObject(float damage, std::int32_t gunType)
{
    XTRACE("CGameData::OnDamageObject");
    // Damage never creates a record: damage for a gun type that was never shot and that OnNewGame
    // did not create only logs an error.
    if (SWeaponStatistics* record = FindWeapon(gunType))
        record->damage += damage;
    else
        g_ErrorLog.LogError("We can not shooting at %s", GunName(gunType));
}

// ---- career ----

void CGameData::OnNewGame()
{
    XTRACE("CGameData::OnNewGame");
    m_ClanName = "";
    m_PlayerName = kNewPlayerName;
    m_LocInfo.Clear();
    m_LocStatistics.Clear();
    m_Kills.Clear();
    m_CapturedLocations.Clear();
    m_Counters = SGameCounters{};
    // Creates one zeroed record per gun type from 0 to kGunTypes - 1, so damage from any of these
    // guns finds its record even before the first shot.
    m_Weapons.Init(5, 2);
    for (std::int32_t type = 0; type < kGunTypes; ++type)
    {
        SWeaponStatistics record;
        record.gunType = type;
        m_Weapons.Append(record);
    }
    // Sets the mech from the zeroed ratings. SpotLevel keeps each level at least 1, so the player
    // starts at level 1 in group mode 0.
    UpdatePlayerClass();
}

void CGameData::SaveToStream(CMemStream& stream) const
{
    XTRACE("CGameData::SaveToStream");
    // This order is the order ReadChunk reads for the current version: counters, the four arrays,
    // building name, clan and player names, location info, clan icon name and colour.
    WriteU32(stream, kVersion);
    stream.Write(&m_Counters, sizeof m_Counters);
    m_LocStatistics.Write(stream);
    m_Kills.Write(stream);
    m_CapturedLocations.SaveToStream(stream);
    m_Weapons.Write(stream);
    stream.Write(m_BuildingName.name, sizeof m_BuildingName.name);
    WriteString(stream, m_ClanName);
    WriteString(stream, m_PlayerName);
    m_LocInfo.Write(stream);
    // The icon is saved by model name, which ReadChunk looks up again. Without a model manager the
    // default name is written.
    const CName32 icon = MakeName32(g_pModelManager ? g_pModelManager->GetNameOrDefault(m_nClanIcon)
                                                    : DefaultManager::kDefaultName);
    stream.Write(icon.name, sizeof icon.name);
    WriteU32(stream, m_nClanColour);
}

void CGameData::CheckStream(CMemStream& stream)
{
    CStreamReader in(stream, "GAMEDATA");
    // Reads the whole chunk and drops it, so the stream meets the same checks as a load while the
    // current data stays as it was.
    ReadChunk(in);
}

std::vector<std::string> CGameData::StateFiles(CMemStream& stream)
{
    CStreamReader in(stream, "GAMEDATA");
    std::vector<std::string> files;
    // lookUpIcon is false because only the state file names are wanted; empty names are skipped.
    for (const SLocInfo& record : ReadChunk(in, false).locInfo)
        if (record.stateFile[0]) files.emplace_back(record.stateFile);
    return files;
}

void CGameData::LoadFromStream(CMemStream& stream)
{
    XTRACE("CGameData::LoadFromStream");
    CStreamReader in(stream, "GAMEDATA");
    SLoadedGameData loaded = ReadChunk(in);

    // Counters are always replaced, and are zeroed for versions before 6. The arrays are cleared
    // when the chunk lacks them, but names and the clan look keep their previous values when the
    // chunk predates them.
    m_Counters = loaded.counters;
    if (loaded.hasArrays)
    {
        m_LocStatistics.Assign(loaded.locStatistics);
        m_Kills.Assign(loaded.kills);
        m_CapturedLocations.Assign(loaded.captured);
        m_Weapons.Assign(loaded.weapons);
    }
    else
    {
        m_LocStatistics.Clear();
        m_Kills.Clear();
        m_CapturedLocations.Clear();
        m_Weapons.Clear();
    }
    if (loaded.hasNames)
    {
        m_BuildingName = loaded.building;
        m_ClanName = loaded.clanName;
        m_PlayerName = loaded.playerName;
        m_LocInfo.Assign(loaded.locInfo);
    }
    if (loaded.hasClanLook)
    {
        m_nClanIcon = loaded.clanIcon;
        m_nClanColour = loaded.clanColour;
    }
    // Pushes the loaded ratings into the player's mech, if a world has one.
    UpdatePlayerClass();
}

// ---- ratings ----

void CGameData::RatingToLevel(float points, std::int32_t& level, float& fraction)
{
    XTRACE("CGameData::RatingToLevel");
    level = 0;
    fraction = 0.0f;
    // Zero, negative and NaN points all give level 0 with fraction 0.
    if (!(points > 0.0f)) return;
    // The first threshold above points picks the level. fraction is how far points sit between the
    // threshold below and that one, capped at 0.99 so level + fraction stays under the next whole
    // level. Points halfway between give 0.5.
    for (std::int32_t i = 1; i < kRatingLevels; ++i)
        if (points < kRatingThresholds[i])
        {
            level = i;
            const float low = kRatingThresholds[i - 1];
            fraction = std::min((points - low) / (kRatingThresholds[i] - low), 0.99f);
            return;
        }
    // Points at or past the last threshold give the top level with fraction 1.0.
    level = kRatingLevels - 1;
    fraction = 1.0f;
}

float CGameData::SpotLevel(float points)
{
    XTRACE("CGameData::SpotLevel");
    std::int32_t level = 0;
    float fraction = 0.0f;
    RatingToLevel(points, level, fraction);
    // Never below 1, so a rating with no points counts as level 1.
    return std::max(static_cast<float>(level) + fraction, 1.0f);
}

std::int32_t CGameData::SpotToRating(const SRatingPair& rating)
{
    XTRACE("CGameData::SpotToRating");
    // Rounds to the nearest level: 2.6 becomes 3 and 2.4 becomes 2.
    return static_cast<std::int32_t>(SpotLevel(rating.points - rating.spent) + 0.5f);
}

void CGameData::AddRating(SRatingPair& rating, float amount)
{
    XTRACE("CGameData::AddRating");
    // A negative amount is refused with a log line, so points never fall; deductions go through
    // DeductRating instead.
    if (amount < 0.0f)
    {
        g_ErrorLog.LogError("Fail for increase rating on %1.0f", amount);
        return;
    }
    rating.points += amount;
    UpdatePlayerClass();
}

void CGameData::DeductRating(SRatingPair& rating, float amount)
{
    XTRACE("CGameData::DeductRating");
    // Spent never exceeds points. With points 50 and spent 40, deducting 20 sets spent to 50
    // rather than 60, so points minus spent stops at 0.
    if (rating.points - rating.spent >= amount)
        rating.spent += amount;
    else
        rating.spent = rating.points;
    UpdatePlayerClass();
}

void CGameData::ChangeRating0(float amount)
{
    XTRACE("CGameData::ChangeRating0");
    ChangeRating(0, amount);
}

void CGameData::ChangeRating1(float amount)
{
    XTRACE("CGameData::ChangeRating1");
    ChangeRating(1, amount);
}

void CGameData::ChangeRating2(float amount)
{
    XTRACE("CGameData::ChangeRating2");
    ChangeRating(2, amount);
}

void CGameData::ChangeRating(int kind, float amount)
{
    XTRACE("CGameData::ChangeRating");
    if (kind < 0 || kind > 2)
    {
        g_ErrorLog.LogError("CGameData::ChangeRating: no rating of kind %d", kind);
        return;
    }
    // A positive amount adds points; zero or a negative amount deducts its magnitude, so -10 adds
    // 10 to spent.
    if (amount > 0.0f)
        AddRating(m_Counters.ratings[kind], amount);
    else
        DeductRating(m_Counters.ratings[kind], -amount);
}

float CGameData::GetRatingLevel(int kind) const
{
    XTRACE("CGameData::GetRatingLevel");
    if (kind < 0 || kind > 2)
    {
        g_ErrorLog.LogError("CGameData::GetRatingLevel: no rating of kind %d", kind);
        return 0.0f;
    }
    const SRatingPair& rating = m_Counters.ratings[kind];
    // Rating 1 counts every point ever earned, while ratings 0 and 2 count points minus spent.
    return std::max(SpotLevel(kind == 1 ? rating.points : rating.points - rating.spent), 0.0f);
}

void CGameData::SetRatingLevel(int kind, int level)
{
    XTRACE("CGameData::SetRatingLevel");
    if (kind < 0 || kind > 2)
    {
        g_ErrorLog.LogError("CGameData::SetRatingLevel: no rating of kind %d", kind);
        return;
    }
    if (level < 1 || level > kRatingLevels)
    {
        g_ErrorLog.LogError("CGameData::SetRatingLevel: level %d is outside 1..%d", level, kRatingLevels);
        // An out-of-range level is logged and then clamped, so 0 becomes 1.
        level = std::clamp(level, 1, kRatingLevels);
    }
    // Points are set to the level's lower threshold and spent is cleared, so earlier deductions
    // are forgotten.
    m_Counters.ratings[kind].points = kRatingThresholds[level - 1];
    m_Counters.ratings[kind].spent = 0.0f;
    UpdatePlayerClass();
}

void CGameData::UpdatePlayerClass()
{
    XTRACE("CGameData::UpdatePlayerClass");
    CPlayerMech* player = PlayerRecord();
    if (!player) return;
    const float l0 = GetRatingLevel(0);
    const float l1 = GetRatingLevel(1);
    const float l2 = GetRatingLevel(2);
    // The group mode is the index of the highest level. Rating 2 must beat both others strictly,
    // and ties go to the lower index: levels 3, 3, 2 give mode 0.
    player->m_nGroupMode = l2 > l1 && l2 > l0 ? 2 : (l1 > l0 ? 1 : 0);
    // The mech's level follows rating 2 alone.
    SetMechLevel(*player, l2);
}

void CGameData::SetMechLevel(CMech& record, float level)
{
    XTRACE("CGameData::SetMechLevel");
    record.m_fLevel = level;
    // Truncated, so 3.7 gives 3 for both the current and the base level.
    record.m_nLevel = static_cast<std::int32_t>(level);
    record.m_nBaseLevel = record.m_nLevel;
}

// ---- locations and statistics ----

SLocInfo* CGameData::FindLocInfo(const char* location)
{
    for (SLocInfo& record : m_LocInfo)
        if (SameName(record.location, location)) return &record;
    return nullptr;
}

SLocInfo& CGameData::GetLocInfo(const char* location)
{
    XTRACE("CGameData::GetLocInfo");
    if (SLocInfo* record = FindLocInfo(location)) return *record;
    SLocInfo record;
    CopyName(record.location, location);
    // Asking for a location without a record creates one that has only its name set.
    return m_LocInfo.Append(record);
}

SLocStatistics* CGameData::FindLocStatistics(const char* location)
{
    for (SLocStatistics& record : m_LocStatistics)
        if (SameName(record.location, location)) return &record;
    return nullptr;
}

SWeaponStatistics* CGameData::FindWeapon(std::int32_t gunType)
{
    for (SWeaponStatistics& record : m_Weapons)
        if (record.gunType == gunType) return &record;
    return nullptr;
}

void CGameData::GetStatistics(const char* location, SGameStatistics& out, bool withRatios)
{
    XTRACE("CGameData::GetStatistics");
    CPlayerMech* player = PlayerRecord();
    // configValue is refreshed from the player mechanoid's price on each call, before it is copied
    // out.
    if (player && player->m_pMechanoid) m_Counters.configValue = player->m_pMechanoid->GetPrice(true);

    if (withRatios)
        for (const SWeaponStatistics& record : m_Weapons)
            if (record.gunType >= 0 && record.gunType < 5)
                out.weaponRatios[record.gunType] = record.damage / std::max(record.shots, 0.01f);

    out.questsActive = out.questsCompleted = out.questsFailed = 0;
    if (g_pQuestLog)
        for (const SQuestRecord& quest : g_pQuestLog->GetQuests())
        {
            // A quest marked both completed and failed counts as completed.
            if (quest.completed)
                ++out.questsCompleted;
            else if (quest.failed)
                ++out.questsFailed;
            else
                ++out.questsActive;
        }

    SLocStatistics* record = FindLocStatistics(location);
    if (!record)
    {
        // The location's statistics record is created here the first time it is asked for;
        // CaptureBuilding and LeaveBuilding only count into a record that already exists.
        SLocStatistics fresh;
        CopyName(fresh.location, location);
        record = &m_LocStatistics.Append(fresh);
    }

    if (g_pWorld)
    {
        // The share is own strength over all counted strength, so 30 of 120 gives 0.25.
        float total = 0.0f, own = 0.0f;
        for (const auto& organisation : g_pWorld->m_Organizations)
        {
            const SOrgData* data = organisation->GetData();
            // Organisations marked as out of the location, or without statistics, count in neither
            // sum.
            if (data && data->outOfLocation) continue;
            SOrgStatistics statistics;
            if (!g_pWorld->GetOrgStatistics(organisation->GetName(), &statistics)) continue;
            total += statistics.power;
            if (SameName(organisation->GetName(), kPlayerOrg))
            {
                // members becomes the player organisation's first statistics counter, with a
                // negative value taken as 0.
                m_Counters.members = static_cast<std::uint32_t>(std::max(statistics.counters[0], 0));
                own = statistics.power;
            }
        }
        // 0 when no organisation has strength: own / 0 would put NaN into
        // the statistics that the log console prints and the save keeps.
        record->playerShare = total > 0.0f ? own / total : 0.0f;
    }

    m_Counters.capturedLocations = m_CapturedLocations.count;
    const SGameCounters& c = m_Counters;
    // out.money always has this fixed order: bought, sold, sold of the second kind, spent1, config
    // value, spent2, spent3.
    const float money[7] = {c.goodsBought, c.goodsSold, c.goodsSoldSecond, c.spent1,
                            c.configValue, c.spent2,    c.spent3};
    std::copy(std::begin(money), std::end(money), out.money);
    for (int kind = 0; kind < 3; ++kind)
    {
        // out.ratings interleaves the values: points then spent for kind 0, then for kind 1, then
        // for kind 2.
        out.ratings[kind * 2] = c.ratings[kind].points;
        out.ratings[kind * 2 + 1] = c.ratings[kind].spent;
    }
    out.flyersDestroyed = c.flyersDestroyed;
    out.gatherersDestroyed = c.gatherersDestroyed;
    std::copy(std::begin(c.weaponsFired), std::end(c.weaponsFired), out.weaponsFired);
    out.playerShare = record->playerShare;
    out.buildingsCaptured = record->captured;
    out.buildingsLost = record->lost;
    out.members = c.members;
    out.capturedLocations = c.capturedLocations;
    out.mechDeaths = c.mechDeaths;
    out.convicted = c.convicted;
    // A pointer into g_GameData rather than a copy, so it reads the live kill list.
    out.kills = &m_Kills;
}

void CGameData::ApplyClanLook()
{
    XTRACE("CGameData::ApplyClanLook");
    CPlayerMech* player = PlayerRecord();
    // g_pWorld needs no test here, because PlayerRecord returns null when there is no world.
    if (!player || !g_pWorld->FindOrganization(player->m_szOrg) || !g_pOrgManager) return;
    g_pOrgManager->SetClanLook(g_pOrgManager->FindByName(player->m_szOrg), m_nClanColour, m_nClanIcon);
}

// ---- the scripts' calls ----

void InstallGameDataCalls()
{
    g_ScriptGameCalls.changeRating = [](int kind, int amount)
    {
        // Script amounts are integers, and a negative one deducts through ChangeRating.
        const float value = static_cast<float>(amount);
        switch (kind)
        {
        case 0:
            g_GameData.ChangeRating0(value);
            break;
        case 1:
            g_GameData.ChangeRating1(value);
            break;
        case 2:
            g_GameData.ChangeRating2(value);
            break;
        default:
            // Said in error.log: there is no such rating.
            g_GameData.ChangeRating(kind, value);
            break;
        }
    };
    // A null name sets an empty player name.
    g_ScriptGameCalls.setPlayerName = [](const char* name) { g_GameData.m_PlayerName = name ? name : ""; };
    g_ScriptGameCalls.ratingLevel = [](int kind) { return g_GameData.GetRatingLevel(kind); };
    // A key is a single ticket; a key given for good is the subscription.
    g_ScriptGameCalls.addLocationKey = [](const char* location, bool oneMore)
    {
        // GetLocInfo creates the location's record when needed. oneMore adds a ticket; otherwise
        // the subscription is set.
        SLocInfo& info = g_GameData.GetLocInfo(location);
        if (oneMore)
            ++info.tickets;
        else
            info.subscription = 1;
    };
    g_ScriptGameCalls.locationHasKey = [](const char* location)
    {
        // Uses FindLocInfo, not GetLocInfo, so asking about a location never creates its record.
        const SLocInfo* info = g_GameData.FindLocInfo(location);
        return info && (info->tickets > 0 || info->subscription);
    };
    g_pfnLocationMapRevealed = []
    {
        // Marks the current location's map as bought, creating its record if needed.
        if (g_pWorld) g_GameData.GetLocInfo(g_pWorld->m_szLocationName).mapBought = 1;
    };
    // Name sources go only to a manager that is a CScriptManager; any other implementation gets
    // none.
    if (auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager))
    {
        SNameSources names;
        names.playerName = [] { return std::string(g_GameData.m_PlayerName.GetText()); };
        names.clanName = [] { return std::string(g_GameData.m_ClanName.GetText()); };
        names.buildingName = [] { return std::string(g_GameData.m_BuildingName.name); };
        names.buildingOwner = [](const char* building, std::string& owner)
        {
            const SBuildingRecord* record = g_pWorld ? g_pWorld->FindBuilding(building) : nullptr;
            if (!record) return false;
            owner.assign(record->owner, strnlen(record->owner, sizeof record->owner));
            return true;
        };
        // The player's mech's own level, which the scripts read too (their
        // built-in 39): the progress data's level catches up with it only
        // when the player's class is next worked out.
        names.ratingLevel = []
        {
            const CPlayerMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
            return player ? player->m_nLevel : 1;
        };
        scripts->SetNameSources(std::move(names));
    }
    if (auto* texts = dynamic_cast<CTextDB*>(g_pTextDB))
        texts->SetClanNameSource([] { return std::string(g_GameData.m_ClanName.GetText()); });
}

// Clears each hook that InstallGameDataCalls set, so scripts and texts no longer reach g_GameData;
// the name sources go back to an empty set.
void RemoveGameDataCalls()
{
    g_ScriptGameCalls.changeRating = nullptr;
    g_ScriptGameCalls.setPlayerName = nullptr;
    g_ScriptGameCalls.ratingLevel = nullptr;
    g_ScriptGameCalls.addLocationKey = nullptr;
    g_ScriptGameCalls.locationHasKey = nullptr;
    g_pfnLocationMapRevealed = nullptr;
    if (auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager)) scripts->SetNameSources({});
    if (auto* texts = dynamic_cast<CTextDB*>(g_pTextDB)) texts->SetClanNameSource(nullptr);
}

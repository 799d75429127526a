/*
 * Keeps the trade state of up to kMaxBuildings buildings, each an SExBuildingTrade with a list of
 * goods whose stock is held in mass, not units. A batch's price is summed unit by unit, with a
 * multiplier that rises as the stock falls and is capped by the good's class. CMMTrade finds a
 * building by name and forwards to it. RunEachHour runs CalcBuilding on the building objects,
 * which consumes bought goods, produces sold ones, decays foreign entries and records the turnover
 * that GetBuildingIncome reads. SaveToStream and LoadFromStream write and read every building, the
 * load refreshing masses and prices from g_GoodsManager.
 */
#include "society/MMTrade.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/Name32.h"
#include "foundation/Random.h"
#include "foundation/StreamReader.h"
#include "units/Garbage.h"
#include "world/KindManagers.h"
#include "world/ObjectList.h"
#include "world/ObjectTypes.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>

namespace
{
// Starting value of the minimum searches: a value at or above it is never picked.
constexpr float kNoMinimum = 100000000.0f;
// Stocks at or above this are neither grown by production nor picked as the smallest or largest
// sold good.
constexpr float kStockCeiling = 40000.0f;

// Classes above 2 count as 2, so the three-entry tables of Weight and Cap are always indexed in
// range.
std::uint32_t ClassOf(const STradeGood& g)
{
    return g.m_nClass > 2 ? 2 : g.m_nClass;
}

// Class weight W and cap of the price multiplier.
float Weight(const STradeGood& g)
{
    static constexpr float kWeight[3] = {1.0f, 2.0f, 4.0f};
    return kWeight[ClassOf(g)];
}

// The most a per-unit price multiplier may reach, by class (5, 2 and 3 for classes 0, 1 and 2).
float Cap(const STradeGood& g)
{
    static constexpr float kCap[3] = {5.0f, 2.0f, 3.0f};
    return kCap[ClassOf(g)];
}

bool IsTov(const char* name)
{
    return std::strncmp(name, "TOV", 3) == 0;
}

bool IsUsableName(const char* name)
{
    return name && name[0] && !IsInvalidName(name);
}

const SGoodsParameters* TableGood(const char* name)
{
    return g_GoodsManager.FindGoods(name);
}

void Put(CMemStream& s, const void* data, std::uint32_t size)
{
    s.Write(data, size);
}

// Written least significant byte first, whatever the host's byte order.
void Put32(CMemStream& s, std::uint32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    s.Write(b, 4);
}

// The float's raw bit pattern, copied so that it can be written as a 32-bit word.
std::uint32_t Bits(float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// The units of that name the hold carries as plain goods.
std::int32_t HeldUnits(const CGarbage& hold, const char* name)
{
    // Summed in 64 bits and clamped to INT32_MAX, so many large stacks cannot overflow; entries
    // with a negative count add nothing.
    std::int64_t n = 0;
    for (const SItemRec& e : hold.m_Items)
        if (e.m_nKind == ITEM_GOODS && SameName(e.m_szName, name)) n += std::max(e.m_nCount, 0);
    return std::int32_t(std::min<std::int64_t>(n, INT32_MAX));
}
} // namespace

std::int32_t STradeGood::Units() const
{
    // A mass of zero, below zero or NaN gives no units instead of a division by it.
    if (!(m_fUnitMass > 0.0f)) return 0;
    const float u = m_fStock / m_fUnitMass;
    // A stock below zero holds no units. Every caller takes this as what
    // there is to sell (buys are cut to it, scripts read it, the caravans'
    // lists rank by it): a negative count would show less than nothing.
    if (!(u > 0.0f)) return 0;
    // 2147483520 is the largest float below 2^31; converting anything at or above it to int32
    // would overflow.
    return u >= 2147483520.0f ? INT32_MAX : std::int32_t(u);
}

bool IsInvalidName(const char* name)
{
    static constexpr unsigned char kInvalid[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The name must have at least four readable bytes; it is invalid when they equal the table.
    return std::memcmp(name, kInvalid, 4) == 0;
}

// ---- one building ----

STradeGood* SExBuildingTrade::FindGood(const char* name)
{
    if (!name) return nullptr;
    for (STradeGood& g : m_Goods)
        if (SameName(g.m_szName, name)) return &g;
    return nullptr;
}

std::int32_t SExBuildingTrade::GetBuildingType() const
{
    // The hook, when set, decides the type; otherwise the type comes from the building object with
    // this game id, and 0 when there is none.
    if (g_pfnTradeBuildingType) return g_pfnTradeBuildingType(m_szName);
    const CMMObject* o = g_ObjectList.FindByGameId(m_szName, OBJ_BUILDING);
    if (!o || !o->m_pType) return 0;
    return static_cast<const SBuildingType*>(o->m_pType)->m_nType;
}

bool SExBuildingTrade::GetGoodPrice(const char* name, float* price)
{
    const STradeGood* g = FindGood(name);
    if (!g) return false;
    *price = g->m_fBuyPrice > 0.0f ? g->m_fBuyPrice : g->m_fSellPrice;
    return true;
}

bool SExBuildingTrade::GetBuyPrice(const char* name, std::int32_t count, float* price, std::int32_t discount)
{
    const STradeGood* g = FindGood(name);
    const float S = g ? g->m_fSellPrice : 0.0f;
    // A type-12 building with a listed sell price sells at a flat unit price: S × 1.05 less 0.5%
    // per discount point, never below S. With S = 100 and discount 10 that is max(99.75, 100) =
    // 100.
    if (g && S > 0.0f && GetBuildingType() == 12)
    {
        const float unit = std::max((1.0f - float(discount) * 0.005f) * S * 1.05f, S);
        *price = float(count) * unit;
        return true;
    }
    // A count of zero or less costs nothing and succeeds, even for a good the building does not
    // list.
    if (count <= 0)
    {
        *price = 0.0f;
        return true;
    }
    if (!g) return false;
    const float f = 1.0f - float(discount) * 0.01f;
    const float K = S > 0.0f ? 100.0f : 300.0f;
    float d = 0.0f;
    // Summed in double: in float, 130 units of 10.1 came to 1312.998.
    double sum = 0.0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Each unit is priced as if the earlier units of the batch had already left the stock (d
        // grows by the unit mass). With stock 90, mass 10, S = 10, class 0, and no discount, the
        // first unit is e^(100/100) × 10 ≈ 27.2 and the second e^(100/90) × 10 ≈ 30.4.
        float m = std::exp(K / (g->m_fStock - d + 10.0f));
        if (m > Cap(*g)) m = Cap(*g);
        float p = f * S;
        // A good with no sell price is priced from its buy price, at twice the multiplier.
        if (p <= 0.0f)
        {
            p = f * g->m_fBuyPrice;
            m *= 2.0f;
        }
        sum += std::max(m * p, S);
        d += g->m_fUnitMass;
    }
    *price = float(sum);
    return true;
}

bool SExBuildingTrade::GetSoldPrice(const char* name, std::int32_t count, float* price, std::int32_t bonus)
{
    // Only an entry that the building buys sets the price here; other entries with the same name
    // are passed over.
    const STradeGood* entry = nullptr;
    for (const STradeGood& g : m_Goods)
        if (SameName(g.m_szName, name) && g.m_fBuyPrice > 0.0f)
        {
            entry = &g;
            break;
        }
    const std::int32_t type = GetBuildingType();
    float base = 0.0f;
    if (entry)
        base = entry->m_fBuyPrice;
    else if (const SGoodsParameters* t = TableGood(name))
        base = t->m_fPrice * (type == 12 ? 0.75f : 0.25f);
    // A bonus of 10 raises the base by 10%.
    base *= 1.0f + float(bonus) * 0.01f;
    double sum = 0.0;
    float d = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (!entry)
        {
            sum += base;
            continue;
        }
        const float K = entry->m_fSellPrice > 0.0f ? 300.0f : (type == 12 ? 500.0f : 1000.0f);
        // As the batch adds stock, d grows and the multiplier falls, held between 1 and the class
        // cap. With stock 200, d = 0 and K = 300, m = e^(300/300) ≈ 2.72, under class 0's cap of
        // 5.
        float m = std::exp(K / (d + entry->m_fStock + 100.0f));
        m = std::max(std::min(m, Cap(*entry)), 1.0f);
        sum += m * base;
        d += entry->m_fUnitMass;
    }
    *price = float(sum);
    return true;
}

std::int32_t SExBuildingTrade::BuyGoodFromBuilding(const char* name, std::int32_t count, std::int32_t discount,
                                                   CGarbage& hold)
{
    XTRACE("SExBuildingTrade::BuyGoodFromBuilding");
    STradeGood* g = FindGood(name);
    if (!g || count <= 0) return 0;
    // Only whole units in stock are sold and only those are paid for.
    count = std::min(count, g->Units());
    // The money a batch moves is its price in whole coins, the figure the
    // player was shown.
    auto priceOf = [&](std::int32_t n)
    {
        float p = 0.0f;
        return GetBuyPrice(name, n, &p, discount) ? WholeMoney(p) : 0.0f;
    };
    float price = priceOf(count);
    if (price > hold.m_fMoney)
    {
        // The largest batch the money pays for (prices grow with the count).
        std::int32_t lo = 0, hi = count;
        // Searches with the upper middle so that lo always moves. For count 10 with money for 6:
        // mid 5 fits, 8 does not, 6 fits, 7 does not, which leaves 6.
        while (lo < hi)
        {
            const std::int32_t mid = lo + (hi - lo + 1) / 2;
            if (priceOf(mid) <= hold.m_fMoney)
                lo = mid;
            else
                hi = mid - 1;
        }
        count = lo;
        price = priceOf(count);
    }
    // Nothing moves when no unit is affordable or the price is zero.
    if (count <= 0 || !(price > 0.0f)) return 0;
    g = FindGood(name);
    g->m_fStock -= float(count) * g->m_fUnitMass;
    hold.m_fMoney -= price;
    SGoodsItem item;
    CopyName(item.m_szName, name);
    item.m_nCount = count;
    // The item carries the average price per unit that was paid.
    item.m_fPrice = price / float(count);
    hold.AddGoods(item, ITEM_GOODS, true);
    return count;
}

std::int32_t SExBuildingTrade::SoldGoodToBuilding(const char* name, std::int32_t count, std::int32_t bonus,
                                                  CGarbage& hold)
{
    XTRACE("SExBuildingTrade::SoldGoodToBuilding");
    // The sale is cut to the units the hold actually carries.
    count = std::min(count, HeldUnits(hold, name));
    if (count <= 0) return 0;
    float price = 0.0f;
    GetSoldPrice(name, count, &price, bonus);
    if (!(price > 0.0f)) return 0;
    // The hold is paid the price in whole coins, the figure the player was
    // shown; a good the building did not list takes the exact average.
    const float paid = WholeMoney(price);
    STradeGood* g = FindGood(name);
    if (!g)
    {
        const SGoodsParameters* t = TableGood(name);
        if (!t) return 0;
        STradeGood n;
        CopyName(n.m_szName, name);
        n.m_fSellPrice = price / float(count);
        n.m_fUnitMass = t->m_fMass;
        // A new entry takes the table's type as its class, clamped to 0–2.
        n.m_nClass = std::uint32_t(std::clamp(t->m_nType, 0, 2));
        m_Goods.push_back(n);
        g = &m_Goods.back();
    }
    // A negative stock is first raised to zero, so that the units sold are not swallowed by a
    // deficit.
    if (g->m_fStock < 0.0f) g->m_fStock = 0.0f;
    g->m_fStock += float(count) * g->m_fUnitMass;
    SGoodsItem item;
    CopyName(item.m_szName, name);
    item.m_nCount = count;
    hold.RemoveGoods(item, true);
    hold.m_fMoney += paid;
    return count;
}

std::int32_t SExBuildingTrade::AddGood(const char* name, std::int32_t count, std::int32_t mode)
{
    XTRACE("SExBuildingTrade::AddGood");
    // Unusable names give -1. A negative count takes stock away from an existing entry.
    if (!IsUsableName(name)) return -1;
    STradeGood* g = FindGood(name);
    if (g)
        g->m_fStock += float(count) * g->m_fUnitMass;
    else
    {
        STradeGood n;
        CopyName(n.m_szName, name);
        if (const SGoodsParameters* t = TableGood(name))
        {
            // Mode 1 lists the new good as bought, mode 2 as sold, both at the table price; any
            // other mode sets neither price.
            if (mode == 1) n.m_fBuyPrice = t->m_fPrice;
            if (mode == 2) n.m_fSellPrice = t->m_fPrice;
            n.m_fUnitMass = t->m_fMass;
            n.m_fStock = float(count) * t->m_fMass;
            n.m_nClass = std::uint32_t(std::clamp(t->m_nType, 0, 2));
        }
        // A name the table does not know still gets an entry, and it reports 0 units unless its
        // default mass is positive.
        m_Goods.push_back(n);
        g = &m_Goods.back();
    }
    return g->Units();
}

std::int32_t SExBuildingTrade::AddGoodCount(const char* name, std::int32_t count)
{
    STradeGood* g = FindGood(name);
    if (!g) return -1;
    g->m_fStock += float(count) * g->m_fUnitMass;
    return g->Units();
}

void SExBuildingTrade::GetGoodList(std::vector<STradeGood>& list)
{
    list.clear();
    for (const STradeGood& g : m_Goods)
    {
        // Only goods whose names start with "TOV" and that the table knows are listed.
        if (!IsTov(g.m_szName) || !TableGood(g.m_szName)) continue;
        STradeGood c;
        CopyName(c.m_szName, g.m_szName);
        c.m_fStock = g.m_fStock;
        c.m_fUnitMass = g.m_fUnitMass;
        float p = 0.0f;
        GetSoldPrice(g.m_szName, 1, &p, 0);
        // Both prices of the copy are the building's price for one unit sold to it, with no bonus.
        c.m_fBuyPrice = c.m_fSellPrice = p;
        c.m_nClass = g.m_nClass;
        // The copy's flag is 0 when the building buys the good and 1 when it does not.
        c.m_bNative = g.m_fBuyPrice > 0.0f ? 0 : 1;
        list.push_back(c);
    }
}

namespace
{
bool InList(const std::vector<STradeGood>& list, const STradeGood& g)
{
    // An entry matches only by its name together with both prices, so entries of one name at
    // different prices can each be listed.
    for (const STradeGood& e : list)
        if (SameName(e.m_szName, g.m_szName) && e.m_fBuyPrice == g.m_fBuyPrice && e.m_fSellPrice == g.m_fSellPrice)
            return true;
    return false;
}
} // namespace

void SExBuildingTrade::GetHighPriceGoods(std::vector<STradeGood>& list, std::int32_t n)
{
    XTRACE("SExBuildingTrade::GetHighPriceGoods");
    list.clear();
    // Each pass adds the listed good with the fewest whole units not yet taken; a tie keeps the
    // earlier entry. There are fewer than n results when candidates run out.
    for (std::int32_t pass = 0; pass < n; ++pass)
    {
        const STradeGood* best = nullptr;
        float fewest = kNoMinimum;
        for (const STradeGood& g : m_Goods)
        {
            if (!IsTov(g.m_szName) || !(g.m_fBuyPrice > 0.0f) || InList(list, g)) continue;
            const float units = g.m_fUnitMass > 0.0f ? std::trunc(g.m_fStock / g.m_fUnitMass) : 0.0f;
            if (units < fewest)
            {
                fewest = units;
                best = &g;
            }
        }
        if (best) list.push_back(*best);
    }
}

void SExBuildingTrade::GetLowPriceGoods(std::vector<STradeGood>& list, std::int32_t n)
{
    XTRACE("SExBuildingTrade::GetLowPriceGoods");
    list.clear();
    // A type-3 building offers any TOV good, not only those it sells.
    const bool anyTov = GetBuildingType() == 3;
    for (std::int32_t pass = 0; pass < n; ++pass)
    {
        const STradeGood* best = nullptr;
        float most = 0.0f;
        for (const STradeGood& g : m_Goods)
        {
            if (!IsTov(g.m_szName) || (!anyTov && !(g.m_fSellPrice > 0.0f)) || InList(list, g)) continue;
            const float units = g.m_fUnitMass > 0.0f ? std::trunc(g.m_fStock / g.m_fUnitMass) : 0.0f;
            // A stock of zero whole units is never picked, because the search starts at 0 and
            // needs more.
            if (units > most)
            {
                most = units;
                best = &g;
            }
        }
        if (best) list.push_back(*best);
    }
}

// ---- the manager ----

CGuidKey CMMTrade::GetGUID() const
{
    CGuidKey key;
    // The key is made from "IGUID_" joined with "IMMTrade".
    MakeGuidKeyConcat(&key, "IGUID_", "IMMTrade");
    return key;
}

SExBuildingTrade* CMMTrade::FindBuilding(const char* building)
{
    if (!building || IsInvalidName(building)) return nullptr;
    for (std::uint32_t i = 0; i < m_nCount; ++i)
        if (SameName(m_Buildings[i].m_szName, building)) return &m_Buildings[i];
    return nullptr;
}

SExBuildingTrade* CMMTrade::AddBuilding(const char* building)
{
    if (SExBuildingTrade* b = FindBuilding(building)) return b;
    // A building already present is returned as it is; when every slot is taken the result is
    // null.
    if (!building || m_nCount >= kMaxBuildings) return nullptr;
    SExBuildingTrade& b = m_Buildings[m_nCount++];
    b = SExBuildingTrade{};
    CopyName(b.m_szName, building);
    b.m_bRegistered = 1;
    return &b;
}

bool CMMTrade::IsTradeBuilding(const char* building)
{
    const SExBuildingTrade* b = FindBuilding(building);
    return b && b->m_bRegistered;
}

std::int32_t CMMTrade::GetBuildingType(const char* building)
{
    const SExBuildingTrade* b = FindBuilding(building);
    return b ? b->GetBuildingType() : 0;
}

void CMMTrade::SaveToStream(CMemStream& stream)
{
    XTRACE("CMMTrade::SaveToStream");
    // Layout: version, building count, then per building a 32-byte name, the goods count, the
    // goods as raw STradeGood bytes and the turnover's bits. LoadFromStream reads the goods with
    // the same sizeof, so the struct's layout must match.
    Put32(stream, kStreamVersion);
    Put32(stream, m_nCount);
    for (std::uint32_t i = 0; i < m_nCount; ++i)
    {
        const SExBuildingTrade& b = m_Buildings[i];
        Put(stream, b.m_szName, 32);
        Put32(stream, std::uint32_t(b.m_Goods.size()));
        if (!b.m_Goods.empty())
            Put(stream, b.m_Goods.data(), std::uint32_t(b.m_Goods.size() * sizeof(STradeGood)));
        Put32(stream, Bits(b.m_fTurnover));
    }
}

void CMMTrade::LoadFromStream(CMemStream& stream)
{
    XTRACE("CMMTrade::LoadFromStream");
    CStreamReader in(stream, "TRADE");
    struct SRead
    {
        char name[32];
        std::vector<STradeGood> goods;
        bool hasTurnover;
        float turnover;
    };
    // Everything is read into this list first, and the buildings change only after the whole
    // stream has been read.
    std::vector<SRead> read;
    const std::uint32_t version = in.U32();
    if (version > kStreamVersion) in.Fail("version %u, at most %u", version, kStreamVersion);
    if (version >= 1)
    {
        // A record is at least its name and its goods count.
        const std::uint32_t count = in.Count(version >= 2 ? 40 : 36, "building count");
        if (count > kMaxBuildings) in.Fail("%u buildings, at most %u", count, kMaxBuildings);
        read.resize(count);
        for (SRead& r : read)
        {
            in.Name(r.name, 32, "building");
            const std::uint32_t n = in.Count(sizeof(STradeGood), "goods count");
            r.goods.resize(n);
            if (n) in.Bytes(r.goods.data(), n * std::uint32_t(sizeof(STradeGood)));
            r.hasTurnover = version >= 2;
            for (const STradeGood& g : r.goods)
                for (float v : {g.m_fStock, g.m_fUnitMass, g.m_fBuyPrice, g.m_fSellPrice})
                    if (!std::isfinite(v)) in.Fail("a good's stock, price or mass is not a number");
            r.turnover = r.hasTurnover ? in.F32("turnover") : 0.0f;
        }
    }
    // A version-0 stream reads no buildings, so the load empties the set; slots past the new count
    // are reset.
    for (std::uint32_t i = std::uint32_t(read.size()); i < m_nCount; ++i)
        m_Buildings[i] = SExBuildingTrade{};
    m_nCount = std::uint32_t(read.size());
    for (std::uint32_t i = 0; i < m_nCount; ++i)
    {
        SExBuildingTrade& b = m_Buildings[i];
        SRead& r = read[i];
        // Version 1 has no turnover: a building keeps the one it had.
        const float turnover = r.hasTurnover ? r.turnover : b.m_fTurnover;
        b = SExBuildingTrade{};
        b.m_fTurnover = turnover;
        CopyName(b.m_szName, r.name);
        b.m_bRegistered = 1;
        for (STradeGood& g : r.goods)
        {
            // Each name is ended inside its 32 bytes, and a known good takes the table's mass and
            // price for each price that it has.
            g.m_szName[31] = 0;
            if (g.m_nClass > 2) g.m_nClass = 2;
            if (const SGoodsParameters* t = TableGood(g.m_szName))
            {
                g.m_fUnitMass = t->m_fMass;
                if (g.m_fBuyPrice > 0.0f) g.m_fBuyPrice = t->m_fPrice;
                if (g.m_fSellPrice > 0.0f) g.m_fSellPrice = t->m_fPrice;
            }
        }
        std::erase_if(r.goods,
                      [](const STradeGood& g)
                      {
                          // Entries with neither price, no positive mass or an unusable name are
                          // dropped.
                          return (!(g.m_fBuyPrice > 0.0f) && !(g.m_fSellPrice > 0.0f)) || !(g.m_fUnitMass > 0.0f) ||
                                 !IsUsableName(g.m_szName);
                      });
        b.m_Goods = std::move(r.goods);
    }
}

void CMMTrade::ResetStocks()
{
    for (std::uint32_t i = 0; i < m_nCount; ++i)
    {
        std::vector<STradeGood>& goods = m_Buildings[i].m_Goods;
        std::erase_if(goods, [](const STradeGood& g) { return !IsUsableName(g.m_szName); });
        for (STradeGood& g : goods)
        {
            // Every kept good restarts at 8000 plus a random amount up to 20000 and becomes native
            // again.
            g.m_fStock = 8000.0f + g_Random.Random(20000.0f);
            g.m_bNative = 1;
        }
    }
}

void CMMTrade::Clear()
{
    for (std::uint32_t i = 0; i < m_nCount; ++i)
        m_Buildings[i] = SExBuildingTrade{};
    m_nCount = 0;
}

void CMMTrade::RunEachHour()
{
    XTRACE("CMMTrade::RunEachHour");
    SPointerArray<CMMObject> buildings;
    g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
    for (std::int32_t i = 0; i < buildings.count; ++i)
    {
        const CMMObject* o = buildings.items[i];
        if (!o || !o->m_szGameId[0]) continue;
        // Type-3 buildings are not recalculated. An object with no trade record gets type 0 and is
        // skipped inside CalcBuilding.
        if (GetBuildingType(o->m_szGameId) == 3) continue;
        CalcBuilding(o->m_szGameId);
    }
}

void CMMTrade::CalcBuilding(const char* building)
{
    XTRACE("CMMTrade::CalcBuilding");
    SExBuildingTrade* b = FindBuilding(building);
    if (!b) return;
    const std::int32_t type = b->GetBuildingType();
    std::vector<STradeGood>& goods = b->m_Goods;

    // What the building consumes: its own goods that it buys.
    int nBuy = 0;
    std::ptrdiff_t maxBuy = -1, minBuy = -1;
    float maxV = 0.0f, minV = kNoMinimum;
    for (std::size_t i = 0; i < goods.size(); ++i)
    {
        const STradeGood& g = goods[i];
        if (!(g.m_fBuyPrice > 0.0f) || g.m_bNative != 1) continue;
        ++nBuy;
        // A good with negative stock still counts in nBuy but cannot be picked as the smallest or
        // largest.
        if (!(g.m_fStock >= 0.0f)) continue;
        const float v = Weight(g) * g.m_fStock;
        if (v > maxV)
        {
            maxV = v;
            maxBuy = std::ptrdiff_t(i);
        }
        if (v < minV)
        {
            minV = v;
            minBuy = std::ptrdiff_t(i);
        }
    }
    float B = 0.0f;
    if (minBuy >= 0)
    {
        // B is what the bought goods lose this hour. With three bought goods and a smallest
        // weighted stock of 1000, B = 3 × 0.2 × 1000 = 600, capped at 10000 (20000 for type 1).
        B = float(nBuy) * (type == 12 ? 0.5f : 0.2f) * minV;
        B = std::min(B, type == 1 ? 20000.0f : 10000.0f);
    }

    // What it produces.
    int nSell = 0;
    std::ptrdiff_t maxSell = -1, minSell = -1;
    // Production runs only when some bought good had non-negative stock, or for type 12.
    if (minBuy >= 0 || type == 12)
    {
        float minS = kNoMinimum;
        for (std::size_t i = 0; i < goods.size(); ++i)
        {
            const STradeGood& g = goods[i];
            if (!(g.m_fSellPrice > 0.0f)) continue;
            ++nSell;
            if (!(g.m_fStock > 0.0f && g.m_fStock < kStockCeiling)) continue;
            const float v = Weight(g) * g.m_fStock;
            // maxV carries over from the bought goods, so a sold good becomes the largest only by
            // beating every bought value.
            if (v > maxV)
            {
                maxV = v;
                maxSell = std::ptrdiff_t(i);
            }
            if (v < minS)
            {
                minS = v;
                minSell = std::ptrdiff_t(i);
            }
        }
        // A single candidate would be both the smallest and the largest, so neither role is kept.
        if (minSell == maxSell) minSell = maxSell = -1;
    }

    // Entries chosen above keep their part across the removal of decayed
    // foreign entries: 1 minBuy, 2 maxBuy, 4 minSell, 8 maxSell.
    std::vector<std::uint8_t> role(goods.size(), 0);
    if (minBuy >= 0) role[std::size_t(minBuy)] |= 1;
    if (maxBuy >= 0) role[std::size_t(maxBuy)] |= 2;
    if (minSell >= 0) role[std::size_t(minSell)] |= 4;
    if (maxSell >= 0) role[std::size_t(maxSell)] |= 8;
    float decay = 0.0f;
    for (STradeGood& g : goods)
    {
        // Foreign entries (flag 0) keep a quarter of their stock, and an eighth of their weighted
        // stock goes to decay. For class 1 with stock 400, decay gains 100 and the stock drops to
        // 100.
        if (g.m_bNative != 0) continue;
        decay += Weight(g) * g.m_fStock * 0.125f;
        g.m_fStock *= 0.25f;
    }
    {
        std::size_t w = 0;
        for (std::size_t i = 0; i < goods.size(); ++i)
        {
            // A foreign entry with less than one unit left is removed; the roles move along with
            // the entries they belong to.
            if (goods[i].m_bNative == 0 && goods[i].m_fStock < goods[i].m_fUnitMass) continue;
            goods[w] = goods[i];
            role[w] = role[i];
            ++w;
        }
        goods.resize(w);
        role.resize(w);
    }

    float income;
    if (type == 3)
        income = 200000.0f;
    else
        income = g_Random.Random(1000.0f) * (type == 12 || type == 15 ? 10.0f : 1.0f);
    // A count of zero becomes 1, so that the divisions below cannot divide by zero.
    if (nBuy == 0) nBuy = 1;
    if (nSell == 0) nSell = 1;
    // T is the production spread over the sold goods: four times income, consumption and decay
    // together.
    const float T = 4.0f * (income + B + decay);
    for (std::size_t i = 0; i < goods.size(); ++i)
    {
        STradeGood& g = goods[i];
        if (g.m_bNative != 1) continue;
        const float W = Weight(g);
        if (g.m_fBuyPrice > 0.0f)
        {
            float c = B / float(nBuy);
            // The smallest bought good loses a quarter of the share and the largest 1.75 times it.
            // The amount is in weighted units, so it is divided by W.
            if (role[i] & 1)
                c *= 0.25f;
            else if (role[i] & 2)
                c *= 1.75f;
            g.m_fStock -= c / W;
        }
        if (g.m_fSellPrice > 0.0f)
        {
            float p = T / float(nSell);
            // The smallest sold good gains 1.5 × B and the largest 0.5 × B instead of the even
            // share.
            if (role[i] & 4)
                p = 1.5f * B;
            else if (role[i] & 8)
                p = 0.5f * B;
            if (g.m_fStock < kStockCeiling) g.m_fStock += p / W;
        }
    }
    // Prices and stocks read from a save may be huge: a turnover past the
    // float's range would be saved as a value no save may hold.
    const float turnover = B + decay;
    // NaN gives 0; anything beyond the float's range is clamped to it.
    b->m_fTurnover = std::isnan(turnover) ? 0.0f : std::clamp(turnover, -FLT_MAX, FLT_MAX);
}

float CMMTrade::GetBuildingIncome(const char* building)
{
    const SExBuildingTrade* b = FindBuilding(building);
    // Income is twice the last turnover, at most 10000.
    return b ? std::min(2.0f * b->m_fTurnover, 10000.0f) : 0.0f;
}

void CMMTrade::SetGoodCount(const char* building, const char* good, std::int32_t count)
{
    SExBuildingTrade* b = FindBuilding(building);
    if (!b || !good) return;
    // Every entry of that name gets the same count.
    for (STradeGood& g : b->m_Goods)
        if (SameName(g.m_szName, good)) g.m_fStock = float(count) * g.m_fUnitMass;
}

void CMMTrade::GetRandomGood(char* out)
{
    XTRACE("CMMTrade::GetRandomGood");
    ClearName(out);
    if (m_nCount == 0) return;
    // The search starts at a random building and wraps round, so every building is tried once at
    // most.
    const std::uint32_t start = std::uint32_t(g_Random.RandomInt(std::int32_t(m_nCount)));
    for (std::uint32_t k = 0; k < m_nCount; ++k)
    {
        SExBuildingTrade& b = m_Buildings[(start + k) % m_nCount];
        if (b.m_Goods.empty() || b.GetBuildingType() == 3) continue;
        // One draw is spent per building visited before picking; dropping it would shift every
        // later random result.
        g_Random.Next();
        const std::int32_t n = std::int32_t(b.m_Goods.size());
        // Picks are made with replacement, n of them, so a building may be passed over even though
        // it has a qualifying good.
        for (std::int32_t i = 0; i < n; ++i)
        {
            const STradeGood& g = b.m_Goods[std::size_t(g_Random.RandomInt(n))];
            if (g.m_fSellPrice > 0.0f && IsTov(g.m_szName))
            {
                CopyName(out, g.m_szName);
                return;
            }
        }
    }
}

void CMMTrade::GetGoodList(const char* building, std::vector<STradeGood>& list)
{
    XTRACE("CMMTrade::GetGoodList");
    list.clear();
    if (SExBuildingTrade* b = FindBuilding(building)) b->GetGoodList(list);
}

bool CMMTrade::GetBuyPrice(const char* building, const char* good, float* price, std::int32_t count)
{
    SExBuildingTrade* b = FindBuilding(building);
    return b && b->GetBuyPrice(good, count, price, 0);
}

bool CMMTrade::GetSoldPrice(const char* building, const char* good, float* price, std::int32_t count)
{
    SExBuildingTrade* b = FindBuilding(building);
    return b && b->GetSoldPrice(good, count, price, 0);
}

std::int32_t CMMTrade::AddGood(const char* building, const char* good, std::int32_t count, std::int32_t mode)
{
    SExBuildingTrade* b = FindBuilding(building);
    return b ? b->AddGood(good, count, mode) : -1;
}

std::int32_t CMMTrade::AddGoodCount(const char* building, const char* good, std::int32_t count)
{
    SExBuildingTrade* b = FindBuilding(building);
    return b ? b->AddGoodCount(good, count) : -1;
}

void CMMTrade::BuyGoodFromBuilding(const char* building, const char* good, std::int32_t count)
{
    XTRACE("CMMTrade::BuyGoodFromBuilding");
    SExBuildingTrade* b = FindBuilding(building);
    if (!b) return;
    float price = 0.0f;
    b->GetSoldPrice(good, count, &price, 0);
    STradeGood* g = b->FindGood(good);
    if (!(price > 0.0f) || !g) return;
    count = std::min(count, g->Units());
    if (count > 0) g->m_fStock -= float(count) * g->m_fUnitMass;
}

void CMMTrade::SoldGoodToBuilding(const char* building, const char* good, std::int32_t count)
{
    XTRACE("CMMTrade::SoldGoodToBuilding");
    SExBuildingTrade* b = FindBuilding(building);
    // A count of zero or less changes nothing.
    if (!b || count <= 0) return;
    STradeGood* g = b->FindGood(good);
    if (!g)
    {
        // A good the building does not list comes in as a foreign entry
        // priced as the building would pay for the batch; the next hours
        // let it decay.
        const SGoodsParameters* t = TableGood(good);
        if (!t || !IsUsableName(good)) return;
        float price = 0.0f;
        b->GetSoldPrice(good, count, &price, 0);
        STradeGood n;
        CopyName(n.m_szName, good);
        // The entry's sell price is the batch's average price per unit.
        n.m_fSellPrice = price / float(count);
        n.m_fUnitMass = t->m_fMass;
        n.m_nClass = std::uint32_t(std::clamp(t->m_nType, 0, 2));
        b->m_Goods.push_back(n);
        g = &b->m_Goods.back();
    }
    else
    {
        float price = 0.0f;
        b->GetBuyPrice(good, count, &price, 0);
        // A listed good takes stock only while the building's price for the batch is positive.
        if (!(price > 0.0f)) return;
    }
    if (g->m_fStock < 0.0f) g->m_fStock = 0.0f;
    g->m_fStock += float(count) * g->m_fUnitMass;
}

float CMMTrade::GetProductionValue(const char* building)
{
    SExBuildingTrade* b = FindBuilding(building);
    if (!b) return 0.0f;
    // A type-12 building always reports 15000.
    if (b->GetBuildingType() == 12) return 15000.0f;
    if (b->m_Goods.empty()) return 0.0f;
    double v = 0.0;
    double minimum = 100000000000.0;
    for (const STradeGood& g : b->m_Goods)
    {
        if (g.m_fBuyPrice > 0.0f && g.m_bNative && g.m_fStock > 0.0f) v = double(g.m_fStock) * Weight(g);
        minimum = std::min(minimum, v);
    }
    double sum = 0.0;
    for (const STradeGood& g : b->m_Goods)
        if (g.m_fSellPrice > 0.0f) sum += minimum / Weight(g);
    return float(sum);
}

// The money side of the garage: prices and kinds of a selection, repair
// costs, removal with its credit, and cargo thrown out as containers.
#include "consoles/GCGarage.h"

#include "consoles/ConsoleServices.h"
#include "world/GameWorldState.h"
#include "foundation/Name32.h"
#include "foundation/Random.h"
#include "foundation/ErrorLog.h"
#include "menus/AnimatedBar.h"
#include "menus/ControlList.h"
#include "platform/Time.h"
#include "world/Trade.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "units/ModifManager.h"
#include "units/SplinterObject.h"
#include "world/KindManagers.h"
#include "world/ObjectList.h"
#include "world/TheThing.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Maps a slot constant to the matching equipment member of the mechanoid; the glider, gun and any
// other slot give nullptr, so callers must check before reading through the result.
const CEquipment* SlotEquipment(const CMechanoid& m, int slot)
{
    switch (slot)
    {
    case CGCGarage::kSlotShield:
        return &m.m_Shield;
    case CGCGarage::kSlotArmor:
        return &m.m_Armor;
    case CGCGarage::kSlotReactor:
        return &m.m_Reactor;
    case CGCGarage::kSlotEngine:
        return &m.m_Engine;
    case CGCGarage::kSlotReactor2:
        return &m.m_Reactor2;
    case CGCGarage::kSlotEngine2:
        return &m.m_Engine2;
    default:
        return nullptr;
    }
}

// The repair costs the share of the type's damage value that the glider has taken, times the tenth
// price for its key and modifier word: damage 50 against a type value of 200 costs a quarter of
// that price. Negative damage counts as zero, and a missing type or a non-positive type value
// returns 0 instead of dividing by it.
float GliderRepair(const CMechanoid& m)
{
    const CGliderData& g = m.m_GliderData;
    const SGliderParameters* type = g.GetIndex() >= 0 ? g_GliderManager.GetGlider(g.GetIndex()) : nullptr;
    if (!type || type->m_fDamage <= 0.0f) return 0.0f;
    return std::max(g.m_fDamage, 0.0f) / type->m_fDamage * g_GliderManager.GetTenthPrice(g.GetIndex(), g.m_dwModif);
}

// Damage over durability times the repair price for the key and modifier word: damage 30 of
// durability 120 costs a quarter of the repair price. No record or non-positive durability returns
// 0 rather than dividing by zero.
float EquipmentRepair(const CEquipment& e)
{
    if (!e.HasRecord() || e.GetDurability() <= 0.0f) return 0.0f;
    return e.m_fDamage / e.GetDurability() * g_EquipmentManager.GetRepairPrice(e.m_Key, e.m_dwModif);
}

// The world's equipment trade, or nullptr while there is no world, so callers can skip the stock
// update.
IEqpTrade* Stock()
{
    return g_pWorld ? g_pWorld->m_pEqpTrade : nullptr;
}
} // namespace

// With a null or unknown name the price is the current selection's, and only then is m_iGoodKind
// written. The name is looked up in a fixed order: modifiers, gliders, guns, equipment, missiles,
// goods. The first match sets the price and the kind, and an unmatched name gives price 0.
float CGCGarage::GetGoodPrice(const char* nameArg)
{
    XTRACE("CGCGarage::GetGoodPrice");
    float price = 0.0f;
    int kind = kKindConfig;
    // Outside the glider menu the mask is cleared here, so a mask from an earlier modifier does
    // not survive; the modifier branch below sets it again.
    if (!m_bGliderMenu) m_iModifMask = -1;
    const bool selection = !nameArg || FieldId(nameArg) == -1;
    // Works on a local copy of the name, so every lookup below reads the same text whichever
    // source it came from.
    char name[33] = {};
    CopyName(name, selection ? m_szGood : nameArg);
    if (FieldId(name) == -1)
    {
        // No selection is the whole glider: the console's refresh, which
        // comes to the opening with nothing selected and asks this price
        // when the kind is not the glider's, takes the kind from here.
        if (selection) m_iGoodKind = kind;
        return 0.0f;
    }
    std::int32_t index;
    bool found = true;
    if ((index = g_ModifManager.FindName(name)) >= 0)
    {
        const SModifParameters* m = g_ModifManager.GetModif(index);
        price = m ? m->m_fPrice : 0.0f;
        m_iModifMask = m ? m->m_nMask : -1;
    }
    else if ((index = g_GliderManager.FindName(name)) >= 0 &&
             ((GetSelectedSlot() == kSlotGlider) || m_pGoodsList->GetSelected()))
    {
        kind = kKindGlider;
        SGliderParameters p;
        // A failed parameter lookup leaves the price at 0 while the kind is still the glider's.
        if (g_GliderManager.GetParam(p, index, m_dwModif) != 0) price = p.m_fPrice;
    }
    else if ((index = g_GunManager.FindName(name)) >= 0)
    {
        // Gun type 0 is a light gun and any other type a heavy gun, matching the two gun slots.
        kind = g_GunManager.GetGun(index)->m_nType == 0 ? kKindGunLight : kKindGunHeavy;
        SGunParameters p;
        g_GunManager.GetParam(&p, index, m_dwModif, true);
        price = p.m_fPrice;
    }
    else if ((index = g_EquipmentManager.FindName(name)) >= 0)
    {
        SEquipmentParameters p;
        g_EquipmentManager.GetParam(&p, index, m_dwModif);
        // Equipment kinds are numbered from 10 upward by the equipment's type value, so type 3
        // gives kind 13.
        kind = 10 + p.m_nType;
        price = p.m_fPrice;
    }
    else if ((index = g_MissileManager.FindName(name)) >= 0)
    {
        kind = kKindMissile;
        price = g_MissileManager.Param(index)->m_fPrice;
    }
    else if (const SGoodsParameters* goods = g_GoodsManager.FindGoods(name))
    {
        kind = kKindGoods;
        price = goods->m_fPrice;
    }
    else
        found = false;
    // An unmatched name keeps the configuration kind only while the console is already on it;
    // otherwise the kind becomes unknown.
    if (!found && m_iGoodKind != kKindConfig) kind = kKindUnknown;
    if (selection) m_iGoodKind = kind;
    return price;
}

// Returns 0 until a model is set. Unlike the price, it looks at gliders, guns, equipment and
// missiles only, with no slot condition on gliders. An unmatched good also marks the kind as
// unknown.
float CGCGarage::GetGoodWeight()
{
    if (!IsSet(m_szModel)) return 0.0f;
    std::int32_t index;
    if ((index = g_GliderManager.FindName(m_szGood)) >= 0)
    {
        SGliderParameters p;
        if (g_GliderManager.GetParam(p, index, m_dwModif) != 0) return p.m_fWeight;
        return 0.0f;
    }
    if ((index = g_GunManager.FindName(m_szGood)) >= 0)
    {
        SGunParameters p;
        g_GunManager.GetParam(&p, index, m_dwModif, true);
        return p.m_fWeight;
    }
    if ((index = g_EquipmentManager.FindName(m_szGood)) >= 0)
    {
        SEquipmentParameters p;
        g_EquipmentManager.GetParam(&p, index, m_dwModif);
        return p.m_fWeight;
    }
    if ((index = g_MissileManager.FindName(m_szGood)) >= 0) return g_MissileManager.Param(index)->m_fWeight;
    m_iGoodKind = kKindUnknown;
    return 0.0f;
}

// A slot costs nothing unless it holds a record flagged as damaged. The shield always costs 0, and
// gun slots get nullptr from SlotEquipment and so also cost 0.
float CGCGarage::SlotRepairCost(const CMechanoid& m, int slot)
{
    if (slot == kSlotGlider)
        return m.m_GliderData.HasRecord() && m.m_GliderData.m_bDamaged ? GliderRepair(m) : 0.0f;
    if (slot == kSlotShield) return 0.0f;
    const CEquipment* e = SlotEquipment(m, slot);
    return e && e->HasRecord() && e->m_bDamaged ? EquipmentRepair(*e) : 0.0f;
}

// Sums the glider and the five equipment slots other than the shield; gun slots never enter the
// total.
float CGCGarage::WholeRepairCost(const CMechanoid& m)
{
    float sum = 0.0f;
    for (int slot : {kSlotGlider, kSlotArmor, kSlotReactor, kSlotEngine, kSlotReactor2, kSlotEngine2})
        sum += SlotRepairCost(m, slot);
    return sum;
}

void CGCGarage::RemoveEqp()
{
    XTRACE("CGCGarage::RemoveEqp");
    const int slot = GetSelectedSlot();
    CMechanoid* player = PlayerMechanoid();
    // The player's price before the removal, so the spending event below reports only the change
    // this removal made.
    const float before = player ? player->GetPrice(true) : 0.0f;
    CMechanoid* m = ShownMechanoid();
    if (!m) return;
    // Only configuration 0 is the player's own; for any other shown mechanoid no money moves and
    // the building's stock is not told.
    const bool own = m_iConfig == 0;
    bool removed = false;
    // The slot the removal dealt with, whether or not it held anything.
    int handledSlot = -1;

    // Slot -1 means an item picked in the glider list rather than a fitted place. Additional
    // equipment is tried first, then missiles, then cargo, and each stage runs only if nothing was
    // removed yet.
    if (slot == -1)
    {
        // A glider item: additional equipment, then missiles, then cargo.
        for (int i = 0; i < m->m_nAddCount && !removed; ++i)
        {
            const CEquipment* e = m->GetAddEquipment(i);
            if (e && SameName(g_EquipmentManager.GetName(e->GetIndex()), m_szGood))
                removed = m->RemoveAddEquipment(i);
        }
        const std::int32_t missile = g_MissileManager.FindName(m_szGood);
        if (!removed && missile >= 0)
            for (std::uint32_t i = 0; i < m->m_nMissileCount;)
            {
                SMissileStock& s = m->m_Missiles[i];
                if (s.m_Type.Index() != missile)
                {
                    ++i;
                    continue;
                }
                removed = true;
                // m_iCount is the number asked for. With 7 in stock and 5 asked, left is 2 and the
                // stock keeps 2.
                const std::int64_t left = std::int64_t(s.m_nCount) - m_iCount;
                if (left > 0)
                {
                    s.m_nCount = std::uint32_t(left);
                    ++i;
                    continue;
                }
                // With 3 in stock and 5 asked, left is -2, so m_iCount drops to 3 before the stock
                // entry goes. The credit below then pays only for the 3 that were there.
                m_iCount += std::int32_t(left); // only what was there
                // Shifts the later stocks down over the emptied one and clears the last entry; i
                // is not advanced, so the entry moved into place i is checked next.
                for (std::uint32_t j = i + 1; j < m->m_nMissileCount; ++j)
                    m->m_Missiles[j - 1] = m->m_Missiles[j];
                m->m_Missiles[--m->m_nMissileCount] = SMissileStock{};
                m_pGoodsList->SelectByName(m_szGood, false, m_dwModif);
            }
        if (!removed)
            for (std::size_t i = 0; i < m->m_Garbage.m_Items.size(); ++i)
            {
                SItemRec& r = m->m_Garbage.m_Items[i];
                if (r.m_nKind != ITEM_STACK || !SameName(r.m_szName, m_szGood)) continue;
                removed = true;
                // Only stacks are matched, and one unit is removed per call; the record goes once
                // its count reaches zero, and the loop stops at the first match.
                if (--r.m_nCount <= 0) m->m_Garbage.m_Items.RemoveAt(i);
                m_pGoodsList->SelectByName(m_szGood, false, m_dwModif);
                break;
            }
        // The credit is m_iCount times the price in whole coins, and it is paid only for the
        // player's own mechanoid.
        if (removed && own && player) player->m_Garbage.m_fMoney += float(m_iCount) * WholeMoney(m_fPrice);
    }
    // The slot path runs only when the glider-list path removed nothing and a place is selected.
    if (!removed && m_iSlot >= 0)
    {
        const int s = m_iSlot;
        handledSlot = s;
        // Paid back in the whole coins the price line shows for the item.
        auto credit = [&](float amount)
        {
            if (own && player) player->m_Garbage.m_fMoney += WholeMoney(amount);
        };
        // Paid in the whole coins of the repair's notice, as the repair
        // button pays it: the float cost left parts of a coin in the money.
        auto chargeRepair = [&](float amount)
        {
            if (!own || !player) return;
            m_fRepairPrice = amount;
            player->m_Garbage.m_fMoney -= WholeMoney(m_fRepairPrice);
            m_fRepairPrice = 0.0f;
        };
        switch (s)
        {
        case kSlotShield:
        case kSlotArmor:
        case kSlotReactor:
        case kSlotEngine:
        case kSlotReactor2:
        case kSlotEngine2:
        {
            // The mechanoid is not const, so dropping the const from the shared lookup is sound
            // here; s is one of the six cases SlotEquipment maps, so e is never null.
            CEquipment* e = const_cast<CEquipment*>(SlotEquipment(*m, s));
            if (!e->HasRecord()) break;
            // Only the reactor and engine places charge their repair before the refund; the shield
            // and the armor are refunded their full price.
            if (s != kSlotShield && s != kSlotArmor) chargeRepair(EquipmentRepair(*e));
            credit(e->GetPrice());
            // The emptied place also loses its damage, so an item fitted later does not inherit
            // it.
            e->Assign(STypeKey(-1), 0);
            e->ClearDamage();
            const EMechConfigSlot cfg = s == kSlotShield    ? CFG_SHIELD
                                        : s == kSlotArmor   ? CFG_ARMOR
                                        : s == kSlotReactor ? CFG_REACTOR
                                        : s == kSlotEngine  ? CFG_ENGINE
                                        : s == kSlotReactor2 ? CFG_REACTOR2
                                                             : CFG_ENGINE2;
            // The stored configuration entry is reset too, so the configuration no longer lists
            // the removed item.
            m->m_gEqp.m_Config[cfg] = SMechConfig{};
            removed = true;
            break;
        }
        case kSlotGlider:
        {
            if (!m->m_GliderData.HasRecord()) break;
            // Only a damaged glider pays its repair and has the mechanoid
            // repaired with it: for a sound one the charge would be whatever
            // repair price was left from before, and every other damaged
            // place would be mended free.
            if (own && player && m->m_GliderData.m_bDamaged)
            {
                chargeRepair(GliderRepair(*m));
                m->Repair();
            }
            SGliderParameters p;
            if (g_GliderManager.GetParam(p, m->m_GliderData.GetIndex(), m->m_GliderData.m_dwModif) != 0)
                credit(p.m_fPrice);
            m->m_GliderData.Assign(STypeKey(-1), 0);
            m->m_gEqp.m_Config[CFG_GLIDER] = SMechConfig{};
            // The live glider is re-bound to the mechanoid, so the object in the world no longer
            // carries the removed glider.
            if (own && g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid == m)
                g_pPlayerGlider->AssignMechanoid(g_pPlayerGlider->m_pMech, m, false);
            removed = true;
            break;
        }
        case kSlotGun1:
        case kSlotGun2:
        {
            // Guns are read from the configuration entry, not from an equipment member; a negative
            // index means the place is empty.
            const EMechConfigSlot cfg = s == kSlotGun1 ? CFG_LIGHTGUN : CFG_HEAVYGUN;
            const std::int32_t gun = m->m_gEqp.m_Config[cfg].m_Key.Index();
            if (gun < 0) break;
            SGunParameters p;
            g_GunManager.GetParam(&p, gun, m->m_gEqp.m_Config[cfg].m_dwModif, true);
            credit(p.m_fPrice);
            if (own && g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid == m)
                g_pPlayerGlider->m_Guns[s == kSlotGun1 ? 0 : 1].Assign(STypeKey(-1), 0);
            m->m_gEqp.m_Config[cfg] = SMechConfig{};
            removed = true;
            break;
        }
        default:
            break;
        }
        if (removed)
        {
            // The place is empty now: its bar no longer shows (nor holds as
            // the selection) what went back to the building.
            FillSlot(s, -1, "", 0, 0.0f, false);
            SelectSlot(-1);
        }
        // Set whenever a place was handled, even an empty one, so the goods list is rebuilt below.
        m_bChanged = true;
    }
    // The building takes back only what was really removed.
    if (own && removed && player)
    {
        // The stock is told the selected good's name, m_iCount and modifier word, whichever path
        // removed it.
        if (IEqpTrade* stock = Stock()) stock->OnSoldEqp(m_szBuilding, m_szGood, m_iCount, m_dwModif);
        ConsoleEvents().OnSpendMoney(player->GetPrice(true) - before, 1);
    }
    // A glider place plays the new-glider sound, the heavy-gun place plays none, and every other
    // case plays the install sound, including a removal from the glider list.
    if (handledSlot == kSlotGlider)
        Sound("SND_I_GLIDER_NEW");
    else if (handledSlot != kSlotGun2)
        Sound("SND_I_DEVICE_INSTALL");

    Refresh(2);
    // With nothing picked in the glider list the reselection is always forced as changed.
    if (!m_pGliderList->GetSelected()) m_bChanged = true;
    m_pGoodsList->SelectByName(m_szGood, m_bChanged, m_dwModif);
    // Recomputes the price so m_iGoodKind follows the new selection before the flag is cleared.
    GetGoodPrice();
    m_bChanged = false;
    if (g_pPlayerGlider) g_pPlayerGlider->UpdateGliderConfig();
}

// Splits count units into per-container amounts. Mechanoids, or goods without a mass, go one per
// container. Otherwise each container holds round(99 / mass) units, with mass taken as at least 10
// and the result at least 1: mass 10 or less gives 10, mass 33 gives 3, mass 200 gives 1. Once
// fewer than a full container are left, the rest go out one by one: 25 units of mass 10 give 10,
// 10, 1, 1, 1, 1, 1. A count of zero or less gives an empty list.
std::vector<int> CGCGarage::SplitDrop(int count, int kind, std::optional<float> massa)
{
    std::vector<int> out;
    int per = 1;
    if (kind != ITEM_MECHANOID && massa) per = std::max(1, int(std::lround(99.0f / std::max(*massa, 10.0f))));
    while (count > 0)
    {
        const int n = count >= per ? per : 1;
        out.push_back(n);
        count -= n;
    }
    return out;
}

void CGCGarage::DropGoods()
{
    XTRACE("CGCGarage::DropGoods");
    CMechanoid* player = PlayerMechanoid();
    std::vector<SItemRec>* items = player ? &player->m_Garbage.m_Items : nullptr;
    std::size_t at = 0;
    if (items)
        while (at < items->size() && !SameName((*items)[at].m_szName, m_szGood))
            ++at;
    if (items && at < items->size() && g_pPlayerGlider)
    {
        // A copy, because the record is erased from the cargo after the containers are made.
        const SItemRec rec = (*items)[at];
        Sound("SND_I_DROP");
        const SGoodsParameters* goods = g_GoodsManager.FindGoods(rec.m_szName);
        const char* type = rec.m_nKind == ITEM_MECHANOID ? "TT_MECHANOID" : "TT_CONTAINER";
        // Every container starts at the glider's position with an unrotated placement.
        CMatrix placement(1.0f);
        placement.SetTranslation(g_pPlayerGlider->GetPosition());
        for (int n : SplitDrop(rec.m_nCount, rec.m_nKind,
                               goods ? std::optional<float>(goods->m_fMass) : std::nullopt))
        {
            // Each container and its carrier are allocated here and added to the world's object
            // list.
            auto* thing = new CTheThing;
            thing->Init(&placement, type, nullptr);
            if (g_pPlayerGlider->m_bRemote)
            {
                thing->m_bNetwork = 1;
                thing->m_bLocal = 1;
            }
            thing->AddContent(std::uint32_t(rec.m_nKind), m_szGood, std::uint32_t(n));
            g_ObjectList.AddObject(thing);
            auto* carrier = new CSplinterObject;
            carrier->Init(placement, STypeKey(-1), CSplinterObject::kTrailCarry, thing);
            carrier->m_pOwner = g_pPlayerGlider;
            // The throw's direction and speed come from the runtime's rand(),
            // the share of the glider's own motion from the world's generator.
            const float a = 2.0f - 0.4f * float(plat::CrtRand() % 10);
            const float b = 2.0f - 0.4f * float(plat::CrtRand() % 10);
            const float speed = 0.1f * float(plat::CrtRand() % 10) + 0.5f;
            // r runs from 0 to 99.99, so the glider's own velocity counts 150 to about 250 times.
            const float r = float(g_Random.Next() % 10000) * 0.01f;
            // The normalized throw direction is scaled to 10 to 28 units of speed before the
            // glider's motion is added.
            carrier->m_vVelocity =
                Normalize(CVector{b, a, 1.0f}) * (20.0f * speed) + g_pPlayerGlider->m_vVelocity * (150.0f + r);
            g_ObjectList.AddObject(carrier);
        }
        // The whole record goes, so every unit of the good leaves the cargo at once.
        items->erase(items->begin() + std::ptrdiff_t(at));
        // The selected row is kept across the refresh and selected again afterwards.
        const int selected = m_pGoodsList->GetSelectedIndex();
        Refresh(1);
        m_pGoodsList->SelectIndex(selected);
        ShowGood();
        m_pGoodsList->SetFilter(m_pGoodsList->GetFilter(), true);
    }
    // Runs even when nothing was dropped, so the console's click handling and the price are always
    // brought up to date.
    OnMouseLClick();
    GetGoodPrice();
}

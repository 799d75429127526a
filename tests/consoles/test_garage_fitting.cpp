// The garage's money side: the price and kind of a selection, what a
// removal pays back (and gives back to the building's stock only when
// something was removed), and cargo thrown out in containers.
#include "common/GarageFixture.h"

#include "foundation/Random.h"
#include "platform/Time.h"
#include "units/SplinterObject.h"
#include "world/ObjectList.h"
#include "world/TheThing.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using consoletest::CGarageTest;
using consoletest::SFitting;

class GarageFitting : public CGarageTest
{
protected:
    // Everything sold to the hall so far (counts of its own list).
    int Spent(int kind) const
    {
        int n = 0;
        for (const auto& s : m_Events.m_Spent)
            n += s.kind == kind;
        return n;
    }
};

TEST_F(GarageFitting, ThePriceOfASelectionResolvesItsKindByTable)
{
    Stock("GL_HEAVY", 1);
    CGCGarage& g = Garage();
    struct SCase
    {
        const char* name;
        int kindBefore;
        float price;
        int kind;
    };
    const SCase cases[] = {
        {"M_GUN_RATE", 11, 0.0f, 100},   {"GUN_LASER", 100, 1000.0f, 4}, {"GUN_ROCKET", 100, 3000.0f, 5},
        {"REACTOR_1", 100, 500.0f, 11},  {"ARMOR_1", 100, 200.0f, 13},   {"SHIELD_1", 100, 300.0f, 12},
        {"EQP_CHAOS_GEN", 100, 100.0f, 15}, {"MIS_ROCKET", 100, 10.0f, 6}, {"TOV_FOOD", 100, 20.0f, 1},
        {"NOTHING_KNOWN", 11, 0.0f, 7},  {"NOTHING_KNOWN", 100, 0.0f, 100},
        // A glider without the glider bar or a goods-list selection.
        {"GL_LIGHT", 11, 0.0f, 7},       {"GL_LIGHT", 100, 0.0f, 100},
    };
    for (const SCase& c : cases)
    {
        CGCGarage::SetName(g.m_szGood, c.name);
        g.m_dwModif = 0;
        g.m_iGoodKind = c.kindBefore;
        EXPECT_FLOAT_EQ(g.GetGoodPrice(), c.price) << c.name;
        EXPECT_EQ(g.m_iGoodKind, c.kind) << c.name << " after " << c.kindBefore;
    }
    // With the goods list's glider selected it is a glider; a name given
    // outright leaves the selection's kind alone.
    PickGoods(g, "GL_HEAVY");
    EXPECT_EQ(g.m_iGoodKind, 3);
    EXPECT_FLOAT_EQ(g.m_fPrice, 20000.0f);
    char name[32] = {};
    CGCGarage::SetName(name, "GUN_ROCKET");
    EXPECT_FLOAT_EQ(g.GetGoodPrice(name), 3000.0f);
    EXPECT_EQ(g.m_iGoodKind, 3);
}

TEST_F(GarageFitting, RemovalPaysBackAndTheHallTakesBackOnlyWhatWasRemoved)
{
    CGCGarage& g = Garage();
    // A fitted reactor: its type's PRICE.
    PickSlot(g, CGCGarage::kSlotReactor);
    g.RemoveEqp();
    EXPECT_FLOAT_EQ(Money(), kMoney + 500.0f);
    EXPECT_FALSE(m_Mechanoid.m_Reactor.HasRecord());
    EXPECT_EQ(StockCount("REACTOR_1"), 1);
    EXPECT_EQ(Spent(1), 1);
    EXPECT_EQ(m_Events.Played("SND_I_DEVICE_INSTALL"), 1);

    // The empty place again: nothing paid, nothing taken back.
    m_Events.Clear();
    PickSlot(g, CGCGarage::kSlotReactor2);
    g.RemoveEqp();
    EXPECT_FLOAT_EQ(Money(), kMoney + 500.0f);
    EXPECT_EQ(StockCount("REACTOR_1"), 1);
    EXPECT_EQ(Spent(1), 0);

    // The second gun goes silently; the first one with the install sound.
    SFitting f;
    f.gun2 = "GUN_ROCKET";
    Fit(f);
    const float before = Money();
    PickSlot(g, CGCGarage::kSlotGun2);
    m_Events.Clear();
    g.RemoveEqp();
    EXPECT_FLOAT_EQ(Money(), before + 3000.0f);
    EXPECT_EQ(m_Mechanoid.m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index(), -1);
    EXPECT_EQ(m_Glider.m_Guns[1].m_Key.Index(), -1);
    EXPECT_TRUE(m_Events.m_Sounds.empty());
    PickSlot(g, CGCGarage::kSlotGun1);
    g.RemoveEqp();
    EXPECT_EQ(m_Events.Played("SND_I_DEVICE_INSTALL"), 1);
    EXPECT_EQ(StockCount("GUN_LASER"), 1);
}

// What "-" took off is no longer drawn in its bar, nor is the bar still the
// selection, also after the weapons filter was chosen; the item is the
// goods list's selection again.
TEST_F(GarageFitting, ARemovedItemLeavesItsBarEmpty)
{
    SFitting f;
    f.gun2 = "GUN_ROCKET";
    Fit(f);
    CGCGarage& g = Garage();
    const int slots[] = {CGCGarage::kSlotGun1, CGCGarage::kSlotGun2, CGCGarage::kSlotShield,
                         CGCGarage::kSlotArmor, CGCGarage::kSlotEngine, CGCGarage::kSlotGlider};
    for (int slot : slots)
    {
        const std::string name = SlotName(g, slot);
        ASSERT_FALSE(name.empty()) << slot;
        ASSERT_TRUE(g.m_apSlots[slot]->m_bHasModel) << name;
        PickSlot(g, slot);
        g.OnCommand(CGCGarage::kRemove, 0);
        for (const char* when : {"after the removal", "after a filter change"})
        {
            EXPECT_EQ(SlotName(g, slot), "") << name << " " << when;
            EXPECT_FALSE(g.m_apSlots[slot]->m_bHasModel) << name << " " << when;
            EXPECT_FALSE(g.m_apSlots[slot]->HasModelName()) << name << " " << when;
            EXPECT_FALSE(g.m_apSlots[slot]->m_bSelected) << name << " " << when;
            EXPECT_EQ(g.GetSelectedSlot(), -1) << name << " " << when;
            g.m_pGoodsList->SetFilter(0x00F0, true);
            g.CheckButtonsEnable();
        }
        g.m_pGoodsList->SetFilter(0, true);
        CControlListItem* back = g.m_pGoodsList->GetSelected();
        EXPECT_TRUE(back && back->m_szName == name) << name << " is not selected in the goods list";
    }
}

TEST_F(GarageFitting, ADamagedGlidersRemovalChargesItsRepairFirst)
{
    CGCGarage& g = Garage();
    // GL_HEAVY: DAMAGE 800, PRICE 20000; a quarter of its strength gone
    // costs a quarter of its tenth price.
    m_Mechanoid.m_GliderData.m_fDamage = 200.0f;
    m_Mechanoid.m_GliderData.m_bDamaged = 1;
    m_Mechanoid.m_Reactor.m_fDamage = 10.0f;
    m_Mechanoid.m_Reactor.m_bDamaged = 1;
    PickSlot(g, CGCGarage::kSlotGlider);
    m_Events.Clear();
    g.RemoveEqp();
    EXPECT_FLOAT_EQ(Money(), kMoney + 20000.0f - 500.0f);
    EXPECT_FALSE(m_Mechanoid.m_GliderData.HasRecord());
    EXPECT_FLOAT_EQ(m_Mechanoid.m_Reactor.m_fDamage, 0.0f) << "the whole mechanoid is mended";
    EXPECT_EQ(m_Events.Played("SND_I_GLIDER_NEW"), 1);
}

// A damaged place taken off (or a damaged glider traded for another) is
// paid for in the whole coins its repair's notice shows, as the repair
// button pays it: the float cost left parts of a coin in the money (a
// reactor with 6.75 of repair gave back 493.25).
TEST_F(GarageFitting, ARemovalOrSwapOfADamagedPartMovesTheWholeCoinsOfItsNotice)
{
    // REACTOR_1 and ENGINE_1: DAMAGE 100, a tenth of 500 and 400 per whole
    // strength; GL_HEAVY: DAMAGE 800, a tenth of 20000. GL_LIGHT sells for
    // 5000.
    struct SCase
    {
        const char* what;
        int slot;
        float damage;
        bool swap;
        const char* notice;
        float moved;
    };
    const SCase cases[] = {
        {"reactor off, 6.75", CGCGarage::kSlotReactor, 13.5f, false, "INT_GARAGE_TOOLTIP31 7", 493.0f},
        {"engine off, 13.4", CGCGarage::kSlotEngine, 33.5f, false, "INT_GARAGE_TOOLTIP31 13", 387.0f},
        {"glider off, 503.75", CGCGarage::kSlotGlider, 201.5f, false, "INT_GARAGE_TOOLTIP31 504", 19496.0f},
        {"glider swapped, 503.25", CGCGarage::kSlotGlider, 201.3f, true, "INT_GARAGE_TOOLTIP31 503", 14497.0f},
    };
    CGCGarage& g = Garage();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fit(SFitting{});
        Stock("GL_LIGHT", 1);
        m_Mechanoid.m_Garbage.m_fMoney = 10000.0f;
        g.Refresh(7);
        CEquipment* place = c.slot == CGCGarage::kSlotReactor  ? &m_Mechanoid.m_Reactor
                            : c.slot == CGCGarage::kSlotEngine ? &m_Mechanoid.m_Engine
                                                               : nullptr;
        if (place)
        {
            place->m_fDamage = c.damage;
            place->m_bDamaged = 1;
        }
        else
        {
            m_Mechanoid.m_GliderData.m_fDamage = c.damage;
            m_Mechanoid.m_GliderData.m_bDamaged = 1;
        }
        // The notice of the place's repair, as the player reads it.
        PickSlot(g, c.slot);
        g.CheckButtonsEnable();
        g.m_iNotice = 2;
        m_Graphic.m_Ops.clear();
        g.DrawPriceLine();
        std::string notice;
        for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
            if (op.text.rfind("INT_GARAGE_TOOLTIP31", 0) == 0) notice = op.text;
        EXPECT_EQ(notice, c.notice);

        if (c.swap)
        {
            PickGoods(g, "GL_LIGHT");
            ASSERT_EQ(g.m_iGoodKind, 3);
            g.InstallEqp();
            EXPECT_EQ(m_Mechanoid.m_GliderData.GetIndex(), g_GliderManager.FindName("GL_LIGHT"));
        }
        else
            g.RemoveEqp();
        EXPECT_FLOAT_EQ(Money() - 10000.0f, c.moved);
        EXPECT_FLOAT_EQ(g.m_fRepairPrice, 0.0f);
    }
}

// Prices with parts of a coin (a table's PRICE, or a modifier's factor):
// the price line shows each in whole coins, half away from zero, and a
// purchase, a sale back or a trade-in moves exactly those coins; before,
// the float price moved (200.5 for a line of 201) and left parts of a coin
// in the money.
TEST_F(GarageFitting, PurchasesAndSalesMoveTheWholeCoinsOfThePriceLine)
{
    auto& armour = const_cast<SEquipmentParameters&>(*g_EquipmentManager.GetEquipment(g_EquipmentManager.FindName("ARMOR_1")));
    auto& laser = const_cast<SGunParameters&>(*g_GunManager.GetGun(g_GunManager.FindName("GUN_LASER")));
    auto& launcher = const_cast<SGunParameters&>(*g_GunManager.GetGun(g_GunManager.FindName("GUN_ROCKET")));
    auto& rockets = const_cast<SMissileParameters&>(*g_MissileManager.Param(g_MissileManager.FindName("MIS_ROCKET")));
    auto& rate = const_cast<SModifParameters&>(*g_ModifManager.GetModif(g_ModifManager.FindName("M_GUN_RATE")));
    armour.m_fPrice = 200.5f;
    laser.m_fPrice = 1002.0f;
    launcher.m_fPrice = 3000.4f;
    rockets.m_fPrice = 10.5f;
    rate.m_fKChangePrice = 1.25f; // 1002 x 1.25 = 1252.5

    struct SCase
    {
        const char* what;
        const char* item;
        std::uint32_t modif;
        int count;
        int slot; // where it is fitted; -1 the glider's list
        const char* line;
        float moved; // paid, and then given back
    };
    const SCase cases[] = {
        {"armour at 200.5", "ARMOR_1", 0, 1, CGCGarage::kSlotArmor, "INT_GARAGE_TOOLTIP29 201", 201.0f},
        {"launcher at 3000.4", "GUN_ROCKET", 0, 1, CGCGarage::kSlotGun2, "INT_GARAGE_TOOLTIP29 3000", 3000.0f},
        {"modified laser, 1002 x 1.25", "GUN_LASER", 0x2001, 1, CGCGarage::kSlotGun1, "INT_GARAGE_TOOLTIP29 1253",
         1253.0f},
        {"plain laser, 1002", "GUN_LASER", 0, 1, CGCGarage::kSlotGun1, "INT_GARAGE_TOOLTIP29 1002", 1002.0f},
        {"ten rockets at 10.5", "MIS_ROCKET", 0, 10, -1, "INT_GARAGE_TOOLTIP29 11", 110.0f},
    };
    CGCGarage& g = Garage();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SFitting bare;
        bare.gun1 = nullptr;
        bare.armor = nullptr;
        Fit(bare);
        m_Mechanoid.m_Garbage.m_fMoney = 10000.0f;
        Stock(c.item, c.count, c.modif);
        g.Refresh(7);
        PickGoods(g, c.item, c.modif);
        m_Input.m_Cursor = plat::Point{-100, -100};
        EXPECT_EQ(PriceLine(g).text, c.line);
        g.m_iCount = c.count;
        g.OnCommand(CGCGarage::kBuy, 0);
        EXPECT_FLOAT_EQ(Money(), 10000.0f - c.moved) << "bought";

        if (c.slot >= 0)
            PickSlot(g, c.slot);
        else
            PickGlider(g, c.item);
        EXPECT_EQ(PriceLine(g).text, c.line) << "fitted";
        g.m_iCount = c.count;
        g.OnCommand(CGCGarage::kRemove, 0);
        EXPECT_FLOAT_EQ(Money(), 10000.0f) << "sold back";
    }

    // A trade-in: the modified laser over the plain one. The line gives
    // the difference of the two figures, and that is what the swap costs.
    Fit(SFitting{});
    m_Mechanoid.m_Garbage.m_fMoney = 10000.0f;
    Stock("GUN_LASER", 1, 0x2001);
    g.Refresh(7);
    PickSlot(g, CGCGarage::kSlotGun1);
    g.m_pGoodsList->SetFilter(0, true);
    CControlListItem* offered = nullptr;
    for (int i = 0; i < g.m_pGoodsList->GetItemCount(); ++i)
        if (g.m_pGoodsList->GetItem(i)->m_dwModifier == 0x2001) offered = g.m_pGoodsList->GetItem(i);
    ASSERT_NE(offered, nullptr);
    Frame(*m_pHost, (offered->m_Rect.left + offered->m_Rect.right) / 2,
          (offered->m_Rect.top + offered->m_Rect.bottom) / 2);
    EXPECT_EQ(PriceLine(g).text, "INT_GARAGE_TOOLTIP29 251");
    PickGoods(g, "GUN_LASER", 0x2001);
    g.m_iCount = 1;
    g.OnCommand(CGCGarage::kBuy, 0);
    EXPECT_FLOAT_EQ(Money(), 10000.0f - 251.0f);

    // The buy button takes the line's figure too: 3000 coins buy what the
    // line prices at 3000.
    Fit(SFitting{});
    m_Mechanoid.m_Garbage.m_fMoney = 3000.0f;
    Stock("GUN_ROCKET", 1);
    g.Refresh(7);
    PickGoods(g, "GUN_ROCKET");
    g.m_iCount = 1;
    g.CheckButtonsEnable();
    EXPECT_TRUE(g.m_pBuyButton->m_bEnabled);
}

TEST_F(GarageFitting, GliderItemsPayTheirFullPriceAmmunitionOnlyWhatWasThere)
{
    const std::int32_t chaos = g_EquipmentManager.FindName("EQP_CHAOS_GEN");
    ASSERT_TRUE(m_Mechanoid.AddEquipment(STypeKey(chaos), 0));
    // The same name as cargo: the additional item goes first.
    AddCargo("EQP_CHAOS_GEN", 1, 0, 10.0f, ITEM_STACK);
    m_Mechanoid.m_Missiles[0].m_Type = STypeKey(g_MissileManager.FindName("MIS_ROCKET"));
    m_Mechanoid.m_Missiles[0].m_nCount = 4;
    m_Mechanoid.m_nMissileCount = 1;
    CGCGarage& g = Garage();
    EXPECT_EQ(Items(*g.m_pGliderList), "EQP_CHAOS_GEN MIS_ROCKET");

    PickGlider(g, "EQP_CHAOS_GEN");
    EXPECT_EQ(g.m_iGoodKind, 15);
    g.RemoveEqp();
    EXPECT_EQ(m_Mechanoid.m_nAddCount, 0);
    EXPECT_EQ(Cargo("EQP_CHAOS_GEN"), 1);
    EXPECT_FLOAT_EQ(Money(), kMoney + 100.0f);
    EXPECT_EQ(StockCount("EQP_CHAOS_GEN"), 1);

    // Ten asked, four there: four paid for.
    PickGlider(g, "MIS_ROCKET");
    ASSERT_EQ(g.m_iGoodKind, 6);
    g.m_iCount = 10;
    g.RemoveEqp();
    EXPECT_EQ(m_Mechanoid.m_nMissileCount, 0u);
    EXPECT_FLOAT_EQ(Money(), kMoney + 100.0f + 40.0f);
    EXPECT_EQ(StockCount("MIS_ROCKET"), 4);
}

TEST_F(GarageFitting, AClanConfigurationChangesWithoutMoneyOrStock)
{
    g_pWorld->FindBuilding(kHall);
    SetOwner("ORG_PLAYER");
    CGCGarage& g = Garage();
    ASSERT_EQ(g.m_nConfigPages, 3);
    g.m_iConfigPage = 1;
    g.OnCommand(CGCGarage::kApplyConfig, 0);
    ASSERT_EQ(g.m_iConfig, 1);
    EXPECT_EQ(SlotName(g, CGCGarage::kSlotGlider), "GL_HEAVY");
    PickSlot(g, CGCGarage::kSlotGlider);
    g.RemoveEqp();
    EXPECT_FALSE(m_Clan[0].m_Mechanoid.m_GliderData.HasRecord()) << "page 1 is the defence configuration";
    EXPECT_TRUE(m_Clan[1].m_Mechanoid.m_GliderData.HasRecord());
    EXPECT_FLOAT_EQ(Money(), kMoney);
    EXPECT_EQ(StockCount("GL_HEAVY"), 0);
    EXPECT_TRUE(m_Events.m_Spent.empty());
}

TEST_F(GarageFitting, CargoIsThrownOutInContainersByItsWeight)
{
    struct SCase
    {
        int count, kind;
        std::optional<float> massa; // none: the goods table lacks it
        std::vector<int> containers;
    };
    const SCase cases[] = {
        {9, ITEM_GOODS, 33.0f, {3, 3, 3}},
        {7, ITEM_GOODS, 33.0f, {3, 3, 1}},
        {20, ITEM_GOODS, 5.0f, {10, 10}},
        {25, ITEM_GOODS, 10.0f, {10, 10, 1, 1, 1, 1, 1}},
        {2, ITEM_GOODS, 200.0f, {1, 1}},
        {3, ITEM_MECHANOID, 1.0f, {1, 1, 1}},
        // A stack of glider items is no trade good: one a container.
        {3, ITEM_STACK, std::nullopt, {1, 1, 1}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CGCGarage::SplitDrop(c.count, c.kind, c.massa), c.containers)
            << c.count << " of " << c.massa.value_or(-1.0f);
}

TEST_F(GarageFitting, ThrownOutCargoLeavesTheHoldAsContainersFromTheSeededGenerator)
{
    CGCGarage& g = Garage();
    AddCargo("TOV_ORE", 12);
    CGCGarage::SetName(g.m_szGood, "TOV_ORE");
    const int before = g_ObjectList.m_Objects.GetCount();
    g_Random.SetState(777);
    plat::CrtSrand(42);
    m_Glider.m_vVelocity = CVector{0.01f, 0.0f, 0.0f};
    g.DropGoods();
    EXPECT_EQ(Cargo("TOV_ORE"), 0);
    EXPECT_EQ(m_Events.Played("SND_I_DROP"), 1);
    // TOV_ORE weighs 2: ten in a container and then two single ones, each
    // container with its carrier.
    EXPECT_EQ(g_ObjectList.m_Objects.GetCount() - before, 6);
    // Each throw takes its direction (a, then b) and its speed from rand(),
    // after the four draws of its carrier's tumble, and a share of 150 to
    // 250 of the glider's motion from the world's generator.
    plat::CrtSrand(42);
    int carriers = 0;
    for (CMMObject* object : g_ObjectList.m_Objects)
        if (const auto* carrier = dynamic_cast<const CSplinterObject*>(object))
        {
            for (int tumble = 0; tumble < 4; ++tumble)
                plat::CrtRand();
            const float a = 2.0f - 0.4f * float(plat::CrtRand() % 10);
            const float b = 2.0f - 0.4f * float(plat::CrtRand() % 10);
            const float speed = 0.1f * float(plat::CrtRand() % 10) + 0.5f;
            const CVector thrown = Normalize(CVector{b, a, 1.0f}) * (20.0f * speed);
            EXPECT_NEAR(carrier->m_vVelocity.y, thrown.y, 1e-4f) << carriers;
            EXPECT_NEAR(carrier->m_vVelocity.z, thrown.z, 1e-4f) << carriers;
            EXPECT_GE(carrier->m_vVelocity.x - thrown.x, 1.5f - 1e-4f) << carriers;
            EXPECT_LT(carrier->m_vVelocity.x - thrown.x, 2.5f) << carriers;
            ++carriers;
        }
    EXPECT_EQ(carriers, 3);
    g_ObjectList.Clear();
}

} // namespace

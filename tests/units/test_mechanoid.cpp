// The mechanoid: pools and their modes, state queries, repair, the damage
// split, weights, price, war power and the cargo hold.
#include "MechanoidFixture.h"

#include "foundation/MemStream.h"
#include "platform/Time.h"
#include "units/MechRegistry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using unittest::CMechanoidTest;

// Gives the cases below the name Mechanoid; every helper they use, such as Fitted, Fly, Eqp, Gun,
// Write and ReadText, comes from CMechanoidTest.
class Mechanoid : public CMechanoidTest
{
};

// Mode 2 answers the maximum, mode 1 the current store and mode 0 the current store over the
// maximum, capped at 1: 25 of 100 shield gives 0.25, while 250 of 200 armour gives 1.0 rather than
// 1.25.
TEST_F(Mechanoid, PoolsInTheirThreeModes)
{
    auto m = Fitted();
    EXPECT_FLOAT_EQ(m->GetShield(2), 100.0f);
    EXPECT_FLOAT_EQ(m->GetArmor(2), 200.0f);
    EXPECT_FLOAT_EQ(m->GetEnergy(2), 301.0f); // 30 x reactor value 1 + 1
    m->m_fShield = 25;
    m->m_fArmor = 250; // above the maximum: fraction capped
    EXPECT_FLOAT_EQ(m->GetShield(0), 0.25f);
    EXPECT_FLOAT_EQ(m->GetShield(1), 25.0f);
    EXPECT_FLOAT_EQ(m->GetArmor(0), 1.0f);

    // Without a glider type every armour query answers 1.0; without a
    // shield every shield query 0.
    auto bare = std::make_unique<CMechanoid>();
    // A default-constructed mechanoid has no parts assigned, so each of the three modes has to
    // fall back to its fixed answer.
    for (int mode : {0, 1, 2})
    {
        EXPECT_EQ(bare->GetArmor(mode), 1.0f);
        EXPECT_EQ(bare->GetShield(mode), 0.0f);
    }
    EXPECT_EQ(bare->GetEnergy(2), 1.0f); // no reactor
    // Even with nothing fitted the war power does not drop below 1.
    EXPECT_GE(bare->GetWarPower(), 1.0f);
}

// With these devices fitted, armour rises from 200 to 240 (x1.2) and shield from 100 to 125
// (x1.25), and the energy maximum grows by a quarter.
TEST_F(Mechanoid, DevicesScaleThePools)
{
    auto m = Fitted({"EQP_EXTRA_ARMOR", "EQP_SHIELD_MULTIPLIER", "EQP_ACCUMULATOR", "EQP_MOBILIZER"});
    EXPECT_FLOAT_EQ(m->GetArmor(2), 240.0f);
    EXPECT_FLOAT_EQ(m->GetShield(2), 125.0f);
    const float maximum = m->GetEnergy(2);
    EXPECT_FLOAT_EQ(maximum, 301.0f * 1.25f);
    // The store is set far above any maximum so that both caps show: mode 1 stops at twice the
    // scaled maximum and mode 0 stops at 1.
    m->m_fEnergy = 10000;
    EXPECT_FLOAT_EQ(m->GetEnergy(1), 2.0f * maximum); // the accumulator doubles the store only
    EXPECT_FLOAT_EQ(m->GetEnergy(0), 1.0f);
}

// The default fitted armour gives a factor of 1.25 (100 / 80); both 99 and 150 in the record's
// first value must give exactly 100, which shows the cap holds at and beyond the point where it is
// reached.
TEST_F(Mechanoid, ArmorFactorIsCappedAtAHundred)
{
    auto m = Fitted();
    EXPECT_FLOAT_EQ(m->GetArmorFactor(), 100.0f / 80.0f);
    // This is a reference into the global equipment table, so the edits below change the record
    // every mechanoid reads, not a copy.
    SEquipmentParameters& armour = g_EquipmentManager.m_Records[std::size_t(Eqp("ARMOR_1"))];
    for (float v : {99.0f, 150.0f})
    {
        armour.m_fValue1 = v;
        // Assigning the armour its own key again is what carries the edited record value through
        // to GetArmorFactor here.
        m->m_Armor.Assign(m->m_Armor.m_Key, 0);
        EXPECT_FLOAT_EQ(m->GetArmorFactor(), 100.0f) << v;
    }
    CMechanoid none;
    EXPECT_EQ(none.GetArmorFactor(), 1.0f);
}

// Damage is dealt through each part's own Damage, one part at a time, to find which parts count
// for damaged, badly damaged and killed.
TEST_F(Mechanoid, KilledAndDamaged)
{
    auto m = Fitted();
    EXPECT_FALSE(m->IsKilled());
    EXPECT_FALSE(m->IsDamaged());
    float hit = 60;
    m->m_Shield.Damage(&hit); // shield and armour never kill
    EXPECT_TRUE(m->IsDamaged());
    EXPECT_FALSE(m->IsKilled());
    EXPECT_FALSE(m->IsBadlyDamaged());
    hit = 60;
    m->m_Engine.Damage(&hit);
    // A 60-point hit on the engine is enough for badly damaged, while the same hit on the shield
    // was not.
    EXPECT_TRUE(m->IsBadlyDamaged());
    hit = 100;
    m->m_Reactor.Damage(&hit);
    EXPECT_TRUE(m->IsKilled());

    // Fly puts the fixture's m_Glider under the mechanoid, so the repairs below reach the glider's
    // flags and part damage.
    Fly(*m);
    m_Glider.m_PartDamage[2] = 5;
    m_Glider.m_bDestroyed = 1;
    m->m_bOutOfAction = 1;
    m->m_fRating = 600; // level 4
    // RepairAll clears the killed and damaged states, the out-of-action flag and the glider's
    // destroyed flag, and sets the level from the rating (600 gives 4), but leaves per-part damage
    // alone; only Repair clears that.
    m->RepairAll();
    EXPECT_FALSE(m->IsKilled());
    EXPECT_FALSE(m->IsDamaged());
    EXPECT_EQ(m->m_bOutOfAction, 0);
    EXPECT_EQ(m_Glider.m_bDestroyed, 0);
    EXPECT_EQ(m_Glider.m_PartDamage[2], 5.0f); // part damage stays
    EXPECT_EQ(m->m_nLevel, 4);
    EXPECT_EQ(m->Repair(), 1);
    EXPECT_EQ(m_Glider.m_PartDamage[2], 0.0f);
}

// With a full shield of 100 and a 1000-point hit, the shield takes 50, and the remaining 950
// reaches the armour scaled by 0.8, the reciprocal of the 1.25 armour factor.
TEST_F(Mechanoid, ShieldTakesAtMostItsLimit)
{
    auto m = Fitted();
    float armourPart = -1, shieldPart = -1;
    m->Damage(1000, false, &armourPart, &shieldPart);
    EXPECT_FLOAT_EQ(shieldPart, 50.0f); // value 2
    EXPECT_FLOAT_EQ(m->m_fShield, 50.0f);
    EXPECT_FLOAT_EQ(armourPart, 950.0f * 0.8f);

    auto n = Fitted();
    // With the flag set, the shield's per-hit limit no longer applies and the whole 100 is taken.
    n->Damage(1000, true, &armourPart, &shieldPart);
    EXPECT_FLOAT_EQ(shieldPart, 100.0f); // the whole shield
    EXPECT_EQ(n->m_fShield, 0.0f);

    // A hit the shield takes down below 0.1 goes no further.
    auto o = Fitted();
    armourPart = -1;
    // 40.05 is under the shield's 50-point limit, so the shield absorbs it, and neither the armour
    // nor the hull is touched.
    o->Damage(40.05f, false, &armourPart, &shieldPart);
    EXPECT_EQ(armourPart, 0.0f);
    EXPECT_FLOAT_EQ(o->m_fArmor, 200.0f);
    EXPECT_FALSE(o->m_GliderData.WasDamaged());
}

TEST_F(Mechanoid, StasisTakesNoDamageAndWritesItsParts)
{
    auto m = Fitted({"EQP_STASIS_GENERATOR"});
    m->SetDeviceOn(EQP_STASIS_GENERATOR, true);
    // The out-parameters start at nonzero values so the test proves Damage writes zeros into them
    // under stasis rather than leaving them alone.
    float armourPart = 123, shieldPart = 456;
    m->Damage(500, false, &armourPart, &shieldPart);
    EXPECT_EQ(armourPart, 0.0f);
    EXPECT_EQ(shieldPart, 0.0f);
    EXPECT_FLOAT_EQ(m->m_fShield, 100.0f);
}

TEST_F(Mechanoid, AboveAQuarterOfTheArmourEveryHitLandsOnTheHull)
{
    // Thirty-nine seeds guard against a lucky draw: with 200 armour well above a quarter, no seed
    // may send the hit to equipment.
    for (std::uint32_t seed = 1; seed < 40; ++seed)
    {
        plat::CrtSrand(seed);
        auto m = Fitted();
        m->m_fShield = 0;
        float a, s;
        // With the shield emptied, the 10-point hit becomes 10 x 0.8 = 8 on the armour, leaving
        // 192, and the same 8 goes to the hull.
        m->Damage(10, false, &a, &s); // 8 past the armour
        EXPECT_FLOAT_EQ(m->m_GliderData.m_fDamage, 8.0f) << seed;
        EXPECT_FLOAT_EQ(m->m_fArmor, 192.0f) << seed;
        EXPECT_FALSE(m->m_Reactor.WasDamaged()) << seed;
    }
}

TEST_F(Mechanoid, AtAQuarterOfTheArmourEquipmentCanBeHit)
{
    // Where a hit lands is the runtime library's draw: the game's own
    // generator, which the world's other draws follow, does not move.
    int equipmentHits = 0, hullHits = 0;
    // Fixing g_Random's state before the loop and checking it afterwards shows the hit placement
    // draws only from the runtime library's generator seeded by CrtSrand.
    g_Random.SetState(12345);
    for (std::uint32_t seed = 1; seed < 200; ++seed)
    {
        plat::CrtSrand(seed);
        auto m = Fitted();
        // Marking the mechanoid as the player is what makes the hits feed g_PlayerHitIndicators,
        // checked after the loop.
        m->m_bPlayer = 1;
        m->m_fShield = 0;
        m->m_fArmor = 50; // exactly 0.25
        float a, s;
        m->Damage(10, false, &a, &s);
        // Across the 199 seeds, both outcomes must occur at least once, so the split at a quarter
        // is a real random choice and not fixed either way.
        if (m->m_Reactor.WasDamaged() || m->m_Engine.WasDamaged()) ++equipmentHits;
        if (m->m_GliderData.WasDamaged()) ++hullHits;
    }
    EXPECT_EQ(g_Random.GetState(), 12345u);
    EXPECT_GT(equipmentHits, 0);
    EXPECT_GT(hullHits, 0);
    EXPECT_GT(g_PlayerHitIndicators[HIT_EQUIPMENT], 0.0f);
    EXPECT_GT(g_PlayerHitIndicators[HIT_HULL], 0.0f);
}

TEST_F(Mechanoid, WeightsAndCapacity)
{
    auto m = Fitted({"EQP_ACCUMULATOR"});
    // Hull index 0 supplies the 100 weight and 500 maximum used below.
    m->m_gEqp.m_Config[CFG_GLIDER].m_Key.SetIndex(0);
    Fly(*m);
    m_Glider.m_Guns[0].m_Key.SetIndex(Gun("GUN_LASER")); // 15
    // The six terms are the fitted parts' weights, the last but one being the laser placed on the
    // glider's first gun.
    const float netto = 50 + 40 + 10 + 30 + 15 + 5;
    EXPECT_FLOAT_EQ(m->GetNettoWeight(), netto);
    SGoodsItem ore{"TOV_ORE", 10, 5.0f};
    m->m_Garbage.AddGoods(ore, ITEM_GOODS, false);
    SGoodsItem head{"SOME_MECH", 1, 0.0f};
    m->m_Garbage.AddGoods(head, ITEM_MECHANOID, false);
    m->m_nMissileCount = 1;
    m->m_Missiles[0].m_Type.SetIndex(0);
    m->m_Missiles[0].m_nCount = 3;
    // 10 ore weigh 20, the captured head 50 and three missiles 6, for 76 in all.
    EXPECT_FLOAT_EQ(m->GetGoodsWeight(), 20.0f + 50.0f + 6.0f);
    EXPECT_FLOAT_EQ(m->GetSumWeight(), 100.0f + netto + 76.0f);
    EXPECT_FLOAT_EQ(m->GetMaxWeight(), 500.0f);
    // Capacity is the maximum less the hull's own weight (500 - 100), and the goods allowance is
    // what the fitted parts leave of it.
    EXPECT_FLOAT_EQ(m->GetCapacity(), 400.0f);
    EXPECT_FLOAT_EQ(m->GetMaxGoodsWeight(), 400.0f - netto);
}

// A modified hull weighs, carries and costs what the garage's glider page
// shows for it: the configuration's glider word applies (a heavier and
// dearer hull, property 0; more room, property 1).
TEST_F(Mechanoid, AModifiedGlidersWeightRoomAndPriceAreTheModifiedHulls)
{
    // Two modifier sections are appended to the existing file and the manager is reloaded so the
    // glider word below can refer to them.
    Write("modif.ini", ReadText("modif.ini") +
                           "[M_GLIDER_HULL]\nUNICUM_ID=4097\nK_INCREASE_1_PAR=1.5\nK_DECREASE_2_PAR=0.8\n"
                           "K_CHANGE_PRICE=1.2\n"
                           "[M_GLIDER_ROOM]\nUNICUM_ID=4112\nK_INCREASE_1_PAR=1.5\nK_DECREASE_2_PAR=1\n"
                           "K_CHANGE_PRICE=1\n");
    ASSERT_TRUE(g_ModifManager.Init(unit_sections::kModifiers));
    auto m = Fitted();
    m->m_gEqp.m_Config[CFG_GLIDER] = {STypeKey(0), 0x1011};
    // WEIGHT 100 x 1.2, MAXWEIGHT 500 x 1.5, PRICE 5000 x 1.2.
    EXPECT_FLOAT_EQ(m->GetSumWeight(), 120.0f + m->GetNettoWeight());
    EXPECT_FLOAT_EQ(m->GetMaxWeight(), 750.0f);
    // 750 - 120 = 630: the room grows with the maximum while the hull's own weight grows by its
    // own factor.
    EXPECT_FLOAT_EQ(m->GetCapacity(), 630.0f);
    EXPECT_FLOAT_EQ(m->GetMaxGoodsWeight(), 630.0f - m->GetNettoWeight());
    EXPECT_FLOAT_EQ(m->GetPrice(true), 6000.0f + 400 + 500 + 200 + 300);
    // Displaced by a new hull it is credited at that price, a thousand
    // more than the plain hull's 5000.
    auto plain = Fitted();
    plain->m_gEqp.m_Config[CFG_GLIDER] = {STypeKey(0), 0};
    // AddToConfig, replacing the hull, returns the credit for the hull it displaces, so the two
    // returns differ only by the hull's price, 6000 against 5000.
    const float modified = m->AddToConfig("GL_LIGHT", "", 1, 0, false);
    const float unmodified = plain->AddToConfig("GL_LIGHT", "", 1, 0, false);
    ASSERT_GE(unmodified, 5000.0f);
    EXPECT_FLOAT_EQ(modified - unmodified, 1000.0f);
}

TEST_F(Mechanoid, PriceAndWarPower)
{
    auto m = Fitted({"EQP_ACCUMULATOR"});
    m->m_gEqp.m_Config[CFG_GLIDER].m_Key.SetIndex(0);
    m->m_gEqp.m_Config[CFG_LIGHTGUN].m_Key.SetIndex(Gun("GUN_LASER"));
    m->m_gEqp.m_Config[CFG_LIGHTGUN].m_dwModif = unittest::kGunRate; // 1200
    // The sum is the hull, the four fitted parts, the laser at the kGunRate modifier's 1200, and
    // the accumulator's 100.
    const float price = 5000 + 400 + 500 + 200 + 300 + 1200 + 100;
    EXPECT_FLOAT_EQ(m->GetPrice(true), price);
    const float roots = std::sqrt(5000.f) + std::sqrt(400.f) + std::sqrt(500.f) + std::sqrt(200.f) +
                        std::sqrt(300.f) + std::sqrt(1200.f) + std::sqrt(100.f);
    // GetPrice(false) sums the square roots of the same prices instead of the prices.
    EXPECT_NEAR(m->GetPrice(false), roots, 1e-3);

    const float empty = m->GetWarPower();
    const float k = 1.25f;
    // The defence term uses armour 200 scaled by the 1.25 factor plus the 100 shield, once at 0.01
    // and once at 0.9: sqrt(0.91 x 350) is about 17.85.
    const float d = std::sqrt(0.01f * (200 * k + 100) + 0.9f * (200 * k + 100));
    const float o = std::sqrt(0.1f * price + 1000);
    EXPECT_NEAR(empty, o * d, 1e-3);

    // 1000 ore at weight 1 overloads the hold, and the power drops to 0.7 of its empty value.
    SGoodsItem ore{"TOV_ORE", 1000, 1.0f}; // far beyond the free weight
    m->m_Garbage.AddGoods(ore, ITEM_GOODS, false);
    EXPECT_NEAR(m->GetWarPower(), 0.7f * empty, 1e-3);
}

// A war power taken before a change is no answer after it, however the
// mechanoid came to its state: after each kind of change the power is that
// of a mechanoid changed the same way before it was ever asked (what a
// kept power must give too), and differs from the one before.
TEST_F(Mechanoid, WarPowerFollowsEachChange)
{
    using FChange = void (*)(CMechanoid&, CGliderObject&);
    // Each entry is a named change applied both to a mechanoid whose war power was already read
    // and to a twin never read before the change.
    const std::pair<const char*, FChange> changes[] = {
        {"hit",
         [](CMechanoid& m, CGliderObject&)
         {
             float armour = 0, shield = 0;
             m.Damage(400.0f, true, &armour, &shield);
         }},
        {"shield drained", [](CMechanoid& m, CGliderObject&) { m.m_fShield = 10.0f; }},
        {"armour worn", [](CMechanoid& m, CGliderObject&) { m.m_fArmor = 50.0f; }},
        {"item fitted",
         [](CMechanoid& m, CGliderObject&)
         {
             m.AddEquipment(STypeKey(Eqp("EQP_ACCUMULATOR")), 0);
             m.UpdateEquipment();
         }},
        {"item removed",
         [](CMechanoid& m, CGliderObject&)
         {
             m.RemoveAddEquipment(0);
             m.UpdateEquipment();
         }},
        {"reactor changed",
         [](CMechanoid& m, CGliderObject&) { m.m_Reactor.Assign(STypeKey(Eqp("REACTOR_2")), 0); }},
        {"armour taken off", [](CMechanoid& m, CGliderObject&) { m.m_Armor.Assign(STypeKey(-1), 0); }},
        {"shield taken off", [](CMechanoid& m, CGliderObject&) { m.m_Shield.Assign(STypeKey(-1), 0); }},
        {"second engine fitted",
         [](CMechanoid& m, CGliderObject&) { m.m_Engine2.Assign(STypeKey(Eqp("ENGINE_1")), 0); }},
        {"hull taken off", [](CMechanoid& m, CGliderObject&) { m.m_GliderData.Assign(STypeKey(-1), 0); }},
        {"record loaded",
         [](CMechanoid& m, CGliderObject&)
         {
             CMechanoid other;
             other.m_Reactor.Assign(STypeKey(Eqp("REACTOR_2")), 0);
             other.m_Shield.Assign(STypeKey(Eqp("SHIELD_1")), 0);
             other.m_GliderData.Assign(STypeKey(0), 0);
             other.m_fShield = 100.0f;
             CMemStream s;
             other.SaveToStream(s);
             s.m_nPosition = 0;
             m.LoadFromStream(s);
         }},
        {"network record read",
         [](CMechanoid& m, CGliderObject&)
         {
             CMechanoid other;
             other.m_Engine.Assign(STypeKey(Eqp("ENGINE_1")), 0);
             other.m_Armor.Assign(STypeKey(Eqp("ARMOR_1")), 0);
             other.m_GliderData.Assign(STypeKey(0), 0);
             other.m_fArmor = 150.0f;
             std::vector<std::uint8_t> buffer(4000);
             std::uint32_t put = 0, get = 0;
             other.PutNetBuffer(buffer.data(), std::uint32_t(buffer.size()), &put);
             m.GetNetBuffer(buffer.data(), put, &get);
         }},
        {"device off", [](CMechanoid& m, CGliderObject&) { m.SetDeviceOn(EQP_SHIELD_MULTIPLIER, false); }},
        {"gun configured", [](CMechanoid& m, CGliderObject&)
         { m.m_gEqp.m_Config[CFG_LIGHTGUN].m_Key.SetIndex(Gun("GUN_LASER")); }},
        {"gun on the glider",
         [](CMechanoid&, CGliderObject& g) { g.m_Guns[0].m_Key.SetIndex(Gun("GUN_LASER")); }},
        {"goods loaded",
         [](CMechanoid& m, CGliderObject&) {
             m.m_Garbage.AddGoods(SGoodsItem{"TOV_ORE", 20, 10.0f}, ITEM_GOODS, false);
         }},
        {"goods unloaded",
         [](CMechanoid& m, CGliderObject&) {
             // Two unloads in a row: 20 of the 50 ore come out first, then asking for 50 empties
             // the rest.
             m.m_Garbage.RemoveGoods(SGoodsItem{"TOV_ORE", 20, 10.0f}, false);
         }},
        {"hold emptied",
         [](CMechanoid& m, CGliderObject&) {
             m.m_Garbage.RemoveGoods(SGoodsItem{"TOV_ORE", 50, 10.0f}, false);
         }},
        {"missiles aboard",
         [](CMechanoid& m, CGliderObject&)
         {
             m.m_Missiles[0].m_Type.SetIndex(0);
             m.m_Missiles[0].m_nCount = 10;
             m.m_nMissileCount = 1;
         }},
    };
    // Part of the hold taken, so that every weight moves the power.
    auto build = [this](CGliderObject& glider)
    {
        // Both the accumulator and the shield multiplier are fitted so that the device and removal
        // entries have something to change.
        auto m = Fitted({"EQP_ACCUMULATOR", "EQP_SHIELD_MULTIPLIER"});
        m->m_gEqp.m_Config[CFG_GLIDER].m_Key.SetIndex(0);
        // The glider is attached through m_lpObject so the change that puts a gun on the glider
        // reaches this mechanoid.
        m->m_lpObject = &glider;
        m->m_Garbage.AddGoods(SGoodsItem{"TOV_ORE", 50, 10.0f}, ITEM_GOODS, false);
        return m;
    };
    for (const auto& [name, change] : changes)
    {
        CGliderObject glider, twinGlider;
        auto m = build(glider);
        const float before = m->GetWarPower();
        // Resetting g_Random to the same state before each application keeps the hit entry's
        // random split the same for both mechanoids.
        g_Random.SetState(7); // the hit's split
        change(*m, glider);
        auto twin = build(twinGlider);
        g_Random.SetState(7);
        change(*twin, twinGlider);
        const float after = m->GetWarPower();
        // Equality with the never-read twin shows a stored war power is not reused after the
        // change; inequality with before shows the change counts.
        EXPECT_EQ(after, twin->GetWarPower()) << name;
        EXPECT_NE(after, before) << name;
    }
}

TEST_F(Mechanoid, CargoHold)
{
    CGarbage hold;
    // Money goes into m_fMoney and adds no entry to the items.
    hold.AddGoods(SGoodsItem{"TOV_ORE", 100, 0}, ITEM_MONEY, false);
    EXPECT_EQ(hold.m_fMoney, 100.0f);
    EXPECT_EQ(hold.GetCount(), 0);

    // A name missing from the goods table adds nothing and writes the error line checked next.
    hold.AddGoods(SGoodsItem{"TOV_NOWHERE", 1, 1}, ITEM_GOODS, false);
    EXPECT_EQ(hold.GetCount(), 0);
    EXPECT_NE(ReadText("error.log").find("CGarbage::AddGoods unknown goods 'TOV_NOWHERE'"),
              std::string::npos);

    // The two ore loads merge into one entry: 40 in all, 10 in the second count from the counted
    // load, and a weighted price of (10 x 10 + 30 x 20) / 40 = 17.5.
    hold.AddGoods(SGoodsItem{"TOV_ORE", 10, 10}, ITEM_GOODS, true);
    hold.AddGoods(SGoodsItem{"TOV_ORE", 30, 20}, ITEM_GOODS, false);
    ASSERT_EQ(hold.GetCount(), 1);
    EXPECT_EQ(hold.m_Items[0].m_nCount, 40);
    EXPECT_EQ(hold.m_Items[0].m_nCount2, 10);
    EXPECT_FLOAT_EQ(hold.m_Items[0].m_fPrice, 17.5f);
    hold.AddGoods(SGoodsItem{"MECH_A", 1, 0}, ITEM_MECHANOID, false);
    // The second MECH_A adds no entry, and neither does a head named like the ore entry, so only
    // two remain.
    hold.AddGoods(SGoodsItem{"MECH_A", 1, 0}, ITEM_MECHANOID, false);
    // A head whose name an entry of another kind has already is not taken.
    hold.AddGoods(SGoodsItem{"TOV_ORE", 1, 0}, ITEM_MECHANOID, false);
    EXPECT_EQ(hold.GetCount(), 2);
    EXPECT_TRUE(hold.HasGoods("TOV_ORE", ITEM_GOODS, 40));
    EXPECT_FALSE(hold.HasGoods("TOV_ORE", ITEM_GOODS, 41));

    // Taking most of it uncounted never leaves a negative second count.
    hold.RemoveGoods(SGoodsItem{"TOV_ORE", 30, 0}, false);
    EXPECT_EQ(hold.m_Items[0].m_nCount, 10);
    EXPECT_GE(hold.m_Items[0].m_nCount2, 0);
    EXPECT_LE(hold.m_Items[0].m_nCount2, 10);
    // Taken counted, the second count loses the whole amount, below 0 too.
    hold.m_Items[0].m_nCount2 = 3;
    hold.RemoveGoods(SGoodsItem{"TOV_ORE", 5, 0}, true);
    EXPECT_EQ(hold.m_Items[0].m_nCount, 5);
    EXPECT_EQ(hold.m_Items[0].m_nCount2, -2);
    EXPECT_EQ(hold.RemoveGoods(SGoodsItem{"TOV_ORE", 10, 0}, true), 1);
    EXPECT_EQ(hold.RemoveGoods(SGoodsItem{"MECH_A", 5, 0}, true), 0);
}

namespace
{
class CFakeRegistry : public IMechRegistry
{
public:
    // Searches the list in order and copies the first entry whose name matches into out.
    bool FindMech(const char* id, SMechInfo* out) override
    {
        for (const auto& [name, info] : m_Mechs)
            if (name == id)
            {
                *out = info;
                return true;
            }
        return false;
    }
    const char* GetPlayerOrganization() override { return "ORG_PLAYER"; }
    void OnMechBuilding(const char* id, const char* building) override
    {
        // Stores each hand-over as id@building so the test can check order and place.
        m_Handed.push_back(std::string(id) + "@" + building);
    }
    int GetDifficulty() override { return m_nDifficulty; }
    void OnMoneySound(int amount) override { m_Sounds.push_back(amount); }

    std::vector<std::pair<std::string, SMechInfo>> m_Mechs;
    std::vector<std::string> m_Handed;
    std::vector<int> m_Sounds;
    int m_nDifficulty = 1;
};

SMechInfo Info(int level, int mechClass, const char* org)
{
    SMechInfo info;
    info.m_nLevel = level;
    info.m_nClass = mechClass;
    // snprintf keeps the name within the fixed buffer and always terminates it.
    std::snprintf(info.m_szOrganization, sizeof info.m_szOrganization, "%s", org);
    return info;
}
} // namespace

TEST_F(Mechanoid, CheckHeadsPaysForCapturedMechanoids)
{
    struct SCase
    {
        int difficulty;
        bool all;
        float amount;    // money for the player
        int entriesLeft; // the own member and the listed head stay unless all
    };
    // Bounty: a stranger of level 3 gives floor(9 x 0.19 + 1) = 2, a mech no
    // world knows 10, the own member of class 2 nothing unless all (1).
    for (const SCase& c : {SCase{1, false, 12 * 50.0f, 3}, SCase{0, false, 24 * 50.0f, 3},
                           SCase{2, false, 9 * 50.0f, 3}, SCase{1, true, 13 * 50.0f, 2}})
    {
        CFakeRegistry registry;
        registry.m_nDifficulty = c.difficulty;
        registry.m_Mechs = {{"STRANGER", Info(3, 1, "ORG_BANDITS")}, {"BUDDY", Info(1, 2, "ORG_PLAYER")}};
        // The registry lives on the stack of this iteration, so the global pointer is set here and
        // cleared at the end of each pass before the registry goes away.
        g_pMechRegistry = &registry;
        CMechanoid m;
        m.m_bPlayer = 1;
        // The same captive twice, as a hold may carry it.
        for (const char* name : {"STRANGER", "GHOST", "BUDDY", "MECHANOID", "STRANGER"})
        {
            SItemRec e;
            e.m_nKind = ITEM_MECHANOID;
            e.m_nCount = 1;
            std::snprintf(e.m_szName, sizeof e.m_szName, "%s", name);
            m.m_Garbage.m_Items.push_back(e);
        }
        // The ore entry is never a head, and it stays in the hold in every case.
        m.m_Garbage.AddGoods(SGoodsItem{"TOV_ORE", 3, 1}, ITEM_GOODS, false);
        EXPECT_FLOAT_EQ(m.CheckHeads("BASE", c.all), c.amount) << c.difficulty << c.all;
        EXPECT_FLOAT_EQ(m.m_Garbage.m_fMoney, c.amount);
        // However many heads pay, the money sound is made exactly once, with the whole amount.
        ASSERT_EQ(registry.m_Sounds.size(), 1u);
        EXPECT_EQ(registry.m_Sounds[0], int(c.amount));
        EXPECT_EQ(m.m_Garbage.GetCount(), c.entriesLeft) << c.difficulty << c.all;
        EXPECT_EQ(registry.m_Handed.front(), "STRANGER@BASE");
        g_pMechRegistry = nullptr;
    }
}

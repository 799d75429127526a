// Mechanoid configurations: the tables, fitting from a configuration and
// the slot rules for adding one item.
#include "MechConfigFixture.h"

#include <cstring>
#include <functional>
#include <string>

using unittest::CMechConfigTest;
using unittest::SGivenBack;

// Adds nothing to CMechConfigTest, so every test below starts from the base fixture's tables,
// stock and error log under the name MechConfig.
class MechConfig : public CMechConfigTest
{
};

TEST_F(MechConfig, TablesGiveKeysMissilesAndExtraItems)
{
    // Three rows are loaded, so index 3 is the first one past the end; the last check of this test
    // relies on that.
    ASSERT_EQ(g_MechConfigManager.GetCount(), 3);
    const SMechanoidEquipment* scout = g_MechConfigManager.GetConfig(Config("CFG_SCOUT"));
    ASSERT_NE(scout, nullptr);
    EXPECT_STREQ(scout->m_szName, "CFG_SCOUT");
    EXPECT_EQ(scout->m_nRating, 3);
    EXPECT_EQ(scout->m_bNoTrading, 0);
    // One expected key per configuration column, in column order. Each helper looks the name up in
    // its own table (gliders, guns or equipment), and -1 marks a column the row leaves empty.
    const std::int32_t keys[CFG_COUNT] = {
        Glider("GL_LIGHT"), Gun("GUN_LASER"), Gun("GUN_ROCKET"), Eqp("REACTOR_1"), -1, Eqp("ENGINE_1"), -1,
        Eqp("SHIELD_1"),    Eqp("ARMOR_1")};
    // Streaming g_MechConfigColumns[k] into the failure message names the column that differs.
    for (int k = 0; k < CFG_COUNT; ++k)
        EXPECT_EQ(scout->m_Config[k].m_Key.Index(), keys[k]) << g_MechConfigColumns[k];
    // Missile 2 is empty: missile 3 still counts.
    ASSERT_EQ(scout->m_nMissileTypeCount, 2);
    // The count list is packed the same way as the type list, so both hold two entries.
    ASSERT_EQ(scout->m_nMissileCountCount, 2);
    EXPECT_EQ(scout->m_MissileTypes[0].Index(), Missile("MIS_ROCKET"));
    EXPECT_EQ(scout->m_MissileTypes[1].Index(), Missile("MIS_MINE"));
    // Position 1 holds the mine and its count of 4, because the empty missile column is skipped
    // and the next one moves up.
    EXPECT_EQ(scout->m_MissileCounts[1], 4);
    // The DELETED row and the unknown item add nothing.
    ASSERT_EQ(scout->m_nEquipmentCount, 1);
    EXPECT_EQ(scout->m_Equipment[0].Index(), Eqp("EQP_ACCUMULATOR"));

    // CFG_BARE is the contrast case: trading is forbidden, the reactor column is empty and there
    // are no missiles at all.
    const SMechanoidEquipment* bare = g_MechConfigManager.GetConfig(Config("CFG_BARE"));
    EXPECT_EQ(bare->m_bNoTrading, 1);
    EXPECT_EQ(bare->m_Config[CFG_REACTOR].m_Key.Index(), -1);
    EXPECT_EQ(bare->m_nMissileTypeCount, 0);

    // The 36th extra item does not fit: refused with one line.
    EXPECT_EQ(g_MechConfigManager.GetConfig(Config("CFG_FULL"))->m_nEquipmentCount, 35);
    // The log line gives the cell, the configuration and the count it already holds, so the
    // refused 36th item can be found in the table.
    EXPECT_NE(ReadText("error.log").find("row 'F35': configuration 'CFG_FULL' has 35 items already"),
              std::string::npos);
    // An index equal to the row count yields nullptr instead of a record.
    EXPECT_EQ(g_MechConfigManager.GetConfig(3), nullptr);
}

// Fitting from the configuration table replaces the slots, the extra items, the missile stock and
// the device states, and sets armour, shield and energy.
TEST_F(MechConfig, InitConfigFitsEverySlotAndTheMissileTypeOfIndexZero)
{
    // The booster and its device state index of 1 are put in first, so the test can show that
    // fitting clears them (m_Devices back to 0, one extra item left).
    CMechanoid m;
    m.m_nLevel = 4;
    m.AddEquipment(STypeKey(Eqp("EQP_BOOSTER")), 0);
    m.m_Devices[EQP_BOOSTER].m_nIndex = 1;
    m.InitConfig(Config("CFG_SCOUT"), false);
    EXPECT_EQ(m.m_nConfigIndex, Config("CFG_SCOUT"));
    EXPECT_EQ(m.m_Reactor.GetIndex(), Eqp("REACTOR_1"));
    EXPECT_EQ(m.m_Reactor2.GetIndex(), -1);
    EXPECT_EQ(m.m_Engine.GetIndex(), Eqp("ENGINE_1"));
    EXPECT_EQ(m.m_Armor.GetIndex(), Eqp("ARMOR_1"));
    EXPECT_EQ(m.m_GliderData.GetIndex(), Glider("GL_LIGHT"));
    EXPECT_FLOAT_EQ(m.m_fArmor, 200.0f);
    EXPECT_FLOAT_EQ(m.m_fShield, 100.0f);
    EXPECT_FLOAT_EQ(m.m_fEnergy, 301.0f);
    ASSERT_EQ(m.m_nAddCount, 1);
    EXPECT_EQ(m.GetAddEquipment(0)->GetIndex(), Eqp("EQP_ACCUMULATOR"));
    EXPECT_EQ(m.m_Devices[EQP_BOOSTER].m_nIndex, 0u);
    // The rocket is missile type 0, and it is carried.
    ASSERT_EQ(Missile("MIS_ROCKET"), 0);
    ASSERT_EQ(m.m_nMissileCount, 2u);
    EXPECT_EQ(m.m_Missiles[0].m_Type.Index(), 0);
    // The counts come from the configuration row: 10 rockets and 4 mines.
    EXPECT_EQ(m.m_Missiles[0].m_nCount, 10u);
    EXPECT_EQ(m.m_Missiles[1].m_nCount, 4u);
    // A world mechanoid takes its level into the configuration; the player
    // only when asked.
    EXPECT_EQ(m.m_gEqp.m_nRating, 4);
    EXPECT_EQ(m.m_nConfigLevel, 4);

    CMechanoid player;
    player.m_bPlayer = 1;
    player.m_nLevel = 7;
    player.InitConfig(Config("CFG_SCOUT"), false);
    // Without the second argument the player keeps the configuration's rating of 3, although its
    // level is 7.
    EXPECT_EQ(player.m_gEqp.m_nRating, 3);
    player.m_nLevel = 7; // fitting repairs, which sets the level from the rating points
    player.InitConfig(Config("CFG_SCOUT"), true);
    EXPECT_EQ(player.m_gEqp.m_nRating, 7);

    // -1 fits from the record as it stands.
    m.m_gEqp.m_Config[CFG_REACTOR].m_Key.SetIndex(Eqp("REACTOR_2"));
    m.m_gEqp.m_nEquipmentCount = 0;
    m.InitConfig(-1, false);
    EXPECT_EQ(m.m_Reactor.GetIndex(), Eqp("REACTOR_2"));
    EXPECT_EQ(m.m_nAddCount, 0);
    EXPECT_EQ(m.m_nConfigIndex, Config("CFG_SCOUT"));
}

// An index past the table throws. Before that, one line is logged for the number asked for and one
// for the name of the record already held.
TEST_F(MechConfig, AConfigurationOutsideTheTableIsLoggedAndThrown)
{
    CMechanoid m;
    // The name is set here so that the second log line, which names the record held, can be found.
    std::strcpy(m.m_gEqp.m_szName, "OLD");
    EXPECT_ANY_THROW(m.InitConfig(9, false));
    const std::string log = ReadText("error.log");
    EXPECT_NE(log.find("Error in 9 configuration"), std::string::npos);
    EXPECT_NE(log.find("Error in OLD configuration"), std::string::npos);
}

namespace
{
// One row of the table-driven slot test. The mechanoid gets the hull and the fitted items, then
// item is added with giving back on, and the return value, the fitted state and the items given
// back are all compared.
struct SSlotCase
{
    const char* what;
    const char* glider;              // the configuration's hull
    std::vector<const char*> fitted; // fitted first, nothing given back
    const char* item;
    // This is the expected return of AddToConfig. In these cases -1 means refused, 0 means fitted
    // with nothing displaced, and a positive value goes with items given back, for example 500
    // when REACTOR_1 comes off.
    float result;
    std::function<bool(const CMechanoid&)> check;
    std::vector<std::string> givenBack; // item names, in order
};
} // namespace

TEST_F(MechConfig, AddToConfigSlotRules)
{
    // Compares a fitted slot with an equipment table index; the mechanoid argument is only there
    // so both helpers have the same shape.
    auto eqp = [](const CMechanoid& m, const CEquipment& slot, const char* name)
    {
        (void)m;
        return slot.GetIndex() == Eqp(name);
    };
    // Reads a gun column of the configuration record and looks the name up in the gun table.
    auto key = [](const CMechanoid& m, int slot, const char* name)
    { return m.m_gEqp.m_Config[slot].m_Key.Index() == g_GunManager.FindName(name); };
    // The cases cover free slots, a second reactor or engine where the hull allows one,
    // displacement, refusal of an item already fitted or unknown, gun mounts and a hull change
    // that strips what no longer fits.
    const SSlotCase cases[] = {
        {"empty engine slot",
         "GL_LIGHT",
         {},
         "ENGINE_1",
         0.0f,
         [&](const CMechanoid& m) { return eqp(m, m.m_Engine, "ENGINE_1") && m.m_Engine2.GetIndex() == -1; },
         {}},
        {"second reactor where the hull has room",
         "GL_LIGHT",
         {"REACTOR_1"},
         "REACTOR_2",
         0.0f,
         [&](const CMechanoid& m)
         { return eqp(m, m.m_Reactor, "REACTOR_1") && eqp(m, m.m_Reactor2, "REACTOR_2"); },
         {}},
        {"both reactors fitted: the first is displaced",
         "GL_LIGHT",
         {"REACTOR_1", "REACTOR_2"},
         "REACTOR_2",
         500.0f,
         [&](const CMechanoid& m) { return eqp(m, m.m_Reactor, "REACTOR_2"); },
         {"REACTOR_1"}},
        {"a small hull: the first is displaced",
         "GL_SMALL",
         {"REACTOR_1"},
         "REACTOR_2",
         500.0f,
         [&](const CMechanoid& m)
         {
             // GL_SMALL has no room for a second reactor, so the new one replaces the first both
             // in the fitted slot and in the configuration key, and the second slot stays empty.
             return eqp(m, m.m_Reactor, "REACTOR_2") && m.m_Reactor2.GetIndex() == -1 &&
                    m.m_gEqp.m_Config[CFG_REACTOR].m_Key.Index() == Eqp("REACTOR_2");
         },
         {"REACTOR_1"}},
        {"the same item with no room",
         "GL_SMALL",
         {"REACTOR_1"},
         "REACTOR_1",
         -1.0f,
         [&](const CMechanoid& m) { return eqp(m, m.m_Reactor, "REACTOR_1"); },
         {}},
        {"armour is replaced",
         "GL_LIGHT",
         {"ARMOR_1"},
         "ARMOR_1",
         200.0f,
         [&](const CMechanoid& m) { return eqp(m, m.m_Armor, "ARMOR_1"); },
         {"ARMOR_1"}},
        {"a shield into an empty slot",
         "GL_LIGHT",
         {},
         "SHIELD_1",
         0.0f,
         [&](const CMechanoid& m) { return eqp(m, m.m_Shield, "SHIELD_1"); },
         {}},
        {"a device once",
         "GL_LIGHT",
         {"EQP_ACCUMULATOR"},
         "EQP_ACCUMULATOR",
         -1.0f,
         [](const CMechanoid& m) { return m.m_nAddCount == 1; },
         {}},
        {"another device",
         "GL_LIGHT",
         {"EQP_ACCUMULATOR"},
         "EQP_BOOSTER",
         0.0f,
         [](const CMechanoid& m) { return m.m_nAddCount == 2; },
         {}},
        {"an unknown name",
         "GL_LIGHT",
         {},
         "NO_SUCH_THING",
         -1.0f,
         [](const CMechanoid&) { return true; },
         {}},
        {"a light gun on the free light mount",
         "GL_LIGHT",
         {},
         "GUN_LASER",
         0.0f,
         [&](const CMechanoid& m) { return key(m, CFG_LIGHTGUN, "GUN_LASER"); },
         {}},
        {"a light gun where only the light mount takes one",
         "GL_LIGHT",
         {"GUN_LASER"},
         "GUN_LASER",
         1000.0f,
         [&](const CMechanoid& m)
         { return key(m, CFG_LIGHTGUN, "GUN_LASER") && m.m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index() == -1; },
         {"GUN_LASER"}},
        {"a heavy gun on the heavy mount",
         "GL_LIGHT",
         {"GUN_LASER"},
         "GUN_ROCKET",
         0.0f,
         [&](const CMechanoid& m)
         { return key(m, CFG_HEAVYGUN, "GUN_ROCKET") && key(m, CFG_LIGHTGUN, "GUN_LASER"); },
         {}},
        {"both mounts take it and both are taken: the heavy one's gun goes",
         "GL_WIDE",
         {"GUN_LASER", "GUN_ROCKET"},
         "GUN_PLAIN",
         3000.0f,
         [&](const CMechanoid& m)
         { return key(m, CFG_HEAVYGUN, "GUN_PLAIN") && key(m, CFG_LIGHTGUN, "GUN_LASER"); },
         {"GUN_ROCKET"}},
        {"no mount takes a heavy gun",
         "GL_SMALL",
         {},
         "GUN_ROCKET",
         -1.0f,
         [](const CMechanoid& m) { return m.m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index() == -1; },
         {}},
        {"a smaller hull: what it cannot carry comes off",
         "GL_WIDE",
         {"REACTOR_1", "REACTOR_2", "ENGINE_1", "ENGINE_1", "GUN_ROCKET", "GUN_LASER"},
         "GL_SMALL",
         8000.0f + 3000.0f + 1000.0f + 900.0f + 400.0f,
         [&](const CMechanoid& m)
         {
             // The expected return is the sum of five values, one for each of the five items in
             // the given-back list: the old hull and everything GL_SMALL cannot hold.
             return m.m_GliderData.GetIndex() == Glider("GL_SMALL") &&
                    m.m_gEqp.m_Config[CFG_LIGHTGUN].m_Key.Index() == -1 &&
                    m.m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index() == -1 && m.m_Reactor2.GetIndex() == -1 &&
                    m.m_Engine2.GetIndex() == -1 && eqp(m, m.m_Reactor, "REACTOR_1") &&
                    m.m_gEqp.m_Config[CFG_GLIDER].m_Key.Index() == Glider("GL_SMALL");
         },
         {"GL_WIDE", "GUN_ROCKET", "GUN_LASER", "REACTOR_2", "ENGINE_1"}},
    };
    for (const SSlotCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMechanoid m;
        // The hull is set both in the configuration key and in the fitted glider data, so the two
        // agree before any item is added.
        m.m_gEqp.m_Config[CFG_GLIDER].m_Key.SetIndex(Glider(c.glider));
        m.m_GliderData.Assign(STypeKey(Glider(c.glider)), 0);
        // Setup fitting runs without giving back and must not be refused. The stock log is cleared
        // afterwards, so only the call under test is compared.
        for (const char* item : c.fitted)
            ASSERT_GE(m.AddToConfig(item, "HALL", 1, 0, false), 0.0f) << item;
        m_Stock.m_Given.clear();
        EXPECT_FLOAT_EQ(m.AddToConfig(c.item, "HALL", 1, 0, true), c.result);
        EXPECT_TRUE(c.check(m));
        std::vector<std::string> given;
        // Each item given back must go to the building "HALL" one at a time; the names are then
        // compared as an ordered list.
        for (const SGivenBack& g : m_Stock.m_Given)
        {
            EXPECT_EQ(g.building, "HALL");
            EXPECT_EQ(g.count, 1);
            given.push_back(g.item);
        }
        EXPECT_EQ(given, c.givenBack);
    }
}

TEST_F(MechConfig, GunsWithoutGivingBackAndOnTheGliderObject)
{
    CMechanoid m;
    m.InitConfig(Config("CFG_SCOUT"), false);
    // Not asked to give back: the key changes, nothing is displaced.
    EXPECT_FLOAT_EQ(m.AddToConfig("GUN_LASER", "HALL", 1, unittest::kGunRate, false), 0.0f);
    EXPECT_EQ(m.m_gEqp.m_Config[CFG_LIGHTGUN].m_dwModif, unittest::kGunRate);
    EXPECT_TRUE(m_Stock.m_Given.empty());

    // With a glider object the mount itself is fitted; a displaced gun's
    // price carries its modifiers, and nothing goes back without a building.
    Fly(m);
    // An empty building name gives nothing back, but the returned price is that of the displaced
    // gun with its kGunRate modifiers, which is why GetParam is asked for the modified price.
    const float price = m.AddToConfig("GUN_LASER", "", 1, 0, true);
    SGunParameters modified;
    g_GunManager.GetParam(&modified, Gun("GUN_LASER"), unittest::kGunRate, false);
    EXPECT_FLOAT_EQ(price, modified.m_fPrice);
    // Mount 0 of the flying glider now holds the new laser, with modifier 0.
    EXPECT_EQ(m_Glider.m_Guns[0].m_Key.Index(), Gun("GUN_LASER"));
    EXPECT_EQ(m_Glider.m_Guns[0].m_dwModif, 0u);
    EXPECT_TRUE(m_Stock.m_Given.empty());
}

// A glider bought (or given) while the mechanoid flies: the glider in
// flight becomes the new hull, its type and mass, and its guns stay
// mounted with what they hold.
TEST_F(MechConfig, AGliderFittedInFlightBecomesTheFlyingHullAndItsGunsKeepTheirAmmunition)
{
    CMechanoid m;
    m.InitConfig(Config("CFG_SCOUT"), false);
    Fly(m);
    // Links the fixture's glider object to m. The ammunition set on mount 1 afterwards must
    // survive the hull change.
    m_Glider.AssignMechanoid(nullptr, &m, false);
    m_Glider.m_Guns[1].m_fAmmo = 2.5f;
    ASSERT_GE(m.AddToConfig("GL_WIDE", "", 1, 0, false), 0.0f);
    EXPECT_EQ(m_Glider.m_Key.Index(), Glider("GL_WIDE"));
    // The glider in flight takes its mass from the mechanoid's total weight after the new hull is
    // fitted.
    EXPECT_FLOAT_EQ(m_Glider.m_fMass, m.GetSumWeight());
    EXPECT_EQ(m_Glider.m_Guns[1].m_Key.Index(), Gun("GUN_ROCKET"));
    EXPECT_FLOAT_EQ(m_Glider.m_Guns[1].m_fAmmo, 2.5f);
    // m keeps pointing at the same glider object; the hull change does not create a new one.
    EXPECT_EQ(m.m_lpObject, &m_Glider);
}

TEST_F(MechConfig, MissilesJoinTheirStockEntry)
{
    CMechanoid m;
    // Both adds join one entry: 5 + 7 = 12.
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_ROCKET", "", 5, 0, true), 0.0f);
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_ROCKET", "", 7, 0, true), 0.0f);
    ASSERT_EQ(m.m_nMissileCount, 1u);
    EXPECT_EQ(m.m_Missiles[0].m_nCount, 12u);
    // A negative count takes from the entry, never below none.
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_ROCKET", "", -4, 0, true), 0.0f);
    EXPECT_EQ(m.m_Missiles[0].m_nCount, 8u);
    // Taking 9 from 8 is refused with -1 and leaves the count alone. A negative count of a kind
    // that has no entry is refused the same way.
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_ROCKET", "", -9, 0, true), -1.0f);
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_MINE", "", -1, 0, true), -1.0f);
    EXPECT_EQ(m.m_Missiles[0].m_nCount, 8u);
    // Fifteen kinds fill the stock: a sixteenth is refused.
    m.m_nMissileCount = CMechanoid::kMaxMissiles;
    EXPECT_FLOAT_EQ(m.AddToConfig("MIS_MINE", "", 1, 0, true), -1.0f);
    EXPECT_EQ(m.m_nMissileCount, std::uint32_t(CMechanoid::kMaxMissiles));
}

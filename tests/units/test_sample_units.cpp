// The unit tables of the sample data tree (written by mksample) load
// through their managers. The ctest entry units.sample_tables runs this
// with TARVOX_SAMPLE_DIR set to a fresh tree.
#include "common/SampleTree.h"
#include "common/LogDirTest.h"

#include "foundation/DataBase.h"
#include "foundation/ResourceDB.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "units/EquipmentManager.h"
#include "units/GunManager.h"
#include "units/ModifManager.h"
#include "units/KindManagers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SampleUnits : public testutil::CLogDirTest
{
};

TEST_F(SampleUnits, TheSampleTablesLoad)
{
    const testutil::CInSampleTree sample;
    if (!sample.Root()) GTEST_SKIP() << "TARVOX_SAMPLE_DIR not set";
    ASSERT_TRUE(sample.Entered());
    ASSERT_TRUE(g_ResourceDB.Init("Data\\DB.dat", ResourceDBManager::kModeDataBase));
    using namespace unit_sections;
    ASSERT_TRUE(g_GoodsManager.Init(kGoods));
    ASSERT_TRUE(g_ModifManager.Init(kModifiers));
    ASSERT_TRUE(g_EquipmentManager.Init(kEquipment));
    ASSERT_TRUE(g_ExploManager.Init(kExplosions));
    ASSERT_TRUE(g_MissileManager.Init(kMissiles));
    ASSERT_TRUE(g_GunManager.Init(kWeapons));

    EXPECT_EQ(g_GunManager.GetCount(), 10); // the deleted row is left out
    // A weapon of each way of shooting, with its missile and explosion types.
    for (const char* name : {"GUN_BOMBER", "GUN_IMPULSE", "GUN_FAN", "GUN_MINELAYER", "GUN_ROCKET_LAUNCHER"})
        EXPECT_NE(g_GunManager.GetGun(g_GunManager.FindName(name))->GetMissileId(), -1) << name;
    const SMissileParameters* bomb = g_MissileManager.Param(g_MissileManager.FindName("MIS_BOMB"));
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->m_iSubMissile, g_MissileManager.FindName("MIS_PLASMA"));
    EXPECT_EQ(bomb->m_iExplo, g_ExploManager.FindName("EXP_SMALL"));
    EXPECT_NE(g_ExploManager.FindName("EXP_WATER"), -1);
    EXPECT_EQ(g_ExploManager.Param(g_ExploManager.FindName("EXP_SMALL"))->m_dwLightColor, 0x2080FFu);
    EXPECT_EQ(g_GunManager.FindName("GUN_OLD"), -1);
    const SGunParameters* laser = g_GunManager.GetGun(g_GunManager.FindName("GUN_LASER"));
    EXPECT_FLOAT_EQ(laser->m_fRateOfFire, 5.0f);
    EXPECT_FLOAT_EQ(laser->m_fCoolTime, 5.0f);
    EXPECT_EQ(laser->m_bDoubleGun, 1);
    EXPECT_EQ(g_GunManager.GetGun(g_GunManager.FindName("GUN_ROCKET_LAUNCHER"))->m_bTypeArms, 1);
    // The ordinary guns, their rocket and their blasts hit as weapons (damage
    // type 0, the hit's kind -1): type 1 is the zones' radiation, which lit
    // the cockpit's anomaly overlay at every hit of a guard's laser.
    struct SDamage
    {
        const char* name;
        std::int32_t type;
    };
    for (const SDamage& d : {SDamage{"GUN_LASER", 0}, SDamage{"GUN_BLASTER", 0}, SDamage{"GUN_CANNON", 0}})
        EXPECT_EQ(g_GunManager.GetGun(g_GunManager.FindName(d.name))->m_nDamageType, d.type) << d.name;
    for (const SDamage& d : {SDamage{"MIS_ROCKET", 0}, SDamage{"MIS_PLASMA", 2}})
        EXPECT_EQ(g_MissileManager.Param(g_MissileManager.FindName(d.name))->m_nDamageType, d.type) << d.name;
    for (const SDamage& d : {SDamage{"EXP_SMALL", 0}, SDamage{"EXP_MINE", 0}})
        EXPECT_EQ(g_ExploManager.Param(g_ExploManager.FindName(d.name))->m_nDamageType, d.type) << d.name;

    EXPECT_EQ(g_EquipmentManager.GetCount(), 8);
    // Every engine's thrust carries a glider, as the start glider's does;
    // the garage shows it in thousands, none of them 0.
    for (std::int32_t i = 0; i < g_EquipmentManager.GetCount(); ++i)
    {
        if (g_EquipmentManager.GetEquipment(i)->m_nType != 4) continue;
        EXPECT_GE(g_EquipmentManager.GetEquipment(i)->m_fValue1, 10000.0f) << g_EquipmentManager.GetName(i);
    }
    EXPECT_EQ(g_EquipmentManager.GetEquipment(g_EquipmentManager.FindName("EQP_ACCUMULATOR"))->m_nType, 5);
    SEquipmentParameters reactor;
    g_EquipmentManager.GetParam(&reactor, g_EquipmentManager.FindName("REACTOR_SMALL"), 0x3001);
    EXPECT_FLOAT_EQ(reactor.m_fDamage, 180.0f);
    EXPECT_FLOAT_EQ(reactor.m_fPrice, 1200.0f);

    EXPECT_EQ(g_ModifManager.GetCount(), 4);
    EXPECT_EQ(g_ModifManager.FindModif(0x5001), g_ModifManager.FindName("MOD_SHIELD_1"));
    EXPECT_EQ(g_ModifManager.FindModif(0x1010), g_ModifManager.FindName("MOD_GLIDER_HOLD_1"));
    EXPECT_FLOAT_EQ(g_GoodsManager.FindGoods("TOV_MECHANOID")->m_fMass, 50.0f);
    EXPECT_FLOAT_EQ(g_GoodsManager.FindGoods("TOV_MECHANOID")->m_fPrice, 0.0f);
    EXPECT_EQ(ReadText("error.log"), "");

    g_ResourceDB.Done();
}

// The garage is told from the hall from the air: its building kind has a
// model of its own (the hall's under an orange "GARAGE" sign), written into
// the tree. It wore the hall's model and its blue "HALL" sign.
TEST_F(SampleUnits, TheGarageWearsAModelOfItsOwn)
{
    const testutil::CInSampleTree sample;
    if (!sample.Root()) GTEST_SKIP() << "TARVOX_SAMPLE_DIR not set";
    ASSERT_TRUE(sample.Entered());
    DataBase db;
    ASSERT_TRUE(db.OpenDatabase((plat::GetCurrentDirectory() + "\\Data\\DB.dat").c_str(), false, false));
    auto field = [&db](const char* table, const char* row, const char* name)
    {
        char value[256] = {};
        if (db.SelectTable(table) && db.Get(row)) db.GetStringField(name, value, sizeof value);
        return std::string(value);
    };
    const std::string buildings = plat::Utf8ToCp1251("Здания"), models = plat::Utf8ToCp1251("Модели");
    const std::string garage = field(buildings.c_str(), "GARAGE_SAMPLE", "Model");
    EXPECT_EQ(garage, "MOD_GARAGE");
    EXPECT_NE(garage, field(buildings.c_str(), "HALL_SAMPLE", "Model"));
    const std::string file = field(models.c_str(), garage.c_str(), "Filename");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(plat::FileExists(file.c_str())) << file;
    db.CloseDatabase();
}

// The box texture and the box model are the tests' plain pieces: no
// weapon, missile or explosion row of the sample draws with them, nor names
// a model or texture record kept in the box's files, and neither do the
// effect models and textures the engine names itself (the flames, the
// trails, the debris, the effects' pictures).
TEST_F(SampleUnits, NoWeaponMissileOrEffectDrawsWithTheBox)
{
    const testutil::CInSampleTree sample;
    if (!sample.Root()) GTEST_SKIP() << "TARVOX_SAMPLE_DIR not set";
    ASSERT_TRUE(sample.Entered());
    DataBase db;
    ASSERT_TRUE(db.OpenDatabase((plat::GetCurrentDirectory() + "\\Data\\DB.dat").c_str(), false, false));
    // The rows of one table: name -> its text fields (field, value).
    auto rows = [&db](const char* table)
    {
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> out;
        if (!db.SelectTable(table)) return out;
        const std::uint32_t id = db.GetSelectedTableId();
        std::vector<std::string> names;
        for (const SDbIndexEntry& e : db.GetIndex())
            if (e.tableId == id) names.emplace_back(e.name, strnlen(e.name, sizeof e.name));
        for (const std::string& name : names)
        {
            if (!db.Get(name.c_str())) continue;
            auto& row = out.emplace_back(name, std::vector<std::pair<std::string, std::string>>{});
            for (const SDbField& f : db.GetFields())
            {
                if (f.tableId != id || f.type != DataBase::kString) continue;
                char value[256] = {};
                db.GetStringField(f.name, value, sizeof value);
                row.second.emplace_back(f.name, value);
            }
        }
        return out;
    };
    // The files of the model and texture records.
    std::map<std::string, std::string> files;
    for (const char* table : {"\xcc\xee\xe4\xe5\xeb\xe8", "\xd2\xe5\xea\xf1\xf2\xf3\xf0\xfb"}) // Модели, Текстуры
        for (const auto& [name, fields] : rows(table))
            for (const auto& [field, value] : fields)
                if (field == "Filename") files[name] = value;
    const std::string boxModel = files["MOD_BOX"], boxTexture = files["TEX_BOX"];
    ASSERT_FALSE(boxModel.empty());
    ASSERT_FALSE(boxTexture.empty());
    auto isBox = [&](const std::string& name)
    {
        if (name == "MOD_BOX" || name == "TEX_BOX") return true;
        const auto file = files.find(name);
        return file != files.end() && (file->second == boxModel || file->second == boxTexture);
    };

    using namespace unit_sections;
    int checked = 0;
    for (const char* table : {kWeapons, kMissiles, kExplosions})
        for (const auto& [name, fields] : rows(table))
            for (const auto& [field, value] : fields)
            {
                EXPECT_FALSE(isBox(value)) << name << " " << field << " = " << value;
                ++checked;
            }
    EXPECT_GT(checked, 50);
    for (const auto& [name, file] : files)
    {
        if (name.rfind("MOD_FX_", 0) == 0 || name.rfind("TEX_FX_", 0) == 0 || name == "MOD_GL_FIRE")
        {
            EXPECT_FALSE(isBox(name)) << name << " is kept in " << file;
        }
    }
    db.CloseDatabase();
}

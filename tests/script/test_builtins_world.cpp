// The game scripts' built-ins on the sample world: each row a script that
// calls one built-in on the world, the units' tables, the organisations,
// the trade and the player's mechanoid as mksample writes them, and the
// change it leaves there. Run by the ctest entry script.sample_builtins
// with TARVOX_SAMPLE_DIR set.
#include "BuiltInTestUtil.h"
#include "world/WorldTestScene.h"

#include "foundation/ResourceDB.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "society/EqpTrade.h"
#include "society/MMTrade.h"
#include "society/GroupAI.h"
#include "society/GroupMaker.h"
#include "society/MechGroup.h"
#include "society/OrgManager.h"
#include "society/Organization.h"
#include "society/WorldMechanoid.h"
#include "units/KindManagers.h"
#include "units/MechConfigManager.h"
#include "units/Mechanoid.h"
#include "units/GliderObject.h"
#include "units/BuildingObject.h"
#include "units/TowerObject.h"
#include "world/TypeManagers.h"
#include "world/GameWorldState.h"
#include "world/KindManagers.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "graphics/ModelInstance.h"
#include "world/RoadManager.h"
#include "world/StoneObject.h"
#include "world/TheThing.h"
#include "world/Mech.h"
#include "world/World.h"
#include "world/WorldSeams.h"
#include "world/WorldTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace
{

// The lambda put into g_ScriptGameCalls captures nothing, so it reaches the player through this
// pointer. SetUp sets it and TearDown clears it before the mechanoid is destroyed.
CMechanoid* g_player = nullptr;

// A mechanoid kept by a world record: the units' mechanoid in its stream
// form.
class CKeptMechanoid : public IWorldMechanoid
{
public:
    // Only the stream methods do work, forwarding to m_Mechanoid, so a record's kept copy
    // round-trips through the units' stream form. Every other member is a no-op or answers zero.
    void Run(float) override {}
    float GetPrice(bool) override { return 0.0f; }
    void SaveToStream(CMemStream& s) override { m_Mechanoid.SaveToStream(s); }
    void LoadFromStream(CMemStream& s) override { m_Mechanoid.LoadFromStream(s); }
    void SetPendingValues(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::uint32_t GetStreamValue() override { return 0; }
    CMechanoid m_Mechanoid;
};

class SampleBuiltIns : public builtintest::CBuiltInTest
{
protected:
    void SetUp() override
    {
        builtintest::CBuiltInTest::SetUp();
        const char* root = std::getenv("TARVOX_SAMPLE_DIR");
        // A skip inside SetUp leaves m_started false, so TearDown unwinds only the base class.
        if (!root) GTEST_SKIP() << "TARVOX_SAMPLE_DIR not set";
        // The previous directory is restored in TearDown. Until then the relative paths
        // "Data\\DB.dat" and "sample.loc" resolve against the sample folder.
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(root));
        m_scene = std::make_unique<worldtest::CScene>();
        ASSERT_TRUE(g_ResourceDB.Init("Data\\DB.dat", ResourceDBManager::kModeDataBase));
        // The built-ins reach the organisations through the game's engine.
        g_MMEngine.m_pfnMessageBox = [](const char* text) { ADD_FAILURE() << text; };
        // Unit managers and trade classes are registered before MMInit and before the location
        // loads.
        RegisterUnitManagers();
        RegisterTradeClasses();
        g_MMEngine.MMInit();
        g_MMEngine.LoadWorld("sample.loc");
        ASSERT_NE(g_pWorld, nullptr);
        // The organisations of the location (no mechs are made).
        g_pWorld->GenerateWorld(false);
        // The player's mechanoid uses CFG_SAMPLE_PLAYER and starts with 1000 money, which the
        // first world row raises to 1250.
        m_player = std::make_unique<CMechanoid>();
        m_player->InitConfig(g_MechConfigManager.FindName("CFG_SAMPLE_PLAYER"), false);
        m_player->m_Garbage.m_fMoney = 1000.0f;
        // The player's glider, its launchers loaded from the stock.
        m_glider = std::make_unique<CGliderObject>();
        m_glider->Init(CMatrix(1.0f), STypeKey(g_GliderManager.FindName("GL_SAMPLE")));
        // The player's glider is assigned the mechanoid with no world mech record behind it.
        m_glider->AssignMechanoid(nullptr, m_player.get(), true);
        g_player = m_player.get();
        g_ScriptGameCalls.playerMechanoid = [] { return g_player; };
        // Levels 2 to 5; MECH_C and MECH_D are merchants, MECH_D waits in the hall.
        int level = 1;
        // level starts at 1 and is pre-incremented, so MECH_A to MECH_D get levels 2, 3, 4 and 5.
        // Rows later expect MECH_C at 4.
        for (const char* id : {"MECH_A", "MECH_B", "MECH_C", "MECH_D"})
        {
            CMech* mech = g_pWorld->AddMech(id);
            std::strcpy(mech->m_szOrg, "ORG_SAMPLE");
            mech->m_nLevel = ++level;
        }
        // MECH_C and MECH_D are moved to ORG_MERCHANTS, and MECH_D is put inside SAMPLE_HALL.
        std::strcpy(g_pWorld->FindMech("MECH_C")->m_szOrg, "ORG_MERCHANTS");
        CMech* waiting = g_pWorld->FindMech("MECH_D");
        std::strcpy(waiting->m_szOrg, "ORG_MERCHANTS");
        waiting->m_bInBuilding = 1;
        std::strcpy(waiting->m_szBuilding, "SAMPLE_HALL");
        // This is set only after every step has succeeded. A failed ASSERT earlier leaves it
        // false, and TearDown then skips the world teardown.
        m_started = true;
    }
    void TearDown() override
    {
        // The teardown runs roughly in reverse of SetUp: player, glider, world, engine, database,
        // scene, and finally the working directory.
        if (m_started)
        {
            g_player = nullptr;
            m_glider.reset();
            g_pWorld->DoneWorld();
            g_MMEngine.Done();
            g_MMEngine.m_pfnMessageBox = nullptr;
            g_ResourceDB.Done();
            m_scene.reset();
            plat::SetCurrentDirectory(m_previous.c_str());
        }
        builtintest::CBuiltInTest::TearDown();
    }

    // One call of a built-in from a script and what it leaves.
    struct SRow
    {
        // A row's number and args go to Call. text chooses a text or number call. change, when
        // set, reads the world afterwards and must return expected.
        int number;
        bool text;
        std::vector<std::string> args;
        const char* result;                  // null: not looked at
        std::function<std::string()> change; // what the world shows afterwards
        std::string expected;
    };
    // Rows run in order, and each sees the world the rows before it left. The trace names the
    // built-in and its arguments, so a failure points at its row.
    void RunRows(std::span<const SRow> rows)
    {
        for (const SRow& c : rows)
        {
            std::string args;
            for (const std::string& a : c.args)
                args += a + " ";
            SCOPED_TRACE("built-in " + std::to_string(c.number) + " (" + args + ")");
            const std::string result = Call(c.number, c.text, c.args);
            if (c.result)
            {
                EXPECT_EQ(result, c.result);
            }
            if (c.change)
            {
                EXPECT_EQ(c.change(), c.expected);
            }
        }
    }

    // Casts the engine's organisation manager to COrgManager to reach FindByName, GetRelation,
    // SetRelation and m_Current.
    COrgManager& Orgs() { return *dynamic_cast<COrgManager*>(g_MMEngine.m_pOrgManager); }
    // Sums counts over every hold entry with the name, so goods spread over several entries add
    // up.
    int Units(const char* goods) const
    {
        int n = 0;
        for (const SItemRec& e : m_player->m_Garbage.m_Items)
            if (std::strcmp(e.m_szName, goods) == 0) n += e.m_nCount;
        return n;
    }
    // Counts living CTheThing objects whose type field matches, compared over the field's whole
    // fixed size.
    int CountThings(const char* type) const
    {
        int n = 0;
        for (CMMObject* o : g_ObjectList.m_Objects)
            if (auto* t = dynamic_cast<CTheThing*>(o);
                t && t->m_bAlive && std::strncmp(t->m_TypeRef, type, sizeof t->m_TypeRef) == 0)
                ++n;
        return n;
    }

    // "kind amount" of the first fungus holding the name, and "player's"
    // when only the player collects it; empty for none.
    std::string FungusEntry(const char* name) const
    {
        // Only each fungus's first content is compared. The answer has the form "0 1 player's".
        for (CMMObject* o : g_ObjectList.m_Objects)
            if (auto* t = dynamic_cast<CTheThing*>(o);
                t && std::strncmp(t->m_TypeRef, "TT_FUNGUS", sizeof t->m_TypeRef) == 0 && t->m_nContents > 0 &&
                std::strncmp(t->m_Contents[0].name, name, sizeof t->m_Contents[0].name) == 0)
                return std::to_string(t->m_Contents[0].kind) + " " + std::to_string(t->m_Contents[0].amount) +
                       (t->m_bPlayerOnly ? " player's" : "");
        return "";
    }

    std::unique_ptr<worldtest::CScene> m_scene;
    std::unique_ptr<CMechanoid> m_player;
    std::unique_ptr<CGliderObject> m_glider;
    std::string m_previous;
    bool m_started = false;
};

TEST_F(SampleBuiltIns, EachBuiltInChangesTheSampleWorld)
{
    // Money is cut to an int before printing, so 1250.0 reads "1250".
    auto money = [this] { return std::to_string(int(m_player->m_Garbage.m_fMoney)); };
    auto mech = [](const char* id) { return g_pWorld->FindMech(id); };
    auto object = [](const char* id) { return g_ObjectList.FindByGameId(id, 0); };
    auto owner = [](const char* building)
    {
        const SBuildingRecord* r = g_pWorld->FindBuilding(building);
        return r ? std::string(r->owner) : std::string("(no record)");
    };
    // The key index in one of the player's equipment configuration entries; the row that takes the
    // light gun expects -1 there.
    auto slot = [this](int entry) { return m_player->m_gEqp.m_Config[entry].m_Key.Index(); };
    auto relation = [this] {
        return Orgs().GetRelation(Orgs().FindByName("ORG_SAMPLE"), Orgs().FindByName("ORG_MERCHANTS"), false);
    };
    const std::int32_t hauler = g_GliderManager.FindName("GL_HAULER");
    ASSERT_GE(hauler, 0);
    // Describes a launcher as its missile name (or "none") and its ammunition cut to an int, such
    // as "MIS_ROCKET 20".
    auto launcher = [this](int gun)
    {
        const CGun& g = m_glider->m_Guns[gun];
        const char* name = g_MissileManager.GetName(g.m_iMissile);
        return std::string(name ? name : "none") + " " + std::to_string(int(g.m_fAmmo));
    };
    // MECH_B flies a glider of its own.
    CGliderObject other;
    // MECH_B's record is given a glider with its own mechanoid, so built-in 78 has a glider of
    // MECH_B to make the player's target.
    other.Init(CMatrix(1.0f), STypeKey(g_GliderManager.FindName("GL_SAMPLE")));
    CMechanoid otherMechanoid;
    otherMechanoid.InitConfig(g_MechConfigManager.FindName("CFG_SAMPLE_PLAYER"), false);
    other.AssignMechanoid(mech("MECH_B"), &otherMechanoid, false);
    auto target = [&] { return std::string(m_glider->m_pTarget == &other ? "MECH_B's glider" : "another"); };
    auto org = [](const char* name) { return g_pWorld->FindOrganization(name); };
    // The player's record, which keeps the copy of the player's mechanoid.
    auto* const savedMaker = g_pfnCreateWorldMechanoid;
    g_pfnCreateWorldMechanoid = []() -> IWorldMechanoid* { return new CKeptMechanoid; };
    // A local record stands as the player's mech. Its m_pBackup is where the configuration rows
    // keep and restore the mechanoid copy.
    CPlayerMech record;
    std::strcpy(record.m_szId, "PLAYER");
    std::strcpy(record.m_szOrg, "ORG_PLAYER");
    g_pWorld->SetPlayerMech(&record);
    // Reads "<slot> flying <glider>, kept <copy>", each named "hauler" or "other" by comparing its
    // key index with GL_HAULER's.
    auto gliders = [&]
    {
        auto named = [&](std::int32_t index) { return std::string(index == hauler ? "hauler" : "other"); };
        const auto* kept = static_cast<CKeptMechanoid*>(record.m_pBackup);
        return named(slot(CFG_GLIDER)) + " flying " + named(m_glider->m_Key.Index()) + ", kept " +
               (kept ? named(kept->m_Mechanoid.m_gEqp.m_Config[CFG_GLIDER].m_Key.Index()) : "none");
    };
    auto* stone = dynamic_cast<CStoneObject*>(object("FIRSTSTONE"));
    ASSERT_NE(stone, nullptr);
    // The position is taken before built-in 98 so stoneState can show the stone was re-initialised
    // without moving.
    const CVector stoneAt = stone->GetPosition();
    auto stoneState = [&]
    {
        // "own model" means the stone's instance now shows the model id of the stone's current
        // type.
        const bool ownModel = stone->GetInstance() && stone->GetInstance()->m_iModel == stone->GetModelId();
        return std::string(stone->m_TypeRef) + (ownModel ? " own model" : " old model") +
               ((stone->GetPosition() - stoneAt).LengthSq() == 0.0f ? " in place" : " moved");
    };

    const SRow cases[] = {
        // The player: money, cargo, equipment.
        {7, true, {"1", "250"}, nullptr, money, "1250"},
        {6, true, {"TOV_FOOD", "3"}, nullptr, [&] { return std::to_string(Units("TOV_FOOD")); }, "3"},
        {21, false, {"TOV_FOOD"}, "3", nullptr, ""},
        {22, true, {"TOV_FOOD", "2"}, nullptr, [&] { return std::to_string(Units("TOV_FOOD")); }, "1"},
        {63, true, {"1"}, "GL_SAMPLE", nullptr, ""},
        {63, true, {"8"}, "GUN_BLASTER", nullptr, ""},
        {21, false, {"GUN_BLASTER"}, "1", nullptr, ""},
        {64,
         true,
         {"1", "GL_HAULER"},
         nullptr,
         [&] { return std::to_string(slot(CFG_GLIDER) == hauler); },
         "1"},
        {65, true, {"8"}, nullptr, [&] { return std::to_string(slot(CFG_LIGHTGUN)); }, "-1"},
        {21, false, {"GUN_BLASTER"}, "0", nullptr, ""},
        // A device of the fitting a script gives works at once; goods given
        // after it leave a switched device as it was.
        {64,
         true,
         {"10", "MECH_LIGHT"},
         nullptr,
         [&]
         {
             // The accumulator is read before the booster is switched. The switch sets up the next
             // row, where goods given afterwards must leave the booster on.
             const bool on = m_player->IsOn(EQP_ACCUMULATOR);
             m_player->SetDeviceOn(EQP_BOOSTER, true); // switched on by the pilot
             return std::to_string(on);
         },
         "1"},
        {6, true, {"TOV_FOOD", "1"}, nullptr, [&] { return std::to_string(m_player->IsOn(EQP_BOOSTER)); }, "1"},
        {64,
         true,
         {"10", "CFG_SAMPLE_PLAYER"},
         nullptr,
         [&] { return std::to_string(slot(CFG_GLIDER) == hauler); },
         "0"},
        {62, true, {}, nullptr, [&] { return std::to_string(m_player->IsDamaged()); }, "0"},
        // Rockets were loaded from the stock; bombs given load the bomb gun.
        {6,
         true,
         {"MIS_BOMB", "4"},
         nullptr,
         [&] { return launcher(2) + ", " + launcher(3); },
         "MIS_ROCKET 20, MIS_BOMB 4"},
        {74, false, {"GUN_BLASTER"}, "1200", nullptr, ""},
        {74, false, {"GL_SAMPLE"}, "10000", nullptr, ""},
        {74, false, {"REACTOR_GLIDER"}, "1500", nullptr, ""},
        {74, false, {"TOV_FOOD"}, "40", nullptr, ""},
        {74, false, {"NOTHING"}, "0", nullptr, ""},
        // A copy kept while the configuration is fitted, and restored.
        {64, true, {"1", "GL_HAULER"}, nullptr, gliders, "hauler flying hauler, kept none"},
        {100, true, {"CFG_SAMPLE_PLAYER"}, nullptr, gliders, "other flying other, kept hauler"},
        {101, true, {}, nullptr, gliders, "hauler flying hauler, kept hauler"},
        {100, true, {"CFG_NONE"}, nullptr, gliders, "hauler flying hauler, kept hauler"},
        // Goods types.
        {29, false, {"TOV_FOOD"}, "40", nullptr, ""},
        {88, false, {"TOV_ORE"}, "2", nullptr, ""},
        {29, false, {"TOV_NONE"}, "999", nullptr, ""},
        // Objects of the location.
        {79,
         true,
         {"SAMPLE_TOWER", "0"},
         nullptr,
         [&] { return std::to_string(dynamic_cast<CTowerObject*>(object("SAMPLE_TOWER"))->IsActive()); },
         "0"},
        {13,
         true,
         {"SAMPLE_CRATE", "TOV_ORE", "4"},
         nullptr,
         [&]
         {
             // The contents entry that built-in 13 added is the last one, expected as TOV_ORE,
             // kind 0, amount 4.
             auto* crate = dynamic_cast<CTheThing*>(object("SAMPLE_CRATE"));
             const SThingContent& c = crate->m_Contents[crate->m_nContents - 1];
             return std::string(c.name) + " " + std::to_string(c.kind) + " " + std::to_string(c.amount);
         },
         "TOV_ORE 0 4"},
        {97, true, {"TOV_FOOD", "3"}, nullptr, [&] { return std::to_string(CountThings("TT_FUNGUS")); }, "3"},
        // A fungus holds its one unit as plain goods, whatever the name.
        {97, true, {"TOV_FOOD", "1"}, nullptr, [&] { return FungusEntry("TOV_FOOD"); }, "0 1 player's"},
        {97, true, {"NO_SUCH_GOODS", "1"}, nullptr, [&] { return FungusEntry("NO_SUCH_GOODS"); }, "0 1 player's"},
        {10,
         true,
         {"NEW_CRATE", "CONT_SMALL", "GATE"},
         nullptr,
         [&]
         {
             // Only x and y are compared with the road node GATE, so a crate at another height
             // still counts as at the gate.
             CMMObject* crate = object("NEW_CRATE");
             const CVector at = crate->GetPosition();
             CVector gate;
             // FindNode's return is not checked; the comparison below relies on the sample having
             // GATE.
             g_RoadManager.FindNode("GATE", &gate);
             return std::to_string(crate->m_nType) +
                    (at.x == gate.x && at.y == gate.y ? " at the gate" : " elsewhere") +
                    (dynamic_cast<CTheThing*>(crate)->m_bPlayerOnly ? ", the player's" : "");
         },
         "21 at the gate, the player's"},
        // Building types: "TYPE", "SUBTYPE"; only the halls can have an owner.
        {56, false, {"SAMPLE_HALL"}, "1", nullptr, ""},
        {56, false, {"STATION_NORTH"}, "13", nullptr, ""},
        {91, false, {"STATION_NORTH"}, "2", nullptr, ""},
        {56, false, {"NO_BUILDING"}, "999", nullptr, ""},
        {91, false, {"SAMPLE_CRATE"}, "999", nullptr, ""},
        {23, true, {"SAMPLE_HALL"}, "SAMPLE_DEPOT", nullptr, ""},
        {23, true, {"SAMPLE_DEPOT"}, "SAMPLE_HALL", nullptr, ""},
        {98, true, {"FIRSTSTONE", "STONE_BIG"}, nullptr, stoneState, "STONE_BIG own model in place"},
        {98,
         true,
         {"STATION_SOUTH", "TUNNEL_SAMPLE"},
         nullptr,
         [&] { return std::string(dynamic_cast<CBuildingObject*>(object("STATION_SOUTH"))->m_szTypeName); },
         "TUNNEL_SAMPLE"},
        {11,
         true,
         {"SAMPLE_CRATE"},
         nullptr,
         [&] { return std::to_string(object("SAMPLE_CRATE")->m_bAlive); },
         "0"},
        {102,
         true,
         {"ORG_MERCHANTS", "SAMPLE_HALL"},
         nullptr,
         [&] { return owner("SAMPLE_HALL"); },
         "ORG_MERCHANTS"},
        {17, true, {"SAMPLE_HALL"}, "ORG_MERCHANTS", nullptr, ""},
        {17, true, {"NO_BUILDING"}, "", nullptr, ""},
        // Mechs.
        {36, true, {"MECH_A"}, "ORG_SAMPLE", nullptr, ""},
        {36, true, {"NOBODY"}, "", nullptr, ""},
        {81,
         true,
         {"MECH_B", "5"},
         nullptr,
         [&] { return std::to_string(mech("MECH_B")->m_nGeneration); },
         "5"},
        // MECH_B is generation 5: MECH_C of the merchants is the only one to win over.
        {30, true, {"ORG_SAMPLE"}, "MECH_C", nullptr, ""},
        {45,
         true,
         {"MECH_A", "ORG_MERCHANTS"},
         nullptr,
         [&] { return std::string(mech("MECH_A")->m_szOrg); },
         "ORG_MERCHANTS"},
        {76,
         true,
         {"MECH_B", "Boris"},
         nullptr,
         [&] { return std::string(mech("MECH_B")->m_szName); },
         "Boris"},
        {78, true, {"MECH_B"}, nullptr, target, "MECH_B's glider"},
        {31, false, {"MECH_B"}, "0", nullptr, ""},
        {31, false, {"NOBODY"}, "999", nullptr, ""},
        {14, false, {"ORG_MERCHANTS"}, "0", nullptr, ""},
        {39, false, {"MECH_C"}, "4", nullptr, ""},
        {39, false, {"NOBODY"}, "999", nullptr, ""},
        // The merchants' power is nil: MECH_C has no mechanoid, MECH_D only
        // waits in the hall, in no garrison.
        {15, false, {"ORG_MERCHANTS"}, "0", nullptr, ""},
        {93, false, {"SAMPLE_HALL", "ORG_MERCHANTS"}, "1", nullptr, ""},
        {93, false, {"SAMPLE_HALL", "ORG_SAMPLE"}, "0", nullptr, ""},
        {15, false, {"ORG_NONE"}, "0", nullptr, ""},
        {14, false, {"ORG_NONE"}, "1", nullptr, ""},
        // Organisations.
        {68,
         true,
         {"ORG_SAMPLE", "ORG_MERCHANTS", "5"},
         nullptr,
         [&] { return std::to_string(int(relation() * 10.0f + 0.5f)); },
         "5"},
        {57, false, {"ORG_SAMPLE", "ORG_MERCHANTS"}, "5", nullptr, ""},
        {57, false, {"ORG_SAMPLE", "ORG_NONE"}, "0", nullptr, ""},
        {82,
         true,
         {"ORG_SAMPLE", "MECH_B"},
         nullptr,
         [&] { return std::string(org("ORG_SAMPLE")->GetLeaderId()); },
         "MECH_B"},
        {82,
         true,
         {"ORG_SAMPLE", ""},
         nullptr,
         [&] { return std::string(org("ORG_SAMPLE")->GetLeaderId()); },
         ""},
        {99,
         true,
         {"ORG_SAMPLE", "7", "0"},
         nullptr,
         [&] { return std::to_string(int(org("ORG_SAMPLE")->GetStatValue())); },
         "7"},
        {99,
         true,
         {"ORG_SAMPLE", "5", "01"},
         nullptr,
         [&] { return std::to_string(int(org("ORG_SAMPLE")->GetStatValue())); },
         "12"},
        {99,
         true,
         {"ORG_SAMPLE", "-2", "1"},
         nullptr,
         [&] { return std::to_string(int(org("ORG_SAMPLE")->GetStatValue())); },
         "-2"},
    };
    RunRows(cases);
    // A goods type the hall holds less than a unit of, among those the
    // trade draws (sold by a building that is no depot): the depot's ore once
    // the hall has none; the goods table's other rows, which nobody sells,
    // never.
    g_pTrade->FindBuilding("SAMPLE_HALL")->FindGood("TOV_ORE")->m_fStock = 0.0f;
    // With the hall's ore stock set to 0, built-in 28 names TOV_ORE.
    EXPECT_EQ(Call(28, true, {"SAMPLE_HALL"}), "TOV_ORE");
    // Built-in 34 answers the loaded location's name.
    EXPECT_EQ(Call(34, true, {}), std::string(g_pWorld->m_szLocationName));
    // other and record are locals of this test, so the pointers that MECH_B, the glider's target
    // and the world hold to them are cleared before they are destroyed.
    mech("MECH_B")->m_pObject = nullptr;
    m_glider->m_pTarget = nullptr;
    g_pWorld->SetPlayerMech(nullptr);
    g_pfnCreateWorldMechanoid = savedMaker;

    // The log must hold exactly two lines, one for each row above whose name found nothing.
    const std::string log = Log();
    // The two names that found nothing, and nothing else.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("GETCLANRELATION Organization: 'ORG_NONE' not found"), std::string::npos) << log;
    EXPECT_NE(log.find("SCRIPT:INSTALLEQUIPLAYER config CFG_NONE not found"), std::string::npos) << log;
}

TEST_F(SampleBuiltIns, TheLocationsGroupsThroughScripts)
{
    // The group maker is registered before the location's groups are made. The sample yields two
    // groups, GUARD1 and PATROL1.
    RegisterGroupMaker();
    ASSERT_EQ(CreateLocationGroups(), 2);
    CMechGroup2* guard = g_MechGroupList2.FindGroup("GUARD1");
    CMechGroup2* patrol = g_MechGroupList2.FindGroup("PATROL1");
    ASSERT_TRUE(guard && patrol && g_pPlayerGroup);
    ASSERT_EQ(guard->GetMemberCount(), 2);
    // Member ids are read at run time, so the rows name mechs as the sample placed them.
    const std::string g0 = guard->GetMember(0)->m_szId, g1 = guard->GetMember(1)->m_szId;
    const std::string p0 = patrol->GetMember(0)->m_szId;
    // MECH_A joins the player's group for the built-in 72 rows and leaves it again at the end.
    CMech* follower = g_pWorld->FindMech("MECH_A"); // ORG_SAMPLE
    ASSERT_TRUE(g_pPlayerGroup->AddMech(follower));
    const std::int32_t hall = g_RoadManager.FindRoadNode("SAMPLE_HALL");
    ASSERT_GE(hall, 0);
    // The group count before the rows, so the built-in 58 row can show it added one group.
    const int groups = g_MechGroupList2.GetCount();

    // The relation is scaled by ten and rounded to the nearest whole number, so 0.5 reads "5".
    auto relation = [&]
    { return std::to_string(int(guard->GetGroupAI()->GetRelation(patrol) * 10.0f + 0.5f)); };
    auto visibility = [&]
    { return std::to_string(guard->m_bShown) + " " + std::to_string(guard->m_nHidden); };
    const CVector hallAt = g_RoadManager.m_Nodes[std::size_t(hall)].position;
    auto guarding = [&]
    {
        // Checks whether the route starts at the hall's node and how many of its nodes lie within
        // 5000 of the hall. "moving" needs MODE_MOVE with no stop at the end.
        const CGroupAI& ai = *guard->GetGroupAI();
        const auto inside = std::count_if(
            ai.m_Route.begin(), ai.m_Route.end(),
            [&](std::int32_t n)
            { return (g_RoadManager.m_Nodes[std::size_t(n)].position - hallAt).Length() < 5000.0f; });
        return std::string(!ai.m_Route.empty() && ai.m_Route[0] == hall ? "from the hall, " : "elsewhere, ") +
               std::to_string(ai.m_Route.size()) + " nodes, " + std::to_string(inside) + " within 5000" +
               (ai.m_nMode == CGroupAI::MODE_MOVE && !ai.m_bStopAtEnd ? ", moving" : ", stopping");
    };
    const SRow cases[] = {
        {61, false, {g0}, "2", nullptr, ""},
        {71, false, {"GUARD1"}, "0", nullptr, ""},
        {71, false, {"NO_GROUP"}, "1", nullptr, ""},
        {69, true, {g0, p0, "5", "1"}, nullptr, relation, "5"},
        {103, false, {g0, p0}, "5", nullptr, ""},
        {44, true, {g0, "1"}, nullptr, [&] { return std::to_string(guard->GetGroupAI()->m_bAssigned); }, "1"},
        {44, true, {g0, "0"}, nullptr, [&] { return std::to_string(guard->GetGroupAI()->m_bAssigned); }, "0"},
        {59,
         true,
         {g0, "SAMPLE_HALL"},
         nullptr,
         [&]
         {
             // After built-in 59, the guard's route ends at the hall's node.
             const std::vector<std::int32_t>& route = guard->GetGroupAI()->m_Route;
             return std::string(!route.empty() && route.back() == hall ? "to the hall" : "elsewhere");
         },
         "to the hall"},
        {60, true, {g0, "1"}, nullptr, visibility, "0 1"},
        {60, true, {g0, "0"}, nullptr, visibility, "1 0"},
        {77,
         true,
         {"GUARD1", "SAMPLE_HALL"},
         nullptr,
         guarding,
         "from the hall, 10 nodes, 10 within 5000, moving"},
        {72, false, {""}, "1", nullptr, ""},
        {72, false, {"ORG_SAMPLE"}, "1", nullptr, ""},
        {72, false, {"ORG_MERCHANTS"}, "0", nullptr, ""},
        {45,
         true,
         {p0, "ORG_MERCHANTS"},
         nullptr,
         [&] { return std::string(patrol->m_szOrg) + (patrol->m_pOrg ? " (known)" : ""); },
         "ORG_MERCHANTS (known)"},
        {43,
         true,
         {g1},
         nullptr,
         [&]
         {
             // Built-in 43 leaves one member in GUARD1. The deleted mech's record is still found
             // but is no longer alive and belongs to no group.
             const CMech* gone = g_pWorld->FindMech(g1.c_str());
             return std::to_string(guard->GetMemberCount()) + " " + std::to_string(gone->m_bAlive) +
                    (gone->m_pGroup ? " grouped" : "");
         },
         "1 0"},
        {61, false, {g0}, "1", nullptr, ""},
        {58,
         true,
         {"GUARD1", "", "0"},
         nullptr,
         [&] { return std::to_string(g_MechGroupList2.GetCount() - groups); },
         "1"},
        {42,
         true,
         {"LONER", "SAMPLE_HALL", "MECH_PATROL"},
         nullptr,
         [&]
         {
             // Built-in 42 made LONER. The check is that it has a group of its own named LONER in
             // ORG_FREE with one member, placed at the start point and fitted with a mechanoid.
             const CMech* loner = g_pWorld->FindMech("LONER");
             const CMechGroup2* own = loner ? GetMechGroup(loner) : nullptr;
             if (!own) return std::string("no group");
             // A system point of the name comes before the road node: the
             // sample's start point named after the hall.
             const CSysObject* start = g_ObjectList.FindSysObject("SAMPLE_HALL", 0);
             if (!start) return std::string("no start point");
             // The position must equal the start point exactly; any offset reads "elsewhere".
             const CVector d = own->m_vCentre - start->m_Frame.m_vPosition;
             return std::string(own->m_szName) + " " + own->m_szOrg + " " +
                    std::to_string(own->GetMemberCount()) +
                    (d.LengthSq() == 0.0f ? " at the hall's start point" : " elsewhere") +
                    (loner->m_pMechanoid ? " fitted" : "");
         },
         "LONER ORG_FREE 1 at the hall's start point fitted"},
        {61, false, {"LONER"}, "1", nullptr, ""},
    };
    RunRows(cases);
    EXPECT_EQ(Log(), "");

    // The guards move in their zone from a node to a linked node of it: a
    // road guard, a hunter, reaches its post and holds it.
    CGroupAI& guardAI = *guard->GetGroupAI();
    // Only real moves are counted. GetNextRoadItem may keep the current node, as a guard holding
    // its post does, and that step is skipped.
    int steps = 0;
    for (int i = 0; i < 20; ++i)
    {
        const std::int32_t from = guardAI.m_nCurrentRoad;
        guardAI.GetNextRoadItem();
        const std::int32_t to = guardAI.m_nCurrentRoad;
        if (to == from) continue;
        ++steps;
        const CRoadManager::SNode& node = g_RoadManager.m_Nodes[std::size_t(from)];
        // Each move must follow a link of the node it left and land on a node of the route.
        EXPECT_NE(std::find(node.links, node.links + node.linkCount, to), node.links + node.linkCount)
            << from << " -> " << to;
        EXPECT_TRUE(guardAI.IsOnRoute(to)) << to;
    }
    // Over 20 steps, at least one move must happen.
    EXPECT_GE(steps, 1);

    const struct
    {
        int number;
        bool text;
        std::vector<std::string> args;
        const char* line;
    } missing[] = {
        {44, true, {"NOBODY", "1"}, "AssignGliderToPlayer mech 'NOBODY'not found"},
        {42,
         true,
         {"LONER2", "SAMPLE_HALL", "CFG_NONE"},
         "SCRIPT:CREATEMECH glider config 'CFG_NONE' not found"},
        {42, true, {"LONER2", "NOWHERE", "MECH_PATROL"}, "SCRIPT:CREATEMECH pointer not found NOWHERE"},
        {42, true, {"LONER", "SAMPLE_HALL", "MECH_PATROL"}, "SCRIPT:CREATEMECH mech 'LONER' exists already"},
        {43, true, {"NOBODY"}, "DeleteMech mech 'NOBODY'not found"},
        {58, true, {"NO_DESC", "", "0"}, "SCRIPT_CREATEGROUP group 'NO_DESC' not found"},
        {59, true, {"NOBODY", "GATE"}, "SCRIPT:GLIDERGO Mech 'NOBODY' not found"},
        {59, true, {g0, "NO_ROAD"}, "SCRIPT:GLIDERGO Road 'NO_ROAD' not found"},
        {61, false, {"NOBODY"}, "SCRIPT:GETGROUPCOUNT Mech 'NOBODY' not found"},
        {69, true, {g0, "NOBODY", "5", "1"}, "SCRIPT:GLIDERINVIS Mech 'NOBODY' not found"},
        {103, false, {"NOBODY", g0}, "SCRIPT:GLIDERINVIS Mech 'NOBODY' not found"},
        {60, true, {"NOBODY", "1"}, "SCRIPT:GLIDERINVIS Mech 'NOBODY' not found"},
        {60, true, {"MECH_C", "1"}, "SCRIPT:GLIDERINVIS Mech 'MECH_C' not found"}, // in no group
        {77, true, {"NO_GROUP", "GATE"}, "SCRIPT:SETMECHGUARD mech group 'NO_GROUP' not found."},
        {77,
         true,
         {"GUARD1", "NO_ROAD"},
         "SCRIPT:SETMECHGUARD road 'NO_ROAD' not found: group 'GUARD1' not sent"},
    };
    // The route is copied before the failing calls. Afterwards the route and the relation are
    // unchanged and LONER2 does not exist.
    const std::vector<std::int32_t> guarded = guard->GetGroupAI()->m_Route;
    for (const auto& c : missing)
    {
        Call(c.number, c.text, c.args);
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    EXPECT_EQ(relation(), "5");
    EXPECT_EQ(guard->GetGroupAI()->m_Route, guarded);
    EXPECT_EQ(g_pWorld->FindMech("LONER2"), nullptr);

    // The player group, the group list and the three group hooks are cleared so later tests start
    // without them.
    g_pPlayerGroup->RemoveMech(follower);
    g_MechGroupList2.Clear();
    g_pfnCreateGroup = nullptr;
    g_pfnRunGroups = nullptr;
    g_pfnMechKilled = nullptr;
}

// The game's event sink, recording the script events the world raises.
class CRecordingSink : public IMMAppEvent
{
public:
    // Each event is recorded as "object event argument" joined by spaces. An empty argument leaves
    // a trailing space, as in "ORG_SAMPLE OnClanDeath ".
    void OnScriptEvent(const char* object, const char* event, const char argument[32]) override
    {
        m_Events.push_back(std::string(object) + " " + event + " " + argument);
    }
    std::vector<std::string> m_Events;
};

TEST_F(SampleBuiltIns, NamesPointsAndConvictionAttempts)
{
    // For built-in 54, "GATE_*" finds the system point GATE_EAST and "ROAD5*" finds the road node
    // ROAD5; a pattern that matches nothing gives "".
    EXPECT_EQ(Call(54, true, {"GATE_*"}), "GATE_EAST"); // a system point
    EXPECT_EQ(Call(54, true, {"ROAD5*"}), "ROAD5");     // a road node
    EXPECT_EQ(Call(54, true, {"NOWHERE*"}), "");
    // Built-in 40 must give a non-empty name that no mech has yet.
    const std::string name = Call(40, true, {});
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(g_pWorld->FindMech(name.c_str()), nullptr);

    // Every mech that may change sides and is not the merchants' own is
    // offered to them: MECH_A only (MECH_B is a leader, MECH_D waits in the hall).
    g_pWorld->FindMech("MECH_B")->m_nGeneration = 5;
    CRecordingSink sink;
    // The sink is installed only around the call and reset to null, so nothing reaches the local
    // after the test.
    g_pAppEvent = &sink;
    Call(92, true, {"", "ORG_MERCHANTS"});
    g_pAppEvent = nullptr;
    EXPECT_EQ(sink.m_Events, std::vector<std::string>{"MECH_A OnTryConvict ORG_MERCHANTS"});
    EXPECT_EQ(Log(), "");
}

// A dying clan hands its members over one by one, each conviction running
// the scripts; one of them makes a new mech, which moves the world's list
// of mechs while the clan's members are still being handed over.
TEST_F(SampleBuiltIns, AScriptMakingAMechWhileTheClanDiesLeavesTheHandOverWhole)
{
    RegisterGroupMaker();
    // On the first OnTryConvict, the sink makes a mech through a script. std::exchange clears make
    // before calling it, so events raised during that call make no second mech.
    struct SMakingSink : CRecordingSink
    {
        std::function<void()> make;
        void OnScriptEvent(const char* object, const char* event, const char argument[32]) override
        {
            CRecordingSink::OnScriptEvent(object, event, argument);
            if (make && std::strcmp(event, "OnTryConvict") == 0) std::exchange(make, nullptr)();
        }
    } sink;
    sink.make = [&] { Call(42, true, {"NEWCOMER", "SAMPLE_HALL", "MECH_PATROL"}); };
    auto* clan = dynamic_cast<COrganization*>(g_pWorld->FindOrganization("ORG_SAMPLE"));
    ASSERT_NE(clan, nullptr);
    // The clan is made mortal so that Run can end it.
    clan->m_Clan.m_bImmortal = 0;
    // The list full: the new mech must move it.
    g_pWorld->m_Mechs.shrink_to_fit();
    g_pAppEvent = &sink;
    // After the run, the death timer is expected at -1, NEWCOMER exists, and the events are both
    // convictions to ORG_FREE followed by the clan's death.
    clan->Run(120.0f);
    g_pAppEvent = nullptr;
    EXPECT_EQ(clan->m_fDeathTimer, -1.0f);
    EXPECT_NE(g_pWorld->FindMech("NEWCOMER"), nullptr);
    EXPECT_EQ(sink.m_Events, (std::vector<std::string>{"MECH_A OnTryConvict ORG_FREE", "MECH_B OnTryConvict ORG_FREE",
                                                        "ORG_SAMPLE OnClanDeath "}));
    g_MechGroupList2.Clear();
    g_pfnCreateGroup = nullptr;
    g_pfnRunGroups = nullptr;
    g_pfnMechKilled = nullptr;
}

TEST_F(SampleBuiltIns, TheSampleHallsFinaleEndsTheGame)
{
    // The base directory becomes the sample folder so the sample_hall script is found there. SetUp
    // would have skipped already if the variable were unset.
    m_manager->SetBaseDirectory((std::string(std::getenv("TARVOX_SAMPLE_DIR")) + "\\").c_str());
    // The relation is set to -0.3, and the finale procedure returns it scaled by ten as "-3".
    Orgs().SetRelation(Orgs().FindByName("ORG_SAMPLE"), Orgs().FindByName("ORG_MERCHANTS"), -0.3f, true,
                       false);
    builtintest::g_seam.clear();
    const char* relation = m_manager->RunScriptProc("sample_hall", "OnSampleFinale", "WORLD", false, nullptr);
    EXPECT_STREQ(relation, "-3");
    EXPECT_EQ(builtintest::g_seam, (std::vector<std::string>{"video Data\\Video\\logo3.bik", "end 10"}));
    EXPECT_EQ(Log(), "");
}

TEST_F(SampleBuiltIns, DamageReachesAMechsGliderAndKillsTheMech)
{
    CGliderObject glider;
    glider.Init(CMatrix(1.0f), STypeKey(g_GliderManager.FindName("GL_SAMPLE")));
    CMechanoid mechanoid;
    mechanoid.InitConfig(g_MechConfigManager.FindName("CFG_SAMPLE_PLAYER"), false);
    CMech* mech = g_pWorld->FindMech("MECH_B");
    glider.AssignMechanoid(mech, &mechanoid, false);
    // Shield plus armour at index 1 before any damage is the baseline for "less than whole".
    const float whole = mechanoid.GetShield(1) + mechanoid.GetArmor(1);

    // Damage of 5.5 lowers shield and armour but leaves the mech alive. 10000000 kills the
    // mechanoid and marks MECH_B dead.
    Call(80, true, {"MECH_B", "5.5"});
    EXPECT_LT(mechanoid.GetShield(1) + mechanoid.GetArmor(1), whole);
    EXPECT_EQ(mech->m_bDead, 0);
    Call(80, true, {"MECH_B", "10000000"});
    EXPECT_TRUE(mechanoid.IsKilled());
    EXPECT_EQ(mech->m_bDead, 1);
    Call(80, true, {"NOBODY", "1"});
    EXPECT_TRUE(Logged("SCRIPT:DAMAGEGLIDER mech 'NOBODY' not found"));
    // The glider is local, so MECH_B's pointer to it is cleared before it is destroyed.
    mech->m_pObject = nullptr;
}

// Ground at height 7 whose first probes lie over a lake at 3; false
// everywhere (off the map) when it has no ground.
class CLakeShore : public IWorldTerrain
{
public:
    // Height is always 7; the answer is true only while m_bGround is set.
    bool GetHeight(const CVector&, float* height) override
    {
        *height = 7.0f;
        return m_bGround;
    }
    // Probes are counted from 1, and the first m_nWet of them report water at height 3. With
    // m_nWet 4, probes 1 to 4 are wet and probe 5 is dry.
    bool GetHeightOverWater(const CVector& point, float* height, bool* overWater) override
    {
        ++m_nProbes;
        *overWater = m_nProbes <= m_nWet;
        // GetHeight is used only to fill the height; its return is not used here.
        GetHeight(point, height);
        if (*overWater) *height = 3.0f;
        return m_bGround;
    }
    float GetRoughHeight(const CVector&, bool) override { return 7.0f; }
    bool GetTriangleNormal(const CVector&, CVector*) override { return false; }
    float GetUpperLimit() override { return 0.0f; }

    int m_nWet = 0;
    int m_nProbes = 0;
    bool m_bGround = true;
};

// Each row readies the world, calls one built-in and reads what it left:
// an organisation's members and power, a mech's mechanoid hit where no
// glider of it flies, the weight a given load puts on the player's glider,
// the goods a hall lacks, and where fungus grows by a lake.
TEST_F(SampleBuiltIns, ClansMechanoidsLoadsAndFungusAsTheWorldHasThem)
{
    auto mech = [](const char* id) { return g_pWorld->FindMech(id); };
    // MECH_A's mechanoid waits out of sight: its record keeps it, no glider flies.
    auto* kept = new CWorldMechanoid;
    kept->InitConfig("CFG_SAMPLE_PLAYER");
    mech("MECH_A")->m_pMechanoid = kept;
    // hit refers to the mechanoid inside the kept record, which is what built-in 80 must damage
    // when no glider flies.
    CMechanoid& hit = kept->m_Mechanoid;
    const float whole = hit.GetShield(1) + hit.GetArmor(1);
    auto wounds = [&]
    {
        const float left = hit.GetShield(1) + hit.GetArmor(1);
        return std::string(hit.IsKilled() ? "killed" : left < whole ? "hit" : "whole") +
               (mech("MECH_A")->m_bDead ? ", dead" : ", alive");
    };
    // The weight before any load. "as its hold" needs the glider's mass to equal the larger of the
    // hold's weight and 1.
    const float emptyWeight = m_player->GetSumWeight();
    auto load = [&]
    {
        return std::string(m_player->GetSumWeight() > emptyWeight ? "heavier" : "as heavy") +
               (m_glider->m_fMass == std::max(m_player->GetSumWeight(), 1.0f) ? ", as its hold" : ", stale");
    };
    // The hall holds some of every goods type but TOV_ORE, which the depot
    // sells: less than a unit of each, yet an amount of 1 or more.
    SExBuildingTrade* hall = g_pTrade->FindBuilding("SAMPLE_HALL");
    ASSERT_NE(hall, nullptr);
    // Replaces the hall's goods with one entry for each goods type at a unit mass of 50: TOV_ORE
    // holds 0.5, every other type holds 30.
    auto stockHall = [&]
    {
        hall->m_Goods.clear();
        for (std::int32_t i = 0; i < g_GoodsManager.GetCount(); ++i)
        {
            STradeGood good;
            std::snprintf(good.m_szName, sizeof good.m_szName, "%s", g_GoodsManager.GetName(i));
            good.m_fUnitMass = 50.0f;
            good.m_fStock = std::strcmp(good.m_szName, "TOV_ORE") == 0 ? 0.5f : 30.0f;
            hall->m_Goods.push_back(good);
        }
    };
    CLakeShore shore;
    IWorldTerrain* const savedTerrain = g_pWorldTerrain;
    // The lake shore replaces the world's terrain for the fungus rows and is put back after the
    // loop.
    g_pWorldTerrain = &shore;
    std::vector<const CMMObject*> fungi;
    // Returns a ready step that sets the shore's wetness and ground, resets its probe count, and
    // notes every existing object so grown can find the new one.
    auto shoreAt = [&](int wet, bool ground)
    {
        return [&, wet, ground]
        {
            shore.m_nWet = wet;
            shore.m_nProbes = 0;
            shore.m_bGround = ground;
            fungi.clear();
            for (CMMObject* o : g_ObjectList.m_Objects)
                fungi.push_back(o);
        };
    };
    // Where the new fungus lies, and how often the ground was asked.
    auto grown = [&]
    {
        // The first object missing from the snapshot is taken as the new fungus. It is reported at
        // a road node or at its height cut to an int.
        for (CMMObject* o : g_ObjectList.m_Objects)
            if (std::find(fungi.begin(), fungi.end(), o) == fungi.end())
            {
                const CVector at = o->GetPosition();
                const bool atNode = std::any_of(g_RoadManager.m_Nodes.begin(), g_RoadManager.m_Nodes.end(),
                                                [&](const CRoadManager::SNode& n)
                                                { return (n.position - at).LengthSq() == 0.0f; });
                return std::to_string(shore.m_nProbes) + " probes, " +
                       (atNode ? "at a node" : "at height " + std::to_string(int(at.z)));
            }
        return std::string("none");
    };

    const struct
    {
        std::function<void()> ready;
        int number;
        bool text;
        std::vector<std::string> args;
        const char* result; // null: not looked at
        std::function<std::string()> change;
        std::string expected;
    } cases[] = {
        // Killed members waiting to come back are members still.
        {[&] { mech("MECH_A")->m_bDead = mech("MECH_B")->m_bDead = 1; },
         14, false, {"ORG_SAMPLE"}, "0", nullptr, ""},
        // The merchants' two go over: no member left.
        {[&]
         {
             // With MECH_C and MECH_D moved to ORG_SAMPLE, the merchants have no member left, and
             // built-in 14 answers 1.
             std::strcpy(mech("MECH_C")->m_szOrg, "ORG_SAMPLE");
             std::strcpy(mech("MECH_D")->m_szOrg, "ORG_SAMPLE");
         },
         14, false, {"ORG_MERCHANTS"}, "1", nullptr, ""},
        {nullptr, 14, false, {"ORG_NONE"}, "1", nullptr, ""},
        // The clan's power: MECH_A's level 2 with its mechanoid, MECH_B's 3
        // twenty times as a leader in the garrison; MECH_C has no
        // mechanoid, MECH_D (level 5) only waits in the hall.
        {[&]
         {
             // Both are revived, and MECH_B is made generation 5 and put in the garrison. Power is
             // then MECH_A's 2 plus MECH_B's 3 times 20, giving 62.
             mech("MECH_A")->m_bDead = mech("MECH_B")->m_bDead = 0;
             mech("MECH_B")->m_nGeneration = 5;
             mech("MECH_B")->m_bInCluster = 1;
         },
         15, false, {"ORG_SAMPLE"}, "62", nullptr, ""},
        {nullptr, 15, false, {"ORG_NONE"}, "0", nullptr, ""},
        {nullptr, 80, true, {"MECH_A", "5.5"}, nullptr, wounds, "hit, alive"},
        {nullptr, 80, true, {"MECH_A", "10000000"}, nullptr, wounds, "killed, dead"},
        {nullptr, 6, true, {"TOV_ORE", "5"}, nullptr, load, "heavier, as its hold"},
        // The amount held, not the units it makes, decides; asked thrice.
        {stockHall, 28, true, {"SAMPLE_HALL"}, "TOV_ORE", nullptr, ""},
        {nullptr, 28, true, {"SAMPLE_HALL"}, "TOV_ORE", nullptr, ""},
        {nullptr, 28, true, {"SAMPLE_HALL"}, "TOV_ORE", nullptr, ""},
        // Fungus grows on dry ground, asked for again over the lake; after
        // five wet spots it floats on the surface; off the map, at a node.
        {shoreAt(0, true), 97, true, {"TOV_FOOD", "1"}, nullptr, grown, "1 probes, at height 7"},
        {shoreAt(4, true), 97, true, {"TOV_FOOD", "1"}, nullptr, grown, "5 probes, at height 7"},
        {shoreAt(9, true), 97, true, {"TOV_FOOD", "1"}, nullptr, grown, "5 probes, at height 3"},
        {shoreAt(0, false), 97, true, {"TOV_FOOD", "1"}, nullptr, grown, "5 probes, at a node"},
    };
    for (const auto& c : cases)
    {
        std::string args;
        for (const std::string& a : c.args)
            args += a + " ";
        SCOPED_TRACE("built-in " + std::to_string(c.number) + " (" + args + ")");
        // The ready step runs before the call, so each row starts from the world it needs.
        if (c.ready) c.ready();
        const std::string result = Call(c.number, c.text, c.args);
        if (c.result)
        {
            EXPECT_EQ(result, c.result);
        }
        if (c.change)
        {
            EXPECT_EQ(c.change(), c.expected);
        }
    }
    g_pWorldTerrain = savedTerrain;
    EXPECT_EQ(Log(), "");
}

TEST_F(SampleBuiltIns, RepairMendsThePlayersMechanoidAndGlider)
{
    // Repair must reach the glider through the player's mechanoid, so the link is checked first.
    ASSERT_EQ(m_player->m_lpObject, m_glider.get());
    float armour = 0.0f, shield = 0.0f;
    m_player->Damage(50.0f, false, &armour, &shield);
    ASSERT_TRUE(m_player->IsDamaged());
    // Part damage, broken parts, the destroyed flag, the inactive state and a cleared changed flag
    // are all set, so that built-in 62 must undo each of them.
    m_glider->m_PartDamage[1] = 0.5f;
    m_glider->m_dwBrokenParts = 0x5;
    m_glider->m_bDestroyed = 1;
    m_glider->m_bActive = 0;
    m_glider->m_bChanged = 0;
    Call(62, true, {});
    EXPECT_FALSE(m_player->IsDamaged());
    EXPECT_EQ(std::count(std::begin(m_glider->m_PartDamage), std::end(m_glider->m_PartDamage), 0.0f),
              std::size(m_glider->m_PartDamage));
    EXPECT_EQ(m_glider->m_dwBrokenParts, 0u);
    EXPECT_EQ(m_glider->m_bDestroyed, 0);
    EXPECT_EQ(m_glider->m_bActive, 1);
    // The changed flag is expected to be set by the repair.
    EXPECT_EQ(m_glider->m_bChanged, 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(SampleBuiltIns, RelationsAreClampedToTenEitherWay)
{
    const std::int32_t a = Orgs().FindByName("ORG_SAMPLE");
    const std::int32_t b = Orgs().FindByName("ORG_MERCHANTS");
    const struct
    {
        float relation;
        const char* answer;
    } cases[] = {{1.5f, "10"}, {-3.0f, "-10"}, {0.55f, "5"}, {-0.55f, "-5"}, {1.0f, "10"}};
    for (const auto& c : cases)
    {
        // Every cell of m_Current gets the value, so the pair a, b reads it whatever its index.
        std::fill(Orgs().m_Current.begin(), Orgs().m_Current.end(), c.relation);
        ASSERT_FLOAT_EQ(Orgs().GetRelation(a, b, false), c.relation);
        // The answers match the relation times ten cut toward zero and held within -10 and 10: 1.5
        // gives 10, -3 gives -10, 0.55 gives 5 and -0.55 gives -5.
        EXPECT_EQ(Call(57, false, {"ORG_SAMPLE", "ORG_MERCHANTS"}), c.answer) << c.relation;
    }
}

TEST_F(SampleBuiltIns, GuardsEndCleanlyWithOneLine)
{
    // No goods type left that the hall lacks.
    SExBuildingTrade* hall = g_pTrade->FindBuilding("SAMPLE_HALL");
    ASSERT_NE(hall, nullptr);
    for (std::int32_t i = 0; i < g_GoodsManager.GetCount(); ++i)
    {
        const char* name = g_GoodsManager.GetName(i);
        const auto held = [&](const STradeGood& g) { return std::strcmp(g.m_szName, name) == 0; };
        // Null names and types the hall already holds are skipped, so each missing type is added
        // once at a stock of 500.
        if (!name || std::any_of(hall->m_Goods.begin(), hall->m_Goods.end(), held)) continue;
        STradeGood good;
        std::snprintf(good.m_szName, sizeof good.m_szName, "%s", name);
        good.m_fUnitMass = 50.0f;
        good.m_fStock = 500.0f;
        hall->m_Goods.push_back(good);
    }
    EXPECT_EQ(Call(28, true, {"SAMPLE_HALL"}), "");
    EXPECT_TRUE(Logged("SCRIPT: building 'SAMPLE_HALL' holds every goods type: no goods to name"));

    // No road nodes: nothing spawned.
    const std::vector<CRoadManager::SNode> roads = g_RoadManager.m_Nodes;
    g_RoadManager.m_Nodes.clear();
    Call(97, true, {"TOV_FOOD", "3"});
    // The nodes are put back right after the call, before any check, so later code sees the
    // sample's roads.
    g_RoadManager.m_Nodes = roads;
    EXPECT_EQ(CountThings("TT_FUNGUS"), 0);
    EXPECT_TRUE(Logged("SCRIPT: the location has no road nodes: no 'TOV_FOOD' spawned"));

    // A thing holds ten contents: the eleventh is refused.
    auto* crate = dynamic_cast<CTheThing*>(g_ObjectList.FindByGameId("SAMPLE_CRATE", 0));
    ASSERT_NE(crate, nullptr);
    // Eleven additions to the crate leave ten contents, and the refusal is logged.
    for (int i = 0; i < 11; ++i)
        Call(13, true, {"SAMPLE_CRATE", "TOV_ORE", "1"});
    EXPECT_EQ(crate->m_nContents, 10u);
    EXPECT_TRUE(Logged("thing 'SAMPLE_CRATE' already holds 10 entries; 'TOV_ORE' is refused"));

    // No other building that can have an owner.
    for (std::int32_t i = 0; SBuildingType* kind = g_BuildingManager.GetKindForEdit(i); ++i)
        kind->m_nCluster = 0;
    // With no building kind able to have an owner, built-in 23 answers "".
    EXPECT_EQ(Call(23, true, {"SAMPLE_HALL"}), "");

    // Names that find nothing.
    const struct
    {
        int number;
        std::vector<std::string> args;
        const char* line;
    } missing[] = {
        {11, {"no_object"}, "SCRIPT:DeleteObject: object not found 'no_object'"},
        {79, {"no_tower", "1"}, "SCRIPT:SETTOWERACTIVE Tower not 'no_tower' found"},
        {81, {"NOBODY", "2"}, "SCRIPT:SETMECHGEN mech 'NOBODY'  not found"},
        {45, {"NOBODY", "ORG_SAMPLE"}, "AssignGliderToPlayer mech 'NOBODY' or org not found"},
        {68, {"ORG_NONE", "ORG_SAMPLE", "3"}, "GETCLANRELATION Organization: ORG_NONE not found"},
        {64, {"10", "CFG_NONE"}, "SCRIPT:INSTALLEQUIPLAYER config CFG_NONE not found"},
        {6, {"TOV_FOOD", "0"}, "CMMScriptManager::AddObject invalid number of objects"},
        {10, {"NEW_ONE", "CONT_SMALL", "NOWHERE"}, "SCRIPT:CreateObjectAt: pointer not found 'NOWHERE'"},
        {10, {"NEW_ONE", "NO_TYPE", "GATE"}, "SCRIPT:CreateObjectAt: object type not found 'NO_TYPE'"},
        {12, {"no_post", "no_post", "1"}, "SCRIPT:SetBoundBetween: object not found 'no_post'"},
        {78, {"NOBODY"}, "SCRIPT:SETTARGET mech 'NOBODY'."},
        {82, {"ORG_NONE", ""}, "SCRIPT:SETCLANLIDER org 'ORG_NONE' not found"},
        {82, {"ORG_SAMPLE", "NOBODY"}, "SCRIPT:SETCLANLIDER mech 'NOBODY' not found"},
        {99, {"ORG_NONE", "1", "0"}, "SCRIPT:SETECONOMICS organization 'ORG_NONE' not found"},
        {98, {"FIRSTSTONE", "NO_TYPE"}, "SCRIPT: 'NO_TYPE' is no stone type: 'FIRSTSTONE' left as it is"},
        {98, {"SAMPLE_CRATE", "STONE_BIG"}, "SCRIPT: no stone or building 'SAMPLE_CRATE' to re-initialise"},
    };
    // Each call must log its line, whatever its answer.
    for (const auto& c : missing)
    {
        Call(c.number, true, c.args);
        EXPECT_TRUE(Logged(c.line)) << c.line;
    }
    // The call giving 0 TOV_FOOD added none.
    EXPECT_EQ(Units("TOV_FOOD"), 0);
    // A glider given without a count is named as well, and still comes,
    // with its line in the console.
    Call(6, true, {"GL_HAULER"});
    // Built-in 6 with a glider name and no count installs GL_HAULER and adds a result of type 7
    // with value 0.
    EXPECT_EQ(m_player->m_gEqp.m_Config[CFG_GLIDER].m_Key.Index(), g_GliderManager.FindName("GL_HAULER"));
    EXPECT_EQ(LastResult().type, 7);
    EXPECT_STREQ(LastResult().text, "GL_HAULER");
    EXPECT_EQ(LastResult().value, 0);
    // The stone keeps its type after the unknown type name, and ORG_SAMPLE's leader stays empty
    // after the unknown mech.
    EXPECT_STREQ(dynamic_cast<CStoneObject*>(g_ObjectList.FindByGameId("FIRSTSTONE", 0))->m_TypeRef,
                 "STONE_BOX");
    EXPECT_STREQ(g_pWorld->FindOrganization("ORG_SAMPLE")->GetLeaderId(), "");
}

} // namespace

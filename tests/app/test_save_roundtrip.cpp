// A game on the sample location saved through the application and loaded
// by a second application started afterwards: the player flies, is hurt,
// earns money and rating, a quest part, a script variable and a radar mark
// are set and the location's groups travel its roads; the second
// application loads the save as the main menu does (the header, then the
// game preparation of a saved game) and the whole game state (the one
// dump, DumpGameState) is what it was when the game was saved; the save's
// records lie in their order, and the groups that flew fly again.
#include "app/GameData.h"
#include "app/GameStateDump.h"
#include "app/SaveGameFile.h"
#include "common/GameDriver.h"

#include "SampleAppTest.h"

#include "foundation/FileArchive.h"
#include "foundation/Graphic.h"
#include "hud/radar/Radar.h"
#include "location/Environment.h"
#include "platform/d3d8/D3D8.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "society/WorldMechanoid.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/Camera.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/ObjectScene.h"
#include "world/ObjectTypes.h"
#include "world/World.h"
#include "units/GunManager.h"
#include "world/TypeManagers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int kW = 0x11;
constexpr int kLeft = 0xCB;

class SaveRoundTrip : public apptest::CRunningAppTest
{
protected:
    void SetUp() override
    {
        apptest::CRunningAppTest::SetUp();
        PrepareWorld();
    }
    // The game preparation made the world's organisations for the location
    // and the player's record, owning the glider's mechanoid, as the
    // world's player (so the player comes back with the world's mech
    // records).
    static void PrepareWorld()
    {
        ASSERT_NE(g_pWorld, nullptr);
        CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
        ASSERT_NE(glider, nullptr);
        auto* record = static_cast<CPlayerMech*>(glider->m_pMech);
        ASSERT_EQ(g_pWorld->GetPlayerMech(), record);
        auto* owned = dynamic_cast<CWorldMechanoid*>(record->m_pMechanoid);
        ASSERT_NE(owned, nullptr);
        ASSERT_EQ(glider->m_pMechanoid, &owned->m_Mechanoid);
    }
    void TearDown() override
    {
        g_GameData.OnNewGame();
        apptest::CRunningAppTest::TearDown();
    }
    void Fly(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Tick();
            ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, &m_keys));
            m_keys.Update();
        }
    }
    static void Paint(plat::d3d::Surface* surface, std::uint32_t seed)
    {
        plat::d3d::SLockedRect locked{};
        ASSERT_TRUE(plat::Succeeded(surface->LockRect(&locked, nullptr, 0)));
        for (int y = 0; y < CSavedGames::kScreenSize; ++y)
            for (int x = 0; x < CSavedGames::kScreenSize; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    seed * 2654435761u + std::uint32_t(y * 128 + x);
        surface->UnlockRect();
    }
    static std::uint32_t Pixel(plat::d3d::Surface* surface, int x, int y)
    {
        plat::d3d::SLockedRect locked{};
        EXPECT_TRUE(plat::Succeeded(surface->LockRect(&locked, nullptr, plat::d3d::D3DLOCK_READONLY)));
        const std::uint32_t v =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
        surface->UnlockRect();
        return v;
    }
    // The ids of the group members whose machines fly in the location.
    static std::set<std::string> FlyingMachines()
    {
        std::set<std::string> ids;
        SPointerArray<CMMObject> gliders;
        g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
        for (int i = 0; i < gliders.count; ++i)
        {
            auto* glider = dynamic_cast<CGliderObject*>(gliders.items[i]);
            if (!glider || !glider->m_bAlive || !glider->m_pMech || glider == g_pPlayerGlider) continue;
            const std::vector<CMech*>& mechs = g_pWorld->m_Mechs;
            EXPECT_TRUE(std::find(mechs.begin(), mechs.end(), glider->m_pMech) != mechs.end())
                << "a machine flies on a record the world does not hold";
            ids.insert(glider->m_pMech->m_szId);
        }
        return ids;
    }

    apptest::CHeldKeys m_keys;
};

TEST_F(SaveRoundTrip, SampleGameComesBackWhole)
{
    // Some minutes of play, away from the hall's door that a new game
    // faces: flown forward, the glider went in through it and the flight
    // ended in the frame the hall's cycle took over.
    {
        CGliderObject* start = gametest::g_GameDriver.GetPlayerGlider();
        ASSERT_NE(start, nullptr);
        start->m_Frame.RotateZ(3.14159265f);
        start->m_Frame.UpdateAxes();
    }
    m_keys.m_held = kW;
    Fly(40);
    m_keys.m_held2 = kLeft;
    Fly(10);
    m_keys.m_held = m_keys.m_held2 = -1;
    Fly(10);
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    ASSERT_NE(glider->m_pMechanoid, nullptr);
    glider->m_pMechanoid->m_Garbage.m_fMoney += 750.0f;
    glider->m_pMechanoid->m_fArmor *= 0.5f;
    g_GameData.m_PlayerName = "Ilsa";
    g_GameData.ChangeRating2(120.0f);
    g_GameData.OnBuyGood(40.0f, 3);
    ASSERT_NE(g_pQuestLog, nullptr);
    g_pQuestLog->AddPart("QUEST_BRIDGE", "QUEST_BRIDGE_PART_1");
    ASSERT_NE(g_pScriptManager, nullptr);
    SScriptIntVar variable{"SAVED_VARIABLE", 42};
    static_cast<CScriptManager*>(g_pScriptManager)->IntVars().push_back(variable);
    ASSERT_NE(g_pRadar, nullptr);
    const CVector mark = glider->GetPosition() + CVector{300.0f, 200.0f, 0.0f};
    g_pRadar->SetTarget(1, &mark, true);
    Paint(m_App.m_pThumbnail, 1);
    const std::set<std::string> flying = FlyingMachines();
    ASSERT_FALSE(flying.empty()) << "no group flies near the player: the test sees nothing come back";

    ASSERT_TRUE(m_App.SaveGame("round.sav", "Round trip", "")) << Tree().ErrorLog();
    const std::vector<std::string> saved = DumpGameState();

    // The records in their order: the application's, the world's, MAINMECH.
    {
        FileArchive archive;
        ASSERT_TRUE(archive.Open((Tree() / "SAVES/round.sav").c_str()));
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < archive.GetRecordCount(); ++i)
            names.push_back(archive.GetEntry(i).key.name);
        const std::vector<std::string> own = {"HEADER",  "CAPTION", "PLAYER",   "SCREEN",
                                              "SCRIPTS", "RADAR",   "GAMEDATA", "QUESTLOG",
                                              "TRADE",   "ENV",     "ORGREL",   "OTHERS"};
        ASSERT_GT(names.size(), own.size() + 1);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(own.size())), own);
        EXPECT_EQ(names.front(), "HEADER");
        EXPECT_EQ(names.back(), "MAINMECH");
        // The goods trade's record twice: the application's, and the world's.
        EXPECT_EQ(std::count(names.begin(), names.end(), "TRADE"), 2);
    }

    // The application ends; a second one starts and loads the save as the
    // main menu's Load does: the header first, then the game preparation of
    // a saved game (the world without its population, the whole save read,
    // the player's glider made for the loaded mechanoid and placed where the
    // header says).
    m_Menus.Remove();
    m_App.CloseGame();
    g_GameData.OnNewGame();
    m_App.Done();
    ASSERT_EQ(Tree().ErrorLog(), "");

    apptest::CSampleApp fresh;
    std::string commandLine;
    ASSERT_TRUE(fresh.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "a fresh application"))
        << Tree().ErrorLog();
    gametest::g_GameDriver.Attach(&fresh);
    ASSERT_TRUE(fresh.LoadGame("round.sav", true)) << Tree().ErrorLog();
    fresh.m_nGameMode = CMMApp::kModeSavedGame;
    ASSERT_TRUE(fresh.PrepareGame()) << Tree().ErrorLog();
    PrepareWorld();
    EXPECT_EQ(FirstDifference(saved, DumpGameState()), "");
    EXPECT_EQ(Pixel(fresh.m_pThumbnail, 5, 7), 1u * 2654435761u + 7u * 128u + 5u);

    // The saved groups near the player fly again with the first frame.
    Tick();
    ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, nullptr));
    const std::set<std::string> again = FlyingMachines();
    EXPECT_TRUE(std::includes(again.begin(), again.end(), flying.begin(), flying.end()))
        << "machines that flew before the save: " << ::testing::PrintToString(flying)
        << "; after the load: " << ::testing::PrintToString(again);

    // Through a tunnel: the transfer stream carries the player's mechanoid
    // with its switched devices, the engine's block with the glider's
    // reserve charge, and the camera mode; one cut short changes nothing.
    glider = gametest::g_GameDriver.GetPlayerGlider();
    CMechanoid& mechanoid = *glider->m_pMechanoid;
    ASSERT_GE(mechanoid.AddToConfig("EQP_BOOSTER", "", 1, 0, false), 0.0f) << Tree().ErrorLog();
    mechanoid.UpdateEquipment();
    ASSERT_TRUE(mechanoid.IsFitted(EQP_BOOSTER));
    mechanoid.SetDeviceOn(EQP_BOOSTER, true);
    // The mechanoid's items are made anew by each read.
    const auto booster = [&] { return mechanoid.GetAddEquipment(int(mechanoid.m_Devices[EQP_BOOSTER].m_nIndex) - 1); };
    ASSERT_NE(booster(), nullptr);
    glider->m_fReserve = 12.5f;
    g_MMEngine.m_TransferBlock[0] = 0x5A;
    g_CameraMode = 0;
    ASSERT_TRUE(fresh.SaveMainMech()) << Tree().ErrorLog();

    const float money = mechanoid.m_Garbage.m_fMoney;
    const auto arrive = [&]
    {
        mechanoid.m_Garbage.m_fMoney = 1.0f;
        booster()->m_bFlag = 0;
        glider->m_fReserve = 0.0f;
        std::memset(g_MMEngine.m_TransferBlock, 0, sizeof g_MMEngine.m_TransferBlock);
        g_CameraMode = 1;
    };
    arrive();
    CMemStream& transfer = fresh.m_SavedGames.m_Transfer;
    const std::uint32_t written = transfer.m_nPosition;
    transfer.m_nPosition = written - 20;
    EXPECT_FALSE(fresh.LoadMainMech());
    EXPECT_EQ(mechanoid.m_Garbage.m_fMoney, 1.0f);
    EXPECT_EQ(glider->m_fReserve, 0.0f);
    EXPECT_EQ(g_CameraMode, 1);
    std::filesystem::remove(Tree() / "error.log"); // the cut stream's line

    transfer.m_nPosition = written;
    ASSERT_TRUE(fresh.LoadMainMech()) << Tree().ErrorLog();
    EXPECT_EQ(mechanoid.m_Garbage.m_fMoney, money);
    ASSERT_NE(booster(), nullptr);
    EXPECT_EQ(booster()->m_bFlag, 1);
    EXPECT_EQ(glider->m_fReserve, 12.5f);
    EXPECT_EQ(g_MMEngine.m_TransferBlock[0], 0x5A);
    EXPECT_EQ(g_CameraMode, 0);
    // A switch the stream brought back on turns its item on again.
    booster()->m_bFlag = 0;
    fresh.RestoreGliderState();
    EXPECT_EQ(booster()->m_bFlag, 1);

    // A location's state read back before the player's glider is made (a
    // journey's preparation) leaves the player's own ammunition stock as it
    // is, and no ammunition waiting for the guns.
    ASSERT_TRUE(fresh.SaveLoc()) << Tree().ErrorLog();
    const SLocInfo* info = g_GameData.FindLocInfo(fresh.m_szLocationName);
    ASSERT_NE(info, nullptr);
    const std::string state = info->stateFile;
    const std::uint32_t stored = mechanoid.m_nMissileCount;
    ASSERT_LT(stored, std::uint32_t(CMechanoid::kMaxMissiles));
    mechanoid.m_Missiles[stored] = SMissileStock{STypeKey(glider->m_Guns[2].m_iMissile), 7};
    mechanoid.m_nMissileCount = stored + 1;
    mechanoid.m_fWaitingAmmo[0] = 5.0f;
    g_pPlayerGlider = nullptr;
    const bool read = fresh.LoadLoc(state.c_str());
    g_pPlayerGlider = glider;
    ASSERT_TRUE(read) << Tree().ErrorLog();
    ASSERT_EQ(mechanoid.m_nMissileCount, stored + 1);
    EXPECT_EQ(mechanoid.m_Missiles[stored].m_nCount, 7u);
    EXPECT_EQ(mechanoid.m_fWaitingAmmo[0], 0.0f);

    fresh.CloseGame();
    g_GameData.OnNewGame();
    fresh.Done();
}

// The crate the location puts on its square, picked up before the save,
// stays gone when the save is loaded from the main menu over the game in
// play, even when the save is taken as it rises out of sight: the location
// is entered afresh (its crate with it) and the saved objects are read
// over it.
TEST_F(SaveRoundTrip, AThingPickedUpBeforeTheSaveStaysGoneAfterTheLoad)
{
    const auto crate = [] { return g_ObjectList.FindByGameId("SAMPLE_CRATE", OBJ_THING); };
    const auto objects = [](std::vector<std::string> dump)
    {
        std::erase_if(dump, [](const std::string& line)
                      { return line.rfind("object ", 0) != 0 && line.rfind("world OBJECTS", 0) != 0; });
        return dump;
    };
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    CMMObject* thing = crate();
    ASSERT_NE(thing, nullptr);
    // Under the waiting glider, which takes it as it would on the square.
    const CVector from = thing->GetPosition();
    const CVector under = glider->GetPosition() - CVector{0.0f, 0.0f, 5.0f};
    thing->SetPosition(under);
    if (g_pObjectCells) g_pObjectCells->MoveCellObject(from, under, thing);
    // Saved while it rises out of sight, emptied into the hold (a save
    // then once brought it back lying, an empty crate).
    for (int i = 0; i < 40 && crate() && crate()->GetPosition().z <= under.z; ++i)
        Fly(1);
    ASSERT_NE(crate(), nullptr) << "the crate's rise was over before the save";
    ASSERT_GT(crate()->GetPosition().z, under.z) << "the glider did not pick the crate up";

    ASSERT_TRUE(m_App.SaveGame("crate.sav", "Crate", "")) << Tree().ErrorLog();
    const std::vector<std::string> saved = objects(DumpGameState());
    m_App.CloseGame();
    ASSERT_TRUE(m_App.LoadGame("crate.sav", true)) << Tree().ErrorLog();
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    PrepareWorld();
    EXPECT_EQ(crate(), nullptr);
    EXPECT_EQ(FirstDifference(saved, objects(DumpGameState())), "");
}

// Rockets a computer pilot carries in its launcher go into the save with
// its record, as the player's do, and it has them again after the load;
// the game saved from goes on with them too (a save stores the groups
// assembled: the launchers hand their rockets to the stock, and the glider
// made when the group flies again takes them back).
TEST_F(SaveRoundTrip, AComputerPilotsRocketsInItsLauncherComeBackWithTheSave)
{
    Fly(2);
    CGliderObject* pilot = apptest::FlyingComputerPilot();
    ASSERT_NE(pilot, nullptr) << "no computer pilot flies";
    const std::string id = pilot->m_pMech->m_szId;
    const std::int32_t rocket = g_MissileManager.FindName("MIS_ROCKET");
    ASSERT_GE(rocket, 0);
    pilot->m_Guns[2].m_iMissile = rocket;
    pilot->m_Guns[2].m_fAmmo = 9.0f;
    const float carried = apptest::PilotMissiles(id.c_str(), "MIS_ROCKET");
    ASSERT_GE(carried, 9.0f);

    ASSERT_TRUE(m_App.SaveGame("pilot.sav", "Pilot", "")) << Tree().ErrorLog();
    EXPECT_EQ(apptest::PilotMissiles(id.c_str(), "MIS_ROCKET"), carried) << "the save took the pilot's rockets";
    Fly(2);
    EXPECT_EQ(apptest::PilotMissiles(id.c_str(), "MIS_ROCKET"), carried);
    m_App.CloseGame();
    ASSERT_TRUE(m_App.LoadGame("pilot.sav", true)) << Tree().ErrorLog();
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    PrepareWorld();
    EXPECT_EQ(apptest::PilotMissiles(id.c_str(), "MIS_ROCKET"), carried);
}

// What the player can change of his own game, line by line: the four guns
// (type, word, ammunition, missile), the missile stock, the pools, every
// item (its type, word, damage, destroyed and damaged marks and its
// switch), the devices (fitted, on, timer), the hold, the money, the
// progress with its tickets and maps, the quest log and the clock.
std::vector<std::string> PlayerState()
{
    std::vector<std::string> out;
    char line[256];
    const auto add = [&](const char* format, auto... values)
    {
        std::snprintf(line, sizeof line, format, values...);
        out.emplace_back(line);
    };
    const auto hex = [&](const char* name, const std::function<void(CMemStream&)>& write)
    {
        CMemStream s;
        write(s);
        std::string text = name;
        char byte[4];
        for (std::uint32_t i = 0; i < s.m_nPosition; ++i)
        {
            std::snprintf(byte, sizeof byte, " %02x", s.m_pData[i]);
            text += byte;
        }
        out.push_back(text);
    };
    const CGliderObject* glider = g_pPlayerGlider;
    if (!glider || !glider->m_pMechanoid)
    {
        out.emplace_back("no player glider");
        return out;
    }
    for (int i = 0; i < 4; ++i)
    {
        const CGun& gun = glider->m_Guns[i];
        const char* type = g_GunManager.GetName(gun.m_Key.Index());
        const char* missile = gun.m_iMissile >= 0 ? g_MissileManager.GetName(gun.m_iMissile) : "-";
        add("gun %d: %s word %u ammunition %.3f missile %s", i, type ? type : "-", gun.m_dwModif,
            double(gun.m_fAmmo), missile ? missile : "?");
    }
    const CMechanoid& m = *glider->m_pMechanoid;
    for (std::uint32_t i = 0; i < m.m_nMissileCount; ++i)
    {
        const char* type = g_MissileManager.GetName(m.m_Missiles[i].m_Type.Index());
        add("stock %u: %s x %u", i, type ? type : "?", m.m_Missiles[i].m_nCount);
    }
    add("shield %.3f armour %.3f energy %.3f", double(m.m_fShield), double(m.m_fArmor), double(m.m_fEnergy));
    const auto item = [&](const char* slot, const CEquipment& e)
    {
        add("%s: type %d word %u damage %.3f destroyed %d damaged %d switched %d", slot, e.m_Key.Index(),
            e.m_dwModif, double(e.m_fDamage), e.m_bDestroyed, e.m_bDamaged, e.m_bFlag);
    };
    item("reactor", m.m_Reactor);
    item("reactor 2", m.m_Reactor2);
    item("engine", m.m_Engine);
    item("engine 2", m.m_Engine2);
    item("shield item", m.m_Shield);
    item("armour item", m.m_Armor);
    add("hull: type %d damage %.3f destroyed %d", m.m_GliderData.m_Key.Index(),
        double(m.m_GliderData.m_fDamage), m.m_GliderData.m_bDestroyed);
    for (int i = 0; i < m.m_nAddCount; ++i)
    {
        const std::string slot = "item " + std::to_string(i);
        item(slot.c_str(), *m.GetAddEquipment(i));
    }
    for (int d = 0; d < EQP_COUNT; ++d)
    {
        const SDeviceState& state = m.m_Devices[d];
        if (state.m_nIndex != 0)
            add("device %d: item %u on %d timer %.3f", d, state.m_nIndex, state.m_bOn,
                double(state.m_fTimer));
    }
    add("money %.2f", double(m.m_Garbage.m_fMoney));
    for (const SItemRec& e : m.m_Garbage.m_Items)
        add("hold: kind %d %.31s x %d (%d) at %.2f", e.m_nKind, e.m_szName, e.m_nCount, e.m_nCount2,
            double(e.m_fPrice));
    for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
    {
        const SLocInfo& info = g_GameData.m_LocInfo.data[i];
        add("location %.31s: tickets %u map %d", info.location, info.tickets, info.mapBought);
    }
    hex("GAMEDATA", [](CMemStream& s) { g_GameData.SaveToStream(s); });
    hex("QUESTLOG", [](CMemStream& s) { g_pQuestLog->SaveToStream(s); });
    add("clock: day %.6f hour %.5f world %.4f", double(g_Environment.m_fDays), double(g_Environment.m_fTime),
        double(g_pWorld ? g_pWorld->m_fTime : 0.0f));
    return out;
}

// Every line of the second state that is not the first's, and the first's
// that the second lacks.
std::string Differences(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::string out;
    const std::set<std::string> a(before.begin(), before.end()), b(after.begin(), after.end());
    for (const std::string& line : before)
        if (!b.count(line)) out += "\n  saved:  " + line;
    for (const std::string& line : after)
        if (!a.count(line)) out += "\n  loaded: " + line;
    return out;
}

// The player's game changed in every field he can change, saved by F5 and
// loaded by F9 in flight, then after his death loaded again from the main
// menu: each load gives back what was saved, the guns' ammunition among it.
TEST_F(SaveRoundTrip, EveryFieldThePlayerChangesComesBack)
{
    g_MMEngine.m_bOutsideSave = 1;
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    CMechanoid* m = glider->m_pMechanoid;
    ASSERT_NE(m, nullptr);
    // The heavy gun bought and fired down to 3 of its 20, rockets down to 8
    // in the launcher, mines in the bomb bay, a booster and an accumulator
    // fitted with the booster running, the shield switched off, the engine
    // hurt, goods in the hold, money, a ticket and a map bought, a quest
    // taken and another done, the clock on.
    ASSERT_GE(m->AddToConfig("GUN_ROCKET_LAUNCHER", "", 1, 0, false), 0.0f) << Tree().ErrorLog();
    glider->UpdateGliderConfig();
    ASSERT_GE(m->AddToConfig("EQP_BOOSTER", "", 1, 0, false), 0.0f) << Tree().ErrorLog();
    ASSERT_GE(m->AddToConfig("EQP_ACCUMULATOR", "", 1, 0, false), 0.0f) << Tree().ErrorLog();
    ASSERT_GE(m->AddToConfig("MIS_MINE", "", 4, 0, false), 0.0f) << Tree().ErrorLog();
    m->UpdateEquipment();
    glider->UpdateAmmo(true, false);
    ASSERT_TRUE(glider->m_Guns[1].m_bMounted);
    glider->m_Guns[1].m_fAmmo = 3.0f;
    ASSERT_GE(glider->m_Guns[2].m_fAmmo, 8.0f);
    glider->m_Guns[2].m_fAmmo = 8.0f;
    ASSERT_GE(glider->m_Guns[3].m_fAmmo, 1.0f);
    m->SetDeviceOn(EQP_BOOSTER, true);
    m->m_Devices[EQP_BOOSTER].m_fTimer = 12.5f;
    m->m_Shield.m_bFlag = 0;
    float hurt = 30.0f;
    m->m_Engine.Damage(&hurt);
    m->m_fArmor *= 0.5f;
    m->m_fEnergy *= 0.75f;
    SGoodsItem ore;
    std::snprintf(ore.m_szName, sizeof ore.m_szName, "TOV_ORE");
    ore.m_nCount = 7;
    ore.m_fPrice = 12.0f;
    m->m_Garbage.AddGoods(ore, 0, true);
    m->m_Garbage.m_fMoney = 4321.0f;
    SLocInfo& here = g_GameData.GetLocInfo(m_App.m_szLocationName);
    here.tickets = 2;
    here.mapBought = 1;
    g_pQuestLog->AddQuest("QUEST_ROUND", "Q_ROUND", 1, "");
    g_pQuestLog->AddPart("QUEST_ROUND", "Q_ROUND_PART");
    g_pQuestLog->AddQuest("QUEST_DONE", "Q_DONE", 2, "");
    g_pQuestLog->SetQuestCompleted("QUEST_DONE");
    g_Environment.m_fDays += 0.3f;
    g_Environment.m_fTime = (g_Environment.m_fDays - std::floor(g_Environment.m_fDays)) * 24.0f;
    const std::vector<std::string> saved = PlayerState();
    ASSERT_EQ(Tree().ErrorLog(), "");

    PressInOneInputStep(kKeyF5);
    ASSERT_TRUE(std::filesystem::exists(Tree() / "SAVES/quicksave.sav")) << Tree().ErrorLog();

    // Played on: the heavy gun fired empty, the money spent, the clock on.
    glider->m_Guns[1].m_fAmmo = 0.0f;
    m->m_Garbage.m_fMoney = 1.0f;
    g_Environment.m_fDays += 0.1f;

    ASSERT_TRUE(QuickLoad());
    EXPECT_EQ(Differences(saved, PlayerState()), "") << "after F9";

    // Killed, and the save loaded from the main menu.
    glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    glider->Damage(1e7f, glider->GetPosition(), 1, nullptr, -1, 666);
    ASSERT_TRUE(glider->m_pMechanoid->IsKilled());
    m_App.CloseGame();
    ASSERT_TRUE(m_App.LoadGame("quicksave.sav", true)) << Tree().ErrorLog();
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    EXPECT_EQ(Differences(saved, PlayerState()), "") << "after the main menu's load";
    EXPECT_EQ(Tree().ErrorLog(), "");
}

} // namespace

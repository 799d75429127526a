// Travel through the sample's tunnels in the application over the sample
// tree: the player goes into the first location's tunnel building, picks
// the second location on the tunnel console and sends the glider there;
// the application leaves the location (its state stored), prepares the
// second one with the player's mechanoid, money and cargo, and the way back
// through the second location's tunnel finds the first location's objects
// as they were left.
#include "app/GameData.h"
#include "consoles/GCTunnel.h"
#include "location/Environment.h"
#include "menus/UIMenu.h"
#include "platform/File.h"
#include "script/game/ScriptManager.h"
#include "society/MechGroup.h"
#include "foundation/FileArchive.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/TypeManagers.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "world/Mech.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include "SampleAppTest.h"
#include "location/Location.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <memory>
#include <utility>
#include <vector>

namespace
{

class TunnelTravel : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    TunnelTravel() { m_StartSize = apptest::kPlaySize; }
    static std::int32_t Food(const CMechanoid& m)
    {
        std::int32_t n = 0;
        for (const SItemRec& e : m.m_Garbage.m_Items)
            if (std::string(e.m_szName) == "TOV_FOOD") n += e.m_nCount;
        return n;
    }
    static std::set<std::string> MechIds()
    {
        std::set<std::string> ids;
        for (const CMech* m : g_pWorld->m_Mechs)
            if (m != g_pWorld->GetPlayerMech()) ids.insert(m->m_szId);
        return ids;
    }
    // Into the tunnel building; on its console the destination's line and
    // then the journey's link; the application leaves the location and
    // prepares the destination as its main loop does.
    ::testing::AssertionResult Travel(const char* tunnelId, const char* destination)
    {
        auto* tunnel = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(tunnelId, OBJ_BUILDING));
        CGliderObject* glider = g_pPlayerGlider;
        if (!tunnel || !glider || !g_pBuildingHost)
            return ::testing::AssertionFailure() << "no tunnel building " << tunnelId << " or no glider";
        int index = -1;
        for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
            if (std::strcmp(g_GameData.m_LocInfo.data[i].location, destination) == 0) index = int(i);
        bool listed = false;
        m_Menus.m_Script = [&](IUI& screen, int pass)
        {
            auto* host = dynamic_cast<CTunnelUI*>(&screen);
            auto* console = host ? dynamic_cast<CGCTunnel*>(host->GetConsole(CUIMenu::kTabTunnel)) : nullptr;
            if (!console)
            {
                ADD_FAILURE() << "the tunnel building's menu has no tunnel console";
                m_Menus.ClickExitTab(screen, pass);
                return;
            }
            if (pass != 1) return;
            const CHTMLObject* list = console->GetList()->GetDocument();
            listed = list && list->GetBlockCount() > 0;
            console->GetList()->m_sNotifyTarget = "Loc" + std::to_string(index);
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
            console->GetText()->m_sNotifyTarget = "sendto";
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
        };
        g_pBuildingHost->OnEnterBuilding(*tunnel, *glider);
        // The building's menu, then the journey's exit on the cycle's next
        // pass.
        for (int exits = 0; exits < 2 && g_MMEngine.m_bLeaveCycle; ++exits)
            m_App.HandleCycleExit(1, false);
        m_Menus.m_Script = nullptr;
        m_LeftAs = PlayerRank();
        m_nJourneyMusic = m_App.m_Music.GetState();
        if (!listed) return ::testing::AssertionFailure() << "the tunnel console listed no location";
        if (m_Menus.m_nResult != CUIMenu::kResultTunnel || m_App.m_nGameMode != CMMApp::kModeTunnelJourney)
            return ::testing::AssertionFailure()
                   << "no journey: menu result " << m_Menus.m_nResult << ", mode " << m_App.m_nGameMode;
        m_App.CloseGame();
        m_App.m_nQuit = 0;
        if (!m_App.PrepareGame() || !gametest::g_GameDriver.IsEntered())
            return ::testing::AssertionFailure() << destination << " was not entered: " << Tree().ErrorLog();
        if (std::string(g_pWorld->m_szLocationName) != destination)
            return ::testing::AssertionFailure() << "arrived in " << g_pWorld->m_szLocationName;
        g_pRenderer->PreLoad();
        // The destination runs.
        if (!Frame()) return ::testing::AssertionFailure() << "no frame in " << destination;
        return ::testing::AssertionSuccess();
    }
    // The music's state as the journey left the tunnel building.
    int m_nJourneyMusic = -1;
    // The player's level and class (the player's mech record), and as the
    // last journey had stored the location and was about to leave it.
    static std::pair<std::int32_t, std::int32_t> PlayerRank()
    {
        const CPlayerMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
        return player ? std::pair{player->m_nLevel, player->m_nGroupMode} : std::pair{-1, -1};
    }
    std::pair<std::int32_t, std::int32_t> m_LeftAs{-1, -1};
    static CMMObject* Crate() { return g_ObjectList.FindByGameId("SAMPLE_CRATE", OBJ_THING); }
    // The crate moved by the offset from where it stands; where it is now.
    static CVector MoveCrate(const CVector& by)
    {
        CMMObject* crate = Crate();
        if (!crate) return CVector{};
        crate->SetPosition(crate->GetPosition() + by);
        return crate->GetPosition();
    }
};

TEST_F(TunnelTravel, ToTheSecondLocationAndBackWithTheMechanoidMoneyAndCargo)
{
    CMechanoid* player = g_pPlayerGlider->m_pMechanoid;
    ASSERT_NE(player, nullptr);
    player->m_Garbage.m_fMoney = 12345.0f;
    SGoodsItem food;
    std::strcpy(food.m_szName, "TOV_FOOD");
    food.m_nCount = 4;
    player->m_Garbage.AddGoods(food, ITEM_GOODS, false);
    const std::int32_t glider = player->m_gEqp.m_Config[CFG_GLIDER].m_Key.Index();
    g_GameData.GetLocInfo("north").tickets = 1;
    // The first location as the player leaves it: the crate moved aside.
    CMMObject* crate = g_ObjectList.FindByGameId("SAMPLE_CRATE", OBJ_THING);
    ASSERT_NE(crate, nullptr);
    const CVector moved = crate->GetPosition() + CVector{30.0f, -20.0f, 0.0f};
    crate->SetPosition(moved);
    const std::set<std::string> mechs = MechIds();
    ASSERT_FALSE(mechs.empty());
    // The hold's weight counts the missile stock; the guns' missiles go
    // into it and back with every journey and must not be counted twice.
    const float weight = player->GetGoodsWeight();
    const std::uint32_t missiles = player->m_nMissileCount;
    // Every location entered starts at ten o'clock, while the day count,
    // the clock of the script timers and of the journal's times left, runs
    // on across the journey (one frame of the arrival at most).
    const auto expectClock = [](float days, const char* where)
    {
        EXPECT_NEAR(g_Environment.m_fTime, 10.0f, 0.01f) << where;
        EXPECT_NEAR(g_Environment.m_fDays, days, 0.001f) << where;
    };
    g_Environment.m_fTime = 12.94f;
    g_Environment.m_fDays = 3.54f;

    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    expectClock(3.54f, "in the north");
    EXPECT_EQ(m_nJourneyMusic, 4) << "the journey is not the music's journey state";
    player = g_pPlayerGlider->m_pMechanoid;
    ASSERT_NE(player, nullptr);
    // The north is as large as the sample, its tunnel in the middle: the
    // glider comes out as far from the edge's burn (480 units deep on a
    // map of 2,049 squares a side or more) as from the sample's doors.
    EXPECT_EQ(g_Location.m_nWidth, kSampleMapQuads + 1);
    const CVector arrived = g_pPlayerGlider->GetPosition();
    const float edge = float(g_Location.m_nWidth - 1) * 10.0f - 480.0f;
    EXPECT_GT(std::min({arrived.x - 480.0f, arrived.y - 480.0f, edge - arrived.x, edge - arrived.y}), 9000.0f)
        << "the north's tunnel at " << arrived.x << ", " << arrived.y;
    EXPECT_EQ(g_GameData.FindLocInfo("north")->tickets, 0u) << "the journey took the ticket";
    EXPECT_FLOAT_EQ(player->m_Garbage.m_fMoney, 12345.0f);
    EXPECT_EQ(Food(*player), 4);
    EXPECT_FLOAT_EQ(player->GetGoodsWeight(), weight);
    EXPECT_EQ(player->m_nMissileCount, missiles);
    EXPECT_EQ(player->m_gEqp.m_Config[CFG_GLIDER].m_Key.Index(), glider);
    EXPECT_EQ(g_ObjectList.FindByGameId("SAMPLE_CRATE", OBJ_THING), nullptr);

    g_GameData.GetLocInfo("sample").subscription = 1;
    g_Environment.m_fTime = 10.7f;
    g_Environment.m_fDays = 4.25f;
    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    expectClock(4.25f, "back home");
    player = g_pPlayerGlider->m_pMechanoid;
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->m_Garbage.m_fMoney, 12345.0f);
    EXPECT_EQ(Food(*player), 4);
    EXPECT_FLOAT_EQ(player->GetGoodsWeight(), weight);
    EXPECT_EQ(player->m_nMissileCount, missiles);
    crate = g_ObjectList.FindByGameId("SAMPLE_CRATE", OBJ_THING);
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->GetPosition().x, moved.x, 0.01f);
    EXPECT_NEAR(crate->GetPosition().y, moved.y, 0.01f);
    // The stored location comes back, not a new one (its organisations may
    // have recruited meanwhile).
    const std::set<std::string> now = MechIds();
    for (const std::string& id : mechs)
        EXPECT_EQ(now.count(id), 1u) << id << " is gone";
}

// On a journey the mechmind of a leader (generation 5) of the player's own
// clan that the player carries goes with the player (the tunnel's building
// takes in the others): its record leaves the location's world and is one
// of the next location's, both ways. A computer pilot left behind
// keeps the rockets in its launcher in the location's stored state.
TEST_F(TunnelTravel, ACarriedMechmindTravelsWithThePlayerAndAPilotKeepsItsRockets)
{
    ASSERT_TRUE(Frame());
    CMech* leader = g_pWorld->AddMech("CARRIED_LEADER");
    ASSERT_NE(leader, nullptr);
    leader->m_nGeneration = 5;
    leader->m_bDead = 1;
    std::strcpy(leader->m_szOrg, g_pWorld->GetPlayerMech()->m_szOrg);
    CMechanoid* player = g_pPlayerGlider->m_pMechanoid;
    ASSERT_NE(player, nullptr);
    SGoodsItem mechmind;
    std::strcpy(mechmind.m_szName, "CARRIED_LEADER");
    mechmind.m_nCount = 1;
    player->m_Garbage.AddGoods(mechmind, ITEM_MECHANOID, false);

    CGliderObject* pilot = apptest::FlyingComputerPilot();
    ASSERT_NE(pilot, nullptr) << "no computer pilot flies";
    const std::string pilotId = pilot->m_pMech->m_szId;
    const std::int32_t rocket = g_MissileManager.FindName("MIS_ROCKET");
    ASSERT_GE(rocket, 0);
    pilot->m_Guns[2].m_iMissile = rocket;
    pilot->m_Guns[2].m_fAmmo = 9.0f;
    const float rockets = apptest::PilotMissiles(pilotId.c_str(), "MIS_ROCKET");
    ASSERT_GE(rockets, 9.0f);

    const auto records = [](const char* id)
    {
        return std::count_if(g_pWorld->m_Mechs.begin(), g_pWorld->m_Mechs.end(),
                             [id](const CMech* m) { return std::strcmp(m->m_szId, id) == 0; });
    };
    g_GameData.GetLocInfo("north").tickets = 1;
    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    EXPECT_EQ(records("CARRIED_LEADER"), 1) << "the carried mechmind's record stayed behind";
    if (CMech* arrived = g_pWorld->FindMech("CARRIED_LEADER"))
    {
        EXPECT_EQ(arrived->m_nGeneration, 5);
        EXPECT_EQ(arrived->m_bDead, 0);
    }

    g_GameData.GetLocInfo("sample").subscription = 1;
    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    EXPECT_EQ(records("CARRIED_LEADER"), 1) << "carried home, once";
    EXPECT_EQ(apptest::PilotMissiles(pilotId.c_str(), "MIS_ROCKET"), rockets)
        << "the pilot left behind lost its launcher's rockets";
    // Each arrival names the record it took in.
    const std::string log = Tree().ErrorLog();
    std::size_t lines = 0;
    for (std::size_t at = log.find("Include mech 'CARRIED_LEADER' in World"); at != std::string::npos;
         at = log.find("Include mech 'CARRIED_LEADER' in World", at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    std::filesystem::remove(Tree() / "error.log");
}

// The depot's timer, armed in the first location, rings an hour later in
// the north, where no mech is there to be sent as the player's escort: it
// sets itself again and the error log stays empty (TearDown); back home,
// the next ring sends the guard. The way home is the ticket the north's
// tunnel building gives a player who holds none.
TEST_F(TunnelTravel, TheDepotsTimerRingingInTheNorthWaitsForTheWayHome)
{
    auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager);
    ASSERT_NE(scripts, nullptr);
    g_pWorld->RunWorld(21.0f);
    ASSERT_EQ(scripts->GetVar("DEPOT_ARMED"), 1) << "the ten minutes' event armed no timer";
    // An hour on: the script manager fires the due timers, one a frame.
    const auto hourLater = [scripts]
    {
        g_Environment.m_fDays += 0.1f;
        for (int i = 0; i < 5; ++i)
            scripts->Run(0.0f);
    };
    g_GameData.GetLocInfo("north").tickets = 1;
    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    hourLater();
    EXPECT_EQ(scripts->GetVar("DEPOT_TIMER"), 0) << "an escort was sent in the north";
    EXPECT_EQ(Tree().ErrorLog(), "");
    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    EXPECT_EQ(g_GameData.FindLocInfo("sample")->tickets, 0u) << "the journey home took the ticket";
    hourLater();
    EXPECT_EQ(scripts->GetVar("DEPOT_TIMER"), 1) << "no escort at home: " << Tree().ErrorLog();
}

// A save keeps the location states it refers to: save A after a journey
// that left the crate at one place, travel back, move the crate on and
// leave again, save B; A loaded and the way back taken finds the crate
// where A's journey left it. A save deleted from the list takes with it
// the state that only it referred to. The saves of other levels that the
// journeys and the deletion read for their states leave the player's level
// and class alone.
TEST_F(TunnelTravel, ASaveFromBeforeAJourneyFindsTheOtherLocationAsItLeftIt)
{
    g_GameData.GetLocInfo("north").tickets = 5;
    g_GameData.GetLocInfo("sample").subscription = 1;
    ASSERT_NE(Crate(), nullptr);
    const CVector first = MoveCrate(CVector{30.0f, -20.0f, 0.0f});
    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    const std::string stateA = g_GameData.FindLocInfo("sample")->stateFile;
    // A and B are a pilot's of combat level 7.
    g_GameData.SetRatingLevel(2, 7);
    ASSERT_TRUE(m_App.SaveGame("a.sav", "A", ""));

    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    ASSERT_NE(Crate(), nullptr);
    const CVector second = MoveCrate(CVector{-45.0f, 25.0f, 0.0f});
    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    const std::string stateB = g_GameData.FindLocInfo("sample")->stateFile;
    ASSERT_NE(stateA, stateB);
    ASSERT_TRUE(m_App.SaveGame("b.sav", "B", ""));
    EXPECT_TRUE(plat::FileExists(m_App.m_SavedGames.LocPath(stateA.c_str()).c_str())) << stateA;

    ASSERT_TRUE(m_App.LoadGame("a.sav", true));
    m_App.m_nGameMode = CMMApp::kModeSavedGame;
    m_App.CloseGame();
    m_App.m_nQuit = 0;
    ASSERT_TRUE(m_App.PrepareGame());
    g_pRenderer->PreLoad();
    ASSERT_TRUE(Frame());
    ASSERT_EQ(std::string(g_pWorld->m_szLocationName), "north");
    // The game in play turns to trade (level 1, class 1): the saves on
    // disk, read on the journey for the location states they keep, change
    // nothing of it.
    g_GameData.SetRatingLevel(2, 1);
    g_GameData.SetRatingLevel(1, 4);
    const auto trader = PlayerRank();
    ASSERT_EQ(trader, (std::pair{1, 1}));
    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    EXPECT_EQ(m_LeftAs, trader) << "the journey read another save into the game";
    ASSERT_NE(Crate(), nullptr);
    EXPECT_NEAR(Crate()->GetPosition().x, first.x, 0.01f) << "not where A left it (B's is " << second.x << ")";
    EXPECT_NEAR(Crate()->GetPosition().y, first.y, 0.01f);

    // B goes, and with it the state only B referred to; the saves read for
    // that change nothing of the game in play either.
    g_GameData.SetRatingLevel(2, 1);
    g_GameData.SetRatingLevel(1, 4);
    ASSERT_EQ(PlayerRank(), trader);
    ASSERT_TRUE(m_App.m_SavedGames.DeleteSave("b.sav"));
    EXPECT_EQ(PlayerRank(), trader) << "deleting a save read another save into the game";
    EXPECT_FALSE(plat::FileExists(m_App.m_SavedGames.SavePath("b.sav").c_str()));
    EXPECT_FALSE(plat::FileExists(m_App.m_SavedGames.LocPath(stateB.c_str()).c_str())) << stateB;
    EXPECT_TRUE(plat::FileExists(m_App.m_SavedGames.LocPath(stateA.c_str()).c_str())) << stateA;
}

// A location's stored state damaged after its mech records and its groups
// (its block of game-state bytes cut short) is refused on the way back, and
// the location starts afresh: no group is left on the state's records,
// which the new population replaced, and the world runs on.
TEST_F(TunnelTravel, AStateRefusedAfterItsGroupsLeavesNoGroupOnItsRecords)
{
    g_GameData.GetLocInfo("north").tickets = 1;
    const auto othersGroups = []
    {
        int n = 0;
        for (const CMechGroup2* g : g_MechGroupList2.m_Groups)
            n += g && g != g_pPlayerGroup && g->GetMemberCount() > 0 ? 1 : 0;
        return n;
    };
    ASSERT_GT(othersGroups(), 0) << "the sample location has no groups to store";
    ASSERT_TRUE(Travel("TUNNEL_EAST", "north"));
    // The state as it was stored up to its groups, then the bytes cut short.
    const std::string path = m_App.m_SavedGames.LocPath(g_GameData.FindLocInfo("sample")->stateFile);
    const char* const kept[] = {"RADAR", "MECH", "ORGDATA", "BUILDS", "ORGS", "GROUPS"};
    std::vector<std::unique_ptr<CMemStream>> records;
    CGuidKey key;
    {
        FileArchive stored;
        ASSERT_TRUE(stored.Open(path.c_str()));
        for (const char* name : kept)
        {
            records.push_back(std::make_unique<CMemStream>());
            ASSERT_TRUE(stored.ReadRecord(*MakeGuidKey(&key, name), *records.back())) << name;
            records.back()->m_nPosition = records.back()->m_nCapacity;
        }
    }
    {
        FileArchive damaged;
        damaged.SetSummed(true);
        ASSERT_TRUE(damaged.Create(path.c_str()));
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_TRUE(damaged.WriteRecord(*MakeGuidKey(&key, kept[i]), *records[i])) << kept[i];
        CMemStream cut;
        cut.Write("\1\2\3", 3);
        ASSERT_TRUE(damaged.WriteRecord(*MakeGuidKey(&key, "MMS_STATE"), cut));
    }

    ASSERT_TRUE(Travel("TUNNEL_NORTH", "sample"));
    EXPECT_NE(Tree().ErrorLog().find("MMS_STATE"), std::string::npos) << Tree().ErrorLog();
    std::filesystem::remove(Tree() / "error.log"); // the refusal's line
    const auto members = [&]
    {
        std::string strays;
        for (const CMechGroup2* g : g_MechGroupList2.m_Groups)
            for (int i = 0; g && i < g->GetMemberCount(); ++i)
                if (std::find(g_pWorld->m_Mechs.begin(), g_pWorld->m_Mechs.end(), g->GetMember(i)) ==
                    g_pWorld->m_Mechs.end())
                    strays += std::string(g->m_szName) + " ";
        return strays;
    };
    EXPECT_EQ(members(), "");
    ASSERT_NE(g_pPlayerGroup, nullptr);
    EXPECT_EQ(g_MechGroupList2.GetGroup(0), g_pPlayerGroup);
    EXPECT_EQ(g_pPlayerGroup->GetMember(0), g_pWorld->GetPlayerMech());
    // An hour of the world and some frames: the organisations make their
    // groups of the new population.
    for (int i = 0; i < 4; ++i)
    {
        g_pWorld->RunWorld(30.0f);
        ASSERT_TRUE(Frame());
    }
    EXPECT_EQ(members(), "");
}

} // namespace

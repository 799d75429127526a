// The sample's doors as a new player meets them: the glider, 60 units out
// before a door and hovering at its height, flies at cruising speed straight
// at it on the forward key alone, a little to one side or in the middle,
// and is inside within a second, without touching the walls on the way: it
// keeps its speed and its armour. The hall, the garage and the depot in the
// first location, its tunnel (the way north taken from its console) and
// the north's tunnel.
#include "app/GameData.h"
#include "consoles/GCTunnel.h"
#include "location/Location.h"
#include "menus/UIMenu.h"
#include "ui/markup/HTMLWnd.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr int kForwardKey = 0x11; // W
// Where the forward key's thrust levels out for the sample's first glider
// (from a standstill it reaches 106 in 2 s and 111 in 3 s).
constexpr float kCruise = 110.0f;
// The glider's hover over level ground.
constexpr float kHover = 15.0f;
constexpr float kOut = 60.0f;

struct SApproach
{
    const char* building;
    float side; // to the right of the door's middle, looking in
    bool travel; // a tunnel: its console sends the glider north
};

class WayIn : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    WayIn() { m_StartSize = apptest::kPlaySize; }
    // The glider put kOut before the door (the entry zone's middle) and
    // side to the right, flown in on the forward key; the building's menu
    // is left by its exit tab, or a tunnel's console sends the glider on.
    ::testing::AssertionResult FlyIn(const SApproach& a)
    {
        auto* b = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(a.building, OBJ_BUILDING));
        CGliderObject* g = g_pPlayerGlider;
        if (!b || !g || !g->m_pMechanoid)
            return ::testing::AssertionFailure() << "no building " << a.building << " or no glider";
        const CVector door = b->GetEntrancePoint(0);
        CVector out = door - b->GetPosition();
        out.z = 0.0f;
        out = Normalize(out);
        const CVector in = -out, right{in.y, -in.x, 0.0f};
        CVector start = door + out * kOut + right * a.side;
        start.z = g_Location.GetHeight(start) + kHover;
        g->m_Frame.SetForward(in);
        g->m_vSight = in;
        g->SetPosition(start);
        g->m_vVelocity = in * kCruise;
        const float armour = g->m_pMechanoid->GetArmor(1);

        bool listed = false;
        m_Menus.m_Script = [&](IUI& screen, int pass)
        {
            auto* host = dynamic_cast<CTunnelUI*>(&screen);
            auto* console = host ? dynamic_cast<CGCTunnel*>(host->GetConsole(CUIMenu::kTabTunnel)) : nullptr;
            if (!a.travel || !console)
            {
                m_Menus.ClickExitTab(screen, pass);
                return;
            }
            if (pass != 1) return;
            listed = console->GetList()->GetDocument() != nullptr;
            int index = -1;
            for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count; ++i)
                if (std::strcmp(g_GameData.m_LocInfo.data[i].location, "north") == 0) index = int(i);
            console->GetList()->m_sNotifyTarget = "Loc" + std::to_string(index);
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
            console->GetText()->m_sNotifyTarget = "sendto";
            console->OnCommand(CHTMLWnd::kNotifyLink, 0);
        };
        const int entries = gametest::g_GameDriver.GetBuildingEntries();
        std::string track;
        for (int frame = 0; frame < 20 && gametest::g_GameDriver.GetBuildingEntries() == entries; ++frame)
        {
            m_Keys.m_held = kForwardKey;
            const bool drawn = Frame(&m_Keys);
            m_Keys.Update();
            if (!drawn) return ::testing::AssertionFailure() << "no frame";
            if (gametest::g_GameDriver.GetBuildingEntries() != entries) break;
            CVector local = g->GetPosition() - b->GetPosition();
            VectorTransformNormal(&local, &b->m_Frame2.m_Matrix, &local);
            const float ahead = Dot(g->m_vVelocity, in);
            char line[96];
            std::snprintf(line, sizeof line, "\n  at %.1f %.1f %.1f (door's model space) going in at %.1f", local.x,
                          local.y, local.z, ahead);
            track += line;
            if (ahead < 0.9f * kCruise)
                return ::testing::AssertionFailure() << a.building << " side " << a.side
                                                     << ": the glider lost its speed before the door" << track;
        }
        m_Keys.m_held = -1;
        if (gametest::g_GameDriver.GetBuildingEntries() != entries + 1)
            return ::testing::AssertionFailure() << a.building << " side " << a.side << " not entered" << track;
        if (g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid &&
            g_pPlayerGlider->m_pMechanoid->GetArmor(1) != armour)
            return ::testing::AssertionFailure() << a.building << " side " << a.side << ": the glider was hurt";
        if (!a.travel)
        {
            m_Menus.m_Script = nullptr;
            if (g_MMEngine.m_bInBuilding)
                return ::testing::AssertionFailure() << "the glider is still in " << a.building;
            return ::testing::AssertionSuccess();
        }
        // The journey's exit on the cycle's next pass, then the north.
        for (int exits = 0; exits < 2 && g_MMEngine.m_bLeaveCycle; ++exits)
            m_App.HandleCycleExit(1, false);
        m_Menus.m_Script = nullptr;
        if (!listed || m_App.m_nGameMode != CMMApp::kModeTunnelJourney)
            return ::testing::AssertionFailure() << "no journey north from " << a.building;
        m_App.CloseGame();
        m_App.m_nQuit = 0;
        if (!m_App.PrepareGame() || !gametest::g_GameDriver.IsEntered())
            return ::testing::AssertionFailure() << "the north was not entered: " << Tree().ErrorLog();
        g_pRenderer->PreLoad();
        return ::testing::AssertionSuccess();
    }

    apptest::CHeldKeys m_Keys;
};

// A glider that has just left a building is not taken back in by a push it
// did not steer: out of the hall's and the tunnel's menus by the exit tab,
// with a guard hovering before it, it fires rockets into the guard for four
// seconds, their blasts throwing it back at the door, and stays outside;
// turned to the door on the Left key, the forward key takes it in again,
// from wherever it was thrown. (The
// blasts threw it into the entry zone, and the player stood in the
// building's menu without having flown at its door.)
TEST_F(WayIn, ALeavingGliderIsNotTakenBackInByTheBlastsOfItsRocketsAtAGuard)
{
    constexpr int kRocketKey = 0x13, kLeftKey = 0xCB;
    for (const char* id : {"SAMPLE_HALL", "TUNNEL_EAST"})
    {
        SCOPED_TRACE(id);
        auto* b = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(id, OBJ_BUILDING));
        CGliderObject* g = g_pPlayerGlider;
        ASSERT_TRUE(b && g && g->m_pMechanoid);
        // A glider of the world's, alive (the rockets may wreck one).
        auto aGuard = [g]() -> CGliderObject*
        {
            SPointerArray<CMMObject> gliders;
            g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
            for (int i = 0; i < gliders.count; ++i)
            {
                auto* other = dynamic_cast<CGliderObject*>(gliders.items[i]);
                if (other && other != g && other->m_pMechanoid && other->m_bActive &&
                    !other->m_pMechanoid->IsKilled())
                    return other;
            }
            return nullptr;
        };
        // In, and out by the exit tab.
        apptest::PutAtTheDoor(*g, *b);
        m_Menus.m_Script = [&](IUI& screen, int pass) { m_Menus.ClickExitTab(screen, pass); };
        const int entries = gametest::g_GameDriver.GetBuildingEntries();
        for (int frame = 0; frame < 5 && gametest::g_GameDriver.GetBuildingEntries() == entries; ++frame)
            ASSERT_TRUE(Frame());
        ASSERT_EQ(gametest::g_GameDriver.GetBuildingEntries(), entries + 1);
        ASSERT_EQ(g_MMEngine.m_bInBuilding, 0);
        // The rockets, into the guard held before the glider's nose.
        const CVector door = b->GetEntrancePoint(0);
        const float outside = std::hypot(door.x - g->GetPosition().x, door.y - g->GetPosition().y);
        float nearest = outside;
        for (int frame = 0; frame < 80; ++frame)
        {
            g->m_Frame.UpdateAxes();
            const CVector nose = Normalize(CVector{g->ForwardAxis().x, g->ForwardAxis().y, 0.0f});
            CGliderObject* guard = aGuard();
            ASSERT_NE(guard, nullptr);
            guard->SetPosition(g->GetPosition() + nose * 20.0f);
            guard->m_vVelocity = CVector{};
            m_Keys.m_held = kRocketKey;
            ASSERT_TRUE(Frame(&m_Keys));
            m_Keys.Update();
            ASSERT_EQ(gametest::g_GameDriver.GetBuildingEntries(), entries + 1)
                << "taken back in " << frame * kStep << " s after leaving";
            nearest = std::min(nearest, std::hypot(door.x - g->GetPosition().x, door.y - g->GetPosition().y));
        }
        m_Keys.m_held = -1;
        EXPECT_LT(nearest, outside - 10.0f) << "the blasts did not throw the glider back at the door";
        // From wherever the blasts threw it (in the doorway too), turned on
        // the Left key till its nose points into the building, past the
        // door's middle, and flown on with the forward key: in again. The
        // guard stays held where the rockets left it, behind the glider:
        // let go, the glider that was shot at for four seconds rams the
        // shooter, a push of its own and no blast of the glider's rockets.
        ASSERT_NE(aGuard(), nullptr);
        const CVector held = aGuard()->GetPosition();
        CVector in = b->GetPosition() - door;
        in.z = 0.0f;
        const CVector inside = door + Normalize(in) * 40.0f;
        for (int frame = 0; frame < 300 && gametest::g_GameDriver.GetBuildingEntries() == entries + 1; ++frame)
        {
            if (CGliderObject* guard = aGuard())
            {
                guard->SetPosition(held);
                guard->m_vVelocity = CVector{};
            }
            g->m_Frame.UpdateAxes();
            const CVector nose = g->ForwardAxis(), way = inside - g->GetPosition();
            const float off = std::atan2(nose.x * way.y - nose.y * way.x, nose.x * way.x + nose.y * way.y);
            m_Keys.m_held = std::fabs(off) > 0.1f ? kLeftKey : -1;
            m_Keys.m_held2 = std::fabs(off) < 0.5f ? kForwardKey : -1;
            ASSERT_TRUE(Frame(&m_Keys));
            m_Keys.Update();
        }
        m_Keys.m_held = m_Keys.m_held2 = -1;
        m_Menus.m_Script = nullptr;
        EXPECT_EQ(gametest::g_GameDriver.GetBuildingEntries(), entries + 2) << "not in again through the door";
    }
}

TEST_F(WayIn, AGliderAtCruisingSpeedFliesThroughEveryDoor)
{
    g_GameData.GetLocInfo("north").tickets = 1;
    const SApproach approaches[] = {
        {"SAMPLE_HALL", -6.0f, false}, {"SAMPLE_GARAGE", 6.0f, false}, {"SAMPLE_DEPOT", 0.0f, false},
        {"TUNNEL_EAST", 6.0f, true},   {"TUNNEL_NORTH", -6.0f, false},
    };
    for (const SApproach& a : approaches)
        EXPECT_TRUE(FlyIn(a));
    EXPECT_STREQ(g_pWorld->m_szLocationName, "north");
}
} // namespace

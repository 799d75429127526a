// A new player's first flights, played on the real application through the
// platform's input seam at 8 and at 30 frames a second: a pilot that steers
// only by taps of a tenth of a second on Left and Right (stamped on the
// test's clock, so each is held exactly that long), looking at the glider's
// heading between taps and never setting it, holds W to fly and X to
// brake. From the new game's start it flies in through the hall's door
// (the start faces it), leaves by the exit tab, flies out south-east to
// the tunnel building and in through its door, leaves it, flies round its
// side and north past the capsules' stations (the depot lies north-west,
// behind the tunnel building and beyond the stations), and on to the depot
// and in through its door. It fails on
// more than a few corrections (a tap the other way after one that turned
// too far) on a way to a door, and on any collision of the glider near a
// building but with another glider: the pilot's pad has force feedback,
// and each collision starts its collision effect. The computer pilots'
// ways differ a little from run to run (the loader thread brings the
// models at the machine's pace, and what a type reads from its model is
// there from then on), so at times one hovers before the depot's door as
// the pilot comes.
#include "PlayedGame.h"
#include "common/MissingAssets.h"

#include "menus/MainUI.h"
#include "menus/MenuButton.h"
#include "menus/UIMenu.h"
#include "tools/mksample/SampleLocation.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tapping_pilot
{
using apptest::App;
using apptest::g_Desk;
using apptest::SStep;

constexpr std::uint8_t kLeftKey = 0xCB, kRightKey = 0xCD, kForwardKey = 0x11, kBrakeKey = 0x2D;
constexpr std::uint32_t kTapMs = 100;
// The pilot looks at the heading again once a tap's turn has run out.
constexpr std::uint32_t kLookMs = 350;
// A heading off by less than this is good enough: a little more than half
// a tap's turn at rest (16 degrees), so that one tap does not swing it past
// the other side.
constexpr float kDeadBand = 9.0f * 3.14159265f / 180.0f;
constexpr int kMaxCorrections = 3;
constexpr std::uint32_t kCorrectionMs = 2000;

class TappingPilot : public apptest::CPlayedAppTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        m_fStep = 1.0f / float(GetParam());
        apptest::CPlayedAppTest::SetUp();
        testutil::ForgetMissingAssets();
        // The pilot's pad: its collision effect counts the knocks.
        std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
        const std::size_t at = cfg.find("Joystick=0");
        ASSERT_NE(at, std::string::npos);
        cfg[at + 9] = '1';
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
        g_Desk.AddJoystick("pilot's pad", true);
        apptest::g_DeskClock = [this] { return std::uint32_t(m_now); };
    }
    void TearDown() override
    {
        g_Desk.RemoveJoysticks();
        apptest::CPlayedAppTest::TearDown();
    }

    static bool InFlight() { return !App().m_pDialog && g_pPlayerGlider; }
    static CGliderObject* Glider() { return g_pPlayerGlider; }
    std::uint32_t Now() const { return std::uint32_t(m_now); }
    void Hold(std::uint8_t key, bool down)
    {
        if (m_Held[key] == down) return;
        m_Held[key] = down;
        g_Desk.Key(key, down, Now());
    }
    void LetGo() override
    {
        for (std::uint8_t key : {kForwardKey, kBrakeKey})
            Hold(key, false);
    }
    // The collision effect's starts so far.
    static int Knocks()
    {
        const auto& effects = g_Desk.Effects();
        return effects.size() > 1 ? effects[1].starts : 0;
    }
    // Another glider that the player's may have run into within the frame:
    // their spheres apart by less than the frame's travel of one towards
    // the other (the knock throws them apart before the pilot looks).
    const CMMObject* GliderRunInto() const
    {
        const CGliderObject* self = Glider();
        for (CMMObject* o : g_ObjectList.m_Objects)
        {
            const auto* g = dynamic_cast<const CGliderObject*>(o);
            if (!g || g == self || !g->m_bAlive) continue;
            const float travel = (g->m_vVelocity - self->m_vVelocity).Length() * m_fStep;
            if ((g->GetPosition() - self->GetPosition()).Length() - g->m_fRadius - self->m_fRadius < travel + 2.0f)
                return g;
        }
        return nullptr;
    }
    // A knock near a building is a wall touched, unless the glider ran into
    // another: a computer pilot may hover before a door as the pilot comes.
    void CountWallTouches()
    {
        const int knocks = Knocks();
        if (knocks == m_nKnocks || !Glider()) return;
        m_nKnocks = knocks;
        if (GliderRunInto())
        {
            ++m_nGliderKnocks;
            return;
        }
        for (const char* id : {"SAMPLE_HALL", "TUNNEL_EAST", "SAMPLE_DEPOT"})
            if (CMMObject* b = g_ObjectList.FindByGameId(id, OBJ_BUILDING);
                b && (b->GetPosition() - Glider()->GetPosition()).Length() < 90.0f)
            {
                ADD_FAILURE() << "the glider touched a wall of " << id << " at (" << Glider()->GetPosition().x << ", "
                              << Glider()->GetPosition().y << ")" << Near();
            }
    }

    // What else stands within 40 of the glider (a knock may have been
    // another glider's, not the wall's): kind, name and distance.
    static std::string Near()
    {
        std::string out;
        for (CMMObject* o : g_ObjectList.m_Objects)
        {
            if (o == Glider() || !o->m_bAlive) continue;
            const float d = (o->GetPosition() - Glider()->GetPosition()).Length() - o->m_fRadius;
            if (d > 40.0f) continue;
            char line[96];
            const auto* g = dynamic_cast<const CGliderObject*>(o);
            std::snprintf(line, sizeof line, "; type %d \"%.31s\" %.1f away", o->m_nType,
                          g && g->m_pMech ? g->m_pMech->m_szId : o->m_szGameId, double(d));
            out += line;
        }
        return out;
    }

    // The heading's error towards a point, radians, positive to the right
    // (seen from above, y north and x east).
    static float Off(const CVector& to)
    {
        const CVector at = Glider()->GetPosition();
        const CVector nose = Glider()->ForwardAxis();
        const float dx = to.x - at.x, dy = to.y - at.y;
        return std::atan2(nose.x * dy - nose.y * dx, nose.x * dx + nose.y * dy);
    }
    // One read of the pilot: a tap that is over is let go; otherwise, once
    // the last turn has run out, a heading off by more than the dead band
    // gets a tap towards the point.
    void Steer(const CVector& to)
    {
        if (m_nTapKey)
        {
            if (Now() < m_uTapDown + kTapMs) return;
            g_Desk.Key(m_nTapKey, false, m_uTapDown + kTapMs);
            m_uTapUp = m_uTapDown + kTapMs;
            m_nTapKey = 0;
            return;
        }
        if (Now() < m_uTapUp + kLookMs) return;
        const float off = Off(to);
        if (std::fabs(off) < kDeadBand) return;
        const int way = off > 0.0f ? 1 : -1;
        // A tap back soon after one that turned too far corrects it; one
        // long after keeps a course the glider drifted from.
        if (m_nLastWay && way != m_nLastWay && Now() < m_uTapUp + kCorrectionMs) ++m_nCorrections;
        std::printf("tap %d at %u: off %.1f, speed %.1f, at (%.0f, %.0f), to (%.0f, %.0f)\n", way, Now(), off * 57.3f,
                    Glider()->m_vVelocity.Length(), Glider()->GetPosition().x, Glider()->GetPosition().y, to.x, to.y);
        m_nLastWay = way;
        ++m_nTaps;
        m_nTapKey = way > 0 ? kRightKey : kLeftKey;
        m_uTapDown = Now();
        g_Desk.Key(m_nTapKey, true, m_uTapDown);
    }
    // A new way: its corrections are counted afresh.
    void NewWay()
    {
        m_nLastWay = 0;
        m_nCorrections = 0;
    }

    // From where the glider is to a door that faces south, and in through
    // it: to a point before the door, braked to a stop there, turned to
    // face the door, then at a walk up to it, where it waits for the door
    // to open, and on in; over once the building's menu runs.
    std::function<bool(int)> InThroughTheDoor(const char* id, bool straightIn)
    {
        return [this, id, straightIn, phase = straightIn ? 3 : 0](int) mutable
        {
            if (ScreenAs<CUIMenu>())
            {
                LetGo();
                return true;
            }
            auto* building = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(id, OBJ_BUILDING));
            if (!building || !InFlight()) return false;
            CountWallTouches();
            if (phase == 0) NewWay(), phase = 1;
            const CVector door = building->GetEntrancePoint(0);
            const CVector at = Glider()->GetPosition();
            const float speed = Glider()->m_vVelocity.Length();
            const CVector before = gametest::FromTheDoor(*building, door, 110.0f);
            const float out = gametest::AtTheDoor(*building, door, at).out;
            if (phase == 1)
            {
                // At speed, braked in time to stop at the point.
                Steer(before);
                const float left = std::hypot(before.x - at.x, before.y - at.y);
                const bool near = left < 150.0f;
                Hold(kForwardKey, std::fabs(Off(before)) < 0.4f && (!near || speed < 25.0f));
                Hold(kBrakeKey, near && speed > 30.0f);
                if (left < 15.0f) phase = 2, NewWay();
            }
            // On the door's line a little ahead.
            const CVector ahead = gametest::FromTheDoor(*building, door, std::max(out - 40.0f, -20.0f));
            if (phase == 2)
            {
                // Stopped, then turned to the door.
                Hold(kForwardKey, false);
                Hold(kBrakeKey, speed > 2.0f);
                Steer(ahead);
                if (speed < 3.0f && std::fabs(Off(ahead)) < kDeadBand && !m_nTapKey)
                    phase = 3, Hold(kBrakeKey, false), NewWay();
            }
            if (phase == 3)
            {
                // Straight in from the start, which faces the door from
                // off its line: at the door itself, not onto its line first
                // (that way ran into the posts' field beside the start).
                Steer(straightIn ? door : ahead);
                const float toDoor = out - 30.0f;
                if (straightIn)
                    Hold(kForwardKey, true);
                else if (toDoor > 0.0f || building->m_nDoorState == CBuildingObject::kOpen)
                    Hold(kForwardKey, speed < (toDoor > 20.0f ? 20.0f : 8.0f));
                else
                {
                    Hold(kForwardKey, false);
                    Hold(kBrakeKey, speed > 1.0f);
                }
                if (building->m_nDoorState == CBuildingObject::kOpen) Hold(kBrakeKey, false);
            }
            EXPECT_LE(m_nCorrections, kMaxCorrections) << "on the way to the door of " << id;
            return false;
        };
    }
    // On the way to a point (sheet's east and north), at speed and braked
    // as it comes near; over within 40 units of it.
    std::function<bool(int)> ByWayOf(float east, float north)
    {
        return [this, to = SampleSpot(east, north), started = false](int) mutable
        {
            if (!InFlight()) return false;
            CountWallTouches();
            if (!started) NewWay(), started = true;
            const CVector at = Glider()->GetPosition();
            const float left = std::hypot(to.x - at.x, to.y - at.y);
            const float speed = Glider()->m_vVelocity.Length();
            Steer(to);
            Hold(kForwardKey, std::fabs(Off(to)) < 0.4f && (left > 100.0f || speed < 25.0f));
            Hold(kBrakeKey, left < 100.0f && speed > 30.0f);
            if (left >= 40.0f) return false;
            LetGo();
            return true;
        };
    }
    static std::function<bool(int)> OutByTheExitTab()
    {
        return [clicked = -1](int pass) mutable
        {
            if (auto* menu = ScreenAs<CUIMenu>())
            {
                if (clicked < 0) clicked = pass;
                CMenuButton* exit = menu->GetTab(CUIMenu::kTabExit);
                if (exit) Click(exit->m_Rect, (pass - clicked) % 4);
                return false;
            }
            return clicked >= 0 && InFlight();
        };
    }

    bool m_Held[256] = {};
    std::uint8_t m_nTapKey = 0;
    std::uint32_t m_uTapDown = 0, m_uTapUp = 0;
    int m_nLastWay = 0, m_nTaps = 0, m_nCorrections = 0, m_nKnocks = 0, m_nGliderKnocks = 0;
};

TEST_P(TappingPilot, ThroughTheHallsDoorToTheTunnelAndTheDepotByTapsAlone)
{
    Play({
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"W from the start in through the hall's door", 15 * GetParam(), InThroughTheDoor("SAMPLE_HALL", true)},
        {"out of the hall by the exit tab", 30, OutByTheExitTab()},
        {"to the tunnel building and in through its door", 60 * GetParam(), InThroughTheDoor("TUNNEL_EAST", false)},
        {"out of the tunnel building by the exit tab", 30, OutByTheExitTab()},
        {"round the tunnel building's side", 20 * GetParam(), ByWayOf(kSampleTunnelX + 150.0f, kSampleTunnelY - 60.0f)},
        {"north past the capsules' stations", 30 * GetParam(), ByWayOf(kSampleTunnelX + 150.0f, kSampleDepotY - 200.0f)},
        {"to the depot and in through its door", 60 * GetParam(), InThroughTheDoor("SAMPLE_DEPOT", false)},
        {"out of the depot by the exit tab", 30, OutByTheExitTab()},
        {"open the pause menu to quit", 10, OpenPauseMenu},
        {"quit from the pause menu", 40, MenuItem(true, CMainUI::kExit)},
    }, "tapping_pilot_failed.png");
    std::string commandLine;
    g_Random.SetState(kStartState);
    EXPECT_EQ(RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "tapping pilot"), 0);
    EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the last step";
    EXPECT_EQ(Tree().ErrorLog(), "");
    EXPECT_EQ(testutil::UnexpectedMissingAssets(), std::vector<std::string>{});
    std::printf("the tapping pilot at %d frames a second: %d taps, %d knocks (%d into other gliders)\n", GetParam(),
                m_nTaps, m_nKnocks, m_nGliderKnocks);
}

INSTANTIATE_TEST_SUITE_P(AtFramesASecond, TappingPilot, ::testing::Values(8, 30));

} // namespace tapping_pilot

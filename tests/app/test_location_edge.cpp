// A new player's free flight over the sample location, played on the real
// application through the platform's input seam (fixed seed and frame
// time): from the start point and from before each building's door (the
// hall, the garage, the depot, the tunnel), a glider flown straight at full
// speed (W with run held) in eight directions is still flying after 30 s
// and has not come to the location's burning edge; flown straight into the
// edge's zone at full speed, at 5 and at 30 frames a second, it loses shield
// over several frames before it is wrecked, and the game is over.
//
// The half-minute flights take a frame of a second each (the frame timer's
// longest), forty of them some 1,200 frames, in the smallest window and
// view range the settings take. At a frame a second a glider flies less far
// in half a minute than at 20 frames a second (east from the start 4,700
// units against 5,500; 4,800 at 5 frames a second): each flight is held to
// the distance a glider at the top speed the flights saw would cover in the
// whole half minute, more than any frame rate flies.
//
// The machines' roaming draws from the one random sequence, and while it
// rains the thunder's draw waits until its sound has ended on the sound
// device's own clock; frames that are not the wall clock's put the machines
// in other places from run to run, so a flight may meet one or not.
#include "PlayedGame.h"
#include "common/MissingAssets.h"
#include "foundation/GameTime.h"

#include "location/Location.h"
#include "menus/MainUI.h"
#include "menus/UIMenu.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/ObjectList.h"
#include "world/SysObject.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace location_edge
{
using apptest::App;
using apptest::g_Desk;

constexpr std::uint8_t kEscapeKey = 0x01, kForwardKey = 0x11, kRunKey = 0x2A;
constexpr float kRoamSeconds = 30.0f;
// The frame of the half-minute flights, and the two frame rates of the
// flights into the burn.
constexpr float kRoamStep = 1.0f;
constexpr float kBurnSteps[] = {0.2f, 1.0f / 30.0f};

// The edge's burning zone: its depth is 2 squares on a map below 1,025
// squares a side, 8 below 2,049, else 48.
float Margin()
{
    const int w = g_Location.m_nWidth - 1;
    return 10.0f * (w < 1025 ? 2.0f : w < 2049 ? 8.0f : 48.0f);
}
float EastLine()
{
    return float(g_Location.m_nWidth - 1) * 10.0f - Margin();
}
// How far a point lies inside the line where the burn begins (negative in
// the zone).
float ToTheBurn(const CVector& p)
{
    const float south = float(g_Location.m_nHeight - 1) * 10.0f - Margin();
    return std::min({p.x - Margin(), p.y - Margin(), EastLine() - p.x, south - p.y});
}

// Where the flights start: the new game's start point and 60 units out of
// each building's door, where a glider that leaves it comes out.
struct SPlace
{
    const char* name;
    const char* building; // null: the start point
};
constexpr SPlace kPlaces[] = {{"the start", nullptr},
                              {"the hall's door", "SAMPLE_HALL"},
                              {"the garage's door", "SAMPLE_GARAGE"},
                              {"the depot's door", "SAMPLE_DEPOT"},
                              {"the tunnel's door", "TUNNEL_EAST"}};

class LocationEdge : public apptest::CPlayedAppTest
{
protected:
    // The smallest window and view range the settings take: the flights
    // are the same (the world steps apart from the picture), and a frame
    // costs a third of one at the sample's 1024 x 768 and 256.
    void SetUp() override
    {
        m_fStep = kRoamStep;
        CPlayedAppTest::SetUp();
        SetConfig({{"ScreenWidth=", "640"}, {"ScreenHeight=", "480"}, {"VisibleRadius=", "64"}});
    }
    static bool InFlight() { return !App().m_pDialog && g_pPlayerGlider; }
    static CMechanoid& Pilot() { return *g_pPlayerGlider->m_pMechanoid; }
    static void HoldFullSpeed(bool down)
    {
        g_Desk.Key(kForwardKey, down);
        g_Desk.Key(kRunKey, down);
    }
    void LetGo() override { HoldFullSpeed(false); }

    static CVector PlaceOf(const SPlace& place)
    {
        if (!place.building)
        {
            const CSysObject* start = g_ObjectList.FindSysObject("SAMPLE_HALL", 9);
            EXPECT_NE(start, nullptr) << "the start point";
            if (!start) return kSampleStartSpot;
            const CMatrix& m = start->m_Frame.m_Matrix;
            return CVector{m.m[3][0], m.m[3][1], m.m[3][2]};
        }
        const CMMObject* building = g_ObjectList.FindByGameId(place.building, OBJ_BUILDING);
        EXPECT_NE(building, nullptr) << place.building;
        return building ? gametest::FromTheDoor(*building, building->GetPosition(), 60.0f) : CVector{};
    }
    // The glider at rest over the ground at p, facing along d, mended.
    static void PutAt(const CVector& p, const CVector& d)
    {
        CGliderObject& glider = *g_pPlayerGlider;
        glider.m_Frame.SetForward(d);
        glider.SetPosition(CVector{p.x, p.y, g_Location.GetHeight(p) + 10.0f});
        glider.m_vVelocity = CVector{};
        Pilot().RepairAll();
    }

    // The eight flights from a place, one after another, each W and run held
    // for half a minute from rest. A flight into a building's door ends in
    // its menu (Escape leaves it): no edge lies that way.
    std::function<bool(int)> Roam(const SPlace& place)
    {
        return [this, place, flight = 0, from = 0, inside = false, last = CVector{}](int pass) mutable
        {
            if (ScreenAs<CUIMenu>())
            {
                HoldFullSpeed(false);
                Press(kEscapeKey, (pass - from) % 4);
                inside = true;
                return false;
            }
            if (!InFlight()) return false;
            const int frame = pass - from;
            const int degrees = flight * 45;
            const float angle = float(degrees) * 0.0174532925f;
            SCOPED_TRACE(std::string(place.name) + ", " + std::to_string(degrees) + " degrees from north");
            if (frame == 0)
            {
                PutAt(PlaceOf(place), SampleOffset(std::sin(angle), std::cos(angle)));
                HoldFullSpeed(true);
                m_Flights.push_back({place.name, degrees, 1e9f, 0.0f});
                last = g_pPlayerGlider->GetPosition();
                return false;
            }
            SFlight& f = m_Flights.back();
            const CVector at = g_pPlayerGlider->GetPosition();
            f.nearest = std::min(f.nearest, ToTheBurn(at));
            f.flown += std::hypot(at.x - last.x, at.y - last.y);
            last = at;
            // A machine that rams the glider throws it faster than its own
            // push flies it (up to 316 units a second against 212): the
            // frame of a knock and the next are left out of the top speed.
            if (g_GameTime - g_pPlayerGlider->m_dKnockLast > 2.0 * double(m_fStep))
                m_fTopSpeed = std::max(
                    m_fTopSpeed, std::hypot(g_pPlayerGlider->m_vVelocity.x, g_pPlayerGlider->m_vVelocity.y));
            EXPECT_FALSE(Pilot().IsKilled()) << "wrecked " << float(frame) * m_fStep << " s out";
            EXPECT_GT(f.nearest, 0.0f) << "in the edge's burn " << float(frame) * m_fStep << " s out";
            if (!inside && float(frame) * m_fStep < kRoamSeconds) return false;
            HoldFullSpeed(false);
            inside = false;
            from = pass + 1;
            return ++flight == 8;
        };
    }

    // Straight into the edge's burn east of the start at full speed, the
    // frame rate one of kBurnSteps: the frame timer settles on the new step
    // first; then the glider, at the top speed the flights saw, is put a
    // second's flight before the zone and flown on until it is wrecked.
    std::function<bool(int)> IntoTheBurn(float step)
    {
        return [this, step, settled = -1, start = 0, shield = 0.0f](int pass) mutable
        {
            if (!InFlight()) return false;
            if (settled < 0)
            {
                m_fStep = step;
                settled = pass + CFrameTimer::kStamps + 2;
            }
            CGliderObject& glider = *g_pPlayerGlider;
            const CVector east{1.0f, 0.0f, 0.0f};
            if (pass < settled)
            {
                PutAt(kSampleStartSpot, east);
                return false;
            }
            if (pass == settled)
            {
                // The zone's line east, a second's flight ahead.
                const CVector at{EastLine() - m_fTopSpeed, kSampleStartSpot.y, 0.0f};
                PutAt(at, east);
                glider.m_vVelocity = east * m_fTopSpeed;
                HoldFullSpeed(true);
                shield = Pilot().GetShield(0);
                EXPECT_GT(shield, 0.5f) << "the shield is down before the burn";
                m_Falls = 0;
                m_fFirstLoss = -1.0f;
                start = pass;
                return false;
            }
            const float t = float(pass - start) * step;
            if (Pilot().IsKilled() || glider.m_bDestroyed)
            {
                HoldFullSpeed(false);
                m_fWreckedAfter = m_fFirstLoss < 0.0f ? 0.0f : t - m_fFirstLoss;
                return true;
            }
            const float now = Pilot().GetShield(0);
            if (now < shield)
            {
                ++m_Falls;
                if (m_fFirstLoss < 0.0f) m_fFirstLoss = t;
            }
            shield = now;
            return false;
        };
    }
    // The wrecked glider's game is over: the main menu comes back.
    static bool GameOver(int)
    {
        auto* menu = ScreenAs<CMainUI>();
        return menu && !menu->IsPause();
    }

    // A flight: where from and which way, how near the burn's line it came
    // and how far it flew.
    struct SFlight
    {
        const char* place;
        int degrees;
        float nearest, flown;
    };
    std::vector<SFlight> m_Flights;
    float m_fTopSpeed = 0.0f, m_fFirstLoss = -1.0f, m_fWreckedAfter = 0.0f;
    int m_Falls = 0;
};

TEST_F(LocationEdge, HalfAMinuteFromEveryDoorAndTheBurnSeenBeforeTheWreck)
{
    testutil::ForgetMissingAssets();
    std::vector<apptest::SStep> steps = {
        {"new game from the main menu", 60, MenuItem(false, CMainUI::kNewGame)},
        {"the new game in flight", 100, [](int) { return InFlight(); }}};
    for (const SPlace& place : kPlaces)
        steps.push_back({place.name, 8 * int(kRoamSeconds / kRoamStep + 40.0f), Roam(place)});
    struct SBurn
    {
        int falls;
        float seconds;
    };
    std::vector<SBurn> burns;
    for (const float step : kBurnSteps)
    {
        if (step != kBurnSteps[0])
        {
            steps.push_back({"a new game", 60, MenuItem(false, CMainUI::kNewGame)});
            steps.push_back({"the new game in flight", 100, [](int) { return InFlight(); }});
        }
        steps.push_back({"into the burn at full speed", 2000, IntoTheBurn(step)});
        steps.push_back({"what the burn showed", 1,
                         [this, &burns](int)
                         {
                             burns.push_back({m_Falls, m_fWreckedAfter});
                             return true;
                         }});
        steps.push_back({"the game is over: the main menu", 400, GameOver});
    }
    steps.push_back({"quit from the main menu", 40, MenuItem(false, CMainUI::kExit)});
    Play(std::move(steps), "location_edge_failed.png");
    std::string commandLine;
    g_Random.SetState(kStartState);
    EXPECT_EQ(RunApplication(&apptest::RegisterPlayedClasses, commandLine.data(), "location edge"), 0);
    EXPECT_EQ(m_nStep + 1, m_Steps.size()) << "the program ended before the last step";
    // At the top speed all the way, the rest of the half minute would not
    // have taken any flight to the burn either.
    ASSERT_EQ(m_Flights.size(), std::size(kPlaces) * 8);
    std::printf("top speed %.1f units a second\n", m_fTopSpeed);
    for (const SPlace& place : kPlaces)
    {
        const SFlight* nearest = nullptr;
        for (const SFlight& f : m_Flights)
        {
            if (f.place != place.name) continue;
            EXPECT_GT(f.nearest, kRoamSeconds * m_fTopSpeed - f.flown)
                << f.place << ", " << f.degrees
                << " degrees: at full speed all the way it would have come to the burn";
            if (!nearest || f.nearest < nearest->nearest) nearest = &f;
        }
        std::printf("from %s the burn's line %.0f units away at the nearest (%d degrees, %.0f flown)\n",
                    place.name, nearest->nearest, nearest->degrees, nearest->flown);
    }
    ASSERT_EQ(burns.size(), std::size(kBurnSteps));
    for (std::size_t i = 0; i < burns.size(); ++i)
    {
        SCOPED_TRACE(std::to_string(int(std::lround(1.0f / kBurnSteps[i]))) + " frames a second");
        std::printf(
            "at %.0f frames a second: the shield fell in %d frames, wrecked %.2f s after the first loss\n",
            1.0f / kBurnSteps[i], burns[i].falls, burns[i].seconds);
        EXPECT_GE(burns[i].falls, 3) << "the burn was not seen before the wreck";
    }
    EXPECT_EQ(Tree().ErrorLog(), "");
    // The sample has no death music yet; nothing else may be missing.
    std::vector<std::string> missing = testutil::UnexpectedMissingAssets();
    std::erase_if(missing, [](const std::string& miss) { return miss.rfind("music MUS_DIED_", 0) == 0; });
    EXPECT_EQ(missing, std::vector<std::string>{});
}

} // namespace location_edge

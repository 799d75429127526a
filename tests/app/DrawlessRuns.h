// The application tests that run on Mesa's no-op driver when ctest runs them:
// long plays judged by the game's state alone. Every draw the game makes
// still goes through the real Direct3D layer and the GL front end (its
// calls, its shader programs' compilation and linking, its errors), but
// nothing is rasterised; in these tests that was most of their time under
// the sanitizers. The no-op driver keeps no shader cache, so a start-up costs
// about ten seconds more there (its programs compiled afresh): a short test
// is quicker drawing, and only those below gain.
//
// The driver is chosen once per process, at its first GL context: a process
// that runs more than one test (a filter, a repeat, the whole program by
// hand) draws for all of them. A test that reads a picture back while nothing
// is drawn fails at the read (gfxtest::ExpectDrawn).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace apptest
{

// "Suite.Test" as gtest names them: a parameterised suite with its prefix, a
// parameterised test with its row; a name ending in '*' stands for every
// name it begins.
inline constexpr std::string_view kDrawlessTests[] = {
    "AtFramesASecond/TappingPilot.ThroughTheHallsDoorToTheTunnelAndTheDepotByTapsAlone/*",
    "AtTheSampleSize/PlayedTour.ANewGameAtFiveFramesASecondWaitsHalfAMinuteUntouchedThenWAloneFliesIn/*",
    "AtTheSampleSize/PlayedTour.CommandMenuViewsAndFireEveryTabASaveAndLoadByMouseADeathAndANewGame/*",
    "AtTheSampleSize/PlayedTour.EveryLitItemOfTheCommandMenuActs/*",
    "AtTheSampleSize/PlayedTour.EveryNewGameStartsAtTheStartPointAtRestFacingTheHallsDoor/*",
    "BoundaryFence.FlownAtFromTheStartAtFiveAndSixtyFramesASecondItTurnsTheGliderBack",
    "DepotHours.TheDepotIsGivenAndGuardedOnceInHoursOfPlayAndAfterALoad",
    "Guards.APilotWhoLeavesThemAloneIsLeftAlone",
    "Guards.ARocketHitMakesThePairFlyAtThePlayerAndFire",
    "Guards.AnAttackTheNewGlidersCannotCarryOutEndsInsteadOfHovering",
    "HallVisits.TheFirstVisitPaysAndATouchOfTheKeysAfterLeavingStaysOutside",
    "LocationEdge.HalfAMinuteFromEveryDoorAndTheBurnSeenBeforeTheWreck",
    "OnEachScreen/PlayedSession.IntoTheHallTradeRefitQuestTicketsASaveALoadTheTunnelAndBack/*",
    "OnEachScreen/PlayedSession.TheDepotGivenAtTheFirstHourOpensTheClanConsole/*",
    "PlayPrograms.AFlightThroughDayNightRainAFightAndTheHallCompilesNone",
    "PlayedFlight.OutOfTheHallLevelNoHeavyGunSilentAndAfterADeathAtTheEdgeANewGameInTheOpen",
    "PlayerInput.AKeyPressedAndLetGoBetweenTwoReadsActsOnce",
    "PlayerInput.ATapTurnsAsFarAtAnyFrameRate",
    "PlayerInput.ATapTurnsForItsTimeAroundAStall",
    "PlayerInput.LeftHeldOneSecondTurnsAsFarAtAnyFrameRate",
    "SampleMachines.TheHallsGathererFetchesAContainersMechanoidsAndBringsThemHome",
    "SampleMachines.TwoCapsulesShuttleBetweenTheStations",
    "WayIn.AGliderAtCruisingSpeedFliesThroughEveryDoor",
    "WayIn.ALeavingGliderIsNotTakenBackInByTheBlastsOfItsRocketsAtAGuard",
    "WorldGroups.TheDescribedGroupsFlyTheSampleRoads",
};

inline bool IsDrawlessTest(std::string_view name)
{
    for (std::string_view pattern : kDrawlessTests)
        if (pattern.ends_with('*') ? name.starts_with(pattern.substr(0, pattern.size() - 1)) : name == pattern)
            return true;
    return false;
}

// Called before the test's first GL context.
inline void SkipDrawingIfDrawless()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() != 1 || GTEST_FLAG_GET(repeat) != 1) return;
    const ::testing::TestInfo* test = unit.current_test_info();
    if (test && IsDrawlessTest(std::string(test->test_suite_name()) + "." + test->name()))
        setenv("GALLIUM_NOOP", "1", 0);
}

} // namespace apptest

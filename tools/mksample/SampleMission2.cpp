// The second sample mission: the depot's sensor, an escort, a timer and the
// pick-ups that a special action scatters.
//
//   sample_escort  game script, [EVENTS] OnTen: once in a game (the
//                  saved variable DEPOT_ARMED tells), an hour's timer
//                  (built-in 16) calling OnDepotTimer, which hands the
//                  group of a mech of neither the merchants nor the player
//                  (built-in 30) to the player as its escort (44), or,
//                  where there is no such mech (a journey took the
//                  player to the north), sets itself again an hour on;
//                  [OBJECTS] DEPOT_YARD: OnEnterSensor, once in a game
//                  (DEPOT_REACHED), gives the depot to the player's clan
//                  (built-in 102), so that its clan console is played,
//                  and says DEPOT_REACHED;
//                  [EVENTS] OnEscortDie says ESCORT_LOST for any escort
//                  without a script of its own. Each also sets the script
//                  variable of its name (DEPOT_ARMED, DEPOT_REACHED,
//                  DEPOT_TIMER, ESCORT_LOST) to 1.
//   sample.scr     the location's hourly mission script (the game runs
//                  its EACHHOUR at every game hour in the location "sample"):
//                  the first hour starts the second mission: a sensor for
//                  the player on the helper point DEPOT_YARD at the depot
//                  (a sensor's target is looked up as a system point, then
//                  as an object's id, then as a road node: "SAMPLE_DEPOT"
//                  would be the depot building's or its road node's
//                  object, a sensor of radius 1.9) and a two-hour timer;
//                  EACHHOUR_TIMEOUT (M2_TIMEOUT after a load) scatters
//                  pick-ups over the location (special action 3).

#include "tools/mksample/SampleScripts.h"

#include "platform/Ini.h"
#include "script/ScriptInter.h"
#include "tools/scriptc/CodeTreeBuilder.h"

#include <cstdio>

namespace
{
// The call table's number of the building capture (organisation, building).
constexpr int kCaptureBuilding = 102;

const char* const kMission2Source =
    R"(// The location's hourly script: the first game hour starts the second
// mission (the depot, the escort and the scattered pick-ups).
PROC EACHHOUR
IF(!M2.GET)
{
    _SETEVENT(M2.GET);
    _ADDSENSOR(DEPOT_YARD);
    _STARTTIMER(M2, 2);
}
END

// Time is up: pick-ups fall over the location. The timer set in EACHHOUR
// ends in EACHHOUR_TIMEOUT; after a saved game, which keeps no procedure,
// in M2_TIMEOUT, the timer's name.
PROC EACHHOUR_TIMEOUT
PROC M2_TIMEOUT
_PROCESS(3);
END
)";

std::vector<std::uint8_t> SampleEscort()
{
    CCodeTreeBuilder b;
    SScriptSymbol* armed = b.Var("ARMED", DT_INT);
    SScriptSymbol* reached = b.Var("REACHED", DT_INT);
    SScriptSymbol* guard = b.Var("GUARD", DT_CHAR);
    SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, 1);
    SScriptSymbol* ten = b.Proc("OnTen", DT_INT);
    SScriptSymbol* sensor = b.Proc("OnEnterSensor", DT_INT);
    SScriptSymbol* escort = b.Proc("OnEscortDie", DT_INT);
    SScriptSymbol* timer = b.Proc("OnDepotTimer", DT_INT);
    auto s = [&b](const char* text) { return b.Str(text); };
    // The depot is armed and given once in a game: what tells it is the
    // script variable of the manager (built-ins 4 and 5), which the saved
    // game keeps, not a variable of this script, which a load starts from
    // 0 again. The mission's hourly script puts the yard's sensor again
    // after a load (its events are the mission's own and a load clears
    // them): its second firing finds the depot given.
    CTreeNode* tenDecl = b.ProcDecl(
        ten, {object},
        b.List({b.Assign(armed, b.Oper(5, DT_INT, {s("DEPOT_ARMED")})),
                b.If(b.Binary(EQUAL_EXPR, b.Ident(armed), b.Int(0)),
                     b.List({b.Assign(armed, b.Int(1)), b.Oper(4, DT_CHAR, {s("DEPOT_ARMED"), s("1")}),
                             b.Oper(16, DT_CHAR, {s("OnDepotTimer"), s("1"), s("SAMPLE_DEPOT")})})),
                b.Assign(ten, b.Ident(armed))}));
    CTreeNode* sensorDecl = b.ProcDecl(
        sensor, {object},
        b.List({b.Assign(reached, b.Oper(5, DT_INT, {s("DEPOT_REACHED")})),
                b.If(b.Binary(EQUAL_EXPR, b.Ident(reached), b.Int(0)),
                     b.List({b.Oper(kCaptureBuilding, DT_CHAR, {s("ORG_PLAYER"), s("SAMPLE_DEPOT")}),
                             b.Oper(1, DT_CHAR, {s("DEPOT_REACHED")}),
                             b.Oper(4, DT_CHAR, {s("DEPOT_REACHED"), s("1")})})),
                b.Assign(sensor, b.Int(1))}));
    CTreeNode* escortDecl =
        b.ProcDecl(escort, {object},
                   b.List({b.Oper(1, DT_CHAR, {s("ESCORT_LOST")}),
                           b.Oper(4, DT_CHAR, {s("ESCORT_LOST"), s("1")}), b.Assign(escort, b.Int(1))}));
    // The script's timers outlive a journey: the hour may end in a
    // location with no mech to send (the north has none), and then the
    // guard is sent an hour later instead.
    CTreeNode* timerDecl = b.ProcDecl(
        timer, {object},
        b.List({b.Assign(guard, b.Oper(30, DT_CHAR, {s("ORG_MERCHANTS")})),
                b.If(b.Binary(EQUAL_EXPR, b.Ident(guard), b.Str("")),
                     b.List({b.Oper(16, DT_CHAR, {s("OnDepotTimer"), s("1"), s("SAMPLE_DEPOT")}),
                             b.Assign(timer, b.Int(0))}),
                     b.List({b.Oper(1, DT_CHAR, {s("DEPOT_TIMER")}),
                             b.Oper(4, DT_CHAR, {s("DEPOT_TIMER"), s("1")}),
                             b.Oper(44, DT_CHAR, {b.Ident(guard), s("1")}), b.Assign(timer, b.Int(1))}))}));
    b.SetRoot(b.List({tenDecl, sensorDecl, escortDecl, timerDecl}));
    return b.Bytes();
}
} // namespace

bool WriteSampleMission2(const std::string& root)
{
    if (!WriteMissionScript(root, "sample", ".scr", kMission2Source) ||
        !WriteScriptFile(root + "\\Data\\Bin\\sample_escort.bin", SampleEscort()))
        return false;
    const std::string ini = root + "\\DATA\\CONFIG\\objects.ini";
    const char* const entries[][3] = {
        {"OBJECTS", "DEPOT_YARD", "sample_escort"},
        {"EVENTS", "OnTen", "sample_escort"},
        {"EVENTS", "OnEscortDie", "sample_escort"},
    };
    for (const auto& entry : entries)
        if (!plat::WritePrivateProfileString(entry[0], entry[1], entry[2], ini.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", ini.c_str());
            return false;
        }
    return true;
}

// The mission scripts' built-in procedures: a statement or condition
// operand _NAME(args) reaches RunFunction with the name and its arguments
// (texts). A name is known by its event-name hash, compared with the hashes
// of the 61 names in the table's order: a name that hashes like a known one
// is that procedure (the first in the order), as the mission scripts
// written for the game were run. The twenty names that have no behaviour,
// like names outside the list, are logged as unknown and answer false.
#include "script/MMScriptManager.h"

#include "foundation/ErrorLog.h"
#include "script/TextDB.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace
{
struct SArgs
{
    std::vector<std::string> values;

    std::size_t Count() const { return values.size(); }
    // An index past the last argument reads as "", so a procedure that tests a[0][0] on an omitted
    // argument sees the terminating '\0' rather than reading out of range.
    const char* operator[](std::size_t i) const { return i < values.size() ? values[i].c_str() : ""; }
    bool Has(std::size_t i) const { return i < values.size(); }
    // An optional count: its value when given, else 1.
    int CountArg(std::size_t i) const { return Has(i) ? std::atoi(values[i].c_str()) : 1; }
};

using ProcFn = bool (*)(CMMScriptManager&, const SArgs&);

// Looks the key up in the text database for the message's text and name; with no database the key
// itself becomes the text and the name stays empty. It answers true even when QueueMessage drops
// the message because 30 are already queued.
bool Queue(CMMScriptManager& m, std::uint32_t type, const char* key)
{
    CXAnsiString text, name;
    if (ITextDB* db = m.TextDB())
        db->Lookup(STextKey(key), text, name);
    else
        text = key;
    m.QueueMessage(type, key, name.GetText(), text.GetText(), 0);
    return true;
}

bool Info(CMMScriptManager& m, const SArgs& a)
{
    return Queue(m, SMissionMessage::kInformation, a[0]);
}

bool Journal(CMMScriptManager& m, const SArgs& a)
{
    // The journal name is recorded whether or not the queue had room for the message.
    Queue(m, SMissionMessage::kJournal, a[0]);
    m.AddJournalName(a[0]);
    return true;
}

bool Quest(CMMScriptManager& m, const SArgs& a)
{
    return Queue(m, SMissionMessage::kQuest, a[0]);
}

bool SetEventProc(CMMScriptManager& m, const SArgs& a)
{
    m.SetEvent(a[0]);
    return true;
}

bool RemoveEventProc(CMMScriptManager& m, const SArgs& a)
{
    m.RemoveEvent(a[0]);
    return true;
}

bool AddQuestProc(CMMScriptManager& m, const SArgs& a)
{
    m.AddQuest(a[0]);
    return true;
}

bool StartTimerProc(CMMScriptManager& m, const SArgs& a)
{
    // The hours go through as text; an omitted second argument passes "".
    m.StartTimer(a[0], a[1]);
    return true;
}

bool StopTimerProc(CMMScriptManager& m, const SArgs& a)
{
    m.StopTimer(a[0]);
    return true;
}

// With no timer named "<current script>.NEXTTASK" the answer is true. An argument starting with
// '1' (so "10" too) asks whether that timer's length is under 1000 days, for example 0.5 gives
// true. Any other argument asks the world's settings switch.
bool TaskExist(CMMScriptManager& m, const SArgs& a)
{
    const std::string name = std::string(m.CurrentScript()) + ".NEXTTASK";
    const SMissionTimer* timer = m.FindTimer(name.c_str());
    if (!timer)
        return true;
    if (a[0][0] == '1')
        return timer->length < 1000.0f;
    return m.World().TaskExistSwitch();
}

bool AddBalanceProc(CMMScriptManager& m, const SArgs& a)
{
    const float amount = static_cast<float>(std::atof(a[0]));
    // A positive amount goes to kind 0, while zero or a negative amount goes to kind -1. For
    // example "-200" calls AddBalance(-200, -1).
    m.AddBalance(amount, amount > 0.0f ? 0 : -1);
    return true;
}

bool AddRatingProc(CMMScriptManager& m, const SArgs& a)
{
    m.AddRating(static_cast<float>(std::atof(a[0])), 0);
    return true;
}

bool MoreBalance(CMMScriptManager& m, const SArgs& a)
{
    // The comparison is inclusive: money equal to the argument answers true.
    return m.World().PlayerMoney() >= static_cast<float>(std::atof(a[0]));
}

// A fixed threshold, whatever the player's rating: the missions written
// for the game were played with these answers.
bool MoreRating(CMMScriptManager&, const SArgs& a)
{
    // For example "3" answers true and "10" answers false.
    return static_cast<float>(std::atof(a[0])) <= 5.0f;
}

bool AddObject(CMMScriptManager& m, const SArgs& a)
{
    // An omitted count means 1. A count of "0" or non-numeric text (atoi gives 0) logs an error,
    // yet GiveObject is still called with 0.
    const int count = a.CountArg(1);
    if (count == 0)
        g_ErrorLog.LogError("CMMScriptManager::AddObject invalid number of objects");
    m.World().GiveObject(a[0], count);
    return true;
}

bool RemoveObject(CMMScriptManager& m, const SArgs& a)
{
    const int count = a.CountArg(1);
    if (count == 0)
        g_ErrorLog.LogError("CMMScriptManager::RemoveObject invalid number of objects");
    m.World().RemoveGoods(a[0], count);
    return true;
}

bool PlayerHas(CMMScriptManager& m, const SArgs& a)
{
    IMissionWorld& world = m.World();
    const std::string name = a[0];
    // A cargo mechanoid whose name is exactly the argument wins before any prefix test, so the
    // later branches are reached only when none matches.
    if (world.CargoMechanoids(name.c_str()) > 0)
        return true;
    if (name == "MECHANOID")
        return world.CargoMechanoids(nullptr) >= a.CountArg(1);
    if (name.compare(0, 3, "EQP") == 0)
        return world.PlayerHasEquipment(name.c_str());
    if (name.compare(0, 3, "TOV") == 0)
        return world.CargoHasGoods(name.c_str(), a.CountArg(1));
    return false;
}

bool DamagedHi(CMMScriptManager& m, const SArgs&)
{
    return m.World().PlayerBadlyDamaged();
}

bool DamagedLow(CMMScriptManager& m, const SArgs&)
{
    return m.World().PlayerDamaged();
}

// The glider type "A_B_C" against the arguments: a with B, b with B from its
// second character, c with C, each over the argument's length; an omitted
// argument or "*" matches anything. Script arguments are upper case, so the
// comparison ignores case.
bool IsGlider(CMMScriptManager& m, const SArgs& a)
{
    const std::string type = m.World().PlayerGliderType();
    std::vector<std::string> parts;
    // Splits at every '_'. A type without '_' gives one part, and adjacent underscores give empty
    // parts. For example "GLIDER_XMAN_3" gives "GLIDER", "XMAN", "3".
    for (std::size_t start = 0;;)
    {
        const std::size_t bar = type.find('_', start);
        parts.push_back(type.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    auto part = [&parts](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
    // An empty wanted text matches anything because the prefix length is 0. A non-empty one fails
    // against a shorter or missing part.
    auto matches = [&a](std::size_t i, const std::string& against) {
        if (!a.Has(i) || a.values[i] == "*")
            return true;
        const std::string& want = a.values[i];
        return against.size() >= want.size() && strncasecmp(against.c_str(), want.c_str(), want.size()) == 0;
    };
    const std::string second = part(1);
    // With "GLIDER_XMAN_3" and arguments ("X", "MAN", "3"): "XMAN" starts with "X", "MAN" matches
    // "XMAN" from its second character, and "3" matches "3", so the answer is true. A
    // one-character second part leaves an empty text for the second argument.
    return matches(0, second) && matches(1, second.size() > 1 ? second.substr(1) : std::string()) &&
           matches(2, part(2));
}

// The first organisation of the table, whoever the player is with (as
// MORERATING, the answer the missions were played with).
bool PlayerInOrg(CMMScriptManager& m, const SArgs& a)
{
    // An unknown organisation gives -1, so the answer is false.
    return m.World().OrganisationIndex(a[0]) == 0;
}

bool Die(CMMScriptManager& m, const SArgs&)
{
    m.World().KillPlayer();
    return true;
}

bool Eject(CMMScriptManager& m, const SArgs&)
{
    m.m_bEject = true;
    return true;
}

bool Restart(CMMScriptManager& m, const SArgs&)
{
    m.m_bRestart = true;
    return true;
}

bool Process(CMMScriptManager& m, const SArgs& a)
{
    // The argument is read with atoi, so non-numeric text asks for action 0. Any nonzero result
    // counts as true.
    return m.World().RunSpecialAction(std::atoi(a[0])) != 0;
}

bool Pause(CMMScriptManager& m, const SArgs& a)
{
    IMissionWorld& world = m.World();
    // An argument starting with '0' only unpauses: it answers false, changing nothing, when the
    // game is not paused. Any other argument toggles the pause unconditionally.
    if (a[0][0] == '0' && !world.IsPaused())
        return false;
    world.TogglePause();
    return true;
}

bool Mark(CMMScriptManager& m, const SArgs& a)
{
    // The bearing sound plays before the mark is placed, whether or not the name exists.
    m.World().PlaySound("SND_I_BEARING");
    m.World().Mark(a[0]);
    return true;
}

bool Unmark(CMMScriptManager& m, const SArgs& a)
{
    m.World().PlaySound("SND_I_BEARING");
    m.World().Unmark(a[0]);
    return true;
}

bool AddSensor(CMMScriptManager& m, const SArgs& a)
{
    m.World().AddSensor(a[0]);
    return true;
}

bool Show(CMMScriptManager& m, const char* name, bool show)
{
    // A shown or hidden group or object logs nothing. Only an empty group or an unknown name logs,
    // and the procedure answers true in every case.
    switch (m.World().ShowObject(name, show))
    {
    case IMissionWorld::kShowEmptyGroup:
        g_ErrorLog.LogError("CMMScriptManager::ShowObject group is empty");
        break;
    case IMissionWorld::kShowNotFound:
        g_ErrorLog.LogError("CMMScriptManager::ShowObject object '%s' not found", name);
        break;
    default:
        break;
    }
    return true;
}

bool ShowObject(CMMScriptManager& m, const SArgs& a)
{
    return Show(m, a[0], true);
}

bool HideObject(CMMScriptManager& m, const SArgs& a)
{
    return Show(m, a[0], false);
}

bool ShowObjectAtPos(CMMScriptManager& m, const SArgs& a)
{
    // Only the second argument, the system point, is looked up. An unknown point logs its name,
    // and the answer is true either way.
    if (!m.World().HasSystemPoint(a[1]))
        g_ErrorLog.LogError("Pointer '%s' not found", a[1]);
    return true;
}

bool Reanimate(CMMScriptManager& m, const SArgs& a)
{
    // The answer is whether a group of that name exists.
    return m.World().HasGroup(a[0]);
}

bool SetGroupAt(CMMScriptManager& m, const SArgs& a)
{
    IMissionWorld& world = m.World();
    world.HasGroup(a[0]);
    world.HasRoadNode(a[1]);
    if (a.Has(2))
        world.HasRoadNode(a[2]);
    return true;
}

bool StopGroup(CMMScriptManager& m, const SArgs& a)
{
    m.World().HasGroup(a[0]);
    return true;
}

// Entries with this function count as known and answer true without effect, unlike entries with a
// null function, which log and answer false.
bool Nothing(CMMScriptManager&, const SArgs&)
{
    return true;
}

struct SProcedure
{
    const char* name;
    ProcFn run; // null: no behaviour
};

// The 61 known names; the twenty without behaviour have no function.
const SProcedure kProcedures[] = {
    {"INFO", Info},
    {"JOURNAL", Journal},
    {"QUEST", Quest},
    {"SETEVENT", SetEventProc},
    {"REMOVEEVENT", RemoveEventProc},
    {"ADDQUEST", AddQuestProc},
    {"SETORGRELATION", nullptr},
    {"SETORGSTDRELATION", Nothing},
    {"RESTOREORGRELATION", nullptr},
    {"SETPOLITICS", nullptr},
    {"ADDBALANCE", AddBalanceProc},
    {"ADDRATING", AddRatingProc},
    {"ADDOBJECT", AddObject},
    {"REMOVEOBJECT", RemoveObject},
    {"PROCCESS", Process},
    {"KNOW", Info},
    {"PLAYERHAS", PlayerHas},
    {"PLAYERRELATION", nullptr},
    {"PLAYERISENEMY", nullptr},
    {"PLAYERISFRIEND", nullptr},
    {"PLAYERMATCH", nullptr},
    {"MARK", Mark},
    {"UNMARK", Unmark},
    {"AGGRESSIVE", nullptr},
    {"NEUTRAL", nullptr},
    {"AFRAID", nullptr},
    {"INORG", nullptr},
    {"MORERATINGGRP", nullptr},
    {"MORERATINGGRPSUM", nullptr},
    {"MOREGLIDERS", nullptr},
    {"MORERATINGWEAK", nullptr},
    {"MOREBALANCE", MoreBalance},
    {"MORERATING", MoreRating},
    {"EJECT", Eject},
    {"SETDIEHEIGHT", nullptr},
    {"ADDSENSOR", AddSensor},
    {"SHOWOBJECT", ShowObject},
    {"HIDEOBJECT", HideObject},
    {"SHOWOBJECTATPOS", ShowObjectAtPos},
    {"RESTART", Restart},
    {"PROCESS", Process},
    {"TASKEXIST", TaskExist},
    {"PLAYERINORG", PlayerInOrg},
    {"PLAYERDAMAGEDHI", DamagedHi},
    {"PLAYERDAMAGEDLOW", DamagedLow},
    {"STARTTIMER", StartTimerProc},
    {"STOPTIMER", StopTimerProc},
    {"ADDGROUPTOPLAYER", Nothing},
    {"REMOVEGROUPFROMPLAYER", Nothing},
    {"ISGLIDER", IsGlider},
    {"MOVE", Nothing},
    {"ORGRATINGMORE", nullptr},
    {"PAUSE", Pause},
    {"SETBONUS", Nothing},
    {"SETGROUPAT", SetGroupAt},
    {"STOPGROUP", StopGroup},
    {"SETORGAUTORITY", nullptr},
    {"RESTOREORGAUTORITY", nullptr},
    {"DIE", Die},
    {"MOREORGKILLED", nullptr},
    {"REANIMATE", Reanimate},
};
// Ties the table to the count of 61 that the manager's description gives.
static_assert(sizeof(kProcedures) / sizeof(kProcedures[0]) == 61);
constexpr std::size_t kProcedureCount = sizeof(kProcedures) / sizeof(kProcedures[0]);

// The names' hashes, made once.
const std::int32_t* ProcedureIds()
{
    // The hashes are computed on the first call only and kept in a function-local static array, in
    // the table's order.
    static const auto ids = [] {
        std::array<std::int32_t, kProcedureCount> made{};
        for (std::size_t i = 0; i < kProcedureCount; ++i)
            made[i] = MissionNameHash(kProcedures[i].name);
        return made;
    }();
    return ids.data();
}
} // namespace

bool CMMScriptManager::RunFunction(const char* name, CStringPool* arguments)
{
    const SProcedure* found = nullptr;
    if (name)
    {
        // For example "AB" hashes to 65*10 + 66*11 = 1376. The name is matched only by this
        // number, so a different name with the same hash runs that entry's procedure.
        const std::int32_t id = MissionNameHash(name);
        const std::int32_t* ids = ProcedureIds();
        // The search stops at the first equal hash, so an earlier entry wins when two table names
        // hash alike.
        for (std::size_t i = 0; i < kProcedureCount && !found; ++i)
            if (ids[i] == id)
                found = &kProcedures[i];
    }
    // A null name, a hash outside the table, and a table entry with no function all log the same
    // line and answer false.
    if (!found || !found->run)
    {
        g_ErrorLog.LogError("CMMScriptManager::RunFunction Unknown user procedure %s", name ? name : "");
        return false;
    }
    // The pool is the interpreter's own, which a nested run refills: the
    // procedure works on a copy.
    SArgs args;
    // A null pool leaves the copy empty, so every argument reads as "".
    for (std::uint32_t i = 0; arguments && i < arguments->GetCount(); ++i)
        args.values.emplace_back(arguments->Get(i));
    // The procedure's answer becomes the call's value in the script's condition or statement.
    return found->run(*this, args);
}

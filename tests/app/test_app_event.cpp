// The game-event sink: slot to script event and argument, pick-up texts,
// script results, capture rules, the special actions.

#include "app/GameData.h"
#include "app/MMApp.h"
#include "app/MMAppEvent.h"
#include "foundation/Random.h"
#include "script/MMScriptManager.h"
#include "script/game/ScriptBuiltIns.h"
#include "script/game/ScriptManager.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/ObjectTypes.h"
#include "world/TheThing.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
// A sink that records what it does outside itself.
class CRecordingSink : public CMMAppEvent
{
public:
    // One RunEvent call as the sink saw it. hasArgument keeps a null argument apart from an empty
    // one, since both are stored as "". The defaulted == compares all four fields, so a whole
    // expected row can be compared at once.
    struct SEvent
    {
        std::string object, event, argument;
        bool hasArgument;
        bool operator==(const SEvent&) const = default;
    };
    // Every RunEvent in call order; the slot test clears it before each row so that each row sees
    // only its own event.
    std::vector<SEvent> events;
    std::vector<std::string> lines, sounds, created;
    std::map<std::string, std::string> texts, names;
    // Counts the calls of UpdateRuntimeScriptMessages. The override counts and then runs the base,
    // so the real message handling still happens after each event.
    int shows = 0;
    int mapWidth = 0, mapHeight = 0;
    // Answers GetGround. While it is empty, GetGround returns false without calling it.
    std::function<bool(float, float, float*, float*)> ground;
    // Stays -1 until EndCycle stores the reason it was given.
    int ended = -1;
    // Counts PlayCollisionEffect calls, which stand for the joystick jolt.
    int jolts = 0;

    // Counts first, then hands on to the base, so the results the scripts queued are still shown
    // and cleared.
    void UpdateRuntimeScriptMessages(int colour) override
    {
        ++shows;
        CMMAppEvent::UpdateRuntimeScriptMessages(colour);
    }

protected:
    // Records instead of running a script; a null argument becomes "" with hasArgument false.
    void RunEvent(const char* object, const char* event, const char* argument) override
    {
        events.push_back({object, event, argument ? argument : "", argument != nullptr});
    }
    void AddMessage(const char* line, int) override { lines.emplace_back(line); }
    void PlaySound2D(const char* name, bool) override { sounds.emplace_back(name); }
    bool IsSoundPlaying(const char*) override { return false; }
    // A key with no entry gives the key itself as its text and returns false; a key with an entry
    // gives that entry and returns true.
    bool GetText(const char* key, std::string& text) override
    {
        auto it = texts.find(key);
        text = it == texts.end() ? key : it->second;
        return it != texts.end();
    }
    // On a miss the name is left untouched and false comes back. The sink then shows the raw id,
    // as GOOD_GEM and MECH_UNKNOWN show below.
    bool GetName(const char* key, std::string& name) override
    {
        auto it = names.find(key);
        if (it == names.end()) return false;
        name = it->second;
        return true;
    }
    // Hands the text back unchanged, so the expected lines can be compared literally.
    std::string FillNames(const std::string& text) override { return text; }
    void GetMapSize(int* w, int* h) override
    {
        *w = mapWidth;
        *h = mapHeight;
    }
    // Empty ground answers false, so no height or slope is written.
    bool GetGround(float x, float y, float* height, float* up) override
    {
        return ground && ground(x, y, height, up);
    }
    CVector GetCameraPosition() override { return CVector{}; }
    void CreatePickUp(const char* type, const CVector&) override { created.emplace_back(type); }
    void EndCycle(int reason) override { ended = reason; }
    void PlayCollisionEffect() override { ++jolts; }
};

// A glider whose pilot's record has that id and name.
struct SPilot
{
    // The glider points at this object's own mech, so the pair is only meaningful in place; a
    // copy's glider would still point at the original's mech.
    CMech mech;
    CGliderObject glider;
    SPilot(const char* id, const char* name)
    {
        // snprintf with "%s" cuts an id longer than the field and always ends it with a nul.
        std::snprintf(mech.m_szId, sizeof mech.m_szId, "%s", id);
        std::snprintf(mech.m_szName, sizeof mech.m_szName, "%s", name);
        glider.m_pMech = &mech;
    }
};

// Each test gets a fresh sink with empty records.
class AppEvent : public ::testing::Test
{
protected:
    CRecordingSink sink;
};

// Table-driven: each row's call must raise exactly one script event and exactly one pass of
// UpdateRuntimeScriptMessages. Rows compare the whole SEvent, so the flag for a missing argument
// is checked as closely as the object and event names.
TEST_F(AppEvent, EachSlotRaisesItsScriptEventWithItsArgument)
{
    // The victim carries only an id: OnKill reports the victim's id as its argument, and the row
    // expects hasArgument true.
    SPilot pilot("MECH_7", "Rook");
    CMech victim;
    std::snprintf(victim.m_szId, sizeof victim.m_szId, "MECH_9");
    // A writable copy of the argument, so that OnScriptEvent's pointer is not a literal.
    const char arg[32] = "ARG";
    using Ev = CRecordingSink::SEvent;
    const struct
    {
        const char* what;
        std::function<void()> call;
        Ev expected;
    } rows[] = {
        {"OnHit", [&] { sink.OnHit(&pilot.glider); }, {"MECH_7", "OnHit", "", false}},
        {"OnPush", [&] { sink.OnPush(&pilot.glider); }, {"MECH_7", "OnPush", "", false}},
        {"OnView", [&] { sink.OnView(&pilot.glider); }, {"MECH_7", "OnView", "", false}},
        {"OnTalk", [&] { sink.OnTalk(&pilot.glider); }, {"MECH_7", "OnTalk", "", false}},
        {"OnEscortDie", [&] { sink.OnEscortDie("ESC"); }, {"ESC", "OnEscortDie", "", false}},
        {"OnEscortFar", [&] { sink.OnEscortFar("ESC"); }, {"ESC", "OnEscortFar", "", false}},
        {"OnEscortLeftBehind",
         [&] { sink.OnEscortLeftBehind("ESC"); },
         {"ESC", "OnEscortLeftBehind", "", false}},
        {"OnEscortHit", [&] { sink.OnEscortHit("ESC"); }, {"ESC", "OnEscortHit", "", false}},
        {"OnKill", [&] { sink.OnKill(&victim); }, {"MECH_9", "OnKill", "", true}},
        {"sensor by the player",
         [&] { sink.OnSensor("S1", "PLAYER", true); },
         {"S1", "OnEnterSensor", "", false}},
        {"sensor left by the player",
         [&] { sink.OnSensor("S1", "PLAYER", false); },
         {"S1", "OnLeaveSensor", "", false}},
        {"sensor by another",
         [&] { sink.OnSensor("S1", "MECH_3", true); },
         {"S1", "OnEnterSensorNPC", "MECH_3", true}},
        {"sensor left by another",
         [&] { sink.OnSensor("S1", "MECH_3", false); },
         {"S1", "OnLeaveSensorNPC", "MECH_3", true}},
        {"OnPlayerAttackSay",
         [&] { sink.OnPlayerAttackSay(&pilot.glider); },
         {"MECH_7", "OnAttack", "", false}},
        {"OnRetreat", [&] { sink.OnRetreat(&pilot.glider); }, {"MECH_7", "OnRetreat", "", false}},
        {"OnFear", [&] { sink.OnFear(&pilot.glider); }, {"MECH_7", "OnFear", "", false}},
        {"OnDrop", [&] { sink.OnDrop(&pilot.glider); }, {"MECH_7", "OnDrop", "", false}},
        {"OnProvocation", [&] { sink.OnProvocation(&pilot.glider); }, {"MECH_7", "OnProvocation", "", false}},
        {"OnRobbing", [&] { sink.OnRobbing(&pilot.glider); }, {"MECH_7", "OnRobbing", "", false}},
        {"OnAcceptConviction",
         [&] { sink.OnAcceptConviction(&pilot.glider); },
         {"MECH_7", "OnAcceptConviction", "", false}},
        {"OnPlayerAttackSafeZone",
         [&] { sink.OnPlayerAttackSafeZone(&pilot.glider); },
         {"MECH_7", "OnPlayerAttackSafeZone", "", false}},
        {"OnScriptEvent", [&] { sink.OnScriptEvent("OBJ", "OnHour", arg); }, {"OBJ", "OnHour", "ARG", true}},
        {"OnScriptEvent without argument",
         [&] { sink.OnScriptEvent("OBJ", "OnTen", nullptr); },
         {"OBJ", "OnTen", "", false}},
        {"LeaveBuilding", [&] { sink.LeaveBuilding("ORG_X", "B1"); }, {"ORG_X", "OnBuildLost", "B1", true}},
        {"OnCaptureLocation",
         [&] { sink.OnCaptureLocation("ORG_X", "LOC"); },
         {"ORG_X", "OnSectorControl", "LOC", true}},
        // The AIs' and the groups' seams land on the same slots.
        {"AI view", [&] { sink.OnAIEvent(AIEV_VIEW, &pilot.glider); }, {"MECH_7", "OnView", "", false}},
        {"AI attack",
         [&] { sink.OnAIEvent(AIEV_PLAYER_ATTACK_SAY, &pilot.glider); },
         {"MECH_7", "OnAttack", "", false}},
        {"group escort event",
         [&] { sink.OnGroupEvent("OnEscortFar", "ESC"); },
         {"ESC", "OnEscortFar", "", false}},
        {"group other event",
         [&] { sink.OnGroupEvent("OnGroupDone", "G1"); },
         {"G1", "OnGroupDone", "", false}},
    };
    // Before each row the events are cleared and the shows count noted, so that a row is judged
    // only on what its own call did.
    for (const auto& row : rows)
    {
        sink.events.clear();
        const int shows = sink.shows;
        row.call();
        // ASSERT stops the test at the first row that raises no event or more than one, before
        // events[0] is read.
        ASSERT_EQ(sink.events.size(), 1u) << row.what;
        EXPECT_EQ(sink.events[0], row.expected) << row.what;
        EXPECT_EQ(sink.shows, shows + 1) << row.what << ": the messages follow the event";
    }
}

// A collision jolts the joystick; a hit on the player remembers who hit,
// found again while it stays in the object list and never the player.
TEST_F(AppEvent, ACollisionJoltsAndTheLastAttackerIsFoundAgain)
{
    // A collision only jolts: it raises no script event.
    sink.OnCollision();
    EXPECT_EQ(sink.jolts, 1);
    EXPECT_TRUE(sink.events.empty());

    // A tower added to the object list, so that FindLastAttacker can look it up there.
    auto* attacker = new CMMObject;
    attacker->m_nType = OBJ_TOWER;
    g_ObjectList.AddObject(attacker);
    EXPECT_EQ(sink.FindLastAttacker(), nullptr);
    // A hit with no attacker records nothing to find.
    sink.OnPlayerHit(nullptr);
    EXPECT_EQ(sink.FindLastAttacker(), nullptr);
    sink.OnPlayerHit(attacker);
    EXPECT_EQ(sink.FindLastAttacker(), attacker);
    // After forgetting, nothing is found until the next hit.
    sink.ForgetLastAttacker();
    EXPECT_EQ(sink.FindLastAttacker(), nullptr);
    sink.OnPlayerHit(attacker);
    // Deleting and then packing the list removes the object. The sink was hit by it last, yet it
    // finds nothing once the object is out of the list.
    g_ObjectList.DeleteObject(attacker);
    g_ObjectList.Pack(true);
    EXPECT_EQ(sink.FindLastAttacker(), nullptr) << "gone from the object list";
}

TEST_F(AppEvent, PickUpTextsNameTheGoodsAndCountOnlyMoreThanOne)
{
    sink.texts["INT_PICKUP_CONT"] = "Picked up: %s";
    sink.texts["INT_PICKUP_MONEY"] = "Money %d";
    sink.texts["INT_PICKUP_MECH"] = "Mechanoid %s aboard";
    // Only GOOD_ORE has a name, so GOOD_GEM shows its id. Only a count above one is written: ore
    // with 1 has none, gem with 3 gets " (3)".
    sink.names["GOOD_ORE"] = "ore";
    CTheThing box;
    box.m_nKind = 0x301;
    box.AddContent(0, "GOOD_ORE", 1);
    box.AddContent(0, "GOOD_GEM", 3);
    std::snprintf(box.m_szGameId, sizeof box.m_szGameId, "BOX1");
    // One line per content item, yet a single OnPickUp event for the whole box.
    sink.OnPickUp(&box);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Picked up: ore", "Picked up: GOOD_GEM (3)"}));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].event, "OnPickUp");

    sink.lines.clear();
    CTheThing money;
    money.m_nKind = CTheThing::kKindMoney;
    money.AddContent(3, "", 250);
    // Money fills the INT_PICKUP_MONEY text with its amount: 250 gives "Money 250".
    sink.OnPickUp(&money);
    CTheThing pod;
    pod.m_nKind = CTheThing::kKindMechmind;
    pod.AddContent(2, "MECH_UNKNOWN", 1);
    sink.OnPickUp(&pod);
    // A mechanoid the world does not know shows its raw id.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Money 250", "Mechanoid MECH_UNKNOWN aboard"}));
}

TEST_F(AppEvent, ADatabaseTextIsNeverAFormat)
{
    // The value goes in as plain text whatever the placeholder's letter: "%d" with "12" gives "12
    // credits".
    EXPECT_EQ(CMMAppEvent::FillPlaceholder("Got %s now", "ore"), "Got ore now");
    EXPECT_EQ(CMMAppEvent::FillPlaceholder("%d credits", "12"), "12 credits");
    // A bad entry prints as it stands: only the first placeholder is used.
    EXPECT_EQ(CMMAppEvent::FillPlaceholder("%s %s %n %x", "a"), "a %s %n %x");
    // A trailing % has no letter after it, so the text stays as it is.
    EXPECT_EQ(CMMAppEvent::FillPlaceholder("100%", "a"), "100%");
    // A null text gives an empty string rather than a failure.
    EXPECT_EQ(CMMAppEvent::FillPlaceholder(nullptr, "a"), "");
}

// Money the sink hears of is noted among the mission's ratings; whoever
// moved it has paid it already, so no balance line, no sound, no payment.
TEST_F(AppEvent, AddedMoneyIsNotedAsARatingAndNotPaidAgain)
{
    // The mission is put in as the global and taken out again before any ASSERT, so a failed
    // assertion cannot leave the global pointing at a dead local.
    CMMScriptManager mission;
    CMMScriptManager* saved = g_pMMScriptManager;
    g_pMMScriptManager = &mission;
    sink.OnAddMoney(120.0f, 0);
    sink.OnAddMoney(-40.0f, -1);
    g_pMMScriptManager = saved;
    ASSERT_EQ(mission.MessageCount(), 2);
    EXPECT_EQ(mission.Message(0).type, SMissionMessage::kRating);
    EXPECT_EQ(mission.Message(0).value, 120);
    EXPECT_EQ(mission.Message(1).value, -40);
    // The rating at index 1 reads 120 even though -40 followed.
    EXPECT_FLOAT_EQ(mission.State().rating[1], 120.0f);
    const SMissionState& state = mission.State();
    // No income in any of the three slots, and no sound: the money is only noted, never paid.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(state.income[i], 0.0f);
    EXPECT_TRUE(sink.sounds.empty());
}

TEST_F(AppEvent, ResultsOfTypes3And11And2AreShownAndCleared)
{
    CScriptManager scripts;
    IScriptManager* saved = g_pScriptManager;
    CWorld* savedWorld = g_pWorld;
    g_pScriptManager = &scripts;
    // A world that knows exactly one mech, MECH_K, named Kestrel.
    CWorld world;
    g_pWorld = &world;
    CMech* known = world.AddMech("MECH_K");
    ASSERT_NE(known, nullptr);
    std::snprintf(known->m_szName, sizeof known->m_szName, "Kestrel");
    sink.texts["MSG_A"] = "Plain";
    sink.texts["MSG_B"] = "Spoken";
    sink.texts["MSG_V"] = "Vital";
    // A type-11 record holds the text key in its first 64 bytes and the mech id in the next 64.
    // The memset zeroes the whole buffer first, so both fields end with a nul.
    auto speech = [&](const char* key, const char* mech)
    {
        SScriptResult* r = scripts.AddResultRecord(11, 0, false);
        std::memset(r->text, 0, sizeof r->text);
        std::snprintf(r->text, 64, "%s", key);
        std::snprintf(r->text + 64, 64, "%s", mech);
    };
    scripts.AddResult(3, "MSG_A", 0, false);
    speech("MSG_B", "MECH_K");
    // A speech by a mech the world does not know shows no line: only Kestrel's speech appears
    // below.
    speech("MSG_B", "MECH_GONE");
    // A type-6 result shows nothing, but it is still cleared with the rest.
    scripts.AddResult(6, "BALANCE", 0, false);
    sink.UpdateRuntimeScriptMessages(1);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Plain", "Kestrel: <color=white>Spoken<color>"}));
    // A single message sound for the whole batch, not one per line.
    EXPECT_EQ(sink.sounds, (std::vector<std::string>{"SND_C_MESSAGE"}));
    EXPECT_EQ(scripts.GetResults()->m_iResultCount, 0);

    // Vital messages, each in its order with its sound: in a box of its own,
    // or all in the one box of the menu's console, which is asked once
    // (asked again it would show them twice); where nothing shows them,
    // their texts go to the message panel. The flight's box takes the
    // batch: what follows the first vital message shows in it alone, with
    // no line and no sound of its own.
    using EShown = CMMAppEvent::EVitalShown;
    // One sound per result in queue order: vital, plain, vital.
    const std::vector<std::string> eachSound{"SND_C_MESSAGE_VITAL", "SND_C_MESSAGE", "SND_C_MESSAGE_VITAL"};
    const struct
    {
        EShown answer;
        std::vector<std::string> asked, lines, sounds;
    } vitalCases[] = {
        {EShown::kOne, {"MSG_V", "MSG_A"}, {"Spoken"}, eachSound},
        {EShown::kBatch, {"MSG_V"}, {"Spoken"}, eachSound},
        {EShown::kTaken, {"MSG_V"}, {}, {"SND_C_MESSAGE_VITAL"}},
        {EShown::kNone, {"MSG_V", "MSG_A"}, {"Vital", "Spoken", "Plain"}, eachSound},
    };
    // Each case queues vital MSG_V, plain MSG_B and vital MSG_A, then checks which keys the
    // console was asked, which lines were shown and which sounds played. In every case the queue
    // ends empty.
    for (const auto& c : vitalCases)
    {
        SCOPED_TRACE(int(c.answer));
        std::vector<std::string> asked;
        // Records each key it is asked about and gives the case's answer.
        sink.ShowVitalResults = [&](const char* key)
        {
            asked.emplace_back(key);
            return c.answer;
        };
        sink.sounds.clear();
        sink.lines.clear();
        scripts.AddResult(2, "MSG_V", 0, false);
        scripts.AddResult(3, "MSG_B", 0, false);
        scripts.AddResult(2, "MSG_A", 0, false);
        sink.UpdateRuntimeScriptMessages(1);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(sink.lines, c.lines);
        EXPECT_EQ(sink.sounds, c.sounds);
        EXPECT_EQ(scripts.GetResults()->m_iResultCount, 0);
    }
    // Cleared so that nothing later calls a lambda that captured this loop's locals.
    sink.ShowVitalResults = nullptr;

    // Quiet messages stay queued, and come back on however the scope ends.
    scripts.AddResult(3, "MSG_A", 0, false);
    try
    {
        // While quiet, an update leaves the result queued (count 1). The exception then leaves the
        // scope, and the destructor must still turn the messages back on.
        CMMAppEvent::CQuietMessages quiet(&sink);
        sink.UpdateRuntimeScriptMessages(1);
        EXPECT_EQ(scripts.GetResults()->m_iResultCount, 1);
        throw std::runtime_error("a script failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(sink.m_bMessagesEnabled);
    // The globals are given back by hand. Without this, later tests would see this test's dead
    // script manager and world.
    g_pScriptManager = saved;
    g_pWorld = savedWorld;
}

TEST_F(AppEvent, OnlyThePlayersOrganisationCountsACapture)
{
    // Another organisation's capture still raises OnBuildCapture with the building, but plays no
    // sound.
    sink.CaptureBuilding("ORG_OTHER", "B1");
    EXPECT_TRUE(sink.sounds.empty());
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].event, "OnBuildCapture");
    EXPECT_EQ(sink.events[0].argument, "B1");
    sink.CaptureBuilding("ORG_PLAYER", "B1");
    EXPECT_EQ(sink.sounds, (std::vector<std::string>{"SND_I_CLUSTER_COMPLETE"}));
}

TEST_F(AppEvent, SpecialActions)
{
    // Actions 0, 6 and -1 are not special and return false. Action 4 ends the cycle with
    // kExitEndText2 and action 5 with kExitEndText1.
    EXPECT_FALSE(sink.RunSpecialAction(0));
    EXPECT_FALSE(sink.RunSpecialAction(6));
    EXPECT_FALSE(sink.RunSpecialAction(-1));
    EXPECT_TRUE(sink.RunSpecialAction(4));
    EXPECT_EQ(sink.ended, CMMApp::kExitEndText2);
    EXPECT_TRUE(sink.RunSpecialAction(5));
    EXPECT_EQ(sink.ended, CMMApp::kExitEndText1);
    // No name text for the player: nothing changes.
    EXPECT_FALSE(sink.RunSpecialAction(2));

    // A map under a million cells gets nothing.
    sink.mapWidth = 999;
    // 999 × 1000 = 999,000 cells is under a million, so not even one ground draw is made.
    sink.mapHeight = 1000;
    int draws = 0;
    sink.ground = [&](float, float, float* h, float* up)
    {
        ++draws;
        *h = 5.0f;
        *up = 1.0f;
        return true;
    };
    EXPECT_TRUE(sink.RunSpecialAction(3));
    EXPECT_TRUE(sink.created.empty());
    EXPECT_EQ(draws, 0);

    // Two million cells of flat ground: two pick-ups.
    g_Random.SetState(7);
    // 2000 × 1000 = 2,000,000 cells on flat ground (up 1.0) gives two pick-ups, each of one of the
    // two types.
    sink.mapWidth = 2000;
    sink.mapHeight = 1000;
    EXPECT_TRUE(sink.RunSpecialAction(3));
    EXPECT_EQ(sink.created.size(), 2u);
    for (const std::string& type : sink.created)
        EXPECT_TRUE(type == "TT_MONEY" || type == "TT_CONTAINER_WHITE") << type;

    // Nowhere flat: the draws stop at their bound and nothing is made.
    sink.created.clear();
    draws = 0;
    // A slope of up 0.5 rejects every draw, so the scatter stops after exactly kMaxScatterDraws
    // tries.
    sink.ground = [&](float, float, float*, float* up)
    {
        ++draws;
        *up = 0.5f;
        return true;
    };
    EXPECT_TRUE(sink.RunSpecialAction(3));
    EXPECT_TRUE(sink.created.empty());
    EXPECT_EQ(draws, CMMAppEvent::kMaxScatterDraws);
}

// Scripts name the player through the mission's current text: action 2
// fills it with the default name and names the player so, action 1 names
// the player with whatever the text holds.
TEST_F(AppEvent, SpecialActionsNameThePlayerFromTheMissionsText)
{
    CMechanoid player;
    std::snprintf(player.m_szName, sizeof player.m_szName, "Old");
    // A static local, because the lambda below captures nothing; it reaches the player only
    // through this static.
    static CMechanoid* s_player = nullptr;
    s_player = &player;
    CMMScriptManager mission;
    CMMScriptManager* savedMission = g_pMMScriptManager;
    g_pMMScriptManager = &mission;
    auto* savedCall = g_ScriptGameCalls.playerMechanoid;
    g_ScriptGameCalls.playerMechanoid = [] { return s_player; };
    sink.names["DEF_PLAYERNAME"] = "Rook";

    // Action 2 takes the DEF_PLAYERNAME name into the mission's current text and names the player
    // with it.
    EXPECT_TRUE(sink.RunSpecialAction(2));
    EXPECT_EQ(mission.m_CurrentText, "Rook");
    EXPECT_STREQ(player.m_szName, "Rook");
    // Action 1 copies whatever the current text holds into the player's name and leaves the text
    // unchanged.
    mission.m_CurrentText = "Vela";
    EXPECT_TRUE(sink.RunSpecialAction(1));
    EXPECT_STREQ(player.m_szName, "Vela");
    EXPECT_EQ(mission.m_CurrentText, "Vela");

    g_ScriptGameCalls.playerMechanoid = savedCall;
    g_pMMScriptManager = savedMission;
}

// Install makes the one object the target of all four event seams. When it leaves scope, all four
// read null again.
TEST_F(AppEvent, InstallTakesTheSeamsAndTheDestructorGivesThemBack)
{
    {
        CMMAppEvent installed;
        installed.Install();
        EXPECT_EQ(g_pAppEvent, &installed);
        EXPECT_EQ(g_pAIEvents, &installed);
        EXPECT_EQ(g_pGroupEvents, &installed);
        EXPECT_EQ(g_pShotEvents, &installed);
    }
    EXPECT_EQ(g_pAppEvent, nullptr);
    EXPECT_EQ(g_pAIEvents, nullptr);
    EXPECT_EQ(g_pGroupEvents, nullptr);
    EXPECT_EQ(g_pShotEvents, nullptr);
}
} // namespace

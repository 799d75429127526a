/*
 * Turns game events (pick-ups, hits, AI reactions, escort group events, sensors, captures and
 * economy figures) into mission-script events, message-panel lines, sounds, game-data statistics
 * and engine exit requests. Install makes one object the app, AI, group and shot sink at once, and
 * the destructor clears only the globals that still point at it. Most slots go through RunAndShow,
 * which runs a script event and then at once drains the mission messages and script results into
 * the message panel through UpdateRuntimeScriptMessages. CQuietMessages switches that draining off
 * for its lifetime, leaving results queued until a later call. The helpers at the end wrap the
 * global managers, and most of them do nothing or fail when their manager is absent.
 */
#include "app/MMAppEvent.h"

#include "app/GameData.h"
#include "app/InputConfig.h"
#include "app/MMApp.h"
#include "app/MMApp_Music.h"
#include "foundation/ErrorLog.h"
#include "foundation/Random.h"
#include "foundation/XString.h"
#include "hud/messages/Messager.h"
#include "location/Location.h"
#include "script/MMScriptManager.h"
#include "script/TextDB.h"
#include "script/game/ScriptBuiltIns.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "sound/SoundManager.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/KindManagers.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/ObjectTypes.h"
#include "world/TheThing.h"
#include "world/World.h"
#include "world/WorldTerrain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Trace names of the slots that leave one on the way out of an exception.
#define SINK_TRACE(name) XTRACE("CMMAppEvent::" name)

// A fixed 32-byte name as a string (it need not end with a zero).
std::string Name32(const char* name)
{
    // strnlen stops at 32, so a full 32-byte field with no terminator yields exactly 32
    // characters; a null pointer yields an empty string.
    return name ? std::string(name, strnlen(name, 32)) : std::string();
}

// The speaker of a mech record: its display name, else its id.
std::string SpeakerName(const CMech* mech)
{
    if (!mech) return std::string();
    const std::string name = Name32(mech->m_szName);
    // An empty name field falls back to the id: a name of "" with id "M01" gives "M01".
    return name.empty() ? Name32(mech->m_szId) : name;
}
} // namespace

CMMAppEvent::CMMAppEvent(CMMApp_Music* music) : m_pMusic(music) {}

CMMAppEvent::~CMMAppEvent()
{
    // Only globals still pointing here are cleared, so a sink installed later is left in place.
    if (g_pAppEvent == this) g_pAppEvent = nullptr;
    if (g_pAIEvents == this) g_pAIEvents = nullptr;
    if (g_pGroupEvents == this) g_pGroupEvents = nullptr;
    if (g_pShotEvents == this) g_pShotEvents = nullptr;
}

void CMMAppEvent::Install()
{
    // The last object to call Install receives all four kinds of event.
    g_pAppEvent = this;
    g_pAIEvents = this;
    g_pGroupEvents = this;
    g_pShotEvents = this;
}

// ---- the slots --------------------------------------------------------------------

void CMMAppEvent::RunAndShow(const char* object, const char* event, const char* argument)
{
    // A null object becomes an empty name. Draining right after the run puts the event's script
    // results on the panel before the slot returns.
    RunEvent(object ? object : "", event, argument);
    UpdateRuntimeScriptMessages(kMessageColour);
}

void CMMAppEvent::RunForGlider(CGliderObject* glider, const char* event)
{
    // A glider with no mech record raises nothing; the script object is named by the mech's id.
    if (!glider || !glider->m_pMech) return;
    RunAndShow(Name32(glider->m_pMech->m_szId).c_str(), event, nullptr);
}

void CMMAppEvent::OnPickUp(CTheThing* thing)
{
    if (!thing) return;
    // Only things with a game id raise the script event, but the pick-up message below is shown
    // either way.
    if (thing->HasGameId()) RunAndShow(Name32(thing->m_szGameId).c_str(), "OnPickUp", nullptr);
    std::string text;
    // Only the money and mechmind cases use the first content; with no contents it is null, giving
    // an amount of 0 or an empty id.
    const SThingContent* first = thing->m_nContents > 0 ? &thing->m_Contents[0] : nullptr;
    if (thing->m_nKind == CTheThing::kKindMoney)
    {
        GetText("INT_PICKUP_MONEY", text);
        // For example, a text of "Found %d" and an amount of 250 give "Found 250".
        AddMessage(FillPlaceholder(text.c_str(), std::to_string(first ? first->amount : 0).c_str()).c_str(),
                   kMessageColour);
        return;
    }
    if (thing->m_nKind == CTheThing::kKindMechmind)
    {
        const std::string id = first ? Name32(first->name) : std::string();
        // The lookup is skipped when there is no world or the id is empty.
        const CMech* mech = g_pWorld && !id.empty() ? g_pWorld->FindMech(id.c_str()) : nullptr;
        // A mechanoid the world does not know shows its raw id.
        const std::string speaker = mech ? SpeakerName(mech) : id;
        std::string name;
        // GetName leaves name untouched on failure, so the speaker text is shown as is.
        if (!GetName(speaker.c_str(), name)) name = speaker;
        GetText("INT_PICKUP_MECH", text);
        AddMessage(FillPlaceholder(text.c_str(), name.c_str()).c_str(), kMessageColour);
        return;
    }
    GetText("INT_PICKUP_CONT", text);
    // Bounded by both the count and kMaxContents, so a count larger than the array never reads
    // past it.
    for (std::uint32_t i = 0; i < thing->m_nContents && i < CTheThing::kMaxContents; ++i)
    {
        const SThingContent& c = thing->m_Contents[i];
        const std::string good = Name32(c.name);
        std::string name;
        if (!GetName(good.c_str(), name)) name = good;
        std::string line = FillPlaceholder(text.c_str(), name.c_str());
        // Only amounts above one get a suffix, for example " (3)".
        if (c.amount > 1) line += " (" + std::to_string(c.amount) + ")";
        AddMessage(line.c_str(), kMessageColour);
    }
}

void CMMAppEvent::OnHit(CGliderObject* glider)
{
    RunForGlider(glider, "OnHit");
}

void CMMAppEvent::OnPush(CGliderObject* glider)
{
    RunForGlider(glider, "OnPush");
}

void CMMAppEvent::OnView(CGliderObject* glider)
{
    RunForGlider(glider, "OnView");
}

void CMMAppEvent::OnTalk(CGliderObject* glider)
{
    RunForGlider(glider, "OnTalk");
}

void CMMAppEvent::SayLine(CGliderObject* glider, const char* text, bool player)
{
    std::string speaker;
    if (player)
        speaker = g_GameData.m_PlayerName.GetText();
    else if (glider)
        speaker = SpeakerName(glider->m_pMech);
    // With no player flag and no glider, the speaker is empty and the line starts with ": ".
    const std::string line = "<color:green>" + speaker + "<color>: " + (text ? text : "");
    AddMessage(line.c_str(), kMessageColour);
}

void CMMAppEvent::OnMechSay(CGliderObject* glider, const char* text)
{
    SayLine(glider, text, false);
}

void CMMAppEvent::OnSay(CGliderObject* glider, const char* text)
{
    // The player flag is set only for the player's own glider, so its lines carry the player's
    // name.
    SayLine(glider, text, glider && glider == static_cast<CGliderObject*>(g_pPlayerGlider));
}

void CMMAppEvent::OnEscortDie(const char* name)
{
    SINK_TRACE("OnEscortDie");
    RunAndShow(name, "OnEscortDie", nullptr);
}

void CMMAppEvent::OnEscortFar(const char* name)
{
    SINK_TRACE("OnEscortFar");
    RunAndShow(name, "OnEscortFar", nullptr);
}

void CMMAppEvent::OnEscortLeftBehind(const char* name)
{
    SINK_TRACE("OnEscortLeftBehind");
    RunAndShow(name, "OnEscortLeftBehind", nullptr);
}

void CMMAppEvent::OnEscortHit(const char* name)
{
    SINK_TRACE("OnEscortHit");
    RunAndShow(name, "OnEscortHit", nullptr);
}

void CMMAppEvent::OnPlayerHit(CMMObject* attacker)
{
    SINK_TRACE("OnPlayerHit");
    // The player's own glider and objects numbered -1 are never recorded. Keeping the number and
    // type rather than the pointer makes FindLastAttacker look the object up again on each call.
    if (attacker && attacker != static_cast<CMMObject*>(static_cast<CGliderObject*>(g_pPlayerGlider)) &&
        attacker->m_nObjectNumber != -1)
    {
        m_nLastAttacker = attacker->m_nObjectNumber;
        m_nLastAttackerType = attacker->m_nType;
    }
    // The music hears of every glider attacker, including ones not recorded above.
    if (attacker && attacker->m_nType == OBJ_GLIDER && m_pMusic)
        m_pMusic->OnPlayerHit(static_cast<CGliderObject*>(attacker));
}

CMMObject* CMMAppEvent::FindLastAttacker() const
{
    // -1 means no attacker is recorded.
    return m_nLastAttacker == -1 ? nullptr : g_ObjectList.FindByNumberAndType(m_nLastAttacker, m_nLastAttackerType);
}

void CMMAppEvent::OnDestroyMachine(CMMObject* object)
{
    g_GameData.OnDestroyMachine(object);
}

void CMMAppEvent::OnPlayerKill(CMech* victim)
{
    SINK_TRACE("OnPlayerKill");
    if (!victim) return;
    // Unlike most slots, the argument passed here is an empty string rather than null.
    RunAndShow(Name32(victim->m_szId).c_str(), "OnPlayerKill", "");
    g_GameData.OnPlayerKill(victim);
}

void CMMAppEvent::OnKill(CMech* mech)
{
    if (!mech) return;
    RunAndShow(Name32(mech->m_szId).c_str(), "OnKill", "");
}

void CMMAppEvent::OnMechDie()
{
    g_GameData.OnMechDie();
}

void CMMAppEvent::OnSensor(const char* sensor, const char* object, bool entered)
{
    const std::string who = Name32(object);
    // Only a name that is exactly "PLAYER" uses the player events; any other object raises the NPC
    // events with its name as the argument.
    if (who == "PLAYER")
        RunEvent(sensor ? sensor : "", entered ? "OnEnterSensor" : "OnLeaveSensor", nullptr);
    else
        RunEvent(sensor ? sensor : "", entered ? "OnEnterSensorNPC" : "OnLeaveSensorNPC", who.c_str());
    UpdateRuntimeScriptMessages(kMessageColour);
}

void CMMAppEvent::OnPlayerAttackSay(CGliderObject* glider)
{
    SINK_TRACE("OnPlayerAttackSay");
    RunForGlider(glider, "OnAttack");
}

void CMMAppEvent::OnRetreat(CGliderObject* glider)
{
    RunForGlider(glider, "OnRetreat");
}

void CMMAppEvent::OnFear(CGliderObject* glider)
{
    RunForGlider(glider, "OnFear");
}

void CMMAppEvent::OnDrop(CGliderObject* glider)
{
    RunForGlider(glider, "OnDrop");
}

void CMMAppEvent::OnProvocation(CGliderObject* glider)
{
    RunForGlider(glider, "OnProvocation");
}

void CMMAppEvent::OnRobbing(CGliderObject* glider)
{
    RunForGlider(glider, "OnRobbing");
}

void CMMAppEvent::OnAcceptConviction(CGliderObject* glider)
{
    RunForGlider(glider, "OnAcceptConviction");
}

void CMMAppEvent::OnPlayerAttackSafeZone(CGliderObject* glider)
{
    RunForGlider(glider, "OnPlayerAttackSafeZone");
}

void CMMAppEvent::OnScriptEvent(const char* object, const char* event, const char argument[32])
{
    const std::string arg = Name32(argument);
    // An empty argument is passed on as null.
    RunAndShow(Name32(object).c_str(), event, arg.empty() ? nullptr : arg.c_str());
}

// The sink only notes the amount among the mission's ratings: paying it, and
// the money sound and balance line that go with paying, belong to whoever
// moved the money.
void CMMAppEvent::OnAddMoney(float amount, int kind)
{
    if (g_pMMScriptManager) g_pMMScriptManager->AddRating(amount, kind);
}

void CMMAppEvent::OnMoneySound()
{
    PlaySound2D("SND_I_MONEY", false);
}

void CMMAppEvent::OnCollision()
{
    PlayCollisionEffect();
}

void CMMAppEvent::PlayCollisionEffect()
{
    g_InputConfig.PlayCollisionEffect();
}

void CMMAppEvent::OnEnterBuilding(const char* buildingId)
{
    // The cycle is left even when the building is not found, but the building fields and exit
    // reason are set only when it is.
    g_MMEngine.m_bLeaveCycle = 1;
    auto* building = dynamic_cast<CBuildingObject*>(
        buildingId ? g_ObjectList.FindByGameId(Name32(buildingId).c_str(), OBJ_BUILDING) : nullptr);
    if (!building) return;
    // "%.31s" reads at most 31 characters of the source field and always leaves room for the
    // terminator.
    std::snprintf(g_MMEngine.m_szBuildingId, sizeof g_MMEngine.m_szBuildingId, "%.31s", building->m_szGameId);
    std::snprintf(g_MMEngine.m_szBuildingName, sizeof g_MMEngine.m_szBuildingName, "%.31s",
                  building->m_szTypeName);
    g_MMEngine.m_pBuilding = building;
    g_MMEngine.m_nExitReason = CMMApp::kExitBuilding;
}

void CMMAppEvent::CaptureBuilding(const char* organisation, const char* building)
{
    SINK_TRACE("CaptureBuilding");
    char argument[32] = {};
    // Zero-filled and truncated to 31 characters, so the argument always ends within its 32 bytes.
    std::snprintf(argument, sizeof argument, "%.31s", building ? building : "");
    OnScriptEvent(organisation, "OnBuildCapture", argument);
    // The script event fires for every organisation; the statistics and sound are for the player's
    // alone.
    if (Name32(organisation) == "ORG_PLAYER")
    {
        g_GameData.CaptureBuilding(organisation, building);
        PlaySound2D("SND_I_CLUSTER_COMPLETE", false);
    }
}

void CMMAppEvent::LeaveBuilding(const char* organisation, const char* building)
{
    SINK_TRACE("LeaveBuilding");
    char argument[32] = {};
    std::snprintf(argument, sizeof argument, "%.31s", building ? building : "");
    OnScriptEvent(organisation, "OnBuildLost", argument);
    // Unlike a capture, a loss reaches the game data for every organisation.
    g_GameData.LeaveBuilding(organisation, building);
}

void CMMAppEvent::OnCaptureLocation(const char* organisation, const char* location)
{
    SINK_TRACE("OnCaptureLocation");
    char argument[32] = {};
    std::snprintf(argument, sizeof argument, "%.31s", location ? location : "");
    OnScriptEvent(organisation, "OnSectorControl", argument);
    if (Name32(organisation) == "ORG_PLAYER") g_GameData.OnCaptureLocation(location);
}

void CMMAppEvent::ConvictMech(const char* mechId, const char* organisation)
{
    SINK_TRACE("ConvictMech");
    const CPlayerMech* player = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
    // Recorded only when the organisation matches the player mech's, compared over at most 32
    // characters; with no world nothing is recorded.
    if (player && Name32(organisation) == Name32(player->m_szOrg))
        g_GameData.ConvictMech(mechId, organisation);
}

void CMMAppEvent::OnBuyGood(float price, int count)
{
    g_GameData.OnBuyGood(price, count);
}

void CMMAppEvent::OnSoldGood(float price, int count, bool secondKind)
{
    g_GameData.OnSoldGood(price, count, secondKind);
}

void CMMAppEvent::OnFireWeapon(int weaponKind)
{
    g_GameData.OnFireWeapon(weaponKind);
}

void CMMAppEvent::OnSpendMoney(float amount, int kind)
{
    g_GameData.OnSpendMoney(amount, kind);
}

void CMMAppEvent::OnShoot(float amount, int gunType)
{
    SINK_TRACE("OnShoot");
    // A gun type of 666 is logged as an error and not counted.
    if (gunType == 666)
    {
        g_ErrorLog.LogError("OnShoot - gtUnknown");
        return;
    }
    g_GameData.OnShoot(amount, gunType);
}

void CMMAppEvent::OnDamageObject(float damage, int gunType)
{
    SINK_TRACE("OnDamageObject");
    // Gun types 666 and 10 are dropped silently.
    if (gunType == 666 || gunType == 10) return;
    g_GameData.OnDamageObject(damage, gunType);
}

// ---- the side seams ---------------------------------------------------------------

void CMMAppEvent::OnAIEvent(EAIEvent event, CGliderObject* glider)
{
    // AI events not listed here are ignored.
    switch (event)
    {
    case AIEV_VIEW:
        OnView(glider);
        break;
    case AIEV_TALK:
        OnTalk(glider);
        break;
    case AIEV_PLAYER_ATTACK_SAY:
        OnPlayerAttackSay(glider);
        break;
    case AIEV_RETREAT:
        OnRetreat(glider);
        break;
    case AIEV_DROP:
        OnDrop(glider);
        break;
    }
}

CGliderObject* CMMAppEvent::GetPlayerGlider()
{
    return g_pPlayerGlider;
}

CMMObject* CMMAppEvent::GetLockedTarget()
{
    CGliderObject* glider = g_pPlayerGlider;
    return glider ? glider->m_pTarget : nullptr;
}

void CMMAppEvent::OnGroupEvent(const char* event, const char* id)
{
    const std::string name = event ? event : "";
    // The four escort names go to their own slots, which leave traces; any other non-empty name
    // runs as a script event on the id, and an empty name does nothing.
    if (name == "OnEscortDie")
        OnEscortDie(id);
    else if (name == "OnEscortFar")
        OnEscortFar(id);
    else if (name == "OnEscortLeftBehind")
        OnEscortLeftBehind(id);
    else if (name == "OnEscortHit")
        OnEscortHit(id);
    else if (!name.empty())
        RunAndShow(id, name.c_str(), nullptr);
}

// ---- the script results -----------------------------------------------------------

void CMMAppEvent::UpdateRuntimeScriptMessages(int colour)
{
    SINK_TRACE("UpdateRuntimeScriptMessages");
    // Returning here clears nothing, so while quieted both queues keep their entries for the next
    // call that is allowed to show them.
    if (!m_bMessagesEnabled) return;
    // The mission scripts' messages (their INFO, JOURNAL and QUEST texts),
    // each once: the queue lasts until the next outermost mission run.
    if (CMMScriptManager* missions = g_pMMScriptManager)
    {
        // Shows from the first unshown message to the end, then marks all of them shown, so each
        // appears once.
        for (int i = missions->FirstUnshownMessage(); i < missions->MessageCount(); ++i)
        {
            const char* text = missions->Message(i).text.GetText();
            if (text && *text) AddMessage(text, colour);
        }
        missions->MarkMessagesShown();
    }
    if (!g_pScriptManager) return;
    SScriptResults* results = g_pScriptManager->GetResults();
    if (!results) return;
    // Clamped to the array's capacity, so a count that is too large cannot read past it.
    const int count = std::min(results->m_iResultCount, SScriptResults::kCapacity);
    // A console's box shows the whole batch: asked again, it would add
    // every result a second time.
    bool batchShown = false;
    for (int i = 0; i < count; ++i)
    {
        const SScriptResult& r = results->m_Results[i];
        // Type 3 is a plain text key shown with the message sound.
        if (r.type == 3)
        {
            std::string text;
            GetText(Name32(r.text).c_str(), text);
            AddMessage(FillNames(text).c_str(), colour);
            PlaySound2D("SND_C_MESSAGE", false);
        }
        else if (r.type == 11)
        {
            // The text key in the first half of the text, the mechanoid in
            // the second; a mechanoid the world does not know says nothing.
            const std::string id = std::string(r.text + 64, strnlen(r.text + 64, 32));
            const CMech* mech = g_pWorld ? g_pWorld->FindMech(id.c_str()) : nullptr;
            if (!mech) continue;
            std::string text;
            GetText(Name32(r.text).c_str(), text);
            AddMessage((SpeakerName(mech) + ": <color=white>" + FillNames(text) + "<color>").c_str(), colour);
            if (IsSoundPlaying("SND_C_MESSAGE")) PlaySound2D("SND_C_MESSAGE", false);
        }
        else if (r.type == 2)
        {
            // Every vital result in its order: its sound, and its box.
            PlaySound2D("SND_C_MESSAGE_VITAL", false);
            if (batchShown) continue;
            const std::string key = Name32(r.text);
            // With no handler set, the result counts as not shown and goes to the panel as a plain
            // message.
            const EVitalShown shown = ShowVitalResults ? ShowVitalResults(key.c_str()) : EVitalShown::kNone;
            // The box that takes the batch shows every later result itself:
            // given to the panel (or sounded) here as well, each would show
            // twice.
            if (shown == EVitalShown::kTaken) break;
            // Once a box has shown the batch, later vital results still play their sound but are
            // not shown again.
            batchShown = shown == EVitalShown::kBatch;
            if (shown == EVitalShown::kNone)
            {
                std::string text;
                GetText(key.c_str(), text);
                AddMessage(FillNames(text).c_str(), colour);
            }
        }
    }
    // Every slot is reset, not only the counted ones, and the count goes to zero so the next run
    // starts empty.
    for (SScriptResult& entry : results->m_Results)
        entry = SScriptResult{};
    results->m_iResultCount = 0;
}

// Keeps the earlier state so that nested guards restore in reverse order; a null sink makes the
// guard do nothing.
CMMAppEvent::CQuietMessages::CQuietMessages(CMMAppEvent* sink)
    : m_pSink(sink), m_bWas(sink && sink->m_bMessagesEnabled)
{
    if (m_pSink) m_pSink->m_bMessagesEnabled = false;
}

CMMAppEvent::CQuietMessages::~CQuietMessages()
{
    if (m_pSink) m_pSink->m_bMessagesEnabled = m_bWas;
}

std::string CMMAppEvent::FillPlaceholder(const char* text, const char* value)
{
    std::string out = text ? text : "";
    // Only the first %s or %d is replaced: "Got %s and %s" with "X" gives "Got X and %s". A
    // trailing lone '%' is never matched.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '%' && (out[i + 1] == 's' || out[i + 1] == 'd'))
        {
            out.replace(i, 2, value ? value : "");
            break;
        }
    return out;
}

// ---- the special actions ----------------------------------------------------------

bool CMMAppEvent::RunSpecialAction(int action)
{
    switch (action)
    {
    // Returns true even when there is no player mechanoid or mission manager; snprintf truncates
    // the name to its field.
    case 1:
    {
        // The scripts name the player through the mission's current text.
        CMechanoid* player = scriptargs::PlayerMechanoid();
        if (player && g_pMMScriptManager)
            std::snprintf(player->m_szName, sizeof player->m_szName, "%s", g_pMMScriptManager->m_CurrentText.c_str());
        return true;
    }
    case 2:
    {
        std::string name;
        // Fails only when DEF_PLAYERNAME is missing from the text database; the mission text and
        // the player's name are set independently.
        if (!GetName("DEF_PLAYERNAME", name)) return false;
        if (g_pMMScriptManager) g_pMMScriptManager->m_CurrentText = name;
        if (CMechanoid* player = scriptargs::PlayerMechanoid())
            std::snprintf(player->m_szName, sizeof player->m_szName, "%s", name.c_str());
        return true;
    }
    case 3:
        ScatterPickUps();
        return true;
    case 4:
        EndCycle(CMMApp::kExitEndText2);
        return true;
    case 5:
        EndCycle(CMMApp::kExitEndText1);
        return true;
    // Unknown actions return false so the caller can handle them.
    default:
        return false;
    }
}

void CMMAppEvent::ScatterPickUps()
{
    int width = 0, height = 0;
    GetMapSize(&width, &height);
    if (width <= 0 || height <= 0) return;
    // One pick-up per million map cells, rounded down: 2000 by 1500 gives 3, and a map under a
    // million cells gives none.
    const int count = static_cast<int>(static_cast<double>(width) * height * 0.000001);
    const CVector camera = GetCameraPosition();
    for (int n = 0; n < count; ++n)
    {
        bool placed = false;
        for (int draw = 0; draw < kMaxScatterDraws && !placed; ++draw)
        {
            // The world's ground plane is (x, y), its up axis z.
            const float x = static_cast<float>(static_cast<int>(g_Random.Next() % std::uint32_t(width)) * 10);
            const float y =
                static_cast<float>(static_cast<int>(g_Random.Next() % std::uint32_t(height)) * 10);
            float ground = 0.0f, up = 0.0f;
            // Spots with no terrain answer, or a normal whose z is below 0.9, are redrawn.
            if (!GetGround(x, y, &ground, &up) || up < 0.9f) continue;
            const float dx = x - camera.x, dy = y - camera.y;
            // 160000 is 400 squared, so spots within 400 units of the camera in the ground plane
            // are redrawn.
            if (dx * dx + dy * dy < 160000.0f) continue;
            // About one pick-up in ten is money, placed one unit above the ground.
            CreatePickUp(g_Random.Random(1.0f) < 0.1f ? "TT_MONEY" : "TT_CONTAINER_WHITE",
                         CVector{x, y, ground + 1.0f});
            placed = true;
        }
        // Scattering stops at the first pick-up with no open ground after kMaxScatterDraws draws;
        // those already created stay.
        if (!placed)
        {
            g_ErrorLog.LogError("CMMAppEvent: no open ground for a pick-up after %d draws", kMaxScatterDraws);
            return;
        }
    }
}

// ---- what the sink does outside itself --------------------------------------------

void CMMAppEvent::RunEvent(const char* object, const char* event, const char* argument)
{
    if (g_pScriptManager) g_pScriptManager->RunEvent(object, event, argument);
}

void CMMAppEvent::AddMessage(const char* line, int colour)
{
    if (g_pMessager) g_pMessager->AddMessage(CXAnsiString(line), colour, nullptr);
}

void CMMAppEvent::PlaySound2D(const char* name, bool loop)
{
    if (g_pSoundManager) g_pSoundManager->Play2D(name, loop);
}

bool CMMAppEvent::IsSoundPlaying(const char* name)
{
    if (!g_pSoundManager) return false;
    const std::int32_t index = g_pSoundManager->Lookup(name);
    return index >= 0 && g_pSoundManager->IsPlaying(index);
}

bool CMMAppEvent::GetText(const char* key, std::string& text)
{
    CXAnsiString found;
    if (!g_pTextDB || !g_pTextDB->GetText(STextKey(key), found))
    {
        // On a miss the key itself becomes the text, so callers show the raw key.
        text = key ? key : "";
        return false;
    }
    text = found.GetText();
    return true;
}

bool CMMAppEvent::GetName(const char* key, std::string& name)
{
    CXAnsiString found;
    // On failure name is left as it was, which callers use to fall back to their own text.
    if (!g_pTextDB || !g_pTextDB->GetName(STextKey(key), found)) return false;
    name = found.GetText();
    return true;
}

std::string CMMAppEvent::FillNames(const std::string& text)
{
    // Without a script manager the text is returned unchanged.
    if (!g_pScriptManager) return text;
    CXAnsiString filled(text.c_str());
    g_pScriptManager->UpdateStringWithNames(filled);
    return filled.GetText();
}

void CMMAppEvent::GetMapSize(int* width, int* height)
{
    *width = g_Location.m_nWidth;
    *height = g_Location.m_nHeight;
}

bool CMMAppEvent::GetGround(float x, float y, float* height, float* up)
{
    if (!g_pWorldTerrain) return false;
    const CVector at{x, y, 0.0f};
    CVector normal;
    // Both the height and the triangle normal must be found; up is the normal's z component.
    if (!g_pWorldTerrain->GetHeight(at, height) || !g_pWorldTerrain->GetTriangleNormal(at, &normal))
        return false;
    *up = normal.z;
    return true;
}

CVector CMMAppEvent::GetCameraPosition()
{
    // With no camera the origin is returned, so scatter distances are measured from there.
    return g_pCameraObject ? static_cast<CMMObject*>(g_pCameraObject)->GetPosition() : CVector{};
}

void CMMAppEvent::CreatePickUp(const char* type, const CVector& at)
{
    // An identity matrix moved to the spot, so the pick-up keeps its default orientation.
    CMatrix placement(1.0f);
    placement.SetTranslation(at);
    g_ThingManager.CreateObject(type, &placement, nullptr);
}

void CMMAppEvent::EndCycle(int reason)
{
    // Sets the same flags as entering a building, with the exit reason chosen by the caller.
    g_MMEngine.m_bLeaveCycle = 1;
    g_MMEngine.m_nExitReason = reason;
}

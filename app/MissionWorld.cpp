#include "app/MissionWorld.h"

#include "hud/radar/Radar.h"

#include "app/GameData.h"
#include "app/MMApp.h"
#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Settings.h"
#include "hud/radar/Radar.h"
#include "location/Environment.h"
#include "script/game/ScriptBuiltIns.h"
#include "script/game/ScriptManager.h"
#include "society/MechGroup.h"
#include "sound/SoundManager.h"
#include "units/EquipmentManager.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "world/TypeManagers.h"
#include "world/GameWorldState.h"
#include "world/MMEngine.h"
#include "world/Trade.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/RoadManager.h"
#include "world/World.h"

#include <cstring>
#include <string>

CMechanoid* CGameMissionWorld::Player()
{
    return scriptargs::PlayerMechanoid();
}

float CGameMissionWorld::GameClock()
{
    return g_Environment.m_fDays;
}

double CGameMissionWorld::EngineTime()
{
    return g_FrameTimer.GetElapsed();
}

void CGameMissionWorld::PlaySound(const char* name)
{
    if (g_pSoundManager) g_pSoundManager->Play2D(name, false);
}

float CGameMissionWorld::PlayerMoney()
{
    const CMechanoid* player = Player();
    return player ? player->m_Garbage.m_fMoney : 0.0f;
}

void CGameMissionWorld::AddPlayerMoney(float amount)
{
    if (CMechanoid* player = Player()) player->m_Garbage.m_fMoney += amount;
}

int CGameMissionWorld::PlayerRatingLevel()
{
    return static_cast<int>(g_GameData.GetRatingLevel(2));
}

int CGameMissionWorld::OrganisationIndex(const char* name)
{
    return g_MMEngine.m_pOrgManager && name ? g_MMEngine.m_pOrgManager->FindByName(name) : -1;
}

std::string CGameMissionWorld::PlayerGliderType()
{
    const CMechanoid* player = Player();
    if (!player || !player->m_lpObject) return std::string();
    const char* name = g_GliderManager.GetName(player->m_GliderData.GetIndex());
    return name ? name : "";
}

bool CGameMissionWorld::PlayerHasEquipment(const char* name)
{
    return g_pScriptManager &&
           g_pScriptManager->UserFuncInt(21, name, nullptr, nullptr, nullptr, nullptr, 1) > 0;
}

int CGameMissionWorld::CargoMechanoids(const char* name)
{
    const CMechanoid* player = Player();
    if (!player) return 0;
    int count = 0;
    for (const SItemRec& e : player->m_Garbage.m_Items)
        if (e.m_nKind == ITEM_MECHANOID && (!name || std::strncmp(e.m_szName, name, sizeof e.m_szName) == 0))
            ++count;
    return count;
}

bool CGameMissionWorld::CargoHasGoods(const char* name, int count)
{
    const CMechanoid* player = Player();
    if (!player || !name) return false;
    const CGarbage& hold = player->m_Garbage;
    return hold.HasGoods(name, ITEM_GOODS, count) || hold.HasGoods(name, ITEM_UNIQUE, count);
}

// Straight to the player, not through the game scripts' built-ins: those
// add a result line (a stray line in the next menu that shows results) and
// refuse a count of 0, which the mission script has already reported.
//
// A mission fits only shields, armour and engines into their configuration
// slots; any other equipment, a reactor too, joins the extra items as a new
// one, as missions have always given it (the game scripts' built-in fits a
// reactor into its slot instead).
bool CGameMissionWorld::GiveObject(const char* name, int count)
{
    CMechanoid* player = Player();
    if (!player) return false;
    const std::int32_t eqp = name ? g_EquipmentManager.FindName(name) : -1;
    const SEquipmentParameters* type = g_EquipmentManager.GetEquipment(eqp);
    // Guns and gliders are looked for before equipment.
    if (!type || g_GunManager.FindName(name) != -1 || g_GliderManager.FindName(name) != -1 ||
        type->m_nType == EQK_SHIELD || type->m_nType == EQK_ARMOR || type->m_nType == EQK_ENGINE)
    {
        GivePlayerItem(name, count);
        return true;
    }
    if (!player->AddEquipment(STypeKey(eqp), 0))
        g_ErrorLog.LogError("SCRIPT: the player cannot take '%s'", name);
    player->UpdateEquipment();
    if (player->m_lpObject) player->m_lpObject->UpdateGliderConfig();
    return true;
}

void CGameMissionWorld::RemoveGoods(const char* name, int count)
{
    TakePlayerGoods(name, count);
}

bool CGameMissionWorld::PlayerBadlyDamaged()
{
    const CMechanoid* player = Player();
    return player && player->IsBadlyDamaged();
}

bool CGameMissionWorld::PlayerDamaged()
{
    const CMechanoid* player = Player();
    return player && player->IsDamaged();
}

// A weapon's blow of no kind (-1, weapon 666): a radiation kind would be
// cut by the radiation shield and fill the cockpit's anomaly gauges.
void CGameMissionWorld::KillPlayer()
{
    if (CGliderObject* glider = g_pPlayerGlider)
        glider->Damage(10000000000.0f, CVector{0.0f, 0.0f, 1.0f}, 1, nullptr, -1, 666);
}

bool CGameMissionWorld::IsPaused()
{
    return m_pApp && m_pApp->m_bPause;
}

void CGameMissionWorld::TogglePause()
{
    if (m_pApp) m_pApp->TogglePause();
}

int CGameMissionWorld::RunSpecialAction(int action)
{
    return g_pAppEvent && g_pAppEvent->RunSpecialAction(action) ? 1 : 0;
}

void CGameMissionWorld::OnTimerRun()
{
    if (g_pAppEvent) g_pAppEvent->UpdateRuntimeScriptMessages(1);
}

void CGameMissionWorld::Mark(const char* name)
{
    // A group's name makes the target follow the group; any other name is
    // marked and stays on the maps.
    if (g_pRadar && !g_pRadar->MarkGroup(name)) g_pRadar->MarkObject(name, true);
}

void CGameMissionWorld::Unmark(const char* name)
{
    if (g_ScriptGameCalls.unmarkObject) g_ScriptGameCalls.unmarkObject(name);
}

void CGameMissionWorld::AddSensor(const char* name)
{
    g_ObjectList.AddSysObjectSensor(name, "PLAYER", true);
}

bool CGameMissionWorld::HasGroup(const char* name)
{
    return name && g_MechGroupList2.FindGroup(name) != nullptr;
}

IMissionWorld::EShowResult CGameMissionWorld::ShowObject(const char* name, bool show)
{
    CMechGroup2* group = name ? g_MechGroupList2.FindGroup(name) : nullptr;
    if (!group) return CMissionWorldObjects::ShowObject(name, show);
    if (group->GetMemberCount() == 0) return kShowEmptyGroup;
    group->SetShown(show);
    return kShowGroup;
}

bool CGameMissionWorld::TaskExistSwitch()
{
    return g_Settings.TaskExist != 0;
}

bool CGameMissionWorld::HasRoadNode(const char* name)
{
    return name && g_RoadManager.FindRoadNode(name) >= 0;
}

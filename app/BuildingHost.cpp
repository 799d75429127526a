/*
 * Implements the building host on the world engine's globals. OnEnterBuilding hands a group's
 * glider to its mech group; for the player's glider it fills g_MMEngine's current-building fields
 * and ends the cycle, and ForgetCurrentBuilding clears those same fields. The group queries read
 * g_MechGroupList2, and the icon lookup goes through g_pOrgManager.
 */
#include "app/BuildingHost.h"

#include "world/GameWorldState.h"
#include "app/MMApp.h"
#include "foundation/ErrorLog.h"
#include "society/MechGroup.h"
#include "society/OrgManager.h"
#include "units/GliderObject.h"
#include "world/MMEngine.h"
#include "world/Mech.h"

#include <cstdio>

CGliderObject* CGameBuildingHost::GetPlayerGlider()
{
    return g_pPlayerGlider;
}

void CGameBuildingHost::OnEnterBuilding(CBuildingObject& building, CGliderObject& glider)
{
    XTRACE("CGameBuildingHost::OnEnterBuilding");
    // Another group's glider only notifies its group; the engine's building state is left
    // untouched.
    if (&glider != g_pPlayerGlider)
    {
        if (CMech* mech = glider.m_pMech)
            if (CMechGroup2* group = GetMechGroup(mech)) group->MechEnterBuilding(mech, building.m_szGameId);
        return;
    }
    // A player already inside a building is ignored, so the group is not told twice and m_nEntered
    // does not rise again.
    if (g_MMEngine.m_bInBuilding) return;
    // The player's group is told as any other (its group event
    // "OnBuildingSpawn").
    if (CMech* mech = glider.m_pMech)
        if (CMechGroup2* group = GetMechGroup(mech)) group->MechEnterBuilding(mech, building.m_szGameId);
    g_MMEngine.m_bInBuilding = 1;
    g_MMEngine.m_nBuildingState = 0;
    // %.31s copies at most 31 characters of each name, and snprintf also cuts the copy to fit the
    // field.
    std::snprintf(g_MMEngine.m_szBuildingId, sizeof g_MMEngine.m_szBuildingId, "%.31s", building.m_szGameId);
    std::snprintf(g_MMEngine.m_szBuildingName, sizeof g_MMEngine.m_szBuildingName, "%.31s",
                  building.m_szTypeName);
    g_MMEngine.m_pBuilding = &building;
    ++m_nEntered;
    g_ErrorLog.LogDebug("The player entered building %s", building.m_szGameId);
    // The building's script greets the player from the building menu: the
    // quest console raises "OnEnterBuild" when it first comes to the front.
    // The game cycle ends here: the building menu follows.
    g_MMEngine.m_bLeaveCycle = 1;
    g_MMEngine.m_nExitReason = CMMApp::kExitBuilding;
}

const char* CGameBuildingHost::GetGroupName(const CMechGroup2* group)
{
    return group && g_MechGroupList2.IndexOf(group) > 0 ? group->m_szName : nullptr;
}

CMechGroup2* CGameBuildingHost::FindGroup(const char* name)
{
    return g_MechGroupList2.FindGroup(name);
}

bool CGameBuildingHost::IsGroupDone(const CMechGroup2* group)
{
    // A group counts as done when it is null, not in the group list, inactive, or already inside a
    // building.
    return !group || g_MechGroupList2.IndexOf(group) < 0 || !group->m_bActive || group->m_bInBuilding;
}

std::int32_t CGameBuildingHost::GetOrgIconModel(const char* organisation)
{
    IOrgManager* orgs = g_pOrgManager;
    // Gives -1 when there is no organisation manager, no name, or no organisation of that name.
    const std::int32_t index = orgs && organisation ? orgs->FindByName(organisation) : -1;
    const SOrgRecord* record = index >= 0 ? orgs->GetRecord(index) : nullptr;
    return record ? record->IconModelIndex() : -1;
}

void CGameBuildingHost::ForgetCurrentBuilding()
{
    g_MMEngine.m_bInBuilding = 0;
    g_MMEngine.m_pBuilding = nullptr;
    g_MMEngine.m_szBuildingId[0] = 0;
    g_MMEngine.m_szBuildingName[0] = 0;
}

void CGameBuildingHost::Uninstall()
{
    // Clears the global only while it still points at this host.
    if (g_pBuildingHost == this) g_pBuildingHost = nullptr;
    ForgetCurrentBuilding();
}

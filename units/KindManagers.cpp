/*
 * Sets up the unit side of the world's seams and defines the three single-kind managers. The small
 * makers allocate units with new; MakeGlider, MakeMissile, MakeExplo, MakeSaved and MakeBuilding
 * return the object without adding it to the object list, while CFlyTehManager::CreateObject adds
 * its own. CSingleKindManager::Init builds a one-name table and a single type record from model
 * and sound lookups. RegisterUnitManagers puts these makers, two building lambdas and the
 * file-local collector and scanner subjects into g_UnitKinds and the world's pointers, then fills
 * g_UnitManagers with every manager.
 */
#include "units/KindManagers.h"

#include "units/BuildingObject.h"
#include "units/AnomalZone.h"
#include "units/ExploObject.h"
#include "units/FlyTehObject.h"
#include "units/GameUnits.h"
#include "units/GathererObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "units/MissileObject.h"
#include "units/ThingCollector.h"
#include "units/UnitScannerSubjects.h"
#include "foundation/ErrorLog.h"
#include "foundation/Name32.h"
#include "graphics/ModelManager.h"
#include "sound/SoundManager.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/GameWorldState.h"
#include "world/TreeObject.h"
#include "world/WorldSeams.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

CFlyTehManager g_FlyTehManager;
CGathererManager g_GathererManager;
CCapsuleManager g_CapsuleManager;

namespace
{
// The id is copied before Init runs; a null gameId leaves the field as the constructor set it.
CMMObject* MakeGlider(const CMatrix& placement, std::int32_t type, const char* gameId)
{
    auto* glider = new CGliderObject;
    if (gameId) CopyName(glider->m_szGameId, gameId);
    glider->Init(placement, STypeKey(type));
    return glider;
}

CMMObject* MakeMissile(const CMatrix& placement, std::int32_t type, std::uint32_t word, const char* gameId)
{
    auto* missile = new CMissileObject;
    if (gameId) CopyName(missile->m_szGameId, gameId);
    missile->Init(placement, STypeKey(type), word);
    return missile;
}

CMMObject* MakeExplo(const CMatrix& placement, std::int32_t type)
{
    auto* explo = new CExploObject;
    explo->Init(placement, type);
    return explo;
}

// Returns a bare object for a saved record's type, without Init. Any type other than a missile or
// a gatherer gives null.
CMMObject* MakeSaved(std::int32_t type)
{
    switch (type)
    {
    case OBJ_MISSILE:
        return new CMissileObject;
    case OBJ_GATHERER:
        // Only to read its record: the object list drops it.
        return new CGathererObject;
    default:
        return nullptr;
    }
}

CMMObject* MakeBuilding(const CMatrix& placement, const char* typeName, const char* gameId)
{
    auto* building = new CBuildingObject;
    building->Init(placement, typeName, gameId);
    return building;
}

// These file-local instances live for the whole program, so the world can keep the pointers
// RegisterUnitManagers hands out.
CThingCollector s_ThingCollector;
CUnitScannerSubjects s_ScannerSubjects;

// A felled tree's burst, by the explosion type's name (an unknown name
// makes nothing).
CMMObject* MakeNamedExplosion(const char* type, const CMatrix& placement)
{
    return g_ExploManager.CreateObject(g_ExploManager.FindName(type), placement);
}

// An index the equipment table does not know gives -1 rather than a class.
std::int32_t EquipmentClass(std::int32_t equipment)
{
    const SEquipmentParameters* e = g_EquipmentManager.GetEquipment(equipment);
    return e ? e->m_nStandard : -1;
}

// The mech ids of the mechminds in the hold of the player's glider's
// mechanoid, in hold order: the records a journey takes along.
void PlayerMechminds(std::vector<std::string>& ids)
{
    ids.clear();
    // With no player glider or no mechanoid, the list is left empty because it was cleared first.
    const CMechanoid* player = g_pPlayerGlider ? g_pPlayerGlider->m_pMechanoid : nullptr;
    if (!player) return;
    for (const SItemRec& item : player->m_Garbage.m_Items)
        if (item.m_nKind == ITEM_MECHANOID)
            ids.emplace_back(item.m_szName, strnlen(item.m_szName, sizeof item.m_szName));
}
} // namespace

bool CSingleKindManager::Init(const char*)
{
    // Free before Init rebuilds the name table from scratch, so calling Init again does not pile
    // up names.
    m_Names.Free();
    m_Names.Init(1, 32);
    m_Names.Add(m_pszName);
    m_nCount = 1;
    m_nTypeCount = 1;
    m_Type = SObjectTypeHeader{};
    const std::int32_t model = g_pModelManager ? g_pModelManager->FindName(m_pszModel) : -1;
    // A missing model is logged only when a model manager exists and the kind carries a message.
    // Of the three kinds, only the gatherers pass one.
    if (g_pModelManager && model < 0 && m_pszMissingModel) g_ErrorLog.LogError("%s", m_pszMissingModel);
    // An empty sound name, as the capsules have, skips the lookup and gives -1.
    const std::int32_t sound = g_pSoundManager && m_pszSound[0] ? g_pSoundManager->FindName(m_pszSound) : -1;
    SObjectTypeHeader::SetId(m_Type.Model, model);
    SObjectTypeHeader::SetId(m_Type.ModelAlpha, -1);
    SObjectTypeHeader::SetId(m_Type.SOUND, sound);
    // The model's radius stands for its box's three sides: nothing reads the
    // size, and the model (loaded later) has no box yet.
    const float size = model >= 0 && g_pModelManager ? g_pModelManager->GetModelScale(model) : 1.0f;
    m_fSize[0] = m_fSize[1] = m_fSize[2] = size;
    return true;
}

const void* CSingleKindManager::GetType(std::int32_t index) const
{
    // -1 is the shared default record every kind gives, not the kind's own.
    static const SObjectTypeHeader s_default{};
    if (index == -1) return &s_default;
    return index == 0 ? &m_Type : nullptr;
}

CMMObject* CFlyTehManager::CreateObject(const char* typeName, const CMatrix* placement, const char* gameId)
{
    auto* machine = new CFlyTehObject;
    // snprintf cuts the id to the field's size and always ends it with a terminator.
    if (gameId) std::snprintf(machine->m_szGameId, sizeof machine->m_szGameId, "%s", gameId);
    // placement is dereferenced here, so callers must pass a non-null matrix.
    machine->Init(*placement, typeName);
    g_ObjectList.AddObject(machine);
    return machine;
}

void RegisterUnitManagers()
{
    g_UnitKinds.modifiers = &g_ModifManager;
    g_UnitKinds.equipmentClass = EquipmentClass;
    g_UnitKinds.makeGlider = MakeGlider;
    g_UnitKinds.makeMissile = MakeMissile;
    g_UnitKinds.makeExplo = MakeExplo;
    g_UnitKinds.makeSaved = MakeSaved;
    g_UnitKinds.makeBuilding = MakeBuilding;
    g_UnitKinds.makeAnomalZone = MakeAnomalZone;
    g_UnitKinds.createForGame = CreateUnitsForGame;
    g_UnitKinds.buildingKind = [](CMMObject* o) -> const SBuildingType*
    {
        // Any object may carry the building type code; only a building has a kind.
        auto* b = o && o->m_nType == OBJ_BUILDING ? dynamic_cast<CBuildingObject*>(o) : nullptr;
        return b ? b->GetKind() : nullptr;
    };
    g_UnitKinds.setBuildingState = [](CMMObject* o, bool on)
    {
        if (!o || o->m_nType != OBJ_BUILDING) return;
        auto* b = static_cast<CBuildingObject*>(o);
        // All three flags and values are set together. Switching on gives 1 and 100 to each,
        // switching off gives 0 and 0.
        for (int i = 0; i < 3; ++i)
        {
            b->m_bWorldFlags[i] = on ? 1 : 0;
            b->m_fWorldValues[i] = on ? 100.0f : 0.0f;
        }
    };
    g_pThingCollector = &s_ThingCollector;
    g_pScannerSubjects = &s_ScannerSubjects;
    g_pfnPlayerMechminds = PlayerMechminds;
    g_pMakeExplosion = MakeNamedExplosion;
    SUnitManagers& u = g_UnitManagers;
    u.glider = &g_GliderManager;
    u.explo = &g_ExploManager;
    u.missile = &g_MissileManager;
    u.equipment = &g_EquipmentManager;
    u.gun = &g_GunManager;
    u.modif = &g_ModifManager;
    u.goods = &g_GoodsManager;
    u.mechConfig = &g_MechConfigManager;
    u.flyTeh = &g_FlyTehManager;
    u.gatherer = &g_GathererManager;
    u.capsule = &g_CapsuleManager;
    u.tower = &g_TowerManager;
    u.tank = &g_TankManager;
    // The explosion manager's two flag sets go over with their count, kFlags.
    u.exploFlags[0] = g_ExploManager.m_Flags1;
    u.exploFlags[1] = g_ExploManager.m_Flags2;
    u.exploFlagCount = CExploManager::kFlags;
}

// Every seam the program declares (a function pointer, an interface pointer
// or a hook that a higher folder fills and a lower one calls) is set once the
// game has started: one row per seam, under the folder that declares it. A
// seam that only a test fills beside the game's own way (the physics, the
// building-type look-ups of the world, the trade and the consoles, the saved
// games' stand-in, the journal console's clock) has no row. A new seam is a
// new row. A hook with an empty default (the object view's fog) is held by
// what the game's own does.
#include "app/InputConfig.h"
#include "app/MMAppEvent.h"
#include "foundation/Graphic.h"
#include "hud/HudModels.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"
#include "hud/radar/RadarMapFile.h"
#include "location/Environment.h"
#include "location/ScannerSubjects.h"
#include "net/NetClient.h"
#include "script/MMScriptManager.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptBuiltIns.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "society/BasicAI.h"
#include "society/GroupAI.h"
#include "ui/menu/BaseMenu.h"
#include "ui/menu/UIDialog.h"
#include "units/BuildingObject.h"
#include "units/EquipmentStock.h"
#include "units/Gun.h"
#include "units/MechRegistry.h"
#include "world/Camera.h"
#include "world/EffectQueue.h"
#include "world/GameWorldState.h"
#include "world/LightWare.h"
#include "world/MMEngine.h"
#include "world/ObjectScene.h"
#include "world/Smoke.h"
#include "world/TheThing.h"
#include "world/TreeObject.h"
#include "world/TypeManagers.h"
#include "world/WorldSeams.h"
#include "world/WorldTerrain.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

namespace
{

// One row of the seam table. Its check is a function, not a stored value, so the global is read
// when the test runs after the game has started rather than when the table is built.
struct SSeam
{
    // The folder without its slash; the failure message adds "/ declares" after it.
    const char* folder;
    // For a SEAM row this is the macro's stringised expression, for example
    // "g_UnitManagers.exploFlags[0]". A hand-written row gives the member it probes instead.
    const char* name;
    // Each check is a captureless lambda, so it converts to this plain function pointer. It
    // returns true when the seam is filled.
    bool (*set)();
};

// A seam that holds a pointer or a function.
#define SEAM(folder, seam) SSeam{folder, #seam, [] { return (seam) != nullptr; }}

// Most rows come from SEAM and only compare the expression with nullptr. The hand-written rows
// probe a member or behaviour that such a comparison cannot reach, such as a hook held inside an
// object or a method whose default is empty.
const SSeam kSeams[] = {
    // world/
    SEAM("world", g_pTrade),
    SEAM("world", g_pOrgManager),
    SEAM("world", g_pWorldTerrain),
    SEAM("world", g_pWorldLocation),
    SEAM("world", g_pEnvironmentLights),
    SEAM("world", g_pEffectQueue),
    SEAM("world", g_pThingCollector),
    SEAM("world", g_pAppEvent),
    SEAM("world", g_pCameraObject),
    SEAM("world", g_pPlayerGlider.Object()),
    SEAM("world", g_pBuildEffectSphere),
    SEAM("world", g_pMakeExplosion),
    SEAM("world", g_pViewCamera),
    SEAM("world", g_pObjectCells),
    SEAM("world", g_pObjectView),
    {"world", "IObjectView::SetFog",
     []
     {
         // The fog hook has an empty default, so a non-null object view proves nothing. The row
         // instead watches whether SetFog(true) turns the device's fog state on. Without a device
         // or an object view the row returns false before either is dereferenced.
         plat::d3d::Device* d = graph.m_lpDevice;
         if (!g_pObjectView || !d) return false;
         // Clearing the state first means a nonzero read below can only come from SetFog. An
         // implementation that does nothing leaves it at 0 and fails the row.
         d->SetRenderState(plat::d3d::D3DRS_FOGENABLE, 0);
         g_pObjectView->SetFog(true);
         std::uint32_t fog = 0;
         d->GetRenderState(plat::d3d::D3DRS_FOGENABLE, &fog);
         // The state is already read into fog, so this call, which passes false, cannot change the
         // row's result.
         g_Environment.SetFog(false, 1.0f, 0.0f);
         return fog != 0;
     }},
    SEAM("world", g_pfnCreateWorldMechanoid),
    SEAM("world", g_pfnCreateWorldOrganization),
    SEAM("world", g_pfnCreateGroup),
    SEAM("world", g_pfnRunGroups),
    SEAM("world", g_pfnMechKilled),
    SEAM("world", g_pfnGroupState),
    SEAM("world", g_pfnPlayerMechminds),
    SEAM("world", g_pfnCreatePlayerGroup),
    SEAM("world", g_pfnReanimateGroup),
    SEAM("world", g_pfnGroupSpoils),
    SEAM("world", g_pfnGroupMembers),
    SEAM("world", g_pfnClearGroups),
    SEAM("world", g_pfnSaveGroups),
    SEAM("world", g_pfnLoadGroups),
    SEAM("world", g_pPlayerConfigs[0]),
    SEAM("world", g_pPlayerConfigs[1]),
    SEAM("world", g_pPlayerConfigs[2]),
    SEAM("world", g_UnitKinds.modifiers),
    SEAM("world", g_UnitKinds.equipmentClass),
    SEAM("world", g_UnitKinds.makeGlider),
    SEAM("world", g_UnitKinds.makeMissile),
    SEAM("world", g_UnitKinds.makeExplo),
    SEAM("world", g_UnitKinds.makeSaved),
    SEAM("world", g_UnitKinds.makeBuilding),
    SEAM("world", g_UnitKinds.makeAnomalZone),
    SEAM("world", g_UnitKinds.createForGame),
    SEAM("world", g_UnitKinds.buildingKind),
    SEAM("world", g_UnitKinds.setBuildingState),
    SEAM("world", g_UnitManagers.glider),
    SEAM("world", g_UnitManagers.explo),
    SEAM("world", g_UnitManagers.missile),
    SEAM("world", g_UnitManagers.equipment),
    SEAM("world", g_UnitManagers.gun),
    SEAM("world", g_UnitManagers.modif),
    SEAM("world", g_UnitManagers.goods),
    SEAM("world", g_UnitManagers.mechConfig),
    SEAM("world", g_UnitManagers.flyTeh),
    SEAM("world", g_UnitManagers.gatherer),
    SEAM("world", g_UnitManagers.capsule),
    SEAM("world", g_UnitManagers.tower),
    SEAM("world", g_UnitManagers.tank),
    SEAM("world", g_UnitManagers.exploFlags[0]),
    SEAM("world", g_UnitManagers.exploFlags[1]),
    // location/
    SEAM("location", g_pScannerSubjects),
    // units/
    SEAM("units", g_pMechRegistry),
    SEAM("units", g_pBuildingHost),
    SEAM("units", g_pShotEvents),
    SEAM("units", g_pfnEquipmentStock),
    // society/
    SEAM("society", g_pGroupEvents),
    SEAM("society", g_pAIEvents),
    // script/
    SEAM("script", g_pMMScriptManager),
    SEAM("script", g_pScriptManager),
    SEAM("script", g_pQuestLog),
    SEAM("script", g_pTextDB),
    SEAM("script", g_ScriptGameCalls.markObject),
    SEAM("script", g_ScriptGameCalls.unmarkObject),
    SEAM("script", g_ScriptGameCalls.clearRadarTarget),
    SEAM("script", g_ScriptGameCalls.playerMechanoid),
    SEAM("script", g_ScriptGameCalls.changeRating),
    SEAM("script", g_ScriptGameCalls.setPlayerName),
    SEAM("script", g_ScriptGameCalls.ratingLevel),
    SEAM("script", g_ScriptGameCalls.addLocationKey),
    SEAM("script", g_ScriptGameCalls.locationHasKey),
    SEAM("script", g_ScriptGameCalls.travel),
    SEAM("script", g_ScriptGameCalls.endGame),
    SEAM("script", g_ScriptGameCalls.queueVideo),
    // ui/
    SEAM("ui", g_pDialogHost),
    SEAM("ui", g_pMenuHost),
    // hud/
    SEAM("hud", g_pRenderer),
    SEAM("hud", g_pMessager),
    SEAM("hud", g_pRadar),
    SEAM("hud", g_pRadarMapFile),
    SEAM("hud", g_pfnLocationMapRevealed),
    SEAM("hud", g_pHudModelPainter),
    {"hud", "CMessager::SetScript", [] { return g_pMessager && g_pMessager->GetScript() != nullptr; }},
    {"hud", "CRadar::m_pfnGliderColour", [] { return g_pRadar && g_pRadar->m_pfnGliderColour != nullptr; }},
    {"hud", "CRenderer::m_pfnTargetColour",
     [] { return g_pRenderer && g_pRenderer->m_pfnTargetColour != nullptr; }},
    // net/
    SEAM("net", g_pNetClient),
    // app/
    SEAM("app", g_InputConfig.m_pfnTypedCode),
    {"app", "CMMAppEvent::ShowVitalResults",
     []
     {
         // The cast gives null when g_pAppEvent is unset or is some other IMMAppEvent
         // implementation. Either case fails the row instead of reading the member through the
         // wrong type.
         auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
         // ShowVitalResults is compared with nullptr, so it is a pointer member filled at run
         // time, not a method.
         return sink && sink->ShowVitalResults != nullptr;
     }},
};

#undef SEAM

// The fixture comes from a shared running-app base. Only the starting size is chosen here.
class GameSeams : public apptest::CRunningAppTest
{
protected:
    // gtest builds the fixture before calling SetUp, so the size is already set for any setup that
    // reads it.
    GameSeams() { m_StartSize = apptest::kPlaySize; }
};

TEST_F(GameSeams, EverySeamTheProgramDeclaresIsSetOnceTheGameHasStarted)
{
    // A frame has to run before any row is checked. ASSERT stops the test here, so a failed start
    // is reported once rather than once for every seam.
    ASSERT_TRUE(Frame());
    // EXPECT keeps the loop going, so one run lists every unset seam, each with its folder and
    // name.
    for (const SSeam& seam : kSeams)
        EXPECT_TRUE(seam.set()) << seam.folder << "/ declares " << seam.name << ", and the game leaves it unset";
}

} // namespace

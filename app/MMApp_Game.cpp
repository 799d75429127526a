// A game: its preparation (the location, the world's generation, the player),
// the game cycle with its exit reasons, and the close; the network test
// game's loop built from the same pieces.
#include "app/MMApp.h"

#include "app/BuildingHost.h"
#include "app/GameData.h"
#include "app/InputConfig.h"
#include "world/GameWorldState.h"
#include "app/SavedGames.h"
#include "app/ScreenRequests.h"
#include "app/VideoStudio.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Input.h"
#include "foundation/Settings.h"
#include "graphics/ModelManager.h"
#include "graphics/ResourceEngine.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/EnvironmentLights.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "location/WorldAdapter.h"
#include "net/NetClient.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/Time.h"
#include "script/MMScriptManager.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "society/MechGroup.h"
#include "society/OrgManager.h"
#include "society/WorldMechanoid.h"
#include "sound/MusicManager.h"
#include "sound/SoundManager.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/MechConfigManager.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/LightWare.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/ObjectScene.h"
#include "world/Smoke.h"
#include "world/SysObject.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kBuildingRestTime = 120.0f / 6.0f; // 20 s pass while inside
// A network game starts at a building of one of these types.
constexpr int kNetStartTypes[] = {1, 4, 6, 9};
// The text that a failed send posts in the network game.
constexpr const char* kNetFailText = "INT_NET_FAIL";
// The view camera over a start point, and the glider that far over the ground.
constexpr float kStartHeight = 15.0f;
constexpr int kSimulateSteps = 10;
// The building type of a tunnel.
constexpr int kTunnelType = 3;
// The look of a new player's clan.
constexpr const char* kNewClanIcon = "MOD_ICO_01_USER";
constexpr std::uint32_t kNewClanColour = 0xFF2A4767;

template <std::size_t N> void CopyName(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// The object passes' view of the view camera.
class CGameView : public IObjectView
{
public:
    CVector GetViewPosition() const override { return g_ViewCamera.m_vPosition; }
    CVector GetViewDirection() const override
    {
        return CVector{g_ViewCamera.m_Matrix.m[0][2], g_ViewCamera.m_Matrix.m[1][2], g_ViewCamera.m_Matrix.m[2][2]};
    }
    CVector GetViewUp() const override
    {
        return CVector{g_ViewCamera.m_Matrix.m[0][1], g_ViewCamera.m_Matrix.m[1][1], g_ViewCamera.m_Matrix.m[2][1]};
    }
    bool IsSphereVisible(const CVector* centre, float radius) const override
    {
        return g_ViewCamera.IsSphereVisible(*centre, radius);
    }
    // The terrain's pass ends with the fog off: the objects fade into it as
    // the ground does only when their pass turns it on again.
    void SetFog(bool on) override { g_Environment.SetFog(on, 1.0f, 0.0f); }
};

// What a location in play installs into the lower libraries: the world's
// view of the terrain, the building host, the object view, the lights; made
// by InitMap, gone with CloseGame.
struct SGameLocation
{
    CLocationWorldAdapter adapter;
    CGameBuildingHost buildings;
    CGameView view;
};
std::unique_ptr<SGameLocation> g_pGameLocation;

// The player's main mechanoid object: it survives a game and goes with the
// next LoadStartConfig or the application's end.
// Its mechanoid is the record's (a world mechanoid, made by the society).
std::unique_ptr<CPlayerMech> g_pMainMech;

CMechanoid* MainMechanoid()
{
    auto* owned = g_pMainMech ? dynamic_cast<CWorldMechanoid*>(g_pMainMech->m_pMechanoid) : nullptr;
    return owned ? &owned->m_Mechanoid : nullptr;
}

void EnterLocationServices()
{
    if (g_pGameLocation) return;
    g_pGameLocation = std::make_unique<SGameLocation>();
    g_pGameLocation->adapter.Install();
    g_pGameLocation->buildings.Install();
    g_pObjectView = &g_pGameLocation->view;
    EnvironmentLights::Install();
    // Made again for each game, not once at start-up: the slot pools are
    // sized from VisibleRadius as it is now, while the cells in view follow
    // the setting every frame. Pools made once would keep the start-up
    // radius's size, and a radius raised in the options later would have
    // more far cells in view than slots to hold them: cells would take
    // each other's slots and be rebuilt frame after frame, or go undrawn.
    g_Location.Init(0, 0);
}

// The camera places itself without the cells' bookkeeping: it is filed
// again where it stands before the object list lets it go.
void RefileCamera()
{
    CMMObject* camera = g_pCameraObject;
    // Only the camera the object list still holds (a network game's list
    // may have let it go).
    if (!camera || !g_pObjectCells || !g_ObjectList.m_Objects.Contains(camera)) return;
    for (int y = 0; y < kCellGridSize; ++y)
        for (int x = 0; x < kCellGridSize; ++x) g_Location.GetCell(x, y).m_Objects.Remove(camera);
    g_pObjectCells->AddCellObject(camera, false);
}

void LeaveLocationServices()
{
    if (g_pGameLocation) RefileCamera();
    g_pCameraObject = nullptr;
    g_pPlayerGlider = nullptr;
    if (g_pRenderer)
    {
        // The renderer stays for the next game; what it drew goes.
        g_pRenderer->m_pCameraObject = nullptr;
        g_pRenderer->m_pPlayerGlider = nullptr;
        g_pRenderer->m_pPlayerMech = nullptr;
        g_pRenderer->m_pTargetGlider = nullptr;
    }
    if (CMechanoid* mechanoid = MainMechanoid()) mechanoid->m_lpObject = nullptr;
    if (!g_pGameLocation) return;
    if (g_pRadar) g_pRadar->DoneBigMap();
    g_ObjectList.Clear();
    g_pObjectView = nullptr;
    g_LightWare.DisableLights();
    g_LightWare.ResetFrame();
    EnvironmentLights::Uninstall();
    // The effect renderer stays with the renderer (the menus' texts draw
    // their models through it); only its queue, which names the objects
    // just cleared, goes.
    g_EffectRenderManager.ResetFrame();
    // The pools go with the game: the next one sizes its own (Init above).
    g_Location.Done();
    g_Location.m_CellStream.Close();
    // No location is entered any longer: the cells' slots are gone, and the
    // next start in this process (or the next game) must not draw them.
    g_Location.m_nCellsX = g_Location.m_nCellsY = 0;
    g_pGameLocation->adapter.Uninstall();
    g_pGameLocation->buildings.Uninstall();
    g_pGameLocation.reset();
}

// The location's name of a map file: up to its last '.'.
void LocationOfMap(const char* map, char (&out)[32])
{
    std::string name = map ? map : "";
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    CopyName(out, name.c_str());
}

// The player's glider numbered on from the player id: it takes the next id
// that neither means "no object" nor reads as a message type, and sends its
// full state under it.
void NumberNetGlider(CGliderObject* glider, std::int32_t playerId)
{
    g_MMEngine.m_nObjectIdCounter = playerId;
    if (!glider) return;
    glider->m_nNetId = g_MMEngine.TakeNetObjectId();
    glider->m_bFullSync = 1;
    glider->m_bChanged = 1;
}
} // namespace

CMech* CMMApp::GetMainMech() const
{
    return g_pMainMech.get();
}

CMechanoid* CMMApp::GetMainMechanoid() const
{
    return MainMechanoid();
}

void CMMApp::ReleaseMainMech()
{
    if (g_pWorld && g_pWorld->GetPlayerMech() == g_pMainMech.get()) g_pWorld->SetPlayerMech(nullptr);
    if (g_pPlayerGlider && g_pMainMech && g_pPlayerGlider->m_pMech == g_pMainMech.get())
    {
        g_pPlayerGlider->m_pMechanoid = nullptr;
        g_pPlayerGlider->m_pMech = nullptr;
    }
    g_pMainMech.reset();
}

void CMMApp::LeaveGameLocation()
{
    LeaveLocationServices();
}

void CMMApp::InvalidateGameLocation()
{
    if (!g_pGameLocation) return;
    g_Location.InvalidateResources();
}

void CMMApp::ResetGameLocation()
{
    if (!g_pGameLocation) return;
    g_Location.ResetResources();
}

int CMMApp::ChooseStartPoint(const std::vector<std::string>& names, const char* wanted, bool tunnel,
                             const std::function<int()>& draw)
{
    if (names.empty()) return -1;
    const int count = int(names.size());
    auto pick = [&] { return ((draw() % count) + count) % count; };
    int chosen = -1;
    if (wanted && *wanted)
        for (int i = 0; i < count && chosen < 0; ++i)
            if (names[std::size_t(i)] == wanted) chosen = i;
    if (chosen < 0) chosen = pick();
    for (int n = 0; n < kStartPointPicks; ++n)
    {
        const bool isTunnel = names[std::size_t(chosen)].find("TUNNEL") != std::string::npos;
        if (isTunnel == tunnel) break;
        chosen = pick();
    }
    return chosen;
}

// ---- preparation ------------------------------------------------------------------

bool CMMApp::PrepareGame()
{
    XTRACE("CMMApp::PrepareGame");
    try
    {
        g_pPlayerGlider = nullptr;
        DrawWaitScreen(-1, "", false);
        if (g_pRadar) g_pRadar->Reset();
        const bool journey = m_nGameMode == kModeScriptJourney || m_nGameMode == kModeTunnelJourney;
        if (!journey)
        {
            if (g_pScriptManager) g_pScriptManager->Reset();
            // A new game starts with an empty mission message queue too.
            if (g_pMMScriptManager) g_pMMScriptManager->Init();
            g_GameData.OnNewGame();
            if (g_pQuestLog) g_pQuestLog->Init();
            m_Music.Reset();
            // Only a journey carries a transfer state.
            std::memset(g_MMEngine.m_TransferBlock, 0, sizeof g_MMEngine.m_TransferBlock);
        }
        if (m_nGameMode == kModeNewGame)
        {
            if (g_pOrgManager) g_pOrgManager->InitRelations();
            std::memset(m_GameBlock, 0, sizeof m_GameBlock);
            // A new game starts where its start script puts it, not in the
            // building the game before was loaded in or travelled to.
            m_szStartBuilding[0] = 0;
            if (m_bMod)
            {
                std::snprintf(m_szMapFile, sizeof m_szMapFile, "%s", m_szModName);
            }
            else
            {
                // The start script (the game's own, the command line's or a
                // mod's) may name the first map (a journey's next map).
                m_szNextMapFile[0] = 0;
                if (g_pScriptManager)
                {
                    g_pScriptManager->RunScript(m_szScriptFile, 1);
                    g_pScriptManager->RunEvent("", "OnStartGame", nullptr);
                }
                m_nGameMode = kModeNewGame;
                std::snprintf(m_szMapFile, sizeof m_szMapFile, "%s",
                              m_szNextMapFile[0] ? m_szNextMapFile : kDefaultMap);
            }
        }
        if (!m_szMapFile[0]) CopyName(m_szMapFile, kDefaultMap);
        LocationOfMap(m_szMapFile, m_szLocationName);
        g_GameData.GetLocInfo(m_szLocationName);

        // A saved game that cannot be had after all (its map cannot be
        // entered, a record is refused): the game in play before it comes
        // back, prepared as any saved game, when it was saved aside.
        const auto resume = [this]
        {
            if (m_nGameMode != kModeSavedGame || m_sResumeFile.empty() || m_sLoadFile == m_sResumeFile ||
                !LoadGame(m_sResumeFile.c_str(), true))
                return false;
            m_sLoadFile = m_sResumeFile;
            CloseGame();
            return true;
        };
        // A TERM or the window's close while the game loads ends the loading
        // at its next step: the program ends, no cycle of the game begins
        // (the game in play saved aside for a load goes with it).
        bool ended = false;
        const auto closed = [this, &ended]
        {
            if (ended) return true;
            if (!LoadingClosed()) return false;
            ended = true;
            if (!m_sResumeFile.empty())
            {
                plat::DeleteFile(m_SavedGames.SavePath(m_sResumeFile.c_str()).c_str());
                m_sResumeFile.clear();
            }
            g_ErrorLog.LogDebug("CMMApp::PrepareGame: the window was closed while the game loaded");
            return true;
        };
        InitMap(m_szMapFile, m_nGameMode == kModeNewGame);
        if (closed()) return false;
        LoadStartConfig(0);
        // A death or an end video paused the weather's sounds: the new game
        // hears them again.
        if (g_Environment.m_bSoundsPaused) g_Environment.Pause(false);
        // The map's reader has logged why it could not be entered (its line
        // names the file). The player goes back to the game in play a saved
        // game was to replace, or to the location a journey left (stored as
        // the player left it, and arrived at as the journey would have been);
        // with neither, to the main menu.
        if (g_Location.m_nCellsX <= 0 || !g_pWorld)
        {
            const std::string map = m_szMapFile;
            if (resume())
            {
                g_ErrorLog.LogError(
                    "CMMApp::PrepareGame: the map %s cannot be entered; the game in play comes back",
                    map.c_str());
                return PrepareGame();
            }
            if (journey && m_szJourneyFrom[0] && plat::CompareNoCase1251(m_szJourneyFrom, m_szMapFile) != 0)
            {
                g_ErrorLog.LogError("CMMApp::PrepareGame: the map %s cannot be entered; back to %s",
                                    map.c_str(), m_szJourneyFrom);
                CloseGame();
                CopyName(m_szMapFile, m_szJourneyFrom);
                // Once only: a map left behind that cannot be entered either
                // ends in the main menu.
                m_szJourneyFrom[0] = 0;
                // A script's start point lies in the map that was not entered.
                if (m_nGameMode == kModeScriptJourney) m_szStartBuilding[0] = 0;
                return PrepareGame();
            }
            m_szJourneyFrom[0] = 0;
            g_ErrorLog.LogError("CMMApp::PrepareGame: the map %s cannot be entered; back to the main menu",
                                map.c_str());
            return false;
        }

        // The world, by mode. A world started afresh (its new game: the
        // population made, or a location state that cannot be read) starts
        // the player's movement and light toggles off too; a stored state
        // or a saved game keeps them as the player left them.
        const auto freshWorld = [this](bool generate)
        {
            if (generate)
                g_pWorld->GenerateWorld(true);
            else
                g_pWorld->NewGame();
            ClearPlayerToggles();
        };
        auto simulate = [this, &closed](float seconds)
        {
            for (int i = 1; i <= kSimulateSteps && !closed(); ++i)
            {
                g_pWorld->SimulateTime(seconds);
                DrawWaitScreen(i, "", false);
            }
        };
        if (m_nGameMode == kModeSavedGame)
        {
            DrawWaitScreen(-1, "", false);
            g_pWorld->GenerateWorld(false);
            if (!LoadGame(m_sLoadFile.c_str(), false))
            {
                // Refused (its line names the record): the game in play
                // comes back, and the player is told.
                if (resume())
                {
                    const bool prepared = PrepareGame();
                    TellPlayer(kTextNotLoaded);
                    return prepared;
                }
                // No game in play to give back (a load from the main menu,
                // or one that could not be saved aside): nothing of the save
                // is kept, and the main menu comes again.
                g_ErrorLog.LogError("CMMApp::PrepareGame: the saved game %s was not loaded; back to the main menu",
                                    m_sLoadFile.c_str());
                m_MenuNotices.emplace_back(kTextNotLoaded);
                if (!m_sResumeFile.empty())
                {
                    plat::DeleteFile(m_SavedGames.SavePath(m_sResumeFile.c_str()).c_str());
                    m_sResumeFile.clear();
                }
                m_nGameMode = kModeMainMenu;
                m_nQuit = 1;
                return false;
            }
            // The game in play saved aside is not wanted any more.
            if (!m_sResumeFile.empty())
            {
                plat::DeleteFile(m_SavedGames.SavePath(m_sResumeFile.c_str()).c_str());
                m_sResumeFile.clear();
            }
        }
        else if (journey)
        {
            DrawWaitScreen(0, "", false);
            bool stored = false;
            for (std::uint32_t i = 0; i < g_GameData.m_LocInfo.count && !stored; ++i)
            {
                const SLocInfo& info = g_GameData.m_LocInfo.data[i];
                if (std::strcmp(info.location, m_szLocationName) != 0 || std::strlen(info.stateFile) <= 1) continue;
                stored = true;
                g_pWorld->GenerateWorld(false);
                const std::string file = info.stateFile;
                if (LoadLoc(file.c_str()))
                {
                    simulate(kSimulateStored);
                }
                else
                {
                    // A state that cannot be read: the location starts afresh.
                    freshWorld(false);
                    simulate(kSimulateFresh);
                }
            }
            if (!stored)
            {
                freshWorld(true);
                simulate(kSimulateFresh);
            }
        }
        else
        {
            g_CameraMode = 6;
            freshWorld(true);
            simulate(kSimulateFresh);
        }

        if (closed()) return false;

        std::int32_t number = -1;
        char name[32] = {};
        // A game's location whose name ends in "0" is number 0. One whose
        // name ends in a letter has no number (-1), where reading the
        // letter as the digit 0 would make it number 0: its generated names
        // would all come from the name table of the location numbered 0, a
        // place it is not, instead of from any table (the name generator's
        // choice for no number), and its saves would keep them.
        CMMEngine::GetLocationName(m_szMapFile, name, &number, true);
        CopyName(g_pWorld->m_szLocationName, m_szLocationName);
        g_pWorld->m_nLocationNumber = number;

        if (m_nGameMode == kModeTunnelJourney)
        {
            SPointerArray<CMMObject> buildings;
            g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
            for (int i = 0; i < buildings.count; ++i)
            {
                auto* building = dynamic_cast<CBuildingObject*>(buildings.items[i]);
                if (!building || building->GetKindCode() != kTunnelType) continue;
                CopyName(m_szStartBuilding, building->m_szGameId);
                break;
            }
        }

        const int cameraMode = g_CameraMode;
        InitMainMech(m_nGameMode == kModeNewGame, m_nGameMode == kModeTunnelJourney);
        if (!journey)
        {
            if (auto* camera = dynamic_cast<CCamera*>(g_pCameraObject))
            {
                if (cameraMode == 0)
                    camera->SetFollowMode(g_pPlayerGlider);
                else if (cameraMode == 6)
                    camera->SetMode6(g_pPlayerGlider);
                else
                    camera->SetOrbitMode(g_pPlayerGlider);
            }
        }
        else
        {
            LoadMainMech();
        }
        RestoreGliderState();
        g_GameData.ApplyClanLook();
        if (m_nGameMode != kModeSavedGame)
        {
            if (g_pScriptManager)
                g_pScriptManager->RunEvent(m_szLocationName, "OnEnterLocation", m_szLocationName);
            // What the entry's scripts say shows as the player arrives.
            if (g_pAppEvent) g_pAppEvent->UpdateRuntimeScriptMessages(1);
        }
        m_nInputSelection = -1;
        // The journey arrived: a later map that cannot be entered does not
        // lead back here.
        m_szJourneyFrom[0] = 0;
        // Replay mode: the recording, with the player's glider it names.
        if (g_VideoStudio.m_bReplayMode && g_VideoStudio.m_szFileName[0])
            g_VideoStudio.Load(g_VideoStudio.m_szFileName);
        return true;
    }
    catch (const std::exception& e)
    {
        g_ErrorLog.LogError("CMMApp::PrepareGame: %s", e.what());
        g_ErrorLog.FlushTrace();
        return false;
    }
}

void CMMApp::InitMap(const char* mapFile, bool /*newGame*/)
{
    XTRACE("CMMApp::InitMap");
    EnterLocationServices();
    g_Location.InitCells();
    if (mapFile != m_szMapFile) CopyName(m_szMapFile, mapFile);
    g_MMEngine.LoadWorld(m_szMapFile);
    // The player's record is the first of every world: one made without it
    // (the network game makes the player before the map) took the player's
    // death for a stranger's and deleted the player's mechanoid under the
    // glider that still flies it.
    if (g_pWorld && g_pMainMech) g_pWorld->SetPlayerMech(g_pMainMech.get());
    if (g_Location.m_nCellsX > 0) g_Environment.UpdateHorizont();
    // The location's music, with the defaults of a location that names none.
    g_MMEngine.m_LocMusic.Reset("MUS_LOC1", "MUS_FIGHT");
    if (g_pRadar)
    {
        g_pRadar->InitLocationMap(RadarMapPathOf(g_MMEngine.m_sMapPath).c_str(), g_Location.m_nCellsX,
                                  g_Location.m_nCellsY);
        g_pRadar->SetTarget(0, nullptr, true);
    }
    // The environment's last record, at ten o'clock (a saved game sets its
    // own time afterwards).
    g_Environment.StartGame();
    const float frameTime = g_FrameTimer.Update();
    g_ResourceEngine.GlobalRun(frameTime);
    g_FrameTimer.Reset();
    if (g_pMessager) g_pMessager->Clear();
    g_EffectRenderManager.ClearScanner();
}

void CMMApp::LoadStartConfig(int)
{
    XTRACE("CMMApp::LoadStartConfig");
    ReleaseMainMech();
    g_pMainMech = std::make_unique<CPlayerMech>();
    CopyName(g_pMainMech->m_szId, kMainMechId);
    // The player is one of the special mechanoids: never freed or convicted,
    // counted as a leader in the clan's strength.
    g_pMainMech->m_nGeneration = kMainMechGeneration;
    g_pMainMech->CreateMechanoid();
    CMechanoid* mechanoid = MainMechanoid();
    if (!mechanoid)
    {
        g_ErrorLog.LogError("CMMApp::LoadStartConfig: no world mechanoid for the player");
        return;
    }
    mechanoid->m_bPlayer = 1;
    mechanoid->m_lpObject = nullptr;
    std::int32_t config = g_MechConfigManager.FindName(kStartConfig);
    if (config < 0)
    {
        g_ErrorLog.LogError("Config %s not found", kStartConfig);
        config = 0;
    }
    mechanoid->InitConfig(config, true);
    if (g_pWorld) g_pWorld->SetPlayerMech(g_pMainMech.get());
}

void CMMApp::InitMainMech(bool newGame, bool tunnel)
{
    XTRACE("CMMApp::InitMainMech");
    if (!MainMechanoid()) LoadStartConfig(0);
    if (!MainMechanoid()) return;
    CMechanoid& mechanoid = *MainMechanoid();
    auto* glider = new CGliderObject;
    glider->m_pMechanoid = &mechanoid;
    glider->Init(CMatrix(1.0f), mechanoid.m_gEqp.m_Config[CFG_GLIDER].m_Key);
    // A loaded mechanoid's devices run on as they were saved.
    SDeviceState devices[EQP_COUNT];
    std::copy(std::begin(mechanoid.m_Devices), std::end(mechanoid.m_Devices), devices);
    glider->AssignMechanoid(g_pMainMech.get(), &mechanoid, true);
    mechanoid.m_lpObject = glider;
    // A loaded mechanoid keeps the damage it was saved with, and its guns
    // the ammunition.
    if (m_nGameMode != kModeSavedGame) mechanoid.Repair();
    if (m_nGameMode == kModeSavedGame) mechanoid.KeepDeviceStates(devices);
    glider->TakeWaitingAmmo();
    // Placed before it joins the list, so that it is filed in the cell of
    // its start.
    g_pPlayerGlider = glider;
    InitGliderOnStartPos(tunnel, m_nGameMode == kModeSavedGame);
    ResetPlayerInput(newGame);
    glider->m_bHeadlight = m_bNightLight ? 1 : 0;
    g_ObjectList.AddObject(glider);
    if (m_nGameMode == kModeSavedGame)
    {
        // Saved hovering at a door, it stays out until it drives in.
        SPointerArray<CMMObject> buildings;
        g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
        for (int i = 0; i < buildings.count; ++i)
            if (auto* building = dynamic_cast<CBuildingObject*>(buildings.items[i]))
                building->GuardPlacedGlider(glider);
    }
    // No group has had the player's command in this game yet (the network
    // game leaves the flag as it is).
    if (m_nGameMode != kModeNetGame && g_pPlayerGroup) g_pPlayerGroup->m_bCommanded = 0;

    // The game camera, held on the glider. It is added not shown, and left
    // so (its constructor clears the flag), not shown after the addition:
    // the collision pass takes a shown object with physics as a mover, and
    // the follow and free cameras have physics. Shown, the camera trailing
    // the glider would strike every collidable glider, thing and building
    // it passes through, and each contact's impulse goes to both: other
    // gliders shoved about by a body nobody sees, and the view jolted off
    // its place behind the glider.
    auto* camera = new CCamera;
    camera->m_Frame = glider->m_Frame;
    camera->SetMode6(glider);
    g_ObjectList.AddObject(camera);
    g_pCameraObject = camera;
    m_pBombMarker = new CSmokeObject;
    g_ObjectList.AddObject(m_pBombMarker);

    if (g_pRenderer)
    {
        g_pRenderer->m_pCameraObject = camera;
        g_pRenderer->m_pPlayerGlider = glider;
        g_pRenderer->m_pPlayerMech = &mechanoid;
    }

    if (newGame)
    {
        // The player's clan starts with the user icon and the house colour
        // (the network game's too).
        if (g_pModelManager) g_GameData.m_nClanIcon = g_pModelManager->FindName(kNewClanIcon);
        g_GameData.m_nClanColour = kNewClanColour;
        g_GameData.ApplyClanLook();
    }
}

CMatrix CMMApp::TurnedAboutVertical(const CMatrix& orientation)
{
    // The axes are the matrix's columns; by pi about z, each one's x and y
    // change sign and its z stays.
    CMatrix turned = orientation;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            turned.m[r][c] = -turned.m[r][c];
    return turned;
}

void CMMApp::InitGliderOnStartPos(bool tunnel, bool loaded)
{
    XTRACE("CMMApp::InitGliderOnStartPos");
    std::vector<CSysObject*> points;
    std::vector<std::string> names;
    for (CSysObject* p : g_ObjectList.m_SysObjects)
        if (p->m_nKind == kStartPointKind)
        {
            points.push_back(p);
            names.emplace_back(p->m_szName);
        }
    const int chosen = ChooseStartPoint(names, m_szStartBuilding, tunnel, [] { return plat::CrtRand(); });
    CObjectFrame view;
    if (chosen >= 0)
    {
        const CObjectFrame& at = points[std::size_t(chosen)]->m_Frame;
        CMatrix m = at.m_Matrix;
        for (int r = 0; r < 3; ++r)
        {
            const float length = std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
            if (length > 0.0f)
                for (int c = 0; c < 3; ++c) m.m[r][c] /= length;
        }
        view.SetMatrix(m, true);
        view.SetPosition(at.m_vPosition + CVector{0.0f, 0.0f, kStartHeight});
    }
    else
    {
        // Counted in terrain squares (ten units each): counted in cells of
        // 64 squares the point would lie a few units from the corner, in
        // the map's border zone, which kills a glider there at once.
        const float across = float(std::max(g_Location.m_nWidth - 1, 0));
        const float down = float(std::max(g_Location.m_nHeight - 1, 0));
        CVector centre{across * 10.0f * 0.4f, down * 10.0f * 0.4f, 0.0f};
        centre.z = g_Location.GetHeight(centre) + kStartHeight;
        view.SetPosition(centre);
    }
    // The axes come from the matrix: the frame's own are unset.
    view.UpdateAxes();
    view.RebuildMatrix();
    CGliderObject* glider = g_pPlayerGlider;
    CMatrix placement = view.m_Matrix;
    if (loaded)
    {
        const CMatrix& stored = m_SavedGames.m_mStartOrientation;
        const bool none = stored.m[0][0] == 0.0f && stored.m[0][1] == 0.0f && stored.m[0][2] == 0.0f;
        if (!none) placement = stored;
        else placement = CMatrix(1.0f);
        placement.SetTranslation(m_SavedGames.m_vStartPosition);
        view.SetMatrix(placement, true);
    }
    else
    {
        CVector p = view.m_vPosition;
        p.z = g_Location.GetRoughHeight(p) + kStartHeight;
        placement = TurnedAboutVertical(view.m_Matrix);
        placement.SetTranslation(p);
    }
    g_ViewCamera.SetMatrix(view.m_Matrix, true);
    g_ViewCamera.SetViewPosition(view.m_vPosition);
    if (glider)
    {
        const CVector before = glider->GetPosition();
        glider->m_Frame.SetMatrix(placement, true);
        // A glider already in the location (placed again after a death in
        // the network game) moves to its new cell's list.
        if (g_pObjectCells && g_ObjectList.m_Objects.Contains(glider))
            g_pObjectCells->MoveCellObject(before, glider->GetPosition(), glider);
        glider->m_bChanged = 1;
        glider->m_bAlive = 1;
        glider->m_bEnabled = 1;
        // Out of a stasis's time effect, seen again (a loaded game's
        // invisibility hides it afterwards).
        glider->m_bShown = 1;
    }
    std::memset(g_MMEngine.m_nTransfer, 0, sizeof g_MMEngine.m_nTransfer);
    g_MMEngine.m_nTransferIndex = -1;
    m_fStartTimer = 5.0f;
    m_bStarted = 0;
}

// ---- the cycle --------------------------------------------------------------------

void CMMApp::CycleGame(int kind)
{
    XTRACE("CMMApp::CycleGame");
    // The exit flag and reason only: the two per-cycle counters the cycle's
    // start also clears are kept by nothing, since no step reads them.
    g_MMEngine.m_bLeaveCycle = 0;
    g_MMEngine.m_nExitReason = 0;
    DrawWaitScreen(-1, "", false);
    if (g_VideoStudio.m_bReplayMode) g_VideoStudio.PlayBack();
    for (;;)
    {
        if (m_nQuit)
        {
            m_nQuit = 0;
            return;
        }
        if (kind != 0)
        {
            auto* building = m_szStartBuilding[0] ? dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(
                                                        m_szStartBuilding, OBJ_BUILDING))
                                                  : nullptr;
            if (building)
            {
                EndCycle(kExitStartInBuilding);
                CopyName(g_MMEngine.m_szBuildingId, building->m_szGameId);
                CopyName(g_MMEngine.m_szBuildingName, building->m_szTypeName);
            }
            else if (g_pRenderer)
            {
                g_pRenderer->PreLoad();
            }
            if (kind == 1) std::memset(m_GameBlock, 0, sizeof m_GameBlock);
        }
        // No mouse movement is carried into the cycle's first frame.
        g_InputConfig.m_vMouseCarry = CVector{};
        bool ranFrame = false;
        while (!m_nQuit && !g_MMEngine.m_bLeaveCycle)
        {
            if (CheckDeviceLost()) continue;
            Render(!ranFrame);
            ranFrame = true;
            PumpMessages();
        }
        if (m_nQuit) return;
        HandleCycleExit(kind, ranFrame);
        kind = 0;
    }
}

void CMMApp::HandleCycleExit(int kind, bool ranFrame)
{
    XTRACE("CMMApp::HandleCycleExit");
    const int reason = g_MMEngine.m_nExitReason;
    g_MMEngine.m_bLeaveCycle = 0;
    switch (reason)
    {
    case kExitBuilding:
        if (kind == 0) MakeScreenShot();
        [[fallthrough]];
    case kExitStartInBuilding:
    {
        if (m_nGameMode == kModeNetGame)
        {
            // The network game has no building menu, and the server learns
            // where the player is. A game that starts "in" its start
            // building leaves the glider on the start point it was placed
            // at. A glider that flew in comes out on the building's exit road
            // at once: the door took it in (stopped it, the building noted
            // as entered), and left so it would stay in the doorway, and no
            // other door would take it in again.
            if (reason == kExitBuilding)
                LeaveBuilding(dynamic_cast<CBuildingObject*>(
                    g_ObjectList.FindByGameId(g_MMEngine.m_szBuildingId, OBJ_BUILDING)));
            if (g_pNetClient) g_pNetClient->Senddata(true);
            return;
        }
        // No autosave for a game that starts inside the building.
        char id[32], name[32];
        CopyName(id, g_MMEngine.m_szBuildingId);
        CopyName(name, g_MMEngine.m_szBuildingName);
        RunBuildingMenu(id, name, ranFrame);
        if (g_pInput) g_pInput->Update();
        if (!g_MMEngine.m_bLeaveCycle)
        {
            // Time passes while the player is inside.
            g_Environment.Run(kBuildingRestTime);
            if (g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid)
                g_pPlayerGlider->m_pMechanoid->Run(kBuildingRestTime);
            return;
        }
        switch (g_MMEngine.m_nExitReason)
        {
        case kExitEndText1:
        case kExitEndText2:
        {
            ShowEndText(g_MMEngine.m_nExitReason == kExitEndText1 ? 1 : 2);
            // The ending is shown: left pending, the cycle's next pass met
            // it again and showed it a second time. The script closed the
            // menu, so the player comes out at the door as from a menu left
            // with nothing chosen (kept inside, the glider flew on in the
            // building's block, and no building could be entered again).
            g_MMEngine.m_bLeaveCycle = 0;
            g_MMEngine.m_nExitReason = 0;
            if (g_MMEngine.m_bInBuilding)
                LeaveBuilding(dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId(id, OBJ_BUILDING)));
            break;
        }
        case kExitQuit:
            m_nGameMode = kModeQuit;
            m_nQuit = 1;
            break;
        case kExitMainMenu:
            m_nGameMode = kModeMainMenu;
            m_nQuit = 1;
            break;
        default:
            // Handled on the next pass.
            break;
        }
        return;
    }
    case kExitDeath:
    case kExitMainMenu:
        m_nGameMode = kModeMainMenu;
        m_nQuit = 1;
        return;
    case kExitScriptJourney:
    case kExitTunnel:
        if (g_pScriptManager) g_pScriptManager->RunEvent(m_szLocationName, "OnLeaveLocation", nullptr);
        // The location's state and the player's mechanoid go with the journey.
        if (!g_pSavedGames)
        {
            std::snprintf(m_SavedGames.m_szMapFile, sizeof m_SavedGames.m_szMapFile, "%s", m_szMapFile);
            m_SavedGames.SaveLoc();
            m_SavedGames.SaveMainMech();
        }
        m_nQuit = 1;
        std::memcpy(m_szJourneyFrom, m_szMapFile, sizeof m_szJourneyFrom);
        std::memcpy(m_szMapFile, m_szNextMapFile, sizeof m_szMapFile);
        m_nGameMode = reason == kExitScriptJourney ? kModeScriptJourney : kModeTunnelJourney;
        return;
    case kExitQuit:
        m_nGameMode = kModeQuit;
        m_nQuit = 1;
        return;
    case kExitEndVideo:
        PlayEndGameVideo();
        m_EndVideos.clear();
        m_nGameMode = kModeMainMenu;
        m_nQuit = 1;
        return;
    case kExitEndText1:
    case kExitEndText2:
        // An ending a script reaches in flight shows as it does from a
        // building's menu, and the cycle goes on: ignored here, the story's
        // end that a script asked for outside a building was lost without
        // a word.
        ShowEndText(reason == kExitEndText1 ? 1 : 2);
        return;
    default:
        return;
    }
}

void CMMApp::CloseGame()
{
    XTRACE("CMMApp::CloseGame");
    // What the player was still to be told was about the game that ends.
    m_Notices.clear();
    // So was a pause: the next game (a load from the pause menu, a journey,
    // a new game) starts running.
    if (m_bPause) TogglePause();
    try
    {
        // The world's end empties the object list: the camera, which moves
        // without the cells' bookkeeping, is filed where it stands first.
        if (g_pGameLocation) RefileCamera();
        if (m_nGameMode != kModeNetGame && g_pWorld) g_pWorld->DoneWorld();
        // The world's end deleted the groups: none of them attacks any more
        // (a journey keeps the rest of the music's state).
        m_Music.m_Attackers.clear();
        m_pBombMarker = nullptr;
        LeaveLocationServices();
        if (g_pSoundManager) g_pSoundManager->DoneSources();
        if (g_pMusicManager) g_pMusicManager->StopMusic(0.5f);
    }
    catch (const std::exception& e)
    {
        g_ErrorLog.LogError("CMMApp::CloseGame: %s", e.what());
    }
}

// ---- the network test game --------------------------------------------------------

void CMMApp::CycleNetGame()
{
    XTRACE("CMMApp::CycleNetGame");
    CMMNetClient* client = g_pNetClient;
    if (!client || !client->IsConnected())
    {
        g_ErrorLog.LogError("CMMApp::CycleNetGame: %s; back to the main menu",
                            client ? "not connected to a server" : "no network client");
        m_nGameMode = kModeMainMenu;
        return;
    }
    // The mission-script manager has no network flag to set: no step reads
    // one.
    g_Settings.MapShadows = 1;
    g_pPlayerGlider = nullptr;
    DrawWaitScreen(-1, "", false);
    LoadStartConfig(0);
    if (g_pOrgManager) g_pOrgManager->InitRelations();
    InitMap(m_szNetMapName, true);
    if (g_pMMScriptManager) g_pMMScriptManager->Reset();
    if (g_pRadar) g_pRadar->Reset();
    if (g_Location.m_nCellsX <= 0)
    {
        g_ErrorLog.LogError("CMMApp::CycleNetGame: the network map %s cannot be entered; back to the main menu",
                            m_szNetMapName);
        CloseGame();
        m_nGameMode = kModeMainMenu;
        return;
    }
    InitMainMech(true, false);
    std::int32_t locationNumber = 0;
    CMMEngine::GetLocationName(m_szNetMapName, m_szLocationName, &locationNumber);

    // The player's objects take their ids after the player id the server
    // gave, so that no two players' objects share one. Nothing waits for it:
    // what the server sent while the map loaded is taken in here, and an id
    // that comes later numbers the glider again (RunNetFrame).
    client->GetData();
    m_iNetPlayerId = client->m_iSelected;
    NumberNetGlider(g_pPlayerGlider, m_iNetPlayerId);
    if (CGliderObject* glider = g_pPlayerGlider)
    {
        // Owned here: the network's dead-object check leaves it alone.
        glider->m_bLocal = 1;
        glider->m_bOwnedHere = 1;
        glider->m_bRemote = 0;
        g_ObjectList.AddNetObject(glider);
    }
    client->m_bInNetGame = true;
    m_dNetClock = g_FrameTimer.GetElapsed();
    ChooseNetStartBuilding();

    for (int kind = 1;; kind = 0)
    {
        CycleGame(kind);
        const bool killed = g_MMEngine.m_nExitReason == kExitDeath;
        m_szStartBuilding[0] = 0;
        g_MMEngine.m_bFrameFlag = 0;
        // The player flies again after a death; anything else (the main
        // menu, the end, a window close) ends the network game.
        if (!killed || m_nGameMode == kModeQuit) break;
        // The death's exit left the main menu's mode and the quit flag. Left
        // so, the next pass would find the quit flag and return at once, and
        // the frames of the mode it left send nothing (the exchange with the
        // host is the network mode's alone): the player would fly on, or end
        // the network game, unheard by the host, which then takes the player
        // for gone while the others still see the wreck. The respawn is a
        // network game again.
        m_nQuit = 0;
        m_nGameMode = kModeNetGame;
        RestartNetGlider();
    }

    // The network game ends for the main menu, but for the pause menu's
    // Exit and the window's close: those end the program, once the host
    // has heard the end.
    if (m_nGameMode != kModeQuit) m_nGameMode = kModeMainMenu;
    client->m_bInNetGame = false;
    if (plat::Failed(client->SendExitGame()))
        g_ErrorLog.LogDebug("CMMApp::CycleNetGame: the server did not get the end of the game");
    // Torn down as after any game, although the next game's map would
    // replace the world: that load deletes the world but empties no object
    // list, so the network location's gliders would stay in the next game's
    // list, holding mech records that the deleted world freed.
    CloseGame();
    // As after any game: Main runs again with the mode the game left.
    m_nQuit = 0;
}

void CMMApp::ChooseNetStartBuilding()
{
    XTRACE("CMMApp::ChooseNetStartBuilding");
    SPointerArray<CMMObject> buildings;
    g_ObjectList.GetObjectList(OBJ_BUILDING, buildings);
    std::vector<CBuildingObject*> starts;
    for (int i = 0; i < buildings.count; ++i)
    {
        auto* building = dynamic_cast<CBuildingObject*>(buildings.items[i]);
        if (building && std::ranges::find(kNetStartTypes, building->GetKindCode()) != std::end(kNetStartTypes))
            starts.push_back(building);
    }
    if (starts.empty())
    {
        CopyName(m_szStartBuilding, "NOID");
        return;
    }
    CopyName(m_szStartBuilding, starts[std::size_t(plat::CrtRand()) % starts.size()]->m_szGameId);
}

void CMMApp::RestartNetGlider()
{
    XTRACE("CMMApp::RestartNetGlider");
    CGliderObject* glider = g_pPlayerGlider;
    if (!glider) return;
    if (glider->m_pMechanoid) glider->m_pMechanoid->RepairAll();
    glider->m_bAlive = 1;
    glider->m_bEnabled = 1;
    glider->m_bFullSync = 1;
    glider->m_bChanged = 1;
    glider->m_fStunTime = 0.0f;
    glider->m_vVelocity = CVector{};
    // On a start point drawn again (the start-building name is empty now),
    // away from the tunnels'.
    InitGliderOnStartPos(false, false);
    // The death set the camera free and gave the player's keys to it: both
    // go back to the glider.
    if (auto* camera = dynamic_cast<CCamera*>(g_pCameraObject)) camera->SetFollowMode(glider);
    ResetPlayerInput(false);
    // The death paused the weather's sounds.
    if (g_Environment.m_bSoundsPaused) g_Environment.Pause(false);
}

void CMMApp::RunNetFrame()
{
    CMMNetClient* client = g_pNetClient;
    if (m_nGameMode != kModeNetGame || !client || !client->m_bInNetGame) return;
    XTRACE("CMMApp::RunNetFrame");
    // The frame's updates are stamped with the connection's clock; the
    // seconds below are the frame timer's.
    client->ReadClock();
    const double before = m_dNetClock;
    const double now = g_FrameTimer.GetElapsed();
    m_dNetClock = now;
    client->GetData();
    CGliderObject* glider = g_pPlayerGlider;
    if (client->m_iSelected != m_iNetPlayerId)
    {
        // The server gave the player's id after the game had begun.
        m_iNetPlayerId = client->m_iSelected;
        NumberNetGlider(glider, m_iNetPlayerId);
    }
    // The glider's state goes at least at each whole second, so that a
    // connection that was lost shows even while nothing changes; a 5-s mark
    // is a whole second too, and its one update is the one whose failure is
    // shown.
    if (glider && std::floor(before) != std::floor(now)) glider->m_bChanged = 1;
    const plat::HResult sent = client->Senddata(false);
    if (std::floor(before / 5.0) == std::floor(now / 5.0)) return;
    if (plat::Failed(sent) && g_pMessager)
    {
        CXAnsiString text;
        if (!g_pTextDB || !g_pTextDB->GetText(STextKey(kNetFailText), text)) text = kNetFailText;
        g_pMessager->AddMessage(text, 2, kNetFailText);
    }
}

void CMMApp::RunNetMenuUpkeep(float t, float frameTime)
{
    CMMNetClient* client = g_pNetClient;
    if (m_nGameMode != kModeNetGame || !client || !client->m_bInNetGame) return;
    if (std::floor(t) == std::floor(t + frameTime)) return;
    XTRACE("CMMApp::RunNetMenuUpkeep");
    client->Senddata(true);
    client->GetData();
}

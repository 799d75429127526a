// What the cockpit reads of the game, handed to the renderer each frame
// before it draws, and the bomb-drop marker that the player's aiming drives.
#include "app/MMApp.h"

#include "app/InputConfig.h"
#include "graphics/TextureManager.h"
#include "hud/Renderer.h"
#include "hud/radar/Radar.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/HitIndicators.h"
#include "units/Mechanoid.h"
#include "world/GameWorldState.h"
#include "world/ObjectList.h"
#include "world/Mech.h"
#include "world/Smoke.h"
#include "world/TypeManagers.h"
#include "world/World.h"

#include <algorithm>

namespace
{
// Held, the speed panel shows the glider's middle speed.
constexpr std::uint16_t kKeyLeftAlt = 0x38;
// The bomb slot of the glider's guns.
constexpr int kBombGun = 3;
} // namespace

std::uint32_t HudGliderColour(const CGliderObject* glider)
{
    if (!glider) return 0xFFFFFFFFu;
    if (glider->m_bRemote && !glider->m_bOwnedHere) return 0xFFFF0000u;
    const CMech* mech = glider->m_pMech;
    const CMechGroup2* group = mech && mech->m_pGroup ? g_MechGroupList2.FindByPointer(mech->m_pGroup) : nullptr;
    const CGroupAI* ai = group ? group->GetGroupAI() : nullptr;
    return ai ? ai->GetColor() : 0xFFFFFFFFu;
}

void InstallHudColours()
{
    if (g_pRadar)
        g_pRadar->m_pfnGliderColour = [](const CMMObject* object)
        { return HudGliderColour(dynamic_cast<const CGliderObject*>(object)); };
    if (g_pRenderer) g_pRenderer->m_pfnTargetColour = HudGliderColour;
}

void CMMApp::FeedHud(float dt)
{
    CRenderer* renderer = g_pRenderer;
    if (!renderer) return;
    CGliderObject* glider = g_pPlayerGlider;
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    renderer->m_pPlayerGlider = glider;
    renderer->m_pPlayerMech = mechanoid;
    renderer->m_pTargetGlider = glider ? dynamic_cast<CGliderObject*>(glider->m_pTarget) : nullptr;
    renderer->m_fFrameTime = dt;
    renderer->m_bPaused = m_bPause != 0;
    renderer->m_nCommandLevel = m_nCommandMenu;
    // The cockpit lights the items whose key acts, by the input's own rule.
    for (int i = 0; i < 6; ++i)
        renderer->m_bCommandLit[i] = m_nCommandMenu >= 0 && CommandKeyActs(m_nCommandMenu, i + 1);
    renderer->m_fPlayerMoney = mechanoid ? mechanoid->m_Garbage.m_fMoney : 0.0f;
    // The flash follows the stasis the player switched on, for the seconds
    // it has left.
    renderer->m_bStasis = mechanoid && mechanoid->IsOn(EQP_STASIS_GENERATOR);
    renderer->m_fStasisTime = renderer->m_bStasis ? std::max(m_fStasisTimer, 0.0f) : 0.0f;
    renderer->m_bMiddleSpeedKey = g_InputConfig.IsKeyDown(kKeyLeftAlt);
    renderer->m_bAlwaysRun = m_bAlwaysRun;
    renderer->m_bCruise = m_bCruise;
    // Shots along the glider's heading (centre fire) get a sight of their own.
    renderer->m_bHeadingSight = g_InputConfig.m_Options.CenterFire != 0;
    // The anomaly overlay pulses with the damage of the three anomaly kinds
    // (decaying in the mechanoid's step); a wall's knock is none of them.
    for (int i = 0; i < 3; ++i)
        renderer->m_fAnomalyLevel[i] = mechanoid ? g_PlayerAnomalyLevels[i] : 0.0f;
    // The warning icons: the zone levels this frame's anomaly zones raised.
    for (int i = 0; i < 4; ++i) renderer->m_bWarningFlags[i] = mechanoid && g_ZoneWarningFlags[i] != 0;
}

void CMMApp::LoadCockpitTextures()
{
    CRenderer* renderer = g_pRenderer;
    if (!renderer) return;
    const auto find = [](const char* name) { return g_pTextureManager ? g_pTextureManager->FindName(name) : -1; };
    renderer->m_iTexWeaponIcons = find("TEX_INT_WEAPON_ICONS");
    renderer->m_iTexAnomaly = find("TEX_INT_ANOMALY");
}

void CMMApp::UpdateBombMarker()
{
    CGliderObject* glider = g_pPlayerGlider;
    CSmokeObject* marker = m_pBombMarker;
    if (!glider || !marker) return;
    const CGun& bomb = glider->m_Guns[kBombGun];
    // The player input decides whether the marker shows (bomb key held and
    // a bomb ready to go: not while it reloads, nor in death or stasis, which
    // end the input before its weapons); here it only follows the glider.
    // A pause ends the input before its weapons: the marker keeps the
    // state it had as the pause began, on the paused picture.
    const bool aiming = m_bBombMarkerShown;
    if (!aiming)
    {
        marker->m_bShown = 0;
        return;
    }
    // The flight the bomb would take if dropped now: thrown along the sight
    // and carried on with the glider's own speed. A bomb falls in an arc,
    // so the marker shows that arc and where it ends rather than smoke
    // where the straight sight meets the ground, which would put the mark
    // far from where the bomb lands.
    CVector origin, velocity;
    float radius = 0.0f;
    glider->GetThrowRay(&origin, &velocity, &radius, 1.0f);
    velocity += glider->m_vVelocity;
    const SMissileParameters* type = bomb.m_iMissile >= 0 ? g_MissileManager.Param(bomb.m_iMissile) : nullptr;
    // Two ways are written for this path: the input's step emits smoke along
    // the sight with the factor 1.05, the smoke marker's own operation has the
    // application show the path with a drag. The bomb's own drag (RESISTANCE) is taken: with any
    // other the arc, and where it meets the ground, are not the bomb's.
    marker->ShowTrajectory(origin.x, origin.y, origin.z, velocity.x, velocity.y, velocity.z,
                           type ? type->m_fResistance : 0.0f, radius);
}

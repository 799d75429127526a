// The frame's last step: the music for the player's situation and the
// cockpit warnings, read from the player's mechanoid.

#include "app/MMApp.h"

#include "hud/Renderer.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/HitIndicators.h"
#include "units/Mechanoid.h"
#include "units/TowerObject.h"
#include "world/GameWorldState.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include <algorithm>

namespace
{
class CGameWarningSounds : public IWarningSounds
{
public:
    void Play(const char* name, bool loop) override
    {
        if (g_pSoundManager) g_pSoundManager->Play2D(name, loop);
    }
    void Stop(const char* name) override
    {
        if (g_pSoundManager) g_pSoundManager->Stop(name);
    }
};

// What the warnings read of the player; the stasis timer is the player
// input's (10 s of stasis, then 3 s the frame's stasis effect runs out on).
SCockpitState ReadCockpitState(float stasisTimer)
{
    SCockpitState s;
    const CPlayerMech* record = g_pWorld ? g_pWorld->GetPlayerMech() : nullptr;
    CGliderObject* glider = g_pPlayerGlider;
    CMechanoid* mechanoid = glider ? glider->m_pMechanoid : nullptr;
    if (!record || record->m_bDead || !mechanoid) return s;
    s.alive = true;
    s.energy = mechanoid->GetEnergy(0);
    s.armour = mechanoid->GetArmor(0);
    s.shield = mechanoid->GetShield(0);
    const CEquipment* parts[4] = {&mechanoid->m_Reactor, &mechanoid->m_Reactor2, &mechanoid->m_Engine,
                                  &mechanoid->m_Engine2};
    for (int k = 0; k < 4; ++k)
        s.partDamage[k] = parts[k]->GetIndex() >= 0 ? parts[k]->GetDamageRatio() : 0.0f;
    s.fourthFitted = mechanoid->m_Engine2.GetIndex() >= 0;
    s.partDamage[4] = mechanoid->m_GliderData.HasRecord() ? mechanoid->m_GliderData.GetDamageRatio() : 0.0f;
    const SDeviceState& stasis = mechanoid->m_Devices[EQP_STASIS_GENERATOR];
    s.stasis = stasis.m_bOn || stasisTimer > 1.0f;
    // A hit on the shield leaves its amount in the indicator for some frames
    // (it decays to nothing); only a drop while one shows is a hit's.
    s.shieldHit = g_PlayerHitIndicators[HIT_SHIELD] != 0.0f;
    for (int i = 0; i < 2; ++i) s.guns[i] = ReadCockpitGun(glider->m_Guns[i]);
    // Only the warning reads whether a tower watches: no engine flag keeps it.
    s.watched = IsWatchedByTower(glider->GetPosition());
    // The anomaly the frame's zones reported (their level is the zone's id,
    // -1 none).
    ReadCockpitAnomaly(s, g_ZoneWarningLevel, g_PlayerHitIndicators[HIT_ENVIRONMENT]);
    return s;
}
} // namespace

void ReadCockpitAnomaly(SCockpitState& s, int zone, float environmentDamage)
{
    s.anomalyZone = zone;
    s.anomalyDamage = environmentDamage != 0.0f;
}

SCockpitState::SGun ReadCockpitGun(const CGun& gun)
{
    SCockpitState::SGun g;
    const SGunParameters* type = gun.GetGunDesc();
    if (!gun.m_bMounted || !type) return g;
    g.mounted = true;
    g.overheated = gun.m_bOverheated != 0;
    g.fireTime = type->m_fFireTime;
    g.rateOfFire = type->m_fRateOfFire;
    // The charge left before the gun overheats, and how far its reload has
    // come (1 when it may fire again).
    g.chargeRatio = type->m_fFireTime > 0.0f ? 1.0f - gun.m_fHeat / type->m_fFireTime : 1.0f;
    g.condition = gun.m_fReload > 0.0f ? std::clamp(1.0f - gun.m_fReload * type->m_fRateOfFire, 0.0f, 1.0f) : 1.0f;
    // The result of this frame's trigger (the gun's run keeps it a frame).
    g.stateCode = gun.m_nPrevFireResult;
    // A gun here is its weapon record alone, with no item record that could
    // be flagged: the ready test takes it as absent (flagged stays false).
    return g;
}

void CMMApp::AnalizeSituation()
{
    m_Music.AnalizeMusicSituation();
    // A paused world is silent (TogglePause stopped the looping alarms):
    // the paused frames sound no warning, nor start the loops again, which
    // would otherwise sound through the whole pause. The analysis takes
    // the warnings up with the first frame after it.
    if (m_bPause) return;
    CGameWarningSounds sounds;
    const int code =
        CCockpitWarnings::Analize(ReadCockpitState(m_fStasisTimer), m_uWarningSounds, m_fLastShield, sounds);
    if (g_pRenderer) g_pRenderer->m_iWarning = CCockpitWarnings::CockpitIndex(code);
}

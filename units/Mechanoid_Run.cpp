// The mechanoid's equipment simulation: device states, the power budget of
// a step, regeneration, repairs, reactor output and engine draw.

#include "units/Mechanoid.h"

#include "foundation/ErrorLog.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/HitIndicators.h"
#include "units/MissileObject.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Names the five devices that UpdateEquipment fits switched off: stasis generator, booster,
// invisibility shield, night vision and pusher. Every other device is fitted switched on, so its
// item's power is drawn from the first step.
bool IsSwitchable(int d)
{
    return d == EQP_STASIS_GENERATOR || d == EQP_BOOSTER || d == EQP_INVISIBILITY_SHIELD ||
           d == EQP_NIGHTVISION || d == EQP_PUSHER;
}

// x / (40 (1 + |x| 1e-10))^dt, and 0 below 0.1.
void Decay(float& x, float dt)
{
    // A zero value skips the pow call. With x = 40 and dt = 1 the result is about 40 / 40 = 1.0.
    // With dt = 0.5 it is 40 / √40 ≈ 6.3. Any negative value ends below 0.1 and so becomes 0.
    if (x == 0.0f) return;
    x = x / std::pow(40.0f * (1.0f + std::fabs(x) * 1e-10f), dt);
    if (x < 0.1f) x = 0.0f;
}

// Takes amount off an item's damage; at 0 the item is no longer damaged.
// Returns the amount.
float Mend(CMMEqp& item, float amount)
{
    // Damage never stays below 0. The requested amount is returned even when less damage was left,
    // and Run charges energy on that returned value.
    item.m_fDamage -= amount;
    if (item.m_fDamage < 0.0f)
    {
        item.m_fDamage = 0.0f;
        item.m_bDamaged = 0;
    }
    return amount;
}

} // namespace

CEquipment* CMechanoid::GetDeviceItem(EDevice d) const
{
    // m_nIndex is 1-based, so an unfitted device (0) asks for index -1. GetAddEquipment answers
    // nullptr for that, and for any index past m_nAddCount.
    return GetAddEquipment(int(m_Devices[d].m_nIndex) - 1);
}

void CMechanoid::SetDeviceOn(EDevice d, bool on)
{
    // An unfitted device is left alone. The item's m_bFlag mirrors the state because the power
    // sums in Run and GetPowerConsumed read the flag, not the device state.
    if (!IsFitted(d)) return;
    m_Devices[d].m_bOn = on ? 1 : 0;
    if (CEquipment* item = GetDeviceItem(d)) item->m_bFlag = m_Devices[d].m_bOn;
}

void CMechanoid::KeepDeviceStates(const SDeviceState (&before)[EQP_COUNT])
{
    for (int d = 0; d < EQP_COUNT; ++d)
    {
        SDeviceState& now = m_Devices[d];
        // A state is restored whole, timer included, only when the device sits at the same 1-based
        // position as before. A device that moved, or was not fitted before, keeps the fresh state
        // UpdateEquipment gave it.
        if (before[d].m_nIndex == 0 || before[d].m_nIndex != now.m_nIndex) continue;
        now = before[d];
        if (CEquipment* item = GetDeviceItem(EDevice(d))) item->m_bFlag = now.m_bOn;
    }
}

void CMechanoid::UpdateEquipment()
{
    XTRACE("CMechanoid::UpdateEquipment");
    auto write = [this](int slot, const CMMEqp& item)
    {
        m_gEqp.m_Config[slot].m_Key = item.m_Key;
        m_gEqp.m_Config[slot].m_dwModif = item.m_dwModif;
    };
    // Copies the slot items' keys and modifier words into the configuration record, so it matches
    // the current fitting.
    write(CFG_REACTOR, m_Reactor);
    write(CFG_REACTOR2, m_Reactor2);
    write(CFG_ENGINE, m_Engine);
    write(CFG_ENGINE2, m_Engine2);
    write(CFG_SHIELD, m_Shield);
    write(CFG_ARMOR, m_Armor);
    write(CFG_GLIDER, m_GliderData);
    for (int g = 0; g < 2; ++g)
    {
        SMechConfig& c = m_gEqp.m_Config[CFG_LIGHTGUN + g];
        if (m_lpObject)
        {
            // Gun keys come from the glider object while one carries the mechanoid. Without one,
            // only the index is set to -1 and the modifier word stays as it was.
            c.m_Key = m_lpObject->m_Guns[g].m_Key;
            c.m_dwModif = m_lpObject->m_Guns[g].m_dwModif;
        }
        else
        {
            c.m_Key.SetIndex(-1);
        }
    }

    // Every state is cleared first, so a device whose item was removed no longer counts as fitted.
    for (SDeviceState& s : m_Devices)
        s = SDeviceState{};
    for (int i = 0; i < m_nAddCount; ++i)
    {
        CEquipment& item = *m_AddEqp[i];
        const char* name = g_EquipmentManager.GetName(item.GetIndex());
        // Gives strcmp a string when the equipment table has no name for the index.
        if (!name) name = kDefaultTypeName;
        for (int d = 0; d < EQP_COUNT; ++d)
        {
            if (std::strcmp(name, g_DeviceNames[d]) != 0) continue;
            // A later item of the same device replaces an earlier one.
            SDeviceState& s = m_Devices[d];
            s.m_nIndex = std::uint32_t(i + 1);
            s.m_fTimer = 0.0f;
            // A fitted device restarts with its timer at 0, and its item's flag follows its on
            // state.
            s.m_bOn = IsSwitchable(d) ? 0 : 1;
            item.m_bFlag = s.m_bOn;
        }
    }
}

float CMechanoid::GetPowerConsumed(int mode) const
{
    float p = 0.0f;
    if (mode != 0)
    {
        // The engine term is scaled by mode(mode+1)/2: mode 1 gives 1×, mode 2 gives 3×, mode 3
        // gives 6×. Mode 0 leaves the engines out.
        p = (m_Engine.GetPower() + m_Engine2.GetPower()) * float(mode) * float(mode + 1) * 0.5f;
        if (m_bPlayer && IsOn(EQP_FUEL_EXPANDER)) p *= 0.8f;
    }
    // The shield item's power always counts. Additional items count only while their flag is set.
    p += m_Shield.GetPower();
    for (int i = 0; i < m_nAddCount; ++i)
        if (m_AddEqp[i]->m_bFlag) p += m_AddEqp[i]->GetPower();
    return p;
}

void CMechanoid::JamMissiles()
{
    XTRACE("CMechanoid::JamMissiles");
    if (!m_lpObject) return;
    SRadiusResult found;
    // Looks for missiles within 30 units of the glider. Those aimed at this glider get m_bClimb
    // set; others are untouched.
    CObjectList::GetObjectsInRadius(&m_lpObject->GetPosition(), 30.0f, OBJ_MISSILE, &found);
    for (int i = 0; i < found.count; ++i)
    {
        auto* missile = dynamic_cast<CMissileObject*>(found.objects[i]);
        if (missile && missile->m_pTarget == m_lpObject) missile->m_bClimb = 1;
    }
}

void CMechanoid::Run(float dt)
{
    XTRACE("CMechanoid::Run");
    float used = 0.0f;
    float made = 0.0f;

    // The player's hit indicators fade every step. m_bHalted is cleared here, so for the player a
    // halt never lasts into the rest of the step.
    if (m_bPlayer)
    {
        for (float& x : g_PlayerHitRing)
            Decay(x, dt);
        for (float& x : g_PlayerHitIndicators)
            Decay(x, dt);
        for (float& x : g_PlayerAnomalyLevels)
            Decay(x, dt);
        m_bHalted = 0;
    }
    // Runs before the early return, so an out-of-action or halted mechanoid still drops its
    // invisibility when energy falls below 20% of the maximum.
    if (IsFitted(EQP_INVISIBILITY_SHIELD))
    {
        if (IsOn(EQP_INVISIBILITY_SHIELD) && GetEnergy(0) < 0.2f)
            m_Devices[EQP_INVISIBILITY_SHIELD].m_bOn = 0;
        if (CEquipment* item = GetDeviceItem(EQP_INVISIBILITY_SHIELD))
            item->m_bFlag = m_Devices[EQP_INVISIBILITY_SHIELD].m_bOn;
    }
    // Without a carrying glider, or while out of action or halted, energy stays as it was.
    if (m_bOutOfAction || m_bHalted || !m_lpObject) return;

    const bool stasis = IsOn(EQP_STASIS_GENERATOR);
    float draw = 0.0f;
    // Under stasis the draw is 0, so powered needs only some stored energy. Example: a draw of 3
    // with 5 stored gives 6 < 5, false; nothing is charged and the powered effects below are
    // skipped.
    if (!stasis)
        for (int i = 0; i < m_nAddCount; ++i)
            if (m_AddEqp[i]->m_bFlag) draw += m_AddEqp[i]->GetPower() * dt;
    // Devices that would take half the stored energy or more do nothing.
    const bool powered = 2.0f * draw < m_fEnergy;
    if (powered) used += draw;

    {
        XTRACE("Antirocket part");
        if (IsFitted(EQP_ANTIROCKET_SYSTEM))
        {
            SDeviceState& s = m_Devices[EQP_ANTIROCKET_SYSTEM];
            // The timer runs and resets every 0.8 s whether powered or not, so a shot that comes
            // due while unpowered is lost.
            s.m_fTimer -= dt;
            bool fires = false;
            if (s.m_fTimer <= 0.0f)
            {
                fires = true;
                s.m_fTimer = 0.8f;
            }
            if (fires && powered) JamMissiles();
        }
        if (IsFitted(EQP_INVISIBILITY_SHIELD) && powered)
            m_lpObject->m_bShown = IsOn(EQP_INVISIBILITY_SHIELD) ? 0 : 1;
    }

    {
        XTRACE("Restore shield");
        // Example: value 1 of 100 with the multiplier on gives full = 125. A full shield still
        // costs a fifth of its power as upkeep.
        if (m_Shield.HasRecord() && m_Shield.m_bFlag)
        {
            const float k = IsOn(EQP_SHIELD_MULTIPLIER) ? 1.25f : 1.0f;
            const float full = m_Shield.GetValue1() * k;
            if (m_fShield >= full)
            {
                used += m_Shield.GetPower() * k * dt * 0.2f;
            }
            else
            {
                m_fShield = std::min(full, m_fShield + m_Shield.GetValue3() * k * dt);
                used += m_Shield.GetPower() * k * dt;
            }
        }
    }

    // Refills ammunition of guns with m_bTypeArms toward m_fSpare at 0.1% of it per second, capped
    // there. Example: spare 200 and dt 0.5 give +0.1. No energy is charged.
    if (IsOn(EQP_ANTIMATTER_SYNTH))
    {
        for (int g2 = 0; g2 < 2; ++g2)
        {
            CGun& gun = m_lpObject->m_Guns[g2];
            const std::int32_t index = gun.m_Key.Index();
            if (index < 0 || index >= g_GunManager.GetCount()) continue;
            const SGunParameters* g = g_GunManager.GetGun(index);
            if (!g->m_bTypeArms || gun.m_fAmmo >= g->m_fSpare) continue;
            gun.m_fAmmo = std::min(g->m_fSpare, gun.m_fAmmo + dt * g->m_fSpare * 0.001f);
        }
    }

    // Needs both the chaos generator and the regenerator on. It triples hull restoration and
    // armour regeneration.
    const bool regenerator = IsOn(EQP_CHAOS_GEN) && IsOn(EQP_REGENERATOR);
    const SGliderParameters* glider = m_GliderData.GetParams();
    if (glider && m_GliderData.m_fDamage != 0.0f && glider->m_fRestore > 0.0f)
    {
        m_GliderData.m_fDamage =
            std::max(0.0f, m_GliderData.m_fDamage - (regenerator ? 3.0f : 1.0f) * glider->m_fRestore * dt);
        // The armour pool follows the hull: its maximum less the damage still left.
        m_fArmor = GetArmor(2) - m_GliderData.m_fDamage;
    }
    if (m_GliderData.m_fDamage == 0.0f) m_GliderData.m_bDamaged = 0;

    if (IsOn(EQP_PUSHER) && powered)
    {
        SDeviceState& s = m_Devices[EQP_PUSHER];
        s.m_fTimer -= dt;
        // The pusher's timer counts down only while powered. When it runs out, SetDeviceOn
        // switches off both the device and its item.
        if (s.m_fTimer <= 0.0f) SetDeviceOn(EQP_PUSHER, false);
    }

    {
        XTRACE("Chaos generator");
        // Mends 0.25% of each item's durability per second. Every unit mended costs 30 energy,
        // except under stasis.
        if (IsOn(EQP_CHAOS_GEN) && powered && IsOn(EQP_REPAIR_SYSTEM))
        {
            float mended = 0.0f;
            if (m_GliderData.WasDamaged())
                mended += Mend(m_GliderData, dt * m_GliderData.GetDurability() * 0.0025f);
            // The shield item is not mended.
            for (CEquipment* item : {&m_Reactor, &m_Reactor2, &m_Engine, &m_Engine2, &m_Armor})
                if (item->WasDamaged()) mended += Mend(*item, dt * item->GetDurability() * 0.0025f);
            if (!stasis) used += mended * 30.0f;
        }
    }

    // The accumulator doubles the store. The store is both the final clamp and the base of the
    // thresholds below.
    const float store = GetEnergy(2) * (IsOn(EQP_ACCUMULATOR) ? 2.0f : 1.0f);
    {
        XTRACE("Restore Armor");
        // Armour regenerates only while the energy left after this step's use stays above a tenth
        // of the store.
        if (m_Armor.HasRecord() && 0.1f * store < m_fEnergy - used)
        {
            if (IsOn(EQP_DISPERSE_SHIELD)) m_fArmor += dt;
            const float maximum = GetArmor(2);
            if (m_fArmor < maximum)
            {
                m_fArmor =
                    std::min(maximum, m_fArmor + m_Armor.GetValue3() * dt * (regenerator ? 3.0f : 1.0f));
                // Only a hull of a glider type takes the armour's wear back: an
                // empty hull record has no strength (the armour queries answer
                // 1.0 for it), and a wear written into it would come back from
                // a save through the record's Damage, which finds no room and
                // marks it destroyed, the mechanoid killed by its own save.
                if (glider) m_GliderData.m_fDamage = std::max(0.0f, maximum - m_fArmor);
                if (!stasis) used += m_Armor.GetPower() * dt;
            }
        }
    }

    {
        XTRACE("Calculate reactor power");
        if (m_Reactor.HasRecord())
        {
            // Reactor value 1 is output per second. The mobilizer adds 25%, and the player's
            // booster adds another 50%.
            float r = m_Reactor.GetValue1() * dt;
            if (m_Reactor2.HasRecord()) r += m_Reactor2.GetValue1() * dt;
            if (IsOn(EQP_MOBILIZER)) r *= 1.25f;
            if (m_bPlayer)
            {
                SDeviceState& booster = m_Devices[EQP_BOOSTER];
                if (IsOn(EQP_BOOSTER))
                {
                    // After 90 s of boost, each step takes 5 per second off the reactors, split
                    // evenly when there are two. While off, the timer falls at half rate, but not
                    // below about dt.
                    booster.m_fTimer += dt;
                    // Ninety seconds of boost wear the reactors out.
                    if (booster.m_fTimer > 90.0f)
                    {
                        if (m_Reactor2.HasRecord())
                        {
                            float a = 2.5f * dt, b = 2.5f * dt;
                            m_Reactor.Damage(&a);
                            m_Reactor2.Damage(&b);
                        }
                        else
                        {
                            float a = 5.0f * dt;
                            m_Reactor.Damage(&a);
                        }
                    }
                    r *= 1.5f;
                }
                else if (booster.m_fTimer > dt)
                {
                    booster.m_fTimer -= 0.5f * dt;
                }
                // The fuel: a ten-thousandth of a coin for each unit made.
                const float cost = 0.0001f * r;
                if (m_Garbage.m_fMoney >= cost)
                    m_Garbage.PayRunning(cost);
                else
                    r *= 0.25f;
            }
            made += r;
        }
    }

    {
        XTRACE("Engine power consumption");
        float& throttle = m_lpObject->m_fThrottle;
        if (throttle != 0.0f && (m_Engine.HasRecord() || m_Engine2.HasRecord()))
        {
            // A non-player mechanoid cuts the glider's throttle by the projected energy, and the
            // cut stays on the glider. Example: store 1000 and s = 150 give ×0.5.
            if (!m_bPlayer)
            {
                const float s = m_fEnergy - used + made;
                if (s < 0.1f * store)
                    throttle *= 0.3f;
                else if (s < 0.2f * store)
                    throttle *= 0.5f;
                else if (s < 0.3f * store)
                    throttle *= 0.8f;
            }
            // Example: throttle 1 gives q = 2, so f = 1.5 with no drive and 1.0 otherwise. An
            // engine of power 10 with dt 0.1 then draws 1.5 or 1.0.
            const float q = throttle * throttle + throttle;
            const float f = m_lpObject->m_fDrive <= 0.0f ? q * 0.75f : q * 0.5f;
            float e = 0.0f;
            if (m_Engine.HasRecord()) e += m_Engine.GetPower() * f * dt;
            if (m_Engine2.HasRecord()) e += m_Engine2.GetPower() * f * dt;
            if (IsOn(EQP_FUEL_EXPANDER)) e *= 0.8f;
            if (!stasis) used += e;
        }
    }

    // The balance of the step is clamped between 0 and the store, so a shortfall leaves no debt.
    m_fEnergy = std::clamp(m_fEnergy - used + made, 0.0f, store);
}

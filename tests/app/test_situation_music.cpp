// The music by situation with a controllable music fake and a seeded
// generator, and the cockpit warnings.

#include "app/MMApp_Music.h"

#include "foundation/Random.h"
#include "hud/CockpitMath.h"
#include "units/Gun.h"
#include "units/GunManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Stands in for the game behind CMMApp_Music. Its public fields are the answers each query
// returns, and the tests set them directly between calls. Every command is appended to log as one
// short text line, so a test can compare the exact sequence of plays, stops, pauses and silences.
class CFakeMusic : public IMusicSituation
{
public:
    bool on = true, playing = false, dead = false, queued = false;
    // With length 100, a position of 10 leaves 90 s of the track and a position of 80 leaves 20 s.
    // The battle tests use these two cases to choose between pausing the track and stopping it.
    float silence = 0.0f, length = 100.0f, position = 0.0f;
    // The calm list starts empty, so the calm toggle never flips. The battle list holds one name,
    // so the battle pick cannot vary.
    std::vector<std::string> calm, battle{"MUS_FIGHT"};
    // IsEngaged only tests whether the pointer is in this set, so any distinct pointer value can
    // act as a group.
    std::set<CMechGroup2*> engaged;
    std::vector<std::string> log;

    bool IsMusicOn() override { return on; }
    bool IsPlayed() override { return playing; }
    float GetSilence() override { return silence; }
    bool IsRequestQueued() override { return queued; }
    void SetSilence(float s) override
    {
        silence = s;
        // The silence is logged truncated to whole seconds, e.g. 11.7 as "silence 11".
        log.push_back("silence " + std::to_string(int(s)));
    }
    void Play(const char* name, float fade, bool loop) override
    {
        playing = true;
        // The fade is truncated to an int and " loop" is appended only when looping, which gives
        // lines like "play MUS_FIGHT 2 loop".
        log.push_back(std::string("play ") + name + " " + std::to_string(int(fade)) + (loop ? " loop" : ""));
    }
    void Stop(float fade) override
    {
        playing = false;
        // std::to_string writes six decimals and only the first three characters are kept, giving
        // "8.0" or "0.5". A fade of 10 or more would log as "10.".
        log.push_back("stop " + std::to_string(fade).substr(0, 3));
    }
    void Pause(bool pause, float fade) override
    {
        // Only a pause clears playing. A resume leaves playing as it was, so the test that resumes
        // ends with playing false.
        if (pause) playing = false;
        log.push_back(std::string(pause ? "pause " : "resume ") + std::to_string(int(fade)));
    }
    float GetLength() override { return length; }
    float GetPosition() override { return position; }
    std::string MainTrack() override { return "MUS_LOC1"; }
    std::vector<std::string> BattleTracks() override { return battle; }
    std::vector<std::string> CalmTracks() override { return calm; }
    bool IsPlayerDead() override { return dead; }
    bool IsEngaged(CMechGroup2* g) override { return engaged.count(g) != 0; }

    // The track ends and the silence runs out.
    void TrackEnds()
    {
        playing = false;
        silence = 0.0f;
    }
};

// The fake only uses this pointer as a key in engaged.
CMechGroup2* const kGroup = reinterpret_cast<CMechGroup2*>(0x1000);

class SituationMusic : public ::testing::Test
{
protected:
    // The fixed seed makes the calm and death-theme picks repeat identically on every run.
    void SetUp() override { g_Random.SetState(12345); }
    CFakeMusic fake;
    // The fake is declared before music, so it is constructed first and the pointer passed in
    // refers to a live object.
    CMMApp_Music music{&fake};
};

TEST_F(SituationMusic, AfterAResetTheMainTrackComesFirstThenSilence)
{
    // Right after construction the main track plays with fade 0 and the state becomes 1.
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 1);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"play MUS_LOC1 0"}));
    fake.TrackEnds();
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 0);
    // Once the main track ends, a 180 s silence follows with state 0.
    EXPECT_EQ(fake.log.back(), "silence 180");
    // With no calm list the toggle never flips: the main track again.
    fake.TrackEnds();
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 1);
    // A silence still running keeps everything as it is.
    fake.playing = false;
    fake.silence = 10.0f;
    const std::size_t before = fake.log.size();
    music.AnalizeMusicSituation();
    EXPECT_EQ(fake.log.size(), before);
}

TEST_F(SituationMusic, CalmPicksNeverRepeatAndOneEntryIsAlwaysIndexZero)
{
    fake.calm = {"MUS_A", "MUS_B", "MUS_C"};
    // last starts empty, so the first calm play always counts as different.
    std::string last;
    int calmPlays = 0;
    for (int i = 0; i < 40; ++i)
    {
        fake.TrackEnds();
        music.AnalizeMusicSituation();
        // State 2 marks a calm pick, and the last log line is then its play command. Each pick
        // must differ from the previous one.
        if (music.GetState() == 2)
        {
            const std::string played = fake.log.back();
            EXPECT_NE(played, last);
            last = played;
            ++calmPlays;
        }
    }
    // Over 40 track ends with a seeded generator, more than five of them must pick calm music.
    EXPECT_GT(calmPlays, 5);

    // This uses a separate fake and player, because the fixture's music is bound to fake.
    CFakeMusic one;
    one.calm = {"MUS_ONLY"};
    CMMApp_Music single(&one);
    for (int i = 0; i < 12; ++i)
    {
        one.TrackEnds();
        single.AnalizeMusicSituation();
        if (single.GetState() == 2)
        {
            EXPECT_EQ(one.log.back().rfind("play MUS_ONLY ", 0), 0u) << one.log.back();
        }
        // With a single calm entry, the remembered index is only ever 0, or below it before the
        // first calm pick.
        EXPECT_LE(single.m_nLastCalm, 0);
    }
}

TEST_F(SituationMusic, BattlePausesALongTrackAndResumesIt)
{
    music.AnalizeMusicSituation(); // the main track
    fake.position = 10.0f;         // 90 s left
    // Both steps are needed: the group has to be registered as an attacker and also reported as
    // engaged by the fake.
    music.AddAttacker(kGroup);
    fake.engaged.insert(kGroup);
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 5);
    EXPECT_TRUE(music.m_bPausedForBattle);
    // With 90 s left, the main track is paused with a 2 s fade and the fight theme loops, also
    // with a 2 s fade. The state becomes 5.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"play MUS_LOC1 0", "pause 2", "play MUS_FIGHT 2 loop"}));
    // The battle holds while the group attacks.
    music.AnalizeMusicSituation();
    // While the group stays engaged, a further analysis adds no log lines.
    EXPECT_EQ(fake.log.size(), 3u);
    // The group gives up: the battle music fades, then the track resumes.
    fake.engaged.clear();
    music.AnalizeMusicSituation();
    // Disengaging fades the battle music out over 8 s and sets an 11 s silence, and the state
    // returns to 1.
    EXPECT_EQ(fake.log[3], "stop 8.0");
    EXPECT_EQ(fake.log[4], "silence 11");
    EXPECT_EQ(music.GetState(), 1);
    fake.TrackEnds();
    music.AnalizeMusicSituation();
    // After the silence, the paused track resumes with a 6 s fade instead of being restarted.
    EXPECT_EQ(fake.log.back(), "resume 6");
    EXPECT_FALSE(music.m_bPausedForBattle);
}

TEST_F(SituationMusic, BattleStopsANearlyFinishedTrackAnd30SecondsOfSilenceFollow)
{
    music.AnalizeMusicSituation();
    fake.position = 80.0f; // 20 s left
    music.AddAttacker(kGroup);
    fake.engaged.insert(kGroup);
    music.AnalizeMusicSituation();
    EXPECT_FALSE(music.m_bPausedForBattle);
    // With only 20 s left, the track is stopped with a 2 s fade instead of paused.
    EXPECT_EQ(fake.log[1], "stop 2.0");
    fake.engaged.clear();
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 0);
    EXPECT_EQ(fake.log.back(), "silence 30");
}

TEST_F(SituationMusic, DeathPlaysOneOfTheDeathThemesAndHolds)
{
    music.AnalizeMusicSituation();
    fake.dead = true;
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 7);
    // The death state records no previous state to return to.
    EXPECT_EQ(music.GetPrevious(), -1);
    EXPECT_EQ(fake.log[1], "stop 0.5");
    // The seeded generator chooses one of the two death themes, played without a fade.
    EXPECT_TRUE(fake.log[2] == "play MUS_DIED_1 0" || fake.log[2] == "play MUS_DIED_2 0") << fake.log[2];
    const std::size_t before = fake.log.size();
    fake.TrackEnds();
    music.AnalizeMusicSituation();
    // Death holds: even after the theme ends, nothing new is played.
    EXPECT_EQ(fake.log.size(), before);
}

TEST_F(SituationMusic, MenuStatesRestoreThroughTheirSilence)
{
    music.AnalizeMusicSituation();
    music.SetMenuState(4);
    EXPECT_EQ(music.GetState(), 4);
    // While in state 4, a request for 3 is ignored, and 2 is never accepted.
    music.SetMenuState(3); // not while the state is 4
    EXPECT_EQ(music.GetState(), 4);
    music.SetMenuState(2); // only 3 and 4
    EXPECT_EQ(music.GetState(), 4);
    fake.TrackEnds();
    music.AnalizeMusicSituation();
    EXPECT_EQ(music.GetState(), 0);
    // Leaving a menu state passes through a 5 s silence and clears the calm toggle.
    EXPECT_EQ(fake.log.back(), "silence 5");
    EXPECT_FALSE(music.m_bCalmToggle);
    // Music off: nothing happens at all.
    fake.on = false;
    fake.TrackEnds();
    const std::size_t before = fake.log.size();
    music.AnalizeMusicSituation();
    EXPECT_EQ(fake.log.size(), before);
}

// Records warning sounds as text: the name plus " loop" for looping plays, and "stop name" for
// stops.
class CSoundLog : public IWarningSounds
{
public:
    std::vector<std::string> log;
    void Play(const char* name, bool loop) override
    {
        log.push_back(std::string(name) + (loop ? " loop" : ""));
    }
    void Stop(const char* name) override { log.push_back(std::string("stop ") + name); }
};

// bits and shield persist across Run calls and carry the previous frame into the next, which is
// how the warnings detect rising edges and shield drops. Run returns the HUD warning index, or -1
// when there is none.
class CockpitWarnings : public ::testing::Test
{
protected:
    SCockpitState Alive()
    {
        // Everything except alive keeps its default value. A default SCockpitState, as used in the
        // death test, counts as dead.
        SCockpitState s;
        s.alive = true;
        return s;
    }
    int Run(const SCockpitState& s) { return CCockpitWarnings::Analize(s, bits, shield, sounds); }
    std::uint32_t bits = 0;
    float shield = 1.0f;
    CSoundLog sounds;
};

TEST_F(CockpitWarnings, LowEnergyWarnsOnTheRisingEdgeBelowTheExactThreshold)
{
    SCockpitState s = Alive();
    s.energy = CCockpitWarnings::kLowEnergyFraction;
    // Energy exactly at the threshold does not warn.
    EXPECT_EQ(Run(s), -1);
    EXPECT_TRUE(sounds.log.empty());
    s.energy = 0.2406f;
    EXPECT_EQ(Run(s), 6);
    // The warning index stays 6 on every frame below the threshold, but the sound plays only once.
    EXPECT_EQ(Run(s), 6);
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_ENERGY_LOW"}));
    s.energy = 0.5f;
    Run(s);
    s.energy = 0.1f;
    // Rising back to 0.5 re-arms the warning, so dropping to 0.1 sounds it a second time.
    Run(s);
    EXPECT_EQ(sounds.log.size(), 2u);
}

TEST_F(CockpitWarnings, ShieldDropsSoundByTheBandLeft)
{
    const struct
    {
        float from, to;
        const char* sound;
    } rows[] = {
        {0.8f, 0.6f, "SND_C_SHIELD_HIT_75"}, {0.6f, 0.55f, nullptr}, {0.6f, 0.45f, "SND_C_SHIELD_HIT_50"},
        {0.3f, 0.2f, "SND_C_SHIELD_HIT_25"}, {1.0f, 0.9f, nullptr},  {0.2f, 0.04f, nullptr}};
    // Each row sets the previous shield, then reports a hit down to the new value. Drops within
    // one band, drops from full to 0.9, and drops down to 0.04 stay silent.
    for (const auto& row : rows)
    {
        sounds.log.clear();
        shield = row.from;
        SCockpitState s = Alive();
        s.shield = row.to;
        s.shieldHit = true;
        Run(s);
        if (row.sound)
            EXPECT_EQ(sounds.log, (std::vector<std::string>{row.sound})) << row.from << " -> " << row.to;
        else
            EXPECT_TRUE(sounds.log.empty()) << row.from << " -> " << row.to;
        // Analize stores the reported shield as the next frame's previous value.
        EXPECT_EQ(shield, row.to);
    }
    // Without a hit this frame nothing sounds.
    sounds.log.clear();
    shield = 0.8f;
    SCockpitState s = Alive();
    s.shield = 0.6f;
    // Without shieldHit, the same drop from 0.8 to 0.6 produces no sound.
    Run(s);
    EXPECT_TRUE(sounds.log.empty());
}

// The damage alarm follows the damage the zone deals, not its level: a
// harmful level-0 zone alarms, a harmless level-2 one only warns.
TEST(CockpitAnomaly, TheDamageAlarmFollowsTheDamageTakenNotTheZonesLevel)
{
    const struct
    {
        int zone;
        float damage;
        bool alarm;
    } cases[] = {{-1, 0.0f, false}, {0, 4.5f, true}, {2, 0.0f, false}, {3, 0.1f, true}};
    for (const auto& c : cases)
    {
        SCockpitState s;
        // The zone is copied unchanged, and the alarm flag follows the damage: 4.5 in zone 0
        // alarms, while 0 damage in zone 2 does not.
        ReadCockpitAnomaly(s, c.zone, c.damage);
        EXPECT_EQ(s.anomalyZone, c.zone);
        EXPECT_EQ(s.anomalyDamage, c.alarm) << "zone " << c.zone << ", damage " << c.damage;
    }
}

TEST_F(CockpitWarnings, AlarmsLoopWhileTheyLastAndStopWithDeath)
{
    SCockpitState s = Alive();
    s.armour = 0.2f;
    s.anomalyZone = 3;
    s.anomalyDamage = true;
    // In an anomaly zone, the return value is the zone number, 3 here, ahead of the critical
    // armour warning.
    EXPECT_EQ(Run(s), 3);
    EXPECT_EQ(Run(s), 3);
    // The looping alarms start only once, and repeated frames add nothing.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_DAMAGE_CRITICAL_L loop", "SND_C_ANOMALY_WARNING",
                                                    "SND_C_ANOMALY_DAMAGE loop"}));
    // Armour back at 0.25: the critical alarm stops; out of the zone: the
    // anomaly's.
    sounds.log.clear();
    // Armour of 0.25 already ends the critical alarm.
    s.armour = 0.25f;
    s.anomalyZone = -1;
    EXPECT_EQ(Run(s), -1);
    EXPECT_EQ(sounds.log,
              (std::vector<std::string>{"stop SND_C_DAMAGE_CRITICAL_L", "stop SND_C_ANOMALY_DAMAGE"}));
    // Death ends whatever loops.
    s.armour = 0.1f;
    Run(s);
    sounds.log.clear();
    // A dead state stops every loop still running and clears both loop bits.
    EXPECT_EQ(Run(SCockpitState{}), -1);
    EXPECT_EQ(sounds.log,
              (std::vector<std::string>{"stop SND_C_DAMAGE_CRITICAL_L", "stop SND_C_ANOMALY_DAMAGE"}));
    EXPECT_EQ(bits & (CCockpitWarnings::kCriticalLoop | CCockpitWarnings::kAnomalyLoop), 0u);
}

// Each rule that holds overrides the ones checked before it: energy gives 6, armour 4, watched 5,
// stasis 7, and an anomaly zone returns its own number.
TEST_F(CockpitWarnings, TheHudShowsTheLastRuleThatHolds)
{
    SCockpitState s = Alive();
    s.energy = 0.1f;
    EXPECT_EQ(Run(s), 6);
    s.armour = 0.1f;
    EXPECT_EQ(Run(s), 4);
    s.watched = true;
    EXPECT_EQ(Run(s), 5);
    s.stasis = true;
    EXPECT_EQ(Run(s), 7);
    s.anomalyZone = 12;
    EXPECT_EQ(Run(s), 12);
}

// Each alarm reaches the cockpit as the warning that names it.
TEST_F(CockpitWarnings, EachAlarmShowsItsOwnCockpitWarning)
{
    const struct
    {
        void (*set)(SCockpitState&);
        const char* key;
    } cases[] = {
        {[](SCockpitState& s) { s.energy = 0.1f; }, "INT_CCW_LOWENERGY"},
        {[](SCockpitState& s) { s.armour = 0.1f; }, "INT_CCW_CRITICAL"},
        {[](SCockpitState& s) { s.watched = true; }, "INT_CCW_SAFEZONE"},
        {[](SCockpitState& s) { s.stasis = true; }, "INT_CCW_STASIS"},
    };
    for (const auto& c : cases)
    {
        SCockpitState s = Alive();
        c.set(s);
        // The index returned by Run is mapped to a cockpit slot, and then to the text key the HUD
        // shows.
        EXPECT_STREQ(cockpit::WarningKey(CCockpitWarnings::CockpitIndex(Run(s)), false), c.key);
    }
}

TEST_F(CockpitWarnings, GunsAndCoreDamageSoundOnlyOnTheirRisingEdges)
{
    SCockpitState s = Alive();
    s.guns[0].mounted = true;
    s.guns[0].fireTime = 5.0f;
    s.guns[0].rateOfFire = 0.5f;
    s.partDamage[0] = 0.8f;
    // Damage in slot 3 must neither sound nor set a core bit. Only slot 0's damage shows up, as
    // bit 0x10.
    s.partDamage[3] = 0.9f; // the fourth item is not fitted
    Run(s);
    // On the first frame, both the gun becoming ready and the core damage are rising edges.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_WEAPON_READY", "SND_C_DAMAGE_CORE"}));
    EXPECT_EQ(bits & CCockpitWarnings::kCoreBits, 0x10u);
    sounds.log.clear();
    Run(s);
    EXPECT_TRUE(sounds.log.empty());
    // Overheated this frame: not also "not available".
    s.guns[0].overheated = true;
    s.guns[0].stateCode = 2;
    Run(s);
    // The overheat frame sounds only the overheat warning. The "not available" sound follows on
    // the next frame.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_WEAPON_OVERHEAT"}));
    sounds.log.clear();
    Run(s);
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_WEAPON_NA"}));
}
// A gun as the warnings read it: its weapon's firing time and rate, how
// hot it is, how far its reload has come and this frame's trigger result.
TEST(CockpitGun, TheSnapshotReadsHeatReloadAndTheTriggersResult)
{
    SGunParameters type;
    type.m_fFireTime = 5.0f;
    type.m_fRateOfFire = 0.5f;
    CGun gun;
    // A gun without a record, or with a record but no mount, reads as not mounted.
    EXPECT_FALSE(ReadCockpitGun(gun).mounted);
    gun.m_pRecord = &type;
    EXPECT_FALSE(ReadCockpitGun(gun).mounted) << "a record without a mount";
    gun.m_bMounted = 1;
    struct SCase
    {
        float heat, reload;
        std::uint8_t overheated;
        std::int32_t result;
        float charge, condition;
    };
    // The expected charge fits 1 − heat / fireTime, e.g. 1 − 4.5 / 5 = 0.1. The expected condition
    // fits 1 − reload × rateOfFire floored at 0, e.g. 1 − 1 × 0.5 = 0.5 and 1 − 9 × 0.5 gives 0.
    for (const SCase& c : {SCase{0.0f, 0.0f, 0, GUN_OK, 1.0f, 1.0f}, SCase{4.5f, 0.0f, 0, GUN_OK, 0.1f, 1.0f},
                           SCase{5.0f, 0.0f, 1, GUN_OVERHEATED, 0.0f, 1.0f},
                           SCase{0.0f, 1.0f, 0, GUN_RELOADING, 1.0f, 0.5f},
                           SCase{0.0f, 9.0f, 0, GUN_NO_AMMO, 1.0f, 0.0f}})
    {
        gun.m_fHeat = c.heat;
        gun.m_fReload = c.reload;
        gun.m_bOverheated = c.overheated;
        gun.m_nPrevFireResult = c.result;
        const SCockpitState::SGun g = ReadCockpitGun(gun);
        EXPECT_TRUE(g.mounted);
        EXPECT_EQ(g.overheated, c.overheated != 0) << c.heat;
        EXPECT_NEAR(g.chargeRatio, c.charge, 1e-6f) << c.heat;
        EXPECT_NEAR(g.condition, c.condition, 1e-6f) << c.reload;
        // The state code is this frame's trigger result, copied unchanged.
        EXPECT_EQ(g.stateCode, c.result);
        EXPECT_FLOAT_EQ(g.fireTime, 5.0f);
        EXPECT_FLOAT_EQ(g.rateOfFire, 0.5f);
    }
    gun.m_pRecord = nullptr;
}

// Read and analysed together: a gun close to overheating warns once.
TEST_F(CockpitWarnings, AGunCloseToOverheatingWarnsOnce)
{
    SGunParameters type;
    type.m_fFireTime = 5.0f;
    type.m_fRateOfFire = 2.0f;
    CGun gun;
    gun.m_pRecord = &type;
    gun.m_bMounted = 1;
    // Heat 4.5 of a 5 s firing time leaves a charge of 0.1, which is close enough to overheating
    // to warn.
    gun.m_fHeat = 4.5f;
    SCockpitState s = Alive();
    s.guns[1] = ReadCockpitGun(gun);
    Run(s);
    Run(s);
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"SND_C_WEAPON_OVERHEAT_WARN"}));
    // The warning must sound only once across two frames, and the test expects bit 0x8000 to stay
    // set afterwards.
    EXPECT_EQ(bits & 0x8000u, 0x8000u);
    gun.m_pRecord = nullptr;
}
} // namespace

// The gun: mounting, reload cadence, heat, ammunition, energy, the AI's
// cancel rules, missile and fan shots, barrels and network copies.
#include "CombatFixture.h"

#include "world/Mech.h"
#include "world/DynamicObject.h"

#include <algorithm>
#include <cmath>

using unittest::CCombatTest;

namespace
{

// A damageable glider that counts what it takes (an AI shoots only gliders).
class CTarget : public CGliderObject
{
public:
    explicit CTarget(CVector p)
    {
        m_bShown = 1;
        m_bCollidable = 1;
        m_bDamageable = 1;
        m_fRadius = 5.0f;
        SetPosition(p);
    }
    // Records every argument of the latest hit and sums the amounts, so a test can read back the
    // flag, the source, codeB as the damage type and codeA as the kind. Tests place this object
    // 100 units ahead of the gun at (1100, 1000, 500).
    void Damage(float amount, CVector, int flag, CMMObject* source, int codeB, int codeA) override
    {
        ++hits;
        total += amount;
        lastFlag = flag;
        lastSource = source;
        lastType = codeB;
        lastKind = codeA;
    }
    int hits = 0;
    float total = 0.0f;
    int lastFlag = -1, lastType = -99, lastKind = -1;
    CMMObject* lastSource = nullptr;
};

// Counts OnShoot and OnFireWeapon calls and keeps the last shot's damage and kind. GetLockedTarget
// hands back whatever a test stores in `locked`. Tests install it through g_pShotEvents before
// firing as the player.
class CEvents : public IShotEvents
{
public:
    void OnShoot(float damage, int kind) override
    {
        ++shots;
        lastDamage = damage;
        lastKind = kind;
    }
    void OnFireWeapon(int) override { ++fired; }
    CMMObject* GetLockedTarget() override { return locked; }
    int shots = 0, fired = 0, lastKind = -1;
    float lastDamage = 0.0f;
    CMMObject* locked = nullptr;
};

class Gun : public CCombatTest
{
protected:
    // The glider sits at (1000, 1000, 500) and owns the gun, and m_Owner is an identity matrix
    // translated to the same point. Fire receives m_Owner while ownership checks look at the
    // glider, so a test that moves one usually moves the other.
    void SetUp() override
    {
        CCombatTest::SetUp();
        m_Mech = Fitted();
        Fly(*m_Mech);
        m_Glider.SetPosition({1000.0f, 1000.0f, 500.0f});
        m_Gun.m_pOwner = &m_Glider;
        m_Owner = CMatrix(1.0f);
        m_Owner.SetTranslation(m_Glider.GetPosition());
    }
    void Mount(const char* weapon, std::uint32_t word = 0)
    {
        // The name goes through the fixture's weapon lookup into a type key. A nonzero modifier
        // word makes Assign build a record of the gun's own rather than share the manager's.
        m_Gun.Assign(STypeKey(CCombatTest::Gun(weapon)), word);
    }
    // One frame with the trigger held (or not): Fire, then Run.
    void Frame(bool trigger = true, CVector dir = {1.0f, 0.0f, 0.0f})
    {
        // The order is Fire, then Run, then Tick: Run advances reload, heat and ammunition after
        // the shot, and Tick moves the clock to the next frame.
        if (trigger) m_Gun.Fire(&m_Owner, CMatrix(1.0f), dir, 0, 1.0f);
        m_Gun.Run();
        Tick();
    }
    // Firing drains the mechanoid's energy, so tests refill it before shots whose results should
    // depend only on reload, heat or ammunition.
    void PlentyOfEnergy() { m_Mech->m_fEnergy = m_Mech->GetEnergy(2); }

    std::unique_ptr<CMechanoid> m_Mech;
    CGun m_Gun;
    CMatrix m_Owner;
};

} // namespace

TEST_F(Gun, AssignMountsAReadyWeaponAndAnUnknownIndexMountsNothing)
{
    Mount("GUN_ROCKET");
    EXPECT_TRUE(m_Gun.m_bMounted);
    EXPECT_FLOAT_EQ(m_Gun.m_fReload, CGun::kReadyAtOnce);
    EXPECT_FLOAT_EQ(m_Gun.m_fAmmo, 5.0f);
    EXPECT_EQ(m_Gun.m_iMissile, Missile("MIS_ROCKET"));
    EXPECT_EQ(m_Gun.GetGunDesc(), g_GunManager.GetGun(CCombatTest::Gun("GUN_ROCKET")));
    // A modifier word gives the gun its own record.
    Mount("GUN_BEAM", unittest::kGunDamage);
    EXPECT_NE(m_Gun.GetGunDesc(), g_GunManager.GetGun(CCombatTest::Gun("GUN_BEAM")));
    // Index 999 names no weapon. Assign must then unmount the gun, drop the record and reset the
    // missile index to -1 rather than keep the rocket's.
    m_Gun.Assign(STypeKey(999), 0);
    EXPECT_FALSE(m_Gun.m_bMounted);
    EXPECT_EQ(m_Gun.GetGunDesc(), nullptr);
    EXPECT_EQ(m_Gun.m_iMissile, -1);
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f); // nothing mounted: nothing happens
    EXPECT_FALSE(m_Gun.m_bFiring);
}

TEST_F(Gun, ReloadCadenceRefusesWhileReloadingAndRunsDoubleAfterTheBurst)
{
    Mount("GUN_BEAM"); // 2 shots a second: period 0.5 s
    PlentyOfEnergy();
    auto* target = new CTarget({1100.0f, 1000.0f, 500.0f});
    g_ObjectList.AddObject(target);
    Frame();
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(target->lastFlag, 1);   // no ammunition
    EXPECT_EQ(target->lastType, 0);   // DAMAGETYPE - 1
    EXPECT_EQ(target->lastKind, 666); // not the player's
    EXPECT_EQ(target->lastSource, &m_Glider);
    // The target's centre is 100 units ahead with radius 5, so the beam stops at its surface,
    // about 95 units out.
    EXPECT_NEAR(m_Gun.m_fBeamLength, 95.0f, 0.5f);
    EXPECT_EQ(ExploCount(), 1); // EXPLO at the hit point
    int frames = 1;
    int refused = 0;
    // The trigger is held every frame until the second hit lands, capped at 40 frames so a broken
    // cadence fails instead of looping.
    while (target->hits == 1 && frames < 40)
    {
        m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
        if (m_Gun.m_nFireResult == GUN_RELOADING) ++refused;
        m_Gun.Run();
        // Run copies this frame's fire result into m_nPrevFireResult. It stays GUN_RELOADING while
        // only the first hit has landed, and it reads GUN_OK on the frame of the second hit.
        EXPECT_EQ(m_Gun.m_nPrevFireResult, target->hits == 1 ? GUN_RELOADING : GUN_OK);
        Tick();
        ++frames;
    }
    EXPECT_EQ(target->hits, 2);
    EXPECT_GT(refused, 0);
    // About half the period plus a frame: 0.25 s + 0.05 s at 0.05 s frames.
    EXPECT_NEAR(frames * Dt(), 0.5f * 0.5f + 2 * Dt(), 2 * Dt() + 1e-4f);
}

TEST_F(Gun, AContinuousGunOverheatsAndFiresAgainOnceCool)
{
    Mount("GUN_HOT");
    PlentyOfEnergy();
    int frames = 0;
    // Energy is topped up every frame so that only heat can stop the gun. With the trigger held,
    // it overheats after about 0.5 s.
    while (!m_Gun.m_bOverheated && frames < 100)
    {
        PlentyOfEnergy();
        Frame();
        ++frames;
    }
    ASSERT_TRUE(m_Gun.m_bOverheated);
    EXPECT_NEAR(frames * Dt(), 0.5f, Dt() + 1e-4f);
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_OVERHEATED);
    m_Gun.Run();
    Tick();
    // With the trigger released the gun cools frame by frame until the overheated flag clears. At
    // that point the heat is back at 0 and m_fRecovery reads 0.5.
    while (m_Gun.m_bOverheated)
        Frame(false);
    EXPECT_FLOAT_EQ(m_Gun.m_fHeat, 0.0f);
    EXPECT_FLOAT_EQ(m_Gun.m_fRecovery, 0.5f);
    PlentyOfEnergy();
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_OK);
    EXPECT_TRUE(m_Gun.m_bFiring);
}

TEST_F(Gun, AmmunitionBelowOneIsRefusedAndOneAndAHalfFires)
{
    Mount("GUN_ROCKET");
    PlentyOfEnergy();
    // 0.9 is below the one round a missile shot needs, so Fire must refuse without launching
    // anything.
    m_Gun.m_fAmmo = 0.9f;
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_NO_AMMO);
    EXPECT_EQ(MissileCount(), 0);
    m_Gun.Run();
    EXPECT_EQ(m_Gun.m_nPrevFireResult, GUN_NO_AMMO);
    m_Gun.m_fAmmo = 1.5f;
    // 1.5 rounds are enough for one shot, which leaves 0.5. The fraction is kept, not rounded
    // away.
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_OK);
    EXPECT_EQ(MissileCount(), 1);
    EXPECT_FLOAT_EQ(m_Gun.m_fAmmo, 0.5f);
    // The ammunition comes back at RECONSTRUCTION per second.
    m_Gun.Run();
    // One Run adds exactly Dt(), so this weapon's ammunition regrows at one round per second.
    EXPECT_NEAR(m_Gun.m_fAmmo, 0.5f + Dt(), 1e-5f);
    (void)0;
}

TEST_F(Gun, TooLittleEnergyIsRefusedAndPaysNothing)
{
    Mount("GUN_BEAM");
    // The energy check comes before any charge: a refused shot must leave the 0.001 untouched.
    m_Mech->m_fEnergy = 0.001f;
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_NO_ENERGY);
    EXPECT_FLOAT_EQ(m_Mech->m_fEnergy, 0.001f);
    PlentyOfEnergy();
    const float before = m_Mech->m_fEnergy;
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    // A shot costs POWER divided by the rate of fire: 2 / 2 = 1.0 energy.
    EXPECT_NEAR(before - m_Mech->m_fEnergy, 2.0f / 2.0f, 1e-4f); // POWER / rate
}

TEST_F(Gun, AnAIShooterHoldsFireForBuildingsMatesAndNearGround)
{
    Mount("GUN_BEAM");
    // An object marked as a building stands on the +x line of fire, 100 units out.
    auto* building = new CTarget({1100.0f, 1000.0f, 500.0f});
    building->m_nType = OBJ_BUILDING;
    g_ObjectList.AddObject(building);
    auto* mate = new CGliderObject;
    mate->m_fRadius = 5.0f;
    mate->SetPosition({1000.0f, 1100.0f, 500.0f});
    g_ObjectList.AddObject(mate);
    // The glider's mech and the mate's mech point at the same group, which makes the mate a group
    // mate on the +y line.
    int group = 0;
    CMech mech, mateMech;
    mech.m_pGroup = mateMech.m_pGroup = &group;
    m_Glider.m_pMech = &mech;
    mate->m_pMech = &mateMech;
    struct Case
    {
        const char* what;
        CVector dir;
    } cases[] = {
        {"building ahead", {1.0f, 0.0f, 0.0f}},
        {"group mate ahead", {0.0f, 1.0f, 0.0f}},
        {"ground just below", {0.0f, 0.0f, -1.0f}},
    };
    // The glider is lowered to height 50 for the whole table, but the shot starts from m_Owner,
    // which stays at 500 until the downward case lowers it.
    m_Glider.SetPosition({1000.0f, 1000.0f, 50.0f});
    m_Owner.SetTranslation({1000.0f, 1000.0f, 500.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.dir.z < 0.0f) m_Owner.SetTranslation({1000.0f, 1000.0f, 50.0f});
        PlentyOfEnergy();
        const float before = m_Mech->m_fEnergy;
        // In every case the AI must cancel before paying: no firing, no energy spent and no damage
        // to the building.
        m_Gun.Fire(&m_Owner, CMatrix(1.0f), c.dir, 0, 1.0f);
        EXPECT_FALSE(m_Gun.m_bFiring);
        EXPECT_FLOAT_EQ(m_Mech->m_fEnergy, before);
        EXPECT_EQ(building->hits, 0);
    }
    // The player fires whatever is in the way.
    m_Mech->m_bPlayer = 1;
    m_Owner.SetTranslation({1000.0f, 1000.0f, 500.0f});
    CEvents events;
    g_pShotEvents = &events;
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_TRUE(m_Gun.m_bFiring);
    EXPECT_EQ(building->hits, 1);
    EXPECT_EQ(building->lastKind, 0); // the weapon's TYPE for the player
    EXPECT_EQ(events.shots, 1);
    EXPECT_EQ(events.lastKind, 0);
}

TEST_F(Gun, AMissileShotLaunchesAlongTheDirectionOwnedByTheOwner)
{
    Mount("GUN_ROCKET");
    PlentyOfEnergy();
    m_Mech->m_bPlayer = 1;
    CEvents events;
    auto* locked = new CTarget({3000.0f, 3000.0f, 0.0f});
    g_ObjectList.AddObject(locked);
    // The missile should take its target from the shot events' locked target, not from whatever
    // lies along the direction.
    events.locked = locked;
    g_pShotEvents = &events;
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {0.0f, 1.0f, 0.0f}, 0, 1.0f);
    SPointerArray<CMMObject> all;
    g_ObjectList.GetObjectList(OBJ_MISSILE, all);
    ASSERT_EQ(all.count, 1);
    auto* missile = static_cast<CMissileObject*>(all.items[0]);
    EXPECT_EQ(missile->m_pOwner, &m_Glider);
    EXPECT_EQ(missile->m_pTarget, locked);
    EXPECT_EQ(missile->m_nWeaponKind, 1);
    EXPECT_EQ(events.fired, 1);
    EXPECT_EQ(events.lastKind, 1);
    // The launch follows the +y direction passed to Fire at about 100 units a second, with no
    // drift along x.
    EXPECT_NEAR(missile->m_vVelocity.y, 100.0f, 1.0f);
    EXPECT_NEAR(missile->m_vVelocity.x, 0.0f, 1.0f);
}

TEST_F(Gun, AFanFiresXStateMissilesClampedToOneAndFifty)
{
    struct Case
    {
        const char* weapon;
        int missiles;
    } cases[] = {{"GUN_FAN0", 1}, {"GUN_FAN80", 50}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weapon);
        // Clearing the world between cases means MissileCount sees only this case's launches.
        g_ObjectList.Clear();
        Mount(c.weapon);
        PlentyOfEnergy();
        m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
        EXPECT_EQ(MissileCount(), c.missiles);
    }
}

// On a slow machine a frame lasts longer than a beam's visible life (0.25 s
// here): the shot the trigger made in such a frame is still drawn once, in
// the picture that frame ends with, and is gone by the next as usual.
TEST_F(Gun, AShotMadeInALongFrameIsSeenInThatFramesPicture)
{
    const struct
    {
        float frame;
        bool nextFrameShows;
    } cases[] = {{0.05f, true}, {0.2f, false}, {0.3f, false}, {0.5f, false}, {1.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        // The fixed step takes effect from the Tick, so every Dt() in this case equals c.frame.
        g_FrameTimer.SetFixedStep(c.frame);
        Tick();
        Mount("GUN_BEAM");
        PlentyOfEnergy();
        Frame();
        // After one frame the time since the shot equals that frame's full length, even when it
        // exceeds the visible life.
        ASSERT_FLOAT_EQ(m_Gun.m_fSinceShot, c.frame) << "the gun fired";
        EXPECT_TRUE(m_Gun.IsShotVisible());
        EXPECT_GT(m_Gun.m_fShotFlash, 0.0f); // the beam ribbon's own condition
        Frame(false);
        EXPECT_EQ(m_Gun.IsShotVisible(), c.nextFrameShows);
    }
    // The step is set back to 0 so that later tests do not run with the last case's 1.0 s frames.
    g_FrameTimer.SetFixedStep(0.0f);
}

TEST_F(Gun, AWeaponOfNoShootTypeThrowsNothingYetKeepsItsPace)
{
    Mount("GUN_DUD"); // 2 shots a second, POWER 2: 1.0 a shot
    PlentyOfEnergy();
    const float full = m_Mech->m_fEnergy;
    Frame();
    // No missile appears, yet the full 1.0 energy cost is charged and the reload starts.
    EXPECT_EQ(MissileCount(), 0);
    EXPECT_NEAR(full - m_Mech->m_fEnergy, 1.0f, 1e-4f);
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(m_Gun.m_nFireResult, GUN_RELOADING);
    m_Gun.Run();
    Tick();
    // A second held: a shot's cost once every 0.3 s or so, not every frame.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(MissileCount(), 0);
    // Twenty 0.05 s frames make one second. The bounds allow three to five shot costs, because the
    // cadence falls on whole frames.
    EXPECT_GE(full - m_Mech->m_fEnergy, 3.0f - 1e-4f);
    EXPECT_LE(full - m_Mech->m_fEnergy, 5.0f + 1e-4f);
}

TEST_F(Gun, ADoubleGunAlternatesBarrels)
{
    Mount("GUN_DOUBLE");
    CMatrix mount(1.0f);
    mount.SetTranslation({3.0f, 0.0f, 0.0f});
    int barrels[4];
    for (int& b : barrels)
    {
        PlentyOfEnergy();
        m_Gun.Fire(&m_Owner, mount, {0.0f, 1.0f, 0.0f}, 0, 1.0f);
        b = m_Gun.m_nBarrel;
        // Clearing the reload lets the next Fire go through at once without Run or Tick, so each
        // pass of the loop is one shot.
        m_Gun.m_fReload = 0.0f;
    }
    // The barrels must follow a two-step pattern: shots 1 and 3 share a barrel, shots 2 and 4
    // share the other.
    EXPECT_NE(barrels[0], barrels[1]);
    EXPECT_EQ(barrels[0], barrels[2]);
    EXPECT_EQ(barrels[1], barrels[3]);
}

TEST_F(Gun, ANetworkCopyDealsNoDamageAndMakesNoMissiles)
{
    // A networked glider that is not local acts as a copy of another machine's glider.
    m_Glider.m_bNetwork = 1;
    m_Glider.m_bLocal = 0;
    Mount("GUN_BEAM");
    PlentyOfEnergy();
    auto* target = new CTarget({1100.0f, 1000.0f, 500.0f});
    g_ObjectList.AddObject(target);
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    // The beam still registers the hit on the target, but it deals 0 damage.
    EXPECT_EQ(target->hits, 1);
    EXPECT_FLOAT_EQ(target->total, 0.0f);
    // The beam's blast is no copy: each machine deals a blast's damage to
    // its own objects (its copies of the others' only collect it).
    SPointerArray<CMMObject> blasts;
    g_ObjectList.GetObjectList(OBJ_EXPLOSION, blasts);
    ASSERT_EQ(blasts.count, 1);
    EXPECT_FALSE(IsNetworkCopy(blasts.items[0]));
    // The rocket shot from the copy must create no missile at all.
    Mount("GUN_ROCKET");
    PlentyOfEnergy();
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {0.0f, 1.0f, 0.0f}, 0, 1.0f);
    EXPECT_EQ(MissileCount(), 0);
}

TEST_F(Gun, ThePlayersFanMissilesInheritTheGlidersVelocityAndAFuseFactor)
{
    Mount("GUN_FAN80");
    PlentyOfEnergy();
    m_Mech->m_bPlayer = 1;
    m_Glider.m_vVelocity = {0.0f, 0.0f, 30.0f};
    CEvents events;
    g_pShotEvents = &events;
    // With 0.5 as Fire's last argument, each missile's z velocity is expected to be 15, half the
    // glider's 30.
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 0.5f);
    SPointerArray<CMMObject> all;
    g_ObjectList.GetObjectList(OBJ_MISSILE, all);
    ASSERT_EQ(all.count, CGun::kMaxFan);
    EXPECT_EQ(events.shots, CGun::kMaxFan);
    float leftmost = 0.0f, rightmost = 0.0f;
    for (int i = 0; i < all.count; ++i)
    {
        auto* m = static_cast<CMissileObject*>(all.items[i]);
        EXPECT_NEAR(m->m_vVelocity.z, 15.0f, 1e-3f);
        // Each missile's fuse must fall somewhere in [0.8, 1.2).
        EXPECT_GE(m->m_fFuse, 0.8f);
        EXPECT_LT(m->m_fFuse, 1.2f);
        EXPECT_TRUE(m->m_bNetwork && m->m_bLocal);
        EXPECT_EQ(m->m_nWeaponKind, 666) << "the shot counts, its missile keeps no kind";
        // The heading of each missile in the horizontal plane is taken in degrees. The extremes
        // start at 0, which suits a fan that straddles the +x direction.
        const float angle = std::atan2(m->m_vVelocity.y, m->m_vVelocity.x) * 180.0f / 3.14159265f;
        leftmost = std::min(leftmost, angle);
        rightmost = std::max(rightmost, angle);
    }
    // The fan spans ANGLE x (count - 1) / count degrees about the direction.
    EXPECT_NEAR(rightmost - leftmost, 30.0f * 49.0f / 50.0f, 0.1f);
    EXPECT_NEAR(rightmost + leftmost, 0.0f, 0.1f);
}

TEST_F(Gun, AGunOfTheFirstKindsWaitsForItsModelToLoad)
{
    // A model id that no model manager can hand out: it is still loading.
    auto& record = const_cast<SGunParameters&>(*g_GunManager.GetGun(CCombatTest::Gun("GUN_ROCKET")));
    ASSERT_LE(record.m_nType, 1);
    // A model id of 0 marks the model as still loading, so Fire must launch nothing and must not
    // count as firing.
    SetFieldId(record.m_Model, 0);
    Mount("GUN_ROCKET");
    PlentyOfEnergy();
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {0.0f, 1.0f, 0.0f}, 0, 1.0f);
    SPointerArray<CMMObject> all;
    g_ObjectList.GetObjectList(OBJ_MISSILE, all);
    EXPECT_EQ(all.count, 0);
    EXPECT_FALSE(m_Gun.m_bFiring);
    // Without a model to wait for it fires.
    SetFieldId(record.m_Model, -1);
    m_Gun.Fire(&m_Owner, CMatrix(1.0f), {0.0f, 1.0f, 0.0f}, 0, 1.0f);
    g_ObjectList.GetObjectList(OBJ_MISSILE, all);
    EXPECT_EQ(all.count, 1);
    EXPECT_TRUE(m_Gun.m_bFiring);
}

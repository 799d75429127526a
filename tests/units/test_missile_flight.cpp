// Missile flight and impact: mines, the proximity fuse, cluster timing,
// network copies, and the single explosion.
#include "CombatFixture.h"

#include "graphics/ComplexObject.h"
#include "graphics/ParticleSystem.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using unittest::CCombatTest;

namespace
{

class Flight : public CCombatTest
{
protected:
    // A test may move the camera (a missile is run only near it).
    void SetUp() override
    {
        CCombatTest::SetUp();
        m_savedCamera = g_ViewCamera.m_vPosition;
    }
    void TearDown() override
    {
        g_ViewCamera.m_vPosition = m_savedCamera;
        CCombatTest::TearDown();
    }
    CMissileObject* Make(const char* type, CVector at, CVector dir = {1.0f, 0.0f, 0.0f})
    {
        CObjectFrame frame;
        frame.SetForward(dir);
        CMatrix m = frame.m_Matrix;
        m.SetTranslation(at);
        return static_cast<CMissileObject*>(
            g_MissileManager.CreateMissile(CCombatTest::Missile(type), m, nullptr, 0));
    }
    CGliderObject* Glider(CVector at)
    {
        auto* g = new CGliderObject;
        g->m_fRadius = 5.0f;
        g->SetPosition(at);
        g_ObjectList.AddObject(g);
        return g;
    }
    // A mine lying armed at at, laid by owner.
    CMissileObject* Mine(CVector at, CMMObject* owner)
    {
        CMissileObject* mine = Make("MIS_LAID", at);
        mine->SetOwner(owner);
        mine->m_bActive = 1;
        mine->m_bPhysics = 0;
        return mine;
    }
    void RunFrames(CMissileObject* m, int n)
    {
        for (int i = 0; i < n && m->m_bAlive; ++i)
        {
            m->Run();
            Tick();
        }
    }

    CVector m_savedCamera;
};

} // namespace

TEST_F(Flight, AMineSparesItsLayerAndTriggersOnOthers)
{
    CGliderObject* layer = Glider({500.0f, 500.0f, 100.0f});
    CMissileObject* mine = Mine({505.0f, 500.0f, 100.0f}, layer);
    RunFrames(mine, 20);
    EXPECT_TRUE(mine->m_bAlive);
    EXPECT_FALSE(mine->m_bDetonating);
    EXPECT_EQ(ExploCount(), 0);
    // Another glider within DISTANCE_DETONATION: alert, then the blast after the delay.
    Glider({520.0f, 500.0f, 100.0f});
    mine->Run();
    EXPECT_TRUE(mine->m_bDetonating);
    EXPECT_FALSE(mine->m_bActive);
    RunFrames(mine, 10);
    EXPECT_FALSE(mine->m_bAlive);
    EXPECT_EQ(ExploCount(), 1);
}

TEST_F(Flight, AMineGoesOffWhenItsLifetimeEnds)
{
    CMissileObject* mine = Mine({505.0f, 500.0f, 100.0f}, nullptr);
    mine->m_fLifeTime = 0.1f;
    RunFrames(mine, 20);
    EXPECT_FALSE(mine->m_bAlive);
    EXPECT_EQ(ExploCount(), 1);
}

TEST_F(Flight, AShotDownMineExplodesOnItsNextRun)
{
    Write("missiles.ini",
          "[MIS_HARD]\nTYPE=9\nSTRENGTH=5\nLIFE_TIME=100\nDISTANCE_DETONATION=1\nEXPLO=EXP_SMALL\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    CMissileObject* mine = Make("MIS_HARD", {505.0f, 500.0f, 100.0f});
    mine->Damage(10.0f, {}, 1, nullptr, 0, 666); // not yet armed: untouched
    EXPECT_FLOAT_EQ(mine->m_fStrength, 5.0f);
    mine->m_bActive = 1;
    mine->Damage(10.0f, {}, 1, nullptr, 0, 666);
    mine->Run();
    EXPECT_FALSE(mine->m_bAlive);
    EXPECT_EQ(ExploCount(), 1);
}

TEST_F(Flight, TheProximityFuseFiresOncePastTheTarget)
{
    CGliderObject* target = Glider({600.0f, 500.0f, 300.0f});
    CMissileObject* rocket = Make("MIS_FUSE", {590.0f, 500.0f, 300.0f}); // heading at it
    rocket->SetTarget(target);
    rocket->Run();
    EXPECT_TRUE(rocket->m_bActive);                // still closing in
    rocket->SetPosition({610.0f, 500.0f, 300.0f}); // passed it
    rocket->Run();
    EXPECT_FALSE(rocket->m_bActive);
    EXPECT_TRUE(rocket->HasExploded());
    EXPECT_EQ(ExploCount(), 1);
    rocket->Explosion(0);
    EXPECT_EQ(ExploCount(), 1);
}

// A rocket launched along +x past a glider that crosses ahead of it turns
// onto the glider and meets it; the physics steers it by its homing's turn
// inputs (a rocket left unsteered flies on along x and misses by 60).
TEST_F(Flight, ARocketFiredPastAMovingTargetTurnsOntoIt)
{
    Write("missiles.ini", ReadText("missiles.ini") +
                              "[MIS_HOMING]\nTYPE=2\nSPEED=100\nWEIGHT=1\nT=110\nRESISTANCE=3\nROTATE=90\n"
                              "LIFE_TIME=10\nDISTANCE_DETONATION=10\nEXPLO=EXP_SMALL\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    CGliderObject* target = Glider({700.0f, 540.0f, 300.0f});
    CMissileObject* rocket = Make("MIS_HOMING", {500.0f, 500.0f, 300.0f});
    rocket->SetTarget(target);
    float nearest = 1e9f;
    for (int i = 0; i < 100 && rocket->m_bActive; ++i)
    {
        target->SetPosition(target->GetPosition() + CVector{0.0f, 20.0f * Dt(), 0.0f});
        rocket->Run();
        g_ObjectList.StepPhysics(Dt());
        Tick();
        nearest = std::min(nearest, (target->GetPosition() - rocket->GetPosition()).Length());
    }
    EXPECT_LT(nearest, 15.0f);
    EXPECT_GT(rocket->GetPosition().y, 530.0f) << "the rocket flew on along its launch line";
    EXPECT_TRUE(rocket->HasExploded());
}

// At five frames a second, as on a slow machine, the sample's rocket fired
// level over the lake at a glider 250 units off, a little above or below
// it, flies to it and bursts there: its nose swung past the glider's line
// by a whole frame's turn each frame, and the rocket flew the swing's mean
// into the water 10-70 units out. Nor does a rocket whose nose points
// elsewhere than its flight take the water behind its nose for ground it
// crossed.
TEST_F(Flight, AtFiveFramesASecondARocketFlightsLevelToItsTarget)
{
    Write("missiles.ini", ReadText("missiles.ini") +
                              "[MIS_SAMPLE]\nTYPE=2\nSPEED=150\nWEIGHT=2\nT=208\nRESISTANCE=4\nROTATE=0\n"
                              "LIFE_TIME=6\nSTRENGTH=10\nDISTANCE_DETONATION=10\nEXPLO=EXP_SMALL\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    ASSERT_TRUE(OpenSampleMap());
    const CVector lake = SampleSpot(1700.0f, 900.0f);
    const float surface = g_Location.GetHeight(lake, true);
    // Across the lake at 30 degrees: water for 420 units.
    const CVector across{0.8660254f, 0.5f, 0.0f};
    for (int s = -250; s <= 150; s += 10)
        ASSERT_LE(g_Location.GetHeight(lake + across * float(s), true), surface + 0.5f) << s;
    g_ViewCamera.m_vPosition = lake + CVector{0.0f, 0.0f, 100.0f};
    // Five frames a second.
    for (int i = 0; i < CFrameTimer::kStamps + 1; ++i)
    {
        m_now += 200;
        g_FrameTimer.Update();
    }
    const float dt = g_FrameTimer.GetFrameTime();
    ASSERT_NEAR(dt, 0.2f, 1e-4f);
    const CVector level{0.0f, 0.0f, surface - lake.z + 15.0f};
    {
        // Flying level 12 over the water with its nose turned 60 degrees up:
        // the way it came lies level behind it, clear of the water.
        CMissileObject* rocket = Make("MIS_SAMPLE", lake - across * 200.0f + level - CVector{0.0f, 0.0f, 3.0f},
                                      Normalize(across + CVector{0.0f, 0.0f, 1.732f}));
        rocket->m_vVelocity = across * 150.0f;
        rocket->Run();
        EXPECT_FALSE(rocket->HasExploded()) << "burst at the water behind it";
        rocket->m_bAlive = 0;
    }
    for (const float rise : {0.0f, 4.0f, -4.0f})
    {
        SCOPED_TRACE(testing::Message() << "target " << rise << " above the launch");
        CGliderObject* target = Glider(lake + across * 50.0f + level + CVector{0.0f, 0.0f, rise});
        CMissileObject* rocket = Make("MIS_SAMPLE", lake - across * 200.0f + level, across);
        rocket->SetTarget(target);
        float lowest = 1e9f, nearest = 1e9f;
        for (int i = 0; i < 30 && rocket->m_bActive; ++i)
        {
            rocket->Run();
            g_ObjectList.StepPhysics(dt);
            m_now += 200;
            g_FrameTimer.Update();
            lowest = std::min(lowest, rocket->GetPosition().z - surface);
            nearest = std::min(nearest, (target->GetPosition() - rocket->GetPosition()).Length());
        }
        EXPECT_TRUE(rocket->HasExploded());
        EXPECT_LT((rocket->GetPosition() - target->GetPosition()).Length(), 20.0f) << "burst short of it";
        EXPECT_LT(nearest, 15.0f);
        EXPECT_GT(lowest, 5.0f) << "down at the water";
        target->m_bAlive = 0;
        g_ObjectList.DeleteObject(target);
    }
    CloseMap();
    g_Environment.Clear();
}

TEST_F(Flight, AClusterBombSplitsOnlyFallingAndAfterTwoSeconds)
{
    struct Case
    {
        float fallSpeed, lifeLeft;
        bool splits;
    } cases[] = {{-10.0f, 9.0f, false}, {-3.0f, 7.0f, false}, {-10.0f, 7.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifeLeft);
        g_ObjectList.Clear();
        CMissileObject* bomb = Make("MIS_CLUSTER", {500.0f, 500.0f, 300.0f});
        bomb->m_vVelocity = {0.0f, 0.0f, c.fallSpeed};
        bomb->m_fLifeTime = c.lifeLeft + Dt();
        bomb->Run();
        EXPECT_EQ(MissileCount(), c.splits ? 4 + 0 : 1) << "children plus a parent that ends";
        EXPECT_EQ(bomb->m_bActive != 0, !c.splits);
    }
    // A network copy does not split but still ends its flight.
    g_ObjectList.Clear();
    CMissileObject* copy = Make("MIS_CLUSTER", {500.0f, 500.0f, 300.0f});
    copy->m_bNetwork = 1;
    copy->m_vVelocity = {0.0f, 0.0f, -10.0f};
    copy->m_fLifeTime = 7.0f;
    copy->Run();
    EXPECT_FALSE(copy->m_bActive);
    EXPECT_EQ(MissileCount(), 0);
}

// A cluster whose table names no sub-missile splits into nothing (the
// table's default record is no type to make) and still ends in its blast;
// before, it made its count of typeless children, a player's numbered as
// network objects for the peers.
TEST_F(Flight, AClusterWithoutASubMissileMakesNoChildrenButItsBlast)
{
    Write("missiles.ini",
          ReadText("missiles.ini") +
              "[MIS_EMPTY_CLUSTER]\nTYPE=4\nSUBTYPE=3\nNUMSTATE=4\nLIFE_TIME=10\nEXPLO=EXP_SMALL\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    CMissileObject* bomb = Make("MIS_EMPTY_CLUSTER", {500.0f, 500.0f, 300.0f});
    bomb->m_bNetwork = bomb->m_bLocal = 1;
    bomb->m_vVelocity = {0.0f, 0.0f, -10.0f};
    bomb->m_fLifeTime = 7.0f;
    const int netObjects = g_ObjectList.m_NetObjects.GetCount();
    bomb->Run();
    EXPECT_EQ(MissileCount(), 0);
    EXPECT_EQ(g_ObjectList.m_NetObjects.GetCount(), netObjects);
    EXPECT_EQ(ExploCount(), 1);
}

// A missile whose blast the table does not have has not exploded: shot
// down after meeting the water without a water blast, it makes its own.
TEST_F(Flight, AMissingBlastLeavesTheMissileItsOwn)
{
    Write("explo.ini", "[EXP_SMALL]\nDAMAGE=25\nRADIUS=20\n[EXP_DEFAULT]\nDAMAGE=5\n");
    ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    CMissileObject* rocket = Make("MIS_ROCKET", {500.0f, 500.0f, 300.0f}); // strength 10
    rocket->Explosion(2);
    EXPECT_FALSE(rocket->HasExploded());
    EXPECT_EQ(ExploCount(), 0);
    rocket->Damage(10.0f, {}, 1, nullptr, -1, 666);
    EXPECT_TRUE(rocket->HasExploded());
    EXPECT_EQ(ExploCount(), 1);
}

TEST_F(Flight, ADirectHitDamagesTheObjectAndExplodes)
{
    CGliderObject* target = Glider({600.0f, 500.0f, 300.0f});
    target->m_bDamageable = 1;
    CMissileObject* rocket = Make("MIS_ROCKET", {595.0f, 500.0f, 300.0f});
    rocket->m_nWeaponKind = 3;
    EXPECT_TRUE(rocket->SetColissionObject(target, {}, {})); // the collision pass checks its copies again
    EXPECT_TRUE(rocket->HasExploded());
    EXPECT_FALSE(rocket->m_bPhysics);
    EXPECT_TRUE(rocket->m_bMoving) << "still run, to go once its trail has";
    EXPECT_EQ(ExploCount(), 1);
}

TEST_F(Flight, AMissileFarFromTheCameraEndsWithoutExploding)
{
    CMissileObject* far = Make("MIS_ROCKET", {5000.0f, 5000.0f, 300.0f}); // beyond 10 x 256
    far->Run();
    EXPECT_FALSE(far->m_bAlive);
    EXPECT_EQ(ExploCount(), 0);
}

TEST_F(Flight, AMineFindsItsLayerAgainByNameAfterLoading)
{
    auto mech = Fitted();
    std::strcpy(mech->m_szName, "SAPPER");
    CGliderObject* layer = Glider({500.0f, 500.0f, 100.0f});
    layer->m_pMechanoid = mech.get();
    CMissileObject* mine = Mine({505.0f, 500.0f, 100.0f}, nullptr);
    std::strcpy(mine->m_OwnerName, "SAPPER");
    mine->Run();
    EXPECT_EQ(mine->m_pOwner, layer);
    EXPECT_FALSE(mine->m_bDetonating);
}

TEST_F(Flight, KindRulesBounceGrowAndJitter)
{
    Write("missiles.ini", "[MIS_BOUNCE]\nTYPE=4\nSUBTYPE=2\nLIFE_TIME=5\n"
                          "[MIS_GROW]\nTYPE=10\nLIFE_TIME=5\n"
                          "[MIS_JITTER]\nTYPE=6\nSPEED=100\nLIFE_TIME=5\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    // A bouncing bomb moving into flat ground comes back at half the speed
    // and never runs out of life while bouncing.
    CMissileObject* bomb = Make("MIS_BOUNCE", {500.0f, 500.0f, 300.0f});
    bomb->m_vVelocity = {0.0f, 0.0f, -10.0f};
    bomb->Run();
    EXPECT_NEAR(bomb->m_vVelocity.z, 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(bomb->m_fLifeTime, 1.0f);
    // A model charge grows about tenfold a second.
    CMissileObject* grow = Make("MIS_GROW", {500.0f, 500.0f, 300.0f});
    const float r = grow->m_fRadius;
    grow->Run();
    EXPECT_NEAR(grow->m_fRadius, r / std::pow(0.1f, Dt()), 1e-3f);
    // A particle shot's course wanders but keeps its speed.
    CMissileObject* particle = Make("MIS_JITTER", {500.0f, 500.0f, 300.0f});
    for (int i = 0; i < 5; ++i)
        particle->Run();
    EXPECT_NEAR(particle->m_vVelocity.Length(), 100.0f, 1e-2f);
}

// Over the sample location's lake the water surface ends a missile with
// "EXP_WATER" laid flat; over dry ground it makes its own explosion.
TEST_F(Flight, AHitOnTheSampleLakeGivesTheWaterExplosionWithIdentityRotation)
{
    ASSERT_TRUE(OpenSampleMap());
    ASSERT_EQ(g_Location.m_Water.size(), 1u);

    struct SCase
    {
        CVector at;
        const char* explo;
    };
    const CVector lake = SampleSpot(1700.0f, 900.0f);
    const CVector dry = SampleSpot(300.0f, 300.0f);
    for (const SCase& c : {SCase{lake, "EXP_WATER"}, SCase{dry, "EXP_SMALL"}})
    {
        const float surface = g_Location.GetHeight(c.at, true);
        // The settlement lies thousands of units from the map's origin,
        // farther than a missile is run from the camera: the camera looks
        // on from above, as the player's does.
        g_ViewCamera.m_vPosition = CVector{c.at.x, c.at.y, surface + 100.0f};
        if (c.at.x == lake.x)
        {
            ASSERT_GT(surface, g_Location.GetHeight(c.at, false) + 1.0f);
        }
        CMissileObject* m =
            Make("MIS_FUSE", CVector{c.at.x, c.at.y, surface - 0.5f}, Normalize(CVector{1.0f, 0.0f, -1.0f}));
        const int before = ExploCount();
        m->Run();
        EXPECT_FALSE(m->m_bActive) << c.explo;
        ASSERT_EQ(ExploCount(), before + 1) << c.explo;
        CExploObject* explo = nullptr;
        for (CMMObject* o : g_ObjectList.m_Objects)
            if (o->m_nType == OBJ_EXPLOSION && o->m_bAlive) explo = static_cast<CExploObject*>(o);
        ASSERT_NE(explo, nullptr);
        EXPECT_EQ(explo->GetDesc(), g_ExploManager.Param(g_ExploManager.FindName(c.explo))) << c.explo;
        EXPECT_NEAR(explo->GetPosition().z, surface, 1.0f) << c.explo;
        if (c.at.x == lake.x)
        {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_FLOAT_EQ(explo->m_Frame.m_Matrix.m[i][j], i == j ? 1.0f : 0.0f);
        }
        explo->m_bAlive = 0;
    }
    CloseMap();
    g_Environment.Clear();
}

// A stopped missile with a tail stays until the tail's particles have gone.
TEST_F(Flight, AStoppedMissileWaitsForItsTailsParticles)
{
    CComplexObject object;
    SObjectPart part;
    part.m_Record.type = 4;
    part.m_pParticles = std::make_unique<CParticleViewer>();
    SEmitterParams params = SEmitterParams::Defaults();
    params.maxParticles = 50;
    params.rate = 100.0f;
    params.lifetime = 0.5f;
    part.m_pParticles->Init(params);
    object.m_Parts.push_back(std::move(part));

    // A rocket: a plasma clot's extent is the way it flew, whatever its tail.
    CMissileObject* m = Make("MIS_ROCKET", {500.0f, 500.0f, 5000.0f});
    m->m_Tail.Init(-1, &object);
    m->m_bHasTail = 1;
    ASSERT_TRUE(m->m_Tail.HasParticles());
    RunFrames(m, 4); // the tail emits while the missile flies
    ASSERT_TRUE(m->m_bAlive);
    // The trail's bounds are the missile's part sphere, for the visibility pass.
    ASSERT_EQ(m->m_nPartSpheres, 1);
    EXPECT_EQ(m->m_PartSpheres[0].m_bUsed, 1);
    EXPECT_GT(m->m_PartSpheres[0].m_fRadius, 0.0f);
    m->m_bActive = 0;
    int frames = 0;
    while (m->m_bAlive && frames < 100)
    {
        m->Run();
        Tick();
        ++frames;
    }
    EXPECT_FALSE(m->m_bAlive);
    EXPECT_GT(frames, 1); // not at once: the particles lived on
}

// The smoke of a fight clears: a rocket that has ended, a particle shot
// with its puffs and a splinter come to rest are still run by the object
// list (not only by a test calling their step), so their trails age and
// they go after their life; before, an ended missile or a resting splinter
// was no longer run, and its smoke hung in the air for the rest of the game.
TEST_F(Flight, TheSmokeOfEndedMissilesAndRestingSplintersIsGoneAfterItsLife)
{
    CComplexObject trail;
    SObjectPart part;
    part.m_Record.type = 4;
    part.m_pParticles = std::make_unique<CParticleViewer>();
    SEmitterParams params = SEmitterParams::Defaults();
    params.maxParticles = 50;
    params.rate = 100.0f;
    params.lifetime = 0.5f;
    part.m_pParticles->Init(params);
    trail.m_Parts.push_back(std::move(part));
    const auto withTrail = [&](CModelInstance& tail, std::uint8_t& has)
    {
        tail.Init(-1, &trail);
        has = 1;
        ASSERT_TRUE(tail.HasParticles());
    };
    // The list runs what is within the view of the camera.
    const CVector near = g_ViewCamera.m_vPosition + CVector{200.0f, 0.0f, 0.0f};
    const auto frames = [&](float seconds)
    {
        for (int i = 0; i < int(seconds / Dt()); ++i)
        {
            g_ObjectList.Run();
            g_ObjectList.Pack(true);
            Tick();
        }
    };

    CMissileObject* rocket = Make("MIS_ROCKET", near + CVector{0.0f, 0.0f, 500.0f});
    withTrail(rocket->m_Tail, rocket->m_bHasTail);
    rocket->m_fLifeTime = 0.2f; // ends in the air with its explosion
    CMissileObject* shot = Make("MIS_PARTICLE", near + CVector{0.0f, 50.0f, 500.0f});
    ASSERT_EQ(shot->GetKind(), 6);
    auto* splinter = new CSplinterObject;
    CMatrix at(1.0f);
    at.SetTranslation(near + CVector{0.0f, -50.0f, 0.0f});
    splinter->Init(at, STypeKey(-1), 0, nullptr);
    withTrail(splinter->m_Tail, splinter->m_bHasTail);
    g_ObjectList.AddObject(splinter);
    // A thing dropped with a splinter lies where it was laid; the splinter
    // sinks alone.
    auto* thing = new CMMObject;
    thing->m_fRadius = 2.0f;
    g_ObjectList.AddObject(thing);
    auto* carrier = new CSplinterObject;
    at.SetTranslation(near + CVector{30.0f, -50.0f, 0.0f});
    carrier->Init(at, STypeKey(-1), CSplinterObject::kTrailCarry, thing);
    g_ObjectList.AddObject(carrier);

    frames(1.0f);
    const float laid = thing->GetPosition().z;
    ASSERT_EQ(Count(OBJ_MISSILE), 1) << "the rocket ended, its trail faded and it went";
    shot->m_fLifeTime = 0.0f; // the particle shot ends, and its puffs with it
    frames(3.0f);
    EXPECT_EQ(Count(OBJ_MISSILE), 0) << "the particle shot stayed with its puffs";
    EXPECT_EQ(Count(OBJ_SPLINTER), 2) << "a splinter lies for its ten seconds";
    EXPECT_EQ(thing->GetPosition().z, laid);
    frames(8.0f);
    EXPECT_EQ(Count(OBJ_SPLINTER), 1) << "the splinter at rest was not run to its end";
    EXPECT_EQ(thing->GetPosition().z, laid);
    EXPECT_EQ(Count(OBJ_EXPLOSION), 0);
}

// A launch's time offset steps the missile through the physics as a frame
// does: its drag slows it, not only its speed carries it on.
TEST_F(Flight, ALaunchOffsetIsAStepOfThePhysics)
{
    Write("missiles.ini", ReadText("missiles.ini") +
                              "[MIS_DRAGGED]\nTYPE=2\nSPEED=100\nWEIGHT=1\nT=110\nRESISTANCE=3\nROTATE=90\n"
                              "LIFE_TIME=10\nDISTANCE_DETONATION=10\nEXPLO=EXP_SMALL\n");
    ASSERT_TRUE(g_MissileManager.Init(unit_sections::kMissiles));
    ASSERT_NE(g_pPhysics, nullptr);
    CMissileObject* advanced = Make("MIS_DRAGGED", {500.0f, 500.0f, 300.0f});
    CMissileObject* stepped = Make("MIS_DRAGGED", {500.0f, 500.0f, 300.0f});
    const CVector launched = advanced->m_vVelocity;
    advanced->Advance(0.05f);
    g_pPhysics->PreMove(stepped, 0.05f);
    g_pPhysics->Move(stepped, 0.05f);
    EXPECT_NE(advanced->m_vVelocity.x, launched.x) << "the drag took nothing";
    EXPECT_FLOAT_EQ(advanced->m_vVelocity.x, stepped->m_vVelocity.x);
    EXPECT_FLOAT_EQ(advanced->GetPosition().x, stepped->GetPosition().x);
    EXPECT_FLOAT_EQ(advanced->GetPosition().z, stepped->GetPosition().z);
}

// The impact point is where the ray back along the path meets the object;
// a ray that misses it (-1) puts the missile one unit behind the ray's
// start.
TEST_F(Flight, AnImpactRayThatMissesPutsTheBlastAUnitBehindItsStart)
{
    CGliderObject* aside = Glider({600.0f, 700.0f, 300.0f});
    aside->m_bDamageable = 1;
    CMissileObject* rocket = Make("MIS_ROCKET", {595.0f, 500.0f, 300.0f});
    const CVector v = rocket->m_vVelocity;
    ASSERT_GT(v.Length(), 0.0f);
    const CVector expected =
        rocket->GetPosition() - v * (2.0f * g_FrameTimer.GetFrameTime()) - v * (1.0f / v.Length());
    rocket->SetColissionObject(aside, {}, {});
    EXPECT_NEAR(rocket->GetPosition().x, expected.x, 1e-3f);
    EXPECT_NEAR(rocket->GetPosition().y, expected.y, 1e-3f);
    EXPECT_NEAR(rocket->GetPosition().z, expected.z, 1e-3f);
}

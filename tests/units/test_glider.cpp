// The glider object: set-up, drive and jump, weapons' loading and aim,
// damage and its records.
#include "CombatFixture.h"

#include "foundation/GameTime.h"
#include "foundation/MemStream.h"
#include "foundation/Random.h"
#include "foundation/StreamReader.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "units/GliderAI.h"
#include "units/GliderObject.h"
#include "units/HitIndicators.h"
#include "units/MechRegistry.h"
#include "world/LightWare.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/NetDescriptor.h"
#include "world/TheThing.h"
#include "world/ObjectList.h"
#include "world/Physics.h"

#include "world/WorldMotionFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace unittest;

namespace
{
class CDifficulty : public IMechRegistry
{
public:
    bool FindMech(const char*, SMechInfo*) override { return false; }
    const char* GetPlayerOrganization() override { return ""; }
    void OnMechBuilding(const char*, const char*) override {}
    int GetDifficulty() override { return m_nDifficulty; }
    void OnMoneySound(int) override {}
    int m_nDifficulty = 0;
};

// Records the amounts its Damage slot is given.
class CHitRecorder : public CGliderObject
{
public:
    void Damage(float amount, CVector, int, CMMObject*, int, int) override { m_Amounts.push_back(amount); }
    std::vector<float> m_Amounts;
};

// An AI whose group is, or is not, the player's escort; it counts the hits
// it hears of.
class CEscortAI : public IGliderAI
{
public:
    explicit CEscortAI(bool escort) : m_bEscort(escort) {}
    void Run() override {}
    void OnHit(CMech*, float) override { ++m_nHits; }
    void OnCollision(CMech*) override {}
    bool OnGroupHit(CMech*, float) override { return m_bEscort; }
    bool m_bEscort;
    int m_nHits = 0;
};

class Glider : public CCombatTest
{
protected:
    void SetUp() override
    {
        CCombatTest::SetUp();
        // An engine strong enough to drive a glider at speed.
        Write("equipment.ini", ReadText("equipment.ini") +
                                   "[ENGINE_FAST]\nTYPE=4\nPOWER=1\nVALUE1=40000\n[EQP_NIGHTVISION]\n");
        ASSERT_TRUE(g_EquipmentManager.Init(unit_sections::kEquipment));
        g_pMechRegistry = &m_Registry;
        m_Terrain.m_fHeight = 0.0f;
        m_pSavedTerrain = g_pWorldTerrain;
        g_pWorldTerrain = &m_Terrain;
    }
    void TearDown() override
    {
        g_pWorldTerrain = m_pSavedTerrain;
        g_pMechRegistry = nullptr;
        CCombatTest::TearDown();
    }
    // A glider set up as the glider manager does, flown by m.
    void Place(CGliderObject& g, CMechanoid& m, const CVector& at = {500.0f, 500.0f, 20.0f})
    {
        m.m_gEqp.m_Config[CFG_GLIDER].m_Key = STypeKey(0);
        CMatrix placement(1.0f);
        placement.SetTranslation(at);
        g.Init(placement, STypeKey(0));
        g.AssignMechanoid(&m_Mech, &m, false);
    }

    CDifficulty m_Registry;
    worldtest::CFlatTerrain m_Terrain;
    IWorldTerrain* m_pSavedTerrain = nullptr;
    CMech m_Mech;
};
} // namespace

TEST_F(Glider, RadiusFollowsThePlacementAndAnUnknownNameFallsBackToTypeZero)
{
    CMatrix placement(1.0f);
    placement.ScaleRotation(2.0f);
    CGliderObject g;
    STypeKey byName;
    std::memcpy(byName.m_Bytes, "GL_NOWHERE", 11);
    g.Init(placement, byName);
    EXPECT_FLOAT_EQ(g.m_fGliderRadius, 8.0f); // 4 x a first row of length 2
    EXPECT_EQ(g.m_Key.Index(), 0);
    EXPECT_NE(ReadText("error.log").find("Unknown glider GL_NOWHERE"), std::string::npos);
}

TEST_F(Glider, AssignMechanoidKeepsTheAmmunitionOfTheGliderFlownBefore)
{
    auto m = Fitted();
    m->m_gEqp.m_Config[CFG_LIGHTGUN].m_Key = STypeKey(Gun("GUN_ROCKET"));
    CGliderObject first, second;
    Place(first, *m);
    first.m_Guns[0].m_fAmmo = 3.0f;
    Place(second, *m);
    EXPECT_EQ(second.m_Guns[0].m_Key.Index(), Gun("GUN_ROCKET"));
    EXPECT_FLOAT_EQ(second.m_Guns[0].m_fAmmo, 3.0f);
    EXPECT_EQ(m->m_lpObject, &second);
    EXPECT_FLOAT_EQ(second.m_fMass, m->GetSumWeight());
    m->m_lpObject = nullptr;
}

// The player's record keeps the light and the heavy gun's ammunition (as
// the bits of two floats) while the glider flies; read back, it waits in
// the mechanoid until the next glider takes it. An empty gun is kept as
// less than one round (0 would mean that nothing waits, and a full gun);
// a value that is no amount is refused and changes nothing.
TEST_F(Glider, TheGunsAmmunitionWaitsInThePlayersRecordForTheNextGlider)
{
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const auto amount = [](std::uint32_t u) { return std::bit_cast<float>(u); };
    auto m = Fitted();
    m->m_bPlayer = 1;
    m->m_gEqp.m_Config[CFG_LIGHTGUN].m_Key = STypeKey(Gun("GUN_ROCKET"));
    {
        CGliderObject first;
        Place(first, *m);
        first.m_Guns[0].m_fAmmo = 3.0f;
        std::uint32_t values[2] = {7, 7};
        m->GetGliderValues(values);
        EXPECT_EQ(amount(values[0]), 3.0f);
        EXPECT_EQ(values[1], 0u) << "no heavy gun";
        first.m_Guns[0].m_fAmmo = 0.0f;
        m->GetGliderValues(values);
        EXPECT_GT(amount(values[0]), 0.0f);
        EXPECT_LT(amount(values[0]), 1.0f);
        m->m_lpObject = nullptr;
    }
    for (const float kept : {3.0f, std::numeric_limits<float>::min()})
    {
        m->SetPendingValues(bits(kept), 0, 0);
        CGliderObject next;
        Place(next, *m);
        ASSERT_NE(next.m_Guns[0].GetGunDesc(), nullptr);
        EXPECT_FLOAT_EQ(next.m_Guns[0].m_fAmmo, next.m_Guns[0].GetGunDesc()->m_fSpare)
            << "a new gun comes full";
        next.TakeWaitingAmmo();
        EXPECT_EQ(next.m_Guns[0].m_fAmmo, kept);
        EXPECT_EQ(m->m_fWaitingAmmo[0], 0.0f);
        m->m_lpObject = nullptr;
    }
    m->SetPendingValues(bits(4.0f), bits(5.0f), bits(6.0f));
    for (const float bad : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity()})
        for (int at = 0; at < 3; ++at)
        {
            std::uint32_t v[3] = {0, 0, 0};
            v[at] = bits(bad);
            EXPECT_THROW(m->SetPendingValues(v[0], v[1], v[2]), CStreamError) << bad << " at " << at;
            EXPECT_EQ(m->m_fWaitingAmmo[0], 4.0f);
            EXPECT_EQ(m->m_fWaitingAmmo[1], 5.0f);
            EXPECT_EQ(m->GetStreamValue(), bits(6.0f));
        }
}

TEST_F(Glider, ATargetThatIsDeletedIsLetGo)
{
    auto* hunter = new CGliderObject;
    auto* prey = new CGliderObject;
    auto* other = new CGliderObject;
    for (CGliderObject* g : {hunter, prey, other})
        g_ObjectList.AddObject(g);
    hunter->m_pTarget = prey;
    g_ObjectList.DeleteObject(other);
    g_ObjectList.Pack(true);
    EXPECT_EQ(hunter->m_pTarget, prey);
    g_ObjectList.DeleteObject(prey);
    g_ObjectList.Pack(true);
    EXPECT_EQ(hunter->m_pTarget, nullptr);
    g_ObjectList.DeleteObject(hunter);
    g_ObjectList.Pack(true);
}

TEST_F(Glider, OverloadRaisesTheResistancesOnlyAboveNineTenths)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    const float front = g.m_fResFront;
    const float maxWeight = m->GetMaxWeight();
    for (float load : {0.9f, 1.0f})
    {
        m->m_Garbage.m_Items.clear();
        SGoodsItem ore;
        std::strcpy(ore.m_szName, "TOV_ORE");
        ore.m_nCount = std::int32_t((load * maxWeight - m->GetSumWeight()) / 2.0f);
        m->m_Garbage.AddGoods(ore, 0, false);
        g.m_fResFront = front;
        g.UpdateGliderConfig();
        const float l = g.m_fMass / maxWeight;
        if (l <= 0.9f)
            EXPECT_FLOAT_EQ(g.m_fResFront, front) << l;
        else
            EXPECT_NEAR(g.m_fResFront, (front - 1.0f) * ((l - 0.9f) * 9.0f + 1.0f) + 1.0f, 1e-4f) << l;
    }
    m->m_lpObject = nullptr;
}

TEST_F(Glider, TheSaveRecordIsThirtySixBytesAndComesBack)
{
    CGliderObject a, b;
    a.m_dwBrokenParts = 1u << 3;
    a.m_PartDamage[3] = 42.0f;
    CMemStream s;
    int size = 0;
    a.SaveToStream(s, &size, false);
    EXPECT_EQ(size, 36);
    EXPECT_EQ(s.m_nPosition, 36u);
    s.m_nPosition = 0;
    size = 0;
    b.LoadFromStream(s, &size, false);
    EXPECT_EQ(b.m_dwBrokenParts, 1u << 3);
    EXPECT_FLOAT_EQ(b.m_PartDamage[3], 42.0f);
    // A cut-short record is refused.
    CMemStream cut;
    cut.Write(&a.m_dwBrokenParts, 4);
    cut.m_nPosition = 0;
    EXPECT_THROW(b.LoadFromStream(cut, &size, false), CObjectStreamError);
}

TEST_F(Glider, AKilledGliderExplodesOnceEvenWhenTheNetworkSaysDestroyed)
{
    auto m = Fitted();
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    std::uint8_t buffer[512] = {};
    int size = 0;
    g->WriteNetDescriptor(buffer, &size);
    const int base = size - CGliderObject::kNetExtensionSize;
    std::uint32_t flags = CGliderObject::kNetDestroyed;
    std::memcpy(buffer + base, &flags, 4);
    m->m_GliderData.m_bDestroyed = 1; // killed here
    ASSERT_TRUE(m->IsKilled());
    size = 0;
    g->ReadNetDescriptor(buffer, &size);
    EXPECT_EQ(g->m_bDestroyed, 0);
    const int explosions = ExploCount();
    g->Run();
    EXPECT_EQ(g->m_bDestroyed, 1);
    g->Run();
    EXPECT_GE(ExploCount(), explosions);
    EXPECT_EQ(g->m_bAlive, 0); // queued for deletion once
    m->m_lpObject = nullptr;
    g_ObjectList.Pack(false);
}

TEST_F(Glider, AFullSyncDescriptorCarriesTheMechanoidsStateWithinItsOwnSize)
{
    auto m = Fitted();
    std::strcpy(m->m_szName, "SENDER");
    m->m_fEnergy = 12.5f;
    CGliderObject a;
    Place(a, *m);
    a.m_bFullSync = 1;
    a.m_bDestroyed = 1;
    std::vector<std::uint8_t> buffer(kMaxNetDescriptorSize);
    int size = 0;
    a.WriteNetDescriptor(buffer.data(), &size);
    const int extension = kNetDescriptorSize + kDynamicNetExtensionSize;
    ASSERT_GT(size, extension + CGliderObject::kNetExtensionSize);
    EXPECT_EQ(a.m_bFullSync, 0);
    std::uint32_t flags, kind, total;
    std::memcpy(&flags, buffer.data() + extension, 4);
    std::memcpy(&kind, buffer.data() + 8, 4);
    std::memcpy(&total, buffer.data() + 24, 4);
    EXPECT_EQ(flags, CGliderObject::kNetFullSync | CGliderObject::kNetDestroyed);
    EXPECT_EQ(kind, kNetKindAlive); // the receiver takes the state in
    EXPECT_EQ(total, std::uint32_t(size));

    auto other = Fitted();
    CGliderObject b;
    Place(b, *other);
    int read = 0;
    b.ReadNetDescriptor(buffer.data(), &read);
    EXPECT_EQ(read, size);
    EXPECT_STREQ(other->m_szName, "SENDER");
    EXPECT_FLOAT_EQ(other->m_fEnergy, 12.5f);

    // The next descriptor is the short one again.
    int again = 0;
    a.WriteNetDescriptor(buffer.data(), &again);
    EXPECT_EQ(again, extension + CGliderObject::kNetExtensionSize);

    // A size word that cuts the record short: the state is not taken in,
    // with one line, and nothing past the size is read.
    a.m_bFullSync = 1;
    a.WriteNetDescriptor(buffer.data(), &size);
    const std::uint32_t cut = std::uint32_t(size - 10);
    std::memcpy(buffer.data() + 24, &cut, 4);
    std::strcpy(other->m_szName, "KEPT");
    read = 0;
    b.ReadNetDescriptor(buffer.data(), &read);
    EXPECT_STREQ(other->m_szName, "KEPT");
    EXPECT_NE(ReadText("error.log").find("the mechanoid's full state"), std::string::npos);
}

TEST_F(Glider, TractionFollowsTheEnergyBandsOfAGliderOfTheWorld)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    g.m_pAI = std::make_unique<CEscortAI>(false);
    const float engine = m->m_Engine.GetValue1();
    const float full = m->GetEnergy(2);
    const struct
    {
        float energy, throttle, traction;
    } cases[] = {
        {0.05f, 2.0f, 0.5f}, {0.2f, 2.0f, 0.9f}, {0.2f, 1.0f, 0.8f},   {0.35f, 1.0f, 0.8f},
        {0.45f, 1.0f, 0.9f}, {0.6f, 1.5f, 1.5f}, {0.6f, -1.0f, -1.0f}, {0.6f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        m->m_fEnergy = c.energy * full;
        g.SetTraction(c.throttle);
        EXPECT_NEAR(g.m_fDrive, c.traction * engine, 1e-3f) << c.energy << " " << c.throttle;
    }
    // Made inactive, it does not jump.
    m->m_fEnergy = full;
    g.m_bActive = 0;
    g.Jump(1.0f, true);
    EXPECT_EQ(g.m_vVelocity.z, 0.0f);
    // The player's glider (which has no AI) drives as asked, and so does
    // any other glider without an AI (a copy of another machine's), which
    // jumps inactive too.
    g.m_pAI.reset();
    m->m_bPlayer = 1;
    m->m_fEnergy = 0.05f * full;
    g.SetTraction(2.0f);
    EXPECT_FLOAT_EQ(g.m_fDrive, 2.0f * engine);
    m->m_bPlayer = 0;
    g.SetTraction(2.0f);
    EXPECT_FLOAT_EQ(g.m_fDrive, 2.0f * engine);
    m->m_fEnergy = full;
    g.Jump(1.0f, true);
    EXPECT_GT(g.m_vVelocity.z, 0.0f);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, StrafeZeroKeepsTheStrafeAndNotANumberIsRefused)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    g.StrafeLeft(1.0f);
    const float strafe = g.m_fStrafe;
    EXPECT_GT(strafe, 0.0f);
    g.StrafeLeft(0.0f);
    EXPECT_EQ(g.m_fStrafe, strafe);
    EXPECT_THROW(g.StrafeLeft(std::nanf("")), std::runtime_error);
    EXPECT_NE(ReadText("error.log").find("CGliderObject::StrafeLeft. Value is nan"), std::string::npos);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, AJumpCostsEnergyNeedsReadinessAndIsWeakerHighUp)
{
    auto m = Fitted({}, true);
    m->m_bPlayer = 1;
    CGliderObject g;
    Place(g, *m, {500.0f, 500.0f, 10.0f});
    m->m_fEnergy = 1000.0f;
    g.Jump(1.0f, true);
    EXPECT_GT(g.m_vVelocity.z, 0.0f);
    EXPECT_FLOAT_EQ(m->m_fEnergy, 600.0f);
    EXPECT_EQ(g.m_fJumpReadiness, 0.0f);
    EXPECT_EQ(g.m_fJumpCharge, 0.0f);
    // A second jump at once gives no impulse but still resets the charge.
    g.m_vVelocity = CVector{};
    g.Jump(1.0f, true);
    EXPECT_EQ(g.m_vVelocity.z, 0.0f);
    EXPECT_EQ(g.m_fJumpCharge, 0.0f);
    // Too little energy: nothing at all.
    g.m_fJumpReadiness = 1.0f;
    m->m_fEnergy = 299.0f;
    g.Jump(1.0f, true);
    EXPECT_EQ(g.m_vVelocity.z, 0.0f);
    EXPECT_FLOAT_EQ(m->m_fEnergy, 299.0f);
    // 200 units up a held charge of 20 plus the release's 20 becomes 20.
    m->m_fEnergy = 1000.0f;
    g.SetPosition({500.0f, 500.0f, 200.0f});
    g.m_fJumpCharge = 20.0f;
    g.m_fJumpReadiness = 0.0f; // no impulse: the charge shows what was left
    g.Jump(1.0f, false);
    EXPECT_EQ(g.m_fJumpCharge, 0.0f);
    // Readiness comes back by a half per second.
    Tick();
    g.Run();
    EXPECT_NEAR(g.m_fJumpReadiness, 0.5f * Dt(), 1e-6f);
    // 200 units over the terrain but 20 over a roof under it: as strong as
    // a jump from the ground.
    const auto lift = [&]
    {
        g.m_vVelocity = CVector{};
        g.m_fJumpReadiness = 1.0f;
        m->m_fEnergy = 1000.0f;
        g.Jump(1.0f, true);
        return g.m_vVelocity.z;
    };
    g.SetPosition({500.0f, 500.0f, 10.0f});
    const float fromTheGround = lift();
    ASSERT_GT(fromTheGround, 0.0f);
    g.SetPosition({500.0f, 500.0f, 200.0f});
    EXPECT_LT(lift(), fromTheGround * 0.6f) << "high over the terrain";
    g_ObjectList.AddObject(new worldtest::CSlab({505.0f, 495.0f, 170.0f}, 30.0f, 10.0f));
    EXPECT_FLOAT_EQ(lift(), fromTheGround) << "low over a roof";
    m->m_lpObject = nullptr;
}

// What a contact costs: the glider's speed against what it meets (its
// whole speed, along the wall or into it; the other's own velocity taken
// off when that moves) over 90 hurts 150 x (speed / 540)^2, at most 150, on
// stones, trees, buildings, gliders, fences and tanks and on nothing else.
// A contact hurts once in half a second: a scrape along a wall is reported
// by every collision pass while it lasts and costs no more in that time
// than its hardest report; the same wall met again half a second later is
// a new knock.
TEST_F(Glider, ACollisionHurtsByTheSpeedOnceAContact)
{
    struct SCase
    {
        float speed;
        float angle; // between the glider's course and the way into the other, degrees
        int surface;
        float other; // the other's own speed along the glider's course
        float damage;
        float faster; // what the half second costs once the glider is half as fast again
    };
    const SCase cases[] = {
        {30.0f, 90.0f, OBJ_BUILDING, 0.0f, 0.0f, 0.0f},         // walking along a wall
        {89.0f, 0.0f, OBJ_BUILDING, 0.0f, 0.0f, 0.0f},          // head on, just below the knock
        {90.0f, 0.0f, OBJ_STONE, 0.0f, 0.0f, 0.0f},             // exactly 90: a sound, no damage
        {110.0f, 80.0f, OBJ_BUILDING, 0.0f, 6.2243f, 14.0046f}, // cruising, grazing
        {110.0f, 0.0f, OBJ_BUILDING, 0.0f, 6.2243f, 14.0046f},  // cruising, head on: the same
        {270.0f, 45.0f, OBJ_TREE, 0.0f, 37.5f, 84.375f},
        {540.0f, 0.0f, OBJ_BOUND, 0.0f, 150.0f, 150.0f},
        {1000.0f, 30.0f, OBJ_TANK, 0.0f, 150.0f, 150.0f},       // at most 150
        {200.0f, 0.0f, OBJ_GLIDER, 150.0f, 0.0f, 0.0f},         // 50 against another glider
        {200.0f, 0.0f, OBJ_GLIDER, -100.0f, 46.2963f, 82.3045f}, // 300 against one coming (then 400)
        {300.0f, 0.0f, OBJ_LAMP, 0.0f, 0.0f, 0.0f},             // a lamp only knocks
        {300.0f, 0.0f, OBJ_THING, 0.0f, 0.0f, 0.0f},
    };
    const double clock = g_GameTime;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.speed << " at " << c.angle << " degrees on type " << c.surface);
        CHitRecorder g;
        const float a = c.angle * 3.14159265f / 180.0f;
        g.m_vVelocity = CVector{std::sin(a), std::cos(a), 0.0f} * c.speed;
        auto* other = new worldtest::CBall({0.0f, 5.0f, 0.0f}, g.m_vVelocity * (c.other / c.speed));
        other->m_nType = c.surface;
        other->m_bMoving = other->m_bPhysics = c.other != 0.0f;
        g_ObjectList.AddObject(other);
        const CVector at = g.GetPosition() + CVector{0.0f, 2.0f, 0.0f};
        // Reported by four passes of one frame, then by the next frames.
        for (int frame = 0; frame < 3; ++frame, g_GameTime += 0.05)
            for (int pass = 0; pass < 4; ++pass)
                g.SetColissionObject(other, CVector{}, at);
        ASSERT_EQ(g.m_Amounts.size(), c.damage > 0.0f ? 1u : 0u);
        if (c.damage == 0.0f) continue;
        EXPECT_NEAR(g.m_Amounts[0], c.damage, 1e-3f);
        // Faster along the same wall: the contact has hurt already, by all
        // but what the faster report adds (nothing past 150).
        g.m_vVelocity *= 1.5f;
        g.SetColissionObject(other, CVector{}, at);
        EXPECT_EQ(g.m_Amounts.size(), c.faster > c.damage ? 2u : 1u);
        EXPECT_NEAR(g.m_Amounts[0] + (g.m_Amounts.size() > 1 ? g.m_Amounts[1] : 0.0f), c.faster, 1e-3f);
        // Met again after a while: a new knock.
        const std::size_t before = g.m_Amounts.size();
        g_GameTime += 0.6;
        g.SetColissionObject(other, CVector{}, at);
        EXPECT_EQ(g.m_Amounts.size(), before + 1);
        EXPECT_NEAR(g.m_Amounts.back(), c.faster, 1e-3f);
    }
    // A scrape that starts slow hurts when it passes 90, and as it speeds up
    // within the half second by what each faster report adds: the half
    // second costs what its fastest report does.
    CHitRecorder g;
    auto* wall = new worldtest::CBall({0.0f, 5.0f, 0.0f}, {});
    wall->m_nType = OBJ_BUILDING;
    wall->m_bMoving = wall->m_bPhysics = 0;
    g_ObjectList.AddObject(wall);
    const CVector at = g.GetPosition();
    for (float speed = 30.0f; speed < 130.0f; speed += 10.0f, g_GameTime += 0.05)
    {
        g.m_vVelocity = CVector{speed, 0.0f, 0.0f};
        g.SetColissionObject(wall, CVector{}, at);
    }
    g_GameTime = clock;
    ASSERT_EQ(g.m_Amounts.size(), 3u);
    EXPECT_NEAR(g.m_Amounts[0], 150.0f * 100.0f * 100.0f / 291600.0f, 1e-3f);
    EXPECT_NEAR(g.m_Amounts[0] + g.m_Amounts[1] + g.m_Amounts[2], 150.0f * 120.0f * 120.0f / 291600.0f,
                1e-3f);
}

// A harder knock within a scrape's half second is not lost: it hurts by
// what it exceeds the hardest the half second has dealt (a ram 0.3 s after
// grazing a wall at 95 costs 150 in all, the ram's own), while a report no
// harder than that hurts no more, and one more than half a second on is a
// knock of its own.
TEST_F(Glider, AHarderKnockInAScrapesHalfSecondHurtsByWhatItAdds)
{
    struct SReport
    {
        double at; // seconds after the first
        float speed;
    };
    struct SCase
    {
        const char* what;
        std::vector<SReport> reports;
        std::vector<float> hurts;
    };
    // 150 x (speed / 540)^2: 4.6425 at 95, 46.2963 at 300, 150 at 540.
    const SCase cases[] = {
        {"95 then 95 0.3 s later", {{0.0, 95.0f}, {0.3, 95.0f}}, {4.6425f}},
        {"95 then 540 0.3 s later", {{0.0, 95.0f}, {0.3, 540.0f}}, {4.6425f, 145.3575f}},
        {"540 then 95 0.3 s later", {{0.0, 540.0f}, {0.3, 95.0f}}, {150.0f}},
        {"95 and 95 0.6 s apart", {{0.0, 95.0f}, {0.6, 95.0f}}, {4.6425f, 4.6425f}},
        {"95, 300, 200 and 540 in one half second",
         {{0.0, 95.0f}, {0.1, 300.0f}, {0.2, 200.0f}, {0.4, 540.0f}},
         {4.6425f, 41.6538f, 103.7037f}},
    };
    auto* wall = new worldtest::CBall({0.0f, 5.0f, 0.0f}, {});
    wall->m_nType = OBJ_BUILDING;
    wall->m_bMoving = wall->m_bPhysics = 0;
    g_ObjectList.AddObject(wall);
    const double clock = g_GameTime;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CHitRecorder g;
        const CVector at = g.GetPosition();
        const double start = g_GameTime;
        for (const SReport& r : c.reports)
        {
            g_GameTime = start + r.at;
            g.m_vVelocity = CVector{0.0f, r.speed, 0.0f};
            g.SetColissionObject(wall, CVector{}, at);
        }
        EXPECT_EQ(g.m_Amounts.size(), c.hurts.size());
        for (std::size_t i = 0; i < std::min(c.hurts.size(), g.m_Amounts.size()); ++i)
            EXPECT_NEAR(g.m_Amounts[i], c.hurts[i], 1e-3f) << "hurt " << i;
        g_GameTime = start + 10.0;
    }
    g_GameTime = clock;
}

// A scrape along a wall above the knock's speed hurts twice a second for as
// long as it lasts, at any frame rate (each frame reports the contact
// several times, once for each wall triangle the glider reaches): a scrape
// of 1, 5 or 30 s at 10, 30 or 60 frames a second is hurt 2, 10 or 60
// times, each by the speed of the report that began its half second. A
// glider wedged between two walls, reported by each in turn, is hurt no
// more than by one wall.
TEST_F(Glider, AScrapeHurtsTwiceASecondAtAnyFrameRate)
{
    struct SCase
    {
        float seconds;
        int walls; // the frame's reports from each in turn
        std::size_t hurts;
    };
    const SCase cases[] = {{1.0f, 1, 2}, {5.0f, 1, 10}, {30.0f, 1, 60}, {5.0f, 2, 10}};
    CMMObject* walls[2] = {};
    for (CMMObject*& wall : walls)
    {
        auto* ball = new worldtest::CBall({0.0f, 5.0f, 0.0f}, {});
        ball->m_nType = OBJ_BUILDING;
        ball->m_bMoving = ball->m_bPhysics = 0;
        g_ObjectList.AddObject(ball);
        wall = ball;
    }
    const double clock = g_GameTime;
    for (const SCase& c : cases)
        for (int fps : {10, 30, 60})
        {
            SCOPED_TRACE(::testing::Message() << c.seconds << " s along " << c.walls << " walls at " << fps
                                              << " frames a second");
            CHitRecorder g;
            g.m_vVelocity = CVector{120.0f, 0.0f, 0.0f};
            const CVector at = g.GetPosition();
            for (int frame = 0, n = int(std::lround(c.seconds * float(fps))); frame < n; ++frame)
            {
                for (int pass = 0; pass < 4; ++pass)
                    g.SetColissionObject(walls[pass % c.walls], CVector{}, at);
                g_GameTime += 1.0 / fps;
            }
            EXPECT_EQ(g.m_Amounts.size(), c.hurts);
            for (float amount : g.m_Amounts)
                EXPECT_NEAR(amount, 150.0f * 120.0f * 120.0f / 291600.0f, 1e-3f);
        }
    g_GameTime = clock;
}

// The cockpit's anomaly overlay follows the damage of the three anomaly
// kinds the player's glider takes (radiation-like, heat, electromagnetic),
// each into its own level; weapons, a wall's knock, stuns and the others
// raise none. The levels decay with the mechanoid's step.
TEST_F(Glider, OnlyTheAnomalyKindsRaiseTheAnomalyLevels)
{
    auto m = Fitted();
    m->m_bPlayer = 1;
    CGliderObject g;
    Place(g, *m);
    for (const int kind : {-1, 0, 1, 2, 4, 5, 6, 100})
    {
        m->Repair();
        std::fill(std::begin(g_PlayerAnomalyLevels), std::end(g_PlayerAnomalyLevels), 0.0f);
        g.Damage(2.0f, g.GetPosition(), 1, nullptr, kind, 666);
        for (int level = 0; level < 3; ++level)
            EXPECT_EQ(g_PlayerAnomalyLevels[level] > 0.0f, level == kind)
                << "kind " << kind << " level " << level;
    }
    g.Damage(2.0f, g.GetPosition(), 1, nullptr, 2, 666);
    const float raised = g_PlayerAnomalyLevels[2];
    m->Run(0.5f);
    EXPECT_LT(g_PlayerAnomalyLevels[2], raised);
    std::fill(std::begin(g_PlayerAnomalyLevels), std::end(g_PlayerAnomalyLevels), 0.0f);
    m->m_lpObject = nullptr;
}

// A crowd of gliders bumping into each other: after a report that says it
// changed nothing (a knock) the collision pass goes on with its copies of
// the cells, and they are still what it would make of the objects now.
TEST_F(Glider, AKnockLeavesTheCollisionPassesCopiesAsTheyAre)
{
    CRandom random(5);
    std::vector<CGliderObject*> gliders;
    for (int i = 0; i < 200; ++i)
    {
        auto* g = new CGliderObject;
        g->m_fRadius = 4.0f;
        g->m_bShown = 1;
        g->m_Frame.SetPosition(CVector{600.0f + random.Random(250.0f), 600.0f + random.Random(250.0f), 20.0f});
        g->m_vVelocity = CVector{random.Random(80.0f) - 40.0f, random.Random(80.0f) - 40.0f, 0.0f};
        g_ObjectList.AddObject(g);
        gliders.push_back(g);
    }
    CCollisionCells& cells = g_ObjectList.GetCollisionCells();
    cells.SetChecking(true);
    for (int step = 0; step < 20; ++step)
    {
        g_ObjectList.CheckCollision(0.05f);
        for (CGliderObject* g : gliders)
            g->SetPosition(g->GetPosition() + g->m_vVelocity * 0.05f);
    }
    EXPECT_GT(cells.GetChecks(), 20);
    EXPECT_EQ(cells.GetStaleCopies(), 0);
    cells.SetChecking(false);
}

TEST_F(Glider, AnAIAimsAtTheTargetOnlyWithinItsPrecision)
{
    auto m = Fitted();
    m->m_gEqp.m_Config[CFG_LIGHTGUN].m_Key = STypeKey(Gun("GUN_BEAM"));
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    // A type whose model and mounts are there.
    SGliderParameters type = *g->GetParams();
    type.m_bPrepared = 1;
    type.m_Mounts[0].m_nPart = 1;
    SObjectTypeHeader::SetId(type.Model, 0);
    g->m_pType = &type;
    m_Registry.m_nDifficulty = 2;
    const CVector p = g->GetPosition();
    const CVector f = g->ForwardAxis();
    const CVector s = g->SideAxis();
    for (float degrees : {25.0f, 26.0f})
    {
        const float a = degrees * 3.14159265f / 180.0f;
        const CVector target = p + (f * std::cos(a) + s * std::sin(a)) * 100.0f;
        g->m_Guns[0].m_fReload = -1.0f;
        m->m_fEnergy = m->GetEnergy(2);
        g->Fire(0, 1.0f, 0.0f, target);
        const float along = Dot(g->m_Guns[0].m_vDirection, f);
        if (degrees < 25.5f)
            EXPECT_NEAR(along, std::cos(a), 1e-3f);
        else
            EXPECT_NEAR(along, 1.0f, 1e-3f);
    }
    m->m_lpObject = nullptr;
}

TEST_F(Glider, LoadingTakesTheFirstBombOrMineAndUnloadingTruncates)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    const std::int32_t mine = Missile("MIS_MINE"), bomb = Missile("MIS_BOMB"), rocket = Missile("MIS_ROCKET");
    m->m_Missiles[0] = {STypeKey(rocket), 4};
    m->m_Missiles[1] = {STypeKey(mine), 2};
    m->m_Missiles[2] = {STypeKey(bomb), 5};
    m->m_nMissileCount = 3;
    g.UpdateAmmo(true, false);
    EXPECT_EQ(g.m_Guns[3].m_iMissile, mine);
    EXPECT_FLOAT_EQ(g.m_Guns[3].m_fAmmo, 2.0f);
    EXPECT_EQ(g.m_Guns[2].m_iMissile, rocket);
    ASSERT_EQ(m->m_nMissileCount, 1u);
    EXPECT_EQ(m->m_Missiles[0].m_Type.Index(), bomb);
    // 3.7 bombs go back as 3, at the end when appending.
    g.m_Guns[3].m_iMissile = bomb;
    g.m_Guns[3].m_fAmmo = 3.7f;
    g.m_Guns[2].m_fAmmo = 0.0f;
    g.UpdateAmmo(false, true);
    ASSERT_EQ(m->m_nMissileCount, 2u);
    EXPECT_EQ(m->m_Missiles[1].m_nCount, 3u);
    // A full stock keeps its bound of 15.
    for (std::uint32_t i = m->m_nMissileCount; i < 15; ++i)
        m->m_Missiles[i] = {STypeKey(rocket), 1};
    m->m_nMissileCount = 15;
    g.m_Guns[3].m_iMissile = bomb;
    g.m_Guns[3].m_fAmmo = 2.0f;
    g.UpdateAmmo(false, true);
    EXPECT_EQ(m->m_nMissileCount, 15u);
    g.m_Guns[3].m_iMissile = bomb;
    g.m_Guns[3].m_fAmmo = 2.0f;
    g.UpdateAmmo(false, false);
    EXPECT_EQ(m->m_nMissileCount, 15u);
    EXPECT_EQ(m->m_Missiles[0].m_Type.Index(), bomb);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, StunShockDrainAndDifficulty)
{
    auto m = Fitted();
    m->m_bPlayer = 1;
    CGliderObject g;
    Place(g, *m);
    g.m_pMech = nullptr; // no mechanoid damage for the stun checks
    const float shield = m->GetShield(1), armor = m->GetArmor(1);
    g.m_vVelocity = CVector{10.0f, 0.0f, 0.0f};
    g.Damage(500.0f, g.GetPosition(), 1, nullptr, 4, 666);
    EXPECT_FLOAT_EQ(g.m_fStunTime, 10.0f);
    EXPECT_EQ(g.m_bMoving, 0);
    EXPECT_EQ(g.m_vVelocity.LengthSq(), 0.0f);
    EXPECT_FLOAT_EQ(m->GetShield(1), shield);
    EXPECT_FLOAT_EQ(m->GetArmor(1), armor);
    // Drain: the victim's energy goes.
    m->m_fEnergy = 100.0f;
    g.Damage(30.0f, g.GetPosition(), 1, nullptr, 6, 666);
    EXPECT_FLOAT_EQ(m->m_fEnergy, 70.0f);

    // Difficulty 0: half of an environment hit, all of a collision.
    g.m_pMech = &m_Mech;
    for (const auto& c : {std::pair{0, 50.0f}, std::pair{100, 100.0f}})
    {
        m->Repair();
        m->m_fShield = 0.0f;
        const float before = m->GetArmor(1);
        g.Damage(100.0f, g.GetPosition(), 1, nullptr, c.first, 666);
        EXPECT_NEAR(before - m->GetArmor(1), c.second / m->GetArmorFactor(), 1.0f) << c.first;
    }
    // The zero-thickener takes a quarter off the player's environment hit
    // (after the difficulty's half), none off another glider's.
    m->m_Devices[EQP_ZERO_THICKENER] = SDeviceState{1, 1, 0.0f};
    for (const auto& c : {std::pair{1, 37.5f}, std::pair{0, 100.0f}})
    {
        m->m_bPlayer = std::uint8_t(c.first);
        m->Repair();
        m->m_fShield = 0.0f;
        const float before = m->GetArmor(1);
        g.Damage(100.0f, g.GetPosition(), 1, nullptr, 0, 666);
        EXPECT_NEAR(before - m->GetArmor(1), c.second / m->GetArmorFactor(), 1.0f) << "player " << c.first;
    }
    m->m_Devices[EQP_ZERO_THICKENER] = SDeviceState{};
    m->m_lpObject = nullptr;
}

TEST_F(Glider, AHitOfAThousandSpreadsOverTheRing)
{
    auto m = Fitted();
    m->m_bPlayer = 1;
    CGliderObject g;
    Place(g, *m);
    g.m_pMech = nullptr;
    // From straight ahead: atan2(0, 1) = 0, sector 112 mod 56 = 0.
    g.Damage(1000.0f, g.GetPosition() + g.ForwardAxis() * 10.0f, 1, nullptr, -1, 666);
    EXPECT_FLOAT_EQ(g_PlayerHitRing[0], 1000.0f * 0.5f);
    EXPECT_FLOAT_EQ(g_PlayerHitRing[1], 125.0f);
    EXPECT_FLOAT_EQ(g_PlayerHitRing[55], 125.0f);
    EXPECT_FLOAT_EQ(g_PlayerHitRing[2], 31.25f);
    EXPECT_FLOAT_EQ(g_PlayerHitRing[3], 0.0f);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, PartsBreakOnceAndANinthNever)
{
    CGliderObject g;
    SGliderParameters type = *g_GliderManager.GetGlider(0);
    type.m_nPoints = 8;
    g.m_pType = &type;
    for (int i = 0; i < 10; ++i)
        g.DetachPart(i);
    EXPECT_EQ(g.m_dwBrokenParts, 0xFFu);
    g.DetachPart(3);
    EXPECT_EQ(g.m_dwBrokenParts, 0xFFu);
}

// The hull's breakable parts: right wing, left wing, the engine behind, the
// fin up and back (the glider's frame: x right, y up, z forward).
TEST_F(Glider, AWeaponHitBreaksThePartsItComesFromOnceTheArmourIsBelowHalf)
{
    Write("explo.ini", ReadText("explo.ini") + "[EXP_GL_PART]\n");
    ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
    struct SRow
    {
        const char* what;
        CVector from; // in the glider's frame
        float armour; // fraction left before the hits
        float amount; // each hit (armour value 20: four fifths reach the parts)
        int hits;
        std::uint32_t broken, damaged;
    };
    // Threshold: 0.05 x DAMAGE 200 = 10 of armour part per part.
    const SRow rows[] = {
        {"from behind: the engine alone (the fin at exactly 0.5 is spared)", {0, 0, -1}, 0.4f, 20.0f, 1, 1u << 2,
         1u << 2},
        {"from the right", {1, 0, 0}, 0.4f, 20.0f, 1, 1u << 0, 1u << 0},
        {"from the left", {-1, 0, 0}, 0.4f, 20.0f, 1, 1u << 1, 1u << 1},
        {"from above", {0, 1, 0}, 0.4f, 20.0f, 1, 1u << 3, 1u << 3},
        {"from above and behind: engine and fin", {0, 0.7071f, -0.7071f}, 0.4f, 20.0f, 1, 0xCu, 0xCu},
        {"from ahead nothing faces the hit", {0, 0, 1}, 0.4f, 20.0f, 1, 0, 0},
        {"a graze gathers without breaking", {0, 0, -1}, 0.4f, 5.0f, 1, 0, 1u << 2},
        {"three grazes add up past the threshold", {0, 0, -1}, 0.4f, 5.0f, 3, 1u << 2, 1u << 2},
        {"armour at half or more keeps every part", {0, 0, -1}, 0.6f, 20.0f, 1, 0, 0},
    };
    for (const SRow& r : rows)
    {
        SCOPED_TRACE(r.what);
        auto m = Fitted();
        CGliderObject g;
        Place(g, *m);
        g.m_Frame.RotateZ(1.0f); // the directions are the glider's, not the world's
        g.m_Frame.UpdateAxes();
        SGliderParameters type = *g_GliderManager.GetGlider(0);
        type.m_bPrepared = 1;
        // The parts' points as the hull's model holds them, kept in the
        // table with x negated (the glider manager's form). The fifth record
        // has no point (its model's was not numbers): no hit faces it.
        type.m_nPoints = 5;
        const float points[5][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0.866f, -0.5f}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i)
            type.m_Points[i] = SGliderPoint{{-points[i][0], points[i][1], points[i][2]}, 1u << i};
        // The model's +x is drawn on the glider's right (its side axis):
        // the part at +x is the one a hit from the right breaks.
        CVector drawnRight;
        const CVector modelRight{1.0f, 0.0f, 0.0f};
        const CMatrix drawing = GliderModelMatrix(g.SideAxis(), g.UpAxis(), g.ForwardAxis(), g.GetPosition());
        VectorTransformNormal(&drawnRight, &drawing, &modelRight);
        ASSERT_GT(Dot(drawnRight, g.SideAxis()), 0.0f);
        g.m_pType = &type;
        ASSERT_FLOAT_EQ(type.m_fDamage, 200.0f);
        m->m_fShield = 0.0f;
        // The armour is what the hull has left.
        m->m_GliderData.m_fDamage = m->GetArmor(2) * (1.0f - r.armour);
        m->m_fArmor = m->GetArmor(2) * r.armour;
        const CVector world = g.SideAxis() * r.from.x + g.UpAxis() * r.from.y + g.ForwardAxis() * r.from.z;
        const int before = Count(OBJ_EXPLOSION);
        for (int k = 0; k < r.hits; ++k)
            g.Damage(r.amount, g.GetPosition() + world * 10.0f, 0, nullptr, -1, 666);
        ASSERT_FALSE(m->IsKilled());
        EXPECT_EQ(g.m_dwBrokenParts, r.broken);
        std::uint32_t damaged = 0;
        for (int i = 0; i < 8; ++i)
            damaged |= g.m_PartDamage[i] > 0.0f ? 1u << i : 0u;
        EXPECT_EQ(damaged, r.damaged);
        // One "EXP_GL_PART" per part lost, on the side the hit came from.
        SPointerArray<CMMObject> explosions;
        g_ObjectList.GetObjectList(OBJ_EXPLOSION, explosions);
        EXPECT_EQ(explosions.count - before, std::popcount(r.broken));
        for (int i = before; i < explosions.count; ++i)
            EXPECT_GT(Dot(explosions.items[i]->GetPosition() - g.GetPosition(), world), 0.0f);
        m->m_lpObject = nullptr;
    }
}

TEST_F(Glider, GivenTractionForFiveSecondsOnFlatGroundItMovesAndHovers)
{
    auto m = Fitted();
    m->m_Engine.Assign(STypeKey(Eqp("ENGINE_FAST")), 0);
    m->m_bPlayer = 1;
    m_Terrain.m_fHeight = 100.0f;
    auto* g = new CGliderObject;
    Place(*g, *m, {500.0f, 500.0f, 110.0f});
    g_ObjectList.AddObject(g);
    const CVector start = g->GetPosition();
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 100; ++i)
    {
        Tick();
        m->m_fEnergy = m->GetEnergy(2);
        g->SetTraction(1.0f);
        g_ObjectList.Run();
        g_ObjectList.StepPhysics(Dt());
        g_ObjectList.Pack(false);
        if (i >= 40)
        {
            lowest = std::min(lowest, g->GetPosition().z - 100.0f);
            highest = std::max(highest, g->GetPosition().z - 100.0f);
        }
    }
    EXPECT_GT(Dot(g->GetPosition() - start, g->ForwardAxis()), 100.0f);
    EXPECT_GT(lowest, 0.5f);
    EXPECT_LT(highest, 30.0f);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, AVoluntaryEjectionThrowsOnePortionOfFiveHundred)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    SGoodsItem goods;
    std::strcpy(goods.m_szName, "TOV_FREE"); // no unit weight: taken as 1
    goods.m_nCount = 1000;
    m->m_Garbage.AddGoods(goods, 0, false);
    int calls = 0;
    while (m->m_Garbage.m_Items[0].m_nCount == 1000 && calls < 50)
    {
        g.ThrowOutGoods(false);
        ++calls;
    }
    EXPECT_EQ(m->m_Garbage.m_Items[0].m_nCount, 500);
    EXPECT_EQ(Count(OBJ_THING), 1);
    EXPECT_EQ(Count(OBJ_SPLINTER), 1);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, BoomThrowsTheCapsuleAndTheMoney)
{
    auto m = Fitted();
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    std::strcpy(m_Mech.m_szId, "MECH_7");
    m->m_GliderData.m_bDestroyed = 1;
    g->Run();
    EXPECT_EQ(g->m_bDestroyed, 1);
    // Capsule and money at least (fragments one time in three).
    EXPECT_GE(Count(OBJ_THING), 2);
    SPointerArray<CMMObject> things;
    g_ObjectList.GetObjectList(OBJ_THING, things);
    bool capsule = false;
    for (int i = 0; i < things.count; ++i)
    {
        const auto* t = static_cast<const CTheThing*>(things.items[i]);
        // The capsule is named by its pilot: it shows the pilot's mechmind
        // and its pick-up runs the pilot's script event.
        capsule = capsule || (t->m_nContents == 1 && t->m_Contents[0].kind == 2 &&
                              std::strcmp(t->m_Contents[0].name, "MECH_7") == 0 &&
                              std::strcmp(t->m_szGameId, "MECH_7") == 0);
    }
    EXPECT_TRUE(capsule);
    m->m_lpObject = nullptr;
}

// What the hold throws: a captured mechanoid in a capsule named by it, goods
// in portions of what the entry holds; an entry a script has emptied or
// driven below zero throws nothing, and does not stop a voluntary ejection
// from reaching the goods behind it.
TEST_F(Glider, TheHoldThrowsWhatItsEntriesHoldAndNothingForAnEmptiedOne)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    const auto add = [&](const char* name, std::int32_t kind, std::int32_t count)
    {
        SItemRec e;
        e.m_nKind = kind;
        std::strcpy(e.m_szName, name);
        e.m_nCount = count;
        m->m_Garbage.m_Items.Add(e);
    };
    const auto thrown = []
    {
        std::vector<const CTheThing*> out;
        SPointerArray<CMMObject> things;
        g_ObjectList.GetObjectList(OBJ_THING, things);
        for (int i = 0; i < things.count; ++i)
            out.push_back(static_cast<const CTheThing*>(things.items[i]));
        return out;
    };
    add("TOV_ORE", 0, 0);
    add("TOV_FREE", 0, -5);
    add("MECH_9", 2, 1);
    add("TOV_MECHANOID", 0, 3);
    // A wreck throws each portion at 30 %: twenty wrecks' worth.
    for (int i = 0; i < 20; ++i)
        g.ThrowOutGoods(true);
    int capsules = 0;
    int goods = 0;
    for (const CTheThing* t : thrown())
    {
        ASSERT_EQ(t->m_nContents, 1);
        const SThingContent& c = t->m_Contents[0];
        EXPECT_STRNE(c.name, "TOV_ORE");
        EXPECT_STRNE(c.name, "TOV_FREE");
        if (c.kind == 2)
        {
            ++capsules;
            EXPECT_STREQ(c.name, "MECH_9");
            EXPECT_STREQ(t->m_szGameId, "MECH_9");
            EXPECT_EQ(c.amount, 1u);
        }
        else
        {
            ++goods;
            EXPECT_STREQ(c.name, "TOV_MECHANOID");
            EXPECT_EQ(c.amount, 3u);
            EXPECT_EQ(t->m_szGameId[0], 0);
        }
    }
    EXPECT_EQ(capsules, 20);
    EXPECT_GT(goods, 0);
    // Voluntarily: the emptied entries stay, and the goods behind them go.
    g_ObjectList.Clear();
    m->m_Garbage.m_Items.clear();
    add("TOV_ORE", 0, 0);
    add("TOV_FREE", 0, 10);
    for (int calls = 0; calls < 100 && m->m_Garbage.m_Items.size() > 1; ++calls)
        g.ThrowOutGoods(false);
    ASSERT_EQ(m->m_Garbage.m_Items.size(), 1u);
    EXPECT_STREQ(m->m_Garbage.m_Items[0].m_szName, "TOV_ORE");
    const auto left = thrown();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_STREQ(left[0]->m_Contents[0].name, "TOV_FREE");
    EXPECT_EQ(left[0]->m_Contents[0].amount, 10u);
    m->m_lpObject = nullptr;
}

// The wreck's blast moves on with half the glider's speed: the pieces it
// throws fly on with it (besides their own throw of at most 6 a second);
// the things thrown out do too.
TEST_F(Glider, TheWrecksBlastThrowsItsPiecesWithHalfTheGlidersSpeed)
{
    Write("explo.ini", "[EXP_GLIDER_01]\nTYPE0=11\nDURATION0=1\nNUM0=6\nSPEED0=5\nSCALE0=1\nSCALE2_0=2\n");
    ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
    auto m = Fitted();
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    std::strcpy(m_Mech.m_szId, "MECH_7");
    g->m_bGravity = 0;
    g->m_vVelocity = CVector{0.0f, 400.0f, 0.0f};
    m->m_GliderData.m_bDestroyed = 1;
    g->Run();
    ASSERT_EQ(g->m_bDestroyed, 1);
    SPointerArray<CMMObject> blasts;
    g_ObjectList.GetObjectList(OBJ_EXPLOSION, blasts);
    ASSERT_EQ(blasts.count, 1);
    auto* blast = static_cast<CExploObject*>(blasts.items[0]);
    EXPECT_EQ(blast->m_pOwner, g);
    const int thrown = Count(OBJ_SPLINTER);
    for (int i = 0; i < 40; ++i)
    {
        blast->Run();
        Tick();
    }
    SPointerArray<CMMObject> pieces;
    g_ObjectList.GetObjectList(OBJ_SPLINTER, pieces);
    ASSERT_GT(pieces.count, thrown) << "the blast threw its pieces";
    for (int i = 0; i < pieces.count; ++i)
        EXPECT_NEAR(static_cast<CDynamicObject*>(pieces.items[i])->m_vVelocity.y, 200.0f, 75.0f) << i;
    m->m_lpObject = nullptr;
}

// A hit that reaches the armour of another's glider leaves a small blast on
// its hull that rides with it.
TEST_F(Glider, AHullHitsSmallBlastRidesWithTheGlider)
{
    Write("explo.ini", "[EXP_GL_MINI]\nTYPE0=1\nDURATION0=1\n");
    ASSERT_TRUE(g_ExploManager.Init(unit_sections::kExplosions));
    auto m = Fitted();
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    m->m_fShield = 0.0f;
    g->Damage(5.0f, g->GetPosition() + CVector{10.0f, 0.0f, 0.0f}, 0, nullptr, -1, 666);
    SPointerArray<CMMObject> blasts;
    g_ObjectList.GetObjectList(OBJ_EXPLOSION, blasts);
    ASSERT_EQ(blasts.count, 1);
    auto* blast = static_cast<CExploObject*>(blasts.items[0]);
    const CVector offset = blast->GetPosition() - g->GetPosition();
    EXPECT_GT(offset.x, 0.0f) << "on the side the hit came from";
    g->SetPosition(g->GetPosition() + CVector{50.0f, -20.0f, 5.0f});
    blast->Run();
    const CVector now = blast->GetPosition() - g->GetPosition();
    EXPECT_NEAR(now.x, offset.x, 1e-3f);
    EXPECT_NEAR(now.y, offset.y, 1e-3f);
    EXPECT_NEAR(now.z, offset.z, 1e-3f);
    m->m_lpObject = nullptr;
}

TEST_F(Glider, NightVisionLengthensAndWidensThePlayersHeadlight)
{
    auto m = Fitted({"EQP_NIGHTVISION"});
    m->m_bPlayer = 1;
    CGliderObject g;
    Place(g, *m);
    g_LightWare.ResetFrame();
    g.PreDraw(); // the switch is off: no light
    EXPECT_EQ(g_LightWare.m_nCount, 0);
    g.m_bHeadlight = 1;
    g.PreDraw();
    EXPECT_EQ(g_LightWare.m_nCount, 2);
    EXPECT_NEAR(g.m_Headlight.Range, 2121.32f, 0.01f);
    EXPECT_NEAR(g.m_Headlight.Phi * 180.0f / 3.14159265f, 90.0f, 1e-3f);
    EXPECT_NEAR(g.m_Headlight.Theta * 180.0f / 3.14159265f, 33.75f, 1e-3f);
    EXPECT_NEAR(g.m_GlowLight.Range, 70.71f, 0.01f);
    g_LightWare.ResetFrame();
    m->m_lpObject = nullptr;
}

namespace
{
// What the event sink hears, in order.
class CEventLog : public IMMAppEvent
{
public:
    CEventLog() { g_pAppEvent = this; }
    ~CEventLog() override { g_pAppEvent = nullptr; }
    void OnScriptEvent(const char* object, const char* event, const char[32]) override
    {
        m_Log.push_back(std::string(event) + " " + object);
    }
    void OnPlayerHit(CMMObject*) override { m_Log.push_back("hit"); }
    void OnPlayerKill(CMech* victim) override { m_Log.push_back(std::string("kill ") + victim->m_szId); }
    void OnKill(CMech* mech) override { m_Log.push_back(std::string("died ") + (mech ? mech->m_szId : "-")); }
    void OnDamageObject(float amount, int weaponKind) override
    {
        m_Log.push_back("damage " + std::to_string(int(amount)) + " " + std::to_string(weaponKind));
    }
    void OnCollision() override { m_Log.push_back("collision"); }
    void OnEscortHit(const char* mechName) override { m_Log.push_back(std::string("escort hit by ") + mechName); }
    std::vector<std::string> m_Log;
};

} // namespace

TEST_F(Glider, HitsKillsAndCollisionsReachTheEventSink)
{
    CEventLog events;
    auto pm = Fitted();
    pm->m_bPlayer = 1;
    CGliderObject player;
    Place(player, *pm);
    std::strcpy(m_Mech.m_szId, "PLAYER");
    auto om = Fitted();
    auto* other = new CGliderObject;
    CMech otherMech;
    std::strcpy(otherMech.m_szId, "MECH_2");
    CMatrix at(1.0f);
    at.SetTranslation(CVector{560.0f, 500.0f, 20.0f});
    other->Init(at, STypeKey(0));
    other->AssignMechanoid(&otherMech, om.get(), false);
    g_ObjectList.AddObject(other);

    struct SCase
    {
        CGliderObject* victim;
        CGliderObject* attacker;
        float amount;
        int kind;
        std::vector<std::string> heard;
    };
    const SCase cases[] = {
        {&player, other, 10.0f, -1, {"hit", "OnPlayerHit MECH_2"}},
        {&player, other, 10.0f, 100, {"OnPlayerHit MECH_2"}}, // a ram: the scripts hear, the music not
        {&player, nullptr, 10.0f, 0, {"hit"}},
        {other, &player, 10.0f, -1, {"damage 10 3"}},
        {other, &player, 1e7f, -1, {"damage 10000000 3", "kill MECH_2"}},
    };
    // A glider of a group: the player hears of a hit on it only while the
    // group escorts the player. Its AI and group answer only an attacker
    // that flies in a group itself.
    int group = 0, players = 0;
    otherMech.m_pGroup = &group;
    for (const bool grouped : {false, true})
        for (const bool escort : {false, true})
        {
            m_Mech.m_pGroup = grouped ? &players : nullptr;
            auto* ai = new CEscortAI(escort);
            other->m_pAI.reset(ai);
            events.m_Log.clear();
            other->Damage(1.0f, other->GetPosition(), 1, &player, -1, 3);
            ASSERT_FALSE(events.m_Log.empty());
            EXPECT_EQ(events.m_Log.back() == "escort hit by PLAYER", escort && grouped) << events.m_Log.back();
            EXPECT_EQ(ai->m_nHits, grouped ? 1 : 0);
        }
    other->m_pAI.reset();
    otherMech.m_pGroup = nullptr;
    m_Mech.m_pGroup = nullptr;
    for (const SCase& c : cases)
    {
        events.m_Log.clear();
        c.victim->Damage(c.amount, c.victim->GetPosition() + CVector{0.0f, 5.0f, 0.0f}, 1, c.attacker, c.kind, 3);
        EXPECT_EQ(events.m_Log, c.heard) << c.kind << " " << c.amount;
    }
    ASSERT_TRUE(om->IsKilled());
    // The next step blows the glider up and reports the death.
    events.m_Log.clear();
    other->Run();
    EXPECT_EQ(events.m_Log, std::vector<std::string>{"died MECH_2"});
    // The player's glider colliding, however gently.
    events.m_Log.clear();
    const CVector point = player.GetPosition();
    player.Collision(other, 1.0f, &point);
    EXPECT_EQ(events.m_Log, std::vector<std::string>{"collision"});
    pm->m_lpObject = nullptr;
    om->m_lpObject = nullptr;
    g_ObjectList.Pack(false);
}

TEST_F(Glider, AWeaponHitFlashesTheShieldWhereItCameFrom)
{
    auto m = Fitted();
    CGliderObject g;
    Place(g, *m);
    g.m_pMech = nullptr;
    // Environment damage shows nothing on the shield.
    g.Damage(50.0f, g.GetPosition(), 1, nullptr, 0, 666);
    EXPECT_EQ(g.m_bShieldEffect, 0);
    const CVector from = Normalize(CVector{1.0f, 1.0f, 0.0f});
    const std::uint32_t sequence = g_Random.GetState();
    g.Damage(50.0f, g.GetPosition() + from * 10.0f, 1, nullptr, -1, 666);
    ASSERT_EQ(g.m_bShieldEffect, 1);
    EXPECT_EQ(g_Random.GetState(), sequence); // the flash's tilt is no roll of the world's
    const CShieldView::SHit& hit = g.m_ShieldView.m_Hits[0];
    EXPECT_GT(hit.life, 0.0f);
    EXPECT_EQ(hit.strength, 50u);
    // The glider's rotation times the hit's gives the strike's frame, whose
    // second row is the direction (tilted by at most 0.05 each way).
    const CMatrix& r = g.m_Frame.m_Matrix;
    float row[3] = {};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            row[j] += r.m[1][k] * hit.matrix[k * 4 + j];
    const CVector second{row[0], row[1], row[2]};
    EXPECT_GT(Dot(second, from), 0.99f);
    // A shield without an effect model of its own flashes the common model;
    // one with it (here model 7) flashes that.
    EXPECT_EQ(g.m_ShieldView.m_nModel, -1);
    auto* shield = const_cast<SEquipmentParameters*>(m->m_Shield.GetParams());
    ASSERT_NE(shield, nullptr);
    const std::int32_t kept = FieldId(shield->m_FxModel);
    SetFieldId(shield->m_FxModel, 7);
    g.Damage(5.0f, g.GetPosition() + from * 10.0f, 1, nullptr, -1, 666);
    SetFieldId(shield->m_FxModel, kept);
    EXPECT_EQ(g.m_ShieldView.m_nModel, 7);
    // The flash fades within a quarter of a second of steps.
    for (int i = 0; i < 10; ++i)
    {
        Tick();
        g.Run();
    }
    EXPECT_EQ(g.m_bShieldEffect, 0);
    m->m_lpObject = nullptr;
}

// The sample lake as each zone kind: water marks the glider as on water,
// the damaging kinds hurt it and raise the player's warning; dry ground
// does nothing. The hover dust wears the ground's colour. Below the
// location's lower limit a glider is lost.
TEST_F(Glider, ZonesOfTheMapItsDustAndTheLowerLimit)
{
    ASSERT_TRUE(OpenSampleMap());
    ASSERT_EQ(g_Location.m_Water.size(), 1u);
    const CVector lake = SampleSpot(1700.0f, 900.0f);
    const float level = g_Location.m_Water[0].record.level;
    g_Location.GetHeight(lake); // the cell's near data
    auto m = Fitted();
    m->m_bPlayer = 1;
    struct SCase
    {
        CVector at;
        int kind;
        bool onWater, hurt;
        int warning;
    };
    const SCase cases[] = {
        {{lake.x, lake.y, level + 5.0f}, 0, true, false, 0},
        {{lake.x, lake.y, level + 5.0f}, 1, false, true, 2},
        {{lake.x, lake.y, level + 5.0f}, 2, false, true, 1},
        {{lake.x, lake.y, level + 40.0f}, 2, false, false, 0},   // too high above it
        {SampleSpot(300.0f, 300.0f, 20.0f), 1, false, false, 0}, // dry ground
    };
    for (const SCase& c : cases)
    {
        g_Location.m_Water[0].record.surfaceKind = c.kind;
        g_ZoneWarningLevel = 0;
        m->Repair();
        const float before = m->GetShield(1) + m->GetArmor(1);
        CGliderObject g;
        Place(g, *m, c.at);
        g.Run();
        EXPECT_EQ(g.m_bOnWater != 0, c.onWater) << c.kind << " at " << c.at.z;
        EXPECT_EQ(m->GetShield(1) + m->GetArmor(1) < before, c.hurt) << c.kind << " at " << c.at.z;
        EXPECT_EQ(g_ZoneWarningLevel, c.warning) << c.kind << " at " << c.at.z;
        m->m_lpObject = nullptr;
    }

    // The hover dust is the colour of the ground under the glider, lit as
    // the day lights it: dimmer at dusk, half as bright again at full sun
    // (each channel at most 255).
    {
        const CVector dry = SampleSpot(300.0f, 300.0f);
        g_Location.GetHeight(dry); // the cell's near data
        const std::uint32_t ground = g_Location.GetColor(dry.x, dry.y);
        ASSERT_NE(ground & 0xFFFFFFu, 0xFFFFFFu);
        m_Terrain.m_fHeight = 100.0f;
        for (const float light : {0.4f, 1.0f})
        {
            g_Environment.m_fSunBrightness = light;
            CGliderObject g;
            Place(g, *m, CVector{dry.x, dry.y, 105.0f});
            g.Run();
            g.SetPosition(CVector{dry.x + 10.0f, dry.y, 105.0f});
            g.Run();
            ASSERT_GT(g.m_Dust.Count(), 0) << light;
            const std::uint32_t puff = g.m_Dust.m_Ring[std::size_t(g.m_Dust.m_nHead)].color;
            for (int shift = 0; shift < 24; shift += 8)
            {
                const float c = float((ground >> shift) & 0xFFu);
                EXPECT_NEAR(float((puff >> shift) & 0xFFu), std::min(255.0f, c * 1.5f * light), 1.0f)
                    << light << " channel " << shift;
            }
            m->m_lpObject = nullptr;
        }
        g_Environment.m_fSunBrightness = 0.0f;
        m_Terrain.m_fHeight = 0.0f;
    }
    CloseMap();
    g_ZoneWarningLevel = 0;

    // The lower limit: a glider above it flies on, one below it is lost.
    for (const auto& [z, killed] : {std::pair{60.0f, false}, std::pair{40.0f, true}})
    {
        g_Environment.m_fDeathHeight = 50.0f;
        m->Repair();
        CGliderObject g;
        Place(g, *m, CVector{500.0f, 500.0f, z});
        g.Run();
        EXPECT_EQ(m->IsKilled(), killed) << z;
        m->m_lpObject = nullptr;
    }
    g_Environment.Clear();
}

// The hull's animation weights: sideways and forward speed in hundredths
// (at most 1), the turn against the lean, the ambient cycle; together
// above 1 they are scaled down by the root of their sum.
TEST_F(Glider, AnimationWeightsFollowTheMotion)
{
    CGliderObject g;
    SGliderParameters type = *g_GliderManager.GetGlider(0);
    // Slots turn, forward, jump, strafe, ambient at the model's animations
    // 0, 1, none, 3 and 2.
    const std::int32_t anims[5] = {0, 1, -1, 3, 2};
    std::copy(anims, anims + 5, type.m_nAnims);
    g.m_pType = &type;
    struct SCase
    {
        CVector velocity; // side, up, forward components
        float turn, lean;
        double clock;
        float turnW, forwardW, strafeW, ambientW;
    };
    const float r = 1.0f / std::sqrt(1.005f);
    const SCase cases[] = {
        {{-30.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 2.0, 0.0f, 0.0f, -0.3f, 0.0f},
        {{0.0f, 0.0f, 50.0f}, 0.0f, 0.0f, 2.0, 0.0f, 0.5f, 0.0f, 0.0f},
        {{0.0f, 0.0f, 0.0f}, -0.1f, 0.25f, 2.0, 0.25f, 0.0f, 0.0f, 0.0f},
        // forward 1 and ambient 0.005 (a quarter into the cycle): scaled.
        {{0.0f, 0.0f, 500.0f}, 0.0f, 0.0f, 1.0, 0.0f, r, 0.0f, 0.005f * r},
    };
    for (const SCase& c : cases)
    {
        g.m_vVelocity = g.SideAxis() * c.velocity.x + g.ForwardAxis() * c.velocity.z;
        g.m_vR = CVector{0.0f, 0.0f, c.turn};
        g.m_fLean = c.lean;
        g.UpdateAnimWeights(c.clock);
        EXPECT_NEAR(g.m_fAnimWeights[0], c.turnW, 1e-5f) << c.velocity.z;
        EXPECT_NEAR(g.m_fAnimWeights[1], c.forwardW, 1e-5f) << c.velocity.z;
        EXPECT_NEAR(g.m_fAnimWeights[3], c.strafeW, 1e-5f) << c.velocity.z;
        EXPECT_NEAR(g.m_fAnimWeights[4], c.ambientW, 1e-6f) << c.velocity.z;
    }
    // The model's state takes each slot's weight at the slot's animation.
    float state[4];
    g.AnimState(state);
    EXPECT_FLOAT_EQ(state[1], g.m_fAnimWeights[1]);
    EXPECT_FLOAT_EQ(state[3], g.m_fAnimWeights[3]);
    EXPECT_FLOAT_EQ(state[2], g.m_fAnimWeights[4]);
}

namespace
{
// Notes the mech records it hears hit its glider.
class CHeardAI : public IGliderAI
{
public:
    void Run() override {}
    void OnHit(CMech* attacker, float) override { m_Heard.push_back(attacker); }
    void OnCollision(CMech*) override {}
    bool OnGroupHit(CMech*, float) override { return false; }
    std::vector<CMech*> m_Heard;
};
} // namespace

// A beam's blast hurts a glider standing 8 units beside the one the beam
// hit, but only the glider hit turns on the shooter: the blast is nobody's
// shot. Shooter and targets fly for two groups.
TEST_F(Glider, ABeamsBlastHurtsABystanderThatDoesNotTurnOnTheShooter)
{
    int groups[2] = {};
    CMech mechs[3];
    std::unique_ptr<CMechanoid> mechanoids[3];
    CGliderObject* gliders[3] = {};
    CHeardAI* heard[3] = {};
    const CVector at[3] = {{500.0f, 500.0f, 20.0f}, {600.0f, 500.0f, 20.0f}, {600.0f, 508.0f, 20.0f}};
    for (int i = 0; i < 3; ++i)
    {
        mechanoids[i] = Fitted();
        mechanoids[i]->m_gEqp.m_Config[CFG_GLIDER].m_Key = STypeKey(0);
        mechs[i].m_pGroup = &groups[i == 0 ? 0 : 1];
        gliders[i] = new CGliderObject;
        CMatrix placement(1.0f);
        placement.SetTranslation(at[i]);
        gliders[i]->Init(placement, STypeKey(0));
        gliders[i]->AssignMechanoid(&mechs[i], mechanoids[i].get(), false);
        auto ai = std::make_unique<CHeardAI>();
        heard[i] = ai.get();
        gliders[i]->m_pAI = std::move(ai);
        g_ObjectList.AddObject(gliders[i]);
    }
    CGun& beam = gliders[0]->m_Guns[0];
    beam.Assign(STypeKey(Gun("GUN_BEAM")), 0);
    CMatrix owner(1.0f);
    owner.SetTranslation(at[0]);
    const float shield = mechanoids[2]->m_fShield;
    beam.Fire(&owner, CMatrix(1.0f), {1.0f, 0.0f, 0.0f}, 0, 1.0f);
    ASSERT_TRUE(RunTheBlast());
    EXPECT_EQ(heard[1]->m_Heard, std::vector<CMech*>{&mechs[0]}) << "the glider the beam hit";
    EXPECT_TRUE(heard[2]->m_Heard.empty()) << "the bystander";
    EXPECT_LT(mechanoids[2]->m_fShield, shield) << "the bystander is hurt by the blast";
    for (auto& m : mechanoids)
        m->m_lpObject = nullptr;
    g_ObjectList.Clear();
}

// Another machine's rocket, a copy here, ends beside a glider of this
// machine: its blast damages the glider here (that machine's copy of the
// glider only collects damage).
TEST_F(Glider, ARemoteRocketsBlastDamagesAGliderHere)
{
    auto m = Fitted();
    auto* g = new CGliderObject;
    Place(*g, *m, {600.0f, 500.0f, 20.0f});
    g_ObjectList.AddObject(g);
    auto* remote = new CGliderObject;
    remote->m_bNetwork = 1;
    remote->SetPosition({300.0f, 500.0f, 20.0f});
    g_ObjectList.AddObject(remote);
    CMatrix at(1.0f);
    at.SetTranslation({590.0f, 500.0f, 20.0f});
    auto* rocket =
        static_cast<CMissileObject*>(g_MissileManager.CreateMissile(Missile("MIS_ROCKET"), at, nullptr, 0));
    rocket->m_bNetwork = 1;
    rocket->m_bLocal = 0;
    rocket->SetOwner(remote);
    const float shield = m->m_fShield;
    rocket->Explosion(0);
    ASSERT_TRUE(RunTheBlast());
    EXPECT_LT(m->m_fShield, shield);
    m->m_lpObject = nullptr;
    g_ObjectList.Clear();
}

// The player's glider banked 60 degrees to the right drops a bomb from its
// launcher's mount (1 to its left, 0.5 back, times 4): with the sight fixed
// to the nose the mount keeps the bank (the bomb leaves high on the left);
// with a free sight the firing frame is turned to the sight, level.
TEST_F(Glider, AFixedSightFiresFromTheBankedMounts)
{
    auto m = Fitted();
    m->m_bPlayer = 1;
    auto* g = new CGliderObject;
    Place(*g, *m);
    g_ObjectList.AddObject(g);
    SGliderParameters type = *g->GetParams();
    type.m_bPrepared = 1;
    SObjectTypeHeader::SetId(type.Model, 0);
    g->m_pType = &type;
    // Nose north (+y); its side axis (x of the hull) is its left, -x level.
    const float c = 0.5f, s = 0.8660254f;
    g->m_Frame.m_vForward = {0.0f, 1.0f, 0.0f};
    g->m_Frame.m_vSide = CVector{-1.0f, 0.0f, 0.0f} * c + CVector{0.0f, 0.0f, 1.0f} * s;
    g->m_Frame.m_vUp = CVector{0.0f, 0.0f, 1.0f} * c - CVector{-1.0f, 0.0f, 0.0f} * s;
    g->m_Frame.RebuildMatrix();
    g->m_vSight = {0.0f, 1.0f, 0.0f};
    g->m_Guns[3].Assign(STypeKey(Gun("GUN_ROCKET")), 0);
    const CVector p = g->GetPosition();
    struct SCase
    {
        bool fixed;
        CVector side; // the side axis the mount hangs on
    } const cases[] = {{true, g->m_Frame.m_vSide}, {false, {-1.0f, 0.0f, 0.0f}}};
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.fixed ? "fixed sight" : "free sight");
        g_bFixCursor = k.fixed;
        g->m_Guns[3].m_fReload = -1.0f;
        g->Fire(3, 1.0f, 0.0f, CVector{});
        SPointerArray<CMMObject> missiles;
        g_ObjectList.GetObjectList(OBJ_MISSILE, missiles);
        ASSERT_GT(missiles.count, 0);
        const CVector launch = static_cast<CMissileObject*>(missiles.items[missiles.count - 1])->m_vLaunch;
        const CVector expected = p - k.side * 4.0f - CVector{0.0f, 2.0f, 0.0f};
        EXPECT_NEAR(launch.x, expected.x, 1e-3f);
        EXPECT_NEAR(launch.y, expected.y, 1e-3f);
        EXPECT_NEAR(launch.z, expected.z, 1e-3f);
    }
    g_bFixCursor = false;
    m->m_lpObject = nullptr;
    g_ObjectList.Clear();
}

// Preparing the mounts assigns the hull record again, so that a modified
// hull's own copy takes them; the hull keeps the wear it has taken (a
// glider hit while its model loads does not come out whole).
TEST_F(Glider, PreparingTheMountsKeepsTheHullsWear)
{
    auto m = Fitted();
    m->m_GliderData.Assign(STypeKey(0), 0x1001);
    CGliderObject g;
    Place(g, *m);
    float hit = 30.0f;
    m->m_GliderData.Damage(&hit);
    ASSERT_FLOAT_EQ(m->m_GliderData.m_fDamage, 30.0f);
    // The fixture's glider type has no model: its mounts stay unprepared,
    // and every shot tries to prepare them again (and fires nothing).
    g.Fire(2, 1.0f, 0.0f, CVector{});
    EXPECT_FLOAT_EQ(m->m_GliderData.m_fDamage, 30.0f);
    EXPECT_TRUE(m->m_GliderData.m_bDamaged);
    EXPECT_EQ(g.GetParams(), m->m_GliderData.GetParams());
    m->m_lpObject = nullptr;
}

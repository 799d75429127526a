// The scenery kind managers over an INI-mode database, the light ware's
// choice of lights, trees and lamps.
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "foundation/GameTime.h"
#include "foundation/ResourceDB.h"
#include "graphics/TextureManager.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "world/DynamicObject.h"
#include "world/EffectQueue.h"
#include "world/KindManagers.h"
#include "world/LampObject.h"
#include "world/LightWare.h"
#include "world/ObjectManager.h"
#include "world/TreeObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using plat::d3d::SLight;

namespace
{

// Converts UTF-8 source text to code page 1251, the encoding of the Cyrillic section names, keys
// and property texts below.
std::string Cp(const char* utf8)
{
    return plat::Utf8ToCp1251(utf8);
}

// Builds an INI-mode database in the log directory before each test and initialises the tree,
// lamp, sound-zone, cover and building managers from it; helpers and anomaly zones are left for
// the test that needs them.
class Scenery : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        testutil::CLogDirTest::SetUp();
        // The working directory is switched to the log directory so main.ini and the files it
        // names resolve there; TearDown restores the saved one.
        m_previous = plat::GetCurrentDirectory();
        ASSERT_TRUE(plat::SetCurrentDirectory(m_dir.c_str()));
        const std::string trees = Cp("Деревья");
        // main.ini maps each section to its own file; the trees' section name is Cyrillic, so it
        // is written in code page 1251.
        Write("main.ini", "[" + trees + "]\nfilename=trees.ini\n[Lamps]\nfilename=lamps.ini\n"
                          "[Sounds]\nfilename=sounds.ini\n[Covers]\nfilename=covers.ini\n"
                          "[Buildings]\nfilename=buildings.ini\n[Helpers]\nfilename=helpers.ini\n"
                          "[Anomal]\nfilename=anomal.ini\n");
        Write("helpers.ini", "[HELPER_A]\nTYPE=3\n");
        Write("anomal.ini", "[ZONE_HOT]\nTYPE=2\nFORCE=1.5\n");
        Write("trees.ini", "[TREE_A]\nFlexibility=2.5\n[TREE_B]\nNOSOLID=1\n");
        // LAMP_A gives zero radius, scale and colour; the defaults test expects 125, 1 and 0.5 for
        // it. COLOR 16744448 is 0xFF8000, read as red 1, green 128/255, blue 0.
        Write("lamps.ini", "[LAMP_A]\nRADIUS=0\nSCALE=0\nCOLOR=0\n[LAMP_B]\nRADIUS=80\nSCALE=0.4\nCOLOR=16744448\n"
                           "LIMIT=0.25\n");
        Write("sounds.ini", "[ZONE_A]\nLOOP=1\n[ZONE_B]\nPERIOD=3\nLENGTH=1.5\nRANDOM=1\n");
        Write("covers.ini", "[COVER_A]\nModel=TEX_NOWHERE\nTYPE=1\nPERIOD=2\n");
        Write("buildings.ini", "[HOUSE]\nNORADIATE=1\nReverseOpen=1\nCluster=3\n[SHED]\n");
        // The database must be up before the managers, which read their kinds from it.
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(g_TreeManager.Init(Cp("Деревья").c_str()));
        ASSERT_TRUE(g_LampManager.Init("Lamps"));
        ASSERT_TRUE(g_SoundZoneManager.Init("Sounds"));
        // A texture manager that knows no texture: the cover's name is unknown.
        g_pTextureManager = &m_Textures;
        // The cover manager starts with the fixture's empty texture manager set, which is cleared
        // right after so no later code reaches it.
        ASSERT_TRUE(g_MapCoverManager.Init("Covers"));
        g_pTextureManager = nullptr;
        ASSERT_TRUE(g_BuildingManager.Init("Buildings"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: database closed, directory restored, then the base fixture's
        // teardown.
        g_ResourceDB.Done();
        plat::SetCurrentDirectory(m_previous.c_str());
        testutil::CLogDirTest::TearDown();
    }
    void Write(const char* name, const std::string& text)
    {
        // Binary mode keeps each \n as written on every platform.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    worldtest::CScene m_Scene;
    TextureManager m_Textures;
    std::string m_previous;
};

// A uniform scale with a translation; the tests use the scale as the object's radius, as the
// radius checks show.
CMatrix Scaled(float scale, CVector at)
{
    CMatrix m(scale);
    m.SetTranslation(at);
    return m;
}

} // namespace

TEST_F(Scenery, DatabaseKeysAndDefaults)
{
    const SLampType* a = g_LampManager.GetKind(0);
    // Zeros in the file count as unset: LAMP_A gets radius 125, scale 1 and grey 0.5 in each
    // channel.
    EXPECT_FLOAT_EQ(a->m_fRadius, 125.0f);
    EXPECT_FLOAT_EQ(a->m_fScale, 1.0f);
    for (float c : a->m_fColor)
        EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_EQ(a->m_nGlow, -1);
    const SLampType* b = g_LampManager.GetKind(1);
    EXPECT_FLOAT_EQ(b->m_fRadius, 80.0f);
    EXPECT_FLOAT_EQ(b->m_fScale, 0.4f);
    EXPECT_FLOAT_EQ(b->m_fColor[0], 1.0f);
    EXPECT_FLOAT_EQ(b->m_fColor[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(b->m_fColor[2], 0.0f);

    const SSoundZoneType* z = g_SoundZoneManager.GetKind(0);
    // ZONE_A sets only LOOP, so period and length take their defaults 10 and 5.
    EXPECT_FLOAT_EQ(z->m_fPeriod, 10.0f);
    EXPECT_FLOAT_EQ(z->m_fLength, 5.0f);
    EXPECT_EQ(z->m_bLoop, 1);
    const SSoundZoneType* z2 = g_SoundZoneManager.GetKind(1);
    EXPECT_FLOAT_EQ(z2->m_fPeriod, 3.0f);
    EXPECT_FLOAT_EQ(z2->m_fLength, 1.5f);
    EXPECT_EQ(z2->m_bRandom, 1);
    // The record a type the file lacks takes holds no values: no period or
    // length, a lamp's light of no reach or colour (and no glow: its ids
    // name no texture).
    EXPECT_FLOAT_EQ(g_SoundZoneManager.GetKind(-1)->m_fPeriod, 0.0f);
    EXPECT_FLOAT_EQ(g_SoundZoneManager.GetKind(-1)->m_fLength, 0.0f);
    const SLampType* unknown = g_LampManager.GetKind(-1);
    EXPECT_FLOAT_EQ(unknown->m_fRadius, 0.0f);
    EXPECT_FLOAT_EQ(unknown->m_fScale, 0.0f);
    EXPECT_FLOAT_EQ(unknown->m_fColor[1], 0.0f);
    EXPECT_EQ(unknown->m_nGlow, -1);

    EXPECT_FLOAT_EQ(g_TreeManager.GetKind(0)->m_fFlexibility, 2.5f);
    EXPECT_EQ(g_TreeManager.GetKind(1)->m_bNoSolid, 1);
    // Index -1 yields a record while 2, one past TREE_B, yields none.
    EXPECT_NE(g_TreeManager.GetType(-1), nullptr);
    EXPECT_EQ(g_TreeManager.GetType(2), nullptr);

    const SBuildingType* house = g_BuildingManager.GetKind(0);
    // NORADIATE=1 clears the radiate flag; SHED, with no keys, keeps it set.
    EXPECT_EQ(house->m_bRadiate, 0);
    EXPECT_EQ(house->m_bReverseOpen, 1);
    EXPECT_EQ(house->m_nCluster, 3);
    EXPECT_EQ(g_BuildingManager.GetKind(1)->m_bRadiate, 1);

    // The unknown cover texture is the one name a manager logs.
    const SMapCoverType* cover = g_MapCoverManager.GetKind(0);
    EXPECT_EQ(cover->m_nTexture, -1);
    EXPECT_EQ(cover->m_nGlowing, 1);
    EXPECT_NE(ReadText("error.log").find("TEX_NOWHERE"), std::string::npos);

    g_LampManager.InitLamp(1);
    EXPECT_EQ(g_LampManager.GetKind(1)->m_bPrepared, 1);
    EXPECT_EQ(g_LampManager.GetKind(1)->m_nFxPart, -1);
}

TEST_F(Scenery, PropertiesTextAndEditing)
{
    char text[256];
    g_TreeManager.GetPropertiesText(-1, text, sizeof text);
    // The record for -1 reports flexibility 1, yet TREE_B, which lacks the key, reports 0: the two
    // take different values.
    EXPECT_EQ(std::string(text), Cp("Гибкость=1.000000\r\nБезПересечений=0"));
    g_TreeManager.GetPropertiesText(1, text, sizeof text);
    EXPECT_EQ(std::string(text), Cp("Гибкость=0.000000\r\nБезПересечений=1"));

    // Cyrillic keys match only as written; ASCII letters of a key in any case.
    const std::string flex = Cp("Гибкость=4.5"), solid = Cp("безПересечений=1");
    const char* pairs[] = {flex.c_str(), solid.c_str()};
    g_TreeManager.SetProperties("TREE_A", pairs, 2);
    // Only the flexibility took: the key with a lower-case Cyrillic first letter is ignored, so
    // NOSOLID stays 0.
    EXPECT_FLOAT_EQ(g_ResourceDB.GetFloatField("TREE_A", "FLEXIBILITY", 0.0f), 4.5f);
    EXPECT_EQ(g_ResourceDB.GetIntegerField("TREE_A", "NOSOLID", 0), 0);

    g_SoundZoneManager.GetPropertiesText(0, text, sizeof text);
    EXPECT_EQ(std::string(text),
              Cp("Зацикленный=1\r\nСлучайный=0\r\nПериод=10.000000\r\nПродолжительность=5.000000\r\n"));

    // Helpers and anomaly zones have texts of their own, not the stones'.
    ASSERT_TRUE(g_HelperManager.Init("Helpers"));
    ASSERT_TRUE(g_AnomalZoneManager.Init("Anomal"));
    g_HelperManager.GetPropertiesText(0, text, sizeof text);
    // These texts end each line with a bare \n and use the file's ASCII keys, unlike the trees'
    // Cyrillic keys joined by \r\n.
    EXPECT_EQ(std::string(text), "TYPE=3\n");
    g_AnomalZoneManager.GetPropertiesText(0, text, sizeof text);
    EXPECT_EQ(std::string(text), "TYPE=2\nFORCE=1.500000\n");
    const char* zone[] = {"force=4", "TYPE=7"};
    // force in lower case still matches FORCE, as ASCII keys match in any case.
    g_AnomalZoneManager.SetProperties("ZONE_HOT", zone, 2);
    EXPECT_FLOAT_EQ(g_ResourceDB.GetFloatField("ZONE_HOT", "FORCE", 0.0f), 4.0f);
    EXPECT_EQ(g_ResourceDB.GetIntegerField("ZONE_HOT", "TYPE", 0), 7);
}

TEST_F(Scenery, TreeThresholds)
{
    struct Case
    {
        float radius;
        int type;
        bool damageable, collidable, sphere;
        float health;
    };
    // Health follows 10 * radius + 10: 20 gives 210, 25 gives 260, 299 gives 3000. From 300 a tree
    // is neither damageable nor given health; at 20 it is not collidable but at 25 it is; up to 25
    // it is a sphere collider, at 299 not. TREE_B's NOSOLID leaves a 500-unit tree uncollidable,
    // as a sphere.
    const Case cases[] = {
        {299.0f, 0, true, true, false, 3000.0f}, {300.0f, 0, false, true, false, 0.0f},
        {20.0f, 0, true, false, true, 210.0f},   {25.0f, 0, true, true, true, 260.0f},
        {500.0f, 1, false, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        const char* name = c.type ? "TREE_B" : "TREE_A";
        const CMatrix at = Scaled(c.radius, {0, 0, 0});
        auto* tree = static_cast<CTreeObject*>(g_TreeManager.CreateObject(name, &at, nullptr));
        SCOPED_TRACE(c.radius);
        EXPECT_FLOAT_EQ(tree->m_fRadius, c.radius);
        EXPECT_EQ(tree->m_bDamageable != 0, c.damageable);
        EXPECT_EQ(tree->m_bCollidable != 0, c.collidable);
        EXPECT_EQ(tree->m_bSphereCollider != 0, c.sphere);
        EXPECT_FLOAT_EQ(tree->m_fHealth, c.health);
    }
}

TEST_F(Scenery, TreeBreaksIntoWoodExplosionOnlyWithoutWeapon)
{
    // Static so the capture-less lambda below can reach it.
    static std::vector<std::string> made;
    made.clear();
    // Records each explosion type asked for and makes no object; reset to nullptr at the end.
    g_pMakeExplosion = [](const char* type, const CMatrix&) -> CMMObject* {
        made.push_back(type);
        return nullptr;
    };
    const CMatrix at = Scaled(10.0f, {100, 0, 0});
    auto* tree = static_cast<CTreeObject*>(g_TreeManager.CreateObject("TREE_A", &at, nullptr));
    // 10 * 10 + 10 = 110, the same health rule as the thresholds test.
    ASSERT_FLOAT_EQ(tree->m_fHealth, 110.0f);
    // A tree whose type has no looping sound does not run.
    EXPECT_EQ(tree->m_bMoving, 0);
    tree->Damage(500.0f, {}, 0, nullptr, 3, 0);
    EXPECT_FLOAT_EQ(tree->m_fHealth, 110.0f);
    // A collision hurts it by the mover's speed, whatever the mover's size;
    // what does not move hurts it not. Only the collision that fells it may
    // have changed objects for the collision pass.
    struct Case
    {
        CVector velocity;
        float radius, health;
    };
    // Speed, not radius, sets the damage: |(30, 40, 0)| is 50, taking 110 to 60; standing still
    // with radius 50 takes nothing; speed 10 takes 60 to 50.
    const Case collisions[] = {
        {{30, 40, 0}, 2.0f, 60.0f}, {{0, 0, 0}, 50.0f, 60.0f}, {{0, 0, -10}, 1.0f, 50.0f}};
    for (const Case& c : collisions)
    {
        CDynamicObject mover;
        mover.m_vVelocity = c.velocity;
        mover.m_fRadius = c.radius;
        EXPECT_FALSE(tree->SetColissionObject(&mover, CVector{0, 0, 1}, CVector{100, 0, 5})) << c.radius;
        EXPECT_FLOAT_EQ(tree->m_fHealth, c.health) << c.radius;
    }
    CMMObject still;
    still.m_fRadius = 40.0f;
    // A plain object, not a dynamic one, does no harm even with radius 40.
    EXPECT_FALSE(tree->SetColissionObject(&still, CVector{0, 0, 1}, CVector{100, 0, 5}));
    EXPECT_FLOAT_EQ(tree->m_fHealth, 50.0f);
    tree->Damage(40.0f, {}, 0, nullptr, -1, 666);
    // Still standing after this Damage call; the collision below fells it and must report a
    // change.
    EXPECT_EQ(tree->m_bShown, 1);
    CDynamicObject last;
    last.m_vVelocity = CVector{0, 10, 0};
    EXPECT_TRUE(tree->SetColissionObject(&last, CVector{0, 0, 1}, CVector{100, 0, 5}));
    EXPECT_EQ(tree->m_bShown, 0);
    // Felling makes exactly one EXP_WOOD_01 explosion.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "EXP_WOOD_01");
    // Once felled, more damage makes no second explosion and a further collision reports no
    // change.
    tree->Damage(10.0f, {}, 0, nullptr, -1, 666);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_FALSE(tree->SetColissionObject(&last, CVector{0, 0, 1}, CVector{100, 0, 5}));
    g_pMakeExplosion = nullptr;
}

TEST(LightWare, TableHoldsTwoHundredLights)
{
    CLightWare ware;
    // One light added 201 times: the table fills at 200 and the last add is dropped.
    static SLight light{};
    light.Type = 1;
    light.Range = 10.0f;
    for (int i = 0; i < 200; ++i)
        ware.AddLight(&light, 1.0f);
    EXPECT_EQ(ware.m_nCount, 200);
    ware.AddLight(&light, 1.0f);
    EXPECT_EQ(ware.m_nCount, 200);
}

TEST(LightWare, SixNearestByRatioAndNoRepeatedEnables)
{
    CLightWare ware;
    // Seven lights in reach at x = 10 .. 70 with range 100; one exactly at
    // the edge (radius 5 + range 100 = 105) and one far one.
    std::vector<SLight> lights(9);
    for (int i = 0; i < 7; ++i)
    {
        lights[std::size_t(i)].Range = 100.0f;
        lights[std::size_t(i)].Position = {float(70 - 10 * i), 0, 0};
    }
    lights[7].Range = 100.0f;
    lights[7].Position = {105.0f, 0, 0};
    lights[8].Range = 10.0f;
    lights[8].Position = {1000.0f, 0, 0};
    for (const SLight& l : lights)
        ware.AddLight(&l, 1.0f);

    // Radius 5 at the origin: light 7 sits at 105, exactly radius plus range, and stays off, so
    // reach needs a strictly smaller distance. Only six may be on, so light 0 at 70 misses out.
    ware.SetLights(0, 0, 0, 5.0f);
    ASSERT_EQ(ware.m_nEnabled, 6);
    // Nearest first: lights 6, 5, ..., 1 (x = 10 .. 60); light 0 (x = 70)
    // is the seventh and stays off, as do the edge and the far light.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(ware.m_Enabled[k], std::uint32_t(6 - k));
    EXPECT_EQ(ware.m_Lights[0].enabledNow, 0);
    EXPECT_EQ(ware.m_Lights[7].enabledNow, 0);
    // Each enabled light costs one call; the identical call after it finds nothing to change and
    // adds none.
    EXPECT_EQ(ware.m_nEnableCalls, 6u);

    ware.SetLights(0, 0, 0, 5.0f);
    EXPECT_EQ(ware.m_nEnableCalls, 6u);

    // At x = 165 only lights 0 (x = 70) and 7 reach: the six go off, the
    // two go on.
    ware.SetLights(165.0f, 0, 0, 5.0f);
    // From 165, light 7 is 60 away and light 0 is 95 away, both under 105; light 1 at 60 lies
    // exactly 105 away and stays off.
    ASSERT_EQ(ware.m_nEnabled, 2);
    EXPECT_EQ(ware.m_Enabled[0], 7u);
    // Six disables and two enables on top of the first six make 14, so the counter counts disables
    // too.
    EXPECT_EQ(ware.m_nEnableCalls, 6u + 6u + 2u);
    ware.DisableLights();
    EXPECT_EQ(ware.m_nEnabled, 0);
}

TEST(Lamp, OnLevelFollowsDarkness)
{
    // LIMIT 0: fully on once ambient/256 + sun/128 <= 0.75, off from 1.
    EXPECT_FLOAT_EQ(CLampObject::OnLevel(0x40, 0x40, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CLampObject::OnLevel(0x00, 0x60, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(CLampObject::OnLevel(0x00, 0x80, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(CLampObject::OnLevel(0xFF, 0xFF, 0.0f), 0.0f);
    // 0x70/128 = 0.875, halfway from 0.75 to 1, gives 0.5, so the level falls linearly across that
    // band.
    EXPECT_NEAR(CLampObject::OnLevel(0x00, 0x70, 0.0f), 0.5f, 1e-6f);
}

namespace
{
// Returns colour 0 for every light, so the environment reports no light at all.
struct CNight : IEnvironmentLights
{
    std::uint32_t GetLightColor(int) const override { return 0; }
};
} // namespace

TEST_F(Scenery, LampGlowFadesWithDistance)
{
    CNight night;
    g_pEnvironmentLights = &night;
    g_GameTime = 0.0;
    // Each call builds a fresh LAMP_A at x, clears the light ware's frame and returns the glow
    // PreDraw computed.
    auto glowAt = [](float x) {
        CLampObject lamp;
        lamp.Init(Scaled(1.0f, {x, 0, 0}), "LAMP_A");
        lamp.m_nObjectNumber = 0;
        g_LightWare.ResetFrame();
        lamp.PreDraw();
        return lamp.m_fGlow;
    };
    const float near = glowAt(400.0f);
    // Full glow 3 at 400, half at 750, none at 1000.5: the glow fades with distance along x.
    EXPECT_FLOAT_EQ(near, 3.0f);
    EXPECT_FLOAT_EQ(glowAt(750.0f), near * 0.5f);
    EXPECT_FLOAT_EQ(glowAt(1000.5f), 0.0f);
    g_LightWare.ResetFrame();
    {
        CLampObject lamp;
        lamp.Init(Scaled(1.0f, {10, 0, 0}), "LAMP_A");
        lamp.PreDraw();
        // A lamp that PreDraw lights adds its light to the ware for the frame; the range is
        // LAMP_A's default radius 125 and the light's height equals the lamp's radius.
        EXPECT_EQ(g_LightWare.m_nCount, 1);
        EXPECT_FLOAT_EQ(lamp.m_Light.Range, 125.0f);
        EXPECT_FLOAT_EQ(lamp.m_Light.Position.z, lamp.m_fRadius);
    }
    g_LightWare.ResetFrame();
    g_pEnvironmentLights = nullptr;
}

TEST_F(Scenery, StonesBelowTwoUnitsAreSphereColliders)
{
    for (const float radius : {1.9f, 2.0f})
    {
        const CMatrix at = Scaled(radius, {0, 0, 0});
        CMMObject* stone = g_StoneManager.CreateObject("NO_TYPE", &at, nullptr);
        EXPECT_FLOAT_EQ(stone->m_fRadius, radius);
        // 1.9 is a sphere collider, 2.0 is not: the cut-off is strictly below 2.
        EXPECT_EQ(stone->m_bSphereCollider, radius < 2.0f ? 1 : 0);
    }
}

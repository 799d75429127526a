// The sample location's scenery (trees, the lamp, the placed light) through the world engine,
// from the tree mksample writes. Run by the ctest entry world.sample_objects.
#include "common/SampleTree.h"
#include "SampleEngine.h"
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "foundation/ResourceDB.h"
#include "platform/File.h"
#include "units/KindManagers.h"
#include "world/KindManagers.h"
#include "world/LampObject.h"
#include "world/LightObject.h"
#include "world/MMEngine.h"
#include "world/TreeObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Adds nothing to the log-directory fixture; the test uses its ReadText to require that the run
// logged no error.
class SampleWorldEngineScenery : public testutil::CLogDirTest
{
};

TEST_F(SampleWorldEngineScenery, TreesAndTheLampOfTheSampleLocation)
{
    const testutil::CInSampleTree sample;
    // No sample tree means a skip, not a failure; once a root is given, entering the tree must
    // succeed before any engine work.
    if (!sample.Root()) GTEST_SKIP() << "TARVOX_SAMPLE_DIR not set";
    ASSERT_TRUE(sample.Entered());
    {
        worldtest::CScene scene;
        CMMEngine engine;
        ASSERT_TRUE(worldtest::StartSampleEngine(engine, {RegisterUnitManagers}));
        EXPECT_EQ(g_TreeManager.m_nTypeCount, 2);
        ASSERT_EQ(g_LampManager.m_nTypeCount, 1);
        EXPECT_FLOAT_EQ(g_LampManager.GetKind(0)->m_fRadius, 150.0f);
        EXPECT_FLOAT_EQ(g_SoundZoneManager.GetKind(0)->m_fPeriod, 10.0f);
        engine.LoadWorld("sample.loc");
        SPointerArray<CMMObject> trees, lamps;
        g_ObjectList.GetObjectList(OBJ_TREE, trees);
        g_ObjectList.GetObjectList(OBJ_LAMP, lamps);
        // Three trees but exactly one lamp, asserted so the cast of items[0] below never reads
        // past the list.
        EXPECT_EQ(trees.count, 3);
        ASSERT_EQ(lamps.count, 1);
        EXPECT_NE(dynamic_cast<CLampObject*>(lamps.items[0]), nullptr);
        EXPECT_NE(g_ObjectList.FindByGameId("BIG_PINE", OBJ_TREE), nullptr);
        // The placed light on the square, its parameter block whole.
        const auto* light = dynamic_cast<CLightObject*>(g_ObjectList.FindByGameId("SQUARE_LIGHT", OBJ_LIGHT));
        ASSERT_NE(light, nullptr);
        EXPECT_FLOAT_EQ(light->m_Light.Range, 60.0f);
        EXPECT_FLOAT_EQ(light->m_Params.period, 3.0f);
        // Blue above red shows the diffuse colour came through from the light's parameters with
        // its channels distinct.
        EXPECT_GT(light->m_Light.Diffuse.b, light->m_Light.Diffuse.r);
        EXPECT_EQ(ReadText("error.log"), "");
        // The engine is shut down before the resource database, and both before the scene and
        // engine leave scope at the block's end.
        engine.Done();
        g_ResourceDB.Done();
    }
}

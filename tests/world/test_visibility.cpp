// The visibility pass and the draw passes.
#include "WorldTestScene.h"
#include "common/LogDirTest.h"

#include "world/EffectQueue.h"
#include "world/GameWorldState.h"
#include "units/GliderObject.h"
#include "world/ObjectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each probe appends one entry here per hook it runs, in call order, so a test can compare the
// whole sequence of draw calls; SetUp empties it before each test.
std::vector<std::string> g_Calls;

// A stone that is shown, with the given radius and position; each of its four draw hooks logs
// "draw", "nvis", "pre" or "post" followed by its name.
class CDrawProbe : public CMMObject
{
public:
    CDrawProbe(const char* name, CVector p, float radius = 1.0f) : m_name(name)
    {
        m_nType = OBJ_STONE;
        m_bShown = 1;
        m_fRadius = radius;
        m_Frame.SetPosition(p);
    }
    void Draw() override { g_Calls.push_back("draw " + m_name); }
    void DrawNVisible() override { g_Calls.push_back("nvis " + m_name); }
    void PreDraw() override { g_Calls.push_back("pre " + m_name); }
    void PostDraw() override { g_Calls.push_back("post " + m_name); }
    std::string m_name;
};

// The effect pass's queue, as far as the draw passes use it.
class CEffectQueueProbe : public IEffectQueue
{
public:
    // Objects handed to the queue are ignored; only the reset is logged, so the tests can see
    // which pass resets the queue.
    void AddObject(float, CMMObject*, std::uint32_t) override {}
    void ResetFrame() override { g_Calls.push_back("reset effects"); }
};

// A player glider whose pre-draw and draw are logged as "pre player" and "draw player", so its
// place in the sequence can be checked.
class CPlayerProbe : public CGliderObject
{
public:
    void PreDraw() override { g_Calls.push_back("pre player"); }
    void Draw() override { g_Calls.push_back("draw player"); }
};

class Visibility : public testutil::CLogDirTest
{
protected:
    void SetUp() override
    {
        testutil::CLogDirTest::SetUp();
        g_Calls.clear();
        // Add places every probe along x from this eye, so the dx it is given is the probe's
        // distance from the eye.
        m_Scene.m_View.m_vEye = CVector{20000, 20000, 0};
        m_Scene.m_Cells.ShowAllCells();
    }
    CDrawProbe* Add(const char* name, float dx, float radius = 1.0f)
    {
        auto* o = new CDrawProbe(name, CVector{20000 + dx, 20000, 0}, radius);
        g_ObjectList.AddObject(o);
        return o;
    }
    // Scans only the first m_nVisible entries of m_Visible, the part the last visibility pass
    // filled.
    bool InVisible(const CMMObject* o) const
    {
        for (int i = 0; i < g_ObjectList.m_nVisible; ++i)
            if (g_ObjectList.m_Visible[i] == o) return true;
        return false;
    }
    worldtest::CScene m_Scene;
};

} // namespace

TEST(DetailLevel, StepsAtFiveTenTwentyAndHundredRadii)
{
    worldtest::CScene scene;
    // The argument is compared against 25, 100, 400 and 10000, the squares of 5, 10, 20 and 100
    // radii; a value equal to a bound still gives the lower level, and anything past 10000 gives
    // -1.
    const struct
    {
        float x, level;
    } cases[] = {{0, 0},   {25, 0},  {25.01f, 1}, {100, 1},   {100.5f, 2},
                 {400, 2}, {401, 3}, {10000, 3},  {10001, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CObjectList::GetDetailLevel(c.x), c.level) << c.x;
    g_Settings.ModelQuality = 4;                          // a coarser model quality moves every step in
    // With quality 4 the argument is scaled by 4, so 25.01 becomes 100.04, past the 100 step:
    // level 2 rather than the table's 1.
    EXPECT_EQ(CObjectList::GetDetailLevel(25.01f), 2.0f); // 100.04
}

TEST_F(Visibility, CullsAtTheViewRangeButTestsLargeObjectsFurther)
{
    // The distances below are multiples of this view range R.
    const float R = 2560.0f;
    CDrawProbe* beyond = Add("beyond", 1.05f * R, 200.0f);
    CDrawProbe* within = Add("within", 0.5f * R, 200.0f);
    CDrawProbe* large = Add("large", -1.5f * R, 200.0f);
    CDrawProbe* tooFar = Add("toofar", 1.6f * R, 200.0f);
    // Only objects passed to AddChild are tested past R: large at 1.5R (3840) is kept, toofar at
    // 1.6R (4096) is not, and beyond, at 1.05R (2688) but never a child, is culled.
    g_ObjectList.AddChild(large);
    g_ObjectList.AddChild(tooFar);
    g_ObjectList.CheckVisibility(false);
    EXPECT_TRUE(InVisible(within));
    EXPECT_TRUE(InVisible(large));
    EXPECT_FALSE(InVisible(beyond));
    EXPECT_FALSE(InVisible(tooFar));
    EXPECT_EQ(g_ObjectList.m_nVisible, 2);
    EXPECT_EQ(g_ObjectList.m_nNearInvisible, 0);
    // 6.4 squared is 40.96, between 25 and 100, hence level 1.
    EXPECT_EQ(within->m_nDetailLevel, 1); // 1280 / 200 = 6.4 radii
}

TEST_F(Visibility, AnObjectInTwoCellsIsRecordedOnce)
{
    CDrawProbe* o = Add("twice", 10);
    // A second cell now lists o as well; the visible list must still hold it once.
    m_Scene.m_Cells.AddTo(worldtest::CellOf(CVector{0, 0, 0}), o);
    CDrawProbe* hidden = Add("hidden", 20);
    // Not shown, so it is counted among the near-invisible objects, again only once although two
    // cells list it.
    hidden->m_bShown = 0;
    m_Scene.m_Cells.AddTo(worldtest::CellOf(CVector{0, 0, 0}), hidden);
    g_ObjectList.CheckVisibility(false);
    EXPECT_EQ(g_ObjectList.m_nVisible, 1);
    EXPECT_EQ(g_ObjectList.m_nNearInvisible, 1);
}

TEST_F(Visibility, PreDrawGoesNearestFirstWithInvisibleKeysTripled)
{
    // The view reports every centre with y above 20000.5 as hidden, so only the probe placed 3
    // along y is out of sight.
    m_Scene.m_View.m_Hidden = [](const CVector& c, float) { return c.y > 20000.5f; };
    CDrawProbe* at10 = Add("10", 10);
    CDrawProbe* at5 = Add("5", 5);
    auto* at3 = new CDrawProbe("3", CVector{20000, 20003, 0});
    g_ObjectList.AddObject(at3);
    for (CMMObject* o : {static_cast<CMMObject*>(at10), static_cast<CMMObject*>(at5)})
        o->m_bPreDrawVisible = 1;
    at3->m_bPreDrawInvisible = 1;
    g_ObjectList.CheckVisibility(true);
    // The hidden probe at distance 3 has its key tripled, which sorts it after the probe at 5 and
    // before the one at 10.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre 5", "pre 3", "pre 10"}));
}

TEST_F(Visibility, ThePlayersGliderGetsTheFirstPreDraw)
{
    CDrawProbe* other = Add("other", 1);
    other->m_bPreDrawVisible = 1;
    auto* player = new CPlayerProbe;
    player->m_Frame.SetPosition(CVector{20002, 20000, 0});
    player->m_fRadius = 1.0f;
    player->m_bPreDrawVisible = 1;
    g_ObjectList.AddObject(player);
    // The list finds the player only through this global; it is cleared straight after the pass so
    // later tests do not see it.
    g_pPlayerGlider = player;
    g_ObjectList.CheckVisibility(true);
    g_pPlayerGlider = nullptr;
    // The player, at distance 2, comes before the probe at distance 1.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre player", "pre other"}));
}

TEST_F(Visibility, DrawsFarToNearAndLeavesFarObjectsToTheFlyPass)
{
    Add("10", 10);
    Add("20", 20);
    // At 0.8R, far-drawn and a child, this probe is skipped by Render(false) and drawn by the fly
    // pass.
    CDrawProbe* far = Add("far", 0.8f * 2560.0f, 100.0f);
    far->m_bFarDrawn = 1;
    g_ObjectList.AddChild(far);
    CDrawProbe* ghost = Add("ghost", 30);
    // Not shown, but its invisible-draw and invisible-post-draw flags make Render(false) call
    // DrawNVisible and PostDraw on it.
    ghost->m_bShown = 0;
    ghost->m_bDrawInvisible = 1;
    ghost->m_bPostDrawInvisible = 1;
    CEffectQueueProbe queue;
    IEffectQueue* saved = g_pEffectQueue;
    // The probe queue stands in for the global one so resets are logged; the saved pointer is put
    // back at the end.
    g_pEffectQueue = &queue;
    g_ObjectList.CheckVisibility(false);
    g_ObjectList.Render(false);
    // Far to near: 20 before 10, then the not-shown probe's two invisible hooks.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"draw 20", "draw 10", "nvis ghost", "post ghost"}));
    g_Calls.clear();
    // What the far objects queued for the effect pass goes with the queue.
    g_ObjectList.RenderFly();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"draw far", "reset effects"}));
    g_Calls.clear();
    // Render(true) draws the far probe first and, unlike RenderFly, does not reset the effect
    // queue.
    g_ObjectList.Render(true);
    EXPECT_EQ(g_Calls.front(), "draw far");
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "reset effects"), 0);
    g_pEffectQueue = saved;
}

TEST_F(Visibility, TheWaterPassDrawsAHiddenPlayerAndRestoresIt)
{
    auto* player = new CPlayerProbe;
    player->m_Frame.SetPosition(CVector{20002, 20000, 0});
    player->m_fRadius = 1.0f;
    player->m_bShown = 0;
    g_ObjectList.AddObject(player);
    g_pPlayerGlider = player;
    CDrawProbe* far = Add("far", 0.8f * 2560.0f, 100.0f);
    far->m_bFarDrawn = 1;
    g_ObjectList.AddChild(far);
    g_ObjectList.RenderForWater();
    g_pPlayerGlider = nullptr;
    // Everything visible is drawn, the far object too; the player was shown
    // for the pass only.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pre player", "draw far", "draw player"}));
    // Once RenderForWater returns, the player is hidden again and the water-pass flag is cleared.
    EXPECT_EQ(player->m_bShown, 0);
    EXPECT_EQ(g_ObjectList.m_bWaterPass, 0);
}

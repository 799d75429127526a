// A tree of the sample location rammed by the player's glider in the running
// game: each blow costs it health, and the blow that fells it hides the tree
// and leaves the wood explosion where it stood.
#include "common/GameDriver.h"

#include "units/ExploObject.h"
#include "units/GliderObject.h"
#include "world/ObjectList.h"
#include "world/TreeObject.h"
#include "world/TypeManagers.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

namespace
{

class FelledTree : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    FelledTree() { m_StartSize = apptest::kPlaySize; }
    // The explosions of the list of the type named.
    static int Explosions(const char* type)
    {
        const std::int32_t wanted = g_ExploManager.FindName(type);
        SPointerArray<CMMObject> list;
        g_ObjectList.GetObjectList(OBJ_EXPLOSION, list);
        int n = 0;
        for (int i = 0; i < list.count; ++i)
            if (auto* e = dynamic_cast<CExploObject*>(list.items[i]); e && e->m_iType == wanted) ++n;
        return n;
    }
};

} // namespace

TEST_F(FelledTree, RammedUntilItFallsItBurstsIntoWood)
{
    ASSERT_GE(g_ExploManager.FindName("EXP_WOOD_01"), 0) << "the sample has the felled tree's explosion";
    auto* tree = dynamic_cast<CTreeObject*>(g_ObjectList.FindByGameId("BIG_PINE", OBJ_TREE));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->m_bDamageable && tree->m_bCollidable)
        << "the big pine stops a glider and can fall; radius " << tree->m_fRadius;
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    const CVector at = tree->GetPosition();
    const float health = tree->m_fHealth;
    // Blow after blow from the south at 80 units a second, a little above
    // the tree's foot, until the tree is down (a few dozen at most).
    int blows = 0;
    while (tree->m_bShown && blows < 40)
    {
        ++blows;
        glider->m_Frame.SetForward(SampleOffset(0.0f, 1.0f));
        glider->SetPosition(at + SampleOffset(0.0f, -(tree->m_fRadius + glider->m_fRadius + 6.0f), 6.0f));
        glider->m_vVelocity = SampleOffset(0.0f, 80.0f);
        for (int i = 0; i < 10 && tree->m_bShown; ++i)
            ASSERT_TRUE(Frame());
        if (blows == 1)
        {
            EXPECT_LT(tree->m_fHealth, health) << "the first blow hurts the tree";
        }
    }
    ASSERT_FALSE(tree->m_bShown) << "still standing after " << blows << " blows, health " << tree->m_fHealth;
    EXPECT_EQ(Explosions("EXP_WOOD_01"), 1);
    glider->m_vVelocity = CVector{};
}

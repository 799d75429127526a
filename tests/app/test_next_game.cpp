// The game after the last one, in the running sample application: whether
// the last one ended with the player's death or with the way back to the
// main menu, the new game's guns and engine are heard, and the music has
// forgotten the groups that attacked in the last one (the world that held
// them is gone; under the sanitizers a group asked after its end is a
// report).
#include "society/MechGroup.h"
#include "sound/SoundManager.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

class NextGame : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    NextGame() { m_StartSize = apptest::kPlaySize; }
    // The game, once its end has led back to the main menu, closes; a new
    // game is prepared and flown with the gun's trigger held.
    ::testing::AssertionResult NewGame()
    {
        if (m_App.m_nGameMode != CMMApp::kModeMainMenu)
            return ::testing::AssertionFailure() << "the game did not end: mode " << m_App.m_nGameMode;
        m_App.CloseGame();
        m_App.m_nQuit = 0;
        m_App.m_nGameMode = CMMApp::kModeNewGame;
        if (!m_App.PrepareGame() || !gametest::g_GameDriver.IsEntered())
            return ::testing::AssertionFailure() << "no new game: " << Tree().ErrorLog();
        g_MMEngine.m_bLeaveCycle = 0;
        g_MMEngine.m_nExitReason = 0;
        gametest::g_GameDriver.SetFreeCamera(false);
        apptest::CHeldKeys keys;
        keys.m_held = kFire;
        keys.m_held2 = kForward;
        for (int i = 0; i < 20; ++i)
            if (!Frame(&keys)) return ::testing::AssertionFailure() << "no frame in the new game";
        return ::testing::AssertionSuccess();
    }
    static constexpr int kFire = 0x1D;    // left Ctrl
    static constexpr int kForward = 0x11; // W
};

TEST_F(NextGame, AfterADeathOrTheMainMenuTheNewGameIsHeardAndTheOldGroupsAreForgotten)
{
    ASSERT_NE(g_pSoundManager, nullptr);
    struct SEnd
    {
        const char* name;
        std::function<void()> end;
    };
    const SEnd ends[] = {
        {"the player's death",
         []
         {
             if (g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid)
                 g_pPlayerGlider->m_pMechanoid->m_GliderData.m_bDestroyed = 1;
         }},
        {"the pause menu's way to the main menu",
         []
         {
             g_MMEngine.m_bLeaveCycle = 1;
             g_MMEngine.m_nExitReason = CMMApp::kExitMainMenu;
         }},
    };
    for (const SEnd& e : ends)
    {
        SCOPED_TRACE(e.name);
        // A group of the world attacks the player.
        CMechGroup2* attacker = nullptr;
        for (CMechGroup2* g : g_MechGroupList2.m_Groups)
            if (g && g != g_pPlayerGroup) attacker = g;
        ASSERT_NE(attacker, nullptr);
        m_App.m_Music.AddAttacker(attacker);
        ASSERT_TRUE(Frame());
        e.end();
        for (int i = 0; i < 5 && m_App.m_nGameMode != CMMApp::kModeMainMenu; ++i)
            ASSERT_TRUE(Frame());
        ASSERT_TRUE(NewGame());
        EXPECT_TRUE(m_App.m_Music.m_Attackers.empty());
        EXPECT_GT(g_pSoundManager->GetActiveCount(), 0) << "nothing sounds in the new game";
    }
}

} // namespace

// The depot's one-time events over hours of game time in the running sample:
// the merchants give the depot to the player's clan when the player first
// flies into its yard, and send a guard an hour after the depot is armed.
// Each is told once, however often the player flies through the yard again,
// and after a quick save and its load as well.
#include "common/GameDriver.h"

#include "hud/messages/Messager.h"
#include "location/Environment.h"
#include "platform/CodePage.h"
#include "script/game/ScriptManager.h"
#include "ui/markup/HTMLObject.h"
#include "units/GliderObject.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/SysObject.h"
#include "world/World.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

class DepotHours : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    DepotHours() { m_StartSize = apptest::kPlaySize; }

    void SetUp() override
    {
        CRunningAppTest::SetUp();
        g_MMEngine.m_bOutsideSave = 1;
    }

    // The game clock moves on by about the seconds (two minutes of them to
    // a game hour), the world and the environment as the game cycle's
    // waiting moves them, the last few seconds in frames: the hourly
    // mission script and the scripts' timers run as in play.
    void Pass(float seconds)
    {
        // The hour is crossed in a frame: the frame runs the hourly script.
        const float end = g_Environment.m_fTime * 120.0f + seconds;
        for (float now = g_Environment.m_fTime * 120.0f; now < end; now = g_Environment.m_fTime * 120.0f)
        {
            const float toHour = (std::floor(g_Environment.m_fTime) + 1.0f) * 120.0f - now;
            const float step = std::min({end - now, toHour - 0.5f, 10.0f});
            if (step > kStep)
            {
                g_Environment.Run(step);
                g_pWorld->RunWorld(step);
            }
            Frame();
            Count();
        }
    }
    // The player's glider flies into the depot's yard, stays a moment and
    // flies out again.
    void VisitYard()
    {
        CGliderObject* player = gametest::g_GameDriver.GetPlayerGlider();
        ASSERT_NE(player, nullptr);
        const CSysObject* yard = g_ObjectList.FindSysObject("DEPOT_YARD", 0);
        ASSERT_NE(yard, nullptr);
        const CVector outside = yard->m_Frame.m_vPosition + CVector{400.0f, 0.0f, 10.0f};
        for (const CVector& at : {yard->m_Frame.m_vPosition + CVector{0.0f, 0.0f, 10.0f}, outside})
            for (int i = 0; i < 10; ++i)
            {
                player->SetPosition(at);
                player->m_vVelocity = CVector{};
                Frame();
                Count();
            }
    }
    // The messages the panel got since the last count: its newest lines.
    void Count()
    {
        if (!g_pMessager || !g_pMessager->GetDocument()) return;
        const int written = g_pMessager->m_Ring.m_nWrite;
        int fresh = written - m_nSeen;
        if (fresh < 0) fresh = written; // the panel was cleared (a load)
        m_nSeen = written;
        CHTMLObjectView* doc = g_pMessager->GetDocument();
        for (int b = std::max(0, doc->GetBlockCount() - fresh); b < doc->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = doc->GetBlocks()[b];
            std::string text;
            for (int e = block.first; e <= block.last; ++e)
                text += doc->m_Elements[std::size_t(e)].Text;
            if (text.find(m_Reached) != std::string::npos) ++m_nReached;
            if (text.find(m_Guard) != std::string::npos) ++m_nGuard;
        }
    }
    const std::string m_Reached = plat::Utf8ToCp1251("Торговцы отдали склад");
    const std::string m_Guard = plat::Utf8ToCp1251("Торговцы выслали охрану");
    int m_nSeen = 0;
    int m_nReached = 0;
    int m_nGuard = 0;
};

} // namespace

TEST_F(DepotHours, TheDepotIsGivenAndGuardedOnceInHoursOfPlayAndAfterALoad)
{
    auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager);
    ASSERT_NE(scripts, nullptr);
    Count();
    // The first hour arms the depot and puts the sensor in its yard.
    Pass(130.0f);
    ASSERT_EQ(scripts->GetVar("DEPOT_ARMED"), 1) << Tree().ErrorLog();
    VisitYard();
    EXPECT_EQ(m_nReached, 1);
    // Hours on, the guard is sent once; the yard, flown through again
    // every hour, tells nothing more.
    for (int hour = 0; hour < 3; ++hour)
    {
        Pass(120.0f);
        VisitYard();
    }
    EXPECT_EQ(m_nReached, 1);
    EXPECT_EQ(m_nGuard, 1);

    // A quick save, and its load a while later: what was told is not told
    // again in the hours after.
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    Pass(60.0f);
    ASSERT_TRUE(QuickLoad());
    for (int hour = 0; hour < 3; ++hour)
    {
        Pass(120.0f);
        VisitYard();
    }
    EXPECT_EQ(m_nReached, 1);
    EXPECT_EQ(m_nGuard, 1);
}

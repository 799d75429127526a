// The mission scripts' hold on the running game's groups and quest log: a
// script hides the sample patrol (its gliders are no longer drawn) and shows
// it again, and TASKEXIST without its flag answers the engine's switch,
// whatever the quest log holds; a script gives the player things, takes
// goods, asks the hold and kills the player as the game does, and its
// messages reach the message panel.
#include "common/GameDriver.h"

#include "foundation/Settings.h"
#include "hud/messages/Messager.h"
#include "location/Environment.h"
#include "script/TextDB.h"
#include "script/game/TextDatabase.h"
#include "ui/markup/HTMLObject.h"
#include "units/EquipmentManager.h"
#include "world/GameWorldState.h"
#include "script/MMScriptManager.h"
#include "script/game/QuestLog.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/HitIndicators.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "script/game/ScriptManager.h"
#include "tools/mksample/SampleScripts.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

class MissionGroups : public apptest::CRunningAppTest
{
protected:
    // Play judged by the game's state, not by its picture.
    MissionGroups() { m_StartSize = apptest::kPlaySize; }
    // Compiles a mission script into the running game's SCRIPT\bin\.
    void Script(const std::string& name, const std::string& source)
    {
        ASSERT_TRUE(WriteMissionScript(Tree().Path().string(), name, ".qst", source));
    }
    static bool Drawn(const CMMObject* o)
    {
        for (int i = 0; i < g_ObjectList.m_nVisible; ++i)
            if (g_ObjectList.m_Visible[i] == o) return true;
        return false;
    }
};

} // namespace

TEST_F(MissionGroups, AScriptHidesAndShowsTheSamplePatrol)
{
    Script("GROUPS", "PROC HIDE\n_HIDEOBJECT(PATROL1)\nEND\nPROC SHOW\n_SHOWOBJECT(PATROL1)\nEND\n");
    CMechGroup2* patrol = g_MechGroupList2.FindGroup("PATROL1");
    ASSERT_NE(patrol, nullptr);
    ASSERT_GT(patrol->GetMemberCount(), 0);
    // Near the start the patrol flies as gliders, in view of the camera
    // placed behind the first of them.
    CGliderObject* glider = nullptr;
    for (int i = 0; i < 400 && !glider; ++i)
    {
        ASSERT_TRUE(Frame());
        glider = GetMemberGlider(patrol->GetMember(0));
    }
    ASSERT_NE(glider, nullptr) << "the patrol came near";
    auto look = [&]
    {
        gametest::g_GameDriver.SetFreeCamera(true);
        const CVector at = glider->GetPosition();
        gametest::g_GameDriver.m_fHeading = 0.0f;
        gametest::g_GameDriver.m_fPitch = -0.3f;
        gametest::g_GameDriver.m_vPosition = CVector{at.x, at.y - 60.0f, at.z + 20.0f};
        ASSERT_TRUE(Frame());
    };
    look();
    EXPECT_TRUE(Drawn(glider)) << "the patrol is seen before the script runs";

    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("GROUPS", 2, "HIDE"));
    EXPECT_TRUE(patrol->IsHidden());
    look();
    EXPECT_FALSE(glider->m_bShown);
    EXPECT_FALSE(Drawn(glider)) << "a hidden group is not drawn";

    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("GROUPS", 2, "SHOW"));
    EXPECT_FALSE(patrol->IsHidden());
    look();
    EXPECT_TRUE(glider->m_bShown);
    EXPECT_TRUE(Drawn(glider)) << "shown again";
    gametest::g_GameDriver.SetFreeCamera(false);
}

TEST_F(MissionGroups, TaskExistWithoutAFlagAnswersTheEngineSwitch)
{
    Script("TASKS", "PROC NEXT\n_STARTTIMER(TASKS.NEXTTASK,2)\nEND\n"
                    "PROC ASK\nIF(_TASKEXIST())\n{\n_SETEVENT(TASKS.ASKED)\n}\nEND\n");
    struct SRow
    {
        const char* name;
        bool timer;
        bool openQuest;
        std::uint8_t setting;
        bool expected;
    };
    const SRow rows[] = {
        {"no next-task timer", false, false, 0, true},
        {"a timer, the switch at its start value", true, false, 0, false},
        {"a timer, an open quest, the switch off", true, true, 0, false},
        {"a timer, an empty log, the switch on", true, false, 1, true},
    };
    ASSERT_NE(g_pQuestLog, nullptr);
    EXPECT_EQ(SEngineSettings().TaskExist, 0) << "off unless the engine turns it on";
    const std::uint8_t saved = g_Settings.TaskExist;
    for (const SRow& row : rows)
    {
        g_pMMScriptManager->Reset();
        g_pQuestLog->Init();
        g_Settings.TaskExist = row.setting;
        if (row.openQuest) g_pQuestLog->AddQuest("Q_TEST", "Q_TEST_TITLE", 1, "");
        if (row.timer)
        {
            ASSERT_TRUE(g_pMMScriptManager->MMRunScript("TASKS", 2, "NEXT")) << row.name;
        }
        g_pMMScriptManager->MMRunScript("TASKS", 2, "ASK");
        EXPECT_EQ(g_pMMScriptManager->CheckVar("TASKS.ASKED"), row.expected) << row.name;
    }
    g_Settings.TaskExist = saved;
    g_pMMScriptManager->Reset();
    g_pQuestLog->Init();

    // The player's things and death by script, as the game does them: a
    // count of 0 is reported once and the gun is still fitted; giving and
    // taking leave no result line for a later menu; a scripted death is a
    // weapon's, not radiation on the anomaly gauges.
    Script("PLAYER", "PROC GIVE\n_ADDOBJECT(GUN_CANNON,0)\n_ADDOBJECT(TOV_ORE,3)\n_REMOVEOBJECT(TOV_ORE,1)\n"
                     "_SETEVENT(PLAYER.GIVEN)\nEND\nPROC DOOM\n_DIE()\n_SETEVENT(PLAYER.DEAD)\nEND\n");
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    CMechanoid& player = *glider->m_pMechanoid;
    ASSERT_NE(g_pScriptManager, nullptr);
    const int results = g_pScriptManager->GetResults()->m_iResultCount;
    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("PLAYER", 2, "GIVE"));
    EXPECT_TRUE(g_pMMScriptManager->CheckVar("PLAYER.GIVEN"));
    EXPECT_EQ(player.m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index(), g_GunManager.FindName("GUN_CANNON"));
    EXPECT_TRUE(player.m_Garbage.HasGoods("TOV_ORE", ITEM_GOODS, 2));
    EXPECT_FALSE(player.m_Garbage.HasGoods("TOV_ORE", ITEM_GOODS, 3));
    EXPECT_EQ(g_pScriptManager->GetResults()->m_iResultCount, results);
    const std::string log = Tree().ErrorLog();
    EXPECT_EQ(log.find("invalid number of objects"), log.rfind("invalid number of objects")) << log;
    EXPECT_NE(log.find("CMMScriptManager::AddObject invalid number of objects"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");

    // What the hold has, asked as the hold answers: goods it lacks are not
    // there even when none are asked for (an empty count is 0).
    Script("HAS", "PROC ASK\nIF(_PLAYERHAS(TOV_CRYSTAL,))\n{\n_SETEVENT(HAS.NOTHING)\n}\n"
                  "IF(_PLAYERHAS(TOV_ORE,2))\n{\n_SETEVENT(HAS.ORE)\n}\nIF(_PLAYERHAS(TOV_ORE,3))\n{\n"
                  "_SETEVENT(HAS.MORE)\n}\nEND\n");
    ASSERT_FALSE(player.m_Garbage.HasGoods("TOV_CRYSTAL", ITEM_GOODS, 1));
    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("HAS", 2, "ASK"));
    EXPECT_FALSE(g_pMMScriptManager->CheckVar("HAS.NOTHING"));
    EXPECT_TRUE(g_pMMScriptManager->CheckVar("HAS.ORE"));
    EXPECT_FALSE(g_pMMScriptManager->CheckVar("HAS.MORE"));

    // A mission gives a reactor as a new extra item; the fitted reactor
    // stays.
    Script("REACTOR", "PROC GIVE\n_ADDOBJECT(REACTOR_GLIDER)\nEND\n");
    const std::int32_t reactor = g_EquipmentManager.FindName("REACTOR_GLIDER");
    ASSERT_NE(reactor, -1);
    const SMechConfig fitted = player.m_gEqp.m_Config[CFG_REACTOR];
    const int extras = player.m_nAddCount;
    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("REACTOR", 2, "GIVE"));
    ASSERT_EQ(player.m_nAddCount, extras + 1);
    EXPECT_EQ(player.GetAddEquipment(extras)->GetIndex(), reactor);
    EXPECT_EQ(std::memcmp(&player.m_gEqp.m_Config[CFG_REACTOR], &fitted, sizeof fitted), 0);

    // A mission's message reaches the message panel once: here from the
    // procedure of a timer that the game's frame finds due.
    CXAnsiString done, doneName;
    ASSERT_TRUE(g_pTextDB && g_pTextDB->Lookup(STextKey("Q1_DONE"), done, doneName));
    const std::string words = std::string(done.GetText()).substr(0, std::string(done.GetText()).find('<'));
    ASSERT_FALSE(words.empty());
    auto panelLines = [&words]
    {
        int found = 0;
        CHTMLObjectView* doc = g_pMessager ? g_pMessager->GetDocument() : nullptr;
        for (int b = 0; doc && b < doc->GetBlockCount(); ++b)
        {
            const SHTMLBlock& block = doc->GetBlocks()[b];
            std::string text;
            for (int e = block.first; e <= block.last; ++e)
                text += doc->m_Elements[std::size_t(e)].Text;
            found += text.find(words) != std::string::npos;
        }
        return found;
    };
    Script("SAY", "PROC SAY\n_STARTTIMER(SAY,0)\nEND\nPROC SAY_TIMEOUT\n_INFO(Q1_DONE)\nEND\n");
    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("SAY", 2, "SAY"));
    ASSERT_EQ(panelLines(), 0);
    g_Environment.m_fDays += 0.01f;
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(g_pMMScriptManager->Timers().empty()) << "the timer ran";
    EXPECT_EQ(panelLines(), 1) << "the mission's message is on the panel";
    g_pAppEvent->UpdateRuntimeScriptMessages(1);
    EXPECT_EQ(panelLines(), 1) << "and only once";

    std::fill(std::begin(g_PlayerAnomalyLevels), std::end(g_PlayerAnomalyLevels), 0.0f);
    const float environment = g_PlayerHitIndicators[HIT_ENVIRONMENT];
    ASSERT_TRUE(g_pMMScriptManager->MMRunScript("PLAYER", 2, "DOOM"));
    EXPECT_TRUE(g_pMMScriptManager->CheckVar("PLAYER.DEAD"));
    EXPECT_TRUE(player.IsKilled());
    EXPECT_EQ(g_PlayerAnomalyLevels[0], 0.0f);
    EXPECT_EQ(g_PlayerHitIndicators[HIT_ENVIRONMENT], environment);
    g_pMMScriptManager->Reset();
}

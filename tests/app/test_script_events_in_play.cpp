// Script events that the units raise in play, in the running sample
// application: the player's shots that hit a machine reach the script bound
// to the event "OnHit" (the sample's base script, which counts the hits),
// and a push of the glider into a machine reaches "OnPush".
#include "platform/Ini.h"
#include "script/Script.h"
#include "script/game/ScriptManager.h"
#include "units/GliderObject.h"
#include "world/Mech.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

class ScriptEventsInPlay : public apptest::CKeyFlightAppTest
{
protected:
    void SetUp() override
    {
        apptest::CKeyFlightAppTest::SetUp();
        // Every object's hits go to the sample's base script.
        ASSERT_TRUE(plat::WritePrivateProfileString("EVENTS", "OnHit", "sample_base",
                                                    (Tree().Path() / "Data/CONFIG/objects.ini").c_str()));
    }
    static int Hits()
    {
        auto* manager = dynamic_cast<CScriptManager*>(g_pScriptManager);
        auto* script = manager ? dynamic_cast<CScript*>(manager->LoadScript("sample_base")) : nullptr;
        const char* hits = script ? script->GetVarValue("HITS") : nullptr;
        return hits ? std::atoi(hits) : 0;
    }
    // A machine of a group (not the player's).
    static CGliderObject* Machine()
    {
        SPointerArray<CMMObject> gliders;
        g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
        for (int i = 0; i < gliders.count; ++i)
        {
            auto* g = dynamic_cast<CGliderObject*>(gliders.items[i]);
            if (g && g != g_pPlayerGlider && g->m_pMech && g->m_bAlive) return g;
        }
        return nullptr;
    }
};

TEST_F(ScriptEventsInPlay, ThePlayersShotsThatHitAMachineReachItsOnHit)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "script events test"));
    Fly(2);
    CGliderObject* machine = nullptr;
    for (int i = 0; i < 200 && !(machine = Machine()); ++i)
        Fly(1);
    ASSERT_NE(machine, nullptr) << "no machine came out";
    ASSERT_EQ(Hits(), 0);
    // The machine hovers still 25 units before the player's guns.
    Glider().m_Frame.UpdateAxes();
    const CVector ahead = Glider().GetPosition() + Glider().ForwardAxis() * 25.0f;
    m_keys.m_held = 0x1D; // left Ctrl: fire
    for (int i = 0; i < 40 && Hits() == 0; ++i)
    {
        machine->SetPosition(ahead);
        machine->m_vVelocity = CVector{};
        Glider().m_vVelocity = CVector{};
        Fly(1);
    }
    m_keys.m_held = -1;
    EXPECT_GT(Hits(), 0) << "the machine's OnHit never ran";
    app.Done();
}

} // namespace

// Script events that the units, the groups and the scripts raise in play,
// in the running sample application: the player's shots that hit a machine
// reach the script bound to the event "OnHit" (the sample's base script,
// which counts the hits); a push into a machine, a shot under a tower's
// watch, a machine bought over to the player, a machine the player comes
// near enough to talk to (its script makes it speak: the line in the
// message panel) and money a script pays each reach a probe script's
// handler, whose effect the test sees.
#include "hud/messages/Messager.h"
#include "platform/Ini.h"
#include "script/MMScriptManager.h"
#include "script/Script.h"
#include "script/game/ScriptManager.h"
#include "tools/scriptc/CodeTreeBuilder.h"
#include "ui/markup/HTMLObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "units/TowerObject.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

class ScriptEventsInPlay : public apptest::CKeyFlightAppTest
{
protected:
    void SetUp() override
    {
        apptest::CKeyFlightAppTest::SetUp();
        // Play judged by the scripts' state, not by the picture.
        SetScreenSize(apptest::kPlaySize.x, apptest::kPlaySize.y);
        // Every object's hits go to the sample's base script.
        ASSERT_TRUE(plat::WritePrivateProfileString("EVENTS", "OnHit", "sample_base",
                                                    (Tree().Path() / "Data/CONFIG/objects.ini").c_str()));
    }
    // A variable of a compiled script, as a number.
    static int Var(const char* script, const char* name)
    {
        auto* manager = dynamic_cast<CScriptManager*>(g_pScriptManager);
        auto* loaded = manager ? dynamic_cast<CScript*>(manager->LoadScript(script)) : nullptr;
        const char* value = loaded ? loaded->GetVarValue(name) : nullptr;
        return value ? std::atoi(value) : 0;
    }
    static int Hits() { return Var("sample_base", "HITS"); }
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

// A probe script bound to the events: each handler leaves its mark.
class ScriptEventsProbe : public ScriptEventsInPlay
{
protected:
    void SetUp() override
    {
        ScriptEventsInPlay::SetUp();
        CCodeTreeBuilder b;
        SScriptSymbol* pushes = b.Var("PUSHES", DT_INT);
        SScriptSymbol* watched = b.Var("WATCHED", DT_INT);
        std::vector<CTreeNode*> procs;
        int area = 0;
        // A handler of one argument (the machine's mech) that leaves its mark.
        auto handler = [&](const char* event, const std::function<CTreeNode*(SScriptSymbol*)>& mark)
        {
            SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, ++area);
            SScriptSymbol* proc = b.Proc(event, DT_INT);
            procs.push_back(b.ProcDecl(proc, {object}, b.List({mark(object)})));
        };
        handler("OnPush", [&](SScriptSymbol*) { return b.Inc(pushes); });
        handler("OnPlayerAttackSafeZone", [&](SScriptSymbol*) { return b.Inc(watched); });
        // The machine speaks to the player who comes near.
        handler("OnTalk",
                [&](SScriptSymbol* o) {
                    return b.Oper(84, DT_CHAR, {b.Ident(o), b.Str("TALK_PROBE")});
                });
        // The player is paid for each machine that comes into view, and
        // the views are counted.
        SScriptSymbol* viewed = b.Var("VIEWED", DT_INT);
        {
            SScriptSymbol* o = b.Var("OBJECT", DT_CHAR, nullptr, ++area);
            procs.push_back(b.ProcDecl(b.Proc("OnView", DT_INT), {o},
                                       b.List({b.Oper(7, DT_CHAR, {b.Str("1"), b.Str("250")}), b.Inc(viewed)})));
        }
        // A machine asked to go over to the player's organisation goes.
        SScriptSymbol* object = b.Var("OBJECT", DT_CHAR, nullptr, ++area);
        SScriptSymbol* org = b.Var("ORG", DT_CHAR, nullptr, area);
        procs.push_back(b.ProcDecl(b.Proc("OnTryConvict", DT_INT), {object, org},
                                   b.List({b.Oper(45, DT_CHAR, {b.Ident(object), b.Ident(org)})})));
        b.SetRoot(b.List(procs));
        ASSERT_TRUE(WriteScriptFile((Tree().Path() / "Data" / "Bin" / "probe.bin").string(), b.Bytes()));
        const std::string ini = (Tree().Path() / "Data/CONFIG/objects.ini").string();
        for (const char* event :
             {"OnPush", "OnPlayerAttackSafeZone", "OnTalk", "OnView", "OnTryConvict"})
            ASSERT_TRUE(plat::WritePrivateProfileString("EVENTS", event, "probe", ini.c_str()));
    }
    // The machine held still at that distance before the player's glider.
    void HoldAhead(CGliderObject& machine, float distance)
    {
        Glider().m_Frame.UpdateAxes();
        machine.SetPosition(Glider().GetPosition() + Glider().ForwardAxis() * distance);
        machine.m_vVelocity = CVector{};
    }
    // The message panel's lines, each as its texts joined, with the colours
    // of its first and last texts.
    struct SLine
    {
        std::string text;
        std::uint32_t firstColour = 0;
        std::uint32_t lastColour = 0;
    };
    static std::vector<SLine> PanelLines()
    {
        std::vector<SLine> lines;
        CHTMLObjectView* doc = g_pMessager ? g_pMessager->GetDocument() : nullptr;
        if (!doc) return lines;
        for (int i = 0; i < doc->GetBlockCount(); ++i)
        {
            const SHTMLBlock& block = doc->GetBlocks()[i];
            SLine line;
            for (int e = block.first; e <= block.last; ++e)
            {
                const SHTMLElement& element = doc->m_Elements[std::size_t(e)];
                if (line.text.empty()) line.firstColour = element.Color;
                line.text += element.Text;
                line.lastColour = element.Color;
            }
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ScriptEventsProbe, PushesWatchedShotsConvictionsSpeechAndMoneyReachTheirHandlers)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "script events probe test"));
    ASSERT_NE(g_pMMScriptManager, nullptr);
    Fly(2);
    CGliderObject* machine = nullptr;
    for (int i = 0; i < 200 && !(machine = Machine()); ++i)
        Fly(1);
    ASSERT_NE(machine, nullptr) << "no machine came out";
    ASSERT_NE(machine->m_pMech, nullptr);
    ASSERT_TRUE(g_pMessager && g_pMessager->GetDocument());
    CMechanoid& player = *Glider().m_pMechanoid;
    const std::string speaker =
        machine->m_pMech->m_szName[0] ? machine->m_pMech->m_szName : machine->m_pMech->m_szId;
    // A script's speech: the speaker named in the panel's own colour (not
    // the green of a line said in flight), the words in white.
    const std::uint32_t green = g_pMessager->GetDocument()->m_NamedColours[CHTMLObject::kGreen];
    const std::uint32_t white = g_pMessager->GetDocument()->m_NamedColours[CHTMLObject::kWhite];
    auto spoken = [&]
    {
        for (const SLine& line : PanelLines())
            if (line.text == speaker + ": TALK_PROBE")
                return line.firstColour != green && line.lastColour == white ? 1 : -1;
        return 0;
    };

    struct SCase
    {
        const char* event;
        std::function<void()> make;  // one frame's doing
        std::function<int()> effect; // above 0 once the handler has run
    };
    const SCase cases[] = {
        {"OnPush",
         [&]
         {
             HoldAhead(*machine, 4.0f);
             Glider().m_vVelocity = Glider().ForwardAxis() * 30.0f;
         },
         [] { return Var("probe", "PUSHES"); }},
        {"OnPlayerAttackSafeZone",
         [&]
         {
             // Fired from above a live tower, inside its watch.
             SPointerArray<CMMObject> towers;
             g_ObjectList.GetObjectList(OBJ_TOWER, towers);
             for (int i = 0; i < towers.count; ++i)
             {
                 const CVector above = towers.items[i]->GetPosition() + CVector{0.0f, 0.0f, 20.0f};
                 if (IsWatchedByTower(above))
                 {
                     Glider().SetPosition(above);
                     break;
                 }
             }
             Glider().m_vVelocity = CVector{};
             HoldAhead(*machine, 25.0f);
             m_keys.m_held = 0x1D; // left Ctrl: fire
         },
         [] { return Var("probe", "WATCHED"); }},
        {"OnTryConvict",
         [&]
         {
             // The player buys the machine's group over; the script takes it.
             m_keys.m_held = -1;
             machine->m_pMech->m_nLevel = 1;
             player.m_Garbage.m_fMoney = 1.0e7f;
             Glider().m_pTarget = machine;
             app.PlayerCommand(3, 2);
         },
         [&] { return std::strcmp(machine->m_pMech->m_szOrg, Glider().m_pMech->m_szOrg) == 0 ? 1 : 0; }},
        // Out of talking range for a frame, then near.
        {"OnTalk",
         [&, near = false]() mutable
         {
             HoldAhead(*machine, near ? 60.0f : 600.0f);
             near = true;
         },
         spoken},
        {"OnView", [&] { HoldAhead(*machine, 60.0f); }, [] { return Var("probe", "VIEWED"); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.event);
        ASSERT_TRUE(machine->m_bAlive);
        int effect = 0;
        for (int i = 0; i < 40 && (effect = c.effect()) <= 0; ++i)
        {
            c.make();
            Fly(1);
        }
        EXPECT_EQ(effect > 0 ? 1 : effect, 1) << "the handler of " << c.event << " never ran, or ran wrong";
    }
    app.Done();
}

} // namespace

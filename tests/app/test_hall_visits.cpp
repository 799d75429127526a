// The sample hall visited again and again in the application over the
// sample tree, as a player does: in through the entry zone, the menu, out
// by the exit tab. Its 10000 and its quest come with the first visit only;
// the glider comes out upright before the door, facing away from it, and a
// touch of W or S leaves it outside. An ending a console's script asks for
// shows its end text once, and the player comes out as by the exit tab. The information desk sells only
// tickets that the player's tickets then list.
#include "consoles/GCInfo.h"
#include "menus/UIMenu.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/GameWorldState.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kW = 0x11, kS = 0x1F;

// The player's keys while an end text shows: Escape held, which skips it
// from slot to slot to its end; each read moves the game's clock on by a
// step.
class CEndTextKeys : public testutil::CNullInput
{
public:
    explicit CEndTextKeys(std::function<void()> tick) : m_Tick(std::move(tick)) {}
    int Update() override
    {
        ++m_nReads;
        m_Tick();
        return 0;
    }
    bool IsDown(int code) override { return code == kEscape; }

    int m_nReads = 0;

private:
    static constexpr int kEscape = 0x01;
    std::function<void()> m_Tick;
};

class HallVisits : public apptest::CRunningAppTest
{
protected:
    void SetUp() override
    {
        CRunningAppTest::SetUp();
        m_pGlider = gametest::g_GameDriver.GetPlayerGlider();
        m_pHall = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_HALL", OBJ_BUILDING));
        ASSERT_TRUE(m_pGlider && m_pGlider->m_pMechanoid && m_pHall);
    }
    float Money() const { return m_pGlider->m_pMechanoid->m_Garbage.m_fMoney; }
    // One frame with the glider put into the hall's entry zone, W held as
    // a player flies in: the menu opens (the script plays it) before the
    // frame is over.
    void Enter()
    {
        apptest::PutAtTheDoor(*m_pGlider, *m_pHall);
        apptest::CHeldKeys forward;
        forward.m_held = kW;
        ASSERT_TRUE(Frame(&forward));
    }
    // The links a window shows whose target begins with prefix.
    static std::vector<std::string> Links(const CHTMLWnd* window, const std::string& prefix)
    {
        std::vector<std::string> links;
        const CHTMLObject* document = window ? window->GetDocument() : nullptr;
        for (int i = 0; document && i < document->m_iStrNum; ++i)
        {
            const SHTMLElement& e = document->m_Elements[std::size_t(i)];
            if (e.Type == SHTMLElement::kLink && e.Kind.rfind(prefix, 0) == 0) links.push_back(e.Kind);
        }
        return links;
    }

    CGliderObject* m_pGlider = nullptr;
    CBuildingObject* m_pHall = nullptr;
    apptest::CHeldKeys m_keys;
};

TEST_F(HallVisits, TheFirstVisitPaysAndATouchOfTheKeysAfterLeavingStaysOutside)
{
    // What the player does after leaving: a key held for some frames, then
    // three seconds of nothing.
    const struct
    {
        const char* name;
        int key, frames;
    } touches[] = {{"W for a quarter second", kW, 5},
                   {"S for a tenth of a second", kS, 2},
                   {"S for a quarter second", kS, 5},
                   {"nothing", -1, 0}};
    float inside = 0.0f;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        if (pass == 0) inside = Money();
        m_Menus.ClickExitTab(screen, pass, 2);
    };
    bool first = true;
    for (const auto& touch : touches)
    {
        SCOPED_TRACE(touch.name);
        const int menus = m_Menus.m_nMenus;
        const float before = Money();
        Enter();
        ASSERT_EQ(m_Menus.m_nMenus, menus + 1);
        // The hall's money on the first visit only (the rest inside costs
        // the reactor's fuel, a fraction).
        EXPECT_NEAR(inside, before + (first ? 10000.0f : 0.0f), 0.5f);
        first = false;

        // Out before the door, upright, facing away from it (south).
        m_pGlider->m_Frame.UpdateAxes();
        const CVector out = gametest::DoorDirection(*m_pHall), away = m_pGlider->GetPosition() - m_pHall->GetPosition();
        EXPECT_GT(away.x * out.x + away.y * out.y, 60.0f);
        EXPECT_GT(m_pGlider->ForwardAxis().x * out.x + m_pGlider->ForwardAxis().y * out.y, 0.99f);
        EXPECT_GT(m_pGlider->UpAxis().z, 0.99f);

        m_keys.m_held = touch.key;
        for (int i = 0; i < touch.frames + 60; ++i)
        {
            if (i == touch.frames) m_keys.m_held = -1;
            ASSERT_TRUE(Frame(&m_keys));
            m_keys.Update();
        }
        EXPECT_EQ(m_Menus.m_nMenus, menus + 1) << "back in the hall";
    }
    m_Menus.m_Script = nullptr;

    // A console's script ends the story while the player is inside (the
    // special action of the first ending): the menu closes and the end
    // text shows, once, until the player has skipped through it; then the
    // player is out before the door as after the exit tab, and flies on.
    CEndTextKeys skipping([this] { Tick(); });
    m_Menus.m_Script = [&](IUI&, int pass)
    {
        if (pass != 2) return;
        ASSERT_NE(g_pAppEvent, nullptr);
        EXPECT_TRUE(g_pAppEvent->RunSpecialAction(5));
        g_pInput = &skipping;
    };
    const int menus = m_Menus.m_nMenus;
    Enter();
    m_Menus.m_Script = nullptr;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Frame(&m_keys));
    g_pInput = &m_Menus;
    const std::string log = Tree().DebugLog(), shown = "The end text 1 is shown";
    const std::size_t once = log.find(shown);
    EXPECT_NE(once, std::string::npos) << "no end text: " << log;
    EXPECT_EQ(log.find(shown, once + 1), std::string::npos) << "the end text came again: " << log;
    EXPECT_GT(skipping.m_nReads, 0) << "no end text read the player's keys";
    EXPECT_EQ(m_Menus.m_nMenus, menus + 1);
    EXPECT_EQ(g_MMEngine.m_bInBuilding, 0) << "the player stayed in the hall";
    const CVector out = gametest::DoorDirection(*m_pHall),
                  away = m_pGlider->GetPosition() - m_pHall->GetPosition();
    EXPECT_GT(away.x * out.x + away.y * out.y, 60.0f) << "not out before the door";
}

TEST_F(HallVisits, EveryTicketTheDeskSellsIsListedAmongThePlayersTickets)
{
    std::vector<std::string> offers, listed;
    std::string bought;
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* host = dynamic_cast<CUIMenu*>(&screen);
        auto* desk = host ? dynamic_cast<CGCInfo*>(host->GetConsole(CUIMenu::kTabInfo)) : nullptr;
        ASSERT_NE(desk, nullptr);
        if (pass == 0)
        {
            host->ShowMenu(desk);
            desk->ProcessLink("tickets");
            offers = Links(desk->m_pList.get(), "ticket(");
            for (const std::string& offer : offers)
            {
                desk->ProcessLink(offer);
                desk->ProcessLink("buy");
            }
            listed = Links(desk->m_pList.get(), "loc(");
        }
        m_Menus.ClickExitTab(screen, pass, 1);
    };
    Enter();
    m_Menus.m_Script = nullptr;
    ASSERT_FALSE(offers.empty()) << "the desk sells no ticket";
    for (const std::string& offer : offers)
    {
        const std::string location = offer.substr(7, offer.size() - 8);
        EXPECT_NE(std::find(listed.begin(), listed.end(), "loc(" + location + ")"), listed.end())
            << location << " was paid for and is not among the player's tickets";
    }
}

} // namespace

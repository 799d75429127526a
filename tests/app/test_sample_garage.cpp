// The sample garage in the game application over the sample tree: the
// player flies into "SAMPLE_GARAGE", opens the garage tab of its building
// menu, picks the weapons filter, clicks the cannon and buys it (it goes to
// the glider's second, heavy mount), fills its ammunition on the second
// gun's bar and leaves; outside, the heavy-fire key fires it (the
// ammunition falls). Back in the garage the
// player sells it from its bar: the money comes back to what it was, less
// the ammunition; the garage never runs out of the heavy gun.
#include "world/GameWorldState.h"
#include "common/GameDriver.h"

#include "consoles/GCGarage.h"
#include "location/Environment.h"
#include "menus/AnimatedBar.h"
#include "menus/ControlList.h"
#include "society/EqpTrade.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/MMEngine.h"
#include "world/ObjectList.h"
#include "world/World.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <functional>
#include <vector>

namespace
{

class SampleGarage : public apptest::CSteppedAppTest
{
protected:
    void Frames(int n, IInput* input = nullptr)
    {
        for (int i = 0; i < n; ++i)
        {
            Tick();
            ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, input));
        }
    }
    // The glider put into the garage's entry zone: the building menu runs
    // with the script, and the player is outside again afterwards.
    void Visit(CMMApp& app, CGliderObject& glider, CBuildingObject& garage, apptest::CMenuInput& menus,
               apptest::CMenuInput::Script script)
    {
        apptest::PutAtTheDoor(glider, garage, 17.0f);
        Frames(2);
        apptest::PutAtTheDoor(glider, garage);
        // W held, as a player flies in.
        apptest::CHeldKeys forward;
        forward.m_held = 0x11;
        Tick();
        ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, &forward));
        ASSERT_EQ(g_MMEngine.m_bLeaveCycle, 1);
        ASSERT_STREQ(g_MMEngine.m_szBuildingId, "SAMPLE_GARAGE");
        menus.m_Script = std::move(script);
        app.HandleCycleExit(0, true);
        EXPECT_EQ(menus.m_nResult, 1000);
        EXPECT_EQ(g_MMEngine.m_bInBuilding, 0);
    }
    static SEqpItem* GarageEntry(const char* item)
    {
        auto* stock = dynamic_cast<CEqpTrade*>(g_pWorld ? g_pWorld->m_pEqpTrade : nullptr);
        CEqpTrade::SBuilding* b = stock ? stock->FindBuilding("SAMPLE_GARAGE") : nullptr;
        return b ? CEqpTrade::Find(b->m_Items, item, 0) : nullptr;
    }
    static std::int32_t GarageStock(const char* item)
    {
        const SEqpItem* entry = GarageEntry(item);
        return entry ? entry->m_nCount : -1;
    }
};

// The screen's garage console, or null.
CGCGarage* GarageOf(IUI& screen)
{
    auto* menu = dynamic_cast<CUIMenu*>(&screen);
    return menu ? dynamic_cast<CGCGarage*>(menu->GetConsole(CUIMenu::kTabGarage)) : nullptr;
}

// A script of steps, each a click somewhere, 4 passes apart; the last one
// leaves by the exit tab.
// The player's money as the menu opened is kept in *money.
apptest::CMenuInput::Script Clicks(apptest::CMenuInput& menus, float* money,
                                  std::vector<std::function<plat::Rect(IUI&)>> steps)
{
    return [&menus, money, steps](IUI& screen, int pass)
    {
        if (pass == 0 && g_pPlayerGlider && g_pPlayerGlider->m_pMechanoid)
            *money = g_pPlayerGlider->m_pMechanoid->m_Garbage.m_fMoney;
        const int step = pass / 4;
        if (step < int(steps.size()))
            menus.ClickAt(steps[std::size_t(step)](screen), pass, step * 4);
        else
            menus.ClickExitTab(screen, pass, step * 4);
    };
}

} // namespace

TEST_F(SampleGarage, ThePlayerBuysASecondGunFiresItAndSellsItBack)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "garage test"));
    apptest::CMenuInput menus(app, [this] { Tick(); });
    menus.Install();
    g_Environment.SetEnvironment(0, true);
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    CMechanoid* player = glider->m_pMechanoid;
    ASSERT_NE(player, nullptr);
    auto* garage = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_GARAGE", OBJ_BUILDING));
    ASSERT_NE(garage, nullptr) << Tree().ErrorLog();
    ASSERT_FALSE(glider->m_Guns[1].m_bMounted);
    // The cannon is on sale after the world's first hours, at a price the
    // 10000 of the hall's first visit pay: the two the garage had were
    // bought by the world's machines before a new player came, and the
    // heavy gun's cell of the cockpit could not be filled.
    SEqpItem* cannons = GarageEntry("GUN_CANNON");
    ASSERT_NE(cannons, nullptr);
    EXPECT_NE(cannons->m_nCount, 0) << "the garage's heavy gun is sold out";
    EXPECT_LE(cannons->m_fPrice, 10000.0f);
    player->m_Garbage.m_fMoney = 10000.0f;
    // The money on entering (the building may charge for mending the hull
    // as the glider comes in).
    float money = 0.0f;

    // The garage tab, the weapons filter, the cannon, buy; out. The new
    // gun comes with a full load.
    auto tab = [](IUI& s) { return dynamic_cast<CUIMenu&>(s).GetTab(CUIMenu::kTabGarage)->m_Rect; };
    auto weapons = [](IUI& s) { return GarageOf(s)->m_apFilters[2]->m_Rect; };
    auto cannon = [](IUI& s)
    {
        CControlList& list = *GarageOf(s)->m_pGoodsList;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItem(i)->m_bVisible && std::strcmp(list.GetItem(i)->m_szName, "GUN_CANNON") == 0)
                return list.GetItem(i)->m_Rect;
        ADD_FAILURE() << "the cannon is not shown";
        return plat::Rect{};
    };
    auto buy = [](IUI& s) { return GarageOf(s)->m_pBuyButton->m_Rect; };
    // The garage's whole stock as the player first sees it, read back from
    // the real layer: each piece of equipment turns its own model in its
    // cell, so no two cells of different items look alike.
    std::map<std::string, std::array<int, 3>> looks;
    // The bright pixels of the empty second gun's bar, whose place shows
    // its picture (a gun's icon, dimmed), and of the first gun's, which
    // turns the blaster.
    int emptyBright = -1;
    // A click beside every control: the steps that only look or set.
    const plat::Rect aside{2, 2, 3, 3};
    auto everything = [aside](IUI& s)
    {
        GarageOf(s)->m_pGoodsList->SetFilter(0xFFFFFFFFu, true);
        return aside;
    };
    auto look = [&looks, &emptyBright, aside](IUI& s)
    {
        std::uint32_t w = 0, h = 0;
        const std::vector<std::uint32_t> pixels = apptest::DrawScreen(s, "garage_stock.png", &w, &h);
        const CAnimatedBar& bar = *GarageOf(s)->m_apSlots[CGCGarage::kSlotGun2];
        if (!bar.m_bHasModel && bar.m_bEnabled)
        {
            emptyBright = 0;
            for (int y = bar.m_Rect.top + 21; y < bar.m_Rect.top + 53; ++y)
                for (int x = bar.m_Rect.left + 4; x < bar.m_Rect.left + 68; ++x)
                {
                    const std::uint32_t p = pixels[std::size_t(y) * w + std::size_t(x)];
                    emptyBright += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) > 0x70;
                }
        }
        CControlList& list = *GarageOf(s)->m_pGoodsList;
        for (int i = 0; i < list.GetItemCount(); ++i)
        {
            const CControlListItem* item = list.GetItem(i);
            if (!item->m_bVisible) continue;
            std::array<int, 3> sum{};
            int n = 0;
            const plat::Rect& r = item->m_Rect;
            for (int y = std::max(0, r.top + 6); y < std::min(int(h), r.bottom - 6); ++y)
                for (int x = std::max(0, r.left + 6); x < std::min(int(w), r.right - 6); ++x, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[std::size_t(c)] += int(pixels[std::size_t(y) * w + std::size_t(x)] >> (16 - 8 * c) & 0xFF);
            for (int& c : sum)
                c /= std::max(1, n);
            looks[item->m_szName] = sum;
        }
        return aside;
    };
    auto secondGun = [](IUI& s) { return GarageOf(s)->m_apSlots[CGCGarage::kSlotGun2]->m_Rect; };
    auto ammo = [](IUI& s) { return GarageOf(s)->m_pAmmoButton->m_Rect; };
    auto remove = [](IUI& s) { return GarageOf(s)->m_pRemoveButton->m_Rect; };
    Visit(app, *glider, *garage, menus, Clicks(menus, &money, {tab, everything, look, weapons, cannon, buy}));
    EXPECT_GE(looks.size(), 8u) << "the garage shows too few items";
    // The modifiers too: the world's first hours did not buy them all.
    for (const char* modifier : {"MOD_GUN_RATE_1", "MOD_SHIELD_1", "MOD_GLIDER_HOLD_1"})
        EXPECT_EQ(looks.count(modifier), 1u) << modifier << " is not on sale";
    EXPECT_GT(emptyBright, 64 * 32 / 20) << "the empty second gun's place shows no picture";
    for (auto a = looks.begin(); a != looks.end(); ++a)
        for (auto b = std::next(a); b != looks.end(); ++b)
        {
            int distance = 0;
            for (int c = 0; c < 3; ++c)
                distance += std::abs(a->second[std::size_t(c)] - b->second[std::size_t(c)]);
            EXPECT_GT(distance, 6) << a->first << " and " << b->first << " look alike";
        }
    ASSERT_TRUE(glider->m_Guns[1].m_bMounted) << "the cannon is fitted to the heavy mount";
    EXPECT_STREQ(g_GunManager.GetName(glider->m_Guns[1].m_Key.Index()), "GUN_CANNON");
    // The reactor burns a little money while the glider stands inside.
    EXPECT_NEAR(player->m_Garbage.m_fMoney, money - 4000.0f, 1.0f);
    EXPECT_EQ(GarageStock("GUN_CANNON"), -1) << "the heavy gun's stock has a count after all";
    EXPECT_FLOAT_EQ(glider->m_Guns[1].m_fAmmo, 30.0f);

    // Outside, away from the door, the heavy-fire key (right Shift).
    Frames(20);
    apptest::CHeldKeys keys;
    for (int i = 0; i < 40 && glider->m_Guns[1].m_fAmmo >= 30.0f; ++i)
    {
        keys.m_held = 0x36;
        Frames(1, &keys);
    }
    keys.m_held = -1;
    EXPECT_LT(glider->m_Guns[1].m_fAmmo, 30.0f);
    Frames(10);
    ASSERT_LT(glider->m_Guns[1].m_fAmmo, 30.0f);

    // Back in: the second gun's bar, a refill, remove.
    Visit(app, *glider, *garage, menus, Clicks(menus, &money, {tab, secondGun, ammo, remove}));
    EXPECT_FALSE(glider->m_Guns[1].m_bMounted);
    EXPECT_EQ(player->m_gEqp.m_Config[CFG_HEAVYGUN].m_Key.Index(), -1);
    EXPECT_NEAR(player->m_Garbage.m_fMoney, money - 100.0f + 4000.0f, 1.0f);
    EXPECT_EQ(GarageStock("GUN_CANNON"), -1);

    menus.Remove();
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// The options dialog in the running application, driven through the main
// menu with injected input: a new resolution applied resizes the window
// and the back buffer and the game then draws at that size; a key rebound
// on the key page is in "cfg.ini" and flies the glider after a restart;
// with a key-name table that failed to load, OK leaves the bindings there;
// Apply with nothing changed leaves the sample's "cfg.ini" as it was, and
// the network client reads its [NET] from it again.
#include "SampleAppTest.h"

#include "app/InputConfig.h"
#include "foundation/Settings.h"
#include "graphics/PngWriter.h"
#include "menus/DialogButton.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/OptionControls.h"
#include "menus/OptionDialog.h"
#include "net/NetClient.h"
#include "platform/Ini.h"
#include "platform/Window.h"
#include "hud/Renderer.h"
#include "units/GliderObject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace
{
constexpr int kI = 0x17;
constexpr int kW = 0x11;

// The program's target with the display modes the test offers (the
// offscreen driver reports whatever it likes).
class CTwoModes : public options::CGameOptionsTarget
{
public:
    std::vector<SMode> GetDisplayModes() override { return m_List; }

    std::vector<SMode> m_List{{800, 600, 22}, {1024, 768, 22}};
};

class OptionsFlow : public apptest::CSteppedAppTest
{
protected:
    using Step = std::function<void(CMainUI& menu, int pass)>;

    void SetUp() override
    {
        CSteppedAppTest::SetUp();
        options::SetOptionsTarget(&m_Modes);
    }
    void TearDown() override
    {
        options::SetOptionsTarget(nullptr);
        CSteppedAppTest::TearDown();
    }
    // The menu's passes run the steps in turn: each gets the passes from
    // its start to the next one's.
    void Script(std::vector<std::pair<int, Step>> steps)
    {
        m_Menus.Update();
        m_Menus.m_Script = [this, steps](IUI& screen, int pass)
        {
            auto* menu = dynamic_cast<CMainUI*>(&screen);
            ASSERT_NE(menu, nullptr);
            if (menu->m_pPopup)
            {
                if (pass % 2 == 0) m_Menus.Press(uicode::kKeyEnter);
                return;
            }
            const std::pair<int, Step>* current = nullptr;
            for (const auto& s : steps)
                if (pass >= s.first) current = &s;
            if (current) current->second(*menu, pass - current->first);
        };
    }
    Step ClickItem(int command)
    {
        return [this, command](CMainUI& menu, int pass) { m_Menus.ClickAt(menu.FindItem(command)->m_Rect, pass, 0); };
    }
    Step ClickOn(std::function<CControl*(COptionDialog&)> control)
    {
        return [this, control](CMainUI& menu, int pass)
        {
            ASSERT_NE(menu.GetOptions(), nullptr);
            m_Menus.ClickAt(control(*menu.GetOptions())->m_Rect, pass, 0);
        };
    }
    Step PressKey(int code)
    {
        return [this, code](CMainUI&, int pass)
        {
            if (pass == 0) m_Menus.Press(code);
        };
    }

    CTwoModes m_Modes;
    apptest::CSampleApp m_App;
    apptest::CMenuInput m_Menus{m_App, [this] { Tick(); }};
};

TEST_F(OptionsFlow, ANewResolutionResizesTheWindowAndTheGameDrawsAtIt)
{
    g_Random.SetState(kStartState);
    // A player's cfg.ini from before the dialog: the anisotropy's old spelling.
    std::string old = Tree().ReadText("Data/CONFIG/cfg.ini");
    const std::size_t spelled = old.find("Anisotropy=");
    ASSERT_NE(spelled, std::string::npos);
    old.replace(spelled, 10, "Anosotropy");
    Tree().WriteText("Data/CONFIG/cfg.ini", old);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "options flow"))
        << Tree().ErrorLog();
    m_Menus.Install();
    Script({
        {2, ClickItem(CMainUI::kSettings)},
        {6,
         [](CMainUI& menu, int pass)
         {
             ASSERT_NE(menu.GetOptions(), nullptr);
             if (pass == 0) menu.GetOptions()->m_pResolution->SetSelection(0);
         }},
        {7, ClickOn([](COptionDialog& d) -> CControl* { return d.GetButton(COptionDialog::kApply); })},
        {11, ClickItem(CMainUI::kNewGame)},
    });
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultNewGame);
    EXPECT_EQ(graph.m_nScreenWidth, 800);
    EXPECT_EQ(graph.m_nScreenHeight, 600);
    plat::Rect client{};
    ASSERT_TRUE(plat::GetClientRect(m_App.m_hWnd, &client));
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    const std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
    EXPECT_NE(cfg.find("ScreenWidth=800"), std::string::npos);
    EXPECT_NE(cfg.find("ScreenHeight=600"), std::string::npos);
    // One spelling of the anisotropy after the Apply, the one the game reads.
    EXPECT_NE(cfg.find("Anisotropy=1"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.find("Anosotropy"), std::string::npos) << cfg;

    // The game at the new size: its picture fills the smaller back buffer.
    ASSERT_EQ(m_App.m_nGameMode, CMMApp::kModeNewGame);
    ASSERT_TRUE(m_App.PrepareGame()) << Tree().ErrorLog();
    gametest::g_GameDriver.Attach(&m_App);
    gametest::g_GameDriver.SetFreeCamera(false);
    g_pRenderer->PreLoad();
    std::uint32_t w = 0, h = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        Tick();
        EXPECT_TRUE(gametest::g_GameDriver.Frame(kStep, nullptr));
    }
    const std::vector<std::uint32_t> pixels = gfxtest::ReadBackBuffer(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    gfxtest::WritePng((gfxtest::PictureDirectory() / "options_800x600.png").c_str(), pixels, w, h);
    // The scene, not a loading screen: many colours, and the ground green
    // below the middle of the new size.
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < h; y += 10)
        for (std::uint32_t x = 0; x < w; x += 10)
            colours.insert(pixels[std::size_t(y) * w + x] & 0xFFFFFF);
    EXPECT_GT(colours.size(), 200u);
    const std::uint32_t ground = pixels[std::size_t(h * 2 / 3) * w + w / 6];
    EXPECT_GT(ground >> 8 & 0xFF, ground >> 16 & 0xFF) << std::hex << ground;
    EXPECT_GT(ground >> 8 & 0xFF, ground & 0xFF) << std::hex << ground;

    m_Menus.Remove();
    m_App.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

TEST_F(OptionsFlow, ApplyingAReboundKeyKeepsAWindowSizeTheDisplayDoesNotList)
{
    // The display lists only its own size; the sample's window is 1024 x 768.
    m_Modes.m_List = {{1280, 1024, 22}};
    g_Random.SetState(kStartState);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "options size"))
        << Tree().ErrorLog();
    m_Menus.Install();
    std::string shown;
    Script({
        {2, ClickItem(CMainUI::kSettings)},
        {6,
         [&shown](CMainUI& menu, int pass)
         {
             ASSERT_NE(menu.GetOptions(), nullptr);
             if (pass == 0) shown = menu.GetOptions()->m_pResolution->GetText().GetText();
         }},
        {7, ClickOn([](COptionDialog& d) -> CControl* { return d.GetTab(options::kPageKeys); })},
        {11, PressKey(uicode::kKeyEnter)},
        {13, PressKey(kI)},
        {15, ClickOn([](COptionDialog& d) -> CControl* { return d.GetButton(COptionDialog::kApply); })},
        {19, ClickItem(CMainUI::kExit)},
    });
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultQuit);
    EXPECT_EQ(shown, "1024x768");
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD], kI);
    EXPECT_EQ(graph.m_nScreenWidth, 1024);
    EXPECT_EQ(graph.m_nScreenHeight, 768);
    m_Menus.Remove();
    m_App.Done();
    const std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
    EXPECT_NE(cfg.find("\nFORWARD=I"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("ScreenWidth=1024"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("ScreenHeight=768"), std::string::npos) << cfg;
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// Every value of an INI text by section and key, both folded to lower case
// (the profile functions match them so).
std::map<std::string, std::string> IniValues(const std::string& text)
{
    auto folded = [](std::string name)
    {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return name;
    };
    std::map<std::string, std::string> out;
    std::string section;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[')
            section = folded(line.substr(1, line.find(']') - 1));
        else if (const std::size_t eq = line.find('='); eq != std::string::npos)
            out[section + "/" + folded(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return out;
}

// The sample's settings on a machine without force feedback: Apply with
// nothing changed leaves every value of cfg.ini as it was and reloads
// nothing. The sample's TextureQuality 1, a value the dialog never writes,
// came back as 2 and every texture was loaded again; its ForceFeedback 1,
// behind a box that such a machine neither shows nor loads, came back as 0.
TEST_F(OptionsFlow, ApplyWithNothingChangedKeepsEveryValueOfTheSamplesCfgIni)
{
    g_Random.SetState(kStartState);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "options unchanged"))
        << Tree().ErrorLog();
    // A player name written into the file while the game runs is the
    // network client's once the options are applied.
    ASSERT_TRUE(plat::WritePrivateProfileString("NET", "Player", "Wingman",
                                                (Tree() / "Data/CONFIG/cfg.ini").c_str()));
    const std::map<std::string, std::string> before = IniValues(Tree().ReadText("Data/CONFIG/cfg.ini"));
    ASSERT_EQ(before.count("input/forcefeedback"), 1u);
    ASSERT_EQ(before.at("net/player"), "Wingman");
    ASSERT_FALSE(m_Modes.HasForceFeedback());
    const std::int32_t textures = g_Settings.TextureQuality, models = g_Settings.ModelQuality;
    m_Menus.Install();
    Script({
        {2, ClickItem(CMainUI::kSettings)},
        {6, ClickOn([](COptionDialog& d) -> CControl* { return d.GetButton(COptionDialog::kApply); })},
        {10, ClickItem(CMainUI::kExit)},
    });
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultQuit);
    EXPECT_EQ(g_Settings.TextureQuality, textures) << "the textures were loaded again";
    EXPECT_EQ(g_Settings.ModelQuality, models) << "the models were loaded again";
    ASSERT_NE(g_pNetClient, nullptr);
    std::u16string player;
    for (std::uint16_t c : g_pNetClient->m_OwnDescriptor.name)
    {
        if (!c) break;
        player += char16_t(c);
    }
    EXPECT_EQ(player, u"Wingman") << "the network client did not read [NET] again";
    m_Menus.Remove();
    m_App.Done();
    const std::map<std::string, std::string> after = IniValues(Tree().ReadText("Data/CONFIG/cfg.ini"));
    for (const auto& [key, value] : before)
    {
        const auto now = after.find(key);
        ASSERT_NE(now, after.end()) << key;
        EXPECT_EQ(now->second, value) << key;
    }
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A key-name table that failed to load names no key: the game reads every
// binding of cfg.ini unbound, and OK on the key page then writes none of
// them over the player's, who finds his keys again at the next start with
// a good table.
TEST_F(OptionsFlow, OkWithAKeyTableThatFailedToLoadKeepsTheBindingsOnDisk)
{
    g_Random.SetState(kStartState);
    Tree().WriteText("Data/CONFIG/DICode.ini", "");
    const std::map<std::string, std::string> before = IniValues(Tree().ReadText("Data/CONFIG/cfg.ini"));
    ASSERT_EQ(before.at("input/forward"), "W");
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "options without key names"))
        << Tree().ErrorLog();
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD], 0);
    m_Menus.Install();
    Script({
        {2, ClickItem(CMainUI::kSettings)},
        {6, ClickOn([](COptionDialog& d) -> CControl* { return d.GetTab(options::kPageKeys); })},
        {10, ClickOn([](COptionDialog& d) -> CControl* { return d.GetButton(COptionDialog::kApply); })},
        {14, ClickItem(CMainUI::kExit)},
    });
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultQuit);
    m_Menus.Remove();
    m_App.Done();
    const std::map<std::string, std::string> after = IniValues(Tree().ReadText("Data/CONFIG/cfg.ini"));
    int bindings = 0;
    for (int slot = 0; slot < CInputConfig::kKeyCount; ++slot)
        if (const char* name = CInputConfig::GetBindingName(slot))
        {
            std::string key = std::string("input/") + name;
            for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
            const auto was = before.find(key), now = after.find(key);
            ASSERT_EQ(now != after.end(), was != before.end()) << key;
            if (was == before.end()) continue;
            EXPECT_EQ(now->second, was->second) << key;
            ++bindings;
        }
    EXPECT_GT(bindings, 20);
    EXPECT_NE(Tree().ErrorLog().find("LoadDICodeTable: "), std::string::npos) << Tree().ErrorLog();
}

TEST_F(OptionsFlow, AKeyReboundOnTheKeyPageFliesTheGliderAfterARestart)
{
    g_Random.SetState(kStartState);
    std::string commandLine;
    ASSERT_TRUE(m_App.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "options keys"))
        << Tree().ErrorLog();
    m_Menus.Install();
    Script({
        {2, ClickItem(CMainUI::kSettings)},
        {6, ClickOn([](COptionDialog& d) -> CControl* { return d.GetTab(options::kPageKeys); })},
        {10, PressKey(uicode::kKeyEnter)},
        {12, PressKey(kI)},
        {14, ClickOn([](COptionDialog& d) -> CControl* { return d.GetButton(COptionDialog::kApply); })},
        {18, ClickItem(CMainUI::kExit)},
    });
    m_App.Main();
    EXPECT_EQ(m_Menus.m_nResult, CMMApp::kResultQuit);
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD], kI) << "applied at once";
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD2], kW) << "the old key became the second";
    m_Menus.Remove();
    m_App.Done();
    const std::string cfg = Tree().ReadText("Data/CONFIG/cfg.ini");
    EXPECT_NE(cfg.find("\nFORWARD=I"), std::string::npos) << cfg;

    // A new start reads the binding, and I flies the glider forward.
    apptest::CSampleApp again;
    ASSERT_TRUE(StartGame(again, "options keys again"));
    EXPECT_EQ(g_InputConfig.m_Keys[CInputConfig::KEY_FORWARD], kI);
    apptest::CHeldKeys keys;
    CGliderObject& glider = *gametest::g_GameDriver.GetPlayerGlider();
    auto fly = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Tick();
            ASSERT_TRUE(gametest::g_GameDriver.Frame(kStep, &keys));
            keys.Update();
        }
    };
    fly(40);
    glider.m_Frame.UpdateAxes();
    const CVector forward = glider.ForwardAxis();
    const CVector start = glider.GetPosition();
    keys.m_held = kI;
    fly(40);
    EXPECT_GT(Dot(glider.GetPosition() - start, forward), 50.0f);
    again.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}
} // namespace

// Every screen a player can open, laid out at 800 x 600, 1024 x 768 and
// 1280 x 1024 and drawn once through the headless console fixture: every
// visible control lies inside its screen's window (a popup's inside the
// popup) and inside the display, no two visible buttons and no two visible
// texts overlap, no text is cut by its own row, a building's name on the
// map lies against the building's mark, and every button its screen names
// is visible and draws a picture; the console in front of a building's,
// tunnel's or glider's menu keeps its controls and all it draws inside its
// frame, clear of the money panel, its tiles off its buttons and its
// pictures below the line under its titles. A failure names the screen, the
// size and the control.
#include "common/ConsoleFixture.h"
#include "common/MissingAssets.h"
#include "common/SampleTree.h"
#include "menus/OptionsTestKit.h"

#include "app/SaveGameFile.h"
#include "consoles/GCCluster.h"
#include "consoles/GCGarage.h"
#include "consoles/GCTrade.h"
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "foundation/MemStream.h"
#include "graphics/TextureManager.h"
#include "hud/Renderer.h"
#include "hud/radar/Radar.h"
#include "consoles/GCMap.h"
#include "menus/AnimatedBar.h"
#include "menus/BigMapView.h"
#include "menus/DialogButton.h"
#include "world/ObjectList.h"
#include "world/ObjectTypes.h"
#include "menus/MainMenuButton.h"
#include "menus/MenuDrawing.h"
#include "menus/MainUI.h"
#include "menus/MenusModule.h"
#include "menus/MenuButton.h"
#include "menus/PlayerInfoPanel.h"
#include "menus/ModsDialog.h"
#include "menus/OptionDialog.h"
#include "menus/QueryMessageBox.h"
#include "script/game/TextDatabase.h"
#include "ui/Controls.h"
#include "ui/UI.h"
#include "ui/UICodes.h"
#include "world/MMEngine.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

enum class EScreen
{
    MainMenu,
    PauseMenu,
    OptionsGraphics,
    OptionsSound,
    OptionsControls,
    OptionsKeys,
    OptionsGame,
    AppliedSize,
    Mods,
    Credits,
    Load,
    Save,
    QuitQuestion,
    DeleteQuestion,
    Quest,
    Trade,
    Map,
    Journal,
    Garage,
    Cluster,
    Info,
    Clan,
    Tunnel,
    GliderConsole,
    GliderMap,
    GliderJournal,
};

const char* Name(EScreen s)
{
    switch (s)
    {
    case EScreen::MainMenu: return "MainMenu";
    case EScreen::PauseMenu: return "PauseMenu";
    case EScreen::OptionsGraphics: return "OptionsGraphics";
    case EScreen::OptionsSound: return "OptionsSound";
    case EScreen::OptionsControls: return "OptionsControls";
    case EScreen::OptionsKeys: return "OptionsKeys";
    case EScreen::OptionsGame: return "OptionsGame";
    case EScreen::AppliedSize: return "AppliedSize";
    case EScreen::Mods: return "Mods";
    case EScreen::Credits: return "Credits";
    case EScreen::Load: return "Load";
    case EScreen::Save: return "Save";
    case EScreen::QuitQuestion: return "QuitQuestion";
    case EScreen::DeleteQuestion: return "DeleteQuestion";
    case EScreen::Quest: return "Quest";
    case EScreen::Trade: return "Trade";
    case EScreen::Map: return "Map";
    case EScreen::Journal: return "Journal";
    case EScreen::Garage: return "Garage";
    case EScreen::Cluster: return "Cluster";
    case EScreen::Info: return "Info";
    case EScreen::Clan: return "Clan";
    case EScreen::Tunnel: return "Tunnel";
    case EScreen::GliderConsole: return "GliderConsole";
    case EScreen::GliderMap: return "GliderMap";
    case EScreen::GliderJournal: return "GliderJournal";
    }
    return "?";
}

// Buttons whose picture the sample does not have yet: the check expects
// them without one. Empty it as the sample's pictures land.
const std::vector<int> kButtonsWithoutSamplePicture = {};

bool Inside(const plat::Rect& inner, const plat::Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
plat::Rect Union(const plat::Rect& a, const plat::Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}
plat::Rect Intersection(const plat::Rect& a, const plat::Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
bool Empty(const plat::Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
// Two boxes overlap when they share more than a sliver: the recorder's
// line boxes and shadows may touch their neighbours by a pixel or two.
bool Overlap(const plat::Rect& a, const plat::Rect& b)
{
    const plat::Rect i = Intersection(a, b);
    return i.right - i.left > 2 && i.bottom - i.top > 2;
}
std::string Show(const plat::Rect& r)
{
    std::ostringstream out;
    out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    return out.str();
}
std::string Describe(const CControl& c)
{
    std::string out = c.m_ClassID.name;
    if (const auto* button = dynamic_cast<const CButton*>(&c)) out += " command " + std::to_string(button->m_iCommand);
    if (!c.m_sCaption.IsEmpty()) out += std::string(" \"") + c.m_sCaption.GetText() + "\"";
    if (c.m_pParent) out += std::string(" in ") + c.m_pParent->m_ClassID.name;
    return out + " at " + Show(c.m_Rect);
}

// The state cells of a picture button's picture on its sheet (empty for a
// number without a picture): a button draws one of them, cut at its own
// size, never a neighbour's pixels.
std::vector<plat::Rect> PictureCells(const CPictureButton& button, std::string* sheet)
{
    std::vector<plat::Rect> cells;
    const int p = button.m_nPicture;
    if (p >= 1 && p <= CMenuButton::kTabPictures)
    {
        *sheet = "TEX_INT_UII";
        const int x = CMenuButton::kTabColumn * (p - 1);
        for (int row : {CMenuButton::kTabRowSelected, CMenuButton::kTabRowHovered,
                        CMenuButton::kTabRowEnabled, CMenuButton::kTabRowDisabled})
            cells.push_back({x, row, x + CMenuButton::kTabIconWidth, row + CMenuButton::kTabIconHeight});
    }
    else if (const SMenuPicture* picture = FindMenuPicture(p))
    {
        *sheet = picture->ui1 ? "TEX_INT_UI1" : "TEX_INT_UII";
        for (int x : picture->x)
            if (x >= 0) cells.push_back({x, picture->y, x + picture->width, picture->y + picture->height});
    }
    return cells;
}

// The drawing recorder of the fixture with the sample's two fonts' sizes
// (small: 13 pixels high, 7 wide a character; big: 19 and 10), also
// keeping every text's box cut to the viewport it was drawn in.
class CLayoutRecorder : public menutest::CSpriteRecorder
{
public:
    struct SText
    {
        std::string text;
        plat::Rect box;
        plat::Rect whole;
        // The viewport it was drawn in, if any.
        std::optional<plat::Rect> viewport;
        // Its viewport cuts a side off (a scrolling window may show part
        // of a line at its top or bottom; the recorder's widths may be a
        // pixel or two off).
        bool Cut() const { return box.left > whole.left + 2 || box.right < whole.right - 2; }
        // Its top or bottom cut off by a viewport that is one row (lower
        // than three of its lines; a save row holds two): the row is too
        // low for it, where a scrolling window only hides what lies past its
        // edge.
        bool CutInItsRow() const
        {
            const int height = whole.bottom - whole.top;
            return viewport && viewport->bottom - viewport->top < 3 * height &&
                   (box.top > whole.top + 2 || box.bottom < whole.bottom - 2);
        }
    };
    int GetTextHeight() override { return m_nFont ? 19 : 13; }
    int TextWidth(const char* text) override { return text ? int(std::strlen(text)) * (m_nFont ? 10 : 7) : 0; }
    void RenderText(const char* text, int x, int y, std::uint32_t colour) override
    {
        CSpriteRecorder::RenderText(text, x, y, colour);
        if (!text || !*text) return;
        const plat::Rect whole{x, y, x + TextWidth(text), y + GetTextHeight()};
        const plat::Rect box = m_Viewport ? Intersection(whole, *m_Viewport) : whole;
        if (!Empty(box))
            m_Texts.push_back(SText{text, box, whole, m_Viewport});
    }
    void SetViewport(const int r[4]) override
    {
        CSpriteRecorder::SetViewport(r);
        m_Viewport = plat::Rect{r[0], r[1], r[2], r[3]};
    }
    void SetFullViewport() override { m_Viewport.reset(); }

    std::vector<SText> m_Texts;
    std::optional<plat::Rect> m_Viewport;
};

// The radar's building marks on the big map, drawn into the recorder: the
// name in the small font as the recorder writes it, the sheet's cells kept
// by where they landed.
class CMarkRecorder : public IBigMapMarkPainter
{
public:
    explicit CMarkRecorder(CLayoutRecorder& record) : m_Record(record) {}
    void Sprite(const plat::Rect& screen, const plat::Point* origin, const plat::Rect& texels, int, int scaleX,
                int scaleY) override
    {
        plat::Rect at, cell;
        ScaleSprite(screen, origin, texels, scaleX, scaleY, &at, &cell);
        m_Marker = Union(m_Marker.value_or(Normal(at)), Normal(at));
    }
    // In the small font, the screen's own font left as it was.
    int TextWidth(const char* text) override
    {
        return Small([&] { return m_Record.TextWidth(text); });
    }
    int TextHeight() override
    {
        return Small([&] { return m_Record.GetTextHeight(); });
    }
    void Text(int x, int y, const char* text, std::uint32_t colour) override
    {
        Small([&] { m_Record.RenderText(text, x, y, colour); return 0; });
        m_Labels.push_back(plat::Rect{x, y, x + TextWidth(text), y + TextHeight()});
    }
    template <class F> int Small(F f)
    {
        const int font = m_Record.m_nFont;
        m_Record.SelectFont(0);
        const int result = f();
        m_Record.SelectFont(font);
        return result;
    }
    void Clear()
    {
        m_Marker.reset();
        m_Labels.clear();
    }
    static plat::Rect Normal(const plat::Rect& r)
    {
        return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    }

    CLayoutRecorder& m_Record;
    // What the mark's cells cover, and its name's boxes.
    std::optional<plat::Rect> m_Marker;
    std::vector<plat::Rect> m_Labels;
};

// A building standing on the map.
class CStandingBuilding : public CMMObject
{
public:
    CStandingBuilding(const char* id, const CVector& at)
    {
        m_nType = OBJ_BUILDING;
        std::snprintf(m_szGameId, sizeof m_szGameId, "%s", id);
        SetMatrix(CMatrix(1.0f));
        m_Frame.SetPosition(at);
    }
};

// The fixture's texts, where a key without a text of its own reads as its
// first twelve characters: the sample's labels are words, not key names,
// and a key name would overflow every box. Every key asked for is also
// looked up in the sample's text database, and one it lacks is noted as
// the game notes a missing text.
class CWordTextDB : public consoletest::CKeyTextDB
{
public:
    bool Lookup(STextKey key, CXAnsiString& text, CXAnsiString& name) override
    {
        key.name[31] = '\0';
        if (m_pSample && !m_pSample->HasKey(key)) NoteMissingAsset("text", key.name);
        if (uitest::CFakeTextDB::Lookup(key, text, name)) return true;
        const std::string word = std::string(key.name).substr(0, 12);
        text = word.c_str();
        name = word.c_str();
        return true;
    }
    ITextDB* m_pSample = nullptr;
};

// A building, tunnel or glider menu over the fixture's building.
template <class THost> class CFactsHost : public THost
{
public:
    CUIMenu::SBuildingFacts ReadBuilding(const char*) override
    {
        return CUIMenu::SBuildingFacts{consoletest::g_Building.found, consoletest::g_Building.type,
                                       consoletest::g_Building.cluster};
    }
};

// The running game of the options dialog; a new display size is the
// recorder's screen size from then on.
class CResizingTarget : public optiontest::CFakeTarget
{
public:
    explicit CResizingTarget(menutest::CSpriteRecorder& screen) : m_Screen(screen) {}
    bool ResetDisplay(int width, int height, std::string* why) override
    {
        if (!CFakeTarget::ResetDisplay(width, height, why)) return false;
        m_Screen.m_Size = plat::Point{width, height};
        return true;
    }
    menutest::CSpriteRecorder& m_Screen;
};

using TParam = std::tuple<EScreen, plat::Point>;

class ScreenLayout : public consoletest::CConsoleTest, public ::testing::WithParamInterface<TParam>
{
protected:
    // The sample's text database, from the tree this binary writes once.
    static void SetUpTestSuite()
    {
        const std::filesystem::path tree = testutil::SampleTreeCache();
        if (tree.empty()) return;
        s_pSampleTexts = std::make_unique<CTextDB>();
        s_pSampleTexts->SetBaseDirectory((tree.string() + "/").c_str());
        if (!s_pSampleTexts->Open()) s_pSampleTexts.reset();
    }
    static void TearDownTestSuite() { s_pSampleTexts.reset(); }

    void SetUp() override
    {
        testutil::ForgetMissingAssets();
        CConsoleTest::SetUp();
        ASSERT_NE(s_pSampleTexts, nullptr) << "the sample's text database did not open";
        m_Words.m_pSample = s_pSampleTexts.get();
        m_Words.m_Entries = m_KeyTexts.m_Entries;
        g_pTextDB = &m_Words;
        m_savedOutsideSave = g_MMEngine.m_bOutsideSave;
        g_MMEngine.m_bOutsideSave = 1;
        m_savedCluster = g_pfnBuildingCluster;
        // The file says the size of the test; the dialog shows it.
        std::string cfg = optiontest::kConfig;
        cfg.replace(cfg.find("ScreenWidth=1024"), 16, "ScreenWidth=" + std::to_string(Size().x));
        cfg.replace(cfg.find("ScreenHeight=768"), 16, "ScreenHeight=" + std::to_string(Size().y));
        Tree().WriteText("Data/CONFIG/cfg.ini", cfg);
        Tree().WriteText("Data/CONFIG/default.ini", optiontest::kDefaults);
        ASSERT_TRUE(WriteDICodeTable((Tree() / "Data/CONFIG/DICode.ini").c_str(), optiontest::kKeyNames,
                                     int(std::size(optiontest::kKeyNames))));
        ASSERT_TRUE(LoadDICodeTable());
        std::copy(std::begin(g_InputConfig.m_Keys), std::end(g_InputConfig.m_Keys), std::begin(m_SavedKeys));
        options::SetOptionsTarget(&m_Target);
        m_savedFiles = g_pFileManager;
        g_pFileManager = &m_Files;
        m_Target.m_Now.width = Size().x;
        m_Target.m_Now.height = Size().y;
        m_Target.m_Modes = {{800, 600, 22}, {1024, 768, 22}, {1280, 1024, 22}};
        m_Record.m_Size = Size();
        m_Graphic.m_Size = Size();
        // The sample's own texts where their length counts.
        Word("INT_TRADE_TEXT_01", "\xe7\xe0 \xf8\xf2\xf3\xea\xf3");  // за штуку
        Word("INT_TRADE_TEXT_02", "\xe2\xe5\xf1");                      // вес
        Word("INT_GARAGE_TOOLTIP29", "\xd6\xe5\xed\xe0:");             // Цена:
        Word("INT_GARAGE_TOOLTIP30", "\xc2\xe5\xf1:");                  // Вес:
        AddGood("TOV_FOOD", 50, 10.0f, 20.0f);
        AddGood("TOV_ORE", 20, 5.0f, 0.0f);
        AddCargo("TOV_ORE", 3);
        WriteSaves();
    }
    void TearDown() override
    {
        m_pMenu.reset();
        m_pScreenHost.reset();
        if (m_bMapSet)
        {
            g_ObjectList.Clear();
            g_pRadar = m_savedRadar;
            g_pTextureManager = m_savedTextures;
        }
        g_pfnBuildingCluster = m_savedCluster;
        g_pFileManager = m_savedFiles;
        options::SetOptionsTarget(nullptr);
        std::copy(std::begin(m_SavedKeys), std::end(m_SavedKeys), std::begin(g_InputConfig.m_Keys));
        FreeDICodeTable();
        g_MMEngine.m_bOutsideSave = m_savedOutsideSave;
        CConsoleTest::TearDown();
    }

    void Word(const char* key, const char* text) { m_Words.m_Entries[key] = {text, ""}; }
    static EScreen Screen() { return std::get<0>(GetParam()); }
    static plat::Point Size() { return std::get<1>(GetParam()); }

    // Two saved games, one of them made inside the hall.
    void WriteSaves() { consoletest::WriteSaveHeaders(m_dir / "SAVES", kHall); }

    // Every library's classes, as the game registers them.
    static void RegisterAll()
    {
        ResetClassRegistry();
        RegisterUIClasses();
        RegisterMenusClasses();
        RegisterConsolesClasses();
    }

    // The main or pause menu, with one of its items chosen.
    CMainUI& OpenMenu(bool pause, int item = 0)
    {
        RegisterAll();
        m_pMenu = pause ? std::make_unique<CEscUI>() : std::make_unique<CMainUI>();
        m_pMenu->Init(&m_Record, &m_Input);
        m_pMenu->SetClock(&m_Clock);
        if (item) m_pMenu->OnCommand(item, 0);
        m_pScreen = m_pMenu.get();
        const plat::Rect panel = m_pMenu->GetPanelRect();
        m_Window = Union(panel, m_pMenu->GetDialogArea());
        for (int row = 0; row < m_pMenu->GetItemCount(); ++row)
            m_Named.push_back(m_pMenu->GetItem(row));
        return *m_pMenu;
    }
    void OpenOptionsPage(int tabCommand)
    {
        CMainUI& menu = OpenMenu(false, CMainUI::kSettings);
        ASSERT_NE(menu.GetOptions(), nullptr);
        if (tabCommand) menu.GetOptions()->OnCommand(tabCommand, 0);
        NameCommands(menu.m_pMainGroup, {COptionDialog::kApply, COptionDialog::kCancel, COptionDialog::kDefaults,
                                         COptionDialog::kTabGraphics, COptionDialog::kTabSound,
                                         COptionDialog::kTabControls, COptionDialog::kTabKeys,
                                         COptionDialog::kTabGame});
    }

    // A menu host over the hall with the tab's console in front.
    template <class THost> CUIMenu& OpenHost(CUIMenu::ETab tab, const void* param)
    {
        RegisterAll();
        m_pScreenHost = std::make_unique<CFactsHost<THost>>();
        m_pScreenHost->Init(&m_Record, &m_Input);
        m_pScreenHost->SetClock(&m_Clock);
        m_pScreenHost->SetParam(const_cast<void*>(param));
        if (CGMenu* console = m_pScreenHost->GetConsole(tab)) m_pScreenHost->ShowMenu(console);
        m_pScreen = m_pScreenHost.get();
        for (int t = 0; t < CUIMenu::kTabCount; ++t)
            if (CMenuButton* button = m_pScreenHost->GetTab(CUIMenu::ETab(t)); button && button->m_bVisible)
                m_Named.push_back(button);
        return *m_pScreenHost;
    }
    CUIMenu& OpenBuilding(CUIMenu::ETab tab)
    {
        static char building[32] = {};
        std::snprintf(building, sizeof building, "%s", kHall);
        CUIMenu& host = OpenHost<CBuildingUI>(tab, building);
        EXPECT_EQ(host.GetCurrent(), host.GetConsole(tab)) << "the hall offers no such console";
        return host;
    }
    // The big map's radar and its mark sheet, with the hall marked: its
    // building stands where the map view looks once it is open.
    void SetUpTheMap()
    {
        m_savedRadar = g_pRadar;
        m_savedTextures = g_pTextureManager;
        m_bMapSet = true;
        g_pRadar = &m_Radar;
        m_Radar.m_pMarkPainter = &m_Marks;
        m_Radar.m_BuildingMarks.AddUnique(kHall);
        m_Textures.m_Names.Add("TEX_INT_UI1");
        g_pTextureManager = &m_Textures;
    }
    void PutTheHallInView(CUIMenu& host)
    {
        auto* map = dynamic_cast<CGCMap*>(host.GetConsole(CUIMenu::kTabMap));
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->m_pMap, nullptr);
        // A pass lets the view settle inside the location; the map lists
        // the hall's mark on its next activation.
        host.ProcessMessages();
        m_Input.EndFrame();
        g_ObjectList.AddObject(new CStandingBuilding(kHall, map->m_pMap->m_vCentre));
        map->OnActivated();
        ASSERT_EQ(map->m_BuildingMarks.size(), 1u);
    }
    // The glider menu on one of its pages, that page's console in front.
    CUIMenu& OpenGlider(std::int32_t page)
    {
        static std::int32_t pages[3] = {0, 1, 2};
        constexpr CUIMenu::ETab kTabs[3] = {CUIMenu::kTabGlider, CUIMenu::kTabMap, CUIMenu::kTabLog};
        CUIMenu& host = OpenHost<CGliderUI>(kTabs[page], &pages[page]);
        EXPECT_EQ(host.GetCurrent(), host.GetConsole(kTabs[page])) << "the page's console is not in front";
        return host;
    }

    // The buttons of those commands below the group: each must be there, and
    // must be shown with its picture.
    void NameCommands(const CGroupControl* group, std::initializer_list<int> commands)
    {
        for (int command : commands)
        {
            const CControl* found = FindCommand(group, command);
            EXPECT_NE(found, nullptr) << "no button of command " << command;
            if (found) m_Named.push_back(found);
        }
    }
    // The button of that command; of two that share it (load and save),
    // the one shown.
    static const CControl* FindCommand(const CGroupControl* group, int command)
    {
        const CControl* found = nullptr;
        for (const CGroupControl::SNode* n = group ? group->m_pFirst : nullptr; n; n = n->next)
        {
            const CControl* c = nullptr;
            if (const auto* button = dynamic_cast<const CButton*>(n->control); button && button->m_iCommand == command)
                c = button;
            else
                c = FindCommand(dynamic_cast<const CGroupControl*>(n->control), command);
            if (c && (!found || (Shown(c) && !Shown(found)))) found = c;
        }
        return found;
    }
    // On the screen: a dialog button the dialog hid keeps the control's
    // visible flag.
    static bool Shown(const CControl* c)
    {
        const auto* b = dynamic_cast<const CDialogButton*>(c);
        return c->m_bVisible && (!b || b->IsShown());
    }

    void Open()
    {
        switch (Screen())
        {
        case EScreen::MainMenu: OpenMenu(false); break;
        case EScreen::PauseMenu: OpenMenu(true); break;
        case EScreen::OptionsGraphics: OpenOptionsPage(0); break;
        case EScreen::OptionsSound: OpenOptionsPage(COptionDialog::kTabSound); break;
        case EScreen::OptionsControls: OpenOptionsPage(COptionDialog::kTabControls); break;
        case EScreen::OptionsKeys: OpenOptionsPage(COptionDialog::kTabKeys); break;
        case EScreen::OptionsGame: OpenOptionsPage(COptionDialog::kTabGame); break;
        case EScreen::AppliedSize:
        {
            // The menu opens at another size; the options dialog applies
            // this one (the file says it) and the menu lays itself out anew.
            const plat::Point start = Size().x == 1024 ? plat::Point{1280, 1024} : plat::Point{1024, 768};
            m_Record.m_Size = start;
            m_Target.m_Now.width = start.x;
            m_Target.m_Now.height = start.y;
            CMainUI& menu = OpenMenu(false, CMainUI::kSettings);
            ASSERT_NE(menu.GetOptions(), nullptr);
            menu.GetOptions()->OnCommand(COptionDialog::kApply, 0);
            ASSERT_TRUE(m_Record.m_Size.x == Size().x && m_Record.m_Size.y == Size().y)
                << "the display was not reset";
            m_Input.m_Cursor = plat::Point{0, 0};
            menu.ProcessMessages();
            m_Input.EndFrame();
            m_Window = Union(menu.GetPanelRect(), menu.GetDialogArea());
            m_Named.clear();
            for (int row = 0; row < menu.GetItemCount(); ++row)
                m_Named.push_back(menu.GetItem(row));
            break;
        }
        case EScreen::Mods:
        {
            // The sample's two mods.
            Tree().WriteText("DATA/MODS/sample.ini", "[COMMON]\nName=\xcf\xf0\xe8\xec\xe5\xf0\nText=Text\n");
            Tree().WriteText("DATA/MODS/storm.ini", "[COMMON]\nName=\xc1\xf3\xf0\xff\nText=Text\n");
            CMainUI& menu = OpenMenu(false, CMainUI::kMods);
            NameCommands(menu.m_pMainGroup, {CModsDialog::kLoad});
            menu.Render();
            ASSERT_NE(menu.GetMods(), nullptr);
            ASSERT_EQ(menu.GetMods()->GetList()->GetCount(), 2);
            break;
        }
        case EScreen::Credits: OpenMenu(false, CMainUI::kAuthors); break;
        case EScreen::Load:
            NameCommands(OpenMenu(false, CMainUI::kLoad).m_pMainGroup, {3951, 3954});
            break;
        case EScreen::Save:
            NameCommands(OpenMenu(true, CMainUI::kSave).m_pMainGroup, {3951, 3954});
            break;
        case EScreen::QuitQuestion:
        {
            CMainUI& menu = OpenMenu(false);
            menu.OnCommand(CMainUI::kExit, 0);
            ASSERT_NE(menu.m_pPopup, nullptr);
            NameCommands(menu.m_pPopup, {61441, 61442});
            break;
        }
        case EScreen::DeleteQuestion:
        {
            CMainUI& menu = OpenMenu(false, CMainUI::kLoad);
            ASSERT_NE(menu.GetSaveLoad(), nullptr);
            menu.GetSaveLoad()->OnCommand(3954, 0);
            ASSERT_NE(menu.m_pPopup, nullptr);
            NameCommands(menu.m_pPopup, {61441, 61442});
            break;
        }
        case EScreen::Quest: OpenBuilding(CUIMenu::kTabQuest); break;
        case EScreen::Trade:
            NameCommands(OpenBuilding(CUIMenu::kTabTrade).m_pMainGroup, {61470, 61471});
            break;
        case EScreen::Map:
            SetUpTheMap();
            PutTheHallInView(OpenBuilding(CUIMenu::kTabMap));
            break;
        case EScreen::Journal: OpenBuilding(CUIMenu::kTabLog); break;
        case EScreen::Garage:
            NameCommands(OpenBuilding(CUIMenu::kTabGarage).m_pMainGroup,
                         {CGCGarage::kPrevPage, CGCGarage::kNextPage});
            break;
        case EScreen::Cluster:
            // A cluster of 13: every station shown.
            g_pfnBuildingCluster = [](const char*) { return std::int32_t(CGCCluster::kCells); };
            NameCommands(OpenBuilding(CUIMenu::kTabCluster).m_pMainGroup,
                         {CGCCluster::kConvict, CGCCluster::kPutInBuilding, CGCCluster::kTakeToCargo,
                          CGCCluster::kPutInCluster, CGCCluster::kTakeFromCluster});
            break;
        case EScreen::Info: OpenBuilding(CUIMenu::kTabInfo); break;
        case EScreen::Clan:
            // A building of the player's clan offers the clan console.
            SetOwner(CGameData::kPlayerOrg);
            OpenBuilding(CUIMenu::kTabClan);
            break;
        case EScreen::Tunnel:
        {
            static char tunnel[32] = {};
            std::snprintf(tunnel, sizeof tunnel, "%s", kHall);
            OpenHost<CTunnelUI>(CUIMenu::kTabTunnel, tunnel);
            break;
        }
        case EScreen::GliderConsole: OpenGlider(0); break;
        case EScreen::GliderMap:
            SetUpTheMap();
            PutTheHallInView(OpenGlider(1));
            break;
        case EScreen::GliderJournal: OpenGlider(2); break;
        }
    }

    // The visible controls below a group with the window each must lie in.
    void Collect(const CGroupControl* group, const plat::Rect& window,
                 std::vector<std::pair<const CControl*, plat::Rect>>& out) const
    {
        for (const CGroupControl::SNode* n = group->m_pFirst; n; n = n->next)
        {
            const CControl* c = n->control;
            if (!Shown(c)) continue;
            // A popup's controls lie in the popup, wherever it is.
            const bool popup = c == m_pScreen->m_pPopup;
            const plat::Rect inner = popup ? c->m_Rect : window;
            if (!Empty(c->m_Rect)) out.emplace_back(c, popup ? plat::Rect{0, 0, Size().x, Size().y} : window);
            if (const auto* g = dynamic_cast<const CGroupControl*>(c)) Collect(g, inner, out);
        }
    }
    // Frames with the mouse at a point, the last one drawn afresh.
    void Frames(int count, plat::Point cursor)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            m_Input.m_Cursor = cursor;
            m_pScreen->ProcessMessages();
            m_Input.EndFrame();
            m_Clock.Advance(0.1);
        }
        m_Record.Clear();
        m_Record.m_Texts.clear();
        m_Marks.Clear();
        m_pScreen->Render();
    }
    bool InPopup(const CControl* control) const
    {
        for (const CControl* c = control; c; c = c->m_pParent)
            if (c == m_pScreen->m_pPopup) return true;
        return false;
    }
    bool IsVisible(const CControl* control) const
    {
        std::vector<std::pair<const CControl*, plat::Rect>> all;
        Collect(m_pScreen->m_pMainGroup, m_Window, all);
        return std::any_of(all.begin(), all.end(), [&](const auto& e) { return e.first == control; });
    }

    static inline std::unique_ptr<CTextDB> s_pSampleTexts;
    CWordTextDB m_Words;
    CLayoutRecorder m_Record;
    CResizingTarget m_Target{m_Record};
    StdFileManager m_Files;
    IFileManager* m_savedFiles = nullptr;
    std::uint16_t m_SavedKeys[CInputConfig::kKeyCount] = {};
    std::uint8_t m_savedOutsideSave = 0;
    std::int32_t (*m_savedCluster)(const char*) = nullptr;
    std::unique_ptr<CMainUI> m_pMenu;
    std::unique_ptr<CUIMenu> m_pScreenHost;
    CMarkRecorder m_Marks{m_Record};
    CRadar m_Radar;
    TextureManager m_Textures;
    CRadar* m_savedRadar = nullptr;
    TextureManager* m_savedTextures = nullptr;
    bool m_bMapSet = false;
    IUI* m_pScreen = nullptr;
    plat::Rect m_Window{};
    std::vector<const CControl*> m_Named;
};

TEST_P(ScreenLayout, ControlsInsideTextsApartNamedButtonsShown)
{
    Open();
    ASSERT_NE(m_pScreen, nullptr);
    ASSERT_NE(m_pScreen->m_pMainGroup, nullptr);
    // Two frames: the first activation and animations settle; the mouse
    // away from every edge.
    Frames(2, plat::Point{0, 0});
    const plat::Rect display{0, 0, Size().x, Size().y};
    const CControl* panel = m_pScreenHost ? m_pScreenHost->GetPanel() : nullptr;
    if (m_pScreenHost)
    {
        // The console area and the money panel below it (or at its bottom).
        m_Window = m_pScreenHost->m_pMainGroup->m_Rect;
        ASSERT_TRUE(panel && panel->m_bVisible) << "no money panel";
        m_Window = Union(m_Window, panel->m_Rect);
        // The money and the hold in view, whatever the mouse does, and
        // nothing of the console over them.
        EXPECT_TRUE(Inside(panel->m_Rect, display))
            << "the money panel " << Show(panel->m_Rect) << " leaves the display";
    }
    EXPECT_TRUE(Inside(m_Window, display)) << "the window " << Show(m_Window) << " leaves the display";

    std::vector<std::pair<const CControl*, plat::Rect>> controls;
    Collect(m_pScreen->m_pMainGroup, m_Window, controls);
    for (const auto& [control, window] : controls)
    {
        EXPECT_TRUE(Inside(control->m_Rect, window)) << Describe(*control) << " leaves its window " << Show(window);
        EXPECT_TRUE(Inside(control->m_Rect, display)) << Describe(*control) << " leaves the display";
        if (panel && control != panel && !InPopup(control))
        {
            EXPECT_FALSE(Overlap(control->m_Rect, panel->m_Rect))
                << Describe(*control) << " lies over the money panel " << Show(panel->m_Rect);
        }
    }

    // Buttons side by side, never one over another (a popup's lie over the
    // screen's).
    std::vector<std::pair<const CControl*, bool>> buttons;
    for (const auto& entry : controls)
        if (dynamic_cast<const CButton*>(entry.first)) buttons.emplace_back(entry.first, InPopup(entry.first));
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
        {
            if (buttons[i].second == buttons[j].second)
            {
                EXPECT_FALSE(Overlap(buttons[i].first->m_Rect, buttons[j].first->m_Rect))
                    << Describe(*buttons[i].first) << " overlaps " << Describe(*buttons[j].first);
            }
        }

    // Texts, as controls, inside the window (or the popup) and the display.
    const auto& texts = m_Record.m_Texts;
    for (const auto& t : texts)
    {
        EXPECT_TRUE(
            Inside(t.box, display) &&
            (Inside(t.box, m_Window) || (m_pScreen->m_pPopup && Inside(t.box, m_pScreen->m_pPopup->m_Rect))))
            << "\"" << t.text << "\" " << Show(t.box) << " leaves the window " << Show(m_Window);
    }

    // The sample's words fit their controls: a text cut by the control it
    // is drawn in says the control is too small for it; one cut by its own
    // row, that the row is too low for it.
    for (const auto& t : texts)
    {
        EXPECT_FALSE(t.Cut()) << "\"" << t.text << "\" is cut to " << Show(t.box) << " of " << Show(t.whole);
        EXPECT_FALSE(t.CutInItsRow()) << "\"" << t.text << "\" is cut to " << Show(t.box) << " of "
                                      << Show(t.whole) << " by its row " << Show(*t.viewport);
    }

    // A building's name on the map lies against the building's mark (the
    // frame round it and the pointer over it), where the player looks for
    // it, not somewhere below.
    if (Screen() == EScreen::Map || Screen() == EScreen::GliderMap)
    {
        EXPECT_FALSE(m_Marks.m_Labels.empty()) << "the map names no building";
        EXPECT_TRUE(m_Marks.m_Marker.has_value()) << "the map marks no building";
    }
    for (const plat::Rect& label : m_Marks.m_Labels)
        EXPECT_TRUE(m_Marks.m_Marker && !Empty(Intersection(label, *m_Marks.m_Marker)))
            << "the name at " << Show(label) << " is not against its mark "
            << (m_Marks.m_Marker ? Show(*m_Marks.m_Marker) : std::string("(none)"));

    // A text and its shadow (the same words a pixel or two away) are one.
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
        {
            const auto& a = texts[i];
            const auto& b = texts[j];
            if (a.text == b.text && std::abs(a.box.left - b.box.left) <= 2 && std::abs(a.box.top - b.box.top) <= 2)
                continue;
            EXPECT_FALSE(Overlap(a.box, b.box))
                << "\"" << a.text << "\" " << Show(a.box) << " overlaps \"" << b.text << "\" " << Show(b.box);
        }

    for (const CControl* button : m_Named)
    {
        EXPECT_TRUE(IsVisible(button)) << Describe(*button) << " is not shown";
        const auto* asButton = dynamic_cast<const CButton*>(button);
        if (asButton && std::find(kButtonsWithoutSamplePicture.begin(), kButtonsWithoutSamplePicture.end(),
                                  asButton->m_iCommand) != kButtonsWithoutSamplePicture.end())
            continue;
        const bool picture = std::any_of(m_Record.m_Sprites.begin(), m_Record.m_Sprites.end(),
                                         [&](const menutest::SSprite& s)
                                         { return !Empty(Intersection(s.screen, button->m_Rect)); });
        EXPECT_TRUE(picture) << Describe(*button) << " draws no picture";
    }

    // Every picture button draws one cell of its picture, one texel a
    // pixel, within its own rectangle: a button larger than its picture's
    // cells would show its neighbours (the other states and beyond), a
    // smaller one a corner of it.
    for (const auto& entry : controls)
    {
        auto* button = dynamic_cast<CPictureButton*>(const_cast<CControl*>(entry.first));
        const bool tab = button && button->m_nPicture >= 1 && button->m_nPicture <= CMenuButton::kTabPictures;
        if (!button || (!tab && !FindMenuPicture(button->m_nPicture))) continue;
        std::string sheet;
        const std::vector<plat::Rect> cells = PictureCells(*button, &sheet);
        m_Record.Clear();
        button->Render();
        const menutest::SSprite* drawn = nullptr;
        for (const menutest::SSprite& s : m_Record.m_Sprites)
            if (s.texture == sheet) drawn = &s;
        if (!drawn || cells.empty())
        {
            ADD_FAILURE() << Describe(*button) << " picture " << button->m_nPicture
                          << " has no cell on the sheet";
            continue;
        }
        const plat::Rect source{
            std::min(drawn->source[0], drawn->source[2]), std::min(drawn->source[1], drawn->source[3]),
            std::max(drawn->source[0], drawn->source[2]), std::max(drawn->source[1], drawn->source[3])};
        const bool inCell =
            std::any_of(cells.begin(), cells.end(), [&](const plat::Rect& c) { return Inside(source, c); });
        EXPECT_TRUE(inCell) << Describe(*button) << " picture " << button->m_nPicture << " reads "
                            << Show(source) << ", not within one cell of "
                            << cells.front().right - cells.front().left << " x "
                            << cells.front().bottom - cells.front().top;
        EXPECT_TRUE(source.right - source.left == drawn->screen.right - drawn->screen.left &&
                    source.bottom - source.top == drawn->screen.bottom - drawn->screen.top)
            << Describe(*button) << " picture " << button->m_nPicture << " stretches " << Show(source)
            << " over " << Show(drawn->screen);
        EXPECT_TRUE(Inside(drawn->screen, button->m_Rect))
            << Describe(*button) << " picture " << button->m_nPicture << " drawn at " << Show(drawn->screen);
    }

    // The console in front keeps to its frame: its controls, and all it
    // draws itself (its decorations, drawn from its foot up, included),
    // lie inside its rectangle, over neither the tabs above it nor the
    // money panel, which lies clear of it. Only the line in its colour
    // under its own tab lies above it, in the joint between the two.
    if (CGMenu* console = m_pScreenHost ? m_pScreenHost->GetCurrent() : nullptr)
    {
        const plat::Rect frame = console->m_Rect;
        plat::Rect joint{};
        for (int t = 0; t < CUIMenu::kConsoleCount; ++t)
            if (m_pScreenHost->GetConsole(CUIMenu::ETab(t)) == console &&
                m_pScreenHost->GetTab(CUIMenu::ETab(t)))
            {
                const plat::Rect& tab = m_pScreenHost->GetTab(CUIMenu::ETab(t))->m_Rect;
                joint = plat::Rect{tab.left, tab.bottom, tab.right, frame.top + 1};
            }
        EXPECT_TRUE(Empty(Intersection(frame, panel->m_Rect)))
            << "the console " << Show(frame) << " reaches over the money panel " << Show(panel->m_Rect);
        std::vector<std::pair<const CControl*, plat::Rect>> own;
        Collect(console, frame, own);
        for (const auto& entry : own)
            EXPECT_TRUE(Inside(entry.first->m_Rect, frame))
                << Describe(*entry.first) << " leaves its console " << Show(frame);
        m_Record.Clear();
        m_Record.m_Texts.clear();
        console->Render();
        for (const menutest::SSprite& s : m_Record.m_Sprites)
        {
            const plat::Rect at = CMarkRecorder::Normal(s.screen);
            EXPECT_TRUE(Inside(at, frame)) << "a picture from " << s.texture << " at " << Show(at)
                                           << " leaves its console " << Show(frame);
        }
        for (const uitest::SDrawOp& op : m_Record.m_Ops)
        {
            if (op.kind == uitest::SDrawOp::kFill)
            {
                EXPECT_TRUE(Inside(op.rect, frame) || Inside(op.rect, joint))
                    << "a fill at " << Show(op.rect) << " leaves its console " << Show(frame);
            }
        }
        for (const auto& t : m_Record.m_Texts)
            EXPECT_TRUE(Inside(t.box, frame))
                << "\"" << t.text << "\" " << Show(t.box) << " leaves its console " << Show(frame);
        // Its pictures (the cluster's stations) also keep off the frame:
        // inside the dark bands along its sides and its foot (the corner
        // marks' arms lie in them) and off its top corners. A button's
        // picture may lie on the band along its top, over its first list;
        // the consoles' ornaments (the map's and the desk's under their
        // right-hand windows, the garage's and the clan's over their
        // right-hand sides, the cluster's picture behind its stations,
        // which reaches to a pixel of the frame's edge lines under the
        // bands) are set in the bands. Tiles (the garage's slots, the
        // cluster's stations) keep off the frame's edge lines and its top
        // corners: the garage's lowest row of slots reaches 5 pixels into
        // its right band.
        constexpr int band = CGMenu::kFrameBand, corner = CGMenu::kFrameCorner;
        const plat::Rect inner{frame.left + band, frame.top + 1, frame.right - band, frame.bottom - band};
        const plat::Rect corners[] = {{frame.left, frame.top, frame.left + corner, frame.top + corner},
                                      {frame.right - corner, frame.top, frame.right, frame.top + corner}};
        const auto offTheFrame = [&](const plat::Rect& r)
        {
            return Inside(r, inner) && std::none_of(std::begin(corners), std::end(corners), [&](const plat::Rect& c)
                                                    { return !Empty(Intersection(r, c)); });
        };
        const plat::Rect lines{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        const auto offTheLines = [&](const plat::Rect& r)
        {
            return Inside(r, lines) && std::none_of(std::begin(corners), std::end(corners), [&](const plat::Rect& c)
                                                    { return !Empty(Intersection(r, c)); });
        };
        const auto ornament = [](const menutest::SSprite& s)
        {
            const int x = std::min(s.source[0], s.source[2]), y = std::min(s.source[1], s.source[3]);
            const auto in = [&](int sx, int sy, int w, int h) { return x >= sx && x < sx + w && y >= sy && y < sy + h; };
            if (s.texture != menus::kUII) return false;
            if (in(menus::kMapDecorationX, menus::kMapDecorationY, 259, 320)) return true;
            if (in(menus::kClusterDecorationX, menus::kClusterDecorationY, 197, 460)) return true;
            for (int d = 0; d < menus::kDecorationCount; ++d)
                for (int i = 0; i < menus::kDecorations[d]->count; ++i)
                {
                    const menus::SDecorationPiece& p = menus::kDecorations[d]->pieces[i];
                    if (in(p.sx, p.sy, p.w, p.h)) return true;
                }
            return false;
        };
        for (const menutest::SSprite& s : m_Record.m_Sprites)
        {
            const plat::Rect at = CMarkRecorder::Normal(s.screen);
            EXPECT_TRUE(ornament(s) || offTheFrame(at)) << "a picture from " << s.texture << " at " << Show(at)
                                                        << " lies on the frame of its console " << Show(frame);
        }
        for (const auto& entry : own)
        {
            if (!dynamic_cast<const CAnimatedBar*>(entry.first)) continue;
            EXPECT_TRUE(offTheLines(entry.first->m_Rect))
                << "a tile at " << Show(entry.first->m_Rect) << " lies on the frame of its console " << Show(frame);
        }
        // Its tiles (the garage's slots, the cluster's stations) lie on none
        // of its buttons (the garage's page buttons and its configuration
        // box among them), and its pictures other than its buttons' keep
        // below the band of its titles, under the line at the band's foot
        // (the cluster's green one) where its first lists begin.
        std::vector<plat::Rect> ownButtons;
        for (const auto& entry : own)
            if (dynamic_cast<const CButton*>(entry.first)) ownButtons.push_back(entry.first->m_Rect);
        for (const auto& entry : own)
        {
            if (!dynamic_cast<const CAnimatedBar*>(entry.first)) continue;
            for (const plat::Rect& button : ownButtons)
                EXPECT_FALSE(Overlap(entry.first->m_Rect, button))
                    << "a tile at " << Show(entry.first->m_Rect) << " lies on a button at " << Show(button);
        }
        // Its own controls side by side: two of them nest or lie apart,
        // never one partly over another (the clan's emblem over its
        // sliders, the tunnel's list over its text); a box it opens lies
        // over them all.
        std::vector<const CControl*> children;
        for (const CGroupControl::SNode* n = console->m_pFirst; n; n = n->next)
            if (n->control->m_bVisible && !Empty(n->control->m_Rect) && n->control != m_pScreen->m_pPopup)
                children.push_back(n->control);
        for (std::size_t i = 0; i < children.size(); ++i)
            for (std::size_t j = i + 1; j < children.size(); ++j)
            {
                const plat::Rect& a = children[i]->m_Rect;
                const plat::Rect& b = children[j]->m_Rect;
                EXPECT_TRUE(!Overlap(a, b) || Inside(a, b) || Inside(b, a))
                    << Describe(*children[i]) << " lies partly over " << Describe(*children[j]);
            }
        constexpr int titleBand = 29;
        for (const menutest::SSprite& s : m_Record.m_Sprites)
        {
            const plat::Rect at = CMarkRecorder::Normal(s.screen);
            const bool button = std::any_of(ownButtons.begin(), ownButtons.end(),
                                            [&](const plat::Rect& b) { return Inside(at, b); });
            EXPECT_TRUE(button || at.top >= frame.top + titleBand)
                << "a picture from " << s.texture << " at " << Show(at) << " reaches above the line at "
                << frame.top + titleBand << " under its console's titles";
        }
    }

    // Every text, picture and model the screen asked for is in the sample.
    EXPECT_EQ(testutil::UnexpectedMissingAssets(), std::vector<std::string>{}) << "asked for and not in the sample";
}

std::string ParamName(const ::testing::TestParamInfo<TParam>& info)
{
    const plat::Point size = std::get<1>(info.param);
    return std::string(Name(std::get<0>(info.param))) + "_" + std::to_string(size.x) + "x" + std::to_string(size.y);
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, ScreenLayout,
    ::testing::Combine(::testing::Values(EScreen::MainMenu, EScreen::PauseMenu, EScreen::OptionsGraphics,
                                         EScreen::OptionsSound, EScreen::OptionsControls, EScreen::OptionsKeys,
                                         EScreen::OptionsGame, EScreen::AppliedSize, EScreen::Mods, EScreen::Credits, EScreen::Load,
                                         EScreen::Save, EScreen::QuitQuestion, EScreen::DeleteQuestion,
                                         EScreen::Quest, EScreen::Trade, EScreen::Map, EScreen::Journal,
                                         EScreen::Garage, EScreen::Cluster, EScreen::Info, EScreen::Clan, EScreen::Tunnel,
                                         EScreen::GliderConsole, EScreen::GliderMap, EScreen::GliderJournal),
                       ::testing::Values(plat::Point{800, 600}, plat::Point{1024, 768}, plat::Point{1280, 1024})),
    ParamName);

} // namespace

// The mods dialog over a temporary "DATA\MODS" folder: the descriptions'
// defaults and their faults, five mods in four rows with the scroll bar,
// Up and Down, and the load button writing "GameMod", handing the start
// script to the application and ending the main menu with a new game.
#include "MenuTestKit.h"

#include "common/SampleTree.h"

#include "menus/DialogButton.h"
#include "menus/ListRowButton.h"
#include "menus/MainUI.h"
#include "menus/ModsDialog.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "ui/markup/ScrollControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Fixture for the tests below: a main menu built on the kit's clock, graphic and input recorders.
// Mod() writes descriptions into the temporary tree's DATA/MODS folder, and Open() opens the mods
// dialog through the menu's kMods command.
class ModsDialog : public menutest::CMenuTest
{
protected:
    void SetUp() override
    {
        // The kit's own set-up runs first, and only then does the menu take the kit's clock and
        // recorders; Init comes after SetClock.
        CMenuTest::SetUp();
        m_Menu.SetClock(&m_Clock);
        m_Menu.Init(&m_Graphic, &m_Input);
    }
    void Mod(const char* file, const std::string& text)
    {
        // The folder is written with forward slashes here, while the dialog reports paths with
        // backslashes (see the path and GameMod checks below).
        Tree().WriteText(std::string("DATA/MODS/") + file, text);
    }
    // The main menu with its mods dialog open and drawn once (the folder is
    // read on the first frame drawn).
    CModsDialog& Open()
    {
        m_Menu.OnCommand(CMainUI::kMods, 0);
        CModsDialog* dialog = m_Menu.GetMods();
        EXPECT_NE(dialog, nullptr);
        m_Menu.Render();
        return *dialog;
    }

    CMainUI m_Menu;
};

TEST_F(ModsDialog, ADescriptionTakesItsDefaultsAndSaysWhatIsWrongWithIt)
{
    // Each file tests one case: every key given, a section with none of the keys, keys with no
    // [COMMON] section, and an over-long start script.
    Mod("full.ini", "[COMMON]\nName=Storm\nText=Rain <b>all</b> day\nAutorun=storm.src\n");
    Mod("bare.ini", "[COMMON]\nOther=1\n");
    Mod("nosection.ini", "Name=Lost\n");
    // The start script here is 200 'x' plus ".src", 204 characters, long enough for Load to refuse
    // it.
    Mod("long.ini", "[COMMON]\nName=Long\nAutorun=" + std::string(200, 'x') + ".src\n");
    struct SCase
    {
        const char* file;
        bool ok;
        const char* name;
        const char* text;
        const char* autorun;
    };
    const SCase cases[] = {
        {"full.ini", true, "Storm", "Rain <b>all</b> day", "storm.src"},
        {"bare.ini", true, "NoName", "NoDescription", "TARVOXII.src"},
        {"nosection.ini", false, "NoName", "NoDescription", "TARVOXII.src"},
        {"long.ini", false, "Long", "NoDescription", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.file);
        SModInfo info;
        EXPECT_EQ(info.Load(c.file), c.ok);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_STREQ(info.text, c.text);
        EXPECT_STREQ(info.autorun, c.autorun);
        EXPECT_STREQ(info.fileName, c.file);
        // The stored path holds the file under DATA\MODS with backslashes. Only that part is
        // checked, so the tree's root may be anything.
        EXPECT_NE(std::string(info.path).find(std::string("DATA\\MODS\\") + c.file), std::string::npos);
    }
    const std::string log = Tree().ErrorLog();
    EXPECT_NE(log.find("nosection.ini\": no [COMMON] section"), std::string::npos) << log;
    EXPECT_NE(log.find("long.ini\": the start script"), std::string::npos) << log;
    // A description that loads leaves nothing in the error log.
    EXPECT_EQ(log.find("full.ini"), std::string::npos) << log;
}

TEST_F(ModsDialog, TheSamplesDescriptionsShowTheirMarkupNotItsTags)
{
    // The sample's own mods, in the description view: no word that stood
    // between "<" and ">" is drawn as text.
    namespace fs = std::filesystem;
    const fs::path sample = testutil::SampleTreeCache();
    ASSERT_FALSE(sample.empty()) << "the sample tree was not written";
    // The sample spells its folder "Data", but the dialog reads "DATA"; its files are copied
    // across.
    fs::create_directories(Tree().Path() / "DATA" / "MODS");
    for (const fs::directory_entry& e : fs::directory_iterator(sample / "Data" / "MODS"))
        fs::copy_file(e.path(), Tree().Path() / "DATA" / "MODS" / e.path().filename());
    CModsDialog& dialog = Open();
    CModsList& list = *dialog.GetList();
    ASSERT_GE(list.GetCount(), 2);
    int tags = 0;
    for (int row = 0; row < list.GetCount(); ++row)
    {
        // Choosing a row goes through the list's command for that row, and ProcessMessages lets
        // the description view take the new selection before it is read.
        list.OnCommand(CModsList::kFirstCommand + row, 0);
        dialog.ProcessMessages();
        const std::string text = list.GetRecord(row)->text;
        SCOPED_TRACE(text);
        const CHTMLObject& doc = *dialog.GetDescription()->GetDocument();
        ASSERT_GT(doc.m_iStrNum, 0);
        // Each '<' up to the next '>' names a tag. For "<b>all" at open 0, '>' is at 2, so
        // substr(1, 2 - 0 - 1) gives "b".
        for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1))
        {
            const std::string tag = text.substr(open + 1, text.find('>', open) - open - 1);
            ++tags;
            for (int i = 0; i < doc.m_iStrNum; ++i)
            {
                std::string shown = doc.m_Elements[std::size_t(i)].Text;
                // Drawn elements may carry trailing spaces, so these are trimmed before the
                // comparison.
                while (!shown.empty() && shown.back() == ' ')
                    shown.pop_back();
                EXPECT_NE(shown, tag) << "a tag drawn as text";
            }
        }
    }
    // Guards against a sample with no markup at all, which would let the loop above pass without
    // checking anything.
    EXPECT_GT(tags, 0) << "the sample shows no markup in its mods' descriptions";
}

TEST_F(ModsDialog, FiveModsScrollInFourRowsAndTheKeysMoveTheSelection)
{
    for (int i = 0; i < 5; ++i)
        Mod(("m" + std::to_string(i) + ".ini").c_str(),
            "[COMMON]\nName=Mod " + std::to_string(i) + "\nText=About " + std::to_string(i) + "\n");
    CModsDialog& dialog = Open();
    CModsList& list = *dialog.GetList();
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_FALSE(list.IsRefreshPending());
    EXPECT_EQ(std::string(list.GetRow(0)->GetTitle().GetText()), "Mod 0") << "the folder's order";
    EXPECT_EQ(list.GetSelected(), 0);
    EXPECT_TRUE(list.GetScroll()->m_bEnabled);
    // Five rows in four visible places leave one step of scrolling: 5 - 4 = 1.
    EXPECT_EQ(list.GetScroll()->GetMax(), 1);
    // The bar stands at the list's right edge, beside the rows, inside the
    // list on the screen.
    const plat::Rect& bar = list.GetScroll()->m_Rect;
    EXPECT_GE(bar.left, list.GetRow(0)->m_Rect.right);
    EXPECT_LE(bar.right, list.m_Rect.right);
    EXPECT_GE(bar.top, list.m_Rect.top);
    EXPECT_LE(bar.bottom, list.m_Rect.bottom);
    auto visible = [&]
    {
        std::string out;
        for (int i = 0; i < list.GetCount(); ++i)
            out += list.GetRow(i)->m_bVisible ? '1' : '0';
        return out;
    };
    // One character per row, '1' where the row is shown; the fifth row is hidden at first.
    EXPECT_EQ(visible(), "11110");
    // The rows stack 45 pixels apart; the highlight is the selected row.
    EXPECT_EQ(list.GetRow(1)->m_Rect.top - list.GetRow(0)->m_Rect.top, 45);
    EXPECT_EQ(list.GetHighlight().top, list.GetRow(0)->m_Rect.top);

    // The description follows the selection.
    Frame(m_Menu);
    EXPECT_TRUE(menutest::HasBlock(*dialog.GetDescription(), "Mod 0"));

    struct SStep
    {
        int key;
        int selected, first;
        const char* rows;
    };
    // Up at the top stays at 0. The fourth Down, to row 4, scrolls the first visible row to 1, and
    // Down at the last row stays there. Up moves the window only when the selection passes above
    // row 1, back to first 0.
    const SStep steps[] = {
        {CModsList::kKeyUp, 0, 0, "11110"},   {CModsList::kKeyDown, 1, 0, "11110"},
        {CModsList::kKeyDown, 2, 0, "11110"}, {CModsList::kKeyDown, 3, 0, "11110"},
        {CModsList::kKeyDown, 4, 1, "01111"}, {CModsList::kKeyDown, 4, 1, "01111"},
        {CModsList::kKeyUp, 3, 1, "01111"},   {CModsList::kKeyUp, 2, 1, "01111"},
        {CModsList::kKeyDown, 3, 1, "01111"}, {CModsList::kKeyUp, 2, 1, "01111"},
        {CModsList::kKeyUp, 1, 1, "01111"},   {CModsList::kKeyUp, 0, 0, "11110"},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.key) + " to " + std::to_string(s.selected));
        Key(m_Menu, s.key);
        EXPECT_EQ(list.GetSelected(), s.selected);
        EXPECT_EQ(list.GetFirstVisible(), s.first);
        EXPECT_EQ(visible(), s.rows);
        // Exactly one row is checked at each step: the selected one.
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetRow(i)->IsChecked(), i == s.selected) << i;
    }
    Frame(m_Menu);
    // The steps end on row 0 again, so the description shows Mod 0 once more.
    EXPECT_TRUE(menutest::HasBlock(*dialog.GetDescription(), "Mod 0"));

    // A row spans the list but for the bar's room, and a click anywhere on
    // it selects it.
    Key(m_Menu, CModsList::kKeyDown);
    const plat::Rect r = list.GetRow(2)->m_Rect;
    // The row is inset 5 pixels from the list's left edge and 20 from its right, the room that the
    // scroll bar takes.
    EXPECT_EQ(r.left, list.m_Rect.left + 5);
    EXPECT_EQ(r.right, list.m_Rect.right - 20);
    // The click lands 10 pixels from the row's right edge, away from its title, to show that the
    // whole row takes it.
    Click(m_Menu, r.right - 10, (r.top + r.bottom) / 2);
    EXPECT_EQ(list.GetSelected(), 2);
    Frame(m_Menu);
    EXPECT_TRUE(menutest::HasBlock(*dialog.GetDescription(), "Mod 2"));

    // The bar's arrows scroll the rows with the thumb, one row a click; the
    // selection stays where it was.
    CScrollControl& scroll = *list.GetScroll();
    struct SArrow
    {
        bool forward;
        int first;
        const char* rows;
    };
    // Forward twice: the second click changes nothing, because the position is already at its
    // maximum of 1. Back returns to 0. Throughout, the selection and highlight stay on row 2.
    for (const SArrow& a : {SArrow{true, 1, "01111"}, SArrow{true, 1, "01111"}, SArrow{false, 0, "11110"}})
    {
        SCOPED_TRACE(a.forward ? "forward" : "back");
        const plat::Rect arrow = (a.forward ? scroll.m_pForward : scroll.m_pBack)->m_Rect;
        Click(m_Menu, (arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
        EXPECT_EQ(scroll.GetPos(), a.first);
        EXPECT_EQ(list.GetFirstVisible(), a.first);
        EXPECT_EQ(visible(), a.rows);
        EXPECT_EQ(list.GetSelected(), 2);
        EXPECT_EQ(list.GetHighlight().top, list.GetRow(2)->m_Rect.top);
    }
}

TEST_F(ModsDialog, LoadWritesTheChoiceAndStartsANewGameWithTheModsScript)
{
    // An existing setting in cfg.ini, used to check that writing GameMod keeps the rest of the
    // file.
    Tree().WriteText("DATA/CONFIG/cfg.ini", "[CONFIG]\nScreenWidth=1024\n");
    Mod("a.ini", "[COMMON]\nName=First\nAutorun=first.src\n");
    Mod("b.ini", "[COMMON]\nName=Second\nAutorun=second.src\n");
    CModsDialog& dialog = Open();
    // Down selects the second mod, b.ini, so the path written must name it and not the first.
    Key(m_Menu, CModsList::kKeyDown);
    ASSERT_EQ(dialog.GetList()->GetSelected(), 1);
    const plat::Rect r = dialog.GetLoadButton()->m_Rect;
    Click(m_Menu, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(m_Menu.IsDone());
    EXPECT_EQ(m_Menu.GetResult(), CMainUI::kResultNewGame);
    const std::string cfg = Tree().ReadText("DATA/CONFIG/cfg.ini");
    // The choice is stored as the mod's path with backslashes, under the key GameMod.
    EXPECT_NE(cfg.find("GameMod=DATA\\MODS\\b.ini"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("ScreenWidth=1024"), std::string::npos) << "the rest of the file stays";
}

TEST_F(ModsDialog, AnEmptyFolderListsNothingAndTheButtonDoesNothing)
{
    CModsDialog& dialog = Open();
    EXPECT_EQ(dialog.GetList()->GetCount(), 0);
    // With no rows the selection is -1, and the scroll bar is disabled.
    EXPECT_EQ(dialog.GetList()->GetSelected(), -1);
    EXPECT_FALSE(dialog.GetList()->GetScroll()->m_bEnabled);
    Key(m_Menu, CModsList::kKeyDown);
    // Neither the key nor the load command, sent straight to the dialog, ends the menu or writes
    // GameMod.
    dialog.OnCommand(CModsDialog::kLoad, 0);
    EXPECT_FALSE(m_Menu.IsDone());
    EXPECT_FALSE(dialog.LoadMods());
    EXPECT_EQ(Tree().ReadText("DATA/CONFIG/cfg.ini").find("GameMod"), std::string::npos);
}
// A name of a megabyte: a line says it is cut, and every text that shows
// it is drawn under a viewport inside its row or the description, so that
// nothing of it lands past the dialog or the window.
TEST_F(ModsDialog, AnOverLongNameIsCutToItsControlWithALine)
{
    // 1 << 20 is 1048576 'W' characters, far past the 1023 that the log line below names.
    Mod("huge.ini", "[COMMON]\nName=" + std::string(1 << 20, 'W') + "\nText=Wide\n");
    CModsDialog& dialog = Open();
    Frame(m_Menu);
    // The recorder is cleared and one more frame drawn, so the ops hold a single frame after the
    // description has followed the selection.
    m_Graphic.Clear();
    m_Menu.Render();
    const plat::Rect row = dialog.GetList()->GetRow(0)->m_Rect;
    const plat::Rect description = dialog.GetDescription()->m_Rect;
    const auto inside = [](const plat::Rect& inner, const plat::Rect& outer)
    {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    int shown = 0;
    const uitest::SDrawOp* viewport = nullptr;
    for (const uitest::SDrawOp& op : m_Graphic.m_Ops)
    {
        // Each text draw is checked against the last viewport set before it, the clip under which
        // it is drawn.
        if (op.kind == uitest::SDrawOp::kViewport) viewport = &op;
        if (op.kind != uitest::SDrawOp::kText || op.text.find("WWWW") == std::string::npos) continue;
        ++shown;
        ASSERT_NE(viewport, nullptr) << "a text of the name drawn without a viewport";
        // The viewport must lie within the row or within the description. A text of the name drawn
        // outside both fails the test.
        EXPECT_TRUE(inside(viewport->rect, row) || inside(viewport->rect, description))
            << viewport->rect.left << "," << viewport->rect.top << " " << viewport->rect.right << ","
            << viewport->rect.bottom;
    }
    EXPECT_GT(shown, 0);
    const std::string log = Tree().ErrorLog();
    // The cut is logged once per file, with the limit in characters.
    EXPECT_NE(log.find("huge.ini\": its Name is longer than 1023 characters; it is shown cut to them"),
              std::string::npos)
        << log.substr(0, 400);
}
} // namespace

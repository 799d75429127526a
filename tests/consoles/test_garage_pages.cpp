// The garage's information pages as markup (the fixture's texts are their
// keys): a few whole pages, the gun page with and without its
// modification, the glider's class and mounts, the engine's thrust, the
// damage-type line, the coloured changes and the configuration page's
// price and weight.
#include "common/GarageFixture.h"

#include <gtest/gtest.h>

namespace
{
using consoletest::CGarageTest;

class GaragePages : public CGarageTest
{
protected:
    std::string Page(CGCGarage& g, void (CGCGarage::*page)(std::string&), const char* name, std::uint32_t modif = 0,
                     int kind = 0)
    {
        CGCGarage::SetName(g.m_szGood, name);
        g.m_dwModif = modif;
        if (kind) g.m_iGoodKind = kind;
        std::string out;
        (g.*page)(out);
        return out;
    }
};

TEST_F(GaragePages, ArmourReactorAndNotFoundPagesAreTheirLines)
{
    CGCGarage& g = Garage();
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoArmor, "ARMOR_1"),
              "INT_GARAGE_TEXT72<halign=right>INT_GARAGE_TEXT78</halign>"
              "INT_GARAGE_TEXT79<halign=right>     20</halign>"
              "INT_GARAGE_TEXT75<halign=right>     30</halign>");
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoReactor, "REACTOR_1"),
              "INT_GARAGE_TEXT72<halign=right>INT_GARAGE_TEXT90</halign>"
              "INT_GARAGE_TEXT53<halign=right>100</halign>"
              "INT_GARAGE_TEXT89<halign=right>10</halign>"
              "INT_GARAGE_TEXT75<halign=right>50</halign>");
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoGun, "NOT_A_GUN"), "INT_GARAGE_TEXT76<br>INT_GARAGE_TEXT77");
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoGlider, "NOT_A_GLIDER"), "INT_GARAGE_TEXT46<br>INT_GARAGE_TEXT58");
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoAddEqp, "EQP_CHAOS_GEN"),
              "INT_GARAGE_TEXT72<halign=right>INT_GARAGE_TEXT92</halign>"
              "INT_GARAGE_TEXT74<halign=right>      0</halign>"
              "INT_GARAGE_TEXT75<halign=right>      5</halign>"
              "INT_GARAGE_TEXT93<halign=right>INT_GARAGE_TEXT95</halign>");
}

TEST_F(GaragePages, TheGunPageShowsEachModificationsChangeInItsColour)
{
    CGCGarage& g = Garage();
    const std::string plain = Page(g, &CGCGarage::ShowInfoGun, "GUN_LASER", 0, 4);
    EXPECT_EQ(plain.find("<color"), std::string::npos);
    EXPECT_EQ(plain.rfind("INT_GARAGE_TEXT72<halign=right>INT_GARAGE_TEXT67</halign>"
                          "INT_GARAGE_TEXT73<halign=right>2.00</halign>"
                          "INT_GARAGE_TEXT71<halign=right>8.0</halign>",
                          0),
              0u)
        << plain;
    // A reactor's word on a gun changes nothing and shows no summary.
    EXPECT_EQ(Page(g, &CGCGarage::ShowInfoGun, "GUN_LASER", 0x3001, 4), plain);
    // The gun modifier: rate 2 x 1.5, the energy 2 up by 0.2 x 2.
    const std::string modified = Page(g, &CGCGarage::ShowInfoGun, "GUN_LASER", 0x2001, 4);
    EXPECT_EQ(modified.rfind("INT_GARAGE_TEXT72<halign=right>INT_GARAGE_TEXT69</halign>"
                             "INT_GARAGE_TEXT35<br><color:ab2424>INT_GARAGE_TEXT32<halign=right>1</halign><color>"
                             "INT_GARAGE_TEXT73<halign=right>2.00<color:ab2424>+1.00<color></halign>",
                             0),
              0u)
        << modified;
    EXPECT_NE(modified.find("INT_GARAGE_TEXT74<halign=right>2<color:ab2424>+0<color></halign>"), std::string::npos)
        << modified;
    EXPECT_NE(Page(g, &CGCGarage::ShowInfoGun, "GUN_ROCKET", 0, 5).find("INT_GARAGE_TEXT68"), std::string::npos);
}

TEST_F(GaragePages, ADamageTypeOfItsOwnIsOneLine)
{
    const std::int32_t laser = g_GunManager.FindName("GUN_LASER");
    for (int type : {5, 6, 7})
    {
        g_GunManager.m_Records[std::size_t(laser)].m_nDamageType = type;
        CGCGarage g;
        const std::string page = Page(g, &CGCGarage::ShowInfoGun, "GUN_LASER", 0, 4);
        const std::string line = "INT_GARAGE_TEXT59<halign=right>INT_GARAGE_TEXT6" + std::to_string(type - 5) +
                                 "</halign>";
        EXPECT_NE(page.find(line), std::string::npos) << page;
        EXPECT_EQ(page.find("INT_GARAGE_TEXT63"), std::string::npos) << page;
    }
}

TEST_F(GaragePages, TheGliderPageNamesItsClassAndMounts)
{
    EXPECT_EQ(CGCGarage::GliderClass("GL_X_PA_2"), "PA");
    EXPECT_EQ(CGCGarage::GliderClass("GL_X_PA"), "");
    EXPECT_EQ(CGCGarage::GliderClass("GL__S_"), "S");
    CGCGarage& g = Garage();
    SGliderParameters& heavy = g_GliderManager.m_Types[std::size_t(g_GliderManager.FindName("GL_HEAVY"))];
    heavy.m_nGunMask = 0x301;
    const std::string page = Page(g, &CGCGarage::ShowInfoGlider, "GL_HEAVY");
    EXPECT_NE(page.find("INT_GARAGE_TEXT52<halign=right>INT_GARAGE_TEXT44</halign>"), std::string::npos) << page;
    EXPECT_NE(page.find("INT_GARAGE_TEXT54<br><halign=right>INT_GARAGE_TEXT552</halign>"
                        "<halign=right>INT_GARAGE_TEXT561</halign>"),
              std::string::npos)
        << page;
    heavy.m_nGunMask = 0x400;
    EXPECT_NE(Page(g, &CGCGarage::ShowInfoGlider, "GL_HEAVY")
                  .find("<halign=right><color=red>INT_GARAGE_TEXT57<color></halign>"),
              std::string::npos);
}

TEST_F(GaragePages, TheEngineShowsItsThrustInThousands)
{
    CGCGarage& g = Garage();
    g_EquipmentManager.m_Records[std::size_t(g_EquipmentManager.FindName("ENGINE_1"))].m_fValue1 = 25000.0f;
    EXPECT_NE(Page(g, &CGCGarage::ShowInfoEngine, "ENGINE_1").find("INT_GARAGE_TEXT86<halign=right>25</halign>"),
              std::string::npos);
}

TEST_F(GaragePages, ChangesAreColouredByTheirModificationAndEqualValuesAddNothing)
{
    std::string out;
    CGCGarage::GetInfoModifText("%1.0f", "%+1.0f", out, 12.0f, 15.0f, 12.0f, 12.0f);
    EXPECT_EQ(out, "12<color:ab2424>+3<color>");
    CGCGarage::GetInfoModifText("%7.0f", "%+1.0f", out, 12.0f, 12.0f, 10.0f, 13.0f);
    EXPECT_EQ(out, "12<color:19ab2e>-2<color><color:4d6fff>+1<color>");
    CGCGarage::GetInfoModifText("%1.0f", "%+1.0f", out, 7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_EQ(out, "7");
    // Levels 2, 0 and 3: two lines of the summary.
    CGCGarage g;
    g.m_dwModif = 0x2302;
    std::string summary;
    g.GetInfoModifEqp(summary);
    EXPECT_EQ(summary, "INT_GARAGE_TEXT35<br><color:ab2424>INT_GARAGE_TEXT32<halign=right>2</halign><color>"
                       "<color:4d6fff>INT_GARAGE_TEXT34<halign=right>3</halign><color>");
    g.m_dwModif = 0;
    summary.clear();
    g.GetInfoModifEqp(summary);
    EXPECT_EQ(summary, "");
}

// Every item the garage shows is headed by its own name, its description
// folded under the name and its figures on the page below. The heading read
// the caption of the block's key ("Товар" in the sample) for every item,
// the laser, the fitted gun, the engine, a mine or a rocket alike, with the
// name folded away under it.
TEST_F(GaragePages, EveryItemIsHeadedByItsName)
{
    const struct
    {
        const char* name;
        int slot; // -1: picked in the shop's list
        int kind;
    } cases[] = {
        {"GUN_LASER", -1, CGCGarage::kKindGunLight},
        {"GUN_ROCKET", -1, CGCGarage::kKindGunHeavy},
        {"MIS_ROCKET", -1, CGCGarage::kKindMissile},
        {"GUN_LASER", CGCGarage::kSlotGun1, CGCGarage::kKindGunLight},
        {"ENGINE_1", CGCGarage::kSlotEngine, CGCGarage::kKindEngine},
        {"REACTOR_1", CGCGarage::kSlotReactor, CGCGarage::kKindReactor},
        {"SHIELD_1", CGCGarage::kSlotShield, CGCGarage::kKindShield},
        {"ARMOR_1", CGCGarage::kSlotArmor, CGCGarage::kKindArmor},
        {"GL_HEAVY", CGCGarage::kSlotGlider, CGCGarage::kKindGlider},
    };
    for (const auto& c : cases)
    {
        Text(c.name, (std::string("About the ") + c.name).c_str(), (std::string("The ") + c.name).c_str());
        if (c.slot < 0) Stock(c.name, 5);
    }
    CGCGarage& g = Garage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.slot < 0 ? " in the shop" : " fitted"));
        if (c.slot < 0)
            PickGoods(g, c.name);
        else
        {
            PickSlot(g, c.slot);
            // The fixture's tables give the fitted items no model, and a
            // click shows an item only with its picture (the sample's
            // items have theirs).
            CGCGarage::SetName(g.m_szModel, "_DEFAULT_");
            g.ShowGood();
        }
        ASSERT_EQ(Good(g), c.name);
        EXPECT_EQ(g.m_iGoodKind, c.kind);
        const std::string first = g.m_sShownText.substr(0, g.m_sShownText.find('\n'));
        EXPECT_EQ(first, std::string("<icon:MINUS>The ") + c.name + "|About the " + c.name);
        // On the screen: the name first, the description folded, the page
        // under its caption.
        const std::string shown = menutest::WindowText(*g.m_pInfoWnd);
        EXPECT_EQ(shown.rfind(std::string("The ") + c.name + " INT_GARAGE_CAPTION8 INT_GARAGE_TEXT", 0), 0u)
            << shown;
        EXPECT_EQ(shown.find("About the"), std::string::npos) << shown;
    }
}

// A name that only the text database describes (a mechanoid the glider
// console has just bought out, shown again) is headed by its name with its
// text as the page under "INT_GARAGE_CAPTION7"; the text was folded under
// the name and no page came.
TEST_F(GaragePages, ANameOnlyTheTextsDescribeHasItsTextAsItsPage)
{
    Text("MECH_SOLD", "About the mechanoid", "The mechanoid");
    CGCGarage& g = Garage();
    CGCGarage::SetName(g.m_szGood, "MECH_SOLD");
    CGCGarage::SetName(g.m_szModel, "_DEFAULT_");
    g.m_iGoodKind = CGCGarage::kKindText;
    g.ShowGood();
    const std::string shown = menutest::WindowText(*g.m_pInfoWnd);
    EXPECT_EQ(shown.rfind("The mechanoid INT_GARAGE_CAPTION7 About the mechanoid", 0), 0u) << shown;
}

// A link naming a text of the database shows that text in the information
// window, as in every other console: the window had no database to read.
TEST_F(GaragePages, ATextKeyLinkShowsItsTextInTheInformationWindow)
{
    Text("INT_GARAGE_HELP", "Fit a gun from the list", "Fitting");
    CGCGarage& g = Garage();
    g.RunLink("INT_GARAGE_HELP");
    const std::string shown = menutest::WindowText(*g.m_pInfoWnd);
    EXPECT_NE(shown.find("Fit a gun from the list"), std::string::npos) << shown;
}

TEST_F(GaragePages, TheWholeConfigurationSetsPriceAndWeightAndFillsFourBlocks)
{
    CGCGarage& g = Garage();
    g.SelectSlot(-1);
    Reselect(g);
    ASSERT_EQ(g.m_iGoodKind, 100);
    g.m_fPrice = g.m_fWeight = 0.0f;
    std::string speeds, weights, energy, defence;
    g.ShowInfoConfig(speeds, weights, energy, defence);
    EXPECT_FLOAT_EQ(g.m_fPrice, m_Mechanoid.GetPrice(true));
    EXPECT_FLOAT_EQ(g.m_fWeight, m_Mechanoid.GetSumWeight());
    EXPECT_NE(weights.find("INT_GARAGE_TEXT110<halign=right>"), std::string::npos);
    EXPECT_NE(defence.find("INT_GARAGE_TEXT121<halign=right>    100</halign>"), std::string::npos) << defence;
    EXPECT_NE(energy.find("INT_GARAGE_TEXT119"), std::string::npos);
    // The window shows defence, speeds, weights and energy under their captions.
    EXPECT_EQ(g.m_sShownText.rfind("INT_GARAGE_CAPTION2|", 0), 0u) << g.m_sShownText;
}

// The configuration's page reads the same figures however it is reached:
// as the garage opens (its list rebuild comes after the page) and from the
// "Ваш планер" box.
TEST_F(GaragePages, TheConfigurationsPriceLineIsTheSameAtOpeningAsFromItsBox)
{
    CGCGarage& g = Garage();
    ASSERT_EQ(g.m_iGoodKind, 100);
    EXPECT_FLOAT_EQ(g.m_fPrice, m_Mechanoid.GetPrice(true));
    EXPECT_FLOAT_EQ(g.m_fWeight, m_Mechanoid.GetSumWeight());
    const std::string opened = PriceLine(g).text;
    EXPECT_EQ(opened.rfind("INT_GARAGE_TOOLTIP29 ", 0), 0u) << "no price at the opening: \"" << opened << "\"";
    g.OnCommand(CGCGarage::kApplyConfig, 0);
    EXPECT_EQ(PriceLine(g).text, opened);
    EXPECT_FLOAT_EQ(g.m_fWeight, m_Mechanoid.GetSumWeight());
}

} // namespace

/*
 * Builds and draws the debug HUD's text panels and target markers. Free functions first gather
 * game objects into plain report structs (SPlayerInfo, SAIReport, STargetInfo). Other functions
 * turn those reports into positioned, coloured SInfoLine lists, which DrawLines renders with the
 * small font. CRenderer::ShowInfo joins the player, flag and target-AI panels, and DrawTargetInfo
 * draws a framed box of target lines near the bottom of the screen. DrawTarget projects the target
 * group's gliders through the camera and draws corner brackets with hull and shield bars for
 * visible ones, or a rotated arrow for the rest. Names and formats come from g_pTextDB through
 * NameOf and TextOf, and FormatText and FormatNumbers fill the database's own format strings.
 */
#include "hud/debug/InfoPanels.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/XString.h"
#include "graphics/Font.h"
#include "graphics/Mesh.h"
#include "graphics/ResourceEngine.h"
#include "hud/Renderer.h"
#include "location/Location.h"
#include "script/TextDB.h"
#include "script/game/TextDatabase.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/MechConfigManager.h"
#include "units/EquipmentManager.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "graphics/Shaders.h"
#include "location/ViewCamera.h"
#include "world/TypeManagers.h"
#include "units/BuildingObject.h"
#include "units/Mechanoid.h"
#include "society/BasicAI.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "world/Mech.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The 28 labels of the player panel's equipment column. Index i here pairs with index i of
// kLabelDevices, and both PlayerInfoOf and PlayerInfoLines walk exactly 28 entries. A label added
// or moved must be matched in the device table and in both loop counts.
const char* const kSpecialEquipmentLabels[28] = {
    "exAccelerator",    "exAntimatterSintez", "exAntiRockets",     "exBooster",
    "exChaosGenerator", "exCriogenerator",    "exDisperseShield",  "exElectroStabilizer",
    "exEnergyModifier", "exJumpConcetrator",  "exMaskShield",      "exMegaAntigrav",
    "exMegaBrake",      "exMegaEnergy",       "exMegaFuel",        "exMegaTurn",
    "exMobilizer",      "exMultiShield",      "exNullConcetrator", "exOpticalBooster",
    "exRepairModul",    "exPusher",           "exRadiationShield", "exRegenerator",
    "exRepairSystem",   "exStazisGenerator",  "exStrafeJumper",    "exStrengthening"};

namespace
{
// The devices behind the labels, in the labels' order.
const EDevice kLabelDevices[28] = {EQP_ACCELERATOR,         EQP_ANTIMATTER_SYNTH,
                                   EQP_ANTIROCKET_SYSTEM,   EQP_BOOSTER,
                                   EQP_CHAOS_GEN,           EQP_CRYOGENERATOR,
                                   EQP_DISPERSE_SHIELD,     EQP_ELM_STABILIZER,
                                   EQP_ENERGY_RECYCLER,     EQP_JUMP_CONCENTRATOR,
                                   EQP_INVISIBILITY_SHIELD, EQP_HI_POWER_ANTIGRAV,
                                   EQP_BRAKE_BOOSTER,       EQP_ACCUMULATOR,
                                   EQP_FUEL_EXPANDER,       EQP_CONTROL_BUSTER,
                                   EQP_MOBILIZER,           EQP_SHIELD_MULTIPLIER,
                                   EQP_ZERO_THICKENER,      EQP_NIGHTVISION,
                                   EQP_REPAIR_BOT,          EQP_PUSHER,
                                   EQP_RADIATION_SHIELD,    EQP_REGENERATOR,
                                   EQP_REPAIR_SYSTEM,       EQP_STASIS_GENERATOR,
                                   EQP_STRAFE_JUMPER,       EQP_EXTRA_ARMOR};

// The format attribute lets GCC and Clang check each call's arguments against its format string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    // vsnprintf cuts text past 511 characters and always terminates the buffer, so the returned
    // string is built from a terminated buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A line with its shadow one pixel lower and one further right.
SInfoLine Line(std::string text, std::uint32_t colour, int x, int y)
{
    // The fields not listed here, the shadow flag and the shadow colour, keep their SInfoLine
    // defaults.
    return SInfoLine{std::move(text), colour, x, y, x + 1, y + 1};
}

std::string NameOf(const char* key)
{
    // With no text database the key itself serves as the name, and a null key gives an empty
    // string, so the caller always gets a usable std::string.
    if (!g_pTextDB || !key) return key ? key : "";
    CXAnsiString name;
    g_pTextDB->GetName(STextKey(key), name);
    // When the lookup leaves the name without data, the raw key is shown instead.
    return name.GetData() ? name.GetData() : key;
}

// The TEXT field of a key; with both, even an empty one (else the NAME
// field stands in for an empty text).
std::string TextOf(const char* key, bool both)
{
    // Without the database the key itself is returned, as in NameOf.
    if (!g_pTextDB) return key;
    CXAnsiString text, name;
    if (both)
        g_pTextDB->Lookup(STextKey(key), text, name);
    else
        g_pTextDB->GetText(STextKey(key), text);
    // A missing entry gives an empty string here, not the key, unlike NameOf.
    return text.GetData() ? text.GetData() : "";
}

// A text with printf fields filled from the database's own format (one
// string, or integers): the format is the data's, so only the fields it
// has are taken.
std::string FormatText(const std::string& format, const char* text)
{
    // Only %s and %% are read. Every %s takes the same text, %% becomes one %, and any other %
    // sequence, a lone trailing % included, is copied as it stands. For example, "%s (%%)" with
    // "A" gives "A (%)".
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's')
        {
            out += text;
            ++i;
        }
        else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%')
        {
            out += '%';
            ++i;
        }
        else
            out += format[i];
    }
    return out;
}

// The same scan as FormatText, for %d fields. The fields take the values in order, and any field
// past count reads 0. For example, "%d/%d/%d" with values {75, 40} and count 2 gives "75/40/0".
std::string FormatNumbers(const std::string& format, const int* values, int count)
{
    std::string out;
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd')
        {
            out += std::to_string(next < count ? values[next++] : 0);
            ++i;
        }
        else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%')
        {
            out += '%';
            ++i;
        }
        else
            out += format[i];
    }
    return out;
}

// The vertex layout of the screen quad buffer as DrawTarget reads it: screen position, rhw, and
// two texture-coordinate pairs. The arrow rotation rewrites x and y of the first four vertices
// through this layout.
struct SQuadVertex
{
    float x, y, z, rhw, u0, v0, u1, v1;
};

// Draws nothing when the small font is not loaded. Each shadow is drawn first, so the line's own
// text lands on top of it.
void DrawLines(const std::vector<SInfoLine>& lines)
{
    if (!g_pFontSmall) return;
    for (const SInfoLine& line : lines)
    {
        if (line.shadow)
            g_pFontSmall->RenderText(float(line.shadowX), float(line.shadowY), line.text.c_str(),
                                     line.shadowColour, 0xFFFF);
        g_pFontSmall->RenderText(float(line.x), float(line.y), line.text.c_str(), line.colour, 0xFFFF);
    }
}
} // namespace

// Lays out the player panel at x 820. The configuration sits at y 500, the light gun at 515, and
// the heavy gun at 515, or at 530 when a light gun is mounted. The equipment column then restarts
// at y 240 and grows down 15 pixels per fitted device, and the height line follows it. With three
// devices they sit at 240, 255 and 270, and the height line at 285.
std::vector<SInfoLine> PlayerInfoLines(const SPlayerInfo& info)
{
    std::vector<SInfoLine> lines;
    lines.push_back(Line(info.configuration, 0xFF33FF33u, 820, 500));
    int y = 515;
    if (info.lightGun)
    {
        // Moves this line's shadow back to the text's own x, so it falls straight one pixel below
        // instead of diagonally.
        SInfoLine light = Line(info.lightGunName, 0xFFFFFF33u, 821, 515);
        light.shadowX = 821;
        light.shadowY = 516;
        lines.push_back(light);
        y = 530;
    }
    if (info.heavyGun) lines.push_back(Line(info.heavyGunName, 0xFFFF3333u, 820, y));
    y = 240;
    for (int i = 0; i < 28; ++i)
        if (info.equipment[i])
        {
            lines.push_back(Line(kSpecialEquipmentLabels[i], 0xFFFF8888u, 820, y));
            y += 15;
        }
    // As with the light gun, the shadow keeps x 821 and only drops one pixel, to y + 1.
    SInfoLine height = Line(Printf("Height = %f", double(info.height)), 0xFFFFFF33u, 821, y);
    height.shadowX = 821;
    lines.push_back(height);
    return lines;
}

// Only the set flags get lines, packed from y 440 downward in steps of 15, in the order run,
// cruise, anti-rocket. With only cruise set, its line sits at 440.
std::vector<SInfoLine> FlagInfoLines(bool alwaysRun, bool cruise, bool antiRocket)
{
    std::vector<SInfoLine> lines;
    int y = 440;
    const std::pair<bool, const char*> flags[3] = {
        {alwaysRun, "bAlwaysRun"}, {cruise, "bCruise"}, {antiRocket, "bAntiRocket"}};
    for (const auto& [set, name] : flags)
        if (set)
        {
            lines.push_back(Line(name, 0xFF008833u, 820, y));
            y += 15;
        }
    return lines;
}

// Lays out the target's AI report in the left column at x 10, starting at y 400. Each call to add
// pushes a line with its shadow one pixel right and down, then moves y 15 pixels lower. The
// panel's height therefore depends on which optional lines appear.
std::vector<SInfoLine> TargetAIInfoLines(const SAIReport& ai)
{
    std::vector<SInfoLine> lines;
    int y = 400;
    const auto add = [&](std::string text, std::uint32_t colour)
    {
        lines.push_back(SInfoLine{std::move(text), colour, 10, y, 11, y + 1});
        y += 15;
    };
    // The group-class label table, indexed by SAIReport::groupClass from 0 to 4.
    static const char* const kClasses[5] = {"\xD2\xF0\xE0\xED\xF1", "\xCE\xF5\xF0\xE0\xED\xED\xE8\xEA",
                                            "\xD1\xE2\xEE\xE1\xEE\xE4\xED\xFB\xE9",
                                            "\xCC\xE8\xED\xE8\xEC\xE0\xEB\xFC\xED\xFB\xE9",
                                            "\xCD\xE0\xEF\xE0\xF0\xED\xE8\xEA \xE8\xE3\xF0\xEE\xEA\xE0"};
    // A class outside 0 to 4 reads as "not defined" rather than indexing past the table.
    add(std::string("\xCA\xEB\xE0\xF1\xF1 AI: ") +
            (ai.groupClass >= 0 && ai.groupClass < 5 ? kClasses[ai.groupClass] : "not defined"),
        0xFF33FF33u);

    // The state line: the rules in order, each replacing text and colour.
    std::uint32_t colour = 0x00FFFFFFu;
    // The default text carries the raw state code. It stands whenever no later rule below matches.
    std::string text = Printf("\xD1\xEE\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xED\xE5\xEE\xEF\xF0\xE5\xE4\xE5\xEB"
                              "e\xED\xEE. \xCA\xEE\xE4 [%d]",
                              ai.state);
    if (ai.state == 9)
        text = "\xD1\xF2\xEE\xFE \xE2 \xE3\xE0\xF0\xE0\xE6\xE5. \xCC\xEE\xE7\xE3 "
               "\xEE\xF2\xEA\xEB\xFE\xF7\xE5\xED.";
    if (ai.state == 1)
    {
        text = "\xD1\xF2\xEE\xFE, \xF2\xF3\xEF\xEB\xFE";
        colour = 0xFFE95C5Cu;
        if (ai.waitingToPark)
        {
            text = "\xC6\xE4\xF3 \xF1\xE2\xEE\xE5\xE9 \xEE\xF7\xE5\xF0\xE5\xE4\xE8 \xED\xE0 "
                   "\xEF\xE0\xF0\xEA\xEE\xE2\xEA\xF3";
            colour = 0xFFCC9F89u;
        }
    }
    // This rule replaces both the text and the colour set by the state 9 and state 1 rules before
    // it. Later rules such as state 5 or 6 replace only the text. So state 5 under group mode 8
    // shows the state 5 text in the cyan 0xFF00FFFF set here.
    if (ai.groupMode == 8)
    {
        colour = 0xFF00FFFFu;
        text = ai.collecting ? "\xD1\xEE\xE1\xE8\xF0\xE0\xFE \xE3\xF0\xF3\xE7 \xF1 \xE7\xE5\xEC\xEB\xE8"
                             : "\xC6\xE4\xF3, \xEF\xEE\xEA\xE0 \xF1\xEE\xE1\xE5\xF0\xF3\xF2 \xE3\xF0\xF3\xE7";
    }
    if (ai.state == 6)
        text = "\xCF\xF0\xE8\xF1\xEC\xE0\xF2\xF0\xE8\xE2\xE0\xFE \xE7\xE0 \xE2\xE0\xEC\xE8 "
               "\xE7\xE0 \xE2\xF1\xE5\xEC\xE8";
    if (ai.state == 5)
        text = "\xD1\xF2\xEE\xFE, \xED\xEE \xED\xE5 \xEF\xF0\xEE\xF7\xFC "
               "\xEF\xEE\xE4\xF0\xE0\xF6\xF6\xE0";
    if (ai.state == 4)
    {
        if (ai.followsPlayer)
        {
            text = "\xCB\xE5\xF7\xF3 \xE7\xE0 \xE8\xE3\xF0\xEE\xEA\xEE\xEC";
            colour = 0xFF00FF00u;
        }
        else
        {
            // With routePoint -1 the text stays as the earlier rules left it (the default or the
            // group-mode text), and only the colour turns cyan.
            if (ai.routePoint != -1)
            {
                text = ai.leavingSight
                           ? std::string("\xCF\xFB\xF2\xE0\xFE\xF1\xFC \xF3\xE5\xF5\xE0\xF2\xFC "
                                         "\xF1 \xE3\xEB\xE0\xE7 \xE8\xE3\xF0\xEE\xEA\xE0")
                           : Printf("\xC5\xE4\xF3 \xE2 \xF2\xEE\xF7\xEA\xF3 #: [%d]", ai.routePoint);
                text += std::string(", \xFD\xF2\xEE ") +
                        (ai.emergencyPoint ? "\xE0\xE2\xE0\xF0\xE8\xE9\xED\xE0\xFF"
                                           : "\xEF\xF0\xEE\xF1\xF2\xE0\xFF") +
                        " \xF2\xEE\xF7\xEA\xE0";
            }
            colour = 0xFF00FFFFu;
        }
        // The suffix is appended to whichever text the state 4 branch left, the player-following
        // text included.
        if (ai.collecting)
            text +=
                ", \xED\xEE \xEF\xEE\xEA\xE0 \xEF\xFB\xF2\xE0\xFE\xF1\xFC \xF1\xEE\xE1\xE8\xF0\xE0\xF2\xFC "
                "\xF0\xE0\xF1\xF1\xFB\xEF\xE0\xED\xED\xFB\xE5 \xF2\xEE\xE2\xE0\xF0\xFB";
    }
    // State 3 without an opponent keeps the earlier text and colour unchanged.
    if (ai.state == 3 && ai.hasOpponent)
    {
        text = "\xCB\xEE\xEC\xEB\xFE\xF1\xFC \xEE\xF2 " + ai.opponent;
        colour = 0xFF689AFFu;
    }
    if (ai.state == 2)
    {
        colour = 0xFFFF0000u;
        if (!ai.hasOpponent)
            text =
                "\xCD\xE5\xF2 \xF6\xE5\xEB\xE8 \xE4\xEB\xFF \xE0\xF2\xE0\xEA\xE8. \xCE\xF8\xE8\xE1\xEA\xE0.";
        else
        {
            static const char* const kSides[4] = {", \xE7\xE0\xF5\xEE\xE6\xF3 \xF1\xEB\xE5\xE2\xE0",
                                                  ", \xE7\xE0\xF5\xEE\xE6\xF3 \xF1\xEF\xF0\xE0\xE2\xE0",
                                                  ", \xE7\xE0\xF5\xEE\xE6\xF3 \xF1\xE7\xE0\xE4\xE8",
                                                  ", \xE8\xE4\xF3 \xED\xE0 \xF2\xE0\xF0\xE0\xED"};
            text = "\xC0\xF2\xE0\xEA\xF3\xFE " + ai.opponent;
            // An approachSide outside 0 to 3 adds no side text, but the distance still follows.
            if (ai.approachSide >= 0 && ai.approachSide < 4) text += kSides[ai.approachSide];
            text += Printf(", \xE4\xE8\xF1\xF2\xE0\xED\xF6\xE8\xFF \xE0\xF2\xE0\xEA\xE8: [%3.2f]",
                           double(ai.attackDistance));
        }
    }
    if (ai.state == 7) text = "\xCF\xE0\xEA\xF3\xFE\xF1\xFC \xE2 \xE7\xE4\xE0\xED\xE8\xE5";
    // The state line is added once, after every rule has had its turn.
    add(text, colour);

    // One format string serves both the building distance and the goal distance.
    const char* distance = "\xD0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE4\xEE \xF2\xEE\xF7\xEA\xE8: [%3.1f]";
    if (ai.state == 7 && ai.hasBuilding) add(Printf(distance, double(ai.buildingDistance)), 0xFFFFFFFFu);
    // States 3 and 4 show the goal distance. The goal-to-centre distance is added only when the
    // target stands away from the group centre.
    if (ai.state == 4 || ai.state == 3)
    {
        add(Printf(distance, double(ai.goalDistance)), 0xFFFFFFFFu);
        if (ai.centreApart)
            add(Printf("\xD0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xEE\xF2 \xF2\xEE\xF7\xEA\xE8 \xE4\xEE "
                       "\xF6\xE5\xED\xF2\xF0\xE0 \xE3\xF0\xF3\xEF\xEF\xFB: [%3.1f]",
                       double(ai.goalToCentre)),
                0xFFFFFFFFu);
    }
    add(Printf("\xC3\xEB\xE0\xE9\xE4\xE5\xF0\xEE\xE2 \xE2 \xE3\xF0\xF3\xEF\xEF\xE5: [%d]", ai.memberCount),
        0xFFFFFFFFu);
    // The distance to the group centre is shown only for groups of two or more members.
    if (ai.memberCount > 1)
        add(Printf("\xD0\xE0\xF1\xF1\xF2\xEE\xFF\xED\xE8\xE5 \xE4\xEE \xF6\xE5\xED\xF2\xF0\xE0 "
                   "\xE3\xF0\xF3\xEF\xEF\xFB: [%3.1f]",
                   double(ai.centreDistance)),
            0xFFFFFFFFu);
    // For class 0 the two route ends are printed in travel order: forward puts placeFrom first,
    // otherwise placeTo comes first.
    if (ai.groupClass == 0)
    {
        const std::string& first = ai.forward ? ai.placeFrom : ai.placeTo;
        const std::string& second = ai.forward ? ai.placeTo : ai.placeFrom;
        add(Printf("\xC5\xE4\xE5\xEC \xE8\xE7: [%s], \xE2 [%s]", first.c_str(), second.c_str()), 0xFF00FFFFu);
    }
    if (!ai.route.empty())
    {
        // During an emergency the normal route lines are drawn in the dim 0x88888888.
        const std::uint32_t routeColour = ai.emergency ? 0x88888888u : 0xFF00E6C3u;
        // Gives a point's 1-based place in the route, or 0 if the point is absent. For route {12,
        // 7, 30}, point 7 gives 2 and point 5 gives 0.
        const auto position = [](const std::vector<int>& route, int point)
        {
            const auto it = std::find(route.begin(), route.end(), point);
            return it == route.end() ? 0 : int(it - route.begin()) + 1;
        };
        add(Printf("\xC4\xEB\xE8\xED\xE0 \xEF\xF3\xF2\xE8: [%d] \xF2\xEE\xF7\xE5\xEA", int(ai.route.size())),
            routeColour);
        add(Printf("\xD2\xE5\xEA\xF3\xF9\xE0\xFF: [%d], \xEF\xF0\xE5\xE4\xFB\xE4\xF3\xF9\xE0\xFF: [%d], "
                   "\xED\xE0\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5 \xE4\xE2\xE8\xE6\xE5\xED\xE8\xFF: %s",
                   position(ai.route, ai.routePoint), position(ai.route, ai.previousPoint),
                   ai.forward ? "\xE2\xEF\xE5\xF0\xE5\xE4" : "\xED\xE0\xE7\xE0\xE4"),
            routeColour);
        if (ai.emergency)
            add(Printf("\xD2\xE5\xEA\xF3\xF9\xE0\xFF \xF2\xEE\xF7\xEA\xE0 "
                       "\xE0\xE2\xE0\xF0\xE8\xE9\xED\xEE\xE3\xEE "
                       "\xEF\xF3\xF2\xE8: [%d]",
                       position(ai.emergencyRoute, ai.routePoint)),
                0xFFFF0000u);
    }
    // Each relation entry toward the player's group adds three lines. The first and last of them
    // repeat the group-wide authority and aggressiveness for every entry.
    for (const SAIReport::SRelation& relation : ai.playerRelations)
    {
        add(Printf("\xC0\xE2\xF2\xEE\xF0\xE8\xF2\xE5\xF2 \xF1\xEC\xEE\xF2\xF0\xFF\xF9\xE5\xE3\xEE: [%5.2f]",
                   double(ai.authority)),
            0xFFFFFFFFu);
        std::string line = Printf("\xCE\xF2\xED\xEE\xF8\xE5\xED\xE8\xE5 \xEA \xF1\xEC\xEE\xF2\xF0\xFF\xF9\xE5"
                                  "\xEC\xF3: [%5.2f]",
                                  double(relation.value));
        if (!relation.correctable)
            line += ", \xED\xE5 \xEA\xEE\xF0\xF0\xE5\xEA\xF2\xE8\xF0\xF3\xE5\xEC\xEE\xE5";
        add(line, 0xFFFFFFFFu);
        add(Printf("\xC0\xE3\xF0\xE5\xF1\xE8\xE2\xED\xEE\xF1\xF2\xFC: [%5.2f]", double(ai.aggressiveness)),
            0xFFFFFFFFu);
    }
    // An empty hold space gives no ratio: shown as 0 rather than divided by zero.
    const float r = ai.maxGoodsWeight > 0.0f ? ai.goodsWeight / ai.maxGoodsWeight : 0.0f;
    // Goods 30 of a maximum 100 give r 0.3, green 0xFF00FF00 and "30.0%". Up to 0.2 the colour is
    // light green, above 1 yellow, above 2 red, and zero or less white.
    const std::uint32_t load = r > 2.0f   ? 0xFFFF0000u
                               : r > 1.0f ? 0xFFFFFF00u
                               : r > 0.2f ? 0xFF00FF00u
                               : r > 0.0f ? 0xFF88FF88u
                                          : 0xFFFFFFFFu;
    // The doubled %% prints a literal percent sign after the number.
    add(Printf("\xC7\xE0\xE3\xF0\xF3\xE6\xE5\xED \xED\xE0: [%3.1f%%]", double(100.0f * r)), load);
    add(Printf("\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC: [%3.2f%%], \xF2\xEE\xF0\xEC\xEE\xE7: [%3.2f%%]",
               double(ai.speed * 100.0f), double(ai.brake * 100.0f)),
        0xFFFFFFFFu);
    add(Printf("\xC7\xE0\xF0\xFF\xE4 \xE0\xEA\xEA\xF3\xEC\xF3\xEB\xFF\xF2\xEE\xF0\xE0: [%3.2f%%]",
               double(100.0f * ai.energy)),
        0xFFFFFFFFu);
    // These route-status lines are left out while the state is 2.
    if (ai.state != 2)
    {
        if (ai.route.empty())
            add("\xCD\xE5\xF2 \xED\xE8 \xEE\xE4\xED\xEE\xE9 \xF2\xEE\xF7\xEA\xE8 \xEF\xF3\xF2\xE8",
                0xFF00FF00u);
        if (!ai.emergencyRoute.empty())
            add(Printf("\xC4\xEB\xE8\xED\xE0 \xE0\xE2\xE0\xF0\xE8\xE9\xED\xEE\xE3\xEE \xEF\xF3\xF2\xE8: [%d] "
                       "\xF2\xEE\xF7\xE5\xEA",
                       int(ai.emergencyRoute.size())),
                0xFFFFFF00u);
        if (ai.emergency)
        {
            // The critical line gets a half-transparent shadow of its own. lines.back() is the
            // line that add has just pushed.
            add("\xCA\xF0\xE8\xF2\xE8\xF7\xE5\xF1\xEA\xE0\xFF \xF1\xE8\xF2\xF3\xE0\xF6\xE8\xFF", 0xAAFF0000u);
            lines.back().shadowColour = 0xAA000000u;
        }
    }
    return lines;
}

// Lays out the target box text at left + 6, starting at top + 6, one line every h pixels. The
// glider, protection, damage and hold lines always appear, and each gun line only when it is not
// empty, so the box holds four to six lines.
std::vector<SInfoLine> TargetBoxLines(const STargetInfo& info, int left, int top, int h)
{
    std::vector<SInfoLine> lines;
    int y = top + 6;
    const auto add = [&](const std::string& text, std::uint32_t colour)
    {
        // Over the box's grid the lines stand without a shadow.
        SInfoLine line{text, colour, left + 6, y, left + 7, y + 1};
        line.shadow = false;
        lines.push_back(std::move(line));
        y += h;
    };
    add(info.gliderLine, 0xFFFFFFFFu);
    if (!info.lightGunLine.empty()) add(info.lightGunLine, 0xFFFFFFFFu);
    if (!info.heavyGunLine.empty()) add(info.heavyGunLine, 0xFFFFFFFFu);
    add(info.protectionLine, 0xFFFFFFFFu);
    // Damage text turns reddish when any part is damaged, and hold text turns green when the hold
    // carries goods.
    add(info.damageLine, info.damaged ? 0xFFC4635Au : 0xFFFFFFFFu);
    add(info.holdLine, info.holdFull ? 0xFF4AC64Au : 0xFFFFFFFFu);
    return lines;
}

// Maps clip-space x, y and w to screen pixels with the origin at the top left: sx = (x/w + 1) *
// width/2 and sy = height/2 - height/2 * y/w. For example, x/w of 0.5 on an 800-pixel-wide screen
// gives sx 600.
SMarkerPlace MarkerOnScreen(float x, float y, float w, float radius, int width, int height)
{
    SMarkerPlace place;
    // A w of magnitude below 0.001 becomes +0.001 before any division, which also turns a small
    // negative w positive. A NaN w fails this test unchanged and is caught on the next line.
    if (std::fabs(w) < 0.001f) w = 0.001f;
    // A NaN input returns the place without setting valid, and DrawTarget skips such a place.
    if (std::isnan(x) || std::isnan(y) || std::isnan(w)) return place;
    const float hw = float(width >> 1), hh = float(height >> 1);
    place.valid = true;
    place.sx = (x / w + 1.0f) * hw;
    place.sy = hh - hh * y / w;
    // s is the bracket's half-size, taken from the projected radius less 8 and held to the range
    // -8..128. Width 800, w 10 and radius 5 give 800 * 0.1 * 5 * 0.5 - 8 = 192, which is clamped
    // to 128.
    place.s = std::clamp(float(width) * (1.0f / w) * radius * 0.5f - 8.0f, -8.0f, 128.0f);
    return place;
}

// Colours the markers from the first relation entry, in the group AI, whose m_nIndex is 0. The
// colour is green when the group's name matches the player group's name over the whole name
// buffer, and that relation's GetColor otherwise. A missing group, a missing AI or no such entry
// gives grey 0xFF808080.
std::uint32_t TargetMarkerColour(const CMechGroup2* group)
{
    const CGroupAI* ai = group ? group->GetGroupAI() : nullptr;
    for (int i = 0; ai && i < ai->m_nRelations; ++i)
    {
        if (ai->m_Relations[i].m_nIndex != 0) continue;
        if (g_pPlayerGroup &&
            std::strncmp(group->m_szName, g_pPlayerGroup->m_szName, sizeof group->m_szName) == 0)
            return 0xFF00FF00u;
        return ai->m_Relations[i].GetColor();
    }
    return 0xFF808080u;
}

// Collects the gliders to bracket: the target's shown group members, with the target itself in the
// full colour. Mates take the colour with the top alpha bit cleared, so an opaque 0xFF alpha
// becomes 0x7F. Members that are dead, in a building, hidden, or without a glider are skipped.
std::vector<SMarkedGlider> TargetMarkedGliders(CGliderObject* target)
{
    std::vector<SMarkedGlider> out;
    if (!target) return out;
    const CMechGroup2* group = GetMechGroup(target->m_pMech);
    const std::uint32_t colour = TargetMarkerColour(group);
    const auto shown = [](const CGliderObject* glider) { return glider->m_bAlive && glider->m_bShown; };
    // A target outside any group (a record left without one) is marked
    // alone: there are no mates to walk.
    if (!group)
    {
        if (shown(target)) out.push_back(SMarkedGlider{target, colour});
        return out;
    }
    for (int i = 0; i < group->GetMemberCount(); ++i)
    {
        const CMech* member = group->GetMember(i);
        CGliderObject* glider = GetMemberGlider(member);
        if (!member || member->m_bDead || member->m_bInBuilding || !glider || !shown(glider)) continue;
        out.push_back(SMarkedGlider{glider, glider == target ? colour : colour & 0x7FFFFFFFu});
    }
    return out;
}

// Places the off-screen arrow. x and y are divided by |w|, but by no less than 50, and then scaled
// by k, which is computed from the whole-number parts of the result. For nx 2.5 and ny 0: ix is 2,
// k = 1/(1.3 * sqrt(4.1)) ≈ 0.38, and px ≈ 0.95. That puts ax at about 1.95 * width/2, and the
// angle is atan2(0, 0.95) + pi = pi.
SMarkerPlace MarkerArrow(float x, float y, float w, int width, int height)
{
    SMarkerPlace place;
    if (std::isnan(x) || std::isnan(y) || std::isnan(w)) return place;
    const float d = std::max(std::fabs(w), 50.0f);
    float nx = x / d;
    const float ny = y / d;
    // A zero nx is nudged so that px is never exactly zero.
    if (nx == 0.0f) nx = 0.01f;
    // int() truncates toward zero, so a point within one unit on both axes gives ix = iy = 0 and k
    // = 1/(1.3 * sqrt(0.1)) ≈ 2.43. The added 0.1 keeps the root above zero.
    const float ix = float(int(nx)), iy = float(int(ny));
    const float k = 1.0f / (1.3f * std::sqrt(ix * ix + iy * iy + 0.1f));
    const float px = k * nx, py = k * ny;
    const float hw = float(width >> 1), hh = float(height >> 1);
    place.valid = true;
    place.angle = std::atan2(py, px) + 3.14159265358979f;
    place.ax = (px + 1.0f) * hw;
    place.ay = hh - py * hh;
    return place;
}

// Reads the configuration name, the mount flags of glider gun slots 0 (light) and 1 (heavy), and
// the gun names from the configuration slots even when no gun is mounted; PlayerInfoLines shows a
// name only for a mounted gun. The equipment flags follow kLabelDevices, and the height is left
// for the caller to fill.
SPlayerInfo PlayerInfoOf(const CMechanoid& mechanoid, const CGliderObject& glider)
{
    // The tables' keys by index: "_DEFAULT_" for a mechanoid fitted with no
    // configuration, or a slot with no gun, as for any index the table
    // does not hold.
    SPlayerInfo info;
    info.configuration = NameOf(g_MechConfigManager.GetNameOrDefault(mechanoid.m_nConfigIndex));
    info.lightGun = glider.m_Guns[0].m_bMounted != 0;
    info.heavyGun = glider.m_Guns[1].m_bMounted != 0;
    const SMechConfig* config = mechanoid.m_gEqp.m_Config;
    info.lightGunName = NameOf(g_GunManager.GetNameOrDefault(config[CFG_LIGHTGUN].m_Key.Index()));
    info.heavyGunName = NameOf(g_GunManager.GetNameOrDefault(config[CFG_HEAVYGUN].m_Key.Index()));
    for (int i = 0; i < 28; ++i)
        info.equipment[i] = mechanoid.IsFitted(kLabelDevices[i]);
    return info;
}

// Returns false and leaves *out untouched when the target has no living mechanoid, when its AI is
// not a CBasicAI or has no mech, or when that mech has no group AI. Otherwise the report is built
// in a local and moved into *out whole.
bool FillAIReport(const CGliderObject& target, const CGliderObject* player, SAIReport* out)
{
    CMechanoid* mechanoid = target.m_pMechanoid;
    const auto* ai = dynamic_cast<const CBasicAI*>(target.m_pAI.get());
    if (!mechanoid || mechanoid->IsKilled() || !ai || !ai->m_lpMech) return false;
    CMechGroup2* group = GetMechGroup(ai->m_lpMech);
    const CGroupAI* groupAI = group ? group->GetGroupAI() : nullptr;
    if (!groupAI) return false;
    SAIReport r;
    // A group given to the player reads as the table's fifth class, not its
    // own kind; left so because ShowInfo, which shows it, has no caller.
    r.groupClass = groupAI->m_bAssigned ? 4 : groupAI->m_nKind;
    r.state = ai->m_nMode;
    r.groupMode = groupAI->m_nMode;
    r.collecting = ai->m_bPickUp != 0;
    r.followsPlayer = groupAI->m_bAssigned && groupAI->m_bFollow;
    r.routePoint = groupAI->m_nCurrentRoad;
    r.previousPoint = groupAI->m_nPreviousRoad;
    if (ai->m_pTarget)
    {
        r.hasOpponent = true;
        // An opponent with an empty name is shown by its id instead.
        r.opponent = ai->m_pTarget->m_szName[0] ? ai->m_pTarget->m_szName : ai->m_pTarget->m_szId;
    }
    r.approachSide = ai->m_nAttackStyle;
    r.attackDistance = ai->m_fAttackDistance;
    const CVector at = target.GetPosition();
    if (CBuildingObject* building = group->m_pBuilding)
    {
        r.hasBuilding = true;
        r.buildingDistance = (building->GetEntrancePoint(0) - at).Length();
        // The group waits to park when it is found in the building's visitor list.
        r.waitingToPark = building->m_Visitors.Find(group) >= 0;
    }
    r.goalDistance = (ai->m_vDestination - at).Length();
    // An exact comparison, so any difference in any coordinate counts as apart.
    r.centreApart = group->m_vCentre.x != at.x || group->m_vCentre.y != at.y || group->m_vCentre.z != at.z;
    r.goalToCentre = (ai->m_vDestination - group->m_vCentre).Length();
    r.memberCount = group->GetMemberCount();
    r.centreDistance = (group->m_vCentre - at).Length();
    // strnlen caps the read at 32 characters, so a route-end buffer filled without a terminator
    // still yields a bounded string.
    r.placeFrom = std::string(groupAI->m_szRouteStart, strnlen(groupAI->m_szRouteStart, 32));
    r.placeTo = std::string(groupAI->m_szRouteEnd, strnlen(groupAI->m_szRouteEnd, 32));
    r.forward = groupAI->m_bForward != 0;
    r.route = groupAI->m_Route;
    r.emergencyRoute = groupAI->m_TroubleRoute;
    r.emergency = groupAI->m_bInTrouble != 0;
    // Relations toward the player need the player glider's own group. Without one, the list stays
    // empty and TargetAIInfoLines prints no relation lines.
    const CMechGroup2* mine = player && player->m_pMech ? GetMechGroup(player->m_pMech) : nullptr;
    // An entry a script fixed no longer follows the organisations and the
    // hits: it is the one not to be corrected.
    for (int i = 0; mine && i < groupAI->m_nRelations; ++i)
        if (groupAI->m_Relations[i].m_pGroup == mine)
            r.playerRelations.push_back(SAIReport::SRelation{groupAI->m_Relations[i].m_fRelation,
                                                             groupAI->m_Relations[i].m_bFromOrg != 0});
    r.aggressiveness = groupAI->m_fReaction;
    r.goodsWeight = mechanoid->GetGoodsWeight();
    r.maxGoodsWeight = mechanoid->GetMaxGoodsWeight();
    r.speed = ai->m_fSpeedMul;
    // The brake figure is the glider's m_fGrip, which the panel multiplies by 100 as a percentage.
    r.brake = target.m_fGrip;
    r.energy = mechanoid->GetEnergy(0);
    *out = std::move(r);
    return true;
}

// Builds the target box text from database formats and item names. The glider and light-gun
// formats are read with both set, so an empty text stays empty; the heavy-gun and other keys are
// read without it.
STargetInfo TargetInfoOf(const CGliderObject& target, const CMechanoid& mechanoid)
{
    // The tables' keys by index: a slot or an item the table does not hold
    // reads as "_DEFAULT_", never as an empty name.
    STargetInfo info;
    info.gliderLine = FormatText(TextOf("INT_INF_GLIDERS_IS", true),
                                 NameOf(g_GliderManager.GetNameOrDefault(target.m_Key.Index())).c_str());
    if (target.m_Guns[0].m_bMounted)
        info.lightGunLine =
            FormatText(TextOf("INT_INF_LIGHTGUN_IS", true),
                       NameOf(g_GunManager.GetNameOrDefault(target.m_Guns[0].m_Key.Index())).c_str());
    if (target.m_Guns[1].m_bMounted)
        info.heavyGunLine =
            FormatText(TextOf("INT_INF_HEAVYGUN_IS", false),
                       NameOf(g_GunManager.GetNameOrDefault(target.m_Guns[1].m_Key.Index())).c_str());
    info.protectionLine = TextOf("INT_INF_SHIELD_IS", false) +
                          NameOf(g_EquipmentManager.GetNameOrDefault(mechanoid.m_Armor.GetIndex())) + "; " +
                          NameOf(g_EquipmentManager.GetNameOrDefault(mechanoid.m_Shield.GetIndex()));
    // The damaged form is chosen when any one of the reactor, engine or glider flags is set.
    info.damaged =
        mechanoid.m_Reactor.m_bDamaged || mechanoid.m_Engine.m_bDamaged || mechanoid.m_GliderData.m_bDamaged;
    if (!info.damaged)
        info.damageLine = TextOf("INT_INF_NO_DAMAGES", false);
    else
    {
        // Gives the percentage of durability left, truncated. Damage 25 of durability 100 gives
        // 75, and zero durability gives 0.
        const auto state = [](const CMMEqp& item)
        {
            const float durability = item.GetDurability();
            return int(100.0f * (durability > 0.0f ? 1.0f - item.m_fDamage / durability : 0.0f));
        };
        // The order glider, reactor, engine is the order in which the format's %d fields are
        // filled.
        const int values[3] = {state(mechanoid.m_GliderData), state(mechanoid.m_Reactor),
                               state(mechanoid.m_Engine)};
        info.damageLine = FormatNumbers(TextOf("INT_INF_DAMAGES_IS", false), values, 3);
    }
    const float goods = mechanoid.GetGoodsWeight();
    // Any positive weight counts as a full hold. The shown weight is truncated, so 12.7 prints as
    // 12.
    info.holdFull = goods > 0.0f;
    if (info.holdFull)
    {
        const int weight = int(goods);
        info.holdLine = FormatNumbers(TextOf("INT_INF_HOLD_IS", false), &weight, 1);
    }
    else
        info.holdLine = TextOf("INT_INF_HOLD_EMPTY", false);
    return info;
}

// The player panel needs a player glider with a mechanoid, and the flag panel is always drawn. The
// AI panel is drawn only for a target whose mechanoid lives, and a report already held in
// m_pTargetAI is used before one is built from the glider.
void CRenderer::ShowInfo()
{
    XTRACE("CRenderer::ShowInfo");
    if (m_pPlayerGlider)
    {
        if (const CMechanoid* mech = m_pPlayerGlider->m_pMechanoid)
        {
            SPlayerInfo info = PlayerInfoOf(*mech, *m_pPlayerGlider);
            const CVector p = m_pPlayerGlider->GetPosition();
            // Over water, from its surface.
            info.height = p.z - (g_Location.m_nCellsX > 0 ? g_Location.GetHeight(p, true) : 0.0f);
            DrawLines(PlayerInfoLines(info));
        }
    }
    DrawLines(FlagInfoLines(m_bAlwaysRun, m_bCruise, m_bAntiRocket));
    SAIReport report;
    if (m_pTargetGlider && m_pTargetGlider->m_pMechanoid && !m_pTargetGlider->m_pMechanoid->IsKilled())
    {
        if (m_pTargetAI)
            DrawLines(TargetAIInfoLines(*m_pTargetAI));
        else if (FillAIReport(*m_pTargetGlider, m_pPlayerGlider, &report))
            DrawLines(TargetAIInfoLines(report));
    }
    CMesh::ResetCurrent();
}

void CRenderer::DrawTarget()
{
    XTRACE("CRenderer::DrawTarget");
    // Without a target, nothing is drawn.
    if (!m_pTargetGlider) return;
    const int width = graph.m_nScreenWidth, height = graph.m_nScreenHeight;
    for (const SMarkedGlider& marked : TargetMarkedGliders(m_pTargetGlider))
    {
        CGliderObject* glider = marked.glider;
        const std::uint32_t tint = marked.colour;
        const CVector p = glider->GetPosition();
        const CMatrix& m = g_ViewCamera.m_mViewProjection;
        // A row-vector product with the view-projection matrix, giving clip-space x, y and w; z is
        // not needed for placing markers.
        const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
        const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
        const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
        // A glider whose bounding sphere is in view gets brackets and bars; any other glider falls
        // through to the arrow below.
        if (g_ViewCamera.IsSphereVisible(p, glider->m_fRadius))
        {
            const SMarkerPlace place = MarkerOnScreen(x, y, w, glider->m_fRadius, width, height);
            if (!place.valid) continue;
            const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // Corners sit s pixels out horizontally and s + 31 vertically from the projected
                // centre. Each quad is 32 pixels wide in the direction c[0] and 32 tall in the
                // direction -c[1].
                const int cx = int(place.sx + float(c[0]) * place.s);
                const int cy = int(place.sy + float(c[1]) * (place.s + 31.0f));
                DrawQuad(plat::Rect{cx, cy, cx + 32 * c[0], cy - 32 * c[1]}, nullptr, m_iTexTargetCorner,
                         tint);
            }
            // The bar runs 2s + 32 pixels from s + 16 left of centre. Its grey background spans
            // six rows from top - 2; the shield fills the upper three rows and the hull the lower
            // three, from top + 1.
            const float top = place.sy - (place.s + 31.0f);
            const int barX = int(place.sx - place.s - 16.0f);
            const float length = 2.0f * place.s + 32.0f;
            const int barY = int(top - 2.0f);
            // Flat quads as every HUD fill, not the factor-alpha technique:
            // DrawTarget has no caller to show the difference.
            FillQuad(plat::Rect{barX, barY, barX + int(length), barY + 6}, 0xA0404040u);
            if (CMechanoid* mech = glider->m_pMechanoid)
            {
                const SGliderParameters* type = glider->GetParams();
                const float hull = type ? type->m_fDamage : 0.0f;
                const float damage = mech->m_GliderData.m_fDamage;
                // Hull 100, damage 40, GetArmor(1) 10 and GetArmor(2) 20 give (30 + 10) / (50 +
                // 20) ≈ 0.57 of the bar. The colour stays green only while damage is under a
                // quarter of the hull, so 40 of 100 is red. A denominator of zero or less gives an
                // empty bar.
                const float below = hull * 0.5f + mech->GetArmor(2);
                const float ratio =
                    below > 0.0f ? ((hull - damage) * 0.5f + mech->GetArmor(1)) / below : 0.0f;
                const int y2 = int(top + 1.0f);
                // Hull damage past the maximum would turn the bar over to
                // the left of its start: it stays empty instead.
                FillQuad(plat::Rect{barX, y2, barX + int(length * std::max(ratio, 0.0f)), y2 + 3},
                         hull > 0.0f && damage / hull < 0.25f ? 0xA000FF00u : 0xA0FF0000u);
                // The shield fraction is capped at 1, so the shield bar never runs past the
                // background.
                const float f = std::min(mech->GetShield(0), 1.0f);
                FillQuad(plat::Rect{barX, barY, barX + int(length * f), barY + 3}, 0xA04040FFu);
            }
            continue;
        }
        const SMarkerPlace arrow = MarkerArrow(x, y, w, width, height);
        if (!arrow.valid || !g_pModelManager || !g_pTexShaderManager || !g_pTextureManager) continue;
        // A 32 by 32 quad whose left edge is at ax, centred vertically on ay.
        const int rect[4] = {int(arrow.ax), int(arrow.ay - 16.0f), int(arrow.ax) + 32,
                             int(arrow.ay - 16.0f) + 32};
        CGeometryBuffer* quad = g_pModelManager->SetScreenQuad(rect, nullptr, false);
        auto* v = reinterpret_cast<SQuadVertex*>(quad->m_pVertices);
        // Rotates the four vertices about (ax, ay) by the arrow's angle, in screen coordinates
        // where y grows downward.
        const float c = std::cos(arrow.angle), s = std::sin(arrow.angle);
        for (int i = 0; i < 4; ++i)
        {
            const float dx = v[i].x - arrow.ax, dy = v[i].y - arrow.ay;
            v[i].x = arrow.ax + dx * c + dy * s;
            v[i].y = arrow.ay - dx * s + dy * c;
        }
        // The tint becomes the texture factor, which the modulated technique applied below colours
        // the arrow with.
        SetTextureFactor(tint, kFactorRenderState | kFactorPixelShader);
        if (CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad))
            g_pTexShaderManager->ApplyStateBlock(kTechniqueScreenModulated, mesh,
                                                 g_pTextureManager->GetTexture(m_iTexTargetArrow));
    }
    CMesh::ResetCurrent();
}

void CRenderer::DrawTargetInfo()
{
    XTRACE("CRenderer::DrawTargetInfo");
    // Without a target or the small font, nothing is drawn.
    if (!m_pTargetGlider || !g_pFontSmall) return;
    CMechanoid* mech = m_pTargetGlider->m_pMechanoid;
    if (!mech) return;
    const int h = g_pFontSmall->GetHeight(1.0f);
    // The box is as wide as 54 'X' glyphs in the small font.
    const int boxWidth = g_pFontSmall->TextWidth(std::string(54, 'X').c_str());
    // Six rows of h + 2 pixels sit 14 pixels above the screen's bottom edge. With h 12 and a
    // 600-pixel-high screen, top is 600 - 84 - 14 = 502 and bottom is 586.
    const int top = graph.m_nScreenHeight - 6 * (h + 2) - 14;
    const int bottom = top + 6 * (h + 2);
    // The box is centred horizontally.
    const int left = (graph.m_nScreenWidth - boxWidth) >> 1;
    const int right = left + boxWidth;
    SetTextureFactorAlpha(1.0f, kFactorRenderState | kFactorPixelShader);
    struct SPiece
    {
        plat::Rect screen, texture;
    };
    // Eight frame pieces: four 8-pixel corners around the box corners and four thin edges. Each
    // pairs a screen rectangle with a rectangle into the m_iTexAll texture, and mirrored pieces
    // differ only in the sign of their entries.
    const SPiece pieces[8] = {
        {{right - 4, top - 4, right + 4, top + 4}, {108, 194, 620, 706}},
        {{right - 4, bottom + 4, right + 4, bottom - 4}, {108, -194, 620, -706}},
        {{left + 2, top - 4, left - 6, top + 4}, {-108, 194, -620, 706}},
        {{left + 2, bottom + 4, left - 6, bottom - 4}, {-108, -194, -620, -706}},
        {{left + 2, top - 4, right - 2, top - 1}, {218000, 204, 1242000, 716}},
        {{left + 2, bottom + 4, right - 2, bottom + 1}, {218000, -204, 1242000, -716}},
        {{left - 6, top + 4, left - 3, bottom - 4}, {114, 408000, 626, 1432000}},
        {{right + 4, top + 4, right + 1, bottom - 4}, {-114, 408000, -626, 1432000}},
    };
    // Only the constant alpha is set: the frame and its grid take the
    // constant colour as it was last set (after the markers, their colour).
    if (g_pTextureManager)
    {
        CTexture* all = m_iTexAll >= 0 ? g_pTextureManager->GetTexture(m_iTexAll) : nullptr;
        for (const SPiece& piece : pieces)
            DrawQuadWith(kTechniqueScreenModulated, piece.screen, &piece.texture, all);
        // The grid texture is looked up by name on every call; when the name is not found, the
        // grid is drawn with a null texture.
        const int gridId = g_pTextureManager->FindName("TEX_KT_SETKA");
        const plat::Rect grid{0, 0, 16, 16};
        DrawQuadWith(kTechniqueScreenModulated, plat::Rect{left - 2, top, right, bottom}, &grid,
                     gridId >= 0 ? g_pTextureManager->GetTexture(gridId) : nullptr);
    }
    // The text is drawn last so it lies over the frame and the grid.
    DrawLines(TargetBoxLines(TargetInfoOf(*m_pTargetGlider, *mech), left, top, h));
    CMesh::ResetCurrent();
}

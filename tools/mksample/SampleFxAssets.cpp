// The pictures and records the engine and the cockpit ask for by name that
// no other writer of the sample makes:
// - the lamps' flare, glow and shadow, the sun's halo and disc, rain,
//   snow and storm streaks, the chaos particle, the explosion mask, the
//   screen's interlace and edge mask and the target panel's grid (soft
//   shapes on transparent ground);
// - the cockpit's sights (white and green), the target's corner and arrow,
//   the radar's frame and the icon sheets (cells of 32 x 32, each a framed
//   symbol of its own);
// - "SUF_LOGO", the game's title the in-game menus show at their bottom
//   right, in the game's font;
// - a model record under each item's own name (the goods grid draws the
//   model named by an item beside its count), on the item's model file; the
//   mechanoid brain's (the pilot's capsule), and the models the engine
//   names for services, wrecks and splinters, each on a sample model of its
//   own (the clans' emblems are SampleEmblems.cpp's).
#include "foundation/DataBase.h"
#include "graphics/ImageFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleFxAssets.h"
#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Paint = std::function<std::uint32_t(float x, float y)>; // x, y in -1..1

std::uint32_t Argb(float a, std::uint32_t rgb)
{
    return std::uint32_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f) << 24 | (rgb & 0xFFFFFF);
}

std::vector<std::uint32_t> Picture(int size, const Paint& paint)
{
    std::vector<std::uint32_t> px(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px[std::size_t(y) * size + x] =
                paint((float(x) + 0.5f) / float(size) * 2.0f - 1.0f, (float(y) + 0.5f) / float(size) * 2.0f - 1.0f);
    return px;
}

Paint Soft(std::uint32_t rgb, float power)
{
    return [=](float x, float y) { return Argb(std::pow(std::max(0.0f, 1.0f - std::hypot(x, y)), power), rgb); };
}

std::uint32_t Sight(float x, float y, std::uint32_t rgb)
{
    const float r = std::hypot(x, y);
    const bool ring = std::fabs(r - 0.6f) < 0.05f;
    const bool ticks = (std::fabs(x) < 0.04f || std::fabs(y) < 0.04f) && r > 0.3f && r < 0.95f;
    const bool dot = r < 0.06f;
    return ring || ticks || dot ? Argb(1.0f, rgb) : 0;
}

// A sheet of 8 x 8 icon cells: a frame and a symbol per cell (a disc, a
// triangle, a cross or a bar), its colour turning round the hues.
std::vector<std::uint32_t> IconSheet()
{
    constexpr int kSize = 256, kCell = 32;
    std::vector<std::uint32_t> px(std::size_t(kSize) * kSize, 0);
    static const std::uint32_t kHues[6] = {0xFF50C8FF, 0xFFFFD040, 0xFF60E070, 0xFFFF6050, 0xFFC080FF, 0xFFF0F0F0};
    for (int cell = 0; cell < 64; ++cell)
    {
        const int x0 = (cell % 8) * kCell, y0 = (cell / 8) * kCell;
        const std::uint32_t colour = kHues[cell % 6];
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
            {
                const float u = (float(x) + 0.5f) / 16.0f - 1.0f, v = (float(y) + 0.5f) / 16.0f - 1.0f;
                const bool frame = x == 1 || y == 1 || x == kCell - 2 || y == kCell - 2;
                bool symbol = false;
                switch ((cell / 6) % 4)
                {
                case 0: symbol = std::hypot(u, v) < 0.5f; break;
                case 1: symbol = v > -0.5f && v < 0.5f && std::fabs(u) < (v + 0.5f) * 0.6f; break;
                case 2: symbol = (std::fabs(u - v) < 0.15f || std::fabs(u + v) < 0.15f) && std::fabs(u) < 0.5f; break;
                default: symbol = std::fabs(v) < 0.15f && std::fabs(u) < 0.55f; break;
                }
                if (frame) px[std::size_t(y0 + y) * kSize + x0 + x] = 0xA0A0D0E8u;
                if (symbol) px[std::size_t(y0 + y) * kSize + x0 + x] = colour;
            }
    }
    return px;
}

// The renderer's sheet "TEX_KT_ALL" (512 x 512): the icon sheet twice
// its size, its texels where the interface takes its pieces by their place
// on the sheet, the radar's edge arrow at (162, 126), 12 x 16 with its
// point up (the radar turns it towards a target beyond its reach), and the
// framed markup windows' corner at (108, 194): 8 x 8, pointing up and left,
// a rim three texels deep along its top and its left side that the frame's
// edges stretch on.
std::vector<std::uint32_t> AllSheet()
{
    constexpr int kSize = 512, kIcons = 256;
    const std::vector<std::uint32_t> icons = IconSheet();
    std::vector<std::uint32_t> px(std::size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            px[std::size_t(y) * kSize + std::size_t(x)] = icons[std::size_t(y / 2) * kIcons + std::size_t(x / 2)];
    constexpr int kArrowX = 162, kArrowY = 126, kArrowWidth = 12, kArrowHeight = 16;
    for (int y = 0; y < kArrowHeight; ++y)
        for (int x = 0; x < kArrowWidth; ++x)
        {
            // A dark-edged yellow wedge, its point up.
            const float u = float(x) + 0.5f - float(kArrowWidth) * 0.5f;
            const float half = float(y) * float(kArrowWidth) / float(2 * (kArrowHeight - 1)) + 0.5f;
            const float d = half - std::fabs(u);
            std::uint32_t c = 0;
            if (d >= 1.0f && y < kArrowHeight - 1)
                c = 0xFFFFD040u;
            else if (d >= 0.0f)
                c = 0xFF202020u;
            px[std::size_t(kArrowY + y) * kSize + std::size_t(kArrowX + x)] = c;
        }
    constexpr int kCornerX = 108, kCornerY = 194, kCorner = 8;
    constexpr std::uint32_t kRim[3] = {0xFFACF0F4u, 0xC05A98B0u, 0x60304858u};
    for (int y = 0; y < kCorner; ++y)
        for (int x = 0; x < kCorner; ++x)
        {
            const int depth = std::min(x, y);
            px[std::size_t(kCornerY + y) * kSize + std::size_t(kCornerX + x)] = depth < 3 ? kRim[depth] : 0u;
        }
    return px;
}

struct STexture
{
    const char* name;
    const char* file;
    int size;
    std::function<std::vector<std::uint32_t>()> picture;
};

std::vector<STexture> Textures()
{
    auto soft = [](std::uint32_t rgb, float power) { return [=] { return Picture(64, Soft(rgb, power)); }; };
    return {
        {"TEX_LAMP_FLARE", "Data\\Textures\\lamp_flare.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 const float r = std::hypot(x, y);
                 const float star = std::max(0.0f, 1.0f - 8.0f * std::min(std::fabs(x), std::fabs(y))) * (1.0f - r);
                 return Argb(std::max(std::pow(std::max(0.0f, 1.0f - r), 3.0f), star), 0xFFF8E0);
             });
         }},
        {"TEX_LAMP_GLOW", "Data\\Textures\\lamp_glow.tm", 64, soft(0xFFD080, 2.0f)},
        {"TEX_LAMP_SHADOW", "Data\\Textures\\lamp_shadow.tm", 64, soft(0x000000, 1.5f)},
        {"TEX_SUN_BACK", "Data\\Textures\\sun_back.tm", 64, soft(0xFFC060, 2.5f)},
        {"TEX_SUN_FRONT", "Data\\Textures\\sun_front.tm", 64,
         [] { return Picture(64, [](float x, float y) { return Argb((0.45f - std::hypot(x, y)) * 12.0f, 0xFFFFF0); }); }},
        {"TEX_FX_ENV_RAIN", "Data\\Textures\\rain.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 const int column = int((x + 1.0f) * 32.0f);
                 const bool streak = column % 8 == 0 && std::fmod(y + 1.0f + float(column % 5) * 0.37f, 0.8f) < 0.35f;
                 return streak ? Argb(0.5f, 0xC8D8F0) : 0u;
             });
         }},
        {"TEX_FX_HAOS_PARTICLE", "Data\\Textures\\haos_particle.tm", 64, soft(0xD0A0FF, 2.0f)},
        {"TEX_EXP_MASK", "Data\\Textures\\exp_mask.tm", 64, soft(0xFFFFFF, 1.0f)},
        {"TEX_KPT_PRICEL", "Data\\Textures\\sight.tm", 64,
         [] { return Picture(64, [](float x, float y) { return Sight(x, y, 0xFFFFFF); }); }},
        {"TEX_KPT_PRICEL_GREEN", "Data\\Textures\\sight_green.tm", 64,
         [] { return Picture(64, [](float x, float y) { return Sight(x, y, 0x40FF60); }); }},
        {"TEX_KT_TARGET_CORNER", "Data\\Textures\\target_corner.tm", 32,
         [] {
             return Picture(32, [](float x, float y) {
                 return (x < -0.75f && y < 0.6f) || (y < -0.75f && x < 0.6f) ? Argb(1.0f, 0xFF6040) : 0u;
             });
         }},
        {"TEX_KT_TARGET_ARROW", "Data\\Textures\\target_arrow.tm", 32,
         [] {
             return Picture(32, [](float x, float y) {
                 return y > -0.8f && y < 0.8f && std::fabs(x) < (y + 0.8f) * 0.5f ? Argb(1.0f, 0xFF6040) : 0u;
             });
         }},
        {"TEX_INT_RADAR_BRAMKA", "Data\\Textures\\radar_frame.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 return std::max(std::fabs(x), std::fabs(y)) > 0.9f ? Argb(1.0f, 0xA0E0FF) : 0u;
             });
         }},
        {"TEX_FX_ENV_SNOW", "Data\\Textures\\snow.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 const int cx = int((x + 1.0f) * 4.0f), cy = int((y + 1.0f) * 4.0f);
                 const float dx = (x + 1.0f) * 4.0f - float(cx) - 0.5f, dy = (y + 1.0f) * 4.0f - float(cy) - 0.5f;
                 return (cx * 3 + cy * 5) % 4 == 0 && std::hypot(dx, dy) < 0.25f ? Argb(0.9f, 0xFFFFFF) : 0u;
             });
         }},
        {"TEX_FX_ENV_STORM", "Data\\Textures\\storm.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 return std::fmod(std::fabs(x * 6.0f + y * 2.0f), 1.0f) < 0.08f ? Argb(0.4f, 0xC0C8D8) : 0u;
             });
         }},
        {"TEX_INT_INTERLACE", "Data\\Textures\\interlace.tm", kInterlaceSize, InterlacePicture},
        {"TEX_INT_SCREEN_MASK", "Data\\Textures\\screen_mask.tm", 64,
         [] {
             return Picture(64, [](float x, float y) {
                 return Argb(std::max(0.0f, std::max(std::fabs(x), std::fabs(y)) - 0.7f) * 2.0f, 0);
             });
         }},
        // One cell of the message panel's grid: the panel lays it a texel
        // to a pixel, every 16 pixels, so the cell holds a single line on
        // its top and left edge (finer lines crowd into every other pixel
        // there and wash the panel pale, hiding the game behind it).
        {"TEX_KT_SETKA", "Data\\Textures\\kt_grid.tm", 16,
         [] {
             return Picture(16, [](float x, float y) {
                 const int i = int((x + 1.0f) * 8.0f), j = int((y + 1.0f) * 8.0f);
                 return i == 0 || j == 0 ? Argb(0.35f, 0xA0E0FF) : 0u;
             });
         }},
        {"TEX_KT_ALL", "Data\\Textures\\kt_all.tm", 512, AllSheet},
        {"TEX_KT_ICONS", "Data\\Textures\\kt_icons.tm", 256, IconSheet},
        {"TEX_KT_ICON_FIRST", "Data\\Textures\\kt_icon_first.tm", 256, IconSheet},
        {"TEX_INT_ICONS", "Data\\Textures\\int_icons.tm", 256, IconSheet},
    };
}

} // namespace

// The screen mask multiplies the picture by, per texel, alpha x its tint
// (red and green at 0xC0 of 0xFF, blue whole) + (1 - alpha) x the texel's
// colour. Black texels: every row at full alpha keeps the tint, and every
// second row at four fifths of it darkens the picture a fifth more, a line
// of the screen's. (Black rows of alpha 0 left those rows black: with the
// others at a quarter the view of a wreck at noon was an eighth as bright.)
std::vector<std::uint32_t> InterlacePicture()
{
    std::vector<std::uint32_t> px(std::size_t(kInterlaceSize) * kInterlaceSize);
    for (int y = 0; y < kInterlaceSize; ++y)
        for (int x = 0; x < kInterlaceSize; ++x)
            px[std::size_t(y * kInterlaceSize + x)] = Argb(y % 2 ? 0.8f : 1.0f, 0);
    return px;
}

namespace
{
// The game's title on a dark band, 512 x 64.
std::vector<std::uint32_t> Logo()
{
    constexpr int kWidth = 512, kHeight = 64;
    std::vector<std::uint32_t> px(std::size_t(kWidth) * kHeight, 0);
    for (int y = 8; y < kHeight - 8; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[std::size_t(y) * kWidth + x] = Argb(0.5f * std::min(1.0f, float(std::min(x, kWidth - 1 - x)) / 80.0f), 0x0A1A28);
    const CLettering title(20, true, 2);
    title.PaintCentred(px, kWidth, 0, 0, kWidth, kHeight, "ТАРВОКС ІІ", 0xFFFFE8A0u, 0xC0000000u);
    return px;
}

// Item name, its model file.
const char* const kItemModels[][2] = {
    {"GUN_LASER", "gun_laser.mdl"},         {"GUN_BLASTER", "gun_blaster.mdl"},
    {"GUN_ROCKET_LAUNCHER", "gun_launcher.mdl"}, {"MIS_ROCKET", "item_rocket.mdl"},
    {"GUN_CANNON", "gun_cannon.mdl"},
    {"MIS_MINE", "mine.mdl"},               {"ARMOR_SMALL", "item_armor.mdl"},
    {"SHIELD_SMALL", "item_shield.mdl"},    {"ENGINE_SMALL", "item_engine.mdl"},
    {"REACTOR_SMALL", "item_reactor.mdl"},  {"REACTOR_GLIDER", "item_reactor.mdl"},
    {"ENGINE_GLIDER", "item_engine.mdl"},   {"EQP_ACCUMULATOR", "item_accumulator.mdl"},
    {"EQP_BOOSTER", "item_booster.mdl"},    {"MOD_GUN_RATE_1", "item_modif_gun.mdl"},
    {"MOD_REACTOR_1", "item_modif_reactor.mdl"}, {"MOD_SHIELD_1", "item_modif_shield.mdl"},
    {"MOD_GLIDER_HOLD_1", "item_modif_glider.mdl"},
    {"GL_SCOUT", "glider_scout.mdl"},       {"GL_HAULER", "glider_hauler.mdl"},
    {"GL_SAMPLE", "glider.mdl"},
    {"TOV_ORE", "item_ore.mdl"},            {"TOV_FOOD", "item_food.mdl"},
    {"TOV_RAW_FRAGMENT", "item_armor.mdl"}, {"TOV_CRYSTAL", "crystal.mdl"},
    // A mech's mechmind is the pilot's capsule: what a wreck throws out and
    // the cluster keeps (the numbered levels copy this record).
    {"MOD_TOV_MECHMIND", "pilot_capsule.mdl"},
    {"MOD_TOV_MECHMIND_2", "pilot_capsule.mdl"}, {"MOD_TOV_MECHMIND_L5", "pilot_capsule.mdl"},
    // What the engine shows of services, wrecks, hacks and splinters.
    {"MOD_BLD_SERVICE_SPH", "flash.mdl"},     {"MOD_EXP_ELECTRIC_SPHERE", "flash.mdl"},
    {"MOD_CONT_001", "crate.mdl"},            {"MOD_CRASH_BIG_01", "item_armor.mdl"},
    {"MOD_EQP_ORGANIC_HACK", "item_booster.mdl"}, {"MOD_FX_CLUSTER_SPLINTER_SMOKE", "smoke_trail.mdl"},
};
} // namespace

bool WriteSampleFxAssets(const std::string& root)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    const std::vector<STexture> textures = Textures();
    for (const STexture& t : textures)
    {
        const std::string path = base + "\\" + t.file;
        if (!WriteImageFile(path.c_str(), MakeImageLevels(t.picture(), std::uint32_t(t.size), std::uint32_t(t.size)),
                            false, kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    const std::string logo = root + "\\Data\\Images\\logo.tga";
    if (!WriteTga(logo, Logo(), 512, 64))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", logo.c_str());
        return false;
    }
    DataBase db;
    const std::string dbPath = base + "\\Data\\DB.dat";
    if (!db.OpenDatabase(dbPath.c_str(), false, false)) return false;
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const STexture& t : textures)
        ok = ok && db.Append(t.name) && db.SetField("Filename", t.file) && db.SetField("Type", std::int32_t(0)) &&
             db.SetField("Color", std::int32_t(0)) && db.SetField("LOD", std::int32_t(0)) &&
             db.SetField("TEXTURETYPE", std::int32_t(2)) && db.Post();
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Изображения").c_str()) && db.Append("SUF_LOGO") &&
         db.SetField("Filename", "Data\\Images\\logo.tga") && db.SetField("WIDTH", std::int32_t(512)) &&
         db.SetField("HEIGHT", std::int32_t(64)) && db.SetField("NOFILTER", std::int32_t(0)) &&
         db.SetField("NOFILTERALPHA", std::int32_t(0)) && db.Post();
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Модели").c_str());
    for (const auto& m : kItemModels)
        ok = ok && db.Append(m[0]) && db.SetField("Filename", (std::string("Data\\Models\\") + m[1]).c_str()) &&
             db.SetField("Radius", 0.0f) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the effects' pictures and the item models to %s\n", dbPath.c_str());
        return false;
    }
    return true;
}

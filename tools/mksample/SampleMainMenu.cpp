#include "tools/mksample/SampleMainMenu.h"
#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleTextures.h"

#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "platform/File.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace
{
constexpr int kSheet = 1024;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

void Fill(std::vector<std::uint32_t>& px, int x, int y, int w, int h, std::uint32_t colour)
{
    FillSheetRect(px, x, y, w, h, colour);
}

// An item's look: a framed bar with a bright left mark, its fill and its
// caption's colour by look, the caption in the game's big font. Its first
// six columns stay clear.
void Item(std::vector<std::uint32_t>& px, const CLettering& font, int x, int y, std::uint32_t fill, std::uint32_t ink,
          const char* caption)
{
    Fill(px, x + 6, y, 171, 32, 0xFF0A1A28u);
    Fill(px, x + 7, y + 1, 169, 30, fill);
    Fill(px, x + 10, y + 8, 4, 16, kWhite);
    font.Paint(px, kSheet, x + 20, y + (32 - font.Height()) / 2, caption, ink, 0xFF000000u);
}

// The room a caption has on its bar, right of the mark.
constexpr int kCaptionRoom = 150;

std::string AbsolutePath(const std::string& root, const char* file)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + file;
}

constexpr std::uint32_t kOn = 0xFF3A8CC8u, kHovered = 0xFF2A6A9Au, kNormal = 0xFF173C5Cu;
constexpr int kMenuWidth = 1024, kMenuHeight = 768;
} // namespace

void FillSheetRect(std::vector<std::uint32_t>& pixels, int x, int y, int w, int h, std::uint32_t colour)
{
    for (int j = std::max(0, y); j < std::min(kSheet, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(kSheet, x + w); ++i)
            pixels[std::size_t(j) * kSheet + std::size_t(i)] = colour;
}

void DrawMainMenuPieces(std::vector<std::uint32_t>& px)
{
    // Every item in one size, the largest in which the longest caption of
    // both menus fits its bar: an item in a smaller size than its
    // neighbours looked out of place.
    const char* const captions[] = {"Новая игра", "Загрузка", "Моды",   "Настройки",    "Авторы",
                                    "Выход",      "Сохранение", "Главное меню", "Продолжить"};
    int points = 16;
    for (; points > 10; --points)
    {
        const CLettering trial(points, true);
        if (std::all_of(std::begin(captions), std::end(captions),
                        [&](const char* c) { return trial.Width(c) <= kCaptionRoom; }))
            break;
    }
    const CLettering font(points, true);
    struct SLook
    {
        std::uint32_t fill, ink;
    };
    const SLook on{kOn, 0xFFFFF0A0u}, hovered{kHovered, kWhite}, normal{kNormal, 0xFFC8DCE8u};
    // Items 3941-3946: a row each, the looks in columns (on, hovered, normal).
    for (const auto& [top, caption] : {std::pair{357, "Новая игра"}, std::pair{390, "Загрузка"},
                                       std::pair{423, "Моды"}, std::pair{456, "Настройки"},
                                       std::pair{489, "Авторы"}, std::pair{522, "Выход"}})
    {
        Item(px, font, 362, top, on.fill, on.ink, caption);
        Item(px, font, 540, top, hovered.fill, hovered.ink, caption);
        Item(px, font, 184, top, normal.fill, normal.ink, caption);
    }
    // 3947 (column 671), 3948 (184) and 3950 (492): the looks in rows.
    struct SColumn
    {
        int left;
        std::array<int, 3> tops; // on, hovered, normal
        const char* caption;
    };
    for (const SColumn& c : {SColumn{671, {185, 218, 152}, "Сохранение"},
                             SColumn{184, {613, 646, 580}, "Главное меню"},
                             SColumn{492, {186, 219, 153}, "Продолжить"}})
    {
        Item(px, font, c.left, c.tops[0], on.fill, on.ink, c.caption);
        Item(px, font, c.left, c.tops[1], hovered.fill, hovered.ink, c.caption);
        Item(px, font, c.left, c.tops[2], normal.fill, normal.ink, c.caption);
    }
    // The panel's backdrop behind the items: faint horizontal lines, clear
    // of the cockpit's pieces at its top and right.
    for (int y = 363; y < 357 + 399; y += 6)
        Fill(px, 0, y, 176, 1, 0x30A0D0F0u);
    // The dialog frame's corner (9 x 9) and side piece (6 x 127). The side
    // piece carries on the frame's left edge (its second column lies on
    // the edge's line) through the gap the frame leaves for it: the line,
    // a bracket into the dialog at each end, and a row of faint light
    // studs beside it; the rest stays clear.
    Fill(px, 831, 753, 9, 1, kWhite);
    Fill(px, 831, 753, 1, 9, kWhite);
    Fill(px, 833, 755, 3, 3, 0xFF80E0FFu);
    Fill(px, 1018, 743, 6, 127, 0);
    Fill(px, 1019, 743, 1, 127, kWhite);
    for (const int y : {743, 743 + 126})
        Fill(px, 1019, y, 4, 1, kWhite);
    for (int y = 743 + 8; y < 743 + 120; y += 8)
        Fill(px, 1021, y, 2, 3, 0x80A0E0FFu);
}

bool WriteSampleMainMenu(const std::string& root)
{
    // The main menu's background: a dark blue field with a lighter band,
    // clear towards the top, where the night with its planet and stars
    // ("MOD_INT_MENU1", drawn before it) shows through.
    std::vector<std::uint32_t> picture(std::size_t(kMenuWidth) * kMenuHeight);
    for (int y = 0; y < kMenuHeight; ++y)
        for (int x = 0; x < kMenuWidth; ++x)
        {
            const int band = std::abs(y - kMenuHeight * 2 / 3);
            const std::uint32_t blue = std::uint32_t(std::max(40, 150 - band / 3));
            const std::uint32_t alpha = std::uint32_t(std::clamp(40 + y * 215 / (kMenuHeight / 2), 40, 255));
            picture[std::size_t(y) * kMenuWidth + std::size_t(x)] =
                alpha << 24 | (blue / 4) << 16 | (blue / 2) << 8 | blue;
        }
    const std::string image = root + "\\Data\\Images\\mainmenu.tga";
    if (!WriteTga(image, picture, kMenuWidth, kMenuHeight))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", image.c_str());
        return false;
    }

    DataBase db;
    const std::string dbPath = AbsolutePath(root, "Data\\DB.dat");
    if (!db.OpenDatabase(dbPath.c_str(), false, false)) return false;
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Изображения").c_str()) && db.Append("SUF_MAINMENU") &&
              db.SetField("Filename", "Data\\Images\\mainmenu.tga") && db.SetField("WIDTH", kMenuWidth) &&
              db.SetField("HEIGHT", kMenuHeight) && db.SetField("NOFILTER", std::int32_t(0)) &&
              db.SetField("NOFILTERALPHA", std::int32_t(0)) && db.Post();
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Звуки").c_str());
    const char* const sounds[][2] = {{"SND_I_MENU_TOGGLE", "Data\\Sounds\\click2.wav"},
                                     {"SND_I_MENU_CLICK", "Data\\Sounds\\click0.wav"}};
    for (const auto& s : sounds)
        ok = ok && db.Append(s[0]) && db.SetField("NAME", s[0]) && db.SetField("CATEGORY", "menus") &&
             db.SetField("VOLUME", 0.8f) && db.SetField("FILENAME", s[1]) &&
             db.SetField("3DSOUND", std::int32_t(0)) && db.SetField("MINDIST", 1.0f) && db.Post();
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the main menu's picture and sounds to %s\n", dbPath.c_str());
        return false;
    }

    // key, name, text (UTF-8 here, code page 1251 in the database).
    const char* const texts[][3] = {
        {"INT_QUIT_CONFIRM1", "Выход", "Выйти из игры?"},
        {"INT_QUIT_CONFIRM2", "", "Всё, что не сохранено, будет потеряно."},
        {"INT_QUIT_CONFIRM3", "Главное меню", "Вернуться в главное меню?"},
        {"INT_QUIT_CONFIRM4", "", "Текущая игра будет закончена."},
        {"INT_AUTORS", "", "<font=1><color=yellow>Тарвокс II<color><font=0><br>Пример данных<br>"},
        {"INT_AUTORS1", "", "<color=yellow>Программа<color><br>Команда примера<br>"},
        {"INT_AUTORS2", "", "<color=yellow>Графика<color><br>Генератор примера<br>"},
        {"INT_AUTORS3", "", "<color=yellow>Звук и музыка<color><br>Генератор примера<br>"},
        {"INT_AUTORS4", "", "<color=yellow>Тексты<color><br>Команда примера<br>"},
        {"INT_AUTORS6", "", "<color=yellow>Испытания<color><br>Автоматические тесты<br>"},
        {"INT_AUTORS7", "", "<color=yellow>Видео<color><br>Рендерер игры<br>"},
        {"INT_AUTORS8", "", "Спасибо всем, кто играет!"},
    };
    DataBase quest;
    const std::string textPath = AbsolutePath(root, "SCRIPT\\Quest.dat");
    if (!quest.OpenDatabase(textPath.c_str(), false, false) || !quest.SelectTable("INFORMATION")) return false;
    for (const auto& t : texts)
        ok = ok && quest.Append(t[0]) && quest.SetField("TEXT", plat::Utf8ToCp1251(t[2]).c_str()) &&
             quest.SetField("NAME", plat::Utf8ToCp1251(t[1]).c_str()) &&
             quest.SetField("DELETED", std::int32_t(0)) && quest.Post();
    if (!quest.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot add the main menu's texts to %s\n", textPath.c_str());
        return false;
    }
    return true;
}

// The pictures of the end texts, in the image list: the two endings'
// pictures "SUF_WIN1" (the valley at sunrise) and "SUF_WIN2" (the valley by
// night), the end text "SUF_ENDTEXT" (1024 pixels wide, six strips of 128
// rows, one line of text each: strips 0-2 go with "SUF_WIN1", 3-5 with
// "SUF_WIN2") and the scrolling titles "SUF_TITLES" (512 pixels wide). The
// texts are clear on transparent ground, in the game's font.
#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleTextures.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int kWinWidth = 512, kWinHeight = 384;
constexpr int kEndTextWidth = 1024, kStrip = 128, kStrips = 6;
constexpr int kTitlesWidth = 512, kTitlesHeight = 512;

std::uint32_t Rgb(double r, double g, double b)
{
    auto c = [](double v) { return std::uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The valley under a sky: hills in two ridges against a gradient, the sun
// low over them (sunrise) or the moon and stars (night), the lake below.
std::vector<std::uint32_t> Ending(bool night)
{
    std::vector<std::uint32_t> px(std::size_t(kWinWidth) * kWinHeight);
    const double sunX = night ? 380.0 : 150.0, sunY = night ? 90.0 : 210.0, sunR = night ? 22.0 : 34.0;
    for (int y = 0; y < kWinHeight; ++y)
        for (int x = 0; x < kWinWidth; ++x)
        {
            const double t = double(y) / kWinHeight;
            std::uint32_t c = night ? Rgb(10 + 20 * t, 14 + 30 * t, 40 + 60 * t)
                                    : Rgb(250 - 60 * (1 - t), 150 + 60 * (1 - t) * (1 - t), 90 + 140 * (1 - t));
            const double dx = x - sunX, dy = y - sunY;
            if (dx * dx + dy * dy < sunR * sunR) c = night ? Rgb(230, 230, 210) : Rgb(255, 236, 150);
            if (night && (x * 7919 + y * 104729) % 997 == 0 && y < 220) c = Rgb(240, 240, 255);
            const double far = 230 + 22 * std::sin(x * 0.017) + 12 * std::sin(x * 0.051 + 1.0);
            const double near = 270 + 26 * std::sin(x * 0.011 + 2.0) + 9 * std::sin(x * 0.043);
            if (y > far) c = night ? Rgb(22, 30, 40) : Rgb(90, 110, 120);
            if (y > near) c = night ? Rgb(12, 22, 18) : Rgb(60, 110, 60);
            if (y > 320 && std::fabs(x - 300.0) < 140 - (y - 320) * 0.6)
                c = night ? Rgb(30, 40, 70) : Rgb(90, 140, 190);
            px[std::size_t(y) * kWinWidth + std::size_t(x)] = c;
        }
    return px;
}

std::vector<std::uint32_t> EndText()
{
    // Strips 0-2: the sunrise ending's lines; 3-5: the night's.
    static const char* const kLines[kStrips] = {
        "Над долиной встаёт солнце.",        "Караваны снова идут по дорогам.",
        "Ваш клан держит перекрёсток.",      "Ночь опускается на долину.",
        "Тоннель на север закрыт навсегда.", "Вы улетаете один.",
    };
    std::vector<std::uint32_t> px(std::size_t(kEndTextWidth) * kStrip * kStrips, 0);
    const CLettering lettering(20, true, 2);
    for (int i = 0; i < kStrips; ++i)
        lettering.PaintCentred(px, kEndTextWidth, 0, i * kStrip, kEndTextWidth, kStrip, kLines[i], 0xFFFFF0C8u,
                               0xC0000000u);
    return px;
}

std::vector<std::uint32_t> Titles()
{
    struct SLine
    {
        const char* text;
        bool title;
    };
    static const SLine kLines[] = {
        {"ТАРВОКС ІІ", true},       {"Пример мира", false},     {"", false},
        {"Мир", true},              {"Долина, зал, склад", false}, {"гараж и тоннель", false},
        {"", false},                {"Музыка и звуки", true},   {"собраны из синусов", false},
        {"", false},                {"Спасибо за игру!", true},
    };
    std::vector<std::uint32_t> px(std::size_t(kTitlesWidth) * kTitlesHeight, 0);
    const CLettering big(20, true), small(14, false);
    int y = 24;
    for (const SLine& line : kLines)
    {
        const CLettering& face = line.title ? big : small;
        if (*line.text)
            face.PaintCentred(px, kTitlesWidth, 0, y, kTitlesWidth, face.Height(), line.text,
                              line.title ? 0xFFFFE8A0u : 0xFFE0E0E0u, 0xC0000000u);
        y += face.Height() + 8;
    }
    return px;
}

} // namespace

// After the loading screens (the image list exists).
bool WriteSampleEndText(const std::string& root)
{
    const std::string images = root + "\\Data\\Images\\";
    struct SPicture
    {
        const char* name;
        const char* file;
        std::vector<std::uint32_t> pixels;
        int width, height;
    };
    const SPicture pictures[] = {
        {"SUF_WIN1", "win1.tga", Ending(false), kWinWidth, kWinHeight},
        {"SUF_WIN2", "win2.tga", Ending(true), kWinWidth, kWinHeight},
        {"SUF_ENDTEXT", "endtext.tga", EndText(), kEndTextWidth, kStrip * kStrips},
        {"SUF_TITLES", "titles.tga", Titles(), kTitlesWidth, kTitlesHeight},
    };
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    DataBase db;
    bool ok = db.OpenDatabase((base + "\\Data\\DB.dat").c_str(), false, false) &&
              db.SelectTable(plat::Utf8ToCp1251("Изображения").c_str());
    for (const SPicture& p : pictures)
    {
        const std::string file = std::string("Data\\Images\\") + p.file;
        ok = ok && WriteTga(images + p.file, p.pixels, std::uint32_t(p.width), std::uint32_t(p.height)) &&
             db.Append(p.name) && db.SetField("Filename", file.c_str()) && db.SetField("WIDTH", std::int32_t(p.width)) &&
             db.SetField("HEIGHT", std::int32_t(p.height)) && db.SetField("NOFILTER", std::int32_t(0)) &&
             db.SetField("NOFILTERALPHA", std::int32_t(0)) && db.Post();
    }
    if (!db.CloseDatabase() || !ok)
    {
        std::fprintf(stderr, "mksample: cannot write the end texts' pictures below %s\n", images.c_str());
        return false;
    }
    return true;
}

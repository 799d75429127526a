// The pictures of start-up: the loading screen "SUF_LOADING", its cell
// strip "SUF_BARS" and the thirteen waiting screens "SUF_WAITING0".."12" in
// the image list, the cursor "TEX_INT_CURSOR" and its blue highlight
// "TEX_INT_CURSOR_BLUE" in the texture list, and the "small" and "big"
// fonts the resource engine loads.

#include "foundation/DataBase.h"
#include "graphics/Font.h"
#include "graphics/ImageFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleLettering.h"
#include "tools/mksample/SampleMeshKit.h"
#include "tools/mksample/SampleTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

std::string InRoot(const std::string& root, const char* path)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + path;
}

} // namespace

namespace
{

constexpr std::uint32_t kLoadingWidth = 512, kLoadingHeight = 384;
constexpr std::uint32_t kWaitingWidth = 512, kWaitingHeight = 384;
constexpr int kWaitingPictures = 13;

// The sample's country as the start-up and waiting screens paint it: a sky
// from its top colour down to the haze at the horizon, a sun or a moon,
// drifting clouds, two ranges of hills fading into the haze, a lake in the
// valley, a glider over it, and the ground near the eye darkening towards
// the bottom, where the screens draw their row of progress cells.
struct SScene
{
    std::uint32_t skyTop, horizon; // sky at its top and at the horizon
    std::uint32_t far, near, ground; // the hill ranges and the foreground
    float sunX, sunY;                 // the sun's or moon's middle (0..1)
    std::uint32_t sun;                // its colour; 0: none
    float clouds;                     // 0 clear .. 1 overcast
    std::uint32_t seed;
    float gliderX, gliderY; // the glider's middle (0..1); x < 0: none
};

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    auto c = [&](int shift)
    {
        const float x = float(a >> shift & 0xFF) * (1.0f - t) + float(b >> shift & 0xFF) * t;
        return std::uint32_t(x + 0.5f) << shift;
    };
    return 0xFF000000u | c(16) | c(8) | c(0);
}

std::vector<std::uint32_t> Scene(const SScene& look, std::uint32_t width, std::uint32_t height)
{
    const CTileNoise noise(16, look.seed);
    const float w = float(width), h = float(height);
    const float horizon = 0.55f;
    // The ridge line of a range: a height above the horizon (fraction of
    // the picture) at x (0..1).
    auto ridge = [&](float x, float base, float rise, float scale)
    { return base + rise * noise.Fractal(x * scale, base * 40.0f, 4); };
    std::vector<std::uint32_t> px(std::size_t(width) * height);
    for (std::uint32_t j = 0; j < height; ++j)
        for (std::uint32_t i = 0; i < width; ++i)
        {
            const float x = (float(i) + 0.5f) / w, y = (float(j) + 0.5f) / h;
            // The sky: flat at its very top (the colour the picture is told
            // apart by), the haze thickening towards the horizon.
            std::uint32_t c = Mix(look.skyTop, look.horizon, std::pow(std::max(0.0f, y - 0.04f) / horizon, 1.6f));
            if (look.sun)
            {
                const float d = std::hypot((x - look.sunX) * w / h, y - look.sunY);
                c = Mix(c, look.sun, std::max(0.0f, 0.35f - d) * 1.2f);
                if (d < 0.045f) c = Mix(c, look.sun, std::min(1.0f, (0.045f - d) * 200.0f));
            }
            if (look.clouds > 0.0f && y > 0.08f)
            {
                const float n = noise.Fractal(x * 6.0f, y * 14.0f, 4);
                const float cover = std::clamp((n - 0.62f + 0.25f * look.clouds) * 4.0f, 0.0f, 1.0f);
                const float fadeIn = std::min(1.0f, (y - 0.08f) / 0.1f);
                c = Mix(c, Mix(look.horizon, 0xFFFFFFFFu, 0.5f), cover * 0.7f * fadeIn * (1.0f - y / horizon));
            }
            // The far range, then the near one, each hazier the farther.
            const float farTop = horizon - ridge(x, 0.02f, 0.12f, 3.0f);
            const float nearTop = horizon + 0.03f - ridge(x + 0.37f, 0.01f, 0.16f, 2.0f);
            if (y > farTop) c = Mix(look.far, look.horizon, 0.45f - (y - farTop) * 0.8f);
            if (y > nearTop)
            {
                const float shade = 0.85f + 0.3f * noise.Fractal(x * 18.0f, y * 18.0f, 3);
                c = Mix(Mix(look.near, 0xFF000000u, 1.0f - shade), look.horizon, 0.25f - (y - nearTop));
            }
            // The lake in the valley, lighter where it meets the far shore.
            const float lx = (x - 0.62f) / 0.2f, ly = (y - horizon - 0.1f) / 0.035f;
            const float shore = 1.0f + 0.25f * (noise.Fractal(x * 12.0f, 5.0f, 3) - 0.5f);
            if (lx * lx + ly * ly < shore)
            {
                const float shimmer = std::max(0.0f, noise.Fractal(x * 40.0f, y * 200.0f, 2) - 0.6f) * 2.0f;
                c = Mix(Mix(look.horizon, 0xFF182838u, 0.45f + 0.2f * ly), look.horizon, shimmer);
            }
            // The ground near the eye, darkening downwards.
            const float groundTop = horizon + 0.14f + 0.05f * noise.Fractal(x * 2.5f, 7.0f, 3);
            if (y > groundTop)
            {
                const float grain = 0.85f + 0.25f * noise.Fractal(x * 40.0f, y * 60.0f, 3);
                c = Mix(Mix(look.ground, 0xFF000000u, 1.0f - grain), 0xFF000000u, (y - groundTop) * 1.6f);
            }
            px[std::size_t(j) * width + i] = c;
        }
    if (look.gliderX >= 0.0f)
    {
        // The glider seen from behind and a little above: a hull, swept
        // wings, a fin and the engine's glow.
        const float cx = look.gliderX * w, cy = look.gliderY * h, k = w / 512.0f;
        for (std::uint32_t j = 0; j < height; ++j)
            for (std::uint32_t i = 0; i < width; ++i)
            {
                const float x = (float(i) - cx) / k, y = (float(j) - cy) / k;
                const bool hull = std::hypot(x / 9.0f, y / 6.0f) < 1.0f;
                const bool wing = std::fabs(y - 1.0f - std::fabs(x) * 0.12f) < 1.6f && std::fabs(x) < 40.0f;
                const bool fin = std::fabs(x) < 1.5f && y < -2.0f && y > -13.0f + std::fabs(x);
                const float glow = std::hypot(x, (y - 1.0f) * 1.4f);
                std::uint32_t& p = px[std::size_t(j) * width + i];
                if (glow < 9.0f) p = Mix(p, 0xFFFFC060u, (9.0f - glow) / 9.0f);
                if (hull || wing || fin) p = Mix(0xFF38404Au, 0xFF9098A4u, std::max(0.0f, -y / 14.0f));
                if (glow < 3.5f) p = 0xFFFFF0C0u;
            }
    }
    return px;
}

// The loading screen: the sample's valley at dusk, the game's title over it
// and what is going on under the title.
std::vector<std::uint32_t> LoadingPicture()
{
    SScene look{0xFF141C3Cu, 0xFFE09060u, 0xFF50506Au, 0xFF2C3C34u, 0xFF24301Cu, 0.28f, 0.5f, 0xFFFFD090u,
                0.4f,        9101,        0.6f,        0.46f};
    std::vector<std::uint32_t> px = Scene(look, kLoadingWidth, kLoadingHeight);
    const CLettering title(20, true, 2), line(11, true);
    title.PaintCentred(px, int(kLoadingWidth), 0, 40, int(kLoadingWidth), 70, "ТАРВОКС ІІ", 0xFFFFE8A0u,
                       0xC0000000u);
    line.PaintCentred(px, int(kLoadingWidth), 0, 112, int(kLoadingWidth), 24, "Загрузка мира…", 0xFFF0F0F0u,
                      0xC0000000u);
    return px;
}

// Waiting picture n: the valley at another hour and in other weather, with
// a line of advice; the sky's very top keeps a colour of its own for each
// (30 + 19 n mod 120, 40 + 57 n mod 90, 60 + 133 n mod 100), so that the
// pictures can be told apart by it.
std::vector<std::uint32_t> WaitingPicture(int n)
{
    static const char* const kAdvice[kWaitingPictures] = {
        "Двери открываются перед планером, что подлетает медленно",
        "В гараже продают пушки, броню, щиты и ракеты",
        "Туннель на востоке ведёт на север",
        "Tab выбирает планер в прицеле",
        "Ракеты летят за целью: выберите её прежде пуска",
        "Пробел: прыжок через холм",
        "В зале берут задания и торгуют",
        "Рудой торгуют на складе, едой в зале",
        "Башня на юго-западе бьёт по чужим",
        "Стрелки вверх и вниз: вперёд и назад",
        "F1, F2 и F3 меняют вид",
        "Справочная продаёт билеты в туннель",
        "F5 сохраняет игру, F9 загружает",
    };
    const std::uint32_t hue = std::uint32_t(n) * 19u;
    const std::uint32_t top = 0xFF000000u | (30 + hue % 120) << 16 | (40 + (hue * 3) % 90) << 8 | (60 + (hue * 7) % 100);
    static const std::uint32_t kHorizons[4] = {0xFFD8B090u, 0xFFA8C0D8u, 0xFF8890A0u, 0xFF405070u};
    const std::uint32_t horizon = kHorizons[n % 4];
    const bool night = n % 4 == 3;
    SScene look{top,
                horizon,
                Mix(0xFF506070u, horizon, 0.3f),
                night ? 0xFF1C2420u : 0xFF3A5A34u,
                night ? 0xFF141A12u : 0xFF34502Cu,
                0.4f + 0.04f * float(n % 12),
                0.2f + 0.02f * float(n % 5),
                night ? 0xFFE8ECF4u : (n % 4 == 2 ? 0u : 0xFFFFE0A0u),
                float(n % 3) * 0.4f,
                9200u + std::uint32_t(n),
                n % 2 ? 0.3f + 0.03f * float(n) : -1.0f,
                0.45f};
    std::vector<std::uint32_t> px = Scene(look, kWaitingWidth, kWaitingHeight);
    const CLettering line(11, true);
    line.PaintCentred(px, int(kWaitingWidth), 0, 250, int(kWaitingWidth), 24, kAdvice[n], 0xFFF4F4F4u, 0xC0000000u);
    return px;
}

// Two 20 x 40 cells side by side: filled, then empty.
std::vector<std::uint32_t> BarsPicture()
{
    std::vector<std::uint32_t> px(40 * 40);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 40; ++x)
        {
            const std::uint32_t cx = x % 20;
            const bool border = cx < 2 || cx > 17 || y < 2 || y > 37;
            px[y * 40 + x] = border ? 0xFFE0E0E0 : x < 20 ? 0xFF40C060 : 0x60000000;
        }
    return px;
}

// A 32 x 32 arrow with its tip at (2, 2), its inside and its outline in
// the given colours: white with a dark outline for the cursor, a
// translucent blue glow for its highlight.
std::vector<std::uint32_t> CursorPicture(std::uint32_t inside, std::uint32_t outline)
{
    std::vector<std::uint32_t> px(32 * 32, 0);
    for (int y = 2; y < 24; ++y)
        for (int x = 2; x < 32; ++x)
        {
            const int dx = x - 2, dy = y - 2;
            if (dx > dy) continue;
            const bool edge = dx == 0 || dx == dy || y == 23;
            px[std::size_t(y) * 32 + std::size_t(x)] = edge ? outline : inside;
        }
    return px;
}

// The cursor textures: name and file.
const char* const kCursors[2][2] = {{"TEX_INT_CURSOR", "Data\\Textures\\cursor.tm"},
                                    {"TEX_INT_CURSOR_BLUE", "Data\\Textures\\cursor_blue.tm"}};

bool AddRecords(const std::string& root)
{
    DataBase db;
    if (!db.OpenDatabase(InRoot(root, "Data\\DB.dat").c_str(), false, false)) return false;
    struct SImageRow
    {
        std::string name;
        std::string file;
        std::int32_t width, height;
    };
    std::vector<SImageRow> images = {
        {"SUF_LOADING", "Data\\Images\\loading.tga", std::int32_t(kLoadingWidth),
         std::int32_t(kLoadingHeight)},
        {"SUF_BARS", "Data\\Images\\bars.tga", 40, 40},
    };
    for (int n = 0; n < kWaitingPictures; ++n)
        images.push_back({"SUF_WAITING" + std::to_string(n),
                          "Data\\Images\\waiting" + std::to_string(n) + ".tga", std::int32_t(kWaitingWidth),
                          std::int32_t(kWaitingHeight)});
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Изображения").c_str());
    for (const SImageRow& i : images)
        ok = ok && db.Append(i.name.c_str()) && db.SetField("Filename", i.file.c_str()) &&
             db.SetField("WIDTH", i.width) && db.SetField("HEIGHT", i.height) &&
             db.SetField("NOFILTER", std::int32_t(0)) && db.SetField("NOFILTERALPHA", std::int32_t(0)) &&
             db.Post();
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const char* const* cursor : {kCursors[0], kCursors[1]})
        ok = ok && db.Append(cursor[0]) && db.SetField("Filename", cursor[1]) &&
             db.SetField("Type", std::int32_t(0)) && db.SetField("Color", std::int32_t(0)) &&
             db.SetField("LOD", std::int32_t(0)) && db.SetField("TEXTURETYPE", std::int32_t(2)) && db.Post();
    return db.CloseDatabase() && ok;
}

// The fonts as rasterised from the system's DejaVu Sans, unless the tree
// has them already.
bool WriteFonts(const std::string& root)
{
    struct SFontRow
    {
        const char* name;
        int points;
        int bold;
    };
    static const SFontRow kFonts[] = {{"small", 10, 0}, {"big", 16, 1}};
    for (const SFontRow& f : kFonts)
    {
        // Forward slashes: the font writer opens its files with the C
        // library, which takes the path as it is.
        const std::string path = root + "/Data/fonts/" + f.name;
        if (plat::FileExists((path + ".fdf").c_str())) continue;
        CFont font;
        font.Init("DejaVu Sans", f.points, f.bold, 0, 1, 1.0f, 0);
        if (!font.SaveFiles(path.c_str()))
        {
            std::fprintf(stderr, "mksample: cannot write %s.fdf\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

// Called after the database and the sample textures are written.
bool WriteSampleLoading(const std::string& root)
{
    const std::string images = root + "\\Data\\Images";
    bool ok = WriteTga(images + "\\loading.tga", LoadingPicture(), kLoadingWidth, kLoadingHeight) &&
              WriteTga(images + "\\bars.tga", BarsPicture(), 40, 40);
    for (int n = 0; n < kWaitingPictures; ++n)
        ok = ok && WriteTga(images + "\\waiting" + std::to_string(n) + ".tga", WaitingPicture(n),
                            kWaitingWidth, kWaitingHeight);
    if (!ok)
    {
        std::fprintf(stderr, "mksample: cannot write the loading screens below %s\n", images.c_str());
        return false;
    }
    const std::vector<std::uint32_t> pictures[2] = {CursorPicture(0xFFF8F8F8, 0xFF101010),
                                                    CursorPicture(0x6040A0FF, 0xC02060FF)};
    for (int i = 0; i < 2; ++i)
    {
        const std::string cursor = root + "\\" + kCursors[i][1];
        if (!WriteImageFile(cursor.c_str(), MakeImageLevels(pictures[i], 32, 32), false,
                            kImageFormatA8R8G8B8))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", cursor.c_str());
            return false;
        }
    }
    if (!AddRecords(root))
    {
        std::fprintf(stderr, "mksample: cannot add the image and cursor records to Data\\DB.dat\n");
        return false;
    }
    return WriteFonts(root);
}

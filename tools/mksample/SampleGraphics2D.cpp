// mksample's 2-D image: the 302 x 200 picture "Data\Images\sample2d.tga"
// (two 256 x 256 tiles, the second one cut at the right edge) and the
// record "SUF_SAMPLE" that points at it. The "small" and "big" fonts are
// written with the loading screen (SampleLoading.cpp), the land types with
// the ground (SampleTerrain.cpp).

#include "foundation/DataBase.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleTextures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t kImageWidth = 302, kImageHeight = 200;

std::string InRoot(const std::string& root, const char* path)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + path;
}

// Diagonal stripes over a frame one pixel wide: a wrong tile edge shows as
// a broken stripe or a missing frame line.
bool WriteImage(const std::string& path)
{
    std::vector<std::uint32_t> px(std::size_t(kImageWidth) * kImageHeight);
    for (std::uint32_t y = 0; y < kImageHeight; ++y)
        for (std::uint32_t x = 0; x < kImageWidth; ++x)
        {
            const bool frame = x == 0 || y == 0 || x == kImageWidth - 1 || y == kImageHeight - 1;
            const bool stripe = (x + y) / 16 % 2 == 0;
            px[std::size_t(y) * kImageWidth + x] = frame ? 0xFFFFFFFFu : stripe ? 0xFF3070D0u : 0xC0203040u;
        }
    return WriteTga(path, px, kImageWidth, kImageHeight);
}

bool AddRecords(const std::string& root)
{
    DataBase db;
    if (!db.OpenDatabase(InRoot(root, "Data\\DB.dat").c_str(), false, false)) return false;
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Изображения").c_str()) && db.Append("SUF_SAMPLE") &&
              db.SetField("Filename", "Data\\Images\\sample2d.tga") &&
              db.SetField("WIDTH", std::int32_t(kImageWidth)) &&
              db.SetField("HEIGHT", std::int32_t(kImageHeight)) && db.SetField("NOFILTER", std::int32_t(0)) &&
              db.SetField("NOFILTERALPHA", std::int32_t(0)) && db.Post();
    return db.CloseDatabase() && ok;
}
} // namespace

// Called after the database, the sample textures and models are written.
bool WriteSampleGraphics2D(const std::string& root)
{
    const std::string image = root + "\\Data\\Images\\sample2d.tga";
    if (!WriteImage(image))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", image.c_str());
        return false;
    }
    if (!AddRecords(root))
    {
        std::fprintf(stderr, "mksample: cannot add the image record to Data\\DB.dat\n");
        return false;
    }
    return true;
}

// Adapter 0's mode list: every mode the display reports, and the usual sizes
// that fit the display, whatever few modes it reports (a virtual X server,
// or the headless driver, reports one). The options dialog lists what this
// gives.
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace d3dtest
{

using namespace plat::d3d;

struct SSize
{
    std::uint32_t width, height;
    bool operator==(const SSize&) const = default;
};

// The X8R8G8B8 sizes of a list, in its order, each once.
std::vector<SSize> Sizes32(const std::vector<SDisplayMode>& modes)
{
    std::vector<SSize> out;
    for (const SDisplayMode& m : modes)
        if (m.Format == D3DFMT_X8R8G8B8 && (out.empty() || !(out.back() == SSize{m.Width, m.Height})))
            out.push_back({m.Width, m.Height});
    return out;
}

struct SModeCase
{
    const char* name;
    std::vector<SDisplayMode> reported;
    std::uint32_t width, height;
    std::vector<SSize> sizes;
};

const SModeCase kModeCases[] = {
    {"OneModeOfAVirtualServer",
     {{1280, 1024, 60, D3DFMT_X8R8G8B8}},
     1280,
     1024,
     {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720}, {1280, 800}, {1280, 960}, {1280, 1024}}},
    {"ASmallDisplay", {{1024, 768, 60, D3DFMT_X8R8G8B8}}, 1024, 768, {{640, 480}, {800, 600}, {1024, 768}}},
    // A size of the display's own that is no usual one stays, in its place.
    {"AnOddReportedSize",
     {{1000, 700, 75, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}},
     1024,
     768,
     {{640, 480}, {800, 600}, {1000, 700}, {1024, 768}}},
    {"NoDisplaySize", {{1024, 768, 60, D3DFMT_X8R8G8B8}}, 0, 0, {{1024, 768}}},
    // The headless driver's one mode has no size: it is no mode.
    {"AModeOfNoSize", {{0, 0, 0, D3DFMT_X8R8G8B8}}, 1024, 768, {{640, 480}, {800, 600}, {1024, 768}}},
};

class DisplayModes : public ::testing::TestWithParam<SModeCase>
{
};

TEST_P(DisplayModes, TheReportedModesAndTheUsualSizesThatFit)
{
    const SModeCase& c = GetParam();
    const std::vector<SDisplayMode> modes = ListDisplayModes(c.reported, c.width, c.height, 60);
    EXPECT_EQ(Sizes32(modes), c.sizes);
    // Every reported mode is there as the display gave it, and each size
    // added in both formats.
    for (const SDisplayMode& r : c.reported)
        EXPECT_TRUE(r.Width == 0 || std::any_of(modes.begin(), modes.end(),
                                                [&](const SDisplayMode& m)
                                                {
                                                    return m.Width == r.Width && m.Height == r.Height &&
                                                           m.RefreshRate == r.RefreshRate &&
                                                           m.Format == r.Format;
                                                }))
            << r.Width << "x" << r.Height << " at " << r.RefreshRate << " Hz is not listed";
    for (const SSize& s : c.sizes)
        if (std::none_of(c.reported.begin(), c.reported.end(),
                         [&](const SDisplayMode& r) { return r.Width == s.width && r.Height == s.height; }))
        {
            EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                    [&](const SDisplayMode& m) {
                                        return m.Width == s.width && m.Height == s.height &&
                                               m.Format == D3DFMT_R5G6B5;
                                    }))
                << s.width << "x" << s.height << " has no 16-bit mode";
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayModes, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The headless display driver reports one mode, its own size: the device
// still offers 800 x 600 (the smallest size the game takes) and nothing the
// display cannot hold.
TEST(DisplayModesOfTheDisplay, ASingleReportedModeStillOffersTheSmallerSizes)
{
    const plat::Rect desktop = plat::GetDesktopRect(); // starts the display driver
    ASSERT_GE(desktop.right, 800);
    ASSERT_GE(desktop.bottom, 600);
    Direct3D* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    std::vector<SDisplayMode> modes(d3d->GetAdapterModeCount(0));
    for (std::uint32_t i = 0; i < modes.size(); ++i)
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &modes[i]), D3D_OK);
    d3d->Release();
    const std::vector<SSize> sizes = Sizes32(modes);
    for (const SSize& want :
         {SSize{800, 600}, SSize{std::uint32_t(desktop.right), std::uint32_t(desktop.bottom)}})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), want), sizes.end())
            << want.width << "x" << want.height << " is not offered";
    for (const SSize& s : sizes)
        EXPECT_TRUE(s.width <= std::uint32_t(desktop.right) && s.height <= std::uint32_t(desktop.bottom))
            << s.width << "x" << s.height << " is larger than the display";
}

} // namespace d3dtest

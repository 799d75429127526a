// The graphics device `graph` over the Direct3D layer: device creation
// against capability profiles, filters, the fallback retry, projection,
// gamma ramps, the render-target stack, textures, frames and the shell's
// device-loss cycle.

#include "graphics/GraphicTestDevice.h"
#include "graphics/PngWriter.h"

#include "foundation/Application.h"
#include "foundation/ImageWriters.h"
#include "foundation/Settings.h"
#include "foundation/Texture.h"
#include "platform/d3d8/D3D8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace plat::d3d;
using gfxtest::CGraphicDeviceTest;
using gfxtest::CTempDir;
using gfxtest::WindowedParameters;
using plat::HResult;
using plat::Succeeded;

// A profile in front of the layer: refuses depth formats per device type,
// offers a reference device (answered by the layer's own), edits the caps,
// fails creation, and records what creation asked for.
class CProfile : public CDirect3DCalls
{
public:
    // Indexed by the numeric device type, so HAL and REF each have their own set. A listed format
    // is refused only when asked for as a depth-stencil.
    std::set<Format> refusedDepth[3];
    // When set, a REF request is answered by the layer's HAL (see Map), so a reference device can
    // exist where the layer has none.
    bool refAvailable = false;
    // Makes GetDeviceCaps fail for HAL before the layer is asked.
    bool halWithoutCaps = false;
    // When not D3DFMT_UNKNOWN, this replaces the format the layer reports for the desktop mode.
    Format desktopFormat = D3DFMT_UNKNOWN;
    // Runs on each successful caps answer after DeviceType is set, to clear or add capability
    // bits.
    std::function<void(SCaps&)> editCaps;
    // Asked on every creation with the type and present parameters; true makes creation fail with
    // D3DERR_NOTAVAILABLE without reaching the layer.
    std::function<bool(std::uint32_t type, const SPresentParameters&)> createFails;

    // One entry per CreateDevice call, failed or not, in call order.
    std::vector<std::string> created;
    // The flags and present parameters of the most recent creation attempt.
    std::uint32_t behaviour = 0;
    SPresentParameters params{};

    HResult GetAdapterDisplayMode(Direct3D& d3d, std::uint32_t adapter, SDisplayMode* mode) override
    {
        const HResult hr = d3d.GetAdapterDisplayMode(adapter, mode);
        if (desktopFormat != D3DFMT_UNKNOWN) mode->Format = desktopFormat;
        return hr;
    }
    HResult CheckDeviceFormat(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type, Format adapterFormat,
                              std::uint32_t usage, std::uint32_t resourceType, Format format) override
    {
        // Only depth-stencil usage is filtered; every other query goes to the layer with the
        // device type mapped.
        if ((usage & D3DUSAGE_DEPTHSTENCIL) && refusedDepth[type].count(format)) return D3DERR_NOTAVAILABLE;
        return d3d.CheckDeviceFormat(adapter, Map(type), adapterFormat, usage, resourceType, format);
    }
    HResult CheckDepthStencilMatch(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                   Format adapterFormat, Format targetFormat, Format depthFormat) override
    {
        return d3d.CheckDepthStencilMatch(adapter, Map(type), adapterFormat, targetFormat, depthFormat);
    }
    HResult CheckDeviceType(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type, Format displayFormat,
                            Format backFormat, bool windowed) override
    {
        return d3d.CheckDeviceType(adapter, Map(type), displayFormat, backFormat, windowed);
    }
    HResult GetDeviceCaps(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type, SCaps* caps) override
    {
        // This check comes before the layer, so HAL is refused even though the layer has HAL caps.
        if (type == D3DDEVTYPE_HAL && halWithoutCaps) return D3DERR_NOTAVAILABLE;
        const HResult hr = d3d.GetDeviceCaps(adapter, Map(type), caps);
        if (Succeeded(hr))
        {
            // The answer may come from the HAL when REF is mapped, so DeviceType is rewritten to
            // the type asked for and the graph sees a REF device.
            caps->DeviceType = type;
            if (editCaps) editCaps(*caps);
        }
        return hr;
    }
    HResult CreateDevice(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type, plat::Window* window,
                         std::uint32_t behaviourFlags, SPresentParameters* pp, Device** device) override
    {
        // Recorded before the failure hook, so a refused attempt still appears in the list.
        created.push_back(type == D3DDEVTYPE_HAL ? "HAL" : "REF");
        behaviour = behaviourFlags;
        params = *pp;
        if (createFails && createFails(type, *pp)) return D3DERR_NOTAVAILABLE;
        return d3d.CreateDevice(adapter, Map(type), window, behaviourFlags, pp, device);
    }

private:
    std::uint32_t Map(std::uint32_t type) const
    {
        // Only REF is rewritten, and only when refAvailable is set.
        return type == D3DDEVTYPE_REF && refAvailable ? D3DDEVTYPE_HAL : type;
    }
};

// All the depth formats the tests refuse together; refusing them all for HAL leaves that device
// type with no depth buffer.
const std::set<Format> kAllDepth = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

struct SProfileCase
{
    const char* name;
    std::function<void(CProfile&)> setUp;
    bool created;
    // Expected contents of CProfile::created, in order.
    std::vector<std::string> attempts;
    bool hal;
    bool stencil;
    Format depth;
    // Expected creation flags apart from D3DCREATE_MULTITHREADED, which the test expects on top of
    // them.
    std::uint32_t behaviour;
};

class CapsProfiles : public CGraphicDeviceTest, public ::testing::WithParamInterface<SProfileCase>
{
};

TEST_P(CapsProfiles, DecideTheDeviceTypeDepthFormatAndBehaviour)
{
    const SProfileCase& c = GetParam();
    CTempDir dir("caps");
    CProfile profile;
    // The case edits the profile before the graph receives it, so the first queries already see
    // the changes.
    c.setUp(profile);
    graph.SetDirect3DCalls(&profile);
    EXPECT_EQ(OpenDevice(), c.created);
    EXPECT_EQ(profile.created, c.attempts);
    if (!c.created)
    {
        // A failed open leaves no device and writes something to the error log.
        EXPECT_EQ(graph.m_lpDevice, nullptr);
        EXPECT_FALSE(dir.ErrorLog().empty());
        return;
    }
    EXPECT_EQ(graph.m_bHAL, c.hal ? 1 : 0);
    // Hardware transform and lighting is on only for a HAL device created without software vertex
    // processing.
    EXPECT_EQ(graph.m_bHardwareTnL,
              c.hal && (c.behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) == 0 ? 1 : 0);
    EXPECT_EQ(graph.m_bStencil, c.stencil ? 1 : 0);
    EXPECT_EQ(graph.m_DepthFormat, c.depth);
    // The chosen depth format must match what was asked for in the present parameters and what the
    // created depth buffer reports.
    EXPECT_EQ(profile.params.AutoDepthStencilFormat, c.depth);
    EXPECT_EQ(profile.behaviour, c.behaviour | D3DCREATE_MULTITHREADED);
    SSurfaceDesc desc{};
    ASSERT_NE(graph.m_lpDepthBuffer, nullptr);
    graph.m_lpDepthBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Format, c.depth);
}

INSTANTIATE_TEST_SUITE_P(
    Graphic, CapsProfiles,
    ::testing::Values(
        SProfileCase{"LayerAsItIs",
                     [](CProfile&) {},
                     true,
                     {"HAL"},
                     true,
                     true,
                     D3DFMT_D24S8,
                     D3DCREATE_MIXED_VERTEXPROCESSING},
        SProfileCase{"NoStencilFormats",
                     [](CProfile& p) {
                         // With both stencil formats refused, the graph drops stencil and takes
                         // D24X8 ahead of D32, even though D32 is not refused.
                         p.refusedDepth[D3DDEVTYPE_HAL] = {D3DFMT_D24S8, D3DFMT_D24X4S4};
                     },
                     true,
                     {"HAL"},
                     true,
                     false,
                     D3DFMT_D24X8,
                     D3DCREATE_MIXED_VERTEXPROCESSING},
        SProfileCase{
            "OnlyD16",
            [](CProfile& p) {
                // Only D16 is left, and it is taken.
                p.refusedDepth[D3DDEVTYPE_HAL] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D24X8};
            },
            true,
            {"HAL"},
            true,
            false,
            D3DFMT_D16,
            D3DCREATE_MIXED_VERTEXPROCESSING},
        SProfileCase{"HalWithoutDepthFallsToRef",
                     [](CProfile& p)
                     {
                         // HAL has no depth format, so the graph turns to REF without trying a HAL
                         // device. The REF device is the layer's HAL behind Map.
                         p.refAvailable = true;
                         p.refusedDepth[D3DDEVTYPE_HAL] = kAllDepth;
                     },
                     true,
                     {"REF"},
                     false,
                     true,
                     D3DFMT_D24S8,
                     D3DCREATE_MIXED_VERTEXPROCESSING},
        SProfileCase{"HalWithoutCapsFallsToRef",
                     [](CProfile& p)
                     {
                         // The HAL caps query fails, which leads to REF in the same way.
                         p.refAvailable = true;
                         p.halWithoutCaps = true;
                     },
                     true,
                     {"REF"},
                     false,
                     true,
                     D3DFMT_D24S8,
                     D3DCREATE_MIXED_VERTEXPROCESSING},
        SProfileCase{"FailedHalCreateDoesNotTryRef",
                     [](CProfile& p)
                     {
                         // A failing HAL creation is final: REF is available but is not tried, and
                         // no device results.
                         p.refAvailable = true;
                         p.createFails = [](std::uint32_t type, const SPresentParameters&)
                         { return type == D3DDEVTYPE_HAL; };
                     },
                     false,
                     {"HAL"},
                     false,
                     false,
                     D3DFMT_UNKNOWN,
                     0},
        SProfileCase{"NoDepthAnywhere",
                     [](CProfile& p) { p.refusedDepth[D3DDEVTYPE_HAL] = kAllDepth; },
                     false,
                     {},
                     false,
                     false,
                     D3DFMT_UNKNOWN,
                     0},
        SProfileCase{"NoHardwareTransform",
                     [](CProfile& p)
                     { p.editCaps = [](SCaps& c) { c.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT; }; },
                     true,
                     {"HAL"},
                     true,
                     true,
                     D3DFMT_D24S8,
                     D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        SProfileCase{"PureDevice",
                     [](CProfile& p) { p.editCaps = [](SCaps& c) { c.DevCaps |= D3DDEVCAPS_PUREDEVICE; }; },
                     true,
                     {"HAL"},
                     true,
                     true,
                     D3DFMT_D24S8,
                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CGraphicDeviceTest, CapabilityFlagsFollowTheCaps)
{
    CProfile profile;
    profile.editCaps = [](SCaps& c)
    {
        // Blend stages follow the smaller count: 8 stages but 2 simultaneous textures gives 2.
        c.MaxSimultaneousTextures = 2;
        c.MaxTextureBlendStages = 8;
        // With this pixel-shader version the graph reports no pixel shaders, while vertex shaders
        // stay on from the layer's caps.
        c.PixelShaderVersion = 0xFFFF0000u;
        // A maximum point size of 1 gives no point sprites.
        c.MaxPointSize = 1.0f;
        c.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP;
        c.RasterCaps &= ~D3DPRASTERCAPS_FOGTABLE;
    };
    graph.SetDirect3DCalls(&profile);
    ASSERT_TRUE(OpenDevice());
    EXPECT_EQ(graph.m_nBlendStages, 2);
    EXPECT_EQ(graph.m_nSimultaneousTextures, 2);
    EXPECT_EQ(graph.m_bPixelShaders, 0);
    EXPECT_EQ(graph.m_bVertexShaders, 1);
    EXPECT_EQ(graph.m_bPointSprites, 0);
    EXPECT_EQ(graph.m_bBumpMapping, 0);
    EXPECT_EQ(graph.m_bTableFog, 0);
    // Flags not edited here, DXT5 and windowed rendering, come from the layer.
    EXPECT_EQ(graph.m_bDXT5, 1);
    EXPECT_EQ(graph.m_bCanRenderWindowed, 1);
    // A window never owns the display's gamma.
    EXPECT_EQ(graph.m_bFullScreenGamma, 0);
}

TEST_F(CGraphicDeviceTest, WindowedDeviceTakesTheDesktopFormatAndTheClientRectangle)
{
    CProfile profile;
    // The desktop reports an alpha format; the windowed device takes the same layout without
    // alpha.
    profile.desktopFormat = D3DFMT_A8R8G8B8;
    graph.SetDirect3DCalls(&profile);
    ASSERT_TRUE(OpenDevice(200, 150, WindowedParameters()));
    EXPECT_EQ(graph.m_nScreenWidth, 200);
    EXPECT_EQ(graph.m_nScreenHeight, 150);
    EXPECT_EQ(graph.m_DisplayFormat, D3DFMT_X8R8G8B8);
    // A windowed device leaves the back-buffer size at zero, so it comes from the window's client
    // rectangle, 200 by 150.
    EXPECT_EQ(profile.params.BackBufferWidth, 0u);
    EXPECT_EQ(profile.params.BackBufferFormat, D3DFMT_X8R8G8B8);
    // Windowed presentation passes no full-screen interval, as Direct3D 8 requires of windowed
    // devices.
    EXPECT_EQ(profile.params.FullScreen_PresentationInterval, 0u);
    SSurfaceDesc desc{};
    graph.m_lpBackBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 200u);
    EXPECT_EQ(desc.Height, 150u);
    // Right after creation, the current target and depth pair are the device's own buffers.
    EXPECT_EQ(graph.m_lpCurrentTarget, graph.m_lpBackBuffer);
    EXPECT_EQ(graph.m_lpCurrentDepth, graph.m_lpDepthBuffer);
}

struct SFilterCase
{
    const char* name;
    int mode;
    // Filter capability bits cleared from the layer's caps before the graph reads them.
    std::uint32_t removedCaps;
    std::uint32_t mag, min, mip;
};

class FilterChoice : public CGraphicDeviceTest, public ::testing::WithParamInterface<SFilterCase>
{
};

TEST_P(FilterChoice, SetsStagesZeroToThree)
{
    const SFilterCase& c = GetParam();
    CProfile profile;
    // Captures the case by reference; the hook runs only inside OpenDevice below, while c is
    // alive.
    profile.editCaps = [&](SCaps& caps)
    {
        caps.TextureFilterCaps &= ~c.removedCaps;
        // Anisotropy is limited to 8 so that mode 2's request can be seen clamped.
        caps.MaxAnisotropy = 8;
    };
    graph.SetDirect3DCalls(&profile);
    ASSERT_TRUE(OpenDevice(64, 48, WindowedParameters(c.mode, 12)));
    for (std::uint32_t stage = 0; stage < 4; ++stage)
    {
        std::uint32_t mag = 0, min = 0, mip = 0, anisotropy = 0;
        // Each of stages 0 to 3 must hold the same filters.
        graph.m_lpDevice->GetTextureStageState(stage, D3DTSS_MAGFILTER, &mag);
        graph.m_lpDevice->GetTextureStageState(stage, D3DTSS_MINFILTER, &min);
        graph.m_lpDevice->GetTextureStageState(stage, D3DTSS_MIPFILTER, &mip);
        graph.m_lpDevice->GetTextureStageState(stage, D3DTSS_MAXANISOTROPY, &anisotropy);
        EXPECT_EQ(mag, c.mag) << "stage " << stage;
        EXPECT_EQ(min, c.min) << "stage " << stage;
        EXPECT_EQ(mip, c.mip) << "stage " << stage;
        // Mode 2 asks for 12; the caps allow 8.
        if (c.mode == 2)
        {
            EXPECT_EQ(anisotropy, 8u);
        }
    }
}

// Both anisotropic caps, removed together to turn anisotropy off entirely.
constexpr std::uint32_t kAnisotropic = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;

// Mode 0 is linear with point mips, and mode 1 uses linear mips too. Mode 2 uses anisotropic min
// and mag where the caps allow each one, and a missing anisotropic cap falls back to linear for
// that filter alone.
INSTANTIATE_TEST_SUITE_P(
    Graphic, FilterChoice,
    ::testing::Values(SFilterCase{"Mode0", 0, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
                      SFilterCase{"Mode1", 1, 0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
                      SFilterCase{"Mode2", 2, 0, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
                      SFilterCase{"Mode2WithoutAnisotropy", 2, kAnisotropic, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
                                  D3DTEXF_LINEAR},
                      SFilterCase{"Mode2MinOnly", 2, D3DPTFILTERCAPS_MAGFANISOTROPIC, D3DTEXF_LINEAR,
                                  D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayParameters, ComeFromTheSettingsAndTheFallbackIsSafe)
{
    SEngineSettings s;
    s.ScreenWidth = 1280;
    s.ScreenHeight = 1024;
    s.ScreenBPS = 16;
    s.ScreenRefresh = 75;
    s.Interval = 3;
    s.Windowed = 0;
    s.Antializing = 4;
    s.Filtering = 2;
    s.Anosotropy = 8;
    s.ForceScreenShots = 1;
    const SDisplayParameters p = MakeDisplayParameters(s);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(p.height, 1024);
    EXPECT_EQ(p.bitsPerPixel, 16);
    // 16 bits per pixel selects R5G6B5.
    EXPECT_EQ(p.format, D3DFMT_R5G6B5);
    EXPECT_EQ(p.refreshRate, 75u);
    // An Interval of 3 turns the interval flag on and maps to presentation interval 4, the value
    // of Direct3D 8's D3DPRESENT_INTERVAL_THREE.
    EXPECT_EQ(p.intervalFlag, 1u);
    EXPECT_EQ(p.presentationInterval, 4u);
    // Antializing 4 asks for four samples, and ForceScreenShots makes the back buffer lockable.
    EXPECT_EQ(p.multiSampleType, 4u);
    EXPECT_EQ(p.filterMode, 2);
    EXPECT_EQ(p.lockableBackBuffer, 1u);

    // The fallback is 800 by 600 at 32 bits, with default refresh, no interval flag, no
    // multisampling, filter mode 1 and no lockable back buffer; anisotropy still comes from the
    // settings.
    const SDisplayParameters f = MakeFallbackDisplayParameters(p, s);
    EXPECT_EQ(f.width, 800);
    EXPECT_EQ(f.height, 600);
    EXPECT_EQ(f.bitsPerPixel, 32);
    EXPECT_EQ(f.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(f.refreshRate, 0u);
    EXPECT_EQ(f.intervalFlag, 0u);
    EXPECT_EQ(f.multiSampleType, 0u);
    EXPECT_EQ(f.filterMode, 1);
    EXPECT_EQ(f.maxAnisotropy, 8);
    EXPECT_EQ(f.presentationInterval, 4u); // left as it was
    EXPECT_EQ(f.lockableBackBuffer, 0u);
}

class DeviceStartUp : public CGraphicDeviceTest
{
};

TEST_F(DeviceStartUp, RetriesOnceWithTheFallbackForm)
{
    CTempDir dir("startup");
    SEngineSettings s;
    s.Windowed = 1;
    s.Filtering = 2;
    s.ForceScreenShots = 1;
    s.Gamma = 5;
    s.ForceLinearFog = 1;
    CProfile profile;
    // The first form asks for a lockable back buffer, which this profile refuses.
    profile.createFails = [](std::uint32_t, const SPresentParameters& pp)
    { return (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0; };
    graph.SetDirect3DCalls(&profile);
    m_pWindow = gfxtest::HiddenWindow(64, 48);
    // The first creation fails on the lockable flag and the retry with the fallback parameters
    // succeeds, so there are two HAL attempts.
    ASSERT_TRUE(InitGraphicDevice(m_pWindow, s));
    EXPECT_EQ(profile.created, (std::vector<std::string>{"HAL", "HAL"}));
    // The fallback's filter mode 1 is in force, ForceLinearFog turns table fog off, and the
    // working ramp is built from Gamma 5.
    EXPECT_EQ(graph.m_nFilterMode, 1);
    EXPECT_EQ(graph.m_bTableFog, 0);
    SGammaRamp expected;
    Graphic::BuildGammaRamp(expected, 5);
    EXPECT_EQ(std::memcmp(&graph.m_GammaRamp, &expected, sizeof(expected)), 0);

    graph.Release();
    profile.created.clear();
    // When every creation fails, start-up gives up after the same two attempts: there is one retry
    // and no more.
    profile.createFails = [](std::uint32_t, const SPresentParameters&) { return true; };
    EXPECT_FALSE(InitGraphicDevice(m_pWindow, s));
    EXPECT_EQ(profile.created, (std::vector<std::string>{"HAL", "HAL"}));
}

// The "Antializing" setting through start-up on the real layer: the back
// buffer is multisampled as the setting asks, with as many samples as the
// driver gives when the setting asks for more, and a Reset (a lost device, a
// new display size) keeps it so.
TEST_F(DeviceStartUp, TheMultisampleSettingReachesTheBackBuffer)
{
    CTempDir dir("multisample");
    m_pWindow = gfxtest::HiddenWindow(64, 48);
    // The real layer is asked directly which sample counts its HAL gives for a windowed X8R8G8B8
    // buffer.
    Direct3D* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    for (int type : {0, 4, 16})
    {
        SCOPED_TRACE(type);
        const bool given = Succeeded(
            d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, std::uint32_t(type)));
        // A count the driver refuses is expected to fall back to no multisampling.
        const std::uint32_t expected = given ? std::uint32_t(type) : 0;
        SEngineSettings s;
        s.Windowed = 1;
        s.Antializing = type;
        ASSERT_TRUE(InitGraphicDevice(m_pWindow, s));
        for (const char* stage : {"created", "reset"})
        {
            SCOPED_TRACE(stage);
            EXPECT_EQ(graph.m_PresentParameters.MultiSampleType, expected);
            Surface* back = nullptr;
            ASSERT_EQ(graph.m_lpDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
            SSurfaceDesc desc{};
            back->GetDesc(&desc);
            back->Release();
            // Up to 4 samples the back buffer must match exactly. For 16, a driver that
            // multisamples may report fewer, but at least 4.
            if (type <= 4)
                EXPECT_EQ(desc.MultiSampleType, expected);
            else // the driver's most (4 or more where it multisamples)
                EXPECT_TRUE(desc.MultiSampleType == expected ||
                            (given && desc.MultiSampleType >= 4 && desc.MultiSampleType < expected))
                    << desc.MultiSampleType;
            if (stage[0] == 'c')
            {
                // The graph's buffer references are released and set to null before Reset; the
                // second pass then checks the back buffer of the reset device.
                graph.m_lpBackBuffer->Release();
                graph.m_lpBackBuffer = nullptr;
                graph.m_lpDepthBuffer->Release();
                graph.m_lpDepthBuffer = nullptr;
                ASSERT_TRUE(Succeeded(graph.Reset()));
            }
        }
        // Each sample count starts from a fresh device.
        graph.Release();
    }
    EXPECT_TRUE(Succeeded(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 4)))
        << "every driver of OpenGL 3.3 gives 4 samples";
    d3d->Release();
}

TEST(GammaRamp, FollowsTheExponentTable)
{
    SGammaRamp ramp;
    // Gamma 0 is the identity: entry i is 257 times i, so entry 255 is 65535.
    Graphic::BuildGammaRamp(ramp, 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ramp.red[i], 257 * i) << i;
    struct SCase
    {
        int gamma;
        int entries[5]; // at 1, 64, 128, 254, 255
    };
    // Positive gamma raises the middle entries and negative gamma lowers them; entry 255 stays
    // 65535 in each case.
    const SCase cases[] = {{5, {1302, 24657, 40254, 65353, 65535}},
                           {-5, {1, 4128, 16512, 65022, 65535}},
                           {10, {4103, 32831, 46431, 65406, 65535}}};
    const int at[5] = {1, 64, 128, 254, 255};
    for (const SCase& c : cases)
    {
        Graphic::BuildGammaRamp(ramp, c.gamma);
        EXPECT_EQ(ramp.red[0], 0);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_EQ(ramp.red[at[k]], c.entries[k]) << "gamma " << c.gamma << " entry " << at[k];
            EXPECT_EQ(ramp.green[at[k]], ramp.red[at[k]]);
            EXPECT_EQ(ramp.blue[at[k]], ramp.red[at[k]]);
        }
    }

    Graphic::BuildGammaRamp(ramp, 0);
    Graphic g;
    // The factor is clamped to at least 0.05: entry 255 becomes 65535 times 0.05, truncated to
    // 3276.
    g.ScaleGammaRamp(ramp, 0.01f); // below 0.05: 0.05
    EXPECT_EQ(g.m_GammaRamp.red[255], std::uint16_t(65535 * 0.05));
    // Factor 2 doubles each entry up to 65535: entry 128 would be 65792 and is capped, and entry
    // 64 becomes 32896.
    g.ScaleGammaRamp(ramp, 2.0f); // capped
    EXPECT_EQ(g.m_GammaRamp.red[128], 65535);
    EXPECT_EQ(g.m_GammaRamp.red[64], 2 * 257 * 64);
    // Blends the identity halfway toward full: entry 0 becomes 65535 times 0.5, truncated to
    // 32767, and entry 255 stays 65535.
    g.BlendGammaRamp(ramp, 0.5f);
    EXPECT_EQ(g.m_GammaRamp.red[0], 32767);
    EXPECT_EQ(g.m_GammaRamp.red[255], 65535);
    const float factors[3] = {0.5f, 1.0f, 3.0f};
    SGammaRamp multiplied;
    // Each channel has its own factor. At entry 128, red halves to 16448, green stays 32896, and
    // blue would triple and is capped at 65535.
    Graphic::MultiplyGammaRamp(multiplied, ramp, factors);
    EXPECT_EQ(multiplied.red[128], 257 * 128 / 2);
    EXPECT_EQ(multiplied.green[128], 257 * 128);
    EXPECT_EQ(multiplied.blue[128], 65535);
}

TEST_F(CGraphicDeviceTest, FullScreenDeviceTakesTheWorkingGammaRamp)
{
    SDisplayParameters params = WindowedParameters();
    params.windowed = 0;
    params.width = 64;
    params.height = 48;
    ASSERT_TRUE(OpenDevice(64, 48, params));
    ASSERT_EQ(graph.m_bFullScreenGamma, 1);
    EXPECT_EQ(graph.m_nScreenWidth, 64);
    // Full-screen presentation here does not wait for vertical sync.
    EXPECT_EQ(graph.m_PresentParameters.FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    // The device's own ramp was saved; the working ramp goes to the device.
    SGammaRamp identity;
    Graphic::BuildGammaRamp(identity, 0);
    // The saved ramp is the identity the device held at creation.
    EXPECT_EQ(std::memcmp(&graph.m_SavedGammaRamp, &identity, sizeof(identity)), 0);
    Graphic::BuildGammaRamp(graph.m_GammaRamp, 10);
    // ApplyGammaRamp hands the working ramp to the device, and reading it back gives the same
    // bytes.
    graph.ApplyGammaRamp();
    SGammaRamp onDevice;
    graph.m_lpDevice->GetGammaRamp(&onDevice);
    EXPECT_EQ(std::memcmp(&onDevice, &graph.m_GammaRamp, sizeof(onDevice)), 0);
}

// The ramp in the presented picture, in a window as in full screen: each
// channel of the front buffer read back goes through the working ramp, so
// +10 shows brighter than 0 and -10 darker. The window's pictures at -10, 0
// and +10 go side by side into "gamma_window.png".
class GammaOnScreen : public CGraphicDeviceTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(GammaOnScreen, PresentedPixelsGoThroughTheRamp)
{
    const bool windowed = GetParam();
    constexpr int kWidth = 128, kHeight = 48, kBands = 8;
    SDisplayParameters params = WindowedParameters();
    params.windowed = windowed ? 1 : 0;
    params.width = kWidth;
    params.height = kHeight;
    ASSERT_TRUE(OpenDevice(kWidth, kHeight, params));
    ASSERT_EQ(graph.m_nScreenWidth, kWidth);

    // Bands of grey from dark to light, a coloured strip below them.
    const auto level = [](int band) { return std::uint32_t(0x10 + band * 0x20); };
    // Three pictures side by side, one per gamma, each kWidth wide.
    std::vector<std::uint32_t> side(std::size_t(3 * kWidth) * kHeight);
    double mean[3] = {};
    const int gammas[3] = {-10, 0, 10};
    for (int g = 0; g < 3; ++g)
    {
        SCOPED_TRACE(gammas[g]);
        Graphic::BuildGammaRamp(graph.m_GammaRamp, gammas[g]);
        graph.ApplyGammaRamp();
        // The whole target first gets the strip colour; the bands then cover all but the bottom 8
        // rows.
        graph.Clear(D3DCLEAR_TARGET, 0xFF40C010);
        for (int band = 0; band < kBands; ++band)
        {
            // Band b covers columns b*16 to b*16+15 of the 128 columns, and rows 0 to 39.
            const SRect rect{band * kWidth / kBands, 0, (band + 1) * kWidth / kBands, kHeight - 8};
            const std::uint32_t v = level(band);
            ASSERT_EQ(graph.m_lpDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF000000u | v << 16 | v << 8 | v,
                                              1.0f, 0),
                      D3D_OK);
        }
        graph.Present();
        const std::vector<std::uint32_t> px = gfxtest::ReadFrontBuffer();
        ASSERT_EQ(px.size(), std::size_t(kWidth) * kHeight);

        SGammaRamp shown;
        Graphic::BuildGammaRamp(shown, gammas[g]);
        // Converts a 16-bit ramp entry to an 8-bit channel by rounding: 32896 gives 128.
        const auto expected = [](std::uint16_t entry) { return int(std::lround(entry * 255.0 / 65535.0)); };
        for (int band = 0; band < kBands; ++band)
        {
            // Row 10, four pixels into each band, away from the band edges.
            const std::uint32_t pixel =
                px[std::size_t(10) * kWidth + std::size_t(band * kWidth / kBands + 4)];
            // Grey bands have equal channels, so blue alone is checked against the ramp at that
            // band's level, within one step.
            EXPECT_NEAR(int(pixel & 0xFF), expected(shown.blue[level(band)]), 1)
                << band << std::hex << " " << pixel;
        }
        // Row 45 lies in the strip below the bands, which kept the clear colour: red 0x40, green
        // 0xC0, blue 0x10.
        const std::uint32_t strip = px[std::size_t(kHeight - 3) * kWidth + 20];
        EXPECT_NEAR(int((strip >> 16) & 0xFF), expected(shown.red[0x40]), 1) << std::hex << strip;
        EXPECT_NEAR(int((strip >> 8) & 0xFF), expected(shown.green[0xC0]), 1) << std::hex << strip;
        EXPECT_NEAR(int(strip & 0xFF), expected(shown.blue[0x10]), 1) << std::hex << strip;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::uint32_t p = px[std::size_t(y) * kWidth + std::size_t(x)];
                // Sums the three channels; the division below turns the sum into a mean between 0
                // and 1.
                mean[g] += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
                // Picture g fills the columns from g*kWidth onward in the combined image.
                side[std::size_t(y) * 3 * kWidth + std::size_t(g * kWidth + x)] = p;
            }
        mean[g] /= 3.0 * kWidth * kHeight * 255.0;
    }
    // Each gamma step must change the mean by more than 0.05.
    EXPECT_LT(mean[0] + 0.05, mean[1]) << "-10 darker than 0";
    EXPECT_LT(mean[1] + 0.05, mean[2]) << "+10 brighter than 0";
    if (windowed)
        gfxtest::WritePng((gfxtest::PictureDirectory() / "gamma_window.png").c_str(), side, 3 * kWidth,
                          kHeight);
}

INSTANTIATE_TEST_SUITE_P(Devices, GammaOnScreen, ::testing::Bool(),
                         [](const auto& info)
                         { return std::string(info.param ? "Windowed" : "FullScreen"); });

class GraphicDevice : public CGraphicDeviceTest
{
protected:
    void SetUp() override { ASSERT_TRUE(OpenDevice(64, 48)); }
};

TEST_F(GraphicDevice, ProjectionIsBuiltAndKept)
{
    // Far 1000, near 1, and fields of 90 and 60 degrees. So m[0][0] is cot 45 = 1, m[1][1] is cot
    // 30 = sqrt 3, m[2][2] is far/(far-near) = 1000/999, and m[3][2] is -near*far/(far-near).
    graph.SetProjection(1000.0f, 1.0f, 90.0f, 60.0f, true);
    SMatrix m{};
    graph.m_lpDevice->GetTransform(D3DTS_PROJECTION, &m);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1][1], std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(m.m[2][2], 1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(m.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(m.m[3][3], 0.0f);

    // After this call with false and ApplyProjection, the device's horizontal scale is still the 1
    // of the first projection.
    graph.SetProjection(10.0f, 0.5f, 60.0f, 45.0f, false);
    graph.ApplyProjection();
    graph.m_lpDevice->GetTransform(D3DTS_PROJECTION, &m);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
}

TEST_F(GraphicDevice, RenderTargetStackNeverSplitsAPair)
{
    CTempDir dir("rtstack");
    Surface* target = nullptr;
    Surface* depth = nullptr;
    ASSERT_EQ(graph.m_lpDevice->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, 0, true, &target), D3D_OK);
    ASSERT_EQ(graph.m_lpDevice->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, 0, &depth), D3D_OK);

    auto current = []
    {
        Surface* s = nullptr;
        graph.m_lpDevice->GetRenderTarget(&s);
        // GetRenderTarget adds a reference, which is dropped at once; only the pointer is
        // compared.
        s->Release();
        return s;
    };
    // Ten pushes alternate the extra pair with the device's buffers. Each push stores a target and
    // a depth, so the count is 20, and the last, odd push leaves the back buffer current.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(graph.PushRenderTarget(i % 2 ? graph.m_lpBackBuffer : target,
                                           i % 2 ? graph.m_lpDepthBuffer : depth));
    EXPECT_EQ(graph.m_nRenderTargetCount, 20);
    EXPECT_EQ(current(), graph.m_lpBackBuffer);
    // The eleventh push is refused and changes nothing.
    EXPECT_FALSE(graph.PushRenderTarget(target, depth));
    EXPECT_EQ(current(), graph.m_lpBackBuffer);
    EXPECT_EQ(graph.m_lpCurrentTarget, graph.m_lpBackBuffer);
    EXPECT_NE(dir.ErrorLog().find("render-target stack is full"), std::string::npos);

    // One pop restores the pair from the ninth push, which is the extra target and depth.
    graph.PopRenderTarget();
    EXPECT_EQ(current(), target);
    EXPECT_EQ(graph.m_lpCurrentDepth, depth);
    for (int i = 0; i < 9; ++i)
        graph.PopRenderTarget();
    EXPECT_EQ(graph.m_nRenderTargetCount, 0);
    EXPECT_EQ(current(), graph.m_lpBackBuffer);
    EXPECT_EQ(graph.m_lpCurrentDepth, graph.m_lpDepthBuffer);
    // Popping an empty stack keeps the current pair.
    graph.PopRenderTarget();
    EXPECT_EQ(current(), graph.m_lpBackBuffer);

    // The test releases its own references to the extra surfaces.
    target->Release();
    depth->Release();
}

TEST_F(GraphicDevice, PresentCountsFramesAndClearsTheDrawCounters)
{
    // Counters are set by hand so that Present can be seen clearing them.
    graph.m_nDrawCounters[0] = 5;
    graph.m_nDrawCounters[2] = 7;
    graph.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF112233);
    // Present returns the frame count, starting at 1.
    EXPECT_EQ(graph.Present(), 1u);
    EXPECT_EQ(graph.Present(), 2u);
    EXPECT_EQ(graph.m_nDrawCounters[0], 0u);
    EXPECT_EQ(graph.m_nDrawCounters[2], 0u);
    EXPECT_FALSE(graph.GetAdapterIdentifiers().empty());
    EXPECT_FALSE(graph.GetDisplayModes(0).empty());
    // Adapter 5 gives no display modes here.
    EXPECT_TRUE(graph.GetDisplayModes(5).empty());
}

TEST_F(GraphicDevice, TexturesAreCreatedEstimatedAndBoundOnce)
{
    CTempDir dir("texture");
    CTexture texture;
    texture.CreateTexture(64, 32, 3, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0);
    ASSERT_NE(texture.m_lpTexture, nullptr);
    // 1024 per level plus each level's pixels at 4 bytes: 3072 + 64*32*4 + 32*16*4 + 16*8*4 = 3072
    // + 8192 + 2048 + 512 = 13824.
    EXPECT_EQ(texture.m_nMemory, 3u * 1024 + 64 * 32 * 4 + 32 * 16 * 4 + 16 * 8 * 4);
    // Bytes per pixel follow the format: 1 for A8 gives 256, and 2 for R5G6B5 gives 512.
    EXPECT_EQ(CTexture::EstimateMemory(16, 16, 1, D3DFMT_A8), 1024u + 256);
    EXPECT_EQ(CTexture::EstimateMemory(16, 16, 1, D3DFMT_R5G6B5), 1024u + 512);

    // Binding twice sets the texture once: the second call does not undo
    // a change made behind the cache's back.
    texture.SetToStage(0);
    Texture* bound = nullptr;
    graph.m_lpDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture.m_lpTexture);
    bound->Release();
    // SetTexture on the device leaves g_TextureStageCache naming this texture for stage 0, so the
    // next SetToStage makes no device call.
    graph.m_lpDevice->SetTexture(0, nullptr);
    texture.SetToStage(0);
    graph.m_lpDevice->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);

    // Dynamic usage is dropped when the device has no dynamic textures.
    graph.m_bDynamicTextures = 0;
    CTexture dynamic;
    dynamic.CreateTexture(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC);
    EXPECT_EQ(dynamic.m_bDynamic, 0u);
    EXPECT_EQ(dynamic.m_lpTexture->GetUsage() & D3DUSAGE_DYNAMIC, 0u);
    graph.m_bDynamicTextures = 1;

    // A texture that cannot be made stays empty and is never bound.
    CTexture failed;
    // A zero size fails creation and is logged; binding the result then leaves stage 1's cache
    // entry empty.
    failed.CreateTexture(0, 0, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0);
    EXPECT_EQ(failed.m_lpTexture, nullptr);
    EXPECT_NE(dir.ErrorLog().find("Graphic::CreateTexture fails"), std::string::npos);
    failed.SetToStage(1);
    EXPECT_EQ(g_TextureStageCache[1], nullptr);

    // A destroyed texture leaves the stage cache.
    {
        CTexture temporary;
        temporary.CreateTexture(8, 8, 1, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0);
        temporary.SetToStage(2);
        // The cache holds the wrapper, and the wrapper's destructor removes itself from it.
        EXPECT_EQ(g_TextureStageCache[2], &temporary);
    }
    EXPECT_EQ(g_TextureStageCache[2], nullptr);
}

void WriteTga(const std::string& path, std::uint32_t w, std::uint32_t h)
{
    // An 18-byte header followed by w*h*4 pixel bytes, all 0x80; the header is zeroed and then
    // filled in.
    std::vector<std::uint8_t> bytes(18 + w * h * 4, 0x80);
    std::memset(bytes.data(), 0, 18);
    bytes[2] = 2; // uncompressed true colour
    // Only the low byte of width and height is written and the high bytes stay zero, so sizes must
    // be below 256.
    bytes[12] = std::uint8_t(w);
    bytes[14] = std::uint8_t(h);
    // 32 bits per pixel, with 8 alpha bits in the descriptor byte.
    bytes[16] = 32;
    bytes[17] = 8;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST_F(GraphicDevice, LoadFromFilePicksTheFormatByExtensionAndReportsFailure)
{
    CTempDir dir("load");
    WriteTga(dir / "a.tga", 8, 8);
    const std::vector<std::uint32_t> pixels(8 * 8, 0xFF336699);
    ASSERT_TRUE(SaveBitmapFile((dir / "b.bmp").c_str(), 8, 8, pixels.data(), 4));
    struct SCase
    {
        const char* file;
        int bits;
        Format format;
    };
    // The TGA, which has alpha, loads into formats with alpha at 16 and 32 bits; the BMP loads
    // into formats without alpha.
    const SCase cases[] = {{"a.tga", 16, D3DFMT_A4R4G4B4},
                           {"a.tga", 32, D3DFMT_A8R8G8B8},
                           {"b.bmp", 16, D3DFMT_R5G6B5},
                           {"b.bmp", 32, D3DFMT_X8R8G8B8}};
    for (const SCase& c : cases)
    {
        CTexture texture;
        ASSERT_TRUE(texture.LoadFromFile((dir / c.file).c_str(), c.bits, 0, 0, 1))
            << c.file << dir.ErrorLog();
        SSurfaceDesc desc{};
        texture.m_lpTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format) << c.file << " " << c.bits;
        EXPECT_EQ(texture.m_nWidth, 8);
        // Levels 0: the full chain, 4 levels of 8, 4, 2, 1.
        EXPECT_EQ(texture.m_lpTexture->GetLevelCount(), 4u);
    }

    CTexture missing;
    EXPECT_FALSE(missing.LoadFromFile((dir / "none.png").c_str(), 32, 0, 0, 1));
    EXPECT_EQ(missing.m_lpTexture, nullptr);
    // The error line names the requested file with its full path.
    EXPECT_NE(dir.ErrorLog().find("CTexture::LoadFromFile file '" + (dir / "none.png") + "' not loaded"),
              std::string::npos)
        << dir.ErrorLog();

    // Damaged DDS and TGA files: the error log says why, not only the
    // debug output.
    const std::pair<const char*, std::string> damaged[] = {
        {"cut.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x08\0\x08\0\x20\x08", 18) + "abc"},
        {"cut.dds", std::string("DDS ") + std::string(20, '\x7C')},
    };
    // The TGA header announces 8 by 8 at 32 bits but only three pixel bytes follow, and only 20
    // bytes follow the DDS magic. Both loads must fail with the reason given after "cannot read
    // image".
    for (const auto& [file, bytes] : damaged)
    {
        std::ofstream(dir / file, std::ios::binary) << bytes;
        CTexture texture;
        EXPECT_FALSE(texture.LoadFromFile((dir / file).c_str(), 32, 0, 0, 1));
        EXPECT_NE(dir.ErrorLog().find("CTexture::LoadFromFile file '" + (dir / file) + "' not loaded: cannot " +
                                      "read image '" + (dir / file) + "': "),
                  std::string::npos)
            << dir.ErrorLog();
    }
}

// The shell's loss cycle against the layer's loss hook.
class CLossApplication : public CApplication
{
public:
    // Counts of the loss hooks, checked after one simulated loss.
    int m_nInvalidated = 0;
    int m_nRestored = 0;
    void InvalidateResources() override
    {
        ++m_nInvalidated;
        // The base behaviour still runs, so the test exercises the real invalidate and restore.
        CApplication::InvalidateResources();
    }
    void ResetResources() override
    {
        ++m_nRestored;
        CApplication::ResetResources();
    }
};

TEST_F(GraphicDevice, ShellResetsALostDeviceAndRestoresItsState)
{
    CTempDir dir("loss");
    CLossApplication app;
    app.m_pDevice = &graph;
    graph.SetProjection(500.0f, 2.0f, 90.0f, 90.0f, true);
    // Changed directly on the device; after recovery the graph's own filter setting must be back.
    graph.m_lpDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    EXPECT_FALSE(app.CheckDeviceLost());

    // Marks the device lost in the layer, so the next check sees the loss.
    graph.m_lpDevice->SimulateDeviceLoss(true);
    // CheckDeviceLost reports the loss and recovers at once: one invalidate, one restore, no quit,
    // a usable device again and nothing in the error log.
    EXPECT_TRUE(app.CheckDeviceLost());
    EXPECT_EQ(app.m_nInvalidated, 1);
    EXPECT_EQ(app.m_nRestored, 1);
    EXPECT_EQ(app.m_nQuit, 0u);
    EXPECT_EQ(graph.TestCooperativeLevel(), D3D_OK);
    EXPECT_TRUE(dir.ErrorLog().empty()) << dir.ErrorLog();

    ASSERT_NE(graph.m_lpBackBuffer, nullptr);
    ASSERT_NE(graph.m_lpDepthBuffer, nullptr);
    // The buffers are recreated and the render-target stack starts empty.
    EXPECT_EQ(graph.m_lpCurrentTarget, graph.m_lpBackBuffer);
    EXPECT_EQ(graph.m_nRenderTargetCount, 0);
    SMatrix m{};
    graph.m_lpDevice->GetTransform(D3DTS_PROJECTION, &m);
    // The kept projection is applied again: far 500 and near 2 give 500/498.
    EXPECT_FLOAT_EQ(m.m[2][2], 500.0f / 498.0f);
    std::uint32_t mag = 0;
    graph.m_lpDevice->GetTextureStageState(0, D3DTSS_MAGFILTER, &mag);
    // Linear again, not the point filter set before the loss.
    EXPECT_EQ(mag, D3DTEXF_LINEAR);
    SViewport viewport{};
    graph.m_lpDevice->GetViewport(&viewport);
    // The viewport covers the whole 64-by-48 device.
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 48u);

    // The restored device draws: a clear shows in the back buffer.
    graph.Clear(D3DCLEAR_TARGET, 0xFF204060);
    // Only the colour bits are compared; alpha is masked off.
    EXPECT_EQ(gfxtest::ReadBackBuffer()[0] & 0x00FFFFFF, 0x204060u);
    app.m_pDevice = nullptr;
}

} // namespace

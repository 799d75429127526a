/*
 * Implements the Direct3D 8 adapter object over SDL and an OpenGL backend: it answers adapter,
 * mode, format and capability queries and creates devices. Display modes come from SDL when its
 * video subsystem is up. They are merged with a fixed table of common sizes that fit the desktop,
 * and Modes and ListDisplayModes rebuild the list on every query. The format predicates at the top
 * decide which formats the Check* methods accept, and LayerCaps supplies the one fixed capability
 * set that GetDeviceCaps returns. Every query accepts only adapters below GetAdapterCount(), and
 * device-specific ones only the HAL type; CreateDevice validates the presentation parameters
 * before building and initialising a Device.
 */
#include "platform/d3d8/D3D8.h"

#include "platform/d3d8/Format.h"
#include "platform/d3d8/gl/GlBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace plat::d3d
{

namespace
{

// Formats a texture or plain surface may use, including the DXT block-compressed ones;
// CheckDeviceFormat consults it for resources with no render-target or depth-stencil usage.
bool IsTextureFormat(Format f)
{
    switch (f)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT3:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

// Colour formats accepted for render targets and back buffers; R8G8B8, the 4-bit-per-channel
// formats and the luminance, alpha and bump formats are texture-only.
bool IsRenderTargetFormat(Format f)
{
    return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
           f == D3DFMT_A1R5G5B5;
}

// Depth-stencil formats accepted by CheckDeviceFormat, CheckDepthStencilMatch and CreateDevice's
// automatic depth buffer.
bool IsDepthFormat(Format f)
{
    return f == D3DFMT_D16 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 || f == D3DFMT_D24X4S4;
}

// Adapter formats CheckDeviceType accepts; it is the same set as IsRenderTargetFormat.
bool IsDisplayFormat(Format f)
{
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A8R8G8B8 ||
           f == D3DFMT_A1R5G5B5;
}

// Builds the mode list from display 0. Each SDL mode is reported twice, once as X8R8G8B8 and once
// as R5G6B5, so 3 SDL modes become 6 entries before merging.
std::vector<SDisplayMode> Modes()
{
    std::vector<SDisplayMode> reported;
    if (SDL_WasInit(SDL_INIT_VIDEO))
    {
        const int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i)
        {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0)
                for (Format f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                    reported.push_back(
                        {std::uint32_t(m.w), std::uint32_t(m.h), std::uint32_t(m.refresh_rate), f});
        }
        SDL_DisplayMode desktop;
        // The desktop size caps which common sizes are added: for a 1366x768 desktop they are
        // 640x480, 800x600, 1024x768, 1280x720 and 1366x768, at the desktop refresh rate, with a
        // negative rate clamped to 0.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            return ListDisplayModes(reported, std::uint32_t(desktop.w), std::uint32_t(desktop.h),
                                    std::uint32_t(std::max(desktop.refresh_rate, 0)));
        // Passing a 0x0 display adds no common sizes, since every table entry is larger than 0, so
        // only SDL's own modes are listed.
        if (!reported.empty()) return ListDisplayModes(reported, 0, 0, 0);
    }
    // Without a display driver to ask, the usual modes of a desktop.
    return ListDisplayModes({}, 1920, 1080, 60);
}

} // namespace

// Merges reported modes with common sizes no larger than displayWidth by displayHeight. A common
// size is skipped for a format when any reported mode already has that width, height and format,
// whatever its refresh rate. The result is sorted by width, then height, refresh rate and format;
// stable_sort keeps exact duplicates from the input in their original order.
std::vector<SDisplayMode> ListDisplayModes(const std::vector<SDisplayMode>& reported,
                                           std::uint32_t displayWidth, std::uint32_t displayHeight,
                                           std::uint32_t refreshRate)
{
    static const std::uint32_t kUsualSizes[][2] = {
        {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720}, {1280, 800},
        {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900}, {1600, 1200},
        {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440},
    };
    std::vector<SDisplayMode> modes;
    // The headless driver reports a mode of no size.
    std::copy_if(reported.begin(), reported.end(), std::back_inserter(modes),
                 [](const SDisplayMode& m) { return m.Width > 0 && m.Height > 0; });
    for (const auto& size : kUsualSizes)
    {
        // Both dimensions must fit: 1600x1200 is dropped for a 1920x1080 display because 1200
        // exceeds 1080.
        if (size[0] > displayWidth || size[1] > displayHeight) continue;
        for (Format f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        {
            const bool listed =
                std::any_of(modes.begin(), modes.end(),
                            [&](const SDisplayMode& m)
                            { return m.Width == size[0] && m.Height == size[1] && m.Format == f; });
            if (!listed) modes.push_back({size[0], size[1], refreshRate, f});
        }
    }
    std::stable_sort(modes.begin(), modes.end(),
                     [](const SDisplayMode& a, const SDisplayMode& b)
                     {
                         if (a.Width != b.Width) return a.Width < b.Width;
                         if (a.Height != b.Height) return a.Height < b.Height;
                         if (a.RefreshRate != b.RefreshRate) return a.RefreshRate < b.RefreshRate;
                         return a.Format < b.Format;
                     });
    return modes;
}

// Any SDK version other than the one this layer is built for gets nullptr instead of an object.
Direct3D* Direct3DCreate8(std::uint32_t sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new Direct3D;
}

// Builds the one fixed capability set this layer reports. deviceType is copied into the result
// unchanged, and every field not set here stays zero from value-initialisation.
SCaps LayerCaps(std::uint32_t deviceType)
{
    SCaps c{};
    c.DeviceType = deviceType;
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP |
                          D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_WFOG; // table fog by w under a perspective projection
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                    D3DPTEXTURECAPS_MIPMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                          D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 16;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -8192.0f;
    c.GuardBandRight = c.GuardBandBottom = 8192.0f;
    c.StencilCaps = 0xFF;
    // In FVFCaps the low bits give the number of texture coordinate sets, here 8 to match
    // MaxSimultaneousTextures, with the point-size flag added.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    c.TextureOpCaps = 0;
    // Sets one bit per texture operation from D3DTOP_DISABLE through D3DTOP_LERP inclusive via
    // D3DTEXOPCAPS, so every operation in that range is advertised.
    for (std::uint32_t op = D3DTOP_DISABLE; op <= D3DTOP_LERP; ++op)
        c.TextureOpCaps |= D3DTEXOPCAPS(op);
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                             D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                             D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 16;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    // Only one vertex stream is advertised.
    c.MaxStreams = 1;
    c.MaxStreamStride = 255;
    // The engine's shader programs are built by the layer (see
    // CreateEngineVertexShader), so it reports the versions they were
    // written for.
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 4);
    c.MaxPixelShaderValue = 8.0f;
    return c;
}

HResult Direct3D::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, SAdapterIdentifier* id) const
{
    if (adapter >= GetAdapterCount() || !id) return D3DERR_INVALIDCALL;
    // Zeroing first leaves every field not written below at zero; snprintf truncates each string
    // to its field and always terminates it.
    std::memset(id, 0, sizeof(*id));
    std::snprintf(id->Driver, sizeof(id->Driver), "tarvox-gl33");
    std::snprintf(id->Description, sizeof(id->Description), "Direct3D 8 layer over OpenGL 3.3");
    return D3D_OK;
}

std::uint32_t Direct3D::GetAdapterModeCount(std::uint32_t adapter) const
{
    // Returns 0 for an unknown adapter. Otherwise the mode list is rebuilt, so the count matches
    // EnumAdapterModes only while the display setup stays the same between the calls.
    return adapter >= GetAdapterCount() ? 0 : std::uint32_t(Modes().size());
}

HResult Direct3D::EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, SDisplayMode* out) const
{
    if (adapter >= GetAdapterCount() || !out) return D3DERR_INVALIDCALL;
    // Modes is rebuilt per call, so a mode index is a position in the sorted list computed now.
    const auto modes = Modes();
    if (mode >= modes.size()) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
}

HResult Direct3D::GetAdapterDisplayMode(std::uint32_t adapter, SDisplayMode* out) const
{
    if (adapter >= GetAdapterCount() || !out) return D3DERR_INVALIDCALL;
    *out = {1024, 768, 60, D3DFMT_X8R8G8B8};
    SDL_DisplayMode m;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0)
        *out = {std::uint32_t(m.w), std::uint32_t(m.h), std::uint32_t(m.refresh_rate), D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HResult Direct3D::CheckDeviceType(std::uint32_t adapter, std::uint32_t type, Format displayFormat,
                                  Format backFormat, bool) const
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // A back format of D3DFMT_UNKNOWN passes, and the windowed flag is ignored.
    if (!IsDisplayFormat(displayFormat) ||
        (backFormat != D3DFMT_UNKNOWN && !IsRenderTargetFormat(backFormat)))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HResult Direct3D::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t type, Format, std::uint32_t usage,
                                    std::uint32_t resourceType, Format checkFormat) const
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Usage is tested in order: depth-stencil, then render target, then plain textures and
    // surfaces. The adapter format is ignored, and any other resource type, such as a cube or
    // volume texture, is reported unavailable.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
        return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
        return IsTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

HResult Direct3D::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t type, Format, bool,
                                             std::uint32_t multiSample) const
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // An unknown multisample value is a bad call; with MaxSamples() below 2, every type other than
    // D3DMULTISAMPLE_NONE is unavailable.
    if (!detail::IsMultiSampleType(multiSample)) return D3DERR_INVALIDCALL;
    // Any type while the driver multisamples at all: a device asked for
    // more samples than the driver gives a target gets the most it gives,
    // and says so once (so a setting above what this machine has still
    // smooths the edges, as far as it can).
    return multiSample == D3DMULTISAMPLE_NONE || detail::MaxSamples() >= 2 ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HResult Direct3D::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t type, Format,
                                         Format renderTargetFormat, Format depthFormat) const
{
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Any accepted render-target format pairs with any accepted depth format; bit depths are not
    // compared, so R5G6B5 with D24S8 succeeds.
    return IsRenderTargetFormat(renderTargetFormat) && IsDepthFormat(depthFormat) ? D3D_OK
                                                                                  : D3DERR_NOTAVAILABLE;
}

HResult Direct3D::GetDeviceCaps(std::uint32_t adapter, std::uint32_t type, SCaps* caps) const
{
    if (adapter >= GetAdapterCount() || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = LayerCaps(type);
    return D3D_OK;
}

HResult Direct3D::CreateDevice(std::uint32_t adapter, std::uint32_t type, plat::Window* focusWindow,
                               std::uint32_t behaviourFlags, SPresentParameters* params, Device** device)
{
    // An invalid adapter or null pointer returns before *device is cleared; every later failure
    // leaves *device null.
    if (adapter >= GetAdapterCount() || !params || !device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Exactly one vertex-processing flag must be set. No flag, or two together such as software
    // and hardware, yields a value matching none of the three and fails.
    const std::uint32_t vp =
        behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                          D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (params->BackBufferCount > 3 || params->SwapEffect < D3DSWAPEFFECT_DISCARD ||
        params->SwapEffect > D3DSWAPEFFECT_COPY + 1)
        return D3DERR_INVALIDCALL;
    // The automatic depth format is checked only when the automatic depth-stencil buffer is
    // requested.
    if (params->EnableAutoDepthStencil && !IsDepthFormat(params->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    // A type beyond the driver's samples is given the most it has (the
    // device reports it so); only a type Direct3D does not know is refused.
    if (!detail::IsMultiSampleType(params->MultiSampleType)) return D3DERR_INVALIDCALL;
    // A windowed device may pass a zero back-buffer size, but a full-screen one must give both
    // dimensions.
    if (!params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0))
        return D3DERR_INVALIDCALL;
    auto* d = new Device(this, focusWindow, behaviourFlags, *params);
    // Init runs after the Device is built; on failure the device is released, Init's HRESULT is
    // returned and *device stays null.
    const HResult hr = d->Init();
    if (Failed(hr))
    {
        d->Release();
        return hr;
    }
    *params = SPresentParameters(*params);
    *device = d;
    return D3D_OK;
}

} // namespace plat::d3d

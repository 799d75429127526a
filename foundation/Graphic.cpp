/*
 * Sets up and drives the game's one Direct3D 8 device through the global graph. InitGraphicDevice
 * turns the engine settings into display parameters and drops a multisample type the adapter
 * refuses. It then calls CreateDevice, retrying once with an 800x600 32-bit mode. CreateDevice
 * tries the HAL and then the reference device type, keeps the first depth format that pairs with
 * the back buffer, reads the caps (which also derive the capability flags), sets the texture
 * filters and keeps the back and depth surfaces as the current render-target pair. Device queries
 * go through m_pCalls, whose CDirect3DCalls methods forward each call to the Direct3D object. The
 * gamma helpers fill m_GammaRamp, which ApplyGammaRamp hands to the device.
 */
#include "foundation/Graphic.h"

#include "foundation/ErrorLog.h"
#include "foundation/Settings.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace plat::d3d;

// The program's single Graphic; InitGraphicDevice and the rest of the game work on this object.
Graphic graph;

namespace
{

// Maps a bit depth to its colour format, e.g. 15 to X1R5G5B5; any other depth keeps the format
// given.
Format FormatForBits(int bits, Format given)
{
    switch (bits)
    {
    case 15:
        return D3DFMT_X1R5G5B5;
    case 16:
        return D3DFMT_R5G6B5;
    case 24:
        return D3DFMT_R8G8B8;
    case 32:
        return D3DFMT_X8R8G8B8;
    default:
        return given;
    }
}

// Depth formats in the order they are tried; the first two carry stencil.
const Format kDepthFormats[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16};

// Nulling the pointer means a second Release (the destructor after an explicit one) does not
// release the surface again.
void ReleaseSurface(Surface*& surface)
{
    if (surface) surface->Release();
    surface = nullptr;
}

} // namespace

// ---- display parameters ---------------------------------------------------------

SDisplayParameters MakeDisplayParameters(const SEngineSettings& s)
{
    // Any depth other than 32 gets R5G6B5 here, but CreateDevice asks FormatForBits first, so a
    // depth of 24 still gets R8G8B8.
    SDisplayParameters p;
    p.adapter = 0;
    p.width = s.ScreenWidth;
    p.height = s.ScreenHeight;
    p.bitsPerPixel = s.ScreenBPS;
    p.format = s.ScreenBPS == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
    // Negative refresh and antialiasing settings become 0.
    p.refreshRate = std::uint32_t(std::max(0, s.ScreenRefresh));
    p.intervalFlag = s.Interval != 0 ? 1 : 0;
    p.windowed = s.Windowed ? 1 : 0;
    p.multiSampleType = std::uint32_t(std::max(0, s.Antializing));
    p.filterMode = s.Filtering;
    p.maxAnisotropy = s.Anosotropy;
    // D3DPRESENT_INTERVAL_ONE..FOUR are 1, 2, 4, 8.
    if (s.Interval > 0 && s.Interval <= 4) p.presentationInterval = 1u << (s.Interval - 1);
    // With Interval outside 1..4, presentationInterval keeps its default.
    p.lockableBackBuffer = s.ForceScreenShots ? 1 : 0;
    return p;
}

// Keeps every field of params not set below (the presentation interval among them) and only resets
// the mode. Filter mode 1 is bilinear with linear mipmapping in SetTextureFilter.
SDisplayParameters MakeFallbackDisplayParameters(const SDisplayParameters& params, const SEngineSettings& s)
{
    SDisplayParameters p = params;
    p.adapter = 0;
    p.width = 800;
    p.height = 600;
    p.bitsPerPixel = 32;
    p.format = D3DFMT_X8R8G8B8;
    p.refreshRate = 0;
    p.intervalFlag = 0;
    p.windowed = s.Windowed ? 1 : 0;
    p.multiSampleType = 0;
    p.filterMode = 1;
    p.maxAnisotropy = s.Anosotropy;
    p.lockableBackBuffer = 0;
    return p;
}

// ---- the calls to the layer ---------------------------------------------------------

plat::HResult CDirect3DCalls::GetAdapterDisplayMode(Direct3D& d3d, std::uint32_t adapter, SDisplayMode* mode)
{
    // Each CDirect3DCalls method passes its arguments unchanged to the Direct3D object and returns
    // its HResult.
    return d3d.GetAdapterDisplayMode(adapter, mode);
}

plat::HResult CDirect3DCalls::CheckDeviceFormat(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                                Format adapterFormat, std::uint32_t usage,
                                                std::uint32_t resourceType, Format format)
{
    return d3d.CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
}

plat::HResult CDirect3DCalls::CheckDepthStencilMatch(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                                     Format adapterFormat, Format targetFormat,
                                                     Format depthFormat)
{
    return d3d.CheckDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat);
}

plat::HResult CDirect3DCalls::CheckDeviceType(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                              Format displayFormat, Format backFormat, bool windowed)
{
    return d3d.CheckDeviceType(adapter, type, displayFormat, backFormat, windowed);
}

plat::HResult CDirect3DCalls::CheckDeviceMultiSampleType(Direct3D& d3d, std::uint32_t adapter,
                                                         std::uint32_t type, Format format, bool windowed,
                                                         std::uint32_t multiSample)
{
    return d3d.CheckDeviceMultiSampleType(adapter, type, format, windowed, multiSample);
}

plat::HResult CDirect3DCalls::GetDeviceCaps(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                            SCaps* caps)
{
    return d3d.GetDeviceCaps(adapter, type, caps);
}

plat::HResult CDirect3DCalls::CreateDevice(Direct3D& d3d, std::uint32_t adapter, std::uint32_t type,
                                           plat::Window* window, std::uint32_t behaviour,
                                           SPresentParameters* params, Device** device)
{
    return d3d.CreateDevice(adapter, type, window, behaviour, params, device);
}

// ---- Graphic ----------------------------------------------------------------------------

Graphic::Graphic()
{
    // Gamma 0 gives an exponent of 1, a linear ramp. The saved copy matches it until a full-screen
    // device overwrites it with the device's own ramp.
    BuildGammaRamp(m_GammaRamp, 0);
    m_SavedGammaRamp = m_GammaRamp;
}

Graphic::~Graphic()
{
    Release();
}

bool Graphic::CreateDirect3D()
{
    // Created once: the fallback attempt in InitGraphicDevice reuses the object the first attempt
    // made.
    if (!m_lpD3D) m_lpD3D = Direct3DCreate8(D3D_SDK_VERSION);
    return m_lpD3D != nullptr;
}

bool Graphic::CheckMultiSampleType(const SDisplayParameters& params)
{
    if (!m_lpD3D) return false;
    // Checks against the HAL on adapter 0, with the format FormatForBits derives from the bit
    // depth.
    const Format format = FormatForBits(params.bitsPerPixel, params.format);
    return plat::Succeeded(m_pCalls->CheckDeviceMultiSampleType(
        *m_lpD3D, 0, D3DDEVTYPE_HAL, format, params.windowed != 0, params.multiSampleType));
}

bool Graphic::CreateDevice(const SDisplayParameters& params, plat::Window* window)
{
    XTRACE("Graphic::CreateDevice");
    // Never creates a device over an existing one. A failed attempt leaves m_lpDevice null, so the
    // fallback attempt can proceed.
    if (!m_lpD3D || m_lpDevice) return false;
    const std::uint32_t adapter = std::uint32_t(std::max(0, params.adapter));
    m_nAdapter = std::int32_t(adapter);
    m_nFrameCount = 0;
    m_hFocusWindow = window;

    SPresentParameters& pp = m_PresentParameters;
    pp = SPresentParameters{};
    // A windowed back buffer of 0 by 0 takes the window's client size, which is read back into the
    // screen size after creation.
    pp.BackBufferWidth = params.windowed ? 0 : std::uint32_t(std::max(0, params.width));
    pp.BackBufferHeight = params.windowed ? 0 : std::uint32_t(std::max(0, params.height));
    if (params.windowed)
    {
        SDisplayMode desktop{};
        if (plat::Failed(m_pCalls->GetAdapterDisplayMode(*m_lpD3D, adapter, &desktop)))
        {
            g_ErrorLog.LogError("Graphic::CreateDevice: no desktop display mode");
            return false;
        }
        // A windowed back buffer takes the desktop's format.
        pp.BackBufferFormat = desktop.Format;
        // A back buffer has no use for the desktop's alpha bits.
        if (pp.BackBufferFormat == D3DFMT_A8R8G8B8)
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        else if (pp.BackBufferFormat == D3DFMT_A1R5G5B5)
            pp.BackBufferFormat = D3DFMT_X1R5G5B5;
    }
    else
        pp.BackBufferFormat = FormatForBits(params.bitsPerPixel, params.format);
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = 1;
    pp.MultiSampleType = params.multiSampleType;
    pp.hDeviceWindow = window;
    pp.Windowed = params.windowed ? 1 : 0;
    pp.Flags = params.lockableBackBuffer ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    pp.FullScreen_RefreshRateInHz = params.windowed ? 0 : params.refreshRate;
    // Windowed devices get interval 0. Full screen uses the setting's interval, or presents
    // immediately when Interval was 0.
    if (params.windowed)
        pp.FullScreen_PresentationInterval = 0;
    else
        pp.FullScreen_PresentationInterval =
            params.intervalFlag ? params.presentationInterval : D3DPRESENT_INTERVAL_IMMEDIATE;

    const Format back = pp.BackBufferFormat;
    // The HAL is tried first, then the reference device. A type is skipped when it has no matching
    // depth format, no caps, or fails the device-type check.
    for (std::uint32_t type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF})
    {
        Format depth = D3DFMT_UNKNOWN;
        // Example: with an X8R8G8B8 back buffer that accepts D24S8, the search stops at the first
        // candidate and m_bStencil becomes true; a device that only takes D16 gets no stencil.
        for (Format candidate : kDepthFormats)
        {
            if (plat::Succeeded(m_pCalls->CheckDeviceFormat(
                    *m_lpD3D, adapter, type, back, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, candidate)) &&
                plat::Succeeded(
                    m_pCalls->CheckDepthStencilMatch(*m_lpD3D, adapter, type, back, back, candidate)))
            {
                depth = candidate;
                break;
            }
        }
        if (depth == D3DFMT_UNKNOWN) continue;
        // The device gets the depth format the search found: one the device
        // has said it can pair with this back buffer.
        pp.AutoDepthStencilFormat = depth;

        // Fills m_Caps for this type and derives the flags, still with the m_bWindowed and
        // m_DisplayFormat of any earlier device.
        const SCaps* caps = GetCaps(type);
        if (!caps) continue;
        m_bStencil = depth == D3DFMT_D24S8 || depth == D3DFMT_D24X4S4;
        // Software vertex processing by default. Hardware transform and lighting gives mixed
        // processing, and a pure device with point sprites gives hardware processing on a pure
        // device.
        std::uint32_t behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (caps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        {
            behaviour = D3DCREATE_MIXED_VERTEXPROCESSING;
            if ((caps->DevCaps & D3DDEVCAPS_PUREDEVICE) && caps->MaxPointSize > 1.0f)
                behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        }
        behaviour |= D3DCREATE_MULTITHREADED;

        if (plat::Failed(m_pCalls->CheckDeviceType(*m_lpD3D, adapter, type, back, back, pp.Windowed != 0)))
            continue;
        // The layer gets a copy; m_PresentParameters keeps the values built here, and Reset passes
        // them again.
        SPresentParameters passed = pp;
        const plat::HResult hr =
            m_pCalls->CreateDevice(*m_lpD3D, adapter, type, window, behaviour, &passed, &m_lpDevice);
        if (plat::Failed(hr) || !m_lpDevice)
        {
            // A device type that passed every check but could not be created
            // is not replaced by the slow reference device.
            m_lpDevice = nullptr;
            g_ErrorLog.LogError("Graphic::CreateDevice: CreateDevice failed (0x%08X)", std::uint32_t(hr));
            return false;
        }

        // A windowed screen is the size of the window's client area; full screen takes the
        // requested mode.
        if (params.windowed)
        {
            plat::Rect client;
            plat::GetClientRect(window, &client);
            m_nScreenWidth = client.right - client.left;
            m_nScreenHeight = client.bottom - client.top;
        }
        else
        {
            m_nScreenWidth = params.width;
            m_nScreenHeight = params.height;
        }
        m_nBitsPerPixel = params.bitsPerPixel;
        m_DisplayFormat = back;
        m_bWindowed = params.windowed ? 1 : 0;
        m_DepthFormat = depth;
        // Reads the caps again now that m_bWindowed and m_DisplayFormat hold this device's values,
        // so the full-screen gamma and DXT5 flags follow them.
        GetCaps(type);
        m_nFilterMode = params.filterMode;
        // Sets the texture filters of four stages for the chosen filter mode.
        for (int stage = 0; stage < 4; ++stage)
            SetTextureFilter(stage);
        if (m_nFilterMode == 2)
        {
            // 1 is the least anisotropy a device takes; a setting of 0
            // would be an invalid state.
            const std::uint32_t anisotropy =
                std::min(std::uint32_t(std::max(1, params.maxAnisotropy)), m_Caps.MaxAnisotropy);
            for (std::uint32_t stage = 0; stage < 4; ++stage)
                m_lpDevice->SetTextureStageState(stage, D3DTSS_MAXANISOTROPY, anisotropy);
        }
        // Records the device's maximum, not the value set above.
        m_nMaxAnisotropy = std::int32_t(m_Caps.MaxAnisotropy);

        // The back buffer and depth surface stay held until Release hands them to ReleaseSurface.
        // They start as the current pair that render-target pushes save.
        m_lpDevice->GetRenderTarget(&m_lpBackBuffer);
        m_lpDevice->GetDepthStencilSurface(&m_lpDepthBuffer);
        // Only a device with full-screen gamma keeps the ramp it had, for Release to put back.
        if (m_bFullScreenGamma) m_lpDevice->GetGammaRamp(&m_SavedGammaRamp);
        m_lpCurrentTarget = m_lpBackBuffer;
        m_lpCurrentDepth = m_lpDepthBuffer;
        m_lpDevice->SetRenderTarget(nullptr, nullptr);
        m_lpDevice->SetRenderTarget(m_lpBackBuffer, m_lpDepthBuffer);
        // Back to a linear ramp; InitGraphicDevice then builds the ramp from the settings.
        BuildGammaRamp(m_GammaRamp, 0);
        return true;
    }
    // Reached only when every device type was skipped.
    g_ErrorLog.LogError(
        "Graphic::CreateDevice: no device type has a depth format, caps and the back-buffer format");
    return false;
}

const SCaps* Graphic::GetCaps(std::uint32_t deviceType)
{
    if (!m_lpD3D) return nullptr;
    // On a failed query the flags are not derived again and the caller gets null.
    if (plat::Failed(m_pCalls->GetDeviceCaps(*m_lpD3D, std::uint32_t(m_nAdapter), deviceType, &m_Caps)))
        return nullptr;
    DeriveCapabilityFlags();
    return &m_Caps;
}

void Graphic::DeriveCapabilityFlags()
{
    const SCaps& c = m_Caps;
    m_bHAL = c.DeviceType == D3DDEVTYPE_HAL;
    m_bHardwareTnL = m_bHAL && (c.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    m_bCanRenderWindowed = (c.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    m_bRasterAnisotropy = (c.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0;
    m_bAnisotropicMin = (c.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) != 0;
    m_bAnisotropicMag = (c.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC) != 0;
    m_bBumpMapping = (c.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP) != 0;
    m_bBumpLuminance = (c.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAPLUMINANCE) != 0;
    // A version number is in the low 16 bits; any non-zero value counts as support.
    m_bPixelShaders = (c.PixelShaderVersion & 0xFFFF) != 0;
    m_bVertexShaders = (c.VertexShaderVersion & 0xFFFF) != 0;
    m_nSimultaneousTextures = std::int32_t(c.MaxSimultaneousTextures);
    m_nBlendStages = std::int32_t(c.MaxTextureBlendStages);
    // Example: two simultaneous textures and eight blend stages give two blend stages.
    if (c.MaxSimultaneousTextures == 2) m_nBlendStages = std::min(m_nBlendStages, 2);
    m_nMaxTextureWidth = std::int32_t(c.MaxTextureWidth);
    m_bTempRegister = (c.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) != 0;
    m_bTableFog = (c.RasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
    m_bRangeFog = (c.RasterCaps & D3DPRASTERCAPS_FOGRANGE) != 0;
    // Full-screen gamma counts only for a device that is not windowed, and gamma control follows
    // it.
    m_bFullScreenGamma = (c.Caps2 & D3DCAPS2_FULLSCREENGAMMA) && !m_bWindowed;
    m_bGammaControl = m_bFullScreenGamma;
    m_bWBuffer = (c.RasterCaps & D3DPRASTERCAPS_WBUFFER) != 0;
    m_bBorderAddressing = (c.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) != 0;
    m_nVertexBlendMatrices = std::int32_t(c.MaxVertexBlendMatrices);
    m_bProjectedTextures = (c.TextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0;
    m_bPointSprites = c.MaxPointSize > 1.0f;
    m_bPointSizeInVertices = (c.FVFCaps & D3DFVFCAPS_PSIZE) != 0;
    // DXT5 textures are checked against the display format, on the same device type the caps came
    // from.
    m_bDXT5 = plat::Succeeded(m_pCalls->CheckDeviceFormat(*m_lpD3D, std::uint32_t(m_nAdapter),
                                                          m_bHAL ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF,
                                                          m_DisplayFormat, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5));
    m_bDotProduct3 = (c.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
    m_bColorCursor = (c.CursorCaps & D3DCURSORCAPS_COLOR) != 0;
    m_bDynamicTextures = (c.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;
}

void Graphic::Release()
{
    if (m_lpDevice)
    {
        // Textures and the stream source are unbound first, so the device holds none of them when
        // it is released.
        for (std::uint32_t stage = 0; stage < 4; ++stage)
            m_lpDevice->SetTexture(stage, nullptr);
        m_lpDevice->SetStreamSource(0, nullptr, 0);
        // The desktop gets back the ramp the device had before the game.
        if (m_bFullScreenGamma) m_lpDevice->SetGammaRamp(0, &m_SavedGammaRamp);
    }
    // Surfaces go before the device, and the device before the Direct3D object. Every pointer ends
    // up null, so a later call releases nothing twice.
    ReleaseSurface(m_lpBackBuffer);
    ReleaseSurface(m_lpDepthBuffer);
    if (m_lpDevice)
    {
        // The statistics come from the device, so they are logged before it goes.
        LogProgramCounts();
        m_lpDevice->Release();
    }
    m_lpDevice = nullptr;
    if (m_lpD3D) m_lpD3D->Release();
    m_lpD3D = nullptr;
    m_lpCurrentTarget = nullptr;
    m_lpCurrentDepth = nullptr;
}

void Graphic::LogProgramCounts() const
{
    if (!m_lpDevice) return;
    const plat::d3d::SDeviceStatistics stats = m_lpDevice->GetStatistics();
    g_ErrorLog.LogDebug("Graphic device: %u programs compiled, %u of them after loading", stats.programs,
                        stats.programsAfterLoading);
}

void Graphic::Clear(std::uint32_t flags, std::uint32_t colour)
{
    if (m_lpDevice) m_lpDevice->Clear(0, nullptr, flags, colour, 1.0f, 0);
}

std::uint32_t Graphic::Present()
{
    if (m_lpDevice) m_lpDevice->Present(nullptr, nullptr, nullptr, nullptr);
    // Frames are counted, and the three draw counters cleared, even without a device.
    ++m_nFrameCount;
    m_nDrawCounters[0] = m_nDrawCounters[1] = m_nDrawCounters[2] = 0;
    return m_nFrameCount;
}

void Graphic::SetProjection(float farPlane, float nearPlane, float fovX, float fovY, bool keep)
{
    SMatrix m{};
    const double pi = 3.14159265358979323846;
    // fov * pi / 360 is half the angle in radians. Example: a fovX of 90 gives tan 45 degrees = 1,
    // so m[0][0] is 1.
    m.m[0][0] = float(1.0 / std::tan(double(fovX) * pi / 360.0));
    m.m[1][1] = float(1.0 / std::tan(double(fovY) * pi / 360.0));
    // Depth maps the near plane to 0 and the far plane to 1: at z = near, z * m22 + m32 is 0.
    m.m[2][2] = farPlane / (farPlane - nearPlane);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    if (m_lpDevice) m_lpDevice->SetTransform(D3DTS_PROJECTION, &m);
    // Kept for ApplyProjection to set again later.
    if (keep) m_KeptProjection = m;
}

void Graphic::ApplyProjection()
{
    if (m_lpDevice) m_lpDevice->SetTransform(D3DTS_PROJECTION, &m_KeptProjection);
}

void Graphic::SetTextureFilter(int stage)
{
    if (!m_lpDevice || stage < 0) return;
    // Mode 0 is bilinear with point mipmapping and mode 1 adds linear mipmapping. Mode 2 uses
    // anisotropic filtering where the device has it, else linear.
    std::uint32_t mag = D3DTEXF_LINEAR, min = D3DTEXF_LINEAR, mip = D3DTEXF_POINT;
    if (m_nFilterMode == 2)
    {
        mag = m_bAnisotropicMag ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        min = m_bAnisotropicMin ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR;
        mip = D3DTEXF_LINEAR;
    }
    else if (m_nFilterMode == 1)
        mip = D3DTEXF_LINEAR;
    const std::uint32_t s = std::uint32_t(stage);
    // Anisotropic filtering sets minification first, the other modes
    // magnification first; a technique's state block records them so.
    if (m_nFilterMode == 2) m_lpDevice->SetTextureStageState(s, D3DTSS_MINFILTER, min);
    m_lpDevice->SetTextureStageState(s, D3DTSS_MAGFILTER, mag);
    if (m_nFilterMode != 2) m_lpDevice->SetTextureStageState(s, D3DTSS_MINFILTER, min);
    m_lpDevice->SetTextureStageState(s, D3DTSS_MIPFILTER, mip);
}

bool Graphic::PushRenderTarget(Surface* target, Surface* depth)
{
    // Refused when full rather than switched unsaved: the pop that follows
    // would then restore the pair an outer push saved, and the rest of the
    // frame would draw into an effect's surface. A refused caller does not
    // pop, and draws its effect into the current target.
    if (m_nRenderTargetCount + 2 > kRenderTargetStackSize)
    {
        g_ErrorLog.LogError("Graphic::PushRenderTarget: the render-target stack is full (%d entries)",
                            kRenderTargetStackSize);
        return false;
    }
    // The target is stored before the depth, so PopRenderTarget takes the depth off first.
    m_RenderTargetStack[m_nRenderTargetCount++] = m_lpCurrentTarget;
    m_RenderTargetStack[m_nRenderTargetCount++] = m_lpCurrentDepth;
    m_lpCurrentTarget = target;
    m_lpCurrentDepth = depth;
    if (m_lpDevice) m_lpDevice->SetRenderTarget(target, depth);
    return true;
}

void Graphic::PopRenderTarget()
{
    // On an empty stack the current pair stays, and the device is set to it again.
    if (m_nRenderTargetCount > 0) m_lpCurrentDepth = m_RenderTargetStack[--m_nRenderTargetCount];
    if (m_nRenderTargetCount > 0) m_lpCurrentTarget = m_RenderTargetStack[--m_nRenderTargetCount];
    if (m_lpDevice) m_lpDevice->SetRenderTarget(m_lpCurrentTarget, m_lpCurrentDepth);
}

void Graphic::BuildGammaRamp(SGammaRamp& ramp, int gamma)
{
    // A positive gamma brightens: 5 gives an exponent of 2^-0.5, about 0.71. A negative one
    // darkens: -5 gives an exponent of 2.
    const double exponent = gamma > 0 ? std::pow(2.0, -gamma * 0.1) : std::pow(2.0, -gamma * 0.2);
    ramp.red[0] = ramp.green[0] = ramp.blue[0] = 0;
    for (int i = 1; i < 256; ++i)
    {
        // Entry 255 is always 65535, since 1 to any power is 1, and entry 0 is always 0.
        const double value = 65535.0 * std::pow(i / 255.0, exponent);
        const std::uint16_t v = std::uint16_t(std::uint32_t(value) & 0xFFFF);
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = v;
    }
}

void Graphic::ScaleGammaRamp(const SGammaRamp& source, float factor)
{
    // The factor is raised to at least 0.05 and results are capped at 65535. Example: a factor of
    // 2 on 40000 gives 65535.
    const double f = std::max(double(factor), 0.05);
    auto scale = [f](std::uint16_t v) { return std::uint16_t(std::min(65535.0, v * f)); };
    for (int i = 0; i < 256; ++i)
    {
        m_GammaRamp.red[i] = scale(source.red[i]);
        m_GammaRamp.green[i] = scale(source.green[i]);
        m_GammaRamp.blue[i] = scale(source.blue[i]);
    }
}

void Graphic::MultiplyGammaRamp(SGammaRamp& target, const SGammaRamp& source, const float factors[3])
{
    // Each channel has its own factor; results are clamped to 0..65535, so a negative factor gives
    // 0.
    auto scale = [](std::uint16_t v, float f)
    { return std::uint16_t(std::clamp(v * double(f), 0.0, 65535.0)); };
    for (int i = 0; i < 256; ++i)
    {
        target.red[i] = scale(source.red[i], factors[0]);
        target.green[i] = scale(source.green[i], factors[1]);
        target.blue[i] = scale(source.blue[i], factors[2]);
    }
}

void Graphic::BlendGammaRamp(const SGammaRamp& source, float t)
{
    auto blend = [t](std::uint16_t v)
    {
        // Moves each value toward full white by t. At t = 0 it is the source; at t = 0.5 a value
        // of 0 becomes 32767.
        const double x = (v / 65535.0 * (1.0 - t) + t) * 65535.0;
        return std::uint16_t(std::clamp(x, 0.0, 65535.0));
    };
    for (int i = 0; i < 256; ++i)
    {
        m_GammaRamp.red[i] = blend(source.red[i]);
        m_GammaRamp.green[i] = blend(source.green[i]);
        m_GammaRamp.blue[i] = blend(source.blue[i]);
    }
}

void Graphic::ApplyGammaRamp()
{
    // The device applies its ramp in its own copy of the picture to the
    // window and never to the display's: a window shows the player's gamma
    // as full screen does, and the desktop keeps its colours.
    if (m_lpDevice) m_lpDevice->SetGammaRamp(0, &m_GammaRamp);
}

std::vector<SAdapterIdentifier> Graphic::GetAdapterIdentifiers()
{
    std::vector<SAdapterIdentifier> list;
    if (!m_lpD3D) return list;
    const std::uint32_t count = m_lpD3D->GetAdapterCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SAdapterIdentifier id{};
        // Enumeration stops at the first adapter that fails, so later adapters are not listed.
        if (plat::Failed(m_lpD3D->GetAdapterIdentifier(i, D3DENUM_NO_WHQL_LEVEL, &id))) break;
        list.push_back(id);
    }
    return list;
}

std::vector<SDisplayMode> Graphic::GetDisplayModes(int adapter)
{
    std::vector<SDisplayMode> list;
    if (!m_lpD3D || adapter < 0) return list;
    const std::uint32_t count = m_lpD3D->GetAdapterModeCount(std::uint32_t(adapter));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SDisplayMode mode{};
        // A mode that fails to enumerate is skipped, and the rest are still listed.
        if (plat::Succeeded(m_lpD3D->EnumAdapterModes(std::uint32_t(adapter), i, &mode)))
            list.push_back(mode);
    }
    return list;
}

plat::HResult Graphic::TestCooperativeLevel()
{
    // Without a device the result is S_OK, so callers see no lost device.
    return m_lpDevice ? m_lpDevice->TestCooperativeLevel() : plat::S_OK;
}

plat::HResult Graphic::Reset()
{
    if (!m_lpDevice) return plat::E_FAIL;
    // Resets with a copy of the parameters CreateDevice built.
    SPresentParameters params = m_PresentParameters;
    return m_lpDevice->Reset(&params);
}

// Floor of log2. Example: 1000 gives 9, and any value up to 1 (negative ones too) gives 0.
int IntLog2(int v)
{
    int n = 0;
    while (v > 1)
    {
        v >>= 1;
        ++n;
    }
    return n;
}

bool InitGraphicDevice(plat::Window* window, const SEngineSettings& settings)
{
    XTRACE("InitGraphicDevice");
    if (!graph.CreateDirect3D())
    {
        g_ErrorLog.LogError("Direct3DCreate8 failed");
        return false;
    }
    SDisplayParameters params = MakeDisplayParameters(settings);
    // A multisample type the adapter refuses is dropped rather than failing the device.
    if (!graph.CheckMultiSampleType(params)) params.multiSampleType = 0;
    if (!graph.CreateDevice(params, window))
    {
        g_ErrorLog.LogError("Graphic device: %dx%d failed, trying 800x600", params.width, params.height);
        // The fallback keeps the windowed setting and anisotropy but asks for 800x600 in 32 bits.
        params = MakeFallbackDisplayParameters(params, settings);
        if (!graph.CreateDevice(params, window)) return false;
    }
    g_ErrorLog.LogDebug("Graphic device: %dx%d %s, %s, depth format %u%s", graph.m_nScreenWidth,
                        graph.m_nScreenHeight, graph.m_bWindowed ? "windowed" : "full screen",
                        graph.m_bHAL ? "HAL" : "REF", graph.m_DepthFormat,
                        graph.m_bDXT5 ? ", DXT5 textures" : "");
    // The player's gamma replaces the linear ramp CreateDevice left.
    Graphic::BuildGammaRamp(graph.m_GammaRamp, settings.Gamma);
    graph.ApplyGammaRamp();
    // ForceLinearFog turns off table fog even where the device offers it.
    if (settings.ForceLinearFog) graph.m_bTableFog = 0;
    return true;
}

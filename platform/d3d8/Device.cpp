// Device creation, presentation, loss and reset, resources, render targets
// and drawing. The state setters live in Device_State.cpp.
#include "platform/d3d8/D3D8.h"

#include "platform/Debug.h"
#include "platform/Window.h"
#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/Format.h"
#include "platform/d3d8/StateBlock.h"
#include "platform/d3d8/gl/GlBackend.h"
#include "platform/detail/WindowInternal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat::d3d
{

using detail::CGlBackend;

namespace detail
{

// The window the layer makes itself for devices given none (tools, tests
// and benchmarks that draw off screen). It is made once and kept for the
// process: destroying the last GL window unloads the driver, and a driver
// loaded and unloaded per device costs time and leaves its allocations
// unattributable.
SDL_Window* LayerWindow()
{
    // The window is remembered by its SDL id, with zero meaning none has been made yet. The mutex
    // makes sure only one window is created even when devices are made from several threads at
    // once.
    static std::uint32_t s_id = 0;
    static std::mutex s_mutex;
    std::lock_guard lock(s_mutex);
    // Video has to be running before any window lookup or creation. If it cannot be started,
    // callers get null, and Device::Init turns that into D3DERR_NOTAVAILABLE.
    if (!plat::detail::InitVideo()) return nullptr;
    // The video subsystem may have been shut down and started again since
    // (ShutdownWindows): look the window up by id rather than keep a pointer.
    SDL_Window* w = s_id ? SDL_GetWindowFromID(s_id) : nullptr;
    if (!w)
    {
        // A hidden 64 by 64 OpenGL window is enough to carry a context. Its size only matters when
        // a windowed device leaves a back buffer dimension at zero; Init then takes 64 for that
        // dimension.
        w = SDL_CreateWindow("d3d8", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // A failed creation leaves the id at zero, so the next call tries to create the window
        // again instead of looking up an id that names nothing.
        s_id = w ? SDL_GetWindowID(w) : 0;
    }
    return w;
}

} // namespace detail

namespace
{

// Turns a primitive count into the number of vertices, or indices, it uses. Strips and fans share
// vertices with their neighbours: 10 triangles take 30 vertices as a list but 12 as a strip or
// fan, and 5 lines take 10 as a list but 6 as a strip. An unknown type yields 0, and callers check
// the type themselves.
std::uint32_t VerticesFor(std::uint32_t type, std::uint32_t prims)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return prims;
    case D3DPT_LINELIST:
        return prims * 2;
    case D3DPT_LINESTRIP:
        return prims + 1;
    case D3DPT_TRIANGLELIST:
        return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return prims + 2;
    default:
        return 0;
    }
}

} // namespace

// Setters start out writing into the live state, because m_pUpdate points at m_pLive until a state
// block is recorded. The core is held through a shared pointer and handed to the backend and to
// every resource, so it can outlive the device.
Device::Device(Direct3D*, plat::Window* window, std::uint32_t behaviour, const SPresentParameters& params)
    : m_pCore(std::make_shared<detail::SDeviceCore>()), m_pLive(std::make_unique<detail::SStateData>()),
      m_pUpdate(m_pLive.get()), m_pWindow(window), m_nBehaviour(behaviour), m_params(params)
{
    // The creating thread becomes the owner. IsOwnerThread compares against this id, and calls
    // that reach GL (Present, Clear, draws, render-target and depth creation) refuse to run on any
    // other thread.
    m_pCore->owner = std::this_thread::get_id();
    // Builds an identity gamma ramp. Multiplying by 257 spreads 0..255 over the full 16-bit range:
    // 0 maps to 0, 128 to 32896 and 255 to 65535.
    for (int i = 0; i < 256; ++i)
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = std::uint16_t(i * 257);
}

Device::~Device()
{
    // The order of tear-down matters. State blocks, the recording and the live state drop their
    // references first, then the four surface pointers are released, all while the backend still
    // exists. The backend itself is destroyed only after that.
    m_stateBlocks.clear();
    m_pRecording.reset();
    if (m_pLive) m_pLive->ReleaseReferences();
    if (m_pRenderTarget) m_pRenderTarget->Release();
    if (m_pDepth) m_pDepth->Release();
    if (m_pBackBuffer) m_pBackBuffer->Release();
    if (m_pAutoDepth) m_pAutoDepth->Release();
    m_pBackend.reset();
    {
        // Under the core's mutex, alive goes false, the backend pointer is cleared and the
        // graveyard is emptied, so anything still holding the core never reaches the destroyed
        // backend.
        std::lock_guard lock(m_pCore->mutex);
        m_pCore->alive = false;
        m_pCore->backend = nullptr;
        m_pCore->graveyard.clear();
    }
}

bool Device::IsOwnerThread() const
{
    return m_pCore->OnOwnerThread();
}

// Init must run once after construction and before any call that uses m_pBackend. If the backend
// fails to initialise, m_pBackend is left null and D3DERR_NOTAVAILABLE is returned.
HResult Device::Init()
{
    SDL_Window* sdl = nullptr;
    if (m_pWindow)
        sdl = plat::detail::GetSdlWindow(m_pWindow);
    else
    {
        // Without an application window, the shared hidden layer window is used. It is kept in
        // m_pOwnWindow so that Reset can measure it again.
        sdl = detail::LayerWindow();
        m_pOwnWindow = sdl;
    }
    if (!sdl) return D3DERR_NOTAVAILABLE;
    // A windowed device with a zero width or height takes that dimension from the window, never
    // less than 1. For example, a 1280 by 0 request on an 800 by 600 window becomes 1280 by 600.
    if (m_params.Windowed && (m_params.BackBufferWidth == 0 || m_params.BackBufferHeight == 0))
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        if (m_params.BackBufferWidth == 0) m_params.BackBufferWidth = std::uint32_t(std::max(w, 1));
        if (m_params.BackBufferHeight == 0) m_params.BackBufferHeight = std::uint32_t(std::max(h, 1));
    }
    // An unspecified format and a zero buffer count get defaults, so CreateImplicitSurfaces has a
    // format to use and GetBackBuffer accepts index 0.
    if (m_params.BackBufferFormat == D3DFMT_UNKNOWN) m_params.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (m_params.BackBufferCount == 0) m_params.BackBufferCount = 1;
    // The backend receives the shared core, but it is published in the core only after its own
    // Init succeeds.
    m_pBackend = std::make_unique<CGlBackend>(m_pCore);
    std::string error;
    if (!m_pBackend->Init(sdl, &error))
    {
        plat::OutputDebugString(("Direct3D layer: " + error + "\n").c_str());
        m_pBackend.reset();
        return D3DERR_NOTAVAILABLE;
    }
    m_pCore->backend = m_pBackend.get();
    // The flag passed is true only for a full-screen device whose presentation interval is not
    // immediate. Windowed devices always pass false.
    m_pBackend->SetSwapInterval(!m_params.Windowed &&
                                m_params.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    // The order is fixed. The surfaces need the backend, and the default states depend on whether
    // an automatic depth surface exists.
    const HResult hr = CreateImplicitSurfaces();
    if (Failed(hr)) return hr;
    ResetStatesToDefaults();
    return D3D_OK;
}

HResult Device::CreateImplicitSurfaces()
{
    // Used by both Init and Reset. Both implicit surfaces get the back buffer size and the same
    // sample count, so the default target and depth always match, as SetRenderTarget requires.
    const std::uint32_t w = m_params.BackBufferWidth, h = m_params.BackBufferHeight;
    const std::uint32_t samples = detail::SamplesFor(m_params.MultiSampleType);
    // The implicit back buffer is in D3DPOOL_DEFAULT but does not set m_bCountsDefault, unlike
    // CreateRenderTarget. It is never added to defaultPoolObjects, so it never blocks Reset.
    if (!m_pBackBuffer)
        m_pBackBuffer =
            new Surface(m_pCore, nullptr, 0, m_params.BackBufferFormat, w, h, D3DPOOL_DEFAULT,
                        D3DUSAGE_RENDERTARGET, (m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
    else
    {
        // Reset keeps the objects the application holds and gives them
        // storage of the new size.
        m_pBackBuffer->DropGlStorage();
        // The fields are changed only after DropGlStorage, so CreateSurfaceStorage below builds
        // the new storage from the new size and format.
        m_pBackBuffer->m_nWidth = w;
        m_pBackBuffer->m_nHeight = h;
        m_pBackBuffer->m_format = m_params.BackBufferFormat;
        m_pBackBuffer->m_bLockable = (m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    }
    // The sample count is set on both paths, because a reset may change the multisample type
    // without changing the size.
    m_pBackBuffer->m_nSamples = samples;
    m_pBackend->CreateSurfaceStorage(m_pBackBuffer);
    if (m_params.EnableAutoDepthStencil)
    {
        // The automatic depth surface follows the same rule as the back buffer: it is made on
        // first use and reused with new storage on later resets.
        if (!m_pAutoDepth)
            m_pAutoDepth = new Surface(m_pCore, nullptr, 0, m_params.AutoDepthStencilFormat, w, h,
                                       D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false);
        else
        {
            m_pAutoDepth->DropGlStorage();
            m_pAutoDepth->m_nWidth = w;
            m_pAutoDepth->m_nHeight = h;
            m_pAutoDepth->m_format = m_params.AutoDepthStencilFormat;
        }
        m_pAutoDepth->m_nSamples = samples;
        m_pBackend->CreateSurfaceStorage(m_pAutoDepth);
    }
    else if (m_pAutoDepth)
    {
        // When the new parameters turn automatic depth off, only the device's own reference is
        // dropped here. The reference held in m_pDepth goes when replace sets it to null below.
        m_pAutoDepth->Release();
        m_pAutoDepth = nullptr;
    }
    // replace takes the new reference before dropping the old one. That way, putting back the
    // surface a slot already holds cannot free it halfway through.
    auto replace = [](Surface*& slot, Surface* s)
    {
        if (s) s->AddRef();
        if (slot) slot->Release();
        slot = s;
    };
    // Every Init and Reset makes the implicit surfaces the current target and depth again,
    // replacing whatever SetRenderTarget chose before.
    replace(m_pRenderTarget, m_pBackBuffer);
    replace(m_pDepth, m_pAutoDepth);
    m_pBackend->SetTargets(m_pRenderTarget, m_pDepth);
    // Every dirty category is raised, since the targets, their sizes and their sample counts may
    // all have changed.
    m_pBackend->MarkDirty(detail::kDirtyAll);
    return D3D_OK;
}

void Device::ResetStatesToDefaults()
{
    // The references the live state holds are released before SetDefaults overwrites it.
    // ClearChanged then clears the change flags.
    m_pLive->ReleaseReferences();
    // Defaults depend on whether an automatic depth surface exists and on the back buffer size, so
    // they must come after CreateImplicitSurfaces.
    m_pLive->SetDefaults(m_pAutoDepth != nullptr, m_params.BackBufferWidth, m_params.BackBufferHeight);
    m_pLive->ClearChanged();
    m_pBackend->MarkDirty(detail::kDirtyAll);
}

void Device::MarkLive(std::uint32_t dirtyBits)
{
    // Every setter calls this after it writes. Comparing m_pUpdate with the live state is what
    // tells a recording apart, and the null check lets setters run before Init or after Init has
    // failed.
    if (m_pUpdate == m_pLive.get() && m_pBackend) m_pBackend->MarkDirty(dirtyBits);
}

// ---------------------------------------------------------------- device

HResult Device::TestCooperativeLevel()
{
    // m_nLost is 0 when the device is usable, 1 when it is lost, and 2 when it is lost but Reset
    // will be accepted. Only a full-screen device on an application window tracks focus here.
    // Other devices change state only through SimulateDeviceLoss, Reset, and Reset's default-pool
    // refusal.
    if (!m_params.Windowed && m_pWindow)
    {
        // A full-screen device loses its surfaces when its window loses the
        // focus, and may be reset once the window has it back. A window that
        // has not had the focus yet (one just shown, or one on a display
        // without a desktop) loses nothing.
        SDL_Window* w = plat::detail::GetSdlWindow(m_pWindow);
        const bool focus = w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
        // Losing a focus the window previously held moves the state from 0 to 1, and regaining
        // focus moves it from 1 to 2. Leaving state 2 takes a successful Reset. Example: focus is
        // lost, so this returns DEVICELOST; on a later call with focus back, it returns
        // DEVICENOTRESET.
        if (m_nLost == 0 && !focus && m_bHadFocus) m_nLost = 1;
        if (m_nLost == 1 && focus) m_nLost = 2;
        m_bHadFocus = focus;
    }
    if (m_nLost == 1) return D3DERR_DEVICELOST;
    if (m_nLost == 2) return D3DERR_DEVICENOTRESET;
    return D3D_OK;
}

void Device::SimulateDeviceLoss(bool restorable)
{
    // A loss that cannot be restored (state 1) makes Reset return D3DERR_DEVICELOST. Only the
    // focus tracking of a full-screen device moves it on to state 2.
    m_nLost = restorable ? 2 : 1;
}

std::uint32_t Device::GetAvailableTextureMem() const
{
    // Reports a fixed 512 MiB budget minus the texture bytes recorded in the core. The result is
    // clamped, so spending more than the budget reads as 0 instead of wrapping; for example, 600
    // MiB of textures gives 0.
    const std::int64_t total = 512ll << 20;
    const std::int64_t left = total - m_pCore->textureBytes.load();
    return std::uint32_t(std::clamp<std::int64_t>(left, 0, total));
}

HResult Device::ResourceManagerDiscardBytes(std::uint32_t)
{
    return D3D_OK; // managed textures keep their CPU copy; nothing to evict
}

HResult Device::GetDeviceCaps(SCaps* caps) const
{
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = LayerCaps(D3DDEVTYPE_HAL);
    return D3D_OK;
}

HResult Device::GetDisplayMode(SDisplayMode* mode) const
{
    if (!mode) return D3DERR_INVALIDCALL;
    *mode = {m_params.BackBufferWidth, m_params.BackBufferHeight, m_params.FullScreen_RefreshRateInHz,
             m_params.BackBufferFormat};
    return D3D_OK;
}

HResult Device::Reset(SPresentParameters* params)
{
    if (!params) return D3DERR_INVALIDCALL;
    // A device still in state 1 cannot be reset. It must reach state 2 first.
    if (m_nLost == 1) return D3DERR_DEVICELOST;
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    // The automatic depth surface accepts only the four depth formats CreateDepthStencilSurface
    // also accepts.
    if (params->EnableAutoDepthStencil && params->AutoDepthStencilFormat != D3DFMT_D16 &&
        params->AutoDepthStencilFormat != D3DFMT_D24S8 && params->AutoDepthStencilFormat != D3DFMT_D24X8 &&
        params->AutoDepthStencilFormat != D3DFMT_D24X4S4)
        return D3DERR_INVALIDCALL;
    if (!detail::IsMultiSampleType(params->MultiSampleType)) return D3DERR_INVALIDCALL;
    // As in Direct3D, every default-pool object the application made must be
    // released first; they cannot survive a reset.
    if (m_pCore->defaultPoolObjects.load() > 0)
    {
        // The device is put into state 2, so TestCooperativeLevel keeps returning DEVICENOTRESET
        // until the application releases its default-pool objects and calls Reset again.
        m_nLost = 2;
        return D3DERR_INVALIDCALL;
    }
    if (m_pRecording) m_pRecording.reset();
    // The caller's parameters replace the old ones completely. Only zero sizes and an unknown
    // format are filled in below.
    m_params = *params;
    // Uses the same sizing rule as Init. The window is the application's or the layer window kept
    // at Init. If no SDL window is found, w and h stay 0 and each missing size becomes 1.
    if (m_params.Windowed && (m_params.BackBufferWidth == 0 || m_params.BackBufferHeight == 0))
    {
        int w = 0, h = 0;
        SDL_Window* sdl =
            m_pWindow ? plat::detail::GetSdlWindow(m_pWindow) : static_cast<SDL_Window*>(m_pOwnWindow);
        if (sdl) SDL_GetWindowSize(sdl, &w, &h);
        m_params.BackBufferWidth =
            m_params.BackBufferWidth ? m_params.BackBufferWidth : std::uint32_t(std::max(w, 1));
        m_params.BackBufferHeight =
            m_params.BackBufferHeight ? m_params.BackBufferHeight : std::uint32_t(std::max(h, 1));
    }
    if (m_params.BackBufferFormat == D3DFMT_UNKNOWN) m_params.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_pBackend->SetSwapInterval(!m_params.Windowed &&
                                m_params.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE);
    // Surfaces and states are rebuilt before the scene flag and the loss state are cleared, so if
    // surface creation fails, the loss state stays as it was.
    const HResult hr = CreateImplicitSurfaces();
    if (Failed(hr)) return hr;
    ResetStatesToDefaults();
    m_bInScene = false;
    m_nLost = 0;
    return D3D_OK;
}

HResult Device::Present(const Rect* src, const Rect* dst, plat::Window*, const void*)
{
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    // Partial presents are not done. Any source or destination rectangle still shows the whole
    // frame, and the notice is printed only on the first such call in the process.
    if (src || dst)
    {
        static bool logged = false;
        if (!logged)
            plat::OutputDebugString(
                "Direct3D layer: Present rectangles are not supported; the whole frame is shown\n");
        logged = true;
    }
    // While the device is lost or waiting for a reset, Present returns DEVICELOST in both cases,
    // never DEVICENOTRESET.
    if (TestCooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
    // The flag is true for DISCARD, and for FLIP with a single back buffer; every other swap
    // effect or buffer count passes false. The current gamma ramp goes to the backend on every
    // present.
    const bool backBufferFree = m_params.SwapEffect == D3DSWAPEFFECT_DISCARD ||
                                (m_params.SwapEffect == D3DSWAPEFFECT_FLIP && m_params.BackBufferCount == 1);
    m_pBackend->Present(m_pBackBuffer, m_gamma, backBufferFree);
    return D3D_OK;
}

HResult Device::GetBackBuffer(std::uint32_t index, std::uint32_t, Surface** surface)
{
    // Every valid index, 0 to BackBufferCount - 1, returns the same single back buffer surface,
    // with a reference the caller must Release. The second argument is ignored.
    if (!surface || index >= m_params.BackBufferCount) return D3DERR_INVALIDCALL;
    m_pBackBuffer->AddRef();
    *surface = m_pBackBuffer;
    return D3D_OK;
}

HResult Device::GetFrontBuffer(Surface* dest)
{
    if (!dest) return D3DERR_INVALIDCALL;
    // Only an image surface in system memory takes the copy, in the one
    // format the front buffer is handed out in.
    if (dest->GetFormat() != D3DFMT_A8R8G8B8 || dest->GetPool() != D3DPOOL_SYSTEMMEM ||
        dest->GetContainer() || dest->IsGpuOnly())
        return D3DERR_INVALIDCALL;
    // Reading the picture needs the GL context.
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    // The destination must match the front buffer size reported by the backend exactly. For
    // example, a 1280 by 720 front buffer needs a 1280 by 720 surface.
    int width = 0, height = 0;
    m_pBackend->FrontBufferSize(&width, &height);
    if (dest->Width() != std::uint32_t(width) || dest->Height() != std::uint32_t(height))
        return D3DERR_INVALIDCALL;
    // Loss is checked only after the arguments pass, so a wrong surface gets INVALIDCALL even
    // while the device is lost.
    if (TestCooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
    SLockedRect locked{};
    // The whole surface is locked to get its pointer and pitch. The backend writes every row at
    // that pitch before the surface is unlocked.
    const HResult hr = dest->LockRect(&locked, nullptr, 0);
    if (Failed(hr)) return hr;
    m_pBackend->ReadFrontBuffer(static_cast<std::uint8_t*>(locked.pBits), std::size_t(locked.Pitch), width,
                                height);
    dest->UnlockRect();
    return D3D_OK;
}

void Device::SetGammaRamp(std::uint32_t, const SGammaRamp* ramp)
{
    // The first argument is ignored. A null ramp is ignored too. A stored ramp takes effect at the
    // next Present.
    if (ramp) m_gamma = *ramp;
}

void Device::GetGammaRamp(SGammaRamp* ramp) const
{
    if (ramp) *ramp = m_gamma;
}

void Device::SetStateCacheEnabled(bool enabled)
{
    m_pBackend->SetCacheEnabled(enabled);
}

void Device::WaitIdle()
{
    // These three calls do nothing without a backend or off the owner thread, and EndFragmentCount
    // then returns 0. Other threads get no error.
    if (m_pBackend && IsOwnerThread()) m_pBackend->WaitIdle();
}

void Device::BeginFragmentCount()
{
    if (m_pBackend && IsOwnerThread()) m_pBackend->BeginFragmentCount();
}

std::uint64_t Device::EndFragmentCount()
{
    return m_pBackend && IsOwnerThread() ? m_pBackend->EndFragmentCount() : 0;
}

std::size_t Device::ProgramCount() const
{
    // Reads straight from the backend, so this requires a successful Init.
    return m_pBackend->ProgramCount();
}

HResult Device::PrepareProgram(std::uint32_t fvf, std::uint32_t primitive)
{
    // Only the context owner compiles; loader threads never touch GL.
    if (!IsOwnerThread() || !m_pBackend || (fvf & 1)) return D3DERR_INVALIDCALL;
    if (primitive < D3DPT_POINTLIST || primitive > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // Builds the program that a draw of this primitive would need with the current live state. The
    // live state itself is not changed. Odd fvf values are refused because bit 0 marks a shader
    // handle.
    detail::SDrawSetup setup = DrawSetup();
    // If an engine vertex shader is bound, its program is used and the fvf argument is ignored.
    // Otherwise the given FVF replaces the bound one, for this call only.
    if (setup.engineVs < 0) setup.fvf = fvf;
    return m_pBackend->PrepareProgram(*m_pLive, setup, primitive) ? D3D_OK : D3DERR_INVALIDCALL;
}

void Device::MarkLoadingFinished()
{
    // The flag lives in the shared core, where the backend also has access. GetStatistics reads
    // the matching counters from the same core.
    m_pCore->loadingFinished.store(true, std::memory_order_relaxed);
}

SDeviceStatistics Device::GetStatistics() const
{
    SDeviceStatistics s;
    s.programs = m_pCore->programsCompiled.load(std::memory_order_relaxed);
    s.programsAfterLoading = m_pCore->programsAfterLoading.load(std::memory_order_relaxed);
    return s;
}

// ---------------------------------------------------------------- resources

HResult Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                              std::uint32_t usage, Format format, std::uint32_t pool, Texture** texture)
{
    // The output is cleared before any check, so every failure leaves the caller with null.
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Each dimension must be 1 to 4096, and pools past SYSTEMMEM are refused. Render targets must
    // be in the default pool, and dynamic textures cannot be managed.
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    Direct3D d3d;
    // Format support is checked on a new Direct3D object, with X8R8G8B8 as the adapter format and
    // only the render-target bit of the usage.
    if (Failed(d3d.CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage & D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_TEXTURE, format)))
        return D3DERR_INVALIDCALL;
    if (GetFormatInfo(format).compressed && ((width | height) & 3) && (width > 2 || height > 2) &&
        ((width & 3) || (height & 3)))
    {
        // Direct3D allows compressed sizes that are not multiples of 4 only
        // below a block; larger ones are rounded up in memory anyway.
    }
    // Only render-target textures get GL storage here, through EnsureTexture, so only they need
    // the owner thread. No texture is added to defaultPoolObjects, so none of them blocks Reset.
    if ((usage & D3DUSAGE_RENDERTARGET) && !IsOwnerThread()) return D3DERR_INVALIDCALL;
    auto* t = new Texture(m_pCore, width, height, levels, usage, format, pool);
    if (usage & D3DUSAGE_RENDERTARGET) m_pBackend->EnsureTexture(t);
    *texture = t;
    return D3D_OK;
}

HResult Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                   std::uint32_t pool, VertexBuffer** vb)
{
    if (!vb) return D3DERR_INVALIDCALL;
    *vb = nullptr;
    // Only the length and pool are checked. Usage and FVF are stored as given, and buffers are not
    // counted as default-pool objects.
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    *vb = new VertexBuffer(m_pCore, D3DRTYPE_VERTEXBUFFER, length, usage, fvf, pool);
    return D3D_OK;
}

HResult Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                  std::uint32_t pool, IndexBuffer** ib)
{
    if (!ib) return D3DERR_INVALIDCALL;
    *ib = nullptr;
    // Only 16- and 32-bit indices are accepted. DrawIndexedPrimitive later reads the format back
    // to get 2 or 4 bytes per index.
    if (length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *ib = new IndexBuffer(m_pCore, D3DRTYPE_INDEXBUFFER, length, usage, format, pool);
    return D3D_OK;
}

HResult Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                   std::uint32_t multiSample, bool lockable, Surface** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The owner thread is required because GL storage is created at once, below.
    if (width == 0 || height == 0 || !detail::IsMultiSampleType(multiSample) || !IsOwnerThread())
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 &&
        format != D3DFMT_X1R5G5B5 && format != D3DFMT_A1R5G5B5)
        return D3DERR_INVALIDCALL;
    auto* s = new Surface(m_pCore, nullptr, 0, format, width, height, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET,
                          lockable);
    // The surface is counted in defaultPoolObjects and flagged with m_bCountsDefault. Reset
    // refuses while the count is above zero.
    ++m_pCore->defaultPoolObjects;
    s->m_bCountsDefault = true;
    // SamplesFor turns the multisample type into the sample count that SetRenderTarget compares
    // between target and depth.
    s->m_nSamples = detail::SamplesFor(multiSample);
    m_pBackend->CreateSurfaceStorage(s);
    *surface = s;
    return D3D_OK;
}

HResult Device::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                          std::uint32_t multiSample, Surface** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !detail::IsMultiSampleType(multiSample) || !IsOwnerThread())
        return D3DERR_INVALIDCALL;
    // The same four depth formats that Reset accepts. Of these, only D24S8 and D24X4S4 have
    // stencil bits, which Clear checks.
    if (format != D3DFMT_D16 && format != D3DFMT_D24S8 && format != D3DFMT_D24X8 && format != D3DFMT_D24X4S4)
        return D3DERR_INVALIDCALL;
    auto* s = new Surface(m_pCore, nullptr, 0, format, width, height, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL,
                          false);
    ++m_pCore->defaultPoolObjects;
    s->m_bCountsDefault = true;
    s->m_nSamples = detail::SamplesFor(multiSample);
    m_pBackend->CreateSurfaceStorage(s);
    *surface = s;
    return D3D_OK;
}

HResult Device::CreateImageSurface(std::uint32_t width, std::uint32_t height, Format format,
                                   Surface** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Image surfaces are system-memory surfaces, up to 16384 in each direction, always lockable
    // and not counted as default-pool objects. They need no owner thread. Depth and unknown
    // formats are refused.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
    const SFormatInfo info = GetFormatInfo(format);
    if (!info.known || info.depth) return D3DERR_INVALIDCALL;
    *surface = new Surface(m_pCore, nullptr, 0, format, width, height, D3DPOOL_SYSTEMMEM, 0, true);
    return D3D_OK;
}

HResult Device::CopyRects(Surface* src, const Rect* srcRects, std::uint32_t count, Surface* dst,
                          const Point* dstPoints)
{
    if (!src || !dst || src == dst) return D3DERR_INVALIDCALL;
    // Formats must match exactly, because bytes are copied with no conversion.
    if (src->GetFormat() != dst->GetFormat()) return D3DERR_INVALIDCALL;
    const Format fmt = src->GetFormat();
    const SFormatInfo info = GetFormatInfo(fmt);
    if (info.depth) return D3DERR_INVALIDCALL;
    const Rect whole{0, 0, std::int32_t(src->Width()), std::int32_t(src->Height())};
    // A null rectangle list means one copy of the whole source. Without destination points, that
    // copy lands at 0,0.
    if (!srcRects) count = 1;
    const bool srcGpu = src->IsGpuOnly(), dstGpu = dst->IsGpuOnly();
    // GPU-only surfaces are read or written through GL, so only the owner thread may copy to or
    // from them.
    if ((srcGpu || dstGpu) && !IsOwnerThread()) return D3DERR_INVALIDCALL;
    // Validate every rectangle before copying any.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // Every rectangle is checked before any byte moves, so a bad one late in the list leaves
        // the destination untouched. Without a point list, each rectangle lands at its own
        // coordinates.
        const Rect r = srcRects ? srcRects[i] : whole;
        const Point p = dstPoints ? dstPoints[i] : Point{r.left, r.top};
        // A rectangle must be non-empty and lie inside the source. For example, {10,10,20,20} on a
        // 16 by 16 source fails on right and bottom.
        if (r.left < 0 || r.top < 0 || r.right > whole.right || r.bottom > whole.bottom ||
            r.left >= r.right || r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        if (p.x < 0 || p.y < 0 || p.x + (r.right - r.left) > std::int32_t(dst->Width()) ||
            p.y + (r.bottom - r.top) > std::int32_t(dst->Height()))
            return D3DERR_INVALIDCALL;
        // Compressed formats are copied in 4 by 4 blocks, so the source corner and the destination
        // point must both be multiples of 4.
        if (info.compressed && ((r.left | r.top | p.x | p.y) & 3)) return D3DERR_INVALIDCALL;
    }
    const std::size_t srcPitch = RowPitch(fmt, src->Width()), dstPitch = RowPitch(fmt, dst->Width());
    std::vector<std::uint8_t> dstImage;
    std::uint8_t* dstBase = nullptr;
    // A GPU destination is read back whole, patched on the CPU and written back whole at the end.
    // Pixels outside the rectangles keep their old contents.
    if (dstGpu)
    {
        dstImage.resize(ImageBytes(fmt, dst->Width(), dst->Height()));
        const Rect all{0, 0, std::int32_t(dst->Width()), std::int32_t(dst->Height())};
        if (!m_pBackend->ReadSurface(dst, all, dstImage.data(), dstPitch)) return D3DERR_INVALIDCALL;
        dstBase = dstImage.data();
    }
    else
        dstBase = dst->Cpu().data();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Rect r = srcRects ? srcRects[i] : whole;
        const Point p = dstPoints ? dstPoints[i] : Point{r.left, r.top};
        // Rows are counted as RowCount counts them. For compressed formats, the start rows are
        // divided by 4, so a rectangle starting at y = 8 begins at block row 2. Column offsets are
        // the byte width of the columns to their left.
        const std::uint32_t rows = RowCount(fmt, std::uint32_t(r.bottom - r.top));
        const std::size_t rowBytes = RowPitch(fmt, std::uint32_t(r.right - r.left));
        const std::uint32_t srcRow0 = info.compressed ? std::uint32_t(r.top) / 4 : std::uint32_t(r.top);
        const std::uint32_t dstRow0 = info.compressed ? std::uint32_t(p.y) / 4 : std::uint32_t(p.y);
        const std::size_t srcCol = RowPitch(fmt, std::uint32_t(r.left));
        const std::size_t dstCol = RowPitch(fmt, std::uint32_t(p.x));
        // A GPU source is read one rectangle at a time into a tightly packed buffer, with rowBytes
        // as the pitch. Each row is then copied into place.
        if (srcGpu)
        {
            std::vector<std::uint8_t> tmp(rowBytes * rows);
            if (!m_pBackend->ReadSurface(src, r, tmp.data(), rowBytes)) return D3DERR_INVALIDCALL;
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(dstBase + (dstRow0 + y) * dstPitch + dstCol, tmp.data() + y * rowBytes, rowBytes);
        }
        else
        {
            const std::uint8_t* s = src->Cpu().data();
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(dstBase + (dstRow0 + y) * dstPitch + dstCol,
                            s + (srcRow0 + y) * srcPitch + srcCol, rowBytes);
        }
    }
    // A failed write-back returns INVALIDCALL after the CPU work is done. A CPU destination was
    // written through Cpu() directly, so Touch is called on it afterwards.
    if (dstGpu)
    {
        if (!m_pBackend->WriteSurface(dst, dstImage.data(), dstPitch)) return D3DERR_INVALIDCALL;
    }
    else
        dst->Touch();
    return D3D_OK;
}

HResult Device::UpdateTexture(Texture* src, Texture* dst)
{
    if (!src || !dst) return D3DERR_INVALIDCALL;
    // Copies run only from a system-memory texture to a default-pool texture of the same format,
    // and never into a render-target texture.
    if (src->GetPool() != D3DPOOL_SYSTEMMEM || dst->GetPool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->GetFormat() != dst->GetFormat() || (dst->GetUsage() & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    if (dst->GetLevelCount() > src->GetLevelCount()) return D3DERR_INVALIDCALL;
    // A source with more levels is matched from the level of the same size.
    std::uint32_t first = 0;
    // Finds the source level whose width equals the destination's top level. For example, a
    // 256-wide source with 9 levels and a 64-wide destination match at level 2. The heights must
    // also match there, and enough source levels must follow.
    while (first < src->GetLevelCount() && src->LevelSurface(first)->Width() != dst->LevelSurface(0)->Width())
        ++first;
    if (first + dst->GetLevelCount() > src->GetLevelCount() ||
        src->LevelSurface(first)->Height() != dst->LevelSurface(0)->Height())
        return D3DERR_INVALIDCALL;
    // Only the CPU images are copied, with no owner-thread check and no backend call. BumpVersion
    // is called once, after every level is copied.
    for (std::uint32_t l = 0; l < dst->GetLevelCount(); ++l)
        dst->LevelSurface(l)->Cpu() = src->LevelSurface(first + l)->Cpu();
    dst->BumpVersion();
    return D3D_OK;
}

// ---------------------------------------------------------------- targets and frame

HResult Device::SetRenderTarget(Surface* target, Surface* depth)
{
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    if (target && !(target->GetUsage() & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    if (depth && !(depth->GetUsage() & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    // A null target keeps the current one, so SetRenderTarget(nullptr, depth) changes only the
    // depth surface. A null depth always unbinds depth.
    Surface* newTarget = target ? target : m_pRenderTarget;
    // The depth surface may be larger than the target but never smaller in either dimension.
    if (depth && newTarget && (depth->Width() < newTarget->Width() || depth->Height() < newTarget->Height()))
        return D3DERR_INVALIDCALL;
    // A target and its depth surface are drawn sample for sample.
    if (depth && newTarget && depth->Samples() != newTarget->Samples()) return D3DERR_INVALIDCALL;
    // References are taken before old ones are released, so rebinding the surfaces already bound
    // cannot free them.
    if (newTarget) newTarget->AddRef();
    if (depth) depth->AddRef();
    if (m_pRenderTarget) m_pRenderTarget->Release();
    if (m_pDepth) m_pDepth->Release();
    m_pRenderTarget = newTarget;
    m_pDepth = depth;
    m_pBackend->SetTargets(m_pRenderTarget, m_pDepth);
    // A new target gets a viewport covering it, as in Direct3D.
    if (newTarget)
    {
        // The viewport is written straight to the live state, even while a block is recorded. No
        // viewport change flag is set.
        m_pLive->viewport = SViewport{0, 0, newTarget->Width(), newTarget->Height(), 0.0f, 1.0f};
        m_pBackend->MarkDirty(detail::kDirtyTargets | detail::kDirtyMisc | detail::kDirtyRaster);
    }
    return D3D_OK;
}

HResult Device::GetRenderTarget(Surface** target)
{
    if (!target) return D3DERR_INVALIDCALL;
    *target = m_pRenderTarget;
    if (m_pRenderTarget) m_pRenderTarget->AddRef();
    // The caller gets a reference it must Release. With nothing bound, it gets null and
    // D3DERR_NOTFOUND.
    return m_pRenderTarget ? D3D_OK : D3DERR_NOTFOUND;
}

HResult Device::GetDepthStencilSurface(Surface** depth)
{
    if (!depth) return D3DERR_INVALIDCALL;
    *depth = m_pDepth;
    if (m_pDepth) m_pDepth->AddRef();
    return m_pDepth ? D3D_OK : D3DERR_NOTFOUND;
}

HResult Device::BeginScene()
{
    // Only nesting is checked here. Clears and draws do not check for an open scene.
    if (m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HResult Device::EndScene()
{
    if (!m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

HResult Device::Clear(std::uint32_t count, const SRect* rects, std::uint32_t flags, Color color, float z,
                      std::uint32_t stencil)
{
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    // Depth or stencil flags need a bound depth surface, and stencil also needs a format with
    // stencil bits. The first check also keeps the second from reading a null depth pointer.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_pDepth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && m_pDepth->GetFormat() != D3DFMT_D24S8 &&
        m_pDepth->GetFormat() != D3DFMT_D24X4S4)
        return D3DERR_INVALIDCALL;
    // A z outside 0..1 is refused, even when no depth flag is given.
    if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
    // While the device is lost, a valid clear succeeds without doing anything, just as draws do.
    if (m_nLost) return D3D_OK;
    m_pBackend->Clear(*m_pLive, count, rects, flags, color, z, stencil);
    return D3D_OK;
}

// ---------------------------------------------------------------- drawing

HResult Device::CheckDrawable() const
{
    if (!IsOwnerThread()) return D3DERR_INVALIDCALL;
    // Only stream 0 exists. Without a vertex buffer bound there, nothing can be drawn.
    if (!m_pLive->stream) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HResult Device::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    const HResult hr = CheckDrawable();
    if (Failed(hr)) return hr;
    const std::uint32_t vertices = VerticesFor(type, primitiveCount);
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    // Zero primitives, or a lost device, succeed without drawing, but only after the type check.
    if (primitiveCount == 0 || m_nLost) return D3D_OK;
    const std::uint32_t stride = m_pLive->stride;
    // The byte range is computed in 64 bits so large start values cannot wrap. For example, 100
    // triangles from vertex 10 at stride 32 need (10 + 300) * 32 = 9920 bytes.
    if (stride == 0 || (std::uint64_t(startVertex) + vertices) * stride > m_pLive->stream->Size())
        return D3DERR_INVALIDCALL; // would read past the end of the buffer
    detail::SDrawSetup setup = DrawSetup();
    m_pBackend->Draw(*m_pLive, setup, type, startVertex, vertices, false, 0);
    return D3D_OK;
}

HResult Device::DrawIndexedPrimitive(std::uint32_t type, std::uint32_t minIndex, std::uint32_t numVertices,
                                     std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    HResult hr = CheckDrawable();
    if (Failed(hr)) return hr;
    if (!m_pLive->indices) return D3DERR_INVALIDCALL;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0 || m_nLost) return D3D_OK;
    const std::uint32_t indices = VerticesFor(type, primitiveCount);
    const std::uint32_t indexSize = m_pLive->indices->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    // Index reads must fit the index buffer. For example, a 16-bit strip of 50 triangles from
    // index 100 needs (100 + 52) * 2 = 304 bytes.
    if ((std::uint64_t(startIndex) + indices) * indexSize > m_pLive->indices->Size())
        return D3DERR_INVALIDCALL;
    const std::uint32_t stride = m_pLive->stride;
    // Vertices are bounded by baseVertex + minIndex + numVertices, the range the caller declares.
    // The index values themselves are not read here.
    if (stride == 0 ||
        (std::uint64_t(m_pLive->baseVertex) + minIndex + numVertices) * stride > m_pLive->stream->Size())
        return D3DERR_INVALIDCALL;
    detail::SDrawSetup setup = DrawSetup();
    // The backend receives startIndex as the first index, numVertices as the vertex span, and the
    // derived index count.
    m_pBackend->Draw(*m_pLive, setup, type, startIndex, numVertices, true, indices);
    return D3D_OK;
}

detail::SDrawSetup Device::DrawSetup() const
{
    detail::SDrawSetup s;
    // The bound value is an FVF when bit 0 is clear, or a handle when bit 0 is set; a handle's
    // upper bits index m_vertexShaders. Slots hold the engine shader id plus one, so handle 5
    // names slot 2, and a slot holding 4 gives engineVs 3. Freed slots are skipped.
    const std::uint32_t vs = m_pLive->vertexShader;
    if (vs & 1)
    {
        const std::uint32_t index = vs >> 1;
        if (index < m_vertexShaders.size() && m_vertexShaders[index])
            s.engineVs = int(m_vertexShaders[index] - 1);
    }
    else
        s.fvf = vs;
    const std::uint32_t ps = m_pLive->pixelShader;
    // Pixel handles are slot plus one, and 0 means no pixel shader. Slots also hold the engine id
    // plus one.
    if (ps && ps <= m_pixelShaders.size() && m_pixelShaders[ps - 1])
        s.enginePs = int(m_pixelShaders[ps - 1] - 1);
    return s;
}

} // namespace plat::d3d

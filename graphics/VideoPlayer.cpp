/*
 * Plays video files through CBinkPlayer, which the class factory creates under the name
 * "IGUID_IBinkPlayer". There are three set-ups. Init (mode 1) uses windowed DirectDraw with an 800
 * x 600 offscreen surface that is blitted to the primary. InitFullscreen (mode 2) sets an
 * exclusive display mode and copies frames straight into the primary. InitOnScreen (mode 3) uses a
 * 1024 x 1024 Direct3D texture drawn through the model manager. PlayBink runs a modal loop of
 * wait, decode, copy and advance while pumping window messages, and ShowFrame shows one frame per
 * call inside a caller's loop. Each Init calls Done first, and Done releases every object and
 * resets the mode.
 */
#include "graphics/VideoPlayer.h"

#include "foundation/AssetMisses.h"
#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "platform/Thread.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/ddraw/DDraw.h"

#include <cstdio>
#include <cstring>

using namespace plat;
using namespace plat::ddraw;

std::uint32_t g_iIBinkPlayer = 0;

namespace
{

constexpr std::int32_t kWindowWidth = 800;
constexpr std::int32_t kWindowHeight = 600;
// The on-screen texture's side length. It also bounds the number of rows copied into that texture.
constexpr std::uint32_t kTextureSide = 1024;

bool UnusableType(std::uint32_t type)
{
    // The surface type is the library's copy format for a surface. Either of these values makes
    // every Init give up.
    return type == 0 || type == video::kVideoSurfaceNone;
}

// A close of the window or a quit request ends a modal video: its window's
// owner has the close (dispatched) and decides what follows.
bool EndsVideo(const Msg& msg)
{
    return msg.message == WM_CLOSE || IsQuitRequested();
}

IBaseInterface* CreateBinkPlayer()
{
    // The caller of the factory owns the new player.
    return new CBinkPlayer();
}

} // namespace

void RegisterBinkPlayer()
{
    RegisterClassFactory(&g_iIBinkPlayer, CreateBinkPlayer, "IGUID_IBinkPlayer");
}

// ---- the platform library and clock --------------------------------------

HBINK CVideoCalls::Open(const char* file, std::uint32_t flags)
{
    return video::OpenVideo(file, flags);
}
const char* CVideoCalls::LastError()
{
    return video::LastVideoError();
}
void CVideoCalls::Close(HBINK bink)
{
    video::CloseVideo(bink);
}
int CVideoCalls::DoFrame(HBINK bink)
{
    return video::DoFrame(bink);
}
int CVideoCalls::CopyToBuffer(HBINK bink, void* dest, std::int32_t pitch, std::uint32_t height,
                              std::uint32_t x, std::uint32_t y, std::uint32_t format)
{
    return video::CopyToBuffer(bink, dest, pitch, height, x, y, format);
}
int CVideoCalls::Wait(HBINK bink)
{
    return video::WaitVideo(bink);
}
void CVideoCalls::NextFrame(HBINK bink)
{
    video::NextFrame(bink);
}
std::uint32_t CVideoCalls::DDSurfaceType(DirectDrawSurface* surface)
{
    return video::DDSurfaceType(surface);
}
std::uint32_t CVideoCalls::D3DSurfaceType(d3d::Surface* surface)
{
    return video::D3DSurfaceType(surface);
}
void CVideoCalls::SetSoundSystem()
{
    video::UseDirectSound(nullptr);
}
void CVideoCalls::Sleep(std::uint32_t milliseconds)
{
    plat::Sleep(milliseconds);
}
std::int64_t CVideoCalls::Counter()
{
    // Starts at 0 so a failed query returns 0 instead of an unset value.
    std::int64_t count = 0;
    QueryPerformanceCounter(&count);
    return count;
}
std::int64_t CVideoCalls::Frequency()
{
    // Starts at 1 so a failed query still leaves a nonzero divisor.
    std::int64_t frequency = 1;
    QueryPerformanceFrequency(&frequency);
    return frequency;
}

// ---- CBinkPlayer ----------------------------------------------------------

CBinkPlayer::CBinkPlayer() = default;

CBinkPlayer::~CBinkPlayer()
{
    // Done releases every DirectDraw and Direct3D object the player holds.
    Done();
}

CGuidKey CBinkPlayer::GetGUID() const
{
    CGuidKey key;
    // Builds the key from the same name the factory registers under.
    return *MakeGuidKeyConcat(&key, "IGUID_", "IBinkPlayer");
}

const char* CBinkPlayer::DDErrorName(HResult hr)
{
    const char* name = DDErrorConstantName(hr);
    // Errors that DDErrorConstantName cannot name are logged with this fixed text.
    return name ? name : "ERROR IS NOT DEFINED";
}

HResult CBinkPlayer::Init(Window* window)
{
    XTRACE("CBinkPlayer::Init()");
    Done();
    m_hWnd = window;
    m_nAreaX = 0;
    m_nAreaY = 0;
    // Windowed playback always centres the video in an 800 x 600 area at the origin, the size of
    // the offscreen surface.
    m_nAreaWidth = kWindowWidth;
    m_nAreaHeight = kWindowHeight;
    m_nMode = 1;
    m_bOnScreen = false;
    return InitDirectDraw(false);
}

HResult CBinkPlayer::InitWindow(Window* window)
{
    XTRACE("CBinkPlayer::InitWindow()");
    return Init(window);
}

HResult CBinkPlayer::InitFullscreen(Window* window, int width, int height, int bitsPerPixel)
{
    XTRACE("CBinkPlayer::InitFullscreen()");
    Done();
    m_hWnd = window;
    m_nMode = 2;
    m_bOnScreen = false;
    m_nAreaX = 0;
    m_nAreaY = 0;
    // The area is the requested display mode, and SetDisplayMode also uses the bit depth.
    m_nAreaWidth = width;
    m_nAreaHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    return InitDirectDraw(true);
}

HResult CBinkPlayer::CreatePrimary(const char* failureFormat)
{
    SSurfaceDesc desc;
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    const HResult hr = m_lpDDraw->CreateSurface(&desc, &m_lpDDrawSurface, nullptr);
    if (hr != DD_OK)
    {
        // The member is nulled on failure so Done does not release a surface that was never made.
        // failureFormat receives the error name as its one argument.
        m_lpDDrawSurface = nullptr;
        g_ErrorLog.LogError(failureFormat, DDErrorName(hr));
    }
    return hr;
}

HResult CBinkPlayer::InitDirectDraw(bool exclusive)
{
    XTRACE("CBinkPlayer::InitDirectDraw()");
    m_bExclusive = exclusive;
    HResult hr = DirectDrawCreate(nullptr, &m_lpDDraw, nullptr);
    if (hr != DD_OK)
    {
        m_lpDDraw = nullptr;
        g_ErrorLog.LogError("Can`t create directdraw");
        Done();
        return hr;
    }
    hr =
        m_lpDDraw->SetCooperativeLevel(m_hWnd, exclusive ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL);
    if (hr != DD_OK)
    {
        g_ErrorLog.LogError("CBinkPlayer::InitDirectDraw::SetCooperativeLevel() return %s", DDErrorName(hr));
        // A result that is not DD_OK but is not a failure code is logged and set-up goes on.
        if (Failed(hr))
        {
            Done();
            return hr;
        }
    }
    if (exclusive)
    {
        hr = m_lpDDraw->SetDisplayMode(std::uint32_t(m_nAreaWidth), std::uint32_t(m_nAreaHeight),
                                       std::uint32_t(m_nBitsPerPixel));
        // A display mode that cannot be set is only logged, and the video plays in whatever mode
        // is current.
        if (hr != DD_OK)
            g_ErrorLog.LogError("CBinkPlayer::InitDirectDraw::SetDisplayMode() return %s", DDErrorName(hr));
    }
    DirectDrawSurface* made = nullptr;
    if (m_nMode == 1)
    {
        SSurfaceDesc desc;
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.dwWidth = kWindowWidth;
        desc.dwHeight = kWindowHeight;
        hr = m_lpDDraw->CreateSurface(&desc, &m_lpOffscreen, nullptr);
        if (hr != DD_OK)
        {
            m_lpOffscreen = nullptr;
            g_ErrorLog.LogError("CBinkPlayer::InitDirectDraw::CreateSurface( OFFSCREEN ) return %s",
                                DDErrorName(hr));
            if (Failed(hr))
            {
                Done();
                return hr;
            }
        }
        made = m_lpOffscreen;
    }
    else
    {
        hr = CreatePrimary("CBinkPlayer::InitDirectDraw::CreateSurface( PRIMARY ) return %s");
        if (Failed(hr))
        {
            g_ErrorLog.LogError("CBinkPlayer::InitDirectDraw(): Can`t create primary surface for video");
            Done();
            return hr;
        }
        made = m_lpDDrawSurface;
    }
    // The type comes from the surface frames are copied into: the offscreen surface in mode 1, the
    // primary in mode 2.
    m_nSurfaceType = m_pCalls->DDSurfaceType(made);
    if (UnusableType(m_nSurfaceType))
    {
        Done();
        return E_FAIL;
    }
    m_pCalls->SetSoundSystem();
    // Only mode 1 reaches this step without a primary, which it needs as the blit target in
    // ShowFrameBink.
    if (!m_lpDDrawSurface)
    {
        hr = CreatePrimary("CBinkPlayer::PlayBink::IDirectDraw_CreateSurface( PRIMARY ) return %s");
        // The 3-D device may have left its last frame in the window: when it
        // has presented an odd number of frames, one more black frame puts
        // both of its buffers to black before the video covers them.
        if (graph.m_lpDevice && (graph.m_nFrameCount & 1))
        {
            graph.Clear(3, 0);
            graph.Present();
        }
        if (!m_lpDDrawSurface)
        {
            Done();
            return E_FAIL;
        }
    }
    // Returns the result of the last step, which is DD_OK after creating the primary in mode 1.
    return hr;
}

HResult CBinkPlayer::InitOnScreen(Window* window, const Rect& rVideo)
{
    XTRACE("CBinkPlayer::InitOnScreen( HWND hWnd, const RECT& rVideo )");
    Done();
    m_hWnd = window;
    m_nMode = 3;
    m_bOnScreen = true;
    m_VideoRect = rVideo;
    // A set-up that fails is undone, as every Init's is: no half-made
    // texture is left for ShowFrame to draw.
    m_pTexture = new CTexture();
    // Frames are later copied into level 0 of this texture through m_lpTextureSurface.
    m_pTexture->CreateTexture(kTextureSide, kTextureSide, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED, 0);
    if (!m_pTexture->m_lpTexture)
    {
        Done();
        return E_FAIL;
    }
    const HResult hr = m_pTexture->m_lpTexture->GetSurfaceLevel(0, &m_lpTextureSurface);
    if (Failed(hr))
    {
        m_lpTextureSurface = nullptr;
        Done();
        return hr;
    }
    // The type comes from the texture surface, since that is where CopyToBuffer writes in mode 3.
    m_nSurfaceType = m_pCalls->D3DSurfaceType(m_lpTextureSurface);
    if (UnusableType(m_nSurfaceType))
    {
        Done();
        return E_FAIL;
    }
    m_pCalls->SetSoundSystem();
    return S_OK;
}

void CBinkPlayer::Open(const char* file)
{
    if (!file) file = "";
    // A video still open would be lost open (its handle overwritten): it is
    // closed first.
    Close();
    m_hBink = m_pCalls->Open(file, video::kVideoOpenDefault);
    // ShowFrame reopens by passing m_szFileName itself, so the copy is skipped when the source is
    // the buffer.
    if (file != m_szFileName) std::snprintf(m_szFileName, sizeof(m_szFileName), "%s", file);
    // Marks the file as failed so ShowFrame does not reopen a file that cannot be opened on every
    // call.
    m_bFileFailed = m_hBink == nullptr;
    // A video that cannot be played is skipped; the log says which and why.
    if (!m_hBink)
    {
        g_ErrorLog.LogError("CBinkPlayer::Open(): can't play \"%s\": %s", file, m_pCalls->LastError());
        NoteMissingAsset("video", file);
    }
    // One that is cut short plays what it holds, and says so.
    else if (m_hBink->FramesMissing)
        g_ErrorLog.LogError("CBinkPlayer::Open(): \"%s\" ends early: %u of its %u frames are missing", file,
                            m_hBink->FramesMissing, m_hBink->Frames + m_hBink->FramesMissing);
}

void CBinkPlayer::Close()
{
    if (m_hBink)
    {
        if (m_hBink->PicturesDamaged)
            g_ErrorLog.LogError("CBinkPlayer: \"%s\" is damaged: %u of its pictures did not decode",
                                m_szFileName, m_hBink->PicturesDamaged);
        m_pCalls->Close(m_hBink);
    }
    m_hBink = nullptr;
    // Resets pacing so the next video's first PaceSleep starts fresh.
    m_bPaceStarted = false;
}

bool CBinkPlayer::DecodeCurrent()
{
    // A result of 0 is taken as a decoded frame. Any other result closes the video.
    if (m_pCalls->DoFrame(m_hBink) == 0) return true;
    // A frame that does not decode will not decode later either: the video
    // ends here instead of being waited for.
    g_ErrorLog.LogError("CBinkPlayer: can't decode frame %u of \"%s\": %s", m_hBink->FrameNum, m_szFileName,
                        m_pCalls->LastError());
    m_bFileFailed = true;
    Close();
    return false;
}

void CBinkPlayer::PlayBink(const char* file, bool skipAllowed)
{
    XTRACE("CBinkPlayer::PlayBink()");
    m_bSkipAllowed = skipAllowed;
    Open(file);
    if (!m_hBink) return;

    // For example, an 800 x 600 area and a 640 x 480 video give an offset of 80, 60. A video wider
    // or taller than the area is placed at the area's corner in both directions.
    const std::int32_t dx = (m_nAreaWidth - std::int32_t(m_hBink->Width)) / 2;
    const std::int32_t dy = (m_nAreaHeight - std::int32_t(m_hBink->Height)) / 2;
    if (dx >= 0 && dy >= 0)
    {
        m_nDestX = m_nAreaX + dx;
        m_nDestY = m_nAreaY + dy;
    }
    else
    {
        m_nDestX = m_nAreaX;
        m_nDestY = m_nAreaY;
    }

    Msg msg;
    // One message is pumped before anything is drawn, so a close already waiting ends the video at
    // once.
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (EndsVideo(msg))
        {
            Close();
            return;
        }
    }

    // Modes 1 and 2 clear the primary to black, and mode 1 also clears the offscreen surface,
    // before the first frame.
    if (m_nMode != 3)
    {
        SBltFx fx;
        fx.dwFillColor = 0;
        if (m_lpDDrawSurface)
            m_lpDDrawSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        else
            g_ErrorLog.LogError("CBinkPlayer::PlayBink() m_lpDDrawSurface not Created!");
        if (m_nMode == 1 && m_lpOffscreen)
            m_lpOffscreen->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    while (m_hBink)
    {
        // A result of 0 is taken to mean a frame is due. Any other result sleeps about half a
        // millisecond through the pacing.
        if (m_pCalls->Wait(m_hBink) == 0)
        {
            if (m_bOnScreen)
                ShowFrame(false, true);
            else
                ShowFrameBink();
            // Showing a frame may have closed the video after a decode error, so the handle is
            // checked again.
            if (m_hBink)
            {
                // After the last frame Close nulls m_hBink, which ends the loop.
                if (m_hBink->FrameNum != m_hBink->Frames)
                    m_pCalls->NextFrame(m_hBink);
                else
                    Close();
            }
        }
        else
            PaceSleep(500);

        // At most one message is handled per pass, so frames keep their turn.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        if (msg.message == WM_QUIT)
        {
            // The shell's loop must still see the quit request: the video
            // ends and the message goes back in the queue.
            Close();
            PostQuitMessage(int(msg.wParam));
            return;
        }
        if (skipAllowed && ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
                            (msg.message == WM_COMMAND && msg.wParam == IDCANCEL) ||
                            (msg.message == WM_SYSCOMMAND && msg.wParam == SC_CLOSE)))
        {
            Close();
            return;
        }
        // Paint and erase messages are removed from the queue without being dispatched.
        if (msg.message == WM_PAINT || msg.message == WM_ERASEBKGND) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // Any other message is dispatched to the window, and a close or quit request then ends the
        // video.
        if (EndsVideo(msg)) Close();
    }
}

HResult CBinkPlayer::LockCopyUnlock(DirectDrawSurface* surface, bool restoreLogs)
{
    SSurfaceDesc desc;
    desc.dwSize = sizeof(desc);
    HResult hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    // A lost surface is restored once and the lock retried. restoreLogs only decides whether a
    // failed restore is logged.
    if (hr == DDERR_SURFACELOST)
    {
        hr = surface->Restore();
        if (hr != DD_OK)
        {
            if (restoreLogs) g_ErrorLog.LogError("CBinkPlayer::ShowFrameBink(): Can`t restore surface");
            return hr;
        }
        desc = SSurfaceDesc{};
        desc.dwSize = sizeof(desc);
        hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    }
    if (hr != DD_OK) return hr;
    // The surface's own height bounds the copy: a video taller than the
    // surface is cut, never written past the locked memory.
    m_pCalls->CopyToBuffer(m_hBink, desc.lpSurface, desc.lPitch, desc.dwHeight, std::uint32_t(m_nDestX),
                           std::uint32_t(m_nDestY), m_nSurfaceType);
    // Returns the unlock result, so a successful copy reports the result of Unlock.
    return surface->Unlock(nullptr);
}

HResult CBinkPlayer::ShowFrameBink()
{
    XTRACE("CBinkPlayer::ShowFrameBink()");
    if (!m_hBink || !DecodeCurrent()) return E_FAIL;
    HResult hr = S_OK;
    if (m_nMode == 1 && m_lpOffscreen)
    {
        // In mode 1 the frame is copied to the offscreen surface, then its 800 x 600 region is
        // blitted over the whole primary. hr ends up holding the blit result.
        hr = LockCopyUnlock(m_lpOffscreen, true);
        if (m_lpDDrawSurface)
        {
            Rect src{0, 0, kWindowWidth, kWindowHeight};
            hr = m_lpDDrawSurface->Blt(nullptr, m_lpOffscreen, &src, DDBLT_WAIT, nullptr);
            if (hr != DD_OK) g_ErrorLog.LogError("CBinkPlayer::ShowFrameBink() Can`t m_lpDDrawSurface->Blt");
        }
        else
            g_ErrorLog.LogError("CBinkPlayer::ShowFrameBink() primary surface not create");
    }
    else if (m_nMode == 2 && m_lpDDrawSurface)
        hr = LockCopyUnlock(m_lpDDrawSurface, false);
    return hr;
}

void CBinkPlayer::ShowFrame(bool reopen, bool ownFrame)
{
    XTRACE("CBinkPlayer::ShowFrame()");
    // Lets a caller loop a video: after the last frame closes it, the next call with reopen set
    // opens the same file, unless opening or decoding failed.
    if (reopen && !m_hBink && !m_bFileFailed && m_szFileName[0]) Open(m_szFileName);
    if (!m_hBink) return;
    if (!DecodeCurrent()) return;
    if (m_lpTextureSurface)
    {
        d3d::SLockedRect locked{};
        if (m_lpTextureSurface->LockRect(&locked, nullptr, 0) == S_OK)
        {
            // The texture's height bounds the copy, not the video's: a video
            // taller than the texture's 1024 rows would be written past the
            // locked memory.
            m_pCalls->CopyToBuffer(m_hBink, locked.pBits, locked.Pitch, kTextureSide, 0, 0, m_nSurfaceType);
            m_lpTextureSurface->UnlockRect();
        }
    }
    // ownFrame means this call draws a whole frame by itself: clear, draw, present.
    if (ownFrame) graph.Clear(3, 0);

    const int w = m_VideoRect.right - m_VideoRect.left;
    const int h = m_VideoRect.bottom - m_VideoRect.top;
    int tex[4] = {0, 0, int(kTextureSide), int(kTextureSide)};
    Rect screen = m_VideoRect;
    if (ownFrame)
    {
        // Maps a part of the texture proportional to the rectangle's size over 800 x 600. For
        // example, a 400 x 300 rectangle uses texels 0..512 in both directions.
        tex[2] = w * int(kTextureSide) / kWindowWidth;
        tex[3] = h * int(kTextureSide) / kWindowHeight;
        // The band is half of the unused height, scaled by h / 600. For example, h 600 and a
        // 480-row video give 600 * 120 / 1200 = 60, trimming 60 rows from the top and the bottom.
        const int band = h * (kWindowHeight - int(m_hBink->Height)) / 1200;
        screen.top += band;
        screen.bottom -= band;
    }
    // Without its texture (never set up, or a set-up that failed) the video
    // still runs but draws nothing over the caller's frame.
    if (m_pTexture && graph.m_lpDevice && g_pModelManager)
    {
        graph.m_lpDevice->BeginScene();
        g_pModelManager->DrawTexturedRect(screen.left, screen.top, screen.right, screen.bottom, tex[0],
                                          tex[1], tex[2], tex[3], m_pTexture,
                                          ownFrame ? SHADER_NORMAL : SHADER_ALPHA_EFFECT_NOLIGHT);
        graph.m_lpDevice->EndScene();
    }
    if (ownFrame)
    {
        // With its own frame the function returns here and does not advance, since PlayBink's loop
        // advances after ShowFrame.
        graph.Present();
        return;
    }
    // In a caller's frame the video advances only when a frame is due, and closes after its last
    // frame.
    if (m_pCalls->Wait(m_hBink) == 0)
    {
        if (m_hBink->FrameNum != m_hBink->Frames)
            m_pCalls->NextFrame(m_hBink);
        else
            Close();
    }
}

HResult CBinkPlayer::Done()
{
    XTRACE("CBinkPlayer::Done()");
    Close();
    // The display mode is restored only in fullscreen mode, and before the DirectDraw object it
    // belongs to is released.
    if (m_nMode == 2 && m_lpDDraw) m_lpDDraw->RestoreDisplayMode();
    m_nMode = 0;
    m_nAreaX = m_nAreaY = m_nAreaWidth = m_nAreaHeight = 0;
    m_nBitsPerPixel = 0;
    if (m_lpDDrawSurface) m_lpDDrawSurface->Release();
    m_lpDDrawSurface = nullptr;
    if (m_lpOffscreen) m_lpOffscreen->Release();
    m_lpOffscreen = nullptr;
    if (m_lpDDraw) m_lpDDraw->Release();
    m_lpDDraw = nullptr;
    // The texture surface is released before the texture that owns it is deleted.
    if (m_lpTextureSurface) m_lpTextureSurface->Release();
    m_lpTextureSurface = nullptr;
    delete m_pTexture;
    m_pTexture = nullptr;
    return S_OK;
}

void CBinkPlayer::PaceSleep(int microseconds)
{
    if (!m_bPaceStarted)
    {
        m_bPaceStarted = true;
        m_nPaceDebt = 0;
        m_nPaceOversleep = 0;
        m_nCounterFrequency = m_pCalls->Frequency();
    }
    // Requested sleep builds up in microseconds, and a sleep happens only once it exceeds the last
    // measured oversleep by more than 1 ms. For example, with steps of 500 and no oversleep, the
    // third call sleeps 1 ms. If that sleep takes 2000 µs, oversleep becomes 500 and the remaining
    // debt 500, so the next call does not sleep.
    m_nPaceDebt += microseconds;
    if (m_nPaceDebt - m_nPaceOversleep > 1000)
    {
        m_nPaceDebt -= m_nPaceOversleep;
        const std::int64_t before = m_pCalls->Counter();
        m_pCalls->Sleep(std::uint32_t(m_nPaceDebt / 1000));
        const std::int64_t after = m_pCalls->Counter();
        // The actual time slept is measured in microseconds from the performance counter. The
        // difference from the request, which may be negative, is carried to the next call.
        const std::int64_t slept =
            (after - before) * 1000000 / (m_nCounterFrequency > 0 ? m_nCounterFrequency : 1);
        m_nPaceOversleep = std::int32_t(slept - m_nPaceDebt);
        m_nPaceDebt %= 1000;
    }
}

// The loading and waiting screens and the saved-game thumbnail.
#include "app/MMApp.h"

#include "app/MenuHost.h"
#include "foundation/ErrorLog.h"
#include "foundation/Random.h"
#include "graphics/Mesh.h"
#include "graphics/Shaders.h"
#include "graphics/SurfaceManager.h"
#include "location/Location.h"
#include "platform/Window.h"
#include "platform/d3dx/D3DX.h"
#include "ui/menu/BaseMenu.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// The 2-D images' technique: texture times the blend factor.
constexpr int kImageTechnique = 19;
// "SUF_BARS": the filled cell and the empty cell side by side, 20 x 40 each.
constexpr plat::Rect kFilledCell{0, 0, 20, 40};
constexpr plat::Rect kEmptyCell{20, 0, 40, 40};

// The start of both screens: nothing cached from the frame before, the
// back buffer cleared, the surfaces drawn unmodulated.
bool BeginScreen()
{
    CMesh::ResetCurrent();
    if (g_pSurfaceManager) g_pSurfaceManager->ClearCache();
    graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF000000u);
    if (graph.m_lpDevice) graph.m_lpDevice->BeginScene();
    SetTextureFactor(0xFFFFFFFF, kFactorRenderState | kFactorPixelShader);
    return g_pSurfaceManager != nullptr;
}

void DrawPicture(const char* name)
{
    const int id = g_pSurfaceManager->FindName(name);
    if (id >= 0)
        g_pSurfaceManager->DrawSurface(id, kImageTechnique, 0, 0, graph.m_nScreenWidth, graph.m_nScreenHeight,
                                       nullptr);
}

// cells cells along the bottom, the first `progress` of them filled.
void DrawCells(int cells, int progress)
{
    const int bars = g_pSurfaceManager->FindName("SUF_BARS");
    if (bars < 0) return;
    for (int i = 0; i < cells; ++i)
    {
        const plat::Rect cell = CMMApp::CellRect(i, graph.m_nScreenHeight);
        g_pSurfaceManager->DrawSurfaceEx(bars, kImageTechnique, cell, i < progress ? kFilledCell : kEmptyCell,
                                         false);
    }
}

void EndScreen()
{
    if (graph.m_lpDevice) graph.m_lpDevice->EndScene();
    CMesh::ResetCurrent();
    // Presents, clears the draw counters and counts the frame.
    graph.Present();
}
} // namespace

plat::Rect CMMApp::CellRect(int index, int screenHeight)
{
    const int left = 20 + 24 * index, top = screenHeight - 60;
    return plat::Rect{left, top, left + 20, top + 40};
}

int CMMApp::ChooseWaitPicture(CRandom& random)
{
    return random.RandomInt(kWaitPictures);
}

void CMMApp::DrawLoadingScreen(int progress)
{
    XTRACE("CMMApp::DrawLoadingScreen");
    if (!graph.m_lpDevice) return;
    SetTextureFactorAlpha(1.0f, kFactorRenderState | kFactorPixelShader);
    if (BeginScreen())
    {
        DrawPicture("SUF_LOADING");
        DrawCells(kLoadingCells, progress);
    }
    EndScreen();
}

void CMMApp::DrawWaitScreen(int progress, const char* text, bool newPicture)
{
    XTRACE("CMMApp::DrawWaitScreen");
    // Once the window is closed (or a TERM came) the loading, the cycle and
    // the menus it stops show no more waiting pictures on their way out:
    // only the end's own (DrawEndScreen).
    if (m_bWindowClosed || plat::IsQuitRequested()) return;
    DrawWaitPicture(progress, text, newPicture);
}

void CMMApp::DrawEndScreen()
{
    // The program's end shows the waiting screen with a newly chosen
    // picture, after a Quit and after the window's close or a TERM alike:
    // the window stays up until the process ends, and would go on showing
    // the last frame (a menu, a flight) as if the game still ran.
    if (m_Services.GetEntered() > 0 && graph.m_lpDevice && g_pSurfaceManager) DrawWaitPicture(-1, "", true);
}

void CMMApp::DrawWaitPicture(int progress, const char*, bool newPicture)
{
    if (newPicture) m_nWaitPicture = ChooseWaitPicture(g_Random);
    if (!graph.m_lpDevice) return;
    if (BeginScreen())
    {
        char name[32];
        std::snprintf(name, sizeof name, "SUF_WAITING%d", m_nWaitPicture);
        DrawPicture(name);
        if (progress != -1) DrawCells(kWaitCells, progress);
    }
    EndScreen();
}

// ---- thumbnails -----------------------------------------------------------------

void CMMApp::MakeScreenShot()
{
    // The game's scene drawn anew into the back buffer whenever there is
    // one, not the picture shown last: that one has been through the gamma
    // ramp (F11/F12), which the save list's drawing of the thumbnail applies
    // a second time, and it has the window's size, which a resized window
    // makes other than the back buffer's.
    TakeThumbnail("CMMApp::MakeScreenShot", g_pMenuHost && g_Location.m_nCellsX > 0);
}

void CMMApp::MakeDialogScreenShot()
{
    TakeThumbnail("CMMApp::MakeDialogScreenShot", false);
}

namespace
{
// The picture as it was before the gamma ramp the device puts it through
// on its way to the screen: for each 8-bit value the ramp's output, the
// input whose output comes nearest. Nothing when the ramp changes nothing.
void UndoGammaRamp(plat::d3d::Device& device, plat::d3d::Surface& picture)
{
    plat::d3d::SGammaRamp ramp{};
    device.GetGammaRamp(&ramp);
    std::uint8_t back[3][256];
    bool identity = true;
    const std::uint16_t* channels[3] = {ramp.blue, ramp.green, ramp.red}; // B, G, R in memory
    for (int c = 0; c < 3; ++c)
    {
        int out[256];
        for (int i = 0; i < 256; ++i)
        {
            out[i] = int((std::uint32_t(channels[c][i]) * 255u + 32767u) / 65535u);
            identity = identity && out[i] == i;
        }
        for (int v = 0; v < 256; ++v)
        {
            int best = 0;
            for (int i = 1; i < 256; ++i)
                if (std::abs(out[i] - v) < std::abs(out[best] - v)) best = i;
            back[c][v] = std::uint8_t(best);
        }
    }
    if (identity) return;
    plat::d3d::SSurfaceDesc desc{};
    picture.GetDesc(&desc);
    plat::d3d::SLockedRect locked{};
    if (plat::Failed(picture.LockRect(&locked, nullptr, 0))) return;
    for (std::uint32_t y = 0; y < desc.Height; ++y)
    {
        std::uint8_t* row =
            static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * std::size_t(locked.Pitch);
        for (std::uint32_t x = 0; x < desc.Width; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 4 + std::uint32_t(c)] = back[c][row[x * 4 + std::uint32_t(c)]];
    }
    picture.UnlockRect();
}
} // namespace

void CMMApp::TakeThumbnail(const char* trace, bool drawScene)
{
    XTRACE(trace);
    using namespace plat::d3d;
    Device* device = graph.m_lpDevice;
    if (!device || !m_pThumbnail || graph.m_nScreenWidth <= 0 || graph.m_nScreenHeight <= 0) return;
    // The picture shown last: once a frame is presented the back buffer
    // holds an older one (the discarding present trades the two). A scene
    // drawn for the thumbnail is read from the back buffer, unshown.
    Surface* back = nullptr;
    if (drawScene)
    {
        // Drawn without a step of the world's clock: the save holds the
        // moment before it.
        g_MenuHost.DrawScene(false);
        if (plat::Failed(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) back = nullptr;
    }
    SSurfaceDesc desc{};
    if (back) back->GetDesc(&desc);
    // The front buffer has the window's size (the back buffer is stretched
    // into it).
    std::uint32_t width = back ? desc.Width : std::uint32_t(graph.m_nScreenWidth);
    std::uint32_t height = back ? desc.Height : std::uint32_t(graph.m_nScreenHeight);
    plat::Rect window{};
    if (!back && m_hWnd && plat::GetClientRect(m_hWnd, &window) && window.right > 0 && window.bottom > 0)
    {
        width = std::uint32_t(window.right);
        height = std::uint32_t(window.bottom);
    }
    // In the copy source's own format, not X8R8G8B8: CopyRects does not
    // convert, and fails between formats (a 16-bit back buffer); the front
    // buffer is read as A8R8G8B8 whatever the screen's.
    Surface* copy = nullptr;
    if (plat::Failed(device->CreateImageSurface(width, height, back ? desc.Format : D3DFMT_A8R8G8B8, &copy)))
    {
        g_ErrorLog.LogError("CreateImageSurface failed");
        if (back) back->Release();
        return;
    }
    const plat::HResult copied =
        back ? device->CopyRects(back, nullptr, 0, copy, nullptr) : device->GetFrontBuffer(copy);
    if (back) back->Release();
    // A copy that failed still goes into the thumbnail: the new surface is
    // black, and a black picture says the moment could not be taken, where
    // the picture kept from before would show another moment (maybe of
    // another game) as this save's.
    if (plat::Failed(copied))
        g_ErrorLog.LogError("Can`t copy rects from back buffer");
    else if (!back)
        UndoGammaRamp(*device, *copy);
    plat::d3d::D3DXLoadSurfaceFromSurface(m_pThumbnail, nullptr, nullptr, copy, nullptr, nullptr,
                                          plat::d3d::D3DX_DEFAULT, 0);
    copy->Release();
}

// The surface manager: image records, DXT3 image surfaces and tiled drawing.
#include "graphics/SurfaceManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/ResourceDB.h"
#include "foundation/Settings.h"
#include "foundation/Texture.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3dx/D3DX.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The one manager, created and freed by the resource engine, which clears this global when it
// frees it.
CSurfaceManager* g_pSurfaceManager = nullptr;

using plat::Rect;
using namespace plat::d3d;

namespace
{
// Rounds a non-negative value up to a DXT3 block edge, a multiple of 4: 250 gives 252, while 256
// and 0 stay as they are.
int Up4(int v)
{
    return (v + 3) & ~3;
}

// Gives -1, 0 or 1. Added to a scaled span in the draw code, it widens the texture rectangle by
// one pixel in the span's own direction.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// The second coordinate set repeats a pattern every 64 screen pixels.
void SetPatternCoordinates(CGeometryBuffer* quad, const Rect& screen)
{
    // Floats 0 and 1 are the position and floats 6 and 7 the pattern pair, so a vertex needs 8
    // floats (32 bytes). A quad with a smaller stride keeps its coordinates.
    if (!quad || !quad->m_pVertices || quad->m_nStride < 32) return;
    for (std::uint32_t i = 0; i < quad->m_nVertexCount; ++i)
    {
        float* v = reinterpret_cast<float*>(quad->m_pVertices + i * quad->m_nStride);
        // Example: a vertex at x 127.5 on a tile whose screen left is 0 gives 128 / 64 = 2, which
        // is two full repeats.
        v[6] = (v[0] + 0.5f - static_cast<float>(screen.left)) / 64.0f;
        v[7] = (v[1] + 0.5f - static_cast<float>(screen.top)) / 64.0f;
    }
}
} // namespace

// The image surfaces go first, then the staging texture. The manager owns both.
CSurfaceManager::~CSurfaceManager()
{
    ReleaseSurfaces();
    FreeStaging();
}

// The surface reference that GetSurfaceLevel gave in Init is released before its texture is
// deleted. Both pointers are nulled, so a second call does nothing.
void CSurfaceManager::FreeStaging()
{
    if (m_pStagingSurface) m_pStagingSurface->Release();
    m_pStagingSurface = nullptr;
    delete m_pStaging;
    m_pStaging = nullptr;
}

void CSurfaceManager::SetWorkTextures(CTexture* first, CTexture* second)
{
    m_pWork[0] = first;
    m_pWork[1] = second;
}

// Afterwards no tile can compare equal with the cache, because no image tile has a left edge of
// -1.
void CSurfaceManager::ClearCache()
{
    m_pLastSurface = nullptr;
    m_LastTile = plat::Rect{-1, -1, -1, -1};
}

bool CSurfaceManager::Init(const char* section)
{
    XTRACE("CSurfaceManager::Init");
    // A second Init replaces the records: their surfaces would be lost
    // unreleased.
    ReleaseSurfaces();
    // DefaultManager::Init sets m_nCount. Blank records are made even when it fails, so ids are
    // checked against the right count, and each blank record has size 0 and never makes a surface.
    const bool ok = DefaultManager::Init(section);
    m_Records.assign(static_cast<std::size_t>(m_nCount), SImageRecord());
    // The field reads below look up records in this section.
    if (ok) g_ResourceDB.SelectSection(section, false);
    for (int i = 0; ok && i < m_nCount; ++i)
    {
        SImageRecord& r = m_Records[static_cast<std::size_t>(i)];
        const char* rec = GetName(i);
        g_ResourceDB.GetStringField(rec, "Filename", r.fileName, sizeof(r.fileName));
        r.width = g_ResourceDB.GetIntegerField(rec, "WIDTH", 0);
        r.height = g_ResourceDB.GetIntegerField(rec, "HEIGHT", 0);
        r.noFilter = g_ResourceDB.GetIntegerField(rec, "NOFILTER", 0) == 1;
        r.noFilterAlpha = g_ResourceDB.GetIntegerField(rec, "NOFILTERALPHA", 0) == 1;
        // When WIDTH or HEIGHT is 0, the size is read from the file itself. If the file cannot be
        // read, the record keeps its zero size and GetSurface never makes a surface for it.
        if (r.width == 0 || r.height == 0)
        {
            plat::d3d::SImageInfo info;
            if (!plat::Failed(plat::d3d::D3DXGetImageInfoFromFileA(r.fileName, &info)))
            {
                r.width = static_cast<std::int32_t>(info.Width);
                r.height = static_cast<std::int32_t>(info.Height);
            }
            else
                g_ErrorLog.LogError("CSurfaceManager::Init %s", plat::d3d::D3DXGetLastErrorText());
        }
    }
    // The staging texture is rebuilt at each Init: one 256 x 256 DXT3 level in system memory. If
    // it cannot be created, m_pStagingSurface stays null and CopyTile's staged path refuses every
    // tile.
    FreeStaging();
    m_pStaging = new CTexture;
    m_pStaging->CreateTexture(kTile, kTile, 1, D3DFMT_DXT3, D3DPOOL_SYSTEMMEM, 0);
    if (m_pStaging->m_lpTexture) m_pStaging->m_lpTexture->GetSurfaceLevel(0, &m_pStagingSurface);
    return ok;
}

Surface* CSurfaceManager::GetSurface(int id)
{
    // An id out of range, including any id after an Init that found no records, gives null.
    if (id < 0 || id >= static_cast<int>(m_Records.size())) return nullptr;
    SImageRecord& r = m_Records[static_cast<std::size_t>(id)];
    // A surface is made on first use and kept until ReleaseSurfaces.
    if (r.surface) return r.surface;
    // A record without a size (its file gave none at Init, which logged
    // it) makes no surface: a surface of size 0 fails, is never kept, and
    // its line would be written again at every draw of the picture.
    if (!graph.m_lpDevice || r.width <= 0 || r.height <= 0) return nullptr;
    // DXT3 surfaces are made of whole 4 x 4 blocks, so an image of 250 x 130 gets a surface of 252
    // x 132.
    const auto w = static_cast<std::uint32_t>(Up4(r.width)), h = static_cast<std::uint32_t>(Up4(r.height));
    if (plat::Failed(graph.m_lpDevice->CreateImageSurface(w, h, D3DFMT_DXT3, &r.surface)) || !r.surface)
    {
        g_ErrorLog.LogError("CTexture::LoadFromFile Can`t create surface");
        r.surface = nullptr;
        return nullptr;
    }
    // With NOFILTER set, the load uses triangle filtering; otherwise it uses the library's default
    // filter.
    const std::uint32_t filter = r.noFilter ? plat::d3d::D3DX_FILTER_TRIANGLE : plat::d3d::D3DX_DEFAULT;
    // A failed load is logged, but the surface is still kept and returned, so later draws do not
    // try the file again.
    if (plat::Failed(plat::d3d::D3DXLoadSurfaceFromFileA(r.surface, nullptr, nullptr, r.fileName, nullptr,
                                                         filter, 0, nullptr)))
        g_ErrorLog.LogError("CSurfaceManager::GetSurface Can`t load surface '%s': %s", r.fileName,
                            plat::d3d::D3DXGetLastErrorText());
    return r.surface;
}

bool CSurfaceManager::LoadTile(int id, int left, int top)
{
    Surface* surface = GetSurface(id);
    if (!surface) return false;
    const SImageRecord& r = m_Records[static_cast<std::size_t>(id)];
    // DXT3 blocks are 4 x 4: a tile starts on a block.
    if (left < 0 || top < 0 || left >= r.width || top >= r.height || left % 4 || top % 4) return false;
    const Rect image{left, top, std::min(r.width, left + kTile), std::min(r.height, top + kTile)};
    if (!CopyTile(surface, Rect{left, top, Up4(image.right), Up4(image.bottom)})) return false;
    // The cache stores the unrounded image rectangle. This is the same rectangle RenderSurface
    // compares its tiles with.
    m_pLastSurface = surface;
    m_LastTile = image;
    return true;
}

void CSurfaceManager::GetSurfaceSize(int out[2], int id) const
{
    // An unknown id gives 0 x 0. A known id gives the record's size, which is also 0 when neither
    // the record nor its file gave one.
    out[0] = out[1] = 0;
    if (id < 0 || id >= static_cast<int>(m_Records.size())) return;
    out[0] = m_Records[static_cast<std::size_t>(id)].width;
    out[1] = m_Records[static_cast<std::size_t>(id)].height;
}

void CSurfaceManager::ReleaseSurfaces()
{
    for (SImageRecord& r : m_Records)
        if (r.surface)
        {
            // Only the surfaces are freed. The records, the staging texture and the work textures
            // stay, and GetSurface remakes each surface on its next use.
            r.surface->Release();
            r.surface = nullptr;
        }
    // The tile cache goes with them: a new surface made at a freed one's
    // address would find its tile "already copied" and draw the old picture.
    m_pLastSurface = nullptr;
}

void CSurfaceManager::ClearStaging()
{
    // The whole staging level is zeroed in place. Without a staging surface, or when the lock
    // fails, nothing changes.
    if (!m_pStagingSurface) return;
    SLockedRect locked{};
    if (plat::Failed(m_pStagingSurface->LockRect(&locked, nullptr, 0))) return;
    // DXT3 rows: 256 pixel rows are 64 block rows of 1,024 bytes.
    for (int row = 0; row < kTile / 4; ++row)
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + row * locked.Pitch, 0, 4 * kTile);
    m_pStagingSurface->UnlockRect();
}

std::vector<SSurfaceTile> CSurfaceManager::PlanTiles(int width, int height, const Rect& s)
{
    std::vector<SSurfaceTile> tiles;
    // A size of zero or less gives no tiles, which also keeps the divisions by width and height
    // below from dividing by zero.
    if (width <= 0 || height <= 0) return tiles;
    // Tiles go row by row, left to right. A 600 x 300 image gives 3 x 2 tiles, with a last column
    // 88 pixels wide and a last row 44 high.
    for (int j = 0; j <= (height - 1) / kTile; ++j)
        for (int i = 0; i <= (width - 1) / kTile; ++i)
        {
            SSurfaceTile t;
            t.column = i, t.row = j;
            const int w = std::min(kTile, width - kTile * i), h = std::min(kTile, height - kTile * j);
            t.image = Rect{kTile * i, kTile * j, kTile * i + w, kTile * j + h};
            t.copy = Rect{t.image.left, t.image.top, Up4(t.image.right), Up4(t.image.bottom)};
            // The products are taken in 64 bits. A tile's right edge uses the same formula as the
            // next tile's left edge, so neighbouring tiles meet with no gap. Example: a 600-wide
            // image drawn 300 wide from x 0 puts tile 1 at 128-256 and tile 2 at 256-300.
            const long long dx = s.right - s.left, dy = s.bottom - s.top;
            t.screen.left = s.left + static_cast<int>(dx * (kTile * i) / width);
            t.screen.right = s.left + static_cast<int>(dx * (kTile * i + w) / width);
            t.screen.top = s.top + static_cast<int>(dy * (kTile * j) / height);
            t.screen.bottom = s.top + static_cast<int>(dy * (kTile * j + h) / height);
            tiles.push_back(t);
        }
    return tiles;
}

bool CSurfaceManager::CopyTile(Surface* surface, const Rect& copy)
{
    // The counter goes up before any check, so failed copies are counted as well.
    ++m_nTileCopies;
    CTexture* work = m_pWork[0];
    // Tiles only ever go into the first work texture, at its top-left corner.
    if (!work || !work->m_lpTexture || !graph.m_lpDevice) return false;
    const int w = copy.right - copy.left, h = copy.bottom - copy.top;
    // The direct path needs both a dynamic work texture and the DirectCopy setting. Every other
    // case goes through the staging surface and UpdateTexture.
    if (work->m_bDynamic && g_Settings.DirectCopy)
    {
        XTRACE("Copy Data");
        SLockedRect src{}, dst{};
        // Only the copy rectangle is locked. Its edges must fall on block edges, which the callers
        // keep by rounding up with Up4 and masking with ~3.
        if (plat::Failed(surface->LockRect(&src, &copy, D3DLOCK_READONLY))) return false;
        // If the work texture cannot be locked, the source is unlocked before returning, so no
        // surface is left locked.
        if (plat::Failed(work->m_lpTexture->LockRect(0, &dst, nullptr, D3DLOCK_DISCARD)))
        {
            surface->UnlockRect();
            return false;
        }
        // One DXT3 block row is 4 pixel rows of 16-byte blocks: 4 w bytes.
        for (int row = 0; row < h / 4; ++row)
            std::memcpy(static_cast<std::uint8_t*>(dst.pBits) + row * dst.Pitch,
                        static_cast<const std::uint8_t*>(src.pBits) + row * src.Pitch,
                        static_cast<std::size_t>(4 * w));
        work->m_lpTexture->UnlockRect(0);
        surface->UnlockRect();
        return true;
    }
    XTRACE("UpdateTexture");
    // The tile goes to the staging surface's top-left corner. Only that w x h area is marked
    // dirty, so UpdateTexture uploads just that area.
    const plat::Point origin{0, 0};
    if (!m_pStagingSurface ||
        plat::Failed(graph.m_lpDevice->CopyRects(surface, &copy, 1, m_pStagingSurface, &origin)))
    {
        g_ErrorLog.LogError("Can`t copy rects");
        return false;
    }
    const Rect dirty{0, 0, w, h};
    m_pStaging->m_lpTexture->AddDirtyRect(&dirty);
    if (plat::Failed(graph.m_lpDevice->UpdateTexture(m_pStaging->m_lpTexture, work->m_lpTexture)))
    {
        g_ErrorLog.LogError("UpdateTexture fails");
        return false;
    }
    return true;
}

void CSurfaceManager::RenderSurface(Surface* surface, int width, int height, int technique, const Rect& s,
                                    CTexture* pattern)
{
    XTRACE("CSurfaceManager::RenderSurface");
    for (const SSurfaceTile& t : PlanTiles(width, height, s))
    {
        // A hit needs the same surface and the same image rectangle, which means the work texture
        // still holds that tile. A one-tile image drawn every frame is copied only once.
        const bool cached = m_pLastSurface == surface && m_LastTile.left == t.image.left &&
                            m_LastTile.top == t.image.top && m_LastTile.right == t.image.right &&
                            m_LastTile.bottom == t.image.bottom;
        if (!cached)
        {
            CopyTile(surface, t.copy);
            m_pLastSurface = surface;
            m_LastTile = t.image;
        }
        // Without the model or technique manager, the tiles are still copied and cached, but
        // nothing is drawn.
        if (!g_pModelManager || !g_pTexShaderManager) continue;
        const int screen[4] = {t.screen.left, t.screen.top, t.screen.right, t.screen.bottom};
        // The texture rectangle is measured in screen pixels and spans the whole 256-texel work
        // texture at this scale, so a partial tile shows only its own texels. Example: a 600-wide
        // image drawn 300 wide gives 76800 / 600 + 1 = 129.
        const int texture[4] = {0, 0, (s.right - s.left) * kTile / width + Sign(s.right - s.left),
                                (s.bottom - s.top) * kTile / height + Sign(s.bottom - s.top)};
        CGeometryBuffer* quad = g_pModelManager->SetScreenQuad(screen, texture, false);
        // The pattern coordinates are taken from this tile's screen rectangle, so the 64-pixel
        // repeat starts again at each tile.
        SetPatternCoordinates(quad, t.screen);
        CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad);
        // The work texture is the first texture and the pattern the second.
        if (mesh) g_pTexShaderManager->ApplyStateBlock(technique, mesh, m_pWork[0], pattern);
    }
}

void CSurfaceManager::RenderSurfaceEx(Surface* surface, int technique, const Rect& d, const Rect& src,
                                      bool inset)
{
    XTRACE("CSurfaceManager::RenderSurfaceEx");
    // A negative source start is treated as 0. The spans are absolute values, measured forward
    // from x0 and y0.
    const int x0 = std::max(0, src.left), y0 = std::max(0, src.top);
    const int W = std::abs(src.right - src.left), H = std::abs(src.bottom - src.top);
    // An empty source draws nothing, which also keeps PlanTiles from dividing by a zero size.
    if (W == 0 || H == 0) return;
    for (const SSurfaceTile& t : PlanTiles(W, H, d))
    {
        // Block-aligned in the image; the remainder before the wanted pixels
        // shifts the texture rectangle.
        const int left = x0 + t.image.left, top = y0 + t.image.top;
        // Example: for a source starting at x 6 that is 300 wide, tile 0 starts at 6, its copy
        // runs from 4 to Up4(262) = 264, and the clamp below cuts that to 260.
        Rect copy{left & ~3, top & ~3, Up4(x0 + t.image.right), Up4(y0 + t.image.bottom)};
        // A full tile of a source that does not start on a block edge spans
        // up to 259 texels once aligned out: more than the work texture
        // holds. The copy stops at its edge (a direct copy would write past
        // the texture, a staged one be refused), and the last texels of
        // such a tile come from the work texture's edge.
        copy.right = std::min(copy.right, copy.left + kTile);
        copy.bottom = std::min(copy.bottom, copy.top + kTile);
        CopyTile(surface, copy);
        m_pLastSurface = surface;
        // Every tile is copied here, with no cache test. The copy rectangle is stored, so a later
        // RenderSurface tile skips its copy only when its image rectangle is exactly this
        // rectangle.
        m_LastTile = copy;
        if (!g_pModelManager || !g_pTexShaderManager) continue;
        // The texture rectangle is in screen pixels: the skipped remainder
        // and the span of the whole 256-texel work texture, both scaled by
        // the destination-to-source ratio (as for a whole image).
        const long long dx = d.right - d.left, dy = d.bottom - d.top;
        // Example: 2 skipped texels drawn at twice the source size shift the texture rectangle by
        // 4 screen pixels.
        const int ox = static_cast<int>((left - copy.left) * dx / W);
        const int oy = static_cast<int>((top - copy.top) * dy / H);
        const int screen[4] = {t.screen.left, t.screen.top, t.screen.right, t.screen.bottom};
        const int texture[4] = {ox, oy, static_cast<int>(dx * kTile / W) + Sign(static_cast<int>(dx)),
                                static_cast<int>(dy * kTile / H) + Sign(static_cast<int>(dy))};
        CGeometryBuffer* quad = g_pModelManager->SetScreenQuad(screen, texture, inset);
        CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad);
        // Here the second work texture is bound as the second texture, where RenderSurface binds
        // its pattern.
        if (mesh) g_pTexShaderManager->ApplyStateBlock(technique, mesh, m_pWork[0], m_pWork[1]);
    }
}

void CSurfaceManager::DrawSurface(int id, int technique, int left, int top, int right, int bottom,
                                  CTexture* pattern)
{
    Surface* surface = GetSurface(id);
    if (!surface) return;
    const SImageRecord& r = m_Records[static_cast<std::size_t>(id)];
    // The record's own size is passed, so the whole image is stretched into the rectangle. An
    // image with no surface draws nothing.
    RenderSurface(surface, r.width, r.height, technique, Rect{left, top, right, bottom}, pattern);
}

void CSurfaceManager::DrawSurfaceEx(int id, int technique, const Rect& destination, const Rect& source,
                                    bool inset)
{
    Surface* surface = GetSurface(id);
    if (surface) RenderSurfaceEx(surface, technique, destination, source, inset);
}

#include "location/ShadowPass.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "graphics/ComplexObject.h"
#include "graphics/Mesh.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/Shaders.h"
#include "graphics/TexShaderManager.h"
#include "location/EffectRenderManager.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "world/ModelDraw.h"

#include <algorithm>
#include <cmath>

using namespace plat::d3d;

namespace
{
constexpr int kTile = int(CEffectRenderManager::kModelTextureSize);
constexpr int kAtlas = CShadowPass::kAtlasSize;
constexpr int kColumns = kAtlas / kTile;
static_assert(kColumns * kColumns == CShadowPass::kTilesPerAtlas);

// A line of the picture, the points kept being those with
// su * u + sv * v + k >= 0.
struct SLine
{
    float su, sv, k;
    float Side(const SEffectVertex& p) const { return su * p.u + sv * p.v + k; }
};

SEffectVertex Between(const SEffectVertex& a, const SEffectVertex& b, float t)
{
    SEffectVertex v = a;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    v.u = a.u + (b.u - a.u) * t;
    v.v = a.v + (b.v - a.v) * t;
    return v;
}
} // namespace

CShadowPass::~CShadowPass()
{
    // At program exit the device is gone: nothing is released through it.
    m_Atlas[0] = m_Atlas[1] = m_pPicture = nullptr;
}

bool CShadowPass::Seen(const SShadow& s) const
{
    // The patch's square on the ground.
    return graph.m_lpDevice && s.model && g_ViewCamera.IsSphereVisible(s.centre, s.radius * 1.5f + 20.0f);
}

bool CShadowPass::SPictureKey::operator==(const SPictureKey& o) const
{
    return model == o.model && animated == o.animated && std::equal(state, state + 4, o.state) &&
           broken == o.broken && size == o.size && std::equal(&view[0][0], &view[0][0] + 16, &o.view[0][0]);
}

CShadowPass::SPictureKey CShadowPass::KeyOf(const SShadow& s)
{
    SPictureKey k;
    k.model = s.model;
    k.animated = s.animated;
    if (s.animated) std::copy(s.state, s.state + 4, k.state);
    k.broken = s.broken;
    k.size = s.size;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            k.view[r][c] = s.view.m[r][c];
    return k;
}

bool CShadowPass::TurnOf(const SPictureKey& kept, const SPictureKey& now, float* turn)
{
    if (now == kept)
    {
        *turn = 0.0f;
        return true;
    }
    // All but the rotation's block exactly equal.
    SPictureKey same = now;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            same.view[r][c] = kept.view[r][c];
    if (!(same == kept)) return false;
    // Turned about the vertical, the rows' (x, y) turn by the same angle,
    // (a, b) to (a cos t - b sin t, a sin t + b cos t), and their z stays.
    float along = 0.0f, across = 0.0f, largest = 0.0f;
    for (int r = 0; r < 3; ++r)
    {
        const float a = kept.view[r][0], b = kept.view[r][1];
        along += a * now.view[r][0] + b * now.view[r][1];
        across += a * now.view[r][1] - b * now.view[r][0];
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::fabs(kept.view[r][c]));
    }
    if (!(largest > 0.0f)) return false;
    const float t = std::atan2(across, along), c = std::cos(t), sn = std::sin(t);
    // Anything but a turn (a lean, a pitch) moves the hull in the picture:
    // drawn again. What is left over here moves no point of the picture by
    // a hundredth of a texel.
    const float tolerance = 1e-4f * largest;
    for (int r = 0; r < 3; ++r)
    {
        const float a = kept.view[r][0], b = kept.view[r][1];
        if (std::fabs(a * c - b * sn - now.view[r][0]) > tolerance ||
            std::fabs(a * sn + b * c - now.view[r][1]) > tolerance ||
            std::fabs(kept.view[r][2] - now.view[r][2]) > tolerance)
            return false;
    }
    *turn = t;
    return true;
}

CShadowPass::SCover CShadowPass::Cover(const SShadow& s)
{
    const SCover whole;
    if (!s.model || !(s.size > 0.0f)) return whole;
    // The box of what the model draws, in its own space, and its meshes.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false, moving = false;
    CMesh* meshes[64];
    int nMeshes = 0;
    for (SObjectPart& part : s.model->m_Parts)
    {
        if (part.Type() == 2 || part.Type() == 3) return whole;
        if (part.Type() != 0 || !part.m_pModel) continue;
        if (part.m_Record.flags & 1u) return whole;
        CModel& m = *part.m_pModel;
        // How far the animations can move a vertex along each axis: every
        // set's delta at most twice (the largest weight a set gets).
        float reach[3] = {};
        for (int a = 0; a < m.m_nAnimationCount && a < CModel::kMaxAnimations; ++a)
            for (const SAnimationSet& set : m.m_Animations[a].m_Sets)
            {
                float most[3] = {};
                for (std::size_t k = 0; k + 6 <= set.m_Deltas.size(); k += 6)
                    for (int c = 0; c < 3; ++c)
                        most[c] = std::max(most[c], std::fabs(set.m_Deltas[k + std::size_t(c)]));
                for (int c = 0; c < 3; ++c)
                    reach[c] += 2.0f * most[c];
            }
        moving = moving || reach[0] != 0.0f || reach[1] != 0.0f || reach[2] != 0.0f;
        auto add = [&](CMesh* mesh)
        {
            if (!mesh) return;
            float centre[3], size[3];
            mesh->GetCenter(centre);
            mesh->GetSize(size);
            if (!(size[0] >= 0.0f && size[1] >= 0.0f && size[2] >= 0.0f)) return; // no vertices
            for (int c = 0; c < 3; ++c)
            {
                lo[c] = std::min(lo[c], centre[c] - 0.5f * size[c] - reach[c]);
                hi[c] = std::max(hi[c], centre[c] + 0.5f * size[c] + reach[c]);
            }
            any = true;
            if (nMeshes < int(std::size(meshes))) meshes[nMeshes] = mesh;
            ++nMeshes;
        };
        add(m.m_pMesh.get());
        for (int d = 0; d < m.m_nDamageCount && d < CModel::kMaxDamages; ++d)
            add(m.m_Damages[d].m_pMesh.get());
    }
    if (!any) return whole;
    // Points through the picture's camera (DrawModelPicture's world matrix,
    // BeginModelPictures' view 1.44 above and its 90-degree view).
    CMatrix w = s.view;
    w.ScaleRotation(0.98f / s.size);
    SCover c{1.0f, 1.0f, 0.0f, 0.0f, {-2.0f, -2.0f, -2.0f, -2.0f}};
    auto see = [&w, &c](const float* p)
    {
        float q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = p[0] * w.m[0][k] + p[1] * w.m[1][k] + p[2] * w.m[2][k] + w.m[3][k];
        const float depth = q[2] + 1.44f;
        if (!(depth > 0.05f)) return false; // at or behind the camera
        const float u = 0.5f + 0.5f * q[0] / depth, v = 0.5f + 0.5f * q[1] / depth;
        c.u0 = std::min(c.u0, u), c.u1 = std::max(c.u1, u);
        c.v0 = std::min(c.v0, v), c.v1 = std::max(c.v1, v);
        c.d[0] = std::max(c.d[0], u + v), c.d[1] = std::max(c.d[1], u - v);
        c.d[2] = std::max(c.d[2], v - u), c.d[3] = std::max(c.d[3], -u - v);
        return true;
    };
    // Still meshes: their vertices, whose triangles are all the picture
    // draws; the box's corners reach past them (the top corners, nearer
    // the camera, most), the sample's gliders by half as much again. With
    // animations: the box, which holds every place a vertex can move to.
    bool vertices = !moving && nMeshes <= int(std::size(meshes));
    if (vertices)
    {
        static std::vector<float> positions; // main thread only
        for (int i = 0; i < nMeshes; ++i)
        {
            meshes[i]->ExtractPositions(positions);
            for (std::size_t k = 0; k + 3 <= positions.size(); k += 3)
                if (!see(&positions[k])) return whole;
        }
        vertices = c.u0 <= c.u1;
    }
    if (!vertices)
    {
        c = SCover{1.0f, 1.0f, 0.0f, 0.0f};
        for (int i = 0; i < 8; ++i)
        {
            const float p[3] = {i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]};
            if (!see(p)) return whole;
        }
        // The rectangle only: the box's corners tell nothing of its shape.
        std::copy(std::begin(whole.d), std::end(whole.d), c.d);
    }
    else
    {
        // Cut at the corners: a filtered read reaches one texel past a
        // covered one along u and along v, two along a diagonal; one more
        // covers rounding.
        const float diagonal = 3.0f / float(kTile) + 1e-4f;
        for (float& d : c.d)
            d += diagonal;
    }
    // Two texels wider: a filtered read reaches one texel past a covered
    // one; the second and the small relative step cover rounding.
    const float margin = 2.0f / float(kTile) + 1e-4f;
    c.u0 = std::max(0.0f, c.u0 - margin), c.v0 = std::max(0.0f, c.v0 - margin);
    c.u1 = std::min(1.0f, c.u1 + margin), c.v1 = std::min(1.0f, c.v1 + margin);
    if (!(c.u0 < c.u1 && c.v0 < c.v1)) return whole;
    return c;
}

Texture* CShadowPass::Atlas(int i)
{
    Texture*& t = m_Atlas[i];
    if (!t && graph.m_lpDevice)
    {
        if (plat::Failed(graph.m_lpDevice->CreateTexture(kAtlas, kAtlas, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                         D3DPOOL_DEFAULT, &t)))
            t = nullptr;
        // A new target holds no picture yet: cleared whole (the fast clear),
        // every tile transparent.
        Surface* surface = nullptr;
        if (t && t->GetSurfaceLevel(0, &surface) == D3D_OK && surface)
        {
            if (graph.PushRenderTarget(surface, nullptr))
            {
                graph.m_lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
                graph.PopRenderTarget();
            }
            surface->Release();
        }
        std::fill(m_bTileKept + i * kTilesPerAtlas, m_bTileKept + (i + 1) * kTilesPerAtlas, false);
        std::fill(m_Drawn + i * kTilesPerAtlas, m_Drawn + (i + 1) * kTilesPerAtlas, STexels{});
    }
    return t;
}

int CShadowPass::RenderPicture(const SShadow& s, std::uint32_t pass)
{
    XTRACE("CShadowPass::RenderPicture");
    if (!Seen(s)) return kUnseen;
    if (pass != m_nPass)
    {
        // Pictures of the last pass that were never drawn are drawn now:
        // their tiles say they hold them.
        RenderPictures();
        m_nPass = pass;
        m_nTiles = 0;
        ++m_nUses;
    }
    if (m_nTiles >= kMaxPictures || !m_bAtlases) return kNoTile;
    const int tile = m_nTiles;
    if (!Atlas(tile / kTilesPerAtlas)) return kNoTile;
    ++m_nTiles;
    const SPictureKey key = KeyOf(s);
    // The same hull, or the same turned about the vertical: the picture from
    // above then turns with it, and the patch reads it turned.
    float turn = 0.0f;
    if (m_bTileKept[tile] && m_nUses - m_nTilePass[tile] < kKeepPasses && TurnOf(m_Tiles[tile], key, &turn))
    {
        m_fTurns[tile] = turn;
        ++m_nKept;
        return tile;
    }
    m_fTurns[tile] = 0.0f;
    // Drawn with the others of the pass by RenderPictures.
    m_Tiles[tile] = key;
    m_Covers[tile] = Cover(s);
    m_bTileKept[tile] = true;
    m_nTilePass[tile] = m_nUses;
    m_Pending[m_nPending++] = SPending{tile, s};
    // Drawn at once, in the visibility pass (see the header on drawing
    // them in one batch).
    RenderPictures();
    return tile;
}

void CShadowPass::RenderPictures()
{
    if (m_nPending == 0) return;
    XTRACE("CShadowPass::RenderPictures");
    Device* d = graph.m_lpDevice;
    SViewport saved{};
    if (d) d->GetViewport(&saved);
    // Atlas by atlas: one target binding, the tiles' clears, then the
    // pictures. A clear of part of a target waits for the rasteriser to
    // finish what was drawn into it: cleared before any picture is drawn,
    // no tile waits for the pictures before it, and the pictures go to the
    // rasteriser in one go when the scene binds its own target.
    for (int a = 0; a < 2; ++a)
    {
        SRect rects[kTilesPerAtlas];
        int tiles[kTilesPerAtlas];
        int n = 0;
        for (int p = 0; p < m_nPending; ++p)
            if (m_Pending[p].tile / kTilesPerAtlas == a) tiles[n++] = p;
        if (n == 0) continue;
        Surface* surface = nullptr;
        bool pushed = false;
        if (d && m_Atlas[a] && m_Atlas[a]->GetSurfaceLevel(0, &surface) == D3D_OK && surface)
        {
            pushed = graph.PushRenderTarget(surface, nullptr);
            surface->Release();
        }
        if (!pushed)
        {
            // Nothing drawn: the tiles hold no picture.
            for (int i = 0; i < n; ++i)
                m_bTileKept[m_Pending[tiles[i]].tile] = false;
            continue;
        }
        // Outside the texels the last picture could reach a tile is still
        // transparent: only those and the ones the new picture can reach
        // are cleared (the hull reaches about a fifth of its square).
        for (int i = 0; i < n; ++i)
        {
            const int tile = m_Pending[tiles[i]].tile, k = tile % kTilesPerAtlas;
            const int x = (k % kColumns) * kTile, y = (k / kColumns) * kTile;
            const STexels reach = TexelsOf(m_Covers[tile]);
            const STexels& last = m_Drawn[tile];
            const STexels c = last.x0 < last.x1 ? STexels{std::min(last.x0, reach.x0), std::min(last.y0, reach.y0),
                                                          std::max(last.x1, reach.x1), std::max(last.y1, reach.y1)}
                                                : reach;
            rects[i] = SRect{x + c.x0, y + c.y0, x + c.x1, y + c.y1};
            m_Drawn[tile] = reach;
        }
        d->Clear(std::uint32_t(n), rects, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Each picture in its tile's viewport, with the same camera.
        g_EffectRenderManager.BeginModelPictures();
        for (int i = 0; i < n; ++i)
        {
            const SPending& p = m_Pending[tiles[i]];
            const int k = p.tile % kTilesPerAtlas;
            const SViewport viewport{std::uint32_t((k % kColumns) * kTile), std::uint32_t((k / kColumns) * kTile),
                                     std::uint32_t(kTile), std::uint32_t(kTile), 0.0f, 1.0f};
            d->SetViewport(&viewport);
            const SShadow& s = p.shadow;
            g_EffectRenderManager.DrawModelPicture(s.model,
                                                   s.animated ? const_cast<float*>(s.state) : nullptr,
                                                   s.detail, s.broken, s.size, s.view);
            ++m_nPictures;
        }
        g_EffectRenderManager.EndModelPictures();
        graph.PopRenderTarget();
    }
    if (d) d->SetViewport(&saved);
    m_nPending = 0;
}

void CShadowPass::LayPatch(const SShadow& s, int tile)
{
    RenderPictures();
    if (tile < 0 || tile >= m_nTiles || !m_bTileKept[tile]) return;
    const int k = tile % kTilesPerAtlas;
    Texture* atlas = m_Atlas[tile / kTilesPerAtlas];
    if (!atlas) return;
    Lay(s, m_bCover ? m_Covers[tile] : SCover{}, atlas, float((k % kColumns) * kTile) / float(kAtlas),
        float((k / kColumns) * kTile) / float(kAtlas), float(kTile) / float(kAtlas), m_fTurns[tile]);
}

void CShadowPass::DrawNow(const SShadow& s)
{
    if (!Seen(s)) return;
    RenderPictures();
    if (!m_pPicture &&
        plat::Failed(graph.m_lpDevice->CreateTexture(kTile, kTile, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                     D3DPOOL_DEFAULT, &m_pPicture)))
        m_pPicture = nullptr;
    if (!m_pPicture || !g_EffectRenderManager.RenderModelToTarget(
                           m_pPicture, s.model, s.animated ? const_cast<float*>(s.state) : nullptr, s.detail,
                           s.broken, s.size, s.view, false))
        return;
    ++m_nPictures;
    Lay(s, m_bCover ? Cover(s) : SCover{}, m_pPicture, 0.0f, 0.0f, 1.0f, 0.0f);
}

CShadowPass::STexels CShadowPass::TexelsOf(const SCover& c)
{
    // Whole texels round the rectangle: a filtered read at its edge reaches
    // no texel past them.
    auto lower = [](float t) { return std::clamp(int(std::floor(t * float(kTile))), 0, kTile); };
    auto upper = [](float t) { return std::clamp(int(std::ceil(t * float(kTile))), 0, kTile); };
    return STexels{lower(c.u0), lower(c.v0), upper(c.u1), upper(c.v1)};
}

bool CShadowPass::ClipPatch(const SShadow& s, const SCover& cover, float turn)
{
    // The ground patch is made of whole quads and reaches past the picture;
    // its triangles are cut to the picture's square, so that no point of
    // it reads another tile of the atlas, and to the part of it the hull
    // can cover. Unturned, the picture's u runs along the ground's x, its v
    // along y; the hull turned by t since its picture was drawn reads the
    // picture at the ground's offset turned back by t.
    const float c = std::cos(turn), sn = std::sin(turn), k = 1.0f / (2.0f * s.extent);
    // The sides of the rectangle, then its corners where they cut
    // something of it: u + v <= d[0], u - v <= d[1], v - u <= d[2],
    // -u - v <= d[3].
    SLine lines[8] = {{1.0f, 0.0f, -cover.u0}, {-1.0f, 0.0f, cover.u1}, {0.0f, 1.0f, -cover.v0},
                      {0.0f, -1.0f, cover.v1}};
    int nLines = 4;
    const SLine corners[4] = {{-1.0f, -1.0f, cover.d[0]}, {-1.0f, 1.0f, cover.d[1]}, {1.0f, -1.0f, cover.d[2]},
                              {1.0f, 1.0f, cover.d[3]}};
    const bool cuts[4] = {cover.u1 + cover.v1 > cover.d[0], cover.u1 - cover.v0 > cover.d[1],
                          cover.v1 - cover.u0 > cover.d[2], -cover.u0 - cover.v0 > cover.d[3]};
    for (int i = 0; i < 4; ++i)
        if (cuts[i]) lines[nLines++] = corners[i];
    const auto* in = reinterpret_cast<const SEffectVertex*>(m_Patch.m_pVertices);
    auto* out = reinterpret_cast<SEffectVertex*>(m_Clipped.m_pVertices);
    std::uint32_t nv = 0, ni = 0;
    for (std::uint32_t t = 0; t + 2 < m_Patch.m_nIndexCount; t += 3)
    {
        // A triangle cut by eight lines keeps at most eleven corners.
        SEffectVertex poly[12], next[12];
        int count = 3;
        for (int i = 0; i < 3; ++i)
        {
            // From the shadow's middle (see Lay): the difference of two
            // nearby floats is exact, and the cut corners between such
            // offsets fall where their (u, v) say.
            SEffectVertex& v = poly[i] = in[m_Patch.m_pIndices[t + std::uint32_t(i)]];
            v.x -= s.centre.x, v.y -= s.centre.y;
            const float dx = v.x * k, dy = v.y * k;
            v.u = 0.5f + dx * c + dy * sn;
            v.v = 0.5f - dx * sn + dy * c;
        }
        auto cut = [&](const SLine& e)
        {
            int m = 0;
            for (int i = 0; i < count; ++i)
            {
                const SEffectVertex& a = poly[i];
                const SEffectVertex& b = poly[(i + 1) % count];
                const float da = e.Side(a), db = e.Side(b);
                if (da >= 0.0f) next[m++] = a;
                if ((da >= 0.0f) != (db >= 0.0f)) next[m++] = Between(a, b, da / (da - db));
            }
            count = m;
            std::copy(next, next + count, poly);
            return count >= 3;
        };
        bool kept = true;
        for (int i = 0; kept && i < nLines; ++i)
            kept = cut(lines[i]);
        if (!kept) continue;
        if (nv + std::uint32_t(count) > m_Clipped.m_nVertexCapacity ||
            ni + 3u * std::uint32_t(count - 2) > m_Clipped.m_nIndexCapacity)
            break;
        for (int i = 0; i < count; ++i)
            out[nv + std::uint32_t(i)] = poly[i];
        for (int i = 1; i + 1 < count; ++i)
        {
            m_Clipped.m_pIndices[ni++] = std::uint16_t(nv);
            m_Clipped.m_pIndices[ni++] = std::uint16_t(nv + std::uint32_t(i));
            m_Clipped.m_pIndices[ni++] = std::uint16_t(nv + std::uint32_t(i) + 1);
        }
        nv += std::uint32_t(count);
    }
    m_Clipped.m_nVertexCount = nv;
    m_Clipped.m_nIndexCount = ni;
    return ni > 0;
}

void CShadowPass::Lay(const SShadow& s, const SCover& cover, Texture* texture, float u0, float v0, float scale,
                      float turn)
{
    Device* d = graph.m_lpDevice;
    if (!g_pModelManager || !g_pTexShaderManager || g_Location.m_nCellsX <= 0) return;
    if (m_Patch.m_nVertexCapacity == 0) m_Patch.Allocate(CEffectRenderManager::kEffectFvf, 4000, 12000);
    if (m_Clipped.m_nVertexCapacity == 0) m_Clipped.Allocate(CEffectRenderManager::kEffectFvf, 4000, 12000);
    if (!g_Location.GetMapMesh(s.centre.x, s.centre.y, 0, s.radius, &m_Patch) || !ClipPatch(s, cover, turn)) return;
    auto* v = reinterpret_cast<SEffectVertex*>(m_Clipped.m_pVertices);
    // The ground is drawn in the map's own coordinates: some thousands of
    // units from the map's origin its depths are off by a few thousandths
    // of a unit, many depth steps past what the bias covers, and the ground
    // showed through the shadow in jagged stripes (so it still does with
    // the patch drawn from its middle, below). The patch lies a twentieth
    // of a unit above the ground, far more than that and nothing a player
    // sees.
    constexpr float kLift = 0.05f;
    for (std::uint32_t i = 0; i < m_Clipped.m_nVertexCount; ++i)
    {
        v[i].z += kLift;
        v[i].color = 0xFFFFFFFFu;
        v[i].u = u0 + std::clamp(v[i].u, 0.0f, 1.0f) * scale;
        v[i].v = v0 + std::clamp(v[i].v, 0.0f, 1.0f) * scale;
    }
    // The patch's corners are offsets from the shadow's middle, moved there
    // by the world transform. In the map's own coordinates, thousands of
    // units from its origin, a float holds a point to a thousandth of a
    // unit: each corner, cut or not, fell that far off its place its own
    // way, and the picture read on the patch shifted by a hundredth of a
    // pixel from one cut of the patch to another (the shadow's filtered edge
    // a level or two apart on hundreds of pixels). Offsets of a few units
    // are exact to a millionth; the one move left rounds alike for every
    // corner.
    CMatrix world(1.0f);
    world.SetTranslation(CVector{s.centre.x, s.centre.y, 0.0f});
    SetWorldTransform(world);
    CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Clipped);
    if (!mesh) return;
    // Borrows the texture for the one draw; the object never releases it,
    // and the stage cache forgets it.
    struct SLent : CTexture
    {
        explicit SLent(Texture* t) { m_lpTexture = t; }
        ~SLent()
        {
            for (CTexture*& cached : g_TextureStageCache)
                if (cached == this) cached = nullptr;
            m_lpTexture = nullptr;
        }
    } lent(texture);
    // The picture's shape in black at the alpha; clamped, the square's edge
    // reads the tile's transparent edge texels, never the next tile.
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Cut triangles lie in the ground's planes but not exactly on its
    // depths: two steps toward the viewer keep them in front of it. With
    // one, a triangle cut near the hull's outline (at a wing tip) drew its
    // depth behind the ground's on some pixels, and the ground showed
    // through the shadow there in stripes.
    d->SetRenderState(D3DRS_ZBIAS, 2);
    // The factor's alpha near the ground is 2.5 as SetTextureFactorAlpha
    // makes it a byte: 2.5 x 255 truncated is 637, whose byte is 0x7D. The
    // ground under the hull keeps about half its light, under a bright sky
    // or an overcast one; held at full (2.5 taken as 1) every shadow was
    // black. The shadow's own alpha (its fade with the glider's height)
    // scales it.
    constexpr float kNearGround = float(0x7D);
    SetTextureFactor(std::uint32_t(s.alpha * kNearGround) << 24, kFactorRenderState | kFactorPixelShader);
    g_pTexShaderManager->ApplyStateBlock(SHADER_ALPHA_EFFECT_FACTOR, mesh, &lent);
    d->SetRenderState(D3DRS_ZBIAS, 0);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    ++m_nDrawn;
}

void CShadowPass::InvalidateResources()
{
    for (Texture** t : {&m_Atlas[0], &m_Atlas[1], &m_pPicture})
    {
        if (*t) (*t)->Release();
        *t = nullptr;
    }
    m_nTiles = 0;
    m_nPending = 0;
    std::fill(std::begin(m_bTileKept), std::end(m_bTileKept), false);
}

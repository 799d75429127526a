#include "location/WorldAdapter.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "graphics/ComplexObject.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/LocationObjectCells.h"
#include "location/ViewCamera.h"
#include "world/ObjectFrame.h"

#include <algorithm>
#include <cmath>

namespace
{

// The height inside a quad of corner heights h (x0y0, x1y0, x0y1, x1y1) at
// the fractions (fx, fy), on the triangle the quad's diagonal parity picks.
float QuadHeight(const float h[4], float fx, float fy, int odd)
{
    const float h00 = h[0], h10 = h[1], h01 = h[2], h11 = h[3];
    if (odd)
        return fx + fy < 1.0f ? h00 + (h10 - h00) * fx + (h01 - h00) * fy
                              : h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fy);
    return fx >= fy ? h00 + (h10 - h00) * (fx - fy) + (h11 - h00) * fy
                    : h00 + (h01 - h00) * (fy - fx) + (h11 - h00) * fx;
}

} // namespace

void CLocationWorldAdapter::Install()
{
    g_pWorldTerrain = this;
    g_pWorldLocation = this;
    g_pViewCamera = this;
    g_pObjectCells = &g_LocationObjectCells;
}

void CLocationWorldAdapter::Uninstall()
{
    if (g_pWorldTerrain == this) g_pWorldTerrain = nullptr;
    if (g_pWorldLocation == this) g_pWorldLocation = nullptr;
    if (g_pViewCamera == this) g_pViewCamera = nullptr;
    if (g_pObjectCells == &g_LocationObjectCells) g_pObjectCells = nullptr;
}

bool CLocationWorldAdapter::GetQuad(const CVector& p, float h[4], float* fx, float* fy, int* parity,
                                    bool* overWater)
{
    const int ix = int(p.x * 0.1f), iy = int(p.y * 0.1f);
    if (p.x < 0.0f || p.y < 0.0f || ix >= g_Location.m_nWidth - 1 || iy >= g_Location.m_nHeight - 1)
        return false;
    const unsigned cx = unsigned(ix >> 6), cy = unsigned(iy >> 6);
    // The ground cache, not the near cache: a probe never takes a cell the
    // renderer draws from, nor reloads one the renderer let go.
    const SGroundCell* ground = g_Location.GetGround(cx, cy);
    if (!ground) return false;
    const int c = ix & 63, r = iy & 63;
    h[0] = ground->Height(r, c);
    h[1] = ground->Height(r, c + 1);
    h[2] = ground->Height(r + 1, c);
    h[3] = ground->Height(r + 1, c + 1);
    *fx = p.x * 0.1f - float(ix);
    *fy = p.y * 0.1f - float(iy);
    *parity = (r + c) & 1;
    const SWaterEntry* water = g_Location.GetCell(int(cx), int(cy)).m_pWater;
    // Against the ground under the point, not the quad's lowest corner: a
    // shore quad dipping under the surface at one corner still has dry
    // slopes that push along their normal.
    *overWater = water && ground->Water(r, c) && water->record.level + 3.0f > QuadHeight(h, *fx, *fy, *parity);
    return true;
}

bool CLocationWorldAdapter::GetHeight(const CVector& p, float* height)
{
    float h[4], fx, fy;
    int odd;
    bool water;
    if (!GetQuad(p, h, &fx, &fy, &odd, &water)) return false;
    *height = QuadHeight(h, fx, fy, odd);
    return true;
}

// Water as the location's own height query with water sees it: the quad's
// mark, and the cell's surface above the ground at the point.
bool CLocationWorldAdapter::GetHeightOverWater(const CVector& p, float* height, bool* overWater)
{
    *overWater = false;
    if (!GetHeight(p, height)) return false;
    const int ix = int(p.x * 0.1f), iy = int(p.y * 0.1f);
    const SGroundCell* ground = g_Location.GetGround(unsigned(ix >> 6), unsigned(iy >> 6));
    const SWaterEntry* water = g_Location.GetCell(ix >> 6, iy >> 6).m_pWater;
    if (ground && water && ground->Water(iy & 63, ix & 63) && water->record.level > *height)
    {
        *height = water->record.level;
        *overWater = true;
    }
    return true;
}

float CLocationWorldAdapter::GetRoughHeight(const CVector& p, bool water)
{
    const CVector nearest{std::floor(p.x * 0.1f + 0.5f) * 10.0f, std::floor(p.y * 0.1f + 0.5f) * 10.0f, p.z};
    float h = 0.0f;
    if (!GetHeight(nearest, &h)) return 0.0f;
    const int ix = int(nearest.x * 0.1f), iy = int(nearest.y * 0.1f);
    const SWaterEntry* w = g_Location.GetCell(ix >> 6, iy >> 6).m_pWater;
    // Only over the vertex's water mark, as the location's own rough
    // height: the dry shore of a lake's cell keeps its ground.
    const SGroundCell* ground = g_Location.GetGround(unsigned(ix >> 6), unsigned(iy >> 6));
    if (water && w && ground && ground->Water(iy & 63, ix & 63)) h = std::max(h, w->record.level + 3.0f);
    return h;
}

bool CLocationWorldAdapter::GetTriangleNormal(const CVector& p, CVector* normal)
{
    float h[4], fx, fy;
    int odd;
    bool water;
    if (!GetQuad(p, h, &fx, &fy, &odd, &water) || water) return false;
    const float h00 = h[0], h10 = h[1], h01 = h[2], h11 = h[3];
    CVector n;
    if (odd)
        n = fx + fy < 1.0f ? CVector{-10.0f * (h10 - h00), -10.0f * (h01 - h00), 100.0f}
                           : CVector{10.0f * (h01 - h11), 10.0f * (h10 - h11), 100.0f};
    else
        n = fx >= fy ? CVector{-10.0f * (h10 - h00), 10.0f * (h10 - h11), 100.0f}
                     : CVector{10.0f * (h01 - h11), -10.0f * (h01 - h00), 100.0f};
    *normal = Normalize(n);
    return true;
}

void CLocationWorldAdapter::PrefetchGround(const CVector& p, bool cellOnly)
{
    const int ix = int(p.x * 0.1f), iy = int(p.y * 0.1f);
    if (!(p.x >= 0.0f && p.y >= 0.0f) || ix >= g_Location.m_nWidth - 1 || iy >= g_Location.m_nHeight - 1) return;
    if (cellOnly)
    {
        if (g_Location.IsInside(ix >> 6, iy >> 6))
            __builtin_prefetch(g_Location.GetGroundCache().Entry(ix >> 6, iy >> 6));
        return;
    }
    // Not GetGround: a hint neither loads nor counts as a use of the cell.
    const SGroundCell* ground = g_Location.PeekGround(unsigned(ix >> 6), unsigned(iy >> 6));
    if (!ground) return;
    // The quad and one on each side: the probes reach a few units around
    // the object. A row's four heights may straddle two cache lines.
    const int r = iy & 63, c = ix & 63;
    const int first = std::max(c - 1, 0), last = std::min(c + 2, kCellVertices - 1);
    for (int row = std::max(r - 1, 0); row <= std::min(r + 2, kCellVertices - 1); ++row)
    {
        const float* heights = &ground->m_fHeights[row * kCellVertices];
        __builtin_prefetch(heights + first);
        __builtin_prefetch(heights + last);
    }
}

float CLocationWorldAdapter::GetUpperLimit()
{
    return g_Environment.m_fUpperLimit;
}

void CLocationWorldAdapter::ClearForNewLocation()
{
    g_Environment.Clear();
    g_Location.ClearCache();
}

void CLocationWorldAdapter::SetCellCounts(int across, int down)
{
    g_Location.m_nCellsX = across;
    g_Location.m_nCellsY = down;
}

void CLocationWorldAdapter::LoadMap(const char* path)
{
    g_Location.OpenMap(path);
}

float CLocationWorldAdapter::GetTimeOfDay()
{
    return g_Environment.m_fTime;
}

void CLocationWorldAdapter::SetViewPosition(const CVector& position)
{
    g_ViewCamera.SetPosition(position);
}

void CLocationWorldAdapter::TakeCameraFrame(const CObjectFrame& frame)
{
    // Rows 0-2, then the view camera's own SetPosition: the view form.
    g_ViewCamera.Assign(frame);
    g_ViewCamera.UpdateAxes();
    g_ViewCamera.m_mView = g_ViewCamera.m_Matrix;
    g_ViewCamera.UpdateViewProjection();
    // Only the inverse view is kept: nothing here reads an inverse
    // view-projection or the view's rotations apart from the view itself.
    InvertMatrix(g_ViewCamera.m_mView, g_ViewCamera.m_mInverseView);
    // The frame's facing matrix for sprites and particles: rows across the
    // view, up (towards world z) and along the view, which the view matrix
    // holds in its third column. Left unset it stayed the identity, and a
    // trail's particles lay flat on the world's x-y plane, edge-on to a
    // viewer looking across the ground.
    const auto& v = g_ViewCamera.m_mView.m;
    CMatrix& facing = CComplexObject::s_CameraMatrix;
    BuildFacingMatrix(CVector{v[0][2], v[1][2], v[2][2]}, CVector{}, facing, CVector{0.0f, 0.0f, 1.0f});
    // Its readers take rows 0 and 1 alone; the translation row stays clear.
    facing.m[3][0] = facing.m[3][1] = facing.m[3][2] = 0.0f;
    if (graph.m_lpDevice)
        graph.m_lpDevice->SetTransform(plat::d3d::D3DTS_VIEW,
                                       reinterpret_cast<const plat::d3d::SMatrix*>(&g_ViewCamera.m_mView));
}

// Cell streaming: reading a cell into a cache slot, the least-recently-used
// choice of slots, the request queue and border stitching.
#include "foundation/ErrorLog.h"
#include "foundation/GameTime.h"
#include "location/Location.h"
#include "location/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Side indices run left, top, right, bottom, the same order as SNearSlot::m_bBorder and
// m_fEdgeHeights; side s and side (s + 2) % 4 face each other across a shared edge.
constexpr int kSideOffset[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}}; // left, top, right, bottom

// Vertex j along side s of a grid of n x n vertices: (row, column).
void EdgeVertex(int side, int j, int last, int& row, int& column)
{
    // `last` is the last vertex index of the grid, so side 2 is the rightmost column and side 3
    // the bottom row; j counts along the side from row or column 0.
    switch (side)
    {
    case 0:
        row = j, column = 0;
        break;
    case 1:
        row = 0, column = j;
        break;
    case 2:
        row = j, column = last;
        break;
    default:
        row = last, column = j;
        break;
    }
}

// Reads the packed height copy, which SetHeight keeps equal to the vertex record's height.
float NearEdge(const SNearSlot& slot, int side, int j)
{
    int row, column;
    EdgeVertex(side, j, kCellVertices - 1, row, column);
    return slot.Height(row, column);
}

// Writes through SetHeight so the record and the packed height array change together.
void SetNearEdge(SNearSlot& slot, int side, int j, float height)
{
    int row, column;
    EdgeVertex(side, j, kCellVertices - 1, row, column);
    slot.SetHeight(row, column, height);
}

// The far vertex stores its height as an integer; it is widened to float so it can be mixed with
// near heights.
float FarEdge(const SFarSlot& slot, int side, int j)
{
    int row, column;
    EdgeVertex(side, j, kFarVertices - 1, row, column);
    return float(slot.At(row, column).height);
}

// Each block gives its meshes back unconditionally, so meshes built from the old edge heights are
// rebuilt from the new ones.
void ReleaseBlockMeshes(SNearSlot& slot)
{
    for (MapQuad& quad : slot.m_Quads)
        quad.Release(false, 0.0f);
}

// Bends side `side` of a near cell to the far neighbour lying on that side:
// each odd vertex takes the mean of the two far vertices around it.
void BendEdge(SNearSlot& near, int side, const SFarSlot& far)
{
    // The far cell's facing side: for the near cell's left side (0), the far neighbour's right
    // column (2). A far vertex covers every second near vertex, so near vertex 2i + 1 lies between
    // far vertices i and i + 1; for example, near vertex 1 gets the mean of far vertices 0 and 1.
    // Even near vertices already coincide with far ones and are left alone.
    const int farSide = (side + 2) % 4;
    for (int i = 0; i < 32; ++i)
        SetNearEdge(near, side, 2 * i + 1, (FarEdge(far, farSide, i) + FarEdge(far, farSide, i + 1)) * 0.5f);
    ReleaseBlockMeshes(near);
    // The mark keeps StitchNear and UpdateBorder4 from bending the edge twice and tells StitchNear
    // to restore it later.
    near.m_bBorder[side] = 1;
}

// Puts back the odd edge heights saved by LoadNear, which are the file's values.
void RestoreEdge(SNearSlot& near, int side)
{
    for (int i = 0; i < 32; ++i)
        SetNearEdge(near, side, 2 * i + 1, near.m_fEdgeHeights[side][i]);
    ReleaseBlockMeshes(near);
    near.m_bBorder[side] = 0;
}

// Stretches the box's z range to take in the water level, so culling against the box also covers
// the water surface; a cell without water keeps its box.
void WidenToWater(const MapCell& cell, CVector& lo, CVector& hi)
{
    if (!cell.m_pWater) return;
    const float level = cell.m_pWater->record.level;
    lo.z = std::min(lo.z, level);
    hi.z = std::max(hi.z, level);
}

// The sphere around the box: its centre is the box's midpoint and its radius is the half-diagonal.
void SphereOf(const CVector& lo, const CVector& hi, CVector& centre, float& radius)
{
    centre = (lo + hi) * 0.5f;
    radius = (centre - lo).Length();
}
} // namespace

// A free slot is used first; only when every slot is in use is a cell evicted.
SNearSlot* CLocation::TakeNearSlot()
{
    SNearSlot* slots = m_pNear.get();
    for (int i = 0; i < kNearSlots; ++i)
    {
        if (!slots[i].m_bUsed) return &slots[i];
    }
    // The oldest stamp; of equal stamps the later slot. Each slot that
    // becomes the running minimum is nudged a microsecond older; stamps in
    // the future of the clock (a clock set back by a new game) come back to it.
    // Every near and far stamp, the one a load sets included, is the game
    // clock: the frame timer's clock runs on through menus and pauses, so a
    // load stamped with it would look newer than every cell in view, and the
    // cells in view would be taken first and read again each frame.
    const float now = static_cast<float>(g_GameTime);
    // Starts above any clock stamp, so the first slot always becomes the running minimum.
    float minimum = 1e11f;
    SNearSlot* chosen = &slots[0];
    for (int i = 0; i < kNearSlots; ++i)
    {
        SNearSlot& slot = slots[i];
        if (minimum >= slot.m_fLastUse)
        {
            minimum = slot.m_fLastUse;
            chosen = &slot;
            slot.m_fLastUse -= 0.000001f;
        }
        else if (slot.m_fLastUse > now)
            slot.m_fLastUse = now;
    }
    // Gives back every block mesh without the age test, because the slot is about to hold another
    // cell's vertices.
    chosen->Release(false, 0.0f);
    MapCell& owner = GetCell(chosen->m_nCellX, chosen->m_nCellY);
    // Unlinks the evicted cell only if it still points at this slot, so a cell linked to another
    // slot is left as it is.
    if (owner.m_pNear == chosen) owner.m_pNear = nullptr;
    // LoadNear sets the flag again after filling the slot.
    chosen->m_bUsed = 0;
    return chosen;
}

// Unlike TakeNearSlot, the strict comparison picks the first of equal oldest stamps, and no stamps
// are nudged.
SFarSlot* CLocation::TakeFarSlot()
{
    SFarSlot* slots = m_pFar.get();
    for (int i = 0; i < kFarSlots; ++i)
    {
        if (!slots[i].m_bUsed) return &slots[i];
    }
    float minimum = 1e11f;
    SFarSlot* chosen = &slots[0];
    for (int i = 0; i < kFarSlots; ++i)
    {
        if (slots[i].m_fLastUse < minimum)
        {
            minimum = slots[i].m_fLastUse;
            chosen = &slots[i];
        }
    }
    MapCell& owner = GetCell(chosen->m_nCellX, chosen->m_nCellY);
    if (owner.m_pFar == chosen) owner.m_pFar = nullptr;
    ReleaseMeshSlot(chosen->m_pMesh);
    ReleaseMeshSlot(chosen->m_pWater);
    chosen->m_fLastUse = 0.0f;
    // The release stamp is the game clock, like the load stamps.
    chosen->m_fReleaseStamp = static_cast<float>(g_GameTime);
    chosen->m_bUsed = 0;
    return chosen;
}

// A short read is fatal through Fail, so callers never see a partly filled scratch buffer.
void CLocation::ReadCell(void* buffer, std::uint32_t size, unsigned x, unsigned y)
{
    if (m_CellStream.ReadBytes(buffer, size) != size) Fail("cell (%u, %u): data block cut short", x, y);
}

// Reads word 0 of the scratch buffer, so it must follow a ReadCell that filled that word. kNoWater
// clears the link, and any other index past the water table is fatal.
void CLocation::ReadCellWater(unsigned x, unsigned y, MapCell& cell)
{
    const std::uint32_t index = m_pScratch[0];
    if (index == kNoWater)
        cell.m_pWater = nullptr;
    else if (index < m_Water.size())
        cell.m_pWater = &m_Water[index];
    else
        Fail("cell (%u, %u): water record %u, the map has %zu", x, y, index, m_Water.size());
}

// Any level other than kLevelFar loads the full-detail near data.
void CLocation::LoadCell(unsigned x, unsigned y)
{
    XTRACE("CLocation::LoadCell");
    if (!IsInside(int(x), int(y)))
        Fail("cell (%u, %u) lies outside the %d x %d cells", x, y, m_nCellsX, m_nCellsY);
    MapCell& cell = GetCell(int(x), int(y));
    if (cell.m_nLevel == kLevelFar)
        LoadFar(x, y, cell);
    else
        LoadNear(x, y, cell);
}

// Reuses the slot the cell already holds, so reloading a cell takes no other cell's slot.
void CLocation::LoadFar(unsigned x, unsigned y, MapCell& cell)
{
    SFarSlot* slot = cell.m_pFar ? cell.m_pFar : TakeFarSlot();
    const int cw = CellWidth(int(x)), ch = CellHeight(int(y));
    const int hw = FarVertexCount(cw), hh = FarVertexCount(ch);
    const std::uint32_t layer = std::uint32_t(hw * hh);
    m_CellStream.Seek(std::int32_t(cell.m_nOffset), 0);
    // The water word, then four planar layers of hw x hh words (16 bytes a far vertex). With hw =
    // hh = 33, layer is 1089 and the read is 4 + 17424 bytes.
    ReadCell(m_pScratch.get(), 4 + 16 * layer, x, y);
    ReadCellWater(x, y, cell);

    // Layer k of far vertex (r, c) is word k of its record; a short cell
    // repeats its last row and column.
    const std::uint32_t* layers = m_pScratch.get() + 1;
    std::int16_t lowest = 32767, highest = -32768;
    for (int r = 0; r < kFarVertices; ++r)
    {
        // Rows and columns past the file's counts take the last stored ones, which fills a short
        // cell out to the full grid.
        const int sr = std::min(r, hh - 1);
        for (int c = 0; c < kFarVertices; ++c)
        {
            const std::uint32_t at = std::uint32_t(sr * hw + std::min(c, hw - 1));
            // Word k of the vertex record comes from layer k, turning the file's planar layout
            // into packed records.
            std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&slot->At(r, c));
            for (int k = 0; k < 4; ++k)
                words[k] = layers[k * layer + at];
            lowest = std::min(lowest, slot->At(r, c).height);
            highest = std::max(highest, slot->At(r, c).height);
        }
    }
    const float now = static_cast<float>(g_GameTime);
    slot->m_bUsed = 1;
    slot->m_nCellX = int(x);
    slot->m_nCellY = int(y);
    slot->m_fLastUse = now;
    // A cell is 640 world units (64 vertices x 10). The far maximum adds one vertex: for x = 2 and
    // cw = 64, max x is 10 x (128 + 65) = 1930.
    slot->m_vMin = CVector{640.0f * float(x), 640.0f * float(y), float(lowest)};
    slot->m_vMax =
        CVector{10.0f * float(64 * int(x) + cw + 1), 10.0f * float(64 * int(y) + ch + 1), float(highest)};
    WidenToWater(cell, slot->m_vMin, slot->m_vMax);
    SphereOf(slot->m_vMin, slot->m_vMax, slot->m_vCenter, slot->m_fRadius);
    cell.m_pFar = slot;
    slot->m_fReleaseStamp = now;
    // For a far cell this goes to UpdateBorder4, which bends the facing edges of near neighbours.
    UpdateBorder(x, y);
}

void CLocation::LoadNear(unsigned x, unsigned y, MapCell& cell)
{
    SNearSlot* slot = cell.m_pNear ? cell.m_pNear : TakeNearSlot();
    const int cw = CellWidth(int(x)), ch = CellHeight(int(y));
    // The far layers come before the near layers in the cell block; LoadNear seeks past them.
    const std::uint32_t farBytes = std::uint32_t(FarVertexCount(cw) * FarVertexCount(ch) * 16);
    const std::uint32_t layer = std::uint32_t(cw * ch);
    m_CellStream.Seek(std::int32_t(cell.m_nOffset), 0);
    ReadCell(m_pScratch.get(), 4, x, y);
    ReadCellWater(x, y, cell);
    m_CellStream.Seek(std::int32_t(farBytes), 1);
    // Five planar layers of cw x ch words, 20 bytes a vertex, the size of the near vertex record.
    ReadCell(m_pScratch.get() + 1, 20 * layer, x, y);

    const std::uint32_t* layers = m_pScratch.get() + 1;
    for (int r = 0; r < kCellVertices; ++r)
    {
        const int sr = std::min(r, ch - 1);
        for (int c = 0; c < kCellVertices; ++c)
        {
            const std::uint32_t at = std::uint32_t(sr * cw + std::min(c, cw - 1));
            std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&slot->At(r, c));
            for (int k = 0; k < 5; ++k)
                words[k] = layers[k * layer + at];
            // Keeps the packed height copy equal to the record, as SetHeight would.
            slot->m_fHeights[r * kCellVertices + c] = slot->At(r, c).height;
        }
    }

    const float now = static_cast<float>(g_GameTime);
    slot->m_fLastUse = now;
    slot->m_nCellX = int(x);
    slot->m_nCellY = int(y);
    slot->m_bUsed = 1;
    cell.m_pNear = slot;

    float cellLow = 1e30f, cellHigh = -1e30f;
    for (int b = 0; b < 4; ++b)
    {
        MapQuad& quad = slot->m_Quads[b];
        // Bit 0 of b picks the column half and bit 1 the row half; b = 3 gives c0 = r0 = 32. The
        // loops include row and column r0 + 32, which the next block shares.
        const int c0 = (b & 1) * 32, r0 = (b >> 1) * 32;
        float low = 1e30f, high = -1e30f;
        for (int r = r0; r <= r0 + 32; ++r)
        {
            for (int c = c0; c <= c0 + 32; ++c)
            {
                low = std::min(low, slot->At(r, c).height);
                high = std::max(high, slot->At(r, c).height);
            }
        }
        cellLow = std::min(cellLow, low);
        cellHigh = std::max(cellHigh, high);
        quad.m_vMin =
            CVector{640.0f * float(x) + 10.0f * float(c0), 640.0f * float(y) + 10.0f * float(r0), low};
        // The block box reaches 330 units past its minimum on x and y, whatever the cell's width.
        quad.m_vMax = CVector{quad.m_vMin.x + 330.0f, quad.m_vMin.y + 330.0f, high};
        WidenToWater(cell, quad.m_vMin, quad.m_vMax);
        SphereOf(quad.m_vMin, quad.m_vMax, quad.m_vCenter, quad.m_fRadius);
    }
    slot->m_vMin = CVector{640.0f * float(x), 640.0f * float(y), cellLow};
    // Unlike the far box, the near box ends at 10 x (64x + cw); for x = 2 and cw = 64 that is
    // 1920.
    slot->m_vMax = CVector{10.0f * float(64 * int(x) + cw), 10.0f * float(64 * int(y) + ch), cellHigh};
    WidenToWater(cell, slot->m_vMin, slot->m_vMax);
    SphereOf(slot->m_vMin, slot->m_vMax, slot->m_vCenter, slot->m_fRadius);

    slot->m_nBlocksPerSide = 2;
    slot->m_fReleaseStamp = now;
    // The heights just read are the file's, so no edge is bent yet.
    std::fill(std::begin(slot->m_bBorder), std::end(slot->m_bBorder), std::uint8_t{0});
    // Saves the file's odd edge heights before UpdateBorder can bend them; RestoreEdge reads them
    // back.
    for (int side = 0; side < 4; ++side)
    {
        for (int i = 0; i < 32; ++i)
            slot->m_fEdgeHeights[side][i] = NearEdge(*slot, side, 2 * i + 1);
    }
    // Stitches this cell and its four neighbours to the levels they now have.
    UpdateBorder(x, y);
}

// Reads only the first two near layers into a ground entry (8 bytes a vertex) and leaves the near
// and far slots untouched.
const SGroundCell* CLocation::LoadGround(unsigned x, unsigned y)
{
    XTRACE("CLocation::LoadGround");
    MapCell& cell = GetCell(int(x), int(y));
    const int cw = CellWidth(int(x)), ch = CellHeight(int(y));
    const std::uint32_t farBytes = std::uint32_t(FarVertexCount(cw) * FarVertexCount(ch) * 16);
    const std::uint32_t layer = std::uint32_t(cw * ch);
    // The water index, then past the far layers to the near ones: layer 0
    // holds the heights, layer 1 the flag bytes (the water mark is its
    // second byte). The other three near layers are the renderer's.
    m_CellStream.Seek(std::int32_t(cell.m_nOffset), 0);
    ReadCell(m_pScratch.get(), 4, x, y);
    ReadCellWater(x, y, cell);
    m_CellStream.Seek(std::int32_t(farBytes), 1);
    ReadCell(m_pScratch.get() + 1, 8 * layer, x, y);

    SGroundCell* g = m_Ground.Take(int(x), int(y));
    const float* heights = reinterpret_cast<const float*>(m_pScratch.get() + 1);
    const std::uint32_t* flags = m_pScratch.get() + 1 + layer;
    // A short cell repeats its last row and column, as LoadNear does.
    for (int r = 0; r < kCellVertices; ++r)
    {
        const int sr = std::min(r, ch - 1);
        for (int c = 0; c < kCellVertices; ++c)
            g->m_fHeights[r * kCellVertices + c] = heights[sr * cw + std::min(c, cw - 1)];
    }
    // Each mark samples every second vertex: mark (i, j) comes from vertex (2i, 2j), clamped the
    // same way as the heights.
    for (int i = 0; i < SGroundCell::kMarks; ++i)
    {
        const int sr = std::min(2 * i, ch - 1);
        for (int j = 0; j < SGroundCell::kMarks; ++j)
        {
            SNearVertex v{};
            // The flag word goes into bytes 4 to 7 of a zeroed vertex record, so the water field
            // is read through the record's own layout.
            std::memcpy(reinterpret_cast<std::uint8_t*>(&v) + 4, &flags[sr * cw + std::min(2 * j, cw - 1)], 4);
            g->m_Water[i * SGroundCell::kMarks + j] = v.water;
        }
    }
    m_Ground.Commit();
    return g;
}

// Requests past kRequests are dropped without notice until CycleLoad empties the queue.
void CLocation::RequestCell(int x, int y, int level, int index)
{
    if (m_nRequests < kRequests) m_Requests[m_nRequests++] = SRequest{x, y, level, index};
}

// Near loads run first, so each far load in the same cycle finds its loaded near neighbours and
// bends their facing edges.
void CLocation::CycleLoad()
{
    XTRACE("CLocation::CycleLoad");
    for (int i = 0; i < m_nRequests; ++i)
    {
        if (m_Requests[i].level != kLevelFar) LoadCell(unsigned(m_Requests[i].x), unsigned(m_Requests[i].y));
    }
    for (int i = 0; i < m_nRequests; ++i)
    {
        if (m_Requests[i].level == kLevelFar) LoadCell(unsigned(m_Requests[i].x), unsigned(m_Requests[i].y));
    }
    // A histogram of requests per cycle; the last bucket counts every cycle with kLoadStats - 1 or
    // more.
    ++m_nLoadStats[std::min(m_nRequests, kLoadStats - 1)];
    m_nRequests = 0;
}

// Out-of-range coordinates give null; a hit refreshes the slot's game-clock stamp so TakeNearSlot
// keeps it.
SNearSlot* CLocation::GetCellMesh(unsigned x, unsigned y)
{
    if (x >= unsigned(kCellGridSize) || y >= unsigned(kCellGridSize)) return nullptr;
    SNearSlot* slot = GetCell(int(x), int(y)).m_pNear;
    if (slot) slot->m_fLastUse = static_cast<float>(g_GameTime);
    return slot;
}

// The same as GetCellMesh for the far slot, which protects it from TakeFarSlot.
SFarSlot* CLocation::GetCellMesh4(unsigned x, unsigned y)
{
    if (x >= unsigned(kCellGridSize) || y >= unsigned(kCellGridSize)) return nullptr;
    SFarSlot* slot = GetCell(int(x), int(y)).m_pFar;
    if (slot) slot->m_fLastUse = static_cast<float>(g_GameTime);
    return slot;
}

// A near cell stitches itself and then each neighbour inside the grid, since its level decides how
// their shared edges should look.
void CLocation::UpdateBorder(unsigned x, unsigned y)
{
    XTRACE("CLocation::UpdateBorder");
    if (GetCell(int(x), int(y)).m_nLevel == kLevelFar)
    {
        UpdateBorder4(x, y);
        return;
    }
    StitchNear(x, y);
    for (const auto& offset : kSideOffset)
    {
        const int nx = int(x) + offset[0], ny = int(y) + offset[1];
        if (IsInside(nx, ny)) StitchNear(unsigned(nx), unsigned(ny));
    }
}

// Only near neighbours with a slot and an unbent facing edge are bent; a far cell with no slot is
// logged and changes nothing.
void CLocation::UpdateBorder4(unsigned x, unsigned y)
{
    XTRACE("UpdateBorder4");
    const SFarSlot* far = GetCell(int(x), int(y)).m_pFar;
    if (!far)
    {
        g_ErrorLog.LogError("LPCELL4==0");
        return;
    }
    for (int side = 0; side < 4; ++side)
    {
        const int nx = int(x) + kSideOffset[side][0], ny = int(y) + kSideOffset[side][1];
        if (!IsInside(nx, ny)) continue;
        MapCell& neighbour = GetCell(nx, ny);
        // A neighbour on the left (side 0) meets this cell with its right side (2).
        const int facing = (side + 2) % 4;
        if (neighbour.m_nLevel == kLevelNear && neighbour.m_pNear && !neighbour.m_pNear->m_bBorder[facing])
            BendEdge(*neighbour.m_pNear, facing, *far);
    }
}

// Brings the edges of one near cell in line with its neighbours' levels.
void CLocation::StitchNear(unsigned x, unsigned y)
{
    // Far cells and near cells without a slot are skipped. A bent edge whose neighbour is near
    // again is restored; an unbent edge whose neighbour is far and loaded is bent. A far neighbour
    // without a slot leaves the edge as it is.
    MapCell& cell = GetCell(int(x), int(y));
    SNearSlot* near = cell.m_pNear;
    if (cell.m_nLevel == kLevelFar || !near) return;
    for (int side = 0; side < 4; ++side)
    {
        const int nx = int(x) + kSideOffset[side][0], ny = int(y) + kSideOffset[side][1];
        if (!IsInside(nx, ny)) continue;
        const MapCell& neighbour = GetCell(nx, ny);
        if (near->m_bBorder[side] && neighbour.m_nLevel == kLevelNear)
            RestoreEdge(*near, side);
        else if (!near->m_bBorder[side] && neighbour.m_nLevel == kLevelFar && neighbour.m_pFar)
            BendEdge(*near, side, *neighbour.m_pFar);
    }
}

// Refreshes the slot's stamp, then marks each block visible or culled and gives each visible block
// a level from 1 to 3. The level comes from its horizontal distance in vertices (10 world units
// each): a centre 450 units away gives d = 45, which is compared with the two thresholds.
bool CLocation::PrepareQuads(unsigned x, unsigned y, bool allVisible)
{
    XTRACE("CLocation::PrepareQuads");
    SNearSlot* slot = x < unsigned(kCellGridSize) && y < unsigned(kCellGridSize)
                          ? GetCell(int(x), int(y)).m_pNear
                          : nullptr;
    if (!slot) return false;
    slot->m_fLastUse = static_cast<float>(g_GameTime);
    const CVector& eye = g_ViewCamera.m_vPosition;
    for (MapQuad& quad : slot->m_Quads)
    {
        const float dx = quad.m_vCenter.x - eye.x, dy = quad.m_vCenter.y - eye.y;
        const float d = std::sqrt(dx * dx + dy * dy) * 0.1f; // in vertices
        if (!allVisible && !g_ViewCamera.IsSphereVisible(quad.m_vCenter, quad.m_fRadius))
        {
            quad.m_bVisible = 0;
            continue;
        }
        quad.m_bVisible = 1;
        quad.m_nLevel = d < m_fLevelDistance[0] ? 1 : d < m_fLevelDistance[1] ? 2 : 3;
    }
    // Every near slot works with two blocks a side, as LoadNear also sets.
    slot->m_nBlocksPerSide = 2;
    return true;
}

// Ray queries against objects, area damage around an explosion and the
// script sensors, all over the location's per-cell object lists.
#include "world/ObjectList.h"

#include "world/GameWorldState.h"
#include "foundation/ErrorLog.h"
#include "world/CollisionShape.h"
#include "world/DynamicObject.h"
#include "world/ObjectScene.h"
#include "world/RoadManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// S turns world units into quad units; CellColumn then shifts right by 6, so each cell spans 64
// quads. For example, x * S = 130 gives cell 130 >> 6 = 2.
constexpr float S = 1.0f / kQuadSize;
// Caps the ray's cell list. Once it is full, add drops every further cell, including the
// neighbours of crossed cells.
constexpr int kMaxRayCells = 100;
// Caps the damage table. Damageable objects beyond 50 still get the push but are dealt no damage.
constexpr int kMaxDamaged = 50;

bool InsideGrid(int col, int row)
{
    return col >= 0 && row >= 0 && col < kCellGridSize && row < kCellGridSize;
}

int CellColumn(float x)
{
    // int() truncates towards zero, so x * S of -0.5 still lands in cell 0. From -1 down, the
    // arithmetic shift gives negative cells, which InsideGrid rejects.
    return int(x * S) >> 6;
}

// The cells a ray crosses, then their neighbours, each once, in that order.
int ListRayCells(const CVector& origin, const CVector& direction, float length, int* cells)
{
    int n = 0;
    auto add = [&](int col, int row)
    {
        // Row 0 and column 0 are cells like the others.
        if (!InsideGrid(col, row) || n >= kMaxRayCells) return;
        const int index = row * kCellGridSize + col;
        // The linear search keeps each cell once. With at most 100 entries, this stays cheap.
        if (std::find(cells, cells + n, index) == cells + n) cells[n++] = index;
    };
    int lastCol = CellColumn(origin.x), lastRow = CellColumn(origin.y);
    // The origin's cell is listed first, so even a zero-length ray searches the cell it starts in.
    add(lastCol, lastRow);
    // Steps of 32 x S world units: no cell the ray crosses is stepped over.
    constexpr float step = 32.0f * S;
    // The loop runs one step past the length, and std::min clamps the last sample onto the ray's
    // end. For a ray 2.5 steps long, samples fall at 1, 2 and 2.5 steps.
    for (float walked = step; walked < length + step; walked += step)
    {
        const CVector p = origin + direction * std::min(walked, length);
        const int col = CellColumn(p.x), row = CellColumn(p.y);
        // Samples still inside the previous sample's cell skip the duplicate search in add.
        if (col == lastCol && row == lastRow) continue;
        lastCol = col;
        lastRow = row;
        add(col, row);
    }
    // The count is taken before the neighbour loop, so neighbours added there are not expanded in
    // turn.
    const int crossed = n;
    for (int i = 0; i < crossed; ++i)
    {
        // The index is split back into column and row. Each crossed cell's eight neighbours go
        // through add, which drops those off the grid or already listed.
        const int col = cells[i] % kCellGridSize, row = cells[i] / kCellGridSize;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                add(col + dc, row + dr);
    }
    return n;
}

float FallOff(const CMMObject* o, const CVector& centre, float radius)
{
    // e is the distance from the centre to the object's sphere surface. Within half the radius the
    // factor is 1; beyond that it falls quadratically. With radius 10: e = 7.5 gives k = 0.5 and a
    // factor of 0.25, and e at or below 5 gives 1.
    const float e = (o->GetPosition() - centre).Length() - o->m_fRadius;
    const float half = radius * 0.5f;
    if (e < half) return 1.0f;
    const float k = 1.0f - (e - half) / half;
    return k * k;
}
} // namespace

float CObjectList::TestRaySphere(const CVector* origin, const CVector* direction, float length, CMMObject* o,
                                 bool)
{
    // b is the projection of the centre offset on the unit direction, so cc - b * b is the squared
    // miss distance, accepted up to 1.01 r².
    const CVector c = o->GetPosition() - *origin;
    const float b = Dot(c, *direction);
    const float r = o->m_fRadius;
    const float cc = c.LengthSq();
    if (cc - b * b > 1.01f * r * r) return -1.0f;
    // Clamping at zero turns a near miss inside the 1 % tolerance into a tangent hit at b.
    // Example: r = 2 at distance 10 straight ahead gives e = 2 and returns 8.
    const float e = std::sqrt(std::max(b * b - cc + r * r, 0.0f));
    auto ok = [&](float t) { return t > -0.1f && t < 1.01f * length; };
    if (ok(b - e)) return b - e;
    // When the near crossing lies more than 0.1 behind the origin (origin inside the sphere), the
    // far crossing is returned instead.
    if (ok(b + e)) return b + e;
    return -1.0f;
}

float CObjectList::GetRayIntersectionPolygon(const CVector* origin, const CVector* direction, float length,
                                             CMMObject* o, bool)
{
    XTRACE("CObjectList::GetRayIntersectionPolygon");
    // The bounding sphere is tested first, so the triangles are walked only for objects the ray
    // can reach.
    if (TestRaySphere(origin, direction, length, o, false) < 0.0f) return -1.0f;
    const auto* shape = GetCollisionShape(o);
    if (!shape) return -1.0f;
    const CShapeSpace space(o->m_Frame);
    const CVector lo = space.ToLocal(*origin);
    // The local direction's length k carries the frame's scale. The direction is normalised, the
    // length is multiplied by k, and best / k converts the local distance back to world units.
    // Example: k = 0.5 and a local t of 3 gives 6.
    CVector ld = space.DirectionToLocal(*direction);
    const float k = ld.Length();
    if (k == 0.0f) return -1.0f;
    ld = ld * (1.0f / k);
    const float localLength = length * k;
    // A crossing may lie up to 0.0001 behind the origin, so "none yet" is a
    // flag of its own, not a negative best.
    bool found = false;
    float best = 0.0f;
    for (const SShapeTriangle& tri : *shape)
    {
        if (!IsLineNearBound(tri, lo, ld)) continue;
        const float facing = Dot(tri.normal, ld);
        // Only triangles facing against the ray count. Back faces and faces within 0.001 of
        // parallel are skipped.
        if (!(facing < -0.001f)) continue;
        const float t = Dot(tri.corners[0] - lo, tri.normal) / facing;
        if (t < -0.0001f || t > localLength) continue;
        // Farther crossings are rejected before the point-in-triangle test, so that test runs only
        // for candidates that would improve the best hit.
        if (found && t >= best) continue;
        if (!IsPointInTriangle(tri, lo + ld * t)) continue;
        best = t;
        found = true;
    }
    return found ? best / k : -1.0f;
}

bool CObjectList::GetRayIntersection(const CVector* origin, const CVector* direction, float length,
                                     CVector* point, CMMObject* ignore, CMMObject** hit)
{
    // best starts far beyond any ray. With no hit, std::min leaves the length as it is, and point
    // becomes the ray's end.
    float best = 10000000.0f;
    *hit = nullptr;
    if (g_pObjectCells)
    {
        int cells[kMaxRayCells];
        const int n = ListRayCells(*origin, *direction, length, cells);
        for (int i = 0; i < n; ++i)
        {
            CLinkedList<CMMObject>* cell = g_pObjectCells->GetCellObjects(cells[i]);
            if (!cell) continue;
            for (CMMObject* o : *cell)
            {
                if (!o->m_bCollidable || !o->m_bAlive || !o->m_bShown || o == ignore) continue;
                float t;
                // Both trace lines are appended before the same exception is rethrown to the
                // caller.
                try
                {
                    t = o->m_bSphereCollider ? TestRaySphere(origin, direction, length, o, false)
                                             : GetRayIntersectionPolygon(origin, direction, length, o, false);
                }
                catch (...)
                {
                    g_ErrorLog.AppendTrace("FIND TARGET");
                    g_ErrorLog.AppendTrace("CObjectList::GetRayIntersection");
                    throw;
                }
                // t > 0 rejects the -1 of a miss and the slightly negative crossings that
                // TestRaySphere and the polygon test still accept.
                if (t > 0.0f && t < best)
                {
                    best = t;
                    *hit = o;
                }
            }
        }
    }
    length = std::min(length, best);
    *point = *origin + *direction * length;
    return *hit != nullptr;
}

bool CObjectList::GetRayIntersection2(const CVector* origin, const CVector* direction, float length,
                                      CVector* point, CMMObject* self, CMMObject** hit)
{
    XTRACE("CObjectList::GetRayIntersection2");
    float best = 10000000.0f;
    *hit = nullptr;
    // Only the origin's cell is searched. An origin off the grid finds nothing and returns the
    // ray's end.
    const int col = CellColumn(origin->x), row = CellColumn(origin->y);
    if (g_pObjectCells && InsideGrid(col, row))
    {
        auto test = [&](CMMObject* o)
        {
            // The querying object is no ground for itself: a moving object
            // with a triangle shape would stand on its own top and climb.
            if (!o->m_bCollidable || !o->m_bAlive || o->m_bSphereCollider || o == self) return;
            const float t = GetRayIntersectionPolygon(origin, direction, length, o, false);
            if (t > 0.0f && t < best)
            {
                best = t;
                *hit = o;
            }
        };
        const int index = row * kCellGridSize + col;
        if (CLinkedList<CMMObject>* cell = g_pObjectCells->GetCellObjects(index))
        {
            // During the pre-move and move passes, the ground ray's copy of the cell is walked
            // instead of the live list.
            if (m_GroundRayCells.IsActive())
            {
                int count = 0;
                CMMObject* const* objects = m_GroundRayCells.Objects(index, *cell, &count);
                for (int i = 0; i < count; ++i)
                    test(objects[i]);
            }
            else
            {
                for (CMMObject* o : *cell)
                    test(o);
            }
        }
    }
    length = std::min(length, best);
    *point = *origin + *direction * length;
    return *hit != nullptr;
}

void CObjectList::SetVolumeDamage(const CVector* centre, float radius, float damage, float, CMMObject* source,
                                  bool flat, int codeA, int codeB)
{
    XTRACE("CObjectList::SetVolumeDamage");
    if (!g_pObjectCells) return;
    // handled keeps an object that is listed in several cells from being pushed or damaged twice.
    CMMObject* handled[kCollisionPartners];
    int nHandled = 0;
    CMMObject* damaged[kMaxDamaged];
    int nDamaged = 0;
    // The searched cells form the box centre ± radius, clamped to the grid.
    const int col0 = std::max(CellColumn(centre->x - radius), 0);
    const int col1 = std::min(CellColumn(centre->x + radius), kCellGridSize - 1);
    const int row0 = std::max(CellColumn(centre->y - radius), 0);
    const int row1 = std::min(CellColumn(centre->y + radius), kCellGridSize - 1);
    const float radiusSq = radius * radius;
    for (int row = row0; row <= row1; ++row)
    {
        for (int col = col0; col <= col1; ++col)
        {
            CLinkedList<CMMObject>* cell = g_pObjectCells->GetCellObjects(row * kCellGridSize + col);
            if (!cell) continue;
            for (CMMObject* o : *cell)
            {
                if (!o->m_bAlive || !o->m_bCollidable) continue;
                if (FindInTable(handled, nHandled, o) >= 0) continue;
                const CVector offset = o->GetPosition() - *centre;
                // The test is on the object's centre, with the boundary excluded.
                if (offset.LengthSq() >= radiusSq) continue;
                // A flat blast reaches only objects whose centre height is within 1.5 of their own
                // radius of the blast's height. For radius 2, that means |dz| < 3.
                if (flat && std::fabs(centre->z - o->GetPosition().z) >= 1.5f * o->m_fRadius) continue;
                if (nHandled < kCollisionPartners) handled[nHandled++] = o;
                const float f = FallOff(o, *centre, radius);
                if (o->m_bDamageable && nDamaged < kMaxDamaged) damaged[nDamaged++] = o;
                if (o->m_bPhysics)
                {
                    const float d = offset.Length();
                    // Beyond 1 unit the push is along the unit offset. Closer than that, the raw
                    // offset is used, so the push shrinks towards zero at the centre; d = 0.5
                    // halves it.
                    const CVector u = d > 1.0f ? offset * (1.0f / d) : offset;
                    static_cast<CDynamicObject*>(o)->AddImpulse(u * (f * damage));
                }
            }
        }
    }
    // Damage is dealt only after the cell walk has finished, so nothing Damage does runs while the
    // cell lists are being iterated.
    for (int i = 0; i < nDamaged; ++i)
    {
        CMMObject* o = damaged[i];
        o->Damage(FallOff(o, *centre, radius) * damage, *centre, 1, source, codeB, codeA);
    }
}

void CObjectList::AddSysObjectSensor(const char* target, const char* mechId, bool enter)
{
    // Enter sensors use a radius shrunk by 5 % and leave sensors one grown by 5 %. A system point
    // of radius 40 is raised to 100, giving 95 or 105. An object of radius 10 gives 19 or 21, and
    // a road node 285 or 315.
    const float k = enter ? 0.95f : 1.05f;
    CVector centre;
    float radius = 0.0f;
    if (CSysObject* p = FindSysObject(target, 0))
    {
        centre = p->m_Frame.m_vPosition;
        radius = std::max(p->m_fRadius, 100.0f) * k;
    }
    else if (CMMObject* o = FindByGameId(target, 0))
    {
        centre = o->GetPosition();
        radius = 2.0f * k * o->m_fRadius;
    }
    else if (g_RoadManager.FindNode(target, &centre))
    {
        radius = 300.0f * k;
    }
    else
    {
        g_ErrorLog.LogError("CObjectList::AddSysObjectSensor - game id not found: '%s'",
                            target ? target : "");
        return;
    }
    // A full table grows by m_nSensorGrowth (16 becomes 24). Both arrays are reallocated
    // zero-filled and copied, so records and resolved mechanoids keep the same indices.
    if (m_nSensors == m_nSensorCapacity)
    {
        const int capacity = m_nSensorCapacity + m_nSensorGrowth;
        auto* records = new std::uint8_t[std::size_t(capacity) * kSensorRecordSize]();
        auto* mechs = new CMech*[std::size_t(capacity)]();
        std::memcpy(records, m_pSensors, std::size_t(m_nSensors) * kSensorRecordSize);
        std::copy(m_pSensorMechs, m_pSensorMechs + m_nSensors, mechs);
        delete[] m_pSensors;
        delete[] m_pSensorMechs;
        m_pSensors = records;
        m_pSensorMechs = mechs;
        m_nSensorCapacity = capacity;
    }
    SSensorRecord r{};
    r.enter = enter ? 1 : 0;
    // %.31s truncates to 31 characters plus the terminator, and a null name is stored as empty.
    std::snprintf(r.mechId, sizeof r.mechId, "%.31s", mechId ? mechId : "");
    std::snprintf(r.target, sizeof r.target, "%.31s", target ? target : "");
    r.centre[0] = centre.x;
    r.centre[1] = centre.y;
    r.centre[2] = centre.z;
    r.radius = radius;
    // The record is copied byte-wise into the raw saved layout; its cachedMech stays 0.
    std::memcpy(GetSensor(m_nSensors), &r, sizeof r);
    m_pSensorMechs[m_nSensors] = nullptr;
    ++m_nSensors;
}

void CObjectList::RemoveSensor(int i)
{
    // memmove is used because the two ranges overlap. For the last sensor, zero bytes move.
    std::memmove(GetSensor(i), GetSensor(i + 1), std::size_t(m_nSensors - i - 1) * kSensorRecordSize);
    std::copy(m_pSensorMechs + i + 1, m_pSensorMechs + m_nSensors, m_pSensorMechs + i);
    --m_nSensors;
}

void CObjectList::CheckObjectSensor()
{
    XTRACE("CObjectList::CheckObjectSensor");
    // i advances only when the sensor stays. A removal shifts the next sensor into slot i.
    for (int i = 0; i < m_nSensors;)
    {
        SSensorRecord* s = GetSensor(i);
        CMech*& mech = m_pSensorMechs[i];
        if (!mech)
        {
            // The mechanoid is resolved on the first check and cached beside the record. If it
            // cannot be found, the sensor is dropped with an error.
            mech = g_pWorld ? g_pWorld->FindMech(s->mechId) : nullptr;
            if (!mech)
            {
                g_ErrorLog.LogError("CObjectList::CheckObjectSensor mech %s not found", s->mechId);
                RemoveSensor(i);
                continue;
            }
        }
        // A mechanoid without an object drops the sensor silently. A dead one keeps it unfired for
        // later frames.
        if (!mech->m_pObject)
        {
            RemoveSensor(i);
            continue;
        }
        if (mech->m_bDead)
        {
            ++i;
            continue;
        }
        CVector d = mech->m_pObject->GetPosition() - CVector{s->centre[0], s->centre[1], s->centre[2]};
        // Offsets below the centre count three times over, so a mechanoid 10 under the centre is
        // measured as 30 away.
        if (d.z < 0.0f) d.z *= 3.0f;
        const float dd = d.LengthSq(), rr = s->radius * s->radius;
        // A distance exactly on the radius fires both enter and leave sensors.
        const bool fires = s->enter ? dd <= rr : dd >= rr;
        if (!fires)
        {
            ++i;
            continue;
        }
        // The record is copied first, because RemoveSensor overwrites slot i before OnSensor reads
        // its names. The return limits firing to one sensor per call.
        SSensorRecord fired = *s;
        RemoveSensor(i);
        if (g_pAppEvent) g_pAppEvent->OnSensor(fired.target, fired.mechId, fired.enter != 0);
        return;
    }
}

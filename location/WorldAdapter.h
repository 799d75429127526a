// CLocationWorldAdapter: the location (g_Location, g_Environment,
// g_ViewCamera) seen through the world's seams: the ground for the physics
// and the camera (IWorldTerrain), the location's steps of the world
// engine's loading (IWorldLocation) and the camera's view hand-over
// (IViewCamera). The per-cell object lists, the visible cells and the
// ground's light are the location's own (g_LocationObjectCells), which
// Install puts in beside them.
//
// The heights and normals are read here from the location's ground cache
// (loading a cell on demand), on the grid's chessboard triangles: a probe
// of the physics never takes or reloads a cell the renderer draws from.
// IWorldLocation::Init does nothing: CLocation::Init creates render
// buffers and runs on the main thread (the application calls it).
//
// Ownership: Install sets the world's seam pointers to this adapter and
// the location's cells, Uninstall clears them. Threads: main thread only.
#pragma once

#include "world/Camera.h"
#include "world/WorldTerrain.h"

class CLocationWorldAdapter : public IWorldTerrain,
                              public IWorldLocation,
                              public IViewCamera
{
public:
    void Install();
    void Uninstall();

    // IWorldTerrain
    bool GetHeight(const CVector& point, float* height) override;
    bool GetHeightOverWater(const CVector& point, float* height, bool* overWater) override;
    float GetRoughHeight(const CVector& point, bool water) override;
    bool GetTriangleNormal(const CVector& point, CVector* normal) override;
    float GetUpperLimit() override;
    void PrefetchGround(const CVector& point, bool cellOnly) override;

    // IWorldLocation
    void ClearForNewLocation() override;
    void SetCellCounts(int across, int down) override;
    void LoadMap(const char* path) override;
    float GetTimeOfDay() override;

    // IViewCamera
    void TakeCameraFrame(const CObjectFrame& frame) override;
    void SetViewPosition(const CVector& position) override;

private:
    // The four heights of the quad under point and the fractions inside it;
    // false without near data.
    bool GetQuad(const CVector& point, float h[4], float* fx, float* fy, int* parity, bool* overWater);
};

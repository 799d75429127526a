// The picture of what a drawing test draws, seen straight on through the
// real Direct3D 8 layer: the default states, the identity view and a
// parallel projection (x and y times the scale; depth z times its factor,
// moved by its offset, so that what lies within the depth range shows), no
// depth test, the back buffer cleared black first, then read back
// (A8R8G8B8 values, row by row; empty when it cannot be read).
#pragma once

#include "graphics/GraphicTestDevice.h"

#include "foundation/Graphic.h"
#include "graphics/TexShaderManager.h"
#include "platform/d3d8/D3D8.h"

#include <cstdint>
#include <vector>

namespace worldtest
{

struct SStraightOn
{
    float scale;
    float depth = 0.001f;
    float depthOffset = 0.0f;
    // Lit by a white ambient light alone.
    bool lit = false;
    // Both sides of every triangle drawn.
    bool bothSides = false;
};

template <class Draw>
std::vector<std::uint32_t> StraightOnPicture(const SStraightOn& view, Draw draw, std::uint32_t* width = nullptr)
{
    using namespace plat::d3d;
    Device* d = graph.m_lpDevice;
    SetDefaultStates();
    const SMatrix identity = IdentityMatrix();
    SMatrix projection = IdentityMatrix();
    projection.m[0][0] = projection.m[1][1] = view.scale;
    projection.m[2][2] = view.depth;
    projection.m[3][2] = view.depthOffset;
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    if (view.bothSides) d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (view.lit)
    {
        d->SetRenderState(D3DRS_LIGHTING, 1);
        d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    }
    graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
    d->BeginScene();
    draw();
    d->EndScene();
    return gfxtest::ReadBackBuffer(width);
}

} // namespace worldtest

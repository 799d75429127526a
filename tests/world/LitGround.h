// Flat ground under the frame's lights, seen from straight above through the
// real Direct3D 8 layer: a parallel view of the square centre +- half (the
// picture's height three quarters of that), white material, no ambient
// light, and a grid of upward-facing quads of the given step drawn in one
// scene. Look down first, then switch the lights on: a light is placed by
// the view in force when it is set.
#pragma once

#include "foundation/Graphic.h"
#include "foundation/Vector.h"
#include "platform/d3d8/D3D8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace worldtest
{

inline void LookDownOn(const CVector& centre, float half)
{
    using namespace plat::d3d;
    Device* d = graph.m_lpDevice;
    CMatrix view(1.0f);
    view.m[2][2] = -1.0f;
    view.m[3][0] = -centre.x;
    view.m[3][1] = -centre.y;
    view.m[3][2] = 500.0f + centre.z;
    CMatrix proj(1.0f);
    proj.m[0][0] = 1.0f / half;
    proj.m[1][1] = 1.0f / (0.75f * half);
    proj.m[2][2] = 1.0f / 1000.0f;
    CMatrix world(1.0f);
    d->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&world));
    d->SetTransform(D3DTS_VIEW, reinterpret_cast<const SMatrix*>(&view));
    d->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const SMatrix*>(&proj));
    SMaterial white{};
    white.Diffuse = {1, 1, 1, 1};
    d->SetMaterial(&white);
    d->SetRenderState(D3DRS_LIGHTING, 1);
    d->SetRenderState(D3DRS_AMBIENT, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetTexture(0, nullptr);
}

inline void DrawLitGround(const CVector& centre, float half, float step = 5.0f)
{
    using namespace plat::d3d;
    struct SGroundVertex
    {
        float x, y, z, nx, ny, nz;
    };
    std::vector<SGroundVertex> v;
    const float z = centre.z;
    for (float y = centre.y - half; y < centre.y + half; y += step)
        for (float x = centre.x - half; x < centre.x + half; x += step)
        {
            const SGroundVertex a{x, y, z, 0, 0, 1}, b{x + step, y, z, 0, 0, 1}, c{x, y + step, z, 0, 0, 1},
                e{x + step, y + step, z, 0, 0, 1};
            v.insert(v.end(), {a, b, c, b, e, c});
        }
    Device* d = graph.m_lpDevice;
    const std::uint32_t bytes = std::uint32_t(v.size() * sizeof(SGroundVertex));
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(bytes, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED, &vb), D3D_OK);
    std::uint8_t* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, v.data(), bytes);
    vb->Unlock();
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    d->SetStreamSource(0, vb, sizeof(SGroundVertex));
    d->BeginScene();
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, std::uint32_t(v.size() / 3));
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

} // namespace worldtest

/*
 * Sets the device's world transform, builds a model's world matrix from a frame's axes and looks
 * up complex models by id; each does nothing without a device or model list.
 */
#include "world/ModelDraw.h"

#include "foundation/Graphic.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"

using namespace plat::d3d;

void SetWorldTransform(const CMatrix& m)
{
    if (graph.m_lpDevice) graph.m_lpDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&m));
}

CMatrix AxesModelMatrix(const CVector& side, const CVector& up, const CVector& forward, const CVector& at,
                        float scale)
{
    // Starting from identity keeps the fourth column at 0,0,0,1 before the translation goes in.
    CMatrix m(1.0f);
    const CVector axes[3] = {side * scale, up * scale, forward * scale};
    for (int r = 0; r < 3; ++r)
    {
        m.m[r][0] = axes[r].x;
        m.m[r][1] = axes[r].y;
        m.m[r][2] = axes[r].z;
    }
    m.SetTranslation(at);
    return m;
}

CComplexObject* GetComplexModel(std::int32_t id)
{
    if (id < 0 || !g_pModelManager) return nullptr;
    return dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(id));
}

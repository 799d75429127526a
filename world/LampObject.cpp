/*
 * Draws a street lamp and feeds its point light into the scene's lighting. Init resolves the
 * lamp's type in g_LampManager and sets up the light. Each frame, PreDraw works out from the
 * environment's ambient and sun colours and the viewer's distance how far the lamp is on, storing
 * the result in m_fOn, m_fHalo, m_fGround and m_fGlow; it also adds the light. Draw, DrawPool and
 * DrawEffect read those values, so PreDraw has to run first in a frame. Draw lays the shadow
 * texture on a ground patch, renders the model, and queues DrawEffect, which draws the glow and
 * flare billboards at the model's "FX" marker or at the light point.
 */
#include "world/LampObject.h"
#include "world/ModelDraw.h"

#include "foundation/ErrorLog.h"
#include "foundation/GameTime.h"
#include "foundation/Graphic.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "graphics/Shaders.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "world/EffectQueue.h"
#include "world/KindManagers.h"
#include "world/LightWare.h"
#include "world/ObjectFrame.h"
#include "world/ObjectScene.h"
#include "world/SceneryObjects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace plat::d3d;

namespace
{
// Technique indexes for ApplyStateBlock: the first is used for the ground pool and the glow, the
// second for the flare.
constexpr int kTechniqueFactorAlpha = 19;
constexpr int kTechniqueAddFactor = 38;
// Position, a colour word, two texture pairs: what the terrain hands out.
constexpr std::uint32_t kPatchFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
// A patch of 300 vertices holds the ground of about this radius.
constexpr float kPoolMaxRadius = 40.0f;
// The glow stands upright whatever the camera's roll.
const CVector kBillboardUp{0.0f, 0.0f, -1.0f};

} // namespace

CLampObject::CLampObject()
{
    m_nType = OBJ_LAMP;
    m_bPreDrawVisible = 1;
    m_bPreDrawInvisible = 1;
    // Init recomputes both collision flags from the lamp's size and type.
    m_bCollidable = 1;
    m_bSphereCollider = 1;
    m_bShown = 1;
    m_bPhysics = 0;
    m_bMoving = 0;
}

void CLampObject::Init(const CMatrix& placement, const char* typeName)
{
    XTRACE("CLandObject::Init");
    // The type name is copied truncated to the buffer; a null name gives an empty one.
    std::memset(m_TypeRef, 0, sizeof m_TypeRef);
    std::snprintf(m_TypeRef, sizeof m_TypeRef, "%s", typeName ? typeName : "");
    SetMatrix(placement);
    m_nTypeIndex = g_LampManager.FindName(m_TypeRef);
    // If the lookup gives -1, GetKind returns the shared default lamp record, whose radius, scale
    // and colour are zero.
    m_pLampType = g_LampManager.GetKind(m_nTypeIndex);
    m_pType = m_pLampType;
    m_fRadius = SceneryRadius(placement, GetModelId());
    // Only lamps with a radius under 20 collide as a sphere.
    m_bSphereCollider = m_fRadius < 20.0f;

    // No inverse matrix or homogeneous position is kept: nothing reads them.
    m_Light = SLight{};
    m_Light.Type = D3DLIGHT_POINT;
    const CVector p = GetPosition();
    // The light sits one object radius above the placement; for example, z 100 with radius 6 gives
    // z 106.
    m_Light.Position = {p.x, p.y, p.z + m_fRadius};
    // The light's range falls back to 125 only when there is no type record at all.
    m_Light.Range = m_pLampType ? m_pLampType->m_fRadius : 125.0f;
    m_Light.Attenuation0 = 1.0f;
    m_Light.Attenuation1 = 0.01f;
    m_Light.Attenuation2 = 0.001f;
    // Lamps with a scale of 0.5 or less, the zero-scale default record among them, do not collide.
    m_bCollidable = m_pLampType && m_pLampType->m_fScale > 0.5f;
    // A lamp whose type has a looping sound runs each frame: the base step
    // keeps it going.
    m_bMoving = GetSoundIndex() != -1;
    // A cleared flag makes the next DrawPool build the ground patch again.
    m_bPatchBuilt = 0;
}

float CLampObject::PoolRadius() const
{
    // For example, radius 5 gives a pool of 20, while radius 15 would give 60 and is capped at 40.
    return std::min(4.0f * m_fRadius, kPoolMaxRadius);
}

CVector CLampObject::LightPoint() const
{
    const CVector p = GetPosition();
    // The glow point is at 0.8 radius, below the light itself at 1.0 radius.
    return {p.x, p.y, p.z + 0.8f * m_fRadius};
}

void CLampObject::DrawPool()
{
    if (!m_pLampType || m_pLampType->m_nShadow == -1 || m_fGlow <= 0.001f) return;
    // The patch is built only for lamps under kPoolBelowRadius, and attempts repeat each frame
    // until GetMapMesh succeeds.
    if (!m_bPatchBuilt && m_fRadius < kPoolBelowRadius && g_pObjectCells)
    {
        if (!m_Patch.m_pVertices) m_Patch.Allocate(kPatchFvf, kPatchVertices, kPatchIndices);
        // The counts are reset so that a failed attempt leaves an empty patch, which the
        // index-count check below refuses to draw.
        m_Patch.m_nVertexCount = m_Patch.m_nIndexCount = 0;
        const CVector p = GetPosition();
        // Cells whose ground is not loaded yet give nothing: ask again next frame.
        m_bPatchBuilt = g_pObjectCells->GetMapMesh(p.x, p.y, PoolRadius(), &m_Patch) ? 1 : 0;
        SetPatchColour(m_Patch, 0xFFFFFFFFu);
    }
    Device* d = graph.m_lpDevice;
    if (!d || m_Patch.m_nIndexCount == 0 || !g_pModelManager || !g_pTexShaderManager || !g_pTextureManager)
        return;
    CTexture* tex = g_pTextureManager->GetTexture(m_pLampType->m_nShadow);
    CMesh* mesh =
        tex ? g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &m_Patch) : nullptr;
    if (!mesh) return;
    // The patch is drawn with an identity world transform.
    SetWorldTransform(CMatrix(1.0f));
    // Clamped addressing stops the shadow texture repeating across the patch; wrap is restored
    // afterwards for the draws that follow.
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // The pool's alpha is 0.15 of the glow; for example, glow 2 gives 0.3.
    SetTextureFactorAlpha(m_fGlow * 0.15f, 3);
    g_pTexShaderManager->ApplyStateBlock(kTechniqueFactorAlpha, mesh, tex);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

void CLampObject::DrawBillboard(std::int32_t texture, const CVector& at, float scale, float alpha,
                                int technique, const CVector& up)
{
    if (texture == -1 || !g_pModelManager || !g_pTexShaderManager || !g_pTextureManager) return;
    CTexture* tex = g_pTextureManager->GetTexture(texture);
    if (!tex) return;
    CGeometryBuffer* quad = g_pModelManager->SetBillboardQuad(1.0f, 1.0f, true);
    CMesh* mesh =
        quad ? g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iModelsSlot, quad) : nullptr;
    if (!mesh) return;
    CMatrix m(1.0f);
    BuildFacingMatrix(at, GetViewerPosition(), m, up);
    // Only the rotation rows are scaled, so the quad grows around its position and the translation
    // row stays put.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= scale;
    SetWorldTransform(m);
    SetTextureFactorAlpha(alpha, 3);
    g_pTexShaderManager->ApplyStateBlock(technique, mesh, tex);
}

float CLampObject::OnLevel(std::uint32_t ambient, std::uint32_t sun, float limit)
{
    // Only the low byte of each colour is read. For example, ambient 64 and sun 32 with limit 0
    // give 0.25 + 0.25 - 1 = -0.5, so the level is min(1, 2) = 1. Full daylight (255 each) gives a
    // positive sum and 0. A higher limit raises the threshold, so the lamp comes on in brighter
    // light.
    float on = float(ambient & 0xFF) / 256.0f + float(sun & 0xFF) / 128.0f - (2.0f * limit + 1.0f);
    if (on >= 0.0f) return 0.0f;
    return std::min(1.0f, -4.0f * on);
}

void CLampObject::PreDraw()
{
    XTRACE("CLampObject::PreDraw");
    const CVector d = GetPosition() - GetViewerPosition();
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Beyond the cut-off, glow, halo and ground drop to zero, no light is added, and m_fOn keeps
    // its last value.
    if (dist > kNoLightBeyond)
    {
        m_fGlow = m_fHalo = m_fGround = 0.0f;
        return;
    }
    const float limit = m_pLampType ? m_pLampType->m_fLimit : 0.0f;
    // Without an environment it is full daylight.
    const std::uint32_t ambient = g_pEnvironmentLights ? g_pEnvironmentLights->GetLightColor(0) : 0xFFFFFFFFu;
    const std::uint32_t sun = g_pEnvironmentLights ? g_pEnvironmentLights->GetLightColor(1) : 0xFFFFFFFFu;
    m_fOn = OnLevel(ambient, sun, limit);
    // The halo starts only above half on; for example, on 0.75 gives halo 0.5.
    m_fHalo = m_fOn <= 0.5f ? 0.0f : 2.0f * (m_fOn - 0.5f);
    m_fGround = m_fOn;
    // Ground light fades with m_fDistance, not with dist: at 300 the factor is 100 × 0.0025 + 0.5
    // = 0.75, and beyond 400 it is 0.5.
    if (m_fDistance > 400.0f)
        m_fGround = m_fOn * 0.5f;
    else if (m_fDistance > 200.0f)
        m_fGround = m_fOn * ((400.0f - m_fDistance) * 0.0025f + 0.5f);
    // Between 500 and 1000 the glow fades linearly; for example, dist 750 gives 0.5.
    const float fade = dist < 500.0f ? 1.0f : (1000.0f - dist) * 0.002f;
    // sin + 3 keeps the pulse between 2 and 4 times fade × on, and the object number shifts each
    // lamp's phase.
    m_fGlow = float(std::sin(double(std::uint32_t(m_nObjectNumber)) + 2.0 * g_GameTime) + 3.0) * fade * m_fOn;
    // A glow this small adds no light and leaves the light's colours from the last lit frame.
    if (m_fGlow < 0.001f) return;
    const float* c = m_pLampType ? m_pLampType->m_fColor : nullptr;
    // Without a type, the light is grey 0.5.
    const float rgb[3] = {c ? c[0] : 0.5f, c ? c[1] : 0.5f, c ? c[2] : 0.5f};
    m_Light.Diffuse = {rgb[0] * m_fGlow, rgb[1] * m_fGlow, rgb[2] * m_fGlow, 1.0f};
    m_Light.Specular = m_Light.Diffuse;
    m_Light.Ambient = {rgb[0] * m_fGlow * 0.25f, rgb[1] * m_fGlow * 0.25f, rgb[2] * m_fGlow * 0.25f, 1.0f};
    g_LightWare.AddLight(&m_Light, 1.0f);
}

void CLampObject::Draw()
{
    XTRACE("LampObject::Draw");
    DrawPool();
    // The model lit by the ground under the lamp alone; its first animation
    // runs from the lamp at rest by night (lighting the ground) to fully
    // keyed by day.
    // The lights are chosen with the model (none while it loads): the next
    // object drawn chooses its own set, so nothing draws with this one.
    float state[4] = {1.0f - m_fGround, 0.0f, 0.0f, 0.0f};
    RenderTypeModel(g_pObjectCells ? g_pObjectCells->GetBrightnessAt(GetPosition()) : 1.0f, false, state);
    // Glow and flare are queued only when the halo is visible.
    if (m_fHalo > 0.05f) QueueEffect(this, 0);
}

void CLampObject::DrawEffect(int)
{
    XTRACE("CLampObject::DrawEffect");
    // Types are prepared lazily, on the first effect drawn for them.
    if (m_pLampType && !m_pLampType->m_bPrepared) g_LampManager.InitLamp(m_nTypeIndex);
    const std::int32_t model = GetModelId();
    if (!m_pLampType || !m_pLampType->m_bPrepared || model < 0 || !g_pModelManager ||
        !g_pModelManager->GetModel(model))
        return;
    const float number = float(std::uint32_t(m_nObjectNumber));
    const CVector eye = GetViewerPosition();
    CVector at = LightPoint();
    if (m_pLampType->m_nFxPart != -1)
    {
        // The marker part's frame carried by the lamp's matrix.
        auto* complex = dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(model));
        // The stored part index is checked against the loaded model before GetPart is called.
        if (complex && m_pLampType->m_nFxPart < complex->GetPartCount())
        {
            SObjectPart& part = complex->GetPart(m_pLampType->m_nFxPart);
            if (part.m_pModel)
            {
                const STransData& t = m_pLampType->m_FxTrans;
                CMatrix marker(1.0f), world(1.0f);
                GetTransMatrix(&marker, part.m_pModel.get(), t.iOrigin, t.iForward, t.iRight, t.iTop,
                               nullptr);
                // The marker's frame is carried by the lamp's matrix, and its translation row
                // becomes the point where glow and flare are drawn.
                MatrixMultiply(&world, &marker, &m_Frame.m_Matrix);
                at = CVector{world.m[3][0], world.m[3][1], world.m[3][2]};
            }
        }
    }
    const CVector toEye = eye - at;
    const float distance = std::sqrt(Dot(toEye, toEye));
    // The alpha pulses between 0.6 and 1.0 times the halo.
    const float alpha = float(std::sin(double(number) + g_GameTime * 5.0) * 0.2 + 0.8) * m_fHalo;
    if (m_pLampType->m_nGlow != -1)
    {
        // A little toward the camera, so the lamp's own model does not cut it.
        const CVector glowAt = distance > 0.0f ? at + toEye * (0.2f * m_fRadius / distance) : at;
        // The glow flickers by about ±1% of 0.75 × radius × scale.
        const float scale = float(std::sin(double(number) + g_GameTime * 50.0) * 0.01 + 1.0) *
                            m_pLampType->m_fScale * m_fRadius * 0.75f;
        DrawBillboard(m_pLampType->m_nGlow, glowAt, scale, alpha, kTechniqueFactorAlpha, kBillboardUp);
    }
    if (m_pLampType->m_nFlare != -1)
    {
        // The flare grows with the square root of the distance but never drops below half the
        // radius; for example, radius 4 at distance 100 gives max(2, 10) = 10, times the type's
        // scale.
        const float scale = std::max(0.5f * m_fRadius, std::sqrt(distance)) * m_pLampType->m_fScale;
        // The flare turns with the camera, as the eye's own glare does.
        DrawBillboard(m_pLampType->m_nFlare, at, scale, alpha, kTechniqueAddFactor, GetViewerUp());
    }
}

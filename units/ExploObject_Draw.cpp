// How an explosion is drawn: Draw queues it for the effect pass, where
// DrawEffect draws each layer from its delay until its end, by kind.

#include "units/ExploObject.h"
#include "world/ModelDraw.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/Shaders.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "location/EffectRenderManager.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "units/EffectSprite.h"
#include "world/ObjectFrame.h"
#include "world/TypeManagers.h"

#include <algorithm>
#include <cmath>

using namespace plat::d3d;

namespace
{
constexpr float kTwoPi = 6.2831853f;

CTexture* TextureOf(std::int32_t id)
{
    // A negative id and a missing texture manager both yield null, so callers treat an unset slot
    // the same as an unloaded texture.
    return id >= 0 && g_pTextureManager ? g_pTextureManager->GetTexture(id) : nullptr;
}

std::uint32_t Argb(float alpha, std::uint32_t rgb = 0xFFFFFFu)
{
    // The opacity is clamped to 0..1 and goes into the top byte, and only the low 24 bits of rgb
    // are kept. An alpha of 0.5 gives 127 (0x7F).
    return std::uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) << 24 | (rgb & 0xFFFFFFu);
}

// The terrain colour under p, each channel / 255 x k + b (at most 1).
std::uint32_t GroundTint(const CVector& p, float k, float b)
{
    // With no cells loaded, the location is not asked and white is used, so each channel becomes
    // min(k + b, 1).
    const std::uint32_t c = g_Location.m_nCellsX > 0 ? g_Location.GetColor(p.x, p.y) : 0xFFFFFFu;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0})
    {
        // For k = 0.7 and b = 0.3, a channel of 128 gives 128/255 x 0.7 + 0.3 ≈ 0.651, stored as
        // 166. The alpha byte stays 0, and callers OR in 0xFF000000.
        const float v = std::min(float((c >> shift) & 0xFF) / 255.0f * k + b, 1.0f);
        out |= std::uint32_t(v * 255.0f) << shift;
    }
    return out;
}

// Frame n of a columns x rows atlas (the whole texture for a 1 x 1 grid).
void Frame(int columns, int rows, int frame)
{
    // Callers raise both counts to at least 1. A 1 x 1 grid clears any transform left by an
    // earlier layer. Otherwise a frame past the end is clamped and shows the last cell.
    if (columns * rows > 1)
        MakeAtlasFrameMatrix(columns, rows, std::clamp(frame, 0, columns * rows - 1));
    else
        DisableTextureTransform();
}
} // namespace

// A layer whose DURATION (or time shown, DURATION less HIDETIME) is 0 is
// drawn at its end here and below: divided by it, its scale, frame and
// opacity would be infinite or NaN, a sprite of infinite size over the
// whole view or a frame index past the atlas.
float CExploObject::GrowingScale(const SExploLayer& l, float t)
{
    // The scale is blended linearly from m_fScale at t = 0 to m_fScale2 at t = DURATION. With
    // scale 1, scale2 3 and duration 2, t = 0.5 gives (1.5 x 1 + 0.5 x 3) / 2 = 1.5. t is not
    // clamped, so in a layer's last drawn frame the scale can go slightly past m_fScale2.
    if (l.m_fDuration <= 0.0f) return l.m_fScale2;
    return ((l.m_fDuration - t) * l.m_fScale + t * l.m_fScale2) / l.m_fDuration;
}

// Opacity stays at 1 until the last HIDETIME seconds of DURATION, then falls linearly to 0. With
// duration 3 and hide time 1 it is 1 up to t = 2, 0.5 at t = 2.5 and 0 from t = 3 on.
float CExploObject::FadeTerm(const SExploLayer& l, float t)
{
    if (l.m_fHideTime <= 0.0f) return 1.0f;
    const float start = l.m_fDuration - l.m_fHideTime;
    if (t < start) return 1.0f;
    return std::clamp(1.0f - (t - start) / l.m_fHideTime, 0.0f, 1.0f);
}

void CExploObject::Draw()
{
    XTRACE("CExploObject::Draw");
    // Nothing is drawn here. The squared distance from the camera is handed to the effect manager
    // together with this object.
    g_EffectRenderManager.AddObject((GetPosition() - g_ViewCamera.m_vPosition).LengthSq(), this, 0);
}

void CExploObject::DrawEffect(int)
{
    XTRACE("CExploObject::DrawEffect");
    if (!m_pDesc || !graph.m_lpDevice) return;
    const float dt = g_FrameTimer.GetFrameTime();
    for (int n = 0; n < kLayers; ++n)
    {
        const SExploLayer& l = m_pDesc->m_Layers[n];
        // Only kinds 1 to 13 pass this test. Kinds 10 and 11 pass it but fall to the default of
        // DrawLayer's switch and draw nothing.
        if (l.m_nKind <= 0 || l.m_nKind > 13) continue;
        // The second test uses the age one frame ago, so a layer whose end falls inside this frame
        // gets one last draw. With delay 1, duration 2 and a frame of 0.1, ages 1 through 3.1 are
        // drawn.
        if (m_fAge < l.m_fDelay || m_fAge - dt > l.m_fDelay + l.m_fDuration) continue;
        DrawLayer(n);
    }
    // Both are reset after the loop so the last layer's atlas transform and world matrix do not
    // carry into later draws.
    DisableTextureTransform();
    SetWorldTransform(CMatrix(1.0f));
}

void CExploObject::DrawLayer(int n)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    const float t = m_fAge - l.m_fDelay;
    const int kind = l.m_nKind;
    // The per-object texture choice is clamped into the layer's table, so an out-of-range index
    // picks the first or last entry.
    CTexture* texture = TextureOf(l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)]);
    // Kinds 1 to 9 and 13 need a texture to draw. Kind 12 is drawn without one.
    if ((kind <= 9 || kind == 13) && !texture) return; // still loading: next frame
    const bool additive = l.m_nAdd != 0;
    // Grid counts below 1 become 1, so frames is at least 1 and frames - 1 is always a valid last
    // index.
    const int columns = std::max(l.m_nXState, 1), rows = std::max(l.m_nYState, 1);
    const int frames = columns * rows;
    const CVector& pos = m_Frame.m_vPosition;
    // Each layer owns a run of m_Points starting at m_FirstPoint[n]. Kinds 5 to 7 read point pair
    // i as [2i] and [2i + 1], the position. Kind 8 reads point i as radius and opacity.
    const CVector* points = m_Points + m_FirstPoint[n];
    SetWorldTransform(CMatrix(1.0f));
    switch (kind)
    {
    case 1:
    case 2:
    {
        int frame = m_LayerFrame[n];
        if (kind == 1)
        {
            const float shown = l.m_fDuration - l.m_fHideTime;
            // Kind 1 plays its atlas once over the time shown. With 16 frames shown over 2 s, t =
            // 0.5 gives int(16 x 0.5 / 2) = 4, and the last frame holds from t = 2 on. Kind 2
            // keeps the frame stored in m_LayerFrame.
            frame = shown > 0.0f ? std::min(int(float(frames) * t / shown), frames - 1) : frames - 1;
        }
        // m_Phase counts hundredths of a turn, so 25 gives a quarter turn (pi/2).
        const float angle = l.m_bRandomPhase ? float(m_Phase[n]) * kTwoPi / 100.0f : 0.0f;
        // With the map colour flag, the sprite takes the ground tint at full opacity and skips the
        // fade. Otherwise it is white, with the fade as its alpha.
        const std::uint32_t colour =
            l.m_nMapColor ? GroundTint(pos, 0.7f, 0.3f) | 0xFF000000u : Argb(FadeTerm(l, t));
        Frame(columns, rows, frame);
        DrawFacingQuadArgb(pos + CVector{0.0f, 0.0f, l.m_fShift}, GrowingScale(l, t), angle, texture, colour,
                           additive);
        break;
    }
    case 3:
    case 4:
        DrawDecal(n, t);
        break;
    case 5:
    {
        const int count = m_Count[n];
        // Additive particles keep alpha 1 throughout, while the others fade over the hide time.
        const float alpha = additive ? 1.0f : FadeTerm(l, t);
        for (int i = 0; i < count; ++i)
        {
            // Sizes run from m_fScale2 for the first particle toward m_fScale for the last. With
            // count 4, scale 1 and scale2 2, particle 0 gets 2 and particle 3 gets (1 x 2 + 3 x 1)
            // / 4 = 1.25. A count of 0 skips the loop, so the division never runs.
            const float size = (float(count - i) * l.m_fScale2 + float(i) * l.m_fScale) / float(count);
            // Even particles spin one way and odd ones the other, faster at higher index: the rate
            // is 4 per unit of m_fLifeTime at i = 0 and -6 at i = 1. The - i term offsets each
            // starting angle.
            const float spin = (0.5f - float(i % 2)) * float(i + 2) * 4.0f * m_fLifeTime - float(i);
            Frame(columns, rows, m_ItemFrame[m_FirstItem[n] + i]);
            DrawFacingQuadArgb(points[2 * i + 1], size, spin, texture, Argb(alpha), additive);
        }
        break;
    }
    case 6:
    {
        // Kind 6 plays its atlas over the whole DURATION, not the time shown. Each quad is lifted
        // by half its size, so its centre sits that far above its point.
        const int frame =
            l.m_fDuration > 0.0f ? std::min(int(float(frames) * t / l.m_fDuration), frames - 1) : frames - 1;
        const std::uint32_t colour =
            l.m_nMapColor ? GroundTint(pos, 1.5f, 0.3f) | 0xFF000000u : Argb(FadeTerm(l, t));
        Frame(columns, rows, frame);
        for (int i = 0; i < m_Count[n]; ++i)
            DrawFacingQuadArgb(points[2 * i + 1] + CVector{0.0f, 0.0f, l.m_fScale * 0.5f}, l.m_fScale, 0.0f,
                               texture, colour, additive);
        break;
    }
    case 7:
    {
        // left starts at 2 and falls to 0 at the end. Its alpha is min(left, 1), so rays stay
        // opaque for the first half and then fade. With delay 0 and duration 1, age 0.25 gives 1.5
        // and age 0.75 gives 0.5.
        const float left = l.m_fDuration > 0.0f
                               ? 2.0f * (1.0f - (m_fAge - l.m_fDelay * m_fSpeedFactor) / l.m_fDuration)
                               : 0.0f;
        if (left <= 0.0f) break;
        Frame(columns, rows, 0);
        for (int i = 0; i < m_Count[n]; ++i)
        {
            const CVector& v = points[2 * i];
            const float speed = v.Length();
            // A zero-length vector is skipped, because dividing by speed below would divide by 0.
            if (speed <= 0.0f) continue;
            // Stretched along the flight: the faster, the longer.
            const float stretch = std::clamp(speed * 0.01f, 0.25f, 1.0f);
            // The ray's full length is scale x (1 + stretch). At speed 50 with scale 2, stretch is
            // 0.5, giving a ray of length 3 centred on p. Lengths always lie between 1.25 and 2
            // times the scale.
            const CVector half = v * (l.m_fScale * (1.0f + stretch) * 0.5f / speed);
            const CVector& p = points[2 * i + 1];
            // Each ray faces the camera position, is half the scale wide, and is always drawn
            // additive whatever m_nAdd says.
            ApplyEffectMeshArgb(CEffectRenderManager::GetRayMesh2(p - half, p + half, l.m_fScale * 0.5f,
                                                                  g_ViewCamera.m_vPosition, 0.0f, 0.0f),
                                texture, Argb(std::min(left, 1.0f)), true);
        }
        break;
    }
    case 8:
        if (t >= 0.0f) DrawShock(n);
        break;
    case 9:
        if (t >= 0.0f && texture)
        {
            DisableTextureTransform();
            // The smoke system is given the texture id, not the pointer. The atlas transform is
            // cleared first so it does not skew the smoke's texture.
            m_Smoke[n].Render(l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)], true);
        }
        break;
    case 12:
    case 13:
        DrawModelLayer(n, t);
        break;
    default:
        break;
    }
}

void CExploObject::DrawDecal(int n, float t)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    // No decal is drawn when the explosion is higher than the decal's radius (half its scale), or
    // when there is no model manager or no terrain.
    if (m_fHeight > l.m_fScale * 0.5f || !g_pModelManager || g_Location.m_nCellsX <= 0) return;
    CTexture* texture = TextureOf(l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)]);
    if (!texture) return;
    const CVector& p = m_Frame.m_vPosition;
    const float r = l.m_fScale * 0.5f;
    CGeometryBuffer& mesh = m_Meshes[n];
    // A vertex count of 0 means the ground has not been cut yet. After the cut, the UVs and
    // heights stay baked for the position at that moment.
    if (mesh.m_nVertexCount == 0)
    {
        // Cut once from the ground under the explosion and kept.
        if (mesh.m_nVertexCapacity == 0) mesh.Allocate(CEffectRenderManager::kEffectFvf, 2000, 6000);
        // When the terrain yields no mesh, nothing is drawn this frame.
        if (!g_Location.GetMapMesh(p.x, p.y, 0, r, &mesh)) return;
        auto* v = reinterpret_cast<SEffectVertex*>(mesh.m_pVertices);
        for (std::uint32_t i = 0; i < mesh.m_nVertexCount; ++i)
        {
            v[i].color = 0xFFFFFFFFu;
            // This maps the square of side 2r centred on p onto 0..1: x = p.x + r gives u = 1, and
            // x = p.x - r gives u = 0. Vertices beyond that square fall outside 0..1.
            v[i].u = 0.5f + (v[i].x - p.x) / (2.0f * r);
            v[i].v = 0.5f + (v[i].y - p.y) / (2.0f * r);
            v[i].z += 0.05f; // above the ground it lies on
        }
    }
    float alpha;
    // Here HIDETIME is a fade-in: alpha rises over it, then falls to 0 over the rest of DURATION.
    // With duration 4 and hide time 1, alpha is 0.5 at t = 0.5, 1 at t = 1 and 0.5 at t = 2.5.
    if (l.m_fHideTime > 0.0f && t < l.m_fHideTime)
        alpha = t / l.m_fHideTime;
    else
    {
        const float rest = l.m_fDuration - l.m_fHideTime;
        alpha = rest > 0.0f ? std::max(1.0f - (t - l.m_fHideTime) / rest, 0.0f) : 0.0f;
    }
    const int columns = std::max(l.m_nXState, 1), rows = std::max(l.m_nYState, 1);
    const float shown = l.m_fDuration - l.m_fHideTime;
    // Progress stops at 0.99 so the frame index stays below columns x rows. With 4 frames, full
    // progress gives int(4 x 0.99) = 3.
    const float progress = shown > 0.0f ? std::min(t / shown, 0.99f) : 0.99f;
    Frame(columns, rows, int(float(columns * rows) * progress));
    // The ground reaches past the picture's edge: the picture is not
    // repeated there.
    Device* d = graph.m_lpDevice;
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    SetWorldTransform(CMatrix(1.0f));
    ApplyEffectMeshArgb(g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &mesh),
                        texture, Argb(alpha), l.m_nAdd != 0);
    // Wrap addressing is restored for the draws that follow.
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

void CExploObject::DrawShock(int n)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    CGeometryBuffer& sphere = m_Meshes[n];
    // Nothing is drawn until the sphere in m_Meshes[n] has vertices, and this function never fills
    // it.
    if (!g_pModelManager || sphere.m_nVertexCount == 0) return;
    CTexture* texture = TextureOf(l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)]);
    const CVector* points = m_Points + m_FirstPoint[n];
    DisableTextureTransform();
    for (int i = 0; i < m_Count[n]; ++i)
    {
        // Each point describes one shell: x is its radius and y its opacity before m_fOpacity is
        // applied. A shell with either value at or below 0 is skipped.
        const float radius = points[i].x, opacity = points[i].y * l.m_fOpacity;
        if (radius <= 0.0f || opacity <= 0.0f) continue;
        // This builds a uniform scale by the radius. Setting [3][3] to 1 keeps the matrix affine.
        CMatrix m(radius);
        m.m[3][3] = 1.0f;
        m.SetTranslation(m_Frame.m_vPosition);
        SetWorldTransform(m);
        ApplyEffectMeshArgb(g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iEffectSlot, &sphere),
                            texture, Argb(opacity), l.m_nAdd != 0);
    }
    SetWorldTransform(CMatrix(1.0f));
}

void CExploObject::DrawModelLayer(int n, float t)
{
    const SExploLayer& l = m_pDesc->m_Layers[n];
    CMatrix m = m_Frame.m_Matrix;
    // The object's own rotation is scaled by the growing scale, and the result is placed at the
    // frame position raised by m_fShift.
    m.ScaleRotation(GrowingScale(l, t));
    m.SetTranslation(m_Frame.m_vPosition + CVector{0.0f, 0.0f, l.m_fShift});
    if (l.m_nKind == 12)
    {
        SetWorldTransform(m);
        // The particles live in the world; the model at the explosion.
        const CMatrix& camera = CComplexObject::s_CameraMatrix;
        // The particles are updated with an identity matrix, using the first two rows of the
        // camera matrix as their side and up axes. They are rendered after the model, with the
        // world matrix reset.
        m_Models[n].Update(CMatrix(1.0f), CVector{camera.m[0][0], camera.m[0][1], camera.m[0][2]},
                           CVector{camera.m[1][0], camera.m[1][1], camera.m[1][2]});
        if (CComplexObject* model = m_Models[n].GetModel()) model->Render(nullptr, 0, -1);
        SetWorldTransform(CMatrix(1.0f));
        m_Models[n].Render(nullptr, -1, false);
        return;
    }
    // Kind 13: the model variant with the layer's texture, its frames at 32
    // a second, fading over the second half.
    const std::int32_t id = l.m_nModel[std::clamp(m_ModelVariant[n], 0, SExploLayer::kMaxModels - 1)];
    CComplexObject* model = GetComplexModel(id);
    CTexture* texture = TextureOf(l.m_nTexture[std::clamp(m_Texture[n], 0, SExploLayer::kMaxTextures - 1)]);
    if (!model || !texture) return;
    // u is the fraction of DURATION gone. Opacity is (2(1 - u))² once u reaches 0.5: u = 0.75
    // gives 0.25, and u = 1 gives 0.
    const float u = l.m_fDuration > 0.0f ? t / l.m_fDuration : 1.0f;
    const float opacity = u < 0.5f ? 1.0f : (2.0f * (1.0f - u)) * (2.0f * (1.0f - u));
    const int columns = std::max(l.m_nXState, 1), rows = std::max(l.m_nYState, 1);
    // With a 4 x 4 grid, t = 0.6 gives int(19.2) = 19, which wraps to 19 % 16 = 3.
    const int frame = int(std::max(t, 0.0f) * 32.0f) % (columns * rows);
    SetWorldTransform(m);
    SetTextureFactorAlpha(std::clamp(opacity, 0.0f, 1.0f), kFactorRenderState | kFactorPixelShader);
    for (std::int32_t i = 0; i < model->GetPartCount(); ++i)
    {
        SObjectPart& part = model->GetPart(i);
        if (part.Type() != 0 || !part.m_pModel) continue;
        CModel& mesh = *part.m_pModel;
        const std::int32_t grid = mesh.m_iFrameGrid, current = mesh.m_iCurrentFrame;
        // A square grid is stored as one count; any other grid as rows x 256 + columns, so 4
        // columns by 2 rows give 516.
        mesh.m_iFrameGrid = columns == rows ? columns : rows * 256 + columns;
        mesh.m_iCurrentFrame = frame;
        mesh.RenderDamaged(nullptr, 0, texture);
        // Each part's grid and frame are put back, so other draws of the model keep its own
        // values.
        mesh.m_iFrameGrid = grid;
        mesh.m_iCurrentFrame = current;
    }
    SetWorldTransform(CMatrix(1.0f));
}

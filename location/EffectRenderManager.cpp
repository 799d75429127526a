/*
 * Owns the device textures used for effects: a pair of scanner textures, a model-picture target, a
 * blur target, a pool of slot render targets and one depth surface they share. ResetResources
 * creates them, InvalidateResources releases them, and the texture manager's totals follow both
 * steps. While m_bDeferred is set, AddObject queues each effect with a key, and RenderEffects
 * sorts the queue and draws it highest key first. CreateReflection turns deferring off and renders
 * the scene into the next free slot. Model pictures are drawn between BeginModelPictures and
 * EndModelPictures, which save and restore the view, depth test and stage-0 alpha state.
 */
#include "location/EffectRenderManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Settings.h"
#include "foundation/Texture.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ViewCamera.h"
#include "world/MMObject.h"
#include "world/ObjectList.h"
#include "world/Smoke.h"

using namespace plat::d3d;

CEffectRenderManager g_EffectRenderManager;

namespace
{

// Uncounts the texture before releasing it, so the totals drop with it. It always nulls the
// pointer, so a second call finds null and does nothing.
template <class T>
void ReleaseInto(T*& p)
{
    if (p)
    {
        if (g_pTextureManager) g_pTextureManager->UncountTexture(p);
        p->Release();
    }
    p = nullptr;
}

// The texture manager's totals (the statistics' memory line) count the
// textures made here from their creation to their release.
void Count(Texture* texture, std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerTexel)
{
    if (texture && g_pTextureManager) g_pTextureManager->CountDeviceTexture(texture, width * height * bytesPerTexel);
}

// Runs a device step; on an exception the step's name joins the trace.
template <class F>
void Traced(const char* name, F&& step)
{
    // The exception is rethrown after the name is appended, so nested Traced steps add their names
    // innermost first.
    try
    {
        step();
    }
    catch (...)
    {
        g_ErrorLog.AppendTrace(name);
        throw;
    }
}

} // namespace

CEffectRenderManager::CEffectRenderManager() = default;

CEffectRenderManager::~CEffectRenderManager()
{
    // The global is cleared only while it still names this instance.
    if (g_pEffectQueue == this) g_pEffectQueue = nullptr;
    // The lent object never owns the slot's texture.
    if (m_pLent) m_pLent->m_lpTexture = nullptr;
    // The device is gone at program exit: only the array is ours to free.
    delete[] m_pSlots;
    m_pSlots = nullptr;
    m_nSlots = 0;
}

void CEffectRenderManager::Init(int slotCount)
{
    delete[] m_pSlots;
    m_pSlots = nullptr;
    m_nSlots = slotCount > 0 ? slotCount : 0;
    // The trailing () value-initialises the array, so every slot starts null. A slot whose
    // creation fails stays null, and CreateReflection and GetSlotTexture callers check for that.
    if (m_nSlots) m_pSlots = new Texture*[std::size_t(m_nSlots)]();
    ResetResources();
    // The buffer counts 4000 and 12000 are passed as they stand.
    EffectBuffer().Allocate(kEffectFvf, 4000, 12000);
    g_pEffectQueue = this;
    g_pBuildEffectSphere = &CEffectRenderManager::CreateSphereEx;
}

void CEffectRenderManager::Done()
{
    InvalidateResources();
    EffectBuffer().Free();
    if (g_pEffectQueue == this) g_pEffectQueue = nullptr;
    g_pBuildEffectSphere = nullptr;
}

void CEffectRenderManager::ResetResources()
{
    Traced("CEffectRenderManager::ResetResources", [&] {
        Device* device = graph.m_lpDevice;
        if (!device) return;
        device->CreateTexture(kScannerWidth, kScannerHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, &m_pScanner[0]);
        device->CreateTexture(kScannerWidth, kScannerHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM,
                              &m_pScanner[1]);
        device->CreateTexture(kModelTextureSize, kModelTextureSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                              D3DPOOL_DEFAULT, &m_pModelTexture);
        device->CreateTexture(kSlotSize, kSlotSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              &m_pBlurTexture);
        for (int i = 0; i < m_nSlots; ++i)
            device->CreateTexture(kSlotSize, kSlotSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &m_pSlots[i]);
        Count(m_pScanner[0], kScannerWidth, kScannerHeight, 2);
        Count(m_pScanner[1], kScannerWidth, kScannerHeight, 2);
        Count(m_pModelTexture, kModelTextureSize, kModelTextureSize, 4);
        Count(m_pBlurTexture, kSlotSize, kSlotSize, 4);
        for (int i = 0; i < m_nSlots; ++i)
            Count(m_pSlots[i], kSlotSize, kSlotSize, 4);
        // The depth surface falls back to D16 when the device's own depth format is unknown. It is
        // sized kSlotSize, to match the slots and the model view that use it.
        const Format depth = graph.m_DepthFormat != D3DFMT_UNKNOWN ? graph.m_DepthFormat : D3DFMT_D16;
        device->CreateDepthStencilSurface(kSlotSize, kSlotSize, depth, 0, &m_pDepth);
    });
}

CTexture* CEffectRenderManager::LendSlotTexture(int slot)
{
    Texture* texture = GetSlotTexture(slot);
    if (!texture) return nullptr;
    // One wrapper is made once and then reused. Each call repoints it, so a pointer returned
    // earlier now names the newest slot's texture.
    if (!m_pLent) m_pLent = std::make_unique<CTexture>();
    m_pLent->m_lpTexture = texture;
    return m_pLent.get();
}

void CEffectRenderManager::InvalidateResources()
{
    Traced("CEffectRenderManager::InvalidateResources", [&] {
        m_Shadows.InvalidateResources();
        if (m_pLent)
        {
            // Stage-cache entries naming the wrapper are cleared before its texture goes, so
            // nothing binds a released texture through it.
            for (CTexture*& cached : g_TextureStageCache)
                if (cached == m_pLent.get()) cached = nullptr;
            m_pLent->m_lpTexture = nullptr;
        }
        ReleaseInto(m_pScanner[0]);
        ReleaseInto(m_pScanner[1]);
        ReleaseInto(m_pModelTexture);
        ReleaseInto(m_pBlurTexture);
        for (int i = 0; i < m_nSlots; ++i)
            ReleaseInto(m_pSlots[i]);
        ReleaseInto(m_pDepth);
    });
}

void CEffectRenderManager::AddObject(float key, CMMObject* object, std::uint32_t pass)
{
    if (!m_bDeferred)
    {
        // When not deferring, for example inside CreateReflection, the effect draws at once into
        // the current target.
        CallDrawEffect(object, pass);
        return;
    }
    // A full queue refuses the entry rather than write past its end.
    if (m_nCount >= kMaxEntries)
    {
        // A refused entry is only counted in m_nDropped.
        ++m_nDropped;
        return;
    }
    m_Queue[m_nCount++] = SEntry{key, object, pass};
}

void CEffectRenderManager::CallDrawEffect(CMMObject* object, std::uint32_t pass)
{
    if (object) object->DrawEffect(int(pass));
}

void CEffectRenderManager::RenderEffects()
{
    Traced("CEffectRenderManager::RenderEffects", [&] {
        const int n = m_nCount;
        // The queue is sorted through an index array, so the entries never move. It is a shell
        // sort with gaps n/2, n/4 … 1 and is not stable: equal keys come out in any order. Keys
        // {5,1,3} end up ordered 1,3,5.
        for (int i = 0; i < n; ++i)
            m_Sort[i] = i;
        for (int gap = n / 2; gap > 0; gap /= 2)
            for (int i = gap; i < n; ++i)
            {
                const int v = m_Sort[i];
                int j = i;
                for (; j >= gap && m_Queue[m_Sort[j - gap]].key > m_Queue[v].key; j -= gap)
                    m_Sort[j] = m_Sort[j - gap];
                m_Sort[j] = v;
            }
        if (g_pTexShaderManager) g_pTexShaderManager->InvalidateState();
        // The walk runs from the largest key down, so {5,1,3} draws 5, then 3, then 1: farthest
        // first, for distance keys.
        for (int i = n - 1; i >= 0; --i)
        {
            const SEntry& e = m_Queue[m_Sort[i]];
            // Detail entries carry a detail index, not an object.
            if (e.pass == kDetailPass)
            {
                // The pointer holds the detail-list index cast by RenderDetailObjects.
                // DrawDetailObject drops any index beyond the current list.
                if (m_pDetailLocation) m_pDetailLocation->DrawDetailObject(int(reinterpret_cast<std::intptr_t>(e.object)));
                continue;
            }
            CallDrawEffect(e.object, e.pass);
        }
        if (g_pTexShaderManager) g_pTexShaderManager->RestoreState();
    });
}

int CEffectRenderManager::CreateReflection(float h)
{
    int result = 0;
    Traced("CEffectRenderManager::CreateReflection", [&] {
        Device* device = graph.m_lpDevice;
        // Returns 0 with nothing drawn when there is no device, no slot is free, the slot has no
        // texture or there is no depth surface.
        if (!device || m_nSlotsUsed >= m_nSlots || !m_pSlots[m_nSlotsUsed] || !m_pDepth) return;
        // The slot is claimed here, so a later failure in this call still leaves it counted as
        // used.
        const int k = m_nSlotsUsed++;
        Surface* surface = nullptr;
        if (m_pSlots[k]->GetSurfaceLevel(0, &surface) != D3D_OK || !surface) return;
        const bool pushed = graph.PushRenderTarget(surface, m_pDepth);
        surface->Release();
        if (!pushed) return;
        device->BeginScene();
        // With deferring off, AddObject draws effects at once. Also, RenderDetailObjects queues
        // nothing, so only the opaque tinted details reach the reflection. The flag is restored
        // before EndScene.
        m_bDeferred = false;
        g_Environment.ClearScreen();
        g_Environment.RenderEnv();
        // Keeps only geometry above height h. With h = 10, a point at z = 12 gives 12 − 10 = 2 and
        // is kept, while z = 8 gives −2 and is clipped.
        const float plane[4] = {0.0f, 0.0f, 1.0f, -h};
        device->SetClipPlane(0, plane);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
        if (g_Settings.FullReflection) g_Location.RenderForWater();
        g_Location.RenderDetailObjects();
        if (g_Settings.FullReflection) g_ObjectList.RenderForWater();
        g_Environment.RenderFX(true);
        m_bDeferred = true;
        device->EndScene();
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        graph.PopRenderTarget();
        // The slot number plus one, so 0 means failure and the first slot returns 1.
        result = k + 1;
    });
    return result;
}

namespace
{
// A device texture lent to a technique for one draw (the technique binds
// CTexture objects).
class CLentTexture : public CTexture
{
public:
    // The wrapper takes its own reference on the texture it lends.
    explicit CLentTexture(Texture* texture)
    {
        m_lpTexture = texture;
        if (texture) texture->AddRef();
    }
};

// Target = level 0 of texture without a depth surface, cleared transparent.
bool PushTextureTarget(Texture* texture)
{
    Surface* surface = nullptr;
    if (!texture || texture->GetSurfaceLevel(0, &surface) != D3D_OK || !surface) return false;
    const bool pushed = graph.PushRenderTarget(surface, nullptr);
    surface->Release();
    // The target is cleared to colour 0, fully transparent black.
    if (pushed) graph.m_lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    return pushed;
}

void DrawTextureQuad(Texture* texture, const int screen[4], const int* textureRect, int technique)
{
    if (!g_pModelManager || !g_pTexShaderManager) return;
    CGeometryBuffer* quad = g_pModelManager->SetScreenQuad(screen, textureRect, false);
    CMesh* mesh = quad ? g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad) : nullptr;
    if (!mesh) return;
    CLentTexture lent(texture);
    g_pTexShaderManager->ApplyStateBlock(technique, mesh, &lent);
    // The stage cache must not keep naming the lent texture.
    for (CTexture*& cached : g_TextureStageCache)
        if (cached == &lent) cached = nullptr;
}

void DrawWholeTexture(Texture* texture, int size)
{
    const int screen[4] = {0, 0, size, size};
    DrawTextureQuad(texture, screen, nullptr, 11);
}
} // namespace

// Draws into slot 0 with the shared depth surface, clearing both to colour and depth 1. Call
// EndModelView only after this returns true.
bool CEffectRenderManager::BeginModelView(std::uint32_t colour)
{
    Device* device = graph.m_lpDevice;
    Texture* slot = GetSlotTexture(0);
    if (!device || !slot || !m_pDepth) return false;
    Surface* surface = nullptr;
    if (slot->GetSurfaceLevel(0, &surface) != D3D_OK || !surface) return false;
    const bool pushed = graph.PushRenderTarget(surface, m_pDepth);
    surface->Release();
    if (pushed) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    return pushed;
}

void CEffectRenderManager::EndModelView()
{
    graph.PopRenderTarget();
}

void CEffectRenderManager::DrawSlot(int slot, const int screen[4], const int textureRect[4], int technique)
{
    if (Texture* texture = GetSlotTexture(slot)) DrawTextureQuad(texture, screen, textureRect, technique);
}

int CEffectRenderManager::RenderModelToTexture(CComplexObject* model, float* instance, int a, std::uint32_t b,
                                               float size, CMatrix matrix, bool blur)
{
    return RenderModelToTarget(m_pModelTexture, model, instance, a, b, size, matrix, blur);
}

int CEffectRenderManager::RenderModelToTarget(Texture* target, CComplexObject* model, float* instance, int a,
                                              std::uint32_t b, float size, CMatrix matrix, bool blur)
{
    Device* device = graph.m_lpDevice;
    if (!model || !device || !target) return 0;
    // Returns 1 whenever model, device and target exist, even if the target could not be pushed.
    BeginModelPictures();
    if (PushTextureTarget(target))
    {
        DrawModelPicture(model, instance, a, b, size, matrix);
        // The picture takes a round trip through m_pBlurTexture. It is drawn into it at kSlotSize,
        // then the target is cleared and the blur texture is drawn back over kModelTextureSize.
        if (blur && m_pBlurTexture)
        {
            if (PushTextureTarget(m_pBlurTexture))
            {
                DrawWholeTexture(target, int(kSlotSize));
                graph.PopRenderTarget();
            }
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            DrawWholeTexture(m_pBlurTexture, int(kModelTextureSize));
        }
        graph.PopRenderTarget();
    }
    EndModelPictures();
    return 1;
}

void CEffectRenderManager::BeginModelPictures()
{
    Device* device = graph.m_lpDevice;
    if (!device) return;
    CMatrix view(1.0f);
    // The view flips y and moves the scene 1.44 along z. Pictures drawn with this view come out
    // with y inverted relative to the camera view.
    view.m[1][1] = -1.0f;
    view.m[3][2] = 1.44f;
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const SMatrix*>(&view));
    device->SetRenderState(D3DRS_ZENABLE, 0);
    graph.SetProjection(1000.0f, 0.01f, 90.0f, 90.0f, false);
    // Stage-0 alpha op and argument are saved into m_nPictureAlpha for EndModelPictures to
    // restore. Meanwhile, picture alpha comes from the texture alone.
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &m_nPictureAlpha[0]);
    device->GetTextureStageState(0, D3DTSS_ALPHAARG1, &m_nPictureAlpha[1]);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

void CEffectRenderManager::DrawModelPicture(CComplexObject* model, float* instance, int a, std::uint32_t b,
                                            float size, CMatrix matrix)
{
    Device* device = graph.m_lpDevice;
    if (!model || !device) return;
    // The scale is 0.98/size: a model of size 2 is scaled by 0.49.
    matrix.ScaleRotation(0.98f / size);
    device->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&matrix));
    g_ModelWorldMatrix = matrix;
    // `a` goes in third place, the argument DrawDetail fills with the level of detail.
    model->Render(instance, b, a);
}

void CEffectRenderManager::EndModelPictures()
{
    Device* device = graph.m_lpDevice;
    if (!device) return;
    // Undoes BeginModelPictures: projection, depth test, stage-0 alpha and the camera's view.
    // Calls must come in pairs.
    graph.ApplyProjection();
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, m_nPictureAlpha[0]);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, m_nPictureAlpha[1]);
    device->SetTransform(D3DTS_VIEW, reinterpret_cast<const SMatrix*>(&g_ViewCamera.m_mView));
}

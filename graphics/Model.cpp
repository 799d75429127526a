// CModel: lifetime, work meshes, current mesh, update, drawing, markers.

#include "graphics/Model.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/Model_Internal.h"
#include "graphics/TexShaderManager.h"
#include "platform/d3d8/D3D8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace plat::d3d;

// World transform every model is drawn with; Render multiplies a rotated model's spin into it and
// sets it back on the device after drawing, so the next draw starts from it unchanged.
CMatrix g_ModelWorldMatrix(1.0f);

namespace
{
// Render copies each material it gives the device into g_CurrentMaterial and points this at it; it
// stays null until a model with a material index other than -1 is drawn.
const SMaterial* g_pCurrentMaterial = nullptr;
SMaterial g_CurrentMaterial{};

constexpr float kPi = 3.14159265358979f;

// Identity matrix with only its translation part set to t.
CMatrix Translation(const CVector& t)
{
    CMatrix m(1.0f);
    m.SetTranslation(t);
    return m;
}
} // namespace

// ------------------------------------------------------------ mesh data copies

std::vector<std::uint8_t> CopyMeshVertices(CMesh& mesh)
{
    // A render buffer's mesh is the piece last copied into its ring: its
    // vertices start at its first vertex, not at the buffer's start.
    const std::size_t first = std::size_t(mesh.m_nStride) * std::size_t(std::max(0, mesh.m_nFirstVertex));
    // Both sizes are stride times a count, with negative counts taken as 0: stride 32, first
    // vertex 10 and 100 vertices read 3200 bytes from byte 320.
    const std::size_t bytes = std::size_t(mesh.m_nStride) * std::size_t(std::max(0, mesh.m_nVertexCount));
    std::vector<std::uint8_t> out(bytes);
    // Heap meshes are copied straight from memory; the others lock just that byte range of the
    // vertex buffer read-only. With no buffer, zero bytes or a failed lock, the result keeps its
    // size but stays zero-filled.
    if (mesh.m_nMemoryType == MESH_MEMORY_HEAP)
    {
        if (mesh.m_pVertices && bytes) std::memcpy(out.data(), mesh.m_pVertices + first, bytes);
        return out;
    }
    std::uint8_t* data = nullptr;
    if (mesh.m_pVB && bytes &&
        Succeeded(mesh.m_pVB->Lock(std::uint32_t(first), std::uint32_t(bytes), &data, D3DLOCK_READONLY)))
    {
        if (data && bytes) std::memcpy(out.data(), data, bytes);
        mesh.m_pVB->Unlock();
    }
    return out;
}

// Copies all m_nIndexCount indices, two bytes each, always from the start of the index buffer; a
// lock range of 0, 0 locks the whole buffer.
std::vector<std::uint16_t> CopyMeshIndices(CMesh& mesh)
{
    const std::size_t count = std::size_t(std::max(0, mesh.m_nIndexCount));
    std::vector<std::uint16_t> out(count);
    if (mesh.m_nMemoryType == MESH_MEMORY_HEAP)
    {
        if (mesh.m_pIndices && count) std::memcpy(out.data(), mesh.m_pIndices, count * 2);
        return out;
    }
    std::uint8_t* data = nullptr;
    if (mesh.m_pIB && Succeeded(mesh.m_pIB->Lock(0, 0, &data, D3DLOCK_READONLY)))
    {
        if (data && count) std::memcpy(out.data(), data, count * 2);
        mesh.m_pIB->Unlock();
    }
    return out;
}

// Writes from vertex 0 and never more than the mesh holds, min(data size, stride times vertex
// count), so a longer vector is cut off and a shorter one leaves the rest untouched.
void StoreMeshVertices(CMesh& mesh, const std::vector<std::uint8_t>& data)
{
    const std::size_t bytes =
        std::min(data.size(), std::size_t(mesh.m_nStride) * std::size_t(std::max(0, mesh.m_nVertexCount)));
    if (mesh.m_nMemoryType == MESH_MEMORY_HEAP)
    {
        if (mesh.m_pVertices && bytes) std::memcpy(mesh.m_pVertices, data.data(), bytes);
        return;
    }
    std::uint8_t* out = nullptr;
    // Dynamic buffers are locked with discard because the whole contents are about to be replaced.
    const std::uint32_t flags = mesh.m_nMemoryType == MESH_MEMORY_DYNAMIC ? D3DLOCK_DISCARD : 0;
    if (mesh.m_pVB && Succeeded(mesh.m_pVB->Lock(0, 0, &out, flags)))
    {
        if (out && bytes) std::memcpy(out, data.data(), bytes);
        mesh.m_pVB->Unlock();
    }
}

void StoreMeshIndices(CMesh& mesh, const std::uint16_t* data, std::size_t count)
{
    // The count is clamped to the mesh's index count; a null pointer or zero count writes nothing.
    count = std::min(count, std::size_t(std::max(0, mesh.m_nIndexCount)));
    if (!data || count == 0) return;
    if (mesh.m_nMemoryType == MESH_MEMORY_HEAP)
    {
        if (mesh.m_pIndices) std::memcpy(mesh.m_pIndices, data, count * 2);
        return;
    }
    std::uint8_t* out = nullptr;
    if (mesh.m_pIB && Succeeded(mesh.m_pIB->Lock(0, 0, &out, 0)))
    {
        if (out) std::memcpy(out, data, count * 2);
        mesh.m_pIB->Unlock();
    }
}

// Byte offset of the normal in a vertex, just past the position part: 12 for XYZ, 16 for XYZRHW or
// XYZB1, 20 for XYZB2, 24 for XYZB3, and 0 for any other position format.
std::uint32_t NormalOffset(std::uint32_t fvf)
{
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ: return 12;
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZB1: return 16;
    case D3DFVF_XYZB2: return 20;
    case D3DFVF_XYZB3: return 24;
    default: return 0;
    }
}

// ------------------------------------------------------------ lifetime

CModel::CModel() = default;

CModel::~CModel()
{
    Free();
}

// Bytes counted against m_nMeshBytes, vertex data plus two bytes per index: 100 vertices of stride
// 32 and 300 indices give 3200 + 600 = 3800; a null mesh counts 0.
std::uint32_t CModel::MeshBytes(const CMesh* mesh)
{
    if (!mesh) return 0;
    return mesh->m_nStride * std::uint32_t(std::max(0, mesh->m_nVertexCount)) +
           2 * std::uint32_t(std::max(0, mesh->m_nIndexCount));
}

// Entry 0 records the base mesh's own index buffer and count; entries 1 and up hold buffers this
// model created, so only those are released.
void CModel::ResetHardwareCache()
{
    // Entry 0 is the base mesh's own buffer; the others are ours.
    for (std::int32_t e = 1; e < m_nHardwareCount; ++e)
    {
        if (m_Hardware[e].m_pIB) m_Hardware[e].m_pIB->Release();
        m_Hardware[e] = SHardwareEntry{};
    }
    // If the base mesh is switched to a damage entry, its own buffer and count are put back from
    // entry 0 before entry 0 is cleared; otherwise the mesh would keep a buffer released just
    // above.
    if (m_pMesh && m_nHardwareCount > 0 && m_pMesh->m_nDamageEntry != 0)
    {
        m_pMesh->m_pIB = m_Hardware[0].m_pIB;
        m_pMesh->m_nIndexCount = m_Hardware[0].m_nIndexCount;
    }
    m_Hardware[0] = SHardwareEntry{};
    m_nHardwareCount = 0;
    // Without a mesh the cache ends empty; with one, entry 0 records its current buffer and the
    // count becomes 1.
    if (!m_pMesh) return;
    m_pMesh->m_nDamageEntry = 0;
    m_Hardware[0].m_pIB = m_pMesh->m_pIB;
    m_Hardware[0].m_nIndexCount = m_pMesh->m_nIndexCount;
    m_nHardwareCount = 1;
}

// Clears every copy entry, then keeps the base mesh's full index list as entry 0.
void CModel::CopyUndamagedIndices()
{
    for (auto& entry : m_Copies) entry = SCopyEntry{};
    m_nCopyCount = 0;
    if (!m_pMesh) return;
    m_Copies[0].m_Indices = CopyMeshIndices(*m_pMesh);
    m_Copies[0].m_nIndexCount = std::int32_t(m_Copies[0].m_Indices.size());
    m_nCopyCount = 1;
}

void CModel::ReleaseBaseMesh()
{
    // Must run while m_pMesh still exists, so the mesh gets its own index buffer back before it is
    // destroyed.
    ResetHardwareCache();
    for (auto& entry : m_Hardware) entry = SHardwareEntry{};
    m_nHardwareCount = 0;
    // Subtracts at most the current total, so the counter stops at zero instead of going below it.
    m_nMeshBytes -= std::min(m_nMeshBytes, MeshBytes(m_pMesh.get()) + MeshBytes(m_pWorkMesh.get()));
    m_pMesh.reset();
    m_pWorkMesh.reset();
    m_pSource.reset();
    m_SortedIndices.clear();
    m_AnimatedVertices.clear();
    m_BaseVertices.clear();
}

// Full reset: the mesh bytes, copy, animation and damage tables, the last animation state and
// m_iCurrentOrder all return to empty.
void CModel::Free()
{
    ReleaseBaseMesh();
    for (auto& entry : m_Copies) entry = SCopyEntry{};
    m_nCopyCount = 0;
    for (auto& anim : m_Animations) anim = SAnimation{};
    m_nAnimationCount = 0;
    m_bAnimated = false;
    for (auto& damage : m_Damages) damage = SDamageData{};
    m_nDamageCount = 0;
    m_nMeshBytes = 0;
    m_iCurrentOrder = 0;
    std::fill(std::begin(m_fLastState), std::end(m_fLastState), 0.0f);
}

// Snapshots the base vertices, then builds one of two targets: an unshared model gets a private
// work mesh (dynamic unless the base lives on the heap) counted in m_nMeshBytes, and a shared
// model gets a geometry buffer that GetRenderMesh passes to the model manager.
void CModel::MakeWorkMesh()
{
    XTRACE("CModel::MakeWorkMesh");
    if (!m_pMesh) return;
    CMesh& base = *m_pMesh;
    m_BaseVertices = CopyMeshVertices(base);
    // The old work mesh's bytes come off before it is destroyed, so rebuilding never counts a mesh
    // twice.
    m_nMeshBytes -= std::min(m_nMeshBytes, MeshBytes(m_pWorkMesh.get()));
    m_pWorkMesh.reset();
    m_pSource.reset();
    m_AnimatedVertices.clear();
    const std::vector<std::uint16_t> indices = CopyMeshIndices(base);
    if (!m_bShared)
    {
        m_AnimatedVertices = m_BaseVertices;
        const std::uint32_t memory = base.m_nMemoryType == MESH_MEMORY_HEAP ? MESH_MEMORY_HEAP : MESH_MEMORY_DYNAMIC;
        m_pWorkMesh = std::make_unique<CMesh>(memory, base.m_nFVF, base.m_nVertexCount, base.m_nPrimitiveKind,
                                              base.m_nIndexCount);
        StoreMeshVertices(*m_pWorkMesh, m_AnimatedVertices);
        StoreMeshIndices(*m_pWorkMesh, indices.data(), indices.size());
        m_nMeshBytes += MeshBytes(m_pWorkMesh.get());
    }
    else
    {
        m_pSource = std::make_unique<CGeometryBuffer>();
        std::uint16_t* out = m_pSource->Allocate(base.m_nFVF, std::uint32_t(base.m_nVertexCount),
                                                 std::uint32_t(base.m_nIndexCount));
        if (!m_BaseVertices.empty()) std::memcpy(m_pSource->m_pVertices, m_BaseVertices.data(), m_BaseVertices.size());
        if (out && !indices.empty()) std::memcpy(out, indices.data(), indices.size() * 2);
    }
}

CMesh* CModel::GetRenderMesh()
{
    // Null when no geometry buffer was built or there is no model manager; otherwise the manager
    // supplies a render mesh for this buffer in its models slot.
    if (!m_pSource || !g_pModelManager) return nullptr;
    return g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iModelsSlot, m_pSource.get());
}

CMesh* CModel::GetCurrentMesh(float* state)
{
    if (!m_pMesh) return nullptr;
    // Without a state, or with no animations, only a swinging model goes further.
    if ((!state || m_nAnimationCount == 0) && !m_bPingPong) return m_pMesh.get();
    float local[4] = {};
    float* s = state ? state : local;
    // The swing value is written into the caller's own state array at its slot.
    if (m_bPingPong && m_iPingPongSlot >= 0 && m_iPingPongSlot < kMaxAnimations) s[m_iPingPongSlot] = m_fPingPongValue;
    // A swinging model without animations has nothing to build from: the
    // value-held-still branch below would hand back a render or work mesh
    // such a model never made, and it would vanish on those frames.
    if (m_nAnimationCount == 0) return m_pMesh.get();
    // Each of the kMaxAnimations entries is compared with m_fLastState: a move over 0.001 rebuilds
    // through GetAnimatedMesh, all entries within 0.005 of zero give the base mesh, and an
    // unchanged state reuses the last result, e.g. s[0] staying 0.5 gives the work or render mesh.
    bool changed = false, animated = false;
    for (int i = 0; i < kMaxAnimations; ++i)
    {
        changed = changed || std::fabs(s[i] - m_fLastState[i]) > 0.001f;
        animated = animated || std::fabs(s[i]) > 0.005f;
    }
    if (!animated) return m_pMesh.get();
    if (changed) return GetAnimatedMesh(s, false);
    if (m_bShared) return GetRenderMesh();
    return m_pWorkMesh ? m_pWorkMesh.get() : m_pMesh.get();
}

// ------------------------------------------------------------ update

std::int32_t CModel::FrameCount(std::int32_t grid)
{
    // Grids under 256 are square, so 4 gives 16 frames; larger values pack rows in the high byte
    // and columns in the low, so 776 gives 3 rows of 8 = 24. The result is at least 1, so the
    // modulo in Update never divides by zero.
    const std::int32_t count = grid < 256 ? grid * grid : (grid % 256) * (grid / 256);
    return std::max(1, count);
}

void CModel::Update(float dt)
{
    // A negative period swings as well (the value is even in it); a period
    // of 0 would only divide by zero, so it holds the value still.
    if (m_bPingPong && m_fPingPongPeriod != 0.0f)
    {
        m_fPingPongClock += dt;
        const double t = double(m_fPingPongClock) / double(m_fPingPongPeriod);
        // Folds the clock into a triangle wave from 0 up to 1 and back: period 2 and clock 3 give
        // t 1.5, which folds to 0.5.
        double value = t - 2.0 * std::floor(t / 2.0);
        if (value > 1.0) value = 2.0 - value;
        m_fPingPongValue = float(value);
    }
    m_fRunningTime += dt;
    if (m_iFrameGrid >= 1 && m_fFrameTime > 0.0f)
    {
        // Advances at most one frame per call and keeps the remainder: frame time 0.1 with 0.25
        // accumulated moves one frame and leaves 0.15, so a long step catches up over later calls.
        if (m_fRunningTime > m_fFrameTime)
        {
            ++m_iCurrentFrame;
            m_fRunningTime -= m_fFrameTime;
        }
        m_iCurrentFrame %= FrameCount(m_iFrameGrid);
    }
}

// ------------------------------------------------------------ drawing

void CModel::Render(CMesh* mesh, CTexture* t0, CTexture* t1, CTexture* t2, CTexture* t3)
{
    XTRACE("CModel::Render");
    Device* device = graph.m_lpDevice;
    if (!mesh || !device) return;
    // A technique is used only when the manager exists and the index is in range.
    const STechnique* technique = (g_pTexShaderManager && m_iTechnique >= 0 && m_iTechnique < kTechniqueCount)
                                      ? &g_pTexShaderManager->m_Techniques[m_iTechnique]
                                      : nullptr;
    // Index -1 means the model sets no material. The override color scales the ambient color
    // channel by channel (0.8 by 0.5 gives 0.4), and a technique flagged for x4 specular gets a
    // quarter of the specular color.
    if (m_iMaterial != -1)
    {
        const bool specular4 = technique && technique->m_bSpecularX4;
        if (!m_bColorOverride && !specular4)
        {
            device->SetMaterial(&m_Material);
            g_CurrentMaterial = m_Material;
        }
        else
        {
            SMaterial copy = m_Material;
            if (m_bColorOverride)
            {
                copy.Ambient.r *= m_fOverrideColor[0];
                copy.Ambient.g *= m_fOverrideColor[1];
                copy.Ambient.b *= m_fOverrideColor[2];
                copy.Ambient.a *= m_fOverrideColor[3];
            }
            if (specular4)
            {
                copy.Specular.r *= 0.25f;
                copy.Specular.g *= 0.25f;
                copy.Specular.b *= 0.25f;
            }
            device->SetMaterial(&copy);
            g_CurrentMaterial = copy;
        }
        g_pCurrentMaterial = &g_CurrentMaterial;
    }

    // The atlas layout uses the same packing as FrameCount: 776 sets 3 rows and 8 columns.
    mesh->m_bFrameAnimation = std::uint32_t(m_iFrameGrid);
    if (m_iFrameGrid < 256)
        mesh->m_nAtlasRows = mesh->m_nAtlasColumns = m_iFrameGrid;
    else
    {
        mesh->m_nAtlasRows = m_iFrameGrid / 256;
        mesh->m_nAtlasColumns = m_iFrameGrid % 256;
    }
    mesh->m_nAtlasFrame = m_iCurrentFrame;

    // Values 1 and 2 pick one or two blend weights; any other non-zero value is only logged, and
    // blending is still switched off after drawing.
    if (m_iBlend == 1 || m_iBlend == 2)
        device->SetRenderState(D3DRS_VERTEXBLEND, m_iBlend == 1 ? D3DVBF_1WEIGHTS : D3DVBF_2WEIGHTS);
    else if (m_iBlend != 0)
        g_ErrorLog.LogError("CModel::Render m_iBlend value error");

    // Type 1 loads a matrix built from m_fExtraValue as texture stage 1's transform; it is not
    // reset after drawing.
    if (m_iExtraType == 1)
    {
        CMatrix scale(m_fExtraValue);
        device->SetTransform(D3DTS_TEXTURE0 + 1, reinterpret_cast<const SMatrix*>(&scale));
    }
    else if (m_iExtraType != 0)
        g_ErrorLog.LogError("CModel::Render unknown type of additional paramater");

    const bool rotated = m_iRotationAxis != 0;
    if (rotated)
    {
        // The speed is in whole turns per unit of running time: speed 0.5 after time 1 turns by
        // pi.
        const float a = 2.0f * kPi * m_fRunningTime * m_fRotationSpeed;
        const float c = std::cos(a), s = std::sin(a);
        CMatrix r(1.0f);
        // Axis 1 rotates in the x-z plane, 2 in x-y, 3 in y-z; any other non-zero value leaves r
        // as identity.
        if (m_iRotationAxis == 1)
            r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
        else if (m_iRotationAxis == 2)
            r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
        else if (m_iRotationAxis == 3)
            r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
        // Moved so the pivot sits at the origin, turned, moved back, then placed by the model
        // world matrix.
        const CMatrix to = Translation(-m_vRotationPivot), back = Translation(m_vRotationPivot);
        CMatrix a1, a2, world;
        MatrixMultiply(&a1, &to, &r);
        MatrixMultiply(&a2, &a1, &back);
        MatrixMultiply(&world, &a2, &g_ModelWorldMatrix);
        device->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&world));
    }

    if (g_pTexShaderManager) g_pTexShaderManager->ApplyStateBlock(m_iTechnique, mesh, t0, t1, t2, t3);

    if (m_iBlend != 0) device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    if (rotated) device->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&g_ModelWorldMatrix));
}

// Draws whichever mesh GetCurrentMesh picks for this state, and nothing when it returns null.
void CModel::RenderState(float* state, CTexture* t0, CTexture* t1, CTexture* t2, CTexture* t3)
{
    if (CMesh* mesh = GetCurrentMesh(state)) Render(mesh, t0, t1, t2, t3);
}

void CModel::RenderBuffered(float* state, CTexture* t0, CTexture* t1, CTexture* t2, CTexture* t3)
{
    if (!m_pMesh) return;
    // The geometry buffer is built on first use; drawing then goes through the model manager's
    // render mesh.
    if (!m_pSource) MakeWorkMesh();
    float local[4] = {};
    float* s = state ? state : local;
    if (m_bPingPong && m_iPingPongSlot >= 0 && m_iPingPongSlot < kMaxAnimations) s[m_iPingPongSlot] = m_fPingPongValue;
    if (CMesh* mesh = GetRenderMesh()) Render(mesh, t0, t1, t2, t3);
}

// ------------------------------------------------------------ geometry changes

void CModel::Transform(const CMatrix& matrix)
{
    if (!m_pMesh) return;
    // Positions, animation deltas and damage meshes all get the same matrix; the work mesh is
    // rebuilt last so it matches the new base vertices.
    m_pMesh->Transform(&matrix.m[0][0]);
    for (std::int32_t a = 0; a < m_nAnimationCount; ++a)
        for (SAnimationSet& set : m_Animations[a].m_Sets)
            for (std::size_t k = 0; k + 3 <= set.m_Deltas.size(); k += 3)
            {
                CVector v{set.m_Deltas[k], set.m_Deltas[k + 1], set.m_Deltas[k + 2]}, r;
                VectorTransformNormal(&r, &matrix, &v);
                set.m_Deltas[k] = r.x, set.m_Deltas[k + 1] = r.y, set.m_Deltas[k + 2] = r.z;
            }
    for (std::int32_t d = 0; d < m_nDamageCount; ++d)
        if (m_Damages[d].m_pMesh) m_Damages[d].m_pMesh->Transform(&matrix.m[0][0]);
    MakeWorkMesh();
}

void CModel::SetMesh(CMesh* mesh)
{
    // Takes ownership of the mesh. The old mesh goes first, then the new one's bytes are counted
    // and its index buffer recorded in entry 0.
    ReleaseBaseMesh();
    m_pMesh.reset(mesh);
    m_nMeshBytes += MeshBytes(mesh);
    ResetHardwareCache();
    if (m_bShared) CopyUndamagedIndices();
    // The deltas belonged to the old vertices: without them the animations
    // move nothing.
    for (SAnimation& anim : m_Animations)
        for (SAnimationSet& set : anim.m_Sets) set = SAnimationSet{};
}

// ------------------------------------------------------------ markers

namespace
{
// Copies the first 12 bytes (the position) of four vertices of the current mesh; any index outside
// the vertex count logs and fails.
bool MarkerPositions(CModel* model, float* state, const std::int32_t index[4], CVector out[4])
{
    CMesh* mesh = model ? model->GetCurrentMesh(state) : nullptr;
    if (!mesh) return false;
    const std::vector<std::uint8_t> data = CopyMeshVertices(*mesh);
    for (int k = 0; k < 4; ++k)
    {
        if (index[k] < 0 || index[k] >= mesh->m_nVertexCount || data.empty())
        {
            g_ErrorLog.LogError("GetTransMatrix marker vertex %d out of range", int(index[k]));
            return false;
        }
        std::memcpy(&out[k], data.data() + std::size_t(index[k]) * mesh->m_nStride, 12);
    }
    return true;
}
} // namespace

// Reads the first nine vertices and merges those within squared distance 0.0001 into one point,
// keeping the first vertex index. It needs exactly four points, one shared by three vertices, e.g.
// counts 3, 2, 2, 2; that point is the origin, and if several have count 3 the last one wins.
bool CreateTransData(CModel* model, STransData* out)
{
    if (!out) return false;
    *out = STransData{};
    CMesh* mesh = model ? model->GetCurrentMesh(nullptr) : nullptr;
    if (!mesh || mesh->m_nVertexCount < 9)
    {
        g_ErrorLog.LogError("mesh->m_iNV<9");
        return false;
    }
    const std::vector<std::uint8_t> data = CopyMeshVertices(*mesh);
    struct SPoint
    {
        CVector p;
        std::int32_t first;
        std::int32_t count;
    };
    std::vector<SPoint> points;
    for (std::int32_t v = 0; v < 9; ++v)
    {
        CVector p;
        std::memcpy(&p, data.data() + std::size_t(v) * mesh->m_nStride, 12);
        int nearest = -1;
        float best = 0.0001f;
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            const float d = (points[k].p - p).LengthSq();
            if (d < best) best = d, nearest = int(k);
        }
        if (nearest >= 0)
            ++points[std::size_t(nearest)].count;
        else
            points.push_back(SPoint{p, v, 1});
    }
    if (points.size() != 4) return false;
    int origin = -1;
    for (int k = 0; k < 4; ++k)
        if (points[std::size_t(k)].count == 3) origin = k;
    if (origin < 0) return false;
    int forward = -1, top = -1, right = -1;
    float far = -1.0f;
    for (int k = 0; k < 4; ++k)
    {
        if (k == origin) continue;
        const float d = (points[std::size_t(k)].p - points[std::size_t(origin)].p).LengthSq();
        // Forward is the point farthest from the origin.
        if (d > far) far = d, forward = k;
    }
    float dz = -1.0f;
    for (int k = 0; k < 4; ++k)
    {
        if (k == origin || k == forward) continue;
        const float z = std::fabs(points[std::size_t(k)].p.z - points[std::size_t(origin)].p.z);
        // Of the other two, top is the one farthest from the origin in z (the later one on a tie),
        // and right is the one left over.
        if (z >= dz) dz = z, top = k;
    }
    for (int k = 0; k < 4; ++k)
        if (k != origin && k != forward && k != top) right = k;
    if (forward < 0) g_ErrorLog.LogError("v.iForward!=NOID");
    if (top < 0) g_ErrorLog.LogError("v.iTop!=NOID");
    if (right < 0) g_ErrorLog.LogError("v.iRight!=NOID");
    if (forward < 0 || top < 0 || right < 0) return false;
    out->iOrigin = points[std::size_t(origin)].first;
    out->iForward = points[std::size_t(forward)].first;
    out->iRight = points[std::size_t(right)].first;
    out->iTop = points[std::size_t(top)].first;
    return true;
}

namespace
{
// Matrix columns 0 to 2 hold the negated right axis, forward and top; row 3 holds the origin as
// translation.
void FillAxes(CMatrix* out, const CVector& r, const CVector& f, const CVector& t, const CVector& origin)
{
    *out = CMatrix(1.0f);
    out->m[0][0] = -r.x, out->m[0][1] = f.x, out->m[0][2] = t.x;
    out->m[1][0] = -r.y, out->m[1][1] = f.y, out->m[1][2] = t.y;
    out->m[2][0] = -r.z, out->m[2][1] = f.z, out->m[2][2] = t.z;
    out->m[3][0] = origin.x, out->m[3][1] = origin.y, out->m[3][2] = origin.z;
}
} // namespace

void GetTransMatrix(CMatrix* out, CModel* model, std::int32_t origin, std::int32_t forward, std::int32_t right,
                    std::int32_t top, float* state)
{
    // On any failure the output stays identity.
    if (!out) return;
    *out = CMatrix(1.0f);
    const std::int32_t idx[4] = {origin, forward, right, top};
    CVector p[4];
    if (!MarkerPositions(model, state, idx, p)) return;
    FillAxes(out, Normalize(p[2] - p[0]), Normalize(p[1] - p[0]), Normalize(p[3] - p[0]), p[0]);
}

void GetTransMatrixCentered(CMatrix* out, CModel* model, std::int32_t origin, std::int32_t forward,
                            std::int32_t right, std::int32_t top, float* state)
{
    if (!out) return;
    *out = CMatrix(1.0f);
    const std::int32_t idx[4] = {origin, forward, right, top};
    CVector p[4];
    if (!MarkerPositions(model, state, idx, p)) return;
    const CVector ef = p[1] - p[0], er = p[2] - p[0], et = p[3] - p[0];
    // The origin moves to the centre of the box spanned by the three edges: edges (2,0,0), (0,4,0)
    // and (0,0,6) put it at p0 + (1,2,3).
    FillAxes(out, Normalize(er), Normalize(ef), Normalize(et), p[0] + (ef + er + et) * 0.5f);
}

void GetTransMatrixNormalized(CMatrix* out, CModel* model, std::int32_t origin, std::int32_t forward,
                              std::int32_t right, std::int32_t top, float* state, float lengths[3])
{
    if (!out) return;
    *out = CMatrix(1.0f);
    const std::int32_t idx[4] = {origin, forward, right, top};
    CVector p[4];
    if (!MarkerPositions(model, state, idx, p)) return;
    const CVector ef = p[1] - p[0], er = p[2] - p[0], et = p[3] - p[0];
    // The right axis is mirrored for a marker of the other handedness, so
    // the three axes always form the same kind of frame.
    CVector cross;
    VectorCross(&cross, &ef, &et);
    // Sign of (forward x top) . right: a negative triple product flips the right axis.
    const float triple = cross.x * er.x + cross.y * er.y + cross.z * er.z;
    const CVector r = triple >= 0.0f ? Normalize(er) : -Normalize(er);
    FillAxes(out, r, Normalize(ef), Normalize(et), p[0]);
    // Unnormalized edge lengths, in the order right, forward, top.
    if (lengths)
    {
        lengths[0] = er.Length();
        lengths[1] = ef.Length();
        lengths[2] = et.Length();
    }
}

// The model manager: model list and loading, render-buffer rings, quads.

#include "graphics/ModelManager.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/LogWriter.h"
#include "foundation/PakFileSystem.h"
#include "foundation/ResourceDB.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "platform/d3d8/D3D8.h"

#include <algorithm>
#include <cstring>
#include <exception>

using namespace plat::d3d;

// The process-wide manager. The destructor clears this only while it still points at the instance
// being destroyed, and model instances check it for null before they use it.
CModelManager* g_pModelManager = nullptr;

namespace
{
// The factory set through SetModelObjectFactory. While it is null, CreateModelObject builds a
// CComplexObject.
PFNCreateModelObject g_pCreateModelObject = nullptr;

// MT_LoadResource calls this once per load, before it opens the stream, so even a record whose
// file is missing gets an object built and then deleted.
IModelObject* CreateModelObject()
{
    // Model files are complex objects: their parts, render groups and
    // particle systems are read by the complex-object loader.
    if (g_pCreateModelObject) return g_pCreateModelObject();
    return new CComplexObject();
}

struct SScreenVertex
{
    float x, y, z, rhw;
    float u0, v0, u1, v1;
};
// The rings copy vertices with memcpy by the mesh stride, so this struct must be exactly the FVF's
// vertex size, with no padding.
static_assert(sizeof(SScreenVertex) == 32);

// A billboard vertex: position, normal and one texture pair. CreateVideoMeshes gives every corner
// the normal (0, 1, 0).
struct SBillboardVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(SBillboardVertex) == 32);

// D3DFVF_XYZRHW | D3DFVF_TEX2, the layout of SScreenVertex.
constexpr std::uint32_t kScreenFvf = 0x204;
// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, the layout of SBillboardVertex. It is also the MODELS
// ring's format, so billboard pieces pass CopyPiece's stride check.
constexpr std::uint32_t kBillboardFvf = 0x112;
} // namespace

// The factory applies to every later load. Passing null brings back the CComplexObject default.
void SetModelObjectFactory(PFNCreateModelObject create)
{
    g_pCreateModelObject = create;
}

// ------------------------------------------------------------ stand-in object

CSingleModelObject::CSingleModelObject() = default;
CSingleModelObject::~CSingleModelObject() = default;

// The file starts with a part count, and each part then has an SModelFilePart record. Types 0 and
// 1 are followed by a model block read by CModel::Load. Types 2 and 3 carry only their record. Any
// other type fails the file. Every failure empties m_Parts, so no partly read model stays behind.
bool CSingleModelObject::LoadFromStream(CPakStream& stream)
{
    XTRACE("CSingleModelObject::LoadFromStream");
    m_Parts.clear();
    // This counts the bytes not yet read. A position past the end gives 0 instead of wrapping to a
    // huge unsigned value.
    const auto left = [&stream]() -> std::uint32_t
    {
        const std::uint32_t length = stream.GetLength(), position = stream.Tell();
        return position <= length ? length - position : 0;
    };
    // Only the first four bytes, the part count, are used. The rest of the header is read just to
    // move past it.
    std::uint8_t header[kModelFileHeaderSize];
    if (left() < sizeof header || stream.ReadBytes(header, sizeof header) != sizeof header)
    {
        g_ErrorLog.LogError("Model file %s: header truncated", stream.GetEntryName());
        return false;
    }
    std::int32_t count = 0;
    // memcpy avoids reading an int32 through a byte buffer of unknown alignment.
    std::memcpy(&count, header, sizeof count);
    // Every part needs at least its record: a count the file cannot hold is
    // refused before anything is sized by it.
    if (count < 0 || std::uint64_t(count) * sizeof(SModelFilePart) > left())
    {
        g_ErrorLog.LogError("Model file %s: part count %d out of range", stream.GetEntryName(), count);
        return false;
    }
    // The count is already bounded by the bytes left, so a damaged header cannot turn this reserve
    // into a huge allocation.
    m_Parts.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        SPart part;
        if (left() < sizeof part.record ||
            stream.ReadBytes(&part.record, sizeof part.record) != sizeof part.record)
        {
            g_ErrorLog.LogError("Model file %s: part %d truncated", stream.GetEntryName(), i);
            m_Parts.clear();
            return false;
        }
        // A terminator is forced into the name so that FindPart's strcmp stops inside the record
        // even when the file fills the whole field.
        part.record.name[sizeof part.record.name - 1] = 0;
        const std::int32_t type = part.record.type;
        if (type == 0 || type == 1)
        {
            part.model = std::make_unique<CModel>();
            if (!part.model->Load(stream, true))
            {
                m_Parts.clear();
                return false;
            }
        }
        else if (type != 2 && type != 3)
        {
            g_ErrorLog.LogError("Model file %s: part %d of type %d is not read here", stream.GetEntryName(),
                                i, type);
            m_Parts.clear();
            return false;
        }
        // The part is moved in because SPart owns its model through a unique_ptr and cannot be
        // copied.
        m_Parts.push_back(std::move(part));
    }
    return true;
}

// Only type-0 parts advance their models here. Type-1 parts are loaded but never updated by this
// loop.
void CSingleModelObject::Run(float dt)
{
    for (SPart& part : m_Parts)
        if (part.record.type == 0 && part.model) part.model->Update(dt);
}

// A positive radius set from outside wins. Otherwise the result is the largest base-mesh radius
// over the type-0 parts, and never below 0.001, so a part list with no meshes still has a size.
// The value is computed again on each call.
float CSingleModelObject::GetRadius()
{
    if (m_fRadius > 0.0f) return m_fRadius;
    float radius = 0.001f;
    for (SPart& part : m_Parts)
        if (part.record.type == 0 && part.model && part.model->m_pMesh)
            radius = std::max(radius, part.model->m_pMesh->GetRadius());
    return radius;
}

// This is the size the resource manager charges against its budget: the object, the part array
// and, per loaded model, a CModel plus its m_nMeshBytes.
std::uint32_t CSingleModelObject::GetMemorySize()
{
    std::uint32_t bytes = sizeof(*this) + std::uint32_t(m_Parts.size() * sizeof(SPart));
    for (const SPart& part : m_Parts)
        if (part.model) bytes += sizeof(CModel) + part.model->m_nMeshBytes;
    return bytes;
}

CModel* CSingleModelObject::GetModel()
{
    for (SPart& part : m_Parts)
        if (part.record.type == 0 && part.model) return part.model.get();
    return nullptr;
}

// The result is the index of the first part with exactly this name. A null name never matches and
// gives -1.
std::int32_t CSingleModelObject::FindPart(const char* name) const
{
    for (std::size_t i = 0; i < m_Parts.size(); ++i)
        if (name && std::strcmp(m_Parts[i].record.name, name) == 0) return std::int32_t(i);
    return -1;
}

// ------------------------------------------------------------ render buffer mesh

// A free slot: no buffers until a ring allocates it.
CRenderBufferMesh::CRenderBufferMesh() : CMesh(MESH_MEMORY_HEAP, 0x002, 0, 1, 0)
{
    // Free drops whatever the CMesh constructor set up, so m_pVB is null, which CreateRenderBuffer
    // reads as a free slot.
    Free();
}

// ------------------------------------------------------------ manager

CModelManager::CModelManager()
{
    // Each manager gets its own serial, starting at 1. The counter is never reset.
    static std::uint32_t s_nNextSerial = 0;
    m_nSerial = ++s_nNextSerial;
}

CModelManager::~CModelManager()
{
    Done();
    Purge();
    for (auto& slot : m_Slots)
    {
        // Only slots that still hold buffers are in the mesh-memory totals.
        // InvalidateDeviceObjects has already subtracted the freed ones, and subtracting them
        // twice would make the totals too low.
        if (slot && slot->m_pVB) SubMeshMemory(slot.get());
        slot.reset();
    }
    // Destroying some other manager leaves the active one reachable.
    if (g_pModelManager == this) g_pModelManager = nullptr;
}

// This starts the resource manager and reads each record's file name and radius. Then, for every
// record whose radius is 0, it loads the model at once and stores the measured radius in the
// record and on the object. A model that loads to null gets radius 1. One that throws keeps radius
// 0.
bool CModelManager::Init(const char* section, std::uint32_t keepNewest)
{
    XTRACE("CModelManager::Init");
    const bool started = CMTResourceManager::Init(section, keepNewest);
    SetMemoryLimit(kMemoryBudget);
    ReadRecords();
    for (std::int32_t i = 0; i < GetRecordCount(); ++i)
    {
        // A radius from the resource database skips the load, so only unset radii cost a load
        // here.
        if (m_Records[std::size_t(i)].m_fRadius != 0.0f) continue;
        CTraceBoundary boundary;
        try
        {
            IModelObject* object = GetModelForce(i);
            const float radius = object ? object->GetRadius() : 1.0f;
            m_Records[std::size_t(i)].m_fRadius = radius;
            if (object) object->SetRadius(radius);
        }
        catch (const std::exception& e)
        {
            boundary.Handled(GetName(i) ? GetName(i) : "_DEFAULT_", e.what());
            g_ErrorLog.LogError("Model not founs");
        }
    }
    return started;
}

void CModelManager::ReadRecords()
{
    // The records are default-initialised first, so a field the database lacks keeps its default.
    // A negative count gives an empty list.
    m_Records.assign(std::size_t(std::max(0, GetCount())), SModelRecord{});
    for (std::int32_t i = 0; i < GetCount(); ++i)
    {
        const char* name = GetName(i);
        SModelRecord& r = m_Records[std::size_t(i)];
        g_ResourceDB.GetStringField(name, "Filename", r.m_szFileName, sizeof r.m_szFileName);
        // A radius of 0 marks it as unknown, and Init then measures it.
        r.m_fRadius = g_ResourceDB.GetFloatField(name, "Radius", 0.0f);
    }
}

const SModelRecord* CModelManager::GetRecord(std::int32_t id) const
{
    if (id < 0 || id >= std::int32_t(m_Records.size())) return nullptr;
    return &m_Records[std::size_t(id)];
}

float CModelManager::GetModelScale(std::int32_t id) const
{
    const SModelRecord* record = GetRecord(id);
    // An unknown id has scale 1.
    return record ? record->m_fRadius : 1.0f;
}

// The object is read from the record's file under the resource base directory. Once returned, the
// resource manager owns it, and MT_UnloadResource deletes it. When the record, the file or the
// parse fails, or something throws, the result is null with an error-log line, and the unique_ptr
// deletes the half-built object.
void* CModelManager::MT_LoadResource(std::int32_t index, std::uint32_t* size)
{
    const SModelRecord* record = GetRecord(index);
    const char* name = GetName(index);
    if (!name) name = "_DEFAULT_";
    if (m_pLogWriter) m_pLogWriter->WriteToLog(name, record ? record->m_szFileName : "");
    const std::string path = g_ResourceDB.GetBaseDirectory() + (record ? record->m_szFileName : "");
    std::unique_ptr<IModelObject> object;
    CTraceBoundary boundary;
    try
    {
        object.reset(CreateModelObject());
        CPakStream stream;
        // A missing record and a missing file both end here. Because of the short-circuit, the
        // null record is never dereferenced.
        if (!record || !GetPakFileSystem().OpenStream(path.c_str(), stream))
        {
            g_ErrorLog.LogError("Model %s I = '%s' not found", path.c_str(), name);
            return nullptr;
        }
        if (graph.m_lpDevice) graph.m_lpDevice->ResourceManagerDiscardBytes(2000000);
        const bool ok = object->LoadFromStream(stream);
        // The stream is closed before the result is checked, so a failed parse does not leave it
        // open.
        stream.Close();
        if (!ok)
        {
            g_ErrorLog.LogError("Error in %s model", name);
            return nullptr;
        }
        // The record's radius is handed on even when it is 0. Init later stores the measured
        // value.
        object->SetRadius(record->m_fRadius);
    }
    catch (const std::exception& e)
    {
        boundary.Handled(path.c_str(), e.what());
        g_ErrorLog.LogError("Error in %s model", name);
        return nullptr;
    }
    if (size) *size = object->GetMemorySize();
    return object.release();
}

void CModelManager::MT_UnloadResource(void* resource, std::int32_t)
{
    // The delete goes through IModelObject, so the destructor of the object's own type runs.
    delete static_cast<IModelObject*>(resource);
}

bool CModelManager::MT_IsPermitUnload(std::int32_t)
{
    // Every model may be unloaded at any time.
    return true;
}

void CModelManager::MT_OnLoadResource(std::int32_t) {}

IModelObject* CModelManager::GetModel(std::int32_t id)
{
    if (id == -1) return nullptr;
    // This does not block: a model Get does not hand back yet gives null. If the model is not
    // loaded, a load is requested, so a later call can return it.
    if (void* resource = Get(id, 1)) return static_cast<IModelObject*>(resource);
    if (GetState(id) == kNotLoaded) Request(id, 0);
    return nullptr;
}

IModelObject* CModelManager::GetModelForce(std::int32_t id)
{
    if (id == -1) return nullptr;
    // -1 gives null in both getters. Otherwise this returns GetResourceForce's object, which Init
    // relies on to measure radii straight away.
    return static_cast<IModelObject*>(GetResourceForce(id));
}

void CModelManager::Run(float dt)
{
    // The loop advances every model object that Get hands back for a slot.
    for (std::int32_t i = 0; i < GetSlotCount(); ++i)
        if (void* resource = Get(i, 0)) static_cast<IModelObject*>(resource)->Run(dt);
}

// ------------------------------------------------------------ rings

bool CModelManager::Init()
{
    // This builds the four rings with vertex capacity, index capacity and mesh count. EFFECTPOINT
    // is a point ring with no indices. The quads are built even when a ring failed, and the result
    // is then false.
    XTRACE("CModelManager::Init");
    m_iEffectSlot = CreateRenderBuffer("EFFECT", 0x242, 48000, 63356, 3, false);
    m_iEffectPointSlot = CreateRenderBuffer("EFFECTPOINT", 0x42, 16000, 0, 2, true);
    m_iScreenSlot = CreateRenderBuffer("SCREEN", kScreenFvf, 8192, 12288, 2, false);
    m_iModelsSlot = CreateRenderBuffer("MODELS", kBillboardFvf, 40000, 64000, 5, false);
    const bool ok =
        m_iEffectSlot != -1 && m_iEffectPointSlot != -1 && m_iScreenSlot != -1 && m_iModelsSlot != -1;
    if (!ok) g_ErrorLog.LogError("CModelManager::Init error while create render buffers");
    CreateVideoMeshes();
    return ok;
}

CRenderBufferMesh* CModelManager::GetSlot(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount) return nullptr;
    return m_Slots[slot].get();
}

std::int32_t CModelManager::GetRingPosition(std::int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_RingPosition[slot] : -1;
}

std::int32_t CModelManager::CreateRenderBuffer(const char* name, std::uint32_t fvf, std::int32_t vertexCount,
                                               std::int32_t indexCount, std::int32_t ringSize, bool points)
{
    XTRACE("CModelManager::CreateRenderBuffer");
    // A ring takes the first run of ringSize free slots, where the first
    // free slot and the ringSize - 1 after it would do: nothing can tell
    // them apart, as slots are only freed all together (a device reset's
    // InvalidateDeviceObjects) and the rings are then made again in the
    // order they were first made, so the first free slot always starts a
    // free run. A run cannot lay a ring over a slot still held, whose
    // buffer two rings would then share. Below one slot there is no ring
    // to make.
    if (ringSize < 1 || !name) return -1;
    // Example: with slots 0..4 held by a five-mesh ring and ringSize 3, every start from s = 0 to
    // 4 meets a held slot, so the ring starts at slot 5 if slots 5..7 are free.
    std::int32_t first = -1;
    for (std::int32_t s = 0; s + ringSize <= kSlotCount && first < 0; ++s)
    {
        bool free = true;
        for (std::int32_t k = 0; k < ringSize && free; ++k)
            free = !m_Slots[s + k] || !m_Slots[s + k]->m_pVB;
        if (free) first = s;
    }
    if (first < 0)
    {
        g_ErrorLog.LogError("CModelManager::CreateRenderBuffer no free slots for '%s'", name);
        return -1;
    }
    // This keeps the highest slot any ring reaches.
    m_nSlotsUsed = std::max(m_nSlotsUsed, first + ringSize);
    // The ring's write position is kept only at its first slot. Resetting it makes writing begin
    // at the ring's first mesh.
    m_RingPosition[first] = 0;
    for (std::int32_t k = 0; k < ringSize; ++k)
    {
        auto& mesh = m_Slots[first + k];
        if (!mesh) mesh = std::make_unique<CRenderBufferMesh>();
        if (points)
        {
            // A point ring lives in dynamic memory when point sprites are supported and in
            // software memory otherwise. It has no index buffer.
            const std::uint32_t memory = graph.m_bPointSprites ? MESH_MEMORY_DYNAMIC : MESH_MEMORY_SOFTWARE;
            mesh->Allocate(memory, fvf, vertexCount, 0, 0, D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY);
        }
        else
            mesh->Allocate(MESH_MEMORY_DYNAMIC, fvf, vertexCount, 1, indexCount, D3DUSAGE_WRITEONLY);
        std::snprintf(mesh->m_szName, sizeof mesh->m_szName, "%s", name);
        // CopyPiece measures pieces and write positions against these capacities.
        mesh->m_nVertexCapacity = vertexCount;
        mesh->m_nIndexCapacity = points ? 0 : indexCount;
        mesh->m_nRingSize = ringSize;
        mesh->m_nAppended = mesh->m_nRestarts = 0;
        mesh->m_nHighestIndex = mesh->m_nHighestVertex = 0;
        mesh->m_nStartIndex = mesh->m_nFirstVertex = 0;
        mesh->m_nVertexCount = 0;
        mesh->m_nIndexCount = 0;
        // m_nFewestFrames starts at 100. CopyPiece lowers it to the fewest NewFrame calls a mesh
        // lasted before it was reused.
        mesh->m_nFewestFrames = 100;
        mesh->m_nFrames = 0;
        mesh->m_bPoints = points;
        AddMeshMemory(mesh.get());
    }
    // Each ring name is remembered once, with its first parameters, so RestoreDeviceObjects can
    // rebuild the ring. Its own calls add nothing new.
    bool known = false;
    for (const SRingSpec& r : m_Rings)
        known = known || std::strcmp(r.name, name) == 0;
    if (!known)
    {
        SRingSpec spec{};
        std::snprintf(spec.name, sizeof spec.name, "%s", name);
        spec.fvf = fvf;
        spec.vertices = vertexCount;
        spec.indices = indexCount;
        spec.ringSize = ringSize;
        spec.points = points;
        m_Rings.push_back(spec);
    }
    return first;
}

CMesh* CModelManager::GetRenderSingleBufMesh(std::int32_t slot, const CGeometryBuffer* piece)
{
    return CopyPiece(slot, piece, false);
}

CMesh* CModelManager::GetRenderSingleBufMeshPoints(std::int32_t slot, const CGeometryBuffer* piece)
{
    return CopyPiece(slot, piece, true);
}

// The piece is copied into the ring's current mesh, just after the previous piece. When it does
// not fit, the ring moves to its next mesh and restarts at 0 with DISCARD. The returned mesh's
// first vertex, start index and counts describe the copied piece. The result is null when the slot
// holds no ring.
CMesh* CModelManager::CopyPiece(std::int32_t slot, const CGeometryBuffer* piece, bool points)
{
    CRenderBufferMesh* first = GetSlot(slot);
    if (!first || !first->m_pVB) return nullptr;
    // Keeping the size at least 1 means the modulo below never divides by zero.
    const std::int32_t ringSize = std::max(1, first->m_nRingSize);
    CRenderBufferMesh* r = GetSlot(slot + m_RingPosition[slot]);
    // Indexed by the operation, not by the piece: the indexed copy of a
    // point ring (whose pieces carry no indices) is refused below, and every
    // point ring is copied through GetRenderSingleBufMeshPoints.
    const bool indexed = !points;
    const std::int32_t pv = piece ? std::int32_t(piece->m_nVertexCount) : 0;
    const std::int32_t pi = piece && indexed ? std::int32_t(piece->m_nIndexCount) : 0;

    auto nothing = [r]()
    {
        // The empty piece sits at the end of the used region, so a caller drawing the returned
        // mesh draws nothing.
        r->m_nFirstVertex += r->m_nVertexCount;
        r->m_nStartIndex += r->m_nIndexCount;
        r->m_nVertexCount = 0;
        // The index count goes too: left standing, the empty piece would be
        // drawn as the previous piece's index count read from behind that
        // piece (stale indices), and the next piece would skip those
        // indices a second time.
        r->m_nIndexCount = 0;
        return r;
    };
    // A null piece gives pv 0, so this returns before the piece is dereferenced.
    if (pv == 0 || (indexed && pi == 0) || !piece->m_pVertices || (indexed && !piece->m_pIndices))
        return nothing();
    // A piece no mesh of the ring can hold would be written past its end.
    if (pv > r->m_nVertexCapacity || pi > r->m_nIndexCapacity)
    {
        if (!r->m_bRefusedLogged)
            g_ErrorLog.LogError(
                "CModelManager::GetRenderSingleBufMesh piece of %d vertices, %d indices exceeds "
                "render buffer '%s'",
                int(pv), int(pi), r->m_szName);
        // Only the first oversized piece per mesh is logged.
        r->m_bRefusedLogged = true;
        return nothing();
    }
    // A piece of another vertex size is not copied: copied as the ring's
    // vertices it would be read at the wrong size, past its own vertices or
    // short of them, and drawn as garbage.
    if (piece->m_nStride != r->m_nStride)
    {
        g_ErrorLog.LogError("CModelManager::GetRenderSingleBufMesh vertex format differs from '%s'",
                            r->m_szName);
        return nothing();
    }

    r->m_nFirstVertex += r->m_nVertexCount;
    r->m_nStartIndex += r->m_nIndexCount;
    // NOOVERWRITE promises the driver that regions already written are left alone while this one
    // is appended.
    std::uint32_t flags = D3DLOCK_NOOVERWRITE;
    // Example: with 40000 vertices of capacity, a previous piece ending at 39990 and a new piece
    // of 20 vertices, 39990 + 20 > 40000, so the ring moves on.
    if (r->m_nFirstVertex + pv <= r->m_nVertexCapacity && r->m_nStartIndex + pi <= r->m_nIndexCapacity)
    {
        ++r->m_nAppended;
        r->m_nHighestIndex = std::max(r->m_nHighestIndex, r->m_nStartIndex + pi);
        r->m_nHighestVertex = std::max(r->m_nHighestVertex, r->m_nFirstVertex + pv);
    }
    else
    {
        // With a ring size of 5, position 4 wraps to 0.
        m_RingPosition[slot] = (m_RingPosition[slot] + 1) % ringSize;
        r = GetSlot(slot + m_RingPosition[slot]);
        r->m_nFewestFrames = std::min(r->m_nFewestFrames, r->m_nFrames);
        r->m_nFrames = 0;
        r->m_nStartIndex = 0;
        r->m_nFirstVertex = 0;
        // DISCARD lets the driver drop the buffer's old contents, since writing restarts at 0.
        flags = D3DLOCK_DISCARD;
        ++r->m_nRestarts;
    }

    std::uint8_t* vertices = nullptr;
    const std::uint32_t stride = r->m_nStride;
    // Only the piece's own region is locked.
    if (Failed(r->m_pVB->Lock(std::uint32_t(r->m_nFirstVertex) * stride, std::uint32_t(pv) * stride,
                              &vertices, flags)))
    {
        g_ErrorLog.LogError("CModelManager::GetRenderSingleBufMesh lock fails");
        // The write position has already moved, so the failed piece is returned as empty, just
        // past the previous one.
        r->m_nVertexCount = r->m_nIndexCount = 0;
        return r;
    }
    std::memcpy(vertices, piece->m_pVertices + std::size_t(piece->m_nFirstVertex) * stride,
                std::size_t(pv) * stride);
    r->m_pVB->Unlock();
    if (indexed)
    {
        std::uint8_t* bytes = nullptr;
        if (Failed(r->m_pIB->Lock(std::uint32_t(r->m_nStartIndex) * 2, std::uint32_t(pi) * 2, &bytes, flags)))
        {
            g_ErrorLog.LogError("CModelManager::GetRenderSingleBufMesh lock fails");
            r->m_nVertexCount = r->m_nIndexCount = 0;
            return r;
        }
        // The ring draws with base vertex 0: indices move with the piece.
        const std::uint16_t shift = std::uint16_t(r->m_nFirstVertex - std::int32_t(piece->m_nFirstVertex));
        std::uint16_t* out = reinterpret_cast<std::uint16_t*>(bytes);
        const std::uint16_t* in = piece->m_pIndices + piece->m_nFirstIndex;
        for (std::int32_t i = 0; i < pi; ++i)
            out[i] = std::uint16_t(in[i] + shift);
        r->m_pIB->Unlock();
    }
    // The next call skips past these counts.
    r->m_nVertexCount = pv;
    r->m_nIndexCount = pi;
    return r;
}

// Every write position is set to its capacity, so the next piece cannot fit and CopyPiece moves to
// the next mesh with DISCARD.
void CModelManager::AgeRenderBuffers()
{
    for (auto& slot : m_Slots)
        if (slot) slot->m_nFirstVertex = slot->m_nVertexCapacity;
}

void CModelManager::NewFrame()
{
    // These counters feed m_nFewestFrames when CopyPiece restarts a mesh.
    for (auto& slot : m_Slots)
        if (slot) ++slot->m_nFrames;
}

void CModelManager::InvalidateDeviceObjects()
{
    AgeRenderBuffers();
    for (auto& slot : m_Slots)
    {
        if (!slot || !slot->m_pVB) continue;
        // Off the statistics with its buffers: RestoreDeviceObjects counts
        // the rings again, and a ring counted twice would double the totals.
        SubMeshMemory(slot.get());
        // The mesh object stays in its slot, and CreateRenderBuffer reuses it when the ring is
        // rebuilt.
        slot->Free();
    }
}

void CModelManager::RestoreDeviceObjects()
{
    XTRACE("CModelManager::RestoreDeviceObjects");
    // The loop runs over a copy because CreateRenderBuffer walks m_Rings and may append to it.
    const std::vector<SRingSpec> rings = m_Rings;
    for (const SRingSpec& r : rings)
    {
        const std::int32_t slot =
            CreateRenderBuffer(r.name, r.fvf, r.vertices, r.indices, r.ringSize, r.points);
        // The slot numbers are taken again by name, so callers keep reaching each ring wherever it
        // starts now.
        if (std::strcmp(r.name, "SCREEN") == 0) m_iScreenSlot = slot;
        if (std::strcmp(r.name, "MODELS") == 0) m_iModelsSlot = slot;
        if (std::strcmp(r.name, "EFFECT") == 0) m_iEffectSlot = slot;
        if (std::strcmp(r.name, "EFFECTPOINT") == 0) m_iEffectPointSlot = slot;
    }
    CreateVideoMeshes();
}

// ------------------------------------------------------------ quads

void CModelManager::CreateVideoMeshes()
{
    // The billboard has two triangles. Its corners span x from -0.5 to 0.5 and y from 0 to 1; for
    // example, i = 3 gives u = 1, v = 1 and the position (0.5, 1, 0).
    std::uint16_t* indices = m_BillboardQuad.Allocate(kBillboardFvf, 4, 6);
    auto* bb = reinterpret_cast<SBillboardVertex*>(m_BillboardQuad.m_pVertices);
    for (int i = 0; i < 4; ++i)
    {
        const float u = float(i % 2), v = float(i / 2);
        bb[i] = SBillboardVertex{u - 0.5f, v, 0.0f, 0.0f, 1.0f, 0.0f, u, v};
    }
    const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(indices, quad, sizeof quad);

    // Room is made for eight quads, and the indices of all eight are built. The counts describe
    // one quad, and the vertices past the first four are zeroed.
    indices = m_ScreenQuad.Allocate(kScreenFvf, 32, 48);
    auto* sq = reinterpret_cast<SScreenVertex*>(m_ScreenQuad.m_pVertices);
    std::memset(sq, 0, 32 * sizeof(SScreenVertex));
    for (int i = 0; i < 4; ++i)
    {
        const float u = float(i % 2), v = float(i / 2);
        sq[i] = SScreenVertex{u - 0.5f, v - 0.5f, 0.0f, 1e-5f, u, v, u, v};
    }
    for (int q = 0; q < 8; ++q)
        for (int k = 0; k < 6; ++k)
            indices[q * 6 + k] = std::uint16_t(4 * q + quad[k]);
    m_ScreenQuad.m_nVertexCount = 4;
    m_ScreenQuad.m_nIndexCount = 6;
}

CGeometryBuffer* CModelManager::SetScreenQuad(const int screen[4], const int* texture, bool inset)
{
    if (!m_ScreenQuad.m_pVertices) CreateVideoMeshes();
    m_ScreenQuad.m_nVertexCount = 4;
    m_ScreenQuad.m_nIndexCount = 6;
    // CopyPiece reads the piece's first vertex and first index, so both are reset to 0 to copy
    // from the start.
    m_ScreenQuad.m_nFirstIndex = m_ScreenQuad.m_nFirstVertex = 0;
    auto* v = reinterpret_cast<SScreenVertex*>(m_ScreenQuad.m_pVertices);
    // The half-pixel shift puts texel centres on pixel centres, as Direct3D's rasterisation rules
    // need.
    const float xs[2] = {float(screen[0]) - 0.5f, float(screen[2]) - 0.5f};
    const float ys[2] = {float(screen[1]) - 0.5f, float(screen[3]) - 0.5f};
    const float width = float(screen[2] - screen[0]);
    const float height = float(screen[3] - screen[1]);
    for (int i = 0; i < 4; ++i)
    {
        const int cu = i % 2, cv = i / 2;
        v[i].x = xs[cu];
        v[i].y = ys[cv];
        v[i].z = 0.0f;
        v[i].rhw = 1e-5f;
        float u = float(cu), w = float(cv);
        // A texture size of 0 would divide by zero and leave the corners'
        // coordinates infinite: such a quad spans the whole texture.
        if (texture && texture[2] != 0 && texture[3] != 0)
        {
            // One screen pixel is one texel: texture[0..1] is the source
            // corner, texture[2..3] the texture's size itself, not a far
            // corner to subtract the source corner from. Every caller (the
            // HUD, radar, markup, effect and image draws) passes the size
            // there; a rectangle that starts at 0 means the same either way.
            u = (float(texture[0]) + float(cu) * width) / float(texture[2]);
            // Example: source corner (16, 8) in a 256 x 128 texture on a 64-pixel-wide quad gives
            // u = (16 + 64) / 256 = 0.3125 at the right corners.
            w = (float(texture[1]) + float(cv) * height) / float(texture[3]);
            // Each corner moves half a texel inward, 0.5 / 256 for a 256-wide texture. The sign
            // follows a mirrored rectangle, so filtering does not pull in texels from outside the
            // rectangle.
            if (inset)
            {
                const float su = width < 0 ? -1.0f : 1.0f, sv = height < 0 ? -1.0f : 1.0f;
                u += (cu ? -0.5f : 0.5f) * su / float(texture[2]);
                w += (cv ? -0.5f : 0.5f) * sv / float(texture[3]);
            }
        }
        v[i].u0 = v[i].u1 = u;
        v[i].v0 = v[i].v1 = w;
    }
    return &m_ScreenQuad;
}

CGeometryBuffer* CModelManager::SetScreenQuadUV(const int screen[4], int textureWidth, int textureHeight,
                                                const int* texture, bool rotate)
{
    if (!m_ScreenQuad.m_pVertices) CreateVideoMeshes();
    m_ScreenQuad.m_nVertexCount = 4;
    m_ScreenQuad.m_nIndexCount = 6;
    auto* v = reinterpret_cast<SScreenVertex*>(m_ScreenQuad.m_pVertices);
    const float corners[4][2] = {{float(screen[0]) - 0.5f, float(screen[1]) - 0.5f},
                                 {float(screen[2]) - 0.5f, float(screen[1]) - 0.5f},
                                 {float(screen[0]) - 0.5f, float(screen[3]) - 0.5f},
                                 {float(screen[2]) - 0.5f, float(screen[3]) - 0.5f}};
    // Turned a quarter clockwise, the corners go to vertices 2, 0, 3, 1.
    static const int kPlain[4] = {0, 1, 2, 3}, kRotated[4] = {2, 0, 3, 1};
    const int* to = rotate ? kRotated : kPlain;
    for (int c = 0; c < 4; ++c)
    {
        v[to[c]].x = corners[c][0];
        v[to[c]].y = corners[c][1];
    }
    // A size of 0 divides by 1: by 0 the coordinates would be infinite.
    const float w = float(textureWidth ? textureWidth : 1), h = float(textureHeight ? textureHeight : 1);
    for (int i = 0; i < 4; ++i)
    {
        const int cu = i % 2, cv = i / 2;
        // Here texture holds left, top, right and bottom in texels: {0, 0, 128, 64} on a 256 x 256
        // texture gives u from 0 to 0.5 and v from 0 to 0.25.
        if (texture)
        {
            v[i].u0 = float(cu ? texture[2] : texture[0]) / w;
            v[i].v0 = float(cv ? texture[3] : texture[1]) / h;
        }
        else
        {
            v[i].u0 = float(cu);
            v[i].v0 = float(cv);
        }
        v[i].u1 = float(cu);
        v[i].v1 = float(cv);
    }
    return &m_ScreenQuad;
}

CGeometryBuffer* CModelManager::SetBillboardQuad(float heightScale, float widthScale, bool centred)
{
    if (!m_BillboardQuad.m_pVertices) CreateVideoMeshes();
    m_BillboardQuad.m_nVertexCount = 4;
    m_BillboardQuad.m_nIndexCount = 6;
    auto* v = reinterpret_cast<SBillboardVertex*>(m_BillboardQuad.m_pVertices);
    for (int i = 0; i < 4; ++i)
    {
        // Only the positions change; the normals and texture coordinates stay as CreateVideoMeshes
        // made them. Example: when not centred, a heightScale of 2 puts vertices 0 and 1 at y = 2
        // and vertices 2 and 3 at y = 0.
        v[i].x = (float(i % 2) - 0.5f) * widthScale;
        v[i].y = centred ? (float(i / 2) - 0.5f) * heightScale : (1.0f - float(i / 2)) * heightScale;
    }
    return &m_BillboardQuad;
}

void CModelManager::DrawTexturedRect(int left, int top, int right, int bottom, int texLeft, int texTop,
                                     int texRight, int texBottom, CTexture* texture, int technique)
{
    const int screen[4] = {left, top, right, bottom};
    const int rect[4] = {texLeft, texTop, texRight, texBottom};
    // texRight and texBottom go into the rect[2..3] slots, which SetScreenQuad divides by.
    CGeometryBuffer* quad = SetScreenQuad(screen, rect, false);
    CMesh* mesh = GetRenderSingleBufMesh(m_iScreenSlot, quad);
    // No state is applied when the SCREEN ring is missing and the copy gives null.
    if (mesh && g_pTexShaderManager) g_pTexShaderManager->ApplyStateBlock(technique, mesh, texture);
}

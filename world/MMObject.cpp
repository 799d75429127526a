/*
 * Gives the base location object its behaviour: allocation in the object heap, placement changes
 * that keep the object cells in step, the type's looping sound, which Run keeps playing while the
 * viewer is within the sound's reach, drawing of the type's model lit and tinted by the ground,
 * and the network, stream and save-game records. Readers go through ReadStreamBytes, which checks
 * the bytes left before copying, so a short record throws CObjectStreamError before any field
 * changes. Run, Pause, ReleaseSound and the destructor share the sound state through
 * m_iSoundSource, where -1 means no source is held.
 */
#include "world/MMObject.h"

#include "world/LightWare.h"
#include "world/ObjectHeap.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/MemStream.h"
#include "graphics/ComplexObject.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "sound/SoundManager.h"
#include "world/LocObjectRecord.h"
#include "world/MMEngine.h"
#include "world/NetDescriptor.h"
#include "world/ObjectList.h"
#include "world/ObjectScene.h"
#include "world/ObjectTypeRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace plat::d3d;

namespace
{

bool Moved(const CVector& a, const CVector& b)
{
    // Exact comparison: setting the same position again does not move the object between cells.
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

CComplexObject* TypeModel(std::int32_t modelId)
{
    // Null also when the model is not a CComplexObject, so every caller treats that like a model
    // still loading.
    if (modelId < 0 || !g_pModelManager) return nullptr;
    return dynamic_cast<CComplexObject*>(g_pModelManager->GetModel(modelId));
}

} // namespace

void ReadStreamBytes(CMemStream& stream, void* out, std::uint32_t size, const char* what)
{
    // Clamped to 0 so a position past the capacity cannot wrap the unsigned subtraction. Example:
    // capacity 100, position 60, size 68 gives 40 left, and the throw reads "object record: 68
    // bytes needed at offset 60, 40 left".
    const std::uint32_t left =
        stream.m_nPosition < stream.m_nCapacity ? stream.m_nCapacity - stream.m_nPosition : 0;
    if (left < size)
        throw CObjectStreamError(std::string(what) + ": " + std::to_string(size) +
                                 " bytes needed at offset " + std::to_string(stream.m_nPosition) + ", " +
                                 std::to_string(left) + " left");
    stream.Read(out, size);
}

void* CMMObject::operator new(std::size_t bytes)
{
    // The heap receives the requested size here and the same size back in operator delete.
    return ObjectHeap::Allocate(bytes);
}

void CMMObject::operator delete(void* object, std::size_t bytes) noexcept
{
    ObjectHeap::Free(object, bytes);
}

CMMObject::CMMObject() = default;

CMMObject::~CMMObject()
{
    // The release may fail inside the sound manager; a destructor must not
    // let that escape (it would end the program), so it is traced and logged.
    try
    {
        ReleaseSound();
    }
    catch (...)
    {
        g_ErrorLog.AppendTrace("CMMObject::~CMMObject");
        g_ErrorLog.FlushTrace();
    }
}

std::int32_t CMMObject::GetModelId() const
{
    return m_pType ? m_pType->GetModelId() : -1;
}

std::int32_t CMMObject::GetSoundIndex() const
{
    return m_pType ? m_pType->GetSoundIndex() : -1;
}

void CMMObject::SetPosition(CVector v)
{
    XTRACE("CMMObject::SetPosition(CVector v)");
    // The old position is kept so the cells can move the object from the cell it was in.
    const CVector old = m_Frame.m_vPosition;
    m_Frame.SetPosition(v);
    if (Moved(old, v) && g_pObjectCells) g_pObjectCells->MoveCellObject(old, v, this);
}

void CMMObject::SetMatrix(const CMatrix& m)
{
    m_Frame.SetMatrix(m, true);
}

void CMMObject::ReleaseSound()
{
    if (m_iSoundSource == -1) return;
    // The handle becomes -1 even without a sound manager, so later calls return at once.
    if (g_pSoundManager) g_pSoundManager->DeleteSndSrc(&m_iSoundSource, false);
    m_iSoundSource = -1;
}

void CMMObject::Run()
{
    XTRACE("CMMObject::Run");
    const std::int32_t sound = GetSoundIndex();
    if (sound != -1 && g_pSoundManager && m_bAlive)
    {
        if (!m_bAudibleKnown)
        {
            // Asked only once per object, then kept squared. When squaring would pass FLT_MAX,
            // FLT_MAX itself is kept, and the sound is then heard at any distance.
            const float d = g_pSoundManager->GetMaxDistance(sound);
            m_fAudibleDistSq = d < std::sqrt(FLT_MAX) ? d * d : FLT_MAX;
            m_bAudibleKnown = true;
        }
        const CVector p = GetPosition();
        // Out of reach, with no sound, or dead: control falls through to release the source.
        if ((p - GetViewerPosition()).LengthSq() <= m_fAudibleDistSq)
        {
            const float at[3] = {p.x, p.y, p.z};
            g_pSoundManager->KeepLoopSndSrc(&m_iSoundSource, sound, at);
            return;
        }
    }
    ReleaseSound();
}

void CMMObject::Pause(bool pause)
{
    XTRACE("CMMObject::Pause");
    if (pause) ReleaseSound();
}

void CMMObject::Draw()
{
    XTRACE("CMMObject::Draw");
    DrawTypeModel(false);
}

float CMMObject::GroundLight() const
{
    if (!g_pObjectCells) return 1.0f;
    const CVector p = GetPosition();
    float level = g_pObjectCells->GetBrightnessAt(p);
    if (m_fRadius >= 50.0f)
    {
        const float r = m_fRadius;
        const CVector rim[4] = {{p.x + r, p.y, p.z}, {p.x - r, p.y, p.z}, {p.x, p.y + r, p.z}, {p.x, p.y - r, p.z}};
        for (const CVector& q : rim)
            level = std::max(level, g_pObjectCells->GetBrightnessAt(q));
    }
    return level;
}

void CMMObject::RenderTypeModel(float level, bool terrainTint, float* state)
{
    // The world transform is set before the model check, so it holds even on a frame that draws
    // nothing.
    g_ModelWorldMatrix = m_Frame.m_Matrix;
    if (graph.m_lpDevice)
        graph.m_lpDevice->SetTransform(D3DTS_WORLD, reinterpret_cast<const SMatrix*>(&m_Frame.m_Matrix));
    CComplexObject* model = TypeModel(GetModelId());
    if (!model) return; // still loading: next frame
    const CVector p = GetPosition();
    g_LightWare.SetLights(p, m_fRadius);
    if (terrainTint && g_pObjectCells)
    {
        // The ground's colour, doubled so that a mid grey leaves the level
        // as it is.
        const std::uint32_t k = g_pObjectCells->GetColor(p.x, p.y);
        // Example: a red byte of 64 at level 0.8 gives 2 x 64 x 0.8 / 255, about 0.40.
        const auto channel = [&](int shift) { return 2.0f * float((k >> shift) & 0xFF) * level / 255.0f; };
        model->SetColor(channel(16), channel(8), channel(0), level);
    }
    else
        model->SetColor(level, level, level, level);
    if (model->m_bSorted && g_pObjectView)
    {
        // The view direction in object space, negated.
        const CVector dir = g_pObjectView->GetViewDirection();
        CVector local;
        CMatrix inverse = m_Frame.m_Matrix;
        // The inverse matrix maps the world view direction into the model's own space, where the
        // sorted model orders its parts.
        InvertMatrix(m_Frame.m_Matrix, inverse);
        VectorTransformNormal(&local, &inverse, &dir);
        model->SetSortingByView(-local, false);
    }
    // The parts of the object's detail level (group g draws the parts whose
    // mask has bit g; -1, an object seen by its part spheres alone, every
    // part).
    model->Render(state, 0, m_nDetailLevel);
    // The model belongs to the type, so its colour is reset for the next object that draws it.
    model->ResetColor();
}

const void* CMMObject::GetShapeData()
{
    CComplexObject* model = TypeModel(GetModelId());
    if (!model) return nullptr;
    // The shape is built on the first request and reused by later calls.
    if (model->m_Shape.empty()) model->CreateShape(true);
    return &model->m_Shape;
}

void CMMObject::PlayPickupSound()
{
    // The pick-up sound every pick-up makes, the world engine's, not the
    // type's looping one: a thing's type carries none, so a gatherer's
    // pick-up was silent. The thing's lying state is left alone: the
    // gatherer takes only mechanoids, and a container that stopped lying
    // would rise and delete itself with the mechanoids it could not take
    // aboard; the gatherer removes an emptied one itself.
    const std::int32_t sound = g_MMEngine.m_nSingleIds[CMMEngine::kPickupSound];
    // With no pick-up sound id resolved or no sound manager, the pick-up is silent.
    if (sound == -1 || !g_pSoundManager) return;
    const CVector p = GetPosition();
    const CVector l = GetViewerPosition();
    const float at[3] = {p.x, p.y, p.z};
    const float listener[3] = {l.x, l.y, l.z};
    g_pSoundManager->Play3DMotionlessById(sound, at, listener, true);
}

void CMMObject::WriteNetDescriptor(void* buffer, int* size)
{
    SNetDescriptor d{};
    d.netId = m_nNetId;
    std::memcpy(&d.typeRef, m_TypeRef, sizeof d.typeRef);
    d.kind = m_bAlive ? kNetKindAlive : kNetKindDead;
    d.type = m_nType;
    // The send time also becomes the last update, and clearing m_bChanged marks the object as
    // sent.
    d.time = g_FrameTimer.GetElapsed();
    d.baseSize = kNetDescriptorSize;
    d.position[0] = m_Frame.m_vPosition.x;
    d.position[1] = m_Frame.m_vPosition.y;
    d.position[2] = m_Frame.m_vPosition.z;
    std::memcpy(buffer, &d, sizeof d);
    m_dLastNetUpdate = d.time;
    m_bChanged = 0;
    *size = kNetDescriptorSize;
}

void CMMObject::ReadNetDescriptor(const void* buffer, int* size)
{
    SNetDescriptor d;
    std::memcpy(&d, buffer, sizeof d);
    // The virtual SetPosition, so the object also moves between cells.
    SetPosition(CVector{d.position[0], d.position[1], d.position[2]});
    m_dLastNetUpdate = g_FrameTimer.GetElapsed();
    m_dSenderTime = d.time;
    *size = kNetDescriptorSize;
    // The position is applied first, then a dead descriptor hands the object to the object list
    // for deletion.
    if (d.kind == kNetKindDead) g_ObjectList.DeleteObject(this);
}

void CMMObject::SaveToStream(CMemStream& stream, int* size, bool stateOnly)
{
    if (stateOnly)
    {
        // Skips the matrix and the three flags (67 bytes) and writes only the shown flag at byte
        // 67, so the record stays 68 bytes long.
        stream.Advance(kStreamRecordSize - 1);
    }
    else
    {
        // Row 3 is refreshed so the saved matrix carries the current position.
        m_Frame.m_Matrix.SetTranslation(m_Frame.m_vPosition);
        stream.Write(&m_Frame.m_Matrix, sizeof(CMatrix));
        stream.Write(&m_bAlive, 1);
        stream.Write(&m_bMoving, 1);
        stream.Write(&m_bPhysics, 1);
    }
    stream.Write(&m_bShown, 1);
    *size += kStreamRecordSize;
}

void CMMObject::LoadFromStream(CMemStream& stream, int* size, bool stateOnly)
{
    std::uint8_t record[kStreamRecordSize];
    ReadStreamBytes(stream, record, kStreamRecordSize, "object record");
    CMatrix m;
    std::memcpy(&m, record, sizeof m);
    m_Frame.SetMatrix(m, true);
    // The flags follow the 64-byte matrix at offsets 64 to 67.
    m_bAlive = record[64];
    m_bMoving = record[65];
    m_bPhysics = record[66];
    // The state-only form leaves the shown flag as the object has it.
    if (!stateOnly) m_bShown = record[67];
    *size += kStreamRecordSize;
}

void CMMObject::SaveGame(CMemStream& stream)
{
    // 1 byte plus a 12-byte vector, the 13 bytes LoadGame expects.
    stream.Write(&m_bShown, 1);
    stream.Write(&m_Frame.m_vPosition, sizeof(CVector));
}

void CMMObject::LoadGame(CMemStream& stream)
{
    std::uint8_t record[kSaveGameSize];
    ReadStreamBytes(stream, record, kSaveGameSize, "object state");
    CVector p;
    // The position follows the shown flag at offset 1.
    std::memcpy(&p, record + 1, sizeof p);
    // A damaged record must not reach the cell arithmetic.
    for (float v : {p.x, p.y, p.z})
        if (!std::isfinite(v) || std::fabs(v) > kMaxRecordCoordinate)
        {
            char text[160];
            std::snprintf(text, sizeof text, "object state: position (%g, %g, %g) lies outside any world",
                          double(p.x), double(p.y), double(p.z));
            // Thrown before the shown flag or the position is applied.
            throw CObjectStreamError(text);
        }
    m_bShown = record[0];
    // Sets the frame directly, leaving the object in its old cell.
    m_Frame.SetPosition(p);
}

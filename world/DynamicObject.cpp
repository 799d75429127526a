/*
 * Carries the physics state of moving objects. Put and Get copy vectors to and from the float
 * triples of the network descriptor. The setters change drive, velocity and turn input, and mark
 * m_bChanged so the descriptor is sent again. AddTurnPiece queues validated turn inputs for
 * PreMove. The descriptor and stream record extend the base object's: the base part is written or
 * read first, then the dynamic fields follow at fixed offsets.
 */
#include "world/DynamicObject.h"

#include "foundation/ErrorLog.h"
#include "foundation/GameTime.h"
#include "foundation/MemStream.h"
#include "world/NetDescriptor.h"

#include <cmath>
#include <cstring>

namespace
{

void Put(float out[3], const CVector& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

CVector Get(const float in[3])
{
    return CVector{in[0], in[1], in[2]};
}

} // namespace

void CDynamicObject::AddImpulse(const CVector& impulse)
{
    // A massless object takes no impulse rather than an infinite velocity.
    if (m_fMass == 0.0f) return;
    // For example, impulse (0, 0, 10) at mass 2 adds 5 to the vertical speed.
    m_vVelocity += impulse * (1.0f / m_fMass);
    m_bChanged = 1;
}

void CDynamicObject::SetTraction(float t)
{
    // For example, t = 0.4 gives drive 10. An unchanged drive returns early so that m_bChanged is
    // not raised for nothing.
    const float drive = 25.0f * t;
    if (drive == m_fDrive) return;
    m_fDrive = drive;
    m_bChanged = 1;
}

void CDynamicObject::Jump(float strength)
{
    // The initial m_fLastJump of -1e10 lets the first jump through. The impulse goes through the
    // virtual AddImpulse, so a massless object still starts the lockout.
    if (g_GameTime - double(m_fLastJump) <= kJumpLockout) return;
    m_fLastJump = float(g_GameTime);
    AddImpulse(CVector{0.0f, 0.0f, strength});
}

void CDynamicObject::SetRotationX(float x)
{
    if (std::isnan(x))
    {
        g_ErrorLog.LogError("m_vR.x is nan");
        x = 0.0f;
    }
    if (x == m_vR.x) return;
    m_vR.x = x;
    m_bChanged = 1;
}

void CDynamicObject::SetRotationY(float y)
{
    if (y == m_vR.y) return;
    m_vR.y = y;
    m_bChanged = 1;
}

void CDynamicObject::AddTurnPiece(float seconds, float turnSeconds, float yaw, float pitch)
{
    // The negated comparisons also reject NaN seconds and turn times. A tenth piece, past the nine
    // slots, is dropped silently.
    if (!(seconds > 0.0f) || !(turnSeconds >= 0.0f) || std::isinf(turnSeconds) || std::isnan(yaw) ||
        std::isnan(pitch) || m_nTurnPieces >= kMaxTurnPieces)
        return;
    m_TurnPieces[m_nTurnPieces++] = STurnPiece{seconds, turnSeconds, yaw, pitch};
}

void CDynamicObject::WriteNetDescriptor(void* buffer, int* size)
{
    CMMObject::WriteNetDescriptor(buffer, size);
    SDynamicNetDescriptor d;
    // The base fields are copied in so that the full descriptor struct can be filled in place;
    // only the bytes past the base part are copied back out.
    std::memcpy(&d, buffer, kNetDescriptorSize);
    // Brings the axes in line with the matrix before they are sent.
    m_Frame.UpdateAxes();
    Put(d.forward, m_Frame.m_vForward);
    Put(d.side, m_Frame.m_vSide);
    Put(d.up, m_Frame.m_vUp);
    d.drive = m_fDrive;
    d.strafe = m_fStrafe;
    d.grip = m_fGrip;
    Put(d.velocity, m_vVelocity);
    Put(d.levelling, m_vLevelling);
    Put(d.turn, m_vR);
    Put(d.steps, m_vSteps);
    d.shown = m_bShown;
    std::memcpy(static_cast<std::uint8_t*>(buffer) + kNetDescriptorSize,
                reinterpret_cast<const std::uint8_t*>(&d) + kNetDescriptorSize, kDynamicNetExtensionSize);
    *size += kDynamicNetExtensionSize;
}

void CDynamicObject::ReadNetDescriptor(const void* buffer, int* size)
{
    CMMObject::ReadNetDescriptor(buffer, size);
    SDynamicNetDescriptor d;
    // The whole descriptor is copied, base part included, though only the extension fields are
    // used.
    std::memcpy(&d, buffer, sizeof d);
    m_Frame.m_vForward = Get(d.forward);
    m_Frame.m_vSide = Get(d.side);
    m_Frame.m_vUp = Get(d.up);
    // The matrix is rebuilt from the received axes, so the frame matches them.
    m_Frame.RebuildMatrix();
    m_fDrive = d.drive;
    m_fStrafe = d.strafe;
    m_fGrip = d.grip;
    m_vVelocity = Get(d.velocity);
    m_vLevelling = Get(d.levelling);
    m_vR = Get(d.turn);
    m_vSteps = Get(d.steps);
    m_bShown = d.shown;
    *size += kDynamicNetExtensionSize;
}

void CDynamicObject::SaveToStream(CMemStream& stream, int* size, bool stateOnly)
{
    CMMObject::SaveToStream(stream, size, stateOnly);
    if (stateOnly)
    {
        // Skips the 40 bytes unwritten, so a state-only record keeps the same size and layout.
        stream.Advance(kStreamExtensionSize);
    }
    else
    {
        stream.Write(&m_fDrive, 4);
        stream.Write(&m_vVelocity, 12);
        stream.Write(&m_vLevelling, 12);
        stream.Write(&m_vR, 12);
    }
    *size += kStreamExtensionSize;
}

void CDynamicObject::LoadFromStream(CMemStream& stream, int* size, bool stateOnly)
{
    // Both parts are checked before anything is applied.
    const std::uint32_t start = stream.m_nPosition;
    std::uint8_t all[kStreamRecordSize + kStreamExtensionSize];
    // The base record and the 40-byte extension are read into one copy first, so a short stream
    // fails before any field is changed.
    ReadStreamBytes(stream, all, sizeof all, "dynamic object record");
    stream.m_nPosition = start;
    CMMObject::LoadFromStream(stream, size, stateOnly);
    const std::uint8_t* e = all + kStreamRecordSize;
    std::memcpy(&m_fDrive, e, 4);
    std::memcpy(&m_vVelocity, e + 4, 12);
    std::memcpy(&m_vLevelling, e + 16, 12);
    // Offsets follow the write order: drive 0, velocity 4, levelling 16, turn 28.
    std::memcpy(&m_vR, e + 28, 12);
    // The base load moved the stream only past its own record, so the extension is skipped here.
    stream.m_nPosition += kStreamExtensionSize;
    *size += kStreamExtensionSize;
}

/*
 * Runs an ambient sound point that alternates play and silence spans while the viewer is near.
 * Init resolves the zone type by name and takes its sound index and radius. Run feeds the frame
 * time to Step, which counts the spans down, holds or releases the object's sound source, and
 * keeps the source at the point.
 */
#include "world/SoundPointObject.h"

#include "foundation/FrameTimer.h"
#include "foundation/Random.h"
#include "sound/SoundManager.h"
#include "world/KindManagers.h"
#include "world/ObjectList.h"
#include "world/ObjectScene.h"
#include "world/SceneryObjects.h"

#include <cmath>
#include <cstdio>

CSoundPointObject::CSoundPointObject()
{
    m_nType = OBJ_SOUNDPOINT;
    m_bMoving = 1;
    m_bShown = 0;
    m_bCollidable = 0;
    m_bSphereCollider = 0;
    m_fRadius = 100.0f;
}

// The base releases the source.
CSoundPointObject::~CSoundPointObject() = default;

void CSoundPointObject::UpdateRadius()
{
    // An axis length of 2 gives a radius of 200.
    m_fRadius = AxisLength(m_Frame.m_Matrix) * 100.0f;
}

void CSoundPointObject::Init(const CMatrix* placement, const char* typeName)
{
    SetMatrix(*placement);
    std::snprintf(m_TypeRef, sizeof m_TypeRef, "%s", typeName ? typeName : "");
    const std::int32_t index = g_SoundZoneManager.FindName(m_TypeRef);
    // An unknown name leaves no zone type and a sound index of -1, so the first Step deletes the
    // point.
    m_pZoneType = index >= 0 ? g_SoundZoneManager.GetKind(index) : nullptr;
    m_pType = m_pZoneType;
    m_fSilence = m_fPlay = 0.0f;
    m_bSounding = 0;
    UpdateRadius();
    m_nSound = m_pZoneType ? m_pZoneType->GetSoundIndex() : -1;
}

void CSoundPointObject::Run()
{
    Step(g_FrameTimer.GetFrameTime());
}

void CSoundPointObject::Step(float dt)
{
    if (m_bFirstRun)
    {
        m_bFirstRun = false;
        // The squared hearing distance is taken once, from the radius at the first step; a later
        // radius change does not alter it.
        m_fHearing2 = m_fRadius * m_fRadius;
    }
    if (m_nSound == -1)
    {
        g_ObjectList.DeleteObject(this);
        return;
    }
    const CVector p = GetPosition();
    const float d2 = (p - GetViewerPosition()).LengthSq();
    // Twice the squared hearing distance (1.41 radii), as the reset's own
    // computation has it; the summary that says twice the radius is the
    // looser statement of the same rule, and the computation is kept.
    if (d2 > 2.0f * m_fHearing2 || !m_bAlive)
    {
        m_fSilence = m_fPlay = 0.0f;
        m_bSounding = 0;
        ReleaseSound();
        return;
    }
    const bool random = m_pZoneType && m_pZoneType->m_bRandom;
    const float length = m_pZoneType ? m_pZoneType->m_fLength : 5.0f;
    const float period = m_pZoneType ? m_pZoneType->m_fPeriod : 10.0f;
    bool changed = false;
    if (!m_bSounding)
    {
        if (m_fSilence > 0.0f)
            m_fSilence -= dt;
        else
        {
            // With RANDOM and a length of 5, the play span falls between 2.5 and 5 seconds.
            m_fPlay = random ? length * 0.5f + g_Random.Random(length * 0.5f) : length;
            m_bSounding = 1;
            changed = true;
        }
    }
    else
    {
        if (m_fPlay > 0.0f)
            m_fPlay -= dt;
        else
        {
            m_fSilence = random ? period * 0.5f + g_Random.Random(period * 0.5f) : period;
            m_bSounding = 0;
            changed = true;
        }
    }
    // Between one and 1.41 radii the spans keep cycling, but no source plays.
    if (d2 > m_fHearing2)
    {
        ReleaseSound();
        return;
    }
    // A span change drops the source, so a new span starts its sound afresh; during silence no new
    // source is made.
    if (changed) ReleaseSound();
    if (!g_pSoundManager) return;
    const float at[3] = {p.x, p.y, p.z};
    if (m_bSounding && m_iSoundSource == -1)
    {
        m_iSoundSource = g_pSoundManager->AddSndSrc(m_nSound, at);
        if (m_iSoundSource != -1)
        {
            // The sound is heard fully up to a tenth of the radius and fades out by the full
            // radius.
            g_pSoundManager->SetMaxDistSndSrc(m_iSoundSource, 0.1f * m_fRadius, m_fRadius);
            g_pSoundManager->PlaySndSrc(m_iSoundSource, m_pZoneType && m_pZoneType->m_bLoop, false, false);
        }
    }
    if (m_iSoundSource != -1) g_pSoundManager->SetPosSndSrc(m_iSoundSource, at);
}

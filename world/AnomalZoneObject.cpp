#include "world/AnomalZoneObject.h"

#include "graphics/ModelManager.h"
#include "world/ObjectManager.h"
#include "world/SceneryObjects.h"

#include <cmath>
#include <cstdio>

CAnomalZoneObject::CAnomalZoneObject()
{
    m_nType = OBJ_ANOMALZONE;
    m_bShown = 1;
}

void CAnomalZoneObject::Init(const CMatrix* placement, const char* typeName)
{
    SetMatrix(*placement);
    std::snprintf(m_TypeRef, sizeof m_TypeRef, "%s", typeName ? typeName : "");
    const std::int32_t index = g_AnomalZoneManager.FindName(m_TypeRef);
    m_pType =
        index >= 0 ? static_cast<const SObjectTypeHeader*>(g_AnomalZoneManager.GetType(index)) : nullptr;
    // The model record's radius (1 without a model record).
    const float modelRadius = g_pModelManager ? g_pModelManager->GetModelScale(GetModelId()) : 1.0f;
    m_fRadius = AxisLength(*placement) * modelRadius;
    // The anomaly's looping sound is the zone record's (it keeps it going
    // near the camera); the object running for it too would sound it twice
    // at the same place. Nothing else of it runs.
    m_bMoving = 0;
}

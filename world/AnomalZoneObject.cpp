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
    float modelRadius = 1.0f;
    const std::int32_t model = GetModelId();
    if (model >= 0 && g_pModelManager)
    {
        const SModelRecord* record = g_pModelManager->GetRecord(model);
        if (record && record->m_fRadius > 0.0f) modelRadius = record->m_fRadius;
    }
    m_fRadius = AxisLength(*placement) * modelRadius;
    // The anomaly's looping sound is the zone record's (it keeps it going
    // near the camera); the object running for it too would sound it twice
    // at the same place. Nothing else of it runs.
    m_bMoving = 0;
}

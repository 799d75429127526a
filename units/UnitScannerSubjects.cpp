#include "units/UnitScannerSubjects.h"

#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/GameWorldState.h"
#include "world/KindManagers.h"
#include "world/TheThing.h"

namespace
{
// The object as the kind its type code names, or null: a type code alone
// does not make the class (tests and stand-ins carry codes too).
template <class T> const T* As(const CMMObject* o, int type)
{
    return o && o->m_nType == type ? dynamic_cast<const T*>(o) : nullptr;
}
} // namespace

const CMMObject* CUnitScannerSubjects::GetPlayerGlider()
{
    return g_pPlayerGlider.Object();
}

int CUnitScannerSubjects::GetPilotValue(const CMMObject* object)
{
    const CGliderObject* glider = As<CGliderObject>(object, OBJ_GLIDER);
    return glider && glider->m_pMechanoid ? glider->m_pMechanoid->m_nLevel : 0;
}

bool CUnitScannerSubjects::IsFiring(const CMMObject* object)
{
    const CGliderObject* glider = As<CGliderObject>(object, OBJ_GLIDER);
    return glider && glider->IsFiring();
}

bool CUnitScannerSubjects::HasScannerFlag(const CMMObject* object)
{
    const CBuildingObject* building = As<CBuildingObject>(object, OBJ_BUILDING);
    const SBuildingType* kind = building ? building->GetKind() : nullptr;
    return kind && kind->m_bRadiate;
}

bool CUnitScannerSubjects::IsShownThing(const CMMObject* object)
{
    const CTheThing* thing = As<CTheThing>(object, OBJ_THING);
    return thing && thing->m_nKind < CTheThing::kKindMoney && !thing->m_bLocal;
}

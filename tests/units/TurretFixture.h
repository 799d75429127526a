// Tower and ground-turret kinds over the combat fixture, the camera near the
// scene, and gliders placed straight into the object list.
#pragma once

#include "CombatFixture.h"

#include "location/ViewCamera.h"
#include "units/GliderObject.h"
#include "units/TankObject.h"
#include "units/TowerObject.h"

namespace unittest
{

class CTurretTest : public CCombatTest
{
protected:
    // The tower and tank sections are appended to main.ini before the resource database is opened
    // again, so both managers find their files; the angles are radians (60 degrees up, 30 down,
    // TW_FLY 60 down).
    void SetUp() override
    {
        CCombatTest::SetUp();
        Write("main.ini",
              ReadText("main.ini") + "[Tower]\nfilename=tower.ini\n[TANKS]\nfilename=tanks.ini\n");
        Write("tower.ini",
              "[TW_GUARD]\nHARMLESS_GUN=GUN_BEAM\nFIGHTING_GUN=GUN_BEAM\nPUNITIVE_GUN=GUN_BEAM\n"
              "ANGLE_UP=1.0471976\nANGLE_DOWN=-0.5235988\n"
              "[TW_PLAIN]\nHARMLESS_GUN=GUN_BEAM\nFIGHTING_GUN=GUN_BEAM\nANGLE_UP=1.0471976\nANGLE_DOWN=-0.5235988\n"
              "[TW_FLY]\nFLIGHT=1\nFIGHTING_GUN=GUN_BEAM\nANGLE_UP=1.0471976\nANGLE_DOWN=-1.0471976\n");
        Write("tanks.ini",
              "[TK_POST]\nFIGHTING_GUN=GUN_BEAM\nROTATE_ANGLE=0.7853982\nANGLE_UP=0.7853982\nANGLE_DOWN=-0.1745329\n");
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        // The names passed here must match the section headers just written into main.ini.
        ASSERT_TRUE(g_TowerManager.Init("Tower"));
        ASSERT_TRUE(g_TankManager.Init("TANKS"));
        // Restored in TearDown, so later tests see the camera where it was.
        m_savedCamera = g_ViewCamera.m_vPosition;
        g_ViewCamera.m_vPosition = CVector{500.0f, 500.0f, 200.0f};
    }
    void TearDown() override
    {
        g_ViewCamera.m_vPosition = m_savedCamera;
        CCombatTest::TearDown();
    }
    // An unrotated, unscaled placement matrix with its translation at p.
    static CMatrix At(const CVector& p)
    {
        CMatrix m(1.0f);
        m.SetTranslation(p);
        return m;
    }
    static CTowerObject* Tower(const char* kind, const CVector& at)
    {
        const CMatrix m = At(at);
        // Created from the kind's entry in tower.ini; the cast takes the manager's result as a
        // tower.
        return static_cast<CTowerObject*>(g_TowerManager.CreateObject(kind, &m, nullptr));
    }
    static CTankObject* Tank(const CVector& at)
    {
        const CMatrix m = At(at);
        // Every tank made here is of the one kind TK_POST.
        return static_cast<CTankObject*>(g_TankManager.CreateObject("TK_POST", &m, nullptr));
    }
    static CGliderObject* Glider(const CVector& at, const CVector& velocity = {})
    {
        // The glider has no mechanoid; it is reached only through the object list and the returned
        // pointer.
        auto* g = new CGliderObject;
        g->m_fRadius = 5.0f;
        g->m_bCollidable = 1;
        g->m_bShown = 1;
        g->SetPosition(at);
        g->m_vVelocity = velocity;
        g_ObjectList.AddObject(g);
        return g;
    }
    // A glider whose light gun is in a burst.
    static void MakeFiring(CGliderObject* g)
    {
        // Gun 0 is mounted and given three burst frames.
        g->m_Guns[0].m_bMounted = 1;
        g->m_Guns[0].m_nBurstFrames = 3;
    }

    CVector m_savedCamera;
};

} // namespace unittest

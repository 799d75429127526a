/*
 * Holds the installed cell grid and view, and answers the viewer's position and up axis with
 * fallbacks when no view is installed.
 */
#include "world/ObjectScene.h"

IObjectCells* g_pObjectCells = nullptr;
IObjectView* g_pObjectView = nullptr;

CVector GetViewerPosition()
{
    return g_pObjectView ? g_pObjectView->GetViewPosition() : CVector{};
}

CVector GetViewerUp()
{
    return g_pObjectView ? g_pObjectView->GetViewUp() : CVector{0.0f, 0.0f, 1.0f};
}

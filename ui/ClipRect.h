// CClipRect: what a control draws while one lives lands inside a rectangle
// (the screen's viewport set to it, the whole screen again at its end).
// A text longer than its control (a mod's name of a megabyte, a list row's
// title) is cut at the control's edge instead of running over the dialog
// and the window. An empty rectangle clips nothing.
// Main thread only (it sets the device's viewport).
#pragma once

#include "platform/Types.h"

class IGraphicInterface;
class IUI;

class CClipRect
{
public:
    CClipRect(IUI* screen, const plat::Rect& r);
    CClipRect(IGraphicInterface* graphic, const plat::Rect& r);
    ~CClipRect();
    CClipRect(const CClipRect&) = delete;
    CClipRect& operator=(const CClipRect&) = delete;

private:
    IGraphicInterface* m_pGraphic;
};

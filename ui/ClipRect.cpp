/*
 * Sets the viewport to a rectangle while a CClipRect lives and restores the full viewport at its
 * end; without a graphic or with an empty rectangle, neither happens.
 */
#include "ui/ClipRect.h"

#include "graphics/GraphicInterface.h"
#include "ui/UI.h"

CClipRect::CClipRect(IUI* screen, const plat::Rect& r) : CClipRect(screen ? screen->m_pGraphic : nullptr, r)
{
}

CClipRect::CClipRect(IGraphicInterface* graphic, const plat::Rect& r) : m_pGraphic(nullptr)
{
    // A zero-width rect such as left = right = 10 returns here, leaving m_pGraphic null so the
    // destructor resets nothing.
    if (!graphic || r.right <= r.left || r.bottom <= r.top) return;
    m_pGraphic = graphic;
    const int rect[4] = {r.left, r.top, r.right, r.bottom};
    m_pGraphic->SetViewport(rect);
}

CClipRect::~CClipRect()
{
    if (m_pGraphic) m_pGraphic->SetFullViewport();
}

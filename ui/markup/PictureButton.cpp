/*
 * Holds a process-wide picture painter that CPictureButton::Render hands each visible button to.
 * Helpers draw a piece of a texture sheet one texel per pixel, and a mirrored rectangle turns the
 * piece round. Buttons look up their click sound by name once, at construction, and play it before
 * the base click handling.
 */
#include "ui/markup/PictureButton.h"

#include "graphics/GraphicInterface.h"
#include "sound/SoundManager.h"
#include "ui/UI.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Not owned; while it is null, buttons draw only their tooltips.
IPicturePainter* s_pPainter = nullptr;
} // namespace

void SetPicturePainter(IPicturePainter* painter)
{
    s_pPainter = painter;
}

IPicturePainter* GetPicturePainter()
{
    return s_pPainter;
}

void DrawSheetPiece(IGraphicInterface* graphic, CGuidKey& texture, const plat::Rect& dest, int left, int top,
                    int right, int bottom, int technique)
{
    if (!graphic) return;
    const int w = std::abs(dest.right - dest.left), h = std::abs(dest.bottom - dest.top);
    // A zero width or height draws nothing.
    if (w == 0 || h == 0) return;
    const int screen[4] = {std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                           std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)};
    // One texel a pixel from the piece's corner; the texture's corners
    // follow the screen's, so a swapped destination reads the piece the
    // other way round.
    int source[4] = {left, top, left + w, top + h};
    // For dest left 10 and right 3, the screen span is 3..10 and the source reads from left+7 back
    // to left.
    if (dest.left > dest.right) std::swap(source[0], source[2]);
    if (dest.top > dest.bottom) std::swap(source[1], source[3]);
    // The size passed is the whole sheet's extent, not the piece's.
    const int size[2] = {right - left, bottom - top};
    graphic->DrawTextureUV(texture, screen, size, source, technique);
}

void DrawSheetPiece(IGraphicInterface* graphic, const char* texture, const plat::Rect& dest, int left, int top,
                    int right, int bottom, int technique)
{
    CGuidKey key;
    MakeGuidKey(&key, texture);
    DrawSheetPiece(graphic, key, dest, left, top, right, bottom, technique);
}

plat::Rect MirroredX(const plat::Rect& dest)
{
    plat::Rect r = dest;
    std::swap(r.left, r.right);
    return r;
}

plat::Rect MirroredY(const plat::Rect& dest)
{
    plat::Rect r = dest;
    std::swap(r.top, r.bottom);
    return r;
}

// With no sound manager at construction the id is -1 and clicks stay silent.
CPictureButton::CPictureButton() : m_nClickSound(SoundId(kDefaultClickSound)) {}

std::int32_t CPictureButton::SoundId(const char* name)
{
    return g_pSoundManager ? g_pSoundManager->Lookup(name) : -1;
}

void CPictureButton::SetUID(const CGuidKey& id)
{
    // An id is accepted only while none is set; later calls keep the first one.
    if (m_UID.id == CGuidKey::kNone) CControl::SetUID(id);
}

void CPictureButton::Render()
{
    if (!m_bVisible) return;
    // The fade is reset to 1 before the painter draws.
    if (m_pScreen && m_pScreen->m_pGraphic) m_pScreen->m_pGraphic->SetFade(1.0f);
    if (s_pPainter) s_pPainter->DrawPicture(*this);
    RenderToolTip();
}

void CPictureButton::OnMouseLClick()
{
    if (m_nClickSound >= 0 && g_pSoundManager) g_pSoundManager->Play2DById(m_nClickSound, false);
    CButton::OnMouseLClick();
}

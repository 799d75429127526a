/*
 * A garage or cluster item tile. Render advances its animation once per screen-clock tick through
 * Animate. It then draws either the turning model over its background with the optional fill
 * gauge, or a drop-slot, icon or empty-slot picture, and after that the label, selection corners,
 * modifier stars and tooltip. ClearModel and HasModelName share the four 0xFF bytes that mean "no
 * model name". Drops go to the control, then to the parent, then to each drop target the screen
 * finds.
 */
#include "menus/AnimatedBar.h"

#include "foundation/Name32.h"
#include "graphics/GraphicInterface.h"
#include "menus/UIRenderObject.h"
#include "menus/WidgetPictures.h"
#include "platform/Time.h"
#include "ui/GroupControl.h"
#include "ui/UI.h"
#include "ui/markup/CommandArgument.h"
#include "ui/markup/PictureButton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using widgets::kBlendTechnique;
using widgets::kSheetSize;
using widgets::kUI1;
using widgets::kUII;

// Draws one kSheetSize-square piece of the sheet, taken from (x, y), into dest with the given
// technique.
void Piece(IGraphicInterface* g, const char* sheet, const plat::Rect& dest, int x, int y, int technique)
{
    DrawSheetPiece(g, sheet, dest, x, y, x + kSheetSize, y + kSheetSize, technique);
}
} // namespace

CAnimatedBar::CAnimatedBar()
{
    // The runtime library's draw, as the goods grid's items take theirs: the
    // world's own generator stays untouched by the tiles a console builds, so
    // a seeded game plays the same whether or not a garage was opened.
    m_fAngle = float(plat::CrtRand() % 360);
    ClearModel();
    CAnimatedBar::SetUID(CGuidKey());
}

void CAnimatedBar::SetUID(const CGuidKey&)
{
    // The argument is ignored: the id always comes from kUII, so the constructor's empty key and
    // any owner's key end the same.
    CGuidKey key;
    MakeGuidKey(&key, kUII);
    CControl::SetUID(key);
}

void CAnimatedBar::Create(int left, int top, int right, int bottom, IUI* screen)
{
    // Both the current and the saved rectangle start as the given one; Render lays the tile out
    // from the saved one.
    m_Rect = m_SavedRect = plat::Rect{left, top, right, bottom};
    m_bHasModel = m_bSelected = 0;
    m_pScreen = screen;
    ClearModel();
    m_ClassID.id = CGuidKey::kNone;
}

void CAnimatedBar::Reset()
{
    m_dwModifier = 0;
    m_fFill = 0.0f;
    m_bHasModel = m_bSelected = 0;
    // The first line is copied out first, so SetToolTip is handed text of its own rather than an
    // element of m_ToolTip.
    const CXAnsiString first = m_ToolTip[0];
    SetToolTip(first.GetText());
}

void CAnimatedBar::SetModel(const char* name)
{
    CopyName(m_szModel, name);
}

void CAnimatedBar::ClearModel()
{
    // The whole field is zeroed, then its first four bytes get the 0xFF marker that HasModelName
    // tests; the rest stays zero.
    std::memset(m_szModel, 0, sizeof m_szModel);
    std::memset(m_szModel, 0xFF, 4);
}

bool CAnimatedBar::HasModelName() const
{
    static const unsigned char kNone[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Only the first four bytes count: anything else there, even an empty string's zero, reads as
    // a name.
    return std::memcmp(m_szModel, kNone, sizeof kNone) != 0;
}

int CAnimatedBar::GaugeHeight(int height, float fill)
{
    // Rounded half away from zero: a 50-pixel tile at fill 0.25 gives 12.5, so 13 pixels; fill 1
    // gives the full height.
    return int(std::lround(double(height) * double(fill)));
}

void CAnimatedBar::Animate(float dt)
{
    // The inset moves 2.5 times the remaining gap per second: from 4 toward -30 with dt 0.1 it
    // moves 34 x 0.25 = 8.5, to -4.5.
    const float target = m_bDragging ? kDragInset : kRestInset;
    if (m_fInset != target) m_fInset += (target - m_fInset) * dt * 2.5f;
    // Selected tiles speed up to a cap of 1. A hovered unselected tile gains 0.8 a second but
    // loses 1.6 above 0.5, so its rate settles near 0.5. An idle tile slows by 0.2 a second.
    if (m_bSelected) m_fSpinRate = std::min(m_fSpinRate + dt * 0.8f, 1.0f);
    if (m_bHovered)
    {
        m_fSpinRate += dt * 0.8f;
        if (m_fSpinRate > 0.5f && !m_bSelected) m_fSpinRate -= dt * 1.6f;
    }
    if (!m_bHovered && !m_bSelected) m_fSpinRate -= dt * 0.2f;
    // The floor keeps the model turning, if barely, so it never stops or turns backward.
    m_fSpinRate = std::max(m_fSpinRate, 0.0001f);
    m_fAngle += dt * m_fSpinRate;
}

void CAnimatedBar::Render()
{
    if (!m_bVisible) return;
    IGraphicInterface* g = m_pScreen ? m_pScreen->m_pGraphic : nullptr;
    const double now = m_pScreen ? m_pScreen->GetClock()->GetElapsedTicks() : 0.0;
    // Several renders in one clock tick step the animation once; the start value of -1 makes the
    // first render step.
    if (now != m_dLastStep)
    {
        m_dLastStep = now;
        Animate(m_pScreen ? m_pScreen->GetClock()->GetFrameTime() : 0.0f);
    }
    // The inset is truncated to whole pixels: a positive one shrinks the model rectangle inside
    // the tile, a negative one (while dragging) grows it past the tile's edges.
    const int k = int(m_fInset);
    const plat::Rect& home = m_SavedRect;
    const int l = home.left, t = home.top, r = home.right, b = home.bottom;
    const int W = r - l, H = b - t;
    const bool takesDrops = m_bState1 || m_bState2;
    const plat::Rect emptySlot{l + 10, t + 11, l + 61, t + 62};

    if (m_bHasModel && m_bEnabled)
    {
        // A model flag with no name is dropped, and this frame then draws nothing further: no
        // label, stars or tooltip.
        if (!HasModelName())
        {
            m_bHasModel = 0;
            return;
        }
        plat::Rect background = home;
        if (m_fFill > 0.0f)
        {
            const int gauge = GaugeHeight(H, m_fFill);
            if (g) g->SetFade(1.0f);
            // The gauge fills the bottom gauge pixels of the tile. Its source row starts H - gauge
            // down the sheet, and the background then stops where the gauge begins.
            Piece(g, kUI1, plat::Rect{l, b - gauge, r, b}, 371, H - gauge, widgets::kSpriteTechnique);
            background.bottom = b - gauge;
        }
        if (g) g->SetFade(1.0f);
        Piece(g, kUII, background, takesDrops ? 144 : 72, 0, kBlendTechnique);
        if (g) g->SetFade(1.0f);
        SUIModelName model;
        std::memcpy(model.name, m_szModel, sizeof model.name);
        // Untinted: the model colour is kept for its owner, not drawn.
        UIRenderObject(model, m_fAngle, plat::Rect{l + k, t + k, r - k, b - k}, false);
    }
    else if (takesDrops)
    {
        if (m_bEnabled)
            Piece(g, kUII, home, 144, 0, kBlendTechnique);
        else
            Piece(g, kUII, emptySlot, 292, 3, kBlendTechnique);
    }
    else
    {
        if (m_bEnabled)
            Piece(g, kUII, home, m_nIconX, m_nIconY, kBlendTechnique);
        else
            Piece(g, kUII, emptySlot, 292, 3, kBlendTechnique);
    }

    if (m_ClassID.id != CGuidKey::kNone && m_bShowLabel)
    {
        const int width = MeasureText(m_ClassID.name);
        // Centred across the tile, one line height above its bottom: a 72-wide tile with a
        // 40-pixel name starts at l + 16.
        DrawText(m_ClassID.name, l + (W - width) / 2, b - LineHeight(), kLabelColour);
    }
    if (m_bSelected && !m_bDragging) widgets::DrawSelectionCorners(g, home, 0, kBlendTechnique);
    widgets::DrawModifierStars(g, m_dwModifier, home, t + 8, widgets::kSpriteTechnique);
    if (!m_bDragging) RenderToolTip();
}

void CAnimatedBar::OnBeginDrag()
{
    CControl::OnBeginDrag();
    if (m_pParent) m_pParent->OnBeginDrag();
}

void CAnimatedBar::OnDrop()
{
    CControl::OnDrop();
    if (m_pParent) m_pParent->OnDrop();
    // Without a screen no targets can be found; the control's and the owner's drop have already
    // run.
    if (!m_pScreen) return;
    // Every target under the mouse hears of the drop (a tile's targets, the
    // garage's goods list and the cluster's two lists, lie apart).
    for (CControl* target : widgets::FindDropTargets(m_pScreen, this))
    {
        CCommandArgument scope(target);
        m_pScreen->OnCommand(kDropped, 0);
    }
}

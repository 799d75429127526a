/*
 * Draws menu picture buttons through one painter object, which InstallMenuPicturePainter hands to
 * the UI and which CMenuButton::Render also calls directly. DrawPicture sends pictures 1 to
 * kTabPictures to DrawTab, which picks an icon row by state. Any other number is looked up with
 * FindMenuPicture, and ChooseCell picks the sheet cell by the picture's rule.
 */
#include "menus/MenuButton.h"

#include "foundation/ErrorLog.h"
#include "graphics/GraphicInterface.h"
#include "menus/MenuDrawing.h"
#include "ui/UI.h"

#include <algorithm>

using namespace menus;

namespace
{
// A disabled picture without a cell of its own draws at this opacity.
constexpr float kDisabledFade = 0.5f;

CMenuPicturePainter s_Painter;
} // namespace

void InstallMenuPicturePainter()
{
    SetPicturePainter(&s_Painter);
}

// Cells 0 to 3 of picture.x hold the sheet x for normal, hovered, selected or ticked, and
// disabled; a negative entry means the cell is missing. When the chosen cell is missing the method
// returns false and nothing is drawn, for example for a disabled tick-hover button with no cell 3.
bool CMenuPicturePainter::ChooseCell(const CPictureButton& button, const SMenuPicture& picture, int* x,
                                     int* y)
{
    const int* cells = picture.x;
    int cell = -1;
    switch (picture.rule)
    {
    case EPictureRule::kSelectHover:
        cell = button.m_bSelected && cells[2] >= 0 ? 2 : (button.m_bHovered && cells[1] >= 0 ? 1 : 0);
        break;
    case EPictureRule::kTickHover:
        // A tick shows only when the button is enabled; a disabled hovered button still takes the
        // hover cell.
        if (button.m_bChecked && button.m_bEnabled)
            cell = 2;
        else if (button.m_bHovered)
            cell = 1;
        else
            cell = button.m_bEnabled ? 0 : 3;
        break;
    case EPictureRule::kSingle:
        cell = button.m_bSelected && cells[2] >= 0 ? 2 : 0;
        break;
    }
    if (cell < 0 || cells[cell] < 0) return false;
    *x = cells[cell];
    *y = picture.y;
    return true;
}

plat::Rect CMenuPicturePainter::TabIconRect(const CPictureButton& button)
{
    const plat::Rect& r = button.m_Rect;
    // A button no wider than the icon gets its own rectangle back. Otherwise the icon is centred,
    // with odd leftover pixels rounding down.
    if (button.Width() <= CMenuButton::kTabIconWidth) return r;
    const int left = r.left + (button.Width() - CMenuButton::kTabIconWidth) / 2;
    const int top = r.top + (button.Height() - CMenuButton::kTabIconHeight) / 2;
    return plat::Rect{left, top, left + CMenuButton::kTabIconWidth, top + CMenuButton::kTabIconHeight};
}

void CMenuPicturePainter::DrawTab(CPictureButton& button)
{
    using B = CMenuButton;
    IGraphicInterface* g = button.m_pScreen->m_pGraphic;
    CGuidKey uii = TextureKey(kUII);
    button.m_UID = uii;
    const int l = button.m_Rect.left, t = button.m_Rect.top, r = button.m_Rect.right,
              b = button.m_Rect.bottom;
    // The selected tab gets a frame: corner sprites at both top corners (one mirrored), white
    // one-pixel lines across the top and down both sides, and a fill inside. The bottom stays
    // open.
    if (button.m_bSelected)
    {
        // The frame, open at the bottom, that joins the console below.
        const plat::Rect corner{l, t, l + B::kTabCorner, t + B::kTabCorner};
        DrawSprite(g, uii, corner, B::kTabCornerX, 0);
        DrawSprite(g, uii, MirrorRectX(corner, button.m_Rect), B::kTabCornerX, 0);
        FillRect(g, {l + B::kTabCorner, t, r - B::kTabCorner, t + 1}, kWhite);
        FillRect(g, {l, t + B::kTabCorner, l + 1, b}, kWhite);
        FillRect(g, {r - 1, t + B::kTabCorner, r, b}, kWhite);
        FillRect(g, {l + 1, t + B::kTabCorner, r - 1, b}, kFrameFill);
        FillRect(g, {l + B::kTabCorner, t, r - B::kTabCorner, t + B::kTabCorner}, kFrameFill);
    }
    int row = B::kTabRowDisabled;
    if (button.m_bSelected)
        row = B::kTabRowSelected;
    else if (button.m_bHovered)
        row = B::kTabRowHovered;
    else if (button.m_bEnabled)
        row = B::kTabRowEnabled;
    // The state priority is selected, hovered, enabled, then disabled; picture 1 takes column 0.
    DrawSprite(g, uii, TabIconRect(button), B::kTabColumn * (button.m_nPicture - 1), row);
}

void CMenuPicturePainter::DrawPicture(CPictureButton& button)
{
    XTRACE("CMenuPicturePainter::DrawPicture");
    if (!button.m_pScreen || !button.m_pScreen->m_pGraphic) return;
    IGraphicInterface* g = button.m_pScreen->m_pGraphic;
    g->SetFade(1.0f);
    if (button.m_nPicture >= 1 && button.m_nPicture <= CMenuButton::kTabPictures)
        DrawTab(button);
    else if (const SMenuPicture* picture = FindMenuPicture(button.m_nPicture))
    {
        CGuidKey sheet = TextureKey(picture->ui1 ? kUI1 : kUII);
        button.m_UID = sheet;
        int x = 0, y = 0;
        if (ChooseCell(button, *picture, &x, &y))
        {
            // Only the tick rule has a disabled cell of its own; the others
            // have no disabled look, and no button of theirs is ever
            // drawn disabled, so this fade is never seen.
            const bool dim = !button.m_bEnabled && picture->rule != EPictureRule::kTickHover;
            // The cell cut at the button's size; a button larger than the
            // cell shows the cell stretched, never its neighbours' pixels.
            const plat::Rect& r = button.m_Rect;
            const int screen[4] = {r.left, r.top, r.right, r.bottom};
            const int size[2] = {kSheetSize, kSheetSize};
            // Example: a 200-wide button on a 150-wide cell cuts 150 pixels from the sheet and
            // stretches them over 200.
            const int source[4] = {x, y, x + std::min(button.Width(), picture->width),
                                   y + std::min(button.Height(), picture->height)};
            g->SetFade(dim ? kDisabledFade : 1.0f);
            g->DrawTextureUV(sheet, screen, size, source, kSpriteTechnique);
            // Restored so later draws are not dimmed.
            g->SetFade(1.0f);
        }
    }
}

CMenuButton::CMenuButton()
{
    m_ClassID = MakeClassKey("CMenuButton", -1);
}

void CMenuButton::Render()
{
    XTRACE("CMenuButton::Render");
    if (!m_bVisible) return;
    // The tooltip is drawn after the picture, so it sits over it.
    s_Painter.DrawPicture(*this);
    RenderToolTip();
}

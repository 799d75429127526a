/*
 * Draws the shared widget decorations and finds drop targets. DrawSelectionCorners lays the same
 * sheet piece at all four corners of an inset rectangle, passing three copies through MirroredX
 * and/or MirroredY. DrawModifierStars counts a modifier's non-zero levels and draws one star per
 * level, centred as a row via StarX. FindDropTargets walks the screen's control tree depth-first
 * from the main group, and FindDropTarget takes the last hit.
 */
#include "menus/WidgetPictures.h"

#include "graphics/GraphicInterface.h"
#include "ui/GroupControl.h"
#include "ui/UI.h"
#include "ui/markup/PictureButton.h"
#include "units/ModifManager.h"

namespace
{
// A hidden or dragged control is skipped along with everything below it. A hit is appended before
// its own children, so nested controls follow their parent in the result.
void FindIn(CGroupControl* group, const plat::Point& c, const CControl* dragged, std::vector<CControl*>& found)
{
    for (CGroupControl::SNode* node = group->m_pFirst; node; node = node->next)
    {
        CControl* child = node->control;
        if (!child->m_bVisible || child == dragged) continue;
        if (child->m_bState1 && PointInRect(child->m_Rect, c.x, c.y)) found.push_back(child);
        if (auto* inner = dynamic_cast<CGroupControl*>(child)) FindIn(inner, c, dragged, found);
    }
}
} // namespace

namespace widgets
{
void DrawSelectionCorners(IGraphicInterface* graphic, const plat::Rect& rect, int inset, int technique)
{
    if (!graphic) return;
    const int l = rect.left + inset, t = rect.top + inset, r = rect.right - inset, b = rect.bottom - inset;
    const plat::Rect corners[4] = {
        plat::Rect{l, t, l + kCorner, t + kCorner},
        MirroredX(plat::Rect{r - kCorner, t, r, t + kCorner}),
        MirroredY(MirroredX(plat::Rect{r - kCorner, b - kCorner, r, b})),
        MirroredY(plat::Rect{l, b - kCorner, l + kCorner, b}),
    };
    for (const plat::Rect& corner : corners)
        DrawSheetPiece(graphic, kUII, corner, 217, 0, 217 + kSheetSize, kSheetSize, technique);
}

int StarX(int left, int width, int n, int k, int pitch)
{
    // Centres n stars of pitch width: with width 100, n 3 and pitch 18, the offset is (100 - 54) /
    // 2 = 23, so star 1 sits at left + 41.
    return left + (width - pitch * n) / 2 + pitch * k;
}

int DrawModifierStars(IGraphicInterface* graphic, std::uint32_t modifier, const plat::Rect& rect, int y,
                      int technique, int pitch)
{
    // Modifier 0 returns before the levels are ever queried.
    if (modifier == 0) return 0;
    std::uint32_t levels[3] = {};
    CModifManager::GetModifLevel(modifier, &levels[0], &levels[1], &levels[2]);
    int n = 0;
    for (std::uint32_t level : levels)
        if (level != 0) ++n;
    // With a null graphic the count is still returned, so a caller can lay stars out without
    // drawing them.
    if (!graphic || n == 0) return n;
    graphic->SetFade(1.0f);
    const int width = rect.right - rect.left;
    int k = 0;
    for (int property = 0; property < 3; ++property)
    {
        const int level = int(levels[property]);
        if (level == 0) continue;
        const int x = StarX(rect.left, width, n, k++, pitch);
        // The sheet column moves 16 pixels per level: level 1 starts at 5, level 2 at 21.
        const int sx = kStarWidth * level - 11, sy = kStarRows[property];
        DrawSheetPiece(graphic, kSheetStars, plat::Rect{x, y, x + kStarWidth, y + kStarHeight}, sx, sy,
                       sx + kStarsSheetSize, sy + kStarsSheetSize, technique);
    }
    return n;
}

std::vector<CControl*> FindDropTargets(IUI* screen, const CControl* dragged)
{
    std::vector<CControl*> found;
    if (!screen || !screen->m_pMainGroup) return found;
    const plat::Point c{screen->m_nCursorX, screen->m_nCursorY};
    FindIn(screen->m_pMainGroup, c, dragged, found);
    return found;
}

CControl* FindDropTarget(IUI* screen, const CControl* dragged)
{
    const std::vector<CControl*> found = FindDropTargets(screen, dragged);
    // The last match in drawing order is the one drawn on top.
    return found.empty() ? nullptr : found.back();
}
} // namespace widgets

// The arithmetic of the radar's drawing, apart so that it can be checked
// without a device: tile slots, the cockpit radar's reach and edge arrow,
// the big map's tile rectangles, the clipping of marks to a view and the
// parts of a building's mark.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <cmath>

namespace radar
{
// Cockpit radar: centre (width - 98, 102), one pixel per grid step, objects
// within 85 pixels on both axes.
inline constexpr float kRadarReach = 85.0f;
inline constexpr int kMinimapLeftFromRight = 183, kMinimapTop = 17;
inline constexpr int kMinimapRightFromRight = 14, kMinimapBottom = 186;

// The slot of tile coordinate c in a window of n slots (n > 0), the same
// for every c that differs by a multiple of n, negative ones included.
inline int Slot(int c, int n)
{
    const int m = c % n;
    return m < 0 ? m + n : m;
}

// The rotated offset (rx, ry) of an object d grid steps from the player
// with heading a, inside the radar's square or not.
inline bool InRadarSquare(float rx, float ry)
{
    return std::fabs(rx) < kRadarReach && std::fabs(ry) < kRadarReach;
}

// Where the edge arrow toward a target outside the square points: the
// offset pushed back onto the square's edge.
inline void EdgePoint(float rx, float ry, float* ex, float* ey)
{
    const float k = kRadarReach / std::fmax(std::fabs(rx), std::fabs(ry));
    *ex = rx * k;
    *ey = ry * k;
}

// Clips rect to bounds; where its left or top is cut, the source rectangle
// moves right or down by the same amount (both edges); right and bottom
// are only lowered to the bounds. False when nothing is left.
inline bool ClipRect(const plat::Rect& bounds, plat::Rect* rect, plat::Rect* source)
{
    if (rect->left < bounds.left)
    {
        const int cut = bounds.left - rect->left;
        source->left += cut;
        source->right += cut;
        rect->left = bounds.left;
    }
    if (rect->top < bounds.top)
    {
        const int cut = bounds.top - rect->top;
        source->top += cut;
        source->bottom += cut;
        rect->top = bounds.top;
    }
    if (rect->right > bounds.right) rect->right = bounds.right;
    if (rect->bottom > bounds.bottom) rect->bottom = bounds.bottom;
    return rect->left < rect->right && rect->top < rect->bottom;
}

// A 32 x 32 radar point centred on view pixel (sx, sy) is drawn when it
// lies within 12 pixels outside the view.
inline bool BigMapPointShown(float sx, float sy, int viewWidth, int viewHeight)
{
    return -12.0f < sx && -12.0f < sy && sx < float(viewWidth) + 12.0f && sy < float(viewHeight) + 12.0f;
}

// A building's mark on the big map, around its centre (cx, cy) with the
// half size s: the frame its four corners draw, the name (w x h) inside the
// frame 20 pixels left of its centre, so that the name reads as the mark's
// own, and the pulsing pointer over the centre. The centre itself stays
// clear for the player's arrow, which stands there while the player is in
// the building (16 x 16 turning about it, at most kArrowReach from it): the
// name goes below the arrow (as far as the frame leaves room), the pointer
// bobs above it as the pulse (-10 to 10) moves it.
struct SBuildingMark
{
    plat::Rect frame, pointer, name;
};
inline constexpr int kArrowReach = 13;
inline SBuildingMark BuildingMark(int cx, int cy, int s, int pulse, int nameWidth, int nameHeight)
{
    const int left = cx - 20 - nameWidth / 2, top = std::min(cy + kArrowReach, cy + s - nameHeight);
    const int pointerBottom = cy - kArrowReach - 10 + pulse;
    return SBuildingMark{plat::Rect{cx - s, cy - s, cx + s, cy + s},
                         plat::Rect{cx - 8, pointerBottom - 16, cx + 8, pointerBottom},
                         plat::Rect{left, top, left + nameWidth, top + nameHeight}};
}

// The 64 x 64 square of a building owner's emblem, just left of the name
// and level with its middle.
inline plat::Rect EmblemRect(const plat::Rect& name)
{
    const int middle = (name.top + name.bottom) / 2;
    return plat::Rect{name.left - 66, middle - 32, name.left - 2, middle + 32};
}

// The big-map canvas size for a screen: (screen + 500) with its low four
// bits cleared.
inline int CanvasSize(int screen)
{
    return (screen + 500) & ~15;
}
} // namespace radar

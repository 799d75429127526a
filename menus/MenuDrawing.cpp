/*
 * Draws the menus' sprites from the two interface sheets and plays their 2-D sounds. Most drawing
 * goes through DrawSprite, which sets the fade and hands a screen rectangle and a sheet origin to
 * DrawSheetPiece. The panel frame stores one corner and two edges and gets the other sides by
 * mirroring rectangles with MirrorRectX and MirrorRectY. A decoration is a table of pieces placed
 * relative to a top-left the caller gives. Sounds go first to an optional listener, then to the
 * sound manager when the id is not negative.
 */
#include "menus/MenuDrawing.h"

#include "graphics/GraphicInterface.h"
#include "graphics/TextureManager.h"
#include "menus/MenuButton.h"
#include "sound/SoundManager.h"
#include "ui/markup/PictureButton.h"

#include <algorithm>
#include <iterator>

namespace menus
{
CGuidKey TextureKey(const char* name)
{
    // A new key is built on every call, so callers that draw many sprites fetch it once and reuse
    // it.
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}

void DrawSprite(IGraphicInterface* graphic, CGuidKey& texture, const plat::Rect& rect, int sx, int sy,
                int technique, float fade)
{
    if (!graphic) return;
    graphic->SetFade(fade);
    DrawSheetPiece(graphic, texture, rect, sx, sy, sx + kSheetSize, sy + kSheetSize, technique);
}

namespace
{
// The desk's picture goes round the tabs' corner piece inside it: drawn
// with it, a tab's corner would stand in the desk's menu window.
constexpr int kDeskCornerX = CMenuButton::kTabCornerX - kInfoDecorationX, kDeskCorner = CMenuButton::kTabCorner;
// The corner square is cut out at picture rows 0 to kDeskCorner, which matches the tab corner's
// rows on the sheet only while the picture starts at sheet row 0.
static_assert(kInfoDecorationY == 0, "the tabs' corner piece lies at the sheet's top");
// Three pieces: the band left of the corner over the full height, the band right of it up to 259,
// and the column under it. Each sheet origin is (565, 0) plus the piece's own picture position, so
// the picture is unshifted, and the corner square lies in no piece.
constexpr SDecorationPiece kDeskPieces[] = {
    {0, 0, kDeskCornerX, 343, kInfoDecorationX, kInfoDecorationY},
    {kDeskCornerX + kDeskCorner, 0, 259 - kDeskCornerX - kDeskCorner, 343,
     kInfoDecorationX + kDeskCornerX + kDeskCorner, kInfoDecorationY},
    {kDeskCornerX, kDeskCorner, kDeskCorner, 343 - kDeskCorner, kInfoDecorationX + kDeskCornerX,
     kInfoDecorationY + kDeskCorner},
};
constexpr SDecorationPiece kPricePieces[] = {{0, 0, 231, 18, 390, 346}};
// The right band is x 221 to 231 over all 321 rows, from sheet (546, 0). The foot band is x 0 to
// 221 and y 313 to 321, from (390, 366). The rest of the 231 x 321 picture is clear.
constexpr SDecorationPiece kGaragePieces[] = {{221, 0, 10, 321, 546, 0}, {0, 313, 221, 8, 390, 366}};
constexpr SDecorationPiece kClanPieces[] = {{250, 0, 11, 175, 921, 786}, {0, 169, 250, 6, 390, 376}};
constexpr SDecorationPiece kTradeSidePieces[] = {{0, 0, 12, 96, 940, 786}};

// N comes from the array reference, so a decoration's count always matches its table.
template <std::size_t N> constexpr SDecoration Decoration(const char* name, int w, int h,
                                                           const SDecorationPiece (&pieces)[N])
{
    return SDecoration{name, w, h, pieces, int(N)};
}
} // namespace

const SDecoration kDeskDecoration = Decoration("desk", 259, 343, kDeskPieces);
const SDecoration kPriceDecoration = Decoration("price plate", 231, 18, kPricePieces);
const SDecoration kGarageDecoration = Decoration("garage", 231, 321, kGaragePieces);
const SDecoration kClanDecoration = Decoration("clan", 261, 175, kClanPieces);
const SDecoration kTradeSideDecoration = Decoration("trade side", 12, 96, kTradeSidePieces);
const SDecoration* const kDecorations[] = {&kDeskDecoration, &kPriceDecoration, &kGarageDecoration,
                                           &kClanDecoration, &kTradeSideDecoration};
const int kDecorationCount = int(std::size(kDecorations));

const SDecorationPiece* DecorationPieceAt(const SDecoration& decoration, int x, int y)
{
    for (int i = 0; i < decoration.count; ++i)
    {
        const SDecorationPiece& p = decoration.pieces[i];
        // Ranges are half-open: for the garage's right band {221, 0, 10, 321}, x = 230 is inside
        // and x = 231 is not.
        if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) return &p;
    }
    return nullptr;
}

void DrawDecoration(IGraphicInterface* graphic, const SDecoration& decoration, int left, int top, int technique)
{
    CGuidKey sheet = TextureKey(kUII);
    for (int i = 0; i < decoration.count; ++i)
    {
        const SDecorationPiece& p = decoration.pieces[i];
        // For example, the desk drawn at (100, 50) puts its first piece at {100, 50, 100 +
        // kDeskCornerX, 393} with sheet origin (565, 0).
        DrawSprite(graphic, sheet, {left + p.x, top + p.y, left + p.x + p.w, top + p.y + p.h}, p.sx, p.sy,
                   technique);
    }
}

void DrawPanelFrame(IGraphicInterface* graphic, const plat::Rect& r)
{
    if (!graphic) return;
    CGuidKey sheet = TextureKey(kUI1);
    const plat::Rect corner{r.left, r.top, r.left + kPanelCorner, r.top + kPanelCorner};
    // The corners are drawn in the order top-left, top-right, bottom-right, bottom-left. With r =
    // {0, 0, 100, 60}, the corner {0, 0, 12, 12} mirrored in x becomes {100, 0, 88, 12}, which is
    // drawn flipped.
    DrawSprite(graphic, sheet, corner, kPanelCornerX, kPanelCornerY);
    DrawSprite(graphic, sheet, MirrorRectX(corner, r), kPanelCornerX, kPanelCornerY);
    DrawSprite(graphic, sheet, MirrorRectY(MirrorRectX(corner, r), r), kPanelCornerX, kPanelCornerY);
    DrawSprite(graphic, sheet, MirrorRectY(corner, r), kPanelCornerX, kPanelCornerY);
    // The edges end to end between the corners, the last one cut short.
    for (int x = r.left + kPanelCorner; x < r.right - kPanelCorner; x += kPanelEdge)
    {
        // With r.left = 0 and r.right = 100, the top edge pieces cover 12 to 76 and then 76 to 88,
        // where the second is cut from 140 down to 88 by the min.
        const plat::Rect top{x, r.top, std::min(x + kPanelEdge, r.right - kPanelCorner), r.top + kPanelEdgeWidth};
        DrawSprite(graphic, sheet, top, kPanelTopEdgeX, kPanelTopEdgeY);
        // With r.top = 0 and r.bottom = 60, the mirrored top edge becomes the bottom edge rows 60
        // to 57, inside the frame.
        DrawSprite(graphic, sheet, MirrorRectY(top, r), kPanelTopEdgeX, kPanelTopEdgeY);
    }
    for (int y = r.top + kPanelCorner; y < r.bottom - kPanelCorner; y += kPanelEdge)
    {
        const plat::Rect left{r.left, y, r.left + kPanelEdgeWidth, std::min(y + kPanelEdge, r.bottom - kPanelCorner)};
        DrawSprite(graphic, sheet, left, kPanelLeftEdgeX, kPanelLeftEdgeY);
        DrawSprite(graphic, sheet, MirrorRectX(left, r), kPanelLeftEdgeX, kPanelLeftEdgeY);
    }
}

int GlowCell()
{
    // The animation cycles through 16 cells, for example 1.0 s of engine time gives 30 % 16 = cell
    // 14.
    return int(g_fEngineTime * 30.0f) % (kGlowCells * kGlowCells);
}

void DrawGlowCell(IGraphicInterface* graphic, CGuidKey& glow, int cell, const plat::Rect& r, bool rotated,
                  float fade)
{
    if (!graphic) return;
    // Cell 6 gives column 2 and row 1. The source rectangle is given in cells of a grid with
    // kGlowCells columns and rows, and rotated passes a negative column count.
    const int column = cell % kGlowCells, row = cell / kGlowCells;
    const int screen[4] = {r.left, r.top, r.right, r.bottom};
    const int size[2] = {rotated ? -kGlowCells : kGlowCells, kGlowCells};
    const int source[4] = {column, row, column + 1, row + 1};
    graphic->SetFade(fade);
    graphic->DrawTextureUV(glow, screen, size, source, kGlowTechnique);
}

void FillRect(IGraphicInterface* graphic, const plat::Rect& rect, std::uint32_t colour)
{
    if (!graphic) return;
    const int r[4] = {rect.left, rect.top, rect.right, rect.bottom};
    graphic->FillRect(r, colour);
}

void ShadowText(IGraphicInterface* graphic, const char* text, int x, int y, std::uint32_t colour)
{
    if (!graphic || !text) return;
    // The black copy is drawn first so that the coloured text lies on top of its shadow.
    graphic->RenderText(text, x + 1, y + 1, kBlack);
    graphic->RenderText(text, x, y, colour);
}

std::int32_t SoundId(const char* name)
{
    return CPictureButton::SoundId(name);
}

namespace
{
FSoundListener s_pfnListener = nullptr;
}

void SetSoundListener(FSoundListener listener)
{
    s_pfnListener = listener;
}

void PlaySound(std::int32_t id)
{
    // The listener hears every id, -1 included, but only ids of 0 or more reach the sound manager.
    if (s_pfnListener) s_pfnListener(id);
    if (id >= 0 && g_pSoundManager) g_pSoundManager->Play2DById(id, false);
}

void PlaySound(const char* name)
{
    PlaySound(SoundId(name));
}
} // namespace menus

// Mirrored about the area's middle: area.left - area.right - x, as the
// formula is sometimes written, puts the piece off screen to the left, and
// the corners the host, the map view and the tiles are drawn with would
// never show.
plat::Rect MirrorRectX(const plat::Rect& rect, const plat::Rect& area)
{
    // With area {0, 0, 100, ...}, a rect with left 0 and right 12 becomes left 100 and right 88,
    // mirrored about x = 50.
    const int sum = area.left + area.right;
    return plat::Rect{sum - rect.left, rect.top, sum - rect.right, rect.bottom};
}

plat::Rect MirrorRectY(const plat::Rect& rect, const plat::Rect& area)
{
    const int sum = area.top + area.bottom;
    return plat::Rect{rect.left, sum - rect.top, rect.right, sum - rect.bottom};
}

// What the menus' controls share for drawing and sound: the rectangle
// mirrors that turn one stored corner sprite into the other three corners,
// the sprite drawing from the two interface textures, and the 2-D sounds
// by name.
//
// Sprites: the interface textures ("TEX_INT_UI1", "TEX_INT_UII") are 1024 x
// 1024 sheets drawn one texel per screen pixel. A sprite is given by its
// screen rectangle and the sheet position of its top-left texel; a screen
// rectangle with left > right (or top > bottom), as the mirrors make, draws
// the sprite mirrored along that axis.
//
// Main thread only.
#pragma once

#include "foundation/GuidKey.h"
#include "platform/Types.h"

#include <cstdint>

class IGraphicInterface;

namespace menus
{
constexpr int kSheetSize = 1024;
constexpr int kSpriteTechnique = 19;
constexpr int kBlendTechnique = 11;
constexpr int kGlowTechnique = 38;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
// The translucent white of the console frames.
constexpr std::uint32_t kFrameFill = 0x26FFFFFF;

// The id key of a texture by name (unresolved: the texture manager resolves
// it at the first drawing).
CGuidKey TextureKey(const char* name);
const char* const kUI1 = "TEX_INT_UI1";
const char* const kUII = "TEX_INT_UII";
// The cluster console's decoration behind its stations: a piece of the
// "TEX_INT_UII" sheet, 197 x 460 texels, with its top-left texel here.
constexpr int kClusterDecorationX = 826, kClusterDecorationY = 60;
// The map console's and the information console's decorations under their
// right-hand windows: pieces of the same sheet, 259 x 320 and 259 x 343
// texels, from these texels on.
constexpr int kMapDecorationX = 765, kMapDecorationY = 461;
constexpr int kInfoDecorationX = 565, kInfoDecorationY = 0;

// A console's decoration: a picture of the "TEX_INT_UII" sheet laid over a
// rectangle of the console, w x h pixels, one texel a pixel. Where the
// picture is clear the sheet need not keep it: it keeps the picture's
// painted pieces, each a rectangle of the picture with its top-left texel
// on the sheet, and drawn piece by piece the picture is whole while the
// sheet's room between its pieces serves other pictures.
struct SDecorationPiece
{
    int x, y, w, h; // in the picture
    int sx, sy;     // its top-left texel on the sheet
};
struct SDecoration
{
    const char* name;
    int w, h;
    const SDecorationPiece* pieces;
    int count;
};
// The information desk's picture under its right-hand windows, which the
// quest console shows under its own (the same windows in the same places):
// 259 x 343, whole on the sheet but for the tabs' corner piece inside it.
extern const SDecoration kDeskDecoration;
// The plate over the garage's price panel and the trade's goods frame (the
// price line lies on it): 231 x 18. A text right-aligned on it ends this
// far inside its right end, clear of the end cap.
extern const SDecoration kPriceDecoration;
constexpr int kPricePlateInset = 10;
// The garage's picture over its slot bars and configuration picker, to the
// console's right and foot: 231 x 321, studs down the right band and along
// the foot.
extern const SDecoration kGarageDecoration;
// The clan console's picture over its sliders, to the console's right and
// foot: 261 x 175, studs in the bands as the garage's.
extern const SDecoration kClanDecoration;
// The trade's strip in each gap beside its description window: 12 x 96.
extern const SDecoration kTradeSideDecoration;
// Every decoration above (for the sample's painter and its tests).
extern const SDecoration* const kDecorations[];
extern const int kDecorationCount;
// The piece of the decoration's picture holding (x, y), or null: a texel
// of the picture outside every piece is clear.
const SDecorationPiece* DecorationPieceAt(const SDecoration& decoration, int x, int y);
// Draws the decoration with its top-left at (left, top), each piece at
// its place (nothing without a graphic interface or texture).
void DrawDecoration(IGraphicInterface* graphic, const SDecoration& decoration, int left, int top,
                    int technique = kSpriteTechnique);

// The frame of the save/load panel's parts, from "TEX_INT_UI1": the
// top-left corner piece (kPanelCorner texels square; mirrored for the
// other corners) and an edge piece for the top and one for the left side
// (kPanelEdge long, kPanelEdgeWidth across; mirrored for the bottom and
// the right), laid end to end between the corners.
constexpr int kPanelCornerX = 744, kPanelCornerY = 564, kPanelCorner = 12;
constexpr int kPanelTopEdgeX = 760, kPanelTopEdgeY = 564;
constexpr int kPanelLeftEdgeX = 744, kPanelLeftEdgeY = 580;
constexpr int kPanelEdge = 64, kPanelEdgeWidth = 3;
// Frames rect with those pieces, its edges inside it.
void DrawPanelFrame(IGraphicInterface* graphic, const plat::Rect& rect);

// Draws the sprite at sheet position (sx, sy) into rect at the opacity
// fade (0 to 1); see above for mirrored rectangles. Nothing without a
// graphic interface or texture. The opacity is set for each sprite: the
// graphic interface's filled rectangles leave their own colour as its
// drawing factor.
void DrawSprite(IGraphicInterface* graphic, CGuidKey& texture, const plat::Rect& rect, int sx, int sy,
                int technique = kSpriteTechnique, float fade = 1.0f);
// The glow's animation cell now (4 x 4 cells at 30 a second of the engine
// clock), and one cell of the glow texture stretched over rect at the
// opacity fade; rotated for the upright bands.
constexpr int kGlowCells = 4;
int GlowCell();
void DrawGlowCell(IGraphicInterface* graphic, CGuidKey& glow, int cell, const plat::Rect& rect, bool rotated,
                  float fade = 1.0f);
void FillRect(IGraphicInterface* graphic, const plat::Rect& rect, std::uint32_t colour);
// A text twice: black one pixel right and down, then in the colour.
void ShadowText(IGraphicInterface* graphic, const char* text, int x, int y, std::uint32_t colour);

// The sound table's index of a 2-D sound by name; -1 when there is no
// sound manager or no such sound.
std::int32_t SoundId(const char* name);
// Plays a sound once by index (nothing for -1) or by name.
void PlaySound(std::int32_t id);
void PlaySound(const char* name);
// Tests hear the menus' sounds here: every id PlaySound is given (-1
// included) before it plays. Null: nobody listens.
using FSoundListener = void (*)(std::int32_t id);
void SetSoundListener(FSoundListener listener);
} // namespace menus

// The rectangle mirrored within the area: left and right trade places about
// the area's vertical middle (out.left = area.left + area.right - r.left,
// out.right = area.left + area.right - r.right), top and bottom stay. The
// result has left > right for a normal rectangle and stays inside the area;
// DrawSprite reads it as a mirrored picture.
plat::Rect MirrorRectX(const plat::Rect& rect, const plat::Rect& area);
// The same with top and bottom about the area's horizontal middle.
plat::Rect MirrorRectY(const plat::Rect& rect, const plat::Rect& area);

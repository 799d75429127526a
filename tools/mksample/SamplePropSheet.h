// The one texture sheet of the sample's procedural models, "TEX_SAMPLE_PROPS"
// ("Data\Textures\props.tm", 256 x 256): an 8 x 8 grid of 32-pixel
// swatches (paint, glass, bark, leaves, walls, doors, signs, ...), each
// model face mapped onto one of them (SampleMeshKit.h).
#pragma once

#include "tools/mksample/SampleMeshKit.h"

#include <string>

enum class EProp
{
    // the glider and the machines
    Hull,
    HullDark,
    Nose,
    Canopy,
    Engine,
    Exhaust,
    Stripe,
    GunMetal,
    // nature and props
    Bark,
    Leaves,
    LeavesLight,
    Rock,
    Crate,
    Gold,
    LampPost,
    LampGlow,
    // buildings
    Wall,
    WallDepot,
    Roof,
    Door,
    Opening,
    Window,
    Concrete,
    Hazard,
    // two cells wide each
    SignHall,
    SignDepot,
    Armour,
    ArmourDark,
    CapsuleWhite,
    CapsuleTeal,
    // more props
    Post,
    Crystal,
    Grass,
    Pebble,
    // three cells wide
    SignTunnel,
    SignGarage,
    Count
};

inline constexpr const char* kPropSheet = "TEX_SAMPLE_PROPS";

// The gliders' clan paint, "TEX_SAMPLE_PAINT" ("Data\Textures\paint.tm",
// 128 x 32, A8R8G8B8): a swatch per look, each a base whose alpha is 0
// with a band across its middle of mid grey and alpha 255. Drawn with the
// colour mask technique, the band takes the texture factor (the glider's
// clan colour) and the base shows as painted.
inline constexpr const char* kPaintSheet = "TEX_SAMPLE_PAINT";
enum class EPaint
{
    Hull,   // light grey panels
    Hazard, // yellow and black
    Armour, // olive plates
};
SSwatch PaintSwatch(EPaint look);
bool WritePaintSheet(const std::string& path);

// The swatch of one cell of the sheet.
SSwatch PropSwatch(EProp cell);
// A drawn part of the kit's mesh textured with the sheet.
SKitPart PropPart(const char* name, const CMeshKit& kit);
// Paints the sheet and writes it to path (X8R8G8B8 with its mip levels).
bool WritePropSheet(const std::string& path);

// The 3-D pieces the menus draw behind their screens, and the horizon's
// limit, as procedural models textured from the prop sheet:
//
//   MOD_INT_MENU1            the main menu's backdrop: a ringed planet and
//                            stars in the night above the menu's picture,
//                            which lets them through at its top;
//   MOD_INT_MENU_EFFR_LEFT   the side effector: a tall metal bar with a
//                            glowing slot, at the screen's left edge;
//   MOD_INT_EFECTOR_FX_RAYS  the effector's rays: thin bright strips that
//                            fan out from its slot to the right;
//   MOD_INTERFACE            the building menu's room: walls, pillars, lit
//                            window strips and a pedestal, seen from inside;
//   MOD_HOR_LIMIT            a ring round the eye, 100 units in radius,
//                            that the sky draws into the depth buffer only,
//                            so that nothing of the ground past the view's
//                            radius is drawn over the far hills.
//
// SampleProps.cpp writes them with the other procedural models.
// None of them goes through the object placement: the menus draw them in
// their own frames, the sky at the camera. Each comment gives how the frame
// sees the model's axes. A piece seen from outside is mirrored (the kit
// builds for the placement's mirror); a room seen from inside has its
// normals turned round instead.
#include "tools/mksample/SampleMenuModels.h"

#include "tools/mksample/SampleMeshKit.h"
#include "tools/mksample/SamplePropSheet.h"

#include <cmath>
#include <vector>

namespace
{
using P = SKitPoint;
constexpr float kTwoPi = 6.2831853f;

std::vector<SKitPart> OnePart(const char* name, CMeshKit& kit)
{
    std::vector<SKitPart> parts;
    parts.push_back(PropPart(name, kit));
    return parts;
}
} // namespace

// The main menu's frame: the screen's right is the kit's x, its depth -y,
// its up -z (a half turn about z, then the view's quarter turn about x).
// The view is 35 degrees high: at depth 100 the screen's edge is 31 units
// above the middle.
std::vector<SKitPart> MainMenuBackdrop()
{
    CMeshKit sky;
    // The planet up to the right, lit from behind at one edge.
    sky.Ellipsoid(P{30, -110, -24}, P{9, 9, 9}, 12, 20, PropSwatch(EProp::CapsuleTeal));
    // Its ring: a flat band, tilted.
    for (int i = 0; i < 40; ++i)
    {
        const auto at = [](int k, float r)
        {
            const float a = kTwoPi * float(k % 40) / 40.0f;
            return P{30 + r * std::cos(a), -110 + r * std::sin(a) * 0.35f, -24 + r * std::sin(a) * 0.25f};
        };
        sky.Quad(at(i, 12), at(i + 1, 12), at(i + 1, 16), at(i, 16), PropSwatch(EProp::Gold));
        sky.Quad(at(i, 16), at(i + 1, 16), at(i + 1, 12), at(i, 12), PropSwatch(EProp::Gold));
    }
    // Stars: small cubes spread by the golden ratio over the top of the view.
    for (int i = 0; i < 140; ++i)
    {
        const float u = std::fmod(float(i) * 0.618034f, 1.0f), v = std::fmod(float(i) * 0.754878f, 1.0f);
        const float x = -80.0f + 160.0f * u, z = -55.0f + 50.0f * v, s = 0.18f + 0.12f * float(i % 3);
        sky.Box(P{x - s, -150 - s, z - s}, P{x + s, -150 + s, z + s}, PropSwatch(EProp::LampGlow));
    }
    sky.Mirror();
    return OnePart("BACKDROP", sky);
}

// The effectors' frame: scaled by a fifth, the screen's right is -x of
// the kit (x after the mirror), depth y, up -z. The effector stands at the
// screen's left edge, 50 units deep, where the screen is 51 units high; its
// rays start 45 kit units to the right of it.
std::vector<SKitPart> EffectorLeft()
{
    CMeshKit bar;
    bar.Box(P{-8, -4, -100}, P{12, 4, 70}, PropSwatch(EProp::GunMetal));
    // The slot on its right the rays leave from, and caps at both ends.
    bar.Box(P{-12, -3, -40}, P{-8, 3, 10}, PropSwatch(EProp::LampGlow));
    bar.Box(P{-10, -4.5f, -104}, P{14, 4.5f, -96}, PropSwatch(EProp::Stripe));
    bar.Box(P{-10, -4.5f, 66}, P{14, 4.5f, 74}, PropSwatch(EProp::Stripe));
    bar.Mirror();
    return OnePart("EFFECTOR", bar);
}

std::vector<SKitPart> EffectorRays()
{
    CMeshKit rays;
    // Seven strips from the slot, spreading as they go right; thin in depth.
    for (int i = 0; i < 7; ++i)
    {
        const float from = -25.0f + float(i) * 6.5f, to = -70.0f + float(i) * 21.5f;
        const float end = 33.0f - (30.0f + 6.0f * float(i % 3));
        const P corners[8] = {{33, -0.5f, from - 0.6f}, {end, -0.5f, to - 0.3f}, {end, -0.5f, to + 0.3f},
                              {33, -0.5f, from + 0.6f}, {33, 0.5f, from - 0.6f}, {end, 0.5f, to - 0.3f},
                              {end, 0.5f, to + 0.3f},   {33, 0.5f, from + 0.6f}};
        rays.Block(corners, PropSwatch(EProp::LampGlow));
    }
    rays.Mirror();
    return OnePart("RAYS", rays);
}

// The building menu's frame: the camera 410 units back along -y looking
// along y, up is -z, 70 units above the middle; the menu's seven lights
// hang in the room.
std::vector<SKitPart> InterfaceRoom()
{
    CMeshKit room;
    room.Box(P{-520, -480, -420}, P{520, 240, 300}, PropSwatch(EProp::Concrete));
    room.InvertNormals();
    CMeshKit fittings;
    // Pillars along the back wall and the sides.
    for (const float x : {-420.0f, -210.0f, 210.0f, 420.0f})
        fittings.Box(P{x - 18, 200, -420}, P{x + 18, 238, 300}, PropSwatch(EProp::GunMetal));
    // Lit window strips between them, and a floor band.
    for (const float x : {-315.0f, 0.0f, 315.0f})
        fittings.Box(P{x - 70, 232, -260}, P{x + 70, 239, -200}, PropSwatch(EProp::Window));
    fittings.Box(P{-520, -480, 280}, P{520, 240, 300}, PropSwatch(EProp::HullDark));
    // The pedestal the building's model turns over.
    fittings.ColumnZ(P{0, 0, 130}, 90, 110, 150, 24, PropSwatch(EProp::Armour), PropSwatch(EProp::ArmourDark));
    fittings.Mirror();
    std::vector<SKitPart> parts = OnePart("ROOM", room);
    parts.push_back(PropPart("FITTINGS", fittings));
    return parts;
}

// The sky's frame: z up, y the view's direction, the camera at the origin;
// scaled by a hundredth of the view's radius in world units less half a
// cell ((VisibleRadius - 32) x 10 units), so a radius of 100 puts the ring
// at that distance, inside the last whole cells the terrain draws. A
// smaller ring cuts the ground off near the eye: from a jump's height the
// far hills and what flies before them show through where the land should
// be. Its height reaches 45 degrees above and below the eye.
std::vector<SKitPart> HorizonLimit()
{
    constexpr int kSegments = 48;
    constexpr float kRadius = 100.0f, kHeight = 100.0f;
    CMeshKit ring;
    for (int i = 0; i < kSegments; ++i)
    {
        const auto at = [&](int k, float z)
        {
            const float a = kTwoPi * float(k % kSegments) / float(kSegments);
            return P{kRadius * std::cos(a), kRadius * std::sin(a), z};
        };
        // Counter-clockwise seen from outside: drawn unmirrored, the inside
        // is the front, as for the far hills.
        ring.Quad(at(i + 1, -kHeight), at(i, -kHeight), at(i, kHeight), at(i + 1, kHeight), PropSwatch(EProp::Rock));
    }
    ring.InvertNormals();
    return OnePart("LIMIT", ring);
}

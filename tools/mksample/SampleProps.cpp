// The sample's vehicles, machines, plants and props as procedural models
// (model space: x left, y up, z forward; SampleMeshKit.h), their texture
// sheet and their records in "Текстуры" and "Модели".
//
// Sizes follow what the kinds expect of them: the glider keeps the unit
// box as its collision shape ("SHAPE") and its marker points, so that it
// flies and hovers as before, and its hull stays about that size; a crate
// is the unit box around its origin (the stones drop and settle on it);
// plants, lamps and posts stand on their origin; the armed posts' gun
// heads carry their own height, since the kinds draw them at the post's
// origin, with the muzzle point "FX".
#include "tools/mksample/SampleProps.h"

#include "foundation/DataBase.h"
#include "graphics/Mesh.h"
#include "graphics/TexShaderManager.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "tools/mksample/SampleMenuModels.h"
#include "tools/mksample/SampleMeshKit.h"
#include "tools/mksample/SamplePropSheet.h"

#include <cmath>
#include <iterator>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
using P = SKitPoint;

template <class... Parts>
std::vector<SKitPart> PartList(Parts&&... parts)
{
    std::vector<SKitPart> list;
    (list.push_back(std::forward<Parts>(parts)), ...);
    return list;
}

// ---- the gliders: a round hull, a cone for a nose, a glass canopy over
// the front, swept wings with a band in the clan's colour, a fin and the
// engine at the back; the front is plain from every side. The player's is
// grey with a red nose; the scout yellow and black, the hauler dark with a
// cargo pod.
struct SGliderLook
{
    EProp body, nose;
    EPaint wings;
    EProp fin;
    bool pod;
};

std::vector<SKitPart> Glider(const SGliderLook& look)
{
    CMeshKit hull;
    // The pieces a badly hurt hull loses, in the order of its damage
    // records: the right wing, the left wing, the engine nozzle (third, as
    // the "FIRE" part is: losing it puts the flame out) and the fin; each
    // with the direction in which it sits, from which a hit breaks it.
    SKitPart::SBreak pieces[4]{};
    auto piece = [&](SKitPart::SBreak& b, const P& direction, auto add)
    {
        b.first = hull.TriangleCount();
        add();
        b.count = std::uint16_t(hull.TriangleCount() - b.first);
        b.direction = direction;
    };
    hull.ColumnZ(P{0, 0, -0.55f}, 0.28f, 0.3f, 1.0f, 8, PropSwatch(look.body), PropSwatch(EProp::HullDark));
    hull.ColumnZ(P{0, 0, 0.45f}, 0.3f, 0.03f, 0.55f, 8, PropSwatch(look.nose), PropSwatch(look.nose));
    piece(pieces[2], P{0.0f, -0.06f, -0.998f}, [&] {
        hull.ColumnZ(P{0, 0, -0.8f}, 0.24f, 0.28f, 0.25f, 8, PropSwatch(EProp::Engine), PropSwatch(EProp::Exhaust));
    });
    hull.Ellipsoid(P{0, 0.2f, 0.2f}, P{0.17f, 0.15f, 0.32f}, 6, 10, PropSwatch(EProp::Canopy));
    // The wings are a part of their own, drawn with the colour mask: their
    // band shows the clan. They break off with the same damage records as
    // the hull's (the hull keeps their records, empty, for the directions).
    CMeshKit wings;
    SKitPart::SBreak wingPieces[4]{};
    for (const float side : {1.0f, -1.0f})
    {
        const P wing[8] = {{0.25f * side, -0.06f, 0.15f}, {0.95f * side, -0.04f, -0.2f},
                           {0.95f * side, -0.04f, -0.4f}, {0.25f * side, -0.06f, -0.45f},
                           {0.25f * side, 0.01f, 0.15f},  {0.95f * side, 0.02f, -0.2f},
                           {0.95f * side, 0.02f, -0.4f},  {0.25f * side, 0.01f, -0.45f}};
        const int at = side > 0.0f ? 0 : 1;
        const P direction{0.97f * side, 0.0f, -0.243f};
        piece(pieces[at], direction, [] {});
        SKitPart::SBreak& b = wingPieces[at];
        b.first = wings.TriangleCount();
        wings.Block(wing, PaintSwatch(look.wings));
        b.count = std::uint16_t(wings.TriangleCount() - b.first);
        b.direction = direction;
    }
    const P fin[8] = {{0.03f, 0.2f, -0.2f},    {-0.03f, 0.2f, -0.2f},   {-0.03f, 0.2f, -0.6f},
                      {0.03f, 0.2f, -0.6f},    {0.02f, 0.55f, -0.45f},  {-0.02f, 0.55f, -0.45f},
                      {-0.02f, 0.55f, -0.68f}, {0.02f, 0.55f, -0.68f}};
    piece(pieces[3], P{0.0f, 0.94f, -0.342f}, [&] { hull.Block(fin, PropSwatch(look.fin)); });
    if (look.pod) hull.Box(P{-0.22f, -0.42f, -0.45f}, P{0.22f, -0.2f, 0.35f}, PropSwatch(EProp::Crate));
    // What it collides with: the unit box it always had.
    CMeshKit shape;
    shape.Box(P{-0.5f, -0.5f, -0.5f}, P{0.5f, 0.5f, 0.5f}, PropSwatch(EProp::Hull));
    SKitPart body = PropPart("HULL", hull);
    body.breaks.assign(std::begin(pieces), std::end(pieces));
    wingPieces[2].direction = pieces[2].direction;
    wingPieces[3].direction = pieces[3].direction;
    SKitPart painted = MakeDrawnPart("WINGS", kPaintSheet, wings);
    painted.texture1 = kPaintSheet; // the mask's specular map: the same sheet
    painted.technique = SHADER_SPECMAP_MASK;
    painted.breaks.assign(std::begin(wingPieces), std::end(wingPieces));
    // The engine flame at the nozzle, the third part as the nozzle is the
    // third piece (the wings' part before it), and the guns' mounts under
    // the wings by the hull, clear of the view over it: the light gun on
    // the left, the heavy one on the right (the model's x runs to the
    // glider's right; their models hang from the mount).
    return PartList(std::move(body), std::move(painted),
                    MakeMarkerPart("FIRE", MakePointMarker(P{0, -0.05f, -0.82f})),
                    MakeMarkerPart("SHAPE", shape.Mesh()),
                    MakeMarkerPart("LIGHTGUN", MakePointMarker(P{-0.42f, -0.06f, -0.02f})),
                    MakeMarkerPart("HEAVYGUN", MakePointMarker(P{0.42f, -0.06f, -0.02f})));
}

std::vector<SKitPart> PlayerGlider()
{
    return Glider({EProp::Hull, EProp::Nose, EPaint::Hull, EProp::Nose, false});
}

std::vector<SKitPart> ScoutGlider()
{
    return Glider({EProp::Gold, EProp::HullDark, EPaint::Hazard, EProp::HullDark, false});
}

std::vector<SKitPart> HaulerGlider()
{
    return Glider({EProp::ArmourDark, EProp::Armour, EPaint::Armour, EProp::Hazard, true});
}

// ---- debris an explosion throws: a bent shard of hull plating, dark
// inside, and a splintered length of wood; each about a unit long, as the
// explosions scale them.
std::vector<SKitPart> Splinter()
{
    CMeshKit shard;
    const P plate[8] = {{-0.45f, -0.05f, -0.3f}, {0.4f, -0.08f, -0.4f}, {0.5f, 0.02f, 0.35f},
                        {-0.3f, 0.0f, 0.45f},    {-0.42f, 0.06f, -0.25f}, {0.38f, 0.04f, -0.35f},
                        {0.45f, 0.12f, 0.3f},    {-0.28f, 0.1f, 0.4f}};
    shard.Block(plate, PropSwatch(EProp::Hull));
    const P bent[8] = {{-0.3f, 0.0f, 0.45f},  {0.5f, 0.02f, 0.35f}, {0.3f, 0.35f, 0.55f}, {-0.2f, 0.3f, 0.6f},
                       {-0.28f, 0.1f, 0.4f}, {0.45f, 0.12f, 0.3f}, {0.26f, 0.42f, 0.47f}, {-0.22f, 0.38f, 0.52f}};
    shard.Block(bent, PropSwatch(EProp::HullDark));
    return PartList(PropPart("SPLINTER", shard));
}

std::vector<SKitPart> WoodSplinter()
{
    CMeshKit wood;
    const P stick[8] = {{-0.08f, -0.06f, -0.5f}, {0.07f, -0.07f, -0.45f}, {0.06f, -0.05f, 0.5f},
                        {-0.05f, -0.04f, 0.42f}, {-0.07f, 0.07f, -0.48f}, {0.08f, 0.06f, -0.5f},
                        {0.02f, 0.02f, 0.55f},   {-0.03f, 0.03f, 0.5f}};
    wood.Block(stick, PropSwatch(EProp::Bark));
    return PartList(PropPart("SPLINTER", wood));
}

// ---- machines

std::vector<SKitPart> Capsule()
{
    CMeshKit capsule;
    capsule.ColumnZ(P{0, 0, -0.7f}, 0.45f, 0.45f, 1.4f, 10, PropSwatch(EProp::CapsuleTeal),
                    PropSwatch(EProp::CapsuleWhite));
    for (const float end : {0.7f, -0.7f})
        capsule.Ellipsoid(P{0, 0, end}, P{0.45f, 0.45f, 0.35f}, 6, 10, PropSwatch(EProp::CapsuleWhite));
    capsule.Ellipsoid(P{0, 0.3f, 0.45f}, P{0.25f, 0.2f, 0.3f}, 4, 8, PropSwatch(EProp::Canopy));
    return PartList(PropPart("CAPSULE", capsule));
}

// The pilot's capsule a wreck throws out (and a mechmind a player carries):
// a white pod standing on its base, an orange band round its lower half, a
// dark window at the front and a beacon on top; lit a little of its own,
// so that the view of a wreck that follows it finds it on the ground by
// dusk as well as at noon.
std::vector<SKitPart> PilotCapsule()
{
    CMeshKit pod;
    pod.Ellipsoid(P{0, 0.45f, 0}, P{0.42f, 0.45f, 0.6f}, 8, 12, PropSwatch(EProp::CapsuleWhite));
    pod.Ellipsoid(P{0, 0.28f, 0}, P{0.45f, 0.24f, 0.64f}, 6, 12, PropSwatch(EProp::Hazard));
    pod.Ellipsoid(P{0, 0.62f, 0.3f}, P{0.26f, 0.17f, 0.32f}, 5, 10, PropSwatch(EProp::Canopy));
    pod.Column(P{0, 0.85f, -0.15f}, 0.04f, 0.04f, 0.18f, 6, PropSwatch(EProp::GunMetal), PropSwatch(EProp::GunMetal));
    pod.Ellipsoid(P{0, 1.06f, -0.15f}, P{0.08f, 0.08f, 0.08f}, 4, 6, PropSwatch(EProp::LampGlow));
    SKitPart part = PropPart("CAPSULE", pod);
    part.emissive = 0.35f;
    return PartList(std::move(part));
}

std::vector<SKitPart> Drone()
{
    CMeshKit drone;
    drone.Ellipsoid(P{0, 0, 0}, P{0.6f, 0.22f, 0.6f}, 6, 12, PropSwatch(EProp::HullDark));
    drone.Ellipsoid(P{0, 0.16f, 0.1f}, P{0.25f, 0.2f, 0.25f}, 4, 8, PropSwatch(EProp::Canopy));
    drone.Ellipsoid(P{0, 0, 0.58f}, P{0.1f, 0.08f, 0.1f}, 4, 6, PropSwatch(EProp::Nose));
    for (const float x : {0.75f, -0.75f})
        for (const float z : {0.75f, -0.75f})
        {
            drone.Box(P{x * 0.5f - 0.05f, 0.0f, z * 0.5f - 0.05f}, P{x * 0.5f + 0.05f, 0.08f, z * 0.5f + 0.05f},
                      PropSwatch(EProp::GunMetal));
            drone.Column(P{x, 0.04f, z}, 0.3f, 0.3f, 0.04f, 10, PropSwatch(EProp::GunMetal),
                         PropSwatch(EProp::Engine));
        }
    return PartList(PropPart("DRONE", drone));
}

std::vector<SKitPart> Rescuer()
{
    CMeshKit rescuer;
    rescuer.Taper(-0.3f, -0.5f, -0.8f, 0.5f, 0.8f, 0.3f, -0.4f, -0.6f, 0.4f, 0.6f, PropSwatch(EProp::Hazard));
    rescuer.Ellipsoid(P{0, 0.32f, 0.35f}, P{0.3f, 0.2f, 0.3f}, 4, 8, PropSwatch(EProp::Canopy));
    rescuer.Column(P{0, -0.8f, 0}, 0.05f, 0.05f, 0.5f, 6, PropSwatch(EProp::GunMetal), PropSwatch(EProp::GunMetal));
    rescuer.Box(P{-0.25f, -0.95f, -0.1f}, P{0.25f, -0.8f, 0.1f}, PropSwatch(EProp::GunMetal));
    return PartList(PropPart("RESCUER", rescuer));
}

// ---- nature

std::vector<SKitPart> Pine()
{
    CMeshKit pine;
    pine.Column(P{0, 0, 0}, 0.06f, 0.04f, 0.45f, 6, PropSwatch(EProp::Bark), PropSwatch(EProp::Bark));
    pine.Column(P{0, 0.25f, 0}, 0.34f, 0.0f, 0.5f, 9, PropSwatch(EProp::Leaves), PropSwatch(EProp::Leaves));
    pine.Column(P{0, 0.5f, 0}, 0.27f, 0.0f, 0.45f, 9, PropSwatch(EProp::Leaves), PropSwatch(EProp::Leaves));
    pine.Column(P{0, 0.75f, 0}, 0.19f, 0.0f, 0.4f, 9, PropSwatch(EProp::Leaves), PropSwatch(EProp::Leaves));
    return PartList(PropPart("TREE", pine));
}

std::vector<SKitPart> Bush()
{
    CMeshKit bush;
    bush.Column(P{0, 0, 0}, 0.05f, 0.04f, 0.25f, 6, PropSwatch(EProp::Bark), PropSwatch(EProp::Bark));
    bush.Ellipsoid(P{0, 0.35f, 0}, P{0.42f, 0.3f, 0.4f}, 6, 10, PropSwatch(EProp::LeavesLight), 0.08f, 11);
    bush.Ellipsoid(P{0.2f, 0.5f, 0.1f}, P{0.25f, 0.22f, 0.25f}, 5, 8, PropSwatch(EProp::LeavesLight), 0.08f, 12);
    bush.Ellipsoid(P{-0.15f, 0.45f, -0.15f}, P{0.28f, 0.25f, 0.26f}, 5, 8, PropSwatch(EProp::Leaves), 0.08f, 13);
    return PartList(PropPart("BUSH", bush));
}

std::vector<SKitPart> Grass()
{
    CMeshKit grass;
    // Five thin blades leaning out from one root.
    static const float kLean[5][2] = {{0.0f, 0.0f}, {0.25f, 0.1f}, {-0.2f, 0.15f}, {0.1f, -0.25f}, {-0.15f, -0.2f}};
    for (const auto& l : kLean)
    {
        const float w = 0.03f;
        const P blade[8] = {{-w, 0, -w}, {w, 0, -w}, {w, 0, w}, {-w, 0, w},
                            {l[0] - 0.005f, 0.8f, l[1] - 0.005f}, {l[0] + 0.005f, 0.8f, l[1] - 0.005f},
                            {l[0] + 0.005f, 0.8f, l[1] + 0.005f}, {l[0] - 0.005f, 0.8f, l[1] + 0.005f}};
        grass.Block(blade, PropSwatch(EProp::Grass));
    }
    return PartList(PropPart("GRASS", grass));
}

std::vector<SKitPart> Pebble()
{
    CMeshKit pebble;
    pebble.Ellipsoid(P{0, 0.05f, 0}, P{0.3f, 0.15f, 0.25f}, 4, 7, PropSwatch(EProp::Pebble), 0.2f, 21);
    return PartList(PropPart("PEBBLE", pebble));
}

std::vector<SKitPart> Boulder()
{
    CMeshKit boulder;
    boulder.Ellipsoid(P{0, 0, 0}, P{0.75f, 0.55f, 0.65f}, 6, 9, PropSwatch(EProp::Rock), 0.18f, 7);
    return PartList(PropPart("BOULDER", boulder));
}

std::vector<SKitPart> Crystal()
{
    CMeshKit crystal;
    crystal.Column(P{0, 0, 0}, 0.4f, 0.0f, 0.8f, 6, PropSwatch(EProp::Crystal), PropSwatch(EProp::Crystal));
    crystal.Column(P{0, -0.6f, 0}, 0.0f, 0.4f, 0.6f, 6, PropSwatch(EProp::Crystal), PropSwatch(EProp::Crystal));
    return PartList(PropPart("CRYSTAL", crystal));
}

// ---- props

std::vector<SKitPart> Crate()
{
    CMeshKit crate;
    crate.Box(P{-0.5f, -0.5f, -0.5f}, P{0.5f, 0.5f, 0.5f}, PropSwatch(EProp::Crate));
    return PartList(PropPart("CRATE", crate));
}

// A post with an arm and a glowing head under it, where the marker "FX"
// puts the lamp's glow and flare. The lamp runs its model's animation from
// rest at night to its key by day: at rest the shade is folded into the arm
// and the head shows; keyed, the shade hangs closed over the head.
CMeshKit LampPost(bool shut)
{
    CMeshKit lamp;
    lamp.Column(P{0, 0, 0}, 0.15f, 0.12f, 0.15f, 8, PropSwatch(EProp::LampPost), PropSwatch(EProp::LampPost));
    lamp.Column(P{0, 0, 0}, 0.07f, 0.05f, 2.4f, 8, PropSwatch(EProp::LampPost), PropSwatch(EProp::LampPost));
    lamp.Box(P{-0.04f, 2.3f, 0}, P{0.04f, 2.38f, 0.5f}, PropSwatch(EProp::LampPost));
    lamp.Taper(2.2f, -0.12f, 0.38f, 0.12f, 0.62f, 2.32f, -0.16f, 0.34f, 0.16f, 0.66f, PropSwatch(EProp::LampGlow));
    if (shut)
        lamp.Taper(2.17f, -0.14f, 0.36f, 0.14f, 0.64f, 2.34f, -0.18f, 0.32f, 0.18f, 0.68f, PropSwatch(EProp::LampPost));
    else
        lamp.Taper(2.31f, -0.03f, 0.40f, 0.03f, 0.48f, 2.37f, -0.03f, 0.40f, 0.03f, 0.48f, PropSwatch(EProp::LampPost));
    return lamp;
}

std::vector<SKitPart> Lamp()
{
    SKitPart part = PropPart("LAMP", LampPost(false));
    part.animation = "SHUT";
    part.key = LampPost(true).Mesh();
    return PartList(std::move(part), MakeMarkerPart("FX", MakePointMarker(P{0, 2.18f, 0.5f})));
}

std::vector<SKitPart> Post()
{
    CMeshKit post;
    post.Column(P{0, 0, 0}, 0.25f, 0.18f, 3.0f, 6, PropSwatch(EProp::Post), PropSwatch(EProp::Post));
    post.Ellipsoid(P{0, 3.15f, 0}, P{0.22f, 0.22f, 0.22f}, 5, 8, PropSwatch(EProp::Crystal));
    return PartList(PropPart("POST", post));
}

// ---- armed posts: a tapered tower with a platform and its gun head, a
// low armoured turret base and its domed head with twin barrels.

std::vector<SKitPart> Tower()
{
    CMeshKit tower;
    tower.Taper(0.0f, -1.2f, -1.2f, 1.2f, 1.2f, 7.0f, -0.7f, -0.7f, 0.7f, 0.7f, PropSwatch(EProp::Armour));
    tower.Box(P{-0.8f, 6.0f, -0.8f}, P{0.8f, 6.4f, 0.8f}, PropSwatch(EProp::Hazard));
    tower.Box(P{-1.3f, 7.0f, -1.3f}, P{1.3f, 7.5f, 1.3f}, PropSwatch(EProp::ArmourDark));
    return PartList(PropPart("TOWER", tower));
}

std::vector<SKitPart> TowerGun()
{
    CMeshKit gun;
    gun.Box(P{-0.6f, 7.5f, -0.6f}, P{0.6f, 8.5f, 0.6f}, PropSwatch(EProp::Armour));
    gun.ColumnZ(P{0, 8.0f, 0.5f}, 0.12f, 0.1f, 1.4f, 8, PropSwatch(EProp::GunMetal), PropSwatch(EProp::GunMetal));
    return PartList(PropPart("HEAD", gun), MakeMarkerPart("FX", MakePointMarker(P{0, 8.0f, 1.9f})));
}

std::vector<SKitPart> Turret()
{
    CMeshKit turret;
    turret.Column(P{0, 0, 0}, 1.3f, 1.1f, 0.7f, 8, PropSwatch(EProp::ArmourDark), PropSwatch(EProp::ArmourDark));
    turret.Column(P{0, 0.7f, 0}, 0.9f, 0.8f, 0.15f, 8, PropSwatch(EProp::Hazard), PropSwatch(EProp::ArmourDark));
    return PartList(PropPart("BASE", turret));
}

std::vector<SKitPart> TurretGun()
{
    CMeshKit gun;
    gun.Ellipsoid(P{0, 0.85f, 0}, P{0.75f, 0.5f, 0.75f}, 6, 10, PropSwatch(EProp::Armour));
    for (const float x : {0.2f, -0.2f})
        gun.ColumnZ(P{x, 1.0f, 0.4f}, 0.08f, 0.07f, 1.4f, 6, PropSwatch(EProp::GunMetal), PropSwatch(EProp::GunMetal));
    return PartList(PropPart("HEAD", gun), MakeMarkerPart("FX", MakePointMarker(P{0, 1.0f, 1.85f})));
}

// ---- the horizon: the far land round the eye (the sky draws it at the
// camera without the object placement, so its space is the world's, z up,
// and it rises and falls with the eye). It stands for the land past the
// view's end, which seen from a glider lies under the eye's level or rises
// to about it: a ring of low far hills 8,000 units out whose silhouette
// meets the sky at the eye's level, their tops from the level to 48 units
// over it (a third of a degree), and from their feet a floor falling gently
// towards the eye closes the bowl under it, so that past the map's edge
// (where the location draws no ground) and wherever the ground's view ends
// under the eye the land runs on into the hills, and no sky shows under
// them however the view dips. The sky's haze band begins at the eye's
// level: hills whose tops stood 90 to 135 units under it left a flat strip
// of the clear colour between the two, behind which the sun set at dusk.
// Hills higher than that (3,500 units out and up to 520 over the eye) stood
// as a pale band over the nearer hills, which the ground's view cuts off
// 2,240 units out at the sample's view range. The location's ground is
// drawn over it wherever it lies. So far out the horizon's fog fades the
// hills well into the fog's colour, past the ground at the view's end,
// while the floor near the eye keeps its colours. The technique takes three
// textures: the hills' colours, a fine grain over them, and the haze that
// blends them towards the fog's colour by height (the horizon's own second
// texture coordinates, from the eye's level up).
std::vector<SKitPart> Horizon()
{
    constexpr int kSegments = 96;
    constexpr float kRadius = 8000.0f, kTwoPi = 6.2831853f, kFeet = -160.0f, kPeaks = 48.0f;
    CTileNoise hills(12, 3301);
    // The floor's rings from the hills' feet inwards, 250 units apart, each
    // a little lower towards the middle.
    constexpr int kRings = 32;
    const auto ringRadius = [](int k) { return kRadius * float(kRings - k) / float(kRings); };
    const auto ringDepth = [&](int k) { return kFeet - 100.0f * float(k) / float(kRings); };
    CMeshKit ring;
    for (int i = 0; i < kSegments; ++i)
    {
        const auto at = [&](int k, float r, float z)
        {
            const float a = kTwoPi * float(k % kSegments) / float(kSegments);
            return P{r * std::cos(a), r * std::sin(a), z};
        };
        const auto top = [&](int k)
        {
            const float n = hills.Fractal(float(k % kSegments) / float(kSegments) * 12.0f, 0.5f, 3);
            return at(k, kRadius, kPeaks * n);
        };
        const float u0 = float(i % 16) / 16.0f, u1 = float(i % 16 + 1) / 16.0f;
        // Counter-clockwise seen from outside: drawn unmirrored, the inside
        // is the front.
        ring.Quad(at(i + 1, kRadius, kFeet), at(i, kRadius, kFeet), top(i), top(i + 1), SSwatch{u0, 0.0f, u1, 1.0f});
        // Wound as the hills are: its top, the inside, is the front; each
        // quad shows the mottled lower part of the hills' picture whole,
        // mirrored in every other ring and segment, so that neighbours meet
        // on the same texels (where the picture jumped from one edge of the
        // swatch to the other, the smallest mip showed as a pale arc
        // between the rings).
        for (int k = 0; k < kRings; ++k)
        {
            const float across[2] = {0.02f, 0.98f}, along[2] = {0.3f, 0.95f};
            const int flipU = i % 2, flipV = k % 2;
            ring.Quad(at(i, ringRadius(k), ringDepth(k)), at(i + 1, ringRadius(k), ringDepth(k)),
                      at(i + 1, ringRadius(k + 1), ringDepth(k + 1)), at(i, ringRadius(k + 1), ringDepth(k + 1)),
                      SSwatch{across[flipU], along[flipV], across[1 - flipU], along[1 - flipV]});
        }
    }
    ring.InvertNormals();
    SKitPart part = MakeDrawnPart("HILLS", "TEX_SKY_HILLS", ring);
    part.texture1 = "TEX_SKY_HILLS_GRAIN";
    part.texture2 = "TEX_SKY_HAZE";
    // Far off, the land is lit by the sky as much as by the sun.
    part.emissive = 0.7f;
    // The grain four times over each swatch of the hills.
    part.textureScale = 4.0f;
    return PartList(std::move(part));
}

struct SModelFile
{
    const char* key; // empty: the record is written elsewhere (SampleModels.cpp)
    const char* file;
    std::vector<SKitPart> (*make)();
};

const SModelFile kModels[] = {
    {"", "glider.mdl", PlayerGlider},
    {"MOD_GL_SCOUT", "glider_scout.mdl", ScoutGlider},
    {"MOD_GL_HAULER", "glider_hauler.mdl", HaulerGlider},
    {"", "capsule.mdl", Capsule},
    {"MOD_PILOT_CAPSULE", "pilot_capsule.mdl", PilotCapsule},
    {"", "drone.mdl", Drone},
    {"", "rescuer.mdl", Rescuer},
    {"MOD_FX_SPLINTER", "splinter.mdl", Splinter},
    {"MOD_FX_SPLINTER_WOOD", "splinter_wood.mdl", WoodSplinter},
    {"MOD_TREE_PINE", "pine.mdl", Pine},
    {"MOD_TREE_BUSH", "bush.mdl", Bush},
    {"MOD_GRASS", "grass.mdl", Grass},
    {"MOD_PEBBLE", "pebble.mdl", Pebble},
    {"MOD_BOULDER", "boulder.mdl", Boulder},
    {"MOD_CRYSTAL", "crystal.mdl", Crystal},
    {"MOD_CRATE", "crate.mdl", Crate},
    {"MOD_LAMP", "lamp.mdl", Lamp},
    {"MOD_POST", "post.mdl", Post},
    {"MOD_TOWER", "tower.mdl", Tower},
    {"MOD_TOWER_GUN", "tower_gun.mdl", TowerGun},
    {"MOD_TURRET", "turret.mdl", Turret},
    {"MOD_TURRET_GUN", "turret_gun.mdl", TurretGun},
    {"MOD_HORIZON", "horizon.mdl", Horizon},
    // The menus' 3-D pieces and the horizon's limit (SampleMenuModels.cpp).
    {"MOD_INT_MENU1", "int_menu1.mdl", MainMenuBackdrop},
    {"MOD_INT_MENU_EFFR_LEFT", "int_effector_left.mdl", EffectorLeft},
    {"MOD_INT_EFECTOR_FX_RAYS", "int_effector_rays.mdl", EffectorRays},
    {"MOD_INTERFACE", "int_room.mdl", InterfaceRoom},
    {"MOD_HOR_LIMIT", "horizon_limit.mdl", HorizonLimit},
};

bool AddRecords(const std::string& root)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    DataBase db;
    if (!db.OpenDatabase((base + "\\Data\\DB.dat").c_str(), false, false)) return false;
    bool ok = db.SelectTable(plat::Utf8ToCp1251("Текстуры").c_str());
    for (const auto& [key, file] : {std::pair{kPropSheet, "Data\\Textures\\props.tm"},
                                    std::pair{kPaintSheet, "Data\\Textures\\paint.tm"}})
        ok = ok && db.Append(key) && db.SetField("Filename", file) && db.SetField("Type", std::int32_t(0)) &&
             db.SetField("Color", std::int32_t(0)) && db.SetField("LOD", std::int32_t(0)) &&
             db.SetField("TEXTURETYPE", std::int32_t(0)) && db.Post();
    // Radius 0: the model manager measures each model at start.
    ok = ok && db.SelectTable(plat::Utf8ToCp1251("Модели").c_str());
    const std::pair<const char*, const char*> buildings[] = {{"MOD_DEPOT", "depot.mdl"}, {"MOD_TUNNEL", "tunnel.mdl"},
                                                                   {"MOD_GARAGE", "garage.mdl"}};
    auto add = [&](const char* key, const char* file)
    {
        ok = ok && db.Append(key) && db.SetField("Filename", (std::string("Data\\Models\\") + file).c_str()) &&
             db.SetField("Radius", 0.0f) && db.Post();
    };
    for (const SModelFile& m : kModels)
        if (m.key[0]) add(m.key, m.file);
    for (const auto& [key, file] : buildings)
        add(key, file);
    return db.CloseDatabase() && ok;
}
} // namespace

// Called after the database and SampleModels.cpp's records are written.
bool WriteSampleProps(const std::string& root)
{
    const std::string dir = root + "\\Data\\Models";
    const std::string sheet = root + "\\Data\\Textures\\props.tm";
    const std::string paint = root + "\\Data\\Textures\\paint.tm";
    if (!WritePropSheet(sheet) || !WritePaintSheet(paint))
    {
        std::fprintf(stderr, "mksample: cannot write %s or %s\n", sheet.c_str(), paint.c_str());
        return false;
    }
    for (const SModelFile& m : kModels)
    {
        std::vector<SKitPart> parts = m.make();
        const std::string path = dir + "\\" + m.file;
        if (!WriteKitModel(path, parts))
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    if (!WriteSampleBuildings(dir)) return false;
    if (!AddRecords(root))
    {
        std::fprintf(stderr, "mksample: cannot add the prop models' records to Data\\DB.dat\n");
        return false;
    }
    return true;
}

// The sample's buildings as procedural models: the hall, the depot, the
// tunnel building and the garage (one layout, four looks) and the capsule
// station. Model space: x left, y up,
// z forward; a building's door side is -z (the default placement turns it
// to the south).
//
// The hall and the depot: an 80 x 60 block 38 high whose front holds a
// porch 10 deep with a doorway 40 wide and 32 high; the door's two leaves
// ("DOOR", its animation "OPEN") slide apart into the porch walls and show
// the dark inside; a sign board over the doorway; windows along the sides
// and the back; a hipped roof (hall), a flat roof with a water tank
// (depot) or, for the tunnel building, concrete walls, a green "TUNNEL"
// sign and a flat roof under a striped mast seen from far off; the garage
// is the hall under an orange "GARAGE" sign, so that the two are told apart
// from the air. The block with its porch is the first part and so the
// collision shape: a glider can fly into the doorway up to the door. The
// marker parts are the kinds': the door zone "OPEN" in front, the entry
// zone "INTO" across the doorway, the exit "EXIT_01" before the door and
// the sign point "SIGN" over the roof (a zone spans from its centre, the
// part's lowest corner, to its size, the highest corner). A glider leaving
// a building without an exit object comes out at the door zone's centre:
// the zone reaches 160 out from the porch, so that the glider stands 74
// before the entry zone. A glider keeps most of its speed: a tap of S,
// a tenth of a second, slides it back some 40 units, a quarter of a
// second some 65, and from the zone's former centre, 9 before the entry
// zone, any touch of the keys took it straight back in.
//
// The doorway's size is the glider's: flown at cruising speed (110 a
// second) it comes to the door 12 to 18 over the building's floor, and the
// collision counts an edge that it passes within its radius (3) and a
// frame's travel (6 at 20 frames a second) as touched: the former doorway,
// 24 x 20, turned back a glider more than 3 off its middle, and one a
// little high. 40 x 32 leaves a new player 10 to either side and above;
// the entry zone fills the doorway, so that the glider is in before it
// reaches the door.
#include "tools/mksample/SampleProps.h"

#include "graphics/Mesh.h"
#include "tools/mksample/SampleMeshKit.h"
#include "tools/mksample/SamplePropSheet.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace
{
using P = SKitPoint;

struct SMarkerSpan
{
    const char* name;
    P lo, hi;
};

// A building's drawn parts take half the ambient light: a building is drawn
// with the ground's colour doubled plus a half over its material's ambient
// (1.5 to 2.5 times it over lit ground), where the ground takes the
// ambient once. At full ambient the white walls, lit at night mostly by the
// ambient light, stood at three times the brightness of the ground beside
// them and shone out of the dark hills a thousand units away.
constexpr float kBuildingAmbient = 0.5f;

bool WriteBuildingModel(const std::string& path, std::vector<SKitPart>& parts)
{
    for (SKitPart& part : parts)
        if (part.type == 0) part.ambient = kBuildingAmbient;
    return WriteKitModel(path, parts);
}

void AddMarkers(std::vector<SKitPart>& parts, const std::vector<SMarkerSpan>& markers)
{
    for (const SMarkerSpan& m : markers)
    {
        parts.push_back(MakeMarkerPart(m.name, MakeSpanMarker(m.lo, m.hi)));
    }
}

// The two door leaves, shifted apart by `open` each.
CMeshKit DoorLeaves(float open)
{
    CMeshKit door;
    door.Box(P{open, 0.0f, -20.6f}, P{20.0f + open, 32.0f, -20.15f}, PropSwatch(EProp::Door));
    door.Box(P{-20.0f - open, 0.0f, -20.6f}, P{-open, 32.0f, -20.15f}, PropSwatch(EProp::Door));
    return door;
}

enum class ELook
{
    kHall,
    kDepot,
    kTunnel,
    kGarage
};

bool WriteTradingBuilding(const std::string& path, ELook look)
{
    const bool depot = look == ELook::kDepot, tunnel = look == ELook::kTunnel, garage = look == ELook::kGarage;
    const SSwatch wall = PropSwatch(depot ? EProp::WallDepot : (tunnel ? EProp::Concrete : EProp::Wall));
    CMeshKit block;
    block.Box(P{-40, 0, -20}, P{40, 38, 30}, wall);
    block.Box(P{20, 0, -30}, P{40, 38, -20}, wall);   // the porch's left wall
    block.Box(P{-40, 0, -30}, P{-20, 38, -20}, wall); // its right wall
    block.Box(P{-20, 32, -30}, P{20, 38, -20}, wall); // over the doorway
    if (depot)
    {
        block.Box(P{-41, 38, -31}, P{41, 40, 31}, PropSwatch(EProp::Roof));
        block.Column(P{20, 40, 15}, 5.0f, 5.0f, 7.0f, 10, PropSwatch(EProp::ArmourDark), PropSwatch(EProp::Roof));
        block.Box(P{-26, 40, 5}, P{-14, 43, 15}, PropSwatch(EProp::Engine));
    }
    else if (tunnel)
    {
        block.Box(P{-41, 38, -31}, P{41, 40, 31}, PropSwatch(EProp::Roof));
        block.Column(P{0, 40, 10}, 1.5f, 1.0f, 40.0f, 8, PropSwatch(EProp::Post), PropSwatch(EProp::LampGlow));
    }
    else
        block.Taper(38.0f, -41, -31, 41, 31, 46.0f, -28, -10, 28, 10, PropSwatch(EProp::Roof));
    // Windows along both sides and the back.
    block.Box(P{40, 16, -12}, P{40.3f, 23, 24}, PropSwatch(EProp::Window));
    block.Box(P{-40.3f, 16, -12}, P{-40, 23, 24}, PropSwatch(EProp::Window));
    block.Box(P{-32, 16, 30}, P{32, 23, 30.3f}, PropSwatch(EProp::Window));
    // The sign over the doorway, its face to the front.
    if (tunnel || garage)
        block.Box(P{-16, 32.7f, -30.6f}, P{16, 37.5f, -30}, PropSwatch(tunnel ? EProp::SignTunnel : EProp::SignGarage));
    else
        block.Box(P{-11, 32.7f, -30.6f}, P{11, 37.5f, -30}, PropSwatch(depot ? EProp::SignDepot : EProp::SignHall));
    // The dark inside behind the door (seen when it opens), facing -z.
    block.Quad(P{20, 0, -20.05f}, P{-20, 0, -20.05f}, P{-20, 32, -20.05f}, P{20, 32, -20.05f},
               PropSwatch(EProp::Opening));
    // A hazard sill before the doorway.
    block.Box(P{-20, 0, -31}, P{20, 0.3f, -30}, PropSwatch(EProp::Hazard));

    std::vector<SKitPart> parts;
    parts.push_back(PropPart(depot ? "DEPOT" : (tunnel ? "TUNNEL" : (garage ? "GARAGE" : "HALL")), block));
    SKitPart door = PropPart("DOOR", DoorLeaves(0.0f));
    door.animation = "OPEN";
    door.key = DoorLeaves(20.0f).Mesh();
    parts.push_back(std::move(door));
    AddMarkers(parts, {
                          {"OPEN", {0, 5, -110}, {60, 70, 160}},
                          {"INTO", {0, 5, -30}, {36, 54, 12}},
                          {"EXIT_01", {0, 3, -70}, {1, 4, -69}},
                          {"SIGN", {0, 52, 0}, {1, 53, 1}},
                      });
    return WriteBuildingModel(path, parts);
}

// The capsule station: a 40 x 40 platform 8 high under a roof on four
// posts, with rail stubs out to its two track ends 30 out on either side:
// "INTO", where the capsules leaving it start, and "INTO1", where those
// coming to it end.
bool WriteStation(const std::string& path)
{
    CMeshKit station;
    station.Box(P{-20, 0, -20}, P{20, 8, 20}, PropSwatch(EProp::Concrete));
    for (const float x : {16.0f, -16.0f})
        for (const float z : {16.0f, -16.0f})
            station.Column(P{x, 8, z}, 0.8f, 0.7f, 10.0f, 8, PropSwatch(EProp::LampPost),
                           PropSwatch(EProp::LampPost));
    station.Box(P{-19, 18, -19}, P{19, 19.5f, 19}, PropSwatch(EProp::Roof));
    station.Box(P{20, 5, -1.5f}, P{33, 6, 1.5f}, PropSwatch(EProp::GunMetal));
    station.Box(P{-33, 5, -1.5f}, P{-20, 6, 1.5f}, PropSwatch(EProp::GunMetal));
    std::vector<SKitPart> parts;
    parts.push_back(PropPart("STATION", station));
    AddMarkers(parts, {
                          {"INTO", {30, 4, 0}, {32, 6, 6}},
                          {"INTO1", {-30, 4, 0}, {32, 6, 6}},
                      });
    return WriteBuildingModel(path, parts);
}
} // namespace

bool WriteSampleBuildings(const std::string& dir)
{
    const std::pair<const char*, int> files[] = {
        {"hall.mdl", 0}, {"depot.mdl", 1}, {"tunnel.mdl", 2}, {"garage.mdl", 3}, {"station.mdl", 4}};
    for (const auto& [file, which] : files)
    {
        const std::string path = dir + "\\" + file;
        const bool ok = which == 4 ? WriteStation(path) : WriteTradingBuilding(path, ELook(which));
        if (!ok)
        {
            std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

// The sample location's map: 33 x 33 cells (2113 x 2113 heights, 21,120
// units a side) of rolling hills round a valley of 4 x 4 cells in its
// middle, where the settlement lies: seeded hills cut where the roads run,
// a lake in a hollow (one water record), and an environment section with a
// day, a night and a rain record. The hills round the valley are one cell
// of land repeated, in a few shapes that meet edge to edge, so that the
// map file keeps one block of each (the writer shares equal blocks).
// Written with the engine's map writer; the location tests and the
// benchmarks build the same map.
//
// The location's edge burns a glider (the game's border zone): on a map of
// 2,049 squares a side or more its last 48 squares, 480 units, the burn
// rising with the depth. The valley lies some 9,000 units from it on every
// side, half a minute and more of flight at the start glider's full speed.
#pragma once

#include "foundation/Vector.h"
#include "location/MapWriter.h"
#include "world/LocObjectRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The map of the location file "sample.loc", beside its objects file
// "sample.loo".
inline constexpr const char* kSampleLocationMap = "Data\\Locs\\sample.lop";

// The map's size in terrain squares (cells of 64), and the valley's first
// cell on both axes: moving the settlement is this one number.
inline constexpr int kSampleMapQuads = 33 * 64;
inline constexpr int kSampleValleyCell = 14;
inline constexpr int kSampleValleyCells = 4;
inline constexpr float kSampleValleySide = 640.0f * kSampleValleyCells;

// The settlement was laid out on the valley's own sheet, x to the east and
// y to the north from its south-west corner. The map's y runs to the south
// (its big map and radar put north at the top, -y), so a sheet point lies
// on the map turned over: SampleSpot gives the map's point of a sheet
// point, SampleHeading the map's heading (an object frame's turn about the
// up axis) of a sheet heading.
constexpr CVector SampleSpot(float east, float north, float z = 0.0f)
{
    return CVector{640.0f * kSampleValleyCell + east, 640.0f * kSampleValleyCell + kSampleValleySide - north,
                   z};
}
constexpr float SampleHeading(float sheetHeading)
{
    return 3.14159265f - sheetHeading;
}
// A sheet point on the valley's own map (MakeSampleValley).
constexpr CVector ValleySpot(float east, float north, float z = 0.0f)
{
    return CVector{east, kSampleValleySide - north, z};
}
// A direction or a step given on the sheet (east, north, up), on the map.
constexpr CVector SampleOffset(float east, float north, float up = 0.0f)
{
    return CVector{east, -north, up};
}

// The places a new player looks for, on the map. The buildings' doors face
// south (+y). The start point lies south-west of the hall, beyond the
// roads' western column, its glider facing the hall's door to the
// north-east, 355 units away. In front of the door, where it lay before,
// the gliders leaving the hall, the guards about their corner and the
// clans' fights flew through it, and one knocked a new glider at rest away
// within half a minute. Out here, behind the boundary posts' field (which
// has a gap where the way to the door crosses it, SampleWorld.cpp), none
// came within 68 units in eight new games of half a minute.
inline constexpr float kSampleStartX = 900.0f, kSampleStartY = 1150.0f;
inline constexpr CVector kSampleStartSpot = SampleSpot(kSampleStartX, kSampleStartY);
inline constexpr CVector kSampleHallSpot = SampleSpot(1130.0f, 1450.0f);
// The middle of the hall's doorway (its entry zone), which the start's
// glider faces.
inline constexpr float kSampleHallDoorX = 1130.0f, kSampleHallDoorY = 1420.0f;
// The depot, out east beyond the road grid's far corner, whose road node
// still bears its name. The map at its first zoom draws a building's mark
// a pixel per 10 units, 60 pixels wide, with its name 20 pixels left of the
// middle: a depot 600 units from the hall put its name over the hall's
// frame and against the hall's name ("Торговый залСклад"); at 800 the two
// stand a space apart.
inline constexpr float kSampleDepotX = 1930.0f, kSampleDepotY = 1450.0f;
inline constexpr CVector kSampleDepotSpot = SampleSpot(kSampleDepotX, kSampleDepotY);
// The garage, south of the roads and out of the way of the start (its door
// to the south, as the hall's).
inline constexpr float kSampleGarageX = 1450.0f, kSampleGarageY = 850.0f;
inline constexpr CVector kSampleGarageSpot = SampleSpot(kSampleGarageX, kSampleGarageY);
// The tunnel building of the sample location ("TUNNEL_EAST"), south-east of
// the roads past the lake and the capsules' stations, on a levelled pad,
// with a road node of its own at its door, and its way to the second
// location "north" (SampleTravel.cpp). Its long name on the map reaches 80
// pixels west of its mark's middle: beside the depot it lay over the
// depot's frame, and it stands a row of marks south of it. The way from
// the hall's door passes south of the stations and their capsules' track.
inline constexpr float kSampleTunnelX = 2200.0f, kSampleTunnelY = 400.0f;
inline constexpr CVector kSampleTunnelSpot = SampleSpot(kSampleTunnelX, kSampleTunnelY);
// The second location "north" is the sample map turned east to west, the
// tunnel's side of its valley to the west. Its objects were laid out on its
// own sheet, x east and y north as the sample's; NorthSpot gives the map's
// point (headings as SampleHeading).
constexpr CVector NorthSpot(float east, float north, float z = 0.0f)
{
    return CVector{640.0f * (kSampleMapQuads / 64 - kSampleValleyCell - kSampleValleyCells) + east,
                   640.0f * kSampleValleyCell + kSampleValleySide - north, z};
}
inline constexpr float kNorthTunnelX = 1300.0f, kNorthTunnelY = 1300.0f;
inline constexpr CVector kNorthTunnelSpot = NorthSpot(kNorthTunnelX, kNorthTunnelY);

// The ring of boundary posts round the land a player roams, on the sample's
// map and on the north's alike: a square whose sides run kSampleRingInset
// units inside the map's edges, 800 units inside the line where the edge's
// burn begins, each side of kSampleRingSpans spans of 232 units, each post
// linked to the one before and the one after it, so that the ring is
// closed. Its fence turns a glider back, at any speed (SampleWorld.cpp).
inline constexpr float kSampleRingInset = 1280.0f;
inline constexpr int kSampleRingSpans = 80;
// The sides' lines: x or y = kSampleRingNear or kSampleRingFar.
inline constexpr float kSampleRingNear = kSampleRingInset;
inline constexpr float kSampleRingFar = 10.0f * float(kSampleMapQuads) - kSampleRingInset;
// How far a point lies inside the ring (negative outside it).
constexpr float InsideSampleRing(const CVector& p)
{
    const float a =
        p.x - kSampleRingNear < p.y - kSampleRingNear ? p.x - kSampleRingNear : p.y - kSampleRingNear;
    const float b = kSampleRingFar - p.x < kSampleRingFar - p.y ? kSampleRingFar - p.x : kSampleRingFar - p.y;
    return a < b ? a : b;
}
// The ring's posts on the map, standing on its ground, numbered from
// firstNumber on.
std::vector<SBoundaryEntry> SampleBoundaryRing(const SMapSource& map, std::int32_t firstNumber);
// The sample's ring numbers its posts after the field's five by the start.
inline constexpr std::int32_t kSampleRingFirstPost = 11;

// The land types of the map's vertices (GIDs; SampleTerrain.cpp writes
// their records): grass on the flats, shore round the lake, rock on the
// slopes, sand along the roads and on the squares before the buildings.
inline constexpr std::uint16_t kSampleLandGrass = 1, kSampleLandShore = 2, kSampleLandRock = 3,
                               kSampleLandSand = 4;

// The whole map. While a CSampleLocationHold lives (the sample tree's
// writers read the map several times), it is built once and shared;
// otherwise each call builds it afresh.
std::shared_ptr<const SMapSource> SampleLocationMap();
SMapSource MakeSampleLocation();
class CSampleLocationHold
{
public:
    CSampleLocationHold();
    ~CSampleLocationHold();
    CSampleLocationHold(const CSampleLocationHold&) = delete;
    CSampleLocationHold& operator=(const CSampleLocationHold&) = delete;

private:
    bool m_bHolds = false;
};
// The valley alone, its 4 x 4 cells cut out as a map of their own (257 x
// 257 heights, north at -y as on the whole map): the location tests and the
// benchmarks that draw the sample's land on a small map.
SMapSource MakeSampleValley();
// The map's height under a point (the nearest grid vertex); 0 off the map.
float SampleGround(const SMapSource& map, float x, float y);

// The sample's road graph on the valley's sheet: a 4 x 3 grid of nodes 200
// units apart (ids 101-112, row by row from the south-west), each linking
// to its east and north neighbour (the road loader adds the links back),
// and a side road from node 106 diagonally to node 111. The map cuts its
// hills along every link, so that the flat band drawn between two nodes
// lies over the ground.
struct SSampleRoadNode
{
    float x, y;
    std::int32_t id;
    std::vector<std::int32_t> links; // ids of the later nodes it links to
};
std::vector<SSampleRoadNode> SampleRoadGrid();
// How far under the ground the road nodes lie: the band the engine draws a
// unit above the line between two nodes stays under the road's surface all
// along it, also where two links' ramps meet at a crossing.
inline constexpr float kSampleRoadDepth = 5.0f;
// The whole 64 x 64-cell grid (4097 x 4097 heights) of one cell of the
// sample's hills repeated, every cell sharing that one block and no water:
// a large map that is small on disk, for the benchmarks.
SMapSource MakeTiledSampleLocation();
// root + "\" + kSampleLocationMap.
bool WriteSampleLocation(const std::string& root);
// The placement of a stone or a tree: its rows, the model's axes in the
// world (the matrix it is drawn and collides with), turned about the
// world's up axis, so that the model stands upright whatever its heading.
// An object frame's turn (RotateZ) turns the columns instead, which tips
// such a model over about the world's y by the heading (the pine by the
// hall lay at 57 degrees, its foot in the air).
CMatrix StandingPlacement(float x, float y, float z, float heading, float scale);

// The radar's picture of a map, one pixel per grid step ((width - 1) x
// (height - 1)), row 0 the map's first row: grass green, lighter with
// height, rock grey, sand and roads pale ochre, the shore damp sand, the
// water blue (SampleRadar.cpp).
std::vector<std::uint32_t> SampleRadarPicture(const SMapSource& map);

// The sample location's objects file, map and radar map copied byte for
// byte under another map name: "Data\Locs\<base>.mmo", ".mmp", ".mmm"
// (SampleNetMap.cpp; called once the three exist).
bool CopySampleLocationAs(const std::string& root, const char* base);

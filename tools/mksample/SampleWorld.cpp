// mksample's world objects: the type records of the stone, helper and
// boundary kinds in the resource database, and the sample location's
// objects file "Data\Locs\sample.loo" (the objects file of the location
// file "sample.loc"), written with the engine's own objects-file writers.
//
// The objects file holds four sections (stones, helper marks, the boundary
// posts: the field by the start and the ring round the land, a road graph
// of fourteen nodes), the scenery's and the units' sections, and the five
// blocks after them: block 1 holds two group descriptions (a road guard and
// a group on a set of roads), block 2 the goods trade and block 5 the
// equipment stock of the sample building "SAMPLE_HALL" (the goods trade also
// of the depot "SAMPLE_DEPOT"), block 3 the music, block 4 the location
// records of the two clans (the merchants own the hall; the depot is
// nobody's).

#include "foundation/DataBase.h"
#include "foundation/MemStream.h"
#include "platform/CodePage.h"
#include "tools/mksample/SampleLocation.h"
#include "platform/File.h"
#include "world/LightObject.h"
#include "world/LocMusic.h"
#include "world/LocObjectRecord.h"
#include "world/MechGroupList.h"
#include "world/ObjectFrame.h"
#include "world/ObjectTypes.h"
#include "world/RoadManager.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool WriteSampleWorld(const std::string& root);
// SampleUnits.cpp: the equipment stock of block 5.
void WriteSampleEquipmentStock(CMemStream& out);
// SampleUnits.cpp: the goods trade of block 2.
void WriteSampleGoodsTrade(CMemStream& out);

namespace
{

bool AddSceneryRecords(DataBase& db);
void WriteScenerySections(CMemStream& out);

std::string InRoot(const std::string& root, const char* path)
{
    const std::string base = root[0] == '/' ? root : plat::GetCurrentDirectory() + "/" + root;
    return base + "\\" + path;
}

struct SKindRow
{
    const char* name;
    const char* model;
    const char* field; // one kind-specific integer field, or null
    std::int32_t value;
};

bool AddKind(DataBase& db, const char* utf8Section, const std::vector<SKindRow>& rows)
{
    const std::string section = plat::Utf8ToCp1251(utf8Section);
    bool ok = db.SelectTable(section.c_str());
    for (const SKindRow& r : rows)
    {
        ok = ok && db.Append(r.name) && db.SetField("Model", r.model) && db.SetField("ModelAlpha", "") &&
             db.SetField("SOUND", "");
        if (r.field) ok = ok && db.SetField(r.field, r.value);
        ok = ok && db.Post();
    }
    return ok;
}

bool AddKindRecords(const std::string& root)
{
    DataBase db;
    if (!db.OpenDatabase(InRoot(root, "Data\\DB.dat").c_str(), false, false)) return false;
    const bool ok =
        AddKind(db, "Камни",
                {{"STONE_BOX", "MOD_CRATE", "Fly", 0},
                 {"STONE_BIG", "MOD_BOULDER", "NOMAPCOLOR", 1},
                 {"STONE_FLY", "MOD_CRYSTAL", "Fly", 1}}) &&
        AddKind(db, "Хелперы", {{"SPAWN", "", "TYPE", 1}, {"GATE", "", "TYPE", 2}, {"START", "", "TYPE", 9}}) &&
        AddKind(db, "Boundary", {{"POST", "MOD_POST", nullptr, 0}}) &&
        AddKind(db, "Дороги", {{"MAIN", "", nullptr, 0}, {"SIDE", "", nullptr, 0}, {"BASE", "", nullptr, 0}}) &&
        AddSceneryRecords(db);
    return db.CloseDatabase() && ok;
}

// A helper's placement given on the valley's sheet (x east, y north;
// SampleSpot), turned by the heading as an object frame turns (RotateZ):
// the frame's axes, which the matrix keeps in its columns, turn about the
// world's up axis; a start point is read so (the glider faces away from its
// forward column). A model so placed would be tipped over about the world's
// y (upside down at half a turn): models take Standing.
CMatrix Placement(float x, float y, float z, float heading, float scale);
// A model (a building, a unit, a stone, a tree, a lamp) given on the
// valley's sheet, upright and turned about the world's up axis
// (StandingPlacement): a building's door, on its model's -z side, faces
// the sheet's south at heading 0.
CMatrix Standing(float x, float y, float z, float heading, float scale)
{
    const CVector at = SampleSpot(x, y);
    return StandingPlacement(at.x, at.y, z, SampleHeading(heading), scale);
}
// The map's height under a point of the valley's sheet.
float Ground(float x, float y)
{
    const CVector at = SampleSpot(x, y);
    return SampleGround(*SampleLocationMap(), at.x, at.y);
}

// GCC 12 warns in its own std::vector code that the empty field lists of
// the record tables below "may be used uninitialized" (a known false
// positive of its optimiser on nested brace-initialised vectors).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The armed posts and the anomaly of the sample location: a tower with a
// warning and a fighting laser, a ground turret with a blaster turning 60
// degrees either way, and a burning anomaly of level 1. The kinds give their
// angles in radians.
template <class Add>
bool AddUnitKindRecords(Add& add)
{
    return add("Tower", true,
               {{"TOWER_SAMPLE",
                 "",
                 {{"ANGLE_UP", 1.0471976f}, {"ANGLE_DOWN", -0.3490659f}},
                 {{"FLIGHT", 0}},
                 {{"HULL_MODEL", "MOD_TOWER"},
                  {"GUN_MODEL", "MOD_TOWER_GUN"},
                  {"HARMLESS_GUN", "GUN_LASER"},
                  {"FIGHTING_GUN", "GUN_LASER"},
                  {"PUNITIVE_GUN", "GUN_BLASTER"}}}}) &&
           add("TANKS", true,
               {{"TANK_SAMPLE",
                 "",
                 {{"ROTATE_ANGLE", 1.0471976f}, {"ANGLE_UP", 0.7853982f}, {"ANGLE_DOWN", -0.1745329f}},
                 {},
                 {{"HULL_MODEL", "MOD_TURRET"}, {"GUN_MODEL", "MOD_TURRET_GUN"}, {"FIGHTING_GUN", "GUN_BLASTER"}}}}) &&
           add("Anomal", true,
               {{"ANOMALY_SAMPLE", "MOD_CRYSTAL", {{"FORCE", 0.5f}}, {{"TYPE", 1}}, {{"SOUND", "SND_WHOOSH"}}}});
}

// The scenery kinds of the sample location: trees, a street lamp, a sound
// zone, a map cover, pick-up things and a building type (records with their
// kind's keys).
bool AddSceneryRecords(DataBase& db)
{
    struct SRow
    {
        const char* name;
        const char* model;
        std::vector<std::pair<const char*, float>> floats;
        std::vector<std::pair<const char*, std::int32_t>> ints;
        std::vector<std::pair<const char*, const char*>> texts;
    };
    auto add = [&db](const char* utf8Section, bool header, const std::vector<SRow>& rows) {
        bool ok = db.SelectTable(plat::Utf8ToCp1251(utf8Section).c_str());
        for (const SRow& r : rows)
        {
            ok = ok && db.Append(r.name) && db.SetField("Model", r.model);
            if (header) ok = ok && db.SetField("ModelAlpha", "") && db.SetField("SOUND", "");
            for (const auto& [field, value] : r.floats)
                ok = ok && db.SetField(field, value);
            for (const auto& [field, value] : r.ints)
                ok = ok && db.SetField(field, value);
            for (const auto& [field, value] : r.texts)
                ok = ok && db.SetField(field, value);
            ok = ok && db.Post();
        }
        return ok;
    };
    return add("Деревья", true,
               {{"TREE_PINE", "MOD_TREE_PINE", {{"Flexibility", 1.5f}}, {{"NOSOLID", 0}}, {}},
                {"TREE_BUSH", "MOD_TREE_BUSH", {{"Flexibility", 3.0f}}, {{"NOSOLID", 1}}, {}}}) &&
           add("Фонари", true,
               {{"LAMP_STREET",
                 "MOD_LAMP",
                 {{"LIMIT", 0.0f}, {"RADIUS", 150.0f}, {"SCALE", 1.0f}},
                 {{"COLOR", 0xFFD080}},
                 {{"FLARE", "TEX_LAMP_SPOT"}, {"GLOW", "TEX_LAMP_SPOT"}, {"SHADOW", "TEX_LAMP_SPOT"}}}}) &&
           add("SoundZone", true,
               {{"ZONE_WIND", "", {{"PERIOD", 0.0f}, {"LENGTH", 0.0f}}, {{"LOOP", 1}, {"RANDOM", 0}}, {}}}) &&
           add("Покрытие", false,
               {{"COVER_SPOT", "TEX_LAMP_SPOT", {{"PERIOD", 2.0f}}, {{"TYPE", 1}}, {}}}) &&
           add("THINGS", true,
               {{"CONT_SMALL", "MOD_CRATE", {}, {{"TYPE", 1}}, {{"FLARE", "TEX_LAMP_SPOT"}}},
                {"CONT_MONEY", "MOD_CRATE", {}, {{"TYPE", 515}}, {}},
                {"CONT_WRECK", "", {}, {{"TYPE", 769}}, {}},
                // The kinds the game makes by name: a destroyed glider's
                // hold, money, pilot and hull pieces, the scattered
                // pick-ups of a mission, a script's find.
                {"TT_CONTAINER", "MOD_CRATE", {}, {{"TYPE", 1}}, {{"FLARE", "TEX_LAMP_SPOT"}}},
                {"TT_MONEY", "MOD_CRATE", {}, {{"TYPE", 515}}, {{"FLARE", "TEX_LAMP_SPOT"}}},
                {"TT_MECHANOID", "MOD_PILOT_CAPSULE", {}, {{"TYPE", 257}}, {}},
                {"TT_RAW_FRAGMENT", "MOD_CRASH_BIG_01", {}, {{"TYPE", 1}}, {}},
                {"TT_CONTAINER_WHITE", "MOD_CONT_001", {}, {{"TYPE", 1}}, {{"FLARE", "TEX_LAMP_SPOT"}}},
                {"TT_FUNGUS", "MOD_TREE_BUSH", {}, {{"TYPE", 1}}, {}}}) &&
           add("Здания", true,
               {{"HALL_SAMPLE", "MOD_HALL", {}, {{"Cluster", 1}, {"TYPE", 1}}, {}},
                 {"DEPOT_SAMPLE", "MOD_DEPOT", {}, {{"Cluster", 1}, {"TYPE", 1}}, {}},
                 {"STATION", "MOD_STATION", {}, {{"TYPE", 13}, {"SUBTYPE", 2}}, {}},
                 // The in-game menu offers consoles by building type: a
                 // trading post (quest, trade, map, journal), a garage (no
                 // cluster or clan) and a tunnel building (the depot's shape
                 // with its own walls and sign: a glider flies in through
                 // its door).
                 {"TRADE_POST", "MOD_HALL", {}, {{"TYPE", 5}}, {}},
                 {"GARAGE_SAMPLE", "MOD_GARAGE", {}, {{"TYPE", 11}}, {}},
                 {"TUNNEL_SAMPLE", "MOD_TUNNEL", {}, {{"NORADIATE", 1}, {"TYPE", 3}}, {}}}) &&
           AddUnitKindRecords(add);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Trees around the stones and a lamp beside them, standing on the ground,
// and a placed light on the square.
void WriteScenerySections(CMemStream& out)
{
    const auto ground = Ground;
    WriteObjectSection(
        out, OBJ_TREE,
        {MakeLocObjectRecord(Standing(1180, 1360, ground(1180, 1360), 0.0f, 12.0f), "TREE_PINE", ""),
         // Big enough to stop a glider, and to be rammed down.
         MakeLocObjectRecord(Standing(1230, 1400, ground(1230, 1400), 1.0f, 22.0f), "TREE_PINE", "big_pine"),
         MakeLocObjectRecord(Standing(1350, 1330, ground(1350, 1330), 2.0f, 8.0f), "TREE_BUSH", "")});
    WriteObjectSection(out, OBJ_LAMP, {MakeLocObjectRecord(Standing(1290, 1340, ground(1290, 1340), 0.0f, 4.0f), "LAMP_STREET",
                                                           "square_lamp")});
    // A placed light south-west of the lamp, out of its reach: a cyan glow,
    // its name the light's parameter block, that swells and fades every 3 s.
    // A placed light shines by day as by night, added to the daylight: at a
    // quarter of its colour (a tenth for the light it spreads round), with
    // the default fall-off, it tints the grass under it faintly by day and
    // shows as a soft glow on it at night. At full strength it painted the
    // grass round it bright green at noon.
    CLightObject::SParams glow;
    glow.colour = 0x40C0FFu;
    glow.range = 60.0f;
    glow.ambient = 0.1f;
    glow.diffuse = 0.25f;
    glow.specular = 0.25f;
    glow.attenuation = 3.0f;
    glow.period = 3.0f;
    SLocObjectRecord light =
        MakeLocObjectRecord(Standing(1200, 1260, ground(1200, 1260) + 10.0f, 0.0f, 1.0f), "", "square_light");
    std::memcpy(light.typeName, &glow, sizeof glow);
    WriteObjectSection(out, OBJ_LIGHT, {light});
    // A glowing spot on the ground beside the lamp.
    WriteObjectSection(out, OBJ_MAPCOVER,
                       {MakeLocObjectRecord(Standing(1310, 1300, ground(1310, 1300), 0.5f, 2.0f), "COVER_SPOT", "")});
    // A crate to pick up on the square.
    WriteObjectSection(out, OBJ_THING,
                       {MakeLocObjectRecord(Standing(1270, 1360, ground(1270, 1360) + 1.0f, 0.0f, 1.0f),
                                            "CONT_SMALL", "sample_crate")});
    // The hall straight ahead of the start point, to its north, its door to
    // the south; the equipment stock sells in it. East of the roads, two
    // capsule stations 400 apart, the northern one turned round so that
    // each one's track ends face the other's: the capsules run both ways on
    // two tracks.
    WriteObjectSection(
        out, OBJ_BUILDING,
        {MakeLocObjectRecord(Standing(1130, 1450, ground(1130, 1450), 0.0f, 1.0f), "HALL_SAMPLE",
                             "SAMPLE_HALL"),
         // A second trading building, the depot, beyond the far corner of
         // the road grid: the merchants' caravan runs between the two.
         MakeLocObjectRecord(Standing(kSampleDepotX, kSampleDepotY, ground(kSampleDepotX, kSampleDepotY), 0.0f,
                                      1.0f),
                             "DEPOT_SAMPLE", "SAMPLE_DEPOT"),
         // The garage, south of the roads (SampleGarage.cpp).
         MakeLocObjectRecord(Standing(kSampleGarageX, kSampleGarageY, ground(kSampleGarageX, kSampleGarageY), 0.0f,
                                       1.0f),
                             "GARAGE_SAMPLE", "SAMPLE_GARAGE"),
         MakeLocObjectRecord(Standing(2000, 700, ground(2000, 700), 0.0f, 1.0f), "STATION", "STATION_SOUTH"),
         MakeLocObjectRecord(Standing(2000, 1100, ground(2000, 1100), 3.14159265f, 1.0f), "STATION",
                             "STATION_NORTH"),
         // The tunnel to the second location, out south-east (SampleTravel.cpp).
         MakeLocObjectRecord(Standing(kSampleTunnelX, kSampleTunnelY, ground(kSampleTunnelX, kSampleTunnelY), 0.0f,
                                       1.0f),
                             "TUNNEL_SAMPLE", "TUNNEL_EAST")});
}
constexpr std::uint32_t kScenerySections = 6;

// A tower, a ground turret and an anomaly out on the hills, away from the
// start and the player's first flight (the tower watches 500 units round it,
// the turret 1000); a second tower 350 units before the garage's door,
// whose watch reaches the garage (a shot at the garage turns it on the
// shooter) but not the roads, 600 units north.
void WriteUnitSections(CMemStream& out)
{
    const auto ground = Ground;
    WriteObjectSection(
        out, OBJ_TOWER,
        {MakeLocObjectRecord(Standing(600, 500, ground(600, 500), 0.0f, 1.0f), "TOWER_SAMPLE", "sample_tower"),
         MakeLocObjectRecord(Standing(kSampleGarageX, kSampleGarageY - 350.0f,
                                      ground(kSampleGarageX, kSampleGarageY - 350.0f), 0.0f, 1.0f),
                             "TOWER_SAMPLE", "garage_tower")});
    WriteObjectSection(out, OBJ_TANK,
                       {MakeLocObjectRecord(Standing(300, 300, ground(300, 300), 0.5f, 1.0f), "TANK_SAMPLE",
                                            "sample_turret")});
    WriteObjectSection(out, OBJ_ANOMALZONE,
                       {MakeLocObjectRecord(Standing(500, 1000, ground(500, 1000), 0.0f, 40.0f), "ANOMALY_SAMPLE",
                                            "sample_anomaly")});
}
constexpr std::uint32_t kUnitSections = 3;

CMatrix Placement(float x, float y, float z, float heading, float scale)
{
    CObjectFrame frame;
    frame.RotateZ(SampleHeading(heading));
    frame.m_Matrix.ScaleRotation(scale);
    frame.SetPosition(SampleSpot(x, y, z));
    return frame.m_Matrix;
}

// The road grid of the map (SampleRoadGrid): the gate node of type 2 at one
// corner, the diagonal side road of type 1, the hall's node at the corner
// beside it. The engine draws a plain band 10 units wide from node to node a
// node's radius (one unit) above them, the road graph as it is, untextured;
// the nodes lie kSampleRoadDepth under the ground, so that the band stays
// under the road's surface (the map lays each link on a ramp through them)
// and the sandy road itself is what shows.
std::vector<SRoadEntry> SampleRoads()
{
    std::vector<SRoadEntry> roads;
    for (const SSampleRoadNode& node : SampleRoadGrid())
    {
        const bool gate = node.id == 104;
        const bool side = node.id == 106;
        // The corner by the hall bears the hall's id: groups on the road
        // go in there.
        const bool hall = node.id == 109;
        const bool depot = node.id == 112;
        char name[32];
        if (gate || hall || depot)
            std::snprintf(name, sizeof name, "%s", gate ? "GATE:2" : (hall ? "SAMPLE_HALL" : "SAMPLE_DEPOT"));
        else
            std::snprintf(name, sizeof name, "ROAD%d", int(node.id - 100));
        roads.push_back(
            {MakeLocObjectRecord(Standing(node.x, node.y, Ground(node.x, node.y) - kSampleRoadDepth, 0, 1),
                                 gate ? "BASE" : (side ? "SIDE" : "MAIN"), name),
             node.id, node.links});
    }
    return roads;
}

std::vector<CMechGroupDesc> SampleGroups()
{
    std::vector<CMechGroupDesc> groups(2);
    std::strcpy(groups[0].m_szName, "GUARD1");
    std::strcpy(groups[0].m_szLabel, "Guard1");
    std::strcpy(groups[0].m_szOrgName, "ORG_SAMPLE");
    groups[0].m_nType = 0;
    groups[0].m_nGuardNode = 0;
    groups[0].m_nLevel = 2;
    // The patrol's configuration: the light scout of "MECH_LIGHT" races
    // off the roads.
    groups[0].m_nMemberCount = 2;
    std::strcpy(groups[0].m_szMembers[0], "MECH_PATROL");
    std::strcpy(groups[0].m_szMembers[1], "MECH_PATROL");
    std::strcpy(groups[1].m_szName, "PATROL1");
    std::strcpy(groups[1].m_szLabel, "Patrol1");
    std::strcpy(groups[1].m_szOrgName, "ORG_SAMPLE");
    groups[1].m_nType = 2;
    // Its zone: the grid's edge from the second node of the south road by
    // the corner to the hall, a line of nodes it walks to and fro; it sets
    // out from one of the first three, not from inside the hall.
    groups[1].m_RoadSet = {0, 1, 4, 8};
    groups[1].m_nLevel = 4;
    // Two gliders of the world fly these roads.
    groups[1].m_nMemberCount = 2;
    std::strcpy(groups[1].m_szMembers[0], "MECH_PATROL");
    std::strcpy(groups[1].m_szMembers[1], "MECH_PATROL");
    return groups;
}

// The two clans of the sample location: "ORG_SAMPLE" (the guards and the
// patrol, four mechs of level 3, no building), "ORG_MERCHANTS" (three of
// level 2; one garrisons the hall, which they own, two are free members).
void WriteSampleLocationData(CMemStream& out)
{
    std::vector<SOrgData> orgs(2);
    std::strcpy(orgs[0].name, "ORG_SAMPLE");
    orgs[0].mechCount = 4;
    orgs[0].baseLevel = 3.0f;
    orgs[0].values[0] = 0.2f; // transport share
    orgs[0].values[1] = 0.7f; // hunter share
    orgs[0].more[0] = orgs[0].more[1] = orgs[0].more[2] = 3; // largest group sizes
    std::strcpy(orgs[1].name, "ORG_MERCHANTS");
    orgs[1].mechCount = 3;
    orgs[1].baseLevel = 2.0f;
    orgs[1].values[0] = 0.6f;
    orgs[1].values[1] = 0.2f;
    orgs[1].more[0] = orgs[1].more[1] = orgs[1].more[2] = 2;
    // A configuration for a group of each kind (caravan, hunters, people):
    // a recruit of a kind without one would be fitted with no name.
    for (SOrgData& org : orgs)
    {
        std::strcpy(org.trade[0], "MECH_LIGHT");
        std::strcpy(org.attack[0], "MECH_LIGHT");
        std::strcpy(org.defaults[0], "MECH_LIGHT");
        org.tradeCount = org.attackCount = org.defaultCount = 1;
    }
    std::vector<SBuildingRecord> buildings(1);
    std::strcpy(buildings[0].name, "SAMPLE_HALL");
    std::strcpy(buildings[0].owner, "ORG_MERCHANTS");
    CWorld::WriteLocationData(out, orgs, buildings);
}

// The theme as location music; a chord now and then all day long.
SLocMusic SampleMusic()
{
    SLocMusic music;
    std::snprintf(music.m_szMusic, sizeof music.m_szMusic, "MUS_THEME");
    music.m_nZones = 1;
    SMusicZoneRecord& zone = music.m_Zones[0];
    std::snprintf(zone.sound, sizeof zone.sound, "SND_CHORD");
    zone.period = 20.0f;
    zone.length = 4.0f;
    zone.firstHour = 0;
    zone.endHour = 24;
    return music;
}

bool WriteObjectsFile(const std::string& path)
{
    CMemStream out;
    const std::uint32_t sections = 4 + kScenerySections + kUnitSections;
    out.Write(&sections, 4);
    WriteObjectSection(out, OBJ_STONE,
                       {MakeLocObjectRecord(Standing(1200, 1300, 20, 0.0f, 1.0f), "STONE_BOX", "FirstStone"),
                        MakeLocObjectRecord(Standing(1260, 1320, 22, 0.8f, 2.0f), "STONE_BIG", ""),
                        MakeLocObjectRecord(Standing(1330, 1250, 60, 1.6f, 1.0f), "STONE_FLY", "floater")});
    WriteObjectSection(
        out, OBJ_HELPER,
        {MakeLocObjectRecord(Placement(1280, 1280, 30, 0.0f, 1.0f), "SPAWN", "start"),
         MakeLocObjectRecord(Placement(1500, 1280, 30, 3.1f, 1.0f), "GATE", "gate_east"),
         // The game's start points: one named after the hall (a
         // game that starts in it), one at the tunnel's mouth.
         // The hall's start lies south-west of its door, off the
         // roads, the glider facing the door (the glider faces
         // away from the point's own heading): W alone flies
         // over the road in through the door.
         MakeLocObjectRecord(Placement(kSampleStartX, kSampleStartY, 30,
                                       3.14159265f + std::atan2(kSampleHallDoorX - kSampleStartX,
                                                                kSampleHallDoorY - kSampleStartY),
                                       1.0f),
                             "START", "SAMPLE_HALL"),
         MakeLocObjectRecord(Placement(1480, 1300, 30, 3.1f, 1.0f), "START", "TUNNEL_EAST"),
         // The depot's yard, where the second mission's sensor
         // waits (SampleMission2.cpp): a point of radius 200.
         MakeLocObjectRecord(Placement(kSampleDepotX, kSampleDepotY, Ground(kSampleDepotX, kSampleDepotY), 0.0f,
                                       1.0f),
                             "SPAWN", "DEPOT_YARD"),
         // The first mission's home base by the hall, which
         // SAMPLE_Q1.qst marks for the way back.
         MakeLocObjectRecord(Placement(1300, 1240, 30, 0.0f, 1.0f), "SPAWN", "SAMPLE_BASE_SOUTH")});
    // The posts' field runs west and north of the roads and keeps the
    // world's gliders off the new game's start, which lies outside it, with
    // a gap in the field where the way from the start to the hall's door
    // crosses it (at 1267 north). Without the gap the field turned the
    // glider flown at the door back along it; without the field the
    // gliders of the settlement flew out to look at the new pilot and
    // stopped 20 units short of it.
    std::vector<SBoundaryEntry> posts = {
        {MakeLocObjectRecord(Standing(1000, 1000, 0, 0, 1), "POST", ""), 1, {2}},
        {MakeLocObjectRecord(Standing(1000, 1150, 0, 0, 1), "POST", ""), 2, {1}},
        {MakeLocObjectRecord(Standing(1000, 1390, 0, 0, 1), "POST", ""), 3, {4}},
        {MakeLocObjectRecord(Standing(1000, 1600, 0, 0, 1), "POST", ""), 4, {3, 5}},
        {MakeLocObjectRecord(Standing(1600, 1600, 0, 0, 1), "POST", ""), 5, {4}}};
    // The ring round the land, out on the hills far from the settlement.
    const std::vector<SBoundaryEntry> ring = SampleBoundaryRing(*SampleLocationMap(), kSampleRingFirstPost);
    posts.insert(posts.end(), ring.begin(), ring.end());
    WriteBoundarySection(out, posts);
    // Beside the roads, nodes of their own at the tunnel's and the garage's
    // doors, where a group that leaves the building comes out (no road
    // leads there). They lie on the ground as the road nodes do: a group
    // takes a node as reached within 80 of it, and at a fixed height of 30
    // (the hills there stand at 130 and more) the gliders that came out
    // hovered over it for good.
    std::vector<SRoadEntry> roads = SampleRoads();
    const auto door = [&](float x, float y)
    { return Standing(x, y, Ground(x, y) - kSampleRoadDepth, 0, 1); };
    roads.push_back({MakeLocObjectRecord(door(kSampleTunnelX - 60.0f, kSampleTunnelY), "MAIN", "TUNNEL_EAST"), 113, {}});
    roads.push_back({MakeLocObjectRecord(door(kSampleGarageX, kSampleGarageY - 60.0f), "MAIN", "SAMPLE_GARAGE"), 114, {}});
    WriteRoadSection(out, roads);
    WriteScenerySections(out);
    WriteUnitSections(out);
    // Blocks 1 to 5 (groups, trade, music, world data, equipment trade).
    CMemStream groups;
    WriteMechGroupBlock(groups, SampleGroups(), true);
    out.Write(&groups.m_nPosition, 4);
    out.Write(groups.m_pData, groups.m_nPosition);
    for (int block = 1; block < 4; ++block)
    {
        if (block == 1)
        {
            // Block 2: the goods trade.
            CMemStream trade;
            WriteSampleGoodsTrade(trade);
            out.Write(&trade.m_nPosition, 4);
            out.Write(trade.m_pData, trade.m_nPosition);
            continue;
        }
        if (block == 2)
        {
            // Block 3: the location's music and one ambient zone.
            CMemStream music;
            SampleMusic().Save(music);
            out.Write(&music.m_nPosition, 4);
            out.Write(music.m_pData, music.m_nPosition);
            continue;
        }
        // Block 4: the organisations' location records and the buildings.
        CMemStream world;
        WriteSampleLocationData(world);
        out.Write(&world.m_nPosition, 4);
        out.Write(world.m_pData, world.m_nPosition);
    }
    // Block 5: the equipment stock.
    CMemStream stock;
    WriteSampleEquipmentStock(stock);
    out.Write(&stock.m_nPosition, 4);
    out.Write(stock.m_pData, stock.m_nPosition);

    std::FILE* file = plat::FOpen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(out.m_pData, out.m_nPosition, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

} // namespace

CMatrix StandingPlacement(float x, float y, float z, float heading, float scale)
{
    const float c = std::cos(heading), s = std::sin(heading);
    CMatrix turn(1.0f);
    turn.m[0][0] = c;
    turn.m[0][1] = s;
    turn.m[1][0] = -s;
    turn.m[1][1] = c;
    CMatrix m;
    const CMatrix upright = MakeDefaultObjectMatrix();
    MatrixMultiply(&m, &upright, &turn);
    m.ScaleRotation(scale);
    m.SetTranslation(CVector{x, y, z});
    return m;
}

// The ring's posts, counted round the square from its north-west corner
// (kSampleRingNear, kSampleRingNear) east, then south, west and north.
// The posts stand on the map's ground (the nearest vertex) and are 20
// times the post model's size: 67 units tall, their fence a band about as
// tall, seen over the hills before a glider meets it (the ground between
// two posts rises at most 18 units over the line from foot to foot). A
// post's radius, its model's and half its longest link, is 185 at most:
// under the 200 of a large fence, which burns a glider.
std::vector<SBoundaryEntry> SampleBoundaryRing(const SMapSource& map, std::int32_t firstNumber)
{
    constexpr float kRingPostScale = 20.0f;
    constexpr int kPosts = 4 * kSampleRingSpans;
    constexpr float kSpan = (kSampleRingFar - kSampleRingNear) / float(kSampleRingSpans);
    std::vector<SBoundaryEntry> ring;
    ring.reserve(kPosts);
    for (int i = 0; i < kPosts; ++i)
    {
        const int side = i / kSampleRingSpans;
        const float along = kSpan * float(i % kSampleRingSpans);
        const float x = side == 0   ? kSampleRingNear + along
                        : side == 1 ? kSampleRingFar
                        : side == 2 ? kSampleRingFar - along
                                    : kSampleRingNear;
        const float y = side == 0   ? kSampleRingNear
                        : side == 1 ? kSampleRingNear + along
                        : side == 2 ? kSampleRingFar
                                    : kSampleRingFar - along;
        const std::int32_t number = firstNumber + i;
        const std::int32_t before = firstNumber + (i + kPosts - 1) % kPosts;
        const std::int32_t after = firstNumber + (i + 1) % kPosts;
        ring.push_back(
            {MakeLocObjectRecord(StandingPlacement(x, y, SampleGround(map, x, y), 0.0f, kRingPostScale),
                                 "POST", ""),
             number,
             {before, after}});
    }
    return ring;
}

// Called after the database and the models are written.
bool WriteSampleWorld(const std::string& root)
{
    if (!AddKindRecords(root))
    {
        std::fprintf(stderr, "mksample: cannot add the object kinds to Data\\DB.dat\n");
        return false;
    }
    const std::string path = InRoot(root, "Data\\Locs\\sample.loo");
    if (!WriteObjectsFile(path))
    {
        std::fprintf(stderr, "mksample: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Damaged saves loaded as the player loads them, by F9 in flight: the key
// checks the quick save whole before anything of the game in play changes
// (every record read, its sum and its reader's checks), saves the game in
// play aside and reads the header; the game preparation of a saved game
// reads the rest. A save loads whole (the same game as the undamaged save)
// or is refused with one line naming the file and the first bad record, a
// line on the message panel, and the game in play as it was (the one dump,
// DumpGameState); nothing in between. A record whose damage only the
// location it is read into can tell is refused there, and the game in play
// comes back from the copy saved aside.
#include "app/GameStateDump.h"
#include "app/MMApp.h"
#include "common/GameDriver.h"
#include "consoles/SaveLoadGC.h"
#include "menus/DialogButton.h"
#include "menus/MainMenuButton.h"
#include "menus/MainUI.h"
#include "menus/SimpleMessageBox.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"

#include "SampleAppTest.h"
#include "SaveRecords.h"

#include "foundation/ErrorLog.h"
#include "foundation/Random.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"
#include "world/MMEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using apptest::ReadRecords;
using apptest::Records;
using apptest::WriteRecords;

// The damages the table applies to one record.
enum class EDamage
{
    kNaNFirstFloat,  // 0x7FC00000 in bytes 0-3
    kNaNSecondFloat, // ... in bytes 4-7
    kZeroed,         // every byte 0
    kSecondWord,     // 0x7FFFFFFF in bytes 4-7
    kFirstWord,      // 0x7FFFFFFF in bytes 0-3
    kHalved,         // the second half cut off
    kWord,           // the case's value in the 4 bytes at its offset
};

void Damage(std::vector<std::uint8_t>& bytes, EDamage damage, std::uint32_t at, std::uint32_t value)
{
    const std::uint32_t nan = 0x7FC00000u, big = 0x7FFFFFFFu;
    switch (damage)
    {
    case EDamage::kNaNFirstFloat:
        std::memcpy(bytes.data(), &nan, 4);
        break;
    case EDamage::kNaNSecondFloat:
        std::memcpy(bytes.data() + 4, &nan, 4);
        break;
    case EDamage::kZeroed:
        std::fill(bytes.begin(), bytes.end(), 0);
        break;
    case EDamage::kSecondWord:
        std::memcpy(bytes.data() + 4, &big, 4);
        break;
    case EDamage::kFirstWord:
        std::memcpy(bytes.data(), &big, 4);
        break;
    case EDamage::kHalved:
        bytes.resize(bytes.size() / 2);
        break;
    case EDamage::kWord:
        ASSERT_LE(at + 4, bytes.size());
        std::memcpy(bytes.data() + at, &value, 4);
        break;
    }
}

struct SCase
{
    const char* record;
    EDamage damage;
    // Refused: the line names the save and the record and says why; else
    // the save loads without a line.
    bool refused;
    const char* why;
    // kWord only: where, and what goes there.
    std::uint32_t at = 0;
    std::uint32_t value = 0;
    // Refused only as it is read into its owner: the location it is read
    // into tells the damage.
    bool late = false;
};

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Where a record lies in an archive's bytes: its 48-byte header, then its
// length prefix, then size bytes of data.
struct SPlace
{
    std::string name;
    std::size_t header = 0;
    std::size_t size = 0;
    std::size_t Data() const { return header + 52; }
    std::size_t End() const { return Data() + size; }
};

std::vector<SPlace> Places(const Bytes& file)
{
    std::vector<SPlace> places;
    for (std::size_t at = 8; at + 52 <= file.size();)
    {
        SPlace place;
        place.name.assign(reinterpret_cast<const char*>(file.data() + at), strnlen(reinterpret_cast<const char*>(file.data() + at), 32));
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 36, 4);
        place.header = at;
        place.size = size - 4;
        places.push_back(place);
        at = place.End();
    }
    return places;
}

class DamagedSaves : public apptest::CRunningAppTest
{
protected:
    static constexpr std::uint32_t kLoadState = 97531;

    void SetUp() override
    {
        CRunningAppTest::SetUp();
        // The quick keys work in flight.
        g_MMEngine.m_bOutsideSave = 1;
    }
    std::string Path() { return Tree() / "SAVES/quicksave.sav"; }

    // F9 in flight, pressed as the player presses it, read by the frame's
    // input step. A load it began ends the cycle, and the main loop then
    // closes the game and prepares the saved one: true. False: the key
    // refused the save, the game goes on.
    bool QuickLoad()
    {
        // Each load deals the world's chances alike.
        g_Random.SetState(kLoadState);
        return CRunningAppTest::QuickLoad();
    }
    // The lines of the message panel with the text key.
    static int Told(const char* key)
    {
        int n = 0;
        if (!g_pMessager) return 0;
        const CMessageRing& ring = g_pMessager->m_Ring;
        for (int i = ring.m_nRead; i != ring.m_nWrite; i = (i + 1) % ring.m_nCapacity)
            if (std::strcmp(ring.m_Records[std::size_t(i)].id, key) == 0) ++n;
        return n;
    }
    // The one line that refuses the quick save, naming it and the record.
    static void ExpectRefusal(const std::string& log, const std::string& record)
    {
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("the save is refused"), std::string::npos) << log;
        EXPECT_NE(log.find("quicksave.sav': record " + record), std::string::npos) << log;
    }

};

// The quick save of the sample game, and every damage a file meets: cut off
// at each record's boundary, inside its header and inside its data, a block
// of its data zeroed, the record taken from another save of the same game.
// Only a damage to what a load does not take (the picture, the glider's own
// record, which the world's mech records stand in for) loads, and then to
// the same game with one line naming the record; every other row is refused
// before anything changes. A file cut inside a record's header cannot tell
// which record it lost, and is refused, unless every record a load reads
// came before it: then it lost the glider's own, which comes last.
TEST_F(DamagedSaves, ASaveLoadsWholeOrIsRefusedWithTheGameInPlayAsItWas)
{
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    const Bytes whole = ReadFile(Path());
    const std::vector<SPlace> places = Places(whole);
    ASSERT_GE(places.size(), 20u);
    ASSERT_EQ(places.back().End(), whole.size());
    // The same game a little later: every record of it is another's.
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(m_App.SaveGame("other.sav", "Other", "")) << Tree().ErrorLog();
    const Bytes other = ReadFile(Tree() / "SAVES/other.sav");
    const std::vector<SPlace> otherPlaces = Places(other);
    const auto otherPlace = [&](const std::string& name)
    {
        for (const SPlace& p : otherPlaces)
            if (p.name == name) return p;
        ADD_FAILURE() << "the other save has no " << name;
        return SPlace{};
    };

    // The undamaged save, loaded: the game every row that loads must give.
    ASSERT_TRUE(QuickLoad());
    const std::vector<std::string> loaded = DumpGameState();
    ASSERT_EQ(Tree().ErrorLog(), "");

    // What a damage kind does to the bytes of the record at place, and
    // whether the save then still loads.
    struct SDamage
    {
        const char* name;
        std::function<Bytes(const SPlace&)> apply;
        std::function<bool(const std::string& record)> loads;
        // The refusal names the damaged record itself.
        bool namesIt;
    };
    const auto notRead = [](const std::string& record) { return record == "SCREEN" || record == "MAINMECH"; };
    const SDamage damages[] = {
        {"cut off before it",
         [&](const SPlace& p) { return Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(p.header)); },
         [](const std::string& record) { return record == "MAINMECH"; }, false},
        {"cut off inside its header",
         [&](const SPlace& p) { return Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(p.header + 20)); },
         [](const std::string& record) { return record == "MAINMECH"; }, false},
        {"cut off inside its data",
         [&](const SPlace& p)
         { return Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(p.Data() + p.size / 2)); },
         [](const std::string& record) { return record == "MAINMECH"; }, true},
        {"16 bytes of its data zeroed (or set, where they are zeros)",
         [&](const SPlace& p)
         {
             Bytes bytes = whole;
             const std::size_t n = std::min<std::size_t>(16, p.size);
             const auto block = bytes.begin() + std::ptrdiff_t(p.Data() + (p.size - n) / 2);
             std::fill_n(block, n, 0);
             if (bytes == whole) std::fill_n(block, n, 0xFF);
             return bytes;
         },
         notRead, true},
        {"taken from another save",
         [&](const SPlace& p)
         {
             const SPlace from = otherPlace(p.name);
             Bytes bytes(whole.begin(), whole.begin() + std::ptrdiff_t(p.header));
             bytes.insert(bytes.end(), other.begin() + std::ptrdiff_t(from.header),
                          other.begin() + std::ptrdiff_t(from.End()));
             // The records after it, moved to their new offsets.
             for (std::size_t at = p.End(); at < whole.size();)
             {
                 const std::size_t next = at + 52 + std::size_t(whole[at + 36] | whole[at + 37] << 8 |
                                                                 whole[at + 38] << 16 | whole[at + 39] << 24) - 4;
                 const std::uint32_t offset = std::uint32_t(bytes.size() + 48);
                 bytes.insert(bytes.end(), whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(next));
                 std::memcpy(bytes.data() + offset - 8, &offset, 4);
                 at = next;
             }
             return bytes;
         },
         notRead, false},
    };

    int refused = 0, loads = 0;
    for (const SPlace& place : places)
        for (const SDamage& damage : damages)
        {
            if (place.size == 0 && std::strstr(damage.name, "data")) continue;
            SCOPED_TRACE(place.name + ": " + damage.name);
            // The row in debug.log; the error log then writes a refusal
            // equal to the last row's again.
            g_ErrorLog.LogDebug("damaged save: %s: %s", place.name.c_str(), damage.name);
            WriteFile(Path(), damage.apply(place));
            const std::vector<std::string> before = DumpGameState();
            const int told = Told(CMMApp::kTextNotLoaded);
            if (damage.loads(place.name))
            {
                ++loads;
                ASSERT_TRUE(QuickLoad()) << Tree().ErrorLog();
                EXPECT_EQ(FirstDifference(loaded, DumpGameState()), "");
                // The loaded game's message panel starts empty.
                EXPECT_EQ(Told(CMMApp::kTextNotLoaded), 0);
                // One line says what was lost: the picture, or the
                // glider's own record, which the load does not read.
                const std::string log = Tree().ErrorLog();
                EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
                EXPECT_NE(log.find("'" + place.name + "'"), std::string::npos) << log;
            }
            else
            {
                ++refused;
                // Refused by the key itself, before the game in play ends.
                EXPECT_FALSE(QuickLoad());
                ExpectRefusal(Tree().ErrorLog(), damage.namesIt ? "'" + place.name + "'" : "");
                EXPECT_EQ(FirstDifference(before, DumpGameState()), "");
                EXPECT_EQ(Told(CMMApp::kTextNotLoaded), told + 1);
            }
            EXPECT_FALSE(std::filesystem::exists(Tree() / (std::string("SAVES/") + CMMApp::kResumeSave)));
            std::filesystem::remove(Tree() / "error.log");
        }
    std::printf("damaged saves: %d refused, %d loaded whole\n", refused, loads);
    WriteFile(Path(), whole);
}

// Each kind of damage a run of the real game met, loaded by F9: refused
// with one line and the message on the panel whatever the damage (the file
// no archive at all, or its HEADER no header), or loaded with one line that
// names the record it lacks or cannot read and does not need (the glider's
// own, of another layout). The records changed inside get their sums
// again, as a tool that writes the records anew gives them: only each
// record's own reader finds the damage then.
TEST_F(DamagedSaves, EveryKindIsToldOnTheScreenOrNamedInALine)
{
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    const Bytes whole = ReadFile(Path());
    const Records records = ReadRecords(Path());
    const std::vector<SPlace> places = Places(whole);
    const auto at = [&](const char* name)
    {
        for (const SPlace& p : places)
            if (p.name == name) return p;
        ADD_FAILURE() << "the save has no " << name;
        return SPlace{};
    };
    const std::string scratch = Tree() / "SAVES/scratch.bin";
    const auto rewritten = [&](const char* name, const std::function<void(Bytes&)>& change)
    {
        Records changed = records;
        for (auto& [key, bytes] : changed)
            if (key == name) change(bytes);
        WriteRecords(scratch, changed, true);
        Bytes bytes = ReadFile(scratch);
        std::filesystem::remove(scratch);
        return bytes;
    };
    const auto word = [](std::uint32_t value, std::size_t offset)
    {
        return [value, offset](Bytes& bytes) { std::memcpy(bytes.data() + offset, &value, 4); };
    };
    Bytes noise(whole.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::uint8_t((i * 2654435761u) >> 13);
    Bytes magic = whole, version = whole, renamed = whole;
    magic[3] = 'B';
    const std::uint32_t newer = 258;
    std::memcpy(version.data() + 4, &newer, 4);
    std::memcpy(renamed.data() + at("RADAR").header, "RADAX", 5);

    struct SKind
    {
        const char* name;
        Bytes bytes;
        // What the line says; loads: the save is taken, the line names
        // what it lacks.
        const char* line;
        bool loads;
    };
    const SKind kinds[] = {
        {"an empty file", {}, "header truncated (the file has 0 bytes", false},
        {"seven bytes", Bytes(whole.begin(), whole.begin() + 7), "header truncated (the file has 7 bytes", false},
        {"all zeros", Bytes(whole.size(), 0), "bad magic", false},
        {"bytes at random", noise, "bad magic", false},
        {"the archive's magic", magic, "bad magic \"TVXB\"", false},
        {"the archive's version", version, "version 258 is newer than 257", false},
        {"the HEADER's magic", rewritten("HEADER", [](Bytes& b) { b[0] = 'X'; }), "its magic is not \"MM20\"",
         false},
        {"the HEADER's version", rewritten("HEADER", word(259, 4)), "version 259, not 258", false},
        {"MAINMECH emptied", rewritten("MAINMECH", [](Bytes& b) { b.clear(); }),
         "record 'MAINMECH': MAINMECH at byte 0: 4 bytes wanted, 0 left; the load does not read it", true},
        {"MAINMECH of a glider with a ninth part",
         rewritten("MAINMECH", [](Bytes& b) { b.insert(b.end(), 4, 0); }),
         "record 'MAINMECH': MAINMECH at byte 36: 4 bytes after the end of the record", true},
        {"a part's damage in MAINMECH not a number", rewritten("MAINMECH", word(0x7FC00000u, 8)),
         "record 'MAINMECH': MAINMECH at byte 12: part damage is not a number", true},
        {"RADAR renamed", renamed, "has no record 'RADAR'; it loads without it", true},
        {"cut off before MAINMECH", Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(at("MAINMECH").header)),
         "has no record 'MAINMECH'; it loads without it", true},
        {"cut 20 bytes into MAINMECH's record header",
         Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(at("MAINMECH").header + 20)),
         "record 'MAINMECH': 20 bytes are too short for a record header; the load does not read it", true},
    };
    for (const SKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        g_ErrorLog.LogDebug("damaged save kind: %s", kind.name);
        WriteFile(Path(), kind.bytes);
        const int told = Told(CMMApp::kTextNotLoaded);
        EXPECT_EQ(QuickLoad(), kind.loads);
        const std::string log = Tree().ErrorLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("quicksave.sav"), std::string::npos) << log;
        EXPECT_NE(log.find(kind.line), std::string::npos) << log;
        // The message panel: the refusal said; a loaded game's panel new.
        EXPECT_EQ(Told(CMMApp::kTextNotLoaded), kind.loads ? 0 : told + 1);
        std::filesystem::remove(Tree() / "error.log");
    }
    WriteFile(Path(), whole);
}

// A quick save of the sample from before its location grew: its radar's
// record is sized for the smaller map. The save loads as one without a
// radar record would: the rest of the game as the whole save gives it, the
// radar as entering the location leaves it (nothing explored, nothing
// marked, no target), and one line that names the file and the record and
// says why. A radar's record of a version the game does not know still
// refuses the save, and the game in play comes back.
TEST_F(DamagedSaves, ARadarOfASmallerMapLoadsUnexplored)
{
    ASSERT_NE(g_pRadar, nullptr);
    const auto width = std::size_t(g_pRadar->m_nMapWidth), height = std::size_t(g_pRadar->m_nMapHeight);
    ASSERT_GT(width, 8u);
    ASSERT_GT(height, 8u);
    g_pRadar->m_BuildingMarks.AddUnique("SAMPLE_HALL");
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    ASSERT_TRUE(QuickLoad());
    const auto withoutRadar = [](std::vector<std::string> dump)
    {
        std::erase_if(dump, [](const std::string& line) { return line.rfind("RADAR", 0) == 0; });
        return dump;
    };
    const std::vector<std::string> loaded = withoutRadar(DumpGameState());
    ASSERT_EQ(Tree().ErrorLog(), "");

    // The smaller map's record: a row and a column of location cells fewer
    // (8 explored cells each), the rest as the radar writes it.
    const Records whole = ReadRecords(Path());
    Records records = whole;
    std::vector<std::uint8_t>* radar = nullptr;
    for (auto& [name, bytes] : records)
        if (name == "RADAR") radar = &bytes;
    ASSERT_NE(radar, nullptr);
    ASSERT_GT(radar->size(), 4 + width * height);
    const auto map = radar->begin() + 4;
    ASSERT_TRUE(std::any_of(map, map + std::ptrdiff_t(width * height), [](std::uint8_t b) { return b != 0; }))
        << "the save explored nothing: its loss would not show";
    radar->erase(map + std::ptrdiff_t((width - 8) * (height - 8)), map + std::ptrdiff_t(width * height));
    WriteRecords(Path(), records, true);
    ASSERT_TRUE(QuickLoad()) << Tree().ErrorLog();
    EXPECT_EQ(FirstDifference(loaded, withoutRadar(DumpGameState())), "");
    EXPECT_EQ(g_pRadar->m_Explored.size(), width * height);
    EXPECT_TRUE(std::all_of(g_pRadar->m_Explored.begin(), g_pRadar->m_Explored.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(g_pRadar->m_BuildingMarks.GetCount(), 0);
    EXPECT_EQ(g_pRadar->m_bTargetSet, 0);
    std::string log = Tree().ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("quicksave.sav': record 'RADAR': written for a map of another size"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("; it loads without it"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");

    // Of a version unknown, sized for either map: refused. Each row's
    // version is its own: the log does not write a line equal to the one
    // before it again, and the two refusals would otherwise say the same.
    const struct
    {
        bool smaller;
        std::uint32_t version;
    } unknown[] = {{true, CRadar::kVersion + 2}, {false, CRadar::kVersion + 1}};
    for (const auto& row : unknown)
    {
        SCOPED_TRACE(row.smaller ? "the smaller map's" : "this map's");
        Records changed = row.smaller ? records : whole;
        for (auto& [name, bytes] : changed)
            if (name == "RADAR") std::memcpy(bytes.data(), &row.version, 4);
        WriteRecords(Path(), changed, true);
        const std::vector<std::string> before = DumpGameState();
        EXPECT_TRUE(QuickLoad());
        log = Tree().ErrorLog();
        ExpectRefusal(log, "'RADAR'");
        EXPECT_NE(log.find("version " + std::to_string(row.version) + ","), std::string::npos) << log;
        EXPECT_EQ(FirstDifference(before, DumpGameState()), "");
        std::filesystem::remove(Tree() / "error.log");
    }
}

// A save written without sums (an older one, or one put together by hand):
// each record's own reader finds the damage. A record whose damage only the
// location tells is refused as it is read, and the game in play comes back
// from the copy saved aside.
class UnsummedSaves : public DamagedSaves
{
};

TEST_F(UnsummedSaves, EachRecordsReaderRefusesItsDamage)
{
    ASSERT_TRUE(m_App.SaveGame("quicksave.sav", "Quick", "")) << Tree().ErrorLog();
    const std::string path = Tree() / "SAVES/quicksave.sav";
    const Records whole = ReadRecords(path);

    const SCase cases[] = {
        {"ENV", EDamage::kNaNFirstFloat, true, "time of day at byte 0 is not a number"},
        {"ENV", EDamage::kNaNSecondFloat, true, "moon clock at byte 4 is not a number"},
        {"MMS_C_CONFIG", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"TRADE", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"TRADEEQP", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"SCRIPTS", EDamage::kZeroed, true, "bytes after the end of the record"},
        {"MECH", EDamage::kSecondWord, true, "version 255, at most 3"},
        {"GROUPS", EDamage::kSecondWord, true, "centre is not a number", 0, 0, true},
        // A group after the player's: the list's reader refuses, not the
        // group's reader with a line of its own.
        {"GROUPS", EDamage::kHalved, true, "GROUPS", 0, 0, true},
        {"ORGS", EDamage::kSecondWord, true, "version 2147483647, at most 4098", 0, 0, true},
        {"ORGREL", EDamage::kSecondWord, true, "standard relation is not a number", 0, 0, true},
        {"SCRIPTS", EDamage::kSecondWord, true, "SCRIPTS"},
        {"OBJECTS", EDamage::kFirstWord, true, "object count 2147483647 needs more bytes", 0, 0, true},
        {"CAPTION", EDamage::kFirstWord, true, "length 2147483647"},
        {"CAPTION", EDamage::kZeroed, true, "length 0, but"},
        {"PLAYER", EDamage::kFirstWord, true, "length 2147483647"},
        {"PLAYER", EDamage::kZeroed, true, "length 0, but"},
        // The radar's explored map: each byte is how much of a cell was
        // seen, 0 to 255; any value is one.
        {"RADAR", EDamage::kSecondWord, false, ""},
        // Words further in, each where a field of the first entry lies
        // (the player's mech, the first organisation, building, good or
        // weapon record).
        {"MECH", EDamage::kWord, true, "levels 3.40282e+38", 146, 0x7F7FFFFF},
        {"MECH", EDamage::kWord, true, ", 2147483647 and", 154, 0x7FFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "2147483647 mechs, at most 1000", 40, 0x7FFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "a group share is nan, not a fraction", 44, 0x7FC00000},
        {"ORGDATA", EDamage::kWord, true, "a largest group of 4294967295, at most 1000", 52, 0xFFFFFFFF},
        {"ORGDATA", EDamage::kWord, true, "base level inf, not 0 to 100", 64, 0x7F800000},
        {"GAMEDATA", EDamage::kWord, true, "a weapon's shots or damage is not a number", 108, 0x7FC00000},
        // Any gun type is one: a gun of a type the weapon table adds has
        // its record too.
        {"GAMEDATA", EDamage::kWord, false, "", 116, 7},
        {"TRADE", EDamage::kWord, true, "a good's stock, price or mass is not a number", 76, 0x7FC00000},
        {"TRADEEQP", EDamage::kWord, true, "of kind 2147483647, above 4", 40, 0x7FFFFFFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.record) + " damage " + std::to_string(int(c.damage)) + " at " + std::to_string(c.at));
        Records damaged = whole;
        // The first record of the name, the one a load reads ("TRADE" comes
        // twice).
        std::vector<std::uint8_t>* bytes = nullptr;
        for (auto& [name, data] : damaged)
            if (!bytes && name == c.record) bytes = &data;
        ASSERT_NE(bytes, nullptr) << "the save has no record " << c.record;
        ASSERT_GE(bytes->size(), 8u);
        Damage(*bytes, c.damage, c.at, c.value);
        WriteRecords(path, damaged);
        g_ErrorLog.LogDebug("damaged record: %s %d at %u", c.record, int(c.damage), c.at);

        const std::vector<std::string> before = DumpGameState();
        const int told = Told(CMMApp::kTextNotLoaded);
        const bool begun = QuickLoad();
        const std::string log = Tree().ErrorLog();
        if (c.refused)
        {
            // One line refuses the save, naming the file and the record,
            // with the reason: the record's reader writes none of its own.
            ExpectRefusal(log, "'" + std::string(c.record) + "'");
            EXPECT_NE(log.find(c.why), std::string::npos) << log;
            EXPECT_EQ(FirstDifference(before, DumpGameState()), "");
            // The game given back anew has its message panel anew.
            EXPECT_EQ(Told(CMMApp::kTextNotLoaded), c.late ? 1 : told + 1);
            // What the check can read without the location is refused by
            // the key, before the game in play ends.
            EXPECT_EQ(begun, c.late) << log;
        }
        else
        {
            EXPECT_TRUE(begun);
            EXPECT_EQ(log, "");
        }
        EXPECT_FALSE(std::filesystem::exists(Tree() / (std::string("SAVES/") + CMMApp::kResumeSave)));
        std::filesystem::remove(Tree() / "error.log");
    }
}

// A save chosen in the main menu that only the location it is read into
// can refuse: with no game in play to give back, the main menu comes again,
// and before it a box says the game was not loaded.
class MainMenuLoad : public apptest::CSteppedAppTest
{
protected:
    apptest::CSampleApp m_App;
    apptest::CMenuInput m_Menus{m_App, [this] { Tick(); }};
};

TEST_F(MainMenuLoad, ARefusedSaveIsToldBeforeTheMenuShowsAgain)
{
    ASSERT_TRUE(StartGame(m_App, "main menu load"));
    ASSERT_TRUE(m_App.SaveGame("1.sav", "Refused", "")) << Tree().ErrorLog();
    const std::string path = Tree() / "SAVES/1.sav";
    Records records = ReadRecords(path);
    for (auto& [name, bytes] : records)
        if (name == "GROUPS") Damage(bytes, EDamage::kSecondWord, 0, 0);
    WriteRecords(path, records);
    m_App.CloseGame();
    m_App.m_nGameMode = CMMApp::kModeMainMenu;
    m_App.m_nQuit = 0;

    // The screens as they come (one run's passes may go on counting into
    // the next's), and the pass each was first seen at.
    int menus = 0, boxes = 0;
    bool said = false;
    const IUI* seen = nullptr;
    int first = 0, panelPass = -1;
    m_Menus.Install();
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        const bool fresh = &screen != seen;
        if (fresh)
        {
            seen = &screen;
            first = pass;
        }
        const int at = pass - first;
        if (auto* box = dynamic_cast<CBoxUI*>(&screen))
        {
            if (fresh) ++boxes;
            const CHTMLObject* page = box->m_pBox->m_pText ? box->m_pBox->m_pText->GetDocument() : nullptr;
            said = said || (page && page->FindBlock(CMMApp::kTextNotLoaded) >= 0);
            if (at == 3) m_Menus.Press(uicode::kKeyEnter);
            if (at == 4) m_Menus.Release(uicode::kKeyEnter);
            return;
        }
        auto* menu = dynamic_cast<CMainUI*>(&screen);
        ASSERT_NE(menu, nullptr);
        if (fresh) ++menus;
        if (menus > 1 || at > 60)
        {
            // Shown again: the player closes the window.
            if (at == 2) std::raise(SIGTERM);
            return;
        }
        auto* panel = dynamic_cast<CSaveLoadGC*>(menu->GetSaveLoad());
        if (!panel)
        {
            m_Menus.ClickAt(menu->FindItem(CMainUI::kLoad)->m_Rect, at, 2);
            return;
        }
        if (panelPass < 0) panelPass = at;
        m_Menus.ClickAt(panel->m_pLoad->m_Rect, at - panelPass, 1);
    };
    m_App.Run();
    m_Menus.Remove();
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(said) << "the box does not say the game was not loaded";
    const std::string log = Tree().ErrorLog();
    EXPECT_NE(log.find("1.sav': record 'GROUPS'"), std::string::npos) << log;
    EXPECT_NE(log.find("was not loaded; back to the main menu"), std::string::npos) << log;
    std::filesystem::remove(Tree() / "error.log");
    m_App.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// A save killed while it wrote leaves its temporary file; the next start
// removes it with one line, and the saves beside it stay.
class LeftoverSave : public apptest::CSampleAppTest
{
};

TEST_F(LeftoverSave, GoesAtStartUpWithOneLine)
{
    Tree().WriteText("SAVES/quicksave.sav.tmp", "half a save");
    Tree().WriteText("SAVES/quicksave.sav", "a save");
    apptest::CSampleApp app;
    std::string commandLine;
    ASSERT_TRUE(app.Init(nullptr, nullptr, commandLine.data(), plat::SW_HIDE, 0, "leftover"))
        << Tree().ErrorLog();
    EXPECT_FALSE(std::filesystem::exists(Tree() / "SAVES/quicksave.sav.tmp"));
    EXPECT_TRUE(std::filesystem::exists(Tree() / "SAVES/quicksave.sav"));
    const std::string log = Tree().ErrorLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("quicksave.sav.tmp' is what an interrupted save left behind; it was removed"),
              std::string::npos)
        << log;
    app.Done();
}

} // namespace

// Keyed record archives written and read through the file manager.
#include "foundation/ErrorLog.h"
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "foundation/PakBuilder.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

CGuidKey Key(const char* name, std::int32_t id = CGuidKey::kUnresolved)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    key.id = id;
    return key;
}

// A memory stream holding text (CMemStream cannot be copied or moved).
struct SStream
{
    explicit SStream(const std::string& text)
    {
        stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    }
    CMemStream stream;
};

std::string Text(const CMemStream& stream, std::uint32_t length)
{
    return std::string(reinterpret_cast<const char*>(stream.m_pData), length);
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Archive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which would make a directory
        // below one that TearDown leaves behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::temp_directory_path() / ("tvx_arc_" + std::to_string(std::random_device{}()) + "_" + name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        g_ErrorLog.SetDirectory(m_dir.c_str());
        SetFileManager(new StdFileManager());
        m_path = (m_dir / "game.sav").string();
    }
    void TearDown() override
    {
        SetFileManager(nullptr);
        g_ErrorLog.SetDirectory(plat::GetCurrentDirectory().c_str());
        fs::remove_all(m_dir);
    }

    // HEADER "first", EMPTY (0 bytes), PLAYER built piecewise (id 5),
    // HEADER again "second".
    void WriteSample()
    {
        FileArchive archive;
        ASSERT_TRUE(archive.Create(m_path.c_str()));
        ASSERT_TRUE(archive.WriteRecord(Key("HEADER"), SStream("first").stream));
        ASSERT_TRUE(archive.WriteRecord(Key("EMPTY"), CMemStream()));
        ASSERT_TRUE(archive.BeginRecord(Key("PLAYER", 5)));
        archive.WriteBytes("pla", 3);
        archive.WriteBytes("yer", 3);
        ASSERT_TRUE(archive.EndRecord());
        ASSERT_TRUE(archive.WriteRecord(Key("HEADER"), SStream("second").stream));
        archive.Close();
    }

    std::string ErrorLog() const
    {
        std::ifstream in(m_dir / "error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(Archive, RecordsRoundTripByKey)
{
    WriteSample();
    FileArchive archive;
    ASSERT_TRUE(archive.Open(m_path.c_str()));
    ASSERT_EQ(archive.GetRecordCount(), 4u);
    EXPECT_EQ(archive.GetEntry(1).size, 4u);
    EXPECT_EQ(archive.GetEntry(0).offset, 8u + 48u);

    CMemStream out;
    ASSERT_TRUE(archive.ReadRecord(Key("HEADER"), out));
    EXPECT_EQ(out.m_nPosition, 0u);
    EXPECT_EQ(Text(out, 5), "first"); // the earliest of duplicates
    ASSERT_TRUE(archive.ReadRecord(Key("EMPTY"), out));

    ASSERT_TRUE(archive.BeginRecord(Key("PLAYER")));
    char text[7] = {};
    EXPECT_EQ(archive.ReadBytes(text, 6), 6u);
    EXPECT_STREQ(text, "player");
    EXPECT_TRUE(archive.EndRecord());

    EXPECT_FALSE(archive.HasRecord(Key("MISSING")));
    out.m_nPosition = 3;
    EXPECT_FALSE(archive.ReadRecord(Key("MISSING"), out));
    EXPECT_EQ(out.m_nPosition, 0u);
    archive.Close();
}

TEST_F(Archive, ResolvedKeysMatchByIdUnresolvedByName)
{
    WriteSample();
    FileArchive archive;
    ASSERT_TRUE(archive.Open(m_path.c_str()));
    EXPECT_TRUE(archive.HasRecord(Key("OTHER NAME", 5))); // PLAYER was written with id 5
    EXPECT_TRUE(archive.HasRecord(Key("PLAYER")));        // unresolved: by name
    EXPECT_FALSE(archive.HasRecord(Key("PLAYER", 6)));    // both resolved, ids differ
    archive.Close();
}

TEST_F(Archive, CreateStartsAnEmptyFileAndAHeaderAloneOpensEmpty)
{
    WriteSample();
    FileArchive archive;
    ASSERT_TRUE(archive.Create(m_path.c_str()));
    archive.Close();
    EXPECT_EQ(fs::file_size(m_path), 8u); // the old, longer file is gone
    ASSERT_TRUE(archive.Open(m_path.c_str()));
    EXPECT_EQ(archive.GetRecordCount(), 0u);
    archive.Close();
}

TEST_F(Archive, AnArchiveInsideAPackIsScannedToItsEnd)
{
    WriteSample();
    const std::string pack = (m_dir / "Data" / "saves.pak").string();
    fs::create_directories(m_dir / "Data");
    const char* names[] = {"Saves\\game.sav"};
    const char* paths[] = {m_path.c_str()};
    CPackBuilder builder;
    ASSERT_TRUE(builder.Build(pack.c_str(), names, paths, 1, 32, 0x05, 0.0f, nullptr, nullptr));
    auto* manager = new CPakFileManager();
    SetFileManager(manager);
    manager->SetDirectory((m_dir / "Data").c_str());

    FileArchive archive;
    ASSERT_TRUE(archive.Open("Saves\\game.sav"));
    EXPECT_EQ(archive.GetRecordCount(), 4u);
    CMemStream out;
    ASSERT_TRUE(archive.ReadRecord(Key("HEADER"), out));
    EXPECT_EQ(Text(out, 5), "first");
    archive.Close();
}

TEST_F(Archive, ReadingPastARecordGivesZerosAndAnErrorLine)
{
    WriteSample();
    FileArchive archive;
    ASSERT_TRUE(archive.Open(m_path.c_str()));
    ASSERT_TRUE(archive.BeginRecord(Key("PLAYER")));
    // Another record read meanwhile does not move the bound of this one.
    CMemStream other;
    ASSERT_TRUE(archive.ReadRecord(Key("HEADER"), other));
    char text[10];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(archive.ReadBytes(text, 10), 6u);
    EXPECT_EQ(std::string(text, 10), std::string("player") + std::string(4, '\0'));
    EXPECT_NE(ErrorLog().find("record 'PLAYER': read of 10 bytes at 0 passes the end of its 6 bytes"),
              std::string::npos)
        << ErrorLog();
    archive.Close();
}

// --- damaged archives ----------------------------------------------------------

struct SCorruptArchive
{
    const char* name;
    void (*damage)(Bytes& file);
    bool opens;
    std::uint32_t records; // listed after the scan
    const char* message;
    // What GetDamage names (the record) and whether the records after it
    // are lost.
    const char* record;
    bool lost;
};

// Test names show the case, not the bytes of the parameter.
void PrintTo(const SCorruptArchive& c, std::ostream* os)
{
    *os << c.name;
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// The sample: header 8; HEADER at 8 (48 + 4 + 5); EMPTY at 65; PLAYER at 117.
const SCorruptArchive kCorruptArchives[] = {
    {"truncatedHeader", [](Bytes& f) { f.resize(5); }, false, 0, "header truncated", "", true},
    {"badMagic", [](Bytes& f) { f[3] = 'B'; }, false, 0, "bad magic \"TVXB\"", "", true},
    {"newerVersion", [](Bytes& f) { PutU32(f, 4, 258); }, false, 0, "version 258 is newer", "", true},
    {"cutInsideData", [](Bytes& f) { f.resize(117 + 48 + 2); }, true, 3, "run past the end of the file",
     "'PLAYER'", true},
    {"cutInsideAHeader", [](Bytes& f) { f.resize(117 + 20); }, true, 2, "20 bytes are too short for a record header",
     "#2 (after 'EMPTY')", true},
    {"sizeBelowPrefix", [](Bytes& f) { PutU32(f, 65 + 36, 3); }, true, 1,
     "size smaller than its length prefix", "'EMPTY'", true},
    {"offsetMismatch", [](Bytes& f) { PutU32(f, 65 + 40, 7); }, true, 1, "offset field does not point",
     "'EMPTY'", true},
    {"nameNotTerminated", [](Bytes& f) { std::memset(f.data() + 117, 'N', 32); }, true, 2,
     "name not terminated", "#2 (after 'EMPTY')", true},
    {"hugeSize", [](Bytes& f) { PutU32(f, 8 + 36, 0xFFFFFFF0); }, true, 1, "run past the end of the file",
     "'HEADER'", true},
    {"zeroedHeader", [](Bytes& f) { std::memset(f.data() + 65, 0, 48); }, true, 1,
     "size smaller than its length prefix", "''", true},
    {"trailingBytes",
     [](Bytes& f) {
         f.insert(f.end(), {1, 2, 3});
     },
     true, 4, "too short for a record header", "#4 (after 'HEADER')", true},
};

class ArchiveCorrupt : public Archive, public ::testing::WithParamInterface<SCorruptArchive>
{
};

TEST_P(ArchiveCorrupt, RefusesWithOneErrorLine)
{
    WriteSample();
    Bytes bytes = ReadBytes(m_path);
    GetParam().damage(bytes);
    WriteBytes(m_path, bytes);
    FileArchive archive;
    EXPECT_EQ(archive.Open(m_path.c_str()), GetParam().opens);
    EXPECT_EQ(archive.GetRecordCount(), GetParam().records);
    // Whatever was listed past the damage cannot be read.
    CMemStream out;
    for (std::uint32_t i = 0; i < archive.GetRecordCount(); ++i)
    {
        const CGuidKey key = archive.GetEntry(i).key;
        std::uint32_t first = 0;
        while (!(archive.GetEntry(first).key == key))
            ++first;
        const SArchiveEntry& found = archive.GetEntry(first);
        const bool whole = std::uint64_t{found.offset} + found.size <= bytes.size();
        EXPECT_EQ(archive.ReadRecord(key, out), whole) << key.name;
    }
    archive.Close();
    EXPECT_NE(ErrorLog().find(GetParam().message), std::string::npos) << ErrorLog();
    EXPECT_NE(ErrorLog().find("game.sav"), std::string::npos);
    EXPECT_EQ(archive.GetDamage().record, GetParam().record);
    EXPECT_EQ(archive.GetDamage().lost, GetParam().lost);
    EXPECT_NE(archive.GetDamage().why.find(GetParam().message), std::string::npos) << archive.GetDamage().why;

    // Quiet, the same damage is found and nothing is written.
    fs::remove(m_dir / "error.log");
    FileArchive quiet;
    quiet.SetQuiet(true);
    EXPECT_EQ(quiet.Open(m_path.c_str()), GetParam().opens);
    for (std::uint32_t i = 0; i < quiet.GetRecordCount(); ++i)
        quiet.ReadRecordAt(i, out);
    quiet.Close();
    EXPECT_EQ(quiet.GetDamage().record, GetParam().record);
    EXPECT_EQ(ErrorLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveCorrupt, ::testing::ValuesIn(kCorruptArchives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Archive, ALengthPrefixThatDisagreesWithItsHeaderIsRefused)
{
    WriteSample();
    Bytes bytes = ReadBytes(m_path);
    PutU32(bytes, 8 + 48, 4); // HEADER's prefix says 4, its header 5
    WriteBytes(m_path, bytes);
    FileArchive archive;
    ASSERT_TRUE(archive.Open(m_path.c_str()));
    CMemStream out;
    EXPECT_FALSE(archive.ReadRecord(Key("HEADER"), out));
    EXPECT_TRUE(archive.ReadRecord(Key("EMPTY"), out));
    archive.Close();
    EXPECT_NE(ErrorLog().find("length prefix 4 differs from the header's 5"), std::string::npos)
        << ErrorLog();
    // The header's size still found the records after it: only this one
    // is lost.
    EXPECT_EQ(archive.GetRecordCount(), 4u);
    EXPECT_EQ(archive.GetDamage().record, "'HEADER'");
    EXPECT_FALSE(archive.GetDamage().lost);
}

// --- sums ----------------------------------------------------------------------

// A summed archive: HEADER "first", PLAYER "player", TAIL "end", each with
// its CRC; the bytes of the file, with the records' offsets.
struct SSummed
{
    Bytes bytes;
    std::size_t player = 0; // PLAYER's header
};

SSummed WriteSummed(const std::string& path, const char* first)
{
    FileArchive archive;
    archive.SetSummed(true);
    EXPECT_TRUE(archive.Create(path.c_str()));
    EXPECT_TRUE(archive.WriteRecord(Key("HEADER"), SStream(first).stream));
    EXPECT_TRUE(archive.WriteRecord(Key("PLAYER"), SStream("player").stream));
    EXPECT_TRUE(archive.WriteRecord(Key("TAIL"), SStream("end").stream));
    archive.Close();
    return {ReadBytes(path), 8 + 48 + 4 + std::strlen(first)};
}

TEST_F(Archive, SummedRecordsReadOnlyAsWrittenAndInTheirOwnArchive)
{
    const SSummed whole = WriteSummed(m_path, "first");
    // The sum of the first record is its CRC-32; the others are seeded.
    std::uint32_t sum = 0;
    std::memcpy(&sum, whole.bytes.data() + 8 + 44, 4);
    EXPECT_EQ(sum, FileArchive::Crc32(0, "first", 5));
    EXPECT_EQ(FileArchive::Crc32(0, "123456789", 9), 0xCBF43926u); // the CRC-32 check value
    const std::string other = (m_dir / "other.sav").string();
    const SSummed foreign = WriteSummed(other, "FIRST");

    struct SCase
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        // The records that read, in file order.
        std::vector<bool> read;
    };
    const SCase cases[] = {
        {"whole", [](Bytes&) {}, {true, true, true}},
        {"a byte of PLAYER's data", [&](Bytes& f) { f[whole.player + 48 + 4 + 2] ^= 0x20; }, {true, false, true}},
        {"PLAYER zeroed", [&](Bytes& f) { std::memset(f.data() + whole.player + 52, 0, 6); }, {true, false, true}},
        // Another archive's PLAYER, header and all: its sum is bound to
        // that archive's first record.
        {"PLAYER from another archive",
         [&](Bytes& f)
         {
             std::memcpy(f.data() + whole.player, foreign.bytes.data() + foreign.player, 48 + 4 + 6);
         },
         {true, false, true}},
        // A changed first record fails; the others are bound to its sum as
        // the entry holds it.
        {"a byte of HEADER's data", [](Bytes& f) { f[8 + 48 + 4] ^= 1; }, {false, true, true}},
        // A sum field zeroed: no longer the sum.
        {"PLAYER's sum zeroed", [&](Bytes& f) { PutU32(f, whole.player + 44, 0); }, {true, false, true}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = whole.bytes;
        c.damage(bytes);
        WriteBytes(m_path, bytes);
        FileArchive archive;
        archive.SetQuiet(true);
        ASSERT_TRUE(archive.Open(m_path.c_str()));
        EXPECT_TRUE(archive.GetDamage().empty());
        EXPECT_TRUE(archive.IsSummed());
        ASSERT_EQ(archive.GetRecordCount(), 3u);
        for (std::uint32_t i = 0; i < 3; ++i)
        {
            CMemStream out;
            EXPECT_EQ(archive.ReadRecordAt(i, out), c.read[i]) << archive.GetEntry(i).key.name;
            if (!c.read[i])
            {
                EXPECT_EQ(archive.GetReadFault(), "its data does not match its checksum");
            }
        }
        archive.Close();
    }

    // An archive without sums (FileArchive's own) reads as before, and a
    // sum where there are none is refused.
    WriteSample();
    Bytes plain = ReadBytes(m_path);
    FileArchive unsummed;
    ASSERT_TRUE(unsummed.Open(m_path.c_str()));
    EXPECT_FALSE(unsummed.IsSummed());
    CMemStream out;
    EXPECT_TRUE(unsummed.ReadRecord(Key("PLAYER"), out));
    unsummed.Close();
    PutU32(plain, 117 + 44, 77);
    WriteBytes(m_path, plain);
    FileArchive stray;
    ASSERT_TRUE(stray.Open(m_path.c_str()));
    EXPECT_FALSE(stray.ReadRecord(Key("PLAYER"), out));
    EXPECT_EQ(stray.GetReadFault(), "checksum 77 in an archive without sums");
    stray.Close();

    // An empty first record (CRC-32 0) still marks the archive summed, and
    // the records after it read.
    {
        FileArchive archive;
        archive.SetSummed(true);
        ASSERT_TRUE(archive.Create(m_path.c_str()));
        EXPECT_TRUE(archive.WriteRecord(Key("EMPTY"), CMemStream()));
        EXPECT_TRUE(archive.WriteRecord(Key("PLAYER"), SStream("player").stream));
        archive.Close();
    }
    FileArchive emptyFirst;
    emptyFirst.SetQuiet(true);
    ASSERT_TRUE(emptyFirst.Open(m_path.c_str()));
    EXPECT_TRUE(emptyFirst.IsSummed());
    EXPECT_TRUE(emptyFirst.ReadRecordAt(0, out)) << emptyFirst.GetReadFault();
    EXPECT_TRUE(emptyFirst.ReadRecordAt(1, out)) << emptyFirst.GetReadFault();
    emptyFirst.Close();
}

} // namespace

// Keyed record archives: IArchive and FileArchive.
//
// A file of named records, each the bytes of one memory stream. Saved games
// write one record per chunk and read them back by name in any order.
//
//   offset  size  field
//   0       4     magic "TVXA"
//   4       4     u32 version, 257 (readers accept versions below 258)
//   8             records, back to back: SArchiveEntry (48 bytes), then a
//                 u32 data length n, then n bytes
//
// There is no directory: Open scans the entry headers. Every header is
// checked against the file (terminated name, size of at least the length
// prefix, offset field pointing just past the header, record within the
// file, length prefix equal to the header's size); the first bad one ends
// the scan with one error line naming the archive, the record and the
// fault, and stays as the archive's damage (GetDamage): whoever needs the
// whole file refuses it, since the records after it are lost. A record cut
// short by the end of the file, or whose length prefix disagrees, stays
// listed, and reading it fails. Reads never pass a record's data:
// ReadBytes past the end copies what is left, zeroes the rest, logs one
// error line and returns the count copied.
//
// Sums: the entry's checksum field is 0 as FileArchive writes it. An
// archive set to sum its records (SetSummed before Create; the saved games)
// puts a CRC-32 of each record's data there, the first record's plain and
// every later one's seeded with the first record's sum, so that a record
// changed on the disk, or put in from another archive, no longer matches.
// A first record whose CRC-32 is 0 (an empty one) is summed as 0xFFFFFFFF,
// since a first sum of 0 marks an archive without sums. Reading checks the
// sums of an archive whose first record carries one; a record that does not
// match is not read.
//
// Quiet (SetQuiet): the faults are kept (GetDamage, GetReadFault) and not
// logged, for a caller that names them in a line of its own.
//
// Keys compare as id keys (GuidKey.h): by id when both are resolved, else by
// name. Lookup is linear; with duplicate names the earliest record wins.
// Create starts an empty file (an older file of the name is truncated).
// The archive reaches the disk only through the file manager.
//
// Ownership: the archive owns its handle and its record stream. Threads: one
// thread per archive object.
#pragma once

#include "foundation/ClassFactory.h"
#include "foundation/FileHandler.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct SArchiveEntry
{
    CGuidKey key;           // 0: record name and the id the writer held
    std::uint32_t size;     // 36: data length + 4
    std::uint32_t offset;   // 40: file offset of the length prefix
    std::uint32_t checksum; // 44: GetChecksum of the data (0 for FileArchive)
};
#pragma pack(pop)
static_assert(sizeof(SArchiveEntry) == 48, "archive entry headers are 48 bytes");

class IArchive : public IBaseInterface
{
public:
    CGuidKey GetGUID() const override; // "IGUID_IArchive"
    virtual bool Create(const char* path) = 0;
    virtual bool Open(const char* path) = 0;
    virtual bool Close() = 0;
    // out's data from position 0, grown when needed; out's position is 0.
    virtual bool ReadRecord(const CGuidKey& key, CMemStream& out) = 0;
    // Stores data's first position bytes.
    virtual bool WriteRecord(const CGuidKey& key, const CMemStream& data) = 0;
    virtual bool HasRecord(const CGuidKey& key) = 0;
    // Reading: reads the record into the archive's own stream. Writing:
    // starts a record that WriteBytes fills and EndRecord stores.
    virtual bool BeginRecord(const CGuidKey& key) = 0;
    virtual void WriteBytes(const void* buffer, std::uint32_t n) = 0;
    virtual std::uint32_t ReadBytes(void* buffer, std::uint32_t n) = 0;
    virtual bool EndRecord() = 0;
    virtual std::uint32_t GetChecksum(const CMemStream& data) = 0;
    // The interface's two further slots, operations without arguments that
    // do nothing, are not declared: nothing can call them, and this table
    // is shared with no module built elsewhere.
};

class FileArchive : public IArchive
{
public:
    static constexpr char kMagic[4] = {'T', 'V', 'X', 'A'};
    static constexpr std::uint32_t kVersion = 257;

    FileArchive();
    ~FileArchive() override; // closes a file still open (see the definition)
    std::uint32_t GetSize() const override { return sizeof(*this); }

    bool Create(const char* path) override;
    bool Open(const char* path) override;
    bool Close() override;
    bool ReadRecord(const CGuidKey& key, CMemStream& out) override;
    bool WriteRecord(const CGuidKey& key, const CMemStream& data) override;
    bool HasRecord(const CGuidKey& key) override;
    bool BeginRecord(const CGuidKey& key) override;
    void WriteBytes(const void* buffer, std::uint32_t n) override;
    std::uint32_t ReadBytes(void* buffer, std::uint32_t n) override;
    bool EndRecord() override;
    std::uint32_t GetChecksum(const CMemStream&) override { return 0; }

    std::uint32_t GetRecordCount() const { return static_cast<std::uint32_t>(m_entries.size()); }
    const SArchiveEntry& GetEntry(std::uint32_t index) const { return m_entries[index]; }
    // The record at index of the table (duplicates included), as ReadRecord
    // reads one; false for an index past the table.
    bool ReadRecordAt(std::uint32_t index, CMemStream& out);

    // Writing: the records carry sums (set before Create).
    void SetSummed(bool summed) { m_bSummed = summed; }
    // Reading: the first record carries a sum, so every record's is checked.
    bool IsSummed() const { return !m_entries.empty() && m_entries[0].checksum != 0; }
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }

    // Where Open found the file broken: the record (its name in quotes,
    // "#n (after 'NAME')" when its header could not be read, empty for
    // the file's own header), its offset and why; lost when the records
    // after it could not be found. Empty when the file is whole.
    struct SDamage
    {
        std::string record;
        std::uint64_t offset = 0;
        std::string why;
        bool lost = false;
        bool empty() const { return why.empty(); }
    };
    const SDamage& GetDamage() const { return m_Damage; }
    // Why the last ReadRecord or ReadRecordAt of a listed record failed;
    // empty after a success.
    const std::string& GetReadFault() const { return m_sReadFault; }

    // The CRC-32 (IEEE) of n bytes, continuing from crc (0 to start).
    static std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t n);

    enum EMode : std::uint8_t
    {
        kWriting = 0,
        kReading = 1,
    };

    std::uint8_t m_nMode = kWriting;
    IFileHandler* m_pFile = nullptr;

private:
    int FindEntry(const CGuidKey& key) const;
    void Scan();
    // The fault recorded (and, unless quiet, logged).
    void Damaged(const std::string& record, std::uint64_t offset, const std::string& why, bool lost);
    // The sum the entry at index holds for data in a summed archive.
    std::uint32_t SumOf(std::size_t index, const CMemStream& data, std::uint32_t length) const;

    std::vector<SArchiveEntry> m_entries;
    // Why a listed record cannot be read (cut short, length prefix), empty
    // when it can.
    std::vector<std::string> m_faults;
    SDamage m_Damage;
    std::string m_sReadFault;
    bool m_bSummed = false;
    bool m_bQuiet = false;
    char m_header[8] = {};
    CMemStream m_Stream;
    CGuidKey m_CurrentKey;
    std::uint32_t m_nRecordLength = 0; // data bytes of the record read into m_Stream
    std::string m_path;
};

extern std::uint32_t g_iIArchive;
extern std::uint32_t g_iFileArchive;
// The create function of "IGUID_IArchive" and "IGUID_FileArchive".
IBaseInterface* CreateFileArchive();

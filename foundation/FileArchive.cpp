#include "foundation/FileArchive.h"

#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"
#include "foundation/FileManager.h"

#include <array>
#include <cstdio>
#include <cstring>

std::uint32_t g_iIArchive = static_cast<std::uint32_t>(-1);
std::uint32_t g_iFileArchive = static_cast<std::uint32_t>(-1);

IBaseInterface* CreateFileArchive()
{
    return new FileArchive();
}

CGuidKey IArchive::GetGUID() const
{
    CGuidKey key;
    return *MakeGuidKeyConcat(&key, "IGUID_", "IArchive");
}

// The entry table grows by itself; the room for 20 is the first table's
// size, and how it grows after cannot be seen from outside.
FileArchive::FileArchive()
{
    m_entries.reserve(20);
}

// Closes a file still open: the saved-game readers (a game's load, the
// save list's checks, a location's state) end their archive by leaving its
// scope without Close, so each load and each check would otherwise leave
// its file handle open until the program ends.
FileArchive::~FileArchive()
{
    Close();
}

bool FileArchive::Create(const char* path)
{
    XTRACE("FileArchive::Create");
    Close();
    m_path = path;
    IFileManager* manager = GetFileManager();
    // A new empty file: an old, longer archive of the same name must not
    // leave its tail behind the new records, where Open would find it.
    m_pFile = manager ? manager->CreateFile(path) : nullptr;
    if (!m_pFile) return false;
    std::memcpy(m_header, kMagic, 4);
    std::memcpy(m_header + 4, &kVersion, 4);
    if (m_pFile->Write(m_header, sizeof(m_header)) == 0) return false;
    m_nMode = kWriting;
    return true;
}

bool FileArchive::Open(const char* path)
{
    XTRACE("FileArchive::Open");
    Close();
    m_path = path;
    m_Damage = SDamage{};
    IFileManager* manager = GetFileManager();
    m_pFile = manager ? manager->OpenFile(path, true) : nullptr;
    if (!m_pFile)
    {
        m_Damage = SDamage{"", 0, "it cannot be opened", true};
        return false;
    }
    // The file's own header wrong: one line, and the archive is closed at
    // once, so that no read can take records from a file it refused (an
    // open handle before Create or Open is closed for the same reason, and
    // would leak otherwise).
    const auto refuse = [&](const std::string& why)
    {
        m_Damage = SDamage{"", 0, why, true};
        if (!m_bQuiet) g_ErrorLog.LogError("Archive '%s': %s", path, why.c_str());
        Close();
        return false;
    };
    if (m_pFile->Read(m_header, sizeof(m_header)) == 0)
        return refuse("header truncated (the file has " + std::to_string(m_pFile->GetLength()) +
                      " bytes, the header needs 8)");
    std::uint32_t version = 0;
    std::memcpy(&version, m_header + 4, 4);
    if (std::memcmp(m_header, kMagic, 4) != 0)
        return refuse("bad magic \"" + EscapeForLog(std::string_view(m_header, 4)) + "\" (expected \"TVXA\")");
    if (version > kVersion)
        return refuse("version " + std::to_string(version) + " is newer than " + std::to_string(kVersion));
    Scan();
    m_nMode = kReading;
    return true;
}

void FileArchive::Damaged(const std::string& record, std::uint64_t offset, const std::string& why, bool lost)
{
    if (m_Damage.empty()) m_Damage = SDamage{record, offset, why, lost};
    if (!m_bQuiet)
        g_ErrorLog.LogError("Archive '%s': record %s at offset %llu: %s", m_path.c_str(), record.c_str(),
                            static_cast<unsigned long long>(offset), why.c_str());
}

void FileArchive::Scan()
{
    const std::uint64_t length = m_pFile->GetLength();
    std::uint64_t position = sizeof(m_header);
    const auto unnamed = [this]
    {
        // Appended, not "#" + the number: GCC 12 at -O2 takes the insert
        // at the front of a temporary for an overlapping copy (-Wrestrict).
        std::string label = "#";
        label += std::to_string(m_entries.size());
        if (!m_entries.empty()) label += std::string(" (after '") + m_entries.back().key.name + "')";
        return label;
    };
    char why[160];
    while (position < length)
    {
        SArchiveEntry entry;
        if (length - position < sizeof(entry) || m_pFile->Read(&entry, sizeof(entry)) == 0)
        {
            std::snprintf(why, sizeof why, "%llu bytes are too short for a record header",
                          static_cast<unsigned long long>(length - position));
            Damaged(unnamed(), position, why, true);
            return;
        }
        const char* fault = nullptr;
        const bool named = std::memchr(entry.key.name, 0, sizeof(entry.key.name)) != nullptr;
        if (!named)
            fault = "name not terminated";
        else if (entry.size < 4)
            fault = "size smaller than its length prefix";
        else if (entry.offset != position + sizeof(entry))
            fault = "offset field does not point past its header";
        if (fault)
        {
            Damaged(named ? std::string("'") + entry.key.name + "'" : unnamed(), position,
                    std::string(fault) + "; the records from here on are lost", true);
            return;
        }
        const std::uint64_t end = position + sizeof(entry) + entry.size;
        m_entries.push_back(entry);
        m_faults.emplace_back();
        const std::string name = std::string("'") + entry.key.name + "'";
        if (end > length)
        {
            m_faults.back() = "it is cut short by the end of the file";
            std::snprintf(why, sizeof why, "%u bytes of data run past the end of the file (%llu bytes)",
                          entry.size - 4, static_cast<unsigned long long>(length));
            Damaged(name, position, why, true);
            return;
        }
        std::uint32_t prefix = 0;
        if (m_pFile->Read(&prefix, 4) == 0)
        {
            m_faults.back() = "its length prefix cannot be read";
            Damaged(name, position, m_faults.back(), true);
            return;
        }
        if (prefix != entry.size - 4)
        {
            // The header's size still finds the next header: the records
            // after this one are scanned on.
            std::snprintf(why, sizeof why, "length prefix %u differs from the header's %u", prefix, entry.size - 4);
            m_faults.back() = why;
            Damaged(name, position, why, false);
        }
        m_pFile->Seek(static_cast<std::int32_t>(entry.size - 4), 1);
        position = end;
    }
}

bool FileArchive::Close()
{
    IFileManager* manager = GetFileManager();
    if (m_pFile)
    {
        if (manager)
            manager->CloseFile(m_pFile);
        else
        {
            m_pFile->Close();
            delete m_pFile;
            m_pFile = nullptr;
        }
    }
    return true;
}

int FileArchive::FindEntry(const CGuidKey& key) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].key == key) return static_cast<int>(i);
    }
    return -1;
}

bool FileArchive::HasRecord(const CGuidKey& key)
{
    return FindEntry(key) >= 0;
}

std::uint32_t FileArchive::Crc32(std::uint32_t crc, const void* data, std::size_t n)
{
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t FileArchive::SumOf(std::size_t index, const CMemStream& data, std::uint32_t length) const
{
    std::uint32_t crc = 0;
    // Every record after the first is bound to the first one's sum.
    if (index > 0)
    {
        const std::uint32_t seed = m_entries[0].checksum;
        crc = Crc32(crc, &seed, 4);
        return Crc32(crc, data.m_pData, length);
    }
    // A first sum of 0 would read as an archive without sums, whose records
    // must all hold 0: an empty first record (whose CRC-32 is 0) made every
    // later record unreadable.
    const std::uint32_t first = Crc32(crc, data.m_pData, length);
    return first != 0 ? first : 0xFFFFFFFFu;
}

bool FileArchive::ReadRecord(const CGuidKey& key, CMemStream& out)
{
    XTRACE("FileArchive::ReadRecord");
    out.m_nPosition = 0;
    m_sReadFault.clear();
    const int index = FindEntry(key);
    if (index < 0) return false;
    return ReadRecordAt(static_cast<std::uint32_t>(index), out);
}

bool FileArchive::ReadRecordAt(std::uint32_t index, CMemStream& out)
{
    out.m_nPosition = 0;
    m_sReadFault.clear();
    if (index >= m_entries.size() || !m_pFile) return false;
    const SArchiveEntry& entry = m_entries[index];
    const auto refuse = [&](const std::string& why)
    {
        m_sReadFault = why;
        if (!m_bQuiet)
            g_ErrorLog.LogError("Archive '%s': record '%s': %s", m_path.c_str(), entry.key.name, why.c_str());
        return false;
    };
    if (!m_faults[index].empty()) return refuse(m_faults[index]);
    if (!m_pFile->Seek(static_cast<std::int32_t>(entry.offset), 0) || !m_pFile->ReadStream(out))
        return refuse("its data cannot be read");
    out.m_nPosition = 0;
    const std::uint32_t length = entry.size - 4;
    if (IsSummed())
    {
        if (SumOf(index, out, length) != entry.checksum) return refuse("its data does not match its checksum");
    }
    else if (GetChecksum(out) != entry.checksum)
    {
        return refuse("checksum " + std::to_string(entry.checksum) + " in an archive without sums");
    }
    return true;
}

bool FileArchive::WriteRecord(const CGuidKey& key, const CMemStream& data)
{
    XTRACE("FileArchive::WriteRecord");
    if (!m_pFile || m_nMode != kWriting) return false;
    SArchiveEntry entry;
    entry.key = key;
    entry.size = data.m_nPosition + 4;
    entry.offset = m_pFile->Tell() + sizeof(entry);
    entry.checksum = m_bSummed ? SumOf(m_entries.size(), data, data.m_nPosition) : GetChecksum(data);
    // Listed only once its header is in the file: an entry listed before a
    // failed write would answer HasRecord for a record the file lacks.
    if (m_pFile->Write(&entry, sizeof(entry)) == 0) return false;
    m_entries.push_back(entry);
    m_faults.emplace_back();
    return m_pFile->WriteStream(data);
}

bool FileArchive::BeginRecord(const CGuidKey& key)
{
    XTRACE("FileArchive::BeginRecord");
    if (m_nMode == kReading)
    {
        // ReadBytes is bounded by this record's length, kept here and not by
        // every record read: a ReadRecord of another record between this and
        // ReadBytes must not move the bound.
        m_nRecordLength = 0;
        m_CurrentKey = key;
        if (!ReadRecord(key, m_Stream)) return false;
        m_nRecordLength = m_entries[static_cast<std::size_t>(FindEntry(key))].size - 4;
        return true;
    }
    m_CurrentKey = key;
    m_Stream.Allocate(10000);
    return true;
}

void FileArchive::WriteBytes(const void* buffer, std::uint32_t n)
{
    m_Stream.Write(buffer, n);
}

std::uint32_t FileArchive::ReadBytes(void* buffer, std::uint32_t n)
{
    const std::uint32_t position = m_Stream.m_nPosition;
    const std::uint32_t left = position < m_nRecordLength ? m_nRecordLength - position : 0;
    const std::uint32_t count = n < left ? n : left;
    if (count) std::memcpy(buffer, m_Stream.m_pData + position, count);
    m_Stream.m_nPosition += count;
    if (count < n)
    {
        // A caller reading more than the record holds gets zeros, not the
        // stale rest of the buffer.
        std::memset(static_cast<std::uint8_t*>(buffer) + count, 0, n - count);
        g_ErrorLog.LogError(
            "Archive '%s': record '%s': read of %u bytes at %u passes the end of its %u bytes",
            m_path.c_str(), m_CurrentKey.name, n, position, m_nRecordLength);
    }
    return count;
}

bool FileArchive::EndRecord()
{
    XTRACE("FileArchive::EndRecord");
    bool ok = true;
    if (m_nMode == kWriting) ok = WriteRecord(m_CurrentKey, m_Stream);
    // Freed after a failed write too: the record is lost either way, and a
    // kept buffer would only wait for the next BeginRecord to replace it.
    m_Stream.Free();
    m_nRecordLength = 0;
    return ok;
}

/*
 * Resolves game paths to an entry in a mounted pack or to a loose file on disk, and reads either
 * through one stream type. Mount keeps one reader per pack, newest first. OpenStream asks each
 * reader in turn and falls back to the disk. The file system's Open, Read, Seek and Close act on a
 * stream kept for each calling thread.
 */
#include "foundation/PakFileSystem.h"

#include "foundation/ErrorLog.h"
#include "platform/File.h"

#include <algorithm>
#include <limits>
#include <string>

CPakStream::~CPakStream()
{
    Close();
}

// Only a disk file is owned and closed here; the reader belongs to the file system.
void CPakStream::Close()
{
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
    m_pEngine = nullptr;
    m_bOpen = 0;
    m_bInPak = 0;
    m_nEntry = -1;
    m_nPosition = 0;
    m_Name.clear();
}

// Returns size only when every byte was copied and 0 otherwise, yet the position still moves by
// what was copied; unlike ReadBytes, it is not clipped to the entry.
std::uint32_t CPakStream::Read(void* buffer, std::uint32_t size)
{
    if (m_bInPak && m_pEngine)
    {
        const std::uint32_t copied = m_pEngine->ReadAt(m_nEntry, m_nPosition, buffer, size, false);
        m_nPosition += copied;
        return copied == size ? size : 0;
    }
    if (m_pFile) return static_cast<std::uint32_t>(std::fread(buffer, size, 1, m_pFile));
    return 0;
}

// Returns the count actually copied, clipped to the entry's end.
std::uint32_t CPakStream::ReadBytes(void* buffer, std::uint32_t n)
{
    if (m_bInPak && m_pEngine)
    {
        const std::uint32_t copied = m_pEngine->ReadAt(m_nEntry, m_nPosition, buffer, n, true);
        m_nPosition += copied;
        return copied;
    }
    if (m_pFile) return static_cast<std::uint32_t>(std::fread(buffer, 1, n, m_pFile));
    return 0;
}

void CPakStream::Seek(std::int32_t offset, std::int32_t whence)
{
    if (m_bInPak)
    {
        // From the end of the entry, as a disk file would: code that reads
        // both loose and packed files must land on the same byte.
        std::int64_t base = 0;
        // SEEK_SET keeps base 0. With clamping, Seek(-200, SEEK_CUR) from 50 lands on 0, and
        // Seek(-10, SEEK_END) in a 100-byte entry lands on 90.
        if (whence == SEEK_CUR)
            base = m_nPosition;
        else if (whence == SEEK_END)
            base = GetLength();
        const std::int64_t position = base + offset;
        m_nPosition = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(position, 0, std::numeric_limits<std::uint32_t>::max()));
        return;
    }
    if (m_pFile) std::fseek(m_pFile, offset, whence);
}

std::uint32_t CPakStream::Tell() const
{
    if (m_bInPak) return m_nPosition;
    if (m_pFile)
    {
        const long position = std::ftell(m_pFile);
        return position < 0 ? 0 : static_cast<std::uint32_t>(position);
    }
    return 0;
}

std::uint32_t CPakStream::GetLength() const
{
    // The disk file's position is saved and restored around the measurement.
    if (m_bInPak && m_pEngine && m_nEntry >= 0) return m_pEngine->GetEntry(m_nEntry).size;
    if (m_pFile)
    {
        const long position = std::ftell(m_pFile);
        std::fseek(m_pFile, 0, SEEK_END);
        const long length = std::ftell(m_pFile);
        std::fseek(m_pFile, position, SEEK_SET);
        return length < 0 ? 0 : static_cast<std::uint32_t>(length);
    }
    return 0;
}

bool CPakStream::IsEOF() const
{
    // Disk feof turns true only after a read hits the end, while a pack entry is at its end as
    // soon as the position reaches its length.
    if (m_bInPak) return m_nPosition >= GetLength();
    return m_pFile ? std::feof(m_pFile) != 0 : true;
}

const char* CPakStream::GetEntryName() const
{
    return m_bOpen ? m_Name.c_str() : "(no file open)";
}

// --- file system ------------------------------------------------------------

CPakFileSystem::~CPakFileSystem()
{
    Unmount();
}

namespace
{
// No 255-character limit on the working directory: a longer one is a
// valid place for the game on this system, and cutting it would look for
// the packs elsewhere. A path from '/' is whole already (the tests mount
// folders of their own; the game mounts "Data").
std::string InCurrentDirectory(const char* path)
{
    if (path[0] == '/') return path;
    return plat::GetCurrentDirectory() + "\\" + path;
}

struct SPackRecord
{
    std::string path;
    std::uint32_t stamp; // DOS date << 16 | DOS time
};
} // namespace

int CPakFileSystem::Mount(const char* directory)
{
    XTRACE("CPakFileSystem::Mount");
    Unmount();
    const std::string pattern = InCurrentDirectory(directory) + "\\*.pak";
    std::vector<SPackRecord> records;
    plat::FindData data;
    if (plat::FindHandle search = plat::FindFirstFile(pattern.c_str(), &data))
    {
        do
        {
            // A folder named like a pack has no table to read: a reader for
            // it would only log a failed open.
            if (data.attributes & plat::FILE_ATTRIBUTE_DIRECTORY) continue;
            std::uint16_t date = 0;
            std::uint16_t time = 0;
            // A time that cannot be converted gives stamp 0, which sorts that pack last; the date
            // sits in the high half, so a later day always sorts first.
            if (!plat::FileTimeToDosDateTime(data.lastWriteTime, &date, &time)) date = time = 0;
            records.push_back(
                {std::string(directory) + "\\" + data.name, static_cast<std::uint32_t>(date) << 16 | time});
        } while (plat::FindNextFile(search, &data));
        plat::FindClose(search);
    }
    // Newest first; packs of equal time keep the order of the listing.
    std::stable_sort(records.begin(), records.end(),
                     [](const SPackRecord& a, const SPackRecord& b) { return a.stamp > b.stamp; });

    std::lock_guard<plat::CriticalSection> guard(m_lock);
    for (const SPackRecord& record : records)
    {
        auto reader = std::make_unique<ZREngine>();
        // A pack that fails Init is kept anyway: it has no index, so FindFile on it returns -1,
        // and the returned count still includes it.
        if (reader->Init(record.path.c_str()))
            g_ErrorLog.LogDebug("Pack %s mounted: %d files", record.path.c_str(), reader->GetFileCount());
        m_packs.push_back(std::move(reader));
    }
    return static_cast<int>(m_packs.size());
}

void CPakFileSystem::Unmount()
{
    std::lock_guard<plat::CriticalSection> guard(m_lock);
    m_current.clear();
    m_packs.clear();
}

bool CPakFileSystem::OpenStream(const char* path, CPakStream& stream) const
{
    stream.Close();
    {
        std::lock_guard<plat::CriticalSection> guard(m_lock);
        // The newest pack that holds a path wins, and a loose file is read only when no pack has
        // it.
        for (const auto& pack : m_packs)
        {
            const int entry = pack->FindFile(path);
            if (entry < 0) continue;
            stream.m_pEngine = pack.get();
            stream.m_nEntry = entry;
            stream.m_nPosition = 0;
            stream.m_bInPak = 1;
            stream.m_bOpen = 1;
            stream.m_Name = std::string(path) + " (pack " + pack->GetPath() + ")";
            return true;
        }
    }
    stream.m_pFile = plat::FOpen(path, "rb");
    stream.m_bOpen = stream.m_pFile ? 1 : 0;
    if (stream.m_bOpen) stream.m_Name = path;
    return stream.m_bOpen != 0;
}

CPakStream& CPakFileSystem::GetCurrent()
{
    std::lock_guard<plat::CriticalSection> guard(m_lock);
    // Each thread gets its own stream, made on first use and kept until Unmount, so no thread
    // moves another's position.
    std::unique_ptr<CPakStream>& current = m_current[plat::GetCurrentThreadId()];
    if (!current) current = std::make_unique<CPakStream>();
    return *current;
}

bool CPakFileSystem::Open(const char* path)
{
    return OpenStream(path, GetCurrent());
}

std::uint32_t CPakFileSystem::Read(void* buffer, std::uint32_t size)
{
    return GetCurrent().Read(buffer, size);
}

std::uint32_t CPakFileSystem::ReadBytes(void* buffer, std::uint32_t n)
{
    return GetCurrent().ReadBytes(buffer, n);
}

std::uint32_t CPakFileSystem::GetLength()
{
    return GetCurrent().GetLength();
}

void CPakFileSystem::Seek(std::int32_t offset, std::int32_t whence)
{
    GetCurrent().Seek(offset, whence);
}

void CPakFileSystem::Close()
{
    CPakStream& current = GetCurrent();
    // The selected entry stays selected: only the disk file is given up.
    if (current.m_pFile) current.Close();
}

CPakFileSystem& GetPakFileSystem()
{
    // The instance is built on first call and destroyed at exit, which unmounts every pack.
    static CPakFileSystem fileSystem;
    return fileSystem;
}

/*
 * Builds pack files from loose files and extracts pack entries back to disk. Build joins the
 * sources into one stream and cuts it into blockSize blocks. It picks a method for each block with
 * ChooseMethod and writes each block as a 4-byte length followed by its encoded bytes. A zeroed
 * block table goes out first and is rewritten once every checksum and offset is known. Extraction
 * opens the pack with the member reader, checks each stored name, makes the entry's folders and
 * writes the bytes read whole; the free functions at the end use a reader of their own.
 */
#include "foundation/PakBuilder.h"

#include "foundation/ErrorLog.h"
#include "foundation/PakFormat.h"
#include "platform/File.h"
#include "platform/Time.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// fwrite of zero bytes reports zero items, so an empty table or block counts as written instead of
// failing.
bool WriteExact(std::FILE* file, const void* data, std::size_t size)
{
    return size == 0 || std::fwrite(data, size, 1, file) == 1;
}

// Entry names come from the pack: one that climbs out of the destination or
// names an absolute place would let a pack write anywhere.
bool IsSafeEntryName(const char* name)
{
    if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    const char* part = name;
    while (true)
    {
        // The loop walks each part between '\\' or '/' and refuses one that is exactly "..":
        // "DATA\\..\\x" fails on its second part, while "DATA\\..x" passes because that part is
        // three characters long.
        const std::size_t length = std::strcspn(part, "\\/");
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (!part[length]) return true;
        part += length + 1;
    }
}

// The open source file while blocks are filled.
struct SFileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, SFileCloser>;
} // namespace

void CPackBuilder::SetError(const char* format, ...)
{
    // The text is cut to 599 characters, kept as the last error and logged, so each failure path
    // needs only this call before returning.
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_lastError = text;
    g_ErrorLog.LogError("CPackBuilder: %s", text);
}

// Tries each method bit set in methodMask, from 1 up to 64, and returns kStored when none wins.
// Without kSpeedMode the smallest length below blockSize wins. With it, only methods that shrink
// the block are timed, scored as decode megabytes per second times (1 - ratio) / ratio, and the
// best score at or above speedThreshold wins. Each trial overwrites out.
std::uint32_t CPackBuilder::ChooseMethod(const std::uint8_t* block, std::uint8_t* out,
                                         std::uint32_t methodMask, float speedThreshold,
                                         SPackStatistics& statistics)
{
    const std::uint32_t blockSize = m_codec.GetBlockSize();
    const bool speedMode = (methodMask & kSpeedMode) != 0;
    float bestRatio = 1.0f;
    float bestScore = speedThreshold;
    std::uint32_t chosen = CPackCodec::kStored;
    std::vector<std::uint8_t> decoded(speedMode ? blockSize : 0);
    for (std::uint32_t bit = 1; bit <= 64; bit <<= 1)
    {
        if (!(methodMask & bit)) continue;
        const std::uint32_t length = m_codec.Encode(bit, block, out);
        const float ratio = static_cast<float>(length) / static_cast<float>(blockSize);
        if (!speedMode)
        {
            if (ratio < bestRatio)
            {
                bestRatio = ratio;
                chosen = bit;
            }
            continue;
        }
        // A ratio of 1 or more is never timed, and that includes the blockSize + 1 that a failed
        // encode returns.
        if (!(ratio < 1.0f)) continue;
        if (ratio < bestRatio) bestRatio = ratio;
        // Decode until the millisecond clock moves on, counting the decodes.
        const std::uint32_t start = plat::GetTickCount();
        std::uint32_t decodes = 0;
        std::uint32_t now = start;
        do
        {
            m_codec.Decode(bit, out, length, decoded.data());
            ++decodes;
            now = plat::GetTickCount();
        } while (now == start);
        // For example, a 65536-byte block (0.0625 MB) halved by its method, with 10 decodes in a 1
        // ms tick, takes 0.0001 s per decode: 625 MB/s times (1 - 0.5) / 0.5 = 1 gives a score of
        // 625.
        const double seconds = (now - start) * 0.001 / decodes;
        const double score = (blockSize / 1048576.0) / seconds * ((1.0 - ratio) / ratio);
        // With >=, a later bit that ties the best score replaces it.
        if (score >= bestScore)
        {
            bestScore = static_cast<float>(score);
            chosen = bit;
        }
    }
    // bestRatio covers every method tried, so a block counts as incompressible only when none
    // shrank it; stored-for-speed counts blocks that shrank but scored below the threshold.
    if (!(bestRatio < 1.0f))
        ++statistics.incompressibleBlocks;
    else if (speedMode && chosen == CPackCodec::kStored)
        ++statistics.storedForSpeedBlocks;
    if (chosen == 1)
        ++statistics.lzoBlocks;
    else if (chosen == 2)
        ++statistics.method2Blocks;
    else if (chosen == 4)
        ++statistics.rle16Blocks;
    return chosen;
}

// On any error or cancel, the partly written pack is deleted and false is returned, with the
// reason kept as the last error.
bool CPackBuilder::Build(const char* packPath, const char* const* storedNames, const char* const* sourcePaths,
                         std::uint32_t count, std::uint32_t blockSize, std::uint32_t methodMask,
                         float speedThreshold, const PackProgress& progress, SPackStatistics* statistics)
{
    XTRACE("CPackBuilder::Build");
    // The caller's figures are cleared first: a build that fails or is
    // cancelled leaves them cleared, none from an earlier build. They are
    // counted here and handed over at the end of a whole build.
    if (statistics) *statistics = SPackStatistics{};
    SPackStatistics stats;
    m_bCancel = false;
    m_lastError.clear();
    // Zero would leave nothing to divide by below. The upper bound is the one the reader checks,
    // so a pack built here is never refused for its block size.
    if (blockSize == 0 || blockSize > ZREngine::kMaxBlockSize)
    {
        SetError("%s: block size %u out of range (1..%u)", packPath, blockSize, ZREngine::kMaxBlockSize);
        return false;
    }
    m_codec.Init(blockSize);

    // The file table: every name must fit its field, the stream 32 bits.
    std::vector<SPakFileEntry> files(count);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (std::strlen(storedNames[i]) >= SPakFileEntry::kNameSize)
        {
            SetError("%s: name \"%s\" is longer than %d characters", packPath, storedNames[i],
                     SPakFileEntry::kNameSize - 1);
            return false;
        }
        std::uint64_t size = 0;
        if (!plat::GetFileSize(sourcePaths[i], &size))
        {
            SetError("%s: cannot read the size of \"%s\"", packPath, sourcePaths[i]);
            return false;
        }
        // Each entry is zeroed whole, so the name's unused bytes, including the terminator the
        // reader requires, are zeros.
        std::memset(&files[i], 0, sizeof(SPakFileEntry));
        std::memcpy(files[i].name, storedNames[i], std::strlen(storedNames[i]));
        // Offsets are positions in the joined stream, not in the pack file; the running total is
        // checked after each file, so each stored offset and size fits 32 bits.
        files[i].offset = static_cast<std::uint32_t>(total);
        files[i].size = static_cast<std::uint32_t>(size);
        total += size;
        if (total > 0xFFFFFFFFull)
        {
            SetError("%s: the files add up to more than 4 GB, which the format cannot address", packPath);
            return false;
        }
    }
    // The count rounds up: 100000 bytes in 65536-byte blocks need 2 blocks, the second padded with
    // zeros, and an empty stream needs none.
    const std::uint32_t blocks = static_cast<std::uint32_t>((total + blockSize - 1) / blockSize);

    std::FILE* pack = plat::FOpen(packPath, "wb");
    if (!pack)
    {
        SetError("cannot create %s", packPath);
        return false;
    }
    bool ok = true;
    auto fail = [&](const char* what, const char* path)
    {
        SetError("%s: %s \"%s\"", packPath, what, path);
        ok = false;
    };

    SPakHeader header{};
    std::memcpy(header.magic, kPakMagic, sizeof(kPakMagic));
    header.files = count;
    header.blocks = blocks;
    header.blockSize = blockSize;
    // The zeroed block table only reserves its place until the real entries are written over it
    // after the last block.
    std::vector<SPakBlockEntry> table(blocks);
    if (!WriteExact(pack, &header, sizeof(header)) ||
        !WriteExact(pack, files.data(), files.size() * sizeof(SPakFileEntry)) ||
        !WriteExact(pack, table.data(), table.size() * sizeof(SPakBlockEntry)))
        fail("cannot write the tables of", packPath);
    std::uint64_t position =
        sizeof(header) + files.size() * sizeof(SPakFileEntry) + table.size() * sizeof(SPakBlockEntry);

    std::vector<std::uint8_t> input(blockSize);
    std::vector<std::uint8_t> output(m_codec.GetEncodeCapacity());
    std::uint32_t fileIndex = 0;
    std::uint64_t leftInFile = 0;
    FilePtr source;
    // Each pass fills one block from as many sources as it spans, opening each source when reached
    // and closing it once its recorded size has been read.
    for (std::uint32_t block = 0; ok && block < blocks; ++block)
    {
        if (m_bCancel) break;
        if (progress)
            progress(sourcePaths[fileIndex < count ? fileIndex : count - 1], 100.0f * block / blocks);
        std::uint32_t filled = 0;
        while (ok && filled < blockSize && fileIndex < count)
        {
            if (!source)
            {
                if (m_bCancel) break;
                source.reset(plat::FOpen(sourcePaths[fileIndex], "rb"));
                if (!source)
                {
                    fail("cannot open", sourcePaths[fileIndex]);
                    break;
                }
                // The size taken in the table pass is what gets read; bytes appended since then
                // are left out.
                leftInFile = files[fileIndex].size;
            }
            const std::uint32_t want =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSize - filled, leftInFile));
            // A source that changed size since its length was taken would
            // shift every later file against the table.
            if (want && std::fread(input.data() + filled, 1, want, source.get()) != want)
            {
                fail("file became shorter while packing:", sourcePaths[fileIndex]);
                break;
            }
            filled += want;
            leftInFile -= want;
            if (leftInFile == 0)
            {
                source.reset();
                ++fileIndex;
            }
        }
        if (!ok || m_bCancel) break;
        // Only the final block can be short, and its tail is zeroed so that the encoder and
        // checksum see defined bytes.
        std::memset(input.data() + filled, 0, blockSize - filled);

        const std::uint32_t method =
            ChooseMethod(input.data(), output.data(), methodMask, speedThreshold, stats);
        // ChooseMethod left out holding the last trial's encoding, so the chosen method is encoded
        // again.
        const std::uint32_t length = m_codec.Encode(method, input.data(), output.data());
        // The checksum is taken over the unpacked block, which the reader compares after decoding.
        table[block] = {m_codec.Checksum(input.data()), method, static_cast<std::uint32_t>(position)};
        if (!WriteExact(pack, &length, sizeof(length)) || !WriteExact(pack, output.data(), length))
            fail("cannot write a block of", packPath);
        // The block table holds 32-bit offsets, so a pack whose records pass 4 GB fails.
        position += 4 + length;
        if (position > 0xFFFFFFFFull) fail("more than 4 GB of blocks in", packPath);
    }
    source.reset();

    if (ok && !m_bCancel)
    {
        if (std::fseek(pack, static_cast<long>(sizeof(header) + files.size() * sizeof(SPakFileEntry)),
                       SEEK_SET) != 0 ||
            !WriteExact(pack, table.data(), table.size() * sizeof(SPakBlockEntry)))
            fail("cannot write the block table of", packPath);
    }
    // A failed close is reported only when no earlier error is set, so the first reason is kept.
    if (std::fclose(pack) != 0 && ok) fail("cannot finish", packPath);
    if (!ok || m_bCancel)
    {
        // A cancel sets no error of its own, so one is set here.
        if (ok) m_lastError = "cancelled";
        plat::DeleteFile(packPath);
        return false;
    }

    stats.files = count;
    stats.totalSize = static_cast<std::uint32_t>(total);
    stats.blockSize = blockSize;
    stats.blocks = blocks;
    stats.packSize = static_cast<std::uint32_t>(position);
    if (statistics) *statistics = stats;
    return true;
}

// Creates every folder above the file named by path, outermost first, by recursing on the parent
// before creating it. For "out\\a\\b.txt" this creates "out" and then "out\\a". A path with no
// separator, a leading separator only, or a drive root needs nothing.
bool CPackBuilder::MakeDirectories(const char* path)
{
    const std::string text = path;
    const std::size_t last = text.find_last_of("\\/");
    if (last == std::string::npos || last == 0) return true;
    if (last == 2 && text[1] == ':') return true; // a drive root
    const std::string parent = text.substr(0, last);
    if (!MakeDirectories(parent.c_str())) return false;
    return plat::CreateDirectory(parent.c_str());
}

// Each entry's folders are made just before it is written, so that an
// entry refused (an unsafe name, a damaged block) leaves no empty folders;
// it is written under the name the pack stores, its own, which a caller's
// name finds whatever its case.
bool CPackBuilder::ExtractEntry(int entry, const std::string& prefix)
{
    const SPakFileEntry& file = m_reader.GetEntry(entry);
    if (!IsSafeEntryName(file.name))
    {
        SetError("%s: entry \"%s\" would be written outside %s", m_reader.GetPath().c_str(), file.name,
                 prefix.c_str());
        return false;
    }
    const std::string target = prefix + file.name;
    if (!MakeDirectories(target.c_str()))
    {
        SetError("cannot create the directories of %s", target.c_str());
        return false;
    }
    // Fewer bytes than the entry's size means a block failed to read, decode or match its
    // checksum, and then nothing is written.
    std::vector<std::uint8_t> data(file.size);
    if (m_reader.ReadAt(entry, 0, data.data(), file.size, true) != file.size)
    {
        SetError("%s: entry \"%s\" cannot be read (damaged block)", m_reader.GetPath().c_str(), file.name);
        return false;
    }
    std::FILE* out = plat::FOpen(target.c_str(), "wb");
    bool written = out && WriteExact(out, data.data(), data.size());
    if (out && std::fclose(out) != 0) written = false;
    if (!written)
    {
        SetError("cannot write %s", target.c_str());
        return false;
    }
    return true;
}

// Returns how many entries were written. A name the pack lacks, or an entry that fails, is
// skipped, and the last error then holds only the latest failure.
std::uint32_t CPackBuilder::Extract(const char* packPath, const char* destinationDir,
                                    const char* const* names, std::uint32_t count,
                                    const PackProgress& progress)
{
    XTRACE("CPackBuilder::Extract");
    m_bCancel = false;
    m_lastError.clear();
    if (!m_reader.Init(packPath))
    {
        SetError("%s is missing or not a valid pack", packPath);
        return 0;
    }
    m_reader.m_bVerifyStored = true; // what is written out is checked whole
    const std::string prefix = std::string(destinationDir) + "\\";
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < count && !m_bCancel; ++i)
    {
        if (progress) progress(names[i], 100.0f * i / count);
        // The lookup goes through the reader's upper-cased index, so letter case and '/' against
        // '\\' do not matter.
        const int entry = m_reader.FindFile(names[i]);
        if (entry < 0)
        {
            SetError("%s does not hold \"%s\"", packPath, names[i]);
            continue;
        }
        if (ExtractEntry(entry, prefix)) ++written;
    }
    m_reader.Free();
    return written;
}

// Covers only the entries the reader serves; entries that Init dropped as damaged are not among
// them.
std::uint32_t CPackBuilder::ExtractAll(const char* packPath, const char* destinationDir,
                                       const PackProgress& progress)
{
    XTRACE("CPackBuilder::ExtractAll");
    m_bCancel = false;
    m_lastError.clear();
    if (!m_reader.Init(packPath))
    {
        SetError("%s is missing or not a valid pack", packPath);
        return 0;
    }
    m_reader.m_bVerifyStored = true; // what is written out is checked whole
    const std::string prefix = std::string(destinationDir) + "\\";
    const int count = m_reader.GetFileCount();
    std::uint32_t written = 0;
    for (int i = 0; i < count && !m_bCancel; ++i)
    {
        if (progress) progress(m_reader.GetEntry(i).name, 100.0f * i / count);
        if (ExtractEntry(i, prefix)) ++written;
    }
    m_reader.Free();
    return written;
}

// These three refuse a pack that fails any of the reader's checks, not only
// its magic: the tables of a damaged pack would hand the caller counts and
// names of no file, and GetPackFileNames would write past its arrays.
bool GetPackInfo(const char* packPath, std::uint32_t* blocks, std::uint32_t* blockSize, std::uint32_t* files)
{
    ZREngine reader;
    if (!reader.Init(packPath)) return false;
    *blocks = reader.GetHeader().blocks;
    *blockSize = reader.GetHeader().blockSize;
    *files = reader.GetHeader().files;
    return true;
}

// names needs one array of kNameSize bytes for each entry the reader serves; the whole field is
// copied.
bool GetPackFileNames(const char* packPath, char** names)
{
    ZREngine reader;
    if (!reader.Init(packPath)) return false;
    for (int i = 0; i < reader.GetFileCount(); ++i)
        std::memcpy(names[i], reader.GetEntry(i).name, SPakFileEntry::kNameSize);
    return true;
}

// Returns the seconds, to the millisecond, taken to read every served entry through the reader,
// disk reads and decoding together, or -1 when the pack cannot be opened.
float MeasurePackDecode(const char* packPath, std::uint32_t* files, std::uint32_t* blocks,
                        std::uint32_t* blockSize, std::uint32_t* totalSize, std::uint32_t* packSize)
{
    ZREngine reader;
    if (!reader.Init(packPath)) return -1.0f;
    *files = reader.GetHeader().files;
    *blocks = reader.GetHeader().blocks;
    *blockSize = reader.GetHeader().blockSize;
    std::uint64_t total = 0;
    for (int i = 0; i < reader.GetFileCount(); ++i)
        total += reader.GetEntry(i).size;
    *totalSize = static_cast<std::uint32_t>(total);
    // packSize stays 0 when the file's size cannot be read.
    std::uint64_t length = 0;
    plat::GetFileSize(packPath, &length);
    *packSize = static_cast<std::uint32_t>(length);

    const std::uint32_t start = plat::GetTickCount();
    std::vector<std::uint8_t> data;
    for (int i = 0; i < reader.GetFileCount(); ++i)
    {
        data.resize(reader.GetEntry(i).size);
        reader.ReadAt(i, 0, data.data(), reader.GetEntry(i).size, true);
    }
    return static_cast<float>((plat::GetTickCount() - start) * 0.001);
}

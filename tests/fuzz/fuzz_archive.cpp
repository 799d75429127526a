// Fuzz target of the keyed record archive: any bytes as an archive file;
// every listed record is read whole (by key and by its place, quiet) and
// byte by byte past its end. A damage the scan could get past lists the
// records after it; the records that read, written into an archive with
// sums and read back, come back as they were.
#include "foundation/FileArchive.h"
#include "foundation/FileManager.h"
#include "tests/fuzz/FuzzCommon.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = []
    {
        fuzz::SetUp("archive");
        SetFileManager(new StdFileManager());
        return true;
    }();
    (void)ready;
    if (!fuzz::WriteFile("input.sav", data, size)) return 0;
    FileArchive archive;
    if (!archive.Open("input.sav"))
    {
        if (archive.GetDamage().empty()) std::abort(); // a refusal says why
        return 0;
    }
    CMemStream out;
    for (std::uint32_t i = 0; i < archive.GetRecordCount() && i < 64; ++i)
    {
        const CGuidKey key = archive.GetEntry(i).key;
        archive.ReadRecord(key, out);
        if (archive.BeginRecord(key))
        {
            std::uint8_t bytes[64];
            archive.ReadBytes(bytes, sizeof(bytes));
            archive.ReadBytes(bytes, sizeof(bytes));
        }
        archive.EndRecord();
    }
    archive.Close();

    // Quiet, by place: what reads is kept.
    FileArchive quiet;
    quiet.SetQuiet(true);
    if (!quiet.Open("input.sav")) std::abort();
    std::vector<std::pair<CGuidKey, std::vector<std::uint8_t>>> records;
    for (std::uint32_t i = 0; i < quiet.GetRecordCount() && i < 64; ++i)
    {
        CMemStream record;
        if (!quiet.ReadRecordAt(i, record))
        {
            if (quiet.GetReadFault().empty()) std::abort(); // a failed read says why
            continue;
        }
        const std::uint32_t length = quiet.GetEntry(i).size - 4;
        records.emplace_back(quiet.GetEntry(i).key, std::vector<std::uint8_t>(record.m_pData, record.m_pData + length));
    }
    quiet.Close();

    // The records that read, with sums, read back the same.
    {
        FileArchive summed;
        summed.SetSummed(true);
        if (!summed.Create("summed.sav")) std::abort();
        for (const auto& [key, bytes] : records)
        {
            CMemStream stream;
            if (!bytes.empty()) stream.Write(bytes.data(), std::uint32_t(bytes.size()));
            if (!summed.WriteRecord(key, stream)) std::abort();
        }
        summed.Close();
    }
    FileArchive back;
    back.SetQuiet(true);
    if (!back.Open("summed.sav") || !back.GetDamage().empty() || back.GetRecordCount() != records.size())
        std::abort();
    for (std::uint32_t i = 0; i < back.GetRecordCount(); ++i)
    {
        CMemStream record;
        if (!back.ReadRecordAt(i, record)) std::abort();
        const std::vector<std::uint8_t>& bytes = records[i].second;
        if (back.GetEntry(i).size - 4 != bytes.size()) std::abort();
        if (!bytes.empty() && std::memcmp(record.m_pData, bytes.data(), bytes.size()) != 0) std::abort();
    }
    back.Close();
    return 0;
}

// The records of a saved game's archive on disk as bytes, in the order they
// lie in the file, and an archive written back from them: the tests damage
// a record between the two.
#pragma once

#include "foundation/FileArchive.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace apptest
{

using Records = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

inline Records ReadRecords(const std::string& path)
{
    Records out;
    FileArchive archive;
    EXPECT_TRUE(archive.Open(path.c_str())) << path;
    for (std::uint32_t i = 0; i < archive.GetRecordCount(); ++i)
    {
        const CGuidKey key = archive.GetEntry(i).key;
        CMemStream s;
        EXPECT_TRUE(archive.ReadRecord(key, s)) << key.name;
        out.emplace_back(key.name, std::vector<std::uint8_t>(s.m_pData, s.m_pData + s.m_nCapacity));
    }
    return out;
}

// summed: with the sums a save carries (a damage made whole again to the
// archive, as a tool that writes records anew would).
inline void WriteRecords(const std::string& path, const Records& records, bool summed = false)
{
    FileArchive archive;
    archive.SetSummed(summed);
    ASSERT_TRUE(archive.Create(path.c_str()));
    for (const auto& [name, bytes] : records)
    {
        CMemStream s;
        if (!bytes.empty()) s.Write(bytes.data(), std::uint32_t(bytes.size()));
        CGuidKey key;
        ASSERT_TRUE(archive.WriteRecord(*MakeGuidKey(&key, name.c_str()), s));
    }
    archive.Close();
}

} // namespace apptest

#include "consoles/SaveRecords.h"

#include "app/SaveGameFile.h"
#include "foundation/ErrorLog.h"
#include "foundation/FileArchive.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"
#include "platform/Time.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
CGuidKey Key(const char* name)
{
    CGuidKey key;
    MakeGuidKey(&key, name);
    return key;
}

// The record's bytes into out; false when absent or unreadable.
bool Fetch(IArchive& archive, const char* name, CMemStream& out)
{
    if (!archive.HasRecord(Key(name))) return false;
    out.Free();
    return archive.ReadRecord(Key(name), out);
}

std::string Name32(const char* field)
{
    return std::string(field, strnlen(field, 32));
}

// A record holding a u32 length and that many characters. Absent: false,
// quietly; damaged: false with a line.
bool ReadText(IArchive& archive, const char* file, const char* name, std::string& out)
{
    CMemStream stream;
    if (!archive.HasRecord(Key(name))) return false;
    if (!Fetch(archive, name, stream))
    {
        g_ErrorLog.LogError("CSaveLoadGC::FindSaveFiles: '%s': record %s could not be read", file, name);
        return false;
    }
    std::uint32_t length = 0;
    if (stream.m_nCapacity < 4 || (std::memcpy(&length, stream.m_pData, 4), length > stream.m_nCapacity - 4))
    {
        g_ErrorLog.LogError("CSaveLoadGC::FindSaveFiles: '%s': record %s holds %u bytes, too few for its text",
                            file, name, stream.m_nCapacity);
        return false;
    }
    // Up to a zero byte, as the text was a C string when it was written.
    const char* text = reinterpret_cast<const char*>(stream.m_pData + 4);
    out.assign(text, strnlen(text, length));
    return true;
}
} // namespace

bool ReadSaveSummary(IArchive& archive, const char* file, SSaveSummary& out)
{
    out = SSaveSummary{};
    CMemStream stream;
    if (!Fetch(archive, "HEADER", stream))
    {
        g_ErrorLog.LogError("CSaveLoadGC::FindSaveFiles: '%s' has no readable HEADER; it is not listed", file);
        return false;
    }
    // Its first 516 bytes are the header; a shorter record has not got
    // them (read, the labels would come from past its end). A longer one,
    // or one of another kind, is listed as its bytes give it: a load
    // refuses it, and the list is where the player can delete it.
    SSaveHeader header;
    if (stream.m_nCapacity < sizeof header)
    {
        g_ErrorLog.LogError("CSaveLoadGC::FindSaveFiles: '%s': HEADER holds %u bytes, less than %zu; it is not listed",
                            file, stream.m_nCapacity, sizeof header);
        return false;
    }
    std::memcpy(&header, stream.m_pData, sizeof header);
    out.outside = header.outside;
    out.building = Name32(header.building);
    out.location = Name32(header.location);
    ReadText(archive, file, "PLAYER", out.player);
    // Only a missing caption reads "---"; an empty one stays empty (its row
    // still shows the save's time).
    if (!ReadText(archive, file, "CAPTION", out.caption)) out.caption = "---";
    return true;
}

bool ReadSaveScreen(IArchive& archive, const char* file, std::vector<std::uint8_t>& out, bool* damaged)
{
    out.clear();
    if (damaged) *damaged = false;
    CMemStream stream;
    if (!archive.HasRecord(Key("SCREEN"))) return false;
    if (!Fetch(archive, "SCREEN", stream) || stream.m_nCapacity != CSavedGames::kScreenBytes)
    {
        g_ErrorLog.LogError("CSaveLoadGC::OnChange: '%s': SCREEN is damaged (%u bytes); no picture is shown", file,
                            stream.m_nCapacity);
        if (damaged) *damaged = true;
        return false;
    }
    out.assign(stream.m_pData, stream.m_pData + CSavedGames::kScreenBytes);
    return true;
}

std::string FormatSaveLabel(int hour, int minute, int day, int month, int year)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s%d:%s%d | %s%d.%s%d.%d", hour <= 9 ? "0" : "", hour,
                  minute <= 9 ? "0" : "", minute, day <= 9 ? "0" : "", day, month <= 9 ? "0" : "", month, year);
    return text;
}

bool IsSaveLabel(const std::string& text)
{
    // "HH:MM | DD.MM." and at least one digit of the year, nothing else.
    static constexpr char kForm[] = "99:99 | 99.99.";
    const std::size_t fixed = sizeof kForm - 1;
    if (text.size() <= fixed) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (i >= fixed ? !digit : (kForm[i] == '9' ? !digit : text[i] != kForm[i])) return false;
    }
    return true;
}

int SaveSortKey(std::uint64_t fileTimeUtc)
{
    std::uint16_t date = 0, time = 0;
    if (!plat::FileTimeToDosDateTime(fileTimeUtc, &date, &time)) return 0;
    return int(((std::uint32_t(date) << 16) + time) >> 1);
}

std::vector<int> SortSaveIndices(const std::vector<int>& keys)
{
    const int n = int(keys.size());
    std::vector<int> index(keys.size());
    for (int i = 0; i < n; ++i) index[i] = i;
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && keys[index[j + gap]] < keys[index[j]]; j -= gap)
                std::swap(index[j], index[j + gap]);
    return index;
}

/*
 * Keeps the quest log as three growable arrays (journal entries, quests and parts), filled by the
 * Add methods and searched by exact comparison of fixed 32-byte name fields. AddPart marks the
 * first entry with a matching name as updated, and it appends the part whether or not an entry
 * matched. SaveToStream writes the version and then each array. Read parses all three arrays into
 * temporaries, so LoadFromStream assigns them only after every array has been read. CheckStream
 * runs the same parse and drops the result.
 */
#include "script/game/QuestLog.h"

#include "foundation/ErrorLog.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"

#include <cstdio>
#include <cstring>
#include <string>

IQuestLog* g_pQuestLog = nullptr;
std::uint32_t g_iIQuestLog = static_cast<std::uint32_t>(-1);

namespace
{
// Zeroes the whole field before copying, so the bytes after the text are always zero; snprintf
// keeps at most N-1 characters, so a 40-character text in a 32-byte field keeps 31.
template <std::size_t N> void SetName(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::snprintf(field, N, "%s", text ? text : "");
}

template <std::size_t N> bool NameIs(const char (&field)[N], const char* text)
{
    // A null text never matches. The strlen check stops a longer text from matching a field that
    // holds 32 characters with no terminator, where strncmp over N bytes alone would report equal.
    return text && std::strncmp(field, text, N) == 0 && std::strlen(text) < N;
}

void WriteU32(CMemStream& stream, std::uint32_t value)
{
    // Writes the bytes low first whatever the host order, so 257 is written as 01 01 00 00.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

} // namespace

CQuestLog::CQuestLog()
{
    m_Entries.Init(10, 10);
    m_Quests.Init(100, 20);
    m_Parts.Init(10, 10);
}

CQuestLog::~CQuestLog() = default;

CGuidKey CQuestLog::GetGUID() const
{
    CGuidKey key;
    MakeGuidKeyConcat(&key, "IGUID_", "IQuestLog");
    return key;
}

void CQuestLog::GetEntries(std::vector<SQuestEntry>& out)
{
    out.assign(m_Entries.data, m_Entries.data + m_Entries.count);
}

SQuestRecord* CQuestLog::FindQuest(const char* id)
{
    // Because the search runs backwards, a duplicate id finds the quest added most recently.
    for (std::uint32_t i = m_Quests.count; i-- > 0;)
        if (NameIs(m_Quests[i].id, id))
            return &m_Quests[i];
    return nullptr;
}

SQuestEntry* CQuestLog::FindEntry(const char* name)
{
    for (std::uint32_t i = m_Entries.count; i-- > 0;)
        if (NameIs(m_Entries[i].name, name))
            return &m_Entries[i];
    return nullptr;
}

void CQuestLog::GetParts(const char* id, std::vector<std::string>& out)
{
    out.clear();
    // Matches both quest ids and entry names, since a part may belong to either; strnlen keeps the
    // copy within the 32-byte key even when the key has no terminator.
    for (std::uint32_t i = 0; i < m_Parts.count; ++i)
        if (NameIs(m_Parts[i].id, id))
            out.emplace_back(m_Parts[i].key, strnlen(m_Parts[i].key, sizeof(m_Parts[i].key)));
}

void CQuestLog::AddEntry(const char* name)
{
    SQuestEntry entry = {};
    SetName(entry.name, name);
    entry.updated = 1;
    m_Entries.Append(entry);
}

void CQuestLog::AddQuest(const char* id, const char* titleKey, std::int32_t number, const char* timer)
{
    SQuestRecord quest = {};
    SetName(quest.id, id);
    SetName(quest.titleKey, titleKey);
    quest.number = number;
    SetName(quest.timer, timer);
    m_Quests.Append(quest);
}

void CQuestLog::SetQuestFailed(const char* id)
{
    if (SQuestRecord* quest = FindQuest(id))
        quest->failed = 1;
}

void CQuestLog::SetQuestCompleted(const char* id)
{
    if (SQuestRecord* quest = FindQuest(id))
        quest->completed = 1;
}

bool CQuestLog::AddPart(const char* id, const char* partKey)
{
    bool found = false;
    // Stops at the first match, so any later entry with the same name keeps its old updated flag.
    for (std::uint32_t i = 0; i < m_Entries.count && !found; ++i)
        if (NameIs(m_Entries[i].name, id))
        {
            m_Entries[i].updated = 1;
            found = true;
        }
    // The part is stored even when no entry matched, as it is for a quest id.
    SQuestPart part = {};
    SetName(part.id, id);
    SetName(part.key, partKey);
    m_Parts.Append(part);
    return found;
}

bool CQuestLog::Contains(const char* name)
{
    for (std::uint32_t i = 0; i < m_Entries.count; ++i)
        if (NameIs(m_Entries[i].name, name))
            return true;
    // Quests are matched by their title key only; a quest id alone is not found here.
    for (std::uint32_t i = 0; i < m_Quests.count; ++i)
        if (NameIs(m_Quests[i].titleKey, name))
            return true;
    for (std::uint32_t i = 0; i < m_Parts.count; ++i)
        if (NameIs(m_Parts[i].key, name))
            return true;
    return false;
}

void CQuestLog::SetEntryState(const char* name, std::uint8_t state)
{
    for (std::uint32_t i = 0; i < m_Entries.count; ++i)
        if (NameIs(m_Entries[i].name, name))
        {
            m_Entries[i].state = state;
            return;
        }
}

void CQuestLog::Init()
{
    m_Entries.Clear();
    m_Quests.Clear();
    m_Parts.Clear();
}

void CQuestLog::SaveToStream(CMemStream& stream)
{
    WriteU32(stream, kVersion);
    m_Entries.Write(stream);
    m_Quests.Write(stream);
    m_Parts.Write(stream);
}

// The three arrays, whatever the version (another one is read with the
// layout of this one); names terminated, padding zeroed. The version's line
// is written before the arrays are read: it stays when they turn out
// damaged (the reader then throws, nothing taken).
struct CQuestLog::SRead
{
    std::vector<SQuestEntry> entries;
    std::vector<SQuestRecord> quests;
    std::vector<SQuestPart> parts;
};

CQuestLog::SRead CQuestLog::Read(CMemStream& stream, bool sayVersion)
{
    CStreamReader in(stream, "QUESTLOG chunk");
    // The version is read before the arrays; CheckStream passes false, so it reads another version
    // silently.
    const std::uint32_t version = in.U32();
    if (version != kVersion && sayVersion) g_ErrorLog.LogError("CQuestLog::LoadFromStream version check fail");
    SRead read;
    try
    {
        read.entries = SGrowArray<SQuestEntry>::Read(in, "entry count");
        read.quests = SGrowArray<SQuestRecord>::Read(in, "quest count");
        read.parts = SGrowArray<SQuestPart>::Read(in, "part count");
    }
    catch (const CStreamError& e)
    {
        // Damage in a chunk of another version may be a layout this one
        // does not know: the refusal says so.
        if (version == kVersion) throw;
        // Only a chunk of another version gets its versions added, e.g. "... (its version is 256,
        // not 257)".
        throw CStreamError(std::string(e.what()) + " (its version is " + std::to_string(version) + ", not " +
                           std::to_string(kVersion) + ")");
    }
    for (SQuestEntry& entry : read.entries)
    {
        // Forcing the last byte to zero keeps later strnlen and strncmp calls inside each field,
        // and the pad bytes are written back as zero.
        entry.name[31] = '\0';
        entry.pad[0] = entry.pad[1] = 0;
    }
    for (SQuestRecord& quest : read.quests)
    {
        quest.id[31] = quest.titleKey[31] = quest.timer[31] = '\0';
        quest.pad[0] = quest.pad[1] = 0;
    }
    for (SQuestPart& part : read.parts)
        part.id[31] = part.key[31] = '\0';
    return read;
}

void CQuestLog::CheckStream(CMemStream& stream)
{
    Read(stream, false);
}

void CQuestLog::LoadFromStream(CMemStream& stream)
{
    // Read finishes or throws before any Assign, so a damaged chunk leaves all three arrays as
    // they were.
    SRead read = Read(stream, true);
    m_Entries.Assign(read.entries);
    m_Quests.Assign(read.quests);
    m_Parts.Assign(read.parts);
}

namespace
{
IBaseInterface* CreateQuestLog()
{
    return new CQuestLog();
}
} // namespace

void RegisterQuestLogClass()
{
    // Registers under the same GUID text that GetGUID builds from "IGUID_" and "IQuestLog".
    RegisterClassFactory(&g_iIQuestLog, CreateQuestLog, "IGUID_IQuestLog");
}

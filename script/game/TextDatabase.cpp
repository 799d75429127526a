#include "script/game/TextDatabase.h"

#include "foundation/AssetMisses.h"
#include "foundation/ErrorLog.h"
#include "foundation/LogText.h"
#include "foundation/Random.h"
#include "foundation/Settings.h"
#include "platform/File.h"
#include "platform/Ini.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

ITextDB* g_pTextDB = nullptr;
std::uint32_t g_iITextDB = static_cast<std::uint32_t>(-1);

CTextDB::~CTextDB()
{
    Close();
}

CGuidKey CTextDB::GetGUID() const
{
    CGuidKey key;
    MakeGuidKeyConcat(&key, "IGUID_", "ITextDB");
    return key;
}

void CTextDB::ClearCache()
{
    m_iUseCounter = 0;
    for (STextCacheEntry& entry : m_Cache)
    {
        entry.stamp = 0;
        entry.key[0] = '\0';
    }
}

bool CTextDB::Open()
{
    XTRACE("CTextDB::Open");
    Close();
    const std::string base = m_baseDir.empty() ? GetEngineBaseDirectory() : m_baseDir;
    char file[1024];
    plat::GetPrivateProfileString("PATH", "TextFile", "SCRIPT\\Quest.dat", file, sizeof(file),
                                  (base + "DATA\\CONFIG\\cfg.ini").c_str());
    const std::string path = file[0] == '/' ? std::string(file) : base + file;
    if (!m_DataBase.OpenDatabase(path.c_str(), false, false))
    {
        g_ErrorLog.LogError("CTextDB::Open cannot open the text file '%s'", path.c_str());
        return false;
    }
    m_DataBase.SelectTable("INFORMATION");
    CheckTexts();
    ClearCache();
    m_bOpen = true;
    return true;
}

namespace
{
// Why one record's bytes are no record of the table (null: they are one):
// every field a {u32 id, u32 length, value} of a field the table has, a
// string ending with its NUL, a number four bytes.
const char* RecordFault(const std::vector<std::uint8_t>& bytes, const std::vector<SDbField>& fields,
                        std::uint32_t table)
{
    std::size_t at = 0;
    while (at < bytes.size())
    {
        if (bytes.size() - at < 8) return "a field header is cut short";
        std::uint32_t id = 0, length = 0;
        std::memcpy(&id, bytes.data() + at, 4);
        std::memcpy(&length, bytes.data() + at + 4, 4);
        at += 8;
        if (length > bytes.size() - at) return "a field value runs past the end of the record";
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const SDbField& f) { return f.tableId == table && f.id == id; });
        if (field == fields.end()) return "it holds a field the table does not have";
        if (field->type == DataBase::kString && (length == 0 || bytes[at + length - 1] != 0))
            return "a text does not end";
        if ((field->type == DataBase::kInteger || field->type == DataBase::kFloat) && length != 4)
            return "a number is not four bytes";
        at += length;
    }
    return nullptr;
}
} // namespace

void CTextDB::CheckTexts()
{
    // A text file of damaged records opens like a good one, and its texts
    // would show empty one by one: each record is checked once here, and
    // the damage is said in one line.
    const std::uint32_t table = m_DataBase.GetSelectedTableId();
    std::FILE* data = plat::FOpen(m_DataBase.GetDataPath().c_str(), "rb");
    if (!data) return;
    long fileSize = -1;
    if (std::fseek(data, 0, SEEK_END) == 0) fileSize = std::ftell(data);
    std::size_t records = 0, damaged = 0;
    std::string first;
    std::vector<std::uint8_t> bytes;
    for (const SDbIndexEntry& entry : m_DataBase.GetIndex())
    {
        if (entry.tableId != table) continue;
        ++records;
        // Records past the end of a cut file the database has said already.
        if (fileSize < 0 || std::uint64_t(entry.offset) + entry.length > std::uint64_t(fileSize)) continue;
        const char* fault = nullptr;
        bytes.resize(std::min<std::uint32_t>(entry.length, 256 * (8 + DataBase::kMaxValue)));
        if (bytes.size() < entry.length)
            fault = "it is longer than any record can be";
        else if (std::fseek(data, long(entry.offset), SEEK_SET) != 0 ||
                 (!bytes.empty() && std::fread(bytes.data(), bytes.size(), 1, data) != 1))
            fault = "its bytes lie past the end of the file";
        else
            fault = RecordFault(bytes, m_DataBase.GetFields(), table);
        if (fault && damaged++ == 0)
        {
            // Built by appending to a new string: GCC 12 at -O2 takes both a
            // literal + a temporary (an insert at its front) and a literal
            // assigned to a string (a replace) for overlapping copies
            // (-Wrestrict).
            std::string text(1, '"');
            text += EscapeForLog(std::string_view(entry.name, strnlen(entry.name, sizeof entry.name)));
            text += "\": ";
            text += fault;
            first = std::move(text);
        }
    }
    std::fclose(data);
    if (damaged)
        g_ErrorLog.LogError(
            "CTextDB::Open: \"%s\": %zu of its %zu texts are damaged (the first, %s); their keys "
            "are shown instead",
            m_DataBase.GetDataPath().c_str(), damaged, records, first.c_str());
}

void CTextDB::Close()
{
    if (m_bOpen)
        m_DataBase.CloseDatabase();
    m_bOpen = false;
}

bool CTextDB::HasKey(STextKey key)
{
    key.name[31] = '\0';
    return m_bOpen && m_DataBase.FindRecord(key.name) >= 0;
}

bool CTextDB::GetText(STextKey key, CXAnsiString& text)
{
    CXAnsiString name;
    const bool found = Lookup(key, text, name);
    if (found && text.IsEmpty())
        text = name;
    return found;
}

bool CTextDB::GetName(STextKey key, CXAnsiString& name)
{
    CXAnsiString text;
    const bool found = Lookup(key, text, name);
    if (!found)
    {
        key.name[31] = '\0';
        name = key.name;
    }
    return found;
}

bool CTextDB::Lookup(STextKey key, CXAnsiString& text, CXAnsiString& name)
{
    key.name[31] = '\0';
    if (!HasKey(key))
    {
        if (m_bOpen) NoteMissingAsset("text", key.name);
        text = key.name;
        name = "";
        return false;
    }
    // The key and its usable variants are equally likely.
    const std::string base = key.name;
    auto variant = [&base](int i) { return base + "." + std::to_string(i); };
    int n = 1;
    for (;; ++n)
    {
        const std::string candidate = variant(n);
        if (candidate.size() >= sizeof(key.name) || m_DataBase.FindRecord(candidate.c_str()) < 0 ||
            !m_DataBase.Get(candidate.c_str()) || m_DataBase.GetIntegerField("DELETED") != 0)
            break;
    }
    const int r = g_Random.RandomInt(n);
    if (r != 0)
        std::memcpy(key.name, variant(r).c_str(), variant(r).size() + 1);

    const std::uint32_t stamp = ++m_iUseCounter;
    int freeEntry = -1;
    int oldest = -1;
    int hit = -1;
    for (int i = 0; i < kCacheSize && hit < 0; ++i)
    {
        const STextCacheEntry& entry = m_Cache[i];
        if (!entry.stamp)
            freeEntry = i;
        else if (std::strcmp(entry.key, key.name) == 0)
            hit = i;
        else if (oldest < 0 || entry.stamp < m_Cache[oldest].stamp)
            oldest = i;
    }
    STextCacheEntry& entry = m_Cache[hit >= 0 ? hit : freeEntry >= 0 ? freeEntry : oldest];
    entry.stamp = stamp;
    if (hit < 0)
    {
        std::memcpy(entry.key, key.name, sizeof(entry.key));
        static char buffer[DataBase::kMaxValue + 1];
        entry.text = "";
        entry.name = "";
        if (m_DataBase.Get(key.name))
        {
            m_DataBase.GetStringField("TEXT", buffer, sizeof(buffer));
            entry.text = buffer;
            m_DataBase.GetStringField("NAME", buffer, sizeof(buffer));
            entry.name = buffer;
        }
        else
            entry.text = key.name; // a damaged record: its key, as for a missing one
    }
    // Also on a hit: a clan named after the entry was cached shows at once.
    if (std::strcmp(key.name, "ORG_PLAYER") == 0 && m_fnClanName)
    {
        const std::string clan = m_fnClanName();
        if (!clan.empty())
            entry.name = clan.c_str();
    }
    text = entry.text;
    name = entry.name;
    return true;
}

namespace
{
IBaseInterface* CreateTextDB()
{
    return new CTextDB();
}
} // namespace

void RegisterTextDBClass()
{
    RegisterClassFactory(&g_iITextDB, CreateTextDB, "IGUID_ITextDB");
}

/*
 * Builds the list of non-deleted record names of one g_ResourceDB section and maps names to
 * indices and back. Init must run first: it resets the state, selects the section, counts the live
 * records, sizes the pool and then adds their names in section order, so index i is the i-th
 * listed record. The field readers select the stored section again before each read, because
 * g_ResourceDB holds one selection shared by all managers.
 */
#include "foundation/DefaultManager.h"

#include "foundation/AssetMisses.h"
#include "foundation/ErrorLog.h"
#include "foundation/LogWriter.h"
#include "foundation/ResourceDB.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

DefaultManager::DefaultManager() = default;

DefaultManager::~DefaultManager() = default;

bool DefaultManager::Init(const char* section)
{
    {
        XTRACE("DefaultManager::Init");
        m_pLogWriter.reset();
        std::snprintf(m_szSection, sizeof(m_szSection), "%s", section);
        m_nCount = 0;
        // Emptied before the selection, so a failed selection leaves an empty list.
        m_Names.Init(0, 0);
    }
    {
        // A failure of the selection says so on the call path, apart from one
        // of the record walk; one entry, not this one within the other.
        XTRACE("DefaultManager::Init->SelectSection");
        if (!g_ResourceDB.SelectSection(section, true)) return false;
    }

    XTRACE("DefaultManager::Init");
    // Two passes: the pool is sized for exactly the listed names.
    std::int32_t count = 0;
    for (int more = g_ResourceDB.First(); more; more = g_ResourceDB.Next())
    {
        // A missing "Deleted" field reads as -1, so only an explicit 1 drops a record.
        if (g_ResourceDB.GetIntegerField(g_ResourceDB.GetCurrentRecordName(), "Deleted", -1) != 1) ++count;
    }
    // The pool gets exactly count slots and 32 bytes of text per name.
    m_Names.Init(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count) * 32);
    for (int more = g_ResourceDB.First(); more; more = g_ResourceDB.Next())
    {
        const char* name = g_ResourceDB.GetCurrentRecordName();
        if (g_ResourceDB.GetIntegerField(name, "Deleted", -1) != 1) m_Names.Add(name);
    }
    m_nCount = static_cast<std::int32_t>(m_Names.GetCount());
    return true;
}

std::int32_t DefaultManager::FindName(const char* name) const
{
    if (!name) return -1;
    const std::int32_t id = m_Names.Find(name);
    // A miss on kDefaultName is not noted, since that name stands for "none".
    if (id < 0 && m_szAssetKind && std::strcmp(name, kDefaultName) != 0) NoteMissingAsset(m_szAssetKind, name);
    return id;
}

const char* DefaultManager::GetName(std::int32_t index) const
{
    if (index < 0 || index >= m_nCount) return nullptr;
    return m_Names.Get(static_cast<std::uint32_t>(index));
}

const char* DefaultManager::GetNameOrDefault(std::int32_t index) const
{
    const char* name = GetName(index);
    return name ? name : kDefaultName;
}

void DefaultManager::GetVectorField(float out[3], std::int32_t index, const char* field)
{
    out[0] = out[1] = out[2] = 0.0f;
    const char* name = GetName(index);
    if (!name) return;
    // Another manager may have selected its own section since Init.
    g_ResourceDB.SelectSection(m_szSection, false);
    char text[256];
    g_ResourceDB.GetStringField(name, field, text, sizeof(text));
    const char* part = text;
    // Text "1.5,2" gives 1.5 and 2, then strchr finds no comma, so out[2] stays 0.
    for (int i = 0; i < 3 && part; ++i)
    {
        out[i] = static_cast<float>(std::atof(part));
        part = std::strchr(part, ',');
        if (part) ++part;
    }
}

std::uint32_t DefaultManager::GetHexField(std::int32_t index, const char* field)
{
    const char* name = GetName(index);
    if (!name) return 0;
    g_ResourceDB.SelectSection(m_szSection, false);
    char text[256];
    g_ResourceDB.GetStringField(name, field, text, sizeof(text));
    unsigned value = 0;
    // Text that does not parse as hexadecimal gives 0.
    if (std::sscanf(text, "%x", &value) != 1) return 0;
    return value;
}

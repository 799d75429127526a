/*
 * Keeps a fixed array of keyed entries packed at its front in insertion order: Add appends at the
 * count, and RemoveAt closes the gap left behind.
 */
#include "units/GuidKeyList.h"

#include "foundation/ErrorLog.h"

bool CGuidKeyList::Add(const SGuidKeyEntry& entry)
{
    if (m_nCount < 0 || m_nCount >= kMaxEntries)
    {
        g_ErrorLog.LogError("CGuidKeyList::Add: the list holds %d entries, no room for item %d", m_nCount,
                            entry.m_Key.Index());
        return false;
    }
    m_Entries[m_nCount++] = entry;
    return true;
}

void CGuidKeyList::RemoveAt(int index)
{
    if (index < 0 || index >= m_nCount || m_nCount > kMaxEntries) return;
    for (int i = index; i + 1 < m_nCount; ++i)
        m_Entries[i] = m_Entries[i + 1];
    // The freed last slot is reset to a default entry, so slots past the count stay blank.
    m_Entries[--m_nCount] = SGuidKeyEntry{};
}

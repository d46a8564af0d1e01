/*
 * Mirrors five preference keys in a vector whose length stays at kCount, so a range check is
 * enough before indexing it. Add and Promote reread the keys, change the vector and write it back
 * through the store's setters, which alter the document in memory; writing the file is left to the
 * store.
 */
#include "controller/RecentFiles.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include <algorithm>
#include <string>

namespace {

std::string KeyOf(int index)
{
    return "Recent" + std::to_string(index);
}

} // namespace

RecentFiles::RecentFiles(Preferences* prefs)
    : m_prefs(prefs ? prefs : CTolvane::GetPreferences()), m_entries(kCount)
{
    // The keys are created before the first Reload, so it finds all five and logs none as missing.
    for (int i = 0; i < kCount; ++i) m_prefs->SetDefaultString(KeyOf(i).c_str(), std::wstring());
    Reload();
}

std::wstring RecentFiles::Get(int index) const
{
    if (index < 0 || index >= kCount) return std::wstring();
    return m_entries[static_cast<size_t>(index)];
}

void RecentFiles::Reload()
{
    std::wstring scratch;
    for (int i = 0; i < kCount; ++i) {
        m_prefs->GetString(KeyOf(i).c_str(), scratch);
        m_entries[static_cast<size_t>(i)] = scratch;
    }
}

void RecentFiles::Add(const std::wstring& path)
{
    Reload();
    auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found == m_entries.end()) {
        m_entries.pop_back();
        m_entries.insert(m_entries.begin(), path);
    } else if (found != m_entries.begin()) {
        // Only two entries move: with A, B, C listed, adding C gives C, B, A and not C, A, B.
        std::swap(*found, m_entries.front());
    }
    Save();
}

void RecentFiles::Promote(int index)
{
    if (index < 1 || index >= kCount) return;
    Reload();
    std::swap(m_entries[0], m_entries[static_cast<size_t>(index)]);
    Save();
}

void RecentFiles::Save()
{
    for (int i = 0; i < kCount; ++i) m_prefs->SetString(KeyOf(i).c_str(), m_entries[static_cast<size_t>(i)]);
}

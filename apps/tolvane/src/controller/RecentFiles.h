#pragma once
/// `RecentFiles`: the five files opened last, most recent first, kept in the
/// preferences under "Recent0" to "Recent4". Entries are full paths as the
/// callers give them (empty text for an unused entry).
///
/// Several lists may live at once (the main window's, the welcome panel's).
/// Each change first rereads the stored entries and then writes all five at
/// once, so a list never puts back a stale copy over what another list
/// stored meanwhile; a list that is destroyed writes nothing.
///
/// Thread rules: user-interface thread only.

#include <string>
#include <vector>

class Preferences;

class RecentFiles
{
public:
    static constexpr int kCount = 5;

    /// A list reading `prefs` (the process's store when null), which must
    /// outlive it. Missing keys are created empty.
    explicit RecentFiles(Preferences* prefs = nullptr);

    /// Always 5.
    int GetCount() const { return kCount; }
    /// Entry `index` as last read or written; empty for an index outside
    /// 0..4.
    std::wstring Get(int index) const;
    /// Puts `path` first: a new path pushes the others down and drops the
    /// fifth; a path already listed at k exchanges places with the first.
    /// Exact, case-sensitive comparison. Then saves.
    void Add(const std::wstring& path);
    /// For 1 to 4 exchanges entries 0 and `index` and saves; any other
    /// index does nothing.
    void Promote(int index);
    /// Rereads the stored entries. A key that holds no string takes the
    /// text of the entry before it.
    void Reload();

private:
    void Save();

    Preferences* m_prefs;
    std::vector<std::wstring> m_entries;
};

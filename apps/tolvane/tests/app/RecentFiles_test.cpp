/*
 * Checks the list of five recent paths together with the preference keys Recent0 to Recent4 that
 * back it. The helpers write and read those keys directly, so a test can compare what the list
 * reports with what was stored. Keys are filled before a list is constructed on them, and the
 * lists share one Preferences object that must outlive them.
 */
#include "controller/Preferences.h"
#include "controller/RecentFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::wstring>;

Entries Stored(const Preferences& prefs)
{
    Entries out;
    for (int i = 0; i < RecentFiles::kCount; ++i) {
        // The marker differs from an empty string, so a key that was not filled in cannot pass for
        // an empty entry.
        std::wstring value = L"<missing>";
        prefs.GetString(("Recent" + std::to_string(i)).c_str(), value);
        out.push_back(value);
    }
    return out;
}

// The entries must number at least kCount, because the index is not checked.
void Store(Preferences& prefs, const Entries& entries)
{
    for (int i = 0; i < RecentFiles::kCount; ++i)
        prefs.SetString(("Recent" + std::to_string(i)).c_str(), entries[static_cast<size_t>(i)]);
}

Entries Listed(const RecentFiles& list)
{
    Entries out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.Get(i));
    return out;
}

const Entries kABCDE = {L"/p/A.stl", L"/p/B.stl", L"/p/C.stl", L"/p/D.stl", L"/p/E.stl"};

} // namespace

TEST(RecentFiles, FreshPreferencesGiveFiveEmptyEntriesAndKeys)
{
    Preferences prefs;
    const RecentFiles list(&prefs);
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(Listed(list), Entries(5));
    // No path was added, so the five empty keys must come from constructing the list.
    EXPECT_EQ(Stored(prefs), Entries(5));
}

TEST(RecentFiles, AddAndPromoteKeepTheOrder)
{
    struct Case
    {
        const char* name;
        std::wstring added; // empty: promote instead
        int promoted;
        // Adding a listed path or promoting an index exchanges two entries and leaves the rest in
        // place: D moves to the front and A takes D's old fourth place. A new path shifts the
        // others down instead.
        Entries expected;
    };
    const std::vector<Case> cases = {
        {"a listed path swaps with the first",
         L"/p/D.stl",
         0,
         {L"/p/D.stl", L"/p/B.stl", L"/p/C.stl", L"/p/A.stl", L"/p/E.stl"}},
        {"a new path pushes the fifth out",
         L"/p/F.stl",
         0,
         {L"/p/F.stl", L"/p/A.stl", L"/p/B.stl", L"/p/C.stl", L"/p/D.stl"}},
        {"the first stays first", L"/p/A.stl", 0, kABCDE},
        {"letter case makes a new entry",
         L"/p/a.stl",
         0,
         {L"/p/a.stl", L"/p/A.stl", L"/p/B.stl", L"/p/C.stl", L"/p/D.stl"}},
        {"promote 3", L"", 3, {L"/p/D.stl", L"/p/B.stl", L"/p/C.stl", L"/p/A.stl", L"/p/E.stl"}},
        {"promote 0 does nothing", L"", 0, kABCDE},
        {"promote 5 does nothing", L"", 5, kABCDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences prefs;
        Store(prefs, kABCDE);
        RecentFiles list(&prefs);
        if (!c.added.empty())
            list.Add(c.added);
        else
            list.Promote(c.promoted);
        EXPECT_EQ(Listed(list), c.expected);
        // The list is still alive here, so the change must reach the keys at once and not wait for
        // the destructor.
        EXPECT_EQ(Stored(prefs), c.expected);
    }
}

TEST(RecentFiles, AMissingKeyTakesTheEntryBeforeIt)
{
    Preferences prefs;
    prefs.SetString("Recent0", L"/p/A.stl");
    // An integer under the key is no string, so entry 1 counts as missing and repeats entry 0.
    prefs.SetInt("Recent1", 7);
    const RecentFiles list(&prefs);
    EXPECT_EQ(list.Get(1), L"/p/A.stl");
    // An index past the end gives an empty path.
    EXPECT_EQ(list.Get(7), L"");
}

// Two lists made at the same time (the main window's and the welcome
// panel's): what one stored must survive the other's later change and its
// destruction.
TEST(RecentFiles, ListsSavedByDifferentWindowsKeepEachOthersEntries)
{
    Preferences prefs;
    Store(prefs, kABCDE);
    auto window = std::make_unique<RecentFiles>(&prefs);
    {
        RecentFiles welcome(&prefs);
        welcome.Add(L"/p/F.stl");
    }
    // This list was made before F was stored, so Add has to start from the stored entries: F, A,
    // B, C, D becomes G, F, A, B, C.
    window->Add(L"/p/G.stl");
    window.reset();
    EXPECT_EQ(Stored(prefs), (Entries{L"/p/G.stl", L"/p/F.stl", L"/p/A.stl", L"/p/B.stl", L"/p/C.stl"}));
}

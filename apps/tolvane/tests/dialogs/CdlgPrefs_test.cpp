// The preferences dialog's settings read from and applied to the store,
// without a window.
#include "dialogs/CdlgPrefs.h"

#include "controller/Preferences.h"
#include "view/DrawPrimitives.h"

#include "tolvane/model/PolygonEdge.h"

#include <gtest/gtest.h>

namespace {

// The edge finder and the marker are process-wide switches: each test puts
// them back.
class PrefsSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetFindPolygonEdges(m_edges);
        SetShowFullProgramZero(m_fullZero);
    }

    // A store of its own, unlike the shared one behind GetPreferences. GoogleTest builds a new
    // fixture for each test, so it starts empty.
    Preferences prefs;

private:
    // These initialisers run when the fixture is constructed, before the test body can change the
    // switches, so they hold the values to restore.
    bool m_edges = GetFindPolygonEdges();
    bool m_fullZero = GetShowFullProgramZero();
};

TEST_F(PrefsSettingsTest, MissingKeysReadAsTheDefaults)
{
    // The edge setting is read from the process-wide switch and not from the store, so it needs a
    // known value first.
    SetFindPolygonEdges(true);
    const PrefsSettings s = ReadPrefsSettings(prefs);
    EXPECT_TRUE(s.showGeometryEdges);
    EXPECT_TRUE(s.showThickLines);
    EXPECT_TRUE(s.showFullProgramZero);
    EXPECT_FALSE(s.displayMM);
}

TEST_F(PrefsSettingsTest, WhatIsAppliedIsReadBack)
{
    struct Case
    {
        const char* name;
        PrefsSettings settings;
    };
    const Case cases[] = {
        {"all off, inches", {false, false, false, false}},
        {"all on, millimetres", {true, true, true, true}},
        {"mixed", {false, true, false, true}},
    };
    // The cases share one store, so each must overwrite the last: the second turns back on what
    // the first stored as false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplyPrefsSettings(prefs, c.settings);
        const PrefsSettings back = ReadPrefsSettings(prefs);
        EXPECT_EQ(back.showGeometryEdges, c.settings.showGeometryEdges);
        EXPECT_EQ(back.showThickLines, c.settings.showThickLines);
        EXPECT_EQ(back.showFullProgramZero, c.settings.showFullProgramZero);
        EXPECT_EQ(back.displayMM, c.settings.displayMM);
        EXPECT_EQ(GetShowFullProgramZero(), c.settings.showFullProgramZero);
        // Seeded with the opposite: when false was applied this starts true, and only a real read
        // makes it match.
        bool stored = !c.settings.showFullProgramZero;
        EXPECT_TRUE(prefs.GetBool("ShowFullProgramZero", stored));
        EXPECT_EQ(stored, c.settings.showFullProgramZero);
    }
    EXPECT_FALSE(prefs.Has("ShowGeometryEdges")) << "the edge switch is not stored";
}

} // namespace

// The file-open prompt after a cancel (the toolkit's native file chooser
// gives no path unless a person picks one); the retract height comes from
// the preferences in its stored unit.
#include "gui/FilePrompt.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include <filesystem>
#include <fstream>

namespace {

// Adds nothing to ControllerTest, whose Root() gives the folder the tests below write into.
class FilePromptTest : public tl::test::ControllerTest
{};

TEST_F(FilePromptTest, ACancelReturnsNothingAndKeepsTheRememberedFolder)
{
    Preferences* prefs = CTolvane::GetPreferences();
    // A recognisable value: finding it again after the cancel shows that the prompt did not store
    // anything.
    prefs->SetString("LastOpenPath", L"/nowhere");

    tl::test::DialogAnswerer answerer;
    // Queued before the prompt opens, because AskOpenFileName returns only after its dialog has
    // been answered.
    answerer.Answer(wxID_CANCEL);
    EXPECT_TRUE(AskOpenFileName("STL files (*.stl;*.STL)|*.stl;*.STL").empty());
    std::wstring remembered;
    ASSERT_TRUE(prefs->GetString("LastOpenPath", remembered));
    EXPECT_EQ(remembered, L"/nowhere");

    EXPECT_EQ(answerer.unexpected(), 0);
}

// Follows the remembered folder through two prompts. The first starts in "first" and picks
// chosen/part.stl, which stores the parent folder "chosen"; the second must start there.
TEST_F(FilePromptTest, TheNextPromptStartsInTheFolderChosenLast)
{
    Preferences* prefs = CTolvane::GetPreferences();
    const std::filesystem::path first = Root() / "first";
    const std::filesystem::path chosen = Root() / "chosen";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(chosen);
    const std::filesystem::path part = chosen / "part.stl";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the chooser looks for it.
    std::ofstream(part) << "solid part\nendsolid part\n";
    prefs->SetString("LastOpenPath", first.wstring());

    tl::test::DialogAnswerer answerer;
    wxString startedIn;
    answerer.Answer(wxID_OK, [&startedIn, part](wxDialog& dialog) {
        // Read before a path is typed, since this is the folder the prompt itself set. The
        // reference cast throws if some other kind of dialog turns up.
        startedIn = dynamic_cast<wxFileDialog&>(dialog).GetDirectory();
        tl::test::TypeChooserPath(dialog, part.wstring());
    });
    EXPECT_EQ(AskOpenFileName("STL files (*.stl;*.STL)|*.stl;*.STL"), wxString(part.wstring()));
    EXPECT_EQ(startedIn, wxString(first.wstring()));
    std::wstring remembered;
    ASSERT_TRUE(prefs->GetString("LastOpenPath", remembered));
    EXPECT_EQ(remembered, chosen.wstring());

    wxString nextStartedIn;
    answerer.Answer(wxID_CANCEL, [&nextStartedIn](wxDialog& dialog) {
        nextStartedIn = dynamic_cast<wxFileDialog&>(dialog).GetDirectory();
    });
    EXPECT_TRUE(AskOpenFileName("STL files (*.stl;*.STL)|*.stl;*.STL").empty());
    EXPECT_EQ(nextStartedIn, wxString(chosen.wstring()));
    EXPECT_EQ(answerer.unexpected(), 0);
}

// A filter is a list of description and pattern pairs separated by '|', and the index counts pairs
// from 0. Index 1 of the two-type filter picks "*.dxf;*.DXF", whose first pattern gives "dxf". An
// index outside the list or a pattern without a definite extension gives empty text.
TEST(SaveFilterExtension, TheChosenTypesFirstPlainPattern)
{
    const wxString triangles = "Stereo Lithography (*.stl)|*.stl;*.STL|DXF File (*.dxf)|*.dxf;*.DXF";
    struct Case
    {
        const char* name;
        wxString wildcard;
        int index;
        wxString expected;
    };
    const Case cases[] = {
        {"job file", "Tolvane Job (*.tlf)|*.tlf;*.TLF", 0, "tlf"},
        {"first type", triangles, 0, "stl"},
        {"second type", triangles, 1, "dxf"},
        {"past the last type", triangles, 2, ""},
        {"no type chosen", triangles, -1, ""},
        {"any file", "All files (*)|*", 0, ""},
        {"any extension", "All files (*.*)|*.*", 0, ""},
        {"spaces around", "Pictures| *.png ; *.PNG", 0, "png"},
        {"empty filter", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveFilterExtension(c.wildcard, c.index), c.expected);
    }
}

// With nothing stored the height is 0.1 inch. A stored 5 mm comes back as 5 mm and is not
// converted to inches.
TEST_F(FilePromptTest, TheRetractHeightKeepsItsStoredUnit)
{
    Preferences* prefs = CTolvane::GetPreferences();
    const Dimension missing = GetRetractHeightPref();
    EXPECT_TRUE(missing.IsInch());
    EXPECT_DOUBLE_EQ(missing.GetVal(), 0.1);

    prefs->SetDimension("RetractHeight", Dimension::FromMM(5));
    const Dimension stored = GetRetractHeightPref();
    EXPECT_TRUE(stored.IsMM());
    EXPECT_DOUBLE_EQ(stored.GetVal(), 5);

    // Overwrites the 5 mm with text that is no length; the result is the default again, not the
    // last good value.
    prefs->SetUtf8String("RetractHeight", "high");
    EXPECT_DOUBLE_EQ(GetRetractHeightPref().GetInch(), 0.1);
}

} // namespace

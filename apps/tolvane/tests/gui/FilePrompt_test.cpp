// The file-open prompt remembers the folder of the chosen file; the retract
// height comes from the preferences in its stored unit.
#include "gui/FilePrompt.h"

#include "app/Preferences.h"
#include "app/Tolvane.h"

#include "app/controller_fixture.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include <filesystem>
#include <fstream>

namespace {

class FilePromptTest : public tl::test::ControllerTest
{
};

TEST_F(FilePromptTest, RemembersTheFolderOfTheChosenFileAndNotACancel)
{
    Preferences* prefs = CTolvane::GetPreferences();
    const std::filesystem::path folder = UserDataPath() / "parts";
    std::filesystem::create_directories(folder);
    const std::filesystem::path part = folder / "bracket.stl";
    std::ofstream(part) << "solid bracket\nendsolid bracket\n";
    prefs->SetString("LastOpenPath", L"/nowhere");

    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL);
    EXPECT_TRUE(AskOpenFileName("STL files (*.stl;*.STL)|*.stl;*.STL").empty());
    std::wstring remembered;
    ASSERT_TRUE(prefs->GetString("LastOpenPath", remembered));
    EXPECT_EQ(remembered, L"/nowhere");

    answerer.Answer(wxID_OK, [&part](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        files->SetPath(part.string());
    });
    EXPECT_EQ(AskOpenFileName("STL files (*.stl;*.STL)|*.stl;*.STL"), wxString(part.string()));
    ASSERT_TRUE(prefs->GetString("LastOpenPath", remembered));
    EXPECT_EQ(std::filesystem::path(remembered), folder);
    EXPECT_EQ(answerer.unexpected(), 0);
}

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

    prefs->SetUtf8String("RetractHeight", "high");
    EXPECT_DOUBLE_EQ(GetRetractHeightPref().GetInch(), 0.1);
}

} // namespace

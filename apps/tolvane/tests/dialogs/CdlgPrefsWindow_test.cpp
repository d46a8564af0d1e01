// The preferences dialog driven through OK and Cancel.
#include "dialogs/CdlgPrefs.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "view/DrawPrimitives.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"
#include "tolvane/model/PolygonEdge.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

namespace {

using tl::test::DialogAnswerer;

// Gives null when the id is missing or belongs to another kind of control. Callers use the result
// unchecked, so the id must be a checkbox of this dialog.
wxCheckBox* Check(wxDialog& dialog, int id)
{
    return dynamic_cast<wxCheckBox*>(dialog.FindWindow(id));
}
wxChoice* Units(wxDialog& dialog)
{
    return dynamic_cast<wxChoice*>(dialog.FindWindow(CdlgPrefs::ID_UNITS));
}

// Every control changed from the defaults.
void ChangeEverything(wxDialog& dialog)
{
    // SetValue and SetSelection send no wx events, so the dialog has to pick these values up from
    // the controls when OK is pressed.
    Check(dialog, CdlgPrefs::ID_GEOMETRY_EDGES)->SetValue(false);
    Check(dialog, CdlgPrefs::ID_THICK_LINES)->SetValue(false);
    Check(dialog, CdlgPrefs::ID_FULL_PROGRAM_ZERO)->SetValue(false);
    Units(dialog)->SetSelection(1);
}

// The preference store and both switches outlive a single test, so they are put into the same
// state before and after each one.
class PrefsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetPreferences()->clear();
        SetFindPolygonEdges(true);
        SetShowFullProgramZero(true);
    }
    void TearDown() override
    {
        GetPreferences()->clear();
        SetFindPolygonEdges(true);
        SetShowFullProgramZero(true);
    }
};

TEST_F(PrefsDialogTest, HasItsOkAndResetHandlersAndNoRegisteredName)
{
    tl::test::ExpectNotRegistered("CdlgPrefs");
    CdlgPrefs dialog(nullptr);
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, 20012}, {wxEVT_BUTTON, 20011}});
}

TEST_F(PrefsDialogTest, OpensWithTheDefaultsWhenNothingIsStored)
{
    CdlgPrefs dialog(nullptr);
    // Called by hand because the dialog is never shown here; wxWidgets otherwise does this when a
    // dialog opens.
    dialog.TransferDataToWindow();
    EXPECT_TRUE(Check(dialog, CdlgPrefs::ID_GEOMETRY_EDGES)->GetValue());
    EXPECT_TRUE(Check(dialog, CdlgPrefs::ID_THICK_LINES)->GetValue());
    EXPECT_TRUE(Check(dialog, CdlgPrefs::ID_FULL_PROGRAM_ZERO)->GetValue());
    EXPECT_EQ(Units(dialog)->GetSelection(), 0) << "Inch";
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "CdlgPrefs").empty());
}

TEST_F(PrefsDialogTest, OkStoresEveryChangeAndEndsWithOne)
{
    DialogAnswerer answerer;
    CdlgPrefs dialog(nullptr);
    // The answer has to be arranged before ShowModal, which blocks until the dialog ends.
    answerer.Press(CdlgPrefs::ID_OK, ChangeEverything);
    // OK ends with 1, not with wxID_OK, so callers must compare against 1.
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(answerer.unexpected(), 0);

    Preferences& prefs = *GetPreferences();
    EXPECT_TRUE(GetDisplayMM(prefs));
    EXPECT_FALSE(GetDisplayThickLines(prefs));
    // Starts at the opposite of the expected value, so a read that left it untouched would fail
    // below.
    bool fullZero = true;
    EXPECT_TRUE(prefs.GetBool("ShowFullProgramZero", fullZero));
    EXPECT_FALSE(fullZero);
    EXPECT_FALSE(GetShowFullProgramZero());
    EXPECT_FALSE(GetFindPolygonEdges());

    // A fresh dialog shows that the changes come back from outside the first one's controls.
    CdlgPrefs again(nullptr);
    again.TransferDataToWindow();
    EXPECT_FALSE(Check(again, CdlgPrefs::ID_THICK_LINES)->GetValue());
    EXPECT_FALSE(Check(again, CdlgPrefs::ID_GEOMETRY_EDGES)->GetValue());
    EXPECT_EQ(Units(again)->GetSelection(), 1) << "mm";
}

TEST_F(PrefsDialogTest, CancelStoresNothing)
{
    DialogAnswerer answerer;
    CdlgPrefs dialog(nullptr);
    answerer.Press(wxID_CANCEL, ChangeEverything);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Asks for the key rather than its value, so that even writing a default on Cancel would be
    // caught.
    EXPECT_FALSE(GetPreferences()->Has("DisplayMM"));
    EXPECT_FALSE(GetPreferences()->Has("DisplayThickLines"));
    EXPECT_FALSE(GetPreferences()->Has("ShowFullProgramZero"));
    // SetUp turned both switches on and the callback unticked both boxes, so true here means
    // Cancel did not apply them.
    EXPECT_TRUE(GetFindPolygonEdges());
    EXPECT_TRUE(GetShowFullProgramZero());
}

TEST_F(PrefsDialogTest, TheResetForgetsTheKeptAnswersEvenWhenCancelled)
{
    GetPreferences()->SetInt("dontask_DPITooHigh", 1);
    GetPreferences()->SetInt("dontask_Other", 0);
    // Millimetres differ from the default, and the callback picks inches. Still reading true at
    // the end shows both that the reset spares other keys and that Cancel drops the new choice.
    GetPreferences()->SetBool("DisplayMM", true);
    DialogAnswerer answerer;
    CdlgPrefs dialog(nullptr);
    answerer.Press(wxID_CANCEL, [](wxDialog& d) {
        auto* reset = d.FindWindow(CdlgPrefs::ID_RESET_DONT_ASK);
        // The kept answers go at the click itself, so the later Cancel does not bring them back,
        // whether the stored answer was 1 or 0.
        tl::test::Click(reset);
        EXPECT_FALSE(reset->IsEnabled());
        Units(d)->SetSelection(0);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_FALSE(GetPreferences()->Has("dontask_DPITooHigh"));
    EXPECT_FALSE(GetPreferences()->Has("dontask_Other"));
    EXPECT_TRUE(GetDisplayMM(*GetPreferences())) << "the settings stay as they were";
}

} // namespace

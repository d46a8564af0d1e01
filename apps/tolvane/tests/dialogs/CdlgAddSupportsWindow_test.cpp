// The add-supports prompt: created as its command creates it, ended by
// "Done" or by closing it, which only hide it.
#include "dialogs/CdlgAddSupports.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

namespace {

// Builds the prompt with its default constructor, then looks for one handler: the button with id
// 10017, which the next test presses as "Done".
TEST(CdlgAddSupportsWindow, IsCreatableByNameAndListsItsHandler)
{
    tl::test::ExpectCreatableByName("CdlgAddSupports");
    CdlgAddSupports dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, 10017}});
}

TEST(CdlgAddSupportsWindow, DoneAndTheCloseBoxHideThePromptAndKeepItAlive)
{
    // Each way of ending gets its own prompt, because the first one is already hidden when its
    // pass is over.
    for (const bool useDone : {true, false}) {
        SCOPED_TRACE(useDone ? "Done" : "close box");
        CdlgAddSupports prompt(nullptr, 10016, "Add Supports", wxDefaultPosition, wxSize(400, 300),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
        prompt.Show();
        ASSERT_TRUE(prompt.IsShown());
        if (useDone)
            tl::test::Click(prompt, 10017);
        else
            prompt.Close();
        EXPECT_FALSE(prompt.IsShown());
        // Hiding must not turn into destruction: the prompt lives on the stack, and wxWidgets
        // would delete a destroyed top-level window later on its own. Reading the title afterwards
        // shows that the object still answers.
        EXPECT_FALSE(prompt.IsBeingDeleted());
        EXPECT_EQ(prompt.GetTitle(), "Add Supports");
    }
}

TEST(CdlgAddSupportsWindow, TellsTheUserWhatToDoInFourLines)
{
    CdlgAddSupports prompt(nullptr, 10016, "Add Supports", wxDefaultPosition, wxSize(400, 300),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    wxString text;
    // Children of other kinds are skipped and a later label replaces an earlier one. Without a
    // label the text stays empty and the comparison fails.
    for (wxWindow* child : prompt.GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) text = label->GetLabel();
    EXPECT_EQ(text,
              "Click the area surrounding the \ngeometry below to add supports.\n\nRight-click anywhere to "
              "delete the \nlast support");
}

TEST(CdlgAddSupportsWindow, Screenshot)
{
    CdlgAddSupports prompt(nullptr, 10016, "Add Supports", wxDefaultPosition, wxSize(400, 300),
                           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(prompt, "CdlgAddSupports").empty());
}

} // namespace

// The post-processor list: its registration and event table, its list and
// the "Current Selection" frame, and a run through OK and Cancel.
#include "dialogs/dlgSelectPostProcessor.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

namespace {

using namespace tl::test;

// Fills the dialog through SetPosts and SetSelection, then compares its list, its label and
// GetSelection. Names must be set before a selection, because an index is judged against the names
// present; no selection is -1 and leaves the label empty. The last test runs the dialog modally
// and has DialogAnswerer end it. With these three names the valid indexes are 0 to 2.
const std::vector<std::wstring> kPosts = {L"Generic G-code", L"Router (inch)", L"Mill with tool changer"};

TEST(PostListWindow, IsCreatableByNameWithItsListInTheEventTable)
{
    ExpectCreatableByName("dlgSelectPostProcessor");
    dlgSelectPostProcessor dialog(nullptr);
    // OK and Cancel need no entry here, since wxDialog handles those ids itself.
    ExpectEventTable(dialog, {{wxEVT_LISTBOX, dlgSelectPostProcessor::ID_POST_LIST}});
}

TEST(PostListWindow, ListsTheNamesAndShowsTheSelectedOne)
{
    dlgSelectPostProcessor dialog(nullptr);
    EXPECT_EQ(dialog.m_selectionLabel->GetLabel(), "Static text");
    dialog.SetPosts({});
    EXPECT_EQ(dialog.m_postList->GetCount(), 0u);
    EXPECT_EQ(dialog.GetSelection(), -1);

    dialog.SetPosts(kPosts);
    dialog.SetSelection(2);
    EXPECT_EQ(dialog.GetSelection(), 2);
    EXPECT_EQ(dialog.m_selectionLabel->GetLabel(), "Mill with tool changer");

    // A user's choice reaches the frame through the list's selection event.
    dialog.m_postList->SetSelection(0);
    // wxListBox::SetSelection sends no event, so without this one the label would keep the name of
    // entry 2.
    wxCommandEvent chosen(wxEVT_LISTBOX, dlgSelectPostProcessor::ID_POST_LIST);
    chosen.SetEventObject(dialog.m_postList);
    chosen.SetInt(0);
    dialog.m_postList->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(dialog.m_selectionLabel->GetLabel(), "Generic G-code");

    dialog.SetSelection(-1);
    EXPECT_EQ(dialog.GetSelection(), -1);
    EXPECT_EQ(dialog.m_selectionLabel->GetLabel(), "");
    dialog.SetSelection(7);
    EXPECT_EQ(dialog.GetSelection(), -1) << "an index past the list selects nothing";

    // Setting names again replaces the list; if they were appended, the count would be 4.
    dialog.SetPosts({L"Lathe"});
    EXPECT_EQ(dialog.posts, std::vector<std::wstring>{L"Lathe"});
    ASSERT_EQ(dialog.m_postList->GetCount(), 1u) << "nothing of the first list remains";
    EXPECT_EQ(dialog.m_postList->GetString(0), "Lathe");
}

TEST(PostListWindow, OkAndCancelEndTheDialogWithTheirIds)
{
    for (int button : {wxID_OK, wxID_CANCEL}) {
        SCOPED_TRACE(button);
        dlgSelectPostProcessor dialog(nullptr, wxID_ANY, "Select Post Processor");
        dialog.SetPosts(kPosts);
        dialog.SetSelection(1);
        DialogAnswerer answers;
        // Arranged before ShowModal, which does not return until the dialog ends. The callback is
        // where the dialog can be pictured while it is open.
        answers.Answer(button, [&](wxDialog&) {
            if (button == wxID_OK) SaveScreenshot(dialog, "dlgSelectPostProcessor");
        });
        EXPECT_EQ(dialog.ShowModal(), button);
        // The selection survives Cancel as well, so only the return value tells whether it was
        // confirmed.
        EXPECT_EQ(dialog.GetSelection(), 1);
        EXPECT_EQ(answers.unexpected(), 0);
    }
}

} // namespace

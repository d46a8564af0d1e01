// The machine list on screen: buttons for presets and user machines, double
// click, the delete question, the close box.
#include "dialogs/dlgSelectMachine.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using tl::test::Click;
using tl::test::DialogAnswerer;
using tl::test::WhileShown;

// Drives the machine list as a user would and reads the result from the modal return code and
// selectedIndex. The fixture creates the dialog and fills its names without showing it; WhileShown
// is then given the modal call and the steps to carry out during it. Choose reports list choices
// and Click presses buttons. The dialog's list must have the id kList, since List finds it by that
// number.
constexpr int kList = 10001;

wxListBox* List(wxWindow& dialog)
{
    return dynamic_cast<wxListBox*>(dialog.FindWindow(kList));
}

// The user's choice of an entry, as the toolkit reports it.
void Choose(wxWindow& dialog, int index, wxEventType type = wxEVT_LISTBOX)
{
    wxListBox* list = List(dialog);
    // Setting the selection from code sends no event in wxWidgets, so the event is built by hand.
    // The selection is set first so that a handler sees the same index in the list and in the
    // event.
    list->SetSelection(index);
    wxCommandEvent event(type, kList);
    event.SetEventObject(list);
    event.SetInt(index);
    list->GetEventHandler()->ProcessEvent(event);
}

class MachineListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = std::make_unique<dlgSelectMachine>(nullptr);
        // The tests rely on these positions: 0 and 2 begin with '*', the mark of a preset, and 1
        // and 3 are user machines.
        for (const char* name : {"*Acme - Router", "Shop - Mill", "*Mine", "Garage"})
            dialog->machineNames.Add(name);
    }
    // Top-level windows are to be ended with Destroy, which may put off the deletion until pending
    // events are handled. Releasing the pointer first prevents a second delete.
    void TearDown() override { dialog.release()->Destroy(); }

    bool Enabled(const wxString& label) const
    {
        for (wxWindow* child : dialog->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label) return b->IsEnabled();
        // Without this failure a missing button would look the same as a disabled one.
        ADD_FAILURE() << "no button " << label;
        return false;
    }
    wxWindow* Button(const wxString& label) const
    {
        for (wxWindow* child : dialog->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label) return b;
        return nullptr;
    }

    std::unique_ptr<dlgSelectMachine> dialog;
};

TEST_F(MachineListWindowTest, RegisteredWithAnEmptyEventTable)
{
    tl::test::ExpectCreatableByName("dlgSelectMachine");
    tl::test::ExpectEventTable(*dialog, {});
}

TEST_F(MachineListWindowTest, PresetsCannotBeEditedOrDeletedAndADoubleClickSelects)
{
    dialog->selectedIndex = 0;
    std::vector<std::pair<bool, bool>> states; // Edit, Delete
    const int code = WhileShown(
        *dialog, [&] { return dialog->ShowModalWithAction(); },
        [&] {
            tl::test::SaveScreenshot(*dialog, "machine_list_dialog");
            states.push_back({Enabled("Edit"), Enabled("Delete")});
            Choose(*dialog, 1);
            states.push_back({Enabled("Edit"), Enabled("Delete")});
            Choose(*dialog, 2);
            states.push_back({Enabled("Edit"), Enabled("Delete")});
            EXPECT_TRUE(Enabled("Add"));
            EXPECT_TRUE(Enabled("Select"));
            // Entry 2 was chosen just before, so the index 0 checked below must come from the
            // double click itself.
            Choose(*dialog, 0, wxEVT_LISTBOX_DCLICK);
        });
    EXPECT_EQ(code, wxID_OK);
    EXPECT_EQ(dialog->selectedIndex, 0);
    // Buttons for the entries 0, 1 and 2 in turn; entry 0 is the preselection, before any choice
    // was made.
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {true, true}, {false, false}};
    EXPECT_EQ(states, expected);
}

TEST_F(MachineListWindowTest, DeleteAsksFirstAndTheCloseBoxCancels)
{
    dialog->selectedIndex = 3;
    int code = WhileShown(
        *dialog, [&] { return dialog->ShowModalWithAction(); },
        [&] {
            DialogAnswerer answers;
            // The answer has to be ready before the click, because the click opens the question
            // and waits for it.
            answers.Answer(wxID_NO);
            Click(Button("Delete"));
            EXPECT_TRUE(dialog->IsModal()) << "No keeps the list open";
            EXPECT_EQ(List(*dialog)->GetSelection(), 3);
            // Guards the indexing below. Inside a lambda a failed ASSERT leaves only the lambda,
            // not the test.
            ASSERT_EQ(answers.seen().size(), 1u);
            EXPECT_EQ(answers.seen()[0].title, L"Confirm");
            EXPECT_EQ(answers.seen()[0].message, L"Are you sure you want to delete this machine?");
            answers.Answer(wxID_YES);
            Click(Button("Delete"));
        });
    EXPECT_EQ(code, wxID_DELETE);
    // The index still names the machine to delete, for the caller to read beside the return code.
    EXPECT_EQ(dialog->selectedIndex, 3);

    dialog->selectedIndex = 1;
    code = WhileShown(
        *dialog, [&] { return dialog->ShowModalWithAction(); },
        [&] {
            Choose(*dialog, 3);
            dialog->Close();
        });
    EXPECT_EQ(code, wxID_CANCEL);
    // Cancelling does not bring back the starting index 1, so a caller must look at the return
    // code before using selectedIndex.
    EXPECT_EQ(dialog->selectedIndex, 3);

    for (const auto& [label, expected] :
         {std::pair{"Add", wxID_ADD}, {"Edit", wxID_EDIT}, {"Select", wxID_OK}}) {
        SCOPED_TRACE(label);
        // Entry 1 is a user machine; on a preset the Edit button would be disabled.
        dialog->selectedIndex = 1;
        code = WhileShown(
            *dialog, [&] { return dialog->ShowModalWithAction(); }, [&] { Click(Button(label)); });
        EXPECT_EQ(code, expected);
    }
}

} // namespace

// The machine list on screen (buttons for presets and user machines, double
// click, the delete question, the close box) and the selection loop's add,
// edit, select and delete on a temporary machines folder.
#include "dialogs/dlgSelectMachine.h"

#include "dialogs/dlgMachineConfig.h"

#include "app/Tolvane.h"
#include "app/controller_fixture.h"
#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

using tl::test::Click;
using tl::test::DialogAnswerer;

constexpr int kList = 10001;

wxListBox* List(wxWindow& dialog)
{
    return dynamic_cast<wxListBox*>(dialog.FindWindow(kList));
}

// The user's choice of an entry, as the toolkit reports it.
void Choose(wxWindow& dialog, int index, wxEventType type = wxEVT_LISTBOX)
{
    wxListBox* list = List(dialog);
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
        for (const char* name : {"*Acme - Router", "Shop - Mill", "*Mine", "Garage"})
            dialog->machineNames.Add(name);
    }
    void TearDown() override { dialog.release()->Destroy(); }

    bool Enabled(const wxString& label) const
    {
        for (wxWindow* child : dialog->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == label) return b->IsEnabled();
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
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        tl::test::SaveScreenshot(*dialog, "machine_list_dialog");
        states.push_back({Enabled("Edit"), Enabled("Delete")});
        Choose(*dialog, 1);
        states.push_back({Enabled("Edit"), Enabled("Delete")});
        Choose(*dialog, 2);
        states.push_back({Enabled("Edit"), Enabled("Delete")});
        EXPECT_TRUE(Enabled("Add"));
        EXPECT_TRUE(Enabled("Select"));
        Choose(*dialog, 0, wxEVT_LISTBOX_DCLICK);
    });
    EXPECT_EQ(dialog->ShowModalWithAction(), wxID_OK);
    EXPECT_EQ(dialog->selectedIndex, 0);
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {true, true}, {false, false}};
    EXPECT_EQ(states, expected);
}

TEST_F(MachineListWindowTest, DeleteAsksFirstAndTheCloseBoxCancels)
{
    dialog->selectedIndex = 3;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        DialogAnswerer answers;
        answers.Answer(wxID_NO);
        Click(Button("Delete"));
        EXPECT_TRUE(dialog->IsModal()) << "No keeps the list open";
        EXPECT_EQ(List(*dialog)->GetSelection(), 3);
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].title, L"Confirm");
        EXPECT_EQ(answers.seen()[0].message, L"Are you sure you want to delete this machine?");
        answers.Answer(wxID_YES);
        Click(Button("Delete"));
    });
    EXPECT_EQ(dialog->ShowModalWithAction(), wxID_DELETE);
    EXPECT_EQ(dialog->selectedIndex, 3);

    dialog->selectedIndex = 1;
    answerer.Within([&](wxDialog&) {
        Choose(*dialog, 3);
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModalWithAction(), wxID_CANCEL);
    EXPECT_EQ(dialog->selectedIndex, 3);

    for (const auto& [label, expected] :
         {std::pair{"Add", wxID_ADD}, {"Edit", wxID_EDIT}, {"Select", wxID_OK}}) {
        SCOPED_TRACE(label);
        dialog->selectedIndex = 1;
        answerer.Within([&](wxDialog&) { Click(Button(label)); });
        EXPECT_EQ(dialog->ShowModalWithAction(), expected);
    }
}

class MachineSelectionTest : public tl::test::ControllerTest
{
protected:
    std::vector<MachineDefinition> UserMachines()
    {
        std::vector<MachineDefinition> user;
        for (const MachineDefinition& m : Controller().GetMachines())
            if (!m.isPreset) user.push_back(m);
        return user;
    }
    int IndexOf(const std::string& uuid) { return MachineListIndex(Controller().GetMachines(), uuid); }

    // Answers the machine definition dialog with `name` typed, as its OK does.
    static DialogAnswerer::Fill Edit(const wxString& name, const wxString& expectedName)
    {
        return [name, expectedName](wxDialog& d) {
            auto& editor = dynamic_cast<dlgMachineConfig&>(d);
            wxTextCtrl* entry = tl::test::TextField(editor, 10001);
            EXPECT_EQ(entry->GetValue(), expectedName);
            entry->ChangeValue(name);
            EXPECT_TRUE(editor.ReadAndCheck());
        };
    }
};

TEST_F(MachineSelectionTest, AddEditSelectAndDeleteOnTheMachinesFolder)
{
    CTolvane& controller = Controller();
    const std::filesystem::path folder = UserDataPath() / "machines";
    const size_t presets = controller.GetMachines().size();
    DialogAnswerer answers;

    // Add, then cancel the editor: nothing is stored.
    answers.Answer(wxID_ADD);
    answers.Answer(wxID_CANCEL);
    EXPECT_TRUE(SelectMachineStep(controller, nullptr));
    EXPECT_TRUE(UserMachines().empty());

    // Add with OK: stored in the folder and made current.
    answers.Answer(wxID_ADD);
    answers.Answer(wxID_OK, Edit("Shop router", "NEW MACHINE"));
    EXPECT_TRUE(SelectMachineStep(controller, nullptr));
    ASSERT_EQ(UserMachines().size(), 1u);
    const MachineDefinition added = UserMachines()[0];
    EXPECT_EQ(added.machineName, "Shop router");
    EXPECT_EQ(controller.GetCurrentMachineUuid(), added.uuid);
    EXPECT_TRUE(std::filesystem::exists(folder / added.GetFileName()));

    // Edit: the list opens on the current machine; the copy keeps its id.
    answers.Answer(wxID_EDIT, [&](wxDialog& d) {
        EXPECT_EQ(List(d)->GetSelection(), IndexOf(added.uuid));
        EXPECT_EQ(List(d)->GetStringSelection(), "Shop router");
    });
    answers.Answer(wxID_OK, Edit("Shop router 2", "Shop router"));
    EXPECT_TRUE(SelectMachineStep(controller, nullptr));
    ASSERT_EQ(UserMachines().size(), 1u);
    EXPECT_EQ(UserMachines()[0].machineName, "Shop router 2");
    EXPECT_EQ(UserMachines()[0].uuid, added.uuid);

    // Select a preset: it becomes current and the loop ends.
    answers.Answer(wxID_OK, [](wxDialog& d) { List(d)->SetSelection(1); });
    EXPECT_FALSE(SelectMachineStep(controller, nullptr));
    EXPECT_EQ(controller.GetCurrentMachineUuid(), controller.GetMachines()[1].uuid);

    // Delete the user machine: its file goes and the list comes again.
    answers.Answer(wxID_DELETE, [&](wxDialog& d) { List(d)->SetSelection(IndexOf(added.uuid)); });
    EXPECT_TRUE(SelectMachineStep(controller, nullptr));
    EXPECT_TRUE(UserMachines().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / added.GetFileName()));
    EXPECT_EQ(controller.GetMachines().size(), presets);

    // The close box ends the loop without a change.
    answers.Answer(wxID_CANCEL);
    EXPECT_FALSE(SelectMachineStep(controller, nullptr));
    EXPECT_EQ(controller.GetCurrentMachineUuid(), controller.GetMachines()[1].uuid);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected(), 0);
}

} // namespace

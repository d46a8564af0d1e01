// The machine, material and tool list commands run by name through the
// controller on a temporary user data folder, their dialogs answered as a
// user would: adding, editing, selecting and deleting machines, files that
// cannot be written or deleted, ids that would leave the machines folder,
// the material choice and the tool list run inside another command.
#include "commands/CCMDSelectMachine.h"
#include "dialogs/dlgMachineConfig.h"

#include "controller/CAMCommand.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/MachineDefinition.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tl::test::DialogAnswerer;

constexpr int kList = 10001;
constexpr int kNameEntry = 10001;

wxListBox* List(wxDialog& dialog)
{
    return dynamic_cast<wxListBox*>(dialog.FindWindow(kList));
}

class MachineCommandTest : public tl::test::ControllerTest
{
protected:
    fs::path Folder() const { return UserDataPath() / "machines"; }
    std::vector<MachineDefinition> UserMachines()
    {
        std::vector<MachineDefinition> user;
        for (const MachineDefinition& m : Controller().GetMachineStore().GetMachines())
            if (!m.isPreset) user.push_back(m);
        return user;
    }
    int IndexOf(const std::string& uuid)
    {
        const std::vector<MachineDefinition> machines = Controller().GetMachineStore().GetMachines();
        for (size_t i = 0; i < machines.size(); ++i)
            if (machines[i].uuid == uuid) return static_cast<int>(i);
        return -1;
    }
    // Answers the machine editor with `name` typed, as its OK does.
    static DialogAnswerer::Fill Edit(const wxString& name, const wxString& expectedName)
    {
        return [name, expectedName](wxDialog& d) {
            auto& editor = dynamic_cast<dlgMachineConfig&>(d);
            EXPECT_EQ(editor.GetTitle(), "Machine Configuration");
            wxTextCtrl* entry = tl::test::TextField(editor, kNameEntry);
            EXPECT_EQ(entry->GetValue(), expectedName);
            entry->ChangeValue(name);
            EXPECT_TRUE(editor.ReadAndCheck());
        };
    }
    static DialogAnswerer::Fill Pick(int index)
    {
        return [index](wxDialog& d) { List(d)->SetSelection(index); };
    }
    // Adds a machine named `name` through the command and returns it.
    MachineDefinition Add(const char* name)
    {
        DialogAnswerer answers;
        answers.Answer(wxID_ADD);
        answers.Answer(wxID_OK, Edit(name, "NEW MACHINE"));
        EXPECT_TRUE(CCMDSelectMachine::SelectStep(Controller()));
        for (const MachineDefinition& m : UserMachines())
            if (m.machineName == name) return m;
        ADD_FAILURE() << name << " was not added";
        return MachineDefinition(std::string());
    }
};

TEST_F(MachineCommandTest, AddEditSelectAndDeleteOnTheMachinesFolder)
{
    CTolvane& controller = Controller();
    const size_t presets = controller.GetMachineStore().GetMachines().size();
    DialogAnswerer answers;

    // Add, then cancel the editor: nothing is stored and the list comes again.
    answers.Answer(wxID_ADD, [](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Select Machine");
        EXPECT_EQ(List(d)->GetSelection(), 0) << "no current machine: the first line";
        EXPECT_TRUE(List(d)->GetString(0).StartsWith("*"));
    });
    answers.Answer(wxID_CANCEL);
    EXPECT_TRUE(CCMDSelectMachine::SelectStep(controller));
    EXPECT_TRUE(UserMachines().empty());

    const MachineDefinition added = Add("Shop router");
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), added.uuid);
    EXPECT_TRUE(fs::exists(Folder() / added.GetFileName()));

    // Edit: the list opens on the current machine, listed without a star;
    // the copy keeps its id.
    answers.Answer(wxID_EDIT, [&](wxDialog& d) {
        EXPECT_EQ(List(d)->GetSelection(), IndexOf(added.uuid));
        EXPECT_EQ(List(d)->GetStringSelection(), "Shop router");
    });
    answers.Answer(wxID_OK, Edit("Shop router 2", "Shop router"));
    EXPECT_TRUE(CCMDSelectMachine::SelectStep(controller));
    ASSERT_EQ(UserMachines().size(), 1u);
    EXPECT_EQ(UserMachines()[0].machineName, "Shop router 2");
    EXPECT_EQ(UserMachines()[0].uuid, added.uuid);

    // Select a preset: it becomes current and the loop ends.
    answers.Answer(wxID_OK, Pick(1));
    EXPECT_FALSE(CCMDSelectMachine::SelectStep(controller));
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(),
              controller.GetMachineStore().GetMachines()[1].uuid);

    // Delete the user machine: its file goes and the list comes again.
    answers.Answer(wxID_DELETE, Pick(IndexOf(added.uuid)));
    EXPECT_TRUE(CCMDSelectMachine::SelectStep(controller));
    EXPECT_TRUE(UserMachines().empty());
    EXPECT_FALSE(fs::exists(Folder() / added.GetFileName()));
    EXPECT_EQ(controller.GetMachineStore().GetMachines().size(), presets);

    // The close box ends the loop without a change.
    answers.Answer(wxID_CANCEL);
    EXPECT_FALSE(CCMDSelectMachine::SelectStep(controller));
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(),
              controller.GetMachineStore().GetMachines()[1].uuid);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected(), 0);
}

TEST_F(MachineCommandTest, TheCommandLoopsUntilSelectAndEditingMakesTheMachineCurrent)
{
    CTolvane& controller = Controller();
    const MachineDefinition first = Add("First");
    const MachineDefinition second = Add("Second");
    controller.GetMachineStore().SetCurrentMachineUuid(first.uuid);

    DialogAnswerer answers;
    answers.Answer(wxID_EDIT, Pick(IndexOf(second.uuid)));
    answers.Answer(wxID_OK, Edit("Second, edited", "Second"));
    // Shown again on the edited machine, now current; the close box ends.
    answers.Answer(wxID_CANCEL,
                   [&](wxDialog& d) { EXPECT_EQ(List(d)->GetSelection(), IndexOf(second.uuid)); });
    EXPECT_TRUE(controller.RunCommand("selectmachine"));
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), second.uuid);
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachine().machineName, "Second, edited");

    // Deleting the current machine leaves the preference pointing nowhere:
    // the next pass opens on line 0 and the first preset serves.
    answers.Answer(wxID_DELETE, Pick(IndexOf(second.uuid)));
    answers.Answer(wxID_CANCEL, [](wxDialog& d) { EXPECT_EQ(List(d)->GetSelection(), 0); });
    EXPECT_TRUE(controller.RunCommand("selectmachine"));
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), second.uuid);
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachine().uuid,
              controller.GetMachineStore().GetMachines()[0].uuid);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected(), 0);
}

TEST_F(MachineCommandTest, AnIdThatWouldLeaveTheMachinesFolderIsNeverAFileName)
{
    CTolvane& controller = Controller();
    std::ofstream(UserDataPath() / "config.json") << "{}";
    fs::create_directories(Folder());
    MachineDefinition escaping(std::string{});
    escaping.uuid = "../../config";
    escaping.SetName("Escaping");
    std::string text;
    escaping.ToJson().write_compact(text);
    std::ofstream(Folder() / "escape.js") << text;
    const size_t listed = controller.GetMachineStore().GetMachines().size();
    const std::string current = controller.GetMachineStore().GetCurrentMachineUuid();

    DialogAnswerer answers;
    // The file's machine is not offered.
    answers.Answer(wxID_ADD, [&](wxDialog& d) {
        EXPECT_EQ(List(d)->GetCount(), listed);
        EXPECT_EQ(List(d)->FindString("Escaping"), wxNOT_FOUND);
    });
    // An edited record whose id is a path is refused with a message.
    for (const char* uuid : {"../../config", "/tmp/escaping", "sub/dir"}) {
        answers.Answer(wxID_OK, [uuid](wxDialog& d) {
            Edit("Escaping", "NEW MACHINE")(d);
            dynamic_cast<dlgMachineConfig&>(d).machine.uuid = uuid;
        });
        answers.Answer(wxID_OK);
        answers.Answer(uuid == std::string("sub/dir") ? wxID_CANCEL : wxID_ADD);
    }
    EXPECT_TRUE(controller.RunCommand("selectmachine"));
    EXPECT_TRUE(answers.done());
    ASSERT_EQ(answers.seen().size(), 10u);
    for (size_t i : {2u, 5u, 8u}) {
        EXPECT_EQ(answers.seen()[i].title, L"Error");
        EXPECT_EQ(answers.seen()[i].message, L"This machine has an invalid id and cannot be saved.");
    }
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), current);
    EXPECT_EQ(controller.GetMachineStore().GetMachines().size(), listed);
    std::string config;
    std::getline(std::ifstream(UserDataPath() / "config.json"), config);
    EXPECT_EQ(config, "{}");
    EXPECT_FALSE(fs::exists(UserDataPath() / "config.js"));
    EXPECT_FALSE(fs::exists("/tmp/escaping.js"));
    EXPECT_FALSE(fs::exists(Folder() / "sub"));
}

TEST_F(MachineCommandTest, AFileThatCannotBeWrittenOrDeletedIsReported)
{
    CTolvane& controller = Controller();
    const MachineDefinition kept = Add("Kept");
    ASSERT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), kept.uuid);

    // The file went behind the program's back: deleting it says so.
    fs::remove(Folder() / kept.GetFileName());
    DialogAnswerer answers;
    answers.Answer(wxID_DELETE, Pick(IndexOf(kept.uuid)));
    answers.Answer(wxID_OK);
    EXPECT_TRUE(CCMDSelectMachine::SelectStep(controller));
    ASSERT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.seen()[1].message, L"The machine file could not be deleted.");

    // A file where the machines folder was: saving says so and the current
    // machine stays.
    fs::remove_all(Folder());
    std::ofstream(Folder()) << "not a folder";
    answers.Answer(wxID_ADD);
    answers.Answer(wxID_OK, Edit("Nowhere", "NEW MACHINE"));
    answers.Answer(wxID_OK);
    EXPECT_TRUE(CCMDSelectMachine::SelectStep(controller));
    ASSERT_EQ(answers.seen().size(), 5u);
    EXPECT_EQ(answers.seen()[4].message, L"The machine file could not be written.");
    EXPECT_EQ(controller.GetMachineStore().GetCurrentMachineUuid(), kept.uuid);
    EXPECT_TRUE(UserMachines().empty());
    EXPECT_EQ(answers.unexpected(), 0);
}

TEST_F(MachineCommandTest, TheMaterialListOpensOnTheDocumentsMaterial)
{
    CTolvane& controller = Controller();
    const std::vector<Material>& presets = MachineStore::GetMaterials();
    controller.GetDoc()->SetMaterial(presets[5]);
    DialogAnswerer answers;

    answers.Answer(wxID_OK, [](wxDialog& d) {
        auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
        EXPECT_EQ(choice.GetTitle(), "Select Material");
        EXPECT_EQ(choice.GetSelection(), 5);
        choice.SetSelection(8);
    });
    EXPECT_TRUE(controller.RunCommand("selectmaterial"));
    EXPECT_EQ(controller.GetDoc()->GetMaterial().desc, "Other - Wax");
    std::wstring remembered;
    CTolvane::GetPreferences()->GetString("Material", remembered);
    EXPECT_EQ(remembered, L"Other - Wax");

    // Cancel keeps the material and is not a refusal.
    answers.Answer(wxID_CANCEL, [](wxDialog& d) { dynamic_cast<wxSingleChoiceDialog&>(d).SetSelection(0); });
    EXPECT_TRUE(controller.RunCommand("selectmaterial"));
    EXPECT_EQ(controller.GetDoc()->GetMaterial().desc, "Other - Wax");
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(answers.unexpected(), 0);
}

// A command that may not nest and runs others inside itself, as the
// welcome panel does while it is open.
class OuterCommand : public CCAMCommand
{
public:
    OuterCommand() : CCAMCommand(kAvailableAlways, "TestOuterSetup", false) {}
    std::vector<bool> ran;

protected:
    Result Run(CTolvane* controller, CTolvaneDoc*, const json_value&) override
    {
        for (const char* name : {"ListTools", "selectmachine", "selectmaterial"})
            ran.push_back(controller->RunCommand(name));
        return Result::Ok();
    }
};

TEST_F(MachineCommandTest, TheToolAndMachineListsOpenWhileAnotherCommandRuns)
{
    OuterCommand outer;
    DialogAnswerer answers;
    answers.Answer(wxID_CANCEL);
    answers.Answer(wxID_CANCEL);
    EXPECT_TRUE(Controller().RunCommand("TestOuterSetup"));
    EXPECT_EQ(outer.ran, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(answers.seen().size(), 2u);
    EXPECT_EQ(answers.seen()[0].title, L"Select Tool");
    EXPECT_EQ(answers.seen()[1].title, L"Select Machine");
    EXPECT_TRUE(answers.done());
}

} // namespace

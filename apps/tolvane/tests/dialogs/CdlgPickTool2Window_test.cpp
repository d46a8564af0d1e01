// The tool list and both tool editors in real windows, answered by the
// dialog helper: their registrations and event tables, adding, editing,
// cancelling, copying and deleting tools with the library saved in a
// temporary user data folder, and screenshots of each dialog.
#include "app/Startup.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgEditTool.h"
#include "dialogs/CdlgPickTool2.h"
#include "dialogs/EditToolDialog.h"

#include "app/controller_fixture.h"
#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/file_utils.h"
#include "tolvane/job/TolvaneDoc.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

// The search starts at the dialog, so an equal id in another window is not picked up. ASSERT
// leaves this helper only; the calling test goes on after a failure.
void ExpectTextOfId(wxDialog& dialog, int id, const wxString& text)
{
    auto* control = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, &dialog));
    ASSERT_NE(control, nullptr) << "no text control " << id;
    EXPECT_EQ(control->GetValue(), text) << "control " << id;
}

// Setting a selection from code sends no wxEVT_CHOICE, so handlers that react to the choice do not
// run. A test that needs them must send the event itself.
void Choose(wxDialog& dialog, const char* name, int item)
{
    auto* choice = dynamic_cast<wxChoice*>(DialogAnswerer::Find(dialog, name));
    ASSERT_NE(choice, nullptr) << "no choice " << name;
    choice->SetSelection(item);
}

// Shows the window, lets it draw and saves what the screen shows of it.
void Screenshot(wxWindow& window, const std::string& name)
{
    // Remembered so that a window which was hidden before is hidden again at the end, while an
    // open modal dialog stays visible.
    const bool wasShown = window.IsShown();
    window.Show();
    window.Raise();
    window.Refresh();
    // Forty rounds with a 20 ms pause give the window system at least 800 ms to map and paint the
    // window. Copying at once could save an empty or half-drawn picture.
    for (int i = 0; i < 40; ++i) {
        wxYield();
        window.Update();
        wxMilliSleep(20);
    }
    const wxSize size = window.GetSize();
    wxBitmap bitmap(size.x, size.y);
    {
        // The block ends the life of the memory context before the bitmap is saved, because a
        // bitmap still selected into a context may not be ready for other use.
        wxWindowDC source(&window);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    const std::filesystem::path dir(TEST_ARTIFACT_DIR);
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(bitmap.SaveFile((dir / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    if (!wasShown) window.Hide();
}

// Gives each test a tool library bound to a file in the user data folder. Library() is the live
// object that the dialogs change, and Saved() reads the file, so comparing the two shows whether a
// change was also written.
class ToolDialogsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A function-local static, so the layouts are loaded once per process and not again for
        // each test. The assertion repeats the remembered result in every test.
        static const bool layouts = LoadDialogLayouts() > 0;
        ASSERT_TRUE(layouts);
        std::filesystem::create_directories(UserDataPath());
        // Load also tells the library which file it belongs to: later saves take no path and still
        // end up in this file. The folder is created first so that such a save has somewhere to
        // go.
        Library()->Load(ToolFile().wstring());
    }

    ToolLibrary* Library() { return Controller().GetDoc()->GetToolLibrary(); }
    std::filesystem::path ToolFile() const { return UserDataPath() / "tools.json"; }
    // The tool file as another start of the program would read it.
    ToolLibrary Saved() const
    {
        // A separate object for each call, so the result depends on the file alone and not on what
        // the live library holds in memory.
        ToolLibrary saved;
        saved.Load(ToolFile().wstring());
        return saved;
    }
};

TEST_F(ToolDialogsTest, RegistrationsAndEventTables)
{
    using tl::test::EventEntry;
    tl::test::ExpectCreatableByName("CdlgEditTool");
    tl::test::ExpectNotRegistered("CdlgPickTool2");
    tl::test::ExpectNotRegistered("EditToolDialog");

    CdlgEditTool editor;
    tl::test::ExpectEventTable(editor, {
                                           {wxEVT_IDLE, wxID_ANY},
                                           {wxEVT_BUTTON, 10021},
                                           {wxEVT_BUTTON, 10022},
                                           {wxEVT_BUTTON, 10023},
                                           {wxEVT_BUTTON, 10208},
                                           {wxEVT_BUTTON, 10209},
                                           {wxEVT_BUTTON, 10162},
                                           {wxEVT_UPDATE_UI, 10003},
                                           {wxEVT_UPDATE_UI, 10004},
                                           {wxEVT_UPDATE_UI, 10024},
                                           {wxEVT_BUTTON, wxID_OK},
                                       });
    // Built with a controller because its rows come from the controller's tool library; the
    // editors above and below can be built without one.
    CdlgPickTool2 list(nullptr, -1, &Controller());
    tl::test::ExpectEventTable(list, {
                                         {wxEVT_BUTTON, wxID_OK},
                                         {wxEVT_BUTTON, 20079},
                                         {wxEVT_BUTTON, 20080},
                                         {wxEVT_BUTTON, 20082},
                                         {wxEVT_BUTTON, 20081},
                                         {wxEVT_LIST_ITEM_ACTIVATED, 20078},
                                     });
    // The XRC editor binds its handlers at run time, on its controls.
    EditToolDialog xrc(nullptr);
    EXPECT_TRUE(xrc.IsLoaded());
}

// One scenario told in blocks that build on each other: the tool added first is edited, copied and
// deleted later. Rows and counts in a block depend on those before it, so blocks cannot be moved
// or dropped alone.
TEST_F(ToolDialogsTest, AddEditCancelCopyAndDeleteKeepTheLibraryAndItsFile)
{
    CdlgPickTool2 list(nullptr, -1, &Controller());
    // The handlers are called directly with this blank event, so nothing in it may matter to them.
    wxCommandEvent click;
    auto* listCtrl = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowById(20078, &list));
    ASSERT_NE(listCtrl, nullptr);
    EXPECT_EQ(listCtrl->GetItemCount(), 0);
    EXPECT_EQ(listCtrl->GetColumnCount(), 6);
    EXPECT_EQ(list.m_selectedIndex, -1);
    // With nothing selected, Delete, Edit and Copy do nothing.
    {
        // An answerer with no answer queued serves as a detector here: an empty seen() proves that
        // no editor was opened.
        DialogAnswerer none;
        list.OnDelete(click);
        list.OnEdit(click);
        list.OnCopy(click);
        EXPECT_TRUE(none.seen().empty());
    }

    {
        SCOPED_TRACE("add a 6 mm bull-nose end mill");
        DialogAnswerer answers;
        // A corner radius of 1 lies between 0, a flat tool, and 3, half the diameter and thus a
        // ball, so the result must be a bull nose even though the editor has no such type to
        // choose.
        answers.Answer(wxID_OK, [](wxDialog& d) {
            DialogAnswerer::SetText(d, "idDescription", "bull nose");
            DialogAnswerer::SetText(d, "idToolNumber", "5");
            DialogAnswerer::SetText(d, "idOverallLength", "60");
            DialogAnswerer::SetText(d, "idShaftDiameter", "6");
            DialogAnswerer::SetText(d, "idFluteDiameter", "6");
            DialogAnswerer::SetText(d, "idFluteLength", "18");
            DialogAnswerer::SetText(d, "idCornerRadius", "1");
            // Items count from zero and the first stands for one flute, so item 3 stores 4 flutes.
            Choose(d, "idNumFlutes", 3);
            Screenshot(d, "edittool_new");
        });
        list.OnAdd(click);
        EXPECT_EQ(answers.unexpected(), 0);
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].title, L"Edit Tool");
        ASSERT_EQ(Library()->GetCount(), 1);
        const auto tool = Library()->GetTool(0);
        EXPECT_TRUE(tool->IsBullMill());
        EXPECT_EQ(tool->GetUnits(), 1);
        EXPECT_DOUBLE_EQ(tool->GetCornerRadius(), 1);
        EXPECT_EQ(tool->GetNumFlutes(), 4);
        EXPECT_EQ(tool->GetToolNumber(), 5);
        // The new tool's row is selected after Add, so a following Edit or Copy would act on it.
        EXPECT_EQ(list.GetSelectedItem(), 0);
        EXPECT_EQ(listCtrl->GetItemText(0, 3), "1.000 mm");
        EXPECT_EQ(Saved().GetCount(), 1);
    }
    // Keeps the library's own object, so that later blocks can tell an edit in place from a
    // replacement by comparing pointers.
    const std::shared_ptr<CTool> bull = Library()->GetTool(0);

    {
        SCOPED_TRACE("the bull nose opens as an end mill with its radius; edit its number");
        DialogAnswerer answers;
        answers.Answer(wxID_OK, [](wxDialog& d) {
            auto* type = dynamic_cast<wxChoice*>(DialogAnswerer::Find(d, "idToolType"));
            ASSERT_NE(type, nullptr);
            // A bull nose is shown as type 0, the plain end mill, and only the corner radius field
            // tells the difference. Losing that field's value would turn the tool into a flat one
            // at OK.
            EXPECT_EQ(type->GetSelection(), 0);
            auto* corner = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idCornerRadius"));
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(corner->GetValue(), "1.000");
            EXPECT_TRUE(corner->IsEnabled());
            DialogAnswerer::SetText(d, "idToolNumber", "8");
        });
        list.SelectItem(0);
        list.OnEdit(click);
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_EQ(Library()->GetTool(0), bull); // edited in place
        EXPECT_EQ(bull->GetToolNumber(), 8);
        EXPECT_TRUE(bull->IsBullMill());
        EXPECT_DOUBLE_EQ(bull->GetCornerRadius(), 1);
        EXPECT_EQ(Saved().GetTool(0)->GetToolNumber(), 8);
    }

    {
        SCOPED_TRACE("a cancelled edit changes nothing");
        // A copy by value; the pointer alone would compare the tool with itself.
        const CTool before(*bull);
        DialogAnswerer answers;
        // Touches unit, type, diameter and number together, so any field written before OK would
        // show up in the comparison below.
        answers.Answer(wxID_CANCEL, [](wxDialog& d) {
            Choose(d, "idUnits", 0);
            Choose(d, "idToolType", 1);
            DialogAnswerer::SetText(d, "idFluteDiameter", "1");
            DialogAnswerer::SetText(d, "idToolNumber", "99");
        });
        list.SelectItem(0);
        list.OnEdit(click);
        EXPECT_TRUE(bull->Equals(before));
        EXPECT_EQ(bull->GetUnits(), 1);
        EXPECT_EQ(Saved().GetTool(0)->GetToolNumber(), 8);
    }

    {
        SCOPED_TRACE("a flute count the editor cannot offer is refused, not stored");
        // Set directly on the tool, past the editor. The choice offers 1 to 5, so no entry matches
        // and the selection stays empty.
        bull->SetNumFlutes(6);
        DialogAnswerer answers;
        answers.Answer(wxID_OK, [](wxDialog& d) {
            auto* flutes = dynamic_cast<wxChoice*>(DialogAnswerer::Find(d, "idNumFlutes"));
            ASSERT_NE(flutes, nullptr);
            EXPECT_EQ(flutes->GetSelection(), wxNOT_FOUND);
        });
        // Needed only if the refusal appears as a window. For that reason this block does not
        // check for unused or unexpected answers.
        answers.Answer(wxID_OK); // the error message, if it comes as a box
        // The refusal may be printed or shown in a box, depending on how errors are reported in
        // the test run, so both places are searched. Every capture has to be closed with
        // GetCapturedStdout before another one starts.
        testing::internal::CaptureStdout();
        list.SelectItem(0);
        list.OnEdit(click);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::wstring shown = answers.seen().size() > 1 ? answers.seen()[1].message : std::wstring();
        EXPECT_TRUE(printed.find("Number of Flutes must be between '1' and '5'") != std::string::npos ||
                    shown.find(L"Number of Flutes must be between '1' and '5'") != std::wstring::npos)
            << printed;
        EXPECT_EQ(bull->GetNumFlutes(), 6);
        // Puts back a count the editor can show; with 6 the copy made from this tool in the next
        // block would be refused as well.
        bull->SetNumFlutes(4);
    }

    {
        SCOPED_TRACE("copy into the tool editor as a ball mill; the copy reaches the tool file");
        DialogAnswerer answers;
        answers.Answer(wxID_OK, [](wxDialog& d) {
            // Another cutter needs another number: number 8 names the bull nose.
            DialogAnswerer::SetText(d, "idToolNumber", "9");
            auto* diameter = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idFluteDiameter"));
            auto* corner = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idCornerRadius"));
            ASSERT_NE(diameter, nullptr);
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(diameter->GetValue(), "6.000");
            EXPECT_EQ(corner->GetValue(), "1.000");
            Screenshot(d, "edittool_copy_bull");
            // The radius field still showed 1.000, but choosing the ball type settles the radius
            // at half the diameter, 6 / 2 = 3, as checked below.
            Choose(d, "idToolType", kEditBallMill);
            DialogAnswerer::SetText(d, "idRPM", "12000");
        });
        list.SelectItem(0);
        list.OnCopy(click);
        EXPECT_EQ(answers.unexpected(), 0);
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].title, L"Edit Tool");
        ASSERT_EQ(Library()->GetCount(), 2);
        const auto copy = Library()->GetTool(1);
        EXPECT_TRUE(copy->IsBallMill());
        EXPECT_DOUBLE_EQ(copy->GetCornerRadius(), 3);
        EXPECT_EQ(copy->GetRPM(), 12000);
        // The copy carries the same uuid as its source, so within the library a uuid does not
        // single out one row.
        EXPECT_EQ(copy->GetUuid(), bull->GetUuid());
        // Copy selects the new row, as Add does.
        EXPECT_EQ(list.GetSelectedItem(), 1);
        // Saved at once, as Add and Edit are, so the copy survives a crash
        // or a killed program.
        ASSERT_EQ(Saved().GetCount(), 2);
        EXPECT_TRUE(Saved().GetTool(1)->IsBallMill());
    }

    {
        SCOPED_TRACE("a cancelled copy adds nothing");
        DialogAnswerer answers;
        answers.Answer(wxID_CANCEL);
        list.SelectItem(0);
        list.OnCopy(click);
        EXPECT_EQ(Library()->GetCount(), 2);
    }

    // Taken while the list holds two rows, before the deletions empty it.
    Screenshot(list, "toollist");

    {
        SCOPED_TRACE("delete the first row; the remembered index now names the copy");
        // Sets the remembered index to the last row and the highlighted row to the first, so the
        // deletion moves tools under the index. With one tool left, index 1 is out of range and
        // must become -1.
        list.m_selectedIndex = 1;
        list.SelectItem(0);
        list.OnDelete(click);
        ASSERT_EQ(Library()->GetCount(), 1);
        EXPECT_TRUE(Library()->GetTool(0)->IsBallMill());
        EXPECT_EQ(list.m_selectedIndex, -1); // index 1 fell off the end
        EXPECT_EQ(Saved().GetCount(), 1);
        EXPECT_TRUE(Saved().GetTool(0)->IsBallMill());
        // Deletes the last tool, which leaves an empty library.
        list.SelectItem(0);
        list.OnDelete(click);
        EXPECT_EQ(Library()->GetCount(), 0);
        EXPECT_EQ(Saved().GetCount(), 0);
        // Emptying the library writes an empty list and does not remove the file.
        EXPECT_TRUE(std::filesystem::exists(ToolFile()));
    }
}

TEST_F(ToolDialogsTest, AddEditAndCopyAllCheckTheCurrentMachine)
{
    MachineDefinition machine("");
    // The limit of 8 mm applies to the shaft as well: it is the upper bound in the message
    // expected below.
    machine.SetName("Narrow collet").SetMaxToolDiameter(8);
    // Saved first, then made current, because the current machine is chosen by its uuid in the
    // store.
    ASSERT_TRUE(Controller().GetMachineStore().SaveMachine(machine));
    Controller().GetMachineStore().SetCurrentMachineUuid(machine.uuid);
    // A valid tool for this machine: its 6 mm shaft is under the 8 mm limit, so Edit and Copy
    // start from acceptable values.
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(1);
    tool->SetToolNumber(3);
    tool->SetDiameter(6);
    tool->SetFluteLength(20);
    tool->SetShaftDiameter(6);
    tool->SetOverallLength(50);
    ASSERT_TRUE(Library()->AddTool(tool));
    CdlgPickTool2 list(nullptr, -1, &Controller());
    wxCommandEvent click;
    using Action = void (CdlgPickTool2::*)(wxCommandEvent&);
    struct Case
    {
        const char* name;
        Action action;
    };
    // Member function pointers let one body run the three handlers, which must all hand the
    // current machine to the editor.
    for (const Case& c : {Case{"add", &CdlgPickTool2::OnAdd}, Case{"edit", &CdlgPickTool2::OnEdit},
                          Case{"copy", &CdlgPickTool2::OnCopy}}) {
        SCOPED_TRACE(c.name);
        const CTool before(*tool);
        DialogAnswerer answers;
        // Captures the answerer by reference, because the callback has to look at the windows seen
        // while it is still running.
        answers.Answer(wxID_CANCEL, [&answers](wxDialog& d) {
            DialogAnswerer::SetText(d, "idToolNumber", "4");
            DialogAnswerer::SetText(d, "idFluteDiameter", "6");
            DialogAnswerer::SetText(d, "idFluteLength", "20");
            // The one bad value: 10 mm against the machine's 8 mm. The other fields are filled
            // because Add starts from a new tool.
            DialogAnswerer::SetText(d, "idShaftDiameter", "10");
            auto* editor = dynamic_cast<EditToolDialog*>(&d);
            ASSERT_NE(editor, nullptr);
            testing::internal::CaptureStdout();
            // Called directly, without pressing OK, so only the verdict and the message are tested
            // and the queued cancel closes the editor.
            const bool passed = editor->CheckValues();
            const std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_FALSE(passed);
            const auto& seen = answers.seen();
            // The editor is the first window seen, so a second one can only be the box with the
            // message.
            const std::wstring shown = seen.size() > 1 ? seen.back().message : std::wstring();
            EXPECT_TRUE(
                printed.find("Shaft Diameter must be between '1.000' and '8.000'") != std::string::npos ||
                shown.find(L"Shaft Diameter must be between '1.000' and '8.000'") != std::wstring::npos)
                << printed;
        });
        answers.Answer(wxID_OK); // the error message, if it comes as a box
        // Edit and Copy do nothing without a selection, so it is set again before each handler
        // runs.
        list.SelectItem(0);
        (list.*c.action)(click);
        EXPECT_EQ(Library()->GetCount(), 1);
        EXPECT_TRUE(tool->Equals(before));
    }
}

// What the tool library would not keep is refused in the editor with the
// reason, and the list, its selection and the tool file stay as they were:
// a tool number another cutter carries (the machine would be asked for one
// number with two cutters) and a taper angle beyond the library's limit (the
// tool would vanish and the selection move onto another tool).
TEST_F(ToolDialogsTest, AddEditAndCopyRefuseWhatTheLibraryWouldNotKeep)
{
    // Flat mm tools that differ in number and diameter only, so that a refusal can be traced to
    // one of these two.
    auto flat = [](int number, double diameter) {
        auto tool = CTool::Create();
        tool->SetUnits(1);
        tool->SetToolNumber(number);
        tool->SetDiameter(diameter);
        tool->SetFluteLength(20);
        tool->SetShaftDiameter(6);
        tool->SetOverallLength(50);
        return tool;
    };
    const auto six = flat(2, 6);
    const auto four = flat(5, 4);
    ASSERT_TRUE(Library()->AddTool(six));
    ASSERT_TRUE(Library()->AddTool(four));
    ASSERT_TRUE(Library()->Save());
    // Copies by value, taken after saving, to compare with the shared objects that an edit would
    // change in place.
    const CTool sixBefore(*six), fourBefore(*four);

    using Action = void (CdlgPickTool2::*)(wxCommandEvent&);
    using Fill = std::function<void(wxDialog&)>;
    // Fills what a new tool needs apart from its number, with 8 mm to make it a different cutter
    // from both stored tools.
    const Fill newTool = [](wxDialog& d) {
        DialogAnswerer::SetText(d, "idOverallLength", "50");
        DialogAnswerer::SetText(d, "idShaftDiameter", "6");
        DialogAnswerer::SetText(d, "idFluteDiameter", "8");
        DialogAnswerer::SetText(d, "idFluteLength", "20");
    };
    // Returns a step for the list of fills. The captured pointer stays valid because the arguments
    // are string literals.
    auto number = [](const char* text) {
        return [text](wxDialog& d) { DialogAnswerer::SetText(d, "idToolNumber", text); };
    };
    // The type goes first because the angle belongs to tapered tools. 85 is past the limit of 80.
    const Fill steep = [](wxDialog& d) {
        Choose(d, "idToolType", kEditTaperedEndmill);
        DialogAnswerer::SetText(d, "idTaperAngle", "85");
    };
    // The message describes the tool that already holds the number, the 6 mm end mill, and not the
    // one being edited.
    const std::string numberTaken = "Tool number 2 is already used by End Mill 6.000 mm.";
    const std::string taperRange = "Taper Angle must be between '0.0' and '80.0'";
    struct Case
    {
        const char* name;
        Action action;
        int row;
        // Applied in order to the open editor, so a later step can overwrite what an earlier one
        // typed.
        std::vector<Fill> fills;
        std::string message;
    };
    // The third case types no number at all: the copy starts with number 2, and changing its
    // diameter to 8 mm makes it another cutter under that number. The taper cases for Add and Copy
    // set the free number 7, so that the angle is the only reason left for a refusal.
    const std::vector<Case> cases = {
        {"add an 8 mm tool as number 2", &CdlgPickTool2::OnAdd, 0, {newTool, number("2")}, numberTaken},
        {"edit tool 5 to number 2", &CdlgPickTool2::OnEdit, 1, {number("2")}, numberTaken},
        {"copy tool 2 as 8 mm under its number",
         &CdlgPickTool2::OnCopy,
         0,
         {[](wxDialog& d) { DialogAnswerer::SetText(d, "idFluteDiameter", "8"); }},
         numberTaken},
        {"add a tool of 85 degrees taper",
         &CdlgPickTool2::OnAdd,
         0,
         {newTool, number("7"), steep},
         taperRange},
        {"edit tool 5 to 85 degrees taper", &CdlgPickTool2::OnEdit, 1, {steep}, taperRange},
        {"copy tool 2 with 85 degrees taper", &CdlgPickTool2::OnCopy, 0, {number("7"), steep}, taperRange},
    };
    CdlgPickTool2 list(nullptr, -1, &Controller());
    wxCommandEvent click;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answers;
        answers.Answer(wxID_OK, [&c](wxDialog& d) {
            for (const Fill& fill : c.fills) fill(d);
        });
        answers.Answer(wxID_OK); // the refusal, if it comes as a box
        // Asserted because a failed selection would make Edit and Copy do nothing, and the
        // unchanged library would then look like a refusal.
        ASSERT_TRUE(list.SelectItem(c.row));
        testing::internal::CaptureStdout();
        (list.*c.action)(click);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::wstring shown;
        // Joins the texts of all windows, so the message is found whichever window carried it.
        for (const auto& seen : answers.seen()) shown += seen.message;
        EXPECT_TRUE(printed.find(c.message) != std::string::npos ||
                    shown.find(std::wstring(c.message.begin(), c.message.end())) != std::wstring::npos)
            << printed;
        ASSERT_EQ(Library()->GetCount(), 2);
        // Compares pointers: the library must hold the same two objects in the same order, not
        // equal replacements.
        EXPECT_EQ(Library()->GetTool(0), six);
        EXPECT_EQ(Library()->GetTool(1), four);
        EXPECT_TRUE(six->Equals(sixBefore) && six->IsSameCutter(sixBefore));
        EXPECT_TRUE(four->Equals(fourBefore) && four->IsSameCutter(fourBefore));
        EXPECT_EQ(list.GetSelectedItem(), c.row) << "the selection stays on the tool the user chose";
        EXPECT_EQ(Saved().GetCount(), 2);
    }

    {
        SCOPED_TRACE("the only tool 2 may become another cutter; 80 degrees is a tool's steepest taper");
        DialogAnswerer answers;
        // The opposite of the refused cases: a tool does not clash with its own number when it
        // changes into another cutter, and the angle limit includes 80 itself.
        answers.Answer(wxID_OK, [](wxDialog& d) {
            DialogAnswerer::SetText(d, "idFluteDiameter", "8");
            Choose(d, "idToolType", kEditTaperedEndmill);
            DialogAnswerer::SetText(d, "idTaperAngle", "80");
        });
        list.SelectItem(0);
        list.OnEdit(click);
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_DOUBLE_EQ(six->GetDiameter(), 8);
        EXPECT_DOUBLE_EQ(six->GetTaperAngle(), 80);
        ASSERT_EQ(Saved().GetCount(), 2);
        // Read back from the file, which shows that loading keeps a tool at the limit.
        EXPECT_DOUBLE_EQ(Saved().GetTool(0)->GetTaperAngle(), 80);
    }
}

// The tool editor's OK names what is wrong with a field's text and leaves
// the dialog open with that text, where before it took a spindle speed of
// 12000.5 for 12000 and answered text without a number with the range.
TEST_F(ToolDialogsTest, TheEditorRefusesTextThatIsNoNumberOrNoWholeNumberKeepingIt)
{
    // The recorder is shared by all cases, so its list is cleared at the start of each one; the
    // exact counts below depend on that.
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
    struct Case
    {
        const char* name;
        const char* field;
        const char* typed;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {"an RPM with a decimal point", "idRPM", "12000.5", L"RPM must be a whole number"},
        {"a tool number with a decimal comma", "idToolNumber", "4,5", L"Tool Number must be a whole number"},
        {"an emptied flute diameter", "idFluteDiameter", "", L"Flute Diameter must be a number"},
        {"an emptied stepover", "idStepover", "", L"Stepover must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.errors.clear();
        auto tool = std::make_shared<CTool>();
        tool->SetUnits(1);
        tool->SetToolNumber(3);
        tool->SetDiameter(6);
        tool->SetFluteLength(20);
        tool->SetShaftDiameter(6);
        tool->SetOverallLength(50);
        tool->SetNumFlutes(2);
        // With automatic parameters off, the feed, plunge, depth, stepover and speed are the
        // tool's own. All of them are valid, so the field under test is the only fault OK can
        // find.
        tool->SetAutomaticParameters(false);
        tool->SetFeedrate(Dimension::FromMM(1000));
        tool->SetPlungeRate(Dimension::FromMM(300));
        tool->SetDepthPerPass(Dimension::FromMM(1));
        tool->SetStepoverPercent(40);
        tool->SetRPM(18000);
        DialogAnswerer answers;
        // Within gives no ending code: the callback itself clicks OK, and the dialog closes only
        // when the editor accepts. A refusal and a repaired attempt can thus be tested in one
        // session.
        answers.Within([&](wxDialog& d) {
            auto* field = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, c.field));
            ASSERT_NE(field, nullptr);
            // Kept so that the faulty field can be restored to a valid text before the second OK.
            const wxString shown = field->GetValue();
            field->ChangeValue(c.typed);
            tl::test::Click(d, wxID_OK);
            ASSERT_TRUE(d.IsModal()) << "the dialog stays open";
            // Comparing the whole list shows that one fault gives one message, without a range
            // message following it.
            EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message});
            EXPECT_EQ(field->GetValue(), c.typed);
            field->ChangeValue(shown);
            // Runs in all four cases. In the RPM case it replaces the text restored just above.
            DialogAnswerer::SetText(d, "idRPM", " 12000 ");
            tl::test::Click(d, wxID_OK);
            EXPECT_FALSE(d.IsModal()) << "a mended OK ends the dialog";
        });
        EXPECT_TRUE(EditTool(tool, nullptr));
        EXPECT_EQ(tool->GetRPM(), 12000) << "blanks pasted around a whole number are no fault";
        // The restored field held the original number, so only the RPM differs after the accepted
        // OK.
        EXPECT_EQ(tool->GetToolNumber(), 3);
        // Still one, so the second OK reported nothing.
        EXPECT_EQ(platform.errors.size(), 1u);
    }
}

// The code-built editor's tool number field takes any text; OK refuses one
// that is no whole number in a box naming the fault and leaves the dialog
// open with the text, where before 12.5 became tool 12.
TEST_F(ToolDialogsTest, TheCodeBuiltEditorRefusesAToolNumberThatIsNoWholeNumber)
{
    struct Case
    {
        const char* name;
        const char* typed;
        std::wstring message;
    };
    // Two faults with two messages: 12.5 is a number but not a whole one, while "twelve" is no
    // number at all.
    const std::vector<Case> cases = {
        {"a decimal point", "12.5", L"Tool Number must be a whole number"},
        {"letters", "twelve", L"Tool Number must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2, 2);
        CdlgEditTool editor(nullptr, 10091, "Edit Tool", wxDefaultPosition, wxSize(400, 300),
                            wxDEFAULT_DIALOG_STYLE);
        // The editor gets its machine before Run, here a blank definition.
        editor.SetMachine(MachineDefinition(""));
        DialogAnswerer answers;
        // The refusal of this editor is a message box. It opens inside Click and is closed by the
        // answer queued below, so Click returns only once the box is gone.
        answers.Within([&](wxDialog& d) {
            auto* number = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(10112, &d));
            ASSERT_NE(number, nullptr);
            number->ChangeValue(c.typed);
            tl::test::Click(d, wxID_OK);
            ASSERT_TRUE(d.IsModal()) << "the dialog stays open";
            // The editor is entry 0 and the box entry 1. The assertion guards the index used next.
            ASSERT_EQ(answers.seen().size(), 2u) << "the refusal's box";
            EXPECT_EQ(answers.seen()[1].message, c.message);
            EXPECT_EQ(number->GetValue(), c.typed);
            number->ChangeValue(" 12 ");
            tl::test::Click(d, wxID_OK);
            EXPECT_FALSE(d.IsModal()) << "a mended OK ends the dialog";
        });
        // Queued after the editor's own step and before Run, since Run returns only when the
        // dialog has ended.
        answers.Answer(wxID_OK); // the refusal's box
        EXPECT_TRUE(editor.Run(tool));
        // The blanks around 12 are ignored, and the new number reaches the tool passed to Run.
        EXPECT_EQ(tool->GetToolNumber(), 12);
        EXPECT_EQ(answers.unexpected(), 0);
    }
}

TEST_F(ToolDialogsTest, EachKindOpensWithItsPictureInBothUnits)
{
    struct Case
    {
        const char* name;
        int units;
        double diameter, corner, taper; // tool's unit
        int type;
        const char* diameterText;
    };
    // The type follows from the geometry: a corner radius of half the diameter, such as 0.125 for
    // 0.25, means a ball, and a taper above zero selects the tapered pair, types 2 and 3.
    // Diameters show three decimals in millimetres and four in inches.
    const Case cases[] = {
        {"flat mm", 1, 6, 0, 0, 0, "6.000"},
        {"ball inch", 0, 0.25, 0.125, 0, 1, "0.2500"},
        {"tapered flat inch", 0, 0.125, 0, 5, 2, "0.1250"},
        {"tapered ball mm", 1, 3, 1.5, 5, 3, "3.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tool = std::make_shared<CTool>();
        tool->SetUnits(c.units);
        tool->SetDiameter(c.diameter);
        tool->SetCornerRadius(c.corner);
        tool->SetTaperAngle(c.taper);
        // The lengths are multiples of the diameter, so they stay in proportion in both units: a 6
        // mm tool gets 24, 60 and 12.
        tool->SetFluteLength(c.diameter * 4);
        tool->SetOverallLength(c.diameter * 10);
        tool->SetShaftDiameter(c.diameter * 2);
        const CTool before(*tool);
        DialogAnswerer answers;
        answers.Answer(wxID_CANCEL, [&](wxDialog& d) {
            auto* type = dynamic_cast<wxChoice*>(DialogAnswerer::Find(d, "idToolType"));
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->GetSelection(), c.type);
            auto* diameter = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idFluteDiameter"));
            ASSERT_NE(diameter, nullptr);
            EXPECT_EQ(diameter->GetValue(), c.diameterText);
            auto* taper = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idTaperAngle"));
            // The angle can be edited only for types 2 and 3.
            EXPECT_EQ(taper->IsEnabled(), c.type >= 2);
            Screenshot(d, std::string("edittool_") + c.name);
        });
        EXPECT_FALSE(EditTool(tool, nullptr));
        EXPECT_TRUE(tool->Equals(before));
        EXPECT_EQ(answers.unexpected(), 0);
    }
    // A null tool gives false, the same result as a cancelled edit.
    EXPECT_FALSE(EditTool(nullptr, nullptr));
}

TEST_F(ToolDialogsTest, UnitButtonsConvertEveryLengthAndOKWritesTheNewUnit)
{
    auto tool = CTool::MakeInch(3, 0.25, 1, 0.25, 2, 2);
    tool->SetFeedrate(Dimension(Dimension::INCH, 60));
    tool->SetRPM(18000);
    // Cancel has to come first: OK turns the tool into a millimetre tool, and the second pass
    // could then no longer open with "0.2500 in".
    for (const int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        const CTool before(*tool);
        CdlgEditTool editor(nullptr, 10091, "Edit Tool", wxDefaultPosition, wxSize(400, 300),
                            wxDEFAULT_DIALOG_STYLE);
        editor.SetMachine(MachineDefinition(""));
        DialogAnswerer answers;
        answers.Answer(button, [](wxDialog& d) {
            // Fills the controls from the editor's values before they are read.
            d.TransferDataToWindow();
            ExpectTextOfId(d, 10001, "0.2500 in");
            // Stands for a click on the unit button with id 10209. Diameter and feed are both
            // multiplied by 25.4: 0.25 becomes 6.35 and 60 becomes 1524, while the RPM is no
            // length and stays.
            wxCommandEvent useMM(wxEVT_BUTTON, 10209);
            d.ProcessWindowEvent(useMM);
            ExpectTextOfId(d, 10001, "6.350 mm");
            ExpectTextOfId(d, 10099, "1524.000 mm");
            ExpectTextOfId(d, 10075, "18000");
        });
        const bool written = editor.Run(tool);
        EXPECT_EQ(written, button == wxID_OK);
        if (written) {
            EXPECT_EQ(tool->GetUnits(), 1);
            // A tolerance is needed because 0.25 x 25.4 goes through floating point.
            EXPECT_NEAR(tool->GetDiameter(), 6.35, 1e-9);
            EXPECT_NEAR(tool->GetFeedrate().GetMM(), 1524, 1e-9);
        } else {
            EXPECT_TRUE(tool->Equals(before));
            EXPECT_EQ(tool->GetUnits(), 0);
        }
    }
}

TEST_F(ToolDialogsTest, TheXrcEditorsUnitChoiceRewritesTheFieldsAndBack)
{
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(1);
    // Round in inches: 25.4 mm is 1 in and the feed of 254 is 10, so the converted texts are
    // exact.
    tool->SetDiameter(25.4);
    tool->SetFluteLength(30);
    tool->SetOverallLength(60);
    tool->SetShaftDiameter(25.4);
    tool->SetFeedrate(Dimension(Dimension::MM, 254));
    const CTool before(*tool);
    DialogAnswerer answers;
    answers.Answer(wxID_CANCEL, [](wxDialog& d) {
        auto* units = dynamic_cast<wxChoice*>(DialogAnswerer::Find(d, "idUnits"));
        ASSERT_NE(units, nullptr);
        auto* diameter = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idFluteDiameter"));
        auto* feed = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idFeedrate"));
        EXPECT_EQ(diameter->GetValue(), "25.400");
        // Item 0 is inches and item 1 millimetres. Going there and back must restore the first
        // texts.
        for (const int item : {0, 1}) {
            units->SetSelection(item);
            // SetSelection sends no event, so the change is announced by hand. The event carries
            // no selection, which means the new unit has to be read from the control.
            wxCommandEvent changed(wxEVT_CHOICE, units->GetId());
            changed.SetEventObject(units);
            units->ProcessWindowEvent(changed);
            EXPECT_EQ(diameter->GetValue(), item == 0 ? "1.0000" : "25.400");
            EXPECT_EQ(feed->GetValue(), item == 0 ? "10.0" : "254.0");
        }
    });
    EXPECT_FALSE(EditTool(tool, nullptr));
    EXPECT_TRUE(tool->Equals(before));
    // Switching the unit rewrites only the fields; the tool keeps its own until OK.
    EXPECT_EQ(tool->GetUnits(), 1);
}

TEST_F(ToolDialogsTest, OKWithNothingTypedLeavesEachToolAndItsRowAsTheyWere)
{
    // The smallest default tools, and a millimetre tool whose values the
    // fields show rounded.
    const auto ball = CTool::MakeInchBall(121, 0.03125, 0.0625, 0.125, 1.0, 2);
    const auto flat = CTool::MakeInch(122, 0.03125, 0.0625, 0.125, 1.0, 2);
    const auto tapered = std::make_shared<CTool>();
    tapered->SetUnits(1);
    tapered->SetToolNumber(7);
    // Chosen to have more decimals than the editor shows: 3.1749 appears as 3.175. Writing the
    // shown text back at OK would alter the tool, and the comparison below would catch it.
    tapered->SetDiameter(3.1749);
    tapered->SetFluteLength(12.34567);
    tapered->SetOverallLength(50);
    tapered->SetShaftDiameter(6);
    tapered->SetTaperAngle(7.125);
    tapered->SetAutomaticParameters(false);
    tapered->SetFeedrate(Dimension(Dimension::MM, 1234.5678));
    tapered->SetPlungeRate(Dimension(Dimension::MM, 300.04));
    tapered->SetDepthPerPass(Dimension(Dimension::MM, 0.33333));
    // One third has no finite decimal form, so a trip through text could not return it exactly.
    tapered->SetStepoverPercent(100.0 / 3);
    // The order of adding gives the row numbers used below: ball 0, flat 1, tapered 2.
    for (const auto& tool : {ball, flat, tapered}) Library()->AddTool(tool);

    CdlgPickTool2 list(nullptr, -1, &Controller());
    auto* listCtrl = dynamic_cast<wxListCtrl*>(wxWindow::FindWindowById(20078, &list));
    ASSERT_NE(listCtrl, nullptr);
    // Reads every column, so a change in any cell of the row shows in the comparison after OK.
    const auto row = [listCtrl](int item) {
        std::vector<wxString> cells;
        for (int c = 0; c < listCtrl->GetColumnCount(); ++c) cells.push_back(listCtrl->GetItemText(item, c));
        return cells;
    };
    // The list rounds to three decimals, 0.03125 to 0.031 and 0.0625 to 0.063, and leaves the
    // radius cell empty for a flat tool. Equal rows alone would therefore not prove the stored
    // values unchanged.
    EXPECT_EQ(row(1), (std::vector<wxString>{"122", "End Mill", "0.031 in", "", "0.063 in", ""}));
    wxCommandEvent click;
    for (int item = 0; item < 3; ++item) {
        SCOPED_TRACE(item);
        const std::shared_ptr<CTool> tool = Library()->GetTool(item);
        const CTool before(*tool);
        const std::vector<wxString> shown = row(item);
        DialogAnswerer answers;
        answers.Answer(wxID_OK);
        list.SelectItem(item);
        list.OnEdit(click);
        EXPECT_EQ(answers.unexpected(), 0);
        ASSERT_EQ(answers.seen().size(), 1u) << "OK ended the editor";
        EXPECT_EQ(row(item), shown);
        // These checks use exact equality on purpose: a value that was not edited must keep every
        // bit, and a tolerance would hide a small drift.
        EXPECT_EQ(tool->GetDiameter(), before.GetDiameter());
        EXPECT_EQ(tool->GetCornerRadius(), before.GetCornerRadius());
        EXPECT_EQ(tool->GetFluteLength(), before.GetFluteLength());
        EXPECT_EQ(tool->GetTaperAngle(), before.GetTaperAngle());
        EXPECT_EQ(tool->GetFeedrate().GetVal(), before.GetFeedrate().GetVal());
        EXPECT_EQ(tool->GetPlungeRate().GetVal(), before.GetPlungeRate().GetVal());
        EXPECT_EQ(tool->GetStepover().GetVal(), before.GetStepover().GetVal());
        EXPECT_EQ(tool->GetDepthPerPass().GetVal(), before.GetDepthPerPass().GetVal());
    }
    Screenshot(list, "toollist_after_untouched_ok");
}

TEST_F(ToolDialogsTest, ThePickerAndListToolsOpenTheList)
{
    const auto first = CTool::MakeInch(1, 0.25, 1, 0.25, 2, 2);
    const auto second = CTool::MakeInchBall(2, 0.5, 1, 0.5, 2, 2);
    Library()->AddTool(first);
    Library()->AddTool(second);
    {
        DialogAnswerer answers;
        answers.Answer(wxID_OK, [](wxDialog& d) {
            auto* list = dynamic_cast<CdlgPickTool2*>(&d);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetSelectedItem(), 1);
        });
        // A copy of the second tool is passed in and the library's own object is expected back.
        // The picker thus finds the matching row by the tool's data, not by its address, and opens
        // with row 1 selected.
        EXPECT_EQ(Controller().PickTool(std::make_shared<CTool>(*second), nullptr), second);
    }
    {
        DialogAnswerer answers;
        answers.Answer(wxID_OK);
        // The command opens the same list dialog by name, recognised here by its title.
        EXPECT_TRUE(Controller().RunCommand("ListTools"));
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].title, L"Select Tool");
    }
}

} // namespace

// The roughing, 3-D finishing and parallel finishing commands run by name
// through the controller, their dialogs answered as a user would: refusals
// without a part, a new operation's first values, typed values checked at
// OK, Select Tool's recalculation, the enabling rules, and what a cancelled
// or confirmed edit leaves in the operation, the job and the stored
// settings.
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/RoughDialog.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "gui/EntryHelpers.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/Material.h"
#include "camlib/tools/Stock.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxModel;
using tl::test::DialogAnswerer;

// Gives null when the control is missing or is not a text control. The failed expectation is
// recorded but does not stop the test, because a fatal assertion cannot be used in a function that
// returns a value, so callers have to check the pointer.
wxTextCtrl* Field(wxDialog& dialog, const char* name)
{
    auto* field = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, name));
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// A missing field yields a marker string instead of a crash, so the caller's comparison fails with
// readable text on top of the failure Field already recorded.
wxString Text(wxDialog& dialog, const char* name)
{
    wxTextCtrl* field = Field(dialog, name);
    return field ? field->GetValue() : wxString("<missing>");
}

void Type(wxDialog& dialog, const char* name, const wxString& text)
{
    // ChangeValue, unlike SetValue, sends no text event. Handlers that listen for typing therefore
    // do not run, and the new text counts once the dialog reads its fields, as it does when a
    // button is clicked.
    if (wxTextCtrl* field = Field(dialog, name)) field->ChangeValue(text);
}

// A missing control also returns false, which alone would satisfy a test that expects a disabled
// control. The expectation inside makes such a test fail all the same.
bool Enabled(wxDialog& dialog, const char* name)
{
    wxWindow* control = DialogAnswerer::Find(dialog, name);
    EXPECT_NE(control, nullptr) << name;
    return control && control->IsEnabled();
}

// Records no failure of its own: a missing label shows up because the marker string differs from
// the text the caller expects.
wxString Label(wxDialog& dialog, const char* name)
{
    auto* label = dynamic_cast<wxStaticText*>(DialogAnswerer::Find(dialog, name));
    return label ? label->GetLabel() : wxString("<missing>");
}

// Selects item `index` of the choice `name` as a user does (value, then event).
void Choose(wxDialog& dialog, const char* name, int index)
{
    auto* choice = dynamic_cast<wxChoice*>(DialogAnswerer::Find(dialog, name));
    // A fatal assertion leaves only this helper. The calling test goes on, so a missing choice is
    // reported here and later checks may fail as a consequence.
    ASSERT_NE(choice, nullptr) << name;
    // SetSelection changes the control without sending an event, so the event is built by hand
    // below. Without it the dialog's reaction to the choice, such as enabling the ramp angle,
    // would not run.
    choice->SetSelection(index);
    // The control's id and object are filled in as in a real selection, so a handler bound by id
    // on the dialog matches when the command event travels up from the control.
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(index);
    event.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(event);
}

int Selection(wxDialog& dialog, const char* name)
{
    auto* choice = dynamic_cast<wxChoice*>(DialogAnswerer::Find(dialog, name));
    // The fallback is -2 because wxNOT_FOUND is -1: a missing control stays distinguishable from a
    // choice with nothing selected.
    return choice ? choice->GetSelection() : -2;
}

// Shared ground for the command tests. A test usually sets the display unit, loads the box, queues
// answers for the dialogs and then runs a command; the queued callbacks run while that command is
// blocked in its modal dialog. Afterwards the test reads the result from three places: the
// operations of the job's first setup, the stored defaults in the preferences, and the recorded
// error messages.
class OperationCommandsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The recorded errors are reached through a global accessor and not owned by the fixture,
        // so messages of an earlier test could still be there. Tests compare exact counts and
        // indexes, which need an empty list at the start.
        tl::test::RecordedErrors().errors.clear();
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    // Commands that need a part are run after this. The stock measures 120 x 70 x 40 against a box
    // of 100 x 50 x 20, which leaves 20 in total to spare along each axis.
    void LoadBox()
    {
        Doc()->SetGeometry(BoxModel(100, 50, 20));
        Doc()->GetJob()->SetStock(CRectStock::Make(Point(-10, -10, -10), Point(110, 60, 30)));
    }
    // Returns a copy of the list, so a result kept by a test does not grow when a later command
    // adds an operation; call it again after a run. The shared pointers in it still refer to the
    // job's own operations.
    std::vector<std::shared_ptr<CMachineOp>> Ops() { return Doc()->GetJob()->GetSetup(0)->GetMachineOps(); }
    template <class Op>
    std::shared_ptr<Op> OnlyOp()
    {
        // An empty list and an operation of another type both give null, so callers assert the
        // pointer before using it. With more than one operation the size check fails, but the
        // first is still returned.
        const auto ops = Ops();
        EXPECT_EQ(ops.size(), 1u);
        return ops.empty() ? nullptr : std::dynamic_pointer_cast<Op>(ops.front());
    }
    // Runs `name` in edit mode for `op`.
    bool Edit(const char* name, const std::shared_ptr<CMachineOp>& op)
    {
        json_value args;
        // The id in the arguments is what turns a run into an edit: the same command without it
        // creates a new operation. The result is false when the dialog is cancelled.
        args["UUID"].set_string(op->GetUuid());
        return Controller().RunCommand(name, args);
    }
    std::vector<std::wstring>& Errors() { return tl::test::RecordedErrors().errors; }
    // The defaults stored for `op`'s kind, read into a fresh operation.
    template <class Op>
    std::shared_ptr<Op> StoredDefaults()
    {
        // The fresh object serves twice: it supplies the preferences key of its kind, and it is
        // then filled from the JSON under that key. Reading into a new object keeps values of the
        // tested operation from hiding a setting that was not stored.
        auto stored = std::make_shared<Op>();
        EXPECT_TRUE(CTolvane::GetPreferences()->has_member(stored->GetDefaultsKey()));
        stored->FromJson(CTolvane::GetPreferences()->get(stored->GetDefaultsKey()));
        return stored;
    }
    // Produces the text a dialog should show for a calculated value. The member pointer picks the
    // field, for example the feed rate or the plunge rate, and the result is formatted in mm with
    // one decimal so that it can be compared as a string.
    std::string Calculated(FeedsAndSpeedsCalculator calculator, double FeedsAndSpeeds::*field)
    {
        const FeedsAndSpeeds fs = calculator(Controller().GetMachineStore().GetCurrentMachine(),
                                             Doc()->GetMaterial(), CTool::MakeDefault(), false);
        return tlGUI::FormatLength(fs.*field, true, 1);
    }
};

TEST_F(OperationCommandsTest, WithoutAPartEachCommandRefusesWithItsOwnText)
{
    struct Case
    {
        const char* command;
        const char* message;
    };
    // The texts are compared as they stand, and the 3-D finishing message ends with a full stop
    // where the other two have none.
    const Case cases[] = {
        {"roughing_toolpath", "No file loaded"},
        {"finishing3d_toolpath", "No file loaded."},
        {"parallel_finish_toolpath", "No file loaded"},
    };
    DialogAnswerer answerer;
    for (const Case& c : cases) ExpectRefused(c.command, c.message);
    // No answer was queued and no dialog was seen, so the refusal comes before a dialog is opened.
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(OperationCommandsTest, ANewRoughingShowsCalculatedValuesAndOkAddsIt)
{
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    const Material material = Doc()->GetMaterial();
    DialogAnswerer answerer;
    // This only queues the answer. The callback runs later, inside RunCommand, once the dialog is
    // open, and OK is pressed after it returns, so the values typed at its end are the ones OK
    // takes.
    answerer.Press(wxID_OK, [&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Roughing Toolpath");
        EXPECT_EQ(Label(dialog, "idToolText"), wxString(CTool::MakeDefault()->GetShortName()));
        EXPECT_EQ(Label(dialog, "idUnitsText"), "All units are mm");
        // The stepover field is a percentage of the tool diameter, not a length: 50.0 on the 3.175
        // mm default tool is the 1.5875 mm checked on the operation below.
        EXPECT_EQ(Text(dialog, "idStepover"), "50.0");
        // The material keeps its finish allowance in inches, hence the factor 25.4 before it is
        // compared with a field shown in mm.
        EXPECT_EQ(Text(dialog, "idStockToLeave"),
                  tlGUI::FormatLength(material.finishAllowance * 25.4, true, 3));
        EXPECT_EQ(Text(dialog, "idFeedrate"),
                  Calculated(CalculateFeedsAndSpeedsForTool, &FeedsAndSpeeds::feedrate));
        EXPECT_EQ(Text(dialog, "idPlungeRate"),
                  Calculated(CalculateFeedsAndSpeedsForTool, &FeedsAndSpeeds::plungerate));
        tl::test::SaveDialogScreenshot(dialog, "rough_dialog");
        Type(dialog, "idDepthPerPass", "1.25");
        Choose(dialog, "idMill", 1);
    });
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    EXPECT_TRUE(answerer.done());
    const auto op = OnlyOp<tlOpRough>();
    ASSERT_TRUE(op);
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_NEAR(op->GetStepdown().GetMM(), 1.25, 1e-9);
    // The item index and the stored value run in opposite directions: item 1 was chosen in the
    // dialog and the operation holds 0.
    EXPECT_EQ(op->GetMillType(), 0);
    EXPECT_NEAR(op->GetStepover().GetMM(), 3.175 / 2, 1e-9);
    // The dialog was given no tolerance; a new operation takes the job's.
    EXPECT_NEAR(op->GetTolerance().GetMM(), Doc()->GetJob()->GetTolerance(), 1e-12);
    EXPECT_TRUE(Doc()->GetJob()->IsModified());
    // The settings are stored for the next new roughing operation.
    const auto stored = StoredDefaults<tlOpRough>();
    EXPECT_NEAR(stored->GetStepdown().GetMM(), 1.25, 1e-9);
    EXPECT_EQ(stored->GetMillType(), 0);
}

TEST_F(OperationCommandsTest, OkChecksTheToolAndTheRangesInTheDisplayUnit)
{
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    LoadBox();
    DialogAnswerer answerer;
    const double allowanceInch = Doc()->GetMaterial().finishAllowance;
    // Within leaves the closing of the dialog to the callback, where Press would click one button
    // at the end. That is needed here because OK is clicked three times, and the first two clicks
    // must leave the dialog open.
    answerer.Within([&](wxDialog& dialog) {
        EXPECT_EQ(Label(dialog, "idUnitsText"), "All units are in inches");
        EXPECT_EQ(Text(dialog, "idStockToLeave"), tlGUI::FormatNumber(allowanceInch, 4));
        // 2.5 in is beyond the inch limit; with a bad RPM too, only RPM shows.
        Type(dialog, "idDepthPerPass", "2.5");
        Type(dialog, "idRPM", "50");
        tl::test::Click(dialog, wxID_OK);
        // Only the RPM is corrected, so the second click gets past that check and reaches the step
        // down, which is still 2.5.
        Type(dialog, "idRPM", "18000");
        tl::test::Click(dialog, wxID_OK);
        // A refused OK keeps the dialog running with the typed text in place, and the next value
        // can be typed over it.
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(Text(dialog, "idDepthPerPass"), "2.5");
        Type(dialog, "idDepthPerPass", "2");
        tl::test::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    // Three clicks give two messages: one for the RPM, one for the step down, and none for the
    // last click. The bad step down was not reported together with the bad RPM, so checking stops
    // at the first fault.
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0], L"RPM must be between '100' and '100000'");
    EXPECT_EQ(Errors()[1], L"Step Down must be greater than zero and at most '2.0000'");
    // The limit itself is accepted: 2 in x 25.4 = 50.8 mm.
    EXPECT_NEAR(OnlyOp<tlOpRough>()->GetStepdown().GetMM(), 50.8, 1e-9);
}

TEST_F(OperationCommandsTest, SelectToolRecalculatesAndKeepsTheOtherFields)
{
    struct Case
    {
        const char* command;
        const char* keptField; // typed before Select Tool and kept
        const char* stepoverBefore;
        const char* stepoverAfter;
    };
    // The default tool calculates its own data: roughing's rule gives half
    // the diameter, the finishing rule a fifth; the parallel command creates
    // with the first and recalculates with the second.
    const Case cases[] = {
        {"roughing_toolpath", "idStockToLeave", "50.0", "50.0"},
        {"finishing3d_toolpath", "idAngle", "20.0", "20.0"},
        {"parallel_finish_toolpath", "idAngle", "50.0", "20.0"},
    };
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Created anew for each command, so an answer left unused by one case cannot be taken by
        // the dialogs of the next.
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog& dialog) {
            EXPECT_EQ(Text(dialog, "idStepover"), c.stepoverBefore);
            // 33 differs from the 20.0 and 50.0 expected afterwards, so finding one of those again
            // shows that the field was calculated anew and not just left alone.
            Type(dialog, "idStepover", "33");
            Type(dialog, "idFeedrate", "1");
            Type(dialog, c.keptField, "7");
            // The picker closed without a choice gives the same tool back,
            // and the values are calculated again all the same.
            tl::test::Click(dialog, XRCID("idToolButton"));
            EXPECT_EQ(Text(dialog, "idStepover"), c.stepoverAfter);
            EXPECT_NE(Text(dialog, "idFeedrate"), "1.0");
            // The kept field is compared as a number because its text may be formatted again, for
            // instance with decimals added to the 7. ToCDouble reads a decimal point whatever the
            // locale.
            double kept = 0;
            Text(dialog, c.keptField).ToCDouble(&kept);
            EXPECT_DOUBLE_EQ(kept, 7);
            tl::test::Click(dialog, wxID_CANCEL);
        });
        // Queued second because the picker opens second, from the Select Tool click inside the
        // first callback. It has to be queued before RunCommand, which does not return until both
        // dialogs are closed.
        answerer.Answer(wxID_CANCEL); // the tool picker
        EXPECT_FALSE(Controller().RunCommand(c.command));
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_TRUE(Ops().empty());
    }
}

TEST_F(OperationCommandsTest, TheEntryTypeAndTheLimitBoxEnableTheirAngles)
{
    LoadBox();
    DialogAnswerer answerer;
    // Two callbacks are queued before either command runs, and they are used in that order: this
    // one for the roughing dialog, the next for the parallel finishing dialog.
    answerer.Within([](wxDialog& dialog) {
        EXPECT_EQ(Selection(dialog, "idPlungeType"), 0);
        EXPECT_FALSE(Enabled(dialog, "idRampAngle"));
        Choose(dialog, "idPlungeType", 1);
        EXPECT_TRUE(Enabled(dialog, "idRampAngle"));
        // The dialog reads no ramp angle limits: 0 is taken and clamped.
        Type(dialog, "idRampAngle", "0");
        tl::test::Click(dialog, wxID_OK);
    });
    answerer.Within([](wxDialog& dialog) {
        EXPECT_FALSE(Enabled(dialog, "idAngle"));
        EXPECT_EQ(Selection(dialog, "idDirection"), 1); // X Parallel
        tl::test::SaveDialogScreenshot(dialog, "parallel_finish_dialog");
        // Ticking the box is what enables the angle field. From then on OK checks the angle, so
        // the 0 typed next is refused while the smallest allowed value, 0.1, passes.
        tl::test::Tick(dialog, XRCID("idEnableAngle"), true);
        EXPECT_TRUE(Enabled(dialog, "idAngle"));
        Type(dialog, "idAngle", "0");
        tl::test::Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        Type(dialog, "idAngle", "0.1");
        Choose(dialog, "idDirection", 0);
        tl::test::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    ASSERT_TRUE(Controller().RunCommand("parallel_finish_toolpath"));
    const auto ops = Ops();
    // Asserted because the next two lines index the list; the order of the operations is the order
    // in which the commands ran.
    ASSERT_EQ(ops.size(), 2u);
    const auto rough = std::dynamic_pointer_cast<tlOpRough>(ops[0]);
    const auto parallel = std::dynamic_pointer_cast<tlOpParallelFinish>(ops[1]);
    ASSERT_TRUE(rough && parallel);
    EXPECT_TRUE(rough->GetEnableRamping());
    // The 0 typed as ramp angle arrives as 1, raised to the smallest angle the operation takes.
    EXPECT_DOUBLE_EQ(rough->GetEntryAngle(), 1);
    // The single message belongs to the parallel finishing angle. The roughing dialog's ramp angle
    // of 0 produced none.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], L"Angle must be between '0.1' and '89.0'");
    EXPECT_TRUE(parallel->GetLimitSurfaceAngle());
    EXPECT_DOUBLE_EQ(parallel->GetMaxAngle(), 0.1);
    // Index and value are reversed here too: item 0 was chosen and the operation stores 1.
    // Reopening the dialog below turns the 1 back into item 0, which proves that both conversions
    // agree.
    EXPECT_EQ(parallel->GetDirection(), 1);

    // Reopened, the angle follows the stored limit flag.
    answerer.Within([](wxDialog& dialog) {
        EXPECT_TRUE(Enabled(dialog, "idAngle"));
        EXPECT_EQ(Selection(dialog, "idDirection"), 0);
        tl::test::Click(dialog, wxID_CANCEL);
    });
    EXPECT_FALSE(Edit("parallel_finish_toolpath", parallel));
}

TEST_F(OperationCommandsTest, ACancelledEditKeepsTheOperationAndAConfirmedOneChangesInPlace)
{
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    DialogAnswerer answerer;
    // The first run accepts the dialog as it opens, which gives an operation to edit and also
    // writes the stored defaults that the cancelled edit must leave alone.
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("finishing3d_toolpath"));
    const auto op = OnlyOp<tlOpFinish>();
    ASSERT_TRUE(op);
    const std::string id = op->GetUuid();
    const double stepdown = op->GetStepdown().GetMM();
    // Changed after the operation was created, so three tolerances can be told apart from here on:
    // 0.025 in the stored defaults, 0.05 in the job and 0.2 in the operation.
    Doc()->GetJob()->SetTolerance(0.05);
    // Its own tolerance differs from the job's, so a run that gave it the
    // job's would show.
    op->SetTolerance(Dimension::Millimetres(0.2));
    // Finish type and direction are set to 1 because a confirmed edit writes 0 to both. Starting
    // from 0 would hide whether the cancelled edit had already written them.
    op->SetFinishType(1);
    op->SetDirection(1);
    // The setters above may mark the operation as dirty. Clearing the flag makes the later checks
    // speak for the edits alone.
    op->ClearDirty();

    answerer.Press(wxID_CANCEL, [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "3D Finish Toolpath");
        tl::test::SaveDialogScreenshot(dialog, "finish_3d_dialog");
        Type(dialog, "idStepdown", "0.9");
    });
    // Must come after the changes made by the test itself and before the edit, so that a modified
    // document can only be the work of the cancelled run.
    Doc()->ClearModified();
    EXPECT_FALSE(Edit("finishing3d_toolpath", op));
    // Cancel leaves the operation, its calculated toolpath and the document
    // as they were.
    EXPECT_NEAR(op->GetStepdown().GetMM(), stepdown, 1e-12);
    EXPECT_NEAR(op->GetTolerance().GetMM(), 0.2, 1e-12);
    EXPECT_EQ(op->GetFinishType(), 1);
    EXPECT_EQ(op->GetDirection(), 1);
    EXPECT_FALSE(op->IsDirty());
    EXPECT_FALSE(Doc()->IsModified());
    // Still the value from the creation, neither 0.05 nor 0.2, so a cancelled edit stores no
    // defaults.
    EXPECT_NEAR(StoredDefaults<tlOpFinish>()->GetTolerance().GetMM(), 0.025, 1e-12);

    answerer.Press(wxID_OK, [](wxDialog& dialog) {
        Type(dialog, "idStepdown", "0.9");
        tl::test::Tick(dialog, XRCID("idTopOfStock"), true);
    });
    ASSERT_TRUE(Edit("finishing3d_toolpath", op));
    // Compares pointers: a confirmed edit changes the existing object, so whoever holds the
    // operation sees the new values and its id stays valid.
    EXPECT_EQ(OnlyOp<tlOpFinish>(), op);
    EXPECT_EQ(op->GetUuid(), id);
    EXPECT_NEAR(op->GetStepdown().GetMM(), 0.9, 1e-12);
    EXPECT_TRUE(op->GetDontMachineTop());
    // A confirmed edit replaces the operation's own 0.2 by the job's 0.05, although the dialog's
    // callback did not touch a tolerance.
    EXPECT_NEAR(op->GetTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_EQ(op->GetFinishType(), 0);
    EXPECT_EQ(op->GetDirection(), 0);
    // The flag tells that the toolpath calculated before no longer matches the settings.
    EXPECT_TRUE(op->IsDirty());
    const auto stored = StoredDefaults<tlOpFinish>();
    EXPECT_NEAR(stored->GetStepdown().GetMM(), 0.9, 1e-12);
    EXPECT_TRUE(stored->GetDontMachineTop());
    EXPECT_NEAR(stored->GetTolerance().GetMM(), 0.05, 1e-12);
    EXPECT_EQ(answerer.unexpected(), 0);
}

// The machine loads the cutter the library keeps under a number: a new
// operation whose default or remembered tool carries a number the library
// holds cuts with the library's tool, with the data Select Tool gives for it
// where it is another cutter.
TEST_F(OperationCommandsTest, ANewOperationCutsWithTheLibrarysToolOfItsNumber)
{
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    ToolLibrary* library = Doc()->GetToolLibrary();
    // The library's #102 is shorter than the built-in default #102 (the
    // cutout's too), its #101 a ball where facing's built-in #101 is flat.
    const auto libraryTool = CTool::MakeInch(102, 0.1, 0.375, 0.125, 1.0, 2);
    libraryTool->SetAutomaticParameters(true);
    ASSERT_TRUE(library->AddTool(libraryTool));
    const auto libraryBall = CTool::MakeInchBall(101, 0.125, 0.5, 0.125, 1.5, 2);
    libraryBall->SetAutomaticParameters(true);
    ASSERT_TRUE(library->AddTool(libraryBall));
    struct Case
    {
        const char* command;
        FeedsAndSpeedsCalculator picked; // the dialog's Select Tool rule
        std::shared_ptr<CTool> tool;
    };
    // The rule in each row is the one its dialog applies on Select Tool. Facing is the row that
    // expects the ball, since its built-in tool is #101; the others start from a #102.
    const Case cases[] = {
        {"roughing_toolpath", CalculateFeedsAndSpeedsForTool, libraryTool},
        {"finishing3d_toolpath", CalculateFinishFeedsAndSpeeds, libraryTool},
        {"parallel_finish_toolpath", CalculateFinishFeedsAndSpeeds, libraryTool},
        {"waterline_finish_toolpath", CalculateFinishFeedsAndSpeeds, libraryTool},
        {"pencil_finish_toolpath", CalculateFinishFeedsAndSpeeds, libraryTool},
        {"cutout_toolpath", CalculateFeedsAndSpeedsForTool, libraryTool},
        {"facing_toolpath", CalculateFeedsAndSpeedsForTool, libraryBall},
        {"StockPrepToolpath", CalculateFeedsAndSpeedsForTool, libraryTool},
    };
    const FeedsAndSpeeds roughing = CalculateFeedsAndSpeedsForTool(
        Controller().GetMachineStore().GetCurrentMachine(), Doc()->GetMaterial(), libraryTool, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DialogAnswerer answerer;
        answerer.Press(wxID_OK);
        ASSERT_TRUE(Controller().RunCommand(c.command));
        // Operations pile up over the loop, so the newest is taken from the end. The first one,
        // from roughing, is looked at again after the loop.
        const auto op = Ops().back();
        // Compares pointers, not dimensions: the operation has to hold the library's own object,
        // and an equal copy would fail.
        EXPECT_EQ(op->GetToolConst(), c.tool);
        const FeedsAndSpeeds fs =
            c.picked(Controller().GetMachineStore().GetCurrentMachine(), Doc()->GetMaterial(), c.tool, false);
        // The feed rate passes through a field with one decimal, and rounding to that can move it
        // by up to 0.05. The RPM is a whole number, so the calculated value is cut to an int
        // before an exact comparison.
        EXPECT_NEAR(op->GetFeedRate().GetMM(), fs.feedrate, 0.05);
        EXPECT_EQ(op->GetRPM(), static_cast<int>(fs.rpm));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    // The runs used the library's tools without adding their own built-in ones to it.
    EXPECT_EQ(library->GetCount(), 2);
    const auto rough = std::dynamic_pointer_cast<tlOpRough>(Ops()[0]);
    ASSERT_TRUE(rough);
    // As OK reads them back from the dialog's fields: the stepover's
    // percentage has one decimal.
    EXPECT_NEAR(rough->GetStepdown().GetMM(), roughing.stepdown, 5e-4);
    // Half of the last digit of a percentage with one decimal is 0.05 %, that is 5e-4 of the
    // diameter, so the tolerance scales with the tool.
    EXPECT_NEAR(rough->GetStepover().GetMM(), roughing.stepover, 5e-4 * libraryTool->GetDiameterMM());

    // Remembered settings whose #102 is the library's cutter stay as they
    // were, with the library's object.
    auto remembered = std::make_shared<tlOpRough>();
    // A clone has the library tool's data but is another object. The pointer check below therefore
    // shows that the command swapped in the library's object and did not keep the remembered one.
    remembered->SetTool(libraryTool->Clone());
    // Serves as a marker: finding 7 in the new operation shows that the remembered settings were
    // used and not replaced by calculated ones.
    remembered->SetEntryAngle(7);
    (*CTolvane::GetPreferences())[remembered->GetDefaultsKey()] = remembered->ToJson();
    DialogAnswerer answerer;
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    const auto same = std::dynamic_pointer_cast<tlOpRough>(Ops().back());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetToolConst(), libraryTool);
    EXPECT_DOUBLE_EQ(same->GetEntryAngle(), 7);

    // Remembered settings of a #102 the library has since made another
    // cutter take the library's cutter and its data.
    libraryTool->SetDiameter(0.05);
    answerer.Press(wxID_OK, [&](wxDialog& dialog) {
        EXPECT_EQ(Label(dialog, "idToolText"), wxString(libraryTool->GetShortName()));
    });
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    const auto other = std::dynamic_pointer_cast<tlOpRough>(Ops().back());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetToolConst(), libraryTool);
    // Calculated after the diameter was changed, so these are the data for the smaller cutter. The
    // earlier results would no longer fit.
    const FeedsAndSpeeds small = CalculateFeedsAndSpeedsForTool(
        Controller().GetMachineStore().GetCurrentMachine(), Doc()->GetMaterial(), libraryTool, false);
    EXPECT_NEAR(other->GetStepdown().GetMM(), small.stepdown, 5e-4);
    EXPECT_NEAR(other->GetStepover().GetMM(), small.stepover, 5e-4 * libraryTool->GetDiameterMM());
    EXPECT_EQ(library->GetCount(), 2);
    while (library->GetCount() > 0) library->RemoveTool(0);
}

TEST_F(OperationCommandsTest, ANewOperationIsEnabledWhateverWasStored)
{
    LoadBox();
    DialogAnswerer answerer;
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    const auto first = OnlyOp<tlOpRough>();
    ASSERT_TRUE(first);
    // Disables the operation and stores its settings by hand, because the run above stored them
    // while it was still enabled.
    first->SetEnabled(false);
    (*CTolvane::GetPreferences())[first->GetDefaultsKey()] = first->ToJson();

    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    const auto ops = Ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_TRUE(ops[1]->IsEnabled());
    // The defaults were written from the first operation's full JSON, so its id must not be taken
    // over either: edits find an operation by its id, and two with the same one could not be told
    // apart.
    EXPECT_NE(ops[1]->GetUuid(), first->GetUuid());
}

TEST_F(OperationCommandsTest, AnIdOfAnotherKindOrOfNothingEndsTheRunAsEachCommandSays)
{
    LoadBox();
    DialogAnswerer answerer;
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("roughing_toolpath"));
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("finishing3d_toolpath"));
    ASSERT_EQ(Ops().size(), 2u);
    const auto rough = std::dynamic_pointer_cast<tlOpRough>(Ops()[0]);
    const auto finish = Ops()[1];
    ASSERT_TRUE(rough);
    // Its own tolerance differs from the job's, so a run that gave it the
    // job's would show.
    rough->SetTolerance(Dimension::Millimetres(0.2));
    rough->ClearDirty();

    struct Case
    {
        const char* command;
        std::string id;
        const char* error; // null: cancelled without a message
    };
    // The commands differ on purpose in these expectations: 3-D finishing reports both a wrong
    // kind and an unknown id, while roughing and parallel finishing end without a message.
    const Case cases[] = {
        {"finishing3d_toolpath", rough->GetUuid(), "No toolpath to edit."},
        {"finishing3d_toolpath", "no-such-id", "No toolpath to edit."},
        {"parallel_finish_toolpath", rough->GetUuid(), nullptr},
        {"roughing_toolpath", "no-such-id", nullptr},
        {"roughing_toolpath", finish->GetUuid(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        json_value args;
        args["UUID"].set_string(c.id);
        if (c.error) {
            ExpectRefused(c.command, c.error, args);
        } else {
            // Errors shown through the shell are kept in a list of their own, apart from the one
            // Errors() returns. It is emptied because earlier cases in this loop do raise
            // messages.
            shell.errors.clear();
            EXPECT_FALSE(Controller().RunCommand(c.command, args));
            EXPECT_TRUE(shell.errors.empty());
        }
    }
    // Two dialogs were seen, those of the two operations created at the start. The runs with a
    // wrong id therefore ended before a dialog opened.
    EXPECT_EQ(answerer.seen().size(), 2u);
    // The roughing operation found under another kind is not touched.
    EXPECT_FALSE(rough->IsDirty());
    EXPECT_NEAR(rough->GetTolerance().GetMM(), 0.2, 1e-12);
    EXPECT_EQ(Ops().size(), 2u);
}

TEST_F(OperationCommandsTest, OkWithoutAToolIsRefusedBeforeAnyRange)
{
    // The dialog is built directly, without the controller, which would give it a tool. That is
    // how the state without a tool is reached.
    RoughDialog dialog;
    dialog.rpm = 5; // out of range, but the tool is asked for first
    dialog.UpdateControls();
    EXPECT_EQ(dialog.tool, nullptr);
    // With true the checks are made and reported, and the missing tool ends them at once: one
    // message appears and none about the RPM of 5.
    EXPECT_FALSE(dialog.ValidateValues(true));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], L"No tool selected");
    // With false the same values pass, so neither the missing tool nor the RPM stands in the way.
    EXPECT_TRUE(dialog.ValidateValues(false));
    dialog.Destroy();
}

// Text an operation cannot take is refused at OK in every operation dialog,
// where before letters or a step down of 0 closed the dialog and the edited
// operation silently kept its old value: the message names the field and
// what is wrong with the text, the dialog stays open with the text, the operation is
// untouched, and a good value typed over it then goes through.
TEST_F(OperationCommandsTest, OkRefusesTextTheOperationCannotTakeAndLetsAGoodValueThrough)
{
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    LoadBox();
    struct Case
    {
        const char* name;
        const char* command;
        // Creates a new operation for each case, so a value accepted in one row cannot influence
        // the next.
        std::function<std::shared_ptr<CMachineOp>()> make;
        const char* field;
        const char* bad;
        const wchar_t* message;
        const char* good;
        std::function<double(CMachineOp&)> read; // what the good text sets, mm or plain
        double expected;
    };
    // The starting step down of 1.774 is valid and matches none of the values the rows expect, so
    // a row that ends with its expected step down must have got it from the dialog.
    const auto rough = [] {
        auto op = std::make_shared<tlOpRough>();
        op->SetStepdown(Dimension::Millimetres(1.774));
        return op;
    };
    const auto roughStepdown = [](CMachineOp& op) {
        return dynamic_cast<tlOpRough&>(op).GetStepdown().GetMM();
    };
    // Converted to double so that RPM, lengths and angles can share one reader type and one
    // comparison.
    const auto rpm = [](CMachineOp& op) { return double(op.GetRPM()); };
    const auto feed = [](CMachineOp& op) { return op.GetFeedRate().GetMM(); };
    // Several good values also cover an edge: a step down of 50 and an RPM of 100000 are the upper
    // limits themselves, and RPM with a blank before or after it is accepted. \"12000,5\" and
    // \"1e4\" count as numbers that are not whole, so they get another message than letters do. A
    // parallel stepover of 100 percent is read back as the full tool diameter.
    const std::vector<Case> cases = {
        {"roughing step down letters", "roughing_toolpath", rough, "idDepthPerPass", "abc",
         L"Step Down must be a number", "1.5", roughStepdown, 1.5},
        {"roughing step down 0", "roughing_toolpath", rough, "idDepthPerPass", "0",
         L"Step Down must be greater than zero", "0.25", roughStepdown, 0.25},
        {"roughing step down negative", "roughing_toolpath", rough, "idDepthPerPass", "-1",
         L"Step Down must be greater than zero", "50", roughStepdown, 50},
        {"roughing step down above the limit", "roughing_toolpath", rough, "idDepthPerPass", "50.5",
         L"Step Down must be greater than zero and at most '50.000'", "2", roughStepdown, 2},
        {"roughing RPM letters", "roughing_toolpath", rough, "idRPM", "fast", L"RPM must be a number",
         "12000", rpm, 12000},
        {"roughing RPM with decimals", "roughing_toolpath", rough, "idRPM", "12000.5",
         L"RPM must be a whole number", "100000", rpm, 100000},
        {"roughing RPM with a decimal comma, then pasted with a blank", "roughing_toolpath", rough, "idRPM",
         "12000,5", L"RPM must be a whole number", "12000 ", rpm, 12000},
        {"roughing stock to leave empty", "roughing_toolpath", rough, "idStockToLeave", "",
         L"Stock To Leave must be a number", "0",
         [](CMachineOp& op) { return dynamic_cast<tlOpRough&>(op).GetStockToLeave().GetMM(); }, 0},
        {"3-D finishing depth per pass letters", "finishing3d_toolpath",
         [] { return std::make_shared<tlOpFinish>(); }, "idStepdown", "x", L"Depth per Pass must be a number",
         "0.8", [](CMachineOp& op) { return dynamic_cast<tlOpFinish&>(op).GetStepdown().GetMM(); }, 0.8},
        {"3-D finishing RPM with decimals", "finishing3d_toolpath",
         [] { return std::make_shared<tlOpFinish>(); }, "idRPM", "9000.5", L"RPM must be a whole number",
         " 9100", rpm, 9100},
        {"parallel finishing stepover letters", "parallel_finish_toolpath",
         [] { return std::make_shared<tlOpParallelFinish>(); }, "idStepover", "%",
         L"Stepover must be a number", "100",
         [](CMachineOp& op) { return dynamic_cast<tlOpParallelFinish&>(op).GetStepover().GetMM(); },
         CTool::MakeDefault()->GetDiameterMM()},
        {"parallel finishing RPM emptied", "parallel_finish_toolpath",
         [] { return std::make_shared<tlOpParallelFinish>(); }, "idRPM", " ", L"RPM must be a number",
         "15500", rpm, 15500},
        {"pencil feed rate letters", "pencil_finish_toolpath", [] { return std::make_shared<tlOpPencil>(); },
         "idFeedrate", "slow", L"Feedrate must be a number", "600", feed, 600},
        {"pencil RPM in exponent form", "pencil_finish_toolpath",
         [] { return std::make_shared<tlOpPencil>(); }, "idRPM", "1e4", L"RPM must be a whole number",
         "10500", rpm, 10500},
        {"waterline step down letters", "waterline_finish_toolpath",
         [] { return std::make_shared<tlOpWaterline>(); }, "idStepdown", "abc", L"Step Down must be a number",
         "0.3", [](CMachineOp& op) { return dynamic_cast<tlOpWaterline&>(op).GetStepdown().GetMM(); }, 0.3},
        {"cutout step down 0", "cutout_toolpath", [] { return std::make_shared<tlOp2D>(); }, "idDepthPerPass",
         "0", L"Step Down must be greater than zero", "2",
         [](CMachineOp& op) { return dynamic_cast<tlOp2D&>(op).GetStepdown().GetMM(); }, 2},
        {"cutout angle letters", "cutout_toolpath", [] { return std::make_shared<tlOp2D>(); }, "idAngle",
         "steep", L"Angle must be a number", "30",
         [](CMachineOp& op) { return dynamic_cast<tlOp2D&>(op).GetRampAngle(); }, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<CMachineOp> op = c.make();
        op->SetTolerance(Dimension::Millimetres(Doc()->GetJob()->GetTolerance()));
        // The operation goes straight into the job, without a first run of the command, so that
        // Edit can find it by its id.
        ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(op));
        std::string before;
        // The whole operation is kept as text, so a refused OK that wrote some other field, and
        // not just the one under test, would be noticed too.
        op->ToJson().write_compact(before);
        // Earlier cases left their message in the list; the count of exactly one below needs an
        // empty start.
        Errors().clear();
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog& dialog) {
            Type(dialog, c.field, c.bad);
            tl::test::Click(dialog, wxID_OK);
            // A fatal assertion in the callback leaves only the lambda, not the test, so the
            // checks after Edit still run.
            ASSERT_TRUE(dialog.IsModal()) << "the dialog stays open";
            EXPECT_EQ(Text(dialog, c.field), c.bad) << "with the user's text";
            // Asserted before the list is indexed, since an empty list would make the next line
            // read past its end.
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0], c.message);
            std::string during;
            op->ToJson().write_compact(during);
            EXPECT_EQ(during, before) << "the operation is untouched";
            Type(dialog, c.field, c.good);
            tl::test::Click(dialog, wxID_OK);
            // OK ends the modal state during the click, so this can be checked while the callback
            // is still running and before Edit returns.
            EXPECT_FALSE(dialog.IsModal()) << "a good value goes through";
        });
        ASSERT_TRUE(Edit(c.command, op));
        EXPECT_TRUE(answerer.done());
        // Still the one message from the bad text: the good value went through without another.
        EXPECT_EQ(Errors().size(), 1u);
        EXPECT_NEAR(c.read(*op), c.expected, 1e-9);
    }
}

} // namespace

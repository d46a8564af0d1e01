// The pencil, waterline and cutout commands run by name through the
// controller, their dialogs answered as a user would: first use, the range
// checks at OK, Select Tool, the cutout's entry type, Cancel and OK on an
// edit, ids of other kinds, and what each kind takes from its stored
// settings.
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/OperationDialog.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "gui/EntryHelpers.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/OpDefaults.h"
#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

// What differs between the three kinds where they share behaviour.
struct Kind
{
    // Only a label for the failure trace.
    const char* name;
    const char* command;
    const char* dialogClass; // names the screenshot
    const char* title;
    // Key in the preferences under which the kind's last confirmed settings are kept; Stored looks
    // it up.
    const char* defaultsKey;
    // Compared to the letter: the pencil's text has no full stop, the other two do.
    const char* noFile;
    const char* notFound; // null: a silent cancel
    // The rule a new operation's rates come from, and the one Select Tool
    // recalculates with.
    FeedsAndSpeedsCalculator newRule;
    FeedsAndSpeedsCalculator toolRule;
    // The step-down field, or null.
    const char* stepdownField;
    // Makes a fresh operation of the kind. Each lambda returns a pointer to its own class, which
    // std::function converts to the base pointer.
    std::function<std::shared_ptr<CMachineOp>()> make;
};

// The simplest kind: one finishing rule for both cases, no step-down field, and no message when
// the id given is not a pencil operation.
const Kind kPencil{"pencil",
                   "pencil_finish_toolpath",
                   "PencilDialog",
                   "Pencil Finish Toolpath",
                   "pencilFinishDefaults",
                   "No file loaded",
                   nullptr,
                   CalculateFinishFeedsAndSpeeds,
                   CalculateFinishFeedsAndSpeeds,
                   nullptr,
                   [] { return std::make_shared<tlOpPencil>(); }};
// The two rules differ here: a new operation uses the general rule and a picked tool the finishing
// one. The Select Tool test ends by checking that they give different step-downs.
const Kind kWaterline{"waterline",
                      "waterline_finish_toolpath",
                      "WaterlineDialog",
                      "Waterline Finish Toolpath",
                      "waterlineFinishDefaults",
                      "No file loaded.",
                      "Invalid machine operation.",
                      CalculateFeedsAndSpeedsForTool,
                      CalculateFinishFeedsAndSpeeds,
                      "idStepdown",
                      [] { return std::make_shared<tlOpWaterline>(); }};
const Kind kCutout{"cutout",
                   "cutout_toolpath",
                   "CutoutDialog",
                   "2D Cutout Toolpath",
                   "twoDFinishDefaults",
                   "No file loaded.",
                   "No valid toolpath.",
                   CalculateFeedsAndSpeedsWithParams,
                   CalculateFeedsAndSpeedsForTool,
                   "idDepthPerPass",
                   [] { return std::make_shared<tlOp2D>(); }};
// Pointers to the constants above, so that tests can single out a kind by address, as in kind ==
// &kCutout.
const Kind* const kKinds[] = {&kPencil, &kWaterline, &kCutout};

// A missing control, or one of another class, fails the test by name and yields null. The
// expectation is not fatal, so callers that use the result directly rely on the control being
// there.
wxTextCtrl* TextCtrl(wxDialog& dialog, const char* name)
{
    auto* control = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, name));
    EXPECT_NE(control, nullptr) << "no text control " << name;
    return control;
}

// The placeholder matches no expected value, so a comparison made with it fails too and shows what
// was absent.
std::string Text(wxDialog& dialog, const char* name)
{
    wxTextCtrl* control = TextCtrl(dialog, name);
    return control ? control->GetValue().ToStdString() : "<missing>";
}

wxChoice* Choice(wxDialog& dialog, const char* name)
{
    auto* choice = dynamic_cast<wxChoice*>(DialogAnswerer::Find(dialog, name));
    EXPECT_NE(choice, nullptr) << "no choice " << name;
    return choice;
}

// Selects `index` as a click does (selection, then event).
void Select(wxDialog& dialog, const char* name, int index)
{
    wxChoice* choice = Choice(dialog, name);
    if (!choice) return;
    choice->SetSelection(index);
    // SetSelection sends no event in wx, so handlers that react to a choice, such as the one
    // enabling the ramp angle, would not run. The event is built with the index and the sender, as
    // a real click would deliver it.
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(index);
    event.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(event);
}

void Tick(wxDialog& dialog, const char* name, bool ticked)
{
    wxWindow* box = DialogAnswerer::Find(dialog, name);
    ASSERT_NE(box, nullptr) << "no check box " << name;
    tl::test::Tick(dialog, box->GetId(), ticked);
}

// A missing box reads as not ticked, which is enough for the callers because they only expect
// true.
bool Ticked(wxDialog& dialog, const char* name)
{
    auto* box = dynamic_cast<wxCheckBox*>(DialogAnswerer::Find(dialog, name));
    return box && box->GetValue();
}

std::string Label(wxDialog& dialog, const char* name)
{
    auto* label = dynamic_cast<wxStaticText*>(DialogAnswerer::Find(dialog, name));
    return label ? label->GetLabel().ToStdString() : "<missing>";
}

void ClickNamed(wxDialog& dialog, const char* name)
{
    tl::test::Click(DialogAnswerer::Find(dialog, name));
}

// Shared ground for the three commands. Errors arrive by two routes: refusals by a command land in
// shell.errors, while the range messages raised at OK land in the recorded list that Reports
// returns.
class OperationKindCommandTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The recorded errors are reached through a free function rather than a member of this
        // fixture, so they are emptied here to keep one test's reports out of the next.
        tl::test::RecordedErrors().errors.clear();
    }

    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }
    // Gives the job a part and a stock of the same 100 x 50 x 20 size. Without a part the commands
    // refuse to start.
    void LoadBox()
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(100, 50, 20));
        Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 50, 20)));
    }
    void Display(bool mm) { SetDisplayMM(*CTolvane::GetPreferences(), mm); }
    // Returns a copy of the list in the first setup, so it has to be called again after a command
    // to see a new operation. The operations themselves are shared.
    std::vector<std::shared_ptr<CMachineOp>> Ops() { return Job()->GetSetup(0)->GetMachineOps(); }
    // Works out the expected rates from the same machine and material the commands see, so the
    // tests hold no fixed numbers for them.
    FeedsAndSpeeds Calculated(FeedsAndSpeedsCalculator rule, std::shared_ptr<CTool> tool)
    {
        return rule(Controller().GetMachineStore().GetCurrentMachine(), Doc()->GetMaterial(), std::move(tool),
                    false);
    }
    // A live reference into the preferences. The tests read is_valid on it to learn whether
    // anything has been stored for the kind.
    json_value& Stored(const Kind& kind) { return (*CTolvane::GetPreferences())[kind.defaultsKey]; }
    static std::string StoredId(const json_value& stored)
    {
        std::string id;
        // Stored settings spell the key in lower case, while the argument that asks a command for
        // an edit is "UUID".
        stored.get("uuid").get_string(id);
        return id;
    }
    std::vector<std::wstring>& Reports() { return tl::test::RecordedErrors().errors; }
};

TEST_F(OperationKindCommandTest, WithoutAPartEachKindRefusesBeforeAnyDialog)
{
    // No answers are queued, so a dialog opened by mistake would show up in seen().
    DialogAnswerer answerer;
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        // Errors gather over the loop; without this the count of one would hold only for the first
        // kind.
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand(kind->command));
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], kind->noFile);
        EXPECT_FALSE(Stored(*kind).is_valid());
    }
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_TRUE(Ops().empty());
}

TEST_F(OperationKindCommandTest, FirstUseShowsTheDefaultToolWithItsKindsCalculatedValues)
{
    LoadBox();
    Display(true);
    const std::shared_ptr<CTool> tool = CTool::MakeDefault();
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        const FeedsAndSpeeds calculated = Calculated(kind->newRule, tool);
        // Guards the comparisons below: if the rule gave zeros, matching fields would prove
        // little.
        ASSERT_GT(calculated.feedrate, 0.0);
        DialogAnswerer answerer;
        // The callback inspects the dialog while it is open, and OK is pressed once it returns.
        answerer.Press(wxID_OK, [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), kind->title);
            EXPECT_EQ(Label(dialog, "idToolText"), wxString(tool->GetShortName()).ToStdString());
            EXPECT_EQ(Label(dialog, "idUnitsText"), "All units are mm");
            EXPECT_EQ(Text(dialog, "idFeedrate"), tlGUI::FormatLength(calculated.feedrate, true, 1));
            EXPECT_EQ(Text(dialog, "idPlungeRate"), tlGUI::FormatLength(calculated.plungerate, true, 1));
            // The expected speed is cut to a whole number, not rounded: 1234.9 would be expected
            // as 1234.
            EXPECT_EQ(Text(dialog, "idRPM"), std::to_string(static_cast<int>(calculated.rpm)));
            if (kind->stepdownField) {
                EXPECT_EQ(Text(dialog, kind->stepdownField),
                          tlGUI::FormatLength(calculated.stepdown, true, -1));
            }
            if (kind == &kCutout) {
                // Only the cutout has an entry type and a milling direction. Its first use opens
                // as a 3 degree ramp with climb milling.
                EXPECT_EQ(Choice(dialog, "idPlungeType")->GetStringSelection(), "Ramp");
                EXPECT_EQ(Text(dialog, "idAngle"), "3.0");
                EXPECT_TRUE(TextCtrl(dialog, "idAngle")->IsEnabled());
                EXPECT_EQ(Choice(dialog, "idMill")->GetStringSelection(), "Climb");
            }
            if (kind == &kWaterline) {
                EXPECT_EQ(Text(dialog, "idAngle"), "45.000");
            }
            tl::test::SaveScreenshot(dialog, kind->dialogClass);
        });
        ASSERT_TRUE(Controller().RunCommand(kind->command));
        EXPECT_EQ(answerer.unexpected(), 0);
        ASSERT_FALSE(Ops().empty());
        const std::shared_ptr<CMachineOp> op = Ops().back();
        EXPECT_STREQ(op->GetTypeName(), kind->make()->GetTypeName());
        EXPECT_TRUE(op->IsEnabled());
        EXPECT_EQ(op->GetTool()->GetToolNumber(), 102);
        // The feed field shows one decimal and OK reads it back, so the operation may differ from
        // the calculated rate by up to half of 0.1.
        EXPECT_NEAR(op->GetFeedRate().GetMM(), calculated.feedrate, 0.05);
        // OK stores the settings of the very operation it has just added, its id included.
        EXPECT_EQ(StoredId(Stored(*kind)), op->GetUuid());
    }
    EXPECT_EQ(Ops().size(), 3u);
}

TEST_F(OperationKindCommandTest, OkRefusesTheFirstValueOutOfRangeAndKeepsTheDialogOpen)
{
    LoadBox();
    struct Case
    {
        const char* name;
        const Kind* kind;
        bool mm;
        // Pairs of field and text, typed in this order. The last pair is also the one whose text
        // is checked after the refusal.
        std::vector<std::pair<const char*, const char*>> typed;
        const wchar_t* message;
    };
    // Values sit near the limits where possible: 0.99 under 1, 89.01 over 89, 4.01 over 4. The two
    // rows with a pair of bad values fix the order of the checks: the pencil reports RPM before
    // feed, and the cutout reports the angle before RPM.
    const std::vector<Case> cases = {
        {"pencil feed 0.99",
         &kPencil,
         true,
         {{"idFeedrate", "0.99"}},
         L"Feedrate must be between '1.000' and '10000.000'"},
        {"pencil rpm before feed",
         &kPencil,
         true,
         {{"idFeedrate", "0"}, {"idRPM", "99"}},
         L"RPM must be between '100' and '100000'"},
        {"waterline angle",
         &kWaterline,
         true,
         {{"idAngle", "89.01"}},
         L"Angle must be between '0.1' and '89.0'"},
        {"waterline step down in inches",
         &kWaterline,
         false,
         {{"idStepdown", "4.01"}},
         L"Step Down must be between '0.0010' and '4.0000'"},
        {"cutout angle before rpm",
         &kCutout,
         true,
         {{"idRPM", "50"}, {"idAngle", "100"}},
         L"Angle must be between '0.5' and '90.0'"},
        {"cutout step down in inches",
         &kCutout,
         false,
         {{"idDepthPerPass", "2.5"}},
         L"Step Down must be greater than zero and at most '2.0000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the command runs, because limits and messages follow the display unit: 2.5 is
        // too deep for the cutout in inches.
        Display(c.mm);
        Reports().clear();
        const std::size_t before = Ops().size();
        DialogAnswerer answerer;
        // Here the callback does its own clicking, since it must look at the dialog between a
        // refused OK and the final Cancel.
        answerer.Within([&](wxDialog& dialog) {
            for (const auto& [field, text] : c.typed) TextCtrl(dialog, field)->SetValue(text);
            ClickNamed(dialog, "wxID_OK");
            EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
            EXPECT_EQ(Text(dialog, c.typed.back().first), c.typed.back().second) << "the typed text stays";
            // The refused OK left the dialog open, so it has to be closed here for RunCommand to
            // return.
            ClickNamed(dialog, "wxID_CANCEL");
        });
        EXPECT_FALSE(Controller().RunCommand(c.kind->command));
        // Exactly one report, even where two fields are out of range: checking stops at the first.
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0], c.message);
        EXPECT_EQ(Ops().size(), before) << "Cancel adds nothing";
        EXPECT_FALSE(Stored(*c.kind).is_valid()) << "nor stores anything";
    }
}

TEST_F(OperationKindCommandTest, SelectToolRecalculatesWithTheDialogsRuleAndKeepsTheOtherFields)
{
    LoadBox();
    Display(true);
    const std::shared_ptr<CTool> tool = CTool::MakeDefault();
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        // The expectation uses toolRule, not the newRule that filled the dialog when it opened.
        const FeedsAndSpeeds recalculated = Calculated(kind->toolRule, tool);
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog& dialog) {
            // Stand-out values, so that a field left without recalculation would be noticed.
            TextCtrl(dialog, "idFeedrate")->SetValue("1");
            TextCtrl(dialog, "idRPM")->SetValue("100");
            if (kind->stepdownField) TextCtrl(dialog, kind->stepdownField)->SetValue("7");
            // From here on the callback sets choices that do not depend on the tool; picking a
            // tool must leave them alone.
            if (kind == &kPencil) Tick(dialog, "idCutout", true);
            if (kind == &kWaterline) {
                TextCtrl(dialog, "idAngle")->SetValue("30");
                Tick(dialog, "idFullRetracts", true);
            }
            if (kind == &kCutout) {
                TextCtrl(dialog, "idAngle")->SetValue("10");
                Select(dialog, "idMill", 0);
            }
            // The picker is left without a choice: the unchanged tool comes
            // back and is recalculated all the same.
            ClickNamed(dialog, "idToolButton");
            EXPECT_EQ(Text(dialog, "idFeedrate"), tlGUI::FormatLength(recalculated.feedrate, true, 1));
            EXPECT_EQ(Text(dialog, "idPlungeRate"), tlGUI::FormatLength(recalculated.plungerate, true, 1));
            EXPECT_EQ(Text(dialog, "idRPM"), std::to_string(static_cast<int>(recalculated.rpm)));
            if (kind->stepdownField) {
                EXPECT_EQ(Text(dialog, kind->stepdownField),
                          tlGUI::FormatLength(recalculated.stepdown, true, -1));
            }
            if (kind == &kPencil) {
                EXPECT_TRUE(Ticked(dialog, "idCutout"));
            }
            if (kind == &kWaterline) {
                EXPECT_EQ(Text(dialog, "idAngle"), "30.000");
                EXPECT_TRUE(Ticked(dialog, "idFullRetracts"));
            }
            if (kind == &kCutout) {
                EXPECT_EQ(Text(dialog, "idAngle"), "10.0");
                EXPECT_EQ(Choice(dialog, "idMill")->GetSelection(), 0);
                // Entry 1 is Ramp. It was not touched, so the default has to survive the tool
                // change as well.
                EXPECT_EQ(Choice(dialog, "idPlungeType")->GetSelection(), 1);
            }
            ClickNamed(dialog, "wxID_OK");
        });
        // Queued after the operation dialog's answer, because answers are used in the order the
        // dialogs appear, yet before RunCommand, which shows both.
        answerer.Answer(wxID_CANCEL); // the tool picker
        ASSERT_TRUE(Controller().RunCommand(kind->command));
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_TRUE(answerer.done()) << "the tool picker was shown";
        const std::shared_ptr<CMachineOp> op = Ops().back();
        EXPECT_EQ(op->GetRPM(), static_cast<int>(recalculated.rpm));
        // Each cast succeeds for one kind only, so every pass checks just the fields of its own
        // operation. These show that the kept choices also reached the operation at OK.
        if (auto pencil = std::dynamic_pointer_cast<tlOpPencil>(op)) {
            EXPECT_TRUE(pencil->GetCutoutOnly());
        }
        if (auto waterline = std::dynamic_pointer_cast<tlOpWaterline>(op)) {
            EXPECT_NEAR(waterline->GetMinAngle(), 30, 1e-9);
            EXPECT_TRUE(waterline->GetFullRetractsOnly());
        }
        if (auto cutout = std::dynamic_pointer_cast<tlOp2D>(op)) {
            EXPECT_NEAR(cutout->GetRampAngle(), 10, 1e-9);
            EXPECT_FALSE(cutout->GetClimb());
        }
    }
    // A new waterline operation is calculated by the general rule, a picked
    // tool by the finishing rule: for this tool they differ.
    EXPECT_NE(Calculated(kWaterline.newRule, tool).stepdown, Calculated(kWaterline.toolRule, tool).stepdown);
}

TEST_F(OperationKindCommandTest, TheCutoutsEntryTypeGovernsTheRampAngleWhichIsStillReadAndStored)
{
    LoadBox();
    Display(true);
    const FeedsAndSpeeds calculated = Calculated(kCutout.newRule, CTool::MakeDefault());
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog& dialog) {
        wxTextCtrl* angle = TextCtrl(dialog, "idAngle");
        angle->SetValue("10");
        // Entry 0 is Plunge and entry 1 is Ramp. The choice is switched both ways to see the angle
        // field follow it, then left on Plunge so that OK reads the angle from a disabled field.
        Select(dialog, "idPlungeType", 0);
        EXPECT_FALSE(angle->IsEnabled()) << "Plunge";
        Select(dialog, "idPlungeType", 1);
        EXPECT_TRUE(angle->IsEnabled()) << "Ramp";
        Select(dialog, "idPlungeType", 0);
        // A feed unlike the calculated one, so the ramp rate checked below can only have come from
        // this field.
        TextCtrl(dialog, "idFeedrate")->SetValue("640");
        ClickNamed(dialog, "wxID_OK");
    });
    ASSERT_TRUE(Controller().RunCommand("cutout_toolpath"));
    auto op = std::dynamic_pointer_cast<tlOp2D>(Ops().back());
    ASSERT_NE(op, nullptr);
    EXPECT_FALSE(op->GetRampEntry());
    EXPECT_NEAR(op->GetRampAngle(), 10, 1e-9);
    // The step-down was not typed over, so the calculated value must arrive unrounded by the text
    // shown.
    EXPECT_NEAR(op->GetStepdown().GetMM(), calculated.stepdown, 1e-9);
    EXPECT_NEAR(op->GetRampRate().GetMM(), 640, 1e-9) << "the ramp follows the feed rate";

    // The next new cutout opens ramped at 3 degrees again.
    answerer.Press(wxID_CANCEL, [](wxDialog& dialog) {
        // The cutout confirmed above was stored with Plunge and 10 degrees, yet neither carries
        // over to a new one.
        EXPECT_EQ(Choice(dialog, "idPlungeType")->GetStringSelection(), "Ramp");
        EXPECT_EQ(Text(dialog, "idAngle"), "3.0");
        EXPECT_TRUE(TextCtrl(dialog, "idAngle")->IsEnabled());
    });
    EXPECT_FALSE(Controller().RunCommand("cutout_toolpath"));
    EXPECT_EQ(answerer.unexpected(), 0);
}

// An operation of each kind in the job, with values no dialog would propose,
// calculated and with a tolerance of its own.
std::shared_ptr<CMachineOp> Edited(const Kind& kind)
{
    std::shared_ptr<CMachineOp> op = kind.make();
    // 777 is easy to recognise: the cancelled edit must leave it, and the confirmed one sees it as
    // 30.6 in inches.
    op->SetFeedRateMM(777);
    op->SetTolerance(Dimension::Millimetres(0.5));
    if (auto waterline = std::dynamic_pointer_cast<tlOpWaterline>(op)) waterline->SetEnableArcFit(true);
    if (auto cutout = std::dynamic_pointer_cast<tlOp2D>(op)) {
        cutout->SetEnableArcFit(true);
        cutout->SetFullRetractsOnly(true);
        // Far from the feed of 777, so a ramp rate wrongly made to follow the feed would show
        // after a Cancel.
        cutout->SetRampRate(Dimension::Millimetres(5));
        cutout->SetRampEntry(false);
        cutout->SetRampAngle(10);
    }
    return op;
}

TEST_F(OperationKindCommandTest, ACancelledEditLeavesTheOperationAsItWas)
{
    LoadBox();
    // Ten times finer than the operation's own 0.5, so a job tolerance written over it would be
    // caught.
    Job()->SetTolerance(0.05);
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        const std::shared_ptr<CMachineOp> op = Edited(*kind);
        ASSERT_TRUE(Job()->AddMachineOp(op));
        // Set again now that the operation is in the job, so the later check does not depend on
        // what joining the job does to it. The dirty flag is cleared after this last change.
        op->SetTolerance(Dimension::Millimetres(0.5));
        op->ClearDirty();
        json_value args;
        // The id turns the command from making a new operation into editing this one.
        args["UUID"].set_string(op->GetUuid());
        DialogAnswerer answerer;
        // A valid feed is typed before Cancel, so the check for 777 proves that typed text is
        // dropped.
        answerer.Press(wxID_CANCEL, [](wxDialog& dialog) { TextCtrl(dialog, "idFeedrate")->SetValue("50"); });
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand(kind->command, args));
        EXPECT_TRUE(shell.errors.empty());
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_NEAR(op->GetFeedRate().GetMM(), 777, 1e-9);
        EXPECT_NEAR(op->GetTolerance().GetMM(), 0.5, 1e-9);
        EXPECT_FALSE(op->IsDirty());
        // The operations are added directly rather than by a command, so the settings must still
        // be empty after the Cancel.
        EXPECT_FALSE(Stored(*kind).is_valid());
        if (auto waterline = std::dynamic_pointer_cast<tlOpWaterline>(op)) {
            EXPECT_TRUE(waterline->GetEnableArcFit()) << "switched off only by OK";
        }
        if (auto cutout = std::dynamic_pointer_cast<tlOp2D>(op)) {
            EXPECT_TRUE(cutout->GetEnableArcFit()) << "switched off only by OK";
            EXPECT_TRUE(cutout->GetFullRetractsOnly());
            EXPECT_NEAR(cutout->GetRampRate().GetMM(), 5, 1e-9);
            EXPECT_FALSE(cutout->GetRampEntry());
        }
    }
}

TEST_F(OperationKindCommandTest, AConfirmedEditChangesTheOperationInPlaceAndStoresItsSettings)
{
    LoadBox();
    Display(false);
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        const std::shared_ptr<CMachineOp> op = Edited(*kind);
        // New operations come out enabled, so a disabled one shows whether an edit keeps the flag
        // or resets it.
        op->SetEnabled(false);
        ASSERT_TRUE(Job()->AddMachineOp(op));
        const std::string id = op->GetUuid();
        const std::size_t count = Ops().size();
        json_value args;
        args["UUID"].set_string(id);
        DialogAnswerer answerer;
        answerer.Press(wxID_OK, [](wxDialog& dialog) {
            // 777 / 25.4 is 30.59, shown with one decimal as 30.6.
            EXPECT_EQ(Text(dialog, "idFeedrate"), "30.6") << "777 mm/min shown in inches";
            TextCtrl(dialog, "idFeedrate")->SetValue("40");
        });
        ASSERT_TRUE(Controller().RunCommand(kind->command, args));
        EXPECT_EQ(Ops().size(), count) << "held once";
        // Compares pointers: the edit must change the same object, not swap in a copy with the
        // same id.
        EXPECT_EQ(Ops().back(), op);
        EXPECT_EQ(op->GetUuid(), id);
        EXPECT_FALSE(op->IsEnabled()) << "an edit keeps the enabled flag";
        // The typed value is read in the display unit: 40 inches are 1016 mm.
        EXPECT_NEAR(op->GetFeedRate().GetMM(), 40 * 25.4, 1e-9);
        EXPECT_EQ(StoredId(Stored(*kind)), id);
        bool arcFit = true;
        if (kind != &kPencil) {
            // Both the variable and the fallback are true, so a missing entry fails the check
            // instead of passing as switched off. Edited had turned arc fitting on, and the pencil
            // is left out because the helper sets none there.
            Stored(*kind).get("enableArcFit").get_bool(arcFit, true);
            EXPECT_FALSE(arcFit) << "arc fitting off, in the operation and its stored settings";
        }
    }
}

TEST_F(OperationKindCommandTest, AnIdOfAnotherKindIsRefusedInTheKindsWayAndLeftAlone)
{
    LoadBox();
    auto rough = std::make_shared<tlOpRough>();
    ASSERT_TRUE(Job()->AddMachineOp(rough));
    const double tolerance = 0.3;
    rough->SetTolerance(Dimension::Millimetres(tolerance));
    rough->ClearDirty();
    // Two ways for an id to be wrong: it belongs to an operation of another kind, or to none at
    // all. Both must be refused in the same way.
    for (const std::string& id : {rough->GetUuid(), std::string("no-such-operation")}) {
        for (const Kind* kind : kKinds) {
            SCOPED_TRACE(std::string(kind->name) + " given " + id);
            json_value args;
            args["UUID"].set_string(id);
            DialogAnswerer answerer;
            shell.errors.clear();
            EXPECT_FALSE(Controller().RunCommand(kind->command, args));
            EXPECT_TRUE(answerer.seen().empty());
            // The pencil has no text here and must stay quiet; the waterline and the cutout each
            // report their own message once.
            if (kind->notFound) {
                ASSERT_EQ(shell.errors.size(), 1u);
                EXPECT_EQ(shell.errors[0], kind->notFound);
            } else {
                EXPECT_TRUE(shell.errors.empty()) << "a silent cancel";
            }
        }
    }
    // Checked after all the refusals: none may have marked the roughing operation dirty, changed
    // its tolerance or added another.
    EXPECT_FALSE(rough->IsDirty());
    EXPECT_NEAR(rough->GetTolerance().GetMM(), tolerance, 1e-9);
    EXPECT_EQ(Ops().size(), 1u);
}

TEST_F(OperationKindCommandTest, ANewOperationTakesItsStoredChoicesButNeverItsStoredRates)
{
    LoadBox();
    Display(true);
    // A tool other than the default one, so the label shows that the stored tool was taken up.
    const std::shared_ptr<CTool> tool = CTool::MakeInch(7, 0.25, 1.0, 0.25, 2.5, 2);
    // Stored settings of disabled operations with their own tool, slow rates
    // and their own choices.
    auto pencil = std::make_shared<tlOpPencil>();
    pencil->SetCutoutOnly(true);
    auto waterline = std::make_shared<tlOpWaterline>();
    waterline->SetMinAngle(20);
    waterline->SetEnableArcFit(true);
    auto cutout = std::make_shared<tlOp2D>();
    // Plunge and 10 degrees are stored on purpose: the dialog must open on Ramp and 3.0 all the
    // same, while the milling direction below is taken over.
    cutout->SetRampEntry(false);
    cutout->SetRampAngle(10);
    cutout->SetClimb(false);
    for (const std::shared_ptr<CMachineOp>& op :
         std::vector<std::shared_ptr<CMachineOp>>{pencil, waterline, cutout}) {
        op->SetTool(tool);
        op->SetEnabled(false);
        op->SetFeedRateMM(3);
        // Writes the settings straight to the preferences, so no operation has to be confirmed
        // first and the job stays empty.
        SaveOpDefaults(*op, *CTolvane::GetPreferences());
    }
    for (const Kind* kind : kKinds) {
        SCOPED_TRACE(kind->name);
        // The rates must be worked out anew for the stored tool; the stored feed of 3 must not
        // appear.
        const FeedsAndSpeeds calculated = Calculated(kind->newRule, tool);
        DialogAnswerer answerer;
        answerer.Press(wxID_OK, [&](wxDialog& dialog) {
            EXPECT_EQ(Label(dialog, "idToolText"), wxString(tool->GetShortName()).ToStdString());
            EXPECT_EQ(Text(dialog, "idFeedrate"), tlGUI::FormatLength(calculated.feedrate, true, 1));
            if (kind == &kPencil) {
                EXPECT_TRUE(Ticked(dialog, "idCutout"));
            }
            if (kind == &kWaterline) {
                EXPECT_EQ(Text(dialog, "idAngle"), "20.000");
            }
            if (kind == &kCutout) {
                EXPECT_EQ(Choice(dialog, "idPlungeType")->GetStringSelection(), "Ramp");
                EXPECT_EQ(Text(dialog, "idAngle"), "3.0");
                EXPECT_EQ(Choice(dialog, "idMill")->GetStringSelection(), "Conventional");
            }
        });
        ASSERT_TRUE(Controller().RunCommand(kind->command));
        const std::shared_ptr<CMachineOp> op = Ops().back();
        // The stored operations were disabled, but that flag is not carried over to a new one.
        EXPECT_TRUE(op->IsEnabled());
        // The new operation needs an id of its own; one copied from the settings would make two
        // operations answer to the same id.
        EXPECT_NE(op->GetUuid(), pencil->GetUuid());
        if (auto made = std::dynamic_pointer_cast<tlOpWaterline>(op)) {
            // Arc fitting was stored as on, yet a confirmed waterline operation has it off, just
            // as after an edit.
            EXPECT_FALSE(made->GetEnableArcFit());
        }
    }
}

} // namespace

// Every edit of what the job file stores, run through the controller with its
// dialog answered as a user would: afterwards the document is modified (so
// closing and opening ask), the operations it affects are to be calculated
// again, and where the edit has an undo entry, undo gives back a job whose
// saved form is the one from before.
#include "commands/JobGcodeOutput.h"
#include "dialogs/CdlgPickTool2.h"
#include "dialogs/CdlgProgramZero3A.h"
#include "dialogs/dlgRotateGeometry.h"
#include "relief/ReliefJobForm.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/LeftPaneRules.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "camlib/ops/DrillGroup.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"
#include "camlib/tools/Stock.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <wx/choicdlg.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

// What a case starts from.
enum class Part
{
    Mesh,
    Relief,
};

class DocumentChangesTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }

    // A 100 x 50 x 20 mm part (a mesh box, or a relief with a raised block)
    // in a larger stock, two calculated operations and a clean document.
    void Load(Part part = Part::Mesh)
    {
        SetDisplayMM(*CTolvane::GetPreferences(), true);
        Doc()->SetJob(CJob::Create());
        if (part == Part::Mesh) {
            Doc()->SetGeometry(command_fixtures::BoxModel(100, 50, 20));
        } else {
            RegisterReliefJobForm();
            Doc()->SetGeometry(relief_test::ReliefOf(
                50, 25, [](int i, int j) { return i > 10 && i < 40 && j > 5 && j < 20 ? 20.0 : 0.0; }, 2.0));
        }
        Job()->SetStock(CRectStock::Make(Point(-10, -10, -10), Point(110, 60, 30)));
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(Job()->AddMachineOp(std::make_shared<tlOpRough>()));
        MarkCalculated();
        Doc()->ClearUndo();
        Doc()->ClearModified();
    }
    void MarkCalculated()
    {
        for (const auto& setup : Job()->GetSetups())
            for (const auto& op : setup->GetMachineOps()) op->ClearDirty();
    }
    bool AllStale()
    {
        for (const auto& setup : Job()->GetSetups())
            for (const auto& op : setup->GetMachineOps())
                if (!op->IsDirty()) return false;
        return true;
    }
    std::string SavedForm() { return command_fixtures::SavedJobText(*Doc()); }
    // Writes the job's G-code where it is to be refused: what the refusal
    // said (on the console, or in the boxes shown), with no post or file
    // asked for.
    std::wstring RefusedGcodeOutput()
    {
        DialogAnswerer answerer;
        testing::internal::CaptureStdout();
        WriteJobGcode(*Job(), Doc()->GetUnits());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answerer.unexpected(), 0) << "no post or file is asked for";
        std::wstring said = std::wstring(printed.begin(), printed.end());
        for (const auto& seen : answerer.seen()) said += seen.message;
        return said;
    }
    // Edit in List Tools: the library's `tool` selected, each field of
    // `typed` given its text in the editor, OK.
    void EditInTheList(const std::shared_ptr<CTool>& tool,
                       const std::vector<std::pair<const char*, const char*>>& typed)
    {
        CdlgPickTool2 list(nullptr, -1, &Controller());
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [&typed](wxDialog& d) {
            for (const auto& [field, text] : typed) DialogAnswerer::SetText(d, field, text);
        });
        ASSERT_TRUE(list.SelectItem(Doc()->GetToolLibrary()->IndexOfObject(tool)));
        wxCommandEvent click;
        list.OnEdit(click);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    void EditFluteDiameterInTheList(const std::shared_ptr<CTool>& tool, const char* diameter)
    {
        EditInTheList(tool, {{"idFluteDiameter", diameter}});
    }
    // Saves the job to a job file and opens it again, as the user would in
    // the same session; the operations then hold the tools of the file.
    void SaveAndReopen()
    {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "reopened_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::filesystem::path file = std::filesystem::path(pattern) / "job.tlf";
        ASSERT_TRUE(SaveJobFile(*Doc(), file.wstring()));
        Doc()->ClearModified();
        json_value args;
        args["filename"].set_string(file.string());
        DialogAnswerer answerer;
        const bool opened = Controller().RunCommand("open_tlf_file", args);
        std::filesystem::remove_all(pattern);
        ASSERT_TRUE(opened);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
};

// Where two saved forms first differ, with a little of each around it, so a
// failure names the member instead of printing the whole job twice.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t i = static_cast<std::size_t>(at.first - a.begin());
    const std::size_t from = i < 60 ? 0 : i - 60;
    return "at character " + std::to_string(i) + ":\n  " + a.substr(from, 120) + "\n  " + b.substr(from, 120);
}

// How one edit is made: the answers its dialogs get, then the command.
struct Edit
{
    const char* name;
    std::function<void(DialogAnswerer&)> answer;
    const char* command;
    bool stale;
    bool undoable;
    Part part = Part::Mesh;
};

DialogAnswerer::Fill Choose(int line)
{
    return [line](wxDialog& d) { dynamic_cast<wxSingleChoiceDialog&>(d).SetSelection(line); };
}

DialogAnswerer::Fill Depth(const char* typed)
{
    return [typed](wxDialog& d) {
        dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "tcDepth_"))->SetValue(typed);
    };
}

DialogAnswerer::Fill ZeroOnTheStockCentre()
{
    return [](wxDialog& d) {
        auto& dialog = dynamic_cast<CdlgProgramZero3A&>(d);
        dialog.xChoice = 2;
        dialog.yChoice = 2;
        dialog.zChoice = 0;
    };
}

DialogAnswerer::Fill Angles(const char* x, const char* y, const char* z)
{
    return [x, y, z](wxDialog& d) {
        DialogAnswerer::SetText(d, "idAngleX", x);
        DialogAnswerer::SetText(d, "idAngleY", y);
        DialogAnswerer::SetText(d, "idAngleZ", z);
    };
}

DialogAnswerer::Fill RightMargin(const char* typed)
{
    return [typed](wxDialog& d) {
        auto* field = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idRightMargin"));
        ASSERT_NE(field, nullptr);
        field->SetValue(typed);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(enter);
    };
}

TEST_F(DocumentChangesTest, EveryEditTheJobFileStoresModifiesTheDocumentAndMakesItsOperationsStale)
{
    const Edit edits[] = {
        {"program zero", [](DialogAnswerer& a) { a.Answer(wxID_OK, ZeroOnTheStockCentre()); },
         "SetProgramZero3a", true, false},
        {"retract height", [](DialogAnswerer& a) { a.Type("7", wxID_OK); }, "RetractHeight", false, false},
        {"tolerance", [](DialogAnswerer& a) { a.Type("0.05", wxID_OK); }, "settolerance", true, false},
        {"distance around the geometry", [](DialogAnswerer& a) { a.Type("12", wxID_OK); },
         "setmachiningmargin", true, false},
        {"area to machine", [](DialogAnswerer& a) { a.Answer(wxID_OK, Choose(1)); }, "SetAreaToMachine", true,
         false},
        {"material", [](DialogAnswerer& a) { a.Answer(wxID_OK, Choose(3)); }, "selectmaterial", false, false},
        {"maximum depth", [](DialogAnswerer& a) { a.Press(wxID_OK, Depth("9")); }, "setmaxdepth", true,
         false},
        {"job type", [](DialogAnswerer& a) { a.Press(wxXmlResource::GetXRCID("ID_FLIP")); }, "SetJobType",
         true, false},
        {"stock", [](DialogAnswerer& a) { a.Answer(wxID_OK, RightMargin("25")); }, "definestock2", true,
         true},
        // Factors whose inverse would not give the part's single-precision
        // points back, so only a restored part passes.
        {"scale",
         [](DialogAnswerer& a) {
             a.Press(wxID_OK, [](wxDialog& d) { DialogAnswerer::SetText(d, "scaleX", "1.7"); });
         },
         "ScaleGeometry", true, true},
        {"size along X",
         [](DialogAnswerer& a) {
             a.Answer(wxID_YES);
             a.Type("170", wxID_OK);
         },
         "SetGeometrySize", true, true},
        {"a side turned up", [](DialogAnswerer& a) { a.Press(dlgRotateGeometry::ID_FRONT); },
         "RotateGeometry", true, true},
        {"typed angles", [](DialogAnswerer& a) { a.Press(wxID_OK, Angles("15", "0", "30")); },
         "RotateGeometry", true, true},
        {"relief smoothing",
         [](DialogAnswerer& a) {
             a.Answer(wxID_OK, [](wxDialog& d) {
                 dynamic_cast<wxSlider*>(DialogAnswerer::Find(d, "level"))->SetValue(100);
             });
         },
         "SmoothBitmap", true, true, Part::Relief},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Load(edit.part);
        const std::string before = SavedForm();
        {
            DialogAnswerer answerer;
            edit.answer(answerer);
            ASSERT_TRUE(Controller().RunCommand(edit.command));
            EXPECT_TRUE(answerer.done());
            EXPECT_EQ(answerer.unexpected(), 0);
        }
        EXPECT_NE(SavedForm(), before) << "the edit is one the job file stores";
        EXPECT_TRUE(Doc()->IsModified()) << "closing must ask";
        if (edit.stale) {
            EXPECT_TRUE(AllStale());
        }
        ASSERT_EQ(Doc()->CanUndo(), edit.undoable);
        if (!edit.undoable) continue;
        MarkCalculated();
        Doc()->ClearModified();
        ASSERT_TRUE(Doc()->Undo());
        const std::string undone = SavedForm();
        EXPECT_TRUE(undone == before)
            << "undo gives back the job as saved before, " << FirstDifference(undone, before);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_TRUE(AllStale()) << "the toolpaths were calculated for the edited job";
    }
}

TEST_F(DocumentChangesTest, TheSidePanelsMarksAndOrderAreEditsOfTheJob)
{
    struct Case
    {
        const char* name;
        std::function<bool(CTolvaneDoc*)> edit;
    };
    const Case cases[] = {
        {"a check mark taken off",
         [](CTolvaneDoc* doc) { return leftpane::SetToolpathEnabled(doc, 1, false); }},
        {"an operation dragged to the top",
         [](CTolvaneDoc* doc) { return leftpane::MoveToolpath(doc, 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        const std::string before = SavedForm();
        const std::uint64_t revision = Doc()->GetRevision();
        ASSERT_TRUE(c.edit(Doc()));
        EXPECT_NE(SavedForm(), before);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_GT(Doc()->GetRevision(), revision) << "an open inspection sees the change";
    }
}

/// A millimetre end mill of that number and diameter, 50 long with 20 of
/// flutes on an 8 mm shank.
std::shared_ptr<CTool> EndMillMM(int number, double diameter)
{
    auto tool = std::make_shared<CTool>();
    tool->SetUnits(1);
    tool->SetToolNumber(number);
    tool->SetDiameter(diameter);
    tool->SetFluteLength(20);
    tool->SetShaftDiameter(8);
    tool->SetOverallLength(50);
    return tool;
}

// The machine is asked for a tool by its number alone: a setup that would
// cut with two different cutters under one number gets no program, and the
// refusal names the number and the operations, so the user can renumber.
TEST_F(DocumentChangesTest, NoGcodeIsWrittenForASetupWithTwoCuttersUnderOneToolNumber)
{
    Load();
    for (const auto& op : Job()->GetSetup(0)->GetMachineOps()) Job()->RemoveMachineOp(op);
    for (const auto& [name, diameter] : {std::pair{L"Roughing 6", 6.0}, std::pair{L"Roughing 8", 8.0}}) {
        const auto op = inspect_fixtures::Op(name, 1000, 300, inspect_fixtures::Cuts(-5, -5, 5, {{105, -5}}));
        op->SetTool(EndMillMM(2, diameter));
        ASSERT_TRUE(Job()->AddMachineOp(op));
    }
    // A spot drill on the same number, made as the drill command makes it.
    DrillGroup spot;
    spot.spotDrill = true;
    spot.tipAngle = 118;
    spot.toolNumber = 2;
    const auto drilling = std::make_shared<tlOpDrilling>();
    drilling->AddLocation(10, 10, 19);
    drilling->SetTool(MakeDrillTool(spot, 1));
    drilling->SetSpotDrill(true);
    ASSERT_TRUE(Job()->AddMachineOp(drilling));
    // Only operations that move in a program take part in its check.
    std::wstring error;
    ASSERT_TRUE(Job()->Calculate(Doc()->GetGeometry(), tl::make_progress(), error)) << toNarrow(error);

    const std::wstring said = RefusedGcodeOutput();
    // Each cutter as the program's header would describe it, and where each
    // kind of operation has its number set.
    for (const std::wstring part :
         {L"Tool number 2 is used for different cutters in \"Top Setup\"", L"(lengths in mm):",
          L"\n    \"Roughing 6\": End Mill Diameter=6.000, Length=50.000, Index=2\n",
          L"\n    \"Roughing 8\": End Mill Diameter=8.000, Length=50.000, Index=2\n",
          L"\n    \"Spot Drill\": Drill Diameter=0.100, Point Angle=118, Length=0.000, Index=2\n",
          L"open the operation, press Select Tool and edit the tool",
          L"in the Select Drills list of Toolpaths > Drilling", L"No G-code was written."})
        EXPECT_NE(said.find(part), std::wstring::npos) << testing::PrintToString(said);
}

// A flip job's two programs run on one machine with one tool table: a
// number that names one cutter in the top setup and another in the bottom
// setup is refused as within one program, naming both setups and, since
// their operations share names, each operation by its setup.
TEST_F(DocumentChangesTest, NoGcodeIsWrittenForAFlipJobWithTwoCuttersUnderOneToolNumber)
{
    Load();
    Doc()->SetJob(CJob::Create());
    Job()->MakeFlipSetups();
    Job()->SetStock(CRectStock::Make(Point(-10, -10, -10), Point(110, 60, 30)));
    ASSERT_TRUE(Job()->AddMachineOp(
        inspect_fixtures::Op(L"Roughing", 1000, 300, inspect_fixtures::Cuts(-5, -5, 5, {{105, -5}}))));
    ASSERT_EQ(Job()->GetSetupCount(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        const auto op = Job()->GetSetup(i)->GetMachineOps().at(0);
        op->SetTool(EndMillMM(3, i == 0 ? 6.0 : 8.0));
        op->SetName(L"Roughing");
    }
    // Only operations that move in a program take part in its check.
    std::wstring error;
    ASSERT_TRUE(Job()->Calculate(Doc()->GetGeometry(), tl::make_progress(), error)) << toNarrow(error);

    const std::wstring said = RefusedGcodeOutput();
    for (const std::wstring part :
         {L"Tool number 3 is used for different cutters in \"Top Setup\" and \"Bottom Setup\"",
          L"\n    \"Top Setup\" > \"Roughing\": End Mill Diameter=6.000, Length=50.000, Index=3\n",
          L"\n    \"Bottom Setup\" > \"Roughing\": End Mill Diameter=8.000, Length=50.000, Index=3\n",
          L"No G-code was written."})
        EXPECT_NE(said.find(part), std::wstring::npos) << testing::PrintToString(said);
}

TEST_F(DocumentChangesTest, AToolEditedInTheListMakesItsOperationsStaleAndTheirGcodeWaitsForThem)
{
    Load();
    ToolLibrary* library = Doc()->GetToolLibrary();
    const std::shared_ptr<CTool> tool = CTool::MakeDefault();
    library->AddTool(tool);
    const auto ops = Job()->GetSetup(0)->GetMachineOps();
    ops[0]->SetTool(tool);
    ops[1]->SetTool(CTool::MakeDefault());
    MarkCalculated();
    Doc()->ClearModified();

    CdlgPickTool2 list(nullptr, -1, &Controller());
    wxCommandEvent click;
    {
        SCOPED_TRACE("OK without a change");
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        ASSERT_TRUE(list.SelectItem(0));
        list.OnEdit(click);
        EXPECT_FALSE(ops[0]->IsDirty());
        EXPECT_FALSE(Doc()->IsModified());
    }
    {
        SCOPED_TRACE("another tool number");
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [](wxDialog& d) { DialogAnswerer::SetText(d, "idToolNumber", "9"); });
        ASSERT_TRUE(list.SelectItem(0));
        list.OnEdit(click);
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(tool->GetToolNumber(), 9);
        EXPECT_TRUE(ops[0]->IsDirty()) << "its program was made for the old tool";
        EXPECT_FALSE(ops[1]->IsDirty());
        EXPECT_TRUE(Doc()->IsModified());
    }

    // No program is written from the stale operation: the refusal is the
    // only thing shown (a box, or a console line without one), no post or
    // file is asked for.
    DialogAnswerer answerer;
    testing::internal::CaptureStdout();
    WriteJobGcode(*Job(), Doc()->GetUnits());
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::wstring shown = answerer.seen().empty() ? std::wstring() : answerer.seen()[0].message;
    EXPECT_LE(answerer.seen().size(), 1u);
    EXPECT_TRUE(printed.find("no longer match the job") != std::string::npos ||
                shown.find(L"no longer match the job") != std::wstring::npos)
        << printed;
}

// A cutter edited smaller must not keep the old one's stepover and step
// down (passes too far apart leave strips of stock no pass touches): each
// operation takes what picking the edited tool in its dialog gives, from
// the feeds-and-speeds rule of its kind.
TEST_F(DocumentChangesTest, AToolEditGivesItsOperationsTheCuttingDataSelectToolGives)
{
    Load();
    ToolLibrary* library = Doc()->GetToolLibrary();
    const std::shared_ptr<CTool> tool = CTool::MakeInch(4, 0.125, 0.5, 0.125, 1.5, 2);
    tool->SetAutomaticParameters(true);
    ASSERT_TRUE(library->AddTool(tool));
    const auto ops = Job()->GetSetup(0)->GetMachineOps();
    const auto rough = std::dynamic_pointer_cast<tlOpRough>(ops[0]);
    ASSERT_TRUE(rough);
    rough->SetTool(tool);
    rough->SetStepover(Dimension::Millimetres(1.588));
    rough->SetStepdown(Dimension::Millimetres(3.175));
    const auto finish = std::make_shared<tlOpFinish>();
    finish->SetTool(tool);
    ASSERT_TRUE(Job()->AddMachineOp(finish));
    const auto face = std::make_shared<tlOpFace>();
    face->SetTool(tool);
    ASSERT_TRUE(Job()->AddMachineOp(face));
    MarkCalculated();
    Doc()->ClearModified();

    EditFluteDiameterInTheList(tool, "0.05");
    ASSERT_DOUBLE_EQ(tool->GetDiameter(), 0.05);
    const MachineDefinition machine = Controller().GetMachineStore().GetCurrentMachine();
    const Material material = Doc()->GetMaterial();
    const FeedsAndSpeeds roughing = CalculateFeedsAndSpeedsForTool(machine, material, tool, false);
    const FeedsAndSpeeds finishing = CalculateFinishFeedsAndSpeeds(machine, material, tool, false);
    EXPECT_NEAR(rough->GetStepover().GetMM(), roughing.stepover, 1e-9);
    EXPECT_LE(rough->GetStepover().GetMM(), 1.27 + 1e-9);
    EXPECT_NEAR(rough->GetStepdown().GetMM(), roughing.stepdown, 1e-9);
    EXPECT_NEAR(rough->GetFeedRate().GetMM(), roughing.feedrate, 1e-9);
    EXPECT_NEAR(rough->GetPlungeRate().GetMM(), roughing.plungerate, 1e-9);
    EXPECT_EQ(rough->GetRPM(), static_cast<int>(roughing.rpm));
    EXPECT_NEAR(finish->GetStepover().GetMM(), finishing.stepover, 1e-9);
    EXPECT_NEAR(finish->GetStepdown().GetMM(), finishing.stepdown, 1e-9);
    EXPECT_NEAR(finish->GetFeedRate().GetMM(), finishing.feedrate, 1e-9);
    EXPECT_NEAR(face->GetSettings().stepover, std::clamp(roughing.stepover, 0.0127, 1.27), 1e-9);
    EXPECT_NEAR(face->GetSettings().stepdown, roughing.stepdown, 1e-9);
    EXPECT_NEAR(face->GetSettings().feedrate, roughing.feedrate, 1e-9);
    EXPECT_TRUE(rough->IsDirty());
    EXPECT_FALSE(ops[1]->IsDirty());
    EXPECT_TRUE(finish->IsDirty());
    EXPECT_TRUE(face->IsDirty());
    EXPECT_TRUE(Doc()->IsModified());
    library->RemoveTool(library->IndexOfObject(tool));
}

// A reopened job's operations hold the tools read from its file, not the
// library's objects: an edit in the tool list reaches them all the same.
TEST_F(DocumentChangesTest, AToolEditedInTheListReachesTheOperationsOfAReopenedJob)
{
    Load();
    ToolLibrary* library = Doc()->GetToolLibrary();
    const int rows = library->GetCount();
    const std::shared_ptr<CTool> tool = CTool::MakeDefault();
    tool->SetUnits(1);
    tool->SetToolNumber(2);
    tool->SetDiameter(6);
    tool->SetFluteLength(20);
    tool->SetShaftDiameter(6);
    tool->SetOverallLength(50);
    ASSERT_TRUE(library->AddTool(tool));
    Job()->GetSetup(0)->GetMachineOps()[0]->SetTool(tool);

    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
    const auto ops = Job()->GetSetup(0)->GetMachineOps();
    ASSERT_EQ(ops.size(), 2u);
    ASSERT_NE(ops[0]->GetToolConst(), tool) << "the job holds the tools of its file";
    MarkCalculated();
    Doc()->ClearModified();

    EditFluteDiameterInTheList(tool, "5");
    EXPECT_DOUBLE_EQ(tool->GetDiameter(), 5.0);
    EXPECT_EQ(ops[0]->GetToolConst()->GetShortName(), tool->GetShortName());
    EXPECT_DOUBLE_EQ(ops[0]->GetToolConst()->GetDiameter(), 5.0);
    EXPECT_TRUE(ops[0]->IsDirty()) << "its program was made for the old tool";
    EXPECT_FALSE(ops[1]->IsDirty());
    EXPECT_TRUE(Doc()->IsModified());

    while (library->GetCount() > rows) library->RemoveTool(library->GetCount() - 1);
}

// Only an edit that changes what Select Tool gives replaces an operation's
// cutting data: a new number or description must leave a hand-typed
// finishing stepover as it is. The same holds for the copy a reopened job
// holds, whose inch numbers the file rounded (33.33 % of 3/16 in is stored
// as 1.587341 mm and comes back as 1.587340 mm): the edit still finds it.
TEST_F(DocumentChangesTest, AToolEditReplacesTheOperationsCuttingDataOnlyWhereSelectToolWouldGiveOther)
{
    struct Case
    {
        const char* name;
        bool automatic;
        std::vector<std::pair<const char*, const char*>> typed;
        bool retakes;
    };
    const std::vector<Case> cases = {
        {"number and description", true, {{"idToolNumber", "77"}, {"idDescription", "finisher"}}, false},
        {"number and description, automatic parameters off",
         false,
         {{"idToolNumber", "77"}, {"idDescription", "finisher"}},
         false},
        {"diameter", true, {{"idFluteDiameter", "0.125"}}, true},
        {"own feed rate, automatic parameters off", false, {{"idFeedrate", "40"}}, true},
    };
    constexpr double kTol = 1e-6;
    const MachineDefinition machine = Controller().GetMachineStore().GetCurrentMachine();
    for (const Case& c : cases) {
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reopened ? ", job reopened" : ", job as made"));
            Load();
            ToolLibrary* library = Doc()->GetToolLibrary();
            const std::shared_ptr<CTool> tool = CTool::MakeInch(3, 3.0 / 16, 0.5, 3.0 / 16, 1.5, 2);
            tool->SetStepoverPercent(33.33);
            tool->SetAutomaticParameters(c.automatic);
            ASSERT_TRUE(library->AddTool(tool));
            {
                const auto made = Job()->GetSetup(0)->GetMachineOps();
                const auto rough = std::dynamic_pointer_cast<tlOpRough>(made[0]);
                ASSERT_TRUE(rough);
                rough->SetTool(tool);
                // 8 % of 3/16 in, typed by hand.
                rough->SetStepover(Dimension::Millimetres(0.381));
                rough->SetStepdown(Dimension::Millimetres(0.5));
                rough->SetFeedRateMM(700);
                rough->SetPlungeRateMM(150);
                rough->SetRPM(15000);
            }
            if (reopened) {
                ASSERT_NO_FATAL_FAILURE(SaveAndReopen());
            }
            const auto ops = Job()->GetSetup(0)->GetMachineOps();
            ASSERT_EQ(ops.size(), 2u);
            MarkCalculated();
            Doc()->ClearModified();

            EditInTheList(tool, c.typed);
            const std::shared_ptr<CTool> held = ops[0]->GetToolConst();
            EXPECT_EQ(held->GetToolNumber(), tool->GetToolNumber());
            EXPECT_EQ(held->GetUserDescription(), tool->GetUserDescription());
            EXPECT_NEAR(held->GetDiameterMM(), tool->GetDiameterMM(), kTol);
            EXPECT_NEAR(held->GetFeedrate().GetMM(), tool->GetFeedrate().GetMM(), kTol);
            EXPECT_TRUE(ops[0]->IsDirty());
            EXPECT_FALSE(ops[1]->IsDirty());
            EXPECT_TRUE(Doc()->IsModified());

            const auto rough = std::dynamic_pointer_cast<tlOpRough>(ops[0]);
            ASSERT_TRUE(rough);
            FeedsAndSpeeds expected;
            expected.stepover = 0.381;
            expected.stepdown = 0.5;
            expected.feedrate = 700;
            expected.plungerate = 150;
            expected.rpm = 15000;
            if (c.retakes)
                expected = CalculateFeedsAndSpeedsForTool(machine, Doc()->GetMaterial(), held, false);
            EXPECT_NEAR(rough->GetStepover().GetMM(), expected.stepover, kTol);
            EXPECT_NEAR(rough->GetStepdown().GetMM(), expected.stepdown, kTol);
            EXPECT_NEAR(rough->GetFeedRate().GetMM(), expected.feedrate, kTol);
            EXPECT_NEAR(rough->GetPlungeRate().GetMM(), expected.plungerate, kTol);
            EXPECT_EQ(rough->GetRPM(), static_cast<int>(expected.rpm));
            library->RemoveTool(library->IndexOfObject(tool));
        }
    }
}

} // namespace

// "drill" through the controller: its refusals, the message when the part
// has no round loop, and a plate with bores of three sizes taken through
// the hole list and the drill list into drilling operations that are
// calculated with the job and plunge at each hole's centre to its depth.
// Cancel in either dialog adds nothing. A plate drilled with the lists'
// defaults beside a roughing gets its program written, each drill under a
// tool number of its own; none is proposed under a number the tool library
// gives another cutter, and one the library gives a cutter of the drill's
// size is written for the drill when the user types it, and proposed again
// the next time.
#include "commands/CCMDDrill.h"
#include "commands/JobGcodeOutput.h"
#include "dialogs/dlgHoles.h"
#include "dialogs/dlgSelectDrills.h"

#include "commands/extrusion.h"
#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "post/PostFileChooser.h"
#include "post/WxPostDialogs.h"
#include "relief/ReliefModel.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/hole_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "core/test_temp.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "ops/op2d_fixtures.h"
#include "paths/recording_output.h"
#include "post/gcode_reader.h"
#include "post/scripted_post_dialogs.h"

#include "camlib/ops/tlOpDrilling.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

constexpr int kDrillList = 10196;
constexpr int kDiameterField = 10197;
constexpr int kToolField = 10198;
constexpr int kExtraField = 10200;
constexpr int kEnabledBox = 10201;

using hole_fixtures::Bore;
using hole_fixtures::Circle;
using hole_fixtures::Rectangle;

// A plate 100 x 40 x 10: two bores of 10 and one of 6 go through, one of 4
// ends 5 deep.
const std::vector<Bore> kBores = {
    {15, 20, 10, true},
    {40, 20, 6, true},
    {65, 10, 4, false},
    {85, 30, 10, true},
};

std::shared_ptr<CPolygonModel2> BoredPlate()
{
    return hole_fixtures::BoredPlate(100, 40, kBores);
}

// Records the drill cycles of an operation and anything else that moves the
// cutter with the material.
class DrillCycles : public test_output::RecordingOutput
{
public:
    void RapidXY(Point p) override { at = p; }
    void Plunge(double z) override { plunges.push_back(Point(at.x, at.y, z)); }
    void Feed(Point p) override { others.push_back("Feed " + test_output::Str(p)); }
    void Arc(Point c, Point s, Point e, bool ccw) override
    {
        RecordingOutput::Arc(c, s, e, ccw);
        others.push_back(calls.back());
    }

    Point at;
    std::vector<Point> plunges;
    std::vector<std::string> others;
};

class DrillCommandTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        SetDisplayMM(*CTolvane::GetPreferences(), true);
    }

    CTolvaneDoc* LoadPlate()
    {
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(BoredPlate());
        document_actions::FitStockToGeometry(doc->shared_from_this());
        return doc;
    }

    std::vector<std::shared_ptr<CMachineOp>> Ops()
    {
        return Controller().GetDoc()->GetJob()->GetSetup(0)->GetMachineOps();
    }

    // Runs "drill" with `inHoles` called once the hole list is up; `inHoles`
    // ends the hole dialog. The list comes up only after the holes were
    // found behind the busy window, whose own loop runs first: a timer asks
    // until the list is there.
    bool RunWithHoleDialog(const std::function<void(dlgHoles&)>& inHoles)
    {
        bool reached = false;
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&reached, &poll, inHoles](wxTimerEvent&) {
            dlgHoles* dialog = CCMDDrill::Instance()->GetHoleFlow().GetDialog();
            if (reached || !dialog || !dialog->IsShown()) return;
            reached = true;
            poll.Stop();
            inHoles(*dialog);
        });
        poll.Start(20);
        const bool ok = Controller().RunCommand("drill");
        poll.Stop();
        EXPECT_TRUE(reached) << "the hole list was shown";
        EXPECT_EQ(CCMDDrill::Instance()->GetHoleFlow().GetDialog(), nullptr);
        EXPECT_TRUE(CCMDDrill::Instance()->GetHoleFlow().GetPreviewSlots().empty());
        return ok;
    }
};

TEST_F(DrillCommandTest, RefusalsChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(CTolvaneDoc&)> prepare;
        json_value args;
        std::string error;
    };
    json_value withUuid;
    withUuid["UUID"].set_string("8c1f7a2e-0000-4000-8000-000000000001");
    const Case cases[] = {
        {"a drilling operation to edit", [](CTolvaneDoc& doc) { doc.SetGeometry(BoredPlate()); }, withUuid,
         "Drill edit not supported"},
        {"a relief", [](CTolvaneDoc& doc) { doc.SetGeometry(std::make_shared<tlReliefModel>()); },
         json_value(), "No valid geometry."},
        {"a job without setups",
         [](CTolvaneDoc& doc) {
             doc.SetGeometry(BoredPlate());
             doc.SetJob(std::make_shared<command_fixtures::JobWithoutSetup>());
         },
         json_value(), "Job has no setups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetJob(CJob::Create());
        c.prepare(*doc);
        DialogAnswerer answers;
        ExpectRefused("drill", c.error, c.args);
        EXPECT_TRUE(answers.seen().empty()) << "no dialog";
        if (doc->GetJob()->GetSetupCount() > 0) {
            EXPECT_TRUE(Ops().empty());
        }
    }
}

TEST_F(DrillCommandTest, EditingADrillingOperationIsRefusedAndLeavesIt)
{
    CTolvaneDoc* doc = LoadPlate();
    const auto op = std::make_shared<tlOpDrilling>();
    op->AddLocation(15, 20, 0);
    ASSERT_TRUE(doc->GetJob()->AddMachineOp(op));
    op->ClearDirty();
    json_value args;
    args["UUID"].set_string(op->GetUuid());
    ASSERT_TRUE(Controller().RunCommand("EditToolpath", args));
    DialogAnswerer answers;
    Controller().RunQueuedCommands();
    EXPECT_EQ(shell.errors, std::vector<std::string>{"Drill edit not supported"});
    EXPECT_TRUE(answers.seen().empty());
    ASSERT_EQ(Ops().size(), 1u);
    EXPECT_EQ(Ops()[0], op);
    EXPECT_FALSE(op->IsDirty());
}

TEST_F(DrillCommandTest, APartWithoutRoundLoopsShowsTheMessageAndSucceeds)
{
    Controller().GetDoc()->SetGeometry(command_fixtures::BoxModel(30, 20, 10));
    tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
    reports.errors.clear();
    DialogAnswerer answers;
    EXPECT_TRUE(Controller().RunCommand("drill"));
    EXPECT_TRUE(reports.errors.empty()) << "a part without holes is no error";
    const std::vector<std::pair<std::wstring, std::wstring>> told{{L"No holes were detected", L"Tolvane"}};
    EXPECT_EQ(reports.messages, told);
    EXPECT_TRUE(answers.seen().empty()) << "neither list is shown";
    EXPECT_TRUE(Ops().empty());
}

TEST_F(DrillCommandTest, ThreeBoreSizesAreSpottedAndDrilledToTheirDepths)
{
    CTolvaneDoc* doc = LoadPlate();
    // Settings stored by an earlier run for the 10 mm drill.
    json_value& drills = (*CTolvane::GetPreferences())["drills"];
    drills["10.0000 mm"].parse(R"({"toolNumber": 3, "rpm": 1800, "plungeRate": 150.0, "tipAngle": 118.0})");

    DialogAnswerer answers;
    std::vector<std::string> rows;
    answers.Within([&rows](wxDialog& dialog) {
        auto& drillsDialog = dynamic_cast<dlgSelectDrills&>(dialog);
        EXPECT_EQ(dialog.GetTitle(), "Select Drills");
        auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kDrillList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i).ToStdString());
        tl::test::SaveScreenshot(drillsDialog, "drill_command_drill_list");
        // 0.5 below the through bores for the 10 mm drill; the 6 mm drill
        // is switched off.
        ASSERT_TRUE(drillsDialog.SelectRow(1));
        tl::test::TextField(dialog, kExtraField)->SetValue("0.5");
        ASSERT_TRUE(drillsDialog.SelectRow(2));
        dynamic_cast<wxCheckBox*>(dialog.FindWindow(kEnabledBox))->SetValue(false);
        tl::test::Click(dialog, wxID_OK);
    });

    tl::test::LongWorkSeen work;
    ASSERT_TRUE(RunWithHoleDialog([](dlgHoles& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Hole Locations");
        EXPECT_DOUBLE_EQ(dialog.diameterTolerance, 0.005);
        EXPECT_DOUBLE_EQ(dialog.topZ, 10.0);
        EXPECT_DOUBLE_EQ(dialog.bottomZ, 0.0);
        ASSERT_EQ(dialog.holes.size(), kBores.size()) << "each bore once";
        for (const Bore& b : kBores) {
            SCOPED_TRACE(b.diameter);
            const auto found = std::find_if(dialog.holes.begin(), dialog.holes.end(), [&b](const hole& h) {
                return std::hypot(h.p.x - b.x, h.p.y - b.y) < 1e-3;
            });
            ASSERT_NE(found, dialog.holes.end());
            EXPECT_NEAR(found->diameter, b.diameter, 1e-3);
            EXPECT_EQ(found->type, b.through ? 2 : 1);
            EXPECT_NEAR(found->zmin, b.through ? 0.0 : 5.0, 1e-4);
            EXPECT_NEAR(found->zmax, 10.0, 1e-4);
        }
        EXPECT_EQ(dialog.listCtrl->GetItemCount(), static_cast<int>(kBores.size()));
        // Lines, the grey cylinders and the (empty) selected one.
        EXPECT_EQ(CCMDDrill::Instance()->GetHoleFlow().GetPreviewSlots().size(), 3u);
        tl::test::SaveScreenshot(dialog, "drill_command_hole_list");
        tl::test::Click(dialog, wxID_OK);
    }));
    EXPECT_EQ(answers.unexpected(), 0);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Analyzing Geometry"})
        << "the holes are found and measured on a worker behind the busy window";
    EXPECT_EQ(work.notWorking, 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"Spot Drill", "10.000", "6.000", "4.000"}));

    // The spot drill, the 10 mm drill and the 4 mm drill, in that order.
    const std::vector<std::shared_ptr<CMachineOp>> ops = Ops();
    ASSERT_EQ(ops.size(), 3u);
    std::vector<tlOpDrilling*> drilling;
    for (const auto& op : ops) {
        drilling.push_back(dynamic_cast<tlOpDrilling*>(op.get()));
        ASSERT_NE(drilling.back(), nullptr);
    }
    EXPECT_EQ(drilling[0]->GetDefaultName(), L"Spot Drill");
    EXPECT_EQ(drilling[1]->GetDefaultName(), L"10.000 Drill");
    EXPECT_EQ(drilling[2]->GetDefaultName(), L"4.000 Drill");
    EXPECT_EQ(drilling[1]->GetTool()->GetToolNumber(), 3) << "the stored settings were used";
    EXPECT_EQ(drilling[1]->GetRPM(), 1800);
    EXPECT_DOUBLE_EQ(drilling[1]->GetPlungeRate().GetMM(), 150);
    EXPECT_DOUBLE_EQ(drilling[1]->GetTool()->GetTaperAngle(), 59);

    // What is stored for the next run: under each size's name, the break-
    // through typed in included.
    const json_value& stored = CTolvane::GetPreferences()->get("drills");
    double breakThru = 0;
    EXPECT_TRUE(stored.get("10.0000 mm").get("breakThru").get_double(breakThru, false));
    EXPECT_DOUBLE_EQ(breakThru, 0.5);
    for (const char* name : {"0.1000 mm-spot", "6.0000 mm", "4.0000 mm"})
        EXPECT_TRUE(stored.get(name).is_object()) << name;

    // Calculated with the job: each hole plunged at its centre to its depth,
    // nothing else cut.
    std::wstring error;
    ASSERT_TRUE(doc->GetJob()->Calculate(doc->GetGeometry(), tl::make_progress(), error)) << error;
    const Point zero = doc->GetJob()->GetProgramZero();
    // The spot: 118 degree point, 0.1 mm diameter, so the point's own
    // radius limits it: 0.05 x tan(31 degrees) below the top.
    const double spotDepth = 10.0 - 0.05 * std::tan(31.0 * std::numbers::pi / 180.0);
    struct Expected
    {
        const char* name;
        std::vector<Point> holes; // model frame
    };
    const Expected expected[] = {
        {"spot drill",
         {Point(15, 20, spotDepth), Point(40, 20, spotDepth), Point(65, 10, spotDepth),
          Point(85, 30, spotDepth)}},
        {"10 mm through, 0.5 below", {Point(15, 20, -0.5), Point(85, 30, -0.5)}},
        {"4 mm blind", {Point(65, 10, 5)}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        DrillCycles out;
        ASSERT_TRUE(drilling[i]->Output(&out, tl::make_progress()));
        EXPECT_TRUE(out.others.empty()) << out.others.front();
        ASSERT_EQ(out.plunges.size(), expected[i].holes.size());
        for (const Point& want : expected[i].holes) {
            const Point p = want - zero;
            const bool drilled = std::any_of(out.plunges.begin(), out.plunges.end(), [&p](const Point& q) {
                return std::fabs(q.x - p.x) < 1e-4 && std::fabs(q.y - p.y) < 1e-4 &&
                       std::fabs(q.z - p.z) < 1e-4;
            });
            EXPECT_TRUE(drilled) << want.x << ", " << want.y << " to " << want.z;
        }
    }
}

TEST_F(DrillCommandTest, InAnInchDisplayTheSpotDrillsSettingsAreFoundAgain)
{
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    const auto holesOK = [](dlgHoles& dialog) { tl::test::Click(dialog, wxID_OK); };
    {
        SCOPED_TRACE("first run: the spot drill, shown as 0.0039 in, gets tool 7");
        LoadPlate();
        DialogAnswerer answers;
        answers.Within([](wxDialog& dialog) {
            EXPECT_EQ(tl::test::TextField(dialog, kDiameterField)->GetValue(), "0.0039");
            tl::test::SaveScreenshot(dialog, "drill_command_drill_list_inch");
            tl::test::TextField(dialog, kToolField)->ChangeValue("7");
            tl::test::Click(dialog, wxID_OK);
        });
        ASSERT_TRUE(RunWithHoleDialog(holesOK));
        EXPECT_TRUE(answers.done());
        ASSERT_FALSE(Ops().empty());
        auto* spot = dynamic_cast<tlOpDrilling*>(Ops()[0].get());
        ASSERT_NE(spot, nullptr);
        EXPECT_DOUBLE_EQ(spot->GetTool()->GetShaftDiameterMM(), 0.1) << "a pointed drill's body";
        const json_value& stored = CTolvane::GetPreferences()->get("drills");
        std::uint32_t number = 0;
        EXPECT_TRUE(stored.get("0.1000 mm-spot").get("toolNumber").get_uint(number, true));
        EXPECT_EQ(number, 7u);
        EXPECT_FALSE(stored.get("0.0991 mm-spot").is_object());
    }
    {
        SCOPED_TRACE("second run, on a new job: the spot drill starts with tool 7");
        Controller().GetDoc()->SetJob(CJob::Create());
        LoadPlate();
        DialogAnswerer answers;
        answers.Within([](wxDialog& dialog) {
            EXPECT_EQ(tl::test::TextField(dialog, kToolField)->GetValue(), "7");
            tl::test::Click(dialog, wxID_CANCEL);
        });
        EXPECT_FALSE(RunWithHoleDialog(holesOK));
        EXPECT_TRUE(answers.done());
    }
}

TEST_F(DrillCommandTest, AHoleSwitchedOffInTheListIsRedrawnAndNeitherSpottedNorDrilled)
{
    LoadPlate();
    DialogAnswerer answers;
    std::vector<std::string> rows;
    answers.Answer(wxID_OK, [&rows](wxDialog& dialog) {
        auto* list = dynamic_cast<wxListCtrl*>(dialog.FindWindow(kDrillList));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i).ToStdString());
    });

    // The row is switched off as a double click does; the command's loop
    // then redraws the preview, and OK is pressed once it has.
    wxTimer poll;
    bool redrawn = false;
    ASSERT_TRUE(RunWithHoleDialog([&poll, &redrawn](dlgHoles& dialog) {
        const auto six = std::find_if(dialog.holes.begin(), dialog.holes.end(),
                                      [](const hole& h) { return std::fabs(h.diameter - 6) < 1e-3; });
        ASSERT_NE(six, dialog.holes.end());
        const int before = CCMDDrill::Instance()->GetHoleFlow().GetPreviewSlots().at(1);
        wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, dialog.listCtrl->GetId());
        activate.SetEventObject(dialog.listCtrl);
        activate.SetIndex(static_cast<long>(six - dialog.holes.begin()));
        dialog.listCtrl->GetEventHandler()->ProcessEvent(activate);
        EXPECT_FALSE(six->enabled);
        poll.Bind(wxEVT_TIMER, [&dialog, &poll, &redrawn, before](wxTimerEvent&) {
            const auto& preview = CCMDDrill::Instance()->GetHoleFlow().GetPreviewSlots();
            if (dialog.changed || preview.size() != 3 || preview[1] == before) return;
            redrawn = true;
            poll.Stop();
            tl::test::Click(dialog, wxID_OK);
        });
        poll.Start(20);
    }));
    EXPECT_TRUE(redrawn);
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(rows, (std::vector<std::string>{"Spot Drill", "10.000", "4.000"}));

    const std::vector<std::shared_ptr<CMachineOp>> ops = Ops();
    ASSERT_EQ(ops.size(), 3u);
    for (const auto& op : ops) {
        const auto* drilling = dynamic_cast<const tlOpDrilling*>(op.get());
        ASSERT_NE(drilling, nullptr);
        for (const DrillLocation& at : drilling->GetLocations())
            EXPECT_GT(std::hypot(at.x - 40, at.y - 20), 1) << "the 6 mm bore is left alone";
    }
    EXPECT_EQ(dynamic_cast<const tlOpDrilling*>(ops[0].get())->GetLocations().size(), 3u);
}

TEST_F(DrillCommandTest, CancelInEitherListAddsNothing)
{
    for (const bool inHoleList : {true, false}) {
        SCOPED_TRACE(inHoleList ? "hole list" : "drill list");
        LoadPlate();
        DialogAnswerer answers;
        if (!inHoleList) answers.Answer(wxID_CANCEL);
        EXPECT_FALSE(RunWithHoleDialog([inHoleList](dlgHoles& dialog) {
            tl::test::Click(dialog, inHoleList ? wxID_CANCEL : wxID_OK);
            EXPECT_FALSE(dialog.IsShown()) << "either button ends the list";
            // Kept from waiting for a person should the button not end it.
            if (dialog.IsShown()) dialog.Hide();
        }));
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_TRUE(Ops().empty());
        EXPECT_TRUE(Controller().GetDoc()->GetJob()->GetSetup(0)->GetMachineOps().empty());
    }
}

// The plate of the first drilling a user tries: 60 x 30 x 10 with a 10 mm
// and a 6 mm hole through it.
std::shared_ptr<CPolygonModel2> TwoSizePlate()
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(ExtrudeLoops({Rectangle(60, 30), Circle(15, 15, 10), Circle(42, 15, 6)}, 10.0f, 0.0f));
    return model;
}

// The two-size plate as the document's part, in a fitted stock.
void LoadTwoSizePlate(CTolvaneDoc& doc)
{
    doc.SetGeometry(TwoSizePlate());
    document_actions::FitStockToGeometry(doc.shared_from_this());
}

// The tool number the drill list shows for each of its first `rows` rows.
std::vector<std::string> DrillRowsToolNumbers(wxDialog& dialog, int rows)
{
    auto& drillsDialog = dynamic_cast<dlgSelectDrills&>(dialog);
    std::vector<std::string> numbers;
    for (int row = 0; row < rows; ++row) {
        EXPECT_TRUE(drillsDialog.SelectRow(row)) << row;
        numbers.push_back(tl::test::TextField(dialog, kToolField)->GetValue().ToStdString());
    }
    return numbers;
}

// Types `number` as the tool of the drill list's 6 mm row (its third) and
// presses OK, which is to take it.
void TypeSixMillimetreDrillsNumberAndOK(wxDialog& dialog, const char* number)
{
    ASSERT_TRUE(dynamic_cast<dlgSelectDrills&>(dialog).SelectRow(2));
    ASSERT_EQ(tl::test::TextField(dialog, kDiameterField)->GetValue(), "6.000");
    tl::test::TextField(dialog, kToolField)->ChangeValue(number);
    tl::test::Click(dialog, wxID_OK);
    EXPECT_FALSE(dialog.IsModal()) << "OK takes " << number << " for the 6 mm drill";
}

// Puts the posts shipped beside the program and the scripted save dialogs
// in place for one test, and takes them away again.
class ShippedPostsInPlace
{
public:
    explicit ShippedPostsInPlace(post_test::ScriptedDialogs& dialogs) : m_exeDir(GetExeDir())
    {
        SetExeDir(std::filesystem::canonical("/proc/self/exe").parent_path().wstring());
        SetPostDialogs(&dialogs);
    }
    ~ShippedPostsInPlace()
    {
        SetPostDialogs(nullptr);
        SetExeDir(m_exeDir);
    }
    ShippedPostsInPlace(const ShippedPostsInPlace&) = delete;
    ShippedPostsInPlace& operator=(const ShippedPostsInPlace&) = delete;

    /// The place of the post whose description starts with `description` in
    /// the save dialog's list of types; -1 when there is none.
    static int PostIndex(const std::wstring& description)
    {
        post_test::ScriptedDialogs scan;
        PostFileChooser chooser(*CTolvane::GetPreferences(), scan);
        if (!chooser.ScanPostsDir(GetPostsDir())) return -1;
        for (size_t i = 0; i < chooser.GetPosts().size(); ++i)
            if (chooser.GetPosts()[i].description.starts_with(description)) return static_cast<int>(i);
        return -1;
    }

private:
    std::wstring m_exeDir;
};

// Each tool change of a program: the number of the T word and the cutter's
// description line before it.
std::vector<std::pair<int, std::string>> ToolChangesOf(const std::string& program)
{
    std::vector<std::pair<int, std::string>> changes;
    std::istringstream lines(program);
    std::string line;
    std::string description;
    const std::regex toolWord(R"(^T(\d+) M6$)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (line.starts_with("(") && line.find("Diameter=") != std::string::npos) description = line;
        if (std::regex_match(line, match, toolWord)) changes.emplace_back(std::stoi(match[1]), description);
    }
    return changes;
}

class DrillThePlateTest : public DrillCommandTest
{
protected:
    // The two-size plate in a fitted stock, as a one-sided or a flip job,
    // with a roughing on tool 1 and the drilling that the lists' defaults
    // give, calculated.
    void DrillWithTheListsDefaultsBesideARoughing(bool flip)
    {
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(TwoSizePlate());
        if (flip) doc->GetJob()->MakeFlipSetups();
        document_actions::FitStockToGeometry(doc->shared_from_this());
        const std::shared_ptr<CJob> job = doc->GetJob();
        const auto roughing = inspect_fixtures::Op(
            L"Roughing", 1000, 300, inspect_fixtures::Cuts(-5, -5, 5, {{65, -5}, {65, 35}}), 6.0);
        ASSERT_EQ(roughing->GetTool()->GetToolNumber(), 1);
        ASSERT_TRUE(job->AddMachineOp(roughing));

        // Both lists taken as they come up, OK pressed as a user presses it.
        DialogAnswerer answers;
        answers.Within([](wxDialog& dialog) {
            tl::test::Click(dialog, wxID_OK);
            EXPECT_FALSE(dialog.IsModal()) << "OK ends the drill list";
        });
        ASSERT_TRUE(RunWithHoleDialog([](dlgHoles& dialog) { tl::test::Click(dialog, wxID_OK); }));
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.unexpected(), 0) << "no message about the tool numbers";
        ASSERT_EQ(Ops().size(), 4u) << "the roughing, the spot drill and two drills";

        std::wstring error;
        ASSERT_TRUE(job->Calculate(doc->GetGeometry(), tl::make_progress(), error)) << error;
    }

    // The job's G-code as the user saves it with the LinuxCNC post: one
    // program per setup, read back as text.
    void WriteWithLinuxCNC(std::vector<std::string>& programs)
    {
        CTolvaneDoc* doc = Controller().GetDoc();
        const std::shared_ptr<CJob> job = doc->GetJob();
        post_test::ScriptedDialogs dialogs;
        ShippedPostsInPlace posts(dialogs);
        const int linuxcnc = ShippedPostsInPlace::PostIndex(L"LinuxCNC RS-274 mill (mm)");
        ASSERT_GE(linuxcnc, 0);
        const std::filesystem::path folder = tl::test::TempPath("drill_defaults");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const unsigned count = job->GetSetupCount();
        for (unsigned i = 0; i < count; ++i)
            dialogs.saves.push_back(
                {PostDialogs::kOk, linuxcnc, (folder / ("setup" + std::to_string(i))).wstring()});
        tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
        reports.errors.clear();
        WriteJobGcode(*job, doc->GetUnits());
        EXPECT_TRUE(reports.errors.empty()) << toNarrow(reports.errors.front());
        EXPECT_TRUE(dialogs.messages.empty()) << toNarrow(dialogs.messages.front());
        programs.assign(count, std::string());
        for (unsigned i = 0; i < count; ++i)
            EXPECT_TRUE(readFile((folder / ("setup" + std::to_string(i) + ".ngc")).wstring(), programs[i]))
                << "setup " << i;
        std::filesystem::remove_all(folder);
    }
};

TEST_F(DrillThePlateTest, DrillingWithTheListsDefaultsBesideARoughingOnToolOneIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(DrillWithTheListsDefaultsBesideARoughing(false));
    std::vector<std::string> programs;
    ASSERT_NO_FATAL_FAILURE(WriteWithLinuxCNC(programs));
    ASSERT_EQ(programs.size(), 1u);

    // Read back: each tool change's description and T word; one number per
    // cutter, every drill its own.
    std::map<int, std::string> cutters;
    for (const auto& [number, description] : ToolChangesOf(programs[0])) {
        EXPECT_TRUE(cutters.emplace(number, description).second || cutters[number] == description)
            << "tool " << number << " is asked for as " << cutters[number] << " and as " << description;
    }
    const std::map<int, std::string> expected = {
        {1, "(End Mill Diameter=6.000, Length=55.000, Index=1)"},
        {2, "(Drill Diameter=0.100, Point Angle=118, Length=0.000, Index=2)"},
        {3, "(Drill Diameter=10.000, Point Angle=180, Length=0.000, Index=3)"},
        {4, "(Drill Diameter=6.000, Point Angle=180, Length=0.000, Index=4)"},
    };
    EXPECT_EQ(cutters, expected) << programs[0];
}

// A flip job drills its through holes from the top: the bottom setup's
// copies of the drilling have no hole to drill there. Its program changes
// to the roughing's tool alone, the operator is never asked to fit a drill
// that does not cut, and the program reads back whole.
TEST_F(DrillThePlateTest, AFlipJobsBottomProgramChangesOnlyToTheToolsThatCutThere)
{
    ASSERT_NO_FATAL_FAILURE(DrillWithTheListsDefaultsBesideARoughing(true));
    const std::shared_ptr<CJob> job = Controller().GetDoc()->GetJob();
    ASSERT_EQ(job->GetSetupCount(), 2u);
    std::vector<std::string> programs;
    ASSERT_NO_FATAL_FAILURE(WriteWithLinuxCNC(programs));
    ASSERT_EQ(programs.size(), 2u);

    const std::vector<std::vector<int>> expected = {{1, 2, 3, 4}, {1}};
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "top" : "bottom");
        std::vector<int> numbers;
        for (const auto& change : ToolChangesOf(programs[i])) numbers.push_back(change.first);
        EXPECT_EQ(numbers, expected[i]) << programs[i];
        gcode::Program program;
        std::string error;
        const double safe = job->GetRetractZ(job->GetSetup(i)->GetProgramZero());
        ASSERT_TRUE(gcode::Read(programs[i], program, error, safe)) << error << "\n" << programs[i];
        EXPECT_TRUE(program.ended);
        EXPECT_EQ(program.toolChanges.size(), expected[i].size()) << programs[i];
        // Every tool the program starts moves after its change: the last
        // change is followed by moves of its own before the program ends.
        ASSERT_FALSE(program.toolChanges.empty());
        EXPECT_GT(program.moves.size(), program.toolChanges.back().move + 2) << programs[i];
    }
}

// The user's 6 mm drill is the library's tool 12, entered as a 6 mm end
// mill: 12 typed for the 6 mm row is taken, and the written program asks
// for the 6 mm drill as T12.
TEST_F(DrillThePlateTest, TheLibrarysNumberOfACutterOfTheDrillsSizeIsWrittenForTheDrill)
{
    CTolvaneDoc* doc = Controller().GetDoc();
    LoadTwoSizePlate(*doc);
    ASSERT_TRUE(doc->GetToolLibrary()->AddTool(op2d_test::MakeMMTool(6, 12)));

    DialogAnswerer answers;
    answers.Within([](wxDialog& dialog) { TypeSixMillimetreDrillsNumberAndOK(dialog, "12"); });
    ASSERT_TRUE(RunWithHoleDialog([](dlgHoles& dialog) { tl::test::Click(dialog, wxID_OK); }));
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected(), 0) << "no message about the tool numbers";
    std::wstring error;
    ASSERT_TRUE(doc->GetJob()->Calculate(doc->GetGeometry(), tl::make_progress(), error)) << error;

    std::vector<std::string> programs;
    ASSERT_NO_FATAL_FAILURE(WriteWithLinuxCNC(programs));
    ASSERT_EQ(programs.size(), 1u);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "(Drill Diameter=0.100, Point Angle=118, Length=0.000, Index=1)"},
        {2, "(Drill Diameter=10.000, Point Angle=180, Length=0.000, Index=2)"},
        {12, "(Drill Diameter=6.000, Point Angle=180, Length=0.000, Index=12)"},
    };
    EXPECT_EQ(ToolChangesOf(programs[0]), expected) << programs[0];
}

TEST_F(DrillCommandTest, NoDrillIsProposedUnderANumberTheLibraryGivesAnotherCutter)
{
    CTolvaneDoc* doc = Controller().GetDoc();
    LoadTwoSizePlate(*doc);
    // The job has no operation yet; the library's tool 1 is an end mill.
    ASSERT_TRUE(doc->GetToolLibrary()->AddTool(CTool::MakeInch(1, 0.25, 1.0, 0.25, 2.0, 2)));

    DialogAnswerer answers;
    std::vector<std::string> proposed;
    answers.Within([&proposed](wxDialog& dialog) {
        proposed = DrillRowsToolNumbers(dialog, 3);
        tl::test::Click(dialog, wxID_OK);
    });
    ASSERT_TRUE(RunWithHoleDialog([](dlgHoles& dialog) { tl::test::Click(dialog, wxID_OK); }));
    EXPECT_TRUE(answers.done());
    EXPECT_EQ(answers.unexpected(), 0) << "no message about the tool numbers";
    EXPECT_EQ(proposed, (std::vector<std::string>{"2", "3", "4"}));
    std::vector<int> numbers;
    for (const auto& op : Ops()) numbers.push_back(op->GetTool()->GetToolNumber());
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 4})) << "the spot drill, the 10 mm and the 6 mm drill";
}

// The user's 6 mm drill is the library's tool 12, entered as a 6 mm end
// mill. Once 12 is typed for the 6 mm row and taken, the next drilling, on
// a new job, puts 12 forward for that row again instead of moving it off.
TEST_F(DrillCommandTest, ANumberTakenForTheLibrarysCutterOfTheDrillsSizeIsProposedAgain)
{
    CTolvaneDoc* doc = Controller().GetDoc();
    ASSERT_TRUE(doc->GetToolLibrary()->AddTool(op2d_test::MakeMMTool(6, 12)));
    const auto holesOK = [](dlgHoles& dialog) { tl::test::Click(dialog, wxID_OK); };
    {
        SCOPED_TRACE("first run: 12 typed for the 6 mm drill");
        LoadTwoSizePlate(*doc);
        DialogAnswerer answers;
        answers.Within([](wxDialog& dialog) { TypeSixMillimetreDrillsNumberAndOK(dialog, "12"); });
        ASSERT_TRUE(RunWithHoleDialog(holesOK));
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.unexpected(), 0) << "no message about the tool numbers";
    }
    {
        SCOPED_TRACE("second run, on a new job");
        doc->SetJob(CJob::Create());
        LoadTwoSizePlate(*doc);
        DialogAnswerer answers;
        std::vector<std::string> proposed;
        answers.Within([&proposed](wxDialog& dialog) {
            proposed = DrillRowsToolNumbers(dialog, 3);
            tl::test::Click(dialog, wxID_CANCEL);
        });
        EXPECT_FALSE(RunWithHoleDialog(holesOK));
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(proposed, (std::vector<std::string>{"1", "2", "12"}))
            << "the spot drill, the 10 mm and the 6 mm drill";
    }
}

} // namespace

// The main road in the real program, walked as a user walks it: a stepped
// block opened from a binary STL, its stock set, a roughing and a waterline
// operation added through their dialogs, the job calculated and inspected
// (the toolpaths drawn over the part, the machining times listed), made stale
// again and a second calculation cancelled half-way (nothing is marked up to
// date), then calculated again, its cut simulated and its G-code saved
// through the LinuxCNC millimetre post. The file is read back: its moves are
// the setup's moves, no move brings a cutter into the part (roughing keeps
// its stock to leave) and a simulated cut from it never goes below the part.
// A G-code write cancelled half-way leaves no file that looks complete.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDOrientGeometry.h"
#include "commands/InspectSession.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/InspectDialog.h"
#include "dialogs/OrientDialog.h"
#include "view/GLEngine.h"
#include "view/GLView.h"

#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "commands/road_steps.h"
#include "cutsim/sim_cut_check.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"
#include "ops/gouge_checker.h"
#include "post/gcode_reader.h"
#include "view/gl_fixture.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using road::Settled;
using tl::test::DialogAnswerer;

CTolvaneDoc* Doc()
{
    return GetController()->GetDoc();
}

void Screenshot(const std::string& step)
{
    road::Screenshot("main_road_" + step);
}

std::vector<std::shared_ptr<CMachineOp>> Operations()
{
    return Doc()->GetJob()->GetSetup(0)->GetMachineOps();
}

// The progress window titled `title` while it is shown; null otherwise.
wxGenericProgressDialog* ProgressWindowTitled(const wxString& title)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
        if (dialog && dialog->IsShown() && dialog->GetTitle() == title) return dialog;
    }
    return nullptr;
}

void PressCancel(wxGenericProgressDialog& dialog)
{
    tl::test::Click(dialog.FindWindow(wxID_CANCEL));
}

// What one run of "InspectToolpath" showed.
struct Inspection
{
    bool result = false;
    /// The highest value the calculation's progress window showed; -1 when
    /// it was never seen.
    int progress = -1;
    bool cancelled = false;
    bool dialogShown = false;
};

// Runs "InspectToolpath" as the user watches it: the calculation's
// progress window is looked at while it is shown (with `cancelHalfWay`,
// Cancel is pressed once it shows some progress), and `inside` acts in the
// inspection dialog once it is open (Done is pressed afterwards when it is
// still open, so no failure leaves the road waiting).
Inspection Inspect(const std::function<void(wxDialog&)>& inside, bool cancelHalfWay = false)
{
    Inspection seen;
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxGenericProgressDialog* progress = ProgressWindowTitled("Calculate Setup");
        if (!progress) return;
        seen.progress = std::max(seen.progress, progress->GetValue());
        if (cancelHalfWay && !seen.cancelled && progress->GetValue() > 0) {
            seen.cancelled = true;
            PressCancel(*progress);
        }
    });
    watcher.Start(20);
    inspect_fixtures::WhenInspecting user([&](InspectDialog& dialog) {
        seen.dialogShown = true;
        inside(dialog);
    });
    seen.result = GetController()->RunCommand("InspectToolpath");
    watcher.Stop();
    EXPECT_TRUE(mainframe::PumpUntil(Settled, 20000));
    return seen;
}

// The view as drawn now, and where the part's box lands in it.
struct ViewShot
{
    wxImage image;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

ViewShot ShootView(const tl::Bounds& part, const std::string& name)
{
    ViewShot shot;
    GLView* view = CMainFrame::Get()->GetView();
    shot.image = viewtest::CaptureView(view);
    viewtest::SaveArtifact(shot.image, name);
    tlGL::Camera& camera = view->GetEngine()->GetCamera();
    shot.minX = shot.minY = 1 << 30;
    shot.maxX = shot.maxY = -(1 << 30);
    for (int k = 0; k < 8; ++k) {
        const Point corner((k & 1 ? part.GetMax() : part.GetMin()).x,
                           (k & 2 ? part.GetMax() : part.GetMin()).y,
                           (k & 4 ? part.GetMax() : part.GetMin()).z);
        const Pointf w = camera.Project(Pointf(corner));
        const int x = static_cast<int>(std::lround(w.x));
        const int y = shot.image.GetHeight() - 1 - static_cast<int>(std::lround(w.y));
        shot.minX = std::min(shot.minX, x), shot.maxX = std::max(shot.maxX, x);
        shot.minY = std::min(shot.minY, y), shot.maxY = std::max(shot.maxY, y);
    }
    return shot;
}

// The green pixels inside the part's box on screen that were not green
// `before` (the program-zero triad has a green arrow of its own).
int GreenOverPart(const ViewShot& shot, const wxImage& before)
{
    int count = 0;
    for (int y = std::max(0, shot.minY); y <= std::min(shot.image.GetHeight() - 1, shot.maxY); ++y)
        for (int x = std::max(0, shot.minX); x <= std::min(shot.image.GetWidth() - 1, shot.maxX); ++x)
            count += viewtest::IsFeedGreen(shot.image, x, y) && !viewtest::IsFeedGreen(before, x, y);
    return count;
}

// Answers the save dialog of the G-code output: the LinuxCNC millimetre post
// chosen among the file types, `path` as the file.
void AnswerSaveDialog(DialogAnswerer& answerer, const fs::path& path, std::wstring& title)
{
    answerer.Answer(wxID_OK, [path, &title](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxFileDialog*>(&dialog);
        ASSERT_NE(chooser, nullptr) << "a file chooser";
        title = chooser->GetMessage().ToStdWstring();
        // The wildcard holds "description|pattern" pairs; the post is picked
        // by its file type.
        const wxArrayString parts = wxSplit(chooser->GetWildcard(), '|');
        int index = -1;
        for (size_t k = 0; k + 1 < parts.size(); k += 2)
            if (parts[k].Contains("LinuxCNC") && parts[k].Contains("(mm)")) index = static_cast<int>(k / 2);
        ASSERT_GE(index, 0) << chooser->GetWildcard();
        tl::test::TypeChooserPath(dialog, path.wstring());
        chooser->SetFilterIndex(index);
        tl::test::YieldUntil([&] { return chooser->GetFilterIndex() == index; });
        EXPECT_EQ(chooser->GetFilterIndex(), index) << "the post's file type chosen";
    });
}

std::string ReadText(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(readFile(path.wstring(), text)) << path;
    return text;
}

// The post's END text closes a complete program.
bool LooksComplete(const std::string& text)
{
    return text.find("M30") != std::string::npos;
}

TEST(MainRoad, FromAStlToGcodeThatNeverCutsThePart)
{
    const fs::path folder = mainframe::Home() / "mainroad";
    std::vector<CFace2> faces;
    ASSERT_NO_FATAL_FAILURE(road::OpenStepBlock(folder, faces));
    const tl::Bounds part = Doc()->GetGeometry()->GetBounds(true);
    ASSERT_NEAR(part.GetSize().x, 40, 1e-4);
    ASSERT_NEAR(part.GetSize().y, 30, 1e-4);
    ASSERT_NEAR(part.GetSize().z, 10, 1e-4);
    const droptest::Mesh mesh = road::PartMesh(faces, part);
    {
        // The tall half at low X, as written: the mesh stands where the part is.
        auto model = std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
        ASSERT_TRUE(model);
        const simcheck::PartTop top(mesh);
        for (const double fx : {0.25, 0.75}) {
            const double x = part.GetMin().x + fx * 40, y = part.GetMin().y + 15;
            Point first, last;
            ASSERT_TRUE(model->IntersectLine(Point(x, y, part.GetMax().z + 5),
                                             Point(x, y, part.GetMin().z - 5), first, last));
            EXPECT_NEAR(std::max(first.z, last.z), top.At(x, y), 1e-4) << fx;
        }
    }
    Screenshot("01_opened");

    // The stock 1 mm above the part; a coarse tolerance keeps the road quick.
    road::SetStockAndTolerance("1", "0.05");
    const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
    ASSERT_NEAR(stock.GetMax().z, part.GetMax().z + 1, 1e-9);
    ASSERT_NEAR(Doc()->GetJob()->GetTolerance(), 0.05, 1e-9);
    const double tolerance = Doc()->GetJob()->GetTolerance();

    // Roughing and waterline through their dialogs, each confirmed with OK.
    const double stockToLeave = 0.3;
    road::AddRoughing("60", "4", "0.3", "main_road_02_roughing_dialog");
    {
        DialogAnswerer answerer;
        answerer.Press(wxID_OK, [](wxDialog& dialog) {
            DialogAnswerer::SetText(dialog, "idStepdown", "2");
            tl::test::SaveDialogScreenshot(dialog, "main_road_03_waterline_dialog");
        });
        ASSERT_TRUE(GetController()->RunCommand("waterline_finish_toolpath"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    ASSERT_EQ(Operations().size(), 2u);
    auto rough = std::dynamic_pointer_cast<tlOpRough>(Operations()[0]);
    ASSERT_TRUE(rough) << "roughing first";
    EXPECT_NEAR(rough->GetStockToLeave().GetMM(), stockToLeave, 1e-9);
    EXPECT_TRUE(Operations()[0]->IsDirty() && Operations()[1]->IsDirty());
    Screenshot("04_operations");
    const ViewShot before = ShootView(part, "main_road_04_view");

    // Calculated and inspected: the toolpaths drawn over the part, every
    // operation listed with its machining time.
    {
        std::vector<std::wstring> rows;
        int greenOverPart = 0;
        const Inspection seen = Inspect([&](wxDialog& dialog) {
            auto* list = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("idList", &dialog));
            ASSERT_NE(list, nullptr);
            for (unsigned k = 0; k < list->GetCount(); ++k) rows.push_back(list->GetString(k).ToStdWstring());
            CMainFrame::Get()->RefreshView();
            greenOverPart = GreenOverPart(ShootView(part, "main_road_05_inspection_view"), before.image);
            EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "main_road_05_inspection_dialog").empty());
            Screenshot("05_inspection");
        });
        EXPECT_TRUE(seen.result);
        EXPECT_TRUE(seen.dialogShown);
        EXPECT_GE(seen.progress, 0) << "the calculation's progress was shown";
        EXPECT_FALSE(Operations()[0]->IsDirty() || Operations()[1]->IsDirty())
            << "every operation up to date";
        EXPECT_GT(greenOverPart, 200) << "feed moves drawn where the part is";
        const auto& minutes = inspect_fixtures::Session().GetOpMinutes();
        ASSERT_EQ(rows.size(), 2u);
        ASSERT_FALSE(minutes.empty());
        ASSERT_EQ(minutes[0].size(), 2u);
        const std::wregex row(LR"(.+ \((\d+\.\d) minutes\))");
        for (size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            std::wsmatch match;
            ASSERT_TRUE(std::regex_match(rows[k], match, row)) << std::string(rows[k].begin(), rows[k].end());
            EXPECT_NEAR(std::stod(match[1].str()), minutes[0][k], 0.05 + 1e-9);
            EXPECT_GT(minutes[0][k], 0.0);
            EXPECT_EQ(rows[k].rfind(Operations()[k]->GetName(), 0), 0u);
        }
    }
    Screenshot("06_done");

    // Stale again: the roughing's stepover changed through its edit dialog.
    // A second calculation cancelled half-way marks nothing up to date and
    // opens no inspection.
    {
        json_value args;
        args["UUID"].set_string(rough->GetUuid());
        DialogAnswerer answerer;
        answerer.Press(wxID_OK,
                       [](wxDialog& dialog) { DialogAnswerer::SetText(dialog, "idStepover", "25"); });
        ASSERT_TRUE(GetController()->RunCommand("roughing_toolpath", args));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    ASSERT_EQ(Operations().size(), 2u) << "the edit changed the operation in place";
    EXPECT_TRUE(Operations()[0]->IsDirty());
    {
        // The controller shows an error result's message as it stands: for
        // a cancel that is an empty box, with no error text in it.
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        const Inspection seen =
            Inspect([](wxDialog&) { ADD_FAILURE() << "no inspection after a cancel"; }, true);
        ASSERT_TRUE(seen.cancelled) << "the calculation ended before Cancel could be pressed";
        EXPECT_FALSE(seen.result);
        EXPECT_FALSE(seen.dialogShown);
        EXPECT_EQ(answerer.unexpected(), 0);
        for (const DialogAnswerer::Seen& box : answerer.seen())
            EXPECT_TRUE(box.message.empty()) << "a cancel reports no error text: " << wxString(box.message);
        EXPECT_TRUE(Operations()[0]->IsDirty()) << "the cancelled operation is still stale";
    }
    Screenshot("07_cancelled");

    // Calculated again, simulated to the end, G-code saved; then a write
    // cancelled half-way.
    const fs::path gcodeFile = folder / "stepblock.ngc";
    std::wstring saveTitle;
    bool simulated = false;
    wxString simulateLabel;
    int cancelTries = 0;
    std::vector<DialogAnswerer::Seen> cancelMessages;
    fs::path cancelledFile;
    {
        const Inspection seen = Inspect([&](wxDialog& dialog) {
            tl::test::Click(wxWindow::FindWindowByName("idSimulate", &dialog));
            simulated = inspect_fixtures::Session().GetSimMeshHandle() != -1;
            simulateLabel = wxWindow::FindWindowByName("idSimulate", &dialog)->GetLabel();
            CMainFrame::Get()->RefreshView();
            viewtest::SaveArtifact(viewtest::CaptureView(CMainFrame::Get()->GetView()),
                                   "main_road_08_simulation_view");
            Screenshot("08_simulation");
            {
                DialogAnswerer answerer;
                AnswerSaveDialog(answerer, gcodeFile, saveTitle);
                tl::test::Click(wxWindow::FindWindowByName("idSave", &dialog));
                EXPECT_TRUE(answerer.done());
                EXPECT_EQ(answerer.unexpected(), 0) << "a successful write ends silently";
            }
            // Cancel pressed as soon as the writing's progress window shows;
            // a write quicker than the press is tried again under a new name.
            for (cancelTries = 1; cancelTries <= 5; ++cancelTries) {
                cancelledFile = folder / ("cancelled" + std::to_string(cancelTries) + ".ngc");
                DialogAnswerer answerer;
                std::wstring title;
                AnswerSaveDialog(answerer, cancelledFile, title);
                bool pressed = false;
                wxTimer canceller;
                canceller.Bind(wxEVT_TIMER, [&pressed](wxTimerEvent&) {
                    if (wxGenericProgressDialog* progress = ProgressWindowTitled("Writing Toolpath");
                        progress && !pressed) {
                        pressed = true;
                        PressCancel(*progress);
                    }
                });
                canceller.Start(1);
                tl::test::Click(wxWindow::FindWindowByName("idSave", &dialog));
                canceller.Stop();
                const bool complete = fs::exists(cancelledFile) && LooksComplete(ReadText(cancelledFile));
                if (pressed && !complete) {
                    cancelMessages = answerer.seen();
                    break;
                }
            }
            tl::test::Click(wxWindow::FindWindowByName("idDone", &dialog));
        });
        EXPECT_TRUE(seen.result);
        EXPECT_GE(seen.progress, 0);
    }
    EXPECT_FALSE(Operations()[0]->IsDirty() || Operations()[1]->IsDirty()) << "every operation up to date";
    EXPECT_TRUE(simulated) << "a simulated stock was shown";
    EXPECT_EQ(simulateLabel, "Hide Simulation");
    EXPECT_EQ(saveTitle, L"Top Setup");
    ASSERT_TRUE(fs::exists(gcodeFile));

    // The file read back: the setup's moves, in the setup's frame.
    const std::shared_ptr<CJob> job = Doc()->GetJob();
    gcode::MoveRecorder sent;
    ASSERT_TRUE(job->Output(0, &sent, tl::make_progress()));
    sent.Retract();
    gcode::Program program;
    {
        std::string error;
        ASSERT_TRUE(gcode::Read(ReadText(gcodeFile), program, error, sent.GetRetractHeight())) << error;
        EXPECT_TRUE(program.ended);
    }
    const double eps = 0.005, rounding = 0.0005;
    const gcode::Comparison same = gcode::Compare(program.moves, sent.moves, eps, rounding);
    ASSERT_TRUE(same.Same()) << same.Describe();
    ASSERT_EQ(sent.operationStarts.size(), 2u);
    std::vector<size_t> starts = sent.operationStarts;
    gcode::WithoutStandstills(sent.moves, eps, &starts);
    const std::vector<gcode::Move> read = gcode::WithoutStandstills(program.moves, eps);
    ASSERT_GT(read.size(), 100u);

    // In the part's frame.
    const CTransform zero = job->GetSetup(0)->GetProgramZero().GetTransform();
    auto world = [&zero](std::vector<setup_fixture::Segment> motion) {
        for (auto& s : motion) s.a = zero.Apply(s.a), s.b = zero.Apply(s.b);
        return motion;
    };
    const simcheck::ToolRun roughing{Operations()[0]->GetTool(),
                                     world(gcode::Motion(read, starts[0], starts[1], 0.001))};
    const simcheck::ToolRun waterline{Operations()[1]->GetTool(),
                                      world(gcode::Motion(read, starts[1], read.size(), 0.001))};
    ASSERT_GT(roughing.motion.size(), 10u);
    ASSERT_GT(waterline.motion.size(), 10u);

    // No move brings a cutter into the part; roughing keeps its stock.
    const double allowed = tolerance + 2 * rounding + 1e-6;
    {
        const gouge::Report report = gouge::Checker(mesh, gouge::BodyOf(*roughing.tool, stockToLeave))
                                         .Walk(roughing.motion, tolerance);
        EXPECT_GT(report.samples, 1000);
        EXPECT_LE(report.worst, allowed) << "roughing: " << report.Describe();
    }
    {
        const gouge::Report report =
            gouge::Checker(mesh, gouge::BodyOf(*waterline.tool)).Walk(waterline.motion, tolerance);
        EXPECT_GT(report.samples, 1000);
        EXPECT_LE(report.worst, allowed) << "waterline: " << report.Describe();
        EXPECT_GT(report.worst, -0.5) << "the waterline comes near the part: " << report.Describe();
    }
    // The simulated cut never goes below the part; roughing alone leaves
    // its stock to leave.
    {
        const simcheck::Report report =
            simcheck::CutBelowPart(mesh, stock, {roughing}, stockToLeave, allowed);
        ASSERT_TRUE(report.error.empty()) << report.error;
        EXPECT_GT(report.cut, 0) << report.Describe();
        EXPECT_LE(report.worst, 0.0) << "roughing: " << report.Describe();
    }
    {
        const simcheck::Report report =
            simcheck::CutBelowPart(mesh, stock, {roughing, waterline}, 0.0, allowed);
        ASSERT_TRUE(report.error.empty()) << report.error;
        EXPECT_LE(report.worst, 0.0) << "the whole program: " << report.Describe();
    }

    // The cancelled write: no file that looks complete, under its own name or
    // any other.
    ASSERT_LE(cancelTries, 5) << "every write ended before Cancel could be pressed";
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path() == gcodeFile || entry.path().extension() == ".stl") continue;
        const std::string text = ReadText(entry.path());
        EXPECT_FALSE(LooksComplete(text)) << entry.path() << " looks complete after a cancelled write";
    }
    EXPECT_FALSE(cancelMessages.empty()) << "the user is told the write did not finish";
    Screenshot("09_end");
}

} // namespace

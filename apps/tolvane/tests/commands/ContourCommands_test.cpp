// The contour and pocket commands driven by name through the controller:
// the dialog answered, polylines picked by offering mouse clicks at window
// pixels over the part's edges in a known view, the selection dialog's
// buttons, the refusals, and toolpaths calculated through the job from
// outlines picked on a plate extruded from a drawing.
#include "commands/PolylinePicker.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "view/GLEngine.h"
#include "view/Pickable.h"

#include "app/controller_fixture.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "import/dxf_fixtures.h"
#include "ops/op2d_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonEdge.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tl::test::Click;
using tl::test::DialogAnswerer;
using tl::test::YieldUntil;

// The plate of the drawing: a 40 x 30 mm outline with a 20 x 14 mm hole.
constexpr double kOuter[4] = {0, 0, 40, 30};
// Both rectangles are given as lowest x, lowest y, highest x, highest y: 30 - 10 = 20 wide and 22
// - 8 = 14 high. The starting corners (0, 0) and (10, 8) are what EdgeAt tells the outlines apart
// by.
constexpr double kHole[4] = {10, 8, 30, 22};
// Has to match the "5" typed into the extrusion's dialog in LoadPlate, since HoleTop looks for an
// edge at this height.
constexpr double kThickness = 5.0;

// One edge polyline of the model with its id.
struct Edge
{
    // Holds the points only. The id stands beside it because an operation's outlines are matched
    // to the model's edges by id.
    CPolylinef path;
    std::string id;
};

// A window pixel, y downward.
struct Pixel
{
    double x;
    double y;
};

// The command doesn't hand its selection dialog out, so it is looked up among the toolkit's
// top-level windows. Hidden ones are passed over: wxWidgets deletes a closed window later, and
// until then it would still count as open.
SelectDialog* OpenSelectDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<SelectDialog*>(window); dialog && dialog->IsShown()) return dialog;
    return nullptr;
}

// Rows come top to bottom, since tests check their order. The pointer is tested in the loop
// condition, so a dialog without the list gives no rows instead of a crash.
std::vector<std::wstring> Rows(SelectDialog& dialog)
{
    std::vector<std::wstring> rows;
    auto* list = XRCCTRL(dialog, "idList", wxCheckListBox);
    for (unsigned i = 0; list && i < list->GetCount(); ++i) rows.push_back(list->GetString(i).ToStdWstring());
    return rows;
}

// A control that is missing or of another type gives "(none)", which equals none of the expected
// counts, so the comparison fails with a readable value.
std::wstring Label(wxDialog& dialog, const char* name)
{
    auto* label = dynamic_cast<wxStaticText*>(DialogAnswerer::Find(dialog, name));
    return label ? label->GetLabel().ToStdWstring() : L"(none)";
}

// Drives the commands against the extruded plate. LoadPlate fills `edges` and aims the camera of
// `engine`, the fixture's own; PixelOn turns an edge into a pixel of that camera and ClickOn sends
// it to the registered picker, so LoadPlate has to run before either. RunPicking wraps the whole
// way from the operation's dialog to the selection and back, and checks that the picker registered
// for it is gone afterwards.
class ContourCommandsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The typed lengths and the limit '50.000' in the messages are millimetres, so the display
        // unit is fixed before a dialog opens.
        SetDisplayMM(*CTolvane::GetPreferences(), true);
        // Taken once the controller is up, so that whatever is registered by then isn't counted
        // against a test.
        baseline = Pickable::GetRegisteredCount();
    }

    void TearDown() override
    {
        // Whatever a failed case left open goes before the controller.
        if (SelectDialog* dialog = OpenSelectDialog()) Click(*dialog, wxID_CANCEL);
        // Cancelling the selection brings the operation's dialog back, and that one needs a Cancel
        // of its own or it would wait for a user.
        DialogAnswerer closing;
        closing.Answer(wxID_CANCEL);
        YieldUntil([] { return OpenSelectDialog() == nullptr; });
        Flush();
        // Compared only after Flush, once the windows waiting to be deleted have had their turn.
        EXPECT_EQ(Pickable::GetRegisteredCount(), baseline) << "no picker is left behind";
        ControllerTest::TearDown();
    }

    // Deletes the windows the toolkit was asked to destroy.
    static void Flush()
    {
        // wxWidgets deletes destroyed top-level windows in idle time. Events handled in one round
        // can ask for further deletions, so a single pass might not reach them all.
        for (int i = 0; i < 3; ++i) {
            wxYield();
            wxTheApp->ProcessIdle();
        }
    }

    CTolvaneDoc* Doc() { return Controller().GetDoc(); }

    // The plate extruded from a drawing written here, in millimetres.
    void LoadPlate()
    {
        // WhilePickingNoOtherCommandChangesTheJob builds this same path to try opening the file,
        // so the two have to agree.
        const fs::path path = UserDataPath().parent_path() / "drawings" / "plate.dxf";
        fs::create_directories(path.parent_path());
        // The stream is a temporary: the file is written out and closed at the end of this
        // statement, before the command opens it.
        std::ofstream(path, std::ios::binary)
            << dxftest::File(dxftest::Join({dxftest::Rectangle(kOuter[0], kOuter[1], kOuter[2], kOuter[3]),
                                            dxftest::Rectangle(kHole[0], kHole[1], kHole[2], kHole[3])}),
                             {{9, "$INSUNITS"}, {70, "4"}});
        json_value args;
        args["filename"].set_string(path.string());
        DialogAnswerer answerer;
        answerer.Type("5", wxID_OK);
        ASSERT_TRUE(Controller().RunCommand("Extrude2D", args));
        ASSERT_TRUE(answerer.done());
        // Anything the extrusion queued is dropped, so a test that counts queued commands later
        // finds only its own.
        Controller().ClearQueue();

        const auto model = std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
        ASSERT_TRUE(model);
        // A second LoadPlate within a test has to replace the list, because a drawing opened again
        // has edges with other ids. References from EdgeAt end here as well.
        edges.clear();
        for (int i = 0; i < model->GetObjectCount(); ++i)
            for (const PolygonEdge& edge : *model->GetObject(i)->GetEdgeList())
                edges.push_back({edge, edge.id});
        ASSERT_EQ(edges.size(), 4u) << "both outlines at the bottom and at the top";

        // The slanted view matters. Seen straight from above, the bottom and top outlines would
        // lie on or close to each other and PixelOn would find no pixel that belongs to one alone.
        const tl::Bounds box = Doc()->GetJob()->GetStock()->GetBounds();
        engine.GetCamera().Resize(800, 600);
        engine.GetCamera().SetIsoView();
        engine.GetCamera().FitBox(box.GetMin(), box.GetMax());
        engine.GetCamera().Setup();
    }

    // The edge at height `z` whose box starts at (x0, y0).
    const Edge& EdgeAt(double x0, double y0, double z) const
    {
        // Compares the lowest x, the lowest y and the highest z of each edge, to within a
        // thousandth of a millimetre. The hole's top, for example, is the edge with 10, 8 and 5.
        // When nothing matches, the failure is recorded and the first edge returned, so the caller
        // still holds a valid reference.
        for (const Edge& edge : edges) {
            float minX = 1e9f, minY = 1e9f, maxZ = -1e9f;
            for (int i = 0; i < edge.path.Size(); ++i) {
                const Pointf p = edge.path.GetPoint(i);
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxZ = std::max(maxZ, p.z);
            }
            if (std::abs(minX - x0) < 1e-3 && std::abs(minY - y0) < 1e-3 && std::abs(maxZ - z) < 1e-3)
                return edge;
        }
        ADD_FAILURE() << "no edge at " << x0 << ", " << y0 << ", " << z;
        return edges.front();
    }
    const Edge& OuterBottom() const { return EdgeAt(kOuter[0], kOuter[1], 0); }
    const Edge& HoleBottom() const { return EdgeAt(kHole[0], kHole[1], 0); }
    const Edge& HoleTop() const { return EdgeAt(kHole[0], kHole[1], kThickness); }
    // The row the selection list shows for `edge`, unflipped.
    std::wstring RowOf(const Edge& edge) const
    {
        // The number is the edge's place in `edges`, which LoadPlate fills object by object in the
        // model's order; the dialog has to number its rows the same way. The space at the end
        // belongs to the row, where a flipped one has " (FLIPPED)".
        for (std::size_t i = 0; i < edges.size(); ++i)
            if (edges[i].id == edge.id) return L"Polyline " + std::to_wstring(i) + L" ";
        return L"?";
    }

    // The first point is added again at the end so that the side leading back to the start is
    // there too, both to be clicked and to be measured against. The y values stay as the engine
    // gives them; PixelOn turns them round.
    CPolyline Projected(const CPolylinef& path)
    {
        CPolyline out;
        for (int i = 0; i < path.Size(); ++i) out.push_back(Point(engine.Project(path.GetPoint(i))));
        if (path.Size() > 0) out.push_back(Point(engine.Project(path.GetPoint(0))));
        return out;
    }

    // The pixel on `target` farthest from every other edge on screen; it
    // must be clear of them by more than the pick radius.
    Pixel PixelOn(const Edge& target)
    {
        int width = 0, height = 0;
        engine.GetViewportSize(width, height);
        std::vector<CPolyline> others;
        for (const Edge& edge : edges)
            if (edge.id != target.id) others.push_back(Projected(edge.path));
        const CPolyline mine = Projected(target.path);
        Point best;
        double bestClearance = -1;
        // Tries 19 points on each side, from 5 to 95 percent of its length, so the corners
        // themselves are not candidates.
        for (int i = 0; i + 1 < mine.Size(); ++i)
            for (int k = 1; k < 20; ++k) {
                const Point p = mine.GetPoint(i) + (mine.GetPoint(i + 1) - mine.GetPoint(i)) * (k / 20.0);
                // The distance to the nearest of the other outlines. The point where this smallest
                // distance is largest wins.
                double clearance = 1e9;
                for (const CPolyline& other : others) clearance = std::min(clearance, other.DistanceXY(p));
                if (clearance > bestClearance) {
                    bestClearance = clearance;
                    best = p;
                }
            }
        EXPECT_GT(bestClearance, 30.0) << "the edge is apart from the others on screen";
        // Projected y counts from the bottom and window pixels from the top: in a view 600 high,
        // 450 becomes 150.
        return {best.x, height - best.y};
    }

    // True when a picker took the click. The pixel is worked out anew each time from the current
    // camera, so a test never holds a stale position.
    bool ClickOn(const Edge& edge)
    {
        const Pixel p = PixelOn(edge);
        return Pickable::DispatchClick(&engine, p.x, p.y);
    }

    // Runs `command` (with `id` when not empty): inside its dialog `first`
    // runs (by default it leaves with Select Polylines); inside the picking
    // `pick` runs on the selection dialog, which `button` then closes; the
    // operation dialog comes back and `after` runs inside it. All of it
    // happens within the run, which leaves nothing of the picking behind.
    // Returns what the dialog showed when it came back.
    DialogAnswerer::Seen RunPicking(const std::string& command, std::function<void(SelectDialog&)> pick,
                                    int button, DialogAnswerer::Fill after, const std::string& id = {},
                                    DialogAnswerer::Fill first = {})
    {
        // Without a UUID the command starts a new operation; with one it edits the operation of
        // that id.
        json_value args;
        if (!id.empty()) args["UUID"].set_string(id);
        DialogAnswerer answerer;
        if (!first) first = [](wxDialog& dialog) { Click(dialog, XRCID("idSelectPolylines")); };
        // The two entries are used up in order: `first` on the dialog as it opens, `after` when it
        // comes back. The selection dialog in between is not the answerer's; the timer below works
        // it.
        answerer.Within(std::move(first));
        answerer.Within(std::move(after));
        bool picked = false;
        int shownTicks = 0;
        // RunCommand returns only when the whole round trip is over, so the selection can be
        // reached only from an event inside that run. The timer asks every 10 ms whether the
        // window is there.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            SelectDialog* select = OpenSelectDialog();
            // A window hidden before the server mapped it comes back when
            // the map arrives: act once it has been up a while.
            if (picked || !select || ++shownTicks < 5) return;
            // Set before `pick` runs: commands and clicks in there may handle events and let the
            // timer fire again, and that call has to return at once.
            picked = true;
            EXPECT_EQ(Pickable::GetRegisteredCount(), baseline + 1) << "the picker takes the view's mouse";
            if (pick) pick(*select);
            // Reached even when an ASSERT cut `pick` short, since that leaves only the inner
            // lambda. Without this click the run would not end.
            Click(*select, button);
        });
        timer.Start(10);
        EXPECT_TRUE(Controller().RunCommand(command, args));
        timer.Stop();
        EXPECT_TRUE(picked);
        EXPECT_TRUE(answerer.done()) << "the dialog came back";
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(Pickable::GetRegisteredCount(), baseline) << "the picker ended with the run";
        EXPECT_EQ(OpenSelectDialog(), nullptr) << "the selection ended with the run";
        // Entry 0 is the dialog that was left for the picking and entry 1 the one that came back.
        // With fewer, an empty result makes the caller's title check fail instead of reading past
        // the end.
        return answerer.seen().size() < 2 ? DialogAnswerer::Seen{} : answerer.seen()[1];
    }

    // Looks at the first setup only and gives an empty list when there is none. The returned
    // pointers share ownership, so an operation stays usable even after the job lets go of it.
    std::vector<std::shared_ptr<CMachineOp>> Operations()
    {
        const auto setup = Doc()->GetJob()->GetSetup(0);
        std::vector<std::shared_ptr<CMachineOp>> ops;
        for (unsigned i = 0; setup && i < setup->GetMachineOpCount(); ++i)
            ops.push_back(setup->GetMachineOp(i));
        return ops;
    }

    std::vector<Edge> edges;
    CGLEngine engine;
    std::size_t baseline = 0;
};

// Every move of `op` in part coordinates, walked in steps of at most `step`.
std::vector<Point> WalkMoves(CMachineOp& op, const Point& zero, double step)
{
    // Walks the feed moves, each pass starting at its plunge depth. A move is cut into ceil(length
    // / step) pieces: 0.05 mm at a step of 0.02 gives 3 pieces and 4 points. The minimum of 1
    // keeps a move without length from dividing by zero. The written coordinates are relative to
    // the program zero, so `zero` is added to get back to the part's.
    const op2d_test::PassOutput out = op2d_test::Written(op);
    EXPECT_EQ(out.stray, 0);
    std::vector<Point> points;
    for (const op2d_test::Pass& pass : out.passes) {
        Point from(pass.start.x, pass.start.y, pass.plungeZ);
        for (const Point& to : pass.feeds) {
            const int n = std::max(1, static_cast<int>(std::ceil((to - from).Length() / step)));
            for (int k = 0; k <= n; ++k) points.push_back(from + (to - from) * (double(k) / n) + zero);
            from = to;
        }
    }
    return points;
}

TEST_F(ContourCommandsTest, TheFormFollowsTheOperationAndItsClass)
{
    LoadPlate();
    struct Case
    {
        const char* name;
        const char* command;
        const wchar_t* title;
        bool stepoverShown;
    };
    const Case cases[] = {
        {"pocket", "toolpath_pocket", L"Pocket Toolpath", true},
        {"contour", "toolpath_contour", L"Contour Toolpath", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answerer;
        // Starts as the opposite of what is expected, so a callback that never ran can't pass the
        // check below.
        bool stepoverShown = !c.stepoverShown;
        std::wstring count;
        answerer.Within([&](wxDialog& dialog) {
            stepoverShown = DialogAnswerer::Find(dialog, "idStepover")->IsShown();
            count = Label(dialog, "idPolylineLabel");
            tl::test::SaveDialogScreenshot(dialog, std::string("ContourDialog-") + c.name);
            Click(dialog, wxID_CANCEL);
        });
        EXPECT_TRUE(Controller().RunCommand(c.command));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, c.title);
        EXPECT_EQ(stepoverShown, c.stepoverShown);
        EXPECT_EQ(count, L"0 Polylines Selected");
        EXPECT_TRUE(Operations().empty()) << "Cancel drops a new operation";
    }
}

TEST_F(ContourCommandsTest, OkWithoutPolylinesIsRefusedAndTheDialogStays)
{
    LoadPlate();
    DialogAnswerer answerer;
    bool stillOpen = false;
    answerer.Within([&](wxDialog& dialog) {
        Click(dialog, wxID_OK);
        // wxWidgets ends the modal state when a dialog is closed, so this tells whether OK was
        // refused.
        stillOpen = dialog.IsModal();
        Click(dialog, wxID_CANCEL);
    });
    // This second entry is for the message box that the OK click brings up while the operation's
    // dialog is still open. It has to be queued beforehand, because that click doesn't return
    // until the box is answered.
    answerer.Answer(wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("toolpath_pocket"));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[1].message, L"No polylines selected");
    EXPECT_TRUE(Operations().empty());
}

TEST_F(ContourCommandsTest, RefusalsEndTheRunWithTheirMessages)
{
    struct Case
    {
        const char* name;
        bool part;
        const char* command;
        // Called after the part is loaded, so it can add an operation to the job and give back
        // that one's id. Null means the command runs without a UUID.
        std::function<std::string(CJob&)> id;
        const char* error;
    };
    const Case cases[] = {
        {"no polygon model", false, "toolpath_contour", nullptr,
         "Contour toolpaths require a polygon geometry."},
        {"an id of nothing", true, "toolpath_pocket", [](CJob&) { return std::string("no-such-op"); },
         "Invalid machine operation."},
        {"a roughing operation", true, "toolpath_contour",
         [](CJob& job) {
             auto rough = std::make_shared<tlOpRough>();
             job.AddMachineOp(rough);
             return rough->GetUuid();
         },
         "Machine operation is not a 2D op."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.part)
            LoadPlate();
        else
            Doc()->SetGeometry(nullptr);
        json_value args;
        if (c.id) args["UUID"].set_string(c.id(*Doc()->GetJob()));
        // Has no answers queued; it is there to notice a dialog that should not come up.
        DialogAnswerer answerer;
        ExpectRefused(c.command, c.error, args);
        EXPECT_TRUE(answerer.seen().empty()) << "no dialog";
    }
}

TEST_F(ContourCommandsTest, PickedPolylinesComeBackCountedAndOkAddsTheOperation)
{
    LoadPlate();
    std::wstring count;
    // Emptied after LoadPlate, so a "toolpath list" entry found further down stems from this run
    // and not from loading the part.
    shell.calls.clear();
    const auto pick = [&](SelectDialog& select) {
        EXPECT_TRUE(Operations().empty()) << "nothing is added before OK";
        // A click on empty space is the view's; one on an edge is the
        // picker's.
        EXPECT_FALSE(Pickable::DispatchClick(&engine, 2, 2));
        const Pixel hole = PixelOn(HoleBottom());
        EXPECT_TRUE(Pickable::DispatchHover(&engine, hole.x, hole.y));
        EXPECT_TRUE(ClickOn(HoleBottom()));
        EXPECT_TRUE(ClickOn(OuterBottom()));
        EXPECT_EQ(Rows(select).size(), 2u);
        EXPECT_TRUE(ClickOn(OuterBottom())) << "a second click takes it out again";
        // The outer outline went in and out again, which leaves the hole. An ASSERT, because the
        // next check reads row 0.
        ASSERT_EQ(Rows(select).size(), 1u);
        EXPECT_TRUE(Rows(select)[0].starts_with(L"Polyline ") && Rows(select)[0].ends_with(L" "));
        tl::test::SaveDialogScreenshot(select, "SelectContours");
    };
    const DialogAnswerer::Seen seen = RunPicking("toolpath_pocket", pick, wxID_OK, [&](wxDialog& dialog) {
        count = Label(dialog, "idPolylineLabel");
        Click(dialog, wxID_OK);
    });
    EXPECT_EQ(seen.title, L"Pocket Toolpath");
    EXPECT_EQ(count, L"1 Polylines Selected");
    const auto ops = Operations();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "toolpath list"), shell.calls.end())
        << "the new operation is in the side panel's list at once";
    auto* pocket = dynamic_cast<tlOpPocket*>(ops[0].get());
    ASSERT_NE(pocket, nullptr);
    EXPECT_GT(pocket->GetTool()->GetDiameterMM(), 0)
        << "without stored settings, the default tool, not a blank one";
    ASSERT_EQ(pocket->GetContours()->size(), 1u);
    EXPECT_EQ(pocket->GetContours()->front().m_uuid, HoleBottom().id);
}

// A new operation starts from the settings the last one stored, its outlines
// among them: only those the part in the window has are offered and cut.
TEST_F(ContourCommandsTest, ANewOperationKeepsOnlyStoredOutlinesOfThePartShown)
{
    LoadPlate();
    RunPicking(
        "toolpath_pocket", [&](SelectDialog&) { ASSERT_TRUE(ClickOn(HoleBottom())); }, wxID_OK,
        [](wxDialog& dialog) { Click(dialog, wxID_OK); });
    ASSERT_EQ(Operations().size(), 1u);
    // Only the operation goes. The settings stored when OK was clicked remain, and the next new
    // pocket starts from them.
    Doc()->GetJob()->ClearMachineOps();

    // What a new pocket's dialog shows, and its outlines after OK.
    const auto newPocket = [&](std::wstring& count) {
        DialogAnswerer answerer;
        answerer.Within([&](wxDialog& dialog) {
            count = Label(dialog, "idPolylineLabel");
            Click(dialog, wxID_OK);
            // Without outlines OK is refused: the box is closed by the second answer, the dialog
            // stays modal and Cancel has to end it. With outlines the first click closes it, and
            // the second answer goes unused.
            if (dialog.IsModal()) Click(dialog, wxID_CANCEL);
        });
        answerer.Answer(wxID_OK);
        EXPECT_TRUE(Controller().RunCommand("toolpath_pocket"));
        const auto ops = Operations();
        std::vector<std::string> outlines;
        for (const auto& op : ops)
            for (const ContourRef& contour : *AsMachineOp2D(op.get())->GetContours())
                outlines.push_back(contour.m_uuid);
        // Cleared only after the ids were copied out, so each call starts with an empty job and
        // returns the outlines of its own pocket.
        Doc()->GetJob()->ClearMachineOps();
        return outlines;
    };

    std::wstring count;
    EXPECT_EQ(newPocket(count), std::vector<std::string>{HoleBottom().id}) << "the part it was picked on";
    EXPECT_EQ(count, L"1 Polylines Selected");

    // The same edge moved since (a part changed under its ids).
    const auto model = std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
    // Points into the model's own edge list, so moving it changes the part itself and not the path
    // kept in `edges`.
    PolygonEdge* moved = nullptr;
    for (int i = 0; i < model->GetObjectCount(); ++i)
        for (PolygonEdge& edge : *model->GetObject(i)->GetEdgeList())
            if (edge.id == HoleBottom().id) moved = &edge;
    ASSERT_NE(moved, nullptr);
    // The id stays the same and only the place changes, by half a millimetre. A match by id alone
    // would still offer the outline.
    moved->Translate(0.5, 0.0);
    EXPECT_TRUE(newPocket(count).empty()) << "an outline no longer where it was";
    EXPECT_EQ(count, L"0 Polylines Selected");
    moved->Translate(-0.5, 0.0);
    newPocket(count);
    EXPECT_EQ(count, L"1 Polylines Selected") << "back in place";

    // Another part: the same drawing opened again has edges of its own.
    Doc()->GetJob()->ClearModified();
    // Job and document each carry a modified flag. If loading over changes led to a question,
    // LoadPlate would have no answer for it: it queues one only for the thickness.
    Doc()->ClearModified();
    LoadPlate();
    EXPECT_TRUE(newPocket(count).empty()) << "no outline of another part";
    EXPECT_EQ(count, L"0 Polylines Selected");
}

TEST_F(ContourCommandsTest, TheNewestPickComesFirstAndPreselectedOnesFollowInModelOrder)
{
    LoadPlate();
    const auto ok = [](wxDialog& dialog) { Click(dialog, wxID_OK); };
    RunPicking(
        "toolpath_pocket",
        [&](SelectDialog& select) {
            ASSERT_TRUE(ClickOn(HoleBottom()));
            ASSERT_TRUE(ClickOn(OuterBottom()));
            ASSERT_TRUE(ClickOn(HoleTop()));
            EXPECT_EQ(Rows(select), (std::vector<std::wstring>{RowOf(HoleTop()), RowOf(OuterBottom()),
                                                               RowOf(HoleBottom())}));

            // Delete without a selected row does nothing; deleting the last
            // row selects the new last one.
            auto* list = XRCCTRL(select, "idList", wxCheckListBox);
            // Nothing is selected after picking, which is the state the first Delete needs to be
            // without effect.
            ASSERT_EQ(list->GetSelection(), wxNOT_FOUND);
            Click(select, XRCID("idDelete"));
            EXPECT_EQ(Rows(select).size(), 3u);
            // The last of the three rows is the hole's bottom, the outline picked first.
            list->SetSelection(2);
            Click(select, XRCID("idDelete"));
            EXPECT_EQ(Rows(select), (std::vector<std::wstring>{RowOf(HoleTop()), RowOf(OuterBottom())}));
            EXPECT_EQ(list->GetSelection(), 1);
        },
        wxID_OK, ok);

    const auto ops = Operations();
    ASSERT_EQ(ops.size(), 1u);
    // Reads the same operation object on each call, so after the second run it shows that the edit
    // went into this operation.
    auto ids = [&] {
        std::vector<std::string> out;
        for (const ContourRef& c : *AsMachineOp2D(ops[0].get())->GetContours()) out.push_back(c.m_uuid);
        return out;
    };
    // The operation keeps its outlines in the order of the rows.
    EXPECT_EQ(ids(), (std::vector<std::string>{HoleTop().id, OuterBottom().id}));

    // Reopened, the stored outlines are preselected in model order and a new
    // pick goes before them.
    RunPicking(
        "toolpath_pocket",
        [&](SelectDialog& select) {
            // The stored order was the hole's top before the outer bottom. The rows come the other
            // way round, so the model's order decides here and not the stored one.
            EXPECT_EQ(Rows(select), (std::vector<std::wstring>{RowOf(OuterBottom()), RowOf(HoleTop())}));
            ASSERT_TRUE(ClickOn(HoleBottom()));
            EXPECT_EQ(Rows(select), (std::vector<std::wstring>{RowOf(HoleBottom()), RowOf(OuterBottom()),
                                                               RowOf(HoleTop())}));
        },
        wxID_OK, ok, ops[0]->GetUuid());
    EXPECT_EQ(ids(), (std::vector<std::string>{HoleBottom().id, OuterBottom().id, HoleTop().id}));
    EXPECT_EQ(Operations().size(), 1u) << "an edited operation is not added again";
}

TEST_F(ContourCommandsTest, CancelInTheSelectionHandsItBackTooAndTheTypedValuesStay)
{
    LoadPlate();
    std::wstring rpm, count;
    // The typed rpm is taken without a check when leaving to pick: the
    // dialog that comes back is the operation's, no message.
    const DialogAnswerer::Seen seen = RunPicking(
        "toolpath_contour", [&](SelectDialog&) { EXPECT_TRUE(ClickOn(HoleBottom())); }, wxID_CANCEL,
        [&](wxDialog& dialog) {
            rpm = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "idRPM"))->GetValue().ToStdWstring();
            count = Label(dialog, "idPolylineLabel");
            Click(dialog, wxID_CANCEL);
        },
        {},
        [](wxDialog& dialog) {
            // Typed before leaving for the selection, so reading it back later shows that the text
            // outlived the first closing of the dialog.
            DialogAnswerer::SetText(dialog, "idRPM", "50");
            Click(dialog, XRCID("idSelectPolylines"));
        });
    EXPECT_EQ(seen.title, L"Contour Toolpath");
    EXPECT_EQ(rpm, L"50");
    // Cancel in the selection ends the picking but doesn't take back what was picked.
    EXPECT_EQ(count, L"1 Polylines Selected");
    // The new operation is dropped even though it had an outline by then, because the returned
    // dialog was left with Cancel.
    EXPECT_TRUE(Operations().empty());
}

TEST_F(ContourCommandsTest, CancellingAnEditLeavesTheOperationAsItWas)
{
    LoadPlate();
    auto pocket = std::make_shared<tlOpPocket>();
    // Put together by hand instead of picked. Both parts are needed: a stored outline is kept only
    // when the model has an edge of that id in the same place.
    ContourRef ref(HoleBottom().path);
    ref.m_uuid = HoleBottom().id;
    pocket->AddContour(ref);
    Doc()->GetJob()->AddMachineOp(pocket);
    pocket->SetTolerance(Dimension::Millimetres(0.2));
    std::string before;
    // Taken as text before and after the dialog, so one comparison covers every value the
    // operation writes out and not just the rpm that was typed.
    pocket->ToJson().write_compact(before);

    // Edited through the contour entry, a pocket keeps the pocket form.
    json_value args;
    args["UUID"].set_string(pocket->GetUuid());
    DialogAnswerer answerer;
    answerer.Within([](wxDialog& dialog) {
        DialogAnswerer::SetText(dialog, "idRPM", "20000");
        Click(dialog, wxID_CANCEL);
    });
    EXPECT_TRUE(Controller().RunCommand("toolpath_contour", args));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Pocket Toolpath");
    std::string after;
    pocket->ToJson().write_compact(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Operations().size(), 1u);
}

// OK names the field and what is wrong with its text, keeps the dialog open
// with that text and the operation as it was, and takes a good value typed
// over it.
TEST_F(ContourCommandsTest, OkRefusesATypedValueNamingItsFaultAndTakesAGoodOne)
{
    LoadPlate();
    struct Case
    {
        const char* name;
        const char* field;
        const char* bad;
        const wchar_t* message;
        const char* good;
        std::function<double(const tlOpPocket&)> read;
        double expected;
    };
    const auto rpm = [](const tlOpPocket& op) { return double(op.GetRPM()); };
    const auto stepdown = [](const tlOpPocket& op) { return op.GetStepdown().GetMM(); };
    // The upper limit itself is allowed: a step down of 51 is refused and 50 is taken. Blanks
    // around a number do no harm, as " 18000 " shows.
    const Case cases[] = {
        {"RPM with decimals", "idRPM", "12000.5", L"RPM must be a whole number", " 18000 ", rpm, 18000},
        {"RPM letters", "idRPM", "fast", L"RPM must be a number", "17000", rpm, 17000},
        {"step down emptied", "idDepthPerPass", "", L"Step Down must be a number", "2", stepdown, 2},
        {"step down 0", "idDepthPerPass", "0", L"Step Down must be greater than zero", "1.5", stepdown, 1.5},
        {"step down above the limit", "idDepthPerPass", "51",
         L"Step Down must be greater than zero and at most '50.000'", "50", stepdown, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh pocket, so a value accepted in one can't help the next.
        Doc()->GetJob()->ClearMachineOps();
        auto pocket = std::make_shared<tlOpPocket>();
        ContourRef ref(HoleBottom().path);
        ref.m_uuid = HoleBottom().id;
        pocket->AddContour(ref);
        Doc()->GetJob()->AddMachineOp(pocket);
        std::string before;
        pocket->ToJson().write_compact(before);
        json_value args;
        args["UUID"].set_string(pocket->GetUuid());
        bool stillOpen = false;
        wxString kept;
        std::string during;
        tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
        // These refusals are read from the recording platform and not from the answerer, which is
        // why only one answer is queued. Emptied for each case, so the comparison with a single
        // message also catches a second one.
        platform.errors.clear();
        DialogAnswerer answerer;
        bool goodTaken = false;
        // The dialog ends with OK or Cancel whatever happens: any other end
        // would start the picking of outlines, which waits for the mouse.
        answerer.Within([&](wxDialog& dialog) {
            DialogAnswerer::SetText(dialog, c.field, c.bad);
            Click(dialog, wxID_OK);
            stillOpen = dialog.IsModal();
            // If the bad value was taken, the dialog is already closing and must not be worked any
            // further; the ASSERT after the run reports it.
            if (!stillOpen) return;
            kept = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, c.field))->GetValue();
            // Taken between the refusal and the good value, the only moment that shows a refused
            // OK left nothing in the operation.
            pocket->ToJson().write_compact(during);
            DialogAnswerer::SetText(dialog, c.field, c.good);
            Click(dialog, wxID_OK);
            goodTaken = !dialog.IsModal();
            if (!goodTaken) Click(dialog, wxID_CANCEL);
        });
        EXPECT_TRUE(Controller().RunCommand("toolpath_pocket", args));
        EXPECT_TRUE(answerer.done());
        ASSERT_TRUE(stillOpen) << "the dialog stays open";
        EXPECT_TRUE(goodTaken) << "a good value goes through";
        EXPECT_EQ(kept, c.bad) << "with the user's text";
        EXPECT_EQ(during, before) << "the operation is untouched";
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message}) << "one refusal";
        EXPECT_NEAR(c.read(*pocket), c.expected, 1e-9);
    }
}

TEST_F(ContourCommandsTest, WhilePickingNoOtherCommandChangesTheJob)
{
    LoadPlate();
    // Gives DeleteToolpath something real to delete, so a deletion that got through would show in
    // the number of operations.
    auto rough = std::make_shared<tlOpRough>();
    Doc()->GetJob()->AddMachineOp(rough);
    const auto geometry = Doc()->GetGeometry();
    const auto job = Doc()->GetJob();
    json_value open;
    open["filename"].set_string((UserDataPath().parent_path() / "drawings" / "plate.dxf").string());
    json_value remove;
    remove["UUID"].set_string(rough->GetUuid());
    RunPicking(
        "toolpath_pocket",
        [&](SelectDialog&) {
            EXPECT_TRUE(ClickOn(HoleBottom()));
            // The picking belongs to the run: opening, deleting, calculating
            // or a second contour wait until OK or Cancel.
            EXPECT_FALSE(Controller().RunCommand("Open", open));
            EXPECT_FALSE(Controller().RunCommand("DeleteToolpath", remove));
            EXPECT_FALSE(Controller().RunCommand("InspectToolpath"));
            EXPECT_FALSE(Controller().RunCommand("toolpath_contour"));
            // A refused command is gone, while a queued one has to remain: running the queue now
            // leaves it there, and the count stays 1.
            Controller().QueueCommand("DeleteToolpath", remove);
            Controller().RunQueuedCommands();
            EXPECT_EQ(Controller().GetQueuedCount(), 1u) << "a queued command waits too";
        },
        wxID_OK, [](wxDialog& dialog) { Click(dialog, wxID_OK); });
    EXPECT_EQ(Doc()->GetGeometry(), geometry);
    EXPECT_EQ(Doc()->GetJob(), job);
    const auto ops = Operations();
    // The roughing operation is still first and the pocket comes after it, which is why ops[1] is
    // read next.
    ASSERT_EQ(ops.size(), 2u) << "the pocket joined the job it was picked on";
    EXPECT_EQ(AsMachineOp2D(ops[1].get())->GetContours()->size(), 1u);
    // The deletion is still waiting now that the picking is over. It is dropped here so that it
    // can't run later.
    Controller().ClearQueue();
}

TEST_F(ContourCommandsTest, PickedOutlinesGiveAPocketInsideAndAContourOutsideTheirOffsets)
{
    LoadPlate();
    const auto ok = [](wxDialog& dialog) { Click(dialog, wxID_OK); };
    // A pocket inside the hole.
    RunPicking(
        "toolpath_pocket", [&](SelectDialog&) { ASSERT_TRUE(ClickOn(HoleBottom())); }, wxID_OK, ok);
    // A contour around the outline: its row flipped to the outside.
    RunPicking(
        "toolpath_contour",
        [&](SelectDialog& select) {
            ASSERT_TRUE(ClickOn(OuterBottom()));
            auto* list = XRCCTRL(select, "idList", wxCheckListBox);
            // Flip works on the selected row, so the row is selected first. The tick checked below
            // goes with the flipped state.
            list->SetSelection(0);
            Click(select, XRCID("idFlip"));
            ASSERT_EQ(Rows(select).size(), 1u);
            EXPECT_TRUE(Rows(select)[0].ends_with(L" (FLIPPED)"));
            EXPECT_TRUE(list->IsChecked(0));
        },
        wxID_OK, ok);

    const auto ops = Operations();
    ASSERT_EQ(ops.size(), 2u);
    std::wstring error;
    ASSERT_TRUE(Doc()->GetJob()->Calculate(Doc()->GetGeometry(), tl::make_progress(), error)) << error;
    const auto setup = Doc()->GetJob()->GetSetup(0);
    // WalkMoves only shifts the points by the program zero. With a rotation its results would be
    // wrong, so the test stops here.
    ASSERT_FALSE(setup->GetProgramZero().HasRotation());
    const Point zero = setup->GetProgramZero().GetOrigin();
    // In millimetres, and used twice: as the longest step between the points looked at and as the
    // deviation allowed.
    const double tol = 0.02;

    // The tool's centre has to stay its radius away from the hole's sides. With a radius of 3, for
    // example, x may run from 13 to 27 and y from 11 to 19, each widened by the tolerance.
    const double r = ops[0]->GetTool()->GetDiameterMM() / 2;
    const std::vector<Point> pocket = WalkMoves(*ops[0], zero, tol);
    ASSERT_FALSE(pocket.empty());
    double lowest = 1e9;
    for (const Point& p : pocket) {
        lowest = std::min(lowest, p.z);
        const bool inside = p.x >= kHole[0] + r - tol && p.x <= kHole[2] - r + tol &&
                            p.y >= kHole[1] + r - tol && p.y <= kHole[3] - r + tol;
        if (!inside) {
            ADD_FAILURE() << "pocket move at " << p.x << ", " << p.y << " leaves the hole less its radius";
            // One stray point is enough; the rest of its path would repeat the same failure many
            // times over. `lowest` then covers only the points up to here.
            break;
        }
    }
    EXPECT_NEAR(lowest, 0.0, tol) << "the pocket reaches the outline's floor";

    // The second operation is the contour, which has a tool of its own, so the radius is read
    // again.
    const double rc = ops[1]->GetTool()->GetDiameterMM() / 2;
    const std::vector<Point> contour = WalkMoves(*ops[1], zero, tol);
    ASSERT_FALSE(contour.empty());
    // The first corner is repeated at the end, so the distance is measured to all four sides.
    CPolyline outline;
    for (const auto& [x, y] :
         {std::pair{kOuter[0], kOuter[1]}, std::pair{kOuter[2], kOuter[1]}, std::pair{kOuter[2], kOuter[3]},
          std::pair{kOuter[0], kOuter[3]}, std::pair{kOuter[0], kOuter[1]}})
        outline.AddPoint(x, y, 0);
    lowest = 1e9;
    for (const Point& p : contour) {
        lowest = std::min(lowest, p.z);
        // Needed beside the distance, which is the same on both sides of the outline: a path
        // running one radius inside would pass on distance alone.
        const bool outside = p.x < kOuter[0] || p.x > kOuter[2] || p.y < kOuter[1] || p.y > kOuter[3];
        const double d = outline.DistanceXY(p);
        // At a corner the distance is taken to the corner point, so a path that rounds it at the
        // tool's radius passes. One that turned squarely would be about 1.41 times the radius away
        // and fail.
        if (!outside || std::abs(d - rc) > 2 * tol) {
            ADD_FAILURE() << "contour move at " << p.x << ", " << p.y << " is " << d << " from the outline";
            break;
        }
    }
    EXPECT_NEAR(lowest, 0.0, tol) << "the contour goes down to the outline";
}

} // namespace

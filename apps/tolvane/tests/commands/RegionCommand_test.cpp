// The machining region command in the real program's window: shapes drawn
// with mouse records at the pixels where the camera puts chosen points of
// the stock's top face, picking checked against the camera's projection
// worked by hand, the region list's deletions with undo and redo, and the
// ways out (Cancel, the prompt's close box, Escape, Done).
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDDefineBoundary.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgButtonDialog.h"
#include "dialogs/dlgSelectRegionType.h"
#include "view/GLEngine.h"
#include "view/gl_fixture.h"

#include "commands/command_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using command_fixtures::ExpectPointNear;

// The single instance that RunCommand("DefineBoundary") drives, so a step run from the timer can
// look at the command while it is still under way.
CCMDDefineBoundary& Command()
{
    return *CCMDDefineBoundary::Instance();
}

CGLEngine* Engine()
{
    return CMainFrame::Get()->GetGLEngine();
}

CTolvaneDoc* Doc()
{
    return GetController()->GetDoc();
}

// Dereferences the document and its job unchecked, which is why each test first pumps events until
// the part is loaded.
CJob& Job()
{
    return *Doc()->GetJob();
}

/// The stock's top face.
tl::Bounds StockBox()
{
    return Job().GetStock()->GetBounds();
}

/// The point at fractions (fx, fy) across the stock's top face.
Point OnTop(double fx, double fy)
{
    // The fractions are not clamped: 1.2 gives a point a fifth of the stock's size beyond its far
    // edge, which the keep-out polygon uses.
    const tl::Bounds box = StockBox();
    const Point size = box.GetSize();
    return Point(box.GetMin().x + fx * size.x, box.GetMin().y + fy * size.y, box.GetMax().z);
}

/// The command is waiting for view input.
bool Picking()
{
    // All three matter to the steps: Send needs the callback, the Cancel step searches inside the
    // prompt, and comparing the callback with the command rules out input meant for something
    // else.
    return Command().IsActive() && Command().GetPrompt() && Engine()->GetUICallback() == &Command();
}

/// One mouse event, at the whole pixel nearest to where the camera shows
/// `world` (window pixels, y downward).
struct Mouse
{
    enum Kind
    {
        kMove,
        kLeft,
        kRight,
        kDouble
    };
    Kind kind;
    Point world;
};

// Turns a world point into the record the view would deliver. The camera is read at the moment of
// the call, so the command must already have set its view.
UIMouseInfo RecordAt(const Point& world, Mouse::Kind kind)
{
    int w = 0;
    int h = 0;
    Engine()->GetViewportSize(w, h);
    const Pointf window = Engine()->Project(Pointf(world));
    UIMouseInfo record;
    record.x = std::round(window.x);
    // Project counts y from the bottom of the window and mouse records count from the top: with a
    // height of 600, a projected y of 150.4 becomes 449.6 and is rounded to 450.
    record.y = std::round(h - window.y);
    // The two Down flags mark a press in this very event, while the two IsDown flags below tell
    // that a button is held. A move leaves all four false.
    record.leftDown = kind == Mouse::kLeft;
    record.rightDown = kind == Mouse::kRight;
    // The second press of a double click holds the button but is no press.
    record.leftIsDown = kind == Mouse::kLeft || kind == Mouse::kDouble;
    record.rightIsDown = kind == Mouse::kRight;
    return record;
}

/// Hands `record` to the view's installed callback, as the view does.
void Send(const UIMouseInfo& record)
{
    UICallback* callback = Engine()->GetUICallback();
    // The assertion returns from this helper only, which prevents a call through a null pointer
    // but lets the script carry on with its next step.
    ASSERT_NE(callback, nullptr) << "the command takes the view's input";
    EXPECT_TRUE(callback->OnMouse(record)) << "mouse buttons never reach the camera while picking";
}

// Projects only when the step runs, so scripts can be written in world points before the command
// has turned the camera.
void Send(const Mouse& mouse)
{
    Send(RecordAt(mouse.world, mouse.kind));
}

bool SendKey(int code, bool down)
{
    wxKeyEvent key(down ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
    key.m_keyCode = code;
    UICallback* callback = Engine()->GetUICallback();
    // False means either that no callback is installed or that the callback left the key alone, so
    // a check for false only tells something while the command is picking.
    return callback && callback->OnKey(key, down);
}

/// The steps a user takes while the command waits, run one at a time from
/// a timer inside the command's loops: each runs once its condition holds
/// (by default, that the command is picking).
class UserScript
{
public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // Steps run strictly in the order they were added, and a step's condition is not looked at
    // before the one ahead of it has run.
    void Then(std::function<void()> act, std::function<bool()> ready = Picking)
    {
        m_steps.push_back({std::move(ready), std::move(act)});
    }

    // Has to be called before RunCommand, which does not return until the command ends; from then
    // on only the timer can act for the user. The stopwatch starts here too, so its limit covers
    // the whole script and not a single step.
    void Start()
    {
        m_started.Start();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(30);
    }
    // The timer's handler holds a plain pointer to this object, so the ticking must end with it.
    ~UserScript() { m_timer.Stop(); }
    bool Finished() const { return m_next == m_steps.size(); }

private:
    void Tick()
    {
        // A step may open a modal loop in which this timer fires again.
        if (m_running || Finished()) return;
        // Thirty seconds for the whole script, tested before the condition, so a step that becomes
        // ready later than that is not run either.
        if (m_started.Time() > 30000) {
            // A step whose condition never came: end the run rather than
            // wait for a person.
            ADD_FAILURE() << "step " << m_next << " never became ready";
            // Marks the script as finished so that later ticks do nothing. Finished() is therefore
            // also true after a time-out, and the failure recorded above is what fails the test.
            m_next = m_steps.size();
            // Ends the command's wait so that RunCommand can return to the test.
            Command().Finish();
            return;
        }
        if (!m_steps[m_next].ready()) return;
        m_running = true;
        // The index moves on before the step acts, and m_running holds off ticks that arrive while
        // the step itself pumps events, so no step runs twice or inside another.
        m_steps[m_next++].act();
        m_running = false;
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_running = false;
    wxTimer m_timer;
    wxStopWatch m_started;
};

// Thresholds instead of one exact colour, so slightly blended line pixels count as well. Pure
// magenta passes, while white fails on its green value.
bool IsMagenta(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 180 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) > 180;
}

/// A pixel of the view at the stock's top face, in millimetres.
double PixelSize()
{
    int w = 0;
    int h = 0;
    Engine()->GetViewportSize(w, h);
    const Plane& plane = Command().GetPickingPlane();
    Point a, b;
    EXPECT_TRUE(Engine()->PickOnPlane(w / 2, h / 2, plane, a));
    EXPECT_TRUE(Engine()->PickOnPlane(w / 2 + 1, h / 2 + 1, plane, b));
    return (b - a).Length();
}

// Copies the texts out, so they can still be compared after the dialog and its list box are gone.
std::vector<std::string> ListTexts(wxListBox* list)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetString(i).ToStdString());
    return texts;
}

/// The run has left nothing behind in the view.
void ExpectIdle()
{
    EXPECT_FALSE(Command().IsActive());
    EXPECT_EQ(Engine()->GetUICallback(), nullptr);
    EXPECT_EQ(Command().GetPrompt(), nullptr);
    EXPECT_FALSE(Command().HasShapeOverlay());
    EXPECT_FALSE(Command().HasGuideOverlay());
    EXPECT_EQ(Command().GetShapeKind(), 0);
}

} // namespace

// Runs the command once for all shapes. Each queued answer picks a kind in the region dialog, the
// script then draws that shape, and the last answer, Done, ends the run. Only after that are the
// stored outlines compared with the table.
TEST(RegionCommand, EveryShapeKindFromMouseRecordsIsStoredInItsList)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    // Both lists start empty so that the position of a stored outline follows from the order of
    // the cases alone.
    Job().GetMachineBoundary().clear();
    Job().GetMachineExclusion().clear();
    const std::size_t undoBefore = Doc()->GetUndoList().size();

    // Expected outlines as (point index, world point) with the point count;
    // points are given as fractions of the stock's top face.
    struct Case
    {
        const char* name;
        int code;
        std::vector<Mouse> mouse;
        int count;
        std::vector<std::pair<int, Point>> outline;
    };
    auto at = [](double fx, double fy) { return OnTop(fx, fy); };
    const Point centre = at(0.5, 0.5);
    // A radius in millimetres, since equal fractions in X and Y are different lengths on a face
    // that is not square.
    const double r = 0.2 * StockBox().GetSize().y;
    // A rectangle from the centre starts at the mirrored corner and has the clicked one at index
    // 2: centre 0.5, 0.5 and click 0.7, 0.6 start it at 0.3, 0.4. Circles have 100 points counted
    // from +X towards +Y wherever the edge was clicked, so index 25 is a quarter turn.
    const std::vector<Case> cases = {
        {"rectangle by two corners, the mouse moving between",
         kRegionRectCorners,
         {{Mouse::kLeft, at(0.2, 0.2)}, {Mouse::kMove, at(0.5, 0.4)}, {Mouse::kLeft, at(0.6, 0.5)}},
         4,
         {{0, at(0.2, 0.2)}, {1, at(0.6, 0.2)}, {2, at(0.6, 0.5)}, {3, at(0.2, 0.5)}}},
        {"rectangle from the centre, a right click ignored",
         kRegionRectCenter,
         {{Mouse::kLeft, at(0.5, 0.5)}, {Mouse::kRight, at(0.9, 0.9)}, {Mouse::kLeft, at(0.7, 0.6)}},
         4,
         {{0, at(0.3, 0.4)}, {1, at(0.7, 0.4)}, {2, at(0.7, 0.6)}, {3, at(0.3, 0.6)}}},
        {"circle from the centre and an edge point",
         kRegionCircle,
         {{Mouse::kLeft, centre},
          {Mouse::kMove, centre + Point(0, r, 0)},
          {Mouse::kLeft, centre + Point(r, 0, 0)}},
         100,
         {{0, centre + Point(r, 0, 0)},
          {25, centre + Point(0, r, 0)},
          {50, centre - Point(r, 0, 0)},
          {75, centre - Point(0, r, 0)}}},
        {"polygon: a double click adds one point, a right click after two does nothing",
         kRegionPolygon,
         {{Mouse::kLeft, at(0.1, 0.1)},
          {Mouse::kDouble, at(0.1, 0.1)},
          {Mouse::kLeft, at(0.9, 0.1)},
          {Mouse::kRight, at(0.9, 0.1)},
          {Mouse::kMove, at(0.5, 0.5)},
          {Mouse::kLeft, at(0.5, 0.9)},
          {Mouse::kRight, at(0.5, 0.9)}},
         3,
         {{0, at(0.1, 0.1)}, {1, at(0.9, 0.1)}, {2, at(0.5, 0.9)}}},
        {"keep-out rectangle from the centre",
         kRegionExcludeRectCenter,
         {{Mouse::kLeft, at(0.4, 0.4)}, {Mouse::kLeft, at(0.3, 0.3)}},
         4,
         {{0, at(0.5, 0.5)}, {1, at(0.3, 0.5)}, {2, at(0.3, 0.3)}, {3, at(0.5, 0.3)}}},
        {"keep-out rectangle by two corners",
         kRegionExcludeRectCorners,
         {{Mouse::kLeft, at(0.6, 0.2)}, {Mouse::kLeft, at(0.8, 0.3)}},
         4,
         {{0, at(0.6, 0.2)}, {1, at(0.8, 0.2)}, {2, at(0.8, 0.3)}, {3, at(0.6, 0.3)}}},
        {"keep-out circle",
         kRegionExcludeCircle,
         {{Mouse::kLeft, centre}, {Mouse::kLeft, centre - Point(0, r, 0)}},
         100,
         {{0, centre + Point(r, 0, 0)}, {50, centre - Point(r, 0, 0)}}},
        {"keep-out polygon reaching beyond the stock",
         kRegionExcludePolygon,
         {{Mouse::kLeft, at(0.2, 0.2)},
          {Mouse::kLeft, at(1.2, 0.2)},
          {Mouse::kLeft, at(1.2, 0.8)},
          {Mouse::kLeft, at(0.2, 0.8)},
          {Mouse::kRight, at(0.2, 0.8)}},
         4,
         {{0, at(0.2, 0.2)}, {1, at(1.2, 0.2)}, {2, at(1.2, 0.8)}, {3, at(0.2, 0.8)}}},
    };

    tl::test::DialogAnswerer answerer;
    UserScript user;
    int magenta = 0;
    for (const Case& c : cases) {
        answerer.Answer(c.code);
        const int code = c.code;
        for (std::size_t i = 0; i < c.mouse.size(); ++i) {
            // Copied because the step runs long after this loop has moved on.
            const Mouse mouse = c.mouse[i];
            // The first click also waits for the right kind: Picking alone could still be true for
            // the shape before, and the click would land in that one.
            if (i == 0)
                user.Then([mouse] { Send(mouse); },
                          [code] { return Picking() && Command().GetShapeKind() == code; });
            else
                user.Then([mouse] { Send(mouse); });
            // Queued right after the move, which is record 1, so it runs while the first corner is
            // set and the second is still open.
            if (c.code == kRegionRectCorners && i == 1) {
                // Between the clicks the outline follows the mouse: kept as
                // a picture with the prompt for a person to look at.
                user.Then([&magenta] {
                    // The picture must not be taken before the view has drawn the move. This wait
                    // handles events, so the script's timer may fire inside it.
                    EXPECT_TRUE(mainframe::PumpUntilViewCaughtUp())
                        << "the view never handled what it was asked";
                    const wxImage view = viewtest::CaptureView(CMainFrame::Get()->GetView());
                    magenta = viewtest::CoverageOf(view, IsMagenta).count;
                    // The prompt stands over the window: taken from the screen.
                    viewtest::SaveScreenOver(*CMainFrame::Get(), "region_command_drawing");
                });
            }
        }
    }
    answerer.Answer(kRegionDone);
    user.Start();
    EXPECT_TRUE(GetController()->RunCommand("DefineBoundary"));
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_GT(magenta, 50) << "the rectangle under the mouse is drawn";

    const double pixel = PixelSize();
    // Every later comparison scales with this size, so a tiny window would let wrong outlines
    // pass.
    ASSERT_LT(pixel, 0.5) << "the view is too coarse for the tolerance";
    // Each click is off by up to half a pixel on each axis; a corner from
    // the centre doubles that and adds the other click's: two pixels.
    const double tol = 2 * pixel;
    std::size_t region = 0;
    std::size_t keepOut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Relies on the order of the region codes: the keep-out kinds all come after
        // kRegionPolygon.
        const bool excluded = c.code > kRegionPolygon;
        const std::vector<CPolyline>& list =
            excluded ? Job().GetMachineExclusion() : Job().GetMachineBoundary();
        // Each list has its own counter, so the fifth case, the first keep-out, is found at index
        // 0 of the exclusion list.
        const std::size_t index = excluded ? keepOut++ : region++;
        ASSERT_LT(index, list.size());
        const CPolyline& stored = list[index];
        ASSERT_EQ(stored.Size(), c.count);
        for (const auto& [i, expected] : c.outline)
            ExpectPointNear(stored[i], expected, tol, "outline point");
        // Compared exactly: the pixel rounding shifts a point within the top face but must not
        // move it off that face.
        for (int i = 0; i < stored.Size(); ++i) EXPECT_EQ(stored[i].z, StockBox().GetMax().z);
    }
    EXPECT_EQ(Job().GetMachineBoundary().size(), 4u);
    EXPECT_EQ(Job().GetMachineExclusion().size(), 4u);
    // One entry for each stored shape, in a list that holds 15 at most: 10 entries before and 8
    // shapes leave 15, not 18.
    EXPECT_EQ(Doc()->GetUndoList().size(), std::min<std::size_t>(undoBefore + cases.size(), 15));
    EXPECT_EQ(Doc()->GetUndoList().back()->GetName(), L"Undo Remove Region");
    ExpectIdle();
}

TEST(RegionCommand, PicksThePointOfTheTopFaceUnderThePixel)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    Job().GetMachineBoundary().clear();
    const double top = StockBox().GetMax().z;

    struct Case
    {
        const char* name;
        double fx;
        double fy;
    };
    const Case cases[] = {
        {"the view's centre", 0.5, 0.5},
        {"upper left", 0.25, 0.3},
        {"lower right", 0.8, 0.7},
        {"near the corner", 0.05, 0.95},
    };
    std::vector<Point> picked;
    std::vector<Point> worked;
    tl::test::DialogAnswerer answerer;
    // One answer is enough, because Escape ends the whole run and the dialog does not come back.
    answerer.Answer(kRegionPolygon);
    UserScript user;
    // All clicks are sent within one step, so the matrices read at its start hold for every pixel
    // that is compared.
    user.Then([&] {
        // The command looks straight down on the part.
        EXPECT_EQ(Engine()->GetCamera().GetRotX(), 0.0);
        EXPECT_EQ(Engine()->GetCamera().GetRotZ(), 0.0);
        int w = 0;
        int h = 0;
        Engine()->GetViewportSize(w, h);
        Engine()->Project(Pointf());
        const double(&m)[16] = Engine()->GetCamera().GetModelView();
        const double(&p)[16] = Engine()->GetCamera().GetProjection();
        // Rows of projection x model-view (both column-major).
        double a[4][4];
        // Element (r, c) of a column-major matrix is at r + 4 * c, hence the index order in the
        // product.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                a[r][c] = 0.0;
                for (int k = 0; k < 4; ++k) a[r][c] += p[r + 4 * k] * m[k + 4 * c];
            }
        for (const Case& c : cases) {
            const int px = static_cast<int>(c.fx * w);
            const int py = static_cast<int>(c.fy * h);
            // The point (X, Y, top) whose clip coordinates divide to the
            // pixel's normalised coordinates: two equations linear in X, Y.
            const double nx = 2.0 * px / w - 1.0;
            const double ny = 1.0 - 2.0 * py / h;
            double e[2][3];
            for (int row = 0; row < 2; ++row) {
                const double n = row == 0 ? nx : ny;
                for (int col = 0; col < 4; ++col) {
                    // The clip coordinate must equal n times the clip w, so row minus n times the
                    // last row, applied to (X, Y, top, 1), is zero. The first two columns stay as
                    // factors of X and Y, and the other two move to the right-hand side with their
                    // sign changed.
                    const double v = a[row][col] - n * a[3][col];
                    if (col < 2) e[row][col] = v;
                    if (col == 2) e[row][2] = -v * top;
                    // Adds to what column 2 has just assigned, so the columns must be taken in
                    // rising order.
                    if (col == 3) e[row][2] -= v;
                }
            }
            // Cramer's rule for the two equations; the determinant divides both results.
            const double det = e[0][0] * e[1][1] - e[0][1] * e[1][0];
            worked.emplace_back((e[0][2] * e[1][1] - e[0][1] * e[1][2]) / det,
                                (e[0][0] * e[1][2] - e[0][2] * e[1][0]) / det, top);
            UIMouseInfo record;
            record.x = px + 0.75; // the position is truncated to whole pixels
            record.y = py + 0.25;
            record.leftDown = true;
            Send(record);
            // Each click appends one point to the polygon in progress, so the last point is the
            // one just picked.
            picked.push_back(Command().GetPolygonPoints().Back());
        }
        // Sent before Escape, while the callback is still installed; without one SendKey would
        // return false for every key.
        EXPECT_FALSE(SendKey('A', true)) << "other keys go on to the view";
        EXPECT_TRUE(SendKey(WXK_ESCAPE, true));
    });
    user.Start();
    EXPECT_TRUE(GetController()->RunCommand("DefineBoundary"));
    ASSERT_TRUE(user.Finished());
    ASSERT_EQ(picked.size(), std::size(cases));
    for (std::size_t i = 0; i < picked.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Far tighter than a pixel, because both sides start from the same whole pixel and no
        // rounding lies between them.
        ExpectPointNear(picked[i], worked[i], 0.01, "picked against worked");
    }
    EXPECT_TRUE(Job().GetMachineBoundary().empty()) << "Escape drops the polygon in progress";
    ExpectIdle();
}

// Plays the list's actions inside the open dialog, noting the state after each one, then walks the
// undo entries back and runs them again to see both directions.
TEST(RegionCommand, ListDeletesAndClearsWithUndoAndRedo)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    // A small triangle whose first point is (x, x), so line(2) is (2, 2), (3, 2), (2, 3) and can
    // be told apart by its first x.
    auto line = [](double x) {
        CPolyline polyline;
        polyline.AddPoint(x, x, 0);
        polyline.AddPoint(x + 1, x, 0);
        polyline.AddPoint(x, x + 1, 0);
        return polyline;
    };
    // The first x of each line names it: regions 1 and 2, keep-out 3.
    auto names = [](const std::vector<CPolyline>& lines) {
        std::vector<double> out;
        for (const CPolyline& l : lines) out.push_back(l[0].x);
        return out;
    };
    using Lists = std::pair<std::vector<double>, std::vector<double>>;
    auto lists = [&names] {
        return Lists(names(Job().GetMachineBoundary()), names(Job().GetMachineExclusion()));
    };
    Job().GetMachineBoundary() = {line(1), line(2)};
    Job().GetMachineExclusion() = {line(3)};
    // An operation in the job whose dirty flag shows whether a change of the regions reaches the
    // toolpaths. The test keeps its own pointer to clear and read the flag.
    const auto op = std::make_shared<tlOpRough>();
    ASSERT_TRUE(Job().AddMachineOp(op));
    const std::string savedBefore = command_fixtures::SavedJobText(*Doc());
    const std::size_t undoBefore = Doc()->GetUndoList().size();

    struct Step
    {
        const char* name;
        // Rows count through the regions first and then the keep-outs, so with one region left,
        // row 1 is "Exclude 1".
        int deleteRow; // -1: "Clear All"
        std::vector<std::string> texts;
        Lists after;
        bool changes;
    };
    const std::vector<Step> steps = {
        {"delete the first row", 0, {"Region 1", "Exclude 1"}, {{2}, {3}}, true},
        {"delete the keep-out row", 1, {"Region 1"}, {{2}, {}}, true},
        {"delete a row that is gone", 4, {"Region 1"}, {{2}, {}}, false},
        {"clear all", -1, {}, {{}, {}}, true},
        {"clear all on empty lists", -1, {}, {{}, {}}, true},
    };
    std::vector<std::string> first;
    std::vector<std::vector<std::string>> shown;
    std::vector<Lists> held;
    std::vector<bool> dirty;
    std::vector<std::size_t> entries;
    bool stayedOpen = true;
    tl::test::DialogAnswerer answerer;
    // Runs while the dialog is modal. It only collects copies, which are compared after the
    // command has returned.
    answerer.Within([&](wxDialog& d) {
        auto& dialog = dynamic_cast<dlgSelectRegionType&>(d);
        first = ListTexts(dialog.m_listRegions);
        for (const Step& step : steps) {
            // Cleared for each step, so a set flag can only come from the action that follows.
            op->ClearDirty();
            const std::size_t undo = Doc()->GetUndoList().size();
            if (step.deleteRow >= 0) {
                // Allocated on the heap because QueueEvent takes ownership and deletes it once it
                // has been handled.
                auto* deletion = new wxCommandEvent(EVT_DELETE_REGION, 0);
                deletion->SetInt(step.deleteRow);
                dialog.GetEventHandler()->QueueEvent(deletion);
                // Handled in order: once this has run, so has the deletion.
                bool reached = false;
                dialog.CallAfter([&reached] { reached = true; });
                EXPECT_TRUE(tl::test::YieldUntil([&reached] { return reached; }));
            } else {
                tl::test::Click(dialog.m_btnClearAll);
            }
            stayedOpen = stayedOpen && dialog.IsModal();
            shown.push_back(ListTexts(dialog.m_listRegions));
            held.push_back(lists());
            dirty.push_back(op->IsDirty());
            // The growth equals the number of new entries only while the undo list is below its
            // limit.
            entries.push_back(Doc()->GetUndoList().size() - undo);
        }
        tl::test::Click(dialog, dlgSelectRegionType::ID_DONE);
    });
    EXPECT_TRUE(GetController()->RunCommand("DefineBoundary"));
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(first, (std::vector<std::string>{"Region 1", "Region 2", "Exclude 1"}));
    EXPECT_TRUE(stayedOpen) << "the list's actions keep the dialog open";
    ASSERT_EQ(shown.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(shown[i], steps[i].texts);
        EXPECT_EQ(held[i], steps[i].after);
        EXPECT_EQ(entries[i], steps[i].changes ? 1u : 0u);
        EXPECT_EQ(dirty[i], steps[i].changes) << "old toolpaths ignore the changed regions";
    }
    ExpectIdle();

    // Undo walks back through every change; each entry run again redoes it.
    const std::size_t changes = Doc()->GetUndoList().size() - undoBefore;
    // Two deletions and two clears; the deletion of a missing row left no entry.
    ASSERT_EQ(changes, 4u);
    const std::vector<Lists> undone = {{{}, {}}, {{2}, {}}, {{2}, {3}}, {{1, 2}, {3}}};
    std::vector<std::shared_ptr<undo::tlUndo>> popped;
    for (const Lists& expected : undone) {
        // Taken before Undo removes it from the list; the shared pointer keeps the entry alive for
        // the redo below.
        popped.push_back(Doc()->GetUndoList().back());
        op->ClearDirty();
        EXPECT_TRUE(Doc()->Undo());
        EXPECT_EQ(lists(), expected);
        EXPECT_TRUE(op->IsDirty());
    }
    EXPECT_EQ(command_fixtures::SavedJobText(*Doc()), savedBefore) << "the job as the job file stored it";
    // Redo, oldest first, brings the cleared lists back.
    const std::vector<Lists> redone = {{{2}, {3}}, {{2}, {}}, {{}, {}}, {{}, {}}};
    for (std::size_t i = 0; i < popped.size(); ++i) {
        // The entry popped last belongs to the oldest change, so the index runs from the back:
        // with four entries, i = 0 takes popped[3], the first deletion. Running an entry a second
        // time puts back the state it had undone.
        EXPECT_TRUE(popped[popped.size() - 1 - i]->Undo());
        EXPECT_EQ(lists(), redone[i]);
    }
    // Takes the operation out again so that it does not stay in the job after this test.
    Job().ClearMachineOps();
}

// Leaves four shapes in four ways: the first is completed, the second cancelled by button, the
// third dropped by closing the prompt, and the fourth ended by Escape. No Done is queued, as
// Escape ends the run.
TEST(RegionCommand, CancelAndTheCloseBoxDropTheShapeEscapeEndsTheRun)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    Job().GetMachineBoundary().clear();
    Job().GetMachineExclusion().clear();
    const std::size_t undoBefore = Doc()->GetUndoList().size();
    tl::test::DialogAnswerer answerer;
    for (int code : {kRegionRectCorners, kRegionPolygon, kRegionExcludeCircle, kRegionRectCenter})
        answerer.Answer(code);
    // Waiting for the next kind also proves that the dialog came back and took its next answer
    // after a shape was dropped.
    auto kind = [](int code) { return [code] { return Picking() && Command().GetShapeKind() == code; }; };
    std::size_t pointsBeforeCancel = 0;
    bool cancelledBackToDialog = false;
    UserScript user;
    user.Then([] { Send({Mouse::kLeft, OnTop(0.2, 0.2)}); }, kind(kRegionRectCorners));
    // The second corner completes the rectangle, which is the only shape of this run that gets
    // stored.
    user.Then([] { Send({Mouse::kLeft, OnTop(0.4, 0.4)}); });
    user.Then([] { Send({Mouse::kLeft, OnTop(0.3, 0.3)}); }, kind(kRegionPolygon));
    user.Then([&pointsBeforeCancel] {
        // Read before the click, to show that there was a point for Cancel to drop.
        pointsBeforeCancel = static_cast<std::size_t>(Command().GetPolygonPoints().Size());
        wxWindow* cancel = wxWindow::FindWindowByLabel("Cancel", Command().GetPrompt());
        tl::test::Click(cancel);
    });
    // Looked at once the next shape has begun, when the cancelled polygon's point must be gone.
    user.Then([&cancelledBackToDialog] { cancelledBackToDialog = Command().GetPolygonPoints().Size() == 0; },
              kind(kRegionExcludeCircle));
    user.Then([] { Send({Mouse::kLeft, OnTop(0.5, 0.5)}); });
    user.Then([] { Command().GetPrompt()->Close(); });
    user.Then([] { Send({Mouse::kLeft, OnTop(0.5, 0.5)}); }, kind(kRegionRectCenter));
    user.Then([] { EXPECT_TRUE(SendKey(WXK_ESCAPE, false)) << "a release ends it as well"; });
    user.Start();
    EXPECT_TRUE(GetController()->RunCommand("DefineBoundary"));
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(pointsBeforeCancel, 1u);
    EXPECT_TRUE(cancelledBackToDialog);
    EXPECT_EQ(Job().GetMachineBoundary().size(), 1u) << "the rectangle stored before stays";
    EXPECT_TRUE(Job().GetMachineExclusion().empty());
    // One entry for the finished rectangle; the three shapes that were dropped add none.
    EXPECT_EQ(Doc()->GetUndoList().size(), undoBefore + 1);
    ExpectIdle();
}

TEST(RegionCommand, RefusedWithoutAPart)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    struct Case
    {
        const char* name;
        std::shared_ptr<CGeometry> geometry;
        const wchar_t* message;
    };
    // An empty model and a missing one are told apart by their messages, and either one stops the
    // command before it starts.
    const Case cases[] = {
        {"an empty model", std::make_shared<CPolygonModel2>(), L"No file loaded."},
        {"no geometry", nullptr, L"No valid geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc()->SetGeometry(c.geometry);
        const std::size_t undoBefore = Doc()->GetUndoList().size();
        tl::test::DialogAnswerer answerer;
        // Closes the error message; without a queued answer there would be nobody to press OK.
        answerer.Answer(wxID_OK);
        EXPECT_FALSE(GetController()->RunCommand("DefineBoundary"));
        // Stops here on any other count, because the first entry is read next.
        ASSERT_EQ(answerer.seen().size(), 1u) << "the error, and no region dialog";
        EXPECT_EQ(answerer.seen()[0].message, c.message);
        EXPECT_EQ(Doc()->GetUndoList().size(), undoBefore);
        ExpectIdle();
    }
}

TEST(RegionCommand, TheMenuItemRunsIt)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    wxMenuBar* bar = frame->GetMenuBar();
    int id = wxNOT_FOUND;
    // Searches the menus one by one and stops at the first that has the item; FindItem gives
    // wxNOT_FOUND for the others.
    for (std::size_t i = 0; i < bar->GetMenuCount() && id == wxNOT_FOUND; ++i)
        id = bar->GetMenu(i)->FindItem("Set Machine Region");
    ASSERT_NE(id, wxNOT_FOUND);
    tl::test::DialogAnswerer answerer;
    answerer.Answer(kRegionDone);
    wxCommandEvent choice(wxEVT_MENU, id);
    // Calls the handler directly, without posting the event, so the dialog has been answered and
    // closed by the time this returns.
    frame->OnMenuCommand(choice);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Select Region Type");
    ExpectIdle();
}

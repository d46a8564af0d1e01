// A machining region drawn in the real program with the mouse, then a
// roughing calculated in it. The pointer is moved and its button pressed
// through the X server's test extension, as a hand would: the events reach
// the 3-D view through the toolkit like any other. On the stock's top face
// the rectangle is dragged from one corner to the other (press, drag,
// release) and completed by a click on the far corner; the job stores it,
// and the roughing calculated afterwards stays inside it: no move takes the
// cutter's centre out of the rectangle, none cuts into the part and the
// roughing keeps its stock to leave.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgSelectRegionType.h"
#include "view/GLEngine.h"
#include "view/GLView.h"

#include "commands/inspect_fixtures.h"
#include "commands/road_steps.h"
#include "cutsim/sim_cut_check.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "view/gl_fixture.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tl/geometry/Primitives.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using road::Settled;
using setup_fixture::Segment;
using tl::test::DialogAnswerer;

CTolvaneDoc* Doc()
{
    return GetController()->GetDoc();
}

GLView* View()
{
    return CMainFrame::Get()->GetView();
}

// Lets the program run for a while, as a person's pause does.
void Pause(int milliseconds)
{
    mainframe::PumpUntil([] { return false; }, milliseconds);
}

// A window pixel of the view and the point its pick finds on a plane.
struct Pick
{
    wxPoint pixel;
    Point world;
};

// The view pixel whose pick on `plane` lands nearest `want`, found around
// the pixel the camera projects `want` to.
Pick PixelOver(CGLEngine& engine, const Plane& plane, const Point& want)
{
    tlGL::Camera& camera = engine.GetCamera();
    int width = 0, height = 0;
    camera.GetViewportSize(width, height);
    const Pointf seen = camera.Project(Pointf(want));
    const int cx = static_cast<int>(std::lround(seen.x));
    const int cy = height - static_cast<int>(std::lround(seen.y));
    Pick best;
    double nearest = std::numeric_limits<double>::infinity();
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            Point p;
            if (!engine.PickOnPlane(cx + dx, cy + dy, plane, p)) continue;
            const double d = std::hypot(p.x - want.x, p.y - want.y);
            if (d < nearest) nearest = d, best = {wxPoint(cx + dx, cy + dy), p};
        }
    return best;
}

// The shown top-level window titled `title`; null when there is none.
wxTopLevelWindow* ShownWindowTitled(const wxString& title)
{
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        if (top && top->IsShown() && top->GetTitle() == title) return top;
    }
    return nullptr;
}

// The region-type dialog answered as a user does: the button `id` clicked,
// the dialog kept as a screenshot under `screenshot` first.
void Choose(DialogAnswerer& answerer, int id, const std::string& screenshot)
{
    answerer.Within([id, screenshot](wxDialog& dialog) {
        EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, screenshot).empty());
        tl::test::Click(dialog, id);
    });
}

bool IsMagenta(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 180 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) > 180;
}

// What the drawing hand saw and did.
struct Drawing
{
    Pick first, second;
    bool promptSeen = false;
    bool pointerFollowed = false;
    // The shape overlay while the button was held over the second corner:
    // its pixels and their box.
    viewtest::Coverage outline;
};

// Draws a rectangle with the pointer once the command asks for its corners
// ("Create Region" shown): presses on the first corner, drags to the second,
// releases, and clicks there to complete it. When the hand cannot finish,
// the prompt is closed, so the command never waits for a person.
class RectangleHand
{
public:
    RectangleHand(Point first, Point second, double planeZ) : m_first(first), m_second(second), m_z(planeZ)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(50);
    }
    ~RectangleHand() { m_timer.Stop(); }
    RectangleHand(const RectangleHand&) = delete;
    RectangleHand& operator=(const RectangleHand&) = delete;

    const Drawing& drawing() const { return m_drawing; }

private:
    void Poll()
    {
        wxTopLevelWindow* prompt = ShownWindowTitled("Create Region");
        if (m_done || !prompt) return;
        m_done = true;
        m_timer.Stop();
        m_drawing.promptSeen = true;
        Draw(*prompt);
        if (Doc()->GetJob()->GetMachineBoundary().empty() && ShownWindowTitled("Create Region"))
            ShownWindowTitled("Create Region")->Close();
    }

    // Moves the pointer over view pixel `pixel` and waits until the view has
    // seen it there. On a loaded X server the motion that follows a press is
    // now and then never delivered, and the pointer, already there, makes no
    // other; so a hand the view did not follow moves off by a pixel and back,
    // as a person's hand would keep moving.
    bool MoveTo(wxUIActionSimulator& hand, const wxPoint& pixel)
    {
        GLView* view = View();
        const wxPoint screen = view->ClientToScreen(pixel);
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt > 0) hand.MouseMove(screen + wxPoint(1, 0));
            hand.MouseMove(screen);
            if (tl::test::YieldUntil([&] { return view->GetMousePosition() == pixel; }, 5000)) return true;
        }
        return false;
    }

    void Draw(wxTopLevelWindow& prompt)
    {
        GLView* view = View();
        CGLEngine& engine = *view->GetEngine();
        Plane top;
        top.N = Point(0, 0, 1);
        top.P = Point(0, 0, m_z);
        m_drawing.first = PixelOver(engine, top, m_first);
        m_drawing.second = PixelOver(engine, top, m_second);
        const wxRect visible(view->GetClientSize());
        for (const Pick* pick : {&m_drawing.first, &m_drawing.second}) {
            const wxPoint screen = view->ClientToScreen(pick->pixel);
            if (!visible.Contains(pick->pixel) || prompt.GetScreenRect().Contains(screen)) {
                ADD_FAILURE() << "corner pixel (" << pick->pixel.x << ", " << pick->pixel.y
                              << ") is not in the view's open part";
                return;
            }
        }

        wxUIActionSimulator hand;
        if (!MoveTo(hand, m_drawing.first.pixel)) return;
        hand.MouseDown();
        // The drag: the pointer goes to the second corner with the button held.
        constexpr int kSteps = 12;
        for (int k = 1; k <= kSteps; ++k) {
            const wxPoint& a = m_drawing.first.pixel;
            const wxPoint& b = m_drawing.second.pixel;
            const wxPoint at(a.x + (b.x - a.x) * k / kSteps, a.y + (b.y - a.y) * k / kSteps);
            if (!MoveTo(hand, at)) {
                hand.MouseUp();
                return;
            }
        }
        m_drawing.pointerFollowed = true;
        CMainFrame::Get()->RefreshView();
        // The outline follows the pointer as the command sees its moves:
        // frames are drawn until one shows it reaching the second corner.
        const wxPoint corner = m_drawing.second.pixel;
        const auto atCorner = [corner](const wxImage& image, int x, int y) {
            return std::abs(x - corner.x) <= 3 && std::abs(y - corner.y) <= 3 && IsMagenta(image, x, y);
        };
        wxImage shot;
        const bool reached = tl::test::YieldUntil(
            [&] {
                shot = viewtest::CaptureView(view);
                return shot.IsOk() && viewtest::CoverageOf(shot, atCorner).count > 0;
            },
            viewtest::kViewLimitMilliseconds);
        EXPECT_TRUE(reached) << "the outline never reached the second corner's pixel (" << corner.x << ", "
                             << corner.y << ")";
        viewtest::SaveArtifact(shot, "region_road_03_drawing_view");
        road::Screenshot("region_road_03_drawing");
        EXPECT_FALSE(tl::test::SaveDialogScreenshot(prompt, "region_road_03_prompt").empty());
        m_drawing.outline = viewtest::CoverageOf(shot, IsMagenta);
        hand.MouseUp();
        // Longer than a double click, so the completing click is a click of
        // its own.
        Pause(700);
        hand.MouseClick();
        tl::test::YieldUntil([] { return !Doc()->GetJob()->GetMachineBoundary().empty(); });
    }

    Point m_first, m_second;
    double m_z;
    wxTimer m_timer;
    bool m_done = false;
    Drawing m_drawing;
};

// How far the cutter's centre goes outside an XY rectangle along a motion.
struct Excursion
{
    double worst = 0.0;
    Point where;
    long samples = 0;
};

// Every segment walked in steps no longer than `step`; `worst` is the
// largest plan distance of a sample outside [lo, hi] (0 when all lie
// inside).
Excursion OutsideRectangle(const std::vector<Segment>& motion, const Point& lo, const Point& hi, double step)
{
    Excursion e;
    for (const Segment& s : motion) {
        const int n = std::max(1, static_cast<int>(std::ceil(s.a.Distance(s.b) / step)));
        for (int k = 0; k <= n; ++k) {
            const Point p = s.a + (s.b - s.a) * (static_cast<double>(k) / n);
            const double dx = std::max({lo.x - p.x, p.x - hi.x, 0.0});
            const double dy = std::max({lo.y - p.y, p.y - hi.y, 0.0});
            const double d = std::hypot(dx, dy);
            ++e.samples;
            if (d > e.worst) e.worst = d, e.where = p;
        }
    }
    return e;
}

TEST(RegionRoad, ARegionDrawnWithTheMouseKeepsTheRoughingInsideIt)
{
    std::vector<CFace2> faces;
    ASSERT_NO_FATAL_FAILURE(road::OpenStepBlock(mainframe::Home() / "regionroad", faces));
    const tl::Bounds part = Doc()->GetGeometry()->GetBounds(true);
    ASSERT_NEAR(part.GetSize().x, 40, 1e-4);
    ASSERT_NEAR(part.GetSize().y, 30, 1e-4);
    const droptest::Mesh mesh = road::PartMesh(faces, part);
    road::SetStockAndTolerance("1", "0.05");
    const std::shared_ptr<CJob> job = Doc()->GetJob();
    const tl::Bounds stock = job->GetStock()->GetBounds();
    const double tolerance = job->GetTolerance();
    ASSERT_NEAR(tolerance, 0.05, 1e-9);
    road::Screenshot("region_road_01_opened");

    // The region: across the step, clear of the part's edges on every side.
    const Point lo = part.GetMin();
    const Point wantFirst(lo.x + 6, lo.y + 5, stock.GetMax().z);
    const Point wantSecond(lo.x + 30, lo.y + 24, stock.GetMax().z);
    Drawing drawn;
    {
        DialogAnswerer answerer;
        Choose(answerer, dlgSelectRegionType::ID_RECT_CORNERS, "region_road_02_region_type");
        Choose(answerer, dlgSelectRegionType::ID_DONE, "region_road_04_region_type_again");
        RectangleHand hand(wantFirst, wantSecond, stock.GetMax().z);
        ASSERT_TRUE(GetController()->RunCommand("DefineBoundary"));
        drawn = hand.drawing();
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[0].title, L"Select Region Type");
    }
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    ASSERT_TRUE(drawn.promptSeen) << "the command asked for the corners";
    ASSERT_TRUE(drawn.pointerFollowed) << "the pointer reached the view's pixels";

    // While the button was held over the second corner, the magenta outline
    // spanned the two corners' pixels.
    {
        const wxPoint& a = drawn.first.pixel;
        const wxPoint& b = drawn.second.pixel;
        const int perimeter = 2 * (std::abs(b.x - a.x) + std::abs(b.y - a.y));
        EXPECT_GT(drawn.outline.count, perimeter / 2) << "the outline is drawn";
        EXPECT_NEAR(drawn.outline.minX, std::min(a.x, b.x), 3);
        EXPECT_NEAR(drawn.outline.maxX, std::max(a.x, b.x), 3);
        EXPECT_NEAR(drawn.outline.minY, std::min(a.y, b.y), 3);
        EXPECT_NEAR(drawn.outline.maxY, std::max(a.y, b.y), 3);
    }

    // Stored: one rectangle from the picks of the two pixels, on the stock's
    // top, its corners where the user aimed within a pixel's width.
    ASSERT_EQ(job->GetMachineBoundary().size(), 1u);
    EXPECT_TRUE(job->GetMachineExclusion().empty());
    const CPolyline& region = job->GetMachineBoundary()[0];
    {
        const Point& a = drawn.first.world;
        const Point& b = drawn.second.world;
        const std::vector<Point> corners{a, Point(b.x, a.y, a.z), b, Point(a.x, b.y, a.z)};
        ASSERT_EQ(static_cast<std::size_t>(region.Size()), corners.size());
        for (int k = 0; k < region.Size(); ++k) {
            SCOPED_TRACE(k);
            command_fixtures::ExpectPointNear(region[k], corners[static_cast<std::size_t>(k)], 1e-6,
                                              "stored corner");
            EXPECT_NEAR(region[k].z, stock.GetMax().z, 1e-6);
        }
        EXPECT_NEAR(a.x, wantFirst.x, 0.5);
        EXPECT_NEAR(a.y, wantFirst.y, 0.5);
        EXPECT_NEAR(b.x, wantSecond.x, 0.5);
        EXPECT_NEAR(b.y, wantSecond.y, 0.5);
    }
    const Point regionLo(std::min(drawn.first.world.x, drawn.second.world.x),
                         std::min(drawn.first.world.y, drawn.second.world.y), 0.0);
    const Point regionHi(std::max(drawn.first.world.x, drawn.second.world.x),
                         std::max(drawn.first.world.y, drawn.second.world.y), 0.0);
    road::Screenshot("region_road_05_region");

    // A roughing through its dialog, calculated through the inspection.
    const double stockToLeave = 0.3;
    road::AddRoughing("60", "4", "0.3", "region_road_06_roughing_dialog");
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    const std::shared_ptr<cam_setup> setup = job->GetSetup(0);
    ASSERT_EQ(setup->GetMachineOps().size(), 1u);
    const auto rough = std::dynamic_pointer_cast<tlOpRough>(setup->GetMachineOps()[0]);
    ASSERT_TRUE(rough);
    CMainFrame::Get()->RefreshView();
    const wxImage before = viewtest::CaptureView(View());
    viewtest::Coverage green;
    bool inspected = false;
    {
        inspect_fixtures::WhenInspecting user([&](InspectDialog&) {
            inspected = true;
            CMainFrame::Get()->RefreshView();
            const wxImage shot = viewtest::CaptureView(View());
            viewtest::SaveArtifact(shot, "region_road_07_roughing_view");
            road::Screenshot("region_road_07_roughing");
            green = viewtest::CoverageOf(shot, [&before](const wxImage& image, int x, int y) {
                return viewtest::IsFeedGreen(image, x, y) && !viewtest::IsFeedGreen(before, x, y);
            });
        });
        EXPECT_TRUE(GetController()->RunCommand("InspectToolpath"));
        ASSERT_TRUE(mainframe::PumpUntil(Settled, 20000));
    }
    ASSERT_TRUE(inspected);
    EXPECT_FALSE(rough->IsDirty());
    // The feed moves drawn lie within the rectangle's pixels.
    {
        const wxPoint& a = drawn.first.pixel;
        const wxPoint& b = drawn.second.pixel;
        EXPECT_GT(green.count, 200) << "feed moves drawn";
        EXPECT_GE(green.minX, std::min(a.x, b.x) - 2);
        EXPECT_LE(green.maxX, std::max(a.x, b.x) + 2);
        EXPECT_GE(green.minY, std::min(a.y, b.y) - 2);
        EXPECT_LE(green.maxY, std::max(a.y, b.y) + 2);
    }

    // The roughing's moves as the cutter's tip travels them, in the part's
    // frame, from where the operation starts above its first move.
    const double retract = job->GetRetractZ(setup->GetProgramZero());
    setup_fixture::MotionRecorder recorder(retract);
    ASSERT_TRUE(rough->Output(&recorder, tl::make_progress()));
    const CTransform zero = setup->GetProgramZero().GetTransform();
    std::vector<Segment> motion = recorder.segments;
    for (Segment& s : motion) s.a = zero.Apply(s.a), s.b = zero.Apply(s.b);
    ASSERT_GT(motion.size(), 10u);

    // The region bounds where the cutter's centre goes: each level's pockets
    // are the reachable area cut down to it, and the links between them run
    // straight, inside a convex region. A rectangle narrowed by a millimetre
    // or drawn elsewhere is left: the moves come up to the drawn edges.
    struct RegionCase
    {
        const char* name;
        Point lo, hi;
        bool inside;
    };
    const Point shift(8, 0, 0), narrow(1, 1, 0);
    const RegionCase regions[] = {
        {"the drawn rectangle", regionLo, regionHi, true},
        {"narrowed by 1 mm", regionLo + narrow, regionHi - narrow, false},
        {"drawn 8 mm further along X", regionLo + shift, regionHi + shift, false},
    };
    for (const RegionCase& c : regions) {
        SCOPED_TRACE(c.name);
        const Excursion e = OutsideRectangle(motion, c.lo, c.hi, tolerance);
        EXPECT_GT(e.samples, 1000);
        if (c.inside)
            EXPECT_LE(e.worst, tolerance) << "a move leaves the region by " << e.worst << " at (" << e.where.x
                                          << ", " << e.where.y << ", " << e.where.z << ")";
        else
            EXPECT_GT(e.worst, 0.5) << "every move stays inside";
    }

    // No move brings the cutter, grown by the stock to leave, into the part,
    // and the cut it makes leaves that stock.
    {
        const gouge::Report report =
            gouge::Checker(mesh, gouge::BodyOf(*rough->GetTool(), stockToLeave)).Walk(motion, tolerance);
        EXPECT_GT(report.samples, 1000);
        EXPECT_LE(report.worst, tolerance + 1e-6) << report.Describe();
    }
    {
        const simcheck::Report report =
            simcheck::CutBelowPart(mesh, stock, {{rough->GetTool(), motion}}, stockToLeave, tolerance + 1e-6);
        ASSERT_TRUE(report.error.empty()) << report.error;
        EXPECT_GT(report.cut, 0) << report.Describe();
        EXPECT_LE(report.worst, 0.0) << report.Describe();
    }
}

} // namespace

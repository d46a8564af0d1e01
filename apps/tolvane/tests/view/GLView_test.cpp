/*
 * Drives a real view window on a small document and judges it by captured pixels, camera values
 * and GL state. Pixel tests compare where part-coloured pixels lie with where the camera projects
 * the part's corners, so drawing and projection check each other. Input tests build mouse and key
 * events by hand and pass them to the view, then read the camera, the drag mode and a recording
 * callback. The engine is given the address of a local callback, so the tests that install one
 * take it off again at their end.
 */
#include "view/gl_fixture.h"

#include "view/Pickable.h"
#include "view/RenderStandard.h"

#include "gui/DialogAnswerer.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// A pixel of the part: the lit gold of the model, not the grey of the
// machine area, the dark stock edges or the marker's red, green and blue.
bool IsPartPixel(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    // The margins test hue more than brightness. A colour such as (200, 160, 60) passes, a grey of
    // (150, 150, 150) fails on red against blue, pure red fails on green against blue, and pure
    // green fails the first test.
    return r > 100 && r > b + 60 && g > b + 30 && r >= g;
}

Coverage PartPixels(const wxImage& image)
{
    return CoverageOf(image, IsPartPixel);
}

// Where the camera puts a world point, in image pixels (y from the top).
wxPoint ImagePoint(CGLEngine* engine, const Point& p)
{
    const Pointf w = engine->Project(Pointf(p));
    // The projected y counts from the bottom of the window, so it is subtracted from the height:
    // 30 in a 300-pixel view becomes row 270. The casts drop fractions, which is part of why
    // position checks allow 2 pixels.
    return wxPoint(static_cast<int>(w.x), kViewHeight - static_cast<int>(w.y));
}

// The part sits in one corner of a larger stock, so turning the view about
// the stock's centre moves it across the window.
std::shared_ptr<CTolvaneDoc> CornerPartDocument()
{
    auto doc = BoxDocument(Point(0, 0, 0), Point(20, 20, 10));
    // The stock's centre is (40, 30) and the part's is (10, 10), so half a turn about the stock's
    // centre carries the part's centre to (70, 50).
    doc->GetJob()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(80, 60, 10)));
    return doc;
}

class ViewTest : public DocumentViewTest
{
protected:
    std::shared_ptr<CTolvaneDoc> MakeDocument() override { return CornerPartDocument(); }
};

TEST_F(ViewTest, ShowsTheLoadedPartWhereTheCameraPutsItAndMovesItWhenTurned)
{
    engine->ResetView();
    window->View()->FitToWindow();
    const wxImage above = window->Capture();
    SaveArtifact(above, "part_from_above");
    const Coverage part = PartPixels(above);
    ASSERT_GT(part.count, 500) << "the part is drawn";

    // The part's pixels cover the square the camera projects its top to.
    const wxPoint lo = ImagePoint(engine, Point(0, 0, 10));
    const wxPoint hi = ImagePoint(engine, Point(20, 20, 10));
    // Here lo is the world minimum corner, which appears at the lower left of the image. Its y
    // therefore pairs with maxY, and the y of hi with minY.
    EXPECT_NEAR(part.minX, lo.x, 2);
    EXPECT_NEAR(part.maxX, hi.x, 2);
    EXPECT_NEAR(part.minY, hi.y, 2) << "world y runs up the screen";
    EXPECT_NEAR(part.maxY, lo.y, 2);
    EXPECT_LT(part.centreX(), kViewWidth / 2.0) << "the part sits left of the stock centre";
    EXPECT_GT(part.centreY(), kViewHeight / 2.0) << "and below it";
    const wxPoint centre = ImagePoint(engine, Point(10, 10, 10));
    EXPECT_TRUE(IsPartPixel(above, centre.x, centre.y));
    // This is the part's centre mirrored through the middle of the window, where half a turn will
    // bring the part. It must be empty now for the later check to mean anything.
    EXPECT_FALSE(IsPartPixel(above, kViewWidth - centre.x, kViewHeight - centre.y));

    // Spun half a turn about the stock's centre, the part moves to the
    // opposite corner, again where the camera says.
    engine->SetRotation(180, 0);
    const wxImage turned = window->Capture();
    SaveArtifact(turned, "part_spun_half_a_turn");
    const Coverage moved = PartPixels(turned);
    ASSERT_GT(moved.count, 500);
    EXPECT_GT(moved.centreX(), kViewWidth / 2.0);
    EXPECT_LT(moved.centreY(), kViewHeight / 2.0);
    const wxPoint movedCentre = ImagePoint(engine, Point(10, 10, 10));
    EXPECT_NEAR(moved.centreX(), movedCentre.x, 2);
    EXPECT_NEAR(moved.centreY(), movedCentre.y, 2);
    EXPECT_FALSE(IsPartPixel(turned, centre.x, centre.y));

    // The oblique view is only saved as a picture to look at; nothing is asserted about it.
    engine->SetIsoView();
    SaveArtifact(window->Capture(), "part_iso");
}

TEST_F(ViewTest, WheelZoomsAboutTheMouseInWholeNotchSteps)
{
    struct Case
    {
        std::string name;
        int rotation;
        double factor;
    };
    // The factors fit a percentage of 10 x rotation / 120 cut to a whole number: 10, 5, -10 and 0.
    // A negative percentage divides instead of multiplying, so one notch out undoes one notch in.
    const std::vector<Case> cases = {
        {"one notch in", 120, 1.1},
        {"half a notch", 60, 1.05},
        {"one notch out", -120, 1 / 1.1},
        {"less than a step", -1, 1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Zoom carries over from case to case, so each factor is measured against a fresh reading.
        const double before = engine->GetCamera().GetZoom();
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = k.rotation;
        wheel.m_wheelDelta = 120;
        window->View()->OnMouseWheel(wheel);
        EXPECT_NEAR(engine->GetCamera().GetZoom(), before * k.factor, 1e-9);
    }
}

TEST_F(ViewTest, ArrowKeysTurnOnKeyDownOnly)
{
    // For a view 300 pixels high this comes to about 9.72 degrees for one key press.
    const double expected = 300 * std::atan(40 * 2 * std::atan(7 * 3.141592653589793 / 180) / kViewHeight);
    window->Capture();
    // The release is sent first, while the rotation is still zero. If it turned the view as well,
    // the check straight after it would fail.
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_RIGHT;
    window->View()->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(engine->GetCamera().GetRotZ(), 0.0);
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_RIGHT;
    window->View()->GetEventHandler()->ProcessEvent(down);
    EXPECT_NEAR(engine->GetCamera().GetRotZ(), expected, 1e-9);
    down.m_keyCode = WXK_UP;
    window->View()->GetEventHandler()->ProcessEvent(down);
    // The up arrow turns about X by the same amount with a negative sign, unaffected by the turn
    // about Z already made.
    EXPECT_NEAR(engine->GetCamera().GetRotX(), -expected, 1e-9);
}

// The leftIsDown argument is the button state that goes with the event, not the button that caused
// it, so a release must carry false and a drag true.
wxMouseEvent Mouse(wxEventType type, int x, int y, bool leftIsDown, bool shift = false)
{
    wxMouseEvent e(type);
    e.m_x = x;
    e.m_y = y;
    e.m_leftDown = leftIsDown;
    e.m_shiftDown = shift;
    return e;
}

// Stands in for a running command. The value of consume is what OnMouse returns, and returning
// true on a press keeps the view from starting a drag; a test can change it between events.
class RecordingCallback : public UICallback
{
public:
    bool consume = false;
    std::vector<UIMouseEvent> seen;
    int viewChanges = 0;
    bool OnMouse(const UIMouseInfo& event) override
    {
        seen.push_back(event);
        return consume;
    }
    void OnViewChanged(tlGL::ViewAxes) override { ++viewChanges; }
};

TEST_F(ViewTest, LeftDragTurnsShiftDragZoomsAndTheCommandSeesFreeMotion)
{
    window->Capture();
    RecordingCallback cb;
    engine->SetUICallback(&cb);
    wxWindow* view = window->View();
    wxMouseEvent hover = Mouse(wxEVT_MOTION, 100, 100, false);
    view->GetEventHandler()->ProcessEvent(hover);
    // Motion with no button held still reaches the command, and the press that follows becomes the
    // second entry.
    ASSERT_EQ(cb.seen.size(), 1u);
    EXPECT_EQ(cb.seen[0].x, 100.0);
    EXPECT_FALSE(cb.seen[0].leftDown);

    wxMouseEvent press = Mouse(wxEVT_LEFT_DOWN, 100, 100, true);
    view->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(cb.seen.size(), 2u);
    EXPECT_TRUE(cb.seen[1].leftDown);
    EXPECT_EQ(window->View()->GetDragMode(), 2) << "a plain left press starts turning";
    EXPECT_TRUE(engine->IsInteracting());
    wxMouseEvent drag = Mouse(wxEVT_MOTION, 160, 100, true);
    view->GetEventHandler()->ProcessEvent(drag);
    EXPECT_GT(engine->GetCamera().GetRotZ(), 0.0);
    wxMouseEvent release = Mouse(wxEVT_LEFT_UP, 160, 100, false);
    view->GetEventHandler()->ProcessEvent(release);
    // Drag mode 3 means that no drag is running, as against 2 for turning and 0 for zooming.
    EXPECT_EQ(window->View()->GetDragMode(), 3);
    EXPECT_FALSE(engine->IsInteracting());

    const double zoom = engine->GetCamera().GetZoom();
    wxMouseEvent shiftPress = Mouse(wxEVT_LEFT_DOWN, 100, 100, true, true);
    view->GetEventHandler()->ProcessEvent(shiftPress);
    EXPECT_EQ(window->View()->GetDragMode(), 0) << "Shift with the left button zooms";
    wxMouseEvent shiftDrag = Mouse(wxEVT_MOTION, 100, 110, true, true);
    view->GetEventHandler()->ProcessEvent(shiftDrag);
    // Ten pixels of downward drag, from y = 100 to 110, zoom in by 10 per cent.
    EXPECT_NEAR(engine->GetCamera().GetZoom(), zoom * 1.1, 1e-9);
    // Ends the zoom drag, so that mode 3 after the next press shows a refused drag and not one
    // left over.
    view->GetEventHandler()->ProcessEvent(release);

    // A command that takes the press starts no drag.
    cb.consume = true;
    view->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(window->View()->GetDragMode(), 3);
    engine->SetUICallback(nullptr);
}

// Pickable objects register themselves on construction, so merely declaring a local one puts it in
// line for clicks. The scale of 1.0 gives a pick radius of ten pixels.
class LinePicker : public Pickable
{
public:
    CPolylinef line;
    int clicks = 0;
    bool OnClick() override
    {
        ++clicks;
        return PolylineHit(line, 1.0);
    }
    bool OnHover() override { return PolylineHit(line, 1.0); }
};

TEST_F(ViewTest, APickedPressReachesNeitherTheCommandNorTheCamera)
{
    window->Capture();
    RecordingCallback cb;
    engine->SetUICallback(&cb);
    LinePicker picker;
    // The part's top edge from (0, 20) to (20, 20).
    picker.line = CPolylinef(Pointf(0, 20, 10), Pointf(20, 20, 10));
    const wxPoint onEdge = ImagePoint(engine, Point(10, 20, 10));
    wxMouseEvent press = Mouse(wxEVT_LEFT_DOWN, onEdge.x, onEdge.y, true);
    window->View()->GetEventHandler()->ProcessEvent(press);
    // Pickables are asked before the command. A hit ends the matter there, so the callback records
    // nothing and the drag mode stays at 3.
    EXPECT_EQ(picker.clicks, 1);
    EXPECT_TRUE(cb.seen.empty());
    EXPECT_EQ(window->View()->GetDragMode(), 3);
    engine->SetUICallback(nullptr);
}

TEST_F(ViewTest, ViewChangeNoticesOnlyWhenTheViewChanged)
{
    RecordingCallback cb;
    engine->SetUICallback(&cb);
    window->Capture();
    // The first frame may send notices of its own, so the count is taken after it and later checks
    // are relative to it.
    const int first = cb.viewChanges;
    window->Capture();
    EXPECT_EQ(cb.viewChanges, first) << "an unchanged view sends no notice";
    engine->Zoom(5);
    window->Capture();
    EXPECT_EQ(cb.viewChanges, first + 1);
    engine->SetUICallback(nullptr);
}

TEST_F(ViewTest, RenderStateCacheSkipsNothingItShouldIssue)
{
    ASSERT_TRUE(window->View()->DrawFrame());
    // ResetState at the start of the frame left both on; the cache turns
    // them off once and then skips repeats.
    engine->SetDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // Goes round the cache on purpose, leaving GL on while the cache still holds off. The repeated
    // call below then has no effect on GL, which proves that it was skipped.
    glEnable(GL_DEPTH_TEST);
    engine->SetDepthTest(false);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "a repeated state is not issued again";
    // A reset brings the cache and GL back into agreement. The lighting change further down is
    // then issued, because the cache again holds lighting as on.
    engine->ResetState();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    engine->SetLighting(false);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(ViewTest, ClientSizeIsLoggedOnceWhenItChanges)
{
    ::testing::internal::CaptureStdout();
    window->View()->GetParent()->SetClientSize(320, 240);
    // The X server answers the resize in its own time.
    ASSERT_TRUE(tl::test::YieldUntil([this] { return window->View()->GetClientSize() == wxSize(320, 240); }))
        << window->View()->GetClientSize().x << " x " << window->View()->GetClientSize().y;
    // Two frames at the same size: the first may log the new size, the second must not log it
    // again.
    window->Capture();
    window->Capture();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string line = "Info: OpenGL Client Size 320, 240 ScaleFactor: 1, Effective Size: 320, 240 \n";
    const std::size_t first = out.find(line);
    ASSERT_NE(first, std::string::npos) << out;
    // The search resumes just past the first match, so any hit here is a second log line.
    EXPECT_EQ(out.find("Client Size 320, 240", first + line.size()), std::string::npos)
        << "not again at the same size:\n"
        << out;
}

TEST_F(ViewTest, QueuedFitRequestFitsThePartAndStock)
{
    window->Capture();
    // Puts the zoom far from a fitted view, so the size measured at the end can only come from the
    // queued request.
    engine->Zoom(400);
    window->View()->RequestFit();
    ASSERT_TRUE(tl::test::YieldUntil(HandledSoFar(*window->View()), kViewLimitMilliseconds))
        << "the view never handled the fit it was asked for";
    const wxImage fitted = window->Capture();
    const Coverage part = PartPixels(fitted);
    ASSERT_GT(part.count, 0);
    // The 80 x 60 stock fills the 400 x 300 window less the 5 % margin, so
    // the 20 x 20 part spans about 400 / 84 x 20 = 95 pixels.
    EXPECT_NEAR(part.maxX - part.minX, 95, 4);
}

} // namespace

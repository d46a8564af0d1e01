/*
 * Shows a document in a real GL view and turns what is drawn into images and pixel counts that
 * tests can check. `ViewWindow` installs the view's services, opens the frame and waits until it
 * has its size; `CaptureView` draws into the back buffer and reads it before any swap.
 * `DocumentViewTest` puts the standard render pass on top, and `BoxDocument` supplies a simple
 * part for it. The toolkit application must already be running, and `Pump` dispatches window
 * events only if an event loop is active.
 */
#include "view/gl_fixture.h"
#include "controller/CAMCommand.h"
#include "platform/ImageHandlers.h"

#include "view/ViewServices.h"

#include "gui/DialogAnswerer.h"

#include "camlib/tools/Stock.h"
#include "core/test_temp.h"
#include "tl/mesh/FileWriter3d.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/stopwatch.h>

#include <filesystem>

// Fontconfig, set up by the toolkit for the first text it measures, keeps
// its caches to the end of the process; the leak checker of sanitizer builds
// is told so, and checks everything else.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

void AddBox(tl::FileWriter3d& w, const Point& a, const Point& b)
{
    // Corners 0 to 3 go round the bottom counterclockwise as seen from above, and 4 to 7 lie over
    // them in the same order. `a` must be the lower corner on each axis, or the windings no longer
    // match the normals.
    const Point c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                        {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    struct Quad
    {
        int i, j, k, l;
        Point n;
    };
    // Each face lists its corners counterclockwise seen from outside and is split along the
    // diagonal from `i` to `k`, so six faces give 12 triangles.
    const Quad quads[6] = {{0, 3, 2, 1, {0, 0, -1}}, {4, 5, 6, 7, {0, 0, 1}}, {0, 1, 5, 4, {0, -1, 0}},
                           {2, 3, 7, 6, {0, 1, 0}},  {1, 2, 6, 5, {1, 0, 0}}, {0, 4, 7, 3, {-1, 0, 0}}};
    for (const Quad& q : quads) {
        w.AddTriangle(c[q.i], c[q.j], c[q.k], q.n);
        w.AddTriangle(c[q.i], c[q.k], c[q.l], q.n);
    }
}

} // namespace

namespace viewtest {

ViewWindow::ViewWindow(std::shared_ptr<CTolvaneDoc> doc)
{
    // Installed before the view exists, so that a paint during showing already finds the document.
    // The lambda shares ownership of it until the services are replaced.
    view::Services services;
    services.document = [doc] { return doc; };
    services.hidingGeometry = IsAnyCommandHidingGeometry;
    view::SetServices(services);

    m_frame = new wxFrame(nullptr, wxID_ANY, "view test");
    wxGLAttributes attributes;
    // The read-back takes its pixels from the back buffer, which exists only with double
    // buffering.
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    m_view = new GLView(m_frame, attributes);
    m_frame->SetClientSize(kViewWidth, kViewHeight);
    m_frame->Show();
    // The X server maps and sizes the window in its own time.
    const bool placed = tl::test::YieldUntil([this] {
        return m_view->IsShownOnScreen() && m_view->GetClientSize() == wxSize(kViewWidth, kViewHeight);
    });
    // GoogleTest's fatal assertions cannot be used in a constructor, so a window that was not
    // placed is reported and the test carries on.
    EXPECT_TRUE(placed) << "the view " << (m_view->IsShownOnScreen() ? "is shown" : "is not shown") << " at "
                        << m_view->GetClientSize().x << " x " << m_view->GetClientSize().y << ", not "
                        << kViewWidth << " x " << kViewHeight;
}

ViewWindow::~ViewWindow()
{
    // `Destroy` only marks the frame for deletion, which happens in the idle time that `Pump`
    // provides. The services go last, so that events handled meanwhile still find them.
    m_frame->Destroy();
    Pump(20);
    view::SetServices({});
}

wxImage ViewWindow::Capture()
{
    return CaptureView(m_view);
}

wxImage CaptureView(GLView* view)
{
    wxImage image;
    // When no frame can be drawn the caller gets an image without data, for which `IsOk()` is
    // false.
    if (!view->DrawFrame()) return image;
    glFinish();
    const wxSize size = view->GetClientSize();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(size.x) * size.y * 3);
    // With GL's default alignment of 4, a view 401 pixels wide would be written in rows of 1204
    // bytes instead of 1203 and run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, size.x, size.y, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    image.Create(size.x, size.y, false);
    unsigned char* out = image.GetData();
    // GL rows run from the bottom; images from the top.
    const std::size_t row = static_cast<std::size_t>(size.x) * 3;
    for (int y = 0; y < size.y; ++y) std::copy_n(&rgb[(size.y - 1 - y) * row], row, out + y * row);
    return image;
}

void Pump(int milliseconds)
{
    const wxStopWatch watch;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // The body runs at least once, even for 0 milliseconds. The time is checked only between
    // rounds, so a long burst of events can make the call last longer.
    do {
        wxTheApp->ProcessPendingEvents();
        while (loop && loop->Pending()) loop->Dispatch();
        // Idle time is when destroyed windows are really deleted.
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    } while (watch.Time() < milliseconds);
}

std::function<bool()> HandledSoFar(wxEvtHandler& handler)
{
    // Shared, so that a call that runs after the waiter gave up finds it.
    const auto handled = std::make_shared<bool>(false);
    handler.CallAfter([handled] { *handled = true; });
    return [handled] { return *handled; };
}

std::string SaveArtifact(const wxImage& image, const std::string& name)
{
    const std::filesystem::path dir = TEST_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

std::string SaveScreenOver(const wxWindow& window, const std::string& name)
{
    const wxRect rect = window.GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        // The block ends before the conversion because the bitmap must no longer be selected into
        // the memory DC when it is read.
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    return SaveArtifact(shot.ConvertToImage(), name);
}

bool IsBackground(const wxImage& image, int x, int y)
{
    // All three channels must be above 240, so a pale grey of 241 still counts as background and a
    // pure colour does not.
    return image.GetRed(x, y) > 240 && image.GetGreen(x, y) > 240 && image.GetBlue(x, y) > 240;
}

Coverage CoverageOf(const wxImage& image, const std::function<bool(const wxImage&, int, int)>& take)
{
    Coverage c;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (!take(image, x, y)) continue;
            // The first hit sets the box; starting from the zeros in `Coverage` would pin its
            // minimum to 0. Hits at (5, 2) and (3, 7) give a count of 2, x from 3 to 5 and y from
            // 2 to 7.
            if (c.count == 0) {
                c.minX = c.maxX = x;
                c.minY = c.maxY = y;
            }
            ++c.count;
            c.minX = std::min(c.minX, x);
            c.maxX = std::max(c.maxX, x);
            c.minY = std::min(c.minY, y);
            c.maxY = std::max(c.maxY, y);
        }
    return c;
}

Coverage NonBackground(const wxImage& image)
{
    return CoverageOf(image, [](const wxImage& im, int x, int y) { return !IsBackground(im, x, y); });
}

void DocumentViewTest::SetUp()
{
    // `MakeDocument` is pure virtual and could not be called from the fixture's constructor; by
    // the time of `SetUp` the derived part exists.
    doc = MakeDocument();
    window = std::make_unique<ViewWindow>(doc);
    engine = window->Engine();
    pass = CRenderStandard::Create();
    engine->SetRenderController(pass);
    // A frame takes its depth range from what the frame before it drew: one
    // frame first, so that the frames the tests look at show all of it.
    window->Capture();
    window->View()->FitToWindow();
}

void DocumentViewTest::TearDown()
{
    // The pass is taken off while the engine still exists, because resetting the window destroys
    // the view along with it.
    engine->SetRenderController(nullptr);
    window.reset();
}

std::shared_ptr<CTolvaneDoc> BoxDocument(const Point& min, const Point& max)
{
    const std::filesystem::path path = tl::test::TempPath("view_box.stl");
    {
        // The inner block closes and releases the writer before the file is read back and removed.
        const std::shared_ptr<tl::FileWriter3d> writer = tl::CreateFileWriter3d(path.wstring());
        EXPECT_TRUE(writer && writer->Open(path.wstring()));
        AddBox(*writer, min, max);
        EXPECT_TRUE(writer->Close());
    }
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(path.wstring(), faces, 1000000);
    std::filesystem::remove(path);
    EXPECT_EQ(read.success, 1);
    // Checked here because the faces are moved into the model just below.
    EXPECT_EQ(faces.size(), 12u);
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, std::move(faces)));
    auto doc = std::make_shared<CTolvaneDoc>();
    doc->SetGeometry(model);
    // The stock is wider by 5 on each side but level with the part in height: a box from (0, 0, 0)
    // to (20, 20, 10) gets a stock from (-5, -5, 0) to (25, 25, 10).
    const Point margin(5, 5, 0);
    doc->GetJob()->SetStock(CRectStock::Make(min - margin, max + margin));
    return doc;
}

} // namespace viewtest

// Uploading and drawing a large model in the 3-D view, on the GL the program
// finds (Mesa's software renderer under Xvfb). Needs an X display: run it
// through scripts/with-xvfb.sh.

#include "view/GLView.h"
#include "view/Scene2.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stopwatch.h>

#include <cmath>
#include <vector>

namespace {

// Times three things on a one-million-triangle surface: adding, drawing and removing it in each
// iteration, adding and removing it without drawing, and redrawing it while it stays registered.
// The window and the triangle list are built on first use and then shared by the benchmarks.
// Meshes go through the process-wide scene registry, so each benchmark removes the handle it added
// before the next one runs. The two drawing benchmarks are skipped with an error when the GUI
// toolkit cannot start.
class BenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// One shown 800 x 600 view for the whole run.
GLView* TheView()
{
    // The initialiser runs once, so a failed start is remembered as null and not tried again by
    // the second drawing benchmark.
    static GLView* view = [] {
        wxApp::SetInstance(new BenchApp());
        int argc = 1;
        static char name[] = "tolvane_view_bench";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return static_cast<GLView*>(nullptr);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");
        wxGLAttributes attributes;
        attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
        auto* v = new GLView(frame, attributes);
        frame->SetClientSize(800, 600);
        frame->Show();
        const wxStopWatch watch;
        // No main loop runs here, so pending events are dispatched by hand until the window is on
        // screen, for at most 5 seconds.
        while (watch.Time() < 5000 && !v->IsShownOnScreen()) {
            while (wxTheApp->Pending()) wxTheApp->Dispatch();
            wxMilliSleep(10);
        }
        return v;
    }();
    return view;
}

// A wavy surface of 500 x 1000 cells: 1,000,000 triangles inside +-3, the
// part of the window the default camera shows.
const std::vector<CFace2>& MillionTriangles()
{
    static const std::vector<CFace2> tris = [] {
        std::vector<CFace2> t;
        const int nx = 1000, ny = 500;
        t.reserve(2u * nx * ny);
        auto p = [&](int i, int j) {
            // Column 0 gives x = -3 and column 1000 gives x = 3; rows 0 to 500 span y = -2 to 2,
            // so a cell measures 0.006 by 0.008.
            const double x = -3.0 + 6.0 * i / nx, y = -2.0 + 4.0 * j / ny;
            return Point(x, y, 0.2 * std::sin(3 * x) * std::cos(3 * y));
        };
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const Point a = p(i, j), b = p(i + 1, j), c = p(i + 1, j + 1), d = p(i, j + 1);
                // Both triangles share the diagonal a-c and wind counter-clockwise seen from
                // above, so their unnormalised normals point towards +z.
                t.emplace_back(a, b, c, (b - a).Cross(c - a));
                t.emplace_back(a, c, d, (c - a).Cross(d - a));
            }
        return t;
    }();
    return tris;
}

void DrawOnce(GLView* view)
{
    view->DrawFrame();
    scene2::registry::Get().Draw(view->GetEngine());
    // Blocks until GL has finished the frame, so that the timing covers the rendering and not just
    // the queueing of commands.
    glFinish();
}

void BM_UploadAndDrawMillionTriangles(benchmark::State& state)
{
    GLView* view = TheView();
    if (!view) {
        state.SkipWithError("no X display");
        return;
    }
    // Fetched before the loop so that generating the surface is not timed.
    const std::vector<CFace2>& tris = MillionTriangles();
    for (auto _ : state) {
        int handle = scene2::registry::Get().AddMesh(tris, scene2::gold);
        DrawOnce(view);
        scene2::registry::Get().Remove(handle);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size()));
}
BENCHMARK(BM_UploadAndDrawMillionTriangles)->Unit(benchmark::kMillisecond);

// The CPU side of an upload: copying the triangles into the drawable.
void BM_BuildMillionTriangleMesh(benchmark::State& state)
{
    const std::vector<CFace2>& tris = MillionTriangles();
    for (auto _ : state) {
        int handle = scene2::registry::Get().AddMesh(tris, scene2::gold);
        scene2::registry::Get().Remove(handle);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size()));
}
BENCHMARK(BM_BuildMillionTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_RedrawMillionTriangles(benchmark::State& state)
{
    GLView* view = TheView();
    if (!view) {
        state.SkipWithError("no X display");
        return;
    }
    const std::vector<CFace2>& tris = MillionTriangles();
    int handle = scene2::registry::Get().AddMesh(tris, scene2::gold);
    // This untimed draw keeps the first-draw work for the new mesh out of the loop.
    DrawOnce(view);
    for (auto _ : state) DrawOnce(view);
    scene2::registry::Get().Remove(handle);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(tris.size()));
}
BENCHMARK(BM_RedrawMillionTriangles)->Unit(benchmark::kMillisecond);

} // namespace

#pragma once
// The one wxWidgets application of the GL test program, a shown frame with
// the 3-D view, and a read-back of what the view draws. Each test process
// runs on an X server of its own (Mesa's software GL).

#include "view/GLView.h"
#include "view/RenderStandard.h"

#include <wx/frame.h>
#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

class CTolvaneDoc;

namespace viewtest {

// The client size of the test view.
constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;

// A shown frame holding a GLView of 400 x 300 pixels; the frame is destroyed
// with the object. The view shows `doc` (installed as the view's document),
// the part hidden while a running command asks for it.
class ViewWindow
{
public:
    explicit ViewWindow(std::shared_ptr<CTolvaneDoc> doc);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    GLView* View() const { return m_view; }
    CGLEngine* Engine() const { return m_view->GetEngine(); }
    // Draws one frame and reads it back before the swap: what a user sees.
    wxImage Capture();

private:
    wxFrame* m_frame = nullptr;
    GLView* m_view = nullptr;
};

// Draws one frame of `view` and reads it back before the swap.
wxImage CaptureView(GLView* view);

// Lets pending events run for a while (paints, sizes, timers).
void Pump(int milliseconds);

// How long the view may take to handle what it was asked (a fit, a size, a
// frame): a sanitizer build on a loaded machine takes seconds where a quiet
// one takes a blink. Waits end on what they wait for; only a fault reaches
// this.
constexpr int kViewLimitMilliseconds = 30000;

// A condition that holds once everything queued to `handler` before this
// call (a fit the view was asked for, a redraw asked from another thread)
// has been handled: a call queued after it has run. Events must be pumped
// for it to come.
std::function<bool()> HandledSoFar(wxEvtHandler& handler);

// Saves the image under the build tree's test artefacts folder as
// <name>.png; returns the path.
std::string SaveArtifact(const wxImage& image, const std::string& name);

// Saves what the screen shows over `window` (windows standing over it
// included) as an artefact named <name>.png; returns the path.
std::string SaveScreenOver(const wxWindow& window, const std::string& name);

// True when the pixel differs clearly from the white background.
bool IsBackground(const wxImage& image, int x, int y);
// True for the opaque green that feed moves are drawn in.
inline bool IsFeedGreen(const wxImage& image, int x, int y)
{
    return image.GetGreen(x, y) > 160 && image.GetRed(x, y) < 90 && image.GetBlue(x, y) < 90;
}
// The pixels that are not background, and their box (min/max x/y, y
// counted from the top); count 0 when none.
struct Coverage
{
    int count = 0;
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    double centreX() const { return (minX + maxX) / 2.0; }
    double centreY() const { return (minY + maxY) / 2.0; }
};
Coverage NonBackground(const wxImage& image);
// The pixels for which `take(image, x, y)` holds, and their box.
Coverage CoverageOf(const wxImage& image, const std::function<bool(const wxImage&, int, int)>& take);

// A document whose part is a closed box from `min` to `max`, written as a
// binary STL file and read back through the STL reader, on a stock block
// somewhat larger than the box.
std::shared_ptr<CTolvaneDoc> BoxDocument(const Point& min, const Point& max);

// A shown view of `MakeDocument()`'s document drawn by the standard render
// pass, fitted to the part and the stock.
class DocumentViewTest : public ::testing::Test
{
protected:
    virtual std::shared_ptr<CTolvaneDoc> MakeDocument() = 0;
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<CTolvaneDoc> doc;
    std::unique_ptr<ViewWindow> window;
    CGLEngine* engine = nullptr;
    std::shared_ptr<CRenderStandard> pass;
};

} // namespace viewtest

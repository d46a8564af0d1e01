/*
 * Turns window events into camera moves on the engine and paints the result. Most input handlers
 * change the camera and call Redraw, which runs OnPaint, Render and DrawFrame before it returns.
 * Render draws at once when the frame is active, the canvas has focus or m_needsRedraw is set;
 * otherwise it starts a short one-shot timer whose callback sets the flag and paints. Idle events
 * start a second one-shot timer with the same callback, so the picture is also refreshed without
 * input.
 */
#include "view/GLView.h"

#include "platform/CallbackTimer.h"
#include "view/Pickable.h"
#include "view/ViewServices.h"

#include "camlib/tools/Stock.h"
#include "tl/core/log.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include <GL/gl.h>
#include <wx/dcclient.h>
#include <wx/toplevel.h>

namespace {

// The client size last written to the log, shared by every canvas.
int g_loggedWidth = 0;
int g_loggedHeight = 0;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(GLView, wxGLCanvas)
    EVT_SIZE(GLView::OnSize)
    EVT_ERASE_BACKGROUND(GLView::OnEraseBackground)
    EVT_KEY_DOWN(GLView::OnKeyDown)
    EVT_KEY_UP(GLView::OnKeyUp)
    EVT_ENTER_WINDOW(GLView::OnEnterWindow)
    EVT_LEAVE_WINDOW(GLView::OnLeaveWindow)
    EVT_MOUSE_EVENTS(GLView::OnMouse)
    EVT_IDLE(GLView::OnIdle)
    EVT_MOUSE_CAPTURE_LOST(GLView::OnMouseCaptureLost)
    EVT_MENU(GLView::kFitRequestId, GLView::OnFitRequest)
wxEND_EVENT_TABLE()
    // clang-format on

    GLView::GLView(wxWindow* parent, const wxGLAttributes& attributes, const wxString& name)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, name, wxNullPalette)
{
    m_context = std::make_unique<wxGLContext>(this);
    m_repaintTimer = std::make_shared<tlGUI::wxCallbackTimer>(this, [this] { OnTimer(); });
    m_idleTimer = std::make_shared<tlGUI::wxCallbackTimer>(this, [this] { OnTimer(); });
    Bind(wxEVT_PAINT, &GLView::OnPaint, this);
    m_engine = std::make_shared<CGLEngine>();
    // The lights go into the context's state, so it must be current.
    if (m_context->IsOK() && IsShownOnScreen() && SetCurrent(*m_context))
        m_engine->InitLights();
    else
        m_lightsPending = true;
}

GLView::~GLView()
{
    // Dropped first: with m_context null, OnSize, Render and DrawFrame do nothing, so an event
    // arriving during teardown draws no frame.
    m_context.reset();
    // The timer callbacks capture this, so both timers are stopped before the canvas gives up its
    // pointers to them.
    if (m_idleTimer) m_idleTimer->Stop();
    m_idleTimer.reset();
    if (m_repaintTimer) m_repaintTimer->Stop();
    m_repaintTimer.reset();
    m_engine.reset();
}

void GLView::Redraw()
{
    // Refresh marks the whole window as needing paint and Update handles that paint immediately;
    // without the first, the second could find nothing to do.
    Refresh(true);
    Update();
}

void GLView::RequestFit()
{
    // The queue takes ownership of the heap event and delivers it on the GUI thread, where the
    // event table leads it to OnFitRequest.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, kFitRequestId));
}

void GLView::FitToWindow()
{
    const std::shared_ptr<CTolvaneDoc> doc = view::GetDocument();
    tl::Bounds box;
    if (doc) {
        const std::shared_ptr<CJob> job = doc->GetJob();
        const std::shared_ptr<const CStock> stock = job ? job->GetStock() : nullptr;
        if (stock) box = stock->GetBounds();
        Point mn, mx;
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (geometry && geometry->GetMinMax(mn, mx)) {
            box.Extend(mn);
            box.Extend(mx);
        }
    }
    // Nothing to fit: keep the camera as it is.
    if (box.IsValid()) {
        const Point centre = (box.GetMin() + box.GetMax()) / 2.0;
        m_engine->CenterOn(centre);
        m_engine->UpdateDepthRange();
        // Scaling about the centre adds 5 % to the full extent: a side from 0 to 100 has centre 50
        // and becomes -2.5 to 102.5.
        const Point low = centre + (box.GetMin() - centre) * 1.05;
        const Point high = centre + (box.GetMax() - centre) * 1.05;
        m_engine->FitBox(low, high);
    }
    // Without the flag, Render would put the frame off when the window is inactive and has no
    // focus.
    Invalidate();
    Redraw();
}

void GLView::OnMouseWheel(wxMouseEvent& event)
{
    // A callback that returns true has taken the wheel, and the camera stays put.
    if (UICallback* cb = m_engine->GetUICallback(); cb && cb->OnMouseWheel(event)) return;
    const int delta = event.GetWheelDelta();
    // Multiplying before dividing keeps part of a notch: with a delta of 120, a rotation of 120
    // gives 10 steps and 30 gives 2. A zero delta gives no steps instead of a division by zero.
    const int steps = delta != 0 ? event.GetWheelRotation() * 10 / delta : 0;
    m_engine->ZoomAt(steps, m_mouseX, m_mouseY);
    m_needsRedraw = true;
    Redraw();
}

void GLView::OnArrowKey(wxKeyEvent&) {}

void GLView::OnSize(wxSizeEvent&)
{
    GetClientSize(&m_clientWidth, &m_clientHeight);
    if (m_context) Redraw();
}

// Left empty so that the background is not erased before a paint, which would flicker; DrawFrame
// clears the buffer itself.
void GLView::OnEraseBackground(wxEraseEvent&) {}

void GLView::OnKeyDown(wxKeyEvent& event)
{
    OnKey(event, true);
}

void GLView::OnKeyUp(wxKeyEvent& event)
{
    OnKey(event, false);
}

// Skipped so that the mouse handler's entry further down the table sees
// them too.
void GLView::OnEnterWindow(wxMouseEvent& event)
{
    event.Skip();
}

void GLView::OnLeaveWindow(wxMouseEvent& event)
{
    event.Skip();
}

void GLView::OnKey(wxKeyEvent& event, bool keyDown)
{
    if (UICallback* cb = m_engine->GetUICallback(); cb && cb->OnKey(event, keyDown)) return;
    bool turned = false;
    if (keyDown) {
        turned = true;
        switch (event.GetKeyCode()) {
        case WXK_UP:
            m_engine->Rotate(0, -40);
            break;
        case WXK_DOWN:
            m_engine->Rotate(0, 40);
            break;
        case WXK_RIGHT:
            m_engine->Rotate(40, 0);
            break;
        case WXK_LEFT:
            m_engine->Rotate(-40, 0);
            break;
        default:
            turned = false;
        }
    }
    // Key releases and keys that turn nothing go on to the default handling.
    if (!turned) event.Skip();
    Redraw();
}

void GLView::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    // During a captured drag the coordinates can go negative outside the window; the stored
    // position then keeps its last value, while the drag code below reads the event directly.
    if (event.GetX() > 0 && event.GetY() > 0) {
        m_mouseX = event.GetX();
        m_mouseY = event.GetY();
    }

    if (type == wxEVT_LEFT_DOWN) {
        if (Pickable::DispatchClick(m_engine.get(), m_mouseX, m_mouseY)) {
            Redraw();
            return;
        }
    } else {
        // The hover result is ignored, so even a hit lets the event go on to the command and the
        // camera. Wheel events pass through here too.
        Pickable::DispatchHover(m_engine.get(), m_mouseX, m_mouseY);
    }

    if (event.GetWheelRotation() != 0) {
        OnMouseWheel(event);
        return;
    }

    UICallback* cb = m_engine->GetUICallback();
    // While the canvas holds the capture for a drag, the command is not asked, so it cannot take
    // the release that ends the drag.
    if (!HasCapture() && cb) {
        UIMouseEvent me;
        me.x = m_mouseX;
        me.y = m_mouseY;
        me.leftDown = type == wxEVT_LEFT_DOWN;
        me.rightDown = type == wxEVT_RIGHT_DOWN;
        me.leftIsDown = event.LeftIsDown();
        me.rightIsDown = event.RightIsDown();
        if (cb->OnMouse(me)) return;
    }

    // Either button's release ends the drag, whichever one started it. The capture test matters
    // because wxWidgets expects ReleaseMouse only from the window that holds it.
    if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) {
        if (HasCapture()) ReleaseMouse();
        m_dragMode = kDragNone;
        m_engine->SetInteracting(false);
        Redraw();
    }

    if (type == wxEVT_LEFT_DOWN) {
        m_dragX = event.GetX();
        m_dragY = event.GetY();
        // Capture keeps motion events coming when the mouse leaves the window. A second button
        // pressed during a drag finds it already held and only changes the mode and the origin.
        if (!HasCapture()) CaptureMouse();
        m_engine->SetInteracting(true);
        m_dragMode = event.ShiftDown() || event.ControlDown() ? kDragZoom : kDragRotate;
    } else if (type == wxEVT_RIGHT_DOWN) {
        m_dragX = event.GetX();
        m_dragY = event.GetY();
        if (!HasCapture()) CaptureMouse();
        m_dragMode = kDragPan;
    }

    if (m_dragMode != kDragNone) {
        // Movement is measured from the previous event, as the origin moves along below. From
        // (100, 50) to (104, 47) gives dx 4 and dy -3, and a pan gets (4, 3) because window y
        // grows downward. The press itself gives a zero move.
        const int dx = event.GetX() - m_dragX;
        const int dy = event.GetY() - m_dragY;
        if (m_dragMode == kDragRotate)
            m_engine->Rotate(dx, dy);
        else if (m_dragMode == kDragPan)
            m_engine->PanPixels(dx, -dy);
        else
            m_engine->Zoom(dy);
        m_engine->SetInteracting(true);
        m_dragX = event.GetX();
        m_dragY = event.GetY();
        m_needsRedraw = true;
    }
    Redraw();
}

void GLView::OnIdle(wxIdleEvent&)
{
    // The running test keeps a stream of idle events from restarting the 150 ms wait over and
    // over.
    if (m_idleTimer && !m_idleTimer->IsRunning()) m_idleTimer->StartOnce(150);
}

void GLView::OnMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so there is nothing to release. Without this reset, later mouse
    // moves with no button held would still move the camera.
    m_dragMode = kDragNone;
    m_engine->SetInteracting(false);
}

void GLView::OnFitRequest(wxCommandEvent&)
{
    FitToWindow();
}

void GLView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create this object even if Render draws nothing; on Windows the region
    // otherwise stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    Render();
}

void GLView::OnTimer()
{
    // The flag gets the put-off frame past the test in Render; without it an inactive window would
    // only start the timer again.
    m_needsRedraw = true;
    Redraw();
}

bool GLView::DrawFrame()
{
    if (!m_context || !SetCurrent(*m_context)) return false;
    // Lights left over from construction are set up here, once, now that the context is current.
    if (m_lightsPending) {
        m_engine->InitLights();
        m_lightsPending = false;
    }
    const double factor = 1.0;
    int width = 0;
    int height = 0;
    GetClientSize(&width, &height);
    if (width != g_loggedWidth || height != g_loggedHeight)
        logInfo("OpenGL Client Size {}, {} ScaleFactor: {}, Effective Size: {}, {} ", width, height, factor,
                width * factor, height * factor);
    m_engine->Resize(static_cast<int>(width * factor), static_cast<int>(height * factor));
    g_loggedWidth = width;
    g_loggedHeight = height;
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(view::GetDisplayThickLines() ? 3.0f : 1.0f);
    m_engine->Render();
    return true;
}

void GLView::Render()
{
    if (!IsShownOnScreen() || !m_context) return;
    wxWindow* top = wxGetTopLevelParent(this);
    auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
    const bool active = frame && frame->IsActive();
    if (active || m_needsRedraw || HasFocus()) {
        if (DrawFrame()) {
            // DrawFrame leaves the picture in the back buffer; the GL commands are completed
            // before the swap shows it.
            glFinish();
            SwapBuffers();
        }
    } else if (m_repaintTimer && !m_repaintTimer->IsRunning()) {
        // Paints arriving within these 30 ms share the one pending timer.
        m_repaintTimer->StartOnce(30);
    }
    m_needsRedraw = false;
}

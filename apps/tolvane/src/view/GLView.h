#pragma once
/// `GLView`: the OpenGL window of the main frame. It owns the camera and
/// render-state engine and its GL context, turns mouse, wheel and key input
/// into camera moves (left drag turns, Shift or Ctrl with left drag zooms,
/// right drag pans, the wheel zooms about the mouse), offers that input
/// first to the pickable objects and to the running command's
/// `UICallback`, and paints frames through the engine. It also fits the
/// camera to the part and the stock.
///
/// Thread rules: GUI thread only. `RequestFit` only queues an event and may
/// be called from any thread; other threads ask for redraws through the
/// main frame.

#include "view/GLEngine.h"

#include <wx/glcanvas.h>
#include <wx/timer.h>

#include <memory>

namespace tlGUI {
class wxCallbackTimer;
}

class GLView : public wxGLCanvas
{
public:
    /// The id of the queued fit request, handled by the canvas itself.
    static constexpr int kFitRequestId = 11021;

    /// A canvas with its own context and engine (lights set up once).
    GLView(wxWindow* parent, const wxGLAttributes& attributes, const wxString& name = "tlGLCanvas");
    ~GLView() override;

    /// Never null.
    CGLEngine* GetEngine() const { return m_engine.get(); }
    /// The next paint renders whatever the window's state.
    void Invalidate() { m_needsRedraw = true; }
    /// Repaints now: the paint handler runs before this returns.
    void Redraw();
    /// Queues a fit of the view (any thread).
    void RequestFit();
    /// Fits the camera to the stock and the part, enlarged by 5 %, and
    /// redraws.
    void FitToWindow();
    /// Wheel zoom about the mouse, unless the command takes the wheel.
    void OnMouseWheel(wxMouseEvent& event);
    /// Arrow keys that reach the frame: nothing.
    void OnArrowKey(wxKeyEvent& event);

    /// Draws one frame into the back buffer with the context made current,
    /// without swapping: the part of a paint that a read-back of the frame
    /// shares. False when the canvas has no context.
    bool DrawFrame();

    /// The stored mouse position (last event with both coordinates > 0).
    wxPoint GetMousePosition() const { return wxPoint(m_mouseX, m_mouseY); }
    /// 0 zoom, 1 pan, 2 rotate, 3 none.
    int GetDragMode() const { return m_dragMode; }

private:
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFitRequest(wxCommandEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event, bool keyDown);
    void OnTimer();
    void Render();

    enum DragMode
    {
        kDragZoom = 0,
        kDragPan = 1,
        kDragRotate = 2,
        kDragNone = 3
    };

    std::shared_ptr<CGLEngine> m_engine;
    bool m_needsRedraw = false;
    int m_dragX = 0;
    int m_dragY = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
    int m_dragMode = kDragNone;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    std::shared_ptr<tlGUI::wxCallbackTimer> m_repaintTimer;
    std::shared_ptr<tlGUI::wxCallbackTimer> m_idleTimer;
    std::unique_ptr<wxGLContext> m_context;
    // The lights wait for the first frame when the context could not be
    // made current at construction (a hidden window).
    bool m_lightsPending = false;

    wxDECLARE_EVENT_TABLE();
};

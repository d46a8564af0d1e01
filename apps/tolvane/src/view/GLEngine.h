#pragma once
/// `CGLEngine`: the camera and render-state engine of the 3-D view. It owns
/// the camera (view parameters and matrices, `tlGL::Camera`), loads the
/// camera's matrices into fixed-function OpenGL, caches the depth-test and
/// lighting state, sets up light 0 and drives one frame by asking the
/// render controller to draw the document. It also holds the running
/// command's `UICallback` and tells it when the view's orientation or scale
/// changed.
///
/// Units: angles in degrees, lengths in model units, window positions in
/// pixels (y downward unless stated).
///
/// Thread rules: everything on the GUI thread that owns the GL context;
/// operations that issue GL calls need that context current (the canvas's
/// paint handler provides it). `Refresh` may be called from any thread.

#include "view/Camera.h"
#include "view/RenderState.h"
#include "view/UICallback.h"

#include <memory>

class CRenderController;
class CTolvaneDoc;

class CGLEngine : public tlGL::RenderState
{
public:
    /// Becomes the current engine (`GetCurrentGLEngine`). Issues no GL call.
    CGLEngine();
    /// Stops being the current engine when it still is.
    ~CGLEngine() override;
    CGLEngine(const CGLEngine&) = delete;
    CGLEngine& operator=(const CGLEngine&) = delete;

    void SetDepthTest(bool on) override;
    void SetLighting(bool on) override;
    void ResetState() override;
    /// Sets the view up first when it never was.
    void GetViewAxes(Point& up, Point& right) override;

    /// Builds the projection and model-view for the document's stock box
    /// and loads them into GL, updates the frustum and the view axes,
    /// notifies the callback when the axes changed, positions the light.
    virtual void SetupView();
    /// Light 0 and the lighting model; once, right after the context exists.
    virtual void InitLights();
    /// Viewport in pixels.
    virtual void Resize(int width, int height);
    /// One frame: depth range, view, lights, state, then the controller
    /// draws the document (nothing without a document).
    virtual void Render();
    virtual void Zoom(int steps);
    virtual void ZoomAt(int steps, int x, int y);
    virtual void Rotate(int dx, int dy);
    /// Light 0 at (1, 1, 5) in eye coordinates.
    virtual void PositionLights();

    void PanPixels(int dx, int dy) { m_camera.PanPixels(dx, dy); }
    void Pan(double a, double b);
    void CenterOn(const Point& p);
    void FitBox(const Point& min, const Point& max);
    void SetTarget(const Point& v) { m_camera.SetTarget(v); }
    void SetRotation(double spin, double tilt) { m_camera.SetRotation(spin, tilt); }
    void ResetView() { m_camera.ResetView(); }
    void SetIsoView() { m_camera.SetIsoView(); }
    void SetInteracting(bool on) { m_interacting = on; }
    bool IsInteracting() const { return m_interacting; }

    /// Near and far from the bounds of everything drawn (the controller's,
    /// else the document's stock, retract height and part) and the grid
    /// square of +-100.
    void UpdateDepthRange();

    /// Eye coordinates of a world point; sets the view up when stale.
    Point WorldToEye(const Point& p);
    /// Window x, y (from the bottom) and depth; sets the view up when stale.
    Pointf Project(const Pointf& p);
    void GetViewportSize(int& w, int& h) const { m_camera.GetViewportSize(w, h); }
    /// See `tlGL::Camera::GetPickRay`; x, y window pixels, y downward.
    bool GetPickRay(double x, double y, Point& origin, Point& dir) const
    {
        return m_camera.GetPickRay(x, y, origin, dir);
    }
    bool PickOnPlane(int x, int y, const Plane& plane, Point& out) const
    {
        return m_camera.PickOnPlane(x, y, plane, out);
    }

    /// Not owned; null clears it.
    void SetUICallback(UICallback* callback) { m_callback = callback; }
    UICallback* GetUICallback() const { return m_callback; }
    /// Detaches the present controller, stores and attaches the new one.
    void SetRenderController(std::shared_ptr<CRenderController> controller);
    std::shared_ptr<CRenderController> GetRenderController() const { return m_controller; }
    /// Asks the main window to redraw the view; any thread.
    void Refresh();

    tlGL::Camera& GetCamera() { return m_camera; }
    const tlGL::Camera& GetCamera() const { return m_camera; }

private:
    std::shared_ptr<CTolvaneDoc> Document() const;

    UICallback* m_callback = nullptr;
    std::shared_ptr<CRenderController> m_controller;
    tlGL::Camera m_camera;
    bool m_interacting = false;
    tlGL::ViewAxes m_lastNotice;
    int m_lightingCache = -1;
    int m_depthCache = -1;
};

/// The engine constructed last; null before the first and after that one
/// is destroyed.
CGLEngine* GetCurrentGLEngine();

#pragma once
/// `tlGL::Camera`: the camera maths of the 3-D view without OpenGL: the view
/// parameters, the orthographic projection and model-view matrices built
/// from them, projecting and unprojecting points, picking rays and fitting.
/// `CGLEngine` owns one and loads its matrices into OpenGL; tests use it
/// without a display.
///
/// Units: angles in degrees (converted to radians only when the matrices are
/// built), lengths in model units, window positions in pixels. The zoom is
/// half the visible height of the window in model units.
///
/// Thread rules: a plain value; the owner (the view's engine) uses it on the
/// GUI thread only.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"
#include "tl/geometry/ViewFrustum.h"

#include <glm/mat4x4.hpp>

namespace tlGL {

/// The view's scale and axes as handed to the running command's callback.
struct ViewAxes
{
    /// 1 / zoom.
    double scale = 1.0;
    /// World directions of the screen's right, up and toward-the-viewer axes,
    /// each of length 1 / zoom.
    Point xAxis;
    Point yAxis;
    Point zAxis;

    /// Scales exactly equal and each pair of axes within 1e-5.
    bool operator==(const ViewAxes& b) const
    {
        return scale == b.scale && zAxis.IsNear(b.zAxis) && xAxis.IsNear(b.xAxis) && yAxis.IsNear(b.yAxis);
    }
};

class Camera
{
public:
    /// Zoom 3, no rotation, no pan, near 1, far 1000, field of view 14
    /// degrees, an empty viewport; matrices not valid.
    Camera() = default;

    /// Stores the viewport size in pixels; the matrices become stale.
    void Resize(int width, int height);
    /// Multiplies the zoom by 1 + |steps| / 100 (positive steps show more
    /// of the scene) or divides by it; never below 0.1. 0 steps do nothing.
    void Zoom(int steps);
    /// Zooms and pans so that the scene point under window pixel (x, y) (y
    /// downward) stays under the mouse.
    void ZoomAt(int steps, int x, int y);
    /// Turns the view by a mouse motion in pixels: dx spins about the part's
    /// vertical axis, dy tilts. The angles are not wrapped.
    void Rotate(int dx, int dy);
    /// Moves the pan offset by a window-pixel amount (dy upward); a motion of
    /// one window width moves the scene by the visible width.
    void PanPixels(int dx, int dy);
    /// Moves the pan offset by (a, b) in eye units and sets the view up.
    void Pan(double a, double b);
    /// Pans so that world point p comes to the centre of the window.
    void CenterOn(const Point& p);
    /// Sets the zoom so that the box fills the window in the current
    /// orientation.
    void FitBox(const Point& min, const Point& max);
    /// spin about Z and tilt about X, degrees.
    void SetRotation(double spin, double tilt);
    /// The view from above, no pan.
    void ResetView();
    /// Tilt -45, spin 45, no pan.
    void SetIsoView();
    /// Sets the pan offset, nothing else.
    void SetTarget(const Point& v) { m_pan = v; }
    /// Clears the pan offset; the matrices become stale.
    void ClearPan();

    /// The box whose centre the view turns about and whose size sets the
    /// camera distance (the job's stock box); an invalid box turns about the
    /// origin at distance 10. Taken by the next set-up.
    void SetPivotBox(const tl::Bounds& box) { m_pivotBox = box; }
    /// Builds the projection and model-view from the parameters, the
    /// frustum and the view axes; the matrices become valid.
    void Setup();
    /// Sets the view up, then chooses near and far so that the eight
    /// corners of `sceneBox` and of the square of +-c (c the grid extent
    /// rounded up to whole spacings) lie between them.
    void UpdateDepthRange(const tl::Bounds& sceneBox, double gridSpacing, double gridExtent);

    /// The point in eye coordinates (float precision); sets the view up
    /// when the matrices are stale.
    Point WorldToEye(const Point& p);
    /// Window x, window y (from the bottom) and depth of p, as gluProject
    /// gives them; sets the view up when the matrices are stale. A point
    /// that projects to w = 0 gives (0, 0, 0).
    Pointf Project(const Pointf& p);
    /// The ray under window pixel (x, y) (y downward) from the last set-up's
    /// matrices. False only when the direction has zero length (origin is
    /// still written).
    bool GetPickRay(double x, double y, Point& origin, Point& dir) const;
    /// The segment from the near to the far plane under window pixel (x, y)
    /// (y downward), from the frustum corners. False when a corner cannot be
    /// formed.
    bool GetPickSegment(double x, double y, Point& nearPt, Point& farPt) const;
    /// The point under window pixel (x, y) on `plane`. True when the pick
    /// line meets the plane (out written) or lies in it (out unchanged).
    bool PickOnPlane(int x, int y, const Plane& plane, Point& out) const;

    void GetViewportSize(int& w, int& h) const;
    bool IsValid() const { return m_valid; }
    bool AxesValid() const { return m_axesValid; }
    ViewAxes GetViewAxes() const;

    double GetZoom() const { return m_zoom; }
    double GetRotX() const { return m_rotX; }
    double GetRotZ() const { return m_rotZ; }
    double GetFov() const { return m_fov; }
    double GetNear() const { return m_near; }
    double GetFar() const { return m_far; }
    Point GetPan() const { return m_pan; }
    Point GetUp() const { return m_up; }
    Point GetRight() const { return m_right; }
    Point GetToward() const { return m_toward; }
    const glm::mat4& GetModelViewF() const { return m_modelViewF; }
    const glm::mat4& GetProjectionF() const { return m_projectionF; }
    const double (&GetModelView() const)[16] { return m_modelView; }
    const double (&GetProjection() const)[16] { return m_projection; }
    const CViewFrustum& GetFrustum() const { return m_frustum; }

private:
    tl::Bounds m_pivotBox;
    double m_zoom = 3.0;
    double m_rotX = 0.0;
    double m_rotZ = 0.0;
    double m_fov = 14.0;
    double m_near = 1.0;
    double m_far = 1000.0;
    double m_height = 0.0;
    double m_width = 0.0;
    Point m_pan;
    Point m_up;
    Point m_right;
    Point m_toward;
    bool m_axesValid = false;
    bool m_valid = false;
    double m_modelView[16] = {};
    double m_projection[16] = {};
    glm::mat4 m_modelViewF{1.0f};
    glm::mat4 m_projectionF{1.0f};
    int m_viewport[4] = {};
    CViewFrustum m_frustum;
};

} // namespace tlGL

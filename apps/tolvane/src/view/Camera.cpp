/*
 * Holds the view as a few numbers (zoom, two angles, pan, pivot box, depth range) that Setup turns
 * into matrices, frustum and view axes. Many of the changing methods only mark the matrices stale,
 * and WorldToEye and Project rebuild them on demand. The picking methods are const and work from
 * the last Setup, so it must have run after the latest change. Eye coordinates are model lengths
 * divided by the zoom, which is why fitting and centring multiply by the zoom again.
 */
#include "view/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace tlGL {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// The eight corners of a box in the order min, +x, +y, +xy, +z, +xz, +yz, max.
void BoxCorners(const Point& mn, const Point& mx, Point (&out)[8])
{
    out[0] = mn;
    out[1] = Point(mx.x, mn.y, mn.z);
    out[2] = Point(mn.x, mx.y, mn.z);
    out[3] = Point(mx.x, mx.y, mn.z);
    out[4] = Point(mn.x, mn.y, mx.z);
    out[5] = Point(mx.x, mn.y, mx.z);
    out[6] = Point(mn.x, mx.y, mx.z);
    out[7] = mx;
}

} // namespace

// The sizes are kept as double, so width / height is a true ratio (800 / 600 gives 1.333). Setup
// divides by the height and by the resulting ratio, so both sizes must be non-zero before it runs.
void Camera::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_viewport[0] = 0;
    m_viewport[1] = 0;
    m_viewport[2] = width;
    m_viewport[3] = height;
    m_valid = false;
}

// Dividing by the same factor makes opposite steps cancel: 10 steps multiply by 1.1 and -10 divide
// by 1.1, unless the floor of 0.1 cuts in.
void Camera::Zoom(int steps)
{
    if (steps == 0) return;
    const double x = std::abs(steps * 0.01);
    if (steps > 0)
        m_zoom *= 1.0 + x;
    else
        m_zoom *= 1.0 / (1.0 + x);
    if (m_zoom < 0.1) m_zoom = 0.1;
    m_valid = false;
}

void Camera::ZoomAt(int steps, int x, int y)
{
    const double oldZoom = m_zoom;
    Zoom(steps);
    // Read back rather than computed, because Zoom stops at its floor; zooming in further from
    // there leaves both values equal and the pan at zero.
    const double newZoom = m_zoom;
    const double m = std::min(oldZoom, newZoom);
    const double ex = x - m_width / 2;
    // Window y runs downward and the pan upward, hence the opposite signs of ex and ey in the call
    // below.
    const double ey = y - m_height / 2;
    PanPixels(static_cast<int>(std::trunc(-ex / m * (oldZoom - newZoom))),
              static_cast<int>(std::trunc(ey / m * (oldZoom - newZoom))));
}

// The zoom and the window width cancel out, so a pixel turns the view equally far on both axes and
// at every zoom. With a field of view of 14 degrees and a height of 600, 10 pixels turn it by
// about 1.2 degrees.
void Camera::Rotate(int dx, int dy)
{
    const double k = m_zoom * std::atan(m_fov * 3.141592653589793 / 180 / 2) * 2;
    if (dx != 0) m_rotZ += 300 * std::atan(dx * (m_width / m_height * k) / m_width / m_zoom);
    if (dy != 0) m_rotX += 300 * std::atan(dy * k / m_height / m_zoom);
    m_valid = false;
}

// The visible height is 2 * zoom and the visible width that times the aspect. At zoom 3 in an 800
// x 600 window, 80 pixels to the right move the pan by 0.1 * 3 * 2 * 1.333 = 0.8 model units.
void Camera::PanPixels(int dx, int dy)
{
    const double aspect = m_width / m_height;
    m_pan.x += dx / m_width * m_zoom * 2 * aspect;
    m_pan.y += dy / m_height * m_zoom * 2;
}

void Camera::Pan(double a, double b)
{
    // The pan is applied before the scaling by 1 / zoom, so it is held in model units: 0.5 eye
    // units at zoom 3 become 1.5.
    m_pan += Point(a * m_zoom, b * m_zoom, 0.0);
    m_valid = false;
    Setup();
}

void Camera::CenterOn(const Point& p)
{
    // WorldToEye rebuilds only stale matrices, and a new target or pivot box does not mark them
    // stale, so the set-up is forced here.
    Setup();
    const Point e = WorldToEye(p);
    Pan(-e.x, -e.y);
}

// Measures the box in eye units under the present zoom and scales back to model units; the larger
// need of height and width wins. At zoom 3 and aspect 2, an eye size of 4 x 1 asks for 3 by width
// and 1.5 by height, so the zoom becomes 3. The pan is left alone, so centring is a separate step.
void Camera::FitBox(const Point& min, const Point& max)
{
    Setup();
    Point corners[8];
    BoxCorners(min, max, corners);
    tl::Bounds box;
    for (const Point& c : corners) box.Extend(WorldToEye(c));
    const Point size = box.GetMax() - box.GetMin();
    const double aspect = m_width / m_height;
    m_zoom = std::max(m_zoom * size.y / 2, m_zoom * size.x / (2 * aspect));
}

void Camera::SetRotation(double spin, double tilt)
{
    m_rotZ = spin;
    m_rotX = tilt;
    m_valid = false;
}

void Camera::ResetView()
{
    m_rotX = 0.0;
    m_rotZ = 0.0;
    m_pan = Point();
    m_valid = false;
}

// The zoom is kept, as it is in ResetView.
void Camera::SetIsoView()
{
    m_rotX = -45.0;
    m_rotZ = 45.0;
    m_pan = Point();
    m_valid = false;
}

void Camera::ClearPan()
{
    m_pan = Point();
    m_valid = false;
}

void Camera::Setup()
{
    const double aspect = m_width / m_height;
    // glOrtho's matrix in double, as OpenGL would hand it back.
    std::fill(std::begin(m_projection), std::end(m_projection), 0.0);
    m_projection[0] = 1.0 / aspect;
    m_projection[5] = 1.0;
    m_projection[10] = -2.0 / (m_far - m_near);
    m_projection[14] = -(m_far + m_near) / (m_far - m_near);
    m_projection[15] = 1.0;
    m_projectionF = glm::ortho(static_cast<float>(-aspect), static_cast<float>(aspect), -1.0f, 1.0f,
                               static_cast<float>(m_near), static_cast<float>(m_far));

    // A point 3 units above the centre at zoom 3 lands at eye y 1, the upper edge of the
    // projection.
    const float s = static_cast<float>(1.0 / m_zoom);
    Point c;
    Point size;
    if (m_pivotBox.IsValid()) {
        c = (m_pivotBox.GetMin() + m_pivotBox.GetMax()) / 2.0;
        size = m_pivotBox.GetSize();
    }
    // The sum of the three sides is at least the box's diagonal, and a tiny or missing box still
    // gets distance 10. A box of 20 x 30 x 5 gives 55.
    const double d = std::max(size.x + size.y + size.z, 10.0);

    // Each call multiplies on the right, so a point meets them in reverse: moved to the pivot,
    // spun about Z, tilted about X, panned, scaled, then pushed away by d. Panning after the
    // rotations keeps the pan along the screen's axes; another order would make it turn with the
    // part.
    glm::mat4 m = glm::lookAt(glm::vec3(0.0f, 0.0f, static_cast<float>(d)), glm::vec3(0.0f),
                              glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::scale(m, glm::vec3(s, s, s));
    m = glm::translate(m, glm::vec3(m_pan.x, m_pan.y, m_pan.z));
    m = glm::rotate(m, static_cast<float>(m_rotX * kDegToRad), glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, static_cast<float>(m_rotZ * kDegToRad), glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::translate(m, glm::vec3(-c.x, -c.y, -c.z));
    m_modelViewF = m;
    const float* mf = glm::value_ptr(m_modelViewF);
    for (int i = 0; i < 16; ++i) m_modelView[i] = mf[i];

    m_valid = true;
    m_frustum.Update(m_projection, m_modelView);
    // The matrix is stored by columns, so entries 0, 4 and 8 form its first row: the world
    // direction that raises eye x.
    m_right = Point(m_modelView[0], m_modelView[4], m_modelView[8]);
    m_up = Point(m_modelView[1], m_modelView[5], m_modelView[9]);
    m_toward = Point(m_modelView[2], m_modelView[6], m_modelView[10]);
    m_axesValid = true;
}

// The model-view does not depend on near and far, so the old range does not disturb the measuring.
// The new range enters the projection at the next Setup.
void Camera::UpdateDepthRange(const tl::Bounds& sceneBox, double gridSpacing, double gridExtent)
{
    Setup();
    tl::Bounds depth;
    Point corners[8];
    if (sceneBox.IsValid()) {
        BoxCorners(sceneBox.GetMin(), sceneBox.GetMax(), corners);
        for (const Point& p : corners) depth.Extend(WorldToEye(p));
    }
    if (gridSpacing != 0.0 && gridExtent != 0.0) {
        // Spacing 10 and extent 25 give c = 30, the last whole grid line. The check above keeps a
        // zero spacing out of this division.
        const double c = gridSpacing * std::trunc(std::ceil(gridExtent / gridSpacing));
        BoxCorners(Point(-c, -c, -1), Point(c, c, 1), corners);
        for (const Point& p : corners) depth.Extend(WorldToEye(p));
    }
    if (!depth.IsValid()) return;
    // The eye looks along -z, so the largest z is the nearest: eye depths from -60 to -50 give
    // near 50 and far 61. Near may be negative, which an orthographic projection allows. Far stays
    // at least 1 beyond near, so Setup does not divide by zero.
    m_near = -depth.GetMax().z;
    m_far = std::max(-depth.GetMin().z + 1.0, m_near + 1.0);
}

Point Camera::WorldToEye(const Point& p)
{
    if (!m_valid) Setup();
    const glm::vec4 e = m_modelViewF * glm::vec4(static_cast<float>(p.x), static_cast<float>(p.y),
                                                 static_cast<float>(p.z), 1.0f);
    return Point(e.x, e.y, e.z);
}

Pointf Camera::Project(const Pointf& p)
{
    if (!m_valid) Setup();
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double eye[4];
    double clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = m_modelView[r] * in[0] + m_modelView[4 + r] * in[1] + m_modelView[8 + r] * in[2] +
                 m_modelView[12 + r] * in[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = m_projection[r] * eye[0] + m_projection[4 + r] * eye[1] + m_projection[8 + r] * eye[2] +
                  m_projection[12 + r] * eye[3];
    if (clip[3] == 0.0) return Pointf();
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    const double nz = clip[2] / clip[3];
    // Maps -1..1 to the viewport, with y growing upward, whereas the picking methods take y
    // downward.
    return Pointf(static_cast<float>(m_viewport[0] + (1.0 + nx) * m_viewport[2] / 2.0),
                  static_cast<float>(m_viewport[1] + (1.0 + ny) * m_viewport[3] / 2.0),
                  static_cast<float>((1.0 + nz) / 2.0));
}

bool Camera::GetPickRay(double x, double y, Point& origin, Point& dir) const
{
    const float ndcX = static_cast<float>(2.0 * x / m_viewport[2] - 1.0);
    const float ndcY = static_cast<float>(1.0 - 2.0 * y / m_viewport[3]);
    // Depth 0 lies midway between near and far, so the origin is inside the scene's depth and
    // points nearer to the viewer lie behind it along the ray.
    const glm::vec4 o = glm::inverse(m_projectionF * m_modelViewF) * glm::vec4(ndcX, ndcY, 0.0f, 1.0f);
    origin = Point(o.x, o.y, o.z);
    // All rays of an orthographic view are parallel, so the direction does not depend on the
    // pixel. The 0 in w keeps the translation out, and the inverse scaling makes the length equal
    // to the zoom, hence the normalising.
    const glm::vec4 d = glm::inverse(m_modelViewF) * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f);
    dir = Point(d.x, d.y, d.z);
    return dir.Normalize();
}

bool Camera::GetPickSegment(double x, double y, Point& nearPt, Point& farPt) const
{
    if (!m_frustum.IsInitialized()) return false;
    const Plane nearP = m_frustum.GetNearPlane();
    const Plane farP = m_frustum.GetFarPlane();
    const Plane top = m_frustum.GetTopPlane();
    const Plane bottom = m_frustum.GetBottomPlane();
    const Plane left = m_frustum.GetLeftPlane();
    const Plane right = m_frustum.GetRightPlane();
    // Three corners of each face are enough: a is the top left, and the edges to b and c span the
    // face. Pixel (400, 0) of an 800-wide window therefore lies halfway from a to b.
    Point a, b, c, d, e, f;
    if (!Plane::IntersectPlanes(nearP, top, left, a) || !Plane::IntersectPlanes(nearP, top, right, b) ||
        !Plane::IntersectPlanes(nearP, bottom, left, c) || !Plane::IntersectPlanes(farP, top, left, d) ||
        !Plane::IntersectPlanes(farP, top, right, e) || !Plane::IntersectPlanes(farP, bottom, left, f))
        return false;
    int w = 0;
    int h = 0;
    GetViewportSize(w, h);
    const double fx = x / w;
    const double fy = y / h;
    nearPt = a + (b - a) * fx + (c - a) * fy;
    farPt = d + (e - d) * fx + (f - d) * fy;
    return true;
}

bool Camera::PickOnPlane(int x, int y, const Plane& plane, Point& out) const
{
    Point nearPt, farPt;
    if (!GetPickSegment(x, y, nearPt, farPt)) return false;
    return plane.IntersectLine(nearPt, farPt, out) != 0;
}

void Camera::GetViewportSize(int& w, int& h) const
{
    w = static_cast<int>(m_width);
    h = static_cast<int>(m_height);
}

// The scale follows the zoom at once while the axes date from the last Setup, so the two agree
// only after a set-up at the current zoom.
ViewAxes Camera::GetViewAxes() const
{
    return ViewAxes{1.0 / m_zoom, m_right, m_up, m_toward};
}

} // namespace tlGL

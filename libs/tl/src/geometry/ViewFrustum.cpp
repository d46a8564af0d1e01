/*
 * Takes the six clipping planes out of an OpenGL projection and model-view pair and finds the eye
 * point from them. Update must run first: it fills the planes and sets the flag that the getters
 * and GetEyePoint test, and they throw while it is unset. A later Update replaces the planes.
 */
#include "tl/geometry/ViewFrustum.h"

#include "tl/core/Exception.h"

#include <string>

namespace tlGL {

namespace {

void throwUninitialised(const char* operation)
{
    throw tl::Exception(std::string("tlGL::CViewFrustum::") + operation + "() - Frustum not initialized");
}

} // namespace

bool CViewFrustum::Update(const double (&projection)[16], const double (&modelView)[16])
{
    const double* P = projection;
    const double* MV = modelView;
    // The clip matrix projection x model-view, as OpenGL multiplies them.
    double c[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            c[i * 4 + j] = MV[i * 4 + 0] * P[0 * 4 + j] + MV[i * 4 + 1] * P[1 * 4 + j] +
                           MV[i * 4 + 2] * P[2 * 4 + j] + MV[i * 4 + 3] * P[3 * 4 + j];

    // Row k of the clip matrix.
    auto row = [&c](int k, int n) { return c[n * 4 + k]; };
    // A point is inside when -w <= x <= w, and likewise for y and z. So w + x >= 0 gives the left
    // plane, row 3 plus row 0, and w - x >= 0 the right one, row 3 minus row 0.
    auto plane = [&row](int k, double sign) {
        return Plane(row(3, 0) + sign * row(k, 0), row(3, 1) + sign * row(k, 1), row(3, 2) + sign * row(k, 2),
                     row(3, 3) + sign * row(k, 3));
    };
    m_planes[kRight] = plane(0, -1.0);
    m_planes[kLeft] = plane(0, 1.0);
    m_planes[kBottom] = plane(1, 1.0);
    m_planes[kTop] = plane(1, -1.0);
    m_planes[kFar] = plane(2, -1.0);
    m_planes[kNear] = plane(2, 1.0);
    m_initialised = true;
    return true;
}

// The operation is the public getter's name, passed along so that the exception can name the call
// that came too early.
Plane CViewFrustum::GetPlane(int which, const char* operation) const
{
    if (!m_initialised) throwUninitialised(operation);
    return m_planes[which];
}

Plane CViewFrustum::GetNearPlane() const
{
    return GetPlane(kNear, "GetNearPlane");
}

Plane CViewFrustum::GetFarPlane() const
{
    return GetPlane(kFar, "GetFarPlane");
}

Plane CViewFrustum::GetTopPlane() const
{
    return GetPlane(kTop, "GetTopPlane");
}

Plane CViewFrustum::GetBottomPlane() const
{
    return GetPlane(kBottom, "GetBottomPlane");
}

Plane CViewFrustum::GetLeftPlane() const
{
    return GetPlane(kLeft, "GetLeftPlane");
}

Plane CViewFrustum::GetRightPlane() const
{
    return GetPlane(kRight, "GetRightPlane");
}

// Finds the near and far corners on the top left and top right edges, then the point where the
// lines through them come closest. In a perspective view those edges meet at the eye; in a
// parallel projection they have no common point.
bool CViewFrustum::GetEyePoint(Point& eye) const
{
    if (!m_initialised) throwUninitialised("GetEyePoint");
    const Plane& n = m_planes[kNear];
    const Plane& f = m_planes[kFar];
    const Plane& t = m_planes[kTop];
    const Plane& l = m_planes[kLeft];
    const Plane& r = m_planes[kRight];
    Point ntl, ntr, ftl, ftr;
    bool ok = Plane::IntersectPlanes(n, t, l, ntl);
    // The call stands before "&& ok" so that it still runs after an earlier failure; swapped, the
    // short circuit would skip it.
    ok = Plane::IntersectPlanes(n, t, r, ntr) && ok;
    ok = Plane::IntersectPlanes(f, t, l, ftl) && ok;
    ok = Plane::IntersectPlanes(f, t, r, ftr) && ok;
    ok = ClosestPointOfLines(ntl, ftl, ntr, ftr, eye) && ok;
    return ok;
}

} // namespace tlGL

#pragma once
/// The six bounding planes of the 3-D view's viewing volume, computed from the
/// projection and model-view matrices. This library never touches OpenGL:
/// the view reads the two matrices from its current context (glGetDoublev
/// with GL_PROJECTION_MATRIX and GL_MODELVIEW_MATRIX) and hands them to
/// `Update`.
///
/// Every stored normal points into the frustum. The planes are built with
/// the four-number `Plane` constructor from the clip-plane coefficients
/// (A, B, C, D), so `Plane::IntersectPlanes` of three of them gives a true
/// corner of the frustum (the point of A x + B y + C z + D = 0), while the
/// point stored with each plane lies on A x + B y + C z = D.
///
/// No lock of its own: the owner (the view) uses it from one thread.

#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

namespace tlGL {

class CViewFrustum
{
public:
    /// All six planes are the default plane; not initialised.
    CViewFrustum() = default;

    /// Recomputes the six planes from the projection and model-view matrices,
    /// each sixteen doubles in OpenGL's column-major order, and marks the
    /// frustum initialised. Always returns true. Matrices that zero a
    /// plane's (A, B, C) give a plane of NaN coordinates.
    bool Update(const double (&projection)[16], const double (&modelView)[16]);

    /// False until the first `Update`.
    bool IsInitialized() const { return m_initialised; }

    /// Copies of the planes as of the last `Update`. Each throws
    /// `tl::Exception` ("tlGL::CViewFrustum::GetNearPlane() - Frustum not
    /// initialized" and so on) before the first `Update`.
    Plane GetNearPlane() const;
    Plane GetFarPlane() const;
    Plane GetTopPlane() const;
    Plane GetBottomPlane() const;
    Plane GetLeftPlane() const;
    Plane GetRightPlane() const;

    /// The eye point as the meeting point of the two top edges of the
    /// frustum. False when a corner or the meeting point cannot be found (a
    /// parallel projection); `eye` may still have been written then. Throws
    /// `tl::Exception` before the first `Update`.
    bool GetEyePoint(Point& eye) const;

private:
    enum
    {
        kNear,
        kFar,
        kTop,
        kBottom,
        kLeft,
        kRight,
        kPlaneCount
    };

    Plane GetPlane(int which, const char* operation) const;

    Plane m_planes[kPlaneCount];
    bool m_initialised = false;
};

} // namespace tlGL

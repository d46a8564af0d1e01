#pragma once
/// The pending placement of one mesh object while the user arranges a model:
/// a uniform scale about the origin, a second uniform scale and rotations
/// about the centre of the object's bounds, and a final translation. The
/// triangles stay where they are until the object bakes the placement in
/// (`tlPolygonObject::ApplyTransform`); the placement is never stored in a
/// job file.
///
/// Rotation sense: the matrix turns points counter-clockwise seen from the
/// positive end of each axis (right-handed), the opposite of the rotations
/// of geometry (`tlPolygonObject::RotateZ`, `CTransform::SetRotation`).
///
/// A plain value, copied whole; any thread, no locking. No field has a range
/// limit: angles accumulate without wrapping and scales are stored as given.

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"

#include <glm/mat4x4.hpp>

class ObjectTransform
{
public:
    /// The identity placement.
    ObjectTransform() = default;

    /// Uniform scale about the origin, applied before anything else.
    void SetScale(double s) { scale = s; }
    /// Uniform scale about the centre of the bounds, before the rotations.
    void SetScale2(double s) { scale2 = s; }
    /// Angles in degrees.
    void SetRotationX(double a) { rotX = a; }
    void SetRotationY(double a) { rotY = a; }
    void SetRotationZ(double a) { rotZ = a; }
    void SetRotation(double ax, double ay, double az);
    /// Adds the increments (degrees) to the three angles.
    void AddRotation(double dx, double dy, double dz);
    /// The final translation, in the model's length unit.
    void SetTranslation(const Point& p) { translation = p; }
    void AddTranslation(const Point& p) { translation += p; }
    void AddTranslation(double dx, double dy, double dz);

    /// The single-precision matrix (column vectors (x, y, z, 1)) that places a
    /// point p at t + c + Rz Ry Rx (scale2 (scale p - c)), with c the centre
    /// of `bounds` and t the translation. Callers pass the object's own
    /// unplaced bounds.
    glm::mat4 GetMatrix(tl::Bounds bounds) const;

    double scale = 1.0;
    double scale2 = 1.0;
    /// Degrees.
    double rotX = 0.0;
    double rotY = 0.0;
    double rotZ = 0.0;
    Point translation;
};

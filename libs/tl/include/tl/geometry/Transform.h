#pragma once
/// Rigid transforms (`CTransform`), the program-zero frame of a setup
/// (`CProgramZero`) and the two small matrix types behind them.
///
/// Points are row vectors: a point p given in a frame maps to
/// origin + p.x * row 0 + p.y * row 1 + p.z * row 2, row i holding the
/// direction of the frame's axis i in the outer coordinates. Lengths are in
/// the caller's unit, angles in radians unless stated otherwise. All types are
/// plain values: any thread, no locking.

#include "tl/geometry/Point.h"

#include <glm/mat4x4.hpp>

/// Nine doubles in row-major order.
class Matrix3x3
{
public:
    /// v on the diagonal, 0 elsewhere (1 gives the identity).
    explicit Matrix3x3(double v);
    /// Row-major: (m00, m01, m02) is row 0, and so on.
    Matrix3x3(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
              double m22);

    static Matrix3x3 Identity() { return Matrix3x3(1.0); }

    /// Pointer to the three doubles of row i; no range check.
    double* operator[](int row) { return m_e[row]; }
    const double* operator[](int row) const { return m_e[row]; }

    /// Exact comparison of all nine elements (NaN never equal).
    bool operator==(const Matrix3x3& b) const;
    /// Every element divided by d, in place.
    Matrix3x3& operator/=(double d);

    double Determinant() const;
    /// The inverse, given the determinant (0: not computed yet, computed
    /// here). A matrix whose determinant is within the double epsilon of 0
    /// yields the identity; no error is reported.
    Matrix3x3 Inverse(double det = 0.0) const;

private:
    double m_e[3][3];
};

/// Row vector times matrix: (sum_i p_i M_i0, sum_i p_i M_i1, sum_i p_i M_i2).
Point operator*(const Point& p, const Matrix3x3& m);

/// Sixteen doubles in row-major order, used to hand a transform to the view.
class Matrix4x4
{
public:
    /// v on the diagonal, 0 elsewhere.
    explicit Matrix4x4(double v);
    /// Upper-left 3 x 3 is m, the rest of row 3 and column 3 zero, (3, 3) one.
    explicit Matrix4x4(const Matrix3x3& m);

    /// Identity with column 3 = (x, y, z, 1).
    static Matrix4x4 Translation(double x, double y, double z);

    double* operator[](int row) { return m_e[row]; }
    const double* operator[](int row) const { return m_e[row]; }

    /// (A x B)ij = sum_k Aik Bkj.
    Matrix4x4 operator*(const Matrix4x4& b) const;
    /// Element (r, c) of the result is element (c, r) of this one.
    Matrix4x4 Transposed() const;

private:
    double m_e[4][4];
};

/// The view library's 4 x 4 float matrix whose element at row r, column c is
/// element (r, c) of m, rounded to float (glm stores column by column).
glm::mat4 ToGlmMat4(const Matrix4x4& m);

/// An origin and three axis rows placing one frame in another.
class CTransform
{
public:
    /// Identity at the origin.
    CTransform() = default;

    /// Identity matrix, origin (0, 0, 0).
    void SetIdentity();
    /// Replaces the matrix by the rotation by `angle` (radians) about `axis`;
    /// the origin is untouched. The axis is made unit; a zero axis throws the
    /// `const char*` of `Point::MakeUnit` and leaves the matrix unchanged.
    /// Applied to points (row vectors) it turns them by -angle about the axis
    /// in the right-handed sense: about +Z by 90 degrees, +X goes to -Y.
    void SetRotation(Point axis, double angle);

    Matrix3x3 GetMatrix() const { return m_matrix; }
    /// Accepts any matrix; orthonormal rows are not enforced.
    void SetMatrix(const Matrix3x3& m) { m_matrix = m; }
    Point GetOrigin() const { return m_origin; }
    void SetOrigin(const Point& o) { m_origin = o; }

    /// origin + p * matrix.
    Point Apply(const Point& p) const;
    /// (p - origin) * inverse(matrix), the inverse computed on every call. A
    /// singular matrix degenerates to p - origin.
    Point ApplyInverse(const Point& p) const;
    /// `Apply` in double, rounded back to float.
    Pointf ApplyF(const Pointf& p) const;
    /// The origin rounded to float is subtracted in float; the rest is done
    /// in double and rounded back to float.
    Pointf ApplyInverseF(const Pointf& p) const;

    /// translation(origin) x Matrix4x4(matrix): rows (M00, M01, M02, o.x), ...
    /// The upper-left block is the matrix itself, not its transpose.
    Matrix4x4 GetMatrix4x4() const;

    /// The matrix is exactly the identity; the origin is not looked at.
    bool IsIdentity() const;

private:
    Point m_origin;
    Matrix3x3 m_matrix{1.0};
};

/// The program-zero frame of one machining setup: axes and origin, plus the
/// angle in degrees to which a 4th (rotary) axis is indexed.
class CProgramZero
{
public:
    /// Identity axes at the origin, angle 0.
    CProgramZero() = default;

    /// Identity axes at o, angle 0.
    static CProgramZero FromOrigin(const Point& o);
    /// Rotation about +X by `degrees`, origin o, indexing angle `degrees`.
    static CProgramZero FromAngle(double degrees, const Point& o);
    /// Rows u, v and u x v, each made unit (v is not made perpendicular to
    /// u); origin o; angle 0. Zero or parallel directions throw the
    /// `const char*` of `Point::MakeUnit`.
    static CProgramZero FromAxes(Point o, Point u, Point v);

    CTransform GetTransform() const { return m_transform; }
    Point GetOrigin() const { return m_transform.GetOrigin(); }
    void SetOrigin(const Point& o) { m_transform.SetOrigin(o); }
    /// Row 0 of the matrix.
    Point GetXAxis() const;
    /// The unit vector of (Z axis x X axis); row 1 is not read. Throws the
    /// `const char*` of `Point::MakeUnit` when rows 2 and 0 are parallel.
    Point GetYAxis() const;
    /// Row 2 of the matrix.
    Point GetZAxis() const;
    /// The indexing angle in degrees.
    double GetAngle() const { return m_angle; }
    /// The matrix is not exactly the identity.
    bool HasRotation() const { return !m_transform.IsIdentity(); }
    bool IsValid() const { return true; }

private:
    CTransform m_transform;
    double m_angle = 0.0;
};

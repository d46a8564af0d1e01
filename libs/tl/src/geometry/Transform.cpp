/*
 * Does the matrix algebra behind placed coordinate systems and takes points in and out of them.
 * Points are row vectors: a point times a 3x3 matrix sums the rows weighted by x, y and z, so the
 * rows are the images of the axes. CTransform pairs such a matrix with an origin; it applies the
 * matrix first and adds the origin second, and the inverse undoes the two in the opposite order.
 * CProgramZero fills a CTransform from an origin, an angle or two axes, and reads the axes back
 * from the rows.
 */
#include "tl/geometry/Transform.h"

#include "tl/core/num_utils.h"

#include <cmath>
#include <limits>

Matrix3x3::Matrix3x3(double v)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_e[r][c] = r == c ? v : 0.0;
}

Matrix3x3::Matrix3x3(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                     double m21, double m22)
    : m_e{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}
{}

// Compares exactly, with no tolerance; a NaN element makes a matrix unequal even to itself.
bool Matrix3x3::operator==(const Matrix3x3& b) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(m_e[r][c] == b.m_e[r][c])) return false;
    return true;
}

Matrix3x3& Matrix3x3::operator/=(double d)
{
    for (auto& row : m_e)
        for (double& e : row) e /= d;
    return *this;
}

double Matrix3x3::Determinant() const
{
    const auto& m = m_e;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
           m[1][0] * (m[0][2] * m[2][1] - m[0][1] * m[2][2]) +
           m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}

// Divides the adjugate by the determinant. A det of 0 asks for it to be worked out here; another
// value is used as given. A determinant within epsilon of zero gives the identity, so a uniform
// scale of 1e-6, with determinant 1e-18, comes back as the identity too.
Matrix3x3 Matrix3x3::Inverse(double det) const
{
    if (det == 0.0) det = Determinant();
    if (std::fabs(det - 0.0) <= std::numeric_limits<double>::epsilon()) return Identity();
    const auto& m = m_e;
    Matrix3x3 r(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
                m[0][1] * m[1][2] - m[0][2] * m[1][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
                m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    r /= det;
    return r;
}

Point operator*(const Point& p, const Matrix3x3& m)
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0], p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
}

Matrix4x4::Matrix4x4(double v)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_e[r][c] = r == c ? v : 0.0;
}

Matrix4x4::Matrix4x4(const Matrix3x3& m) : Matrix4x4(0.0)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_e[r][c] = m[r][c];
    m_e[3][3] = 1.0;
}

Matrix4x4 Matrix4x4::Translation(double x, double y, double z)
{
    Matrix4x4 t(1.0);
    t.m_e[0][3] = x;
    t.m_e[1][3] = y;
    t.m_e[2][3] = z;
    return t;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const
{
    Matrix4x4 r(0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m_e[i][j] += m_e[i][k] * b.m_e[k][j];
    return r;
}

Matrix4x4 Matrix4x4::Transposed() const
{
    Matrix4x4 r(0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m_e[i][j] = m_e[j][i];
    return r;
}

glm::mat4 ToGlmMat4(const Matrix4x4& m)
{
    glm::mat4 g(1.0f);
    // glm subscripts the column first, hence the swapped indices.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g[c][r] = static_cast<float>(m[r][c]);
    return g;
}

void CTransform::SetIdentity()
{
    m_matrix = Matrix3x3::Identity();
    m_origin = Point();
}

// Axis-angle matrix, with the angle in radians; the origin keeps its value. Under the row-vector
// product of Apply, 90 degrees about X takes (0, 1, 0) to (0, 0, -1).
void CTransform::SetRotation(Point axis, double angle)
{
    axis.MakeUnit();
    const double x = axis.x, y = axis.y, z = axis.z;
    const double s = std::sin(angle), c = std::cos(angle), t = 1.0 - c;
    m_matrix = Matrix3x3(x * x + (1.0 - x * x) * c, x * y * t - z * s, x * z * t + y * s, //
                         x * y * t + z * s, y * y + (1.0 - y * y) * c, y * z * t - x * s, //
                         x * z * t - y * s, y * z * t + x * s, z * z + (1.0 - z * z) * c);
}

Point CTransform::Apply(const Point& p) const
{
    return m_origin + p * m_matrix;
}

Point CTransform::ApplyInverse(const Point& p) const
{
    return (p - m_origin) * m_matrix.Inverse();
}

Pointf CTransform::ApplyF(const Pointf& p) const
{
    return Pointf(Apply(Point(p)));
}

Pointf CTransform::ApplyInverseF(const Pointf& p) const
{
    const Pointf d = p - Pointf(m_origin);
    return Pointf(Point(d) * m_matrix.Inverse());
}

Matrix4x4 CTransform::GetMatrix4x4() const
{
    return Matrix4x4::Translation(m_origin.x, m_origin.y, m_origin.z) * Matrix4x4(m_matrix);
}

// Looks at the matrix and not at the origin, so a transform that merely shifts points also answers
// true.
bool CTransform::IsIdentity() const
{
    return m_matrix == Matrix3x3::Identity();
}

CProgramZero CProgramZero::FromOrigin(const Point& o)
{
    CProgramZero pz;
    pz.m_transform.SetOrigin(o);
    return pz;
}

CProgramZero CProgramZero::FromAngle(double degrees, const Point& o)
{
    CProgramZero pz;
    pz.m_transform.SetRotation(Point(1.0, 0.0, 0.0), degToRad(degrees));
    pz.m_transform.SetOrigin(o);
    pz.m_angle = degrees;
    return pz;
}

// The unit axes become the rows, so Apply sends (1, 0, 0) to o plus unit u. The arguments are
// copies, so the caller's axes keep their lengths.
CProgramZero CProgramZero::FromAxes(Point o, Point u, Point v)
{
    CProgramZero pz;
    Point w = u.Cross(v);
    w.MakeUnit();
    u.MakeUnit();
    v.MakeUnit();
    pz.m_transform.SetMatrix(Matrix3x3(u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z));
    pz.m_transform.SetOrigin(o);
    return pz;
}

Point CProgramZero::GetXAxis() const
{
    const Matrix3x3 m = m_transform.GetMatrix();
    return {m[0][0], m[0][1], m[0][2]};
}

Point CProgramZero::GetZAxis() const
{
    const Matrix3x3 m = m_transform.GetMatrix();
    return {m[2][0], m[2][1], m[2][2]};
}

// Derived from Z and X instead of read from row 1, so it is perpendicular to both even when
// FromAxes was given a v that was not square to u.
Point CProgramZero::GetYAxis() const
{
    Point y = GetZAxis().Cross(GetXAxis());
    y.MakeUnit();
    return y;
}

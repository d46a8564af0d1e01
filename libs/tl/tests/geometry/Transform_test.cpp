/*
 * Pins down the conventions of CTransform, the 3x3 and 4x4 matrices and CProgramZero. Points are
 * row vectors: Apply multiplies by the matrix and then adds the origin, and ApplyInverse undoes
 * this. The 4x4 form holds the origin in its last column, which ToGlmMat4 carries over into glm's
 * column-first indexing. CProgramZero builds such a transform from an origin, an angle or two
 * axes. Results that involve rounding are compared with a tolerance, the others exactly.
 */
#include "tl/geometry/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

void ExpectPointNear(const Point& actual, const Point& expected, double tol = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

Point Row(const Matrix3x3& m, int r)
{
    return {m[r][0], m[r][1], m[r][2]};
}

// Only exceptions thrown as C strings are caught. Any other type passes through and fails the
// calling test.
template <typename F>
std::string TransformErrorText(F f)
{
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "";
}

} // namespace

TEST(Transform, DefaultAndTranslationOnly)
{
    const CTransform id;
    EXPECT_TRUE(id.IsIdentity());
    EXPECT_EQ(id.Apply(Point(1, -2, 3)), Point(1, -2, 3));
    EXPECT_EQ(id.ApplyInverse(Point(1, -2, 3)), Point(1, -2, 3));

    CTransform t;
    t.SetOrigin(Point(1, 2, 3));
    // IsIdentity looks at the matrix alone, so a transform that only translates still counts as
    // identity.
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(t.Apply(Point(0, 0, 0)), Point(1, 2, 3));
    EXPECT_EQ(t.ApplyInverse(Point(1, 2, 3)), Point(0, 0, 0));

    const CTransform copy = t;
    EXPECT_EQ(copy.GetOrigin(), Point(1, 2, 3));
    // Resets the origin too, not just the matrix.
    t.SetIdentity();
    EXPECT_EQ(t.GetOrigin(), Point());
}

TEST(Transform, RotationTurnsPointsTheOtherWay)
{
    CTransform a, b;
    // The axes differ only in length, so equal matrices show that the axis is normalized before
    // use.
    a.SetRotation(Point(0, 0, 2), std::numbers::pi / 2);
    b.SetRotation(Point(0, 0, 1), std::numbers::pi / 2);
    EXPECT_TRUE(a.GetMatrix() == b.GetMatrix());
    EXPECT_FALSE(a.IsIdentity());

    // Row vectors: +X goes to -Y under +90 degrees about +Z.
    a.SetOrigin(Point(10, 0, 0));
    // The rotation takes (1, 0, 0) to (0, -1, 0), and the origin added afterwards gives (10, -1,
    // 0).
    ExpectPointNear(a.Apply(Point(1, 0, 0)), Point(10, -1, 0));
    ExpectPointNear(a.ApplyInverse(Point(10, -1, 0)), Point(1, 0, 0));

    // A general axis: the inverse undoes the forward map.
    CTransform g;
    g.SetRotation(Point(1, 2, 3), 0.7);
    g.SetOrigin(Point(-4, 5, 6));
    const Point p(0.3, -1.2, 2.5);
    ExpectPointNear(g.ApplyInverse(g.Apply(p)), p);
    // Zero maps to the origin and a rotation keeps lengths, so the image lies as far from the
    // origin as p does from zero.
    EXPECT_NEAR(g.Apply(p).Distance(g.GetOrigin()), p.Length(), 1e-12);

    const Pointf pf(0.3f, -1.2f, 2.5f);
    const Pointf back = g.ApplyInverseF(g.ApplyF(pf));
    EXPECT_NEAR(back.x, pf.x, 1e-5);
    EXPECT_NEAR(back.y, pf.y, 1e-5);
    EXPECT_NEAR(back.z, pf.z, 1e-5);
}

// The axis must be normalized before the matrix is touched, so that a failed call leaves the old
// rotation in place.
TEST(Transform, ZeroAxisThrowsAndKeepsTheMatrix)
{
    CTransform t;
    t.SetRotation(Point(1, 0, 0), 0.5);
    const Matrix3x3 before = t.GetMatrix();
    EXPECT_EQ(TransformErrorText([&] { t.SetRotation(Point(0, 0, 0), 1.0); }),
              "ERROR: Point::MakeUnit(), Point=<0,0,0>");
    EXPECT_TRUE(t.GetMatrix() == before);
}

TEST(Transform, MatrixInverseAndSingularFallback)
{
    const Matrix3x3 m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // M00 (M11 M22 - M12 M21) + M10 (M02 M21 - M01 M22) + M20 (...) = 2*12 + 1*1 + 0 = 25
    EXPECT_EQ(m.Determinant(), 25.0);
    // The second form is given the determinant, here the 25 checked above, and must agree with the
    // first.
    for (const Matrix3x3& inv : {m.Inverse(), m.Inverse(25.0)}) {
        for (int r = 0; r < 3; ++r) {
            // Row r of m times the inverse is row r of the product, which has to be row r of the
            // identity. The comparisons convert to 1 or 0.
            const Point product = Row(m, r) * inv;
            ExpectPointNear(product, Point(r == 0, r == 1, r == 2), 1e-15);
        }
    }

    // A zero row makes the matrix singular: the inverse is the identity and
    // ApplyInverse degenerates to p - origin.
    const Matrix3x3 singular(1, 2, 3, 0, 0, 0, 4, 5, 6);
    EXPECT_EQ(singular.Determinant(), 0.0);
    EXPECT_TRUE(singular.Inverse() == Matrix3x3::Identity());
    CTransform t;
    t.SetMatrix(singular);
    t.SetOrigin(Point(1, 1, 1));
    EXPECT_EQ(t.ApplyInverse(Point(3, 4, 5)), Point(2, 3, 4));

    Matrix3x3 d(6.0);
    d /= 3.0;
    EXPECT_TRUE(d == Matrix3x3(2.0));
    Matrix3x3 nan(1.0);
    nan[0][1] = std::nan("");
    // NaN is unequal to itself, so equality must compare values. A bytewise comparison would call
    // the two equal.
    EXPECT_FALSE(nan == nan);
}

TEST(Transform, FourByFourMatrices)
{
    CTransform t;
    t.SetOrigin(Point(4, 5, 6));
    const Matrix4x4 m = t.GetMatrix4x4();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Column 3 of rows 0 to 2 holds the origin 4, 5, 6. Everything else is as in the
            // identity.
            const double expected = c == 3 && r < 3 ? 4.0 + r : (r == c ? 1.0 : 0.0);
            EXPECT_EQ(m[r][c], expected) << r << "," << c;
        }

    // The upper-left block is the matrix itself, not its transpose.
    CTransform rot;
    rot.SetMatrix(Matrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    const Matrix4x4 rm = rot.GetMatrix4x4();
    EXPECT_EQ(rm[0][1], 2.0);
    EXPECT_EQ(rm[1][0], 4.0);
    EXPECT_EQ(rm[3][3], 1.0);
    EXPECT_EQ(rm[3][0], 0.0);
    EXPECT_EQ(rm.Transposed()[1][0], 2.0);

    Matrix4x4 a(0.0), b(0.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = r * 4 + c;
            b[r][c] = r == c ? 2.0 : 0.0;
        }
    b[0][3] = 1.0;
    const Matrix4x4 ab = a * b;
    EXPECT_EQ(ab[1][1], 10.0);
    // Row 2 of a is 8, 9, 10, 11 and column 3 of b is 1, 0, 0, 2, so the sum is 8 * 1 + 11 * 2 =
    // 30. The single off-diagonal entry in b reveals swapped factors or indices.
    EXPECT_EQ(ab[2][3], 2 * 11.0 + 8.0);

    // glm is column-major: column 3 carries the translation.
    const glm::mat4 g = ToGlmMat4(m);
    EXPECT_EQ(g[3][0], 4.0f);
    EXPECT_EQ(g[3][1], 5.0f);
    EXPECT_EQ(g[3][2], 6.0f);
    EXPECT_EQ(g[0][3], 0.0f);
    const glm::mat4 gr = ToGlmMat4(rm);
    // The first glm index is the column, so gr[1][0] is row 0, column 1 of rm.
    EXPECT_EQ(gr[1][0], 2.0f);
    EXPECT_EQ(gr[0][1], 4.0f);
}

TEST(ProgramZero, FramesFromOriginAngleAndAxes)
{
    const CProgramZero def;
    EXPECT_FALSE(def.HasRotation());
    EXPECT_EQ(def.GetAngle(), 0.0);
    EXPECT_TRUE(def.IsValid());

    const CProgramZero o = CProgramZero::FromOrigin(Point(1, 2, 3));
    EXPECT_EQ(o.GetOrigin(), Point(1, 2, 3));
    EXPECT_FALSE(o.HasRotation());

    // The angle is in degrees, unlike the radians of SetRotation.
    const CProgramZero a = CProgramZero::FromAngle(90, Point(0, 0, 10));
    EXPECT_EQ(a.GetAngle(), 90.0);
    EXPECT_TRUE(a.HasRotation());
    // Subtracting the origin leaves the rotation alone: +90 degrees about X takes +Y to -Z, the
    // same sense as in the rotation test.
    ExpectPointNear(a.GetTransform().Apply(Point(0, 1, 0)) - a.GetOrigin(), Point(0, 0, -1));

    // The second axis is deliberately not perpendicular to the first. Both are scaled to unit
    // length, but row 1 keeps the slanted direction (h, h, 0), and Z is their normalized cross
    // product.
    const CProgramZero x = CProgramZero::FromAxes(Point(1, 1, 1), Point(2, 0, 0), Point(1, 1, 0));
    ExpectPointNear(x.GetXAxis(), Point(1, 0, 0));
    const double h = std::sqrt(0.5);
    ExpectPointNear(Row(x.GetTransform().GetMatrix(), 1), Point(h, h, 0));
    ExpectPointNear(x.GetZAxis(), Point(0, 0, 1));
    // Y is derived from Z x X, not read from row 1.
    ExpectPointNear(x.GetYAxis(), Point(0, 1, 0));
    EXPECT_EQ(x.GetOrigin(), Point(1, 1, 1));
    // The angle stays 0 for a frame made from axes, even though its matrix is not the identity.
    EXPECT_EQ(x.GetAngle(), 0.0);

    const CProgramZero flip = CProgramZero::FromAxes(Point(), Point(1, 0, 0), Point(0, -1, 0));
    ExpectPointNear(flip.GetZAxis(), Point(0, 0, -1));

    // Parallel axes have a zero cross product, which cannot be normalized into Z.
    EXPECT_EQ(TransformErrorText([] { CProgramZero::FromAxes(Point(), Point(1, 0, 0), Point(2, 0, 0)); }),
              "ERROR: Point::MakeUnit(), Point=<0,0,0>");

    CProgramZero moved = x;
    moved.SetOrigin(Point(7, 8, 9));
    EXPECT_EQ(moved.GetOrigin(), Point(7, 8, 9));
    ExpectPointNear(moved.GetXAxis(), Point(1, 0, 0));
}

/*
 * Turns simple shapes into triangle and polyline lists, and builds the program-zero marker out of
 * them as scene2 objects. Every round shape goes through RingDirections, which gives unit
 * directions round an axis; the disc and cone routines scale those by a radius and join
 * neighbouring ones. The marker routines hand axes and letters to the registry and push one handle
 * per object for the caller to keep. Two file-wide settings, the height offset and the full-marker
 * switch, are read when a marker is built. The material and colour records hold plain values that
 * reach OpenGL when Apply is called.
 */
#include "view/DrawPrimitives.h"

#include "view/GLEngine.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/geometry/Transform.h"
#include "tl/geometry/spans.h"
#include "tolvane/job/Job.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Both settings are read while AddProgramZeroMarker runs, so a change leaves a marker already in
// the registry as it is until the marker is built again.
double g_drawZOffset = 0.0025;
bool g_fullProgramZero = false;

// The unit directions of a ring about axis w from angle a0 to a1 (radians)
// in n steps: n + 1 directions, the last equal to the first for a full turn.
std::vector<Point> RingDirections(const Point& w, double a0, double a1, int n)
{
    // t is w pushed off its own line, so the cross product cannot vanish for a nonzero axis: an
    // axis with some x or z is pushed along y, one lying along y is pushed along x. For w = (0, 0,
    // 1), t is (0, 1, 1), e2 is (-1, 0, 0) and e1 is (0, -1, 0). Angle 0 then points to -Y and 90
    // degrees to -X, which is clockwise seen from the tip of w. The corner orders in DiscFan and
    // in the cone routines rely on that direction.
    Point t = w;
    if (t.x != 0.0 || t.z != 0.0)
        t.y += 1.0;
    else
        t.x += 1.0;
    Point e2 = w.Cross(t);
    Point e1 = w.Cross(e2);
    // MakeUnit throws on a zero vector, so a zero axis throws even when n is zero or negative; the
    // empty return comes later.
    e2.MakeUnit();
    e1.MakeUnit();
    std::vector<Point> dirs;
    if (n <= 0) return dirs;
    dirs.reserve(static_cast<std::size_t>(n) + 1);
    // Each angle is computed from i instead of being summed, so rounding errors do not pile up. A
    // full turn with n = 4 gives five directions, at 0, 90, 180, 270 and 360 degrees, so callers
    // pair each one with its predecessor and need no wrap-around.
    for (int i = 0; i <= n; ++i) {
        const double angle = a0 + i * (a1 - a0) / n;
        Point d = e1 * std::cos(angle) + e2 * std::sin(angle);
        d.Normalize();
        dirs.push_back(d);
    }
    return dirs;
}

void DiscFan(const Point& centre, Point normal, double radius, int n, double a0, double a1,
             std::vector<CFace2>& tris)
{
    normal.MakeUnit();
    const std::vector<Point> dirs = RingDirections(normal, a0, a1, n);
    // The later direction comes before the earlier one because the ring runs clockwise about the
    // normal; this makes the triangles counterclockwise seen from the side the normal points to.
    // Starting at 1 also means that an empty ring adds nothing.
    for (std::size_t i = 1; i < dirs.size(); ++i)
        tris.emplace_back(centre, centre + dirs[i] * radius, centre + dirs[i - 1] * radius, normal);
}

void ThreeLetters(scene2::registry& registry, const Point& O, const Point& X, const Point& Y, const Point& Z,
                  Point up, Point right, std::vector<int>& handles)
{
    // Half the height and half the width of a letter: 1.25, so each letter fills a square of 2.5.
    // The four corner offsets below are measured from the letter's centre.
    const double s = 0.0625 * 20.0;
    const Point UL = (up - right) * s;
    const Point UR = (up + right) * s;
    const Point DL = (up * -1.0 - right) * s;
    const Point DR = (right - up) * s;
    const Point D = up * -s;
    // The letters sit past the axis ends: with axes 20 long, their centres are 22.5 from the
    // origin.
    const Point PX = O + X * 1.125;
    const Point PY = O + Y * 1.125;
    const Point PZ = O + Z * 1.125;
    // Each stroke becomes its own registry object, so the X adds two handles and the Y and Z three
    // each, eight in all. The end points are fixed here from up and right, so the letters face the
    // viewer for the view at the time of the call.
    auto stroke = [&](const Point& a, const Point& b, const scene2::color& c) {
        handles.push_back(registry.AddPolyline(CPolylinef(Pointf(a), Pointf(b)), c));
    };
    stroke(PX + DR, PX + UL, scene2::red);
    stroke(PX + UR, PX + DL, scene2::red);
    stroke(PY + UL, PY, scene2::green);
    stroke(PY + UR, PY, scene2::green);
    stroke(PY + D, PY, scene2::green);
    stroke(PZ + UR, PZ + UL, scene2::blue);
    stroke(PZ + DL, PZ + UR, scene2::blue);
    stroke(PZ + DR, PZ + DL, scene2::blue);
}

// The current engine's view axes; the plain view from above before any
// engine exists.
void CurrentViewAxes(Point& up, Point& right)
{
    // GetViewAxes may have to set the view up first, which issues GL calls, so building a marker
    // can need a current GL context.
    if (CGLEngine* engine = GetCurrentGLEngine()) {
        engine->GetViewAxes(up, right);
        return;
    }
    up = Point(0, 1, 0);
    right = Point(1, 0, 0);
}

} // namespace

void AddConeSector(const Point& p0, const Point& p1, double r0, double r1, int n, double startDeg,
                   double endDeg, std::vector<CFace2>& tris)
{
    // The ring is shared by both ends, so corner i at p0 and corner i at p1 lie in the same radial
    // direction and each pair of neighbours spans one side panel.
    const std::vector<Point> dirs = RingDirections(p0 - p1, startDeg * kDegToRad, endDeg * kDegToRad, n);
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        const Point a0 = p0 + dirs[i - 1] * r0;
        const Point a1 = p0 + dirs[i] * r0;
        const Point b0 = p1 + dirs[i - 1] * r1;
        const Point b1 = p1 + dirs[i] * r1;
        // The panel is split along a0 to b1, and both halves wind outward. Where r1 is 0, b0 and
        // b1 coincide and the second triangle has no area.
        tris.emplace_back(a0, a1, b1, dirs[i]);
        tris.emplace_back(b1, b0, a0, dirs[i]);
    }
    // Each cap gets the axis direction that leads away from the body as its normal, so the two
    // caps face opposite ways.
    AddDiscSector(p1, p1 - p0, r1, n, startDeg, endDeg, tris);
    AddDiscSector(p0, p0 - p1, r0, n, startDeg, endDeg, tris);
}

void AddDiscSector(const Point& centre, Point normal, double radius, int n, double startDeg, double endDeg,
                   std::vector<CFace2>& tris)
{
    DiscFan(centre, normal, radius, n, startDeg * kDegToRad, endDeg * kDegToRad, tris);
}

void AddCone(const Point& p0, const Point& p1, double r0, double r1, int n, std::vector<CFace2>& tris)
{
    // Same ring and outward winding as in AddConeSector, but the panels are split along a1 to b0.
    // With n = 8 this gives 16 side triangles, and the two discs add 16 more.
    const std::vector<Point> dirs = RingDirections(p0 - p1, 0.0, 6.283185307179586, n);
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        const Point a0 = p0 + dirs[i - 1] * r0;
        const Point a1 = p0 + dirs[i] * r0;
        const Point b0 = p1 + dirs[i - 1] * r1;
        const Point b1 = p1 + dirs[i] * r1;
        tris.emplace_back(a0, a1, b0, dirs[i]);
        tris.emplace_back(a1, b1, b0, dirs[i]);
    }
    AddDisc(p1, p1 - p0, r1, n, tris);
    AddDisc(p0, p0 - p1, r0, n, tris);
}

void AddDisc(const Point& centre, Point normal, double radius, int n, std::vector<CFace2>& tris)
{
    DiscFan(centre, normal, radius, n, 0.0, 360.0 * kDegToRad, tris);
}

void AddCylinder(const Point& p0, const Point& p1, double radius, int n, std::vector<CFace2>& tris)
{
    AddCone(p0, p1, radius, radius, n, tris);
}

void AddArrow(const Point& base, const Point& tip, double radius, std::vector<CFace2>& tris)
{
    // For an arrow from 0 to 20 with radius 1, the shaft ends at 16 and the head narrows from
    // radius 2 there to 0 at 20. Both parts use 60 steps of 6 degrees, and each appends 240
    // triangles.
    const Point m = base + (tip - base) * 0.8;
    AddConeSector(base, m, radius, radius, 60, 0, 360, tris);
    AddConeSector(m, tip, 2 * radius, 0, 60, 0, 360, tris);
}

void AddCube(const Point& c, double edge, std::vector<CFace2>& tris)
{
    const double h = edge / 2;
    // k0 to k3 run counterclockwise round the bottom seen from above, and k4 to k7 lie directly
    // over them. The corner orders below depend on this numbering, since both winding and normals
    // point into the cube; a face changed alone would be lit differently from the rest.
    const Point k0 = c + Point(-h, -h, -h), k1 = c + Point(h, -h, -h), k2 = c + Point(h, h, -h),
                k3 = c + Point(-h, h, -h), k4 = c + Point(-h, -h, h), k5 = c + Point(h, -h, h),
                k6 = c + Point(h, h, h), k7 = c + Point(-h, h, h);
    tris.emplace_back(k0, k1, k2, Point(0, 0, 1));
    tris.emplace_back(k2, k3, k0, Point(0, 0, 1));
    tris.emplace_back(k1, k5, k6, Point(-1, 0, 0));
    tris.emplace_back(k6, k2, k1, Point(-1, 0, 0));
    tris.emplace_back(k5, k4, k7, Point(0, 0, -1));
    tris.emplace_back(k7, k6, k5, Point(0, 0, -1));
    tris.emplace_back(k4, k0, k3, Point(1, 0, 0));
    tris.emplace_back(k3, k7, k4, Point(1, 0, 0));
    tris.emplace_back(k3, k2, k6, Point(0, -1, 0));
    tris.emplace_back(k6, k7, k3, Point(0, -1, 0));
    tris.emplace_back(k4, k5, k1, Point(0, 1, 0));
    tris.emplace_back(k1, k0, k4, Point(0, 1, 0));
}

void AddQuadXY(const Point& a, const Point& b, std::vector<CFace2>& tris)
{
    const Point dx(b.x - a.x, 0, 0);
    const Point dy(0, b.y - a.y, 0);
    // The two triangles share the diagonal from a + dx to a + dy. b enters with its own z, so the
    // quad is flat only if a and b have equal z. The winding agrees with +Z when dx and dy have
    // the same sign.
    tris.emplace_back(a, a + dx, a + dy, Point(0, 0, 1));
    tris.emplace_back(b, a + dy, a + dx, Point(0, 0, 1));
}

void AddCrossedRectangle(const Point& a, const Point& b, std::vector<CPolylinef>& lines)
{
    const Point dx(b.x - a.x, 0, 0);
    const Point dy(0, b.y - a.y, 0);
    lines.emplace_back(Pointf(a), Pointf(a + dx), Pointf(b), Pointf(a + dy), Pointf(a));
    // For a = (0, 0) and b = (10, 4), this line runs from (5, 0) to (5, 4) and the next one from
    // (0, 2) to (10, 2).
    lines.emplace_back(Pointf(a + dx * 0.5), Pointf(b - dx * 0.5));
    lines.emplace_back(Pointf(a + dy * 0.5), Pointf(b - dy * 0.5));
}

void AddRectangleOutline(const Point& a, const Point& b, std::vector<CPolylinef>& lines)
{
    const Point dx(b.x - a.x, 0, 0);
    const Point dy(0, b.y - a.y, 0);
    lines.emplace_back(Pointf(a), Pointf(a + dy), Pointf(b), Pointf(a + dx), Pointf(a));
}

void AddBoxEdges(const Point& mn, const Point& mx, std::vector<CPolylinef>& lines)
{
    // Entry i of both arrays gives one corner, in order round the box, so neighbouring entries
    // differ in one coordinate only. The index i % 4 comes back to corner 0 at i = 4 and closes
    // each ring.
    const double xs[4] = {mn.x, mn.x, mx.x, mx.x};
    const double ys[4] = {mn.y, mx.y, mx.y, mn.y};
    for (double z : {mx.z, mn.z}) {
        CPolylinef ring;
        for (int i = 0; i <= 4; ++i) ring.push_back(Pointf(Point(xs[i % 4], ys[i % 4], z)));
        lines.push_back(ring);
    }
    for (int i = 0; i < 4; ++i)
        lines.emplace_back(Pointf(Point(xs[i], ys[i], mx.z)), Pointf(Point(xs[i], ys[i], mn.z)));
}

void AddHatchFill(const CPolylinef& outline, double spacing, std::vector<CPolylinef>& lines)
{
    if (outline.Size() == 0) return;
    CPolylinef closed = outline;
    closed.Close();
    lines.push_back(closed);
    // A zero, negative or NaN spacing would never reach the top of the box.
    if (!(spacing > 0.0)) return;

    CTransform R;
    // The outline is turned by 45 degrees so that the slanted hatching becomes a set of horizontal
    // scanlines; ApplyInverse turns the resulting segments back. A turn about Z leaves z
    // unchanged, so z can be taken from the turned loop.
    R.SetRotation(Point(0, 0, 1), 0.7853981633974483);
    std::vector<CPolyline> loops(1);
    CPolyline& loop = loops[0];
    for (int i = 0; i < outline.Size(); ++i) loop.push_back(Point(R.ApplyF(outline[i])));
    const tl::Bounds box = loop.GetBounds();
    const double z = loop[0].z;
    const tl::scanline_spans spans(loops);
    // The scanlines lie on whole multiples of the spacing, not at steps from the outline's edge,
    // so outlines hatched with equal spacing have hatches in step. With a box from 0.3 to 1.6 and
    // spacing 0.5 they lie at 0.5, 1.0 and 1.5. A concave outline can give several spans for one
    // y, and each becomes its own segment.
    for (double y = spacing * std::ceil(box.GetMin().y / spacing); box.GetMax().y > y; y += spacing)
        for (const auto& [x0, x1] : spans.get_spans(y))
            lines.emplace_back(Pointf(R.ApplyInverse(Point(x0, y, z))),
                               Pointf(R.ApplyInverse(Point(x1, y, z))));
}

void AddProgramZeroMarker(scene2::registry& registry, const CJob& job, const cam_setup& setup,
                          bool interacting, std::vector<int>& handles)
{
    const std::shared_ptr<const CStock> stock = job.GetStock();
    const CProgramZero pz = setup.GetProgramZero();
    if (g_fullProgramZero && !interacting)
        AddProgramZeroAxesFull(registry, pz, handles);
    else
        AddProgramZeroAxesThin(registry, pz, handles);
    if (!stock) return;
    const tl::Bounds box = stock->GetBounds(pz.GetTransform());
    // With the stock's top at 0, a maximum depth of 10 and the default offset, the rectangle lies
    // at -9.9975.
    const double z = box.GetMax().z - setup.GetMaxDepth() + g_drawZOffset;
    std::vector<CPolylinef> lines;
    AddCrossedRectangle(Point(box.GetMin().x, box.GetMin().y, z), Point(box.GetMax().x, box.GetMax().y, z),
                        lines);
    handles.push_back(registry.AddPolylines(lines, scene2::red));
    // The rectangle was built in program-zero coordinates, so it needs this matrix to reach its
    // place; the axes were built from the origin and axis vectors directly and get none.
    // handles.back() is the rectangle only because its handle was pushed just before.
    registry.SetTransform(handles.back(), ToGlmMat4(pz.GetTransform().GetMatrix4x4()));
}

void AddProgramZeroAxesFull(scene2::registry& registry, const CProgramZero& pz, std::vector<int>& handles)
{
    const double L = 20.0;
    const Point O = pz.GetOrigin();
    const Point X = pz.GetXAxis() * L, Y = pz.GetYAxis() * L, Z = pz.GetZAxis() * L;
    const double r = 0.05 * L;
    const scene2::color colours[3] = {scene2::red, scene2::green, scene2::blue};
    const Point axes[3] = {X, Y, Z};
    std::vector<CFace2> tris;
    for (int i = 0; i < 3; ++i) {
        AddArrow(O, O + axes[i], r, tris);
        handles.push_back(registry.AddMesh(tris, colours[i]));
        // AddArrow appends, so without the clear the green mesh would also hold the red arrow, and
        // the blue one both others.
        tris.clear();
    }
    Point up, right;
    CurrentViewAxes(up, right);
    up.Normalize();
    right.Normalize();
    ThreeLetters(registry, O, X, Y, Z, up, right, handles);
}

void AddProgramZeroAxesThin(scene2::registry& registry, const CProgramZero& pz, std::vector<int>& handles)
{
    const double L = 20.0;
    const Point O = pz.GetOrigin();
    const Point X = pz.GetXAxis() * L, Y = pz.GetYAxis() * L, Z = pz.GetZAxis() * L;
    // Three lines plus eight letter strokes give eleven handles, as many as the full version with
    // its three meshes.
    handles.push_back(registry.AddPolyline(CPolylinef(Pointf(O), Pointf(O + X)), scene2::red));
    handles.push_back(registry.AddPolyline(CPolylinef(Pointf(O), Pointf(O + Y)), scene2::green));
    handles.push_back(registry.AddPolyline(CPolylinef(Pointf(O), Pointf(O + Z)), scene2::blue));
    Point up, right;
    CurrentViewAxes(up, right);
    ThreeLetters(registry, O, X, Y, Z, up, right, handles);
}

tl::Bounds GetProgramZeroMarkerBounds(const CJob& job, const cam_setup& setup)
{
    const CProgramZero pz = setup.GetProgramZero();
    const Point o = pz.GetOrigin();
    tl::Bounds box(o - Point(20, 20, 20), o + Point(20, 20, 20));
    if (const std::shared_ptr<const CStock> stock = job.GetStock()) {
        const tl::Bounds s = stock->GetBounds(pz.GetTransform());
        // Both points use the stock's lowest z, so its top does not raise the box.
        box.Extend(Point(s.GetMin().x, s.GetMin().y, s.GetMin().z));
        box.Extend(Point(s.GetMax().x, s.GetMax().y, s.GetMin().z));
    }
    return box;
}

double GetDrawZOffset()
{
    return g_drawZOffset;
}

void SetDrawZOffset(double offset)
{
    g_drawZOffset = offset;
}

bool SetShowFullProgramZero(bool on)
{
    g_fullProgramZero = on;
    return g_fullProgramZero;
}

bool GetShowFullProgramZero()
{
    return g_fullProgramZero;
}

GLMaterial::GLMaterial(float ar, float ag, float ab, float aa, float dr, float dg, float db, float da,
                       float sr, float sg, float sb, float sa, float shine)
    : ambient{ar, ag, ab, aa}, diffuse{dr, dg, db, da}, specular{sr, sg, sb, sa}, shininess(shine)
{}

GLMaterial::GLMaterial(const Pointf& c, float alpha)
    : ambient{c.x, c.y, c.z, alpha}, diffuse{static_cast<float>(0.95 * c.x), static_cast<float>(0.95 * c.y),
                                             static_cast<float>(0.95 * c.z), alpha},
      specular{0.7f, 0.7f, 0.7f, alpha}, shininess(50.0f)
{}

void GLMaterial::SetAmbient(float r, float g, float b, float a)
{
    ambient[0] = r;
    ambient[1] = g;
    ambient[2] = b;
    ambient[3] = a;
}

void GLMaterial::SetDiffuse(float r, float g, float b, float a)
{
    diffuse[0] = r;
    diffuse[1] = g;
    diffuse[2] = b;
    diffuse[3] = a;
}

void GLMaterial::SetSpecular(float r, float g, float b, float a)
{
    specular[0] = r;
    specular[1] = g;
    specular[2] = b;
    specular[3] = a;
}

// The setters change only the record, so a change shows after the next Apply. Fixed-function GL
// uses the material only while lighting is enabled.
void GLMaterial::Apply() const
{
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

// These constants are visible to other files because the header declares them extern; a
// namespace-scope const would otherwise be local to this file. GL accepts a shininess from 0 to
// 128.
const GLMaterial kMaterialBrass(0.33f, 0.22f, 0.03f, 1.0f, 0.78f, 0.57f, 0.11f, 1.0f, 0.99f, 0.91f, 0.81f,
                                1.0f, 27.8f);
const GLMaterial kMaterialRuby(1.6349f, 0.0235f, 0.0235f, 1.0f, 0.61424f, 0.04136f, 0.04136f, 1.0f, 0.727811f,
                               0.626959f, 0.626959f, 1.0f, 76.8f);

void GLColor::Apply() const
{
    // An unset colour leaves whatever colour GL currently has, so the result then depends on what
    // was drawn before.
    if (set) glColor3f(r, g, b);
}

// Coordinates are narrowed to float here. Like glVertex itself, both overloads belong between
// glBegin and glEnd.
void GLVertex(const Point& p)
{
    glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

void GLVertex(const Pointf& p)
{
    glVertex3f(p.x, p.y, p.z);
}

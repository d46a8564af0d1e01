#pragma once
/// The small geometry kit of the 3-D view: tessellated solids (cones,
/// discs, cylinders, arrows, cubes, flat quads) appended to triangle lists,
/// outlines (rectangles, box edges, hatching) appended to polyline lists,
/// and the program-zero marker, which becomes scene2 objects. Also the two
/// drawing settings, and the plain GL material and colour records.
///
/// Units: lengths in model units; angles in degrees where a name says Deg.
/// The list routines only append; the caller owns and clears the lists.
///
/// Thread rules: the list routines are pure and may run anywhere. The
/// marker routines and the settings belong to the GUI thread (the marker
/// reads the current engine's view axes; the registry locks itself).

#include "view/Scene2.h"

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <memory>
#include <vector>

class CJob;
class CProgramZero;
class cam_setup;

// Triangle routines. The ring of a cone or disc is built about its axis (for
// cones p0 - p1, for discs the normal); the side normals are the radial
// directions. A zero axis (p0 equal to p1, or a zero normal) throws the
// `const char*` "ERROR: Point::MakeUnit(), Point=<0,0,0>".

/// Side of a cone from radius r0 at p0 to r1 at p1 over the angles from
/// startDeg to endDeg in n steps, then the sector caps at p1 and at p0.
void AddConeSector(const Point& p0, const Point& p1, double r0, double r1, int n, double startDeg,
                   double endDeg, std::vector<CFace2>& tris);
/// A fan of n triangles from the centre over the angles; the normal is
/// made a unit vector.
void AddDiscSector(const Point& centre, Point normal, double radius, int n, double startDeg, double endDeg,
                   std::vector<CFace2>& tris);
/// A full-turn cone with both caps: 2 n side and 2 n cap triangles.
void AddCone(const Point& p0, const Point& p1, double r0, double r1, int n, std::vector<CFace2>& tris);
void AddDisc(const Point& centre, Point normal, double radius, int n, std::vector<CFace2>& tris);
void AddCylinder(const Point& p0, const Point& p1, double radius, int n, std::vector<CFace2>& tris);
/// A capped shaft over 80 % of the length and a cone head of radius 2 r.
void AddArrow(const Point& base, const Point& tip, double radius, std::vector<CFace2>& tris);
/// An axis-aligned cube of edge length `edge`: twelve triangles that wind
/// and point inward (two-sided lighting lights the outside).
void AddCube(const Point& centre, double edge, std::vector<CFace2>& tris);
/// The rectangle from a to b in a's plane as two triangles, normal +Z.
void AddQuadXY(const Point& a, const Point& b, std::vector<CFace2>& tris);

// Polyline routines.

/// The closed outline a, a + dx, b, a + dy, a, then its two centre lines.
void AddCrossedRectangle(const Point& a, const Point& b, std::vector<CPolylinef>& lines);
/// The closed outline a, a + dy, b, a + dx, a.
void AddRectangleOutline(const Point& a, const Point& b, std::vector<CPolylinef>& lines);
/// The twelve edges of the box as six polylines: top, bottom, four uprights.
void AddBoxEdges(const Point& min, const Point& max, std::vector<CPolylinef>& lines);
/// The outline, closed, then hatch segments inside it at 45 degrees,
/// `spacing` apart, at the z of its first point. An empty outline appends
/// nothing; a spacing that is not positive appends the outline alone.
void AddHatchFill(const CPolylinef& outline, double spacing, std::vector<CPolylinef>& lines);

// Program-zero marker: three axes with their letters turned towards the
// viewer, and the rectangle of the setup's maximum depth.

/// The setup's marker: full arrows unless interacting or the full marker
/// is off, thin lines otherwise; then the maximum-depth rectangle (always
/// the last handle), placed by the program-zero matrix. Without a stock the
/// rectangle is left out.
void AddProgramZeroMarker(scene2::registry& registry, const CJob& job, const cam_setup& setup,
                          bool interacting, std::vector<int>& handles);
void AddProgramZeroAxesFull(scene2::registry& registry, const CProgramZero& pz, std::vector<int>& handles);
void AddProgramZeroAxesThin(scene2::registry& registry, const CProgramZero& pz, std::vector<int>& handles);
/// The marker's extent: origin +-20 and the stock's bottom corners in the
/// program-zero frame.
tl::Bounds GetProgramZeroMarkerBounds(const CJob& job, const cam_setup& setup);

/// Height added to the maximum-depth rectangle (0.0025 until set).
double GetDrawZOffset();
void SetDrawZOffset(double offset);
/// Whether the marker uses full arrows; returns the stored value.
bool SetShowFullProgramZero(bool on);
bool GetShowFullProgramZero();

/// A fixed-function lighting material.
struct GLMaterial
{
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.5f;

    GLMaterial() = default;
    /// Thirteen values in field order.
    GLMaterial(float ar, float ag, float ab, float aa, float dr, float dg, float db, float da, float sr,
               float sg, float sb, float sa, float shine);
    /// Ambient c, diffuse 0.95 c, specular 0.7 grey, all with `alpha`;
    /// shininess 50.
    GLMaterial(const Pointf& c, float alpha);
    void SetAmbient(float r, float g, float b, float a);
    void SetDiffuse(float r, float g, float b, float a);
    void SetSpecular(float r, float g, float b, float a);
    /// glMaterial for front and back faces; needs a current GL context.
    void Apply() const;
};

extern const GLMaterial kMaterialBrass;
extern const GLMaterial kMaterialRuby;

/// A line colour that is applied only when set.
struct GLColor
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    bool set = false;

    GLColor() = default;
    GLColor(float r_, float g_, float b_) : r(r_), g(g_), b(b_), set(true) {}
    /// glColor3f when set; needs a current GL context.
    void Apply() const;
};

/// glVertex3f of a point.
void GLVertex(const Point& p);
void GLVertex(const Pointf& p);

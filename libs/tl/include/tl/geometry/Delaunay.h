#pragma once
/// Delaunay triangulation, in the XY plane, of the points of a polyline used
/// as a point list (its segments play no part): Bowyer-Watson insertion with
/// the points swept in increasing x, so that triangles the sweep has passed
/// leave the working list early. Outside the hull of the points inserted so
/// far, one hull triangle per hull edge joins that edge to a vertex at
/// infinity; the result therefore covers the whole convex hull, however flat
/// the triangles along it are.
///
/// Only x and y take part; z travels with each point. Coordinates are in the
/// caller's length unit. Pure functions of their arguments: any thread, one
/// call per point list at a time.

#include "tl/geometry/Polyline.h"

#include <array>
#include <cstdint>
#include <vector>

/// One triangle of the result: three indices into the point list and its
/// circumcircle in XY.
struct DelaunayTriangle
{
    std::array<std::int32_t, 3> corners{0, 0, 0};
    double centreX = 0.0;
    double centreY = 0.0;
    /// -1 until the circle is built.
    double radius = -1.0;
    /// Set when the sweep has passed the circle and the triangle left the
    /// working list.
    bool completed = false;
};

/// An edge as two point indices; (-1, -1) marks a cancelled edge while the
/// triangulation runs.
struct DelaunayEdge
{
    std::int32_t a = -1;
    std::int32_t b = -1;
};

/// Results of `Triangulate`. On any result but `DELAUNAY_OK` the triangle
/// list and the edge list are empty, the count is 0 and the point list holds
/// its own points only (possibly reordered).
enum DelaunayStatus : int
{
    DELAUNAY_OK = 0,
    /// Fewer than three distinct points (an empty list, a single point, or
    /// every point within 1e-5 of one place).
    DELAUNAY_TOO_FEW_POINTS = 1,
    /// Every point lies on one line: there is no triangle to make.
    DELAUNAY_COLLINEAR = 2,
    /// A coordinate is infinite or not a number.
    DELAUNAY_BAD_POINT = 3,
    /// The working list reached its limit of 4n triangles: the insertion went
    /// wrong numerically.
    DELAUNAY_LIMIT_REACHED = 4,
    /// A new triangle had no circumcircle (its corners on one line): the
    /// insertion went wrong numerically.
    DELAUNAY_DEGENERATE_TRIANGLE = 5,
};

/// Triangulates the XY positions of `points`.
///
/// On success (`DELAUNAY_OK`) `points` holds its n points sorted by
/// increasing x (equal x by increasing y), followed by the three corners of a
/// triangle 20 times their extent around them (z = 0, used by no triangle);
/// every index of the results addresses that order. `triangles` is emptied and
/// receives the triangles, each with its corners clockwise in XY (y up), and
/// `count` their number: 2m - 2 - h for m distinct points, h of them on the
/// hull. Points within 1e-5 in XY of an earlier point in that order are the
/// same point: they appear in no triangle. When `edges` is given it is emptied
/// and receives the outline of the result, the hull edges, as pairs of point
/// indices directed counter-clockwise around the triangulated area.
///
/// Any other result is a failure as described at `DelaunayStatus`.
int Triangulate(CPolyline& points, std::vector<DelaunayTriangle>& triangles, std::int32_t& count,
                std::vector<DelaunayEdge>* edges = nullptr);

/// The circle through three points in XY. False, with the outputs unwritten,
/// when the three lie on one horizontal line (within 1e-8) or when no finite
/// centre comes out (other collinear corners); otherwise true with the centre
/// and radius.
bool BuildCircumCircle(const Point& p1, const Point& p2, const Point& p3, double& centreX, double& centreY,
                       double& radius);

#pragma once
/// Feature edges of a triangle mesh, linked into polylines.
///
/// A feature edge is a boundary edge (used by one triangle) or a fold (used by
/// exactly two triangles whose normals na, nb satisfy |na . nb| < cos(angle):
/// the fold angle lies strictly between the edge angle and 180 degrees minus
/// it). An edge used by three or more triangles is never a feature edge.
/// Edges are chained through vertices where exactly two of them meet; a
/// vertex where three or more meet (a junction) ends every chain reaching it.
/// Chains whose ends meet go to the closed loops (last point repeating the
/// first), the others to the open chains.
///
/// Both forms run on the calling thread, touch only their arguments and
/// append to the two output lists without clearing them.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <vector>

/// Indexed form. `vertices` are welded points (for example the `points` of a
/// `VertexHash`), `triangles` index into them; every index must lie below
/// `vertices.size()` (asserted). Triangles with two equal indices are
/// skipped; a triangle with collinear corners has a zero normal, so its edges
/// are feature edges. `edgeAngle` is in degrees. Does nothing when either
/// list is empty.
void FindPolygonEdges(const std::vector<Point>& vertices, const std::vector<IndexTriangle>& triangles,
                      std::vector<CPolylinef>& closedLoops, std::vector<CPolylinef>& openChains,
                      double edgeAngle);

/// Triangle-list form: welds the corners itself with a `VertexLookup` of
/// `weldTolerance` (narrowed to float), uses each face's stored normal made
/// unit (a face with a zero normal adds no normal to its edges), has no
/// junctions, and prefers the most nearly horizontal continuation when it
/// grows a chain. `edgeAngle` in degrees. Does nothing for an empty list.
void FindPolygonEdges(const std::vector<CFace2>& triangles, std::vector<CPolylinef>& closedLoops,
                      std::vector<CPolylinef>& openChains, double edgeAngle, double weldTolerance);

#pragma once
/// Mesh building and hole finding: a plain triangle list becomes one welded
/// mesh object with its feature edges, and the circular edge loops of a mesh
/// object become drill holes.
///
/// Every function is free and stateless apart from reading the edge-finder
/// settings (`GetFindPolygonEdges`, `GetPolygonEdgeAngle`,
/// `GetPolygonEdgeTriangleLimit`) at each call. Coordinates are in the
/// model's unit; the welding grid is 0.0025. Any thread, one call's data per
/// thread.

#include "camlib/geometry/hole.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/model/PolygonObject.h"

#include <memory>
#include <vector>

/// Welds `triangles` (grid 0.0025), removes from the caller's list every
/// triangle that welding collapses and every triangle with a coordinate that
/// is not finite or lies outside the welding range (|c| >= 5368709), runs the
/// edge finder when it is switched on and the mesh has no more triangles
/// than the limit, and returns a new object of `type` holding exactly the
/// triangles left in the list. An input of which nothing is left gives an
/// object without triangles, edges or bounds; it is never null.
std::shared_ptr<tlPolygonObject> MakeMeshObject(int type, std::vector<CFace2>& triangles);
/// The same for a list the caller gives up: the object takes the triangle
/// storage over instead of copying it, and `triangles` is left empty. Loaders
/// that keep only the object use this form.
std::shared_ptr<tlPolygonObject> MakeMeshObject(int type, std::vector<CFace2>&& triangles);

/// The welding and edge search of `MakeMeshObject` without building an
/// object: both lists are emptied, then filled with the open chains and
/// closed loops found; they stay empty when the finder does not run.
void FindEdgeOutlines(std::vector<CFace2> triangles, std::vector<CPolylinef>& openChains,
                      std::vector<CPolylinef>& closedLoops);

/// Runs the polygon-edge finder over welded vertices and index triangles,
/// after emptying both lists, unless the finder is switched off or there are
/// more triangles than the limit; returns whether it ran (both lists then
/// untouched when it did not).
bool RunEdgeFinder(const std::vector<Point>& vertices, const std::vector<IndexTriangle>& triangles,
                   std::vector<CPolylinef>& openChains, std::vector<CPolylinef>& closedLoops);

/// Appends a hole for every edge of `object` that `FitHole` accepts (at least
/// 10 points, `tolerance`), then merges duplicates over the whole `holes`
/// list, earlier entries included. `unused` is not read.
void FindHoles(std::shared_ptr<tlPolygonObject> object, std::vector<hole>& holes, double unused,
               double tolerance);

#pragma once
/// The silhouette of a mesh model seen from above: the closed XY outlines of
/// everything the objects cover when projected onto the XY plane, found by
/// drawing every triangle into a fine height map and tracing the covered
/// cells. Needs neither a closed mesh nor consistent normals; overlapping
/// objects merge.

#include "tl/geometry/Polyline2d.h"
#include "tolvane/model/PolygonObject.h"

#include <memory>
#include <vector>

/// The outlines of `objects` seen from +Z, in world XY (the objects' unit and
/// frame, placement not applied). Support solids are left out; every other
/// object, caps included, counts. `resolution` is the number of cells along
/// the larger side of the objects' XY box grown by 0.2 on every side, so the
/// outlines follow the true silhouette within about one such cell. Outer
/// boundaries run counter-clockwise, boundaries of holes clockwise; no outline
/// repeats its first point. The objects are only read.
///
/// An empty list when there is nothing to draw or when the map cannot be
/// allocated (it holds up to resolution^2 floats: 256 MB at 8000 for a
/// square part, released before returning). Any thread; the objects must not
/// change during the call.
std::vector<CPolyline2d> ComputeModelOutlines(const std::vector<std::shared_ptr<tlPolygonObject>>& objects,
                                              int resolution);

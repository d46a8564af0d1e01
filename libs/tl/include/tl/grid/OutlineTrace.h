#pragma once
/// `MapOutlineTracer`: the closed outlines of the region of a height map whose
/// cells lie above a level, found by a marching-squares walk over the grid
/// corners. Used for the silhouette of a rasterised mesh and the outline of
/// a height grid cut at a height.
///
/// Corner (x, y) is the point shared by cells (x - 1, y + 1), (x, y + 1),
/// (x - 1, y) and (x, y). The walk keeps the set cells on its left, so with a
/// positive cell size outer outlines run counter-clockwise and the outlines
/// of holes clockwise. Each corner is emitted at the world position of cell
/// (x, y), and no outline repeats its first point at the end.
///
/// Thread rules: one thread at a time; the map must not change while it is
/// traced.

#include "tl/geometry/Polyline2d.h"
#include "tl/grid/ZData.h"

#include <vector>

class MapOutlineTracer
{
public:
    /// Traces `map` (not owned; it must outlive the tracer). A cell is set
    /// when its value is greater than `level`; a NaN cell is never set.
    MapOutlineTracer(const dimensioned_data_map<float>* map, double level);

    /// Traces every outline into `outlines`, appending to what an earlier
    /// call left there. Outlines of 3 points or fewer are dropped; the others
    /// are simplified at 0.001 (world units).
    void Trace();

    /// The outlines traced so far, in tracing order.
    std::vector<CPolyline2d> outlines;

private:
    bool IsSet(int x, int y) const;
    bool IsVisited(int x, int y) const;
    void MarkVisited(int x, int y);
    int GetState(int x, int y) const;
    void Step(int x, int y);
    bool FindStart(int& x, int& y) const;
    CPolyline2d TraceOne(int sx, int sy);

    const dimensioned_data_map<float>* m_map;
    CZData<bool> m_visited;
    double m_level;
    int m_previousDirection = 0;
    int m_direction = 0;
};

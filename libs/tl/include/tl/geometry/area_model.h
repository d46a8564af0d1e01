#pragma once
/// The scanline area model: a plan-view area held on a square grid of
/// scanlines, as sorted x intervals along every row (constant y) and sorted y
/// intervals along every column (constant x). It is filled interval by
/// interval, can be replaced by its complement within its extents, and is
/// traced back into closed boundary loops whose vertices come from the row
/// intervals and whose edges are refined by the column intervals.
///
/// Row i lies at y = y origin + i * step, column j at x = x origin + j * step.
/// Coordinates are in the caller's length unit; every traced point has z 0.
///
/// Thread rules: none shared; a model is filled, inverted and traced by one
/// thread at a time.

#include "tl/geometry/Polyline.h"

#include <cstdint>
#include <vector>

/// One interval of a scanline: [start, end] along the row (x) or column (y).
struct area_interval
{
    double start = 0.0;
    double end = 0.0;
    /// Index of the row or column holding it; set by normalisation.
    std::uint32_t scanlineIndex = 0;
    /// y of its row or x of its column, in single precision; set by
    /// normalisation.
    float scanlineCoord = 0.0f;
    /// The loop tracer has passed this end.
    bool startVisited = false;
    bool endVisited = false;

    area_interval() = default;
    area_interval(double start_, double end_) : start(start_), end(end_) {}

    double Length() const { return end - start; }
    /// start - t <= v <= end + t.
    bool Contains(double v, double t) const { return start - t <= v && v <= end + t; }
    /// Either end of one lies in the other (closed: a shared end touches).
    bool Touches(const area_interval& other, double t) const
    {
        return Contains(other.start, t) || Contains(other.end, t) || other.Contains(start, t) ||
               other.Contains(end, t);
    }
    /// Grows this interval to span both.
    void Merge(const area_interval& other);
    /// Exact comparison of the two ends.
    bool operator==(const area_interval& other) const { return start == other.start && end == other.end; }
    /// Orders by start only.
    bool operator<(const area_interval& other) const { return start < other.start; }
};

using area_scanline = std::vector<area_interval>;

/// The interface through which the cutter-location net fills an area and the
/// roughing operation reads it back.
class iarea_model
{
public:
    virtual ~iarea_model() = default;

    /// Rows only: x extent [xMin, xMax], `rows` empty rows, the step and the
    /// y origin. Columns, x origin and y extent are left as they were.
    virtual void Init(double xMin, double xMax, int rows, double step, double yOrigin) = 0;
    /// A grid of `columns` x `rows` scanlines with its lower-left node at
    /// (xOrigin, yOrigin); the extents span the outermost scanlines. All
    /// scanlines start empty. Always true.
    virtual bool InitGrid(double xOrigin, double yOrigin, int columns, int rows, double step) = 0;
    /// Appends [max(a, x min), min(b, x max)] to the row, unsorted. The row
    /// index must lie within the rows of the last initialisation.
    virtual void AddRowInterval(int row, double a, double b) = 0;
    /// Appends [max(a, y min), min(b, y max)] to the column.
    virtual void AddColumnInterval(int column, double a, double b) = 0;
    /// Replaces the area by its complement within the extents.
    virtual void Invert() = 0;
    /// Traces every boundary loop, closed (first point repeated), and appends
    /// the counter-clockwise ones (holes) to `ccwLoops` and the others (outer
    /// boundaries) to `cwLoops`. False when a boundary walk could not be
    /// closed; that loop is then left out and the others are still appended.
    virtual bool GetLoops(std::vector<CPolyline>& ccwLoops, std::vector<CPolyline>& cwLoops) = 0;
};

class area_model : public iarea_model
{
public:
    area_model() = default;

    void Init(double xMin, double xMax, int rows, double step, double yOrigin) override;
    bool InitGrid(double xOrigin, double yOrigin, int columns, int rows, double step) override;
    void AddRowInterval(int row, double a, double b) override;
    void AddColumnInterval(int column, double a, double b) override;
    void Invert() override;
    bool GetLoops(std::vector<CPolyline>& ccwLoops, std::vector<CPolyline>& cwLoops) override;

    /// Clamps every interval to the extent (one wholly outside keeps start >
    /// end), sorts each scanline by start, merges touching intervals and
    /// clears the visited marks.
    void Normalize();

    const std::vector<area_scanline>& GetRows() const { return m_rows; }
    const std::vector<area_scanline>& GetColumns() const { return m_columns; }

private:
    double m_step = 0.0;
    double m_xOrigin = 0.0;
    double m_yOrigin = 0.0;
    double m_xMin = 0.0;
    double m_xMax = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    std::vector<area_scanline> m_rows;
    std::vector<area_scanline> m_columns;
};

#pragma once
/// `heightmap_geometry`: the CAM geometry source of a relief, a regular grid
/// of heights with its own X and Y node spacing and a world origin. Node
/// (i, j) is the world point (origin.x + i * cellX, origin.y + j * cellY,
/// origin.z + height(i, j)). Lengths are in the relief's unit (millimetres in
/// a job).
///
/// Thread rules as for every `CAMGeometry`: no locks, one thread at a time.

#include "camlib/geometry/CAMGeometry.h"
#include "tl/geometry/Point.h"
#include "tl/grid/ZData.h"

#include <memory>
#include <vector>

class heightmap_geometry : public CAMGeometry
{
public:
    /// A grid of `width` x `height` nodes, every height 0. Throws tl::Exception
    /// for a negative size or a grid that cannot be allocated.
    heightmap_geometry(int width, int height, double cellX, double cellY, const Point& origin);
    /// Copies the sizes, the origin and every height.
    heightmap_geometry(const heightmap_geometry& other);
    heightmap_geometry& operator=(const heightmap_geometry&) = delete;
    ~heightmap_geometry() override;

    int GetWidth() const { return heights.GetWidth(); }
    int GetHeight() const { return heights.GetHeight(); }
    double GetCellX() const { return cellX; }
    double GetCellY() const { return cellY; }
    Point GetOrigin() const { return origin; }

    /// Stores `h` (relative to origin z) at node (x, y) as a float. Throws
    /// tl::Exception outside the grid.
    void SetHeight(int x, int y, double h);
    /// The world point of node (x, y). Throws tl::Exception outside the grid.
    Point GetNodePoint(int x, int y) const;
    /// The unit normal at node (x, y) from the quadrants of its neighbours
    /// that exist; the zero vector when no quadrant is complete (a grid of
    /// one row or one column). Throws tl::Exception outside the grid.
    void GetNodeNormal(int x, int y, Point& n) const;

    /// Origin x, y, z, cellX, cellY (doubles), width and height (u32), the
    /// heights row by row (floats), then the checksum.
    bool Write(tl::archive_out& ar) const override;
    /// Reads the form `Write` makes into this grid, which is not resized.
    /// False on a short archive, a bad checksum, or stored sizes larger than
    /// the grid (no height is read then); origin and cell sizes are already
    /// replaced when the failure is found.
    bool Read(tl::archive_in& ar) override;
    std::shared_ptr<CAMGeometry> Clone() const override;
    /// Translations only: moves the origin by the transform's origin (added
    /// when `forward`, subtracted otherwise). Throws tl::Exception
    /// "heightmap_geometry::Transform - only translations allowed", leaving
    /// the origin alone, when the rotation part is not exactly the identity.
    void Transform(const CTransform& t, bool forward) override;
    /// Nothing to write or read; the archive's good state.
    bool WriteExtra(tl::archive_out& ar) const override;
    bool ReadExtra(tl::archive_in& ar) override;
    /// X and Y from the origin to one cell beyond the last node; Z from the
    /// lowest to the highest stored height, without origin z. `skipFlagged`
    /// has no effect. Throws tl::Exception for an empty grid.
    tl::Bounds GetBounds(bool skipFlagged) const override;
    /// The outlines of the nodes higher than `z` (world), counter-clockwise
    /// around raised regions and clockwise around holes, first point not
    /// repeated. An empty list when the tracing grid cannot be allocated.
    /// Throws tl::Exception for an empty grid.
    std::vector<CPolyline2d> GetOutline(double z) const override;
    /// Sizes the target from GetBounds(false), the node count, `tolerance`
    /// and `maxToolSize` (not a mesh model). Grids of at least 300 nodes on
    /// both sides enter as one point with its normal per node, smaller ones
    /// as two triangles per cell, counter-clockwise seen from +Z. Then
    /// finalizes. `minFeature` is not used. An empty pointer when `progress`
    /// is killed. Throws tl::Exception for an empty grid.
    using CAMGeometry::BuildDropTarget;
    std::shared_ptr<cam::DropTargetBuilder> BuildDropTarget(const cam::DropTargetFactory& factory,
                                                            double maxToolSize, double minFeature,
                                                            double tolerance,
                                                            std::shared_ptr<tl::progress> progress) override;
    /// {"TYPE": "heightmap", "BOUNDS": GetBounds(false)}.
    json_value ToJson() const override;

private:
    double cellX;
    double cellY;
    Point origin;
    CZData<float> heights;
};

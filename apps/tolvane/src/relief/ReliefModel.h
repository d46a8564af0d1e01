#pragma once
/// `tlReliefModel`: a part given as a height field made from a grey-scale
/// picture, one height per pixel on a regular grid of cells. It stands in
/// the document in place of a polygon-mesh model; what a height field cannot
/// do (rotate, take a general transform) it refuses with tl::Exception.
///
/// Frame and units: cell (i, j) lies at x = start.x + i * dx,
/// y = start.y + j * dy, z = start.z + the cell's height, in the job's unit
/// (millimetres in a job). Grid row 0 is the bottom row of the source image.
///
/// Ownership: always held through std::shared_ptr (the undo record of a
/// snapshot refers to the relief weakly). The relief owns its grid and
/// image; `GetGrid` shares the grid for reading.
///
/// Thread rules: one thread changes a relief at a time. The relief of the
/// document changes only on the user-interface thread, which draws it:
/// smoothing computes on a worker and hands its grids over to that thread.
/// A lock guards the grid pointer for `GetGrid`. `CalcMinMax` writes its
/// cache from whichever thread asks.

#include "tl/core/changecount.h"
#include "tl/grid/ZData.h"
#include "tolvane/model/CGeometry.h"

#include <wx/image.h>

#include <memory>
#include <mutex>
#include <string>

namespace undo {
class tlUndo;
} // namespace undo

/// One cell of the height grid: the height above the relief's origin.
struct ReliefPoint
{
    float z = 0.0f;
};

using ReliefGrid = CZData<ReliefPoint>;

class tlReliefModel : public CGeometry, public std::enable_shared_from_this<tlReliefModel>
{
public:
    /// A 100 x 100 black image, a 100 x 100 grid of zero heights, origin
    /// (0, 0, 0), cells 0.01 wide.
    tlReliefModel();
    ~tlReliefModel() override;

    /// Fills the relief from `image`: cells `cellSize` wide, heights from 0
    /// at the darkest pixel to `height` (> 0) at the brightest (the other way
    /// round with `invert`), origin (0, 0, 0). Steps `progress` twice per
    /// image row; false when it was killed: the previous image is back and
    /// every height is 0. `progress` must not be null.
    bool BuildFromImage(const wxImage& image, double cellSize, double height, bool invert,
                        const std::shared_ptr<tl::progress>& progress);

    /// World point of cell (i, j); tl::Exception outside the grid.
    Point GetGridPoint(int i, int j) const;
    /// start.z plus the height of cell (i, j); tl::Exception outside the grid.
    double GetHeight(int i, int j) const;
    double GetDx() const { return m_dx; }
    double GetDy() const { return m_dy; }
    Point GetStartPoint() const { return m_start; }
    int GetGridWidth() const { return m_grid->GetWidth(); }
    int GetGridHeight() const { return m_grid->GetHeight(); }
    /// The relief's own grid, shared; only `SetHeight` changes it in place.
    /// A grid replaced later stays whole for whoever holds it.
    std::shared_ptr<ReliefGrid> GetGrid() const;
    /// A deep copy of the grid.
    std::shared_ptr<ReliefGrid> CopyGrid() const;
    /// Takes `grid` when it has the current grid's size (marking a change);
    /// false, nothing changed, otherwise or for an empty pointer.
    bool ReplaceGrid(std::shared_ptr<ReliefGrid> grid);
    /// The surface normal at cell (i, j) from the four quadrants of its
    /// neighbours that exist; not made unit.
    Point GetCellNormal(int i, int j) const;
    /// Bilinear height at world (x, y); false outside the grid's span.
    bool GetInterpolatedHeight(double x, double y, double& height) const;
    /// Stores a cell height (relative to the origin) and marks a change.
    void SetHeight(int i, int j, double value);
    /// Bytes held: 4 per cell and 5 per image pixel.
    std::int64_t MemoryUse() const;
    /// A deep copy of the source image.
    wxImage GetImage() const;
    /// A copy with its own image and grid, the same origin and cell sizes.
    std::shared_ptr<tlReliefModel> CopyDeep() const;
    /// An undo record that puts the current grid back ("Replace Relief").
    std::shared_ptr<undo::tlUndo> Snapshot();

    /// Writes the relief as a solid to a binary STL or DXF file chosen by the
    /// extension (any case): the surface thinned to the points that carry
    /// shape and triangulated, a flat back 0.1 below the lowest point and
    /// side walls from z = 0 down to the back, every facet facing outward.
    /// Points lie at multiples of dx in both axes, without the origin's x
    /// and y. Steps a six-part split of `progress`. False when it was killed
    /// before the surface was written, for another extension (no file), or
    /// when the file cannot be opened (a message box through GuiPlatform) or
    /// written completely.
    bool SaveSolid(const std::string& fileName, const std::shared_ptr<tl::progress>& progress);
    /// Writes the surface alone, two upward triangles per cell in world
    /// coordinates, to a binary STL or DXF file chosen as above.
    bool SaveMeshFast(const std::string& fileName);
    /// Writes the heights as a grey PNG image (lowest black, highest white,
    /// all black when flat, grid row 0 at the bottom). False when the grid
    /// is empty or the image cannot be written.
    bool SaveHeightImage(const std::string& fileName);

    bool Is2D() const override { return false; }
    /// Translation only: tl::Exception "tlReliefModel::Transform - only
    /// translations allowed" for a transform with any rotation.
    void Transform(const CTransform& t, bool forward) override;
    /// Shares the image (never changed in place), copies the grid.
    std::shared_ptr<CGeometry> Clone() const override;
    bool IsPoly() const override { return false; }
    tl::Bounds GetBounds(bool excludeSupports) const override;
    /// The bounds moved by minus the transform's origin; tl::Exception as
    /// `Transform` for a rotation.
    tl::Bounds GetBounds(const CTransform& t, bool excludeSupports) const override;
    /// One point per cell (with its normal) when relief points are on and
    /// the smaller side has at least the minimum count of cells; else two
    /// triangles per cell. Empty when `progress` is killed part way.
    using CGeometry::CreateClGeometry;
    std::shared_ptr<cam::DropTargetBuilder> CreateClGeometry(const cam::DropTargetFactory& factory,
                                                             double maxToolSize, double minFeature,
                                                             double tolerance,
                                                             std::shared_ptr<tl::progress> progress) override;
    /// A `heightmap_geometry` of the grid with the origin and cell sizes.
    std::shared_ptr<CAMGeometry> CreateCAMGeometry() override;
    /// True when the grid has no cell.
    bool IsEmpty() const override;
    /// {"type": "relief", "model", "edges", "check_surfaces" (empty),
    /// "width", "height", "points" (scaled), "normals" (one per cell of
    /// every row but the last)}.
    json_value GetDisplayJson(double scale) override;
    /// The corners of the grid's points, cached against the change count.
    /// False for a grid without cells.
    bool CalcMinMax(Point& min, Point& max) override;
    bool Translate(const Point& offset) override;
    /// A height field cannot turn: always tl::Exception, nothing changed.
    bool RotateX(const Point& centre, double degrees) override;
    bool RotateY(const Point& centre, double degrees) override;
    bool RotateZ(const Point& centre, double degrees) override;
    /// Scales cell sizes and heights about the centre of the extents.
    bool Scale(double sx, double sy, double sz) override;

    /// Two-way JSON form {"image", "relief", "startPoint", "dx", "dy"}:
    /// `direction` 1 reads, any other value writes. Reading checks every
    /// size against the data the node holds before allocating; a height
    /// item that is not a number throws json_archive_error.
    friend bool SerializeRelief(json_value& node, int direction, tlReliefModel& relief);

private:
    /// Installs `grid` under the lock that `GetGrid` takes.
    void SetGrid(std::shared_ptr<ReliefGrid> grid);

    wxImage m_image;
    std::shared_ptr<ReliefGrid> m_grid;
    mutable std::mutex m_gridMutex;
    Point m_start;
    double m_dx = 0.01;
    double m_dy = 0.01;
    Point m_cachedMin;
    Point m_cachedMax;
    ChangeCount m_cachedStamp;
};

bool SerializeRelief(json_value& node, int direction, tlReliefModel& relief);

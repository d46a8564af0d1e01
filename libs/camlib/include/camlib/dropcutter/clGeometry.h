#pragma once
/// `tl::cl_geometry`: the drop target a part model turns into for toolpath
/// calculation. The model fills it through the `cam::DropTargetBuilder`
/// adders (vertices, edges, facets), then finalizes it once; drops then raise
/// a cutter-location point onto the highest object under the cutter.
///
/// Two modes, fixed at creation from the calculation settings' bounding-volume
/// switch: with it on (the default), Finalize builds a
/// `cam::BvhDropCutterTarget` from the objects, releases them and forwards
/// every drop to it; with it off ("--grid-drop-cutter") drops are answered
/// from a uniform XY grid of buckets, each listing the objects that touch it
/// from the highest down, so that a drop stops scanning once the rest lie
/// below the cutter. Both modes give the same heights.
///
/// Units and frame: the calculation's (millimetres in a job).
///
/// Thread rules: built (adders, Finalize, AddVerticalSurfaceObjects,
/// ClearTemporaryObjects) on one thread while no drop is in flight; once
/// finalized any number of threads may drop at once. Held by shared pointers.

#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/cl_object.h"
#include "camlib/geometry/DropTargetBuilder.h"
#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/grid/ZData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cam {
class BvhDropCutterTarget;
} // namespace cam

namespace tl {

class cl_point;
class drop_cutter;

class cl_geometry : public cam::DropCutterTarget, public cam::DropTargetBuilder
{
public:
    /// The objects, held by value; an object's index is its identity.
    using objects_t = cl_objects;

    /// A near-vertical face as given to an adder.
    struct vertical_face_t
    {
        Point p0;
        Point p1;
        Point p2;
    };

    /// Indices into the vectors of the same name in `objects_t`.
    struct bucket_t
    {
        std::vector<std::int32_t> points;
        std::vector<std::int32_t> lines;
        std::vector<std::int32_t> triangles;
    };

    /// A new, empty target for `count` expected objects inside `bounds`
    /// (triangles of a mesh, samples of a height grid). `lineTolerance`: the
    /// calculation tolerance handed to every edge; `cellHint`: the larger of
    /// the smallest tool's diameter and shaft diameter (0 or less: no limit),
    /// so that a bucket is not narrower than a fifth of it. The mode follows
    /// `CalcSettings::GetUseBvh` now.
    static std::shared_ptr<cl_geometry> Create(tl::Bounds bounds, int count, double lineTolerance,
                                               double cellHint, bool isPolygonModel);
    /// A factory that makes real targets through `Create`, for the geometry
    /// models' builders.
    static cam::DropTargetFactory Factory();

    /// nx by ny pitches over [minX, maxX] x [minY, maxY], so (nx + 1) by
    /// (ny + 1) empty buckets; no objects; not finalized.
    cl_geometry(int nx, int ny, double minX, double minY, double maxX, double maxY, double lineTolerance,
                bool useBvh);
    ~cl_geometry() override;
    cl_geometry(const cl_geometry&) = delete;
    cl_geometry& operator=(const cl_geometry&) = delete;

    /// A model face with its three edges and three corners, the normal of
    /// each being the face's upward normal. A vertical face is kept as its
    /// edges and corners only; a face within 3 degrees of vertical is also
    /// recorded for AddVerticalSurfaceObjects. A face with a coordinate that
    /// is not finite is left out.
    void AddTriangle(const Point& p0, const Point& p1, const Point& p2, bool support) override;
    /// The face alone (no edges, no corners); recorded as above when near
    /// vertical.
    void AddFacet(const Point& p0, const Point& p1, const Point& p2, bool support) override;
    /// One vertex. False when it could not be stored (memory, or a coordinate
    /// that is not finite).
    bool AddPoint(const Point& p, const Point& normal, bool support, bool temporary) override;
    /// One edge. False, storing nothing, for equal ends or when it could not
    /// be stored; true but not stored for a vertical edge (its end vertices
    /// stand for it).
    bool AddLine(const Point& p0, const Point& p1, const Point& normal, bool support,
                 bool temporary) override;
    /// Makes the target ready for drops: builds the hierarchy and releases
    /// the objects, or fills and sorts the buckets. A second call does
    /// nothing. `progress` may be cancelled (the buckets are then left partly
    /// sorted); always true.
    bool Finalize(std::shared_ptr<tl::progress> progress) override;

    /// Raises `point` to the highest contact of `cutter` with the objects,
    /// temporary ones included in both modes (support struts left out with
    /// `skipSupports`). On a contact stores the
    /// contact kind, the height code of the contact normal and the mark (set
    /// when the final contact is a support strut). Finalized targets only;
    /// any number of threads at once.
    bool Drop(cl_point& point, const drop_cutter& cutter, bool skipSupports) const override;

    /// Estimated size in bytes (objects, faces, buckets without their index
    /// lists, hierarchy); INT_MAX when larger.
    int MemoryUse() const;

    /// Adds, for every recorded near-vertical face, two temporary copies of
    /// its outline (points and edges) at `distance` on either side in XY, 1e-8
    /// lower, and sorts the buckets again. The copies are entered into the
    /// buckets in both modes (the hierarchy holds the model only, and drops
    /// search the buckets after it), so they keep the cutter `distance` away
    /// from the wall. False when `progress` is killed (copies made so far
    /// stay).
    bool AddVerticalSurfaceObjects(double distance, std::shared_ptr<tl::progress> progress);
    /// Removes every temporary object, keeping the others at their indices,
    /// and finalizes again.
    void ClearTemporaryObjects();
    /// Empties every bucket; the target is then not finalized.
    void ClearBuckets();

    // ---- inspection --------------------------------------------------------

    const objects_t& GetObjects() const { return objects_; }
    const std::vector<vertical_face_t>& GetVerticalFaces() const { return verticalFaces_; }
    /// The bucket grid: bucket (i, j) belongs to the node (originX + i *
    /// cellSizeX, originY + j * cellSizeY).
    const CZData<bucket_t>& GetBuckets() const { return buckets_; }
    double GetCellSizeX() const { return cellSizeX_; }
    double GetCellSizeY() const { return cellSizeY_; }
    bool IsFinalized() const { return finalized_; }
    bool UsesBvh() const { return useBvh_; }
    bool IsPolygonModel() const { return isPolygonModel_; }
    /// The hierarchy built by Finalize in bounding-volume mode, else null.
    const cam::BvhDropCutterTarget* GetBvh() const { return bvh_.get(); }

private:
    struct CellRange
    {
        int col0;
        int row0;
        int col1;
        int row1;
    };

    void Sort(const std::shared_ptr<tl::progress>& progress);
    void GetCell(double x, double y, int& column, int& row) const;
    CellRange GetCellRange(double minX, double minY, double maxX, double maxY) const;
    void NodeBox(int column, int row, Point2d& boxMin, Point2d& boxMax) const;
    void BucketPoint(std::int32_t i);
    void BucketLine(std::int32_t j);
    void BucketTriangle(std::int32_t k);
    void AddFace(const Point& p0, const Point& p1, const Point& p2, bool support, bool withEdges);

    std::vector<vertical_face_t> verticalFaces_;
    objects_t objects_;
    CZData<bucket_t> buckets_;
    std::unique_ptr<cam::BvhDropCutterTarget> bvh_;
    double originX_ = 0.0;
    double originY_ = 0.0;
    double cellSizeX_ = 0.0;
    double cellSizeY_ = 0.0;
    double lineTolerance_ = 0.0;
    bool isPolygonModel_ = true;
    bool finalized_ = false;
    bool useBvh_ = false;
};

} // namespace tl

#pragma once
/// `polygon_geometry`: the CAM geometry source of a mesh model, a list of
/// welded indexed meshes that belong to this source alone. The mesh model
/// fills it (`AddObject` for its mesh objects, `AddObjectCopy` for support
/// struts, whose objects carry the flag); the setup calculation then
/// transforms, bounds, outlines and turns it into a drop target.
///
/// Thread rules as for every `CAMGeometry`: no locks, one thread at a time.

#include "camlib/geometry/CAMGeometry.h"

#include <memory>
#include <vector>

class tlIndexedPolygonObject;

class polygon_geometry : public CAMGeometry
{
public:
    polygon_geometry() = default;
    /// Deep copy: every object of `other` is cloned.
    polygon_geometry(const polygon_geometry& other);
    polygon_geometry& operator=(const polygon_geometry&) = delete;
    ~polygon_geometry() override;

    /// Appends `object` itself; it is shared with the caller, not copied.
    void AddObject(std::shared_ptr<tlIndexedPolygonObject> object);
    /// Appends a deep copy of `object`.
    void AddObjectCopy(const std::shared_ptr<tlIndexedPolygonObject>& object);
    int GetObjectCount() const { return static_cast<int>(objects.size()); }
    /// Object `i`, 0 <= i < GetObjectCount() (assertion).
    std::shared_ptr<tlIndexedPolygonObject> GetObject(int i) const;
    /// Erases object `i`, 0 <= i < GetObjectCount() (assertion).
    void RemoveObject(int i);
    /// Sum of the objects' triangle counts.
    unsigned GetTriangleCount() const;

    /// Object count (u32), each object's own record, then the checksum.
    bool Write(tl::archive_out& ar) const override;
    /// Appends the objects read; false at the first object that cannot be
    /// read (those before it stay), on a short archive or a bad checksum.
    bool Read(tl::archive_in& ar) override;
    std::shared_ptr<CAMGeometry> Clone() const override;
    /// Transforms the vertices of every object; normals are left alone.
    void Transform(const CTransform& t, bool forward) override;
    /// Nothing to write or read; the archive's good state.
    bool WriteExtra(tl::archive_out& ar) const override;
    bool ReadExtra(tl::archive_in& ar) override;
    /// The box of every object's triangles; flagged objects are left out
    /// when `skipFlagged` is true.
    tl::Bounds GetBounds(bool skipFlagged) const override;
    /// The silhouette of the unflagged objects seen from +Z, traced on a grid
    /// of at most 8000 cells along the longer side; `z` is not used. Outer
    /// outlines run counter-clockwise, holes clockwise. Temporarily allocates
    /// up to about 256 MB for the grid; an empty list when the grid cannot be
    /// allocated or there is no unflagged object.
    std::vector<CPolyline2d> GetOutline(double z) const override;
    /// Sizes the target from GetBounds(false), GetTriangleCount(),
    /// `tolerance` and `maxToolSize` (mesh-model flag set); adds every vertex
    /// as a point, every distinct edge not shorter than `minFeature` as a line
    /// and every triangle whose XY box reaches `minFeature` in x or y as a
    /// facet, each with its object's flag; then finalizes. An empty pointer
    /// when `progress` is killed while objects are added.
    using CAMGeometry::BuildDropTarget;
    std::shared_ptr<cam::DropTargetBuilder> BuildDropTarget(const cam::DropTargetFactory& factory,
                                                            double maxToolSize, double minFeature,
                                                            double tolerance,
                                                            std::shared_ptr<tl::progress> progress) override;
    /// {"TYPE": "polygon", "BOUNDS": GetBounds(false)}.
    json_value ToJson() const override;

private:
    std::vector<std::shared_ptr<tlIndexedPolygonObject>> objects;
};

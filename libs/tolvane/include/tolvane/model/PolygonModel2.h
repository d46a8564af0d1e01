#pragma once
/// `CPolygonModel2`: the geometry of a part given as triangles, the document's
/// default geometry and the one every mesh import makes. A plain container of
/// mesh objects (`tlPolygonObject`, shared with the 3-D view and the commands)
/// and support struts (`PolygonSupport`, held by value), with a flag for parts
/// built from 2-D drawings and a cache of the corners.
///
/// Objects of type 4 are support solids: wherever supports are left out, such
/// an object is skipped; the struts are always supports.
///
/// Every edit listed as such raises the change counter exactly once.
/// Thread rules: no lock; the thread that owns the document uses the model.
/// Calculation threads read only what `CreateCAMGeometry` and
/// `CreateClGeometry` built from it.

#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonObject.h"
#include "tolvane/model/PolygonSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPolygonModel2 : public CGeometry
{
public:
    /// Not 2-D, both corners zero and not valid, no struts, no objects.
    CPolygonModel2();
    /// Deep copy with a fresh counter (count 0) and a new id: the struts are
    /// copied and every object is cloned, so nothing mutable is shared.
    CPolygonModel2(const CPolygonModel2& other);
    CPolygonModel2& operator=(const CPolygonModel2&) = delete;
    ~CPolygonModel2() override;

    bool Is2D() const override { return m_is2d; }
    /// Maps every object and every strut. Objects without triangles and strut
    /// triangles that have collapsed are skipped (see `PolygonSupport`).
    void Transform(const CTransform& t, bool forward) override;
    std::shared_ptr<CGeometry> Clone() const override;
    bool IsPoly() const override { return true; }
    /// Union of the objects' cached bounds (support solids skipped with
    /// `excludeSupports`), plus the struts when `excludeSupports` is false.
    tl::Bounds GetBounds(bool excludeSupports) const override;
    tl::Bounds GetBounds(const CTransform& t, bool excludeSupports) const override;
    /// Object triangles enter with the support flag clear, strut triangles
    /// with it set. The expected count is `GetTriangleCount`.
    using CGeometry::CreateClGeometry;
    std::shared_ptr<cam::DropTargetBuilder> CreateClGeometry(const cam::DropTargetFactory& factory,
                                                             double maxToolSize, double minFeature,
                                                             double tolerance,
                                                             std::shared_ptr<tl::progress> progress) override;
    /// A `polygon_geometry` of indexed copies of every object, then of every
    /// strut (flagged).
    std::shared_ptr<CAMGeometry> CreateCAMGeometry() override;
    /// True when there are no objects (struts do not count).
    bool IsEmpty() const override { return m_objects.empty(); }
    /// {"type": "polygon", "model", "edges", "check_surfaces"}: every
    /// triangle (vertices times `scale`, normal unscaled) in "model", those of
    /// support solids in "check_surfaces"; "edges" empty; no struts.
    json_value GetDisplayJson(double scale) override;
    /// The corners of every vertex of the objects that are not support
    /// solids, cached until the next edit; (0, 0, 0) twice for none. Always true.
    bool CalcMinMax(Point& min, Point& max) override;
    /// The objects move; the struts stay.
    bool Translate(const Point& offset) override;
    /// The objects turn about the axis through `centre`; the struts stay.
    bool RotateX(const Point& centre, double degrees) override;
    bool RotateY(const Point& centre, double degrees) override;
    bool RotateZ(const Point& centre, double degrees) override;
    /// Every object coordinate multiplied about the origin of the coordinate
    /// system (not the model's centre); the struts stay.
    bool Scale(double sx, double sy, double sz) override;

    /// Sets the 2-D flag; not counted as a change.
    void SetIs2D(bool value) { m_is2d = value; }

    int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
    /// Object `index`, 0 <= index < GetObjectCount() (assertion).
    std::shared_ptr<tlPolygonObject> GetObject(int index) const;
    /// A copy of the list; the objects themselves are shared.
    std::vector<std::shared_ptr<tlPolygonObject>> GetObjects() const { return m_objects; }
    /// The list itself. Changes made through it bypass the change counter and
    /// the corner cache.
    std::vector<std::shared_ptr<tlPolygonObject>>& GetObjectList() { return m_objects; }
    /// Appends `object` (shared, not copied). Counts as a change.
    void AddObject(std::shared_ptr<tlPolygonObject> object);
    /// Erases object `index` (0 <= index < GetObjectCount(), assertion).
    /// Counts as a change.
    void RemoveObject(int index);
    /// Empties the object list. Counts as a change.
    void ClearObjects();
    /// Puts `replacement` (not null) where `object` stands in the list.
    /// Counts as a change; false, with nothing changed, when `object` is not
    /// in the list.
    bool ReplaceObject(const std::shared_ptr<tlPolygonObject>& object,
                       std::shared_ptr<tlPolygonObject> replacement);
    /// To be called after objects of the list were changed in place (a
    /// placement baked in): counts a change and recomputes the corners on
    /// next use.
    void ObjectsChanged();
    /// Erases every support solid from the object list. Not counted as a
    /// change; the corner cache is invalidated.
    void RemoveSupportObjects();
    /// Sum of the objects' triangle counts.
    std::uint32_t GetTriangleCount() const;
    /// False when there are no objects; otherwise repairs every object's
    /// triangles and counts as a change.
    bool CheckModel();

    int GetSupportCount() const { return static_cast<int>(m_supports.size()); }
    /// Strut `index`, 0 <= index < GetSupportCount() (assertion).
    const PolygonSupport& GetSupport(int index) const;
    /// Counts as a change, then hands out strut `index` for editing.
    PolygonSupport& EditSupport(int index);
    /// Builds `support` against this model inside `bounds` and appends it
    /// when that succeeds (a change; the corners are not affected). Returns
    /// the result of the build.
    bool AddSupport(PolygonSupport support, tl::Bounds bounds);
    /// Erases strut `index` (assertion on the range). Counts as a change.
    void RemoveSupport(int index);
    /// Empties the strut list. Counts as a change.
    void ClearSupports();
    /// Rebuilds every strut inside `bounds`, carrying on after a failure (a
    /// failed strut stays, without triangles). True when every build
    /// succeeded; one change when there are struts.
    bool RebuildSupports(tl::Bounds bounds);

    /// Intersects the infinite line through a and b with every triangle of
    /// every object (support solids included). With t the distance of a hit
    /// from a in units of |b - a|, negative for a hit beyond a on the side
    /// away from b, `first` gets the hit of smallest t and `last` that of
    /// largest t. False, outputs untouched, when nothing is hit or a equals b.
    bool IntersectLine(const Point& a, const Point& b, Point& first, Point& last) const;

    /// Two-way JSON form {"is2d", "min", "max", "supports", "objects"}:
    /// `direction` 1 reads `node` into `model`, any other value writes it.
    /// Reading builds a new model and takes it over only when every key read
    /// and every number is finite and of a sane size; otherwise false with
    /// `model` exactly as it was. Reading is not counted as a change; the
    /// corners read are recomputed before first use.
    friend bool SerializePolygonModel(json_value& node, int direction, CPolygonModel2& model);

private:
    void Invalidate() { m_extentsValid = false; }
    template <typename Rotate>
    bool RotateObjects(const Point& centre, Rotate rotate);

    bool m_is2d = false;
    Point m_min;
    Point m_max;
    bool m_extentsValid = false;
    std::vector<PolygonSupport> m_supports;
    std::vector<std::shared_ptr<tlPolygonObject>> m_objects;
};

bool SerializePolygonModel(json_value& node, int direction, CPolygonModel2& model);

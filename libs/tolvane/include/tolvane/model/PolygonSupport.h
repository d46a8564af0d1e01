#pragma once
/// `PolygonSupport`: a support strut, a small solid bar that joins the part to
/// the surrounding stock so that the part stays held after machining. It is a
/// tube of elliptical cross-section swept along a straight axis, kept as 120
/// triangles: 80 on the mantle and a fan of 40 closing the `start` end (the
/// `end` end stays open).
///
/// Units and frame: the model's own coordinates and unit. The cross-section's
/// `width` lies in the horizontal plane across the axis, its `height` along Z.
/// A value type: copies are member-wise. No locking; one thread at a time.

#include "camlib/geometry/DropTargetBuilder.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <memory>
#include <vector>

class CPolygonModel2;
class CTransform;
class json_value;
class tlIndexedPolygonObject;

class PolygonSupport
{
public:
    /// No triangles, width and height 0.1, `horizontal` true, `fixed_` and
    /// `maxDir` false, all three points at the origin.
    PolygonSupport() = default;

    /// The strut runs between the two given ends.
    void SetFixed(const Point& startPoint, const Point& endPoint);
    /// The strut is placed from the one point `refPoint`; `toMax` says that the
    /// stock edge it should reach lies on the maximum side.
    void SetFree(const Point& refPoint, bool toMax);
    /// Full width and height of the cross-section.
    void SetSize(double w, double h);
    /// A strut placed from one point runs along X when true, along Y when false.
    void SetHorizontal(bool value);

    Point GetStart() const { return start; }
    Point GetEnd() const { return end; }
    Point GetRef() const { return ref; }
    double GetWidth() const { return width; }
    double GetHeight() const { return height; }
    bool IsHorizontal() const { return horizontal; }
    bool IsFixed() const { return fixed_; }
    bool GetMaxDir() const { return maxDir; }
    /// True when the strut has triangles.
    bool HasTriangles() const { return !triangles.empty(); }
    /// The strut's solid, in build order.
    const std::vector<CFace2>& GetTriangles() const { return triangles; }

    /// Rebuilds the triangles against `model` inside `bounds` (the stock box).
    /// A strut with two fixed ends always builds. A strut placed from one
    /// point tests the line through `ref` along its axis against the model:
    /// `start` goes to the edge of `bounds` on the `maxDir` side, level with
    /// `ref`, and `end` to the model's outermost hit on that side. It fails
    /// (false, no triangles) when the line hits nothing or `end` lies outside
    /// `bounds` in X and Y.
    bool Build(const CPolygonModel2& model, tl::Bounds bounds);

    /// Box of every vertex; empty without triangles.
    tl::Bounds GetBounds() const;
    /// Box of every vertex mapped through the inverse of `t`.
    tl::Bounds GetBounds(CTransform t) const;
    /// Maps every triangle through `t` (forward) or its inverse; `start`,
    /// `end` and `ref` keep their values. A triangle whose vertex order does
    /// not agree with its normal (a collapsed one, say) cannot be mapped
    /// soundly and is dropped.
    void Transform(const CTransform& t, bool forward);
    /// Adds every triangle to `target` with the support flag set.
    void AddToDropTarget(std::shared_ptr<cam::DropTargetBuilder> target) const;
    /// An indexed copy of the triangles marked as a support solid (flag set).
    std::shared_ptr<tlIndexedPolygonObject> ToIndexed() const;

    /// Two-way JSON step {"start", "end", "ref", "maxDir", "horizontal",
    /// "fixed_", "width", "height", "triangles"}: `direction` 1 reads `node`,
    /// any other value writes it. A read is true only when all nine keys read
    /// and every number is finite and of a sane size; a false read leaves the
    /// strut exactly as it was. Triangles are taken as stored (no rebuild).
    bool Serialize(int direction, json_value& node);

private:
    std::vector<CFace2> triangles;
    bool maxDir = false;
    bool horizontal = true;
    bool fixed_ = false;
    double width = 0.1;
    double height = 0.1;
    Point start;
    Point end;
    Point ref;
};

#pragma once
/// Stock shapes: the raw block of material a job machines. `CStock` is the
/// abstract shape, `CRectStock` the axis-aligned block between two corners.
///
/// Coordinates are in the job's length unit; a stock stores no unit. Unit
/// codes are 0 for inch and 1 for millimetre. Operations that take a frame
/// (usually a setup's program-zero frame) express the block in it: every
/// point p becomes the frame's inverse map of p.
///
/// Stocks never change once shared: every operation that would alter one
/// returns a new stock, and holders keep them as
/// std::shared_ptr<const CStock>. Thread rules: a shared stock may be read
/// from any thread; nothing is locked.

#include "tl/core/json_value.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"
#include "tl/geometry/Transform.h"

#include <memory>
#include <string>
#include <vector>

class CStock
{
public:
    virtual ~CStock() = default;

    /// The box of the block's display triangles (single-precision corners);
    /// an invalid box for a block without triangles.
    virtual tl::Bounds GetBounds() const = 0;
    /// The same, in `frame`.
    virtual tl::Bounds GetBounds(CTransform frame) const = 0;
    /// A new stock moved by `offset`.
    virtual std::shared_ptr<CStock> Translate(Point offset) const = 0;
    /// A new stock scaled per axis about the block's centre.
    virtual std::shared_ptr<CStock> ScaleAboutCenter(double sx, double sy, double sz) const = 0;
    /// A new stock scaled per axis about the origin.
    virtual std::shared_ptr<CStock> Scale(double sx, double sy, double sz) const = 0;
    /// A new stock of the same kind filling `box`.
    virtual std::shared_ptr<CStock> CreateFromBox(tl::Bounds box) const = 0;
    /// A new stock moved on all three axes so that its centre is the box's.
    virtual std::shared_ptr<CStock> CenterOn(tl::Bounds box) const = 0;
    /// A new stock moved in z only, its bottom `distance` below the box's.
    virtual std::shared_ptr<CStock> PlaceBelow(tl::Bounds box, double distance) const = 0;
    /// The cutter-location stock line "STOCK/BLOCK, " with the three sizes
    /// and the negated minimum corner, taken in `frame` and converted from
    /// unit `fromUnit` to `toUnit`; three decimals and '.' whatever the
    /// locale.
    virtual std::string GetCLRecord(CTransform frame, int fromUnit, int toUnit) const = 0;
    /// A text describing the shape.
    virtual std::wstring Description() const = 0;
    /// True when no display vertex in the frame of `zero` reaches `height`
    /// (true for a block without triangles).
    virtual bool IsBelow(double height, const CProgramZero& zero) const = 0;
    /// {"MIN", "MAX", "UNITS_MM"}: the corners always in millimetres (times
    /// 25.4 when `unit` is 0) and whether the job unit is millimetres.
    virtual json_value ToJson(int unit) const = 0;
    /// True when `other` is the same shape within 1e-5 per corner.
    virtual bool Equals(std::shared_ptr<const CStock> other) const = 0;
    /// The twelve outward-facing display triangles of the block in `frame`
    /// (single precision); empty for a block that is flat on some axis.
    virtual std::vector<CFace2> GetTriangles(CTransform frame) const = 0;
};

class CRectStock : public CStock
{
public:
    /// The block of a valid box; the block (0, 0, 0)-(0, 0, 0) otherwise.
    explicit CRectStock(tl::Bounds box);
    CRectStock(const CRectStock&) = default;

    /// A new block spanning a and b, corners sorted per axis.
    static std::shared_ptr<CStock> Make(Point a, Point b);

    tl::Bounds GetBounds() const override;
    tl::Bounds GetBounds(CTransform frame) const override;
    std::shared_ptr<CStock> Translate(Point offset) const override;
    std::shared_ptr<CStock> ScaleAboutCenter(double sx, double sy, double sz) const override;
    std::shared_ptr<CStock> Scale(double sx, double sy, double sz) const override;
    std::shared_ptr<CStock> CreateFromBox(tl::Bounds box) const override;
    std::shared_ptr<CStock> CenterOn(tl::Bounds box) const override;
    std::shared_ptr<CStock> PlaceBelow(tl::Bounds box, double distance) const override;
    std::string GetCLRecord(CTransform frame, int fromUnit, int toUnit) const override;
    /// The block has no description: throws tl::Exception
    /// ("CStock::Description Not Implemented").
    std::wstring Description() const override;
    bool IsBelow(double height, const CProgramZero& zero) const override;
    json_value ToJson(int unit) const override;
    /// False for any other kind of stock and for null.
    bool Equals(std::shared_ptr<const CStock> other) const override;
    /// Also empty when the block collapses in single precision (a size far
    /// below the coordinates' float resolution, or a non-finite corner).
    std::vector<CFace2> GetTriangles(CTransform frame) const override;

    /// (minimum + maximum) / 2.
    Point GetCenter() const { return (m_min + m_max) / 2.0; }
    double GetSizeX() const { return m_max.x - m_min.x; }
    double GetSizeY() const { return m_max.y - m_min.y; }
    double GetSizeZ() const { return m_max.z - m_min.z; }
    /// Moves the block in place so that its centre is `c`, keeping its
    /// sizes. Only for a block nobody shares yet.
    void SetCenter(Point c);
    /// The top z where (x, y) lies over the block (edges included), the
    /// bottom z elsewhere.
    double GetTopZ(double x, double y) const;
    /// Swaps the corner coordinates of every axis whose minimum exceeds its
    /// maximum. Only for a block nobody shares yet.
    void Normalize();

private:
    Point m_min;
    Point m_max;
};

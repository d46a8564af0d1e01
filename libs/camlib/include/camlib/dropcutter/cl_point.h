#pragma once
/// One cutter-location point: where the tip of the cutter stands when it
/// rests on the model at a given XY position, with a packed record of how it
/// got there. Millions of these exist during one calculation, so the type is
/// three floats and one 32-bit word of bit fields (16 bytes), copied by value.
///
/// Thread rules: plain data without locks; parallel drops and refinements give
/// every task its own points, and a point is never written by two tasks.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <list>
#include <vector>

class ArenaAllocator;
class CPolyline;

namespace tl {

/// The flag word of a cutter-location point; bit 0 is the least significant.
struct cl_point_flags
{
    /// 100000 * |n.z| of the contact normal, rounded: 100000 on a horizontal
    /// facet, 0 on a vertical one.
    std::uint32_t height : 18;
    /// Crossing code of a point made by the net's slicing; 0 otherwise.
    std::uint32_t kind : 3;
    /// What raised the point last: 0 nothing, 1 a vertex, 2 an edge, 3 a facet.
    std::uint32_t contact : 2;
    /// The point does not rest on the part itself. Set in a new point; after
    /// a drop with a contact, set when the object that set the final height
    /// is not the part's own surface but a support strut (the drop target's
    /// second object set), cleared when it lies on the part.
    std::uint32_t marked : 1;
    /// Kept with the point and otherwise unused.
    std::uint32_t reserved : 1;
    /// One of the evenly spaced samples of a net row (not a refinement point).
    std::uint32_t netSample : 1;
    /// To be left out of the cut.
    std::uint32_t excluded : 1;
    /// Set in a new point; cleared whenever `height` is stored.
    std::uint32_t heightUnset : 1;
    std::uint32_t unused : 4;
};

class cl_point
{
public:
    /// (0, 0, 0) with the flags of a new point: `marked` and `heightUnset`
    /// set, everything else clear.
    cl_point() : x(0.0f), y(0.0f), z(0.0f), flags(NewFlags()) {}
    /// The position rounded to floats, flags of a new point.
    explicit cl_point(const Point& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)),
          flags(NewFlags())
    {}

    /// The position widened to doubles.
    operator Point() const { return Point(x, y, z); }

    /// The contact normal's vertical component, 0 to 1.
    double GetHeight() const { return flags.height / 100000.0; }
    /// Stores round(100000 * min(1, |v|)) and clears `heightUnset`.
    void SetHeight(double v);
    /// Stores round(100000 * |n.z|), kept to 18 bits, and clears `heightUnset`.
    void SetHeightFromNormal(const Pointf& n);
    bool IsHeightUnset() const { return flags.heightUnset != 0; }
    bool HasNoHeight() const { return IsHeightUnset(); }

    /// `contact` = k & 3.
    void SetContactKind(int k) { flags.contact = static_cast<std::uint32_t>(k) & 3u; }
    void SetMarked(bool marked) { flags.marked = marked ? 1u : 0u; }
    bool IsMarked() const { return flags.marked != 0; }
    void SetMark(bool marked) { SetMarked(marked); }
    /// `kind` = k & 7: the material side of a slice crossing, 1 towards +X,
    /// 2 towards -X, 3 towards +Y, 4 towards -Y, 0 none.
    void SetKind(int k) { flags.kind = static_cast<std::uint32_t>(k) & 7u; }
    void SetSide(int side) { SetKind(side); }
    int GetSide() const { return static_cast<int>(flags.kind); }
    void SetNetSample(bool netSample) { flags.netSample = netSample ? 1u : 0u; }
    void SetOnRow(bool onRow) { SetNetSample(onRow); }
    void SetExcluded(bool excluded) { flags.excluded = excluded ? 1u : 0u; }
    bool IsExcluded() const { return flags.excluded != 0; }

    float x;
    float y;
    float z;
    cl_point_flags flags;

private:
    static cl_point_flags NewFlags()
    {
        cl_point_flags f{};
        f.marked = 1;
        f.heightUnset = 1;
        return f;
    }
};

static_assert(sizeof(cl_point) == 16, "a cutter-location point is three floats and one word");

} // namespace tl

/// Storage for one point in `arena`, constructed as a copy of `p`. The arena
/// owns it; it is freed only with the arena. Thread-safe as the arena is.
tl::cl_point* NewClPoint(ArenaAllocator& arena, const tl::cl_point& p);
/// Uninitialised storage for one point in `arena`; the caller constructs it
/// (placement new).
void* NewClPoint(ArenaAllocator& arena);

/// Appends every point of `points` to `out`, widened to doubles; true.
bool ClPointListToPolyline(const std::list<tl::cl_point>& points, CPolyline& out);
/// Appends the points of [first, last) to `out` after reserving room for them; true.
bool ClPointRangeToPolyline(std::list<tl::cl_point*>::const_iterator first,
                            std::list<tl::cl_point*>::const_iterator last, CPolyline& out);
/// Appends the points of [first, last) to `out` after reserving room for them; true.
bool ClPointValuesToPolyline(std::list<tl::cl_point>::const_iterator first,
                             std::list<tl::cl_point>::const_iterator last, CPolyline& out);
/// Appends copies of the pointed-to points to `out`; true.
bool ClPointListToVector(const std::list<tl::cl_point*>& points, std::vector<tl::cl_point>& out);
/// Deletes every point of a list of heap-allocated points (made with new),
/// then empties the list.
void DeleteClPointList(std::list<tl::cl_point*>& points);

#include "camlib/dropcutter/BvhDropCutterTarget.h"

#include "camlib/dropcutter/cl_object.h"
#include "camlib/dropcutter/cl_point.h"
#include "camlib/dropcutter/drop_cutter.h"
#include "dropcutter/ContactHeightKernels.h"
#include "tl/core/assert.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace contact_kernel;

BvhBox BvhBox::Empty()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, -inf, -inf};
}

void BvhBox::Extend(const BvhBox& o)
{
    xmin = std::min(xmin, o.xmin);
    ymin = std::min(ymin, o.ymin);
    xmax = std::max(xmax, o.xmax);
    ymax = std::max(ymax, o.ymax);
}

void BvhBox::Extend(const Pointf& p)
{
    xmin = std::min(xmin, p.x);
    ymin = std::min(ymin, p.y);
    xmax = std::max(xmax, p.x);
    ymax = std::max(ymax, p.y);
}

namespace {

// Squared XY distance from (x, y) to the box (0 inside); written so that the
// empty box gives infinity. T is double, or Double2 or Double4 for two or four
// boxes at once.
template <class T>
inline T BoxDistance2(T xmin, T ymin, T xmax, T ymax, T x, T y)
{
    const T cx = Min(Max(x, xmin), xmax);
    const T cy = Min(Max(y, ymin), ymax);
    const T dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy;
}

inline double BoxDistance2(float xmin, float ymin, float xmax, float ymax, double x, double y)
{
    return BoxDistance2<double>(xmin, ymin, xmax, ymax, x, y);
}

inline double BoxDistance2(const BvhBox& b, double x, double y)
{
    return BoxDistance2(b.xmin, b.ymin, b.xmax, b.ymax, x, y);
}

} // namespace

bool BoxWithinRadius(const BvhBox& box, double x, double y, double r)
{
    return r * r >= BoxDistance2(box, x, y);
}

BvhBox PrimitiveBox(const BvhVertex& v, const Pointf* points)
{
    const Pointf& p = points[v.point];
    return {p.x, p.y, p.x, p.y};
}

BvhBox PrimitiveBox(const BvhEdge& e, const Pointf* points)
{
    BvhBox b = BvhBox::Empty();
    b.Extend(points[e.p0]);
    b.Extend(points[e.p1]);
    return b;
}

BvhBox PrimitiveBox(const BvhTriangle& t, const Pointf*)
{
    return t.box;
}

float PrimitiveTopZ(const BvhVertex& v, const Pointf* points)
{
    return points[v.point].z;
}

namespace {

template <class F>
void ForEachPoint(const BvhVertex& v, const Pointf* points, F&& f)
{
    f(points[v.point]);
}

template <class F>
void ForEachPoint(const BvhEdge& e, const Pointf* points, F&& f)
{
    f(points[e.p0]);
    f(points[e.p1]);
}

template <class F>
void ForEachPoint(const BvhTriangle& t, const Pointf* points, F&& f)
{
    f(points[t.p0]);
    f(points[t.p1]);
    f(points[t.p2]);
}

// Sums for a least-squares plane z = z0 + gx x + gy y, coordinates taken
// from a common origin; they add up from children to parents.
struct PlaneSums
{
    double n = 0, x = 0, y = 0, z = 0, xx = 0, xy = 0, yy = 0, xz = 0, yz = 0;

    void Add(double px, double py, double pz)
    {
        n += 1;
        x += px;
        y += py;
        z += pz;
        xx += px * px;
        xy += px * py;
        yy += py * py;
        xz += px * pz;
        yz += py * pz;
    }

    void Add(const PlaneSums& o)
    {
        n += o.n;
        x += o.x;
        y += o.y;
        z += o.z;
        xx += o.xx;
        xy += o.xy;
        yy += o.yy;
        xz += o.xz;
        yz += o.yz;
    }

    // The slopes of the fitted plane; level when the points do not span an
    // area in XY (a single point, an upright wall) or the fit is steeper
    // than any bound could use.
    void Slopes(double& gx, double& gy) const
    {
        gx = gy = 0.0;
        if (n < 3) return;
        const double mx = x / n, my = y / n, mz = z / n;
        const double a = xx / n - mx * mx, b = xy / n - mx * my, d = yy / n - my * my;
        const double e = xz / n - mx * mz, f = yz / n - my * mz;
        const double det = a * d - b * b;
        if (!(det > 1e-12 * a * d) || !(a > 0.0) || !(d > 0.0)) return;
        const double sx = (e * d - b * f) / det, sy = (a * f - b * e) / det;
        if (!(std::fabs(sx) <= 1e3 && std::fabs(sy) <= 1e3)) return;
        gx = sx;
        gy = sy;
    }
};

} // namespace

// ---- tree construction --------------------------------------------------------

template <class Primitive>
struct Bvh2d<Primitive>::BuildItem
{
    double centre[2]; // of the box, x and y; exact for float boxes
    BvhBox box;
    float topZ;
    std::uint32_t index;
};

// A node of the binary split, before every other level is folded away.
template <class Primitive>
struct Bvh2d<Primitive>::SplitNode
{
    BvhBox box;
    float topZ;
    std::int32_t left;       // -1 in a leaf
    std::int32_t right;      // -1 in a leaf
    std::int32_t first;      // first entry of a leaf
    std::int32_t count;      // entry count of a leaf; 0 in an inner node
    std::int32_t height = 0; // levels below: 0 in a leaf
    float slopeX = 0.0f;
    float slopeY = 0.0f;
    float planeZ = std::numeric_limits<float>::infinity();

    bool IsLeaf() const { return count > 0; }
};

template <class Primitive>
Bvh2d<Primitive>::Bvh2d(std::vector<Primitive> primitives, const std::vector<Pointf>& points,
                        std::int64_t leafSize)
    : m_leafSize(static_cast<std::int32_t>(
          std::clamp<std::int64_t>(leafSize, 1, std::numeric_limits<std::int32_t>::max()))),
      m_entries(std::move(primitives))
{
    if (m_entries.empty()) return;
    TL_ASSERT(m_entries.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    const std::int32_t n = static_cast<std::int32_t>(m_entries.size());
    std::vector<BuildItem> items(m_entries.size());
    for (std::int32_t i = 0; i < n; ++i) {
        const BvhBox b = PrimitiveBox(m_entries[i], points.data());
        items[i] = {
            {(static_cast<double>(b.xmin) + b.xmax) * 0.5, (static_cast<double>(b.ymin) + b.ymax) * 0.5},
            b,
            PrimitiveTopZ(m_entries[i], points.data()),
            static_cast<std::uint32_t>(i)};
    }
    std::vector<SplitNode> split;
    split.reserve(2 * m_entries.size());
    Build(items, 0, n, split);

    std::vector<Primitive> ordered;
    ordered.reserve(m_entries.size());
    for (const BuildItem& item : items) ordered.push_back(m_entries[item.index]);
    m_entries = std::move(ordered);
    FitPlanes(split, points);

    m_nodes.reserve(split.size() / 2 + 1);
    Fold(split, 0);
    m_nodes.shrink_to_fit();
    m_tilts.resize(m_nodes.size());
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        for (int k = 0; k < BvhNode::kWidth; ++k) {
            const double gx = m_nodes[i].slopeX[k], gy = m_nodes[i].slopeY[k];
            const double s = std::sqrt(1.0 + gx * gx + gy * gy);
            m_tilts[i].tx[k] = gx / s;
            m_tilts[i].ty[k] = gy / s;
            m_tilts[i].lift[k] = s - 1.0;
        }
}

// Each node's plane: the least-squares plane of the points below it, raised
// until no point lies above it. The slopes are rounded to float first and the
// height is rounded up, so the stored plane still bounds every point.
template <class Primitive>
void Bvh2d<Primitive>::FitPlanes(std::vector<SplitNode>& split, const std::vector<Pointf>& points) const
{
    const std::size_t count = split.size();
    const BvhBox& root = split[0].box;
    const double ox = (static_cast<double>(root.xmin) + root.xmax) * 0.5;
    const double oy = (static_cast<double>(root.ymin) + root.ymax) * 0.5;
    std::vector<PlaneSums> sums(count);
    std::vector<std::int32_t> begin(count), end(count);
    // Pre-order: children come after their parent, so a backward pass
    // finishes both children before the parent.
    for (std::size_t i = count; i-- > 0;) {
        const SplitNode& node = split[i];
        if (node.IsLeaf()) {
            begin[i] = node.first;
            end[i] = node.first + node.count;
            for (std::int32_t k = begin[i]; k < end[i]; ++k)
                ForEachPoint(m_entries[k], points.data(),
                             [&](const Pointf& p) { sums[i].Add(p.x - ox, p.y - oy, p.z); });
        } else {
            begin[i] = begin[node.left];
            end[i] = end[node.right];
            sums[i] = sums[node.left];
            sums[i].Add(sums[node.right]);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        SplitNode& node = split[i];
        double gx, gy;
        sums[i].Slopes(gx, gy);
        node.slopeX = static_cast<float>(gx);
        node.slopeY = static_cast<float>(gy);
        const double cx = (static_cast<double>(node.box.xmin) + node.box.xmax) * 0.5;
        const double cy = (static_cast<double>(node.box.ymin) + node.box.ymax) * 0.5;
        double top = -std::numeric_limits<double>::infinity();
        for (std::int32_t k = begin[i]; k < end[i]; ++k)
            ForEachPoint(m_entries[k], points.data(), [&](const Pointf& p) {
                top = std::max(top, p.z - node.slopeX * (p.x - cx) - node.slopeY * (p.y - cy));
            });
        float z = static_cast<float>(top);
        if (static_cast<double>(z) < top) z = std::nextafter(z, std::numeric_limits<float>::infinity());
        node.planeZ = z;
    }
}

template <class Primitive>
std::int32_t Bvh2d<Primitive>::Build(std::vector<BuildItem>& items, std::int32_t a, std::int32_t b,
                                     std::vector<SplitNode>& split)
{
    BvhBox box = BvhBox::Empty();
    for (std::int32_t i = a; i < b; ++i) box.Extend(items[i].box);
    const std::int32_t index = static_cast<std::int32_t>(split.size());
    split.push_back({box, 0.0f, -1, -1, 0, 0});
    const std::int32_t n = b - a;
    if (n > m_leafSize) {
        // A square box splits on x.
        const int axis =
            static_cast<double>(box.xmax) - box.xmin >= static_cast<double>(box.ymax) - box.ymin ? 0 : 1;
        const std::int32_t mid = a + n / 2;
        std::nth_element(
            items.begin() + a, items.begin() + mid, items.begin() + b,
            [axis](const BuildItem& p, const BuildItem& q) { return p.centre[axis] < q.centre[axis]; });
        const std::int32_t left = Build(items, a, mid, split);
        const std::int32_t right = Build(items, mid, b, split);
        SplitNode& node = split[index];
        node.left = left;
        node.right = right;
        node.topZ = std::max(split[left].topZ, split[right].topZ);
        node.height = 1 + std::max(split[left].height, split[right].height);
    } else {
        std::sort(items.begin() + a, items.begin() + b,
                  [](const BuildItem& p, const BuildItem& q) { return p.topZ > q.topZ; });
        SplitNode& node = split[index];
        node.first = a;
        node.count = n;
        node.topZ = items[a].topZ;
    }
    return index;
}

// The node for split node `index`, or for a leaf a node with it as the only
// child. A child with an odd number of levels below it gives way to its own
// children, so that the folded levels end at the leaves: nodes just above
// the leaves hold four of them rather than two.
template <class Primitive>
std::int32_t Bvh2d<Primitive>::Fold(const std::vector<SplitNode>& split, std::int32_t index)
{
    std::int32_t slots[BvhNode::kWidth];
    int used = 0;
    const SplitNode& at = split[index];
    if (at.IsLeaf()) {
        slots[used++] = index;
    } else {
        for (const std::int32_t c : {at.left, at.right}) {
            if (split[c].height % 2 == 0) {
                slots[used++] = c;
            } else {
                slots[used++] = split[c].left;
                slots[used++] = split[c].right;
            }
        }
    }
    const std::int32_t self = static_cast<std::int32_t>(m_nodes.size());
    BvhNode empty;
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < BvhNode::kWidth; ++k) {
        empty.xmin[k] = empty.ymin[k] = inf;
        empty.xmax[k] = empty.ymax[k] = -inf;
        empty.topZ[k] = -inf;
        empty.planeZ[k] = inf;
        empty.slopeX[k] = empty.slopeY[k] = 0.0f;
        empty.child[k] = -1;
        empty.count[k] = -1;
    }
    m_nodes.push_back(empty);
    for (int k = 0; k < used; ++k) {
        const SplitNode& c = split[slots[k]];
        BvhNode& node = m_nodes[self];
        node.xmin[k] = c.box.xmin;
        node.ymin[k] = c.box.ymin;
        node.xmax[k] = c.box.xmax;
        node.ymax[k] = c.box.ymax;
        node.topZ[k] = c.topZ;
        node.planeZ[k] = c.planeZ;
        node.slopeX[k] = c.slopeX;
        node.slopeY[k] = c.slopeY;
        node.count[k] = c.IsLeaf() ? c.count : 0;
        node.child[k] = c.IsLeaf() ? c.first : -1;
        if (!c.IsLeaf()) {
            const std::int32_t below = Fold(split, slots[k]);
            m_nodes[self].child[k] = below;
        }
    }
    return self;
}

template class Bvh2d<BvhVertex>;
template class Bvh2d<BvhEdge>;
template class Bvh2d<BvhTriangle>;

namespace {

bool LessXYZ(const Pointf& a, const Pointf& b)
{
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

bool Finite(const Pointf& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Selected(const tl::cl_object& o, int setIndex)
{
    if (o.IsTemporary()) return false;
    return o.IsSupport() == (setIndex == 1);
}

// Finds a point in the set's point list by exact coordinates (0 and -0 are
// the same), appending it when it is not there yet. The slots hold a copy of
// their point, so that a probe touches one cache line.
class PointIndex
{
public:
    explicit PointIndex(std::vector<Pointf>& points) : m_points(points)
    {
        std::size_t cap = 16;
        while (cap < 2 * points.size() + 16) cap *= 2;
        m_slots.assign(cap, Slot{Pointf(), kEmpty});
        for (std::uint32_t i = 0; i < points.size(); ++i) Insert(points[i], i);
    }

    std::uint32_t FindOrAdd(const Pointf& p)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = Hash(p) & mask;
        for (; m_slots[s].index != kEmpty; s = (s + 1) & mask)
            if (m_slots[s].p == p) return m_slots[s].index;
        TL_ASSERT(m_points.size() < kEmpty);
        const std::uint32_t i = static_cast<std::uint32_t>(m_points.size());
        m_points.push_back(p);
        if (2 * m_points.size() > m_slots.size()) {
            m_slots.assign(2 * m_slots.size(), Slot{Pointf(), kEmpty});
            for (std::uint32_t k = 0; k < m_points.size(); ++k) Insert(m_points[k], k);
        } else {
            m_slots[s] = Slot{p, i};
        }
        return i;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;

    struct Slot
    {
        Pointf p;
        std::uint32_t index;
    };

    static std::uint64_t Bits(float f)
    {
        f += 0.0f;
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }

    static std::size_t Hash(const Pointf& p)
    {
        std::uint64_t h = Bits(p.x) * 0x9E3779B97F4A7C15ull;
        h ^= Bits(p.y) * 0xC2B2AE3D27D4EB4Full;
        h ^= Bits(p.z) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }

    void Insert(const Pointf& p, std::uint32_t i)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = Hash(p) & mask;
        while (m_slots[s].index != kEmpty) s = (s + 1) & mask;
        m_slots[s] = Slot{p, i};
    }

    std::vector<Pointf>& m_points;
    std::vector<Slot> m_slots;
};

// Maps 64-bit keys to the index they were first given.
class PairIndex
{
public:
    explicit PairIndex(std::size_t expected)
    {
        std::size_t cap = 16;
        while (cap < 2 * expected + 16) cap *= 2;
        m_slots.assign(cap, Slot{0, kEmpty});
    }

    static constexpr std::uint32_t kNone = 0xffffffffu;

    // The value stored for `key`, or kNone.
    std::uint32_t Find(std::uint64_t key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = Hash(key) & mask; m_slots[s].value != kEmpty; s = (s + 1) & mask)
            if (m_slots[s].key == key) return m_slots[s].value;
        return kNone;
    }

    // The value stored for `key`, or `value` after storing it.
    std::uint32_t FindOrAdd(std::uint64_t key, std::uint32_t value)
    {
        if (2 * (m_count + 1) > m_slots.size()) Grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
            if (m_slots[s].value == kEmpty) {
                m_slots[s] = Slot{key, value};
                ++m_count;
                return value;
            }
            if (m_slots[s].key == key) return m_slots[s].value;
        }
    }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu;

    struct Slot
    {
        std::uint64_t key;
        std::uint32_t value;
    };

    static std::size_t Hash(std::uint64_t h)
    {
        h ^= h >> 31;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h);
    }

    void Grow()
    {
        std::vector<Slot> slots(2 * m_slots.size(), Slot{0, kEmpty});
        const std::size_t mask = slots.size() - 1;
        for (const Slot& old : m_slots) {
            if (old.value == kEmpty) continue;
            std::size_t s = Hash(old.key) & mask;
            while (slots[s].value != kEmpty) s = (s + 1) & mask;
            slots[s] = old;
        }
        m_slots.swap(slots);
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// Leaf sizes: a triangle costs far more to test than a node's child, so
// their leaves are kept small; vertices and lone edges are cheap to scan.
constexpr std::int64_t kTriangleLeafSize = 8;
static_assert(kTriangleLeafSize <= 1 << BvhLeafGrid::kPlaceBits);
constexpr std::int64_t kLeafSize = 16;

// The XY part of the upward unit normal as the contact formulas compute it,
// in floats; NaN for a triangle that no part can touch (vertical or
// degenerate).
void UnitNormalXY(const Point& p0, const Point& p1, const Point& p2, float& ux, float& uy)
{
    Plane pl;
    if (!TrianglePlane(p0, p1, p2, pl)) {
        ux = uy = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    ux = static_cast<float>(pl.ux);
    uy = static_cast<float>(pl.uy);
}

} // namespace

namespace {
const BvhTriangle* TriangleAt(const Bvh2d<BvhTriangle>& tree, const Pointf* points, double qx, double qy,
                              std::uint32_t& leaf);

// About one cell per two triangles: on an even mesh a cell is about the size
// of two triangles, and a point's triangle is most often its cell centre's
// or that triangle's neighbour. Building it takes one point location per
// cell.
void BuildLeafGrid(BvhTreeSet& set)
{
    BvhLeafGrid& grid = set.leafGrid;
    const std::vector<BvhNode>& nodes = set.triangles.Nodes();
    if (nodes.empty()) return;
    BvhBox root = BvhBox::Empty();
    for (int k = 0; k < BvhNode::kWidth; ++k) root.Extend(nodes[0].Box(k));
    const double w = static_cast<double>(root.xmax) - root.xmin,
                 h = static_cast<double>(root.ymax) - root.ymin;
    const double n = static_cast<double>(set.triangles.Entries().size());
    if (!(w > 0.0 && h > 0.0)) return;
    grid.perCell = std::sqrt(0.5 * n / (w * h));
    grid.nx = static_cast<std::int32_t>(std::clamp(std::ceil(w * grid.perCell), 1.0, 4096.0));
    grid.ny = static_cast<std::int32_t>(std::clamp(std::ceil(h * grid.perCell), 1.0, 4096.0));
    grid.perCell = std::min(grid.nx / w, grid.ny / h);
    grid.x0 = root.xmin;
    grid.y0 = root.ymin;
    grid.cells.assign(static_cast<std::size_t>(grid.nx) * grid.ny, BvhLeafGrid::kNoLeaf);
    for (std::int32_t j = 0; j < grid.ny; ++j)
        for (std::int32_t i = 0; i < grid.nx; ++i) {
            const double cx = grid.x0 + (i + 0.5) / grid.perCell, cy = grid.y0 + (j + 0.5) / grid.perCell;
            std::uint32_t leaf = BvhLeafGrid::kNoLeaf;
            const BvhTriangle* t = TriangleAt(set.triangles, set.points.data(), cx, cy, leaf);
            // A leaf beyond what a cell can name (half a billion) is left to
            // the tree.
            if (!t || leaf >= (1u << (32 - BvhLeafGrid::kPlaceBits)) - 1) continue;
            const std::int32_t first = nodes[leaf / BvhNode::kWidth].child[leaf % BvhNode::kWidth];
            const auto place = static_cast<std::uint32_t>(t - set.triangles.Entries().data() - first);
            grid.cells[static_cast<std::size_t>(j) * grid.nx + i] = leaf << BvhLeafGrid::kPlaceBits | place;
        }
}

// Sets each triangle's Neighbour bits: the sides that two triangles of one
// leaf share, found by their point indices. A side shared by more than two
// links the first two.
void LinkNeighboursInLeaves(Bvh2d<BvhTriangle>& tree)
{
    auto link = [](BvhTriangle& t, int k, std::uint32_t place) {
        const int shift = BvhTriangle::kNeighbourShift + 4 * k;
        t.owns = (t.owns & ~(BvhTriangle::kNoNeighbour << shift)) | (place << shift);
    };
    std::vector<BvhTriangle>& entries = tree.MutableEntries();
    for (BvhTriangle& t : entries)
        for (int k = 0; k < 3; ++k) link(t, k, BvhTriangle::kNoNeighbour);
    for (const BvhNode& node : tree.Nodes())
        for (int slot = 0; slot < BvhNode::kWidth; ++slot) {
            if (!node.IsLeaf(slot)) continue;
            const std::int32_t first = node.child[slot], count = node.count[slot];
            if (count > static_cast<std::int32_t>(BvhTriangle::kNoNeighbour)) continue;
            for (std::int32_t i = 0; i < count; ++i)
                for (std::int32_t j = i + 1; j < count; ++j) {
                    BvhTriangle& a = entries[first + i];
                    BvhTriangle& b = entries[first + j];
                    const std::uint32_t ca[3] = {a.p0, a.p1, a.p2}, cb[3] = {b.p0, b.p1, b.p2};
                    for (int ka = 0; ka < 3; ++ka)
                        for (int kb = 0; kb < 3; ++kb) {
                            const std::uint32_t a0 = ca[ka], a1 = ca[ka == 2 ? 0 : ka + 1];
                            const std::uint32_t b0 = cb[kb], b1 = cb[kb == 2 ? 0 : kb + 1];
                            if (!((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0))) continue;
                            if (a.Neighbour(ka) == BvhTriangle::kNoNeighbour)
                                link(a, ka, static_cast<std::uint32_t>(j));
                            if (b.Neighbour(kb) == BvhTriangle::kNoNeighbour)
                                link(b, kb, static_cast<std::uint32_t>(i));
                        }
                }
        }
}

} // namespace

double HeightMargin(const std::vector<Pointf>& points)
{
    double largest = 0.0;
    for (const Pointf& p : points) largest = std::max(largest, std::fabs(static_cast<double>(p.z)));
    return RoundingMargin(largest);
}

BvhTreeSet::BvhTreeSet(const tl::cl_objects& objects, int setIndex)
{
    // Exactly equal points merge into one; a vertex keeps the largest normal
    // z of its copies. Hashing finds the runs that a sort by x, y, z would,
    // in linear time. Vertices take the first indices.
    PointIndex index(points);
    std::vector<BvhVertex> vlist;
    for (const tl::cl_obj_point& o : objects.points) {
        if (!Selected(o, setIndex) || !Finite(o.point_)) continue;
        const float normalZ = std::fabs(o.normal_.z);
        const std::uint32_t i = index.FindOrAdd(o.point_);
        if (i == vlist.size())
            vlist.push_back({i, normalZ});
        else
            vlist[i].normalZ = std::max(vlist[i].normalZ, normalZ);
    }
    const std::size_t vertexPoints = points.size();

    // Edges with both end points exactly equal merge the same way; the ends
    // are ordered lexicographically first, so the direction does not matter.
    std::vector<BvhEdge> elist;
    PairIndex edgeIndex(objects.lines.size() / 2);
    auto edgeKey = [](std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; };
    for (const tl::cl_line& o : objects.lines) {
        if (!Selected(o, setIndex) || !Finite(o.p1_) || !Finite(o.p2_)) continue;
        Pointf a = o.p1_, b = o.p2_;
        if (LessXYZ(b, a)) std::swap(a, b);
        const float normalZ = std::fabs(o.normal_.z);
        const std::uint32_t ia = index.FindOrAdd(a), ib = index.FindOrAdd(b);
        const std::uint32_t e =
            edgeIndex.FindOrAdd(edgeKey(ia, ib), static_cast<std::uint32_t>(elist.size()));
        if (e == elist.size())
            elist.push_back({ia, ib, std::max(a.z, b.z), normalZ});
        else
            elist[e].normalZ = std::max(elist[e].normalZ, normalZ);
    }

    std::vector<BvhTriangle> tlist;
    for (const tl::cl_triangle& o : objects.triangles) {
        if (!Selected(o, setIndex) || !Finite(o.v0_) || !Finite(o.v1_) || !Finite(o.v2_)) continue;
        tlist.push_back({index.FindOrAdd(o.v0_), index.FindOrAdd(o.v1_), index.FindOrAdd(o.v2_),
                         std::max({o.v0_.z, o.v1_.z, o.v2_.z}), std::fabs(o.normal_.z), 0.0f, 0.0f, 0,
                         BvhBox::Empty()});
        tlist.back().box.Extend(o.v0_);
        tlist.back().box.Extend(o.v1_);
        tlist.back().box.Extend(o.v2_);
        UnitNormalXY(Point(o.v0_), Point(o.v1_), Point(o.v2_), tlist.back().ux, tlist.back().uy);
    }
    triangles = Bvh2d<BvhTriangle>(std::move(tlist), points, kTriangleLeafSize);

    // Each edge goes to the first triangle in the tree's order that has it as
    // a side; the rest form a tree of their own.
    std::vector<std::uint8_t> edgeTaken(elist.size(), 0);
    std::vector<BvhTriangle>& tentries = triangles.MutableEntries();
    sideNormalZ.assign(3 * tentries.size(), std::numeric_limits<float>::quiet_NaN());
    for (std::size_t t = 0; t < tentries.size(); ++t) {
        BvhTriangle& tri = tentries[t];
        const std::uint32_t corner[3] = {tri.p0, tri.p1, tri.p2};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = corner[k], b = corner[(k + 1) % 3];
            const bool reversed = LessXYZ(points[b], points[a]);
            const std::uint32_t e = edgeIndex.Find(reversed ? edgeKey(b, a) : edgeKey(a, b));
            if (e == PairIndex::kNone) continue;
            tri.owns |= BvhTriangle::kSide << k;
            if (edgeTaken[e]) continue;
            edgeTaken[e] = 1;
            tri.owns |= BvhTriangle::kEdge << k;
            if (reversed) tri.owns |= BvhTriangle::kEdgeReversed << k;
            if (a >= vertexPoints || b >= vertexPoints) tri.owns |= BvhTriangle::kEdgeWithEnds << k;
            sideNormalZ[3 * t + k] = elist[e].normalZ;
        }
    }
    LinkNeighboursInLeaves(triangles);
    std::vector<BvhEdge> lone;
    for (std::size_t e = 0; e < elist.size(); ++e)
        if (!edgeTaken[e]) lone.push_back(elist[e]);
    std::vector<BvhEdge>().swap(elist);
    edges = Bvh2d<BvhEdge>(std::move(lone), points, kLeafSize);

    // Each vertex goes to the first triangle in the tree's order that has it
    // as a corner, the rest form the vertex tree. Vertices hold the first
    // point indices, so a point below vertexPoints is a vertex.
    vertexNormalZ.assign(points.size(), std::numeric_limits<float>::quiet_NaN());
    std::vector<std::uint8_t> vertexTaken(vertexPoints, 0);
    for (std::size_t i = 0; i < vertexPoints; ++i) vertexNormalZ[i] = vlist[i].normalZ;
    for (BvhTriangle& tri : tentries) {
        const std::uint32_t corner[3] = {tri.p0, tri.p1, tri.p2};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t c = corner[k];
            if (c >= vertexPoints || vertexTaken[c]) continue;
            vertexTaken[c] = 1;
            tri.owns |= BvhTriangle::kCorner << k;
        }
    }
    std::vector<BvhVertex> loneVertices;
    for (const BvhVertex& v : vlist)
        if (!vertexTaken[v.point]) loneVertices.push_back(v);
    std::vector<BvhVertex>().swap(vlist);
    vertices = Bvh2d<BvhVertex>(std::move(loneVertices), points, kLeafSize);

    // Renumber the points in the order the vertex tree, then the triangle and
    // edge trees, first use them, so that neighbouring primitives' points
    // share cache lines.
    constexpr std::uint32_t kUnused = 0xffffffffu;
    std::vector<std::uint32_t> order(points.size(), kUnused);
    std::vector<Pointf> renumbered;
    renumbered.reserve(points.size());
    auto remap = [&](std::uint32_t& i) {
        if (order[i] == kUnused) {
            order[i] = static_cast<std::uint32_t>(renumbered.size());
            renumbered.push_back(points[i]);
        }
        i = order[i];
    };
    for (BvhVertex& v : vertices.MutableEntries()) remap(v.point);
    for (BvhTriangle& t : tentries) {
        remap(t.p0);
        remap(t.p1);
        remap(t.p2);
    }
    for (BvhEdge& e : edges.MutableEntries()) {
        remap(e.p0);
        remap(e.p1);
    }
    std::vector<float> normals(renumbered.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] != kUnused) normals[order[i]] = vertexNormalZ[i];
    vertexNormalZ = std::move(normals);
    points = std::move(renumbered);
    heightMargin = HeightMargin(points);
    BuildLeafGrid(*this);
}

// ---- drop search ----------------------------------------------------------------

namespace {

template <class Kernel>
struct PrimitiveSearch
{
    const Kernel kernel; // a copy: stores to the running best cannot touch it
    const Pointf* points;
    double x, y;
    double reach2; // padded reach, squared
    double slack;  // for contact points predicted from float normals
    double margin; // at least the rounding margin of every height in the tree

    // The highest contact above `result` within one leaf's entries.
    const BvhVertex* ScanLeaf(const BvhVertex* e, std::int32_t count, double& result, int&) const
    {
        const BvhVertex* hit = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            const Pointf& p = points[e[i].point];
            if (NotAbove(p.z, result, margin)) break;
            if (TryVertex(p, result)) hit = e + i;
        }
        return hit;
    }

    const BvhEdge* ScanLeaf(const BvhEdge* e, std::int32_t count, double& result, int&) const
    {
        const BvhEdge* hit = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            if (NotAbove(e[i].topZ, result, margin)) break;
            if (TryEdge(points[e[i].p0], points[e[i].p1], true, result)) hit = e + i;
        }
        return hit;
    }

    // A vertex's contact when it can beat `result`: raises result and
    // returns true.
    bool TryVertex(const Pointf& v, double& result) const
    {
        const Point p(v);
        if (NotAbove(p.z, result, margin)) return false;
        const double dx = p.x - x, dy = p.y - y;
        const double d2 = dx * dx + dy * dy;
        if (!(reach2 >= d2) || kernel.CannotBeat(p.z, d2, result, margin)) return false;
        const double h = kernel.Vertex(p, x, y);
        if (!(h > result)) return false;
        result = h;
        return true;
    }

    // The same for an edge, p0 its lexicographically smaller end; its ends
    // only when `ends`.
    bool TryEdge(const Pointf& a, const Pointf& b, bool ends, double& result) const
    {
        const double top = std::max(a.z, b.z);
        if (NotAbove(top, result, margin)) return false;
        if constexpr (!Kernel::kEdgeBoundTakesReach) {
            const double d2 = BoxDistance2(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                           std::max(a.y, b.y), x, y);
            if (!(reach2 >= d2) || kernel.CannotBeat(top, d2, result, margin)) return false;
        }
        if (kernel.EdgeCannotBeat(a, b, top, x, y, result)) return false;
        const double h = kernel.Edge(Point(a), Point(b), x, y, result, ends);
        if (!(h > result)) return false;
        result = h;
        return true;
    }

    // Each triangle tries its face, then the edges it owns; `sub` tells which
    // gave the hit: 0 the face, 1 + k the edge from corner k.
    const BvhTriangle* ScanLeaf(const BvhTriangle* e, std::int32_t count, double& result, int& sub) const
    {
        const BvhTriangle* hit = nullptr;
        if constexpr (Kernel::kPairedTriangleTests) {
            // First the tests of every triangle above the running best, two
            // at a time, then the contacts of those they leave, 64 triangles
            // at a time. An edge that a triangle keeps is passed over where
            // the other triangle of the leaf that has it as a side was ruled
            // out: that triangle's bound holds for its sides too.
            for (std::int32_t first = 0; first < count; first += 64) {
                const std::int32_t end = std::min(count, first + 64);
                std::int32_t above = first;
                while (above < end && !NotAbove(e[above].topZ, result, margin)) ++above;
                std::uint64_t out = 0;
                for (std::int32_t i = first; i < above; i += 2) {
                    const std::int32_t j = i + 1 < above ? i + 1 : i;
                    const auto pair = PairCannotBeat(e[i], e[j], result);
                    out |= static_cast<std::uint64_t>(pair[0] & 1) << (i - first);
                    out |= static_cast<std::uint64_t>(pair[1] & 1) << (j - first);
                }
                for (std::int32_t i = first; i < above; ++i)
                    if (!((out >> (i - first)) & 1)) TryTriangle(e, i, result, hit, sub, first, out);
                if (above < end) break;
            }
        } else {
            for (std::int32_t i = 0; i < count; ++i) {
                const BvhTriangle& t = e[i];
                const double top = t.topZ;
                if (NotAbove(top, result, margin)) break;
                const double d2 = BoxDistance2(t.box, x, y);
                if (!(reach2 >= d2) || kernel.CannotBeat(top, d2, result, margin)) continue;
                const Pointf* corner[3] = {points + t.p0, points + t.p1, points + t.p2};
                if (!kernel.TriangleCannotBeat(*corner[0], *corner[1], *corner[2], t.ux, t.uy, top, x, y,
                                               result))
                    TryTriangle(e, i, result, hit, sub, 0, 0);
            }
        }
        return hit;
    }

    // Whether triangles s and t cannot beat `result`, lane by lane: the
    // part's own tests, taken in full for both. The box's reach and rise
    // are left out: of the triangles they would turn away, the part's tests
    // turn away all but a few per drop, which cost less to try than the box
    // tests of every pair.
    auto PairCannotBeat(const BvhTriangle& s, const BvhTriangle& t, double result) const
    {
        const Pointf* const a[2] = {points + s.p0, points + t.p0};
        const Pointf* const b[2] = {points + s.p1, points + t.p1};
        const Pointf* const c[2] = {points + s.p2, points + t.p2};
        return kernel.TrianglesCannotBeat(a, b, c, Double2{s.ux, t.ux}, Double2{s.uy, t.uy},
                                          Double2{s.topZ, t.topZ}, x, y, result);
    }

    // The face of triangle i, then the edges and corners it owns. Bit
    // p - first of `ruledOut` tells that the triangle at p was ruled out.
    void TryTriangle(const BvhTriangle* e, std::int32_t i, double& result, const BvhTriangle*& hit, int& sub,
                     std::int32_t first, std::uint64_t ruledOut) const
    {
        const BvhTriangle& t = e[i];
        const Pointf* corner[3] = {points + t.p0, points + t.p1, points + t.p2};
        const BvhBox& box = t.box;
        // The contact lies where the part's surface is parallel to the
        // plane; a triangle that cannot hold that point gives none.
        if (kernel.MayTouch(t.ux, t.uy, SlackBox{box.xmin, box.ymin, box.xmax, box.ymax, slack}, x, y)) {
            const double h = kernel.Triangle(Point(*corner[0]), Point(*corner[1]), Point(*corner[2]), x, y);
            if (h > result) {
                result = h;
                hit = e + i;
                sub = 0;
            }
        }
        // `owns` tells which edges and corners the triangle keeps; a loop
        // over the bits set rather than over all three, as which are set
        // follows no pattern.
        const std::uint32_t owns = t.owns;
        for (std::uint32_t edges = owns & (7 * BvhTriangle::kEdge); edges != 0; edges &= edges - 1) {
            const int k = std::countr_zero(edges);
            const std::uint32_t neighbour = t.Neighbour(k);
            const std::int32_t other = static_cast<std::int32_t>(neighbour) - first;
            if (neighbour != BvhTriangle::kNoNeighbour && other >= 0 && other < 64 &&
                ((ruledOut >> other) & 1))
                continue;
            const bool reversed = (owns & (BvhTriangle::kEdgeReversed << k)) != 0;
            const Pointf* from = corner[k];
            const Pointf* to = corner[k == 2 ? 0 : k + 1];
            if (TryEdge(reversed ? *to : *from, reversed ? *from : *to,
                        (owns & (BvhTriangle::kEdgeWithEnds << k)) != 0, result)) {
                hit = e + i;
                sub = 1 + k;
            }
        }
        for (std::uint32_t corners = (owns / BvhTriangle::kCorner) & 7; corners != 0;
             corners &= corners - 1) {
            const int k = std::countr_zero(corners);
            if (TryVertex(*corner[k], result)) {
                hit = e + i;
                sub = 4 + k;
            }
        }
    }
};

// Slots k to k + lanes - 1 of a node, Lane being Double2 or Double4.
template <class Lane>
inline Lane Slots(const double (&v)[BvhNode::kWidth], int k)
{
    static_assert(BvhNode::kWidth % (sizeof(Lane) / sizeof(double)) == 0);
    Lane w;
    std::memcpy(&w, v + k, sizeof w);
    return w;
}

// The highest the part can stand on what lies under the planes of the
// node's slots from k on within their boxes, rounding allowed for. Where
// the part has a bound for small boxes, never above the whole plane's, it
// is taken in its place when the node's slots are leaves (the slots of a
// node just above the leaves are all leaves).
template <class Lane, class Kernel>
[[gnu::always_inline]] inline Lane PlaneBound(const Kernel& kernel, const BvhNode& n, const BvhPlaneTilt& t,
                                              int k, double x, double y)
{
    const Lane xmin = Slots<Lane>(n.xmin, k), ymin = Slots<Lane>(n.ymin, k), xmax = Slots<Lane>(n.xmax, k),
               ymax = Slots<Lane>(n.ymax, k);
    const Lane cx = (xmin + xmax) * 0.5;
    const Lane cy = (ymin + ymax) * 0.5;
    const Lane pa =
        Slots<Lane>(n.planeZ, k) + Slots<Lane>(n.slopeX, k) * (x - cx) + Slots<Lane>(n.slopeY, k) * (y - cy);
    const Lane tx = Slots<Lane>(t.tx, k), ty = Slots<Lane>(t.ty, k), lift = Slots<Lane>(t.lift, k);
    const Lane margin = RoundingMargin(Max(Abs(pa), Abs(Slots<Lane>(n.topZ, k))));
    if constexpr (Kernel::kLeafPlaneBound)
        if (n.count[0] > 0)
            return kernel.BoxPlaneBound(pa, tx, ty, lift, xmin, ymin, xmax, ymax, x, y) + margin;
    return kernel.PlaneBound(pa, tx, ty, lift, xmin, ymin, xmax, ymax, x, y) + margin;
}

// Branch and bound over one tree. Each child of a node gets a bound on the
// contacts it can hold, the smallest of its top, its top lowered by the least
// the part's surface rises at its distance, and (where the part uses them)
// its plane's bound, each with its rounding margin; children out of reach or
// whose bound cannot beat the running best are skipped, the others visited
// highest bound first (of equal ones the earlier slot), and a child waiting
// its turn is skipped when the best has meanwhile reached its bound. The
// slots are bounded a Lane at a time (two or four) and in full, without a
// branch per slot or test: which tests a slot fails depends on the data, and
// the mispredicted branches cost more than the bounds a failed test would
// have spared. Only a Lane whose slots the top and the reach all turn away
// skips the rest.
template <class Lane, class Kernel, class Primitive>
const Primitive* Search(const Bvh2d<Primitive>& tree, const Pointf* points, double margin, double x, double y,
                        const Kernel& kernelIn, double& resultInOut, int& sub)
{
    // Local copies, so that the compiler need not reload the part after every
    // store to the running best.
    const Kernel kernel = kernelIn;
    double result = resultInOut;
    const std::vector<BvhNode>& nodes = tree.Nodes();
    const Primitive* entries = tree.Entries().data();
    const BvhPlaneTilt* tilts = tree.Tilts().data();
    if (nodes.empty() || kernel.Reach() < 0.0) return nullptr;
    const double rp = Padded(x, y, kernel.Reach());
    const double slack = 1e-6 * (1.0 + kernel.Reach()) + 1e-12 * (std::fabs(x) + std::fabs(y));
    const PrimitiveSearch<Kernel> search{kernel, points, x, y, rp * rp, slack, margin};
    const BvhNode* nd = nodes.data();

    struct Pending
    {
        double bound;
        std::int32_t child;
        std::int32_t count;
    };
    // The split halves every range, so it has at most 31 levels; each node
    // spans at least one of them and leaves up to three children waiting.
    Pending stack[3 * 31];
    int top = 0;
    const Primitive* hit = nullptr;
    std::int32_t index = 0;
    for (;;) {
        const BvhNode& node = nd[index];
        Pending open[BvhNode::kWidth];
        int count = 0;
        auto visit = [&](int k, double bound) {
            int at = count++;
            for (; at > 0 && open[at - 1].bound < bound; --at) open[at] = open[at - 1];
            open[at] = {bound, node.child[k], node.count[k]};
        };
        constexpr int lanes = sizeof(Lane) / sizeof(double);
        for (int k = 0; k < BvhNode::kWidth; k += lanes) {
            const Lane t = Slots<Lane>(node.topZ, k);
            const Lane d2 =
                BoxDistance2(Slots<Lane>(node.xmin, k), Slots<Lane>(node.ymin, k), Slots<Lane>(node.xmax, k),
                             Slots<Lane>(node.ymax, k), Lane{} + x, Lane{} + y);
            const auto near = ~(result >= t + margin) & (search.reach2 >= d2);
            bool any = false;
            for (int j = 0; j < lanes; ++j) any |= near[j] != 0;
            if (!any) continue;
            Lane bound = Min(t, kernel.UpperBound(t, d2)) + margin;
            if constexpr (Kernel::kUsePlanes)
                bound = Min(bound, PlaneBound<Lane>(kernel, node, tilts[index], k, x, y));
            const auto pass = near & ~(bound <= result);
            for (int j = 0; j < lanes; ++j)
                if (pass[j]) visit(k + j, bound[j]);
        }
        for (int k = count; k-- > 1;) stack[top++] = open[k];
        Pending next = count > 0 ? open[0] : Pending{0.0, -1, -1};
        for (;;) {
            if (next.count > 0) {
                if (const Primitive* h = search.ScanLeaf(entries + next.child, next.count, result, sub))
                    hit = h;
            } else if (next.count == 0) {
                break;
            }
            if (top == 0) {
                resultInOut = result;
                return hit;
            }
            next = stack[--top];
            if (next.bound <= result) next.count = -1;
        }
        index = next.child;
    }
}

constexpr std::int32_t kVertexContact = 1;
constexpr std::int32_t kEdgeContact = 2;
constexpr std::int32_t kTriangleContact = 3;

// The first side k of triangle p (from corner k to the next) that (qx, qy)
// lies beyond in XY, on the other side of its line from the third corner;
// 3 where there is none: the point is inside or on the boundary, or the
// triangle has no area in XY.
int SideBeyond(const Point (&p)[3], double qx, double qy)
{
    const double turn = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    for (int k = 0; k < 3; ++k) {
        const Point& a = p[k];
        const Point& b = p[k == 2 ? 0 : k + 1];
        if (((b.x - a.x) * (qy - a.y) - (b.y - a.y) * (qx - a.x)) * turn < 0.0) return k;
    }
    return 3;
}

// A triangle of leaf `slot` of `n` that holds (qx, qy) in XY and that a
// part can touch (not upright), or null. fx, fy: the point rounded to float,
// as the boxes' values are: a point that rounding moves out of its box only
// makes the guess worse.
const BvhTriangle* TriangleInLeaf(const BvhTriangle* entries, const Pointf* points, const BvhNode& n,
                                  int slot, float fx, float fy, double qx, double qy)
{
    for (std::int32_t i = n.child[slot]; i < n.child[slot] + n.count[slot]; ++i) {
        const BvhTriangle& t = entries[i];
        if (fx >= t.box.xmin && fx <= t.box.xmax && fy >= t.box.ymin && fy <= t.box.ymax &&
            !std::isnan(t.ux) &&
            InTriangleXY(Point(points[t.p0]), Point(points[t.p1]), Point(points[t.p2]), qx, qy))
            return &t;
    }
    return nullptr;
}

// A triangle of the tree that holds (qx, qy) in XY and that a part can
// touch (not upright), or null; `leaf` gets the node * kWidth + slot of the
// leaf that holds it.
const BvhTriangle* TriangleAt(const Bvh2d<BvhTriangle>& tree, const Pointf* points, double qx, double qy,
                              std::uint32_t& leaf)
{
    const std::vector<BvhNode>& nodes = tree.Nodes();
    if (nodes.empty()) return nullptr;
    const BvhTriangle* entries = tree.Entries().data();
    const float fx = static_cast<float>(qx), fy = static_cast<float>(qy);
    // As in the search: at most three slots wait per level, and one more is
    // pushed before the next is taken.
    std::int32_t stack[3 * 31 + 1];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::int32_t index = stack[--top];
        const BvhNode& n = nodes[index];
        for (int k = 0; k < BvhNode::kWidth; ++k) {
            if (!(fx >= n.xmin[k] && fx <= n.xmax[k] && fy >= n.ymin[k] && fy <= n.ymax[k])) continue;
            if (n.IsNode(k)) {
                stack[top++] = n.child[k];
                continue;
            }
            if (const BvhTriangle* t = TriangleInLeaf(entries, points, n, k, fx, fy, qx, qy)) {
                leaf = static_cast<std::uint32_t>(index) * BvhNode::kWidth + k;
                return t;
            }
        }
    }
    return nullptr;
}

// The same, tried first from the triangle the grid gives for the point's
// cell: that triangle, or across the side the point lies beyond, its
// neighbour in the same leaf, and so on for a few steps; then the tree.
const BvhTriangle* TriangleAt(const BvhTreeSet& set, double qx, double qy)
{
    if (const std::uint32_t cell = set.leafGrid.At(qx, qy); cell != BvhLeafGrid::kNoLeaf) {
        const std::uint32_t leaf = BvhLeafGrid::Leaf(cell);
        const BvhTriangle* entries =
            set.triangles.Entries().data() +
            set.triangles.Nodes()[leaf / BvhNode::kWidth].child[leaf % BvhNode::kWidth];
        const BvhTriangle* t = entries + BvhLeafGrid::Place(cell);
        for (int step = 0; step < 3; ++step) {
            const Point p[3] = {set.PointAt(t->p0), set.PointAt(t->p1), set.PointAt(t->p2)};
            const int k = SideBeyond(p, qx, qy);
            if (k == 3) {
                if (!std::isnan(t->ux)) return t;
                break;
            }
            const std::uint32_t other = t->Neighbour(k);
            if (other == BvhTriangle::kNoNeighbour) break;
            t = entries + other;
        }
    }
    std::uint32_t found;
    return TriangleAt(set.triangles, set.points.data(), qx, qy, found);
}

// The XY part of the upward unit normal of the plane of the smallest slot
// whose box holds (x, y), taking at every node the first such slot; false
// when the root holds none.
bool SlopeAt(const Bvh2d<BvhTriangle>& tree, double x, double y, double& ux, double& uy)
{
    const std::vector<BvhNode>& nodes = tree.Nodes();
    const BvhPlaneTilt* tilts = tree.Tilts().data();
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    bool found = false;
    std::int32_t index = 0;
    while (!nodes.empty()) {
        const BvhNode& n = nodes[index];
        int k = 0;
        while (k < BvhNode::kWidth &&
               !(fx >= n.xmin[k] && fx <= n.xmax[k] && fy >= n.ymin[k] && fy <= n.ymax[k]))
            ++k;
        if (k == BvhNode::kWidth) break;
        ux = -tilts[index].tx[k];
        uy = -tilts[index].ty[k];
        found = true;
        if (!n.IsNode(k)) break;
        index = n.child[k];
    }
    return found;
}

// A first guess of the part's highest contact, so that the search prunes
// from its start rather than from its first leaves, which it picks on
// bounds too loose to tell the leaves near the axis apart. Where the part
// would touch the plane of the axis's leaf (the grid's for its cell, else
// the smallest slot over the axis) gives a triangle, whose face and corners
// give the guess and whose own plane gives the next aim, `kGuessRounds`
// times in all; where the last face still gives no contact after more than
// one round, a last aim by the mean of the last two triangles' planes. Where
// the part would touch the last triangle's plane outside it, the side it
// would touch beyond, if that is an edge of the set, adds its contact: on a
// faceted surface the part rests on an edge about as often as on a face.
// Faces, corners and edges are tried as the search tries them, so the guess
// is a height the search finds again from just below it (an edge's height
// may depend on the floor it is given, but only within its solve's
// tolerance, far inside the margin the search starts below the guess). The
// guess depends on the point and the set alone, so drops stay independent
// of each other.
template <class Kernel>
double GuessContact(const BvhTreeSet& set, const Kernel& kernel, double x, double y)
{
    const Pointf* points = set.points.data();
    const float* vertexNormal = set.vertexNormalZ.data();
    double best = kNoContact;
    double ux, uy;
    if (const std::uint32_t cell = set.leafGrid.At(x, y); cell != BvhLeafGrid::kNoLeaf) {
        const std::uint32_t leaf = BvhLeafGrid::Leaf(cell);
        const BvhPlaneTilt& tilt = set.triangles.Tilts()[leaf / BvhNode::kWidth];
        ux = -tilt.tx[leaf % BvhNode::kWidth];
        uy = -tilt.ty[leaf % BvhNode::kWidth];
    } else if (!SlopeAt(set.triangles, x, y, ux, uy)) {
        return best;
    }
    const BvhTriangle* under = nullptr;
    const BvhTriangle* before = nullptr;
    double face = kNoContact;
    bool tried = false; // whether under's face and corners have been tried
    auto tryUnder = [&] {
        const std::uint32_t corner[3] = {under->p0, under->p1, under->p2};
        face = kernel.Triangle(Point(points[corner[0]]), Point(points[corner[1]]), Point(points[corner[2]]),
                               x, y);
        best = std::max(best, face);
        for (const std::uint32_t p : corner)
            if (!std::isnan(vertexNormal[p])) best = std::max(best, kernel.Vertex(Point(points[p]), x, y));
        tried = true;
    };
    for (int round = 0; round <= Kernel::kGuessRounds; ++round) {
        if (round == Kernel::kGuessRounds) {
            if (!tried) tryUnder();
            // Where the last two triangles' planes send the aim to and fro,
            // the part most often rests between them: aim once more by
            // their mean.
            if (face != kNoContact || !before) break;
            ux = 0.5 * (before->ux + under->ux);
            uy = 0.5 * (before->uy + under->uy);
        }
        double qx, qy;
        kernel.Aim(ux, uy, x, y, qx, qy);
        const BvhTriangle* next = under && InTriangleXY(Point(points[under->p0]), Point(points[under->p1]),
                                                        Point(points[under->p2]), qx, qy)
                                      ? under
                                      : TriangleAt(set, qx, qy);
        if (!next || next == under) break;
        before = under;
        under = next;
        tried = false;
        // The first round's triangle only aims the next, unless it is the
        // last.
        if (round > 0) tryUnder();
        ux = under->ux;
        uy = under->uy;
    }
    if (under && !tried) tryUnder();
    if (!under || face != kNoContact) return best;
    double qx, qy;
    kernel.Aim(under->ux, under->uy, x, y, qx, qy);
    const std::uint32_t corner[3] = {under->p0, under->p1, under->p2};
    const Point p[3] = {Point(points[corner[0]]), Point(points[corner[1]]), Point(points[corner[2]])};
    if (const int k = SideBeyond(p, qx, qy); k < 3 && (under->owns & (BvhTriangle::kSide << k))) {
        const Pointf* lo = points + corner[k];
        const Pointf* hi = points + corner[k == 2 ? 0 : k + 1];
        if (LessXYZ(*hi, *lo)) std::swap(lo, hi);
        best = std::max(best, kernel.Edge(Point(*lo), Point(*hi), x, y, best, false));
    }
    return best;
}

// `start`: where the search begins, in the part's heights, when above the
// running best.
template <class Lane, class Kernel, class Primitive>
void SearchTree(const BvhTreeSet& set, const Bvh2d<Primitive>& tree, double x, double y, const Kernel& kernel,
                double zOffset, double start, std::uint8_t setIndex, DropContact& best)
{
    double bound = std::max(best.z + zOffset, start);
    int sub = 0;
    const Primitive* hit = Search<Lane>(tree, set.points.data(), set.heightMargin, x, y, kernel, bound, sub);
    if (!hit) return;
    if constexpr (std::is_same_v<Primitive, BvhVertex>) {
        best = {bound - zOffset, hit->normalZ, kVertexContact, setIndex};
    } else if constexpr (std::is_same_v<Primitive, BvhEdge>) {
        best = {bound - zOffset, hit->normalZ, kEdgeContact, setIndex};
    } else if (sub > 3) {
        const std::uint32_t corner[3] = {hit->p0, hit->p1, hit->p2};
        best = {bound - zOffset, set.vertexNormalZ[corner[sub - 4]], kVertexContact, setIndex};
    } else if (sub > 0) {
        const std::size_t entry = static_cast<std::size_t>(hit - set.triangles.Entries().data());
        best = {bound - zOffset, set.sideNormalZ[3 * entry + (sub - 1)], kEdgeContact, setIndex};
    } else {
        best = {bound - zOffset, hit->normalZ, kTriangleContact, setIndex};
    }
}

template <class Lane, class Part>
void DropPartOnTreeSet(const BvhTreeSet& set, std::uint8_t setIndex, const Part& part, double x, double y,
                       DropContact& best)
{
    WithKernel(part, [&](const auto& kernel) {
        // Below the guess, so that what gives it is still found. The search
        // skips nothing it could have found from a lower start, so the guess
        // only saves work: among equally high contacts it still reports the
        // first in its own order. (A bull nose's edge search ends on the
        // floor it is given, so there the height may move within the
        // solve's tolerance.)
        double start = kNoContact;
        if constexpr (std::decay_t<decltype(kernel)>::kGuessRounds > 0) {
            const double guess = GuessContact(set, kernel, x, y);
            start = guess - RoundingMargin(guess);
        }
        SearchTree<Lane>(set, set.vertices, x, y, kernel, part.zOffset, start, setIndex, best);
        SearchTree<Lane>(set, set.edges, x, y, kernel, part.zOffset, start, setIndex, best);
        SearchTree<Lane>(set, set.triangles, x, y, kernel, part.zOffset, start, setIndex, best);
        return 0.0;
    });
}

} // namespace

template <class Primitive>
template <class Part>
const Primitive* Bvh2d<Primitive>::FindHighest(double x, double y, const Part& part,
                                               const std::vector<Pointf>& points, double& height) const
{
    const Primitive* hit = nullptr;
    WithKernel(part, [&](const auto& kernel) {
        int sub = 0;
        hit = Search<Double2>(*this, points.data(), HeightMargin(points), x, y, kernel, height, sub);
        return 0.0;
    });
    return hit;
}

#define BVH_FIND_HIGHEST(Primitive, Part)                                                                    \
    template const Primitive* Bvh2d<Primitive>::FindHighest<Part>(                                           \
        double, double, const Part&, const std::vector<Pointf>&, double&) const;
BVH_FIND_HIGHEST(BvhVertex, CylinderPart)
BVH_FIND_HIGHEST(BvhVertex, TorusPart)
BVH_FIND_HIGHEST(BvhVertex, ConePart)
BVH_FIND_HIGHEST(BvhEdge, CylinderPart)
BVH_FIND_HIGHEST(BvhEdge, TorusPart)
BVH_FIND_HIGHEST(BvhEdge, ConePart)
BVH_FIND_HIGHEST(BvhTriangle, CylinderPart)
BVH_FIND_HIGHEST(BvhTriangle, TorusPart)
BVH_FIND_HIGHEST(BvhTriangle, ConePart)
#undef BVH_FIND_HIGHEST

namespace {

// Lane: how many of a node's slots are bounded at once, Double2 or Double4.
template <class Lane>
void DropOnTreeSetIn(const BvhTreeSet& set, int setIndex, const tl::cutter_profile& c, double x, double y,
                     DropContact& best)
{
    const std::uint8_t s = setIndex == 1 ? 1 : 0;
    const double tipRadius = c.flatRadius_ + c.cornerRadius_;
    if (c.hasCorner_ && c.flatRadius_ > 0.0)
        DropPartOnTreeSet<Lane>(set, s, TorusPart{tipRadius, c.cornerRadius_, 0.0}, x, y, best);
    else if (c.hasCorner_)
        DropPartOnTreeSet<Lane>(set, s, CylinderPart{tipRadius, false, 0.0}, x, y, best);
    else if (!c.tapered_)
        DropPartOnTreeSet<Lane>(set, s, CylinderPart{tipRadius, true, 0.0}, x, y, best);
    if (c.tapered_)
        DropPartOnTreeSet<Lane>(
            set, s, ConePart{c.coneTangentRadius_, c.radius_, c.coneHeight_, c.cornerHeight_}, x, y, best);
    if (c.shankRadius_ > c.radius_)
        DropPartOnTreeSet<Lane>(set, s, CylinderPart{c.shankRadius_, true, c.fluteLength_}, x, y, best);
}

} // namespace

// Two slots at a time: without 256-bit registers, four-lane values cost the
// compiler more than twice two.
void DropOnTreeSetPortable(const BvhTreeSet& set, int setIndex, const tl::cutter_profile& c, double x,
                           double y, DropContact& best)
{
    DropOnTreeSetIn<Double2>(set, setIndex, c, x, y, best);
}

// The search again, everything it calls inlined into it, built for AVX: a
// node's four slots are bounded in one 256-bit register, and the
// three-operand forms of the two-lane instructions spare the register copies
// that the two-operand forms need. No fused multiply-add is enabled, so
// every operation rounds as in the portable build and the results are the
// same bit for bit. The processor is asked once (the check includes the
// system's support for AVX's registers).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
namespace {

[[gnu::target("avx"), gnu::flatten]] void DropOnTreeSetAvx(const BvhTreeSet& set, int setIndex,
                                                           const tl::cutter_profile& c, double x, double y,
                                                           DropContact& best)
{
    DropOnTreeSetIn<Double4>(set, setIndex, c, x, y, best);
}

} // namespace
#endif

void DropOnTreeSet(const BvhTreeSet& set, int setIndex, const tl::cutter_profile& c, double x, double y,
                   DropContact& best)
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (avx) {
        DropOnTreeSetAvx(set, setIndex, c, x, y, best);
        return;
    }
#endif
    DropOnTreeSetPortable(set, setIndex, c, x, y, best);
}

namespace cam {

BvhDropCutterTarget::BvhDropCutterTarget(const tl::cl_objects& objects)
    : m_sets(std::make_unique<std::array<BvhTreeSet, 2>>())
{
    (*m_sets)[0] = BvhTreeSet(objects, 0);
    (*m_sets)[1] = BvhTreeSet(objects, 1);
}

BvhDropCutterTarget::~BvhDropCutterTarget() = default;

bool BvhDropCutterTarget::Drop(tl::cl_point& point, const tl::drop_cutter& cutter, bool skipSupports) const
{
    tl::cutter_profile profile;
    cutter.GetProfile(profile);
    DropContact best{static_cast<double>(point.z) - profile.offset_, 0.0f, 0, 0};
    const double x = point.x, y = point.y;
    ::DropOnTreeSet((*m_sets)[0], 0, profile, x, y, best);
    if (!skipSupports) ::DropOnTreeSet((*m_sets)[1], 1, profile, x, y, best);
    if (best.kind == 0) return false;
    point.z = static_cast<float>(best.z + profile.offset_);
    point.SetContactKind(best.kind);
    point.SetHeight(best.normalZ);
    point.SetMarked(best.setIndex == 1);
    return true;
}

std::int64_t BvhDropCutterTarget::MemoryUse() const
{
    std::int64_t bytes = sizeof(std::array<BvhTreeSet, 2>);
    for (const BvhTreeSet& s : *m_sets) {
        bytes += static_cast<std::int64_t>(s.points.size() * sizeof(Pointf) +
                                           (s.sideNormalZ.size() + s.vertexNormalZ.size()) * sizeof(float) +
                                           s.leafGrid.cells.size() * sizeof(std::uint32_t));
        constexpr std::size_t node = sizeof(BvhNode) + sizeof(BvhPlaneTilt);
        bytes += static_cast<std::int64_t>(s.vertices.Entries().size() * sizeof(BvhVertex) +
                                           s.vertices.Nodes().size() * node);
        bytes += static_cast<std::int64_t>(s.edges.Entries().size() * sizeof(BvhEdge) +
                                           s.edges.Nodes().size() * node);
        bytes += static_cast<std::int64_t>(s.triangles.Entries().size() * sizeof(BvhTriangle) +
                                           s.triangles.Nodes().size() * node);
    }
    return bytes;
}

bool BvhDropCutterTarget::AddTemporaryObjects()
{
    TL_ASSERT_MSG(false, "BvhDropCutterTarget::AddTemporaryObjects is not implemented");
    return false;
}

bool BvhDropCutterTarget::ClearTemporaryObjects()
{
    TL_ASSERT_MSG(false, "BvhDropCutterTarget::ClearTemporaryObjects is not implemented");
    return false;
}

} // namespace cam

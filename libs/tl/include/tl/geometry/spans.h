#pragma once
/// `tl::scanline_spans`: the X intervals of a horizontal line that lie inside
/// a set of closed outlines by the even-odd rule (the hatch fill of the 3-D
/// view asks for them line by line).
///
/// Only x and y of the points are read. A loop is closed implicitly: its last
/// point connects back to its first. Holes and nested loops need nothing
/// special; the even-odd pairing leaves them out.
///
/// Ownership: keeps a reference to the caller's loops, which must outlive the
/// object and stay unchanged while it is used. No state of its own beyond
/// that reference: a query may run on any thread that may read the loops.

#include "tl/geometry/Polyline.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tl {

class scanline_spans
{
public:
    /// One span (x0, x1) with x0 <= x1.
    using span = std::pair<double, double>;

    /// Keeps a reference to `loops`.
    explicit scanline_spans(const std::vector<CPolyline>& loops) : m_loops(loops) {}

    /// The spans of the line at `y`, in ascending order. An edge crosses
    /// the line when its ends lie strictly on both sides; a vertex on the
    /// line counts once when the outline passes through it there and not at
    /// all when it only touches. Points repeated one after the other (a
    /// written-out closing point, say) are read once. When the crossings
    /// still do not pair up (an edge lying exactly on the line where the
    /// outline passes through), the unpaired last crossing is dropped.
    std::vector<span> get_spans(double y) const
    {
        std::vector<double> vals;
        std::vector<Point> pts;
        for (const CPolyline& loop : m_loops) {
            Distinct(loop, pts);
            const std::size_t n = pts.size();
            if (n < 3) continue;
            for (std::size_t j = 0; j < n; ++j) {
                const Point& a = pts[j];
                const Point& b = pts[(j + 1) % n];
                const Point& c = pts[(j + 2) % n];
                if (a.y < y && y < b.y)
                    vals.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
                else if (b.y < y && y < a.y)
                    vals.push_back(b.x + (a.x - b.x) * (y - b.y) / (a.y - b.y));
                else if (y == b.y && ((a.y < y && y < c.y) || (c.y < y && y < a.y)))
                    vals.push_back(b.x);
            }
        }
        std::sort(vals.begin(), vals.end());
        std::vector<span> spans;
        spans.reserve(vals.size() / 2);
        for (std::size_t i = 0; i + 1 < vals.size(); i += 2) spans.emplace_back(vals[i], vals[i + 1]);
        return spans;
    }

private:
    // The loop's points without XY repeats of their predecessor, the closing
    // repeat of the first point included: a zero-length edge would hide the
    // vertex it sits on from the pass-through test.
    static void Distinct(const CPolyline& loop, std::vector<Point>& out)
    {
        out.clear();
        for (int i = 0; i < loop.Size(); ++i) {
            const Point& p = loop[i];
            if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
        }
        while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y)
            out.pop_back();
    }

    const std::vector<CPolyline>& m_loops;
};

} // namespace tl

#pragma once
/// The path-order optimiser: puts a list of paths into an order that keeps the
/// travel from the end of one path to the start of the next short, optionally
/// running some paths backwards.
///
/// `cam::SimpleLinker` works on the path ends only (plan view, the caller's
/// length unit). The search is a nearest-neighbour tour from many start
/// positions, followed for 4 to 1999 paths by a genetic algorithm driven by a
/// 32-bit Mersenne Twister; with the same seed the same input always gives the
/// same order. The `cam::order_paths` functions build a linker seeded with
/// 5489 on every call, so they repeat exactly too.
///
/// Thread rules: a linker belongs to one thread. Each `order_paths` call
/// touches only its own linker and the caller's list, so calls on different
/// lists may run at the same time.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

class CPolyline;
class CPolyline2d;

namespace cam {

class SimpleLinker
{
public:
    /// One path as the optimiser sees it.
    struct PathEnds
    {
        Point2d start;
        Point2d end;
        /// Position of the path in the caller's list when it was added.
        int listIndex = 0;
        /// The path is to be run from end to start.
        bool reversed = false;
    };

    /// One order of the genetic algorithm with its tour cost.
    struct Individual
    {
        std::vector<PathEnds> order;
        double cost = 0.0;
    };

    /// An empty linker. With `allowReversal` false no path is ever marked
    /// reversed. The generator is seeded with `seed`.
    SimpleLinker(bool allowReversal, std::uint32_t seed);

    /// Appends a path, not reversed. List indexes must be distinct: the
    /// genetic search tells paths apart by them.
    void add_path(const Point2d& start, const Point2d& end, int listIndex);
    /// The same with the ends as (x, y) pairs.
    void add_path(const std::pair<double, double>& start, const std::pair<double, double>& end,
                  int listIndex);

    int size() const { return static_cast<int>(m_paths.size()); }
    const std::vector<PathEnds>& paths() const { return m_paths; }

    /// Reorders the paths in place, starting from the current order: the best
    /// nearest-neighbour tour, then for 4 to 1999 paths the genetic algorithm,
    /// which logs one Info line with the length ratios.
    void calculate();
    /// Exact search over every permutation of at most 7 paths; false (order
    /// unchanged) for more. Never changes reversed flags.
    bool exhaustive_order();

    /// The caller's index of the path at `position` of the computed order,
    /// and whether it is to be run backwards. The position must be valid.
    int list_index(int position) const;
    bool is_reversed(int position) const;

    /// Sum of the plan-view distances from each stored end to the next stored
    /// start in the current order (reversed flags not consulted).
    double link_length() const;

    /// The point a path is left at and the point it is entered at.
    static Point2d exit_point(const PathEnds& path) { return path.reversed ? path.start : path.end; }
    static Point2d entry_point(const PathEnds& path) { return path.reversed ? path.end : path.start; }
    /// The cost of travelling from a to b: (0.9 dx)^2 + dy^2, no square root.
    double link_cost(const Point2d& a, const Point2d& b) const;
    /// Sum of the link costs from each path's exit to the next one's entry; 0
    /// for fewer than two paths.
    double tour_cost(const std::vector<PathEnds>& order) const;

    /// The cheapest nearest-neighbour tour over start positions 1 to n - 1,
    /// kept only when cheaper than the current order (above 2000 paths, the
    /// tour from position 0 unconditionally). Clears every reversed flag first.
    void greedy_order();
    /// The nearest-neighbour tour of `order` starting with the path at
    /// `start`.
    std::vector<PathEnds> greedy_from(const std::vector<PathEnds>& order, int start) const;
    /// The genetic improvement of the current order; never gives a higher
    /// tour cost than the order it starts from.
    void genetic_order();

private:
    void shuffle(std::vector<PathEnds>& order);
    int tournament(const std::vector<Individual>& population);
    std::vector<PathEnds> crossover(const std::vector<PathEnds>& first, const std::vector<PathEnds>& second);
    void mutate(std::vector<PathEnds>& order);
    std::uint32_t draw(std::uint32_t modulus);

    std::vector<PathEnds> m_paths;
    double m_xWeight = 0.9;
    bool m_allowReversal = false;
    std::mt19937 m_random;
};

/// Reorders `paths` in place to shorten the links between them and returns
/// the link length after / before (0 when it was not positive before). With
/// `allowReversal` a path may come back reversed. Paths without points take
/// no part in the search and keep their relative order at the end of the list.
double order_paths(std::vector<CPolyline2d>& paths, bool allowReversal = false);
/// The same for 3-D paths, ordered by the plan view of their ends.
double order_paths(std::vector<CPolyline>& paths, bool allowReversal);
/// 3-D paths without reversal; polylines without points are first removed
/// from the list.
double order_paths(std::vector<CPolyline>& paths);
/// Groups of 2-D paths, each entered at the first point of its first
/// polyline and left at the last point of its last one; a group keeps its
/// inner order and is never reversed. Empty groups are first removed from the
/// list; a group whose polylines hold no point takes no part in the search and
/// stays at the end.
double order_paths(std::vector<std::vector<CPolyline2d>>& groups);
/// The same for groups of 3-D paths.
double order_paths(std::vector<std::vector<CPolyline>>& groups);

} // namespace cam

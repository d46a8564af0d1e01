/*
 * Shortens the travel between the end of one polyline and the start of the next by reordering the
 * list. The linker holds each path as two end points plus its index in the caller's list;
 * calculate() rearranges these records by nearest neighbour and then, for middling counts, by a
 * genetic search seeded with the greedy tour. The order_paths overloads share one template that
 * adds the end points, runs the linker and rebuilds the list from the resulting indices and
 * reversal flags. Paths must therefore be added before calculate(), and positions read after it.
 */
#include "camlib/paths/order_paths.h"

#include "tl/core/assert.h"
#include "tl/core/log.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Polyline2d.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace cam {

namespace {

// OrderItems gives each new linker this seed, so equal input meets the same sequence of random
// draws.
constexpr std::uint32_t kSeed = 5489;
constexpr int kPopulation = 50;
constexpr int kElites = 2;
constexpr int kTournament = 3;
constexpr std::uint32_t kMutationPercent = 30;
constexpr std::uint32_t kFlipPercent = 20;
// One greedy tour is already quadratic in the path count, so trying many starts is about cubic;
// above 2000 paths greedy_order uses start 0 alone. At exactly 2000 the loop over starts still
// runs, but the genetic search does not, as its limit is tested with >=.
constexpr int kGreedyAllStartsLimit = 2000;
constexpr int kGeneticLimit = 2000;

} // namespace

SimpleLinker::SimpleLinker(bool allowReversal, std::uint32_t seed)
    : m_allowReversal(allowReversal), m_random(seed)
{}

void SimpleLinker::add_path(const Point2d& start, const Point2d& end, int listIndex)
{
    // A record runs forward until a search turns it. listIndex also serves crossover as the
    // identity of a path, so it must be unique within one linker.
    m_paths.push_back(PathEnds{start, end, listIndex, false});
}

void SimpleLinker::add_path(const std::pair<double, double>& start, const std::pair<double, double>& end,
                            int listIndex)
{
    add_path(Point2d(start.first, start.second), Point2d(end.first, end.second), listIndex);
}

int SimpleLinker::list_index(int position) const
{
    TL_ASSERT(position >= 0 && position < size());
    return m_paths[static_cast<std::size_t>(position)].listIndex;
}

bool SimpleLinker::is_reversed(int position) const
{
    TL_ASSERT(position >= 0 && position < size());
    return m_paths[static_cast<std::size_t>(position)].reversed;
}

double SimpleLinker::link_length() const
{
    double total = 0.0;
    // Starting at 1 keeps i - 1 in range and gives 0 for no path or a single one.
    for (std::size_t i = 1; i < m_paths.size(); ++i) total += m_paths[i - 1].end.Distance(m_paths[i].start);
    return total;
}

// Squared distance with X scaled first: from (0,0) to (3,4) costs 9 + 16 = 25 at weight 1 and 36 +
// 16 = 52 at weight 2. Without a square root, one long link weighs more than several short ones of
// the same total length.
double SimpleLinker::link_cost(const Point2d& a, const Point2d& b) const
{
    const double dx = (b.x - a.x) * m_xWeight;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

double SimpleLinker::tour_cost(const std::vector<PathEnds>& order) const
{
    double total = 0.0;
    for (std::size_t i = 1; i < order.size(); ++i)
        total += link_cost(exit_point(order[i - 1]), entry_point(order[i]));
    return total;
}

// The result lies in 0 to modulus - 1, and modulus must not be 0. Each call advances m_random, so
// adding, dropping or reordering draws changes the tours that come out.
std::uint32_t SimpleLinker::draw(std::uint32_t modulus)
{
    return static_cast<std::uint32_t>(m_random()) % modulus;
}

void SimpleLinker::calculate()
{
    const int n = size();
    if (n < 2) return;
    const double before = link_length();
    greedy_order();
    const double greedy = link_length();
    // Counts from 4 to 1999 go on to the genetic search; the others keep the greedy result and log
    // nothing.
    if (n < 4 || n >= kGeneticLimit) return;
    genetic_order();
    const double genetic = link_length();
    logInfo("cam::SimpleLinker::calculate({}) - {:.1f}% (Simple) {:.1f}%(GA)", n, 100.0 * greedy / before,
            100.0 * genetic / before);
}

// Builds a tour from the given start by repeatedly taking the cheapest remaining path to enter, at
// either end if reversal is allowed. It works on a copy, and start must be a valid index into
// order.
std::vector<SimpleLinker::PathEnds> SimpleLinker::greedy_from(const std::vector<PathEnds>& order,
                                                              int start) const
{
    std::vector<PathEnds> remaining = order;
    // Old flags are dropped so that the start path, whose direction no comparison decides, runs
    // forward.
    for (auto& p : remaining) p.reversed = false;
    std::vector<PathEnds> tour;
    tour.reserve(remaining.size());
    tour.push_back(remaining[static_cast<std::size_t>(start)]);
    remaining.erase(remaining.begin() + start);
    while (!remaining.empty()) {
        const Point2d from = exit_point(tour.back());
        std::size_t choice = 0;
        bool chosen = false;
        bool reverse = false;
        double best = 0.0;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const double forward = link_cost(from, remaining[i].start);
            // The chosen flag lets the first candidate in whatever its cost, so best needs no
            // sentinel value. The strict comparison leaves a tie with the earlier candidate.
            if (!chosen || forward < best) {
                chosen = true;
                choice = i;
                best = forward;
                reverse = false;
            }
            if (m_allowReversal) {
                const double backward = link_cost(from, remaining[i].end);
                // The far end must be strictly cheaper to win. At weight 1, seen from (0,0), a
                // path from (10,0) to (1,0) costs 100 forward and 1 backward, so it is taken
                // reversed.
                if (backward < best && backward < forward) {
                    choice = i;
                    best = backward;
                    reverse = true;
                }
            }
        }
        PathEnds next = remaining[choice];
        next.reversed = reverse;
        tour.push_back(next);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(choice));
    }
    return tour;
}

void SimpleLinker::greedy_order()
{
    for (auto& p : m_paths) p.reversed = false;
    const int n = size();
    if (n == 0) return;
    if (n > kGreedyAllStartsLimit) {
        m_paths = greedy_from(m_paths, 0);
        return;
    }
    // The incoming order, with every path forward, is the tour to beat; another start replaces it
    // only when strictly cheaper, so this loop cannot raise the tour cost.
    std::vector<PathEnds> best = m_paths;
    double bestCost = tour_cost(best);
    for (int s = 1; s < n; ++s) {
        std::vector<PathEnds> tour = greedy_from(m_paths, s);
        const double cost = tour_cost(tour);
        if (cost < bestCost) {
            bestCost = cost;
            best = std::move(tour);
        }
    }
    m_paths = std::move(best);
}

void SimpleLinker::shuffle(std::vector<PathEnds>& order)
{
    const auto n = static_cast<std::uint32_t>(order.size());
    // An empty order skips the loop, so draw is not asked for a modulus of 0.
    for (std::uint32_t i = 0; i < n; ++i) std::swap(order[i], order[draw(n)]);
}

// The lowest cost among kTournament random picks wins; picks may repeat, and a tie keeps the
// earlier one. Indices are drawn below kPopulation rather than population.size(), so the
// population must be full.
int SimpleLinker::tournament(const std::vector<Individual>& population)
{
    int pick = static_cast<int>(draw(kPopulation));
    for (int i = 1; i < kTournament; ++i) {
        const int other = static_cast<int>(draw(kPopulation));
        if (population[static_cast<std::size_t>(pick)].cost >
            population[static_cast<std::size_t>(other)].cost)
            pick = other;
    }
    return pick;
}

// Copies a random slice of first in place, then fills the other slots, wrapping round from just
// after the slice, with the paths of second not yet taken, in their order there. With first 0 1 2
// 3 4, second 4 3 2 1 0 and slice 1 to 2, second is read as 1 0 4 3 2; 1 and 2 are skipped, and
// the child is 3 1 2 0 4. Both parents must hold the same paths, or slots could stay unfilled.
// Reversal flags travel with the records.
std::vector<SimpleLinker::PathEnds> SimpleLinker::crossover(const std::vector<PathEnds>& first,
                                                            const std::vector<PathEnds>& second)
{
    const std::size_t n = first.size();
    const std::size_t a = draw(static_cast<std::uint32_t>(n));
    const std::size_t b = draw(static_cast<std::uint32_t>(n));
    const std::size_t lo = std::min(a, b);
    const std::size_t hi = std::max(a, b);
    std::vector<PathEnds> child(n);
    std::unordered_set<int> taken;
    taken.reserve(hi - lo + 1);
    for (std::size_t i = lo; i <= hi; ++i) {
        child[i] = first[i];
        taken.insert(first[i].listIndex);
    }
    std::size_t free = hi + 1;
    for (std::size_t step = 0; step < n; ++step) {
        const PathEnds& rec = second[(hi + 1 + step) % n];
        if (taken.count(rec.listIndex)) continue;
        child[free % n] = rec;
        ++free;
    }
    return child;
}

// Applies one of three rearrangements, so every path stays present exactly once and keeps its
// reversal flag. The order must not be empty.
void SimpleLinker::mutate(std::vector<PathEnds>& order)
{
    const auto n = static_cast<std::uint32_t>(order.size());
    const std::uint32_t kind = draw(3);
    const std::uint32_t a = draw(n);
    const std::uint32_t b = draw(n);
    const auto lo = static_cast<std::ptrdiff_t>(std::min(a, b));
    const auto hi = static_cast<std::ptrdiff_t>(std::max(a, b));
    switch (kind) {
    case 0:
        std::swap(order[static_cast<std::size_t>(lo)], order[static_cast<std::size_t>(hi)]);
        break;
    case 1:
        // The range is half-open: with lo 1 and hi 4, positions 1 to 3 turn round and position 4
        // stays.
        std::reverse(order.begin() + lo, order.begin() + hi);
        break;
    default:
        // Brings the stretch from hi onwards to the front: a b c d with hi 2 becomes c d a b,
        // while hi 0 changes nothing.
        std::rotate(order.begin(), order.begin() + hi, order.end());
        break;
    }
}

void SimpleLinker::genetic_order()
{
    const int n = size();
    if (n < 2) return;
    const auto un = static_cast<std::uint32_t>(n);

    std::vector<Individual> population;
    population.reserve(kPopulation);
    // The incoming tour competes too. As the cheapest members survive each generation, the final
    // tour cannot have a higher tour_cost than this one.
    population.push_back(Individual{m_paths, tour_cost(m_paths)});
    const int seeded = std::min(10, n);
    // With 4 paths the starts are 1, 2, 3 and 0; the modulo keeps the last one in range. With 1000
    // paths they are 1 to 10, which leaves 39 of the 50 members to be shuffled at random.
    for (int i = 1; i <= seeded; ++i) {
        std::vector<PathEnds> tour = greedy_from(m_paths, i % n);
        const double cost = tour_cost(tour);
        population.push_back(Individual{std::move(tour), cost});
    }
    while (static_cast<int>(population.size()) < kPopulation) {
        std::vector<PathEnds> order = m_paths;
        shuffle(order);
        if (m_allowReversal)
            for (auto& p : order) p.reversed = draw(2) == 0;
        const double cost = tour_cost(order);
        population.push_back(Individual{std::move(order), cost});
    }

    // 20 paths get 200 generations; from 50 paths on the cap of 500 holds.
    const int generations = std::min(500, 10 * n);
    for (int g = 0; g < generations; ++g) {
        // Sorting puts the elites at the front for the copy below. Being stable, it settles equal
        // costs by existing position, so the outcome does not hang on the sort's implementation.
        std::stable_sort(population.begin(), population.end(),
                         [](const Individual& a, const Individual& b) { return a.cost < b.cost; });
        std::vector<Individual> next(population.begin(), population.begin() + kElites);
        next.reserve(kPopulation);
        while (static_cast<int>(next.size()) < kPopulation) {
            const int first = tournament(population);
            const int second = tournament(population);
            std::vector<PathEnds> child = crossover(population[static_cast<std::size_t>(first)].order,
                                                    population[static_cast<std::size_t>(second)].order);
            if (draw(100) < kMutationPercent) mutate(child);
            if (m_allowReversal && draw(100) < kFlipPercent) {
                PathEnds& p = child[draw(un)];
                p.reversed = !p.reversed;
            }
            // The cost is stored with the order and not worked out again, so it must be taken
            // after the mutation and the flip.
            const double cost = tour_cost(child);
            next.push_back(Individual{std::move(child), cost});
        }
        population = std::move(next);
    }

    // The last generation was never sorted, so the cheapest member has to be searched for.
    std::size_t best = 0;
    for (std::size_t i = 1; i < population.size(); ++i)
        if (population[i].cost < population[best].cost) best = i;
    m_paths = std::move(population[best].order);
}

// Tries every order with the present reversal flags and keeps the cheapest. Returns false,
// changing nothing, above 7 paths; 7 already mean 5040 permutations.
bool SimpleLinker::exhaustive_order()
{
    const int n = size();
    if (n > 7) return false;
    if (n <= 1) return true;
    std::vector<int> perm(static_cast<std::size_t>(n));
    // next_permutation reaches all orders only when it starts from the ascending one.
    std::iota(perm.begin(), perm.end(), 0);
    const std::vector<PathEnds> original = m_paths;
    std::vector<PathEnds> kept = original;
    double keptCost = tour_cost(kept);
    std::vector<PathEnds> candidate(original.size());
    do {
        for (std::size_t i = 0; i < perm.size(); ++i)
            candidate[i] = original[static_cast<std::size_t>(perm[i])];
        const double cost = tour_cost(candidate);
        if (cost < keptCost) {
            keptCost = cost;
            kept = candidate;
        }
    } while (std::next_permutation(perm.begin(), perm.end()));
    m_paths = std::move(kept);
    return true;
}

namespace {

Point2d FirstXY(const CPolyline2d& p)
{
    return p.Front();
}
Point2d LastXY(const CPolyline2d& p)
{
    return p.Back();
}
// Only a planar point is passed on, so height plays no part in the ordering.
Point2d FirstXY(const CPolyline& p)
{
    return Point2d(p.Front());
}
Point2d LastXY(const CPolyline& p)
{
    return Point2d(p.Back());
}

template <class Path>
bool HasPoints(const Path& p)
{
    return p.Size() > 0;
}

// One polyline with points is enough for a group to take part in the ordering.
template <class Path>
bool HasPoints(const std::vector<Path>& group)
{
    return std::any_of(group.begin(), group.end(), [](const Path& p) { return p.Size() > 0; });
}

template <class Path>
Point2d EntryOf(const Path& p)
{
    return FirstXY(p);
}
template <class Path>
Point2d ExitOf(const Path& p)
{
    return LastXY(p);
}

// A group is entered at its first point and left at its last; polylines
// without points at either end are passed over.
template <class Path>
Point2d EntryOf(const std::vector<Path>& group)
{
    for (const auto& p : group)
        if (p.Size() > 0) return FirstXY(p);
    // OrderItems does not get here, since it asks HasPoints first.
    return {};
}
template <class Path>
Point2d ExitOf(const std::vector<Path>& group)
{
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        if (it->Size() > 0) return LastXY(*it);
    return {};
}

// Items without points cannot be ordered by their ends; they keep their
// relative order after the ordered ones so that none is lost.
template <class Item>
double OrderItems(std::vector<Item>& items, bool allowReversal)
{
    SimpleLinker linker(allowReversal, kSeed);
    std::vector<std::size_t> blank;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (HasPoints(items[i]))
            linker.add_path(EntryOf(items[i]), ExitOf(items[i]), static_cast<int>(i));
        else
            blank.push_back(i);
    }
    const double before = linker.link_length();
    linker.calculate();
    const double after = linker.link_length();

    std::vector<Item> ordered;
    ordered.reserve(items.size());
    for (int pos = 0; pos < linker.size(); ++pos) {
        ordered.push_back(items[static_cast<std::size_t>(linker.list_index(pos))]);
        if (allowReversal && linker.is_reversed(pos)) {
            // Groups are vectors and have no Reverse(); without this compile-time test the
            // template would not build for them.
            if constexpr (requires(Item & it) { it.Reverse(); }) ordered.back().Reverse();
        }
    }
    for (std::size_t i : blank) ordered.push_back(items[i]);
    items.swap(ordered);
    // With fewer than two items to link, before is 0; the test avoids dividing by it and returns
    // 0.
    return before > 0.0 ? after / before : 0.0;
}

// Drops groups that hold no polylines. A group of nothing but pointless polylines stays and ends
// up behind the ordered ones.
template <class Path>
void RemoveEmptyGroups(std::vector<std::vector<Path>>& groups)
{
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& g) { return g.empty(); }),
                 groups.end());
}

} // namespace

double order_paths(std::vector<CPolyline2d>& paths, bool allowReversal)
{
    return OrderItems(paths, allowReversal);
}

double order_paths(std::vector<CPolyline>& paths, bool allowReversal)
{
    return OrderItems(paths, allowReversal);
}

// Unlike the overloads with a flag, this one removes polylines without points, so the list may
// come back shorter.
double order_paths(std::vector<CPolyline>& paths)
{
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const CPolyline& p) { return p.Size() == 0; }),
                paths.end());
    return OrderItems(paths, false);
}

double order_paths(std::vector<std::vector<CPolyline2d>>& groups)
{
    RemoveEmptyGroups(groups);
    return OrderItems(groups, false);
}

double order_paths(std::vector<std::vector<CPolyline>>& groups)
{
    RemoveEmptyGroups(groups);
    return OrderItems(groups, false);
}

} // namespace cam

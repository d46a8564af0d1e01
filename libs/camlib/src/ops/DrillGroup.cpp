#include "camlib/ops/DrillGroup.h"

#include "tl/core/num_utils.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A generator local to each grouping, seeded alike every time: the groups
// must not depend on what else drew random numbers before.
constexpr std::uint32_t kGroupSeed = 5489u;

} // namespace

double DrillGroup::MeanDiameter() const
{
    if (holes.empty()) return 0.0;
    double sum = 0.0;
    for (const hole& h : holes) sum += h.diameter;
    return sum / static_cast<double>(holes.size());
}

double DrillGroup::MaxDeviation() const
{
    double worst = 0.0;
    for (const hole& h : holes) {
        const double d = std::fabs(h.diameter - diameter);
        if (d > worst) worst = d;
    }
    return worst;
}

void DrillGroup::RoundDiameter(std::int32_t decimals)
{
    diameter = roundTo(diameter, decimals);
    for (hole& h : holes) h.diameter = diameter;
}

void DrillGroup::MergeCoincidentHoles(double tolerance)
{
    for (std::size_t i = 0; i < holes.size(); ++i) {
        for (std::size_t j = i + 1; j < holes.size();) {
            hole& a = holes[i];
            const hole& b = holes[j];
            if (a.p.Distance(b.p) <= tolerance) {
                const double lo = std::min({a.zmin, a.zmax, b.zmin, b.zmax});
                const double hi = std::max({a.zmin, a.zmax, b.zmin, b.zmax});
                a.zmin = lo;
                a.zmax = hi;
                holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
}

void SortDrillGroups(std::vector<DrillGroup>& groups)
{
    std::sort(groups.begin(), groups.end(),
              [](const DrillGroup& a, const DrillGroup& b) { return a.diameter < b.diameter; });
    std::reverse(groups.begin(), groups.end());
}

void RoundDrillGroups(std::vector<DrillGroup>& groups, std::int32_t decimals)
{
    for (DrillGroup& g : groups) g.RoundDiameter(decimals);
}

double GroupHoles(const std::vector<hole>& holes, std::int32_t k, std::vector<DrillGroup>& groups,
                  bool enabledOnly, std::int32_t iterations)
{
    if (holes.empty()) return 0.0;

    double dmin = holes.front().diameter;
    double dmax = dmin;
    for (const hole& h : holes) {
        dmin = std::min(dmin, h.diameter);
        dmax = std::max(dmax, h.diameter);
    }
    const double range = dmax - dmin;

    groups.assign(static_cast<std::size_t>(std::max(k, 0)), DrillGroup());
    std::mt19937 random(kGroupSeed);

    double err = 0.0;
    do {
        err = 0.0;
        for (const DrillGroup& g : groups) err = std::max(err, g.MaxDeviation());

        double shift = 0.0;
        for (DrillGroup& g : groups) {
            if (g.holes.empty()) {
                const auto c = static_cast<double>(random() % 1000u);
                g.diameter = dmin + c * range / 999.0;
                shift += g.diameter;
            } else {
                const double mean = g.MeanDiameter();
                shift += std::fabs(mean - g.diameter);
                g.diameter = mean;
            }
        }
        if (shift < range * 1e-8) break;

        for (DrillGroup& g : groups) g.holes.clear();
        if (!groups.empty()) {
            for (const hole& h : holes) {
                if (enabledOnly && !h.enabled) continue;
                std::size_t nearest = 0;
                double best = std::fabs(groups[0].diameter - h.diameter);
                for (std::size_t i = 1; i < groups.size(); ++i) {
                    const double d = std::fabs(groups[i].diameter - h.diameter);
                    if (d < best) {
                        best = d;
                        nearest = i;
                    }
                }
                groups[nearest].holes.push_back(h);
            }
        }
        --iterations;
    } while (iterations > 0);
    return err;
}

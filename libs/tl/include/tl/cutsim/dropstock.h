#pragma once
/// The drop-stock mask: finds material in the simulated stock that no tool
/// touched (the untouched margin around the work, or whole pieces that
/// through-cuts separated from the rest) and presents the grid to the
/// height-map mesher with those cells lowered out of sight.
///
/// Cells are indexed y * W + x. Class of a cell of height h for threshold t,
/// top Z and minCut, tested in order: 0 cut through (h <= t), 2 machined
/// (h < top - minCut), 1 untouched. Cells connect through their four edge
/// neighbours only.
///
/// Thread rules: runs on the calling thread; the grid must not change meanwhile.

#include "tl/cutsim/pixel_tile.h"

#include <cstdint>
#include <vector>

namespace dropstock {

/// Mask of W x H bytes, 1 for a marked cell. Mode 0 marks nothing; mode 2
/// marks the untouched cells connected to the grid border through untouched
/// cells; any other mode marks every connected region of untouched or
/// machined cells that holds no machined cell. An uncut grid marks nothing.
std::vector<uint8_t> ComputeMask(const pixel_tile& grid, int32_t mode, double threshold, double topZ,
                                 double minCut);

/// Visits, from `start`, every cell reachable through edge neighbours that
/// `qualifies` accepts and that is not yet visited, marking each visited; an
/// explicit stack on the heap, so large regions cannot exhaust the call stack.
template <typename Qualifies, typename Visit>
void FloodFill(int32_t start, int32_t W, int32_t H, std::vector<uint8_t>& visited,
               std::vector<int32_t>& stack, Qualifies qualifies, Visit visit)
{
    stack.clear();
    visited[static_cast<size_t>(start)] = 1;
    stack.push_back(start);
    auto consider = [&](int32_t n) {
        if (!visited[static_cast<size_t>(n)] && qualifies(n)) {
            visited[static_cast<size_t>(n)] = 1;
            stack.push_back(n);
        }
    };
    while (!stack.empty()) {
        const int32_t c = stack.back();
        stack.pop_back();
        visit(c);
        const int32_t x = c % W;
        const int32_t y = c / W;
        if (x > 0) consider(c - 1);
        if (x + 1 < W) consider(c + 1);
        if (y > 0) consider(c - W);
        if (y + 1 < H) consider(c + W);
    }
}

/// The grid seen through a mask: a marked cell reads as `maskedHeight`. The
/// grid and the mask are borrowed and must outlive the view unchanged.
template <typename Grid>
class MaskedMap
{
public:
    MaskedMap(const Grid& map, const std::vector<uint8_t>& mask, double maskedHeight)
        : m_map(&map), m_mask(&mask), m_maskedHeight(maskedHeight)
    {}
    int32_t SizeX() const { return m_map->SizeX(); }
    int32_t SizeY() const { return m_map->SizeY(); }
    double GetHeight(int32_t x, int32_t y) const
    {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(SizeX()) + static_cast<size_t>(x);
        return (*m_mask)[i] ? m_maskedHeight : static_cast<double>(m_map->GetHeight(x, y));
    }

private:
    const Grid* m_map;
    const std::vector<uint8_t>* m_mask;
    double m_maskedHeight;
};

} // namespace dropstock

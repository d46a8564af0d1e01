/*
 * Marks the cells of a cut height grid that belong to loose or leftover stock. Cells are first
 * sorted into cut through, untouched and partly cut; FloodFill then gathers connected cells, and
 * the mode decides which groups enter the mask. Mode 0 marks nothing, mode 2 marks untouched stock
 * reached from the grid's border, and other modes mark whole islands without a partly cut cell.
 */
#include "tl/cutsim/dropstock.h"

namespace dropstock {

std::vector<uint8_t> ComputeMask(const pixel_tile& grid, int32_t mode, double threshold, double topZ,
                                 double minCut)
{
    const int32_t W = grid.SizeX();
    const int32_t H = grid.SizeY();
    std::vector<uint8_t> mask(static_cast<size_t>(std::max(W, 0)) * static_cast<size_t>(std::max(H, 0)), 0);
    if (mode == 0 || W <= 0 || H <= 0) return mask;

    std::vector<uint8_t> cls(mask.size(), 1);
    bool worked = false;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const double h = grid.GetHeight(x, y);
            // With topZ=0, minCut=0.1 and threshold=-9.9, a height of -0.05 stays 1 (untouched),
            // -3 becomes 2 (partly cut) and -10 becomes 0 (cut through).
            uint8_t c = 1;
            if (h <= threshold)
                c = 0;
            else if (h < topZ - minCut)
                c = 2;
            cls[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)] = c;
            worked = worked || c != 1;
        }
    // On a grid without any cut the whole sheet would count as one unmachined island and be
    // marked, so the empty mask is returned.
    if (!worked) return mask;

    std::vector<uint8_t> visited(mask.size(), 0);
    std::vector<int32_t> stack;
    if (mode == 2) {
        auto untouched = [&](int32_t i) { return cls[static_cast<size_t>(i)] == 1; };
        auto mark = [&](int32_t i) { mask[static_cast<size_t>(i)] = 1; };
        auto startAt = [&](int32_t x, int32_t y) {
            const int32_t i = y * W + x;
            if (!visited[static_cast<size_t>(i)] && untouched(i))
                FloodFill(i, W, H, visited, stack, untouched, mark);
        };
        for (int32_t x = 0; x < W; ++x) {
            startAt(x, 0);
            startAt(x, H - 1);
        }
        for (int32_t y = 0; y < H; ++y) {
            startAt(0, y);
            startAt(W - 1, y);
        }
        return mask;
    }
    auto material = [&](int32_t i) { return cls[static_cast<size_t>(i)] != 0; };
    std::vector<int32_t> region;
    for (int32_t i = 0; i < W * H; ++i) {
        if (visited[static_cast<size_t>(i)] || !material(i)) continue;
        // The cells are collected first because a partly cut cell may turn up last, and only then
        // is it known whether the island stays.
        region.clear();
        bool machined = false;
        FloodFill(i, W, H, visited, stack, material, [&](int32_t c) {
            region.push_back(c);
            machined = machined || cls[static_cast<size_t>(c)] == 2;
        });
        if (!machined)
            for (int32_t c : region) mask[static_cast<size_t>(c)] = 1;
    }
    return mask;
}

} // namespace dropstock

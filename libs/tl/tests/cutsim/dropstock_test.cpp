// The drop-stock mask on small grids whose regions are drawn by hand.

#include "tl/cutsim/dropstock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A grid from rows of characters, top row last in Y order: '#' untouched
// (top 10), 'm' machined (5), '.' cut through (bottom 0).
std::unique_ptr<pixel_tile> FromRows(const std::vector<std::string>& rows)
{
    // The width is taken from the first row, so there must be at least one row and the others must
    // be as long. Row 0 of the drawing is y = 0 of the grid.
    const int32_t w = static_cast<int32_t>(rows[0].size()), h = static_cast<int32_t>(rows.size());
    auto grid = std::make_unique<pixel_tile>(w, h, 1.0, 10.0, 0.0, Point2d{0, 0}, 0.005);
    pixel_tile& g = *grid;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // With cells 1 apart, a cutter of radius 0.1 centred on a cell reaches no neighbour,
            // so one character changes one cell.
            if (c == 'm') g.Cut(endmill(Point(x, y, 5.0), 0.1), 0);
            if (c == '.') g.CutCell(x, y, 0);
        }
    return grid;
}

std::vector<std::string> AsRows(const std::vector<uint8_t>& mask, int32_t w)
{
    // The mask is stored row after row, so steps of w find the row starts. w must be above 0 and
    // divide the mask's size, or the loop would not end or would read past the last row.
    std::vector<std::string> rows;
    for (size_t i = 0; i < mask.size(); i += static_cast<size_t>(w)) {
        std::string r;
        for (int32_t x = 0; x < w; ++x) r += mask[i + static_cast<size_t>(x)] ? 'X' : '-';
        rows.push_back(r);
    }
    return rows;
}

// Each drawing goes through FromRows, ComputeMask and AsRows, so the expected mask can be read
// against the grid character by character.
TEST(DropStock, MasksUntouchedMaterialByMode)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> grid;
        int32_t mode;
        std::vector<std::string> mask;
    };
    // The single '#' at (2, 2) is an island: its four edge neighbours are machined, so it is cut
    // off from the margin except through machined cells.
    const std::vector<std::string> pocket = {"######", "#mmmm#", "#m#mm#", "#mmmm#", "######"};
    const std::vector<std::string> ring = {"#######", "#.....#", "#.###.#", "#.....#", "#######"};
    const std::vector<std::string> machinedPart = {"#######", "#.....#", "#.#m#.#", "#.....#", "#######"};
    // The machined cell at (2, 2) meets the block in the first two rows only at the corner of (1,
    // 1). If corners connected, the block would belong to a region with a machined cell and mode 1
    // would leave it unmasked.
    const std::vector<std::string> corner = {"##....", "##....", "..m...", "....##"};
    // Mode 1 masks regions bounded by cut-through cells that hold no machined cell, so the pocket,
    // which is one region, stays visible. Mode 2 masks untouched material joined to the edge of
    // the grid, so the pocket's margin goes while its island and the ring's centre stay. Stock
    // without any cut is left visible although all of it is untouched.
    const std::vector<Case> cases = {
        {"uncut stock hides nothing", {"####", "####"}, 1, {"----", "----"}},
        {"mode 0 hides nothing", ring, 0, {"-------", "-------", "-------", "-------", "-------"}},
        {"pocket, mode 1: one region with machined cells",
         pocket,
         1,
         {"------", "------", "------", "------", "------"}},
        {"pocket, mode 2: the margin, not the island",
         pocket,
         2,
         {"XXXXXX", "X----X", "X----X", "X----X", "XXXXXX"}},
        {"ring, mode 2: the frame only", ring, 2, {"XXXXXXX", "X-----X", "X-----X", "X-----X", "XXXXXXX"}},
        {"ring, mode 1: frame and untouched part",
         ring,
         1,
         {"XXXXXXX", "X-----X", "X-XXX-X", "X-----X", "XXXXXXX"}},
        {"machined part, mode 1: the frame only",
         machinedPart,
         1,
         {"XXXXXXX", "X-----X", "X-----X", "X-----X", "XXXXXXX"}},
        {"corner contact does not connect", corner, 1, {"XX----", "XX----", "------", "----XX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<pixel_tile> g = FromRows(c.grid);
        // With these limits a cell at 10 - 0.005 or higher is untouched and one at 0.025 or lower
        // is cut through. The drawn heights 10, 5 and 0 lie well clear of both.
        EXPECT_EQ(AsRows(dropstock::ComputeMask(*g, c.mode, 0.025, 10.0, 0.005), g->SizeX()), c.mask);
    }
}

TEST(DropStock, ClassBoundariesAndTheMaskedView)
{
    // Exactly top - minCut is untouched, exactly the threshold cut through.
    pixel_tile h(3, 1, 1.0, 10.0, 0.0, Point2d{0, 0}, 0.0);
    // The grid's own tolerance is 0, and 9.5 and 1.0 are exact as floats, so the two cells sit
    // exactly on the class limits. The cell between them keeps the top height 10.
    h.Cut(endmill(Point(0, 0, 9.5), 0.1), 0);
    h.Cut(endmill(Point(2, 0, 1.0), 0.1), 0);
    EXPECT_EQ(dropstock::ComputeMask(h, 2, 1.0, 10.0, 0.5), std::vector<uint8_t>({1, 1, 0}));
    // This mask is written by hand, so the view is tested apart from ComputeMask. The replacement
    // height -7 lies below the grid's bottom and cannot be mistaken for a real cell.
    const std::vector<uint8_t> mask = {0, 1, 0};
    const dropstock::MaskedMap<pixel_tile> view(h, mask, -7.0);
    EXPECT_EQ(view.SizeX(), 3);
    EXPECT_EQ(view.GetHeight(1, 0), -7.0);
    EXPECT_EQ(view.GetHeight(0, 0), 9.5);
}

} // namespace

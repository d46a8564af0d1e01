#include "tl/geometry/spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Spans = std::vector<tl::scanline_spans::span>;

CPolyline Loop(std::initializer_list<std::pair<double, double>> xy)
{
    CPolyline p;
    for (auto [x, y] : xy) p.AddPoint(x, y, 0.0);
    return p;
}

struct SpanCase
{
    std::string name;
    std::vector<CPolyline> loops;
    double y;
    Spans expected;
};

TEST(ScanlineSpans, EvenOddSpansOfOutlines)
{
    const CPolyline square = Loop({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const CPolyline hole = Loop({{3, 3}, {7, 3}, {7, 7}, {3, 7}});
    const CPolyline diamond = Loop({{0, 5}, {5, 0}, {10, 5}, {5, 10}});
    const std::vector<SpanCase> cases = {
        {"square through the middle", {square}, 5.0, {{0, 10}}},
        {"square along its bottom edge", {square}, 0.0, {}},
        {"square along its top edge", {square}, 10.0, {}},
        {"line above everything", {square}, 11.0, {}},
        {"diamond through both side vertices", {diamond}, 5.0, {{0, 10}}},
        {"triangle touched at its apex", {Loop({{0, 0}, {10, 0}, {5, 5}})}, 5.0, {}},
        {"square with a hole", {square, hole}, 5.0, {{0, 3}, {7, 10}}},
        {"hole given first", {hole, square}, 5.0, {{0, 3}, {7, 10}}},
        {"two-point loop adds nothing", {Loop({{0, 0}, {10, 10}})}, 5.0, {}},
        {"slanted edges interpolate", {Loop({{0, 0}, {10, 0}, {6, 10}, {4, 10}})}, 5.0, {{2, 8}}},
        // A written-out closing point sits on the line: read once, the span
        // is the same as without it.
        {"diamond with its closing point repeated",
         {Loop({{0, 5}, {5, 0}, {10, 5}, {5, 10}, {0, 5}})},
         5.0,
         {{0, 10}}},
        {"square with a doubled corner",
         {Loop({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}})},
         5.0,
         {{0, 10}}},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tl::scanline_spans(c.loops).get_spans(c.y), c.expected);
    }
}

// A staircase whose horizontal step lies on the line where the outline passes
// through leaves its left side as the only crossing, and a square beside it
// adds two: an odd count. The query must neither abort nor pair past the
// end; the unpaired last crossing is dropped.
TEST(ScanlineSpans, OddCrossingsDropTheUnpairedOne)
{
    const CPolyline stairs = Loop({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}});
    EXPECT_EQ(tl::scanline_spans(std::vector<CPolyline>{stairs}).get_spans(5.0), Spans{});
    const std::vector<CPolyline> loops = {stairs, Loop({{20, 0}, {30, 0}, {30, 10}, {20, 10}})};
    EXPECT_EQ(tl::scanline_spans(loops).get_spans(5.0), (Spans{{0, 20}}));
}

} // namespace

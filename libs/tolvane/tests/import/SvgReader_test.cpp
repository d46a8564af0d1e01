#include "tolvane/import/SvgReader.h"

#include "core/test_locale.h"
#include "core/test_temp.h"

#include "tl/core/file_utils.h"
#include "tl/core/str.h"
#include "tl/geometry/Bounds.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kSvgDataDir = TEST_DATA_DIR;
const std::string kShapes = kSvgDataDir + "/drawing_shapes.svg";

CPolyline line(std::initializer_list<Point> points)
{
    CPolyline p;
    for (const Point& q : points) p.push_back(q);
    return p;
}

std::vector<Point> svgPointsOf(const CPolyline& p)
{
    std::vector<Point> out;
    for (int i = 0; i < p.Size(); ++i) out.push_back(p[i]);
    return out;
}

void expectPoints(const CPolyline& actual, const std::vector<Point>& expected, double tolerance)
{
    ASSERT_EQ(static_cast<size_t>(actual.Size()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[static_cast<int>(i)].x, expected[i].x, tolerance);
        EXPECT_NEAR(actual[static_cast<int>(i)].y, expected[i].y, tolerance);
        EXPECT_EQ(actual[static_cast<int>(i)].z, 0.0);
    }
}

std::string tempSvg(const std::string& name, const std::string& text)
{
    const std::string path = tl::test::TempPath(name).string();
    EXPECT_TRUE(writeFile(toWide(path), text));
    return path;
}

void expectShapesFixture(const std::vector<CPolyline>& closed, const std::vector<CPolyline>& open)
{
    // The square drawn twice is kept once. The drawing spans y 0 to 4 inches
    // in the file, where y grows down the page; upright, each outline is
    // mirrored within that span and its points run backwards.
    ASSERT_EQ(closed.size(), 4u);
    ASSERT_EQ(open.size(), 1u);
    const double tol = 1e-6;
    expectPoints(closed[0], {{0, 4, 0}, {0, 4, 0}, {0, 3, 0}, {1, 3, 0}, {1, 4, 0}, {0, 4, 0}}, tol);
    expectPoints(closed[1], {{2, 4, 0}, {2, 4, 0}, {2, 3.5, 0}, {3, 3.5, 0}, {3, 4, 0}, {2, 4, 0}}, tol);
    const CPolyline& hole = closed[2];
    EXPECT_GT(hole.Size(), 20);
    for (int i = 0; i < hole.Size(); ++i) EXPECT_NEAR(hole[i].DistanceXY(Point(5, 3, 0)), 0.5, 1e-3);
    EXPECT_EQ(hole.Front(), hole.Back());
    expectPoints(closed[3], {{1, 1.5, 0}, {1, 1.5, 0}, {2, 1, 0}, {2, 1.5, 0}, {1, 1.5, 0}}, tol);
    expectPoints(open[0], {{0, 0, 0}, {1, 0, 0}}, tol);
    // The wave hidden with display:none is left out.
}

TEST(SvgReaderTest, ReadsPathsRectsCirclesAndTransformsInInches)
{
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(kShapes, closed, open));
    expectShapesFixture(closed, open);
}

TEST(SvgReaderTest, NumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(kShapes, closed, open));
    expectShapesFixture(closed, open);
    const std::string decimals = tempSvg("decimals.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                                                         R"(width="100" height="100" viewBox="0 0 100 100">)"
                                                         R"(<path d="M 7.2,3.6 L 14.4,3.6"/></svg>)");
    std::vector<CPolyline> c2, o2;
    ASSERT_TRUE(LoadSvgPolylines(decimals, c2, o2));
    ASSERT_EQ(o2.size(), 1u);
    expectPoints(o2[0], {{0.1, 0.05, 0}, {0.2, 0.05, 0}}, 1e-6);
}

TEST(SvgReaderTest, DrawingsComeInUprightWithinTheirOwnBox)
{
    // An L whose foot lies at the bottom of the page, where SVG's y is
    // largest: upright, the foot has the smallest y, as a viewer shows it,
    // and the L covers the same box. The open line below it on the page
    // comes to lie above it; the box spans y 10 to 70 px.
    const std::string path =
        tempSvg("upright.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80">)"
                               R"(<path d="M10 10 L10 50 L40 50 L40 40 L20 40 L20 10 Z"/>)"
                               R"(<path d="M10 70 L40 70"/></svg>)");
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(path, closed, open));
    ASSERT_EQ(closed.size(), 1u);
    ASSERT_EQ(open.size(), 1u);
    const double px = 1.0 / 72.0;
    std::vector<Point> l;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {10, 70}, {10, 70}, {20, 70}, {20, 40}, {40, 40}, {40, 30}, {10, 30}, {10, 70}})
        l.emplace_back(x * px, y * px, 0.0);
    expectPoints(closed[0], l, 1e-6);
    expectPoints(open[0], {{10 * px, 10 * px, 0}, {40 * px, 10 * px, 0}}, 1e-6);
}

TEST(SvgReaderTest, TheRootsUnitOfLengthIsNamedByItsFamily)
{
    // The family is that of the unit NanoSVG scaled the drawing with: a unit
    // it does not read (quarter millimetres, capitals, a space before the
    // unit) or one that maps no viewBox leaves the drawing in pixels.
    struct Case
    {
        const char* root; // the root's attributes besides its namespace
        SvgDrawingUnit unit;
    };
    const Case cases[] = {
        {R"(width="100mm" height="50mm" viewBox="0 0 100 50")", SvgDrawingUnit::Metric},
        {R"(width="10cm" height="5cm" viewBox="0 0 100 50")", SvgDrawingUnit::Metric},
        {R"(width="100mm " height="50mm" viewBox="0 0 100 50")", SvgDrawingUnit::Metric},
        {R"(width="4in" height="2in" viewBox="0 0 100 50")", SvgDrawingUnit::Inch},
        {R"(width="288pt" height="144pt" viewBox="0 0 100 50")", SvgDrawingUnit::Inch},
        {R"(width="24pc" height="12pc" viewBox="0 0 100 50")", SvgDrawingUnit::Inch},
        {R"(width="100mm" height="2in" viewBox="0 0 100 50" preserveAspectRatio="none")",
         SvgDrawingUnit::Metric},
        {R"(height="2in" width="100mm" viewBox="0 0 100 50" preserveAspectRatio="none")",
         SvgDrawingUnit::Inch},
        {R"(width="400Q" height="200Q" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100MM" height="50MM" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="4IN" height="2IN" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100 mm" height="50 mm" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100%" height="2in" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100mm" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100mm" height="50mm")", SvgDrawingUnit::Undeclared},
        {R"(width="100mm" height="50mm" viewBox="0 0 100")", SvgDrawingUnit::Undeclared},
        {R"(width="0mm" height="0mm" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        // With meet (also where the root names no preserveAspectRatio) the
        // smaller scale, with slice the larger, is the one both directions
        // take.
        {R"(height="2in" width="100mm" viewBox="0 0 100 50")", SvgDrawingUnit::Metric},
        {R"(width="100mm" height="500" viewBox="0 0 100 50")", SvgDrawingUnit::Metric},
        {R"(width="100mm" height="500" viewBox="0 0 100 50" preserveAspectRatio="xMidYMid meet")",
         SvgDrawingUnit::Metric},
        {R"(width="100mm" height="50" viewBox="0 0 100 50" preserveAspectRatio="xMidYMid meet")",
         SvgDrawingUnit::Undeclared},
        {R"(width="100mm" height="50" viewBox="0 0 100 50" preserveAspectRatio="xMidYMid slice")",
         SvgDrawingUnit::Metric},
        {R"(width="100px" height="50px" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100" height="50" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {R"(width="100%" height="100%" viewBox="0 0 100 50")", SvgDrawingUnit::Undeclared},
        {"", SvgDrawingUnit::Undeclared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const std::string text = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") + c.root +
                                 R"(><path d="M0 0 L1 0 L0 1 Z"/></svg>)";
        EXPECT_EQ(SvgRootDeclaredUnit(text), c.unit);
        SvgDrawingUnit read = SvgDrawingUnit::Undeclared;
        std::vector<CPolyline> closed, open;
        ASSERT_TRUE(LoadSvgPolylines(tempSvg("unit.svg", text), closed, open, &read));
        EXPECT_EQ(read, c.unit);
    }
}

// A viewBox whose shape differs from the root's width and height is fitted
// whole and centred unless preserveAspectRatio says otherwise, as viewers
// draw it: a rectangle filling the viewBox shows where it lands.
TEST(SvgReaderTest, AViewBoxOfAnotherShapeIsFittedAndCentredByDefault)
{
    struct Case
    {
        const char* name;
        const char* root;      // the root's attributes besides its namespace
        double x0, y0, x1, y1; // where the viewBox lands, mm, y down the page
    };
    const Case cases[] = {
        {"wider than the viewBox", R"(width="200mm" height="50mm")", 50, 0, 150, 50},
        {"taller than the viewBox", R"(width="100mm" height="200mm")", 0, 75, 100, 125},
        {"same shape", R"(width="300mm" height="150mm")", 0, 0, 300, 150},
        {"meet alone aligns the middles", R"(width="200mm" height="50mm" preserveAspectRatio="meet")", 50, 0,
         150, 50},
        {"slice alone aligns the middles", R"(width="200mm" height="50mm" preserveAspectRatio="slice")", 0,
         -25, 200, 75},
        {"aligned to the corner", R"(width="200mm" height="50mm" preserveAspectRatio="xMinYMin meet")", 0, 0,
         100, 50},
        {"at the top of a taller page", R"(width="100mm" height="100mm" preserveAspectRatio="xMinYMin meet")",
         0, 0, 100, 50},
        {"at the foot of a taller page",
         R"(width="100mm" height="100mm" preserveAspectRatio="xMidYMax meet")", 0, 50, 100, 100},
        {"sliced from the top of a wider page",
         R"(width="200mm" height="50mm" preserveAspectRatio="xMaxYMin slice")", 0, 0, 200, 100},
        {"sliced from the right of a taller page",
         R"(width="100mm" height="100mm" preserveAspectRatio="xMaxYMax slice")", -100, 0, 100, 100},
        {"stretched on request", R"(width="200mm" height="50mm" preserveAspectRatio="none")", 0, 0, 200, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" {} viewBox="0 0 100 50">)"
                        R"(<rect width="100" height="50"/></svg>)",
                        c.root);
        std::vector<CPolyline> closed, open;
        ASSERT_TRUE(LoadSvgPolylines(tempSvg("aspect.svg", text), closed, open));
        ASSERT_EQ(closed.size(), 1u);
        // Upright, the outline stays within the same box.
        const tl::Bounds box = closed[0].GetBounds();
        const double tol = 1e-3;
        EXPECT_NEAR(box.GetMin().x * 25.4, c.x0, tol);
        EXPECT_NEAR(box.GetMin().y * 25.4, c.y0, tol);
        EXPECT_NEAR(box.GetMax().x * 25.4, c.x1, tol);
        EXPECT_NEAR(box.GetMax().y * 25.4, c.y1, tol);
    }
}

// A negative size is an error in SVG and a zero one draws nothing; NanoSVG
// took the first as a drawing mirrored into negative coordinates and the
// second as no size given.
TEST(SvgReaderTest, NegativeOrZeroRootSizesAreNamed)
{
    enum class Outcome
    {
        Read,
        Empty,
        Refused,
    };
    struct Case
    {
        const char* name;
        const char* root; // the root's attributes besides its namespace
        Outcome outcome;
        const char* named; // what the message says, attribute first
    };
    const Case cases[] = {
        {"negative width", R"(width="-100mm" height="50mm" viewBox="0 0 100 50")", Outcome::Refused,
         R"(width, "-100mm", is negative)"},
        {"negative height", R"(width="100mm" height="-50" viewBox="0 0 100 50")", Outcome::Refused,
         R"(height, "-50", is negative)"},
        {"negative percentage", R"(width="-50%" height="50mm" viewBox="0 0 100 50")", Outcome::Refused,
         R"(width, "-50%", is negative)"},
        {"viewBox of negative width", R"(width="100mm" height="50mm" viewBox="0 0 -100 50")",
         Outcome::Refused, R"(viewBox, "0 0 -100 50", gives a negative width)"},
        {"viewBox of negative height", R"(width="100mm" height="50mm" viewBox="0,0,100,-50")",
         Outcome::Refused, R"(viewBox, "0,0,100,-50", gives a negative height)"},
        {"zero width", R"(width="0" height="50mm" viewBox="0 0 100 50")", Outcome::Empty,
         R"(width, "0", is zero)"},
        {"zero height in a unit", R"(width="100mm" height="0.0mm" viewBox="0 0 100 50")", Outcome::Empty,
         R"(height, "0.0mm", is zero)"},
        {"viewBox of zero width", R"(width="100mm" height="50mm" viewBox="0 0 0 50")", Outcome::Empty,
         R"(viewBox, "0 0 0 50", gives a width of zero)"},
        {"viewBox of zero height", R"(viewBox="0 0 100 0")", Outcome::Empty,
         R"(viewBox, "0 0 100 0", gives a height of zero)"},
        // A viewBox may start anywhere; a size that is no number is no size
        // below one.
        {"viewBox at negative coordinates", R"(width="100mm" height="50mm" viewBox="-100 -50 100 50")",
         Outcome::Read, ""},
        {"percentage sizes", R"(width="100%" height="100%" viewBox="0 0 100 50")", Outcome::Read, ""},
        {"automatic size", R"(width="auto" height="50mm" viewBox="0 0 100 50")", Outcome::Read, ""},
        {"viewBox of three numbers", R"(width="100mm" height="50mm" viewBox="0 0 100")", Outcome::Read, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = fmt::format(
            R"(<svg xmlns="http://www.w3.org/2000/svg" {}><rect x="-100" y="-50" width="200" height="100"/></svg>)",
            c.root);
        std::vector<CPolyline> closed = {line({{1, 1, 0}})};
        std::vector<CPolyline> open;
        testing::internal::CaptureStdout();
        const bool read = LoadSvgPolylines(tempSvg("root_size.svg", text), closed, open);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(read, c.outcome != Outcome::Refused) << output;
        EXPECT_TRUE(open.empty());
        if (c.outcome == Outcome::Read) {
            EXPECT_EQ(closed.size(), 2u) << output;
            EXPECT_EQ(output.find("<svg> element's"), std::string::npos) << output;
            continue;
        }
        // Nothing is taken from the drawing, and both the log and the user
        // are told which attribute and why.
        EXPECT_EQ(closed.size(), 1u);
        const std::string named = fmt::format("the <svg> element's {}", c.named);
        const char* reports[] = {"Warn: SVG file", c.outcome == Outcome::Empty ? "Warning:" : "Error:"};
        for (const char* report : reports) {
            const size_t at = output.find(report);
            if (at == std::string::npos) {
                ADD_FAILURE() << "no \"" << report << "\" in: " << output;
                continue;
            }
            const std::string rest = output.substr(at, output.find('\n', at) - at);
            EXPECT_NE(rest.find(named), std::string::npos) << rest;
        }
    }
}

// A root style whose last declaration is empty, after a ';' and white space,
// once made the unit check read past its copy of the attribute (shown under
// the sanitizers). The style has no say in the unit or the outlines.
TEST(SvgReaderTest, ARootStyleEndingInAnEmptyDeclarationIsReadWithinItsText)
{
    const char* const styles[] = {
        "fill:none;stroke:red; ",
        "fill:none;stroke:red;\t",
        "fill:none; ; stroke:red;  ;  ",
    };
    for (const char* style : styles) {
        SCOPED_TRACE(style);
        const std::string text = fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" style="{}" )"
                                             R"(width="100mm" height="50mm" viewBox="0 0 100 50">)"
                                             R"(<path d="M0 0 L10 0 L0 10 Z"/></svg>)",
                                             style);
        EXPECT_EQ(SvgRootDeclaredUnit(text), SvgDrawingUnit::Metric);
        SvgDrawingUnit read = SvgDrawingUnit::Undeclared;
        std::vector<CPolyline> closed, open;
        ASSERT_TRUE(LoadSvgPolylines(tempSvg("root_style.svg", text), closed, open, &read));
        EXPECT_EQ(read, SvgDrawingUnit::Metric);
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_NEAR(closed[0].GetBounds().GetSize().x, 10.0 / 25.4, 1e-6);
    }
}

TEST(SvgReaderTest, AppendsToTheCallersLists)
{
    std::vector<CPolyline> closed = {line({{100, 100, 0}, {101, 100, 0}, {101, 101, 0}, {100, 100, 0}})};
    std::vector<CPolyline> open = {line({{-5, -5, 0}, {-6, -6, 0}})};
    ASSERT_TRUE(LoadSvgPolylines(kShapes, closed, open));
    EXPECT_EQ(closed.size(), 5u);
    EXPECT_EQ(open.size(), 2u);
    EXPECT_EQ(closed[0].Front(), Point(100, 100, 0));
    EXPECT_EQ(open[0].Front(), Point(-5, -5, 0));
}

TEST(SvgReaderTest, UnreadableOrTruncatedFilesFailWithListsUnchanged)
{
    std::string text;
    ASSERT_TRUE(readFile(kShapes, text));
    const std::string header = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    struct Case
    {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"missing file", kSvgDataDir + "/no_such_drawing.svg"},
        {"directory", kSvgDataDir},
        {"cut inside an element", tempSvg("cut_element.svg", text.substr(0, text.find("circle") + 20))},
        {"cut after a complete path", tempSvg("cut_path.svg", text.substr(0, text.find("<rect")))},
        {"cut inside the end tag", tempSvg("cut_end.svg", text.substr(0, text.rfind("</svg") + 3))},
        {"not an SVG document", kSvgDataDir + "/model_good.tlq"},
        {"empty file", tempSvg("empty.svg", "")},
        {"cut inside a closed root tag", tempSvg("cut_root.svg", header.substr(0, header.size() - 1) + "/")},
        {"a closed root that is no drawing", tempSvg("closed_other.svg", "<html/>\n")},
        {"markup after a closed root", tempSvg("closed_more.svg", "<svg/><path d=\"M0 0 L9 9\"/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> closed = {line({{1, 1, 0}})};
        std::vector<CPolyline> open;
        EXPECT_FALSE(LoadSvgPolylines(c.path, closed, open));
        EXPECT_EQ(closed.size(), 1u);
        EXPECT_TRUE(open.empty());
    }

    // A complete document without paths is read, and so is one with
    // comments and white space after its end tag.
    std::vector<CPolyline> closed, open;
    EXPECT_TRUE(LoadSvgPolylines(tempSvg("no_paths.svg", header + "<text>hi</text></svg>"), closed, open));
    EXPECT_TRUE(closed.empty() && open.empty());
    EXPECT_TRUE(LoadSvgPolylines(tempSvg("trailer.svg", text + "\n<!-- saved -->\n"), closed, open));
    EXPECT_EQ(closed.size(), 4u);
}

TEST(SvgReaderTest, AnEmptyDrawingIsReadAsEmpty)
{
    // A root element that closes itself is a whole document.
    const std::vector<std::string> paths = {
        kSvgDataDir + "/drawing_empty.svg",
        tempSvg("empty_prefixed.svg", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" />\n<!-- end -->\n"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::vector<CPolyline> closed = {line({{1, 1, 0}})};
        std::vector<CPolyline> open;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(LoadSvgPolylines(path, closed, open));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(output, "");
        EXPECT_EQ(closed.size(), 1u);
        EXPECT_TRUE(open.empty());
    }
}

TEST(SvgReaderTest, HiddenShapesAreLeftOut)
{
    // The funnel's two guide rectangles and a hidden group (whose inner
    // group says display:inline) are hidden; the funnel and its base line
    // are drawn.
    std::vector<CPolyline> closed, open;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_hidden.svg", closed, open));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(closed.size(), 1u);
    expectPoints(
        closed[0],
        {{0, 3, 0}, {0, 3, 0}, {0.75, 2, 0}, {0.75, 1, 0}, {1.25, 1, 0}, {1.25, 2, 0}, {2, 3, 0}, {0, 3, 0}},
        1e-6);
    ASSERT_EQ(open.size(), 1u);
    expectPoints(open[0], {{0, 0, 0}, {2, 0, 0}}, 1e-6);
}

TEST(SvgReaderTest, NumbersBeyondTheCoordinateLimitRefuseTheFile)
{
    const std::string header = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" )";
    struct Case
    {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        // Infinite as a float: NanoSVG would turn NaN into an integer.
        {"arc of radius 1e39", kSvgDataDir + "/hostile_arc_radius.svg"},
        {"path point too large for a double",
         tempSvg("huge_point.svg", header + R"(><path d="M 0,0 L 1e999,0 L 0,10 Z"/></svg>)")},
        {"circle radius in a style-free attribute",
         tempSvg("huge_circle.svg", header + R"(><circle cx="0" cy="0" r="2e7"/></svg>)")},
        {"transform scale",
         tempSvg("huge_scale.svg",
                 header + R"svg(><g transform="scale(1e30)"><path d="M0 0 L1 1"/></g></svg>)svg")},
        {"stroke width in a style",
         tempSvg("huge_style.svg",
                 header + R"(><path style="fill:none; stroke-width: 1e40" d="M0 0 L1 1"/></svg>)")},
        {"view box",
         tempSvg("huge_view.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1e20 1e20">)"
                                  R"(<path d="M0 0 L1 1"/></svg>)")},
        // NanoSVG reads a value from the first quote after the '=', and so
        // does the check now.
        {"arc of radius 1e39 behind a stray character", kSvgDataDir + "/hostile_quote_arc.svg"},
        {"line to 5e12 behind a stray character", kSvgDataDir + "/hostile_quote_line.svg"},
        {"value left open to the end of the tag",
         tempSvg("open_value.svg", header + R"(><path d="M0 0 L 5e12 0/></svg>)")},
        {"number longer than NanoSVG reads",
         tempSvg("long_number.svg",
                 header + "><path d=\"M0 0 L 1" + std::string(70, '0') + "e-70 0\"/></svg>")},
        {"zero times a huge power",
         tempSvg("nan_number.svg", header + R"(><path d="M0 0 A 0e400 5 0 0 1 9 9"/></svg>)")},
        {"transform in a style within a style",
         tempSvg(
             "nested_style.svg",
             header +
                 R"svg(><g style="fill:none;style:transform:scale(1e30)"><path d="M0 0 L1 1"/></g></svg>)svg")},
        {"style declaration past tabs",
         tempSvg("tab_style.svg", header + "><g style=\"\ttransform\t: scale(1e30)\">" +
                                      R"(<path d="M0 0 L1 1"/></g></svg>)")},
        // Each number is small; the transforms multiply them.
        {"two nested scales of a million", kSvgDataDir + "/hostile_nested_scale.svg"},
        {"a length in inches",
         tempSvg("inch_length.svg", header + R"(><rect width="1e6in" height="1"/></svg>)")},
        // Small numbers that would still make NanoSVG's arc arithmetic NaN.
        {"thin arc spanning far",
         tempSvg("thin_arc.svg", header + R"(><path d="M0 0 A 1e7 1e-6 0 0 1 1e7 1e7"/></svg>)")},
        {"relative steps past the limit before an arc",
         tempSvg("far_arc.svg", header + R"(><path d="M0 0 l 9e6 0 l 9e6 0 a 1 1 0 0 1 5 5"/></svg>)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> closed, open;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(LoadSvgPolylines(c.path, closed, open));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("beyond 1e+07"), std::string::npos) << output;
        EXPECT_NE(output.find("which is no drawing size"), std::string::npos) << output;
        EXPECT_TRUE(closed.empty() && open.empty());
    }

    // Large numbers that are no geometry leave the file alone (a colour, an
    // id, metadata text), and so does a number too small for a double.
    const std::string harmless =
        tempSvg("harmless.svg",
                header + R"(viewBox="0 0 100 100"><title>Part 123456789012</title>)" +
                    R"(<path id="path123456789012" fill="#12345678" d="M 0,0 L 72,0 L 0,72 Z"/>)" +
                    R"(<path d="M 1e-400,0 L 0,2"/><path d="M 100,100 a 30,10 20 1 1 50,25 z"/></svg>)");
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(harmless, closed, open));
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_EQ(open.size(), 1u);
}

// Paint that NanoSVG once read wrongly (past the end of an unclosed url(),
// an opacity of NaN turned into an integer) is no geometry: the outlines
// read as in any drawing. The faults show under the sanitizers.
TEST(SvgReaderTest, UnclosedPaintUrlsAndOpacitiesThatAreNoNumberLeaveTheOutlines)
{
    struct Case
    {
        const char* name;
        std::string path;
        size_t outlines;
    };
    const std::vector<Case> cases = {
        {"fill url( left open", kSvgDataDir + "/hostile_unclosed_url_fill.svg", 1},
        {"stroke url(# left open", kSvgDataDir + "/hostile_unclosed_url_stroke.svg", 1},
        {"fill, stroke, stop and shape opacities of zero times a huge power",
         kSvgDataDir + "/hostile_nan_opacity.svg", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> closed, open;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(LoadSvgPolylines(c.path, closed, open));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(closed.size(), c.outlines);
        EXPECT_TRUE(open.empty());
    }
}

TEST(SvgReaderTest, CommentsHoldingMarkupAreNotDrawn)
{
    // The comment holds three circles and two lines, and so many '>'.
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_commented.svg", closed, open));
    ASSERT_EQ(closed.size(), 1u);
    expectPoints(closed[0], {{0, 4, 0}, {0, 4, 0}, {0, 3, 0}, {1, 3, 0}, {1, 4, 0}, {0, 4, 0}}, 1e-6);
    ASSERT_EQ(open.size(), 1u);
    expectPoints(open[0], {{0, 0, 0}, {1, 0, 0}}, 1e-6);

    // A comment left open to the end of the file swallows the end tag.
    std::string text;
    ASSERT_TRUE(readFile(kSvgDataDir + "/drawing_commented.svg", text));
    text.erase(text.find("-->"), 3);
    std::vector<CPolyline> c2, o2;
    EXPECT_FALSE(LoadSvgPolylines(tempSvg("open_comment.svg", text), c2, o2));
}

TEST(SvgReaderTest, ClonesAndTransformedContainersAreReported)
{
    std::vector<CPolyline> closed, open;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_clones.svg", closed, open));
    const std::string output = testing::internal::GetCapturedStdout();
    // In the log and to the user: which elements, how many.
    for (const char* expected : {"Warn: SVG file", "Warning:Parts of"}) {
        const size_t line = output.find(expected);
        ASSERT_NE(line, std::string::npos) << output;
        const std::string rest = output.substr(line, output.find('\n', line) - line);
        EXPECT_NE(rest.find("3 <use> (clones, not drawn)"), std::string::npos) << rest;
        EXPECT_NE(rest.find("1 <a> with a transform"), std::string::npos) << rest;
        // A clone with a transform is not drawn at all, so it is named once,
        // as a clone.
        EXPECT_EQ(rest.find("<use> with a transform"), std::string::npos) << rest;
    }
    // What NanoSVG does draw still comes in: the base triangle and the one
    // inside the link, untransformed (so the same, and dropped as a repeat).
    EXPECT_EQ(closed.size(), 1u);

    // Text, images and flowed text are not drawn at all, with a transform
    // or without.
    std::vector<CPolyline> c2, o2;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_text_image.svg", c2, o2));
    const std::string leftOut = testing::internal::GetCapturedStdout();
    for (const char* expected : {"2 <text> (left out)", "1 <image> (left out)", "1 <flowRoot> (left out)"})
        EXPECT_NE(leftOut.find(expected), std::string::npos) << leftOut;
    EXPECT_EQ(leftOut.find("untransformed"), std::string::npos) << leftOut;
    EXPECT_EQ(c2.size(), 1u);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(LoadSvgPolylines(kShapes, closed, open));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("not imported"), std::string::npos);

    // NanoSVG applies the transform of an <svg> element to what it holds, so
    // it is drawn transformed and no warning says otherwise; an invalid one
    // is ignored and named, as on a group.
    const std::string rect = R"(<rect x="0" y="0" width="10" height="5"/></svg>)";
    const std::string svgOpen = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="80" )";
    std::vector<CPolyline> c3, o3;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(
        LoadSvgPolylines(tempSvg("root_scaled.svg", svgOpen + R"x(transform="scale(2)">)x" + rect), c3, o3));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("not imported"), std::string::npos);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(
        LoadSvgPolylines(tempSvg("root_invalid.svg", svgOpen + R"x(transform="scale()">)x" + rect), c3, o3));
    const std::string invalidRoot = testing::internal::GetCapturedStdout();
    EXPECT_NE(invalidRoot.find("1 <svg> with an invalid transform (drawn without it)"), std::string::npos)
        << invalidRoot;
    EXPECT_EQ(invalidRoot.find("untransformed"), std::string::npos) << invalidRoot;
}

// A transform with a count of numbers its kind does not take once read
// numbers that were never written, whatever the stack held, so the same
// file came in at another place and size on each read. It is ignored, as
// browsers ignore it, and named. Each invalid transform follows a valid one
// of its kind on the same element (NanoSVG reads a repeated attribute or
// declaration again), which leaves its numbers where the invalid one would
// take its own.
TEST(SvgReaderTest, InvalidTransformsAreIgnoredAndNamed)
{
    struct Case
    {
        const char* valid;
        const char* invalid;
        bool style; // in a style attribute, else in transform attributes
    };
    const Case cases[] = {
        {"rotate(30, 5, 6)", "rotate(90, 36)", false},
        {"scale(3)", "scale", false},
        {"translate(7, 9)", "translate()", false},
        {"matrix(3, 0, 0, 3, 7, 9)", "matrix(2,0,0,2)", false},
        {"skewX(20)", "skewX()", false},
        {"skewY(20)", "skewY", false},
        {"translate(7, 9)", "translate(1, 2, 3)", false},
        // One invalid transform makes the whole list invalid.
        {"scale(3)", "translate(5) scale", false},
        {"translate(7, 9)", "translate()", true},
    };
    const std::string header = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    auto drawing = [&](const Case& c, bool withInvalid) {
        const std::string invalid = !withInvalid ? ""
                                    : c.style    ? fmt::format("; transform: {}", c.invalid)
                                                 : fmt::format(R"( transform="{}")", c.invalid);
        const std::string transform = c.style ? fmt::format(R"(style="transform: {}{}")", c.valid, invalid)
                                              : fmt::format(R"(transform="{}"{})", c.valid, invalid);
        return header + R"(<path d="M0 0 L10 0 L10 10 Z"/>)" +
               fmt::format(R"(<path {} d="M20 20 L30 20 L30 30 Z"/></svg>)", transform);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invalid);
        std::vector<CPolyline> expected, expectedOpen;
        testing::internal::CaptureStdout();
        const bool plain = LoadSvgPolylines(tempSvg("plain.svg", drawing(c, false)), expected, expectedOpen);
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("not imported"), std::string::npos);
        ASSERT_TRUE(plain);
        ASSERT_EQ(expected.size(), 2u);
        const std::string path = tempSvg("invalid.svg", drawing(c, true));
        for (int read = 0; read < 2; ++read) {
            std::vector<CPolyline> closed, open;
            testing::internal::CaptureStdout();
            const bool ok = LoadSvgPolylines(path, closed, open);
            const std::string output = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(ok) << output;
            ASSERT_EQ(closed.size(), 2u);
            for (size_t i = 0; i < closed.size(); ++i)
                expectPoints(closed[i], svgPointsOf(expected[i]), 1e-9);
            for (const char* report : {"Warn: SVG file", "Warning:Parts of"}) {
                const size_t line = output.find(report);
                ASSERT_NE(line, std::string::npos) << output;
                const std::string rest = output.substr(line, output.find('\n', line) - line);
                EXPECT_NE(
                    rest.find("not imported as drawn: 1 <path> with an invalid transform (drawn without it)"),
                    std::string::npos)
                    << rest;
            }
        }
    }
}

TEST(SvgReaderTest, ReportsOfWhatIsNotImportedStayShort)
{
    const std::string header = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    const std::string triangle = R"(<path d="M0 0 L9 0 L0 9 Z"/>)";
    const std::string longName(100000, 'e');
    std::string manyKinds;
    for (int i = 0; i < 2000; ++i) manyKinds += fmt::format(R"svg(<kind{} transform="scale(2)"/>)svg", i);
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"an element name as long as the file", "<" + longName + R"svg( transform="scale(2)"/>)svg",
         "1 <" + longName.substr(0, 80) + "\xE2\x80\xA6> with a transform (drawn untransformed)"},
        // Named in the order of their names.
        {"thousands of kinds", manyKinds,
         "1 <kind100> with a transform (drawn untransformed), 1 <kind1000> with a transform (drawn "
         "untransformed), and 1995 more\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> closed, open;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(LoadSvgPolylines(tempSvg("not_imported.svg", header + triangle + c.text + "</svg>"),
                                     closed, open));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(closed.size(), 1u);
        for (const char* report : {"Warn: SVG file", "Warning:Parts of"}) {
            const size_t line = output.find(report);
            ASSERT_NE(line, std::string::npos) << output.substr(0, 1000);
            const std::string rest = output.substr(line, output.find('\n', line) + 1 - line);
            EXPECT_LT(rest.size(), 1000u) << rest.substr(0, 1000);
            EXPECT_NE(rest.find(c.expected), std::string::npos) << rest.substr(0, 1000);
        }
    }
}

TEST(SvgReaderTest, CompressedDrawingsAreInflatedFirst)
{
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_shapes.svgz", closed, open));
    expectShapesFixture(closed, open);

    std::string packed;
    ASSERT_TRUE(readFile(kSvgDataDir + "/drawing_shapes.svgz", packed));
    std::vector<CPolyline> c2, o2;
    EXPECT_FALSE(LoadSvgPolylines(tempSvg("cut.svgz", packed.substr(0, packed.size() / 2)), c2, o2));
    EXPECT_TRUE(c2.empty() && o2.empty());
}

TEST(SvgReaderTest, ASquareInsideACircleKeepsBoth)
{
    // The square's corners lie on the circle; the 4 x 8 px tab stands apart.
    std::vector<CPolyline> closed, open;
    ASSERT_TRUE(LoadSvgPolylines(kSvgDataDir + "/drawing_square_in_circle.svg", closed, open));
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[0].Size(), 6);
    EXPECT_GT(closed[1].Size(), 20);
    EXPECT_NEAR(closed[2].GetBounds().GetSize().x, 4.0 / 72.0, 1e-6);
}

TEST(SvgReaderTest, FlattenSvgPathOfStraightSegmentsKeepsTheirEnds)
{
    // Lines as NanoSVG stores them: cubic segments with control points at
    // the thirds.
    const float square[] = {0, 0, 24, 0, 48, 0, 72, 0, 72, 24, 72, 48, 72, 72, 48, 72, 24, 72, 0, 72};
    expectPoints(FlattenSvgPath(square, 10, false, 0.01f), {{0, 0, 0}, {72, 0, 0}, {72, 72, 0}, {0, 72, 0}},
                 0);
    expectPoints(FlattenSvgPath(square, 4, true, 0.01f), {{0, 0, 0}, {72, 0, 0}, {0, 0, 0}}, 0);
    expectPoints(FlattenSvgPath(square, 1, false, 0.01f), {{0, 0, 0}}, 0);
    // A count that is not 1 + 3k stops before the incomplete segment.
    expectPoints(FlattenSvgPath(square, 6, false, 0.01f), {{0, 0, 0}, {72, 0, 0}}, 0);
    EXPECT_EQ(FlattenSvgPath(square, 0, true, 0.01f).Size(), 0);
    EXPECT_EQ(FlattenSvgPath(nullptr, 4, true, 0.01f).Size(), 0);
}

TEST(SvgReaderTest, FlattenedQuarterCircleStaysWithinTheTolerance)
{
    const float r = 72.0f, k = 0.5522847498f * r;
    const float p[8] = {r, 0, r, k, k, r, 0, r};
    auto at = [&](double t) {
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return Point(a * p[0] + b * p[2] + c * p[4] + d * p[6], a * p[1] + b * p[3] + c * p[5] + d * p[7], 0);
    };
    CPolyline out;
    out.AddPoint(p[0], p[1], 0);
    FlattenCubicBezier(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0.01f, 0, out);
    ASSERT_GT(out.Size(), 10);
    EXPECT_LT(out.Size(), 200);
    EXPECT_EQ(out.Back(), Point(0, r, 0));

    // Recover each output point's parameter, then test the curve's midpoint
    // of every piece against the piece's chord.
    std::vector<double> params;
    const int samples = 200000;
    int s = 0;
    for (int i = 0; i < out.Size(); ++i) {
        double best = 1e300;
        int bestS = s;
        for (int j = s; j <= samples; ++j) {
            const double d = at(static_cast<double>(j) / samples).DistanceSquaredXY(out[i]);
            if (d < best) {
                best = d;
                bestS = j;
            } else if (d > best * 4 + 1e-6) {
                break;
            }
        }
        s = bestS;
        params.push_back(static_cast<double>(bestS) / samples);
    }
    for (int i = 0; i + 1 < out.Size(); ++i) {
        const Point mid = at((params[i] + params[i + 1]) / 2);
        EXPECT_LT(out[i].DistanceToSegment(out[i + 1], mid), 0.01 + 1e-3) << i;
    }
}

TEST(SvgReaderTest, DistancePointSegmentSquaredCases)
{
    struct Case
    {
        const char* name;
        float x, y, px, py, qx, qy;
        float expected;
    };
    const std::vector<Case> cases = {
        {"above the middle", 5, 3, 0, 0, 10, 0, 9},    {"beyond the end", 13, 4, 0, 0, 10, 0, 25},
        {"before the start", -3, -4, 0, 0, 10, 0, 25}, {"on the segment", 4, 0, 0, 0, 10, 0, 0},
        {"zero-length segment", 3, 4, 0, 0, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(DistancePointSegmentSquared(c.x, c.y, c.px, c.py, c.qx, c.qy), c.expected);
    }
}

TEST(SvgReaderTest, DuplicateRemovalDropsOnlyTrueRepeats)
{
    const CPolyline small = line({{0, 0, 0}, {0.01, 0, 0}, {0.01, 0.01, 0}, {0, 0.01, 0}, {0, 0, 0}});
    const CPolyline big = line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    // The big square again, with its sides split and its corners 0.01 off.
    const CPolyline bigAgain = line({{0.01, 0, 0},
                                     {5, 0, 0},
                                     {10, 0.01, 0},
                                     {10, 5, 0},
                                     {10, 10, 0},
                                     {5, 10, 0},
                                     {0, 10, 0},
                                     {0, 0, 0},
                                     {0.01, 0, 0}});
    const CPolyline far = line({{50, 0, 0}, {60, 0, 0}, {60, 10, 0}, {50, 0, 0}});
    struct Case
    {
        const char* name;
        std::vector<CPolyline> list;
        std::vector<CPolyline> kept;
    };
    const std::vector<Case> cases = {
        {"small inside big, small first", {small, big, far}, {small, big, far}},
        {"small inside big, big first", {big, small, far}, {big, small, far}},
        {"the same outline sampled differently", {big, far, bigAgain}, {big, far}},
        {"three copies", {bigAgain, big, big}, {bigAgain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> list = c.list;
        EXPECT_TRUE(RemoveDuplicateSvgPolylines(list, 0.02));
        ASSERT_EQ(list.size(), c.kept.size());
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(svgPointsOf(list[i]), svgPointsOf(c.kept[i]));
    }
}

TEST(SvgReaderTest, DuplicateRemovalOverManyShapes)
{
    // 10,000 distinct rectangles, 2,500 of them drawn twice.
    std::vector<CPolyline> list;
    for (int i = 0; i < 10000; ++i) {
        const double x = (i % 100) * 0.5, y = (i / 100) * 0.5;
        list.push_back(line({{x, y, 0}, {x + 0.3, y, 0}, {x + 0.3, y + 0.2, 0}, {x, y + 0.2, 0}, {x, y, 0}}));
    }
    for (int i = 0; i < 10000; i += 4) list.push_back(list[static_cast<size_t>(i)]);
    EXPECT_TRUE(RemoveDuplicateSvgPolylines(list, 0.02));
    EXPECT_EQ(list.size(), 10000u);
}

} // namespace

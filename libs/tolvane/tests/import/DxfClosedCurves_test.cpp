/*
 * Checks how loose DXF entities are joined into closed outlines, first on parsed layers in memory
 * and then through a drawing file on disk. Entities are built as group lists, and dxftest::File
 * turns them into the text that DxfReader parses or that WriteDrawing saves for
 * ReadDxfClosedCurves. Between those two stages the chaining tolerance is checked by itself for
 * several drawing units, because the file tests choose their gaps around it.
 */
#include "tolvane/import/DxfClosedCurves.h"

#include "core/test_temp.h"
#include "import/dxf_fixtures.h"

#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dxftest::Group;

struct Chained
{
    std::vector<CPolyline> closed;
    std::vector<CPolyline> open;
};

Chained Chain(const std::vector<Group>& entities, double tolerance)
{
    DxfReader reader(true);
    // ASSERT_TRUE needs a function returning void, so a failed parse is only recorded here and
    // chaining still runs on whatever layers the reader holds.
    EXPECT_TRUE(reader.ReadText(dxftest::File(entities)));
    Chained out;
    ChainDxfLayers(reader.Layers(), tolerance, out.closed, out.open);
    return out;
}

std::vector<Group> Square(double x0, double y0, double side, const std::vector<std::string>& layers = {"0"})
{
    return dxftest::Rectangle(x0, y0, x0 + side, y0 + side, layers);
}

// A square on four layers whose last side stops `gap` short of the first
// corner.
std::vector<Group> SquareWithGap(double gap)
{
    using dxftest::Line;
    // Only the end of side d misses its corner: it stops at (0, gap) while side a starts at (0,
    // 0), so the distance to bridge is exactly the gap.
    return dxftest::Join({Line("a", 0, 0, 10, 0), Line("b", 10, 0, 10, 10), Line("c", 10, 10, 0, 10),
                          Line("d", 0, 10, 0, gap)});
}

TEST(ChainDxfLayersTest, ChainsPiecesIntoClosedOutlines)
{
    constexpr double tol = 0.001;
    using dxftest::Line;
    struct Case
    {
        const char* name;
        std::vector<Group> entities;
        size_t closed;
        size_t open;
        int points; // of the first closed curve; 0: not checked
    };
    // With tol at 0.001 the gaps are 0.0015, 0.007 and 0.01, which puts the limit of the last pass
    // between 7 and 10 tolerances. The gap cases leave the point count unchecked. The two
    // duplicate cases together show that repeats are dropped within a layer but not across layers.
    const Case cases[] = {
        {"four lines on one layer", Square(0, 0, 10), 1, 0, 4},
        {"sides drawn in mixed directions",
         dxftest::Join({Line("0", 0, 0, 10, 0), Line("0", 10, 10, 10, 0), Line("0", 0, 10, 10, 10),
                        Line("0", 0, 10, 0, 0)}),
         1, 0, 4},
        {"one side per layer", Square(0, 0, 10, {"a", "b", "c", "d"}), 1, 0, 4},
        {"a gap of 1.5 tol across layers closes on the second pass", SquareWithGap(1.5 * tol), 1, 0, 0},
        {"a gap of 7 tol across layers closes on the last pass", SquareWithGap(7 * tol), 1, 0, 0},
        {"a gap of 10 tol stays open", SquareWithGap(10 * tol), 0, 1, 0},
        {"the same outline twice on one layer is kept once",
         dxftest::Join({Square(0, 0, 10), Square(0, 0, 10)}), 1, 0, 4},
        {"the same outline on two layers is kept twice",
         dxftest::Join({Square(0, 0, 10, {"a"}), Square(0, 0, 10, {"b"})}), 2, 0, 4},
        {"nested outlines", dxftest::Join({Square(0, 0, 10), dxftest::Circle("0", 5, 5, 2)}), 2, 0, 0},
        {"a lone line stays open", Line("0", 0, 0, 5, 5), 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chained out = Chain(c.entities, tol);
        EXPECT_EQ(out.closed.size(), c.closed);
        EXPECT_EQ(out.open.size(), c.open);
        for (const CPolyline& curve : out.closed) {
            ASSERT_GE(curve.Size(), 3);
            // A closed curve stores its first corner once and closes implicitly, which is why a
            // square counts 4 points and not 5.
            EXPECT_TRUE(curve.Front().Differs(curve.Back())) << "closing point repeated";
        }
        // The size checks above do not stop the test, so the list may still be empty here and must
        // not be indexed.
        if (c.points > 0 && !out.closed.empty()) {
            EXPECT_EQ(out.closed[0].Size(), c.points);
        }
    }
}

TEST(ChainDxfLayersTest, AppendsToTheClosedListAndReplacesTheOpenList)
{
    DxfReader reader(true);
    ASSERT_TRUE(reader.ReadText(dxftest::File(Square(0, 0, 10))));
    // Unequal starting counts tell the two behaviours apart: one square brings closed from 1 to 2,
    // while the 3 placeholders in open must vanish.
    std::vector<CPolyline> closed(1, CPolyline());
    std::vector<CPolyline> open(3, CPolyline());
    ChainDxfLayers(reader.Layers(), 0.001, closed, open);
    EXPECT_EQ(closed.size(), 2u);
    EXPECT_TRUE(open.empty());
}

// The chaining gap is 0.0254 mm in the drawing's own unit, so a gap means
// the same on the part whatever unit the drawing was made in.
TEST(DxfChainToleranceTest, IsTheSameLengthOnThePartInEveryUnit)
{
    struct Case
    {
        const char* name;
        DxfDrawingUnits units;
        double tolerance;
    };
    // With known units the tolerance is 0.0254 / mmPerUnit, for example 0.0254 / 1000 = 0.0000254
    // for metres. Unknown units carry a scale of 1.0 yet expect the inch value, 0.001.
    const Case cases[] = {
        {"unknown units", {false, false, 1.0}, 0.001}, {"inch", {true, false, 25.4}, 0.001},
        {"millimetre", {true, true, 1.0}, 0.0254},     {"metre", {true, true, 1000.0}, 0.0000254},
        {"mil", {true, false, 0.0254}, 1.0},           {"micron", {true, true, 0.001}, 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The margin is relative because the expected values run from 0.0000254 to 25.4.
        EXPECT_NEAR(DxfChainTolerance(c.units), c.tolerance, c.tolerance * 1e-9);
    }
}

std::string WriteDrawing(const std::string& name, const std::string& text)
{
    const std::string path = tl::test::TempPath(name).string();
    EXPECT_TRUE(writeFile(toWide(path), text));
    return path;
}

TEST(ReadDxfClosedCurvesTest, ReportsUnitsAndChainsAtTheirTolerance)
{
    struct Case
    {
        const char* name;
        std::vector<Group> header;
        double gap; // in drawing units, between the last side and the first corner
        bool known;
        bool metric;
        double mmPerUnit;
        size_t closed;
    };
    const std::vector<Group> metres = {{9, "$INSUNITS"}, {70, "6"}};
    const std::vector<Group> mils = {{9, "$INSUNITS"}, {70, "9"}};
    // The gaps show which tolerance was used: 0.02 closes at the millimetre value 0.0254 but is 20
    // times the inch value 0.001, while 0.017 stays open in inches and would close at 0.0254.
    const Case cases[] = {
        {"no header: a thousandth closes", {}, 0.0009, false, false, 1.0, 1},
        {"$MEASUREMENT 1: 0.02 closes", {{9, "$MEASUREMENT"}, {70, "1"}}, 0.02, true, true, 1.0, 1},
        {"$MEASUREMENT 0: 0.017 stays open", {{9, "$MEASUREMENT"}, {70, "0"}}, 0.017, true, false, 25.4, 0},
        {"metres: half a millimetre stays open", metres, 0.0005, true, true, 1000.0, 0},
        {"mils: half a mil closes", mils, 0.5, true, false, 0.0254, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteDrawing("units.dxf", dxftest::File(SquareWithGap(c.gap), c.header));
        std::vector<CPolyline> closed;
        std::vector<CPolyline> open;
        DxfDrawingUnits units;
        ASSERT_TRUE(ReadDxfClosedCurves(toWide(path), closed, open, units));
        EXPECT_EQ(units.known, c.known);
        EXPECT_EQ(units.metric, c.metric);
        EXPECT_DOUBLE_EQ(units.mmPerUnit, c.mmPerUnit);
        EXPECT_EQ(closed.size(), c.closed);
        // Each drawing holds a single outline, so it lands in exactly one list; closed is 0 or 1,
        // and the unsigned subtraction cannot wrap.
        EXPECT_EQ(open.size(), 1 - c.closed);
    }
}

TEST(ReadDxfClosedCurvesTest, AnUnreadableFileChangesNothing)
{
    const std::string good = dxftest::File(Square(0, 0, 10));
    struct Case
    {
        const char* name;
        std::string path;
    };
    // The drawings are written while this table is built, before the loop reads them. The explicit
    // length of 22 keeps the zero byte that ends the binary signature, where a plain C string
    // would stop short of it.
    const Case cases[] = {
        {"missing", tl::test::TempPath("none.dxf").string()},
        {"truncated inside its section", WriteDrawing("cut.dxf", good.substr(0, good.size() / 2))},
        {"binary", WriteDrawing("binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "junk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CPolyline> closed(1, CPolyline());
        std::vector<CPolyline> open(2, CPolyline());
        DxfDrawingUnits units;
        // A scale that differs from the default would expose a reader that resets the units before
        // failing.
        units.mmPerUnit = 7.0;
        EXPECT_FALSE(ReadDxfClosedCurves(toWide(c.path), closed, open, units));
        EXPECT_EQ(closed.size(), 1u);
        EXPECT_EQ(open.size(), 2u);
        EXPECT_EQ(units.mmPerUnit, 7.0);
    }

    // A readable drawing without a closed outline is no failure.
    std::vector<CPolyline> closed;
    std::vector<CPolyline> open;
    DxfDrawingUnits units;
    EXPECT_TRUE(
        ReadDxfClosedCurves(toWide(WriteDrawing("open.dxf", dxftest::File(dxftest::Line("0", 0, 0, 1, 1)))),
                            closed, open, units));
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(open.size(), 1u);
}

} // namespace

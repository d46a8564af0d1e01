/*
 * Exercises the relief model in memory: heights built from a picture, moves and scaling, normals
 * and interpolation, JSON forms, the feed into a drop target, and undo. Reliefs come mostly from
 * two fixtures, Relief for a picture and ReliefOf for a height function. Grid row 0 is the bottom
 * while image row 0 is the top, so expectations about pictures are flipped vertically. Refused and
 * cancelled operations are checked for what they leave behind, because some of them change part of
 * the model before they report failure.
 */
#include "relief/relief_fixtures.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "relief/ReliefReplaceRelief.h"
#include "tl/core/Exception.h"
#include "tl/core/json_archive.h"
#include "tl/geometry/Transform.h"
#include "tolvane/job/Undo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using relief_test::Picture;
using relief_test::Relief;
using relief_test::ReliefOf;

struct BuildCase
{
    const char* name;
    wxImage image;
    bool invert;
    // Expected heights, grid row 0 first.
    std::vector<float> heights;
};

TEST(ReliefModel, BuildFromImageSpreadsTheGreysOverTheHeightWithRowZeroAtTheBottom)
{
    // The channels differ but the pixels do not, so the lightest and darkest grey coincide. There
    // is no range to spread over the height, and zeros are expected with or without inversion.
    wxImage uniform(4, 3, false);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) uniform.SetRGB(c, r, 200, 100, 0);
    // Top-left white, the rest black.
    const wxImage corner = Picture(2, 2, [](int c, int r) { return c == 0 && r == 0 ? 255 : 0; });
    // Greys 0, 51 and 102: the darkest goes to 0 and the lightest to the full height of 10, so the
    // middle one lands at 10 * 51 / 102 = 5.
    const wxImage ramp = Picture(3, 1, [](int c, int) { return c * 51; });
    const std::vector<BuildCase> cases = {
        {"one grey gives zeros", uniform, false, std::vector<float>(12, 0.0f)},
        {"one grey inverted gives zeros", uniform, true, std::vector<float>(12, 0.0f)},
        {"top-left pixel lands in the top row", corner, false, {0, 0, 10, 0}},
        {"inverted: dark is high", corner, true, {10, 10, 0, 10}},
        {"greys in between scale linearly", ramp, false, {0, 5, 10}},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto relief = Relief(c.image, 0.5, 10.0, c.invert);
        // ASSERT, because the loop below indexes the expected heights by cell number.
        ASSERT_EQ(relief->GetGridWidth() * relief->GetGridHeight(), static_cast<int>(c.heights.size()));
        // Collected row by row from the bottom. In the 2 x 2 picture the top-left pixel is cell
        // (0, 1), which comes at index 2.
        std::vector<float> got;
        for (int j = 0; j < relief->GetGridHeight(); ++j)
            for (int i = 0; i < relief->GetGridWidth(); ++i)
                got.push_back(relief->GetGrid()->GetData(i, j).z);
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.heights[k], 1e-5) << "cell " << k;
        EXPECT_DOUBLE_EQ(relief->GetDx(), 0.5);
        EXPECT_DOUBLE_EQ(relief->GetDy(), 0.5);
    }
}

TEST(ReliefModel, CancelledBuildRestoresThePictureAndLeavesFlatHeights)
{
    auto relief = Relief(Picture(3, 3, [](int c, int r) { return c * 40 + r; }));
    const auto progress = tl::make_progress();
    progress->kill();
    EXPECT_FALSE(
        relief->BuildFromImage(Picture(5, 2, [](int c, int) { return c * 60; }), 2.0, 4.0, false, progress));
    EXPECT_EQ(relief->GetImage().GetWidth(), 3) << "the previous picture is back";
    // The grid already has the new 5 x 2 size although the picture is the old 3 x 3 one. After a
    // cancelled build the two do not belong together, and the heights hold no shape.
    EXPECT_EQ(relief->GetGridWidth(), 5);
    EXPECT_EQ(relief->GetGridHeight(), 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(relief->GetGrid()->GetData(i, j).z, 0.0f);
}

TEST(ReliefModel, MovesButNeverTurns)
{
    auto relief = Relief(Picture(3, 2, [](int c, int) { return c * 100; }));
    CTransform shift;
    shift.SetOrigin(Point(5, 0, 0));
    relief->Transform(shift, true);
    EXPECT_DOUBLE_EQ(relief->GetStartPoint().x, 5.0);
    // False applies the inverse of the transform, so the two calls take the start from 5 to 0 and
    // on to -5.
    relief->Transform(shift, false);
    relief->Transform(shift, false);
    EXPECT_DOUBLE_EQ(relief->GetStartPoint().x, -5.0);
    // The inverse shift is applied to the returned box only: -5 - 5 = -10, while the relief stays
    // at -5.
    EXPECT_DOUBLE_EQ(relief->GetBounds(shift, false).GetMin().x, -10.0);

    CTransform turn;
    turn.SetRotation(Point(0, 0, 1), 90.0);
    // A grid of heights along x and y cannot hold a turned surface, so a rotation throws, even
    // where only the bounds are asked for.
    EXPECT_THROW(relief->Transform(turn, true), tl::Exception);
    EXPECT_THROW(relief->GetBounds(turn, false), tl::Exception);
    EXPECT_THROW(relief->RotateX(Point(), 10), tl::Exception);
    EXPECT_THROW(relief->RotateY(Point(), 10), tl::Exception);
    EXPECT_THROW(relief->RotateZ(Point(), 10), tl::Exception);
    // Columns run from 0 to 2, so 3 is the first index past the end.
    EXPECT_THROW(relief->GetGridPoint(3, 0), tl::Exception);
    // None of the refused calls may have moved the relief on the way to its exception.
    EXPECT_DOUBLE_EQ(relief->GetStartPoint().x, -5.0);
}

TEST(ReliefModel, ScaleKeepsTheCentreAndTheGridKeepsItsSize)
{
    auto relief = ReliefOf(
        4, 3, [](int i, int j) { return i + 2.0 * j; }, 0.5);
    relief->Translate(Point(1, 2, 3));
    const tl::Bounds before = relief->GetBounds(false);
    ASSERT_TRUE(relief->Scale(2, 2, 2));
    const tl::Bounds after = relief->GetBounds(false);
    // The cells double in width, so the start point has to shift for the middle of the box to stay
    // where it was.
    const Point c0 = (before.GetMin() + before.GetMax()) / 2.0, c1 = (after.GetMin() + after.GetMax()) / 2.0;
    EXPECT_NEAR(c0.x, c1.x, 1e-9);
    EXPECT_NEAR(c0.y, c1.y, 1e-9);
    EXPECT_NEAR(c0.z, c1.z, 1e-9);
    EXPECT_DOUBLE_EQ(relief->GetDx(), 1.0);
    EXPECT_NEAR(after.GetSize().z, 2 * before.GetSize().z, 1e-9);

    // A replacement must have the same number of columns and rows: 5 x 3 is refused for a 4 x 3
    // relief, as is a null grid, and the old grid stays in use.
    EXPECT_FALSE(relief->ReplaceGrid(std::make_shared<ReliefGrid>(5, 3, ReliefPoint{})));
    EXPECT_EQ(relief->GetGridWidth(), 4);
    EXPECT_FALSE(relief->ReplaceGrid(nullptr));
}

TEST(ReliefModel, NormalsHeightsAndDisplayForm)
{
    // z = 2x over cells 0.5 wide: slope 4, so the normal leans against x.
    auto relief = ReliefOf(
        3, 2, [](int i, int) { return 2.0 * i * 0.5; }, 0.5);
    Point n = relief->GetCellNormal(1, 0);
    n.Normalize();
    // The surface rises 2 for each unit of x, which gives the normal (-2, 0, 1) with a length of
    // the square root of 5.
    EXPECT_NEAR(n.x, -2.0 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(n.y, 0.0, 1e-9);
    double h = 0;
    // x = 0.75 lies halfway between column 1 at 0.5, height 1, and column 2 at 1.0, height 2. The
    // rows are equal, so y has no influence.
    ASSERT_TRUE(relief->GetInterpolatedHeight(0.75, 0.25, h));
    EXPECT_NEAR(h, 1.5, 1e-6);
    // A position outside the grid is refused and not clamped to the nearest edge.
    EXPECT_FALSE(relief->GetInterpolatedHeight(-0.1, 0.0, h));

    json_value display = relief->GetDisplayJson(2.0);
    std::string type;
    ASSERT_TRUE(display["type"].get_string(type));
    EXPECT_EQ(type, "relief");
    EXPECT_EQ(display["points"].size(), 6);
    ASSERT_EQ(display["normals"].size(), 3);
    Point last;
    ASSERT_TRUE(display["normals"].item(2).get_point(last));
    EXPECT_EQ(last.z, 1.0);
    Point p;
    // Item 5 is the last point, column 2 of row 1. Its x is 2 * 0.5 and its height 2, both then
    // multiplied by the scale of 2.0.
    ASSERT_TRUE(display["points"].item(5).get_point(p));
    EXPECT_DOUBLE_EQ(p.x, 2.0) << "scaled";
    EXPECT_DOUBLE_EQ(p.z, 4.0);
}

/// Counts what a relief feeds into a drop target.
struct CountingTarget : cam::DropTargetBuilder
{
    void AddTriangle(const Point&, const Point&, const Point&, bool) override { ++triangles; }
    void AddFacet(const Point&, const Point&, const Point&, bool) override {}
    // Counts and reports success at once: after the increment the value is at least 1.
    bool AddPoint(const Point&, const Point&, bool, bool) override { return ++points > 0; }
    bool AddLine(const Point&, const Point&, const Point&, bool, bool) override { return true; }
    bool Finalize(std::shared_ptr<tl::progress>) override { return true; }
    int triangles = 0;
    int points = 0;
};

TEST(ReliefModel, LargeGridsEnterTheDropTargetAsPoints)
{
    struct Case
    {
        const char* name;
        int w, h, triangles, points;
    };
    // 300 * 299 = 89700 points still enter as triangles, two per cell, and 300 * 300 = 90000 enter
    // as points, so these cases pin the switch between the two numbers.
    for (const Case& c : {Case{"299 rows: triangles", 300, 299, 2 * 299 * 298, 0},
                          Case{"300 x 300: points", 300, 300, 0, 90000}}) {
        SCOPED_TRACE(c.name);
        auto relief = ReliefOf(c.w, c.h, [](int i, int j) { return (i * j) % 7; });
        std::shared_ptr<CountingTarget> target;
        // The callback keeps a reference to the target it hands over, so that the counts can be
        // read after the call.
        const auto built = relief->CreateClGeometry(
            [&](const cam::DropTargetSpec&) { return target = std::make_shared<CountingTarget>(); }, 3.0, 0.0,
            0.01, tl::make_progress());
        ASSERT_TRUE(built);
        EXPECT_EQ(target->triangles, c.triangles);
        EXPECT_EQ(target->points, c.points);
    }
}

TEST(ReliefModel, JsonFormRoundTripsAndStoresTheImageBytes)
{
    wxImage two(2, 1, false);
    two.SetRGB(0, 0, 1, 2, 3);
    two.SetRGB(1, 0, 4, 5, 6);
    auto relief = Relief(two, 0.25, 3.0);
    relief->Translate(Point(1.5, -2, 0.125));
    json_value node;
    ASSERT_TRUE(SerializeRelief(node, 0, *relief));
    std::string data;
    ASSERT_TRUE(node["image"]["data"].get_string(data));
    // The pixel bytes 1 to 6 in red, green, blue order as Base64: 1, 2, 3 become AQID and 4, 5, 6
    // become BAUG.
    EXPECT_EQ(data, "AQIDBAUG");

    tlReliefModel read;
    // The same function works both ways: 0 filled the node from the relief, 1 fills the relief
    // from the node.
    ASSERT_TRUE(SerializeRelief(node, 1, read));
    EXPECT_EQ(read.GetGridWidth(), 2);
    EXPECT_EQ(read.GetGridHeight(), 1);
    EXPECT_EQ(read.GetGrid()->GetData(1, 0).z, relief->GetGrid()->GetData(1, 0).z);
    EXPECT_EQ(read.GetStartPoint().y, -2.0);
    EXPECT_EQ(read.GetDx(), 0.25);
    EXPECT_EQ(read.GetImage().GetBlue(1, 0), 6);
}

struct JsonCase
{
    const char* name;
    const char* text;
    bool ok;
    int w, h;       // grid size afterwards
    int imageWidth; // image width afterwards
};

TEST(ReliefModel, JsonReadingChecksSizesAgainstTheDataBeforeAllocating)
{
    // A new model starts with a 100 x 100 grid and an image 100 wide, so 100 in a row means that
    // this part was refused and left alone. The parts are judged separately: with a bad image the
    // grid is still taken, and the result is false all the same. Surplus heights are accepted,
    // missing ones are not.
    const std::vector<JsonCase> cases = {
        {"five numbers for 2 x 2", R"({"image":{"w":1,"h":1,"data":"AQID"},"relief":{"w":2,"h":2,
          "data":[1,2,3,4,5]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         true, 2, 2, 1},
        {"image data too short", R"({"image":{"w":2,"h":2,"data":"AQID"},"relief":{"w":1,"h":1,
          "data":[7]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         false, 1, 1, 100},
        {"huge image claimed", R"({"image":{"w":2000000000,"h":2000000000,"data":"AQID"},
          "relief":{"w":1,"h":1,"data":[7]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         false, 1, 1, 100},
        {"huge grid claimed", R"({"image":{"w":0,"h":0,"data":""},"relief":{"w":2000000000,
          "h":2000000000,"data":[1,2]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         false, 100, 100, 0},
        {"fewer heights than cells", R"({"image":{"w":0,"h":0,"data":""},"relief":{"w":3,"h":1,
          "data":[1,2]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         false, 100, 100, 0},
        {"negative and empty sizes", R"({"image":{"w":-1,"h":1,"data":""},"relief":{"w":0,"h":4,
          "data":[]},"startPoint":{"x":0,"y":0,"z":0},"dx":1,"dy":1})",
         false, 100, 100, 100},
        {"cell size zero", R"({"image":{"w":0,"h":0,"data":""},"relief":{"w":1,"h":1,"data":[1]},
          "startPoint":{"x":0,"y":0,"z":0},"dx":0,"dy":1})",
         false, 1, 1, 0},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        json_value node;
        ASSERT_TRUE(node.parse(c.text));
        tlReliefModel relief;
        EXPECT_EQ(SerializeRelief(node, 1, relief), c.ok);
        EXPECT_EQ(relief.GetGridWidth(), c.w);
        EXPECT_EQ(relief.GetGridHeight(), c.h);
        // An image of 0 x 0 is legal and leaves an image that is not Ok, which counts as width 0
        // here without asking it for its size.
        EXPECT_EQ(relief.GetImage().IsOk() ? relief.GetImage().GetWidth() : 0, c.imageWidth);
    }

    json_value bad;
    ASSERT_TRUE(bad.parse(R"({"relief":{"w":1,"h":1,"data":[{"z":2}]}})"));
    tlReliefModel relief;
    // A height of the wrong type throws, unlike the wrong sizes above, which return false. Callers
    // have to handle both.
    EXPECT_THROW(SerializeRelief(bad, 1, relief), json_archive_error);
}

TEST(ReliefModel, SnapshotUndoPutsTheGridBackWhileTheReliefLives)
{
    auto relief = ReliefOf(3, 3, [](int i, int j) { return i + j; });
    const auto undo = relief->Snapshot();
    EXPECT_EQ(undo->GetName(), L"Replace Relief");
    auto smoothed = relief->CopyGrid();
    // The copy is separate from the relief's own grid, so the snapshot and the relief keep the old
    // height 1 + 1 = 2 until ReplaceGrid puts the copy in.
    smoothed->GetData(1, 1).z = 100.0f;
    ASSERT_TRUE(relief->ReplaceGrid(smoothed));
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(relief->GetGrid()->GetData(1, 1).z, 2.0f);

    // Rebuilt at another size: the record refuses.
    const auto second = relief->Snapshot();
    ASSERT_TRUE(relief->BuildFromImage(Picture(4, 4, [](int, int) { return 9; }), 1.0, 1.0, false,
                                       tl::make_progress()));
    EXPECT_FALSE(second->Undo());

    // The relief is gone (a new part, a failed load): nothing is touched.
    const auto orphan = relief->Snapshot();
    // This drops the last owner. The record must not keep the relief alive, and it has to notice
    // that the relief is gone before it writes heights.
    relief.reset();
    EXPECT_FALSE(orphan->Undo());
    // Inside a group, as the smoothing command stores it.
    auto another = ReliefOf(2, 2, [](int, int) { return 1.0; });
    // The snapshot is taken while the group is made, before SetHeight changes the cell, so undoing
    // the group brings back 1.0.
    const auto group = tlUndoVec::Create(L"Smooth Relief", {another->Snapshot()});
    another->SetHeight(0, 0, 5.0);
    EXPECT_TRUE(group->Undo());
    EXPECT_EQ(another->GetHeight(0, 0), 1.0);
}

} // namespace

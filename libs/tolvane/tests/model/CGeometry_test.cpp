/*
 * Checks what the CGeometry base class adds around the edits of a derived geometry: change
 * broadcasts, the change count, the stored extents and the id. FakeGeometry replaces the real
 * edits with ones that note their arguments and give a chosen result or throw. That lets the tests
 * compare what a notifying wrapper passed on with what CountingWatcher heard.
 */
#include "tolvane/model/CGeometry.h"

#include "tl/core/Exception.h"
#include "tolvane/job/EventWatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A geometry whose edits only record their arguments and answer `result`.
class FakeGeometry : public CGeometry
{
public:
    bool Is2D() const override { return false; }
    void Transform(const CTransform&, bool) override {}
    std::shared_ptr<CGeometry> Clone() const override { return std::make_shared<FakeGeometry>(); }
    bool IsPoly() const override { return false; }
    tl::Bounds GetBounds(bool) const override { return {}; }
    tl::Bounds GetBounds(const CTransform&, bool) const override { return {}; }
    std::shared_ptr<cam::DropTargetBuilder> CreateClGeometry(const cam::DropTargetFactory&, double, double,
                                                             double, std::shared_ptr<tl::progress>) override
    {
        return nullptr;
    }
    std::shared_ptr<CAMGeometry> CreateCAMGeometry() override { return nullptr; }
    bool IsEmpty() const override { return true; }
    json_value GetDisplayJson(double) override { return {}; }
    // Gives a fixed box and counts its calls, so a test can see whether an extents update asked
    // for the corners again.
    bool CalcMinMax(Point& min, Point& max) override
    {
        ++minMaxCalls;
        min = Point(-1, -2, -3);
        max = Point(1, 2, 3);
        return true;
    }
    bool Translate(const Point& offset) override { return Record("translate", offset, 0); }
    bool RotateX(const Point& centre, double degrees) override { return Record("rx", centre, degrees); }
    bool RotateY(const Point& centre, double degrees) override { return Record("ry", centre, degrees); }
    bool RotateZ(const Point& centre, double degrees) override { return Record("rz", centre, degrees); }
    // The three factors travel in a Point so that all the edits can share one recorder.
    bool Scale(double sx, double sy, double sz) override { return Record("scale", Point(sx, sy, sz), 0); }

    bool result = true;
    bool throwInEdit = false;
    std::string lastEdit;
    Point lastPoint;
    double lastDegrees = 0;
    int minMaxCalls = 0;

private:
    // Throws before storing anything, so a refused edit leaves the last recorded one in place.
    bool Record(const char* edit, const Point& p, double degrees)
    {
        if (throwInEdit) throw tl::Exception("refused");
        lastEdit = edit;
        lastPoint = p;
        lastDegrees = degrees;
        return result;
    }
};

class CountingWatcher : public CEventWatcher
{
public:
    void OnGeometryChanged() override { ++events; }
    int events = 0;
};

} // namespace

TEST(CGeometryTest, NotifyWrappersPostOnlyWhenTheEditSucceeds)
{
    struct Case
    {
        std::string name;
        std::function<bool(CGeometry&)> call;
        std::string edit;
        Point point;
        double degrees;
    };
    const Point c(1, 2, 3);
    // Each row pairs a wrapper with the edit it must reach and the arguments that must arrive
    // unchanged, including the sign of an angle such as -90.
    const std::vector<Case> cases = {
        {"translate", [&](CGeometry& g) { return g.TranslateAndNotify(c); }, "translate", c, 0},
        {"rotate x", [&](CGeometry& g) { return g.RotateXAndNotify(c, 90); }, "rx", c, 90},
        {"rotate y", [&](CGeometry& g) { return g.RotateYAndNotify(c, -90); }, "ry", c, -90},
        {"rotate z", [&](CGeometry& g) { return g.RotateZAndNotify(c, 180); }, "rz", c, 180},
        {"scale", [](CGeometry& g) { return g.ScaleAndNotify(2, 3, 4); }, "scale", Point(2, 3, 4), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // With false, the edit is still called and its arguments recorded, but the wrapper must
        // return false and post nothing.
        for (bool result : {true, false}) {
            FakeGeometry g;
            g.result = result;
            CountingWatcher watcher;
            EXPECT_EQ(k.call(g), result);
            EXPECT_EQ(watcher.events, result ? 1 : 0);
            EXPECT_EQ(g.lastEdit, k.edit);
            EXPECT_EQ(g.lastPoint, k.point);
            EXPECT_EQ(g.lastDegrees, k.degrees);
        }
    }
}

// The exception must pass through the wrapper to the caller, and no broadcast may go out on the
// way.
TEST(CGeometryTest, AnEditThatThrowsPostsNothing)
{
    FakeGeometry g;
    g.throwInEdit = true;
    CountingWatcher watcher;
    EXPECT_THROW(g.TranslateAndNotify(Point(1, 0, 0)), tl::Exception);
    EXPECT_THROW(g.RotateZAndNotify(Point(), 90), tl::Exception);
    EXPECT_EQ(watcher.events, 0);
}

TEST(CGeometryTest, ChangeCountCopiesTellWhetherTheGeometryChanged)
{
    FakeGeometry g;
    // A copy taken now does not follow the geometry, so comparing it with a later copy shows
    // whether anything changed in between.
    const ChangeCount before = g.GetChangeCount();
    EXPECT_EQ(before.GetCount(), 0);
    g.MarkChanged();
    g.MarkChanged();
    const ChangeCount after = g.GetChangeCount();
    EXPECT_EQ(after.GetCount(), 2);
    EXPECT_FALSE(before == after);
    EXPECT_TRUE(after == g.GetChangeCount());

    // Even when the corners stay the same, an extents update is a change.
    g.UpdateExtents();
    // The two marks gave 2 and the update adds one more. The call count shows that the update
    // asked for the corners once.
    EXPECT_EQ(g.GetChangeCount().GetCount(), 3);
    EXPECT_EQ(g.minMaxCalls, 1);

    Point min, max;
    EXPECT_TRUE(g.GetMinMax(min, max));
    EXPECT_EQ(min, Point(-1, -2, -3));
    EXPECT_EQ(max, Point(1, 2, 3));
}

TEST(CGeometryTest, EveryGeometryHasItsOwnIdAndSerial)
{
    FakeGeometry a;
    FakeGeometry b;
    // Searching backwards from position 0 can match just at the start, so a result of 0 means the
    // id begins with this prefix.
    EXPECT_EQ(a.GetId().rfind("GEOM-", 0), 0u);
    EXPECT_NE(a.GetId(), b.GetId());
    // Neither geometry has been changed, yet their counts must differ; otherwise a copy taken from
    // one could pass for the state of the other.
    EXPECT_FALSE(a.GetChangeCount() == b.GetChangeCount());
}

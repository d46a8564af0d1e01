#include "view/GLEngine.h"
#include "view/Pickable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A pickable that tests its polylines and records what it was asked.
class TestPicker : public Pickable
{
public:
    std::vector<CPolylinef> lines;
    double tolerance = 1.0;
    int clicks = 0;
    int hovers = 0;
    std::vector<bool> results;

    bool OnClick() override
    {
        ++clicks;
        return TestAll();
    }
    bool OnHover() override
    {
        ++hovers;
        return TestAll();
    }

private:
    bool TestAll()
    {
        bool any = false;
        for (const CPolylinef& l : lines) {
            results.push_back(PolylineHit(l, tolerance));
            any = any || results.back();
        }
        return any;
    }
};

// The engine's camera set up without GL: 800 x 600 pixels seen from above
// with zoom 3, so window x = 400 + 100 world x and window y (from the
// bottom) = 300 + 100 world y.
class PickableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.GetCamera().Resize(800, 600);
        engine.GetCamera().Setup();
    }

    // A vertical segment at window column `column`, rows 0 to 600.
    static CPolylinef ColumnAt(double column)
    {
        const float x = static_cast<float>((column - 400) / 100);
        return CPolylinef(Pointf(x, -3, 0), Pointf(x, 3, 0));
    }

    CGLEngine engine;
};

TEST_F(PickableTest, FirstHitEndsTheDispatch)
{
    TestPicker first, second;
    first.lines = {ColumnAt(100)};
    second.lines = {ColumnAt(100)};
    EXPECT_TRUE(Pickable::DispatchClick(&engine, 100, 50));
    EXPECT_EQ(first.clicks, 1);
    EXPECT_EQ(second.clicks, 0) << "a later object is not asked once one hit";

    first.lines = {ColumnAt(700)};
    EXPECT_TRUE(Pickable::DispatchHover(&engine, 100, 50));
    EXPECT_EQ(first.hovers, 1);
    EXPECT_EQ(second.hovers, 1);
}

TEST_F(PickableTest, PickRadiusIsTenPixelsTimesTheScaleAndStrict)
{
    struct Case
    {
        std::string name;
        double column;
        double tolerance;
        bool hit;
    };
    const std::vector<Case> cases = {
        {"on the line", 100, 1.0, true},
        {"9.5 pixels away", 109.5, 1.0, true},
        {"10.5 pixels away", 110.5, 1.0, false},
        {"14.5 pixels at scale 1.5", 114.5, 1.5, true},
        {"15.5 pixels at scale 1.5", 115.5, 1.5, false},
        {"19.5 pixels at scale 2", 80.5, 2.0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestPicker p;
        p.lines = {ColumnAt(k.column)};
        p.tolerance = k.tolerance;
        EXPECT_EQ(Pickable::DispatchClick(&engine, 100, 50), k.hit);
    }
}

TEST_F(PickableTest, WindowYIsCountedFromTheBottom)
{
    // Mouse (100, 50) with a 600-pixel viewport is the GL window point
    // (100, 550): a short horizontal segment there hits, one at row 50 of
    // the GL window does not.
    TestPicker p;
    p.lines = {CPolylinef(Pointf(-3.2f, 2.5f, 0), Pointf(-2.8f, 2.5f, 0))};
    EXPECT_TRUE(Pickable::DispatchClick(&engine, 100, 50));
    p.lines = {CPolylinef(Pointf(-3.2f, -2.5f, 0), Pointf(-2.8f, -2.5f, 0))};
    EXPECT_FALSE(Pickable::DispatchClick(&engine, 100, 50));
}

TEST_F(PickableTest, EveryTestInOneCallRunsAndTheFlagStays)
{
    TestPicker p;
    p.lines = {ColumnAt(100), ColumnAt(700), ColumnAt(100)};
    EXPECT_TRUE(Pickable::DispatchClick(&engine, 100, 50));
    EXPECT_EQ(p.results, (std::vector<bool>{true, false, true}));
}

TEST_F(PickableTest, DegeneratePolylinesNeverHit)
{
    TestPicker p;
    p.lines = {CPolylinef(), ColumnAt(100)};
    p.lines[1].Trim(1);
    EXPECT_FALSE(Pickable::DispatchClick(&engine, 100, 50));
    EXPECT_EQ(p.results, (std::vector<bool>{false, false}));
}

TEST_F(PickableTest, DestroyedObjectsLeaveTheRegistry)
{
    const std::size_t before = Pickable::GetRegisteredCount();
    {
        TestPicker a;
        TestPicker b;
        EXPECT_EQ(Pickable::GetRegisteredCount(), before + 2);
    }
    EXPECT_EQ(Pickable::GetRegisteredCount(), before);
    EXPECT_FALSE(Pickable::DispatchClick(&engine, 100, 50)) << "nobody to ask";
}

} // namespace

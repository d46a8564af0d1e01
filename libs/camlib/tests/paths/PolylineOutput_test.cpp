/*
 * Checks how a sequence of machine operations is turned into two lists of polylines, one for
 * rapids and one for feeds. Each table case runs a small script on a fresh output, collects both
 * lists and compares them as text. The cases fix when a position is complete enough to record a
 * point and where a polyline starts when the kind of motion changes. The second test shows that
 * collecting empties the lists but keeps the position and the retract height for what follows.
 */
#include "camlib/paths/PolylineOutput.h"

#include "camlib/paths/CMove.h"
#include "paths/recording_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lists = std::vector<std::vector<std::string>>;

// Points are widened from float to double before printing, so the text shows the stored
// single-precision value, as the last table case expects.
Lists Text(const std::vector<CPolylinef>& polylines)
{
    Lists out;
    for (const CPolylinef& p : polylines) {
        out.emplace_back();
        for (int i = 0; i < p.Size(); ++i) out.back().push_back(test_output::Str(Point(p[i])));
    }
    return out;
}

TEST(PolylineOutputTest, MovesBecomeRapidAndFeedPolylines)
{
    struct Case
    {
        const char* name;
        std::function<void(PolylineOutput&)> write;
        Lists rapids;
        Lists feeds;
    };
    const std::vector<Case> cases = {
        {"path written as moves: plunge drawn with the rapid, retract with the feed",
         [](PolylineOutput& o) {
             // Sets the height that both retracts go to. The first retract comes before any XY is
             // known, so it records nothing itself, but its z of 10 shows up in the rapid's first
             // point.
             o.SetRetractHeight(10);
             const std::vector<std::shared_ptr<CMove>> moves = {
                 CRetractMove::Make(), CXYRapidMove::Make(Pointf(5, 5, 0)), CPlungeMove::Make(1),
                 CMultiLinearMove::Make(Pointf(6, 5, 1)), CRetractMove::Make()};
             for (const auto& m : moves) m->Output(&o);
         },
         {{"(5, 5, 10)", "(5, 5, 1)"}},
         {{"(5, 5, 1)", "(6, 5, 1)", "(6, 5, 10)"}}},
        {"retract before any move records nothing", [](PolylineOutput& o) { o.Retract(); }, {}, {}},
        {"XY rapid before any height adds no point; a Z rapid then adds it",
         [](PolylineOutput& o) {
             // The z of 99 is ignored. The height stays unknown until the Z rapid supplies 3, and
             // only then is there a point to record.
             o.RapidXY(Point(5, 5, 99));
             o.RapidZ(3);
         },
         {{"(5, 5, 3)"}},
         {}},
        {"a polyline never given a point is dropped",
         [](PolylineOutput& o) {
             o.RapidXY(Point(5, 5, 0));
             o.Feed(Point(6, 5, 1));
         },
         {},
         {{"(6, 5, 1)"}}},
        {"each change of kind starts at the previous end",
         [](PolylineOutput& o) {
             // The position (0, 0, 5) ends the rapid and also begins the feed, so the drawn path
             // has no gap where the kind changes.
             o.Rapid(Point(0, 0, 5));
             o.Feed(Point(1, 0, 0));
             o.Feed(Point(2, 0, 0));
             o.Rapid(Point(2, 0, 5));
             o.Rapid(Point(3, 0, 5));
             o.Feed(Point(4, 0, 0));
         },
         {{"(0, 0, 5)"}, {"(2, 0, 0)", "(2, 0, 5)", "(3, 0, 5)"}},
         {{"(0, 0, 5)", "(1, 0, 0)", "(2, 0, 0)"}, {"(3, 0, 5)", "(4, 0, 0)"}}},
        {"an arc changes neither the polylines nor the position",
         [](PolylineOutput& o) {
             o.Feed(Point(1, 0, 0));
             // The arc would end at (0, 1, 0), yet the next feed continues the same polyline
             // straight from (1, 0, 0).
             o.Arc(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), true);
             o.Feed(Point(0.5, 1, 0));
         },
         {},
         {{"(1, 0, 0)", "(0.5, 1, 0)"}}},
        {"drill is a plunge; rates, speed and rotation draw nothing",
         [](PolylineOutput& o) {
             // The retract goes to z 0 because this script sets no retract height. It extends the
             // rapid polyline that the drill left current, while after a feed it extends the feed.
             o.Rapid(Point(1, 1, 5));
             o.SetFeedrate(100);
             o.SetPlungeRate(50);
             o.SetRapidRate(1000);
             o.SetSpindleSpeed(12000);
             o.Rotate(90);
             o.Drill(-2);
             o.Retract();
         },
         {{"(1, 1, 5)", "(1, 1, -2)", "(1, 1, 0)"}},
         {}},
        {"points are kept in single precision",
         [](PolylineOutput& o) { o.Feed(Point(0.1, 0.2, -0.3)); },
         {},
         {{"(0.10000000149011612, 0.20000000298023224, -0.30000001192092896)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineOutput out;
        c.write(out);
        std::vector<CPolylinef> rapids, feeds;
        out.GetPolylines(rapids, feeds);
        EXPECT_EQ(Text(rapids), c.rapids);
        EXPECT_EQ(Text(feeds), c.feeds);
    }
}

TEST(PolylineOutputTest, GetPolylinesHandsOverAndTheNextOperationContinues)
{
    PolylineOutput out;
    out.SetRetractHeight(4.5);
    EXPECT_EQ(out.GetRetractHeight(), 4.5);
    EXPECT_FALSE(out.WantsHeader());
    EXPECT_FALSE(out.SupportsRotary());

    out.Rapid(Point(0, 0, 4.5));
    out.Feed(Point(1, 0, 0));
    // Filled with stale entries to show that GetPolylines replaces the contents instead of
    // appending.
    std::vector<CPolylinef> rapids(3), feeds(2);
    out.GetPolylines(rapids, feeds);
    EXPECT_EQ(Text(rapids), (Lists{{"(0, 0, 4.5)"}}));
    EXPECT_EQ(Text(feeds), (Lists{{"(0, 0, 4.5)", "(1, 0, 0)"}}));

    // The first call has taken everything, so a second call in a row returns two empty lists.
    out.GetPolylines(rapids, feeds);
    EXPECT_TRUE(rapids.empty());
    EXPECT_TRUE(feeds.empty());

    // The next operation's first feed starts from where the last one ended.
    out.Feed(Point(2, 0, 0));
    // Retracts to 4.5, the height set before the first collection.
    out.Retract();
    out.GetPolylines(rapids, feeds);
    EXPECT_TRUE(rapids.empty());
    EXPECT_EQ(Text(feeds), (Lists{{"(1, 0, 0)", "(2, 0, 0)", "(2, 0, 4.5)"}}));
}

} // namespace

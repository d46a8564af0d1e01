/*
 * Plays one move of each kind into a recording output and compares the calls it makes, written as
 * text. Moves come from their Make functions or, for polylines, from MakeFromPolyline or points
 * added one by one. The expected text also shows precision: points are stored as floats, so 0.1
 * comes back as 0.10000000149011612, while a plunge height stays a double.
 */
#include "camlib/paths/CMove.h"

#include "paths/recording_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test_output::CommentingOutput;

// The fractions of the last point have no exact float form, so the expected feeds reveal the
// narrowing to single precision.
CPolyline FivePoints()
{
    CPolyline p;
    p.Add(0, 0, 0).Add(1, 0, 0).Add(1, 1, -0.5).Add(0, 1, -0.5).Add(0.1, 0.2, 0.3);
    return p;
}

TEST(CMoveTest, EveryMoveKindWritesItsCalls)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CMove> move;
        std::vector<std::string> calls;
    };
    // Built on its own because points are added after construction; the case below plays a copy of
    // it.
    CMultiLinearMove built(Pointf(1, 2, 3));
    built.AddPoint(Pointf(4, 5, 6));
    const std::vector<Case> cases = {
        {"rapid, stored in single precision",
         CRapidMove::Make(Pointf(0.1f, -2.0f, 3.5f)),
         {"Rapid (0.10000000149011612, -2, 3.5)"}},
        {"rapid in XY", CXYRapidMove::Make(Pointf(Point(5.0, 6.0, 7.0))), {"RapidXY (5, 6, 7)"}},
        {"retract", CRetractMove::Make(), {"Retract"}},
        {"plunge keeps the double height", CPlungeMove::Make(0.1), {"Plunge 0.1"}},
        {"drill on an output without drill handling plunges", CDrillMove::Make(-1.25), {"Plunge -1.25"}},
        {"feed rate", CSetFeedrate::Make(1500.0), {"SetFeedrate 1500"}},
        {"comment", CCommentMove::Make("Level 2"), {"Comment 'Level 2'"}},
        {"empty comment is still written", CCommentMove::Make(""), {"Comment ''"}},
        {"single-point feed", CMultiLinearMove::Make(Pointf(1, 2, 3)), {"Feed (1, 2, 3)"}},
        {"five-point polyline: five feeds from its first point",
         CMultiLinearMove::MakeFromPolyline(FivePoints()),
         {"Feed (0, 0, 0)", "Feed (1, 0, 0)", "Feed (1, 1, -0.5)", "Feed (0, 1, -0.5)",
          "Feed (0.10000000149011612, 0.20000000298023224, 0.30000001192092896)"}},
        {"empty polyline writes nothing", CMultiLinearMove::MakeFromPolyline(CPolyline()), {}},
        {"points appended while building",
         std::make_shared<CMultiLinearMove>(built),
         {"Feed (1, 2, 3)", "Feed (4, 5, 6)"}},
        {"arc made from start, end, centre is written as centre, start, end",
         CArcMoveXY::Make(Pointf(10, 0, 1), Pointf(0, 10, 1), Pointf(0, 0, 1), true),
         {"Arc (0, 0, 1) (10, 0, 1) (0, 10, 1) ccw"}},
        {"clockwise arc",
         CArcMoveXY::Make(Pointf(0, 10, 2), Pointf(10, 0, 2), Pointf(0, 0, 2), false),
         {"Arc (0, 0, 2) (0, 10, 2) (10, 0, 2) cw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh output per case keeps earlier calls out of the comparison. This one records
        // comments, which the default of COutput drops.
        CommentingOutput out;
        c.move->Output(&out);
        EXPECT_EQ(out.calls, c.calls);
    }
}

} // namespace

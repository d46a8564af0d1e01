#pragma once
// Shared pieces of the 2-D operation tests: a millimetre tool, an output
// that groups the written moves into cutting passes, the stored-form round
// trip through JSON text, and the plan-view region checks of a pocket.

#include "core/test_locale.h"
#include "paths/recording_output.h"
#include "pocketing/zigzag_checks.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/clipper_poly2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace op2d_test {

// A flat end mill of `diameter` millimetres.
inline std::shared_ptr<CTool> MakeMMTool(double diameter, int32_t number = 7)
{
    auto tool = CTool::Create();
    tool->SetUnits(1);
    tool->SetToolNumber(number);
    tool->SetDiameter(diameter);
    tool->SetFluteLength(20.0);
    tool->SetShaftDiameter(diameter);
    tool->SetOverallLength(50.0);
    tool->SetRPM(18000);
    return tool;
}

// One pass as the 2-D operations write it: an XY rapid to the start, a
// plunge, feeds, a retract.
struct Pass
{
    Point start;
    double plungeZ = 0.0;
    std::vector<Point> feeds;
    bool retracted = false;
};

// Records every call like CommentingOutput and groups the moves into passes.
// A feed or plunge outside a pass, or a pass that does not start with an XY
// rapid, is counted in `stray`.
class PassOutput : public test_output::CommentingOutput
{
public:
    void RapidXY(Point p) override
    {
        CommentingOutput::RapidXY(p);
        passes.emplace_back();
        passes.back().start = p;
        m_open = true;
    }
    void Plunge(double z) override
    {
        CommentingOutput::Plunge(z);
        if (m_open && passes.back().feeds.empty())
            passes.back().plungeZ = z;
        else
            ++stray;
    }
    void Feed(Point p) override
    {
        CommentingOutput::Feed(p);
        if (m_open)
            passes.back().feeds.push_back(p);
        else
            ++stray;
    }
    void Retract() override
    {
        CommentingOutput::Retract();
        if (m_open) passes.back().retracted = true;
        m_open = false;
    }

    std::vector<Pass> passes;
    int stray = 0;

private:
    bool m_open = false;
};

// Everything the operation writes, grouped.
inline PassOutput Written(CMachineOp& op)
{
    PassOutput out;
    EXPECT_TRUE(op.Output(&out, tl::make_progress()));
    return out;
}

inline std::shared_ptr<tl::progress> Killed()
{
    auto p = tl::make_progress();
    p->kill();
    return p;
}

// A failed calculation (cancelled when `kill`) reports false, keeps no
// moves of an earlier run and leaves the operation dirty.
inline void ExpectFailedRun(CMachineOp2D& op, const tl::Bounds& box, bool kill)
{
    EXPECT_FALSE(op.Calculate(box, Point(), kill ? Killed() : tl::make_progress()));
    EXPECT_TRUE(op.IsDirty());
    EXPECT_TRUE(Written(op).passes.empty());
}

// The stored form written as text under a comma locale, parsed again and
// read back through the registry; null when any step fails.
inline std::shared_ptr<CMachineOp> RoundTrip(const CMachineOp& op)
{
    tl::test::ScopedCommaLocale guard;
    EXPECT_TRUE(guard.active());
    std::string text;
    if (!op.ToJson().write(text)) return nullptr;
    json_value parsed;
    if (!parsed.parse(text)) return nullptr;
    return CMachineOp::CreateFromJson(parsed);
}

inline std::string Compact(const json_value& value)
{
    std::string text;
    value.write_compact(text);
    return text;
}

// Closed polyline through the corners, counter-clockwise when listed so.
inline CPolylinef Square(double x0, double y0, double x1, double y1, double z)
{
    CPolylinef p;
    p.AddPoint(float(x0), float(y0), float(z));
    p.AddPoint(float(x1), float(y0), float(z));
    p.AddPoint(float(x1), float(y1), float(z));
    p.AddPoint(float(x0), float(y1), float(z));
    p.AddPoint(float(x0), float(y0), float(z));
    return p;
}

// Length of the part of the segment a-b (plan view) lying inside `region`.
inline double LengthInside(const Point& a, const Point& b, const clipper_poly2& region)
{
    CPolyline segment;
    segment.push_back(a);
    segment.push_back(b);
    return zigzag_test::LengthInside(segment, region);
}

} // namespace op2d_test

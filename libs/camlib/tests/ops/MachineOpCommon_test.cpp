// The limits every operation keeps on its common settings, steps and stock
// to leave, both when a value is set and when a stored form is read: hostile
// stored numbers leave the previous value, tiny steps are raised to the
// smallest step the clearing can honour, and the const tool getter only
// reads.

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/MachineOpBases.h"
#include "camlib/ops/MachineOpCommon.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/tools/CTool.h"
#include "ops/op2d_fixtures.h"
#include "tl/core/json_value.h"
#include "tl/core/progress.h"
#include "tl/geometry/Bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kAllKinds[] = {"face",          "stockEdgePrep", "contour",        "pocket",
                                 "twod",          "pencil",        "parallelfinish", "compositefinish",
                                 "parallelrough", "waterline",     "drilling"};

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::shared_ptr<CMachineOp> Make(const char* kind)
{
    auto op = CMachineOp::Create(kind);
    EXPECT_TRUE(op) << kind;
    return op;
}

// The stored number under `key`, or NaN when the form has none.
double Stored(const CMachineOp& op, const char* key)
{
    double mm = kNaN;
    op.ToJson().get(key).get_double(mm, false);
    return mm;
}

struct Hostile
{
    std::string name;
    double value;
};

const std::vector<Hostile> kHostileLengths = {
    {"huge", 1e300},
    {"huge negative", -1e300},
    {"infinite", kInf},
    {"minus infinite", -kInf},
    {"not a number", kNaN},
    {"beyond 64-bit units", 9.3e15},
    {"just beyond the coordinate limit", 200000.5},
};

} // namespace

TEST(OperationSettingLimits, HostileStoredLengthsKeepThePreviousValue)
{
    for (const char* kind : kAllKinds) {
        const auto reference = Make(kind);
        const json_value stored = reference->ToJson();
        for (const char* key :
             {"stepover", "stepdown", "stockToLeave", "tolerance", "feedrate", "plungerate"}) {
            if (!stored.get(key).is_double()) continue;
            const double before = Stored(*reference, key);
            for (const Hostile& h : kHostileLengths) {
                SCOPED_TRACE(std::string(kind) + " " + key + " " + h.name);
                // Rates have no length limit, only a finite one.
                const bool rate = std::string(key).find("rate") != std::string::npos;
                if (rate && std::isfinite(h.value)) continue;
                json_value value = stored;
                value[key].set_double(h.value);
                const auto op = Make(kind);
                op->FromJson(value);
                // A tolerance too small (or NaN) is clamped up, as it always was.
                const bool clampedUp = std::isnan(h.value) || h.value < 0.0;
                const double expected =
                    std::string(key) == "tolerance" && clampedUp ? CMachineOp::kMinToleranceMM : before;
                EXPECT_DOUBLE_EQ(Stored(*op, key), expected);
            }
        }
    }
}

TEST(OperationSettingLimits, HostileSetLengthsKeepThePreviousValue)
{
    for (const char* kind : kAllKinds) {
        const auto op = Make(kind);
        for (const Hostile& h : kHostileLengths) {
            SCOPED_TRACE(std::string(kind) + " " + h.name);
            const double tolerance = op->GetTolerance().GetMM();
            op->SetTolerance(Dimension::FromMM(h.value));
            EXPECT_DOUBLE_EQ(op->GetTolerance().GetMM(),
                             std::isnan(h.value) || h.value < 0.0 ? CMachineOp::kMinToleranceMM : tolerance);
            op->SetTolerance(Dimension::FromMM(tolerance));
            if (std::isfinite(h.value)) continue;
            const double feed = op->GetFeedRate().GetMM();
            const double plunge = op->GetPlungeRate().GetMM();
            op->SetFeedRateMM(h.value);
            op->SetPlungeRateMM(h.value);
            EXPECT_DOUBLE_EQ(op->GetFeedRate().GetMM(), feed);
            EXPECT_DOUBLE_EQ(op->GetPlungeRate().GetMM(), plunge);
        }
    }
}

// Below one unit of the region layer an inward offset rounds to nothing and
// the rings of a pocket stop shrinking: stored and set steps are raised to
// that unit (the waterline keeps its own, larger minimum step down).
TEST(OperationSettingLimits, TinyStepsAreRaisedToTheSmallestUsableStep)
{
    for (const char* kind : kAllKinds) {
        for (const char* key : {"stepover", "stepdown"}) {
            const auto reference = Make(kind);
            json_value value = reference->ToJson();
            if (!value.get(key).is_double()) continue;
            SCOPED_TRACE(std::string(kind) + " " + key);
            // The combined finish hands its step down to its waterline part.
            const bool waterlineStep =
                std::string(key) == "stepdown" &&
                (std::string(kind) == "waterline" || std::string(kind) == "compositefinish");
            const double minimum = waterlineStep ? tlOpWaterline::kMinStepdownMM : LengthRule::kMinStepMM;
            value[key].set_double(1e-4);
            const auto op = Make(kind);
            op->FromJson(value);
            EXPECT_DOUBLE_EQ(Stored(*op, key), minimum);
            value[key].set_double(0.25);
            op->FromJson(value);
            EXPECT_DOUBLE_EQ(Stored(*op, key), 0.25);
        }
    }
    tlOpPocket pocket;
    pocket.SetStepover(Dimension::FromMM(1e-4));
    EXPECT_DOUBLE_EQ(pocket.GetStepover().GetMM(), LengthRule::kMinStepMM);
    pocket.SetStepdown(Dimension::FromMM(1e-7));
    EXPECT_DOUBLE_EQ(pocket.GetStepdown().GetMM(), LengthRule::kMinStepMM);
}

// A pocket whose stored step over no clearing can use made the polygon
// library throw on the calculation's worker thread.
TEST(OperationSettingLimits, PocketWithAHostileStoredStepOverStillCalculates)
{
    const CPolylinef square = op2d_test::Square(0, 0, 20, 20, -2);
    tlOpPocket source;
    source.SetTool(op2d_test::MakeMMTool(4.0));
    source.SetStepover(Dimension::FromMM(1.5));
    source.AddContour(ContourRef(square));
    for (const Hostile& h : kHostileLengths) {
        SCOPED_TRACE(h.name);
        json_value value = source.ToJson();
        value["stepover"].set_double(h.value);
        tlOpPocket op;
        const double before = op.GetStepover().GetMM();
        op.FromJson(value);
        EXPECT_DOUBLE_EQ(op.GetStepover().GetMM(), before);
        bool ok = false;
        EXPECT_NO_THROW(
            ok = op.Calculate(tl::Bounds(Point(-5, -5, -2), Point(25, 25, 0)), Point(), tl::make_progress()));
        EXPECT_TRUE(ok);
    }
}

// A contour coordinate beyond what the integer offsetting holds reached an
// undefined float-to-integer conversion and "succeeded" with no moves.
TEST(OperationSettingLimits, ContourWithAHostileStoredCoordinateIsRefused)
{
    for (const Hostile& h : kHostileLengths) {
        SCOPED_TRACE(h.name);
        const CPolylinef path = op2d_test::Square(0, 0, 10, 10, -1);
        tlOpContour source;
        source.SetTool(op2d_test::MakeMMTool(3.0));
        source.AddContour(ContourRef(path));
        json_value value = source.ToJson();
        json_value& point = value["contours"].item(0)["path"].item(1);
        point["x"].set_double(h.value);
        tlOpContour op;
        op.FromJson(value);
        ASSERT_EQ(op.GetContours()->size(), 1u);
        EXPECT_EQ(op.GetContours()->front().m_path.Size(), 0);
        bool ok = false;
        EXPECT_NO_THROW(
            ok = op.Calculate(tl::Bounds(Point(-5, -5, -2), Point(15, 15, 0)), Point(), tl::make_progress()));
        EXPECT_TRUE(ok);
    }
}

// The toolpath writer reads the tool through the const view from its own
// thread while the owner may read it too: that view must change nothing,
// also for a stored form without a tool.
TEST(OperationSettingLimits, ConstToolViewChangesNothing)
{
    for (const char* kind : kAllKinds) {
        SCOPED_TRACE(kind);
        json_value value = Make(kind)->ToJson();
        value.remove_member("tool");
        const auto op = Make(kind);
        op->FromJson(value);
        const CMachineOp& view = *op;
        const std::string before = op2d_test::Compact(view.ToJson());
        const auto tool = view.GetToolConst();
        EXPECT_EQ(view.GetToolConst(), tool);
        EXPECT_EQ(op2d_test::Compact(view.ToJson()), before);
    }
}

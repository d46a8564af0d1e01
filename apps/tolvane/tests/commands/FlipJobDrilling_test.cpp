// A flip job's drilling from its job file to G-code. A plate with five bores,
// three through and two blind, gets the drilling the drill command plans
// (its holes found and measured on the part, a spot drill and one drill per
// size, 1 mm of break-through) in a flip job; the job file is written and
// opened again, where the reader gives each setup its copy of every
// operation, then calculated and written through the LinuxCNC post. Read
// back in each setup's frame, every plunge lies on the axis of a bore that
// opens towards that setup's cutter, goes into it and no deeper than its
// bottom and the break-through; the top program drills every bore to its
// depth, and the bottom setup, whose side every bore was drilled through
// from the top, writes no program. Program zero at the Y centre, where the
// top's spots shifted by the bottom origin alone lie inside the bottom
// setup's region (beside the bores, or in the air above them), and at the
// south-west corner, where they fall outside it.

#include "commands/DrillPlan.h"
#include "commands/hole_fixtures.h"
#include "post/CPostOutput.h"
#include "post/gcode_reader.h"

#include "paths/recording_output.h"

#include "camlib/ops/DrillGroup.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/setup/cam_setup.h"
#include "core/test_temp.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/HoleProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kFlipDrillPlateX = 100.0;
constexpr double kFlipDrillPlateY = 60.0;
constexpr double kFlipDrillTop = 10.0;
constexpr double kFlipDrillBlindBottom = 5.0;
constexpr double kFlipDrillBreakThrough = 1.0;
// Half the last digit the post writes, and how far a measured hole's centre
// may lie from the bore's.
constexpr double kFlipDrillRounding = 0.0005;
constexpr double kFlipDrillCentreSlack = 0.01;

// Two through bores and a blind one off the centre line, a through bore and
// a blind one on it.
const std::vector<hole_fixtures::Bore> kFlipDrillBores = {
    {15, 15, 8, true}, {50, 30, 6, true}, {85, 48, 10, true}, {30, 45, 5, false}, {70, 30, 4, false},
};

// A bore as one setup's cutter meets it, in that setup's frame: its axis,
// the height where it opens towards the cutter and the lowest height a drill
// may reach in it (its floor, or its far end and the break-through).
struct FlipDrillBoreInFrame
{
    Point2d axis;
    double opening = 0.0;
    double lowest = 0.0;
};

// The bores that open towards the cutter of `setup`: all of them from the
// top, only the through bores from the turned-over bottom, where a model
// point p stands at (p.x - o.x, o.y - p.y, o.z - p.z).
std::vector<FlipDrillBoreInFrame> BoresOpenTowards(const cam_setup& setup)
{
    const CProgramZero zero = setup.GetProgramZero();
    const Point o = zero.GetOrigin();
    const bool turned = zero.GetZAxis().z < 0.0;
    std::vector<FlipDrillBoreInFrame> open;
    for (const hole_fixtures::Bore& b : kFlipDrillBores) {
        if (!turned) {
            const double floor = b.through ? -kFlipDrillBreakThrough : kFlipDrillBlindBottom;
            open.push_back({Point2d(b.x - o.x, b.y - o.y), kFlipDrillTop - o.z, floor - o.z});
        } else if (b.through) {
            open.push_back(
                {Point2d(b.x - o.x, o.y - b.y), o.z, o.z - kFlipDrillTop - kFlipDrillBreakThrough});
        }
    }
    return open;
}

// The plate with its drilling planned as the drill command plans it, in a
// flip job with the stock fitted to it, 5 mm of retract height and program
// zero on the stock's top at the given X and Y modes.
std::shared_ptr<CTolvaneDoc> FlipJobWithDrilling(int zeroModeX, int zeroModeY)
{
    auto doc = std::make_shared<CTolvaneDoc>();
    auto plate = hole_fixtures::BoredPlate(kFlipDrillPlateX, kFlipDrillPlateY, kFlipDrillBores);
    document_actions::SetGeometry(doc, plate);
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->MakeFlipSetups();
    EXPECT_TRUE(document_actions::PrepareJobForGeometry(doc, Dimension::FromMM(5.0)));
    EXPECT_TRUE(job->SetProgramZeroModes(zeroModeX, zeroModeY, 1));

    std::vector<hole> holes;
    FindModelHoles(*plate, holes, 0.127);
    EXPECT_TRUE(MeasureHoles(*plate, holes, HoleProbe::ForDrilling()));
    EXPECT_EQ(holes.size(), kFlipDrillBores.size()) << "each bore found once";
    std::vector<DrillGroup> groups = PlanDrillGroups(holes);
    for (DrillGroup& group : groups) group.breakThru = kFlipDrillBreakThrough;
    NumberDrillGroups(groups, JobCutters(*job), nullptr, 1);
    EXPECT_EQ(AddDrillOperations(*job, groups, 1), static_cast<int>(groups.size()));
    return doc;
}

// The setup's program as the LinuxCNC post writes it.
std::string FlipDrillProgram(CJob& job, unsigned setup)
{
    CPostOutput out(Dimension::FromMM(0.01));
    EXPECT_TRUE(out.LoadPost((std::filesystem::path(TOLVANE_POSTS_DIR) / "LinuxCNC_mm.con").wstring()))
        << toNarrow(out.GetErrorText());
    out.Reset();
    out.SetUnits(Dimension::MM);
    out.SetHomePosition(Point(0, 0, job.GetSafeHeight()));
    EXPECT_TRUE(job.Output(setup, &out, tl::make_progress()));
    EXPECT_TRUE(out.Close()) << toNarrow(out.GetWriteError());
    return out.GetOutputText();
}

TEST(FlipJobDrilling, EachSetupDrillsOnlyTheBoresThatOpenTowardsItsCutter)
{
    struct Case
    {
        const char* name;
        int zeroModeX;
        int zeroModeY;
    };
    const Case cases[] = {
        {"program zero at the Y centre", 2, 2},
        {"program zero at the south-west corner", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = tl::test::TempPath("flip_drilling.tlv");
        {
            const std::shared_ptr<CTolvaneDoc> planned = FlipJobWithDrilling(c.zeroModeX, c.zeroModeY);
            std::wstring why;
            ASSERT_TRUE(SaveJobFile(*planned, file.wstring(), &why)) << toNarrow(why);
        }
        auto doc = std::make_shared<CTolvaneDoc>();
        std::wstring why;
        ASSERT_TRUE(LoadJobFile(*doc, file.wstring(), &why)) << toNarrow(why);
        std::filesystem::remove(file);
        const std::shared_ptr<CJob> job = doc->GetJob();
        ASSERT_TRUE(job->IsFlipJob());
        ASSERT_EQ(job->GetSetupCount(), 2u);
        const auto bottomOps = job->GetSetup(1)->GetMachineOps();
        ASSERT_EQ(bottomOps.size(), job->GetSetup(0)->GetMachineOps().size());
        ASSERT_FALSE(bottomOps.empty());
        for (const auto& op : bottomOps) {
            const auto* drilling = dynamic_cast<const tlOpDrilling*>(op.get());
            ASSERT_NE(drilling, nullptr);
            EXPECT_FALSE(drilling->GetLocations().empty()) << "the bottom setup's copy holds the holes";
        }
        std::wstring error;
        ASSERT_TRUE(job->Calculate(doc->GetGeometry(), tl::make_progress(), error)) << toNarrow(error);

        // From the top every bore opens, in the list's order.
        std::vector<bool> drilledToDepth(kFlipDrillBores.size(), false);
        for (unsigned i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "top" : "bottom");
            // A setup without a cut gets no file; the bottom one must have
            // none, every bore having been drilled through from the top.
            const bool written = job->HasCutToWrite(i);
            EXPECT_EQ(written, i == 0);
            if (!written) continue;
            const std::string text = FlipDrillProgram(*job, i);
            gcode::Program program;
            std::string readError;
            ASSERT_TRUE(
                gcode::Read(text, program, readError, job->GetRetractZ(job->GetSetup(i)->GetProgramZero())))
                << readError << "\n"
                << text;
            ASSERT_TRUE(program.ended) << text;

            const std::vector<FlipDrillBoreInFrame> open = BoresOpenTowards(*job->GetSetup(i));
            Point at;
            int plunges = 0;
            for (const gcode::Move& move : program.moves) {
                const Point from = at;
                at = move.end;
                if (move.kind != gcode::Move::Line) continue;
                ++plunges;
                const Point& end = move.end;
                const std::string where = test_output::Str(from) + " to " + test_output::Str(end);
                EXPECT_NEAR(from.x, end.x, 1e-9) << "a drill goes straight down: " << where;
                EXPECT_NEAR(from.y, end.y, 1e-9) << "a drill goes straight down: " << where;
                bool onABore = false;
                for (std::size_t b = 0; b < open.size(); ++b) {
                    if (open[b].axis.Distance(Point2d(end.x, end.y)) > kFlipDrillCentreSlack) continue;
                    onABore = true;
                    EXPECT_LT(end.z, open[b].opening - kFlipDrillRounding)
                        << "a plunge through the air: " << where;
                    EXPECT_GE(end.z, open[b].lowest - kFlipDrillRounding) << "too deep: " << where;
                    if (i == 0 && std::abs(end.z - open[b].lowest) <= kFlipDrillRounding)
                        drilledToDepth[b] = true;
                }
                EXPECT_TRUE(onABore) << "a plunge where no bore opens towards the cutter: " << where;
            }
            EXPECT_GT(plunges, 0) << text;
        }
        for (std::size_t b = 0; b < kFlipDrillBores.size(); ++b)
            EXPECT_TRUE(drilledToDepth[b]) << "the top drills the bore at " << kFlipDrillBores[b].x << ", "
                                           << kFlipDrillBores[b].y << " to its depth";
    }
}

} // namespace

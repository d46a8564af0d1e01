// The job type builders without a window: the job rebuilt around a stock
// that fits the geometry, program zero on its top corner, the depth at its
// height, and the job values that stay.
#include "commands/CCMDSetJobType.h"

#include "commands/command_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Both builders must give the same result whatever setups the job had before, so each one runs
// from a plain job and from a quick-flip job. Only the type and the number of setups differ
// between them.
TEST(JobTypeRules, ThreeAxisAndFlipJobsAreRebuiltAroundTheGeometry)
{
    struct Case
    {
        const char* name;
        bool (*make)(CTolvaneDoc*);
        bool startQuickFlip;
        int type;
        unsigned setups;
    };
    const Case cases[] = {
        {"3 Axis on a three-axis job", &CCMDSetJobType::MakeThreeAxisJob, false, 0, 1},
        {"3 Axis on a quick-flip job", &CCMDSetJobType::MakeThreeAxisJob, true, 0, 1},
        {"2-Side Machining on a three-axis job", &CCMDSetJobType::MakeFlipJob, false, 1, 2},
        {"2-Side Machining on a quick-flip job", &CCMDSetJobType::MakeFlipJob, true, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = std::make_shared<CTolvaneDoc>();
        // A 60 x 40 x 25 part standing off the origin.
        auto model = command_fixtures::BoxModel(60, 40, 25);
        doc->SetGeometry(model);
        // Moved after the document has the model, so the builder must work from the bounds at the
        // time of the call: (10, 20, -5) to (70, 60, 20).
        model->Translate(Point(10, 20, -5));
        // Held across the rebuild. The checks below read this same object, so the builder has to
        // change the job in place and not put a new one in the document.
        const std::shared_ptr<CJob> job = doc->GetJob();
        if (c.startQuickFlip) job->MakeQuickFlipSetups();
        // Stock, zero modes, depth and operation all start at values the rebuild must replace.
        // Anything it forgot would show up below.
        job->SetStock(CRectStock::Make(Point(-5, -5, -20), Point(90, 80, 30)));
        job->SetProgramZeroModes(2, 2, 2);
        job->SetMaxDepth(3);
        ASSERT_TRUE(job->AddMachineOp(std::make_shared<tlOpRough>()));
        job->GetMachineBoundary().push_back(CPolyline());
        job->SetTolerance(0.1);
        job->SetMargin(3);
        job->SetRetractHeight(7);

        ASSERT_TRUE(c.make(doc.get()));
        EXPECT_EQ(job->GetJobType(), c.type);
        ASSERT_EQ(job->GetSetupCount(), c.setups);
        const tl::Bounds part = model->GetBounds(true);
        // The second setup of a flip job is held to the same stock corners, depth and empty
        // operation list as the first.
        for (unsigned i = 0; i < c.setups; ++i) {
            const auto setup = job->GetSetup(i);
            EXPECT_EQ(setup->GetMachineOpCount(), 0u);
            const tl::Bounds stock = setup->GetStock()->GetBounds();
            EXPECT_NEAR((stock.GetMin() - part.GetMin()).Length(), 0, 1e-4);
            EXPECT_NEAR((stock.GetMax() - part.GetMax()).Length(), 0, 1e-4);
            EXPECT_NEAR(setup->GetMaxDepth(), 25, 1e-4);
        }
        // The stock's lowest X and Y with its highest Z: the part starts at Z -5 and is 25 high,
        // so its top is at 20.
        EXPECT_NEAR((job->GetProgramZero() - Point(10, 20, 20)).Length(), 0, 1e-4);
        int x = -1, y = -1, z = -1;
        job->GetProgramZeroModes(x, y, z);
        EXPECT_EQ((std::vector<int>{x, y, z}), (std::vector<int>{0, 0, 1}));
        // What the rebuild leaves alone.
        EXPECT_EQ(job->GetMachineBoundary().size(), 1u);
        EXPECT_EQ(job->GetTolerance(), 0.1);
        EXPECT_EQ(job->GetMargin(), 3.0);
        EXPECT_EQ(job->GetRetractHeight(), 7.0);
    }
}

// The job starts as a flip job so that a rebuild would be noticed: MakeThreeAxisJob would leave
// one setup, while the refusal must keep both.
TEST(JobTypeRules, WithoutGeometryTheJobStays)
{
    auto doc = std::make_shared<CTolvaneDoc>();
    doc->SetGeometry(nullptr);
    doc->GetJob()->MakeFlipSetups();
    EXPECT_FALSE(CCMDSetJobType::MakeThreeAxisJob(doc.get()));
    EXPECT_TRUE(doc->GetJob()->IsFlipJob());
    EXPECT_EQ(doc->GetJob()->GetSetupCount(), 2u);
}

} // namespace

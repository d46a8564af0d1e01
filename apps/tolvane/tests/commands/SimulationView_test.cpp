// The cut simulation as a user sees it in the real program: an operation
// that clears a pocket in the stock is inspected, "Simulate Toolpath" is
// pressed, and the 3-D view shows the grey simulated stock (with the pocket)
// in place of the part; "Hide Simulation" brings the part back. Both views
// are kept as screenshots.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/InspectSession.h"
#include "controller/Tolvane.h"
#include "view/gl_fixture.h"

#include "commands/inspect_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/paths/CMove.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/button.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using inspect_fixtures::WhenInspecting;
using op_fixtures::FixtureOp3D;

wxButton* Button(const char* name)
{
    return dynamic_cast<wxButton*>(wxWindow::FindWindowByName(name));
}

// Dark grey as the lit simulated stock shows it: the three channels close
// together and well below the white background.
bool IsGrey(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 10 && r < 150;
}

TEST(SimulationView, TheSimulatedStockShowsInPlaceOfThePart)
{
    ASSERT_TRUE(mainframe::PumpUntil(mainframe::PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    const std::shared_ptr<CJob> job = CTolvane::Get().GetDoc()->GetJob();
    const std::shared_ptr<cam_setup> setup = job->GetSetup(0);
    ASSERT_NE(setup, nullptr);
    const tl::Bounds box = setup->GetStock()->GetBounds(setup->GetProgramZero().GetTransform());

    // A pocket over the middle half of the stock, a third of its height deep,
    // cleared in passes 4 mm apart with a 6 mm flat mill.
    const double x0 = box.GetMin().x + 0.25 * (box.GetMax().x - box.GetMin().x);
    const double x1 = box.GetMax().x - 0.25 * (box.GetMax().x - box.GetMin().x);
    const double y0 = box.GetMin().y + 0.25 * (box.GetMax().y - box.GetMin().y);
    const double y1 = box.GetMax().y - 0.25 * (box.GetMax().y - box.GetMin().y);
    const double z = box.GetMax().z - (box.GetMax().z - box.GetMin().z) / 3.0;
    auto op = std::make_shared<FixtureOp3D>();
    op->SetTool(setup_fixture::FlatEndMillMM(6.0));
    std::vector<std::shared_ptr<CMove>> moves = {CRapidMove::Make(Pointf(Point(x0, y0, box.GetMax().z + 5))),
                                                 CPlungeMove::Make(z)};
    bool right = true;
    for (double y = y0; y <= y1; y += 4.0, right = !right) {
        moves.push_back(CMultiLinearMove::Make(Pointf(Point(right ? x0 : x1, y, z))));
        moves.push_back(CMultiLinearMove::Make(Pointf(Point(right ? x1 : x0, y, z))));
    }
    moves.push_back(CRetractMove::Make());
    op->SetMoves(moves);
    ASSERT_TRUE(job->AddMachineOp(op));
    op->ClearDirty();

    wxImage simulated, restored;
    int simulatedHandle = -1;
    {
        WhenInspecting when([&](InspectDialog&) {
            tl::test::Click(Button("idSimulate"));
            simulatedHandle = inspect_fixtures::Session().GetSimMeshHandle();
            simulated = viewtest::CaptureView(frame->GetView());
            tl::test::Click(Button("idSimulate"));
            restored = viewtest::CaptureView(frame->GetView());
        });
        EXPECT_TRUE(CTolvane::Get().RunCommand("InspectToolpath"));
        ASSERT_TRUE(when.ran());
    }
    job->RemoveMachineOp(op);

    EXPECT_NE(simulatedHandle, -1);
    ASSERT_TRUE(simulated.IsOk());
    ASSERT_TRUE(restored.IsOk());
    viewtest::SaveArtifact(simulated, "simulated_stock_view");
    viewtest::SaveArtifact(restored, "simulation_hidden_view");
    const viewtest::Coverage grey = viewtest::CoverageOf(simulated, IsGrey);
    EXPECT_GT(grey.count, simulated.GetWidth() * simulated.GetHeight() / 20)
        << "the grey stock fills the view";
    const viewtest::Coverage greyAfter = viewtest::CoverageOf(restored, IsGrey);
    EXPECT_LT(greyAfter.count, grey.count / 4) << "the part, not the grey stock, after Hide Simulation";
}

} // namespace

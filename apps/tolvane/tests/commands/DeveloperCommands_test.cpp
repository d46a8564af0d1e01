// The two developer commands run by name: "Test" always answers with its
// error, and the net view refuses what it cannot show with a message.
#include "commands/CCMDShowCLNet.h"

#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxModel;

class DeveloperCommandTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
};

TEST_F(DeveloperCommandTest, TestAnswersWithItsErrorAndChangesNothing)
{
    Doc()->SetGeometry(BoxModel(10, 20, 30));
    // Holding the shared pointers keeps both objects alive, so the comparisons further down are by
    // identity: a command that swapped in an equal box or stock would still fail.
    const std::shared_ptr<CGeometry> geometry = Doc()->GetGeometry();
    const std::shared_ptr<const CStock> stock = Doc()->GetJob()->GetStock();
    json_value args;
    args["anything"] = json_value(1);
    EXPECT_FALSE(Controller().RunCommand("Test"));
    // The second run differs in case and carries an argument, and must give the same answer as the
    // first.
    EXPECT_FALSE(Controller().RunCommand("test", args));
    EXPECT_EQ(shell.errors, (std::vector<std::string>{"Test error", "Test error"}));
    EXPECT_EQ(Doc()->GetGeometry(), geometry);
    EXPECT_EQ(Doc()->GetJob()->GetStock(), stock);
    // SetGeometry above must not leave an undo entry or a modified mark either, or these two
    // checks would fail.
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Controller().FindCommand("test")->GetAvailability(), CCAMCommand::kAvailableAlways);
}

TEST_F(DeveloperCommandTest, TestIsRefusedWhileAnotherCommandRuns)
{
    // Inside the rotation dialog another command that may not nest is
    // refused silently: no error box, no result.
    Doc()->SetGeometry(BoxModel(10, 20, 30));
    tl::test::DialogAnswerer answerer;
    // Starts as true so that the check below fails if the dialog's callback never runs.
    bool ranInside = true;
    answerer.Answer(wxID_CANCEL,
                    [this, &ranInside](wxDialog&) { ranInside = Controller().RunCommand("Test"); });
    // False here comes from the cancelled dialog; the nested run happens while this call is still
    // in progress.
    EXPECT_FALSE(Controller().RunCommand("RotateGeometry"));
    EXPECT_TRUE(answerer.done());
    EXPECT_FALSE(ranInside);
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(DeveloperCommandTest, TheNetViewNeedsAPartAndAStock)
{
    auto* command = dynamic_cast<CCMDShowCLNet*>(Controller().FindCommand("show_clnet"));
    // The cast gives null both for an unknown name and for a command of another class; the test
    // dereferences the pointer later.
    ASSERT_NE(command, nullptr);

    EXPECT_FALSE(Controller().RunCommand("show_clnet"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "No file loaded.");

    Doc()->SetGeometry(BoxModel(10, 20, 30));
    // With a part loaded, the first refusal no longer applies, so the run gets as far as the
    // missing setup.
    Doc()->SetJob(std::make_shared<command_fixtures::JobWithoutSetup>());
    EXPECT_FALSE(Controller().RunCommand("show_clnet"));
    // The list still holds the first refusal, so the new one is at index 1.
    ASSERT_EQ(shell.errors.size(), 2u);
    EXPECT_EQ(shell.errors[1], "The job has no setup, so there is no stock to show the net over.");
    EXPECT_TRUE(command->GetNetPolylines().empty());
    EXPECT_TRUE(command->GetNetPoints().empty());
}

} // namespace

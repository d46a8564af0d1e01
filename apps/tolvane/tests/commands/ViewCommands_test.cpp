// "removecaps" and "FitToWindow" run by name without a window.
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "camlib/ops/tlOpRough.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ViewCommandsTest : public tl::test::ControllerTest
{};

TEST_F(ViewCommandsTest, RemoveCapsTakesOutEveryCapAndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<int> types;
        std::vector<int> left;
    };
    // Type 5 is the one that must go. Neighbouring caps catch a loop that steps on after a
    // removal: on {0, 5, 5, 5, 4} it would remove index 1, go on to index 2 and leave one 5
    // behind.
    const Case cases[] = {
        {"adjacent caps", {0, 5, 5, 5, 4}, {0, 4}},
        {"caps first and last", {5, 0, 4, 5}, {0, 4}},
        {"no caps", {0, 4}, {0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<CPolygonModel2>();
        for (int type : c.types)
            model->AddObject(std::make_shared<tlPolygonObject>(type, command_fixtures::BoxFaces(1, 1, 1)));
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(model);
        auto op = std::make_shared<tlOpRough>();
        op->ClearDirty();
        ASSERT_TRUE(doc->GetJob()->AddMachineOp(op));

        EXPECT_TRUE(Controller().RunCommand("removecaps"));
        std::vector<int> left;
        for (int i = 0; i < model->GetObjectCount(); ++i) left.push_back(model->GetObject(i)->GetType());
        EXPECT_EQ(left, c.left);
        // Expected in the row without caps too, where the object list stays as it was.
        EXPECT_TRUE(op->IsDirty());
        // All rows share one document, so this round's operation goes before the next is added.
        doc->GetJob()->ClearMachineOps();
    }
}

// The errors are counted after both commands: exactly one shows that the fit reported nothing and
// that the message is the one from "removecaps".
TEST_F(ViewCommandsTest, WithoutAPartOnlyTheFitWorks)
{
    EXPECT_TRUE(Controller().RunCommand("FitToWindow"));
    EXPECT_FALSE(Controller().RunCommand("removecaps"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "No file loaded.");
}

} // namespace

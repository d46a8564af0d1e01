// The toolpath list's commands run by name through the controller, their
// questions answered as a user would: which editor "EditToolpath" queues
// for each kind of operation, deleting one or all operations, renaming, and
// every refusal.
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/tlOp2D.h"
#include "camlib/ops/tlOpContour.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpPencil.h"
#include "camlib/ops/tlOpPocket.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/ops/tlOpWaterline.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/msgdlg.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

// The helpers reach the job through the controller's document on each call and hold no pointer of
// their own, so they show the job as the last command left it.
class ToolpathListTest : public tl::test::ControllerTest
{
protected:
    std::shared_ptr<CJob> Job() { return Controller().GetDoc()->GetJob(); }
    // Puts an operation into the job and clears its dirty flag only after that, so that a later
    // IsDirty() speaks of the command under test and not of the adding. A refused add is a
    // non-fatal failure: the operation is returned all the same and the test runs on.
    std::shared_ptr<CMachineOp> Add(std::shared_ptr<CMachineOp> op)
    {
        EXPECT_TRUE(Job()->AddMachineOp(op));
        op->ClearDirty();
        return op;
    }
    // With an empty string the member is still there, so the tests can tell an empty id from
    // arguments that hold no UUID at all.
    static json_value WithUuid(const std::string& uuid)
    {
        json_value args;
        args["UUID"].set_string(uuid);
        return args;
    }
    // The list comes back by value, a snapshot of that moment, so a test must call this again
    // after each command.
    std::vector<std::shared_ptr<CMachineOp>> Ops(unsigned setup)
    {
        return Job()->GetSetup(setup)->GetMachineOps();
    }
};

// The operations pile up in one job, as none is removed between rounds. By the last round eleven
// kinds are there together, and the UUID alone must lead to the right one and so to its command
// name.
TEST_F(ToolpathListTest, EditQueuesTheCommandOfTheOperationsKindWithTheSameArguments)
{
    struct Case
    {
        const char* name;
        // A factory instead of a finished object, so that each operation is made in its own round.
        std::function<std::shared_ptr<CMachineOp>()> make;
        const char* command;
    };
    const std::vector<Case> cases = {
        {"cutout", tlOp2D::Create, "cutout_toolpath"},
        {"drilling", tlOpDrilling::Create, "drill"},
        {"3-D finishing", tlOpFinish::Create, "finishing3d_toolpath"},
        {"parallel finishing", tlOpParallelFinish::Create, "parallel_finish_toolpath"},
        {"pencil", tlOpPencil::Create, "pencil_finish_toolpath"},
        {"pocket", tlOpPocket::Create, "toolpath_pocket"},
        {"roughing", tlOpRough::Create, "roughing_toolpath"},
        {"contour", tlOpContour::Create, "toolpath_contour"},
        {"waterline", tlOpWaterline::Create, "waterline_finish_toolpath"},
        {"facing", tlOpFace::Create, "facing_toolpath"},
        {"stock-edge preparation", tlOpStockEdgePrep::Create, "StockPrepToolpath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto op = Add(c.make());
        json_value args = WithUuid(op->GetUuid());
        // A member beyond the UUID. It must turn up in the queued command, which shows that the
        // whole argument object is handed on and not just the id.
        args["extra"].set_int(7);
        ASSERT_TRUE(Controller().RunCommand("EditToolpath", args));
        // A wrong count has to stop the test here, since the next line takes the front of the
        // queue and that needs an entry.
        ASSERT_EQ(Controller().GetQueuedCount(), 1u) << "queued, not run";
        // A reference into the queue, so it can be used only until ClearQueue() at the end of the
        // round.
        const CTolvane::QueuedCommand& queued = Controller().GetQueue().front();
        EXPECT_EQ(queued.name, c.command);
        std::string uuid;
        EXPECT_TRUE(queued.args.get("UUID").get_string(uuid));
        EXPECT_EQ(uuid, op->GetUuid());
        int32_t extra = 0;
        EXPECT_TRUE(queued.args.get("extra").get_int(extra, false)) << "every member passed on";
        EXPECT_EQ(extra, 7);
        // Asking for the editor changes nothing in the operation yet. Add() cleared the flag, so a
        // set one would come from the command.
        EXPECT_FALSE(op->IsDirty());
        // Without this the next round would count two entries instead of one.
        Controller().ClearQueue();
    }
    EXPECT_TRUE(shell.errors.empty());
}

// Deletion appears here only with an unknown id, because without an id it means all operations and
// is no error. Every row must return false, report exactly one message and leave both the queue
// and the job as they were.
TEST_F(ToolpathListTest, EachCommandRefusesAMissingIdAndAnUnknownOperation)
{
    // One real operation stays in the job, so an unknown id is searched for in a list that is not
    // empty, and the last check can show that nothing was deleted.
    Add(tlOpRough::Create());
    json_value notAString;
    // The member exists but is no string. It must end in the same message as a missing one.
    notAString["UUID"].set_int(5);
    const json_value none;
    struct Case
    {
        const char* name;
        const char* command;
        json_value args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"edit without arguments", "EditToolpath", none, "No toolpath ID to edit."},
        {"edit with a number", "EditToolpath", notAString, "No toolpath ID to edit."},
        {"edit with an empty id", "EditToolpath", WithUuid(""), "No toolpath ID to edit."},
        {"edit of an unknown id", "EditToolpath", WithUuid("MOP-none"), "Toolpath not found"},
        {"delete of an unknown id", "DeleteToolpath", WithUuid("MOP-none"), "Toolpath not found"},
        {"rename without arguments", "rename_toolpath", none, "No toolpath ID."},
        {"rename with a number", "rename_toolpath", notAString, "No toolpath ID."},
        {"rename of an unknown id", "rename_toolpath", WithUuid("MOP-none"), "Toolpath not found"},
    };
    // No answers are set up: a question asked by mistake would show in seen().
    DialogAnswerer answerer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages add up in the shell. Emptying the list lets each round compare it with exactly
        // one expected message.
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand(c.command, c.args));
        EXPECT_EQ(shell.errors, std::vector<std::string>{c.error});
    }
    EXPECT_TRUE(answerer.seen().empty()) << "nothing is asked";
    EXPECT_EQ(Controller().GetQueuedCount(), 0u);
    EXPECT_EQ(Ops(0).size(), 1u);
}

// Runs the command twice on the same job. "No" must leave both setups and the modified flag alone,
// "Yes" must empty both setups. Declining is no failure, so RunCommand returns true both times.
TEST_F(ToolpathListTest, DeletingAllAsksFirstAndEmptiesEverySetup)
{
    // The flip setups come first. The two operations added after them are then found in setup 1 as
    // well, which gives the command two lists to empty.
    Job()->MakeFlipSetups();
    ASSERT_EQ(Job()->GetSetupCount(), 2u);
    Add(tlOpRough::Create());
    Add(tlOpFace::Create());
    ASSERT_EQ(Ops(1).size(), 2u) << "the flip job's second setup holds copies";
    // Clears whatever the preparation marked, so that both IsModified() checks below speak of the
    // command alone.
    Controller().GetDoc()->ClearModified();

    DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    EXPECT_TRUE(Controller().RunCommand("DeleteToolpath"));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Confirm");
    EXPECT_EQ(answerer.seen()[0].message,
              L"Are you sure you want to delete all toolpaths?  This cannot be undone.");
    EXPECT_EQ(Ops(0).size(), 2u);
    EXPECT_EQ(Ops(1).size(), 2u);
    EXPECT_FALSE(Controller().GetDoc()->IsModified());

    answerer.Answer(wxID_YES);
    // Here an empty id counts as none and means all operations, while EditToolpath refuses it.
    EXPECT_TRUE(Controller().RunCommand("DeleteToolpath", WithUuid("")));
    EXPECT_TRUE(Ops(0).empty());
    EXPECT_TRUE(Ops(1).empty());
    EXPECT_TRUE(Controller().GetDoc()->IsModified()) << "closing must ask, or the deletion is lost";
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_TRUE(shell.errors.empty());
}

// One answerer serves all three questions, so seen() grows by one per command and the indexes 0, 1
// and 2 follow the order of the commands.
TEST_F(ToolpathListTest, DeletingOneAsksAboutItsNameAndRemovesOnlyIt)
{
    const auto rough = Add(tlOpRough::Create());
    const auto face = Add(tlOpFace::Create());
    // Only this operation gets a name. The other stays unnamed, so its question has to fall back
    // on the default name.
    face->SetName(L"Top face");
    Controller().GetDoc()->ClearModified();

    DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    EXPECT_TRUE(Controller().RunCommand("DeleteToolpath", WithUuid(rough->GetUuid())));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].message,
              L"Are you sure you want to delete '" + rough->GetDefaultName() + L"'?  This cannot be undone.")
        << "an operation never named is asked about by its default name";
    EXPECT_EQ(answerer.seen()[0].title, L"Confirm");
    EXPECT_EQ(Ops(0).size(), 2u);
    EXPECT_FALSE(Controller().GetDoc()->IsModified());

    answerer.Answer(wxID_YES);
    EXPECT_TRUE(Controller().RunCommand("DeleteToolpath", WithUuid(face->GetUuid())));
    EXPECT_EQ(answerer.seen()[1].message,
              L"Are you sure you want to delete 'Top face'?  This cannot be undone.");
    // Shared pointers compare by address, so the one left must be the very object added first and
    // not a copy of it.
    EXPECT_EQ(Ops(0), std::vector<std::shared_ptr<CMachineOp>>{rough});
    EXPECT_TRUE(Controller().GetDoc()->IsModified());

    // A name holding braces is shown as it stands.
    rough->SetName(L"{} {}");
    answerer.Answer(wxID_NO);
    EXPECT_TRUE(Controller().RunCommand("DeleteToolpath", WithUuid(rough->GetUuid())));
    // If the name were itself read as a format string, its braces would be taken for placeholders
    // and would not come out unchanged.
    EXPECT_EQ(answerer.seen()[2].message,
              L"Are you sure you want to delete '{} {}'?  This cannot be undone.");
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Three renames of one operation, each starting from the name the one before left: text accepted,
// text cancelled, then an empty text accepted.
TEST_F(ToolpathListTest, RenamingStoresTheTextAsTypedAndNeverAsksForARecalculation)
{
    const auto op = Add(tlOpRough::Create());
    // Taken before the first rename, as the reference for the preset text and for the name that an
    // empty input restores.
    const std::wstring defaultName = op->GetDefaultName();
    Controller().GetDoc()->ClearModified();
    DialogAnswerer answerer;

    // The blanks at both ends are deliberate: the stored name must still have them, so the input
    // may not be trimmed.
    answerer.Type("  Rough pass 1 ", wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("rename_toolpath", WithUuid(op->GetUuid())));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].message, L"Enter new toolpath name");
    EXPECT_EQ(answerer.seen()[0].text, defaultName) << "preset with the current name";
    EXPECT_EQ(op->GetName(), L"  Rough pass 1 ");
    EXPECT_FALSE(op->IsDirty());
    EXPECT_TRUE(Controller().GetDoc()->IsModified()) << "the name is saved with the job";

    // The typed text must be dropped on Cancel, yet the command still returns true, as a cancelled
    // question is no error.
    answerer.Type("Other", wxID_CANCEL);
    EXPECT_TRUE(Controller().RunCommand("rename_toolpath", WithUuid(op->GetUuid())));
    EXPECT_EQ(answerer.seen()[1].text, L"  Rough pass 1 ");
    EXPECT_EQ(op->GetName(), L"  Rough pass 1 ");

    answerer.Type("", wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("rename_toolpath", WithUuid(op->GetUuid())));
    EXPECT_EQ(op->GetName(), defaultName) << "an empty name brings the default back";
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_TRUE(shell.errors.empty());
}

} // namespace

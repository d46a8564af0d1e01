// The facing and stock-edge preparation commands run by name through the
// controller, their dialogs answered as a user would: refusals, create and
// edit, Cancel, and the settings remembered for the next new operation.
#include "dialogs/StockPassDialog.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "gui/EntryHelpers.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tl::test::DialogAnswerer;
using tl::test::TextOf;
using tl::test::Type;
using Dialog = StockPassDialog;

// Without a "UUID" argument the commands make a new operation; with one they edit the operation it
// names. The tests follow both paths by comparing the job's operations and the settings kept in
// the preferences, read through these helpers.
class StockPassCommandTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }
    void LoadBox()
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(100, 50, 20));
        // The stock is exactly the part's box, without margins.
        Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 50, 20)));
        SetDisplayMM(*CTolvane::GetPreferences(), true);
    }
    // Only the first setup is read, so the counts in the tests are of its operations.
    std::vector<std::shared_ptr<CMachineOp>> Ops() { return Job()->GetSetup(0)->GetMachineOps(); }
    static json_value WithUuid(const std::string& uuid)
    {
        json_value args;
        args["UUID"].set_string(uuid);
        return args;
    }
    // A key that was never stored gives a value that is not valid, which the refusal test uses to
    // show that nothing was remembered.
    static const json_value& Stored(const char* key) { return CTolvane::GetPreferences()->get(key); }
    static std::string Text(const json_value& value)
    {
        std::string text;
        // Comparing the compact text compares the whole record at once, so a change in one setting
        // is enough to fail a test.
        value.write_compact(text);
        return text;
    }
};

TEST_F(StockPassCommandTest, RefusalsWithoutAPartOrWithAnIdOfNoSuchOperation)
{
    struct Case
    {
        const char* name;
        bool loaded;
        const char* command;
        bool editRoughing; // else an unknown id; ignored without a part
        const char* error; // empty: cancelled without a message
    };
    // The same mistake is answered differently: facing reports a missing toolpath, while stock
    // prep just gives up.
    const std::vector<Case> cases = {
        {"facing without a part", false, "facing_toolpath", false, "No file loaded"},
        {"stock prep without a part", false, "StockPrepToolpath", false, "No file loaded"},
        {"facing of an unknown id", true, "facing_toolpath", false, "No toolpath."},
        {"facing of a roughing operation", true, "facing_toolpath", true, "No toolpath."},
        {"stock prep of an unknown id", true, "StockPrepToolpath", false, ""},
        {"stock prep of a roughing operation", true, "StockPrepToolpath", true, ""},
    };
    DialogAnswerer answerer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so part and operations are cleared first and no case
        // depends on the one before.
        Doc()->SetGeometry(nullptr);
        Job()->ClearMachineOps();
        if (c.loaded) LoadBox();
        const auto rough = std::make_shared<tlOpRough>();
        ASSERT_TRUE(Job()->AddMachineOp(rough));
        rough->ClearDirty();
        Job()->SetTolerance(0.05);
        // The flag is cleared again after the tolerance change, so if it is set at the end the
        // command did it.
        rough->ClearDirty();
        shell.errors.clear();
        // With a part loaded the id is either that of a real operation of the wrong kind or one
        // that no operation has.
        const json_value args =
            !c.loaded ? json_value() : WithUuid(c.editRoughing ? rough->GetUuid() : "MOP-none");
        EXPECT_FALSE(Controller().RunCommand(c.command, args));
        // The whole list is compared, so a second message would fail the case as well.
        EXPECT_EQ(shell.errors, std::string(c.error).empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.error});
        EXPECT_EQ(Ops().size(), 1u) << "nothing added";
        EXPECT_FALSE(rough->IsDirty()) << "the other operation is not touched";
    }
    EXPECT_TRUE(answerer.seen().empty()) << "no dialog opens";
    EXPECT_FALSE(Stored("faceDefaults").is_valid());
    EXPECT_FALSE(Stored("stockEdgePrepDefaults").is_valid());
}

TEST_F(StockPassCommandTest, ANewOperationShowsItsToolsCuttingDataAndOkAddsItAndRemembersIt)
{
    LoadBox();
    struct Case
    {
        const char* name;
        const char* command;
        const char* key;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {"facing", "facing_toolpath", "faceDefaults", "Facing Toolpath"},
        {"stock prep", "StockPrepToolpath", "stockEdgePrepDefaults", "Stock Prep Toolpath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without operations, so the single one found after OK is the one the
        // command made.
        Job()->ClearMachineOps();
        DialogAnswerer answerer;
        // The texts are gathered while the dialog is up but checked later, because the expected
        // numbers need the operation's tool, known only after OK.
        std::vector<wxString> shown;
        answerer.Press(wxID_OK, [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetTitle(), c.caption);
            // The order of the ids must match the order of the expected list below.
            for (const int id : {Dialog::ID_FEEDRATE, Dialog::ID_PLUNGE_RATE, Dialog::ID_STEPDOWN})
                shown.push_back(TextOf(dialog, id));
            // Stock prep still shows its own 2.000 although the facing case before it stored 4.5,
            // so the two kinds keep separate records.
            EXPECT_EQ(TextOf(dialog, Dialog::ID_DISTANCE),
                      c.key == std::string("faceDefaults") ? "0.000" : "2.000")
                << "the record's default";
            EXPECT_EQ(TextOf(dialog, Dialog::ID_MAX_DEPTH), "2.000");
            Type(dialog, Dialog::ID_DISTANCE, "4.5");
            Type(dialog, Dialog::ID_MAX_DEPTH, "3.25");
        });
        ASSERT_TRUE(Controller().RunCommand(c.command));
        EXPECT_EQ(answerer.unexpected(), 0);
        const auto ops = Ops();
        // The check must stop the test here, since the first element is read next.
        ASSERT_EQ(ops.size(), 1u);
        const std::shared_ptr<CMachineOp> op = ops[0];
        EXPECT_TRUE(op->IsEnabled());
        // The feeds and speeds shown were those calculated for its tool on
        // the current machine in the document's material.
        ASSERT_TRUE(op->GetTool());
        // The expected values come from the same calculation with the operation's own tool, so the
        // test holds whichever tool the command picks.
        const FeedsAndSpeeds expected = CalculateFeedsAndSpeedsForTool(
            Controller().GetMachineStore().GetCurrentMachine(), Doc()->GetMaterial(), op->GetTool(), false);
        EXPECT_EQ(shown, (std::vector<wxString>{tlGUI::FormatLength(expected.feedrate, true, 1),
                                                tlGUI::FormatLength(expected.plungerate, true, 1),
                                                tlGUI::FormatLength(expected.stepdown, true, -1)}));
        // The dialog shows one decimal, so reading the rate back from its text could be off by up
        // to 0.05. The tight tolerance demands the full value for a field nobody edited.
        EXPECT_NEAR(op->GetFeedRate().GetMM(), expected.feedrate, 1e-6);
        EXPECT_TRUE(Job()->IsModified());
        // The remembered settings are the operation's, tool included.
        EXPECT_EQ(Text(Stored(c.key)), Text(op->ToJson()));

        // The next new operation starts from them: the typed distance and
        // depth come back.
        answerer.Press(wxID_CANCEL, [&](wxDialog& shown) {
            EXPECT_EQ(TextOf(shown, Dialog::ID_DISTANCE), "4.500");
            EXPECT_EQ(TextOf(shown, Dialog::ID_MAX_DEPTH), "3.250");
        });
        // The copy is taken between the two runs, so it already holds the result of OK and can
        // only be changed by the cancelled run.
        const std::string stored = Text(Stored(c.key));
        EXPECT_FALSE(Controller().RunCommand(c.command));
        EXPECT_EQ(Ops().size(), 1u) << "a cancelled new operation is dropped";
        EXPECT_EQ(Text(Stored(c.key)), stored) << "Cancel stores nothing";
        EXPECT_TRUE(shell.errors.empty());
    }
}

TEST_F(StockPassCommandTest, EditingChangesTheOperationInPlaceAndCancelLeavesItAsItWas)
{
    LoadBox();
    Job()->SetTolerance(0.04);
    auto face = std::make_shared<tlOpFace>();
    auto prep = std::make_shared<tlOpStockEdgePrep>();
    ASSERT_TRUE(Job()->AddMachineOp(face));
    ASSERT_TRUE(Job()->AddMachineOp(prep));
    // Two unequal margins make it visible at the end which one the dialog shows and what OK does
    // with the other.
    prep->SetMargins(3.0, 5.0); // as a loaded job may hold them
    struct Case
    {
        const char* name;
        std::shared_ptr<CMachineOp> op;
        const char* command;
        int button;
    };
    // Cancel comes before OK for each operation, because the Cancel check expects the first
    // stepdown, 2.0 or 1.0, which OK then replaces with 0.75.
    const std::vector<Case> cases = {
        {"facing, Cancel", face, "facing_toolpath", wxID_CANCEL},
        {"facing, OK", face, "facing_toolpath", wxID_OK},
        {"stock prep, Cancel", prep, "StockPrepToolpath", wxID_CANCEL},
        {"stock prep, OK", prep, "StockPrepToolpath", wxID_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The job's tolerance goes from 0.04 to 0.03 for Cancel and back to 0.04 for OK, so it
        // differs from the previous value in each pass.
        Job()->SetTolerance(c.button == wxID_OK ? 0.04 : 0.03);
        // 0.5 matches neither job tolerance, so after OK an equal value shows that the operation
        // took over the job's.
        c.op->SetTolerance(Dimension::Millimetres(0.5));
        c.op->ClearDirty();
        // The flags are cleared after all the setup calls, so what is found set later comes from
        // the command.
        Doc()->ClearModified();
        // Taken after the setup, so the text includes the 0.5 tolerance that Cancel has to leave
        // alone.
        const std::string before = Text(c.op->ToJson());
        const std::string stored = Text(Stored(c.op->GetDefaultsKey()));
        DialogAnswerer answerer;
        answerer.Press(c.button, [&](wxDialog& shown) {
            // The dialog has one distance field and fills it from the x margin, 3.000, not from
            // the 5.0 in y.
            EXPECT_EQ(TextOf(shown, Dialog::ID_DISTANCE), c.op == prep ? "3.000" : "0.000");
            Type(shown, Dialog::ID_STEPDOWN, "0.75");
        });
        EXPECT_EQ(Controller().RunCommand(c.command, WithUuid(c.op->GetUuid())), c.button == wxID_OK);
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(Ops().size(), 2u) << "held once";
        // Facing was added first, so it has index 0 and stock prep index 1. Comparing pointers
        // shows that the edit did not swap in a new object.
        EXPECT_EQ(Ops()[c.op == face ? 0 : 1], c.op) << "the same object";
        if (c.button == wxID_CANCEL) {
            EXPECT_FALSE(c.op->IsDirty());
            EXPECT_FALSE(Doc()->IsModified());
            EXPECT_EQ(Text(c.op->ToJson()), before);
            // The cast to a reference throws if the operation is of another kind, so no null check
            // is needed.
            EXPECT_NEAR(dynamic_cast<StockPassOp&>(*c.op).GetStepdown().GetMM(), c.op == prep ? 2.0 : 1.0,
                        1e-12);
            EXPECT_EQ(Text(Stored(c.op->GetDefaultsKey())), stored);
            continue;
        }
        EXPECT_TRUE(c.op->IsDirty());
        EXPECT_NEAR(c.op->GetTolerance().GetMM(), Job()->GetTolerance(), 1e-12);
        EXPECT_NEAR(dynamic_cast<StockPassOp&>(*c.op).GetStepdown().GetMM(), 0.75, 1e-12);
        // Editing, too, updates what the next new operation of this kind will start from.
        EXPECT_EQ(Text(Stored(c.op->GetDefaultsKey())), Text(c.op->ToJson()));
        EXPECT_NE(Text(c.op->ToJson()), before);
        EXPECT_TRUE(Doc()->IsModified()) << "closing must ask, or the edit is lost";
    }
    // Read after the last OK. The distance was never typed, yet y went from 5.0 to 3.0, because OK
    // writes the one shown distance to both sides.
    const StockEdgePrepSettings settings = prep->GetSettings();
    EXPECT_EQ(settings.xMargin, 3.0);
    EXPECT_EQ(settings.yMargin, 3.0) << "one distance is edited for both sides";
    EXPECT_TRUE(shell.errors.empty());
}

} // namespace

/*
 * Checks how the controller runs, refuses, queues and reports commands. A ScriptedCommand
 * registers itself on construction, writes its name to the test's log when Run starts and then
 * does the work the test gave it, which may call back into the controller. The log therefore shows
 * which commands ran and in what order, while a recording shell shows the error boxes and
 * refreshes that followed. Requests arrive directly through RunCommand or through the queue, which
 * is drained only while no command is running.
 */
#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"

#include "tl/core/Exception.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using DispatchTest = tl::test::ControllerTest;

// A command whose work is given by the test; it records each run with the
// arguments' "tag" member when there is one.
class ScriptedCommand : public CCAMCommand
{
public:
    using Work = std::function<Result(CTolvane*, const json_value&)>;

    // The log is held by reference, so a test must declare it before the command and keep it alive
    // as long.
    ScriptedCommand(const char* name, bool mayNest, std::vector<std::string>& log, Work work = {},
                    bool blocksClose = false)
        : CCAMCommand(kAvailableAlways, name, mayNest), m_log(log), m_work(std::move(work)),
          m_blocksClose(blocksClose)
    {}

    bool BlocksClose() const override { return m_blocksClose; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc*, const json_value& args) override
    {
        std::string tag;
        // Without a "tag" member the string stays empty and the entry is the bare name; with tag
        // "b" it reads "QSecond:b".
        args.get("tag").get_string(tag);
        // Written before the work starts, so a command that throws is still logged, and an outer
        // command comes before those it runs. GetName gives the registered spelling, whatever case
        // the caller used.
        m_log.push_back(std::string(GetName()) + (tag.empty() ? "" : ":" + tag));
        return m_work ? m_work(controller, args) : Result::Ok();
    }

private:
    std::vector<std::string>& m_log;
    Work m_work;
    bool m_blocksClose;
};

json_value Tagged(const char* tag)
{
    json_value args;
    args["tag"].set_string(tag);
    return args;
}

// Ends the message of each exception the controller reports; an error that a command returns is
// shown without it.
const std::string kUnstable = "\nProgram may be in an unstable state.\nPlease exit and restart.\n";

} // namespace

TEST_F(DispatchTest, OutcomesOfASingleCommand)
{
    struct Case
    {
        const char* name;
        ScriptedCommand::Work work;
        bool returns;
        std::vector<std::string> errors;
        bool refreshed;
    };
    // The rows fall into two groups. A command that returns, even cancelled or with an error, is
    // followed by a refresh. One that throws, or during which the controller shuts down, is not.
    const std::vector<Case> cases = {
        {"ok", [](CTolvane*, const json_value&) { return Result::Ok(); }, true, {}, true},
        {"cancelled shows nothing",
         [](CTolvane*, const json_value&) { return Result::Cancelled(); },
         false,
         {},
         true},
        {"error shows its message",
         [](CTolvane*, const json_value&) { return Result::Error("Broken"); },
         false,
         {"Broken"},
         true},
        {"empty error shows an empty box",
         [](CTolvane*, const json_value&) { return Result(); },
         false,
         {""},
         true},
        {"length error",
         [](CTolvane*, const json_value&) -> Result { throw std::length_error("vector"); },
         false,
         {"Error: Memory Allocation Error: vector" + kUnstable},
         false},
        {"standard exception",
         [](CTolvane*, const json_value&) -> Result { throw std::runtime_error("disk"); },
         false,
         {"Error: disk" + kUnstable},
         false},
        {"library exception",
         [](CTolvane*, const json_value&) -> Result { throw tl::Exception("index"); },
         false,
         {"Error: index" + kUnstable},
         false},
        {"shutdown while running is not reported",
         [](CTolvane* c, const json_value&) {
             // The controller is already shutting down when the error comes back, so "late" must
             // reach no error box.
             c->Shutdown();
             return Result::Error("late");
         },
         false,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        ScriptedCommand command("Single", false, log, c.work);
        tl::test::RecordingShell recorder;
        // Each row gets its own controller, because one that has been shut down refuses further
        // commands. The recorder is declared first so that it outlives the controller that points
        // to it.
        CTolvane controller;
        controller.SetShell(&recorder);

        EXPECT_EQ(c.returns, controller.RunCommand("single"));
        EXPECT_EQ(1u, log.size());
        EXPECT_EQ(c.errors, recorder.errors);
        // The expected order of the refresh calls; the comparison fails if one is missing, added
        // or moved.
        const std::vector<std::string> refresh = {"side panel", "toolpath list", "undo menu"};
        EXPECT_EQ(c.refreshed ? refresh : std::vector<std::string>{}, recorder.calls);
        EXPECT_FALSE(controller.IsBusy());
        EXPECT_FALSE(command.IsRunning()) << "a command that threw stays runnable";
    }
}

TEST_F(DispatchTest, RefusalsAreSilent)
{
    std::vector<std::string> log;
    ScriptedCommand open("DispOpen", false, log);
    CTolvane& controller = Controller();

    EXPECT_TRUE(controller.RunCommand("DISPOPEN"));
    EXPECT_FALSE(controller.RunCommand("NoSuchCommand"));
    EXPECT_FALSE(controller.RunCommand(""));

    // Disabling finds the command without regard to case and returns false for an unknown name. A
    // disabled command is then refused just like an unknown one: false, and no error box.
    EXPECT_TRUE(controller.DisableCommand("dispopen"));
    EXPECT_FALSE(controller.DisableCommand("NoSuchCommand"));
    EXPECT_FALSE(controller.RunCommand("DispOpen"));
    controller.EnableAllCommands();
    EXPECT_TRUE(controller.RunCommand("DispOpen"));

    // Two entries for three requests by this name: the one made while it was disabled never
    // reached Run.
    EXPECT_EQ((std::vector<std::string>{"DispOpen", "DispOpen"}), log);
    EXPECT_TRUE(shell.errors.empty());
}

TEST_F(DispatchTest, WithoutAMainWindowNothingIsRefreshedOrShown)
{
    std::vector<std::string> log;
    ScriptedCommand fails("NoFrameFails", false, log,
                          [](CTolvane*, const json_value&) { return Result::Error("unseen"); });
    CTolvane& controller = Controller();
    // With the shell reporting no window, the command still runs and its failure still comes back
    // as false; just the refresh and the error box are left out.
    shell.alive = false;
    EXPECT_FALSE(controller.RunCommand("NoFrameFails"));
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(1u, log.size());
}

TEST_F(DispatchTest, NestingRulesAsATableOfInnerCommands)
{
    // While "Outer" (may not nest) runs, it asks for each inner command.
    struct Case
    {
        const char* name;
        const char* outer;
        const char* inner;
        bool runs;
    };
    // Only the inner command's own setting decides. An outer command that may nest does not let a
    // plain one run inside it.
    const Case cases[] = {
        {"non-nesting inside non-nesting", "NestOuter", "NestPlain", false},
        {"nesting inside non-nesting", "NestOuter", "NestTools", true},
        {"non-nesting inside nesting", "NestToolsOuter", "NestPlain", false},
        {"nesting inside nesting", "NestToolsOuter", "NestTools", true},
    };
    CTolvane& controller = Controller();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        // Starts as the opposite of the expected answer, so the check below fails if the outer
        // command's work never ran.
        bool innerResult = !c.runs;
        ScriptedCommand plain("NestPlain", false, log);
        ScriptedCommand tools("NestTools", true, log);
        ScriptedCommand outer("NestOuter", false, log, [&](CTolvane* ctl, const json_value&) {
            innerResult = ctl->RunCommand(c.inner);
            return Result::Ok();
        });
        ScriptedCommand toolsOuter("NestToolsOuter", true, log, [&](CTolvane* ctl, const json_value&) {
            innerResult = ctl->RunCommand(c.inner);
            return Result::Ok();
        });
        EXPECT_TRUE(controller.RunCommand(c.outer));
        EXPECT_EQ(c.runs, innerResult);
        // The outer command is always logged; a second entry appears only when the inner one was
        // let in.
        EXPECT_EQ(c.runs ? 2u : 1u, log.size());
        EXPECT_FALSE(controller.IsBusy());
    }
}

// A nesting command returning inside another must not make the controller
// look idle: the queue would then take requests off and drop them.
TEST_F(DispatchTest, ANestedCommandReturningKeepsTheOuterOneBusy)
{
    std::vector<std::string> log;
    bool busyAfterNested = false;
    std::size_t queuedAfterDrain = 0;
    ScriptedCommand tools("KeepTools", true, log);
    ScriptedCommand plain("KeepPlain", false, log);
    ScriptedCommand save(
        "KeepSave", false, log,
        [&](CTolvane* ctl, const json_value&) {
            // This inner run ends while KeepSave is still running, so its return must not clear
            // the busy state.
            ctl->RunCommand("KeepTools");
            busyAfterNested = ctl->IsBusy();
            ctl->QueueCommand("KeepPlain");
            ctl->RunQueuedCommands(); // as the idle handler would inside a modal loop
            queuedAfterDrain = ctl->GetQueuedCount();
            return Result::Ok();
        },
        true);
    CTolvane& controller = Controller();

    EXPECT_TRUE(controller.RunCommand("KeepSave"));
    EXPECT_TRUE(busyAfterNested);
    EXPECT_EQ(1u, queuedAfterDrain) << "the request stays queued while the outer command runs";
    // With the outer command finished, the same request now runs, which shows that it was kept and
    // not lost.
    controller.RunQueuedCommands();
    EXPECT_EQ((std::vector<std::string>{"KeepSave", "KeepTools", "KeepPlain"}), log);
    EXPECT_EQ(0u, controller.GetQueuedCount());
}

TEST_F(DispatchTest, QueueRunsInOrderAndFollowUpsLast)
{
    std::vector<std::string> log;
    ScriptedCommand first("QFirst", false, log, [](CTolvane* ctl, const json_value&) {
        // Queued while the drain is under way, this request goes behind those already waiting, so
        // QSecond still runs before it. The same drain picks it up, as one call empties the queue.
        ctl->QueueCommand("QThird", Tagged("follow-up"));
        return Result::Ok();
    });
    ScriptedCommand second("QSecond", false, log);
    ScriptedCommand third("QThird", false, log);
    CTolvane& controller = Controller();

    controller.QueueCommand("qfirst");
    controller.QueueCommand("NoSuchCommand"); // refused and dropped
    controller.QueueCommand("QSecond", Tagged("b"));
    // The result is true although one of the requests named an unknown command.
    EXPECT_TRUE(controller.RunQueuedCommands());
    EXPECT_EQ((std::vector<std::string>{"QFirst", "QSecond:b", "QThird:follow-up"}), log);
    EXPECT_EQ(0u, controller.GetQueuedCount());
}

TEST_F(DispatchTest, DrainWhileBusyRunsNothing)
{
    std::vector<std::string> log;
    std::size_t queuedInside = 0;
    ScriptedCommand queued("BusyQueued", false, log);
    ScriptedCommand runner("BusyRunner", false, log, [&](CTolvane* ctl, const json_value&) {
        // Called from inside a running command, the drain must leave at once with the request
        // untouched; otherwise BusyQueued would be taken off and refused, as it may not nest.
        ctl->RunQueuedCommands();
        queuedInside = ctl->GetQueuedCount();
        return Result::Ok();
    });
    CTolvane& controller = Controller();
    controller.QueueCommand("BusyQueued");
    EXPECT_TRUE(controller.RunCommand("BusyRunner"));
    EXPECT_EQ(1u, queuedInside);
    EXPECT_EQ((std::vector<std::string>{"BusyRunner"}), log);
}

TEST_F(DispatchTest, ShutdownStopsBothWaysAndEveryCommand)
{
    std::vector<std::string> log;
    ScriptedCommand command("ShutCommand", false, log);
    CTolvane& controller = Controller();
    controller.QueueCommand("ShutCommand");
    // Shutting down empties the queue, tells registered commands to stop and closes both ways in:
    // later requests are not queued, and direct runs return false.
    controller.Shutdown();
    EXPECT_TRUE(controller.IsShuttingDown());
    EXPECT_EQ(0u, controller.GetQueuedCount());
    EXPECT_TRUE(command.IsStopping());

    controller.QueueCommand("ShutCommand");
    EXPECT_EQ(0u, controller.GetQueuedCount());
    controller.RunQueuedCommands();
    EXPECT_FALSE(controller.RunCommand("ShutCommand"));
    EXPECT_TRUE(log.empty());
}

TEST_F(DispatchTest, BlockingCloseOnlyWhileABlockingCommandRuns)
{
    std::vector<std::string> log;
    bool blockingInside = false;
    ScriptedCommand save(
        "BlockSaveJob", false, log,
        [&](CTolvane* ctl, const json_value&) {
            // Taken during the run, because the answer is true only between the start and the end
            // of a command whose BlocksClose gives true.
            blockingInside = ctl->IsBlockingClose();
            return Result::Ok();
        },
        true);
    CTolvane& controller = Controller();
    EXPECT_FALSE(controller.IsBlockingClose());
    EXPECT_TRUE(controller.RunCommand("BlockSaveJob"));
    EXPECT_TRUE(blockingInside);
    EXPECT_FALSE(controller.IsBlockingClose());
}

TEST_F(DispatchTest, OtherExceptionsPassOnWithoutLeavingTheControllerBusy)
{
    std::vector<std::string> log;
    // An int is not derived from std::exception, so the controller does not turn it into an error
    // box and it reaches the caller of RunCommand.
    ScriptedCommand odd("OddThrow", false, log, [](CTolvane*, const json_value&) -> Result { throw 42; });
    ScriptedCommand next("OddNext", false, log);
    CTolvane& controller = Controller();
    EXPECT_THROW(controller.RunCommand("OddThrow"), int);
    EXPECT_FALSE(controller.IsBusy());
    EXPECT_FALSE(odd.IsRunning());
    // This command may not nest, so it would be refused if the one that threw still counted as
    // running.
    EXPECT_TRUE(controller.RunCommand("OddNext"));
}

TEST_F(DispatchTest, LookupAndValidation)
{
    std::vector<std::string> log;
    ScriptedCommand open("ValOpen", false, log);
    CTolvane& controller = Controller();
    EXPECT_EQ(&open, controller.FindCommand("valopen"));
    EXPECT_EQ(&open, controller.GetCommand("VALOPEN"));
    EXPECT_EQ("ValOpen", controller.ValidateCommandName("ValOpen"));
    // The exception is caught by hand because its message is compared too; ADD_FAILURE marks the
    // test as failed if nothing was thrown.
    try {
        controller.ValidateCommandName("Missing");
        ADD_FAILURE() << "no exception";
    } catch (const tl::Exception& e) {
        EXPECT_EQ("Command Missing cannot be validated.", e.message);
    }
}

/*
 * Checks the command registry and the Result type without a controller or a document. Constructing
 * a TestCommand registers it and destroying it takes it out again, so the scope of a local
 * variable decides what a lookup or a count sees. Execute drives a command through its base class
 * into Run, where the test's lambda can look at the running state from inside. The last test
 * covers Result alone.
 */
#include "controller/CAMCommand.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A command whose work is given by the test.
class TestCommand : public CCAMCommand
{
public:
    using Work = std::function<Result(TestCommand&)>;

    TestCommand(const char* name, bool mayNest = false, Work work = {}, int32_t mask = kAvailableAlways)
        : CCAMCommand(mask, name, mayNest), m_work(std::move(work))
    {}

    void Stop() override
    {
        // The log pointer stays null unless a test sets it, so commands of other tests ignore a
        // stop.
        if (m_stopLog) m_stopLog->push_back(GetName());
    }

    std::vector<std::string>* m_stopLog = nullptr;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        // An empty Work counts as success, so tests that need just a registered name pass no
        // lambda.
        return m_work ? m_work(*this) : Result::Ok();
    }

private:
    Work m_work;
};

Result Execute(CCAMCommand& command)
{
    // Null controller and document are enough here, since TestCommand's Run ignores both.
    return command.Execute(nullptr, nullptr, json_value());
}

} // namespace

TEST(CommandRegistry, FindsByNameWithoutRegardToCaseAndNothingElse)
{
    TestCommand open("RegOpen");
    struct Case
    {
        const char* name;
        const char* lookup;
        bool found;
    };
    const Case cases[] = {
        {"as registered", "RegOpen", true},    {"small letters", "regopen", true},
        {"capitals", "REGOPEN", true},         {"mixed", "rEgOpEn", true},
        {"trailing blank", "RegOpen ", false}, {"leading blank", " RegOpen", false},
        {"prefix only", "RegOp", false},       {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found ? &open : nullptr, FindCommand(c.lookup));
    }
}

TEST(CommandRegistry, DuplicateNameIsNotRegisteredAndItsEndLeavesTheFirst)
{
    // Counts are compared with this starting value, so commands registered elsewhere in the test
    // program do not matter. It is also the zero-based index at which the next command lands.
    const unsigned before = GetCommandCount();
    TestCommand open("DupOpen");
    EXPECT_EQ(before + 1, GetCommandCount());
    EXPECT_EQ(&open, GetCommandAt(before));
    {
        // The name differs from the first only in case, so it is refused and the count stays at
        // before + 1. When this scope ends, the destructor must not take out the first command's
        // entry, although the names match.
        TestCommand duplicate("dupopen");
        EXPECT_EQ(before + 1, GetCommandCount());
        EXPECT_EQ(&open, FindCommand("DUPOPEN"));
    }
    EXPECT_EQ(&open, FindCommand("DupOpen"));
    {
        TestCommand other("DupOther");
        EXPECT_EQ(before + 2, GetCommandCount());
    }
    EXPECT_EQ(before + 1, GetCommandCount());
    EXPECT_EQ(nullptr, FindCommand("DupOther"));
}

TEST(CommandRegistry, AvailabilityMasksGiveTheirBits)
{
    struct Case
    {
        const char* name;
        int32_t mask;
        bool threeAxis, never, flip, mesh, relief;
    };
    // Read together, the rows fix the bits: three-axis 1, never 2, flip 4, mesh 8, relief 16. For
    // example, 23 is 31 - 8 and loses meshes, while 9 is 8 + 1 and keeps three-axis and meshes.
    const Case cases[] = {
        {"always", 31, true, true, true, true, true},
        {"not for reliefs", 15, true, true, true, true, false},
        {"not for meshes", 23, true, true, true, false, true},
        {"meshes outside flip jobs", 9, true, false, false, true, false},
        {"always but the unused bit", 29, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name can be reused on each pass because the previous command left the registry at
        // the end of its pass.
        TestCommand command("MaskCommand", false, {}, c.mask);
        EXPECT_EQ(c.mask, command.GetAvailability());
        EXPECT_EQ(c.threeAxis, command.IsAvailable3Axis());
        EXPECT_EQ(c.never, command.IsAvailableNever());
        EXPECT_EQ(c.flip, command.IsAvailableFlip());
        EXPECT_EQ(c.mesh, command.IsAvailableMesh());
        EXPECT_EQ(c.relief, command.IsAvailableRelief());
    }
}

TEST(CommandRegistry, RunningCountsWithAndWithoutNestingCommands)
{
    // Starting at -1 shows that the lambda really ran, since a count cannot be negative.
    int nonNesting = -1, all = -1;
    TestCommand tools("CountListTools", true, [&](TestCommand&) {
        nonNesting = CountRunningCommands(true);
        all = CountRunningCommands(false);
        return Result::Ok();
    });
    // Runs the first command inside its own Run, so two commands are running when the counts are
    // taken: 2 in all, and 1 once the nesting one is left out.
    TestCommand save("CountSaveJob", false, [&](TestCommand&) { return Execute(tools); });

    EXPECT_TRUE(Execute(tools).IsOk());
    EXPECT_EQ(0, nonNesting) << "a nesting command alone";
    EXPECT_EQ(1, all);

    EXPECT_TRUE(Execute(save).IsOk());
    EXPECT_EQ(1, nonNesting) << "the outer non-nesting command";
    EXPECT_EQ(2, all);
    EXPECT_EQ(0, CountRunningCommands(false));
}

TEST(CommandRegistry, FlagsAreClearedOnEveryWayOutOfRun)
{
    bool hidingInside = false;
    TestCommand returns("HideReturns", false, [&](TestCommand& self) {
        self.SetHideGeometry(true);
        hidingInside = self.IsHidingGeometry();
        return Result::Ok();
    });
    TestCommand throws("HideThrows", false, [](TestCommand& self) -> Result {
        self.SetHideGeometry(true);
        throw std::runtime_error("boom");
    });

    Execute(returns);
    EXPECT_TRUE(hidingInside);
    EXPECT_FALSE(returns.IsRunning());
    EXPECT_FALSE(returns.IsHidingGeometry());

    // The exception must reach the caller, and the running and hiding flags must still be cleared
    // on the way out.
    EXPECT_THROW(Execute(throws), std::runtime_error);
    EXPECT_FALSE(throws.IsRunning()) << "a command that threw must not stay marked running";
    EXPECT_FALSE(throws.IsHidingGeometry());
    EXPECT_EQ(0, CountRunningCommands(true));
}

TEST(CommandRegistry, EnableAndStopReachEveryCommandInOrder)
{
    std::vector<std::string> stops;
    TestCommand first("StopFirst");
    TestCommand second("StopSecond");
    first.m_stopLog = &stops;
    second.m_stopLog = &stops;
    first.Disable();
    EXPECT_FALSE(first.IsEnabled());
    EnableAllCommands();
    EXPECT_TRUE(first.IsEnabled());

    EXPECT_FALSE(first.IsStopping());
    // TestCommand's Stop only writes to the log, so the stopping flag checked below does not
    // depend on the override setting it. The log also shows that stops follow the order of
    // registration.
    StopAllCommands();
    EXPECT_TRUE(first.IsStopping());
    EXPECT_TRUE(second.IsStopping());
    EXPECT_EQ((std::vector<std::string>{"StopFirst", "StopSecond"}), stops);
}

TEST(CommandResult, CodesMessagesAndAppend)
{
    struct Case
    {
        const char* name;
        Result result;
        int code;
        bool ok, error;
        const char* afterAppend;
    };
    // A default Result is already an error, with code 2 and no message; code 1 is neither ok nor
    // an error. Append changes only errors: "bad" becomes "bad+more", while ok and cancelled keep
    // an empty message.
    const Case cases[] = {
        {"default", Result(), 2, false, true, "+more"},
        {"ok", Result::Ok(), 0, true, false, ""},
        {"cancelled", Result::Cancelled(), 1, false, false, ""},
        {"code only", Result(1), 1, false, false, ""},
        {"message", Result(std::string("bad")), 2, false, true, "bad+more"},
        {"error factory", Result::Error("worse"), 2, false, true, "worse+more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result = c.result;
        EXPECT_EQ(c.code, result.GetCode());
        EXPECT_EQ(c.ok, result.IsOk());
        EXPECT_EQ(c.error, result.IsError());
        result.Append("+more");
        EXPECT_EQ(c.afterAppend, result.GetMessage());
    }
}

/*
 * Checks a tree of progress nodes through the fractions and stage names it reports and through its
 * cancel signal. Leaves advance by steps or by a value set directly, an inner node combines its
 * children by weight, and polling the root walks down to them. A poll also changes state, because
 * each leaf remembers what it last reported, so the order of polls decides which name comes back.
 * The kill tests take flags and nodes before reshaping the tree and check that a later kill still
 * finds them. The last test steps, polls and kills from several threads at once.
 */
#include "tl/core/progress.h"

#include "core/test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Starts with a null name and drops whatever comes back. The call still counts as a poll, so a
// later call to fraction reports only the leaves that moved after it.
double Poll(tl::progress& node)
{
    tl::progress::name_ptr name;
    return node.fraction(name);
}

TEST(Progress, StepsAdvanceAndStopAtTheEnd)
{
    auto root = tl::make_progress();
    EXPECT_EQ(Poll(*root), 0.0);

    root->set_steps(4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(root->step());
    EXPECT_DOUBLE_EQ(Poll(*root), 0.75);

    // The first of these brings done from 3 to 4; the second is held at 4 instead of counting to
    // 5.
    root->step();
    root->step();
    EXPECT_DOUBLE_EQ(Poll(*root), 1.0);
    // done stayed at 4: one step back lands on 3 of 4.
    root->step(-1);
    EXPECT_DOUBLE_EQ(Poll(*root), 0.75);

    root->set_step(2);
    EXPECT_DOUBLE_EQ(Poll(*root), 0.5);
    // Clamped to the 4 steps, so the fraction reads 1.0 and not 99 / 4.
    root->set_step(99);
    EXPECT_DOUBLE_EQ(Poll(*root), 1.0);
}

// set_value keeps the given fraction for polling and also derives a whole step count from it, cut
// towards zero. The next step counts on from that number: with 10 steps, -0.25 gives -2.5, done
// becomes -2, and one step later the node reads -1 / 10 = -0.1. Rounding down would have given
// -0.2.
TEST(Progress, SetValueStoresTheValueAndTruncatesDone)
{
    struct Case
    {
        const char* name;
        double value;
        double stored;
        double afterOneStep; // reveals done through the next step
    };
    const std::vector<Case> cases = {
        {"slightly above one", 1.000000005, 1.0, 1.0},
        {"half", 0.5, 0.5, 0.6},
        {"done truncated", 0.99, 0.99, 1.0},
        {"zero", 0.0, 0.0, 0.1},
        {"negative kept", -0.25, -0.25, -0.1},
        // Values computed from degenerate input must not end the program.
        {"far above one taken as one", 1.1, 1.0, 1.0},
        {"NaN ignored", std::numeric_limits<double>::quiet_NaN(), 0.0, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = tl::make_progress();
        // Ten steps make one step worth 0.1, so done can be read off the fraction after the step.
        node->set_steps(10);
        // True even for the ignored NaN and for values that get clamped: the result does not tell
        // whether the value was taken as given.
        EXPECT_TRUE(node->set_value(c.value));
        EXPECT_NEAR(Poll(*node), c.stored, 1e-12);
        node->step();
        EXPECT_NEAR(Poll(*node), c.afterOneStep, 1e-12);
    }
}

// With no steps, done / steps would be 0 / 0. Such a node reads 0 until it is touched and 1
// afterwards, whichever way it was touched: stepping back and set_step(0) count too, and a
// negative number of steps behaves like none.
TEST(Progress, NodeWithoutStepsCountsAsCompleteOnceStepped)
{
    struct Case
    {
        const char* name;
        int steps;
        std::function<void(tl::progress&)> advance;
    };
    const std::vector<Case> cases = {
        {"step", 0, [](tl::progress& p) { p.step(); }},
        {"step n", 0, [](tl::progress& p) { p.step(3); }},
        {"step back", 0, [](tl::progress& p) { p.step(-2); }},
        {"set_step 0", 0, [](tl::progress& p) { p.set_step(0); }},
        {"set_step 5", 0, [](tl::progress& p) { p.set_step(5); }},
        {"negative steps", -3, [](tl::progress& p) { p.step(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = tl::make_progress();
        node->set_steps(c.steps);
        // Having no steps is not enough to be complete; the node has to be advanced first.
        EXPECT_EQ(Poll(*node), 0.0);
        c.advance(*node);
        const double f = Poll(*node);
        EXPECT_FALSE(std::isnan(f));
        EXPECT_EQ(f, 1.0);
    }

    // Inside a tree the empty stage must not poison its parent either.
    auto root = tl::make_progress();
    // The finished empty stage gives 1 and the untouched one 0, so two equal weights make 0.5. A
    // NaN from the first would have spread into the whole sum.
    root->split(2);
    root->child(0)->set_steps(0);
    root->child(0)->step();
    EXPECT_DOUBLE_EQ(Poll(*root), 0.5);
}

TEST(Progress, WeightedChildren)
{
    auto root = tl::make_progress();
    // Weights are relative to their sum: the first child alone gives 3 / (3 + 1) = 0.75.
    root->split({3.0, 1.0});
    EXPECT_EQ(Poll(*root), 0.0);
    root->child(0)->finish();
    EXPECT_DOUBLE_EQ(Poll(*root), 0.75);
    root->child(1)->finish();
    EXPECT_DOUBLE_EQ(Poll(*root), 1.0);

    // Nested: half of the first of two equal stages.
    auto nested = tl::make_progress();
    nested->split(2);
    nested->child(0)->split(2);
    nested->child(0)->child(0)->finish();
    EXPECT_DOUBLE_EQ(Poll(*nested), 0.25);

    // add_child appends stages of weight 1 and restarts the node's own value.
    auto grown = tl::make_progress();
    // This 0.5 must be gone after the children are added; the poll below reads 0 because only the
    // children count then.
    grown->set_value(0.5);
    auto a = grown->add_child();
    auto b = grown->add_child(L"second");
    EXPECT_EQ(Poll(*grown), 0.0);
    b->finish();
    EXPECT_DOUBLE_EQ(Poll(*grown), 0.5);
}

// The weights add up to 0, so there is nothing to divide by and the node reads 0 even with both
// children finished. Only completing the node itself brings it to 1.
TEST(Progress, ZeroWeightsGiveZeroUntilTheNodeIsFinished)
{
    auto root = tl::make_progress();
    root->split({0.0, 0.0});
    root->child(0)->finish();
    root->child(1)->finish();
    EXPECT_EQ(Poll(*root), 0.0);

    root->finish();
    EXPECT_EQ(Poll(*root), 1.0);

    // Both children are still at 0 here, so the 1.0 comes from the mark on the node and not from
    // the sum.
    auto marked = tl::make_progress();
    marked->split(2);
    marked->mark_complete();
    EXPECT_EQ(Poll(*marked), 1.0);
}

TEST(Progress, FinishedInnerNodeDoesNotVisitItsChildren)
{
    auto root = tl::make_progress();
    root->set_name(L"root");
    root->split(1);
    // The child has moved and has not been polled, so visiting it would overwrite the caller's
    // name. The sentinel surviving below shows that the walk stopped at the finished root.
    root->child(0)->set_value(0.3);
    root->finish();

    auto sentinel = std::make_shared<std::wstring>(L"kept");
    tl::progress::name_ptr name = sentinel;
    EXPECT_EQ(root->fraction(name), 1.0);
    EXPECT_EQ(name, sentinel);
}

// Child 1 has weight 1 and is the only one finished, so the expected value is 1 / (w0 + 1). Weight
// 3 gives 0.25; a negative or NaN weight counts as 0 and gives 1.0; a bad index leaves both
// weights at 1 and gives 0.5.
TEST(Progress, SetWeightClampsAndIgnoresBadIndices)
{
    struct Case
    {
        const char* name;
        int index;
        double weight;
        double expected; // child 1 finished, child 0 untouched
    };
    const std::vector<Case> cases = {
        {"negative", 0, -5.0, 1.0},
        {"nan", 0, std::numeric_limits<double>::quiet_NaN(), 1.0},
        {"zero", 0, 0.0, 1.0},
        {"triple", 0, 3.0, 0.25},
        {"index past end", 2, 10.0, 0.5},
        {"negative index", -1, 10.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = tl::make_progress();
        root->split(2);
        root->set_weight(c.index, c.weight);
        root->child(1)->finish();
        EXPECT_DOUBLE_EQ(Poll(*root), c.expected);
    }
}

TEST(Progress, ChildClampsToTheLastChild)
{
    auto root = tl::make_progress();
    root->split(2);
    auto last = root->child(1);
    EXPECT_EQ(root->child(5), last);
    EXPECT_NE(root->child(0), last);
}

TEST(Progress, NegativeSplitThrowsAfterDroppingChildren)
{
    auto root = tl::make_progress();
    root->split(2);
    // With both children finished the node would read 1.0 if the failed split had kept them, so
    // the 0 below proves that they were dropped before the throw.
    root->child(0)->finish();
    root->child(1)->finish();
    EXPECT_THROW(root->split(-1), std::length_error);
    // The old children are gone: the node is a leaf at 0 again.
    EXPECT_EQ(Poll(*root), 0.0);
}

TEST(ProgressDeathTest, BrokenInvariantsAssert)
{
    // The threadsafe style runs the test binary again for the dying statement instead of only
    // forking, which matters in a program that also starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto leaf = tl::make_progress();
    // The pattern matches the text of the asserted condition, so renaming that member breaks this
    // test. On a leaf there is no last child for the index to clamp to.
    EXPECT_DEATH(leaf->child(0), "!children_.empty\\(\\)");
}

TEST(Progress, KillReachesTheWholeTreeAndItsFlags)
{
    auto root = tl::make_progress();
    root->split(2);
    auto leaf = root->child(0);
    leaf->split(1);
    auto deep = leaf->child(0);
    // Taken before the kill, one at the top and one two levels down, so the kill has to travel to
    // flags already handed out.
    auto rootFlag = root->kill_flag();
    auto deepFlag = deep->kill_flag();
    EXPECT_TRUE(deep->step());
    EXPECT_FALSE(rootFlag->is_killed());

    root->kill();

    // Covers the root, an inner node, a leaf below it and an untouched sibling. Once killed, each
    // advancing call returns false, which is how a worker learns that it should stop.
    for (const auto& node : {root, leaf, deep, root->child(1)}) {
        EXPECT_TRUE(node->is_killed());
        EXPECT_FALSE(node->step());
        EXPECT_FALSE(node->step(2));
        EXPECT_FALSE(node->set_step(0));
        EXPECT_FALSE(node->set_value(0.5));
    }
    EXPECT_TRUE(rootFlag->is_killed());
    EXPECT_TRUE(deepFlag->is_killed());
    EXPECT_TRUE(root->kill_flag()->is_killed()) << "a flag handed out after the kill";

    // Children made after the kill start killed.
    root->split(1);
    EXPECT_TRUE(root->child(0)->is_killed());
    EXPECT_TRUE(root->add_child()->is_killed());
}

// The work below the one who started a calculation reshapes its nodes
// (reset per level, set_steps per stage); none of that may lose a cancel.
TEST(Progress, KillIsStickyAcrossResetsAndReshaping)
{
    auto root = tl::make_progress();
    root->split(2);
    auto level = root->child(0);
    auto early = level->kill_flag();
    // Not among the children that child() returns, yet a kill from the root must reach it through
    // level.
    auto silent = level->silent_child();
    silent->set_steps(100);

    root->kill();
    level->reset();
    level->set_steps(5, L"Level");
    EXPECT_TRUE(level->is_killed());
    EXPECT_FALSE(level->step()) << "a reset after the kill reads killed";
    EXPECT_FALSE(root->step());
    EXPECT_TRUE(early->is_killed());
    EXPECT_TRUE(silent->is_killed());
    EXPECT_FALSE(silent->step());

    // A kill that comes after the reshaping still reaches every node and flag
    // handed out before it: children dropped by set_steps or split, flags
    // and silent sub-nodes.
    auto fresh = tl::make_progress();
    auto flag = fresh->kill_flag();
    auto sub = fresh->silent_child();
    fresh->split(1);
    auto dropped = fresh->child(0);
    fresh->reset();
    fresh->set_steps(3);
    sub->set_steps(2);
    // Still true after the reshaping, so the kill below is what stops these nodes and not the
    // reset.
    EXPECT_TRUE(fresh->step());
    EXPECT_TRUE(sub->step());
    fresh->kill();
    EXPECT_TRUE(flag->is_killed());
    EXPECT_TRUE(sub->is_killed());
    EXPECT_TRUE(dropped->is_killed());
    EXPECT_TRUE(fresh->silent_child()->is_killed()) << "made after the kill";
}

// Sub-work that nobody polls must not move the shown fraction.
TEST(Progress, SilentChildIsNotCounted)
{
    auto root = tl::make_progress();
    root->set_steps(4);
    root->step();
    // One step of four stays 0.25 although the silent node is finished; an ordinary child would
    // have changed the result.
    auto silent = root->silent_child();
    silent->finish();
    EXPECT_DOUBLE_EQ(Poll(*root), 0.25);
}

// Many short-lived flags and sub-nodes (one per path) must not pile up.
TEST(Progress, ExpiredFlagsAndSubNodesDoNotPileUp)
{
    auto root = tl::make_progress();
    // Both results die at the end of their statement, so each pass leaves nothing alive behind.
    // The flag made after all of them must still be found by the kill.
    for (int i = 0; i < 100000; ++i) {
        root->kill_flag();
        root->silent_child();
    }
    auto kept = root->kill_flag();
    root->kill();
    EXPECT_TRUE(kept->is_killed());
}

TEST(Progress, PollReportsTheNameOfTheStageThatMoved)
{
    auto root = tl::make_progress();
    // Named before the split, so that both children take over this string object.
    root->set_steps(1, L"Roughing");
    root->split(2);
    auto rootName = [&] {
        tl::progress::name_ptr n;
        root->fraction(n);
        return n;
    }();
    // Fresh leaves start with a last reported value of -1, so the first poll
    // reports; children share the parent's string object.
    ASSERT_NE(rootName, nullptr);
    EXPECT_EQ(*rootName, L"Roughing");

    tl::progress::name_ptr name;
    root->fraction(name);
    EXPECT_EQ(name, nullptr) << "nothing changed since the last poll";

    // Only this leaf has moved since the last poll, so its name is the one reported.
    root->child(1)->set_value(0.5);
    root->fraction(name);
    EXPECT_EQ(name, rootName) << "the same string object, not only the same text";

    auto renamed = root->named_child(0, L"Roughing");
    renamed->set_value(0.5);
    // A new null pointer, so a name found in it must have been written by this poll.
    tl::progress::name_ptr fresh;
    root->fraction(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(*fresh, L"Roughing");
    EXPECT_NE(fresh, rootName) << "renaming makes a new string object";

    auto ownName = root->add_child(L"Linking");
    ownName->set_value(0.1);
    tl::progress::name_ptr linking;
    root->fraction(linking);
    ASSERT_NE(linking, nullptr);
    EXPECT_EQ(*linking, L"Linking");
}

TEST(Progress, ChangedLeafWithoutNameClearsTheArgument)
{
    auto root = tl::make_progress();
    root->split(2);
    root->child(0)->set_name(L"first");
    // Uses up the first report that fresh leaves make, leaving only the two changes below to be
    // reported.
    Poll(*root);

    root->child(0)->set_value(0.2);
    root->child(1)->set_value(0.2); // shares the root's empty name
    // Not null on entry, so the null below was written by the poll. Both leaves moved, and the
    // missing name of child 1 replaces "first".
    auto name = std::make_shared<std::wstring>(L"caller");
    root->fraction(name);
    EXPECT_EQ(name, nullptr);
}

TEST(Progress, WorkersStepWhileThePollerReadsAndKills)
{
    constexpr int kWorkers = 4;
    constexpr int kSteps = 2000;
    auto root = tl::make_progress();
    root->split(2);
    auto shared = root->child(0);
    // The four workers share this leaf, which needs 4 * 2000 = 8000 steps to fill its half of the
    // root.
    shared->set_steps(kWorkers * kSteps, L"shared");
    auto stages = root->child(1);
    stages->split(kWorkers);

    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // The index is copied because the loop goes on changing it; the other captures outlive the
        // threads, which are joined below.
        workers.emplace_back([&, w] {
            auto own = stages->child(w);
            // May run while the main thread is already polling, so setting the steps of a stage is
            // part of what is tested here.
            own->set_steps(kSteps);
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kSteps; ++i) {
                shared->step();
                own->step();
            }
        });
    }
    go.store(true);
    double last = 0.0;
    bool monotonic = true;
    for (int i = 0; i < 200; ++i) {
        const double f = Poll(*root);
        // Steps only go forward, so a later poll must not read lower; 1e-12 allows for rounding in
        // the weighted sum.
        monotonic = monotonic && f >= last - 1e-12 && f >= 0.0 && f <= 1.0;
        last = f;
    }
    for (auto& t : workers) t.join();
    EXPECT_TRUE(monotonic);
    // All workers are joined, so a single step lost on the shared leaf would leave this below 1.0.
    EXPECT_DOUBLE_EQ(Poll(*root), 1.0);

    // Killing while workers step stops every one of them.
    root->reset();
    root->split(kWorkers);
    auto flag = root->kill_flag();
    std::atomic<int> stopped{0};
    workers.clear();
    // Far more steps than a worker can take within the wait.
    for (int w = 0; w < kWorkers; ++w) root->child(w)->set_steps(std::numeric_limits<int>::max());
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            auto node = root->child(w);
            // Bounded, so that a kill that never arrives fails the test
            // instead of hanging it.
            if (tl::test::WaitUntil([&node] { return !node->step(); })) ++stopped;
        });
    }
    root->kill();
    for (auto& t : workers) t.join();
    EXPECT_EQ(stopped.load(), kWorkers) << "a worker never saw the kill";
    EXPECT_TRUE(flag->is_killed());
}

} // namespace

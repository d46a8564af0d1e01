/*
 * Checks the two kinds of undo record: a single function and a group that runs its records from
 * last to first and stops at the first failure. The records append their names to a shared log
 * when they run, so the log shows both the order and where a group stopped.
 */
#include "tolvane/job/Undo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The log is held by reference and must outlive the record. The name is logged before the result
// is returned, so a failing record shows up too.
std::shared_ptr<undo::tlUndo> Recorded(std::vector<std::string>& log, const std::string& name, bool ok = true)
{
    return tlUndoFunction::Create(std::wstring(name.begin(), name.end()), [&log, name, ok] {
        log.push_back(name);
        return ok;
    });
}

TEST(Undo, GroupsUndoTheLastChangeFirstAndStopAtAFailure)
{
    struct Case
    {
        std::string name;
        bool bFails;
        bool withEmptyEntry;
        bool result;
        std::vector<std::string> undone;
    };
    const std::vector<Case> cases = {
        {"all succeed", false, false, true, {"C", "B", "A"}},
        {"B fails: A stays, C stays undone", true, false, false, {"C", "B"}},
        {"an empty entry is skipped", false, true, true, {"C", "B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::vector<std::shared_ptr<undo::tlUndo>> records = {
            Recorded(log, "A"), Recorded(log, "B", !c.bFails), Recorded(log, "C")};
        // The records become A, null, B, C, and the result must match the case without the null.
        if (c.withEmptyEntry) records.insert(records.begin() + 1, nullptr);
        const auto group = tlUndoVec::Create(L"Rotate", records);
        EXPECT_EQ(group->Undo(), c.result);
        EXPECT_EQ(log, c.undone);
    }
}

TEST(Undo, EmptyAndNestedGroups)
{
    // With nothing to undo, a group succeeds.
    EXPECT_TRUE(tlUndoVec::Create(L"Nothing", {})->Undo());
    std::vector<std::string> log;
    const auto inner = tlUndoVec::Create(L"Inner", {Recorded(log, "A"), Recorded(log, "B")});
    // The outer group undoes C first and then the inner group as one record, which gives B and A.
    const auto outer = tlUndoVec::Create(L"Outer", {inner, Recorded(log, "C")});
    EXPECT_TRUE(outer->Undo());
    EXPECT_EQ(log, (std::vector<std::string>{"C", "B", "A"}));
}

TEST(Undo, BothKindsAnswerTheInterfaceAlike)
{
    std::vector<std::string> log;
    const std::vector<std::shared_ptr<undo::tlUndo>> records = {Recorded(log, "Scale Geometry"),
                                                                tlUndoVec::Create(L"Smooth Relief", {})};
    const std::vector<std::wstring> names = {L"Scale Geometry", L"Smooth Relief"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->GetName(), names[i]);
        // SetName has no effect on either kind: the name given at creation stays.
        records[i]->SetName(L"Other");
        EXPECT_EQ(records[i]->GetName(), names[i]);
        EXPECT_EQ(records[i]->GetValue(), 0.0);
        EXPECT_TRUE(records[i]->CanUndo());
        EXPECT_FALSE(records[i]->CanRedo());
    }
    EXPECT_FALSE(Recorded(log, "fails", false)->Undo());
}

} // namespace

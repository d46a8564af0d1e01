// Which kept answers each "Don't ask again" question honours and stores.
#include "dialogs/CdlgYesNoDontAsk.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Reads a kept number by its sign: positive is yes, zero is no and negative means ask. The kind
// then decides whether that answer counts. A kept 0 answers for Any and No, but under Yes the
// question is still asked.
TEST(DontAskRules, AKeptValueAnswersOnlyWhereItsKindHonoursIt)
{
    struct Case
    {
        const char* name;
        DontAskKind kind;
        int kept;
        // The button id to return without a dialog; empty means that the question has to be shown.
        std::optional<int> answer;
    };
    const Case cases[] = {
        {"yes-kind, never asked", DontAskKind::Yes, -1, std::nullopt},
        {"yes-kind, any negative asks", DontAskKind::Yes, -7, std::nullopt},
        {"yes-kind, kept yes", DontAskKind::Yes, 1, wxID_YES},
        {"yes-kind, any positive is yes", DontAskKind::Yes, 5, wxID_YES},
        {"yes-kind, a kept no still asks", DontAskKind::Yes, 0, std::nullopt},
        {"any-kind, kept yes", DontAskKind::Any, 1, wxID_YES},
        {"any-kind, kept no", DontAskKind::Any, 0, wxID_NO},
        {"any-kind, ask", DontAskKind::Any, -1, std::nullopt},
        {"no-kind, kept no", DontAskKind::No, 0, wxID_NO},
        {"no-kind, a kept yes asks again", DontAskKind::No, 1, std::nullopt},
        {"no-kind, ask", DontAskKind::No, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptAnswer(c.kind, c.kept), c.answer);
    }
}

// The counterpart of KeptAnswer for the way into the preferences: it turns the dialog's result
// into the number to store. Any result other than yes counts as no for the Any kind, so closing
// the dialog with the box ticked gives 0 there, while the Yes kind gives nothing to keep.
TEST(DontAskRules, ATickedBoxKeepsOnlyTheAnswersOfItsKind)
{
    struct Case
    {
        const char* name;
        DontAskKind kind;
        int result;
        // Empty means that nothing is to be stored, which is different from storing 0 for a no.
        std::optional<int> keep;
    };
    const Case cases[] = {
        {"yes-kind, yes", DontAskKind::Yes, wxID_YES, 1},
        {"yes-kind, no keeps nothing", DontAskKind::Yes, wxID_NO, std::nullopt},
        {"yes-kind, closed otherwise", DontAskKind::Yes, wxID_CANCEL, std::nullopt},
        {"any-kind, yes", DontAskKind::Any, wxID_YES, 1},
        {"any-kind, no", DontAskKind::Any, wxID_NO, 0},
        {"any-kind, closed otherwise counts as no", DontAskKind::Any, wxID_CANCEL, 0},
        {"no-kind, no", DontAskKind::No, wxID_NO, 0},
        {"no-kind, yes keeps nothing", DontAskKind::No, wxID_YES, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnswerToKeep(c.kind, c.result), c.keep);
    }
}

// These keys end up in the users' preferences, so a change to the prefix or to the spelling of a
// name would leave answers kept earlier unread.
TEST(DontAskRules, TheKeyIsThePrefixAndTheNameUnchanged)
{
    EXPECT_EQ(DontAskKey("DPITooHigh"), "dontask_DPITooHigh");
    EXPECT_EQ(DontAskKey(""), "dontask_");
}

} // namespace

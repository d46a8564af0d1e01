// The two-button yes/no dialog: not creatable by name, its event table,
// and the answer each button leaves behind.
#include "dialogs/CdlgYesNo.h"

#include "dialogs/dialog_registration.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

namespace {

TEST(YesNoDialog, NotRegisteredButWithItsOwnEventTable)
{
    tl::test::ExpectNotRegistered("CdlgYesNo");
    CdlgYesNo dialog(nullptr);
    EXPECT_EQ(dialog.GetClassInfo(), wxCLASSINFO(wxDialog));
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, 20014}, {wxEVT_BUTTON, 20015}});
    EXPECT_EQ(dialog.GetTitle(), "YesNo");
}

TEST(YesNoDialog, TheAnswerFollowsTheLastButton)
{
    CdlgYesNo dialog(nullptr);
    EXPECT_FALSE(dialog.m_answer);
    tl::test::DialogAnswerer answerer;
    answerer.Press(CdlgYesNo::kYesId);
    dialog.ShowModal();
    EXPECT_TRUE(dialog.m_answer);
    EXPECT_FALSE(dialog.IsShown());
    answerer.Press(CdlgYesNo::kNoId);
    dialog.ShowModal();
    EXPECT_FALSE(dialog.m_answer);
    EXPECT_FALSE(dialog.IsShown());
}

} // namespace

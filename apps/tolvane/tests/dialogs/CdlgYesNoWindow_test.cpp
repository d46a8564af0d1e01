// The two-button yes/no dialog: not creatable by name, its event table,
// and the answer each button leaves behind.
#include "dialogs/CdlgYesNo.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/modal_click.h"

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
    tl::test::ClickInModalLoop(dialog, CdlgYesNo::kYesId);
    EXPECT_TRUE(dialog.m_answer);
    EXPECT_FALSE(dialog.IsShown());
    tl::test::ClickInModalLoop(dialog, CdlgYesNo::kNoId);
    EXPECT_FALSE(dialog.m_answer);
    EXPECT_FALSE(dialog.IsShown());
}

} // namespace

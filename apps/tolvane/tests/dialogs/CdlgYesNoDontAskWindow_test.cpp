// The "Don't ask again" question answered through its dialog, and its round
// trip through the preferences.
#include "dialogs/CdlgYesNoDontAsk.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>

namespace {

using tl::test::DialogAnswerer;

// SetValue changes the box without sending a click event, so the dialog has to read the box when
// it is answered and cannot depend on having seen the tick.
void Tick(wxDialog& dialog)
{
    auto* check = dynamic_cast<wxCheckBox*>(DialogAnswerer::Find(dialog, "check"));
    ASSERT_NE(check, nullptr);
    check->SetValue(true);
}

// Fails the test when the key is missing. The -99 that is then returned is not one of the values
// kept here, which are 1 for yes, 0 for no and -1 for ask.
int32_t Kept(const char* key)
{
    int32_t value = -99;
    EXPECT_TRUE(GetPreferences()->GetInt(key, value)) << key;
    return value;
}

// Kept answers live in preferences shared by the whole program. One left behind would silence a
// question in a later test, so they are cleared before and after.
class DontAskTest : public ::testing::Test
{
protected:
    void SetUp() override { GetPreferences()->clear(); }
    void TearDown() override { GetPreferences()->clear(); }
};

TEST_F(DontAskTest, IsRegisteredWithItsYesAndNoHandlers)
{
    tl::test::ExpectCreatableByName("CdlgYesNoDontAsk");
    CdlgYesNoDontAsk dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_YES}, {wxEVT_BUTTON, wxID_NO}});
}

// Follows one key through its life: a ticked yes stores 1, the next ask returns at once, the reset
// removes the key, and the ask after that shows the dialog again and leaves -1.
TEST_F(DontAskTest, AKeptYesAnswersWithoutShowingUntilTheAnswersAreForgotten)
{
    DialogAnswerer answerer;
    // Queued before the question is asked, because the call does not return until its dialog has
    // been answered.
    answerer.Answer(wxID_YES, Tick);
    EXPECT_EQ(AskYesNoDontAsk("Warning", "Too many pixels", "DPITooHigh"), wxID_YES);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Warning");
    EXPECT_NE(answerer.seen()[0].message.find(L"Too many pixels"), std::wstring::npos);
    EXPECT_EQ(Kept("dontask_DPITooHigh"), 1);

    // No answer is queued for this ask. The unchanged count of seen dialogs shows that the result
    // came from the preferences.
    EXPECT_EQ(AskYesNoDontAsk("Warning", "Too many pixels", "DPITooHigh"), wxID_YES);
    EXPECT_EQ(answerer.seen().size(), 1u) << "a kept answer shows nothing";

    ResetDontAskAgain();
    EXPECT_FALSE(GetPreferences()->Has("dontask_DPITooHigh"));
    answerer.Answer(wxID_NO);
    EXPECT_EQ(AskYesNoDontAsk("Warning", "Too many pixels", "DPITooHigh"), wxID_NO);
    EXPECT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(Kept("dontask_DPITooHigh"), -1) << "the first ask after a reset writes the default again";
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Each row starts from a kept value and follows one ask through to what is stored. The three
// functions differ in which answer they remember: AskYesNoDontAsk keeps a yes, AskYesNoDontAskNo a
// no, and AskYesNoDontAskAny either. For example, a ticked no turns -1 into 0 under the Any form
// but leaves it at -1 under the plain one.
TEST_F(DontAskTest, WhatEachAnswerLeavesInThePreferences)
{
    struct Case
    {
        const char* name;
        int (*ask)(wxString, wxString, const char*);
        int before; // -99: the key is missing
        bool tick;
        int button;
        int shown; // dialogs shown
        int result;
        int after;
    };
    const Case cases[] = {
        {"first ask, no tick", AskYesNoDontAsk, -99, false, wxID_YES, 1, wxID_YES, -1},
        {"yes without the tick keeps nothing", AskYesNoDontAsk, -1, false, wxID_YES, 1, wxID_YES, -1},
        {"no with the tick keeps nothing", AskYesNoDontAsk, -1, true, wxID_NO, 1, wxID_NO, -1},
        {"a kept no does not stop the question", AskYesNoDontAsk, 0, false, wxID_NO, 1, wxID_NO, 0},
        {"closed without a button keeps nothing", AskYesNoDontAsk, -1, true, wxID_CANCEL, 1, wxID_CANCEL, -1},
        {"any: no with the tick keeps no", AskYesNoDontAskAny, -1, true, wxID_NO, 1, wxID_NO, 0},
        {"any: a kept no answers at once", AskYesNoDontAskAny, 0, false, wxID_YES, 0, wxID_NO, 0},
        {"no-kind: a kept yes is asked again", AskYesNoDontAskNo, 1, true, wxID_NO, 1, wxID_NO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetPreferences()->clear();
        // The key is left out for -99, so the first row also covers the default of -1 being
        // written by the ask itself.
        if (c.before != -99) GetPreferences()->SetInt("dontask_Q", c.before);
        DialogAnswerer answerer;
        // An answer is queued only when a dialog is expected, since one left over would have
        // nothing to answer. The empty Fill leaves the box unticked.
        if (c.shown) answerer.Answer(c.button, c.tick ? DialogAnswerer::Fill(Tick) : DialogAnswerer::Fill());
        EXPECT_EQ(c.ask("Caption", "Message", "Q"), c.result);
        EXPECT_EQ(static_cast<int>(answerer.seen().size()), c.shown);
        EXPECT_EQ(Kept("dontask_Q"), c.after);
    }
}

// The text is 40 copies of a 54-character sentence, about 2160 characters, far too long for one
// line. Growth therefore has to go into the height while the width stays near the wrapping limit.
TEST_F(DontAskTest, ALongMessageIsWrappedAndTheDialogGrowsToFitIt)
{
    CdlgYesNoDontAsk dialog(nullptr, wxID_ANY, "Warning", wxDefaultPosition, wxSize(400, 300));
    dialog.SetTitle("Warning");
    dialog.SetMessage("Short");
    // Measured before the long message is set, because SetMessage resizes the same dialog.
    const wxSize small = dialog.GetClientSize();
    wxString text;
    for (int i = 0; i < 40; ++i) text += "Images above this density use a great deal of memory. ";
    dialog.SetMessage(text);
    const wxSize large = dialog.GetClientSize();
    EXPECT_GT(large.y, small.y * 2);
    EXPECT_LE(large.x, 450 + 60) << "wrapped near 450 pixels";
    // A message of ordinary length replaces the long one, so the screenshot shows the dialog as a
    // user would meet it.
    dialog.SetMessage("Images above 300 pixels per inch use a great deal of memory and take long to machine. "
                      "Go on anyway?");
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "CdlgYesNoDontAsk").empty());
}

} // namespace

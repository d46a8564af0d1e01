// The yes/no message dialog: its registration and event table, the codes
// of its two buttons, what it shows, and the refusal of the argument-less
// modal run.
#include "dialogs/tlYesNo.h"

#include "dialogs/dialog_registration.h"
#include "gui/DialogAnswerer.h"

#include "tl/core/Exception.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

namespace {

// The dialog gets its title and message with each modal run and not from its constructor, so the
// "Question" given there must give way to the title of the run. A DialogAnswerer has to be alive
// before ShowModal is called, because it hooks modal dialogs as they open; without it the call
// would wait for a person. The code, the recorded title and the label left in the dialog are
// compared afterwards.
TEST(YesNoMessage, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("tlYesNo");
    tlYesNo dialog(nullptr, wxID_ANY, "Question");
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_YES}, {wxEVT_BUTTON, wxID_NO}});
}

TEST(YesNoMessage, EachButtonEndsWithItsCode)
{
    for (const int button : {wxID_YES, wxID_NO}) {
        SCOPED_TRACE(button);
        tlYesNo dialog(nullptr, wxID_ANY, "Question");
        tl::test::DialogAnswerer answerer;
        // Press clicks inside the dialog's own loop, so the code comes from its handler; a handler
        // that did nothing would yield kStillOpen.
        answerer.Press(button);
        EXPECT_EQ(dialog.ShowModal("Replace Geometry", "Replace the geometry of this job?"), button);
    }
}

TEST(YesNoMessage, ShowsTheTitleAndTheWholeMessage)
{
    tlYesNo dialog(nullptr, wxID_ANY, "Question");
    const wxString message = "The stock is smaller than the part. Machining it will leave the part's "
                             "top uncut. Continue anyway?";
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    EXPECT_EQ(dialog.ShowModal("Stock Size", message), wxID_NO);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Stock Size");
    auto* text = dynamic_cast<wxStaticText*>(dialog.FindWindow("staticText"));
    ASSERT_NE(text, nullptr);
    wxString shown = text->GetLabel();
    // Wrapping puts line breaks where the message had spaces, so they are turned back before the
    // comparison.
    shown.Replace("\n", " ");
    EXPECT_EQ(shown, message);
    // Wrapped and fitted: the text is not cut off by the dialog's edge.
    EXPECT_LE(text->GetRect().GetBottom(), dialog.GetClientSize().y);
    EXPECT_GE(text->GetSize().y, text->GetBestSize().y);
}

TEST(YesNoMessage, TheArgumentlessRunIsRefused)
{
    tlYesNo dialog(nullptr, wxID_ANY, "Question");
    // With no answer queued, a dialog that opened in spite of the refusal would be cancelled and
    // recorded instead of blocking the test.
    tl::test::DialogAnswerer answerer;
    try {
        dialog.ShowModal();
        ADD_FAILURE() << "no exception";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "Cannot call tlYesNo::ShowModal(void)");
    }
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_TRUE(answerer.seen().empty());
}

} // namespace

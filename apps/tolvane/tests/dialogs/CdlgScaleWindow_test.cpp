// The scale dialog driven as a user would: uniform typing, the Uniform box,
// OK with fit and unfit factors, Cancel, and showing the same object again.
#include "dialogs/CdlgScale.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

namespace {

using tl::test::DialogAnswerer;
using tl::test::kStillOpen;

// The three factor fields and the Uniform box, by the ids the dialog creates them with.
constexpr int kX = 20022, kY = 20023, kZ = 20029, kUniform = 20036;

// The cast is unchecked and the result is dereferenced at once, so the id must be one of the three
// factor fields.
wxTextCtrl& Field(CdlgScale& dialog, int id)
{
    return *static_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

TEST(CdlgScaleWindow, IsNotCreatableByNameAndListsItsHandlers)
{
    tl::test::ExpectNotRegistered("CdlgScale");
    CdlgScale dialog(nullptr);
    // All three fields need a text handler, because in uniform mode an edit in one is copied to
    // the others.
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_OK},
                                        {wxEVT_CHECKBOX, kUniform},
                                        {wxEVT_TEXT, kX},
                                        {wxEVT_TEXT, kY},
                                        {wxEVT_TEXT, kZ}});
    EXPECT_EQ(dialog.GetTitle(), "Scale");
}

TEST(CdlgScaleWindow, FirstShowingIsUniformOnesAndOKEndsWithOne)
{
    CdlgScale dialog(nullptr);
    wxString shown[3];
    bool enabled[3] = {};
    DialogAnswerer answerer;
    // The fields are sampled while the dialog is up, just before OK is pressed.
    answerer.Press(wxID_OK, [&](wxDialog&) {
        const int ids[3] = {kX, kY, kZ};
        for (int i = 0; i < 3; ++i) {
            const int id = ids[i];
            shown[i] = Field(dialog, id).GetValue();
            enabled[i] = Field(dialog, id).IsEnabled();
        }
    });
    // OK ends this dialog with 1, not with wxID_OK, so callers have to compare with 1.
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(shown[0], "1");
    EXPECT_EQ(shown[1], "1");
    EXPECT_EQ(shown[2], "1");
    // While Uniform is on only X can be typed into; Y and Z merely follow it.
    EXPECT_TRUE(enabled[0]);
    EXPECT_FALSE(enabled[1]);
    EXPECT_FALSE(enabled[2]);
    EXPECT_EQ(dialog.scaleX, 1.0);
    EXPECT_EQ(dialog.scaleY, 1.0);
    EXPECT_EQ(dialog.scaleZ, 1.0);
}

TEST(CdlgScaleWindow, UniformTypingCopiesEveryKeystrokeAndOKReturnsIt)
{
    tl::test::ScopedCommaLocale locale; // a comma and a point both read
    for (const char* typed : {"2.5", "2,5"}) {
        SCOPED_TRACE(typed);
        CdlgScale dialog(nullptr);
        wxString afterFirstKey;
        DialogAnswerer answerer;
        answerer.Press(wxID_OK, [&](wxDialog&) {
            // SetValue sends a text event, unlike ChangeValue, and that event is what makes the
            // dialog copy the text to Y and Z.
            Field(dialog, kX).SetValue("2");
            afterFirstKey = Field(dialog, kZ).GetValue();
            Field(dialog, kX).SetValue(typed);
        });
        EXPECT_EQ(dialog.ShowModal(), 1);
        EXPECT_EQ(afterFirstKey, "2");
        // The text is copied as typed: "2,5" arrives with its comma, not rewritten with a point.
        EXPECT_EQ(Field(dialog, kY).GetValue(), typed);
        EXPECT_EQ(Field(dialog, kZ).GetValue(), typed);
        // 2.5 has an exact binary form, so the factors can be compared without a tolerance.
        EXPECT_EQ(dialog.scaleX, 2.5);
        EXPECT_EQ(dialog.scaleY, 2.5);
        EXPECT_EQ(dialog.scaleZ, 2.5);
    }
}

TEST(CdlgScaleWindow, UniformBoxEnablesIndependentFactorsAndEqualisesThemAgain)
{
    CdlgScale dialog(nullptr);
    // No modal showing here: this call fills the fields, and the rest of the test works on them
    // directly.
    dialog.TransferDataToWindow();
    tl::test::Tick(dialog, kUniform, false);
    EXPECT_FALSE(dialog.uniform);
    EXPECT_TRUE(Field(dialog, kY).IsEnabled());
    EXPECT_TRUE(Field(dialog, kZ).IsEnabled());
    Field(dialog, kX).SetValue("2");
    Field(dialog, kY).SetValue("3");
    Field(dialog, kZ).SetValue("4");
    EXPECT_EQ(Field(dialog, kY).GetValue(), "3") << "editing X alone changes only X";
    // Moves the three texts into the members without closing the dialog; the checks after it
    // depend on that.
    ASSERT_TRUE(dialog.AcceptValues());
    EXPECT_EQ(dialog.scaleX, 2);
    EXPECT_EQ(dialog.scaleY, 3);
    EXPECT_EQ(dialog.scaleZ, 4);

    // Ticking the box again takes X as the source: its 2 replaces the 3 and the 4 in the fields
    // and in the members alike, and Y and Z are locked again.
    tl::test::Tick(dialog, kUniform, true);
    EXPECT_TRUE(dialog.uniform);
    EXPECT_EQ(Field(dialog, kY).GetValue(), "2");
    EXPECT_EQ(Field(dialog, kZ).GetValue(), "2");
    EXPECT_EQ(dialog.scaleY, 2);
    EXPECT_EQ(dialog.scaleZ, 2);
    EXPECT_FALSE(Field(dialog, kY).IsEnabled());
    EXPECT_FALSE(Field(dialog, kZ).IsEnabled());
}

TEST(CdlgScaleWindow, UnreadableTextKeepsTheFieldsOpenWhenUniformIsTicked)
{
    // The report may be a message box when the program's controller is
    // the installed platform; it is answered.
    DialogAnswerer reports;
    CdlgScale dialog(nullptr);
    dialog.TransferDataToWindow();
    tl::test::Tick(dialog, kUniform, false);
    Field(dialog, kX).SetValue("2");
    Field(dialog, kY).SetValue("abc");
    // X is readable, but the "abc" in Y stops the tick from equalising. The flag does turn on,
    // while Y and Z keep their texts and Z stays at 1 instead of taking the 2.
    tl::test::Tick(dialog, kUniform, true);
    EXPECT_TRUE(dialog.uniform);
    EXPECT_TRUE(Field(dialog, kY).IsEnabled());
    EXPECT_EQ(Field(dialog, kY).GetValue(), "abc");
    EXPECT_EQ(Field(dialog, kZ).GetValue(), "1");
    // The edited field is the source, not always X: the 5 typed into Z goes to X and Y, and this
    // is also how the unreadable Y gets replaced.
    Field(dialog, kZ).SetValue("5");
    EXPECT_EQ(Field(dialog, kX).GetValue(), "5") << "uniform mode copies the next edit";
    EXPECT_EQ(Field(dialog, kY).GetValue(), "5");
}

TEST(CdlgScaleWindow, OKRefusesFactorsThatAreNotPositiveNumbersOrOverflowTheModel)
{
    struct Case
    {
        const char* name;
        const char* typed;
    };
    // The last case depends on the corners set below: 500 times 1e36 is 5e38, above the largest
    // float of about 3.4e38.
    const std::vector<Case> cases = {
        {"zero", "0"},
        {"negative", "-2"},
        {"not a number", "abc"},
        {"empty", ""},
        {"beyond the model's float coordinates", "1e36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdlgScale dialog(nullptr);
        dialog.SetModelCorners(Point(-500, 0, 0), Point(500, 200, 50));
        // The report, when it is a message box, is answered with Cancel.
        DialogAnswerer answerer;
        // Uniform is on at first, so the text put into X reaches Y and Z as well before OK is
        // pressed.
        answerer.Press(wxID_OK, [&](wxDialog&) { Field(dialog, kX).SetValue(c.typed); });
        EXPECT_EQ(dialog.ShowModal(), kStillOpen);
    }
    // The counterpart to the last case: 500 times 1e30 is 5e32, which a float can hold, so size
    // alone is no ground for refusal.
    CdlgScale dialog(nullptr);
    dialog.SetModelCorners(Point(-500, 0, 0), Point(500, 200, 50));
    DialogAnswerer answerer;
    answerer.Press(wxID_OK, [&](wxDialog&) { Field(dialog, kX).SetValue("1e30"); });
    EXPECT_EQ(dialog.ShowModal(), 1) << "large but representable";
}

TEST(CdlgScaleWindow, CancelLeavesTheFactorsAndTheSameObjectShowsThemAgain)
{
    CdlgScale dialog(nullptr);
    DialogAnswerer answerer;
    // Leaves 3 in all three factors through the uniform copy; the cancelled showing below is
    // measured against that.
    answerer.Press(wxID_OK, [&](wxDialog&) { Field(dialog, kX).SetValue("3"); });
    ASSERT_EQ(dialog.ShowModal(), 1);

    // The same object is shown a second time, and its 7 stays in the field only.
    answerer.Press(wxID_CANCEL, [&](wxDialog&) { Field(dialog, kX).SetValue("7"); });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(dialog.scaleX, 3);
    EXPECT_EQ(dialog.scaleZ, 3);

    wxString shown;
    // The third showing must open with 3; a leftover 7 would mean that the fields were not filled
    // again from the members.
    answerer.Press(wxID_CANCEL, [&](wxDialog&) { shown = Field(dialog, kX).GetValue(); });
    dialog.ShowModal();
    EXPECT_EQ(shown, "3") << "each showing writes the members afresh";
}

TEST(CdlgScaleWindow, Screenshot)
{
    CdlgScale dialog(nullptr);
    // The picture is taken without a modal showing, so the fields have to be filled by hand first.
    dialog.TransferDataToWindow();
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "CdlgScale").empty());
}

} // namespace

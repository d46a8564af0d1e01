// The support dimensions dialog run as the support command runs it: the
// vertical position each choice gives, the typed height feeding the shown
// position, Cancel and refused sizes.
#include "dialogs/CdlgSupportDimensions.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/CommonDialog.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using tl::test::DialogAnswerer;
using tl::test::kStillOpen;

// The hair by which the top and bottom positions stay inside the part, 1e-8 inch or 2.54e-7 mm. It
// vanishes in the four decimals shown, so the field reads "8.0000 mm", yet it is far larger than
// the 1e-12 tolerance used on the returned position.
constexpr double kInsetMM = 1e-8 * 25.4;
constexpr long kStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;

// Null when the id is missing or is not a text control. TypeAndLeave asserts on the result, while
// the other callers use it directly.
wxTextCtrl* Field(wxDialog& dialog, int id)
{
    return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id));
}

// Ticks the radio button as a click does: value, then event.
void Choose(wxDialog& dialog, int id)
{
    auto* button = dynamic_cast<wxRadioButton*>(dialog.FindWindow(id));
    ASSERT_NE(button, nullptr) << "no radio button " << id;
    button->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, id);
    click.SetInt(1);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Types into a field and leaves it, as a user tabbing on does.
void TypeAndLeave(wxDialog& dialog, int id, const wxString& text)
{
    wxTextCtrl* field = Field(dialog, id);
    ASSERT_NE(field, nullptr) << "no field " << id;
    field->SetValue(text);
    wxFocusEvent leave(wxEVT_KILL_FOCUS, id);
    leave.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(leave);
}

// The preferences belong to the whole program and an accepted dialog stores its choice there. They
// are cleared on both sides of a test so that no remembered choice leaks in or out.
class SupportDimensionsWindow : public ::testing::Test
{
protected:
    void SetUp() override { CTolvane::GetPreferences()->clear(); }
    void TearDown() override { CTolvane::GetPreferences()->clear(); }

    static int StoredAlignment()
    {
        // Lies outside the stored choices 0 to 3, so a key that is absent cannot pass for a real
        // choice.
        int32_t alignment = -100;
        EXPECT_TRUE(CTolvane::GetPreferences()->GetInt("SupportAlignment", alignment));
        return alignment;
    }
};

// The event table is checked on a default-constructed dialog that has no controls yet. The layout
// checks need the full constructor, which builds them.
TEST_F(SupportDimensionsWindow, IsRegisteredWithItsHandlersAndLaysOutItsControls)
{
    tl::test::ExpectCreatableByName("CdlgSupportDimensions");
    CdlgSupportDimensions unbuilt;
    tl::test::ExpectEventTable(unbuilt, {{wxEVT_TEXT, 10019},
                                         {wxEVT_TEXT, 10020},
                                         {wxEVT_RADIOBUTTON, 10136},
                                         {wxEVT_RADIOBUTTON, 10137},
                                         {wxEVT_RADIOBUTTON, 10138},
                                         {wxEVT_RADIOBUTTON, 10139},
                                         {wxEVT_UPDATE_UI, 10133}});

    CdlgSupportDimensions dialog(nullptr, 10018, "Support Dimensions", wxDefaultPosition, wxSize(400, 300),
                                 kStyle);
    // Wide enough that the window manager shows the title whole, not cut
    // in the middle.
    EXPECT_GE(dialog.GetSize().x, TitleWidth(dialog));
    // Guards the size check above it: a TitleWidth that came out too small would let any dialog
    // pass, so it has to cover at least the bare title text.
    EXPECT_GE(TitleWidth(dialog), dialog.GetTextExtent("Support Dimensions").x);
    auto* top = dynamic_cast<wxRadioButton*>(dialog.FindWindow(10136));
    ASSERT_NE(top, nullptr);
    // The radio buttons are children of the static box itself and not siblings drawn over it, so
    // the box is reached as a parent. The position field is expected to have the same parent.
    auto* box = dynamic_cast<wxStaticBox*>(top->GetParent());
    ASSERT_NE(box, nullptr) << "the choices sit in the static box";
    EXPECT_EQ(box->GetLabel(), "Vertical Position");
    struct Case
    {
        const char* name;
        int id;
        const char* label;
    };
    const Case choices[] = {
        {"top", 10136, "Top of Geometry"},
        {"middle", 10137, "Middle of Geometry"},
        {"bottom", 10138, "Bottom of Geometry"},
        {"other", 10139, "Other"},
    };
    for (const Case& c : choices) {
        SCOPED_TRACE(c.name);
        wxWindow* control = dialog.FindWindow(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetLabel(), c.label);
        EXPECT_EQ(control->GetParent(), box);
    }
    EXPECT_EQ(dialog.FindWindow(10133)->GetParent(), box);
    EXPECT_NE(Field(dialog, 10019), nullptr);
    EXPECT_NE(Field(dialog, 10020), nullptr);
    // One group: ticking one clears the others.
    dynamic_cast<wxRadioButton*>(dialog.FindWindow(10139))->SetValue(true);
    EXPECT_FALSE(top->GetValue());
    top->SetValue(true);
    EXPECT_FALSE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(10139))->GetValue());
}

// The position is the strut's axis, so half the height is taken off the edge it touches. With the
// part from 0 to 10 mm and a 4 mm strut, top gives 10 - 2 = 8, middle gives 5 and bottom gives 0 +
// 2 = 2, the outer two moved inwards by the hair. Other hands back the typed length in its own
// unit.
TEST_F(SupportDimensionsWindow, OkGivesThePositionOfTheChosenAlignment)
{
    // The part from 0 to 10 mm; the dialog starts with a 4 mm strut.
    struct Case
    {
        const char* name;
        int choice;
        const char* typedHeight; // null: left as shown
        const char* typedOther;  // null: left as shown
        const char* shown;       // the position field after the choice
        bool mm;
        double position;
        double height; // mm
    };
    const Case cases[] = {
        {"top", 10136, nullptr, nullptr, "8.0000 mm", true, 8 - kInsetMM, 4},
        {"middle", 10137, nullptr, nullptr, "5.0000 mm", true, 5, 4},
        {"bottom", 10138, nullptr, nullptr, "2.0000 mm", true, 2 + kInsetMM, 4},
        {"typed height, then top", 10136, "6 mm", nullptr, "7.0000 mm", true, 7 - kInsetMM, 6},
        {"other in inches", 10139, nullptr, "0.5 in", "0.5 in", false, 0.5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before stored its choice on OK. Without this the dialog would open with that
        // choice, and the check that the middle is ticked at first would fail.
        CTolvane::GetPreferences()->clear();
        Dimension width = Dimension::FromMM(3);
        Dimension height = Dimension::FromMM(4);
        // The starting 1 mm matches none of the expected results, so a position that was never
        // written back is noticed.
        Dimension position = Dimension::FromMM(1);
        DialogAnswerer answerer;
        wxString shown;
        bool middleFirst = false;
        answerer.Press(wxID_OK, [&](wxDialog& d) {
            // Has to be read before Choose() below changes the selection.
            middleFirst = dynamic_cast<wxRadioButton*>(d.FindWindow(10137))->GetValue();
            // Taken first: showing the dialog again fills its fields afresh.
            if (c.choice == 10139) {
                EXPECT_FALSE(tl::test::SaveDialogScreenshot(d, "CdlgSupportDimensions").empty());
            }
            // The height goes in before the choice so that the choice is worked out from it: 6 mm
            // at the top gives 10 - 6 / 2 = 7, where the old 4 mm would give 8.
            if (c.typedHeight) TypeAndLeave(d, 10019, c.typedHeight);
            Choose(d, c.choice);
            // Follows the choice, because choosing an alignment may fill the position field and
            // the typed text has to be the last to arrive.
            if (c.typedOther) Field(d, 10133)->SetValue(c.typedOther);
            shown = Field(d, 10133)->GetValue();
            // The field is enabled by an update event that normally arrives in idle time. Sending
            // it by hand, down through the children, settles the state before it is checked.
            d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            EXPECT_EQ(Field(d, 10133)->IsEnabled(), c.choice == 10139) << "the field follows Other";
        });
        CdlgSupportDimensions dialog(nullptr, 10018, "Support Dimensions", wxDefaultPosition,
                                     wxSize(400, 300), kStyle);
        // The last two arguments are the top and the bottom of the part, in that order. Width,
        // height and position are passed as variables because an accepted dialog writes its
        // results back into them.
        ASSERT_EQ(dialog.Run(width, height, position, Dimension::FromMM(10), Dimension::FromMM(0)), wxID_OK);
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_TRUE(middleFirst) << "without a stored choice the middle is ticked";
        EXPECT_EQ(shown, c.shown);
        // The unit matters as well as the value: the three computed choices come back in
        // millimetres, while "0.5 in" typed under Other stays 0.5 in inches.
        EXPECT_EQ(position.IsMM(), c.mm);
        EXPECT_NEAR(position.GetVal(), c.position, 1e-12);
        EXPECT_NEAR(height.GetMM(), c.height, 1e-12);
        EXPECT_NEAR(width.GetMM(), 3, 1e-12);
        // The four radio ids run on from 10136 in the order of the stored values, so subtracting
        // it gives 0 for top, 1 for middle, 2 for bottom and 3 for Other.
        EXPECT_EQ(StoredAlignment(), c.choice - 10136);
    }
}

// A stored value above the range is taken as the last choice, Other. Since Other keeps the given
// position, the 0.3 in passed in is shown and returned unchanged, still in inches.
TEST_F(SupportDimensionsWindow, StartsWithTheStoredChoiceAndShowsTheGivenValues)
{
    CTolvane::GetPreferences()->SetInt("SupportAlignment", 9);
    Dimension width = Dimension::FromInch(0.125);
    Dimension height = Dimension::FromInch(0.25);
    Dimension position = Dimension::FromInch(0.3);
    DialogAnswerer answerer;
    wxString texts[3];
    bool other = false;
    answerer.Press(wxID_OK, [&](wxDialog& d) {
        texts[0] = Field(d, 10019)->GetValue();
        texts[1] = Field(d, 10020)->GetValue();
        texts[2] = Field(d, 10133)->GetValue();
        other = dynamic_cast<wxRadioButton*>(d.FindWindow(10139))->GetValue();
    });
    CdlgSupportDimensions dialog(nullptr, 10018, "Support Dimensions", wxDefaultPosition, wxSize(400, 300),
                                 kStyle);
    ASSERT_EQ(dialog.Run(width, height, position, Dimension::FromMM(10), Dimension::FromMM(0)), wxID_OK);
    EXPECT_TRUE(other) << "a stored 9 is taken as Other";
    EXPECT_EQ(texts[0], "0.2500 in");
    EXPECT_EQ(texts[1], "0.1250 in");
    EXPECT_EQ(texts[2], "0.3000 in");
    EXPECT_TRUE(position.IsInch());
    EXPECT_NEAR(position.GetVal(), 0.3, 1e-12);
    // OK stores the choice that was really ticked, so the 9 is replaced by 3.
    EXPECT_EQ(StoredAlignment(), 3);
}

// Checks that nothing leaks out unless OK succeeds: neither the three dimensions nor the stored
// choice may change, even though both a field and the alignment were altered in the dialog.
TEST_F(SupportDimensionsWindow, CancelAndRefusedSizesChangeNothing)
{
    struct Case
    {
        const char* name;
        int button;
        int field;
        const char* typed;
        int result;
    };
    const Case cases[] = {
        {"cancel after typing", wxID_CANCEL, 10019, "9 mm", wxID_CANCEL},
        {"a width of zero", wxID_OK, 10020, "0", kStillOpen},
        {"a negative height", wxID_OK, 10019, "-2 mm", kStillOpen},
        {"a width that is not a length", wxID_OK, 10020, "wide", kStillOpen},
        {"Other that is not a length", wxID_OK, 10133, "high", kStillOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTolvane::GetPreferences()->clear();
        // Bottom is stored, while the cases choose top or Other and a missing key would give the
        // middle. Any write would therefore change the 2 that is checked at the end.
        CTolvane::GetPreferences()->SetInt("SupportAlignment", 2);
        Dimension width = Dimension::FromMM(3);
        Dimension height = Dimension::FromMM(4);
        Dimension position = Dimension::FromMM(1);
        DialogAnswerer answerer;
        answerer.Press(c.button, [&](wxDialog& d) {
            // The position field is enabled only under Other, so that choice and its update event
            // come before the typing. The other cases choose top, which also differs from the
            // stored bottom.
            if (c.field == 10133) {
                Choose(d, 10139);
                d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            } else {
                Choose(d, 10136);
            }
            Field(d, c.field)->SetValue(c.typed);
        });
        // A refused OK opens a second dialog on top of the first, which needs an answer of its own
        // before the first can be seen to be still open.
        if (c.result == kStillOpen) answerer.Answer(wxID_OK); // the validator's message
        CdlgSupportDimensions dialog(nullptr, 10018, "Support Dimensions", wxDefaultPosition,
                                     wxSize(400, 300), kStyle);
        EXPECT_EQ(dialog.Run(width, height, position, Dimension::FromMM(10), Dimension::FromMM(0)), c.result);
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_NEAR(width.GetMM(), 3, 1e-12);
        EXPECT_NEAR(height.GetMM(), 4, 1e-12);
        EXPECT_NEAR(position.GetMM(), 1, 1e-12);
        EXPECT_EQ(StoredAlignment(), 2) << "the stored choice is kept";
    }
}

} // namespace

// The image import settings dialog driven through the dialog answerer and
// its real modal loop: what it opens with, how the fields follow each
// other, and what OK accepts, refuses and asks.
#include "dialogs/CdlgImageSettings.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

using tl::test::DialogAnswerer;

// The first four ids are text fields and kResize is a check box. The casts in the tests rely on
// that.
constexpr int kX = 10053, kY = 10054, kZ = 10055, kDensity = 10036, kResize = 10000;

// Both hooks drop the stored answer to the high density question. A kept yes would suppress that
// question in a later test, and one left from an earlier run would do so here.
class ImageSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { GetPreferences()->Remove("dontask_DPITooHigh"); }
    void TearDown() override { GetPreferences()->Remove("dontask_DPITooHigh"); }

    // A 1000 by 500 pixel image, 200 mm wide, as the image command fills it.
    static std::unique_ptr<CdlgImageSettings> Open(bool mm)
    {
        // The dialog is filled through its public members after construction, and the controls
        // take their values when ShowModal starts. Members set after that point would not show.
        auto dialog =
            std::make_unique<CdlgImageSettings>(nullptr, 10038, "Image Settings", wxDefaultPosition,
                                                wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
        dialog->imageWidth = 1000;
        dialog->imageHeight = 500;
        dialog->xSize = 200;
        dialog->ySize = 100;
        dialog->zSize = 10;
        // Matches the sizes above: 1000 pixels over 200 mm is 5 per millimetre.
        dialog->pixelsPerMM = 5;
        dialog->allowResize = false;
        dialog->blackIsZMinus = true;
        dialog->displayMM = mm;
        return dialog;
    }
    // The cast is unchecked, so the id must exist in the window and belong to a text control.
    static wxTextCtrl& Field(wxWindow& d, int id) { return *static_cast<wxTextCtrl*>(d.FindWindow(id)); }
    // Looks exactly two levels down, at the children of the dialog's direct children, so a label
    // placed straight on the dialog is not collected. The bar after each text keeps a search from
    // matching across two neighbouring labels.
    static wxString Labels(wxWindow& d)
    {
        wxString text;
        for (wxWindow* box : d.GetChildren())
            for (wxWindow* child : box->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel() + "|";
        return text;
    }
};

TEST_F(ImageSettingsTest, IsCreatableByNameAndListsItsHandlers)
{
    tl::test::ExpectCreatableByName("CdlgImageSettings");
    CdlgImageSettings dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_TEXT, kX},
                                        {wxEVT_TEXT, kY},
                                        {wxEVT_TEXT, kDensity},
                                        {wxEVT_UPDATE_UI, kDensity},
                                        {wxEVT_BUTTON, wxID_OK}});
}

TEST_F(ImageSettingsTest, AnImageWithoutPixelsIsRefusedUnshown)
{
    auto dialog = Open(true);
    // One zero dimension is enough for the refusal; the width stays at 1000.
    dialog->imageHeight = 0;
    DialogAnswerer answerer;
    // This answers the message box. The settings dialog itself never opens, which the count of one
    // seen window below confirms.
    answerer.Answer(wxID_OK);
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    ASSERT_EQ(answerer.seen().size(), 1u) << "only the message, not the dialog";
    EXPECT_EQ(answerer.seen()[0].title, L"Open Bitmap");
    EXPECT_EQ(answerer.seen()[0].message, L"Image dimensions must be greater than zero");
}

TEST_F(ImageSettingsTest, OpensWithTheSizesAndTheDensityInTheDisplayUnit)
{
    struct Case
    {
        const char* name;
        bool mm;
        const char *x, *y, *density, *units, *densityLabel;
    };
    // The inch row is derived from the same members: 200 / 25.4 is 7.874 and 100 / 25.4 is 3.937,
    // shown with two decimals, while the density is multiplied, 5 x 25.4 = 127.
    const std::vector<Case> cases = {
        {"millimetres", true, "200.00", "100.00", "5.0", "Units are MM", "Pixels/MM"},
        {"inches", false, "7.87", "3.94", "127.0", "Units are Inch", "Pixels/Inch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Open(c.mm);
        DialogAnswerer answerer;
        // The callback runs while the dialog is open, and the dialog is then ended with the given
        // code. Fields have to be read in here, after ShowModal has filled them.
        answerer.Answer(wxID_CANCEL, [&](wxDialog& d) {
            EXPECT_EQ(Field(d, kX).GetValue(), c.x);
            EXPECT_EQ(Field(d, kY).GetValue(), c.y);
            EXPECT_EQ(Field(d, kDensity).GetValue(), c.density);
            EXPECT_TRUE(Labels(d).Contains(c.units)) << Labels(d);
            EXPECT_TRUE(Labels(d).Contains(c.densityLabel)) << Labels(d);
        });
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

TEST_F(ImageSettingsTest, SizesKeepTheImageProportionAndTheDensityFollowsUnlessResizing)
{
    // Under a comma locale the dialog still writes its numbers with a point, yet accepts "12,5" as
    // typed.
    tl::test::ScopedCommaLocale locale;
    auto dialog = Open(true);
    DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL, [&](wxDialog& d) {
        // SetValue on a text control sends wxEVT_TEXT, so the dialog's handlers run as if the user
        // had typed. Height 50 gives width 50 x 1000 / 500 = 100, and 1000 pixels over 100 mm is a
        // density of 10.
        Field(d, kY).SetValue("50");
        EXPECT_EQ(Field(d, kX).GetValue(), "100.00");
        EXPECT_EQ(Field(d, kDensity).GetValue(), "10.0");
        // The other direction: at 2 pixels per millimetre the image measures 1000 / 2 = 500 by 500
        // / 2 = 250. Sizes derived from the density have three decimals, those derived from the
        // other size have two.
        Field(d, kDensity).SetValue("2");
        EXPECT_EQ(Field(d, kX).GetValue(), "500.000");
        EXPECT_EQ(Field(d, kY).GetValue(), "250.000");
        // The typed 12.5 gives 6.25 for Y and 1000 / 12.5 = 80 for the density.
        Field(d, kX).SetValue("12,5");
        EXPECT_EQ(Field(d, kY).GetValue(), "6.25");
        EXPECT_EQ(Field(d, kDensity).GetValue(), "80.0");

        // Setting a check box from code sends no event, and the dialog's event table has no entry
        // for it. The change takes effect when the next field handler looks at the box.
        static_cast<wxCheckBox*>(d.FindWindow(kResize))->SetValue(true);
        Field(d, kDensity).SetValue("3");
        EXPECT_EQ(Field(d, kX).GetValue(), "12,5") << "resizing: the density leaves the sizes";
        // The proportion still holds while resizing, 40 to 20; only the link between sizes and
        // density is cut.
        Field(d, kX).SetValue("40");
        EXPECT_EQ(Field(d, kY).GetValue(), "20.00");
        EXPECT_EQ(Field(d, kDensity).GetValue(), "3") << "resizing: the sizes leave the density";
    });
    dialog->ShowModal();
}

TEST_F(ImageSettingsTest, ClearingAllowResizeMakesTheDensityFollowXAtTheNextUpdate)
{
    auto dialog = Open(true);
    dialog->allowResize = true;
    // With resizing allowed, 8 is legitimate although the sizes imply 1000 / 200 = 5. That
    // difference makes the later recomputation visible.
    dialog->pixelsPerMM = 8;
    DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL, [&](wxDialog& d) {
        EXPECT_EQ(Field(d, kDensity).GetValue(), "8.0");
        static_cast<wxCheckBox*>(d.FindWindow(kResize))->SetValue(false);
        // wxWidgets sends update events when the loop is idle, which does not happen inside the
        // callback, so the test delivers one by hand to the density field.
        wxUpdateUIEvent update(kDensity);
        update.SetEventObject(&Field(d, kDensity));
        Field(d, kDensity).GetEventHandler()->ProcessEvent(update);
        EXPECT_EQ(Field(d, kDensity).GetValue(), "5.0");
    });
    dialog->ShowModal();
    // The member follows the box even though the dialog was cancelled, because the update handler
    // had already stored it.
    EXPECT_FALSE(dialog->allowResize);
}

TEST_F(ImageSettingsTest, OKAcceptsRefusesAndAsksAboutAHighDensity)
{
    struct Case
    {
        const char* name;
        bool mm;
        bool resize;
        const char *x, *y, *density;
        bool keptYes;
        // Left empty when OK should open nothing. The count of seen windows then proves that no
        // box came up.
        std::vector<int> nested; // answers to what OK shows, in order
        bool accepted;
        // Also left empty for the cases that end in the high density question, so its wording is
        // not compared.
        std::wstring message; // the first thing OK showed, if anything
    };
    const std::wstring tooLarge =
        L"The settings chosen will create a relief with a dimension > 90000 pixels.\n  "
        L"Please adjust settings to reduce relief size.";
    // The pixel limit refuses 90000 itself, and 1e12, far outside the int range, must meet the
    // same refusal. The density question starts above 12 per millimetre in millimetre display and
    // above 300 per inch in inch display, so 12 passes quietly while 12.1 and 301 ask.
    const std::vector<Case> cases = {
        {"resize: pixel counts from the sizes", true, true, "200", "100", "5.9055", false, {}, true, L""},
        {"no density",
         true,
         false,
         "200",
         "100",
         "0",
         false,
         {wxID_OK},
         false,
         L"Pixels per In/MM must be greater than zero"},
        {"text without digits as the density",
         true,
         true,
         "200",
         "100",
         "abc",
         false,
         {wxID_OK},
         false,
         L"Pixels/MM must be a number"},
        {"90000 pixels", true, true, "90000", "10", "1", false, {wxID_OK}, false, tooLarge},
        {"far too many pixels", true, true, "1e12", "10", "1", false, {wxID_OK}, false, tooLarge},
        {"resize to nothing",
         true,
         true,
         "0",
         "10",
         "2",
         false,
         {wxID_OK},
         false,
         L"Image dimensions must be greater than zero"},
        {"12 per mm needs no question", true, false, "200", "100", "12", false, {}, true, L""},
        {"12.1 per mm, answered no", true, true, "200", "100", "12.1", false, {wxID_NO}, false, L""},
        {"12.1 per mm, answered yes", true, true, "200", "100", "12.1", false, {wxID_YES}, true, L""},
        {"301 per inch, answered no", false, true, "7.87", "3.94", "301", false, {wxID_NO}, false, L""},
        {"a kept yes skips the question", true, true, "200", "100", "20", true, {}, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since a yes stored during one case would silence the question in
        // the next.
        GetPreferences()->Remove("dontask_DPITooHigh");
        if (c.keptYes) GetPreferences()->SetInt("dontask_DPITooHigh", 1);
        auto dialog = Open(c.mm);
        DialogAnswerer answerer;
        // Starts as the opposite of the expected result, so the case fails if the callback never
        // runs.
        bool accepted = !c.accepted;
        answerer.Answer(wxID_CANCEL, [&](wxDialog& d) {
            static_cast<wxCheckBox*>(d.FindWindow(kResize))->SetValue(c.resize);
            // The sizes first: without resizing they set the density.
            Field(d, kX).ChangeValue(c.x);
            Field(d, kY).ChangeValue(c.y);
            // ChangeValue sends no wxEVT_TEXT, so the dialog does not recompute one field from
            // another and AcceptValues reads the three texts as the case gives them.
            Field(d, kDensity).ChangeValue(c.density);
            static_cast<wxRadioButton*>(d.FindWindow(10062))->SetValue(true);
            // Called directly instead of pressing OK, so accepted and refused cases alike leave
            // the dialog open and end it through the queued cancel.
            accepted = dialog->AcceptValues();
        });
        // Answers are used in the order in which windows open. These belong to the boxes that
        // AcceptValues opens on top of the dialog, so they come after the dialog's own answer.
        for (const int answer : c.nested) answerer.Answer(answer);
        dialog->ShowModal();
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(answerer.seen().size(), 1 + c.nested.size());
        EXPECT_EQ(answerer.unexpected(), 0);
        // A missing box is already reported by the count above; this condition keeps the index
        // valid.
        if (!c.message.empty() && answerer.seen().size() > 1) {
            EXPECT_EQ(answerer.seen()[1].title, L"Open Bitmap");
            EXPECT_EQ(answerer.seen()[1].message, c.message);
        }
        // Holds for the refused cases as well: the radio button's choice reaches the member
        // whatever the verdict.
        EXPECT_FALSE(dialog->blackIsZMinus);
    }
}

// Text without a number, pasted or left by emptying a field, moves no other
// field and is refused by OK naming its field as the label reads; the
// dialog keeps the text.
TEST_F(ImageSettingsTest, TextWithoutANumberMovesNothingAndOKNamesItsField)
{
    struct Case
    {
        bool mm;
        int id;
        const char* pasted;
        const wchar_t* message;
    };
    // The density's name follows the display unit, as its label does, while the three sizes have
    // one name in both units.
    const Case cases[] = {
        {true, kX, "abc", L"X Size must be a number"},
        {true, kY, "", L"Y Size must be a number"},
        {false, kZ, "abc", L"Z Size must be a number"},
        {true, kDensity, "abc", L"Pixels/MM must be a number"},
        {false, kDensity, "-", L"Pixels/Inch must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto dialog = Open(c.mm);
        DialogAnswerer answerer;
        std::vector<wxString> before, after;
        bool accepted = true;
        wxString shown;
        answerer.Answer(wxID_CANCEL, [&](wxDialog& d) {
            // Collects the three fields not under test, so that before and after can be compared
            // in one step.
            for (const int id : {kX, kY, kZ, kDensity})
                if (id != c.id) before.push_back(Field(d, id).GetValue());
            // Goes through the paste helper, unlike the ChangeValue calls elsewhere, because the
            // point is what the text handlers do with such a text.
            tl::test::PasteOver(Field(d, c.id), c.pasted);
            for (const int id : {kX, kY, kZ, kDensity})
                if (id != c.id) after.push_back(Field(d, id).GetValue());
            // This call opens the refusal box, which blocks until the second queued answer closes
            // it.
            accepted = dialog->AcceptValues();
            shown = Field(d, c.id).GetValue();
        });
        // Queued before ShowModal although it is needed only inside the callback, because the test
        // regains control only after the dialog has ended.
        answerer.Answer(wxID_OK);
        EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(after, before) << "no other field follows";
        EXPECT_FALSE(accepted) << "OK is refused";
        EXPECT_EQ(shown, c.pasted) << "the user's text stays";
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[1].title, L"Open Bitmap");
        EXPECT_EQ(answerer.seen()[1].message, c.message);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

TEST_F(ImageSettingsTest, OKThroughTheRealLoopHandsBackTheReliefAndCancelEndsIt)
{
    auto dialog = Open(true);
    DialogAnswerer answerer;
    // Press goes through the OK button, so the dialog's own handler decides whether to end; the
    // result is then wxID_OK rather than a code forced by the test.
    answerer.Press(wxID_OK, [&](wxDialog&) {
        static_cast<wxCheckBox*>(dialog->FindWindow(kResize))->SetValue(true);
        Field(*dialog, kX).ChangeValue("200");
        Field(*dialog, kY).ChangeValue("100");
        // The decimal comma is read as 6.5 without this test setting a comma locale.
        Field(*dialog, kZ).ChangeValue("6,5");
        Field(*dialog, kDensity).ChangeValue("0.5");
    });
    ASSERT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(dialog->allowResize);
    // The typed 0.5 is below the minimum used for resizing. With the density at 1, the 200 by 100
    // mm relief becomes 200 by 100 pixels.
    EXPECT_DOUBLE_EQ(dialog->pixelsPerMM, 1.0) << "raised to one pixel per millimetre";
    EXPECT_EQ(dialog->imageWidth, 200);
    EXPECT_EQ(dialog->imageHeight, 100);
    EXPECT_DOUBLE_EQ(dialog->zSize, 6.5);
    EXPECT_TRUE(dialog->blackIsZMinus);

    // The same answerer serves a second dialog; its first answer has been used up by then.
    auto other = Open(false);
    answerer.Press(wxID_CANCEL);
    EXPECT_EQ(other->ShowModal(), wxID_CANCEL);
}

TEST_F(ImageSettingsTest, Screenshot)
{
    auto dialog = Open(true);
    DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL);
    dialog->ShowModal(); // fills the fields and labels
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(*dialog, "CdlgImageSettings").empty());
}

} // namespace

// The length validator and the entry helpers on real controls of a dialog
// that is never shown.
#include "gui/DimensionValidator.h"
#include "gui/EntryHelpers.h"

#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

namespace {

// A real text control sits in a dialog that is never shown, and the tests set its text and then
// trigger the step under test themselves: leaving the field, checking it or confirming the dialog.
// The validator tests bind the field to a Dimension local to the test and watch when the validator
// writes to it. The helper tests attach no validator and call tlGUI on the same field, passing
// lengths in millimetres with a flag for the unit shown.
class LengthFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This switch is static in wxWidgets, so it silences the validators of the whole program
        // and not just this field's.
        wxValidator::SuppressBellOnError(true);
        m_dialog = new wxDialog(nullptr, wxID_ANY, "Tool");
        m_field = new wxTextCtrl(m_dialog, wxID_ANY);
    }
    // Destroying the dialog deletes its child field and the field's validator with it.
    void TearDown() override { m_dialog->Destroy(); }

    // SetValidator stores a clone, so a temporary may be passed in. Checks must go through the
    // returned pointer, because the clone is the one that sees the field and keeps its state.
    CDimensionValidator* Attach(const CDimensionValidator& validator)
    {
        m_field->SetValidator(validator);
        return static_cast<CDimensionValidator*>(m_field->GetValidator());
    }
    // Focus does not really move in a dialog that is never shown, so the event is made by hand and
    // sent through the field's handlers, the validator among them.
    void LeaveField()
    {
        wxFocusEvent leave(wxEVT_KILL_FOCUS, m_field->GetId());
        leave.SetEventObject(m_field);
        m_field->GetEventHandler()->ProcessEvent(leave);
    }

    wxDialog* m_dialog = nullptr;
    wxTextCtrl* m_field = nullptr;
};

TEST_F(LengthFieldTest, ShowsTheValueAndRewritesATypedLengthWhenLeft)
{
    Dimension diameter = Dimension::FromMM(6.35);
    Attach(CDimensionValidator(&diameter));
    m_dialog->TransferDataToWindow();
    EXPECT_EQ(m_field->GetValue(), "6.350 mm");

    // ChangeValue sends no text event, so the rewriting below can come only from leaving the
    // field.
    m_field->ChangeValue("3");
    LeaveField();
    EXPECT_EQ(m_field->GetValue(), "3.000 mm") << "a number alone takes the field's unit";

    m_field->ChangeValue("1,5in");
    LeaveField();
    EXPECT_EQ(m_field->GetValue(), "1.5000 in");
    // Leaving the field stores the length together with its typed unit: 1.5 in inches, not 38.1 in
    // millimetres.
    EXPECT_TRUE(diameter.IsInch());
    EXPECT_DOUBLE_EQ(diameter.GetVal(), 1.5);
}

TEST_F(LengthFieldTest, MarksAWrongFieldAndGivesItsColourBack)
{
    Dimension depth = Dimension::FromMM(2);
    CDimensionValidator* validator = Attach(CDimensionValidator(&depth));
    const wxColour before = m_field->GetBackgroundColour();

    m_field->ChangeValue("abc");
    EXPECT_FALSE(validator->CheckValue());
    EXPECT_TRUE(validator->IsHighlighted());
    EXPECT_EQ(m_field->GetBackgroundColour(), CDimensionValidator::HighlightColour());
    EXPECT_EQ(validator->GetErrorMessage(), "'abc' is not a dimension");
    LeaveField();
    EXPECT_EQ(m_field->GetValue(), "abc") << "a wrong text is left for the user to mend";
    // Neither the check nor leaving the field lets a wrong text reach the bound value.
    EXPECT_DOUBLE_EQ(depth.GetMM(), 2);

    m_field->ChangeValue("4");
    EXPECT_TRUE(validator->CheckValue());
    EXPECT_FALSE(validator->IsHighlighted());
    EXPECT_EQ(m_field->GetBackgroundColour(), before);

    m_field->ChangeValue("abc");
    // The same "abc" failed above while the field was enabled, so being disabled is what makes it
    // pass.
    m_field->Disable();
    EXPECT_TRUE(validator->CheckValue()) << "a disabled field always passes";
    EXPECT_FALSE(validator->IsHighlighted());
}

TEST_F(LengthFieldTest, ConfirmingRefusesAWrongFieldWithAMessage)
{
    tl::test::DialogAnswerer answerer;
    // One answer for each of the two refusals below; a third box would be counted as unexpected
    // and fail the last check.
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_OK);
    Dimension diameter = Dimension::FromMM(6);
    Attach(MakePositiveDimValidator(&diameter, "Diameter"));
    m_field->ChangeValue("0");
    EXPECT_FALSE(m_dialog->Validate());
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Validation conflict");
    EXPECT_EQ(answerer.seen()[0].message, L"Diameter value must be greater than zero.");
    long from = 0, to = 0;
    m_field->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // The one character "0" is selected from end to end, so the user's next typing replaces it.
    EXPECT_EQ(to, 1);
    EXPECT_DOUBLE_EQ(diameter.GetMM(), 6) << "the bound value is untouched";

    // Only a unit typed: the box says the text is no length.
    m_field->ChangeValue("mm");
    EXPECT_FALSE(m_dialog->Validate());
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[1].message, L"'mm' is not a dimension");
    EXPECT_EQ(m_field->GetValue(), "mm");

    m_field->ChangeValue("2");
    // Validate and then TransferDataFromWindow is the order in which a wxDialog handles OK, with
    // the second call made only when the first passes.
    EXPECT_TRUE(m_dialog->Validate());
    EXPECT_TRUE(m_dialog->TransferDataFromWindow());
    EXPECT_DOUBLE_EQ(diameter.GetMM(), 2);
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(LengthFieldTest, EntryHelpersSetValuesThatDoNotCountAsEdits)
{
    int textEvents = 0;
    m_field->Bind(wxEVT_TEXT, [&textEvents](wxCommandEvent&) { ++textEvents; });
    // Marked as edited first, so that finding it unmodified afterwards proves the helper clears
    // the mark.
    m_field->SetModified(true);
    tlGUI::SetCtrlLength(m_field, 25.4, false, -1);
    EXPECT_EQ(m_field->GetValue(), "1.0000");
    EXPECT_FALSE(m_field->IsModified());
    EXPECT_EQ(textEvents, 0);

    m_field->ChangeValue("1,5");
    double mm = 0;
    // The comma counts as a decimal mark and the result is in millimetres: 1.5 * 25.4 = 38.1.
    EXPECT_TRUE(tlGUI::GetCtrlLength(m_field, mm, false));
    EXPECT_DOUBLE_EQ(mm, 38.1);
    int count = 3;
    // Leading digits are not enough; the rest of the text has to belong to the number too.
    m_field->ChangeValue("12abc");
    EXPECT_FALSE(tlGUI::GetCtrlInt(m_field, count));

    // A failed check puts the focus back with the whole text selected.
    m_field->ChangeValue("50.8");
    // The limits come as a pair for millimetres (0 to 10) and a pair for inches (0 to 2), and the
    // flag picks one. 50.8 mm is exactly 2 inches, which the inch limit accepts, while as
    // millimetres it exceeds 10.
    EXPECT_TRUE(tlGUI::CheckLengthRange(m_field, 50.8, false, 0, 10, 0, 2, L"Depth"));
    EXPECT_FALSE(tlGUI::CheckLengthRange(m_field, 50.8, true, 0, 10, 0, 2, L"Depth"));
    long from = 0, to = 0;
    m_field->GetSelection(&from, &to);
    EXPECT_EQ(to - from, 4);

    auto* choice = new wxChoice(m_dialog, wxID_ANY);
    choice->Append("off");
    choice->Append("on");
    choice->Append("both");
    // With nothing selected the helper fails and still overwrites the index, so the 7 must become
    // -1.
    int index = 7;
    EXPECT_FALSE(tlGUI::GetChoiceIndex(choice, index));
    EXPECT_EQ(index, -1);
    // Index 2 reads as true as well, so a choice with more than two entries loses detail when read
    // as a bool.
    tlGUI::SetChoiceIndex(choice, 2);
    bool on = false;
    EXPECT_TRUE(tlGUI::GetChoiceBool(choice, on));
    EXPECT_TRUE(on);
}

TEST_F(LengthFieldTest, EntryHelpersReadAFieldStillShowingItsFilledTextAsTheValueFilledIn)
{
    // 1/32 in is shown as "0.0312", which read back would be 0.79248 mm.
    const double bit = 0.79375;
    // Returns the filling as an action to run later, since all rows share one field and each has
    // to fill it in its own turn. The length and unit are captured by value, because they are gone
    // once this call returns.
    const auto length = [this](double mm, bool isMM) {
        return [this, mm, isMM] { tlGUI::SetCtrlLength(m_field, mm, isMM, -1); };
    };
    struct Case
    {
        const char* name;
        std::function<void()> fill;
        const char* typed; // null: nothing typed
        bool readAsNumber;
        bool readInMM;
        double expected;
    };
    // The filled value comes back only when it is read as the same kind and in the same unit;
    // otherwise the text counts. 1000 mm with one decimal shows as 39.4 inches, which would read
    // back as 1000.76, yet 1000 is expected. Read in millimetres, "0.0312" is simply 0.0312.
    const Case cases[] = {
        {"length in inches, untouched", length(bit, false), nullptr, false, false, bit},
        {"length in mm, untouched", length(1.23456, true), nullptr, false, true, 1.23456},
        {"feed with one decimal, untouched", [this] { tlGUI::SetCtrlLength(m_field, 1000.0, false, 1); },
         nullptr, false, false, 1000.0},
        {"number, untouched", [this] { tlGUI::SetCtrlNumber(m_field, 100.0 / 3, 1); }, nullptr, true, false,
         100.0 / 3},
        {"length typed over", length(bit, false), "0.0313", false, false, 0.0313 * 25.4},
        {"the same text typed again", length(bit, false), "0.0312", false, false, bit},
        {"read in the other unit", length(bit, false), nullptr, false, true, 0.0312},
        {"a number read as a length", [this] { tlGUI::SetCtrlNumber(m_field, 100.0 / 3, 1); }, nullptr, false,
         true, 33.3},
        {"filled with plain text since",
         [&length, bit, this] {
             // The plain text has the same characters as the length before it, yet it must end the
             // link to that length: 0.0312 * 25.4 = 0.79248 is read, not 0.79375.
             length(bit, false)();
             tlGUI::SetCtrlText(m_field, std::string("0.0312"));
         },
         nullptr, false, false, 0.0312 * 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill();
        if (c.typed) {
            // The field passes through empty as if cleared and retyped. Ending at the text first
            // shown still gives the filled value, so it is the text that decides and not whether
            // it was edited.
            m_field->ChangeValue("");
            m_field->ChangeValue(c.typed);
        }
        double value = -1;
        if (c.readAsNumber)
            EXPECT_TRUE(tlGUI::GetCtrlNumber(m_field, value));
        else
            EXPECT_TRUE(tlGUI::GetCtrlLength(m_field, value, c.readInMM));
        // Compared without a tolerance: a filled value has to come back exactly, not merely close
        // to what was shown.
        EXPECT_EQ(value, c.expected);
    }
}

} // namespace

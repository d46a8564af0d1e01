// The height scaling dialog: the ranges it shows, the live recomputation
// while typing, and what OK and Cancel hand back.
#include "dialogs/dlgScaleHeight.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include "core/test_locale.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Drives the linked top, size and bottom fields of one dialog held by the fixture. Fill loads the
// old and the new range, and SetValue acts as typing because it sends the text event that sets off
// the recomputation. Run opens the modal loop and hands the new range back through its two
// pointers, which Cancel leaves alone.
constexpr int kMax = 10082, kSize = 10083, kMin = 10084;

class ScaleHeightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog =
            std::make_unique<dlgScaleHeight>(nullptr, 10000, "Scale Height", wxDefaultPosition,
                                             wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    }
    wxTextCtrl& Field(int id) { return *static_cast<wxTextCtrl*>(m_dialog->FindWindow(id)); }
    // The "Before" cells, top to bottom.
    std::vector<wxString> Before()
    {
        std::vector<wxString> cells;
        // Cells are recognised by " mm" in their text and come in the order of the child list, so
        // another label with that text, or a changed creation order, would alter the result.
        for (wxWindow* child : m_dialog->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child); label && label->GetLabel().Contains(" mm"))
                cells.push_back(label->GetLabel());
        return cells;
    }

    std::unique_ptr<dlgScaleHeight> m_dialog;
};

TEST_F(ScaleHeightTest, IsCreatableByNameAndListsItsHandlers)
{
    tl::test::ExpectCreatableByName("dlgScaleHeight");
    tl::test::ExpectEventTable(
        *m_dialog, {{wxEVT_TEXT, kMax}, {wxEVT_TEXT, kSize}, {wxEVT_TEXT, kMin}, {wxEVT_BUTTON, wxID_OK}});
}

TEST_F(ScaleHeightTest, ShowsBothRangesAndKeepsTheNewOneConsistentWhileTyping)
{
    // Under a locale with a decimal comma the fields must still be written with a point, while
    // typed text may use either mark.
    tl::test::ScopedCommaLocale locale;
    m_dialog->Fill(Dimension::FromMM(2), Dimension::FromMM(10), 2, 10);
    EXPECT_EQ(Field(kMax).GetValue(), "10.0000");
    EXPECT_EQ(Field(kSize).GetValue(), "8.0000");
    EXPECT_EQ(Field(kMin).GetValue(), "2.0000");
    EXPECT_EQ(Before(), (std::vector<wxString>{"10.0000 mm", "8.0000 mm", "2.0000 mm"}));

    // A new top changes only the size: 12 - 2 = 10.
    Field(kMax).SetValue("12");
    EXPECT_EQ(Field(kSize).GetValue(), "10.0000");
    EXPECT_EQ(Field(kMax).GetValue(), "12") << "the typed field is left as typed";
    // A new size keeps the centre: 2 to 12 is centred on 7, so a size of 4 gives 7 - 2 = 5 and 7 +
    // 2 = 9.
    Field(kSize).SetValue("4");
    EXPECT_EQ(Field(kMin).GetValue(), "5.0000");
    EXPECT_EQ(Field(kMax).GetValue(), "9.0000");
    EXPECT_EQ(Field(kSize).GetValue(), "4") << "its own writes start no second recomputation";
    Field(kMin).SetValue("");
    EXPECT_EQ(Field(kSize).GetValue(), "9.0000") << "an empty bottom counts as 0";
    // The top is still 9 from the size change, so the size becomes 9 - 1.5 = 7.5.
    Field(kMin).SetValue("1,5");
    EXPECT_EQ(Field(kSize).GetValue(), "7.5000");
}

TEST_F(ScaleHeightTest, OKHandsBackTheTypedRangeAndCancelLeavesIt)
{
    struct Case
    {
        const char* name;
        int button;
        const char* top;
        const char* bottom;
        double minAfter, maxAfter;
    };
    // Each field is judged alone: with "abc" as the top, the maximum keeps its 10 while the bottom
    // still comes back as 3.
    const std::vector<Case> cases = {
        {"OK", wxID_OK, "12", "1", 1, 12},
        {"OK with a field without a number keeps that value", wxID_OK, "abc", "3", 3, 10},
        {"Cancel", wxID_CANCEL, "12", "1", 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again by hand so that each case starts with a new dialog; the assignment in it
        // destroys the previous one.
        SetUp();
        double minAfter = 2, maxAfter = 10;
        tl::test::DialogAnswerer answerer;
        answerer.Press(c.button, [&](wxDialog&) {
            Field(kMax).SetValue(c.top);
            Field(kMin).SetValue(c.bottom);
        });
        EXPECT_EQ(m_dialog->Run(Dimension::FromMM(2), Dimension::FromMM(10), &minAfter, &maxAfter), c.button);
        EXPECT_DOUBLE_EQ(minAfter, c.minAfter);
        EXPECT_DOUBLE_EQ(maxAfter, c.maxAfter);
    }
}

TEST_F(ScaleHeightTest, Screenshot)
{
    m_dialog->Fill(Dimension::FromMM(2), Dimension::FromMM(10), 2, 10);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(*m_dialog, "dlgScaleHeight").empty());
}

} // namespace

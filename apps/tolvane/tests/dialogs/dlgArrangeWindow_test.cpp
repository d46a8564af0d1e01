// The arrange dialog's actions reaching a fake target, the face and offset
// kept between dialogs of one run, and the selection enabling its groups.
#include "dialogs/dlgArrange.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

// Stands in for whatever the dialog acts on and logs each request in the order it arrives. The
// tests compare the whole log, so a repeated, missing or reordered call fails as clearly as a
// wrong one.
class RecordingTarget : public dlgArrangeTarget
{
public:
    void Flip() override { calls.push_back("flip"); }
    void AlignZ(bool toStockBottom, double offset) override
    {
        // The face goes into the log as a word, so one entry holds both the action and its
        // argument.
        calls.push_back(toStockBottom ? "bottom" : "top");
        offsets.push_back(offset);
    }
    void Finish() override { calls.push_back("finish"); }

    std::vector<std::string> calls;
    // Grows only in AlignZ, so a size of 1 means exactly one align took place.
    std::vector<double> offsets;
};

class ArrangeTest : public ::testing::Test
{
protected:
    // The align settings outlive the dialogs, so every test has to start from the defaults: face 0
    // and an offset of 0.0.
    void SetUp() override { SetArrangeAlignSettings({}); }
    void TearDown() override
    {
        // Open writes the display unit into the application's shared preferences. Without removing
        // the key, the last unit used here would carry over into other tests.
        CTolvane::GetPreferences()->Remove("DisplayMM");
        SetArrangeAlignSettings({});
    }

    // A dialog as the arrange command makes it, showing lengths in `mm`.
    std::unique_ptr<dlgArrange> Open(bool mm, dlgArrangeTarget* target)
    {
        // The unit is set before the dialog is constructed, so the preference already holds it
        // however early the dialog reads it.
        SetDisplayMM(*CTolvane::GetPreferences(), mm);
        auto dialog = std::make_unique<dlgArrange>(nullptr, 10000, "Arrange Objects", wxDefaultPosition,
                                                   wxSize(400, 300),
                                                   wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
        // A plain pointer that the dialog does not own here: the target sits on the test's stack
        // and is declared before the dialog, so it is destroyed after it.
        dialog->target = target;
        // A count of 0 disables the flip and align controls, so one selected object is the least
        // that lets the tests work them.
        dialog->SetSelectedCount(1);
        return dialog;
    }
    // The casts are unchecked and the result is dereferenced at once: 10005 must stay the face
    // choice and 10004 the offset field.
    static wxChoice& Face(dlgArrange& d) { return *static_cast<wxChoice*>(d.FindWindow(10005)); }
    static wxTextCtrl& Offset(dlgArrange& d) { return *static_cast<wxTextCtrl*>(d.FindWindow(10004)); }
    static wxString Unit(dlgArrange& d)
    {
        // The unit label follows the offset field in the same box.
        wxWindowList& siblings = Offset(d).GetParent()->GetChildren();
        auto it = siblings.Find(&Offset(d));
        // Both a field missing from the list and a field that is the last child give an empty
        // string, so the comparison fails with a readable message instead of a null access.
        return it && it->GetNext() ? it->GetNext()->GetData()->GetLabel() : wxString();
    }
};

TEST_F(ArrangeTest, IsCreatableByNameAndListsItsHandlers)
{
    tl::test::ExpectCreatableByName("dlgArrange");
    dlgArrange dialog;
    // By the clicks in the later tests, 10009 flips, 10003 aligns and 10002 finishes.
    tl::test::ExpectEventTable(dialog, {{wxEVT_CLOSE_WINDOW, wxID_ANY},
                                        {wxEVT_BUTTON, 10009},
                                        {wxEVT_BUTTON, 10003},
                                        {wxEVT_BUTTON, 10002}});
}

TEST_F(ArrangeTest, FirstDialogShowsStockBottomAndAZeroOffsetInTheDisplayUnit)
{
    // The two units differ in precision as well as in label: three decimals for millimetres, four
    // for inches.
    for (const bool mm : {true, false}) {
        SCOPED_TRACE(mm ? "mm" : "in");
        auto dialog = Open(mm, nullptr);
        EXPECT_EQ(Face(*dialog).GetStringSelection(), "Stock Bottom");
        EXPECT_EQ(Offset(*dialog).GetValue(), mm ? "0.000" : "0.0000");
        EXPECT_EQ(Unit(*dialog), mm ? "mm" : "in");
    }
}

TEST_F(ArrangeTest, AlignPassesFaceAndOffsetInMillimetresAndKeepsThemForTheNextDialog)
{
    // With this locale in place a point and a comma must both be read as the decimal mark, while
    // the fields still show a point: "2,5" is read as 2.5 and shown as "2.500".
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        bool mm;
        int face;
        const char* typed;
        const char* call;
        // The length after conversion, whatever unit was typed: 1 in becomes 25.4. The two texts
        // that follow show this same length in each unit, so 2.5 mm reads 2.5 / 25.4 = 0.0984 in,
        // and -3 mm reads -0.1181 in.
        double offsetMM;
        const char* nextShowsMM;
        const char* nextShowsIn;
    };
    const std::vector<Case> cases = {
        {"top, millimetres", true, 1, "2.5", "top", 2.5, "2.500", "0.0984"},
        {"bottom, inches", false, 0, "1", "bottom", 25.4, "25.400", "1.0000"},
        {"comma as the mark", true, 0, "2,5", "bottom", 2.5, "2.500", "0.0984"},
        {"negative passed on", true, 1, "-3", "top", -3, "-3.000", "-0.1181"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop runs inside one test, so SetUp does not come between cases. This reset keeps a
        // case from passing on values the previous one left behind.
        SetArrangeAlignSettings({});
        RecordingTarget target;
        {
            // The inner scope destroys this dialog before the next one opens, so the kept face and
            // offset can only come from storage outside the dialog.
            auto dialog = Open(c.mm, &target);
            Face(*dialog).SetSelection(c.face);
            Offset(*dialog).SetValue(c.typed);
            tl::test::Click(*dialog, 10003);
        }
        EXPECT_EQ(target.calls, std::vector<std::string>{c.call});
        ASSERT_EQ(target.offsets.size(), 1u);
        EXPECT_NEAR(target.offsets[0], c.offsetMM, 1e-12);
        EXPECT_NEAR(GetArrangeAlignSettings().offsetMM, c.offsetMM, 1e-12);
        // The kept offset is a length and not a text, so it has to convert when the next dialog
        // opens in the other unit.
        for (const bool mm : {true, false}) {
            auto next = Open(mm, &target);
            EXPECT_EQ(Face(*next).GetSelection(), c.face);
            EXPECT_EQ(Offset(*next).GetValue(), mm ? c.nextShowsMM : c.nextShowsIn);
        }
    }
}

// An offset without a number would move the objects to 0 from the face:
// "Align" refuses it naming the field, keeps the user's text, moves nothing
// and keeps the face and offset of the last align.
TEST_F(ArrangeTest, AlignRefusesAnOffsetWithoutANumberAndMovesNothing)
{
    // The recorder is obtained by reference and collects errors across cases, which is why each
    // pass of the loop clears it.
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
    for (const char* typed : {"abc", "", "-", " mm"}) {
        SCOPED_TRACE(typed);
        platform.errors.clear();
        // The kept values differ from what the dialog is about to hold: face 0 against the
        // selected 1, and 5.0 against the 0 that unreadable text could turn into. Any write to the
        // settings therefore shows up below.
        SetArrangeAlignSettings({0, 5.0});
        RecordingTarget target;
        auto dialog = Open(true, &target);
        Face(*dialog).SetSelection(1);
        tl::test::PasteOver(Offset(*dialog), typed);
        tl::test::Click(*dialog, 10003);
        EXPECT_TRUE(target.calls.empty()) << "nothing is aligned";
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"Offset Distance must be a number"});
        EXPECT_EQ(Offset(*dialog).GetValue(), typed) << "the user's text stays";
        EXPECT_EQ(GetArrangeAlignSettings().alignTo, 0);
        // Compared exactly, because a value that was never written needs no tolerance.
        EXPECT_EQ(GetArrangeAlignSettings().offsetMM, 5.0);
    }
}

TEST_F(ArrangeTest, FlipDoneAndCloseReachTheTargetOnceAndChangeNothingKept)
{
    RecordingTarget target;
    auto dialog = Open(true, &target);
    Face(*dialog).SetSelection(1);
    // Face 1 and 7 are valid entries that Align would keep. Flip, Done and closing must ignore
    // them, which the last two checks confirm.
    Offset(*dialog).SetValue("7");
    tl::test::Click(*dialog, 10009);
    EXPECT_EQ(target.calls, std::vector<std::string>{"flip"});
    tl::test::Click(*dialog, 10002);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"flip", "finish"}));
    // Closing asks the target to finish just as Done does, so a target can receive the request
    // twice from one dialog, as it does here.
    dialog->Close();
    EXPECT_EQ(target.calls, (std::vector<std::string>{"flip", "finish", "finish"}));
    EXPECT_FALSE(dialog->IsBeingDeleted()) << "finishing is the target's work";
    EXPECT_EQ(GetArrangeAlignSettings().alignTo, 0);
    EXPECT_EQ(GetArrangeAlignSettings().offsetMM, 0.0);
}

TEST_F(ArrangeTest, WithoutATargetNothingHappens)
{
    auto dialog = Open(true, nullptr);
    Face(*dialog).SetSelection(1);
    Offset(*dialog).SetValue("7");
    // Align is among these clicks and its input is valid, yet the settings stay at their defaults:
    // without a target nothing is kept either.
    for (const int id : {10009, 10003, 10002}) tl::test::Click(*dialog, id);
    dialog->Close();
    EXPECT_EQ(GetArrangeAlignSettings().alignTo, 0);
    EXPECT_EQ(GetArrangeAlignSettings().offsetMM, 0.0);
}

TEST_F(ArrangeTest, GroupsAreUsableOnlyWithASelectionAndDoneAlways)
{
    auto dialog = Open(true, nullptr);
    // Flip button, face, offset and Align button. Done, 10002, is left out because it must work
    // with nothing selected.
    const int inside[] = {10009, 10005, 10004, 10003};
    dialog->SetSelectedCount(0);
    for (const int id : inside) EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(dialog->FindWindow(10002)->IsEnabled());
    // Going from 0 to 3 checks that the controls come back to life, and that more than one
    // selected object counts as well.
    dialog->SetSelectedCount(3);
    for (const int id : inside) EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled()) << id;
}

TEST_F(ArrangeTest, Screenshot)
{
    auto dialog = Open(true, nullptr);
    // The helper returns the path it wrote; an empty one counts as failure.
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(*dialog, "dlgArrange").empty());
}

} // namespace

// The drill list on screen: rows and fields in inches, moving between rows
// stores the row left, refused values keep the dialog open, tool numbers
// that two drills or a drill and another cutter of the job or the tool
// library share refuse OK (a library cutter of the drill's size is none),
// OK and Cancel.
#include "dialogs/dlgSelectDrills.h"

#include "commands/DrillPlan.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "ops/op2d_fixtures.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tl::test::Click;
using tl::test::DialogAnswerer;
using tl::test::TextField;

// Runs the drill list against vectors of DrillGroup owned by each test and checks what is left in
// them. A test points the dialog at its groups, and where needed at other cutters or a tool
// library, picks the unit, arms a script with Within and enters ShowModal. The script selects
// rows, types and clicks, while an inner DialogAnswerer answers the message boxes. Field text
// reaches a group when its row is left or OK is pressed, so the order of typing and selecting
// matters.
constexpr int kList = 10196, kDiameter = 10197, kTool = 10198, kTip = 10204, kExtra = 10200, kPlunge = 10202,
              kRPM = 10203, kEnabled = 10201;

// Lengths are in millimetres: 3.175 is exactly 0.125 in, and 8 is about 0.315 in. The 100 degree
// tip matches no item of the tip choice. Members not set here keep the defaults of DrillGroup.
std::vector<DrillGroup> Groups()
{
    std::vector<DrillGroup> groups(3);
    groups[0].spotDrill = true;
    groups[0].diameter = 6;
    groups[0].spotDepth = 1;
    groups[1].diameter = 3.175;
    groups[1].tipAngle = 100;
    groups[1].breakThru = 0.5;
    groups[2].diameter = 8;
    groups[2].tipAngle = 118;
    return groups;
}

// The plan of a plate with 10 and 6 mm holes, every drill still on the
// first tool number.
std::vector<DrillGroup> PlateGroups()
{
    std::vector<DrillGroup> groups(3);
    groups[0].spotDrill = true;
    groups[0].tipAngle = 118;
    groups[1].diameter = 10;
    groups[2].diameter = 6;
    // Each group gets one hole of its own diameter, so a test that changes a group's diameter has
    // to change the hole too.
    for (DrillGroup& group : groups) {
        hole h;
        h.diameter = group.diameter;
        group.holes.push_back(h);
    }
    return groups;
}

class DrillListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This switch is static in wxWidgets: it silences the validators of the whole process and
        // stays on after the test.
        wxValidator::SuppressBellOnError(true);
        dialog = std::make_unique<dlgSelectDrills>(nullptr);
    }
    // The window is removed with Destroy, so the pointer must give up ownership first; otherwise
    // it would delete the same dialog again.
    void TearDown() override { dialog.release()->Destroy(); }

    wxString Text(int id) const { return TextField(*dialog, id)->GetValue(); }
    // ChangeValue sends no text event, so the new text stays in the field until the row is left or
    // OK is pressed.
    void Type(int id, const char* text) { TextField(*dialog, id)->ChangeValue(text); }
    wxString ExtraLabel() const
    {
        // The label in the grid cell before the extra depth's field.
        wxWindow* field = dialog->FindWindow(kExtra);
        const wxWindowList& children = dialog->GetChildren();
        wxWindow* before = nullptr;
        // Relies on creation order: the label is the child made just before the field. If the
        // field came first, the result would be an empty string.
        for (wxWindow* child : children) {
            if (child == field) break;
            before = child;
        }
        return before ? before->GetLabel() : wxString();
    }
    void ChooseTip(int item)
    {
        auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(kTip));
        // SetSelection sends no event, so the choice event is built and delivered by hand; without
        // it the dialog would not learn of the new tip.
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, kTip);
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    wxString TipShown() const
    {
        return dynamic_cast<wxChoice*>(dialog->FindWindow(kTip))->GetStringSelection();
    }

    // Every group's diameter, depths and plunge rate exactly as `before`.
    static void ExpectLengthsAsBefore(const std::vector<DrillGroup>& groups,
                                      const std::vector<DrillGroup>& before)
    {
        // An ASSERT here leaves only this helper: it keeps the indexing below in range, but the
        // calling test goes on.
        ASSERT_EQ(groups.size(), before.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(i);
            // Compared exactly, because a length read back from its rounded display would differ
            // only slightly and a tolerance could hide that.
            EXPECT_EQ(groups[i].diameter, before[i].diameter);
            EXPECT_EQ(groups[i].spotDepth, before[i].spotDepth);
            EXPECT_EQ(groups[i].breakThru, before[i].breakThru);
            EXPECT_EQ(groups[i].plungeRate, before[i].plungeRate);
        }
    }

    std::unique_ptr<dlgSelectDrills> dialog;
};

TEST_F(DrillListWindowTest, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("dlgSelectDrills");
    tl::test::ExpectEventTable(*dialog, {
                                            {wxEVT_LIST_ITEM_SELECTED, kList},
                                            {wxEVT_LIST_ITEM_DESELECTED, kList},
                                            {wxEVT_CHOICE, kTip},
                                            {wxEVT_BUTTON, wxID_OK},
                                        });
}

TEST_F(DrillListWindowTest, NoGroupsGiveCancelWithoutAWindow)
{
    DialogAnswerer answers;
    // No groups have been assigned yet; below, the pointer leads to an empty vector. Both must
    // return before any window is shown, which the empty list of seen dialogs confirms.
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    std::vector<DrillGroup> none;
    dialog->groups = &none;
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(answers.seen().empty());
}

TEST_F(DrillListWindowTest, RowsInInchesAreStoredWhenLeftAndOnOK)
{
    std::vector<DrillGroup> groups = Groups();
    dialog->groups = &groups;
    dialog->metric = false;
    std::vector<std::vector<std::wstring>> boxes;
    DialogAnswerer answerer;
    // The script runs inside the loop that ShowModal starts further down. A failing ASSERT in it
    // returns from the lambda only, so the checks after ShowModal still run.
    answerer.Within([&](wxDialog&) {
        auto* list = dynamic_cast<wxListCtrl*>(dialog->FindWindow(kList));
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(0), "Spot Drill");
        EXPECT_EQ(list->GetItemText(1), "0.125");
        // The list rounds to three decimals, 8 / 25.4 = 0.31496 to 0.315, while the diameter field
        // below shows four.
        EXPECT_EQ(list->GetItemText(2), "0.315");
        EXPECT_EQ(dialog->GetCurrentRow(), 0);
        EXPECT_EQ(ExtraLabel(), "Max Drill Depth");
        EXPECT_TRUE(dialog->FindWindow(kDiameter)->IsEnabled()) << "the spot drill's diameter is edited";
        tl::test::SaveScreenshot(*dialog, "drill_list_dialog");

        ASSERT_TRUE(dialog->SelectRow(1));
        EXPECT_EQ(ExtraLabel(), "Extra Breakthru");
        EXPECT_FALSE(dialog->FindWindow(kDiameter)->IsEnabled());
        EXPECT_EQ(Text(kDiameter), "0.1250");
        EXPECT_EQ(TipShown(), "118") << "100 degrees is not an item";
        // Typed in inches and stored in millimetres: 10 becomes 254 and 0,1, with a comma as the
        // decimal mark, becomes 2.54. Selecting row 2 is what stores them.
        Type(kPlunge, "10");
        Type(kExtra, "0,1");
        Type(kRPM, "1");
        ASSERT_TRUE(dialog->SelectRow(2));

        // A refused value keeps the row and the dialog.
        DialogAnswerer answers;
        Type(kTool, "0");
        // Two answers, because a value out of range brings up two boxes on OK: its own message,
        // then "Validation Failed". Leaving the row shows only the first.
        answers.Answer(wxID_OK);
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        EXPECT_TRUE(dialog->IsModal());
        // The tool number is still 0, yet the message is about the RPM: the RPM is checked first
        // and the check stops at the first value it refuses.
        Type(kRPM, "0");
        answers.Answer(wxID_OK);
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        answers.Answer(wxID_OK);
        EXPECT_FALSE(dialog->SelectRow(0)) << "a row that fails its checks is not left";
        EXPECT_EQ(dialog->GetCurrentRow(), 2);
        // The RPM is still 0, but this text is refused first: the fields must read as numbers
        // before their ranges are checked. Such a refusal shows one box, even on OK.
        Type(kTool, "x");
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        for (const auto& seen : answers.seen()) boxes.push_back({seen.title, seen.message});

        Type(kTool, "4");
        Type(kRPM, "9000");
        ChooseTip(0);
        dynamic_cast<wxCheckBox*>(dialog->FindWindow(kEnabled))->SetValue(false);
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    const std::vector<std::vector<std::wstring>> expected = {
        {L"Error", L"Tool number must be greater than zero"},
        {L"ERROR", L"Validation Failed"},
        {L"Error", L"RPM must be greater than 1"},
        {L"ERROR", L"Validation Failed"},
        {L"Error", L"RPM must be greater than 1"},
    };
    // Five boxes are listed and the sixth is compared by itself below; the size must match before
    // either is indexed.
    ASSERT_EQ(boxes.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(boxes[i], expected[i]) << i;
    EXPECT_EQ(boxes.back(), (std::vector<std::wstring>{L"Error", L"Tool Number must be a number"}))
        << "a tool number that is not an integer";

    EXPECT_NEAR(groups[1].plungeRate, 254, 1e-9);
    EXPECT_NEAR(groups[1].breakThru, 2.54, 1e-9);
    EXPECT_EQ(groups[1].rpm, 1) << "an RPM the check accepts is stored";
    EXPECT_EQ(groups[1].tipAngle, 100) << "kept unless the choice changes";
    EXPECT_DOUBLE_EQ(groups[1].diameter, 3.175);
    EXPECT_EQ(groups[2].toolNumber, 4);
    EXPECT_EQ(groups[2].rpm, 9000);
    EXPECT_EQ(groups[2].tipAngle, 0);
    EXPECT_FALSE(groups[2].enabled);
    // Read back from the field, 0.0394 in would give 1.00076 mm.
    EXPECT_EQ(groups[0].spotDepth, 1) << "not typed, so not rounded to the 0.0394 in shown";
}

// Text without a number pasted into a field, or left by emptying it, is
// refused by its field's name on OK and when the row is left: the dialog
// keeps the text and the row its stored values. Whole numbers are read with
// blanks around them.
TEST_F(DrillListWindowTest, TextWithoutANumberIsRefusedByItsFieldAndStoresNothing)
{
    std::vector<DrillGroup> groups = Groups();
    const std::vector<DrillGroup> before = groups;
    dialog->groups = &groups;
    dialog->metric = true;
    struct Case
    {
        int row;
        int id;
        const char* pasted;
        const wchar_t* message;
    };
    // The extra depth field is named after its label, which depends on the row: "Max Drill Depth"
    // for the spot drill, "Extra Breakthru" for the others. 12000.5 is a number, but the RPM has
    // to be whole.
    const Case cases[] = {
        {0, kDiameter, "abc", L"Diameter must be a number"},
        {0, kExtra, "abc", L"Max Drill Depth must be a number"},
        {1, kExtra, "", L"Extra Breakthru must be a number"},
        {1, kPlunge, "abc", L"Plunge Rate must be a number"},
        {1, kTool, " ", L"Tool Number must be a number"},
        {1, kRPM, "12000.5", L"RPM must be a whole number"},
    };
    // The starting values of stayed, left and row are the failing ones, so a step that does not
    // record its outcome cannot pass.
    struct Seen
    {
        std::vector<std::wstring> boxes;
        bool stayed = false;
        wxString shown;
        int row = -1;
        bool left = true;
        std::vector<std::wstring> deselected;
    };
    std::vector<Seen> seen;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        for (const Case& c : cases) {
            ASSERT_TRUE(dialog->SelectRow(c.row));
            Seen s;
            wxTextCtrl& field = *TextField(*dialog, c.id);
            const wxString shown = field.GetValue();
            tl::test::PasteOver(field, c.pasted);
            DialogAnswerer answers;
            answers.Answer(wxID_OK);
            Click(*dialog, wxID_OK);
            s.stayed = dialog->IsModal();
            s.shown = field.GetValue();
            if (!s.stayed) {
                // OK took the text: the dialog is ending, so nothing more can be tried.
                seen.push_back(s);
                return;
            }
            answers.Answer(wxID_OK);
            // The target always differs from the current row, so the dialog has to try to store
            // the row being left.
            s.left = dialog->SelectRow(c.row == 0 ? 1 : 0);
            s.row = dialog->GetCurrentRow();
            for (const auto& box : answers.seen()) s.boxes.push_back(box.title + L": " + box.message);
            // The list's own deselection cannot be refused: the row keeps
            // its values and the user is told why.
            DialogAnswerer onDeselect;
            onDeselect.Answer(wxID_OK);
            // Sent by hand to reach the handler for a deselection made by the list itself, which,
            // unlike SelectRow, has no way to keep the row.
            wxListEvent deselect(wxEVT_LIST_ITEM_DESELECTED, kList);
            deselect.SetEventObject(dialog->FindWindow(kList));
            dialog->FindWindow(kList)->GetEventHandler()->ProcessEvent(deselect);
            for (const auto& box : onDeselect.seen()) s.deselected.push_back(box.message);
            seen.push_back(s);
            // Puts back the text read before the paste; otherwise the next case could not leave
            // this row.
            field.ChangeValue(shown);
        }
        ASSERT_TRUE(dialog->SelectRow(1));
        tl::test::PasteOver(*TextField(*dialog, kTool), " 7 ");
        tl::test::PasteOver(*TextField(*dialog, kRPM), "12000 ");
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    // The script stops early if OK accepts a bad text, so the count is checked before the cases
    // are matched by index.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].message);
        const std::wstring box = std::wstring(L"Error: ") + cases[i].message;
        EXPECT_TRUE(seen[i].stayed) << "OK is refused";
        EXPECT_EQ(seen[i].shown, cases[i].pasted) << "the user's text stays";
        EXPECT_FALSE(seen[i].left) << "the row is not left";
        EXPECT_EQ(seen[i].row, cases[i].row);
        // The same message twice: once from OK and once from the attempt to leave the row.
        EXPECT_EQ(seen[i].boxes, (std::vector<std::wstring>{box, box}));
        EXPECT_EQ(seen[i].deselected, std::vector<std::wstring>{cases[i].message});
    }
    ExpectLengthsAsBefore(groups, before);
    EXPECT_EQ(groups[0].rpm, before[0].rpm);
    EXPECT_EQ(groups[2].rpm, before[2].rpm);
    EXPECT_EQ(groups[1].toolNumber, 7) << "blanks around a whole number are ignored";
    EXPECT_EQ(groups[1].rpm, 12000);
}

TEST_F(DrillListWindowTest, OKInInchesKeepsEveryValueThatWasNotTyped)
{
    // The spot drill as the drill command plans it and a 6 mm drill: none of
    // their lengths is a whole number of ten-thousandths of an inch.
    std::vector<DrillGroup> groups(2);
    groups[0].spotDrill = true;
    groups[0].tipAngle = 118;
    groups[0].spotDepth = 3;
    groups[1].diameter = 6;
    groups[1].breakThru = 0.5;
    groups[1].plungeRate = 100;
    groups[1].toolNumber = 2;
    // A copy taken before the dialog runs, since the dialog writes into the original groups.
    const std::vector<DrillGroup> before = groups;
    dialog->groups = &groups;
    dialog->metric = false;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        // 0.1 mm is 0.003937 in and is shown as 0.0039, which would read back as 0.09906 mm.
        // Likewise 6 mm is shown as 0.2362 and would come back as 5.99948. Only fields whose text
        // changed may be stored.
        EXPECT_EQ(Text(kDiameter), "0.0039");
        ASSERT_TRUE(dialog->SelectRow(1));
        EXPECT_EQ(Text(kDiameter), "0.2362");
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ExpectLengthsAsBefore(groups, before);
    // The names the settings are stored under for the next run.
    EXPECT_EQ(DrillSettingsName(groups[0]), "0.1000 mm-spot");
    EXPECT_EQ(DrillSettingsName(groups[1]), "6.0000 mm");
}

TEST_F(DrillListWindowTest, OKIsRefusedWhileADrillsNumberNamesAnotherCutter)
{
    // The plate's plan beside a roughing whose inch end mill is tool 1.
    std::vector<DrillGroup> groups = PlateGroups();
    // Defined in inches but reported in millimetres: 0.25 in appears as 6.350 and 2.0 in as
    // 50.800.
    const std::vector<ToolUse> cutters = {{L"Roughing", CTool::MakeInch(1, 0.25, 1.0, 0.25, 2.0, 2)}};
    dialog->groups = &groups;
    dialog->cutters = &cutters;
    dialog->metric = true;
    std::vector<std::wstring> boxes;
    bool stayed = true;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        DialogAnswerer answers;
        // A clash of tool numbers brings up one box, without the "Validation Failed" that follows
        // a value out of range.
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        stayed = stayed && dialog->IsModal();
        // Rows 0 and 1 both get 2, which clears the clash with the end mill but leaves two drills
        // sharing a number. The rows can still be left, because clashes are looked for only on OK.
        const std::pair<int, const char*> typed[] = {{0, "2"}, {1, "2"}, {2, "3"}};
        for (const auto& [row, number] : typed) {
            ASSERT_TRUE(dialog->SelectRow(row));
            Type(kTool, number);
        }
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        stayed = stayed && dialog->IsModal();
        for (const auto& seen : answers.seen()) boxes.push_back(seen.title + L": " + seen.message);
        ASSERT_TRUE(dialog->SelectRow(1));
        // Ends the last clash: the drills now have 2, 4 and 3, and the end mill keeps 1.
        Type(kTool, "4");
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(stayed);
    // At the first OK all three drills also share number 1 with each other, yet only the other
    // cutter is reported, so that check comes before the one between drills.
    const std::vector<std::wstring> expected = {
        L"Error: Tool number 1 of \"Spot Drill\", \"10.000\" and \"6.000\" is already the number of another "
        L"cutter of the job (lengths in mm):\n    \"Roughing\": End Mill Diameter=6.350, Length=50.800, "
        L"Index=1\n\nGive each drill a tool number no other cutter uses.",
        L"Error: The drills \"Spot Drill\" and \"10.000\" have tool number 2, but they are different drills: "
        L"the machine would drill with the wrong one. Give each drill its own tool number.",
    };
    EXPECT_EQ(boxes, expected);
    std::vector<int> numbers;
    for (const DrillGroup& group : groups) numbers.push_back(group.toolNumber);
    EXPECT_EQ(numbers, (std::vector<int>{2, 4, 3}));
}

TEST_F(DrillListWindowTest, OKIsRefusedWhileADrillsNumberIsTheLibrarysForAnotherCutter)
{
    // The plate's plan numbered 1 to 3 in an empty job, with a library whose
    // tool 4 is an inch end mill; the user types 4 for the 6 mm drill.
    std::vector<DrillGroup> groups = PlateGroups();
    // Distinct numbers from 1 to 3, so that the only clash in this test is the one with the
    // library's tool 4.
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i].toolNumber = static_cast<int>(i) + 1;
    ToolLibrary library;
    ASSERT_TRUE(library.AddTool(CTool::MakeInch(4, 0.25, 1.0, 0.25, 2.0, 2)));
    dialog->groups = &groups;
    // The cutters pointer is not set here, so the refusal can come only from the library, and its
    // text says so.
    dialog->library = &library;
    dialog->metric = true;
    std::vector<std::wstring> boxes;
    bool stayed = false;
    wxString shown;
    int row = -1;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        ASSERT_TRUE(dialog->SelectRow(2));
        Type(kTool, "4");
        DialogAnswerer answers;
        answers.Answer(wxID_OK);
        Click(*dialog, wxID_OK);
        stayed = dialog->IsModal();
        // If OK took the number, the dialog is already ending. Returning lets ShowModal finish,
        // and the assertion after it reports the failure.
        if (!stayed) return;
        shown = Text(kTool);
        row = dialog->GetCurrentRow();
        for (const auto& seen : answers.seen()) boxes.push_back(seen.title + L": " + seen.message);
        Type(kTool, "5");
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_TRUE(stayed) << "OK is refused";
    EXPECT_EQ(shown, "4") << "the typed number is still shown";
    EXPECT_EQ(row, 2);
    const std::vector<std::wstring> expected = {
        L"Error: Tool number 4 of \"6.000\" is already the number of another cutter of the tool library "
        L"(lengths in mm):\n    End Mill Diameter=6.350, Length=50.800, Index=4\n\nGive each drill a tool "
        L"number no other cutter uses.",
    };
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(groups[2].toolNumber, 5);
}

// The user's 6 mm drill is the library's tool 12, entered as a 6 mm end
// mill. Typed for the 5 mm drill, 12 is refused naming that tool; typed
// for the 6 mm drill, it is taken: the hole it makes is the hole asked for.
TEST_F(DrillListWindowTest, ANumberTheLibraryGivesACutterOfTheDrillsSizeIsTaken)
{
    std::vector<DrillGroup> groups = PlateGroups();
    // The hole is changed along with its group, so that both describe the same drill; the spot
    // drill in group 0 keeps its diameter.
    groups[1].diameter = 6;
    groups[1].holes[0].diameter = 6;
    groups[2].diameter = 5;
    groups[2].holes[0].diameter = 5;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].tipAngle = 118;
        groups[i].toolNumber = static_cast<int>(i) + 1;
    }
    ToolLibrary library;
    ASSERT_TRUE(library.AddTool(op2d_test::MakeMMTool(6, 12)));
    dialog->groups = &groups;
    dialog->library = &library;
    dialog->metric = true;
    std::vector<std::wstring> refusals;
    std::vector<std::wstring> afterSix;
    bool refusedForFive = false;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        ASSERT_TRUE(dialog->SelectRow(2));
        Type(kTool, "12");
        {
            // The block ends this answerer before the next one is made, so the refusal for the 5
            // mm drill is not mixed with messages for the 6 mm one.
            DialogAnswerer answers;
            answers.Answer(wxID_OK);
            Click(*dialog, wxID_OK);
            refusedForFive = dialog->IsModal();
            for (const auto& seen : answers.seen()) refusals.push_back(seen.title + L": " + seen.message);
        }
        if (!refusedForFive) return;
        // Given back its own number first; with 12 on both rows, OK would refuse the two drills
        // for sharing it and the library rule would not be tested.
        Type(kTool, "3");
        ASSERT_TRUE(dialog->SelectRow(1));
        Type(kTool, "12");
        // Any message now is a refusal: it is recorded and cancelled, and
        // the list left open ends the loop with kStillOpen.
        DialogAnswerer none;
        Click(*dialog, wxID_OK);
        for (const auto& seen : none.seen()) afterSix.push_back(seen.title + L": " + seen.message);
    });
    const int result = dialog->ShowModal();
    ASSERT_TRUE(refusedForFive) << "12 for the 5 mm drill is refused";
    const std::vector<std::wstring> expected = {
        L"Error: Tool number 12 of \"5.000\" is already the number of another cutter of the tool library "
        L"(lengths in mm):\n    End Mill Diameter=6.000, Length=50.000, Index=12\n\nGive each drill a tool "
        L"number no other cutter uses.",
    };
    EXPECT_EQ(refusals, expected);
    EXPECT_EQ(afterSix, std::vector<std::wstring>{}) << "12 for the 6 mm drill is taken without a word";
    EXPECT_EQ(result, wxID_OK);
    std::vector<int> numbers;
    for (const DrillGroup& group : groups) numbers.push_back(group.toolNumber);
    // The 6 mm drill keeps 12 although the library lists that number as an end mill: the equal
    // diameter decides, not the kind of tool.
    EXPECT_EQ(numbers, (std::vector<int>{1, 12, 3}));
}

TEST_F(DrillListWindowTest, CancelLeavesTheGroupsAsTheyWere)
{
    std::vector<DrillGroup> groups = Groups();
    dialog->groups = &groups;
    dialog->metric = true;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        EXPECT_EQ(Text(kDiameter), "6.000");
        // Typed but never stored: Cancel ends the dialog without writing the row, so the RPM
        // checked below is still the 5000 it had before.
        Type(kRPM, "1234");
        Click(*dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(groups[0].rpm, 5000);
    // The tolerance is half a step of a display with four decimals in inches: 0.00005 in is
    // 0.00127 mm.
    EXPECT_NEAR(groups[0].spotDepth, 1, 0.00005 * 25.4) << "read back as shown, to 0.0001 in";
}

} // namespace

// The job value and program zero commands run by name through the
// controller, their dialogs and prompts answered as a user would: what each
// stores in either display unit, Cancel, and every refusal.
#include "dialogs/CdlgProgramZero3A.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "gui/LeftPaneRules.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

constexpr int kZField = 10003, kXField = 10013, kYField = 10014;

// Errors arrive in two places: a command's refusal in shell.errors, and the prompts' and dialogs'
// complaints about typed text in the recording platform's list. Tests of Cancel clear the lists
// they then expect to be empty.
class JobValueCommandTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    // Fetched from the document at each call, so it follows SetJob and is never a stale job.
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }
    // A 100 x 50 x 20 mm part in a stock block of the same size.
    void LoadBox()
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(100, 50, 20));
        // The stock is set explicitly because the expected zero points are worked out from it:
        // centre at (50, 25), top at Z 20.
        Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 50, 20)));
    }
    void Display(bool mm) { SetDisplayMM(*CTolvane::GetPreferences(), mm); }
    // An operation of the job, marked calculated.
    std::shared_ptr<tlOpRough> CalculatedOp()
    {
        auto op = std::make_shared<tlOpRough>();
        EXPECT_TRUE(Job()->AddMachineOp(op));
        // Cleared after the operation joins the job, so that a dirty flag seen later comes from
        // the command under test.
        op->ClearDirty();
        return op;
    }
    std::vector<int> Modes()
    {
        // No mode expected in these tests is -1, so an output left unwritten fails the comparison.
        int x = -1, y = -1, z = -1;
        Job()->GetProgramZeroModes(x, y, z);
        return {x, y, z};
    }
};

TEST_F(JobValueCommandTest, WithoutAPartEachRefusesBeforeAskingAndTheAreaStillWorks)
{
    struct Case
    {
        const char* command;
        const char* error;
    };
    const Case cases[] = {
        {"RetractHeight", "No file loaded"},
        {"settolerance", "No file loaded."},
        {"setmachiningmargin", "No file loaded"},
        {"SetProgramZero3a", "No file loaded"},
    };
    DialogAnswerer answerer;
    for (const Case& c : cases) ExpectRefused(c.command, c.error);
    EXPECT_TRUE(answerer.seen().empty());

    answerer.Answer(wxID_OK, [](wxDialog& d) { dynamic_cast<wxSingleChoiceDialog&>(d).SetSelection(1); });
    EXPECT_TRUE(Controller().RunCommand("SetAreaToMachine"));
    EXPECT_TRUE(Job()->GetWholeStock());
}

// JobLengthPrompt's limits are enforced differently here than in the clamping rules: through the
// controller, a number out of range or text that is no number brings a message and a second
// prompt, and nothing is stored until an answer passes.
TEST_F(JobValueCommandTest, ToleranceAndMarginOutsideTheirRangeAreRefusedByNameAndAskedAgain)
{
    LoadBox();
    DialogAnswerer answerer;
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();

    Display(false);
    answerer.Type("0.002", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("settolerance"));
    EXPECT_EQ(answerer.seen().back().message, L"Enter Toolpath Tolerance (in)");
    // 0.025 / 25.4 is 0.00098, which four decimals round to 0.0010. The 0.002 in typed over it is
    // stored as 0.0508 mm.
    EXPECT_EQ(answerer.seen().back().text, L"0.0010") << "0.025 mm shown in inches";
    EXPECT_NEAR(Job()->GetTolerance(), 0.0508, 1e-9);

    struct Case
    {
        const char* name;
        bool mm;
        const char* command;
        const char* typed;
        const wchar_t* message;
    };
    // The limits in the message follow the display unit: 0.01 is refused against 0.0050 in inches,
    // and 5 against 0.150 in millimetres.
    const Case cases[] = {
        {"tolerance above, inches", false, "settolerance", "0.01",
         L"Toolpath Tolerance must be between '0.0001' and '0.0050'"},
        {"tolerance above", true, "settolerance", "5",
         L"Toolpath Tolerance must be between '0.00025' and '0.150'"},
        {"tolerance in letters", true, "settolerance", "xyz", L"Toolpath Tolerance must be a number"},
        {"margin above", true, "setmachiningmargin", "60",
         L"Distance Around Geometry must be between '0.002' and '50.000'"},
        {"margin below", true, "setmachiningmargin", "-1",
         L"Distance Around Geometry must be between '0.002' and '50.000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display(c.mm);
        // Both values are noted for every row, so a command that wrote into the other one's value
        // is caught too.
        const double tolerance = Job()->GetTolerance(), margin = Job()->GetMargin();
        platform.errors.clear();
        // The refused text is offered again; Cancel there changes nothing.
        answerer.Type(c.typed, wxID_OK);
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand(c.command));
        // One message for two prompts: the refused text gives it, and the Cancel that follows adds
        // none.
        ASSERT_EQ(platform.errors.size(), 1u);
        EXPECT_EQ(platform.errors[0], c.message);
        EXPECT_EQ(answerer.seen().back().text, toWide(c.typed)) << "the refused text is there to mend";
        EXPECT_DOUBLE_EQ(Job()->GetTolerance(), tolerance);
        EXPECT_DOUBLE_EQ(Job()->GetMargin(), margin);
    }

    // Mended at the second asking: taken.
    Display(true);
    const auto op = CalculatedOp();
    platform.errors.clear();
    // Two answers for a single command: 60 is above the 50 mm limit and brings the prompt back,
    // then 40 is taken. The command succeeds although one error was recorded.
    answerer.Type("60", wxID_OK);
    answerer.Type("40", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("setmachiningmargin"));
    EXPECT_EQ(platform.errors.size(), 1u);
    EXPECT_TRUE(op->IsDirty()) << "the operations are to be calculated again";
    EXPECT_NEAR(Job()->GetMargin(), 40, 1e-9);

    // Cancel: no change and no message.
    shell.errors.clear();
    platform.errors.clear();
    answerer.Type("1", wxID_CANCEL);
    EXPECT_FALSE(Controller().RunCommand("setmachiningmargin"));
    EXPECT_NEAR(Job()->GetMargin(), 40, 1e-9);
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(platform.errors.empty());
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Choosing the whole stock sets the margin to 0, and going back to the other line does not restore
// the earlier margin. It stays 0 until setmachiningmargin stores a new one.
TEST_F(JobValueCommandTest, TheWholeStockLeavesNoMarginUntilOneIsSetAgain)
{
    LoadBox();
    Display(true);
    DialogAnswerer answerer;
    // Checks which line the dialog opens on before choosing another, so each run also proves that
    // the choice stored by the run before is read back.
    const auto choose = [](int line, int preselected) {
        return [line, preselected](wxDialog& d) {
            auto& choice = dynamic_cast<wxSingleChoiceDialog&>(d);
            EXPECT_EQ(choice.GetSelection(), preselected);
            choice.SetSelection(line);
        };
    };

    answerer.Answer(wxID_OK, choose(1, 0));
    ASSERT_TRUE(Controller().RunCommand("SetAreaToMachine"));
    EXPECT_EQ(answerer.seen().back().message, L"Select the area to machine.");
    EXPECT_EQ(answerer.seen().back().title, L"Area to Machine");
    EXPECT_TRUE(Job()->GetWholeStock());
    EXPECT_EQ(Job()->GetMargin(), 0);

    answerer.Answer(wxID_OK, choose(0, 1));
    ASSERT_TRUE(Controller().RunCommand("SetAreaToMachine"));
    EXPECT_FALSE(Job()->GetWholeStock());
    EXPECT_EQ(Job()->GetMargin(), 0);

    // Cancel is not a refusal and changes nothing.
    answerer.Answer(wxID_CANCEL, choose(1, 0));
    // Cancel returns true here, unlike in the tolerance, margin and retract height prompts, where
    // it returns false. The line picked before Cancel must not be stored.
    EXPECT_TRUE(Controller().RunCommand("SetAreaToMachine"));
    EXPECT_FALSE(Job()->GetWholeStock());

    answerer.Type("3", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("setmachiningmargin"));
    EXPECT_NEAR(Job()->GetMargin(), 3, 1e-9);
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(JobValueCommandTest, TheRetractHeightIsStoredInMillimetresAndRememberedAsTyped)
{
    LoadBox();
    // 2.54 mm is 0.1 in, which gives the field text expected below.
    Job()->SetRetractHeight(2.54);
    Display(false);
    DialogAnswerer answerer;

    answerer.Answer(wxID_OK, [](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Set Retract Height");
        // What showing the dialog does first.
        d.InitDialog();
        auto* field = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "text"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetValue(), "0.1000 in");
        // A bare number is read in the display unit: 0.25 in becomes 6.35 mm in the job, while the
        // preference keeps 0.25 and its inch unit.
        field->SetValue("0.25");
    });
    ASSERT_TRUE(Controller().RunCommand("RetractHeight"));
    EXPECT_NEAR(Job()->GetRetractHeight(), 6.35, 1e-9);
    Dimension remembered;
    ASSERT_TRUE(CTolvane::GetPreferences()->GetDimension("RetractHeight", remembered));
    EXPECT_TRUE(remembered.IsInch());
    EXPECT_NEAR(remembered.GetVal(), 0.25, 1e-9);

    // A length typed with its unit is remembered in that unit.
    answerer.Type("5 mm", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("RetractHeight"));
    EXPECT_NEAR(Job()->GetRetractHeight(), 5, 1e-9);
    ASSERT_TRUE(CTolvane::GetPreferences()->GetDimension("RetractHeight", remembered));
    EXPECT_TRUE(remembered.IsMM());
    EXPECT_NEAR(remembered.GetVal(), 5, 1e-9);

    shell.errors.clear();
    // 9 would be valid input, so it is Cancel alone that keeps the 5 mm.
    answerer.Type("9", wxID_CANCEL);
    EXPECT_FALSE(Controller().RunCommand("RetractHeight"));
    EXPECT_NEAR(Job()->GetRetractHeight(), 5, 1e-9);
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Answers the program zero dialog with the choices picked and, where given,
// coordinates typed (in the display unit).
DialogAnswerer::Fill PickZero(int x, int y, int z, const char* typedX = nullptr, const char* typedY = nullptr,
                              const char* typedZ = nullptr)
{
    // Captures by value, because the function runs only when the dialog opens, after PickZero has
    // returned. The texts are kept as pointers, so they must outlive the run; string literals do.
    return [=](wxDialog& d) {
        auto& dialog = dynamic_cast<CdlgProgramZero3A&>(d);
        const std::pair<int, const char*> typed[] = {{kXField, typedX}, {kYField, typedY}, {kZField, typedZ}};
        for (const auto& [id, text] : typed)
            if (text) tl::test::TextField(dialog, id)->ChangeValue(text);
        // Set after the texts and always by hand: ChangeValue sends no text event, so filling a
        // field this way doesn't switch its choice to typed coordinates.
        dialog.xChoice = x;
        dialog.yChoice = y;
        dialog.zChoice = z;
    };
}

// Choices 0 and 1 take the low and high side of the stock, 2 its centre and 3 the typed
// coordinate. Thus 2, 2, 3 with Z typed as 5 gives (50, 25, 5) in the 100 x 50 x 20 block.
TEST_F(JobValueCommandTest, ProgramZeroByStockPositionOrTypedCoordinates)
{
    struct Case
    {
        const char* name;
        DialogAnswerer::Fill fill;
        Point zero;
        std::vector<int> modes;
    };
    const std::vector<Case> cases = {
        {"near left corner on top", PickZero(0, 0, 1), Point(0, 0, 20), {0, 0, 1}},
        {"centre, typed Z", PickZero(2, 2, 3, nullptr, nullptr, "5"), Point(50, 25, 5), {2, 2, 3}},
        {"far right at the bottom", PickZero(1, 1, 0), Point(100, 50, 0), {1, 1, 0}},
        {"every coordinate typed", PickZero(3, 3, 3, "12", "7", "3"), Point(12, 7, 3), {3, 3, 3}},
    };
    LoadBox();
    Display(true);
    const auto op = CalculatedOp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row must mark the operation dirty by itself, not inherit the flag from the row
        // before.
        op->ClearDirty();
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, c.fill);
        ASSERT_TRUE(Controller().RunCommand("SetProgramZero3a"));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, L"Program Zero");
        EXPECT_LT(Job()->GetProgramZero().Distance(c.zero), 1e-9);
        EXPECT_EQ(Modes(), c.modes);
        EXPECT_TRUE(op->IsDirty());
    }

    // A typed point stays where it was put when the stock changes.
    Job()->SetStock(CRectStock::Make(Point(-5, -5, -5), Point(105, 55, 25)));
    EXPECT_LT(Job()->GetProgramZero().Distance(Point(12, 7, 3)), 1e-9);
}

// Program zero on the stock's south-west corner, top, through what a user
// may type: letters, which the coordinate fields refuse, leave it there and
// its name in the side panel; text without a number is refused by OK and
// the dialog keeps it, so Cancel leaves the document as it was; a number is
// taken.
TEST_F(JobValueCommandTest, ProgramZeroStaysOnItsCornerThroughLettersAndTextWithoutANumber)
{
    LoadBox();
    Display(true);
    const auto op = CalculatedOp();
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
    ASSERT_EQ(Modes(), (std::vector<int>{0, 0, 1}));
    const Point corner(0, 0, 20);
    ASSERT_LT(Job()->GetProgramZero().Distance(corner), 1e-9);
    // Builds the text from the job's modes at each call, so it shows what the side panel would say
    // after the latest command.
    const auto sidePanelText = [this] {
        const std::vector<int> modes = Modes();
        return leftpane::ProgramZeroText(modes[0], modes[1], modes[2]);
    };

    DialogAnswerer answerer;
    answerer.Within([](wxDialog& d) {
        // Goes through the keyboard, where the letters are refused one by one. The field keeps its
        // number, so OK succeeds and the modes don't turn to typed coordinates.
        tl::test::PressKeys(*tl::test::TextField(d, kXField), "abc");
        tl::test::Click(d, wxID_OK);
    });
    ASSERT_TRUE(Controller().RunCommand("SetProgramZero3a"));
    EXPECT_LT(Job()->GetProgramZero().Distance(corner), 1e-9);
    EXPECT_EQ(Modes(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(sidePanelText(), L" (SW Corner, Top Z)");

    // The OK above was accepted, so both flags are reset here. Otherwise the later checks could
    // not tell that Cancel left them alone.
    op->ClearDirty();
    Doc()->ClearModified();
    bool stayed = false;
    wxString shown;
    answerer.Within([&](wxDialog& d) {
        // Pasting gets past the refusal of single keys, so this text reaches the check made by OK.
        tl::test::PasteOver(*tl::test::TextField(d, kXField), "abc");
        tl::test::Click(d, wxID_OK);
        // Still modal after the click means that OK did not close the dialog. Cancel is pressed
        // only in that case, since a dialog that has ended must not be ended again.
        stayed = d.IsModal();
        shown = tl::test::TextOf(d, kXField);
        if (stayed) tl::test::Click(d, wxID_CANCEL);
    });
    EXPECT_FALSE(Controller().RunCommand("SetProgramZero3a"));
    EXPECT_TRUE(stayed) << "OK is refused";
    EXPECT_EQ(shown, "abc") << "with the user's text";
    // The list isn't cleared in this test, so comparing all of it also shows that the run with
    // letters gave no message.
    EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"X must be a number"});
    EXPECT_LT(Job()->GetProgramZero().Distance(corner), 1e-9);
    EXPECT_EQ(sidePanelText(), L" (SW Corner, Top Z)");
    EXPECT_FALSE(op->IsDirty());
    EXPECT_FALSE(Doc()->IsModified());

    answerer.Within([](wxDialog& d) {
        tl::test::PasteOver(*tl::test::TextField(d, kXField), "12");
        tl::test::Click(d, wxID_OK);
    });
    ASSERT_TRUE(Controller().RunCommand("SetProgramZero3a"));
    EXPECT_LT(Job()->GetProgramZero().Distance(Point(12, 0, 20)), 1e-9);
    // Typing X alone turns both X and Y to typed coordinates, while Z stays on the stock's top. Y
    // keeps the 0 it showed, hence the point (12, 0, 20).
    EXPECT_EQ(Modes(), (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(JobValueCommandTest, ProgramZeroInInchesOnAFlipJobMovesTheBottomSetupToo)
{
    LoadBox();
    Job()->MakeFlipSetups();
    ASSERT_EQ(Job()->GetSetupCount(), 2u);
    // A copy taken before the command, to compare with the second setup's origin afterwards.
    const Point bottomBefore = Job()->GetSetup(1)->GetProgramZero().GetOrigin();
    Display(false);
    DialogAnswerer answerer;
    answerer.Answer(wxID_OK, [](wxDialog& d) {
        EXPECT_TRUE(tl::test::TextField(d, kZField)->GetValue().EndsWith(" in"));
        // Calls the filler directly on the open dialog, after the unit check. Bare numbers count
        // as inches here: 1 gives 25.4 mm and 0.5 gives 12.7 mm.
        PickZero(3, 3, 3, "1", "1", "0.5")(d);
    });
    ASSERT_TRUE(Controller().RunCommand("SetProgramZero3a"));
    EXPECT_LT(Job()->GetProgramZero().Distance(Point(25.4, 25.4, 12.7)), 1e-9);
    // Asks only that the second setup's origin moved by more than 1 mm, not where it went.
    EXPECT_GT(Job()->GetSetup(1)->GetProgramZero().GetOrigin().Distance(bottomBefore), 1);
}

TEST_F(JobValueCommandTest, CancelLeavesProgramZeroAndItsChoicesAlone)
{
    LoadBox();
    ASSERT_TRUE(Job()->SetProgramZeroModes(2, 2, 1));
    const auto op = CalculatedOp();
    DialogAnswerer answerer;
    // Every choice and coordinate is changed before Cancel, so any value written too early would
    // show in the modes or the point.
    answerer.Answer(wxID_CANCEL, PickZero(3, 3, 3, "1", "2", "3"));
    shell.errors.clear();
    EXPECT_FALSE(Controller().RunCommand("SetProgramZero3a"));
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_LT(Job()->GetProgramZero().Distance(Point(50, 25, 20)), 1e-9);
    EXPECT_EQ(Modes(), (std::vector<int>{2, 2, 1}));
    EXPECT_FALSE(op->IsDirty()) << "nothing changed, nothing to calculate again";
    // The kept choices still follow the stock.
    Job()->SetStock(CRectStock::Make(Point(0, 0, 0), Point(200, 100, 40)));
    EXPECT_LT(Job()->GetProgramZero().Distance(Point(100, 50, 40)), 1e-9);
}

// A job whose setups have no stock, as a job without any setup answers.
class JobWithoutStock : public CJob
{
public:
    std::shared_ptr<const CStock> GetStock() const override { return {}; }
};

TEST_F(JobValueCommandTest, QuickFlipJobsAndJobsWithoutStockAreRefused)
{
    LoadBox();
    Job()->MakeQuickFlipSetups();
    DialogAnswerer answerer;
    EXPECT_FALSE(Controller().RunCommand("SetProgramZero3a"));
    // The document keeps its part and gets only a new job, so this refusal comes from the lack of
    // stock and not from a missing file.
    Doc()->SetJob(std::make_shared<JobWithoutStock>());
    EXPECT_FALSE(Controller().RunCommand("SetProgramZero3a"));
    // Both refusals are compared in order, and no dialog may have opened for either.
    EXPECT_EQ(shell.errors, (std::vector<std::string>{"Program Zero cannot be changed for Quick Flip jobs.",
                                                      "The job has no stock."}));
    EXPECT_TRUE(answerer.seen().empty());
}

} // namespace

// The program zero dialog on screen: what it opens with, picking a place,
// the Z buttons, typing, the geometry-zero button, OK and Cancel, and the
// grid's painting read back from a memory bitmap.
#include "dialogs/CdlgProgramZero3A.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

using tl::test::Click;
using tl::test::DialogAnswerer;
using tl::test::TextField;

// These ids are how the tests reach the controls through FindWindow and Click, so they have to
// match the ids the dialog gives them.
constexpr int kTop = 10178, kMiddle = 10179, kBottom = 10180;
constexpr int kZ = 10003, kX = 10013, kY = 10014;
constexpr int kGrid = 10190, kGeometryZero = 10015;

// A 100 x 60 x 10 mm stock from z -10 to 0, program zero by the given modes.
std::shared_ptr<CJob> Job(int xMode, int yMode, int zMode)
{
    // Modes count 0 for the low side, 1 for the high side, 2 for the middle and 3 for a free
    // point. With 3 on every axis the point is set directly to (12.5, -3, 4), which equals no low,
    // middle or high coordinate of the stock, so a wrongly derived place would show up in the
    // numbers.
    auto job = std::make_shared<CJob>();
    job->SetStock(CRectStock::Make(Point(0, 0, -10), Point(100, 60, 0)));
    if (xMode == 3 && yMode == 3 && zMode == 3)
        job->SetProgramZero(Point(12.5, -3, 4));
    else
        EXPECT_TRUE(job->SetProgramZeroModes(xMode, yMode, zMode));
    return job;
}

// Each test gets its own dialog and reads its state through these helpers, which also check that
// the dialog agrees with itself.
class ProgramZeroWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Several tests feed the fields input they refuse; without this the validators would beep
        // during the run.
        wxValidator::SuppressBellOnError(true);
        Fresh();
    }
    // A wxWidgets top-level window is ended with Destroy(), not delete, so the pointer has to give
    // up ownership first.
    void TearDown() override { dialog.release()->Destroy(); }

    // A new dialog in place of the last one.
    void Fresh()
    {
        // On the first call, from SetUp, there is no dialog yet and this step is skipped.
        if (dialog) dialog.release()->Destroy();
        dialog = std::make_unique<CdlgProgramZero3A>(nullptr);
    }

    // Reads the highlight twice, from the button's pixels and from the dialog's own state, reports
    // any disagreement, and returns the state.
    bool ZHighlighted(int id) const
    {
        // The button ids map to the Z modes: top is 1, middle is 2 and bottom is 0, the same
        // numbers GetChoices reports.
        const int choice = id == kTop ? 1 : id == kMiddle ? 2 : 0;
        auto* button = dynamic_cast<wxBitmapButton*>(dialog->FindWindow(id));
        // The picture's corner shows the button's background.
        const wxImage picture = button->GetBitmap().ConvertToImage();
        // Highlighted means pure blue, exactly (0, 0, 255); a near shade counts as not
        // highlighted.
        const bool blue =
            picture.GetRed(0, 0) == 0 && picture.GetGreen(0, 0) == 0 && picture.GetBlue(0, 0) == 255;
        EXPECT_EQ(blue, dialog->GetHighlightedZ() == choice) << id;
        return dialog->GetHighlightedZ() == choice;
    }
    // Returns the index of the marked grid point, or -1 when none is marked. It scans the whole
    // list instead of stopping at the first hit, so that a second mark fails the test.
    int MarkedPoint() const
    {
        int marked = -1, count = 0;
        for (size_t i = 0; i < dialog->GetGridPoints().size(); ++i)
            if (dialog->GetGridPoints()[i].marked) {
                marked = static_cast<int>(i);
                ++count;
            }
        EXPECT_LE(count, 1);
        return marked;
    }
    std::vector<int> Choices() const
    {
        // Starting at -1, which is no valid mode, makes an output that GetChoices failed to set
        // visible in the comparison.
        int x = -1, y = -1, z = -1;
        dialog->GetChoices(x, y, z);
        return {x, y, z};
    }
    // Hands the press straight to the grid's handler, in the grid's own pixels. ProcessEvent runs
    // the handler before it returns, so the caller can check the result on the next line.
    void ClickGrid(int x, int y)
    {
        wxWindow* grid = dialog->FindWindow(kGrid);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetEventObject(grid);
        down.m_x = x;
        down.m_y = y;
        grid->GetEventHandler()->ProcessEvent(down);
    }
    // Sends only the key-down event, which puts no character into the field. The tests can thus
    // see what the key does to the choices while the text stays as it was.
    void Key(int id, int keyCode)
    {
        wxWindow* field = dialog->FindWindow(id);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(field);
        key.m_keyCode = keyCode;
        field->GetEventHandler()->ProcessEvent(key);
    }
    wxString Text(int id) const { return TextField(*dialog, id)->GetValue(); }

    // Must be released and ended with Destroy() before this pointer goes away, as Fresh and
    // TearDown do.
    std::unique_ptr<CdlgProgramZero3A> dialog;
};

TEST_F(ProgramZeroWindowTest, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("CdlgProgramZero3A");
    tl::test::ExpectEventTable(*dialog, {
                                            {wxEVT_INIT_DIALOG, wxID_ANY},
                                            {wxEVT_BUTTON, kTop},
                                            {wxEVT_BUTTON, kMiddle},
                                            {wxEVT_BUTTON, kBottom},
                                            {wxEVT_UPDATE_UI, kZ},
                                            {wxEVT_UPDATE_UI, kX},
                                            {wxEVT_UPDATE_UI, kY},
                                            {wxEVT_BUTTON, kGeometryZero},
                                            {wxEVT_BUTTON, wxID_OK},
                                            {wxEVT_BUTTON, wxID_CANCEL},
                                        });
}

TEST_F(ProgramZeroWindowTest, OpensWithTheJobsModesAndPointInTheDisplayUnit)
{
    struct Case
    {
        const char* name;
        // In the order X, Y, Z.
        int modes[3];
        bool mm;
        int marked;
        int highlighted; // Z button id, 0 for none
        const char *x, *y, *z;
    };
    // For the inch row the middle of the stock is (50, 30, -5) mm, and 50 / 25.4 gives the
    // expected 1.9685 in. The last row lies on no grid place, so no marker and no Z button may be
    // lit.
    const Case cases[] = {
        {"near left corner, top, mm", {0, 0, 1}, true, 6, kTop, "0.000 mm", "0.000 mm", "0.000 mm"},
        {"centre, middle, inches", {2, 2, 2}, false, 4, kMiddle, "1.9685 in", "1.1811 in", "-0.1969 in"},
        {"far right, bottom", {1, 1, 0}, true, 2, kBottom, "100.000 mm", "60.000 mm", "-10.000 mm"},
        {"custom on every axis", {3, 3, 3}, true, -1, 0, "12.500 mm", "-3.000 mm", "4.000 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps the choices of the case before from passing for this
        // one's.
        Fresh();
        const auto job = Job(c.modes[0], c.modes[1], c.modes[2]);
        dialog->SetPositions(Point(0, 0, -10), Point(100, 60, 0), 1, c.mm);
        DialogAnswerer answers;
        // Set up before LoadFromJob, because that call shows the dialog and comes back only once
        // it has closed; the checks run while it is still open.
        answers.Answer(wxID_OK, [&](wxDialog&) {
            EXPECT_EQ(MarkedPoint(), c.marked);
            for (int id : {kTop, kMiddle, kBottom}) EXPECT_EQ(ZHighlighted(id), id == c.highlighted) << id;
            EXPECT_EQ(Text(kX), c.x);
            EXPECT_EQ(Text(kY), c.y);
            EXPECT_EQ(Text(kZ), c.z);
        });
        EXPECT_EQ(dialog->LoadFromJob(job), wxID_OK);
        // The choices outlive the closing, so they can be compared with the job's modes here.
        EXPECT_EQ(Choices(), (std::vector<int>{c.modes[0], c.modes[1], c.modes[2]}));
        const Point zero = job->GetProgramZero();
        const Point back = dialog->GetPosition();
        // OK without changes returns the point as shown: to 0.0001 in or 0.001 mm.
        const double shown = c.mm ? 0.0005 : 0.00005 * 25.4;
        // The inch case needs nearly all of the tolerance: Z -5 mm is shown as -0.1969 in, which
        // reads back as -5.00126 mm, 0.00126 off where 0.00127 is allowed.
        EXPECT_NEAR(back.x, zero.x, shown);
        EXPECT_NEAR(back.y, zero.y, shown);
        EXPECT_NEAR(back.z, zero.z, shown);
        EXPECT_EQ(answers.unexpected(), 0);
    }
}

TEST_F(ProgramZeroWindowTest, PickTypeAndZButtonsOnScreenThenOK)
{
    const auto job = Job(0, 0, 1);
    dialog->SetPositions(Point(0, 0, -10), Point(100, 60, 0), 1, true);
    // The choices after each stage, gathered while the dialog is open and compared in one go after
    // it closes.
    std::vector<std::vector<int>> seen;
    DialogAnswerer answerer;
    // The whole script runs inside LoadFromJob and closes the dialog itself with its last click.
    answerer.Within([&](wxDialog&) {
        tl::test::SaveScreenshot(*dialog, "program_zero_dialog");
        const GridPoint four = dialog->GetGridPoints()[4];
        // Twenty pixels from the marker still counts as a hit. Point 4 is the middle in X and Y,
        // hence 50 and 30 mm.
        ClickGrid(four.x + 20, four.y);
        EXPECT_EQ(MarkedPoint(), 4);
        EXPECT_EQ(Text(kX), "50.000 mm");
        EXPECT_EQ(Text(kY), "30.000 mm");
        ClickGrid(10, 10); // 25 px or more from every marker
        EXPECT_EQ(MarkedPoint(), 4);
        // The middle of -10 to 0 is -5, and the highlight has to move from the top button to this
        // one.
        Click(*dialog, kMiddle);
        EXPECT_EQ(Text(kZ), "-5.000 mm");
        EXPECT_TRUE(ZHighlighted(kMiddle));
        EXPECT_FALSE(ZHighlighted(kTop));
        seen.push_back(Choices());
        tl::test::SaveScreenshot(*dialog, "program_zero_dialog_centre_middle");

        // Point 2 is the far right place, so X and Y both change to mode 1 while Z keeps its
        // middle.
        ClickGrid(dialog->GetGridPoints()[2].x, dialog->GetGridPoints()[2].y);
        // Backspace and Delete are in this list too: their key-down alone must not turn the place
        // into a custom one.
        for (int key : {WXK_TAB, WXK_LEFT, WXK_BACK, WXK_DELETE, WXK_HOME, WXK_NUMPAD_PAGEDOWN}) Key(kX, key);
        EXPECT_EQ(MarkedPoint(), 2) << "moving about in a field is not typing";
        seen.push_back(Choices());
        // A digit in Y makes both X and Y custom, since a marker stands for the pair and cannot
        // hold for one axis only.
        Key(kY, '7');
        EXPECT_EQ(MarkedPoint(), -1);
        EXPECT_TRUE(ZHighlighted(kMiddle)) << "typing X or Y leaves Z alone";
        seen.push_back(Choices());
        // ChangeValue sends no text event, so the choices cannot change through this line; X and Y
        // are already custom from the key before. 1.5 in is 38.1 mm.
        TextField(*dialog, kX)->ChangeValue("1,5in");
        Key(kZ, '1');
        EXPECT_FALSE(ZHighlighted(kMiddle));
        seen.push_back(Choices());
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->LoadFromJob(job), wxID_OK);
    const std::vector<std::vector<int>> expected = {{2, 2, 2}, {1, 1, 2}, {3, 3, 2}, {3, 3, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_NEAR(dialog->GetPosition().x, 38.1, 1e-9) << "a typed inch value comes back in millimetres";
    // Still the 60 mm of place 2, because the '7' above was only a key-down and never entered the
    // text.
    EXPECT_NEAR(dialog->GetPosition().y, 60, 1e-9);
    EXPECT_NEAR(dialog->GetPosition().z, -5, 1e-9);
}

TEST_F(ProgramZeroWindowTest, GeometryZeroAWrongFieldAndCancel)
{
    const auto job = Job(1, 1, 0);
    dialog->SetPositions(Point(0, 0, -10), Point(100, 60, 0), 1, false);
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        // The stock's near left corner is also at X 0 and Y 0, yet no marker may light up: the
        // button makes all three axes custom and the place is not worked out again from the
        // numbers.
        Click(*dialog, kGeometryZero);
        EXPECT_EQ(Text(kX), "0.0000 in");
        EXPECT_EQ(Text(kY), "0.0000 in");
        EXPECT_EQ(Text(kZ), "0.0000 in");
        EXPECT_EQ(MarkedPoint(), -1);
        EXPECT_FALSE(ZHighlighted(kBottom));
        EXPECT_EQ(Choices(), (std::vector<int>{3, 3, 3}));

        // A second answerer for the message box that OK brings up. It has to be ready before the
        // click, as the click does not return until the box is closed.
        DialogAnswerer answers;
        answers.Answer(wxID_OK);
        TextField(*dialog, kY)->ChangeValue("5x");
        Click(*dialog, wxID_OK);
        EXPECT_TRUE(dialog->IsModal()) << "a field that is not a length keeps the dialog open";
        // Asserted, not just expected, because the next line reads the first entry.
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].message, L"'5x' is not a dimension");
        Click(*dialog, wxID_CANCEL);
    });
    EXPECT_EQ(dialog->LoadFromJob(job), wxID_CANCEL);
    EXPECT_EQ(job->GetProgramZero(), Point(100, 60, -10)) << "the job is only read";
}

// Letters typed into a coordinate never reach it, so the place and the Z
// button chosen stay; text without a number that does reach a field (pasted,
// emptied, a unit or a sign alone) is refused by OK naming the field, and
// the dialog keeps it.
TEST_F(ProgramZeroWindowTest, LettersKeepThePlaceAndOKRefusesTextWithoutANumberByItsField)
{
    const auto job = Job(0, 0, 1);
    dialog->SetPositions(Point(0, 0, -10), Point(100, 60, 0), 1, true);
    // The refusals in this test are read from the recorded errors of the platform, not from a
    // message box.
    tl::test::RecordingPlatform& platform = tl::test::RecordedErrors();
    struct Case
    {
        int id;
        const char* pasted;
        const wchar_t* message;
    };
    const Case cases[] = {
        {kX, "abc", L"X must be a number"},
        {kY, "", L"Y must be a number"},
        {kZ, "-", L"Z must be a number"},
        {kX, " mm", L"X must be a number"},
    };
    std::vector<int> afterLetters;
    // -2 is neither a place nor the -1 for no place, so the check at the end fails if the script
    // never got this far.
    int markedAfterLetters = -2;
    bool topAfterLetters = false;
    wxString xAfterLetters;
    DialogAnswerer answerer;
    answerer.Within([&](wxDialog&) {
        // Shift comes as a key-down of its own and must not count as typing.
        Key(kX, WXK_SHIFT); // before a capital
        tl::test::PressKeys(*TextField(*dialog, kX), "Abc");
        tl::test::PressKeys(*TextField(*dialog, kZ), "xyz");
        xAfterLetters = Text(kX);
        markedAfterLetters = MarkedPoint();
        topAfterLetters = ZHighlighted(kTop);
        afterLetters = Choices();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.pasted);
            // Cleared for each case, so that exactly one message must come from this click.
            platform.errors.clear();
            wxTextCtrl& field = *TextField(*dialog, c.id);
            // Put back at the end of the case. Otherwise the "abc" left in X would still be wrong
            // when the empty Y is tried, and the message could name the wrong field.
            const wxString before = field.GetValue();
            tl::test::PasteOver(field, c.pasted);
            Click(*dialog, wxID_OK);
            // The remaining steps need an open dialog, so the script stops here if OK closed it.
            ASSERT_TRUE(dialog->IsModal()) << "OK is refused";
            EXPECT_EQ(platform.errors, std::vector<std::wstring>{c.message});
            EXPECT_EQ(field.GetValue(), c.pasted) << "the user's text stays";
            tl::test::PasteOver(field, before);
        }
        // With every field readable again this OK goes through and ends the dialog; the comma is
        // taken as a decimal mark.
        tl::test::PasteOver(*TextField(*dialog, kX), "12,5");
        platform.errors.clear();
        Click(*dialog, wxID_OK);
    });
    EXPECT_EQ(dialog->LoadFromJob(job), wxID_OK);
    EXPECT_EQ(xAfterLetters, "0.000 mm") << "the field refuses letters";
    EXPECT_EQ(markedAfterLetters, 6) << "a key the field refuses types nothing";
    EXPECT_TRUE(topAfterLetters);
    EXPECT_EQ(afterLetters, (std::vector<int>{0, 0, 1}));
    EXPECT_TRUE(platform.errors.empty());
    EXPECT_NEAR(dialog->GetPosition().x, 12.5, 1e-9) << "a number goes through";
    EXPECT_EQ(job->GetProgramZero(), Point(0, 0, 0)) << "the job is only read";
}

TEST_F(ProgramZeroWindowTest, PaintsTheStockAndOneFilledMarker)
{
    // Middle in X and low in Y is place 7. Cancel is enough here, because loading the job sets the
    // marker and closing does not clear it.
    const auto job = Job(2, 0, 1);
    dialog->SetPositions(Point(0, 0, -10), Point(100, 60, 0), 1, true);
    DialogAnswerer answers;
    answers.Answer(wxID_CANCEL);
    EXPECT_EQ(dialog->LoadFromJob(job), wxID_CANCEL);
    ASSERT_EQ(MarkedPoint(), 7);

    const wxSize size(200, 120);
    wxBitmap bitmap(size);
    {
        // The inner block ends the device context before the bitmap is converted, since a bitmap
        // should not be read while it is still selected into one.
        wxMemoryDC dc(bitmap);
        // On white, a spot that DrawGrid leaves alone reads 255 in each channel, which the
        // dark-edge and filled-dot checks would reject.
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dialog->DrawGrid(dc, size);
    }
    const wxImage image = bitmap.ConvertToImage();
    for (size_t i = 0; i < dialog->GetGridPoints().size(); ++i) {
        SCOPED_TRACE(i);
        const GridPoint& p = dialog->GetGridPoints()[i];
        // A grid point holds the marker's upper left corner. Point 7 at (63, 67) in a 200 x 120
        // panel has its centre at (69, 73).
        const int cx = p.x + 6, cy = p.y + 6; // the marker's centre
        if (p.marked) {
            EXPECT_GT(image.GetBlue(cx, cy), 150);
            EXPECT_LT(image.GetRed(cx, cy), 100) << "a filled dot";
        } else {
            EXPECT_GT(image.GetRed(cx, cy), 240);
            EXPECT_GT(image.GetBlue(cx, cy), 240) << "an empty ring";
        }
        EXPECT_LT(image.GetRed(p.x + 1, cy), 120) << "the ring's dark edge";
    }
    // The block's near face lies below the near row of markers.
    EXPECT_LT(image.GetBlue(60, 95), 200);
    // Much red with less blue means a warm colour was painted here; the white background would
    // fail the blue check.
    EXPECT_GT(image.GetRed(60, 95), 150);
}

} // namespace

// The quick-flip stock dialog on screen: its registration, a run through OK
// and Cancel, and its OK button refusing a size until it is mended.
#include "dialogs/dlgFlipStock.h"

#include "core/test_locale.h"
#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tl::test;

// Runs the dialog once and cancels it, taking the screenshot while it is on screen with both sizes
// filled in.
TEST(FlipStockWindow, IsCreatableByNameWithAnEmptyEventTable)
{
    ExpectCreatableByName("dlgFlipStock");
    dlgFlipStock dialog(nullptr, 10000, "Stock Dimensions");
    ExpectEventTable(dialog, {});
    dialog.geometrySize = Point(48, 32, 16);
    dialog.stockSize = Point(60, 40, 20);
    DialogAnswerer answers;
    answers.Answer(wxID_CANCEL, [&](wxDialog&) { SaveScreenshot(dialog, "dlgFlipStock"); });
    EXPECT_FALSE(dialog.Run());
}

TEST(FlipStockWindow, OkReturnsTheTypedStockAndCancelLeavesItUnchanged)
{
    ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        bool isMM;
        int button;
        // Width, height and thickness in the display unit; they end up in x, y and z of the stock
        // size.
        std::array<wxString, 3> typed;
        // What the fields show before typing: geometry width, stock width.
        wxString geometryShown, stockShown;
        bool result;
        Point stock;
    };
    // Both the starting stock of every case and the result expected after Cancel. Its width of 60
    // mm is shown as 60 / 25.4 = 2.3622 in the inch case, where the geometry width of 50 mm shows
    // 1.9685.
    const Point before(60, 50, 25);
    // The inch entries 4, 3 and 1.25 have to come back as 101.6, 76.2 and 31.75 mm, and "80,5" as
    // 80.5.
    const std::vector<Case> cases = {
        {"OK in millimetres",
         true,
         wxID_OK,
         {"120", "80,5", "30"},
         "50.000",
         "60.000",
         true,
         {120, 80.5, 30}},
        {"OK in inches", false, wxID_OK, {"4", "3", "1.25"}, "1.9685", "2.3622", true, {101.6, 76.2, 31.75}},
        {"Cancel", true, wxID_CANCEL, {"1", "1", "1"}, "50.000", "60.000", false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlgFlipStock dialog(nullptr, 10000, "Stock Dimensions");
        dialog.displayMM = c.isMM;
        dialog.geometrySize = Point(50, 40, 20);
        dialog.stockSize = before;
        DialogAnswerer answers;
        answers.Answer(c.button, [&](wxDialog& shown) {
            EXPECT_EQ(TextOf(shown, dlgFlipStock::ID_GEOMETRY_WIDTH), c.geometryShown);
            EXPECT_EQ(TextOf(shown, dlgFlipStock::ID_STOCK_WIDTH), c.stockShown);
            EXPECT_FALSE(TextField(shown, dlgFlipStock::ID_GEOMETRY_WIDTH)->IsEditable());
            Type(shown, dlgFlipStock::ID_STOCK_WIDTH, c.typed[0]);
            Type(shown, dlgFlipStock::ID_STOCK_HEIGHT, c.typed[1]);
            Type(shown, dlgFlipStock::ID_STOCK_THICKNESS, c.typed[2]);
            // Even if this text lands in the read-only field, the geometry width must still be 50
            // after OK.
            Type(shown, dlgFlipStock::ID_GEOMETRY_WIDTH, "999");
            // What the OK button runs before it ends the dialog.
            if (c.button == wxID_OK) {
                EXPECT_TRUE(dialog.ValidateValues(true));
            }
        });
        // Shows the dialog, runs the callback and then the chosen button, so the stock size is
        // final only once this returns.
        EXPECT_EQ(dialog.Run(), c.result);
        EXPECT_EQ(answers.unexpected(), 0);
        EXPECT_NEAR(dialog.stockSize.x, c.stock.x, 1e-9);
        EXPECT_NEAR(dialog.stockSize.y, c.stock.y, 1e-9);
        EXPECT_NEAR(dialog.stockSize.z, c.stock.z, 1e-9);
        EXPECT_EQ(dialog.geometrySize.x, 50) << "the geometry is never read back";
    }
}

TEST(FlipStockWindow, OkRefusesTextWithoutANumberUntilItIsMended)
{
    RecordingPlatform& platform = RecordedErrors();
    platform.errors.clear();
    dlgFlipStock dialog(nullptr);
    // Sets the unit explicitly, so the 7 typed later means 7 mm.
    dialog.displayMM = true;
    dialog.stockSize = Point(60, 50, 25);
    DialogAnswerer answerer;
    // The callback presses OK itself, twice, so the state between the refused and the accepted
    // attempt can be examined while the dialog is still modal.
    answerer.Within([&](wxDialog&) {
        Type(dialog, dlgFlipStock::ID_STOCK_HEIGHT, "abc");
        Click(dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal()) << "a refused OK leaves the dialog open";
        EXPECT_EQ(platform.errors, std::vector<std::wstring>{L"Stock Height must be a number"});
        long from = 0, to = 0;
        TextField(dialog, dlgFlipStock::ID_STOCK_HEIGHT)->GetSelection(&from, &to);
        // All three letters of "abc" are selected, so the user's next typing replaces them.
        EXPECT_EQ(to - from, 3) << "the refused text is selected";
        Type(dialog, dlgFlipStock::ID_STOCK_HEIGHT, "7");
        Click(dialog, wxID_OK);
        EXPECT_FALSE(dialog.IsModal()) << "a mended OK ends the dialog";
    });
    EXPECT_TRUE(dialog.Run());
    EXPECT_EQ(dialog.stockSize.y, 7);
    // The accepted OK added no message; the untouched 60 and 25 passed along with the mended
    // height.
    EXPECT_EQ(platform.errors.size(), 1u);
}

} // namespace

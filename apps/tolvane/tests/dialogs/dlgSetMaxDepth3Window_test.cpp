// The maximum depth dialog driven through OK and Cancel, in both units.
#include "dialogs/dlgSetMaxDepth3.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using tl::test::Click;
using tl::test::DialogAnswerer;
using tl::test::kStillOpen;

// The OK and Cancel cases queue a scripted answer, run the dialog on this stock and then compare
// the returned code, the entry's text and the depth read back. The script has to be queued before
// Run, because the answerer takes its next answer at the moment the modal dialog opens. Depths go
// in and come out in millimetres, whichever unit the entry shows. The stock is 20 mm high, so its
// middle lies 10 mm deep and its bottom 20 mm.
const tl::Bounds kStock(Point(0, 0, -20), Point(50, 40, 0));

// Finds the entry by its window name. Callers use the result unchecked, so the dialog must keep a
// wxTextCtrl with exactly this name.
wxTextCtrl* Entry(wxDialog& dialog)
{
    return dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "tcDepth_"));
}

TEST(MaxDepthDialog, IsRegisteredWithItsStockButtons)
{
    tl::test::ExpectCreatableByName("dlgSetMaxDepth3");
    dlgSetMaxDepth3 dialog;
    // The ids are literal numbers here, while the other cases use the dialog's named constants and
    // would follow a renumbering without failing.
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, 10167}, {wxEVT_BUTTON, 10168}});
}

TEST(MaxDepthDialog, OkGivesTheDepthBackInMillimetres)
{
    struct Case
    {
        const char* name;
        int isMM;
        double depthMM;
        const char* shown;
        int button;        // 0: none; else the stock button pressed
        const char* typed; // null: left as it stands
        const char* after; // the entry's text before OK
        int result;
        // An entry left alone or filled by a stock button keeps the exact depth: 10 mm shows as
        // 0.394, yet 10 comes back and not 0.394 * 25.4 = 10.0076.
        double resultMM;
        const wchar_t* refusal = L""; // the message of a refused entry
    };
    const wchar_t* const mmRange = L"Maximum Cutting Depth must be between '0.000' and '10000.000'";
    const Case cases[] = {
        {"unchanged in inches", 0, 12.7, "0.5", 0, nullptr, "0.5", wxID_OK, 12.7},
        {"unchanged in mm", 1, 6, "6", 0, nullptr, "6", wxID_OK, 6},
        {"unchanged, not rounded to what is shown", 0, 6, "0.236", 0, nullptr, "0.236", wxID_OK, 6},
        {"retyped as shown reads what is shown", 0, 6, "0.236", 0, "0.2360", "0.2360", wxID_OK, 0.236 * 25.4},
        {"middle of the stock, mm", 1, 6, "6", dlgSetMaxDepth3::ID_MIDDLE, nullptr, "10", wxID_OK, 10},
        {"bottom of the stock, mm", 1, 6, "6", dlgSetMaxDepth3::ID_BOTTOM, nullptr, "20", wxID_OK, 20},
        {"middle of the stock, inches", 0, 6, "0.236", dlgSetMaxDepth3::ID_MIDDLE, nullptr, "0.394", wxID_OK,
         10},
        {"bottom of the stock, inches", 0, 6, "0.236", dlgSetMaxDepth3::ID_BOTTOM, nullptr, "0.787", wxID_OK,
         20},
        {"typed with a comma, inches", 0, 6, "0.236", 0, "0,25", "0,25", wxID_OK, 6.35},
        // A depth below the stock's top is no depth: refused, not read as
        // its size or taken below zero.
        {"negative refused", 1, 6, "6", 0, "-2", "-2", kStillOpen, 6, mmRange},
        {"empty refused", 1, 6, "6", 0, "", "", kStillOpen, 6, L"Maximum Cutting Depth must be a number"},
        {"no digits refused", 1, 6, "6", 0, "deep", "deep", kStillOpen, 6,
         L"Maximum Cutting Depth must be a number"},
        {"too deep in inches refused", 0, 6, "0.236", 0, "500", "500", kStillOpen, 6,
         L"Maximum Cutting Depth must be between '0.0000' and '400.0000'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
        // Exactly one message is expected after a refusal, so none may be left from an earlier
        // row.
        reports.errors.clear();
        DialogAnswerer answerer;
        dlgSetMaxDepth3 dialog(nullptr);
        wxString shown, after, units;
        // The lambda runs inside Run, on the dialog's own loop, and OK is clicked after it. A
        // refused OK leaves the dialog modal, and the answerer then ends it with kStillOpen.
        answerer.Press(wxID_OK, [&](wxDialog& d) {
            shown = Entry(d)->GetValue();
            if (c.button) Click(d, c.button);
            if (c.typed) Entry(d)->SetValue(c.typed);
            after = Entry(d)->GetValue();
        });
        EXPECT_EQ(dialog.Run(c.isMM, kStock, c.depthMM), c.result);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(after, c.after);
        // The tolerance is tight enough to tell an untouched 6 from the retyped 0.236 * 25.4 =
        // 5.9944.
        EXPECT_NEAR(dialog.GetDepthMM(), c.resultMM, 1e-9);
        EXPECT_EQ(answerer.seen().size(), 1u);
        if (*c.refusal) {
            ASSERT_EQ(reports.errors.size(), 1u);
            EXPECT_EQ(reports.errors[0], c.refusal);
        } else {
            EXPECT_TRUE(reports.errors.empty());
        }
        EXPECT_EQ(answerer.seen()[0].title, L"Set Max Depth");
        // For a dialog that is no message box, the answerer records the static texts as its
        // message. It does so before the loop starts, so Run must have set the unit label by then.
        EXPECT_NE(answerer.seen()[0].message.find(c.isMM ? L"(mm)" : L"(Inches)"), std::wstring::npos);
    }
}

TEST(MaxDepthDialog, CancelKeepsTheDepthGiven)
{
    DialogAnswerer answerer;
    dlgSetMaxDepth3 dialog(nullptr);
    // The button alone would give 20 mm and the typed 3 inches 76.2 mm; Cancel must let neither
    // through.
    answerer.Press(wxID_CANCEL, [](wxDialog& d) {
        Click(d, dlgSetMaxDepth3::ID_BOTTOM);
        Entry(d)->SetValue("3");
    });
    EXPECT_EQ(dialog.Run(0, kStock, 12.7), wxID_CANCEL);
    EXPECT_NEAR(dialog.GetDepthMM(), 12.7, 1e-9);
}

TEST(MaxDepthDialog, ShowsItsPictures)
{
    dlgSetMaxDepth3 dialog(nullptr);
    for (int id : {dlgSetMaxDepth3::ID_MIDDLE, dlgSetMaxDepth3::ID_BOTTOM}) {
        auto* button = dynamic_cast<wxBitmapButton*>(dialog.FindWindow(id));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->GetBitmap().IsOk()) << id;
    }
    // This dialog is never run, so its controls are filled by hand before the picture is taken.
    dialog.TransferDataToWindow();
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "dlgSetMaxDepth3").empty());
}

} // namespace

// The side-to-machine dialog through its real modal loop: the side buttons,
// typed angles, Cancel, and what it looks like.
#include "dialogs/dlgRotateGeometry.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/textctrl.h>

namespace {

using tl::test::DialogAnswerer;

// Exercises the dialog in two ways: built but not run, to look at its handlers, starting values
// and pictures, and run through ShowModal with an answer armed beforehand. In the modal cases the
// callback reads and fills the angle fields, the chosen button is pressed, and the angles are then
// read from the dialog's members. The style constant serves the tests that construct the dialog
// with explicit arguments.
constexpr long kStyle = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL;

TEST(RotateGeometryDialog, IsRegisteredWithItsSideButtons)
{
    tl::test::ExpectCreatableByName("dlgRotateGeometry");
    dlgRotateGeometry dialog;
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, 10173},
                                        {wxEVT_BUTTON, 10174},
                                        {wxEVT_BUTTON, 10175},
                                        {wxEVT_BUTTON, 10176},
                                        {wxEVT_BUTTON, 10177}});
    // The default constructor leaves the button pointer null, while the picture test below finds
    // it set after construction with arguments, so a dialog made this way has no buttons to use
    // yet.
    EXPECT_EQ(dialog.m_bottom, nullptr);
    EXPECT_TRUE(dialog.m_aboutStockCentre);
    EXPECT_EQ(dialog.m_angleX, 0.0);
}

TEST(RotateGeometryDialog, SidesAndTypedAnglesComeBackWithOk)
{
    struct Case
    {
        const char* name;
        const char* typedX; // null: left as shown
        const char* typedZ;
        // Separate from the result because a side button ends the dialog by itself with wxID_OK;
        // no press of OK follows it.
        int button;
        int result;
        double x, y, z;
    };
    // A side button replaces all three angles instead of adding to the typed ones: with 30 in the
    // X field, left gives (0, -90, 0), not (30, -90, 0).
    const Case cases[] = {
        {"bottom", nullptr, nullptr, dlgRotateGeometry::ID_BOTTOM, wxID_OK, 180, 0, 0},
        {"front", nullptr, nullptr, dlgRotateGeometry::ID_FRONT, wxID_OK, 90, 0, 0},
        {"back", nullptr, nullptr, dlgRotateGeometry::ID_BACK, wxID_OK, -90, 0, 0},
        {"left drops the typed angle", "30", nullptr, dlgRotateGeometry::ID_LEFT, wxID_OK, 0, -90, 0},
        {"right", nullptr, nullptr, dlgRotateGeometry::ID_RIGHT, wxID_OK, 0, 90, 0},
        {"only Z typed", "0", "45", wxID_OK, wxID_OK, 0, 0, 45},
        {"OK without typing", nullptr, nullptr, wxID_OK, wxID_OK, 0, 0, 0},
        {"Cancel whatever was typed", "30", "10", wxID_CANCEL, wxID_CANCEL, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answerer;
        dlgRotateGeometry dialog(nullptr, dlgRotateGeometry::ID_DIALOG, "Rotate Geometry", wxDefaultPosition,
                                 wxSize(400, 300), kStyle);
        wxString shownX;
        // Armed before ShowModal because that call blocks until the dialog ends. The field is read
        // before anything is typed, so the value proves what the dialog opens with.
        answerer.Press(c.button, [&](wxDialog& d) {
            shownX = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(d, "idAngleX"))->GetValue();
            if (c.typedX) DialogAnswerer::SetText(d, "idAngleX", c.typedX);
            if (c.typedZ) DialogAnswerer::SetText(d, "idAngleZ", c.typedZ);
        });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(shownX, "0");
        // After Cancel the members are not compared, so the zeros in that row of the table are
        // never used.
        if (c.result != wxID_OK) continue;
        EXPECT_EQ(dialog.m_angleX, c.x);
        EXPECT_EQ(dialog.m_angleY, c.y);
        EXPECT_EQ(dialog.m_angleZ, c.z);
        EXPECT_TRUE(dialog.m_aboutStockCentre);
    }
}

TEST(RotateGeometryDialog, EverySideButtonShowsItsPicture)
{
    dlgRotateGeometry dialog(nullptr, dlgRotateGeometry::ID_DIALOG, "Rotate Geometry", wxDefaultPosition,
                             wxSize(400, 300), kStyle);
    for (wxBitmapButton* button :
         {dialog.m_bottom, dialog.m_front, dialog.m_back, dialog.m_left, dialog.m_right}) {
        ASSERT_NE(button, nullptr);
        // A button without a picture returns an invalid bitmap, not null, hence the check with
        // IsOk; the name tells which button failed.
        EXPECT_TRUE(button->GetBitmapLabel().IsOk()) << button->GetName();
    }
    EXPECT_EQ(dialog.GetTitle(), "Rotate Geometry");
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "rotate_geometry_dialog").empty());
    dialog.Hide();
}

} // namespace

// The geometry properties dialog on a real model: what its labels show,
// where it looks its labels up, and how it ends.
#include "dialogs/CdlgGeomProp.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"
#include "model/model_fixtures.h"

#include "tl/core/Exception.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>

namespace {

// The two cubes are apart, so the overall box of 0, 0, 0 to 100, 50, 25.4 takes its minimum from
// the first object and its maximum from the second. A dialog that measured one object alone would
// show wrong extents. The height of 25.4 mm reads as exactly 1.000 in, and twelve triangles per
// cube make the 24 in the count label.
std::shared_ptr<CPolygonModel2> TwoCubes()
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(tl::test::MakeCube(Point(5, 5, 5), 10));      // 0..10
    model->AddObject(tl::test::MakeCube(Point(95, 45, 20.4), 10)); // up to 100, 50, 25.4
    return model;
}

// A missing control yields the text "<missing>", so the comparison in the caller fails with a
// readable value instead of crashing on a null pointer.
wxString Label(wxWindow& dialog, int id)
{
    wxWindow* label = dialog.FindWindow(id);
    return label ? label->GetLabel() : wxString("<missing>");
}

TEST(CdlgGeomPropWindow, IsNotCreatableByNameAndEndsWithOneOnOK)
{
    tl::test::ExpectNotRegistered("CdlgGeomProp");
    auto model = TwoCubes();
    CdlgGeomProp dialog(nullptr, model.get(), 1);
    tl::test::ExpectEventTable(dialog, {{wxEVT_BUTTON, wxID_OK}});
    EXPECT_EQ(dialog.GetTitle(), "Geometry Properties");
    EXPECT_EQ(dialog.GetName(), "dialog");
    // ShowModal blocks until the dialog ends, so the answer has to be queued before the call.
    tl::test::DialogAnswerer answerer;
    answerer.Press(wxID_OK);
    // The dialog ends with 1 and not with wxID_OK, so callers that test its result must compare
    // against 1.
    EXPECT_EQ(dialog.ShowModal(), 1);
}

TEST(CdlgGeomPropWindow, ShowsTheExtentsAndTriangleCountInEitherUnit)
{
    auto model = TwoCubes();
    struct Case
    {
        const char* name;
        int units;
        std::vector<const char*> values;
    };
    // Each list runs minimum X, Y, Z, then maximum X, Y, Z, then size X, Y, Z. The inch texts come
    // from dividing by 25.4: 100 mm gives 3.937 and 50 mm gives 1.9685, shown as 1.969.
    const std::vector<Case> cases = {
        {"millimetres",
         1,
         {"0.00 mm", "0.00 mm", "0.00 mm", "100.00 mm", "50.00 mm", "25.40 mm", "100.00 mm", "50.00 mm",
          "25.40 mm"}},
        {"inches",
         0,
         {"0.000 in", "0.000 in", "0.000 in", "3.937 in", "1.969 in", "1.000 in", "3.937 in", "1.969 in",
          "1.000 in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CdlgGeomProp dialog(nullptr, model.get(), c.units);
        // The nine labels carry consecutive ids, 20037 to 20045, in the order of the value list.
        // Renumbering one of them breaks this loop.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(Label(dialog, 20037 + i), c.values[i]) << "label " << 20037 + i;
        EXPECT_EQ(Label(dialog, 20070), "24 Triangles");
    }
}

TEST(CdlgGeomPropWindow, RefusesANullGeometryWithAnExceptionTheCommandBoundaryCatches)
{
    try {
        CdlgGeomProp dialog(nullptr, nullptr, 1);
        // Reached only when the constructor accepted the null model; it ends the test there.
        FAIL() << "no exception";
    } catch (const tl::Exception& e) {
        EXPECT_EQ(e.message, "CdlgGeomProp::CdlgGeomProp() Invalid Geometry");
    }
    // The list is global to the process, so a window that an earlier test left open would fail
    // this check too.
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty()) << "no window is left behind";
}

TEST(CdlgGeomPropWindow, WritesItsOwnLabelsNotThoseOfAnotherWindowWithTheSameIds)
{
    // Another window, created first, holding controls with the same ids: a
    // lookup across all windows would find and overwrite these.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    auto* stranger = new wxStaticText(other, 20037, "untouched");
    auto* strangerCount = new wxStaticText(other, 20070, "untouched");
    auto model = TwoCubes();
    {
        // The inner scope destroys the dialog before the other window's labels are checked, which
        // covers anything it might write while closing as well.
        CdlgGeomProp dialog(nullptr, model.get(), 1);
        EXPECT_EQ(Label(dialog, 20037), "0.00 mm");
        EXPECT_EQ(Label(dialog, 20070), "24 Triangles");
    }
    EXPECT_EQ(stranger->GetLabel(), "untouched");
    EXPECT_EQ(strangerCount->GetLabel(), "untouched");
    // A top-level window is released with Destroy and not with delete, because wxWidgets may still
    // have events pending for it. Its two labels are children and go with it.
    other->Destroy();
}

TEST(CdlgGeomPropWindow, Screenshot)
{
    auto model = TwoCubes();
    CdlgGeomProp dialog(nullptr, model.get(), 1);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(dialog, "CdlgGeomProp").empty());
}

} // namespace

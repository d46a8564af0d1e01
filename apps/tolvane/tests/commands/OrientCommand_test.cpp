// The orientation command: the suggested side as a table, the modeless
// dialog driven inside the command's own loop (Flip, then OK), and the
// panel layout carried beside the dialog's.
#include "commands/CCMDOrientGeometry.h"
#include "dialogs/OrientDialog.h"
#include "gui/CommonDialog.h"

#include "controller/EmbeddedFiles.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using command_fixtures::BoxModel;

// Pins the suggestion and the flip as plain functions, with no document or dialog. The side
// numbers are those of the next test: 0 top, 1 bottom, 2 front, 3 back, 4 left, 5 right.
TEST(OrientSide, SuggestedFromTheProportions)
{
    struct Case
    {
        const char* name;
        Point size;
        int side;
    };
    // The last three rows are the ties and zero extents. A 10 x 10 x 30 part is as narrow in X as
    // in Y and must give 2, not 4. A part with no extent at all must also give 2, while one flat
    // only in Z stays on 0.
    const Case cases[] = {
        {"flat plate stays on top", Point(50, 40, 10), 0},
        {"narrow in X lies on its left", Point(10, 50, 30), 4},
        {"narrow in Y lies on its front", Point(50, 10, 30), 2},
        {"X and Y equal, both below Z", Point(10, 10, 30), 2},
        {"no Z extent: both ratios infinite", Point(50, 40, 0), 0},
        {"no extent at all", Point(0, 0, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SuggestOrientSide(c.size), c.side);
    }
    // Flipping twice must return to the start, but a function returning its own argument would
    // pass that too. The two checks after the loop therefore pin real partners: 0 goes to 1, and 3
    // goes to 2.
    for (int side = 0; side < 6; ++side) EXPECT_EQ(FlipOrientSide(FlipOrientSide(side)), side);
    EXPECT_EQ(FlipOrientSide(0), 1);
    EXPECT_EQ(FlipOrientSide(3), 2);
}

TEST(OrientSide, EachSideTurnsItsFaceUp)
{
    // A box 10 x 20 x 30: after the turn, the extents show which axis is up.
    struct Case
    {
        const char* name;
        int side;
        Point size;
    };
    // Opposite sides share their extents. Top and bottom keep 10 x 20 x 30, front and back
    // exchange Y and Z for 10 x 30 x 20, and left and right exchange X and Z for 30 x 20 x 10.
    const Case cases[] = {
        {"top", 0, Point(10, 20, 30)},  {"bottom", 1, Point(10, 20, 30)}, {"front", 2, Point(10, 30, 20)},
        {"back", 3, Point(10, 30, 20)}, {"left", 4, Point(30, 20, 10)},   {"right", 5, Point(30, 20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RotateToSide changes the mesh it is given, so each row needs a fresh box; otherwise the
        // turns would add up. The point passed is half of each extent: 5, 10, 15.
        auto box = BoxModel(10, 20, 30);
        RotateToSide(*box, Point(5, 10, 15), c.side);
        const Point size = box->GetBounds(false).GetSize();
        EXPECT_NEAR(size.x, c.size.x, 1e-4);
        EXPECT_NEAR(size.y, c.size.y, 1e-4);
        EXPECT_NEAR(size.z, c.size.z, 1e-4);
    }
}

class OrientCommandTest : public tl::test::ControllerTest
{};

TEST_F(OrientCommandTest, PreviewsTheSuggestionFlipsAndKeepsTheLastChoice)
{
    // The size labels are compared as text further down, so the display unit has to be fixed
    // first.
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    CTolvaneDoc* doc = Controller().GetDoc();
    // X is the narrow axis, so the command should suggest side 4 and turn the 10 x 50 x 30 box
    // into 30 x 50 x 10.
    doc->SetGeometry(BoxModel(10, 50, 30));
    const std::size_t undoBefore = doc->GetUndoList().size();

    std::vector<wxString> sizesShown;
    // Queued before the command starts, because RunCommand returns only after its dialog has
    // closed. The lambda runs from the command's own loop while the dialog is up, and the vector
    // it captures by reference outlives that loop.
    wxTheApp->CallAfter([&sizesShown] {
        OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), "Orient Geometry");
        EXPECT_GE(dialog->GetSize().x, TitleWidth(*dialog)) << "the title shows whole";
        for (const char* name : {"idSizeX", "idSizeY", "idSizeZ"})
            sizesShown.push_back(
                dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName(name, dialog))->GetLabel());
        EXPECT_EQ(CCMDOrientGeometry::Instance()->GetSide(), 4);
        // Flip twice comes back: the part is never turned twice.
        CCMDOrientGeometry::Instance()->Flip();
        CCMDOrientGeometry::Instance()->Flip();
        // Must come last: OK ends the command's loop, and GetDialog gives null afterwards.
        tl::test::Click(wxWindow::FindWindowByName("idOk", dialog));
    });
    EXPECT_TRUE(Controller().RunCommand("orientgeometry"));

    // A fatal assertion in the queued lambda leaves only the lambda, so the count is checked here
    // before the labels are indexed.
    ASSERT_EQ(sizesShown.size(), 3u);
    EXPECT_EQ(sizesShown[0], "30.000 mm");
    EXPECT_EQ(sizesShown[1], "50.000 mm");
    EXPECT_EQ(sizesShown[2], "10.000 mm");
    const Point size = doc->GetGeometry()->GetBounds(true).GetSize();
    EXPECT_NEAR(size.x, 30, 1e-4);
    EXPECT_NEAR(size.z, 10, 1e-4);
    // The stock follows the turned part; no undo entry is left behind.
    EXPECT_NEAR(doc->GetJob()->GetStock()->GetBounds().GetSize().z, 10, 1e-4);
    EXPECT_EQ(doc->GetUndoList().size(), undoBefore);
    EXPECT_EQ(CCMDOrientGeometry::Instance()->GetDialog(), nullptr);
}

// Every side chosen reaches the document through its change path, while a
// file just opened stays unmodified and an edit made before is still marked.
TEST_F(OrientCommandTest, EachChoiceIsCommittedAndKeepsTheModifiedMark)
{
    // Counts document changes. Nothing here registers the watcher, so its construction alone has
    // to connect it.
    class Changes : public CEventWatcher
    {
    public:
        void OnDocumentChanged(CTolvaneDoc*) override { ++count; }
        int count = 0;
    };
    struct Case
    {
        const char* name;
        bool editedBefore;
    };
    const Case cases[] = {
        {"a file just opened", false},
        {"a job edited before", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(BoxModel(10, 50, 30));
        const auto op = std::make_shared<tlOpRough>();
        ASSERT_TRUE(doc->GetJob()->AddMachineOp(op));
        // The operation starts clean, so a dirty flag at the end can only come from the turned
        // part.
        op->ClearDirty();
        doc->ClearUndo();
        // Together with the cleared undo list this gives the state of a file just opened. The next
        // line then sets the modified mark again for the second row only, without making anything
        // stale.
        doc->ClearModified();
        if (c.editedBefore) doc->Commit(CTolvaneDoc::Stale::Nothing);
        const std::uint64_t revision = doc->GetRevision();
        // Created after the setup, so the geometry change and the commit above are not counted.
        Changes changes;

        wxTheApp->CallAfter([] {
            OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
            ASSERT_NE(dialog, nullptr);
            CCMDOrientGeometry::Instance()->Flip();
            tl::test::Click(wxWindow::FindWindowByName("idOk", dialog));
        });
        EXPECT_TRUE(Controller().RunCommand("orientgeometry"));

        // Flip is pressed once, so two changes are due: one when the suggestion is previewed and
        // one for the flip. OK adds no third.
        EXPECT_EQ(changes.count, 2) << "the suggested side and the flipped one";
        // A lower bound, since one change may raise the revision by more than one step.
        EXPECT_GE(doc->GetRevision(), revision + 2) << "an open inspection sees the turned part";
        EXPECT_TRUE(op->IsDirty()) << "its toolpath was made for the part as it lay";
        EXPECT_EQ(doc->IsModified(), c.editedBefore);
        EXPECT_FALSE(doc->CanUndo());
        // Both rows share the fixture's document, so the operation is removed before the next row
        // adds its own.
        doc->GetJob()->ClearMachineOps();
    }
}

TEST_F(OrientCommandTest, NeedsAMeshPart)
{
    // Nothing is queued to answer a dialog here: with no part loaded the command has to fail
    // before it opens one.
    EXPECT_FALSE(Controller().RunCommand("orientgeometry"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "No file loaded.");
}

TEST(OrientPanelLayout, IsEmbeddedAndCreatesThePanelWithTheDialogsControls)
{
    ASSERT_NE(FindEmbeddedFile("img/orient.xrc"), nullptr);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Orient");
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(frame, "ID_ORIENTGEOMETRY");
    ASSERT_NE(panel, nullptr) << "the layout is loaded with the others at start-up";
    struct Case
    {
        const char* name;
        wxClassInfo* kind;
        const char* label;
    };
    // The size labels still hold the layout's own text, because no command has filled them in for
    // this panel.
    const Case cases[] = {
        {"idTop", wxCLASSINFO(wxRadioButton), "Top"},
        {"idBottom", wxCLASSINFO(wxRadioButton), "Bottom"},
        {"idFront", wxCLASSINFO(wxRadioButton), "Front"},
        {"idBack", wxCLASSINFO(wxRadioButton), "Back"},
        {"idLeft", wxCLASSINFO(wxRadioButton), "Left"},
        {"idRight", wxCLASSINFO(wxRadioButton), "Right"},
        {"idFlip", wxCLASSINFO(wxButton), "Flip"},
        {"idSizeX", wxCLASSINFO(wxStaticText), "Static text"},
        {"idSizeY", wxCLASSINFO(wxStaticText), "Static text"},
        {"idSizeZ", wxCLASSINFO(wxStaticText), "Static text"},
        {"idOk", wxCLASSINFO(wxButton), "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxWindow* control = wxWindow::FindWindowByName(c.name, panel);
        ASSERT_NE(control, nullptr);
        // IsKindOf also accepts a derived class. On a mismatch the message names the class that
        // was really created.
        EXPECT_TRUE(control->IsKindOf(c.kind)) << control->GetClassInfo()->GetClassName();
        EXPECT_EQ(control->GetLabel(), c.label);
    }
    // The six sides are one group: picking one clears the others.
    auto* right = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("idRight", panel));
    // Right and Top are the two ends of the list, so a group split anywhere between them would
    // leave Top ticked.
    right->SetValue(true);
    EXPECT_FALSE(dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName("idTop", panel))->GetValue());
    // Top-level wx windows are released with Destroy, not delete; the panel goes with its parent
    // frame.
    frame->Destroy();
}

} // namespace

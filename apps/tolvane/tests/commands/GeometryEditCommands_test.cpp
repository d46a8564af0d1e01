// The rotation, scale and size commands run by name through the controller,
// their dialogs answered as a user would; each change comes back exactly on
// undo and is made again by running the command again (the undo list keeps
// no redo).
#include "dialogs/dlgRotateGeometry.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxModel;
using tl::test::DialogAnswerer;

// Every vertex of every triangle, in order.
std::vector<Pointf> Vertices(const CGeometry& geometry)
{
    // The walk follows stored object, triangle and corner order, so two lists can be compared
    // index by index. A corner shared by two triangles appears once for each: the two-triangle
    // square used further down gives six entries. Support objects are not skipped.
    std::vector<Pointf> out;
    // A cast to a reference throws std::bad_cast when the geometry is no polygon model, so this
    // helper is for mesh parts only.
    const auto& model = dynamic_cast<const CPolygonModel2&>(geometry);
    for (int i = 0; i < model.GetObjectCount(); ++i)
        for (const CFace2& face : model.GetObject(i)->GetTriangles())
            for (int k = 0; k < 3; ++k) out.push_back(face[k]);
    return out;
}

// Compares with exact float equality, so it suits parts that must come back bit for bit; where a
// turn or a scale rounds, the tests measure distances instead.
void ExpectSameVertices(const std::vector<Pointf>& a, const std::vector<Pointf>& b)
{
    // Stops the loop from reading past the end of b. A failed ASSERT leaves only this helper, so
    // the calling test still goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].z, b[i].z);
    }
}

// Compares component by component, so it serves for any point; the angle test also passes it the
// part's centre.
void ExpectSize(const Point& size, const Point& expected, double tolerance = 1e-4)
{
    EXPECT_NEAR(size.x, expected.x, tolerance);
    EXPECT_NEAR(size.y, expected.y, tolerance);
    EXPECT_NEAR(size.z, expected.z, tolerance);
}

// A job that counts how often every operation was marked for recalculation
// (a stock change does it too).
class CountingJob : public CJob
{
public:
    void InvalidateAll() override
    {
        // Counting comes before the call to the base class, which still does its own work, so the
        // job behaves as an ordinary one.
        ++invalidated;
        CJob::InvalidateAll();
    }
    int invalidated = 0;
};

class GeometryEditTest : public tl::test::ControllerTest
{
protected:
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    // A part from the origin, its stock 5 mm larger on every side, and a
    // job that counts its invalidations.
    void Load(std::shared_ptr<CGeometry> geometry)
    {
        // The job goes in before the stock is set, because the stock is set on whatever job the
        // document holds at that moment.
        job = std::make_shared<CountingJob>();
        Doc()->SetJob(job);
        // The box must be read before the geometry is moved into the document, since the pointer
        // is empty afterwards. A part of 80 x 20 x 10 gets a stock of 90 x 30 x 20, so a stock
        // refitted without a margin can be told from this one.
        const tl::Bounds box = geometry->GetBounds(true);
        Doc()->SetGeometry(std::move(geometry));
        Doc()->GetJob()->SetStock(
            CRectStock::Make(box.GetMin() - Point(5, 5, 5), box.GetMax() + Point(5, 5, 5)));
        // Setting the stock counts as an invalidation too, so the counter starts from zero only
        // after the set-up is complete.
        job->invalidated = 0;
    }
    // These bounds are expected to leave supports out: the last test wants a height of 5 with a
    // strut in the model that is far taller.
    Point PartSize() { return Doc()->GetGeometry()->GetBounds(true).GetSize(); }
    tl::Bounds Stock() { return Doc()->GetJob()->GetStock()->GetBounds(); }
    std::vector<Pointf> PartVertices() { return Vertices(*Doc()->GetGeometry()); }

    // Runs "RotateGeometry" with the dialog answered by `fill` then `button`.
    bool Rotate(int button, DialogAnswerer::Fill fill = {})
    {
        // The answer is queued before the command runs, because the dialog opens and closes inside
        // RunCommand. Afterwards the queue must be used up and no other window may have appeared.
        DialogAnswerer answerer;
        answerer.Press(button, std::move(fill));
        const bool ok = Controller().RunCommand("RotateGeometry");
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        return ok;
    }
    static DialogAnswerer::Fill Angles(const char* x, const char* y, const char* z)
    {
        // The pointers are captured by value because the function runs later, when the dialog is
        // open and Angles has already returned. The texts themselves must live that long, as
        // string literals do.
        return [x, y, z](wxDialog& dialog) {
            DialogAnswerer::SetText(dialog, "idAngleX", x);
            DialogAnswerer::SetText(dialog, "idAngleY", y);
            DialogAnswerer::SetText(dialog, "idAngleZ", z);
        };
    }

    // Kept beside the document's own pointer so that tests can read the counter, which CJob does
    // not have. It stays null until Load is called, and each Load replaces it.
    std::shared_ptr<CountingJob> job;
};

TEST_F(GeometryEditTest, WithoutAPartOrAStockNothingIsAsked)
{
    struct Case
    {
        const char* name;
        bool part;
        bool stock;
        std::string error;
    };
    // The order matters: the second case puts a job without a stock into the document and nothing
    // takes it out again, so the case that needs a stock has to run first.
    const Case cases[] = {
        {"no part", false, true, "No file loaded."},
        {"a job without a stock", true, false, "The job has no stock to fit to the part."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "No part" is an empty mesh and not a null pointer, so PartVertices can still read it and
        // gives an empty list.
        Doc()->SetGeometry(c.part ? BoxModel(10, 20, 30) : std::make_shared<CPolygonModel2>());
        if (!c.stock) Doc()->SetJob(std::make_shared<command_fixtures::JobWithoutSetup>());
        const std::vector<Pointf> before = PartVertices();
        for (const char* name : {"RotateGeometry", "ScaleGeometry", "SetGeometrySize"}) {
            SCOPED_TRACE(name);
            // Clearing before each command lets the whole list be compared with a single message,
            // which also shows that no second error was reported.
            shell.errors.clear();
            // No answer is queued; the answerer is here to record any window that opens, and its
            // list must stay empty.
            DialogAnswerer answerer;
            EXPECT_FALSE(Controller().RunCommand(name));
            EXPECT_EQ(shell.errors, std::vector<std::string>{c.error});
            EXPECT_TRUE(answerer.seen().empty());
            ExpectSameVertices(PartVertices(), before);
        }
    }
}

TEST_F(GeometryEditTest, TheFrontSideTurnsThePartUpAndOneUndoGivesItBack)
{
    Load(BoxModel(50, 10, 30));
    const std::vector<Pointf> before = PartVertices();
    // Holding the pointer allows a check on identity after the undo, which is stricter than
    // comparing bounds.
    const std::shared_ptr<const CStock> stockBefore = Doc()->GetJob()->GetStock();

    ASSERT_TRUE(Rotate(dlgRotateGeometry::ID_FRONT));
    ExpectSize(PartSize(), Point(50, 30, 10));
    // Turned about the stock's centre (25, 5, 15), then the stock refitted.
    const tl::Bounds part = Doc()->GetGeometry()->GetBounds(true);
    // The 30 mm that stood in Z now lie along Y around the centre's 5, from -10 to 20; the 10 mm
    // of Y stand in Z around 15, from 10 to 20.
    EXPECT_NEAR(part.GetMin().y, -10, 1e-4);
    EXPECT_NEAR(part.GetMin().z, 10, 1e-4);
    // Load made the stock 60 x 20 x 40. The refitted one has the part's own size, so the 5 mm
    // margin is gone.
    ExpectSize(Stock().GetSize(), Point(50, 30, 10));
    ASSERT_EQ(Doc()->GetUndoList().size(), 1u);
    EXPECT_EQ(Doc()->GetUndoList().back()->GetName(), L"Rotate");
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "undo menu"), shell.calls.end());
    const std::vector<Pointf> turned = PartVertices();

    ASSERT_TRUE(Doc()->Undo());
    ExpectSameVertices(PartVertices(), before);
    EXPECT_EQ(Doc()->GetJob()->GetStock(), stockBefore) << "the very stock held before";

    // The same choice made again gives the same part.
    ASSERT_TRUE(Rotate(dlgRotateGeometry::ID_FRONT));
    ExpectSameVertices(PartVertices(), turned);
}

TEST_F(GeometryEditTest, TypedAnglesTurnZFirstThenXThenY)
{
    struct Case
    {
        const char* name;
        const char *x, *y, *z;
        Point size;
        double tolerance;
    };
    // The sizes are chosen so that a wrong order shows. Z 90 then X 90 takes 10 x 20 x 30 through
    // 20 x 10 x 30 to 20 x 30 x 10, while X first would end at 30 x 10 x 20. At Z 45 both sides
    // measure (10 + 20) / sqrt(2), about 21.21. At -90.5 degrees X is 20 cos 0.5 + 10 sin 0.5 =
    // 20.0865; that row has a wider tolerance, its expected sizes being rounded to four decimals.
    const Case cases[] = {
        // 10 x 20 x 30: X 90 gives 10 x 30 x 20, then Y 90 gives 20 x 30 x 10.
        {"X then Y in one run", "90", "90", "0", Point(20, 30, 10), 1e-4},
        {"Z 90 comes before X 90", "90", "0", "90", Point(20, 30, 10), 1e-4},
        {"Z 45 about the vertical", "0", "0", "45", Point(30 / std::sqrt(2.0), 30 / std::sqrt(2.0), 30),
         1e-4},
        {"a typed value with a fraction", "0", "0", "-90.5", Point(20.0865, 10.1741, 30), 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(BoxModel(10, 20, 30));
        const std::vector<Pointf> before = PartVertices();
        // Taken before the command runs, because the command replaces the stock. Load's margin is
        // equal on all sides, so this is the part's centre as well.
        const Point centre = (Stock().GetMin() + Stock().GetMax()) / 2;
        ASSERT_TRUE(Rotate(wxID_OK, Angles(c.x, c.y, c.z)));
        ExpectSize(PartSize(), c.size, c.tolerance);
        ExpectSize(Stock().GetSize(), c.size, c.tolerance);
        // Every turn is about the stock's centre, so the part's centre stays.
        const tl::Bounds part = Doc()->GetGeometry()->GetBounds(true);
        ExpectSize((part.GetMin() + part.GetMax()) / 2, centre, 1e-3);
        // The cases share one document, so a single entry here also relies on the undo at the end
        // of the previous case having removed its own.
        ASSERT_EQ(Doc()->GetUndoList().size(), 1u);
        ASSERT_TRUE(Doc()->Undo());
        const std::vector<Pointf> back = PartVertices();
        ASSERT_EQ(back.size(), before.size());
        // Turning by an angle that is no multiple of 90 degrees and back
        // rounds each vertex to the nearest float on the way.
        for (std::size_t i = 0; i < back.size(); ++i) EXPECT_LT((back[i] - before[i]).Length(), 1e-4);
    }

    // Y 90 in one run, then X 90 in another, is not the same as both at once.
    Load(BoxModel(10, 20, 30));
    // Y 90 gives 30 x 20 x 10 and the later X 90 gives 30 x 10 x 20, whereas both angles in one
    // run gave 20 x 30 x 10, X being turned first there.
    ASSERT_TRUE(Rotate(wxID_OK, Angles("0", "90", "0")));
    ASSERT_TRUE(Rotate(wxID_OK, Angles("90", "0", "0")));
    ExpectSize(PartSize(), Point(30, 10, 20));
    EXPECT_EQ(Doc()->GetUndoList().size(), 2u);
}

TEST_F(GeometryEditTest, ZeroAnglesCancelAndReliefChangeNothing)
{
    Load(BoxModel(10, 20, 30));
    const std::vector<Pointf> before = PartVertices();
    const std::shared_ptr<const CStock> stock = Doc()->GetJob()->GetStock();

    // OK with nothing typed: no turn and no entry, but the operations are
    // still marked for recalculation.
    ASSERT_TRUE(Rotate(wxID_OK));
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_EQ(job->invalidated, 1);

    // Cancel changes nothing, whatever was typed.
    {
        DialogAnswerer answerer;
        answerer.Press(wxID_CANCEL, Angles("30", "0", "0"));
        EXPECT_FALSE(Controller().RunCommand("RotateGeometry"));
        EXPECT_TRUE(shell.errors.empty());
        ExpectSameVertices(PartVertices(), before);
        // The pointer was taken before the first run, so this covers the OK with zero angles too:
        // neither run replaced the stock.
        EXPECT_EQ(Doc()->GetJob()->GetStock(), stock);
        // Still the one count from the OK above; Cancel adds none.
        EXPECT_EQ(job->invalidated, 1);
    }

    // A side picked after typing drops what was typed.
    ASSERT_TRUE(Rotate(dlgRotateGeometry::ID_LEFT, Angles("30", "0", "0")));
    // A quarter turn about Y swaps 10 and 30 and keeps Y at 20. Had the typed X 30 been applied as
    // well, Y would not have stayed at 20.
    ExpectSize(PartSize(), Point(30, 20, 10));

    // A relief cannot be turned; it stays as it was and no dialog opens.
    const auto relief = relief_test::Relief(relief_test::Picture(4, 3, [](int c, int) { return c * 60; }));
    // Set directly and not through Load, so the job and stock of the box stay in place and the
    // refusal can only come from the kind of geometry.
    Doc()->SetGeometry(relief);
    const tl::Bounds reliefBox = relief->GetBounds(true);
    DialogAnswerer none;
    EXPECT_FALSE(Controller().RunCommand("RotateGeometry"));
    EXPECT_TRUE(none.seen().empty());
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // reported.
    ASSERT_FALSE(shell.errors.empty());
    EXPECT_EQ(shell.errors.back(), "A relief cannot be rotated.");
    EXPECT_EQ(relief->GetBounds(true).GetMin(), reliefBox.GetMin());
    EXPECT_EQ(relief->GetBounds(true).GetMax(), reliefBox.GetMax());
}

// ---- scale -----------------------------------------------------------------

class ScaleCommandTest : public GeometryEditTest
{
protected:
    // Only the X travel varies; Y and Z stay at 1000 and 300, so a test can make X the one axis
    // that is too short. The machine is saved first and then chosen by its uuid. If saving fails,
    // the ASSERT leaves this helper only and no machine is chosen.
    void UseMachine(double xTravel)
    {
        MachineDefinition machine("");
        machine.uuid = "5ca1e";
        machine.SetName("Small router");
        machine.SetTravel(xTravel, 1000, 300);
        ASSERT_TRUE(Controller().GetMachineStore().SaveMachine(machine));
        Controller().GetMachineStore().SetCurrentMachineUuid("5ca1e");
    }
    // Fills in the X factor alone; the tests expect the other two axes to follow it.
    static DialogAnswerer::Fill Factor(const char* x)
    {
        return [x](wxDialog& dialog) { DialogAnswerer::SetText(dialog, "scaleX", x); };
    }
};

TEST_F(ScaleCommandTest, TooLargeForTheMachineAsksAndUndoGivesThePartBack)
{
    // Twice 300 is 600, beyond this travel of 500, while 400 in Y and 100 in Z still fit, so X
    // alone brings up the warning.
    UseMachine(500);
    Load(BoxModel(300, 200, 50));
    // Each mode differs from the 0, 0, 1 expected after scaling, so the reset is visible on all
    // three axes.
    Doc()->GetJob()->SetProgramZeroModes(2, 2, 2);
    const std::vector<Pointf> before = PartVertices();
    const tl::Bounds stockBefore = Stock();

    DialogAnswerer answerer;
    wxString shownAgain;
    // Answers are used in the order they are queued: OK with factor 2, No to the warning, OK in
    // the scale dialog that returns, then Yes. That makes the four windows counted below.
    answerer.Press(wxID_OK, Factor("2"));
    answerer.Answer(wxID_NO);
    // This second pass types nothing and only reads the field, to show that answering No kept the
    // factor. It writes to shownAgain by reference, so that string must outlive the command.
    answerer.Press(wxID_OK, [&shownAgain](wxDialog& dialog) {
        shownAgain = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "scaleX"))->GetValue();
    });
    answerer.Answer(wxID_YES);
    ASSERT_TRUE(Controller().RunCommand("ScaleGeometry"));
    EXPECT_TRUE(answerer.done());
    ASSERT_EQ(answerer.seen().size(), 4u);
    EXPECT_EQ(answerer.seen()[1].message, L"The geometry will be larger than your machine.  Continue?");
    EXPECT_EQ(answerer.seen()[1].title, L"Warning");
    EXPECT_EQ(shownAgain, "2");

    ExpectSize(PartSize(), Point(600, 400, 100));
    // The stock is fitted to the scaled part and program zero is back at
    // X minimum, Y minimum, Z top.
    ExpectSize(Stock().GetSize(), Point(600, 400, 100));
    // The start values are no mode expected below, so a call that wrote nothing would fail the
    // checks.
    int mx = -1, my = -1, mz = -1;
    Doc()->GetJob()->GetProgramZeroModes(mx, my, mz);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    EXPECT_EQ(mz, 1);
    ASSERT_EQ(Doc()->GetUndoList().size(), 1u);
    EXPECT_EQ(Doc()->GetUndoList().back()->GetName(), L"Scale Geometry");
    const std::vector<Pointf> scaled = PartVertices();

    ASSERT_TRUE(Doc()->Undo());
    ExpectSameVertices(PartVertices(), before);
    // Only the bounds are compared here, not the pointer as in the rotation test.
    EXPECT_EQ(Stock().GetMin(), stockBefore.GetMin());
    EXPECT_EQ(Stock().GetMax(), stockBefore.GetMax());

    // Scaling again with the same answers gives the same part.
    answerer.Press(wxID_OK, Factor("2"));
    // This time the warning is accepted at once. The part is back at 300 mm and the machine is the
    // same, so the question has to come again.
    answerer.Answer(wxID_YES);
    ASSERT_TRUE(Controller().RunCommand("ScaleGeometry"));
    ExpectSameVertices(PartVertices(), scaled);
}

TEST_F(ScaleCommandTest, OneToOneStillRecordsAndCancelDoesNothing)
{
    UseMachine(2000);
    Load(BoxModel(30, 20, 10));
    Doc()->GetJob()->SetProgramZeroModes(1, 1, 0);
    // Changing the program zero may count as an invalidation, so the counter is cleared again
    // before the cancelled run is measured.
    job->invalidated = 0;
    const std::vector<Pointf> before = PartVertices();
    {
        DialogAnswerer answerer;
        answerer.Press(wxID_CANCEL, Factor("3"));
        EXPECT_FALSE(Controller().RunCommand("ScaleGeometry"));
        EXPECT_TRUE(shell.errors.empty());
        EXPECT_FALSE(Doc()->CanUndo());
        EXPECT_EQ(job->invalidated, 0);
    }
    DialogAnswerer answerer;
    // OK with the dialog untouched leaves the vertices exactly as they were, yet it records an
    // undo entry and resets program zero. A rotation by zero angles, by contrast, records nothing.
    answerer.Press(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("ScaleGeometry"));
    EXPECT_EQ(answerer.seen().size(), 1u) << "no machine warning";
    ExpectSameVertices(PartVertices(), before);
    ASSERT_EQ(Doc()->GetUndoList().size(), 1u);
    EXPECT_EQ(Doc()->GetUndoList().back()->GetName(), L"Scale Geometry");
    int mx = -1, my = -1, mz = -1;
    Doc()->GetJob()->GetProgramZeroModes(mx, my, mz);
    EXPECT_EQ(mx, 0);
    EXPECT_EQ(my, 0);
    EXPECT_EQ(mz, 1);
}

// ---- size ------------------------------------------------------------------

TEST_F(GeometryEditTest, SizeAlongTheChosenAxisScalesUniformly)
{
    // The axis question is answered with Yes for X, No for Y and Cancel for Z, so Cancel is a
    // choice there and does not end the command. `shown` is the current length as the second
    // dialog offers it, in the display unit.
    struct Case
    {
        const char* name;
        bool displayMM;
        int axisAnswer;
        const char* shown;
        const char* typed;
        double factor;
    };
    // The factor is the typed length over the current one: 40 / 80, 40 / 20 and 5 / 10. In inches,
    // 80 mm is shown as 3.1496, and 1.575 in is 40.005 mm, which gives 0.5000625.
    const Case cases[] = {
        {"X halved, in millimetres", true, wxID_YES, "80.000", "40", 0.5},
        {"Y doubled", true, wxID_NO, "20.000", "40", 2},
        {"the close box asks for Z", true, wxID_CANCEL, "10.000", "5", 0.5},
        {"inches", false, wxID_YES, "3.1496", "1.575", 1.575 * 25.4 / 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets the unit itself, so none depends on what the case before it left in the
        // preferences.
        SetDisplayMM(*CTolvane::GetPreferences(), c.displayMM);
        Load(BoxModel(80, 20, 10));
        const std::vector<Pointf> before = PartVertices();
        DialogAnswerer answerer;
        answerer.Answer(c.axisAnswer);
        answerer.Type(c.typed, wxID_OK);
        ASSERT_TRUE(Controller().RunCommand("SetGeometrySize"));
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[0].title, L"Set Geometry Size");
        EXPECT_EQ(answerer.seen()[0].message, L"Select axis to set");
        // The recorded text is what the field held when the window opened, not what was typed into
        // it.
        EXPECT_EQ(answerer.seen()[1].text, wxString(c.shown).ToStdWstring());
        const std::wstring axis = c.axisAnswer == wxID_YES  ? L"(X)"
                                  : c.axisAnswer == wxID_NO ? L"(Y)"
                                                            : L"(Z)";
        EXPECT_EQ(answerer.seen()[1].message, L"Set new size " + axis + (c.displayMM ? L" (mm)" : L" (in)"));
        // All three sizes must change by the one factor, whichever axis was asked for; halving X
        // gives 40 x 10 x 5.
        ExpectSize(PartSize(), Point(80, 20, 10) * c.factor, 1e-3 * c.factor);
        ASSERT_EQ(Doc()->GetUndoList().size(), 1u);
        EXPECT_EQ(Doc()->GetUndoList().back()->GetName(), L"Scale Geometry");
        ASSERT_TRUE(Doc()->Undo());
        // Scaling by a power of two changes only a float's exponent, so there and back is exact.
        // The factor 0.5000625 rounds, so that case gets a small distance instead.
        if (c.factor == 0.5 || c.factor == 2) {
            ExpectSameVertices(PartVertices(), before);
        } else {
            const std::vector<Pointf> back = PartVertices();
            for (std::size_t i = 0; i < back.size(); ++i) EXPECT_LT((back[i] - before[i]).Length(), 1e-4);
        }
        Doc()->ClearUndo();
    }
}

TEST_F(GeometryEditTest, ASizeOutsideItsRangeIsRefusedByNameAndChangesNothing)
{
    // Not clamped in silence: the refused text is offered again, and Cancel
    // there leaves the part as it was.
    struct Case
    {
        const char* name;
        bool displayMM;
        const char* typed;
        const wchar_t* message;
    };
    // Each unit has limits of its own, shown with its own number of decimals: 0.001 lies below
    // 0.010 mm, and 2000 lies above 1000 in. Text that is no number gets a different message
    // without a range.
    const Case cases[] = {
        {"below the smallest length in millimetres", true, "0.001",
         L"Set new size (X) must be between '0.010' and '10000.000'"},
        {"beyond the largest length in inches", false, "2000",
         L"Set new size (X) must be between '0.0010' and '1000.0000'"},
        {"letters", true, "big", L"Set new size (X) must be a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplayMM(*CTolvane::GetPreferences(), c.displayMM);
        // These errors go to a recorder other than shell.errors. It is held by reference and
        // cleared for each case, so that exactly one report can be expected.
        tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
        reports.errors.clear();
        Load(BoxModel(80, 20, 10));
        const std::vector<Pointf> before = PartVertices();
        DialogAnswerer answerer;
        // Three windows are planned: X as the axis, the length that is refused, and Cancel when
        // the length is asked for again.
        answerer.Answer(wxID_YES);
        answerer.Type(c.typed, wxID_OK);
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand("SetGeometrySize"));
        EXPECT_TRUE(answerer.done());
        ASSERT_EQ(reports.errors.size(), 1u);
        EXPECT_EQ(reports.errors[0], c.message);
        ASSERT_EQ(answerer.seen().size(), 3u);
        // The window that returns holds the refused text and not the part's measured 80 mm.
        EXPECT_EQ(answerer.seen()[2].text, wxString(c.typed).ToStdWstring());
        ExpectSameVertices(PartVertices(), before);
        EXPECT_TRUE(Doc()->GetUndoList().empty());
    }
}

TEST_F(GeometryEditTest, SizeLeavesOutSupportsAndRefusesAFlatAxis)
{
    // The lengths typed and expected below are in millimetres, so the unit is fixed first.
    SetDisplayMM(*CTolvane::GetPreferences(), true);
    // A flat square in z = 0: it has no height to size.
    std::vector<CFace2> square = {CFace2(Point(0, 0, 0), Point(40, 0, 0), Point(40, 40, 0), Point(0, 0, 1)),
                                  CFace2(Point(0, 0, 0), Point(40, 40, 0), Point(0, 40, 0), Point(0, 0, 1))};
    auto flat = std::make_shared<CPolygonModel2>();
    flat->AddObject(MakeMeshObject(0, square));
    // Load's margin gives the stock a height of 10 mm although the part has none, so the refusal
    // below has to come from the part's own extent.
    Load(flat);
    const std::vector<Pointf> before = PartVertices();
    {
        DialogAnswerer answerer;
        // Cancel picks Z here. The factor would be the typed length divided by an extent of zero,
        // so the command must stop before asking for a length.
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand("SetGeometrySize"));
        EXPECT_EQ(answerer.seen().size(), 1u) << "no length is asked for";
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0],
                  "The geometry has no extent along the chosen axis, so it cannot be sized.");
        ExpectSameVertices(PartVertices(), before);
        EXPECT_FALSE(Doc()->CanUndo());
        EXPECT_EQ(job->invalidated, 0);
    }
    // Along X it can be sized; cancelling the length changes nothing.
    DialogAnswerer answerer;
    answerer.Answer(wxID_YES);
    // 80 over the 40 mm extent would double the part; it is typed so that the cancelled dialog
    // holds a valid change that must not be applied.
    answerer.Type("80", wxID_CANCEL);
    EXPECT_FALSE(Controller().RunCommand("SetGeometrySize"));
    // The one error is still the refusal along Z; cancelling reports nothing.
    EXPECT_EQ(shell.errors.size(), 1u);
    ExpectSameVertices(PartVertices(), before);
    EXPECT_FALSE(Doc()->CanUndo());

    // A support strut taller than the part does not count in its length.
    auto model = BoxModel(80, 20, 10);
    auto strut = MakeMeshObject(0, command_fixtures::BoxFaces(5, 5, 100));
    // The mark is what keeps the strut out of the measured length; without it the height of the
    // model would be 100.
    strut->SetSupport(true);
    model->AddObject(strut);
    Load(model);
    answerer.Answer(wxID_CANCEL);
    answerer.Type("5", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("SetGeometrySize"));
    // With 10 as the current height, typing 5 gives a factor of 0.5 and a part of 40 x 10 x 5.
    // Measured with the strut, the factor would be 5 / 100 and the part only 4 x 1 x 0.5.
    EXPECT_EQ(answerer.seen().back().text, L"10.000");
    ExpectSize(PartSize(), Point(40, 10, 5));
}

} // namespace

// The arrange command run through the controller, its modeless dialog and
// nested loop driven from inside the loop: picking by pixel through the
// view's camera, the keys, Flip and Align, the ways out, and the undo step an
// accepted arrangement leaves.
#include "commands/CCMDArrange.h"
#include "dialogs/dlgArrange.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "relief/ReliefModel.h"
#include "view/GLEngine.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using command_fixtures::BoxObjectAt;

// The camera's size in pixels; the height is also what turns a projected point into a mouse
// position.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Lists three corners for each triangle in stored order, so a corner shared by triangles appears
// more than once. The tests compare these lists with plain equality: an undo has to bring back the
// same floats in the same order, not merely a similar shape.
std::vector<Pointf> Vertices(const tlPolygonObject& object)
{
    std::vector<Pointf> out;
    for (const CFace2& face : object.GetTriangles())
        for (int k = 0; k < 3; ++k) out.push_back(face[k]);
    return out;
}

// Counts geometry notifications, so that a test can tell a cancelled arrangement (none) from an
// accepted one (one) and from its undo (one more).
class GeometryChanges : public CEventWatcher
{
public:
    void OnGeometryChanged() override { ++count; }
    int count = 0;
};

// Builds a key press by filling the event's public members. The character stays 0 for keys that
// type nothing, such as the arrows, and `repeat` marks the presses the system sends while a key is
// held down.
wxKeyEvent Key(int code, int character = 0, bool shift = false, bool repeat = false)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_uniChar = static_cast<wxChar>(character);
    event.SetShiftDown(shift);
    event.m_isRepeat = repeat;
    return event;
}

// A plate A (20 x 20 x 10) at the origin with a small block C (4 x 4 x 4)
// standing on it, a block B (10 x 10 x 10) beside it and the stock fitted
// around them, under a camera of 800 x 600 pixels fitted to the stock.
class ArrangeCommandTest : public tl::test::ControllerTest
{
protected:
    // The order matters: the base class empties the preferences, so the display unit is set after
    // it. The stock is fitted to the geometry, so the model goes in first, and the camera is
    // fitted to that stock last.
    void SetUp() override
    {
        ControllerTest::SetUp();
        SetArrangeAlignSettings({});
        SetDisplayMM(*CTolvane::GetPreferences(), true);
        auto model = std::make_shared<CPolygonModel2>();
        model->AddObject(BoxObjectAt(Point(0, 0, 0), 20, 20, 10));
        model->AddObject(BoxObjectAt(Point(40, 0, 0), 10, 10, 10));
        // C fills 8 to 12 in X and Y and 10 to 14 in Z, so its centre is (10, 10, 12) and it rests
        // on the plate's top at 10.
        model->AddObject(BoxObjectAt(Point(8, 8, 10), 4, 4, 4));
        doc = Controller().GetDoc();
        doc->SetGeometry(model);
        document_actions::FitStockToGeometry(doc->shared_from_this());
        // A plain pointer, good while the document keeps this model. A test that sets another
        // geometry must not use it, `Object` or `Arrange` afterwards.
        this->model = model.get();
        const tl::Bounds stock = doc->GetJob()->GetStock()->GetBounds();
        tlGL::Camera& camera = engine.GetCamera();
        camera.SetPivotBox(stock);
        camera.Resize(kWidth, kHeight);
        camera.FitBox(stock.GetMin(), stock.GetMax());
        camera.Setup();
    }

    CCMDArrange& Command() { return *CCMDArrange::Instance(); }
    std::shared_ptr<tlPolygonObject> Object(int i) { return model->GetObject(i); }

    // The mouse record of a press (or a plain move) at the pixel where the
    // camera shows world point `p`.
    UIMouseInfo At(const Point& p, bool leftDown = false, bool rightDown = false)
    {
        tlGL::Camera& camera = engine.GetCamera();
        // Setup comes first so that the projection follows the camera as it stands now, not as it
        // stood when the fixture fitted it.
        camera.Setup();
        const Pointf window = camera.Project(Pointf(p));
        UIMouseInfo info;
        info.x = window.x;
        // Projected y counts up from the bottom edge and mouse y down from the top: a point
        // projected to y 450 is at mouse y 600 - 450 = 150.
        info.y = kHeight - window.y;
        // A press sets both the event flag and the held state, as a real press does; a plain move
        // leaves all four off.
        info.leftDown = leftDown;
        info.leftIsDown = leftDown;
        info.rightDown = rightDown;
        info.rightIsDown = rightDown;
        return info;
    }
    UIMouseInfo Click(const Point& p) { return At(p, true); }

    // Runs "arrange" with `inside` called from its loop; `inside` must end
    // the arrangement. Fails the test when the loop was never reached.
    void Arrange(const std::function<void()>& inside)
    {
        // Set as the first act inside the loop, so a missing dialog is reported as such and not as
        // a loop that was never reached.
        bool reached = false;
        // Queued before the command starts, because `RunCommand` does not return until the
        // arrangement ends; the nested loop is what runs this call. It refers to locals of this
        // function, which are still alive then.
        wxTheApp->CallAfter([&] {
            reached = true;
            ASSERT_NE(Command().GetDialog(), nullptr);
            // The view set itself up again after the command reset it.
            engine.GetCamera().Setup();
            inside();
            // A failed ASSERT in `inside` leaves only `inside`. Without this the dialog would stay
            // open and the nested loop would never end, so the test would hang instead of failing.
            if (Command().GetDialog()) Command().Finish(false);
        });
        // True is expected for a cancelled arrangement as well: cancelling is a normal end of the
        // command, not a failure.
        EXPECT_TRUE(Controller().RunCommand("arrange"));
        EXPECT_TRUE(reached);
        EXPECT_EQ(Command().GetDialog(), nullptr);
        EXPECT_EQ(engine.GetUICallback(), nullptr) << "the callback is removed";
        EXPECT_FALSE(Command().IsShowingOverlay());
        // Marks of selection and hovering belong to the running command, so they have to be gone
        // whichever way it ended.
        for (int i = 0; i < model->GetObjectCount(); ++i) {
            EXPECT_FALSE(Object(i)->IsSelected());
            EXPECT_FALSE(Object(i)->IsHovered());
        }
    }

    // Top centres of the three objects.
    const Point topA{5, 5, 10};
    // The middle of B's top is 40 + 10 / 2 = 45 in X. `topA` keeps to (5, 5) because the middle of
    // the plate, (10, 10), is covered by C.
    const Point topB{45, 5, 10};
    const Point topC{10, 10, 14};

    CGLEngine engine;
    CTolvaneDoc* doc = nullptr;
    CPolygonModel2* model = nullptr;
};

// The refusal has to come before the dialog, callback and overlay are set up. Nothing here would
// end the nested loop, so a command that did start would not return.
TEST_F(ArrangeCommandTest, NeedsAPolygonModel)
{
    doc->SetGeometry(std::make_shared<tlReliefModel>());
    ExpectRefused("arrange", "The Arrange command is only valid for Polygon Models");
    EXPECT_EQ(Command().GetDialog(), nullptr);
    EXPECT_EQ(engine.GetUICallback(), nullptr);
    EXPECT_FALSE(Command().IsShowingOverlay());
}

TEST_F(ArrangeCommandTest, OpensBesideTheViewAndPicksByPixel)
{
    Arrange([&] {
        dlgArrange* dialog = Command().GetDialog();
        EXPECT_EQ(dialog->GetId(), 10000);
        EXPECT_EQ(dialog->GetTitle(), "Arrange Objects");
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_EQ(engine.GetUICallback(), static_cast<UICallback*>(&Command()));
        EXPECT_EQ(engine.GetCamera().GetRotX(), 0.0) << "seen from above";
        // The red square at the origin.
        const tl::Bounds square = Command().GetOverlayBounds();
        // With nothing selected the overlay is the origin square, 100 by 100 and flat at Z 0; from
        // the first selection on, the same bounds describe the marker.
        EXPECT_EQ(square.GetMin(), Point(0, 0, 0));
        EXPECT_EQ(square.GetMax(), Point(100, 100, 0));
        wxWindow* flip = tl::test::DialogAnswerer::Find(*dialog, "flip");
        ASSERT_NE(flip, nullptr);
        EXPECT_FALSE(flip->IsEnabled()) << "nothing selected yet";

        // Hovering marks the object under the cursor only.
        EXPECT_TRUE(Command().OnMouse(At(topB)));
        EXPECT_TRUE(Object(1)->IsHovered());
        EXPECT_FALSE(Object(0)->IsHovered());
        EXPECT_FALSE(Object(1)->IsSelected()) << "a move selects nothing";

        // The block on the plate is under the cursor rather than the plate.
        EXPECT_TRUE(Command().OnMouse(Click(topC)));
        EXPECT_TRUE(Object(2)->IsSelected());
        EXPECT_FALSE(Object(0)->IsSelected());
        EXPECT_TRUE(Object(2)->IsHovered());
        EXPECT_FALSE(Object(1)->IsHovered());
        EXPECT_TRUE(flip->IsEnabled());
        // The blue marker sits at the selection's centre.
        command_fixtures::ExpectPointNear(Command().GetOverlayBounds().GetCenter(), Point(10, 10, 12), 1e-5,
                                          "marker");
        EXPECT_NEAR(Command().GetOverlayBounds().GetSize().x, 3.0, 1e-5);
        EXPECT_FALSE(tl::test::SaveDialogScreenshot(*dialog, "arrange_dialog").empty());

        // A click adds to the selection. A and C together span 0 to 20 in X and Y and 0 to 14 in
        // Z, so the marker goes to Z 7, the middle of the joint box; averaging the centres 5 and
        // 12 would give 8.5.
        EXPECT_TRUE(Command().OnMouse(Click(topA)));
        EXPECT_TRUE(Object(0)->IsSelected());
        command_fixtures::ExpectPointNear(Command().GetOverlayBounds().GetCenter(), Point(10, 10, 7), 1e-5,
                                          "marker over both");

        // A miss changes no selection and leaves the press to the camera.
        EXPECT_FALSE(Command().OnMouse(Click(Point(30, 18, 0))));
        EXPECT_TRUE(Object(0)->IsSelected());
        EXPECT_TRUE(Object(2)->IsSelected());
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(Object(i)->IsHovered());

        // A second click deselects; with the last one gone no marker shows.
        EXPECT_TRUE(Command().OnMouse(Click(topA)));
        EXPECT_FALSE(Object(0)->IsSelected());
        // C is still selected, so the marker stays until the next click takes that one off too.
        EXPECT_TRUE(Command().IsShowingOverlay());
        EXPECT_TRUE(Command().OnMouse(Click(topC)));
        EXPECT_FALSE(Object(2)->IsSelected());
        EXPECT_FALSE(Command().IsShowingOverlay());
        EXPECT_FALSE(flip->IsEnabled());

        // The right button cancels and leaves the press to the camera's pan.
        EXPECT_FALSE(Command().OnMouse(At(Point(30, 18, 0), false, true)));
        // The dialog is gone as soon as the handler returns, so the fallback in `Arrange` has
        // nothing left to finish.
        EXPECT_EQ(Command().GetDialog(), nullptr);
    });
}

TEST_F(ArrangeCommandTest, KeysMoveAndTurnTheSelection)
{
    struct Case
    {
        const char* name;
        bool mm;
        double step;
    };
    // One key press moves by 5 mm, or by a quarter inch when inches are displayed: 25.4 / 4 =
    // 6.35. The model's coordinates stay in millimetres either way.
    for (const Case& c : {Case{"millimetres", true, 5.0}, Case{"inches", false, 6.35}}) {
        SCOPED_TRACE(c.name);
        SetDisplayMM(*CTolvane::GetPreferences(), c.mm);
        Arrange([&] {
            ASSERT_TRUE(Command().OnMouse(Click(topB)));
            wxKeyEvent right = Key(WXK_RIGHT);
            EXPECT_TRUE(Command().OnKey(right, true));
            // Had the repeat or the release moved the block too, its X would be two or three steps
            // instead of the one expected below.
            wxKeyEvent held = Key(WXK_RIGHT, 0, false, true);
            EXPECT_FALSE(Command().OnKey(held, true)) << "a held key acts once";
            EXPECT_FALSE(Command().OnKey(right, false)) << "releases are not the command's";
            wxKeyEvent up = Key(WXK_UP);
            EXPECT_TRUE(Command().OnKey(up, true));
            command_fixtures::ExpectPointNear(Object(1)->GetTransform().translation, Point(c.step, c.step, 0),
                                              1e-12, "moved");
            EXPECT_EQ(Object(0)->GetTransform().translation, Point()) << "unselected objects stay";

            // Each press turns by 45 degrees and Shift reverses it: X then Shift+X gives 45 - 45 =
            // 0, and Shift+Z alone gives -45.
            wxKeyEvent x = Key('X', 'X');
            EXPECT_TRUE(Command().OnKey(x, true));
            EXPECT_EQ(Object(1)->GetTransform().rotX, 45.0);
            wxKeyEvent shiftX = Key('X', 'X', true);
            EXPECT_TRUE(Command().OnKey(shiftX, true));
            wxKeyEvent shiftZ = Key('Z', 'Z', true);
            EXPECT_TRUE(Command().OnKey(shiftZ, true));
            EXPECT_EQ(Object(1)->GetTransform().rotX, 0.0);
            EXPECT_EQ(Object(1)->GetTransform().rotZ, -45.0);

            // Keys the command does not use must come back as unhandled. Q and Delete have codes
            // below 128 and carry them as the character too; F2 is above that and carries 0.
            for (int other : {int('Q'), int(WXK_F2), int(WXK_DELETE)}) {
                wxKeyEvent key = Key(other, other < 128 ? other : 0);
                EXPECT_FALSE(Command().OnKey(key, true)) << other << " goes on to the view";
            }
            // Picking still uses the box from before the move.
            EXPECT_TRUE(Command().OnMouse(Click(topB)));
            // B is no longer selected when Escape comes, yet its placement must be dropped as
            // well: cancelling covers each object moved, not just the present selection.
            EXPECT_FALSE(Object(1)->IsSelected());
            wxKeyEvent escape = Key(WXK_ESCAPE);
            EXPECT_TRUE(Command().OnKey(escape, true));
        });
        EXPECT_EQ(Object(1)->GetTransform().translation, Point()) << "Escape drops the placements";
        // The stored box never changed, since keys alter only the pending transform until the
        // arrangement is accepted.
        EXPECT_EQ(Object(1)->GetBounds().GetMin(), Point(40, 0, 0));
    }
}

TEST_F(ArrangeCommandTest, FlipAndAlignActOnTheSelectionOnly)
{
    Arrange([&] {
        // Calls made with an empty selection must do nothing, rather than fall back to all
        // objects.
        Command().Flip();
        Command().AlignZ(true, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Object(i)->GetTransform().rotX, 0.0) << "nothing selected";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Object(i)->GetTransform().translation, Point());

        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        ASSERT_TRUE(Command().OnMouse(Click(topC)));
        // Through the dialog's button, as the user flips.
        tl::test::Click(tl::test::DialogAnswerer::Find(*Command().GetDialog(), "flip"));
        EXPECT_EQ(Object(1)->GetTransform().rotX, 180.0);
        EXPECT_EQ(Object(2)->GetTransform().rotX, 180.0);
        EXPECT_EQ(Object(0)->GetTransform().rotX, 0.0);

        const tl::Bounds stock = doc->GetJob()->GetStock()->GetBounds();
        // True puts the underside of each selected object on the stock's bottom. B and C end at
        // the same height although C started 10 higher; moved as one group, C would still be above
        // B.
        Command().AlignZ(true, 0);
        EXPECT_NEAR(Object(1)->GetTransformedBounds().GetMin().z, stock.GetMin().z, 1e-4);
        EXPECT_NEAR(Object(2)->GetTransformedBounds().GetMin().z, stock.GetMin().z, 1e-4);
        // False aligns the tops instead, and the second argument is the distance kept below the
        // stock's top, here 2.
        Command().AlignZ(false, 2);
        EXPECT_NEAR(Object(1)->GetTransformedBounds().GetMax().z, stock.GetMax().z - 2, 1e-4);
        EXPECT_NEAR(Object(2)->GetTransformedBounds().GetMax().z, stock.GetMax().z - 2, 1e-4);
        // Each on its own, in place in X and Y.
        EXPECT_NEAR(Object(2)->GetTransformedBounds().GetMin().x, 8, 1e-4);
        EXPECT_NEAR(Object(1)->GetTransformedBounds().GetMin().x, 40, 1e-4);
        EXPECT_EQ(Object(0)->GetTransform().translation, Point());
        Command().Finish(false);
    });
}

// Runs the same one-step move of B through each way of ending the command. Enter, the Done button
// and the close box keep the move; Escape, Backspace and a right press drop it.
TEST_F(ArrangeCommandTest, EachWayOutBakesOrDrops)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
        bool kept;
    };
    // Makes an action that presses the given key. The code is captured by value because the action
    // runs later, inside the nested loop, when the call that made it has returned.
    auto key = [](int code) {
        return [code] {
            wxKeyEvent event = Key(code);
            EXPECT_TRUE(CCMDArrange::Instance()->OnKey(event, true));
        };
    };
    const std::vector<Case> cases = {
        {"Enter", key(WXK_RETURN), true},
        {"Done",
         [] {
             tl::test::Click(tl::test::DialogAnswerer::Find(*CCMDArrange::Instance()->GetDialog(), "done"));
         },
         true},
        {"close box", [] { CCMDArrange::Instance()->GetDialog()->Close(); }, true},
        {"Escape", key(WXK_ESCAPE), false},
        {"Backspace", key(WXK_BACK), false},
        {"right press", [this] { Command().OnMouse(At(Point(30, 18, 0), false, true)); }, false},
    };
    // The cases share one document, so each must leave B at X 40, where the next one clicks it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Pointf> before = Vertices(*Object(1));
        const std::size_t undoBefore = doc->GetUndoList().size();
        Arrange([&] {
            ASSERT_TRUE(Command().OnMouse(Click(topB)));
            wxKeyEvent right = Key(WXK_RIGHT);
            ASSERT_TRUE(Command().OnKey(right, true));
            c.end();
        });
        // Holds for kept moves too: accepting writes the move into the vertices and resets the
        // transform, otherwise the block would be shown shifted twice.
        EXPECT_EQ(Object(1)->GetTransform().translation, Point()) << "no placement is left pending";
        if (c.kept) {
            const tl::Bounds box = Object(1)->GetBounds();
            // 40 plus one step of 5 mm, the display unit `SetUp` chose.
            EXPECT_NEAR(box.GetMin().x, 45, 1e-4);
            EXPECT_EQ(doc->GetUndoList().size(), undoBefore + 1);
            // Put back for the next case.
            ASSERT_TRUE(doc->Undo());
        } else {
            EXPECT_EQ(doc->GetUndoList().size(), undoBefore) << "a cancelled arrangement records nothing";
        }
        // Checks both branches: the undo of a kept move and the untouched object of a dropped one
        // have to give exactly the vertices from before.
        EXPECT_EQ(Vertices(*Object(1)), before);
    }
}

TEST_F(ArrangeCommandTest, AcceptingIsOneUndoStepThatMakesTheToolpathsStale)
{
    auto op = inspect_fixtures::Op(L"Rough", 1000, 300, {});
    ASSERT_TRUE(doc->GetJob()->AddMachineOp(op));
    // Starts from a clean operation, so that a dirty flag seen later can only come from the
    // arrangement or its undo.
    op->ClearDirty();
    GeometryChanges changes;
    const std::vector<Pointf> placedBefore = Vertices(*Object(1));
    const std::vector<Pointf> plateBefore = Vertices(*Object(0));
    const std::size_t undoBefore = doc->GetUndoList().size();

    // Cancelling leaves the toolpaths as they were.
    Arrange([&] {
        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        wxKeyEvent right = Key(WXK_RIGHT);
        ASSERT_TRUE(Command().OnKey(right, true));
        wxKeyEvent escape = Key(WXK_ESCAPE);
        Command().OnKey(escape, true);
    });
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(changes.count, 0);

    // Accepting without moving anything changes nothing either.
    Arrange([&] {
        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        // Called without an argument, `Finish` accepts. An object that was selected but not moved
        // must leave no undo step, and the count of 1 checked after the next arrangement shows
        // that no notification was sent here either.
        Command().Finish();
    });
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(doc->GetUndoList().size(), undoBefore);

    // Taken while the operation is clean and nothing has been moved; the undo further down is
    // compared with this text.
    const std::string savedBefore = command_fixtures::SavedJobText(*doc);
    Arrange([&] {
        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        wxKeyEvent right = Key(WXK_RIGHT);
        ASSERT_TRUE(Command().OnKey(right, true));
        Command().Flip();
        Command().Finish();
    });
    EXPECT_TRUE(op->IsDirty()) << "the toolpaths were made for the old position";
    // A move and a flip accepted together make one notification and one undo step, not one for
    // each action.
    EXPECT_EQ(changes.count, 1);
    ASSERT_EQ(doc->GetUndoList().size(), undoBefore + 1);
    EXPECT_NE(Vertices(*Object(1)), placedBefore);
    EXPECT_EQ(Vertices(*Object(0)), plateBefore);
    const tl::Bounds moved = Object(1)->GetBounds();
    EXPECT_NEAR(moved.GetMin().x, 45, 1e-4);
    // B reaches from 0 to 10, so turning it by 180 degrees about its centre at 5 gives 0 to 10
    // again; about Z 0 it would end up at -10 to 0.
    EXPECT_NEAR(moved.GetMin().z, 0, 1e-4) << "flipped about its own centre";
    Point min, max;
    doc->GetGeometry()->GetMinMax(min, max);
    // B's far side is now 40 + 10 + 5 = 55; after the undo it is back at 50.
    EXPECT_NEAR(max.x, 55, 1e-4) << "the model's extents follow";

    // Cleared again to show that the undo itself marks the toolpaths stale, since it moves the
    // part as well.
    op->ClearDirty();
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(command_fixtures::SavedJobText(*doc), savedBefore) << "the job as the job file stored it";
    EXPECT_EQ(Vertices(*Object(1)), placedBefore);
    EXPECT_EQ(Vertices(*Object(0)), plateBefore);
    EXPECT_TRUE(op->IsDirty());
    EXPECT_EQ(changes.count, 2);
    doc->GetGeometry()->GetMinMax(min, max);
    EXPECT_NEAR(max.x, 50, 1e-4);

    // The restored object can be arranged again.
    Arrange([&] {
        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        wxKeyEvent right = Key(WXK_RIGHT);
        ASSERT_TRUE(Command().OnKey(right, true));
        Command().Finish();
    });
    EXPECT_NEAR(Object(1)->GetBounds().GetMin().x, 45, 1e-4);
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(Vertices(*Object(1)), placedBefore);
}

TEST_F(ArrangeCommandTest, AnArrangementUndoneAfterATurnOfThePartUndoneGivesBackTheJob)
{
    const std::string savedBefore = command_fixtures::SavedJobText(*doc);
    // Kept to compare identity later: after the undos the model has to hold this very object, not
    // an equal copy.
    const std::shared_ptr<tlPolygonObject> moved = Object(1);
    Arrange([&] {
        ASSERT_TRUE(Command().OnMouse(Click(topB)));
        wxKeyEvent right = Key(WXK_RIGHT);
        ASSERT_TRUE(Command().OnKey(right, true));
        Command().Finish();
    });
    const std::string arranged = command_fixtures::SavedJobText(*doc);
    const std::shared_ptr<CTolvaneDoc> shared = doc->shared_from_this();
    // A turn by 30 degrees and shifts such as 0.1 do not come out exact in binary. Undoing them by
    // the opposite movement could leave rounding in the vertices, which the comparison of the
    // saved texts would show.
    doc->AddUndo(document_actions::RotateGeometryZ(shared, Point(25, 10, 5), 30));
    doc->AddUndo(document_actions::TranslateGeometry(shared, Point(0.1, 0.2, 0.3)));

    // Undo runs backwards: first the shift, then the turn. The arrangement's own step stays for
    // the third undo below, which must still fit the object it was recorded for.
    ASSERT_TRUE(doc->Undo());
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(command_fixtures::SavedJobText(*doc), arranged) << "turned back to the last bit";
    EXPECT_EQ(Object(1), moved) << "the object the arrangement placed";
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(command_fixtures::SavedJobText(*doc), savedBefore);
}

} // namespace

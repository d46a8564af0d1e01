// The job set-up commands run by name with their dialogs answered as a user
// would: the geometry properties, the job type choice, the quick-flip set-up
// and the maximum depth, their refusals and their cancel paths.
#include "app/MenuTable.h"
#include "controller/CAMCommand.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/dlgFlipOp2.h"
#include "dialogs/dlgFlipStock.h"
#include "platform/ImageHandlers.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "camlib/ops/tlOpFace.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/ops/tlOpStockEdgePrep.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

#include <string>
#include <vector>

namespace {

using command_fixtures::BoxModel;
using tl::test::DialogAnswerer;

// Absolute tolerance for corners, axis directions and lengths that the commands compute from
// several inputs. Depths that are set directly or follow from the stock's height are checked to
// 1e-9 in their own tests.
constexpr double kTol = 1e-4;

void ExpectPoint(const Point& actual, const Point& expected, const char* what)
{
    command_fixtures::ExpectPointNear(actual, expected, kTol, what);
}

// The assertion on the stock leaves this helper only, so a missing stock is reported under `what`
// and the calling test carries on with its next check.
void ExpectBox(const std::shared_ptr<const CStock>& stock, Point min, Point max, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(stock);
    ExpectPoint(stock->GetBounds().GetMin(), min, "min");
    ExpectPoint(stock->GetBounds().GetMax(), max, "max");
}

// A job whose setups have no stock, as a job without any setup answers.
class JobWithoutStock : public CJob
{
public:
    // An empty pointer, whatever stock the setups were given. It takes "setmaxdepth" past its
    // check for a part and on to its refusal over the stock.
    std::shared_ptr<const CStock> GetStock() const override { return {}; }
};

// A quick-flip job that has lost its second setup.
class OneSetupJob : public CJob
{
public:
    // The job really is made a quick-flip job, so "QuickFlip" treats it as an existing one and
    // skips its question about deleting toolpaths. That leaves the number of setups as the reason
    // to refuse.
    OneSetupJob() { MakeQuickFlipSetups(); }
    // Just the list is cut short. The base class still holds both setups, and the one returned
    // here comes from it.
    std::vector<std::shared_ptr<cam_setup>> GetSetups() const override { return {GetSetup(0)}; }
};

// The stock dialog answered with a block of the given size.
DialogAnswerer::Fill StockSize(const char* x, const char* y, const char* z)
{
    // The copy capture takes the pointers, not the characters. The texts must outlive the answered
    // dialog, which the string literals passed by the callers do.
    return [=](wxDialog& dialog) {
        // The cast is to a reference, so if another dialog turns up at this point in the sequence
        // it throws std::bad_cast instead of typing into the wrong window.
        auto& stock = dynamic_cast<dlgFlipStock&>(dialog);
        tl::test::Type(stock, dlgFlipStock::ID_STOCK_WIDTH, x);
        tl::test::Type(stock, dlgFlipStock::ID_STOCK_HEIGHT, y);
        tl::test::Type(stock, dlgFlipStock::ID_STOCK_THICKNESS, z);
        // The dialog's own check has to accept the typed sizes. A rejected text fails here, close
        // to its cause, and not later as a stock of the wrong size.
        EXPECT_TRUE(stock.ValidateValues(true));
    };
}

// The set-up dialog as the user leaves it: tools chosen where there are
// none, facing ticked or not, the rest as shown; `seen` gets the four
// lengths as shown.
DialogAnswerer::Fill SetUpPasses(bool face, std::vector<wxString>* seen = nullptr)
{
    // `seen` is kept as a plain pointer, so the caller's vector must live until the dialog has
    // been answered. Values are appended, so each run of the command needs a vector of its own.
    return [face, seen](wxDialog& dialog) {
        auto& setup = dynamic_cast<dlgFlipOp2&>(dialog);
        if (seen) {
            // Read before anything is changed, in the order bottom offset, facing depth, edge
            // distance, edge depth. The expected lists in the tests, such as 2, 2, 2, 8, rely on
            // this order.
            for (int id : {dlgFlipOp2::ID_BOTTOM_OFFSET, dlgFlipOp2::ID_FACING_DEPTH,
                           dlgFlipOp2::ID_EDGE_DISTANCE, dlgFlipOp2::ID_EDGE_DEPTH})
                seen->push_back(tl::test::TextOf(setup, id));
        }
        // A tool already in the dialog is left alone. The second run of the quick-flip test
        // depends on this, as it expects to find the facing tool of the first run again.
        if (!setup.facingTool) setup.facingTool = CTool::MakeFacingDefault();
        if (!setup.edgeTool) setup.edgeTool = CTool::MakeDefault();
        dynamic_cast<wxCheckBox*>(setup.FindWindow(dlgFlipOp2::ID_FACE_ENABLE))->SetValue(face);
        EXPECT_TRUE(setup.ValidateValues(true));
    };
}

// Picks out a setup's operations of one kind, types derived from it included, in the setup's
// order. The pointers are shared with the setup, so a test can tell an operation updated in place
// from a new one with equal settings.
template <class Op>
std::vector<std::shared_ptr<Op>> OpsOf(const cam_setup& setup)
{
    std::vector<std::shared_ptr<Op>> found;
    for (const auto& op : setup.GetMachineOps())
        if (auto typed = std::dynamic_pointer_cast<Op>(op)) found.push_back(typed);
    return found;
}

// Shared ground for the command tests: a controller, a part of known size and a check for
// refusals. The lengths typed and read in the dialogs are millimetres, which SetUp fixes for each
// test.
class JobSetupCommandsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        SetDisplayMM(*CTolvane::GetPreferences(), true);
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    // Looked up on every call and not stored, because several tests replace the document's job; a
    // kept pointer would go on showing the old one.
    std::shared_ptr<CJob> Job() { return Doc()->GetJob(); }
    // A 90 x 70 x 20 part from (5, 5, 0), in a three-axis job with one
    // roughing operation.
    std::shared_ptr<tlOpRough> LoadPart()
    {
        // The part ends up from (5, 5, 0) to (95, 75, 20). The stock set below runs from (0, 0,
        // -5) to (100, 80, 25), 5 mm larger on every side, so a stock fitted to the part can be
        // told from this one.
        auto model = BoxModel(90, 70, 20);
        model->Translate(Point(5, 5, 0));
        Doc()->SetGeometry(model);
        Job()->SetStock(CRectStock::Make(Point(0, 0, -5), Point(100, 80, 25)));
        auto op = std::make_shared<tlOpRough>();
        EXPECT_TRUE(Job()->AddMachineOp(op));
        // Starts the operation clean, so that a dirty flag seen later comes from something done
        // after loading.
        op->ClearDirty();
        return op;
    }
    // Runs `name` and expects it to fail with `message`, or to end without
    // a message when `message` is empty.
    void ExpectRefused(const char* name, const std::string& message)
    {
        // The shell collects messages over the whole test, so those of earlier commands must go
        // before the count below means anything.
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand(name));
        if (message.empty()) {
            EXPECT_TRUE(shell.errors.empty());
        } else {
            // Stops here if the count is wrong, since reading the first message of an empty list
            // would be undefined.
            ASSERT_EQ(shell.errors.size(), 1u);
            EXPECT_EQ(shell.errors[0], message);
        }
    }
};

// The menu items name these commands; each finds its command, available
// for the jobs and geometries it serves. "QuickFlip" has no item of its own.
TEST_F(JobSetupCommandsTest, TheMenuReachesTheCommands)
{
    // One row per command. A null label stands for a command without a menu item, and the
    // availability is compared as an exact number, so a command offered for more or fewer jobs
    // fails as well.
    struct Case
    {
        const char* label;
        const char* command;
        int availability;
    };
    const Case cases[] = {
        {"Geometry &Properties", "GeomProps", 31},
        {"Set Job Type", "SetJobType", 15},
        {"Set Max &Depth", "setmaxdepth", 31},
        {nullptr, "QuickFlip", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CCAMCommand* command = Controller().FindCommand(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->GetAvailability(), c.availability);
        EXPECT_FALSE(command->MayNest());
        int items = 0;
        // The whole table is searched, so a second item for the same command is caught too.
        // Entries may have a null command, which must be ruled out before a std::string is built
        // from it.
        for (const MenuEntry& entry : GetMenuTable())
            if (entry.command && std::string(entry.command) == c.command) {
                ++items;
                EXPECT_STREQ(entry.label, c.label);
            }
        EXPECT_EQ(items, c.label ? 1 : 0);
    }
}

// ---- "GeomProps" -------------------------------------------------------

TEST_F(JobSetupCommandsTest, GeometryPropertiesShowThePartAndNeedOne)
{
    LoadPart();
    DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("GeomProps"));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Geometry Properties");
    // A box has six faces of two triangles each, which makes 12. The 90.00 mm is the part's size
    // along X.
    EXPECT_NE(answerer.seen()[0].message.find(L"12 Triangles"), std::wstring::npos);
    EXPECT_NE(answerer.seen()[0].message.find(L"90.00 mm"), std::wstring::npos);

    // An empty model is shown too; no model at all is refused.
    Doc()->SetGeometry(std::make_shared<CPolygonModel2>());
    answerer.Answer(wxID_CANCEL);
    EXPECT_TRUE(Controller().RunCommand("GeomProps"));
    Doc()->SetGeometry(nullptr);
    ExpectRefused("GeomProps", "No file loaded.");
    // Three runs but two dialogs: the refusal must come before any window opens.
    EXPECT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.unexpected(), 0);
}

// ---- "setmaxdepth" -----------------------------------------------------

TEST_F(JobSetupCommandsTest, MaxDepthRefusals)
{
    DialogAnswerer answerer;
    // First with the document as the fixture leaves it, then with its geometry taken away
    // altogether. Both must give the same message.
    ExpectRefused("setmaxdepth", "No file loaded.");
    Doc()->SetGeometry(nullptr);
    ExpectRefused("setmaxdepth", "No file loaded.");
    // A job without a stock has nothing to measure the depth against.
    LoadPart();
    // The part is loaded first because a missing part is refused with another message, which would
    // hide the one about the stock.
    Doc()->SetJob(std::make_shared<JobWithoutStock>());
    ExpectRefused("setmaxdepth", "The job has no stock.");
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(JobSetupCommandsTest, MaxDepthOkAndCancel)
{
    // `depth` is what each setup must hold afterwards. The rows that change nothing expect 4, the
    // depth set before the command runs. An empty `refusal` means that no error may be reported.
    struct Case
    {
        const char* name;
        bool quickFlip;
        int button;
        const char* typed;
        double depth;
        const wchar_t* refusal = L"";
    };
    const Case cases[] = {
        {"typed depth", false, wxID_OK, "10", 10},
        // Not read as its size: the user is told and the depth stays.
        {"a negative depth is refused by name and range", false, wxID_OK, "-7.5", 4,
         L"Maximum Cutting Depth must be between '0.000' and '10000.000'"},
        {"both quick-flip setups get the entered depth", true, wxID_OK, "12", 12},
        {"cancel keeps the depth", false, wxID_CANCEL, "10", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplayMM(*CTolvane::GetPreferences(), true);
        tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
        reports.errors.clear();
        const auto op = LoadPart();
        if (c.quickFlip) {
            Job()->MakeQuickFlipSetups();
            // Two different depths show which one the dialog starts from: it must offer the first
            // setup's 28, and the 12 typed over it must then reach both setups.
            Job()->GetSetup(0)->SetMaxDepth(28);
            Job()->GetSetup(1)->SetMaxDepth(26);
        } else {
            Job()->SetMaxDepth(4);
        }
        const auto ops = Job()->GetSetup(0)->GetMachineOps();
        // Cleared after the depths have been prepared, as the check at the end of the loop is
        // about what the command itself marks.
        for (const auto& any : ops) any->ClearDirty();
        DialogAnswerer answerer;
        wxString shown;
        // The text is noted before it is overwritten, so `shown` holds the dialog's own starting
        // value.
        answerer.Press(c.button, [&](wxDialog& dialog) {
            auto* entry = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "tcDepth_"));
            shown = entry->GetValue();
            entry->SetValue(c.typed);
        });
        // Success is expected in all four rows, Cancel and the refused number included. What
        // happened shows in the depth and in the reported errors, not in this result.
        EXPECT_TRUE(Controller().RunCommand("setmaxdepth"));
        EXPECT_EQ(answerer.seen().at(0).title, L"Set Max Depth");
        EXPECT_EQ(shown, c.quickFlip ? "28" : "4");
        for (unsigned i = 0; i < Job()->GetSetupCount(); ++i)
            EXPECT_NEAR(Job()->GetSetup(i)->GetMaxDepth(), c.depth, 1e-9) << "setup " << i;
        if (*c.refusal) {
            ASSERT_EQ(reports.errors.size(), 1u);
            EXPECT_EQ(reports.errors[0], c.refusal);
        } else {
            EXPECT_TRUE(reports.errors.empty());
        }
        // Every operation needs calculating again, also after Cancel.
        for (const auto& any : ops) EXPECT_TRUE(any->IsDirty());
        // The rows share one document, so the second setup of the quick-flip row has to go before
        // the next row loads its part.
        Job()->MakeThreeAxisSetups();
    }
}

// The command keeps the program's depth on the stock's height: a stock
// change sets it, the command overrides it, the next stock change sets it
// again.
TEST_F(JobSetupCommandsTest, TheDepthFollowsTheStockUntilTheUserSetsIt)
{
    Controller();
    CTolvane* program = GetController();
    CTolvaneDoc* doc = program->GetDoc();
    // Kept so that the last line of the test can give the document its earlier geometry back.
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    doc->SetGeometry(BoxModel(50, 40, 20));
    doc->GetJob()->SetStock(CRectStock::Make(Point(0, 0, -5), Point(50, 40, 20)));
    // The stock reaches from -5 to 20, so its height is 25. The later stock reaches down to -10
    // and gives 30, replacing the 10 typed in between.
    EXPECT_NEAR(doc->GetJob()->GetMaxDepth(), 25, 1e-9);

    DialogAnswerer answerer;
    answerer.Press(wxID_OK, [](wxDialog& dialog) {
        dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "tcDepth_"))->SetValue("10");
    });
    program->RunCommand("setmaxdepth");
    EXPECT_NEAR(doc->GetJob()->GetMaxDepth(), 10, 1e-9);
    doc->GetJob()->SetStock(CRectStock::Make(Point(0, 0, -10), Point(50, 40, 20)));
    EXPECT_NEAR(doc->GetJob()->GetMaxDepth(), 30, 1e-9);
    doc->SetGeometry(geometry);
}

// ---- "QuickFlip" -------------------------------------------------------

TEST_F(JobSetupCommandsTest, QuickFlipRefusals)
{
    DialogAnswerer answerer;
    Doc()->SetGeometry(nullptr);
    ExpectRefused("QuickFlip", "No file loaded.");
    Doc()->SetGeometry(std::make_shared<CPolygonModel2>());
    ExpectRefused("QuickFlip", "No file loaded.");
    InitImageHandlers();
    // The picture's values rise by 20 from 0 to 140. The relief has a real surface, so it is
    // refused for its kind and not for being empty.
    Doc()->SetGeometry(relief_test::Relief(relief_test::Picture(8, 8, [](int c, int) { return c * 20; })));
    ExpectRefused("QuickFlip", "Only polygon models are supported.");
    // Brings back a polygon model. With the relief still loaded, the command would stop at the
    // geometry and never look at the setups.
    LoadPart();
    Doc()->SetJob(std::make_shared<OneSetupJob>());
    ExpectRefused("QuickFlip", "Quick Flip job requires two setups");
    EXPECT_TRUE(answerer.seen().empty()) << "an existing quick-flip job is not asked about";
}

// Each row's answers are used up in order, one per dialog, so the length of the list also says how
// far the command gets. `converted` is true once the question was answered Yes, even if a later
// dialog is cancelled.
TEST_F(JobSetupCommandsTest, QuickFlipCancelPaths)
{
    struct Case
    {
        const char* name;
        std::vector<int> answers; // question, stock dialog, set-up dialog
        bool converted;
    };
    const Case cases[] = {
        {"No to the question", {wxID_NO}, false},
        {"Cancel in the stock dialog", {wxID_YES, wxID_CANCEL}, true},
        {"Cancel in the set-up dialog", {wxID_YES, wxID_OK, wxID_CANCEL}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier row may have left a quick-flip job, for which the command asks no question.
        // Going back to three axes makes each row begin with the warning.
        Job()->MakeThreeAxisSetups();
        const auto op = LoadPart();
        // Set after the stock, which brings its own depth of 30 (from -5 to 25). The 9 differs
        // from that, so the check below can tell a depth carried over from one worked out afresh.
        Job()->SetMaxDepth(9);
        DialogAnswerer answerer;
        for (int answer : c.answers) answerer.Answer(answer);
        // Cancelling counts as a failed run, but without a message.
        ExpectRefused("QuickFlip", "");
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_EQ(answerer.seen()[0].title, L"Warning");
        EXPECT_EQ(answerer.seen()[0].message,
                  L"All existing toolpaths and setup will be deleted.  Continue?");
        if (c.converted) {
            // Converted before the dialogs: two setups with the stock and the
            // depth carried over, and no operations.
            EXPECT_EQ(Job()->GetJobType(), 2);
            ASSERT_EQ(Job()->GetSetupCount(), 2u);
            for (unsigned i = 0; i < 2; ++i) {
                EXPECT_EQ(Job()->GetSetup(i)->GetMachineOpCount(), 0u);
                EXPECT_EQ(Job()->GetSetup(i)->GetMaxDepth(), 9.0);
                ExpectBox(Job()->GetSetup(i)->GetStock(), Point(0, 0, -5), Point(100, 80, 25), "stock");
            }
            EXPECT_EQ(answerer.seen()[1].title, L"Stock Dimensions");
        } else {
            EXPECT_TRUE(Job()->IsThreeAxis());
            ASSERT_EQ(Job()->GetSetupCount(), 1u);
            // Compares pointers: after No the job must still hold the very operation that was
            // loaded, not a copy.
            EXPECT_EQ(Job()->GetSetup(0)->GetMachineOps(), std::vector<std::shared_ptr<CMachineOp>>{op});
        }
    }
}

TEST_F(JobSetupCommandsTest, QuickFlipSetsUpBothSidesAndEditsThemAgain)
{
    LoadPart();
    std::vector<wxString> stockShown;
    DialogAnswerer answerer;
    answerer.Answer(wxID_YES);
    // The shown values are read before StockSize types over them. The thickness offered is that of
    // the loaded stock, from -5 to 25, hence 30.000.
    answerer.Answer(wxID_OK, [&](wxDialog& dialog) {
        stockShown.push_back(tl::test::TextOf(dialog, dlgFlipStock::ID_GEOMETRY_WIDTH));
        stockShown.push_back(tl::test::TextOf(dialog, dlgFlipStock::ID_STOCK_THICKNESS));
        StockSize("100", "80", "30")(dialog);
    });
    std::vector<wxString> firstShown;
    answerer.Answer(wxID_OK, SetUpPasses(true, &firstShown));
    ASSERT_TRUE(Controller().RunCommand("QuickFlip"));
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(stockShown, (std::vector<wxString>{"90.000", "30.000"}));
    EXPECT_EQ(firstShown, (std::vector<wxString>{"2.000", "2.000", "2.000", "8.000"}));

    // Holds for both runs; the facing pass being enabled or not is the one difference allowed. An
    // assertion that fails in here leaves the lambda, not the test.
    const auto check = [this](bool faceEnabled) {
        EXPECT_EQ(Job()->GetJobType(), 2);
        ASSERT_EQ(Job()->GetSetupCount(), 2u);
        const auto top = Job()->GetSetup(0);
        const auto bottom = Job()->GetSetup(1);
        // The 100 x 80 block is centred on the part, which leaves 5 mm on each side. It starts at
        // -2, the bottom offset below the part, and with its thickness of 30 ends at 28.
        ExpectBox(top->GetStock(), Point(0, 0, -2), Point(100, 80, 28), "top stock");
        // What the top passes leave: the edge distance of 2 is gone from each side, giving 2 to 98
        // and 2 to 78, and the facing depth of 2 from the top, 28 - 2 = 26.
        ExpectBox(bottom->GetStock(), Point(2, 2, -2), Point(98, 78, 26), "bottom stock");
        ExpectPoint(top->GetProgramZero().GetOrigin(), Point(50, 40, 28), "top zero");
        // The flipped side has its zero on a corner of the reduced block, with Y and Z reversed,
        // while the top side has it in the middle of the block's upper face.
        ExpectPoint(bottom->GetProgramZero().GetOrigin(), Point(2, 78, 26), "bottom zero");
        ExpectPoint(bottom->GetProgramZero().GetYAxis(), Point(0, -1, 0), "bottom Y");
        ExpectPoint(bottom->GetProgramZero().GetZAxis(), Point(0, 0, -1), "bottom Z");
        EXPECT_NEAR(top->GetMaxDepth(), 28, kTol);
        // The full height of the reduced block, from -2 to 26. The top setup has the same depth
        // although its block is 30 high.
        EXPECT_NEAR(bottom->GetMaxDepth(), 28, kTol);
        // One facing and one reference-edge pass, in the top setup only.
        const auto faces = OpsOf<tlOpFace>(*top);
        const auto edges = OpsOf<tlOpStockEdgePrep>(*top);
        ASSERT_EQ(faces.size(), 1u);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(top->GetMachineOpCount(), 2u);
        EXPECT_EQ(bottom->GetMachineOpCount(), 0u);
        EXPECT_NEAR(faces[0]->GetSettings().maxDepth, 2, kTol);
        EXPECT_EQ(faces[0]->IsEnabled(), faceEnabled);
        EXPECT_TRUE(faces[0]->GetTool());
        const StockEdgePrepSettings edge = edges[0]->GetSettings();
        EXPECT_NEAR(edge.maxDepth, 8, kTol);
        EXPECT_NEAR(edge.xMargin, 2, kTol);
        EXPECT_NEAR(edge.yMargin, 2, kTol);
        EXPECT_TRUE(edges[0]->IsEnabled());
        // The job machines the part's area with a margin.
        EXPECT_FALSE(Job()->GetWholeStock());
        EXPECT_EQ(Job()->GetMargin(), 5.0);
    };
    check(true);
    // The operation and its tool are remembered to prove that the second run changes this pass and
    // does not build another.
    const auto face = OpsOf<tlOpFace>(*Job()->GetSetup(0)).at(0);
    const auto facingTool = face->GetTool();

    // Again, confirmed as shown, with facing switched off: no question, the
    // dialogs start from the job, the passes are updated in place and the
    // bottom block is still lowered by the facing depth.
    answerer.Answer(wxID_OK, [&](wxDialog& dialog) {
        EXPECT_EQ(tl::test::TextOf(dialog, dlgFlipStock::ID_STOCK_WIDTH), "100.000");
        EXPECT_TRUE(dynamic_cast<dlgFlipStock&>(dialog).ValidateValues(true));
    });
    std::vector<wxString> againShown;
    answerer.Answer(wxID_OK, [&](wxDialog& dialog) {
        EXPECT_EQ(dynamic_cast<dlgFlipOp2&>(dialog).facingTool, facingTool);
        SetUpPasses(false, &againShown)(dialog);
    });
    ASSERT_TRUE(Controller().RunCommand("QuickFlip"));
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(againShown, (std::vector<wxString>{"2.000", "2.000", "2.000", "8.000"}));
    check(false);
    EXPECT_EQ(OpsOf<tlOpFace>(*Job()->GetSetup(0)).at(0), face);
}

// ---- "SetJobType" ------------------------------------------------------

TEST_F(JobSetupCommandsTest, JobTypeRefusals)
{
    DialogAnswerer answerer;
    Doc()->SetGeometry(nullptr);
    ExpectRefused("SetJobType", "No file loaded.");
    Doc()->SetGeometry(std::make_shared<CPolygonModel2>());
    ExpectRefused("SetJobType", "No file loaded.");
    // A model that does have an object, but one without faces. It is told apart from a model
    // without objects and gets a message of its own.
    auto hollow = std::make_shared<CPolygonModel2>();
    hollow->AddObject(std::make_shared<tlPolygonObject>(0, std::vector<CFace2>{}));
    Doc()->SetGeometry(hollow);
    ExpectRefused("SetJobType", "Polygon Geometry is empty.");
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(JobSetupCommandsTest, ReliefsAndDrawingsBecomeThreeAxisJobsWithoutAsking)
{
    InitImageHandlers();
    auto drawing = BoxModel(30, 20, 4);
    // The flag alone makes this box count as drawn; its shape is the same kind of box that is
    // asked about in the other tests.
    drawing->SetIs2D(true);
    struct Case
    {
        const char* name;
        std::shared_ptr<CGeometry> geometry;
    };
    const Case cases[] = {
        {"relief", relief_test::Relief(relief_test::Picture(8, 8, [](int c, int) { return c * 20; }))},
        {"model from drawings", drawing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc()->SetGeometry(c.geometry);
        // Starts from a two-sided job with an operation in it, so that the change to one empty
        // setup can be seen.
        Job()->MakeFlipSetups();
        ASSERT_TRUE(Job()->AddMachineOp(std::make_shared<tlOpRough>()));
        DialogAnswerer answerer;
        EXPECT_TRUE(Controller().RunCommand("SetJobType"));
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_TRUE(Job()->IsThreeAxis());
        ASSERT_EQ(Job()->GetSetupCount(), 1u);
        EXPECT_EQ(Job()->GetSetup(0)->GetMachineOpCount(), 0u);
        const tl::Bounds part = c.geometry->GetBounds(true);
        ExpectBox(Job()->GetStock(), part.GetMin(), part.GetMax(), "stock fits the geometry");
    }
}

TEST_F(JobSetupCommandsTest, TheJobTypeButtons)
{
    // `type` is the job type expected afterwards: 0 for three axes, 1 for two sides, 2 for quick
    // flip. The closed dialog expects 2 because every row starts as a quick-flip job.
    struct Case
    {
        const char* name;
        const char* button; // null: the close box
        int type;
        unsigned setups;
    };
    const Case cases[] = {
        {"3 Axis", "ID_3AXIS", 0, 1},
        {"2-Side Machining", "ID_FLIP", 1, 2},
        {"closed", nullptr, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadPart();
        Job()->MakeQuickFlipSetups();
        // Much larger than the part, so the fitted stock of the first two rows and the kept stock
        // of the last cannot be mistaken for each other.
        Job()->SetStock(CRectStock::Make(Point(-10, -10, -10), Point(110, 90, 40)));
        ASSERT_TRUE(Job()->AddMachineOp(std::make_shared<tlOpRough>()));
        DialogAnswerer answerer;
        if (c.button) {
            answerer.Press(wxXmlResource::GetXRCID(c.button), [&](wxDialog& d) {
                if (c.type == 0) tl::test::SaveScreenshot(d, "select_job_dialog");
            });
        } else {
            answerer.Answer(wxID_CANCEL);
        }
        EXPECT_TRUE(Controller().RunCommand("SetJobType"));
        EXPECT_EQ(answerer.seen().at(0).title, L"Select Job Type");
        EXPECT_EQ(Job()->GetJobType(), c.type);
        ASSERT_EQ(Job()->GetSetupCount(), c.setups);
        if (c.button) {
            for (unsigned i = 0; i < c.setups; ++i) {
                EXPECT_EQ(Job()->GetSetup(i)->GetMachineOpCount(), 0u);
                // Exactly the part's own box, without a margin. Its height of 20 is the depth
                // expected next, and the zero lies at its lowest X and Y on the top face, (5, 5,
                // 20).
                ExpectBox(Job()->GetSetup(i)->GetStock(), Point(5, 5, 0), Point(95, 75, 20), "fitted stock");
                EXPECT_NEAR(Job()->GetSetup(i)->GetMaxDepth(), 20, kTol);
            }
            ExpectPoint(Job()->GetProgramZero(), Point(5, 5, 20), "zero");
        } else {
            EXPECT_EQ(Job()->GetSetup(0)->GetMachineOpCount(), 1u);
            ExpectBox(Job()->GetStock(), Point(-10, -10, -10), Point(110, 90, 40), "stock kept");
        }
        // Nothing may be left to run later: these choices finish within the command, unlike "Quick
        // Flip".
        EXPECT_TRUE(Controller().GetQueue().empty());
    }
}

// "Quick Flip" leaves the job as it is and queues the set-up, which runs
// once the job type command has returned.
TEST_F(JobSetupCommandsTest, QuickFlipIsChosenThroughTheJobType)
{
    LoadPart();
    DialogAnswerer answerer;
    answerer.Press(wxXmlResource::GetXRCID("ID_QUICK_FLIP"));
    EXPECT_TRUE(Controller().RunCommand("SetJobType"));
    EXPECT_TRUE(Job()->IsThreeAxis());
    EXPECT_EQ(Job()->GetSetup(0)->GetMachineOpCount(), 1u);
    ASSERT_EQ(Controller().GetQueue().size(), 1u);
    EXPECT_EQ(Controller().GetQueue().front().name, "QuickFlip");

    // Queued only now, because the set-up's dialogs open when the queue is run, not while the job
    // type is being chosen.
    answerer.Answer(wxID_YES);
    answerer.Answer(wxID_OK, StockSize("100", "80", "30"));
    answerer.Answer(wxID_OK, SetUpPasses(true));
    Controller().RunQueuedCommands();
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(Job()->GetJobType(), 2);
    // The facing pass and the edge pass. The roughing operation loaded at the start went with the
    // old setup.
    EXPECT_EQ(Job()->GetSetup(0)->GetMachineOpCount(), 2u);
}

} // namespace

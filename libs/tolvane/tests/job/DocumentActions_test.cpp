/*
 * Checks the actions that scale, move and turn a part, change its stock, edit regions and commit
 * tool edits, together with the undo entries they return. A typical test builds a Fixture, empties
 * its broadcast log, runs one action and compares the broadcasts and the job's state, then undoes
 * and compares again. The log has to be drained with Take before each step under test, or messages
 * from the setup would show up in the expected list. The bound MaxDepthWatcher makes the maximum
 * depth follow the stock's height, so depth checks also show whether stock changes were broadcast.
 */
#include "job/job_fixtures.h"
#include "ops/machine_op_fixtures.h"

#include "camlib/ops/OpRegistry.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/MaxDepthWatcher.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using job_test::Block;
using job_test::Box;
using job_test::BroadcastLog;

// Size 40 x 30 x 10 with its centre at (20, 15, 5), the pivot used by several rotations below.
const tl::Bounds kPart(Point(0, 0, 0), Point(40, 30, 10));

/// The points of each line, to compare lists of lines.
std::vector<std::vector<Point>> Points(const std::vector<CPolyline>& lines)
{
    // Copies the points out, so a list taken before a change stays as it was when the job's own
    // lines are edited later.
    std::vector<std::vector<Point>> out;
    for (const CPolyline& line : lines) {
        out.emplace_back();
        for (int i = 0; i < line.Size(); ++i) out.back().push_back(line[i]);
    }
    return out;
}

/// The job file's text of `doc`, the part with its edge lists included.
std::string SavedForm(CTolvaneDoc& doc)
{
    json_value root;
    // Mode 0 writes the document into root; the tool test at the end passes 1 to read one back.
    EXPECT_TRUE(SerializeJob(root, 0, doc));
    std::string text;
    root.write_compact(text);
    return text;
}

/// A document holding the block part, its job prepared for it, with the
/// maximum-depth rule bound and a broadcast log registered after it.
struct Fixture
{
    // Declaration order matters: the watcher is constructed from doc, and the log comes last.
    // Destruction runs the other way, so the document pointer outlives both.
    std::shared_ptr<CTolvaneDoc> doc = std::make_shared<CTolvaneDoc>();
    MaxDepthWatcher depthRule{doc};
    BroadcastLog log;

    Fixture()
    {
        // The geometry must be in place first, because preparing the job fits the stock to it.
        document_actions::SetGeometry(doc, job_test::BlockModel(kPart));
        EXPECT_TRUE(document_actions::PrepareJobForGeometry(doc, Dimension::FromInch(0.1)));
        CPolyline boundary;
        boundary.AddPoint(10, 20, 0);
        boundary.AddPoint(30, 20, 0);
        boundary.AddPoint(30, 25, 0);
        // Boundary and exclusion get the same triangle, whose first corner (10, 20, 0) is the
        // point that Boundary() returns and the tests follow.
        Job().GetMachineBoundary().push_back(boundary);
        Job().GetMachineExclusion().push_back(boundary);
        // Drops the broadcasts of this setup, so a test's first Take sees only its own.
        log.Take();
    }

    CJob& Job() { return *doc->GetJob(); }
    std::string Stock() { return Box(Job().GetStock()->GetBounds()); }
    std::string Part() { return Box(doc->GetGeometry()->GetBounds(true)); }
    Point Boundary() { return Job().GetMachineBoundary()[0][0]; }
    std::vector<int> Modes()
    {
        // Starts from -1, so a mode that was not filled in cannot pass for a real 0.
        int x = -1, y = -1, z = -1;
        Job().GetProgramZeroModes(x, y, z);
        return {x, y, z};
    }
    double StockHeight() { return Job().GetStock()->GetBounds().GetSize().z; }
};

CPolygonModel2& Mesh(Fixture& f)
{
    // A cast to a reference throws std::bad_cast for another kind of geometry instead of handing
    // back null.
    return dynamic_cast<CPolygonModel2&>(*f.doc->GetGeometry());
}

TEST(DocumentActions, PreparingTheJobForANewGeometryStartsAfresh)
{
    Fixture f;
    f.Job().AddMachineOp(std::make_shared<op_fixtures::FixtureOp3D>());
    // A dummy entry, there so that the CanUndo check below has something to lose.
    f.doc->AddUndo(tlUndoFunction::Create(L"x", [] { return true; }));
    f.Job().SetProgramZero(Point(1, 1, 1));
    f.log.Take();
    EXPECT_TRUE(document_actions::PrepareJobForGeometry(f.doc, Dimension::FromInch(0.1)));
    // No "geometry" message is expected, since only the job is rebuilt around the part; "undo"
    // comes from the emptied undo list.
    EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"stock " + Box(kPart), "undo"}));
    EXPECT_EQ(f.Job().GetSetup(0)->GetMachineOpCount(), 0u);
    EXPECT_TRUE(f.Job().GetMachineBoundary().empty());
    EXPECT_TRUE(f.Job().GetMachineExclusion().empty());
    EXPECT_FALSE(f.doc->CanUndo());
    EXPECT_EQ(f.Stock(), Box(kPart));
    // Modes 0, 0, 1 put program zero at the low x, low y and top z of the stock, replacing the (1,
    // 1, 1) set above.
    EXPECT_EQ(f.Modes(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(f.Job().GetMaxDepth(), 10.0);
    // 0.1 inch times 25.4 is 2.54 mm.
    EXPECT_DOUBLE_EQ(f.Job().GetRetractHeight(), 2.54);
    EXPECT_FALSE(document_actions::PrepareJobForGeometry(nullptr, Dimension::FromMM(1)));
}

TEST(DocumentActions, ScaleAndItsUndo)
{
    Fixture f;
    const std::string part = f.Part();
    const std::string stock = f.Stock();
    // The second round starts from the state the first undo left, so anything not fully restored
    // would show as a different result.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first scale" : "scaled again after the undo");
        auto entry = document_actions::ScaleGeometry(f.doc, 2, 2, 2);
        EXPECT_EQ(entry->GetName(), L"Scale Geometry");
        // The stock is scaled about its centre, then fitted to the part.
        EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock (-20, -15, -5)-(60, 45, 15)",
                                                          "stock " + f.Part()}));
        EXPECT_EQ(f.Stock(), f.Part());
        EXPECT_EQ(f.Boundary(), Point(20, 40, 0)) << "regions scale about the origin";
        EXPECT_EQ(f.Job().GetMachineExclusion()[0][0], Point(20, 40, 0));
        EXPECT_EQ(f.Modes(), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(f.Job().GetMaxDepth(), f.StockHeight());

        const std::string scaledPart = f.Part();
        f.doc->AddUndo(entry);
        f.log.Take();
        EXPECT_TRUE(f.doc->Undo());
        // Undo brings the old stock back in one step, without the intermediate box. The last
        // message comes from running the entry through the document's undo list.
        EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock " + stock, "undo"}));
        EXPECT_EQ(f.Part(), part);
        EXPECT_EQ(f.Stock(), stock);
        EXPECT_EQ(f.Boundary(), Point(10, 20, 0));
        EXPECT_EQ(f.Modes(), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(f.Job().GetMaxDepth(), f.StockHeight());
        // Guards against an empty pass: had the scale done nothing, the restored part would match
        // as well.
        EXPECT_NE(scaledPart, part);
    }
}

TEST(DocumentActions, TranslateAndItsUndo)
{
    Fixture f;
    const std::string part = f.Part();
    auto entry = document_actions::TranslateGeometry(f.doc, Point(5, 0, 0));
    EXPECT_EQ(entry->GetName(), L"Translate Geometry");
    // A single stock message here, as the moved stock needs no second fit.
    EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock (5, 0, 0)-(45, 30, 10)"}));
    EXPECT_EQ(f.Part(), "(5, 0, 0)-(45, 30, 10)");
    EXPECT_EQ(f.Boundary(), Point(10, 20, 0)) << "regions stay";
    // Program zero follows the stock: low x 5, low y 0, top z 10.
    EXPECT_EQ(f.Job().GetProgramZero(), Point(5, 0, 10));
    EXPECT_TRUE(entry->Undo());
    // The entry is run directly rather than through the document, so no "undo" message follows.
    EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock " + part}));
    EXPECT_EQ(f.Part(), part);
    EXPECT_EQ(f.Stock(), part);
    EXPECT_EQ(f.Boundary(), Point(10, 20, 0));
}

TEST(DocumentActions, RotationsAndTheirUndoRestoreTheVeryStock)
{
    using Rotate = std::function<std::shared_ptr<undo::tlUndo>(const std::shared_ptr<CTolvaneDoc>&,
                                                               const Point&, double)>;
    struct Case
    {
        std::string name;
        Rotate rotate;
        std::wstring entryName;
    };
    const std::vector<Case> cases = {
        {"X", document_actions::RotateGeometryX, L"Rotate X Geometry"},
        {"Y", document_actions::RotateGeometryY, L"Rotate Y Geometry"},
        {"Z", document_actions::RotateGeometryZ, L"Rotate Z Geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A stock larger than the part, so that a refit would differ.
        f.Job().SetStock(Block(Point(-5, -5, 0), Point(45, 35, 12)));
        const auto before = f.Job().GetStock();
        const std::string part = f.Part();
        f.log.Take();
        auto entry = c.rotate(f.doc, Point(20, 15, 5), 90.0);
        EXPECT_EQ(entry->GetName(), c.entryName);
        EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock " + f.Part()}));
        // A quarter turn about X through the centre swaps the y and z extents, so the part spans
        // (0, 10, -10)-(40, 20, 20) and the depth becomes 30.
        EXPECT_EQ(f.Stock(), f.Part());
        EXPECT_EQ(f.Job().GetMaxDepth(), f.StockHeight());
        EXPECT_TRUE(entry->Undo());
        EXPECT_EQ(f.log.Take(), (std::vector<std::string>{"geometry", "stock (-5, -5, 0)-(45, 35, 12)"}));
        // Compares the shared pointers, so an equal but newly built stock would fail.
        EXPECT_EQ(f.Job().GetStock(), before);
        EXPECT_EQ(f.Part(), part);
        EXPECT_EQ(f.Job().GetMaxDepth(), 12.0);
    }
}

TEST(DocumentActions, UndoOfScalingMovingOrTurningThePartGivesBackTheSavedJob)
{
    using Action = std::function<std::shared_ptr<undo::tlUndo>(const std::shared_ptr<CTolvaneDoc>&)>;
    struct Case
    {
        std::string name;
        bool flip;
        Action action;
    };
    const std::vector<Case> cases = {
        // Factors whose inverse does not give the single-precision points back.
        {"scale", false, [](const auto& doc) { return document_actions::ScaleGeometry(doc, 1.7, 1.7, 0.5); }},
        {"scale, two sides", true,
         [](const auto& doc) { return document_actions::ScaleGeometry(doc, 0.3, 1.7, 2); }},
        {"move", false,
         [](const auto& doc) { return document_actions::TranslateGeometry(doc, Point(5, -3, 2)); }},
        {"move, two sides", true,
         [](const auto& doc) { return document_actions::TranslateGeometry(doc, Point(-4, 0, 1)); }},
        {"rotate", false,
         [](const auto& doc) { return document_actions::RotateGeometryZ(doc, Point(20, 15, 5), 180); }},
        {"rotate, two sides", true,
         [](const auto& doc) { return document_actions::RotateGeometryX(doc, Point(20, 15, 5), 180); }},
        {"turned about two axes", false,
         [](const auto& doc) {
             return document_actions::RotateGeometry(doc, Point(20, 15, 5), Point(15, 0, 30));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Has to come before the stock and frame changes, because setup 1 exists only after it.
        if (c.flip) f.Job().MakeFlipSetups();
        // Placed by the user: a stock larger than the part, program zero in
        // the middle of the top, the bottom frame moved on its own, and a
        // depth that is not the stock's height.
        f.Job().SetStock(Block(Point(-5, -5, 0), Point(45, 35, 12)));
        f.Job().SetProgramZeroModes(2, 2, 1);
        if (c.flip) {
            CProgramZero bottom = f.Job().GetSetup(1)->GetProgramZero();
            // An offset that the zero modes alone do not describe, so an undo that recomputed the
            // bottom frame from them would lose it.
            bottom.SetOrigin(bottom.GetOrigin() + Point(1, 2, 3));
            f.Job().GetSetup(1)->SetProgramZero(bottom);
        }
        // Set after the stock, since the watcher answers a stock change by setting the depth to
        // the stock's height, here 12.
        f.Job().SetMaxDepth(4.5);
        // The part's points and edge lists to the last bit, not only its box.
        const std::string saved = SavedForm(*f.doc);
        const std::string placement = job_test::State(*f.doc, false);
        const std::string part = f.Part();
        // Held as a pointer to check that undo puts the points back into this same object rather
        // than swapping in a copy.
        const std::shared_ptr<tlPolygonObject> object = Mesh(f).GetObject(0);

        f.doc->AddUndo(c.action(f.doc));
        // Shows that the action changed the placement, without which the comparison after the undo
        // would prove nothing.
        EXPECT_NE(job_test::State(*f.doc, false), placement);
        EXPECT_EQ(f.Job().GetMaxDepth(), f.StockHeight());
        ASSERT_TRUE(f.doc->Undo());
        EXPECT_EQ(SavedForm(*f.doc), saved);
        EXPECT_EQ(Mesh(f).GetObject(0), object) << "older entries find the object by its identity";
        EXPECT_EQ(f.Part(), part);
        EXPECT_EQ(f.Modes(), (std::vector<int>{2, 2, 1}));
        // The restored stock is 12 high, so the depth has to be put back separately from the
        // watcher's rule.
        EXPECT_EQ(f.Job().GetMaxDepth(), 4.5);
    }
}

TEST(DocumentActions, AnObjectAddedAfterATurnIsTurnedBackWithThePart)
{
    Fixture f;
    const std::string saved = SavedForm(*f.doc);
    auto entry = document_actions::RotateGeometryZ(f.doc, Point(0, 0, 0), 90);
    // A hole cap made on the turned part records no entry of its own.
    Mesh(f).AddObject(MakeMeshObject(tlPolygonObject::TYPE_CAP,
                                     job_test::BoxFaces(tl::Bounds(Point(0, -10, 0), Point(5, -5, 1)))));
    ASSERT_TRUE(entry->Undo());
    ASSERT_EQ(Mesh(f).GetObjectCount(), 2);
    const tl::Bounds cap = Mesh(f).GetObject(1)->GetBounds();
    // Undo takes (x, y) to (-y, x): the corners (0, -10) and (5, -5) go to (10, 0) and (5, 5),
    // which makes the box (5, 0, 0)-(10, 5, 1). The tolerance is for the cap, whose points are
    // computed by the turn back and not restored from a stored state.
    EXPECT_LT((cap.GetMin() - Point(5, 0, 0)).Length(), 1e-4);
    EXPECT_LT((cap.GetMax() - Point(10, 5, 1)).Length(), 1e-4);
    // The saved text covers the objects of the part, so the cap has to go before the comparison.
    Mesh(f).RemoveObject(1);
    EXPECT_EQ(SavedForm(*f.doc), saved) << "the part itself exactly";
}

TEST(DocumentActions, StockChangesAndTheirUndo)
{
    Fixture f;
    const auto original = f.Job().GetStock();
    auto entry = document_actions::SetStock(f.doc, Block(Point(0, 0, 0), Point(50, 50, 20)));
    EXPECT_EQ(entry->GetName(), L"SetStock");
    EXPECT_EQ(f.log.Take(), std::vector<std::string>{"stock (0, 0, 0)-(50, 50, 20)"});
    EXPECT_EQ(f.Job().GetMaxDepth(), 20.0) << "the depth follows the stock";
    // A later change whose own entry is dropped. The first entry must still return to the stock it
    // recorded, not to the 50 x 50 x 20 one.
    document_actions::SetStock(f.doc, Block(Point(0, 0, 0), Point(70, 70, 30)));
    f.log.Take();
    EXPECT_TRUE(entry->Undo());
    EXPECT_EQ(f.Job().GetStock(), original) << "the stock held before the entry's own change";
    EXPECT_EQ(f.log.Take(), std::vector<std::string>{"stock " + Box(kPart)});

    // Set on the job directly, with no entry, so the undo of the fit has to pick up whatever stock
    // is current when the fit is made.
    f.Job().SetStock(Block(Point(-1, -1, -1), Point(60, 60, 30)));
    f.log.Take();
    auto fit = document_actions::FitStockToGeometry(f.doc);
    EXPECT_EQ(fit->GetName(), L"SetStock");
    EXPECT_EQ(f.log.Take(), std::vector<std::string>{"stock " + Box(kPart)});
    EXPECT_TRUE(fit->Undo());
    EXPECT_EQ(f.Stock(), "(-1, -1, -1)-(60, 60, 30)");
}

TEST(DocumentActions, ResettingTheStockKeepsOperationsAndRegions)
{
    Fixture f;
    const auto op = std::make_shared<op_fixtures::FixtureOp3D>();
    f.Job().AddMachineOp(op);
    f.Job().SetStock(Block(Point(-1, -1, -1), Point(60, 60, 30)));
    // Zero and depth are moved off their defaults by hand, so the checks below show that the reset
    // really sets them again.
    f.Job().SetProgramZero(Point(3, 3, 3));
    f.Job().SetMaxDepth(4.0);
    f.log.Take();
    auto entry = document_actions::ResetStockToGeometry(f.doc);
    EXPECT_EQ(f.log.Take(), std::vector<std::string>{"stock " + Box(kPart)});
    // Unlike PrepareJobForGeometry, which empties the setup and the region lists, the reset leaves
    // both alone.
    EXPECT_EQ(f.Job().GetSetup(0)->GetMachineOp(0), op);
    EXPECT_EQ(f.Job().GetMachineBoundary().size(), 1u);
    EXPECT_EQ(f.Modes(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(f.Job().GetMaxDepth(), 10.0);
    EXPECT_TRUE(entry->Undo());
    EXPECT_EQ(f.Stock(), "(-1, -1, -1)-(60, 60, 30)");
    EXPECT_EQ(f.Modes(), (std::vector<int>{0, 0, 1})) << "only the stock is restored";
}

TEST(DocumentActions, RegionEntryUndoesAndRedoesBothListsAndInvalidates)
{
    Fixture f;
    const auto op = std::make_shared<op_fixtures::FixtureOp3D>();
    f.Job().AddMachineOp(op);
    CPolyline second;
    second.AddPoint(1, 2, 3);
    const auto boundaryBefore = Points(f.Job().GetMachineBoundary());
    const auto exclusionBefore = Points(f.Job().GetMachineExclusion());

    // The entry records both lists as they are now, so it has to be made before the regions
    // change.
    auto entry = document_actions::UndoRemoveRegion(f.doc);
    EXPECT_EQ(entry->GetName(), L"Undo Remove Region");
    // There is no separate redo: each run of Undo exchanges the stored lists with the job's, so a
    // second run brings the change back.
    EXPECT_FALSE(entry->CanRedo());
    // The change the entry stands for: one region added, the keep-outs cleared.
    f.Job().GetMachineBoundary().push_back(second);
    f.Job().GetMachineExclusion().clear();
    const auto boundaryAfter = Points(f.Job().GetMachineBoundary());

    // Cleared before each run, so a dirty flag found afterwards comes from that run.
    op->ClearDirty();
    EXPECT_TRUE(entry->Undo());
    EXPECT_EQ(Points(f.Job().GetMachineBoundary()), boundaryBefore);
    EXPECT_EQ(Points(f.Job().GetMachineExclusion()), exclusionBefore);
    EXPECT_TRUE(op->IsDirty()) << "old toolpaths ignore the regions";

    op->ClearDirty();
    EXPECT_TRUE(entry->Undo()) << "run again, it redoes";
    EXPECT_EQ(Points(f.Job().GetMachineBoundary()), boundaryAfter);
    EXPECT_TRUE(f.Job().GetMachineExclusion().empty());
    EXPECT_TRUE(op->IsDirty());
}

TEST(DocumentActions, EntriesOfAGoneDocumentDoNothing)
{
    std::vector<std::shared_ptr<undo::tlUndo>> entries;
    {
        // The inner scope destroys the fixture and its document while the entries live on. An
        // entry that kept the document alive would still find it and answer true.
        Fixture f;
        entries.push_back(document_actions::ScaleGeometry(f.doc, 2, 2, 2));
        entries.push_back(document_actions::TranslateGeometry(f.doc, Point(1, 0, 0)));
        entries.push_back(document_actions::RotateGeometryZ(f.doc, Point(0, 0, 0), 90));
        entries.push_back(document_actions::SetStock(f.doc, Block(Point(0, 0, 0), Point(1, 1, 1))));
        entries.push_back(document_actions::UndoRemoveRegion(f.doc));
    }
    // Created after the fixture is gone, so it records only what the undo calls themselves send.
    BroadcastLog log;
    for (const auto& entry : entries) EXPECT_FALSE(entry->Undo());
    EXPECT_TRUE(log.Take().empty());
}

TEST(DocumentActions, AToolEditMakesStaleOnlyTheOperationsHoldingThatToolAndModifiesTheJob)
{
    const auto doc = std::make_shared<CTolvaneDoc>();
    const auto shared = CTool::MakeDefault();
    const auto other = CTool::MakeDefault();
    const auto cutting = std::make_shared<op_fixtures::FixtureOp3D>();
    const auto untouched = std::make_shared<op_fixtures::FixtureOp3D>();
    cutting->SetTool(shared);
    untouched->SetTool(other);
    ASSERT_TRUE(doc->GetJob()->AddMachineOp(cutting));
    ASSERT_TRUE(doc->GetJob()->AddMachineOp(untouched));
    // Adding and equipping operations may leave marks of its own; with these cleared, the flags
    // below belong to the commits.
    cutting->ClearDirty();
    untouched->ClearDirty();
    doc->ClearModified();

    // A tool of the library that no operation holds: the job is as it was.
    const auto unused = CTool::MakeDefault();
    EXPECT_EQ(document_actions::CommitToolEdit(*doc, unused, *unused), 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(cutting->IsDirty());

    // The commit needs the tool as it was, so the copy is taken before the diameter changes. Its
    // answer counts the operations that were made stale.
    const CTool before = *shared;
    shared->SetDiameter(shared->GetDiameter() * 2);
    EXPECT_EQ(document_actions::CommitToolEdit(*doc, shared, before), 1);
    EXPECT_TRUE(cutting->IsDirty()) << "its moves were made for the old tool";
    EXPECT_FALSE(untouched->IsDirty());
    EXPECT_TRUE(doc->IsModified()) << "the job file stores each operation's tool";
    EXPECT_TRUE(doc->GetJob()->HasStaleOperations());
}

// A job read from a file holds copies of the library's tools, not its
// objects: an edit in the library reaches every operation whose copy is the
// tool as it was, in both setups and edit after edit, and nothing else.
TEST(DocumentActions, AToolEditReachesTheOperationsOfAJobReadFromAFile)
{
    RegisterBuiltinMachineOps();
    const auto made = std::make_shared<CTolvaneDoc>();
    made->SetGeometry(job_test::BlockModel(kPart));
    made->GetJob()->MakeFlipSetups();
    made->GetJob()->SetStock(Block(Point(-5, -5, 0), Point(45, 35, 12)));
    const auto tool = CTool::MakeDefault();
    tool->SetUnits(1);
    tool->SetToolNumber(2);
    tool->SetDiameter(6);
    ASSERT_TRUE(made->GetToolLibrary()->AddTool(tool));
    // The same tool edited elsewhere since this operation took it.
    const auto older = tool->Clone();
    older->SetDiameter(8);
    // Three cases: the tool to be edited, a cutter with the same id but diameter 8 instead of 6,
    // and an unrelated tool.
    const std::vector<std::shared_ptr<CTool>> held = {tool, older, CTool::MakeDefault()};
    for (const auto& t : held) {
        auto op = std::make_shared<tlOpRough>();
        op->SetTool(t);
        op->SetRPM(12000);
        ASSERT_TRUE(made->GetJob()->AddMachineOp(op));
    }
    json_value saved;
    ASSERT_TRUE(SerializeJob(saved, 0, *made));

    // The next session: its library holds the tool and a copy of it (same
    // id), and the job is read from the file.
    const auto doc = std::make_shared<CTolvaneDoc>();
    ToolLibrary* library = doc->GetToolLibrary();
    const auto listed = tool->Clone();
    const auto copied = tool->Clone();
    ASSERT_TRUE(library->AddTool(listed));
    ASSERT_TRUE(library->AddTool(copied));
    ASSERT_TRUE(SerializeJob(saved, 1, *doc));
    const auto byCopy = std::make_shared<tlOpRough>();
    // This operation is given the library's second tool. Before the first edit that tool has the
    // same values as the edited one, so matching by values alone would wrongly reach it.
    byCopy->SetTool(copied);
    ASSERT_TRUE(doc->GetJob()->AddMachineOp(byCopy));
    ASSERT_EQ(doc->GetJob()->GetSetupCount(), 2u);

    // The edits go from 6 to 5, then from 5 to 4. The second one finds its operations only if the
    // first updated their copies to 5, because the before state it compares with has diameter 5.
    for (const double diameter : {5.0, 4.0}) {
        SCOPED_TRACE("diameter " + std::to_string(diameter));
        for (const auto& setup : doc->GetJob()->GetSetups())
            for (const auto& op : setup->GetMachineOps()) op->ClearDirty();
        doc->ClearModified();

        const CTool before = *listed;
        listed->SetDiameter(diameter);
        // One matching operation in each of the two setups.
        EXPECT_EQ(document_actions::CommitToolEdit(*doc, listed, before), 2);
        for (const auto& setup : doc->GetJob()->GetSetups()) {
            const auto ops = setup->GetMachineOps();
            // Three operations read from the file plus byCopy, in both setups.
            ASSERT_EQ(ops.size(), 4u);
            EXPECT_TRUE(ops[0]->IsDirty());
            EXPECT_DOUBLE_EQ(ops[0]->GetToolConst()->GetDiameter(), diameter);
            EXPECT_EQ(ops[0]->GetRPM(), 12000) << "the operation's own spindle speed";
            EXPECT_FALSE(ops[1]->IsDirty()) << "another cutter under the same id";
            EXPECT_DOUBLE_EQ(ops[1]->GetToolConst()->GetDiameter(), 8.0);
            EXPECT_FALSE(ops[2]->IsDirty());
            EXPECT_FALSE(ops[3]->IsDirty()) << "the library's copy is a tool of its own";
        }
        // Still the original 6, so editing one library tool leaves its twin with the same id
        // unchanged.
        EXPECT_DOUBLE_EQ(copied->GetDiameter(), 6.0);
        EXPECT_TRUE(doc->IsModified());
    }
}

} // namespace

/*
 * Checks how CTolvaneDoc ties a geometry, a job and an undo list together, and what a change does
 * to its modified flag, its revision and the watchers. The first tests call the document directly
 * and compare the broadcasts, recorded as text, in exact order. The later ones start from a clean
 * document with one up-to-date operation and follow changes made through Commit, Apply, Undo and
 * SetJob to see whether the operation becomes stale. A watcher hears broadcasts from its
 * construction on, so the place where a test creates its log decides what is counted.
 */
#include "job/job_fixtures.h"
#include "ops/machine_op_fixtures.h"

#include "tolvane/job/Undo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using job_test::Block;
using job_test::BroadcastLog;

// The counter is held by reference and must outlive the entry. It goes up on each run, also when
// the entry then reports failure through ok.
std::shared_ptr<undo::tlUndo> Entry(int& counter, bool ok = true)
{
    return tlUndoFunction::Create(L"entry", [&counter, ok] {
        ++counter;
        return ok;
    });
}

TEST(TolvaneDoc, NewDocument)
{
    const auto doc = std::make_shared<CTolvaneDoc>();
    EXPECT_TRUE(std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry()));
    ASSERT_TRUE(doc->GetJob());
    EXPECT_EQ(doc->GetJob()->GetSetupCount(), 1u);
    EXPECT_EQ(doc->GetUnits(), 1);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(doc->GetToolLibrary(), nullptr);
    EXPECT_EQ(doc->GetMaterial().name, Material().name);
    EXPECT_EQ(doc->shared_from_this(), doc);
}

TEST(TolvaneDoc, TheUndoListKeepsTheFifteenNewestAndTellsTheWatchers)
{
    const auto doc = std::make_shared<CTolvaneDoc>();
    BroadcastLog log;
    // Sized up front, because each entry keeps a reference to its element and a growing vector
    // could move them.
    std::vector<int> undone(16, 0);
    std::vector<std::shared_ptr<undo::tlUndo>> entries;
    for (int i = 0; i < 16; ++i) {
        entries.push_back(Entry(undone[i]));
        EXPECT_TRUE(doc->AddUndo(entries.back()));
    }
    EXPECT_EQ(log.Take(), std::vector<std::string>(16, "undo"));
    // Sixteen entries meet a limit of 15, so entries[0] is dropped from the front and entries[1]
    // to entries[15] remain, oldest first.
    ASSERT_EQ(doc->GetUndoList().size(), 15u);
    EXPECT_EQ(doc->GetUndoList().front(), entries[1]);
    EXPECT_EQ(doc->GetUndoList().back(), entries[15]);
    EXPECT_TRUE(doc->IsModified());

    doc->ClearModified();
    // Undo takes the newest entry from the back of the list and counts as a modification itself.
    EXPECT_TRUE(doc->Undo());
    EXPECT_EQ(undone[15], 1);
    EXPECT_EQ(doc->GetUndoList().size(), 14u);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"undo"});

    doc->ClearUndo();
    EXPECT_FALSE(doc->CanUndo());
    // Clearing a list that is already empty still broadcasts, hence the two lines expected below.
    doc->ClearUndo();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"undo", "undo"}));
}

TEST(TolvaneDoc, RefusedAndFailingUndo)
{
    const auto doc = std::make_shared<CTolvaneDoc>();
    BroadcastLog log;
    // A null entry and an undo on an empty list are both refused without a trace: no modified flag
    // and no broadcast.
    EXPECT_FALSE(doc->AddUndo(nullptr));
    EXPECT_FALSE(doc->Undo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(log.Take().empty());

    int calls = 0;
    doc->AddUndo(Entry(calls, false));
    // Adding the entry set the flag and sent a broadcast. Both are reset so that what is seen
    // below comes from the failing undo alone.
    doc->ClearModified();
    log.Take();
    EXPECT_FALSE(doc->Undo());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(doc->CanUndo()) << "a failed entry is not put back";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"undo"});
}

TEST(TolvaneDoc, GeometryAndModifiedFlags)
{
    const auto doc = std::make_shared<CTolvaneDoc>();
    BroadcastLog log;
    // A null geometry is stored but not broadcast. A real one is broadcast, yet it does not mark
    // the document modified.
    doc->SetGeometry(nullptr);
    EXPECT_EQ(doc->GetGeometry(), nullptr);
    EXPECT_TRUE(log.Take().empty());
    doc->SetGeometry(job_test::BlockModel(tl::Bounds(Point(0, 0, 0), Point(10, 10, 10))));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"geometry"});
    EXPECT_FALSE(doc->IsModified());

    doc->GetJob()->AddMachineOp(std::make_shared<op_fixtures::FixtureOp3D>());
    EXPECT_TRUE(doc->IsModified()) << "the job's flag counts";
    // The document's answer includes its job's flag, so clearing must reach the job as well or the
    // document would still read as modified.
    doc->ClearModified();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->GetJob()->IsModified());
    doc->SetModified();
    EXPECT_TRUE(doc->IsModified());
}

TEST(TolvaneDoc, SetJobCarriesTheRetractHeightAndTheStockOver)
{
    {
        SCOPED_TRACE("the document's own job");
        const auto doc = std::make_shared<CTolvaneDoc>();
        doc->GetJob()->SetRetractHeight(4.0);
        doc->GetJob()->SetStock(Block(Point(0, 0, 0), Point(30, 20, 10)));
        // Created after the stock is set, so it holds just what SetJob sends: the stock twice,
        // even though the job stays the same.
        BroadcastLog log;
        doc->SetJob(doc->GetJob());
        EXPECT_EQ(log.Take(), std::vector<std::string>(2, "stock (0, 0, 0)-(30, 20, 10)"));
        EXPECT_EQ(doc->GetJob()->GetRetractHeight(), 4.0);
    }
    {
        SCOPED_TRACE("a flat stock is fitted to the geometry");
        const auto doc = std::make_shared<CTolvaneDoc>();
        doc->SetGeometry(job_test::BlockModel(tl::Bounds(Point(1, 2, 3), Point(11, 12, 13))));
        // A block flat on some axis has no triangles and so an empty box.
        const auto flat = Block(Point(0, 0, 0), Point(30, 20, 0));
        doc->GetJob()->SetStock(flat);
        BroadcastLog log;
        doc->SetJob(doc->GetJob());
        // The flat stock is announced first as it is, then the stock fitted to the geometry's
        // bounds twice.
        EXPECT_EQ(log.Take(),
                  (std::vector<std::string>{"stock " + job_test::Box(flat->GetBounds()),
                                            "stock (1, 2, 3)-(11, 12, 13)", "stock (1, 2, 3)-(11, 12, 13)"}));
    }
    {
        SCOPED_TRACE("a new job");
        const auto doc = std::make_shared<CTolvaneDoc>();
        doc->GetJob()->SetRetractHeight(4.0);
        const auto stock = Block(Point(0, 0, 0), Point(30, 20, 10));
        doc->GetJob()->SetStock(stock);
        const auto previous = doc->GetJob();
        const auto job = CJob::Create();
        // This 9.0 must give way to the 4.0 of the job being replaced.
        job->SetRetractHeight(9.0);
        doc->SetJob(job);
        EXPECT_EQ(doc->GetJob(), job);
        EXPECT_EQ(job->GetRetractHeight(), 4.0);
        EXPECT_EQ(job->GetStock(), stock);
        // The stock is shared rather than moved, so the replaced job still holds it.
        EXPECT_EQ(previous->GetStock(), stock);
    }
}

} // namespace

namespace {

// Counts document-change broadcasts, so a test can tell one notice for a whole change from
// several.
class ChangeLog : public CEventWatcher
{
public:
    void OnDocumentChanged(CTolvaneDoc*) override { ++changes; }
    int changes = 0;
};

// A document with a block, one operation and all flags clear. The clearing has to come last,
// because adding the operation marks the document modified through its job.
struct Document
{
    std::shared_ptr<CTolvaneDoc> doc = std::make_shared<CTolvaneDoc>();
    std::shared_ptr<CMachineOp> op = std::make_shared<op_fixtures::FixtureOp3D>();

    Document()
    {
        doc->SetGeometry(job_test::BlockModel(tl::Bounds(Point(0, 0, 0), Point(10, 10, 10))));
        EXPECT_TRUE(doc->GetJob()->AddMachineOp(op));
        op->ClearDirty();
        doc->ClearModified();
    }
};

TEST(TolvaneDocChangePath, EveryCommitMarksTheDocumentCountsARevisionAndMakesStaleWhatItAffects)
{
    struct Case
    {
        const char* name;
        CTolvaneDoc::Stale stale;
        bool withEntry;
        bool opStale;
    };
    // The first case still marks the document modified and raises its revision; it differs in
    // leaving the operation up to date.
    const Case cases[] = {
        {"a setting no toolpath depends on", CTolvaneDoc::Stale::Nothing, false, false},
        {"a job setting", CTolvaneDoc::Stale::AllOperations, false, true},
        {"an undoable change", CTolvaneDoc::Stale::AllOperations, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document d;
        ChangeLog log;
        const std::uint64_t before = d.doc->GetRevision();
        int undone = 0;
        d.doc->Commit(c.stale, c.withEntry ? Entry(undone) : nullptr);
        EXPECT_TRUE(d.doc->IsModified());
        // The test asks for a greater revision, not for a step of exactly one.
        EXPECT_GT(d.doc->GetRevision(), before);
        EXPECT_EQ(d.op->IsDirty(), c.opStale);
        EXPECT_EQ(d.doc->CanUndo(), c.withEntry);
        EXPECT_EQ(log.changes, 1);
    }
}

TEST(TolvaneDocChangePath, ApplyMakesTheChangeAndRecordsTheEntryItReturns)
{
    Document d;
    int undone = 0;
    bool applied = false;
    // The callable makes the change and returns the entry that reverses it, so the change is done
    // before its entry can be recorded.
    const auto entry = d.doc->Apply(
        [&] {
            applied = true;
            return Entry(undone);
        },
        CTolvaneDoc::Stale::AllOperations);
    EXPECT_TRUE(applied);
    ASSERT_EQ(d.doc->GetUndoList().size(), 1u);
    EXPECT_EQ(d.doc->GetUndoList().back(), entry);
    EXPECT_TRUE(d.op->IsDirty());
}

TEST(TolvaneDocChangePath, UndoMarksEveryOperationStaleAndTheDocumentModified)
{
    Document d;
    int undone = 0;
    // Committed as affecting no toolpath, yet the undo must mark the operation stale whatever the
    // commit declared.
    d.doc->Commit(CTolvaneDoc::Stale::Nothing, Entry(undone));
    d.doc->ClearModified();
    ChangeLog log;
    EXPECT_TRUE(d.doc->Undo());
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(d.op->IsDirty()) << "an undo may restore anything a toolpath depends on";
    EXPECT_TRUE(d.doc->IsModified());
    EXPECT_EQ(log.changes, 1);
}

TEST(TolvaneDocChangePath, InstallingAJobIsACommittedChange)
{
    Document d;
    ChangeLog log;
    const std::uint64_t before = d.doc->GetRevision();
    // Installing the same job again still counts as a change, but it leaves no undo entry.
    d.doc->SetJob(d.doc->GetJob());
    EXPECT_TRUE(d.doc->IsModified());
    EXPECT_GT(d.doc->GetRevision(), before);
    EXPECT_TRUE(d.op->IsDirty()) << "its toolpath was made for the job as it was";
    EXPECT_EQ(log.changes, 1);
    EXPECT_FALSE(d.doc->CanUndo());
}

TEST(TolvaneDocChangePath, ASaveMarksOnlyTheRevisionItWrote)
{
    Document d;
    d.doc->Commit(CTolvaneDoc::Stale::Nothing);
    // MarkSaved takes the revision that was written. The next commit moves the document past it,
    // so marking this older number must leave the document modified.
    const std::uint64_t written = d.doc->GetRevision();
    // An edit lands while the file is written.
    d.doc->Commit(CTolvaneDoc::Stale::Nothing);
    d.doc->MarkSaved(written);
    EXPECT_TRUE(d.doc->IsModified()) << "the edit made during the save is not in the file";
    d.doc->MarkSaved(d.doc->GetRevision());
    EXPECT_FALSE(d.doc->IsModified());
}

} // namespace

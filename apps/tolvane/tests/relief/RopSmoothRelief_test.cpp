/*
 * Runs the smoothing operation on small reliefs and checks its parameter limits, texts, computed
 * heights, undo, cancelling, use from a worker thread and redraw rate. ScriptedUi and RecordingBar
 * take the place of the dialog and the progress bar: a test scripts an answer or a stop, then
 * reads back what was recorded. SilentExecute either smooths the relief in place or, after
 * SetGridHandOver, passes grids to a receiver and leaves the relief alone. Runs and edits both
 * fill an undo record, which the tests play back against the starting values.
 */
#include "relief/relief_fixtures.h"

#include "relief/RopSmoothRelief.h"
#include "tl/core/file_utils.h"
#include "tl/core/tlProgressBar.h"
#include "view/RenderStandard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using relief_test::Picture;
using relief_test::Relief;
using relief_test::ReliefOf;

/// Answers the level dialog with a scripted level (or cancels) and counts
/// the other requests.
struct ScriptedUi : SmoothReliefUi
{
    // The offered level is stored before the decision, so a test can check what the dialog was
    // given. On cancel the reference keeps its value.
    bool AskLevel(int& level) override
    {
        ++asked;
        shown = level;
        if (!accept) return false;
        level = answer;
        return true;
    }
    void FocusMainFrame() override { ++focus; }
    void RefreshView() override { ++refreshes; }

    bool accept = true;
    int answer = 50;
    // Stays at -1, outside the range of levels, until AskLevel is called.
    int shown = -1;
    int asked = 0;
    int focus = 0;
    int refreshes = 0;
};

// Records what a run reports and can end it: Update answers false once the value reaches stopAt,
// and the operation takes that as a request to stop.
struct RecordingBar : tlProgressBar
{
    bool Update(int value) override
    {
        updates.push_back(value);
        return value < stopAt;
    }
    void Finish() override { ++finished; }
    void Start() override { ++started; }
    void SetMessage(const std::wstring&) override {}
    void Configure(int minimum, int maximum, const std::wstring& title) override
    {
        range = {minimum, maximum};
        this->title = title;
    }

    // Far above the 500 iterations of a full run, so the bar stops nothing unless a test lowers
    // it.
    int stopAt = 1 << 30;
    std::vector<int> updates;
    std::pair<int, int> range{-1, -1};
    std::wstring title;
    int started = 0;
    int finished = 0;
};

TEST(RopSmoothRelief, NewOperationsAndTheirTexts)
{
    const auto op = tlRopSmoothRelief::CreateSmooth();
    EXPECT_EQ(op->GetLevel(), 50);
    EXPECT_EQ(op->GetIterations(), 500);
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(op->GetRevision(), 0);
    // The description and the script line both carry the level and the iteration count, so
    // changing a default changes these texts too.
    EXPECT_EQ(op->GetDescription(), L"Smooth (Level=50, 500 Iterations)");
    EXPECT_EQ(op->GetScript(), "tl.AddSmoothOperation(50,500)");
    EXPECT_EQ(std::string(op->GetName()), "Smooth Relief");
    EXPECT_EQ(op->GetIcon().GetWidth(), 20);

    struct Case
    {
        int level, iterations, wantLevel, wantIterations;
    };
    // Levels are clamped to the nearest end, so -5 becomes 0 and 250 becomes 100. An iteration
    // count outside 1 to 500 falls back to 500 instead: 0 gives 500, not 1. The last two cases are
    // the ends that are still accepted.
    for (const Case& c : {Case{-5, 0, 0, 500}, Case{250, -1, 100, 500}, Case{7, 501, 7, 500},
                          Case{7, 1, 7, 1}, Case{7, 500, 7, 500}}) {
        const tlRopSmoothRelief made(c.level, c.iterations);
        EXPECT_EQ(made.GetLevel(), c.wantLevel) << c.level;
        EXPECT_EQ(made.GetIterations(), c.wantIterations) << c.iterations;
    }
}

TEST(RopSmoothRelief, EditingParametersIsUndoneWhileTheOperationLives)
{
    auto op = std::make_shared<tlRopSmoothRelief>(30, 20);
    auto ui = std::make_shared<ScriptedUi>();
    op->SetUi(ui);
    std::shared_ptr<undo::tlUndo> undo;

    // A cancelled dialog must leave no trace: no undo record, no dirty flag and no new revision.
    ui->accept = false;
    EXPECT_FALSE(op->EditParameters(nullptr, undo));
    EXPECT_FALSE(undo);
    EXPECT_EQ(op->GetLevel(), 30);
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(op->GetRevision(), 0);

    ui->accept = true;
    // The dialog path limits the level more tightly than the constructor, which accepts 100: here
    // 100 is stored as 99. The accepted edit also puts the iterations back from 20 to 500.
    ui->answer = 100;
    ASSERT_TRUE(op->EditParameters(nullptr, undo));
    EXPECT_EQ(ui->shown, 30);
    EXPECT_EQ(op->GetLevel(), 99);
    EXPECT_EQ(op->GetIterations(), 500);
    EXPECT_TRUE(op->IsDirty());
    EXPECT_EQ(op->GetRevision(), 1);
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->GetName(), L"Edit Smooth Parameters");

    // A clone keeps the dirty flag and counts one revision beyond its source, here 1 + 1 = 2. The
    // copy saved before the edit got its revision the same way, 0 + 1 = 1.
    const auto clone = std::static_pointer_cast<tlRopSmoothRelief>(op->Clone());
    EXPECT_TRUE(clone->IsDirty());
    EXPECT_EQ(clone->GetRevision(), 2);

    // Undo restores both parameters, but the operation stays dirty and its revision rises to 2
    // instead of going back to 0, so the restored state still counts as a change.
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(op->GetLevel(), 30);
    EXPECT_EQ(op->GetIterations(), 20);
    EXPECT_TRUE(op->IsDirty());
    EXPECT_EQ(op->GetRevision(), 2) << "the saved copy's revision (1) + 1";

    // Once nothing else holds the operation, undoing its edit does nothing.
    std::shared_ptr<undo::tlUndo> orphan;
    // The dialog still answers 100, so this edit succeeds and fills a second record. Releasing op
    // afterwards shows that the record does not keep its operation alive.
    ASSERT_TRUE(op->EditParameters(nullptr, orphan));
    undo.reset();
    op.reset();
    EXPECT_FALSE(orphan->Undo());
}

TEST(RopSmoothRelief, SmoothingAPngReliefGivesTheWorkedValuesExportsAndUndoes)
{
    // wxWidgets can write and read PNG files only once a handler for them is registered, so this
    // comes before the first SaveFile.
    InitImageHandlers();
    const std::string dir = testing::TempDir();
    const std::string png = dir + "/smooth_spike.png";
    // One white pixel in the middle of the top picture row.
    ASSERT_TRUE(Picture(3, 3, [](int c, int r) {
                    return c == 1 && r == 0 ? 255 : 0;
                }).SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    wxImage read;
    ASSERT_TRUE(read.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    auto relief = Relief(read, 1.0, 10.0);
    // Asks the relief for its grid on every call, so the same lambda still reads the current
    // heights if a run or an undo has installed another grid.
    const auto z = [&](int i, int j) { return relief->GetGrid()->GetData(i, j).z; };
    ASSERT_EQ(z(1, 2), 10.0f) << "the top picture row is the last grid row";

    auto op = std::make_shared<tlRopSmoothRelief>(50, 2);
    auto ui = std::make_shared<ScriptedUi>();
    op->SetUi(ui);
    std::shared_ptr<undo::tlUndo> undo;
    ASSERT_TRUE(op->SilentExecute(relief.get(), undo, tl::make_progress()));
    // Each iteration starts at rest and moves a cell by 0.0008 times its
    // force: ten times the pull of its neighbours plus five times the pull
    // of its loaded height (level 50). The spike, with three neighbours,
    // loses 0.24 and then 0.23136.
    struct Cell
    {
        int i, j;
        double z;
    };
    // Cell (1, 1) rises by 0.0008 * 10 * 10 = 0.08 in the first iteration. In the second the spike
    // at 9.76 pulls it up by 9.68, three neighbours at 0 pull it down by 0.24 and its loaded
    // height adds -0.4 to the force: 0.0008 * (94.4 - 0.4) = 0.0752, which gives 0.1552. Cell (0,
    // 0) is three steps from the spike, so two iterations cannot reach it.
    for (const Cell& c : {Cell{1, 2, 9.52864}, Cell{1, 1, 0.1552}, Cell{0, 2, 0.15648}, Cell{2, 2, 0.15648},
                          Cell{0, 1, 0.00128}, Cell{1, 0, 0.00064}, Cell{0, 0, 0.0}})
        EXPECT_NEAR(z(c.i, c.j), c.z, 1e-5) << c.i << ", " << c.j;
    EXPECT_EQ(op->GetIterations(), 2);
    // A run raises the revision but does not make the operation dirty, unlike an edit of its
    // parameters.
    EXPECT_FALSE(op->IsDirty());
    EXPECT_EQ(op->GetRevision(), 1);
    EXPECT_EQ(ui->focus, 1);
    EXPECT_GE(ui->refreshes, 1);

    // The smoothed relief read back from its three exports.
    ASSERT_TRUE(relief->SaveHeightImage(dir + "/smooth_heights.png"));
    wxImage heights;
    ASSERT_TRUE(heights.LoadFile(wxString::FromUTF8(dir + "/smooth_heights.png"), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(heights.GetRed(1, 0), 255) << "the spike, top middle";
    EXPECT_EQ(heights.GetRed(0, 2), 0) << "cell (0, 0), bottom left";
    ASSERT_TRUE(relief->SaveMeshFast(dir + "/smooth_mesh.stl"));
    std::string stl;
    ASSERT_TRUE(readFile(dir + "/smooth_mesh.stl", stl));
    // A binary STL has an 80 byte header, a 4 byte count and 50 bytes per triangle. The 3 x 3
    // cells span 2 x 2 squares of two triangles each, hence 8.
    ASSERT_EQ(stl.size(), 84u + 8 * 50);
    float top = 0.0f;
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c) {
            float v = 0.0f;
            // Within a triangle the normal takes the first 12 bytes and each corner 12 more, with
            // z 8 bytes into the corner. Corner 0 of triangle 0 thus has its z at 84 + 12 + 8 =
            // 104. The copy avoids reading a float from an unaligned address.
            std::memcpy(&v, stl.data() + 84 + k * 50 + 12 * (c + 1) + 8, 4);
            top = std::max(top, v);
        }
    EXPECT_NEAR(top, 9.52864, 1e-5);
    ASSERT_TRUE(relief->SaveMeshFast(dir + "/smooth_mesh.dxf"));
    std::string dxf;
    ASSERT_TRUE(readFile(dir + "/smooth_mesh.dxf", dxf));
    std::size_t faces = 0;
    // Searching on from at + 1 steps past the match just counted; from at itself the loop would
    // find it again without end.
    for (auto at = dxf.find("3DFACE"); at != std::string::npos; at = dxf.find("3DFACE", at + 1)) ++faces;
    EXPECT_EQ(faces, 8u);
    for (const char* name :
         {"/smooth_spike.png", "/smooth_heights.png", "/smooth_mesh.stl", "/smooth_mesh.dxf"})
        std::remove((dir + name).c_str());

    ASSERT_TRUE(undo);
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(z(1, 2), 10.0f);
    EXPECT_EQ(z(1, 1), 0.0f);
}

TEST(RopSmoothRelief, CancelledRunsKeepWhatWasReachedAndStillSucceed)
{
    // Side neighbours differ by 3 everywhere, so even one iteration would move the heights.
    // Finding them unchanged proves that none ran.
    auto relief = ReliefOf(4, 4, [](int i, int j) { return (i + j) % 2 ? 3.0 : 0.0; });
    const auto before = relief->CopyGrid();
    auto op = tlRopSmoothRelief::CreateSmooth();
    const auto killed = tl::make_progress();
    killed->kill();
    std::shared_ptr<undo::tlUndo> undo;
    ASSERT_TRUE(op->SilentExecute(relief.get(), undo, killed));
    EXPECT_TRUE(undo);
    EXPECT_EQ(op->GetIterations(), 0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(relief->GetGrid()->GetData(i, j).z, before->GetData(i, j).z);

    // The progress bar hears of every tenth iteration and can stop the run.
    auto bar = std::make_shared<RecordingBar>();
    auto full = tlRopSmoothRelief::CreateSmooth();
    std::shared_ptr<undo::tlUndo> undo2;
    ASSERT_TRUE(full->SilentExecute(relief.get(), undo2, std::shared_ptr<tlProgressBar>(bar)));
    // Reports come at 0, 10 and so on up to 490, which makes 50; none follows for 500.
    ASSERT_EQ(bar->updates.size(), 50u);
    EXPECT_EQ(bar->updates.front(), 0);
    EXPECT_EQ(bar->updates.back(), 490);
    EXPECT_EQ(bar->range, std::make_pair(0, 500));
    EXPECT_EQ(bar->title, L"Smoothing Relief");
    EXPECT_EQ(bar->started, 1);
    EXPECT_EQ(bar->finished, 1);

    auto stopping = std::make_shared<RecordingBar>();
    stopping->stopAt = 20;
    auto partial = tlRopSmoothRelief::CreateSmooth();
    ASSERT_TRUE(partial->SilentExecute(relief.get(), undo2, std::shared_ptr<tlProgressBar>(stopping)));
    // The bar accepts 0 and 10 and refuses 20 before that iteration runs, so iterations 0 to 19
    // are done.
    EXPECT_EQ(partial->GetIterations(), 20);

    EXPECT_FALSE(partial->SilentExecute(nullptr, undo2, tl::make_progress()));
}

TEST(RopSmoothRelief, WithAGridHandOverARunOnAWorkerLeavesTheReliefToItsReceiver)
{
    // Integer division makes blocks of 3 x 3 cells: cell (0, 0) lies in a block at 0 and cell (3,
    // 0) in one at 3.
    const auto checker = [](int i, int j) { return (i / 3 + j / 3) % 2 ? 3.0 : 0.0; };
    auto relief = ReliefOf(30, 20, checker);
    auto alone = ReliefOf(30, 20, checker);
    {
        auto op = tlRopSmoothRelief::CreateSmooth();
        std::shared_ptr<undo::tlUndo> undo;
        ASSERT_TRUE(op->SilentExecute(alone.get(), undo, tl::make_progress()));
    }

    // The run goes on a worker while this thread reads the relief, as the
    // view does; the grids come out through the hand-over only.
    const auto grid = relief->GetGrid();
    // Taken before the worker starts, to show later that the run neither swapped the grid nor
    // counted a change on the relief.
    const auto stamp = relief->GetChangeCount().GetCount();
    auto op = tlRopSmoothRelief::CreateSmooth();
    std::vector<std::shared_ptr<ReliefGrid>> handed;
    op->SetGridHandOver([&](std::shared_ptr<ReliefGrid> heights) { handed.push_back(std::move(heights)); });
    std::shared_ptr<undo::tlUndo> undo;
    bool smoothed = false;
    std::thread worker([&] { smoothed = op->SilentExecute(relief.get(), undo, tl::make_progress()); });
    std::vector<CFace2> triangles;
    for (int i = 0; i < 5; ++i) {
        triangles.clear();
        TriangulateRelief(*relief, triangles);
    }
    // The worker writes smoothed, undo and handed without a lock, so this thread may read them
    // only after the join.
    worker.join();
    ASSERT_TRUE(smoothed);
    EXPECT_EQ(relief->GetGrid(), grid);
    EXPECT_EQ(relief->GetChangeCount().GetCount(), stamp);
    ASSERT_EQ(handed.size(), 501u) << "before every iteration and once at the end";
    for (const auto& heights : handed) {
        ASSERT_TRUE(heights);
        // Each grid must be a separate object that the operation no longer holds; otherwise the
        // receiver could be reading heights that the worker is still changing.
        EXPECT_NE(heights, grid);
        EXPECT_EQ(heights.use_count(), 1) << "held by nothing else";
    }

    // The receiver installs the last grid: the heights of a run alone.
    ASSERT_TRUE(relief->ReplaceGrid(handed.back()));
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 30; ++i)
            ASSERT_EQ(relief->GetHeight(i, j), alone->GetHeight(i, j)) << i << ", " << j;
    ASSERT_TRUE(undo);
    // The record made on the worker also works after the receiver, and not the operation, has
    // installed the result.
    ASSERT_TRUE(undo->Undo());
    EXPECT_EQ(relief->GetHeight(0, 0), 0.0);
    EXPECT_EQ(relief->GetHeight(3, 0), 3.0);
}

TEST(RopSmoothRelief, RedrawsAreAskedAtMostOncePer100Milliseconds)
{
    auto relief = ReliefOf(60, 60, [](int i, int j) { return (i * j) % 5; });
    auto op = tlRopSmoothRelief::CreateSmooth();
    auto ui = std::make_shared<ScriptedUi>();
    op->SetUi(ui);
    std::shared_ptr<undo::tlUndo> undo;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(op->SilentExecute(relief.get(), undo, tl::make_progress()));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_EQ(op->GetIterations(), 500);
    EXPECT_GE(ui->refreshes, 2) << "during the run and once at its end";
    // Allows one redraw per full 100 ms plus two, for the first and the closing one: a run of 350
    // ms may ask for at most 5.
    EXPECT_LE(ui->refreshes, ms / 100 + 2);
}

} // namespace

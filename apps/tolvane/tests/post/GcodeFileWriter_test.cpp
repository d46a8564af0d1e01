// A job's G-code files, one per setup through the chosen post: the post and
// file choice per setup, the home height, the chord tolerance for arcs, and
// what a cancelled or failed write leaves behind.

#include "post/GcodeFileWriter.h"
#include "post/scripted_post_dialogs.h"

#include "ops/machine_op_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/paths/CMove.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "controller/Preferences.h"
#include "core/test_temp.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tolvane/job/Job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using op_fixtures::FixtureOp3D;
using post_test::ScriptedDialogs;
using Outcome = GcodeFileWriter::Outcome;

// The post without arc templates. The tests lean on its exact output: START makes the program open
// with "(HOMEZH" and the height to four decimals, END makes it close with "M30", and the chord
// test expects X, Y and Z in every G1 line.
const char* const kPostBody = "FORMAT=[X|@| X|1.4]\nFORMAT=[Y|@| Y|1.4]\nFORMAT=[Z|@| Z|1.4]\n"
                              "FORMAT=[ZH|@|ZH|1.4]\n"
                              "START=(HOME[ZH])\nRETRACT_MOVE=G0[Z]\nRAPID_RATE_MOVE=G0[X][Y][Z]\n"
                              "FEED_RATE_MOVE=G1[X][Y][Z]\nEND=M30\n";
// Appended to the body to make the second post. The arc from ArcOp then comes out as a line with
// "G3 X0.0000 Y10.0000", which several tests search for as proof that the cut was written.
const char* const kArcTemplates = "CW_ARC_MOVE=G2[X][Y][I][J]\nCCW_ARC_MOVE=G3[X][Y][I][J]\n";

/// A quarter arc of radius 10 about the origin, 1 deep, from (10, 0) to (0, 10).
std::shared_ptr<FixtureOp3D> ArcOp()
{
    auto op = std::make_shared<FixtureOp3D>();
    op->SetTool(setup_fixture::FlatEndMillMM(6.0));
    // The plunge gives only a depth, so it goes down where the rapid stopped, at (10, 0), and the
    // arc starts from that same point at the same depth of -1. The closing true makes the arc
    // counter-clockwise, hence G3 in the programs.
    op->SetMoves({CRapidMove::Make(Pointf(10, 0, 5)), CPlungeMove::Make(-1.0),
                  CArcMoveXY::Make(Pointf(10, 0, -1), Pointf(0, 10, -1), Pointf(0, 0, -1), true),
                  CRetractMove::Make()});
    return op;
}

/// A block 60 x 40 x 20 with program zero on its top and 5 mm of retract.
std::shared_ptr<CJob> Job(bool flip)
{
    auto job = CJob::Create();
    // The setups are made first, so the stock, program zero and retract height below are set on a
    // job that already has both of them.
    if (flip) job->MakeFlipSetups();
    job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
    job->SetProgramZeroModes(0, 0, 1);
    job->SetRetractHeight(5.0);
    return job;
}

// Gives each test its own folder tree with two posts and an empty output folder, scripted answers
// in place of the user, and a progress run that happens inside the call to Write. A test queues
// its answers first, calls Write, then looks at the outcomes, the recorded requests and messages,
// and the files on disk.
class GcodeFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so tests running side by side do not share files.
        // Clearing the folder first removes what an interrupted run may have left.
        m_root = tl::test::TempPath(std::string("gcode_") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Posts");
        fs::create_directories(m_root / "out");
        // Choose picks a post by its place in the list, and counts on arcs.con being 0 and
        // lines.con being 1. A post that lands ahead of them would shift both numbers.
        AddPost("arcs.con", "Arcs", std::string(kPostBody) + kArcTemplates);
        AddPost("lines.con", "Lines", kPostBody);
    }
    void TearDown() override { fs::remove_all(m_root); }

    void AddPost(const std::string& file, const std::string& description, const std::string& body) const
    {
        // Binary mode keeps the line ends as they are on every platform. The stream is a
        // temporary, so the file is flushed and closed when the statement ends.
        std::ofstream(m_root / "Posts" / file, std::ios::binary)
            << "DESCRIPTION=\"" << description << "\"\nFILE_EXTENSION=\"nc\"\n"
            << body;
    }
    std::wstring PostsDir() const { return (m_root / "Posts").wstring() + L"/"; }
    fs::path Out(const std::string& name) const { return m_root / "out" / name; }
    /// The user picks post `filter` (0 Arcs, 1 Lines) and the file `name`.
    void Choose(int filter, const std::string& name)
    {
        // The name carries no extension. The tests look for "name.nc", so they also check that the
        // post's FILE_EXTENSION is added. Answers are used in the order they are queued, one per
        // save dialog.
        m_dialogs.saves.push_back({PostDialogs::kOk, filter, Out(name).wstring()});
    }
    void Skip() { m_dialogs.saves.push_back({PostDialogs::kCancel, 0, L""}); }

    /// Runs the task at once on a fresh tree; `m_killAfter` steps into it the
    /// user presses Cancel.
    std::vector<Outcome> Write(CJob& job)
    {
        // A new writer is built for each call, but the preferences and dialogs belong to the
        // fixture, so a second Write in one test adds to the same records unless m_dialogs is
        // replaced.
        GcodeFileWriter writer(
            PostsDir(), m_prefs, m_dialogs,
            [this](std::function<void(std::shared_ptr<tl::progress>)> task, const std::wstring& title) {
                m_titles.push_back(title);
                auto progress = tl::make_progress();
                // The hook below captures nothing and reaches its state through statics. They are
                // set before the hook is installed, so its first call already finds the right tree
                // and a count of zero.
                s_root = progress;
                s_steps = 0;
                s_killAfter = m_killAfter;
                tl::progress::set_step_hook([] {
                    // The count goes up before the comparison: with 0 the very first step cancels,
                    // with 3 three steps pass and the fourth cancels. A negative value stops the
                    // test at its first half, so nothing is counted or cancelled.
                    if (s_killAfter >= 0 && ++s_steps > s_killAfter) s_root->kill();
                });
                task(progress);
                // The hook goes before s_root is reset, since a step taken in between would call
                // kill through an empty pointer.
                tl::progress::set_step_hook(nullptr);
                s_root.reset();
                // Tells the writer whether the user cancelled, which it cannot learn from the task
                // having returned.
                return progress->is_killed();
            });
        return writer.Write(job, Dimension::MM);
    }
    static std::string Read(const fs::path& path)
    {
        std::string text;
        // A file that cannot be read fails the test here but does not stop it, so the caller's own
        // checks still run on whatever text there is.
        EXPECT_TRUE(readFile(path.wstring(), text)) << path;
        return text;
    }

    fs::path m_root;
    Preferences m_prefs;
    ScriptedDialogs m_dialogs;
    std::vector<std::wstring> m_titles;
    // Read at the start of each Write and kept afterwards, so a test that sets it must put it back
    // to -1 before a run that should finish.
    int m_killAfter = -1;
    static inline std::shared_ptr<tl::progress> s_root;
    static inline int s_steps = 0;
    static inline int s_killAfter = -1;
};

TEST_F(GcodeFiles, AFlipJobAsksPerSetupAndHomesAtTheFirstSetupsHeight)
{
    auto job = Job(true);
    ASSERT_TRUE(job->AddMachineOp(ArcOp()));
    // The second setup's program zero moved, so that the two setups' retract
    // planes differ.
    const std::shared_ptr<cam_setup> bottomSetup = job->GetSetup(1);
    // The program zero is changed in a local copy and has no effect on the setup until it is
    // handed back with SetProgramZero.
    CProgramZero moved = bottomSetup->GetProgramZero();
    moved.SetOrigin(moved.GetOrigin() + Point(0, 0, 7));
    bottomSetup->SetProgramZero(moved);
    const double home = job->GetSafeHeight();
    // Were the two heights equal, the HOME check below would pass whichever setup's height was
    // written.
    ASSERT_NE(home, job->GetRetractZ(job->GetSetup(1)->GetProgramZero()));

    struct Case
    {
        std::string name;
        bool cancelFirst;
        std::vector<Outcome> outcomes;
    };
    const std::vector<Case> cases = {
        {"both setups written", false, {Outcome::Written, Outcome::Written}},
        {"cancelling the first still offers the second", true, {Outcome::Skipped, Outcome::Written}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh folder, top.nc from the first case would still be there in the second,
        // which expects it to be absent.
        fs::remove_all(m_root / "out");
        fs::create_directories(m_root / "out");
        // Also drops the requests and messages of the case before, so the counts below concern
        // this case alone.
        m_dialogs = ScriptedDialogs();
        if (c.cancelFirst)
            Skip();
        else
            Choose(0, "top");
        Choose(0, "bottom");
        EXPECT_EQ(Write(*job), c.outcomes);
        ASSERT_EQ(m_dialogs.requests.size(), 2u);
        EXPECT_EQ(m_dialogs.requests[0].title, L"Top Setup");
        EXPECT_EQ(m_dialogs.requests[1].title, L"Bottom Setup");
        EXPECT_EQ(fs::exists(Out("top.nc")), !c.cancelFirst);
        const std::string bottom = Read(Out("bottom.nc"));
        std::ostringstream expected;
        // Four decimals, to match the post's ZH format. A height of 5 would read "(HOMEZH5.0000)".
        expected.precision(4);
        expected << std::fixed << "(HOMEZH" << home << ")";
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the program begins with the line.
        EXPECT_EQ(bottom.rfind(expected.str(), 0), 0u) << bottom;
        EXPECT_TRUE(bottom.ends_with("M30\n")) << bottom;
        EXPECT_TRUE(m_dialogs.messages.empty());
    }
}

TEST_F(GcodeFiles, AThreeAxisJobGivesOneFileAndSavingAgainWritesTheSame)
{
    auto job = Job(false);
    ASSERT_TRUE(job->AddMachineOp(ArcOp()));
    Choose(0, "part");
    EXPECT_EQ(Write(*job), std::vector<Outcome>{Outcome::Written});
    // Counted before the second Write, because the requests of both runs pile up in the same
    // dialogs object.
    EXPECT_EQ(m_dialogs.requests.size(), 1u);
    EXPECT_EQ(m_titles, std::vector<std::wstring>{L"Writing Toolpath"});
    const std::string first = Read(Out("part.nc"));
    EXPECT_NE(first.find("G3 X0.0000 Y10.0000"), std::string::npos) << first;

    // The same file again: the overwrite question is answered OK.
    Choose(0, "part");
    m_dialogs.replies.push_back(PostDialogs::kOk);
    EXPECT_EQ(Write(*job), std::vector<Outcome>{Outcome::Written});
    // Equal text also means that nothing which changes between runs, such as a time, may enter the
    // program.
    EXPECT_EQ(Read(Out("part.nc")), first);
}

TEST_F(GcodeFiles, ChordToleranceComesFromTheFirstEnabledOperation)
{
    struct Case
    {
        std::string name;
        std::vector<std::pair<bool, double>> ops; // enabled, tolerance mm
        double expectedMM;
    };
    // With nothing enabled the result is the same 0.0254 as with no operation at all: the disabled
    // 0.5 is not used as a last resort.
    const std::vector<Case> cases = {
        {"no operation", {}, 0.0254},
        {"the first", {{true, 0.05}, {true, 0.2}}, 0.05},
        {"a disabled first is passed over", {{false, 0.5}, {true, 0.01}}, 0.01},
        {"none enabled", {{false, 0.5}}, 0.0254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = Job(false);
        std::vector<std::shared_ptr<FixtureOp3D>> ops;
        for (size_t i = 0; i < c.ops.size(); ++i) {
            // The operations are kept here as well as in the job, so the second loop can still
            // change the ones the job holds.
            ops.push_back(ArcOp());
            ASSERT_TRUE(job->AddMachineOp(ops.back()));
        }
        // Adding gives every operation the job's tolerance: set them after.
        for (size_t i = 0; i < c.ops.size(); ++i) {
            ops[i]->SetTolerance(Dimension::FromMM(c.ops[i].second));
            ops[i]->SetEnabled(c.ops[i].first);
        }
        EXPECT_NEAR(GcodeChordTolerance(*job).GetMM(), c.expectedMM, 1e-9);
    }
}

TEST_F(GcodeFiles, APostWithoutArcsWritesChordsWithinTheTolerance)
{
    auto job = Job(false);
    auto skipped = ArcOp();
    auto used = ArcOp();
    ASSERT_TRUE(job->AddMachineOp(skipped));
    ASSERT_TRUE(job->AddMachineOp(used));
    // The disabled operation comes first and is far coarser. Chords made to its 0.5 would fail the
    // check against 0.01 at the end.
    skipped->SetTolerance(Dimension::FromMM(0.5));
    skipped->SetEnabled(false);
    used->SetTolerance(Dimension::FromMM(0.01));
    Choose(1, "lines");
    ASSERT_EQ(Write(*job), std::vector<Outcome>{Outcome::Written});

    // The feed moves at the arc's depth, in order, starting at (10, 0).
    std::istringstream lines(Read(Out("lines.nc")));
    // The start is put in by hand, because the first chord's own line states only where it ends.
    // If the plunge also writes this point, the repeat does no harm: its midpoint still lies on
    // the arc.
    std::vector<Point> points = {Point(10, 0, -1)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("G1")) continue;
        const size_t x = line.find('X'), y = line.find('Y'), z = line.find('Z');
        // A letter that is not found gives npos, and npos + 1 wraps to 0, so atof would quietly
        // parse the line from its beginning.
        ASSERT_TRUE(x != std::string::npos && y != std::string::npos && z != std::string::npos) << line;
        const double depth = std::atof(line.c_str() + z + 1);
        if (std::abs(depth + 1.0) > 1e-6) continue;
        points.emplace_back(std::atof(line.c_str() + x + 1), std::atof(line.c_str() + y + 1), depth);
    }
    // Guards against a loop that checks next to nothing. A quarter of radius 10 held to 0.01 needs
    // about 18 chords.
    ASSERT_GT(points.size(), 3u);
    EXPECT_NEAR(points.back().x, 0.0, 1e-4);
    EXPECT_NEAR(points.back().y, 10.0, 1e-4);
    // Four decimals leave up to 0.00005 of error in X and in Y, about 0.00007 together, which this
    // covers.
    const double rounding = 1e-4;
    for (size_t k = 1; k < points.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(std::hypot(points[k].x, points[k].y), 10.0, rounding);
        // Both ends lie on the circle, so a chord is farthest from the arc at its midpoint. Three
        // chords of 30 degrees would have midpoints at 10 cos 15 = 9.659 and stray by 0.341.
        const double mid =
            std::hypot(0.5 * (points[k].x + points[k - 1].x), 0.5 * (points[k].y + points[k - 1].y));
        EXPECT_LE(10.0 - mid, 0.01 + rounding) << "a chord strays too far from the arc";
    }
}

TEST_F(GcodeFiles, AnUnfinishedProgramLeavesTheFileAsItWasAndTheUserTold)
{
    struct Case
    {
        std::string name;
        int killAfter;   // progress steps before the cancel; -1 none
        bool brokenMove; // a move without a number in it
        bool existing;   // an older program of that name is overwritten
        Outcome outcome;
        std::wstring caption;
    };
    const std::vector<Case> cases = {
        {"cancelled before the first move", 0, false, false, Outcome::Cancelled, L"Warning"},
        {"cancelled half-way", 3, false, false, Outcome::Cancelled, L"Warning"},
        {"a value that is not a number", -1, true, false, Outcome::Failed, L"Error"},
        {"overwriting, cancelled half-way", 3, false, true, Outcome::Cancelled, L"Warning"},
        {"overwriting, a value that is not a number", -1, true, true, Outcome::Failed, L"Error"},
    };
    // The zero byte and 0xff show that the old file is kept as bytes and not as text. The space
    // after \xff ends the escape, which would otherwise take in the b of "binary".
    const char olderBytes[] = "(older program)\nG0 Z5\n\0\xff binary tail";
    // The length is given because a string built from the pointer alone would stop at the zero
    // byte. The minus one leaves out the literal's own terminator.
    const std::string older(olderBytes, sizeof olderBytes - 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "out");
        fs::create_directories(m_root / "out");
        if (c.existing) std::ofstream(Out("part.nc"), std::ios::binary) << older;
        auto job = Job(false);
        auto op = ArcOp();
        std::vector<std::shared_ptr<CMove>> moves = op->GetMoves();
        // Makes the program long enough that a cancel after three steps comes before its end.
        for (int i = 0; i < 10; ++i) moves.push_back(CMultiLinearMove::Make(Pointf(1.0f * i, 1, -1)));
        // The bad move is last, so the failure comes after good moves have already been sent.
        if (c.brokenMove)
            moves.push_back(CMultiLinearMove::Make(Pointf(std::numeric_limits<float>::quiet_NaN(), 1, -1)));
        op->SetMoves(moves);
        ASSERT_TRUE(job->AddMachineOp(op));
        m_dialogs = ScriptedDialogs();
        m_killAfter = c.killAfter;
        Choose(0, "part");
        // Only a file that exists brings up the overwrite question, so only then is an answer
        // queued.
        if (c.existing) m_dialogs.replies.push_back(PostDialogs::kOk);
        EXPECT_EQ(Write(*job), std::vector<Outcome>{c.outcome});
        m_killAfter = -1;
        if (c.existing)
            EXPECT_EQ(Read(Out("part.nc")), older) << "the older program byte for byte";
        else
            EXPECT_FALSE(fs::exists(Out("part.nc"))) << "no file that looks complete";
        // Everything in the folder is counted, whatever its name, so a leftover under a temporary
        // name is caught too: one entry when the older program was there, none otherwise.
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(m_root / "out")) left.push_back(entry.path());
        EXPECT_EQ(left.size(), c.existing ? 1u : 0u) << "no temporary file stays";
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        const std::wstring& told = m_dialogs.messages[0];
        EXPECT_TRUE(told.starts_with(c.caption + L": ")) << toNarrow(told);
        EXPECT_NE(told.find(c.existing ? L"was left as it was" : L"No G-code file was written"),
                  std::wstring::npos)
            << toNarrow(told);
        // The message must name the full path with the added extension, not the name as the user
        // typed it.
        EXPECT_NE(told.find(Out("part.nc").wstring()), std::wstring::npos) << toNarrow(told);
    }
}

TEST_F(GcodeFiles, ASetupWithoutATickedOperationThatCutsGetsNoFile)
{
    // What the inspection's list ticks is what the writer writes: a program
    // of only a header, a retract and a spindle stop must not pass for one.
    const std::wstring refusal = L"Error: No operation with toolpaths is ticked.";
    struct Case
    {
        std::string name;
        bool flip;
        std::function<void(CJob&)> prepare;
        // Empty when no setup has a cut and the whole write is refused with one error. As soon as
        // one setup cuts, there is an entry per setup, and the other one gets NoCut and a warning.
        std::vector<Outcome> outcomes;
        std::vector<std::wstring> asked; // the save dialogs' titles
        std::vector<std::wstring> messages;
    };
    // One arc operation holding `moves`, ticked or not per setup.
    const auto oneOp = [](std::vector<std::shared_ptr<CMove>> moves, std::vector<bool> ticked) {
        // Both vectors are captured by value, since the function is stored in a case and runs long
        // after oneOp has returned.
        return [moves, ticked](CJob& job) {
            auto op = ArcOp();
            op->SetMoves(moves);
            job.AddMachineOp(op);
            // The job puts the added operation into every setup, and each setup has its own tick.
            // The vector must have one entry per setup: one for a plain job, two for a flip job.
            for (unsigned i = 0; i < ticked.size(); ++i)
                job.GetSetup(i)->GetMachineOps()[0]->SetVisible(ticked[i]);
        };
    };
    const std::vector<std::shared_ptr<CMove>> arc = ArcOp()->GetMoves();
    // There are moves here, but only a rapid and a retract, so having moves is not enough to count
    // as a cut.
    const std::vector<std::shared_ptr<CMove>> air = {CRapidMove::Make(Pointf(10, 0, 5)),
                                                     CRetractMove::Make()};
    const std::wstring bottomWarning =
        L"Warning: No operation with toolpaths is ticked in Bottom Setup: it gets no G-code file.";
    const std::wstring topWarning =
        L"Warning: No operation with toolpaths is ticked in Top Setup: it gets no G-code file.";
    const std::vector<Case> cases = {
        {"no operation", false, [](CJob&) {}, {}, {}, {refusal}},
        {"the one operation unticked", false, oneOp(arc, {false}), {}, {}, {refusal}},
        {"the ticked operation has no moves", false, oneOp({}, {true}), {}, {}, {refusal}},
        {"the ticked operation only moves in the air", false, oneOp(air, {true}), {}, {}, {refusal}},
        {"a flip job with nothing ticked in either setup",
         true,
         oneOp(arc, {false, false}),
         {},
         {},
         {refusal}},
        {"a flip job with nothing ticked in the bottom setup",
         true,
         oneOp(arc, {true, false}),
         {Outcome::Written, Outcome::NoCut},
         {L"Top Setup"},
         {bottomWarning}},
        {"a flip job with nothing ticked in the top setup",
         true,
         oneOp(arc, {false, true}),
         {Outcome::NoCut, Outcome::Written},
         {L"Bottom Setup"},
         {topWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_root / "out");
        fs::create_directories(m_root / "out");
        m_dialogs = ScriptedDialogs();
        auto job = Job(c.flip);
        c.prepare(*job);
        ASSERT_EQ(job->GetSetupCount(), c.flip ? 2u : 1u);
        // Files are numbered by dialog and not by setup: when only the bottom setup cuts, its
        // program is part0.
        for (std::size_t i = 0; i < c.asked.size(); ++i) Choose(0, "part" + std::to_string(i));
        EXPECT_EQ(Write(*job), c.outcomes);
        std::vector<std::wstring> asked;
        for (const auto& request : m_dialogs.requests) asked.push_back(request.title);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(m_dialogs.messages, c.messages);
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(m_root / "out")) {
            ++files;
            EXPECT_NE(Read(entry.path()).find("G3 X0.0000 Y10.0000"), std::string::npos) << "the setup's cut";
        }
        EXPECT_EQ(files, c.asked.size());
    }
}

TEST_F(GcodeFiles, AFileThatCannotBeOpenedIsReported)
{
    auto job = Job(false);
    ASSERT_TRUE(job->AddMachineOp(ArcOp()));
    // The folder "missing" is never created, so opening the file fails although the dialog was
    // answered OK. The setup then counts as Skipped, not Failed.
    m_dialogs.saves.push_back({PostDialogs::kOk, 0, (m_root / "missing" / "part").wstring()});
    EXPECT_EQ(Write(*job), std::vector<Outcome>{Outcome::Skipped});
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_NE(m_dialogs.messages[0].find((m_root / "missing" / "part.nc").wstring()), std::wstring::npos)
        << toNarrow(m_dialogs.messages[0]);
    EXPECT_TRUE(m_dialogs.messages[0].starts_with(L"Error: ")) << toNarrow(m_dialogs.messages[0]);
}

TEST_F(GcodeFiles, AMissingPostFolderWritesNothing)
{
    auto job = Job(false);
    ASSERT_TRUE(job->AddMachineOp(ArcOp()));
    fs::remove_all(m_root / "Posts");
    // This answer stays unused. The empty request list below shows that the folder is checked
    // before the user is asked for a file.
    Choose(0, "part");
    EXPECT_TRUE(Write(*job).empty());
    EXPECT_TRUE(m_dialogs.requests.empty());
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_NE(m_dialogs.messages[0].find(L"Cannot open post processor directory"), std::wstring::npos);
}

} // namespace

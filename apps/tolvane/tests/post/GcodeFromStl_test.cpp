// From a part to G-code a machine can run: the pocket part goes through a
// binary STL file into a job with roughing and finishing, the job is
// calculated, and its setup is written through every shipped post. Each
// program is read back by a small G-code reader: its moves must equal the
// moves the setup sent, within the post's number format, and no move may
// bring a cutter into the part (roughing keeps its stock to leave). Every
// shipped post's tool change is safe for the tool already in the spindle,
// and a post whose change names no X and Y still never comes down on a
// slant after it.

#include "endtoend/job_fixture.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "post/gcode_reader.h"

#include "camlib/tools/CTool.h"
#include "core/test_locale.h"
#include "core/test_temp.h"
#include "post/CPostOutput.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using job_fixture::kStockToLeaveMM;
using job_fixture::kToleranceMM;

/// The tip's motion for the gouge checker, arcs as chords within 0.001.
std::vector<setup_fixture::Segment> Motion(const std::vector<gcode::Move>& moves, size_t from, size_t to)
{
    return gcode::Motion(moves, from, to, 0.001);
}

/// The posts copied beside the program in the build tree.
std::vector<fs::path> Posts()
{
    std::vector<fs::path> posts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(TOLVANE_POSTS_DIR, error))
        if (entry.path().extension() == ".con") posts.push_back(entry.path());
    std::sort(posts.begin(), posts.end());
    return posts;
}

TEST(ShippedPosts, EveryPostLoadsWithArcsAndAnExtension)
{
    const std::vector<fs::path> posts = Posts();
    ASSERT_GE(posts.size(), 6u);
    int inch = 0;
    for (const fs::path& path : posts) {
        SCOPED_TRACE(path.filename().string());
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.LoadPost(path.wstring())) << toNarrow(out.GetErrorText());
        EXPECT_FALSE(out.GetDescription().empty());
        EXPECT_FALSE(out.GetFileExtension().empty());
        EXPECT_TRUE(out.GetPost().SupportsArcs());
        std::string description;
        EXPECT_TRUE(Post::ReadDescription(path.wstring(), description));
        EXPECT_EQ(description, out.GetDescription());
        EXPECT_EQ(description.find('|'), std::string::npos);
        inch += out.GetPost().GetUnits() == 0;
    }
    EXPECT_GE(inch, 3);
}

/// The retract height of the programs sent here.
constexpr double kRetractMM = 10.0;

/// The header, then tool 1 from (5, 5) to (25, 5) at a depth of 1.5; the
/// retract height is `kRetractMM`.
void SendFirstToolsCut(COutput& out)
{
    out.Begin();
    out.SetRetractHeight(kRetractMM);
    out.SetFeedrate(800.0);
    out.SetPlungeRate(300.0);
    std::shared_ptr<CTool> first = setup_fixture::FlatEndMillMM(6.0);
    first->SetToolNumber(1);
    out.SetTool(first);
    out.Retract();
    out.Rapid(Point(5, 5, 10));
    out.Plunge(-1.5);
    out.Feed(Point(25, 5, -1.5));
}

void SetSecondTool(COutput& out)
{
    std::shared_ptr<CTool> second = setup_fixture::BallEndMillMM(3.0);
    second->SetToolNumber(2);
    out.SetTool(second);
}

// Two tools; the first is already in the spindle with its length offset
// when the program starts, and the program's first line cancels that offset
// (G49). A move in work coordinates before the new offset is in force (G43)
// would put the tool its own length lower than written, so every tool change
// must go up in machine coordinates, stop the spindle there and leave the
// height unknown until a move states it. Up there the tool must go to the
// next cut's X and Y before it comes down, not come down where it stands:
// the first tool's first move after the change is a retract in Z alone, the
// second tool's a move in XY alone. The strict reader refuses any move in
// work coordinates while the offset is cancelled, and any move down from the
// tool-change height that is not straight down.
void SendTwoTools(COutput& out)
{
    SendFirstToolsCut(out);
    out.RapidZ(10);
    out.RapidXY(Point(0, 0, 0));
    SetSecondTool(out);
    out.RapidXY(Point(30, 30, 0));
    out.RapidZ(2);
    out.Plunge(-0.5);
    out.Feed(Point(40, 30, -0.5));
    out.Retract();
}

TEST(ShippedPosts, ToolChangesRiseStopTheSpindleAndComeDownOverTheNextCut)
{
    // Where each tool's first cut starts.
    const Point starts[] = {Point(5, 5, 0), Point(30, 30, 0)};
    for (const fs::path& path : Posts()) {
        SCOPED_TRACE(path.filename().string());
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.LoadPost(path.wstring())) << toNarrow(out.GetErrorText());
        out.Reset();
        out.SetUnits(Dimension::MM);
        out.SetHomePosition(Point(0, 0, 10));
        SendTwoTools(out);
        ASSERT_TRUE(out.Close());
        const std::string text = out.GetOutputText();

        gcode::Program program;
        std::string error;
        ASSERT_TRUE(gcode::Read(text, program, error, kRetractMM)) << error << "\n" << text;
        ASSERT_EQ(program.toolChanges.size(), 2u) << text;
        const double rounding = out.GetPost().GetUnits() == 0 ? 0.00005 * 25.4 : 0.0005;
        for (size_t c = 0; c < program.toolChanges.size(); ++c) {
            const gcode::Program::ToolChange& change = program.toolChanges[c];
            EXPECT_TRUE(change.raised) << "the tool goes up in machine coordinates\n" << text;
            EXPECT_TRUE(change.stoppedRaised) << "the spindle stops up there\n" << text;
            size_t down = change.move;
            while (down < program.moves.size() && program.moves[down].kind == gcode::Move::Machine) ++down;
            ASSERT_LT(down, program.moves.size()) << text;
            ASSERT_GT(down, change.move) << "the tool goes over the next cut after the change\n" << text;
            const Point over = program.moves[down - 1].end;
            const Point descent = program.moves[down].end;
            EXPECT_NEAR(over.x, starts[c].x, rounding + 1e-9) << text;
            EXPECT_NEAR(over.y, starts[c].y, rounding + 1e-9) << text;
            EXPECT_EQ(Point(descent.x, descent.y, 0), Point(over.x, over.y, 0)) << "straight down\n" << text;
        }
        EXPECT_EQ(program.toolStarts.size(), 2u);

        gcode::MoveRecorder sent;
        SendTwoTools(sent);
        sent.Retract();
        const gcode::Comparison same = gcode::Compare(program.moves, sent.moves, 0.005, rounding);
        EXPECT_TRUE(same.Same()) << same.Describe() << "\n" << text;
    }
}

// A user's own post whose tool change and start lines name no X and Y: the
// change leaves the tool wherever it did, at a height the program does not
// know. Read back, the first move after each change goes to the retract
// height in Z alone and the next one over to the cut at that height, where
// one move from the change to the cut would come down on a slant.
TEST(UserPosts, AToolChangeWithoutXAndYGoesToTheRetractHeightBeforeItMovesOver)
{
    const char* const post = "UNITS=MM\nFORMAT=[X|#| X|1.3]\nFORMAT=[Y|#| Y|1.3]\nFORMAT=[Z|#| Z|1.3]\n"
                             "FORMAT=[F|#| F|1.0]\nFORMAT=[T|@||1.0]\nFORMAT=[S|@|S|1.0]\n"
                             "START=G21 G90\nTOOLCHANGE=M5\nTOOLCHANGE=T[T] M6\nTOOLCHANGE=[S] M3\n"
                             "RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z][F]\nEND=M5\nEND=M30\n";
    CPostOutput out(Dimension::FromMM(0.01));
    ASSERT_TRUE(out.ReadPostString(post)) << toNarrow(out.GetErrorText());
    out.Reset();
    out.SetUnits(Dimension::MM);
    SendTwoTools(out);
    ASSERT_TRUE(out.Close());
    const std::string text = out.GetOutputText();

    gcode::Program program;
    std::string error;
    ASSERT_TRUE(gcode::Read(text, program, error, kRetractMM)) << error << "\n" << text;
    ASSERT_EQ(program.toolChanges.size(), 2u) << text;
    // Where each tool's first cut starts, at the retract height.
    const Point over[] = {Point(5, 5, 10), Point(30, 30, 10)};
    for (size_t c = 0; c < program.toolChanges.size(); ++c) {
        const size_t first = program.toolChanges[c].move;
        ASSERT_LT(first + 1, program.moves.size()) << text;
        const Point stood = first > 0 ? program.moves[first - 1].end : Point();
        EXPECT_EQ(program.moves[first].end, Point(stood.x, stood.y, 10)) << "in Z alone\n" << text;
        EXPECT_EQ(program.moves[first + 1].end, over[c]) << "over at that height\n" << text;
        EXPECT_EQ(program.moves[first + 1].kind, gcode::Move::Rapid) << text;
    }
}

// The second tool's first cut starts where the first tool stood, at a
// height asked for before the change. The changer may have moved the
// machine: after it the program goes to the retract height in Z alone, back
// over that place stating both X and Y, straight down to that height, and
// only then cuts. A post whose change names X and Y only in a comment moves
// no more than one that names none.
TEST(UserPosts, AFirstCutWhereTheToolStoodGoesBackOverItAfterTheChange)
{
    const std::string common =
        "UNITS=MM\nFORMAT=[X|#| X|1.3]\nFORMAT=[Y|#| Y|1.3]\nFORMAT=[Z|#| Z|1.3]\n"
        "FORMAT=[F|#| F|1.0]\nFORMAT=[T|@||1.0]\nFORMAT=[S|@|S|1.0]\n"
        "RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z][F]\nEND=M5\nEND=M30\n";
    const std::string posts[] = {
        common + "START=G21 G90\nTOOLCHANGE=M5\nTOOLCHANGE=T[T] M6\nTOOLCHANGE=[S] M3\n",
        common + "START=G21 G90 G49\nTOOLCHANGE=G53 G0 Z0\nTOOLCHANGE=M5\nTOOLCHANGE=T[T] M6\n"
                 "TOOLCHANGE=G43 H[T]\nTOOLCHANGE=(next cut at[X|@][Y|@])\nTOOLCHANGE=[S] M3\n",
    };
    for (const std::string& post : posts) {
        SCOPED_TRACE(post);
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.ReadPostString(post.c_str())) << toNarrow(out.GetErrorText());
        out.Reset();
        out.SetUnits(Dimension::MM);
        SendFirstToolsCut(out);
        out.RapidZ(3);
        SetSecondTool(out);
        out.Feed(Point(40, 5, -0.5));
        out.Retract();
        ASSERT_TRUE(out.Close());
        const std::string text = out.GetOutputText();

        gcode::Program program;
        std::string error;
        ASSERT_TRUE(gcode::Read(text, program, error, kRetractMM)) << error << "\n" << text;
        ASSERT_EQ(program.toolChanges.size(), 2u) << text;
        const size_t change = program.toolChanges[1].move;
        ASSERT_EQ(program.moves.size(), change + 5) << text;
        const Point expected[] = {Point(25, 5, 10), Point(25, 5, 10), Point(25, 5, 3), Point(40, 5, -0.5),
                                  Point(40, 5, 10)};
        for (size_t k = 0; k < std::size(expected); ++k)
            EXPECT_EQ(program.moves[change + k].end, expected[k]) << "move " << k << "\n" << text;
        EXPECT_EQ(program.moves[change + 3].kind, gcode::Move::Line) << text;
    }
}

/// One program per shipped post, so that ctest runs them side by side.
class GcodeFromStl : public testing::TestWithParam<fs::path>
{};

TEST_P(GcodeFromStl, RepeatsTheSetupsMovesAndNeverCutsThePart)
{
    const tl::test::ScopedCommaLocale comma;
    job_fixture::PocketJob p;
    ASSERT_NO_FATAL_FAILURE(job_fixture::BuildPocketJob(p));
    std::wstring error;
    ASSERT_TRUE(p.job->Calculate(p.doc->GetGeometry(), tl::make_progress(), error)) << toNarrow(error);

    gcode::MoveRecorder sent;
    ASSERT_TRUE(p.job->Output(0, &sent, tl::make_progress()));
    const double retract = sent.GetRetractHeight();
    sent.Retract();
    // The same threshold on both sides: well above the rounding of an inch
    // post (0.00127 mm), far below any real move.
    const double eps = 0.005;
    ASSERT_GT(gcode::WithoutStandstills(sent.moves, eps).size(), 1000u);

    {
        const fs::path& post = GetParam();
        CPostOutput out(Dimension::FromMM(kToleranceMM));
        ASSERT_TRUE(out.LoadPost(post.wstring())) << toNarrow(out.GetErrorText());
        const fs::path file = tl::test::TempPath("part." + out.GetFileExtension());
        ASSERT_TRUE(out.Open(file.wstring()));
        out.SetUnits(Dimension::MM);
        out.SetHomePosition(Point(0, 0, retract));
        ASSERT_TRUE(p.job->Output(0, &out, tl::make_progress()));
        ASSERT_TRUE(out.Close()) << toNarrow(out.GetWriteError());
        std::string text;
        ASSERT_TRUE(readFile(file.wstring(), text));
        fs::remove(file);

        // Rounding: half a unit of the last digit written.
        const double rounding = out.GetPost().GetUnits() == 0 ? 0.00005 * 25.4 : 0.0005;
        gcode::Program program;
        std::string error;
        ASSERT_TRUE(gcode::Read(text, program, error, retract)) << error;
        EXPECT_TRUE(program.ended);
        const gcode::Comparison same = gcode::Compare(program.moves, sent.moves, eps, rounding);
        EXPECT_TRUE(same.Same()) << same.Describe();
        std::vector<size_t> tools = program.toolStarts;
        const std::vector<gcode::Move> read = gcode::WithoutStandstills(program.moves, eps, &tools);

        ASSERT_EQ(tools.size(), 2u) << "one spindle start per tool";
        const double allowed = kToleranceMM + 2 * rounding + 1e-6;
        const gouge::Report roughGouge = gouge::Checker(p.mesh, gouge::BodyOf(*p.flat, kStockToLeaveMM))
                                             .Walk(Motion(read, tools[0], tools[1]), kToleranceMM);
        EXPECT_GT(roughGouge.samples, 1000);
        EXPECT_LE(roughGouge.worst, allowed) << roughGouge.Describe();
        const gouge::Report finishGouge = gouge::Checker(p.mesh, gouge::BodyOf(*p.ball))
                                              .Walk(Motion(read, tools[1], read.size()), kToleranceMM);
        EXPECT_GT(finishGouge.samples, 1000);
        EXPECT_LE(finishGouge.worst, allowed) << finishGouge.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedPosts, GcodeFromStl, testing::ValuesIn(Posts()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             return info.param.stem().string();
                         });

} // namespace

// The G-code reader the end-to-end tests rely on: what the shipped posts
// write reads back as the moves that were sent (in either unit), lines it
// does not understand are refused with their number, and arcs become chords
// that stay within the tolerance.

#include "post/gcode_reader.h"

#include "core/test_temp.h"
#include "ops/setup_fixture.h"
#include "post/CPostOutput.h"
#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A short program's moves: rapids, a plunge, feeds and an arc each way.
void SendMoves(COutput& out)
{
    // The header states the program's unit.
    out.Begin();
    // The post output and the recorder are both fed through this one sequence, so a difference
    // between their moves comes from writing the text or reading it back.
    out.SetRetractHeight(10.0);
    out.SetFeedrate(800.0);
    out.SetPlungeRate(300.0);
    out.SetTool(setup_fixture::FlatEndMillMM(6.0));
    out.Retract();
    out.Rapid(Point(5, 5, 10));
    out.RapidZ(2);
    out.Plunge(-1.5);
    out.Feed(Point(25, 5, -1.5));
    // The arguments are centre, start, end and direction. The tool stands at (25, 5), 10 below the
    // centre (25, 15). Going counter-clockwise to (35, 15), 10 to the right of it, is a quarter
    // turn, and the next call takes the same quarter back clockwise.
    out.Arc(Point(25, 15, -1.5), Point(25, 5, -1.5), Point(35, 15, -1.5), true);
    out.Arc(Point(25, 15, -1.5), Point(35, 15, -1.5), Point(25, 5, -1.5), false);
    // 5.0625 has four decimals, so a post that writes three has to round it. The comparison
    // therefore needs its rounding allowance.
    out.Feed(Point(5.125, 5.0625, -2.25));
    // No other move uses a height of 99, so it would stand out if this move in X and Y took over
    // the point's Z.
    out.RapidXY(Point(0, 0, 99));
    out.Retract();
}

TEST(GcodeReader, ReadsWhatTheShippedPostsWrite)
{
    struct Case
    {
        const char* post;
        // Half of the last decimal written, in millimetres: 0.0005 is half of 0.001 mm, and half
        // of 0.0001 inch is 0.00005 * 25.4 = 0.00127 mm.
        double rounding;
    };
    const Case cases[] = {
        {"LinuxCNC_mm.con", 0.0005}, {"LinuxCNC_inch.con", 0.00005 * 25.4}, {"GRBL_mm.con", 0.0005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post);
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.LoadPost((fs::path(TOLVANE_POSTS_DIR) / c.post).wstring()))
            << toNarrow(out.GetErrorText());
        // The extension comes from the post, so the name can be built only after LoadPost has
        // succeeded.
        const fs::path file = tl::test::TempPath(std::string("reader.") + out.GetFileExtension());
        ASSERT_TRUE(out.Open(file.wstring()));
        out.SetUnits(Dimension::MM);
        out.SetHomePosition(Point(0, 0, 10));
        SendMoves(out);
        ASSERT_TRUE(out.Close()) << toNarrow(out.GetWriteError());
        std::string text;
        ASSERT_TRUE(readFile(file.wstring(), text));
        fs::remove(file);

        gcode::MoveRecorder sent;
        SendMoves(sent);
        // SendMoves makes ten moves, but the written program is expected to read back as eleven,
        // with a further rise before its end. The recorder has no closing step here, so that rise
        // is added by hand.
        sent.Retract();
        gcode::Program program;
        std::string error;
        // The recorder's retract height, 10 from SendMoves, is handed over as the safe height that
        // limits moves in Z alone after a tool change.
        ASSERT_TRUE(gcode::Read(text, program, error, sent.GetRetractHeight())) << error << "\n" << text;
        EXPECT_TRUE(program.ended);
        EXPECT_EQ(program.toolStarts.size(), 1u);
        const gcode::Comparison same = gcode::Compare(program.moves, sent.moves, 0.005, c.rounding);
        EXPECT_TRUE(same.Same()) << same.Describe() << "\n" << text;
        // The fixed count keeps two equally short or empty lists from passing as the same.
        EXPECT_EQ(same.read, 11u) << same.Describe();

        // A program cut short: the moves it has, but no end.
        ASSERT_TRUE(
            gcode::Read(text.substr(0, text.find("\nG2 ") + 1), program, error, sent.GetRetractHeight()))
            << error;
        // The text was cut just before its first G2 line, and the + 1 kept the newline so that the
        // last line stays whole. Such a program still reads without an error; the flag and the
        // comparison show that it is incomplete.
        EXPECT_FALSE(program.ended);
        EXPECT_FALSE(gcode::Compare(program.moves, sent.moves, 0.005, c.rounding).Same());
    }
}

TEST(GcodeReader, RefusesWhatItDoesNotUnderstand)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error;
    };
    // In the arc off its circle, I3 J0 puts the centre at X3, which is 3 from the start at X0 but
    // 7 from the end at X10. M0 appears beside M6 because a pause leaves X and Y just as unknown
    // as a tool change does.
    const Case cases[] = {
        {"a canned cycle", "G21 G90\nG0 X1 Y2 Z3\nG81 X2 Y3 R1\n", "line 3: the code G81"},
        {"an unknown word", "G0 X1 Q2\n", "line 1: the word Q2"},
        {"a word without its number", "G1 X\n", "line 1: the word X without a number"},
        {"a malformed number", "G1 X1.2.3\n", "line 1: the word X without a number"},
        {"a decimal comma", "G1 X1,5\n", "line 1: a decimal comma"},
        {"a move before any mode", "X1 Y2\n", "line 1: a move before any motion mode"},
        {"an arc off its circle", "G0 X0 Y0 Z0\nG2 X10 Y0 I3 J0\n",
         "line 2: an arc whose end is not on its circle"},
        {"an arc without centre", "G0 X0 Y0 Z0\nG2 X10 Y0\n", "line 2: an arc without its centre"},
        {"a word after the end", "M30\nG0 X1\n", "line 2: a word after the program's end"},
        {"a stray character", "G0 X1 #2\n", "line 1: '#'"},
        {"a move with the length offset cancelled", "G49\nG0 X1 Y2 Z3\n",
         "line 2: a move in work coordinates with the tool length offset cancelled"},
        {"a move down that moves X or Y after a rise", "G0 X0 Y0 Z5\nG53 G0 Z0\nG0 X1 Y1\nG0 X2 Y1 Z5\n",
         "line 4: a move down from the tool-change height that moves in X or Y as well"},
        {"a cut at the height of a rise", "G0 X0 Y0 Z5\nG53 G0 Z0\nG1 X1 Y1\n",
         "line 3: a cut at the tool-change height"},
        {"a machine move in XY", "G53 G0 X0 Z0\n", "line 1: a move in machine coordinates other than a rise"},
        {"a machine move in arc mode", "G0 X0 Y0 Z0\nG2 X0 Y0 I1 J0\nG53 Z0\n",
         "line 3: a move in machine coordinates in arc mode"},
        {"a cut from where the tool stood before a change", "G0 X4 Y7 Z5\nT2 M6\nG0 Z3\nG1 X1 Z-1\n",
         "line 4: a move after a tool change that states only one of X and Y"},
        {"a cut stating X and Y after a change", "G0 X4 Y7 Z5\nT2 M6\nG0 Z3\nG1 X4 Y7 Z-1\n",
         "line 4: a cut before the program states X and Y after a tool change"},
        {"an arc after a pause", "G0 X4 Y7 Z5\nM0\nG0 Z5\nG3 X4 Y9 I0 J1\n",
         "line 4: a cut before the program states X and Y after a tool change"},
        {"a slant from the change", "G0 X4 Y7 Z5\nG53 G0 Z0\nT2 M6\nG0 X4 Y7 Z3\n",
         "line 4: a move over the next cut after a tool change that is not level"},
        {"over at another height than the rise", "G0 X4 Y7 Z5\nT2 M6\nG0 Z5\nG0 X1 Y2 Z4\n",
         "line 4: a move over the next cut after a tool change that is not level"},
    };
    // Low enough for the moves down in Z alone above to pass: each case
    // shows a fault of its own.
    const double safe = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gcode::Program program;
        std::string error;
        // The lowest move in Z alone after a change goes to Z3, which equals the safe height and
        // is still allowed, so the error comes from the line after it.
        EXPECT_FALSE(gcode::Read(c.text, program, error, safe));
        // rfind from position 0 can match only at the start, so the message has to begin with the
        // expected text and may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Comments, blank lines and either centre mode are understood.
    gcode::Program program;
    std::string error;
    ASSERT_TRUE(gcode::Read("(start; here)\n\nG20 G90.1\nG0 X1 Y0 Z0 ; go\nG3 X0 Y1 I0 J0\nM30\n", program,
                            error, safe))
        << error;
    ASSERT_EQ(program.moves.size(), 2u);
    // Y1 under G20 is 25.4 mm. Under G90.1 I0 J0 is the centre itself; taken as an offset from the
    // start at X1 it would give (25.4, 0), and the next check would fail.
    EXPECT_LT(program.moves[1].end.Distance(Point(0, 25.4, 0)), 1e-12);
    EXPECT_LT(program.moves[1].centre.Distance(Point(0, 0, 0)), 1e-12);
    // After a change: up in Z alone, over stating X and Y, then the cut.
    ASSERT_TRUE(
        gcode::Read("G0 X4 Y7 Z5\nT2 M6\nG0 Z8\nG0 X4 Y7 Z8\nG0 Z5\nG1 X1 Z-1\n", program, error, safe))
        << error;
    // Six lines less the tool change make five moves. The program object still held two from the
    // read before, so this also shows that a read starts from an empty list.
    EXPECT_EQ(program.moves.size(), 5u);
}

// After a tool change the tool may stand over anything: until the program
// states X and Y, a move in Z alone may only rise, or come down no lower
// than the safe height (10 here). A feed there is a cut at an unknown place.
TEST(GcodeReader, BeforeXAndYAreStatedAfterAChangeZAloneOnlyRisesOrStaysAtTheSafeHeight)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* error; // empty: read
    };
    const char* const down =
        "line 3: a move down in Z alone before the program states X and Y after a tool change";
    const char* const cut = "line 3: a cut before the program states X and Y after a tool change";
    // A move counts as down from where the tool really is: after G53 G0 Z0 even Z6 is refused,
    // although the last height stated was Z5. The limit has a small allowance, since Z0.3937 inch
    // is 9.99998 mm and passes, while 9.99 mm does not.
    const Case cases[] = {
        {"a descent after M6", "G0 X4 Y7 Z12\nT2 M6\nG0 Z2\n", down},
        {"a descent after M0 to just below the safe height", "G0 X4 Y7 Z12\nM0\nG0 Z9.99\n", down},
        {"any height below it after a rise in machine coordinates", "G0 X4 Y7 Z5\nG53 G0 Z0\nM0\nG0 Z6\n",
         "line 4: a move down in Z alone before the program states X and Y after a tool change"},
        {"a second move that comes down", "G0 X4 Y7 Z5\nT2 M6\nG0 Z12\nG0 Z9\n",
         "line 4: a move down in Z alone before the program states X and Y after a tool change"},
        {"a feed down after M6", "G0 X4 Y7 Z12\nT2 M6\nG1 Z-1 F100\n", cut},
        {"a feed up after M0", "G0 X4 Y7 Z5\nM0\nG1 Z8 F100\n", cut},
        {"a rise below the safe height", "G0 X4 Y7 Z2\nT2 M6\nG0 Z5\nG0 X1 Y2 Z5\nG1 X1 Y2 Z-1 F100\n", ""},
        {"down to the safe height", "G0 X4 Y7 Z20\nM0\nG0 Z10\nG0 X1 Y2 Z10\n", ""},
        {"down to it after a rise in machine coordinates",
         "G0 X4 Y7 Z5\nG53 G0 Z0\nT2 M6\nG0 Z10\nG0 X1 Y2 Z10\nG1 X1 Y2 Z-1 F100\n", ""},
        {"the safe height as an inch post rounds it", "G20\nG0 X0 Y0 Z1\nG53 G0 Z0\nT2 M6\nG0 Z0.3937\n", ""},
        {"down anywhere once X and Y are stated", "G0 X4 Y7 Z5\nT2 M6\nG0 Z12\nG0 X1 Y2 Z12\nG0 Z2\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gcode::Program program;
        std::string error;
        const bool read = gcode::Read(c.text, program, error, 10.0);
        EXPECT_EQ(read, *c.error == '\0') << error;
        // An empty expected text is found at 0 in every string, so for the cases that read, the
        // check above is the one that counts.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(GcodeReader, ArcsBecomeChordsWithinTheTolerance)
{
    struct Case
    {
        const char* name;
        Point from, centre, to;
        bool ccw;
        double tolerance;
        double sweep; // radians
    };
    const double pi = 3.141592653589793;
    // In the full turn the start equals the end, and the sweep has to come out as 2 * pi, not 0.
    // In the last case the tolerance of 1 exceeds the radius of 0.5, so even a chord through the
    // centre is within it.
    const Case cases[] = {
        {"quarter, counter-clockwise", Point(10, 0, 1), Point(0, 0, 1), Point(0, 10, 1), true, 0.01, pi / 2},
        {"quarter the long way", Point(10, 0, 1), Point(0, 0, 1), Point(0, 10, 1), false, 0.01, 3 * pi / 2},
        {"full turn", Point(3, 2, 0), Point(1, 2, 0), Point(3, 2, 0), false, 0.001, 2 * pi},
        {"tolerance above the radius", Point(0.5, 0, 0), Point(0, 0, 0), Point(-0.5, 0, 0), true, 1.0, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> points = gcode::ArcPoints(c.from, c.centre, c.to, c.ccw, c.tolerance);
        ASSERT_FALSE(points.empty());
        EXPECT_EQ(points.back(), c.to);
        const double r = c.from.Distance(c.centre);
        Point prev = c.from;
        double turned = 0;
        for (const Point& p : points) {
            EXPECT_NEAR(p.Distance(c.centre), r, 1e-9);
            const Point mid = (prev + p) * 0.5;
            // A chord is farthest from its arc at its middle, by the radius less the middle's
            // distance from the centre. With radius 10 and tolerance 0.01 a chord may span about
            // 0.0894 radians, so the quarter needs at least 18 of them.
            EXPECT_LE(r - mid.Distance(c.centre), c.tolerance + 1e-12);
            const double cross =
                (prev.x - c.centre.x) * (p.y - c.centre.y) - (prev.y - c.centre.y) * (p.x - c.centre.x);
            // The cross product is positive for a counter-clockwise step. A single chord over a
            // half turn gives 0, which counts as counter-clockwise, as the last case needs.
            EXPECT_EQ(cross >= 0, c.ccw) << "every chord turns the arc's way";
            // A chord of length d spans 2 * asin(d / 2r). Rounding can lift the ratio just above 1
            // at a half turn, where asin would return NaN, hence the min.
            turned += 2 * std::asin(std::min(1.0, prev.Distance(p) / (2 * r)));
            prev = p;
        }
        // The sum tells the short way from the long one and would show a missing or an extra turn,
        // which the checks on single chords cannot.
        EXPECT_NEAR(turned, c.sweep, 1e-9);
    }
}

} // namespace

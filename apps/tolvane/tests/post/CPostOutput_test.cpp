/*
 * Drives the post-processor output as a toolpath would and compares the program text it writes. A
 * typical test loads a small post given as KEY=template lines, calls Reset to collect the text in
 * memory or Open to write a file, makes its moves and then reads the result. That order matters:
 * before Reset or Open the output is closed, so a tool is refused and moves write nothing. The
 * object carries position, tool, feed rate and units from call to call, which is why many expected
 * lines depend on the moves before them. Failures are reported by Close and GetWriteError rather
 * than by the single moves.
 */
#include "post/CPostOutput.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "core/test_locale.h"
#include "core/test_temp.h"
#include "tl/core/c_number.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kArcPost = "UNITS=MM\n"
                             "FORMAT=[X|#| X|1.3]\n"
                             "FORMAT=[Y|#| Y|1.3]\n"
                             "FORMAT=[Z|#| Z|1.3]\n"
                             "FORMAT=[F|#| F|1.0]\n"
                             "START=G21\n"
                             "END=M30\n"
                             "TOOLCHANGE=[T] M6\n"
                             "RAPID_RATE_MOVE=G0[X][Y][Z]\n"
                             "FEED_RATE_MOVE=G1[X][Y][Z][F]\n"
                             "CW_ARC_MOVE=G2[X][Y][I][J][F]\n"
                             "CCW_ARC_MOVE=G3[X][Y][I][J][F]\n";

// Splits at the line feeds and drops them: "a\nb\n" gives "a" and "b", with no empty entry after
// the last, so the size is the number of program lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// Reads the number after `letter` in a G-code line; NaN when absent.
double Word(const std::string& line, char letter)
{
    const size_t at = line.find(letter);
    // NaN fails the near comparisons below, so a chord line that lacks X or Y cannot pass
    // unnoticed.
    if (at == std::string::npos) return std::nan("");
    return leadingNumberC(line.c_str() + at + 1);
}

TEST(CPostOutput, ArcsThroughTemplatesOrAsChords)
{
    // Lives to the end of the test, so both parts run under this locale while the expected numbers
    // keep their decimal point.
    const tl::test::ScopedCommaLocale comma;
    {
        SCOPED_TRACE("a post with both arc templates writes one line");
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.ReadPostString(kArcPost));
        out.Reset();
        out.SetFeedrate(500);
        out.Feed(Point(10, 0, 0));
        out.Arc(Point(0, 0, 0), Point(10, 0, 0), Point(0, 10, 0), true);
        EXPECT_EQ(out.GetOutputText(), "G1 X10.000 F500\nG3 X0.000 Y10.000I-10.000J0.000 F500\n");
    }
    for (const bool ccw : {true, false}) {
        SCOPED_TRACE(ccw ? "chords counter-clockwise" : "chords clockwise");
        // At radius 10 this tolerance lets a chord span about 5.1 degrees, so a quarter circle
        // takes some 18 chords, well above the three required below.
        const double tolerance = 0.01;
        CPostOutput out(Dimension::FromMM(tolerance));
        // Only the clockwise template is defined. Both directions are still expected as G1 chords,
        // so one arc template alone is not enough to write arcs.
        ASSERT_TRUE(out.ReadPostString("FEED_RATE_MOVE=G1[X][Y][Z]\nCW_ARC_MOVE=G2[X][Y][I][J]\n"));
        out.Reset();
        out.Feed(Point(10, 0, 0));
        const Point end = ccw ? Point(0, 10, 0) : Point(0, -10, 0);
        out.Arc(Point(0, 0, 0), Point(10, 0, 0), end, ccw);
        const std::vector<std::string> lines = Lines(out.GetOutputText());
        ASSERT_GT(lines.size(), 3u);
        double px = 10.0;
        double py = 0.0;
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].rfind("G1", 0), 0u) << lines[i];
            const double x = Word(lines[i], 'X');
            const double y = Word(lines[i], 'Y');
            // The coordinates are written with three decimals, so each may be off by 0.0005; 1e-3
            // covers the two together.
            EXPECT_NEAR(std::hypot(x, y), 10.0, 1e-3) << lines[i];
            // The chord's midpoint is where it strays furthest from the arc.
            EXPECT_LE(10.0 - std::hypot((x + px) / 2, (y + py) / 2), tolerance + 1e-3) << lines[i];
            // The quarter lies on one side of the X axis. Chords that went the long way round
            // would cross to the other side and fail here.
            EXPECT_TRUE(ccw ? y >= -1e-9 : y <= 1e-9) << lines[i];
            px = x;
            py = y;
        }
        // The last chord must end on the arc's end point, not merely close to it on the circle.
        EXPECT_NEAR(px, 0.0, 1e-3);
        EXPECT_NEAR(py, ccw ? 10.0 : -10.0, 1e-3);
    }
}

TEST(CPostOutput, ConvertsInputMillimetresIntoAnInchPost)
{
    CPostOutput out(Dimension::FromMM(0.01));
    ASSERT_TRUE(out.ReadPostString("UNITS=INCH\nFORMAT=[F|#|F|1.1]\nFEED_RATE_MOVE=G1[X][Y][Z][F]\n"
                                   "RETRACT_MOVE=G0[Z]\nSTART=([XMAX] [STOCKZ] [CUTVIEWERSTOCK])\n"));
    out.Reset();
    // Input is in millimetres while the post is in inches, so lengths and rates are divided by
    // 25.4: the retract height 12.7 becomes 0.5, the feed rate 254 becomes 10.0 and the upper X
    // bound 50.8 becomes 2.000.
    out.SetUnits(Dimension::MM);
    out.SetRetractHeight(12.7);
    EXPECT_DOUBLE_EQ(out.GetRetractHeight(), 0.5);
    out.SetFeedrate(254);
    out.SetBounds(Point(0, 0, -25.4), Point(50.8, 25.4, 0));
    out.SetStock(CTransform(), CRectStock::Make(Point(0, 0, -25.4), Point(50.8, 25.4, 0)));
    out.Begin();
    out.Retract();
    // Y0.000 is written although Y has not moved, because only F has a `#` format in this post.
    out.Feed(Point(25.4, 0, 0));
    // The expected stock record is made from the same box given directly in inches, so the record
    // in the START line must have been converted as well.
    const std::string stock =
        CRectStock::Make(Point(0, 0, -1), Point(2, 1, 0))->GetCLRecord(CTransform(), 0, 0);
    EXPECT_EQ(out.GetOutputText(), "(2.000 1.000 " + stock +
                                       ")\n"
                                       "G0Z0.500\n"
                                       "G1X1.000Y0.000Z0.000F10.0\n");
}

TEST(CPostOutput, ToolChangesOnlyWhenTheToolChanges)
{
    CPostOutput out(Dimension::FromMM(0.01));
    ASSERT_TRUE(out.ReadPostString(kArcPost));
    // Neither Reset nor Open has been called yet, so the output is closed and refuses the tool.
    EXPECT_FALSE(out.SetTool(CTool::Create())) << "closed";
    out.Reset();
    const std::shared_ptr<CTool> tool = CTool::Create();
    tool->SetToolNumber(4);
    tool->SetRPM(10000);
    EXPECT_TRUE(out.SetTool(tool));
    out.Rapid(Point(1, 2, 3));
    EXPECT_TRUE(out.SetTool(tool));
    // Tools are compared by content and not by pointer: neither the same object nor an equal copy
    // writes a second change.
    EXPECT_TRUE(out.SetTool(tool->Clone())) << "an equal copy at the same speed";
    out.Rapid(Point(4, 5, 6));
    const std::shared_ptr<CTool> faster = tool->Clone();
    // A new speed alone makes it a different tool. The change is written again in full, with the
    // same number 4.
    faster->SetRPM(12000);
    EXPECT_TRUE(out.SetTool(faster));
    // A null tool is refused and leaves the waiting change alone: "T4 M6" still comes before the
    // last rapid.
    EXPECT_FALSE(out.SetTool(nullptr));
    out.Rapid(Point(7, 8, 9));
    // The post's change names no X and Y: each goes to its height first.
    EXPECT_EQ(out.GetOutputText(), "T4 M6\nG0 Z3.000\nG0 X1.000 Y2.000\nG0 X4.000 Y5.000 Z6.000\n"
                                   "T4 M6\nG0 Z9.000\nG0 X7.000 Y8.000\n");
}

// The tool change waits for the move that says where the next cut starts,
// goes there at the tool-change height and only then comes down: to the
// height asked for in between (a retract), to the move's own, or for a cut
// to where the tool stood. A post whose change names no X and Y (or names
// them only in a comment) leaves the tool wherever the change did: it goes
// to that height (the retract height when none was asked for) in Z alone
// first, and over to the next cut only up there, stating X and Y even when
// the cut starts where the tool stood before the change.
TEST(CPostOutput, AToolChangeGoesOverTheNextCutBeforeItComesDown)
{
    // The two TOOLCHANGE lines make one change of two lines. The first-rapid template marks its
    // axes `@`, which states them even when unchanged; that is why "G0 X4.0 Y7.0 Z3.0" repeats a
    // height already reached.
    const std::string common = "FORMAT=[X|#| X|1.1]\nFORMAT=[Y|#| Y|1.1]\nFORMAT=[Z|#| Z|1.1]\n"
                               "FORMAT=[F|#| F|1.0]\nCOMMENT_START=(\nCOMMENT_END=)\nEND=M30\n"
                               "TOOLCHANGE=G53 G0 Z0\nTOOLCHANGE=[T] M6\n"
                               "RETRACT_MOVE=G0[Z]\nFIRST_RAPID_RATE_MOVE=G0[X|@][Y|@][Z|@]\n"
                               "RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z][F]\n"
                               "FORMAT=[I|@| I|1.1]\nFORMAT=[J|@| J|1.1]\nCW_ARC_MOVE=G2[X][Y][I][J][F]\n"
                               "CCW_ARC_MOVE=G3[X][Y][I][J][F]\n";
    // One more change line that names X and Y outside a comment, so the change itself travels over
    // the next cut.
    const std::string goesOver = common + "TOOLCHANGE=G0[X|@][Y|@]\n";
    // X and Y in a comment only tell the operator: the change stays.
    const std::string commented = common + "TOOLCHANGE=(next[X|@][Y|@]) ; over[X][Y]\n";
    const struct
    {
        const char* name;
        std::function<void(CPostOutput&)> moves;
        // The text expected after the positioning rapid when the change goes over, and below it
        // the text when the change leaves the tool where it is.
        const char* goingOver;
        const char* standing;
        /// The X and Y the change's comment names.
        const char* next;
    } cases[] = {
        {"a retract, a comment, then a move in XY",
         [](CPostOutput& o) {
             o.Retract();
             // The comment is held back with the change: it comes out after "T2 M6", not at the
             // moment it is given.
             o.Comment("roughing");
             o.RapidXY(Point(10, 20, 0));
             o.Plunge(-1);
         },
         "G53 G0 Z0\nT2 M6\nG0 X10.0 Y20.0\n(roughing)\nG0 X10.0 Y20.0 Z5.0\nG1 Z-1.0 F300\nM30\n",
         "G53 G0 Z0\nT2 M6\n(roughing)\nG0 Z5.0\nG0 X10.0 Y20.0 Z5.0\nG1 Z-1.0 F300\nM30\n", " X10.0 Y20.0"},
        {"a move in XY with no height asked for",
         [](CPostOutput& o) {
             o.RapidXY(Point(10, 20, 0));
             o.Plunge(-1);
         },
         "G53 G0 Z0\nT2 M6\nG0 X10.0 Y20.0\nG0 X10.0 Y20.0 Z5.0\nG1 Z-1.0 F300\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z5.0\nG0 X10.0 Y20.0 Z5.0\nG1 Z-1.0 F300\nM30\n", " X10.0 Y20.0"},
        {"a rapid that states its height",
         [](CPostOutput& o) {
             o.Retract();
             // Z2 lies below the retract height of 5. When the change stays, the tool crosses at 5
             // and then comes down to 2; when it goes over, it comes straight down to 2.
             o.Rapid(Point(10, 20, 2));
         },
         "G53 G0 Z0\nT2 M6\nG0 X10.0 Y20.0\nG0 X10.0 Y20.0 Z2.0\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z5.0\nG0 X10.0 Y20.0 Z5.0\nG0 Z2.0\nM30\n", " X10.0 Y20.0"},
        {"a rapid above the height asked for",
         [](CPostOutput& o) {
             o.Retract();
             // Z8 lies above the retract height, so the crossing is made at 8 and Z5 is not
             // written at all.
             o.Rapid(Point(10, 20, 8));
         },
         "G53 G0 Z0\nT2 M6\nG0 X10.0 Y20.0\nG0 X10.0 Y20.0 Z8.0\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z8.0\nG0 X10.0 Y20.0 Z8.0\nM30\n", " X10.0 Y20.0"},
        {"a cut where the tool stands",
         [](CPostOutput& o) {
             // The height asked for is 3, and the cut starts at (4, 7), where the tool stood. Y
             // stays at 7 and is therefore missing from the G1 line.
             o.RapidZ(3);
             o.Feed(Point(1, 7, -1));
         },
         "G53 G0 Z0\nT2 M6\nG0 X4.0 Y7.0\nG0 X4.0 Y7.0 Z3.0\nG1 X1.0 Z-1.0 F800\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z3.0\nG0 X4.0 Y7.0 Z3.0\nG1 X1.0 Z-1.0 F800\nM30\n", " X4.0 Y7.0"},
        {"a cut with no height asked for, the tool below the retract height",
         [](CPostOutput& o) {
             // The tool stood at Z5, below the new retract height. When the change stays, it rises
             // to 8, crosses there and returns to 5 before the cut.
             o.SetRetractHeight(8);
             o.Feed(Point(1, 7, -1));
         },
         "G53 G0 Z0\nT2 M6\nG0 X4.0 Y7.0\nG0 X4.0 Y7.0 Z5.0\nG1 X1.0 Z-1.0 F800\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z8.0\nG0 X4.0 Y7.0 Z8.0\nG0 Z5.0\nG1 X1.0 Z-1.0 F800\nM30\n", " X4.0 Y7.0"},
        {"an arc with the tool above the retract height",
         [](CPostOutput& o) {
             // The tool stood at Z5, above the retract height of 2, so 5 is used for the crossing.
             // The centre (4, 8) seen from the start (4, 7) gives I0.0 J1.0.
             o.SetRetractHeight(2);
             o.Arc(Point(4, 8, 0), Point(4, 7, 5), Point(4, 9, 5), true);
         },
         "G53 G0 Z0\nT2 M6\nG0 X4.0 Y7.0\nG0 X4.0 Y7.0 Z5.0\nG3 Y9.0 I0.0 J1.0 F800\nM30\n",
         "G53 G0 Z0\nT2 M6\nG0 Z5.0\nG0 X4.0 Y7.0 Z5.0\nG3 Y9.0 I0.0 J1.0 F800\nM30\n", " X4.0 Y7.0"},
        {"no move before the end", [](CPostOutput& o) { o.Retract(); },
         "G53 G0 Z0\nT2 M6\nG0 X4.0 Y7.0\nG0 X4.0 Y7.0 Z5.0\nM30\n", "G53 G0 Z0\nT2 M6\nG0 Z5.0\nM30\n",
         " X4.0 Y7.0"},
    };
    for (const auto& c : cases) {
        std::string standingCommented = c.standing;
        // The commented change writes one line more, right after the tool line. Adding 3 to the
        // position of "M6\n" steps past its three characters; for X10.0 Y20.0 the inserted line is
        // "(next X10.0 Y20.0) ; over X10.0 Y20.0".
        standingCommented.insert(standingCommented.find("M6\n") + 3,
                                 std::string("(next") + c.next + ") ; over" + c.next + "\n");
        const struct
        {
            const char* name;
            const std::string& post;
            std::string expected;
        } posts[] = {{"the change goes over", goesOver, c.goingOver},
                     {"the change stays", common, c.standing},
                     {"the change names X and Y in comments only", commented, standingCommented}};
        for (const auto& p : posts) {
            SCOPED_TRACE(std::string(c.name) + ", " + p.name);
            CPostOutput out(Dimension::FromMM(0.01));
            ASSERT_TRUE(out.ReadPostString(p.post.c_str()));
            out.Reset();
            out.SetRetractHeight(5);
            out.SetFeedrate(800);
            out.SetPlungeRate(300);
            const std::shared_ptr<CTool> tool = CTool::Create();
            tool->SetToolNumber(2);
            // Where the tool stood before the change.
            out.Rapid(Point(4, 7, 5));
            // The opening rapid has already written text. Its length is cut off below, so that
            // only what the change and the moves add is compared.
            const std::string before = out.GetOutputText();
            EXPECT_TRUE(out.SetTool(tool));
            c.moves(out);
            // Close also writes a change that is still waiting, as the case without a move shows,
            // and then the END text M30.
            EXPECT_TRUE(out.Close());
            EXPECT_EQ(out.GetOutputText().substr(before.size()), p.expected);
        }
    }
}

TEST(CPostOutput, RapidsKeepTheAxesTheyDoNotMove)
{
    CPostOutput out(Dimension::FromMM(0.01));
    ASSERT_TRUE(out.ReadPostString("RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z]\n"));
    out.Reset();
    out.Feed(Point(1, 2, -3));
    out.RapidZ(5);
    // The 99 is ignored: RapidXY keeps the Z5 of the rapid before it, just as RapidZ kept X1 and
    // Y2. Drill then keeps X7 and Y8 and feeds to -4.
    out.RapidXY(Point(7, 8, 99));
    out.Drill(-4);
    EXPECT_EQ(out.GetOutputText(), "G1X1.000Y2.000Z-3.000\nG0X1.000Y2.000Z5.000\nG0X7.000Y8.000Z5.000\n"
                                   "G1X7.000Y8.000Z-4.000\n");
}

TEST(CPostOutput, OpenResetAndClose)
{
    const fs::path dir = tl::test::TempPath("post_open");
    fs::create_directories(dir);
    // The parentheses in the name matter: they would end the comment that START writes, and
    // [FILENAME] is expected as "part _1_.nc".
    const fs::path file = dir / "part (1).nc";
    {
        SCOPED_TRACE("a file gets PATHNAME, FILENAME, the END text and nothing for a lone line feed");
        CPostOutput out(Dimension::FromMM(0.01));
        // The quoted blanks of START and CHANGERPM reach the file as lines of two spaces and of
        // one. END asks for a stock that was not set, so it has no text and no line.
        ASSERT_TRUE(
            out.ReadPostString("START=([PATHNAME]|[FILENAME])\nSTART=\"  \"\nFEED_RATE_MOVE=G1[X]\n"
                               "COMMENT_START=(\nCOMMENT_END=)\nEND=[CUTVIEWERSTOCK]\nCHANGERPM=\" \"\n"));
        out.Feed(Point(1, 0, 0));
        EXPECT_EQ(out.GetOutputText(), "") << "nothing is written before Open";
        ASSERT_TRUE(out.Open(file.wstring()));
        out.Begin();
        out.SetSpindleSpeed(0);
        ASSERT_TRUE(out.Close());
        std::string text;
        ASSERT_TRUE(readFile(file.wstring(), text));
        EXPECT_EQ(text, "(" + dir.string() + "/|part _1_.nc)\n  \nS0\n \n") << "an empty END line is dropped";
        EXPECT_EQ(out.GetOutputText(), "") << "a file's text is not kept in memory too";
        out.Feed(Point(2, 0, 0));
        ASSERT_TRUE(readFile(file.wstring(), text));
        EXPECT_EQ(text.find("G1"), std::string::npos) << "nothing is written after Close";
    }
    {
        SCOPED_TRACE("Open after Reset only renames; Close appends END to memory");
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.ReadPostString("FEED_RATE_MOVE=G1[X]\nEND=M30\n"));
        // Reset has already opened the output in memory. The Open that follows records the path
        // but creates no file, and the program stays readable through GetOutputText.
        out.Reset();
        const fs::path other = dir / "other.nc";
        EXPECT_TRUE(out.Open(other.wstring()));
        EXPECT_EQ(out.GetOutputPath(), other.wstring());
        out.Feed(Point(1, 0, 0));
        EXPECT_TRUE(out.Close());
        EXPECT_EQ(out.GetOutputText(), "G1X1.000\nM30\n");
        EXPECT_FALSE(fs::exists(other));
    }
    {
        SCOPED_TRACE("a folder that cannot hold the file");
        CPostOutput out(Dimension::FromMM(0.01));
        // The folder "missing" is not created, so the file cannot be created either and the output
        // stays closed.
        EXPECT_FALSE(out.Open((dir / "missing" / "part.nc").wstring()));
        EXPECT_FALSE(out.IsOpen());
    }
    fs::remove_all(dir);
}

TEST(CPostOutput, FullDiskIsReportedNotCountedAsSuccess)
{
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // On Linux every write to /dev/full fails as if the disk were full. Three short lines fit into
    // a buffer and fail only when it is flushed at the end; 100000 lines overflow it while the
    // moves are still being made.
    for (const size_t moves : {size_t(3), size_t(100000)}) {
        SCOPED_TRACE(moves < 10 ? "buffered bytes fail at close"
                                : "writes fail while the program is written");
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.ReadPostString("FEED_RATE_MOVE=G1[X][Y][Z]\nEND=M30\n"));
        ASSERT_TRUE(out.Open(L"/dev/full"));
        for (size_t i = 0; i < moves; ++i) out.Feed(Point(double(i), 1, 2));
        EXPECT_FALSE(out.Close());
        EXPECT_NE(out.GetWriteError().find(L"/dev/full"), std::wstring::npos);
    }
}

TEST(CPostOutput, AValueThatIsNotANumberWritesNoFileAndSaysSo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case makes one call with NaN or an infinity. The feed-rate case makes no move itself;
    // its value would be stated as F by the feed that follows.
    const struct
    {
        const char* name;
        std::function<void(CPostOutput&)> move;
    } cases[] = {
        {"feed x", [&](CPostOutput& o) { o.Feed(Point(nan, 1, 2)); }},
        {"rapid z", [&](CPostOutput& o) { o.Rapid(Point(1, 1, inf)); }},
        {"plunge", [&](CPostOutput& o) { o.Plunge(nan); }},
        {"rapid z only", [&](CPostOutput& o) { o.RapidZ(-inf); }},
        {"arc centre",
         [&](CPostOutput& o) { o.Arc(Point(nan, 0, 0), Point(1, 0, 0), Point(0, 1, 0), true); }},
        {"feed rate", [&](CPostOutput& o) { o.SetFeedrate(nan); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tl::test::TempPath("nan.nc");
        CPostOutput out(Dimension::FromMM(0.01));
        ASSERT_TRUE(out.ReadPostString("FEED_RATE_MOVE=G1[X][Y][Z][F]\nRAPID_RATE_MOVE=G0[X][Y][Z]\n"
                                       "CW_ARC_MOVE=G2[X][Y][I][J]\nCCW_ARC_MOVE=G3[X][Y][I][J]\n"
                                       "FORMAT=[F|#|F|1.1]\nEND=M30\n"));
        ASSERT_TRUE(out.Open(path.wstring()));
        out.Feed(Point(0, 0, 0));
        c.move(out);
        // A good move after the bad value must not clear the error: Close still has to fail.
        out.Feed(Point(5, 5, 5));
        EXPECT_FALSE(out.Close());
        EXPECT_NE(out.GetWriteError().find(L"not a number"), std::wstring::npos);
        EXPECT_FALSE(fs::exists(path)) << "a program that fell short never takes the file's place";
        // The cases share one path, so a file left by a failed case is removed before the next one
        // looks for it.
        fs::remove(path);
    }
}

TEST(CPostOutput, FailedLoadKeepsThePostLoadedMark)
{
    CPostOutput out(Dimension::FromMM(0.01));
    EXPECT_FALSE(out.IsPostLoaded());
    // A post without FEED_RATE_MOVE is rejected, whatever else it defines. Below, that key alone
    // is enough, even with no axes in its template.
    EXPECT_FALSE(out.ReadPostString("START=G21\n"));
    EXPECT_FALSE(out.IsPostLoaded());
    EXPECT_EQ(out.GetErrorText(), L"Post Processor Error: FEED_RATE_MOVE not defined.");
    ASSERT_TRUE(out.ReadPostString("FEED_RATE_MOVE=G1\n"));
    // The file does not exist, so the load fails, but the mark set by the successful load before
    // it must remain.
    EXPECT_FALSE(out.LoadPost(tl::test::TempPath("absent.con").wstring()));
    EXPECT_TRUE(out.IsPostLoaded());
}

} // namespace

// From a part to G-code a machine can run: the pocket part goes through a
// binary STL file into a job with roughing and finishing, the job is
// calculated, and its setup is written through every shipped post. Each
// program is read back by a small G-code reader: its moves must equal the
// moves the setup sent, within the post's number format, and no move may
// bring a cutter into the part (roughing keeps its stock to leave).

#include "endtoend/job_fixture.h"
#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"

#include "core/test_locale.h"
#include "core/test_temp.h"
#include "post/CPostOutput.h"
#include "tl/core/c_number.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using job_fixture::kStockToLeaveMM;
using job_fixture::kToleranceMM;

/// One move as the program states it: a straight move to `end`, or an XY arc
/// about `centre` at the current height. Millimetres.
struct Move
{
    enum Kind
    {
        Rapid,
        Line,
        Arc,
    };
    Kind kind = Line;
    Point end;
    Point centre;
    bool ccw = false;
};

/// Records the moves a setup sends, in the form a post writes them: a tool
/// change and the end of the program first go up to the retract height, as
/// the shipped posts do.
class MoveList : public COutput
{
public:
    void Retract() override { Add(Move::Rapid, Point(m_pos.x, m_pos.y, m_retract)); }
    void Plunge(double z) override { Add(Move::Line, Point(m_pos.x, m_pos.y, z)); }
    void Rapid(const Point& p) override { Add(Move::Rapid, p); }
    void RapidXY(Point p) override { Add(Move::Rapid, Point(p.x, p.y, m_pos.z)); }
    void RapidZ(double z) override { Add(Move::Rapid, Point(m_pos.x, m_pos.y, z)); }
    void Feed(Point p) override { Add(Move::Line, p); }
    void Arc(Point c, Point, Point e, bool ccw) override
    {
        moves.push_back({Move::Arc, Point(e.x, e.y, m_pos.z), Point(c.x, c.y, m_pos.z), ccw});
        m_pos = moves.back().end;
    }
    void Rotate(double) override {}
    void SetSpindleSpeed(int32_t) override {}
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double) override {}
    void SetRapidRate(double) override {}
    void SetFeedrate(double) override {}
    void SetRetractHeight(double h) override { m_retract = h; }
    double GetRetractHeight() override { return m_retract; }
    bool SetTool(std::shared_ptr<CTool> tool) override
    {
        if (m_tool && m_tool->Equals(*tool) && m_tool->GetRPM() == tool->GetRPM()) return true;
        m_tool = tool;
        Retract();
        return true;
    }
    bool WantsHeader() override { return false; }
    using COutput::Comment;
    bool Comment(const char*) override { return true; }

    std::vector<Move> moves;

private:
    void Add(Move::Kind kind, const Point& p)
    {
        moves.push_back({kind, p, Point(), false});
        m_pos = p;
    }

    double m_retract = 0.0;
    Point m_pos;
    std::shared_ptr<CTool> m_tool;
};

/// The words of a G-code line without its comments.
std::string CodeOf(const std::string& line)
{
    std::string code;
    for (size_t i = 0, depth = 0; i < line.size() && line[i] != ';'; ++i) {
        if (line[i] == '(')
            ++depth;
        else if (line[i] == ')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0)
            code += line[i];
    }
    return code;
}

/// The moves of a G-code program: G0 to G3 with X, Y, Z, I and J, in G20 or
/// G21 units (converted to millimetres), comments in parentheses or after ';'.
/// `tools` receives, per spindle start (M3), the index of its first move.
std::vector<Move> ReadGcode(const std::string& text, std::vector<size_t>& tools)
{
    std::vector<Move> moves;
    double scale = 1.0;
    int mode = 0;
    Point pos;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string code = CodeOf(text.substr(start, end - start));
        start = end + 1;
        EXPECT_EQ(code.find(','), std::string::npos) << "a decimal comma in " << code;
        bool moved = false;
        Point target = pos;
        double i = 0.0;
        double j = 0.0;
        for (size_t k = 0; k < code.size(); ++k) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(code[k])));
            if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
            const double value = leadingNumberC(code.c_str() + k + 1);
            switch (letter) {
            case 'G':
                if (value == 20) scale = 25.4;
                if (value == 21) scale = 1.0;
                if (value == 0 || value == 1 || value == 2 || value == 3) mode = static_cast<int>(value);
                break;
            case 'M':
                if (value == 3) tools.push_back(moves.size());
                break;
            case 'X':
                target.x = value * scale, moved = true;
                break;
            case 'Y':
                target.y = value * scale, moved = true;
                break;
            case 'Z':
                target.z = value * scale, moved = true;
                break;
            case 'I':
                i = value * scale, moved = true;
                break;
            case 'J':
                j = value * scale, moved = true;
                break;
            default:
                break;
            }
        }
        if (!moved) continue;
        if (mode >= 2)
            moves.push_back({Move::Arc, target, Point(pos.x + i, pos.y + j, pos.z), mode == 3});
        else
            moves.push_back({mode == 0 ? Move::Rapid : Move::Line, target, Point(), false});
        pos = target;
    }
    return moves;
}

/// Drops moves that end within `eps` of where they start.
std::vector<Move> WithoutStandstills(const std::vector<Move>& moves, double eps,
                                     std::vector<size_t>* tools = nullptr)
{
    std::vector<Move> kept;
    Point pos;
    std::vector<size_t> keptTools;
    size_t nextTool = 0;
    for (size_t k = 0; k < moves.size(); ++k) {
        while (tools && nextTool < tools->size() && (*tools)[nextTool] == k) {
            keptTools.push_back(kept.size());
            ++nextTool;
        }
        if (pos.Distance(moves[k].end) >= eps) kept.push_back(moves[k]);
        pos = moves[k].end;
    }
    if (tools) *tools = keptTools;
    return kept;
}

/// The tip's motion for the gouge checker, arcs as chords within 0.001.
std::vector<setup_fixture::Segment> Motion(const std::vector<Move>& moves, size_t from, size_t to,
                                           double retract)
{
    setup_fixture::MotionRecorder out(retract);
    // The walk starts where the previous tool left the machine.
    if (from > 0) out.Rapid(moves[from - 1].end);
    for (size_t k = from; k < to; ++k) {
        const Move& m = moves[k];
        if (m.kind == Move::Rapid)
            out.Rapid(m.end);
        else if (m.kind == Move::Line)
            out.Feed(m.end);
        else
            out.Arc(m.centre, moves[k - 1].end, m.end, m.ccw);
    }
    return out.segments;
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

    MoveList sent;
    ASSERT_TRUE(p.job->Output(0, &sent, tl::make_progress()));
    const double retract = sent.GetRetractHeight();
    sent.Retract();
    // The same threshold on both sides: well above the rounding of an inch
    // post (0.00127 mm), far below any real move.
    const double eps = 0.005;
    const std::vector<Move> expected = WithoutStandstills(sent.moves, eps);
    ASSERT_GT(expected.size(), 1000u);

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
        std::vector<size_t> tools;
        const std::vector<Move> read = WithoutStandstills(ReadGcode(text, tools), eps, &tools);
        ASSERT_EQ(read.size(), expected.size());
        size_t mismatches = 0;
        for (size_t k = 0; k < read.size() && mismatches < 5; ++k) {
            const bool same = read[k].kind == expected[k].kind &&
                              read[k].end.Distance(expected[k].end) <= 2 * rounding + 1e-9 &&
                              (read[k].kind != Move::Arc ||
                               (read[k].ccw == expected[k].ccw &&
                                read[k].centre.Distance(expected[k].centre) <= 4 * rounding + 1e-9));
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "move " << k << " reads (" << read[k].end.x << ", " << read[k].end.y << ", "
                              << read[k].end.z << ") kind " << read[k].kind << ", sent (" << expected[k].end.x
                              << ", " << expected[k].end.y << ", " << expected[k].end.z << ") kind "
                              << expected[k].kind;
            }
        }

        ASSERT_EQ(tools.size(), 2u) << "one spindle start per tool";
        const double allowed = kToleranceMM + 2 * rounding + 1e-6;
        const gouge::Report roughGouge = gouge::Checker(p.mesh, gouge::BodyOf(*p.flat, kStockToLeaveMM))
                                             .Walk(Motion(read, tools[0], tools[1], retract), kToleranceMM);
        EXPECT_GT(roughGouge.samples, 1000);
        EXPECT_LE(roughGouge.worst, allowed) << roughGouge.Describe();
        const gouge::Report finishGouge =
            gouge::Checker(p.mesh, gouge::BodyOf(*p.ball))
                .Walk(Motion(read, tools[1], read.size(), retract), kToleranceMM);
        EXPECT_GT(finishGouge.samples, 1000);
        EXPECT_LE(finishGouge.worst, allowed) << finishGouge.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedPosts, GcodeFromStl, testing::ValuesIn(Posts()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                             return info.param.stem().string();
                         });

} // namespace

#include "camlib/ops/tlOpRough.h"

#include "ops/gouge_checker.h"
#include "ops/setup_fixture.h"
#include "paths/recording_output.h"

#include "camlib/dropcutter/cl_point.h"
#include "camlib/paths/CMove.h"
#include "camlib/tools/CTool.h"
#include "tl/core/progress.h"
#include "tl/geometry/area_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using setup_fixture::Mesh;
using setup_fixture::Segment;

namespace {

constexpr double kFeed = 1200.0;
constexpr double kPlunge = 300.0;

// One path of a roughing toolpath as written: the level it belongs to, where
// it starts, how it enters and the points it cuts.
struct WrittenPath
{
    double level = 0.0;
    Point start;
    double approachZ = 0.0;
    bool plunged = false;
    std::vector<Point> entry;
    std::vector<Point> cut;
};

// Splits written moves into levels and paths. A path is: rapid in XY, one
// feed down to the approach height, then a plunge or an entry between a
// switch to the plunge rate and a switch back to the feed rate, then the cut,
// then a retract.
class PathRecorder : public test_output::RecordingOutput
{
public:
    using COutput::Comment;
    bool Comment(const char* text) override
    {
        const std::string s(text);
        const std::string prefix = "Roughing Level Depth: ";
        if (s.rfind(prefix, 0) == 0) {
            levels.push_back(std::stod(s.substr(prefix.size())));
            levelTexts.push_back(s);
        } else {
            comments.push_back(s);
        }
        return true;
    }
    void RapidXY(Point p) override
    {
        paths.push_back(WrittenPath());
        paths.back().level = levels.empty() ? 0.0 : levels.back();
        paths.back().start = p;
        m_state = State::Approach;
    }
    void Feed(Point p) override
    {
        WrittenPath& path = paths.back();
        switch (m_state) {
        case State::Approach:
            path.approachZ = p.z;
            m_state = State::Entry;
            break;
        case State::Entry:
            path.entry.push_back(p);
            break;
        case State::Cut:
            path.cut.push_back(p);
            break;
        }
    }
    void Plunge(double z) override
    {
        paths.back().plunged = true;
        paths.back().entry.push_back(Point(paths.back().start.x, paths.back().start.y, z));
        m_state = State::Cut;
    }
    void SetFeedrate(double rate) override
    {
        if (rate == kFeed) m_state = State::Cut;
    }
    void Retract() override { m_state = State::Approach; }

    std::vector<double> levels;
    std::vector<std::string> levelTexts;
    std::vector<std::string> comments;
    std::vector<WrittenPath> paths;

private:
    enum class State
    {
        Approach,
        Entry,
        Cut,
    };
    State m_state = State::Approach;
};

struct Options
{
    double stepover = 2.4;
    double stepdown = 3.0;
    double stock = 0.25;
    double tolerance = 0.01;
    bool conformal = true;
    bool offsetRings = false;
    bool ramping = false;
    int millType = 1;
};

std::shared_ptr<tlOpRough> MakeOp(const std::shared_ptr<CTool>& tool, const Options& o)
{
    auto op = std::make_shared<tlOpRough>();
    op->SetTool(tool);
    op->SetStepover(Dimension::FromMM(o.stepover));
    op->SetStepdown(Dimension::FromMM(o.stepdown));
    op->SetStockToLeave(Dimension::FromMM(o.stock));
    op->SetTolerance(Dimension::FromMM(o.tolerance));
    op->SetConformal(o.conformal);
    op->SetContourPath(o.offsetRings);
    op->SetEnableRamping(o.ramping);
    op->SetMillType(o.millType);
    op->SetFeedRateMM(kFeed);
    op->SetPlungeRateMM(kPlunge);
    return op;
}

bool Calculate(tlOpRough& op, const setup_fixture::Setup& s,
               const std::shared_ptr<tl::progress>& progress = tl::make_progress())
{
    return op.Calculate(s.geometry, s.net, s.box, s.region, s.zero, progress);
}

PathRecorder Written(tlOpRough& op)
{
    PathRecorder out;
    EXPECT_TRUE(op.Output(&out, tl::make_progress()));
    return out;
}

std::vector<Segment> Motion(tlOpRough& op, double retract)
{
    setup_fixture::MotionRecorder out(retract);
    EXPECT_TRUE(op.Output(&out, tl::make_progress()));
    return out.segments;
}

double DistanceXY(const Point& p, const Segment& s)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(s.a.x + t * dx - p.x, s.a.y + t * dy - p.y);
}

// The part, its stock (the block grown by 5 mm in x and y, 2 mm above it)
// and the setup around them with a 6 mm flat end mill.
struct PocketJob
{
    setup_fixture::PocketPart part;
    Mesh mesh = setup_fixture::PocketIslandMesh(part);
    tl::Bounds stock{Point(-5, -5, 0), Point(65, 45, 22)};
    std::shared_ptr<CTool> tool = setup_fixture::FlatEndMillMM(6.0);
};

// The XY distance from p to the rectangle r (0 inside).
double DistanceToRect(const Point& p, const tl::Bounds& r)
{
    const double dx = std::max({r.GetMin().x - p.x, 0.0, p.x - r.GetMax().x});
    const double dy = std::max({r.GetMin().y - p.y, 0.0, p.y - r.GetMax().y});
    return std::hypot(dx, dy);
}

// A drop target that kills a progress tree at its first drop with a cutter
// that passes `when`.
class KillingTarget : public tl::cl_geometry
{
public:
    KillingTarget(const Mesh& mesh, std::shared_ptr<tl::progress> victim,
                  std::function<bool(const tl::drop_cutter&)> when)
        : tl::cl_geometry(20, 20, -20, -20, 80, 60, 0.01, true), m_victim(std::move(victim)),
          m_when(std::move(when))
    {
        droptest::AddMesh(*this, mesh);
        Finalize(tl::make_progress());
    }
    bool Drop(tl::cl_point& point, const tl::drop_cutter& cutter, bool skipSupports) const override
    {
        if (m_when(cutter) && !m_fired.exchange(true)) m_victim->kill();
        return tl::cl_geometry::Drop(point, cutter, skipSupports);
    }

private:
    std::shared_ptr<tl::progress> m_victim;
    std::function<bool(const tl::drop_cutter&)> m_when;
    mutable std::atomic<bool> m_fired{false};
};

} // namespace

namespace {

// Each is a case of its own, so a test runner can run them side by side.
struct RoughCase
{
    const char* name;
    Options options;
};

std::vector<RoughCase> PocketRoughCases()
{
    std::vector<RoughCase> cases = {
        {"FlatLevelsZigZag", {}},
        {"ConformalZigZag", {}},
        {"FlatLevelsOffsetRings", {}},
        {"ConformalOffsetRingsClimbRamped", {}},
    };
    cases[0].options.conformal = false;
    cases[2].options.conformal = false;
    cases[2].options.offsetRings = true;
    cases[3].options.offsetRings = true;
    cases[3].options.millType = 0;
    cases[3].options.ramping = true;
    return cases;
}

class RoughLevelPocket : public ::testing::TestWithParam<RoughCase>
{};

TEST_P(RoughLevelPocket, PocketPartIsRoughedTopDownWithoutGougingAndClearsTheStockAround)
{
    const RoughCase& c = GetParam();
    const PocketJob job;
    const double radius = 3.0;
    const Options& o = c.options;
    const auto setup = setup_fixture::MakeSetup(job.mesh, job.stock, *job.tool, o.tolerance);
    auto op = MakeOp(job.tool, o);
    ASSERT_TRUE(Calculate(*op, setup));
    EXPECT_FALSE(op->IsDirty());

    // Levels from the top down, evenly spread, the last one tolerance
    // above the lowest height the cutter reaches (the stock bottom).
    const PathRecorder written = Written(*op);
    std::vector<double> expected;
    double dz = 0.0;
    ASSERT_TRUE(tlOpRough::LevelHeights(o.tolerance, 22.0, o.stepdown, expected, dz));
    ASSERT_EQ(written.levels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(written.levels[i], expected[i], 0.0005);
    EXPECT_EQ(written.comments, std::vector<std::string>{"Parallel Rough"});

    // Flat paths lie at their level; conformal ones within the band
    // above it. Entries never dip below the point they lead to; with
    // climb milling a helix turns counter-clockwise.
    int outOfBand = 0, helices = 0, clockwiseHelices = 0;
    for (const WrittenPath& path : written.paths) {
        for (const Point& p : path.cut) {
            // The level is read back from its comment, written to 0.001.
            const bool inBand = o.conformal ? p.z >= path.level - 1e-3 && p.z <= path.level + dz + 1e-3
                                            : std::fabs(p.z - path.level) <= 1e-3;
            if (!inBand && ++outOfBand <= 5)
                ADD_FAILURE() << "level " << path.level << ": " << test_output::Str(p);
        }
        ASSERT_FALSE(path.cut.empty());
        const Point first = path.cut.front();
        for (const Point& p : path.entry) EXPECT_GE(p.z, first.z - 1e-4);
        int onCircle = 0;
        double turn = 0.0;
        for (std::size_t k = 0; k < path.entry.size(); ++k) {
            const Point& p = path.entry[k];
            if (std::fabs(std::hypot(p.x - first.x, p.y - first.y) - 2.7) < 0.05) ++onCircle;
            if (k > 0) turn += (path.entry[k - 1] - first).CrossZ(p - first);
        }
        if (path.entry.size() > 8 && onCircle + 2 >= static_cast<int>(path.entry.size())) {
            ++helices;
            if (turn < 0.0) ++clockwiseHelices;
        }
    }
    EXPECT_EQ(outOfBand, 0);
    if (o.ramping) {
        EXPECT_GT(helices, 0);
        EXPECT_EQ(clockwiseHelices, 0);
    } else {
        EXPECT_EQ(helices, 0);
    }

    // The stock to leave is kept within the tolerance along every move.
    const auto segments = Motion(*op, 30.0);
    const gouge::Report gouge =
        gouge::Checker(job.mesh, gouge::BodyOf(*job.tool, o.stock)).Walk(segments, o.tolerance);
    EXPECT_GT(gouge.samples, 1000);
    EXPECT_LE(gouge.worst, o.tolerance + 1e-6) << gouge.Describe();

    // Every spot a cutter centre could legally reach is cleared: beside
    // the part down to the last level, in the pocket down to the lowest
    // level above its floor plus the stock. Conformal paths above the last
    // level ride up to the band's top along every wall (their cutter is a
    // little larger than the net's), so there only spots a step over clear
    // of the walls must be down, and a path may rest a few tolerances
    // above its level.
    const double low = expected.back();
    const double pocketLevel = [&] {
        double best = 1e9;
        for (double z : expected)
            if (z >= job.part.floor + o.stock - 1e-9) best = std::min(best, z);
        return best;
    }();
    const double rideUp = !o.conformal ? 0.0 : o.offsetRings ? o.stepover + 0.6 : 0.6;
    const double clearance = radius + o.stock + rideUp;
    const double above = (o.conformal ? 4.0 * o.tolerance : 0.0) + 1e-6;
    const tl::Bounds legalInPocket(job.part.pocket.GetMin() + Point(clearance, clearance, 0),
                                   job.part.pocket.GetMax() - Point(clearance, clearance, 0));
    auto legalOutside = [&](const Point& c) {
        return DistanceToRect(c, job.stock) == 0.0 && DistanceToRect(c, job.part.block) >= clearance;
    };
    auto legalInside = [&](const Point& c) {
        return DistanceToRect(c, legalInPocket) == 0.0 && DistanceToRect(c, job.part.island) >= clearance;
    };
    // True when a legal centre lies well within the cutter's reach of p.
    auto reachable = [&](const Point& p, const std::function<bool(const Point&)>& legal) {
        const double reach = radius - 0.2;
        for (double dx = -reach; dx <= reach; dx += 0.1)
            for (double dy = -reach; dy <= reach; dy += 0.1)
                if (dx * dx + dy * dy < reach * reach && legal(Point(p.x + dx, p.y + dy, 0))) return true;
        return false;
    };
    int outside = 0, inPocket = 0, missed = 0;
    for (double x = -4.5; x <= 64.5; x += 1.0)
        for (double y = -4.5; y <= 44.5; y += 1.0) {
            const Point p(x, y, 0);
            double maxZ = 0.0;
            if (DistanceToRect(p, job.part.block) > 0.0 && reachable(p, legalOutside)) {
                maxZ = low + above;
                ++outside;
            } else if (DistanceToRect(p, job.part.pocket) == 0.0 && reachable(p, legalInside)) {
                maxZ = pocketLevel + above;
                ++inPocket;
            } else {
                continue;
            }
            bool covered = false;
            for (const Segment& s : segments)
                if (s.kind == Segment::Feed && s.a.z <= maxZ && s.b.z <= maxZ &&
                    DistanceXY(p, s) < radius - 0.05) {
                    covered = true;
                    break;
                }
            if (!covered && ++missed <= 20) ADD_FAILURE() << "not cleared: " << test_output::Str(p);
        }
    // Beside the part the stock is only 5 mm wide: with the rings'
    // ride-up no centre is far enough from the walls to demand coverage.
    if (rideUp < 1.0) {
        EXPECT_GT(outside, 800);
        EXPECT_GT(inPocket, 100);
    }
    EXPECT_EQ(missed, 0);
}

INSTANTIATE_TEST_SUITE_P(Roughing, RoughLevelPocket, ::testing::ValuesIn(PocketRoughCases()),
                         [](const ::testing::TestParamInfo<RoughCase>& info) { return info.param.name; });

} // namespace

namespace {

// An area that traces into one square and then reports whether every
// boundary could be closed.
class TracedArea : public iarea_model
{
public:
    explicit TracedArea(bool closed) : m_closed(closed) {}
    void Init(double, double, int, double, double) override {}
    bool InitGrid(double, double, int, int, double) override { return true; }
    void AddRowInterval(int, double, double) override {}
    void AddColumnInterval(int, double, double) override {}
    void Invert() override {}
    bool GetLoops(std::vector<CPolyline>& ccwLoops, std::vector<CPolyline>& cwLoops) override
    {
        CPolyline outer;
        for (const Point& p : {Point(0, 0, 0), Point(0, 5, 0), Point(0, 10, 0), Point(10, 10, 0),
                               Point(10, 0, 0), Point(0, 0, 0)})
            outer.AddPoint(p);
        cwLoops.push_back(outer);
        CPolyline hole;
        for (const Point& p :
             {Point(4, 4, 0), Point(6, 4, 0), Point(6, 6, 0), Point(4, 6, 0), Point(4, 4, 0)})
            hole.AddPoint(p);
        ccwLoops.push_back(hole);
        return m_closed;
    }

private:
    bool m_closed;
};

} // namespace

// A loop that could not be closed may have been an island: cutting the
// level without it would remove material that must stay.
TEST(RoughLevel, AreaThatCannotBeTracedFailsTheLevel)
{
    std::vector<CPolyline> contours, islands;
    TracedArea closed(true);
    ASSERT_TRUE(tlOpRough::TraceLevelArea(closed, 1.0, 0.01, contours, islands));
    ASSERT_EQ(contours.size(), 1u);
    ASSERT_EQ(islands.size(), 1u);
    EXPECT_EQ(contours[0].Size(), 5) << "the point in the middle of a straight side is simplified away";

    TracedArea broken(false);
    EXPECT_FALSE(tlOpRough::TraceLevelArea(broken, 1.0, 0.01, contours, islands));
    EXPECT_TRUE(contours.empty());
    EXPECT_TRUE(islands.empty());
}

TEST(RoughLevel, LevelWithNothingToReachAddsOnlyItsComment)
{
    // The stock is the block's own footprint: below the block's top the
    // cutter can reach only into the pocket, and below the pocket's floor
    // nowhere.
    const PocketJob job;
    const auto setup = setup_fixture::MakeSetup(job.mesh, job.part.block, *job.tool, 0.05);
    Options o;
    o.conformal = false;
    o.tolerance = 0.05;
    auto op = MakeOp(job.tool, o);
    ASSERT_TRUE(Calculate(*op, setup));
    const std::size_t before = op->GetMoves().size();

    ASSERT_TRUE(op->RoughLevel(*setup.geometry, job.tool->MakeDropCutter(1, o.stock), -3.25, *setup.net, 2.0,
                               2.5, o.tolerance, false, tl::make_progress()));
    ASSERT_EQ(op->GetMoves().size(), before + 1);
    test_output::CommentingOutput out;
    op->GetMoves().back()->Output(&out);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_NE(out.calls[0].find("Roughing Level Depth: -3.250"), std::string::npos) << out.calls[0];
}

TEST(RoughLevel, CancelledRunIsNotReportedAsSuccessAndStaysDirty)
{
    struct Case
    {
        std::string name;
        // Which drop kills the run: any (while the net is built) or one
        // with the conformal cutter (during the levels).
        bool duringLevels;
    };
    const std::vector<Case> cases = {{"while the net is built", false}, {"during the levels", true}};
    const PocketJob job;
    Options o;
    o.tolerance = 0.05;
    const double netRadius = job.tool->MakeDropCutter(1, o.stock).MaxRadius();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = MakeOp(job.tool, o);
        const auto done = setup_fixture::MakeSetup(job.mesh, job.stock, *job.tool, o.tolerance);
        ASSERT_TRUE(Calculate(*op, done));
        const std::size_t earlier = op->GetMoves().size();
        ASSERT_GT(earlier, 0u);

        const auto progress = tl::make_progress();
        const bool duringLevels = c.duringLevels;
        auto target = std::make_shared<KillingTarget>(job.mesh, progress, [=](const tl::drop_cutter& cutter) {
            return !duringLevels || cutter.MaxRadius() > netRadius + 1e-9;
        });
        const auto net = std::make_shared<tl::cl_net>(0.001);
        EXPECT_FALSE(op->Calculate(target, net, done.box, done.region, done.zero, progress));
        EXPECT_TRUE(progress->is_killed());
        EXPECT_TRUE(op->IsDirty());
        if (duringLevels)
            EXPECT_LT(op->GetMoves().size(), earlier);
        else
            EXPECT_EQ(op->GetMoves().size(), earlier) << "a run that built no net keeps the earlier moves";
    }
}

// A cutter too small for a helix (or an angle too steep for one) leaves the
// helix empty; the entry must then ramp or plunge rather than let the cut
// start with a feed straight down.
TEST(RoughLevel, EntryWithoutRoomForAHelixRampsOrPlunges)
{
    Mesh plate;
    setup_fixture::AddFlat(plate, -1, -1, 3, 3, 0);
    const auto tool = setup_fixture::FlatEndMillMM(0.08, 1.0);
    const auto setup =
        setup_fixture::MakeSetup(plate, tl::Bounds(Point(0, 0, 0), Point(1, 1, 0.2)), *tool, 0.01);
    Options o;
    o.stepover = 0.03;
    o.stepdown = 0.1;
    o.stock = 0.0;
    o.conformal = false;
    o.offsetRings = true;
    o.ramping = true;
    auto op = MakeOp(tool, o);
    ASSERT_TRUE(Calculate(*op, setup));
    const PathRecorder written = Written(*op);
    ASSERT_FALSE(written.paths.empty());
    for (const WrittenPath& path : written.paths) {
        ASSERT_FALSE(path.cut.empty());
        EXPECT_FALSE(path.entry.empty()) << "path from " << test_output::Str(path.cut.front());
    }
}

// A stepover kept from a larger cutter would leave strips between the
// passes that no pass touches: the levels cut at most a diameter apart.
TEST(RoughLevel, AStepoverWiderThanTheCutterCutsOneDiameterApart)
{
    const Mesh mesh = droptest::BoxMesh(Point(-8, -6, 0), Point(8, 6, 10));
    const tl::Bounds stock(Point(-20, -18, 0), Point(20, 18, 12));
    const auto tool = setup_fixture::FlatEndMillMM(6.0);
    Options o;
    o.conformal = false;
    const auto setup = setup_fixture::MakeSetup(mesh, stock, *tool, o.tolerance);
    o.stepover = 6.0;
    auto full = MakeOp(tool, o);
    ASSERT_TRUE(Calculate(*full, setup));
    o.stepover = 7.5;
    auto wider = MakeOp(tool, o);
    ASSERT_TRUE(Calculate(*wider, setup));
    const auto expected = Motion(*full, 20);
    const auto got = Motion(*wider, 20);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LT(got[i].a.Distance(expected[i].a), 1e-9) << i;
        EXPECT_LT(got[i].b.Distance(expected[i].b), 1e-9) << i;
    }
}

TEST(RoughLevel, NoMoveComesBelowTheSurfacePlusTheStock)
{
    struct Case
    {
        std::string name;
        Mesh mesh;
        std::shared_ptr<CTool> tool;
        Options options;
    };
    std::vector<Case> cases = {
        {"sphere, ball end mill",
         droptest::SphereMesh(Point(0, 0, 0), 10.0, 24, 48),
         setup_fixture::BallEndMillMM(6.0),
         {}},
        {"cone, flat end mill, flat levels",
         droptest::ConeMesh(Point(0, 0, 0), 10.0, 12.0, 48),
         setup_fixture::FlatEndMillMM(6.0),
         {}},
        {"sharp box, flat end mill, ramped rings",
         droptest::BoxMesh(Point(-8, -6, 0), Point(8, 6, 10)),
         setup_fixture::FlatEndMillMM(6.0),
         {}},
    };
    cases[1].options.conformal = false;
    cases[2].options.offsetRings = true;
    cases[2].options.ramping = true;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options& o = c.options;
        o.tolerance = 0.02;
        o.stepdown = 2.5;
        tl::Bounds stock;
        for (const droptest::Tri& t : c.mesh)
            for (const Point& p : {t.a, t.b, t.c}) stock.Extend(p);
        stock = tl::Bounds(Point(stock.GetMin().x - 4, stock.GetMin().y - 4, 0),
                           Point(stock.GetMax().x + 4, stock.GetMax().y + 4, stock.GetMax().z + 2));
        const auto setup = setup_fixture::MakeSetup(c.mesh, stock, *c.tool, o.tolerance);
        auto op = MakeOp(c.tool, o);
        ASSERT_TRUE(Calculate(*op, setup));
        ASSERT_FALSE(op->GetMoves().empty());
        const auto segments = Motion(*op, stock.GetMax().z + 5);
        const gouge::Report gouge =
            gouge::Checker(c.mesh, gouge::BodyOf(*c.tool, o.stock)).Walk(segments, o.tolerance);
        EXPECT_GT(gouge.samples, 1000);
        EXPECT_LE(gouge.worst, o.tolerance + 1e-6) << gouge.Describe();
    }
}

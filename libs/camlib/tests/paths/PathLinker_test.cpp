/*
 * Checks how separate cutting paths are ordered, joined into chains and written out as moves. Each
 * test gives a linker its link methods and paths, calls Link or Emit, and then looks at the move
 * types or plays the moves into a recorder to read back rapids, feeds and retracts. A scripted
 * link method serves where the requests or the exact link points matter, while the surface tests
 * run real methods against a mesh through a shared context. The later tests depend on call order:
 * what Link has already chained limits what a new path can join until Emit makes its second pass.
 */
#include "camlib/paths/PathLinker.h"

#include "camlib/paths/CMove.h"
#include "camlib/paths/LinkMethod.h"
#include "camlib/paths/MachineRegion.h"
#include "paths/link_fixtures.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using linktest::Call;
using linktest::FeedsOf;
using linktest::Join;
using linktest::MakeTarget;
using linktest::Plate;
using linktest::Play;
using linktest::Rectangle;

namespace {

using MoveList = std::vector<std::shared_ptr<CMove>>;

// Records what it is asked; when told to, links with `polyline`, or with
// (from, to) while that is empty.
class ScriptedLinker : public link_method
{
public:
    // The size of the output polyline at the time of asking shows whether points from an earlier
    // method were cleared.
    struct Request
    {
        Point from;
        Point to;
        int sizeOnEntry;
    };
    // Mutable because Link is const yet has to log each call.
    mutable std::vector<Request> requests;
    // Refuses by default, so a test that cares only about the requests gets no links.
    bool answer = false;
    std::vector<Point> polyline;

    bool Link(const Point& from, const Point& to, CPolyline& out) const override
    {
        // Logged before the answer is decided, so refusals are recorded too, and before any point
        // is added, so the size is that on entry.
        requests.push_back({from, to, out.Size()});
        if (!answer) return false;
        if (polyline.empty()) {
            out.AddPoint(from);
            out.AddPoint(to);
        }
        // Adds nothing when the script is empty, so the two end points above are never mixed with
        // scripted ones.
        for (const Point& p : polyline) out.AddPoint(p);
        return true;
    }
};

CPolyline Line(const Point& a, const Point& b)
{
    CPolyline p;
    p.Add(a).Add(b);
    return p;
}

// The starts of the chains of an emitted list, in order.
std::vector<Point> ChainStarts(const MoveList& moves)
{
    // A chain opens with a single XY rapid, and the links inside it are fed, so the number of
    // points returned is also the number of chains.
    std::vector<Point> starts;
    for (const Call& c : Play(moves).calls)
        if (c.kind == Call::RapidXY) starts.push_back(c.p);
    return starts;
}

template <typename T>
bool Is(const std::shared_ptr<CMove>& move)
{
    // A null move gives false, because a dynamic_cast of a null pointer is null.
    return dynamic_cast<const T*>(move.get()) != nullptr;
}

// The same cutter drops the rows, plans the links and measures the gouge, so the three agree on
// what touching the surface means.
const tl::drop_cutter kLinkBall(1.0, 1.0, 1.0, 5.0, 1.0, 0.0);

// A ridge along X from x0 to x1: two slopes from the ground at y - w and
// y + w up to height h at y.
droptest::Mesh Ridge(double x0, double x1, double y, double w, double h)
{
    const Point a(x0, y - w, 0), b(x1, y - w, 0), c(x1, y, h), d(x0, y, h), e(x0, y + w, 0), f(x1, y + w, 0);
    // Two triangles for each slope, sharing the crest from d to c. With x0 < x1 and w > 0 all four
    // run counter-clockwise seen from above.
    return {{a, b, c}, {a, c, d}, {d, c, f}, {d, f, e}};
}

} // namespace

TEST(PathLinkerTest, EmitWithoutPathsAppendsNothing)
{
    PathLinker linker;
    linker.AddLinker(DirectLinker::Make(10, -1));
    // The list starts with an entry to show that Emit appends and leaves earlier moves in place.
    MoveList moves = {CCommentMove::Make("kept")};
    linker.Emit(moves);
    EXPECT_EQ(moves.size(), 1u);
}

TEST(PathLinkerTest, OnePathIsRapidPlungeMovesRetract)
{
    PathLinker linker;
    CPolyline path;
    path.Add(1, 2, 3).Add(4, 2, 3).Add(4, 6, 2);
    linker.AddPolyline(path);
    MoveList moves;
    linker.Emit(moves);

    ASSERT_EQ(moves.size(), 4u);
    EXPECT_TRUE(Is<CXYRapidMove>(moves[0]));
    EXPECT_TRUE(Is<CPlungeMove>(moves[1]));
    EXPECT_TRUE(Is<CMultiLinearMove>(moves[2]));
    EXPECT_TRUE(Is<CRetractMove>(moves[3]));
    const linktest::RecordingOutput out = Play(moves);
    ASSERT_EQ(out.calls.size(), 6u);
    EXPECT_EQ(out.calls[0].kind, Call::RapidXY);
    EXPECT_EQ(out.calls[0].p.x, 1.0);
    EXPECT_EQ(out.calls[0].p.y, 2.0);
    EXPECT_EQ(out.calls[1].kind, Call::Plunge);
    EXPECT_EQ(out.calls[1].p.z, 3.0);
    // The path's first point is fed even though the rapid and the plunge have already reached it,
    // so one rapid, one plunge, three feeds and one retract make the six calls.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out.calls[2 + i].p, path[i]);
    EXPECT_EQ(out.calls[5].kind, Call::Retract);
}

TEST(PathLinkerTest, TouchingPathsBecomeOneChainWithAnEmptyLink)
{
    PathLinker linker;
    linker.AddLinker(DirectLinker::Make(1, -1));
    linker.AddPolyline(Line(Point(0, 0, 0), Point(5, 0, 0)));
    linker.AddPolyline(Line(Point(5, 0, 0), Point(5, 5, 0)));
    MoveList moves;
    linker.Emit(moves);

    // The six moves are rapid, plunge, first path, link, second path and retract. The link keeps
    // its place in the list even when it holds no points.
    ASSERT_EQ(moves.size(), 6u);
    EXPECT_TRUE(Is<CXYRapidMove>(moves[0]));
    EXPECT_TRUE(Is<CPlungeMove>(moves[1]));
    EXPECT_EQ(FeedsOf(*moves[2]).size(), 2u);
    ASSERT_TRUE(Is<CMultiLinearMove>(moves[3]));
    EXPECT_TRUE(FeedsOf(*moves[3]).empty());
    EXPECT_EQ(FeedsOf(*moves[4]).size(), 2u);
    EXPECT_TRUE(Is<CRetractMove>(moves[5]));
}

TEST(PathLinkerTest, LinkKeepsOnlyPointsAwayFromItsEnds)
{
    struct Case
    {
        std::string name;
        std::vector<Point> link;
        std::vector<Point> kept;
    };
    const Point from(5, 0, 0), to(5, 3, 0), mid(6, 1.5, 0);
    // Offsets of 9e-6 fall within the 1e-5 tolerance and those of 2e-5 fall outside it. One near
    // offset is along z, so height counts in the comparison as well.
    const Point nearFrom = from + Point(9e-6, 0, 0), nearTo = to - Point(0, 0, 9e-6);
    const Point offFrom = from + Point(2e-5, 0, 0), offTo = to + Point(0, 2e-5, 0);
    const std::vector<Case> cases = {
        {"exact ends", {from, mid, to}, {mid}},
        {"ends within 1e-5", {nearFrom, mid, nearTo}, {mid}},
        {"ends farther off", {offFrom, mid, offTo}, {offFrom, mid, offTo}},
        {"only the chain end", {from}, {}},
        {"only a middle point", {mid}, {mid}},
        {"only the two ends", {from, to}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scripted = std::make_shared<ScriptedLinker>();
        scripted->answer = true;
        scripted->polyline = c.link;
        PathLinker linker;
        linker.AddLinker(scripted);
        linker.AddPolyline(Line(Point(0, 0, 0), from));
        linker.AddPolyline(Line(to, Point(0, 3, 0)));
        MoveList moves;
        linker.Emit(moves);
        // With both paths linked the list has six moves, and the link is the one at index 3.
        ASSERT_EQ(moves.size(), 6u);
        const std::vector<Point> feeds = FeedsOf(*moves[3]);
        ASSERT_EQ(feeds.size(), c.kept.size());
        // The tolerance is far below the 2e-5 offsets, so a kept point that had been snapped to
        // the path's end would still fail.
        for (std::size_t i = 0; i < feeds.size(); ++i) EXPECT_LT(feeds[i].Distance(c.kept[i]), 1e-6);
    }
}

TEST(PathLinkerTest, ChainsOverASurface)
{
    // Rows along X on a plate, with or without a roof-shaped ridge across
    // the middle (y 9 to 11, 4 high). Rows run y = 1, 3, 5, 7 and 13, 15,
    // 17, 19.
    const droptest::Mesh plate = Plate(0, 0, 20, 20, 0);
    // The ridge reaches from x = -2 to 22, past both the plate and the region, so a link cannot go
    // round its ends and must cross it or be refused.
    const droptest::Mesh walled = Join(plate, Ridge(-2, 22, 10, 1, 4));
    const auto region = Rectangle(-1, -1, 21, 21);

    enum class Links
    {
        Direct,
        Clearance,
        ParallelThenClearance,
        ParallelWide,
    };
    struct Case
    {
        std::string name;
        const droptest::Mesh* mesh;
        bool alternate;
        bool reverseOrder;
        Links links;
        int chains;
    };
    // Alternating rows end 2 away from the next start, within the direct limit of 2.5, but the
    // step from y = 7 to y = 13 is 6, which leaves two chains. Rows in one direction need a way
    // back of about 18, so all eight stay apart. The same gap of 6 decides between the parallel
    // limits of 2.5 and 10.
    const std::vector<Case> cases = {
        {"alternating rows link directly", &plate, true, false, Links::Direct, 2},
        {"rows in one direction are too far apart", &plate, false, false, Links::Direct, 8},
        {"rows added last to first", &plate, true, true, Links::Direct, 2},
        {"clearance links over a flat plate", &plate, true, false, Links::Clearance, 1},
        {"clearance link blocked by the ridge", &walled, true, false, Links::Clearance, 2},
        {"parallel link too far across the ridge", &walled, true, false, Links::ParallelThenClearance, 2},
        {"parallel link climbs over the ridge", &walled, true, false, Links::ParallelWide, 1},
        {"clearance links reach back across", &plate, false, false, Links::Clearance, 1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link methods are given this object's address. It is declared before the linker, so
        // it is destroyed after it.
        LinkContext ctx;
        ctx.m_target = MakeTarget(*c.mesh);
        ctx.m_region = &region;
        // The floor lies below the plate at z 0, and the top height lies above the crest of the
        // ridge at 4.
        ctx.m_floorZ = -1.0;
        ctx.m_topZ = 10.0;
        ctx.m_simplifyTolerance = 0.002;
        ctx.m_cutter = kLinkBall;
        ctx.m_refineStep = 0.02;
        ctx.m_dropStep = 0.25;

        PathLinker linker;
        switch (c.links) {
        case Links::Direct:
            linker.AddLinker(DirectLinker::Make(2.5, -1));
            break;
        case Links::Clearance:
            linker.AddLinker(ClearanceLinker::Make(&ctx, 1.0));
            break;
        case Links::ParallelThenClearance:
            linker.AddLinker(ParallelPathLinker::Make(&ctx, 1.0, 2.5));
            linker.AddLinker(ClearanceLinker::Make(&ctx, 1.0));
            break;
        case Links::ParallelWide:
            linker.AddLinker(ParallelPathLinker::Make(&ctx, 1.0, 10.0));
            break;
        }

        // Every row is dropped onto the surface and added as its own move,
        // so that each can be found again in the output.
        std::vector<double> rows = {1, 3, 5, 7, 13, 15, 17, 19};
        if (c.reverseOrder) std::reverse(rows.begin(), rows.end());
        MoveList added;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double y = rows[i];
            // Direction follows the row's place in the unreversed list, so a row runs the same way
            // in both orders. Reversed, y = 19 is added first with i = 0, and 8 - 1 - 0 = 7 is
            // odd, so it runs backwards.
            const bool backwards = c.alternate && ((c.reverseOrder ? rows.size() - 1 - i : i) % 2 == 1);
            CPolyline row =
                backwards ? Line(Point(19, y, 0), Point(1, y, 0)) : Line(Point(1, y, 0), Point(19, y, 0));
            // Changes the row in place, so the ends passed to the linker below must be read after
            // this call to carry the dropped heights.
            ctx.m_target->DropPolyline(row, kLinkBall, ctx.m_floorZ, 0.1, tl::make_progress());
            const auto move = CMultiLinearMove::MakeFromPolyline(row);
            linker.AddPath({move}, row.Front(), row.Back());
            // Keeps the shared pointer, so that the count further down can find the move by
            // identity instead of by comparing points.
            added.push_back(move);
        }

        MoveList moves;
        linker.Emit(moves);
        EXPECT_EQ(static_cast<int>(ChainStarts(moves).size()), c.chains);
        // One retract for each chain also shows that a link, even a clearance link, does not end
        // the chain it is part of.
        EXPECT_EQ(std::count_if(moves.begin(), moves.end(), Is<CRetractMove>), c.chains);

        // Each row is written once.
        for (const auto& row : added) EXPECT_EQ(std::count(moves.begin(), moves.end(), row), 1);

        // No feed, link or row, cuts into the surface.
        const linktest::RecordingOutput out = Play(moves);
        // The limit lies a little above the simplify tolerance of 0.002 set in the context.
        EXPECT_LT(linktest::MaxGougeOfFeeds(out, *ctx.m_target, kLinkBall, 0.02, ctx.m_floorZ), 0.005);
    }
}

TEST(PathLinkerTest, WithoutLinksPathsAreOrderedByNearestStart)
{
    struct Case
    {
        std::string name;
        std::vector<CPolyline> paths;
        std::vector<Point> starts;
    };
    // Runs straight up, so it ends above the origin and the starts at x = -1 and x = 1 are exactly
    // equally far away. That makes the tie.
    const CPolyline a = Line(Point(0, 0, 0), Point(0, 0, 1));
    const CPolyline left = Line(Point(-1, 0, 0), Point(-5, 0, 0));
    const CPolyline right = Line(Point(1, 0, 0), Point(5, 0, 0));
    const CPolyline far = Line(Point(50, 0, 0), Point(60, 0, 0));
    // In the last case the first path ends at x = 60. The start at x = 1 is 59 away and the one at
    // x = 0 is 60 away, so the second path added goes first.
    const std::vector<Case> cases = {
        {"tie goes to the path added first",
         {a, left, right},
         {Point(0, 0, 0), Point(-1, 0, 0), Point(1, 0, 0)}},
        {"tie goes to the path added first, swapped",
         {a, right, left},
         {Point(0, 0, 0), Point(1, 0, 0), Point(-1, 0, 0)}},
        {"first added stays first", {far, right, a}, {Point(50, 0, 0), Point(1, 0, 0), Point(0, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLinker linker;
        // With every link refused each path is a chain of its own, so the order of the XY rapids
        // is the order chosen for the paths.
        linker.AddLinker(NoLinker::Make());
        for (const CPolyline& p : c.paths) linker.AddPolyline(p);
        MoveList moves;
        linker.Emit(moves);
        const std::vector<Point> starts = ChainStarts(moves);
        ASSERT_EQ(starts.size(), c.starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i].x, c.starts[i].x) << "chain " << i;
            EXPECT_EQ(starts[i].y, c.starts[i].y) << "chain " << i;
        }
        EXPECT_EQ(std::count_if(moves.begin(), moves.end(), Is<CRetractMove>), 3);
    }
}

TEST(PathLinkerTest, OnlyTheLastFifteenChainEndsAreCandidates)
{
    // Twenty paths 10 apart along X, none linked: twenty chains, ends at
    // x = 5, 15, ..., 195. Then a path that starts at the end of the first.
    auto scripted = std::make_shared<ScriptedLinker>();
    PathLinker linker;
    linker.AddLinker(scripted);
    for (int i = 0; i < 20; ++i) linker.AddPolyline(Line(Point(10 * i, 0, 0), Point(10 * i + 5, 0, 0)));
    // Chains the twenty paths now, so that the path added later meets finished chains instead of
    // being sorted in among them.
    linker.Link();
    // Drops the requests made while building the chains, so the count below covers the new path
    // alone.
    scripted->requests.clear();

    linker.AddPolyline(Line(Point(5, 0, 0), Point(5, 50, 0)));
    linker.Link();
    // Of twenty ends the last fifteen, x = 55 to 195, are open to the new path. The one nearest to
    // x = 5 is at 55, and that is the single end asked about.
    ASSERT_EQ(scripted->requests.size(), 1u);
    EXPECT_EQ(scripted->requests[0].from, Point(55, 0, 0)); // end of the 6th chain, the oldest candidate
    EXPECT_EQ(scripted->requests[0].to, Point(5, 0, 0));

    // The second pass of Emit starts over from the first chain, whose end
    // now meets the new path.
    scripted->requests.clear();
    MoveList moves;
    linker.Emit(moves);
    ASSERT_FALSE(scripted->requests.empty());
    EXPECT_EQ(scripted->requests[0].from, Point(5, 0, 0));
    EXPECT_EQ(scripted->requests[0].to, Point(5, 0, 0));
}

TEST(PathLinkerTest, SecondPassJoinsChainsTheFirstCouldNotReach)
{
    PathLinker linker;
    // The limit of 0.5 is well under the gap of 5 between neighbours, so only the path starting
    // exactly at x = 5 can be linked at all.
    linker.AddLinker(DirectLinker::Make(0.5, -1));
    for (int i = 0; i < 20; ++i) linker.AddPolyline(Line(Point(10 * i, 0, 0), Point(10 * i + 5, 0, 0)));
    linker.Link();
    linker.AddPolyline(Line(Point(5, 0, 0), Point(5, 50, 0)));
    MoveList moves;
    linker.Emit(moves);
    const std::vector<Point> starts = ChainStarts(moves);
    // The new path first becomes a twenty-first chain, since the end it touches is no longer a
    // candidate. Joining it to the first chain during Emit brings the count back to twenty.
    ASSERT_EQ(starts.size(), 20u);
    EXPECT_EQ(starts[0].x, 0.0);
    // The first chain now ends at the new path's end.
    const linktest::RecordingOutput out = Play(moves);
    const auto firstRetract = std::find_if(out.calls.begin(), out.calls.end(),
                                           [](const Call& c) { return c.kind == Call::Retract; });
    // Guards the std::prev below, which needs a call in front of the retract.
    ASSERT_NE(firstRetract, out.calls.begin());
    EXPECT_EQ(std::prev(firstRetract)->p, Point(5, 50, 0));
}

TEST(PathLinkerTest, EmitAgainResetAndReuse)
{
    PathLinker linker;
    linker.AddLinker(DirectLinker::Make(1, -1));
    linker.AddPolyline(Line(Point(0, 0, 0), Point(10, 0, 0)));
    MoveList first;
    linker.Emit(first);
    ASSERT_EQ(first.size(), 4u);

    // Emitting again without new paths writes the same chains again.
    MoveList twice = first;
    linker.Emit(twice);
    ASSERT_EQ(twice.size(), 8u);
    // The second batch starts at index 4, so its path move is at 4 + 2 = 6. The comparison is by
    // pointer: the same move object is written again.
    EXPECT_EQ(twice[6], first[2]);

    // New paths after an emit are linked onto the existing chains.
    linker.AddPolyline(Line(Point(10, 0.5, 0), Point(0, 0.5, 0)));
    MoveList more;
    linker.Emit(more);
    EXPECT_EQ(ChainStarts(more).size(), 1u);
    // The new path starts 0.5 from the chain's end, within the limit of 1. The link and the path
    // add two moves to the earlier four.
    EXPECT_EQ(more.size(), 6u);

    linker.Reset();
    MoveList none;
    linker.Emit(none);
    EXPECT_TRUE(none.empty());

    // The link methods stay after a reset.
    linker.AddPolyline(Line(Point(0, 0, 0), Point(1, 0, 0)));
    linker.AddPolyline(Line(Point(1, 0, 0), Point(2, 0, 0)));
    // The list is still empty at this point, so the starts counted next come from these two paths
    // alone.
    linker.Emit(none);
    EXPECT_EQ(ChainStarts(none).size(), 1u);
}

TEST(PathLinkerTest, NextMethodGetsAnEmptyPolylineAfterARefusal)
{
    // The region leaves out a strip across the link; the parallel link is
    // refused there and the next method is asked with an empty polyline.
    CPolylinef left(Pointf(0, 0, 0), Pointf(9, 0, 0), Pointf(9, 20, 0), Pointf(0, 20, 0), Pointf(0, 0, 0));
    // Together the two areas leave out x from 9 to 11, which a link from (5, 5) to (15, 5) has to
    // cross.
    CPolylinef right(Pointf(11, 0, 0), Pointf(20, 0, 0), Pointf(20, 20, 0), Pointf(11, 20, 0),
                     Pointf(11, 0, 0));
    const MachineRegion::Polylines region(std::vector<CPolylinef>{left, right});
    LinkContext ctx;
    ctx.m_target = MakeTarget(Plate(0, 0, 20, 20, 0));
    ctx.m_region = &region;
    ctx.m_floorZ = -1;
    ctx.m_topZ = 10;
    ctx.m_cutter = kLinkBall;
    ctx.m_refineStep = 0.05;
    ctx.m_dropStep = 0.5;

    auto scripted = std::make_shared<ScriptedLinker>();
    PathLinker linker;
    // Both values of 20 exceed the gap of 10 between the paths, so distance is not the reason for
    // the refusal.
    linker.AddLinker(ParallelPathLinker::Make(&ctx, 20, 20));
    linker.AddLinker(scripted);
    linker.AddPolyline(Line(Point(2, 5, 0), Point(5, 5, 0)));
    linker.AddPolyline(Line(Point(15, 5, 0), Point(18, 5, 0)));
    linker.Link();
    ASSERT_EQ(scripted->requests.size(), 1u);
    // A non-zero size would mean that points from the refused parallel link had reached the next
    // method.
    EXPECT_EQ(scripted->requests[0].sizeOnEntry, 0);
}

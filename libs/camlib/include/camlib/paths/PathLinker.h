#pragma once
/// `PathLinker`: orders an operation's separate cutting paths and joins
/// neighbours into chains wherever one of its link methods lets the tool stay
/// down, then writes the chains as one move list: per chain a rapid in XY to
/// its start, a plunge to the start's height, the cutting moves with their
/// links, and a retract.
///
/// The ordering is greedy: the next path is the pending one whose start is
/// nearest (3-D) to the end of one of the 15 most recent chains; ties go to
/// the earlier chain, then to the earlier path. Paths are never reversed.
///
/// Units and frame: those of the paths (the setup's program frame).
///
/// Thread rules: a path linker belongs to one operation's calculation and is
/// used by one thread; its link methods may use the thread pool inside a
/// link.

#include "camlib/paths/CMove.h"
#include "tl/geometry/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPolyline;
class link_method;

/// One path or chain: where the tool enters it, where it leaves it, and the
/// cutting moves between (without the entry rapid, the plunge or the
/// retract). Moves are shared, never copied.
struct LinkPath
{
    Point m_start;
    Point m_end;
    std::vector<std::shared_ptr<CMove>> m_moves;
};

class PathLinker
{
public:
    PathLinker();
    ~PathLinker();

    /// Appends a link method; methods are tried in the order they were added.
    void AddLinker(std::shared_ptr<link_method> linker);

    /// Appends a pending path of one feed move through every point of
    /// `polyline`, from its first to its last point. The polyline must not be
    /// empty (assertion).
    void AddPolyline(const CPolyline& polyline);

    /// Appends a pending path holding a copy of `moves` (the moves
    /// themselves are shared) with the given entry and exit points.
    void AddPath(const std::vector<std::shared_ptr<CMove>>& moves, const Point& start, const Point& end);

    /// Places every pending path into the chains, linking it to the end of a
    /// recent chain when a link method agrees and starting a new chain when
    /// none does.
    void Link();

    /// Links what is still pending, then (once until the next Link or Reset)
    /// orders and joins the chains themselves, and appends the chains to
    /// `moves`, which is not cleared first. Emitting again without new paths
    /// writes the same chains again.
    void Emit(std::vector<std::shared_ptr<CMove>>& moves);

    /// Drops every pending path and chain; the link methods stay.
    void Reset();

private:
    void Place(std::size_t chainIndex, std::size_t pathIndex);

    bool m_linked = false;
    std::uint64_t m_window = 15;
    std::vector<std::shared_ptr<link_method>> m_linkers;
    std::vector<LinkPath> m_pending;
    std::vector<LinkPath> m_chains;
};

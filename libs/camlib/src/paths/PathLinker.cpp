/*
 * Joins separate tool paths into chains so that the tool retracts less often. Added paths wait in
 * m_pending; Link repeatedly picks the chain end and path start that lie closest, and Place joins
 * the two or starts a new chain. Emit then links the chains with one another and writes each as a
 * rapid, a plunge, its moves and a retract. Linkers must be added before Link or Emit runs.
 */
#include "camlib/paths/PathLinker.h"

#include "camlib/paths/LinkMethod.h"
#include "tl/core/assert.h"
#include "tl/geometry/Polyline.h"

#include <algorithm>
#include <utility>

PathLinker::PathLinker() = default;

PathLinker::~PathLinker() = default;

void PathLinker::AddLinker(std::shared_ptr<link_method> linker)
{
    // Place takes the first linker that succeeds, so the order of adding is the order of
    // preference.
    m_linkers.push_back(std::move(linker));
}

void PathLinker::AddPolyline(const CPolyline& polyline)
{
    TL_ASSERT(polyline.Size() > 0);
    LinkPath path;
    path.m_start = polyline.Front();
    path.m_end = polyline.Back();
    path.m_moves.push_back(CMultiLinearMove::MakeFromPolyline(polyline));
    m_pending.push_back(std::move(path));
}

void PathLinker::AddPath(const std::vector<std::shared_ptr<CMove>>& moves, const Point& start,
                         const Point& end)
{
    m_pending.push_back(LinkPath{start, end, moves});
}

void PathLinker::Link()
{
    if (m_pending.empty()) return;
    if (m_chains.empty()) {
        m_chains.push_back(std::move(m_pending.front()));
        m_pending.erase(m_pending.begin());
    }
    while (!m_pending.empty()) {
        // Only the newest m_window chains can be extended. m_window must be at least 1 so that
        // m_chains[firstChain] exists.
        const std::size_t candidates = std::min<std::size_t>(m_window, m_chains.size());
        const std::size_t firstChain = m_chains.size() - candidates;
        std::size_t bestChain = firstChain;
        std::size_t bestPath = 0;
        double bestDistance = m_chains[firstChain].m_end.DistanceSquared(m_pending.front().m_start);
        for (std::size_t c = firstChain; c < m_chains.size(); ++c) {
            const Point& end = m_chains[c].m_end;
            for (std::size_t p = 0; p < m_pending.size(); ++p) {
                const double d = end.DistanceSquared(m_pending[p].m_start);
                // The strict comparison keeps the earlier chain and path on a tie. Paths are not
                // reversed, so only their starts are compared.
                if (d < bestDistance) {
                    bestDistance = d;
                    bestChain = c;
                    bestPath = p;
                }
            }
        }
        TL_ASSERT(bestDistance >= 0);
        Place(bestChain, bestPath);
    }
    m_linked = false;
}

void PathLinker::Place(std::size_t chainIndex, std::size_t pathIndex)
{
    LinkPath& path = m_pending[pathIndex];
    const Point from = m_chains[chainIndex].m_end;

    CPolyline link;
    bool linked = false;
    for (const auto& method : m_linkers) {
        link.Clear();
        if (method->Link(from, path.m_start, link)) {
            linked = true;
            break;
        }
    }

    if (linked) {
        CPolyline inner;
        int first = 0;
        int last = link.Size() - 1;
        // End points that match the chain's end or the path's start are left out. A link of just
        // those two points, as DirectLinker makes, leaves inner empty. The first <= last tests
        // keep an empty or one-point link in range.
        if (first <= last && link[first].IsNear(from)) ++first;
        if (first <= last && link[last].IsNear(path.m_start)) --last;
        inner.Reserve(std::max(0, last - first + 1));
        for (int i = first; i <= last; ++i) inner.AddPoint(link[i]);

        LinkPath& chain = m_chains[chainIndex];
        chain.m_moves.reserve(chain.m_moves.size() + 1 + path.m_moves.size());
        chain.m_moves.push_back(CMultiLinearMove::MakeFromPolyline(inner));
        chain.m_moves.insert(chain.m_moves.end(), path.m_moves.begin(), path.m_moves.end());
        chain.m_end = path.m_end;
    } else {
        m_chains.push_back(std::move(path));
    }
    // This comes last because `path` refers to the erased element. Removing one path per call is
    // also what ends the loop in Link.
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(pathIndex));
}

void PathLinker::Emit(std::vector<std::shared_ptr<CMove>>& moves)
{
    if (!m_pending.empty()) Link();
    if (!m_linked) {
        // m_pending is empty here, so the swap queues the finished chains as if they were paths,
        // and a second Link can join one chain's end to another's start. Link clears m_linked, so
        // it is set afterwards; a repeated Emit then reuses the chains as they are.
        std::swap(m_chains, m_pending);
        Link();
        m_linked = true;
    }
    for (const LinkPath& chain : m_chains) {
        moves.push_back(CXYRapidMove::Make(Pointf(chain.m_start)));
        moves.push_back(CPlungeMove::Make(chain.m_start.z));
        moves.insert(moves.end(), chain.m_moves.begin(), chain.m_moves.end());
        moves.push_back(CRetractMove::Make());
    }
}

void PathLinker::Reset()
{
    m_pending.clear();
    m_chains.clear();
    m_linked = false;
}

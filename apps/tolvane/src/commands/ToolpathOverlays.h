#pragma once
/// `ToolpathOverlays`: the lines the inspection draws over the part for one
/// setup: per enabled and visible operation one green overlay of its feed
/// moves and, when asked, one red overlay of its rapid moves, both placed by
/// the setup's program zero. It draws from the moves already calculated and
/// keeps the handles of what it added to the scene until `Remove`.
///
/// Units: millimetres, in the setup's program-zero frame, turned into the
/// part's frame by the program zero's transform.
/// Thread rules: user-interface thread.

#include <memory>
#include <vector>

class CJob;
class cam_setup;

class ToolpathOverlays
{
public:
    /// Replaces the overlays by those of `setup` of `job` (rapids only with
    /// `showRapids`); with no setup, only removes them. Requests no redraw.
    void Show(const CJob& job, const std::shared_ptr<cam_setup>& setup, bool showRapids);
    /// Removes every overlay from the scene.
    void Remove();

    /// Scene handles of the feed and of the rapid overlays, in operation order.
    const std::vector<int>& GetFeedOverlays() const { return m_feed; }
    const std::vector<int>& GetRapidOverlays() const { return m_rapid; }

private:
    std::vector<int> m_feed;
    std::vector<int> m_rapid;
};

#pragma once
// A drop target over an analytic height function, for testing the path
// operations of the drop target base without any mesh.

#include "camlib/dropcutter/DropCutterTarget.h"
#include "camlib/dropcutter/cl_point.h"

#include <atomic>
#include <functional>
#include <utility>

namespace tl::test {

class HeightTarget : public cam::DropCutterTarget
{
public:
    explicit HeightTarget(std::function<double(double, double)> height) : m_height(std::move(height)) {}

    // Called at the start of every drop (tests use it to cancel mid-run).
    std::function<void()> onDrop;

    // Raises the point to height(x, y) when that is higher; counts the drops.
    bool Drop(tl::cl_point& point, const tl::drop_cutter&, bool) const override
    {
        if (onDrop) onDrop();
        m_drops.fetch_add(1, std::memory_order_relaxed);
        const double h = m_height(point.x, point.y);
        if (!(h > point.z)) return false;
        point.z = static_cast<float>(h);
        point.SetContactKind(3);
        return true;
    }

    long Drops() const { return m_drops.load(); }

private:
    std::function<double(double, double)> m_height;
    mutable std::atomic<long> m_drops{0};
};

} // namespace tl::test

#include "view/Pickable.h"

#include "view/GLEngine.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<Pickable*>& Registry()
{
    static std::vector<Pickable*> registry;
    return registry;
}

struct PickState
{
    CGLEngine* engine = nullptr;
    Point point;
    bool hit = false;
};

PickState g_pick;

template <typename Call>
bool Dispatch(CGLEngine* engine, double x, double y, Call call)
{
    g_pick.engine = engine;
    int width = 0;
    int height = 0;
    engine->GetViewportSize(width, height);
    g_pick.hit = false;
    g_pick.point.x = x;
    g_pick.point.y = height - y;
    // The size is read again before every call: a handler may add or remove
    // objects.
    for (std::size_t i = 0; i < Registry().size() && !g_pick.hit; ++i) call(Registry()[i]);
    return g_pick.hit;
}

} // namespace

Pickable::Pickable()
{
    Registry().push_back(this);
}

Pickable::~Pickable()
{
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool Pickable::DispatchClick(CGLEngine* engine, double x, double y)
{
    return Dispatch(engine, x, y, [](Pickable* p) { p->OnClick(); });
}

bool Pickable::DispatchHover(CGLEngine* engine, double x, double y)
{
    return Dispatch(engine, x, y, [](Pickable* p) { p->OnHover(); });
}

std::size_t Pickable::GetRegisteredCount()
{
    return Registry().size();
}

bool Pickable::PolylineHit(const CPolylinef& polyline, double tolerance)
{
    // Fewer than two points have no segment to be near; the distance of an
    // empty polyline (-1) would otherwise pass any limit.
    if (!g_pick.engine || polyline.Size() < 2) return false;
    CPolyline projected;
    projected.Reserve(polyline.Size());
    for (int i = 0; i < polyline.Size(); ++i)
        projected.push_back(Point(g_pick.engine->Project(polyline.GetPoint(i))));
    const double d = projected.DistanceXY(g_pick.point);
    if (d < 10.0 * tolerance) {
        g_pick.hit = true;
        return true;
    }
    return false;
}

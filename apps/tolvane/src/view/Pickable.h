#pragma once
/// `Pickable`: the base of objects that react to the mouse in the 3-D view
/// by hit-testing their own shapes in window pixels. The view offers a left
/// press to every live object as a click and every other mouse event as a
/// hover, in construction order, until one reports a hit; a click that hits
/// is consumed before the running command and the camera see it.
///
/// Ownership: the registry holds plain pointers to the live objects; an
/// object takes part from its construction to its destruction.
///
/// Thread rules: registration, dispatch and hit tests on the GUI thread
/// only; nothing is locked.

#include "tl/geometry/Polyline.h"

class CGLEngine;

class Pickable
{
public:
    Pickable();
    virtual ~Pickable();
    Pickable(const Pickable&) = delete;
    Pickable& operator=(const Pickable&) = delete;

    /// A left press; report hits through `PolylineHit`. The result is not
    /// read.
    virtual bool OnClick() = 0;
    /// Any other mouse event.
    virtual bool OnHover() = 0;

    /// Offers a click (a hover) at window pixel (x, y), origin top left, to
    /// the live objects in construction order until one hits; returns
    /// whether one did.
    static bool DispatchClick(CGLEngine* engine, double x, double y);
    static bool DispatchHover(CGLEngine* engine, double x, double y);

    /// The number of live objects.
    static std::size_t GetRegisteredCount();

protected:
    /// Projects the polyline with the dispatching view's camera and tests
    /// whether it passes closer than 10 x tolerance pixels (strictly) to the
    /// mouse; a hit sets the dispatch's hit flag. False before any dispatch
    /// and for a polyline of fewer than two points.
    bool PolylineHit(const CPolylinef& polyline, double tolerance);
};

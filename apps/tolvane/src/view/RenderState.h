#pragma once
/// `tlGL::RenderState`: the interface through which display objects switch
/// depth testing and lighting and ask for the view axes while they draw.
/// `CGLEngine` is its only implementation; tests may record the calls.
///
/// Thread rules: called on the thread that owns the view's GL context,
/// inside a frame.

#include "tl/geometry/Point.h"

namespace tlGL {

class RenderState
{
public:
    virtual ~RenderState() = default;
    /// Turns depth testing on or off (skipping calls that change nothing).
    virtual void SetDepthTest(bool on) = 0;
    /// Turns lighting (light 0, two-sided) on or off.
    virtual void SetLighting(bool on) = 0;
    /// Puts both states on unconditionally, so the cache and GL agree.
    virtual void ResetState() = 0;
    /// World directions of the screen's up and right axes, each of length
    /// 1 / zoom.
    virtual void GetViewAxes(Point& up, Point& right) = 0;
};

} // namespace tlGL

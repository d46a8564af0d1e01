/*
 * Turns the dimensions of a milling cutter into the profile used for drop cutting: a flat tip, a
 * rounded corner and a cone that meets the corner at a tangent. The constructor derives all of
 * these values once, and GetProfile hands them out as a plain copy. ScallopStep works from the
 * same derived radii to choose a sideways step for a wanted scallop height.
 */
#include "camlib/dropcutter/drop_cutter.h"

#include "tl/core/assert.h"
#include "tl/core/numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tl {

drop_cutter::drop_cutter() = default;

drop_cutter::drop_cutter(double radius, double tipRadius, double cornerRadius, double fluteLength,
                         double shankRadius, double offset)
{
    double R = std::max(radius, tipRadius);
    const double b = tipRadius;
    double L = fluteLength;
    if (L <= 0.0 && R != b) {
        TL_ASSERT_MSG(false, "ERROR in drop_cutter() Flute Length <= 0");
        L = 1.0;
    }
    // The corner can't be rounder than the tip is wide, which keeps the flat radius b - c from
    // going negative; c equal to b means a ball end or, at 0, a point.
    const double c = std::min(cornerRadius, b);

    shankRadius_ = std::max(shankRadius, R);
    radius_ = R;
    cornerRadius_ = c;
    fluteLength_ = L;
    offset_ = offset;

    // Angle of the flank above the horizontal. A straight cutter with R = b = 5, c = 1 and L = 20
    // has 90 degrees, so the flat radius is 4, the corner ends at radius 5 and height 1, and the
    // cone takes the remaining 19.
    const double a = R == b ? std::numbers::pi / 2.0 : std::atan2(L, R - b);
    flatRadius_ = std::max(0.0, b - c);
    coneTangentRadius_ = flatRadius_ + c * std::sin(a);
    cornerRadiusSq_ = c * c;
    tapered_ = false;
    hasCorner_ = false;
    coneHeight_ = L - c * (1.0 - std::cos(a));
    cornerHeight_ = c - c * std::cos(a);

    if (c == b && b != R) {
        // The cone of a tapered ball end is the tangent from the top edge of
        // the flutes to the ball.
        const double D = std::sqrt(R * R + (L - c) * (L - c));
        // R is greater than c in this branch, so the top edge lies outside the ball and a tangent
        // exists. With R = 5, c = 3 and L = 3, D is 5 and t is 4; e becomes about 36.87 degrees,
        // and the ball meets the cone at radius 1.8 and height 0.6.
        const double t = std::sqrt(D * D - c * c);
        const double g = std::numbers::pi - std::atan2(R, L - c);
        const double e = g - std::atan2(t, c);
        cornerHeight_ = c * (1.0 - std::cos(e));
        coneHeight_ = L - cornerHeight_;
        coneTangentRadius_ = c * std::sin(e);
    }

    fluteLength_ = coneHeight_ + cornerHeight_;
    tapered_ = !DOUBLE_EQ(a, std::numbers::pi / 2.0);
    hasCorner_ = !DOUBLE_EQ(c, 0.0);
}

void drop_cutter::GetProfile(cutter_profile& profile) const
{
    profile.flatRadius_ = flatRadius_;
    profile.cornerRadius_ = cornerRadius_;
    profile.coneTangentRadius_ = coneTangentRadius_;
    profile.cornerHeight_ = cornerHeight_;
    profile.radius_ = radius_;
    profile.shankRadius_ = shankRadius_;
    profile.fluteLength_ = fluteLength_;
    profile.coneHeight_ = coneHeight_;
    profile.offset_ = offset_;
    profile.tapered_ = tapered_;
    profile.hasCorner_ = hasCorner_;
}

double drop_cutter::ScallopStep(double h) const
{
    if (h <= 0.0) h = 0.001;
    double step;
    if (tapered_ && !hasCorner_ && flatRadius_ <= 1e-8) {
        const double q = h * coneHeight_ / (radius_ - coneTangentRadius_);
        step = q < coneHeight_ ? coneTangentRadius_ + q : 2.0 * radius_;
    } else {
        const double r = hasCorner_ ? std::max(cornerRadius_, flatRadius_) : flatRadius_;
        step = ScallopStepForRadius(h, r);
    }
    if (coneTangentRadius_ > 0.0) step = std::min(step, ScallopStepForRadius(h, coneTangentRadius_));
    // A zero radius yields a zero step; falling back to h, which is positive by now, keeps callers
    // from stepping on the spot.
    if (step <= 0.0) step = h;
    return step;
}

bool drop_cutter::operator==(const drop_cutter& o) const
{
    // The comparison is exact, derived values included, so cutters that differ only by rounding
    // count as different.
    return shankRadius_ == o.shankRadius_ && radius_ == o.radius_ && cornerRadius_ == o.cornerRadius_ &&
           cornerRadiusSq_ == o.cornerRadiusSq_ && fluteLength_ == o.fluteLength_ && offset_ == o.offset_ &&
           flatRadius_ == o.flatRadius_ && coneTangentRadius_ == o.coneTangentRadius_ &&
           coneHeight_ == o.coneHeight_ && cornerHeight_ == o.cornerHeight_ && tapered_ == o.tapered_ &&
           hasCorner_ == o.hasCorner_;
}

} // namespace tl

double ScallopStepForRadius(double h, double r)
{
    const double m = std::min(h, r);
    // Squared half-width of a circle of radius r at height m above its lowest point. For h = 1 and
    // r = 5 it is 9, and the step returned is half the root, 1.5.
    const double v = 2.0 * r * m - m * m;
    return v < 0.0 ? r : 0.5 * std::sqrt(v);
}

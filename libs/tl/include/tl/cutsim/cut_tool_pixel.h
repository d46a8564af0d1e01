#pragma once
/// Cutter silhouettes of the cut simulation: each answers, for one grid
/// sample point, how low the underside of a cutter reaches there, standing at
/// one position or swept along one straight move. Positions are tool-tip
/// positions (the lowest point of the cutter on its axis); lengths are in the
/// simulation's job units. Silhouettes are small values built per move on the
/// stack; their operations are const and safe to call from several threads.

#include "tl/geometry/Point.h"

class cut_tool_pixel
{
public:
    virtual ~cut_tool_pixel() = default;
    /// p.x, p.y: a sample point; p.z: the cell's height. When the cutter's
    /// underside reaches below p.z there (or, for some shapes, exactly to it),
    /// sets p.z to that height and answers true.
    virtual bool LowerPoint(Point& p) const = 0;
    /// The XY box of every point the shape can lower.
    virtual void GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const = 0;
    /// The lowest Z of the shape: no cell at or below it can be lowered.
    virtual double GetMinZ() const = 0;
};

/// A flat end mill standing with its flat end centred on c.
class endmill final : public cut_tool_pixel
{
public:
    endmill(const Point& c, double r) : m_c(c), m_r(r) {}
    bool LowerPoint(Point& p) const override;
    void GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const override;
    double GetMinZ() const override { return m_c.z; }

private:
    Point m_c;
    double m_r;
};

/// A ball end mill whose tip is c.
class ballmill final : public cut_tool_pixel
{
public:
    ballmill(const Point& c, double r) : m_c(c), m_r(r) {}
    bool LowerPoint(Point& p) const override;
    void GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const override;
    double GetMinZ() const override { return m_c.z; }

private:
    Point m_c;
    double m_r;
};

/// Common part of the swept shapes: the two tip positions ordered so that a
/// is the lower end (the shape does not depend on the move's direction).
class segment_tool_pixel : public cut_tool_pixel
{
public:
    void GetBounds(double& xmin, double& ymin, double& xmax, double& ymax) const override;
    double GetMinZ() const override { return m_a.z; }

protected:
    segment_tool_pixel(const Point& a, const Point& b, double reach);

    Point m_a;
    Point m_b;
    double m_reach;
    bool m_level;
    bool m_vertical;
    /// Rise per unit of XY travel (0 for a vertical move).
    double m_slope;
    double m_lengthXY;
};

/// A flat end mill of radius r swept from a to b.
class endmill_segment final : public segment_tool_pixel
{
public:
    endmill_segment(const Point& a, const Point& b, double r);
    bool LowerPoint(Point& p) const override;

private:
    double m_r;
    double m_r2;
};

/// A ball end mill of radius r swept from a to b.
class ballmill_segment final : public segment_tool_pixel
{
public:
    ballmill_segment(const Point& a, const Point& b, double r);
    bool LowerPoint(Point& p) const override;

private:
    double m_r;
    double m_r2;
    /// XY length over 3-D length of the move (0 for a vertical move).
    double m_c;
};

/// A bull-nose end mill of radius R and corner radius rc swept from a to b;
/// a and b may coincide.
class bullmill_segment final : public segment_tool_pixel
{
public:
    bullmill_segment(const Point& a, const Point& b, double R, double rc);
    bool LowerPoint(Point& p) const override;

private:
    double m_R;
    double m_rc;
    double m_f;
};

/// The conical flank of a tapered cutter swept from a to b (tip positions):
/// radius r0 at zoff above the tip growing to r1 at zoff + h.
class taper_segment final : public segment_tool_pixel
{
public:
    taper_segment(const Point& a, const Point& b, double r0, double r1, double zoff, double h);
    bool LowerPoint(Point& p) const override;

private:
    double m_r0;
    double m_r1;
    double m_h;
};

namespace cutsim_detail {

/// The along-track offset u of the bull-nose contact at lateral distance d on
/// a move of slope m, and its height w above the tip (bisection to the
/// relative slope tolerance tol, at most 25 rounds).
void bullContactOffset(double m, double f, double rc, double d, double tol, double& u, double& w);

} // namespace cutsim_detail

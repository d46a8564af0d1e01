#pragma once
/// The toolpath output interface: the one sink through which computed moves
/// reach the display, the G-code writer, the machining-time estimate and the
/// cut simulation.
///
/// Every point and height passed in is in the setup's program frame (the
/// frame the G-code is written in), in the job's length unit; rates are
/// lengths per minute. An output keeps its own current position, rates and
/// tool; this base class keeps nothing.
///
/// Drivers call, in order: SetRetractHeight; SetFeedrate and SetPlungeRate;
/// when WantsHeader answers true and a header is wanted, SetBounds, SetStock
/// and Begin; then per operation SetTool (a copy carrying the operation's
/// spindle speed), a Retract before the first operation only (optionally a
/// Comment and Rotate for 4th-axis indexing), the operation's SetFeedrate and
/// SetPlungeRate and its moves; and finally SetSpindleSpeed(0).
///
/// Thread rules: an output is driven by one thread at a time.

#include "tl/geometry/Point.h"
#include "tl/geometry/Transform.h"

#include <cstdint>
#include <memory>
#include <string>

class CTool;
class CStock;

class COutput
{
public:
    virtual ~COutput() = default;

    /// Straight up at the current XY to the retract height.
    virtual void Retract() = 0;
    /// Vertical move at the current XY to height `z`, at the plunge rate.
    virtual void Plunge(double z) = 0;
    /// Rapid move to a 3-D point.
    virtual void Rapid(const Point& target) = 0;
    /// Rapid move to the target's X and Y at the current height; the target's
    /// z is not used.
    virtual void RapidXY(Point target) = 0;
    /// Rapid move to height `z` at the current XY.
    virtual void RapidZ(double z) = 0;
    /// Straight cutting move at the feed rate.
    virtual void Feed(Point target) = 0;
    /// Circular move in the XY plane from `start` to `end` about `centre`;
    /// `ccw` true means counter-clockwise seen from +Z. The three points carry
    /// their own heights.
    virtual void Arc(Point centre, Point start, Point end, bool ccw) = 0;
    /// Drilling move down to height `z`; the base class plunges.
    virtual void Drill(double z);
    /// Indexes the rotary (4th) axis to `angleDeg` degrees.
    virtual void Rotate(double angleDeg) = 0;
    /// Spindle speed in revolutions per minute; 0 stops the spindle.
    virtual void SetSpindleSpeed(int32_t speed) = 0;
    /// Whether the output can index a rotary axis.
    virtual bool SupportsRotary() = 0;
    virtual void SetPlungeRate(double rate) = 0;
    virtual void SetRapidRate(double rate) = 0;
    virtual void SetFeedrate(double rate) = 0;
    /// Absolute height (program frame) that Retract moves to.
    virtual void SetRetractHeight(double height) = 0;
    virtual double GetRetractHeight() = 0;
    /// The tool of the moves that follow; the output may keep the pointer.
    /// The base class releases it. The result is advisory.
    virtual bool SetTool(std::shared_ptr<CTool> tool);
    /// Passes the string's characters to the character-pointer overload.
    virtual void Comment(std::string text);
    /// Writes a comment (a NUL-terminated UTF-8 string, not kept); the base
    /// class writes nothing and answers false. The result is advisory.
    virtual bool Comment(const char* text);
    /// Corners of the stock's bounding box, for the program header; the base
    /// class ignores them.
    virtual void SetBounds(Point minCorner, Point maxCorner);
    /// Program-zero frame and stock for the program header; the output may
    /// keep the stock. The base class releases both and answers true.
    virtual bool SetStock(CTransform programZero, std::shared_ptr<const CStock> stock);
    /// Starts the program after the header; the base class answers true.
    virtual bool Begin();
    /// Whether the output wants the program header (bounds, stock, Begin).
    virtual bool WantsHeader() = 0;
    /// Index of the operation whose moves follow; the base class ignores it.
    virtual void SetOperation(int32_t index);

    /// Writes the XY arc as straight Feed calls on this output, for outputs
    /// that cannot draw or write a true arc. The radius is the XY distance
    /// from `centre` to `end`. The step angle is acos((r - tolerance) / r),
    /// 1 radian when the tolerance reaches the radius and 0.5 radian for a
    /// tolerance of 0; the sweep is written as ceil(|sweep| / step) + 1
    /// feeds, so no chord spans more than one step. The first point lies in the
    /// direction of `start`, the last is `end`, and every point has the
    /// centre's height. Writes nothing when the start or the end coincides
    /// with the centre in XY. Start and end in the same direction give a full
    /// turn counter-clockwise and a single feed to the end clockwise.
    void LinearizeArc(const Point& centre, const Point& start, const Point& end, bool ccw, double tolerance);
};

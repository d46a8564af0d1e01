#pragma once
/// Toolpath moves. A toolpath is an ordered list of moves, each held through
/// a std::shared_ptr<CMove> and written front to back; every move writes
/// itself to a `COutput`, so the same list drives the display, the time
/// estimate, the simulation and the G-code output.
///
/// Coordinates are in the setup's program frame and stored in single
/// precision: a point is narrowed to `Pointf` when the move is made and
/// widened back to `Point` when it is written.
///
/// Thread rules: a move never changes once it is made (lists share moves
/// freely), so any number of threads may write the same move at once, each
/// to its own output.

#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"

#include <memory>
#include <string>
#include <utility>

class COutput;

class CMove
{
public:
    virtual ~CMove() = default;
    /// Writes the move to `output` (not owned, not kept); results of the
    /// output's calls are ignored.
    virtual void Output(COutput* output) const = 0;
};

/// Rapid move to a 3-D point: COutput::Rapid.
class CRapidMove : public CMove
{
public:
    explicit CRapidMove(const Pointf& target) : m_target(target) {}
    static std::shared_ptr<CMove> Make(const Pointf& target);
    void Output(COutput* output) const override;

private:
    Pointf m_target;
};

/// Rapid move in XY at the current height: COutput::RapidXY.
class CXYRapidMove : public CMove
{
public:
    explicit CXYRapidMove(const Pointf& target) : m_target(target) {}
    static std::shared_ptr<CMove> Make(const Pointf& target);
    void Output(COutput* output) const override;

private:
    Pointf m_target;
};

/// Straight up to the output's retract height: COutput::Retract.
class CRetractMove : public CMove
{
public:
    static std::shared_ptr<CMove> Make();
    void Output(COutput* output) const override;
};

/// Vertical move down (or up) to height z at the plunge rate: COutput::Plunge.
class CPlungeMove : public CMove
{
public:
    explicit CPlungeMove(double z) : m_z(z) {}
    static std::shared_ptr<CMove> Make(double z);
    void Output(COutput* output) const override;

private:
    double m_z;
};

/// Drilling move to height z: COutput::Drill.
class CDrillMove : public CMove
{
public:
    explicit CDrillMove(double z) : m_z(z) {}
    static std::shared_ptr<CMove> Make(double z);
    void Output(COutput* output) const override;

private:
    double m_z;
};

/// Changes the feed rate (length per minute): COutput::SetFeedrate.
class CSetFeedrate : public CMove
{
public:
    explicit CSetFeedrate(double rate) : m_rate(rate) {}
    static std::shared_ptr<CMove> Make(double rate);
    void Output(COutput* output) const override;

private:
    double m_rate;
};

/// A comment (UTF-8) in the toolpath: the character-pointer COutput::Comment,
/// called once even for an empty text.
class CCommentMove : public CMove
{
public:
    explicit CCommentMove(std::string text) : m_text(std::move(text)) {}
    static std::shared_ptr<CMove> Make(std::string text);
    void Output(COutput* output) const override;

private:
    std::string m_text;
};

/// Straight cutting moves through a list of points: COutput::Feed once per
/// point, first to last. The first point is the first target; the tool's
/// current position is not repeated. An empty list writes nothing.
class CMultiLinearMove : public CMove
{
public:
    explicit CMultiLinearMove(const Pointf& point);
    /// Every point narrowed to single precision, in order.
    explicit CMultiLinearMove(const CPolyline& polyline);
    static std::shared_ptr<CMove> Make(const Pointf& point);
    static std::shared_ptr<CMove> MakeFromPolyline(const CPolyline& polyline);

    /// Appends a point; for use while the move is being built, before it is
    /// shared.
    void AddPoint(const Pointf& point);
    void Output(COutput* output) const override;

private:
    CPolylinef m_points;
};

/// Circular move in the XY plane: COutput::Arc(centre, start, end, ccw).
/// `ccw` true means counter-clockwise seen from +Z.
class CArcMoveXY : public CMove
{
public:
    CArcMoveXY(const Pointf& centre, const Pointf& start, const Pointf& end, bool ccw)
        : m_centre(centre), m_start(start), m_end(end), m_ccw(ccw)
    {}
    /// Note the argument order: start, end, centre.
    static std::shared_ptr<CMove> Make(const Pointf& start, const Pointf& end, const Pointf& centre,
                                       bool ccw);
    void Output(COutput* output) const override;

private:
    Pointf m_centre;
    Pointf m_start;
    Pointf m_end;
    bool m_ccw;
};

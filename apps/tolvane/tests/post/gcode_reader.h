#pragma once
// The moves of a G-code program as the shipped posts write it, read back for
// tests: G0 to G3 with X, Y, Z, I and J in G20 or G21 units (converted to
// millimetres), arc centres relative to the start (G91.1) or absolute
// (G90.1), a rise in machine coordinates (G53 with Z only), and the words
// the posts' headers, tool changes and endings use. Anything else on a line
// is refused with its line number, so a post that starts writing something
// new is noticed rather than skipped. So is a move the machine would make at
// a height nobody meant: a move in work coordinates while the tool length
// offset is cancelled (G49 until G43), a cut at the height of a rise in
// machine coordinates, or a move down from there that is not straight down
// (the tool goes to the next cut's X and Y first, up there). After a tool
// change (M6, or the pause M0 where a person changes it) X and Y are
// unknown: a rapid in Z alone may come first, but only one that rises or
// stays at or above the program's safe height (the tool may stand over
// anything), then one states both, level, before anything cuts.
//
// Beside the reader: `MoveRecorder`, the moves a setup sends an output, in
// the form a post writes them; `Compare`, which matches the two lists; and
// `Motion`, the tip's motion as straight segments for the gouge walk and the
// cut simulation, arcs as chords within a given tolerance.

#include "ops/setup_fixture.h"

#include "camlib/paths/COutput.h"
#include "camlib/tools/CTool.h"
#include "tl/core/c_number.h"
#include "tl/geometry/Point.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gcode {

/// One move as the program states it: a straight move to `end`, or an XY arc
/// about `centre` ending at `end`. Millimetres, the program's frame. A move
/// at the tool-change height (`Machine`: a rise in machine coordinates, or a
/// rapid in X and Y alone after one) is at a height the program's frame
/// does not know; its `end` keeps the height the rise started from, which
/// lies below it.
struct Move
{
    enum Kind
    {
        Rapid,
        Line,
        Arc,
        Machine,
    };
    Kind kind = Line;
    Point end;
    Point centre;
    bool ccw = false;
};

/// What a program holds.
struct Program
{
    /// Every move, in order; the position before the first is the origin.
    std::vector<Move> moves;
    /// Per spindle start (M3), the index of the first move after it.
    std::vector<std::size_t> toolStarts;
    /// Per tool change (M6) or pause (M0, where a person changes the tool):
    /// the index of the first move after it; whether the tool last went up
    /// in machine coordinates, with no move since; and whether the spindle
    /// was stopped (M5) after that rise.
    struct ToolChange
    {
        std::size_t move = 0;
        bool raised = false;
        bool stoppedRaised = false;
    };
    std::vector<ToolChange> toolChanges;
    /// M30 was read: the program says it is complete.
    bool ended = false;
};

/// The words of a line without its comments, upper case, blanks removed.
inline std::string CodeOf(const std::string& line)
{
    std::string code;
    for (std::size_t i = 0, depth = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ';' && depth == 0) break;
        if (c == '(')
            ++depth;
        else if (c == ')')
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && !std::isspace(c))
            code += static_cast<char>(std::toupper(c));
    }
    return code;
}

/// An optional sign, digits and at most one decimal point, at least one digit.
inline bool IsNumber(const std::string& s)
{
    std::size_t k = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
    int digits = 0, points = 0;
    for (; k < s.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(s[k])))
            ++digits;
        else if (s[k] == '.')
            ++points;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

/// Reads `text` into `program`. False, with `error` naming the line and what
/// was not understood, on the first line it cannot read: an unknown word, a
/// word without its number, a decimal comma, an arc whose end is not on its
/// circle, a rise in machine coordinates that moves X or Y or is no G0 or
/// G1, a move in work coordinates while the tool length offset is cancelled,
/// after a rise a move in X and Y that is no rapid or one with Z that moves
/// X or Y as well, after a tool change a move that states one of X and Y
/// without the other, a cut before both are stated or a move stating them
/// at a height other than the one stated since the change, before both are
/// stated a move in Z alone that comes down below `safeHeight` (the height,
/// in millimetres in the program's frame, that clears the part and its
/// clamps; after a rise in machine coordinates every such move comes down),
/// or anything after M30.
inline bool Read(const std::string& text, Program& program, std::string& error, double safeHeight)
{
    // An inch post rounds the safe height to 0.00127 mm.
    constexpr double kRounding = 0.002;
    program = Program();
    double scale = 1.0;
    int mode = -1;
    bool absoluteCentres = false;
    // Raised: the last move went up in machine coordinates; the height in
    // the program's frame is unknown until a move states Z.
    bool offsetCancelled = false, raised = false, spindleOn = false, stoppedRaised = false;
    // Since a tool change: X and Y not yet stated; a height stated.
    bool xyUnknown = false, heightSinceChange = false;
    Point pos;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        const std::string code = CodeOf(line);
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what + " in \"" + line + "\"";
            return false;
        };
        if (code.empty()) continue;
        if (program.ended) return fail("a word after the program's end");
        if (code.find(',') != std::string::npos) return fail("a decimal comma");
        Point target = pos;
        double i = 0.0, j = 0.0;
        bool moved = false, movedXY = false, movedZ = false, centred = false, machine = false;
        bool statedX = false, statedY = false;
        for (std::size_t k = 0; k < code.size();) {
            const char letter = code[k];
            std::size_t n = k + 1;
            while (n < code.size() && (std::isdigit(static_cast<unsigned char>(code[n])) || code[n] == '.' ||
                                       code[n] == '-' || code[n] == '+'))
                ++n;
            if (!std::isalpha(static_cast<unsigned char>(letter)))
                return fail(std::string("'") + letter + "'");
            const std::string number = code.substr(k + 1, n - k - 1);
            if (!IsNumber(number)) return fail(std::string("the word ") + letter + " without a number");
            const double value = leadingNumberC(number.c_str());
            const std::string word = letter + number;
            k = n;
            switch (letter) {
            case 'G':
                if (value == 0 || value == 1 || value == 2 || value == 3)
                    mode = static_cast<int>(value);
                else if (value == 20)
                    scale = 25.4;
                else if (value == 21)
                    scale = 1.0;
                else if (number == "90.1")
                    absoluteCentres = true;
                else if (number == "91.1")
                    absoluteCentres = false;
                else if (value == 53)
                    machine = true;
                else if (value == 43)
                    offsetCancelled = false;
                else if (value == 49)
                    offsetCancelled = true;
                else if (!(value == 17 || value == 40 || value == 64 || value == 80 || value == 90 ||
                           value == 94))
                    return fail("the code " + word);
                break;
            case 'M':
                if (value == 3) {
                    program.toolStarts.push_back(program.moves.size());
                    spindleOn = true;
                } else if (value == 5) {
                    stoppedRaised = raised;
                    spindleOn = false;
                } else if (value == 0 || value == 6) {
                    program.toolChanges.push_back(
                        {program.moves.size(), raised, !spindleOn && stoppedRaised});
                    xyUnknown = true;
                    heightSinceChange = false;
                } else if (value == 30)
                    program.ended = true;
                else
                    return fail("the code " + word);
                break;
            case 'X':
                target.x = value * scale, moved = movedXY = statedX = true;
                break;
            case 'Y':
                target.y = value * scale, moved = movedXY = statedY = true;
                break;
            case 'Z':
                target.z = value * scale, moved = movedZ = true;
                break;
            case 'I':
                i = value * scale, centred = true;
                break;
            case 'J':
                j = value * scale, centred = true;
                break;
            case 'F':
            case 'S':
            case 'T':
            case 'H':
            case 'P':
                break;
            default:
                return fail("the word " + word);
            }
        }
        if (!moved && !centred) {
            if (machine) return fail("G53 without a move");
            continue;
        }
        if (mode < 0) return fail("a move before any motion mode");
        if (machine) {
            if (mode >= 2) return fail("a move in machine coordinates in arc mode");
            if (movedXY || centred || !movedZ)
                return fail("a move in machine coordinates other than a rise in Z");
            // Only the height changes; it stays unknown in the program's frame.
            program.moves.push_back({Move::Machine, pos, Point(), false});
            raised = true;
            stoppedRaised = false;
            continue;
        }
        if (offsetCancelled) return fail("a move in work coordinates with the tool length offset cancelled");
        if (xyUnknown && movedXY) {
            if (!statedX || !statedY)
                return fail("a move after a tool change that states only one of X and Y");
            if (mode != 0 || centred)
                return fail("a cut before the program states X and Y after a tool change");
            if (movedZ && (!heightSinceChange || target.z != pos.z))
                return fail("a move over the next cut after a tool change that is not level");
            xyUnknown = false;
        }
        // Still unknown: this move is in Z alone.
        if (xyUnknown && (centred || mode != 0))
            return fail("a cut before the program states X and Y after a tool change");
        if (xyUnknown && (raised || target.z < pos.z) && target.z < safeHeight - kRounding)
            return fail("a move down in Z alone before the program states X and Y after a tool change");
        heightSinceChange = heightSinceChange || movedZ;
        if (raised && !movedZ) {
            if (mode != 0 || centred) return fail("a cut at the tool-change height");
            program.moves.push_back({Move::Machine, target, Point(), false});
            pos = target;
            continue;
        }
        if (raised && (target.x != pos.x || target.y != pos.y))
            return fail("a move down from the tool-change height that moves in X or Y as well");
        raised = false;
        if (mode >= 2) {
            if (!centred) return fail("an arc without its centre");
            const Point centre = absoluteCentres ? Point(i, j, pos.z) : Point(pos.x + i, pos.y + j, pos.z);
            const double r0 = std::hypot(pos.x - centre.x, pos.y - centre.y);
            const double r1 = std::hypot(target.x - centre.x, target.y - centre.y);
            // Each of the three numbers is rounded to the post's format.
            if (std::fabs(r0 - r1) > 0.01) return fail("an arc whose end is not on its circle");
            program.moves.push_back({Move::Arc, target, centre, mode == 3});
        } else {
            if (centred) return fail("a centre on a straight move");
            program.moves.push_back({mode == 0 ? Move::Rapid : Move::Line, target, Point(), false});
        }
        pos = target;
    }
    return true;
}

/// Records the moves a setup sends, in the form a post writes them, as the
/// shipped posts do: a tool change first rises in machine coordinates; up
/// there the tool goes to the X and Y of the next move that has them (a
/// height asked for before that becomes the move down), or stays where it is
/// when the next move cuts; the end of the program goes up to the retract
/// height. Call `Retract` after the setup for the end.
class MoveRecorder : public COutput
{
public:
    void Retract() override { RapidZ(m_retract); }
    void Plunge(double z) override
    {
        ComeDownHere();
        Add(Move::Line, Point(m_pos.x, m_pos.y, z));
    }
    void Rapid(const Point& p) override
    {
        if (m_waiting) GoOver(p);
        Add(Move::Rapid, p);
    }
    void RapidXY(Point p) override
    {
        double z = m_pos.z;
        if (m_waiting) z = GoOver(p);
        Add(Move::Rapid, Point(p.x, p.y, z));
    }
    void RapidZ(double z) override
    {
        if (m_waiting)
            m_heldZ = z, m_held = true;
        else
            Add(Move::Rapid, Point(m_pos.x, m_pos.y, z));
    }
    void Feed(Point p) override
    {
        ComeDownHere();
        Add(Move::Line, p);
    }
    void Arc(Point c, Point, Point e, bool ccw) override
    {
        ComeDownHere();
        moves.push_back({Move::Arc, Point(e.x, e.y, m_pos.z), Point(c.x, c.y, m_pos.z), ccw});
        m_pos = moves.back().end;
    }
    void Rotate(double) override {}
    void SetSpindleSpeed(int32_t) override {}
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double) override {}
    void SetRapidRate(double) override {}
    void SetFeedrate(double) override {}
    void SetRetractHeight(double h) override { m_retract = h; }
    double GetRetractHeight() override { return m_retract; }
    bool SetTool(std::shared_ptr<CTool> tool) override
    {
        operationStarts.push_back(moves.size());
        if (m_tool && m_tool->Equals(*tool) && m_tool->GetRPM() == tool->GetRPM()) return true;
        m_tool = tool;
        // A change that had no move yet is replaced: one rise.
        if (!m_waiting) moves.push_back({Move::Machine, m_pos, Point(), false});
        m_waiting = true;
        return true;
    }
    bool WantsHeader() override { return false; }
    using COutput::Comment;
    bool Comment(const char*) override { return true; }

    std::vector<Move> moves;
    /// The index of the first move of each operation (each SetTool).
    std::vector<std::size_t> operationStarts;

private:
    void Add(Move::Kind kind, const Point& p)
    {
        moves.push_back({kind, p, Point(), false});
        m_pos = p;
    }
    /// After a tool change: over `p` at the tool-change height. Returns the
    /// height the next move goes down to unless it states one.
    double GoOver(const Point& p)
    {
        m_waiting = false;
        m_pos = Point(p.x, p.y, m_pos.z);
        moves.push_back({Move::Machine, m_pos, Point(), false});
        const double z = m_held ? m_heldZ : m_pos.z;
        m_held = false;
        return z;
    }
    /// After a tool change, a cut starts where the tool stands: the change
    /// goes there, then down to the height asked for, or to the one the tool
    /// stood at.
    void ComeDownHere()
    {
        if (!m_waiting) return;
        const double z = GoOver(m_pos);
        Add(Move::Rapid, Point(m_pos.x, m_pos.y, z));
    }

    double m_retract = 0.0;
    Point m_pos;
    std::shared_ptr<CTool> m_tool;
    bool m_waiting = false;
    bool m_held = false;
    double m_heldZ = 0.0;
};

/// Drops moves that end within `eps` of where they start, but never a rise
/// in machine coordinates; `marks` (indices into `moves`, such as tool
/// starts) are moved to the kept list.
inline std::vector<Move> WithoutStandstills(const std::vector<Move>& moves, double eps,
                                            std::vector<std::size_t>* marks = nullptr)
{
    std::vector<Move> kept;
    Point pos;
    std::vector<std::size_t> keptMarks;
    std::size_t next = 0;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        while (marks && next < marks->size() && (*marks)[next] == k) {
            keptMarks.push_back(kept.size());
            ++next;
        }
        if (moves[k].kind == Move::Machine || pos.Distance(moves[k].end) >= eps) kept.push_back(moves[k]);
        pos = moves[k].end;
    }
    if (marks) {
        while (next++ < marks->size()) keptMarks.push_back(kept.size());
        *marks = keptMarks;
    }
    return kept;
}

/// How a program's moves compare with the moves that were sent.
struct Comparison
{
    std::size_t read = 0;
    std::size_t sent = 0;
    /// The first few moves that differ, described.
    std::vector<std::string> mismatches;

    bool Same() const { return read == sent && mismatches.empty(); }
    std::string Describe() const
    {
        std::string text = std::to_string(read) + " moves read, " + std::to_string(sent) + " sent";
        for (const std::string& m : mismatches) text += "\n" + m;
        return text;
    }
};

/// Compares move by move (both lists without standstills shorter than
/// `eps`): the same kind, ends within 2 x `rounding`, arcs with the same
/// direction and centres within 4 x `rounding` (a centre is written relative
/// to a start that was itself rounded).
inline Comparison Compare(const std::vector<Move>& readMoves, const std::vector<Move>& sentMoves, double eps,
                          double rounding)
{
    const std::vector<Move> read = WithoutStandstills(readMoves, eps);
    const std::vector<Move> sent = WithoutStandstills(sentMoves, eps);
    Comparison c;
    c.read = read.size();
    c.sent = sent.size();
    auto describe = [](const Move& m) {
        return std::string(m.kind == Move::Rapid     ? "rapid"
                           : m.kind == Move::Line    ? "line"
                           : m.kind == Move::Machine ? "rise in machine coordinates"
                                                     : "arc") +
               " to (" + std::to_string(m.end.x) + ", " + std::to_string(m.end.y) + ", " +
               std::to_string(m.end.z) + ")";
    };
    for (std::size_t k = 0; k < std::min(read.size(), sent.size()) && c.mismatches.size() < 5; ++k) {
        const Move& r = read[k];
        const Move& s = sent[k];
        const bool same =
            r.kind == s.kind && r.end.Distance(s.end) <= 2 * rounding + 1e-9 &&
            (r.kind != Move::Arc || (r.ccw == s.ccw && r.centre.Distance(s.centre) <= 4 * rounding + 1e-9));
        if (!same)
            c.mismatches.push_back("move " + std::to_string(k) + " reads " + describe(r) + ", sent " +
                                   describe(s));
    }
    return c;
}

/// The XY arc from `from` about `centre` to `to` as points (the first after
/// `from`, the last `to`), no chord farther than `tolerance` from the arc;
/// the height goes linearly from start to end. Start and end in the same
/// direction make a full turn.
inline std::vector<Point> ArcPoints(const Point& from, const Point& centre, const Point& to, bool ccw,
                                    double tolerance)
{
    const double r = std::hypot(from.x - centre.x, from.y - centre.y);
    const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
    const double a1 = std::atan2(to.y - centre.y, to.x - centre.x);
    constexpr double kTwoPi = 6.283185307179586;
    double sweep = ccw ? a1 - a0 : a0 - a1;
    while (sweep <= 1e-12) sweep += kTwoPi;
    const double step = r > tolerance ? 2.0 * std::acos(1.0 - tolerance / r) : kTwoPi;
    const int n = std::max(1, static_cast<int>(std::ceil(sweep / step)));
    std::vector<Point> points;
    for (int k = 1; k < n; ++k) {
        const double a = a0 + (ccw ? 1.0 : -1.0) * sweep * k / n;
        points.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a),
                            from.z + (to.z - from.z) * k / n);
    }
    points.push_back(to);
    return points;
}

/// The tip's motion of moves [from, to) as straight segments, arcs as chords
/// within `tolerance`; the walk starts where move `from - 1` ended (the
/// origin for the first move). Straight moves that are purely vertical and
/// go down are plunges. A move at the tool-change height is left out: the
/// next move is walked from above where that move ended, as high as its own
/// end, which lies below where it truly starts.
inline std::vector<setup_fixture::Segment> Motion(const std::vector<Move>& moves, std::size_t from,
                                                  std::size_t to, double tolerance)
{
    using setup_fixture::Segment;
    std::vector<Segment> segments;
    Point pos = from > 0 ? moves[from - 1].end : Point();
    bool raised = from > 0 && moves[from - 1].kind == Move::Machine;
    for (std::size_t k = from; k < to && k < moves.size(); ++k) {
        const Move& m = moves[k];
        if (m.kind == Move::Machine) {
            raised = true;
            pos.x = m.end.x;
            pos.y = m.end.y;
            continue;
        }
        if (raised) pos.z = std::max(pos.z, m.end.z);
        raised = false;
        if (m.kind == Move::Arc) {
            for (const Point& p : ArcPoints(pos, m.centre, m.end, m.ccw, tolerance)) {
                segments.push_back({pos, p, Segment::Feed});
                pos = p;
            }
            continue;
        }
        if (pos != m.end) {
            const bool plunge =
                m.kind == Move::Line && m.end.x == pos.x && m.end.y == pos.y && m.end.z < pos.z;
            segments.push_back({pos, m.end,
                                m.kind == Move::Rapid ? Segment::Rapid
                                : plunge              ? Segment::Plunge
                                                      : Segment::Feed});
        }
        pos = m.end;
    }
    return segments;
}

} // namespace gcode

/*
 * The overrides turn moves and rate settings into lines of `calls`, with Str giving points a
 * common form, so a test can compare a sequence as a list of strings. Feed targets are also kept
 * as numbers in `feeds`. The capability queries and the retract height leave no line.
 */
#pragma once
// An output that records every call as text, with numbers in their shortest
// exact form, so that tests can compare whole call sequences and see float
// rounding.

#include "camlib/paths/COutput.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace test_output {

// Each number goes through a plain {}, which fmt writes as the shortest text that reads back to
// the same value; a fixed precision would hide rounding.
inline std::string Str(const Point& p)
{
    return fmt::format("({}, {}, {})", p.x, p.y, p.z);
}

class RecordingOutput : public COutput
{
public:
    void Retract() override { calls.push_back("Retract"); }
    void Plunge(double z) override { calls.push_back(fmt::format("Plunge {}", z)); }
    void Rapid(const Point& p) override { calls.push_back("Rapid " + Str(p)); }
    void RapidXY(Point p) override { calls.push_back("RapidXY " + Str(p)); }
    void RapidZ(double z) override { calls.push_back(fmt::format("RapidZ {}", z)); }
    void Feed(Point p) override
    {
        calls.push_back("Feed " + Str(p));
        // Keeps the unformatted point beside its text, for tests that calculate with feed targets.
        feeds.push_back(p);
    }
    void Arc(Point c, Point s, Point e, bool ccw) override
    {
        calls.push_back(fmt::format("Arc {} {} {} {}", Str(c), Str(s), Str(e), ccw ? "ccw" : "cw"));
    }
    void Rotate(double a) override { calls.push_back(fmt::format("Rotate {}", a)); }
    void SetSpindleSpeed(int32_t s) override { calls.push_back(fmt::format("SetSpindleSpeed {}", s)); }
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double r) override { calls.push_back(fmt::format("SetPlungeRate {}", r)); }
    void SetRapidRate(double r) override { calls.push_back(fmt::format("SetRapidRate {}", r)); }
    void SetFeedrate(double r) override { calls.push_back(fmt::format("SetFeedrate {}", r)); }
    // Stored without a line in `calls`, so setting the height does not disturb a compared
    // sequence. Retract writes no height either.
    void SetRetractHeight(double h) override { m_retract = h; }
    double GetRetractHeight() override { return m_retract; }
    bool WantsHeader() override { return false; }

    std::vector<std::string> calls;
    std::vector<Point> feeds;

private:
    double m_retract = 0.0;
};

// Also takes comments, through the character-pointer overload only.
class CommentingOutput : public RecordingOutput
{
public:
    using COutput::Comment;
    // The using-declaration above keeps the base overloads visible, which this override would
    // otherwise hide.
    bool Comment(const char* text) override
    {
        calls.push_back(fmt::format("Comment '{}'", text));
        return true;
    }
};

} // namespace test_output

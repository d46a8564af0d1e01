/*
 * Logs what a caller asks of a drop target without building anything. Each override appends one
 * record in call order, and the add methods then run an optional hook, so a test can act in the
 * middle of a fill.
 */
#pragma once
// A drop-target builder that records every call, for tests of the code that
// fills drop targets.

#include "camlib/geometry/DropTargetBuilder.h"

#include <functional>
#include <memory>
#include <vector>

namespace tl::test {

// The overrides fill this by position, so swapping support and temporary would still compile and
// mix up the flags. The type is written ::Point because the enumerator Point hides it in here.
struct DropTargetCall
{
    enum Kind
    {
        Triangle,
        Facet,
        Point,
        Line,
        Finalize
    };
    Kind kind;
    std::vector<::Point> points;
    ::Point normal;
    bool support = false;
    bool temporary = false;
};

class RecordingDropTarget : public cam::DropTargetBuilder
{
public:
    void AddTriangle(const ::Point& p0, const ::Point& p1, const ::Point& p2, bool support) override
    {
        calls.push_back({DropTargetCall::Triangle, {p0, p1, p2}, {}, support, false});
        // Runs after the push, so the hook already finds this call in the log.
        if (onAdd) onAdd();
    }
    void AddFacet(const ::Point& p0, const ::Point& p1, const ::Point& p2, bool support) override
    {
        calls.push_back({DropTargetCall::Facet, {p0, p1, p2}, {}, support, false});
        if (onAdd) onAdd();
    }
    bool AddPoint(const ::Point& p, const ::Point& normal, bool support, bool temporary) override
    {
        calls.push_back({DropTargetCall::Point, {p}, normal, support, temporary});
        if (onAdd) onAdd();
        return true;
    }
    bool AddLine(const ::Point& p0, const ::Point& p1, const ::Point& normal, bool support,
                 bool temporary) override
    {
        calls.push_back({DropTargetCall::Line, {p0, p1}, normal, support, temporary});
        if (onAdd) onAdd();
        return true;
    }
    bool Finalize(std::shared_ptr<tl::progress>) override
    {
        calls.push_back({DropTargetCall::Finalize, {}, {}, false, false});
        return finalizeResult;
    }

    // Both fields must match. Finalize is logged with support false, so asking for it with true
    // gives 0.
    int Count(DropTargetCall::Kind kind, bool support) const
    {
        int n = 0;
        for (const auto& c : calls)
            if (c.kind == kind && c.support == support) ++n;
        return n;
    }

    std::vector<DropTargetCall> calls;
    std::function<void()> onAdd;
    bool finalizeResult = true;
};

} // namespace tl::test

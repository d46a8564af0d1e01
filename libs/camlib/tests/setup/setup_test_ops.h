#pragma once
// Operations and a CAM geometry source whose behaviour a test scripts, for
// the setup calculation and the threaded driver: an operation that records
// what the setup handed it and then succeeds, fails, throws or waits for a
// cancel; a polygon source that records what the setup asked of it and can
// refuse to build its drop target.

#include "core/test_wait.h"
#include "ops/machine_op_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/geometry/polygon_geometry.h"
#include "camlib/tools/CTool.h"
#include "tl/core/Exception.h"
#include "tl/core/progress.h"
#include "tl/mesh/IndexedPolygonObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace setup_test {

enum class Behaviour
{
    Succeed,
    Fail,
    ThrowRuntimeError,
    ThrowToolkitException,
    ThrowBadAlloc,
    // Steps its node until the tree is killed, then answers false; a kill
    // that never comes fails the test.
    WaitForCancel,
    // Like WaitForCancel but answers true and clears its dirty flag, as an
    // operation that does not check the cancel would.
    IgnoreCancel,
};

/// What a scripted operation saw in its last calculation.
struct Seen
{
    int calls = 0;
    tl::Bounds box;
    MachineRegion::Polylines region;
    Point zero;
    bool hadTarget = false;
};

template <class Base>
class Scripted : public Base
{
public:
    Behaviour behaviour = Behaviour::Succeed;
    Seen seen;
    /// Order of calculation across operations: each appends its tag.
    std::vector<std::string>* order = nullptr;
    std::string tag;
    std::atomic<bool> started{false};

protected:
    bool Run(const std::shared_ptr<tl::progress>& progress)
    {
        this->SetDirty();
        ++seen.calls;
        started = true;
        if (order) order->push_back(tag);
        switch (behaviour) {
        case Behaviour::Succeed:
            break;
        case Behaviour::Fail:
            return false;
        case Behaviour::ThrowRuntimeError:
            throw std::runtime_error("operation broke");
        case Behaviour::ThrowToolkitException:
            throw tl::Exception("CZData::GetData- x > Width or < 0");
        case Behaviour::ThrowBadAlloc:
            throw std::bad_alloc();
        case Behaviour::WaitForCancel:
        case Behaviour::IgnoreCancel:
            progress->set_steps(1000000);
            // Bounded, so that a cancel that never arrives fails the test
            // instead of hanging it.
            if (!tl::test::WaitUntil([&progress] { return !progress->step(); }))
                ADD_FAILURE() << "the cancel never reached operation " << tag;
            if (behaviour == Behaviour::WaitForCancel) return false;
            break;
        }
        this->ClearDirty();
        return true;
    }
};

class ScriptedOp3D : public Scripted<op_fixtures::FixtureOp3D>
{
public:
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>&,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override
    {
        seen.box = box;
        seen.region = region;
        seen.zero = zero;
        seen.hadTarget = geometry != nullptr;
        return Run(progress);
    }
};

class ScriptedOp2D : public Scripted<op_fixtures::FixtureOp2D>
{
public:
    bool Calculate(tl::Bounds box, Point zero, const std::shared_ptr<tl::progress>& progress) override
    {
        seen.box = box;
        seen.zero = zero;
        return Run(progress);
    }
};

/// A millimetre flat end mill of `diameter` with a shank of `shank`.
inline std::shared_ptr<CTool> Tool(double diameter, double shank = 0.0)
{
    auto tool = setup_fixture::FlatEndMillMM(diameter);
    if (shank > 0.0) tool->SetShaftDiameter(shank);
    return tool;
}

template <class Op>
std::shared_ptr<Op> MakeOp(const std::string& tag, double diameter, double toleranceMM,
                           std::vector<std::string>* order = nullptr)
{
    auto op = std::make_shared<Op>();
    op->SetTool(Tool(diameter));
    op->SetTolerance(Dimension::FromMM(toleranceMM));
    op->tag = tag;
    op->order = order;
    return op;
}

/// A polygon source of `mesh` that records the drop-target requests and the
/// outline height, and can refuse to build the target. Its outline is the
/// plan rectangle of its box (the parts used here are blocks), which spares
/// the tests the fine raster trace of the real source.
class RecordingGeometry : public polygon_geometry
{
public:
    explicit RecordingGeometry(const setup_fixture::Mesh& mesh)
    {
        AddObject(std::shared_ptr<tlIndexedPolygonObject>(
            MakeIndexedPolygonObject(setup_fixture::ToFaces(mesh), false)));
    }

    using CAMGeometry::BuildDropTarget;
    std::shared_ptr<cam::DropTargetBuilder> BuildDropTarget(const cam::DropTargetFactory& factory,
                                                            double maxToolSize, double minFeature,
                                                            double tolerance,
                                                            std::shared_ptr<tl::progress> progress) override
    {
        ++builds;
        this->maxToolSize = maxToolSize;
        this->minFeature = minFeature;
        this->tolerance = tolerance;
        if (refuse) return nullptr;
        if (throwOutOfMemory) throw std::bad_alloc();
        return polygon_geometry::BuildDropTarget(factory, maxToolSize, minFeature, tolerance,
                                                 std::move(progress));
    }
    std::vector<CPolyline2d> GetOutline(double z) const override
    {
        outlineZ = z;
        ++outlines;
        const tl::Bounds box = GetBounds(true);
        CPolyline2d rectangle;
        rectangle.AddPoint(box.GetMin().x, box.GetMin().y);
        rectangle.AddPoint(box.GetMax().x, box.GetMin().y);
        rectangle.AddPoint(box.GetMax().x, box.GetMax().y);
        rectangle.AddPoint(box.GetMin().x, box.GetMax().y);
        return {rectangle};
    }

    bool refuse = false;
    bool throwOutOfMemory = false;
    int builds = 0;
    double maxToolSize = 0.0;
    double minFeature = 0.0;
    double tolerance = 0.0;
    mutable double outlineZ = 0.0;
    mutable int outlines = 0;
};

/// A flat block 60 x 40 x 20 mm with its bottom at z = 0.
inline setup_fixture::Mesh Block()
{
    setup_fixture::Mesh mesh;
    const tl::Bounds b(Point(0, 0, 0), Point(60, 40, 20));
    setup_fixture::AddFlat(mesh, 0, 0, 60, 40, 20);
    setup_fixture::AddWalls(mesh, setup_fixture::RectLoop(b, true), 0, 20);
    setup_fixture::AddFlat(mesh, 0, 0, 60, 40, 0, false);
    return mesh;
}

} // namespace setup_test

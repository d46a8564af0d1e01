#pragma once
/// The render pass of the 3-D view: what one frame shows and in which
/// order. `CGLEngine` sets up the camera, lights and state for the frame
/// and then asks its render controller to draw the document. The standard
/// pass keeps the part model's display objects in the scene2 registry
/// (rebuilt only when the model changed), rebuilds the job's objects (program
/// zero, machining boundaries, keep-out regions, stock box) every frame,
/// then draws the overlay scene and the registry.
///
/// The pass only reads the document: everything it shows is built from
/// copies, so a frame never changes the job or the model that a worker may
/// be calculating or loading at the same time.
///
/// Thread rules: the pass and its process-wide caches belong to the GUI
/// thread that paints, with the view's GL context current.

#include "view/RenderState.h"

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <functional>
#include <memory>
#include <vector>

class CGeometry;
class CJob;
class CTolvaneDoc;
class tlReliefModel;

class CRenderController
{
public:
    virtual ~CRenderController() = default;
    /// Draws the document's frame; `interacting` is true while a mouse drag
    /// moves the view.
    virtual void Render(bool interacting, CTolvaneDoc* doc) = 0;
    /// The state the pass draws through; null stops drawing.
    virtual void SetContext(tlGL::RenderState* context) = 0;
    /// The bounds of everything drawn, for the depth range.
    virtual tl::Bounds GetBounds(bool interacting, CTolvaneDoc* doc) = 0;

    /// Attached with `context` (the engine installing it).
    void Attach(tlGL::RenderState* context);
    /// No longer attached; context null.
    void Detach();
    void SetAttached(tlGL::RenderState* context);
    bool IsAttached() const { return m_attached; }

private:
    bool m_attached = false;
};

class CRenderStandard : public CRenderController
{
public:
    /// A new pass, not attached, without a context.
    static std::shared_ptr<CRenderStandard> Create();

    /// Nothing without a context. Otherwise: the part's objects (removed
    /// while a command hides the part), the job's objects, then the overlay
    /// scene and the registry.
    void Render(bool interacting, CTolvaneDoc* doc) override;
    void SetContext(tlGL::RenderState* context) override { m_context = context; }
    /// Union of the overlay scene's and the registry's bounds.
    tl::Bounds GetBounds(bool interacting, CTolvaneDoc* doc) override;

private:
    tlGL::RenderState* m_context = nullptr;
};

/// Brings the part model's registry objects up to date: rebuilt when the
/// geometry object or its change count differs from the last build;
/// removed for an empty pointer. Nothing while the GL lacks buffer objects.
void UpdateModelDisplay(std::shared_ptr<CGeometry> geometry, tlGL::RenderState* context);
/// Rebuilds the job's registry objects from copies of its data.
void UpdateJobDisplay(std::shared_ptr<CJob> job, tlGL::RenderState* context, bool interacting);
/// The registry's bounds (the job is not consulted).
tl::Bounds GetDisplayBounds(std::shared_ptr<CJob> job);

/// Two triangles per cell of a grid of width by height points, in row
/// order, with unnormalised normals: (P00, P10, P01), then (P11, P01, P10).
/// `gridPoint(x, y)` gives the world point of column x, row y. Grids
/// narrower or lower than two points give nothing.
void TriangulateRelief(int width, int height, const std::function<Point(int x, int y)>& gridPoint,
                       std::vector<CFace2>& triangles);
/// The relief's surface: its grid's points as `TriangulateRelief` above.
void TriangulateRelief(const tlReliefModel& relief, std::vector<CFace2>& triangles);

/// Whether the current GL context has the five buffer-object entry points;
/// looked up again on every call until they are found.
bool EnsureBufferFunctions();

/// The registry handles the pass holds, for inspection.
const std::vector<int>& GetModelHandles();
const std::vector<int>& GetEnvelopeHandles();
const std::vector<int>& GetJobHandles();

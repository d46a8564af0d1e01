#pragma once
/// The overlay scene: small objects that commands put into the 3-D view for
/// as long as they need them (highlighted outlines, region outlines,
/// markers, previews). The scene keeps only weak references: an overlay is
/// drawn while its creator holds the returned pointer and disappears from
/// the first frame after the last pointer is released. Overlays are drawn in
/// immediate mode; large meshes belong in the scene2 registry.
///
/// Thread rules: Add, `Draw`'s purge and snapshot and `GetBounds` lock the
/// scene's mutex, so overlays may be added from any thread; drawing runs
/// unlocked on the thread that owns the GL context. An overlay's setters
/// are not locked: call them on the GUI thread.

#include "view/RenderState.h"
#include "view/Scene2.h"

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <mutex>
#include <vector>

namespace tl {

/// One overlay. Colour and matrix changes take effect at the next draw;
/// visibility and depth testing at once.
class scene_object
{
public:
    virtual ~scene_object() = default;
    virtual void SetColor(const scene2::color& c) = 0;
    /// false: drawn over everything.
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetTransform(glm::mat4 m) = 0;
    virtual void SetVisible(bool visible) = 0;
    /// Box of the triangle vertices under the matrix of the last draw;
    /// empty for an overlay of polylines.
    virtual tl::Bounds GetBounds() const = 0;
};

class scene
{
public:
    /// The one scene, created on first use and never destroyed.
    static scene& Get();

    /// Each Add returns the only owner of a new overlay holding a copy of
    /// the data.
    std::shared_ptr<scene_object> AddPolylines(const CPolylinef& polyline, const scene2::color& c);
    std::shared_ptr<scene_object> AddPolylines(const std::vector<CPolylinef>& polylines,
                                               const scene2::color& c);
    std::shared_ptr<scene_object> AddTriangles(const std::vector<CFace2>& triangles, const scene2::color& c);
    /// One overlay holding an axis-aligned cube of half edge `half` around
    /// every point (12 triangles each).
    std::shared_ptr<scene_object> AddCubes(const std::vector<Pointf>& points, double half,
                                           const scene2::color& c);

    /// Forgets released overlays, then draws the live ones in five passes:
    /// lit opaque triangles, lines, lit transparent triangles (blended, no
    /// depth writes), then triangles and lines that ignore depth. Leaves
    /// lighting and depth testing off.
    void Draw(tlGL::RenderState* state);
    /// Union of the live overlays' boxes.
    tl::Bounds GetBounds();
    /// Number of entries, released ones not yet forgotten included.
    std::size_t GetEntryCount();

private:
    scene() = default;
    std::shared_ptr<scene_object> Add(std::shared_ptr<scene_object> obj);

    std::mutex m_mutex;
    std::vector<std::weak_ptr<scene_object>> m_entries;
};

} // namespace tl

#pragma once
/// The scene2 registry: the display objects of the 3-D view whose vertex
/// data lives in OpenGL buffer objects (the part's meshes and edges, the
/// machine area, the job's outlines and markers, what commands show for a
/// while). Each object is a triangle mesh or a set of line strips with one
/// colour and one placement matrix; callers hold integer handles.
///
/// Vertex data is copied into a buffer object at the object's first draw
/// and drawn from there on every frame; the CPU copy is then freed.
///
/// Ownership: the registry owns its objects; an object lives from its Add
/// to its Remove. Handles start at 0, are never reused; -1 is no object.
///
/// Thread rules: every registry operation locks the registry's mutex, `Draw`
/// for the whole frame. `Draw` needs the view's GL context current; an
/// object that was drawn must be removed with a GL context of the same
/// share group current (its buffer is deleted then).

#include "view/GLFunctions.h"
#include "view/RenderState.h"

#include "tl/geometry/Bounds.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <glm/mat4x4.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace scene2 {

/// A display colour; `set` tells whether it was given explicitly.
struct color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    bool set = false;

    color() = default;
    color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_), set(true) {}

    /// The lighting material of a lit triangle in this colour: ambient a
    /// quarter of the colour, diffuse 0.95 of it (at most 1), specular 0.5
    /// grey, all with the colour's alpha; shininess 0.5.
    void GetAmbient(float (&out)[4]) const;
    void GetDiffuse(float (&out)[4]) const;
    void GetSpecular(float (&out)[4]) const;
    /// Applies the material to front and back faces (`glMaterial`).
    void ApplyMaterial() const;
};

inline const color black{0.0f, 0.0f, 0.0f, 1.0f};
inline const color blue{0.0f, 0.0f, 1.0f, 1.0f};
inline const color cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline const color dark_gray{0.25f, 0.25f, 0.25f, 1.0f};
inline const color dark_gray_alt{0.25f, 0.25f, 0.25f, 1.0f};
inline const color gold{0.78f, 0.57f, 0.11f, 1.0f};
inline const color gray{0.5f, 0.5f, 0.5f, 1.0f};
inline const color green{0.0f, 1.0f, 0.0f, 1.0f};
inline const color light_gray{0.75f, 0.75f, 0.75f, 1.0f};
inline const color magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline const color red{1.0f, 0.0f, 0.0f, 1.0f};
inline const color white{1.0f, 1.0f, 1.0f, 1.0f};
inline const color yellow{1.0f, 1.0f, 0.0f, 1.0f};

/// A buffer-backed drawable. Setters take effect at once.
class object
{
public:
    virtual ~object() = default;
    virtual void SetColor(const color& c) = 0;
    /// Stored only: both kinds always draw with depth testing.
    virtual void SetDepthTest(bool on) = 0;
    /// Drawn a little deeper than it lies, so that a surface in its plane
    /// (a relief's floor on the machine area) covers it without stripes.
    virtual void SetPushedBack(bool on) = 0;
    virtual void SetTransform(glm::mat4 m) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    /// Alpha below 1.
    virtual bool IsTransparent() const = 0;
    /// Uploads at the first draw, then draws from the buffer; `gl` holds the
    /// buffer entry points (nothing is drawn when any is missing).
    virtual void Draw(tlGL::RenderState* state, const tlGL::BufferFunctions& gl) = 0;
    /// Box of the vertices without the matrix.
    virtual tl::Bounds GetBounds() const = 0;
    /// The GL buffer name; 0 before the upload.
    virtual GLuint GetBufferName() const = 0;
};

class registry
{
public:
    /// The one registry, created on first use and never destroyed.
    static registry& Get();

    /// A triangle mesh of copies of `triangles`; returns its handle.
    int AddMesh(const std::vector<CFace2>& triangles, const color& c);
    /// Line strips of one or of several polylines; returns the handle.
    int AddPolyline(const CPolylinef& polyline, const color& c);
    int AddPolylines(const std::vector<CPolylinef>& polylines, const color& c);
    /// Deletes the object; false when the handle is absent. Sets the
    /// caller's handle to -1 in both cases.
    bool Remove(int& handle);
    /// Deletes every object of the list that exists, then empties the list.
    void Remove(std::vector<int>& handles);
    /// Deletes every object; the handle counter keeps counting.
    void Clear();
    /// False when the handle is absent.
    bool SetTransform(int handle, glm::mat4 m);
    bool SetVisible(int handle, bool visible);
    bool SetDepthTest(int handle, bool on);
    bool SetPushedBack(int handle, bool on);
    bool IsVisible(int handle) const;
    int GetCount() const;
    /// The object's GL buffer name, 0 when absent or not uploaded yet.
    GLuint GetBufferName(int handle) const;

    /// Draws the visible opaque objects in handle order, then the visible
    /// transparent ones (depth writes off while each draws).
    void Draw(tlGL::RenderState* state);
    /// Union of every object's box, hidden ones included.
    tl::Bounds GetBounds() const;

private:
    registry() = default;
    int Insert(std::unique_ptr<object> obj);

    mutable std::mutex m_mutex;
    int m_nextHandle = 0;
    std::map<int, std::unique_ptr<object>> m_objects;
    tlGL::BufferFunctions m_gl;
};

} // namespace scene2

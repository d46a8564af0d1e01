/*
 * Holds display objects under integer handles and draws them from GL vertex buffers. Adding an
 * object flattens its triangles or lines into a float array without any GL call; the first draw
 * moves that array into a buffer and frees it. Callers change or remove objects by handle, and one
 * mutex guards the map, for lookups as well as for the whole drawing of a frame. Destroying an
 * object that was drawn deletes its buffer, so Remove and Clear, unlike the Add functions, need
 * the GL context current.
 */
#include "view/Scene2.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace scene2 {

// A quarter of the colour, so 0.29 becomes 0.0725. Alpha is passed on unscaled.
void color::GetAmbient(float (&out)[4]) const
{
    out[0] = static_cast<float>(0.25 * r);
    out[1] = static_cast<float>(0.25 * g);
    out[2] = static_cast<float>(0.25 * b);
    out[3] = a;
}

// The clamp acts only on components above about 1.05; a component of 1 gives 0.95. With lighting
// on, GL takes a fragment's alpha from the diffuse material, so this alpha is the one that
// blending uses.
void color::GetDiffuse(float (&out)[4]) const
{
    out[0] = static_cast<float>(std::min(0.95 * r, 1.0));
    out[1] = static_cast<float>(std::min(0.95 * g, 1.0));
    out[2] = static_cast<float>(std::min(0.95 * b, 1.0));
    out[3] = a;
}

// Highlights are the same grey for all colours; only alpha comes from the object.
void color::GetSpecular(float (&out)[4]) const
{
    out[0] = 0.5f;
    out[1] = 0.5f;
    out[2] = 0.5f;
    out[3] = a;
}

// Sets front and back alike, so a face seen from behind under two-sided lighting keeps its colour.
// It affects only what is drawn with lighting on; lines get their colour from glColor3f.
void color::ApplyMaterial() const
{
    float v[4];
    GetAmbient(v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, v);
    GetDiffuse(v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, v);
    GetSpecular(v);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, v);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.5f);
}

namespace {

// What both kinds share: colour, matrix, flags, and the buffer with the CPU
// copy that goes into it at the first draw.
class buffered : public object
{
public:
    // An object that was never drawn has buffer name 0 and makes no GL call here. Otherwise the
    // context that owns the buffer must be current.
    ~buffered() override
    {
        if (m_buffer != 0 && m_deleteBuffers) m_deleteBuffers(1, &m_buffer);
    }
    void SetColor(const color& c) override { m_color = c; }
    void SetDepthTest(bool on) override { m_depthTest = on; }
    void SetPushedBack(bool on) override { m_pushedBack = on; }
    // Replaces the matrix rather than multiplying it, and applies from the next draw; the uploaded
    // vertices are not touched.
    void SetTransform(glm::mat4 m) override { m_matrix = m; }
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }
    bool IsTransparent() const override { return m_color.a < 1.0f; }
    tl::Bounds GetBounds() const override { return m_bounds; }
    GLuint GetBufferName() const override { return m_buffer; }

protected:
    // Uploads the CPU copy once; true when the object has a buffer to draw.
    bool Upload(const tlGL::BufferFunctions& gl)
    {
        // Without vertices, or while the GL functions are not all found, nothing is uploaded and
        // the result is false, so Draw returns early. In the second case the CPU copy is kept and
        // the next frame tries again.
        if (!m_uploaded && !m_data.empty() && gl.AllFound()) {
            const auto bytes = static_cast<std::ptrdiff_t>(m_data.size() * sizeof(float));
            gl.genBuffers(1, &m_buffer);
            gl.bindBuffer(GL_ARRAY_BUFFER, m_buffer);
            // Null only allocates the storage; the next call fills it.
            gl.bufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
            gl.bufferSubData(GL_ARRAY_BUFFER, 0, bytes, m_data.data());
            gl.bindBuffer(GL_ARRAY_BUFFER, 0);
            // Kept in the object because the destructor is not handed the function table.
            m_deleteBuffers = gl.deleteBuffers;
            // The GL holds the vertices now; a large model would otherwise
            // keep a second copy for as long as it is shown.
            std::vector<float>().swap(m_data);
            // From here on m_data is empty, so this flag, not the array, tells that there is
            // something to draw.
            m_uploaded = true;
        }
        return m_uploaded;
    }

    // Calculated in the constructors of the derived classes, since the vertices are no longer on
    // the CPU after the upload.
    tl::Bounds m_bounds;
    glm::mat4 m_matrix{1.0f};
    color m_color;
    bool m_visible = true;
    bool m_depthTest = true;
    bool m_pushedBack = false;
    GLuint m_buffer = 0;
    std::vector<float> m_data;
    bool m_uploaded = false;
    tlGL::BufferFunctions::DeleteBuffers m_deleteBuffers = nullptr;
};

// Triangles as interleaved vertices, three position floats followed by three normal floats, with
// the face's normal repeated at its three corners for flat shading.
class mesh : public buffered
{
public:
    mesh(const std::vector<CFace2>& triangles, const color& c)
    {
        m_color = c;
        // 3 vertices of 6 floats per triangle: two triangles take 36 floats, or 144 bytes.
        m_data.resize(triangles.size() * 18);
        float* out = m_data.data();
        // The box starts at the first vertex rather than at the origin, which would otherwise be
        // included wrongly. An empty list must not be indexed; its bounds stay at their default.
        Pointf lo = triangles.empty() ? Pointf() : triangles[0][0];
        Pointf hi = lo;
        for (const CFace2& t : triangles) {
            const Pointf& n = t.Normal();
            for (int k = 0; k < 3; ++k) {
                const Pointf& v = t[k];
                lo = Pointf(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
                hi = Pointf(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
                out[0] = v.x;
                out[1] = v.y;
                out[2] = v.z;
                out[3] = n.x;
                out[4] = n.y;
                out[5] = n.z;
                out += 6;
            }
        }
        if (!triangles.empty()) m_bounds = tl::Bounds(Point(lo), Point(hi));
        // Stored separately because m_data is gone by the time of the second draw.
        m_vertexCount = static_cast<GLsizei>(triangles.size() * 3);
    }

    void Draw(tlGL::RenderState* state, const tlGL::BufferFunctions& gl) override
    {
        if (!Upload(gl)) return;
        // Two surfaces in one plane get depths that differ by rounding
        // alone; the one pushed back loses everywhere instead of in stripes.
        if (m_pushedBack)
            glPolygonOffset(4.0f, 16.0f);
        else
            glPolygonOffset(1.0f, 2.0f);
        // Both offsets move the faces away from the viewer. Even the small one matters: lines get
        // no offset, so a part's edges win against the faces they lie on.
        glEnable(GL_POLYGON_OFFSET_FILL);
        state->SetLighting(true);
        state->SetDepthTest(true);
        const bool blend = IsTransparent();
        if (blend) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent faces are tested against depth but leave it unchanged, so objects drawn
            // later behind them are not cut away.
            glDepthMask(GL_FALSE);
        }
        gl.bindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // While a buffer is bound, the pointer arguments are byte offsets into it. A vertex takes
        // 6 floats of 4 bytes, hence the stride of 24, and its normal begins after the position at
        // byte 12.
        glVertexPointer(3, GL_FLOAT, 24, reinterpret_cast<const void*>(0));
        glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        m_color.ApplyMaterial();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(glm::value_ptr(m_matrix));
        glDrawArrays(GL_TRIANGLES, 0, m_vertexCount);
        glPopMatrix();
        // Unbound again, because client pointers set elsewhere would otherwise be read as offsets
        // into this buffer.
        gl.bindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        // The polylines set no normal pointer; left enabled, this array would still be read from
        // the mesh's buffer while they draw.
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (blend) {
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }

private:
    GLsizei m_vertexCount = 0;
};

// Many polylines in one buffer of bare positions. Each keeps the index of its first point in
// m_starts, so it can be drawn as a separate strip and no line joins the end of one to the start
// of the next.
class polylines : public buffered
{
public:
    explicit polylines(const std::vector<CPolylinef>& lines, const color& c)
    {
        m_color = c;
        // A first run over the lines counts the points, so the array is allocated once at its
        // final size.
        std::size_t count = 0;
        for (const CPolylinef& p : lines) {
            m_bounds.ExtendBounds(p.GetBounds());
            count += static_cast<std::size_t>(p.Size());
        }
        m_pointCount = static_cast<GLint>(count);
        m_data.reserve(3 * count);
        m_starts.reserve(lines.size());
        for (const CPolylinef& p : lines) {
            // Points stored so far, three floats each. Lines of 3 and 2 points give the starts 0
            // and 3 and a point count of 5.
            m_starts.push_back(static_cast<GLint>(m_data.size() / 3));
            for (int i = 0; i < p.Size(); ++i) {
                const Pointf& v = p[i];
                m_data.insert(m_data.end(), {v.x, v.y, v.z});
            }
        }
    }

    void Draw(tlGL::RenderState* state, const tlGL::BufferFunctions& gl) override
    {
        if (!Upload(gl)) return;
        state->SetDepthTest(true);
        state->SetLighting(false);
        gl.bindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 12, reinterpret_cast<const void*>(0));
        // Lighting is off, so the colour is used directly; alpha is not passed on.
        glColor3f(m_color.r, m_color.g, m_color.b);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixf(glm::value_ptr(m_matrix));
        const std::size_t n = m_starts.size();
        for (std::size_t i = 0; i < n; ++i) {
            const GLint first = m_starts[i];
            // A strip ends where the next one starts, the last one at the total count. With starts
            // 0 and 3 and 5 points, the draws are (0, 3) and (3, 2). A polyline without points
            // gives a count of 0 and draws nothing.
            const GLint end = i + 1 < n ? m_starts[i + 1] : m_pointCount;
            glDrawArrays(GL_LINE_STRIP, first, end - first);
        }
        glPopMatrix();
        gl.bindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    GLint m_pointCount = 0;
    std::vector<GLint> m_starts;
};

} // namespace

registry& registry::Get()
{
    // Never destroyed, so objects still registered at program exit do not run their destructors,
    // which would call GL when the context may be gone.
    static registry* instance = new registry();
    return *instance;
}

int registry::Insert(std::unique_ptr<object> obj)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Numbers only count up, and Clear does not restart them, so a stale handle finds nothing
    // instead of some newer object.
    const int handle = m_nextHandle++;
    m_objects.emplace(handle, std::move(obj));
    return handle;
}

int registry::AddMesh(const std::vector<CFace2>& triangles, const color& c)
{
    // The vertices are copied before Insert takes the lock, so building a large mesh does not hold
    // up a frame.
    return Insert(std::make_unique<mesh>(triangles, c));
}

int registry::AddPolyline(const CPolylinef& polyline, const color& c)
{
    return Insert(std::make_unique<polylines>(std::vector<CPolylinef>{polyline}, c));
}

int registry::AddPolylines(const std::vector<CPolylinef>& lines, const color& c)
{
    return Insert(std::make_unique<polylines>(lines, c));
}

// Resets the caller's handle to -1 whether or not it was found; the result tells which.
bool registry::Remove(int& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool found = m_objects.erase(handle) > 0;
    handle = -1;
    return found;
}

// Removes a whole group under one lock, so no frame shows half of it. Unknown handles are skipped.
void registry::Remove(std::vector<int>& handles)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int h : handles) m_objects.erase(h);
    handles.clear();
}

// Holders of handles are not told: their numbers stay as they were and simply find nothing
// afterwards.
void registry::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_objects.clear();
}

bool registry::SetTransform(int handle, glm::mat4 m)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return false;
    it->second->SetTransform(m);
    return true;
}

bool registry::SetVisible(int handle, bool visible)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return false;
    it->second->SetVisible(visible);
    return true;
}

bool registry::SetDepthTest(int handle, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return false;
    it->second->SetDepthTest(on);
    return true;
}

bool registry::SetPushedBack(int handle, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    if (it == m_objects.end()) return false;
    it->second->SetPushedBack(on);
    return true;
}

bool registry::IsVisible(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    // An unknown handle counts as not visible.
    return it != m_objects.end() && it->second->IsVisible();
}

int registry::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_objects.size());
}

GLuint registry::GetBufferName(int handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_objects.find(handle);
    // 0 stands both for an unknown handle and for an object that has not been uploaded yet.
    return it == m_objects.end() ? 0 : it->second->GetBufferName();
}

void registry::Draw(tlGL::RenderState* state)
{
    // Held for the whole frame, so calls from other threads wait until drawing ends. The mutex is
    // not recursive: an object's Draw must not call back into the registry.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_gl.AllFound()) tlGL::LoadBufferFunctions(m_gl);
    // Opaque objects go first so that the transparent ones blend over a finished picture. Within
    // each group the map's order is used, not the distance from the viewer.
    for (auto& [handle, obj] : m_objects)
        if (obj->IsVisible() && !obj->IsTransparent()) obj->Draw(state, m_gl);
    for (auto& [handle, obj] : m_objects)
        if (obj->IsVisible() && obj->IsTransparent()) obj->Draw(state, m_gl);
}

tl::Bounds registry::GetBounds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    tl::Bounds box;
    // Invisible objects count too, so hiding one does not change the box.
    for (const auto& [handle, obj] : m_objects) box.ExtendBounds(obj->GetBounds());
    return box;
}

} // namespace scene2

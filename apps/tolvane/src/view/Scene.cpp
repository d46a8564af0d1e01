/*
 * Keeps overlays and draws them in immediate mode in five ordered passes. The Add functions copy
 * triangles or lines into a real_object, store a weak pointer to it and return the owning pointer,
 * so a caller removes an overlay by releasing that pointer. Draw takes strong pointers to the live
 * overlays under the mutex, then without the lock applies their pending colour and matrix and
 * picks the overlays for each pass by kind, depth flag and transparency. GetBounds therefore sees
 * a new matrix only after the next Draw.
 */
#include "view/Scene.h"

#include <GL/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>

namespace tl {

namespace {

// The one implementation behind scene_object. The public functions that create it fill either the
// triangles or the polylines, never both, and Draw relies on that to show each overlay in a single
// pass.
class real_object : public scene_object
{
public:
    real_object(std::vector<CFace2> triangles, std::vector<CPolylinef> lines, const scene2::color& c)
        : m_triangles(std::move(triangles)), m_polylines(std::move(lines)), m_color(c)
    {}

    // Only parks the colour; ApplyPending takes it over at the start of the next draw, so the
    // colour cannot change between two passes of a frame.
    void SetColor(const scene2::color& c) override
    {
        m_pendingColor = c;
        m_pendingColorSet = true;
    }
    void SetDepthTest(bool on) override { m_depthTest = on; }
    void SetTransform(glm::mat4 m) override
    {
        m_pendingMatrix = m;
        m_pendingMatrixSet = true;
    }
    void SetVisible(bool visible) override { m_visible = visible; }
    tl::Bounds GetBounds() const override
    {
        tl::Bounds box;
        for (const CFace2& t : m_triangles)
            for (int k = 0; k < 3; ++k) {
                const Pointf& v = t[k];
                // Only x, y and z of the result are used, without dividing by w, so the matrix is
                // expected to be affine.
                const glm::vec4 p = m_matrix * glm::vec4(v.x, v.y, v.z, 1.0f);
                box.Extend(Point(p.x, p.y, p.z));
            }
        return box;
    }

    bool HasTriangles() const { return !m_triangles.empty(); }
    bool HasPolylines() const { return !m_polylines.empty(); }
    bool IsDepthTested() const { return m_depthTest; }
    bool IsVisible() const { return m_visible; }
    bool IsTransparent() const { return m_color.a < 1.0f; }

    // Runs once per overlay and frame, before the passes. Each flag is cleared after its value is
    // taken, so an unchanged overlay costs two tests.
    void ApplyPending()
    {
        if (m_pendingMatrixSet) {
            m_matrix = m_pendingMatrix;
            // Never reset: once a matrix was given, even an identity, the overlay is drawn with a
            // push and pop of the modelview matrix.
            m_hasMatrix = true;
            m_pendingMatrixSet = false;
        }
        if (m_pendingColorSet) {
            m_color = m_pendingColor;
            m_pendingColorSet = false;
        }
    }

    void Draw() const
    {
        if (m_hasMatrix) {
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            // glm stores matrices by column, the order that glMultMatrixf reads, so no transposing
            // is needed.
            glMultMatrixf(glm::value_ptr(m_matrix));
        }
        if (HasTriangles()) {
            glBegin(GL_TRIANGLES);
            // Material calls are among the few that GL permits between glBegin and glEnd.
            m_color.ApplyMaterial();
            for (const CFace2& t : m_triangles) {
                const Pointf& n = t.Normal();
                for (int k = 0; k < 3; ++k) {
                    glNormal3f(n.x, n.y, n.z);
                    glVertex3f(t[k].x, t[k].y, t[k].z);
                }
            }
            glEnd();
        }
        for (const CPolylinef& p : m_polylines) {
            glBegin(GL_LINE_STRIP);
            // A colour whose set flag is false leaves GL's current colour in force for the line.
            if (m_color.set) glColor3f(m_color.r, m_color.g, m_color.b);
            for (int i = 0; i < p.Size(); ++i) glVertex3f(p[i].x, p[i].y, p[i].z);
            glEnd();
        }
        if (m_hasMatrix) glPopMatrix();
    }

private:
    std::vector<CFace2> m_triangles;
    std::vector<CPolylinef> m_polylines;
    glm::mat4 m_matrix{1.0f};
    scene2::color m_color;
    bool m_visible = true;
    bool m_depthTest = true;
    bool m_hasMatrix = false;
    glm::mat4 m_pendingMatrix{1.0f};
    bool m_pendingMatrixSet = false;
    scene2::color m_pendingColor;
    bool m_pendingColorSet = false;
};

} // namespace

scene& scene::Get()
{
    static scene* instance = new scene();
    return *instance;
}

std::shared_ptr<scene_object> scene::Add(std::shared_ptr<scene_object> obj)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored as a weak pointer, so the entry does not keep the overlay alive. If a caller drops
    // the returned pointer at once, the overlay is gone before it is ever drawn.
    m_entries.push_back(obj);
    return obj;
}

std::shared_ptr<scene_object> scene::AddPolylines(const CPolylinef& polyline, const scene2::color& c)
{
    return Add(std::make_shared<real_object>(std::vector<CFace2>{}, std::vector<CPolylinef>{polyline}, c));
}

std::shared_ptr<scene_object> scene::AddPolylines(const std::vector<CPolylinef>& polylines,
                                                  const scene2::color& c)
{
    return Add(std::make_shared<real_object>(std::vector<CFace2>{}, polylines, c));
}

std::shared_ptr<scene_object> scene::AddTriangles(const std::vector<CFace2>& triangles,
                                                  const scene2::color& c)
{
    return Add(std::make_shared<real_object>(triangles, std::vector<CPolylinef>{}, c));
}

std::shared_ptr<scene_object> scene::AddCubes(const std::vector<Pointf>& points, double half,
                                              const scene2::color& c)
{
    std::vector<CFace2> tris;
    // Six faces of two triangles for each point.
    tris.reserve(points.size() * 12);
    const Pointf h(static_cast<float>(half), static_cast<float>(half), static_cast<float>(half));
    for (const Pointf& p : points) {
        // Opposite corners of the cube: point (1, 2, 3) with half 0.5 gives lo (0.5, 1.5, 2.5) and
        // hi (1.5, 2.5, 3.5). A to D are the corners at the upper z, E to H those at the lower z.
        const Point lo(p - h);
        const Point hi(p + h);
        const Point A(lo.x, lo.y, hi.z), B(lo.x, hi.y, hi.z), C(hi.x, hi.y, hi.z), D(hi.x, lo.y, hi.z);
        const Point E(lo.x, lo.y, lo.z), F(lo.x, hi.y, lo.z), G(hi.x, hi.y, lo.z), H(hi.x, lo.y, lo.z);
        // Winding and normals face the inside; two-sided lighting lights
        // them from outside.
        const Point down(0, 0, -1), negX(-1, 0, 0), posX(1, 0, 0), posY(0, 1, 0), negY(0, -1, 0);
        tris.emplace_back(A, B, C, down);
        tris.emplace_back(A, C, D, down);
        tris.emplace_back(E, F, G, down);
        tris.emplace_back(E, G, H, down);
        tris.emplace_back(H, D, C, negX);
        tris.emplace_back(H, C, G, negX);
        tris.emplace_back(F, B, A, posX);
        tris.emplace_back(F, A, E, posX);
        tris.emplace_back(E, A, D, posY);
        tris.emplace_back(E, D, H, posY);
        tris.emplace_back(G, C, B, negY);
        tris.emplace_back(G, B, F, negY);
    }
    return AddTriangles(tris, c);
}

void scene::Draw(tlGL::RenderState* state)
{
    // Strong pointers held until the end of the frame: an owner that lets go on another thread
    // cannot destroy an overlay while it is being drawn. The mutex is released before any GL call,
    // so adding overlays does not wait for the drawing.
    std::vector<std::shared_ptr<scene_object>> live;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const std::weak_ptr<scene_object>& w) { return w.expired(); }),
                        m_entries.end());
        live.reserve(m_entries.size());
        // An overlay may still be released between the purge and this loop, so the result of
        // lock() has to be tested again.
        for (const auto& w : m_entries)
            if (auto s = w.lock()) live.push_back(std::move(s));
    }
    std::vector<real_object*> objs;
    objs.reserve(live.size());
    for (const auto& s : live) {
        // Valid because entries are made only through the private Add, which is given nothing but
        // real_object.
        auto* o = static_cast<real_object*>(s.get());
        // Must come before the passes, since the transparency test reads the colour set here.
        o->ApplyPending();
        objs.push_back(o);
    }

    struct Pass
    {
        bool lighting;
        bool depth;
        bool triangles;
        int transparency; // 0 opaque only, 1 transparent only, 2 either
    };
    // The order matters: opaque surfaces fill the depth buffer before transparent ones are blended
    // over them, and overlays that ignore depth come last so they stay on top. A depth-tested mesh
    // goes to the first entry at alpha 1 and to the third at alpha 0.5; with its depth test off it
    // goes to the fourth either way.
    const Pass passes[] = {
        {true, true, true, 0},  {false, true, false, 2},  {true, true, true, 1},
        {true, false, true, 2}, {false, false, false, 2},
    };
    for (int i = 0; i < 5; ++i) {
        const Pass& p = passes[i];
        state->SetLighting(p.lighting);
        state->SetDepthTest(p.depth);
        const bool blended = i == 2;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent triangles are still tested against the depth buffer but do not write to
            // it, so one does not hide another behind it.
            glDepthMask(GL_FALSE);
        }
        for (real_object* o : objs) {
            if (!o->IsVisible() || o->IsDepthTested() != p.depth) continue;
            if (p.triangles ? !o->HasTriangles() : !o->HasPolylines()) continue;
            if ((p.transparency == 0 && o->IsTransparent()) || (p.transparency == 1 && !o->IsTransparent()))
                continue;
            o->Draw();
        }
        if (blended) {
            // The mask also governs clearing of the depth buffer, so leaving it off would spoil
            // the next frame.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
}

tl::Bounds scene::GetBounds()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    tl::Bounds box;
    // The temporary strong pointer keeps the overlay alive while its box is calculated.
    for (const auto& w : m_entries)
        if (auto s = w.lock()) box.ExtendBounds(s->GetBounds());
    return box;
}

std::size_t scene::GetEntryCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace tl

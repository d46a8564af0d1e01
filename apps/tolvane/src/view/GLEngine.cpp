/*
 * Drives the 3-D view: it turns camera state into OpenGL matrices, tracks depth and lighting
 * state, and runs each frame. Render first measures the scene to set the depth range, then loads
 * the matrices, resets the GL state and lets the controller draw. SetupView is the central step:
 * the camera's matrices reach GL there, and the callback hears of changed axes there. Camera
 * changes that do not call it stay invisible to GL until it next runs.
 */
#include "view/GLEngine.h"

#include "view/RenderStandard.h"
#include "view/ViewServices.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include <GL/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace {

CGLEngine* g_currentEngine = nullptr;

// The grid square the depth range always covers.
constexpr double kGridSpacing = 1.0;
constexpr double kGridExtent = 100.0;

// A missing document, job or stock each lead to a default-constructed box, so SetupView can pass
// the result on without checks of its own.
tl::Bounds StockBox(const CTolvaneDoc* doc)
{
    if (!doc) return {};
    const std::shared_ptr<CJob> job = doc->GetJob();
    const std::shared_ptr<const CStock> stock = job ? job->GetStock() : nullptr;
    return stock ? stock->GetBounds() : tl::Bounds();
}

} // namespace

CGLEngine* GetCurrentGLEngine()
{
    return g_currentEngine;
}

CGLEngine::CGLEngine()
{
    g_currentEngine = this;
}

CGLEngine::~CGLEngine()
{
    // The drawing routines read the current engine; a destroyed one must not
    // stay reachable there.
    if (g_currentEngine == this) g_currentEngine = nullptr;
}

void CGLEngine::SetDepthTest(bool on)
{
    // The cache holds -1 until the state is first set, so the first call reaches GL whichever way
    // it goes. Code that changes the depth state by direct GL calls makes the cache stale, and a
    // later call may then be skipped; ResetState brings the two back in line.
    if ((on && m_depthCache == 1) || (!on && m_depthCache == 0)) return;
    if (on) {
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    m_depthCache = on ? 1 : 0;
}

void CGLEngine::SetLighting(bool on)
{
    if ((on && m_lightingCache == 1) || (!on && m_lightingCache == 0)) return;
    if (on) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    } else {
        glDisable(GL_LIGHTING);
    }
    m_lightingCache = on ? 1 : 0;
}

void CGLEngine::ResetState()
{
    // The caches are written without being consulted and every GL call is issued, so this works
    // whatever state earlier drawing left behind.
    m_depthCache = 1;
    m_lightingCache = 1;
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
}

void CGLEngine::GetViewAxes(Point& up, Point& right)
{
    if (!m_camera.AxesValid()) SetupView();
    up = m_camera.GetUp();
    right = m_camera.GetRight();
}

std::shared_ptr<CTolvaneDoc> CGLEngine::Document() const
{
    return view::GetDocument();
}

void CGLEngine::SetupView()
{
    // GL then rescales normals to unit length after the model-view transform, which keeps lighting
    // right when the view is scaled.
    glEnable(GL_NORMALIZE);
    // The pivot box has to be in place before Setup, and Setup has to run before the matrices and
    // axes are read below.
    m_camera.SetPivotBox(StockBox(Document().get()));
    m_camera.Setup();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_camera.GetProjection());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(glm::value_ptr(m_camera.GetModelViewF()));

    const tlGL::ViewAxes axes = m_camera.GetViewAxes();
    if (!(axes == m_lastNotice)) {
        // Stored before the callback runs, so a callback that leads back into SetupView with the
        // same axes is not notified again. It is stored without a callback too, so one set later
        // hears only of later changes.
        m_lastNotice = axes;
        if (m_callback) m_callback->OnViewChanged(axes);
    }
    PositionLights();
}

void CGLEngine::InitLights()
{
    const GLfloat ambient[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat diffuse[] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat specular[] = {0.01f, 0.01f, 0.01f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    const GLfloat modelAmbient[] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The light's own ambient and this model ambient are both 1, so GL counts a material's ambient
    // twice: 0.33 contributes 0.66. Light 0 is not enabled here; SetLighting and ResetState do
    // that.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glFlush();
}

void CGLEngine::PositionLights()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL transforms a light position by the model-view matrix current at the call. With the
    // identity loaded, the light stays fixed relative to the viewer; the push and pop keep the
    // matrix SetupView loaded.
    glLoadIdentity();
    const GLfloat position[] = {1.0f, 1.0f, 5.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
}

void CGLEngine::Resize(int width, int height)
{
    m_camera.Resize(width, height);
    glViewport(0, 0, width, height);
}

void CGLEngine::Render()
{
    UpdateDepthRange();
    // UpdateDepthRange has already run SetupView once, but with the old depth range; this second
    // run loads the projection for the new one.
    SetupView();
    PositionLights();
    ResetState();
    const std::shared_ptr<CTolvaneDoc> doc = Document();
    if (!doc) return;
    if (m_controller) m_controller->Render(m_interacting, doc.get());
}

void CGLEngine::UpdateDepthRange()
{
    SetupView();
    tl::Bounds box;
    const std::shared_ptr<CTolvaneDoc> doc = Document();
    if (m_controller) {
        // The controller is asked even when there is no document, and then receives null.
        box = m_controller->GetBounds(m_interacting, doc.get());
    } else if (doc) {
        const std::shared_ptr<CJob> job = doc->GetJob();
        const std::shared_ptr<const CStock> stock = job ? job->GetStock() : nullptr;
        if (stock) {
            const tl::Bounds stockBox = stock->GetBounds(CTransform());
            box.ExtendBounds(stockBox);
            // Makes room for moves above the stock: a top corner at (50, 40, 0) with a retract
            // height of 25 extends the box to z = 25. An invalid box has no usable corner, hence
            // the check.
            if (stockBox.IsValid()) box.Extend(stockBox.GetMax() + Point(0, 0, job->GetRetractHeight()));
        }
        box.ExtendBounds(GetDisplayBounds(job));
        Point mn, mx;
        const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
        if (geometry && geometry->GetMinMax(mn, mx)) {
            box.Extend(mn);
            box.Extend(mx);
        }
    }
    m_camera.UpdateDepthRange(box, kGridSpacing, kGridExtent);
}

void CGLEngine::Zoom(int steps)
{
    m_camera.Zoom(steps);
}

void CGLEngine::ZoomAt(int steps, int x, int y)
{
    m_camera.ZoomAt(steps, x, y);
}

void CGLEngine::Rotate(int dx, int dy)
{
    m_camera.Rotate(dx, dy);
}

void CGLEngine::Pan(double a, double b)
{
    m_camera.Pan(a, b);
    // Unlike Zoom and Rotate, Pan loads the new matrices at once, so it needs a current GL
    // context.
    SetupView();
}

void CGLEngine::CenterOn(const Point& p)
{
    SetupView();
    // A point at (3, -2) in eye coordinates leads to a pan by (-3, 2), which cancels its offset
    // from the view axis.
    const Point e = WorldToEye(p);
    Pan(-e.x, -e.y);
}

void CGLEngine::FitBox(const Point& min, const Point& max)
{
    SetupView();
    m_camera.FitBox(min, max);
}

Point CGLEngine::WorldToEye(const Point& p)
{
    if (!m_camera.IsValid()) SetupView();
    return m_camera.WorldToEye(p);
}

Pointf CGLEngine::Project(const Pointf& p)
{
    if (!m_camera.IsValid()) SetupView();
    return m_camera.Project(p);
}

void CGLEngine::SetRenderController(std::shared_ptr<CRenderController> controller)
{
    // The old controller is detached while m_controller still holds it, before the assignment can
    // release it.
    if (m_controller) m_controller->Detach();
    m_controller = std::move(controller);
    if (m_controller) m_controller->Attach(this);
}

void CGLEngine::Refresh()
{
    view::RequestRefresh();
}

/*
 * Tests the two stores of drawable objects directly: `tl::scene`, whose overlays last as long as
 * the test holds their pointer, and `scene2::registry`, whose objects last until their integer
 * handle is removed. `DrawScenes` draws an ordinary view frame, adds both stores on top and reads
 * the pixels back, and `At` finds the pixel for a world point. Both stores are shared by the whole
 * process, so the fixture clears up before and after each case. Releases, overlay matrices and
 * buffer uploads take effect only at a draw, which is why the checks stand on both sides of a
 * `DrawScenes` call.
 */
#include "view/gl_fixture.h"

#include "view/Scene.h"
#include "view/Scene2.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewtest;

namespace {

// The view from above with nothing of the document drawn: the scenes under
// test are drawn into the frame by hand.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A stock centred on the origin puts the origin in the middle of
        // the window.
        auto doc = std::make_shared<CTolvaneDoc>();
        doc->GetJob()->SetStock(CRectStock::Make(Point(-1, -1, -1), Point(1, 1, 1)));
        window = std::make_unique<ViewWindow>(doc);
        engine = window->Engine();
        // Only what a test adds is drawn.
        scene2::registry::Get().Clear();
        ASSERT_TRUE(window->View()->DrawFrame());
    }
    void TearDown() override
    {
        // The overlay scene outlives the test: one more frame forgets the
        // overlays the test released, so the next test counts only its own.
        scene2::registry::Get().Clear();
        DrawScenes();
    }

    // Clears the frame, draws the overlay scene and the registry, reads it.
    wxImage DrawScenes()
    {
        // The view's frame comes first because it clears the picture; the two stores are then
        // drawn over it in the same back buffer.
        window->View()->DrawFrame();
        tl::scene::Get().Draw(engine);
        scene2::registry::Get().Draw(engine);
        glFinish();
        wxImage image(kViewWidth, kViewHeight, false);
        std::vector<unsigned char> rgb(kViewWidth * kViewHeight * 3);
        // Asks for rows without padding, which is how the buffer is sized and how the copy below
        // steps through it.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kViewWidth, kViewHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        // GL counts rows from the bottom, so image row 0 is taken from GL row 299 and image row
        // 299 from GL row 0.
        for (int y = 0; y < kViewHeight; ++y)
            std::copy_n(&rgb[(kViewHeight - 1 - y) * kViewWidth * 3], kViewWidth * 3,
                        image.GetData() + y * kViewWidth * 3);
        return image;
    }

    // The image pixel under a world point.
    wxPoint At(const Point& p)
    {
        // `Project` gives window coordinates with y upwards, hence the flip: a y of 150.4 is cut
        // to 150 and becomes image row 149. Nothing is clamped, so the point must lie inside the
        // view.
        const Pointf w = engine->Project(Pointf(p));
        return wxPoint(static_cast<int>(w.x), kViewHeight - 1 - static_cast<int>(w.y));
    }

    // Two triangles share the diagonal from (x0, y0) to (x1, y1). With x0 < x1 and y0 < y1 they
    // run counterclockwise seen from above, in agreement with the upward normal.
    static std::vector<CFace2> Square(double x0, double y0, double x1, double y1, double z)
    {
        std::vector<CFace2> t;
        t.emplace_back(Point(x0, y0, z), Point(x1, y0, z), Point(x1, y1, z), Point(0, 0, 1));
        t.emplace_back(Point(x0, y0, z), Point(x1, y1, z), Point(x0, y1, z), Point(0, 0, 1));
        return t;
    }

    std::unique_ptr<ViewWindow> window;
    // Belongs to the view in `window` and is valid only as long as that is.
    CGLEngine* engine = nullptr;
};

TEST_F(SceneTest, OverlaysShowWhileHeldAndGoAfterRelease)
{
    tl::scene& scene = tl::scene::Get();
    // Counts are compared with this starting value, since the scene is shared and need not be
    // empty.
    const std::size_t before = scene.GetEntryCount();
    auto square = scene.AddTriangles(Square(-1, -1, 1, 1, 0), scene2::red);
    // The line lies at y = 2.01, clear of the square that ends at y = 1, so each probed pixel
    // tests one overlay only.
    auto line = scene.AddPolylines(CPolylinef(Pointf(-2, 2.01f, 0), Pointf(2, 2.01f, 0)), scene2::blue);
    EXPECT_EQ(scene.GetEntryCount(), before + 2);
    EXPECT_TRUE(scene.GetBounds().IsValid()) << "the triangles count";

    wxImage shown = DrawScenes();
    SaveArtifact(shown, "overlay_square_and_line");
    EXPECT_FALSE(IsBackground(shown, At(Point(0, 0, 0)).x, At(Point(0, 0, 0)).y));
    EXPECT_FALSE(IsBackground(shown, At(Point(0, 2.01, 0)).x, At(Point(0, 2.01, 0)).y));

    square->SetVisible(false);
    wxImage hidden = DrawScenes();
    EXPECT_TRUE(IsBackground(hidden, At(Point(0, 0, 0)).x, At(Point(0, 0, 0)).y)) << "a hidden overlay";
    // Made visible again, so that the empty pixel after the release cannot be put down to the
    // hiding.
    square->SetVisible(true);

    square.reset();
    EXPECT_EQ(scene.GetEntryCount(), before + 2) << "forgotten only by the next frame";
    // The line is still held at this point, so the invalid bounds also show that polylines add
    // nothing to them.
    EXPECT_FALSE(scene.GetBounds().IsValid()) << "a released overlay no longer counts";
    wxImage released = DrawScenes();
    EXPECT_EQ(scene.GetEntryCount(), before + 1);
    EXPECT_TRUE(IsBackground(released, At(Point(0, 0, 0)).x, At(Point(0, 0, 0)).y));
    line.reset();
    DrawScenes();
    EXPECT_EQ(scene.GetEntryCount(), before);
}

TEST_F(SceneTest, OverlayWithoutDepthTestShowsThroughWhatIsInFront)
{
    auto front = tl::scene::Get().AddTriangles(Square(-1, -1, 1, 1, 0.5), scene2::green);
    // Smaller than the front square and one unit below it, with the same centre, so both cover the
    // probed pixel.
    auto behind = tl::scene::Get().AddTriangles(Square(-0.5, -0.5, 0.5, 0.5, -0.5), scene2::red);
    wxImage hiddenBehind = DrawScenes();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // Without a depth buffer GL lets every fragment pass the depth test, and the comparison below
    // would say nothing about what is hidden.
    ASSERT_GE(depthBits, 16) << "the view has a depth buffer";
    const wxPoint c = At(Point(0, 0, 0));
    // The channels are compared with each other and not with fixed values, so the exact shade does
    // not matter.
    EXPECT_GT(hiddenBehind.GetGreen(c.x, c.y), hiddenBehind.GetRed(c.x, c.y));
    behind->SetDepthTest(false);
    wxImage over = DrawScenes();
    SaveArtifact(over, "overlay_without_depth_test");
    EXPECT_GT(over.GetRed(c.x, c.y), over.GetGreen(c.x, c.y));
}

TEST_F(SceneTest, ColourAndMatrixChangesWaitForTheNextFrame)
{
    auto square = tl::scene::Get().AddTriangles(Square(-1, -1, 1, 1, 0), scene2::red);
    square->SetTransform(glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f)));
    EXPECT_NEAR(square->GetBounds().GetMax().x, 1.0, 1e-6) << "not applied before a draw";
    DrawScenes();
    // The square's right edge at 1 moves by 10 to 11. An overlay's bounds follow its matrix once
    // drawn, unlike those of the registry.
    EXPECT_NEAR(square->GetBounds().GetMax().x, 11.0, 1e-6);

    auto cubes =
        tl::scene::Get().AddCubes({Pointf(0, 0, 0), Pointf(5, 0, 0), Pointf(0, 5, 0)}, 0.5, scene2::yellow);
    const tl::Bounds box = cubes->GetBounds();
    // The size given is half an edge: centres at 0 and 5 with 0.5 on either side reach from -0.5
    // to 5.5.
    EXPECT_NEAR(box.GetMin().x, -0.5, 1e-6);
    EXPECT_NEAR(box.GetMax().x, 5.5, 1e-6);
    EXPECT_NEAR(box.GetMax().y, 5.5, 1e-6);
    // An empty list still yields an overlay, one without valid bounds, and the draw that follows
    // has to cope with it.
    auto none = tl::scene::Get().AddCubes({}, 0.5, scene2::yellow);
    EXPECT_FALSE(none->GetBounds().IsValid());
    DrawScenes();
}

using GLIsBuffer = GLboolean (*)(GLuint);

TEST_F(SceneTest, BufferObjectsAreMadeAtTheFirstDrawAndFreedOnRemove)
{
    // `glIsBuffer` asks GL itself whether a name still stands for a live buffer, independently of
    // what the registry reports.
    auto isBuffer =
        reinterpret_cast<GLIsBuffer>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glIsBuffer")));
    ASSERT_NE(isBuffer, nullptr);
    scene2::registry& registry = scene2::registry::Get();

    int never = registry.AddMesh(Square(-1, -1, 1, 1, 0), scene2::gold);
    // Kept apart because `Remove` takes the handle by reference and overwrites it with -1.
    const int first = never;
    EXPECT_TRUE(registry.Remove(never));
    EXPECT_EQ(never, -1);
    EXPECT_FALSE(registry.Remove(never)) << "a removed handle stays removed";

    int mesh = registry.AddMesh(Square(-1, -1, 1, 1, 0), scene2::gold);
    EXPECT_EQ(mesh, first + 1) << "handles are never reused";
    // One handle covers all three polylines; the empty one in the middle must not upset the upload
    // or the drawing.
    int lines = registry.AddPolylines({CPolylinef(Pointf(-2, 2.01f, 0), Pointf(2, 2.01f, 0)), CPolylinef(),
                                       CPolylinef(Pointf(-2, -2, 0), Pointf(0, -2.5f, 0), Pointf(2, -2, 0))},
                                      scene2::blue);
    EXPECT_EQ(registry.GetBufferName(mesh), 0u) << "nothing uploaded before a frame";
    const wxImage drawn = DrawScenes();
    SaveArtifact(drawn, "registry_mesh_and_lines");
    // The names are noted while the handles still exist, to ask GL about them after the removal.
    const GLuint meshBuffer = registry.GetBufferName(mesh);
    const GLuint lineBuffer = registry.GetBufferName(lines);
    ASSERT_NE(meshBuffer, 0u);
    ASSERT_NE(lineBuffer, 0u);
    EXPECT_TRUE(isBuffer(meshBuffer));
    EXPECT_FALSE(IsBackground(drawn, At(Point(0, 0, 0)).x, At(Point(0, 0, 0)).y));
    EXPECT_FALSE(IsBackground(drawn, At(Point(0, 2.01, 0)).x, At(Point(0, 2.01, 0)).y));

    // 12345 was never handed out: the list form passes over unknown handles and still empties the
    // list.
    std::vector<int> both{mesh, lines, 12345};
    registry.Remove(both);
    EXPECT_TRUE(both.empty());
    // No frame lies between the removal and this check, so the buffers are freed by `Remove`
    // itself.
    EXPECT_FALSE(isBuffer(meshBuffer));
    EXPECT_FALSE(isBuffer(lineBuffer));
    const wxImage gone = DrawScenes();
    EXPECT_TRUE(IsBackground(gone, At(Point(0, 0, 0)).x, At(Point(0, 0, 0)).y));
}

TEST_F(SceneTest, HiddenTransparentAndMovedObjects)
{
    scene2::registry& registry = scene2::registry::Get();
    int hidden = registry.AddMesh(Square(1000, 20, 1001, 21, 0), scene2::gold);
    EXPECT_TRUE(registry.SetVisible(hidden, false));
    EXPECT_NEAR(registry.GetBounds().GetMax().x, 1001, 1e-6) << "hidden objects still count";
    EXPECT_FALSE(registry.SetVisible(99999, false));

    // The matrix shifts x from -1001..-999 to 1..3. The pixel at x = 2.8 is therefore covered,
    // while the bounds stay at -1001.
    int moved = registry.AddMesh(Square(-1001, -1, -999, 1, 0), scene2::red);
    ASSERT_TRUE(
        registry.SetTransform(moved, glm::translate(glm::mat4(1.0f), glm::vec3(1002.0f, 0.0f, 0.0f))));
    int glass = registry.AddMesh(Square(-0.5, -3, 0.5, 3, 0.5), scene2::color(0.0f, 0.0f, 1.0f, 0.35f));
    const wxImage image = DrawScenes();
    SaveArtifact(image, "registry_moved_and_transparent");
    // The mask also governs clearing: left off, it would keep the next frame from clearing its
    // depth buffer.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites) << "a transparent draw leaves depth writes on";
    EXPECT_NEAR(registry.GetBounds().GetMin().x, -1001, 1e-6) << "the matrix does not move the bounds";
    EXPECT_TRUE(IsBackground(image, At(Point(-0.8, 0.8, 0)).x, At(Point(-0.8, 0.8, 0)).y));
    EXPECT_FALSE(IsBackground(image, At(Point(2.8, 0.8, 0)).x, At(Point(2.8, 0.8, 0)).y));
    // Only the glass covers this point. With ordinary alpha blending at 0.35, white keeps 0.65 of
    // its red, about 166 of 255 and well above the 100 asked for.
    const wxPoint g = At(Point(0, 2, 0));
    EXPECT_GT(image.GetBlue(g.x, g.y), image.GetRed(g.x, g.y)) << "blended blue over the background";
    EXPECT_GT(image.GetRed(g.x, g.y), 100) << "and the background shows through";
    std::vector<int> all{hidden, moved, glass};
    registry.Remove(all);
}

} // namespace

/*
 * Checks how a picture becomes a GL texture, first as plain bytes and then on the card. The texel
 * tests need no window: they build pictures whose colours encode the pixel position and look for
 * them in the padded, bottom-up result. The texture test opens a view and draws a frame before
 * creating anything, because GL calls need a current context.
 */
#include "view/gl_fixture.h"

#include "view/ImageTexture.h"

#include "core/test_temp.h"
#include "tl/core/Exception.h"
#include "tolvane/job/TolvaneDoc.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Red holds x and green holds y, each wrapped to a byte, so a texel tells where it came from. The
// constant blue of 200 sets picture texels apart from zero padding.
wxImage Filled(int w, int h, bool alpha)
{
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y), 200);
    if (alpha) {
        image.SetAlpha();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) image.SetAlpha(x, y, 77);
    }
    return image;
}

TEST(ImageTexels, SizesExtentsAndPadding)
{
    struct Case
    {
        std::string name;
        int w;
        int h;
        int tw;
        int th;
    };
    const std::vector<Case> cases = {
        {"powers of two stay", 256, 128, 256, 128},
        {"other sizes grow to powers of two", 300, 200, 512, 256},
        {"one side a power of two still grows the other", 64, 100, 64, 128},
        {"a single pixel", 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool alpha : {false, true}) {
            int tw = 0, th = 0, channels = 0;
            const wxImage image = Filled(k.w, k.h, alpha);
            const std::vector<unsigned char> texels = BuildTextureTexels(image, tw, th, channels);
            EXPECT_EQ(tw, k.tw);
            EXPECT_EQ(th, k.th);
            EXPECT_EQ(channels, alpha ? 4 : 3);
            ASSERT_EQ(texels.size(), static_cast<std::size_t>(tw) * th * channels);
            // Texture row 0 is the image's bottom row.
            EXPECT_EQ(texels[1], static_cast<unsigned char>(k.h - 1));
            if (alpha) {
                EXPECT_EQ(texels[3], 77);
            }
            // Added texels are zero in every channel.
            if (tw > k.w) {
                // This is the blue byte of the first texel to the right of the picture in row 0;
                // inside the picture it would be 200.
                EXPECT_EQ(texels[static_cast<std::size_t>(k.w) * channels + 2], 0);
            }
            if (th > k.h) {
                // The same byte in the first row above the picture. Rows are tw texels long, not
                // k.w, so 300 x 200 pixels put it in row 200 of 512 texels.
                EXPECT_EQ(texels[static_cast<std::size_t>(k.h) * tw * channels + 2], 0);
            }
        }
    }
}

TEST(ImageTexture, LoadsDrawsAndRefusesMissingFiles)
{
    ViewWindow window(std::make_shared<CTolvaneDoc>());
    ASSERT_TRUE(window.View()->DrawFrame());

    const std::filesystem::path path = tl::test::TempPath("texture.png");
    ASSERT_TRUE(Filled(300, 200, true).SaveFile(path.string(), wxBITMAP_TYPE_PNG));
    {
        CImageTexture texture(path.string());
        EXPECT_NE(texture.GetTextureId(), 0u);
        EXPECT_TRUE(glIsTexture(texture.GetTextureId()));
        EXPECT_EQ(texture.GetTextureWidth(), 512);
        EXPECT_EQ(texture.GetTextureHeight(), 256);
        // The picture fills only part of the padded texture: 300 / 512 = 0.5859375 across and 200
        // / 256 = 0.78125 up.
        EXPECT_FLOAT_EQ(texture.GetMaxS(), 0.5859375f);
        EXPECT_FLOAT_EQ(texture.GetMaxT(), 0.78125f);
        // The first call has coinciding points and the second has points 2 apart; both must leave
        // GL without an error.
        texture.Draw(Point(0, 0, 0), Point(0, 0, 0), 1.0, Point(1, 0, 0), Point(0, 1, 0));
        texture.Draw(Point(-1, 0, 0), Point(1, 0, 0), 1.0, Point(1, 0, 0), Point(0, 1, 0));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    std::filesystem::remove(path);

    // A missing picture is an error the caller sees, not the end of the
    // program.
    EXPECT_THROW(CImageTexture("/nonexistent/picture.png"), tl::Exception);
    const std::filesystem::path junk = tl::test::TempPath("junk.png");
    {
        std::FILE* f = std::fopen(junk.string().c_str(), "wb");
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    // Here the file exists and opens, but its content is no picture, which must raise the same
    // exception type as a missing file.
    EXPECT_THROW(CImageTexture(junk.string()), tl::Exception);
    std::filesystem::remove(junk);
}

} // namespace

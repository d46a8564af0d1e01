/*
 * Decodes an image file, copies its pixels bottom row first into a buffer with power-of-two sides,
 * uploads that as a texture and draws it as a flat quad. Load runs this chain and stores the
 * sizes, along with the fraction of the texture the picture fills. Draw relies on that fraction to
 * leave the padding out. Failures to find or decode the file are thrown before a texture name is
 * generated.
 */
#include "view/ImageTexture.h"
#include "platform/ImageHandlers.h"

#include "view/GLEngine.h"

#include "tl/core/Exception.h"

#include <GL/gl.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>

#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace {

// The base-2 logarithm of a side as the texture sizing sees it: a float
// logarithm over the double logarithm of 2, kept in float.
float Log2f(int side)
{
    return static_cast<float>(std::log(static_cast<float>(side)) / std::log(2.0));
}

} // namespace

std::vector<unsigned char> BuildTextureTexels(const wxImage& image, int& textureWidth, int& textureHeight,
                                              int& channels)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    const float lw = Log2f(w);
    const float lh = Log2f(h);
    // One side that is not a power of two sends both through the rounding. An image of 300 x 200
    // has logarithms of about 8.23 and 7.64, which round up to 9 and 8, giving 512 x 256.
    if (lw == std::trunc(lw) && lh == std::trunc(lh)) {
        textureWidth = w;
        textureHeight = h;
    } else {
        textureWidth = static_cast<int>(std::pow(2.0, std::ceil(static_cast<double>(lw))));
        textureHeight = static_cast<int>(std::pow(2.0, std::ceil(static_cast<double>(lh))));
    }
    channels = image.HasAlpha() ? 4 : 3;
    // Zero filling makes the padding black, and fully transparent when there is an alpha channel.
    std::vector<unsigned char> texels(static_cast<std::size_t>(textureWidth) * textureHeight * channels, 0);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int i = 0; i < std::min(h, textureHeight); ++i)
        for (int j = 0; j < std::min(w, textureWidth); ++j) {
            // Row 0 of the texture takes the image's last row, since GL counts t from the bottom.
            // The source steps by the image width, the target by the wider texture width.
            const std::size_t src = static_cast<std::size_t>(h - 1 - i) * w + j;
            unsigned char* dst = &texels[(static_cast<std::size_t>(i) * textureWidth + j) * channels];
            dst[0] = rgb[src * 3];
            dst[1] = rgb[src * 3 + 1];
            dst[2] = rgb[src * 3 + 2];
            if (alpha) dst[3] = alpha[src];
        }
    return texels;
}

unsigned CreateTextureFromImage(wxImage image, int* width, int* height, int* textureWidth, int* textureHeight)
{
    // Checked before a name is generated, so this throw leaves no texture behind; the logarithms
    // in the sizing also need positive sides.
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        throw tl::Exception("CreateTextureFromImage: the image has no pixels");
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    *width = image.GetWidth();
    *height = image.GetHeight();
    // The rows are packed without gaps. Under GL's default alignment of 4, an RGB row of 2 texels,
    // 6 bytes long, would be read as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int channels = 3;
    const std::vector<unsigned char> texels =
        BuildTextureTexels(image, *textureWidth, *textureHeight, channels);
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, channels, *textureWidth, *textureHeight, 0, format, GL_UNSIGNED_BYTE,
                 texels.data());
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so the texture
    // would be incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return name;
}

unsigned LoadResourceImage(const wxString& fileName, int* width, int* height, int* textureWidth,
                           int* textureHeight)
{
    InitImageHandlers();
    // A missing picture is reported to the caller rather than ending the
    // program with the user's unsaved job in it.
    const std::string failure = "Failed to load resource image: " + std::string(fileName.utf8_str());
    if (!wxFileName::FileExists(fileName)) throw tl::Exception(failure);
    wxImage image;
    {
        // Silences wxWidgets' own messages while decoding; the exception carries the failure
        // instead.
        wxLogNull quiet;
        if (!image.LoadFile(fileName, wxBITMAP_TYPE_ANY, -1) || image.GetWidth() <= 0 ||
            image.GetHeight() <= 0)
            throw tl::Exception(failure);
    }
    return CreateTextureFromImage(image, width, height, textureWidth, textureHeight);
}

CImageTexture::CImageTexture(const wxString& fileName)
{
    Load(fileName);
}

CImageTexture::~CImageTexture()
{
    if (m_textureId != 0) glDeleteTextures(1, &m_textureId);
}

void CImageTexture::Load(const wxString& fileName)
{
    int w = 0, h = 0, tw = 0, th = 0;
    // Loaded before the old texture is deleted, so when this throws the object keeps its previous
    // picture and sizes.
    const unsigned id = LoadResourceImage(fileName, &w, &h, &tw, &th);
    if (m_textureId != 0) glDeleteTextures(1, &m_textureId);
    m_textureId = id;
    m_width = w;
    m_height = h;
    m_textureWidth = tw;
    m_textureHeight = th;
    // A 300 x 200 image in a 512 x 256 texture gives 0.5859375 and 0.78125.
    m_maxS = static_cast<float>(w) / static_cast<float>(tw);
    m_maxT = static_cast<float>(h) / static_cast<float>(th);
}

void CImageTexture::Draw(const Point& a, const Point& b, double width, const Point& u, const Point& v) const
{
    Point n = u.Cross(v);
    n.Normalize();
    Point d = b - a;
    if (!d.Normalize()) return;
    // The sideways direction is perpendicular to both the band and the plane's normal. With u
    // along x, v along y and a band running along y, it is x, so a width of 4 puts the edges at 2
    // and -2.
    Point s = d.Cross(n);
    s.Normalize();
    const Point o = s * width / 2.0;
    if (CGLEngine* engine = GetCurrentGLEngine())
        engine->SetLighting(false);
    else
        glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    auto vertex = [](const Point& p) {
        glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    };
    glBegin(GL_QUADS);
    // Because of the flipped rows, t = 0 is the picture's bottom edge, which lies at a, with the
    // top at b.
    glTexCoord2f(0.0f, 0.0f);
    vertex(a + o);
    glTexCoord2f(m_maxS, 0.0f);
    vertex(a - o);
    glTexCoord2f(m_maxS, m_maxT);
    vertex(b - o);
    glTexCoord2f(0.0f, m_maxT);
    vertex(b + o);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

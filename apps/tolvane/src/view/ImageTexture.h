#pragma once
/// `CImageTexture`: an image file loaded into an OpenGL texture and drawn as
/// a textured, alpha-blended band between two points. Images whose sides
/// are not powers of two are placed in the corner of a texture enlarged to
/// the next powers of two.
///
/// Ownership: owns its texture name from construction to destruction.
/// Thread rules: GUI thread, with the GL context of the view in which it is
/// drawn current at construction, drawing and destruction.

#include "tl/geometry/Point.h"

#include <wx/image.h>
#include <wx/string.h>

#include <vector>

class CImageTexture
{
public:
    /// Loads the file; throws as `LoadResourceImage` does.
    explicit CImageTexture(const wxString& fileName);
    ~CImageTexture();
    CImageTexture(const CImageTexture&) = delete;
    CImageTexture& operator=(const CImageTexture&) = delete;

    /// Replaces the texture by the file's image.
    void Load(const wxString& fileName);
    unsigned GetTextureId() const { return m_textureId; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetTextureWidth() const { return m_textureWidth; }
    int GetTextureHeight() const { return m_textureHeight; }
    /// The image's extent in texture coordinates.
    float GetMaxS() const { return m_maxS; }
    float GetMaxT() const { return m_maxT; }

    /// Draws the band from a to b, `width` wide, across the normal of the
    /// plane of u and v; the image's height runs from a to b. Nothing when a
    /// equals b. Leaves lighting off.
    void Draw(const Point& a, const Point& b, double width, const Point& u, const Point& v) const;

private:
    unsigned m_textureId = 0;
    int m_width = 0;
    int m_height = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    float m_maxS = 0.0f;
    float m_maxT = 0.0f;
};

/// A new texture holding the file's image, its sizes through the pointers.
/// Throws `tl::Exception` ("Failed to load resource image: <name>") when the
/// file is missing or cannot be decoded.
unsigned LoadResourceImage(const wxString& fileName, int* width, int* height, int* textureWidth,
                           int* textureHeight);
/// Uploads the image into a new texture (bottom row first; alpha kept when
/// present). Throws `tl::Exception` for an image without pixels.
unsigned CreateTextureFromImage(wxImage image, int* width, int* height, int* textureWidth,
                                int* textureHeight);

/// The texels `CreateTextureFromImage` uploads: the image flipped so that
/// its bottom row comes first, in a texture of the image's size when both
/// sides are powers of two, else of the next powers of two with the added
/// texels zero. Channels 4 with alpha, else 3.
std::vector<unsigned char> BuildTextureTexels(const wxImage& image, int& textureWidth, int& textureHeight,
                                              int& channels);

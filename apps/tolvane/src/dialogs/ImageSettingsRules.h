#pragma once
/// The values of the image import settings and the rules that keep them
/// consistent while the user types and that decide whether OK may end the
/// dialog. Plain data, no window.
///
/// Units: sizes in millimetres; `pixelsPerMM` is pixels per millimetre
/// (shown per inch in inch display). Thread rules: none (a plain value).

#include <cstdint>

/// The largest relief side, in pixels, that OK accepts is one below this.
constexpr int kImageReliefPixelLimit = 90000;

struct ImageSettingsRules
{
    /// The relief's pixel counts come from the sizes and the density
    /// instead of the image.
    bool allowResize = false;
    double pixelsPerMM = 0.0;
    /// Relief height in pixels: the image's, until OK recomputes it.
    int32_t imageHeight = 0;
    double xSize = 0.0;
    double ySize = 0.0;
    double zSize = 0.0;
    /// Relief width in pixels: the image's, until OK recomputes it.
    int32_t imageWidth = 0;
    /// True when black is the lowest level.
    bool blackIsZMinus = true;
    bool displayMM = true;

    /// The density as shown: per millimetre, or per inch in inch display.
    double ShownDensity() const;
    /// A density typed in the display unit, per millimetre.
    double DensityFromShown(double shown) const;

    /// X Size typed: Y follows in the image's proportion and, unless
    /// "Allow Resize" is ticked, the density becomes width / X.
    void XSizeTyped(double x, bool resizeTicked);
    /// Y Size typed: the mirror of `XSizeTyped`.
    void YSizeTyped(double y, bool resizeTicked);
    /// Density typed (per millimetre): unless "Allow Resize" is ticked, the
    /// sizes become the pixel counts divided by it.
    void DensityTyped(double perMM, bool resizeTicked);
    /// The fields were read again: when "Allow Resize" has just been
    /// cleared, the density follows X Size again (true: show it).
    bool ResizeBoxRead(bool resizeTicked);

    enum class Verdict
    {
        Accept,
        /// "Pixels per In/MM must be greater than zero"
        DensityNotPositive,
        /// A side of less than one pixel.
        NoPixels,
        /// A side of kImageReliefPixelLimit pixels or more.
        TooLarge,
        /// Accepted once the user agrees to the high density.
        AskHighDensity,
    };
    /// What OK decides for the values read from the fields. With
    /// "Allow Resize" ticked the density is raised to at least 1 and the
    /// pixel counts become size x density (kept even when refused); the
    /// size limit is tested on the product itself, before any conversion
    /// to an integer.
    Verdict CheckOK(bool resizeTicked);
};

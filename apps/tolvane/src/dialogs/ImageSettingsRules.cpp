/*
 * Keeps an image's size, pixel density and pixel counts consistent. With resizing off the counts
 * are fixed, and size and density follow each other. With resizing on, size and density are
 * independent, and CheckOK derives the counts from them.
 */
#include "dialogs/ImageSettingsRules.h"

#include <algorithm>

double ImageSettingsRules::ShownDensity() const
{
    return displayMM ? pixelsPerMM : pixelsPerMM * 25.4;
}

double ImageSettingsRules::DensityFromShown(double shown) const
{
    return displayMM ? shown : shown / 25.4;
}

void ImageSettingsRules::XSizeTyped(double x, bool resizeTicked)
{
    xSize = x;
    ySize = xSize * (static_cast<double>(imageHeight) / imageWidth);
    // A 1000 x 500 pixel image typed as 100 mm wide becomes 50 mm high at 10 pixels per
    // millimetre.
    if (!resizeTicked) pixelsPerMM = imageWidth / xSize;
}

void ImageSettingsRules::YSizeTyped(double y, bool resizeTicked)
{
    ySize = y;
    xSize = ySize * (static_cast<double>(imageWidth) / imageHeight);
    if (!resizeTicked) pixelsPerMM = imageWidth / xSize;
}

void ImageSettingsRules::DensityTyped(double perMM, bool resizeTicked)
{
    if (resizeTicked) return;
    pixelsPerMM = perMM;
    xSize = imageWidth / pixelsPerMM;
    ySize = imageHeight / pixelsPerMM;
}

bool ImageSettingsRules::ResizeBoxRead(bool resizeTicked)
{
    const bool cleared = !resizeTicked && allowResize;
    // Runs only on the change from ticked to cleared, which allowResize remembers from the
    // previous read. An X size of 0 keeps the old density instead of dividing by zero.
    if (cleared && xSize > 0) pixelsPerMM = imageWidth / xSize;
    allowResize = resizeTicked;
    return cleared;
}

ImageSettingsRules::Verdict ImageSettingsRules::CheckOK(bool resizeTicked)
{
    if (!(pixelsPerMM > 0)) return Verdict::DensityNotPositive;
    double width = imageWidth;
    double height = imageHeight;
    if (resizeTicked) {
        pixelsPerMM = std::max(pixelsPerMM, 1.0);
        width = xSize * pixelsPerMM;
        height = ySize * pixelsPerMM;
        // Clamped first: a product beyond the int range has no integer value.
        const auto toPixels = [](double v) {
            return static_cast<int32_t>(v >= 0 ? std::min(v, double(kImageReliefPixelLimit)) : 0.0);
        };
        imageWidth = toPixels(width);
        imageHeight = toPixels(height);
    }
    allowResize = resizeTicked;
    // Written as a negated comparison so that a NaN product is refused too.
    if (!(width < kImageReliefPixelLimit && height < kImageReliefPixelLimit)) return Verdict::TooLarge;
    if (!(width >= 1 && height >= 1)) return Verdict::NoPixels;
    // 300 per inch is about 11.8 per millimetre, so inch display asks slightly earlier than
    // metric.
    const double limit = displayMM ? 12.0 : 300.0 / 25.4;
    if (pixelsPerMM > limit) return Verdict::AskHighDensity;
    return Verdict::Accept;
}

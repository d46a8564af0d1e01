#pragma once
/// The picture opener "open_image_file": a grey-scale picture (BMP, PNG,
/// JPEG) becomes a relief whose heights follow the pixels' grey values. The
/// user sets the relief's size and height in the image settings dialog; the
/// picture may be reduced to a pixel density before the relief is built on
/// a worker thread under a progress dialog. The relief replaces the part
/// and gets a new job; nothing of the opening is undoable.
///
/// Units: millimetres. Thread rules: `RunImageSettings` and the command on
/// the user-interface thread; `BuildReliefFromImage` on the worker.

#include <memory>

class CTolvane;
class tlReliefModel;
class wxImage;
namespace tl {
class progress;
}

/// What passes from the command to the settings dialog, back, and on to the
/// worker.
struct ImageImportSettings
{
    /// Relief width along X, first to last pixel column.
    double xSize = 200.0;
    /// Set from `xSize` and the picture's proportion before the dialog
    /// opens; the relief's Y extent follows from the picture, not from this.
    double ySize = 200.0;
    /// Height range, black to white.
    double zSize = 10.0;
    /// Largest pixel density kept (150 pixels per inch); -1 with resizing
    /// off.
    double pixelsPerMM = 150.0 / 25.4;
    bool displayMM = false;
    /// The picture may be reduced to `pixelsPerMM`.
    bool allowResize = true;
    /// Black is the lowest point ("Black is Z-"); otherwise the highest.
    bool blackIsZMinus = true;
};

/// The picture size a relief is built from: the reduced size when
/// resizing is on and the density asks for fewer columns than the picture
/// has, else the picture's own. A picture is never enlarged, and never
/// reduced below 2 pixels a side (a relief needs two columns for a cell
/// size).
struct ImageReduction
{
    int width = 0;
    int height = 0;
    bool reduced = false;
};
ImageReduction PlanImageReduction(const ImageImportSettings& settings, int width, int height);

/// The relief cell size for a picture `width` pixels wide (at least 2)
/// spanning `xSize`.
double ReliefCellSize(double xSize, int width);

/// The bounds the settings dialog's answer is held to: X and Y at least
/// 2 mm, Z at least 0.2 mm (a value on the bound stays).
void ClampImageSettings(ImageImportSettings& settings);

/// Fills `settings` from the picture size (Y size in proportion) and asks
/// the user in the image settings dialog over the main window. True, with
/// `settings` read back and clamped, when the user confirmed.
bool RunImageSettings(CTolvane* controller, ImageImportSettings& settings, int width, int height);

/// Reduces `picture` as planned and builds `relief` from it, reporting to
/// `progress` (not null), which is finished whatever the outcome. False
/// when the build was cancelled or the picture is smaller than 2 x 2.
bool BuildReliefFromImage(const wxImage& picture, const ImageImportSettings& settings, tlReliefModel& relief,
                          const std::shared_ptr<tl::progress>& progress);

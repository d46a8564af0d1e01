#pragma once
/// The user-interface scale factor: one of three coarse steps (1, 1.5, 2)
/// by which the program multiplies its own pixel sizes (dialog borders,
/// pick tolerances, panel widths), and the showing of embedded images on
/// static bitmap controls.
///
/// Thread rules: user-interface thread only; the factor's cache is not
/// locked.

class wxImage;
class wxStaticBitmap;

/// The step for a screen of the given logical pixels per inch: the mean of
/// the two, divided by 96, gives 1 up to 1.25, 1.5 up to 1.75, else 2.
double UIScaleFactorFromDpi(double dpiX, double dpiY);

/// The factor of the main display, computed on the first call (the toolkit
/// must be initialised then) and kept for the rest of the process.
double GetUIScaleFactor();

/// `size` (pixels) times `GetUIScaleFactor`.
double ScaleByUI(double size);

namespace tlGUI {

/// Shows the embedded image "img/" + `name` on `control` at 1/`factor` of
/// its pixel size (device-independent pixels), with half- and third-size
/// copies for screens of lower resolution. A missing or undecodable image
/// leaves the control as it was (the loader logs it). `control` must not be
/// null; `factor` must be positive.
void SetResourceBitmap(const char* name, wxStaticBitmap* control, double factor);

/// As SetResourceBitmap for an image already in memory; nothing happens for
/// an invalid image.
void SetImageBitmap(const wxImage& image, wxStaticBitmap* control, double factor);

} // namespace tlGUI

/*
 * Picks a coarse scale step from the display's resolution, and sizes images on static bitmap
 * controls. GetUIScaleFactor computes the step once and ScaleByUI multiplies by it; the bitmap
 * functions do not use it but take their own factor from the caller.
 */
#include "gui/UIScale.h"

#include "controller/DataFolders.h"

#include <wx/bmpbndl.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Zero means not computed yet; a computed factor is at least 1.
double g_uiScaleFactor = 0.0;

} // namespace

double UIScaleFactorFromDpi(double dpiX, double dpiY)
{
    // 120 by 120 gives 1.25 and still counts as 1; 144 gives 1.5, and 192 gives 2.
    const double c = (dpiX + dpiY) * 0.5 / 96.0;
    if (c <= 1.25) return 1.0;
    if (c <= 1.75) return 1.5;
    return 2.0;
}

double GetUIScaleFactor()
{
    if (g_uiScaleFactor > 0.0) return g_uiScaleFactor;
    // GTK scales whole windows; its logical resolution is the standard one
    // times the display's scale.
    const double dpi = wxDisplay::GetStdPPIValue() * wxDisplay().GetScaleFactor();
    g_uiScaleFactor = UIScaleFactorFromDpi(dpi, dpi);
    return g_uiScaleFactor;
}

double ScaleByUI(double size)
{
    return size * GetUIScaleFactor();
}

namespace tlGUI {

void SetResourceBitmap(const char* name, wxStaticBitmap* control, double factor)
{
    SetImageBitmap(LoadEmbeddedImage(name), control, factor);
}

void SetImageBitmap(const wxImage& image, wxStaticBitmap* control, double factor)
{
    if (!image.IsOk()) return;
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    wxVector<wxBitmap> bitmaps;
    bitmaps.push_back(wxBitmap(image));
    // A picture narrower than three pixels still gets copies of one pixel.
    bitmaps.push_back(wxBitmap(image.Scale(std::max(1, w / 2), std::max(1, h / 2), wxIMAGE_QUALITY_HIGH)));
    bitmaps.push_back(wxBitmap(image.Scale(std::max(1, w / 3), std::max(1, h / 3), wxIMAGE_QUALITY_HIGH)));
    // An image 300 pixels wide with factor 3 takes 100 device-independent pixels, and the bundle
    // then holds widths 300, 150 and 100 to choose from. FromDIP turns that size into the
    // control's own pixels.
    const wxSize size(static_cast<int>(std::lround(w / factor)), static_cast<int>(std::lround(h / factor)));
    const wxSize pixels = control->FromDIP(size);
    control->SetMinSize(pixels);
    control->SetSize(pixels);
    control->SetBitmap(wxBitmapBundle::FromBitmaps(bitmaps));
}

} // namespace tlGUI

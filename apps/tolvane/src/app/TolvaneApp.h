#pragma once
/// The application object. Until the main frame exists it opens a plain
/// frame with the version text, so the program starts and can be seen.
///
/// Thread rules: user-interface thread.

#include <wx/app.h>

class TolvaneApp : public wxApp
{
public:
    /// Names the application, registers the image decoders, records the
    /// program's folder, creates the user's data folder and the controller,
    /// and shows the frame.
    bool OnInit() override;
};

/// The creator handed to the toolkit as the application factory: checks
/// that the toolkit matches the one the program was built against and
/// returns a new TolvaneApp.
wxAppConsole* CreateTolvaneApp();

#pragma once
/// The application object: the start-up sequence (crash log, processor
/// check, command line, self-checks, controller and preferences, language,
/// dialog layouts, main window, tool library, window placement) and the
/// save of the preferences and the tool library at exit.
///
/// Thread rules: user-interface thread.

#include "app/Startup.h"

#include <wx/app.h>

#include <string>

class TolvaneApp : public wxApp
{
public:
    /// Starts the toolkit with scroll bars that stay in view (a user who
    /// sees none does not know the side panel scrolls), unless the user's
    /// environment chose otherwise.
    bool Initialize(int& argc, wxChar** argv) override;
    /// False ends the program at once: a processor without SSE2, a failed
    /// self-check, or the switch "-v".
    bool OnInit() override;
    /// Saves the preferences and the tool library.
    int OnExit() override;
    /// An exception that reached the event loop (a handler let it pass):
    /// reported in an error box and recorded in the crash log; true, so the
    /// program goes on and the user can still save the job. Call only while
    /// an exception is handled (the toolkit does, inside its catch).
    bool OnExceptionInMainLoop() override;
    /// An exception that left the event loop, ending the program: recorded
    /// in the crash log, then told on the console as the toolkit does.
    void OnUnhandledException() override;

    /// The main window's first activation; runs once, deferred until the
    /// main window is shown at the size it was placed at (see
    /// `FirstSizeWait`).
    void FirstActivation();
    /// True once the first activation has run.
    bool HasActivated() const { return m_activated; }

private:
    /// The main window is on screen: builds its menus and queues the first
    /// activation. Once.
    void OnMainFrameShown(wxShowEvent& event);

    bool m_started = false;
    bool m_activated = false;
    /// The main window's outer size as placed before it was first shown, in
    /// pixels.
    wxSize m_placedSize;
    /// The model named on the command line, absolute; empty when none.
    std::string m_fileToOpen;
    /// The tool file the start could not read, told at the first activation.
    ToolFileSetAside m_toolFileSetAside;
};

/// The creator handed to the toolkit as the application factory: checks
/// that the toolkit matches the one the program was built against and
/// returns a new TolvaneApp.
wxAppConsole* CreateTolvaneApp();

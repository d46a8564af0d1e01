#pragma once
/// `NoFileDialog`: the welcome dialog shown once after start-up over the
/// sample part: open a file, reopen one of the five recent files, reach the
/// tool list and the machine choice, or the getting-started page. Built from
/// the embedded layout "WELCOME_DIALOG". What it asks for is queued, or run
/// by commands that may nest, so that openings happen after it has closed.
///
/// Thread rules: user-interface thread.

#include <wx/dialog.h>

#include <memory>
#include <string>

class CTolvane;
class RecentFiles;

class NoFileDialog : public wxDialog
{
public:
    /// `controller` receives what the dialog asks for (the program's when
    /// null).
    explicit NoFileDialog(wxWindow* parent, CTolvane* controller = nullptr);
    ~NoFileDialog() override;

    /// Loads the layout, fills the recent-file links and binds the handlers.
    void InitWidgetsFromXRC(wxWindow* parent);

    /// A recent-file link clicked: runs "Open" with the file; when it was
    /// accepted the entry moves to the front and the dialog ends with OK,
    /// otherwise the dialog stays open and nothing changes.
    void OnLink(const std::wstring& file, int index);

private:
    CTolvane* m_controller;
    std::unique_ptr<RecentFiles> m_recent;
};

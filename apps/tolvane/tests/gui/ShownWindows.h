#pragma once
// Helpers for tests that really show windows and look at them as a user
// meets them: what the toolkit wrote to the error stream meanwhile (GTK's
// critical errors and warnings), a parent window that stands off the
// screen's centre, and a hook that lets each modal dialog show until it is
// on the screen and placed, notes where it stands, and ends it. Run under a
// window manager (tests/gui/under_window_manager.sh) the places are the
// manager's; on a bare X server they are the ones the program asked for.

#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tl::test {

/// Keeps what is written to the standard error stream while it lives (and
/// writes it on to the stream when done, so that a failing run shows it).
class CapturedErrorStream
{
public:
    CapturedErrorStream()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        if (m_file && m_saved >= 0) dup2(fileno(m_file), 2);
    }
    ~CapturedErrorStream() { Release(); }
    CapturedErrorStream(const CapturedErrorStream&) = delete;
    CapturedErrorStream& operator=(const CapturedErrorStream&) = delete;

    /// Ends the capture (once) and returns what was written.
    std::string Release()
    {
        if (m_saved < 0) return m_text;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
        if (m_file) {
            std::rewind(m_file);
            char buffer[4096];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) m_text.append(buffer, read);
            std::fclose(m_file);
            m_file = nullptr;
        }
        std::fputs(m_text.c_str(), stderr);
        return m_text;
    }

    /// The lines of `text` in which the toolkit reports a critical error or
    /// a warning.
    static std::vector<std::string> ToolkitComplaints(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("Gtk-CRITICAL") != std::string::npos ||
                line.find("Gtk-WARNING") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::string m_text;
};

/// True when the tests run under a window manager (the wrapper says so).
inline bool UnderWindowManager()
{
    const char* value = std::getenv("TOLVANE_TEST_WINDOW_MANAGER");
    return value && *value;
}

/// Lets the event loop run until `window` is on the screen and the window
/// manager, if any, has placed it; false when it never showed.
inline bool WaitUntilPlaced(wxWindow& window)
{
    if (!YieldUntil([&window] { return window.IsShownOnScreen(); }, 10000)) return false;
    // The manager's configure notice follows the map.
    YieldUntil([] { return false; }, UnderWindowManager() ? 500 : 50);
    return true;
}

/// A main window at the screen's top-left at the program's default size,
/// so its centre is well away from the screen's. Destroyed with the object.
class ParentFrame
{
public:
    ParentFrame() : m_frame(new wxFrame(nullptr, wxID_ANY, "Tolvane", wxPoint(0, 0), wxSize(1024, 775)))
    {
        m_frame->Show();
        WaitUntilPlaced(*m_frame);
    }
    ~ParentFrame() { m_frame->Destroy(); }
    ParentFrame(const ParentFrame&) = delete;
    ParentFrame& operator=(const ParentFrame&) = delete;

    wxFrame& operator*() const { return *m_frame; }
    wxFrame* get() const { return m_frame; }

private:
    wxFrame* m_frame;
};

/// Expects `window`'s centre on the screen within a title bar's height of
/// `parent`'s.
inline void ExpectCentredOn(const wxWindow& window, const wxWindow& parent, const std::string& name)
{
    const wxRect shown = window.GetScreenRect();
    const wxRect over = parent.GetScreenRect();
    const wxPoint centre(shown.x + shown.width / 2, shown.y + shown.height / 2);
    const wxPoint wanted(over.x + over.width / 2, over.y + over.height / 2);
    constexpr int kSlack = 30;
    EXPECT_LE(std::abs(centre.x - wanted.x), kSlack)
        << name << " at x " << shown.x << " width " << shown.width << ", its parent at x " << over.x
        << " width " << over.width;
    EXPECT_LE(std::abs(centre.y - wanted.y), kSlack)
        << name << " at y " << shown.y << " height " << shown.height << ", its parent at y " << over.y
        << " height " << over.height;
}

/// Lets each modal dialog show; once it is placed, `look` is called with
/// it and the dialog is ended with `answer`. A dialog that never shows is
/// ended after a bounded wait and counted in `unshown`.
class ShownDialogCloser : public wxModalDialogHook
{
public:
    ShownDialogCloser(int answer, std::function<void(wxDialog&)> look)
        : m_answer(answer), m_look(std::move(look))
    {
        Register();
    }
    ~ShownDialogCloser() override { Unregister(); }

    int shown = 0;
    int unshown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // Runs from the dialog's own modal loop.
        wxTheApp->CallAfter([this, dialog] {
            if (WaitUntilPlaced(*dialog)) {
                ++shown;
                m_look(*dialog);
            } else {
                ++unshown;
            }
            dialog->EndModal(m_answer);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer;
    std::function<void(wxDialog&)> m_look;
};

} // namespace tl::test

#pragma once
// Helpers for tests that really show windows and look at them as a user
// meets them: what the toolkit wrote to the error stream meanwhile (GTK's
// critical errors and warnings), a parent window that stands off the
// screen's centre, and a hook that lets each modal dialog show until it is
// on the screen and placed, notes where it stands, and ends it. Run under a
// window manager (tests/gui/under_window_manager.sh) the places are the
// manager's; on a bare X server they are the ones the program asked for.
// Each wait ends once what it waits for is true, within a limit that only a
// fault reaches.

#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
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

/// How long a window may take to show and be placed: a sanitizer build on a
/// loaded machine under a window manager takes seconds where a quiet one
/// takes a blink. Waits end on what they wait for, never on this.
constexpr long kPlacedLimitMilliseconds = 30000;

/// Lets the event loop run until `window` is on the screen; false when it
/// never showed.
inline bool WaitUntilPlaced(wxWindow& window)
{
    return YieldUntil([&window] { return window.IsShownOnScreen(); }, kPlacedLimitMilliseconds);
}

/// A main window at the screen's top-left at the program's default size,
/// so its centre is well away from the screen's; made once it is mapped and
/// stands at that size (under a window manager it is first mapped at a size
/// of the toolkit's). Destroyed with the object.
class ParentFrame
{
public:
    ParentFrame() : m_frame(new wxFrame(nullptr, wxID_ANY, "Tolvane", wxPoint(0, 0), wxSize(1024, 775)))
    {
        const wxSize wanted = m_frame->GetSize();
        m_frame->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
            event.Skip();
            if (event.IsShown()) m_mapped = true;
        });
        m_frame->Show();
        const bool placed =
            YieldUntil([&] { return m_mapped && m_frame->GetSize() == wanted; }, kPlacedLimitMilliseconds);
        EXPECT_TRUE(placed) << "the main window " << (m_mapped ? "stands at " : "is not mapped, at ")
                            << m_frame->GetSize().x << " x " << m_frame->GetSize().y;
    }
    ~ParentFrame() { m_frame->Destroy(); }
    ParentFrame(const ParentFrame&) = delete;
    ParentFrame& operator=(const ParentFrame&) = delete;

    wxFrame& operator*() const { return *m_frame; }
    wxFrame* get() const { return m_frame; }

private:
    wxFrame* m_frame;
    bool m_mapped = false;
};

/// True when `shown`'s centre lies within a title bar's height of `over`'s.
inline bool IsCentredOn(const wxRect& shown, const wxRect& over)
{
    constexpr int kSlack = 30;
    return std::abs((shown.x + shown.width / 2) - (over.x + over.width / 2)) <= kSlack &&
           std::abs((shown.y + shown.height / 2) - (over.y + over.height / 2)) <= kSlack;
}

/// Lets the event loop run until `window` stands centred on `parent` (the
/// window manager may place it after it shows), at most
/// kPlacedLimitMilliseconds; then expects it centred, saying where both
/// stood when last seen.
inline void ExpectCentredOn(const wxWindow& window, const wxWindow& parent, const std::string& name)
{
    YieldUntil([&] { return IsCentredOn(window.GetScreenRect(), parent.GetScreenRect()); },
               kPlacedLimitMilliseconds);
    const wxRect shown = window.GetScreenRect();
    const wxRect over = parent.GetScreenRect();
    EXPECT_TRUE(IsCentredOn(shown, over))
        << name << " at x " << shown.x << " y " << shown.y << " size " << shown.width << " x " << shown.height
        << ", its parent at x " << over.x << " y " << over.y << " size " << over.width << " x "
        << over.height;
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

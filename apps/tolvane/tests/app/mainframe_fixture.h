#pragma once
// The real program started in the test process by the program's own start-up
// (mainframe_main.cpp), with a part named on its command line, a temporary
// home and an X server of its own. All cases run in that one process, in any
// order; before each case the part is opened again as at start-up. What the
// cases share: the run's folders and the pumping of events the toolkit's
// main loop would do.

#include <wx/modalhook.h>

#include <filesystem>
#include <functional>

class TolvaneApp;

namespace mainframe {

/// The temporary home of this run (removed when the program ends).
const std::filesystem::path& Home();
/// The program's user data folder under that home.
std::filesystem::path DataFolder();
TolvaneApp& App();

/// Pumps events (and the controller's idle-time queue) until `done` or
/// `milliseconds`; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000);
/// Pumps until everything queued so far to the main window and to its view
/// (a fit, a redraw) has been handled, within a limit only a fault reaches;
/// false when it never was.
bool PumpUntilViewCaughtUp();
/// True when the document holds a polygon model with at least one object.
bool PartLoaded();
/// The window's own edits of the document as a user reaches them: Undo from
/// the menu (or its key), the side panel's first check mark taken off and
/// its second operation dragged to the top.
void TryUndoTickAndDrag();
/// For a case that ends the program: true in a program started as this one
/// was (its own home and part) to run the running case alone, where the
/// case goes on; false here, after that program ended, the case failed
/// when it failed there (its output is printed with this program's).
bool InOwnProgram();

/// Answers every modal dialog with a fixed id and counts them.
class FixedAnswer : public wxModalDialogHook
{
public:
    explicit FixedAnswer(int id) : m_id(id) { Register(); }
    ~FixedAnswer() override { Unregister(); }
    FixedAnswer(const FixedAnswer&) = delete;
    FixedAnswer& operator=(const FixedAnswer&) = delete;
    int asked = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++asked;
        return m_id;
    }
    void Exit(wxDialog*) override {}

private:
    int m_id;
};

} // namespace mainframe

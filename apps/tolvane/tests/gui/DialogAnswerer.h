#pragma once
// Answers modal dialogs in tests: each dialog shown while an answerer lives
// takes the next scripted answer. An answer either ends the dialog at once
// with a button id, after filling its controls (found by name), without the
// dialog ever appearing; or lets the dialog run its own modal loop and acts
// inside it as a user would (fills controls, clicks a button), so the
// dialog's own handlers decide how it ends. What each dialog said is
// recorded. A dialog nobody scripted is ended with Cancel and recorded as
// unexpected, and a dialog a scripted action leaves open is ended with
// kStillOpen, so no test waits for a person.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tl::test {

/// What a dialog's modal loop returns when a scripted action left it open.
inline constexpr int kStillOpen = -2;

/// Lets the event loop run until `done` holds or `milliseconds` have passed;
/// true when it holds. Native GTK dialogs take what a test sets in their own
/// time, far longer on a loaded machine, so waits are bounded by time, not by
/// a number of event loop turns.
template <class Done>
bool YieldUntil(Done done, long milliseconds = 20000)
{
    const wxLongLong until = wxGetLocalTimeMillis() + milliseconds;
    while (!done() && wxGetLocalTimeMillis() < until) {
        wxYield();
        wxMilliSleep(1);
    }
    return done();
}

/// Types `path` into the file chooser `dialog` and waits until the chooser
/// reports it.
inline void TypeChooserPath(wxDialog& dialog, const wxString& path)
{
    auto* chooser = dynamic_cast<wxFileDialog*>(&dialog);
    ASSERT_NE(chooser, nullptr) << "a file chooser";
    chooser->SetPath(path);
    EXPECT_TRUE(YieldUntil([chooser] { return !chooser->GetPath().empty(); })) << "the chooser took the path";
}

/// Sends a click to `control` from the control itself, so it reaches the
/// handlers a real click reaches.
inline void Click(wxWindow* control)
{
    ASSERT_NE(control, nullptr) << "no control to click";
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

/// Clicks the control with `id` inside `parent`.
inline void Click(wxWindow& parent, int id)
{
    wxWindow* control = parent.FindWindow(id);
    ASSERT_NE(control, nullptr) << "no control " << id;
    Click(control);
}

/// Ticks or clears the check box `id` inside `parent` as a click does
/// (value, then event).
inline void Tick(wxWindow& parent, int id, bool ticked)
{
    auto* box = dynamic_cast<wxCheckBox*>(parent.FindWindow(id));
    ASSERT_NE(box, nullptr) << "no check box " << id;
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetInt(ticked ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
}

class DialogAnswerer : public wxModalDialogHook
{
public:
    // What a dialog showed: its title and, for message and text-entry
    // dialogs, the message and the text first shown.
    struct Seen
    {
        std::wstring title;
        std::wstring message;
        std::wstring text;
    };
    using Fill = std::function<void(wxDialog&)>;

    DialogAnswerer() { Register(); }
    ~DialogAnswerer() override { Unregister(); }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    /// The next dialog runs `fill` and ends with `buttonId` without being
    /// shown.
    void Answer(int buttonId, Fill fill = {})
    {
        m_answers.push_back({buttonId, std::move(fill), false, wxString()});
    }
    /// The next dialog gets `text` typed into its control named `name` and
    /// ends with `buttonId` (text-entry dialogs name theirs "text").
    void Type(const wxString& text, int buttonId, const wxString& name = "text")
    {
        Answer(buttonId, [text, name](wxDialog& dialog) { SetText(dialog, name, text); });
    }
    /// The next dialog is shown and runs its own modal loop; inside it, once
    /// the dialog has filled its controls, `action` runs (it may click
    /// buttons itself). A dialog still open afterwards ends with kStillOpen.
    void Within(Fill action) { m_answers.push_back({wxID_NONE, std::move(action), true, wxString()}); }
    /// As Within, then the button `buttonId` is clicked.
    void Press(int buttonId, Fill fill = {})
    {
        Within([buttonId, fill = std::move(fill)](wxDialog& dialog) {
            if (fill) fill(dialog);
            if (dialog.IsModal()) Click(dialog, buttonId);
        });
    }

    // The next dialog ends with the id of its button labelled `label`
    // (buttons added at run time have ids nobody knows beforehand).
    void Press(const wxString& label) { m_answers.push_back({wxID_NONE, {}, false, label}); }

    static wxWindow* Find(wxDialog& dialog, const wxString& name)
    {
        return wxWindow::FindWindowByName(name, &dialog);
    }
    static void SetText(wxDialog& dialog, const wxString& name, const wxString& text)
    {
        auto* control = dynamic_cast<wxTextCtrl*>(Find(dialog, name));
        ASSERT_NE(control, nullptr) << "no text control named " << name;
        control->SetValue(text);
    }

    const std::vector<Seen>& seen() const { return m_seen; }
    int unexpected() const { return m_unexpected; }
    bool done() const { return m_answers.empty(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        Seen seen;
        seen.title = dialog->GetTitle().ToStdWstring();
        if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog))
            seen.message = message->GetMessage().ToStdWstring();
        else
            seen.message = StaticTexts(*dialog).ToStdWstring();
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog))
            seen.text = entry->GetValue().ToStdWstring();
        m_seen.push_back(seen);
        if (m_answers.empty()) {
            ++m_unexpected;
            return wxID_CANCEL;
        }
        Scripted answer = std::move(m_answers.front());
        m_answers.pop_front();
        if (answer.inLoop) {
            // Runs once the loop has started and the dialog is on screen; the
            // dialog is reached through its handle, not this answerer, which
            // may be gone by then.
            dialog->CallAfter([dialog, action = std::move(answer.fill)] {
                for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
                if (action) action(*dialog);
                if (dialog->IsModal()) dialog->EndModal(kStillOpen);
            });
            return wxID_NONE;
        }
        if (answer.fill) answer.fill(*dialog);
        if (!answer.label.empty()) answer.buttonId = ButtonId(*dialog, answer.label);
        // An OK press moves the controls' values into the dialog, as the
        // dialog's own OK handler does.
        if (answer.buttonId == wxID_OK) dialog->TransferDataFromWindow();
        return answer.buttonId;
    }
    void Exit(wxDialog*) override {}

private:
    // The labels of a dialog's static texts, in order, one a line.
    static wxString StaticTexts(wxWindow& window)
    {
        wxString text;
        for (wxWindow* child : window.GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child)) {
                if (!text.empty()) text += "\n";
                text += label->GetLabel();
            }
            const wxString inner = StaticTexts(*child);
            if (!inner.empty()) text += (text.empty() ? "" : "\n") + inner;
        }
        return text;
    }

    // The id of the first button labelled `label` (mnemonics ignored);
    // wxID_CANCEL, with a test failure, when there is none.
    static int ButtonId(wxWindow& window, const wxString& label)
    {
        for (wxWindow* child : window.GetChildren()) {
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabelText() == label)
                return button->GetId();
            if (const int id = ButtonId(*child, label); id != wxID_NONE) return id;
        }
        if (window.IsTopLevel()) {
            ADD_FAILURE() << "no button labelled " << label;
            return wxID_CANCEL;
        }
        return wxID_NONE;
    }

    struct Scripted
    {
        int buttonId;
        Fill fill;
        bool inLoop;
        wxString label;
    };
    std::deque<Scripted> m_answers;
    std::vector<Seen> m_seen;
    int m_unexpected = 0;
};

} // namespace tl::test

#pragma once
/// The display of a long operation: `ProgressWindow`, a cancellable,
/// application-modal progress dialog behind the `tlProgressBar` interface,
/// and `ProgressPoll`, which turns a `tl::progress` tree into what the
/// display shows on each pass of the wait.
///
/// Thread rules: both belong to the user-interface thread. The tree they
/// read is stepped by the worker (`tl::progress` does its own locking).

#include "tl/core/progress.h"
#include "tl/core/tlProgressBar.h"

#include <memory>
#include <optional>
#include <string>

class wxGenericProgressDialog;
class wxWindow;

/// What one pass of the wait shows.
struct ProgressShown
{
    /// fraction × 1000, truncated; the fraction is taken as at most 1, so the
    /// value stays at or below 1000 and a display whose maximum is 1001
    /// never closes itself before the task returns.
    int value = 0;
    /// The name of the step now running, when it differs from the one shown
    /// last; empty otherwise (the earlier message stays).
    std::optional<std::wstring> message;
};

class ProgressPoll
{
public:
    /// Reads `root`, which must not be null.
    explicit ProgressPoll(std::shared_ptr<tl::progress> root) : m_root(std::move(root)) {}

    /// The tree's fraction and, when a node changed since the previous pass
    /// and its name is not the one shown last, that name.
    ProgressShown Next();

private:
    std::shared_ptr<tl::progress> m_root;
    tl::progress::name_ptr m_shown;
};

/// A progress dialog with a Cancel button, modal for the application.
/// `Update` returns false once the user pressed Cancel.
class ProgressWindow : public tlProgressBar
{
public:
    /// The dialog is made by `Configure`, over `parent` (may be null).
    explicit ProgressWindow(wxWindow* parent);
    /// Destroys the dialog when it still exists.
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    bool Update(int value) override;
    /// Destroys the dialog and lets the toolkit handle pending events once.
    void Finish() override;
    void Start() override;
    /// Shown with the next `Update`.
    void SetMessage(const std::wstring& message) override;
    /// Makes the dialog: `title` as title and first message, the range
    /// from `minimum` to `maximum`; it closes itself at the maximum.
    void Configure(int minimum, int maximum, const std::wstring& title) override;

    /// The dialog while it exists (tests press its buttons); else null.
    wxGenericProgressDialog* GetDialog() const { return m_dialog; }

private:
    wxWindow* m_parent;
    wxGenericProgressDialog* m_dialog = nullptr;
    int m_minimum = 0;
    std::optional<std::wstring> m_message;
};

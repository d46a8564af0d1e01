#pragma once
/// `tlProgressBar`: a progress display that a caller hands to a long
/// operation. The libraries contain no implementation; the user interface
/// supplies one (a dialog with a cancel button) and tests script one.
///
/// Thread rules: a long operation calls the display only from the thread
/// that called the operation (normally the user-interface thread), never
/// from its own worker threads.

#include <string>

class tlProgressBar
{
public:
    virtual ~tlProgressBar() = default;

    /// Shows `value` within the configured range. False asks the operation
    /// to stop (the user cancelled).
    virtual bool Update(int value) = 0;
    /// Ends the display; the operations that configure a display leave this
    /// to their caller unless they say otherwise.
    virtual void Finish() = 0;
    /// Shows the display; called once, after `Configure`.
    virtual void Start() = 0;
    /// Shows the name of the running step.
    virtual void SetMessage(const std::wstring& message) = 0;
    /// Sets the range and the title; called once, first.
    virtual void Configure(int minimum, int maximum, const std::wstring& title) = 0;
};

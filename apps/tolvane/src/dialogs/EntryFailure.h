#pragma once
/// What a dialog's read-and-check rules found wrong with the values typed
/// into it: the first refused field and the message the user gets. Plain
/// data; any thread.

#include <string>

struct EntryFailure
{
    /// The dialog's own index of the refused field; -1 for a refusal that
    /// belongs to no field (a missing tool).
    int field = -1;
    /// The translated message; empty when nothing was refused.
    std::wstring message;

    bool Failed() const { return !message.empty(); }
};

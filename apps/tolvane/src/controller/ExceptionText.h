#pragma once
/// The text a user is shown for the exception being handled: a standard
/// exception's `what` (after the translated "Memory Allocation Error: " when
/// memory ran out), a `tl::Exception`'s message, or the translated "The
/// operation failed with an unknown error." for anything else.
///
/// Thread rules: call inside a catch block, on the user-interface thread
/// (the translation reads the toolkit's catalogues). UTF-8.

#include <string>

std::string CurrentExceptionText();

#pragma once
/// The plain exception of the base library and the geometry code, thrown by
/// value for broken preconditions such as an index past the end of a
/// polyline. It deliberately has no std::exception base: the command
/// boundary catches it on its own and adds the advice to restart.

#include <string>

namespace tl {

class Exception
{
public:
    /// Stores a copy of `text` (narrow, UTF-8).
    explicit Exception(const char* text) : message(text ? text : "") {}
    explicit Exception(std::string text) : message(std::move(text)) {}

    /// The message, read directly by the catcher.
    std::string message;
};

} // namespace tl

#pragma once
/// A cutter as an operation carries it: the operation's name beside its
/// tool, for checks and messages that name where a tool number is used.
///
/// Plain value; the tool is shared and never changed through it. Any
/// thread, one value per thread.

#include <memory>
#include <string>

class CTool;

struct ToolUse
{
    /// The operation's name.
    std::wstring operation;
    std::shared_ptr<const CTool> tool;
};

#pragma once
/// The messages that tell the user why the tool library or the G-code output
/// does not take a tool: a taper angle beyond what a tool may have, a tool
/// number another cutter already carries, tools of the tool file that were
/// left out or clash, and a job whose programs would ask the machine for
/// one number with two different cutters. Translated, ready to show.
///
/// Thread rules: user-interface thread (the translation catalogue).

#include <string>
#include <vector>

class CTool;
struct ToolLoadProblem;
struct ToolNumberClash;
struct ToolRefusal;
struct ToolUse;

/// Why the library refuses `tool`, such as "Tool number 2 is already used
/// by End Mill 8.000 mm. Give this tool another number."
std::wstring ToolRefusalMessage(const CTool& tool, const ToolRefusal& refusal);

/// One paragraph per problem of the tool file (an entry left out of the
/// list, and why, which the file keeps; two cutters kept under one number)
/// for the first five, then one that counts the rest ("And 12 more entries
/// of the tool file were left out ..."); empty when there is none.
std::wstring ToolLoadReport(const std::vector<ToolLoadProblem>& problems);

/// The warning that the tool file `file` could not be read as a list of
/// tools, so that the list starts with the default tools (`defaultTools`)
/// or without the file's tools, with where its text was kept (`keptAs`), or,
/// when `keptAs` is empty, that the tool list is not saved so the file stays
/// as it is.
std::wstring UnreadableToolFileMessage(const std::wstring& file, const std::wstring& keptAs,
                                       bool defaultTools = false);

/// One line per use with a tool: a line break, four blanks, the
/// operation's name in double quotes, ": " and the tool's description as
/// the program's header gives it (`CTool::GetDescription`) in `unit` (0
/// inch, 1 millimetre), followed by the flute length and shank when two
/// different cutters of `uses` would read alike. `setups`, when given, holds
/// the setup of each use: where they are not all one, each operation's name
/// follows its setup's, as in "Top Setup" > "Roughing".
std::wstring ToolUseLines(const std::vector<ToolUse>& uses, int unit,
                          const std::vector<std::wstring>& setups = {});

/// The refusal to write the job's programs: the number, the setups whose
/// programs use it, each operation with its cutter described as in the
/// program (`ToolUseLines`, lengths in `unit`: 0 inch, 1 millimetre) and
/// where the number of a milling operation's tool and of a drill is set.
std::wstring ToolNumberClashMessage(const ToolNumberClash& clash, int unit);

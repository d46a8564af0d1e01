#pragma once
/// The user's list of cutting tools, kept on disk as the JSON tool file
/// "tools.json" (one compact JSON array of tool objects); the older binary
/// tool file "tools_v6.txt" can be imported.
///
/// Thread rules: no locks; the application uses the library from the
/// user-interface thread only.

#include "camlib/tools/CTool.h"
#include "tl/core/json_value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tl {
class binary_file;
}

/// Why the library does not take a tool.
struct ToolRefusal
{
    enum class Reason
    {
        Invalid,     ///< CTool::IsValid is false (a taper angle beyond the limit, say)
        NumberTaken, ///< another cutter carries the tool's number
        /// (load problems only) the file's tool number is beyond 2147483647,
        /// more than a tool's number holds; the entry stays as the file has
        /// it rather than joining the list under CTool::kMaxFileToolNumber
        NumberBeyondRange,
    };
    Reason reason = Reason::Invalid;
    /// NumberTaken: the library's tool that carries the number.
    std::shared_ptr<const CTool> holder;
};

/// An entry of the tool file that Load could not take as it is.
struct ToolLoadProblem
{
    /// The entry read as a tool; empty when it could not be read as one (a
    /// member missing, a number that is none or a diameter not above 0).
    std::shared_ptr<const CTool> tool;
    /// Invalid (also for an entry without `tool`) and NumberBeyondRange
    /// (`tool` holds the limited number): the entry was left out of the list
    /// and Save writes it back as it was read, so the user's file loses
    /// nothing. NumberTaken: the tool was kept beside `holder`, the
    /// earlier tool of the file that carries the same number, until the user
    /// gives one another number.
    ToolRefusal refusal;
    /// The entry as the file held it.
    json_value entry;
    /// 0-based place of the entry in the file's array.
    int position = 0;
};

/// What counts as the tool asked about among the library's tools under its
/// number (ToolLibrary::IndexOfNumberClash).
enum class NumberMatch
{
    /// The same cutter (CTool::IsSameCutter).
    SameCutter,
    /// The tool asked about is a drill (CTool::IsDrill), whose size is the
    /// larger of its diameter and shaft diameter: the same cutter, or a
    /// straight tool (no taper) whose diameter is that size within
    /// CTool::kSameSizeMM, whatever unit it is kept in. Such a tool makes the
    /// hole the drill is asked for; a tapered one widens up its flanks and
    /// has no one size.
    DrillSize,
};

class ToolLibrary
{
public:
    /// Empty list, no file path.
    ToolLibrary();
    /// Releases the list; tools still shared elsewhere live on.
    ~ToolLibrary();

    int GetCount() const { return static_cast<int>(m_tools.size()); }
    /// 0 <= index < GetCount().
    bool IsValidIndex(int index) const;
    /// The stored tool itself (changes through it change the library's
    /// tool); empty when the index is out of range.
    std::shared_ptr<CTool> GetTool(int index) const;
    /// Appends the tool when the library takes it (RefusalOf gives none):
    /// it is valid and no different cutter carries its number. The same
    /// cutter may be added again under its number.
    bool AddTool(const std::shared_ptr<CTool>& tool);
    /// Why the library would not take `tool` as a new tool (`replacing` -1)
    /// or in place of its tool at `replacing`; none when it would.
    std::optional<ToolRefusal> RefusalOf(const CTool& tool, int replacing = -1) const;
    /// Index of the first tool, other than the one at `skip` and `tool`
    /// itself, that carries `tool`'s number but is not `tool` as `match`
    /// tells; -1 when there is none. This is the one answer to whether the
    /// library gives a number to another cutter: the machine loads whatever
    /// the library files under the number, so the number is `tool`'s only
    /// when every tool under it is, however many the file holds and
    /// whichever of them IndexOfNumber prefers.
    int IndexOfNumberClash(const CTool& tool, int skip = -1,
                           NumberMatch match = NumberMatch::SameCutter) const;
    /// Removes the tool at `index`; false when out of range.
    bool RemoveTool(int index);
    /// Index of the first tool equal by CTool::Equals; -1 when none or empty.
    int IndexOf(const std::shared_ptr<CTool>& tool) const;
    /// Index of this very object in the list; -1 when it is not there.
    int IndexOfObject(const std::shared_ptr<CTool>& tool) const;
    /// Index of the library's tool under `tool`'s number: the first of that
    /// number that is the same cutter (CTool::IsSameCutter), else the first
    /// of that number; -1 when the library holds none.
    int IndexOfNumber(const CTool& tool) const;
    /// The library's equal tool when there is one; else appends `tool` and
    /// returns it; empty when the library does not take it (AddTool).
    std::shared_ptr<CTool> FindOrAdd(const std::shared_ptr<CTool>& tool);

    /// Remembers `path` for Save and replaces the list from the JSON tool
    /// file. False, with an empty list, when the path is empty, the file is
    /// missing, empty or not a JSON array. Duplicate tools are dropped;
    /// entries that are no valid tool or whose tool number is beyond
    /// 2147483647 are kept aside for Save, and they and tools under a number
    /// another cutter of the file carries are listed in GetLoadProblems for
    /// the user.
    bool Load(const std::wstring& path);
    /// Writes the JSON tool file to the remembered path through a temporary
    /// file in the same folder that replaces the old file only when it is
    /// complete: the tools, then the entries the last Load or FromJson kept
    /// aside, byte for byte as they were read. True without writing when no path is
    /// remembered; false when any step fails (the old file is then left as
    /// it was).
    bool Save() const;
    /// Replaces the list from the older binary tool file, and drops the
    /// entries kept aside. When the file is missing, damaged, fails its
    /// CRC-32 or holds no valid tool, the list becomes one default 1/8 inch
    /// ball mill instead, with a 1/8 inch shank and 1.5 inch overall length.
    /// Always true.
    bool ImportV6(const std::wstring& path);

    /// JSON array of CTool::ToJson of every tool, in list order (without
    /// the entries kept aside).
    json_value ToJson() const;
    /// Replaces the list from a JSON array (duplicates dropped, two cutters
    /// under one number kept, entries that are no valid tool or whose tool
    /// number is beyond 2147483647 kept aside for Save), and the load
    /// problems with what it found; false, list, kept entries and problems
    /// unchanged, for any other value. `entryTexts`, one per item of `value`
    /// as json_value::parse gives them, are what Save writes for the entries
    /// kept aside; without them (another count) an entry is written as the
    /// node holds it.
    bool FromJson(const json_value& value, const std::vector<std::string>& entryTexts = {});
    /// What the last Load or FromJson left out or kept only with a clash, in
    /// the order of the file; empty before any.
    const std::vector<ToolLoadProblem>& GetLoadProblems() const { return m_loadProblems; }

private:
    bool ReadV6Tool(tl::binary_file& file);

    std::vector<std::shared_ptr<CTool>> m_tools;
    std::vector<ToolLoadProblem> m_loadProblems;
    /// Entries of the tool file the list does not hold because they are no
    /// valid tool, each as the text it was read from; only the user may
    /// delete them from the file.
    std::vector<std::string> m_keptEntries;
    std::wstring m_jsonPath;
};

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
#include <string>
#include <vector>

namespace tl {
class binary_file;
}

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
    /// Appends the tool when it is valid (CTool::IsValid); no duplicate check.
    bool AddTool(const std::shared_ptr<CTool>& tool);
    /// Removes the tool at `index`; false when out of range.
    bool RemoveTool(int index);
    /// Index of the first tool equal by CTool::Equals; -1 when none or empty.
    int IndexOf(const std::shared_ptr<CTool>& tool) const;
    /// Index of this very object in the list; -1 when it is not there.
    int IndexOfObject(const std::shared_ptr<CTool>& tool) const;
    /// The library's equal tool when there is one; else appends `tool`
    /// (when valid) and returns it.
    std::shared_ptr<CTool> FindOrAdd(const std::shared_ptr<CTool>& tool);

    /// Remembers `path` for Save and replaces the list from the JSON tool
    /// file. False, with an empty list, when the path is empty, the file is
    /// missing, empty or not a JSON array. Unreadable, invalid and duplicate
    /// tools are dropped.
    bool Load(const std::wstring& path);
    /// Writes the JSON tool file to the remembered path through a temporary
    /// file in the same folder that replaces the old file only when it is
    /// complete. True without writing when no path is remembered; false when
    /// any step fails (the old file is then left as it was).
    bool Save() const;
    /// Replaces the list from the older binary tool file. When the file is
    /// missing, damaged, fails its CRC-32 or holds no valid tool, the list
    /// becomes one default 1/8 inch ball mill instead. Always true.
    bool ImportV6(const std::wstring& path);

    /// JSON array of CTool::ToJson of every tool, in list order.
    json_value ToJson() const;
    /// Replaces the list from a JSON array (duplicates and invalid or
    /// unreadable tools dropped); false, list unchanged, for any other value.
    bool FromJson(const json_value& value);

private:
    bool ReadV6Tool(tl::binary_file& file);

    std::vector<std::shared_ptr<CTool>> m_tools;
    std::wstring m_jsonPath;
};

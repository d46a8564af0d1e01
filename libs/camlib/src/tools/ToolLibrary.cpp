#include "camlib/tools/ToolLibrary.h"

#include "tl/core/binary_file.h"
#include "tl/core/file_utils.h"

#include <algorithm>
#include <cmath>

namespace {

/// `held`, a tool of the library, is `asked` as `match` tells.
bool LibraryToolIsAsked(const CTool& held, const CTool& asked, NumberMatch match)
{
    if (held.IsSameCutter(asked)) return true;
    if (match != NumberMatch::DrillSize || held.GetTaperAngle() != 0.0) return false;
    const double drillSize = std::max(asked.GetDiameterMM(), asked.GetShaftDiameterMM());
    return std::fabs(held.GetDiameterMM() - drillSize) <= CTool::kSameSizeMM;
}

} // namespace

ToolLibrary::ToolLibrary() = default;

ToolLibrary::~ToolLibrary() = default;

bool ToolLibrary::IsValidIndex(int index) const
{
    return index >= 0 && index < GetCount();
}

std::shared_ptr<CTool> ToolLibrary::GetTool(int index) const
{
    if (!IsValidIndex(index)) return {};
    return m_tools[static_cast<size_t>(index)];
}

bool ToolLibrary::AddTool(const std::shared_ptr<CTool>& tool)
{
    if (!tool || RefusalOf(*tool)) return false;
    m_tools.push_back(tool);
    return true;
}

std::optional<ToolRefusal> ToolLibrary::RefusalOf(const CTool& tool, int replacing) const
{
    if (!tool.IsValid()) return ToolRefusal{ToolRefusal::Reason::Invalid, nullptr};
    const int clash = IndexOfNumberClash(tool, replacing);
    if (clash >= 0) return ToolRefusal{ToolRefusal::Reason::NumberTaken, m_tools[static_cast<size_t>(clash)]};
    return std::nullopt;
}

int ToolLibrary::IndexOfNumberClash(const CTool& tool, int skip, NumberMatch match) const
{
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (static_cast<int>(i) == skip || m_tools[i].get() == &tool) continue;
        if (m_tools[i]->GetToolNumber() == tool.GetToolNumber() &&
            !LibraryToolIsAsked(*m_tools[i], tool, match))
            return static_cast<int>(i);
    }
    return -1;
}

bool ToolLibrary::RemoveTool(int index)
{
    if (!IsValidIndex(index)) return false;
    m_tools.erase(m_tools.begin() + index);
    return true;
}

int ToolLibrary::IndexOf(const std::shared_ptr<CTool>& tool) const
{
    if (!tool) return -1;
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (m_tools[i]->Equals(*tool)) return static_cast<int>(i);
    return -1;
}

int ToolLibrary::IndexOfObject(const std::shared_ptr<CTool>& tool) const
{
    const auto it = std::find(m_tools.begin(), m_tools.end(), tool);
    if (!tool || it == m_tools.end()) return -1;
    return static_cast<int>(it - m_tools.begin());
}

int ToolLibrary::IndexOfNumber(const CTool& tool) const
{
    int first = -1;
    for (size_t i = 0; i < m_tools.size(); ++i) {
        if (m_tools[i]->GetToolNumber() != tool.GetToolNumber()) continue;
        if (m_tools[i]->IsSameCutter(tool)) return static_cast<int>(i);
        if (first < 0) first = static_cast<int>(i);
    }
    return first;
}

std::shared_ptr<CTool> ToolLibrary::FindOrAdd(const std::shared_ptr<CTool>& tool)
{
    const int index = IndexOf(tool);
    if (index >= 0) return m_tools[static_cast<size_t>(index)];
    if (!AddTool(tool)) return {};
    return tool;
}

bool ToolLibrary::Load(const std::wstring& path)
{
    m_jsonPath = path;
    m_tools.clear();
    m_loadProblems.clear();
    m_keptEntries.clear();
    // Read whole, not line by line: a line break inside a description is
    // written as it is and belongs to the text.
    std::string text;
    if (!path.empty() && !readFile(path, text)) return false;
    if (text.empty()) return false;
    json_value value;
    std::vector<std::string> entryTexts;
    if (!value.parse(text, entryTexts)) return false;
    if (!FromJson(value, entryTexts)) return false;
    m_jsonPath = path;
    return true;
}

bool ToolLibrary::Save() const
{
    if (m_jsonPath.empty()) return true;
    std::string text;
    ToJson().write_compact(text);
    // The entries kept aside go in before the closing bracket, each as the
    // text it was read from.
    text.pop_back();
    for (const std::string& entry : m_keptEntries) {
        if (text.back() != '[') text += ',';
        text += entry;
    }
    text += ']';

    return replaceFile(m_jsonPath, text);
}

bool ToolLibrary::ImportV6(const std::wstring& path)
{
    m_tools.clear();
    m_keptEntries.clear();
    bool complete = false;
    tl::binary_file file;
    if (file.open(path, false)) {
        int32_t count = 0;
        if (file.read(count)) {
            // The count is not trusted for reserving memory: records are read
            // until the first one that is not all there.
            bool allRead = true;
            for (int32_t i = 0; i < count; ++i) {
                if (!ReadV6Tool(file)) {
                    allRead = false;
                    break;
                }
            }
            const bool crcMatches = file.check_crc();
            complete = allRead && crcMatches;
        }
        file.close();
    }
    if (complete && !m_tools.empty()) return true;

    m_tools.clear();
    auto tool = CTool::Create();
    tool->SetUnits(Dimension::INCH);
    tool->SetDiameter(0.125);
    tool->SetCornerRadius(0.0625);
    tool->SetFluteLength(1.0);
    // A shank and a length the tool editor takes, so the tool can be edited.
    tool->SetShaftDiameter(0.125);
    tool->SetOverallLength(1.5);
    tool->SetFeedrate(Dimension(Dimension::INCH, 5.0));
    tool->SetPlungeRate(Dimension(Dimension::INCH, 5.0));
    tool->SetRPM(5000);
    tool->SetStepover(Dimension(Dimension::INCH, 0.01));
    m_tools.push_back(tool);
    return true;
}

bool ToolLibrary::ReadV6Tool(tl::binary_file& file)
{
    int32_t isInch = 0, toolNumber = 0;
    double diameter = 0, cornerRadius = 0, taperAngle = 0, fluteLength = 0, shaftDiameter = 0,
           overallLength = 0;
    double feedrate = 0, plungerate = 0, stepover = 0, depthPerPass = 0, rpm = 0;
    const bool read = file.read(isInch) && file.read(diameter) && file.read(cornerRadius) &&
                      file.read(taperAngle) && file.read(fluteLength) && file.read(shaftDiameter) &&
                      file.read(overallLength) && file.read(toolNumber) && file.read(feedrate) &&
                      file.read(plungerate) && file.read(stepover) && file.read(depthPerPass) &&
                      file.read(rpm);
    if (!read) return false;
    if (std::isnan(rpm)) return true;

    CTool tool;
    const Dimension::Units unit = isInch == 1 ? Dimension::INCH : Dimension::MM;
    tool.SetUnits(unit);
    tool.SetDiameter(diameter);
    tool.SetCornerRadius(cornerRadius);
    tool.SetTaperAngle(taperAngle);
    tool.SetFluteLength(fluteLength);
    tool.SetShaftDiameter(shaftDiameter);
    tool.SetOverallLength(overallLength);
    tool.SetToolNumber(toolNumber);
    tool.SetFeedrate(Dimension(unit, feedrate));
    tool.SetPlungeRate(Dimension(unit, plungerate));
    tool.SetStepover(Dimension(unit, stepover));
    tool.SetDepthPerPass(Dimension(unit, depthPerPass));
    tool.SetRPM(static_cast<int32_t>(std::ceil(std::clamp(rpm, 100.0, 100000.0))));
    if (tool.ClampToFileLimits() && tool.IsValid()) m_tools.push_back(std::make_shared<CTool>(tool));
    return true;
}

json_value ToolLibrary::ToJson() const
{
    json_value array(json_value::array_tag{});
    for (const auto& tool : m_tools) array.push_back(tool->ToJson());
    return array;
}

bool ToolLibrary::FromJson(const json_value& value, const std::vector<std::string>& entryTexts)
{
    if (!value.is_array()) return false;
    m_tools.clear();
    m_loadProblems.clear();
    m_keptEntries.clear();
    // An entry is kept as the text it was read from: written again from the
    // node, its numbers would lose digits, range and bits at every save.
    const auto keepAside = [&](const json_value& entry, int i) {
        if (entryTexts.size() == static_cast<size_t>(value.size())) {
            m_keptEntries.push_back(entryTexts[static_cast<size_t>(i)]);
        } else {
            std::string text;
            entry.write_compact(text);
            m_keptEntries.push_back(text);
        }
    };
    for (int i = 0; i < value.size(); ++i) {
        const json_value& entry = value.item(i);
        auto tool = CTool::Create();
        // What the list cannot hold stays in the file: it is the user's
        // entry, perhaps written by a newer version or mistyped by hand.
        if (!tool->FromJson(entry)) {
            m_loadProblems.push_back(ToolLoadProblem{nullptr, ToolRefusal{}, entry, i});
            keepAside(entry, i);
            continue;
        }
        // Such a number would join the list as another tool's number; the
        // entry stays in the file as written, for the user to mend.
        if (CTool::IsToolNumberBeyondRange(entry)) {
            m_loadProblems.push_back(ToolLoadProblem{
                tool, ToolRefusal{ToolRefusal::Reason::NumberBeyondRange, nullptr}, entry, i});
            keepAside(entry, i);
            continue;
        }
        if (IndexOf(tool) >= 0) continue;
        const std::optional<ToolRefusal> refusal = RefusalOf(*tool);
        if (refusal) m_loadProblems.push_back(ToolLoadProblem{tool, *refusal, entry, i});
        if (refusal && refusal->reason == ToolRefusal::Reason::Invalid)
            keepAside(entry, i);
        else
            // A number clash in the file is the user's to settle in the tool
            // list, where both cutters are shown.
            m_tools.push_back(tool);
    }
    return true;
}

#include "commands/CCMDOpenStlFile.h"

#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/FilePrompt.h"
#include "gui/ShortChoiceDialog.h"
#include "platform/TranslatedText.h"

#include "tolvane/import/StlReader.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"
#include "tl/geometry/Primitives.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr double kMMPerInch = 25.4;

class CCMDOpenStlFile : public CCAMCommand
{
public:
    CCMDOpenStlFile() : CCAMCommand(kAvailableAlways, "open_stl_file", false) {}
    // An opening half-way must not be cut off by closing the window.
    bool BlocksClose() const override { return true; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    // 0 mm, 1 inch, -1 cancelled.
    int AskUnits(const std::vector<CFace2>& faces);
};

const char* const kBusyText = "Loading STL file...";

Result CCMDOpenStlFile::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    if (IsStopping()) return Result::Cancelled();

    bool replace = false;
    args.get("replace").get_bool(replace, false);
    std::string units;
    args.get("units").get_string(units);
    const bool orient = !args.has_member("no_orient");

    std::vector<CFace2> faces;
    std::wstring path;
    if (args.has_member("data")) {
        std::string bytes;
        args.get("data").get_string(bytes);
        StlReadResult read;
        RunWithBusyInfo([&] { read = ReadBinaryStl(std::string_view(bytes), faces, kStlFaceLimit); },
                        kBusyText);
        if (!read.success) return Result::Error("Error loading binary STL file.");
    } else {
        args.get("filename").get_wstring(path);
        if (path.empty()) {
            path = AskOpenFileName("STL files (*.stl)|*.stl;*.STL").ToStdWstring();
            if (IsStopping() || path.empty()) return Result::Cancelled();
        }
        const bool ascii = isAsciiFile(path);
        // Only text that opens with "solid" is held to the ASCII form; other
        // text is a binary STL whose bytes all lie below 0x80, or no STL.
        const bool solid = ascii && OpensAsAsciiStl(path);
        if (ascii) {
            bool ok = false;
            std::wstring message;
            RunWithBusyInfo([&] { ok = ParseAsciiStl(path, faces, message); }, kBusyText);
            if (!ok && solid) return Result::Error("Error loading ASCII STL file:\n" + toNarrow(message));
            if (!ok) faces.clear();
        }
        // A binary STL whose bytes all lie below 0x80 (small positive
        // coordinates, a header that may start with "solid") reads as text
        // without a facet: it is read as binary, so that a cut one is refused
        // with its reason. Text shorter than a binary header stays text.
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(std::filesystem::path(path), sizeError);
        const bool binary = !ascii || (faces.empty() && !sizeError && size >= 84);
        if (binary) {
            faces.clear();
            StlReadResult read;
            RunWithBusyInfo([&] { read = ReadBinaryStl(path, faces, kStlFaceLimit); }, kBusyText);
            // An ASCII solid without a facet is no binary STL either: it
            // holds no faces, said below.
            if (!read.success && !(read.notStl && solid))
                return Result::Error(
                    (read.notStl ? "Error loading STL file:\n" : "Error loading binary STL file:\n") +
                    toNarrow(read.message));
        }
        if (faces.empty() && ascii && !solid && !binary)
            return Result::Error(std::string("Error loading STL file:\n") + kNotAnStlFile);
    }
    if (IsStopping()) return Result::Cancelled();
    // Opening nothing in silence leaves the user wondering what happened.
    if (faces.empty()) return Result::Error("Error loading STL file:\nThe file holds no faces.");
    // Unsaved work is settled before the new file's questions.
    if (!controller->MayReplaceDocument()) return Result::Cancelled();

    int fileUnits = 0;
    if (units == "mm")
        fileUnits = 0;
    else if (units == "inch")
        fileUnits = 1;
    else {
        fileUnits = AskUnits(faces);
        if (IsStopping() || fileUnits < 0) return Result::Cancelled();
    }
    if (fileUnits == 1)
        for (CFace2& face : faces) face.Scale(kMMPerInch);

    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, std::move(faces)));
    OpenedModel opened;
    opened.geometry = model;
    opened.replace = replace;
    opened.path = path;
    opened.orient = orient;
    opened.unsavedWorkSettled = true;
    return InstallOpenedModel(controller, doc, opened);
}

int CCMDOpenStlFile::AskUnits(const std::vector<CFace2>& faces)
{
    const std::array<std::string, 2> lines =
        StlUnitChoices(GetFacesBounds(faces).GetSize(), GetDisplayMM(*GetPreferences()));
    wxArrayString choices;
    for (const std::string& line : lines) choices.Add(wxString::FromUTF8(line));
    ShortChoiceDialog dialog(GetDialogParent(),
                             wxString(tlGUI::Translate("What are the units for this file?")),
                             wxString(tlGUI::Translate("Select Units")), choices);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return -1;
    return dialog.GetSelection() == 1 ? 1 : 0;
}

const CCMDOpenStlFile g_openStlFile;

} // namespace

std::array<std::string, 2> StlUnitChoices(const Point& size, bool displayMM)
{
    const double mmFactor = displayMM ? 1.0 : 1.0 / kMMPerInch;
    const double inchFactor = displayMM ? kMMPerInch : 1.0;
    const char* unit = displayMM ? "mm" : "in";
    return {fmt::format("File is MM: ({:.2f}, {:.2f}, {:.2f} {})", size.x * mmFactor, size.y * mmFactor,
                        size.z * mmFactor, unit),
            fmt::format("File is Inch: ({:.2f}, {:.2f}, {:.2f} {})", size.x * inchFactor, size.y * inchFactor,
                        size.z * inchFactor, unit)};
}

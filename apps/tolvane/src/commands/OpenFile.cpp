/*
 * Opening happens in two stages: a path is checked and queued as a command, and the command later
 * reads the mesh and replaces the document's geometry. The reading goes into a fresh model that no
 * one else holds yet, and each failed read returns before the document is touched. Only then are
 * the geometry set, the job prepared for it and the main frame told, in that order.
 */
#include "commands/OpenFile.h"

#include "app/CAMCommand.h"
#include "app/MainFrame.h"
#include "app/Preferences.h"
#include "app/RecentFiles.h"
#include "app/Tolvane.h"

#include "tolvane/import/StlReader.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/dimension.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A binary STL with more facets than this is refused rather than read.
constexpr uint32_t kStlFaceLimit = 50'000'000;

// Folds only the letters A to Z and keeps the dot, so "Part.STL" gives ".stl"; a name without an
// extension gives an empty string.
std::string LowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// An ASCII file begins with "solid" and holds "facet" early on; binary
// files may begin with "solid" too, so both are asked for.
bool LooksLikeAsciiStl(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 512 bytes ends the read early, and gcount tells how much arrived; the
    // cut drops the zero padding. A file that cannot be opened leaves nothing to match, so it goes
    // to the binary reader.
    head.resize(static_cast<size_t>(in.gcount()));
    return head.rfind("solid", 0) == 0 && head.find("facet") != std::string::npos;
}

class CCMDOpenStl : public CCAMCommand
{
public:
    CCMDOpenStl() : CCAMCommand(kAvailableAlways, "open_stl_file", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        (void)controller;
        auto model = std::make_shared<CPolygonModel2>();
        std::string filename;
        // A filename wins when both arguments are given.
        if (args.is_object() && args.has_member("filename")) {
            args.get("filename").get_string(filename);
            std::wstring error;
            if (LooksLikeAsciiStl(filename)) {
                if (!LoadAsciiStl(toWide(filename), *model, error)) return Result::Error(toNarrow(error));
            } else {
                std::vector<CFace2> faces;
                const StlReadResult read = ReadBinaryStl(toWide(filename), faces, kStlFaceLimit);
                if (!read.success) return Result::Error(toNarrow(read.message));
                model->AddObject(MakeMeshObject(0, std::move(faces)));
            }
        } else if (args.is_object() && args.has_member("data")) {
            // The bytes pass the same facet limit as a file, and filename stays empty, so no
            // recent-files entry is made.
            std::vector<CFace2> faces;
            std::string bytes;
            args.get("data").get_string(bytes);
            const StlReadResult read = ReadBinaryStl(std::string_view(bytes), faces, kStlFaceLimit);
            if (!read.success) return Result::Error(toNarrow(read.message));
            model->AddObject(MakeMeshObject(0, std::move(faces)));
        } else {
            return Result::Error("No file to open.");
        }

        Dimension retract = Dimension::FromInch(0.1);
        CTolvane::GetPreferences()->GetDimension("RetractHeight", retract);
        // Throws unless the document is already owned by a shared_ptr.
        std::shared_ptr<CTolvaneDoc> shared = doc->shared_from_this();
        doc->SetGeometry(model);
        document_actions::PrepareJobForGeometry(shared, retract);
        if (CMainFrame* frame = CMainFrame::Get()) {
            if (!filename.empty()) frame->AddRecentFile(wxString::FromUTF8(filename));
            frame->OnNewFile();
        }
        return Result::Ok();
    }
};

// Constructed during static initialization; its name must match the one QueueOpenFile queues.
const CCMDOpenStl g_openStl;

} // namespace

Result QueueOpenFile(const std::string& path)
{
    std::error_code error;
    // With the error_code overload a failed lookup answers false instead of throwing; a directory
    // is refused too.
    if (!std::filesystem::is_regular_file(path, error)) return Result::Error("File not found: " + path);
    if (LowerExtension(path) != ".stl") return Result::Error("No opener takes the file " + path);
    json_value args;
    args["filename"].set_string(path);
    GetController()->QueueCommand("open_stl_file", args);
    // Success here means queued, not read: a reader's error comes from the command's own run.
    return Result::Ok();
}

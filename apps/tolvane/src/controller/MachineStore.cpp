/*
 * Merges the built-in machines with the user's machine files into one list keyed by id, and
 * remembers the chosen machine and material as preferences. The list is read from the folder when
 * first needed and then kept; a save updates the file and the kept list, while a deletion drops
 * the list so that it is read afresh. An id passes the same check on loading, saving and deleting.
 * The current machine and material are looked up on each call, with the first entry as the
 * fallback.
 */
#include "controller/MachineStore.h"

#include "controller/DataFolders.h"
#include "controller/Preferences.h"

#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::wstring MachinePath(const std::string& uuid)
{
    return GetMachinesDir() + MachineDefinition::FileNameFor(uuid);
}

} // namespace

MachineStore::MachineStore(Preferences& prefs) : m_prefs(prefs)
{
    // The error_code form reports a file system failure without throwing; a folder that is still
    // missing shows up later as the warning in GetMachines.
    std::error_code error;
    fs::create_directories(toNarrow(GetMachinesDir()), error);
}

// ---- Machines ---------------------------------------------------------------

bool MachineStore::IsMachineUuid(const std::string& uuid)
{
    // all_of is true for an empty text, so emptiness needs its own test.
    if (uuid.empty() || uuid.size() > 128) return false;
    return std::all_of(uuid.begin(), uuid.end(),
                       [](char c) { return c == '-' || std::isxdigit(static_cast<unsigned char>(c)); });
}

std::vector<MachineDefinition> MachineStore::GetMachines()
{
    // An empty list means "not read yet". A lone entry put in before the folder was read would be
    // taken for the whole list, which is why SaveMachine leaves an empty list alone.
    if (!m_machines.empty()) return m_machines;

    std::vector<MachineDefinition> machines = GetMachinePresets();
    std::vector<fs::path> files;
    std::error_code error;
    const fs::path folder(toNarrow(GetMachinesDir()));
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    if (error) {
        // The presets still serve; the folder is read again next time.
        logWarn(fmt::format("Cannot list the machines folder {}: {}", folder.string(), error.message()));
        return machines;
    }
    // Directory order is unspecified, and of two files with the same id the later one wins, so
    // sorting makes the outcome repeatable.
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        std::string text;
        json_value json;
        if (!readFile(file.string(), text) || !json.parse(text)) continue;
        MachineDefinition machine("");
        if (!machine.FromJson(json)) continue;
        if (!IsMachineUuid(machine.uuid)) {
            logInfo("Machine file {} has an invalid id; skipped", file.string());
            continue;
        }
        // Replacing in place keeps the entry's position, so an edited first preset is still the
        // one GetCurrentMachine falls back to.
        auto same = std::find_if(machines.begin(), machines.end(),
                                 [&](const MachineDefinition& m) { return m.uuid == machine.uuid; });
        if (same != machines.end())
            *same = machine;
        else
            machines.push_back(machine);
    }
    m_machines = machines;
    return machines;
}

MachineDefinition MachineStore::GetCurrentMachine()
{
    const std::vector<MachineDefinition> machines = GetMachines();
    const std::string uuid = GetCurrentMachineUuid();
    for (const MachineDefinition& machine : machines)
        if (machine.uuid == uuid) return machine;
    // Reached when the preference is missing or names a machine no longer in the list. front()
    // relies on there being at least one preset.
    return machines.front();
}

std::string MachineStore::GetCurrentMachineUuid() const
{
    std::string uuid;
    m_prefs.GetUtf8String("MachineDefinitionUuid", uuid);
    return uuid;
}

void MachineStore::SetCurrentMachineUuid(std::string uuid)
{
    m_prefs.SetUtf8String("MachineDefinitionUuid", uuid);
}

bool MachineStore::SaveMachine(MachineDefinition machine)
{
    if (!IsMachineUuid(machine.uuid)) {
        logError(fmt::format("Machine \"{}\" has an invalid id and was not saved",
                             excerptForMessage(machine.machineName)));
        return false;
    }
    std::string text;
    machine.ToJson().write_compact(text);
    // The file comes first: a failed write returns before the list is touched, so the list does
    // not show a machine that was not stored.
    if (!writeFile(MachinePath(machine.uuid), text)) {
        logError(fmt::format("Could not write the machine file {}", toNarrow(MachinePath(machine.uuid))));
        return false;
    }
    // A machine saved before the list was read is found in the folder then.
    if (m_machines.empty()) return true;
    machine.isPreset = false;
    auto same = std::find_if(m_machines.begin(), m_machines.end(),
                             [&](const MachineDefinition& m) { return m.uuid == machine.uuid; });
    if (same != m_machines.end())
        *same = machine;
    else
        m_machines.push_back(machine);
    return true;
}

bool MachineStore::DeleteMachine(std::string uuid)
{
    if (!IsMachineUuid(uuid)) return false;
    const bool deleted = deleteFile(MachinePath(uuid));
    // Deleting the file of an edited preset has to bring the built-in one back, which takes a
    // fresh merge; erasing the entry alone would lose both.
    m_machines.clear();
    return deleted;
}

// ---- Materials --------------------------------------------------------------

const std::vector<Material>& MachineStore::GetMaterials()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The first entry is GetPreferredMaterial's fallback, so reordering changes the
    // default.
    static const std::vector<Material> materials = {
        Material("Wood", "Hard", 0.005, 1000, 228, 0, 0.03, 1),
        Material("Wood", "Soft", 0.006, 1000, 190, 0, 0.05, 2),
        Material("Wood", "MDF", 0.005, 1000, 190, 0, 0.05, 2),
        Material("Plastic", "ABS", 0.003, 400, 266, 0, 0.01, 2),
        Material("Plastic", "Acrylic", 0.004, 400, 266, 0, 0.01, 2),
        Material("Plastic", "Delrin", 0.003, 600, 152, 0, 0.01, 2),
        Material("Plastic", "HDPE", 0.003, 400, 220, 0, 0.01, 2),
        Material("Plastic", "Polycarbonate", 0.003, 400, 266, 0, 0.01, 2),
        Material("Other", "Wax", 0.008, 800, 75, 0, 0.02, 1),
        Material("Other", "Aluminum Composite Panel", 0.004, 400, 280, 0, 0.03, 3),
        Material("Other", "Renshape", 0.005, 800, 75, 0, 0.02, 1),
        Material("Metal", "Aluminum", 0.0005, 400, 300, 0.25, 0.008, 3),
        Material("Metal", "Brass", 0.0005, 175, 556, 0.25, 0.008, 3),
    };
    return materials;
}

void MachineStore::SetMaterialPreference(const Material& material)
{
    m_prefs.SetString("Material", toWide(material.desc));
}

Material MachineStore::GetPreferredMaterial() const
{
    std::wstring wanted;
    m_prefs.GetString("Material", wanted);
    const std::vector<Material>& materials = GetMaterials();
    for (const Material& material : materials)
        if (toWide(material.desc) == wanted) return material;
    return materials.front();
}

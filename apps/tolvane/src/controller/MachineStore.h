#pragma once
/// `MachineStore`: the machine definitions (the built-in presets and the
/// files of the user's "machines" folder), the current machine's preference
/// and the material presets. The controller owns one and hands it out
/// (`CTolvane::GetMachineStore`).
///
/// Machine files are named "<uuid>.js" after the machine's id; an id is
/// checked (`IsMachineUuid`) before it becomes a file name, so no machine
/// file lies outside the machines folder.
///
/// Ownership: the preferences store is the process's and outlives this
/// store; it is read and written, never owned.
///
/// Thread rules: user-interface thread only.

#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"

#include <string>
#include <vector>

class Preferences;

class MachineStore
{
public:
    /// A store on the machines folder (`GetMachinesDir`), which it creates
    /// when missing, and on `prefs`.
    explicit MachineStore(Preferences& prefs);
    MachineStore(const MachineStore&) = delete;
    MachineStore& operator=(const MachineStore&) = delete;

    // ---- Machines ----------------------------------------------------------
    /// The built-in presets, then every file of the machines folder that
    /// holds a valid machine with a valid id (in file-name order). A file
    /// whose machine has the id of an earlier entry replaces that entry, so
    /// an edited preset takes effect. Files that cannot be read, are not
    /// JSON, or hold no valid machine are skipped. Cached until
    /// `DeleteMachine`.
    std::vector<MachineDefinition> GetMachines();
    /// The machine whose id equals the "MachineDefinitionUuid" preference,
    /// else the first entry of the list (the first preset).
    MachineDefinition GetCurrentMachine();
    /// The "MachineDefinitionUuid" preference (UTF-8), empty when missing.
    std::string GetCurrentMachineUuid() const;
    void SetCurrentMachineUuid(std::string uuid);
    /// Writes the machine to "<uuid>.js" in the machines folder, replacing a
    /// file of that name, and puts it in the cached list in place of an
    /// entry of the same id (else at the end). False, with nothing written
    /// or cached, for an id that is not a machine id or a file that cannot
    /// be written.
    bool SaveMachine(MachineDefinition machine);
    /// Deletes "<uuid>.js" from the machines folder and empties the cache,
    /// so the next `GetMachines` reads the folder again. False, touching
    /// nothing, for an id that is not a machine id; false too when there was
    /// no such file.
    bool DeleteMachine(std::string uuid);
    /// True for a text that may name a machine file: 1 to 128 characters,
    /// each a hexadecimal digit or a hyphen. Anything else (a path
    /// separator, a dot, a letter beyond f) is refused, so no machine file
    /// lies outside the machines folder.
    static bool IsMachineUuid(const std::string& uuid);

    // ---- Materials ---------------------------------------------------------
    /// The thirteen material presets, in their fixed order.
    static const std::vector<Material>& GetMaterials();
    /// Writes the material's description to the "Material" preference.
    void SetMaterialPreference(const Material& material);
    /// The preset whose description equals the "Material" preference
    /// exactly, else the first preset.
    Material GetPreferredMaterial() const;

private:
    Preferences& m_prefs;
    /// The list `GetMachines` gives; empty until it has read the folder.
    std::vector<MachineDefinition> m_machines;
};

#pragma once
/// `CTolvaneDoc`: everything the user works on: the part geometry, the
/// machining job, the selected material, the tool library and the undo list,
/// with the modified flag that decides whether closing asks to save.
///
/// Units: every length the document holds is in millimetres (`GetUnits`).
///
/// Ownership: always owned through std::shared_ptr and able to hand out
/// further shared pointers to itself. The geometry and the job are shared
/// with every holder of a pointer from the getters; the material, the tool
/// library and the undo entries belong to the document.
///
/// Thread rules: no lock of its own; one thread at a time (the
/// user-interface thread, or a job-loading worker while the user-interface
/// thread only dispatches events). Every broadcast it posts runs the
/// watchers in the calling thread.

#include "camlib/tools/Material.h"
#include "camlib/tools/ToolLibrary.h"

#include <deque>
#include <memory>

class CGeometry;
class CJob;

namespace undo {
class tlUndo;
} // namespace undo

class CTolvaneDoc : public std::enable_shared_from_this<CTolvaneDoc>
{
public:
    /// The most entries the undo list keeps.
    static constexpr std::size_t kMaxUndo = 15;

    /// An empty polygon-mesh model, a new 3-axis job, the default material,
    /// an empty tool library and undo list, not modified.
    CTolvaneDoc();
    virtual ~CTolvaneDoc();
    CTolvaneDoc(const CTolvaneDoc&) = delete;
    CTolvaneDoc& operator=(const CTolvaneDoc&) = delete;

    std::shared_ptr<CGeometry> GetGeometry() const { return m_geometry; }
    /// Stores `geometry` (an empty pointer too) and, when it is not empty,
    /// posts geometry-changed. Job, undo list and modified flag stay.
    void SetGeometry(std::shared_ptr<CGeometry> geometry);
    std::shared_ptr<CJob> GetJob() const { return m_job; }
    /// Installs `job` (it may be the current job): it takes the current
    /// job's retract height and stock (posting stock-changed), a stock that
    /// is flat on some axis is replaced by one filling the geometry's box
    /// (posting again), and stock-changed is posted once more with the
    /// job's stock. `job` must have a setup.
    void SetJob(std::shared_ptr<CJob> job);
    Material GetMaterial() const { return m_material; }
    /// Copies the record in; posts nothing, leaves the modified flag.
    void SetMaterial(Material material) { m_material = std::move(material); }
    /// The document's own library, valid as long as the document.
    ToolLibrary* GetToolLibrary() { return &m_tools; }
    /// 1: millimetres.
    int GetUnits() const { return 1; }

    /// Appends `entry` (dropping the oldest beyond 15), sets the modified
    /// flag and posts undo-changed. False, with nothing changed or posted,
    /// for an empty entry.
    bool AddUndo(std::shared_ptr<undo::tlUndo> entry);
    /// Takes the newest entry off the list and runs it; sets the modified
    /// flag and posts undo-changed whatever it answers, and returns its
    /// answer. False, with nothing changed or posted, on an empty list.
    bool Undo();
    bool CanUndo() const { return !m_undo.empty(); }
    /// The entries, oldest first.
    const std::deque<std::shared_ptr<undo::tlUndo>>& GetUndoList() const { return m_undo; }
    /// Empties the undo list and posts undo-changed, also when it was empty.
    void ClearUndo();
    /// The document's flag or the job's.
    bool IsModified() const;
    /// Clears both flags.
    void ClearModified();
    /// Sets the document's flag; posts nothing.
    void SetModified() { m_modified = true; }

private:
    std::shared_ptr<CGeometry> m_geometry;
    std::shared_ptr<CJob> m_job;
    Material m_material;
    ToolLibrary m_tools;
    std::deque<std::shared_ptr<undo::tlUndo>> m_undo;
    bool m_modified = false;
};

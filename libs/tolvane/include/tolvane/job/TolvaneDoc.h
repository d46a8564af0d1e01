#pragma once
/// `CTolvaneDoc`: everything the user works on: the part geometry, the
/// machining job, the selected material, the tool library and the undo list,
/// with the modified mark that decides whether closing or opening asks to
/// save.
///
/// Changes: every change of what the job file stores goes through `Commit`
/// (or `Apply`, which makes the change and commits it): it records the undo
/// entry where the change has one, marks the operations it affects for
/// recalculation, increments the revision and posts document-changed. The
/// document is modified while its revision differs from the one last marked
/// saved, so a save marks only the revision it wrote and an edit that lands
/// during the save keeps the document modified.
///
/// Units: every length the document holds is in millimetres (`GetUnits`).
///
/// Ownership: always owned through std::shared_ptr and able to hand out
/// further shared pointers to itself. The geometry and the job are shared
/// with every holder of a pointer from the getters; the material, the tool
/// library and the undo entries belong to the document.
///
/// Thread rules: no lock of its own; one thread at a time. In the program
/// that is the user-interface thread, which draws it: work on a worker
/// (reading a job file, say) hands its result back to be installed there.
/// Every broadcast it posts runs the watchers in the calling thread.

#include "camlib/tools/Material.h"
#include "camlib/tools/ToolLibrary.h"

#include <cstdint>
#include <deque>
#include <functional>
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
    /// job's stock; then the change is committed (`Commit`, every operation
    /// stale, no undo entry), so the document is modified. `job` must have a
    /// setup.
    void SetJob(std::shared_ptr<CJob> job);
    Material GetMaterial() const { return m_material; }
    /// Copies the record in; posts nothing, leaves the modified mark (for
    /// loading; an edit goes through `Commit`).
    void SetMaterial(Material material) { m_material = std::move(material); }
    /// The document's own library, valid as long as the document.
    ToolLibrary* GetToolLibrary() { return &m_tools; }
    /// 1: millimetres.
    int GetUnits() const { return 1; }

    /// What a change makes stale.
    enum class Stale
    {
        /// No toolpath depends on it (material, retract height, the order
        /// or flags the operations keep themselves).
        Nothing,
        /// Every operation of every setup must be calculated again.
        AllOperations,
    };
    /// The one path by which a change the job file stores lands, called
    /// right after the change was made: puts `entry` on the undo list when
    /// it is not empty, marks every operation for recalculation when
    /// `stale` says so, increments the revision (so the document is
    /// modified) and posts document-changed.
    void Commit(Stale stale, std::shared_ptr<undo::tlUndo> entry = nullptr);
    /// Makes the change (`change` returns its undo entry, or an empty
    /// pointer where the change records none) and commits it; returns the
    /// entry.
    std::shared_ptr<undo::tlUndo> Apply(const std::function<std::shared_ptr<undo::tlUndo>()>& change,
                                        Stale stale);
    /// Counts the changes: every commit, undo, recorded entry and
    /// `SetModified` increments it; loading, saving and clearing leave it.
    std::uint64_t GetRevision() const { return m_revision; }

    /// Appends `entry` (dropping the oldest beyond 15), increments the
    /// revision and posts undo-changed. False, with nothing changed or
    /// posted, for an empty entry. Part of `Commit`, which changes should
    /// use.
    bool AddUndo(std::shared_ptr<undo::tlUndo> entry);
    /// Takes the newest entry off the list and runs it; whatever it answers,
    /// marks every operation for recalculation (an entry may restore
    /// anything), increments the revision and posts undo-changed and
    /// document-changed, and returns its answer. False, with nothing changed
    /// or posted, on an empty list.
    bool Undo();
    bool CanUndo() const { return !m_undo.empty(); }
    /// The entries, oldest first.
    const std::deque<std::shared_ptr<undo::tlUndo>>& GetUndoList() const { return m_undo; }
    /// Empties the undo list and posts undo-changed, also when it was empty.
    void ClearUndo();
    /// True while the revision differs from the one marked saved, or the
    /// job has its own flag set.
    bool IsModified() const;
    /// Marks the current revision saved (for a document just opened or
    /// made).
    void ClearModified() { MarkSaved(m_revision); }
    /// Marks `revision` (read before a save began) saved; the job's own flag
    /// is cleared only when no change came since.
    void MarkSaved(std::uint64_t revision);
    /// Increments the revision; posts nothing. Prefer `Commit`.
    void SetModified() { ++m_revision; }

private:
    std::shared_ptr<CGeometry> m_geometry;
    std::shared_ptr<CJob> m_job;
    Material m_material;
    ToolLibrary m_tools;
    std::deque<std::shared_ptr<undo::tlUndo>> m_undo;
    std::uint64_t m_revision = 0;
    std::uint64_t m_savedRevision = 0;
};

#pragma once
/// `tlReliefReplaceRelief`: the undo record that puts a saved copy of a
/// relief's height grid back. Made by `tlReliefModel::Snapshot` before an
/// operation changes the grid.
///
/// Ownership: the record owns its saved grid and refers to the relief
/// weakly, so a record that outlives its relief (a new part opened, a job
/// that failed to load) does nothing and answers false.
///
/// Thread rules: made and run on one thread at a time, like every record.

#include "relief/ReliefModel.h"
#include "tolvane/job/Undo.h"

#include <memory>
#include <string>

class tlReliefReplaceRelief : public undo::tlUndo
{
public:
    /// Keeps `saved` (not copied again), `name` and a weak reference to the
    /// relief.
    tlReliefReplaceRelief(std::shared_ptr<ReliefGrid> saved, std::wstring name,
                          std::weak_ptr<tlReliefModel> relief);

    double GetValue() const override { return 0.0; }
    std::wstring GetName() const override { return m_name; }
    void SetName(std::wstring name) override { m_name = std::move(name); }
    bool CanUndo() const override { return true; }
    /// Hands the saved grid itself to the relief's `ReplaceGrid` and answers
    /// its result; false when the relief is gone.
    bool Undo() override;
    bool CanRedo() const override { return false; }

private:
    std::shared_ptr<ReliefGrid> m_saved;
    std::wstring m_name;
    std::weak_ptr<tlReliefModel> m_relief;
};

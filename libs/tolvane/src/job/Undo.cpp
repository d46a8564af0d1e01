/*
 * Provides two kinds of undo record, neither with redo: one runs a stored function, the other
 * undoes a list of records as a single step. Both ignore SetName, so the name given to Create
 * stays.
 */
#include "tolvane/job/Undo.h"

#include <algorithm>

namespace {

class FunctionRecord final : public undo::tlUndo
{
public:
    FunctionRecord(std::wstring name, std::function<bool()> action)
        : m_action(std::move(action)), m_name(std::move(name))
    {}

    double GetValue() const override { return 0.0; }
    std::wstring GetName() const override { return m_name; }
    void SetName(std::wstring) override {}
    bool CanUndo() const override { return true; }
    // An empty function reports failure; calling it would throw std::bad_function_call.
    bool Undo() override { return m_action ? m_action() : false; }
    bool CanRedo() const override { return false; }

private:
    std::function<bool()> m_action;
    std::wstring m_name;
};

class GroupRecord final : public undo::tlUndo
{
public:
    GroupRecord(std::wstring name, std::vector<std::shared_ptr<undo::tlUndo>> records)
        : m_records(std::move(records)), m_name(std::move(name))
    {
        // Records arrive in the order the changes were made, so A, B, C is undone as C, B, A.
        std::reverse(m_records.begin(), m_records.end());
    }

    double GetValue() const override { return 0.0; }
    std::wstring GetName() const override { return m_name; }
    void SetName(std::wstring) override {}
    bool CanUndo() const override { return true; }
    // Stops at the first record that fails; those already undone stay undone. Null records are
    // skipped, and an empty group succeeds.
    bool Undo() override
    {
        for (const auto& record : m_records) {
            if (!record) continue;
            if (!record->Undo()) return false;
        }
        return true;
    }
    bool CanRedo() const override { return false; }

private:
    std::vector<std::shared_ptr<undo::tlUndo>> m_records;
    std::wstring m_name;
};

} // namespace

std::shared_ptr<undo::tlUndo> tlUndoFunction::Create(std::wstring name, std::function<bool()> action)
{
    return std::make_shared<FunctionRecord>(std::move(name), std::move(action));
}

std::shared_ptr<undo::tlUndo> tlUndoVec::Create(std::wstring name,
                                                std::vector<std::shared_ptr<undo::tlUndo>> records)
{
    return std::make_shared<GroupRecord>(std::move(name), std::move(records));
}

#pragma once
/// Undo records: one undoable change each, a name and an action that puts
/// the document back as it was before the change and reports whether that
/// worked. The document keeps the newest records and runs the newest one on
/// Undo; nothing redoes a change.
///
/// Records are made on the heap through the two factories below and held as
/// std::shared_ptr<undo::tlUndo>. Thread rules: made and undone on the
/// user-interface thread; a record holds no lock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace undo {

class tlUndo
{
public:
    virtual ~tlUndo() = default;

    /// A number each kind of record reports; 0 for the records made here.
    virtual double GetValue() const = 0;
    virtual std::wstring GetName() const = 0;
    /// The records made here keep the name given to their factory.
    virtual void SetName(std::wstring name) = 0;
    /// True for every record.
    virtual bool CanUndo() const = 0;
    /// Reverses the change; true on success. Never throws of its own.
    virtual bool Undo() = 0;
    /// False for every record.
    virtual bool CanRedo() const = 0;
};

} // namespace undo

/// A record that reverses its change by calling one function.
class tlUndoFunction
{
public:
    tlUndoFunction() = delete;
    /// A record named `name` whose `Undo` calls `action` (never empty) and
    /// returns its answer.
    static std::shared_ptr<undo::tlUndo> Create(std::wstring name, std::function<bool()> action);
};

/// A named group of records undone together, the last recorded first.
class tlUndoVec
{
public:
    tlUndoVec() = delete;
    /// A group of `records`, given in the order the changes were made. Its
    /// `Undo` undoes them from the last to the first, skips empty pointers,
    /// stops at the first that fails and answers false then; an empty group
    /// answers true.
    static std::shared_ptr<undo::tlUndo> Create(std::wstring name,
                                                std::vector<std::shared_ptr<undo::tlUndo>> records);
};

#pragma once
/// `tlReliefOperation`: an editing step applied to the height grid of a
/// relief, with parameters the user edits in a dialog, a name, a one-line
/// description and a script text, an enabled flag, a dirty flag and a
/// revision counter. It runs without user interaction on a relief, hands
/// back an undo record and reports progress.
///
/// Ownership: always created and held through std::shared_ptr
/// (`EditParameters` gives its undo record a shared pointer to the
/// operation itself).
///
/// Thread rules: one thread at a time: the user-interface thread for
/// `EditParameters`, the caller's worker thread for `SilentExecute`.

#include "tolvane/job/Undo.h"

#include <wx/image.h>

#include <memory>
#include <string>

class tlReliefModel;
class tlProgressBar;

class tlReliefOperation : public std::enable_shared_from_this<tlReliefOperation>
{
public:
    virtual ~tlReliefOperation() = default;

    /// A new operation of the same kind and parameters; dirty, with the
    /// revision one above this one's.
    virtual std::shared_ptr<tlReliefOperation> Clone() const = 0;
    virtual bool IsApplicable(tlReliefModel* relief) const = 0;
    /// A small picture of the operation.
    virtual wxImage GetIcon() const = 0;
    /// One line with the current parameters, translated.
    virtual std::wstring GetDescription() const = 0;
    /// A call in the script vocabulary that recreates the operation.
    virtual std::string GetScript() const = 0;
    virtual const char* GetName() const = 0;
    /// Asked first by `SilentExecute`; false makes it return false at once.
    virtual bool CanExecute(tlReliefModel* relief) const = 0;
    /// Runs the operation on `relief` without dialogs: stores the relief's
    /// snapshot record in `undo` before the relief changes; stops early when
    /// `progress` asks (keeping what was computed) and still answers true.
    /// False only when `CanExecute` refuses, with nothing changed.
    virtual bool SilentExecute(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo,
                               std::shared_ptr<tlProgressBar> progress) = 0;
    virtual bool CanEditParameters() const = 0;
    virtual bool QueryFlag() const = 0;
    /// Lets the user edit the parameters. Accepted: true, dirty, revision +1,
    /// and `undo` holds a record that restores the old parameters.
    /// Cancelled: false, `undo` empty, nothing changed.
    virtual bool EditParameters(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsDirty() const = 0;
    virtual int GetRevision() const = 0;
    /// Takes over the parameters of an operation of the same kind (dirty,
    /// revision = source's + 1); false, nothing changed, for another kind.
    virtual bool CopyParameters(std::shared_ptr<tlReliefOperation> source) = 0;
    /// The size in bytes of the concrete object.
    virtual int GetSize() const = 0;

    /// The undo record of a parameter edit: keeps the operation and a clone
    /// made before the edit, and copies the clone's parameters back.
    class UndoEditParameters : public undo::tlUndo
    {
    public:
        explicit UndoEditParameters(std::shared_ptr<tlReliefOperation> operation);

        double GetValue() const override { return 0.004; }
        std::wstring GetName() const override { return m_name; }
        void SetName(std::wstring name) override { m_name = std::move(name); }
        bool CanUndo() const override { return true; }
        /// False when nothing else holds the operation any more, or either
        /// pointer is empty; otherwise the answer of `CopyParameters`.
        bool Undo() override;
        bool CanRedo() const override { return false; }

    private:
        std::shared_ptr<tlReliefOperation> m_operation;
        std::shared_ptr<tlReliefOperation> m_saved;
        std::wstring m_name;
    };
};

#pragma once
/// `StockDialog`: "Define Stock", where the user sets the stock block's size
/// and its margins around the part. Built from the embedded layout
/// "ID_DLGDEFINESTOCK2"; the caller fills `values` (millimetres) and
/// `displayMM`, calls `Run` and reads `values` back after OK. While the user
/// types, each axis keeps size = part + both margins (see StockRules).
///
/// Thread rules: user-interface thread.

#include "dialogs/StockRules.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

class StockDialog : public wxDialog
{
public:
    /// Loads the layout (no parent window) and binds the handlers.
    StockDialog();

    /// Shows the values, runs the dialog modally; true on OK (the values then
    /// hold what was entered).
    bool Run();
    /// Writes every value into its field (no text event, fields unmodified).
    void UpdateControls();
    /// Reads every field into the values; with `check`, refuses a size that
    /// is not greater than zero (message, focus on the field) and answers
    /// false.
    bool ReadControls(bool check);
    bool ValidateValues() { return ReadControls(true); }

    StockRules values;
    bool displayMM = true;

private:
    // Field kinds: a size or a low or high margin of one axis.
    enum class Kind
    {
        Size,
        Low,
        High
    };
    struct Field
    {
        wxTextCtrl* control = nullptr;
        Kind kind = Kind::Size;
        int axis = 0;
        bool modified = false;
    };

    void InitWidgetsFromXRC();
    void ApplyRule(Field& field);
    void Refill();

    Field m_fields[9];
    wxCheckBox* m_fixed = nullptr;
};

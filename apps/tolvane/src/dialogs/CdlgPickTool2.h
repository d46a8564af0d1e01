#pragma once
/// The tool list ("Select Tool"): the document's tool library as a table,
/// where the user adds, deletes, copies and edits tools and picks one. It is
/// the only window that edits the library; every change acts on the library
/// at once and saves the tool file at once. Add, Edit and Copy edit in the
/// one tool editor (`EditTool`), checked against the current machine.
///
/// It installs itself as the list the controller's tool picker runs
/// (`CTolvane::SetToolListDialog`); after the modal run the picker reads
/// `m_selectedIndex`. Row i shows library index i.
///
/// Ownership: the dialog keeps no copy of the library: each action fetches
/// it again from the controller it was given, which must outlive the dialog.
/// Thread rules: user-interface thread only; the dialog is modal.

#include <wx/dialog.h>

#include <array>
#include <memory>
#include <string>

class CTolvane;
class CTool;
class ToolLibrary;
class wxListCtrl;
class wxListEvent;

/// The six cells of a tool's row: number, type, diameter, corner radius (a
/// bull mill's only), flute length (when above 0) and taper angle (when
/// above 0), lengths in the tool's own unit with 3 decimals and the unit.
std::array<std::wstring, 6> ToolListCells(const CTool& tool);

class CdlgPickTool2 : public wxDialog
{
    wxDECLARE_EVENT_TABLE();

public:
    /// Builds the list over `parent` with the row `startIndex` selected (-1:
    /// none), editing `controller`'s library (the process's controller when
    /// null).
    CdlgPickTool2(wxWindow* parent, int startIndex, CTolvane* controller = nullptr);
    ~CdlgPickTool2() override;

    /// Rebuilds columns and rows, then selects the remembered row again, or
    /// forgets it when it is no longer a library index.
    void FillList();
    /// Selects `row` alone; a row outside the list clears every row. True.
    bool SelectItem(int row);
    /// The first selected row, or -1.
    int GetSelectedItem() const;

    void OnDone(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnItemActivated(wxListEvent& event);

    /// The remembered library index, read by the picker after the run.
    int m_selectedIndex = -1;

private:
    ToolLibrary* Library() const;
    /// `tool` in the tool editor with the current machine's limits, OK
    /// refusing what the library would not take as a new tool (`replacing`
    /// -1) or in place of its tool at `replacing`; true after OK.
    bool EditInEditor(const std::shared_ptr<CTool>& tool, int replacing);
    /// Edits `tool` and, after OK, appends it to the library and selects the
    /// last row; a tool the library does not take is reported and the
    /// selection stays.
    void AddEdited(const std::shared_ptr<CTool>& tool);
    /// After any change of the library: rebuilds the rows, selects `row`
    /// when it is one, and saves the tool file, so no change waits for the
    /// program's exit to reach it.
    void LibraryChanged(int row);

    CTolvane* m_controller;
    wxListCtrl* m_list = nullptr;
};

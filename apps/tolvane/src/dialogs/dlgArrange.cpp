/*
 * Builds the arrange dialog, keeps its last alignment choice and offset for the program run, and
 * forwards button presses to `target`, which does the actual work. Creation builds the controls
 * first and then fills them from the kept settings. A successful Align press writes the settings
 * back before passing them on, so the next dialog created starts with them. Without a `target` the
 * handlers do nothing.
 */
#include "dialogs/dlgArrange.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The event table repeats the Done, Align and Flip numbers as literals, so a change here must be
// made there too or the button loses its handler.
constexpr int kDoneId = 10002;
constexpr int kAlignId = 10003;
constexpr int kOffsetId = 10004;
constexpr int kAlignToId = 10005;
constexpr int kFlipId = 10009;

// Kept for the program run only, shared by every arrange dialog.
ArrangeAlignSettings g_kept;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

ArrangeAlignSettings GetArrangeAlignSettings()
{
    return g_kept;
}

// A dialog already open does not pick this up, because the kept settings are read into the
// controls only in Create; its next accepted Align overwrites them.
void SetArrangeAlignSettings(const ArrangeAlignSettings& settings)
{
    g_kept = settings;
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgArrange, wxDialog);

wxBEGIN_EVENT_TABLE(dlgArrange, wxDialog) EVT_CLOSE(dlgArrange::OnClose) EVT_BUTTON(10009, dlgArrange::OnFlip)
    EVT_BUTTON(10003, dlgArrange::OnAlign) EVT_BUTTON(10002, dlgArrange::OnDone) wxEND_EVENT_TABLE()

        dlgArrange::dlgArrange()
{
    Init();
}

// The result of Create is not passed on; a caller that needs to know whether it succeeded has to
// use the default constructor and call Create itself.
dlgArrange::dlgArrange(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgArrange::~dlgArrange() = default;

void dlgArrange::Init()
{
    m_transformBox = nullptr;
    m_alignBox = nullptr;
    m_alignTo = nullptr;
    m_offset = nullptr;
    m_offsetUnit = nullptr;
}

bool dlgArrange::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    // CreateControls is handed over as a callback, and the lines after this call rely on it having
    // run, since they use the control pointers it sets.
    if (!CreateCommonDialog(*this, parent, id, caption, pos, size, style, false,
                            [this] { CreateControls(); }))
        return false;

    // The display unit has to be known before the offset and its label are written; OnAlign later
    // reads the offset back with the same stored unit, so both directions agree.
    m_displayMM = GetDisplayMM(*CTolvane::GetPreferences());
    tlGUI::SetChoiceIndex(m_alignTo, g_kept.alignTo);
    tlGUI::SetCtrlLength(m_offset, g_kept.offsetMM, m_displayMM, -1);
    tlGUI::SetLengthUnitLabel(m_offsetUnit, m_displayMM);
    return true;
}

void dlgArrange::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, Tr("Select one or more objects in the 3D view.")), 0,
             wxALIGN_CENTER | wxALL, 15);

    auto* transform = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Transform"));
    // The static box, not the dialog, is the parent of the controls in this group;
    // SetSelectedCount depends on that to switch them all through the box.
    m_transformBox = transform->GetStaticBox();
    top->Add(transform, 0, wxEXPAND | wxALL, 5);
    // Four columns hold the label and the three axis buttons in a single row.
    auto* rotate = new wxFlexGridSizer(4, 0, 0);
    transform->Add(rotate, 0, wxALIGN_CENTER | wxALL, 5);
    rotate->Add(new wxStaticText(m_transformBox, wxID_STATIC, Tr("Rotate Around:")), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 5);
    for (const char* axis : {"X", "Y", "Z"})
        rotate->Add(
            new wxButton(m_transformBox, wxID_ANY, Tr(axis), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
            0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    transform->Add(new wxButton(m_transformBox, kFlipId, Tr("Flip"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "flip"),
                   0, wxALIGN_CENTER | wxALL, 5);
    transform->Add(new wxButton(m_transformBox, wxID_ANY, Tr("Move")), 0, wxALIGN_CENTER | wxALL, 5);

    auto* align = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Align Z Position"));
    m_alignBox = align->GetStaticBox();
    top->Add(align, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    align->Add(grid, 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(new wxStaticText(m_alignBox, wxID_STATIC, Tr("Align To:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    wxArrayString faces;
    // The order matters: OnAlign treats index 0 as the stock bottom, and the index itself is what
    // the kept settings store.
    faces.Add(Tr("Stock Bottom"));
    faces.Add(Tr("Stock Top"));
    m_alignTo = new wxChoice(m_alignBox, kAlignToId, wxDefaultPosition, wxDefaultSize, faces, 0,
                             wxDefaultValidator, "alignTo");
    grid->Add(m_alignTo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the third column of the first row. Without it the offset label would move up beside
    // the choice, and the field and unit would no longer line up under it.
    grid->Add(5, 5);
    grid->Add(new wxStaticText(m_alignBox, wxID_STATIC, Tr("Offset Distance:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_offset = new wxTextCtrl(m_alignBox, kOffsetId, wxEmptyString, wxDefaultPosition, wxSize(80, -1), 0,
                              wxDefaultValidator, "offset");
    grid->Add(m_offset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The text is only a placeholder; Create replaces it with the unit label.
    m_offsetUnit = new wxStaticText(m_alignBox, wxID_STATIC, "Static text");
    grid->Add(m_offsetUnit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    align->Add(new wxButton(m_alignBox, kAlignId, Tr("Align"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "align"),
               0, wxALIGN_CENTER | wxALL, 5);

    top->Add(new wxButton(this, kDoneId, Tr("Done"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                          "done"),
             0, wxALIGN_CENTER | wxALL, 5);
}

// Needs a dialog whose controls have been created, as both box pointers are used unchecked. Zero
// or a negative count disables both groups, while the Done button, a child of the dialog itself,
// stays usable.
void dlgArrange::SetSelectedCount(int count)
{
    const bool enable = count > 0;
    // The controls are children of the boxes, so they follow them.
    m_transformBox->Enable(enable);
    m_alignBox->Enable(enable);
}

wxBitmap dlgArrange::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgArrange::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Does the same as Done. The event is neither skipped nor answered by destroying the window here,
// so what becomes of the dialog is left to `target`.
void dlgArrange::OnClose(wxCloseEvent&)
{
    if (target) target->Finish();
}

void dlgArrange::OnFlip(wxCommandEvent&)
{
    if (target) target->Flip();
}

void dlgArrange::OnAlign(wxCommandEvent&)
{
    if (!target) return;
    // Text without a number would read as 0, a place the user never asked for.
    if (!tlGUI::HasLeadingNumber(m_offset->GetValue().ToStdWstring())) {
        // Returns before the kept settings are touched, so a refused offset leaves both the
        // earlier offset and the earlier face choice in place.
        tlGUI::RefuseEntry(m_offset, tlGUI::NotANumberMessage(tlGUI::Translate("Offset Distance")));
        return;
    }
    tlGUI::GetChoiceIndex(m_alignTo, g_kept.alignTo);
    tlGUI::GetCtrlLength(m_offset, g_kept.offsetMM, m_displayMM);
    // Passes true for the stock bottom: with "Stock Top" chosen the index is 1 and the first
    // argument is false. The offset comes from the kept settings, not from the control's text.
    target->AlignZ(g_kept.alignTo == 0, g_kept.offsetMM);
}

void dlgArrange::OnDone(wxCommandEvent&)
{
    if (target) target->Finish();
}

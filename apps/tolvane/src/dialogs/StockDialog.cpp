/*
 * Lets the user edit a stock block's size and margins, nine linked fields over one StockRules
 * object. An edited field is applied on Enter or when it loses focus: its text is checked, the
 * matching rule changes the values, and every field is rewritten from them. The buttons change the
 * values directly and refill in the same way. The caller sets values and displayMM after
 * construction and before Run. OK reads everything once more and closes only if all of it is
 * accepted.
 */
#include "dialogs/StockDialog.h"

#include "controller/ControllerShell.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

int Decimals(bool mm)
{
    return mm ? 3 : 4;
}

} // namespace

StockDialog::StockDialog()
{
    InitWidgetsFromXRC();
}

void StockDialog::InitWidgetsFromXRC()
{
    // Over the main window, not in the middle of the screen.
    wxXmlResource::Get()->LoadDialog(this, GetDialogParent(), "ID_DLGDEFINESTOCK2");
    CentreOnParent();
    ShowAtOnce(*this);
    struct Name
    {
        const char* id;
        Kind kind;
        int axis;
    };
    // The order matters. The position is the field number given to StockEntryMessage and used by
    // the centre buttons, and the three sizes must come first so that an axis number is also the
    // index of its size field.
    static const Name names[9] = {
        {"idXSize", Kind::Size, 0},      {"idYSize", Kind::Size, 1},       {"idZSize", Kind::Size, 2},
        {"idLeftMargin", Kind::Low, 0},  {"idRightMargin", Kind::High, 0}, {"idFrontMargin", Kind::Low, 1},
        {"idBackMargin", Kind::High, 1}, {"idBottomMargin", Kind::Low, 2}, {"idTopMargin", Kind::High, 2},
    };
    for (int i = 0; i < 9; ++i) {
        Field& field = m_fields[i];
        field.control = dynamic_cast<wxTextCtrl*>(FindWindow(XRCID(names[i].id)));
        field.kind = names[i].kind;
        field.axis = names[i].axis;
        // A field the layout lacks stays null and gets no handlers; UpdateControls passes over it.
        if (!field.control) continue;
        // The reference points into m_fields, a member array, so it stays valid as long as the
        // dialog does.
        field.control->Bind(wxEVT_TEXT, [&field](wxCommandEvent& event) {
            field.modified = true;
            event.Skip();
        });
        field.control->Bind(wxEVT_TEXT_ENTER, [this, &field](wxCommandEvent&) { ApplyRule(field); });
        // Merely tabbing through a field must not apply its rounded text, so only an edited one
        // counts. Skip lets the control finish its own focus handling.
        field.control->Bind(wxEVT_KILL_FOCUS, [this, &field](wxFocusEvent& event) {
            if (field.modified) ApplyRule(field);
            event.Skip();
        });
    }
    m_fixed = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("idFixedStock")));

    // The action is copied into the handler because this function's locals are gone by the time a
    // button is pressed. Refill then shows what the action changed.
    auto bindButton = [this](const char* id, auto action) {
        if (wxWindow* button = FindWindow(XRCID(id)))
            button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) {
                action();
                Refill();
            });
    };
    bindButton("idFitGeometry", [this] { values.FitToGeometry(); });
    // A centre button reads only its own two margins.
    auto center = [this](int low, int high, int axis) {
        return [this, low, high, axis] {
            for (const int i : {low, high}) {
                std::wstring text;
                tlGUI::GetCtrlText(m_fields[i].control, text);
                const std::wstring refusal = StockEntryMessage(i, text, displayMM);
                if (!refusal.empty()) {
                    tlGUI::RefuseEntry(m_fields[i].control, refusal);
                    return;
                }
            }
            // Reached only when both texts have been accepted, so a refused margin never leaves
            // one side stored without the other.
            tlGUI::GetCtrlLength(m_fields[low].control, values.low[axis], displayMM);
            tlGUI::GetCtrlLength(m_fields[high].control, values.high[axis], displayMM);
            values.Center(axis);
        };
    };
    // The numbers are positions in the names table: 3 and 4 are the left and right margins,
    // followed by axis 0.
    bindButton("idCenterX", center(3, 4, 0));
    bindButton("idCenterY", center(5, 6, 1));
    bindButton("idCenterZ", center(7, 8, 2));
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // The event is not skipped, so the standard OK handling does not close the dialog
            // after a refusal.
            if (ValidateValues()) EndModal(wxID_OK);
        });
}

void StockDialog::ApplyRule(Field& field)
{
    std::wstring text;
    tlGUI::GetCtrlText(field.control, text);
    // The field's position is found by pointer subtraction, so the argument must be an element of
    // m_fields itself, not a copy. The front margin, for example, gives 5.
    const std::wstring refusal = StockEntryMessage(static_cast<int>(&field - m_fields), text, displayMM);
    if (!refusal.empty()) {
        // Nothing moves, and the field keeps what was typed, so that the
        // message speaks of the text in front of the user, who mends it
        // there. Unmarked, leaving the field asks no second time; OK and
        // the next refill still see the text.
        field.modified = false;
        tlGUI::RefuseEntry(field.control, refusal);
        return;
    }
    double entered = 0;
    tlGUI::GetCtrlLength(field.control, entered, displayMM);
    // Picks up the tick box before the rule runs, so that the rule works with its present state.
    if (m_fixed) values.fixed = m_fixed->GetValue();
    switch (field.kind) {
    case Kind::Size:
        values.SetSize(field.axis, entered);
        break;
    case Kind::Low:
        values.SetLow(field.axis, entered);
        break;
    case Kind::High:
        values.SetHigh(field.axis, entered);
        break;
    }
    // One entry can change other values on its axis, as size equals part plus both margins, so all
    // fields are rewritten.
    Refill();
}

void StockDialog::Refill()
{
    // Must precede UpdateControls, which sets the box from values.fixed and would otherwise undo a
    // tick the user has just made.
    if (m_fixed) values.fixed = m_fixed->GetValue();
    UpdateControls();
}

bool StockDialog::Run()
{
    // Done here rather than in the constructor, because the caller chooses displayMM and fills the
    // values in between.
    tlGUI::SetUnitsHint(FindWindow(XRCID("idUnitsText")), displayMM);
    UpdateControls();
    return ShowModal() == wxID_OK;
}

void StockDialog::UpdateControls()
{
    for (Field& field : m_fields) {
        if (!field.control) continue;
        const double mm = field.kind == Kind::Size  ? values.size[field.axis]
                          : field.kind == Kind::Low ? values.low[field.axis]
                                                    : values.high[field.axis];
        tlGUI::SetCtrlLength(field.control, mm, displayMM, Decimals(displayMM));
        // The field now shows the stored value, so losing focus must not apply it again.
        field.modified = false;
    }
    if (m_fixed) tlGUI::SetCheck(m_fixed, values.fixed);
}

bool StockDialog::ReadControls(bool check)
{
    // All texts are checked before any is stored, so a refused text leaves the values as they
    // were.
    if (check)
        for (int i = 0; i < kStockFieldCount; ++i) {
            if (!m_fields[i].control) continue;
            std::wstring text;
            tlGUI::GetCtrlText(m_fields[i].control, text);
            const std::wstring refusal = StockEntryMessage(i, text, displayMM);
            if (!refusal.empty()) return tlGUI::RefuseEntry(m_fields[i].control, refusal);
        }
    for (Field& field : m_fields) {
        if (!field.control) continue;
        double& target = field.kind == Kind::Size  ? values.size[field.axis]
                         : field.kind == Kind::Low ? values.low[field.axis]
                                                   : values.high[field.axis];
        tlGUI::GetCtrlLength(field.control, target, displayMM);
    }
    if (m_fixed) tlGUI::GetCheck(m_fixed, values.fixed);
    // Without check the fields are stored and no size is tested.
    if (!check) return true;
    static const char* const axisNames[3] = {"X", "Y", "Z"};
    // The sizes are tested after being stored, so the values may already hold a refused size when
    // this returns false.
    for (int axis = 0; axis < 3; ++axis)
        if (!tlGUI::CheckPositiveLength(m_fields[axis].control, values.size[axis], displayMM,
                                        tlGUI::Translate(axisNames[axis])))
            return false;
    return true;
}

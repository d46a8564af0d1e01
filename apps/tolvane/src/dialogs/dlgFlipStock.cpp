/*
 * Shows the size of the geometry beside an editable stock size and returns the stock size in the
 * stockSize member. Run loads the picture, fills the controls from the members and starts the
 * modal loop; OK passes the three stock texts through ValidateValues to ReadFlipStock and closes
 * only if none is refused. Width, height and thickness keep the order x, y, z throughout, because
 * a refusal names its field by index.
 */
#include "dialogs/dlgFlipStock.h"

#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "gui/UIScale.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Upper limits for one side of the stock, each in its own display unit; neither is computed from
// the other, so changing one leaves the other as it is.
constexpr double kMaxStockMM = 6000.0;
constexpr double kMaxStockIn = 180.0;

} // namespace

EntryFailure ReadFlipStock(const std::array<std::wstring, 3>& texts, bool isMM, bool report, Point& stock)
{
    // All three sides are stored before any check, so `stock` is overwritten even when the entry
    // is then refused.
    stock.x = tlGUI::ParseLength(texts[0], isMM);
    stock.y = tlGUI::ParseLength(texts[1], isMM);
    stock.z = tlGUI::ParseLength(texts[2], isMM);
    if (!report) return {};
    const char* names[3] = {"Stock Width", "Stock Height", "Stock Thickness"};
    for (int i = 0; i < 3; ++i) {
        // The typed text is checked rather than the stored number. With "300", "7000" and "20" in
        // millimetre display, width passes, height exceeds 6000 and the result carries field 1;
        // thickness is not looked at until height is corrected.
        std::wstring message = tlGUI::LengthEntryMessage(texts[i], isMM, 0.0, kMaxStockMM, 0.0, kMaxStockIn,
                                                         tlGUI::Translate(names[i]));
        if (!message.empty()) return {i, std::move(message)};
    }
    return {};
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgFlipStock, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgFlipStock, wxDialog)
wxEND_EVENT_TABLE();
// clang-format on

dlgFlipStock::dlgFlipStock()
{
    // Makes no window; Create has to follow before Run or any other method that uses the controls.
    Init();
}

dlgFlipStock::dlgFlipStock(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool dlgFlipStock::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // CreateControls goes in as a callback because the controls need the finished window as their
    // parent.
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgFlipStock::Init()
{
    // Belongs before Create; a later call would lose the pointers to the existing controls.
    m_geometryWidth = m_geometryHeight = m_geometryThickness = nullptr;
    m_stockPicture = nullptr;
    m_stockWidth = m_stockHeight = m_stockThickness = nullptr;
    m_unitsLabel = nullptr;
    m_ok = m_cancel = nullptr;
}

void dlgFlipStock::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* geometryBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Geometry Size"));
    top->Add(geometryBox, 0, wxEXPAND | wxALL, FromDIP(5));
    auto* geometryGrid = new wxFlexGridSizer(0, 2, 0, 0);
    geometryBox->Add(geometryGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));
    // Adds a label and its field together, which fills exactly one row of the two-column grid.
    // `box` must be the static box that the grid lies in, since it becomes the parent of both
    // controls.
    auto addField = [this](wxWindow* box, wxFlexGridSizer* grid, const wxString& label, int id, bool wide,
                           bool readOnly) {
        grid->Add(new wxStaticText(box, wxID_STATIC, label), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
        auto* field =
            new wxTextCtrl(box, id, wxEmptyString, wxDefaultPosition,
                           wide ? FromDIP(wxSize(80, -1)) : wxDefaultSize, readOnly ? wxTE_READONLY : 0);
        grid->Add(field, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
        return field;
    };
    wxWindow* geometryParent = geometryBox->GetStaticBox();
    // The geometry fields are read-only and ValidateValues doesn't read them; they are there for
    // comparison with the stock.
    m_geometryWidth = addField(geometryParent, geometryGrid, _("Width (X)"), ID_GEOMETRY_WIDTH, true, true);
    m_geometryHeight =
        addField(geometryParent, geometryGrid, _("Height (Y)"), ID_GEOMETRY_HEIGHT, false, true);
    m_geometryThickness =
        addField(geometryParent, geometryGrid, _("Thickness (Z)"), ID_GEOMETRY_THICKNESS, false, true);

    auto* stockBox = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Stock Size"));
    top->Add(stockBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));
    wxWindow* stockParent = stockBox->GetStaticBox();
    // Left empty here; Run loads the picture.
    m_stockPicture = new wxStaticBitmap(stockParent, wxID_STATIC, wxNullBitmap);
    stockBox->Add(m_stockPicture, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
    auto* stockGrid = new wxFlexGridSizer(0, 2, 0, 0);
    stockBox->Add(stockGrid, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
    m_stockWidth = addField(stockParent, stockGrid, _("Width (X)"), ID_STOCK_WIDTH, true, false);
    m_stockHeight = addField(stockParent, stockGrid, _("Height (Y)"), ID_STOCK_HEIGHT, false, false);
    m_stockThickness = addField(stockParent, stockGrid, _("Thickness (Z)"), ID_STOCK_THICKNESS, false, false);

    m_unitsLabel = new wxStaticText(this, wxID_STATIC, _("Static text"));
    top->Add(m_unitsLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, FromDIP(5));
    m_ok = new wxButton(this, wxID_OK, _("OK"));
    buttons->Add(m_ok, 0, wxALL, FromDIP(5));
    m_cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->Add(m_cancel, 0, wxALL, FromDIP(5));

    // Needs m_ok and m_cancel, so it follows the creation of the buttons.
    BindButtons();
}

void dlgFlipStock::BindButtons()
{
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    // A refused entry leaves the dialog open for correction. The event is not skipped, so the
    // default OK handling of wxDialog can't close it anyway.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ValidateValues(true)) EndModal(wxID_OK);
    });
}

std::array<wxTextCtrl*, 3> dlgFlipStock::StockFields() const
{
    // The order must match the texts and names in ReadFlipStock: field 1 of a refusal has to be
    // the height control.
    return {m_stockWidth, m_stockHeight, m_stockThickness};
}

bool dlgFlipStock::Run()
{
    // Loaded before Layout and Fit so that the window is sized with the picture in it.
    tlGUI::SetResourceBitmap("stock_box.png", m_stockPicture, 3.0);
    Layout();
    Fit();
    UpdateControls();
    // On false, stockSize may still hold numbers from an OK that was refused before the user
    // cancelled, so callers should use it only on true.
    return ShowModal() == wxID_OK;
}

void dlgFlipStock::UpdateControls()
{
    // Overwrites the text in the fields with the members, so entries not yet read by
    // ValidateValues are lost.
    tlGUI::SetUnitsHint(m_unitsLabel, displayMM);
    tlGUI::SetCtrlLength(m_geometryWidth, geometrySize.x, displayMM, -1);
    tlGUI::SetCtrlLength(m_geometryHeight, geometrySize.y, displayMM, -1);
    tlGUI::SetCtrlLength(m_geometryThickness, geometrySize.z, displayMM, -1);
    tlGUI::SetCtrlLength(m_stockWidth, stockSize.x, displayMM, -1);
    tlGUI::SetCtrlLength(m_stockHeight, stockSize.y, displayMM, -1);
    tlGUI::SetCtrlLength(m_stockThickness, stockSize.z, displayMM, -1);
}

bool dlgFlipStock::ValidateValues(bool report)
{
    const std::array<wxTextCtrl*, 3> fields = StockFields();
    std::array<std::wstring, 3> texts;
    for (size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->GetValue().ToStdWstring();
    // Writes straight into the stockSize member, whether or not the entry is accepted.
    const EntryFailure failure = ReadFlipStock(texts, displayMM, report, stockSize);
    if (failure.Failed())
        return tlGUI::RefuseEntry(fields[static_cast<size_t>(failure.field)], failure.message);
    return true;
}

wxBitmap dlgFlipStock::GetBitmapResource(const wxString&)
{
    // Ignores the name; the one picture of this dialog is set in Run.
    return wxNullBitmap;
}

wxIcon dlgFlipStock::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

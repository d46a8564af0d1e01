/*
 * Fills a read-only dialog from a geometry's bounding corners and, for a polygon-mesh model, its
 * triangle count. The constructor does the work in a fixed order: `CreateLayout` makes the labels
 * under known ids, then `FindControl` fetches them by id to receive the texts the two free
 * functions build. The ids are the only link between layout and filling, so both must number the
 * values alike. The dialog keeps no reference to the geometry once it is built.
 */
#include "dialogs/CdlgGeomProp.h"

#include "platform/TranslatedText.h"

#include "tl/core/Exception.h"
#include "tl/core/dimension.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// Shared by the axis and row headings, so a lookup by id cannot tell them apart; a label that is
// filled later needs an id of its own.
constexpr int kFixedLabelId = 20003;
constexpr int kFirstValueId = 20037; // 20037 to 20045: min X..Z, max X..Z, size X..Z
constexpr int kTriangleCountId = 20070;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

// The corners are converted before the sizes are taken, so all nine values share one unit: with
// `units` 0, X from 25.4 to 76.2 gives 1, 3 and a size of 2. `min` and `max` are copies, so the
// division leaves the caller's corners in millimetres.
std::array<std::wstring, 9> GeomPropValueTexts(Point min, Point max, int units)
{
    const int decimals = units == 1 ? 2 : 3;
    if (units == 0) {
        min /= 25.4;
        max /= 25.4;
    }
    const double values[9] = {min.x, min.y,         min.z,         max.x,        max.y,
                              max.z, max.x - min.x, max.y - min.y, max.z - min.z};
    std::array<std::wstring, 9> texts;
    for (int i = 0; i < 9; ++i)
        texts[i] = Dimension(static_cast<Dimension::Units>(units), values[i]).ToWString(decimals, true);
    return texts;
}

std::wstring GeomPropTriangleText(std::optional<std::uint32_t> count)
{
    if (!count) return {};
    return tlGUI::FormatTranslated("{} Triangles", {std::to_wstring(*count)});
}

wxBEGIN_EVENT_TABLE(CdlgGeomProp, wxDialog) EVT_BUTTON(wxID_OK, CdlgGeomProp::OnOK) wxEND_EVENT_TABLE()

    CdlgGeomProp::CdlgGeomProp(wxWindow* parent, CGeometry* geometry, int units)
{
    // Checked before the window exists, so a refused call leaves nothing
    // on screen and nothing to destroy.
    if (!geometry) throw tl::Exception("CdlgGeomProp::CdlgGeomProp() Invalid Geometry");
    Create(parent, wxID_ANY, Tr("Geometry Properties"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "dialog");
    wxSizer* top = CreateLayout();
    SetSizer(top);
    top->SetSizeHints(this);
    Centre(wxBOTH);

    Point min, max;
    geometry->GetMinMax(min, max);
    const std::array<std::wstring, 9> texts = GeomPropValueTexts(min, max, units);
    // The index follows the grid row by row: maximum Y is `texts[4]` and sits in row 1, axis 1,
    // under id 20037 + 1 * 3 + 1 = 20041.
    for (int i = 0; i < 9; ++i) FindControl(kFirstValueId + i)->SetLabel(texts[i]);

    std::optional<std::uint32_t> count;
    // The cast is null for any other geometry; the count then stays empty and the line blank,
    // rather than showing a zero.
    if (auto* model = dynamic_cast<CPolygonModel2*>(geometry)) count = model->GetTriangleCount();
    FindControl(kTriangleCountId)->SetLabel(GeomPropTriangleText(count));
    // The count label was laid out without text, so the sizer has to run again to give the line
    // its room.
    Layout();
    GetSizer()->SetSizeHints(this);
}

CdlgGeomProp::~CdlgGeomProp() = default;

wxWindow* CdlgGeomProp::FindControl(int id)
{
    wxWindow* control = FindWindow(id);
    if (!control) throw tl::Exception("Cannot find window");
    return control;
}

wxSizer* CdlgGeomProp::CreateLayout()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Geometry Dimensions"));
    top->Add(group, 0, wxEXPAND | wxALL, 5);
    wxStaticBox* box = group->GetStaticBox();
    const wxSize cell(FromDIP(75), -1);

    auto* grid = new wxFlexGridSizer(4, 0, FromDIP(20));
    group->Add(grid, 0, wxALIGN_CENTER | wxALL, 5);
    // Takes the empty corner cell of the four-column grid; without it X, Y and Z would each stand
    // one column too far left.
    grid->Add(FromDIP(75), 20);
    for (const char* axis : {"X", "Y", "Z"})
        grid->Add(new wxStaticText(box, kFixedLabelId, Tr(axis), wxDefaultPosition, cell,
                                   wxALIGN_CENTRE_HORIZONTAL),
                  0, wxALIGN_CENTER | wxALL, 5);
    const char* rows[3] = {"Min", "Max", "Size"};
    for (int row = 0; row < 3; ++row) {
        grid->Add(new wxStaticText(box, kFixedLabelId, Tr(rows[row])), 0, wxALIGN_CENTER | wxALL, 5);
        for (int axis = 0; axis < 3; ++axis)
            grid->Add(new wxStaticText(box, kFirstValueId + row * 3 + axis, "text", wxDefaultPosition, cell,
                                       wxALIGN_LEFT | wxST_NO_AUTORESIZE),
                      0, wxALIGN_CENTER | wxALL, 5);
    }

    auto* countLine = new wxBoxSizer(wxHORIZONTAL);
    top->Add(countLine, 0, wxALIGN_CENTER | wxALL, 5);
    countLine->Add(new wxStaticText(this, kTriangleCountId, wxEmptyString), 0, wxALIGN_CENTER | wxALL, 5);

    auto* buttonLine = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttonLine, 0, wxALIGN_CENTER | wxALL, 5);
    buttonLine->Add(new wxButton(this, wxID_OK, Tr("OK")), 0, wxALIGN_CENTER | wxALL, 5);
    return top;
}

void CdlgGeomProp::OnOK(wxCommandEvent&)
{
    EndModal(1);
}

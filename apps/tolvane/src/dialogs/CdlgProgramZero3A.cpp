/*
 * Lets the user set the program zero point by picture buttons, a clickable grid or typed lengths.
 * Each axis has a coordinate and a choice code, and the handlers keep these in step with the text
 * fields, the marked grid point and the highlighted Z button. Validators tie the fields to the
 * coordinates, so `TransferDataToWindow` and `TransferDataFromWindow` move all three at once.
 * `SetPositions` has to come before `LoadFromJob`, since it supplies the stock box and the display
 * unit; `LoadFromJob` then fills the dialog and runs it, and the results are read after it
 * returns.
 */
#include "dialogs/CdlgProgramZero3A.h"

#include "controller/DataFolders.h"
#include "gui/CommonDialog.h"
#include "gui/DimensionValidator.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kTopButton = 10178;
constexpr int kMiddleButton = 10179;
constexpr int kBottomButton = 10180;
constexpr int kZField = 10003;
constexpr int kGridPanel = 10190;
constexpr int kXField = 10013;
constexpr int kYField = 10014;
constexpr int kGeometryZero = 10015;

// Unscaled sizes: the panel gets them through `FromDIP`, while `LoadPictures` uses them as they
// are in place of a missing stock picture's size.
constexpr int kGridWidth = 200;
constexpr int kGridHeight = 120;
// Kept squared so that the pick can compare whole numbers without taking a root.
constexpr int kPickRadiusSquared = 25 * 25;

const wxColour kChosenZ(0, 0, 255);

// The picture over the chosen button's blue background.
wxImage OnChosenBackground(const wxImage& picture)
{
    // The new image has no alpha of its own, so the blue is fixed into its pixels. A picture
    // without alpha counts as opaque and hides the blue completely.
    wxImage out(picture.GetSize());
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const double a = picture.HasAlpha() ? picture.GetAlpha(x, y) / 255.0 : 1.0;
            // Mixes one channel by the pixel's opacity; the 0.5 rounds to the nearest value. With
            // alpha 128, a blue value of 200 over 255 gives 100.39 + 127 + 0.5, stored as 227.
            // With alpha 0 the pixel becomes the background colour.
            const auto blend = [a](unsigned char over, unsigned char under) {
                return static_cast<unsigned char>(a * over + (1 - a) * under + 0.5);
            };
            out.SetRGB(x, y, blend(picture.GetRed(x, y), kChosenZ.Red()),
                       blend(picture.GetGreen(x, y), kChosenZ.Green()),
                       blend(picture.GetBlue(x, y), kChosenZ.Blue()));
        }
    return out;
}

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

// An index into this table is also the index of the matching point in `gridPoints`, which
// `OnGridClick` relies on, so the order must stay the same in both. Markers stand 60 pixels apart
// in a row, and each nearer row is shifted 30 left and 30 down, following the slanted picture of
// the block. The far row has the maximum Y (code 1), and the columns run 0, 2, 1: minimum, middle,
// maximum X.
const std::array<ProgramZeroPlace, 9>& ProgramZeroPlaces()
{
    static const std::array<ProgramZeroPlace, 9> places = {{
        {63, 7, 0, 1},
        {123, 7, 2, 1},
        {183, 7, 1, 1},
        {33, 37, 0, 2},
        {93, 37, 2, 2},
        {153, 37, 1, 2},
        {3, 67, 0, 0},
        {63, 67, 2, 0},
        {123, 67, 1, 0},
    }};
    return places;
}

std::vector<GridPoint> MakeProgramZeroGrid(int panelWidth, int panelHeight, int pictureWidth,
                                           int pictureHeight)
{
    // Half of the space left over on each axis. A 300 x 180 panel with a 200 x 120 picture gives
    // 50 and 30, so the first marker, at offset (63, 7), lands at (113, 37). A picture larger than
    // the panel gives negative offsets.
    const int ox = (panelWidth - pictureWidth) / 2;
    const int oy = (panelHeight - pictureHeight) / 2;
    std::vector<GridPoint> points;
    for (const ProgramZeroPlace& place : ProgramZeroPlaces())
        points.push_back({ox + place.dx, oy + place.dy, false});
    return points;
}

int PickProgramZeroPoint(const std::vector<GridPoint>& points, int mx, int my)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const int dx = points[i].x - mx;
        const int dy = points[i].y - my;
        // Measured from the marker's top-left corner, and exactly 25 pixels away is already a
        // miss. Circles of neighbouring rows overlap: with no offset, (48, 22) is 15 and 15 from
        // both point 0 at (63, 7) and point 3 at (33, 37), 450 against 625, and point 0 wins.
        if (dx * dx + dy * dy < kPickRadiusSquared) return static_cast<int>(i);
    }
    return -1;
}

// The reverse of a grid click: turns stored codes back into a marker. Codes (2, 2) give index 4,
// the centre, and (0, 0) give index 6, the near left corner.
int ProgramZeroPlaceFor(int xChoice, int yChoice)
{
    const auto& places = ProgramZeroPlaces();
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].xChoice == xChoice && places[i].yChoice == yChoice) return static_cast<int>(i);
    return -1;
}

Dimension ProgramZeroCoordinate(int choice, const Dimension& min, const Dimension& max,
                                const Dimension& current)
{
    switch (choice) {
    case 0:
        return min;
    case 1:
        return max;
    case 2:
        // For a stock from -10 to 30 this gives 10.
        return (min + max) / 2.0;
    default:
        // A custom choice has no place on the stock, so the coordinate already held is kept.
        return current;
    }
}

wxIMPLEMENT_DYNAMIC_CLASS(CdlgProgramZero3A, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgProgramZero3A, wxDialog)
    EVT_INIT_DIALOG(CdlgProgramZero3A::OnInitDialog)
    EVT_BUTTON(kTopButton, CdlgProgramZero3A::OnTop)
    EVT_BUTTON(kMiddleButton, CdlgProgramZero3A::OnMiddle)
    EVT_BUTTON(kBottomButton, CdlgProgramZero3A::OnBottom)
    EVT_UPDATE_UI(kZField, CdlgProgramZero3A::OnFieldUpdateUI)
    EVT_UPDATE_UI(kXField, CdlgProgramZero3A::OnFieldUpdateUI)
    EVT_UPDATE_UI(kYField, CdlgProgramZero3A::OnFieldUpdateUI)
    EVT_BUTTON(kGeometryZero, CdlgProgramZero3A::OnGeometryZero)
    EVT_BUTTON(wxID_OK, CdlgProgramZero3A::OnOK)
    EVT_BUTTON(wxID_CANCEL, CdlgProgramZero3A::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgProgramZero3A::CdlgProgramZero3A()
{
    // Only resets the pointers. `Create` must follow before anything touches the fields, the
    // buttons or the grid panel.
    Init();
}

CdlgProgramZero3A::CdlgProgramZero3A(wxWindow* parent, wxWindowID id, const wxString& caption,
                                     const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

bool CdlgProgramZero3A::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CdlgProgramZero3A::Init()
{
    topButton = middleButton = bottomButton = nullptr;
    zField = xField = yField = nullptr;
    gridColumn = nullptr;
    gridPanel = nullptr;
}

void CdlgProgramZero3A::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* zBox = new wxStaticBoxSizer(wxVERTICAL, this, T("Z Position"));
    top->Add(zBox, 0, wxEXPAND | wxALL, 5);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    zBox->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The rows run top, middle, bottom. `zPictures` and the arrays in `ShowZPictures` use the same
    // order, so a change here has to be made there too.
    const struct
    {
        wxBitmapButton** button;
        int id;
        const char* picture;
        const char* tip;
    } zButtons[] = {
        {&topButton, kTopButton, "program_zero_top.png", "Top of stock"},
        {&middleButton, kMiddleButton, "program_zero_mid.png", "Middle of stock"},
        {&bottomButton, kBottomButton, "program_zero_bottom.png", "Bottom of stock"},
    };
    for (const auto& z : zButtons) {
        *z.button = new wxBitmapButton(zBox->GetStaticBox(), z.id, wxNullBitmap, wxDefaultPosition,
                                       wxDefaultSize, wxBU_AUTODRAW);
        const wxImage image = LoadEmbeddedImage(z.picture);
        if (image.IsOk()) {
            (*z.button)->SetBitmap(wxBitmap(image));
            // `z` refers to the array element itself, so the pointer difference is its row, 0 to
            // 2. If the picture fails to load, the pair stays empty and `ShowZPictures` passes
            // over the button.
            zPictures[&z - zButtons] = {wxBitmap(image), wxBitmap(OnChosenBackground(image))};
        }
        if (ShowToolTips()) (*z.button)->SetToolTip(T(z.tip));
        buttonRow->Add(*z.button, 0, wxALL, 5);
    }
    auto* zRow = new wxBoxSizer(wxHORIZONTAL);
    zBox->Add(zRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    zRow->Add(new wxStaticText(zBox->GetStaticBox(), wxID_STATIC, T("Z")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              5);
    zField = new wxTextCtrl(zBox->GetStaticBox(), kZField, wxEmptyString, wxDefaultPosition,
                            wxSize(FieldWidth(80), -1));
    // The validator works on the member directly, so the field and `zeroZ` are kept in step by the
    // dialog's transfer calls. The X and Y fields are tied in the same way.
    zField->SetValidator(CDimensionValidator(&zeroZ));
    zRow->Add(zField, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* xyBox = new wxStaticBoxSizer(wxVERTICAL, this, T("XY Position"));
    top->Add(xyBox, 0, wxEXPAND | wxALL, 5);
    gridColumn = new wxBoxSizer(wxVERTICAL);
    xyBox->Add(gridColumn, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    gridPanel = new wxPanel(xyBox->GetStaticBox(), kGridPanel, wxDefaultPosition,
                            FromDIP(wxSize(kGridWidth, kGridHeight)), wxTAB_TRAVERSAL | wxNO_BORDER);
    gridPanel->SetMinSize(FromDIP(wxSize(kGridWidth, kGridHeight)));
    gridColumn->Add(gridPanel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* xyRow = new wxFlexGridSizer(1, 4, 0, 0);
    gridColumn->Add(xyRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    xyRow->Add(new wxStaticText(xyBox->GetStaticBox(), wxID_STATIC, T("X")), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 5);
    xField = new wxTextCtrl(xyBox->GetStaticBox(), kXField, wxEmptyString, wxDefaultPosition,
                            wxSize(FieldWidth(90), -1));
    xField->SetValidator(CDimensionValidator(&zeroX));
    xyRow->Add(xField, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    xyRow->Add(new wxStaticText(xyBox->GetStaticBox(), wxID_STATIC, T("Y")), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 5);
    yField = new wxTextCtrl(xyBox->GetStaticBox(), kYField, wxEmptyString, wxDefaultPosition,
                            wxSize(FieldWidth(90), -1));
    yField->SetValidator(CDimensionValidator(&zeroY));
    xyRow->Add(yField, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* zeroRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(zeroRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    zeroRow->Add(new wxButton(this, kGeometryZero, T("Set to Geometry Zero")), 0, wxALL, 5);

    auto* okRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(okRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    okRow->Add(new wxButton(this, wxID_OK, T("&OK")), 0, wxALL, 5);
    okRow->Add(new wxButton(this, wxID_CANCEL, T("&Cancel")), 0, wxALL, 5);

    // Paint, mouse and key-down events do not travel up to the parent window, so the dialog's
    // event table would not see them; they are bound on the controls themselves.
    gridPanel->Bind(wxEVT_PAINT, &CdlgProgramZero3A::OnPaintGrid, this);
    gridPanel->Bind(wxEVT_LEFT_DOWN, &CdlgProgramZero3A::OnGridClick, this);
    xField->Bind(wxEVT_KEY_DOWN, &CdlgProgramZero3A::OnXYKey, this);
    yField->Bind(wxEVT_KEY_DOWN, &CdlgProgramZero3A::OnXYKey, this);
    zField->Bind(wxEVT_KEY_DOWN, &CdlgProgramZero3A::OnZKey, this);

    // Comes last because it sizes `gridPanel` and lays out `gridColumn`. It also creates the grid
    // points, which `LoadFromJob` marks before the dialog is shown.
    LoadPictures();
}

void CdlgProgramZero3A::LoadPictures()
{
    // Runs at creation and is called again when the dialog is initialised for showing. Without
    // this guard the second run would replace `gridPoints` with unmarked ones and lose the marker
    // `LoadFromJob` has just set.
    if (picturesLoaded) return;
    unmarkedMarker = LoadEmbeddedImage("rb_unchecked.png");
    markedMarker = LoadEmbeddedImage("rb_checked.png");
    stockPicture = LoadEmbeddedImage("program_zero_xy.png");
    const wxSize size = FromDIP(wxSize(kGridWidth, kGridHeight));
    gridPanel->SetSize(size);
    gridPanel->SetMinSize(size);
    gridColumn->Layout();
    // Without a stock picture the markers keep their places on the panel.
    const wxSize picture = stockPicture.IsOk() ? stockPicture.GetSize() : wxSize(kGridWidth, kGridHeight);
    gridPoints = MakeProgramZeroGrid(size.x, size.y, picture.x, picture.y);
    picturesLoaded = true;
}

void CdlgProgramZero3A::SetPositions(const Point& stockMin, const Point& stockMax, int units,
                                     bool displayInMM)
{
    // Any code other than 1 is taken as inches.
    const auto unit = units == 1 ? Dimension::MM : Dimension::INCH;
    // Reads the value in the caller's unit first and converts afterwards: 1 inch shown in
    // millimetres becomes 25.4.
    const auto inDisplayUnit = [&](double value) {
        Dimension d(unit, value);
        d.ConvertTo(displayInMM);
        return d;
    };
    stockMinX = inDisplayUnit(stockMin.x);
    stockMinY = inDisplayUnit(stockMin.y);
    stockMinZ = inDisplayUnit(stockMin.z);
    stockMaxX = inDisplayUnit(stockMax.x);
    stockMaxY = inDisplayUnit(stockMax.y);
    stockMaxZ = inDisplayUnit(stockMax.z);
    // A starting point only: the choice codes are not changed here, and `LoadFromJob` replaces
    // both the coordinates and the codes with the job's.
    zeroZ = stockMaxZ;
    zeroX = stockMinX;
    zeroY = stockMinY;
    displayMM = displayInMM ? 1 : 0;
}

// The coordinates come from the job as stored and are not worked out again from the stock box. If
// the X mode is 0 but the stored X is 12 mm, the field shows 12 mm although a marker of the
// minimum column is chosen.
int CdlgProgramZero3A::LoadFromJob(const std::shared_ptr<CJob>& job)
{
    ClearZButtons();
    MarkPoint(-1);
    job->GetProgramZeroModes(xChoice, yChoice, zChoice);
    const Point zero = job->GetProgramZero();
    zeroX = Dimension::FromMM(zero.x);
    zeroY = Dimension::FromMM(zero.y);
    zeroZ = Dimension::FromMM(zero.z);
    // The job's millimetres are changed to the unit `SetPositions` recorded, so the fields match
    // the stock limits used by later clicks.
    for (Dimension* d : {&zeroX, &zeroY, &zeroZ}) d->ConvertTo(displayMM != 0);
    TransferDataToWindow();
    HighlightZButton(zChoice);
    // With a custom X or Y the lookup gives -1, which leaves every marker unmarked.
    MarkPoint(ProgramZeroPlaceFor(xChoice, yChoice));
    return ShowModal();
}

Point CdlgProgramZero3A::GetPosition() const
{
    return Point(zeroX.Get(true), zeroY.Get(true), zeroZ.Get(true));
}

void CdlgProgramZero3A::GetChoices(int& x, int& y, int& z) const
{
    x = xChoice;
    y = yChoice;
    z = zChoice;
}

void CdlgProgramZero3A::DrawGrid(wxDC& dc, const wxSize& client)
{
    const wxBitmap unmarked(unmarkedMarker);
    const wxBitmap marked(markedMarker);
    const wxBitmap stock(stockPicture);
    // Drawn before the markers so that they lie on top. The centring matches
    // `MakeProgramZeroGrid`, which keeps the markers on their places as long as the client area
    // has the size the grid was made for.
    if (stock.IsOk() && stock.GetWidth() > 0 && stock.GetHeight() > 0)
        dc.DrawBitmap(stock, (client.x - stock.GetWidth()) / 2, (client.y - stock.GetHeight()) / 2, true);
    // Without both marker pictures nothing is drawn for the points, but they still exist and can
    // be clicked.
    if (!unmarked.IsOk() || !marked.IsOk()) return;
    for (const GridPoint& p : gridPoints) dc.DrawBitmap(p.marked ? marked : unmarked, p.x, p.y, false);
}

void CdlgProgramZero3A::MarkPoint(int index)
{
    // Setting every flag, not just the chosen one, keeps at most one point marked.
    for (size_t i = 0; i < gridPoints.size(); ++i) gridPoints[i].marked = static_cast<int>(i) == index;
}

void CdlgProgramZero3A::RefreshGrid()
{
    gridPanel->Refresh(true);
    // `Refresh` only queues the repaint; `Update` carries it out now.
    gridPanel->Update();
}

void CdlgProgramZero3A::ClearZButtons()
{
    // Changes only what is shown. `zChoice` is separate, and the callers set it themselves.
    highlightedZ = 3;
    ShowZPictures();
}

void CdlgProgramZero3A::HighlightZButton(int choice)
{
    // A code outside 0 to 2 counts as custom and highlights no button.
    highlightedZ = choice >= 0 && choice <= 2 ? choice : 3;
    ShowZPictures();
}

void CdlgProgramZero3A::ShowZPictures()
{
    // GTK keeps a button's background colour once given, even when it is
    // unset again, so the chosen button shows its picture on the blue
    // background instead.
    const int choices[] = {1, 2, 0};
    // `choices` gives the Z code of each button in the order top, middle, bottom. With
    // `highlightedZ` 0 only the third entry matches, so the bottom button turns blue; 3 matches
    // none, and all go back to their normal pictures.
    wxBitmapButton* buttons[] = {topButton, middleButton, bottomButton};
    for (int i = 0; i < 3; ++i) {
        const auto& [normal, chosen] = zPictures[i];
        if (!normal.IsOk()) continue;
        buttons[i]->SetBitmap(choices[i] == highlightedZ ? chosen : normal);
        buttons[i]->Refresh();
    }
}

int CdlgProgramZero3A::FieldWidth(int dip) const
{
    // The widths the layout gives are too narrow for a negative length with
    // its unit in some themes' fonts; the field grows to hold one.
    return std::max(FromDIP(dip), GetTextExtent("-00000.0000 mm").x + FromDIP(16));
}

void CdlgProgramZero3A::SetZ(int choice)
{
    ClearZButtons();
    // For a stock from Z -20 to 0, choice 2 gives -10, choice 1 gives 0 and choice 0 gives -20.
    zeroZ = ProgramZeroCoordinate(choice, stockMinZ, stockMaxZ, zeroZ);
    TransferDataToWindow();
    HighlightZButton(choice);
    zChoice = choice;
}

// The event is not skipped, so the default handler, which would fill the fields through the
// validators, does not run. `LoadFromJob` has already filled them before `ShowModal`.
void CdlgProgramZero3A::OnInitDialog(wxInitDialogEvent&)
{
    LoadPictures();
}

void CdlgProgramZero3A::OnTop(wxCommandEvent&)
{
    SetZ(1);
}

void CdlgProgramZero3A::OnMiddle(wxCommandEvent&)
{
    SetZ(2);
}

void CdlgProgramZero3A::OnBottom(wxCommandEvent&)
{
    SetZ(0);
}

void CdlgProgramZero3A::OnFieldUpdateUI(wxUpdateUIEvent&) {}

void CdlgProgramZero3A::OnGeometryZero(wxCommandEvent&)
{
    TransferDataFromWindow();
    for (Dimension* d : {&zeroX, &zeroY, &zeroZ}) d->SetVal(0);
    TransferDataToWindow();
    MarkPoint(-1);
    ClearZButtons();
    // The origin belongs to the model, not to the stock, so all three axes become custom even
    // where a stock corner happens to lie at zero.
    xChoice = yChoice = zChoice = 3;
    RefreshGrid();
}

void CdlgProgramZero3A::OnOK(wxCommandEvent&)
{
    // Text without a number is named by its field; the validators refuse
    // other text that is no length.
    const std::pair<wxTextCtrl*, const char*> fields[] = {{zField, "Z"}, {xField, "X"}, {yField, "Y"}};
    // Checked in the order Z, X, Y; the first field that fails is reported and the dialog stays
    // open.
    for (const auto& [field, name] : fields)
        if (!tlGUI::HasLeadingNumber(field->GetValue().ToStdWstring())) {
            tlGUI::RefuseEntry(field, tlGUI::NotANumberMessage(tlGUI::Translate(name)));
            return;
        }
    if (!Validate()) return;
    // `OnXYKey` changes only the choice codes, so typed text needs this transfer to reach the
    // coordinates that `GetPosition` returns.
    TransferDataFromWindow();
    EndModal(wxID_OK);
}

void CdlgProgramZero3A::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void CdlgProgramZero3A::OnPaintGrid(wxPaintEvent&)
{
    wxPaintDC dc(gridPanel);
    DrawGrid(dc, gridPanel->GetClientSize());
}

void CdlgProgramZero3A::OnGridClick(wxMouseEvent& event)
{
    const int index = PickProgramZeroPoint(gridPoints, event.GetX(), event.GetY());
    // A click away from every marker changes nothing.
    if (index < 0) return;
    const ProgramZeroPlace& place = ProgramZeroPlaces()[index];
    // One marker sets X and Y together and leaves the Z choice alone. The centre marker on a stock
    // of 0 to 100 by 0 to 60 gives X 50 and Y 30.
    zeroX = ProgramZeroCoordinate(place.xChoice, stockMinX, stockMaxX, zeroX);
    zeroY = ProgramZeroCoordinate(place.yChoice, stockMinY, stockMaxY, zeroY);
    TransferDataToWindow();
    MarkPoint(index);
    xChoice = place.xChoice;
    yChoice = place.yChoice;
    RefreshGrid();
}

namespace {

// Only a key that can put a new coordinate into the field is typing one:
// moving about, deleting, a modifier or lock key alone and a character the
// field refuses leave the choice as it was. A key with Ctrl or Alt held
// (a paste) is typing.
bool IsTypingKey(const wxKeyEvent& event)
{
    // Tested before the modifiers, so Ctrl with an arrow key still counts as moving about, not as
    // typing.
    if (event.IsKeyInCategory(WXK_CATEGORY_ARROW | WXK_CATEGORY_PAGING | WXK_CATEGORY_JUMP |
                              WXK_CATEGORY_TAB | WXK_CATEGORY_CUT))
        return false;
    switch (event.GetKeyCode()) {
    case WXK_SHIFT:
    case WXK_ALT:
    case WXK_CONTROL:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_WINDOWS_MENU:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
    case WXK_SCROLL:
        return false;
    default:
        break;
    }
    // Shift alone does not count as a modifier here, so a shifted character goes on to the test
    // below.
    if (event.HasModifiers()) return true;
    // Keys that give no character report `WXK_NONE`; their key code is judged instead.
    const int key =
        event.GetUnicodeKey() != WXK_NONE ? static_cast<int>(event.GetUnicodeKey()) : event.GetKeyCode();
    return IsDimensionKeyAllowed(key);
}

} // namespace

void CdlgProgramZero3A::OnXYKey(wxKeyEvent& event)
{
    // Skipped before any return, because without it the text field would never receive the key.
    event.Skip();
    if (!IsTypingKey(event)) return;
    MarkPoint(-1);
    // A marker stands for X and Y as a pair, so typing in either field makes both custom and
    // clears the mark.
    xChoice = yChoice = 3;
    RefreshGrid();
}

void CdlgProgramZero3A::OnZKey(wxKeyEvent& event)
{
    event.Skip();
    if (!IsTypingKey(event)) return;
    // Z has a choice of its own, so the marker and the X and Y choices stay as they are.
    zChoice = 3;
    TransferDataFromWindow();
    ClearZButtons();
}

// Gives an empty bitmap for every name; the dialog's pictures come from `LoadEmbeddedImage`.
wxBitmap CdlgProgramZero3A::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgProgramZero3A::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

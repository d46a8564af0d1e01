// The file exports of tlReliefModel: a solid or a bare surface as binary STL
// or DXF, and the heights as a grey PNG image.

#include "platform/ImageHandlers.h"
#include "relief/ReliefModel.h"

#include "camlib/tools/GuiPlatform.h"
#include "tl/core/dimension.h"
#include "tl/core/file_utils.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"
#include "tl/geometry/Delaunay.h"
#include "tl/mesh/FileWriter3d.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

/// The writer for the file name's extension ("stl" or "dxf", any case);
/// empty for any other.
std::shared_ptr<tl::FileWriter3d> WriterFor(const std::string& fileName)
{
    // GetExt returns the extension without its dot, so the comparisons use bare lower-case words.
    const wxString ext = wxFileName(wxString::FromUTF8(fileName)).GetExt().Lower();
    if (ext == "stl") return std::make_shared<tl::STLWriter>();
    if (ext == "dxf") return std::make_shared<tl::DXFWriter>();
    // Both callers treat an empty result as a failed export and return false without a message,
    // unlike a failed open.
    return nullptr;
}

// Shows the message box itself, so on false the caller only has to return.
bool Open(tl::FileWriter3d& writer, const std::string& fileName)
{
    if (writer.Open(toWide(fileName))) return true;
    GuiPlatform::Get().ShowMessage(GetTranslatedText("Couldn't open file for writing"),
                                   GetTranslatedText("STL Save Error"));
    return false;
}

Point Unit(Point p)
{
    p.Normalize();
    return p;
}

// Absolute height tolerance for neighbours along the border, tighter than the 1e-5 used on
// interior slopes.
bool Flat(double a, double b)
{
    return std::fabs(a - b) < 1e-8;
}

} // namespace

// Thins the grid to the points that carry shape, triangulates the front and the border points
// separately, then writes surface, back and walls. The six progress children are used in that same
// order, one per stage.
bool tlReliefModel::SaveSolid(const std::string& fileName, const std::shared_ptr<tl::progress>& progress)
{
    const int W = GetGridWidth(), H = GetGridHeight();
    const double d = m_dx;
    const auto z = [this](int i, int j) { return GetHeight(i, j); };
    progress->split(6);

    const auto analysis = progress->child(0);
    analysis->set_steps(H, GetTranslatedText("Analyzing Relief"));
    CPolyline front, back;
    // Border points go into both point sets, interior points only into the front. The indices of
    // the two sets therefore differ, and each triangle list must be read against its own polyline.
    const auto keep = [&](int i, int j, bool border) {
        front.AddPoint(i * d, j * d, z(i, j));
        if (border) back.AddPoint(i * d, j * d, 0.0);
    };
    for (int j = 0; j < H; ++j) {
        if (!analysis->step()) return false;
        for (int i = 0; i < W; ++i) {
            const bool edgeX = i == 0 || i == W - 1, edgeY = j == 0 || j == H - 1;
            // Corners stay whatever their height; without them the outline would no longer be the
            // full rectangle.
            if (edgeX && edgeY) {
                keep(i, j, true);
            } else if (edgeY) {
                // Compares heights, not slopes: along the edge 2, 2, 2 drops the middle point,
                // while 2, 2, 3 and even the straight ramp 1, 2, 3 keep it.
                if (!(Flat(z(i - 1, j), z(i, j)) && Flat(z(i + 1, j), z(i, j)))) keep(i, j, true);
            } else if (edgeX) {
                if (!(Flat(z(i, j - 1), z(i, j)) && Flat(z(i, j + 1), z(i, j)))) keep(i, j, true);
            } else {
                // An interior point carries shape unless its neighbourhood is one plane.
                const double s = z(i, j) - z(i + 1, j);
                // Five more column-to-column drops in the 3 x 3 block must equal s, and the two
                // row-to-row drops of the middle column must match. On a ramp rising 0.5 per
                // column every drop is -0.5 and the point goes; lift it by 0.1 and s is -0.4
                // against -0.6 on its left, so it stays.
                const auto differs = [s](double v) { return std::fabs(v - s) > 1e-5; };
                if (differs(z(i - 1, j) - z(i, j)) || differs(z(i - 1, j - 1) - z(i, j - 1)) ||
                    differs(z(i, j - 1) - z(i + 1, j - 1)) || differs(z(i - 1, j + 1) - z(i, j + 1)) ||
                    differs(z(i, j + 1) - z(i + 1, j + 1)) ||
                    std::fabs((z(i, j + 1) - z(i, j)) - (z(i, j) - z(i, j - 1))) > 1e-5)
                    keep(i, j, false);
            }
        }
    }
    analysis->finish();

    std::vector<DelaunayTriangle> frontTriangles, backTriangles;
    std::vector<DelaunayEdge> outline;
    std::int32_t count = 0;
    // Triangulate gets no progress object, so this stage jumps from empty to full, and a stop
    // request is noticed only after the call returns.
    progress->child(1)->set_steps(100, GetTranslatedText("Triangulating Front"));
    Triangulate(front, frontTriangles, count);
    progress->child(1)->mark_complete();
    if (progress->is_killed()) return false;
    progress->child(2)->set_steps(100, GetTranslatedText("Triangulating Back"));
    // Only this call asks for the outline; its edges hold indices into back, which is where the
    // walls look them up.
    Triangulate(back, backTriangles, count, &outline);
    progress->child(2)->mark_complete();
    if (progress->is_killed()) return false;

    // Opened only after both triangulations, so stopping before this point leaves an existing file
    // untouched.
    const std::shared_ptr<tl::FileWriter3d> writer = WriterFor(fileName);
    if (!writer || !Open(*writer, fileName)) return false;

    // Facets face outward whatever the triangulation's winding: the surface
    // up, the back down, the walls away from the outline.
    const auto frontStep = progress->child(3);
    frontStep->set_steps(static_cast<int>(frontTriangles.size()), GetTranslatedText("Writing Front"));
    for (const DelaunayTriangle& t : frontTriangles) {
        if (!frontStep->step()) return false;
        Point a = front[t.corners[0]], b = front[t.corners[1]], c = front[t.corners[2]];
        // A negative z means clockwise seen from above. Swapping two corners before the normal is
        // computed turns winding and normal together.
        if ((b - a).CrossZ(c - a) < 0) std::swap(b, c);
        writer->AddTriangle(a, b, c, Unit((b - a).Cross(c - a)));
    }
    frontStep->finish();

    Point lo, hi;
    CalcMinMax(lo, hi);
    // Lies 0.1 below the lowest height, so the solid keeps some thickness there: a lowest height
    // of -3 puts the back at -3.1.
    const double zb = lo.z - 0.1;
    const auto backStep = progress->child(4);
    backStep->set_steps(static_cast<int>(backTriangles.size()), GetTranslatedText("Writing back"));
    for (const DelaunayTriangle& t : backTriangles) {
        // The result is not looked at: once the front is written, the export runs through to
        // Close.
        backStep->step();
        Point a = back[t.corners[0]], b = back[t.corners[1]], c = back[t.corners[2]];
        a.z = b.z = c.z = zb;
        // The front's test mirrored, so that these facets end up clockwise from above and their
        // normals point down.
        if ((b - a).CrossZ(c - a) > 0) std::swap(b, c);
        writer->AddTriangle(a, b, c, Unit((b - a).Cross(c - a)));
    }
    backStep->finish();

    const auto wallStep = progress->child(5);
    wallStep->set_steps(static_cast<int>(outline.size()), GetTranslatedText("Writing back"));
    for (const DelaunayEdge& e : outline) {
        wallStep->step();
        // The outline runs counter-clockwise; walking it the other way makes
        // every wall face away from the area.
        const Point P = back[e.b], Q = back[e.a];
        Point Pb = P, Qb = Q;
        Pb.z = Qb.z = zb;
        const Point n = Unit((Pb - Qb).Cross(Q - Qb));
        writer->AddTriangle(Q, Qb, Pb, n);
        writer->AddTriangle(P, Q, Pb, n);
    }
    wallStep->finish();
    // Nothing above checks the single writes, so the answer of Close decides whether the export
    // succeeded.
    const bool closed = writer->Close();
    progress->finish();
    return closed;
}

// Writes two triangles per grid cell without thinning, back, walls or progress: 101 x 101 points
// give 20000 facets. A grid with fewer than two rows or columns gives a file without facets.
bool tlReliefModel::SaveMeshFast(const std::string& fileName)
{
    const std::shared_ptr<tl::FileWriter3d> writer = WriterFor(fileName);
    if (!writer || !Open(*writer, fileName)) return false;
    for (int j = 0; j + 1 < GetGridHeight(); ++j) {
        for (int i = 0; i + 1 < GetGridWidth(); ++i) {
            const Point p00 = GetGridPoint(i, j), p10 = GetGridPoint(i + 1, j);
            const Point p11 = GetGridPoint(i + 1, j + 1), p01 = GetGridPoint(i, j + 1);
            // Both halves share the diagonal p00 to p11 and keep the same turning sense, so
            // neighbouring facets face the same side.
            writer->AddTriangle(p00, p10, p11, Unit((p10 - p00).Cross(p11 - p00)));
            writer->AddTriangle(p00, p11, p01, Unit((p11 - p00).Cross(p01 - p00)));
        }
    }
    return writer->Close();
}

bool tlReliefModel::SaveHeightImage(const std::string& fileName)
{
    const int W = GetGridWidth(), H = GetGridHeight();
    if (W < 1 || H < 1) return false;
    const std::shared_ptr<ReliefGrid> grid = GetGrid();
    // The unset value marks that no height was seen yet, so the first point sets both limits.
    double lo = TL_UNSET_VALUE, hi = TL_UNSET_VALUE;
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const double h = grid->GetData(i, j).z;
            if (lo == TL_UNSET_VALUE || h < lo) lo = h;
            if (hi == TL_UNSET_VALUE || h > hi) hi = h;
        }
    wxImage image(W, H, true);
    // A level relief would divide by zero here; its image stays black, as wxImage cleared it.
    if (lo != hi) {
        const double scale = 255.0 / (hi - lo);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                // With heights from -5 to 0 the scale is 51, so -2 becomes grey 153. The clamp
                // keeps rounding from pushing the top value past 255 before the narrowing cast.
                const double v = std::clamp((grid->GetData(i, j).z - lo) * scale, 0.0, 255.0);
                const auto grey = static_cast<unsigned char>(v);
                // Image rows count from the top, so grid row 0 lands on the bottom row.
                image.SetRGB(i, H - 1 - j, grey, grey, grey);
            }
    }
    InitImageHandlers();
    // The caller reports a failed write; the toolkit must not open its own box.
    wxLogNull quiet;
    // Through a stream of our own: the picture saver ignores a write that
    // fails part way (a full disk), the stream remembers it.
    wxFileOutputStream out(wxString::FromUTF8(fileName));
    if (!out.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG)) return false;
    const bool written = out.GetLastError() == wxSTREAM_NO_ERROR;
    // Close stands first so that it runs even after a failed write; its own failure counts too.
    return out.Close() && written;
}

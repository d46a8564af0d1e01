/*
 * Holds a height field as a start point, two cell sizes and a grid of float heights relative to
 * that start, and derives world points, normals, bounds, drop-cutter input, display JSON and the
 * job-file form from them. Moving the relief touches only the start point, while scaling rewrites
 * cell sizes and heights and then shifts the start. CalcMinMax reuses its cached corners while the
 * change count stands still, so code that alters grid, start or cell sizes has to call MarkChanged
 * before the corners are asked for again. Whole grids are exchanged through SetGrid, under the
 * lock GetGrid takes.
 */
#include "relief/ReliefModel.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/geometry/heightmap_geometry.h"
#include "relief/ReliefReplaceRelief.h"
#include "tl/core/Exception.h"
#include "tl/core/PerfTimer.h"
#include "tl/core/assert.h"
#include "tl/core/base64.h"
#include "tl/core/dimension.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"
#include "tl/geometry/Transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Stands for "nothing there": no lowest or highest value found yet in BuildFromImage, no neighbour
// on that side in GetCellNormal.
constexpr double kUnset = TL_UNSET_VALUE;

bool DoubleEq(double a, double b)
{
    return std::fabs(a - b) < 1e-8;
}

void RequireTranslation(const CTransform& t)
{
    if (!t.IsIdentity()) throw tl::Exception("tlReliefModel::Transform - only translations allowed");
}

} // namespace

tlReliefModel::tlReliefModel()
    : m_image(100, 100, true), m_grid(std::make_shared<ReliefGrid>(100, 100, ReliefPoint{}))
{}

tlReliefModel::~tlReliefModel() = default;

bool tlReliefModel::BuildFromImage(const wxImage& image, double cellSize, double height, bool invert,
                                   const std::shared_ptr<tl::progress>& progress)
{
    TL_ASSERT(height > 0);
    TL_ASSERT(progress);
    MarkChanged();
    m_dx = m_dy = cellSize;
    const int cols = image.IsOk() ? image.GetWidth() : 0;
    const int rows = image.IsOk() ? image.GetHeight() : 0;
    SetGrid(std::make_shared<ReliefGrid>(cols, rows, ReliefPoint{}));
    const wxImage previous = m_image.IsOk() ? m_image.Copy() : wxImage();
    // Assigning a wxImage shares its pixels, so the explicit copy keeps the relief independent of
    // later edits to the caller's image.
    m_image = image.Copy();
    m_start = Point(0, 0, 0);

    const double k = invert ? -height / 256.0 : height / 256.0;
    PerfTimer timer;
    progress->set_steps(2 * rows);
    double lo = kUnset, hi = kUnset;
    const unsigned char* rgb = image.IsOk() ? image.GetData() : nullptr;
    // Shared exit for both passes: a fresh zero grid replaces the partly computed heights, and the
    // result is false so that callers can return it directly.
    auto cancelled = [&] {
        SetGrid(std::make_shared<ReliefGrid>(cols, rows, ReliefPoint{}));
        m_image = previous;
        return false;
    };
    for (int r = 0; r < rows; ++r) {
        if (!progress->step()) return cancelled();
        for (int c = 0; c < cols; ++c) {
            // Three bytes per pixel, stored row by row. The cast comes first so that the offset is
            // computed in size_t and not in int, which a large image could overflow.
            const unsigned char* px = rgb + (static_cast<std::size_t>(r) * cols + c) * 3;
            const double grey = (static_cast<double>(px[0]) + px[2] + px[1]) / 3.0;
            const double value = grey * k;
            // Image rows run from the top down and grid rows from the bottom up: in a 100-row
            // image, row 0 goes to grid row 99.
            m_grid->GetData(c, rows - 1 - r).z = static_cast<float>(value);
            if (hi == kUnset || value > hi) hi = value;
            if (lo == kUnset || value < lo) lo = value;
        }
    }
    // A picture of one single grey has no range to stretch; factor 0 then makes every height 0
    // instead of dividing by zero. An image without pixels also ends here, with both extremes
    // still unset.
    const double factor = DoubleEq(lo, hi) ? 0.0 : height / (hi - lo);
    for (int j = 0; j < rows; ++j) {
        if (!progress->step()) return cancelled();
        for (int i = 0; i < cols; ++i) {
            ReliefPoint& cell = m_grid->GetData(i, j);
            cell.z = static_cast<float>((cell.z - lo) * factor);
        }
    }
    progress->finish();
    timer.Log("Time to build all points:");
    return true;
}

Point tlReliefModel::GetGridPoint(int i, int j) const
{
    if (!m_grid) throw tl::Exception("Invalid Map Data");
    const double z = m_grid->GetData(i, j).z;
    return Point(m_start.x + i * m_dx, m_start.y + j * m_dy, m_start.z + z);
}

double tlReliefModel::GetHeight(int i, int j) const
{
    return m_start.z + m_grid->GetData(i, j).z;
}

std::shared_ptr<ReliefGrid> tlReliefModel::CopyGrid() const
{
    return std::make_shared<ReliefGrid>(*m_grid);
}

bool tlReliefModel::ReplaceGrid(std::shared_ptr<ReliefGrid> grid)
{
    // Demanding the same size lets the start point and the cell sizes stay as they are and still
    // describe the new grid.
    if (!grid || grid->GetWidth() != m_grid->GetWidth() || grid->GetHeight() != m_grid->GetHeight())
        return false;
    SetGrid(std::move(grid));
    MarkChanged();
    return true;
}

std::shared_ptr<ReliefGrid> tlReliefModel::GetGrid() const
{
    std::lock_guard<std::mutex> lock(m_gridMutex);
    return m_grid;
}

void tlReliefModel::SetGrid(std::shared_ptr<ReliefGrid> grid)
{
    std::lock_guard<std::mutex> lock(m_gridMutex);
    // After the swap the parameter holds the old grid. It is released after the lock, so freeing a
    // large grid does not keep GetGrid waiting.
    m_grid.swap(grid);
}

// Adds up one cross product per quadrant, each spanned by the edges to two adjacent neighbours, so
// larger quadrant vectors weigh more. On a plane rising 1 per cell in x with dx = dy = 1, an inner
// cell gets (-1, 0, 1) four times, in sum (-4, 0, 4). A corner cell has a single quadrant; a grid
// only one cell wide or high has none and yields the zero vector.
Point tlReliefModel::GetCellNormal(int i, int j) const
{
    const int w = GetGridWidth(), h = GetGridHeight();
    const double c = GetHeight(i, j);
    const double L = i > 0 ? GetHeight(i - 1, j) - c : kUnset;
    const double D = j > 0 ? GetHeight(i, j - 1) - c : kUnset;
    const double R = i < w - 1 ? GetHeight(i + 1, j) - c : kUnset;
    const double U = j < h - 1 ? GetHeight(i, j + 1) - c : kUnset;
    const double dxdy = m_dx * m_dy;
    Point n(0, 0, 0);
    if (R != kUnset && U != kUnset) n += Point(-R * m_dy, -U * m_dx, dxdy);
    if (U != kUnset && L != kUnset) n += Point(L * m_dy, -U * m_dx, dxdy);
    if (L != kUnset && D != kUnset) n += Point(L * m_dy, D * m_dx, dxdy);
    if (D != kUnset && R != kUnset) n += Point(-R * m_dy, D * m_dx, dxdy);
    return n;
}

// Blends along y in the left and right columns first, then along x between the two results. With
// h00 = 0, h10 = 1, h01 = 2, h11 = 3, tx = 0.5 and ty = 0.25, a is 0.5, b is 1.5 and the height is
// 1.0. When it returns false, `height` is left untouched.
bool tlReliefModel::GetInterpolatedHeight(double x, double y, double& height) const
{
    const int w = GetGridWidth(), h = GetGridHeight();
    if (w < 1 || h < 1) return false;
    if (x < m_start.x || y < m_start.y || x > m_start.x + m_dx * (w - 1) || y > m_start.y + m_dy * (h - 1))
        return false;
    const double fx = (x - m_start.x) / m_dx, fy = (y - m_start.y) / m_dy;
    // A point exactly on the far edge falls on the last cell; the clamps here and on tx and ty
    // also absorb rounding in the division.
    const int i = std::min(w - 1, static_cast<int>(std::floor(fx)));
    const int j = std::min(h - 1, static_cast<int>(std::floor(fy)));
    const double tx = std::max(0.0, fx - i), ty = std::max(0.0, fy - j);
    const double h00 = GetHeight(i, j);
    // On the last column or row the missing neighbours borrow h00. Their weight is zero there,
    // apart from rounding, so the borrowed value does not shape the result.
    const double h10 = i + 1 < w ? GetHeight(i + 1, j) : h00;
    const double h01 = j + 1 < h ? GetHeight(i, j + 1) : h00;
    const double h11 = i + 1 < w && j + 1 < h ? GetHeight(i + 1, j + 1) : h00;
    const double a = h00 * (1 - ty) + h01 * ty;
    const double b = h10 * (1 - ty) + h11 * ty;
    height = a * (1 - tx) + b * tx;
    return true;
}

void tlReliefModel::SetHeight(int i, int j, double value)
{
    m_grid->GetData(i, j).z = static_cast<float>(value);
    MarkChanged();
}

std::int64_t tlReliefModel::MemoryUse() const
{
    if (!m_grid) return 0;
    const std::int64_t cells = std::int64_t{m_grid->GetWidth()} * m_grid->GetHeight();
    const std::int64_t pixels =
        m_image.IsOk() ? std::int64_t{m_image.GetWidth()} * m_image.GetHeight() : std::int64_t{0};
    return 4 * cells + 5 * pixels;
}

wxImage tlReliefModel::GetImage() const
{
    return m_image.IsOk() ? m_image.Copy() : wxImage();
}

std::shared_ptr<tlReliefModel> tlReliefModel::CopyDeep() const
{
    auto copy = std::make_shared<tlReliefModel>();
    copy->m_image = GetImage();
    copy->m_start = m_start;
    copy->m_dx = m_dx;
    copy->m_dy = m_dy;
    copy->m_grid = CopyGrid();
    return copy;
}

std::shared_ptr<undo::tlUndo> tlReliefModel::Snapshot()
{
    // The record gets its own copy of the grid, so a later SetHeight cannot alter what undo puts
    // back. The weak pointer is only usable if a shared_ptr already owns this relief.
    return std::make_shared<tlReliefReplaceRelief>(CopyGrid(), GetTranslatedText("Replace Relief"),
                                                   weak_from_this());
}

void tlReliefModel::Transform(const CTransform& t, bool forward)
{
    RequireTranslation(t);
    MarkChanged();
    if (forward)
        m_start += t.GetOrigin();
    else
        m_start -= t.GetOrigin();
}

std::shared_ptr<CGeometry> tlReliefModel::Clone() const
{
    auto copy = std::make_shared<tlReliefModel>();
    copy->m_image = m_image;
    copy->m_start = m_start;
    copy->m_dx = m_dx;
    copy->m_dy = m_dy;
    copy->m_grid = CopyGrid();
    return copy;
}

tl::Bounds tlReliefModel::GetBounds(bool) const
{
    Point lo, hi;
    // The cast is needed because CalcMinMax refreshes the cached corners: this const method can
    // write to the object.
    if (!const_cast<tlReliefModel*>(this)->CalcMinMax(lo, hi)) return tl::Bounds();
    return tl::Bounds(lo, hi);
}

// Subtracts the origin, the same direction as Transform with `forward` false: extents 10..20 in x
// with an origin at x = 4 become 6..16.
tl::Bounds tlReliefModel::GetBounds(const CTransform& t, bool) const
{
    RequireTranslation(t);
    Point lo, hi;
    if (!const_cast<tlReliefModel*>(this)->CalcMinMax(lo, hi)) return tl::Bounds();
    return tl::Bounds(lo - t.GetOrigin(), hi - t.GetOrigin());
}

// Feeds the surface row by row into a builder made by `factory`, then finalizes it; the two halves
// of the progress split cover these two stages. Without a factory, or when it returns nothing, the
// loop is skipped and the result is empty.
std::shared_ptr<cam::DropTargetBuilder>
tlReliefModel::CreateClGeometry(const cam::DropTargetFactory& factory, double maxToolSize, double,
                                double tolerance, std::shared_ptr<tl::progress> progress)
{
    TL_ASSERT(progress);
    const int w = GetGridWidth(), h = GetGridHeight();
    cam::DropTargetSpec spec;
    spec.bounds = GetBounds(CTransform(), false);
    // Multiplied in 64 bits and then capped, because the product may exceed an int: 50000 x 50000
    // cells would be 2,500,000,000.
    spec.count = static_cast<int>(std::min<std::int64_t>(std::int64_t{w} * h, INT32_MAX));
    spec.lineTolerance = tolerance;
    spec.cellHint = maxToolSize;
    spec.isPolygonModel = false;
    std::shared_ptr<cam::DropTargetBuilder> target = factory ? factory(spec) : nullptr;

    const bool asPoints =
        CalcSettings::GetReliefAsPoints() && std::min(w, h) >= CalcSettings::GetReliefPointsMinCells();
    progress->split(2);
    const auto rows = progress->child(0);
    rows->set_steps(h);
    for (int j = 0; target && j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (asPoints) {
                target->AddPoint(GetGridPoint(i, j), GetCellNormal(i, j), false, false);
            } else if (i < w - 1 && j < h - 1) {
                const Point p00 = GetGridPoint(i, j), p10 = GetGridPoint(i + 1, j);
                const Point p01 = GetGridPoint(i, j + 1), p11 = GetGridPoint(i + 1, j + 1);
                // Both triangles run counter-clockwise seen from above, so with positive cell
                // sizes they face up. They share the diagonal p10-p01; a 100 x 100 grid gives 2 x
                // 99 x 99 = 19602 of them.
                target->AddTriangle(p00, p10, p01, false);
                target->AddTriangle(p11, p01, p10, false);
            }
        }
        // Dropping the builder also ends the outer loop, whose condition tests `target`, and skips
        // Finalize below.
        if (!rows->step()) target.reset();
    }
    if (target && !target->Finalize(progress->child(1))) target.reset();
    return target;
}

std::shared_ptr<CAMGeometry> tlReliefModel::CreateCAMGeometry()
{
    const int w = GetGridWidth(), h = GetGridHeight();
    auto source = std::make_shared<heightmap_geometry>(w, h, m_dx, m_dy, m_start);
    // The source adds its own origin: the relative height keeps the origin's
    // z from counting twice.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) source->SetHeight(i, j, m_grid->GetData(i, j).z);
    return source;
}

bool tlReliefModel::IsEmpty() const
{
    return !m_grid || m_grid->GetWidth() == 0 || m_grid->GetHeight() == 0;
}

json_value tlReliefModel::GetDisplayJson(double scale)
{
    json_value out(json_value::object_tag{});
    out["type"].set_string("relief");
    out["model"].set_array();
    out["edges"].set_array();
    out["check_surfaces"].set_array();
    const int w = GetGridWidth(), h = GetGridHeight();
    out["width"].set_uint(static_cast<uint32_t>(w));
    out["height"].set_uint(static_cast<uint32_t>(h));
    json_value& points = out["points"];
    points.set_array();
    // Row by row from the bottom, so the point of cell (i, j) has index j * width + i. The normals
    // follow the same order, which is why the last column gets an entry too.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) points.push_back(json_value(GetGridPoint(i, j) * scale));
    json_value& normals = out["normals"];
    normals.set_array();
    for (int j = 0; j + 1 < h; ++j) {
        for (int i = 0; i < w; ++i) {
            // The last column keeps this upright vector. For the other cells the loop limits
            // guarantee a right and an upper neighbour, so GetCellNormal has at least one quadrant
            // to build a vector from.
            Point n(0, 0, 1);
            if (i < w - 1) {
                n = GetCellNormal(i, j);
                n.Normalize();
            }
            normals.push_back(json_value(n));
        }
    }
    return out;
}

// Scans all heights only when the change count has moved since the last scan; otherwise the stored
// corners are returned. For an empty grid the outputs stay as they were and nothing is cached.
bool tlReliefModel::CalcMinMax(Point& min, Point& max)
{
    if (m_cachedStamp == GetChangeCount()) {
        min = m_cachedMin;
        max = m_cachedMax;
        return true;
    }
    if (IsEmpty()) return false;
    float lo = m_grid->GetData(0, 0).z, hi = lo;
    for (int j = 0; j < GetGridHeight(); ++j) {
        for (int i = 0; i < GetGridWidth(); ++i) {
            const float z = m_grid->GetData(i, j).z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
    }
    m_cachedMin = Point(m_start.x, m_start.y, m_start.z + lo);
    // The extents reach from the first to the last cell point, not over whole cells: 100 cells of
    // 0.01 span 0.99.
    m_cachedMax = Point(m_start.x + (GetGridWidth() - 1) * m_dx, m_start.y + (GetGridHeight() - 1) * m_dy,
                        m_start.z + hi);
    m_cachedStamp = GetChangeCount();
    min = m_cachedMin;
    max = m_cachedMax;
    return true;
}

bool tlReliefModel::Translate(const Point& offset)
{
    MarkChanged();
    m_start += offset;
    return true;
}

bool tlReliefModel::RotateX(const Point&, double)
{
    throw tl::Exception("tlReliefModel::RotateX() : Cannot rotate a bitmap geometry");
}

bool tlReliefModel::RotateY(const Point&, double)
{
    throw tl::Exception("tlReliefModel::RotateY() : Cannot rotate a bitmap geometry");
}

bool tlReliefModel::RotateZ(const Point&, double)
{
    throw tl::Exception("tlReliefModel::RotateZ() : Cannot rotate a bitmap geometry");
}

// Cell sizes and heights grow away from the start point, so the start is moved afterwards to bring
// the centre back. With x from 0 to 10 and sx = 2, the extents become 0..20, the centre moves from
// 5 to 10, and the start shifts to -5, giving -5..15.
bool tlReliefModel::Scale(double sx, double sy, double sz)
{
    if (IsEmpty()) return false;
    Point lo, hi;
    GetMinMax(lo, hi);
    const Point before = (lo + hi) / 2.0;
    m_dx *= sx;
    m_dy *= sy;
    for (int j = 0; j < GetGridHeight(); ++j)
        for (int i = 0; i < GetGridWidth(); ++i) {
            ReliefPoint& cell = m_grid->GetData(i, j);
            cell.z = static_cast<float>(cell.z * sz);
        }
    // Has to come before the second look at the extents, or CalcMinMax would still take its
    // corners from before the scaling as current.
    MarkChanged();
    GetMinMax(lo, hi);
    const Point after = (lo + hi) / 2.0;
    m_start -= after - before;
    UpdateExtents();
    return true;
}

namespace {

/// True when "w" and "h" both read as integers of at least `minimum`; only
/// then do `w` and `h` take them.
bool ReadSize(json_value& node, int minimum, int& w, int& h)
{
    int32_t rw = w, rh = h;
    const bool ok = node["w"].serialize(1, rw) && node["h"].serialize(1, rh);
    if (!ok || rw < minimum || rh < minimum) return false;
    w = rw;
    h = rh;
    return true;
}

bool ReadImage(json_value& node, wxImage& image)
{
    if (!node.is_object()) return false;
    int w = image.IsOk() ? image.GetWidth() : 0;
    int h = image.IsOk() ? image.GetHeight() : 0;
    // If the stored size is unusable, w and h keep the current image's size. The pixels may still
    // be taken on that basis, but the result is false.
    const bool sized = ReadSize(node, 0, w, h);
    std::string data;
    if (!node["data"].serialize_base64(1, data)) return false;
    // Sizes are believed only as far as the bytes that are really there; the
    // pixel count is bounded first so that the byte count cannot overflow.
    const std::int64_t pixels = std::int64_t{w} * h;
    if (pixels > INT_MAX / 3) return false;
    const std::int64_t need = pixels * 3;
    // Surplus bytes are tolerated and ignored; only too few are refused.
    if (need > static_cast<std::int64_t>(data.size())) return false;
    if (need == 0) {
        image = wxImage();
    } else {
        // The pixels are left uninitialised because the copy below fills all of them. Reading into
        // a separate image leaves the old one in place if the allocation fails.
        wxImage read(w, h, false);
        if (!read.IsOk()) return false;
        std::memcpy(read.GetData(), data.data(), static_cast<std::size_t>(need));
        image = read;
    }
    return sized;
}

/// The grid the node holds, or an empty pointer.
std::shared_ptr<ReliefGrid> ReadGrid(json_value& node, int w, int h)
{
    if (!node.is_object()) return nullptr;
    if (!ReadSize(node, 1, w, h)) return nullptr;
    json_value& data = node["data"];
    if (!data.is_array()) return nullptr;
    const std::int64_t cells = std::int64_t{w} * h;
    // Checked before allocating, so a huge size with little data behind it costs no memory.
    // Surplus items are ignored.
    if (cells > data.size()) return nullptr;
    auto read = std::make_shared<ReliefGrid>(w, h, ReliefPoint{});
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            float z = 0.0f;
            data.item(static_cast<int>(std::int64_t{j} * w + i)).serialize(1, z);
            // A single height that is infinite or not a number rejects the whole grid, as it could
            // spread into extents, normals and interpolated heights.
            if (!std::isfinite(z)) return nullptr;
            read->GetData(i, j).z = z;
        }
    }
    return read;
}

// Changes `value` only for a finite number that also passes the sign test. Cell sizes ask for
// `positive` because GetInterpolatedHeight divides by them.
bool ReadNumber(json_value& node, double& value, bool positive)
{
    double read = value;
    if (!node.serialize(1, read) || !std::isfinite(read) || (positive && read <= 0.0)) return false;
    value = read;
    return true;
}

} // namespace

bool SerializeRelief(json_value& node, int direction, tlReliefModel& relief)
{
    if (direction != 1) {
        const wxImage& image = relief.m_image;
        const int w = image.IsOk() ? image.GetWidth() : 0;
        const int h = image.IsOk() ? image.GetHeight() : 0;
        json_value& im = node["image"];
        im["w"].set_int(w);
        im["h"].set_int(h);
        im["data"].set_string(base64Encode(w > 0 && h > 0 ? image.GetData() : nullptr,
                                           static_cast<uint32_t>(std::int64_t{w} * h * 3)));
        const ReliefGrid& grid = *relief.m_grid;
        json_value& rg = node["relief"];
        rg["w"].set_int(grid.GetWidth());
        rg["h"].set_int(grid.GetHeight());
        json_value& data = rg["data"];
        data.set_array();
        for (int j = 0; j < grid.GetHeight(); ++j)
            for (int i = 0; i < grid.GetWidth(); ++i)
                data.push_back(static_cast<double>(grid.GetData(i, j).z));
        node["startPoint"].serialize(0, relief.m_start);
        node["dx"].serialize(0, relief.m_dx);
        node["dy"].serialize(0, relief.m_dy);
        return true;
    }

    // Reading goes on after a bad section: each part that fails its checks keeps its current
    // value, the others are taken, and the result is false if any part failed.
    bool ok = ReadImage(node["image"], relief.m_image);
    if (auto grid = ReadGrid(node["relief"], relief.GetGridWidth(), relief.GetGridHeight()))
        relief.SetGrid(std::move(grid));
    else
        ok = false;
    Point start = relief.m_start;
    json_value& sp = node["startPoint"];
    bool startOk = sp.is_object();
    if (startOk) {
        startOk = ReadNumber(sp["x"], start.x, false);
        // The read stands left of && so that it runs even after an earlier failure. Coordinates
        // are taken one by one: with a bad y, the new x and z are still used.
        startOk = ReadNumber(sp["y"], start.y, false) && startOk;
        startOk = ReadNumber(sp["z"], start.z, false) && startOk;
    }
    relief.m_start = start;
    ok = startOk && ok;
    ok = ReadNumber(node["dx"], relief.m_dx, true) && ok;
    ok = ReadNumber(node["dy"], relief.m_dy, true) && ok;
    // Marks the change once all parts are in place, so that the call below refills the cached
    // corners from the values just read; lo and hi themselves are not used.
    relief.MarkChanged();
    Point lo, hi;
    relief.CalcMinMax(lo, hi);
    return ok;
}

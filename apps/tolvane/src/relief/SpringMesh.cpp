/*
 * Smooths a height field in stages that must run in order: LoadRelief fills the fine grid,
 * Downsample samples it into the coarse grid, Calculate relaxes the coarse cells, UpsampleInto
 * spreads the result back, and StoreRelief or MakeGrid hands it out. Forces and moves touch coarse
 * cells only, so heights and ties set on fine cells count from the next Downsample. No velocity is
 * stored: it is the difference between z and zPrev, so making the two equal puts a cell at rest.
 */
#include "relief/SpringMesh.h"

#include "tl/core/ThreadPool.h"
#include "tl/core/assert.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace {

// A resting cell 1 below a single neighbour, with no other pull, feels a force of 10 and rises by
// 10 * 2 * 0.0004 = 0.008 in one step. Raising stiffness, mass or step enlarges every move, and
// too large a product makes the relaxation diverge.
constexpr double kMass = 2.0;
constexpr double kStiffness = 10.0;
constexpr double kDamping = 0.99;
constexpr double kStep = 0.0004;

// SMData starts with mass 0, which marks a fixed cell, so new cells need a mass of their own.
SMData FreeCell()
{
    SMData cell;
    cell.mass = kMass;
    return cell;
}

} // namespace

CSpringMesh::CSpringMesh(int width, int height)
{
    Resize(width, height);
}

// Clearing the factor makes UpsampleInto refuse until the next Downsample, so coarse heights of an
// earlier grid cannot reach the new one. The smoothing coefficient survives.
void CSpringMesh::Resize(int width, int height)
{
    m_coarse = CZData<SMData>();
    m_factor = 0;
    m_fine.SetSize(width, height, FreeCell());
}

bool CSpringMesh::LoadRelief(CGeometry* geometry, int unused)
{
    // The cast gives null for a null pointer or another kind of geometry; the typed pointer then
    // selects the other overload, so this does not recurse.
    auto* relief = dynamic_cast<tlReliefModel*>(geometry);
    return relief && LoadRelief(relief, unused);
}

bool CSpringMesh::LoadRelief(tlReliefModel* relief, int)
{
    if (!relief) return false;
    Resize(relief->GetGridWidth(), relief->GetGridHeight());
    for (int y = 0; y < GetHeight(); ++y) {
        for (int x = 0; x < GetWidth(); ++x) {
            SMData& cell = m_fine.GetData(x, y);
            const double h = relief->GetGridPoint(x, y).z;
            cell.zTie = h;
            cell.tied = true;
            // The cell starts at rest; the tie keeps the loaded height while z moves away from it.
            cell.z = cell.zPrev = h;
        }
    }
    return true;
}

bool CSpringMesh::StoreRelief(CGeometry* geometry)
{
    auto* relief = dynamic_cast<tlReliefModel*>(geometry);
    return relief && StoreRelief(relief);
}

bool CSpringMesh::StoreRelief(tlReliefModel* relief)
{
    if (!relief || relief->GetGridHeight() != GetHeight() || relief->GetGridWidth() != GetWidth())
        return false;
    // Loaded heights include the origin's z, which MakeGrid takes off again: a height of 105 over
    // an origin at 100 is stored as 5.
    return relief->ReplaceGrid(MakeGrid(relief->GetStartPoint().z));
}

std::shared_ptr<ReliefGrid> CSpringMesh::MakeGrid(double base) const
{
    auto grid = std::make_shared<ReliefGrid>(GetWidth(), GetHeight(), ReliefPoint{});
    for (int y = 0; y < GetHeight(); ++y)
        for (int x = 0; x < GetWidth(); ++x)
            grid->GetData(x, y).z = static_cast<float>(m_fine.GetData(x, y).z - base);
    return grid;
}

void CSpringMesh::SetLevel(int level)
{
    // Level 100 counts as 99, so a tied cell still feels 0.01 of the full stiffness and is not cut
    // loose from its loaded height.
    m_coefficient = std::min(99, std::max(1, level)) / 100.0;
}

int CSpringMesh::GetLevel() const
{
    return static_cast<int>(100.0 * m_coefficient);
}

void CSpringMesh::Downsample(int factor)
{
    TL_ASSERT(factor >= 1);
    m_factor = factor;
    // Integer division drops the remainder: width 10 with factor 4 gives 2 coarse cells, sampled
    // at fine columns 0 and 4.
    const int w = GetWidth() / factor, h = GetHeight() / factor;
    if (m_coarse.GetWidth() != w || m_coarse.GetHeight() != h) m_coarse.SetSize(w, h, SMData());
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const SMData& source = m_fine.GetData(factor * i, factor * j);
            SMData& cell = m_coarse.GetData(i, j);
            cell.mass = kMass;
            // Overwriting zPrev also discards momentum left by an earlier run on a reused coarse
            // grid.
            cell.z = cell.zPrev = source.z;
            cell.zTie = source.zTie;
            cell.tied = source.tied;
        }
    }
}

bool CSpringMesh::UpsampleInto()
{
    if (m_factor == 0) return false;
    const int f = m_factor;
    const int maxX = m_coarse.GetWidth() - 1, maxY = m_coarse.GetHeight() - 1;
    for (int y = 0; y < GetHeight(); ++y) {
        for (int x = 0; x < GetWidth(); ++x) {
            // Past the last coarse cell the index is clamped and the step to the next one is 0, so
            // the border continues flat. With factor 4, fine column 6 lies halfway between coarse
            // columns 1 and 2, while column 4 takes coarse column 1 exactly.
            const int x0 = std::min(maxX, x / f), y0 = std::min(maxY, y / f);
            const int dx = x0 < maxX ? 1 : 0, dy = y0 < maxY ? 1 : 0;
            const double tx = static_cast<double>(x % f) / f, ty = static_cast<double>(y % f) / f;
            const double a = ty * m_coarse.GetData(x0, y0 + dy).z + (1 - ty) * m_coarse.GetData(x0, y0).z;
            const double b =
                ty * m_coarse.GetData(x0 + dx, y0 + dy).z + (1 - ty) * m_coarse.GetData(x0 + dx, y0).z;
            SMData& cell = m_fine.GetData(x, y);
            cell.z = cell.zPrev = tx * b + (1 - tx) * a;
        }
    }
    return true;
}

void CSpringMesh::ResetVelocities()
{
    for (int y = 0; y < m_coarse.GetHeight(); ++y)
        for (int x = 0; x < m_coarse.GetWidth(); ++x) {
            SMData& cell = m_coarse.GetData(x, y);
            cell.zPrev = cell.z;
        }
}

// The callback runs before a step, never between its two passes, so a stop leaves whole steps
// only: refusing i = 3 returns 3, with steps 0 to 2 done. An empty callback lets all iterations
// run, and a count of 0 or less returns 0.
int32_t CSpringMesh::Calculate(int32_t iterations, const std::function<bool(int32_t)>& callback)
{
    tl::ThreadPool pool;
    const int32_t rows = m_coarse.GetHeight();
    int32_t i = 0;
    for (; i < iterations; ++i) {
        if (callback && !callback(i)) break;
        // Every force of an iteration is computed from the previous heights:
        // the wait at the end of each loop separates the two passes.
        tl::parallel_for(
            pool, rows, [this](int32_t begin, int32_t end) { ComputeForceRows(begin, end); }, 0);
        tl::parallel_for(
            pool, rows, [this](int32_t begin, int32_t end) { IntegrateRows(begin, end); }, 0);
    }
    return i;
}

// Reads heights across the row borders but writes only the force of its own rows, so tasks may run
// side by side as long as no height changes meanwhile.
void CSpringMesh::ComputeForceRows(int begin, int end)
{
    for (int y = begin; y < end; ++y)
        for (int x = 0; x < m_coarse.GetWidth(); ++x) ComputeForce(x, y);
}

void CSpringMesh::IntegrateRows(int begin, int end)
{
    for (int y = begin; y < end; ++y)
        for (int x = 0; x < m_coarse.GetWidth(); ++x) Integrate(x, y);
}

double CSpringMesh::ComputeForce(int x, int y)
{
    SMData& c = m_coarse.GetData(x, y);
    if (c.mass == 0.0) return 0.0;
    const int w = m_coarse.GetWidth(), h = m_coarse.GetHeight();
    // A cell at the border simply has fewer springs; nothing outside the grid pulls on it.
    double f = 0.0;
    if (x > 0) f += m_coarse.GetData(x - 1, y).z - c.z;
    if (y > 0) f += m_coarse.GetData(x, y - 1).z - c.z;
    if (x < w - 1) f += m_coarse.GetData(x + 1, y).z - c.z;
    if (y < h - 1) f += m_coarse.GetData(x, y + 1).z - c.z;
    f *= kStiffness;
    // At coefficient 0.5 a cell 2 below its tie gets 2 * 0.5 * 10 = 10 from it, as much as from
    // one neighbour 1 higher.
    if (c.tied) f += (c.zTie - c.z) * ((1.0 - m_coefficient) * kStiffness);
    c.force = f;
    return f;
}

double CSpringMesh::Integrate(int x, int y)
{
    SMData& c = m_coarse.GetData(x, y);
    if (c.mass == 0.0) return 0.0;
    // Equals z + 0.99 * (z - zPrev) + the push of the force: the last move is carried on, less 1%.
    // zPrev must be read here before the next line replaces it.
    const double next = (1.0 + kDamping) * c.z - kDamping * c.zPrev + (c.force * c.mass) * kStep;
    c.zPrev = c.z;
    c.z = next;
    return std::fabs(c.force * c.mass);
}

void CSpringMesh::ComputeForces()
{
    ComputeForceRows(0, m_coarse.GetHeight());
}

// Uses the forces left by ComputeForces, which has to run first. The sum is 0 when no movable cell
// feels a force, so it measures the distance from balance.
double CSpringMesh::IntegrateAll()
{
    double sum = 0.0;
    for (int y = 0; y < m_coarse.GetHeight(); ++y)
        for (int x = 0; x < m_coarse.GetWidth(); ++x) sum += Integrate(x, y);
    return sum;
}

bool CSpringMesh::ToImage(wxImage* image) const
{
    if (!image) return false;
    const int w = GetWidth(), h = GetHeight();
    if (w == 0 || h == 0) {
        *image = wxImage();
        return true;
    }
    double lo = m_fine.GetData(0, 0).z, hi = lo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            lo = std::min(lo, m_fine.GetData(x, y).z);
            hi = std::max(hi, m_fine.GetData(x, y).z);
        }
    image->Create(w, h, true);
    // A flat field would divide by zero; scale 0 paints it black instead. With heights from 10 to
    // 20 the scale is 25.5, and 15 becomes 127.
    const double scale = hi > lo ? 255.0 / (hi - lo) : 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = std::clamp(std::trunc((m_fine.GetData(x, y).z - lo) * scale), 0.0, 255.0);
            const auto grey = static_cast<unsigned char>(v);
            // wxImage counts rows from the top, so the rows are turned over.
            image->SetRGB(x, h - 1 - y, grey, grey, grey);
        }
    return true;
}

void CSpringMesh::SetZ(int x, int y, double value)
{
    SMData& cell = m_fine.GetData(x, y);
    cell.z = cell.zPrev = value;
}

void CSpringMesh::SetTie(int x, int y, double value)
{
    SMData& cell = m_fine.GetData(x, y);
    cell.zTie = value;
    cell.tied = true;
}

// A coarse cell sampled from this one afterwards follows its neighbours alone, without a pull back
// to a loaded height.
void CSpringMesh::SetAux(int x, int y, double value)
{
    SMData& cell = m_fine.GetData(x, y);
    cell.aux = value;
    cell.tied = false;
}

void CSpringMesh::SetFixed(int x, int y, bool fixed)
{
    m_fine.GetData(x, y).mass = fixed ? 0.0 : kMass;
}

/*
 * Holds a milling job as one setup, or a top and bottom pair, and keeps stock, program zero,
 * depth, tolerance and margin in step across them. A change of stock goes to the setups, moves the
 * zero to fit the new box, marks operations dirty and is then broadcast. Calculation hands the
 * regions to the setups and runs them in order; output then works on one setup at a time.
 * m_setupsMutex guards the setup list and is not recursive, so code holding it must not call a
 * method that locks it again.
 */
#include "tolvane/job/Job.h"

#include "camlib/geometry/CAMGeometry.h"
#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/C3AxisSetup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/dimension.h"
#include "tl/core/translate.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/model/CGeometry.h"

#include <cmath>

namespace {

constexpr double kDefaultMaxDepthMM = 12.7;

/// The bottom setup's copy of the regions: Y mirrored about the stock box's
/// centre line, then moved by the difference of the two frames' origins.
std::vector<CPolyline> MirrorForBottom(const std::vector<CPolyline>& lines, const tl::Bounds& box,
                                       const Point& topOrigin, const Point& bottomOrigin)
{
    // Works on a copy, so the job's own regions stay in the top setup's coordinates and can be
    // mirrored afresh at each calculation.
    std::vector<CPolyline> mirrored = lines;
    for (CPolyline& line : mirrored) {
        for (int i = 0; i < line.Size(); ++i) {
            Point& p = line[i];
            // In a box running from Y 0 to 50, a point at Y 10 goes to 50 - (10 - 0) = 40. A point
            // on the centre line, Y 25, stays where it is.
            p.y = box.GetMax().y - (p.y - box.GetMin().y);
            p = p - topOrigin + bottomOrigin;
        }
    }
    return mirrored;
}

} // namespace

CJob::CJob()
{
    MakeThreeAxisSetups();
}

CJob::~CJob() = default;

std::shared_ptr<CJob> CJob::Create()
{
    return std::make_shared<CJob>();
}

// Shared by both ways of calculating, which differ only in the callable they pass. Returns false
// with a translated message when there is no setup or no operation in them; otherwise the result
// is true only if the callable succeeded for each setup it ran on.
template <class CalculateOne>
bool CJob::CalculateSetups(std::wstring& error, CalculateOne calculate)
{
    const std::vector<std::shared_ptr<cam_setup>> setups = GetSetups();
    if (setups.empty()) {
        error = GetTranslatedText("No machine setups");
        return false;
    }
    std::size_t operations = 0;
    for (const auto& setup : setups) operations += setup->GetMachineOpCount();
    if (operations == 0) {
        error = GetTranslatedText("No machine operations enabled");
        return false;
    }
    bool ok = true;
    setups[0]->SetRegions(m_boundary, m_exclusion);
    // The call stands to the left of &&, here and for the bottom setup, so a failure on top does
    // not keep the bottom from being calculated.
    ok = calculate(*setups[0]) && ok;
    const tl::Bounds box = setups[0]->GetStock()->GetBounds();
    if (setups.size() == 2) {
        // Both origins are read at calculation time, so a zero moved since the last run is taken
        // into account.
        const Point top = setups[0]->GetProgramZero().GetOrigin();
        const Point bottom = setups[1]->GetProgramZero().GetOrigin();
        setups[1]->SetRegions(MirrorForBottom(m_boundary, box, top, bottom),
                              MirrorForBottom(m_exclusion, box, top, bottom));
        ok = calculate(*setups[1]) && ok;
    }
    return ok;
}

bool CJob::Calculate(const std::shared_ptr<CGeometry>& geometry,
                     const std::shared_ptr<tl::progress>& progress, std::wstring& error)
{
    return CalculateSetups(error, [&](cam_setup& setup) {
        return C3AxisSetup::CalculateSetup(setup, geometry->CreateCAMGeometry(), progress, error);
    });
}

bool CJob::CalculateWithDriver(const std::shared_ptr<CGeometry>& geometry,
                               const std::shared_ptr<tlProgressBar>& bar, std::wstring& error)
{
    return CalculateSetups(error, [&](cam_setup& setup) {
        return C3AxisSetup::CalculateInThread(setup, geometry->CreateCAMGeometry(), bar, error);
    });
}

unsigned CJob::GetOutputCount() const
{
    return GetSetupCount();
}

bool CJob::Output(unsigned index, COutput* out, const std::shared_ptr<tl::progress>& progress)
{
    return Output(index, out, progress.get());
}

bool CJob::Output(unsigned index, COutput* out, tl::progress* progress)
{
    if (index != 0 && index != 1) return false;
    const std::shared_ptr<cam_setup> setup = GetSetup(index);
    if (!setup) return false;
    // Measured from this setup's own zero, so top and bottom can get different retract heights
    // from the same stock.
    const double retractZ = GetRetractZ(setup->GetProgramZero());
    return C3AxisSetup::OutputSetup(*setup, out, retractZ, true, false, progress);
}

bool CJob::HasCutToWrite(unsigned index) const
{
    if (index != 0 && index != 1) return false;
    const std::shared_ptr<cam_setup> setup = GetSetup(index);
    return setup && C3AxisSetup::WritesACut(*setup);
}

std::wstring CJob::GetOutputName(unsigned index) const
{
    if (index != 0 && index != 1) return std::wstring();
    const std::shared_ptr<cam_setup> setup = GetSetup(index);
    return setup ? setup->GetDescription() : std::wstring();
}

unsigned CJob::GetSetupCount() const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    return static_cast<unsigned>(m_setups.size());
}

std::shared_ptr<cam_setup> CJob::GetSetup(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    if (index >= m_setups.size()) return nullptr;
    return m_setups[index];
}

// Returns a copy of the list taken under the lock. Callers can then loop over it and call methods
// that lock the mutex themselves; the setups are still the shared objects, not copies.
std::vector<std::shared_ptr<cam_setup>> CJob::GetSetups() const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    return m_setups;
}

std::wstring CJob::GetTitle() const
{
    return GetTranslatedText(m_jobType == 1 ? "Two-Side Milling Job" : "3-Axis Job");
}

// Takes no lock: GetSafeHeight arrives here through GetRetractZ with m_setupsMutex already held,
// and locking it again would deadlock.
std::shared_ptr<const CStock> CJob::GetStock() const
{
    if (m_setups.empty()) return nullptr;
    return m_setups.front()->GetStock();
}

bool CJob::QueryText(std::string) const
{
    return false;
}

bool CJob::CanChangeProgramZero() const
{
    return true;
}

double CJob::GetSafeHeight() const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    if (m_setups.empty()) return 0.0;
    return GetRetractZ(m_setups.front()->GetProgramZero());
}

void CJob::SetTolerance(double toleranceMM)
{
    m_tolerance = toleranceMM;
    {
        // The inner scope releases the mutex before InvalidateAll, which locks it again.
        std::lock_guard<std::mutex> lock(m_setupsMutex);
        for (const auto& setup : m_setups) setup->SetTolerance(toleranceMM);
    }
    InvalidateAll();
}

double CJob::GetTolerance() const
{
    return m_tolerance;
}

// Disabled operations are passed over, so one that is dirty but switched off does not make the job
// stale.
bool CJob::HasStaleOperations() const
{
    for (const auto& setup : GetSetups())
        for (const auto& op : setup->GetMachineOps())
            if (op->IsEnabled() && op->IsDirty()) return true;
    return false;
}

void CJob::InvalidateAll()
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    for (const auto& setup : m_setups) setup->MarkAllOpsDirty();
}

void CJob::ClearMachineOps()
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    for (const auto& setup : m_setups) setup->ClearMachineOps();
}

bool CJob::GetRetractBase(double&) const
{
    return false;
}

double CJob::GetMargin() const
{
    return m_margin;
}

void CJob::SetMargin(double marginMM)
{
    // An unchanged margin returns early, so calculated operations are not marked dirty for
    // nothing.
    if (marginMM == m_margin) return;
    m_margin = marginMM;
    InvalidateAll();
    PushSettingsToSetups();
}

bool CJob::GetWholeStock() const
{
    return m_wholeStock;
}

void CJob::SetWholeStock(bool wholeStock)
{
    m_wholeStock = wholeStock;
    // Whole stock forces the margin to zero. The earlier margin is not kept, so switching whole
    // stock off again leaves it at zero.
    if (wholeStock) SetMargin(0.0);
    InvalidateAll();
    PushSettingsToSetups();
}

// Highest Z of the stock's box under the zero's transform, plus the retract height: a top at 10
// with a retract height of 5 gives 15. Without a stock the result is -1.0.
double CJob::GetRetractZ(CProgramZero zero) const
{
    double base = 0.0;
    if (GetRetractBase(base)) return base + m_retractHeight;
    const std::shared_ptr<const CStock> stock = GetStock();
    if (!stock) return -1.0;
    return stock->GetBounds(zero.GetTransform()).GetMax().z + m_retractHeight;
}

json_value& CJob::ToJson(json_value& value)
{
    // This can create a setup and a stock, which is why writing the job is not const. A stock made
    // here is also broadcast to the watchers.
    EnsureSetupAndStock();
    value.set_object();
    value["JOB_TYPE"].set_string(m_jobType == 1 ? "flip" : "3axis");
    value["RETRACT_HEIGHT"].set_double(m_retractHeight);
    if (const auto stock = GetStock()) value["STOCK"] = stock->ToJson(1);
    json_value& toolpaths = value["TOOLPATHS"];
    toolpaths.set_array();
    if (const auto first = GetSetup(0)) {
        json_value setup;
        value["SETUP"] = first->ToJson(setup);
        for (const auto& op : first->GetMachineOps()) toolpaths.push_back(op->ToJson());
    }
    value["ZERO"] = json_value(GetProgramZero());
    return value;
}

void CJob::MakeThreeAxisSetups()
{
    m_jobType = 0;
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    // The depth has to be read before the list is cleared, so that it survives the change of job
    // type; the default serves only when there was no setup.
    const double depth = m_setups.empty() ? kDefaultMaxDepthMM : m_setups.front()->GetMaxDepth();
    m_setups.clear();
    m_setups.push_back(C3AxisSetup::Create(GetTranslatedText("Top Setup")));
    m_setups.back()->SetMaxDepth(depth);
}

void CJob::MakeFlipSetups()
{
    m_jobType = 1;
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    double depth = kDefaultMaxDepthMM;
    std::shared_ptr<const CStock> stock;
    if (!m_setups.empty()) {
        depth = m_setups.front()->GetMaxDepth();
        stock = m_setups.front()->GetStock();
    }
    m_setups.clear();
    m_setups.push_back(C3AxisSetup::Create(GetTranslatedText("Top Setup")));
    m_setups.push_back(C3AxisSetup::Create(GetTranslatedText("Bottom Setup")));
    // The bottom frame keeps X and reverses Y, which amounts to half a turn about the X axis.
    m_setups[1]->SetProgramZero(CProgramZero::FromAxes(Point(0, 0, 0), Point(1, 0, 0), Point(0, -1, 0)));
    for (const auto& setup : m_setups) {
        setup->SetMaxDepth(depth);
        if (stock) setup->SetStock(stock);
    }
}

void CJob::MakeQuickFlipSetups()
{
    MakeFlipSetups();
    // Set after MakeFlipSetups, which would otherwise overwrite it with 1.
    m_jobType = 2;
}

bool CJob::SetStock(std::shared_ptr<const CStock> stock)
{
    if (!stock) return false;
    for (const auto& setup : GetSetups()) setup->SetStock(stock);
    // Modes 0, 1 and 2 depend on the stock's box, so the zero is placed again once the setups have
    // the new stock. This also marks the operations dirty, and it comes before the broadcast so
    // that watchers see the final zero.
    SetProgramZeroModes(m_zeroModeX, m_zeroModeY, m_zeroModeZ);
    CEventWatcher::PostStockChanged(stock);
    return true;
}

void CJob::SetProgramZero(const Point& point)
{
    const std::vector<std::shared_ptr<cam_setup>> setups = GetSetups();
    if (setups.empty()) return;
    setups[0]->SetProgramZero(CProgramZero::FromOrigin(point));
    // Mode 3 keeps a coordinate as it is, so a zero set by hand stays put when the stock changes
    // later.
    m_zeroModeX = m_zeroModeY = m_zeroModeZ = 3;
    if (m_jobType == 1 && setups.size() >= 2) {
        const tl::Bounds box = setups[0]->GetStock()->GetBounds();
        const Point centre = (box.GetMin() + box.GetMax()) / 2.0;
        // Y is mirrored about the box's centre and Z is carried from the top face to the bottom
        // one. With Y from 0 to 50 and Z from -10 to 0, a zero at Y 0, Z 2 gives a bottom zero at
        // Y 50, Z -12.
        const Point bottom(point.x, centre.y - (point.y - centre.y),
                           box.GetMin().z - (point.z - box.GetMax().z));
        setups[1]->SetProgramZero(CProgramZero::FromAxes(bottom, Point(1, 0, 0), Point(0, -1, 0)));
    }
    InvalidateAll();
}

Point CJob::GetProgramZero() const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    if (m_setups.empty()) return Point(0, 0, 0);
    return m_setups.front()->GetProgramZero().GetOrigin();
}

// Places each coordinate by its mode: 1 takes the box's maximum, 2 its middle, 3 the current
// value, and others the minimum. For X from 0 to 100 that is 100, 50, unchanged or 0. Returns
// false and changes nothing when there is no stock or setup.
bool CJob::SetProgramZeroModes(int x, int y, int z)
{
    const std::shared_ptr<const CStock> stock = GetStock();
    if (!stock || GetSetupCount() == 0) return false;
    const tl::Bounds box = stock->GetBounds(CTransform());
    Point p = GetProgramZero();
    auto place = [](int mode, double lo, double hi, double current) {
        switch (mode) {
        case 1:
            return hi;
        case 2:
            return (hi + lo) / 2.0;
        case 3:
            return current;
        default:
            return lo;
        }
    };
    p.x = place(x, box.GetMin().x, box.GetMax().x, p.x);
    p.y = place(y, box.GetMin().y, box.GetMax().y, p.y);
    p.z = place(z, box.GetMin().z, box.GetMax().z, p.z);
    SetProgramZero(p);
    // Stored only now, because SetProgramZero has just set all three modes to 3.
    m_zeroModeX = x;
    m_zeroModeY = y;
    m_zeroModeZ = z;
    return true;
}

void CJob::GetProgramZeroModes(int& x, int& y, int& z) const
{
    x = m_zeroModeX;
    y = m_zeroModeY;
    z = m_zeroModeZ;
}

void CJob::SetMaxDepth(double depthMM)
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    // The sign is dropped, so -5 and 5 both set a depth of 5.
    for (const auto& setup : m_setups) setup->SetMaxDepth(std::fabs(depthMM));
}

double CJob::GetMaxDepth() const
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    if (m_setups.empty()) return 0.0;
    return m_setups.front()->GetMaxDepth();
}

bool CJob::AddMachineOp(const std::shared_ptr<CMachineOp>& op)
{
    op->SetTolerance(Dimension::FromMM(m_tolerance));
    const std::vector<std::shared_ptr<cam_setup>> setups = GetSetups();
    bool ok = true;
    // The first setup takes the caller's object and later ones take clones, so editing the
    // caller's operation does not by itself edit the bottom one.
    for (std::size_t i = 0; i < setups.size(); ++i)
        ok = setups[i]->AddMachineOp(i == 0 ? op : op->Clone()) && ok;
    PushSettingsToSetups();
    m_modified = true;
    return ok;
}

bool CJob::RemoveMachineOp(const std::shared_ptr<CMachineOp>& op)
{
    bool removed = false;
    for (const auto& setup : GetSetups()) removed = setup->RemoveMachineOp(op) || removed;
    if (removed) m_modified = true;
    return removed;
}

// Marks nothing dirty; a caller that keeps its operations has to call InvalidateAll itself, as
// UndoRemoveRegion does.
void CJob::ClearRegions()
{
    m_boundary.clear();
    m_exclusion.clear();
}

// Locks the mutex, so it must be called without it held.
void CJob::PushSettingsToSetups()
{
    std::lock_guard<std::mutex> lock(m_setupsMutex);
    for (const auto& setup : m_setups) {
        setup->SetTolerance(m_tolerance);
        setup->SetWholeStock(m_wholeStock);
        setup->SetMargin(m_margin);
    }
}

void CJob::EnsureSetupAndStock()
{
    if (m_setups.empty()) MakeThreeAxisSetups();
    if (!GetStock()) SetStock(CRectStock::Make(Point(0, 0, 0), Point(1, 1, 1)));
}

// Searches the setups in order and returns the first match, or null if there is none. The job
// itself must not be null.
std::shared_ptr<CMachineOp> FindMachineOpByUuid(const std::shared_ptr<CJob>& job, const std::string& uuid)
{
    for (const auto& setup : job->GetSetups())
        for (const auto& op : setup->GetMachineOps())
            if (op->GetUuid() == uuid) return op;
    return nullptr;
}

void ShowAllMachineOps(const std::shared_ptr<CJob>& job)
{
    for (const auto& setup : job->GetSetups())
        for (const auto& op : setup->GetMachineOps()) op->SetVisible(true);
}

double GetDefaultClearanceMM(const std::shared_ptr<CJob>&)
{
    return 2.54;
}

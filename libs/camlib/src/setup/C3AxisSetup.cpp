#include "camlib/setup/C3AxisSetup.h"

#include "camlib/geometry/CAMGeometry.h"
#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/tlOpDrilling.h"
#include "camlib/paths/COutput.h"
#include "camlib/setup/ThreadPriority.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"
#include "tl/core/tlProgressBar.h"
#include "tl/core/translate.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace {

/// The message for a calculation that failed in a way the user must be told
/// about; false when the result needs no message.
bool FailureMessage(int code, const std::string& error, std::wstring& message)
{
    if (code == cam_setup::kOutOfMemory) {
        message = C3AxisSetup::MemoryMessage();
        return true;
    }
    if (code == cam_setup::kNoOperations) {
        message = GetTranslatedText("No machine operations enabled");
        return true;
    }
    if (!error.empty()) {
        message = GetTranslatedText("Error: ") + toWide(error);
        return true;
    }
    return false;
}

/// What `HoldsMove` looks for among an operation's moves.
enum class Sought
{
    Cut,
    CutOrRapid,
};

// Takes an operation's moves and notes whether one of them is sought; the
// first one found kills `progress`, which ends the operation's writing
// there.
class MoveFinder final : public COutput
{
public:
    MoveFinder(Sought sought, std::shared_ptr<tl::progress> progress)
        : m_sought(sought), m_progress(std::move(progress))
    {}

    bool Found() const { return m_found; }

    void Retract() override {}
    void Plunge(double) override { Find(); }
    void Rapid(const Point&) override { FindRapid(); }
    void RapidXY(Point) override { FindRapid(); }
    void RapidZ(double) override { FindRapid(); }
    void Feed(Point) override { Find(); }
    void Arc(Point, Point, Point, bool) override { Find(); }
    void Drill(double) override { Find(); }
    void Rotate(double) override {}
    void SetSpindleSpeed(int32_t) override {}
    bool SupportsRotary() override { return false; }
    void SetPlungeRate(double) override {}
    void SetRapidRate(double) override {}
    void SetFeedrate(double) override {}
    void SetRetractHeight(double) override {}
    double GetRetractHeight() override { return 0.0; }
    bool WantsHeader() override { return false; }

private:
    void FindRapid()
    {
        if (m_sought == Sought::CutOrRapid) Find();
    }
    void Find()
    {
        m_found = true;
        m_progress->kill();
    }

    Sought m_sought;
    std::shared_ptr<tl::progress> m_progress;
    bool m_found = false;
};

/// True when the stored moves of `op` hold a move of the sought kind.
bool HoldsMove(CMachineOp& op, Sought sought)
{
    const std::shared_ptr<tl::progress> progress = tl::make_progress();
    MoveFinder finder(sought, progress);
    op.Output(&finder, progress);
    return finder.Found();
}

/// The operations OutputSetup writes: moves without their tool must never
/// reach a machine, and an operation that does not move in this setup (a
/// drilling whose holes the other side reaches) must not have the operator
/// fit a tool that never cuts, nor count in the setup's checks.
bool IsWritten(CMachineOp& op)
{
    return op.IsVisible() && op.IsEnabled() && op.GetToolConst() && HoldsMove(op, Sought::CutOrRapid);
}

bool WriteSetup(cam_setup& setup, COutput* out, double retractHeight, bool header, bool indexing,
                tl::progress& progress)
{
    const std::vector<std::shared_ptr<CMachineOp>> ops = setup.GetMachineOps();
    if (ops.empty()) return false;
    out->SetRetractHeight(retractHeight);
    out->SetFeedrate(ops.front()->GetFeedRate().GetMM());
    out->SetPlungeRate(ops.front()->GetPlungeRate().GetMM());
    const CProgramZero zero = setup.GetProgramZero();
    if (out->WantsHeader() && header) {
        const std::shared_ptr<const CStock> stock = setup.GetStock();
        const tl::Bounds box = stock->GetBounds();
        out->SetBounds(box.GetMin(), box.GetMax());
        out->SetStock(zero.GetTransform(), stock);
        out->Begin();
    }
    progress.split(static_cast<int>(ops.size()));
    bool first = true;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::shared_ptr<CMachineOp>& op = ops[i];
        const auto node = progress.child(static_cast<int>(i));
        if (!IsWritten(*op)) {
            node->finish();
            continue;
        }
        out->SetTool(C3AxisSetup::WrittenTool(*op));
        if (first) {
            out->Retract();
            if (indexing) {
                const double angle = zero.GetAngle();
                out->Comment(fmt::format("Indexing 4th axis to {} degrees", angle).c_str());
                out->Rotate(angle);
            }
            first = false;
        }
        out->SetFeedrate(op->GetFeedRate().GetMM());
        out->SetPlungeRate(op->GetPlungeRate().GetMM());
        op->Output(out, node);
        if (progress.is_killed()) return false;
    }
    progress.finish();
    out->SetSpindleSpeed(0);
    return true;
}

} // namespace

C3AxisSetup::C3AxisSetup(std::wstring description) : cam_setup(std::move(description)) {}

C3AxisSetup::~C3AxisSetup() = default;

std::shared_ptr<C3AxisSetup> C3AxisSetup::Create(std::wstring description)
{
    return std::make_shared<C3AxisSetup>(std::move(description));
}

std::shared_ptr<CTool> C3AxisSetup::WrittenTool(const CMachineOp& op)
{
    const std::shared_ptr<CTool> tool = op.GetToolConst();
    if (!tool) return nullptr;
    const std::shared_ptr<CTool> copy = tool->Clone();
    copy->SetRPM(op.GetRPM());
    // A drilling operation's tool is a drill, whatever shape models it.
    copy->SetDrill(dynamic_cast<const tlOpDrilling*>(&op) != nullptr);
    return copy;
}

std::optional<ToolNumberClash>
C3AxisSetup::FindToolNumberClash(const std::vector<std::shared_ptr<cam_setup>>& setups)
{
    // One tool table serves every program of the job: a flip job's second
    // program asks for the same numbers as its first.
    std::vector<ToolNumberClash::Use> written;
    std::vector<std::wstring> writtenIn;
    for (const std::shared_ptr<cam_setup>& setup : setups) {
        if (!setup) continue;
        for (const std::shared_ptr<CMachineOp>& op : setup->GetMachineOps()) {
            if (!IsWritten(*op)) continue;
            written.push_back({op->GetName(), WrittenTool(*op)});
            writtenIn.push_back(setup->GetDescription());
        }
    }
    for (const ToolNumberClash::Use& first : written) {
        ToolNumberClash clash{first.tool->GetToolNumber(), {}, {}};
        bool differs = false;
        for (std::size_t i = 0; i < written.size(); ++i) {
            const ToolNumberClash::Use& use = written[i];
            if (use.tool->GetToolNumber() != clash.number) continue;
            differs = differs || !use.tool->IsSameCutter(*first.tool);
            clash.uses.push_back(use);
            clash.setups.push_back(writtenIn[i]);
        }
        if (differs) return clash;
    }
    return std::nullopt;
}

bool C3AxisSetup::WritesACut(cam_setup& setup)
{
    for (const std::shared_ptr<CMachineOp>& op : setup.GetMachineOps())
        if (IsWritten(*op) && HoldsMove(*op, Sought::Cut)) return true;
    return false;
}

std::wstring C3AxisSetup::MemoryMessage()
{
    return GetTranslatedText("There was not enough memory available to generate\n") +
           GetTranslatedText("a toolpath at the specified tolerance.  Try reducing\n") +
           GetTranslatedText("the tolerance or using a smaller geometry.\n");
}

bool C3AxisSetup::CalculateInThread(cam_setup& setup, std::shared_ptr<CAMGeometry> geometry,
                                    const std::shared_ptr<tlProgressBar>& bar, std::wstring& message,
                                    std::chrono::milliseconds pollInterval)
{
    // A tree of its own per calculation: a cancel of an earlier run cannot
    // reach this one, and this one's cancel reaches nothing else.
    const std::shared_ptr<tl::progress> root = tl::make_progress();
    int code = cam_setup::kOther;
    bool calculated = false;
    std::string error;
    std::atomic<bool> done{false};
    std::thread worker([&setup, &geometry, &root, &code, &calculated, &error, &done] {
        try {
            LowerThreadPriority();
            calculated = setup.Calculate(std::move(geometry), root, &code, &error);
        } catch (...) {
            calculated = false;
        }
        done.store(true, std::memory_order_release);
    });

    bar->Configure(0, 1000, GetTranslatedText("Calculate Setup"));
    bar->Start();
    tl::progress::name_ptr shown;
    bool keepGoing = true;
    for (;;) {
        // Read before the fraction: once the worker is done, this poll shows
        // its final state and is the last.
        const bool finished = done.load(std::memory_order_acquire);
        tl::progress::name_ptr name;
        const double fraction = root->fraction(name);
        keepGoing = bar->Update(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0));
        if (name && name != shown) {
            bar->SetMessage(*name);
            shown = name;
        }
        if (!keepGoing) {
            root->kill();
            break;
        }
        if (finished) break;
        std::this_thread::sleep_for(pollInterval);
    }
    worker.join();

    if (FailureMessage(code, error, message)) return false;
    return keepGoing && calculated;
}

bool C3AxisSetup::CalculateSetup(cam_setup& setup, std::shared_ptr<CAMGeometry> geometry,
                                 const std::shared_ptr<tl::progress>& progress, std::wstring& message)
{
    int code = cam_setup::kOther;
    std::string error;
    const bool calculated = setup.Calculate(std::move(geometry), progress, &code, &error);
    if (FailureMessage(code, error, message)) return false;
    return calculated;
}

bool C3AxisSetup::OutputSetup(cam_setup& setup, COutput* out, double retractHeight, bool header,
                              bool indexing, tl::progress* progress)
{
    if (!progress) return WriteSetup(setup, out, retractHeight, header, indexing, *tl::make_progress());
    return WriteSetup(setup, out, retractHeight, header, indexing, *progress);
}

bool C3AxisSetup::OutputSetup(cam_setup& setup, COutput* out, double retractHeight, bool header,
                              bool indexing, const std::shared_ptr<tl::progress>& progress)
{
    return OutputSetup(setup, out, retractHeight, header, indexing, progress.get());
}

/*
 * Smooths a relief's heights by iterating a spring mesh over them. Both SilentExecute forms wrap
 * their progress object in two callbacks and pass them to Run, which takes the snapshot, loads the
 * mesh, iterates, and stores the result as a new grid through m_handOver or ReplaceGrid. The
 * report callback decides in each iteration whether to go on and whether to store the heights so
 * far. EditParameters and CopyParameters change only the settings and mark the operation dirty; a
 * finished Run clears that mark.
 */
#include "relief/RopSmoothRelief.h"

#include "relief/ReliefModel.h"
#include "relief/SpringMesh.h"
#include "tl/core/progress.h"
#include "tl/core/tlProgressBar.h"
#include "tl/core/translate.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kMaxIterations = 500;

/// Passes redraw requests on at most once per 100 ms: a smoothing run takes
/// far more iterations than a view can show.
class RefreshThrottle
{
public:
    explicit RefreshThrottle(SmoothReliefUi* ui) : m_ui(ui) {}
    void Ask()
    {
        if (!m_ui) return;
        const auto now = std::chrono::steady_clock::now();
        // m_asked lets the first request through, when m_last holds no real time yet.
        if (m_asked && now - m_last < std::chrono::milliseconds(100)) return;
        m_asked = true;
        m_last = now;
        m_ui->RefreshView();
    }
    // Bypasses the interval, so the finished state is shown even right after another refresh.
    void Final()
    {
        if (m_ui) m_ui->RefreshView();
    }

private:
    SmoothReliefUi* m_ui;
    std::chrono::steady_clock::time_point m_last;
    bool m_asked = false;
};

} // namespace

// Level is clamped to 0..100, but an iteration count out of range becomes the maximum: -1, 0 and
// 501 all give 500.
tlRopSmoothRelief::tlRopSmoothRelief(int level, int iterations)
    : m_level(std::min(100, std::max(0, level))),
      m_iterations(iterations <= 0 || iterations > kMaxIterations ? kMaxIterations : iterations)
{}

// The clone shares m_ui with its source; m_handOver is not carried over.
tlRopSmoothRelief::tlRopSmoothRelief(const tlRopSmoothRelief& source)
    : tlReliefOperation(), m_enabled(source.m_enabled), m_dirty(true), m_revision(source.m_revision + 1),
      m_level(source.m_level), m_iterations(source.m_iterations), m_ui(source.m_ui)
{}

std::shared_ptr<tlRopSmoothRelief> tlRopSmoothRelief::CreateSmooth()
{
    return std::make_shared<tlRopSmoothRelief>(50, -1);
}

std::shared_ptr<tlReliefOperation> tlRopSmoothRelief::Clone() const
{
    return std::make_shared<tlRopSmoothRelief>(*this);
}

wxImage tlRopSmoothRelief::GetIcon() const
{
    return wxImage(20, 20, true);
}

std::wstring tlRopSmoothRelief::GetDescription() const
{
    const std::wstring head = GetTranslatedText("Smooth (");
    try {
        // The translated pattern is known only at run time, hence fmt::runtime and the handler
        // below. Untranslated, the text reads "Smooth (Level=50, 500 Iterations)".
        return head + fmt::format(fmt::runtime(GetTranslatedText("Level={}, {} Iterations)")), m_level,
                                  m_iterations);
    } catch (const fmt::format_error&) {
        // A catalogue entry with broken placeholders must not end the program.
        return head + fmt::format(L"Level={}, {} Iterations)", m_level, m_iterations);
    }
}

std::string tlRopSmoothRelief::GetScript() const
{
    return "tl.AddSmoothOperation(" + fmt::format("{},{})", m_level, m_iterations);
}

// A false from report ends the iterations, not the method: the heights reached are still stored,
// finish still runs and the answer is true.
template <class Report, class Finish>
bool tlRopSmoothRelief::Run(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo, Report report,
                            Finish finish)
{
    if (!relief || !CanExecute(relief)) return false;
    undo = relief->Snapshot();
    CSpringMesh mesh;
    mesh.SetLevel(m_level);
    mesh.LoadRelief(relief, 1);
    if (m_ui) m_ui->FocusMainFrame();
    mesh.Downsample(1);
    // Read once before any grid is replaced, so every stored grid is made with the same base.
    const double base = relief->GetStartPoint().z;
    auto storeHeights = [&] {
        mesh.UpsampleInto();
        std::shared_ptr<ReliefGrid> grid = mesh.MakeGrid(base);
        if (m_handOver)
            m_handOver(std::move(grid));
        else
            relief->ReplaceGrid(std::move(grid));
    };
    RefreshThrottle refresh(m_ui.get());
    // The result of Calculate overwrites the parameter, so the description and script show that
    // count afterwards.
    m_iterations = mesh.Calculate(m_iterations, [&](int32_t i) {
        bool store = false;
        if (!report(i, store)) return false;
        if (store) {
            storeHeights();
            mesh.ResetVelocities();
            refresh.Ask();
        }
        return true;
    });
    // Covers the iterations since the last intermediate store, including those before an early
    // stop.
    storeHeights();
    finish();
    refresh.Final();
    m_dirty = false;
    ++m_revision;
    return true;
}

bool tlRopSmoothRelief::SilentExecute(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo,
                                      std::shared_ptr<tl::progress> progress)
{
    // Replaces a missing progress object, so the callbacks need no test for null.
    if (!progress) progress = tl::make_progress();
    if (relief && CanExecute(relief)) progress->set_steps(m_iterations);
    return Run(
        relief, undo,
        [&](int32_t i, bool& store) {
            if (!progress->set_step(i)) return false;
            store = true;
            return true;
        },
        [&] { progress->finish(); });
}

bool tlRopSmoothRelief::SilentExecute(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo,
                                      std::shared_ptr<tlProgressBar> progress)
{
    if (progress && relief && CanExecute(relief)) {
        progress->Configure(0, m_iterations, GetTranslatedText("Smoothing Relief"));
        progress->Start();
    }
    return Run(
        relief, undo,
        [&](int32_t i, bool& store) {
            // Reports and stores at 0, 10, 20 and so on; a stop request made at iteration 13 takes
            // effect at 20.
            if (i % 10 != 0) return true;
            if (progress && !progress->Update(i)) return false;
            store = true;
            return true;
        },
        [&] {
            if (progress) progress->Finish();
        });
}

bool tlRopSmoothRelief::EditParameters(tlReliefModel*, std::shared_ptr<undo::tlUndo>& undo)
{
    // Must come before the dialog, since the record clones the current parameters.
    // shared_from_this needs the operation to be held by a shared_ptr.
    auto record = std::make_shared<UndoEditParameters>(shared_from_this());
    record->SetName(GetTranslatedText("Edit Smooth Parameters"));
    undo = record;
    int level = m_level;
    if (!m_ui || !m_ui->AskLevel(level)) {
        undo.reset();
        return false;
    }
    m_level = std::min(99, std::max(0, level));
    // A run may have left a smaller count here, so an edit goes back to the full number.
    m_iterations = kMaxIterations;
    m_dirty = true;
    ++m_revision;
    return true;
}

bool tlRopSmoothRelief::CopyParameters(std::shared_ptr<tlReliefOperation> source)
{
    // The cast gives null for an empty source as well as for another kind, so both answer false.
    const auto* other = dynamic_cast<const tlRopSmoothRelief*>(source.get());
    if (!other) return false;
    m_enabled = other->m_enabled;
    m_level = other->m_level;
    m_iterations = other->m_iterations;
    m_dirty = true;
    m_revision = other->m_revision + 1;
    return true;
}

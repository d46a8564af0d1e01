#pragma once
/// `tlRopSmoothRelief`: the relief operation that smooths the height grid
/// with the spring-mesh relaxation: every height is pulled toward its four
/// neighbours and, the more weakly the higher the level, back toward the
/// height it had when the run began. Parameters: a smoothness level (0 to
/// 100) and an iteration count (1 to 500).
///
/// The user interface is reached only through `SmoothReliefUi`, which the
/// application fills (the smoothing dialog, the main frame) and tests
/// script; without one the parameter dialog counts as cancelled and nothing
/// is redrawn.
///
/// Thread rules: `EditParameters` on the user-interface thread;
/// `SilentExecute` on the caller's thread. Without a grid hand-over the run
/// replaces the relief's grid between iterations, so it must run where the
/// relief is drawn; with one (the smoothing command's worker) it reads the
/// relief only before it hands over its first grid and never changes it.

#include "relief/ReliefModel.h"
#include "relief/ReliefOperation.h"

#include <functional>
#include <memory>

namespace tl {
class progress;
} // namespace tl

/// What smoothing needs of the user interface.
class SmoothReliefUi
{
public:
    virtual ~SmoothReliefUi() = default;
    /// Shows the smoothing dialog (level slider 1 to 100) starting at
    /// `level`; true with the chosen level in `level` when accepted. Called
    /// on the user-interface thread.
    virtual bool AskLevel(int& level) = 0;
    /// Gives the main window the keyboard focus. Any thread: an
    /// implementation hands the request to the user-interface thread.
    virtual void FocusMainFrame() = 0;
    /// Asks the 3-D view to redraw. Any thread, as above. Smoothing asks at
    /// most once per 100 ms, and once more when it ends.
    virtual void RefreshView() = 0;
};

class tlRopSmoothRelief : public tlReliefOperation
{
public:
    /// Level clamped to [0, 100]; iterations 500 unless in [1, 500].
    /// Enabled, clean, revision 0.
    tlRopSmoothRelief(int level, int iterations);
    /// Parameters and enabled flag copied; dirty; revision = source's + 1.
    tlRopSmoothRelief(const tlRopSmoothRelief& source);
    tlRopSmoothRelief& operator=(const tlRopSmoothRelief&) = delete;

    /// Level 50, 500 iterations.
    static std::shared_ptr<tlRopSmoothRelief> CreateSmooth();

    /// The interface used by `EditParameters` and `SilentExecute`; copied
    /// by `Clone`.
    void SetUi(std::shared_ptr<SmoothReliefUi> ui) { m_ui = std::move(ui); }
    /// Receives the heights a run reaches: a new grid of the relief's size
    /// (heights above its origin) that nothing else holds, at every point
    /// where the run stores its heights and once more with the final ones,
    /// on the running thread. The receiver puts them into the relief where
    /// that is safe. Not copied by `Clone`.
    using GridHandOver = std::function<void(std::shared_ptr<ReliefGrid> grid)>;
    void SetGridHandOver(GridHandOver handOver) { m_handOver = std::move(handOver); }
    int GetLevel() const { return m_level; }
    int GetIterations() const { return m_iterations; }

    std::shared_ptr<tlReliefOperation> Clone() const override;
    bool IsApplicable(tlReliefModel*) const override { return true; }
    /// 20 x 20, black.
    wxImage GetIcon() const override;
    /// "Smooth (Level=50, 500 Iterations)", translated.
    std::wstring GetDescription() const override;
    /// "tl.AddSmoothOperation(50,500)".
    std::string GetScript() const override;
    const char* GetName() const override { return "Smooth Relief"; }
    bool CanExecute(tlReliefModel* relief) const override { return IsApplicable(relief); }
    /// As the `tl::progress` overload, reporting to `progress` every tenth
    /// iteration (when it answers false the run stops), with the relief
    /// brought to rest only then.
    bool SilentExecute(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo,
                       std::shared_ptr<tlProgressBar> progress) override;
    /// Smooths `relief`: `undo` receives its snapshot first; the relief (or
    /// the grid hand-over) gets the heights reached after every iteration;
    /// killing
    /// `progress` stops before the next iteration, keeps what was reached
    /// and still answers true. The iteration count becomes the number run.
    bool SilentExecute(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo,
                       std::shared_ptr<tl::progress> progress);
    bool CanEditParameters() const override { return true; }
    bool QueryFlag() const override { return false; }
    /// Accepted: level = clamp(chosen, 0, 99), 500 iterations.
    bool EditParameters(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo) override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    bool IsDirty() const override { return m_dirty; }
    int GetRevision() const override { return m_revision; }
    bool CopyParameters(std::shared_ptr<tlReliefOperation> source) override;
    int GetSize() const override { return static_cast<int>(sizeof(tlRopSmoothRelief)); }

private:
    /// The run shared by both overloads: `report(i)` before iteration i
    /// answers whether to go on and whether to store and rest the relief.
    template <class Report, class Finish>
    bool Run(tlReliefModel* relief, std::shared_ptr<undo::tlUndo>& undo, Report report, Finish finish);

    bool m_enabled = true;
    bool m_dirty = false;
    int m_revision = 0;
    int m_level = 50;
    int m_iterations = 500;
    std::shared_ptr<SmoothReliefUi> m_ui;
    GridHandOver m_handOver;
};

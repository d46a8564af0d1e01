#pragma once
/// `C3AxisSetup`: the setup a job creates, and the three operations that
/// connect a setup with the rest of the system: the threaded calculation
/// driver (`CalculateInThread`), the calculation in the caller's thread
/// (`CalculateSetup`) and the toolpath writer (`OutputSetup`).
///
/// Units: millimetres; the writer passes rates in millimetres per minute.
///
/// Thread rules: `CalculateInThread` runs on the user-interface thread and
/// calls the progress display only from it; the calculation runs on one
/// worker thread that the call starts and joins before it returns, on every
/// path. `CalculateSetup` and `OutputSetup` run entirely in the caller's
/// thread. The setup and the geometry must not be changed while a call runs.

#include "camlib/setup/cam_setup.h"
#include "camlib/tools/ToolUse.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAMGeometry;
class COutput;
class CTool;
class tlProgressBar;

namespace tl {
class progress;
} // namespace tl

/// One tool number that the programs of a job's setups would use for two or
/// more different cutters: the machine has one tool table for all of them,
/// so it would be asked for that number each time and cut with whichever
/// tool its holder carries.
struct ToolNumberClash
{
    using Use = ToolUse;
    int number = 0;
    /// Every operation written with that number, in the order of the setups
    /// and of each setup's operations.
    std::vector<Use> uses;
    /// The description of each use's setup, one per use.
    std::vector<std::wstring> setups;
};

class C3AxisSetup : public cam_setup
{
public:
    explicit C3AxisSetup(std::wstring description);
    ~C3AxisSetup() override;

    /// A new setup with that description.
    static std::shared_ptr<C3AxisSetup> Create(std::wstring description);

    /// Calculates `setup` on a worker thread running below normal priority,
    /// with a fresh progress tree, while this thread drives `bar`:
    /// `Configure` (0, 1000, "Calculate Setup"), `Start`, then every
    /// `pollInterval` an `Update` with the fraction × 1000 and a `SetMessage`
    /// whenever another step reports. An `Update` answering false cancels the
    /// calculation. Returns true only when the calculation succeeded (or had
    /// nothing to do) and was not cancelled. On failure `message` receives
    /// the memory message (out of memory), "No machine operations enabled"
    /// (no operations) or "Error: " and the text of an exception; it is left
    /// untouched after a cancel or an operation that answered false.
    /// `geometry` is a fresh CAM source for this one calculation. The
    /// display is not finished: that is the caller's business.
    static bool CalculateInThread(cam_setup& setup, std::shared_ptr<CAMGeometry> geometry,
                                  const std::shared_ptr<tlProgressBar>& bar, std::wstring& message,
                                  std::chrono::milliseconds pollInterval = std::chrono::milliseconds(250));
    /// The same calculation in the calling thread on `progress` (the
    /// caller's node, which it may kill from another thread to cancel), with
    /// the same result and messages. The calling thread's priority is left
    /// alone.
    static bool CalculateSetup(cam_setup& setup, std::shared_ptr<CAMGeometry> geometry,
                               const std::shared_ptr<tl::progress>& progress, std::wstring& message);

    /// Writes the setup's calculated toolpaths to `out` (not owned) in this
    /// order: retract height; feed and plunge rate of the first operation of
    /// the list; when the output wants a header and `header` is set, the
    /// stock's box, the program-zero frame with the stock, and `Begin`; then
    /// per visible, enabled operation a copy of its tool at its spindle
    /// speed, before the first one a `Retract` (and, with `indexing`, the
    /// comment "Indexing 4th axis to {} degrees" and `Rotate` to the frame's
    /// angle), its rates and its moves; finally spindle speed 0. An
    /// operation without a tool is not written, nor one whose moves hold no
    /// cutting or rapid move (its tool would be fitted for nothing), such as
    /// a drilling whose holes this side does not reach. `progress` is split into one
    /// child per operation. False when the setup has no operations (nothing
    /// is written) or the progress tree was killed (writing stops after the
    /// current operation, without the spindle stop).
    static bool OutputSetup(cam_setup& setup, COutput* out, double retractHeight, bool header, bool indexing,
                            tl::progress* progress);
    static bool OutputSetup(cam_setup& setup, COutput* out, double retractHeight, bool header, bool indexing,
                            const std::shared_ptr<tl::progress>& progress);
    /// True when `OutputSetup` would write a cut: an operation it writes
    /// (see `OutputSetup`) holds at least one feed, arc, plunge
    /// or drilling move. Without one the program would be a header and a
    /// spindle stop. Reads the stored moves only and stops at the first
    /// cut; caller's thread, while nothing changes the setup.
    static bool WritesACut(cam_setup& setup);

    /// The tool OutputSetup hands the output for `op`: a copy of the
    /// operation's tool at the operation's spindle speed, marked a drill for
    /// a drilling operation; null for an operation without a tool.
    static std::shared_ptr<CTool> WrittenTool(const CMachineOp& op);

    /// The first tool number (in the order of the setups and their
    /// operations) under which OutputSetup would write two different cutters
    /// (CTool::IsSameCutter) into the programs of `setups`; none when every
    /// number names one cutter. Only operations it writes count (an
    /// operation without moves in a setup does not count there); each use
    /// holds the tool as written (`WrittenTool`).
    static std::optional<ToolNumberClash>
    FindToolNumberClash(const std::vector<std::shared_ptr<cam_setup>>& setups);

    /// The three-line memory message, each line translated.
    static std::wstring MemoryMessage();
};

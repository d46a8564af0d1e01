#pragma once
// Jobs for the inspection tests, built through the job API: an operation
// whose calculation stores moves the test planned (or steps until the
// calculation is cancelled), the moves of a few straight cuts with known
// lengths, clicks on the dialog's boxes, and a wait for the inspection dialog that acts in it once the
// command's loop runs.

#include "commands/CCMDInspectToolpath.h"
#include "commands/InspectSession.h"
#include "controller/CAMCommand.h"
#include "dialogs/InspectDialog.h"

#include "gui/DialogAnswerer.h"

#include "core/test_wait.h"
#include "ops/machine_op_fixtures.h"
#include "ops/setup_fixture.h"

#include "camlib/paths/CMove.h"
#include "tl/core/progress.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/timer.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace inspect_fixtures {

// The registered inspection command, and the session of its current (or
// last) inspection.
inline CCMDInspectToolpath& Command()
{
    auto* command = dynamic_cast<CCMDInspectToolpath*>(FindCommand("InspectToolpath"));
    if (!command) throw std::logic_error("the command InspectToolpath is not registered");
    return *command;
}
inline InspectSession& Session()
{
    return Command().GetSession();
}

// A 3-D operation whose calculation stores `planned`, or, with
// `waitForCancel`, steps until the calculation is cancelled and fails.
class PlannedOp : public op_fixtures::FixtureOp3D
{
public:
    std::vector<std::shared_ptr<CMove>> planned;
    bool waitForCancel = false;
    std::atomic<int> calculations{0};

    bool Calculate(const std::shared_ptr<tl::cl_geometry>&, const std::shared_ptr<tl::cl_net>&, tl::Bounds,
                   const MachineRegion::Polylines&, Point,
                   const std::shared_ptr<tl::progress>& progress) override
    {
        SetDirty();
        ++calculations;
        if (waitForCancel) {
            progress->set_steps(1000000);
            // Bounded, so that a cancel that never arrives fails the test
            // instead of hanging it.
            if (!tl::test::WaitUntil([&progress] { return !progress->step(); }))
                ADD_FAILURE() << "the cancel never reached the operation";
            return false;
        }
        SetMoves(planned);
        ClearDirty();
        return true;
    }
};

// From a rapid to (x0, y0, 5): a plunge to z, then straight cuts through
// `points` at that height.
inline std::vector<std::shared_ptr<CMove>> Cuts(double x0, double y0, double z,
                                                const std::vector<Point2d>& points)
{
    std::vector<std::shared_ptr<CMove>> moves;
    moves.push_back(CRapidMove::Make(Pointf(static_cast<float>(x0), static_cast<float>(y0), 5.0f)));
    moves.push_back(CPlungeMove::Make(z));
    CPolyline line;
    for (const Point2d& p : points) line.push_back(Point(p.x, p.y, z));
    moves.push_back(CMultiLinearMove::MakeFromPolyline(line));
    moves.push_back(CRetractMove::Make());
    return moves;
}

// A named operation with a 6.35 mm end mill, the given rates (mm/min) and
// planned moves; dirty, as a new operation is.
inline std::shared_ptr<PlannedOp> Op(const std::wstring& name, double feed, double plunge,
                                     std::vector<std::shared_ptr<CMove>> moves, double diameter = 6.35)
{
    auto op = std::make_shared<PlannedOp>();
    op->SetName(name);
    op->SetTool(setup_fixture::FlatEndMillMM(diameter));
    op->SetFeedRateMM(feed);
    op->SetPlungeRateMM(plunge);
    op->planned = std::move(moves);
    return op;
}

// Ticks or clears the check box `name` as a click does: value, then event.
inline void SetCheck(wxWindow& dialog, const char* name, bool ticked)
{
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(name, &dialog));
    ASSERT_NE(box, nullptr) << "no check box " << name;
    box->SetValue(ticked);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetInt(ticked ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
}

// Ticks or clears row `row` of the operation list as a click on its box does.
inline void SetRow(wxWindow& dialog, unsigned row, bool ticked)
{
    auto* list = dynamic_cast<wxCheckListBox*>(wxWindow::FindWindowByName("idList", &dialog));
    ASSERT_NE(list, nullptr) << "no operation list";
    list->Check(row, ticked);
    wxCommandEvent click(wxEVT_CHECKLISTBOX, list->GetId());
    click.SetInt(static_cast<int>(row));
    click.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(click);
}

// Runs `action` once the inspection dialog is open and the command's loop
// runs (it may press Done itself); polls every 20 ms, also inside the
// progress window's loop. Presses Done afterwards when the dialog is still
// open, so no test waits for a person.
class WhenInspecting
{
public:
    explicit WhenInspecting(std::function<void(InspectDialog&)> action) : m_action(std::move(action))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(20);
    }
    ~WhenInspecting() { m_timer.Stop(); }
    WhenInspecting(const WhenInspecting&) = delete;
    WhenInspecting& operator=(const WhenInspecting&) = delete;

    bool ran() const { return m_ran; }

private:
    void Poll()
    {
        const InspectSession& session = Session();
        InspectDialog* dialog = session.GetDialog();
        if (m_ran || !dialog || !session.IsDialogOpen()) return;
        m_ran = true;
        m_timer.Stop();
        m_action(*dialog);
        if (session.IsDialogOpen() && session.GetDialog() == dialog)
            tl::test::Click(wxWindow::FindWindowByName("idDone", dialog));
    }

    std::function<void(InspectDialog&)> m_action;
    wxTimer m_timer;
    bool m_ran = false;
};

} // namespace inspect_fixtures

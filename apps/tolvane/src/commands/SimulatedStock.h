#pragma once
/// `SimulatedStock`: the grey stock the inspection shows in place of the
/// part after simulating the cut of one setup. It runs the simulation on a
/// worker thread under a cancellable progress window, adds the resulting
/// mesh to the scene placed by the setup's program zero, and keeps its scene
/// handle until `Remove`.
///
/// Units: millimetres, in the setup's program-zero frame.
/// Thread rules: user-interface thread; only the simulation itself runs on
/// the worker, which touches neither a window nor the scene.

#include <memory>

class cam_setup;

class SimulatedStock
{
public:
    /// Replaces a shown stock by the simulated cut of `setup`, under the
    /// progress window "Simulating Toolpath". `retractHeight` is the job's
    /// height above the stock top, `units` the document's unit code; the
    /// mesh starts visible when `visible`. True when a stock is shown
    /// afterwards; false when the user cancelled (nothing is shown then).
    bool Simulate(const std::shared_ptr<cam_setup>& setup, double retractHeight, int units, bool visible);
    /// Removes the shown stock from the scene; nothing when none is shown.
    void Remove();
    /// Shows or hides the shown stock; nothing when none is shown.
    void SetVisible(bool visible);

    bool IsShown() const { return m_handle != -1; }
    /// The stock mesh's scene handle; -1 when none is shown.
    int GetHandle() const { return m_handle; }

private:
    int m_handle = -1;
};

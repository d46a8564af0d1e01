#pragma once
/// `tlOpDrilling` (JSON type "drilling"): drills a list of holes with one
/// tool. Every hole inside the setup's region becomes an XY rapid to its
/// centre, a drill move to its depth (one plunge at the plunge rate, no
/// pecking, no dwell) and a retract; the holes are visited from the one
/// farthest left and low, then each time the nearest of those left.
///
/// The locations are kept in model coordinates (millimetres, the frame of
/// the part), the depth being the bottom of the drill cycle; each is a hole
/// that opens upwards, drilled straight down the model's Z axis. The
/// calculation takes them through the setup's whole program-zero frame, and
/// a setup whose cutter does not come down that axis (a flip job's bottom
/// setup) drills none of them. The plunge rate serves as both
/// feed rate and plunge rate. The calculation does not use the
/// cutter-location geometry, the net or the machining box, and needs no tool.
///
/// Stored form: the common members without "feedrate", "enabled" as a
/// number, plus "spotDrill" (boolean) and "locations" (an array of
/// {"x", "y", "z"} objects in millimetres).
///
/// Thread rules: as every operation (camlib/CMachineOp.h); nothing here runs
/// in parallel.

#include "camlib/ops/MachineOpCommon.h"

#include <memory>
#include <string>
#include <vector>

/// One hole to drill: its centre and the height of the bottom of the drill
/// cycle, in model coordinates (millimetres).
struct DrillLocation
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class tlOpDrilling : public MachineOpCommon<CMachineOp3D>
{
public:
    /// No locations, plunge rate 1 inch per minute, tolerance 0.001 inch,
    /// 5000 rpm, not a spot drill, enabled, visible, no tool.
    tlOpDrilling();

    /// The registry's factory: a new default operation.
    static std::shared_ptr<CMachineOp> Create();

    /// Writes the moves with the comment "Spot Drilling" or "Drilling".
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    /// "Spot Drill" (translated) for a spot drill; otherwise the tool's
    /// shaft diameter in the tool's unit with three decimals and " Drill"
    /// ("6.350 Drill"); the translated "Drill" while there is no tool.
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override;
    /// A new operation with every field copied (same id and name, the same
    /// tool pointer), without moves.
    std::shared_ptr<CMachineOp> Clone() const override;
    /// The plunge rate.
    Dimension GetFeedRate() const override { return m_plungeRate; }
    /// Sets the plunge rate (`SetPlungeRate`); does not mark dirty.
    void SetFeedRate(Dimension rate) override { SetPlungeRate(rate); }
    bool IsNotRoughing() const override { return true; }
    /// "drillingDefaults".
    const char* GetDefaultsKey() const override { return "drillingDefaults"; }
    json_value ToJson() const override;
    /// Reads "tolerance" and "plungerate" (numbers with conversion, mm),
    /// "uuid", "description", "rpm", "enabled" (with conversion), "tool",
    /// "spotDrill" (with conversion) and "locations". A member that is
    /// absent or unusable leaves its field as it was (a tool that does not
    /// read keeps the current tool); location items that are not points
    /// with coordinates within `tl::kMaxCoordinateMM` are skipped. Always
    /// true.
    bool FromJson(const json_value& value) override;
    /// "drilling".
    const char* GetTypeName() const override { return "drilling"; }

    /// `CalculateInFrame` in the frame of a setup that is not turned, with
    /// its origin at `zero`: the locations shifted by minus `zero`.
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;
    /// Takes the locations through `frame` (`CTransform::ApplyInverse`),
    /// keeps those inside `region` (setup frame), orders them and makes the
    /// moves. When the frame's Z axis is not the model's +Z, no hole opens
    /// towards the setup's cutter and the moves are empty. The geometry, net
    /// and box are not used. On cancel the moves are dropped, the operation
    /// stays dirty and the result is false; otherwise true (also when no
    /// location is drilled). `progress` must not be null.
    bool CalculateInFrame(const std::shared_ptr<tl::cl_geometry>& geometry,
                          const std::shared_ptr<tl::cl_net>& net, tl::Bounds box,
                          const MachineRegion::Polylines& region, const CTransform& frame,
                          const std::shared_ptr<tl::progress>& progress) override;
    /// Ignores the region and returns true; does not mark dirty.
    bool SetRegion(const MachineRegion::Polylines& region) override;
    /// Does nothing.
    void ClearRegion() override {}

    /// Appends a hole (model coordinates, mm) and marks dirty.
    void AddLocation(double x, double y, double z);
    /// The holes in the order added, in model coordinates.
    const std::vector<DrillLocation>& GetLocations() const { return m_locations; }
    /// Marks dirty.
    void SetSpotDrill(bool spotDrill);
    bool IsSpotDrill() const { return m_spotDrill; }

private:
    std::vector<DrillLocation> m_locations;
    bool m_spotDrill = false;
    std::vector<std::shared_ptr<CMove>> m_moves;
};

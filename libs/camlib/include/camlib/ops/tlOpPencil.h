#pragma once
/// `tlOpPencil`: pencil finishing (JSON type "pencil", shown as "Pencil
/// Finish"). It cuts along the inside corners and creases of the part: the
/// places where the cutter-location net's rows and columns bend sharply
/// upward, chained into contours by `MatSideTracer` and processed as the
/// cutout processes its contours (`ProcessTracedPath`, camlib/tlOp2D.h).
/// Paths along the part's outer edge (outline paths) are nested and cut inner
/// first after the pencil paths; the cutout-only mode keeps only them.
///
/// Units: lengths held as `Dimension`; millimetres inside a calculation and
/// in the stored form.
///
/// Thread rules: as every operation (camlib/CMachineOp.h); `Calculate` runs
/// on the setup calculation's thread and only the net building inside it is
/// parallel.

#include "camlib/ops/MachineOpCommon.h"
#include "camlib/paths/MachineRegion.h"

#include <memory>
#include <string>
#include <vector>

class ArcFitSettings;
class CMove;
class CTool;
class PathLinker;

namespace pocket_sort {
struct pocket_node;
}

class tlOpPencil : public MachineOp3DCommon
{
public:
    /// The defaults: feed 5 inch/min, plunge 2 inch/min, tolerance and
    /// arc-fit tolerance 0.001 inch, 5000 rpm, the default tool, arc fitting,
    /// full retracts only and cutout only off.
    tlOpPencil();

    /// The registry's factory.
    static std::shared_ptr<CMachineOp> Create();

    /// Writes the moves as every operation does (camlib/CMachineOp.h), with
    /// the progress label "Pencil Toolpath" and the comment "Pencil Finish".
    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override;
    std::wstring GetDefaultName() const override;
    /// Empties the moves; does not mark dirty.
    void ClearResults() override { m_moves.clear(); }
    /// A new pencil operation (fresh id, no name, visible, no region, dirty)
    /// with every parameter, the tool and the moves (both shared) copied.
    std::shared_ptr<CMachineOp> Clone() const override;
    bool IsNotRoughing() const override { return true; }
    const char* GetDefaultsKey() const override { return "pencilFinishDefaults"; }
    /// The common members plus "fullRetractsOnly", "enableArcFit",
    /// "cutoutOnly" and "arcFitTolerance".
    json_value ToJson() const override;
    /// Reads every member through the setters (numbers and flags with
    /// conversion, "arcFitTolerance" a JSON double only). The tool becomes
    /// the one read from "tool", or a blank tool when that does not read,
    /// which `Calculate` refuses. False when a member other than "uuid",
    /// "description" and "tool" is absent or unusable.
    bool FromJson(const json_value& value) override;
    const char* GetTypeName() const override { return "pencil"; }

    /// Computes the pencil paths (see the file comment). Where a feed along
    /// a pencil path, or a direct link between two, would take the cutter
    /// into the part by more than the tolerance (checked at samples the
    /// tolerance apart), the path is split there and the link refused.
    /// False, with the operation dirty, when the tool is missing or invalid
    /// (an error is logged; the moves are then left as they were), when
    /// geometry or net is missing, or when the net build fails or the
    /// progress tree is killed (the moves are then empty).
    bool Calculate(const std::shared_ptr<tl::cl_geometry>& geometry, const std::shared_ptr<tl::cl_net>& net,
                   tl::Bounds box, const MachineRegion::Polylines& region, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override;

    // ---- parameters (the setters mark dirty) ----

    bool GetCutoutOnly() const { return m_cutoutOnly; }
    void SetCutoutOnly(bool cutoutOnly) { StoreAndMarkDirty(m_cutoutOnly, cutoutOnly); }
    bool GetEnableArcFit() const { return m_enableArcFit; }
    /// Stored only: pencil paths are never arc-fitted.
    void SetEnableArcFit(bool enableArcFit) { StoreAndMarkDirty(m_enableArcFit, enableArcFit); }
    bool GetFullRetractsOnly() const { return m_fullRetractsOnly; }
    /// Links only by short direct moves or full retracts, never over the
    /// surface at the link clearance.
    void SetFullRetractsOnly(bool fullRetractsOnly)
    {
        StoreAndMarkDirty(m_fullRetractsOnly, fullRetractsOnly);
    }
    Dimension GetArcFitTolerance() const { return m_arcFitTolerance; }
    /// Stored only; every calculation sets it to twice the tolerance.
    void SetArcFitTolerance(Dimension tolerance) { StoreAndMarkDirty(m_arcFitTolerance, tolerance); }

    const std::vector<std::shared_ptr<CMove>>& GetMoves() const { return m_moves; }

private:
    void EmitPocketNode(const pocket_sort::pocket_node& node, const ArcFitSettings& arcFit,
                        PathLinker& linker);

    std::vector<std::shared_ptr<CMove>> m_moves;
    Dimension m_arcFitTolerance;
    bool m_enableArcFit = false;
    bool m_fullRetractsOnly = false;
    bool m_cutoutOnly = false;
};

/*
 * Each operation holds its settings in a shared template and its calculated path as a list of
 * moves that Output hands to the base class. Calculate marks the operation dirty, replaces the old
 * moves with a single plunge and clears the dirty flag only once the progress step succeeds, so an
 * aborted run stays dirty. ToJson and FromJson carry the settings, with the common members read by
 * one helper that the two kinds call with different strictness. Changing the tool, tolerance,
 * region, contours or stepdown through its setter marks the operation dirty again.
 */
#pragma once
// Two small operations built on the operation bases the way the real kinds
// are: one 3-D kind that reads leniently (missing members keep their
// defaults, the result is always true, the enabled flag is a boolean and a
// missing tool is repaired on access) and one 2-D kind that reads strictly
// (the result is the AND of every read, the enabled flag is a number). They
// are registered under "fixture3d" and "fixture2d" for the registry tests.

#include "camlib/ops/MachineOpBases.h"
#include "camlib/ops/OpRegistry.h"
#include "camlib/paths/CMove.h"
#include "camlib/paths/MachineRegion.h"
#include "camlib/tools/CTool.h"
#include "tl/core/progress.h"
#include "tl/core/translate.h"

#include <memory>
#include <string>
#include <vector>

namespace op_fixtures {

// Base is a template parameter, so members inherited from it must be reached through this-> here;
// the two derived classes name a concrete base and can call them directly.
template <class Base>
class FixtureOp : public Base
{
public:
    FixtureOp()
        : m_feedRate(Dimension::FromMM(500.0)), m_plungeRate(Dimension::FromMM(200.0)),
          m_tolerance(Dimension::FromMM(0.025))
    {}

    bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) override
    {
        return this->OutputMoves(out, progress, m_moves, "Fixture Progress", "Fixture Comment");
    }
    // Drops the moves but leaves the dirty flag as it was.
    void ClearResults() override { m_moves.clear(); }
    std::shared_ptr<CTool> GetToolConst() const override { return m_tool; }
    std::shared_ptr<CTool> GetTool() override { return m_tool; }
    // Takes over the tool's spindle speed, so a speed set earlier is lost; call SetRPM after
    // SetTool to keep a different one. A null tool is accepted and leaves the speed unchanged.
    void SetTool(std::shared_ptr<CTool> tool) override
    {
        m_tool = std::move(tool);
        if (m_tool) SetRPM(m_tool->GetRPM());
        this->SetDirty();
    }
    int32_t GetRPM() const override { return m_rpm; }
    void SetRPM(int32_t rpm) override { m_rpm = rpm; }
    Dimension GetFeedRate() const override { return m_feedRate; }
    // Unlike the tolerance setter, the feed, plunge and spindle setters leave the dirty flag
    // alone.
    void SetFeedRate(Dimension rate) override { m_feedRate = rate; }
    Dimension GetPlungeRate() const override { return m_plungeRate; }
    void SetPlungeRate(Dimension rate) override { m_plungeRate = rate; }
    Dimension GetTolerance() const override { return m_tolerance; }
    void SetTolerance(Dimension tolerance) override
    {
        m_tolerance = CMachineOp::ClampTolerance(tolerance);
        this->SetDirty();
    }
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void SetVisible(bool visible) override { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }
    bool IsNotRoughing() const override { return true; }

    void SetMoves(std::vector<std::shared_ptr<CMove>> moves) { m_moves = std::move(moves); }
    const std::vector<std::shared_ptr<CMove>>& GetMoves() const { return m_moves; }

protected:
    // Reads the common members, each through its setter; `convert` selects
    // the lenient number reading. True when every member was read.
    bool ReadCommon(const json_value& value, bool convert)
    {
        // A failed read skips its setter, so that member keeps its present value and reading goes
        // on with the next one; only the result records the failure.
        bool ok = true;
        double number = 0.0;
        if (value.get("tolerance").get_double(number, convert))
            SetTolerance(Dimension::FromMM(number));
        else
            ok = false;
        if (value.get("feedrate").get_double(number, convert))
            this->SetFeedRateMM(number);
        else
            ok = false;
        if (value.get("plungerate").get_double(number, convert))
            this->SetPlungeRateMM(number);
        else
            ok = false;
        int32_t rpm = 0;
        // The speed is read with conversion on whatever `convert` says, unlike the other numbers.
        if (value.get("rpm").get_int(rpm, true))
            SetRPM(rpm);
        else
            ok = false;
        bool enabled = true;
        if (value.get("enabled").get_bool(enabled, convert))
            SetEnabled(enabled);
        else
            ok = false;
        auto tool = std::make_shared<CTool>();
        if (tool->FromJson(value.get("tool"))) {
            // SetTool overwrites the speed with the tool's own, so the value just read is put
            // back. With a stored rpm of 9000 and a tool at 18000, m_rpm goes 9000, 18000, 9000.
            // If rpm was missing, the earlier value survives in the same way.
            const int32_t keepRpm = m_rpm;
            SetTool(tool);
            m_rpm = keepRpm;
        } else {
            ok = false;
        }
        // The read stands left of && so that it still runs when an earlier member has failed.
        ok = this->ReadUuid(value) && ok;
        ok = this->ReadDescription(value) && ok;
        return ok;
    }

    std::shared_ptr<CTool> m_tool;
    Dimension m_feedRate;
    Dimension m_plungeRate;
    Dimension m_tolerance;
    int32_t m_rpm = 12000;
    bool m_enabled = true;
    bool m_visible = true;
    std::vector<std::shared_ptr<CMove>> m_moves;
};

class FixtureOp3D : public FixtureOp<CMachineOp3D>
{
public:
    static std::shared_ptr<CMachineOp> Create() { return std::make_shared<FixtureOp3D>(); }

    std::wstring GetDefaultName() const override { return GetTranslatedText("Fixture 3D"); }
    // Replaces a missing or invalid tool directly, not through SetTool, so neither the speed nor
    // the dirty flag changes. GetToolConst, ToJson and Calculate use m_tool as it stands and do
    // not trigger this repair.
    std::shared_ptr<CTool> GetTool() override
    {
        if (!m_tool || !m_tool->IsValid()) m_tool = CTool::MakeDefault();
        return m_tool;
    }
    // The copy has its own move list, but its pointers lead to the same tool and move objects as
    // the original's.
    std::shared_ptr<CMachineOp> Clone() const override { return std::make_shared<FixtureOp3D>(*this); }
    const char* GetDefaultsKey() const override { return "fixture3dDefaults"; }
    const char* GetTypeName() const override { return "fixture3d"; }
    json_value ToJson() const override
    {
        json_value value;
        value.set_object();
        WriteCommonJson(value, m_tool, EnabledForm::Bool, true);
        // Only the number of outer loops is stored, and FromJson does not read it, so a region
        // does not survive a round trip.
        value["regionOuters"].set_int(static_cast<int32_t>(m_region.outer.size()));
        return value;
    }
    bool FromJson(const json_value& value) override
    {
        ReadCommon(value, false);
        return true;
    }

    bool Calculate(const std::shared_ptr<tl::cl_geometry>&, const std::shared_ptr<tl::cl_net>&,
                   tl::Bounds box, const MachineRegion::Polylines&, Point zero,
                   const std::shared_ptr<tl::progress>& progress) override
    {
        SetDirty();
        m_moves.clear();
        // A new operation has no tool until SetTool, FromJson or the non-const GetTool provides
        // one; until then calculation fails with an empty move list.
        if (!m_tool) return false;
        // The depth is relative to the zero point: a box bottom at -5 with zero.z at 2 plunges to
        // -7.
        m_moves.push_back(CPlungeMove::Make(box.GetMin().z - zero.z));
        if (!progress->step()) return false;
        ClearDirty();
        return true;
    }
    bool SetRegion(const MachineRegion::Polylines& region) override
    {
        m_region = region;
        SetDirty();
        return true;
    }
    void ClearRegion() override
    {
        m_region.Clear();
        SetDirty();
    }

    const MachineRegion::Polylines& GetRegion() const { return m_region; }

private:
    MachineRegion::Polylines m_region;
};

class FixtureOp2D : public FixtureOp<CMachineOp2D>
{
public:
    // Sets the member directly, so the speed stays at 12000 rather than the default tool's.
    FixtureOp2D() { m_tool = CTool::MakeDefault(); }

    static std::shared_ptr<CMachineOp> Create() { return std::make_shared<FixtureOp2D>(); }

    std::wstring GetDefaultName() const override { return GetTranslatedText("Fixture 2D"); }
    std::shared_ptr<CMachineOp> Clone() const override
    {
        auto copy = std::make_shared<FixtureOp2D>(*this);
        // The copy is given a fresh id after the members are copied; the tool is still shared with
        // the original.
        copy->ResetId();
        return copy;
    }
    const char* GetDefaultsKey() const override { return "fixture2dDefaults"; }
    const char* GetTypeName() const override { return "fixture2d"; }
    json_value ToJson() const override
    {
        json_value value;
        value.set_object();
        WriteCommonJson(value, m_tool, EnabledForm::Number, true);
        value["stepdown"].set_double(m_stepdown.GetMM());
        json_value& contours = value["contours"];
        contours.set_array();
        for (const ContourRef& c : m_contours) contours.push_back(c.ToJson());
        return value;
    }
    bool FromJson(const json_value& value) override
    {
        bool ok = ReadCommon(value, true);
        double stepdown = 0.0;
        if (value.get("stepdown").get_double(stepdown, true))
            SetStepdownMM(stepdown);
        else
            ok = false;
        const json_value& contours = value.get("contours");
        // An array replaces the present contours, and an empty one clears them successfully.
        // Anything else keeps them and makes the result false.
        if (contours.is_array()) {
            m_contours.clear();
            for (int i = 0; i < contours.size(); ++i) {
                ContourRef c{CPolylinef()};
                ok = c.FromJson(contours.item(i)) && ok;
                // An entry that fails to read is still added, so the list keeps the array's length
                // and order.
                m_contours.push_back(c);
            }
        } else {
            ok = false;
        }
        return ok;
    }

    bool Calculate(tl::Bounds box, Point, const std::shared_ptr<tl::progress>& progress) override
    {
        SetDirty();
        m_moves.clear();
        // The zero point is ignored here: a box bottom at -3 plunges to -3.
        m_moves.push_back(CPlungeMove::Make(box.GetMin().z));
        if (!progress->step()) return false;
        ClearDirty();
        return true;
    }
    void AddContour(const ContourRef& contour) override
    {
        m_contours.push_back(contour);
        SetDirty();
    }
    // Gives direct access to the list, so edits through the pointer do not mark the operation
    // dirty; the caller has to do that.
    std::vector<ContourRef>* GetContours() override { return &m_contours; }
    void ClearContours() override
    {
        m_contours.clear();
        SetDirty();
    }
    void SetStepdown(Dimension stepdown) override
    {
        m_stepdown = stepdown;
        SetDirty();
    }
    Dimension GetStepdown() const override { return m_stepdown; }

private:
    std::vector<ContourRef> m_contours;
    Dimension m_stepdown = Dimension::FromMM(1.0);
};

// Being inline, each registrar is one object however many sources include this header, and its
// constructor runs during static initialisation. The name must match the class's GetTypeName.
inline const MachineOpRegistrar kFixture3DRegistrar{"fixture3d", &FixtureOp3D::Create};
inline const MachineOpRegistrar kFixture2DRegistrar{"fixture2d", &FixtureOp2D::Create};

} // namespace op_fixtures

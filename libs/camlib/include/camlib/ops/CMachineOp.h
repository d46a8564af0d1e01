#pragma once
/// `CMachineOp`: one machining operation of a setup, the abstract interface
/// every kind of operation implements (through `CMachineOp3D` or
/// `CMachineOp2D`, camlib/MachineOpBases.h).
///
/// An operation is a set of parameters (tool, rates, spindle speed,
/// tolerance and the parameters of its kind), the list of moves it computed,
/// an id, an optional user-given name and three flags: dirty (the moves must
/// be recalculated), enabled (takes part in calculation and output) and
/// visible (written by the setup's toolpath writer). This base keeps only
/// the id, the name and the dirty flag; the settings every class has and
/// their limits are kept once in `MachineOpCommon` (camlib/ops/
/// MachineOpCommon.h), the parameters of each kind in its class.
///
/// Units: rates are lengths per minute, tolerances lengths (`Dimension`);
/// the stored JSON form writes them as plain millimetre numbers.
///
/// Dirty flag: set by the constructor, `SetDirty`, every setter that shapes
/// the toolpath (`SetTool` and `SetTolerance` in every class), and at the
/// start of every calculation; cleared only by `ClearDirty`, which a
/// calculation calls as its last step when it succeeds. Rates, spindle speed,
/// the enabled and visible flags and the name do not touch it.
///
/// Stored form (`ToJson` / `FromJson`): one JSON object with the common
/// members "type", "tolerance", "feedrate", "plungerate", "rpm", "enabled",
/// "tool", "uuid", "description" and those of the kind. `FromJson` sets every
/// value through the class's own setters, so the limits those setters keep
/// (a tolerance of at least 0.001 mm, finite rates, steps of at least one
/// region unit and no length beyond `tl::kMaxCoordinateMM`) hold for stored
/// values too; computed moves are never stored.
///
/// Thread rules: an operation has no lock. The setup calculation calls
/// `Calculate` on its worker thread while nothing else changes the
/// parameters; the dirty flag alone may be read from any thread. The
/// registry (`RegisterType`) is filled during static initialisation and only
/// read afterwards.

#include "tl/core/dimension.h"
#include "tl/core/json_value.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class COutput;
class CMove;
class CTool;

namespace tl {
class progress;
} // namespace tl

class CMachineOp
{
public:
    /// Makes a new operation of one class with its constructor defaults.
    using Factory = std::shared_ptr<CMachineOp> (*)();

    /// A fresh "MOP" id, an empty name, dirty.
    CMachineOp();
    virtual ~CMachineOp() = default;

    /// Copies the base part: id, name and dirty flag.
    CMachineOp(const CMachineOp& other);
    /// Copies the base part: id, name and dirty flag (for the classes whose
    /// clones keep the id).
    CMachineOp& operator=(const CMachineOp& other);

    // ---- virtual operations, in slot order ----

    /// Writes the stored moves to `out` (not owned) when the operation is
    /// visible and enabled, stepping `progress` once per move; otherwise only
    /// finishes `progress`. False only when the progress tree was killed; the
    /// moves written so far stay written. Writes no tool, rate, retract or
    /// spindle command of its own. Calculation thread or writer thread.
    virtual bool Output(COutput* out, const std::shared_ptr<tl::progress>& progress) = 0;
    /// The translated default name of the kind, shown while no name is set.
    virtual std::wstring GetDefaultName() const = 0;
    /// Drops the computed moves and whatever else the class computed.
    virtual void ClearResults() = 0;
    /// The stored tool, read only: nothing is repaired here, so the setup's
    /// toolpath writer may call it from its own thread. Classes repair a
    /// tool when it is set or read instead.
    virtual std::shared_ptr<CTool> GetToolConst() const = 0;
    /// The tool; may be empty in some classes. Some classes first replace a
    /// missing or invalid tool by the default tool.
    virtual std::shared_ptr<CTool> GetTool() = 0;
    /// Stores the tool (shared, not copied), copies its spindle speed into
    /// the operation (`SetRPM`) and marks the operation dirty.
    virtual void SetTool(std::shared_ptr<CTool> tool) = 0;
    /// Spindle speed in revolutions per minute.
    virtual int32_t GetRPM() const = 0;
    /// Stores the spindle speed; does not mark dirty.
    virtual void SetRPM(int32_t rpm) = 0;
    /// A new operation of the same class with the parameters copied; whether
    /// it keeps the id is per class.
    virtual std::shared_ptr<CMachineOp> Clone() const = 0;
    /// Feed rate, a length per minute.
    virtual Dimension GetFeedRate() const = 0;
    /// Stores the feed rate; does not mark dirty.
    virtual void SetFeedRate(Dimension rate) = 0;
    /// `SetFeedRate` of `mmPerMinute` millimetres per minute.
    virtual void SetFeedRateMM(double mmPerMinute);
    /// Plunge rate, a length per minute.
    virtual Dimension GetPlungeRate() const = 0;
    /// Stores the plunge rate; does not mark dirty.
    virtual void SetPlungeRate(Dimension rate) = 0;
    /// `SetPlungeRate` of `mmPerMinute` millimetres per minute.
    virtual void SetPlungeRateMM(double mmPerMinute);
    /// Calculation tolerance; never below 0.001 mm.
    virtual Dimension GetTolerance() const = 0;
    /// Stores `ClampTolerance(tolerance)` and marks dirty.
    virtual void SetTolerance(Dimension tolerance) = 0;
    virtual bool IsEnabled() const = 0;
    /// Stores the enabled flag; does not mark dirty.
    virtual void SetEnabled(bool enabled) = 0;
    /// Stores the visible flag (not stored in files); does not mark dirty.
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    /// False for roughing, true for every other class.
    virtual bool IsNotRoughing() const = 0;
    /// Key of the kind's last-used settings in the preferences
    /// ("twoDFinishDefaults", "faceDefaults", ...). Never null.
    virtual const char* GetDefaultsKey() const = 0;
    /// The parameters as a JSON object (see `WriteCommonJson`).
    virtual json_value ToJson() const = 0;
    /// Reads the parameters from a JSON object. Never throws: an absent or
    /// ill-typed member leaves its field unchanged; whether that makes the
    /// result false is per class.
    virtual bool FromJson(const json_value& value) = 0;
    /// JSON type name of the class ("twod", "face", ...). Never null.
    virtual const char* GetTypeName() const = 0;
    /// True for `CMachineOp3D` operations, false for `CMachineOp2D` ones.
    virtual bool Is3D() const = 0;

    // ---- id, name, dirty flag ----

    /// A copy of the id.
    std::string GetUuid() const { return m_id; }
    /// Stores `id`; one shorter than 6 characters (the empty one included)
    /// is replaced by a fresh "MOP" id first.
    void SetId(const std::string& id);
    /// A fresh "MOP" id.
    void ResetId() { SetId(std::string()); }
    /// The name when one is set, else `GetDefaultName`.
    std::wstring GetName() const;
    /// Stores the name; an empty name restores the default name.
    void SetName(const std::wstring& name) { m_name = name; }
    void SetDirty() { m_dirty.store(true, std::memory_order_release); }
    void ClearDirty() { m_dirty.store(false, std::memory_order_release); }
    /// Any thread.
    bool IsDirty() const { return m_dirty.load(std::memory_order_acquire); }

    // ---- registry by JSON type name (filled during static initialisation) ----

    /// Stores `factory` under `name` (compared byte for byte, case-sensitive);
    /// a second registration under the same name replaces the first. Call
    /// only during static initialisation (see `MachineOpRegistrar`).
    static void RegisterType(const char* name, Factory factory);
    /// A new operation of the class registered under `name` (constructor
    /// defaults, fresh id, dirty), or an empty pointer when none is.
    static std::shared_ptr<CMachineOp> Create(const std::string& name);
    /// The operation named by the object's "type" string, read from the whole
    /// object with its `FromJson`. Empty when "type" is absent, not a string
    /// or not registered, or when `FromJson` reports false.
    static std::shared_ptr<CMachineOp> CreateFromJson(const json_value& value);

    /// The smallest tolerance an operation keeps, in millimetres.
    static constexpr double kMinToleranceMM = 0.001;

protected:
    /// How a class writes its enabled flag.
    enum class EnabledForm
    {
        Bool,
        Number,
    };

    /// `tolerance`, or 0.001 mm when it is below 0.001 mm, unset or not a
    /// number. Every `SetTolerance` stores what this returns.
    static Dimension ClampTolerance(const Dimension& tolerance);

    /// Implements `Output` for a class that keeps its moves in `moves`:
    /// when visible and enabled, names `progress` with the translation of
    /// `progressLabel`, sets one step per move, writes the untranslated
    /// `comment` and every move in order with one step each (false at once
    /// when the tree is killed), then finishes it; otherwise only finishes
    /// it. `progress` must not be null.
    bool OutputMoves(COutput* out, const std::shared_ptr<tl::progress>& progress,
                     const std::vector<std::shared_ptr<CMove>>& moves, const char* progressLabel,
                     const char* comment) const;

    /// Sets the common members of the stored form in `value`: "type",
    /// "tolerance", "feedrate" (only with `withFeedRate`), "plungerate" (mm
    /// per minute), "rpm" (unsigned), "enabled" (a boolean, or 1 / 0),
    /// "tool" (only when `tool` is not empty), "uuid" and "description"
    /// (`GetName`, UTF-8). Lengths and rates are millimetre numbers.
    void WriteCommonJson(json_value& value, const std::shared_ptr<CTool>& tool, EnabledForm enabledForm,
                         bool withFeedRate) const;
    /// "uuid" through `SetId`: an absent, non-string or short id gives a
    /// fresh one. True when the member was a string.
    bool ReadUuid(const json_value& value);
    /// "description": a non-empty string becomes the name, anything else
    /// leaves it. True when the member was a string.
    bool ReadDescription(const json_value& value);

private:
    std::string m_id;
    std::wstring m_name;
    std::atomic<bool> m_dirty{true};
};

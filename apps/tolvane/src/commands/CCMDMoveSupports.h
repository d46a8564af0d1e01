#pragma once
/// "MoveSupports": the user sets the size and height of the support struts
/// that hold a mesh part in its stock, then clicks in the 3-D view. Each left
/// click adds a strut from the clicked point (kept inside the stock box) to
/// the nearest point of the part's outline seen from above; a right click
/// removes the newest strut. Struts change the model at once: there is no
/// undo entry for them, and every change marks all operations for
/// recalculation.
///
/// Units: the document's millimetres; the preferences keep the lengths in
/// the unit the dialog returned them in.
/// Thread rules: user-interface thread only.

#include "commands/InteractiveCommand.h"
#include "dialogs/CdlgAddSupports.h"

#include "tl/core/dimension.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline2d.h"
#include "tl/geometry/Primitives.h"

#include <memory>
#include <vector>

class CPolygonModel2;

/// The point of `outlines` nearest to `pointer` in XY, each outline taken as
/// closed; on equal distances the earlier outline wins. Writes it to
/// `nearest` (z 0) and returns its distance, or -1 (nothing written) when
/// there is no point at all.
double NearestOutlinePoint(const std::vector<CPolyline2d>& outlines, const Point2d& pointer, Point& nearest);

/// `start` moved along the line towards `target` until it lies inside `box`
/// in X and Y, one side of the box after the other (all three coordinates
/// move). A start already inside, or one that no side lies between it and
/// the target, stays where it is.
Point ClipSupportStart(Point start, const Point& target, const tl::Bounds& box);

class CCMDMoveSupports : public CInteractiveCommand
{
public:
    CCMDMoveSupports();
    ~CCMDMoveSupports() override;
    /// The one command object.
    static CCMDMoveSupports* Instance();

    /// A mouse event of the 3-D view while struts are placed: updates the
    /// red guide line, adds a strut on a left press, removes the newest on a
    /// right press. True when the event was used. A pointer whose pick ray
    /// misses the placing plane moves nothing and adds nothing.
    bool OnMouse(const UIMouseInfo& event) override;
    /// Builds a strut from `start` to `direction` (millimetres, at the
    /// struts' height) against the model inside the stock box and adds it
    /// when it builds; marks the operations for recalculation either way.
    void AddSupportBetween(const Point& start, const Point& direction);

    /// The prompt while struts are placed, else null.
    CdlgAddSupports* GetPrompt() const;
    /// The guide line of the last pointer position, null when none.
    const tl::scene_object* GetPreview() const;
    /// The outline of the last run, seen from above.
    const std::vector<CPolyline2d>& GetOutlines() const { return m_outlines; }
    /// The plane the pointer is projected onto while struts are placed.
    const Plane& GetPlacementPlane() const { return m_plane; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    /// Ends the placing: no callback, no prompt, no guide line, no model.
    void EndPlacing();
    /// Commits a strut change: every operation stale, the document modified.
    void InvalidateOperations();

    Plane m_plane;
    tl::Bounds m_stockBox;
    Dimension m_width = Dimension::FromInch(0);
    Dimension m_height = Dimension::FromInch(0);
    Dimension m_position = Dimension::FromInch(0);
    double m_positionMM = 0.0;
    std::shared_ptr<CPolygonModel2> m_model;
    std::shared_ptr<CTolvaneDoc> m_document;
    int m_units = 1;
    std::vector<CPolyline2d> m_outlines;
};

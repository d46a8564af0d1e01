#pragma once
/// "orientgeometry": right after a mesh part was opened, the user picks the
/// side that faces the tool (+Z) in a modeless dialog; every choice turns a
/// fresh copy of the part as loaded, refits the stock and the view, so
/// choices never accumulate. Closing the dialog keeps the last choice. No
/// undo entry: the orientation becomes part of the opened model. Each choice
/// is committed to the document (every operation stale, a new revision, the
/// change broadcast); a document that was unmodified before it stays so.
///
/// Thread rules: user-interface thread.

#include "controller/CAMCommand.h"
#include "dialogs/OrientDialog.h"

#include "tl/geometry/Point.h"

#include <memory>

class CGeometry;

/// The side a part of extents `size` is suggested to lie on: 0 (top) when Z
/// is its smallest extent, otherwise 4 (left) when Y/Z exceeds X/Z, else 2
/// (front). A part with no extent at all gets 2.
int SuggestOrientSide(const Point& size);
/// The side paired with `side` by "Flip": 0-1, 2-3, 4-5.
int FlipOrientSide(int side);
/// Turns `geometry` about `centre` so that side `side` faces +Z (0 top,
/// 1 bottom, 2 front, 3 back, 4 left, 5 right), announcing the change.
void RotateToSide(CGeometry& geometry, const Point& centre, int side);

class CCMDOrientGeometry : public CCAMCommand, public OrientDialogTarget
{
public:
    CCMDOrientGeometry();
    ~CCMDOrientGeometry() override;
    /// The one command object.
    static CCMDOrientGeometry* Instance();

    /// Ends a running dialog loop with a cancelled result.
    void Stop() override { m_done = true; }

    /// Rebuilds the document's geometry from the loaded copy turned to the
    /// current side, refits the stock and the view; nothing when the command
    /// is not running.
    void UpdatePreview();
    /// The same under a busy box.
    void PreviewWithBusyInfo();
    /// Sets the side and previews it under a busy box.
    void ChooseSide(int side) override;
    /// Swaps the side with its partner and previews.
    void Flip() override;
    void SetSide(int side) { m_side = side; }
    int GetSide() const { return m_side; }
    /// The open dialog, null when there is none.
    OrientDialog* GetDialog() const { return m_dialog; }

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;

private:
    bool m_done = false;
    CTolvane* m_controller = nullptr;
    std::shared_ptr<CTolvaneDoc> m_document;
    int m_side = 0;
    std::shared_ptr<CGeometry> m_loaded;
    OrientDialog* m_dialog = nullptr;
};

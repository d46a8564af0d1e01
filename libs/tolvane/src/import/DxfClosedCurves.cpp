/*
 * Reads a DXF drawing and chains its polylines into closed curves and leftover open ones. Pieces
 * are joined within their own layer first; what stays open goes into one pool that is joined
 * across layers. The chaining tolerance follows from the drawing's unit.
 */
#include "tolvane/import/DxfClosedCurves.h"

#include "tolvane/import/PolylineJoin.h"

#include <utility>

namespace {

constexpr double kUnknownUnitTolerance = 0.001;
constexpr double kChainToleranceMM = 0.0254;

// Chaining hands outlines around with their closing point repeated; the
// extrusion wants every corner once.
void AppendWithoutClosingPoint(std::vector<CPolyline>& from, std::vector<CPolyline>& to)
{
    for (CPolyline& curve : from) {
        if (curve.Size() > 1 && curve.Back().IsNear(curve.Front())) curve.PopBack();
        to.push_back(std::move(curve));
    }
}

} // namespace

double DxfChainTolerance(const DxfDrawingUnits& units)
{
    // The negated comparison also catches a NaN scale.
    if (!units.known || !(units.mmPerUnit > 0.0)) return kUnknownUnitTolerance;
    // At 25.4 mm per unit this gives 0.001 units, at 1 mm per unit 0.0254.
    return kChainToleranceMM / units.mmPerUnit;
}

void ChainDxfLayers(const std::vector<DxfEntity>& layers, double tolerance, std::vector<CPolyline>& closed,
                    std::vector<CPolyline>& open)
{
    std::vector<CPolyline> pool;
    for (const DxfEntity& layer : layers) {
        std::vector<CPolyline> layerOpen;
        std::vector<CPolyline> layerClosed;
        for (CPolyline piece : layer.polylines) {
            // An empty piece has no front or back to compare.
            if (piece.Size() == 0) continue;
            piece.Simplify(tolerance / 5.0);
            if (piece.Front().IsNear(piece.Back()))
                layerClosed.push_back(std::move(piece));
            else
                layerOpen.push_back(std::move(piece));
        }
        JoinPolylines(layerOpen, layerClosed, tolerance);
        AppendWithoutClosingPoint(layerClosed, closed);
        for (CPolyline& piece : layerOpen) pool.push_back(std::move(piece));
    }

    std::vector<CPolyline> crossLayer;
    // Narrow gaps are tried before wide ones: at tolerance 0.001 the passes use 0.001, 0.002,
    // 0.004 and 0.008.
    for (const double factor : {1.0, 2.0, 4.0, 8.0}) JoinPolylines(pool, crossLayer, tolerance * factor);
    AppendWithoutClosingPoint(crossLayer, closed);
    // open is replaced, whereas closed is appended to.
    open = std::move(pool);
}

bool ReadDxfClosedCurves(const std::wstring& path, std::vector<CPolyline>& closed,
                         std::vector<CPolyline>& open, DxfDrawingUnits& units)
{
    DxfReader reader(true);
    if (!reader.Read(path)) return false;
    units.known = reader.UnitsKnown();
    units.metric = units.known && reader.IsMetric();
    units.mmPerUnit = units.known ? reader.UnitScale() : 1.0;
    ChainDxfLayers(reader.Layers(), DxfChainTolerance(units), closed, open);
    return true;
}

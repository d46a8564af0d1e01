/*
 * Builds the preview shapes in one pass over the hole list, sorting each shown hole's cylinder
 * into the selected or the other triangles.
 */
#include "commands/HolePreview.h"

#include "view/DrawPrimitives.h"

HolePreview MakeHolePreview(const std::vector<hole>& holes, int selectedRow, double topZ, double bottomZ,
                            double rise, int segments)
{
    HolePreview preview;
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const hole& h = holes[i];
        // The row counts disabled holes too; a row of -1 matches none, leaving the selected
        // triangles empty.
        const bool isSelected = static_cast<int>(i) == selectedRow;
        if (!h.enabled && !isSelected) continue;
        CPolylinef line;
        line.push_back(Pointf(Point(h.p.x, h.p.y, topZ)));
        line.push_back(Pointf(Point(h.p.x, h.p.y, bottomZ)));
        preview.lines.push_back(std::move(line));
        AddCylinder(Point(h.p.x, h.p.y, h.zmax + rise), Point(h.p.x, h.p.y, h.zmin), 0.95 * h.diameter / 2.0,
                    segments, isSelected ? preview.selected : preview.others);
    }
    return preview;
}

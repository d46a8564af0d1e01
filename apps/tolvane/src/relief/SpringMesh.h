#pragma once
/// `CSpringMesh`: smooths a height field by letting a grid of spring-coupled
/// cells relax. Each cell is pulled toward its four neighbours and, when
/// tied, back toward the height it was loaded with by a spring that weakens
/// as the smoothness level rises; cells move with a damped step that keeps
/// momentum. The relaxation runs on a coarse grid sampled from the fine
/// (loaded) grid by an integer factor and is interpolated back.
///
/// Units: heights in the relief's unit; coordinates are cell indices, x
/// along the width, y along the height.
///
/// Thread rules: one thread at a time. `Calculate` spreads each pass over a
/// pool by rows (each task writes only its own rows) and calls its callback
/// on the calling thread between iterations; results do not depend on the
/// number of threads.

#include "relief/ReliefModel.h"
#include "tl/grid/ZData.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGeometry;
class wxImage;

/// One cell of the spring mesh.
struct SMData
{
    double z = 0.0;
    double zPrev = 0.0;
    double force = 0.0;
    double zTie = 0.0;
    /// Factor on the force when the cell moves; 0 marks a fixed cell.
    double mass = 0.0;
    double aux = 0.0;
    bool tied = false;
};

class CSpringMesh
{
public:
    /// Empty grids, no factor, coefficient 0.5.
    CSpringMesh() = default;
    /// Coefficient 0.5, then `Resize`.
    CSpringMesh(int width, int height);

    /// Empties the coarse grid and the factor; the fine grid becomes
    /// width x height free cells (mass 2) at height 0.
    void Resize(int width, int height);
    /// Loads the relief's world heights (origin z included) as heights and
    /// tie heights; false when `geometry` is not a relief. `unused` has no
    /// effect.
    bool LoadRelief(CGeometry* geometry, int unused);
    bool LoadRelief(tlReliefModel* relief, int unused);
    /// Writes the fine heights back into the relief through `ReplaceGrid`;
    /// false, nothing changed, when it is not a relief or its size differs.
    bool StoreRelief(CGeometry* geometry);
    bool StoreRelief(tlReliefModel* relief);
    /// The fine heights less `base` (the relief's origin z) as a new relief
    /// grid of the mesh's size, held by nothing else.
    std::shared_ptr<ReliefGrid> MakeGrid(double base) const;
    /// Coefficient = clamp(level, 1, 99) / 100.
    void SetLevel(int level);
    int GetLevel() const;
    /// Builds the coarse grid from every `factor`-th fine cell (factor >= 1).
    void Downsample(int factor);
    /// Bilinear copy of the coarse heights into the fine grid; false when no
    /// factor is set.
    bool UpsampleInto();
    /// Every coarse cell comes to rest (previous height = height).
    void ResetVelocities();
    /// Runs up to `iterations` relaxation steps on the coarse grid. Before
    /// each, `callback(i)` runs on this thread; false stops. Returns the
    /// number of steps run.
    int32_t Calculate(int32_t iterations, const std::function<bool(int32_t)>& callback);
    /// One pass over coarse rows [begin, end).
    void ComputeForceRows(int begin, int end);
    void IntegrateRows(int begin, int end);
    /// The force on coarse cell (x, y) from its neighbours and its tie.
    double ComputeForce(int x, int y);
    /// Moves coarse cell (x, y); returns |force * mass|.
    double Integrate(int x, int y);
    /// Both passes over the whole coarse grid on this thread.
    void ComputeForces();
    double IntegrateAll();
    /// The fine heights as a grey picture (lowest black, highest white, row 0
    /// at the bottom); false for a null image.
    bool ToImage(wxImage* image) const;

    double GetZ(int x, int y) const { return m_fine.GetData(x, y).z; }
    /// Sets the height and the previous height of a fine cell.
    void SetZ(int x, int y, double value);
    double GetTie(int x, int y) const { return m_fine.GetData(x, y).zTie; }
    /// Sets the tie height and ties the cell.
    void SetTie(int x, int y, double value);
    double GetAux(int x, int y) const { return m_fine.GetData(x, y).aux; }
    /// Sets the auxiliary height and unties the cell.
    void SetAux(int x, int y, double value);
    bool IsFixed(int x, int y) const { return m_fine.GetData(x, y).mass == 0.0; }
    void SetFixed(int x, int y, bool fixed);
    int GetWidth() const { return m_fine.GetWidth(); }
    int GetHeight() const { return m_fine.GetHeight(); }

private:
    CZData<SMData> m_fine;
    CZData<SMData> m_coarse;
    int32_t m_factor = 0;
    double m_coefficient = 0.5;
};

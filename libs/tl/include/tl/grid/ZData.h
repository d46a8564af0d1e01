#pragma once
/// Grids: `CZData<T>`, a width-by-height array of cells stored row by row
/// with every access range-checked, and `dimensioned_data_map<T>`, which
/// places such a grid in the XY plane with an origin and a square cell size.
///
/// Failure style: `CZData` throws `tl::Exception` (by value, before anything
/// is read or written) for an index out of range and for a size it refuses: a
/// negative width or height, or more cells than can be allocated.
/// `dimensioned_data_map` never throws for those: its accessors report a cell
/// outside the grid by a null or false result, and `Init` refuses a bad size
/// by returning false.
///
/// Thread rules: a grid belongs to one thread at a time; concurrent reads
/// through the const accessors are safe.

#include "tl/core/Exception.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tl::detail {

/// Throws tl::Exception with `text`.
[[noreturn]] void ZDataThrow(const char* text);
/// width * height in 64 bits; throws tl::Exception for a negative size or a
/// count above `maxCount`.
std::size_t ZDataCellCount(int width, int height, std::size_t maxCount);
/// Converts a cell coordinate to int with truncation toward zero; NaN and
/// values beyond the int range give INT_MIN or INT_MAX (always outside any
/// grid) instead of an undefined conversion.
int ZDataToCellIndex(double value);

} // namespace tl::detail

template <typename T>
class CZData
{
public:
    using reference = typename std::vector<T>::reference;
    using const_reference = typename std::vector<T>::const_reference;

    /// An empty grid: 0 x 0, no cells.
    CZData() = default;
    /// A width x height grid of copies of `fill`. Throws tl::Exception for a
    /// size SetSize refuses.
    CZData(int width, int height, T fill) { SetSize(width, height, fill); }
    CZData(const CZData&) = default;
    CZData(CZData&&) noexcept = default;
    CZData& operator=(const CZData&) = default;
    CZData& operator=(CZData&&) noexcept = default;
    virtual ~CZData() = default;

    /// Resizes to width x height and sets every cell, old ones included, to
    /// `fill`. The cell count is computed in 64 bits. Throws tl::Exception,
    /// leaving the grid unchanged, for a negative size ("CZData::SetSize-
    /// negative size") or when the cells cannot be allocated ("CZData::SetSize-
    /// too many cells").
    void SetSize(int width, int height, T fill)
    {
        const std::size_t count = tl::detail::ZDataCellCount(width, height, std::vector<T>().max_size());
        std::vector<T> cells;
        try {
            cells.assign(count, fill);
        } catch (const std::bad_alloc&) {
            tl::detail::ZDataThrow("CZData::SetSize- too many cells");
        } catch (const std::length_error&) {
            tl::detail::ZDataThrow("CZData::SetSize- too many cells");
        }
        m_data.swap(cells);
        m_width = width;
        m_height = height;
    }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    /// Cell (x, y). Throws tl::Exception "CZData::GetData- x > Width or < 0"
    /// or "CZData::GetData- y > Height or < 0" when out of range (x first).
    reference GetData(int x, int y)
    {
        if (x < 0 || x >= m_width) tl::detail::ZDataThrow("CZData::GetData- x > Width or < 0");
        if (y < 0 || y >= m_height) tl::detail::ZDataThrow("CZData::GetData- y > Height or < 0");
        return m_data[Index(x, y)];
    }
    /// Read of cell (x, y). Throws tl::Exception "CZData::GetData- x > Width
    /// or < 0" or "CZData::GetData const- y > Height or < 0" when out of range.
    const_reference GetData(int x, int y) const
    {
        CheckConstRead(x, y);
        return m_data[Index(x, y)];
    }
    /// The value of cell (x, y), with the checks and messages of the const
    /// GetData.
    T GetValue(int x, int y) const
    {
        CheckConstRead(x, y);
        return m_data[Index(x, y)];
    }
    /// Stores `value` in cell (x, y). Throws tl::Exception "CZData::SetData-
    /// x > Width or < 0" or "CZData::SetData- y > Height or < 0" when out of
    /// range, storing nothing.
    void SetData(int x, int y, T value)
    {
        if (x < 0 || x >= m_width) tl::detail::ZDataThrow("CZData::SetData- x > Width or < 0");
        if (y < 0 || y >= m_height) tl::detail::ZDataThrow("CZData::SetData- y > Height or < 0");
        m_data[Index(x, y)] = value;
    }

private:
    void CheckConstRead(int x, int y) const
    {
        if (x < 0 || x >= m_width) tl::detail::ZDataThrow("CZData::GetData- x > Width or < 0");
        if (y < 0 || y >= m_height) tl::detail::ZDataThrow("CZData::GetData const- y > Height or < 0");
    }
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    std::vector<T> m_data;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

template <typename T>
class dimensioned_data_map
{
public:
    /// An unusable map until `Init`: empty grid, origin (0, 0), cell size -1.
    dimensioned_data_map() = default;
    dimensioned_data_map(const dimensioned_data_map&) = default;
    dimensioned_data_map(dimensioned_data_map&&) noexcept = default;
    dimensioned_data_map& operator=(const dimensioned_data_map&) = default;
    dimensioned_data_map& operator=(dimensioned_data_map&&) noexcept = default;
    virtual ~dimensioned_data_map() = default;

    /// Places an nx x ny grid of copies of `fill` with cell (0, 0) centred on
    /// (originX, originY) and square cells of edge `cellSize` (world units).
    /// False, leaving the map unchanged, when the grid size is negative or the
    /// cells cannot be allocated.
    bool Init(double originX, double originY, int nx, int ny, double cellSize, T fill)
    {
        try {
            m_data.SetSize(nx, ny, fill);
        } catch (const tl::Exception&) {
            return false;
        }
        m_originX = originX;
        m_originY = originY;
        m_cellSize = cellSize;
        return true;
    }

    int GetWidth() const { return m_data.GetWidth(); }
    int GetHeight() const { return m_data.GetHeight(); }
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    double GetCellSize() const { return m_cellSize; }
    /// The grid itself, for range-checked reads.
    const CZData<T>& GetGrid() const { return m_data; }

    bool InRange(int x, int y) const { return x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight(); }

    /// Cell (x, y), or null outside the grid. The pointer stays valid until
    /// the next `Init`.
    T* GetData(int x, int y) { return InRange(x, y) ? &m_data.GetData(x, y) : nullptr; }
    const T* GetData(int x, int y) const { return InRange(x, y) ? &m_data.GetData(x, y) : nullptr; }
    /// Stores `value` in cell (x, y); false, storing nothing, outside the grid.
    bool SetData(int x, int y, T value)
    {
        if (!InRange(x, y)) return false;
        m_data.SetData(x, y, value);
        return true;
    }

    /// The world position of cell (x, y)'s centre; any x and y. Always true.
    bool CellToWorld(int x, int y, double& wx, double& wy) const
    {
        wx = m_originX + x * m_cellSize;
        wy = m_originY + y * m_cellSize;
        return true;
    }
    /// The cell whose centre is nearest to (wx, wy); halfway goes to the
    /// higher index. x and y are written even outside the grid (a NaN or a
    /// position beyond the int range gives INT_MIN or INT_MAX); the result is
    /// InRange(x, y).
    bool WorldToCell(double wx, double wy, int& x, int& y) const
    {
        x = tl::detail::ZDataToCellIndex(std::floor((wx - m_originX) / m_cellSize + 0.5));
        y = tl::detail::ZDataToCellIndex(std::floor((wy - m_originY) / m_cellSize + 0.5));
        return InRange(x, y);
    }

    /// Raises cell (x, y) to `z` when it is inside the grid and `z` is
    /// greater than its value (a NaN never raises a cell).
    void SetMax(int x, int y, float z) requires std::is_same_v<T, float>
    {
        if (!InRange(x, y)) return;
        float& cell = m_data.GetData(x, y);
        if (z > cell) cell = z;
    }

private:
    CZData<T> m_data;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_cellSize = -1.0;
};

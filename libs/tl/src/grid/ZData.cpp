/*
 * Checks and conversions for a cell grid: a width and height become a cell count, with
 * tl::Exception thrown for a bad size, and a double is clamped to an int index.
 */
#include "tl/grid/ZData.h"

#include <climits>
#include <cmath>

namespace tl::detail {

void ZDataThrow(const char* text)
{
    throw tl::Exception(text);
}

std::size_t ZDataCellCount(int width, int height, std::size_t maxCount)
{
    if (width < 0 || height < 0) ZDataThrow("CZData::SetSize- negative size");
    // Two int32 sizes multiply to less than 2^62, so this cannot wrap.
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (count > maxCount) ZDataThrow("CZData::SetSize- too many cells");
    return static_cast<std::size_t>(count);
}

int ZDataToCellIndex(double value)
{
    // The range is tested before the cast, because casting a NaN or an out-of-range double to int
    // is undefined.
    if (std::isnan(value) || value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

} // namespace tl::detail

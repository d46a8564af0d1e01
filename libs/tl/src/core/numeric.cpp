/*
 * Compares doubles within an absolute tolerance of 1e-8 and limits values to a range.
 */
#include "tl/core/numeric.h"

bool DOUBLE_EQ(double a, double b)
{
    return a > b - 1e-8 && a < b + 1e-8;
}

double Clamp(double value, const double& low, const double& high)
{
    const double m = (value > high) ? high : value;
    return (low > m) ? low : m;
}

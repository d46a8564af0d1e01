#pragma once
/// Numeric comparisons shared by the whole system. Pure functions.

/// True when a and b differ by less than the absolute tolerance 1e-8 (both
/// bounds strict); false when either is NaN.
bool DOUBLE_EQ(double a, double b);

/// The smaller of value and high, then the larger of that and low: low wins
/// when the bounds are crossed, and NaN passes through.
double Clamp(double value, const double& low, const double& high);

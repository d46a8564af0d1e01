#pragma once
/// The cutter shape of the cut simulation: a plain value record. Lengths are in
/// the simulation's job units; angles in degrees.

#include <cstdint>

struct SimCutter
{
    /// 0 flat end mill, 2 ball end mill, 3 bull-nose end mill.
    int32_t kind = 0;
    double radius = 1.0;
    /// Equal to the radius for a ball mill, 0 for a flat mill.
    double cornerRadius = 0.0;
    /// Flute length; carried along, not used by the cuts.
    double length = 0.0;
    /// Taper half-angle from the tool axis, 0..89; 0 means no taper.
    double taperAngle = 0.0;
    /// The coaxial taper cone grows from taperStartRadius at taperStartHeight
    /// above the tip to taperTopRadius at taperStartHeight + taperHeight.
    double taperStartRadius = 0.0;
    double taperTopRadius = 0.0;
    double taperHeight = 0.0;
    double taperStartHeight = 0.0;

    /// Each builder first resets the whole record, taper included.
    void MakeFlat(double radius, double length);
    void MakeBall(double radius, double length);
    void MakeBull(double radius, double cornerRadius, double length);
    /// Fills the taper fields from the half-angle (clamped to 0..89 degrees)
    /// and the cone's top radius; the cone starts where a line at that angle
    /// touches the corner arc, or at the rim of a flat end.
    void SetTaper(double angleDeg, double topRadius);

    /// Same kind and every length and angle equal (a NaN makes them differ).
    bool operator==(const SimCutter& other) const;
    bool operator!=(const SimCutter& other) const { return !(*this == other); }
};

#pragma once
/// Display meshes of the simulated cutter: a mesh of revolution standing on
/// the origin, axis along +Z, lowest point at Z = 0. Lengths are in the
/// simulation's job units, used as they stand (no conversion).

#include "tl/cutsim/SimCutter.h"
#include "tl/cutsim/tri.h"

#include <cstdint>

class cutter_mesh
{
public:
    /// A builder with `segments` segments per full turn over a new empty list.
    explicit cutter_mesh(int32_t segments);

    /// A cone (or disc) of triangles from the apex on the axis to the rim.
    void AddFan(double apexZ, double rimZ, double radius, bool facingDown);
    void AddDisc(double z, double radius, bool facingDown);
    /// The side between two rings; the lower ring comes first whatever the
    /// order of the arguments.
    void AddBand(double z1, double radius1, double z2, double radius2);
    /// A sphere of radius R whose lowest point is the origin.
    void AddSphere(double R);

    shared_tri_list triangles;
    int32_t segments;
};

/// The display mesh of the cutter with `segments` segments per turn (none
/// for 0 or fewer): a flat, ball or tapered cutting end and a shank drawn up
/// to max(length, 45).
shared_tri_list MakeCutterMesh(const SimCutter& cutter, int32_t segments);

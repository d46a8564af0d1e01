/*
 * Builds small solids with OpenCASCADE and writes them out as STEP files. The public writers make
 * a shape, place it where asked and hand it to one shared Write, which sets the assembly option
 * for that file and reports success. A failed cut travels as a null shape, and a Standard_Failure
 * thrown while building or writing is caught in the public writer, so the caller sees false or a
 * face count of 0.
 */
#include "import/step_fixtures.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_StepModelType.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <numbers>

namespace step_fixtures {

namespace {

TopLoc_Location Location(const Placement& where)
{
    gp_Trsf rotation;
    rotation.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(where.axis.x, where.axis.y, where.axis.z)),
                         where.degrees * std::numbers::pi / 180);
    gp_Trsf move;
    move.SetTranslation(gp_Vec(where.offset.x, where.offset.y, where.offset.z));
    // The right-hand factor acts first. With 90 degrees about z and an offset of (10, 0, 0), the
    // point (1, 0, 0) turns to (0, 1, 0) and lands on (10, 1, 0); the other order would give (0,
    // 11, 0).
    return TopLoc_Location(move * rotation);
}

TopoDS_Shape MakeBoredBox(const BoredBox& box)
{
    const TopoDS_Shape block = BRepPrimAPI_MakeBox(box.sx, box.sy, box.sz).Shape();
    // The cylinder sticks out 1 below and 1 above the box (z from -1 to 11 for sz = 10), so its
    // end caps do not coincide with the box's faces in the cut.
    const gp_Ax2 axis(gp_Pnt(box.cx, box.cy, -1), gp_Dir(0, 0, 1));
    const TopoDS_Shape bore = BRepPrimAPI_MakeCylinder(axis, box.radius, box.sz + 2).Shape();
    BRepAlgoAPI_Cut cut(block, bore);
    return cut.IsDone() ? cut.Shape() : TopoDS_Shape();
}

bool Write(const std::string& path, const TopoDS_Shape& shape, bool assembly)
{
    // WriteBoredBox passes the result of a failed cut straight on, so the null shape is turned
    // away here.
    if (shape.IsNull()) return false;
    STEPControl_Writer writer;
    // The option is a process-wide static that exists once the writer's constructor has set up the
    // STEP controller, so it is read after that and put back for later writers.
    const int oldAssembly = Interface_Static::IVal("write.step.assembly");
    Interface_Static::SetIVal("write.step.assembly", assembly ? 1 : 0);
    const bool written = writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
                         writer.Write(path.c_str()) == IFSelect_RetDone;
    Interface_Static::SetIVal("write.step.assembly", oldAssembly);
    return written;
}

} // namespace

bool WriteBoredBox(const std::string& path, const BoredBox& box, const Placement& where)
{
    try {
        return Write(path, MakeBoredBox(box).Moved(Location(where)), false);
    } catch (const Standard_Failure&) {
        return false;
    }
}

bool WriteAssembly(const std::string& path, const BoredBox& box, const Placement& first,
                   const Placement& second)
{
    try {
        const TopoDS_Shape part = MakeBoredBox(box);
        if (part.IsNull()) return false;
        TopoDS_Compound both;
        BRep_Builder builder;
        builder.MakeCompound(both);
        // Both instances share the one underlying solid and differ only in location, which lets
        // the file hold one part used twice.
        builder.Add(both, part.Moved(Location(first)));
        builder.Add(both, part.Moved(Location(second)));
        return Write(path, both, true);
    } catch (const Standard_Failure&) {
        return false;
    }
}

bool WriteShellOnly(const std::string& path, const BoredBox& box)
{
    try {
        const TopoDS_Shape part = MakeBoredBox(box);
        if (part.IsNull()) return false;
        TopExp_Explorer shells(part, TopAbs_SHELL);
        return shells.More() && Write(path, shells.Current(), false);
    } catch (const Standard_Failure&) {
        return false;
    }
}

int WritePlateWithSquareHoles(const std::string& path, int rows, int cols, double pitch, double thickness,
                              double side)
{
    try {
        const TopoDS_Shape plate = BRepPrimAPI_MakeBox(cols * pitch, rows * pitch, thickness).Shape();
        TopTools_ListOfShape holes;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Centres the hole in its cell: with pitch 10 and side 4, column 0 spans x from 3
                // to 7.
                const gp_Pnt corner((c + 0.5) * pitch - side / 2, (r + 0.5) * pitch - side / 2, -1);
                holes.Append(BRepPrimAPI_MakeBox(corner, side, side, thickness + 2).Shape());
            }
        TopTools_ListOfShape arguments;
        arguments.Append(plate);
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(arguments);
        // All holes go into one cut as tools, rather than one cut per hole.
        cut.SetTools(holes);
        cut.Build();
        if (!cut.IsDone() || !Write(path, cut.Shape(), false)) return 0;
        int faces = 0;
        // With holes smaller than their cells this is 6 + 4 * rows * cols, so 30 for 2 x 3.
        for (TopExp_Explorer explorer(cut.Shape(), TopAbs_FACE); explorer.More(); explorer.Next()) ++faces;
        return faces;
    } catch (const Standard_Failure&) {
        return 0;
    }
}

} // namespace step_fixtures

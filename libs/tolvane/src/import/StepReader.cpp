/*
 * Reads a STEP file through Open CASCADE, triangulates its shapes and adds one polygon object to
 * the model for each solid that yields triangles. ReadStepFile drives the steps in order:
 * TransferStepRoots turns the file into shapes, MeshStepShapes meshes each shape and hands its
 * solids to AddStepSolid, which gathers triangles and edge lines face by face. The edge lines are
 * taken from the nodes of the face meshes, so meshing has to come before them. Finished objects
 * wait in a SolidList and reach the model at the very end, so an exception on the way leaves the
 * model as it was.
 */
#include "tolvane/import/StepReader.h"

#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "tl/core/log.h"
#include "tl/geometry/Point.h"
#include "tl/geometry/Polyline.h"
#include "tl/geometry/Primitives.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <IFSelect_PrintCount.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message_ProgressRange.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_Orientation.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Solid.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Largest distance allowed between mesh and true surface. It is an absolute length, because the
// mesher below gets false for its relative flag.
constexpr double kLinearDeflection = 0.0025;
// In radians, so about 28.6 degrees.
constexpr double kAngularDeflection = 0.5;
constexpr double kClosedEdgeGap = 1e-8;

// The mesh objects of one file, added to the model only once the whole file
// has been imported.
using SolidList = std::vector<std::shared_ptr<tlPolygonObject>>;

// Mesh nodes are stored in the face's own coordinates; the placement moves them to where the face
// sits in the shape.
Point Placed(const gp_Pnt& node, const gp_Trsf& placement)
{
    const gp_Pnt p = node.Transformed(placement);
    return Point(p.X(), p.Y(), p.Z());
}

const char* SurfaceTypeName(const TopoDS_Face& face)
{
    switch (BRepAdaptor_Surface(face, true).GetType()) {
    case GeomAbs_Plane:
        return "PLANE";
    case GeomAbs_Cylinder:
        return "CYL";
    case GeomAbs_Cone:
        return "CONE";
    case GeomAbs_Sphere:
        return "SHPERE";
    default:
        return "OTHER";
    }
}

// The list is cleared first, so it is empty on every return but the last. IFSelect_RetVoid also
// covers a file that was read properly but whose roots gave no shape.
IFSelect_ReturnStatus TransferStepRoots(const std::string& path, TopTools_HSequenceOfShape& shapes)
{
    shapes.Clear();
    STEPControl_Reader reader;
    const IFSelect_ReturnStatus status = reader.ReadFile(path.c_str());
    if (status != IFSelect_RetDone) return status;

    reader.WS()->TransferReader()->TransientProcess()->SetTraceLevel(2);
    reader.PrintCheckLoad(false, IFSelect_ItemsByEntity);
    reader.PrintCheckLoad(false, IFSelect_ListByItem);
    const int roots = reader.NbRootsForTransfer();
    reader.PrintCheckTransfer(false, IFSelect_ItemsByEntity);
    // Open CASCADE counts roots, shapes, triangles and nodes from 1, hence the loops from 1 up to
    // and including the count.
    for (int i = 1; i <= roots; ++i) {
        logInfo("STEP Transferring Root: {}", i);
        reader.TransferRoot(i, Message_ProgressRange());
    }
    if (reader.NbShapes() == 0) {
        logInfo("STEP: No Shapes Found");
        return IFSelect_RetVoid;
    }
    for (int i = 1; i <= reader.NbShapes(); ++i) shapes.Append(reader.Shape(i));
    return status;
}

// The face's triangles with its placement applied, wound counter-clockwise
// seen from the side its orientation calls outside: a reversed face, or a
// mirroring placement, turns the triangulation's own winding round.
void ReadStepFace(const TopoDS_Face& face, std::vector<CFace2>& triangles)
{
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) return;
    logInfo("CMDOpenStepFile Read Face.  Type: {}", SurfaceTypeName(face));

    const gp_Trsf& placement = location.Transformation();
    // Two turnings cancel out: a reversed face under a mirroring placement gives true != true, so
    // its winding stays as stored.
    const bool flip = (face.Orientation() == TopAbs_REVERSED) != placement.IsNegative();
    triangles.reserve(triangles.size() + static_cast<size_t>(mesh->NbTriangles()));
    for (int t = 1; t <= mesh->NbTriangles(); ++t) {
        int i1 = 0;
        int i2 = 0;
        int i3 = 0;
        mesh->Triangle(t).Get(i1, i2, i3);
        // Swapping two corners reverses the winding, and with it the direction of the cross
        // product taken below.
        if (flip) std::swap(i1, i2);
        const Point p1 = Placed(mesh->Node(i1), placement);
        const Point p2 = Placed(mesh->Node(i2), placement);
        const Point p3 = Placed(mesh->Node(i3), placement);
        // The normal is not scaled to unit length here: its length is twice the area of the
        // triangle.
        triangles.emplace_back(p1, p2, p3, (p2 - p1).Cross(p3 - p1));
    }
}

// Follows the edge along the nodes of the face's own mesh, so the line runs through triangle
// corners instead of being sampled from the curve a second time. The line comes back empty when
// the face has no mesh or the edge has no polygon on it; AddStepSolid then skips it.
CPolylinef GetEdge(const TopoDS_Face& face, const TopoDS_Edge& edge)
{
    CPolylinef line;
    TopLoc_Location location;
    const Handle(Poly_Triangulation)& mesh = BRep_Tool::Triangulation(face, location);
    if (mesh.IsNull()) return line;
    // The polygon holds node numbers of this mesh, not points, so it has to be looked up with the
    // same mesh and location.
    const Handle(Poly_PolygonOnTriangulation)& polygon =
        BRep_Tool::PolygonOnTriangulation(edge, mesh, location);
    if (polygon.IsNull()) {
        logInfo("CMDOpenStepFile GetEdge() -> edgeMesh isNull");
        return line;
    }
    const gp_Trsf& placement = location.Transformation();
    line.Reserve(polygon->NbNodes());
    for (int i = 1; i <= polygon->NbNodes(); ++i)
        line.push_back(Pointf(Placed(mesh->Node(polygon->Node(i)), placement)));
    return line;
}

// Needs a line with at least one point; AddStepSolid has dropped those with fewer than two before
// it asks.
bool IsClosed(const CPolylinef& line)
{
    const Pointf a = line.Front();
    const Pointf b = line.Back();
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    const double dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < kClosedEdgeGap;
}

// Edges are visited per face, so an edge shared by two faces is read once from each of them.
void AddStepSolid(const TopoDS_Shape& solid, SolidList& solids)
{
    std::vector<CFace2> triangles;
    std::vector<CPolylinef> open;
    std::vector<CPolylinef> closed;
    for (TopExp_Explorer faces(solid, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        TopLoc_Location location;
        if (BRep_Tool::Triangulation(face, location).IsNull()) continue;
        ReadStepFace(face, triangles);
        for (TopExp_Explorer edges(face, TopAbs_EDGE); edges.More(); edges.Next()) {
            CPolylinef line = GetEdge(face, TopoDS::Edge(edges.Current()));
            if (line.Size() < 2) continue;
            (IsClosed(line) ? closed : open).push_back(std::move(line));
        }
    }
    // A solid without triangles gives no object, so the reported number of solids can be lower
    // than the number in the file.
    if (triangles.empty()) return;

    auto object = std::make_shared<tlPolygonObject>(tlPolygonObject::TYPE_NORMAL, std::move(triangles),
                                                    std::move(open), std::move(closed));
    object->CheckModel();
    object->BuildEdges(true);
    solids.push_back(std::move(object));
}

// The mesher stores its triangulation inside the shape, which is where AddStepSolid finds it
// afterwards. Solids nested in a compound are searched out; a shape holding no solid, such as a
// lone shell, adds nothing.
void MeshStepShapes(const TopTools_HSequenceOfShape& shapes, SolidList& solids)
{
    if (shapes.IsEmpty()) {
        logError("No Shape in the HSequence!!");
        return;
    }
    for (int i = 1; i <= shapes.Length(); ++i) {
        logInfo("Loading STEP Shape: {}", i - 1);
        const TopoDS_Shape& shape = shapes.Value(i);
        if (shape.IsNull()) continue;
        // Not in parallel: the import runs on the calling thread only.
        BRepMesh_IncrementalMesh mesher(shape, kLinearDeflection, false, kAngularDeflection, false);
        if (shape.ShapeType() == TopAbs_SOLID) {
            logInfo("TopoDS_Solid");
            AddStepSolid(shape, solids);
            continue;
        }
        for (TopExp_Explorer explorer(shape, TopAbs_SOLID); explorer.More(); explorer.Next()) {
            logInfo("TopoDS_Solid");
            AddStepSolid(explorer.Current(), solids);
        }
    }
}

} // namespace

// The result keeps the outcomes apart: whether the file could be opened, the reader's status, the
// text of an exception, and the number of objects added.
StepReadResult ReadStepFile(const std::string& path, CPolygonModel2& model)
{
    StepReadResult result;
    result.opened = std::ifstream(path, std::ios::binary).is_open();
    if (!result.opened) {
        logInfo("Cannot open the STEP file " + path);
        return result;
    }
    SolidList solids;
    try {
        Handle(TopTools_HSequenceOfShape) shapes = new TopTools_HSequenceOfShape();
        // The cast carries the number over unchanged, so StepStatus has to keep the numbering of
        // IFSelect_ReturnStatus.
        result.status = static_cast<StepStatus>(TransferStepRoots(path, *shapes));
        switch (result.status) {
        case StepStatus::Void:
            logInfo("Nothing to transfer");
            break;
        case StepStatus::Error:
            logInfo("Not a valid Step file");
            break;
        case StepStatus::Fail:
            logInfo("Reading has failed");
            break;
        default:
            logInfo("STEP ok");
            MeshStepShapes(*shapes, solids);
            break;
        }
    } catch (const Standard_Failure& failure) {
        result.failure = std::string(failure.DynamicType()->Name()) + ": " + failure.GetMessageString();
    } catch (const std::exception& failure) {
        result.failure = failure.what();
    } catch (...) {
        result.failure = "unknown exception";
    }
    if (!result.failure.empty()) {
        logError("STEP import failed: " + result.failure);
        // Solids finished before the exception are dropped here together with the list.
        return result;
    }
    result.solids = static_cast<int>(solids.size());
    for (auto& solid : solids) model.AddObject(std::move(solid));
    return result;
}

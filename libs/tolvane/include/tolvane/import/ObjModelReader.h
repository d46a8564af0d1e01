#pragma once
/// Reader of the older model file ("*.tlq"): line-oriented text close to
/// Wavefront OBJ with vertex lines ("v x y z"), triangle face lines with
/// 1-based vertex numbers ("f a b c", also as a/vt/vn), polyline lines
/// ("l a b c ...") and group lines ("g name"). Everything else (normals,
/// texture coordinates, materials, comments) is skipped.
///
/// Junk never stops the reading: a line that does not match, or whose
/// numbers cannot be read, is skipped, and indices outside the vertices read
/// so far are dropped. Numbers are read with '.' as the decimal separator
/// whatever the process locale.
///
/// Lines of any length are read whole. Reading takes time in proportion to
/// the file's length, however many groups it names.
///
/// Thread rules: the reader touches only its arguments and the file.

#include "tl/geometry/Point.h"
#include "tl/geometry/Primitives.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// One named group of triangles and polylines, with 0-based vertex indices.
struct ObjGroup
{
    std::string name;
    std::vector<IndexTriangle> triangles;
    std::vector<std::vector<int32_t>> polylines;
};

/// The vertices in file order and the groups in order of first appearance;
/// every stored index lies inside the vertex list.
struct ObjModel
{
    std::vector<Point> vertices;
    std::vector<ObjGroup> groups;
};

class CPolygonModel2;

/// The group that face and polyline lines go to, and the number of each
/// group of the model by its name, so that a group line finds its group at
/// once however many groups the file has. The lookup is brought in step
/// with the model's group list on each group line (groups a caller put into
/// the model beforehand are taken in then); use one state per model.
struct ObjCurrentGroup
{
    std::string name = "DEFAULT";
    int index = 0;
    std::unordered_map<std::string, int> indexByName;
    size_t groupsIndexed = 0;
};

/// Empties `model` and reads the file at `path` (UTF-8 on Linux) into it,
/// starting with the empty group "DEFAULT". False, with an empty model, when
/// the file cannot be opened or read; true otherwise, whatever its lines
/// hold.
bool ReadObjModel(ObjModel& model, const std::string& path);

/// Handles one line of the file: trims it and applies it to the model.
void ParseObjLine(ObjModel& model, ObjCurrentGroup& current, std::string line);

/// Reads the next line (without its CR, LF or CR LF end) into `line`; false
/// once the stream is at its end.
bool ReadObjLine(std::istream& in, std::string& line);

/// A new polygon-mesh model with one normal mesh object per group that has
/// a face, in group order. Each face becomes a triangle whose normal follows
/// its corner order (counter-clockwise seen from the normal; zero for three
/// collinear corners). A group's polylines go with it, closed when their
/// first and last index are the same vertex; the polylines of a group
/// without faces are dropped. Indices outside the vertex list are left
/// out. Null when no group has a face.
std::shared_ptr<CPolygonModel2> BuildObjPolygonModel(const ObjModel& model);

#pragma once
/// `VertexLookup` welds float vertices by distance: each point looked up is
/// answered with the index of the nearest stored vertex strictly closer than
/// the tolerance, or stored as a new vertex. A 3-D k-d tree over the stored
/// vertices (x at the root, then y, then z, ...; no rebalancing) keeps the
/// search short. Indices are handed out 0, 1, 2, ... and never change.
///
/// A lookup belongs to one thread at a time; it has no locks.

#include "tl/geometry/Point.h"

#include <cstdint>
#include <string>
#include <vector>

/// One tree node; `lower` and `upper` are positions in the tree's node list
/// (-1 for none).
struct VertexTreeNode
{
    uint32_t index = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t lower = -1;
    int32_t upper = -1;
};

/// The k-d tree: node i holds vertex i; the first node is the root.
class VertexTree
{
public:
    /// Position of the nearest node strictly within `radius` of (x, y, z),
    /// or -1. Ties go to the node met first (a node before its children, the
    /// near child before the far one). Computed in float.
    int32_t FindNearest(float x, float y, float z, float radius) const;
    /// Appends a node for (x, y, z) with the next index and links it in.
    uint32_t Insert(float x, float y, float z);
    size_t Size() const { return m_nodes.size(); }
    void Clear() { m_nodes.clear(); }

private:
    std::vector<VertexTreeNode> m_nodes;
};

class VertexLookup
{
public:
    /// An empty lookup; `tolerance` is the welding distance in the
    /// vertices' unit (0 stores every point anew).
    explicit VertexLookup(float tolerance);

    /// Index of the nearest stored vertex closer than the tolerance, else the
    /// index of `p` stored as a new vertex.
    unsigned Lookup(const Pointf& p);
    unsigned GetVertexCount() const { return static_cast<unsigned>(mVertices.size() / 3); }
    /// The x, y, z floats of vertex `index`; the index must be below the
    /// vertex count (asserted). Valid until the next `Lookup` stores a vertex.
    const float* GetVertex(unsigned index) const;
    /// The whole flat x, y, z array (`GetVertex(0)`, with its assertion).
    const float* GetVertices() const;
    /// Writes an OBJ text (CR LF line ends): "v x y z" with nine decimals per
    /// vertex, then "f a b c" per triangle with the indices made 1-based.
    /// `indices` holds 3 x `triangleCount` 0-based values. False, writing
    /// nothing, when the file cannot be opened or an index is not below the
    /// vertex count. A lookup without vertices and without triangles writes
    /// an empty file.
    bool WriteOBJ(const std::string& path, unsigned triangleCount, const uint32_t* indices) const;

private:
    float m_tolerance;
    std::vector<float> mVertices;
    VertexTree m_tree;
};

/// A new, empty lookup owned by the caller until `ReleaseVertexLookup`.
VertexLookup* CreateVertexLookup(float tolerance);
/// Deletes the lookup; null is ignored.
void ReleaseVertexLookup(VertexLookup* lookup);

/*
 * Merges points that lie closer together than a tolerance into numbered vertices and writes the
 * result as an OBJ mesh. Lookup asks the tree for the nearest stored point and inserts a new one
 * only when none is in reach, so a node's position in the tree is also its vertex number. The
 * split axis cycles through x, y and z with depth and is not stored, so searching and inserting
 * must count it in the same way.
 */
#include "tl/mesh/VertexLookup.h"

#include "tl/core/assert.h"
#include "tl/core/file_utils.h"

#include <fmt/format.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace {

float AxisValue(const VertexTreeNode& n, int axis)
{
    return axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
}

} // namespace

// Returns -1 when no node is strictly closer than radius, so a radius of 0 does not match even an
// identical point.
int32_t VertexTree::FindNearest(float x, float y, float z, float radius) const
{
    if (m_nodes.empty()) return -1;

    // An explicit stack: the tree is never rebalanced, so sorted input makes
    // it as deep as it is large.
    struct Visit
    {
        int32_t node;
        int axis;
    };
    std::vector<Visit> stack;
    stack.push_back({0, 0});
    const float r2 = radius * radius;
    int32_t best = -1;
    float bestDistance2 = 0.0f;

    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        const VertexTreeNode& n = m_nodes[static_cast<size_t>(visit.node)];
        const float dx = x - n.x;
        const float dy = y - n.y;
        const float dz = z - n.z;
        const float d = visit.axis == 0 ? dx : (visit.axis == 1 ? dy : dz);

        int32_t nearChild;
        int32_t farChild = -1;
        // Equal coordinates belong to the lower side, as in Insert. With radius 0.5, a query at
        // 1.3 and a node at 1.0, d is 0.3 and the upper side is near, yet a point at 0.9 on the
        // lower side is only 0.4 away, so that side is searched too.
        if (d <= 0.0f) {
            nearChild = n.lower;
            if (radius > -d) farChild = n.upper;
        } else {
            nearChild = n.upper;
            if (radius > d) farChild = n.lower;
        }

        const float distance2 = dx * dx + dy * dy + dz * dz;
        if (r2 > distance2 && (best < 0 || distance2 < bestDistance2)) {
            best = visit.node;
            bestDistance2 = distance2;
        }

        const int nextAxis = (visit.axis + 1) % 3;
        if (farChild >= 0) stack.push_back({farChild, nextAxis});
        if (nearChild >= 0) stack.push_back({nearChild, nextAxis});
    }
    return best;
}

uint32_t VertexTree::Insert(float x, float y, float z)
{
    const auto position = static_cast<int32_t>(m_nodes.size());
    VertexTreeNode node;
    node.index = static_cast<uint32_t>(position);
    node.x = x;
    node.y = y;
    node.z = z;
    m_nodes.push_back(node);
    if (position == 0) return node.index;

    int32_t current = 0;
    int axis = 0;
    for (;;) {
        // References into m_nodes are taken only after the push_back above, which may move the
        // array.
        VertexTreeNode& n = m_nodes[static_cast<size_t>(current)];
        const float value = axis == 0 ? x : (axis == 1 ? y : z);
        int32_t& child = value <= AxisValue(n, axis) ? n.lower : n.upper;
        if (child < 0) {
            child = position;
            return node.index;
        }
        current = child;
        axis = (axis + 1) % 3;
    }
}

VertexLookup::VertexLookup(float tolerance) : m_tolerance(tolerance) {}

// The result depends on the order of calls. With tolerance 0.1 on one axis, 0 becomes vertex 0,
// 0.08 joins it, and 0.16 becomes vertex 1; after that 0.09 goes to vertex 1, which is nearer.
unsigned VertexLookup::Lookup(const Pointf& p)
{
    const int32_t found = m_tree.FindNearest(p.x, p.y, p.z, m_tolerance);
    if (found >= 0) return static_cast<unsigned>(found);

    const uint32_t ret = m_tree.Insert(p.x, p.y, p.z);
    TL_ASSERT(ret == mVertices.size() / 3);
    mVertices.push_back(p.x);
    mVertices.push_back(p.y);
    mVertices.push_back(p.z);
    return ret;
}

// The pointer leads into mVertices, so a later Lookup that adds a vertex can invalidate it.
const float* VertexLookup::GetVertex(unsigned index) const
{
    TL_ASSERT_MSG(index < mVertices.size() / 3, "index >= 0 && index < (mVertices.size()/3)");
    return &mVertices[static_cast<size_t>(index) * 3];
}

const float* VertexLookup::GetVertices() const
{
    return GetVertex(0);
}

bool VertexLookup::WriteOBJ(const std::string& path, unsigned triangleCount, const uint32_t* indices) const
{
    const size_t indexCount = static_cast<size_t>(triangleCount) * 3;
    const unsigned vertexCount = GetVertexCount();
    // Checked before the file is opened, so a bad index leaves an existing file untouched.
    for (size_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) return false;
    }

    std::string text;
    for (size_t i = 0; i < mVertices.size(); i += 3) {
        fmt::format_to(std::back_inserter(text), "v {:.9f} {:.9f} {:.9f}\r\n",
                       static_cast<double>(mVertices[i]), static_cast<double>(mVertices[i + 1]),
                       static_cast<double>(mVertices[i + 2]));
    }
    for (size_t i = 0; i < indexCount; i += 3) {
        // OBJ counts vertices from 1; widening first keeps the addition from wrapping.
        fmt::format_to(std::back_inserter(text), "f {} {} {}\r\n", uint64_t{indices[i]} + 1,
                       uint64_t{indices[i + 1]} + 1, uint64_t{indices[i + 2]} + 1);
    }

    std::FILE* file = openFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may only reach the disk here, so a failed close counts as a failed write.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

VertexLookup* CreateVertexLookup(float tolerance)
{
    return new VertexLookup(tolerance);
}

void ReleaseVertexLookup(VertexLookup* lookup)
{
    delete lookup;
}

#pragma once
// A broadcast recorder that writes each change as a line of text (the stock
// as its box), a document holding a block part, and a document's saved form,
// for the job, document and document-action tests.

#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Bounds.h"
#include "tl/geometry/Primitives.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace job_test {

inline std::string Box(const tl::Bounds& b)
{
    const Point lo = b.GetMin(), hi = b.GetMax();
    return fmt::format("({}, {}, {})-({}, {}, {})", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
}

/// Every broadcast as a line: "open", "geometry", "stock <box>", "undo".
class BroadcastLog : public CEventWatcher
{
public:
    void OnOpenGeometry() override { lines.push_back("open"); }
    void OnGeometryChanged() override { lines.push_back("geometry"); }
    void OnStockChanged(std::shared_ptr<const CStock> stock) override
    {
        lines.push_back("stock " + Box(stock->GetBounds()));
    }
    void OnUndoChanged(CTolvaneDoc*) override { lines.push_back("undo"); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
};

/// The twelve outward triangles of the box.
inline std::vector<CFace2> BoxFaces(const tl::Bounds& b)
{
    const Point lo = b.GetMin(), hi = b.GetMax();
    const Point c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<CFace2> faces;
    for (const auto& q : quads) {
        for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            Point n = (c[t[1]] - c[t[0]]).Cross(c[t[2]] - c[t[0]]);
            n.Normalize();
            faces.emplace_back(c[t[0]], c[t[1]], c[t[2]], n);
        }
    }
    return faces;
}

/// A polygon-mesh model of one box.
inline std::shared_ptr<CPolygonModel2> BlockModel(const tl::Bounds& b)
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, BoxFaces(b)));
    return model;
}

inline std::shared_ptr<const CStock> Block(const Point& a, const Point& b)
{
    return CRectStock::Make(a, b);
}

/// Everything the job file holds of a document, as the text it writes: two
/// documents with the same text are equal in every stored member. The mesh
/// objects' edge lists are left out: a model finds its edges again from its
/// triangles (in an order and with ids of its own). Without `model` the
/// geometry is left out as well.
inline std::string State(CTolvaneDoc& doc, bool model = true)
{
    json_value root;
    EXPECT_TRUE(SerializeJob(root, 0, doc));
    json_value& objects = root["model"]["objects"];
    for (int i = 0; i < objects.size(); ++i) objects.item(i).remove_member("edges");
    if (!model) root.remove_member("model");
    std::string text;
    root.write(text, 0);
    return text;
}

} // namespace job_test

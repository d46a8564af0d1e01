#pragma once
// A whole job built from a file: the pocket part of the setup fixtures goes
// through a binary STL file and the reader into a document, whose job gets a
// stock 5 mm wider all round and 2 mm higher, program zero at the world
// origin, and a roughing (6 mm flat end mill, stock to leave) and a parallel
// finishing operation (6 mm ball). Shared by the end-to-end tests of the
// libraries and of the application.

#include "ops/setup_fixture.h"

#include "camlib/ops/tlOpParallelFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/str.h"
#include "tl/mesh/FileWriter3d.h"
#include "tolvane/import/StlReader.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace job_fixture {

constexpr double kToleranceMM = 0.02;
constexpr double kStockToLeaveMM = 0.25;

/// The mesh written as a binary STL file and read back into a model.
inline std::shared_ptr<CPolygonModel2> ReadThroughStl(const setup_fixture::Mesh& mesh)
{
    const std::vector<CFace2> written = setup_fixture::ToFaces(mesh);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tolvane_job_part_" + std::to_string(::getpid()) + ".stl");
    const std::wstring widePath = toWide(path.string());
    {
        tl::STLWriter writer;
        EXPECT_TRUE(writer.Open(widePath));
        for (const CFace2& f : written)
            writer.AddTriangle(Point(f[0]), Point(f[1]), Point(f[2]), Point(f.Normal()));
        EXPECT_TRUE(writer.Close());
    }
    std::vector<CFace2> faces;
    const StlReadResult read = ReadBinaryStl(widePath, faces, 10'000'000);
    std::filesystem::remove(path);
    EXPECT_EQ(read.success, 1) << toNarrow(read.message);
    EXPECT_EQ(faces.size(), written.size());
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, faces));
    return model;
}

/// The document, its job and what the job was built from.
struct PocketJob
{
    setup_fixture::Mesh mesh = setup_fixture::PocketIslandMesh(setup_fixture::PocketPart());
    std::shared_ptr<CTolvaneDoc> doc = std::make_shared<CTolvaneDoc>();
    std::shared_ptr<CJob> job;
    std::shared_ptr<CTool> flat = setup_fixture::FlatEndMillMM(6.0);
    std::shared_ptr<CTool> ball = setup_fixture::BallEndMillMM(6.0);
    std::shared_ptr<tlOpRough> rough = std::make_shared<tlOpRough>();
    std::shared_ptr<tlOpParallelFinish> finish = std::make_shared<tlOpParallelFinish>();
};

/// Builds the job (not calculated); check with ASSERT_NO_FATAL_FAILURE.
inline void BuildPocketJob(PocketJob& p)
{
    document_actions::SetGeometry(p.doc, ReadThroughStl(p.mesh));
    ASSERT_TRUE(document_actions::PrepareJobForGeometry(p.doc, Dimension::FromMM(5.0)));
    document_actions::SetStock(p.doc, CRectStock::Make(Point(-5, -5, 0), Point(65, 45, 22)));
    p.job = p.doc->GetJob();
    p.job->SetMaxDepth(22.0);
    p.job->SetProgramZero(Point(0, 0, 0));
    p.job->SetTolerance(kToleranceMM);

    p.rough->SetTool(p.flat);
    p.rough->SetStepdown(Dimension::FromMM(3.0));
    p.rough->SetStepover(Dimension::FromMM(2.4));
    p.rough->SetStockToLeave(Dimension::FromMM(kStockToLeaveMM));
    p.rough->SetFeedRateMM(1200);
    p.finish->SetTool(p.ball);
    p.finish->SetStepover(Dimension::FromMM(1.0));
    p.finish->SetFeedRateMM(900);
    ASSERT_TRUE(p.job->AddMachineOp(p.rough));
    ASSERT_TRUE(p.job->AddMachineOp(p.finish));
}

} // namespace job_fixture

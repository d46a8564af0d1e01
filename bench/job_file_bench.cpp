// Saving and loading the job file of a large part: a wavy mesh of about
// 200,000 triangles over 100 by 100 mm held by the document's model, with a
// stock box. One iteration writes the whole file (JSON text, deflate at
// level 9, the temporary file and its rename) or reads it back into a
// document (inflate, parse, every member checked, then installed).

#include "height_field_model.h"

#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// 317 x 317 nodes give 200,000 triangles.
constexpr int kNodesPerSide = 317;

double Height(double x, double y)
{
    return 2.0 * std::sin(x / 9.0) * std::sin(y / 13.0);
}

std::shared_ptr<CTolvaneDoc> LargeJob()
{
    auto doc = std::make_shared<CTolvaneDoc>();
    tl::Bounds bounds;
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, bench_model::HeightFieldFaces(Height, 100.0, kNodesPerSide, bounds)));
    doc->SetGeometry(model);
    doc->GetJob()->SetStock(CRectStock::Make(bounds.GetMin(), bounds.GetMax() + Point(0, 0, 2)));
    return doc;
}

std::wstring FilePath()
{
    return (std::filesystem::temp_directory_path() / "tolvane_job_file_bench.tlf").wstring();
}

void BM_JobFileSave(benchmark::State& state)
{
    const auto doc = LargeJob();
    const std::wstring path = FilePath();
    for (auto _ : state) {
        if (!SaveJobFile(*doc, path)) {
            state.SkipWithError("the job file could not be saved");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_JobFileLoad(benchmark::State& state)
{
    const std::wstring path = FilePath();
    if (!SaveJobFile(*LargeJob(), path)) {
        state.SkipWithError("the job file could not be saved");
        return;
    }
    for (auto _ : state) {
        CTolvaneDoc doc;
        if (!LoadJobFile(doc, path)) {
            state.SkipWithError("the job file could not be loaded");
            return;
        }
    }
    std::filesystem::remove(path);
}

} // namespace

BENCHMARK(BM_JobFileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobFileLoad)->Unit(benchmark::kMillisecond);

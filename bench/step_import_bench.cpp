// Reading a STEP file to welded mesh objects: OpenCASCADE's reading,
// transfer and meshing, the conversion into mesh objects, and the welding
// into the indexed form the machining calculation reads. The part is a plate
// with a grid of square through holes (more than 1,000 faces), written once
// by OpenCASCADE before any timing.
//
// The reader logs a line per face on standard output; run with
// --benchmark_out=<file> and standard output sent elsewhere to keep the
// figures readable.

#include "import/step_fixtures.h"

#include "tolvane/import/StepReader.h"
#include "tolvane/model/PolygonModel2.h"
#include "tolvane/model/PolygonObject.h"

#include "tl/mesh/IndexedPolygonObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct PlateFile
{
    PlateFile()
    {
        path = (std::filesystem::temp_directory_path() /
                ("tolvane_bench_plate_" + std::to_string(::getpid()) + ".step"))
                   .string();
        faces = step_fixtures::WritePlateWithSquareHoles(path, 16, 16, 6, 8, 3);
    }
    ~PlateFile() { std::filesystem::remove(path); }
    std::string path;
    int faces = 0;
};

const PlateFile& Plate()
{
    static const PlateFile plate;
    return plate;
}

void BM_ReadStepToWeldedMesh(benchmark::State& state)
{
    const PlateFile& plate = Plate();
    if (plate.faces < 1000) {
        state.SkipWithError("the plate could not be written");
        return;
    }
    int64_t triangles = 0;
    int64_t vertices = 0;
    for (auto _ : state) {
        CPolygonModel2 model;
        const StepReadResult read = ReadStepFile(plate.path, model);
        if (read.solids != 1) {
            state.SkipWithError("the plate did not read back as one solid");
            return;
        }
        const auto welded = model.GetObject(0)->ToIndexed();
        triangles = welded->GetTriangleCount();
        vertices = welded->GetVertexCount();
        benchmark::DoNotOptimize(welded);
    }
    state.counters["faces"] = plate.faces;
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_ReadStepToWeldedMesh)->Unit(benchmark::kMillisecond);

} // namespace

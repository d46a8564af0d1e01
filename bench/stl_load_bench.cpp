// Loading a large binary STL: reading alone, reading plus welding into a mesh
// object (edge finder off), and the whole load as the open command does it
// (welding and edge finding). The part is a height field of a little over a
// million triangles, written once to a temporary file before any timing.
//
// Counters per triangle: "peak_B/tri" is the largest heap in use during one
// load, "kept_B/tri" what the loaded result still holds afterwards, both from
// counting the allocations of this program; "maxrss_B/tri" is the process's
// peak resident size (getrusage) for comparison.

#include "tolvane/import/StlReader.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonEdge.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Replaced global new and delete operators keep two shared atomic counters, the heap bytes in use
// and their peak. The input file is generated on the first call of part(), and StlLoad then runs
// the load as far as its Stage argument says. Each iteration takes the current heap level as its
// baseline and resets the peak to it before loading, then reads both counters while the results
// are still alive.
std::atomic<int64_t> g_heapInUse{0};
std::atomic<int64_t> g_heapPeak{0};

// Counts the usable size of the block, which can exceed the size asked for. noteRelease can ask
// for the same figure again, so no size has to be stored with the block.
void noteAllocation(void* p)
{
    if (!p) return;
    const int64_t now = g_heapInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                        static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high. With now 500 and peak 400, if another thread stores
    // 600 first, the exchange fails, peak becomes 600 and 600 stays.
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {}
}

void noteRelease(void* p)
{
    if (p) g_heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
}

void* countedNew(std::size_t size)
{
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a non-null pointer even for size zero.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    noteAllocation(p);
    return p;
}

void countedDelete(void* p) noexcept
{
    // Must come before free, since the usable size can only be asked of a live block.
    noteRelease(p);
    std::free(p);
}

} // namespace

// Replacement operators have to stand at global scope, hence the break in the unnamed namespace.
// Every form here takes memory from malloc and gives it back with free, so any new matches any
// delete among them.
void* operator new(std::size_t size)
{
    return countedNew(size);
}
void* operator new[](std::size_t size)
{
    return countedNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    // A failed malloc passes through as null, as the nothrow form requires; noteAllocation ignores
    // it.
    noteAllocation(p);
    return p;
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(size ? size : 1);
    noteAllocation(p);
    return p;
}
void operator delete(void* p) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p) noexcept
{
    countedDelete(p);
}
// The size argument is not used: the count must go down by the usable size that was added, not by
// the size requested.
void operator delete(void* p, std::size_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}

namespace {

constexpr int kCells = 710; // 2 * 710 * 710 = 1,008,200 triangles
constexpr double kCellSize = 0.2;
constexpr uint32_t kFaceLimit = 10'000'000;

// Writes the lowest byte first whatever the host's byte order, as binary STL expects. 1.0f is
// 0x3F800000 and goes out as 00 00 80 3F.
void putFloat(std::string& out, float v)
{
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Depends on the grid indices alone, so a corner shared by several facets gets the same bits each
// time. Heights stay between 5.5 and 14.5.
float height(int i, int j)
{
    const double x = i * kCellSize, y = j * kCellSize;
    return static_cast<float>(10.0 + 4.0 * std::sin(x / 17.0) * std::cos(y / 11.0) +
                              0.5 * std::sin(x * y / 400.0));
}

void putFacet(std::string& out, const float (&a)[3], const float (&b)[3], const float (&c)[3])
{
    // Normals are left zero, so the reader's recomputation is part of the cost.
    for (int k = 0; k < 3; ++k) putFloat(out, 0.0f);
    for (const float* p : {a, b, c})
        for (int k = 0; k < 3; ++k) putFloat(out, p[k]);
    // The two-byte attribute field closes the record: 12 floats of 4 bytes plus 2 make 50 bytes,
    // the figure used in the reserve below.
    out.append(2, '\0');
}

class HeightFieldFile
{
public:
    HeightFieldFile()
    {
        // The process id keeps runs going on at the same time from overwriting each other's file.
        m_path = std::filesystem::temp_directory_path() /
                 ("tolvane_stl_bench_" + std::to_string(static_cast<long>(getpid())) + ".stl");
        m_triangles = 2u * kCells * kCells;
        std::string bytes(80, ' ');
        // An 80-byte header, a 4-byte count and 50 bytes per facet: 84 + 50 * 1,008,200 =
        // 50,410,084 bytes, reserved at once so the string does not regrow.
        bytes.reserve(84 + size_t(50) * m_triangles);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((m_triangles >> (8 * i)) & 0xFF));
        auto vertex = [](int i, int j, float(&v)[3]) {
            v[0] = static_cast<float>(i * kCellSize);
            v[1] = static_cast<float>(j * kCellSize);
            v[2] = height(i, j);
        };
        float p00[3], p10[3], p11[3], p01[3];
        for (int j = 0; j < kCells; ++j) {
            for (int i = 0; i < kCells; ++i) {
                vertex(i, j, p00);
                vertex(i + 1, j, p10);
                vertex(i + 1, j + 1, p11);
                vertex(i, j + 1, p01);
                // Both triangles share the diagonal from p00 to p11 and run counter-clockwise seen
                // from above, so the surface is wound consistently.
                putFacet(bytes, p00, p10, p11);
                putFacet(bytes, p00, p11, p01);
            }
        }
        FILE* f = std::fopen(m_path.c_str(), "wb");
        // A file that cannot be opened or a short write leaves m_ok false, and StlLoad then skips
        // with an error.
        m_ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f) std::fclose(f);
    }
    ~HeightFieldFile() { std::filesystem::remove(m_path); }

    std::wstring Path() const { return m_path.wstring(); }
    uint32_t Triangles() const { return m_triangles; }
    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_path;
    uint32_t m_triangles = 0;
    bool m_ok = false;
};

const HeightFieldFile& part()
{
    // Built on the first call and shared by all stages; its destructor removes the file at normal
    // program exit.
    static const HeightFieldFile file;
    return file;
}

double maxRssBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kibibytes. It is a high mark for the whole process that never
    // falls, so it also covers building the file and any benchmark run earlier.
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

enum class Stage
{
    Read,
    ReadAndWeld,
    FullLoad,
};

template <Stage stage>
void StlLoad(benchmark::State& state)
{
    const HeightFieldFile& file = part();
    if (!file.Ok()) {
        state.SkipWithError("could not write the temporary STL file");
        return;
    }
    // The edge setting outlives this function, so it is saved here and put back after the loop.
    // That is why a failed read leaves the loop with break and not return.
    const bool edgesWere = GetFindPolygonEdges();
    SetFindPolygonEdges(stage == Stage::FullLoad);

    int64_t peak = 0;
    int64_t kept = 0;
    int64_t triangles = 0;
    for (auto _ : state) {
        // Taken before faces exists, so the differences below cover this load only and not what
        // the program already held.
        const int64_t before = g_heapInUse.load();
        g_heapPeak.store(before);
        std::vector<CFace2> faces;
        const StlReadResult result = ReadBinaryStl(file.Path(), faces, kFaceLimit);
        if (!result.success) {
            state.SkipWithError("the binary reader failed");
            break;
        }
        std::shared_ptr<tlPolygonObject> object;
        if (stage != Stage::Read) {
            object = MakeMeshObject(0, std::move(faces)); // the open command keeps only the object
            triangles = object->GetTriangleCount();
        } else {
            triangles = static_cast<int64_t>(faces.size());
        }
        peak = g_heapPeak.load() - before;
        // Read while faces and object are both in scope, so kept includes whatever either still
        // holds. Each iteration overwrites the figures, and the counters report the last one.
        kept = g_heapInUse.load() - before;
        benchmark::DoNotOptimize(object);
        benchmark::DoNotOptimize(faces.data());
    }
    SetFindPolygonEdges(edgesWere);

    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.Triangles()));
    // Zero triangles, as after a failure in the first read, gives a factor of 0 instead of a
    // division by zero.
    const double perTriangle = triangles > 0 ? 1.0 / static_cast<double>(triangles) : 0.0;
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["peak_B/tri"] = static_cast<double>(peak) * perTriangle;
    state.counters["kept_B/tri"] = static_cast<double>(kept) * perTriangle;
    state.counters["maxrss_B/tri"] = maxRssBytes() * perTriangle;
}

} // namespace

BENCHMARK(StlLoad<Stage::Read>)->Name("StlLoad/Read")->Unit(benchmark::kMillisecond);
BENCHMARK(StlLoad<Stage::ReadAndWeld>)->Name("StlLoad/ReadAndWeld")->Unit(benchmark::kMillisecond);
BENCHMARK(StlLoad<Stage::FullLoad>)->Name("StlLoad/ReadWeldAndEdges")->Unit(benchmark::kMillisecond);

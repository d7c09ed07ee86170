#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FmtTreeKitFile.h"
#include "TreeKit.h"

// The tree kit: computing a 1,500-leaf tree and copying out all of its geometry (what the plant resource does once
// per tree file), and the per-frame level of detail of a forest of instances. Each beside a memcpy of the same
// bytes in the same iteration, so the ratio holds on a loaded machine.

// Counts every allocation of the process, so the level-of-detail loop can show it makes none. Every plain,
// array and nothrow form is replaced: the deletes here free with free(), so no form may keep the runtime's
// own new (the address sanitizer's, where the benchmarks share one program, would report the mismatch).
namespace {
std::atomic<std::uint64_t> g_TreeBenchAllocations{0};

void* TreeBenchAllocate(std::size_t size) noexcept {
    g_TreeBenchAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not see free() applied to what it takes for the runtime's new.
[[gnu::noinline]] void TreeBenchRelease(void* p) noexcept {
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = TreeBenchAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = TreeBenchAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return TreeBenchAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return TreeBenchAllocate(size);
}
void operator delete(void* p) noexcept {
    TreeBenchRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    TreeBenchRelease(p);
}
void operator delete[](void* p) noexcept {
    TreeBenchRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    TreeBenchRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    TreeBenchRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    TreeBenchRelease(p);
}

namespace {

using FTreeBenchClock = std::chrono::steady_clock;

std::string TreeBenchFile() {
    FmtTreeKitTree tree;
    tree.branchTexture = "bark.dds";
    tree.compositeTexture = "leaves.dds";
    tree.trunkHeight = 6.0f;
    tree.trunkRadius = 0.4f;
    tree.crownCentre[1] = 7.0f;
    tree.crownRadius[0] = tree.crownRadius[2] = 3.0f;
    tree.crownRadius[1] = 3.5f;
    tree.branchSides = {12, 8, 6, 4};
    tree.fronds = 8;
    tree.leaves = {1500, 750, 375, 180};
    tree.leafSize = 0.8f;
    tree.clusters = 12;
    return FmtWriteTreeKitFile(tree);
}

// Appends n values of an array to the copy (as the mesh builders do).
template <typename T>
void TreeBenchCopy(std::vector<std::uint8_t>& out, size_t& at, const T* values, size_t n) {
    if (!values || n == 0) return;
    std::memcpy(out.data() + at, values, n * sizeof(T));
    at += n * sizeof(T);
}

// Every level of every part, copied out of the kit's records into `out`; returns the bytes copied.
size_t TreeBenchCopyGeometry(ITreeKitTree& tree, std::vector<std::uint8_t>& out) {
    size_t at = 0;
    STreeKitGeometry g;
    tree.GetGeometry(g, TREEKIT_ALL, 0, 0, 0);
    for (const STreeKitIndexed* part : {&g.branches, &g.fronds}) {
        const size_t n = part->vertexCount;
        TreeBenchCopy(out, at, part->positions, n * 3);
        TreeBenchCopy(out, at, part->normals, n * 3);
        TreeBenchCopy(out, at, part->texCoords0, n * 2);
        TreeBenchCopy(out, at, part->texCoords1, n * 2);
        TreeBenchCopy(out, at, part->windWeights, n);
        TreeBenchCopy(out, at, part->windMatrixValues, n);
        TreeBenchCopy(out, at, part->tangents, n * 3);
        TreeBenchCopy(out, at, part->binormals, n * 3);
    }
    for (int32_t level = 0; level < tree.GetBranchLodLevelCount(); ++level) {
        tree.GetGeometry(g, TREEKIT_BRANCHES | TREEKIT_FRONDS, level, level, -1);
        TreeBenchCopy(out, at, g.branches.strip, g.branches.stripLength);
        TreeBenchCopy(out, at, g.fronds.strip, g.fronds.stripLength);
    }
    for (int32_t level = 0; level < tree.GetLeafLodLevelCount(); ++level) {
        tree.GetGeometry(g, TREEKIT_LEAVES, -1, -1, level);
        const STreeKitLeaves& l = g.leaves[0];
        TreeBenchCopy(out, at, l.centres, l.leafCount * 3);
        TreeBenchCopy(out, at, l.normals, l.leafCount * 3);
        TreeBenchCopy(out, at, l.texCoords, l.leafCount * 8);
        TreeBenchCopy(out, at, l.clusterIndices, l.leafCount);
        TreeBenchCopy(out, at, l.windWeights, l.leafCount);
        TreeBenchCopy(out, at, l.windMatrixValues, l.leafCount);
    }
    return at;
}

double TreeBenchSeconds(FTreeBenchClock::time_point start) {
    return std::chrono::duration<double>(FTreeBenchClock::now() - start).count();
}

void BM_TreeComputeAndGeometry(benchmark::State& state) {
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    kit->SetTextureFlip(true);
    const std::string file = TreeBenchFile();
    std::vector<std::uint8_t> copy(4u << 20), source(4u << 20, 0x5A), baseline(4u << 20);
    double kitSeconds = 0.0, memcpySeconds = 0.0;
    size_t bytes = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        auto start = FTreeBenchClock::now();
        std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
        tree->LoadTree(reinterpret_cast<const std::uint8_t*>(file.data()), uint32_t(file.size()));
        tree->Compute(nullptr, seed++, 1);
        bytes = TreeBenchCopyGeometry(*tree, copy);
        tree.reset();
        kitSeconds += TreeBenchSeconds(start);

        start = FTreeBenchClock::now();
        std::memcpy(baseline.data(), source.data(), bytes);
        benchmark::DoNotOptimize(baseline.data());
        memcpySeconds += TreeBenchSeconds(start);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["kit_ms"] = kitSeconds / n * 1e3;
    state.counters["memcpy_ms"] = memcpySeconds / n * 1e3;
    state.counters["ratio_vs_memcpy"] = kitSeconds / memcpySeconds;
    state.counters["geometry_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_TreeComputeAndGeometry)->Unit(benchmark::kMicrosecond);

// A forest of instances on a 200 × 200 square around the camera, most beyond the far distance as in a real view.
void BM_InstanceLod(benchmark::State& state) {
    const size_t count = size_t(state.range(0));
    std::unique_ptr<ITreeKit> kit = CreateTreeKit();
    const std::string file = TreeBenchFile();
    std::unique_ptr<ITreeKitTree> tree = kit->CreateTree();
    tree->LoadTree(reinterpret_cast<const std::uint8_t*>(file.data()), uint32_t(file.size()));
    tree->Compute(nullptr, 1, 1);
    tree->SetLodLimits(10.0f, 25.0f);
    std::vector<std::unique_ptr<ITreeKitTree>> forest;
    uint32_t h = 12345;
    for (size_t i = 0; i < count; ++i) {
        forest.push_back(tree->MakeInstance());
        h = h * 1664525u + 1013904223u;
        const float x = float(h >> 8) / float(1u << 24) * 200.0f - 100.0f;
        h = h * 1664525u + 1013904223u;
        const float z = float(h >> 8) / float(1u << 24) * 200.0f - 100.0f;
        forest.back()->SetTreePosition(x, 0.0f, z);
    }
    // The bytes the loop reads and writes per instance: its position and its result.
    const size_t bytes = count * (3 * sizeof(float) + sizeof(STreeKitLod));
    std::vector<std::uint8_t> source(bytes, 0x5A), baseline(bytes);
    std::vector<STreeKitLod> results(count);
    double kitSeconds = 0.0, memcpySeconds = 0.0;
    std::uint64_t allocations = 0;
    float step = 0.0f;
    for (auto _ : state) {
        const float camera[3] = {step, 30.0f, 0.0f}, direction[3] = {0.0f, -0.7f, 0.7f};
        step = step > 10.0f ? 0.0f : step + 0.1f;
        kit->SetCamera(camera, direction);
        const std::uint64_t before = g_TreeBenchAllocations.load(std::memory_order_relaxed);
        auto start = FTreeBenchClock::now();
        for (size_t i = 0; i < count; ++i) results[i] = forest[i]->ComputeLodLevel();
        kitSeconds += TreeBenchSeconds(start);
        allocations += g_TreeBenchAllocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(results.data());

        start = FTreeBenchClock::now();
        std::memcpy(baseline.data(), source.data(), bytes);
        benchmark::DoNotOptimize(baseline.data());
        memcpySeconds += TreeBenchSeconds(start);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["frame_ms"] = kitSeconds / n * 1e3;
    state.counters["ns_per_instance"] = kitSeconds / n / double(count) * 1e9;
    state.counters["ratio_vs_memcpy"] = kitSeconds / memcpySeconds;
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_InstanceLod)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

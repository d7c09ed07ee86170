/*
 * Measures the CPU work that turns captured pictures into an impostor's lighting texture and depth
 * map. Albedo is read first, because every lighting batch needs it; the batches then accumulate
 * into sums and peak, from which the lighting texture is written at the end. After the loop a hash
 * over the bits of the texture, sums and peak goes to stderr, so two runs can be compared for
 * equal results. The second benchmark times only the background fill.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>
#include <cstdio>

#include "EdImpostorPixels.h"

// The backdrop capture's pixel work on synthetic 512 × 512 pictures held in memory (no rendering): the
// object fills the left half, the right half is background. The combination (albedo, 42 lighting passes, the
// lighting texture, the depth stretch) is timed against the physical minimum of touching the same data, a
// memcpy of the 44 pictures' bytes in the same iteration; the background fill, whose window per background
// pixel dominates, is reported on its own.
namespace {
using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSize = 512;
constexpr std::size_t kBytes = std::size_t(kSize) * kSize * 4;

struct SPictures {
    std::vector<std::uint8_t> colour, depth;
    std::vector<std::vector<std::uint8_t>> lighting;

    SPictures() : colour(kBytes), depth(kBytes), lighting(42, std::vector<std::uint8_t>(kBytes)) {
        for (std::uint32_t y = 0; y < kSize; ++y)
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const std::size_t at = (std::size_t(y) * kSize + x) * 4;
                const bool object = x < kSize / 2;
                // Below 256, x fits a byte unchanged, while y wraps: row 300 stores 44. The fourth
                // byte of each pixel is never written and stays 0 from the vector's construction.
                colour[at] = object ? std::uint8_t(x) : 0;
                colour[at + 1] = object ? std::uint8_t(y) : 0;
                colour[at + 2] = object ? 180 : 0;
                // Object depths run from 40 to 189, so none collides with the background's 255.
                depth[at + 2] = object ? std::uint8_t(40 + (x + y) % 150) : 255;
                // The term i * 11 gives each pass its own picture: at x = 10, y = 20, pass 2
                // stores 70 + 60 + 22 = 152.
                for (std::size_t i = 0; i < lighting.size(); ++i)
                    lighting[i][at] = lighting[i][at + 1] = lighting[i][at + 2] =
                        object ? std::uint8_t((x * 7 + y * 3 + i * 11) % 256) : 0;
            }
    }
};
}  // namespace

static void BM_ImpostorCombine512(benchmark::State& state) {
    const SPictures pictures;
    std::vector<std::uint8_t> sink(kBytes), lightingOut(kBytes);
    TplArray2D<CMatVector3> albedo(kSize, kSize);
    TplArray2D<CMatVector4> sums(kSize, kSize);
    TplArray2D<float> peak(kSize, kSize);
    TplArray2D<std::uint8_t> depth(kSize, kSize);
    // Allocated once and reused by all batches, so allocation stays out of the timing.
    std::vector<std::vector<std::uint8_t>> batch(EdImpostor::kLightingBatch, std::vector<std::uint8_t>(kBytes));
    std::vector<const std::uint8_t*> held(batch.size());
    double combineSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        // Both arrays accumulate over the batches, so without this reset an iteration would start
        // from the previous one's totals.
        sums.Fill(CMatVector4());
        peak.Fill(0.0f);
        EdImpostor::ReadAlbedo(pictures.colour.data(), albedo);
        // As the capture does: each pass's picture copied out of its buffer, a batch combined at a time.
        for (std::size_t first = 0; first < 42; first += batch.size()) {
            // The last batch may be short: with a batch size of 8, first would end at 40 and count
            // be 2. The batch size must not be zero, or first would never advance.
            const std::size_t count = std::min(batch.size(), 42 - first);
            for (std::size_t k = 0; k < count; ++k) {
                std::memcpy(batch[k].data(), pictures.lighting[first + k].data(), kBytes);
                held[k] = batch[k].data();
            }
            // Picture k of the batch and direction first + k belong together, so both spans start
            // at the same pass and have the same length.
            EdImpostor::AddLightingPasses({held.data(), count}, {&EdImpostor::Directions()[first], count}, albedo,
                                          sums, peak);
        }
        EdImpostor::WriteLighting(sums, peak, lightingOut.data());
        EdImpostor::ReadDepth(pictures.depth.data(), depth);
        const Clock::time_point t1 = Clock::now();
        // The baseline copies 45 buffers of 1 MiB: the 44 input pictures and the finished lighting
        // texture. Each copy overwrites the last in sink.
        std::memcpy(sink.data(), pictures.colour.data(), kBytes);
        for (const auto& picture : pictures.lighting) std::memcpy(sink.data(), picture.data(), kBytes);
        std::memcpy(sink.data(), lightingOut.data(), kBytes);
        std::memcpy(sink.data(), pictures.depth.data(), kBytes);
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(lightingOut.data());
        benchmark::DoNotOptimize(sink.data());
        combineSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    { std::uint64_t h = 1469598103934665603ull; for (auto t : lightingOut) h = (h ^ t) * 1099511628211ull; for (auto& v : sums.GetData()) { std::uint32_t b[4]; std::memcpy(b, &v, 16); for (auto x : b) h = (h ^ x) * 1099511628211ull; } for (float v : peak.GetData()) { std::uint32_t b; std::memcpy(&b, &v, 4); h = (h ^ b) * 1099511628211ull; } fprintf(stderr, "HASH %llx\n", (unsigned long long)h); }
    const double iterations = double(state.iterations());
    state.counters["combine_ms"] = 1e3 * combineSeconds / iterations;
    state.counters["memcpy_ms"] = 1e3 * copySeconds / iterations;
    state.counters["ratio_vs_memcpy"] = copySeconds > 0.0 ? combineSeconds / copySeconds : 0.0;
}
// The time column includes the memcpy baseline; combine_ms is the combination alone.
BENCHMARK(BM_ImpostorCombine512)->Unit(benchmark::kMillisecond);

static void BM_ImpostorBackgroundFill512(benchmark::State& state) {
    const SPictures pictures;
    TplArray2D<std::uint8_t> depth(kSize, kSize);
    // Depth is converted once, before the loop, so only the fill is timed. The colour picture's
    // copy stands in as lighting.
    EdImpostor::ReadDepth(pictures.depth.data(), depth);
    std::vector<std::uint8_t> lighting(pictures.colour), out(kBytes);
    for (auto _ : state) {
        EdImpostor::FillBackground(depth, pictures.colour.data(), lighting.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ImpostorBackgroundFill512)->Unit(benchmark::kMillisecond);

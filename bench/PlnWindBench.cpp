/*
 * Times the wind update and the queuing of billboard quads, each against a simple loop that
 * handles a like amount of data. Both runs read the clock themselves and pass only the engine's
 * share to SetIterationTime, so the baseline in the same iteration stays out of the reported time
 * and appears only in the ratio counter. Set-up that would distort the first iterations, such as
 * loading images and growing batches, is done before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRecordingDisplay.h"
#include "DspBaseTextures.h"
#include "DspDisplayServices.h"
#include "FmtImageFile.h"
#include "PlnMainST.h"
#include "PlnWindST.h"
#include "TestTempDir.h"

// The per-frame CPU work of trees: the wind (its matrices and the leaf-card matrices) and the billboard quads
// of every instance copied into their batches. Each is timed beside a baseline in the same iteration.
namespace {

// The root's wind block, with 8 leaf angles.
std::vector<std::uint32_t> WindBenchWords() {
    const float values1[27] = {1.0f, 0.01f, 0.0f, 0.1f,  0.01f,  0.0f, 0.1f,   0.01f, 0.0f,
                               0.1f, 0.01f, 0.0f, 10.0f, 100.0f, 6.0f, 5.0f,   90.0f, 3.0f,
                               0.3f, 0.5f,  1.5f, 5.0f,  5.0f,   0.1f, 0.005f, 0.0f,  3.0f};
    const float values2[20] = {0.2f, 0.01f, 0.0f,  2.0f,  0.05f,  0.0f,   0.2f, 0.1f, 0.0f, 2.0f,
                               7.0f, 1.0f,  10.0f, 50.0f, 100.0f, 500.0f, 1.5f, 1.0f, 0.8f, 0.4f};
    // The block is 49 words in a fixed order: the count 4 in word 0, 27 floats in words 1 to 27,
    // the count 8 in word 28 and 20 floats in words 29 to 48. memcpy keeps the bit patterns of the
    // floats and integers; an assignment would convert the floats to whole numbers.
    std::vector<std::uint32_t> words(CPlnWindST::kParameterWords);
    const std::int32_t n = 4, m = 8;
    std::memcpy(&words[0], &n, 4);
    std::memcpy(&words[1], values1, sizeof values1);
    std::memcpy(&words[28], &m, 4);
    std::memcpy(&words[29], values2, sizeof values2);
    return words;
}

// The least any wind of 4 + 8 matrices does: build each from one sine and cosine pair and multiply it once.
double WindBaselineSeconds(float angle, CMatMatrix44* out) {
    const auto start = std::chrono::steady_clock::now();
    // 12 is the 4 + 8 of the two counts in WindBenchWords, so a change there needs one here and in
    // the size of scratch. The 0.1 steps give each matrix its own angle.
    for (int k = 0; k < 12; ++k) {
        CMatMatrix44 r;
        const float a = angle + 0.1f * float(k);
        r.m[0][0] = r.m[1][1] = std::cos(a);
        r.m[0][1] = std::sin(a);
        r.m[1][0] = -r.m[0][1];
        // The product goes to a separate matrix because every row of it reads all four rows of
        // out[k]; writing in place would spoil the rows still to be computed.
        CMatMatrix44 p;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                p.m[i][j] = r.m[i][0] * out[k].m[0][j] + r.m[i][1] * out[k].m[1][j] +
                            r.m[i][2] * out[k].m[2][j] + r.m[i][3] * out[k].m[3][j];
        out[k] = p;
    }
    benchmark::DoNotOptimize(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

static void BM_WindFrame(benchmark::State& state) {
    const std::vector<std::uint32_t> words = WindBenchWords();
    CPlnWindST wind(words.data());
    CMatMatrix44 scratch[12];
    double engine = 0.0, baseline = 0.0;
    float angle = 0.0f;
    for (auto _ : state) {
        // The angle moves on each iteration, so the direction handed to the wind is a new one
        // every time, as is the angle of the baseline.
        angle += 0.01f;
        const CMatVector3 direction{std::cos(angle), 0.2f, std::sin(angle)};
        const auto start = std::chrono::steady_clock::now();
        wind.Advance(0.04f, 0.6f, direction);
        wind.ComputeLeafMatrices(direction);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(wind.GetLeafMatrices());
        engine += seconds;
        baseline += WindBaselineSeconds(angle, scratch);
        state.SetIterationTime(seconds);
    }
    state.counters["wind_us"] = 1e6 * engine / double(state.iterations());
    state.counters["ratio_vs_baseline"] = engine / baseline;
}
BENCHMARK(BM_WindFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_AddBillboards(benchmark::State& state) {
    constexpr int kQuads = 10000, kImages = 4;
    SBenchRecordingDisplay display;
    TestTempDir dir;
    FmtImage image;
    image.width = image.height = 4;
    image.rgba.assign(64, 255);
    // Declared after the display and the folder, so it is destroyed before both.
    CPlnMainST main;
    // Billboard images are named by title, as the trees ask for them, and found through the search path.
    DspGetTextures()->SetSearchPath(dir.Path().string() + "/", 1);
    std::string names[kImages];
    for (int i = 0; i < kImages; ++i) {
        names[i] = "tree" + std::to_string(i) + "_comp";
        dir.WriteFile(names[i] + ".tga", FmtWriteTga(image, true));
        // Asking for each texture here puts its first look-up outside the timed loop, and a
        // missing image marks the run as failed.
        if (!main.GetBillboardTexture(names[i])) state.SkipWithError("no billboard image");
    }
    SPlnBillboardVertex quad[4] = {};
    for (int k = 0; k < 4; ++k) quad[k] = {{float(k), 2.0f * float(k), 0.0f}, 0xFFFFFFFFu, {0.5f, 0.5f}};
    std::vector<CMatVector3> positions(kQuads);
    // A grid of 100 × 100 positions one unit apart: quad 1234 stands at x = 34, z = 12.
    for (int q = 0; q < kQuads; ++q) positions[q] = {float(q % 100), 0.0f, float(q / 100)};
    // Grow the batches to the frame's count first, as the first frames of a forest do.
    for (int frame = 0; frame < 12; ++frame) {
        for (int q = 0; q < kQuads; ++q) main.AddBillboard(names[q % kImages], positions[q], quad);
        main.PrepareBillboards({});
    }
    // Both buffers are filled when constructed, so their memory has been touched before the first
    // timed copy.
    std::vector<std::uint8_t> source(std::size_t(kQuads) * CPlnMain::kQuadBytes, 1), target(source.size());
    double engine = 0.0, baseline = 0.0;
    for (auto _ : state) {
        // The pause only affects the benchmark's own timers; the manual time comes from the clock
        // reads below, which already leave this call out.
        state.PauseTiming();
        main.PrepareBillboards({});
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Neighbouring quads go to different images: quads 0 to 3 use tree0 to tree3, and quad 4
        // is back at tree0.
        for (int q = 0; q < kQuads; ++q) main.AddBillboard(names[q % kImages], positions[q], quad);
        const auto middle = std::chrono::steady_clock::now();
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        engine += seconds;
        baseline += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    // Each image should hold 10,000 / 4 = 2,500 quads from the last iteration alone. The check
    // therefore also relies on PrepareBillboards starting the counts afresh, and it keeps a run
    // that queued fewer quads from passing as a fast one.
    for (const SPlnBillboardBatch& batch : main.GetBatches())
        if (batch.count != kQuads / kImages) state.SkipWithError("a batch dropped quads");
    state.counters["add_us"] = 1e6 * engine / double(state.iterations());
    state.counters["ratio_vs_memcpy"] = engine / baseline;
}
BENCHMARK(BM_AddBillboards)->UseManualTime()->Unit(benchmark::kMicrosecond);

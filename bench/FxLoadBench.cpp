/*
 * Builds an effect description in memory, writes it and its texture to a temporary data root, and
 * times two readers of it in turn: the constructor of CFxNodeMaster, which loads the path it is
 * given, and TinyXML's LoadFile. Three clock readings split each iteration into these two parts.
 * Releasing the master falls outside both, and the counters give averages per iteration and the
 * quotient of the two sums.
 */
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchAgedFolders.h"
#include "BenchRecordingDisplay.h"
#include "FmtDdsFile.h"
#include "FmtEffectFile.h"
#include "FxNodeMaster.h"
#include "TestTempDir.h"

// Loading an effect description into a template master, beside TinyXML alone parsing the same file from the
// disk in the same iteration.
namespace {
using FxLoadClock = std::chrono::steady_clock;

// 30 elements (emitters, billboards, lights in turn), each with a colour, a size and an alpha track of four
// entries; statics on the root.
std::string FxLoadBenchFile() {
    const std::vector<std::pair<float, float>> ramp = {{0, 0}, {0.25f, 1}, {0.75f, 0.5f}, {1, 0}};
    const std::vector<std::pair<float, std::vector<float>>> colours = {
        {0, {1, 0.5f, 0.25f}}, {0.3f, {1, 1, 0}}, {0.6f, {0.5f, 0.5f, 1}}, {1, {0, 0, 0}}};
    FmtXmlElement root{"Effect",
                       {{"length", "5"}, {"name", "Bench"}},
                       {{"Static", {{"type", "SoundVolume"}, {"value", "0.8"}}, {}},
                        {"Static", {{"type", "SoundLoop"}, {"value", "1"}}, {}}}};
    const char* const kinds[] = {"Emitter", "Billboard", "Light"};
    // This array and the two after it are indexed by the same k as kinds, so their entries must
    // stay in step. The trailing spaces in two of the names are passed on as they stand.
    const char* const colourTrack[] = {"Start Color", "Color", "Color"};
    const char* const sizeTrack[] = {"Start Size ", "Scale", "Light Range"};
    const char* const alphaTrack[] = {"Start Alpha ", "Alpha", "Radiance"};
    for (int i = 0; i < 30; ++i) {
        // The kinds take turns, ten of each: i = 4 gives k = 1, a Billboard with the tracks Color,
        // Alpha and Scale.
        const int k = i % 3;
        std::vector<FmtXmlElement> tracks = {FmtFxVectorTrack(colourTrack[k], colours, "TimeScaled", "Clamp"),
                                             FmtFxTrack(alphaTrack[k], ramp, "TimeScaled", "Clamp", "1")};
        // A Billboard's size track holds three numbers per entry and the other two kinds' a single
        // one, so they are built by different functions.
        if (k == 1)
            tracks.push_back(FmtFxVectorTrack(
                sizeTrack[k], {{0, {1, 1, 1}}, {0.5f, {2, 2, 2}}, {1, {3, 3, 3}}, {2, {1, 1, 1}}}));
        else
            tracks.push_back(FmtFxTrack(sizeTrack[k], ramp, "TimeElapsed", "Loop", "2"));
        FmtXmlAttributes attributes = {{"name", "element" + std::to_string(i)}};
        // Lights name no texture, so 20 of the 30 elements refer to spark.dds.
        if (k != 2) attributes.emplace_back("resource", "spark.dds");
        root.children.push_back(FmtFxElement(kinds[k], attributes, {{"world", "1"}}, tracks));
    }
    return FmtWriteXmlFile({root});
}
}  // namespace

static void BM_FxLoadTemplate30(benchmark::State& state) {
    SBenchRecordingDisplay display;
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    dir.WriteFile("fx/bench.xml", FxLoadBenchFile());
    // The texture the emitters and billboards name, beside the file as in a data root: a missing one would time
    // the failed look-ups of an error case instead.
    const FmtDdsDescription spark{16, 16, 0, 0, false, FmtDds::Dxt(1)};
    // DXT1 stores 8 bytes per 4 × 4 block, so one 16 × 16 level takes 4 · 4 · 8 = 128 bytes.
    dir.WriteFile("fx/spark.dds", FmtWriteDds(spark, std::string(FmtDdsLevelSize(spark.format, 16, 16), '\x55')));
    BenchAgeFolders(dir.Path());
    const std::string path = "fx/bench.xml";
    double loadSeconds = 0.0, parseSeconds = 0.0;
    size_t elements = 0;
    for (auto _ : state) {
        const FxLoadClock::time_point t0 = FxLoadClock::now();
        auto effectTemplate = std::make_unique<CFxNodeMaster>(path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, 0);
        const FxLoadClock::time_point t1 = FxLoadClock::now();
        TiXmlDocument document;
        document.LoadFile(path.c_str());
        benchmark::DoNotOptimize(document.RootElement());
        const FxLoadClock::time_point t2 = FxLoadClock::now();
        // Read after t2, so the count adds to neither sum.
        elements = effectTemplate->GetChildren().size();
        state.PauseTiming();
        // The pause keeps the release out of the framework's own time; the two sums end at t2
        // anyway.
        effectTemplate.reset();
        state.ResumeTiming();
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        parseSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iterations = double(state.iterations());
    state.counters["load_us"] = 1e6 * loadSeconds / iterations;
    state.counters["tinyxml_us"] = 1e6 * parseSeconds / iterations;
    state.counters["elements"] = double(elements);
    state.counters["ratio_vs_tinyxml"] = parseSeconds > 0.0 ? loadSeconds / parseSeconds : 0.0;
}
BENCHMARK(BM_FxLoadTemplate30)->Unit(benchmark::kMicrosecond);

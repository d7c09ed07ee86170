#include <benchmark/benchmark.h>


#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "BenchFreshProcess.h"
#include "BenchRealisticMap.h"
#include "BenchZlibBaseline.h"
#include "CnkFileInput.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"
#include "GdWorldGrid.h"
#include "GeoHeightField.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "MatVector2.h"
#include "TestTempDir.h"

// The editor's save and open of a realistic 512 × 512 map (the whole chunk file written through the
// temporary file and renamed into place; read back into a new world), each timed beside plain zlib over
// the same chunk payloads in the same iteration: compress (level 6) for the save, reading the file and
// uncompress for the load. "ratio_vs_zlib" is the engine's time over zlib's; the goal is at most 1.0.
// The cold loads run each open, and each baseline, in a fresh process of this program (a user's first Open in
// a fresh editor: no heap pages left by an earlier load); their goal is at most 1.5.
extern char** environ;

namespace {
constexpr int kSaveMapSize = 512;

// The saved realistic map, and its chunk payloads for the zlib baseline. Made once per program and size.
struct SRealisticMap {
    TestTempDir dir;
    std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger{10.0f};
    std::vector<std::vector<uint8_t>> payloads;
    uint64_t payloadBytes = 0;

    explicit SRealisticMap(int size) {
        {
            CLogTypeEditorEmptyMap logic(&trigger, size, size, 0);
            benchmap::PaintRealisticWorld(*CGdIdAdministration::GetInstance().GetWorld(), size);
            LogSaveMapFile(logic, path, 1);
        }
        CCnkFileInput reader(path);
        for (const CCnkFileInput::SEntry& entry : reader.GetEntries()) {
            CBaseMemoryStreamInput* in = reader.OpenChunk(entry.header.id, entry.header.key, entry.header.version);
            payloads.emplace_back(in->GetData(), in->GetData() + in->GetWindowLength());
            payloadBytes += in->GetWindowLength();
            reader.CloseChunk();
        }
    }
};

SRealisticMap& Map() {
    static SRealisticMap map(kSaveMapSize);
    return map;
}

SRealisticMap& Map2048() {
    static SRealisticMap map(4 * kSaveMapSize);
    return map;
}

// A new 512 × 512 map as the editor first saves it: flat, open, nothing painted. Its load is mostly the
// fixed cost of a world of that size.
struct SEmptyMap {
    TestTempDir dir;
    std::string path = (dir / "empty.map").string();
    CLogTriggerEditor trigger{10.0f};

    SEmptyMap() {
        CLogTypeEditorEmptyMap logic(&trigger, kSaveMapSize, kSaveMapSize, 0);
        LogSaveMapFile(logic, path, 1);
    }
};

SEmptyMap& EmptyMap() {
    static SEmptyMap map;
    return map;
}

// The open of a map file into a new world, timed beside reading and inflating the same file.
double TimeLoad(benchmark::State& state, const std::string& path, CLogTriggerEditor& trigger) {
    return BenchBesideZlib(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            auto reader = std::make_unique<CCnkFileInput>(path);
            auto logic = std::make_unique<CLogTypeEditorLoadMap>(&trigger, reader.get(), nullptr);
            const double loaded = BenchSeconds(start);
            logic.reset();  // tearing the world down is not part of the load
            return loaded;
        },
        [&] { benchmark::DoNotOptimize(BenchZlibReadAndInflate(path)); });
}

// A cold step ("load" or "inflate" of `path`) in a fresh process of this program.
double TimeInFreshProcess(const char* what, const std::string& path) {
    return BenchTimeInFreshProcess("KV2_BENCH_COLD_CHILD", "BM_ColdChild", what, path);
}

const bool kColdChildRegistered =
    BenchRegisterFreshProcessChild("KV2_BENCH_COLD_CHILD", "BM_ColdChild", [](const std::string& what,
                                                                              const std::string& path) {
        if (what == "load") {
            static CLogTriggerEditor trigger{10.0f};
            const auto start = std::chrono::steady_clock::now();
            // Left to the process's end: tearing the world down is not part of the load.
            auto* reader = new CCnkFileInput(path);
            new CLogTypeEditorLoadMap(&trigger, reader, nullptr);
            return BenchSeconds(start);
        }
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BenchZlibReadAndInflate(path));
        return BenchSeconds(start);
    });

// A cold open beside a cold read and inflate of the same file, alternating, each in a fresh process and
// timed there (the processes' start and end are not part of either).
double TimeColdLoad(benchmark::State& state, const std::string& path) {
    double loadSeconds = 0.0, zlibSeconds = 0.0;
    for (auto _ : state) {
        const double seconds = TimeInFreshProcess("load", path);
        state.SetIterationTime(seconds);
        loadSeconds += seconds;
        zlibSeconds += TimeInFreshProcess("inflate", path);
    }
    BenchReportBesideZlib(state, loadSeconds, zlibSeconds);
    return loadSeconds;
}

void Report(benchmark::State& state, double engineSeconds, const SRealisticMap& map = Map()) {
    state.counters["bytes_per_second"] = double(map.payloadBytes) * double(state.iterations()) / engineSeconds;
    state.counters["payload_bytes"] = double(map.payloadBytes);
    state.counters["file_bytes"] = double(std::filesystem::file_size(map.path));
}

void BM_SaveMap512(benchmark::State& state) {
    SRealisticMap& map = Map();
    CCnkFileInput reader(map.path);
    CLogTypeEditorLoadMap logic(&map.trigger, &reader, nullptr);
    const std::string path = (map.dir / "resaved.map").string();
    uint32_t saveCount = 1;
    const double seconds = BenchBesideZlib(
        state,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            LogSaveMapFile(logic, path, saveCount++);
            return BenchSeconds(start);
        },
        [&] { benchmark::DoNotOptimize(BenchZlibCompress(map.payloads)); });
    Report(state, seconds);
}
BENCHMARK(BM_SaveMap512)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadMap512(benchmark::State& state) {
    SRealisticMap& map = Map();
    Report(state, TimeLoad(state, map.path, map.trigger));
}
BENCHMARK(BM_LoadMap512)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadEmptyMap512(benchmark::State& state) {
    SEmptyMap& map = EmptyMap();
    TimeLoad(state, map.path, map.trigger);
    state.counters["file_bytes"] = double(std::filesystem::file_size(map.path));
}
BENCHMARK(BM_LoadEmptyMap512)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadMap2048(benchmark::State& state) {
    SRealisticMap& map = Map2048();
    Report(state, TimeLoad(state, map.path, map.trigger), map);
}
BENCHMARK(BM_LoadMap2048)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same opens as a user's first Open in a fresh editor.
void BM_ColdLoadMap512(benchmark::State& state) {
    SRealisticMap& map = Map();
    Report(state, TimeColdLoad(state, map.path), map);
}
BENCHMARK(BM_ColdLoadMap512)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdLoadEmptyMap512(benchmark::State& state) {
    SEmptyMap& map = EmptyMap();
    TimeColdLoad(state, map.path);
    state.counters["file_bytes"] = double(std::filesystem::file_size(map.path));
}
BENCHMARK(BM_ColdLoadEmptyMap512)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdLoadMap2048(benchmark::State& state) {
    SRealisticMap& map = Map2048();
    Report(state, TimeColdLoad(state, map.path), map);
}
BENCHMARK(BM_ColdLoadMap2048)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The baselines on their own, for the absolute figures.
void BM_ZlibCompressMapPayloads(benchmark::State& state) {
    SRealisticMap& map = Map();
    for (auto _ : state) benchmark::DoNotOptimize(BenchZlibCompress(map.payloads));
    state.SetBytesProcessed(int64_t(map.payloadBytes) * state.iterations());
}
BENCHMARK(BM_ZlibCompressMapPayloads)->Unit(benchmark::kMillisecond);

void BM_ZlibReadAndInflateMap(benchmark::State& state) {
    SRealisticMap& map = Map();
    for (auto _ : state) benchmark::DoNotOptimize(BenchZlibReadAndInflate(map.path));
    state.SetBytesProcessed(int64_t(map.payloadBytes) * state.iterations());
}
BENCHMARK(BM_ZlibReadAndInflateMap)->Unit(benchmark::kMillisecond);
}  // namespace

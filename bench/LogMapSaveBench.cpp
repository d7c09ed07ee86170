#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CnkFileInput.h"
#include "LogMapFile.h"
#include "LogTriggerBase.h"
#include "LogTypeEditor.h"
#include "TestTempDir.h"

// The editor's save and open of a 512 × 512 map: the whole chunk file (height fields, grids, minimap, all
// compressed) written through the temporary file and renamed into place, then read back into a new world.
namespace {
void BM_SaveMap512(benchmark::State& state) {
    TestTempDir dir;
    const std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger(10.0f);
    CLogTypeEditorEmptyMap logic(&trigger, 512, 512, 0);
    uint32_t saveCount = 1;
    for (auto _ : state) LogSaveMapFile(logic, path, saveCount++);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveMap512)->Unit(benchmark::kMillisecond);

void BM_LoadMap512(benchmark::State& state) {
    TestTempDir dir;
    const std::string path = (dir / "level.map").string();
    CLogTriggerEditor trigger(10.0f);
    {
        CLogTypeEditorEmptyMap logic(&trigger, 512, 512, 0);
        LogSaveMapFile(logic, path, 1);
    }
    for (auto _ : state) {
        CCnkFileInput reader(path);
        CLogTypeEditorLoadMap logic(&trigger, &reader, nullptr);
        benchmark::DoNotOptimize(&logic);
    }
}
BENCHMARK(BM_LoadMap512)->Unit(benchmark::kMillisecond);
}  // namespace

/*
 * Times two costs of the sky model separately: deriving the lighting, and filling a whole sky
 * table. Both benchmarks build an atmosphere and give it the same fixed environment before their
 * loops, so set-up stays out of the measured time.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "DrwAtmosphere.h"
#include "DrwSkyRadianceTable.h"
#include "VisLitEnviroment.h"

// The atmosphere's per-frame lighting derivation (128 sky evaluations) and a whole 64 × 32 sky table
// (2048 evaluations), the two costs a frame carries.
namespace {
SVisLitEnviroment Afternoon() {
    SVisLitEnviroment e;
    // Normalised, the sun's y is 0.4 / 0.707 ≈ 0.57 and the moon's -0.3 / 0.592 ≈ -0.51.
    e.sunDirection = CMatVector3(0.5f, 0.4f, 0.3f).GetNormalized();
    e.moonDirection = CMatVector3(-0.5f, -0.3f, 0.1f).GetNormalized();
    return e;
}
}  // namespace

static void BM_UpdateLighting(benchmark::State& state) {
    CDrwAtmosphere atmosphere(64, 32);
    atmosphere.SetEnvironment(Afternoon());
    for (auto _ : state) {
        atmosphere.UpdateLighting(atmosphere.GetModel());
        benchmark::DoNotOptimize(atmosphere.GetDirectLightColour());
    }
}
BENCHMARK(BM_UpdateLighting)->Unit(benchmark::kMillisecond);

static void BM_WholeSkyTable(benchmark::State& state) {
    CDrwAtmosphere atmosphere(64, 32);
    atmosphere.SetEnvironment(Afternoon());
    CDrwSkyRadianceTable& table = atmosphere.GetSkyTable();
    for (auto _ : state) {
        // Begin starts the table anew in each iteration; Advance then repeats until IsRunning
        // turns false.
        table.Begin(atmosphere.GetModel(), 1e-3f, 1.0f);
        while (table.IsRunning()) table.Advance(UINT64_MAX / 2);
        benchmark::DoNotOptimize(table.GetBuffer(table.GetSlot()).data());
    }
}
BENCHMARK(BM_WholeSkyTable)->Unit(benchmark::kMillisecond);

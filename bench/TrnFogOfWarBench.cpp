/*
 * Times two terrain jobs over one shared height field: committing the fog of war with a full pass
 * over its viewers, and a complete sun-shadow sweep. Only the fog needs the recording device and
 * base textures.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "DspBaseTexturesDX9.h"
#include "DspDeviceRecorder.h"
#include "DspFormats.h"
#include "DspTexture.h"
#include "GeoHeightField.h"
#include "MatVector3.h"
#include "TrnDisplay.h"
#include "TrnFogOfWar.h"
#include "TrnSunShadowMap.h"

// The fog of war's worst regular load: a cycle's commit into the display's texture and the sight of 200
// units over the terrain; and a whole sun-shadow sweep, as a jump of the light forces one.
namespace {

constexpr std::uint32_t kFogMapSize = 512;

const CGeoHeightField& FogField() {
    // Generated on first use and then shared read-only, so neither benchmark times it. 512 cells
    // at 1.4 units span 716.8 units.
    static const CGeoHeightField field = [] {
        CGeoHeightField f(kFogMapSize, kFogMapSize);
        f.Generate(40.0f, 0.2f, 2, 1.5f, 12345);
        f.SetSize(kFogMapSize * 1.4f, kFogMapSize * 1.4f);
        return f;
    }();
    return field;
}

}  // namespace

static void BM_FogOfWarCommitAndPass(benchmark::State& state) {
    gpu::CDspDeviceRecorder device(gpu::Caps{}, gpu::PresentParameters{});
    CDspBaseTexturesDX9::Create(device, 16);
    {
        // The inner scope ends the display and the fog before the base textures are destroyed.
        CTrnDisplay display(nullptr, nullptr);
        display.SetFogOfWarTexture(std::make_unique<CDspDynamicTexture>(
            kFogMapSize, kFogMapSize, DSP_FMT_A8L8, true, false, DSP_TEXKIND_2D, false));
        CTrnFogOfWar fog;
        fog.Reset(&FogField(), &display);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> position(0.0f, float(kFogMapSize - 1));
        // The fixed seed places the same 200 viewers in every run.
        for (int i = 0; i < 200; ++i) fog.GetViewers().push_back({position(rng), position(rng), 16.0f, 2.0f, 1});
        float now = 0.0f;
        for (auto _ : state) {
            now += 1.0f;
            // One iteration is a commit plus as many updates as it takes to process every viewer.
            fog.Commit(now, 0.0f);
            while (fog.GetProcessedCount() < fog.GetViewers().size()) fog.Update(0xFFFFFFFFu, 0xFFFFFFFFu, now);
        }
    }
    CDspBaseTexturesDX9::Destroy();
}
BENCHMARK(BM_FogOfWarCommitAndPass)->Unit(benchmark::kMillisecond);

static void BM_SunShadowSweep(benchmark::State& state) {
    CTrnSunShadowMap map(&FogField());
    // Already of unit length: 0.2304 + 0.36 + 0.4096 = 1.
    const CMatVector3 light(0.48f, -0.6f, 0.64f);
    for (auto _ : state) {
        map.Start(light, 0.05f);
        map.Finish();
    }
}
BENCHMARK(BM_SunShadowSweep)->Unit(benchmark::kMillisecond);

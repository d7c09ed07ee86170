#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "BenchRecordingDisplay.h"
#include "DrwRenderContext.h"
#include "DspRenderState.h"
#include "DspView.h"
#include "FmtMaterialRecord.h"
#include "MtlDiffuseSpecular.h"
#include "MtlFrame.h"

// 10,000 main passes of one diffuse-specular material on the recording device with nothing changing between
// draws, beside the baseline of 10,000 bare constant writes of the registers the pass writes (the vertex
// lighting registers and the two pixel constants), timed in the same iteration.
namespace {

void BM_MainPass(benchmark::State& state) {
    SBenchRecordingDisplay display;
    MtlRegisterMaterialKinds();
    FmtMaterialRecord record;
    record.typeCode = CMtlDiffuseSpecular::kType;
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
    CDrwRenderContext context;
    context.objectBlock[0][1] = 1.0f;
    CDspRenderState& rs = *DspGetRenderState();
    const float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    double passSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(material->RenderColor(*display.view, context, nullptr, 0));
        const auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < 10000; ++i) {
            rs.SetVertexConstants(10, value, 1);
            rs.SetVertexConstants(11, value, 1);
            rs.SetVertexConstants(12, value, 1);
            rs.SetVertexConstants(13, value, 1);
            rs.SetPixelConstants(2, value, 1);
            rs.SetPixelConstants(3, value, 1);
            benchmark::ClobberMemory();
        }
        const auto end = std::chrono::steady_clock::now();
        passSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["ms_per_10000_passes"] = passSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_constant_writes"] = baselineSeconds > 0.0 ? passSeconds / baselineSeconds : 0.0;
}
BENCHMARK(BM_MainPass)->Unit(benchmark::kMillisecond);

}  // namespace

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "SonoChannelEffect.h"
#include "SonoSoundSystem.h"
#include "TestAudRecordingBackend.h"
#include "TestSoundFiles.h"
#include "TestTempDir.h"

// 10,000 plays of cached 2D requests over a pool whose 52 2D channels all play: each call gets its request
// from the cache, finds no free channel, walks the whole list (equal priority and volume, so the last
// channel is taken) and starts the sound there. The library is the recording stand-in without a log, so
// the figure is the sound layer's own work. Baseline in the same iteration: 10,000 look-ups of the same
// names in a std::map (ratio_vs_lookup; goal: play_ms ≤ 20).
static void BM_PlayOverAFullPool(benchmark::State& state) {
    constexpr int kCalls = 10000;
    TestTempDir dir;
    TestScopedHome home(dir.Path());
    const std::string tone = TestWavImage(TestSineFrames(440, 22050, 2205, 0.5), 1, 22050);
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back("sfx/s" + std::to_string(i) + ".wav");
        dir.WriteFile(names.back(), tone);
    }
    auto library = std::make_shared<TestAudRecordingBackend::SState>();
    CSonoSoundSystem root(CSonoSettings(), CSonoMusicConfig(),
                          std::make_unique<TestAudRecordingBackend>(nullptr, true, true, library));
    const CSonoChannelEffectNone effect;
    auto play = [&](int i) {
        CSonoSoundRequest* request = root.GetRequest(names[size_t(i) % names.size()], kSonoChannel2d);
        request->SetMode(kSonoPlayAlways);
        return root.Play(*request, effect);
    };
    for (int i = 0; i < 52; ++i) play(i);
    std::map<std::string, int> baseline;
    for (size_t i = 0; i < names.size(); ++i) baseline[names[i]] = int(i);

    using Clock = std::chrono::steady_clock;
    double played = 0.0, looked = 0.0, answered = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            CSonoChannelEffectState* result = play(i);
            benchmark::DoNotOptimize(result);
            answered += result != nullptr;
        }
        const auto b = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            auto it = baseline.find(names[size_t(i) % names.size()]);
            benchmark::DoNotOptimize(it);
        }
        const auto c = Clock::now();
        played += std::chrono::duration<double>(b - a).count();
        looked += std::chrono::duration<double>(c - b).count();
    }
    const double n = double(state.iterations());
    state.counters["play_ms"] = 1e3 * played / n;
    state.counters["lookup_ms"] = 1e3 * looked / n;
    state.counters["ratio_vs_lookup"] = looked > 0.0 ? played / looked : 0.0;
    state.counters["played"] = answered / n;  // 10,000 when every call took a channel
}
BENCHMARK(BM_PlayOverAFullPool)->Unit(benchmark::kMillisecond);

/*
 * Renders one second of sound twice per iteration through the loopback output, first silent and
 * then with 64 voices, and reports the averages as counters. The voices start after the silent
 * render and are released after the voiced one, so the next iteration's silent render finds none
 * left over.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "AudOpenAlBackend.h"
#include "TestSoundFiles.h"

// One second of the loopback device's output (22050 Hz stereo float) with 64 looping mono voices, beside one
// second with no voice in the same iteration (ratio_vs_silence; goal: render_ms ≤ 25).
static void BM_RenderSixtyFourVoices(benchmark::State& state) {
    constexpr int kRate = 22050;
    CAudOpenAlBackend backend(CAudOpenAlBackend::EOutput::kLoopback);
    if (!backend.Startup() || !backend.OpenOutput(kRate, 16, 2)) {
        state.SkipWithError("no loopback device");
        return;
    }
    // 22050 / 5 = 4410 frames, a fifth of a second, so each voice must loop to last through a
    // render.
    const std::string tone = TestWavImage(TestSineFrames(440, kRate, kRate / 5, 0.5), 1, kRate);
    // Two floats per frame: 44100 for the 22050 frames of one render.
    std::vector<float> out(size_t(kRate) * 2);
    auto render = [&] {
        backend.RenderLoopback(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    };
    std::vector<AudSample> voices;
    double voiced = 0.0, silent = 0.0, playing = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto a = Clock::now();
        render();
        const auto b = Clock::now();
        // Voice setup stays out of the library's timer and out of both measured spans, a to b and
        // c to d.
        state.PauseTiming();
        for (int i = 0; i < 64; ++i) {
            const AudSample voice = backend.AllocateSample();
            backend.SetSampleImage(voice, tone.data(), uint32_t(tone.size()), false);
            backend.SetSampleLoopCount(voice, 0);
            // Pan runs from 0.0 for the first voice to 1.0 for the last, 63 / 63.
            backend.SetSampleVolumePan(voice, 0.2f, float(i) / 63.0f);
            backend.StartSample(voice);
            voices.push_back(voice);
        }
        state.ResumeTiming();
        const auto c = Clock::now();
        render();
        const auto d = Clock::now();
        state.PauseTiming();
        // The status is read before the release; a voice that failed to play lowers the average
        // below 64.
        for (AudSample voice : voices) playing += backend.GetSampleStatus(voice) == kAudStatusPlaying;
        for (AudSample voice : voices) backend.ReleaseSample(voice);
        voices.clear();
        state.ResumeTiming();
        silent += std::chrono::duration<double>(b - a).count();
        voiced += std::chrono::duration<double>(d - c).count();
    }
    const double n = double(state.iterations());
    state.counters["render_ms"] = 1e3 * voiced / n;
    state.counters["silence_ms"] = 1e3 * silent / n;
    state.counters["voices_playing"] = playing / n;  // 64 when the whole pool mixed
    state.counters["ratio_vs_silence"] = silent > 0.0 ? voiced / silent : 0.0;
}
BENCHMARK(BM_RenderSixtyFourVoices)->Unit(benchmark::kMillisecond);

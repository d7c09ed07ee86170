#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The AI benchmarks time their work beside a plain pass over the influence grid in the same iteration (the
// floor of that memory walk): `ms` and `pass_ms` per iteration and `ratio_vs_pass`, the work over the pass.
template <class Work, class Floor>
void AiBenchRunBeside(benchmark::State& state, Work&& work, Floor&& floor) {
    using Clock = std::chrono::steady_clock;
    double workSeconds = 0.0;
    double floorSeconds = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        work();
        const Clock::time_point middle = Clock::now();
        floor();
        const Clock::time_point end = Clock::now();
        workSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double iterations = double(state.iterations());
    state.counters["ms"] = workSeconds / iterations * 1e3;
    state.counters["pass_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio_vs_pass"] = floorSeconds > 0.0 ? workSeconds / floorSeconds : 0.0;
}

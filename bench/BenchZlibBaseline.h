#pragma once

// The physical limit the chunk-file benchmarks compare against: plain zlib over the same bytes, with
// nothing of the engine in between. Header-only, so every benchmark program can use it.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

inline double BenchSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline std::vector<uint8_t> BenchReadFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
    std::fclose(file);
    return bytes;
}

// Reads a format-3 chunk file with stdio and inflates every compressed chunk in place with zlib's uncompress
// into one reused buffer; returns the unpacked bytes.
inline uint64_t BenchZlibReadAndInflate(const std::string& path) {
    static std::vector<uint8_t> out;
    const std::vector<uint8_t> bytes = BenchReadFile(path);
    auto u16 = [&](size_t at) { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    uint64_t total = 0;
    for (size_t at = 20; at + 16 <= bytes.size();) {
        if (u16(at) == 0) break;
        const uint32_t stored = u32(at + 6), unpacked = u32(at + 12);
        if (at + 16 + stored > bytes.size()) throw std::runtime_error("chunk past the end of " + path);
        if (u16(at + 4) & 1) {
            if (out.size() <= unpacked) out.resize(size_t(unpacked) + 1);
            uLongf produced = unpacked;
            if (uncompress(out.data(), &produced, bytes.data() + at + 16, stored) != Z_OK)
                throw std::runtime_error("zlib cannot inflate a chunk of " + path);
            total += produced;
        } else {
            total += stored;
        }
        at += 16 + stored;
    }
    return total;
}

// Compresses every payload with zlib's compress (level 6) into a buffer of compressBound; returns the
// compressed bytes.
inline uint64_t BenchZlibCompress(const std::vector<std::vector<uint8_t>>& payloads) {
    static std::vector<uint8_t> out;
    uint64_t total = 0;
    for (const std::vector<uint8_t>& payload : payloads) {
        uLongf size = compressBound(uLong(payload.size()));
        if (out.size() < size) out.resize(size);
        if (compress(out.data(), &size, payload.data(), uLong(payload.size())) != Z_OK)
            throw std::runtime_error("zlib compress failed");
        total += size;
    }
    return total;
}

inline void BenchReportBesideZlib(benchmark::State& state, double engineSeconds, double zlibSeconds) {
    state.counters["ratio_vs_zlib"] = engineSeconds / zlibSeconds;
    state.counters["zlib_ms"] = 1000.0 * zlibSeconds / double(state.iterations());
}

// The benchmark loop of an engine step timed beside its zlib baseline, interleaved so both see the same
// machine. `engine` does one step and returns the seconds of its timed part; `zlib` does the baseline.
// Reports "ratio_vs_zlib" and "zlib_ms"; returns the engine's total seconds.
template <class Engine, class Zlib>
double BenchBesideZlib(benchmark::State& state, const Engine& engine, const Zlib& zlib) {
    double engineSeconds = 0.0, zlibSeconds = 0.0;
    for (auto _ : state) {
        const double seconds = engine();
        state.SetIterationTime(seconds);
        engineSeconds += seconds;
        const auto start = std::chrono::steady_clock::now();
        zlib();
        zlibSeconds += BenchSeconds(start);
    }
    BenchReportBesideZlib(state, engineSeconds, zlibSeconds);
    return engineSeconds;
}

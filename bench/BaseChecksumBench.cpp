#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <vector>

#include "BaseChecksum32.h"

// CRC feeds run over a whole game state on a synchronisation check.
static void BM_Checksum32(benchmark::State& state) {
    std::vector<unsigned char> data(size_t(state.range(0)), 0x5A);
    for (auto _ : state) {
        CBaseChecksum32 crc;
        crc.Write(data.data(), uint32_t(data.size()));
        benchmark::DoNotOptimize(crc.GetRegister());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Checksum32)->Arg(16)->Arg(4096)->Arg(1 << 20);

// The two libraries' CRC-32 on the same megabyte: CBaseChecksum32 uses libdeflate's for being faster here.
static void BM_Crc32Zlib(benchmark::State& state) {
    std::vector<unsigned char> data(size_t(1) << 20, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data.data(), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32Zlib);

static void BM_Crc32Libdeflate(benchmark::State& state) {
    std::vector<unsigned char> data(size_t(1) << 20, 0x5A);
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32Libdeflate);

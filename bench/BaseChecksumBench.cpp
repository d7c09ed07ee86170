#include <benchmark/benchmark.h>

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
